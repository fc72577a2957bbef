// Journal tables as the journal import reads and checks them, over one company held in memory with a small chart;
// an input whose first byte is odd is read as a workbook first, as the import command does with an XLSX file.

#include "core/database.h"
#include "core/xlsxreader.h"
#include "services/bankfiles.h"
#include "services/entryimport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const tuvel::Database &company()
{
    static const auto db = [] {
        auto d = tuvel::Database::openInMemory();
        for (const char *code : {"411", "503", "602", "702"})
            d->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active_passive')"),
                    {QString::fromLatin1(code)});
        d->exec(QStringLiteral("INSERT INTO partners (name, eik) VALUES ('Родопи ООД', '131234567')"));
        return d;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString text = (data[0] & 1) ? tuvel::XlsxReader::toCsv(tuvel::XlsxReader::read(bytes))
                                       : tuvel::decodeBankText(bytes);
    (void)tuvel::EntryImport(company(), QStringLiteral("fuzz")).read(text, data[0] & 2);
    return 0;
}
