#pragma once

// Reads the first worksheet of an XLSX workbook into rows of texts, and turns them into the
// semicolon text that the table imports read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel::XlsxReader {

// Every cell as text: strings unchanged, booleans "1"/"0", dates "dd.MM.yyyy", numbers with a
// decimal point and no exponent. Cell j of a row is column j + 1; skipped row numbers give empty rows.
// On failure an empty list, with a Bulgarian message in *error; on success *error is left alone.
QList<QStringList> read(const QByteArray &bytes, QString *error = nullptr);

// Cells joined by ";" and rows by LF; in a cell ";" becomes ",", LF a blank and CR goes.
QString toCsv(const QList<QStringList> &rows);

} // namespace tuvel::XlsxReader
