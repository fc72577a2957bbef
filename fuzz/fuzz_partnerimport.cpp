// Partner tables as the partner import reads them, over one company held in memory; an input whose first byte is odd
// is read as a workbook first, as the import command does with an XLSX file. Each run is rolled back, so every input
// meets the same company.

#include "fuzztable.h"
#include "services/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto company = tuvel::fuzz::memoryCompany(
        {"INSERT INTO partners (name, eik, vat_number) VALUES ('Родопи ООД', '131234568', 'BG131234568')"});
    if (size == 0)
        return 0;
    const QString text = tuvel::fuzz::tableText(data, size);
    const tuvel::Transaction scope(*company);
    (void)tuvel::ExchangeService{*company, QStringLiteral("fuzz")}.importPartners(text);
    return 0;
}
