#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/bank.h"
#include "services/documents.h"
#include "services/postingrules.h"
#include "services/receivables.h"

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

    // A statement of 20.03.2026 of Алфа's movements (signed cents, details), its notes into `notes`.
    OpResult importAll(const QList<std::pair<qint64, QString>> &movements, QStringList *notes,
                       const QString &file = QStringLiteral("returns.csv")) const
    {
        QList<std::tuple<qint64, QString, QString, QString>> rows;
        for (const auto &[cents, details] : movements)
            rows.append({cents, Alfa, AlfaIban, details});
        return BankService{d(), Actor}.importStatement(statementCsv(rows), file, 0, notes);
    }

    // An MT940 statement numbered `number` of `day` (yymmdd) of Алфа's movements of value day `valueDay`: each one's
    // mark ("C", "D", "RC", "RD"), cents and details.
    static QByteArray mt940(const QList<std::tuple<QString, qint64, QString>> &movements, int number = 1,
                            const QString &valueDay = QStringLiteral("260320"),
                            const QString &day = QStringLiteral("260320"))
    {
        const auto amount = [](qint64 cents) {
            return Money{cents}.toPlainString().replace(QLatin1Char('.'), QLatin1Char(','));
        };
        QString text = QStringLiteral(":20:R%1\n:25:BG80BNBG96611020345678\n:28C:%1/1\n:60F:C260319EUR0,00\n").arg(number);
        qint64 closing = 0;
        for (const auto &[mark, cents, details] : movements) {
            closing += mark == QLatin1String("C") || mark == QLatin1String("RD") ? cents : -cents;
            text += QStringLiteral(":61:%1%2%3%4NTRFNONREF\n:86:?20%5?32%6?31%7\n")
                        .arg(valueDay, day.mid(2), mark, amount(cents), details, Alfa, AlfaIban);
        }
        text += QStringLiteral(":62F:%1%2EUR%3\n")
                    .arg(closing < 0 ? QStringLiteral("D") : QStringLiteral("C"), day,
                         amount(std::abs(closing)));
        return text.toUtf8();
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
        // 400,00 through the bank, 600,00 in cash: the 400,00 sent back leave 600,00 paid, yet the bank's payment
        // stands under the return all the same.
        QTest::newRow("more paid in cash than by the bank")
            << true << qint64(40000) << qint64(60000) << qint64(40000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{"503 401 400,00 Върнато плащане от Алфа ЕООД по ФП 1"}
            << QStringList{"1 0000000001 \u2212400,00"} << qint64(40000) << qint64(-40000) << qint64(0);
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
        // The bank's payment stands under the return, whatever the cash paid: its storno would leave all the bank's
        // money that came back sent back of nothing.
        QCOMPARE(b.documents().storno(bankPayment, QDate(2026, 3, 24)).error,
                 QStringLiteral("%1 върна плащането по %2: сторното би оставило %3 EUR върнати без плащане. "
                                "Сторнирайте първо %1.")
                     .arg(b.repo().load(r.id)->reference(), item.reference(), Money{byBank}.toString()));
        QCOMPARE(b.documents().storno(r.id, QDate(2026, 3, 25)).error, QString());
        QCOMPARE(b.settlements().item(item.key)->paid, Money{byBank + byCash});
        const OpResult copy = b.documents().clone(r.id, QDate(2026, 3, 26));
        QCOMPARE(copy.error, QString());
        QCOMPARE(b.rows(copy.id), rows);
        QCOMPARE(b.documents().post(copy.id).error, QString());
        QCOMPARE((b.settlements().item(item.key)->amount - b.settlements().item(item.key)->paid).cents, open);
    }

    // Where a movement naming a paid invoice of the other side sends back less than it, or nothing: `invoice` is the
    // one it names, `lines` the movement's lines once imported, `open` what the invoice owes once they are posted,
    // `note` a part of the import's notes (none: no note).
    void returnIsBounded_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<std::pair<qint64, QString>>>("movements");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<QString>("note");
        using Movements = QList<std::pair<qint64, QString>>;
        const QString back = QStringLiteral("Върнат превод по ф-ра 1");
        // ФП 1 of 1 000,00 paid 1 000,00 by the bank, lowered by a note of 250,00 + 20 % = 300,00 to 700,00; the
        // 300,00 overpaid set off onto ФП 2 of 500,00. 700,00 stand paid by the bank: those come back, ФП 1 owes
        // its 700,00 again and 300,00 are Алфа's credit.
        QTest::newRow("a note and a set-off lower what came by bank")
            << "setoff" << Movements{{100000, back}}
            << QStringList{"503 401 700,00 Върнато плащане от Алфа ЕООД по ФП 1",
                           "503 411 300,00 Постъпление от Алфа ЕООД"}
            << qint64(70000) << QString();
        // ФП 1 of 1 000,00 paid 1 200,00 by the bank: 200,00 overpaid go back and 1 000,00 are sent back.
        QTest::newRow("an overpaid invoice sent back whole")
            << "overpaid" << Movements{{120000, back}}
            << QStringList{"503 401 1\u00a0200,00 Върнато плащане от Алфа ЕООД по ФП 1"} << qint64(100000)
            << QString();
        // ФП 1 of 1 000,00 paid 1 200,00 and ФП 2 of 500,00 paid 600,00: both overpayments, 300,00, go back first,
        // and the 100,00 beyond them are sent back of ФП 1, which owes them again.
        QTest::newRow("two overpaid invoices, the overpaid parts first")
            << "twooverpaid" << Movements{{40000, QStringLiteral("Върнат превод по ф-ри 1 и 2")}}
            << QStringList{"503 401 400,00 Върнато плащане от Алфа ЕООД по ФП 1 и ФП 2"} << qint64(10000)
            << QString();
        // ФП 1 of 1 000,00 paid 1 200,00, ФП 2 of 500,00 paid 500,00: 200,00 are no more than ФП 1's overpayment,
        // given back on ФП 1 as a refund; ФП 2 stays paid.
        QTest::newRow("no more than the overpaid part sends no payment back")
            << "overpaidandpaid" << Movements{{20000, QStringLiteral("Върнат превод по ф-ри 1 и 2")}}
            << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1"} << qint64(0)
            << QString();
        // The same with ФП 1 of 1 000,00 + 200,00 under cash accounting of VAT, paid 1 440,00: its 240,00 overpaid
        // take the 200,00 although its payment is never sent back.
        QTest::newRow("the overpaid part of an invoice under cash accounting")
            << "cashvatoverpaid" << Movements{{20000, QStringLiteral("Върнат превод по ф-ри 1 и 2")}}
            << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1"} << qint64(0)
            << QString();
        // ФП 1 paid by this statement's first movement, which its second sends back.
        QTest::newRow("paid in the same statement")
            << "open" << Movements{{-100000, QStringLiteral("Плащане по ф-ра 1")}, {100000, back}}
            << QStringList{"401 503 1\u00a0000,00 Плащане към Алфа ЕООД по ф-ра 0000000001",
                           "503 401 1\u00a0000,00 Върнато плащане от Алфа ЕООД по ФП 1"}
            << qint64(100000) << QString();
        // Алфа's own ФА 5 of 500,00 is paid, and so is our ФП 5: its 500,00 „по ф-ра 5“ pay ФА 5 again, as Алфа's
        // credit; ФП 5 stays paid.
        QTest::newRow("the number names an invoice of the movement's own side")
            << "both" << Movements{{50000, QStringLiteral("Плащане по ф-ра 5")}}
            << QStringList{"503 411 500,00 Постъпление от Алфа ЕООД"} << qint64(0) << QString();
        // ФП 1 of 1 000,00 + 200,00 VAT under cash accounting, paid 1 200,00 on 10.03: March claimed its 200,00.
        QTest::newRow("an invoice under cash accounting of VAT")
            << "cashvat" << Movements{{120000, back}}
            << QStringList{"503 411 1\u00a0200,00 Постъпление от Алфа ЕООД"} << qint64(0)
            << QStringLiteral("Движение 1 за 1\u00a0200,00 EUR връща плащане по ФП 1: ФП 1 е с касова отчетност на "
                              "ДДС и върнатото плащане не се отнася към нея. Сумата остава по сметката на Алфа ЕООД; "
                              "разнесете я ръчно.");
        // ФА 1 of 1 000,00 impaired by 400,00, paid by a statement, which took the 400,00 back into income.
        QTest::newRow("a receivable whose payment took its impairment back")
            << "impaired" << Movements{{-100000, QStringLiteral("Връщане по ф-ра 1")}}
            << QStringList{"401 503 1\u00a0000,00 Плащане към Алфа ЕООД"} << qint64(0)
            << QStringLiteral("Плащането по ФА 1 възстанови обезценката ѝ");
        // ФА 1 of 1 000,00 impaired by 400,00; ФА 2 of 500,00 paid 1 500,00 by the bank, 1 000,00 of it set off
        // onto ФА 1, which took the 400,00 back into income on an order of its own.
        QTest::newRow("a receivable whose set-off took its impairment back")
            << "impairedsetoff" << Movements{{-100000, QStringLiteral("Връщане по ф-ра 1")}}
            << QStringList{"401 503 1\u00a0000,00 Плащане към Алфа ЕООД"} << qint64(0)
            << QStringLiteral("Плащането по ФА 1 възстанови обезценката ѝ");
    }
    void returnIsBounded()
    {
        QFETCH(QString, setup);
        using Movements = QList<std::pair<qint64, QString>>;
        QFETCH(Movements, movements);
        QFETCH(QStringList, lines);
        QFETCH(qint64, open);
        QFETCH(QString, note);
        Returns b;
        const auto purchase = [&](qint64 base, qint64 vat) {
            return b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), base, vat);
        };
        const auto byBank = [&](qint64 invoice, qint64 cents, bool receipt = false) {
            const EntryLine line = receipt ? LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), cents, b.alfa)
                                           : LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), cents, b.alfa);
            SettlementInput row{1, LedgerBooks::docKey(invoice), Money{cents}, {}, true};
            b.payment(QDate(2026, 3, 10), {line}, {row});
        };
        qint64 invoice = 0;
        if (setup == QLatin1String("setoff")) {
            invoice = purchase(100000, 0);
            const qint64 other = purchase(50000, 0);
            byBank(invoice, 100000);
            ReceivedNote lower;
            lower.number = QStringLiteral("К-1");
            lower.issued = lower.received = QDate(2026, 3, 12);
            lower.base = Money{25000};
            lower.reason = QStringLiteral("отбив");
            QCOMPARE(b.documents().receivedNote(invoice, lower).error, QString());
            QCOMPARE(ReceivablesService(b.d(), Actor)
                         .setOff(LedgerBooks::docKey(invoice), LedgerBooks::docKey(other), QDate(2026, 3, 15))
                         .error,
                     QString());
            QCOMPARE(b.settlements().item(LedgerBooks::docKey(invoice))->paid, Money{70000});
        } else if (setup == QLatin1String("overpaid")) {
            invoice = purchase(100000, 0);
            byBank(invoice, 120000);
        } else if (setup == QLatin1String("twooverpaid")) {
            invoice = purchase(100000, 0);
            const qint64 other = purchase(50000, 0);
            byBank(invoice, 120000);
            byBank(other, 60000);
        } else if (setup == QLatin1String("overpaidandpaid") || setup == QLatin1String("cashvatoverpaid")) {
            const bool cashVat = setup == QLatin1String("cashvatoverpaid");
            const qint64 over = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000,
                                          cashVat ? 20000 : 0, {}, 0, false);
            if (cashVat)
                b.db->exec(QStringLiteral("UPDATE documents SET cash_vat = 1 WHERE id = ?"), {over});
            b.post(over);
            invoice = purchase(50000, 0);
            byBank(over, cashVat ? 144000 : 120000);
            byBank(invoice, 50000);
        } else if (setup == QLatin1String("open")) {
            invoice = purchase(100000, 0);
        } else if (setup == QLatin1String("both")) {
            const qint64 own = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 3, 1), 50000, 0, {}, 0, false);
            invoice = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 50000, 0, {}, 0, false);
            for (const qint64 id : {own, invoice}) {
                b.nextNumber = 5;
                b.post(id);
            }
            byBank(own, 50000, true);
            byBank(invoice, 50000);
        } else if (setup == QLatin1String("cashvat")) {
            invoice = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 20000, {}, 0, false);
            b.db->exec(QStringLiteral("UPDATE documents SET cash_vat = 1 WHERE id = ?"), {invoice});
            b.post(invoice);
            byBank(invoice, 120000);
        } else if (setup.startsWith(QLatin1String("impaired"))) {
            b.account(QStringLiteral("491"), QStringLiteral("passive"), QStringLiteral("4"));
            b.account(QStringLiteral("699"), QStringLiteral("expense"), QStringLiteral("6"));
            b.account(QStringLiteral("709"), QStringLiteral("income"), QStringLiteral("7"));
            invoice = b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
            QCOMPARE(ReceivablesService(b.d(), Actor)
                         .impair(LedgerBooks::docKey(invoice), Money{40000}, QDate(2026, 3, 5), QStringLiteral("699"),
                                 QStringLiteral("491"), QStringLiteral("709"), true)
                         .error,
                     QString());
            if (setup == QLatin1String("impairedsetoff")) {
                const qint64 other = b.sale(b.alfa, QDate(2026, 3, 1), 50000, 0);
                byBank(other, 150000, true);
                QCOMPARE(ReceivablesService(b.d(), Actor)
                             .setOff(LedgerBooks::docKey(other), LedgerBooks::docKey(invoice), QDate(2026, 3, 15))
                             .error,
                         QString());
                QCOMPARE(b.settlements().item(LedgerBooks::docKey(invoice))->paid, Money{100000});
                QCOMPARE(Ledger(b.d()).balance(QStringLiteral("491"), QDate(2026, 3, 31)), Money{});
                QCOMPARE(Ledger(b.d()).balance(QStringLiteral("709"), QDate(2026, 3, 31)), Money{-40000});
            }
        }
        if (setup == QLatin1String("impaired")) {
            const OpResult paid = b.importAll({{100000, QStringLiteral("Плащане по ф-ра 1")}}, nullptr,
                                              QStringLiteral("paid.csv"));
            QCOMPARE(paid.error, QString());
            QCOMPARE(b.documents().post(paid.id).error, QString());
            QCOMPARE(Ledger(b.d()).balance(QStringLiteral("491"), QDate(2026, 3, 31)), Money{});
        }
        const Money paidBefore = b.settlements().item(LedgerBooks::docKey(invoice))->paid;

        QStringList notes;
        const OpResult r = b.importAll(movements, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(notes.join(QLatin1Char(' ')).contains(note), true);
        QCOMPARE(note.isEmpty(), notes.isEmpty());
        QCOMPARE(b.documents().post(r.id).error, QString());
        const OpenItem item = *b.settlements().item(LedgerBooks::docKey(invoice));
        QCOMPARE((item.amount - item.paid).cents, open);
        // Never past what the invoice comes to.
        QVERIFY(item.paid.cents >= 0);
        if (open == 0) {
            QCOMPARE(item.paid, paidBefore);
            return;
        }
        // Its storno takes the invoice back; the copy entered again sends back as much again.
        QCOMPARE(b.documents().storno(r.id, QDate(2026, 3, 25)).error, QString());
        QCOMPARE(b.settlements().item(item.key)->paid, paidBefore);
        const OpResult copy = b.documents().clone(r.id, QDate(2026, 3, 26));
        QCOMPARE(copy.error, QString());
        QCOMPARE(b.documents().post(copy.id).error, QString());
        const OpenItem again = *b.settlements().item(item.key);
        QCOMPARE((again.amount - again.paid).cents, open);
    }

    // The bank's reversal mark (MT940 RD/RC, camt.053 RvslInd) on a movement of Алфа ЕООД of 20.03. Naming an
    // invoice it sends back what the bank paid on it, as the text does; naming none it sends back the one standing
    // bank payment of Алфа on 503 of its amount made by the statement's day that is not yet sent back, this
    // statement's own before it among them, else it stays with a note on the account of the movement it takes back
    // (401 for money coming back, 411 for a receipt taken back). A marked movement never pays an invoice of its own
    // side, nor moves its own side's account. `open`: what `invoice` owes once the statement is posted; `other`: what
    // the setup's second invoice owes then (-1: none).
    void reversalMarkSendsBack_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("note");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("other");
        const QString back = QStringLiteral("503 401 1\u00a0000,00 Върнато плащане от Алфа ЕООД по ФП 1 (сторно от банката)");
        const QString credit = QStringLiteral("503 401 %1 Постъпление от Алфа ЕООД (сторно от банката)");
        const QString why = QStringLiteral("Движение 1 за %1 EUR е сторно от банката и не назовава фактура: %2 Сумата "
                                           "остава по сметка 401 на Алфа ЕООД; разнесете я ръчно.");
        // ФП 1 of 1 000,00 paid 1 000,00 on 10.03 by БИ 2.
        QTest::newRow("naming the invoice") << "paid" << "mt940" << "RD" << qint64(100000)
                                            << QStringLiteral("Сторно по ф-ра 1") << QStringList{back} << QString()
                                            << qint64(100000) << qint64(-1);
        QTest::newRow("naming nothing") << "paid" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
                                        << QStringList{back} << QString() << qint64(100000) << qint64(-1);
        QTest::newRow("camt.053 naming nothing") << "paid" << "camt" << "" << qint64(100000)
                                                 << QStringLiteral("Върнат превод") << QStringList{back} << QString()
                                                 << qint64(100000) << qint64(-1);
        // Алфа also owes ФА 3 of 1 000,00: the bank's mark says the money is the payment coming back, not ФА 3's.
        QTest::newRow("naming nothing while a sale is open")
            << "paidowes" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод") << QStringList{back}
            << QString() << qint64(100000) << qint64(100000);
        // ФА 4 of 300,00 (numbered 0000000004) paid long ago: the bank's code "AC04" names no invoice.
        QTest::newRow("a bare number of a paid sale")
            << "paidsale" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод AC04")
            << QStringList{back} << QString() << qint64(100000) << qint64(0);
        // ФП 1 of 1 000,00 unpaid; the same statement pays it and then the bank takes the payment back: ФП 1 owes
        // its 1 000,00 again, 401 and 503 back where they were.
        QTest::newRow("the payment earlier in the statement")
            << "sameday" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{"401 503 1\u00a0000,00 Плащане към Алфа ЕООД по ф-ра 0000000001", back} << QString()
            << qint64(100000) << qint64(-1);
        // ФП 1 and ФП 2 of 1 000,00 each, paid by БИ 3 and БИ 4.
        QTest::newRow("two payments of the amount")
            << "twopaid" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << why.arg(QStringLiteral("1\u00a0000,00"),
                       QStringLiteral("плащанията по банка с Алфа ЕООД за 1\u00a0000,00 EUR са няколко (БИ 3, БИ 4)."))
            << qint64(0) << qint64(0);
        QTest::newRow("no payment of the amount")
            << "paid" << "mt940" << "RD" << qint64(60000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("600,00"))}
            << why.arg(QStringLiteral("600,00"),
                       QStringLiteral("по сметката няма плащане по банка с Алфа ЕООД за 600,00 EUR."))
            << qint64(0) << qint64(-1);
        // ФП 1 paid by the bank on 25.03, after the movement of 20.03: no payment of it stood then.
        QTest::newRow("a payment after the movement's day")
            << "later" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << why.arg(QStringLiteral("1\u00a0000,00"),
                       QStringLiteral("по сметката няма плащане по банка с Алфа ЕООД за 1\u00a0000,00 EUR."))
            << qint64(0) << qint64(-1);
        // БИ 2 sent back by a statement posted before: ФП 1 owes its 1 000,00 again.
        QTest::newRow("the payment already sent back")
            << "returned" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << why.arg(QStringLiteral("1\u00a0000,00"),
                       QStringLiteral("плащането по банка с Алфа ЕООД за 1\u00a0000,00 EUR вече е върнато или не е "
                                      "разнесено само по фактури."))
            << qint64(100000) << qint64(-1);
        // The same, naming ФП 1: nothing of the bank's is left to send back of it.
        QTest::newRow("naming an invoice already sent back")
            << "returned" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Сторно по ф-ра 1")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << QStringLiteral("Движение 1 за 1\u00a0000,00 EUR е сторно от банката, но назованата фактура няма плащане "
                              "по банка, което да върне. Сумата остава по сметка 401 на Алфа ЕООД; разнесете я ръчно.")
            << qint64(100000) << qint64(-1);
        // 1 200,00 back naming ФП 1, which the bank paid 1 000,00: those are sent back, and the 200,00 beyond stay on
        // 401 with Алфа, no credit of its on 411.
        QTest::newRow("more back than the named invoice's payment")
            << "paid" << "mt940" << "RD" << qint64(120000) << QStringLiteral("Сторно по ф-ра 1")
            << QStringList{back, credit.arg(QStringLiteral("200,00"))} << QString() << qint64(100000) << qint64(-1);
        // БИ 2 of 31.03 (a monthly statement) paid ФП 1 with a value day of 10.03; the bank takes it back on a
        // statement of 05.04 with the same value day.
        QTest::newRow("a payment of a monthly statement taken back by its value day")
            << "monthly" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод") << QStringList{back}
            << QString() << qint64(100000) << qint64(-1);
        // ФП 1 of 1 000,00 + 200,00 under cash accounting of VAT, paid 1 200,00.
        QTest::newRow("the payment of an invoice under cash accounting")
            << "cashvat" << "mt940" << "RD" << qint64(120000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("1\u00a0200,00"))}
            << why.arg(QStringLiteral("1\u00a0200,00"),
                       QStringLiteral("ФП 1 е с касова отчетност на ДДС и върнатото плащане не се отнася към нея."))
            << qint64(0) << qint64(-1);
        // ФП 1 in USD, paid 1 000,00 by the bank: a statement settles no currency invoice.
        QTest::newRow("the payment of a currency invoice")
            << "currency" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << why.arg(QStringLiteral("1\u00a0000,00"),
                       QStringLiteral("плащането по банка с Алфа ЕООД за 1\u00a0000,00 EUR е по фактура във валута "
                                      "(ФП 1 в USD), а извлечението не разнася такива."))
            << qint64(0) << qint64(-1);
        QTest::newRow("naming a currency invoice paid by the bank")
            << "currency" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Сторно по ф-ра 1")
            << QStringList{credit.arg(QStringLiteral("1\u00a0000,00"))}
            << QStringLiteral("Движение 1 за 1\u00a0000,00 EUR е сторно от банката, но назованото плащане е по фактура "
                              "във валута (ФП 1 в USD), а извлечението не разнася такива. Сумата остава по сметка 401 на "
                              "Алфа ЕООД; разнесете я ръчно.")
            << qint64(0) << qint64(-1);
        // ФА 1 of 1 000,00 paid 1 000,00 by БИ 2; our bank takes the receipt back.
        QTest::newRow("a receipt taken back")
            << "receipt" << "mt940" << "RC" << qint64(100000) << QStringLiteral("Върнат превод")
            << QStringList{"411 503 1\u00a0000,00 Върнато постъпление на Алфа ЕООД по ФА 1 (сторно от банката)"}
            << QString() << qint64(100000) << qint64(-1);
        QTest::newRow("a receipt of another amount taken back")
            << "receipt" << "mt940" << "RC" << qint64(60000) << QStringLiteral("Върнат превод")
            << QStringList{"411 503 600,00 Плащане към Алфа ЕООД (сторно от банката)"}
            << QStringLiteral("Движение 1 за 600,00 EUR е сторно от банката и не назовава фактура: по сметката няма "
                              "плащане по банка с Алфа ЕООД за 600,00 EUR. Сумата остава по сметка 411 на Алфа ЕООД; "
                              "разнесете я ръчно.")
            << qint64(0) << qint64(-1);
        // ФА 5 of 500,00 (`invoice`) open, ФП 5 of 500,00 (`other`) paid by the bank: the bank giving back our
        // payment is no payment of ФА 5, so ФП 5 is paid no more and ФА 5 still owes.
        const QStringList backOf5{"503 401 500,00 Върнато плащане от Алфа ЕООД по ФП 5 (сторно от банката)"};
        QTest::newRow("marked, naming an open invoice of its own side")
            << "both" << "mt940" << "RD" << qint64(50000) << QStringLiteral("Плащане по ф-ра 5") << backOf5
            << QString() << qint64(50000) << qint64(50000);
        // ФА 5 paid as well (by the bank, 500,00): its number names ФП 5 all the same.
        QTest::newRow("marked, naming a paid invoice of its own side")
            << "bothpaid" << "mt940" << "RD" << qint64(50000) << QStringLiteral("Плащане по ф-ра 5") << backOf5
            << QString() << qint64(0) << qint64(50000);
        // ФП 1 of 2 000,00 paid 1 000,00 by БИ 2 and 1 000,00 by БИ 3: either sent back reopens ФП 1 by 1 000,00.
        QTest::newRow("two payments of the amount of one invoice")
            << "twice" << "mt940" << "RD" << qint64(100000) << QStringLiteral("Върнат превод") << QStringList{back}
            << QString() << qint64(100000) << qint64(-1);
        // ФП 1 of 1 000,00 paid 1 200,00: Алфа owes 200,00 back. A marked 200,00 matching no payment of ours stays on
        // 401 with the note and is no refund of ФП 1's overpayment, which stands.
        QTest::newRow("unmatched, while an invoice of the other side is overpaid")
            << "overpaid" << "mt940" << "RD" << qint64(20000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("200,00"))}
            << why.arg(QStringLiteral("200,00"),
                       QStringLiteral("по сметката няма плащане по банка с Алфа ЕООД за 200,00 EUR."))
            << qint64(-20000) << qint64(-1);
        // ФП 1 of 1 000,00 paid 800,00 by БИ 2 and 400,00 by БИ 3, 200,00 overpaid: the 200,00 coming back naming
        // ФП 1 give back its overpayment, as a refund, and ФП 1 stands paid 1 000,00; 401: −1 000 + 1 200 − 200.
        QTest::newRow("naming an overpaid invoice, no more than its overpaid part")
            << "overpaidtwice" << "mt940" << "RD" << qint64(20000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1 (сторно от банката)"}
            << QString() << qint64(0) << qint64(-1);
        // The same, Алфа owing ФА 4 of 1 000,00: all 1 200,00 come back naming ФП 1; the marked money pays no ФА 4,
        // so the 200,00 overpaid go back and the 1 000,00 are sent back of ФП 1, which owes them again.
        QTest::newRow("naming an overpaid invoice, all it was paid, while a sale is open")
            << "overpaidowes" << "mt940" << "RD" << qint64(120000) << QStringLiteral("Върнат превод по ф-ра 1")
            << QStringList{"503 401 1\u00a0200,00 Върнато плащане от Алфа ЕООД по ФП 1 (сторно от банката)"}
            << QString() << qint64(100000) << qint64(100000);
        // ФА 1 of 1 000,00 (1 800,00 USD) paid, 50,00 of it given back by БИ 3: a statement settles no currency
        // invoice, so that refund is not taken back either; ФА 1 still owes the 50,00.
        QTest::newRow("a refund of a currency invoice")
            << "currencyrefund" << "mt940" << "RD" << qint64(5000) << QStringLiteral("Върнат превод")
            << QStringList{credit.arg(QStringLiteral("50,00"))}
            << why.arg(QStringLiteral("50,00"),
                       QStringLiteral("плащането по банка с Алфа ЕООД за 50,00 EUR е по фактура във валута "
                                      "(ФА 1 в USD), а извлечението не разнася такива."))
            << qint64(5000) << qint64(-1);
        QTest::newRow("unmarked, naming an open invoice of its own side")
            << "both" << "mt940" << "C" << qint64(50000) << QStringLiteral("Плащане по ф-ра 5")
            << QStringList{"503 411 500,00 Постъпление от Алфа ЕООД по ф-ра 0000000005"} << QString() << qint64(0)
            << qint64(0);
    }
    void reversalMarkSendsBack()
    {
        QFETCH(QString, setup);
        QFETCH(QString, format);
        QFETCH(QString, mark);
        QFETCH(qint64, cents);
        QFETCH(QString, details);
        QFETCH(QStringList, lines);
        QFETCH(QString, note);
        QFETCH(qint64, open);
        QFETCH(qint64, other);
        Returns b;
        const auto byBank = [&](qint64 invoice, qint64 amount, bool receipt, const QDate &day = QDate(2026, 3, 10)) {
            const EntryLine line = receipt ? LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), amount, b.alfa)
                                           : LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), amount, b.alfa);
            b.payment(day, {line}, {SettlementInput{1, LedgerBooks::docKey(invoice), Money{amount}, {}, false}});
        };
        const auto purchase = [&](qint64 base, qint64 vat) {
            return b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), base, vat);
        };
        qint64 invoice = 0;
        qint64 second = 0;
        QList<std::tuple<QString, qint64, QString>> movements;
        if (setup == QLatin1String("paid") || setup == QLatin1String("paidowes") || setup == QLatin1String("returned")
            || setup == QLatin1String("paidsale")) {
            invoice = purchase(100000, 0);
            byBank(invoice, 100000, false);
            if (setup == QLatin1String("paidowes"))
                second = b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
            if (setup == QLatin1String("paidsale")) {
                second = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 1, 5), 30000, 0, {}, 0, false);
                b.nextNumber = 4;
                b.post(second);
                byBank(second, 30000, true, QDate(2026, 1, 20));
            }
            if (setup == QLatin1String("returned")) {
                const OpResult first = BankService{b.d(), Actor}.importStatement(
                    Returns::mt940({{QStringLiteral("C"), 100000, QStringLiteral("Върнат превод по ф-ра 1")}}, 7),
                    QStringLiteral("first.sta"), 0);
                QCOMPARE(first.error, QString());
                QCOMPARE(b.documents().post(first.id).error, QString());
            }
        } else if (setup == QLatin1String("sameday")) {
            invoice = purchase(100000, 0);
            movements.append({QStringLiteral("D"), 100000, QStringLiteral("ф-ра 1")});
        } else if (setup == QLatin1String("later") || setup == QLatin1String("monthly")) {
            invoice = purchase(100000, 0);
            byBank(invoice, 100000, false, QDate(2026, 3, setup == QLatin1String("later") ? 25 : 31));
        } else if (setup == QLatin1String("twice")) {
            invoice = purchase(200000, 0);
            byBank(invoice, 100000, false);
            byBank(invoice, 100000, false);
        } else if (setup == QLatin1String("overpaid")) {
            invoice = purchase(100000, 0);
            b.payment(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 120000, b.alfa)},
                      {SettlementInput{1, LedgerBooks::docKey(invoice), Money{120000}, {}, true}});
        } else if (setup == QLatin1String("overpaidtwice") || setup == QLatin1String("overpaidowes")) {
            invoice = purchase(100000, 0);
            byBank(invoice, 80000, false);
            b.payment(QDate(2026, 3, 12), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 40000, b.alfa)},
                      {SettlementInput{1, LedgerBooks::docKey(invoice), Money{40000}, {}, true}});
            if (setup == QLatin1String("overpaidowes"))
                second = b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
        } else if (setup == QLatin1String("currencyrefund")) {
            invoice = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 3, 1), 100000, 0, {}, 0, false);
            b.inCurrency(invoice, QStringLiteral("USD"), 180000, 0);
            b.post(invoice);
            b.payment(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 100000, b.alfa)},
                      {SettlementInput{1, LedgerBooks::docKey(invoice), Money{100000}, Money{180000}}});
            // A refund row, given back below zero, as a currency payment of its own writes it.
            const qint64 refund = b.payment(QDate(2026, 3, 15),
                                            {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("503"), 5000, b.alfa)},
                                            {}, false);
            b.db->exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents, "
                                      "fx_amount_cents) VALUES (?, 1, ?, -5000, -9000)"),
                       {refund, invoice});
            b.post(refund);
        } else if (setup == QLatin1String("twopaid")) {
            invoice = purchase(100000, 0);
            second = purchase(100000, 0);
            byBank(invoice, 100000, false);
            byBank(second, 100000, false);
        } else if (setup == QLatin1String("cashvat")) {
            invoice = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 20000, {}, 0, false);
            b.db->exec(QStringLiteral("UPDATE documents SET cash_vat = 1 WHERE id = ?"), {invoice});
            b.post(invoice);
            byBank(invoice, 120000, false);
        } else if (setup == QLatin1String("currency")) {
            invoice = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 0, {}, 0, false);
            b.inCurrency(invoice, QStringLiteral("USD"), 180000, 0);
            b.post(invoice);
            b.payment(QDate(2026, 3, 10), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 100000, b.alfa)},
                      {SettlementInput{1, LedgerBooks::docKey(invoice), Money{100000}, Money{180000}, false}});
        } else if (setup == QLatin1String("receipt")) {
            invoice = b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
            byBank(invoice, 100000, true);
        } else if (setup == QLatin1String("both") || setup == QLatin1String("bothpaid")) {
            invoice = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 3, 1), 50000, 0, {}, 0, false);
            second = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 50000, 0, {}, 0, false);
            for (const qint64 id : {invoice, second}) {
                b.nextNumber = 5;
                b.post(id);
            }
            byBank(second, 50000, false);
            if (setup == QLatin1String("bothpaid"))
                byBank(invoice, 50000, true);
        }
        movements.append({mark, cents, details});
        const QByteArray file =
            format == QLatin1String("camt")
                ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document><BkToCstmrStmt><Stmt><Id>R1</Id>"
                                 "<CreDtTm>2026-03-20T08:00:00</CreDtTm><Acct><Id><IBAN>BG80BNBG96611020345678</IBAN>"
                                 "</Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">%1</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                                 "<RvslInd>true</RvslInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-20</Dt></BookgDt><NtryDtls>"
                                 "<TxDtls><RltdPties><Dbtr><Nm>%2</Nm></Dbtr><DbtrAcct><Id><IBAN>%3</IBAN></Id>"
                                 "</DbtrAcct></RltdPties><RmtInf><Ustrd>%4</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
                                 "</Stmt></BkToCstmrStmt></Document>")
                      .arg(Money{cents}.toPlainString(), Alfa, AlfaIban, details)
                      .toUtf8()
                : setup == QLatin1String("monthly") ? Returns::mt940(movements, 1, QStringLiteral("260310"), QStringLiteral("260405"))
                                                     : Returns::mt940(movements);
        // 401 and 411 (all Алфа's) before: money coming in moves 401 when marked, else 411; money going out the other.
        const auto partnerBalance = [&](const char *account) {
            return Ledger(b.d()).balance(QString::fromLatin1(account), QDate(2026, 12, 31)).cents;
        };
        qint64 on401 = partnerBalance("401");
        qint64 on411 = partnerBalance("411");
        for (const auto &[sign, amount, text] : std::as_const(movements)) {
            const bool in = sign == QLatin1String("C") || sign == QLatin1String("RD") || sign.isEmpty();
            const bool marked = sign.startsWith(QLatin1Char('R')) || sign.isEmpty();
            (in == marked ? on401 : on411) += in ? -amount : amount;
        }
        QStringList notes;
        const OpResult r = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("marked.sta"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        const QStringList marked = notes.filter(QStringLiteral("сторно от банката"));
        QCOMPARE(marked, note.isEmpty() ? QStringList() : QStringList{note});
        QCOMPARE(b.documents().post(r.id).error, QString());
        const OpenItem item = *b.settlements().item(LedgerBooks::docKey(invoice));
        QCOMPARE((item.amount - item.paid).cents, open);
        if (other >= 0) {
            const OpenItem also = *b.settlements().item(LedgerBooks::docKey(second));
            QCOMPARE((also.amount - also.paid).cents, other);
        }
        QCOMPARE(partnerBalance("401"), on401);
        QCOMPARE(partnerBalance("411"), on411);
        // Money taken back returns the books to where they stood before the payment.
        if (setup == QLatin1String("sameday")) {
            QCOMPARE(b.balance("401").cents, qint64(-100000));
            QCOMPARE(b.balance("503").cents, qint64(0));
        }
    }

    // Movements of no counterparty, each a mark, cents and details: a fee given back (RD) credits the fee account as
    // the fee debited it; a credit taken back (RC) is no fee but takes back the unrecognised receipt on 411, which
    // nets to nothing, with a note. The rule „такс“ → 629 books neither: a marked movement is no new fee or income.
    void reversalOfNoCounterparty_data()
    {
        using Movements = QList<std::tuple<QString, qint64, QString>>;
        QTest::addColumn<Movements>("movements");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("on629");
        QTest::addColumn<QString>("note");
        const QString stays = QStringLiteral("Движение 2 за %1 EUR е сторно от банката без познат контрагент: сумата "
                                             "остава по сметка 411; разнесете я ръчно.");
        QTest::newRow("a fee given back") << Movements{{"RD", 500, "Сторно"}}
                                          << QStringList{"503 629 5,00 Банкови такси (сторно от банката)"}
                                          << qint64(-500) << QString();
        QTest::newRow("a fee given back, its text a fee's")
            << Movements{{"RD", 500, "Върната такса"}}
            << QStringList{"503 629 5,00 Банкови такси (сторно от банката)"} << qint64(-500) << QString();
        QTest::newRow("a credit taken back")
            << Movements{{"C", 300, "Сторно"}, {"RC", 300, "Сторно"}}
            << QStringList{"503 411 3,00 Неразпознато постъпление",
                           "411 503 3,00 Неразпознато постъпление (сторно от банката)"}
            << qint64(0) << stays.arg(QStringLiteral("3,00"));
        QTest::newRow("a credit taken back, its text a fee's")
            << Movements{{"C", 3000, "Постъпление"}, {"RC", 3000, "Сторно такса"}}
            << QStringList{"503 411 30,00 Неразпознато постъпление",
                           "411 503 30,00 Неразпознато постъпление (сторно от банката)"}
            << qint64(0) << stays.arg(QStringLiteral("30,00"));
        QTest::newRow("a fee") << Movements{{"D", 300, "Сторно"}} << QStringList{"629 503 3,00 Банкови такси"}
                               << qint64(300) << QString();
    }
    void reversalOfNoCounterparty()
    {
        using Movements = QList<std::tuple<QString, qint64, QString>>;
        QFETCH(Movements, movements);
        QFETCH(QStringList, lines);
        QFETCH(qint64, on629);
        QFETCH(QString, note);
        Returns b;
        const auto amount = [](qint64 cents) {
            return Money{cents}.toPlainString().replace(QLatin1Char('.'), QLatin1Char(','));
        };
        QString text = QStringLiteral(":20:R1\n:25:BG80BNBG96611020345678\n:28C:1/1\n:60F:C260319EUR10,00\n");
        qint64 closing = 1000;
        for (const auto &[mark, cents, details] : std::as_const(movements)) {
            closing += mark == QLatin1String("C") || mark == QLatin1String("RD") ? cents : -cents;
            text += QStringLiteral(":61:2603200320%1%2NTRFNONREF\n:86:?20%3\n").arg(mark, amount(cents), details);
        }
        text += QStringLiteral(":62F:C260320EUR%1\n").arg(amount(closing));
        QStringList notes;
        const OpResult r = BankService{b.d(), Actor}.importStatement(text.toUtf8(), QStringLiteral("fee.sta"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, 0), lines);
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")), note.isEmpty() ? QStringList() : QStringList{note});
        QCOMPARE(b.documents().post(r.id).error, QString());
        QCOMPARE(b.balance("629").cents, on629);
        QCOMPARE(b.balance("411").cents, qint64(0));
    }

    // A refund of 50,00 the bank sends back (marked), on 20.03: the customer's credit (or ours with the supplier)
    // stands again on the account the refund took it off, 50,00 and no more, as a credit to set off or give back.
    // "credit": Алфа's unnamed 50,00 kept as its credit, refunded; "invoice": ФА 1 of 1 000,00 paid 1 050,00,
    // the 50,00 refunded; "supplier": our ФП 1 of 1 000,00 paid 1 050,00, Алфа's refund of the 50,00 taken back.
    // `same`: the refund is the marked movement's statement's own first movement.
    void reversalTakesBackARefund_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("same");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint64>("account"); // 411 (401 for the supplier) once posted, debit above zero
        const QString refund = QStringLiteral("411 503 50,00 Връщане на надплатена сума на Алфа ЕООД по %1");
        const QString back = QStringLiteral("503 411 50,00 Неуспешно връщане на надплатена сума на Алфа ЕООД по %1 "
                                            "(сторно от банката)");
        QTest::newRow("a customer's credit") << "credit" << false << QStringList{back.arg("БИ 1")} << qint64(-5000);
        QTest::newRow("a customer's credit refunded in the same statement")
            << "credit" << true << QStringList{refund.arg("БИ 1"), back.arg("БИ 1")} << qint64(-5000);
        // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00.
        QTest::newRow("an overpaid invoice") << "invoice" << false << QStringList{back.arg("ФА 1")} << qint64(-5000);
        // 401: −1 000,00 + 1 050,00 − 50,00 + 50,00.
        QTest::newRow("a supplier's refund")
            << "supplier" << false
            << QStringList{"401 503 50,00 Неуспешно възстановяване на надплатена сума от Алфа ЕООД по ФП 1 (сторно от "
                           "банката)"}
            << qint64(5000);
    }
    void reversalTakesBackARefund()
    {
        QFETCH(QString, setup);
        QFETCH(bool, same);
        QFETCH(QStringList, lines);
        QFETCH(qint64, account);
        Returns b;
        const bool supplier = setup == QLatin1String("supplier");
        if (setup == QLatin1String("credit")) {
            const OpResult paid = b.importAll({{5000, QStringLiteral("Аванс")}}, nullptr, QStringLiteral("advance.csv"));
            QCOMPARE(paid.error, QString());
            QCOMPARE(b.documents().post(paid.id).error, QString());
        } else {
            const qint64 invoice = supplier ? b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 0)
                                            : b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
            const EntryLine line = supplier ? LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 105000, b.alfa)
                                            : LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 105000, b.alfa);
            b.payment(QDate(2026, 3, 10), {line}, {SettlementInput{1, LedgerBooks::docKey(invoice), Money{105000}, {}, true}});
        }
        const QString refundMark = supplier ? QStringLiteral("C") : QStringLiteral("D");
        const QString backMark = supplier ? QStringLiteral("RC") : QStringLiteral("RD");
        if (!same) {
            const OpResult refunded = BankService{b.d(), Actor}.importStatement(
                Returns::mt940({{refundMark, 5000, QStringLiteral("Връщане на надплатено")}}, 7), QStringLiteral("refund.sta"), 0);
            QCOMPARE(refunded.error, QString());
            QCOMPARE(b.documents().post(refunded.id).error, QString());
        }
        QList<std::tuple<QString, qint64, QString>> movements;
        if (same)
            movements.append({refundMark, 5000, QStringLiteral("Връщане на надплатено")});
        movements.append({backMark, 5000, QStringLiteral("Върнат превод")});
        QStringList notes;
        const OpResult r =
            BankService{b.d(), Actor}.importStatement(Returns::mt940(movements), QStringLiteral("marked.sta"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")), QStringList());
        QCOMPARE(b.documents().post(r.id).error, QString());
        QCOMPARE(b.balance(supplier ? "401" : "411").cents, account);
        // What the partner holds overpaid, all its items of the side together: 50,00 again.
        Money credit;
        for (const OpenItem &item : b.settlements().items(supplier ? SettlementSide::Payable : SettlementSide::Receivable, true)) {
            if (item.partnerId == b.alfa && item.paid > item.amount)
                credit += item.paid - item.amount;
        }
        QCOMPARE(credit, Money{5000});
    }

    // ФА 1 of 1 000,00 paid 1 050,00 on 10.03, its 50,00 refunded by a posted statement and the refund taken back by
    // the bank (marked, posted): Алфа's credit of 50,00 stands again. Another marked 50,00 finds that refund taken
    // back and stays on 401 with the note; Алфа's credit stays 50,00. "same": both marked movements in one
    // statement; "supplier": our ФП 1 paid 1 050,00 and Алфа's refund taken back, the second staying on 411;
    // "stornoed": the take-back reversed, the refund is taken back again; "refundedagain": the credit the take-back
    // made is refunded once more, and that refund is the one taken back.
    void refundTakenBackOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("note");
        QTest::addColumn<qint64>("on411");
        QTest::addColumn<qint64>("on401");
        const QString back = QStringLiteral("503 411 50,00 Неуспешно връщане на надплатена сума на Алфа ЕООД по %1 "
                                            "(сторно от банката)");
        const QString note = QStringLiteral("Движение %1 за 50,00 EUR е сторно от банката и не назовава фактура: "
                                            "плащането по банка с Алфа ЕООД за 50,00 EUR вече е върнато или не е "
                                            "разнесено само по фактури. Сумата остава по сметка %2 на Алфа ЕООД; "
                                            "разнесете я ръчно.");
        const QString stays = QStringLiteral("503 401 50,00 Постъпление от Алфа ЕООД (сторно от банката)");
        // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00; 401: −50,00.
        QTest::newRow("in a later statement") << "later" << QStringList{stays} << note.arg("1", "401") << qint64(-5000)
                                              << qint64(-5000);
        QTest::newRow("twice in one statement")
            << "same" << QStringList{back.arg("ФА 1"), stays} << note.arg("2", "401") << qint64(-5000) << qint64(-5000);
        // 401: −1 000,00 + 1 050,00 − 50,00 + 50,00; 411: +50,00.
        QTest::newRow("a supplier's refund")
            << "supplier" << QStringList{"411 503 50,00 Плащане към Алфа ЕООД (сторно от банката)"}
            << note.arg("1", "411") << qint64(5000) << qint64(5000);
        // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00 + 50,00 (the storno) − 50,00.
        QTest::newRow("its take-back reversed") << "stornoed" << QStringList{back.arg("ФА 1")} << QString()
                                                << qint64(-5000) << qint64(0);
        // The credit stands on БИ 2, the take-back (the statements numbered БИ 1, 2, 3, … as posted).
        // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00 + 50,00 − 50,00.
        QTest::newRow("the credit refunded again")
            << "refundedagain" << QStringList{back.arg("БИ 2")} << QString() << qint64(-5000) << qint64(0);
    }
    void refundTakenBackOnce()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, lines);
        QFETCH(QString, note);
        QFETCH(qint64, on411);
        QFETCH(qint64, on401);
        Returns b;
        const bool supplier = setup == QLatin1String("supplier");
        const qint64 invoice = supplier ? b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 100000, 0)
                                        : b.sale(b.alfa, QDate(2026, 3, 1), 100000, 0);
        b.payment(QDate(2026, 3, 10),
                  {supplier ? LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 105000, b.alfa)
                            : LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 105000, b.alfa)},
                  {SettlementInput{1, LedgerBooks::docKey(invoice), Money{105000}, {}, true}});
        const QString refundMark = supplier ? QStringLiteral("C") : QStringLiteral("D");
        const QString backMark = supplier ? QStringLiteral("RC") : QStringLiteral("RD");
        qint64 taken = 0; // the last statement posted
        const auto posted = [&](const QString &mark, int number, const QString &details) {
            const OpResult r = BankService{b.d(), Actor}.importStatement(Returns::mt940({{mark, 5000, details}}, number),
                                                                         QStringLiteral("s%1.sta").arg(number), 0);
            QCOMPARE(r.error, QString());
            QCOMPARE(b.documents().post(r.id).error, QString());
            taken = r.id;
        };
        posted(refundMark, 7, QStringLiteral("Връщане на надплатено"));
        QList<std::tuple<QString, qint64, QString>> movements{{backMark, 5000, QStringLiteral("Върнат превод")}};
        if (setup == QLatin1String("same"))
            movements.append(movements.first());
        else
            posted(backMark, 8, QStringLiteral("Сторно на превод"));
        if (setup == QLatin1String("stornoed"))
            QCOMPARE(b.documents().storno(taken, QDate(2026, 3, 20)).error, QString());
        if (setup == QLatin1String("refundedagain"))
            posted(refundMark, 9, QStringLiteral("Връщане на кредит"));
        QStringList notes;
        const OpResult r =
            BankService{b.d(), Actor}.importStatement(Returns::mt940(movements, 10), QStringLiteral("s10.sta"), 0, &notes);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")), note.isEmpty() ? QStringList() : QStringList{note});
        QCOMPARE(b.documents().post(r.id).error, QString());
        QCOMPARE(b.balance("411").cents, on411);
        QCOMPARE(b.balance("401").cents, on401);
        // Алфа's credit, all its items of the side together: the 50,00 once.
        Money credit;
        for (const OpenItem &item : b.settlements().items(supplier ? SettlementSide::Payable : SettlementSide::Receivable, true)) {
            if (item.partnerId == b.alfa && item.paid > item.amount)
                credit += item.paid - item.amount;
        }
        QCOMPARE(credit, Money{5000});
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
