// Delimited-text statements as the bank import reads them, after the bank-text decoding.

#include "services/bankfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = tuvel::decodeBankText(bytes);
    (void)tuvel::bankfiles::encodingWarning(bytes);
    const tuvel::StatementRead read = tuvel::readStatementCsv(text);
    // Exactly one statement comes with an empty error; one statement beside an error traps as
    // well, so a half-read result can't pass as a refusal.
    if (read.error.isEmpty() != (read.statements.size() == 1))
        __builtin_trap();
    for (const tuvel::BankStatement &s : read.statements) {
        if (s.entries.isEmpty())
            __builtin_trap();
        for (const tuvel::StatementEntry &e : s.entries) {
            // Zero traps along with negative amounts, so a row of 0.00 must never become an entry;
            // direction has to be kept apart from the amount.
            if (e.amount <= tuvel::Money{} || !e.date.isValid())
                __builtin_trap();
        }
    }
    return 0;
}
