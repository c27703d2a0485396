import QtQuick
import Common.AppStyle

// A temperature in degrees Celsius, 27.0 to 99.0.
DialogDoubleTextField {
    function hasLessThanMinimumValue() {
        return getParsedValue() < AppStyle.minProtocolTemperature
    }

    minValue: AppStyle.minProtocolTemperature
    maxValue: AppStyle.maxProtocolTemperature
    maximumLength: 4
    placeholderText: qsTr("Temp")
    hintText: AppStyle.degreeSymbol
}
