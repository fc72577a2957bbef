#pragma once

// What the fuzz targets of the table imports share: an input read as the import commands read a chosen file, and a
// company held in memory that stays for the whole run.

#include "core/database.h"
#include "core/xlsxreader.h"
#include "services/tabletext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tuvel::fuzz {

// The bytes after the first one: a workbook's first sheet when the first byte is odd, else a file read as the
// commands read it (empty when refused).
inline QString tableText(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        return XlsxReader::toCsv(XlsxReader::read(bytes));
    QString text;
    QString error;
    return tabletext::fromFile(bytes, &text, &error) ? text : QString();
}

// A company in memory made once with these statements.
inline std::unique_ptr<Database> memoryCompany(std::initializer_list<const char *> statements)
{
    auto db = Database::openInMemory();
    for (const char *sql : statements)
        db->exec(QString::fromUtf8(sql));
    return db;
}

} // namespace tuvel::fuzz
