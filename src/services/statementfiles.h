#pragma once

// The files of a year's financial statements for the user: the annual package for the Commercial Register ("ГФО
// <year>", a PDF of each statement) and the statistical report ("Отчет за НСИ <year>", a workbook of each), made by
// the statement views and written and recorded here.

#include "core/database.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tuvel {

// One file of the statements: its name in the folder and its bytes.
struct PackageFile {
    QString name;
    QByteArray bytes;
};

class StatementPackageService {
public:
    StatementPackageService(const Database &db, QString user)
        : db_(db)
        , user_(std::move(user))
    {
    }

    // Why the year's statements cannot be written: the statements' right, or a year without posted documents; empty
    // when they can.
    QString refusal(int year) const;
    // The files of the annual package (`package`) or of the statistical report of the year, made by `make` once the
    // refusal is asked (empty, with the reason in its argument, when they cannot be), into the folder, which is made
    // when missing: all whole and named with one record, or none in place of the earlier files of those names and no
    // folder made. The id is the number of files.
    OpResult exportTo(int year, bool package, const QString &folder,
                      const std::function<QList<PackageFile>(QString *error)> &make) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
