#pragma once

// Reads the first worksheet of an XLSX workbook into rows of texts, and turns them into the
// semicolon text that the table imports read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel::XlsxReader {

// A sheet of more cells (empty rows counting as one, and so does its dimension when it claims more) is refused
// before its cells are built; so is one whose cells hold more text than MaxText characters together.
inline constexpr qint64 MaxCells = 2'000'000;
inline constexpr qint64 MaxText = 20'000'000;

// Every cell as text: strings unchanged, booleans "1"/"0", dates "dd.MM.yyyy" (in the 1900 or the 1904 date
// system, as the workbook says), numbers with a decimal point and no exponent, a percentage as the number it shows
// without its sign (0.2 shown as 20 % is "20", as the imports take a rate). Cell j of a row is column j + 1;
// skipped row numbers give empty rows. A shared string that cannot be read (its part missing or damaged, or the
// cell naming one past its list) refuses the workbook.
// On failure an empty list, with a Bulgarian message in *error; on success *error is left alone.
// Never throws: a workbook too large for the memory is refused too.
QList<QStringList> read(const QByteArray &bytes, QString *error = nullptr);

// As `read`, but the cells' text is taken only up to `maxText` characters (at most MaxText): the cell that
// passes it is cut there and the reading stops. *cut is set then, and when the sheet is refused for its size;
// it is left alone otherwise.
QList<QStringList> readCut(const QByteArray &bytes, qint64 maxText, bool *cut, QString *error = nullptr);

// Cells joined by ";" and rows by LF, so that each row stays on the line of its number: in a cell LF becomes a
// blank and CR goes, and a cell with ";" or a double quote is quoted, its quotes doubled.
QString toCsv(const QList<QStringList> &rows);

} // namespace tuvel::XlsxReader
