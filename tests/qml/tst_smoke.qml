import QtQuick
import QtTest
import "warnings.js" as Warnings

// Creates every view file of the application once and fails on any QML warning.
Item {
    id: scene
    width: 1280
    height: 768

    TestCase {
        name: "Smoke"
        when: windowShown

        function test_create_data() {
            verify(testViewFiles.length > 35)
            return testViewFiles.map(url => ({ tag: url.replace("qrc:/qml/", ""), url: url }))
        }

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function test_create(data) {
            const component = Qt.createComponent(data.url)
            compare(component.status, Component.Ready, component.errorString())
            const object = createTemporaryObject(component, scene)
            verify(object !== null)
            wait(0)
        }
    }
}
