/*
 * Makes copies of an open company file with SQLite's VACUUM INTO and checks them afterwards. A
 * full write builds the copy under a temporary name in the target's folder, takes the placing rows
 * out of it, and only then renames it over the target, so a failure on the way leaves an earlier
 * target untouched. The steps can also be called one by one by callers that do their own placing.
 * The temporary file is registered as the run's leftover, and that registration is released once
 * the file has been renamed or removed.
 */
#include "companycopy.h"

#include "companyfiles.h"
#include "core/tempfiles.h"
#include "core/wholefile.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvel::companycopy {

// A namespace-level const is local to its source file by default; the extern declaration in the
// header gives this one external linkage.
const QString TempSuffix = QStringLiteral(".orx-part");

namespace {

// VACUUM INTO writes the copy alone: a disk that fails under it is the copy's folder's, which SQLite tells as the
// company file's.
QString copyError(const Database &db, const QString &message, const QString &folder)
{
    // The whole message is compared with the one `diskError` builds for the company file's path,
    // so any other error passes through unchanged.
    const QString where = QDir::toNativeSeparators(folder);
    if (message == diskError(db.path(), QStringLiteral("database or disk is full")))
        return QStringLiteral("В папката %1 не може да бъде записано копие: дискът е пълен.").arg(where);
    if (message == diskError(db.path(), QStringLiteral("disk I/O error")))
        return QStringLiteral("В папката %1 не може да бъде записано копие: грешка на диска.").arg(where);
    return message;
}

} // namespace

OpResult writeTemp(const Database &db, const QString &folder, QString *temp)
{
    // Cleared first and set only after the copy succeeds, so a failed call leaves the caller with
    // an empty path.
    temp->clear();
    if (const QString refusal = companyfiles::runFilesRefusal(); !refusal.isEmpty())
        return fail(refusal);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Папката %1 не може да бъде създадена.").arg(QDir::toNativeSeparators(folder)));
    // An empty file of a fresh name, which VACUUM INTO fills; outside the run's folder, it is named as the run's
    // leftover before it is made, so that the next start removes what a kill leaves.
    markRunIn(folder);
    const QString path = newLeftover(QDir(folder).filePath(QStringLiteral("copy")), TempSuffix);
    if (path.isEmpty())
        return fail(QStringLiteral("В папката %1 не може да бъде записано копие.").arg(QDir::toNativeSeparators(folder)));
    const OpResult copied = writeInto(db, path, folder);
    // The file goes before its registration, so that a kill between the two still leaves it known
    // as a leftover.
    if (!copied.ok()) {
        QFile::remove(path);
        releaseLeftover(path);
        return copied;
    }
    *temp = path;
    return {};
}

OpResult writeInto(const Database &db, const QString &part, const QString &folder)
{
    try {
        // SQLite refuses this inside an open transaction and into a file that already has content,
        // so the caller must have neither. Binding the path spares any quoting of apostrophes in
        // it.
        db.exec(QStringLiteral("VACUUM INTO ?"), {part});
    } catch (const DbError &e) {
        QFile::remove(part);
        return fail(copyError(db, e.message, folder));
    }
    return {};
}

// On failure the copy is removed but its leftover registration is not released; that stays with
// the caller, as in `write`.
OpResult dropPlacings(const QString &copy, const QString &folder)
{
    if (dropPlacingRows(copy))
        return {};
    QFile::remove(copy);
    return fail(QStringLiteral("В папката %1 не може да бъде записано копие.").arg(QDir::toNativeSeparators(folder)));
}

OpResult write(const Database &db, const QString &target)
{
    if (const QString refusal = targetRefusal(target); !refusal.isEmpty())
        return fail(refusal);
    QString temp;
    // The temporary file is made in the target's own folder because the final rename cannot cross
    // file systems.
    const OpResult copied = writeTemp(db, QFileInfo(target).absolutePath(), &temp);
    if (!copied.ok())
        return copied;
    // Done while the copy still has its temporary name, so that the target's name is not given to
    // a copy that still holds these rows.
    if (const OpResult dropped = dropPlacings(temp, QFileInfo(target).absolutePath()); !dropped.ok()) {
        releaseLeftover(temp);
        return dropped;
    }
    const bool placed = companyfiles::replace(temp, target);
    if (!placed)
        QFile::remove(temp);
    // Needed on both outcomes: after a successful rename the temporary name no longer exists, and
    // after a failed one the file has just been removed.
    releaseLeftover(temp);
    if (!placed)
        return fail(QStringLiteral("Файлът %1 не може да бъде заменен.").arg(QDir::toNativeSeparators(target)));
    return {};
}

OpResult verify(const QString &path, const Database *live)
{
    try {
        // Opened for reading only, so that the check does not change the copy.
        const auto copy = Database::openReadOnly(path);
        const QString integrity = copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            return fail(QStringLiteral("файлът е повреден (%1)").arg(integrity));
        // The table is looked up first because counting rows of a missing table would throw, and
        // the caller would get SQLite's message instead of this one. Exactly one company row is
        // required.
        if (copy->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'company'"))
                    .toInt()
                != 1
            || copy->scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt() != 1)
            return fail(QStringLiteral("файлът не съдържа фирма"));
        if (!live)
            return {};
        // Counts alone would miss a changed amount: ten entries on both sides agree in number, but
        // 10000 against 9000 cents shows in the sum. The live file must not be written between
        // copying and this check, since one new document already makes the counts differ.
        static const QStringList checks = {
            QStringLiteral("SELECT COUNT(*) FROM documents"),
            QStringLiteral("SELECT COUNT(*) FROM entries"),
            QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries"),
            QStringLiteral("SELECT COUNT(*) FROM audit_log"),
            QStringLiteral("PRAGMA user_version"),
        };
        for (const QString &sql : checks) {
            if (live->scalar(sql).toLongLong() != copy->scalar(sql).toLongLong())
                return fail(QStringLiteral("копието се различава от данните (%1)").arg(sql));
        }
        return {};
    } catch (const DbError &e) {
        // Errors from either database end here, including a copy that cannot be opened at all.
        return fail(e.message);
    }
}

} // namespace tuvel::companycopy
