import QtQuick
import QtTest
import Desktop.AppDialogs.Controls
import "warnings.js" as Warnings

// The dialog input fields: limits, wrong input and the text they show.
Item {
    id: scene
    width: 800
    height: 600

    Component { id: textFieldComponent; DialogTextField { maximumLength: 24 } }
    Component { id: tempComponent; DialogTempTextField { fieldValue: 60 } }
    Component { id: timeComponent; DialogTimeTextField { fieldValue: 30 } }
    Component { id: intComponent; DialogIntTextField { minValue: 1; maxValue: 99; fieldValue: 30 } }
    Component { id: formattedComponent; DialogFormattedTimeTextField { minTime: 1 } }
    Component { id: sliderComponent; DialogSlider {} }

    TestCase {
        name: "Fields"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function test_nameBytes_data() {
            return [
                { tag: "24 ASCII fit", typed: "abcdefghijklmnopqrstuvwx", shown: "abcdefghijklmnopqrstuvwx" },
                { tag: "25th ASCII cut", typed: "abcdefghijklmnopqrstuvwxy", shown: "abcdefghijklmnopqrstuvwx" },
                { tag: "two-byte cut after 12", typed: "ąąąąąąąąąąąąą", shown: "ąąąąąąąąąąąą" },
                { tag: "mixed at a character boundary", typed: "Ąć–é Ąć–é Ąć–é", shown: "Ąć–é Ąć–é Ąć" },
                { tag: "markup kept as text", typed: "<b>x</b>", shown: "<b>x</b>" }
            ]
        }

        function test_nameBytes(data) {
            const field = createTemporaryObject(textFieldComponent, scene)
            field.textInput.forceActiveFocus()
            for (const ch of data.typed)
                field.textInput.insert(field.textInput.cursorPosition, ch)
            compare(field.text, data.shown)
            verify(PCRConst.byteLength(field.text) <= 24)
        }

        function test_emptyTextInvalid() {
            const field = createTemporaryObject(textFieldComponent, scene)
            field.text = "x"
            verify(field.isValid)
            field.text = ""
            verify(!field.isValid)
        }

        function test_temperature_data() {
            return [
                { tag: "26.9", text: "26.9", valid: false, below: true },
                { tag: "27", text: "27", valid: true, below: false },
                { tag: "99", text: "99", valid: true, below: false },
                { tag: "99.1", text: "99.1", valid: false, below: false },
                { tag: "empty", text: "", valid: false, below: false },
                { tag: "45.5", text: "45.5", valid: true, below: false }
            ]
        }

        function test_temperature(data) {
            const field = createTemporaryObject(tempComponent, scene)
            let reported = null
            field.valueUpdated.connect(v => reported = v)
            field.text = data.text
            field.validateField()
            compare(field.isValid, data.valid)
            compare(field.hasLessThanMinimumValue(), data.below)
            verify(reported !== null)
        }

        function test_temperatureWrittenWithOneDecimal() {
            const field = createTemporaryObject(tempComponent, scene)
            compare(field.text, "60.0")
            field.textInput.forceActiveFocus()
            field.text = "45"
            field.textInput.focus = false
            compare(field.fieldValue, 45)
            compare(field.text, "45.0")
        }

        function test_commaBecomesPoint() {
            const field = createTemporaryObject(tempComponent, scene)
            field.textInput.forceActiveFocus()
            field.text = "45"
            field.textInput.cursorPosition = 2
            keyClick(Qt.Key_Comma, Qt.NoModifier)
            compare(field.text, "45.")
        }

        function test_timeValidator_data() {
            return [
                { tag: "0 refused", typed: "0", shown: "" },
                { tag: "leading zero refused", typed: "05", shown: "5" },
                { tag: "five digits refused", typed: "12345", shown: "1234" },
                { tag: "9999 accepted", typed: "9999", shown: "9999" }
            ]
        }

        function test_timeValidator(data) {
            const field = createTemporaryObject(timeComponent, scene)
            field.textInput.forceActiveFocus()
            field.textInput.selectAll()
            keyClick(Qt.Key_Delete)
            for (const ch of data.typed)
                keyClick(ch)
            compare(field.text, data.shown)
        }

        function test_timeShowsNothingForZero() {
            const field = createTemporaryObject(timeComponent, scene)
            field.fieldValue = 0
            compare(field.text, "")
            field.fieldValue = -1
            compare(field.text, "")
            field.validateField()
            verify(!field.isValid)
        }

        function test_cycles_data() {
            return [
                { tag: "0", text: "0", valid: false },
                { tag: "1", text: "1", valid: true },
                { tag: "99", text: "99", valid: true },
                { tag: "empty", text: "", valid: false }
            ]
        }

        function test_cycles(data) {
            const field = createTemporaryObject(intComponent, scene)
            field.text = data.text
            field.validateField()
            compare(field.isValid, data.valid)
        }

        function test_formattedTime_data() {
            return [
                { tag: "1800", time: 1800, h: "00", m: "30", s: "00", valid: true },
                { tag: "599940", time: 599940, h: "166", m: "39", s: "00", valid: true },
                { tag: "599941", time: 599941, h: "166", m: "39", s: "01", valid: false },
                { tag: "0", time: 0, h: "00", m: "00", s: "00", valid: false }
            ]
        }

        function test_formattedTime(data) {
            const field = createTemporaryObject(formattedComponent, scene)
            field.time = data.time
            compare(field.hoursField.text, data.h)
            compare(field.minutesField.text, data.m)
            compare(field.secondsField.text, data.s)
            compare(field.hasValidValue(), data.valid)
            tryCompare(field, "color", data.valid ? Qt.rgba(0, 0, 0, 0) : Qt.color("#DC2F58"), 2000)
        }

        function test_formattedTimeTyped() {
            const field = createTemporaryObject(formattedComponent, scene)
            field.time = 60
            field.minutesField.textInput.forceActiveFocus()
            field.minutesField.text = "5"
            field.minutesField.textInput.focus = false
            compare(field.time, 300)
            compare(field.minutesField.text, "05")
            // An invalid sub-field reports nothing.
            field.secondsField.textInput.forceActiveFocus()
            field.secondsField.text = "75"
            field.secondsField.textInput.focus = false
            compare(field.time, 300)
        }

        function test_sliderIgnoresWheel() {
            const slider = createTemporaryObject(sliderComponent, scene, { value: 30, width: 300 })
            mouseWheel(slider, 150, 10, 0, 120)
            compare(slider.value, 30)
        }
    }
}
