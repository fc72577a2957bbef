// Goods and services tables as the goods import reads them, over one company held in memory; an input whose first
// byte is odd is read as a workbook first, as the import command does with an XLSX file. Each run is rolled back, so
// every input meets the same company.

#include "fuzztable.h"
#include "services/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto company =
        tuvel::fuzz::memoryCompany({"INSERT INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')",
                                    "INSERT INTO stock_items (code, name) VALUES ('С100', 'Стол')"});
    if (size == 0)
        return 0;
    const QString text = tuvel::fuzz::tableText(data, size);
    const tuvel::Transaction scope(*company);
    (void)tuvel::ExchangeService{*company, QStringLiteral("fuzz")}.importItems(text);
    return 0;
}
