import QtQuick
import Common.AppStyle

// A hairline along the bottom of its parent.
Rectangle {
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: AppStyle.point + 1
    color: AppStyle.backgroundDark
}
