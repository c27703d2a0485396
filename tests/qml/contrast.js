.pragma library

// Contrast ratio of two colours as the web accessibility guidelines define it.
function luminance(c) {
    const channel = v => (v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4))
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
}

function ratio(a, b) {
    const la = luminance(a)
    const lb = luminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// The shown texts under item (those of hidden or disabled items left out), each with
// its contrast on the background colour: a list of { text, ratio }.
function textsOn(item, background) {
    const found = []
    const visit = node => {
        if (!node.visible || node.enabled === false)
            return
        if (node.text !== undefined && node.color !== undefined && node.font !== undefined
                && String(node.text).trim().length > 0)
            found.push({ text: String(node.text), ratio: ratio(node.color, background) })
        const kids = node.children || []
        for (let i = 0; i < kids.length; ++i)
            visit(kids[i])
    }
    visit(item)
    return found
}
