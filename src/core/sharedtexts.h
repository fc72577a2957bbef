#pragma once

// Texts that repeat from row to row of a long read (type codes, account codes, names), each made once and shared.

#include "core/statementcache.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tuvel {

class SharedTexts {
public:
    // The text of a column, the same shared text for the same bytes; a null text for NULL.
    QString text(const SqlRow &q, int column) { return text(q.utf8(column)); }
    // The same for stored UTF-8 bytes; a null text for a null view.
    QString text(QByteArrayView bytes)
    {
        if (!bytes.data())
            return QString();
        // Looked up without copying the bytes; copied only for a new entry.
        const auto found = texts_.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (found != texts_.constEnd())
            return *found;
        return *texts_.insert(bytes.toByteArray(), QString::fromUtf8(bytes));
    }

private:
    QHash<QByteArray, QString> texts_;
};

} // namespace tuvel
