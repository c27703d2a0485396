.pragma library

// The keyboard of the modal frames (the dialogs and the small windows): Tab and
// Backtab run round the frame's own buttons and fields between two Tab-focus
// items placed first and last in the frame, and Return presses the focused
// button.

// Whether item is frame or lies inside it (the step list asks it of its parts too).
function isInside(item, frame) {
    for (let i = item; i; i = i.parent) {
        if (i === frame)
            return true
    }
    return false
}

// Tab or Backtab while the frame itself holds the keyboard (it takes it when it
// opens) goes to its first or last button or field; false when a child holds
// it, whose own Tab handling goes on.
function enterCycle(frame, focusItem, start, end, forward) {
    if (focusItem !== frame)
        return false
    if (forward)
        start.forceActiveFocus(Qt.TabFocusReason)
    else
        end.forceActiveFocus(Qt.BacktabFocusReason)
    return true
}

// Presses the enabled button of the frame that holds the keyboard; false when
// the keyboard is on no button of it.
function pressFocusedButton(frame, focusItem) {
    if (!focusItem || focusItem === frame || !isInside(focusItem, frame) || !focusItem.enabled
            || typeof focusItem.clicked !== "function" || focusItem.pressed === undefined)
        return false
    focusItem.clicked()
    return true
}
