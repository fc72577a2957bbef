#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/postingrules.h"

#include <QTest>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// The default euro account 503 of its IBAN.
struct Books : LedgerBooks {
    Books()
    {
        PostingRuleService::insertDefaults(*db);
        defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678"));
    }

    BankService service() const { return BankService{d(), Actor}; }

    struct Line {
        QString debit, credit;
        qint64 cents;
    };
    QList<Line> lines(qint64 doc) const
    {
        QList<Line> out;
        QSqlQuery q = db->exec(
            QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries WHERE document_id = ? ORDER BY line_no"),
            {doc});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
        return out;
    }
};

} // namespace

class TestBankAccounts : public QObject {
    Q_OBJECT

private slots:
    // A file that names none of the company's accounts is booked on the account the user chose; without one it is
    // refused while several bank accounts are in its currency, and the only one in it is taken.
    void statementOfAnAccountNotNamed_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("second");  // the currency of the second bank account, 5031
        QTest::addColumn<bool>("secondDefault");  // 5031 is the default bank account instead of 503
        QTest::addColumn<QString>("given");   // the account code chosen, empty for none
        QTest::addColumn<QString>("booked");  // the account booked on, empty when refused
        const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n20.03.2026;-120.00;Алфа ЕООД;;ф-ра 7\n").toUtf8();
        // Opening 1 000,00 − 120,00 = 880,00; the account number is no IBAN.
        const QByteArray plain = ":20:B\n:25:1234567890\n:60F:C260319EUR1000,00\n:61:2603200320D120,00NTRFNONREF\n"
                                 ":86:ф-ра 7\n:62F:C260320EUR880,00\n";
        const QByteArray ofSecond = QByteArray(plain).replace("1234567890", "BG13UNCR70001599887766");
        QTest::newRow("csv, none chosen") << csv << "EUR" << false << QString() << QString();
        QTest::newRow("csv, the second chosen") << csv << "EUR" << false << "5031" << "5031";
        QTest::newRow("csv, the default chosen") << csv << "EUR" << false << "503" << "503";
        QTest::newRow("mt940 of an account number, none chosen") << plain << "EUR" << false << QString() << QString();
        QTest::newRow("mt940 of an account number, the second chosen") << plain << "EUR" << false << "5031" << "5031";
        QTest::newRow("mt940 naming the second's IBAN") << ofSecond << "EUR" << false << QString() << "5031";
        QTest::newRow("csv, the second in another currency") << csv << "USD" << false << QString() << "503";
        // The default account is in dollars: the only euro account, not the default, takes the euro file.
        QTest::newRow("csv, the default in another currency") << csv << "USD" << true << QString() << "503";
    }
    void statementOfAnAccountNotNamed()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, second);
        QFETCH(bool, secondDefault);
        QFETCH(QString, given);
        QFETCH(QString, booked);
        Books b;
        b.account(QStringLiteral("5031"), QStringLiteral("active_passive"), QStringLiteral("5"));
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Сметка в друга банка");
        a.accountCode = QStringLiteral("5031");
        a.currency = second;
        a.iban = QStringLiteral("BG13UNCR70001599887766");
        a.isDefault = secondDefault;
        QCOMPARE(CashAccountService(b.d(), Actor).save(a).error, QString());
        QCOMPARE(CashAccountService(b.d(), Actor).defaultOf(QStringLiteral("bank"))->accountCode,
                 secondDefault ? QStringLiteral("5031") : QStringLiteral("503"));
        const qint64 id = given.isEmpty() ? 0 : CashAccountService(b.d(), Actor).byLedger(given)->id;
        QCOMPARE(b.service().accountChoices(BankService::readFile(file).read.statements.first()).size(),
                 second == QLatin1String("EUR") && !file.contains("BG13") ? 2 : 0);
        const QByteArray before = tuvel::test::bytesOf(b.path()) + tuvel::test::bytesOf(b.path() + "-wal");
        const OpResult r = b.service().importStatement(file, QStringLiteral("s"), id);
        if (booked.isEmpty()) {
            QCOMPARE(r.error, BankService::accountNotNamed());
            QCOMPARE(tuvel::test::bytesOf(b.path()) + tuvel::test::bytesOf(b.path() + "-wal"), before);
            return;
        }
        QCOMPARE(r.error, QString());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT account_code FROM bank_statements")).toString(), booked);
        // The payment of 120,00 to Алфа leaves the account chosen.
        QCOMPARE(b.lines(r.id).size(), 1);
        QCOMPARE(b.lines(r.id).first().credit, booked);
        QCOMPARE(b.lines(r.id).first().cents, 12000);
    }
};

QTEST_GUILESS_MAIN(TestBankAccounts)
#include "tst_bankaccounts.moc"
