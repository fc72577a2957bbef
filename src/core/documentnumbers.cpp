// The document types and the numbering of their series.

#include "documentrepository.h"

#include "database.h"
#include "doctypes.h"
#include "sqlvalues.h"
#include "statementcache.h"

namespace tuvel {

namespace {

// Reads by position, so the order here has to follow the column list of `SelectDocTypes`.
DocType readDocType(const QSqlQuery &q)
{
    DocType t;
    t.code = q.value(0).toString();
    t.name = q.value(1).toString();
    t.kind = q.value(2).toString();
    t.journal = q.value(3).toString();
    t.numbering = q.value(4).toString();
    t.padWidth = q.value(5).toInt();
    return t;
}

const QString SelectDocTypes = QStringLiteral("SELECT code, name, kind, journal, numbering, pad_width FROM doc_types");

// The series key of a type: the type whose series it shares, else its own code.
QString seriesOf(const Database &db, const QString &typeCode)
{
    // The prefix keeps this entry apart from the one `docType` remembers for the same code. If the
    // row of "КИ" names "ФА" as its series, the key is "ФА" and both types draw on one counter;
    // with a NULL series the code itself comes back.
    const QString key = db.remembered<QString>(QStringLiteral("series\n") + typeCode, [&] {
        return db.scalar(QStringLiteral("SELECT COALESCE(series, code) FROM doc_types WHERE code = ?"), {typeCode})
            .toString();
    });
    // An unknown type has no row and yields empty text; its own code then serves as the key, and
    // the search for the series reports the failure.
    return key.isEmpty() ? typeCode : key;
}

// The next number of the series `key` of the type.
qint64 nextOfSeries(const Database &db, const QString &typeCode, const QString &key)
{
    const QVariant next = db.scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = ?"), {key});
    // The lookup goes by the series key, but the message names the type the caller asked for.
    if (!next.isValid())
        throw DbError(QStringLiteral("Видът документ %1 няма серия за номерация.").arg(typeCode));
    return next.toLongLong();
}

} // namespace

std::optional<DocType> DocumentRepository::docType(const QString &code) const
{
    const auto read = [&]() -> std::optional<DocType> {
        QSqlQuery q = db_.exec(SelectDocTypes + QStringLiteral(" WHERE code = ?"), {code});
        if (!q.next())
            return std::nullopt;
        return readDocType(q);
    };
    // That no such type exists is a result like any other here: the reader returns an empty
    // optional instead of throwing.
    return db_.remembered<std::optional<DocType>>(QStringLiteral("document type\n") + code, read);
}

QList<DocType> DocumentRepository::docTypes() const
{
    QList<DocType> types;
    QSqlQuery q = db_.exec(SelectDocTypes + QStringLiteral(" ORDER BY rowid"));
    while (q.next())
        types.append(readDocType(q));
    return types;
}

qint64 DocumentRepository::peekNextNumber(const QString &typeCode) const
{
    // Reads the main series alone and reserves nothing. `takeNextNumber` may still give another
    // number, from a range, or refuse this one because it falls in a range.
    return nextOfSeries(db_, typeCode, seriesOf(db_, typeCode));
}

// A `rangeId` of 1 or more takes the number from that range, anything lower from the main series
// of the type. Either way the counter holds the next number to give: at 41 the call returns 41 and
// leaves 42.
qint64 DocumentRepository::takeNextNumber(const QString &typeCode, qint64 rangeId) const
{
    const QString key = seriesOf(db_, typeCode);
    if (rangeId >= 1) {
        // The range has to belong to the type's series key, not to the type itself, so types that
        // share a series share its ranges too.
        QSqlQuery q = db_.exec(
            QStringLiteral("SELECT name, next_no, last_no FROM doc_number_ranges WHERE id = ? AND type_code = ?"),
            {rangeId, key});
        if (!q.next())
            throw DbError(QStringLiteral("Серията за номерация не е за документи %1.").arg(typeCode));
        const QString name = q.value(0).toString();
        const qint64 next = q.value(1).toLongLong();
        const qint64 last = q.value(2).toLongLong();
        // The values are copied out by now; finishing the query releases its read of the table
        // before the update below writes to it.
        q.finish();
        // The last number is still given: with both at 99 the call returns 99 and moves the
        // counter to 100, and the next call is refused.
        if (last < next) {
            throw DbError(QStringLiteral("Серията „%1“ е изчерпана: последният ѝ номер е %2.")
                              .arg(name, QString::number(last)));
        }
        db_.exec(QStringLiteral("UPDATE doc_number_ranges SET next_no = next_no + 1 WHERE id = ?"), {rangeId});
        return next;
    }
    // A file without ranges has no range for the number to fall in.
    const bool ranged = db_.remembered<bool>(QStringLiteral("number ranges"), [&] {
        // Asked for the whole file, not for this type: a range of any other type is enough to take
        // the longer statement below.
        return db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges)")).toBool();
    });
    if (!ranged) {
        std::optional<qint64> taken;
        // RETURNING sees the row after the update, hence the minus one. When no row matches, the
        // callback does not run and `taken` stays empty, which is how a missing series is noticed.
        db_.each(QStringLiteral("UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ? RETURNING next_no - 1"),
                 {key}, [&](const SqlRow &q) { taken = q.integer(0); });
        if (!taken)
            throw DbError(QStringLiteral("Видът документ %1 няма серия за номерация.").arg(typeCode));
        return *taken;
    }
    // The number taken and the first range it falls in, in the one statement that takes it. The first range is
    // found by MIN(id): an ORDER BY would sort in a temporary b-tree at every number.
    std::optional<qint64> taken;
    QVariant clash;
    // A range claims its whole span, both ends included, whether or not its numbers have been
    // given yet. With the main series at 1000 and a range from 1000 to 1099, the number taken is
    // 1000 and the range's name comes back with it. COALESCE gives a range without a name an empty
    // text, since NULL has to mean that no range holds the number.
    db_.each(QStringLiteral("UPDATE doc_series SET next_no = next_no + 1 WHERE type_code = ? RETURNING next_no - 1, "
                            "(SELECT COALESCE(r.name, '') FROM doc_number_ranges r WHERE r.id = (SELECT MIN(f.id) "
                            "FROM doc_number_ranges f WHERE f.type_code = doc_series.type_code "
                            "AND doc_series.next_no - 1 BETWEEN f.first_no AND f.last_no))"),
             {key}, [&](const SqlRow &q) {
                 taken = q.integer(0);
                 clash = q.isNull(1) ? QVariant() : QVariant(q.text(1));
             });
    if (!taken)
        throw DbError(QStringLiteral("Видът документ %1 няма серия за номерация.").arg(typeCode));
    if (!clash.isNull()) {
        // The number is not taken: the series stays as it was.
        db_.exec(QStringLiteral("UPDATE doc_series SET next_no = next_no - 1 WHERE type_code = ?"), {key});
        throw DbError(QStringLiteral("Основната серия на %1 стигна до номерата на серия „%2“. Задайте нова серия.")
                          .arg(typeCode, clash.toString()));
    }
    return *taken;
}

// A note tries the range of the document it corrects, then the main series, then the active range
// with the lowest first number. If none can give a number, `range` keeps the document's own value
// and `takeNextNumber` throws the error that fits it.
qint64 DocumentRepository::takeNoteNumber(const QString &typeCode, qint64 noteId, qint64 documentId) const
{
    const QString key = seriesOf(db_, typeCode);
    qint64 range = rangeOf(documentId);
    // The document's range serves only if it belongs to the note's series and has numbers left. It
    // need not be active, unlike the spare range chosen further down.
    const bool ownFree =
        range >= 1
        && db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges WHERE id = ? AND type_code = ? "
                                     "AND next_no <= last_no)"),
                      {range, key})
               .toBool();
    if (!ownFree) {
        // Looks ahead for the clash that `takeNextNumber` would refuse: the main series is free
        // only when its next number lies in no range of that series. A series that does not exist
        // is not free either.
        const bool mainFree =
            db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_series s WHERE s.type_code = ? AND NOT EXISTS "
                                      "(SELECT 1 FROM doc_number_ranges r WHERE r.type_code = s.type_code "
                                      "AND s.next_no BETWEEN r.first_no AND r.last_no))"),
                       {key})
                .toBool();
        const QVariant spare =
            mainFree ? QVariant()
                     : db_.scalar(QStringLiteral("SELECT id FROM doc_number_ranges WHERE type_code = ? AND active = 1 "
                                                 "AND next_no <= last_no ORDER BY first_no LIMIT 1"),
                                  {key});
        if (mainFree)
            range = 0;
        else if (spare.isValid())
            range = spare.toLongLong();
    }
    // The number is taken first: if that throws, the note's stored range has not been touched.
    const qint64 taken = takeNextNumber(typeCode, range);
    // The note keeps the range its number came from, as a document numbered from it does.
    setRange(noteId, range);
    return taken;
}

// Expects the series key itself and does not resolve a type to the series it shares. A key without
// a row changes nothing and raises no error here.
void DocumentRepository::setNextNumber(const QString &seriesKey, qint64 next) const
{
    db_.exec(QStringLiteral("UPDATE doc_series SET next_no = ? WHERE type_code = ?"), {next, seriesKey});
}

void DocumentRepository::setRange(qint64 documentId, qint64 rangeId) const
{
    // The status test keeps a posted document's range as it is, so a note has to be a draft still
    // when its number is taken.
    db_.exec(QStringLiteral("UPDATE documents SET range_id = ? WHERE id = ? AND status = ?"),
             {idOrNull(rangeId), documentId, docstatus::Draft});
}

qint64 DocumentRepository::rangeOf(qint64 documentId) const
{
    // A document without a range and one that does not exist both give 0, which `takeNextNumber`
    // reads as the main series.
    return db_.scalar(QStringLiteral("SELECT COALESCE(range_id, 0) FROM documents WHERE id = ?"), {documentId})
        .toLongLong();
}

} // namespace tuvel
