#pragma once

// What the forms' file commands share: the open company, a chosen file's path and its bounded reading.

#include <QByteArray>
#include <QString>

#include <optional>

class AppController;

namespace tuvel::formfiles {

// The open company, or null; the file commands do nothing without one.
AppController *withCompany();
// A chosen file: the local path of a "file:" URL, otherwise the text itself.
QString pathOf(const QString &url);
// Whether the company open now is the one a work beside the window began in; the other is not told of it.
bool sameCompany(const AppController *app, const QString &companyPath);
// The whole file when it has at most `limit` bytes; otherwise nothing, with the reason in `problem` (`tooLarge`
// for a larger file). A file is refused by its size before it is read, a pipe as soon as it passes the limit.
std::optional<QByteArray> readBounded(const QString &path, qint64 limit, const QString &tooLarge, QString *problem);
// The table of a CSV file or of the first sheet of a workbook as ";"-separated text; nothing, with the reason in
// `problem`, when it cannot be had.
std::optional<QString> tableOf(const QString &path, QString *problem);

} // namespace tuvel::formfiles
