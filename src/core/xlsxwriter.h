#pragma once

// A one-sheet XLSX workbook: inline strings, six cell formats (plain, bold, amount, bold amount, date, bold date),
// column widths and frozen top rows, packed as stored ZIP entries.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace tuvel {

struct XlsxWriter {
    struct Cell {
        QVariant value; // text, double, a QDate (a date cell "dd.mm.yyyy") or another value written through its
                        // text; null leaves the cell out
        bool bold = false;
        bool number = false; // amount format "#,##0.00"; the value is written as a number even when a text
    };

    QString sheetName;          // cleaned of []:*?/\ and cut to 31 characters; "Sheet1" when empty
    QList<double> columnWidths; // in characters, column A first
    QList<QList<Cell>> rows;    // row 1 first; every position is a column
    int frozenRows = 0;         // top rows kept in view; 0 or less freezes nothing

    // The whole .xlsx file.
    QByteArray toBytes() const;

    // Writes toBytes() to the path atomically; false when it cannot be written.
    bool save(const QString &path) const;

    // The worksheet XML, UTF-8.
    QByteArray sheetXml() const;

    // Letters of a 0-based column index: 0 "A", 25 "Z", 26 "AA"; empty for a negative index.
    static QString columnName(int index);
};

} // namespace tuvel
