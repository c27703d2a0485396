import QtQuick
import Common.AppStyle
import Desktop.AppControls
import Desktop.AppViews
import Desktop.AppDialogs.Windows
import PCR.Program

// The Library page: header with sorting and the page menu, the program list,
// and the add button with its menu of new programs.
Item {
    id: page

    property var controller: typeof rootItem !== "undefined" && rootItem && rootItem.controller
                             ? rootItem.controller : PcrCore
    property var library: ProtocolsModel
    property var sortModel: RunningProtocolsModel
    readonly property int programCount: library ? library.count : 0
    property alias sortType: header.sortType
    readonly property alias list: list
    readonly property alias addButton: addButton
    readonly property alias pageMenu: pageMenu

    signal menuItemSelected(string item)

    function showDialog(url, properties) {
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.showDialog(url, properties)
    }

    function applySort(type) {
        switch (type) {
        case AppStyle.sortTypeAZ: list.sortByProtocolName(); break
        case AppStyle.sortTypeFavorite: list.sortByFavorite(); break
        case AppStyle.sortTypeRecent: list.sortByRecent(); break
        case AppStyle.sortTypeUsed: list.sortByUsed(); break
        }
    }

    function run(programId) {
        const result = controller.runProgram(programId, false)
        if (result === RunResult.RPR_NO_DEVICE_SELECTED)
            showDialog("RunDialog.qml", { "protocolId": programId })
    }

    function edit(programId) {
        const type = library ? library.protocolType(programId) : ProgramType.PT_INVALID
        const files = {}
        files[ProgramType.PT_PCR] = "PcrDialog.qml"
        files[ProgramType.PT_HEAT_BLOCK] = "HeatBlockDialog.qml"
        files[ProgramType.PT_LINEAR_RAMP] = "LinearRampDialog.qml"
        files[ProgramType.PT_FLEX] = "FlexDialog.qml"
        if (files[type] !== undefined)
            showDialog(files[type], { "protocolId": programId })
    }

    function copy(programId) {
        const id = controller.copyProgram(programId)
        if (id !== undefined && id !== PCRConst.nullID)
            list.setCurrentByProgramId(id)
    }

    // One click would delete a program for good (the library is written at once),
    // so the page asks first.
    function remove(programId) {
        deleteConfirm.programId = programId
        deleteConfirm.msg = qsTr("Do you want to delete the '%1' protocol?").arg(programName(programId))
        deleteConfirm.show()
    }

    function programName(programId) {
        return library && library.getProgramNameById ? library.getProgramNameById(programId) : ""
    }

    function openEditor(file) {
        addButton.active = false
        showDialog(file, {})
    }

    onSortTypeChanged: applySort(sortType)

    Connections {
        target: page.controller
        ignoreUnknownSignals: true
        function onNewProgramAdded(programId) {
            list.setCurrentByProgramId(programId)
        }
    }

    TopPageBar {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Library")
        sortEnabled: page.programCount > 0
        sortType: AppStyle.sortTypeRecent
        onMenuClicked: pageMenu.open()
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // Across the page, on more lines where a translation is longer than it.
        Text {
            objectName: "emptyText"
            visible: page.programCount === 0
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: AppStyle.runningItemMargin
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("THERE ARE NO PROTOCOLS IN THE LIBRARY.")
            textFormat: Text.PlainText
            font.pixelSize: AppStyle.bigText
            color: AppStyle.textGrey
        }

        LibraryList {
            id: list
            objectName: "libraryList"
            anchors.fill: parent
            model: page.sortModel
            addButton: addButton
            onRunClicked: (id) => page.run(id)
            onEditClicked: (id) => page.edit(id)
            onCopyClicked: (id) => page.copy(id)
            onDeleteClicked: (id) => page.remove(id)
            Component.onCompleted: page.applySort(page.sortType)
        }

        // While the add menu is open, a click on the list only closes it.
        MouseArea {
            objectName: "listBlocker"
            anchors.fill: list
            enabled: addButton.active
            visible: enabled
            onClicked: addButton.active = false
        }

        LibraryRoundButton {
            id: addButton
            objectName: "addButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: height / 4
            anchors.rightMargin: height / 4
        }

        Column {
            objectName: "addMenu"
            anchors.top: addButton.bottom
            anchors.right: addButton.right
            anchors.topMargin: AppStyle.layoutSpacing
            spacing: AppStyle.layoutSpacing
            visible: addButton.active

            Repeater {
                model: [
                    { title: qsTr("PCR"), file: "PcrDialog.qml", name: "addPcr" },
                    { title: qsTr("Heat Block"), file: "HeatBlockDialog.qml", name: "addHeatBlock" },
                    { title: qsTr("Linear Ramp"), file: "LinearRampDialog.qml", name: "addLinearRamp" },
                    { title: qsTr("Flex"), file: "FlexDialog.qml", name: "addFlex" }
                ]
                TextShapeButton {
                    objectName: modelData.name
                    width: AppStyle.shapeButtonWidth * 0.6
                    height: AppStyle.roundButtonHeight * 0.7
                    title: modelData.title
                    textBold: true
                    titlePixelSize: height * 0.35
                    onClicked: page.openEditor(modelData.file)
                }
            }
        }
    }

    ConfirmWindow {
        id: deleteConfirm
        objectName: "deleteConfirm"
        property int programId: PCRConst.nullID
        title: qsTr("Warning")
        onAccepted: page.controller.deleteProgram(programId)
    }

    PageMenu {
        id: pageMenu
        objectName: "pageMenu"
        x: page.width - width - AppStyle.runningItemMargin
        y: header.height
        disableActions: page.programCount > 0 ? ["library_share", "run_data_export"]
                                              : ["library_share", "run_data_export", "library_export"]
        onItemSelected: (item) => page.menuItemSelected(item)
    }
}
