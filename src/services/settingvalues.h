#pragma once

// Reading and writing single values of the company's settings table.

#include <QString>

namespace tuvel {

class Database;

// The stored value of the key; empty when there is no such row or the value is NULL.
QString setting(const Database &db, const QString &key);
// A company switch: on unless the stored value is exactly "0" (a missing row counts as on).
bool switchedOn(const Database &db, const QString &key);
// The company books its stornos by reverse entry ("storno_reverse" is "1") instead of red.
bool stornoByReverseEntry(const Database &db);
// Inserts or replaces the value of the key; no transaction, no audit record (the caller's job).
void setSetting(const Database &db, const QString &key, const QString &value);

} // namespace tuvel
