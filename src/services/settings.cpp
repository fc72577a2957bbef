/*
 * Keeps the company's on/off settings as text in the settings table, "1" for on and "0" for off.
 * One static list supplies the keys, captions and display order. Reads check no right, while a
 * change passes the right check and the key check before the value and its audit record are
 * written in one transaction. A separate function reads whole numbers from the same table.
 */
#include "settings.h"

#include "core/access.h"
#include "core/audit.h"
#include "settingvalues.h"
#include "support.h"

namespace tuvel {

namespace {

struct Switch {
    const char *key;
    QString caption;
};

// Built on the first call and shared afterwards; the order here is the order `settings()` returns.
const QList<Switch> &switches()
{
    static const QList<Switch> list = {
        {"check_duplicates", QStringLiteral("Проверка за дублирани фактури по доставчик и номер")},
        {"show_bgn", QStringLiteral("Показване на оборотите и в левове по курс 1,95583")},
        {"backup_on_close", QStringLiteral("Автоматичен архив при затваряне")},
        {"storno_reverse", QStringLiteral("Сторно с обратна статия вместо червено сторно")},
        {"four_eyes", QStringLiteral("Разделение на въвеждащ и одобряващ при осчетоводяване")},
        {"auto_signout", QStringLiteral("Автоматичен изход след 15 минути без действие (при пароли)")},
    };
    return list;
}

// Keys that other services keep, each with its own checks and right: the password and lockout policy,
// the accounting policy, the declaration submitter and the audit capture.
bool ownedElsewhere(const QString &key)
{
    static const QStringList prefixes = {QStringLiteral("security."), QStringLiteral("policy."),
                                         QStringLiteral("nap."), QStringLiteral("audit.")};
    for (const QString &prefix : prefixes) {
        // Case is ignored, so "Policy.x" is refused just as "policy.x" is.
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Only a reference to the database is kept, so it must outlive the service.
SettingsService::SettingsService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

bool SettingsService::isOn(const QString &key, bool defaultValue) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    // The default covers a missing row only: a stored value other than "1", such as an empty one,
    // reads as off even when the default is true.
    if (!q.next())
        return defaultValue;
    return q.value(0).toString() == QLatin1String("1");
}

QList<Setting> SettingsService::settings() const
{
    QList<Setting> list;
    for (const Switch &s : switches()) {
        const QString key = QLatin1String(s.key);
        list << Setting{key, s.caption, isOn(key, false)};
    }
    return list;
}

QString SettingsService::caption(const QString &key)
{
    for (const Switch &s : switches()) {
        if (key == QLatin1String(s.key))
            return s.caption;
    }
    return {};
}

OpResult SettingsService::set(const QString &key, bool on) const
{
    return transact(db_, [&]() -> OpResult {
        const QString refusal = access::denied(db_, user_, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (ownedElsewhere(key))
            return fail(QStringLiteral("Настройката „%1“ не се превключва оттук: променя се в своята форма.").arg(key));
        // A key outside the list is still stored; its caption is empty, so the audit record names
        // the raw key.
        const QString known = caption(key);
        setSetting(db_, key, on ? QStringLiteral("1") : QStringLiteral("0"));
        writeAudit(db_, user_,
                   (on ? QStringLiteral("Включена настройка: ") : QStringLiteral("Изключена настройка: "))
                       + (known.isEmpty() ? key : known),
                   QStringLiteral("settings"));
        return {};
    });
}

int settingInt(const Database &db, const char *key, int defaultValue)
{
    // Missing text and text that is not wholly a number both fail the conversion: "15" gives 15,
    // "15 min" gives the default, and a stored "0" stays 0.
    const QString text = setting(db, QLatin1String(key));
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

} // namespace tuvel
