/*
 * Checks the company database and its attachment store against a fixed list of rules and mends the
 * breaches that have an automatic repair. run() turns each rule into an IntegrityCheck with a
 * title, a verdict, a detail to show and, for some failures, a repair key. repair() takes that key
 * back ("series", "periods", "contents" or "pending"), so a key set in a check must have a branch
 * there with the same spelling. numbering() and the "series" branch share one rule on which
 * numbers belong to a range and which to the default series; change both together, or a repair
 * will no longer clear what the check reports. A repair that succeeds ends in one audit entry.
 */
#include "integrity.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/ledger.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/statementcache.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "support.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

namespace {

// The detail of a check that passed. The check of the audit trail's triggers is the exception: it
// shows the number of records instead.
const QString Passed = QStringLiteral("Изпълнено ✓");

// A check that passes when the query counts nothing; else it names the count: `one` after 1, `many` after others.
IntegrityCheck counted(const Database &db, const QString &title, const QString &sql, const QString &one,
                       const QString &many, const QString &repairKey = {}, const QVariantList &values = {})
{
    const qint64 n = db.scalar(sql, values).toLongLong();
    if (n == 0)
        return {title, true, Passed, {}};
    // The repair key goes out only with a failure, so a check that passed offers no repair.
    return {title, false, countOf(n, one, many), repairKey};
}

// A row of doc_number_ranges with a tally of the document numbers found inside it. The limits
// firstNo and lastNo both belong to the range, and nextNo is the number to be given next.
struct Range {
    QString name;
    qint64 firstNo = 0, nextNo = 0, lastNo = 0;
    int count = 0;
    // Meaningful only when count is above 0; until then both hold 0, which is not a number that
    // was found.
    qint64 minNo = 0, maxNo = 0;
};

// Gaps and repeats in each default series, next numbers already used, ranges that are not consecutive.
IntegrityCheck numbering(const Database &db)
{
    const QString title = QStringLiteral("Номерацията на документите е без пропуски и дублиране");
    QList<std::pair<QString, qint64>> series;
    // The rows are gathered first and examined afterwards, so the queries made for each series do
    // not run inside the callback of this one.
    db.each(QStringLiteral("SELECT type_code, next_no FROM doc_series ORDER BY type_code"), {},
            [&](const SqlRow &r) { series.append({r.text(0), r.integer(1)}); });
    QStringList problems;
    bool repairable = false;
    for (const auto &[code, next] : series) {
        QList<qint64> numbers;
        // Types that name the same series are numbered together, and a type without one is a
        // series under its own code. Two types sharing a series may thus hold 1, 3 and 2 between
        // them without a gap. Documents with no number yet are left out, and the ascending order
        // is what the comparison with the previous number below relies on.
        db.each(QStringLiteral("SELECT d.number_seq FROM documents d JOIN doc_types t ON t.code = d.type_code WHERE "
                               "COALESCE(t.series, t.code) = ? AND d.number_seq IS NOT NULL ORDER BY d.number_seq"),
                {code}, [&](const SqlRow &r) { numbers.append(r.integer(0)); });
        QList<Range> ranges;
        db.each(QStringLiteral("SELECT name, first_no, next_no, last_no FROM doc_number_ranges WHERE type_code = ?"),
                {code}, [&](const SqlRow &r) {
                    ranges.append(Range{r.text(0), r.integer(1), r.integer(2), r.integer(3)});
                });
        qint64 gaps = 0, duplicates = 0, last = 0;
        bool any = false;
        for (const qint64 n : std::as_const(numbers)) {
            // The iterator is not const because the tally is written into the range that was
            // found. Of overlapping ranges, the first one read gets the number.
            const auto range = std::find_if(ranges.begin(), ranges.end(),
                                            [&](const Range &g) { return g.firstNo <= n && n <= g.lastNo; });
            if (range != ranges.end()) {
                // The first number has to set both bounds: compared with the initial 0, the
                // minimum would stay at 0 for good.
                range->minNo = range->count == 0 ? n : std::min(range->minNo, n);
                range->maxNo = range->count == 0 ? n : std::max(range->maxNo, n);
                ++range->count;
                // A number of a range must not touch `last`. With 1, 2, 3 in the default series
                // and 100 in a range, counting 100 here would report 96 missing numbers.
                continue;
            }
            // Nothing is compared for the first number, so a series that starts at 5 has no gap
            // before it. For 3, 4, 7, 7 the step from 4 to 7 adds 7 - 4 - 1 = 2 gaps, and the
            // second 7 adds one repeat.
            if (any && n > last + 1)
                gaps += n - last - 1;
            else if (any && n == last)
                ++duplicates;
            last = n;
            any = true;
        }
        if (gaps > 0)
            problems << QStringLiteral("%1: %2").arg(
                code, countOf(gaps, QStringLiteral("пропуснат номер"), QStringLiteral("пропуснати номера")));
        if (duplicates > 0)
            problems << QStringLiteral("%1: %2").arg(
                code, countOf(duplicates, QStringLiteral("повторен номер"), QStringLiteral("повторени номера")));
        // `last` is the largest number outside the ranges, thanks to the order of the query. If it
        // is 8 and the next number is also 8, the series would give out 8 again. Gaps and repeats
        // in the default series get no repair key, since moving the next number cannot undo them.
        if (any && last >= next) {
            problems << QStringLiteral("%1: следващият номер %2 вече е използван").arg(code, QString::number(next));
            repairable = true;
        }
        for (const Range &g : std::as_const(ranges)) {
            // A used range must have given out the numbers from firstNo up to just before nextNo:
            // with 100 first and 103 next, that takes 3 numbers, the smallest 100 and the largest
            // 102. A range with no documents must still have its next number at the first one.
            const bool consecutive = g.count > 0 ? g.count == g.nextNo - g.firstNo && g.minNo == g.firstNo
                                                       && g.maxNo == g.nextNo - 1
                                                 : g.nextNo == g.firstNo;
            if (!consecutive) {
                problems << QStringLiteral("%1, серия „%2“: номерата не са последователни").arg(code, g.name);
                repairable = true;
            }
        }
    }
    if (problems.isEmpty())
        return {title, true, Passed, {}};
    // One key covers the default series and the ranges, because the repair goes through both.
    return {title, false, problems.join(QStringLiteral("; ")), repairable ? QStringLiteral("series") : QString()};
}

// Asks the ledger for the difference between debit and credit openings of each year that has
// opening rows, and lists the years where it is not zero. There is no repair key: which balance is
// wrong is for a person to decide.
IntegrityCheck openings(const Database &db)
{
    const QString title = QStringLiteral("Началните салда са равни по дебит и кредит");
    QList<int> years;
    db.each(QStringLiteral("SELECT DISTINCT fiscal_year FROM opening_balances ORDER BY fiscal_year"), {},
            [&](const SqlRow &r) { years.append(int(r.integer(0))); });
    QStringList problems;
    for (const int year : std::as_const(years)) {
        // The difference is tested in whole cents, so no rounding tolerance is needed.
        const Money difference = Ledger(db).openingDifference(year);
        if (difference.cents != 0)
            problems << QStringLiteral("%1 г.: %2").arg(year).arg(difference.toString());
    }
    if (problems.isEmpty())
        return {title, true, Passed, {}};
    return {title, false, problems.join(QStringLiteral("; ")), {}};
}

// Every live attached file has its content in the store, and no destroyed one has it still.
IntegrityCheck contents(const Database &db)
{
    const QString title = QStringLiteral("Съдържанието на прикачените файлове е в хранилището до фирмения файл");
    // No user is passed because the service is only asked for counts here; repair() creates its
    // own with the user.
    const AttachmentService files(db, {});
    const qint64 missing = files.missingContent();
    const qsizetype leftover = files.leftoverContents().size();
    QStringList problems;
    if (missing > 0)
        problems << QStringLiteral("%1 %2; върнете файла „…orx-files“ от копие")
                        .arg(countOf(missing, QStringLiteral("файл"), QStringLiteral("файла")),
                             nounFor(missing, QStringLiteral("липсва"), QStringLiteral("липсват")));
    if (leftover > 0)
        problems << QStringLiteral("%1 още %2 в хранилището")
                        .arg(countOf(leftover, QStringLiteral("унищожен файл"), QStringLiteral("унищожени файла")),
                             nounFor(leftover, QStringLiteral("е"), QStringLiteral("са")));
    if (problems.isEmpty())
        return {title, true, Passed, {}};
    // The key is given for missing contents too, though only leftovers can be deleted; repair()
    // then answers with what to restore from a copy.
    return {title, false, problems.join(QStringLiteral("; ")), QStringLiteral("contents")};
}

} // namespace

QList<IntegrityCheck> IntegrityService::run() const
{
    QList<IntegrityCheck> checks;
    // SQLite answers with the single word "ok" for a sound file; any other answer describes the
    // damage and is shown as it stands.
    const QString integrity = db_.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    checks.append({QStringLiteral("Файлът на базата е цял (SQLite integrity_check)"), integrity == QLatin1String("ok"),
                   integrity == QLatin1String("ok") ? Passed : integrity, {}});

    qint64 broken = 0;
    db_.each(QStringLiteral("PRAGMA foreign_key_check"), {}, [&](const SqlRow &) { ++broken; });
    checks.append(
        {QStringLiteral("Връзките между таблиците са валидни"),
         broken == 0,
         broken == 0 ? Passed : countOf(broken, QStringLiteral("нарушена връзка"), QStringLiteral("нарушени връзки")),
         {}});

    // A stock document of goods of no value (a count, a scrapping, a return), and its storno, carry moves of no
    // value and no lines.
    checks.append(counted(db_, QStringLiteral("Всеки осчетоводен документ има статии"),
                          QStringLiteral("SELECT COUNT(*) FROM documents d WHERE d.status = ? AND NOT EXISTS "
                                         "(SELECT 1 FROM entries e WHERE e.document_id = d.id) AND NOT (d.type_code "
                                         "IN (?, ?) AND EXISTS (SELECT 1 FROM stock_moves m WHERE m.document_id = "
                                         "d.id) AND NOT EXISTS (SELECT 1 FROM stock_moves m WHERE m.document_id = d.id "
                                         "AND m.value_cents <> 0))"),
                          QStringLiteral("документ без статии"), QStringLiteral("документа без статии"), {},
                          {docstatus::Posted, doctype::StockReceipt, doctype::Storno}));
    // An entry holds one amount with a debit and a credit account, so its two sides cannot differ
    // in amount. What can be wrong is the same account on both sides or an amount of zero.
    checks.append(
        counted(db_, QStringLiteral("Двустранно записване: всяка статия има дебит и кредит"),
                QStringLiteral("SELECT COUNT(*) FROM entries WHERE debit_code = credit_code OR amount_cents = 0"),
                QStringLiteral("неравнена статия"), QStringLiteral("неравнени статии")));
    checks.append(numbering(db_));
    // Periods are formatted like the start of a document date, so year 2024 and month 3 become
    // "2024-03". Months are counted once each: ten documents in one month without a period are one
    // problem.
    checks.append(counted(db_, QStringLiteral("Всеки месец с документи има отчетен период"),
                          QStringLiteral("SELECT COUNT(DISTINCT substr(d.doc_date, 1, 7)) FROM documents d WHERE NOT "
                                         "EXISTS (SELECT 1 FROM periods p WHERE printf('%04d-%02d', p.year, p.month) = "
                                         "substr(d.doc_date, 1, 7))"),
                          QStringLiteral("месец без период"), QStringLiteral("месеца без период"),
                          QStringLiteral("periods")));
    // The table of pending changes is read only while capture is active. Otherwise the check is
    // listed as passed, so the list has the same rows either way.
    if (db_.captureActive)
        checks.append(counted(db_, QStringLiteral("Всяка промяна е отразена в одитната следа"),
                              QStringLiteral("SELECT COUNT(*) FROM audit_pending"), QStringLiteral("промяна без запис"),
                              QStringLiteral("промени без запис"), QStringLiteral("pending")));
    else
        checks.append({QStringLiteral("Всяка промяна е отразена в одитната следа"), true, Passed, {}});
    checks.append(openings(db_));
    checks.append(
        counted(db_, QStringLiteral("Сторно документите сочат съществуващ оригинал"),
                QStringLiteral("SELECT COUNT(*) FROM documents d WHERE d.storno_of IS NOT NULL AND NOT EXISTS "
                               "(SELECT 1 FROM documents o WHERE o.id = d.storno_of)"),
                QStringLiteral("без оригинал"), QStringLiteral("без оригинал")));

    const qint64 records = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
    // Trigger names are unique in a schema, so a count of 2 means that both are present. Renaming
    // either trigger requires the same change here.
    const qint64 guards = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                                    "name IN ('audit_no_update', 'audit_no_delete')"))
                              .toLongLong();
    checks.append({QStringLiteral("Одитната следа е само за добавяне (защитена с тригери)"),
                   guards == 2,
                   countOf(records, QStringLiteral("запис"), QStringLiteral("записа")),
                   {}});

    checks.append(contents(db_));
    return checks;
}

bool IntegrityService::allOk() const
{
    // Every check is run before the verdict, so this costs as much as run() itself.
    const QList<IntegrityCheck> checks = run();
    return std::all_of(checks.cbegin(), checks.cend(), [](const IntegrityCheck &c) { return c.ok; });
}

// Mends what the check with this key reported, and fails with a message for a key that has no
// repair.
OpResult IntegrityService::repair(const QString &key, const QString &user) const
{
    // Every repair writes; the contents' one also keeps other programs from adding a file meanwhile.
    return transact(db_, [&]() -> OpResult {
        // The right is checked before any branch, so a user without it changes nothing.
        const QString denial = access::denied(db_, user, rights::AdminSettings);
        if (!denial.isEmpty())
            return fail(denial);
        QString action;
        if (key == QLatin1String("series")) {
            int moved = 0;
            QList<std::pair<QString, qint64>> series;
            db_.each(QStringLiteral("SELECT type_code, next_no FROM doc_series"), {},
                     [&](const SqlRow &r) { series.append({r.text(0), r.integer(1)}); });
            for (const auto &[code, next] : series) {
                // Numbers inside a range are excluded, as in numbering(); otherwise a range
                // document numbered 500 would push the default series to 501. A series without
                // documents yields 0.
                const qint64 largest =
                    db_.scalar(QStringLiteral("SELECT COALESCE(MAX(d.number_seq), 0) FROM documents d JOIN doc_types t "
                                              "ON t.code = d.type_code WHERE COALESCE(t.series, t.code) = ? AND NOT "
                                              "EXISTS (SELECT 1 FROM doc_number_ranges r WHERE r.type_code = ? AND "
                                              "d.number_seq BETWEEN r.first_no AND r.last_no)"),
                               {code, code})
                        .toLongLong();
                // The next number only ever moves forward. With next 8 and largest 8 it becomes 9;
                // with largest 5 it stays, since going back could give out numbers again.
                if (largest >= next) {
                    db_.exec(QStringLiteral("UPDATE doc_series SET next_no = ? WHERE type_code = ?"), {largest + 1, code});
                    ++moved;
                }
            }
            struct RangeRow {
                qint64 id;
                QString code;
                qint64 first, next, last;
            };
            QList<RangeRow> ranges;
            db_.each(QStringLiteral("SELECT id, type_code, first_no, next_no, last_no FROM doc_number_ranges"), {},
                     [&](const SqlRow &r) {
                         ranges.append({r.integer(0), r.text(1), r.integer(2), r.integer(3), r.integer(4)});
                     });
            for (const RangeRow &g : std::as_const(ranges)) {
                const qint64 largest =
                    db_.scalar(QStringLiteral("SELECT COALESCE(MAX(d.number_seq), 0) FROM documents d JOIN doc_types t "
                                              "ON t.code = d.type_code WHERE COALESCE(t.series, t.code) = ? AND "
                                              "d.number_seq BETWEEN ? AND ?"),
                               {g.code, g.first, g.last})
                        .toLongLong();
                // A full range from 100 to 199 gets 200, one past its end, which numbering()
                // accepts because its largest number is then next minus 1.
                if (largest >= g.next) {
                    db_.exec(QStringLiteral("UPDATE doc_number_ranges SET next_no = ? WHERE id = ?"), {largest + 1, g.id});
                    ++moved;
                }
            }
            // `moved` counts default series and ranges together and may be 0, in which case the
            // entry is still written.
            action = QStringLiteral("Поправка на целостта: следващият номер на %1 серии е преместен след използваните")
                         .arg(moved);
        } else if (key == QLatin1String("periods")) {
            QList<int> years;
            // The check reports months but the repair works by years: a missing March 2024 leads
            // to one call for 2024.
            db_.each(QStringLiteral("SELECT DISTINCT CAST(substr(doc_date, 1, 4) AS INTEGER) FROM documents"), {},
                     [&](const SqlRow &r) { years.append(int(r.integer(0))); });
            const PeriodService periods(db_, user);
            for (const int year : std::as_const(years))
                periods.ensureYear(year);
            action = QStringLiteral("Поправка на целостта: добавени са липсващите отчетни периоди");
        } else if (key == QLatin1String("contents")) {
            // Only the leftovers of destructions can be mended here; a lost content comes back only from a copy.
            const AttachmentService files(db_, user);
            // The id of this result carries the number of contents deleted, which the test and the
            // texts below use as a count.
            const OpResult removed = files.removeLeftovers();
            if (!removed.ok())
                return fail(removed.error);
            const qint64 missing = files.missingContent();
            // Fails only when nothing was deleted and contents are still missing. If some
            // leftovers were deleted, the repair succeeds and the audit text mentions what is
            // still missing.
            if (removed.id == 0 && missing > 0)
                return fail(QStringLiteral("Съдържанието на %1 липсва и програмата не може да го "
                                           "създаде отново. Върнете файла „%2“ от копие: от архива до него или от "
                                           "копието на прикачените файлове до архив.")
                                .arg(countOf(missing, QStringLiteral("прикачен файл"), QStringLiteral("прикачени файла")),
                                     QFileInfo(AttachmentStore::pathFor(db_.path())).fileName()));
            action = QStringLiteral("Поправка на целостта: изтрито е съдържанието на %1")
                         .arg(countOf(removed.id, QStringLiteral("унищожен прикачен файл"),
                                      QStringLiteral("унищожени прикачени файла")));
            if (missing > 0)
                action += QStringLiteral("; съдържанието на %1 липсва и трябва да се върне от копие")
                              .arg(countOf(missing, QStringLiteral("файл"), QStringLiteral("файла")));
        } else if (key == QLatin1String("pending")) {
            // This branch only sets the text of the action; the audit call shared by all branches
            // follows.
            action = QStringLiteral("Поправка на целостта: отразени са промените, останали без запис");
        } else {
            return fail(QStringLiteral("За тази проверка няма автоматична поправка."));
        }
        // Written inside the same transact() call as the changes. A failed branch has returned by
        // now and leaves no such entry.
        writeAudit(db_, user, action, QStringLiteral("integrity"), 0);
        return OpResult{0, {}};
    });
}

} // namespace tuvel
