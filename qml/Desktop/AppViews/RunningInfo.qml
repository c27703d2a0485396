import QtQuick
import QtQuick.Controls
import Common.AppStyle

// The program's details: its name, then one line per row of its details model.
Rectangle {
    id: panel

    property var row: null

    color: AppStyle.backgroundGrey

    Rectangle {
        id: title
        width: parent.width
        height: 30
        color: AppStyle.runInfoTitleBackground
        Text {
            anchors.centerIn: parent
            text: qsTr("Info")
            font.pixelSize: AppStyle.notificationsTextSize
            color: AppStyle.textWhite
        }
    }

    ListView {
        anchors.top: title.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.row ? panel.row.protocolPropertyModel : null
        ScrollBar.vertical: ScrollBar {}
        header: Column {
            width: ListView.view.width
            Text {
                text: qsTr("Protocol name: ")
                font.pixelSize: AppStyle.notificationsTextSize
                color: AppStyle.textTitle
            }
            Text {
                objectName: "protocolName"
                width: parent.width
                text: panel.row ? panel.row.protocolName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: AppStyle.notificationsTextSize
                color: AppStyle.textWhite
            }
        }
        delegate: Row {
            id: line
            required property var model
            readonly property bool isHeader: !!model.propertyIsHeader
            width: ListView.view ? ListView.view.width : 0
            Text {
                width: parent.width - values.width
                text: (line.model.propertyName || "") + (line.isHeader ? "" : ":")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: line.isHeader
                font.capitalization: line.isHeader ? Font.SmallCaps : Font.MixedCase
                font.pixelSize: AppStyle.notificationsTextSize * 0.85
                color: line.isHeader ? AppStyle.textWhite : AppStyle.textTitle
            }
            Row {
                id: values
                Repeater {
                    model: [line.model.propertyTemp || "", line.model.propertyTime || "", line.model.propertyValue || ""]
                    Text {
                        required property string modelData
                        width: modelData.length > 0 ? 50 : 0
                        horizontalAlignment: Text.AlignRight
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: AppStyle.notificationsTextSize * 0.85
                        color: AppStyle.textTitle
                    }
                }
            }
        }
    }
}
