// Fixture of the rights fence (tests/rights.py), never compiled: each right below that the catalogue lacks is a
// fault to be found, in single quotes or double, held in a property or a variable, built from pieces, or in the
// list of rights whose refusal is asked.
import QtQuick

Item {
    id: root

    property string wanted: 'hr.approve'
    property string module: "vat"

    function can(right) {
        return App.rights.length > 0 && App.can(right)
    }

    function asks() {
        const kept = 'bank.sign'
        return can('fa.close') || can("sales.close") || can(wanted) || can(kept) || can(module + '.view')
            || can(`${module}.post`) || App.refusalOf(["hr.enter", "hr.pots"]) === ""
    }

    // None of these is a fault: rights of the catalogue, in single quotes, double quotes and joined.
    visible: can('vat.view') && can("nom.manage") && can('bank.' + 'post') && /can\('x\.y'\)/.test(root.objectName)
}
