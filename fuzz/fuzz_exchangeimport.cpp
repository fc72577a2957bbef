// Exchange files as the exchange import reads them, over one company held in memory with a small chart, a partner
// and a good. Each run is rolled back, so every input meets the same company.

#include "fuzztable.h"
#include "services/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto company = tuvel::fuzz::memoryCompany(
        {"INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group'), ('5', 'Финанси', 'group'), "
         "('6', 'Разходи', 'group'), ('7', 'Приходи', 'group'), ('3', 'Материални запаси', 'group')",
         "INSERT INTO accounts (code, parent_code, name, kind) VALUES ('411', '4', 'Клиенти', 'active'), "
         "('503', '5', 'Банка', 'active'), ('602', '6', 'Външни услуги', 'expense'), ('702', '7', 'Услуги', 'income'), "
         "('304', '3', 'Стоки', 'active')",
         "INSERT INTO partners (name, eik, vat_number) VALUES ('Родопи ООД', '131234568', 'BG131234568')",
         "INSERT INTO stock_items (code, name, kind, unit, account_code) VALUES ('С1', 'Стол', 'goods', 'бр', '304')"});
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tuvel::Transaction scope(*company);
    (void)tuvel::ExchangeService{*company, QStringLiteral("fuzz")}.importJson(bytes);
    return 0;
}
