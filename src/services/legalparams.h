#pragma once

// Legal parameters: dated values that the law fixes (rates, caps, reliefs, deadlines),
// read as valid on a date, edited by hand and updated from packages.

#include "core/database.h"
#include "core/money.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tuvel {

namespace legal {

// The value valid on the date: the newest one from that date or before; nothing when there is none.
std::optional<QString> value(const Database &db, const QString &key, const QDate &date);
// The newest value of the key, whatever its date; nothing when there is none.
std::optional<QString> latest(const Database &db, const QString &key);
// The value valid on the date as a decimal; throws DbError when there is none or it is no number.
Decimal decimal(const Database &db, const QString &key, const QDate &date);
// Makes `change`, a write of the keys' values in force from the date, and says why it may not stand: a posted
// month's payroll or its Declaration 1 would work out otherwise than it was posted. Empty when none would; the
// caller rolls a refused change back. Throws DbError.
QString postedRefusal(const Database &db, const QStringList &keys, const QDate &from,
                      const std::function<void()> &change);
// Why a value titled so may not change from a date that reaches the posted month (its first day).
QString postedMessage(const QDate &posted, const QString &title);

} // namespace legal

// What a parameter is.
struct LegalParamDef {
    QString key;
    QString title;
    QString section;
    QString kind; // "percent", "amount", "number", "text", "day", "monthday" or "dates"
    QString basis;
};

// One dated value of a parameter.
struct LegalParam {
    QString key;
    QDate validFrom;
    QString value;
    QString source; // "вграден", "пакет <version>" or "потребител"
    QString note;
    QString changedBy;
};

// One row of a package compared with the company file.
struct LegalPackageRow {
    QString key;
    QDate validFrom;
    QString value;
    QString basis;
    QString current; // the company's value at the same key and date; empty for a new row
    QString status;  // "new", "same", "kept" or "changed"
};

// A checked package: the rows are empty when `error` is set.
struct LegalPackage {
    QString version;
    QDate issuedOn;
    QString note;
    QString sha256;
    QList<LegalPackageRow> rows;
    QString error;

    // The number of values that applying the package would write.
    int pending() const;
};

// The legal parameters of a company file and their update packages.
struct LegalParamService {
    const Database &db;
    QString user;

    // Packages larger than this are refused unread.
    static constexpr qsizetype MaxPackageBytes = 1024 * 1024;

    // The definitions in list order.
    QList<LegalParamDef> defs() const;
    std::optional<LegalParamDef> def(const QString &key) const;
    // Every stored value: by definition order, undefined keys last, newest first within a key.
    QList<LegalParam> all() const;
    // The values of one key, newest first.
    QList<LegalParam> history(const QString &key) const;
    // Writes a value entered by hand at the date, replacing any value there.
    OpResult set(const QString &key, const QDate &validFrom, const QString &value, const QString &note) const;
    // Removes a value entered by hand.
    OpResult remove(const QString &key, const QDate &validFrom) const;
    // The extra non-working days announced up to two years after the date.
    QSet<QDate> extraNonWorking(const QDate &date) const;

    // Empty when the value suits the kind, else the refusal.
    static QString problem(const QString &kind, const QString &value);
    // The value as the user sees it; a value that does not read by its kind is shown unchanged.
    static QString display(const QString &kind, const QString &value);

    // Checks a package file and compares it with the company file; reads only.
    LegalPackage preview(const QByteArray &bytes) const;
    // Writes the new and changed values of a package in one transaction; id = values written.
    OpResult apply(const QByteArray &bytes) const;
    // The package that comes with the program; empty when the resource cannot be read.
    static QByteArray bundledPackage();
};

} // namespace tuvel
