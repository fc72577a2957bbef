#pragma once

// The searchable text of an attached file, chosen by its extension.

#include <QByteArray>
#include <QString>

namespace tuvel {

// The text of a PDF file, pages separated by a blank line; empty when nothing could be read. Never throws.
QString pdfText(const QByteArray &file);

// Plain text and markup files give their words, PDF, Word documents and workbooks their text; files of other kinds
// give an empty text. Never throws.
QString fileText(const QString &fileName, const QByteArray &content);

} // namespace tuvel
