/*
 * Keeps a single image in the company_files table under a fixed key and reads it back with its
 * mime type. A change runs inside one transact call: the right is checked first, then the type and
 * the size, and only then is the row written or deleted and an audit line added.
 */
#include "logo.h"

#include "core/access.h"
#include "core/audit.h"
#include "support.h"

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("company");
const QString Key = QStringLiteral("logo");

// The mime type of a PNG or JPEG image, recognised by its first bytes; empty for anything else.
QString imageMime(const QByteArray &data)
{
    // The signatures are given with their lengths and compared with the first bytes only; the rest
    // of the image is not decoded.
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xFF\xD8\xFF", 3);
    if (data.startsWith(png))
        return QStringLiteral("image/png");
    if (data.startsWith(jpeg))
        return QStringLiteral("image/jpeg");
    return {};
}

} // namespace

LogoService::LogoService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

CompanyLogo LogoService::logo() const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT data, mime FROM company_files WHERE key = ?"), {Key});
    if (!q.next())
        return {};
    return CompanyLogo{q.value(0).toByteArray(), q.value(1).toString()};
}

OpResult LogoService::set(const QByteArray &data) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::AdminCompany);
        if (!denial.isEmpty())
            return fail(denial);
        // The type comes from the bytes themselves. Empty data has no type either, yet must pass,
        // since it asks for removal.
        const QString mime = imageMime(data);
        if (!data.isEmpty() && mime.isEmpty())
            return fail(QStringLiteral("Логото трябва да е PNG или JPEG файл."));
        if (data.size() > MaxSize)
            return fail(QStringLiteral("Логото е по-голямо от 512 KB. Намалете изображението."));

        if (data.isEmpty()) {
            db_.exec(QStringLiteral("DELETE FROM company_files WHERE key = ?"), {Key});
            writeAudit(db_, user_, QStringLiteral("Премахнато лого на фирмата"), Entity, 1);
        } else {
            // A second logo replaces the first in the same row, so the update branch sets
            // updated_at itself.
            db_.exec(QStringLiteral("INSERT INTO company_files (key, mime, data) VALUES (?, ?, ?) "
                                    "ON CONFLICT (key) DO UPDATE SET mime = excluded.mime, data = excluded.data, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')"),
                     {Key, mime, data});
            // The size is rounded up to whole KB: 1025 bytes are logged as 2 KB.
            writeAudit(db_, user_,
                       QStringLiteral("Зададено лого на фирмата (%1 KB)").arg((data.size() + 1023) / 1024), Entity, 1);
        }
        return {};
    });
}

} // namespace tuvel
