// Exchange files as the exchange import reads them, over one company held in memory with a small chart, a partner
// and a good. Each run is rolled back, so every input meets the same company. The import's scanner of JSON text
// takes an array or object only when Qt's parser does, which then reads its pieces, and refuses one Qt refuses but
// for text that is no UTF-8, where Qt lets a byte after a backslash pass, and a string RFC 8259 does not allow (a
// control character, an escape of none, a lone surrogate), which Qt reads altered.

#include "fuzztable.h"
#include "services/exchange.h"
#include "services/jsonscan.h"

#include <QJsonDocument>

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
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    qsizetype first = 0;
    while (first < text.size() && QByteArrayView(" \t\n\r").contains(text[first]))
        ++first;
    if (first < text.size() && (text[first] == '{' || text[first] == '[')) {
        // Nesting is compared below Qt's own bound of it.
        const tuvel::jsonscan::Problem scanned = tuvel::jsonscan::check(text, 1000, text.size()).problem;
        QJsonParseError error;
        (void)QJsonDocument::fromJson(text, &error);
        const bool read = error.error == QJsonParseError::NoError;
        if ((scanned == tuvel::jsonscan::Problem::None && !read)
            || (read && scanned != tuvel::jsonscan::Problem::None && scanned != tuvel::jsonscan::Problem::Depth
                && scanned != tuvel::jsonscan::Problem::Encoding && scanned != tuvel::jsonscan::Problem::Character))
            __builtin_trap();
    }
    const tuvel::Transaction scope(*company);
    (void)tuvel::ExchangeService{*company, QStringLiteral("fuzz")}.importJson(bytes);
    return 0;
}
