#pragma once

// A view table written to a file the user keeps or prints: CSV, JSON, XLSX or an A4 PDF.
// Nothing here keeps state, throws or shows a message.

#include "views/table.h"

#include <QByteArray>
#include <QFont>
#include <QString>

namespace tuvel::views {

// The title, a date range found in the subtitle, and the extension ("csv", "json", "xlsx", "pdf").
QString exportFileName(const Table &table, const QString &extension);

// UTF-8 with a byte-order mark, ";" between fields, CR LF after every line; amounts as -1234,50.
QByteArray toCsv(const Table &table, const QString &company);
// Indented UTF-8 JSON; every value a string, amounts as -1234.50.
QByteArray toJson(const Table &table, const QString &company);
// A one-sheet workbook; amounts as number cells, a balance with its side as a number signed by the side
// (debit positive, credit negative).
QByteArray toXlsx(const Table &table, const QString &company);

// True when a non-empty PDF file was written at the path.
bool writePdf(const Table &table, const QString &company, const QString &path);
bool writeHtmlPdf(const QString &html, const QString &title, const QString &path, bool landscape);
// The same PDF in memory, for a file its service writes; empty when it was not painted whole.
QByteArray tablePdf(const Table &table, const QString &company);
QByteArray htmlPdf(const QString &html, const QString &title, bool landscape);

// The font of every printed document.
QFont printFont();

} // namespace tuvel::views
