import QtQuick
import Common.AppStyle

Rectangle {
    color: AppStyle.backgroundGrey
    radius: AppStyle.runningItemRadius
}
