// Goods and services tables as the goods import reads them, over one company held in memory; an input whose first byte is odd is read as a
// workbook first, as the import command does with an XLSX file. Each run is rolled back, so every input meets the
// same company.

#include "core/database.h"
#include "core/xlsxreader.h"
#include "services/bankfiles.h"
#include "services/exchange.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const tuvel::Database &company()
{
    static const auto db = [] {
        auto d = tuvel::Database::openInMemory();
        d->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')"));
        d->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('С100', 'Стол')"));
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
    const tuvel::Transaction scope(company());
    (void)tuvel::ExchangeService{company(), QStringLiteral("fuzz")}.importItems(text);
    return 0;
}
