#pragma once

// The journal's free-text search: words, amount conditions, user terms and a period, all of which must hold.

#include "core/document.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

struct DocumentQuery {
    struct Amount {
        // 0 equal (the total or one entry line), 1 at least, 2 at most, 3 above, 4 below the document total.
        qint32 op = 0;
        Money value;

        friend bool operator==(const Amount &, const Amount &) = default;
    };

    QStringList words;
    QList<Amount> amounts;
    QStringList users; // without the leading "@"
    QDate from;        // both invalid when the text names no period
    QDate to;

    static DocumentQuery parse(const QString &text);
    bool matches(const Document &document) const;
    // A month "3.2024", a day "5.3.2024" or a year "2024г."; the first and last day of it.
    static bool period(const QString &token, QDate &first, QDate &last);
};

} // namespace tuvel
