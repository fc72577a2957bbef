// Journal tables as the journal import reads and checks them, over one company held in memory with a small chart;
// an input whose first byte is odd is read as a workbook first, as the import command does with an XLSX file.

#include "fuzztable.h"
#include "services/entryimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto company = tuvel::fuzz::memoryCompany(
        {"INSERT INTO accounts (code, name, kind) VALUES ('411', 'Клиенти', 'active_passive'), ('503', 'Банка', "
         "'active'), ('602', 'Услуги', 'expense'), ('702', 'Продажби', 'income')",
         "INSERT INTO partners (name, eik) VALUES ('Родопи ООД', '131234567')"});
    if (size == 0)
        return 0;
    (void)tuvel::EntryImport(*company, QStringLiteral("fuzz")).read(tuvel::fuzz::tableText(data, size), data[0] & 2);
    return 0;
}
