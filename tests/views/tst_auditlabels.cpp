#include "viewfixture.h"

#include "core/audit.h"
#include "services/analytics.h"
#include "services/pricing.h"
#include "views/auditlabels.h"

using namespace tuvel;
using namespace tuvel::test;
using tuvel::views::Dash;

class TestAuditLabels : public QObject {
    Q_OBJECT

private slots:
    // The trail names every table the capture records and every field its changes carry.
    void everyCapturedFieldHasALabel()
    {
        TempCompany c;
        const QHash<QString, QStringList> fields = audit::capturedFields(*c.db);
        QCOMPARE(fields.size(), audit::capturedTables().size());
        QStringList missing;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
            if (views::auditlabels::tableLabel(it.key()) == it.key())
                missing << it.key();
            for (const QString &column : it.value()) {
                if (!views::auditlabels::labelled(it.key(), column))
                    missing << it.key() + QLatin1Char('.') + column;
            }
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no label: ") + missing.join(QStringLiteral(", "))));
    }

    // A price list, its price and a change of it read in words, days and amounts as the program shows them.
    void priceListChangeReadsInWords()
    {
        ViewCompany c;
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')"));
        c.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('S1', 'Бетон')"));
        writeAudit(*c.db, QStringLiteral("Иван"), QStringLiteral("Стока"));
        const PricingService pricing(*c.db, QStringLiteral("Иван"));
        PriceList list;
        list.name = QStringLiteral("Едро");
        list.validFrom = QDate(2026, 1, 1);
        list.active = true;
        const OpResult saved = pricing.saveList(list);
        QVERIFY(saved.ok());
        const qint64 listed = lastAuditId(c);
        const qint64 item = c.db->scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'S1'")).toLongLong();
        QVERIFY(pricing.setPrice(saved.id, item, Decimal{5'000'000}, Decimal{122'000'000}).ok());
        const qint64 priced = lastAuditId(c);
        list.id = saved.id;
        list.validTo = QDate(2026, 12, 31);
        QVERIFY(pricing.saveList(list).ok());

        const QString id = QString::number(saved.id);
        const QString itemId = QString::number(item);
        QCOMPARE(rowsOf(c.view(QStringLiteral("file.audit:%1").arg(priced))),
                 (QList<QStringList>{{"Цена в ценова листа · нов", id + " · " + itemId, "Стока (ид. №)", Dash, itemId},
                                     {"", "", "От количество", Dash, "5"},
                                     {"", "", "Ценова листа (ид. №)", Dash, id},
                                     {"", "", "Цена без ДДС", Dash, "122,00"}}));
        const views::Table first = c.view(QStringLiteral("file.audit:%1").arg(listed));
        QCOMPARE(rowsOf(first).first(), (QStringList{"Ценова листа · нов", id, "Активна", Dash, "да"}));
        QVERIFY(rowsOf(first).contains(QStringList({"", "", "Важи от", Dash, "01.01.2026"})));
        const views::Table trail = c.view(QStringLiteral("file.audit"));
        QCOMPARE(trail.rows.first().cells.at(3).text, QStringLiteral("Ценова листа %1: Важи до — → 31.12.2026").arg(id));
    }

    // An account's analytic feature is named by what it keeps.
    void featureKeyReadsInWords()
    {
        ViewCompany c;
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('601', 'Разходи за материали', "
                                  "'expense')"));
        writeAudit(*c.db, QStringLiteral("Иван"), QStringLiteral("Сметка"));
        const AnalyticsService analytics{*c.db, QStringLiteral("Иван")};
        QVERIFY(analytics.setAccountFeatures(QStringLiteral("601"), {{QStringLiteral("partner"), 2}}).ok());
        const views::Table t = c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)));
        QCOMPARE(rowsOf(t).first(), (QStringList{"Аналитичен признак на сметка · нов", "601 · Контрагент", "Сметка",
                                                 Dash, "601"}));
        QVERIFY(rowsOf(t).contains(QStringList({"", "", "Признак", Dash, "Контрагент"})));
        QVERIFY(rowsOf(t).contains(QStringList({"", "", "Задължителен", Dash, "да"})));
    }

private:
    static qint64 lastAuditId(const ViewCompany &c)
    {
        return c.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log WHERE details IS NOT NULL")).toLongLong();
    }
};

QTEST_GUILESS_MAIN(TestAuditLabels)
#include "tst_auditlabels.moc"
