// Received UBL invoices and credit notes as the e-invoice import reads them.

#include "services/ubl.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const tuvel::UblReadResult read = tuvel::readUbl(bytes);
        if (read.error.isEmpty() && (read.invoice.lines.isEmpty() || read.invoice.number.isEmpty()))
            __builtin_trap();
        if (read.error.isEmpty()) {
            // What was read can always be written and checked.
            const QByteArray again = tuvel::writeUbl(read.invoice);
            (void)tuvel::ublProblems(read.invoice);
            if (again.isEmpty())
                __builtin_trap();
        }
    } catch (const std::overflow_error &) {
        // A unit price beyond the range of millionths: the one refusal the reader throws.
    }
    return 0;
}
