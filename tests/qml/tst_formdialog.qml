import QtQuick
import QtQuick.Controls
import QtTest
import Tuvel
import "kithelpers.js" as Kit

Item {
    id: root
    width: 1000
    height: 800

    readonly property var cities: [
        { value: "1", text: "София" }, { value: "2", text: "Пловдив" }, { value: "3", text: "Варна" },
        { value: "4", text: "Бургас" }, { value: "5", text: "Русе" }, { value: "6", text: "Стара Загора" },
        { value: "7", text: "Плевен" }, { value: "8", text: "Сливен" }
    ]

    // Form catalogue and submission with hand-written descriptions.
    QtObject {
        id: catalogue

        property var calls: []
        property var answer: ({ ok: true, message: "Записано.", go: "nom.partners", id: 12 })

        function form(key) {
            const kind = key.split(":")[0]
            if (kind === "partner")
                return {
                    title: "Партньор", subtitle: "Нов запис", ok: "Запиши партньора", closable: true,
                    fields: [
                        { key: "name", label: "Име", value: "Алфа ООД", type: "text", half: true },
                        { key: "eik", label: "ЕИК", value: 0, type: "text", half: true, placeholder: "9 или 13 цифри" },
                        { key: "city", label: "Град", value: "2", type: "combo", options: cities, half: true },
                        { key: "note", label: "Бележка", value: false, type: "memo" },
                        { key: "vat", label: "Регистриран по ДДС", value: true, type: "check", half: true },
                        { key: "code", label: "Код", value: "P-7", readOnly: true },
                        { key: "name", label: "Име (повтор)", value: "Бета АД", type: "text" }
                    ]
                }
            if (kind === "login")
                return {
                    title: "Вход", ok: "Вход", closable: false,
                    fields: [
                        { key: "user", label: "Потребител", value: "ana", type: "combo",
                          options: [{ value: "ana", text: "Ана" }, { value: "ivo", text: "Иво" }] },
                        { key: "password", label: "Парола", value: "", type: "password" }
                    ]
                }
            if (kind === "note")
                return {
                    title: "Известие", ok: "Издай", closable: true,
                    fields: [
                        { key: "item", label: "Стока", value: "", type: "combo",
                          options: [{ value: "", text: "без стока" },
                                    { value: "7", text: "Кафе · 10 кг по 12,50",
                                      fills: { text: "Кафе на зърна", price: "12,5" } }] },
                        { key: "text", label: "Описание", value: "", type: "text" },
                        { key: "price", label: "Цена", value: "", type: "text", half: true }
                    ]
                }
            if (kind === "employee")
                return {
                    title: "Нов служител", ok: "Запиши", closable: true,
                    subtitle: "Заплатата е по трудов договор.", subtitleBy: "kind",
                    subtitles: { civil: "Възнаграждението е по граждански договор." },
                    fields: [
                        { key: "kind", label: "Договор", value: "labour", type: "combo",
                          options: [{ value: "labour", text: "Трудов договор" },
                                    { value: "civil", text: "Граждански договор" }] },
                        { key: "salary", label: "Основна заплата, EUR", value: "", type: "text", labelBy: "kind",
                          labels: { civil: "Възнаграждение по договора, EUR" } }
                    ]
                }
            if (kind === "contract")
                return {
                    title: "Договор", ok: "Запиши", closable: true,
                    fields: [
                        { key: "active", label: "Активен", value: true, type: "check", half: true },
                        { key: "stopped", label: "Спрян от", value: "05.01.2027", type: "text", half: true,
                          hiddenBy: "active" }
                    ]
                }
            if (kind === "held")
                return {
                    title: "Кредит", ok: "Запиши", closable: true,
                    fields: [
                        { key: "partner", label: "Контрагент", value: "2", type: "combo", options: cities,
                          readOnly: true },
                        { key: "name", label: "Име", value: "ОББ", type: "text" }
                    ]
                }
            if (kind === "empty")
                return { fields: [] }
            if (kind === "closeonly")
                return { title: "Преместване между складове", subtitle: "има само един склад", ok: "Затвори",
                         closeOnly: true, fields: [] }
            return {}
        }
        function submit(key, values) {
            calls.push({ key: key, values: values })
            return answer
        }
    }

    FormDialog {
        id: dialog
        forms: catalogue
    }
    // The program's own forms, over the tests' company.
    Forms { id: programForms }
    FormDialog {
        id: programDialog
        forms: programForms
    }
    SignalSpy { id: submits; target: dialog; signalName: "submitted" }
    SignalSpy { id: toasts; target: App; signalName: "toastRequested" }

    TestCase {
        name: "FormDialog"
        when: windowShown

        function init() {
            catalogue.calls = []
            toasts.clear()
            catalogue.answer = { ok: true, message: "Записано.", go: "nom.partners", id: 12 }
            submits.clear()
        }
        function cleanup() {
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            dialog.close()
        }

        // Starts a form and lets the field flow lay it out before the mouse is used on it.
        function startLaidOut(key) {
            dialog.start(key)
            Kit.settle(this, dialog.contentItem)
        }

        function fieldOf(label) {
            return Kit.collect(dialog.contentItem, c => c.field !== undefined && c.field.label === label)[0]
        }
        function texts() {
            return Kit.collect(dialog.contentItem, c => c.wrapMode !== undefined && c.visible).map(t => t.text)
        }

        function test_unavailableFormOpensNothing() {
            const previous = dialog.formKey
            dialog.start("nosuch:1")
            verify(!dialog.visible)
            compare(dialog.formKey, previous)
            compare(toasts.count, 1)
            compare(toasts.signalArguments[0][0], "Формата не е налична.")
            compare(toasts.signalArguments[0][1], true)
            dialog.start("partner:new")
            dialog.start("nosuch")
            verify(dialog.visible)
            compare(toasts.count, 2)
            compare(dialog.formKey, "partner:new")
            compare(dialog.spec.title, "Партньор")
        }

        function test_buildsTheFields() {
            dialog.start("partner:new")
            verify(dialog.visible)
            compare(dialog.width, 560)
            compare(dialog.formKey, "partner:new")
            const shown = texts()
            verify(shown.indexOf("Партньор") >= 0)
            verify(shown.indexOf("Нов запис") >= 0)
            verify(Kit.button(dialog.contentItem, "Отказ"))
            verify(Kit.button(dialog.contentItem, "Запиши партньора"))
            // The later of two fields with one key gives the value.
            compare(dialog.values, { name: "Бета АД", eik: 0, city: "2", note: false, vat: true, code: "P-7" })
            // Text fields show false, zero and absent values as empty.
            compare(fieldOf("ЕИК").text, "")
            compare(fieldOf("ЕИК").placeholder, "9 или 13 цифри")
            compare(fieldOf("Бележка").text, "")
            compare(fieldOf("Код").readOnly, true)
            // Kinds: an unknown type is a text field, combos and checks have their own.
            verify(fieldOf("Бележка").inputItem !== undefined)
            compare(fieldOf("Град").displayText, "Пловдив")
            compare(fieldOf("Регистриран по ДДС").checked, true)
        }

        function test_halfAndWholeWidths() {
            startLaidOut("partner:new")
            const name = fieldOf("Име"), eik = fieldOf("ЕИК"), city = fieldOf("Град"), note = fieldOf("Бележка")
            compare(name.width, 250)
            compare(note.width, 512)
            tryCompare(eik.parent, "x", 262)
            compare(eik.parent.y, name.parent.y)
            // A half field before a whole one has its line alone.
            verify(city.parent.y > name.parent.y)
            compare(city.parent.x, 0)
            verify(note.parent.y > city.parent.y)
            compare(note.parent.x, 0)
        }

        function test_untouchedValuesAreSubmittedAsGiven() {
            startLaidOut("partner:new")
            mouseClick(Kit.button(dialog.contentItem, "Запиши партньора"))
            compare(catalogue.calls.length, 1)
            compare(catalogue.calls[0].key, "partner:new")
            compare(catalogue.calls[0].values, { name: "Бета АД", eik: 0, city: "2", note: false, vat: true, code: "P-7" })
        }

        function test_editsReachTheValues() {
            startLaidOut("partner:new")
            fieldOf("ЕИК").inputItem.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            compare(dialog.values.eik, "12")
            mouseClick(fieldOf("Регистриран по ДДС"))
            compare(dialog.values.vat, false)
            compare(fieldOf("Регистриран по ДДС").checked, false)
            mouseClick(fieldOf("Регистриран по ДДС"))
            compare(dialog.values.vat, true)
            fieldOf("Град").focusBox()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.values.city, "3")
            verify(dialog.visible)
            compare(catalogue.calls.length, 0)
            // Read-only text still cannot be typed into; the value stays.
            fieldOf("Код").inputItem.forceActiveFocus()
            keyClick(Qt.Key_X)
            compare(dialog.values.code, "P-7")
        }

        // An option that brings values fills the other fields when it is chosen; they stay editable.
        function test_chosenOptionFillsFields() {
            startLaidOut("note:credit:1")
            fieldOf("Стока").focusBox()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.values.item, "7")
            compare(dialog.values.text, "Кафе на зърна")
            compare(dialog.values.price, "12,5")
            compare(fieldOf("Описание").text, "Кафе на зърна")
            compare(fieldOf("Цена").text, "12,5")
            const price = fieldOf("Цена").inputItem
            price.forceActiveFocus()
            price.cursorPosition = price.text.length
            keyClick(Qt.Key_0)
            compare(dialog.values.price, "12,50")
        }

        // The mail settings' protection brings its usual port, SSL/TLS 465 and STARTTLS 587, and leaves a port
        // the user typed.
        function test_protectionBringsItsPort() {
            programDialog.start("mailcfg")
            const security = programDialog.spec.fields.find(f => f.key === "security")
            verify(security)
            compare(programDialog.values.port, "587")
            programDialog.pick(security, "ssl")
            compare(programDialog.values.security, "ssl")
            compare(programDialog.values.port, "465")
            programDialog.pick(security, "starttls")
            compare(programDialog.values.port, "587")
            programDialog.setValue("port", "")
            programDialog.pick(security, "ssl")
            compare(programDialog.values.port, "465")
            programDialog.setValue("port", "2525")
            programDialog.pick(security, "starttls")
            compare(programDialog.values.port, "2525")
            programDialog.pick(security, "none")
            compare(programDialog.values.port, "2525")
            programDialog.close()
        }

        // A label that follows another field's value changes with it.
        function test_labelFollowsAField() {
            startLaidOut("employee:new")
            const pay = Kit.collect(dialog.contentItem, c => c.objectName === "textField")[0]
            compare(pay.label, "Основна заплата, EUR")
            fieldOf("Договор").focusBox()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.values.kind, "civil")
            compare(pay.label, "Възнаграждение по договора, EUR")
            dialog.pick(fieldOf("Договор").field, "labour")
            compare(pay.label, "Основна заплата, EUR")
        }

        // A subtitle that follows another field's value changes with it.
        function test_subtitleFollowsAField() {
            startLaidOut("employee:new")
            const shown = text => Kit.collect(dialog.contentItem, c => c.visible && c.text === text).length
            compare(shown("Заплатата е по трудов договор."), 1)
            dialog.pick(fieldOf("Договор").field, "civil")
            compare(shown("Възнаграждението е по граждански договор."), 1)
            compare(shown("Заплатата е по трудов договор."), 0)
            dialog.pick(fieldOf("Договор").field, "labour")
            compare(shown("Заплатата е по трудов договор."), 1)
        }

        // A field hidden by a switch shows while the switch is off, and keeps its value either way.
        function test_switchHidesAField() {
            startLaidOut("contract:1")
            const stopped = fieldOf("Спрян от")
            verify(!stopped.parent.visible)
            mouseClick(fieldOf("Активен"))
            compare(dialog.values.active, false)
            verify(stopped.parent.visible)
            compare(stopped.text, "05.01.2027")
            mouseClick(fieldOf("Активен"))
            verify(!stopped.parent.visible)
            mouseClick(Kit.button(dialog.contentItem, "Запиши"))
            compare(catalogue.calls[0].values, { active: true, stopped: "05.01.2027" })
        }

        // A read-only choice shows its value and neither the mouse nor the keys open it.
        function test_readOnlyChoiceStays() {
            startLaidOut("held:1")
            const partner = fieldOf("Контрагент")
            compare(partner.readOnly, true)
            compare(partner.displayText, "Пловдив")
            mouseClick(partner)
            partner.focusBox()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(dialog.values.partner, "2")
            compare(partner.displayText, "Пловдив")
        }

        function test_refusalKeepsTheValues() {
            startLaidOut("partner:new")
            catalogue.answer = { ok: false, error: "Името е задължително." }
            fieldOf("ЕИК").inputItem.forceActiveFocus()
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            verify(dialog.visible)
            compare(dialog.error, "Името е задължително.")
            verify(texts().indexOf("Името е задължително.") >= 0)
            compare(dialog.values.eik, "5")
            compare(submits.count, 0)
            // Editing keeps the refusal; a second, accepted submission closes once.
            keyClick(Qt.Key_6)
            compare(dialog.error, "Името е задължително.")
            catalogue.answer = { ok: true, message: "Записано.", go: "nom.partners", id: 12 }
            keyClick(Qt.Key_Return)
            verify(!dialog.visible)
            compare(submits.count, 1)
            compare(submits.signalArguments[0][0], "partner:new")
            compare(submits.signalArguments[0][1].id, 12)
            compare(catalogue.calls[1].values.eik, "56")
            // The next start clears the error.
            startLaidOut("partner:new")
            compare(dialog.error, "")
        }

        function test_keys() {
            startLaidOut("partner:new")
            // The keypad's Enter in a text field does not submit, Return in a read-only one does.
            fieldOf("ЕИК").inputItem.forceActiveFocus()
            keyClick(Qt.Key_Enter)
            compare(catalogue.calls.length, 0)
            fieldOf("Код").inputItem.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(catalogue.calls.length, 1)
            verify(!dialog.visible)
            // Escape closes a closable form without submitting.
            startLaidOut("partner:new")
            fieldOf("Име").inputItem.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!dialog.visible)
            compare(catalogue.calls.length, 1)
            compare(submits.count, 1)
        }

        function test_closingWithChangesAsks_data() {
            return [
                { tag: "typed, Esc", change: "type", way: "Esc", asks: true },
                { tag: "typed, Отказ", change: "type", way: "Отказ", asks: true },
                { tag: "ticked", change: "tick", way: "Esc", asks: true },
                { tag: "ticked twice", change: "tick twice", way: "Esc", asks: false },
                { tag: "chosen", change: "choose", way: "Отказ", asks: true },
                { tag: "nothing", change: "", way: "Отказ", asks: false }
            ]
        }

        // Esc and "Отказ" ask before they throw away what was changed; "Продължи" keeps it, and what shows again
        // as it opened asks nothing.
        function test_closingWithChangesAsks(data) {
            startLaidOut("partner:new")
            if (data.change === "type") {
                fieldOf("ЕИК").inputItem.forceActiveFocus()
                keyClick(Qt.Key_7)
            } else if (data.change.startsWith("tick")) {
                mouseClick(fieldOf("Регистриран по ДДС"))
                if (data.change === "tick twice")
                    mouseClick(fieldOf("Регистриран по ДДС"))
            } else if (data.change === "choose") {
                fieldOf("Град").focusBox()
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Return)
            }
            const close = () => data.way === "Esc" ? keyClick(Qt.Key_Escape)
                                                   : mouseClick(Kit.button(dialog.contentItem, "Отказ"))
            compare(dialog.hasChanges, data.asks)
            close()
            if (!data.asks) {
                tryCompare(dialog, "visible", false)
                return
            }
            const question = dialog.discardQuestion
            verify(dialog.visible)
            tryCompare(question, "opened", true)
            compare(question.title, "Незаписани промени")
            Kit.settle(this, question.contentItem)
            mouseClick(Kit.button(question.contentItem, "Продължи"))
            tryCompare(question, "visible", false)
            verify(dialog.visible)
            compare(dialog.hasChanges, true)
            close()
            tryCompare(question, "opened", true)
            Kit.settle(this, question.contentItem)
            mouseClick(Kit.button(question.contentItem, "Затвори без запис"))
            tryCompare(dialog, "visible", false)
            compare(catalogue.calls.length, 0)
            compare(submits.count, 0)
        }

        function test_submittedComesAfterClosing() {
            let startedOver = ""
            let seenAtSignal = "not signalled"
            const onClosed = () => { startedOver = "empty"; dialog.start("empty") }
            const onSubmitted = () => { seenAtSignal = startedOver }
            dialog.start("partner:new")
            dialog.closed.connect(onClosed)
            dialog.submitted.connect(onSubmitted)
            dialog.submit()
            dialog.closed.disconnect(onClosed)
            dialog.submitted.disconnect(onSubmitted)
            // The close came first, and its handler started another form: the signal still carries the submitted key.
            compare(seenAtSignal, "empty")
            compare(submits.signalArguments[0][0], "partner:new")
            compare(dialog.formKey, "empty")
        }

        function test_signInCannotBeDismissed() {
            startLaidOut("login")
            verify(dialog.visible)
            compare(dialog.closable, false)
            compare(Kit.button(dialog.contentItem, "Отказ").visible, false)
            verify(fieldOf("Парола").inputItem.activeFocus)
            compare(fieldOf("Парола").echoMode, TextInput.Password)
            keyClick(Qt.Key_Escape)
            mouseClick(root, 5, 5)
            verify(dialog.visible)
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_Return)
            verify(!dialog.visible)
            compare(catalogue.calls[0].values, { user: "ana", password: "s" })
        }

        function test_emptyDescription() {
            startLaidOut("empty")
            verify(dialog.visible)
            compare(dialog.closable, true)
            verify(Kit.button(dialog.contentItem, "Запиши"))
            compare(Kit.button(dialog.contentItem, "Отказ").visible, true)
            mouseClick(Kit.button(dialog.contentItem, "Запиши"))
            compare(catalogue.calls[0].values, {})
        }

        // A form with nothing to fill in only says why: its primary button closes it and submits nothing.
        function test_closeOnlyForms() {
            startLaidOut("closeonly")
            verify(dialog.visible)
            const close = Kit.button(dialog.contentItem, "Затвори")
            verify(close)
            const cancel = Kit.button(dialog.contentItem, "Отказ")
            verify(!cancel || !cancel.visible)
            mouseClick(close)
            tryVerify(() => !dialog.visible)
            compare(catalogue.calls.length, 0)
            compare(submits.count, 0)
        }

        function test_startOverAnOpenForm() {
            dialog.start("partner:new")
            fieldOf("ЕИК").inputItem.forceActiveFocus()
            keyClick(Qt.Key_9)
            dialog.start("login")
            verify(dialog.visible)
            compare(dialog.formKey, "login")
            compare(fieldOf("ЕИК"), undefined)
            compare(dialog.values, { user: "ana", password: "" })
        }
    }
}
