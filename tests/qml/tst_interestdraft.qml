import QtQuick
import QtTest
import Tuvel
import TuvelTest
import "kithelpers.js" as Kit

// A draft of late interest edited in its grid as a user does, and what its notes then count as charged.
Item {
    id: root
    width: 1400
    height: 1000

    NewDocumentDialog {
        id: dialog
    }

    SignalSpy {
        id: savedSpy
        target: dialog
        signalName: "saved"
    }

    TestCase {
        name: "InterestDraft"
        when: windowShown

        property bool copied: false

        function init() {
            savedSpy.clear()
        }

        function cleanup() {
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            if (dialog.opened)
                dialog.close()
            if (dialog.discardQuestion)
                dialog.discardQuestion.close()
            if (copied)
                verify(TestBooks.openOriginal())
            copied = false
        }

        function focusedName() {
            const item = root.Window.activeFocusItem
            return item ? String(item.Accessible.name) : ""
        }

        function tabTo(name) {
            for (let i = 0; i < 60; ++i) {
                if (focusedName() === name)
                    return
                keyClick(Qt.Key_Tab)
            }
            fail("no field " + name + " along the focus chain; last: " + focusedName())
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // The sum of the notes of each item the draft charges, in the order of the items.
        function notes(id) {
            return TestBooks.scalar("SELECT group_concat(s, '; ') FROM (SELECT SUM(amount_cents) AS s FROM "
                                    + "interest_notes WHERE document_id = " + id + " GROUP BY item_key ORDER BY "
                                    + "MIN(id))")
        }

        // At 10 % a year on 365 days the draft to 20.03 charges the 15 days from 06.03: 1 200,00 × 10 % × 15 / 365
        // = 4,93 on the first invoice, 600,00 × 10 % × 15 / 365 = 2,47 on the second.
        function openDraft() {
            verify(TestBooks.openCopy()) // the invoices and the interest stay out of the other tests' books
            copied = true
            const id = TestBooks.interestDraft()
            verify(id > 0)
            compare(TestBooks.entries(id), "411/702 493; 411/702 247")
            dialog.edit(id)
            tryCompare(dialog, "opened", true)
            verify(dialog.form.multi)
            compare(dialog.form.grid.count, 2)
            return id
        }

        // A line added at the end as the user types it: Enter in the last line's note, the debit, the sum; the
        // credit is carried over from the line above.
        function typeLine(debit, amount) {
            const last = dialog.form.grid.count
            tabTo("Бележка, ред " + last)
            keyClick(Qt.Key_Return)
            tryVerify(() => focusedName() === "Дебит, ред " + (last + 1))
            typeText(debit)
            keyClick(Qt.Key_Return)
            tabTo("Сума, ред " + (last + 1))
            typeText(amount)
            compare(dialog.form.grid.count, last + 1)
            compare(dialog.form.lines[last].credit, "702")
        }

        // The first invoice's line deleted and typed in again keeps its 15 days: the run to 31.03 charges the 11
        // after, 1 200,00 × 10 % × 11 / 365 = 3,62 and 600,00 × 10 % × 11 / 365 = 1,81, not 26 days' 8,55.
        function test_lineDeletedAndTypedAgain() {
            const id = openDraft()
            Kit.settle(this, dialog.contentItem)
            const remove = Kit.collect(dialog.contentItem, c => c.Accessible.name === "Изтрий ред 1" && c.visible)
            compare(remove.length, 1)
            mouseClick(remove[0])
            tryCompare(dialog.form.grid, "count", 1)
            typeLine("411", "4,93")
            compare(dialog.form.total, "7,40")
            keySequence("Ctrl+Return")
            tryCompare(savedSpy, "count", 1)
            compare(TestBooks.entries(id), "411/702 247; 411/702 493")
            compare(notes(id), "493; 247")
            compare(TestBooks.scalar("SELECT status FROM documents WHERE id = " + id), "posted")
            compare(TestBooks.interestRun(), "411/702 362; 411/702 181")
        }

        // Typed in again while its line stays, the first invoice's interest would be booked twice, 9,86 for 15 days
        // of 4,93: refused, the draft stays as it was.
        function test_lineTypedAgainBesideIt() {
            const id = openDraft()
            typeLine("411", "4,93")
            keySequence("Ctrl+Return")
            verify(dialog.opened)
            compare(savedSpy.count, 0)
            verify(/^Ред 3 начислява отново лихвата за забава по ФА \d+ \(4,93\), която е на ред 1\. Изтрийте единия от двата реда\.$/
                   .test(dialog.form.error), dialog.form.error)
            compare(TestBooks.entries(id), "411/702 493; 411/702 247")
            compare(notes(id), "493; 247")
            compare(TestBooks.scalar("SELECT status FROM documents WHERE id = " + id), "draft")
        }
    }
}
