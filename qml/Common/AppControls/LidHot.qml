import QtQuick

// The red "LID HOT" badge shown while the heated lid is hot.
Rectangle {
    id: badge

    radius: height / 5
    color: "#DC2F58"
    width: label.implicitWidth + height * 0.35

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("LID HOT")
        color: "#FFFFFF"
        font.family: "OpenSans"
        font.pixelSize: Math.max(1, badge.height * 0.65)
    }
}
