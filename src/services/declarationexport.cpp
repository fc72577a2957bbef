// Writing the declaration files and their log.

#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "services/declarations.h"
#include "services/gdpr.h"
#include "services/saft.h"
#include "services/support.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace tuvel {

namespace {

QString label(int year, int month)
{
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// The folder of a new batch of the day's employment records: the day's own, or "… (2)", "… (3)" after it, the first
// that holds no file of that name, so that a later batch never takes the place of one already filed.
QString batchFolder(const QString &folder, const QString &subfolder, const QString &fileName)
{
    for (int n = 1;; ++n) {
        const QString dir = QDir(folder).filePath(numberedName(subfolder, n));
        const QFileInfo file(QDir(dir).filePath(fileName));
        if (!file.exists() && !file.isSymLink())
            return dir;
    }
}

} // namespace

QStringList DeclarationService::fileKinds()
{
    return {QStringLiteral("d1"), QStringLiteral("d6"), QStringLiteral("d6tax"), QStringLiteral("etz"),
            QStringLiteral("spr73")};
}

QString DeclarationService::exportRefusal(const QString &kind, const QString &period) const
{
    // A kind of file written elsewhere is not refused for the payroll's right.
    if (!fileKinds().contains(kind))
        return QStringLiteral("Непознат вид файл.");
    if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
        return no;
    const QStringList parts = period.split(QLatin1Char('-'));
    const int year = parts.value(0).toInt();
    const int month = parts.value(1).toInt();
    if (kind == QLatin1String("d1"))
        return form1Refusal(year, month);
    if (kind == QLatin1String("d6") && !PayrollService{db_, login_}.payroll(year, month).posted)
        return QStringLiteral("Първо осчетоводете ведомостта за %1.").arg(label(year, month));
    if (kind == QLatin1String("d6tax") && form6Tax(year, month).isEmpty())
        return QStringLiteral("През %1 няма удържан данък: отбележете кога са изплатени заплатите.")
            .arg(label(year, month));
    if (kind == QLatin1String("etz")) {
        const QList<EmploymentRecord> pending = employmentRecords(true);
        if (std::none_of(pending.cbegin(), pending.cend(),
                         [](const EmploymentRecord &r) { return r.problems.isEmpty(); }))
            return QStringLiteral("Няма трудови записи, готови за подаване.");
    }
    return {};
}

DeclarationExport DeclarationService::exportTo(const QString &kind, const QString &period, const QString &folder,
                                               const QDate &date) const
{
    DeclarationExport out;
    out.error = exportRefusal(kind, period);
    if (!out.error.isEmpty())
        return out;
    const QStringList parts = period.split(QLatin1Char('-'));
    const int year = parts.value(0).toInt();
    const int month = parts.value(1).toInt();
    const QString periodText = month >= 1 ? label(year, month).replace(QLatin1Char('.'), QLatin1Char('-'))
                                          : QString::number(year);
    QByteArray bytes;
    QString fileName;
    QString subfolder;
    QString logKind;
    QList<EmploymentRecord> ready;
    // Taken before the staff is read: an erasure committed from here on of an employee the file names refuses it.
    const ErasureWatch watch(db_, PersonTable::Employees);
    QSet<qint64> persons;
    if (kind == QLatin1String("d1")) {
        bytes = form1File(year, month, &out.error, &out.records, &persons);
        fileName = QStringLiteral("EMPL2021.TXT");
        subfolder = QStringLiteral("Декларация 1 за %1").arg(periodText);
        logKind = QStringLiteral("D1");
    } else if (kind == QLatin1String("d6") || kind == QLatin1String("d6tax")) {
        const bool tax = kind == QLatin1String("d6tax");
        const QList<Form6Group> lines = tax ? form6Tax(year, month) : form6(year, month);
        bytes = form6File(lines, &out.error);
        out.records = int(lines.size());
        fileName = QStringLiteral("NRA62007.TXT");
        subfolder = (tax ? QStringLiteral("Декларация 6 данък за %1") : QStringLiteral("Декларация 6 вноски за %1"))
                        .arg(periodText);
        logKind = tax ? QStringLiteral("D6TAX") : QStringLiteral("D6");
    } else if (kind == QLatin1String("etz")) {
        for (const EmploymentRecord &r : employmentRecords(true)) {
            if (r.problems.isEmpty()) {
                ready.append(r);
                persons.insert(r.employeeId);
            }
        }
        bytes = employmentFile(ready, &out.error);
        out.records = int(ready.size());
        fileName = employmentFileName();
        subfolder = QStringLiteral("Трудови записи от %1").arg(date.toString(QStringLiteral("dd-MM-yyyy")));
        logKind = QStringLiteral("ETZ");
    } else if (kind == QLatin1String("spr73")) {
        bytes = report73(year, &out.error, &out.records, &persons);
        fileName = QStringLiteral("SPR73_6.xml");
        subfolder = QStringLiteral("Справка по чл. 73 за %1").arg(year);
        logKind = QStringLiteral("SPR73");
    } else {
        out.error = QStringLiteral("Непознат вид файл.");
        return out;
    }
    if (bytes.isEmpty()) {
        if (out.error.isEmpty())
            out.error = QStringLiteral("Файлът не може да бъде създаден.");
        return out;
    }
    // A month's file takes the place of the one written before; a batch of employment records, which holds only
    // those not sent yet, goes beside the day's earlier batches.
    const bool batch = kind == QLatin1String("etz");
    const QString dir = batch ? batchFolder(folder, subfolder, fileName) : QDir(folder).filePath(subfolder);
    // Written beside and named with its log row and the records marked sent: a failure of either leaves neither a
    // half file nor a log row, and an earlier file as it was, nor the subfolder it made.
    RecordedFiles file(db_);
    if (!file.makeFolder(dir)) {
        out.error = file.failure();
        return out;
    }
    out.path = QDir(dir).filePath(fileName);
    if (!(batch ? file.writeNew(out.path, bytes) : file.write(out.path, bytes))) {
        out.error = file.namingFailed()
                        ? file.failure()
                        : QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(out.path));
        return out;
    }
    const OpResult logged = transactPlacing(db_, file, [&]() -> OpResult {
        if (const QString no = access::denied(db_, login_, rights::HrEnter); !no.isEmpty())
            return fail(no);
        if (const QString erased = watch.erasedSince(persons); !erased.isEmpty())
            return fail(erased);
        if (!ready.isEmpty()) {
            if (const OpResult marked = markSent(ready, date); !marked.ok())
                return marked;
        }
        return logFile(logKind, year >= 1 ? year : date.year(), month, fileName, out.records);
    });
    out.error = logged.error;
    return out;
}

OpResult DeclarationService::logFile(const QString &kind, int year, int month, const QString &fileName,
                                     int records) const
{
    return transact(db_, [&]() -> OpResult {
        const qint64 id = db_.exec(QStringLiteral("INSERT INTO declaration_log (kind, year, month, file_name, records, "
                                                  "created_by) VALUES (?, ?, ?, ?, ?, ?)"),
                                   {kind, year, month, fileName, records, login_})
                              .lastInsertId()
                              .toLongLong();
        writeAudit(db_, login_, QStringLiteral("Създаден файл за НАП: %1").arg(fileName), QStringLiteral("declaration"),
                   id);
        return OpResult{id, {}};
    });
}

DeclarationExport DeclarationService::exportSaft(const SaftService &saft, int year, int month,
                                               const QString &folder) const
{
    DeclarationExport out;
    try {
        // Taken before the books are read: an erasure committed from here on of a person the file names refuses it.
        const ErasureWatch partners(db_, PersonTable::Partners);
        const ErasureWatch staff(db_, PersonTable::Employees);
        SaftStats stats;
        const QByteArray bytes = saft.monthly(year, month, &out.error, &stats);
        if (bytes.isEmpty()) {
            if (out.error.isEmpty())
                out.error = QStringLiteral("Файлът не може да бъде създаден.");
            return out;
        }
        const QString fileName = saft.monthlyFileName(year, month);
        const QString path = QDir(folder).filePath(fileName);
        RecordedFiles file(db_);
        if (!file.write(path, bytes)) {
            out.error = file.failure();
            return out;
        }
        const QDate first(year, month, 1);
        const QDate last = first.addMonths(1).addDays(-1);
        const OpResult logged = transactPlacing(db_, file, [&] {
            if (const QString no = access::denied(db_, login_, rights::AdminView); !no.isEmpty())
                return fail(no);
            QString erased = partners.erasedSince([&](qint64 id) {
                return stats.partners.contains(id) || namedInBooks(db_, PersonTable::Partners, id, first, last);
            });
            if (erased.isEmpty())
                erased = staff.erasedSince([&](qint64 id) {
                    return namedInBooks(db_, PersonTable::Employees, id, first, last);
                });
            // A person tied to the month's books whose data the file does not show: it is what the books now give,
            // as a later try would write it. Built again on the day the file says it was made, past a midnight too.
            if (!erased.isEmpty() && saft.monthly(year, month, nullptr, nullptr, stats.created) != bytes)
                return fail(erased);
            return logFile(QStringLiteral("SAFTM"), year, month, fileName, stats.documents);
        });
        if (!logged.ok()) {
            out.error = logged.error;
            return out;
        }
        out.path = path;
        out.records = stats.documents;
    } catch (const DbError &e) {
        out.error = e.message;
    }
    return out;
}

std::optional<DeclarationLogEntry> DeclarationService::lastFile(const QString &kind, int year, int month) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT file_name, records, COALESCE(created_by, ''), created_at FROM "
                                          "declaration_log WHERE kind = ? AND year = ? AND month = ? ORDER BY id DESC "
                                          "LIMIT 1"),
                           {kind, year, month});
    if (!q.next())
        return std::nullopt;
    return DeclarationLogEntry{kind, q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                               QDateTime::fromString(q.value(3).toString(), Qt::ISODate)};
}

std::optional<DeclarationLogEntry> DeclarationService::madeFile(const QString &kind, int year, int month) const
{
    const QDate first(year, month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    // The months whose payrolls the file declares: its own, or for the tax those paid in it.
    const QString months = kind == QLatin1String("D6TAX")
        ? QStringLiteral("substr(d.doc_date, 1, 7) IN (SELECT printf('%04d-%02d', p.year, p.month) FROM "
                         "payroll_payments p WHERE p.paid_on BETWEEN ?3 AND ?4)")
        : QStringLiteral("d.doc_date BETWEEN ?3 AND ?4");
    const QString posted =
        db_.scalar(QStringLiteral("SELECT COALESCE(MAX(d.posted_at), '') FROM documents d WHERE d.type_code = ?1 AND "
                                  "d.status = ?2 AND d.storno_of IS NULL AND ")
                       + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(" AND ") + months,
                   {doctype::Payroll, docstatus::Posted, isoDate(first), isoDate(last)})
            .toString();
    QSqlQuery q = db_.exec(QStringLiteral("SELECT file_name, records, COALESCE(created_by, ''), created_at FROM "
                                          "declaration_log WHERE kind = ? AND year = ? AND month = ? AND created_at >= ? "
                                          "ORDER BY id DESC LIMIT 1"),
                           {kind, year, month, posted});
    if (!q.next())
        return std::nullopt;
    return DeclarationLogEntry{kind, q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                               QDateTime::fromString(q.value(3).toString(), Qt::ISODate)};
}

} // namespace tuvel
