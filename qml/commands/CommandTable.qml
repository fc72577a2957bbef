import QtQml
import Tuvel

// One map from action keys to the handlers of the command sets declared inside it.
// A key is recognised in a fixed order of tiers: the presets, the early prefixes, the single keys,
// the later prefixes and the verbs; within a tier, in the order of the sets and of their handlers.
// A handler hidden by an earlier one, or with the key of an earlier one, is reported in `conflicts` and on the
// console.
QtObject {
    id: commandTable

    property var main: null
    default property list<CommandSet> sets

    readonly property var tiers: ["preset", "prefix", "single", "laterPrefix", "verb"]
    readonly property var index: buildIndex()
    // The handlers in the order of recognition.
    readonly property var rules: index.rules
    // Texts naming a handler that an earlier one hides or has the key of, or that has an unknown tier.
    readonly property var conflicts: index.conflicts
    // The running operations of all sets, by name.
    readonly property var busy: {
        const all = {}
        for (const s of setList())
            Object.assign(all, s.busy)
        return all
    }

    // The sets as an array, in their order.
    function setList() {
        const all = []
        for (let i = 0; i < sets.length; ++i)
            all.push(sets[i])
        return all
    }

    function isPrefix(rule) {
        return rule.tier === "prefix" || rule.tier === "laterPrefix"
    }

    // Whether `first`, recognised earlier, takes every key that `later` would take.
    function hides(first, later) {
        if (isPrefix(first))
            return later.key.startsWith(first.key)
        return !isPrefix(later) && first.key === later.key
    }

    function describe(rule) {
        return "\"" + rule.key + "\" (" + rule.tier + ", " + rule.set + ")"
    }

    function buildIndex() {
        const byTier = tiers.map(() => [])
        const conflicts = []
        for (const s of setList()) {
            const setName = s.objectName !== "" ? s.objectName : String(s)
            for (const h of s.handlers) {
                const rule = Object.assign({ tier: "verb", arg: "", set: setName }, h)
                const at = tiers.indexOf(rule.tier)
                if (at < 0)
                    conflicts.push(describe(rule) + ": unknown tier")
                else
                    byTier[at].push(rule)
            }
        }
        const rules = []
        for (const tier of byTier)
            rules.push(...tier)
        for (let j = 0; j < rules.length; ++j) {
            for (let i = 0; i < j; ++i) {
                if (hides(rules[i], rules[j])) {
                    conflicts.push(describe(rules[j]) + " is hidden by " + describe(rules[i]))
                    break
                }
                if (rules[i].key === rules[j].key) {
                    conflicts.push(describe(rules[j]) + " has the key of " + describe(rules[i]))
                    break
                }
            }
        }
        for (const c of conflicts)
            console.error("Command table:", c)
        return { rules: rules, conflicts: conflicts }
    }

    // The text between the first and the second colon of a row key.
    function rowField(rowKey) {
        const parts = (rowKey || "").split(":")
        return parts.length > 1 ? parts[1] : ""
    }

    function argumentOf(rule, key, rowKey) {
        const rest = isPrefix(rule) ? key.substring(rule.key.length) : ""
        switch (rule.arg) {
        case "int": return parseInt(rest, 10) || 0
        case "rowInt": return parseInt(rowField(rowKey), 10) || 0
        case "rowText": return rowField(rowKey)
        default: return rest
        }
    }

    // The handler that takes an action key and the argument it is handed; `rule` is the handler's
    // key, empty when none takes it.
    function parse(action, rowKey) {
        const key = action === undefined || action === null ? "" : String(action)
        for (const rule of rules) {
            if (isPrefix(rule) ? key.startsWith(rule.key) : key === rule.key)
                return { rule: rule.key, arg: argumentOf(rule, key, rowKey), handler: rule }
        }
        return { rule: "", arg: "", handler: null }
    }

    // Runs the handler of an action key; false when no handler takes it.
    function run(action, rowKey) {
        const parsed = parse(action, rowKey)
        if (!parsed.handler)
            return false
        parsed.handler.run(parsed.arg)
        return true
    }

    // Each set works with the table's main window.
    function shareMain() {
        for (const s of setList())
            s.main = main
    }

    onMainChanged: shareMain()
    Component.onCompleted: shareMain()
}
