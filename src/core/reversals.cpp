#include "reversals.h"

#include "doctypes.h"
#include "posting.h"

namespace tuvel::reversal {

namespace {

// The row `alias` of documents is a reversal of the document that stands: nothing reverses it in turn. With a date
// `by`, only the documents dated through it count, the reversal and what reverses it alike.
QString stands(const QString &alias, const QString &id, const QString &by = {})
{
    const auto dated = [&](const QString &row) {
        return by.isEmpty() ? QString() : QStringLiteral(" AND %1.doc_date <= %2").arg(row, by);
    };
    return QStringLiteral("%1.storno_of = %2").arg(alias, id) + dated(alias)
        + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM documents %1s WHERE %1s.storno_of = %1.id").arg(alias)
        + dated(alias + QLatin1Char('s')) + QLatin1Char(')');
}

// The reversals of the document that stand, the select list `what`.
QString standing(const QString &what, const QString &id, const QString &by = {})
{
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM documents rv WHERE ")
        + stands(QStringLiteral("rv"), id, by);
}

} // namespace

QString reversed(const QString &id)
{
    return QStringLiteral("EXISTS (") + standing(QStringLiteral("1"), id) + QLatin1Char(')');
}

QString notReversed(const QString &id)
{
    return QStringLiteral("NOT ") + reversed(id);
}

QString live(const QString &alias)
{
    return QStringLiteral("(%1.status = '%2' OR (%1.status = '%3' AND ").arg(alias, docstatus::Draft, docstatus::Posted)
        + notReversed(alias + QStringLiteral(".id")) + QStringLiteral("))");
}

QString notReversedBy(const QString &id, const QString &date)
{
    return QStringLiteral("NOT EXISTS (") + standing(QStringLiteral("1"), id, date) + QLatin1Char(')');
}

QString standingType(const QString &id, const QString &by)
{
    return QLatin1Char('(') + standing(QStringLiteral("rv.type_code"), id, by) + QLatin1Char(')');
}

QString standingId(const QString &id, const QString &by)
{
    return QLatin1Char('(') + standing(QStringLiteral("rv.id"), id, by) + QLatin1Char(')');
}

QString standingJoin(const QString &alias, const QString &id)
{
    return QStringLiteral("documents ") + alias + QStringLiteral(" ON ") + stands(alias, id);
}

QString takenBack(const QString &id)
{
    return QStringLiteral("(SELECT tb.storno_of FROM documents tb WHERE tb.id = %1 AND NOT EXISTS (SELECT 1 FROM "
                          "documents tbo WHERE tbo.id = tb.storno_of AND tbo.storno_of IS NOT NULL))")
        .arg(id);
}

QString countedAs(const QString &id)
{
    return QStringLiteral("COALESCE((SELECT cao.storno_of FROM documents ca JOIN documents cao ON cao.id = "
                          "ca.storno_of WHERE ca.id = %1 AND cao.storno_of IS NOT NULL), %1)")
        .arg(id);
}

QString countingAs(const QString &id)
{
    return QStringLiteral("SELECT %1 UNION ALL SELECT cs.id FROM documents cr JOIN documents cs ON cs.storno_of = "
                          "cr.id WHERE cr.storno_of = %1")
        .arg(id);
}

QString countedDocument(const QString &id)
{
    return QStringLiteral("COALESCE(") + takenBack(id) + QStringLiteral(", ") + countedAs(id) + QLatin1Char(')');
}

QString takenBackEntry(const QString &alias)
{
    // A line past those of the document it reverses may take back a line of a stock document its spread made, red
    // or by reverse entry, with that line's note. The codes' indexes stay unused: the spread's few lines are read.
    return QStringLiteral("COALESCE((SELECT te.id FROM documents td JOIN entries te ON te.document_id = td.storno_of "
                          "WHERE td.id = %1.document_id AND te.line_no = %1.line_no), (SELECT se.id FROM documents sd "
                          "JOIN entries se ON se.document_id IN (SELECT sa.document_id FROM stock_adjustments sa WHERE "
                          "sa.carrier_id = sd.storno_of AND sa.document_id <> sd.storno_of UNION SELECT sa.spread_id "
                          "FROM stock_adjustments sa WHERE sa.document_id = sd.storno_of) WHERE sd.id = %1.document_id "
                          "AND sd.storno_of IS NOT NULL AND se.item_id IS %1.item_id AND ((+se.debit_code = "
                          "%1.debit_code AND +se.credit_code = %1.credit_code AND se.amount_cents = -%1.amount_cents "
                          "AND %1.note = '%2' || se.note) OR (+se.debit_code = %1.credit_code AND +se.credit_code = "
                          "%1.debit_code AND se.amount_cents = %1.amount_cents AND %1.note = '%3' || se.note)) ORDER BY "
                          "se.id LIMIT 1))")
        .arg(alias, StornoNote, ReverseEntryNote);
}

CountedLine countedLine(const QString &alias)
{
    // Only a storno is ever booked by reverse entry: the other lines are told apart by their document's type alone.
    const QString reverse = QStringLiteral("(%1.type_code = '%2' AND EXISTS (SELECT 1 FROM entries re "
                                           "WHERE re.id = %3 AND re.debit_code = %1.credit_code))")
                                .arg(alias, doctype::Storno, takenBackEntry(alias));
    const auto either = [&](const char *back, const char *plain) {
        return QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
            .arg(reverse, QString::fromLatin1(back).arg(alias), QString::fromLatin1(plain).arg(alias));
    };
    return {either("%1.credit_code", "%1.debit_code"), either("%1.debit_code", "%1.credit_code"),
            either("-%1.amount_cents", "%1.amount_cents"), either("-%1.quantity_micros", "%1.quantity_micros"),
            either("-%1.fx_amount_cents", "%1.fx_amount_cents")};
}

} // namespace tuvel::reversal
