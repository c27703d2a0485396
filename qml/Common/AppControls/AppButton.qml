import QtQuick
import QtQuick.Controls
import Common.AppStyle

Button {
    id: control

    hoverEnabled: true
    topPadding: AppStyle.buttonMargin * 0.8
    bottomPadding: AppStyle.buttonMargin * 0.8
    leftPadding: AppStyle.buttonMargin * 1.5
    rightPadding: AppStyle.buttonMargin * 1.5

    // A disabled label keeps a light colour: the text's own disabled grey is the
    // colour of the disabled background and would hide the label.
    contentItem: AppText {
        objectName: "label"
        text: control.text
        enabled: control.enabled
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        color: control.enabled ? AppStyle.textWhite : AppStyle.textActive
    }

    background: Rectangle {
        objectName: "background"
        radius: AppStyle.buttonRadius
        // A button reached with the keyboard is outlined.
        border.width: control.visualFocus ? 2 : 0
        border.color: AppStyle.textWhite
        color: !control.enabled ? AppStyle.buttonDisabled
                                : control.down ? AppStyle.buttonPressed
                                               : control.hovered ? AppStyle.buttonHover
                                                                 : AppStyle.buttonNormal
    }
}
