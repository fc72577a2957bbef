#pragma once

// The searchable text of an attached file, chosen by its extension.

#include <QByteArray>
#include <QString>

namespace tuvel {

// Plain text and markup files give their words; files of other kinds give an empty text. Never throws.
QString fileText(const QString &fileName, const QByteArray &content);

} // namespace tuvel
