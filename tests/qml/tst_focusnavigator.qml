import QtQuick
import QtTest
import Utils
import "warnings.js" as Warnings

Item {
    id: scene
    width: 400
    height: 300

    TestCase {
        id: testCase
        name: "FocusNavigator"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        Component {
            id: chainComponent

            Column {
                property alias first: first
                property alias navigator: navigator
                property alias after: after
                property alias target: target

                TextInput { id: first; objectName: "first"; width: 80; height: 20; activeFocusOnTab: true }
                FocusNavigator { id: navigator; width: 1; height: 1 }
                TextInput { id: after; objectName: "after"; width: 80; height: 20; activeFocusOnTab: true }
                TextInput { id: target; objectName: "target"; width: 80; height: 20; activeFocusOnTab: true }
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        function makeChain() {
            const chain = createTemporaryObject(chainComponent, scene)
            verify(chain !== null)
            return chain
        }

        function test_tabGoesToTabItem() {
            const chain = makeChain()
            chain.navigator.tabItem = chain.target
            chain.first.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryVerify(() => chain.target.activeFocus, 5000, "Tab should jump to the tab item")
        }

        function test_tabWithoutTabItemGoesToNextItem() {
            const chain = makeChain()
            chain.first.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryVerify(() => chain.after.activeFocus, 5000, "Tab should pass on to the item after the navigator")
        }

        function test_backtabGoesToBacktabItem() {
            const chain = makeChain()
            chain.navigator.backtabItem = chain.target
            chain.after.forceActiveFocus()
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            tryVerify(() => chain.target.activeFocus, 5000, "Backtab should jump to the backtab item")
        }

        function test_backtabWithoutBacktabItemGoesToPreviousItem() {
            const chain = makeChain()
            chain.after.forceActiveFocus()
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            tryVerify(() => chain.first.activeFocus, 5000, "Backtab should pass on to the item before the navigator")
        }

        function test_otherFocusStays() {
            const chain = makeChain()
            chain.navigator.tabItem = chain.target
            chain.navigator.forceActiveFocus(Qt.MouseFocusReason)
            wait(0)
            verify(chain.navigator.activeFocus)
        }

        function test_hiddenTabItemFallsBackToChain() {
            const chain = makeChain()
            chain.navigator.tabItem = chain.target
            chain.target.visible = false
            chain.first.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryVerify(() => chain.after.activeFocus, 5000, "a hidden tab item must not trap the focus")
        }

        function test_sameTabItemIsAnnouncedOnce() {
            const chain = makeChain()
            const spy = createTemporaryObject(spyComponent, testCase,
                                              { target: chain.navigator, signalName: "tabItemChanged" })
            chain.navigator.tabItem = chain.target
            chain.navigator.tabItem = chain.target
            compare(spy.count, 1)
            chain.navigator.backtabItem = chain.first
            chain.navigator.backtabItem = chain.first
            compare(chain.navigator.backtabItem, chain.first)
        }

        function test_destroyedTabItemIsForgotten() {
            const chain = makeChain()
            const extra = createTemporaryQmlObject("import QtQuick; TextInput {}", chain)
            chain.navigator.tabItem = extra
            extra.destroy()
            tryVerify(() => chain.navigator.tabItem === null, 5000, "the navigator must not keep a deleted item")
        }
    }
}
