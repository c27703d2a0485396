import QtQuick
import QtQuick.Controls
import Common.AppStyle

// The menu behind the three dots of a page header. Its entries are rebuilt
// every time it opens; the entries named in disableActions are greyed out.
Popup {
    id: menu

    property var disableActions: ["library_share", "run_data_export"]
    readonly property alias entries: entries
    // The widest entry text, so that a longer translation widens the menu
    // (towards the left, where the pages anchor it) instead of being cut.
    property real widestText: 0

    signal itemSelected(string item)

    function rebuild() {
        const showDna = PcrCore.showDnaChart === true
        const showAnimations = PcrCore.showAnimationGifs === true
        const list = [
            { item: "library_import", text: qsTr("Import protocol library") },
            { item: "library_export", text: qsTr("Export protocol library") },
            { item: "run_data_export", text: qsTr("Export run data") },
            { item: "language", text: qsTr("Language") },
            { item: "DnaChartToggle", text: showDna ? qsTr("Hide DNA count chart") : qsTr("Show DNA count chart") },
            { item: "AnimationGifsToggle", text: showAnimations ? qsTr("Hide animations") : qsTr("Show animations") },
            { item: "version", text: qsTr("Version %1:%2").arg(Qt.application.version).arg(PCRConst.applicationVersion) },
        ]
        entries.clear()
        let widest = 0
        for (const entry of list) {
            entries.append({ item: entry.item, text: entry.text, enabled: disableActions.indexOf(entry.item) < 0 })
            metrics.text = entry.text
            widest = Math.max(widest, metrics.advanceWidth)
        }
        widestText = Math.ceil(widest)
    }

    width: Math.max(AppStyle.pageMenuWidth, widestText + 2 * AppStyle.buttonMargin + leftPadding + rightPadding)
    padding: 1
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: rebuild()

    ListModel { id: entries }

    TextMetrics {
        id: metrics
        font.pixelSize: AppStyle.desktopNormalText
    }

    background: Rectangle {
        color: AppStyle.backgroundGrey
        border.color: AppStyle.backgroundDark
        radius: 5
    }

    contentItem: Column {
        Repeater {
            model: entries

            delegate: Item {
                id: row

                required property string item
                required property string text
                required property bool enabled

                objectName: "pageMenu_" + item
                width: menu.availableWidth
                height: 2 * AppStyle.pageMenuItemHeight + AppStyle.buttonMargin

                Text {
                    anchors.fill: parent
                    anchors.leftMargin: AppStyle.buttonMargin
                    anchors.rightMargin: AppStyle.buttonMargin
                    verticalAlignment: Text.AlignVCenter
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: AppStyle.desktopNormalText
                    color: !row.enabled ? AppStyle.textDisabled
                                        : mouseArea.containsMouse ? AppStyle.textLinkHovered
                                                                  : AppStyle.textActive
                }

                MouseArea {
                    id: mouseArea
                    anchors.fill: parent
                    enabled: row.enabled
                    hoverEnabled: true
                    onClicked: {
                        menu.close()
                        menu.itemSelected(row.item)
                    }
                }
            }
        }
    }
}
