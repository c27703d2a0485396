import QtQuick
import Common.AppStyle

// A time in seconds, 1 to 9999; a leading zero cannot be typed.
DialogIntTextField {
    minValue: AppStyle.minProtocolTime
    maxValue: AppStyle.maxProtocolTime
    maximumLength: 4
    placeholderText: qsTr("Time")
    hintText: qsTr("s")
    hideNonPositive: true
    validator: RegularExpressionValidator { regularExpression: /^([1-9])[0-9]{0,3}/ }
}
