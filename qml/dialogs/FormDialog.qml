pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tuvel

// The generic editing dialog: lays out the fields of a form description, gathers their values and submits them.
ModalCard {
    id: dialog

    property string formKey: ""
    property var spec: ({})
    property var values: ({})
    // The values the form opened with.
    property var initialValues: ({})
    property string error: ""
    readonly property bool closable: spec.closable !== false
    // The form catalogue and submission; the dialog makes its own unless its owner gives one.
    property var forms: null

    // The password input that takes the keyboard when a form cannot be dismissed (the sign-in).
    property Item passwordInput: null

    signal submitted(string key, var result)

    function makeForms() {
        try {
            return Qt.createQmlObject("import Tuvel\nForms {}\n", dialog, "forms")
        } catch (e) {
            return null
        }
    }

    // A half-width field takes the whole row where its label does not fit in half of it.
    function slotWidth(field) {
        const half = (fields.width - fields.spacing) / 2
        const label = field.label !== undefined ? String(field.label) : ""
        return field.half === true && labelMetrics.advanceWidth(label) <= half ? half : fields.width
    }

    function start(key) {
        const description = forms ? forms.form(key) : null
        if (!description || description.fields === undefined) {
            // A form the user may not submit says which right is missing.
            App.notifyError(description && description.refusal ? description.refusal : "Формата не е налична.")
            return
        }
        passwordInput = null
        formKey = key
        spec = description
        const initial = {}
        for (const f of description.fields)
            initial[f.key] = f.value
        values = initial
        initialValues = initial
        error = ""
        // Another form in the open dialog is centred again.
        openedTop = -1
        open()
        if (passwordInput)
            passwordInput.forceActiveFocus()
    }

    function setValue(k, v) {
        const copy = Object.assign({}, values)
        copy[k] = v
        values = copy
    }

    // A combo's choice, and the values of other fields that the chosen option brings ("fills"). A combo that
    // "keepsTyped" leaves a value the user typed: one that is neither empty nor what one of its options brings.
    function pick(field, v) {
        const copy = Object.assign({}, values)
        copy[field.key] = v
        const options = field.options || []
        const brought = k => options.some(o => o.fills !== undefined && String(o.fills[k]) === shownText(k))
        for (const o of options) {
            if (String(o.value) !== String(v) || o.fills === undefined)
                continue
            for (const k in o.fills) {
                if (!field.keepsTyped || shownText(k) === "" || brought(k))
                    copy[k] = o.fills[k]
            }
        }
        values = copy
    }

    function submit() {
        const result = forms.submit(formKey, values)
        if (result.ok === true) {
            const key = formKey
            close()
            submitted(key, result)
        } else {
            error = result.error !== undefined ? String(result.error) : ""
        }
    }

    // A field's value as the text inputs and combos show it: empty for false, zero, empty or absent.
    function shownText(k) {
        const v = values[k]
        return v ? String(v) : ""
    }

    // A field's label; one whose "labels" hold a label for the value of the field it names in "labelBy" shows that.
    function labelOf(field) {
        if (field.labelBy !== undefined && field.labels !== undefined) {
            const own = field.labels[shownText(field.labelBy)]
            if (own !== undefined)
                return String(own)
        }
        return field.label !== undefined ? String(field.label) : ""
    }

    // Whether a field shows: one that names a switch in "hiddenBy" hides while that switch is on.
    function shown(field) {
        return field.hiddenBy === undefined || !values[field.hiddenBy]
    }

    // The form's subtitle; one whose "subtitles" hold a subtitle for the value of the field it names in
    // "subtitleBy" shows that.
    function subtitleOf(description) {
        if (description.subtitleBy !== undefined && description.subtitles !== undefined) {
            const own = description.subtitles[shownText(description.subtitleBy)]
            if (own !== undefined)
                return String(own)
        }
        return description.subtitle !== undefined ? String(description.subtitle) : ""
    }

    // Whether a field shows another value than the form opened with.
    function differs(now, initial) {
        for (const k of Object.keys(now).concat(Object.keys(initial))) {
            if ((now[k] ? String(now[k]) : "") !== (initial[k] ? String(initial[k]) : ""))
                return true
        }
        return false
    }

    Component.onCompleted: {
        if (!forms)
            forms = makeForms()
    }

    width: 560
    hasChanges: closable && differs(values, initialValues)
    closePolicy: closable && !hasChanges ? Popup.CloseOnEscape : Popup.NoAutoClose

    // Measures a field's label as the field shows it.
    FontMetrics {
        id: labelMetrics
        font.family: Theme.fontUi
        font.pointSize: Theme.pt(12)
        font.weight: Font.DemiBold
    }

    Column {
        width: parent.width

        DialogTitle {
            id: title
            text: dialog.spec.title !== undefined ? String(dialog.spec.title) : ""
        }
        DialogNote {
            id: subtitle
            topPadding: 4
            text: dialog.subtitleOf(dialog.spec)
        }
        // The fields scroll when the card reaches the height of the window; the buttons below always show.
        ScrollBody {
            id: body
            objectName: "formBody"
            width: parent.width
            contentHeight: 16 + fields.height
            height: Math.min(contentHeight, Math.max(120, dialog.maxHeight - title.height
                             - (subtitle.text !== "" ? subtitle.height : 0)
                             - (errorNote.text !== "" ? errorNote.height : 0) - buttons.height))

            Flow {
                id: fields
                x: 24
                y: 16
                width: body.width - 48
                spacing: 12

                Repeater {
                    model: dialog.spec.fields !== undefined ? dialog.spec.fields : []

                    // One slot per field; the repeater of the field's kind makes its input, the others nothing.
                    Item {
                        id: slot

                        required property var modelData
                        readonly property string kind: modelData.type === "combo" || modelData.type === "check"
                                                       ? modelData.type : "text"

                        visible: dialog.shown(modelData)
                        width: dialog.slotWidth(modelData)
                        height: childrenRect.height

                        Repeater {
                            model: slot.kind === "text" ? 1 : 0
                            FormField {
                                readonly property var field: slot.modelData

                                objectName: "textField"
                                width: slot.width
                                label: dialog.labelOf(field)
                                text: dialog.shownText(field.key)
                                placeholder: field.placeholder !== undefined ? String(field.placeholder) : ""
                                readOnly: field.readOnly === true
                                echoMode: field.type === "password" ? TextInput.Password : TextInput.Normal

                                onEdited: text => dialog.setValue(field.key, text)
                                // The main Return key only; the keypad's Enter does not submit.
                                Keys.onReturnPressed: dialog.submit()
                                Component.onCompleted: {
                                    if (field.type === "password" && !dialog.closable && !dialog.passwordInput)
                                        dialog.passwordInput = inputItem
                                }
                            }
                        }
                        Repeater {
                            model: slot.kind === "combo" ? 1 : 0
                            FormCombo {
                                readonly property var field: slot.modelData

                                objectName: "comboField"
                                width: slot.width
                                label: field.label !== undefined ? String(field.label) : ""
                                options: field.options !== undefined ? field.options : []
                                value: dialog.shownText(field.key)
                                readOnly: field.readOnly === true
                                onPicked: value => dialog.pick(field, value)
                            }
                        }
                        Repeater {
                            model: slot.kind === "check" ? 1 : 0
                            Item {
                                id: check

                                readonly property var field: slot.modelData
                                readonly property bool checked: !!dialog.values[field.key]
                                readonly property string label: field.label !== undefined ? String(field.label) : ""

                                objectName: "checkField"
                                width: slot.width
                                // A label longer than the field wraps onto more lines, inside the dialog.
                                height: Math.max(34, checkLabel.implicitHeight + 14)

                                Accessible.role: Accessible.CheckBox
                                Accessible.name: label
                                Accessible.checked: checked

                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8

                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 20
                                        height: 20
                                        radius: 5
                                        border.width: 1
                                        border.color: check.checked ? Theme.primary : Theme.inputBorder
                                        color: check.checked ? Theme.primary : Theme.surface

                                        Icon {
                                            anchors.centerIn: parent
                                            visible: check.checked
                                            name: "check"
                                            size: 16
                                            color: "white"
                                        }
                                    }
                                    Text {
                                        id: checkLabel
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: check.width - 28
                                        wrapMode: Text.WordWrap
                                        text: check.label
                                        color: Theme.text
                                        font.family: Theme.fontUi
                                        font.pointSize: Theme.pt(14)
                                    }
                                }

                                HoverArea {
                                    onClicked: dialog.setValue(check.field.key, !check.checked)
                                }
                            }
                        }
                    }
                }
            }
        }
        DialogNote {
            id: errorNote
            topPadding: 12
            text: dialog.error
            color: Theme.danger
        }
        DialogButtons {
            id: buttons
            okText: App.mailBusy ? "Изпраща се…" : dialog.spec.ok !== undefined ? String(dialog.spec.ok) : "Запиши"
            cancelShown: dialog.closable && dialog.spec.closeOnly !== true
            onCancelled: dialog.dismiss()
            onConfirmed: dialog.spec.closeOnly === true ? dialog.close() : dialog.submit()
        }
    }
}
