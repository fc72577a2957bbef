.pragma library

// Items under `item` (an item or a popup's content) for which `test` holds, in tree order.
function collect(item, test) {
    let found = []
    const children = item.children || []
    for (let k = 0; k < children.length; ++k) {
        const c = children[k]
        if (test(c))
            found.push(c)
        found = found.concat(collect(c, test))
    }
    return found
}

// The action buttons under `item` with the label.
function button(item, label) {
    return collect(item, c => c.variant !== undefined && c.text === label)[0] || null
}

// Waits until no item under `item` waits for its layout (rows, columns and flows lay out before the next frame).
function settle(testCase, item) {
    testCase.tryVerify(() => collect(item, c => testCase.isPolishScheduled(c)).length === 0)
}
