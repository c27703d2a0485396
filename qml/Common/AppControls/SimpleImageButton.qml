import QtQuick
import QtQuick.Controls
import Common.AppStyle

// Push button drawn by one image per state.
Button {
    id: control

    property string upImg
    property string downImg
    property string hoverImg
    property string disabledImg
    readonly property string shownImage: {
        if (!enabled && disabledImg !== "")
            return disabledImg
        if (hovered && hoverImg !== "")
            return hoverImg
        if (pressed && downImg !== "")
            return downImg
        return upImg
    }

    hoverEnabled: true
    opacity: activeFocus ? AppStyle.activeFocusOpacity : 1
    padding: 0
    contentItem: Item {}
    background: Image {
        source: control.shownImage
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }
}
