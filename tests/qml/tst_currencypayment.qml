import QtQuick
import QtTest
import Tuvel
import TuvelTest
import "kithelpers.js" as Kit

// The receipt of an invoice in a currency, from its form as a user submits it with a date typed over the proposed one.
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
        name: "CurrencyPayment"
        when: windowShown

        function cleanup() {
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            dialog.close()
            verify(TestBooks.openOriginal())
        }

        function typeInto(label, text) {
            const field = Kit.collect(dialog.contentItem, c => c.field !== undefined && c.field.key === label)[0]
            verify(field)
            field.inputItem.forceActiveFocus()
            field.inputItem.selectAll()
            for (const ch of text)
                keyClick(ch)
        }

        // 1 000,00 USD carried at 925,93 EUR (1,08). The working date 31.03.2026 proposes 1,05 (stored on 26.03);
        // the receipt is dated 10.03.2026, when the rate was 1,10: 909,09 reach the bank and 16,84 are a loss.
        // At the proposed 1,05 it would have booked 952,38 and a gain of 26,45.
        function test_dateTypedTakesItsRate() {
            verify(TestBooks.openCopy())
            const key = TestBooks.dollarReceivable()
            verify(key !== "item:0")
            TestBooks.scalar("INSERT OR REPLACE INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                             + "('2026-03-10', 'USD', 1100000), ('2026-03-26', 'USD', 1050000)")
            submits.clear()
            dialog.start("fxpay:" + key)
            Kit.settle(this, dialog.contentItem)
            compare(dialog.values.date, "31.03.2026")
            compare(dialog.values.rate, "1,0500")
            typeInto("date", "10.03.2026")
            compare(dialog.values.date, "10.03.2026")
            dialog.setValue("post", true)
            const bank = TestBooks.scalar("SELECT account_code FROM cash_accounts WHERE id = " + dialog.values.account)
            verify(bank !== "")
            mouseClick(Kit.button(dialog.contentItem, "Създай документа"))
            tryCompare(submits, "count", 1)
            compare(dialog.error, "")
            const id = submits.signalArguments[0][1].id
            compare(TestBooks.entries(id), bank + "/411 90909; 624/411 1684")
            compare(TestBooks.scalar("SELECT doc_date FROM documents WHERE id = " + id), "2026-03-10")
        }

        // A rate the user typed stays: 1 000,00 USD at 1,20 are 833,33, a loss of 92,60.
        function test_typedRateStays() {
            verify(TestBooks.openCopy())
            const key = TestBooks.dollarReceivable()
            TestBooks.scalar("INSERT OR REPLACE INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                             + "('2026-03-10', 'USD', 1100000), ('2026-03-26', 'USD', 1050000)")
            submits.clear()
            dialog.start("fxpay:" + key)
            Kit.settle(this, dialog.contentItem)
            typeInto("date", "10.03.2026")
            typeInto("rate", "1,2")
            dialog.setValue("post", true)
            const bank = TestBooks.scalar("SELECT account_code FROM cash_accounts WHERE id = " + dialog.values.account)
            mouseClick(Kit.button(dialog.contentItem, "Създай документа"))
            tryCompare(submits, "count", 1)
            compare(TestBooks.entries(submits.signalArguments[0][1].id), bank + "/411 83333; 624/411 9260")
        }
    }
}
