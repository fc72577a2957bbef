#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

} // namespace

class TestBankLists : public QObject {
    Q_OBJECT

private slots:
    // Алфа owes 101 of 600,00, 102 of 400,00 and 300 of 50,00; Бета owes 103 of 100,00. Алфа sends 900,00: the
    // invoices its details name are paid in the order named, each up to its rest, the excess on the last.
    void listsAfterPluralMark_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        const QStringList both{"101 600,00", "102 300,00"};
        QTest::newRow("и") << QStringLiteral("ф-ри 101 и 102") << both;
        QTest::newRow("slash") << QStringLiteral("ф-ри 101/102") << both;
        QTest::newRow("spaces") << QStringLiteral("ф-ри 101 102") << both;
        QTest::newRow("фактури, slash with spaces") << QStringLiteral("Фактури № 101 / 102") << both;
        QTest::newRow("amount after a comma") << QStringLiteral("ф-ри 101/102, 900,00 лв.") << both;
        QTest::newRow("three, one of another partner")
            << QStringLiteral("ф-ри 300 101 103 102") << QStringList{"300 50,00", "101 600,00", "102 250,00"};
        QTest::newRow("a date after them") << QStringLiteral("ф-ри 101 102 от 05.03.2026") << both;
        // A date's parts are no numbers, nor a singular mark's list apart by a slash.
        QTest::newRow("date") << QStringLiteral("ф-ри 10.03.2026 и 102") << QStringList{"102 900,00 +"};
        QTest::newRow("singular, slash") << QStringLiteral("ф-ра 101/102") << QStringList{"101 900,00 +"};
        // An amount of thousands apart by a space stays an amount: it names nothing.
        QTest::newRow("singular, amount") << QStringLiteral("ф-ра 45 300 лв.") << QStringList{"кредит 900,00 +"};
        QTest::newRow("plural, amount") << QStringLiteral("ф-ри 101 300 лв.") << QStringList{"кредит 900,00 +"};
    }
    void listsAfterPluralMark()
    {
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        const qint64 beta = b.partner(QStringLiteral("Бета АД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        b.openItem(alfa, QStringLiteral("411"), QStringLiteral("0000000101"), QStringLiteral("2026-02-01"), {}, 60000);
        b.openItem(alfa, QStringLiteral("411"), QStringLiteral("0000000102"), QStringLiteral("2026-02-02"), {}, 40000);
        b.openItem(alfa, QStringLiteral("411"), QStringLiteral("300"), QStringLiteral("2026-02-03"), {}, 5000);
        b.openItem(beta, QStringLiteral("411"), QStringLiteral("0000000103"), QStringLiteral("2026-02-04"), {}, 10000);
        const QByteArray file =
            QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n10.03.2026;900.00;Алфа ЕООД;;%1\n").arg(details).toUtf8();
        const OpResult r = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(r.error, QString());
        QStringList got;
        for (const SettlementInput &row : b.settlements().forDocument(r.id)) {
            const OpenItem item = *b.settlements().item(row.key);
            got << QStringLiteral("%1 %2%3")
                       .arg(item.paymentCredit() ? QStringLiteral("кредит") : QString::number(item.number.toLongLong()),
                            row.amount.toString(), row.excess ? QStringLiteral(" +") : QString());
        }
        QCOMPARE(got, rows);
    }
};

QTEST_GUILESS_MAIN(TestBankLists)
#include "tst_banklists.moc"
