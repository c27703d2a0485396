import QtQuick
import Qt.labs.platform as Platform

// The platform's file dialog, starting in the home folder.
Platform.FileDialog {
    fileMode: Platform.FileDialog.OpenFile
    title: qsTr("Choose file(s) to import")
    nameFilters: [qsTr("Library files (*.plf *.plfx)")]
    acceptLabel: qsTr("Import")
    folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
}
