pragma Singleton
import QtQuick

// Colours, sizes and fonts shared by every view.
QtObject {
    readonly property string fontFamily: "Lato"
    readonly property color background: "#f4f6f8"
    readonly property color accent: "#1f7a8c"
    readonly property color text: "#22303c"
}
