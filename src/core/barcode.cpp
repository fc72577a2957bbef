/*
 * Encodes digits as alternating bar and space widths: it refuses other characters, pads to an even
 * length, then puts the interleaved pairs between the start and stop marks.
 */
#include "core/barcode.h"

namespace tuvel {

QList<int> interleaved2of5(const QString &digits)
{
    // Five elements per digit, 1 for narrow and 3 for wide.
    static const int patterns[10][5] = {
        {1, 1, 3, 3, 1}, {3, 1, 1, 1, 3}, {1, 3, 1, 1, 3}, {3, 3, 1, 1, 1}, {1, 1, 3, 1, 3},
        {3, 1, 3, 1, 1}, {1, 3, 3, 1, 1}, {1, 1, 1, 3, 3}, {3, 1, 1, 3, 1}, {1, 3, 1, 3, 1},
    };

    if (digits.isEmpty())
        return {};
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    const QString text = digits.size() % 2 ? QLatin1Char('0') + digits : digits;

    QList<int> widths{1, 1, 1, 1};
    widths.reserve(4 + 10 * (text.size() / 2) + 3);
    // The first digit of a pair sets the bars, the second the spaces: "12" gives 3 1 1 3 1 1 1 1 3
    // 3.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int *bars = patterns[text.at(i).unicode() - '0'];
        const int *spaces = patterns[text.at(i + 1).unicode() - '0'];
        for (int k = 0; k < 5; ++k)
            widths << bars[k] << spaces[k];
    }
    widths << 3 << 1 << 1;
    return widths;
}

} // namespace tuvel
