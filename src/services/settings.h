#pragma once

#include "core/database.h"

#include <QList>
#include <QString>

namespace tuvel {

// One on/off company setting as the settings view shows it.
struct Setting {
    QString key;
    QString caption;
    bool on = false;
};

// The company's on/off settings.
class SettingsService {
public:
    SettingsService(const Database &db, QString user);

    // On exactly when the stored value is "1"; the default when the key has no row.
    bool isOn(const QString &key, bool defaultValue) const;
    // The six on/off settings in display order.
    QList<Setting> settings() const;
    // Stores "1" or "0" under the key, with an audit record.
    OpResult set(const QString &key, bool on) const;
    // The caption of one of the on/off settings; empty for any other key.
    static QString caption(const QString &key);

private:
    const Database &db_;
    QString user_;
};

// An integer setting; the default when it is missing or not a 32-bit integer.
int settingInt(const Database &db, const char *key, int defaultValue);

} // namespace tuvel
