/*
 * Gates, builds and writes a year's statement files: the caller's callback supplies the bytes, and
 * one audit entry covers the whole set. exportTo asks refusal itself, so a caller need not have
 * asked before.
 */
#include "statementfiles.h"

#include "closing.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/wholefile.h"
#include "support.h"

#include <QDir>

namespace tuvel {

QString StatementPackageService::refusal(int year) const
{
    // The right is checked before the books, so a user without it is not told whether the year has
    // any.
    if (const QString no = access::denied(db_, user_, rights::FsView); !no.isEmpty())
        return no;
    if (!ClosingService{db_, QString()}.hasBooks(year))
        return QStringLiteral("За %1 г. няма осчетоводени документи.").arg(year);
    return {};
}

OpResult StatementPackageService::exportTo(int year, bool package, const QString &folder,
                                        const std::function<QList<PackageFile>(QString *error)> &make) const
{
    try {
        if (const QString no = refusal(year); !no.isEmpty())
            return fail(no);
        QString error;
        const QList<PackageFile> files = make(&error);
        // An empty list is what signals failure; the error text only supplies the reason, with a
        // general message when it is blank.
        if (files.isEmpty())
            return fail(error.isEmpty() ? QStringLiteral("За %1 г. няма отчети за записване.").arg(year) : error);
        // The statements go together, as the month's files for the revenue agency do: all new or all earlier.
        RecordedFiles together(db_);
        if (!together.makeFolder(folder))
            return fail(together.failure());
        for (const PackageFile &file : files) {
            const QString path = QDir(folder).filePath(file.name);
            // Returning here precedes the audit entry, so if the third of five files fails,
            // nothing is recorded.
            if (!together.write(path, file.bytes))
                return fail(together.namingFailed()
                                ? together.failure()
                                : QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
        }
        const OpResult recorded = transactPlacing(db_, together, [&] {
            writeAudit(db_, user_,
                       (package ? QStringLiteral("Записани годишни финансови отчети за %1 г.: %2")
                                : QStringLiteral("Записан годишен отчет към НСИ за %1 г.: %2"))
                           .arg(year)
                           .arg(QDir::toNativeSeparators(folder)));
            return OpResult{};
        });
        if (!recorded.ok())
            return recorded;
        return OpResult{files.size(), {}};
    } catch (const DbError &e) {
        // The try also spans refusal and make, so a DbError from either becomes a failed result;
        // other exception types pass to the caller.
        return fail(e.message);
    }
}

} // namespace tuvel
