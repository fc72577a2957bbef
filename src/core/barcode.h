#pragma once

#include <QList>
#include <QString>

namespace tuvel {

// Bar and space widths in modules (narrow 1, wide 3) of an Interleaved 2 of 5 barcode, starting with a bar;
// an odd number of digits gets a leading "0"; empty for an empty text or any non-digit. No check digit is added.
QList<int> interleaved2of5(const QString &digits);

} // namespace tuvel
