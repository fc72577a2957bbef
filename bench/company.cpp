#include "company.h"

#include "bench.h"
#include "core/database.h"

#include <QElapsedTimer>

#include <QSqlQuery>
#include <QSqlRecord>

namespace tuvel::bench {

const QStringList Accounts = {
    QStringLiteral("411"), QStringLiteral("702"), QStringLiteral("4532"), QStringLiteral("503"),
    QStringLiteral("401"), QStringLiteral("602"), QStringLiteral("4531"), QStringLiteral("304"),
    QStringLiteral("501"), QStringLiteral("601"), QStringLiteral("703"), QStringLiteral("604"),
};

void makeCompany(const QString &path)
{
    auto db = Database::open(path);
    Transaction tx(*db);
    for (const QString &code : Accounts) {
        const QChar group = code.front();
        const QString kind = group == QLatin1Char('6') ? QStringLiteral("expense")
            : group == QLatin1Char('7')                ? QStringLiteral("income")
                                                       : QStringLiteral("active_passive");
        db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                 {code, QStringLiteral("Сметка ") + code, kind});
    }
    for (int i = 1; i <= Partners; ++i) {
        db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (?, ?, ?)"),
                 {i, QStringLiteral("Партньор %1 ООД").arg(i), QStringLiteral("%1").arg(100000000 + i)});
    }
    tx.commit();
}

QString filledCompany(const QString &dir, const QString &name, const QString &what,
                      const std::function<void(const QString &)> &fill)
{
    const QString path = freshPath(dir, name);
    makeCompany(path);
    QElapsedTimer timer;
    timer.start();
    fill(path);
    std::printf("(a company file of %s made in %.1f s)\n", qPrintable(what), elapsedMs(timer) / 1000);
    return path;
}

QVariantList programRow(const Database &db, const QString &sql)
{
    QSqlQuery q = db.exec(sql);
    QVariantList values;
    if (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QVariant() : q.value(i));
    }
    return values;
}

} // namespace tuvel::bench
