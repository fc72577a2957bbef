#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/postingrules.h"
#include "services/receivables.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// A CSV statement of the rows given, under the header of a date, an amount, a partner, an IBAN and a text.
QByteArray csv(const char *rows)
{
    return (QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n") + QString::fromUtf8(rows)).toUtf8();
}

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

    // Алфа's balance on 411 in the posted documents, debit positive.
    qint64 alfaOn411() const
    {
        return db->scalar(QStringLiteral("SELECT TOTAL(CASE WHEN e.debit_code = '411' THEN e.amount_cents END) - "
                                         "TOTAL(CASE WHEN e.credit_code = '411' THEN e.amount_cents END) FROM entries e "
                                         "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted' AND "
                                         "e.partner_id = ?"),
                          {alfa})
            .toLongLong();
    }
};

// Алфа's ФА 103 of 100,00 beside the statement, posted into *statement, and the credit it keeps for Алфа set off onto
// ФА 103 on 11.03: the key of ФА 103, empty where a step is refused.
QString setOffOnto103(Books &b, DocumentService &documents, qint64 &statement)
{
    const QString fa103 = QStringLiteral("item:%1").arg(
        b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("103"), QStringLiteral("2026-02-04"), {}, 10000));
    statement = b.imported();
    if (!documents.post(statement).ok())
        return {};
    QString credit;
    for (const OpenItem &open : b.settlements().items(SettlementSide::Receivable, true)) {
        if (open.paymentCredit())
            credit = open.key;
    }
    return ReceivablesService(b.d(), Actor).setOff(credit, fa103, QDate(2026, 3, 11)).ok() ? fa103 : QString();
}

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

    // 503 opens at 10 000,00; S0 of 31.03 brings 200,00 (10 200,00). A of 05.04 (+600,00, −50,00: 10 750,00) is
    // stornoed and its copy posted: the copy stands for A, so A's file stays imported and B of 10.04 without a
    // balance closes at 10 750,00 + 100,00 = 10 850,00, as the books.
    void copyOfAStornoedStatementTakesItsPlace()
    {
        Books b;
        b.opening(QStringLiteral("503"), 2026, 0, 1000000);
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const BankService bank{b.d(), Actor};
        const OpResult s0 = bank.importStatement(csv("31.03.2026;200.00;Делта;;аванс\n"), QStringLiteral("s0.csv"), 0);
        QCOMPARE(s0.error, QString());
        QCOMPARE(documents.post(s0.id).error, QString());
        const QByteArray a = csv("05.04.2026;600.00;Делта;;аванс\n05.04.2026;-50.00;;;такса\n");
        const OpResult wrong = bank.importStatement(a, QStringLiteral("a.csv"), 0);
        QCOMPARE(wrong.error, QString());
        QCOMPARE(documents.post(wrong.id).error, QString());
        QCOMPARE(documents.storno(wrong.id, QDate(2026, 4, 5)).error, QString());
        const OpResult copy = documents.clone(wrong.id, QDate(2026, 4, 5));
        QCOMPARE(copy.error, QString());
        const QString ref =
            b.db->scalar(QStringLiteral("SELECT statement_ref FROM bank_statements WHERE file_name = 'a.csv'")).toString();
        QCOMPARE(bank.importStatement(a, QStringLiteral("a.csv"), 0).error,
                 QStringLiteral("Извлечение %1 вече е импортирано.").arg(ref));
        QCOMPARE(documents.post(copy.id).error, QString());
        Reconciliation r = bank.reconcile(QStringLiteral("503"));
        QCOMPARE(r.closing, Money{1075000});
        QCOMPARE(r.booked, Money{1075000});

        const OpResult next = bank.importStatement(csv("10.04.2026;100.00;Делта;;аванс\n"), QStringLiteral("b.csv"), 0);
        QCOMPARE(next.error, QString());
        QCOMPARE(documents.post(next.id).error, QString());
        r = bank.reconcile(QStringLiteral("503"));
        QCOMPARE(r.fileName, QStringLiteral("b.csv"));
        QCOMPARE(r.closing, Money{1085000});
        QCOMPARE(r.booked, Money{1085000});
    }

    // A statement of 30.04 (+600,00) stornoed on 10.05 stands as of 30.04 and not after. A copy deleted as a draft
    // frees its file, and so does the storno with no copy standing: the file is imported again.
    void stornoedStatementAsOfItsDayAndImportedAgain()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const BankService bank{b.d(), Actor};
        const QByteArray file = csv("30.04.2026;600.00;Делта;;аванс\n");
        const OpResult first = bank.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(first.error, QString());
        QCOMPARE(documents.post(first.id).error, QString());
        QCOMPARE(documents.storno(first.id, QDate(2026, 5, 10)).error, QString());
        const Reconciliation then = bank.reconcile(QStringLiteral("503"), QDate(2026, 4, 30));
        QVERIFY(then.found);
        QCOMPARE(then.closing, Money{60000});
        QCOMPARE(then.booked, Money{60000});
        QVERIFY(!bank.reconcile(QStringLiteral("503"), QDate(2026, 5, 10)).found);
        QVERIFY(!bank.reconcile(QStringLiteral("503")).found);

        const OpResult copy = documents.clone(first.id, QDate(2026, 5, 10));
        QCOMPARE(copy.error, QString());
        QVERIFY(!bank.importStatement(file, QStringLiteral("a.csv"), 0).ok());
        QCOMPARE(documents.deleteDraft(copy.id).error, QString());
        QStringList notes;
        const OpResult again = bank.importStatement(file, QStringLiteral("a.csv"), 0, &notes);
        QCOMPARE(again.error, QString());
        QVERIFY(again.id != first.id);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM bank_statements")).toLongLong(), 1);
        QCOMPARE(notes.last(),
                 QStringLiteral("Извлечението е импортирано отново: черновата от предишния внос е изтрита."));
    }

    // A file of 30.04 (+600,00, no balances) posted, stornoed and imported again closes at what the bank held before
    // it with its movements, as the books read once the storno and the new import are posted: 503 opening at 0,00
    // gives 600,00 whenever the storno is dated; at 1 000,00, 1 600,00. The books of 30.04 before a storno of 10.05
    // still hold the first import's 600,00, which the bank did not hold twice (they gave 1 200,00).
    void importedAgainClosesWithoutTheStornoedImport_data()
    {
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<QDate>("stornoOn");
        QTest::addColumn<qint64>("closing");
        QTest::newRow("stornoed after its day") << qint64(0) << QDate(2026, 5, 10) << qint64(60000);
        QTest::newRow("with an opening") << qint64(100000) << QDate(2026, 5, 10) << qint64(160000);
        QTest::newRow("stornoed on its day") << qint64(0) << QDate(2026, 4, 30) << qint64(60000);
    }
    void importedAgainClosesWithoutTheStornoedImport()
    {
        QFETCH(qint64, opening);
        QFETCH(QDate, stornoOn);
        QFETCH(qint64, closing);
        Books b;
        if (opening != 0)
            b.opening(QStringLiteral("503"), 2026, 0, opening);
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const BankService bank{b.d(), Actor};
        const QByteArray file = csv("30.04.2026;600.00;Делта;;аванс\n");
        const OpResult first = bank.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(first.error, QString());
        QCOMPARE(documents.post(first.id).error, QString());
        QCOMPARE(documents.storno(first.id, stornoOn).error, QString());
        QStringList notes;
        const OpResult again = bank.importStatement(file, QStringLiteral("a.csv"), 0, &notes);
        QCOMPARE(again.error, QString());
        QCOMPARE(notes.last(), QStringLiteral("Извлечението е импортирано отново: предишният внос е сторниран."));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT closing_cents FROM bank_statements")).toLongLong(), closing);
        QCOMPARE(documents.post(again.id).error, QString());
        QCOMPARE(Ledger(*b.db).balance(QStringLiteral("503"), QDate(2026, 5, 10)), Money{closing});
    }

    // X of 30.04 (+600,00) posted and stornoed on 11.05, then Y of 05.05 (+100,00) imported: the books of 05.05 hold
    // X's 600,00, which the bank held too, so Y closes at 700,00; only X's own file imported again leaves them out.
    void otherStatementAfterAStornoKeepsItsMovements()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const BankService bank{b.d(), Actor};
        const QByteArray x = csv("30.04.2026;600.00;Делта;;аванс\n");
        const QByteArray y = csv("05.05.2026;100.00;Делта;;аванс\n");
        const OpResult first = bank.importStatement(x, QStringLiteral("x.csv"), 0);
        QCOMPARE(first.error, QString());
        QCOMPARE(documents.post(first.id).error, QString());
        QCOMPARE(documents.storno(first.id, QDate(2026, 5, 11)).error, QString());
        const OpResult other = bank.importStatement(y, QStringLiteral("y.csv"), 0);
        QCOMPARE(other.error, QString());
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT closing_cents FROM bank_statements WHERE document_id = ?"),
                              {other.id})
                     .toLongLong(),
                 qint64(70000));
    }

    // A of 30.04 (+600,00) posted and stornoed on 30.04; its copies are made on 30.04. Whatever became of the first
    // copy, the copy that stands holds A's place: A's file stays imported, and the account's statement closes at
    // 600,00 with the books at 600,00 once it is posted.
    void standingCopyHoldsTheStatement_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("first copy stornoed, A copied again") << QStringLiteral("stornoed");
        QTest::newRow("first copy's draft deleted, A copied again") << QStringLiteral("deleted");
        QTest::newRow("two copies posted, the first stornoed") << QStringLiteral("both stornoed");
        QTest::newRow("two drafts, the first deleted") << QStringLiteral("both deleted");
        QTest::newRow("first copy stornoed and copied") << QStringLiteral("copy of copy");
    }
    void standingCopyHoldsTheStatement()
    {
        QFETCH(QString, way);
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const BankService bank{b.d(), Actor};
        const QByteArray file = csv("30.04.2026;600.00;Делта;;аванс\n");
        const QDate day(2026, 4, 30);
        const OpResult a = bank.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(a.error, QString());
        QCOMPARE(documents.post(a.id).error, QString());
        QCOMPARE(documents.storno(a.id, day).error, QString());
        const OpResult first = documents.clone(a.id, day);
        QCOMPARE(first.error, QString());
        qint64 standing = 0;
        if (way == QLatin1String("stornoed") || way == QLatin1String("copy of copy")) {
            QCOMPARE(documents.post(first.id).error, QString());
            QCOMPARE(documents.storno(first.id, day).error, QString());
            const OpResult second = documents.clone(way == QLatin1String("stornoed") ? a.id : first.id, day);
            QCOMPARE(second.error, QString());
            standing = second.id;
        } else if (way == QLatin1String("deleted")) {
            QCOMPARE(documents.deleteDraft(first.id).error, QString());
            const OpResult second = documents.clone(a.id, day);
            QCOMPARE(second.error, QString());
            standing = second.id;
        } else {
            const OpResult second = documents.clone(a.id, day);
            QCOMPARE(second.error, QString());
            standing = second.id;
            if (way == QLatin1String("both stornoed")) {
                QCOMPARE(documents.post(first.id).error, QString());
                QCOMPARE(documents.post(second.id).error, QString());
                QCOMPARE(documents.storno(first.id, day).error, QString());
            } else {
                QCOMPARE(documents.deleteDraft(first.id).error, QString());
            }
        }
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT document_id FROM bank_statements")).toLongLong(), standing);
        const QString ref = b.db->scalar(QStringLiteral("SELECT statement_ref FROM bank_statements")).toString();
        QCOMPARE(bank.importStatement(file, QStringLiteral("a.csv"), 0).error,
                 QStringLiteral("Извлечение %1 вече е импортирано.").arg(ref));
        if (way != QLatin1String("both stornoed"))
            QCOMPARE(documents.post(standing).error, QString());
        const Reconciliation r = bank.reconcile(QStringLiteral("503"));
        QVERIFY(r.found);
        QCOMPARE(r.closing, Money{60000});
        QCOMPARE(r.booked, Money{60000});
    }

    // The copy keeps the day each movement's money moved, no later than its own date: ФА 101 and 102 paid on 05.03,
    // ФП 7731 on 10.03, the statement of 10.03 copied on 08.03.
    void copyKeepsTheMovementsDays()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                               "05.03.2026;1000.00;Алфа ЕООД;;ф-ри 101 и 102\n"
                                               "10.03.2026;-1500.00;Бета АД;;ф-ра 7731\n")
                                    .toUtf8();
        const OpResult statement = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(statement.error, QString());
        QCOMPARE(documents.post(statement.id).error, QString());
        QCOMPARE(documents.storno(statement.id, QDate(2026, 3, 10)).error, QString());
        const OpResult copy = documents.clone(statement.id, QDate(2026, 3, 8));
        QCOMPARE(copy.error, QString());
        QStringList days;
        for (const SettlementInput &row : b.settlements().forDocument(copy.id))
            days << QStringLiteral("%1 %2").arg(b.settlements().item(row.key)->number, row.paidOn.toString(Qt::ISODate));
        QCOMPARE(days, (QStringList{"101 2026-03-05", "102 2026-03-05", "7731 2026-03-08"}));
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

    // The 40,00 kept as Алфа's credit is set off onto its ФА 103 of 100,00, which then owes 60,00. The storno of the
    // statement takes the set-off back with the money (ФА 103 owes 100,00 again, as 411 shows); the copy pays
    // ФА 103 the 40,00 again and keeps no credit: Алфа's items are paid 600,00 + 400,00 + 40,00 = 1 040,00, what
    // the copy credits 411 with, and ФА 103 owes 60,00.
    void copyCarriesSetOff()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        qint64 statement = 0;
        const QString fa103 = setOffOnto103(b, documents, statement);
        QVERIFY(!fa103.isEmpty());
        const QStringList paid{"101 600,00", "102 400,00", "7731 1\u00a0500,00"};
        QCOMPARE(b.paid(), paid);
        QCOMPARE(b.settlements().item(fa103)->paid, Money{4000});

        QCOMPARE(documents.storno(statement, QDate(2026, 3, 12)).error, QString());
        QCOMPARE(b.paid(), (QStringList{"101 0,00", "102 0,00", "7731 0,00"}));
        QCOMPARE(b.settlements().item(fa103)->paid, Money{});
        QCOMPARE(b.alfaOn411(), 0);

        const OpResult copy = documents.clone(statement, QDate(2026, 3, 12));
        QCOMPARE(copy.error, QString());
        QCOMPARE(documents.post(copy.id).error, QString());
        QCOMPARE(b.paid(), paid);
        QCOMPARE(b.settlements().item(fa103)->paid, Money{4000});
        QCOMPARE(b.alfaOn411(), -104000);
    }

    // The same, the statement stornoed and copied on its own day, 10.03, before the set-off of 11.03: the copy keeps
    // the 40,00 as Алфа's credit on 10.03 and sets it off onto ФА 103 on 11.03 again. Its draft, saved again as the
    // form saves it, keeps them so.
    void copyKeepsTheDayOfALaterSetOff()
    {
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        qint64 statement = 0;
        const QString fa103 = setOffOnto103(b, documents, statement);
        QVERIFY(!fa103.isEmpty());
        QCOMPARE(documents.storno(statement, QDate(2026, 3, 10)).error, QString());
        const OpResult copy = documents.clone(statement, QDate(2026, 3, 10));
        QCOMPARE(copy.error, QString());

        QList<SettlementInput> rows = b.settlements().forDocument(copy.id);
        for (SettlementInput &row : rows) {
            if (!row.setOffOn.isValid())
                row.amount = Money{std::abs(row.amount.cents)};
        }
        try {
            b.settlements().replaceForDraft(*b.repo().load(copy.id), rows);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message));
        }
        QCOMPARE(documents.post(copy.id).error, QString());

        // Алфа's items left on the day, as "103 100,00", its credit as "кредит −40,00".
        const auto alfaOn = [&](const QDate &day) {
            QStringList out;
            for (const OpenItem &item : b.settlements().itemsOn(SettlementSide::Receivable, day)) {
                if (item.partnerId == b.alfa)
                    out << QStringLiteral("%1 %2").arg(item.paymentCredit() ? QStringLiteral("кредит") : item.number,
                                                       (item.amount - item.paid).toString());
            }
            out.sort();
            return out;
        };
        QCOMPARE(alfaOn(QDate(2026, 3, 10)), (QStringList{"103 100,00", "кредит −40,00"}));
        QCOMPARE(alfaOn(QDate(2026, 3, 11)), QStringList{"103 60,00"});
        QCOMPARE(b.paid(), (QStringList{"101 600,00", "102 400,00", "7731 1 500,00"}));
        QCOMPARE(b.alfaOn411(), -104000);
    }

    // A row of a reversed payment keeps its way in the copy: ФА 101 of 600,00 was paid 800,00 and a payment gave
    // back the 200,00; once both are reversed ФА 101 owes 600,00, which the copy's give-back cannot turn into a
    // payment. The other way, a payment of 600,00 cannot become a give-back once another payment overpaid ФА 101 by
    // 600,00. The copy is refused and nothing is written.
    void copyRefusesRowTurned_data()
    {
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("give-back now owed")
            << true
            << QStringLiteral("Ред 1 връща 200,00 EUR, надплатени по 101, а по 101 вече няма надплатено: остават "
                              "600,00 EUR за плащане.");
        QTest::newRow("payment now overpaid")
            << false << QStringLiteral("Ред 1 плаща 600,00 EUR по 101, а по 101 вече е надплатено 600,00 EUR.");
    }
    void copyRefusesRowTurned()
    {
        QFETCH(bool, back);
        QFETCH(QString, refusal);
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const QString fa101 = QStringLiteral("item:%1").arg(b.fa101);
        const auto pay = [&](const QDate &date, qint64 cents, bool in) {
            const EntryLine line = in ? LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), cents, b.alfa)
                                      : LedgerBooks::line(QStringLiteral("411"), QStringLiteral("503"), cents, b.alfa);
            return b.payment(date, {line}, {SettlementInput{1, fa101, Money{cents}, {}, in}});
        };
        qint64 source = 0;
        if (back) {
            const qint64 overpaying = pay(QDate(2026, 3, 1), 80000, true);
            source = pay(QDate(2026, 3, 5), 20000, false);
            QCOMPARE(documents.storno(source, QDate(2026, 3, 12)).error, QString());
            QCOMPARE(documents.storno(overpaying, QDate(2026, 3, 12)).error, QString());
        } else {
            source = pay(QDate(2026, 3, 5), 60000, true);
            QCOMPARE(documents.storno(source, QDate(2026, 3, 12)).error, QString());
            pay(QDate(2026, 3, 6), 120000, true);
        }
        const qint64 before = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
        QCOMPARE(documents.clone(source, QDate(2026, 3, 12)).error, refusal);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), before);
    }

    // A give-back rests on the payment that overpaid: ФА 101 of 600,00 paid 800,00 on 01.03 and 200,00 given back on
    // 05.03. Reversing the 800,00 would leave 101 owing 800,00 (411 of Алфа +800,00, the give-back's 200,00 on an
    // invoice of 600,00): it is refused and nothing is written. With the give-back reversed first, 101 owes its
    // 600,00 again. Another payment that holds the credit lets the first go: 500,00 and 300,00 paid, 200,00 given
    // back, the 500,00 reversed leaves 100,00 paid. Бета's ФП 7731 of 1 500,00 paid 1 800,00, with 300,00 refunded,
    // alike.
    void reversalKeepsGiveBackPaid_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("paid"); // of the item in the end, Алфа's 411 the other way
        QTest::newRow("overpaying payment")
            << QStringLiteral("payment")
            << QStringLiteral("Плащането надплати 101, а БИ 2 върна надплатеното: сторното би оставило 200,00 EUR "
                              "върнати без надплащане. Сторнирайте първо БИ 2.")
            << qint64(60000);
        QTest::newRow("give-back reversed first") << QStringLiteral("order") << QString() << qint64(0);
        QTest::newRow("credit of another payment") << QStringLiteral("other") << QString() << qint64(10000);
        QTest::newRow("supplier's refund")
            << QStringLiteral("supplier")
            << QStringLiteral("Плащането надплати 7731, а БИ 2 върна надплатеното: сторното би оставило 300,00 EUR "
                              "върнати без надплащане. Сторнирайте първо БИ 2.")
            << qint64(150000);
    }
    void reversalKeepsGiveBackPaid()
    {
        QFETCH(QString, way);
        QFETCH(QString, refusal);
        QFETCH(qint64, paid);
        Books b;
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const bool supplier = way == QLatin1String("supplier");
        const QString key = QStringLiteral("item:%1").arg(supplier ? b.fp7731 : b.fa101);
        const auto pay = [&](const QDate &date, qint64 cents, bool in) {
            const QString partnerAccount = supplier ? QStringLiteral("401") : QStringLiteral("411");
            const bool toBank = in != supplier;
            const EntryLine line =
                LedgerBooks::line(toBank ? QStringLiteral("503") : partnerAccount,
                                  toBank ? partnerAccount : QStringLiteral("503"), cents, supplier ? b.beta : b.alfa);
            return b.payment(date, {line}, {SettlementInput{1, key, Money{cents}, {}, in}});
        };
        const qint64 first = pay(QDate(2026, 3, 1), way == QLatin1String("other") ? 50000 : supplier ? 180000 : 80000,
                                 true);
        if (way == QLatin1String("other"))
            pay(QDate(2026, 3, 2), 30000, true);
        const qint64 back = pay(QDate(2026, 3, 5), supplier ? 30000 : 20000, false);
        if (way == QLatin1String("order"))
            QCOMPARE(documents.storno(back, QDate(2026, 3, 10)).error, QString());
        const qint64 before = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
        QCOMPARE(documents.storno(first, QDate(2026, 3, 12)).error, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), before);
        QCOMPARE(b.settlements().item(key)->paid.cents, paid);
        QCOMPARE(b.alfaOn411(), supplier ? 0 : -paid);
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
