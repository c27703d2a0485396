import QtQuick
import QtQuick.Window
import Desktop.AppDialogs.Windows

// The question before a part of an editor's step list is deleted. The keyboard
// goes back where it was when the question came, or to fallbackFocus once the
// part is gone.
ConfirmWindow {
    id: question

    property Item stepList
    property Item fallbackFocus
    property int pendingIndex: -1
    // Null once the item is gone with its part.
    property Item focusBefore: null

    function ask(index) {
        pendingIndex = index
        focusBefore = Window.activeFocusItem
        show()
    }

    msg: qsTr("Are you sure you want to delete this step?")

    onAccepted: {
        focusBefore = null
        stepList.removeStep(pendingIndex)
        pendingIndex = -1
        fallbackFocus.forceActiveFocus()
    }
    onHidden: {
        const back = focusBefore || fallbackFocus
        focusBefore = null
        back.forceActiveFocus()
    }
}
