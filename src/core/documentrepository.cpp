#include "documentrepository.h"

#include "database.h"
#include "dockinds.h"
#include "doctypes.h"
#include "issuedparties.h"
#include "postingorder.h"
#include "reversals.h"
#include "sqlvalues.h"
#include "statementcache.h"

#include <QHash>

#include <algorithm>
#include <functional>

#include <map>
#include <optional>

#include <type_traits>
#include <utility>

namespace tuvel {

namespace {


// The partner's name as the document was issued.
const QString SelectDocuments =
    QStringLiteral("SELECT d.id, d.type_code, d.kind, d.number, d.doc_date, d.partner_id, ") + issuedparty::name()
    + QStringLiteral(", d.basis, d.status, d.storno_of, ") + reversal::reversed(QStringLiteral("d.id"))
    + QStringLiteral(", d.paid, d.due_date, "
                     "d.vat_base_cents, d.vat_amount_cents, d.vat_rate_micros, COALESCE(d.created_by, ''), "
                     "COALESCE(d.posted_by, '') "
                     "FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
    + issuedparty::join();

const QString LineColumns = QStringLiteral(
    "e.id, e.debit_code, e.credit_code, e.amount_cents, e.note, e.partner_id, e.quantity_micros, e.unit, "
    "e.currency, e.fx_amount_cents, e.fx_rate_micros, e.item_id, e.employee_id");

// The requisite and currency columns of a document, in the order of `bindExtras`.
const QString ExtrasColumns = QStringLiteral(
    "tax_event_date, vat_basis, related_doc_id, note_reason, place, payment_method, composer, recipient, currency, "
    "fx_rate_micros, fx_base_cents, fx_vat_cents, cash_vat");

void bindExtras(RowValues &values, const DocExtras &extras)
{
    values.date(extras.taxEventDate).textOrNull(extras.vatBasis.trimmed()).id(extras.relatedDocId);
    for (const QString *text : {&extras.noteReason, &extras.place, &extras.paymentMethod, &extras.composer,
                                &extras.recipient})
        values.textOrNull(text->trimmed());
    if (extras.inCurrency())
        values.text(extras.currency).integer(extras.fxRate.micros).integer(extras.fxBase.cents).integer(extras.fxVat.cents);
    else
        values.null().null().null().null();
    values.integer(extras.cashVat ? 1 : 0);
}

// The kept parties of a document, in the order `parties` reads them.
const QString PartyColumns = QStringLiteral(
    "company_name, company_eik, company_vat_number, company_address, company_representative, partner_name, "
    "partner_eik, partner_vat_number, partner_address, partner_city, partner_country, partner_email, language, "
    "company_iban");

// The same as the company's data and the document's partner are now, for the document bound to it.
const QString &partiesNow()
{
    static const QString sql = QStringLiteral(
        "COALESCE(c.name, ''), COALESCE(c.eik, ''), COALESCE(c.vat_number, ''), COALESCE(c.address, ''), "
        "COALESCE(c.representative, ''), COALESCE(p.name, d.partner_label, ''), COALESCE(p.eik, ''), "
        "COALESCE(p.vat_number, ''), COALESCE(p.address, ''), COALESCE(p.city, ''), COALESCE(p.country, ''), "
        "COALESCE(p.email, ''), COALESCE(p.language, '%1'), NULLIF(c.iban, '') FROM documents d "
        "LEFT JOIN partners p ON p.id = d.partner_id LEFT JOIN company c ON c.id = 1 WHERE d.id = ?")
        .arg(doclanguage::Bulgarian);
    return sql;
}

// The columns of a list, each after the prefix.
QString prefixed(const QString &prefix, const QString &columns)
{
    return prefix + QString(columns).replace(QStringLiteral(", "), QStringLiteral(", ") + prefix);
}

// A condition on `d.doc_date` with only the bounds that are given, so that SQLite sees them and uses an index.
struct DateRange {
    QString sql;
    QVariantList values;
};

DateRange dateRange(const QDate &first, const QDate &last)
{
    DateRange range{QStringLiteral("1"), {}};
    QStringList conditions;
    if (first.isValid()) {
        conditions << QStringLiteral("d.doc_date >= ?");
        range.values << isoDate(first);
    }
    if (last.isValid()) {
        conditions << QStringLiteral("d.doc_date <= ?");
        range.values << isoDate(last);
    }
    if (!conditions.isEmpty())
        range.sql = conditions.join(QStringLiteral(" AND "));
    return range;
}

// A number, an amount or a rate that may be missing, NULL when it is.
template <typename T>
void bindOptional(RowValues &values, const std::optional<T> &value)
{
    if (!value)
        values.null();
    else if constexpr (std::is_same_v<T, qint64>)
        values.integer(*value);
    else if constexpr (std::is_same_v<T, Money>)
        values.integer(value->cents);
    else
        values.integer(value->micros);
}

// A stored "yyyy-MM-dd" date read straight from its bytes; anything else as `fromIsoDate` reads it.
QDate storedDate(QByteArrayView text)
{
    if (text.isEmpty())
        return QDate();
    const auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year > 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return fromIsoDate(QString::fromUtf8(text));
}

// Texts that few values take over many rows (codes, partners, user names, usual notes): each value is made once
// and shared by every row that has it.
class SharedTexts {
public:
    QString operator()(const SqlRow &row, int column)
    {
        if (row.isNull(column))
            return QString();
        const QByteArrayView bytes = row.utf8(column);
        const auto it = known_.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (it != known_.constEnd())
            return *it;
        const QString text = QString::fromUtf8(bytes);
        if (known_.size() < Limit)
            known_.insert(bytes.toByteArray(), text);
        return text;
    }

private:
    static constexpr qsizetype Limit = 4096;
    QHash<QByteArray, QString> known_;
};

std::optional<qint64> optionalInteger(const SqlRow &row, int column)
{
    return row.isNull(column) ? std::nullopt : std::optional<qint64>(row.integer(column));
}

Document readDocument(const SqlRow &row, SharedTexts &texts)
{
    Document d;
    d.id = row.integer(0);
    d.typeCode = texts(row, 1);
    d.kind = storedDocKind(texts(row, 2));
    d.number = row.text(3);
    d.date = storedDate(row.utf8(4));
    d.partnerId = row.integer(5);
    d.partnerName = texts(row, 6);
    d.basis = row.text(7);
    const QByteArrayView status = row.utf8(8);
    d.posted = QAnyStringView::equal(QUtf8StringView(status.data(), status.size()), docstatus::Posted);
    d.stornoOf = row.integer(9);
    d.hasStorno = row.integer(10) != 0;
    d.paid = row.integer(11) != 0;
    d.dueDate = storedDate(row.utf8(12));
    if (const auto base = optionalInteger(row, 13))
        d.vatBase = Money{*base};
    if (const auto amount = optionalInteger(row, 14))
        d.vatAmount = Money{*amount};
    if (const auto rate = optionalInteger(row, 15))
        d.vatRate = Decimal{*rate};
    d.createdBy = texts(row, 16);
    d.postedBy = texts(row, 17);
    return d;
}

// Reads the twelve line columns that follow `e.id` at position `idColumn`.
EntryLine readLine(const SqlRow &row, int idColumn, SharedTexts &texts)
{
    const int c = idColumn + 1;
    EntryLine line;
    line.debit = texts(row, c);
    line.credit = texts(row, c + 1);
    line.amount = Money{row.integer(c + 2)};
    line.note = texts(row, c + 3);
    line.partnerId = row.integer(c + 4);
    line.quantity = Decimal{row.integer(c + 5)};
    line.unit = texts(row, c + 6);
    line.currency = texts(row, c + 7);
    line.fxAmount = Money{row.integer(c + 8)};
    line.fxRate = Decimal{row.integer(c + 9)};
    line.itemId = row.integer(c + 10);
    line.employeeId = row.integer(c + 11);
    return line;
}

// The key a document is written with; a kind the table does not place is never written.
QString writtenKind(const Document &doc)
{
    const QString key = docKindKey(doc.kind);
    if (key.isEmpty())
        throw DbError(unplacedKind(doc.kind));
    return key;
}

} // namespace

qint64 DocumentRepository::insertDraft(const Document &doc, std::optional<qint64> numberSeq,
                                      const DraftStamp &stamp) const
{
    static const QString columns = QStringLiteral(
        "INSERT INTO documents (type_code, kind, number, number_seq, doc_date, partner_id, partner_label, basis, "
        "status, storno_of, due_date, paid, vat_base_cents, vat_amount_cents, vat_rate_micros, created_by, range_id");
    static const QString places = QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
    static const QString plain = columns + places + QLatin1Char(')');
    static const QString withExtras = columns + QStringLiteral(", ") + ExtrasColumns + places
        + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    RowWriter writer = db_.writer(stamp.extras ? withExtras : plain);
    RowValues values(writer, 1);
    values.text(doc.typeCode).text(writtenKind(doc)).textOrNull(doc.number);
    bindOptional(values, numberSeq);
    values.date(doc.date).id(doc.partnerId);
    doc.partnerId > 0 ? values.null() : values.textOrNull(doc.partnerName);
    values.notNullText(doc.basis).text(docstatus::Draft).id(doc.stornoOf).date(doc.dueDate).integer(doc.paid ? 1 : 0);
    bindOptional(values, doc.vatBase);
    bindOptional(values, doc.vatAmount);
    bindOptional(values, doc.vatRate);
    values.textOrNull(stamp.createdBy).id(stamp.rangeId);
    if (stamp.extras)
        bindExtras(values, *stamp.extras);
    const qint64 id = writer.run();
    insertLines(id, doc);
    return id;
}

void DocumentRepository::updateDraft(const Document &doc, const QList<int> &lineSources) const
{
    RowWriter writer = db_.writer(
        QStringLiteral("UPDATE documents SET type_code = ?, kind = ?, number = ?, doc_date = ?, partner_id = ?, "
                       "partner_label = ?, basis = ?, due_date = ?, vat_base_cents = ?, vat_amount_cents = ?, "
                       "vat_rate_micros = ? WHERE id = ? AND status = ?"));
    RowValues values(writer, 1);
    values.text(doc.typeCode).text(writtenKind(doc)).textOrNull(doc.number).date(doc.date).id(doc.partnerId);
    doc.partnerId > 0 ? values.null() : values.textOrNull(doc.partnerName);
    values.notNullText(doc.basis).date(doc.dueDate);
    bindOptional(values, doc.vatBase);
    bindOptional(values, doc.vatAmount);
    bindOptional(values, doc.vatRate);
    values.integer(doc.id).text(docstatus::Draft);
    writer.run();
    // The lines are written anew with new ids: a file attached to a line follows it, and goes back to the inbox
    // when that line is gone; a later document may take the old ids.
    QList<std::pair<qint64, qint64>> linked; // attachment, line number
    QSqlQuery q = db_.exec(QStringLiteral("SELECT l.attachment_id, e.line_no FROM attachment_links l JOIN entries e ON "
                                          "e.id = l.entity_id WHERE l.entity = 'entry' AND e.document_id = ?"),
                           {doc.id});
    while (q.next()) {
        const qint64 lineNo = q.value(1).toLongLong();
        linked.append({q.value(0).toLongLong(), lineSources.isEmpty() ? lineNo : followedLine(lineSources, lineNo)});
    }
    q.finish();
    db_.exec(QStringLiteral("DELETE FROM attachment_links WHERE entity = 'entry' AND entity_id IN (SELECT id FROM "
                            "entries WHERE document_id = ?)"),
             {doc.id});
    db_.exec(QStringLiteral("DELETE FROM entries WHERE document_id = ?"), {doc.id});
    insertLines(doc.id, doc);
    for (const auto &[attachment, line] : std::as_const(linked)) {
        if (line < 1)
            continue;
        db_.exec(QStringLiteral("INSERT OR IGNORE INTO attachment_links (attachment_id, entity, entity_id) SELECT ?, "
                                "'entry', id FROM entries WHERE document_id = ? AND line_no = ?"),
                 {attachment, doc.id, line});
    }
}

namespace {

const QString EntryColumns = QStringLiteral("document_id, line_no, debit_code, credit_code, amount_cents, note, "
                                            "partner_id, quantity_micros, unit, currency, fx_amount_cents, "
                                            "fx_rate_micros, item_id, employee_id");
constexpr int EntryValues = 14;
// The first columns of EntryColumns, which a plain journal line fills; the others it leaves NULL.
constexpr int PlainEntryValues = 7;
// The first columns of a plain line without a note or a partner.
constexpr int BareEntryValues = 5;

// Whether the line fills only the first PlainEntryValues columns.
bool plainLine(const EntryLine &line)
{
    return line.quantity.micros == 0 && line.currency.isEmpty() && line.itemId < 1 && line.employeeId < 1;
}

// The partner of a journal line: its own, else the document's.
qint64 entryPartner(const EntryLine &line, const Document &doc)
{
    return line.partnerId >= 1 ? line.partnerId : doc.partnerId;
}

// Binds the first `columns` values of one journal line in the order of EntryColumns; a line past the bound of
// money is refused, unless it turns round a line already stored (a storno's).
void bindEntry(RowValues &values, qint64 documentId, int lineNo, const EntryLine &line, const Document &doc,
               int columns = EntryValues)
{
    if (doc.stornoOf < 1 && !withinAmountBound(line.amount.cents))
        throw DbError(amountBoundRefusal(line.amount));
    values.integer(documentId).integer(lineNo).text(line.debit).text(line.credit).integer(line.amount.cents);
    if (columns == BareEntryValues)
        return;
    values.notNullText(line.note).id(entryPartner(line, doc));
    if (columns == PlainEntryValues)
        return;
    const bool hasQuantity = line.quantity.micros != 0;
    const bool hasCurrency = !line.currency.isEmpty();
    hasQuantity ? values.integer(line.quantity.micros) : values.null();
    hasQuantity && !line.unit.isEmpty() ? values.text(line.unit) : values.null();
    values.textOrNull(line.currency);
    hasCurrency ? values.integer(line.fxAmount.cents) : values.null();
    hasCurrency && line.fxRate.micros != 0 ? values.integer(line.fxRate.micros) : values.null();
    values.id(line.itemId).id(line.employeeId);
}

// "(?, ?), (?, ?)": `rows` groups of `columns` places.
QString valueRows(qsizetype rows, int columns)
{
    QString one = QStringLiteral("(?");
    for (int c = 1; c < columns; ++c)
        one += QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString text;
    text.reserve((one.size() + 2) * rows);
    for (qsizetype r = 0; r < rows; ++r) {
        if (r > 0)
            text += QStringLiteral(", ");
        text += one;
    }
    return text;
}

// `count` rows of one table, a batch per statement, each row's values bound by `row` straight into its batch; the
// statement of a whole batch and that of the shorter last one are each prepared once.
void insertRows(const Database &db, const QString &head, int columns, qsizetype count,
                const std::function<void(qsizetype, RowValues &)> &row)
{
    // Within SQLite's bound of 32,766 variables a statement.
    constexpr qsizetype Batch = 200;
    std::optional<RowWriter> whole;
    std::optional<RowWriter> last;
    for (qsizetype start = 0; start < count; start += Batch) {
        const qsizetype n = std::min(Batch, count - start);
        std::optional<RowWriter> &writer = n == Batch ? whole : last;
        if (!writer)
            writer.emplace(db.writer(head + valueRows(n, columns)));
        for (qsizetype i = 0; i < n; ++i) {
            RowValues values(*writer, int(i * columns) + 1);
            row(start + i, values);
        }
        writer->run();
    }
}

// The columns of a staged table that its written rows take, in the table's order: all but its key and record.
QString stagedColumns(const Database &db, const QString &table)
{
    QStringList names;
    db.each(QStringLiteral("SELECT name FROM pragma_table_info(?, 'temp') WHERE name NOT IN ('k', 'record') "
                           "ORDER BY cid"),
            {table}, [&](const SqlRow &row) { names << row.text(0); });
    return names.join(QStringLiteral(", "));
}

} // namespace

void DocumentRepository::insertLines(qint64 documentId, const Document &doc, int after) const
{
    // A plain line is written with its first columns alone; the file leaves the others NULL.
    static const QString plainInsert = QStringLiteral("INSERT INTO entries (")
        + EntryColumns.section(QStringLiteral(", "), 0, PlainEntryValues - 1)
        + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?)");
    static const QString insert = QStringLiteral("INSERT INTO entries (") + EntryColumns
        + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::optional<RowWriter> plainWriter;
    std::optional<RowWriter> fullWriter;
    int lineNo = after;
    for (const EntryLine &line : doc.lines) {
        const bool plain = plainLine(line);
        std::optional<RowWriter> &writer = plain ? plainWriter : fullWriter;
        if (!writer)
            writer.emplace(db_.writer(plain ? plainInsert : insert));
        RowValues values(*writer, 1);
        bindEntry(values, documentId, ++lineNo, line, doc, plain ? PlainEntryValues : EntryValues);
        const qint64 entryId = writer->run();
        for (const auto &[dimension, value] : line.dims) {
            db_.exec(QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (?, ?, ?)"),
                     {entryId, dimension, value});
        }
    }
}

void DocumentRepository::stageLineDrafts(const QList<Document> &docs, const QStringList &records) const
{
    // Where every draft or line leaves a column at the file's default (NULL, or a line's empty note), the column is
    // neither staged nor written from the staged table: the written rows take the default.
    bool plain = true;
    bool bare = true;
    bool partnered = false;
    bool due = false;
    qsizetype lineCount = 0;
    for (const Document &doc : docs) {
        if (doc.lines.isEmpty() || !doc.docLines.isEmpty() || !doc.number.isEmpty() || doc.stornoOf > 0)
            throw DbError(QStringLiteral("Документът не е чернова само от статии."));
        writtenKind(doc); // an unplaced kind refused before any line
        for (const EntryLine &line : doc.lines) {
            if (!line.dims.empty())
                throw DbError(QStringLiteral("Статия с аналитични измерения се записва с документа си."));
            if (!withinAmountBound(line.amount.cents))
                throw DbError(amountBoundRefusal(line.amount));
            plain = plain && plainLine(line);
            bare = bare && line.note.isEmpty() && entryPartner(line, doc) < 1;
        }
        partnered = partnered || doc.partnerId > 0;
        due = due || doc.dueDate.isValid();
        lineCount += doc.lines.size();
    }
    // Temporary tables of this connection: writing them takes no lock of the company file.
    QStringList columns = {QStringLiteral("type_code"), QStringLiteral("kind"), QStringLiteral("doc_date"),
                           QStringLiteral("partner_label"), QStringLiteral("basis")};
    if (partnered)
        columns << QStringLiteral("partner_id");
    if (due)
        columns << QStringLiteral("due_date");
    const QString documents = columns.join(QStringLiteral(", "));
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.staged_documents"));
    db_.exec(QStringLiteral("CREATE TEMP TABLE staged_documents (k INTEGER PRIMARY KEY, ") + documents
             + QStringLiteral(", record TEXT)"));
    insertRows(db_,
               QStringLiteral("INSERT INTO temp.staged_documents (k, ") + documents
                   + QStringLiteral(", record) VALUES "),
               int(columns.size()) + 2, docs.size(), [&](qsizetype i, RowValues &values) {
                   const Document &doc = docs.at(i);
                   values.integer(i + 1).text(doc.typeCode).text(writtenKind(doc)).date(doc.date);
                   doc.partnerId > 0 ? values.null() : values.textOrNull(doc.partnerName);
                   values.notNullText(doc.basis);
                   if (partnered)
                       values.id(doc.partnerId);
                   if (due)
                       values.date(doc.dueDate);
                   values.text(records.value(i));
               });
    // The lines in the order of their drafts; the draft's place in the file stands for its id until the drafts
    // are written.
    const int lineColumns = plain ? (bare ? BareEntryValues : PlainEntryValues) : EntryValues;
    qsizetype doc = 0;
    int lineNo = 0;
    const QString staged = EntryColumns.section(QStringLiteral(", "), 0, lineColumns - 1);
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.staged_entries"));
    db_.exec(QStringLiteral("CREATE TEMP TABLE staged_entries (") + staged + QStringLiteral(")"));
    insertRows(db_, QStringLiteral("INSERT INTO temp.staged_entries (") + staged + QStringLiteral(") VALUES "),
               lineColumns, lineCount, [&](qsizetype, RowValues &values) {
                   while (lineNo == docs.at(doc).lines.size()) {
                       ++doc;
                       lineNo = 0;
                   }
                   const Document &d = docs.at(doc);
                   bindEntry(values, doc + 1, lineNo + 1, d.lines.at(lineNo), d, lineColumns);
                   ++lineNo;
               });
}

QList<qint64> DocumentRepository::writeStagedDrafts(const QString &user, qsizetype *failed) const
{
    // No other connection writes inside the caller's transaction. The ids start after the table's sequence, so
    // that no deleted document's id (its files, its trail) is given again; SQLite moves the sequence on to the
    // largest id inserted.
    const qint64 base = db_.scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = "
                                                  "'documents'), 0), COALESCE((SELECT MAX(id) FROM documents), 0))"))
                            .toLongLong();
    const QVariantList stamp{base, docstatus::Draft, user.isEmpty() ? QVariant() : QVariant(user)};
    const QString columns = stagedColumns(db_, QStringLiteral("staged_documents"));
    const QString documents = QStringLiteral("INSERT INTO documents (id, ") + columns
                              + QStringLiteral(", status, created_by) SELECT ?1 + k, ") + columns
                              + QStringLiteral(", ?2, ?3 FROM temp.staged_documents");
    // The columns the lines were staged in, the first of EntryColumns.
    const QString staged = stagedColumns(db_, QStringLiteral("staged_entries"));
    QString lines = staged;
    lines.replace(QStringLiteral("document_id,"), QStringLiteral("?1 + document_id,"));
    const QString entries = QStringLiteral("INSERT INTO entries (") + staged + QStringLiteral(") SELECT ") + lines
                            + QStringLiteral(" FROM temp.staged_entries");
    const qint64 count = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.staged_documents")).toLongLong();
    try {
        db_.exec(documents + QStringLiteral(" ORDER BY k"), stamp);
        db_.exec(entries + QStringLiteral(" ORDER BY document_id, line_no"), {base});
    } catch (const DbError &) {
        // The refused statement changed nothing: the drafts go in one by one to find the first refused.
        if (failed) {
            db_.exec(QStringLiteral("DELETE FROM entries WHERE document_id > ?"), {base});
            db_.exec(QStringLiteral("DELETE FROM documents WHERE id > ?"), {base});
            for (qint64 k = 1; k <= count; ++k) {
                try {
                    db_.exec(documents + QStringLiteral(" WHERE k = ?4"), stamp + QVariantList{k});
                    db_.exec(entries + QStringLiteral(" WHERE document_id = ?2"), {base, k});
                } catch (const DbError &) {
                    *failed = qsizetype(k - 1);
                    throw;
                }
            }
        }
        throw;
    }
    db_.exec(QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) SELECT ?, record, "
                            "'document', ? + k FROM temp.staged_documents ORDER BY k"),
             {user, base});
    QList<qint64> ids;
    ids.reserve(count);
    for (qint64 k = 1; k <= count; ++k)
        ids.append(base + k);
    return ids;
}

void DocumentRepository::clearStagedDrafts() const
{
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.staged_documents"));
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.staged_entries"));
}

void DocumentRepository::replaceDocLines(qint64 documentId, const QList<DocLine> &lines, bool fresh) const
{
    if (!fresh)
        db_.exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ?"), {documentId});
    if (lines.isEmpty())
        return;
    // One statement bound value by value for all the lines, as the journal lines are written.
    RowWriter writer = db_.writer(QStringLiteral(
        "INSERT INTO document_lines (document_id, line_no, item_id, description, quantity_micros, unit, price_micros, "
        "discount_micros, base_cents, vat_rate_micros, vat_cents, deal_code, account_code, fx_base_cents, "
        "fx_vat_cents, deducts_doc_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int lineNo = 0;
    for (const DocLine &line : lines) {
        ++lineNo;
        if (!withinAmountBound(line.base.cents) || !withinAmountBound(line.vat.cents))
            throw DbError(amountBoundRefusal(withinAmountBound(line.base.cents) ? line.vat : line.base));
        RowValues values(writer, 1);
        values.integer(documentId).integer(lineNo).id(line.itemId).notNullText(line.description);
        values.integer(line.quantity.micros).notNullText(line.unit).integer(line.price.micros);
        values.integer(line.discount.micros).integer(line.base.cents).integer(line.vatRate.micros);
        values.integer(line.vat.cents).notNullText(line.dealCode).notNullText(line.account);
        if (line.fxBase.cents != 0 || line.fxVat.cents != 0)
            values.integer(line.fxBase.cents).integer(line.fxVat.cents);
        else
            values.null().null();
        values.id(line.deductsDocId);
        writer.run();
    }
}

void DocumentRepository::saveExtras(qint64 documentId, const DocExtras &extras) const
{
    static const QString sql = [] {
        QString sets = ExtrasColumns;
        sets.replace(QStringLiteral(","), QStringLiteral(" = ?,"));
        return QStringLiteral("UPDATE documents SET ") + sets + QStringLiteral(" = ? WHERE id = ? AND status = ?");
    }();
    RowWriter writer = db_.writer(sql);
    RowValues values(writer, 1);
    bindExtras(values, extras);
    values.integer(documentId).text(docstatus::Draft);
    writer.run();
}

void DocumentRepository::setPaid(qint64 documentId, bool paid) const
{
    db_.exec(QStringLiteral("UPDATE documents SET paid = ? WHERE id = ?"), {paid ? 1 : 0, documentId});
}

namespace {

// The first line of the document on an inactive account, as the refusal of its posting; empty when none is. A
// storno and a credit note of a whole invoice take back what stands on the accounts, and the year's close empties
// them: they may move an inactive account. So may a line between an old account of the account map and its new
// account, which moves the old one's balance over. The refusal names the new account only when a posted transfer
// that no reversal takes back made the account inactive.
QString inactiveAccountRefusal(const Database &db, const Document &doc)
{
    if (doc.stornoOf >= 1 || doc.typeCode == doctype::Closing)
        return {};
    static const QString sql =
        QStringLiteral("SELECT a.code, CASE WHEN EXISTS (SELECT 1 FROM transfer_accounts t JOIN documents td ON "
                       "td.id = t.document_id WHERE t.account_code = a.code AND td.status = ?2 AND ")
        + reversal::notReversed(QStringLiteral("td.id"))
        + QStringLiteral(") THEN COALESCE(m.new_code, '') ELSE '' END FROM entries e JOIN accounts a "
                         "ON a.code IN (e.debit_code, e.credit_code) AND a.active = 0 LEFT JOIN account_map m ON "
                         "m.old_code = a.code WHERE e.document_id = ?1 AND m.new_code IS NOT (CASE WHEN a.code = "
                         "e.debit_code THEN e.credit_code ELSE e.debit_code END) ORDER BY e.line_no, "
                         "a.code = e.credit_code LIMIT 1");
    QSqlQuery q = db.exec(sql, {doc.id, docstatus::Posted});
    if (!q.next())
        return {};
    const QString code = q.value(0).toString();
    const QString moved = q.value(1).toString();
    return moved.isEmpty()
        ? QStringLiteral("Сметка %1 е неактивна. По неактивна сметка не се осчетоводява.").arg(code)
        : QStringLiteral("Сметка %1 е неактивна: салдото ѝ е прехвърлено на %2. По неактивна сметка не се "
                         "осчетоводява.")
              .arg(code, moved);
}

} // namespace

void DocumentRepository::markPosted(const Document &doc, const QString &number, std::optional<qint64> numberSeq,
                                    const QString &user) const
{
    // Every posting passes here with all its lines written: a line on an inactive account refuses it whole.
    if (const QString refusal = inactiveAccountRefusal(db_, doc); !refusal.isEmpty())
        throw DbError(refusal);
    // Run at every posting: bound value by value.
    static const QString sql = QStringLiteral("UPDATE documents SET number = ?, number_seq = COALESCE(?, number_seq), "
                                              "status = ?, posted_by = ?, "
                                              "posted_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), "
                                              "posting_seq = ")
        + postingorder::next() + QStringLiteral(" WHERE id = ? AND status = ?");
    RowWriter post = db_.writer(sql);
    RowValues values(post, 1);
    values.text(number);
    bindOptional(values, numberSeq);
    values.text(docstatus::Posted).text(user).integer(doc.id).text(docstatus::Draft);
    post.run();
    if (post.changed() < 1)
        return;
    static const QString insert = QStringLiteral("INSERT INTO document_parties (document_id, ") + PartyColumns
        + QStringLiteral(") SELECT d.id, ");
    static const QString copied = insert + prefixed(QStringLiteral("s."), PartyColumns)
        + QStringLiteral(" FROM documents d JOIN document_parties s ON s.document_id = d.storno_of WHERE d.id = ?");
    static const QString now = insert + partiesNow();
    const auto keep = [&](const QString &sql) {
        RowWriter parties = db_.writer(sql);
        parties.bind(1, doc.id);
        parties.run();
        return parties.changed();
    };
    // A storno takes the kept parties of the document it reverses, when that kept them. A whole credit note also
    // names the invoice, but is issued on its own day to the parties as they are then.
    if (doc.stornoOf >= 1 && doc.typeCode == doctype::Storno && keep(copied) >= 1)
        return;
    keep(now);
}

bool DocumentRepository::isDuplicate(const QString &typeCode, qint64 partnerId, const QString &number,
                                     qint64 excludeId) const
{
    static const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? "
                                              "AND d.partner_id IS ? AND d.number = ? AND d.id <> ? AND ")
        + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');
    return db_.scalar(sql, {typeCode, idOrNull(partnerId), number, excludeId}).toBool();
}

bool DocumentRepository::protocolNames(qint64 partnerId, const QString &named) const
{
    static const QString sql =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? AND d.partner_id IS ? "
                       "AND d.related_doc_id IS NULL AND substr(d.basis, -length(?)) = ? AND ")
        + reversal::notReversed(QStringLiteral("d.id")) + QLatin1Char(')');
    return db_.scalar(sql, {doctype::ReverseCharge, idOrNull(partnerId), named, named}).toBool();
}

int DocumentRepository::draftCount(const QDate &first, const QDate &last) const
{
    const DateRange range = dateRange(first, last);
    // The drafts' own index: left to itself, the planner counts them over the index of every document.
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM documents d INDEXED BY documents_drafts WHERE ")
                          + docstatus::draftsIndexed(QStringLiteral("d")) + QStringLiteral(" AND ") + range.sql,
                      range.values)
        .toInt();
}

void DocumentRepository::deleteDraft(qint64 documentId) const
{
    if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents WHERE id = ? AND status = ?)"),
                    {documentId, docstatus::Draft})
             .toBool())
        return;
    // The files attached to the draft and its lines go back to the inbox: a later document may take the same ids.
    db_.exec(QStringLiteral("DELETE FROM attachment_links WHERE (entity = 'document' AND entity_id = ?1) OR (entity = "
                            "'entry' AND entity_id IN (SELECT id FROM entries WHERE document_id = ?1))"),
             {documentId});
    db_.exec(QStringLiteral("DELETE FROM documents WHERE id = ? AND status = ?"), {documentId, docstatus::Draft});
}

QList<Document> DocumentRepository::list(const QDate &first, const QDate &last) const
{
    // Three statements for the whole range, each read straight into the documents. The lines are read document
    // by document from the date range: CROSS JOIN keeps the documents outside, so that SQLite does not walk all
    // lines in their stored order, and they come in the documents' own order, so no sort and no lookup is
    // needed to put them in place.
    const DateRange range = dateRange(first, last);
    QList<Document> result;
    result.reserve(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM documents d WHERE ") + range.sql, range.values)
                       .toLongLong());
    SharedTexts texts;
    db_.each(SelectDocuments + QStringLiteral(" WHERE ") + range.sql + QStringLiteral(" ORDER BY d.doc_date, d.id"),
             range.values, [&](const SqlRow &row) {
                 result.append(readDocument(row, texts));
             });

    // Few lines have dimensions: they are read first, when the file has any, and looked up by entry.
    QHash<qint64, std::map<qint64, qint64>> dimsOf;
    if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry_dims WHERE entry_id > 0)")).toBool())
        db_.each(QStringLiteral("SELECT x.entry_id, x.dimension_id, x.value_id FROM documents d "
                                "CROSS JOIN entries e ON e.document_id = d.id CROSS JOIN entry_dims x "
                                "ON x.entry_id = e.id WHERE ")
                     + range.sql,
                 range.values,
                 [&](const SqlRow &row) { dimsOf[row.integer(0)][row.integer(1)] = row.integer(2); });

    // The documents are walked along with the lines; a line whose document is not ahead (the file changed
    // between the two reads) is looked up, and one of a document not read is left out.
    qsizetype at = 0;
    db_.each(QStringLiteral("SELECT e.document_id, ") + LineColumns
                 + QStringLiteral(" FROM documents d CROSS JOIN entries e ON e.document_id = d.id WHERE ") + range.sql
                 + QStringLiteral(" ORDER BY d.doc_date, d.id, e.line_no"),
             range.values, [&](const SqlRow &row) {
                 const qint64 documentId = row.integer(0);
                 if (at >= result.size() || result.at(at).id != documentId) {
                     qsizetype next = at;
                     while (next < result.size() && result.at(next).id != documentId)
                         ++next;
                     if (next == result.size()) {
                         next = 0;
                         while (next < at && result.at(next).id != documentId)
                             ++next;
                         if (next == at)
                             return;
                     }
                     at = next;
                 }
                 QList<EntryLine> &lines = result[at].lines;
                 lines.append(readLine(row, 1, texts));
                 if (!dimsOf.isEmpty())
                     lines.last().dims = dimsOf.take(row.integer(1));
             });
    return result;
}

std::optional<Document> DocumentRepository::load(qint64 documentId) const
{
    std::optional<Document> doc;
    SharedTexts texts;
    db_.each(SelectDocuments + QStringLiteral(" WHERE d.id = ?"), {documentId},
             [&](const SqlRow &row) { doc = readDocument(row, texts); });
    if (!doc)
        return std::nullopt;
    doc->lines = loadLines(documentId);
    doc->docLines = loadDocLines(documentId);
    doc->extras = loadExtras(documentId);
    return doc;
}

QList<EntryLine> DocumentRepository::loadLines(qint64 documentId) const
{
    QList<EntryLine> lines;
    QHash<qint64, qsizetype> indexOfEntry;
    SharedTexts texts;
    db_.each(QStringLiteral("SELECT ") + LineColumns
                 + QStringLiteral(" FROM entries e WHERE e.document_id = ? ORDER BY e.line_no"),
             {documentId}, [&](const SqlRow &row) {
                 indexOfEntry.insert(row.integer(0), lines.size());
                 lines.append(readLine(row, 0, texts));
             });
    db_.each(QStringLiteral("SELECT x.entry_id, x.dimension_id, x.value_id FROM entry_dims x "
                            "JOIN entries e ON e.id = x.entry_id WHERE e.document_id = ?"),
             {documentId}, [&](const SqlRow &row) {
                 const auto it = indexOfEntry.constFind(row.integer(0));
                 if (it != indexOfEntry.constEnd())
                     lines[*it].dims[row.integer(1)] = row.integer(2);
             });
    return lines;
}

QList<DocLine> DocumentRepository::loadDocLines(qint64 documentId) const
{
    QList<DocLine> lines;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT item_id, description, quantity_micros, unit, price_micros, "
                                          "discount_micros, base_cents, vat_rate_micros, vat_cents, deal_code, "
                                          "account_code, fx_base_cents, fx_vat_cents, COALESCE(deducts_doc_id, 0) "
                                          "FROM document_lines WHERE document_id = ? ORDER BY line_no"),
                           {documentId});
    while (q.next()) {
        DocLine line;
        line.itemId = q.value(0).toLongLong();
        line.description = q.value(1).toString();
        line.quantity = Decimal{q.value(2).toLongLong()};
        line.unit = q.value(3).toString();
        line.price = Decimal{q.value(4).toLongLong()};
        line.discount = Decimal{q.value(5).toLongLong()};
        line.base = Money{q.value(6).toLongLong()};
        line.vatRate = Decimal{q.value(7).toLongLong()};
        line.vat = Money{q.value(8).toLongLong()};
        line.dealCode = q.value(9).toString();
        line.account = q.value(10).toString();
        line.fxBase = Money{q.value(11).toLongLong()};
        line.fxVat = Money{q.value(12).toLongLong()};
        line.deductsDocId = q.value(13).toLongLong();
        lines.append(std::move(line));
    }
    return lines;
}

DocParties DocumentRepository::parties(qint64 documentId) const
{
    DocParties out;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT ") + PartyColumns
                               + QStringLiteral(" FROM document_parties WHERE document_id = ?"),
                           {documentId});
    out.issued = q.next();
    if (!out.issued) {
        q = db_.exec(QStringLiteral("SELECT ") + partiesNow(), {documentId});
        if (!q.next())
            return out;
    }
    const auto text = [&q](int column) { return q.value(column).toString(); };
    // Kept without an IBAN (posted before the IBAN was kept, or while the company had none): the company's now.
    const QString iban = !out.issued || !q.value(13).isNull()
                             ? text(13)
                             : db_.scalar(QStringLiteral("SELECT COALESCE(iban, '') FROM company WHERE id = 1")).toString();
    out.company = {text(0), text(1), text(2), text(3), {}, {}, {}, text(4), iban};
    out.partner = {text(5), text(6), text(7), text(8), text(9), text(10), text(11), {}, {}};
    out.language = text(12);
    return out;
}

DocExtras DocumentRepository::loadExtras(qint64 documentId) const
{
    DocExtras extras;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT tax_event_date, vat_basis, related_doc_id, note_reason, place, "
                                          "payment_method, composer, recipient, currency, fx_rate_micros, "
                                          "fx_base_cents, fx_vat_cents, cash_vat FROM documents WHERE id = ?"),
                           {documentId});
    if (!q.next())
        return extras;
    extras.taxEventDate = fromIsoDate(q.value(0).toString());
    extras.vatBasis = q.value(1).toString();
    extras.relatedDocId = q.value(2).toLongLong();
    extras.noteReason = q.value(3).toString();
    extras.place = q.value(4).toString();
    extras.paymentMethod = q.value(5).toString();
    extras.composer = q.value(6).toString();
    extras.recipient = q.value(7).toString();
    extras.currency = q.value(8).toString();
    extras.fxRate = Decimal{q.value(9).toLongLong()};
    extras.fxBase = Money{q.value(10).toLongLong()};
    extras.fxVat = Money{q.value(11).toLongLong()};
    extras.cashVat = q.value(12).toLongLong() != 0;
    return extras;
}

QString DocumentRepository::kindOf(qint64 documentId) const
{
    return db_.scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {documentId}).toString();
}

QString DocumentRepository::reversalType(qint64 documentId) const
{
    return db_.scalar(QStringLiteral("SELECT ") + reversal::standingType(QStringLiteral("?")), {documentId}).toString();
}

QString DocumentRepository::reference(qint64 documentId) const
{
    QSqlQuery q =
        db_.exec(QStringLiteral("SELECT type_code, COALESCE(number, '') FROM documents WHERE id = ?"), {documentId});
    if (!q.next())
        return {};
    return referenceOrDraft(q.value(0).toString(), q.value(1).toString());
}

} // namespace tuvel
