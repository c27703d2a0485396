import QtQuick
import QtQuick.Controls
import Common.AppStyle

// On/off switch with its label at the left and a sliding knob at the right.
Switch {
    id: control

    property bool showText: true
    property color textColor: AppStyle.textWhite

    opacity: activeFocus ? AppStyle.activeFocusOpacity : 1
    spacing: AppStyle.layoutSpacing * 2

    // The keyboard's focus, from Tab or Backtab, outlined round the switch in its
    // label's colour, which stands out on the rows and panels it is drawn on.
    background: Rectangle {
        objectName: "focusFrame"
        visible: control.visualFocus
        color: "transparent"
        border.color: control.textColor
        border.width: 1
        radius: 4
    }

    indicator: Rectangle {
        implicitWidth: 4 * AppStyle.element
        implicitHeight: AppStyle.element
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: AppStyle.backgroundDark

        Rectangle {
            objectName: "knob"
            width: 2 * AppStyle.element
            height: parent.height
            radius: height / 2
            x: control.checked ? parent.width - width : 0
            color: control.checked && control.enabled ? AppStyle.buttonNormal
                                                      : AppStyle.backgroundBlueDark

            Behavior on x {
                SmoothedAnimation { velocity: 200 }
            }
        }
    }

    contentItem: Text {
        visible: control.showText
        text: control.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        rightPadding: control.indicator.width + control.spacing
        font.pixelSize: AppStyle.appText
        color: control.textColor
        opacity: control.enabled ? 1 : 0.3
    }
}
