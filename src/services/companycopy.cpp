#include "companycopy.h"

#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tuvel::companycopy {

OpResult write(const Database &db, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return fail(QStringLiteral("Файлът %1 не може да бъде заменен.").arg(target));
    try {
        db.exec(QStringLiteral("VACUUM INTO ?"), {target});
    } catch (const DbError &e) {
        return fail(e.message);
    }
    return {};
}

OpResult verify(const QString &path, const Database *live)
{
    try {
        const auto copy = Database::openReadOnly(path);
        const QString integrity = copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            return fail(QStringLiteral("файлът е повреден (%1)").arg(integrity));
        if (copy->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'company'"))
                    .toInt()
                != 1
            || copy->scalar(QStringLiteral("SELECT COUNT(*) FROM company")).toInt() != 1)
            return fail(QStringLiteral("файлът не съдържа фирма"));
        if (!live)
            return {};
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
        return fail(e.message);
    }
}

} // namespace tuvel::companycopy
