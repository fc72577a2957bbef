/*
 * Manages the numbers documents receive: extra ranges for a document type and the starting number
 * of a main series. Each change runs inside a transact call that first checks the user's right,
 * then validates the input against what is stored, and finally writes the row and an audit entry.
 * A type may number from another type's series, so several queries resolve its code to the series
 * owner first. The rules keep new numbers clear of those already given out: ranges of a type don't
 * overlap, and a main series can't be restarted once it has numbered a document.
 */
#include "numbering.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/textbound.h"
#include "support.h"

#include <algorithm>

namespace tuvel {

namespace {

// Each of the three changing methods asks for this right before it looks at its arguments.
const QString Right = rights::NomManage;
// Audit entries for ranges and for main series are filed under this same entity; those for ranges
// also carry the range's id.
const QString Entity = QStringLiteral("doc_series");

// Whether any document numbered in the series carries a number, from the main series or a range.
const QString SeriesDocuments = QStringLiteral(
    "FROM documents d JOIN doc_types t ON t.code = d.type_code "
    "WHERE COALESCE(t.series, t.code) = ? AND d.number_seq IS NOT NULL");

} // namespace

// The database is kept by reference, so it must outlive the service.
NumberingService::NumberingService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

OpResult NumberingService::addRange(const QString &typeCode, const QString &name, qint64 firstNo,
                                    qint64 lastNo) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);

        const QString type = typeCode.trimmed();
        QSqlQuery q = db_.exec(
            QStringLiteral("SELECT numbering, pad_width, COALESCE(series, '') FROM doc_types WHERE code = ?"), {type});
        // An unknown code, a type without automatic numbering and a type that borrows another's
        // series are all refused with the same message. Ranges therefore belong to the owner of a
        // series.
        if (!q.next() || q.value(0).toString() != docnumbering::Auto || !q.value(2).toString().isEmpty())
            return fail(QStringLiteral("Допълнителна серия се задава за вид документ със собствена автоматична "
                                       "номерация."));
        const int padWidth = q.value(1).toInt();
        // Only one row is needed, so the query is ended here and doesn't stay active during the
        // checks and the insert. The pad width has to be copied out before this.
        q.finish();

        const QString rangeName = name.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Името на серията"), rangeName, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (rangeName.isEmpty())
            return fail(QStringLiteral("Въведете име на серията, например обекта, който я ползва."));
        if (firstNo < 1 || lastNo < firstNo)
            return fail(QStringLiteral("Въведете първи и последен номер; последният не е по-малък от първия."));
        // The last number is the longest, so checking it covers the whole range. With a width of
        // 10, 9999999999 passes and 10000000000 is refused; a width of 0 sets no limit.
        if (padWidth > 0 && QString::number(lastNo).size() > padWidth)
            return fail(QStringLiteral("Номерата на %1 са до %2 цифри.").arg(type, QString::number(padWidth)));
        // Switched-off ranges count here and in the overlap check too, since they can be switched
        // on again.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges WHERE type_code = ? AND name = ?)"),
                       {type, rangeName})
                .toBool())
            return fail(QStringLiteral("Вече има серия „%1“ за %2.").arg(rangeName, type));
        // Two ranges overlap when each starts no later than the other ends, which is why the last
        // number is bound before the first. Against an existing 1000–1999, a new 1999–2500 is
        // refused and 2000–2500 passes.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_number_ranges "
                                      "WHERE type_code = ? AND first_no <= ? AND last_no >= ?)"),
                       {type, lastNo, firstNo})
                .toBool())
            return fail(QStringLiteral("Номерата се застъпват с друга серия на %1.").arg(type));

        const QVariant seriesNext =
            db_.scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = ?"), {type});
        const qint64 seriesFloor = seriesNext.isValid() ? seriesNext.toLongLong() - 1 : -1;
        const qint64 usedFloor =
            db_.scalar(QStringLiteral("SELECT COALESCE(MAX(d.number_seq), 0) ") + SeriesDocuments, {type})
                .toLongLong();
        // The higher of the two limits decides. If the main series stands at 51 but a document
        // already carries 80, the floor is 80 and 81 is the lowest first number accepted. Without
        // a series row the -1 gives way to the highest used number, which is 0 when there is none.
        const qint64 floor = std::max(seriesFloor, usedFloor);
        if (firstNo <= floor)
            return fail(QStringLiteral("Първият номер трябва да е над използваните досега (%1) и над следващия "
                                       "номер на основната серия.")
                            .arg(floor));

        // The first number is bound twice, because the range's next number starts out equal to it.
        const qint64 id = db_.exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, "
                                                  "last_no) VALUES (?, ?, ?, ?, ?)"),
                                   {type, rangeName, firstNo, firstNo, lastNo})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db_, user_,
                   QStringLiteral("Нова серия „%1“ за %2: %3–%4")
                       .arg(rangeName, type, QString::number(firstNo), QString::number(lastNo)),
                   Entity, id);
        return OpResult{id, {}};
    });
}

OpResult NumberingService::setRangeActive(qint64 rangeId, bool on) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        // The name serves both as proof that the range exists and as text for the audit entry.
        const QString name =
            db_.scalar(QStringLiteral("SELECT name FROM doc_number_ranges WHERE id = ?"), {rangeId}).toString();
        if (name.isEmpty())
            return fail(QStringLiteral("Няма такава серия."));

        // Only the flag changes; next_no is left alone, so a range switched on again keeps its
        // position.
        db_.exec(QStringLiteral("UPDATE doc_number_ranges SET active = ? WHERE id = ?"), {on ? 1 : 0, rangeId});
        writeAudit(db_, user_,
                   QStringLiteral("Серия „%1“ е %2")
                       .arg(name, on ? QStringLiteral("включена") : QStringLiteral("изключена")),
                   Entity, rangeId);
        return OpResult{rangeId, {}};
    });
}

OpResult NumberingService::setNextNumber(const QString &typeCode, qint64 next) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);

        // Finds the series the type really numbers from: if type B shares the series of A, the
        // result is A. The inner join gives nothing for an unknown code or a type without a series
        // row, and both end in the refusal below.
        const QString series =
            db_.scalar(QStringLiteral("SELECT s.type_code FROM doc_types t "
                                      "JOIN doc_series s ON s.type_code = COALESCE(t.series, t.code) WHERE t.code = ?"),
                       {typeCode.trimmed()})
                .toString();
        if (series.isEmpty())
            return fail(QStringLiteral("%1 няма автоматична номерация.").arg(typeCode));
        if (next < 1 || next > 9999999999LL)
            return fail(QStringLiteral("Номерът трябва да е от 1 до 9999999999."));
        // Checked for the whole series, so a numbered document of any type that shares it blocks
        // the change, not just one of the type passed in.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 ") + SeriesDocuments + QStringLiteral(")"), {series})
                .toBool())
            return fail(QStringLiteral("Поредицата %1 вече има осчетоводени документи. Номерацията продължава без "
                                       "пропуски.")
                            .arg(series));

        DocumentRepository(db_).setNextNumber(series, next);
        // The audit names the resolved series, which may differ from the code passed in. No id is
        // given, since the series is identified by its code.
        writeAudit(db_, user_, QStringLiteral("Начален номер на %1: %2").arg(series, QString::number(next)), Entity);
        return {};
    });
}

QList<NumberRange> NumberingService::ranges(const QString &typeCode, bool activeOnly) const
{
    const QString type = typeCode.trimmed();
    // The bound flags switch the conditions off: 1 for an empty code lets all types through, and 0
    // for activeOnly admits inactive ranges. A type that shares a series gets the owner's ranges;
    // an unknown code resolves to NULL, which matches nothing, so the list is empty.
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT id, type_code, name, first_no, next_no, last_no, active FROM doc_number_ranges "
                       "WHERE (? = 1 OR type_code = (SELECT COALESCE(series, code) FROM doc_types WHERE code = ?)) "
                       "AND (? = 0 OR active = 1) ORDER BY type_code, first_no"),
        {type.isEmpty() ? 1 : 0, type, activeOnly ? 1 : 0});
    QList<NumberRange> list;
    while (q.next()) {
        list << NumberRange{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toLongLong(),
                            q.value(6).toInt() == 1};
    }
    return list;
}


QList<NumberingService::TypeNumbering> NumberingService::typeNumbering() const
{
    QList<TypeNumbering> result;
    // The left join keeps types without a series row, with 0 as their next number. The values are
    // read by position, so the column order must match the fields of TypeNumbering.
    QSqlQuery q = db_.exec(QStringLiteral(
        "SELECT t.code, t.name, t.numbering, t.journal, t.pad_width, COALESCE(t.series, ''), COALESCE(s.next_no, 0) "
        "FROM doc_types t LEFT JOIN doc_series s ON s.type_code = COALESCE(t.series, t.code) ORDER BY t.rowid"));
    while (q.next())
        result.append(TypeNumbering{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toInt(), q.value(5).toString(),
                                    q.value(6).toLongLong()});
    return result;
}


// Looks up the code exactly as given, without following a shared series as setNextNumber does. For
// a type that borrows a series, pass the owner's code.
qint64 NumberingService::seriesNext(const QString &typeCode) const
{
    return db_.scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = ?"), {typeCode}).toLongLong();
}

} // namespace tuvel
