#pragma once

// The searchable text of an attached file, chosen by its extension.

#include <QByteArray>
#include <QString>

namespace tuvel {

// The text of a PDF file, pages separated by a blank line; empty when nothing could be read. Never throws.
QString pdfText(const QByteArray &file);

// What reading a PDF's text took: the bytes decoded from its streams, the bytes of page content and the tokens of
// that content taken. Each is bounded for one file (services/pdfreader.h), whatever the file holds.
struct PdfWork {
    qint64 decoded = 0;
    qint64 content = 0;
    qint64 tokens = 0;
};
// The same, the text taken to about `limit` characters; *cut is set when the file held more, or when the bound on
// the work of one file stopped the reading (the text found up to there is kept). Never throws.
QString pdfText(const QByteArray &file, qsizetype limit, bool *cut, PdfWork *work = nullptr);

// Plain text and markup files give their words, PDF, Word documents and workbooks their text; files of other kinds
// give an empty text. Never throws.
QString fileText(const QString &fileName, const QByteArray &content);
// The same, taken only to its first `limit` characters; *cut is set when the file held more, or was too large to
// be read at all (it is left alone otherwise). Never throws.
QString fileText(const QString &fileName, const QByteArray &content, qsizetype limit, bool *cut);

} // namespace tuvel
