import QtQuick
import QtTest
import Tuvel
import TuvelTest
import "kithelpers.js" as Kit

// A form whose submission the signed-in user may not make is refused when its command runs, before the form
// dialog opens: the toast names the missing right and nothing is written. With the right the same command opens it.
Item {
    id: scene

    Component {
        id: mainComponent
        Main {}
    }

    SignalSpy {
        id: toasts
        target: App
        signalName: "toastRequested"
    }

    TestCase {
        id: testCase
        name: "FormRights"
        when: windowShown

        property var main: null
        property int posted: 0
        property int order: 0

        // A user who sees the administration, the journal, sales, purchases, the bank and the lists, and enters
        // nothing, in a copy of the tests' company with a posted memorial order and an open purchase order.
        function initTestCase() {
            verify(TestBooks.openCopy())
            TestBooks.seedDocuments()
            TestBooks.scalar("INSERT INTO documents (type_code, kind, number, doc_date, basis, status) VALUES "
                             + "('МО', 'order', '0000000031', '2026-03-12', 'Наем за март', 'draft')")
            posted = Number(TestBooks.scalar("SELECT max(id) FROM documents"))
            TestBooks.scalar("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                             + "VALUES (" + posted + ", 1, '602', '401', 50000)")
            TestBooks.scalar("UPDATE documents SET status = 'posted' WHERE id = " + posted)
            TestBooks.scalar("INSERT INTO trade_docs (kind, number, doc_date, partner_id) VALUES "
                             + "('purchase_order', 1, '2026-03-10', (SELECT min(id) FROM partners))")
            order = Number(TestBooks.scalar("SELECT max(id) FROM trade_docs"))
            TestBooks.signInAs("Преглед", ["admin.view", "ops.view", "sales.view", "buy.view", "bank.view", "nom.view"])
            compare(App.userName, "Петя Стоянова")
            main = mainComponent.createObject(testCase, { width: 1280, height: 720 })
            verify(main)
            tryVerify(() => main.firstFrameShown)
        }

        function cleanupTestCase() {
            main.destroy()
            verify(TestBooks.openOriginal())
        }

        function init() {
            failOnWarning(/TypeError|incompatible arguments|is not a function/)
        }

        function written() {
            return TestBooks.scalar("SELECT (SELECT count(*) FROM users) || '|' || (SELECT count(*) FROM doc_templates)"
                                    + " || '|' || (SELECT count(*) FROM trade_receipts) || '|' || "
                                    + "(SELECT group_concat(value, ',') FROM settings WHERE key LIKE 'payments.%')")
        }

        // The purchases' entries that enter, greyed for the user who sees purchases and enters nothing, say which
        // right is missing.
        function test_greyedEntriesNameTheRight() {
            main.selectTab("buy")
            const why = "Нямате право за това действие: Покупки · въвеждане и редакция (роля Преглед)."
            const ribbon = findChild(main, "ribbon")
            mouseClick(findChild(ribbon, "moreButton"))
            const menu = findChild(ribbon, "moreMenu")
            tryCompare(menu, "visible", true)
            const list = findChild(ribbon, "moreList")
            list.forceLayout()
            let named = 0
            for (let i = 0; i < list.count; ++i) {
                const label = String(ribbon.more[i].label)
                if (label !== "Импорт на електронна фактура (UBL)" && label !== "Митническа декларация (внос)")
                    continue
                list.positionViewAtIndex(i, ListView.Contain)
                const entry = list.itemAtIndex(i)
                verify(entry.off, label)
                compare(entry.offReason, why, label)
                ++named
            }
            compare(named, 2)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
        }

        // A ribbon button greyed for a right says which: the lists' "Нов" the right its form needs, and the posting
        // of the payroll every right it needs, both of which the user lacks.
        function test_greyedButtonsNameTheirRights() {
            main.selectTab("nom")
            const ribbon = findChild(main, "ribbon")
            const added = () => Kit.collect(ribbon, c => c.offReason !== undefined && c.label === "Нов")
            tryCompare(added(), "length", 1)
            verify(added()[0].disabled)
            compare(added()[0].offReason, "Нямате право за това действие: Номенклатури · сметкоплан, номерация, "
                                          + "правила, начални салда (роля Преглед).")
            let posting = null
            for (const group of Navigation.ribbons.hr) {
                for (const button of group.buttons) {
                    if (button.label === "Осчетоводи ведомост")
                        posting = button
                }
            }
            compare(posting.needs, "payrollPost")
            compare(main.conditions.payrollPost, false)
            compare(main.offReasons.payrollPost, "Нямате право за това действие: ТРЗ · въвеждане и редакция, "
                                                 + "ТРЗ · осчетоводяване и сторно (роля Преглед).")
        }

        function test_refusedBeforeItOpens_data() {
            return [
                { tag: "new user", key: "form:user:new", right: "admin.users",
                  title: "Администрация · потребители, роли и права" },
                { tag: "save as template", key: "saveTemplate", right: "ops.enter",
                  title: "Операции · въвеждане и редакция" },
                { tag: "delivery on a purchase order", key: "form:tradereceive:", right: "buy.enter",
                  title: "Покупки · въвеждане и редакция" },
                { tag: "approval of payments", key: "form:payapproval", right: "admin.settings",
                  title: "Администрация · настройки и политика за вход" },
                { tag: "advance on a purchase order", key: "form:tradeadvance:", right: "buy.enter",
                  title: "Покупки · въвеждане и редакция" },
                { tag: "invoice of a purchase order", key: "form:tradeinvoice:", right: "buy.enter",
                  title: "Покупки · въвеждане и редакция" },
                { tag: "exchange rate", key: "form:rate:new", right: "nom.manage",
                  title: "Номенклатури · сметкоплан, номерация, правила, начални салда" },
                { tag: "change of a purchase order", key: "trade:edit:", right: "buy.enter",
                  title: "Покупки · въвеждане и редакция", document: true },
                { tag: "new purchase invoice", key: "new:" + DocKinds.buy, right: "buy.enter",
                  title: "Покупки · въвеждане и редакция", document: true }
            ]
        }

        // A key that ends in a colon takes the purchase order.
        function run(key) {
            if (key === "saveTemplate") {
                main.selectTab("ops")
                tryVerify(() => { main.journal.select(posted); return main.sel.selectedId === posted })
            }
            main.runAction(key.endsWith(":") ? key + order : key)
        }

        function refusedWith(title) {
            compare(toasts.count, 1)
            compare(toasts.signalArguments[0][0], "Нямате право за това действие: " + title + " (роля Преглед).")
            compare(toasts.signalArguments[0][1], true)
        }

        function test_refusedBeforeItOpens(data) {
            const before = written()
            toasts.clear()
            const dialog = () => data.document ? main.newDialog : main.formDialog
            run(data.key)
            refusedWith(data.title)
            wait(50)
            verify(!dialog().visible, data.key + " opened its form")
            compare(written(), before)

            // With the right the same command opens the form.
            TestBooks.scalar("INSERT INTO role_rights (role_code, right_key) VALUES ('narrow', '" + data.right + "')")
            toasts.clear()
            run(data.key)
            tryCompare(dialog(), "opened", true)
            compare(toasts.count, 0)
            dialog().close()
            tryCompare(dialog(), "visible", false)
            TestBooks.scalar("DELETE FROM role_rights WHERE role_code = 'narrow' AND right_key = '" + data.right + "'")
            compare(written(), before)
        }

        // In the open new-document window the chip of a kind the user may not enter says so and keeps the kind.
        function test_chipRefusedBeforeItShows() {
            TestBooks.scalar("INSERT INTO role_rights (role_code, right_key) VALUES ('narrow', 'ops.enter')")
            main.runAction("new:" + DocKinds.order)
            tryCompare(main.newDialog, "opened", true)
            const chip = findChild(main.newDialog.contentItem, "kindChip:" + DocKinds.buy)
            verify(chip)
            toasts.clear()
            mouseClick(chip)
            refusedWith("Покупки · въвеждане и редакция")
            compare(main.newDialog.form.kind, DocKinds.order)
            main.newDialog.close()
            tryCompare(main.newDialog, "visible", false)
            TestBooks.scalar("DELETE FROM role_rights WHERE role_code = 'narrow' AND right_key = 'ops.enter'")
        }
    }
}
