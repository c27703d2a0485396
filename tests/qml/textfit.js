.pragma library

// Finds the shown texts under a root item that are painted outside the place their
// layout gives them: beyond their own box, beyond the box of an item that holds them,
// over an item beside them that the layout keeps apart from them, or under an item
// drawn over part of what holds them (a button over a list); the texts elided to their
// ellipsis alone; the texts laid out past the window's edges, and the menus opened
// past them; and the texts painted under a page header's controls (its bell and
// menu). Texts that are hidden, fully transparent or scrolled out of a clipping view are
// left out; the part of a text that a clipping item cuts off is not painted, and is not
// counted. An elided text is in its place only where its whole text shows while the
// mouse rests on it: hoverFaults() rests the mouse on each and looks at the tool tip
// that shows, which must lie within the window and over no opened menu or window.

// Pixels a text may stray by: the rounding of positions and glyph metrics.
const slack = 1

function box(item, root) {
    const a = item.mapToItem(root, 0, 0)
    const b = item.mapToItem(root, item.width, item.height)
    return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) }
}

function intersection(a, b) {
    const x = Math.max(a.x, b.x)
    const y = Math.max(a.y, b.y)
    const w = Math.min(a.x + a.w, b.x + b.w) - x
    const h = Math.min(a.y + a.h, b.y + b.h) - y
    return w > 0 && h > 0 ? { x: x, y: y, w: w, h: h } : null
}

// True when a reaches more than the slack past b on some side.
function strays(a, b) {
    return a.x < b.x - slack || a.y < b.y - slack || a.x + a.w > b.x + b.w + slack
            || a.y + a.h > b.y + b.h + slack
}

function overlaps(a, b) {
    const common = intersection(a, b)
    return common !== null && common.w > slack && common.h > slack
}

function isText(item) {
    return item.text !== undefined && item.font !== undefined && item.contentWidth !== undefined
            && item.horizontalAlignment !== undefined && item.truncated !== undefined
            && String(item.text).trim().length > 0
}

function shown(item) {
    for (let node = item; node; node = node.parent) {
        if (!node.visible || node.opacity <= 0)
            return false
    }
    return true
}

// Whether the item draws anything: a text, an image or a coloured area.
function paints(item, depth) {
    if (!item.visible || item.opacity <= 0)
        return false
    if (item.width > 0 && item.height > 0) {
        if (isText(item) || (item.source !== undefined && String(item.source) !== "" && item.status !== undefined))
            return true
        if (item.color !== undefined && item.color.a > 0 && item.border !== undefined)
            return true
    }
    const kids = item.children || []
    for (let i = 0; depth < 6 && i < kids.length; ++i) {
        if (paints(kids[i], depth + 1))
            return true
    }
    return false
}

// The area the text's glyphs take, in its own coordinates.
function paintedArea(text) {
    const left = text.leftPadding || 0
    const top = text.topPadding || 0
    const width = text.width - left - (text.rightPadding || 0)
    const height = text.height - top - (text.bottomPadding || 0)
    const cw = text.contentWidth
    const ch = text.contentHeight
    const h = text.effectiveHorizontalAlignment !== undefined ? text.effectiveHorizontalAlignment
                                                               : text.horizontalAlignment
    let x = left
    if (h === 2 /* Text.AlignRight */)
        x = left + width - cw
    else if (h === 4 /* Text.AlignHCenter */)
        x = left + (width - cw) / 2
    let y = top
    if (text.verticalAlignment === 64 /* Text.AlignBottom */)
        y = top + height - ch
    else if (text.verticalAlignment === 128 /* Text.AlignVCenter */)
        y = top + (height - ch) / 2
    return { x: x, y: y, w: cw, h: ch }
}

function mapArea(item, area, root) {
    const a = item.mapToItem(root, area.x, area.y)
    const b = item.mapToItem(root, area.x + area.w, area.y + area.h)
    return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) }
}

// The scroll bar a view shows all the time in the given orientation, which tells a
// person that its content goes on past its edge; null when it has none.
function shownScrollBar(view, orientation) {
    const kids = view.children || []
    for (let i = 0; i < kids.length; ++i) {
        const bar = kids[i]
        if (bar.orientation === orientation && bar.policy === 2 /* ScrollBar.AlwaysOn */ && bar.size !== undefined
                && bar.visible)
            return bar
    }
    return null
}

// Whether the text lies in the content of a view that scrolls, whose content may go on
// past the view's edges and the window's: downwards always, sideways only where the view
// shows its sideways scroll bar. A view that scrolls sideways without showing it hides
// what lies past its edge from a person.
function scrolledAway(text, root, sideways) {
    for (let node = text; node && node !== root; node = node.parent) {
        const view = node.parent
        if (view && view.contentItem === node && view.contentY !== undefined
                && (!sideways || shownScrollBar(view, 1 /* Qt.Horizontal */) !== null))
            return true
    }
    return false
}

// The fault of a text laid out past the window's edges, as a sentence; "" when it lies
// within. Its part that a clipping item other than a view that scrolls cuts off is not
// painted, and is not counted (that item's cut is a fault of its own).
function outsideWindow(text, root, what) {
    const window = box(root, root)
    let glyphs = mapArea(text, paintedArea(text), root)
    for (let node = text; node && node !== root; node = node.parent) {
        if (node.clip && node.contentY === undefined) {
            glyphs = intersection(glyphs, box(node, root))
            if (glyphs === null)
                return ""
        }
    }
    const across = glyphs.x < window.x - slack || glyphs.x + glyphs.w > window.x + window.w + slack
    const down = glyphs.y < window.y - slack || glyphs.y + glyphs.h > window.y + window.h + slack
    if ((across && !scrolledAway(text, root, true)) || (down && !scrolledAway(text, root, false)))
        return what + " is laid out at " + round(glyphs) + ", past the window's edge " + round(window)
    return ""
}

// The part of an item's box that the clipping items holding it let be seen; null when
// none.
function clippedBox(item, root) {
    let seen = box(item, root)
    for (let node = item.parent; node && seen !== null && node !== root; node = node.parent) {
        if (node.clip)
            seen = intersection(seen, box(node, root))
    }
    return seen
}

function isAncestor(item, of) {
    for (let node = of; node; node = node.parent) {
        if (node === item)
            return true
    }
    return false
}

// The controls at the right end of the page headers: the bell and the menu.
const headerControls = ["bellButton", "menuButton"]

// The shown items under root that accepts() takes, in the order of the item tree. A
// hidden or transparent item hides its children too.
function shownItems(root, accepts) {
    const found = []
    const visit = node => {
        if (!node.visible || node.opacity <= 0)
            return
        if (accepts(node) && shown(node))
            found.push(node)
        const kids = node.children || []
        for (let i = 0; i < kids.length; ++i)
            visit(kids[i])
    }
    visit(root)
    return found
}

function shownHeaderControls(root) {
    return shownItems(root, node => headerControls.indexOf(node.objectName) >= 0)
}

// The page that holds an item: its ancestor just under the window's page area, or the
// window's content item itself for an item drawn over the pages (a dialog, a menu).
function layerOf(item, root) {
    let chain = []
    for (let node = item; node && node !== root; node = node.parent)
        chain.unshift(node)
    // root, its content item, the page area or dialog layer, the page
    return chain.length >= 3 ? chain[2] : null
}

function describe(item) {
    const parts = []
    for (let node = item; node && parts.length < 4; node = node.parent) {
        const name = node.objectName ? node.objectName : String(node).replace(/[_(].*/, "")
        parts.unshift(name)
    }
    return parts.join("/")
}

function round(r) {
    return "[" + [r.x, r.y, r.w, r.h].map(v => Math.round(v)).join(", ") + "]"
}

function contains(outer, inner) {
    return !strays(inner, outer)
}

// Whether item is drawn after the sibling below (children of one parent): an item
// drawn over part of what holds a text, as a button over a list, hides the glyphs
// under it; one over the whole of it is a layer over the page (a dialog, a cover).
function stackedAbove(item, below, siblings) {
    const order = Array.from(siblings)
    return item.z > below.z || (item.z === below.z && order.indexOf(item) > order.indexOf(below))
}

// The faults of one text, as sentences.
function textFaults(text, root, controls) {
    // The part of the root that clipping items let the text be seen in.
    // A view that scrolls clips its content on purpose; any other clipping item that
    // cuts a text off shows it cut.
    const own = box(text, root)
    const what = "\"" + text.text + "\" (" + describe(text) + ")"
    const faults = []
    const outside = outsideWindow(text, root, what)
    if (outside !== "")
        faults.push(outside)
    let view = box(root, root)
    for (let node = text; node && node !== root; node = node.parent) {
        if (!node.clip)
            continue
        const area = box(node, root)
        const glyphs = mapArea(text, paintedArea(text), root)
        if (node.contentY === undefined && strays(glyphs, area))
            faults.push(what + " is cut off by " + describe(node) + " " + round(area))
        view = intersection(view, area)
        if (view === null)
            return faults
    }
    const painted = intersection(mapArea(text, paintedArea(text), root), view)
    if (painted === null)
        return faults
    // A text laid out without a width (or a height) is neither elided nor wrapped: it
    // paints its whole text wherever that reaches, over what lies beside it.
    if (own.w < slack || own.h < slack) {
        faults.push(what + " is painted at " + round(painted) + " from a box of no size " + round(own))
        return faults
    }
    if (!intersection(own, view))
        return faults
    if (text.truncated && text.wholeTextOnHover !== true)
        faults.push(what + " is elided to " + Math.round(text.width) + " px without its whole text on hover")
    // An ellipsis is narrower than the font's size: a text that shows no more tells nothing.
    if (text.truncated && text.contentWidth < text.font.pixelSize)
        faults.push(what + " is elided to its ellipsis alone, " + Math.round(text.contentWidth) + " px")
    if (strays(painted, own))
        faults.push(what + " is painted at " + round(painted) + ", outside its box " + round(own))
    // A header control of the same page is drawn over any text that runs under it.
    const page = layerOf(text, root)
    for (const control of controls || []) {
        if (page === null || layerOf(control, root) !== page || isAncestor(control, text))
            continue
        const area = box(control, root)
        if (overlaps(painted, area))
            faults.push(what + " is painted under " + describe(control) + " " + round(area))
    }
    // Every item that holds the text and has a size of its own gives it a place.
    let inner = text
    for (let node = text.parent; node && node !== root.parent; node = node.parent) {
        // A text drawn on an image is a badge on its corner, not a text given a place.
        const place = box(node, root)
        // Nor is the content of a view that scrolls, which may lie above its top.
        const image = node.source !== undefined && node.status !== undefined
        const scrolled = node.parent && node.parent.contentItem === node && node.parent.contentY !== undefined
        if (!image && !scrolled && place.w > 0 && place.h > 0 && strays(painted, place)) {
            faults.push(what + " is painted at " + round(painted) + ", outside " + describe(node) + " "
                        + round(place))
            break
        }
        // The items beside the one that holds the text, which the layout keeps apart from it.
        const held = box(inner, root)
        // A view's scroll bars lie over its content, which scrolls under them.
        const content = node.contentItem === inner && node.contentY !== undefined
        const siblings = node.children || []
        for (let i = 0; i < siblings.length; ++i) {
            const other = siblings[i]
            if (other === inner || !paints(other, 0))
                continue
            const area = box(other, root)
            if (!overlaps(held, area) && overlaps(painted, area))
                faults.push(what + " is painted over " + describe(other) + " " + round(area))
            else if (!content && stackedAbove(other, inner, siblings) && !contains(area, held)
                     && overlaps(painted, area))
                faults.push(what + " is painted under " + describe(other) + " " + round(area))
        }
        if (node === root)
            break
        inner = node
    }
    return faults
}

function shownTexts(root) {
    return shownItems(root, isText)
}

// The images of a page (a tab's close button, say) that the page's header controls are
// drawn over, as sentences. The texts are looked at with the rest of their faults.
function imagesUnderControls(root, controls) {
    const isImage = node => node.source !== undefined && String(node.source) !== "" && node.fillMode !== undefined
                            && node.width > 0 && node.height > 0
    const found = []
    for (const node of shownItems(root, isImage)) {
        const page = layerOf(node, root)
        for (const control of controls) {
            if (page === null || layerOf(control, root) !== page || isAncestor(control, node))
                continue
            const area = box(control, root)
            const image = clippedBox(node, root)
            if (image !== null && overlaps(image, area))
                found.push(describe(node) + " " + round(image) + " is painted under " + describe(control) + " "
                           + round(area))
        }
    }
    return found
}

// The opened menus under root laid out past the window's edges, as sentences.
function popupsOutsideWindow(root) {
    const window = box(topOf(root), root)
    return openedPopups(root).filter(popup => strays(box(popup, root), window))
                             .map(popup => describe(popup) + " is laid out at " + round(box(popup, root))
                                           + ", past the window's edge " + round(window))
}

// The faults of every shown text under root, as sentences.
function faults(root) {
    const controls = shownHeaderControls(root)
    return [].concat(...shownTexts(root).map(text => textFaults(text, root, controls)),
                     imagesUnderControls(root, controls), popupsOutsideWindow(root))
}

// The shown labels under root, in view or scrolled away, that break a word within
// itself though the word fits their box, as sentences: a label that wraps anywhere breaks
// a word wider than its line, its box within its paddings, and leaves a tail of its last
// letters on the next line; only a word wider than the whole box may break. (A message
// in a window, whose paddings are the window's margins, breaks a path wider than them.)
function brokenWords(root) {
    const anywhere = [3 /* Text.WrapAnywhere */, 4 /* Text.Wrap */]
    const texts = shownTexts(root).filter(text => anywhere.indexOf(text.wrapMode) >= 0)
    if (texts.length === 0)
        return []
    const metrics = Qt.createQmlObject("import QtQuick\nFontMetrics {}", root)
    const found = []
    for (const text of texts) {
        metrics.font = text.font
        const line = text.width - text.leftPadding - text.rightPadding
        for (const word of String(text.text).split(/\s+/)) {
            const wide = metrics.advanceWidth(word)
            if (wide > line && wide <= text.width)
                found.push("\"" + text.text + "\" (" + describe(text) + ") breaks \"" + word + "\" of "
                           + wide.toFixed(1) + " px on its line of " + line.toFixed(1) + " px, though it fits its box of "
                           + text.width.toFixed(1) + " px")
        }
    }
    metrics.destroy()
    return found
}

// Where every shown text under root lies and how it is painted, to tell a layout that
// still moves from one that has settled.
function layout(root) {
    return JSON.stringify(shownTexts(root).map(text => [text.text, round(box(text, root)), text.contentWidth,
                                                       text.contentHeight, text.opacity]))
}

// The labels of columns side by side (texts of one width that are children of one item)
// that stand on one line so close to the next that a person reads the two as one, as
// sentences: they keep at least half of their font's height apart.
function columnsRunTogether(root) {
    return pairsOnOneLine(root, (a, b) => {
        if (Math.abs(a.text.width - b.text.width) > slack)
            return null
        const apart = Math.max(b.area.x - (a.area.x + a.area.w), a.area.x - (b.area.x + b.area.w))
        const least = Math.max(a.text.font.pixelSize, b.text.font.pixelSize) / 2
        return apart >= 0 && apart < least
                ? "\"" + a.text.text + "\" (" + describe(a.text) + ") and \"" + b.text.text + "\" ("
                  + describe(b.text) + ") are " + Math.round(apart) + " px apart on one line, less than "
                  + least + " px"
                : null
    })
}

// The faults of the texts of one parent that stand on one line, as sentences: fault
// tells of a pair ({ text, area } each, area the part of its glyphs that shows), or
// returns null.
function pairsOnOneLine(root, fault) {
    const texts = shownTexts(root).map(text => ({ text: text, area: clippedPainted(text, root) }))
                                  .filter(t => t.area !== null)
    const found = []
    for (let i = 0; i < texts.length; ++i) {
        for (let j = i + 1; j < texts.length; ++j) {
            const a = texts[i], b = texts[j]
            if (a.text.parent !== b.text.parent)
                continue
            const down = Math.min(a.area.y + a.area.h, b.area.y + b.area.h) - Math.max(a.area.y, b.area.y)
            const sentence = down > slack ? fault(a, b) : null
            if (sentence !== null)
                found.push(sentence)
        }
    }
    return found
}

// The area of a text's glyphs that the clipping items holding it let be seen; null when
// none.
function clippedPainted(text, root) {
    let seen = mapArea(text, paintedArea(text), root)
    for (let node = text.parent; node && seen !== null && node !== root; node = node.parent) {
        if (node.clip)
            seen = intersection(seen, box(node, root))
    }
    return seen
}

// Whether the rows of a program editor's parts under root have ended the animation of
// their height to that of their part, which a part added or worded anew in another
// language starts: the texts within stand still meanwhile, so that their layout alone
// does not tell the editor still moves.
function partsStill(root) {
    return shownItems(root, node => node.stepView !== undefined && node.detached !== undefined)
        .every(row => !row.stepView || Math.abs(row.height - row.stepView.implicitHeight) < slack)
}

// ---- The whole text of an elided text, as a person sees it on hover ----

// How many times slower than a quiet machine the bounds of the checks leave room for:
// the build with AddressSanitizer beside one busy loop per processor.
const pace = 5

// How long the text's hover handler may take to see the mouse resting on it, and a tool
// tip to show once it has: the tool tip's own delay, on a quiet machine, at the pace.
const hoverBound = 1000 * pace
const toolTipBound = 2000 * pace

// How long the mouse rests before it is moved onto the text anew where its hover
// handler has not seen it there.
const hoverRetry = 500

// How many times the mouse is put back on a text whose hover it lost before its tool
// tip showed.
const hoverLosses = 3

// The elided texts whose tool tips were looked at, each in its place beside the menus
// and windows then open.
const hovered = new Set()

// The item at the top of the window that holds item.
function topOf(item) {
    let node = item
    while (node.parent)
        node = node.parent
    return node
}

function isPopup(item) {
    return String(item).startsWith("QQuickPopupItem")
}

// The pop-ups open in the window: menus, a combo box's list, tool tips.
function openedPopups(top) {
    return shownItems(top, node => isPopup(node) && node.width > 0 && node.height > 0)
}

// A tool tip is a pop-up that is a text on its background.
function toolTipText(popup) {
    const kids = popup.children || []
    for (let i = 0; i < kids.length; ++i) {
        if (isText(kids[i]))
            return kids[i]
    }
    return null
}

// The small windows and dialogs open in the window: a frame with a title.
function openedWindows(top) {
    return shownItems(top, node => node.title !== undefined && node.frameWidth !== undefined)
}

// The opened menus and windows that the text does not lie in: the pop-ups other than
// tool tips, and the small windows and dialogs.
function openedOver(text, top) {
    const popups = openedPopups(top)
    const over = popups.some(popup => isAncestor(popup, text)) ? []
                                                               : popups.filter(popup => toolTipText(popup) === null)
    return over.concat(openedWindows(top).filter(window => !isAncestor(window, text)))
}

// The item of the window's content that holds item: the page area, the dialog host or
// the window layer.
function hostOf(item, top) {
    let node = item
    while (node.parent && node.parent.parent && node.parent.parent !== top)
        node = node.parent
    return node.parent && node.parent.parent === top ? node : null
}

// The mouse areas that take the mouse, hover included, from the texts of the hosts
// drawn under the one that holds them: the cover a host lays under the dialog or window
// it shows, whether that has a frame with a title or not (the waiting dialog).
function coversOver(text, top) {
    const below = hostOf(text, top)
    if (below === null)
        return []
    return shownItems(top, node => String(node).startsWith("QQuickMouseArea") && node.hoverEnabled)
            .filter(area => {
                const host = hostOf(area, top)
                return host !== null && host !== below && stackedAbove(host, below, host.parent.children)
            })
}

// The items that keep the mouse from the text where they cover it: the opened menus
// and windows, the layer of the window that holds a small window or dialog (a cover
// that takes the mouse from what lies under it), unless it holds the text too, and the
// covers of the hosts drawn over the text's.
function layersOver(text, top) {
    return openedOver(text, top).map(layer => {
        const host = isPopup(layer) ? null : hostOf(layer, top)
        return host !== null && !isAncestor(host, text) ? host : layer
    }).concat(coversOver(text, top))
}

// The point of the window at the middle of the text's glyphs that a person sees, with
// the mouse on it; null where no part of them shows.
function restingSpot(text, top) {
    let seen = intersection(mapArea(text, paintedArea(text), top), box(top, top))
    for (let node = text.parent; node && seen !== null; node = node.parent) {
        if (node.clip)
            seen = intersection(seen, box(node, top))
    }
    if (seen === null)
        return null
    const spot = { x: seen.x + seen.w / 2, y: seen.y + seen.h / 2 }
    const inside = area => spot.x >= area.x && spot.x < area.x + area.w && spot.y >= area.y && spot.y < area.y + area.h
    return layersOver(text, top).some(layer => inside(box(layer, top))) ? null : spot
}

// The hover handler of an item, which tells whether the mouse rests on it; null where
// the item has none.
function hoverHandlerOf(item) {
    const held = item.resources || []
    for (let i = 0; i < held.length; ++i) {
        if (held[i] && held[i].hovered !== undefined && String(held[i]).startsWith("QQuickHoverHandler"))
            return held[i]
    }
    return null
}

// The faults of an elided text's tool tip, as sentences: the mouse rests on the text
// (test is the TestCase that moves it and waits) until a tool tip shows its whole text,
// which must lie within the window and over no opened menu or window.
function toolTipFaults(test, text, top, what) {
    const spot = restingSpot(text, top)
    if (spot === null)
        return []
    // A menu open elsewhere in the window keeps the tool tips of the texts outside it
    // closed, which would lie over it.
    if (openedPopups(top).some(popup => toolTipText(popup) === null && !isAncestor(popup, text)))
        return []
    // The same text in the same place beside the same menus and windows shows the same
    // tool tip: in another language that leaves it as it was, say.
    const seen = [text.text, round(mapArea(text, paintedArea(text), top)), round(box(top, top))]
                 .concat(openedOver(text, top).map(layer => describe(layer) + round(box(layer, top)))).join()
    if (hovered.has(seen))
        return []
    hovered.add(seen)
    const tips = () => openedPopups(top).filter(popup => toolTipText(popup) !== null)
    const shown = () => tips().find(popup => toolTipText(popup).text === text.text)
    // The tool tip of the text looked at before closes first, as when a person moves the
    // mouse away, so that the one tool tip the window shares is not asked to open again
    // while it still closes, which a slow machine lets it miss.
    closeToolTips(test, top)
    // The text's hover handler, where it has one, tells when the mouse is seen resting on
    // it; the tool tip is awaited from then on.
    const hover = hoverHandlerOf(text)
    const resting = () => hover === null || hover.hovered
    // The mouse follows the text where the view moves it meanwhile (a list that sorts
    // its rows again, say), as a person's would, and is moved onto it anew while its
    // hover is not seen; a text moved out of reach is left. The hover seen may be lost
    // again where the mouse is taken off the text (the application nudges the system's
    // pointer now and then, which is not where the test's mouse rests): the mouse is
    // then put back and the wait for the hover starts anew, a bounded number of times.
    let rest = null
    let movedAt = 0
    let restedAt = -1
    let awayAt = 0
    let losses = 0
    for (let waited = 0; !shown(); waited += 50) {
        if (!resting() && restedAt >= 0 && losses < hoverLosses) {
            restedAt = -1
            awayAt = waited
            ++losses
        } else if (restedAt < 0 && resting()) {
            restedAt = waited
        }
        if (restedAt < 0 ? waited - awayAt >= hoverBound : waited - restedAt >= toolTipBound)
            break
        const now = restingSpot(text, top)
        if (now === null)
            return []
        const moved = rest === null || Math.abs(now.x - rest.x) > slack || Math.abs(now.y - rest.y) > slack
        if (moved || (restedAt < 0 && waited - movedAt >= hoverRetry)) {
            rest = now
            movedAt = waited
            const local = top.mapToItem(text, rest.x, rest.y)
            test.mouseMove(text, local.x, local.y)
        }
        test.wait(50)
    }
    const tip = shown()
    if (!tip) {
        const others = tips().map(popup => "\"" + toolTipText(popup).text + "\"")
        return [what + " is elided and shows no tool tip with its whole text while the mouse rests on it"
                + (restedAt < 0 ? " (the mouse not seen on it within " + hoverBound + " ms)"
                                : " (within " + toolTipBound + " ms of the mouse seen on it)")
                + (others.length > 0 ? " (shown: " + others.join(", ") + ")" : "")]
    }
    const faults = []
    const area = box(tip, top)
    if (strays(area, box(top, top)))
        faults.push(what + " shows its tool tip at " + round(area) + ", past the window's edge " + round(box(top, top)))
    for (const layer of openedOver(text, top)) {
        if (overlaps(area, box(layer, top)))
            faults.push(what + " shows its tool tip at " + round(area) + " over " + describe(layer) + " "
                        + round(box(layer, top)))
    }
    return faults
}

// The mouse leaves the window until no tool tip shows.
function closeToolTips(test, top) {
    const open = () => openedPopups(top).some(popup => toolTipText(popup) !== null)
    if (!open())
        return
    test.mouseMove(top, -1, -1)
    for (let waited = 0; open() && waited < toolTipBound; waited += 50)
        test.wait(50)
}

// The faults of the tool tips of every elided text under root, as sentences. The mouse
// leaves the window afterwards and the tool tips close, so that none lies over what is
// looked at next.
function hoverFaults(test, root) {
    const top = topOf(root)
    const found = []
    const before = hovered.size
    for (const text of shownTexts(root)) {
        if (text.truncated)
            found.push(...toolTipFaults(test, text, top, "\"" + text.text + "\" (" + describe(text) + ")"))
    }
    if (found.length > 0 || hovered.size > before)
        closeToolTips(test, top)
    return found
}

// What a text reads where it is shown: its whole text, or, elided on its one line, the
// letters before the ellipsis. A text elided on a later line reads as its whole text here.
function reading(text) {
    if (!text.truncated || text.lineCount > 1)
        return text.text
    const metrics = Qt.createQmlObject("import QtQuick\nTextMetrics {}", text)
    metrics.font = text.font
    metrics.elide = text.elide
    metrics.elideWidth = text.width - text.leftPadding - text.rightPadding
    metrics.text = text.text
    const shown = metrics.elidedText
    metrics.destroy()
    return shown
}

// Texts side by side on one line of one parent, such as the labels of a part's columns,
// that tell different things but read the same where they are shown, as sentences.
function labelsReadAlike(root) {
    return pairsOnOneLine(root, (a, b) => {
        const shown = reading(a.text)
        return a.text.text !== b.text.text && shown === reading(b.text)
                ? "\"" + a.text.text + "\" (" + describe(a.text) + ") and \"" + b.text.text + "\" ("
                  + describe(b.text) + ") side by side both read \"" + shown + "\""
                : null
    })
}
