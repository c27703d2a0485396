import QtQuick
import Common.AppStyle
import PCR

// The state of a device in words and colour, from its row's roles. The colour
// keeps its last value while the device is busy.
Text {
    id: status

    property bool deviceBusy: false
    property bool isConnected: false
    property bool connectionInitialized: false
    property bool isConnecting: false
    property int connectionType: 0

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
    color: AppStyle.textActive
    textFormat: Text.PlainText
    font.pixelSize: AppStyle.notificationsTextSize
    onStateChanged: if (state.color !== null) color = state.color
    Component.onCompleted: if (state.color !== null) color = state.color

    Behavior on color {
        ColorAnimation { duration: 500 }
    }
}
