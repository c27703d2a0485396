import QtQuick
import QtTest
import Desktop.AppDialogs.Views
import "warnings.js" as Warnings

// The part views: each kind's round trip through the step list, their own
// rules, and the Tab order of the first PCR part.
Item {
    id: scene
    width: 900
    height: 900

    Component { id: listComponent; StepList { width: 560; height: 800 } }
    Component { id: flexListComponent; StepList { width: 560; height: 800; flex: true } }
    Component { id: rampComponent; LinearRampStep { width: 500; step: 0 } }
    Component { id: heatComponent; HeatBlockStep { width: 500 } }
    Component { id: touchdownComponent; TouchdownStep { width: 500; flex: true } }
    Component { id: firstPcrComponent; FirstPcrStep { width: 560 } }

    TestCase {
        name: "PartViews"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_roundTrip_data() {
            return [
                { tag: "first PCR", flex: false, part: { objectType: "PCR", initTemp: 95.5, initTime: 100,
                    denaturationTemp: 94, denaturationTime: 20, annealingTemp: 55.5, annealingTime: 25,
                    extensionTemp: 72, extensionTime: 40, finalTemp: 70, finalTime: 50, cyclesNum: 35,
                    heatedLid: false, hidden: false } },
                { tag: "flex PCR", flex: true, part: { objectType: "PCR", initTemp: 94, initTime: 120,
                    denaturationTemp: 93, denaturationTime: 21, annealingTemp: 58, annealingTime: 22,
                    extensionTemp: 71, extensionTime: 23, finalTemp: 72, finalTime: 60, cyclesNum: 12,
                    heatedLid: true, hidden: false } },
                { tag: "touchdown", flex: true, part: { objectType: "Touchdown", denaturationTemp: 95,
                    denaturationTime: 30, annealingTemp: 65.5, annealingTime: 30, annealingEndTemp: 55,
                    extensionTemp: 72, extensionTime: 30, extensionEndTime: 60, cyclesNum: 10, heatedLid: true,
                    hidden: false } },
                { tag: "heat block", flex: false, part: { objectType: "Heat Block", startTemp: 65.5, time: 2700,
                    heatedLid: false, hidden: false } },
                { tag: "linear ramp", flex: true, part: { objectType: "Linear Ramp", time: 1200, startTemp: 30,
                    finalTemp: 90, heatedLid: true, hidden: false } }
            ]
        }

        function test_roundTrip(data) {
            const list = createTemporaryObject(data.flex ? flexListComponent : listComponent, scene)
            list.loadSteps([data.part])
            list.validateDisplayedStepsFields()
            verify(list.hasValidData())
            const sorted = (o) => JSON.stringify(Object.keys(o).sort().map(k => [k, o[k]]))
            compare(sorted(list.getStepsJson()[0]), sorted(data.part))
        }

        function test_getJson() {
            const ramp = createTemporaryObject(rampComponent, scene, { time: 3600, startTemp: 27, finalTemp: 99 })
            compare(ramp.getJson(), "[{ \"objectType\": \"Linear Ramp\",\"time\":3600,\"startTemp\":27,\"finalTemp\":99 }]")
            ramp.fromJson([{ objectType: "Linear Ramp", time: 600, startTemp: 40.5, finalTemp: 80 }])
            compare(ramp.getJson(), "[{ \"objectType\": \"Linear Ramp\",\"time\":600,\"startTemp\":40.5,\"finalTemp\":80 }]")
            compare(ramp.titleItem.height, 0)
        }

        function test_rampClampsToNearerBound_data() {
            return [
                { tag: "start 25", start: 25, end: 99, shownStart: "27.0", shownEnd: "99.0" },
                { tag: "end below", start: 30, end: 20, shownStart: "30.0", shownEnd: "27.0" },
                { tag: "start above", start: 120, end: 50, shownStart: "99.0", shownEnd: "50.0" }
            ]
        }

        function test_rampClampsToNearerBound(data) {
            const ramp = createTemporaryObject(rampComponent, scene, { startTemp: data.start, finalTemp: data.end })
            compare(ramp.body.item.startField.text, data.shownStart)
            compare(ramp.body.item.endField.text, data.shownEnd)
            ramp.validateFields()
            compare(ramp.startTemp, Number(data.shownStart))
            compare(ramp.finalTemp, Number(data.shownEnd))
        }

        function test_rampSlider() {
            const ramp = createTemporaryObject(rampComponent, scene, { time: 36000 })
            const body = ramp.body.item
            compare(body.minutesField.text, "600")
            verify(body.slider.outOfRange)
            body.slider.value = 10
            body.slider.moved()
            compare(ramp.time, 600)
            compare(body.minutesField.text, "10")
            body.minutesField.text = "5"
            body.minutesField.validateField()
            verify(!ramp.hasValidData())
            compare(ramp.time, 600)
        }

        function test_heatBlockSliderAndPresets() {
            const heat = createTemporaryObject(heatComponent, scene)
            const body = heat.body.item
            compare(body.durationField.hoursField.text, "00")
            compare(body.durationField.minutesField.text, "30")
            body.slider.value = 45
            body.slider.moved()
            compare(heat.time, 2700)
            compare(body.durationField.minutesField.text, "45")
            mouseClick(findNamed(heat, "preset65"))
            compare(body.tempField.text, "65.0")
            compare(heat.startTemp, 65)
            compare(findNamed(heat, "preset65").color, Qt.color("#169FD9"))
            body.durationField.time = 200 * 60
            verify(body.slider.outOfRange)
            compare(body.slider.value, 180)
            body.tempField.text = "55.5"
            compare(heat.startTemp, 55)
            body.tempField.validateField()
            compare(heat.startTemp, 55.5)
        }

        function test_touchdownKeepsDecimals() {
            const td = createTemporaryObject(touchdownComponent, scene)
            const start = findNamed(td, "annealingTemp")
            start.text = "55.5"
            td.validateFields()
            compare(td.annealingTemp, 55.5)
            const cycles = findNamed(td, "cyclesField")
            cycles.text = "1"
            td.validateFields()
            verify(!cycles.isValid)
            verify(!td.hasValidData())
            compare(td.titleItem.height, 25)
        }

        function test_titleToggle() {
            const td = createTemporaryObject(touchdownComponent, scene)
            let hided = 0
            td.stepHided.connect(() => hided += 1)
            mouseClick(findNamed(td.titleItem, "toggleArea"), 10, 10)
            verify(!td.bodyVisible)
            compare(hided, 1)
            mouseClick(findNamed(td.titleItem, "toggleArea"), 10, 10)
            verify(td.bodyVisible)
        }

        function test_firstPcrTabChain() {
            const pcr = createTemporaryObject(firstPcrComponent, scene)
            compare(pcr.titleItem.height, 0)
            const ext = findNamed(pcr, "extensionTime")
            const cycles = findNamed(pcr, "cyclesField")
            const finalTemp = findNamed(pcr, "finalTemp")
            const finalTime = findNamed(pcr, "finalTime")
            ext.textInput.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(cycles.textInput.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(finalTemp.textInput.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(cycles.textInput.activeFocus)
            keyClick(Qt.Key_Backtab)
            verify(ext.textInput.activeFocus)
            finalTime.textInput.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryVerify(() => !finalTime.textInput.activeFocus && !pcr.body.item.navigator.activeFocus)
        }

        function test_belowMinimum() {
            const pcr = createTemporaryObject(firstPcrComponent, scene)
            verify(!pcr.hasLessThanMinimumValue())
            findNamed(pcr, "finalTemp").text = "26.9"
            verify(pcr.hasLessThanMinimumValue())
            verify(!pcr.hasValidData())
            findNamed(pcr, "finalTemp").text = "99.1"
            verify(!pcr.hasLessThanMinimumValue())
            verify(!pcr.hasValidData())
        }
    }
}
