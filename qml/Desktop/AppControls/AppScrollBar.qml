import QtQuick
import QtQuick.Controls
import Common.AppStyle

// Always shown scroll bar with a rounded track and an inset handle.
ScrollBar {
    id: control

    readonly property real thickness: AppStyle.runningItemMargin
    readonly property bool isVertical: orientation === Qt.Vertical

    policy: ScrollBar.AlwaysOn
    padding: 0
    minimumSize: 0.1

    background: Rectangle {
        implicitWidth: control.thickness
        implicitHeight: control.thickness
        radius: control.thickness / 2
        color: AppStyle.scrollbarBackground
    }

    contentItem: Item {
        implicitWidth: control.thickness
        implicitHeight: control.thickness

        Rectangle {
            objectName: "handle"
            anchors.fill: parent
            anchors.leftMargin: control.isVertical ? control.thickness * 0.2 : 0
            anchors.rightMargin: control.isVertical ? control.thickness * 0.4 : 0
            anchors.topMargin: control.isVertical ? 0 : control.thickness * 0.2
            anchors.bottomMargin: control.isVertical ? 0 : control.thickness * 0.4
            radius: control.thickness / 2
            color: control.hovered ? AppStyle.scrollbarSliderHover
                                   : control.pressed ? AppStyle.scrollbarSlider
                                                     : AppStyle.scrollbarSliderDown
        }
    }
}
