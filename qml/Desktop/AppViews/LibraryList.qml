import QtQuick
import Common.AppStyle
import Common.AppControls
import Common.AppViews
import Desktop.AppControls
import PCR.Program
import RunningProtocolsModel
import Utils

// The program library as the sort proxy orders it, with the row actions on
// the current row, which stays on the program the person picked.
AutoScrollingListView {
    id: list

    property Item addButton: null

    // The id of the program the person picked; undefined while none is.
    readonly property var pickedProgramId: keeper.key

    signal runClicked(int programId)
    signal editClicked(int programId)
    signal copyClicked(int programId)
    signal deleteClicked(int programId)

    // The program the person picked stays current wherever a new order, a change of
    // its data or another program's puts it.
    function sortBy(role) {
        if (!model || !model.setSortRole)
            return
        model.setSortRole(role)
        if (keeper.key !== undefined)
            currentIndex = keeper.rowOf(keeper.key)
    }

    function sortByProtocolName() { sortBy(SortRoles.AZProtocolNameRole) }
    function sortByFavorite() { sortBy(SortRoles.FavoriteRole) }
    function sortByRecent() { sortBy(SortRoles.RecentRole) }
    function sortByUsed() { sortBy(SortRoles.MostUsedRole) }

    function setCurrentByProgramId(programId) {
        keeper.pickKey(programId)
        currentIndex = keeper.rowOf(programId)
    }

    // A row picked by the arrow keys.
    onCurrentIndexChanged: keeper.pickRow(currentIndex)

    RowKeeper {
        id: keeper
        // A list without a model yet (undefined) gives the keeper none.
        model: list.model ? list.model : null
        keyRole: "programId"
        onSettled: (row) => {
            if (row >= 0) {
                list.currentIndex = row
                list.showCurrentRow()
            } else {
                // The picked program has gone: the list's own choice of the row
                // after it becomes the picked one.
                list.listView.forceLayout()
                pickRow(list.currentIndex)
            }
        }
    }

    delegate: Item {
        id: row

        required property int index
        required property var model
        readonly property bool current: ListView.isCurrentItem
        readonly property bool running: model.nowRunning === true
        // Keeps the row's name, tag and buttons clear of the add button when the row
        // passes under it.
        readonly property real rightMargin: {
            if (!list.addButton)
                return AppStyle.runningItemMargin
            // Read again when the list scrolls or lays the row out elsewhere.
            list.listView.contentY
            row.y
            const rowTop = mapToItem(null, 0, 0).y
            const rowBottom = rowTop + height
            const buttonTop = list.addButton.mapToItem(null, 0, 0).y
            const buttonBottom = buttonTop + list.addButton.height
            const overlap = (buttonTop >= rowTop && buttonTop <= rowBottom)
                            || (buttonBottom >= rowTop && buttonBottom <= rowBottom)
                            || (rowTop >= buttonTop && rowBottom <= buttonBottom)
            if (!overlap)
                return AppStyle.runningItemMargin
            // Clear of the add button's left edge, its own margin included.
            const buttonLeft = list.addButton.mapToItem(null, 0, 0).x
            const rowRight = mapToItem(null, width, 0).x
            return Math.max(AppStyle.runningItemMargin, rowRight - buttonLeft + 5)
        }

        // The least room the name and tag keep beside the buttons: the flex tag whole and
        // a few letters of the name, which tell the person what the buttons act on.
        readonly property real leastTitle: title.tagNeed + AppStyle.libraryProtocolText * 4

        width: list.width
        height: AppStyle.libraryListItemHeight

        Rectangle {
            anchors.fill: parent
            color: row.current ? AppStyle.backgroundBlue : row.running ? AppStyle.backgroundBlueDark : "transparent"
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                // The program drawn on the row, whatever the list's rows do meanwhile.
                keeper.pickKey(row.model.programId)
                list.currentIndex = row.index
                list.listView.forceActiveFocus(Qt.MouseFocusReason)
            }
        }

        SimpleImageButton {
            id: star
            objectName: "star"
            anchors.left: parent.left
            anchors.leftMargin: height * 0.2
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height * 0.45
            width: height
            focusPolicy: Qt.NoFocus
            readonly property string kind: row.current ? "selected" : "unselected"
            upImg: "qrc:/resources/images/star_" + kind + (row.model.isFavorite ? "_down.svg" : "_up.svg")
            downImg: "qrc:/resources/images/star_" + kind + (row.model.isFavorite ? "_down.svg" : "_up.svg")
            hoverImg: "qrc:/resources/images/star_" + kind + "_hover.svg"
            onClicked: row.model.isFavorite = !row.model.isFavorite
        }

        // The name, elided with the whole name on hover where the row's buttons leave it
        // too little room, and the flex tag whole after it, a margin before the buttons.
        Item {
            id: title
            anchors.left: star.right
            anchors.leftMargin: AppStyle.runningItemMargin
            anchors.right: buttons.visible ? buttons.left : parent.right
            anchors.rightMargin: buttons.visible ? spacing : row.rightMargin
            anchors.verticalCenter: parent.verticalCenter
            height: name.height

            readonly property real spacing: AppStyle.layoutSpacing * 2
            readonly property real tagSpace: flexTag.visible ? flexTag.width + spacing : 0
            readonly property real tagNeed: flexTag.visible ? flexTag.implicitWidth + spacing : 0

            ElidedText {
                id: name
                objectName: "name"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, title.width - title.tagSpace))
                text: row.model.protocolName + (row.running ? " (" + qsTr("Running") + "...)" : "")
                font.pixelSize: AppStyle.libraryProtocolText
                font.underline: row.current
                color: row.current ? AppStyle.textOnSelection : AppStyle.textWhite
            }
            ElidedText {
                id: flexTag
                objectName: "flexTag"
                visible: row.model.programType === ProgramType.PT_FLEX
                anchors.left: name.right
                anchors.leftMargin: title.spacing
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, title.width - title.spacing))
                text: "[" + qsTr("FLEX") + "]"
                font.pixelSize: AppStyle.desktopNormalText
                color: row.current ? AppStyle.textOnSelection : AppStyle.textTitle
            }
        }

        // The buttons show their captions where those leave the title its least room, and
        // otherwise their images alone, closer together, each caption in a tool tip.
        Row {
            id: buttons
            objectName: "buttons"
            anchors.right: parent.right
            anchors.rightMargin: row.rightMargin
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            spacing: compact ? AppStyle.layoutSpacing : AppStyle.runningItemMargin
            visible: row.current

            readonly property real captionedWidth: runButton.captionedWidth + editButton.captionedWidth
                                                   + copyButton.captionedWidth + deleteButton.captionedWidth
                                                   + 3 * AppStyle.runningItemMargin
            readonly property real titleLeft: star.x + star.width + AppStyle.runningItemMargin
            readonly property bool compact: row.width - row.rightMargin - captionedWidth - title.spacing - titleLeft
                                            < row.leastTitle

            PageListButton {
                id: runButton
                objectName: "runButton"
                compact: buttons.compact
                anchors.verticalCenter: parent.verticalCenter
                textColor: AppStyle.textOnSelection
                bottomText: qsTr("RUN")
                upImageSource: "qrc:/resources/images/run.svg"
                onClicked: list.runClicked(row.model.programId)
            }
            PageListButton {
                id: editButton
                objectName: "editButton"
                compact: buttons.compact
                anchors.verticalCenter: parent.verticalCenter
                textColor: AppStyle.textOnSelection
                bottomText: qsTr("EDIT")
                upImageSource: "qrc:/resources/images/edit.svg"
                onClicked: list.editClicked(row.model.programId)
            }
            PageListButton {
                id: copyButton
                objectName: "copyButton"
                compact: buttons.compact
                anchors.verticalCenter: parent.verticalCenter
                textColor: AppStyle.textOnSelection
                bottomText: qsTr("COPY")
                upImageSource: "qrc:/resources/images/copy.svg"
                onClicked: list.copyClicked(row.model.programId)
            }
            PageListButton {
                id: deleteButton
                objectName: "deleteButton"
                compact: buttons.compact
                anchors.verticalCenter: parent.verticalCenter
                textColor: AppStyle.textOnSelection
                bottomText: qsTr("DELETE")
                upImageSource: "qrc:/resources/images/delete.svg"
                onClicked: list.deleteClicked(row.model.programId)
            }
        }

        BottomBorder {}
    }
}
