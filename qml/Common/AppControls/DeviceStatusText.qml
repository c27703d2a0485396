import QtQuick
import Common.AppStyle
import PCR

// The state of a device in words and colour, from its row's roles. The colour
// keeps its last value while the device is busy. Words longer than the place the row
// gives them go on a second line, and past that are elided.
ElidedText {
    id: status

    property bool deviceBusy: false
    property bool isConnected: false
    property bool connectionInitialized: false
    property bool isConnecting: false
    property int connectionType: 0
    // On the selection colour the text is drawn dark enough to be read there.
    property bool selected: false
    property color stateColor: AppStyle.textActive

    readonly property var state: {
        if (deviceBusy)
            return { text: qsTr("Busy"), color: null }
        if (isConnected && connectionInitialized)
            return { text: qsTr("Connected"), color: AppStyle.textGreen }
        if (isConnected && isConnecting)
            return { text: qsTr("Connecting..."), color: AppStyle.textGreen }
        if (isConnected) {
            switch (connectionType) {
            case ConnectionType.USB_CTP_V1:
            case ConnectionType.USB_CTP_V3:
            case ConnectionType.USB_CTP_V4:
                return { text: qsTr("Plugged in"), color: AppStyle.textActive }
            case ConnectionType.BLE_CTP_V3:
            case ConnectionType.BLE_CTP_V4:
                return { text: qsTr("Click icon to connect"), color: AppStyle.textActive }
            default:
                console.warn("Unhandled enum type, something went wrong.")
                return { text: qsTr("Error"), color: AppStyle.textActive }
            }
        }
        return { text: qsTr("Offline"), color: AppStyle.textRed }
    }

    text: state.text
    color: selected ? AppStyle.textOnSelection : stateColor
    wrapMode: Text.WordWrap
    maximumLineCount: 2
    font.pixelSize: AppStyle.notificationsTextSize
    onStateChanged: if (state.color !== null) stateColor = state.color
    Component.onCompleted: if (state.color !== null) stateColor = state.color

    Behavior on stateColor {
        ColorAnimation { duration: 500 }
    }
}
