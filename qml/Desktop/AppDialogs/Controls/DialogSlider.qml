import QtQuick
import QtQuick.Controls
import Common.AppStyle

// A slider of whole minutes; the mouse wheel does not move it.
Slider {
    id: slider

    property bool outOfRange: false

    from: 0
    to: 180
    stepSize: 1
    snapMode: Slider.SnapAlways
    wheelEnabled: false
    // Tall enough for the labels of both ends under the track.
    implicitHeight: Math.max(40, topPadding + AppStyle.dialogSliderHandleHeight + 2 + fromLabel.implicitHeight)
    implicitWidth: 200

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding
        width: slider.availableWidth
        height: slider.height - y

        Rectangle {
            id: track
            y: AppStyle.dialogSliderHandleHeight / 2 - height / 2
            width: parent.width
            height: 4
            radius: 2
            color: AppStyle.sliderBackground
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: AppStyle.backgroundBlue
            }
        }
        Text {
            anchors.left: track.right
            anchors.verticalCenter: track.verticalCenter
            visible: slider.outOfRange
            text: " >"
            textFormat: Text.PlainText
            color: AppStyle.textTitle
            font.pixelSize: AppStyle.desktopNormalText
        }
        Text {
            id: fromLabel
            anchors.left: parent.left
            anchors.top: track.bottom
            anchors.topMargin: AppStyle.dialogSliderHandleHeight / 2 - 2
            text: slider.from + qsTr(" min")
            textFormat: Text.PlainText
            color: AppStyle.textTitle
            font.pixelSize: AppStyle.smallText
        }
        Text {
            anchors.right: parent.right
            anchors.top: track.bottom
            anchors.topMargin: AppStyle.dialogSliderHandleHeight / 2 - 2
            text: slider.to + qsTr(" min")
            textFormat: Text.PlainText
            color: AppStyle.textTitle
            font.pixelSize: AppStyle.smallText
        }
    }

    handle: Image {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding
        width: AppStyle.dialogSliderHandleWidth
        height: AppStyle.dialogSliderHandleHeight
        sourceSize.width: width
        sourceSize.height: height
        opacity: slider.activeFocus ? AppStyle.activeFocusOpacity : 1
        source: slider.pressed ? "qrc:/resources/images/slider_pointer_up.svg"
                               : "qrc:/resources/images/slider_pointer_down.svg"
    }
}
