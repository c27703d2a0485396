import QtQuick
import Qt.labs.platform as Platform

// The platform's file dialog, starting in the home folder.
Platform.FileDialog {
    fileMode: Platform.FileDialog.SaveFile
    title: qsTr("Choose file to export to")
    nameFilters: [qsTr("Csv file (*.csv)")]
    acceptLabel: qsTr("Export")
    folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
}
