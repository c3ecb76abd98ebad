.pragma library

// The name a screen reader gives a field, picker or switch the page has not
// named itself: the caption shown right above it (or beside it, in a row),
// that is its nearest shown sibling before it when that is a caption (an
// item that says `isCaption`), else the fallback. Never the field's value or
// its hint: "22", "AA:BB:CC:DD:EE:FF" or "Host name or IP address" say
// nothing of what it is for.
function fieldName(control, fallback) {
    const parent = control ? control.parent : null
    if (!parent)
        return fallback
    const siblings = parent.children
    let previous = null
    for (let i = 0; i < siblings.length; ++i) {
        const sibling = siblings[i]
        if (sibling === control)
            return previous && previous.isCaption === true && previous.text.length > 0 ? previous.text : fallback
        if (sibling.visible)
            previous = sibling
    }
    return fallback
}
