// camt.053 statement files as the bank import reads them.

#include "services/bankfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tuvel::StatementRead read = tuvel::readCamt053(bytes);
    if (read.error.isEmpty() == read.statements.isEmpty())
        __builtin_trap();
    for (const tuvel::BankStatement &s : read.statements) {
        for (const tuvel::StatementEntry &e : s.entries) {
            if (e.amount < tuvel::Money{} || e.parts.size() == 1)
                __builtin_trap();
            // Charges are never negative, and those a debit includes leave some of it to the payee.
            if (e.charges < tuvel::Money{} || e.chargesApart < tuvel::Money{}
                || (!e.credit && e.charges.cents > 0 && e.charges >= e.amount))
                __builtin_trap();
            // Parts are the transactions' own amounts, adding up to the entry, with bounded details.
            tuvel::Money sum;
            for (const tuvel::StatementPart &part : e.parts) {
                if (part.amount.cents <= 0 || part.details.size() > 2000)
                    __builtin_trap();
                sum += part.amount;
            }
            if (!e.parts.isEmpty() && sum != e.amount)
                __builtin_trap();
        }
    }
    return 0;
}
