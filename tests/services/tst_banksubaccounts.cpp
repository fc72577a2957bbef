#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/documents.h"
#include "services/postingrules.h"

#include <QTest>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QString OwnIban = QStringLiteral("BG80BNBG96611020345678");
const QString AlfaIban = QStringLiteral("BG22UNCR70001522334455");

// The company's bank account on 503, partner accounts 4111 and 4011 beside 411 and 401, and Алфа ЕООД.
struct Books : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа ЕООД"));

    Books()
    {
        PostingRuleService::insertDefaults(*db);
        subAccounts();
        db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {AlfaIban, alfa});
        defaultBank(Actor, OwnIban);
    }

    BankService service() const { return BankService{d(), Actor}; }

};


} // namespace

class TestBankSubAccounts : public QObject {
    Q_OBJECT

private slots:
    // A matched movement is booked on the account its item stands on: an invoice posted to a sub-account of 411 or
    // 401 (as an exchange file brings it) is paid there, one on 411 as before. Алфа's invoices are numbered 1, 2 in
    // turn: ФА 1 of 1 000,00 + 200,00 VAT = 1 200,00, ФА 2 of 500,00 + 100,00 = 600,00, or ФП 1 of 1 200,00. One
    // movement naming invoices on two accounts takes a line for each.
    void matchedLinesTakeTheItemsAccount_data()
    {
        QTest::addColumn<QStringList>("invoices"); // sale or buy, the partner account, base and VAT cents
        QTest::addColumn<QStringList>("movements"); // signed cents and details, from or to Алфа
        QTest::addColumn<QStringList>("lines");     // debit, credit, amount, note
        QTest::addColumn<QList<qint64>>("open");    // cents each invoice has left once the statement is posted
        const QString one = QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 0000000001");
        const QString two = QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 0000000002");
        QTest::newRow("sale on 4111 beside one on 411")
            << QStringList{"sale 4111 100000 20000", "sale 411 50000 10000"}
            << QStringList{"120000 ф-ра 1", "60000 ф-ра 2"}
            << QStringList{"503 4111 1\u00A0200,00 " + one, "503 411 600,00 " + two} << QList<qint64>{0, 0};
        QTest::newRow("purchase on 4011") << QStringList{"buy 4011 100000 20000"} << QStringList{"-120000 ф-ра 1"}
                                          << QStringList{"4011 503 1\u00A0200,00 Плащане към Алфа ЕООД по ф-ра 0000000001"}
                                          << QList<qint64>{0};
        QTest::newRow("plain 411") << QStringList{"sale 411 50000 10000"} << QStringList{"60000 ф-ра 1"}
                                   << QStringList{"503 411 600,00 " + one} << QList<qint64>{0};
        // 1 500,00 on ФА 1: the 300,00 above stay Алфа's credit on it, on its account.
        QTest::newRow("sale on 4111 overpaid") << QStringList{"sale 4111 100000 20000"} << QStringList{"150000 ф-ра 1"}
                                               << QStringList{"503 4111 1\u00A0500,00 " + one} << QList<qint64>{-30000};
        QTest::newRow("one movement, invoices on 4111 and 411")
            << QStringList{"sale 4111 100000 20000", "sale 411 50000 10000"} << QStringList{"180000 ф-ри 1 и 2"}
            << QStringList{"503 4111 1\u00A0200,00 " + one, "503 411 600,00 " + two} << QList<qint64>{0, 0};
    }
    void matchedLinesTakeTheItemsAccount()
    {
        QFETCH(QStringList, invoices);
        QFETCH(QStringList, movements);
        QFETCH(QStringList, lines);
        QFETCH(QList<qint64>, open);
        Books b;
        QList<qint64> ids;
        for (const QString &spec : std::as_const(invoices)) {
            const QStringList part = spec.split(QLatin1Char(' '));
            const bool sale = part.at(0) == QLatin1String("sale");
            const QString &party = part.at(1);
            const qint64 base = part.at(2).toLongLong();
            const qint64 vat = part.at(3).toLongLong();
            Document d;
            d.typeCode = sale ? QStringLiteral("ФА") : QStringLiteral("ФП");
            d.kind = sale ? DocKind::Sell : DocKind::Buy;
            d.date = QDate(2026, 3, 2);
            d.partnerId = b.alfa;
            d.vatBase = Money{base};
            d.vatAmount = Money{vat};
            d.lines = sale ? QList<EntryLine>{LedgerBooks::line(party, QStringLiteral("702"), base, b.alfa),
                                              LedgerBooks::line(party, QStringLiteral("4532"), vat, b.alfa)}
                           : QList<EntryLine>{LedgerBooks::line(QStringLiteral("602"), party, base, b.alfa),
                                              LedgerBooks::line(QStringLiteral("4531"), party, vat, b.alfa)};
            ids << b.repo().insertDraft(d);
            b.post(ids.last());
        }
        QList<std::tuple<qint64, QString, QString, QString>> file;
        for (const QString &movement : std::as_const(movements)) {
            const qsizetype space = movement.indexOf(QLatin1Char(' '));
            file.append({movement.left(space).toLongLong(), QStringLiteral("Алфа ЕООД"), AlfaIban,
                         movement.mid(space + 1)});
        }
        const OpResult r = b.service().importStatement(LedgerBooks::statementCsv(file), QStringLiteral("sub.csv"), 0);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(DocumentService(b.d(), Actor, PostingAccounts{}).post(r.id).error, QString());
        QList<qint64> left;
        for (const qint64 id : std::as_const(ids)) {
            const OpenItem item = *b.settlements().item(LedgerBooks::docKey(id));
            left << (item.amount - item.paid).cents;
        }
        QCOMPARE(left, open);
    }
};

QTEST_GUILESS_MAIN(TestBankSubAccounts)
#include "tst_banksubaccounts.moc"
