#pragma once

// A statement's lines written by hand: "03210 700,00; 07800 0,00", by line code, in cents.

#include "core/money.h"

#include <QMap>
#include <QString>

namespace tuvel::test {

using StatementLines = QMap<QString, qint64>;

inline StatementLines linesOf(const QString &text)
{
    StatementLines lines;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        const qsizetype space = item.indexOf(QLatin1Char(' '));
        lines.insert(item.left(space), Money::parse(item.mid(space + 1))->cents);
    }
    return lines;
}

} // namespace tuvel::test
