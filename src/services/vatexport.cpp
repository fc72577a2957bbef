// The month's files for the revenue agency written into a folder and recorded.

#include "vatfiles.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/wholefile.h"
#include "services/company.h"
#include "services/companyadmin.h"
#include "services/gdpr.h"
#include "services/support.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <utility>

namespace tuvel {

namespace {

// The header of the month's files: the company and the person who submits them.
NapHeader napHeader(const VatService &vat, const CompanyInfo &company, int year, int month)
{
    const NapSubmitter submitter = CompanyAdmin(vat.db, vat.user).submitter();
    NapHeader h;
    h.vatNumber = company.vatNumber;
    h.companyName = company.name;
    h.companyAddress = company.address;
    h.submitterName = submitter.name;
    h.submitterId = submitter.personalId;
    h.city = submitter.city;
    h.postCode = submitter.postCode;
    h.address = submitter.address;
    h.role = submitter.role;
    h.year = year;
    h.month = month;
    return h;
}

// The path of a VIES.TXT as its record names it.
QString viesKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Whether the file at the path holds the bytes an export of this company wrote there; a file that cannot be read is
// not known as one.
bool writtenHere(const Database &db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM vies_files WHERE path = ? AND sha256 = ?)"),
                     {viesKey(path), sha256Of(bytes)})
        .toBool();
}

NapExport refused(const QString &error)
{
    NapExport out;
    out.error = error;
    return out;
}

} // namespace

NapExport writeNapFiles(const VatService &vat, int year, int month, const QString &folder)
{
    const Database &db = vat.db;
    // The ledgers carry every supplier and client with their VAT numbers and amounts.
    if (const QString no = access::denied(db, vat.user, rights::VatView); !no.isEmpty())
        return refused(no);
    if (!QDate(year, month, 1).isValid())
        return refused(QStringLiteral("Невалиден период."));
    // Taken before the books are read: an erasure committed from here on of a person the files name refuses them.
    const ErasureWatch partners(db, PersonTable::Partners);
    const ErasureWatch staff(db, PersonTable::Employees);
    // The month's files from the books as they stand, with the documents whose partners and bases they show (every
    // VIES deal has a column of the sales ledger); the refusal in `problem`.
    QSet<qint64> documents;
    const auto build = [&](QSet<qint64> *shown) {
        NapFiles refusal;
        const CompanyInfo company = CompanyService(db).info();
        if (company.vatNumber.trimmed().isEmpty()) {
            refusal.problem = QStringLiteral("Фирмата няма ИН по ДДС.");
            return refusal;
        }
        const NapHeader header = napHeader(vat, company, year, month);
        const QList<ViesRow> vies = vat.vies(year, month);
        if (std::any_of(vies.cbegin(), vies.cend(), [](const ViesRow &r) { return !isViesReversalOnly(r); })) {
            if (const QString problem = viesHeaderProblem(header); !problem.isEmpty()) {
                refusal.problem =
                    problem + QStringLiteral(" Попълнете ги във „Файл › Данни за фирмата › Подаващ декларациите“.");
                return refusal;
            }
        }
        const VatFiling books = vat.books(year, month);
        // A split of the result made for another result is not filed in silence as the usual one.
        if (const QString stale = books.vatReturn.staleSplitRefusal(); !stale.isEmpty()) {
            refusal.problem = stale;
            return refusal;
        }
        for (const VatLedger *ledger : {&books.sales, &books.purchases}) {
            for (const VatLedgerRow &row : ledger->rows)
                shown->insert(row.documentId);
        }
        return buildNapFiles(header, books.vatReturn, books.sales, books.purchases, vies);
    };
    const NapFiles files = build(&documents);
    if (!files.problem.isEmpty())
        return refused(files.problem);

    const std::pair<QString, QByteArray> outputs[] = {
        {QStringLiteral("DEKLAR.TXT"), files.deklar},
        {QStringLiteral("PRODAGBI.TXT"), files.sales},
        {QStringLiteral("POKUPKI.TXT"), files.purchases},
        {QStringLiteral("VIES.TXT"), files.vies},
    };
    NapExport out;
    out.notes = files.notes;
    // The month's files go together: all whole and named with their record, or none in place of the earlier ones.
    RecordedFiles together(db);
    QString viesPath;
    for (const auto &[name, bytes] : outputs) {
        const QString path = QDir(folder).filePath(name);
        const bool isVies = name == QLatin1String("VIES.TXT");
        if (isVies)
            viesPath = path;
        // A month without VIES rows has no VIES.TXT: an earlier month's that an export wrote goes with this month's
        // files; one without its record (by hand, of another company, or from before the record was kept) stays.
        const bool none = isVies && bytes.isEmpty();
        if (none && !QFileInfo(path).isFile())
            continue;
        if (none && !writtenHere(db, path)) {
            out.kept << name;
            continue;
        }
        if (!(none ? together.drop(path) : together.write(path, bytes)))
            return refused(together.namingFailed()
                               ? together.failure()
                               : QStringLiteral("Файлът %1 не може да бъде записан.").arg(together.failedPath()));
        (none ? out.removed : out.written) << name;
    }
    const QString label = QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
    const OpResult recorded = transactPlacing(db, together, [&]() -> OpResult {
        if (const QString no = access::denied(db, vat.user, rights::VatView); !no.isEmpty())
            return fail(no);
        QString erased = partners.erasedSince([&](qint64 id) {
            return namedInDocuments(db, PersonTable::Partners, id, documents);
        });
        if (erased.isEmpty())
            erased = staff.erasedSince([&](qint64 id) {
                return namedInDocuments(db, PersonTable::Employees, id, documents);
            });
        // A person tied to the month's documents whose data the files do not show: they are what the books now
        // give, as a later try would write them.
        if (!erased.isEmpty()) {
            QSet<qint64> shown;
            const NapFiles now = build(&shown);
            if (!now.problem.isEmpty() || now.deklar != files.deklar || now.sales != files.sales
                || now.purchases != files.purchases || now.vies != files.vies)
                return fail(erased);
        }
        QString action = QStringLiteral("Създадени файлове за НАП за период %1: %2")
                             .arg(label, out.written.join(QStringLiteral(", ")));
        if (!out.removed.isEmpty())
            action += QStringLiteral("; изтрит по-ранен %1").arg(out.removed.join(QStringLiteral(", ")));
        if (!out.kept.isEmpty())
            action += QStringLiteral("; оставен %1, който не е от записаните тук")
                          .arg(out.kept.join(QStringLiteral(", ")));
        if (out.written.contains(QStringLiteral("VIES.TXT")))
            db.exec(QStringLiteral("INSERT INTO vies_files (path, sha256) VALUES (?, ?) ON CONFLICT (path) DO UPDATE "
                                   "SET sha256 = excluded.sha256, written_at = excluded.written_at"),
                    {viesKey(viesPath), sha256Of(files.vies)});
        else if (out.removed.contains(QStringLiteral("VIES.TXT")))
            db.exec(QStringLiteral("DELETE FROM vies_files WHERE path = ?"), {viesKey(viesPath)});
        writeAudit(db, vat.user, action, QString(), 0);
        return OpResult{};
    });
    if (!recorded.ok())
        return refused(recorded.error);
    return out;
}

} // namespace tuvel
