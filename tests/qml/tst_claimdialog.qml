import QtQuick
import QtTest
import Tuvel
import TuvelTest
import "kithelpers.js" as Kit

// The write-off of a receivable in a currency, from the ageing view's form as a user submits it.
Item {
    id: root
    width: 1000
    height: 900

    Forms { id: programForms }
    FormDialog {
        id: dialog
        forms: programForms
    }
    SignalSpy { id: submits; target: dialog; signalName: "submitted" }

    TestCase {
        name: "ClaimDialog"
        when: windowShown

        function cleanup() {
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            dialog.close()
            verify(TestBooks.openOriginal())
        }

        // 1 000,00 USD carried at 925,93 EUR: the form proposes the euro remainder, and the posted write-off takes
        // the dollars off 411 with it; the item is closed in both.
        function test_writeOffInCurrency() {
            verify(TestBooks.openCopy())
            const key = TestBooks.dollarReceivable()
            verify(key !== "item:0")
            dialog.start("claim:" + key)
            Kit.settle(this, dialog.contentItem)
            compare(dialog.values.amount, "925,93")
            dialog.pick(dialog.spec.fields.find(f => f.key === "what"), "writeoff")
            dialog.setValue("post", true)
            mouseClick(Kit.button(dialog.contentItem, "Създай документа"))
            tryCompare(submits, "count", 1)
            compare(dialog.error, "")
            compare(TestBooks.scalar("SELECT debit_code || '/' || credit_code || ' ' || amount_cents || ' ' || currency "
                                     + "|| ' ' || fx_amount_cents FROM entries WHERE credit_code = '411'"),
                    "609/411 92593 USD 100000")
            compare(TestBooks.scalar("SELECT SUM(amount_cents) || ' ' || SUM(fx_amount_cents) FROM settlements "
                                     + "WHERE open_item_id = " + key.slice(5)),
                    "92593 100000")
        }
    }
}
