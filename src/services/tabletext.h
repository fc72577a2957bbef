#pragma once

// Reading the text of a table file (CSV or TAB-separated) line by line.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel::tabletext {

// One non-empty line of a table text: the number of the line it starts on (counting every line from 1)
// and its fields.
struct Row {
    int line = 0;
    QStringList fields;
};

// The table text of a file's bytes. A workbook (bytes beginning "PK", 3, 4) gives its first sheet as
// semicolon text, cells unquoted, with ";" turned into "," and line breaks into blanks, and every row
// that has cells as wide as the widest (a workbook stores no empty trailing cells); any other file
// is decoded as UTF-8. False, with a Bulgarian message in *error, when the workbook cannot be read or
// its first sheet has no rows.
bool fromFile(const QByteArray &bytes, QString *text, QString *error);

// Splits the text into rows. A line ends at CR, LF or CR LF; a byte-order mark at the very start is
// dropped; each line is trimmed of white space other than TAB; blank lines are skipped but counted.
// A line is split at ";" when it has one outside quotes, else at TAB. A field that starts with a
// double quote is quoted as spreadsheets write it: separators and line breaks (read as LF) inside it
// do not split, and a doubled quote stands for one quote, which stays in the value. A quote that is
// never closed is an ordinary character. Fields are trimmed.
QList<Row> rows(const QString &text);

// False when the text holds a NUL or a replacement character, that is when the file was not
// UTF-8 text (a binary file, a workbook, or text in another encoding).
bool isText(const QString &text);

// The refusal for a file that is not UTF-8 text.
QString notTextMessage();

// Whether the text begins with a decimal digit (ASCII or any Unicode decimal digit).
bool startsWithDigit(const QString &text);

} // namespace tuvel::tabletext
