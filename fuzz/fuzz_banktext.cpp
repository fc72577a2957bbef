// A bank movement's details as the matcher reads the invoice numbers in them: the first line names the payer (its
// names apart by "|"), the rest is the details.

#include "services/banktext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const QStringList names = newline < 0 ? QStringList{} : text.left(newline).split(QLatin1Char('|'));
    const tuvel::banktext::Named named = tuvel::banktext::namedIn(text.mid(newline + 1), names, QDate(2026, 3, 10));
    // Every token listed after a plural mark is a whole number, a short range of them or one's end ("1123-25").
    for (const QString &number : named.listed) {
        if (number.isEmpty())
            __builtin_trap();
        if (!tuvel::banktext::allDigits(number)) {
            const qsizetype count = tuvel::banktext::rangeOf(named.completed.value(number, number)).size();
            if (count == 0 || count > tuvel::banktext::MaxRange)
                __builtin_trap();
        }
    }
    for (const QString &number : named.marked) {
        // What of a marked number is sought as whole numbers is its beginning.
        if (!QStringView(number).startsWith(tuvel::banktext::sought(number)))
            __builtin_trap();
        (void)tuvel::banktext::holdsNumber(named.rest, number);
        (void)tuvel::banktext::lastRun(number);
        if (tuvel::banktext::rangeOf(number).size() > tuvel::banktext::MaxRange)
            __builtin_trap();
    }
    // A short range a marked or listed token completes holds a few numbers.
    for (auto it = named.completed.cbegin(); it != named.completed.cend(); ++it) {
        const qsizetype count = tuvel::banktext::rangeOf(it.value()).size();
        if ((!named.marked.contains(it.key()) && !named.listed.contains(it.key())) || count == 0
            || count > tuvel::banktext::MaxRange)
            __builtin_trap();
    }
    // An amount stated for a number pays something.
    for (const tuvel::banktext::Stated &stated : named.stated) {
        if (stated.cents <= 0 || stated.number.isEmpty())
            __builtin_trap();
    }
    (void)tuvel::banktext::digitRuns(named.rest);
    return 0;
}
