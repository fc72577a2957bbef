// MT940 statement files as the bank import reads them.

#include "services/bankfiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)tuvel::detectStatementFormat(bytes);
    (void)tuvel::bankfiles::encodingWarning(bytes);
    const tuvel::StatementRead read = tuvel::readMt940(bytes);
    // Success means at least one statement, each with a date and entries of positive direction-free amounts.
    if (read.error.isEmpty() && read.statements.isEmpty())
        __builtin_trap();
    for (const tuvel::BankStatement &s : read.statements) {
        for (const tuvel::StatementEntry &e : s.entries) {
            if (read.error.isEmpty() && e.amount < tuvel::Money{})
                __builtin_trap();
        }
    }
    return 0;
}
