/*
 * Records a correction of a past month as an ordinary draft document plus one row in the
 * corrections table that links the document to the month it corrects. Creation checks the input,
 * has DocumentService save the draft, and then uses the id it gives back for the link row and the
 * audit entry. Reading goes the other way: it starts from the link rows and takes date, status,
 * accounts and amount from the document and its entries, so later changes to those show up without
 * touching the link.
 */
#include "corrections.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "services/documents.h"
#include "support.h"

namespace tuvel {

OpResult CorrectionService::create(const CorrectionInput &input) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::OpsEnter);
        if (!denial.isEmpty())
            return fail(denial);
        if (!input.date.isValid())
            return fail(QStringLiteral("Датата е във вид дд.мм.гггг."));
        // The period is held as the first day of its month. A month outside 1 to 12, or the zeros
        // of an unfilled input, gives an invalid date and is refused here.
        const QDate corrected(input.periodYear, input.periodMonth, 1);
        if (!corrected.isValid())
            return fail(QStringLiteral("Периодът на грешката е във вид мм.гггг."));
        // Both sides are first days of a month, so the day of the document plays no part: for a
        // document of 15.03.2026 the period 03.2026 is refused and 02.2026 passes.
        if (corrected >= QDate(input.date.year(), input.date.month(), 1))
            return fail(QStringLiteral("Корекцията е за период преди месеца на документа. Грешка от текущия период "
                                       "се поправя със сторно."));
        const QString reason = input.reason.trimmed();
        const QString tooLong = textBoundRefusal(QStringLiteral("Описанието на грешката"), reason, textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (reason.isEmpty())
            return fail(QStringLiteral("Опишете грешката, която се коригира."));
        // The smallest amount is one cent. Direction is carried by the debit and credit accounts
        // alone, not by a sign.
        if (input.amount.cents < 1)
            return fail(QStringLiteral("Въведете положителна сума. Грешна статия се обръща, като се разменят дебитът "
                                       "и кредитът."));
        const QString month = corrected.toString(QStringLiteral("MM.yyyy"));
        DocumentInput doc;
        doc.typeCode = doctype::Memorial;
        doc.date = input.date;
        doc.partnerId = input.partnerId;
        doc.partnerLabel = QStringLiteral("Корекция");
        // Both values go into one arg call, so a "%1" typed in the reason stays as text instead of
        // being replaced.
        doc.basis = QStringLiteral("Корекция за м. %1: %2").arg(month, reason);
        EntryLine line;
        line.debit = input.debit;
        line.credit = input.credit;
        line.amount = input.amount;
        line.note = reason;
        line.partnerId = input.partnerId;

        DocumentService documents(db_, user_, PostingAccounts{});
        documents.guard = rights::entry::Ops;
        const OpResult saved = documents.saveLines(doc, {line}, false);
        // A refused save has to leave before the insert, which needs the id of a saved document.
        if (!saved.error.isEmpty())
            return saved;
        // The month is stored as "yyyy-MM", and corrections() cuts it by character position, so
        // the two must change together.
        db_.exec(QStringLiteral("INSERT INTO corrections (document_id, period, reason) VALUES (?, ?, ?)"),
                 {saved.id, corrected.toString(QStringLiteral("yyyy-MM")), reason});
        writeAudit(db_, user_, QStringLiteral("Корекция за период %1 като чернова").arg(month),
                   QStringLiteral("document"), saved.id);
        return saved;
    });
}

QList<Correction> CorrectionService::corrections(const QDate &from, const QDate &to) const
{
    QList<Correction> out;
    // Accounts and sum come from subqueries, so a document with several entries still gives one
    // row. The date limit on the storno belongs to the LEFT JOIN condition; in the WHERE it would
    // drop every correction that has no storno.
    db_.each(QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, c.period, c.reason, "
                            "d.status, (SELECT GROUP_CONCAT(e.debit_code || ' / ' || e.credit_code, ', ') FROM "
                            "entries e WHERE e.document_id = d.id), (SELECT COALESCE(SUM(e.amount_cents), 0) FROM "
                            "entries e WHERE e.document_id = d.id), sr.id IS NOT NULL FROM corrections c JOIN "
                            "documents d ON d.id = c.document_id LEFT JOIN ")
                 + reversal::standingJoin(QStringLiteral("sr"), QStringLiteral("d.id"))
                 + QStringLiteral(" AND sr.doc_date <= ?2 WHERE d.doc_date BETWEEN ?1 AND ?2 ORDER BY d.doc_date DESC, "
                                  "d.id DESC"),
             {isoDate(from), isoDate(to)}, [&](const SqlRow &r) {
                 Correction c;
                 c.documentId = r.integer(0);
                 c.reference = r.text(2).isEmpty() ? r.text(1) + QStringLiteral(" (чернова)")
                                                   : r.text(1) + QLatin1Char(' ') + r.text(2);
                 c.date = fromIsoDate(r.text(3));
                 const QString period = r.text(4);
                 // "2026-02" becomes "02.2026".
                 c.period = period.mid(5, 2) + QLatin1Char('.') + period.left(4);
                 c.reason = r.text(5);
                 c.posted = r.text(6) == docstatus::Posted;
                 c.accounts = r.text(7);
                 c.amount = Money{r.integer(8)};
                 c.reversed = r.integer(9) != 0;
                 out.append(c);
             });
    return out;
}

// Gives the month as stored, "yyyy-MM", not in the "MM.yyyy" form that corrections() returns.
QString CorrectionService::periodOf(qint64 documentId) const
{
    return db_.scalar(QStringLiteral("SELECT period FROM corrections WHERE document_id = ?"), {documentId}).toString();
}

} // namespace tuvel
