import QtQuick
import Qt.labs.platform as Platform

// The platform's file dialog, starting in the home folder. It does not ask
// about replacing a file: the main window asks, since an export may write two.
Platform.FileDialog {
    fileMode: Platform.FileDialog.SaveFile
    title: qsTr("Choose file to export to")
    nameFilters: [qsTr("Csv file (*.csv)")]
    acceptLabel: qsTr("Export")
    options: Platform.FileDialog.DontConfirmOverwrite
    folder: Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
}
