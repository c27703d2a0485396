import QtQuick
import Desktop.AppDialogs

// An editor as the dialog host sees it: a frame that holds the user's input.
AbstractDialogFrame {
    title: "Editor"
    holdsUserInput: true
    frameWidth: 400
    frameHeight: 300
}
