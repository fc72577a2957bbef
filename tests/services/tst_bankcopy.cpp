#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// Алфа owes ФА 101 of 600,00 and ФА 102 of 400,00; the company owes Бета ФП 7731 of 1 500,00. One statement
// holds 1 040,00 from Алфа for both invoices and 40,00 more, and 1 500,00 sent to Бета.
struct Books : LedgerBooks {
    qint64 alfa = 0, beta = 0, fa101 = 0, fa102 = 0, fp7731 = 0;

    Books()
    {
        PostingRuleService::insertDefaults(*db);
        alfa = partner(QStringLiteral("Алфа ЕООД"));
        beta = partner(QStringLiteral("Бета АД"));
        defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678"));
        fa101 = openItem(alfa, QStringLiteral("411"), QStringLiteral("101"), QStringLiteral("2026-02-01"), {}, 60000);
        fa102 = openItem(alfa, QStringLiteral("411"), QStringLiteral("102"), QStringLiteral("2026-02-02"), {}, 40000);
        fp7731 = openItem(beta, QStringLiteral("401"), QStringLiteral("7731"), QStringLiteral("2026-02-03"), {}, 150000);
    }

    qint64 imported()
    {
        const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                               "10.03.2026;1000.00;Алфа ЕООД;;ф-ри 101 и 102\n"
                                               "10.03.2026;40.00;Алфа ЕООД;;аванс\n"
                                               "10.03.2026;-1500.00;Бета АД;;ф-ра 7731\n")
                                    .toUtf8();
        const OpResult r = BankService{d(), Actor}.importStatement(file, QStringLiteral("a.csv"), 0);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // Paid of each item and the partner's credits standing, as "101 600,00".
    QStringList paid() const
    {
        QStringList out;
        for (const qint64 id : {fa101, fa102, fp7731})
            out << QStringLiteral("%1 %2").arg(settlements().item(QStringLiteral("item:%1").arg(id))->number,
                                               settlements().item(QStringLiteral("item:%1").arg(id))->paid.toString());
        for (const OpenItem &item : settlements().items(SettlementSide::Receivable, true)) {
            if (item.paymentCredit())
                out << QStringLiteral("кредит %1").arg((item.paid - item.amount).toString());
        }
        return out;
    }
};

} // namespace

class TestBankCopy : public QObject {
    Q_OBJECT

private slots:
    // The copy of a reversed statement settles what the statement settled and keeps the partner's credit again.
    void copyOfReversedStatementPaysAgain()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const qint64 statement = b.imported();
        QCOMPARE(documents.post(statement).error, QString());
        const QStringList paid{"101 600,00", "102 400,00", "7731 1\u00a0500,00", "кредит 40,00"};
        QCOMPARE(b.paid(), paid);
        QCOMPARE(documents.storno(statement, QDate(2026, 3, 12)).error, QString());
        QCOMPARE(b.paid(), (QStringList{"101 0,00", "102 0,00", "7731 0,00"}));

        const OpResult copy = documents.clone(statement, QDate(2026, 3, 12));
        QCOMPARE(copy.error, QString());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE payment_doc_id = ?"), {copy.id})
                     .toLongLong(),
                 4);
        // A draft pays nothing yet.
        QCOMPARE(b.paid(), (QStringList{"101 0,00", "102 0,00", "7731 0,00"}));
        QCOMPARE(documents.post(copy.id).error, QString());
        QCOMPARE(b.paid(), paid);
    }

    // Two copies of one statement: the second cannot pay again what the first paid, at posting nor when made.
    void secondCopyRefused()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const qint64 statement = b.imported();
        QCOMPARE(documents.post(statement).error, QString());
        QCOMPARE(documents.storno(statement, QDate(2026, 3, 12)).error, QString());
        const OpResult first = documents.clone(statement, QDate(2026, 3, 12));
        const OpResult second = documents.clone(statement, QDate(2026, 3, 12));
        QVERIFY(first.ok() && second.ok());
        QCOMPARE(documents.post(first.id).error, QString());
        const QString refused = QStringLiteral("Сумата 600,00 е по-голяма от остатъка по 101 (0,00).");
        QCOMPARE(documents.post(second.id).error, refused);
        QCOMPARE(documents.clone(statement, QDate(2026, 3, 12)).error, refused);
        QCOMPARE(b.paid(), (QStringList{"101 600,00", "102 400,00", "7731 1\u00a0500,00", "кредит 40,00"}));
    }

    // The copy of a statement that stands is a pattern: its lines, settling nothing, refused nothing.
    void copyOfStandingStatementSettlesNothing()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const qint64 statement = b.imported();
        QCOMPARE(documents.post(statement).error, QString());
        const OpResult copy = documents.clone(statement, QDate(2026, 3, 12));
        QCOMPARE(copy.error, QString());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE payment_doc_id = ?"), {copy.id})
                     .toLongLong(),
                 0);
        QCOMPARE(b.paid(), (QStringList{"101 600,00", "102 400,00", "7731 1\u00a0500,00", "кредит 40,00"}));
    }
};

QTEST_GUILESS_MAIN(TestBankCopy)
#include "tst_bankcopy.moc"
