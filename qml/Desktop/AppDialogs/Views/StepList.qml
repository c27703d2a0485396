import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Common.AppStyle
import Desktop.AppControls
import "../Controls/dialogkeys.js" as DialogKeys

// The parts of a program being edited: one row map per part in a list model,
// each shown by the part view of its kind. Every view stays alive while the
// list exists, so the list-wide checks see every part.
Item {
    id: stepList

    property int maxStepCount: AppStyle.protocolMaxStepCount
    property bool flex: false
    readonly property int stepCount: stepsModel.count
    readonly property alias listView: flick
    readonly property alias contentHeight: column.height
    property bool scrollBarAlwaysOn: false
    // The bar shows (and takes its width) only when the parts do not fit. Parts laid out
    // in half pixels that miss the list's height by no more than this are drawn whole
    // instead, that much into the space under the list, without a bar to scroll them by
    // a pixel.
    readonly property real roundingAllowance: 2
    readonly property bool scrolling: scrollBarAlwaysOn && column.height > height + roundingAllowance
    // The part keys each view shows; a row may hold more (heatedLid in a flex list).
    readonly property var viewKeys: ({
        "FirstPcrStep": ["initTemp", "initTime", "denaturationTemp", "denaturationTime", "annealingTemp",
            "annealingTime", "extensionTemp", "extensionTime", "finalTemp", "finalTime", "cyclesNum",
            "heatedLid"],
        "PcrStep": ["denaturationTemp", "denaturationTime", "annealingTemp", "annealingTime",
            "extensionTemp", "extensionTime", "cyclesNum"],
        "TouchdownStep": ["denaturationTemp", "denaturationTime", "annealingTemp", "annealingEndTemp",
            "annealingTime", "extensionTemp", "extensionTime", "extensionEndTime", "cyclesNum"],
        "HeatBlockStep": ["startTemp", "time", "heatedLid"],
        "LinearRampStep": ["time", "startTemp", "finalTemp"]
    })

    signal stepAdded(int index)
    signal stepRemoved(int index)
    signal listViewCountChanged(int count)
    signal collapsedStepsAmountChanged(int amount)
    signal deleteStepClicked(int stepIndex)

    function pick(value, fallback) {
        return value === undefined || value === null ? fallback : value
    }

    function appendRow(row) {
        if (stepsModel.count >= maxStepCount)
            return false
        row.hidden = false
        rowKeyLists.push(Object.keys(row))
        stepsModel.append(row)
        const index = stepsModel.count - 1
        reveal(repeater.itemAt(index))
        listViewCountChanged(stepsModel.count)
        stepAdded(index)
        notifyCollapsedStepsAmountChanged()
        return true
    }

    function addPcrStep(initTemp, initTime, denaturationTemp, denaturationTime, annealingTemp, annealingTime,
                        extensionTemp, extensionTime, finalTemp, finalTime, cyclesNum, heatedLid) {
        return appendRow({
            objectType: PCRConst.objectTypePCR,
            initTemp: pick(initTemp, PCRConst.defaultInitializationTemp),
            initTime: pick(initTime, PCRConst.defaultInitializationTime),
            denaturationTemp: pick(denaturationTemp, PCRConst.defaultDenatureTemp),
            denaturationTime: pick(denaturationTime, PCRConst.defaultDenatureTime),
            annealingTemp: pick(annealingTemp, PCRConst.defaultAnnealTemp),
            annealingTime: pick(annealingTime, PCRConst.defaultAnnealTime),
            extensionTemp: pick(extensionTemp, PCRConst.defaultExtensionTemp),
            extensionTime: pick(extensionTime, PCRConst.defaultExtentionTime),
            finalTemp: pick(finalTemp, PCRConst.defaultFinalExtensionTemp),
            finalTime: pick(finalTime, PCRConst.defaultFinalExtensionTime),
            cyclesNum: pick(cyclesNum, PCRConst.defaultCycleNumber),
            heatedLid: pick(heatedLid, PCRConst.defaultHeatedLid)
        })
    }

    function addTouchdownStep(denaturationTemp, denaturationTime, annealingTemp, annealingEndTemp, annealingTime,
                              extensionTemp, extensionTime, extensionEndTime, cyclesNum, heatedLid) {
        const row = {
            objectType: PCRConst.objectTypeTouchdown,
            denaturationTemp: pick(denaturationTemp, PCRConst.defaultDenatureTemp),
            denaturationTime: pick(denaturationTime, PCRConst.defaultDenatureTime),
            annealingTemp: pick(annealingTemp, PCRConst.defaultAnnealTemp),
            annealingTime: pick(annealingTime, PCRConst.defaultAnnealTime),
            annealingEndTemp: pick(annealingEndTemp, PCRConst.defaultAnnealTemp),
            extensionTemp: pick(extensionTemp, PCRConst.defaultExtensionTemp),
            extensionTime: pick(extensionTime, PCRConst.defaultExtentionTime),
            extensionEndTime: pick(extensionEndTime, PCRConst.defaultExtentionTime),
            cyclesNum: pick(cyclesNum, PCRConst.defaultCycleNumber)
        }
        if (heatedLid !== undefined && heatedLid !== null)
            row.heatedLid = heatedLid
        return appendRow(row)
    }

    function addHeatBlockStep(time, startTemp, heatedLid) {
        return appendRow({
            objectType: PCRConst.objectTypeHeatBlock,
            startTemp: pick(startTemp, PCRConst.defaultHeatBlockTemp),
            time: pick(time, PCRConst.defaultHeatBlockTime),
            heatedLid: pick(heatedLid, PCRConst.defaultHeatedLid)
        })
    }

    function addLinearRampStep(time, startTemp, finalTemp) {
        return appendRow({
            objectType: PCRConst.objectTypeLinearRamp,
            time: pick(time, PCRConst.defaultNonPCRHoldTime),
            startTemp: pick(startTemp, PCRConst.defaultLinearRampStartTemp),
            finalTemp: pick(finalTemp, PCRConst.defaultLinearRampFinalTemp)
        })
    }

    // A saved program's parts, shown from the first one on.
    function loadSteps(array) {
        if (!array || stepsModel.count >= maxStepCount)
            return
        const first = stepsModel.count
        for (let i = 0; i < array.length; ++i) {
            const p = array[i]
            switch (p[PCRConst.objectType]) {
            case PCRConst.objectTypePCR:
                addPcrStep(p.initTemp, p.initTime, p.denaturationTemp, p.denaturationTime, p.annealingTemp,
                           p.annealingTime, p.extensionTemp, p.extensionTime, p.finalTemp, p.finalTime,
                           p.cyclesNum, p.heatedLid)
                break
            case PCRConst.objectTypeTouchdown:
                addTouchdownStep(p.denaturationTemp, p.denaturationTime, p.annealingTemp, p.annealingEndTemp,
                                 p.annealingTime, p.extensionTemp, p.extensionTime, p.extensionEndTime,
                                 p.cyclesNum, p.heatedLid)
                break
            case PCRConst.objectTypeHeatBlock:
                addHeatBlockStep(p.time, p.startTemp, p.heatedLid)
                break
            case PCRConst.objectTypeLinearRamp:
                addLinearRampStep(p.time, p.startTemp, p.finalTemp)
                if (p.heatedLid !== undefined)
                    setStepProperty(stepsModel.count - 1, PCRConst.heatedLid, p.heatedLid)
                break
            }
        }
        if (repeater.itemAt(first))
            reveal(repeater.itemAt(first))
    }

    function removeStep(index) {
        if (index < 0 || index >= stepsModel.count)
            return
        // The view of the removed row must not write into the row that moves up.
        const view = repeater.itemAt(index)
        if (view)
            view.detached = true
        stepsModel.remove(index)
        listViewCountChanged(stepsModel.count)
        stepRemoved(index)
        notifyCollapsedStepsAmountChanged()
    }

    function getStepsJson() {
        const steps = []
        for (let i = 0; i < stepsModel.count; ++i) {
            const row = stepsModel.get(i)
            const map = {}
            rowKeys(i).forEach(k => map[k] = row[k])
            steps.push(map)
        }
        return steps
    }

    // The keys a row holds, in the order they were written.
    function rowKeys(index) {
        return rowKeyLists[index] || []
    }

    property var rowKeyLists: []

    function getStepProperty(index, key) {
        if (index < 0 || index >= stepsModel.count)
            return PCRConst.nullValue
        const value = stepsModel.get(index)[key]
        return value === undefined ? PCRConst.nullValue : value
    }

    function setStepProperty(index, key, value) {
        if (index < 0 || index >= stepsModel.count)
            return
        stepsModel.setProperty(index, key, value)
        const keys = rowKeyLists[index]
        if (keys && keys.indexOf(key) < 0)
            keys.push(key)
        const view = repeater.itemAt(index)
        if (view && view.stepView && view.stepView[key] !== undefined && view.stepView[key] !== value)
            view.stepView[key] = value
    }

    function checkStepsFields(isFlex) {
        const skipped = [PCRConst.initTemp, PCRConst.initTime, PCRConst.finalTemp, PCRConst.finalTime]
        for (let i = 0; i < stepsModel.count; ++i) {
            const row = stepsModel.get(i)
            const keys = rowKeys(i)
            for (let k = 0; k < keys.length; ++k) {
                if (isFlex && skipped.indexOf(keys[k]) >= 0)
                    continue
                if (row[keys[k]] === PCRConst.nullValue) {
                    focusStep(i)
                    return false
                }
            }
        }
        return true
    }

    function views() {
        const list = []
        for (let i = 0; i < repeater.count; ++i) {
            const d = repeater.itemAt(i)
            if (d && d.stepView)
                list.push(d.stepView)
        }
        return list
    }

    function validateDisplayedStepsFields() {
        views().forEach(v => v.validateFields())
    }

    function hasValidData() {
        return views().every(v => v.hasValidData())
    }

    function hasLessThanMinimumValue() {
        return views().some(v => v.hasLessThanMinimumValue())
    }

    function scrollTo(index) {
        const d = repeater.itemAt(index)
        if (!d)
            return
        const maxY = Math.max(0, column.height - flick.height)
        flick.contentY = Math.min(d.y, maxY)
    }

    // The item kept in view while the parts' heights and the list's own height
    // settle (a part grows into place over its height animation): a part just
    // added, or the field that took the keyboard focus.
    property Item revealed: null

    function reveal(item) {
        revealed = item
        keepRevealed()
        revealSettling.settledHeight = -1
        revealSettling.restart()
    }

    // The least scroll that shows the revealed item, its top first when it is
    // taller than the list.
    function keepRevealed() {
        if (!revealed || !revealed.visible)
            return
        const top = revealed.mapToItem(column, 0, 0).y
        let y = flick.contentY
        if (top + revealed.height > y + flick.height)
            y = top + revealed.height - flick.height
        if (top < y)
            y = top
        flick.contentY = Math.max(0, Math.min(y, column.height - flick.height))
    }

    // The input of the first invalid field over all parts, made visible, or null.
    function firstInvalidField() {
        const list = views()
        for (let i = 0; i < list.length; ++i) {
            const input = list[i].firstInvalidField()
            if (input)
                return input
        }
        return null
    }

    function scrollToFirstInvalidInput() {
        const list = views()
        for (let i = 0; i < list.length; ++i) {
            if (!list[i].hasValidData()) {
                scrollTo(i)
                return
            }
        }
    }

    function focusStep(index) {
        const d = repeater.itemAt(index)
        if (!d || !d.stepView)
            return
        scrollTo(index)
        d.stepView.showStep()
    }

    function collapseSteps() {
        views().forEach(v => v.hideStep())
    }

    function expandSteps() {
        views().forEach(v => v.showStep())
    }

    function hiddenCount() {
        return views().filter(v => !v.bodyVisible).length
    }

    function notifyCollapsedStepsAmountChanged() {
        collapsedStepsAmountChanged(hiddenCount())
    }

    function viewName(index) {
        const type = stepsModel.get(index).objectType
        if (type === PCRConst.objectTypeHeatBlock)
            return "HeatBlockStep"
        if (type === PCRConst.objectTypeLinearRamp)
            return "LinearRampStep"
        if (type === PCRConst.objectTypeTouchdown)
            return "TouchdownStep"
        return index === 0 && !flex ? "FirstPcrStep" : "PcrStep"
    }

    ListModel {
        id: stepsModel
        dynamicRoles: true
        onRowsRemoved: (parent, first, last) => stepList.rowKeyLists.splice(first, last - first + 1)
    }

    Timer {
        id: revealSettling
        interval: AppStyle.animationStepHeightDuration + 50
        // The parts' height when the timer last fired: the item is followed until
        // that height holds still, since on a loaded machine the height animation
        // can run longer than its duration.
        property real settledHeight: -1
        onTriggered: {
            stepList.keepRevealed()
            if (stepList.revealed && column.height !== settledHeight) {
                settledHeight = column.height
                restart()
                return
            }
            stepList.revealed = null
        }
    }

    // Tab and clicks move the focus through the parts; the focused field is
    // scrolled into view unless it lies in the part being revealed already.
    Connections {
        target: stepList.Window.window
        function onActiveFocusItemChanged() {
            const item = stepList.Window.activeFocusItem
            if (item && DialogKeys.isInside(item, column) && !DialogKeys.isInside(item, stepList.revealed))
                stepList.reveal(item)
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.bottomMargin: stepList.scrollBarAlwaysOn && !stepList.scrolling
                              ? Math.min(0, stepList.height - column.height) : 0
        contentHeight: column.height
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        onHeightChanged: stepList.keepRevealed()
        ScrollBar.vertical: AppScrollBar {
            policy: stepList.scrolling ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            width: flick.width - (stepList.scrolling ? AppStyle.runningItemMargin : 0)
            onHeightChanged: stepList.keepRevealed()

            Repeater {
                id: repeater
                model: stepsModel

                delegate: Item {
                    id: delegateRoot

                    required property int index
                    property bool detached: false
                    readonly property Item stepView: loader.item

                    function write(key, value) {
                        if (detached || index < 0 || index >= stepsModel.count)
                            return
                        if (stepsModel.get(index)[key] === value)
                            return
                        stepsModel.setProperty(index, key, value)
                    }

                    width: column.width
                    height: loader.item ? loader.item.implicitHeight : 0
                    Behavior on height {
                        NumberAnimation { duration: AppStyle.animationStepHeightDuration }
                    }

                    Loader {
                        id: loader
                        width: parent.width
                        Component.onCompleted: {
                            const name = stepList.viewName(delegateRoot.index)
                            const row = stepsModel.get(delegateRoot.index)
                            const props = { step: delegateRoot.index + 1, flex: stepList.flex }
                            stepList.viewKeys[name].forEach(k => {
                                if (row[k] !== undefined)
                                    props[k] = row[k]
                            })
                            if (name !== "FirstPcrStep")
                                props.bodyVisible = row.hidden !== true
                            setSource(name + ".qml", props)
                        }
                        onLoaded: {
                            const view = item
                            view.keys.forEach(k => view[k + "Changed"].connect(() => delegateRoot.write(k, view[k])))
                            const writesHidden = view.objectName === "LinearRampStep"
                                               || (stepList.flex && view.objectName === "PcrStep")
                            view.stepHided.connect(() => {
                                if (writesHidden)
                                    delegateRoot.write("hidden", true)
                                stepList.notifyCollapsedStepsAmountChanged()
                            })
                            view.stepShowed.connect(() => {
                                if (writesHidden)
                                    delegateRoot.write("hidden", false)
                                stepList.notifyCollapsedStepsAmountChanged()
                            })
                            view.deleteStep.connect(() => stepList.deleteStepClicked(delegateRoot.index))
                            // Heat block and PCR parts check their fields as soon as they show.
                            if (view.objectName !== "TouchdownStep" && view.objectName !== "LinearRampStep")
                                view.validateFields()
                        }
                    }

                    Binding {
                        target: loader.item
                        property: "step"
                        value: delegateRoot.index + 1
                        when: loader.item !== null && delegateRoot.index >= 0
                    }
                }
            }
        }
    }
}
