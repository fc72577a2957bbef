#pragma once

// What the tests of the exchange file share: the user who reads it, the rows of a query as text, and a partner
// erased.

#include "postfixture.h"

#include "core/access.h"
#include "services/gdpr.h"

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

// Erases the partner once a keeping period of a year has run out; the refusal, or empty.
inline QString erasePartner(const Database &db, qint64 id)
{
    const GdprService gdpr{db, access::System};
    if (!gdpr.setKeepYears(1).ok())
        return QStringLiteral("no keeping period");
    db.damageCheck().waitForFinished();
    return gdpr.erase(QStringLiteral("partner-%1").arg(id), QDate(2027, 3, 21)).error;
}

} // namespace tuvel::test
