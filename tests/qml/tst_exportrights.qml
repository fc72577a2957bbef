import QtQuick
import QtTest
import Tuvel
import TuvelTest

// An export or a storno the signed-in user may not make is refused when its command runs, before its dialog
// opens: the toast names the missing right and no dialog waits to be filled in. One that needs no right the user
// lacks opens its dialog.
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
        name: "ExportRights"
        when: windowShown

        property var main: null
        property int bought: 0

        // A user of sales who sees the journal, in a copy of the tests' company, with a posted purchase invoice.
        function initTestCase() {
            verify(TestBooks.openCopy())
            TestBooks.seedDocuments()
            TestBooks.scalar("INSERT INTO documents (type_code, kind, number, doc_date, basis, status) VALUES "
                             + "('ФП', 'buy', '0000000077', '2026-03-12', 'Доставка', 'draft')")
            bought = Number(TestBooks.scalar("SELECT max(id) FROM documents"))
            TestBooks.scalar("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                             + "VALUES (" + bought + ", 1, '602', '401', 120000)")
            TestBooks.scalar("UPDATE documents SET status = 'posted' WHERE id = " + bought)
            TestBooks.signInAs("Продажби", ["sales.view", "sales.enter", "ops.view"])
            compare(App.userName, "Петя Стоянова")
            main = mainComponent.createObject(testCase, { width: 1280, height: 720 })
            verify(main)
            tryVerify(() => main.firstFrameShown)
            verify(main.commandTable())
        }

        function cleanupTestCase() {
            main.destroy()
            verify(TestBooks.openOriginal())
        }

        function init() {
            failOnWarning(/TypeError|incompatible arguments|is not a function/)
        }

        // The file or folder chooser of the command sets whose dialog is open, or null.
        function openChooser() {
            for (const set of main.commandTable().setList()) {
                for (let i = 0; i < set.objects.length; ++i) {
                    const o = set.objects[i]
                    if (o && o.dialog !== undefined && o.dialog && o.dialog.visible)
                        return o
                }
            }
            return null
        }

        function refusal(right) {
            return "Нямате право за това действие: " + right + " (роля Продажби)."
        }

        function test_refusedBeforeItsDialog_data() {
            return [
                { tag: "NAP files", key: "napFiles", right: "ДДС · преглед" },
                { tag: "SAF-T file", key: "saftFile:2026-3", right: "Администрация · преглед" },
                { tag: "exchange file", key: "exchangeFile:2026",
                  right: "Администрация · архивиране, възстановяване и изнасяне на данните" },
                { tag: "BI views", key: "biFile", right: "Справки · преглед" },
                { tag: "assets' labels", key: "assetLabels", right: "Активи · преглед" },
                { tag: "income certificates", key: "declFile:cert:2026", right: "ТРЗ · преглед" },
                { tag: "payroll declaration", key: "declFile:d1:2026-3", right: "ТРЗ · въвеждане и редакция" },
                { tag: "statements", key: "declFile:gfo:2026", right: "Отчети · преглед" },
                { tag: "payslips", key: "payslips", right: "ТРЗ · преглед" },
                { tag: "salary file", key: "salaryFile", right: "ТРЗ · въвеждане и редакция" },
                { tag: "SEPA file", key: "sepa", right: "Банка и каса · въвеждане и редакция" },
                { tag: "copy of the company file", key: "backup",
                  right: "Администрация · архивиране, възстановяване и изнасяне на данните" }
            ]
        }

        // The one toast of the command: the refusal.
        function refused(right) {
            compare(toasts.count, 1)
            compare(toasts.signalArguments[0][0], refusal(right))
            compare(toasts.signalArguments[0][1], true)
        }

        function test_refusedBeforeItsDialog(data) {
            toasts.clear()
            main.runAction(data.key)
            refused(data.right)
            wait(50)
            compare(openChooser(), null, data.key + " opened its dialog")
        }

        // A user who may write the payroll's files is told, before the folder is asked, what the books still lack:
        // a declaration 6 of a month whose payroll is not posted.
        function test_unreadyDeclarationBeforeItsDialog() {
            TestBooks.setRights(["hr.view", "hr.enter", "ops.view"])
            toasts.clear()
            main.runAction("declFile:d6:2026-3")
            compare(toasts.count, 1)
            verify(String(toasts.signalArguments[0][0]).startsWith("Първо осчетоводете ведомостта за "),
                   toasts.signalArguments[0][0])
            compare(toasts.signalArguments[0][1], true)
            wait(50)
            compare(openChooser(), null, "the declaration's dialog opened")
            TestBooks.setRights(["sales.view", "sales.enter", "ops.view"])
        }

        // The import templates carry nothing of the company: the dialog opens.
        function test_openWithoutRightOpensItsDialog() {
            main.runAction("exchangeTemplates")
            let chooser = null
            tryVerify(() => (chooser = openChooser()) !== null, 5000)
            chooser.dialog.close()
            tryVerify(() => openChooser() === null)
        }

        // The storno of a purchase takes the purchases' post right: no date to fill in, the refusal at once.
        function test_stornoRefusedBeforeItsDialog() {
            main.selectTab("ops")
            tryVerify(() => { main.journal.select(bought); return main.sel.selectedId === bought })
            toasts.clear()
            main.runAction("storno")
            refused("Покупки · осчетоводяване и сторно")
            const confirm = main.confirm
            wait(50)
            verify(!confirm.visible, "the storno's dialog opened")
            compare(Number(TestBooks.scalar("SELECT count(*) FROM documents WHERE storno_of = " + bought)), 0)
        }
    }
}
