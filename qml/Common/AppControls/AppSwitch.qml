import QtQuick
import QtQuick.Controls
import Common.AppStyle

// On/off switch with its label at the left and a sliding knob at the right.
Switch {
    id: control

    property bool showText: true
    property color textColor: AppStyle.textWhite
    // A change of the switch is being written: it shows as greyed and a press changes
    // nothing, but it keeps the keyboard.
    property bool busy: false
    readonly property bool usable: enabled && !busy

    checkable: !busy
    spacing: AppStyle.layoutSpacing * 2

    // The keyboard's focus, from Tab or Backtab, outlined round the switch in its
    // label's colour, which stands out on the rows and panels it is drawn on, over a
    // light wash of that colour; the label stays as bright as it is.
    background: Rectangle {
        objectName: "focusFrame"
        visible: control.visualFocus
        color: Qt.rgba(control.textColor.r, control.textColor.g, control.textColor.b, 0.15)
        border.color: control.textColor
        border.width: 2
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
            color: control.checked && control.usable ? AppStyle.buttonNormal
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
        opacity: control.usable ? 1 : 0.3
    }
}
