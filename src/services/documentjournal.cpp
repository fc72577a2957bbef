#include "documents.h"

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentquery.h"
#include "core/issuedparties.h"
#include "core/reversals.h"
#include "core/statementcache.h"

// The journal's reads: the documents of a date range in steps, in the journal's order (date, id), then the lines
// of each step's documents. Each step is one statement, its rows handed over as they are read.

namespace tuvel {

namespace {

// The partner's name as the document was issued; the reversal of it that stands: 0 none, 1 a storno, 2 a credit
// note of the whole, its type written in. The stock document of a spread, or of the part of a change of value that
// went with goods gone, is reversed with the document it belongs to.
const QString &documentColumns()
{
    static const QString text =
        QStringLiteral("SELECT d.id, d.type_code, d.kind, d.number, d.doc_date, ") + issuedparty::name()
        + QStringLiteral(", d.basis, d.status, d.storno_of, CASE COALESCE(%1, '') WHEN '%2' THEN 2 WHEN '' THEN "
                         "CASE WHEN d.type_code = '%3' AND (EXISTS (SELECT 1 FROM stock_adjustments a WHERE "
                         "a.spread_id = d.id AND %4) OR EXISTS (SELECT 1 FROM stock_adjustments c WHERE "
                         "c.document_id = d.id AND c.carrier_id IS NOT NULL AND c.carrier_id <> d.id AND %5)) "
                         "THEN 1 ELSE 0 END ELSE 1 END, "
                         "d.vat_base_cents, d.vat_amount_cents, COALESCE(d.created_by, ''), COALESCE(d.posted_by, ''), "
                         "d.related_doc_id IS NOT NULL "
                         "FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
              .arg(reversal::standingType(QStringLiteral("d.id")), doctype::CreditNote, doctype::StockReceipt,
                   reversal::reversed(QStringLiteral("a.document_id")),
                   reversal::reversed(QStringLiteral("c.carrier_id")))
        + issuedparty::join() + QStringLiteral("WHERE ");
    return text;
}

// The documents of a step: from a date (the later of the range's start and where the previous step ended),
// after the previous step's last document. The one lower bound on the date is where SQLite starts the date
// index: with two, it may start at the range's start and pass over every step read before.
const QString After = QStringLiteral("d.doc_date >= ? AND (d.doc_date > ? OR d.id > ?)");

QString inRange(const QString &to)
{
    return QStringLiteral(" FROM documents d WHERE d.doc_date >= ?")
        + (to.isEmpty() ? QString() : QStringLiteral(" AND d.doc_date <= ?"));
}

QVariantList rangeValues(const QString &from, const QString &to)
{
    QVariantList values{from};
    if (!to.isEmpty())
        values << to;
    return values;
}

} // namespace

qint64 DocumentService::journalCount(const QString &from, const QString &to) const
{
    return database.scalar(QStringLiteral("SELECT COUNT(*)") + inRange(to), rangeValues(from, to)).toLongLong();
}

bool DocumentService::journalHasAny(const QString &from, const QString &to) const
{
    return database.scalar(QStringLiteral("SELECT EXISTS (SELECT 1") + inRange(to) + QLatin1Char(')'),
                           rangeValues(from, to))
        .toBool();
}

void DocumentService::journalDocuments(const JournalStep &step, int limit,
                                       const std::function<void(const JournalDocument &)> &document) const
{
    const QByteArray posted = docstatus::Posted.toUtf8();
    QList<QByteArray> selfCharged;
    for (const QVariant &key : docKindKeys(&DocumentKind::selfCharged))
        selfCharged << key.toString().toUtf8();
    QVariantList values{step.lower, step.after, step.afterId};
    if (!step.to.isEmpty())
        values << step.to;
    database.each(documentColumns() + After
                      + (step.to.isEmpty() ? QString() : QStringLiteral(" AND d.doc_date <= ?"))
                      + QStringLiteral(" ORDER BY d.doc_date, d.id LIMIT ?"),
                  values << limit, [&](const SqlRow &row) {
                      JournalDocument d;
                      d.id = row.integer(0);
                      d.type = row.utf8(1);
                      d.number = row.utf8(3);
                      d.date = row.utf8(4);
                      d.partner = row.utf8(5);
                      d.basis = row.utf8(6);
                      d.posted = row.utf8(7) == posted;
                      d.stornoOf = row.integer(8);
                      d.hasStorno = row.integer(9) != 0;
                      d.credited = row.integer(9) == 2;
                      // A reverse-charge purchase's VAT is charged and deducted at once: it adds nothing.
                      if (!row.isNull(10))
                          d.total = row.integer(10) + (selfCharged.contains(row.utf8(2)) ? 0 : row.integer(11));
                      d.createdBy = row.utf8(12);
                      d.postedBy = row.utf8(13);
                      d.related = row.integer(14) != 0;
                      document(d);
                  });
}

void DocumentService::journalLines(const JournalStep &step, const QString &lastDate, qint64 lastId,
                                   const std::function<void(const JournalLine &)> &line) const
{
    // The step's documents run up to its last one (the date ?4 and the id ?5).
    database.each(QStringLiteral("SELECT e.document_id, e.debit_code, e.credit_code, e.amount_cents, e.note "
                                 "FROM documents d CROSS JOIN entries e ON e.document_id = d.id WHERE ")
                      + After
                      + QStringLiteral(" AND d.doc_date <= ?4 AND (d.doc_date < ?4 OR d.id <= ?5) "
                                       "ORDER BY d.doc_date, d.id, e.line_no"),
                  {step.lower, step.after, step.afterId, lastDate, lastId}, [&](const SqlRow &row) {
                      line(JournalLine{row.integer(0), row.utf8(1), row.utf8(2), row.integer(3), row.utf8(4)});
                  });
}

bool DocumentService::invoiceMatches(const Document &doc, const QString &search)
{
    const QString joined = QStringList{doc.partnerName, doc.basis, doc.number, doc.typeCode, doc.reference(),
                                       dateText(doc.date)}
                               .join(QLatin1Char(' '));
    return joined.contains(search, Qt::CaseInsensitive);
}

QList<QDate> DocumentService::invoiceDatesOutside(const QList<DocKind> &kinds, const QString &search,
                                                  const QDate &from, const QDate &to, int limit) const
{
    QList<QDate> dates;
    if (search.isEmpty() || kinds.isEmpty() || limit < 1)
        return dates;
    QStringList marks;
    QVariantList values{isoDate(from), isoDate(to)};
    for (const DocKind kind : kinds) {
        marks << QStringLiteral("?");
        values << docKindKey(kind);
    }
    // Only the heads: the search reads no lines.
    database.each((QStringLiteral("SELECT d.type_code, d.number, d.doc_date, ") + issuedparty::name()
                   + QStringLiteral(", d.basis FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
                   + issuedparty::join()
                   + QStringLiteral("WHERE d.vat_base_cents IS NOT NULL AND (d.doc_date < ? OR d.doc_date > ?) "
                                    "AND d.kind IN (%1) ORDER BY d.doc_date DESC, d.id DESC"))
                      .arg(marks.join(QLatin1Char(','))),
                  values, [&](const SqlRow &row) {
                      if (dates.size() >= limit)
                          return;
                      Document doc;
                      doc.typeCode = row.text(0);
                      doc.number = row.text(1);
                      doc.date = fromIsoDate(row.text(2));
                      doc.partnerName = row.text(3);
                      doc.basis = row.text(4);
                      if (invoiceMatches(doc, search))
                          dates << doc.date;
                  });
    return dates;
}

QList<QDate> DocumentService::journalDatesOutside(const QString &search, const QDate &from, const QDate &to,
                                                  int limit) const
{
    QList<QDate> dates;
    const DocumentQuery query = DocumentQuery::parse(search);
    const bool ownPeriod = query.from.isValid() && query.to.isValid();
    if (ownPeriod || limit < 1 || (query.words.isEmpty() && query.amounts.isEmpty() && query.users.isEmpty()))
        return dates;
    // The heads with their lines, the latest first; read until enough are found.
    QSqlQuery q = database.exec(
        QStringLiteral("SELECT d.id, d.type_code, d.kind, d.number, d.doc_date, ") + issuedparty::name()
            + QStringLiteral(", d.basis, d.vat_base_cents, d.vat_amount_cents, COALESCE(d.created_by, ''), "
                             "COALESCE(d.posted_by, ''), e.debit_code, e.credit_code, e.amount_cents, e.note "
                             "FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
            + issuedparty::join()
            + QStringLiteral("LEFT JOIN entries e ON e.document_id = d.id WHERE d.doc_date < ? OR d.doc_date > ? "
                             "ORDER BY d.doc_date DESC, d.id DESC, e.line_no"),
        {isoDate(from), isoDate(to)});
    Document doc;
    const auto judge = [&] {
        if (doc.id != 0 && query.matches(doc))
            dates << doc.date;
    };
    while (dates.size() < limit && q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (id != doc.id) {
            judge();
            doc = Document{};
            doc.id = id;
            doc.typeCode = q.value(1).toString();
            doc.kind = storedDocKind(q.value(2).toString());
            doc.number = q.value(3).toString();
            doc.date = fromIsoDate(q.value(4).toString());
            doc.partnerName = q.value(5).toString();
            doc.basis = q.value(6).toString();
            if (!q.value(7).isNull())
                doc.vatBase = Money{q.value(7).toLongLong()};
            if (!q.value(8).isNull())
                doc.vatAmount = Money{q.value(8).toLongLong()};
            doc.createdBy = q.value(9).toString();
            doc.postedBy = q.value(10).toString();
        }
        if (!q.value(11).isNull()) {
            EntryLine line;
            line.debit = q.value(11).toString();
            line.credit = q.value(12).toString();
            line.amount = Money{q.value(13).toLongLong()};
            line.note = q.value(14).toString();
            doc.lines << line;
        }
    }
    if (dates.size() < limit)
        judge();
    return dates;
}

qint64 DocumentService::entryId(qint64 documentId, int lineNo) const
{
    return database
        .scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ? AND line_no = ?"), {documentId, lineNo})
        .toLongLong();
}

} // namespace tuvel
