#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/bank.h"
#include "services/documents.h"
#include "services/postingrules.h"

#include <algorithm>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QString AlfaIban = QStringLiteral("BG22UNCR70001522334455");
const QString Alfa = QStringLiteral("Алфа ЕООД");

// Алфа ЕООД, known by its IBAN, and the default bank account on 503.
struct Returns : LedgerBooks {
    qint64 alfa = 0;

    Returns()
    {
        PostingRuleService::insertDefaults(*db);
        alfa = partner(Alfa);
        db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {AlfaIban, alfa});
        defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678"));
    }

    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // A statement of 20.03.2026 of one movement of Алфа ЕООД (signed cents) with its details.
    OpResult import(qint64 cents, const QString &details, const QString &file = QStringLiteral("returns.csv")) const
    {
        return BankService{d(), Actor}.importStatement(statementCsv({{cents, Alfa, AlfaIban, details}}), file, 0);
    }

    // The rows of a payment document as "line number amount".
    QStringList rows(qint64 doc) const
    {
        QStringList out;
        for (const SettlementInput &row : settlements().forDocument(doc)) {
            const OpenItem item = *settlements().item(row.key);
            out << QStringLiteral("%1 %2 %3")
                       .arg(row.lineNo)
                       .arg(item.paymentCredit() ? QStringLiteral("кредит") : item.number, row.amount.toString());
        }
        return out;
    }

    Money balance(const char *account) const
    {
        return Ledger(d()).balance(QString::fromLatin1(account), QDate(2026, 3, 31));
    }
};

} // namespace

class TestBankReturns : public QObject {
    Q_OBJECT

private slots:
    // ФП 1 of 1 000,00 from Алфа (or our ФА 1 to it), paid on 10.03 through the bank (`byBank`) and in cash
    // (`byCash`); on 20.03 Алфа sends money back (or we send its receipt back). A movement whose details name the
    // invoice sends back what the bank paid on it, on the invoice's account, and the invoice owes that again; what
    // is left beyond stays Алфа's credit on 411 or 401 as before. A movement naming nothing, or another invoice, is
    // Алфа's credit as before.
    void returnedTransferReopensTheInvoice_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<qint64>("byBank");
        QTest::addColumn<qint64>("byCash");
        QTest::addColumn<qint64>("movement"); // signed cents
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("open");   // cents left to pay on the invoice once posted
        QTest::addColumn<qint64>("on40x");  // balance of 401 (purchase) or 411 (sale), debit above zero
        QTest::addColumn<qint64>("onOther"); // balance of the other partner account

        const QString back = QStringLiteral("503 401 1\u00a0000,00 Върнато плащане от Алфа ЕООД по ФП 1");
        QTest::newRow("supplier sends the payment back")
            << true << qint64(100000) << qint64(0) << qint64(100000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{back} << QStringList{"1 0000000001 \u22121\u00a0000,00"} << qint64(100000) << qint64(-100000)
            << qint64(0);
        // 1 200,00 back of 1 000,00 paid: 200,00 stay Алфа's credit on 411.
        QTest::newRow("more back than the bank paid")
            << true << qint64(100000) << qint64(0) << qint64(120000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{back, "503 411 200,00 Постъпление от Алфа ЕООД"}
            << QStringList{"1 0000000001 \u22121\u00a0000,00", "2 кредит 200,00"} << qint64(100000) << qint64(-100000)
            << qint64(-20000);
        // 600,00 through the bank, 400,00 in cash: only the bank's 600,00 come back on the invoice.
        QTest::newRow("part paid in cash")
            << true << qint64(60000) << qint64(40000) << qint64(100000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{"503 401 600,00 Върнато плащане от Алфа ЕООД по ФП 1",
                           "503 411 400,00 Постъпление от Алфа ЕООД"}
            << QStringList{"1 0000000001 \u2212600,00", "2 кредит 400,00"} << qint64(60000) << qint64(-60000)
            << qint64(-40000);
        QTest::newRow("nothing named")
            << true << qint64(100000) << qint64(0) << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{"503 411 1\u00a0000,00 Постъпление от Алфа ЕООД"} << QStringList{"1 кредит 1\u00a0000,00"}
            << qint64(0) << qint64(0) << qint64(-100000);
        QTest::newRow("another invoice named")
            << true << qint64(100000) << qint64(0) << qint64(100000) << QStringLiteral("Върнат превод по ф-ра 7")
            << QStringList{"503 411 1\u00a0000,00 Постъпление от Алфа ЕООД"} << QStringList{"1 кредит 1\u00a0000,00"}
            << qint64(0) << qint64(0) << qint64(-100000);
        QTest::newRow("our bank sends the customer's receipt back")
            << false << qint64(100000) << qint64(0) << qint64(-100000) << QStringLiteral("Връщане по ф-ра 1")
            << QStringList{"411 503 1\u00a0000,00 Върнато постъпление на Алфа ЕООД по ФА 1"}
            << QStringList{"1 0000000001 \u22121\u00a0000,00"} << qint64(100000) << qint64(100000) << qint64(0);
    }
    void returnedTransferReopensTheInvoice()
    {
        QFETCH(bool, purchase);
        QFETCH(qint64, byBank);
        QFETCH(qint64, byCash);
        QFETCH(qint64, movement);
        QFETCH(QString, details);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(qint64, open);
        QFETCH(qint64, on40x);
        QFETCH(qint64, onOther);
        Returns b;
        const QString party = purchase ? QStringLiteral("401") : QStringLiteral("411");
        const qint64 invoice = purchase ? b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 0)
                                        : b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
        const auto pay = [&](qint64 cents, const QString &money, DocKind kind) {
            const EntryLine line = purchase ? LedgerBooks::line(party, money, cents, b.alfa)
                                            : LedgerBooks::line(money, party, cents, b.alfa);
            const qint64 id = b.payment(QDate(2026, 3, 10), {line}, {SettlementInput{1, LedgerBooks::docKey(invoice), Money{cents}, {}, false}}, false);
            b.db->exec(QStringLiteral("UPDATE documents SET kind = ? WHERE id = ?"), {docKindKey(kind), id});
            b.post(id);
            return id;
        };
        const qint64 bankPayment = pay(byBank, QStringLiteral("503"), DocKind::Bank);
        if (byCash > 0)
            pay(byCash, QStringLiteral("501"), DocKind::Cash);

        const OpResult r = b.import(movement, details);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(b.rows(r.id), rows);
        QCOMPARE(b.documents().post(r.id).error, QString());
        const OpenItem item = *b.settlements().item(LedgerBooks::docKey(invoice));
        QCOMPARE((item.amount - item.paid).cents, open);
        QCOMPARE(b.balance(purchase ? "401" : "411").cents, on40x);
        QCOMPARE(b.balance(purchase ? "411" : "401").cents, onOther);
        // An invoice owing again is among the open items, to be paid once more.
        const QList<OpenItem> openItems =
            b.settlements().items(purchase ? SettlementSide::Payable : SettlementSide::Receivable, true);
        QCOMPARE(std::any_of(openItems.cbegin(), openItems.cend(),
                             [&](const OpenItem &i) { return i.key == item.key; }),
                 open > 0);

        // Its storno takes the invoice back to paid; the copy entered again sends the payment back again.
        if (open == 0)
            return;
        // The bank's payment stands under the return: its storno would leave what came back (the bank's less the
        // cash paid) sent back of nothing.
        QCOMPARE(b.documents().storno(bankPayment, QDate(2026, 3, 24)).error,
                 QStringLiteral("%1 върна плащането по %2: сторното би оставило %3 EUR върнати без плащане. "
                                "Сторнирайте първо %1.")
                     .arg(b.repo().load(r.id)->reference(), item.reference(), Money{byBank - byCash}.toString()));
        QCOMPARE(b.documents().storno(r.id, QDate(2026, 3, 25)).error, QString());
        QCOMPARE(b.settlements().item(item.key)->paid, Money{byBank + byCash});
        const OpResult copy = b.documents().clone(r.id, QDate(2026, 3, 26));
        QCOMPARE(copy.error, QString());
        QCOMPARE(b.rows(copy.id), rows);
        QCOMPARE(b.documents().post(copy.id).error, QString());
        QCOMPARE((b.settlements().item(item.key)->amount - b.settlements().item(item.key)->paid).cents, open);
    }

    // Two statements send back the one payment of 1 000,00 of ФП 1: once the first is posted, the second has
    // nothing of the bank's left to take back and is refused; nothing changes.
    void returnPostedTwiceIsRefused()
    {
        Returns b;
        const qint64 invoice = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 0);
        b.payment(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 100000, b.alfa)},
                  {SettlementInput{1, LedgerBooks::docKey(invoice), Money{100000}, {}, false}});
        const OpResult first = b.import(100000, QStringLiteral("Върнат превод по ф-ра 1"));
        const OpResult second = b.import(60000, QStringLiteral("Върнат превод по ф-ра 1, част"), QStringLiteral("second.csv"));
        QCOMPARE(first.error, QString());
        QCOMPARE(second.error, QString());
        QCOMPARE(b.rows(second.id), QStringList{"1 0000000001 \u2212600,00"});
        QCOMPARE(b.documents().post(first.id).error, QString());
        QCOMPARE(b.documents().post(second.id).error,
                 QStringLiteral("Сумата 600,00 е по-голяма от платеното по банка по ФП 1 (0,00)."));
        QCOMPARE(b.settlements().item(LedgerBooks::docKey(invoice))->paid, Money{});
    }
};

QTEST_GUILESS_MAIN(TestBankReturns)
#include "tst_bankreturns.moc"
