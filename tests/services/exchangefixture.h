#pragma once

// What the tests of the exchange file share: the user who reads it and the rows of a query as text.

#include "postfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tuvel::test {

inline const QString ExchangeUser = QStringLiteral("Мария Георгиева");

inline QList<QStringList> rowsOf(const Database &db, const QString &sql)
{
    QList<QStringList> rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        rows << row;
    }
    return rows;
}

} // namespace tuvel::test
