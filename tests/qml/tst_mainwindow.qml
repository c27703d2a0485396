import QtQuick
import QtTest

TestCase {
    name: "MainWindow"

    function test_rootViewLoadsFromResources() {
        const component = Qt.createComponent("qrc:/main")
        compare(component.status, Component.Ready, component.errorString())
        const window = component.createObject(null)
        verify(window !== null)
        compare(window.title, "Quorvin")
        verify(window.width >= window.minimumWidth)
        window.destroy()
    }
}
