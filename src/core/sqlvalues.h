#pragma once

// Values bound to SQL where a missing value is NULL.

#include "document.h"

#include <QDate>
#include <QVariant>

namespace tuvel {

// A reference to another row: NULL for 0 or less.
inline QVariant idOrNull(qint64 id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

// A date as "yyyy-MM-dd", or NULL when it is not valid.
inline QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(isoDate(date)) : QVariant();
}

} // namespace tuvel
