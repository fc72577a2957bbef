#pragma once

#include <QByteArray>
#include <QString>

namespace tuvel {

// The bytes written to the path whole or not at all: into a file beside it that takes the path's place only once it
// is complete, so that an earlier file of that name stays as it was when writing fails. The reason of a failure
// goes to `error` when one is given.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace tuvel
