/*
 * Reads and writes single settings as text, with the two switch helpers differing in what a
 * missing row means: on for one, off for the other.
 */
#include "settingvalues.h"

#include "core/database.h"
#include "support.h"

namespace tuvel {

QString setting(const Database &db, const QString &key)
{
    return db.remembered<QString>(QStringLiteral("setting\n") + key, [&] {
        return db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key}).toString();
    });
}

bool switchedOn(const Database &db, const QString &key)
{
    // Anything but "0" is on, so a missing row's empty text counts as on.
    return setting(db, key) != QLatin1String("0");
}

bool stornoByReverseEntry(const Database &db)
{
    return setting(db, QStringLiteral("storno_reverse")) == QLatin1String("1");
}

void setSetting(const Database &db, const QString &key, const QString &value)
{
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
            {key, textNotNull(value)});
}

} // namespace tuvel
