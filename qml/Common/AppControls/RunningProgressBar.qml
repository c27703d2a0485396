import QtQuick
import Common.AppStyle

// A flat progress bar from 0 to `to`.
Rectangle {
    id: bar

    property real to: 0
    property real value: 0

    radius: height / 2
    color: AppStyle.runProgressBackground

    Rectangle {
        objectName: "fill"
        height: parent.height
        radius: parent.radius
        width: bar.to > 0 ? parent.width * Math.max(0, Math.min(bar.value, bar.to)) / bar.to : 0
        color: AppStyle.runProgressContentItem
    }
}
