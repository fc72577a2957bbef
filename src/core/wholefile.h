#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QPdfWriter;

namespace tuvel {

// The bytes written to the path whole or not at all: into a file beside it that takes the path's place only once it
// is complete, so that an earlier file of that name stays as it was when writing fails. The reason of a failure
// goes to `error` when one is given.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Files that belong together (a month's files for the revenue agency) whole, all or none: each is written beside its
// path, and they take their paths' places only once every one is written. The reason of a failure goes to `error`,
// the path of the file that failed to `failedPath`, when given.
bool writeWholeFiles(const QList<std::pair<QString, QByteArray>> &files, QString *error = nullptr,
                     QString *failedPath = nullptr);

// A PDF painted by `paint` on a writer into a file beside the path, which takes the path's place only when it is
// whole: `paint` answers that its painter ended, and the file is not empty and ends with "%%EOF". The PDF writer
// tells nothing of a write that failed (a full disk cuts its file short), hence the checks; the earlier file of that
// name keeps its bytes when one fails. The reason of a failure goes to `error` when one is given.
bool writeWholePdf(const QString &path, const std::function<bool(QPdfWriter &writer)> &paint,
                   QString *error = nullptr);

// Why a file for the user may not take the path's place (the open company file, its attached files, another
// company of the list or a backup), or empty when it may. The program sets the rule (`setTargetGuard`) when it opens
// a company; without one every path may be written. `writeWholeFile`, `writeWholePdf` and the copies of the company
// ask it first.
QString targetRefusal(const QString &path);
void setTargetGuard(std::function<QString(const QString &path)> guard);

} // namespace tuvel
