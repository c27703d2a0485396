import QtQuick
import QtTest
import QtQuick.Controls
import Common.AppStyle
import Common.AppControls
import Common.AppViews
import Desktop.AppControls
import Desktop.AppDialogs
import "qrc:/qml/Common/Utility/utility.js" as Utility
import "warnings.js" as Warnings
import "textfit.js" as TextFit

Item {
    id: scene
    width: 600
    height: 400

    TestCase {
        id: testCase
        name: "Controls"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        Component { id: spyComponent; SignalSpy {} }
        Component { id: shapeButtonComponent; TextShapeButton { title: "Go" } }
        Component { id: indicatorComponent; AppIndicator {} }
        Component { id: switchComponent; AppSwitch { text: "Heated lid" } }
        Component { id: scrollBarComponent; AppScrollBar {} }
        Component { id: buttonComponent; AppButton { text: "Save" } }
        Component { id: textComponent; AppText { text: "<b>x</b>" } }
        Component { id: frameComponent; AbstractDialogFrame { title: "Frame" } }
        Component {
            id: simpleImageComponent
            SimpleImageButton {
                width: 40
                height: 40
                upImg: "qrc:/resources/images/white_x_up.svg"
                downImg: "qrc:/resources/images/white_x_down.svg"
                hoverImg: "qrc:/resources/images/white_x_hover.svg"
                disabledImg: "qrc:/resources/images/cancel_disabled.svg"
            }
        }
        Component {
            id: imageButtonComponent
            Item {
                width: 100
                height: 100
                property alias button: button
                PageImageButton {
                    id: button
                    upImageSource: "qrc:/resources/images/library_up.svg"
                    downImageSource: "qrc:/resources/images/library_down.svg"
                    hoverImageSource: "qrc:/resources/images/library_hover.svg"
                    disabledImageSource: "qrc:/resources/images/nowruning_disabled.svg"
                }
            }
        }
        Component {
            id: listComponent
            AutoScrollingListView {
                width: 200
                height: 200
                model: 50
                delegate: Rectangle {
                    width: 200
                    height: 40
                    color: "grey"
                }
            }
        }
        Component {
            id: comboComponent
            TopPageComboBox {
                width: 150
                height: 30
                menuItemWidth: 150
                menuItemHeight: 15
                model: [{ item: "used", text: "Most used" }, { item: "az", text: "A-Z" },
                        { item: "recent", text: "Recent" }]
            }
        }

        Component {
            id: elidedComponent
            ElidedText {
                x: 20
                y: 20
                width: 60
                text: "Third USB cycler on the bench"
            }
        }
        Component { id: strayComponent; Timer { property bool done: false; interval: 100 } }

        function spyOn(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function test_secondsToString_data() {
            return [
                { tag: "one hour two minutes", seconds: 3725, text: "01:02:05" },
                { tag: "negative", seconds: -5, text: "00:00:00" },
                { tag: "ten hours", seconds: 36000, text: "10:00:00" },
                { tag: "beyond a day", seconds: 25 * 3600 + 61, text: "25:01:01" },
            ]
        }

        function test_secondsToString(data) {
            compare(Utility.secondsToString(data.seconds), data.text)
        }

        function test_formatTime_data() {
            return [
                { tag: "fraction kept", ms: 1500, format: "ss", text: "01.5" },
                { tag: "short forms", ms: 3725000, format: "H:m:s", text: "1:2:5" },
                { tag: "negative", ms: -1, format: "HH:mm:ss", text: "00:00:00" },
            ]
        }

        function test_formatTime(data) {
            compare(Utility.formatTime(data.ms, data.format), data.text)
        }

        // Every image that the views name, the logo and the icon.
        function test_imageExists_data() {
            const names = ["library_up",
                           "library_down",
                           "library_hover",
                           "nowruning_up",
                           "nowruning_down",
                           "nowruning_hover",
                           "nowruning_disabled",
                           "devices_up",
                           "devices_down",
                           "devices_hover",
                           "Tree_dots_down",
                           "Tree_dots_hover",
                           "bell_enabled_down",
                           "bell_enabled_hover",
                           "bell_grey",
                           "bell_disabled_hover",
                           "star_selected_up",
                           "star_selected_down",
                           "star_selected_hover",
                           "star_unselected_up",
                           "star_unselected_down",
                           "star_unselected_hover",
                           "delete",
                           "copy",
                           "edit",
                           "run",
                           "info",
                           "approved_button_up",
                           "approved_button_down",
                           "approved_button_hover",
                           "pause_down",
                           "pause_hover",
                           "pause_disabled",
                           "repeat_down",
                           "repeat_hover",
                           "repeat_disabled",
                           "cancel_down",
                           "cancel_hover",
                           "cancel_disabled",
                           "white_x_up",
                           "white_x_down",
                           "white_x_hover",
                           "red_x_up",
                           "red_x_down",
                           "red_x_hover",
                           "slider_pointer_up",
                           "slider_pointer_down",
                           "ble_connect",
                           "ble_disconnect"]
            const rows = names.map(n => ({ tag: n, url: "qrc:/resources/images/" + n + ".svg" }))
            rows.push({ tag: "logo", url: "qrc:/resources/quorvin_logo.svg" })
            rows.push({ tag: "icon", url: "qrc:/resources/icon.svg" })
            return rows
        }

        function test_imageExists(data) {
            const image = createTemporaryQmlObject("import QtQuick; Image {}", scene)
            image.source = data.url
            tryCompare(image, "status", Image.Ready)
            verify(image.implicitWidth > 0)
        }

        function test_wrapText() {
            compare(Utility.wrapText("a", "#FFFFFF"), "<font color=\"#FFFFFF\">a</font>")
        }

        function test_styleValues() {
            compare(AppStyle.degreeSymbol.length, 2)
            compare(AppStyle.degreeSymbol.charCodeAt(0), 0xBA)
            compare(AppStyle.degreeSymbol.charAt(1), "C")
            compare(AppStyle.maxProtocolTimeInSec, 9999 * 60)
            compare(AppStyle.dnaChartMaxY, Math.pow(2, 30))
            compare(AppStyle.sortTypeUsed, "used")
            compare(AppStyle.appText, AppStyle.normalText)
            compare(AppStyle.element, AppStyle.desktopNormalText)
            verify(Qt.colorEqual(AppStyle.buttonShadow, Qt.rgba(0, 0, 0, 128 / 255)))
            verify(Qt.colorEqual(AppStyle.backgroundDark, "#1F2127"))
        }

        function test_textShapeButtonKeysNeedFocus_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
        }

        function test_textShapeButtonKeysNeedFocus(data) {
            const button = createTemporaryObject(shapeButtonComponent, scene)
            const other = createTemporaryQmlObject("import QtQuick; Item { focus: true }", scene)
            const clicked = spyOn(button, "clicked")
            other.forceActiveFocus()
            keyClick(data.key)
            compare(clicked.count, 0)
            button.forceActiveFocus()
            keyClick(data.key)
            compare(clicked.count, 1)
            compare(button.opacity, AppStyle.activeFocusOpacity)
        }

        function test_textShapeButtonClickAndSize() {
            const button = createTemporaryObject(shapeButtonComponent, scene)
            compare(button.width, AppStyle.shapeButtonWidth)
            compare(button.height, AppStyle.shapeButtonHeight)
            compare(button.radius, button.height / 2)
            verify(button.activeFocusOnTab)
            const clicked = spyOn(button, "clicked")
            mouseClick(button)
            compare(clicked.count, 1)
        }

        function test_indicatorColour_data() {
            return [{ tag: "zero", value: 0, color: AppStyle.backgroundGrey },
                    { tag: "three", value: 3, color: AppStyle.redButtonNormal }]
        }

        function test_indicatorColour(data) {
            const indicator = createTemporaryObject(indicatorComponent, scene, { value: data.value })
            verify(Qt.colorEqual(indicator.color, data.color))
            compare(indicator.width, 15)
        }

        function test_pageImageButtonPrecedence() {
            const holder = createTemporaryObject(imageButtonComponent, scene)
            const button = holder.button
            compare(button.height, 60)
            compare(button.shownImageSource, button.upImageSource)
            button.active = true
            compare(button.shownImageSource, button.downImageSource)
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "shownImageSource", button.hoverImageSource)
            button.enabled = false
            compare(button.shownImageSource, button.disabledImageSource)
            mouseMove(scene, scene.width - 1, scene.height - 1)
        }

        function test_simpleImageButtonPrecedence() {
            const button = createTemporaryObject(simpleImageComponent, scene)
            compare(button.shownImage, button.upImg)
            mouseMove(button, 20, 20)
            tryCompare(button, "shownImage", button.hoverImg)
            button.enabled = false
            compare(button.shownImage, button.disabledImg)
            mouseMove(scene, scene.width - 1, scene.height - 1)
        }

        function test_appButtonLook() {
            const button = createTemporaryObject(buttonComponent, scene)
            verify(Qt.colorEqual(button.background.color, AppStyle.buttonNormal))
            mouseMove(button, 5, 5)
            tryVerify(() => Qt.colorEqual(button.background.color, AppStyle.buttonHover))
            compare(button.topPadding, AppStyle.buttonMargin * 0.8)
            compare(button.leftPadding, AppStyle.buttonMargin * 1.5)
            compare(button.background.radius, AppStyle.buttonRadius)
            const clicked = spyOn(button, "clicked")
            mouseClick(button)
            compare(clicked.count, 1)
            button.enabled = false
            verify(Qt.colorEqual(button.background.color, AppStyle.buttonDisabled))
            mouseMove(scene, scene.width - 1, scene.height - 1)
        }

        function test_appTextIsPlain() {
            const text = createTemporaryObject(textComponent, scene)
            compare(text.textFormat, Text.PlainText)
            compare(text.font.pixelSize, AppStyle.appText)
            text.enabled = false
            tryVerify(() => Qt.colorEqual(text.color, AppStyle.textDisabled))
        }

        function test_frameWarnings() {
            const frame = createTemporaryObject(frameComponent, scene)
            frame.showLessThanMinTempWarning()
            let shown = null
            for (let i = 0; i < frame.children.length; ++i) {
                if (frame.children[i].msg !== undefined && frame.children[i].visible)
                    shown = frame.children[i]
            }
            verify(shown !== null, "the frame shows its warning window")
            compare(shown.msg, "Temperatures below 27 \u00BAC cannot be programmed.")
            compare(shown.title, "Warning")
            frame.showInvalidDataWarning()
            compare(shown.msg, "The form is filled incorrectly. Please correct the highlighted fields.")
        }

        function test_switchKnob() {
            const control = createTemporaryObject(switchComponent, scene)
            const knob = findChild(control, "knob")
            verify(knob !== null)
            verify(Qt.colorEqual(knob.color, AppStyle.backgroundBlueDark))
            control.checked = true
            verify(Qt.colorEqual(knob.color, AppStyle.buttonNormal))
            tryCompare(knob, "x", control.indicator.width - knob.width)
            control.enabled = false
            verify(Qt.colorEqual(knob.color, AppStyle.backgroundBlueDark))
        }

        function test_scrollBar() {
            const bar = createTemporaryObject(scrollBarComponent, scene)
            compare(bar.thickness, AppStyle.runningItemMargin)
            compare(bar.policy, ScrollBar.AlwaysOn)
        }

        function test_listKeepsCurrentRowVisible() {
            const list = createTemporaryObject(listComponent, scene)
            compare(list.currentIndex, -1)
            list.currentIndex = 30
            const view = list.listView
            let row = view.currentItem
            verify(row.y >= view.contentY && row.y + row.height <= view.contentY + view.height)
            row.height = 180
            tryVerify(() => row.y + row.height <= view.contentY + view.height + 0.5,
                      5000, "a row that grows stays fully visible")
            verify(row.y >= view.contentY - 0.5)
        }

        // The pointer is taken off an elided text a moment after the text has seen it
        // resting there, before the tool tip's delay is over, as the application's
        // nudge of the system pointer does; the check puts the mouse back on the text
        // and finds the tool tip.
        function test_elidedTextToolTipAfterStrayMove() {
            const text = createTemporaryObject(elidedComponent, scene)
            verify(text.truncated)
            const hover = TextFit.hoverHandlerOf(text)
            const stray = createTemporaryObject(strayComponent, testCase)
            hover.hoveredChanged.connect(() => {
                if (hover.hovered && !stray.done)
                    stray.start()
            })
            stray.triggered.connect(() => {
                stray.done = true
                mouseMove(scene, scene.width - 1, scene.height - 1)
            })
            compare(TextFit.toolTipFaults(testCase, text, TextFit.topOf(text), "the text"), [])
            verify(stray.done, "the pointer was taken off the text")
            mouseMove(scene, scene.width - 1, scene.height - 1)
        }

        // A menu open elsewhere in the window keeps the tool tip of an elided text under
        // the mouse closed, which would lie over it: the tool tip shows once the menu
        // closes, and closes again when the menu opens anew while the mouse rests on it,
        // without a binding loop as it leaves the window's pop-ups.
        function test_elidedTextToolTipGivesWayToMenu() {
            const combo = createTemporaryObject(comboComponent, scene, { x: 300, y: 20 })
            const text = createTemporaryObject(elidedComponent, scene)
            verify(text.truncated)
            const hover = TextFit.hoverHandlerOf(text)
            const tip = () => text.ToolTip.toolTip
            const tipShown = () => tip().visible && tip().text === text.text
            mouseClick(combo)
            tryVerify(() => combo.popup.opened, 5000, "the menu opens")
            mouseMove(text, text.width / 2, text.height / 2)
            tryVerify(() => hover.hovered, 5000, "the text sees the mouse")
            verify(text.menuOpenElsewhere, "the text sees the menu open elsewhere")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !combo.popup.visible, 5000, "the menu closes")
            tryVerify(tipShown, 5000, "the tool tip shows once the menu is closed")
            keyClick(Qt.Key_Space)
            tryVerify(() => combo.popup.opened, 5000, "the menu opens from the keyboard")
            tryVerify(() => !tip().visible, 5000, "the tool tip closes under the opened menu")
            keyClick(Qt.Key_Escape)
            mouseMove(scene, scene.width - 1, scene.height - 1)
            tryVerify(() => !combo.popup.visible && !tip().visible)
        }

        function test_comboBoxSelection() {
            const combo = createTemporaryObject(comboComponent, scene)
            const selected = spyOn(combo, "itemSelected")
            compare(combo.displayText, "Most used")
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            compare(combo.popup.y, combo.height * 1.2)
            let entry = null
            tryVerify(() => (entry = combo.popup.contentItem.itemAtIndex(1)) !== null)
            compare(entry.height, 30)
            mouseClick(entry)
            compare(selected.count, 1)
            compare(selected.signalArguments[0][0], "az")
            compare(combo.displayText, "A-Z")
            tryVerify(() => !combo.popup.visible)
        }
    }
}
