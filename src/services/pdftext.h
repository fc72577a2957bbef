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
// The same, taken only to its first `limit` characters; *cut is set when the file held more, or was too large to
// be read at all (it is left alone otherwise). Never throws.
QString fileText(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut);

} // namespace tuvel
