.pragma library

// What a person's click meets: the item that takes it, and whether the items are laid out
// where they are drawn.

// Whether the item takes a press of the mouse itself: a mouse area, a control, a text
// input or a flickable. Other items let it through to what lies under them.
function takesPresses(item) {
    return item.acceptedButtons !== undefined || item.pressed !== undefined
           || item.selectByMouse !== undefined || item.flicking !== undefined
}

// The item that takes a press at (x, y) of the item, as the window hands it on: the
// children from the topmost down, each before its parent, leaving out hidden and disabled
// items and what a clipping item cuts away.
function pressTargetAt(item, x, y) {
    if (!item.visible || !item.enabled)
        return null
    const inside = x >= 0 && y >= 0 && x < item.width && y < item.height
    if (item.clip && !inside)
        return null
    const kids = []
    for (let i = 0; i < item.children.length; ++i)
        kids.push({ child: item.children[i], order: i })
    kids.sort((a, b) => a.child.z - b.child.z || a.order - b.order)
    for (let k = kids.length - 1; k >= 0; --k) {
        const child = kids[k].child
        const local = child.mapFromItem(item, x, y)
        const found = pressTargetAt(child, local.x, local.y)
        if (found)
            return found
    }
    return inside && takesPresses(item) ? item : null
}

// The item a click at the middle of the item reaches, from the window's root item down.
function targetAt(item) {
    let root = item
    while (root.parent)
        root = root.parent
    const middle = item.mapToItem(root, item.width / 2, item.height / 2)
    return pressTargetAt(root, middle.x, middle.y)
}

function isInside(item, outer) {
    for (let i = item; i; i = i.parent)
        if (i === outer)
            return true
    return false
}

// Whether a click at the middle of the item reaches it (or an item of its own), with
// nothing laid over it that takes the click.
function reaches(item) {
    return isInside(targetAt(item), item)
}

// Whether an item under the item waits to be laid out by its positioner or layout, as
// isScheduled (the test case's isPolishScheduled) tells of each.
function layoutPending(item, isScheduled) {
    if (isScheduled(item))
        return true
    for (let i = 0; i < item.children.length; ++i)
        if (layoutPending(item.children[i], isScheduled))
            return true
    return false
}
