#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/postingrules.h"

#include <atomic>
#include <thread>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QString OwnIban = QStringLiteral("BG80BNBG96611020345678");
const QString AlfaIban = QStringLiteral("BG22UNCR70001522334455");

struct Bank : LedgerBooks {
    qint64 alfa = 0;
    qint64 beta = 0;

    Bank()
    {
        PostingRuleService::insertDefaults(*db);
        alfa = partner(QStringLiteral("Алфа ЕООД"));
        beta = partner(QStringLiteral("Бета АД"));
        db->exec(QStringLiteral("UPDATE partners SET iban = 'bg22 uncr 7000 1522 3344 55' WHERE id = ?"), {alfa});
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Основна сметка");
        a.accountCode = QStringLiteral("503");
        a.iban = OwnIban;
        a.isDefault = true;
        const OpResult r = CashAccountService{d(), Actor}.save(a);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
    }

    BankService service() const { return BankService{d(), Actor}; }

    // Settled cents per item key on the document.
    QMap<QString, qint64> settled(qint64 doc) const
    {
        QMap<QString, qint64> out;
        for (const OpenItem &i : settlements().load(std::nullopt, {}))
            out[i.key] = i.pending.cents;
        Q_UNUSED(doc);
        return out;
    }
    qint64 count(const QString &sql) const { return db->scalar(sql).toLongLong(); }
};

// An MT940 statement of the account: opening and closing balances (signed cents) and the movements.
QByteArray mt940(qint64 opening, const QList<qint64> &movements, qint64 closing, const QByteArray &extra = {})
{
    const auto balance = [](qint64 cents) {
        return QByteArray(cents < 0 ? "D" : "C") + QByteArray::number(std::abs(cents) / 100) + ","
               + QByteArray::number(std::abs(cents) % 100).rightJustified(2, '0');
    };
    QByteArray file = ":20:STMT\n:25:" + OwnIban.toLatin1() + "\n:28C:7/1\n:60F:" + balance(opening).insert(1, "260319EUR")
                      + "\n";
    for (const qint64 m : movements)
        file += ":61:2603200320" + balance(m) + "NTRFNONREF\n:86:" + extra + "\n";
    return file + ":62F:" + balance(closing).insert(1, "260320EUR") + "\n";
}

// A camt.053 statement of the account with the given balances and one entry (amounts as written).
QByteArray camt(const char *opening, const char *entry, const char *closing, const char *entryCurrency = "EUR")
{
    const auto bal = [](const char *type, const char *amount) {
        return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount
               + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-03-20</Dt></Dt></Bal>";
    };
    return "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-1</Id><Acct><Id><IBAN>" + OwnIban.toLatin1()
           + "</IBAN></Id><Ccy>EUR</Ccy></Acct>" + bal("OPBD", opening) + bal("CLBD", closing) + "<Ntry><Amt Ccy=\""
           + entryCurrency + "\">" + entry + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2026-03-20</Dt></BookgDt>"
           "</Ntry></Stmt></BkToCstmrStmt></Document>";
}

QString itemKey(qint64 id)
{
    return QStringLiteral("item:%1").arg(id);
}

// A camt.053 statement of the account of 20.03.2026, without balances, of one entry of the given amount and side that holds the
// transactions (TxDtls) given, and the entry's own text (AddtlNtryInf) when one is given.
QByteArray camtEntry(const char *amount, const char *side, const QByteArray &transactions, const QString &entryText = {})
{
    const QByteArray text =
        entryText.isEmpty() ? QByteArray() : "<AddtlNtryInf>" + entryText.toUtf8() + "</AddtlNtryInf>";
    return "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-9</Id><CreDtTm>2026-03-20T18:00:00</CreDtTm>"
           "<Acct><Id><IBAN>" + OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">" + amount + "</Amt><CdtDbtInd>" + side
           + "</CdtDbtInd><BookgDt><Dt>2026-03-20</Dt></BookgDt><NtryDtls>" + transactions
           + "</NtryDtls>" + text + "</Ntry></Stmt></BkToCstmrStmt></Document>";
}

// One transaction of a debit entry: its payee, the payee's IBAN (may be empty) and details.
QByteArray payee(const QString &name, const QString &iban, const QString &details)
{
    QByteArray account;
    if (!iban.isEmpty())
        account = "<CdtrAcct><Id><IBAN>" + iban.toUtf8() + "</IBAN></Id></CdtrAcct>";
    return "<TxDtls><RltdPties><Cdtr><Nm>" + name.toUtf8() + "</Nm></Cdtr>" + account + "</RltdPties><RmtInf><Ustrd>"
           + details.toUtf8() + "</Ustrd></RmtInf></TxDtls>";
}

// One transaction of a debit entry to Бета АД with its own amount element and details.
QByteArray paidPart(const QByteArray &amount, const QString &details)
{
    return "<TxDtls>" + amount + "<RltdPties><Cdtr><Nm>Бета АД</Nm></Cdtr></RltdPties><RmtInf><Ustrd>" + details.toUtf8()
           + "</Ustrd></RmtInf></TxDtls>";
}

// One transaction of a credit entry from the payer, of its own amount, with its details (none when empty).
QByteArray receivedPart(const char *amount, const QString &payer, const QString &details)
{
    const QByteArray text =
        details.isEmpty() ? QByteArray() : "<RmtInf><Ustrd>" + details.toUtf8() + "</Ustrd></RmtInf>";
    return "<TxDtls><Amt Ccy=\"EUR\">" + QByteArray(amount) + "</Amt><RltdPties><Dbtr><Nm>" + payer.toUtf8()
           + "</Nm></Dbtr></RltdPties>" + text + "</TxDtls>";
}

// The settlement rows of a payment document: line, item number (or "кредит" for the partner's credit), amount and
// "+" for a row past what the item had left.
QStringList rowsOf(const Bank &b, qint64 doc)
{
    QStringList out;
    for (const SettlementInput &row : b.settlements().forDocument(doc)) {
        const OpenItem item = *b.settlements().item(row.key);
        out << QStringLiteral("%1 %2 %3%4")
                   .arg(row.lineNo)
                   .arg(item.paymentCredit() ? QStringLiteral("кредит") : item.number, row.amount.toString(),
                        row.excess ? QStringLiteral(" +") : QString());
    }
    return out;
}

} // namespace

class TestBank : public QObject {
    Q_OBJECT

private slots:
    void matchesByNumberAndIban()
    {
        Bank b;
        const qint64 i7 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("007"), QStringLiteral("2026-01-10"),
                                     QStringLiteral("2026-02-10"), 10000);
        const qint64 i17 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("17"), QStringLiteral("2026-01-05"),
                                      QStringLiteral("2026-02-01"), 5000);
        const QByteArray file = LedgerBooks::statementCsv({{15000, QStringLiteral("Алфа"), AlfaIban, QStringLiteral("ф-ра 7")},
                                           {6000, QString(), AlfaIban, QStringLiteral("ф-ра 17 и 7")},
                                           {-1250, QString(), QString(), QStringLiteral("поддръжка")},
                                           {-2000, QStringLiteral("Гама"), QString(), QStringLiteral("наем")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("march.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto lines = b.postedLines(r.id);
        QCOMPARE(lines.size(), 4);
        // 150.00 on 007 (100.00 open): settles it all, the 50.00 above stay Алфа's credit on it.
        QCOMPARE(lines[0].debit, QStringLiteral("503"));
        QCOMPARE(lines[0].credit, QStringLiteral("411"));
        QCOMPARE(lines[0].cents, 15000);
        QCOMPARE(lines[0].partner, b.alfa);
        QCOMPARE(lines[0].note, QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 007"));
        // 60.00 naming 17 and 7 after one mark: 007 is filled, so 17 (50.00 open), the 10.00 above Алфа's credit.
        QCOMPARE(lines[1].note, QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 17"));
        QCOMPARE(lines[2].debit, QStringLiteral("629"));
        QCOMPARE(lines[2].credit, QStringLiteral("503"));
        QCOMPARE(lines[2].note, QStringLiteral("Банкови такси"));
        QCOMPARE(lines[3].debit, QStringLiteral("401"));
        QCOMPARE(lines[3].note, QStringLiteral("Плащане към Гама"));
        const auto paid = b.settled(r.id);
        QCOMPARE(paid.value(itemKey(i7)), 15000);
        QCOMPARE(paid.value(itemKey(i17)), 6000);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(excess, ',') FROM settlements WHERE payment_doc_id = ?"),
                              {r.id})
                     .toString(),
                 QStringLiteral("1,1"));
        QCOMPARE(b.count(QStringLiteral("SELECT closing_cents FROM bank_statements")), 0 + 15000 + 6000 - 1250 - 2000);
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Импортирано извлечение от CSV — 4 движения (2 свързани с фактури), записани като чернова"));
        QCOMPARE(b.lastRecord().entityId, r.id);
    }

    // The partner is found by its name in any case; a number with letters is found where it stands whole.
    void matchesNamesInAnyCaseAndLetteredNumbers()
    {
        Bank b;
        const qint64 lettered = b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("Ф-12"),
                                           QStringLiteral("2026-01-10"), {}, 8000);
        const QByteArray file = LedgerBooks::statementCsv({{2000, QStringLiteral("БЕТА ад"), QString(), QStringLiteral("по Ф-123")},
                                           {3000, QStringLiteral("бета АД"), QString(), QStringLiteral("по Ф-12.")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("b.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto lines = b.postedLines(r.id);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].partner, b.beta);
        QCOMPARE(lines[0].note, QStringLiteral("Постъпление от Бета АД"));
        QCOMPARE(lines[1].note, QStringLiteral("Постъпление от Бета АД по ф-ра Ф-12"));
        QCOMPARE(b.settled(r.id).value(itemKey(lettered)), 3000);
    }

    void partialPaymentsAndNoMatch()
    {
        Bank b;
        const qint64 item = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("007"), QStringLiteral("2026-01-10"),
                                       {}, 10000);
        const qint64 usd = b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("9"), QStringLiteral("2026-01-10"),
                                      {}, 10000, QStringLiteral("USD"), 11000);
        const QByteArray file = LedgerBooks::statementCsv({{6000, QString(), AlfaIban, QStringLiteral("ф-ра 7")},
                                           {6000, QString(), AlfaIban, QStringLiteral("фактура №07")},
                                           {5000, QStringLiteral("Бета АД"), QString(), QStringLiteral("ф-ра 9")},
                                           {3000, QString(), QString(), QStringLiteral("ф-ра 70")},
                                           {1000, QString(), QString(), QStringLiteral("лихва комис")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto paid = b.settled(r.id);
        QCOMPARE(paid.value(itemKey(item)), 12000); // 60.00 + 60.00, the 20.00 above Алфа's credit
        QCOMPARE(paid.value(itemKey(usd)), 0);
        const auto lines = b.postedLines(r.id);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[2].note, QStringLiteral("Постъпление от Бета АД"));
        QCOMPARE(lines[3].note, QStringLiteral("Неразпознато постъпление"));
        // An incoming movement booked by the fee rule: Dt bank, Ct 629.
        QCOMPARE(lines[4].debit, QStringLiteral("503"));
        QCOMPARE(lines[4].credit, QStringLiteral("629"));
    }

    // One movement naming several items pays them in the order named; a known partner's movement that pays no item
    // (names none, or only items with no room) is its credit among its items: an item of the statement that owes
    // nothing, shown once the statement is posted, gone with its draft. One of no known partner stays as it was.
    void severalNamedAndUnmatched()
    {
        Bank b;
        const qint64 i9 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000009"),
                                     QStringLiteral("2026-01-10"), {}, 5000);
        const qint64 i5 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000005"),
                                     QStringLiteral("2026-01-11"), {}, 12000);
        const qint64 i6 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000006"),
                                     QStringLiteral("2026-01-12"), {}, 12000);
        const QByteArray file = LedgerBooks::statementCsv({{5000, QString(), AlfaIban, QStringLiteral("ф-ра 9")},
                                           {3000, QString(), AlfaIban, QStringLiteral("ф-ра 9")},
                                           {2000, QStringLiteral("Гама"), QString(), QStringLiteral("аванс")},
                                           {4000, QStringLiteral("алфа еоод"), QString(), QStringLiteral("аванс")},
                                           {24000, QString(), AlfaIban, QStringLiteral("ф-ри 5 и 6")}});
        DocumentService documents(b.d(), Actor, PostingAccounts{});
        const auto import = [&] {
            const OpResult r = b.service().importStatement(file, QStringLiteral("a.csv"), 0);
            if (!r.ok())
                qFatal("%s", qPrintable(r.error));
            return r.id;
        };
        const auto credits = [&](qint64 doc) {
            return b.count(QStringLiteral("SELECT COUNT(*) FROM open_items WHERE payment_doc_id = %1").arg(doc));
        };
        qint64 doc = import();
        // The second 30,00 names 9, which the first filled: Алфа's credit, as the 40,00 it sends naming nothing.
        QCOMPARE(rowsOf(b, doc), (QStringList{"1 0000000009 50,00", "2 кредит 30,00 +", "4 кредит 40,00 +",
                                              "5 0000000005 120,00", "5 0000000006 120,00"}));
        const auto lines = b.postedLines(doc);
        QCOMPARE(lines[1].note, QStringLiteral("Постъпление от Алфа ЕООД"));
        QCOMPARE(lines[1].partner, b.alfa);
        QCOMPARE(lines[2].note, QStringLiteral("Постъпление от Гама"));
        QCOMPARE(lines[2].partner, 0);
        QCOMPARE(lines[4].note, QStringLiteral("Постъпление от Алфа ЕООД по ф-ри 0000000005 и 0000000006"));
        // The credits pay no invoice.
        QCOMPARE(b.lastRecord().action, QStringLiteral("Импортирано извлечение от CSV — 5 движения (2 свързани с "
                                                       "фактури), записани като чернова"));
        // A draft's credit owes nothing and holds nothing yet: it is among no open items.
        QCOMPARE(credits(doc), 2);
        const auto creditsShown = [&] {
            QStringList out;
            for (const OpenItem &item : b.settlements().items(SettlementSide::Receivable, true)) {
                if (item.paymentCredit())
                    out << QStringLiteral("%1 %2").arg(item.reference(), (item.amount - item.paid).toString());
            }
            return out;
        };
        QCOMPARE(creditsShown(), QStringList());
        QCOMPARE(documents.deleteDraft(doc).error, QString());
        QCOMPARE(credits(doc), 0);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM open_items")), 3);

        doc = import();
        QCOMPARE(documents.post(doc).error, QString());
        const QString reference = b.repo().load(doc)->reference();
        QCOMPARE(creditsShown(), (QStringList{reference + QStringLiteral(" \u221230,00"),
                                              reference + QStringLiteral(" \u221240,00")}));
        QCOMPARE(b.settlements().item(itemKey(i9))->paid, Money{5000});
        QCOMPARE(b.settlements().item(itemKey(i5))->paid, Money{12000});
        QCOMPARE(b.settlements().item(itemKey(i6))->paid, Money{12000});
        // Its storno takes the credit back with the payments.
        QCOMPARE(documents.storno(doc, QDate(2026, 3, 21)).error, QString());
        QCOMPARE(creditsShown(), QStringList());
        QCOMPARE(b.settlements().item(itemKey(i5))->paid, Money{});
    }

    // An item in another currency is never paid from a statement. Named beside euro items of its partner, it leaves
    // them paid up to what they have left and the rest the partner's credit, with a word to the user; euro items
    // alone take the whole movement as before, the last the excess.
    void foreignNamedBeside_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("paid101"); // of 1 000,00 once posted
        QTest::addColumn<qint64>("credit");  // Алфа's, once posted
        QTest::addColumn<QStringList>("notes");
        const QString named = QStringLiteral("Движение 1 за 1\u00A0460,00 EUR назовава 102 в USD: фактура във валута "
                                             "не се плаща от извлечението, 460,00 EUR остават неразнесени по сметката "
                                             "на Алфа ЕООД; разнесете ги ръчно.");
        QTest::newRow("euro and usd named") << qint64(146000) << AlfaIban << QStringLiteral("ф-ри 101 и 102")
                                            << QStringList{"1 101 1\u00A0000,00", "1 кредит 460,00 +"}
                                            << qint64(100000) << qint64(46000) << QStringList{named};
        // The partner is the one of the euro item named.
        QTest::newRow("partner by its item") << qint64(146000) << QString() << QStringLiteral("ф-ри 101 и 102")
                                             << QStringList{"1 101 1\u00A0000,00", "1 кредит 460,00 +"}
                                             << qint64(100000) << qint64(46000) << QStringList{named};
        QTest::newRow("usd alone") << qint64(46000) << AlfaIban << QStringLiteral("ф-ра 102")
                                   << QStringList{"1 кредит 460,00 +"} << qint64(0) << qint64(46000)
                                   << QStringList{QStringLiteral("Движение 1 за 460,00 EUR назовава 102 в USD: фактура "
                                                                 "във валута не се плаща от извлечението, 460,00 EUR "
                                                                 "остават неразнесени по сметката на Алфа ЕООД; "
                                                                 "разнесете ги ръчно.")};
        QTest::newRow("euro alone") << qint64(146000) << AlfaIban << QStringLiteral("ф-ра 101")
                                    << QStringList{"1 101 1\u00A0460,00 +"} << qint64(146000) << qint64(0)
                                    << QStringList();
        // A number after a mark names the invoice: an order's number elsewhere in the text names none.
        QTest::newRow("usd number not marked") << qint64(146000) << AlfaIban << QStringLiteral("ф-ра 101 поръчка 102")
                                               << QStringList{"1 101 1\u00A0460,00 +"} << qint64(146000) << qint64(0)
                                               << QStringList();
        // What the euro item has left takes it all: nothing is left for the usd one.
        QTest::newRow("euro item's remainder") << qint64(100000) << AlfaIban << QStringLiteral("ф-ри 101 и 102")
                                               << QStringList{"1 101 1\u00A0000,00"} << qint64(100000)
                                               << qint64(0) << QStringList();
    }
    void foreignNamedBeside()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, iban);
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        QFETCH(qint64, paid101);
        QFETCH(qint64, credit);
        QFETCH(QStringList, notes);
        Bank b;
        const QString account = QStringLiteral("411");
        const qint64 eur = b.openItem(b.alfa, account, QStringLiteral("101"), QStringLiteral("2026-01-10"), {}, 100000);
        // 500 USD, 460,00 EUR when booked.
        const qint64 usd = b.openItem(b.alfa, account, QStringLiteral("102"), QStringLiteral("2026-01-12"), {}, 46000,
                                      QStringLiteral("USD"), 50000);
        QStringList said;
        const OpResult r = b.service().importStatement(LedgerBooks::statementCsv({{cents, QString(), iban, details}}),
                                                       QStringLiteral("a.csv"), 0, &said);
        QCOMPARE(r.error, QString());
        const auto lines = b.postedLines(r.id);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].debit, QStringLiteral("503"));
        QCOMPARE(lines[0].credit, QStringLiteral("411"));
        QCOMPARE(lines[0].cents, cents);
        QCOMPARE(rowsOf(b, r.id), rows);
        QCOMPARE(said, notes);

        QCOMPARE(DocumentService(b.d(), Actor, PostingAccounts{}).post(r.id).error, QString());
        QCOMPARE(b.settlements().item(itemKey(eur))->paid, Money{paid101});
        const OpenItem dollars = *b.settlements().item(itemKey(usd));
        QCOMPARE(dollars.paid, Money{});
        QCOMPARE(dollars.fxPaid, Money{});
        // The 500 USD stay open in full beside the credit Алфа holds.
        Money held;
        for (const OpenItem &item : b.settlements().items(SettlementSide::Receivable, true)) {
            if (item.paymentCredit()) {
                QCOMPARE(item.partnerId, b.alfa);
                held += item.paid - item.amount;
            }
        }
        QCOMPARE(held, Money{credit});
    }

    // A camt.053 entry of several transactions is one partner's when they name one counterparty; of different
    // counterparties' it pays no one's items and is left to the user.
    void camtEntryOfSeveralParties_data()
    {
        QTest::addColumn<QByteArray>("transactions");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("notes");
        const QString beta = QStringLiteral("Бета АД");
        const QStringList left{QStringLiteral("Движение 1 за 1\u00A0000,00 EUR е общо за плащания на няколко "
                                              "контрагента: не е свързано с партньор и фактура, разнесете го ръчно.")};
        QTest::newRow("two counterparties")
            << payee(beta, QString(), QStringLiteral("ф-ра 0000000001")) + payee(QStringLiteral("Гама ООД"), QString(),
                                                                                 QStringLiteral("ф-ра 0000000002"))
            << QStringList() << QStringLiteral("Плащане към няколко контрагента") << left;
        QTest::newRow("one name, two ibans")
            << payee(beta, QStringLiteral("DE89370400440532013000"), QStringLiteral("ф-ра 0000000001"))
                   + payee(beta, QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("ф-ра 0000000003"))
            << QStringList() << QStringLiteral("Плащане към няколко контрагента") << left;
        // A fee's word in one of the texts books no fee.
        QTest::newRow("two counterparties, a fee's word")
            << payee(beta, QString(), QStringLiteral("ф-ра 0000000001 такса"))
                   + payee(QStringLiteral("Гама ООД"), QString(), QStringLiteral("ф-ра 0000000002 комисиона"))
            << QStringList() << QStringLiteral("Плащане към няколко контрагента") << left;
        // One IBAN under two spellings of the name, marks aside, is one payee.
        QTest::newRow("one iban, two spellings")
            << payee(QStringLiteral("BETA AD"), QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("ф-ра 0000000001"))
                   + payee(QStringLiteral("„Бета“ АД"), QStringLiteral("BG18RZBB91550123456789"), QString())
                   + payee(beta, QStringLiteral("BG18 RZBB 9155 0123 4567 89"), QStringLiteral("ф-ра 0000000003"))
            << QStringList{"1 0000000001 700,00", "1 0000000003 300,00"}
            << QStringLiteral("Плащане към Бета АД по ф-ри 0000000001 и 0000000003") << QStringList();
        // A name without an IBAN is the payee of the IBAN it came with elsewhere, whichever comes first; another
        // name without one is another payee.
        const QString betaIban = QStringLiteral("BG18RZBB91550123456789");
        QTest::newRow("one iban, a name without it")
            << payee(QStringLiteral("BETA AD"), betaIban, QStringLiteral("ф-ра 0000000001"))
                   + payee(beta, betaIban, QString()) + payee(beta, QString(), QStringLiteral("ф-ра 0000000003"))
            << QStringList{"1 0000000001 700,00", "1 0000000003 300,00"}
            << QStringLiteral("Плащане към Бета АД по ф-ри 0000000001 и 0000000003") << QStringList();
        QTest::newRow("a name without the iban first")
            << payee(QStringLiteral("БЕТА АД"), QString(), QStringLiteral("ф-ра 0000000001"))
                   + payee(QStringLiteral("BETA AD"), betaIban, QString())
                   + payee(beta, betaIban, QStringLiteral("ф-ра 0000000003"))
            << QStringList{"1 0000000001 700,00", "1 0000000003 300,00"}
            << QStringLiteral("Плащане към Бета АД по ф-ри 0000000001 и 0000000003") << QStringList();
        QTest::newRow("one iban, another name without it")
            << payee(beta, betaIban, QStringLiteral("ф-ра 0000000001"))
                   + payee(QStringLiteral("Гама ООД"), QString(), QStringLiteral("ф-ра 0000000002"))
            << QStringList() << QStringLiteral("Плащане към няколко контрагента") << left;
        QTest::newRow("one counterparty")
            << payee(beta, QString(), QStringLiteral("ф-ра 0000000001"))
                   + payee(QStringLiteral("БЕТА АД"), QString(), QStringLiteral("ф-ра 0000000003"))
            << QStringList{"1 0000000001 700,00", "1 0000000003 300,00"}
            << QStringLiteral("Плащане към Бета АД по ф-ри 0000000001 и 0000000003") << QStringList();
    }
    // An entry of 800,00 to Бета, whose 0000000101 and 0000000102 owe 500,00 each: 300,00 for 101 and 500,00 for 102.
    // Transactions with amounts of their own that add up to the entry name invoices for their own amounts; otherwise
    // the invoices named are filled in turn.
    void camtTransactionAmounts_data()
    {
        QTest::addColumn<QByteArray>("transactions");
        QTest::addColumn<QStringList>("rows");
        const QByteArray eur300 = "<Amt Ccy=\"EUR\">300.00</Amt>";
        const QByteArray eur500 = "<Amt Ccy=\"EUR\">500.00</Amt>";
        const QString for101 = QStringLiteral("ф-ра 101");
        const QString for102 = QStringLiteral("ф-ра 102");
        const QStringList own{"1 0000000101 300,00", "1 0000000102 500,00"};
        const QStringList inTurn{"1 0000000101 500,00", "1 0000000102 300,00"};
        QTest::newRow("amounts of the transactions") << paidPart(eur300, for101) + paidPart(eur500, for102) << own;
        QTest::newRow("amounts in the amount details")
            << paidPart("<AmtDtls><TxAmt>" + eur300 + "</TxAmt></AmtDtls>", for101)
                   + paidPart("<AmtDtls><TxAmt>" + eur500 + "</TxAmt></AmtDtls>", for102)
            << own;
        // 300,00 for 101; the 500,00 of a transaction naming no invoice stay Бета's credit.
        QTest::newRow("a transaction naming none")
            << paidPart(eur300, for101) + paidPart(eur500, QStringLiteral("аванс"))
            << QStringList{"1 0000000101 300,00", "1 кредит 500,00 +"};
        QTest::newRow("amounts not adding up")
            << paidPart(eur300, for101) + paidPart("<Amt Ccy=\"EUR\">400.00</Amt>", for102) << inTurn;
        QTest::newRow("a transaction without an amount") << paidPart(eur300, for101) + paidPart({}, for102) << inTurn;
        QTest::newRow("an amount in another currency")
            << paidPart(eur300, for101) + paidPart("<Amt Ccy=\"USD\">500.00</Amt>", for102) << inTurn;
        // A transaction of the other side makes the entry no sum of its transactions: it pays as a whole.
        const QByteArray debit = "<CdtDbtInd>DBIT</CdtDbtInd>";
        QTest::newRow("transactions on the entry's side")
            << paidPart(eur300 + debit, for101) + paidPart(eur500 + debit, for102) << own;
        QTest::newRow("a transaction of the other side")
            << paidPart(eur300 + debit, for101) + paidPart(eur500 + "<CdtDbtInd>CRDT</CdtDbtInd>", for102) << inTurn;
    }
    void camtTransactionAmounts()
    {
        QFETCH(QByteArray, transactions);
        QFETCH(QStringList, rows);
        Bank b;
        b.openItem(b.beta, QStringLiteral("401"), QStringLiteral("0000000101"), QStringLiteral("2026-01-10"), {}, 50000);
        b.openItem(b.beta, QStringLiteral("401"), QStringLiteral("0000000102"), QStringLiteral("2026-01-11"), {}, 50000);
        const OpResult r =
            b.service().importStatement(camtEntry("800.00", "DBIT", transactions), QStringLiteral("c.xml"), 0);
        QCOMPARE(r.error, QString());
        QCOMPARE(rowsOf(b, r.id), rows);
        QCOMPARE(b.postedLines(r.id).value(0).cents, 80000);
    }

    // Алфа's 0000000101 and 0000000102 and Бета's 0000000201 owe 500,00 each; an entry received in transactions of
    // their own amounts. Without a known payer, invoices of two partners leave the whole entry to the user, each named
    // once; an invoice an earlier transaction overpaid takes nothing of a later one. Transactions without text of
    // their own match the entry whole by its text; beside one with text, one without stays the payer's credit.
    void camtTransactionsNamingMore_data()
    {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<QByteArray>("transactions");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("notes");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QString stranger = QStringLiteral("Иван Иванов");
        const QString left = QStringLiteral(": не е свързано с фактура, разнесете го ръчно.");
        QTest::newRow("two partners' invoices in one transaction")
            << QByteArray("800.00")
            << receivedPart("300.00", stranger, QStringLiteral("ф-ра 101"))
                   + receivedPart("500.00", stranger, QStringLiteral("ф-ри 102 и 201"))
            << QString() << QStringList()
            << QStringList{QStringLiteral("Движение 1 за 800,00 EUR назовава 0000000101 · Алфа ЕООД, 0000000102 · "
                                          "Алфа ЕООД, 0000000201 · Бета АД")
                           + left};
        QTest::newRow("two transactions naming the same two partners")
            << QByteArray("800.00")
            << receivedPart("300.00", stranger, QStringLiteral("ф-ри 101 и 201"))
                   + receivedPart("500.00", stranger, QStringLiteral("ф-ри 101 и 201"))
            << QString() << QStringList()
            << QStringList{QStringLiteral("Движение 1 за 800,00 EUR назовава 0000000101 · Алфа ЕООД, 0000000201 · "
                                          "Бета АД")
                           + left};
        // 800,00 for 101, 300,00 past its 500,00; the 200,00 of the second transaction go to 102.
        QTest::newRow("an invoice overpaid named again")
            << QByteArray("1000.00")
            << receivedPart("800.00", alfa, QStringLiteral("ф-ра 101"))
                   + receivedPart("200.00", alfa, QStringLiteral("ф-ри 101, 102 и 201"))
            << QString() << QStringList{"1 0000000101 800,00 +", "1 0000000102 200,00"}
            << QStringList{QStringLiteral("Движение 1 за 1\u00A0000,00 EUR назовава 0000000201 на Бета АД — фактура на "
                                          "друг контрагент: 300,00 EUR остават кредит на Алфа ЕООД.")};
        QTest::newRow("transactions without text")
            << QByteArray("800.00") << receivedPart("300.00", alfa, {}) + receivedPart("500.00", alfa, {})
            << QStringLiteral("ф-ра 101") << QStringList{"1 0000000101 800,00 +"} << QStringList();
        QTest::newRow("one transaction without text")
            << QByteArray("800.00")
            << receivedPart("300.00", alfa, QStringLiteral("ф-ра 102")) + receivedPart("500.00", alfa, {})
            << QStringLiteral("ф-ра 101") << QStringList{"1 0000000102 300,00", "1 кредит 500,00 +"}
            << QStringList();
        QTest::newRow("one transaction without text beside an entry naming two")
            << QByteArray("800.00")
            << receivedPart("300.00", alfa, QStringLiteral("ф-ра 101")) + receivedPart("500.00", alfa, {})
            << QStringLiteral("Плащане по ф-ри 101 и 102") << QStringList{"1 0000000101 300,00", "1 кредит 500,00 +"}
            << QStringList();
    }
    void camtTransactionsNamingMore()
    {
        QFETCH(QByteArray, amount);
        QFETCH(QByteArray, transactions);
        QFETCH(QString, entryText);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, notes);
        Bank b;
        b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000101"), QStringLiteral("2026-01-10"), {}, 50000);
        b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("0000000102"), QStringLiteral("2026-01-11"), {}, 50000);
        b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("0000000201"), QStringLiteral("2026-01-12"), {}, 50000);
        QStringList said;
        const OpResult r = b.service().importStatement(camtEntry(amount.constData(), "CRDT", transactions, entryText),
                                                       QStringLiteral("c.xml"), 0, &said);
        QCOMPARE(r.error, QString());
        QCOMPARE(rowsOf(b, r.id), rows);
        QCOMPARE(said, notes);
        QCOMPARE(b.postedLines(r.id).value(0).cents, Money::parse(QString::fromLatin1(amount))->cents);
    }

    void camtEntryOfSeveralParties()
    {
        QFETCH(QByteArray, transactions);
        QFETCH(QStringList, rows);
        QFETCH(QString, note);
        QFETCH(QStringList, notes);
        Bank b;
        const qint64 gama = b.partner(QStringLiteral("Гама ООД"));
        const QString account = QStringLiteral("401");
        b.openItem(b.beta, account, QStringLiteral("0000000001"), QStringLiteral("2026-01-10"), {}, 70000);
        b.openItem(gama, account, QStringLiteral("0000000002"), QStringLiteral("2026-01-11"), {}, 30000);
        b.openItem(b.beta, account, QStringLiteral("0000000003"), QStringLiteral("2026-01-12"), {}, 30000);
        QStringList said;
        const OpResult r = b.service().importStatement(camtEntry("1000.00", "DBIT", transactions),
                                                       QStringLiteral("c.xml"), 0, &said);
        QCOMPARE(r.error, QString());
        const auto lines = b.postedLines(r.id);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].debit, QStringLiteral("401"));
        QCOMPARE(lines[0].credit, QStringLiteral("503"));
        QCOMPARE(lines[0].cents, 100000);
        QCOMPARE(lines[0].partner, rows.isEmpty() ? 0 : b.beta);
        QCOMPARE(lines[0].note, note);
        QCOMPARE(rowsOf(b, r.id), rows);
        QCOMPARE(said, notes);
        // Nothing is any partner's credit.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM open_items WHERE payment_doc_id IS NOT NULL")), 0);
    }

    // A known partner's movement that pays nothing on its own side first gives back what the partner holds
    // overpaid on the other: ФА 1 of 1 000,00 paid 1 200,00 on 05.02 (or ФП 1 the other way), ФА 2 of 500,00
    // unpaid. The rest, if any, stays the partner's credit as before. A partner that is also on the movement's own
    // side with an invoice of 500,00 (its ФП when ФА 1 is ours) may be paid by a movement naming nothing while that
    // invoice is unpaid: nothing is given back, the whole movement is its credit there; once it is paid, the
    // movement gives back as before. A movement that names the overpaid ФА 1 gives it back all the same.
    void refundsGiveBackOverpaid_data()
    {
        QTest::addColumn<bool>("sale");               // Алфа's invoices are ours to it, else its to us
        QTest::addColumn<qint64>("paid");             // cents paid on the 1 000,00 invoice
        QTest::addColumn<QList<qint64>>("movements"); // signed cents, each naming nothing
        QTest::addColumn<QStringList>("lines");       // debit, credit, amount, note
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<qint64>("left"); // cents the 1 000,00 invoice holds overpaid once the statement is posted
        QTest::addColumn<qint64>("ownPaid"); // cents paid on the own side's 500,00 invoice, -1 for none
        QTest::addColumn<QString>("ownCurrency"); // of the own side's invoice, empty for euro
        QTest::addColumn<QString>("details");     // of each movement, empty for the usual text
        const QString sent = QStringLiteral("Връщане на надплатена сума на Алфа ЕООД по ФА 1");

        QTest::newRow("refund of the overpaid 200,00")
            << true << qint64(120000) << QList<qint64>{-20000} << QStringList{"411 503 200,00 " + sent}
            << QStringList{"1 0000000001 \u2212200,00"} << qint64(0) << qint64(-1) << QString() << QString();
        QTest::newRow("250,00 against 200,00 overpaid")
            << true << qint64(120000) << QList<qint64>{-25000} << QStringList{"411 503 200,00 " + sent, "401 503 50,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 0000000001 \u2212200,00", "2 кредит 50,00 +"} << qint64(0) << qint64(-1) << QString() << QString();
        QTest::newRow("two refunds of 150,00")
            << true << qint64(120000) << QList<qint64>{-15000, -15000}
            << QStringList{"411 503 150,00 " + sent, "411 503 50,00 " + sent, "401 503 100,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 0000000001 \u2212150,00", "2 0000000001 \u221250,00", "3 кредит 100,00 +"} << qint64(0) << qint64(-1) << QString() << QString();
        QTest::newRow("supplier's refund") << false << qint64(120000) << QList<qint64>{20000}
                                           << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1"}
                                           << QStringList{"1 0000000001 \u2212200,00"} << qint64(0) << qint64(-1) << QString() << QString();
        QTest::newRow("nothing overpaid") << true << qint64(100000) << QList<qint64>{-20000}
                                          << QStringList{"401 503 200,00 Плащане към Алфа ЕООД"} << QStringList{"1 кредит 200,00 +"}
                                          << qint64(0) << qint64(-1) << QString() << QString();
        // Money coming in from the customer gives back nothing: it stays its credit, ФА 1 overpaid.
        QTest::newRow("money in from the customer")
            << true << qint64(120000) << QList<qint64>{20000} << QStringList{"503 411 200,00 Постъпление от Алфа ЕООД"}
            << QStringList{"1 кредит 200,00 +"} << qint64(20000) << qint64(-1) << QString() << QString();
        QTest::newRow("customer and supplier, its bill open")
            << true << qint64(120000) << QList<qint64>{-50000} << QStringList{"401 503 500,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 кредит 500,00 +"} << qint64(20000) << qint64(0) << QString() << QString();
        QTest::newRow("customer and supplier, its bill paid")
            << true << qint64(120000) << QList<qint64>{-20000} << QStringList{"411 503 200,00 " + sent}
            << QStringList{"1 0000000001 \u2212200,00"} << qint64(0) << qint64(50000) << QString() << QString();
        QTest::newRow("supplier and customer, our invoice open")
            << false << qint64(120000) << QList<qint64>{50000} << QStringList{"503 411 500,00 Постъпление от Алфа ЕООД"}
            << QStringList{"1 кредит 500,00 +"} << qint64(20000) << qint64(0) << QString() << QString();
        QTest::newRow("supplier and customer, our invoice paid")
            << false << qint64(120000) << QList<qint64>{20000}
            << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1"}
            << QStringList{"1 0000000001 \u2212200,00"} << qint64(0) << qint64(50000) << QString() << QString();
        QTest::newRow("customer and supplier, its bill in USD open")
            << true << qint64(120000) << QList<qint64>{-50000} << QStringList{"401 503 500,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 кредит 500,00 +"} << qint64(20000) << qint64(0) << QStringLiteral("USD") << QString();
        // A movement that names the overpaid invoice gives it back while the own side's invoice stays open; the
        // rest, and a movement naming another invoice, stay the partner's credit.
        const QString named = QStringLiteral("надплатена сума по ф-ра 0000000001");
        QTest::newRow("its bill open, the refund named")
            << true << qint64(120000) << QList<qint64>{-25000} << QStringList{"411 503 200,00 " + sent, "401 503 50,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 0000000001 \u2212200,00", "2 кредит 50,00 +"} << qint64(0) << qint64(0) << QString() << named;
        QTest::newRow("its bill open, another invoice named")
            << true << qint64(120000) << QList<qint64>{-20000} << QStringList{"401 503 200,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 кредит 200,00 +"} << qint64(20000) << qint64(0) << QString()
            << QStringLiteral("по ф-ра 0000000002");
        // „договор 1“ names no invoice: the bare 1 may be the bill's own reference.
        QTest::newRow("its bill open, a bare number")
            << true << qint64(120000) << QList<qint64>{-20000} << QStringList{"401 503 200,00 Плащане към Алфа ЕООД"}
            << QStringList{"1 кредит 200,00 +"} << qint64(20000) << qint64(0) << QString()
            << QStringLiteral("плащане по договор 1");
        QTest::newRow("our invoice open, the refund named")
            << false << qint64(120000) << QList<qint64>{20000}
            << QStringList{"503 401 200,00 Възстановена надплатена сума от Алфа ЕООД по ФП 1"}
            << QStringList{"1 0000000001 \u2212200,00"} << qint64(0) << qint64(0) << QString() << named;
    }
    void refundsGiveBackOverpaid()
    {
        QFETCH(bool, sale);
        QFETCH(qint64, paid);
        QFETCH(QList<qint64>, movements);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(qint64, left);
        QFETCH(qint64, ownPaid);
        QFETCH(QString, ownCurrency);
        QFETCH(QString, details);
        Bank b;
        const QString party = sale ? QStringLiteral("411") : QStringLiteral("401");
        const auto invoice = [&](qint64 cents, const QDate &due) {
            return sale ? b.sale(b.alfa, QDate(2026, 1, 20), cents, 0, due)
                        : b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 1, 20), cents, 0, due);
        };
        const qint64 first = invoice(100000, QDate(2026, 2, 10));
        const qint64 second = invoice(50000, QDate(2026, 2, 28));
        const EntryLine payment = sale ? LedgerBooks::line(QStringLiteral("503"), party, paid, b.alfa)
                                       : LedgerBooks::line(party, QStringLiteral("503"), paid, b.alfa);
        b.payment(QDate(2026, 2, 5), {payment}, {SettlementInput{1, Bank::docKey(first), Money{paid}, {}, true}});
        qint64 own = 0;
        if (ownPaid >= 0) {
            own = b.invoice(sale ? QStringLiteral("ФП") : QStringLiteral("ФА"), sale ? DocKind::Buy : DocKind::Sell,
                            b.alfa, QDate(2026, 1, 25), 50000, 0, {}, 0, false);
            if (!ownCurrency.isEmpty())
                b.inCurrency(own, ownCurrency, 90000, 0);
            b.post(own);
            const EntryLine ownPayment = sale ? LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), ownPaid, b.alfa)
                                              : LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), ownPaid, b.alfa);
            if (ownPaid > 0)
                b.payment(QDate(2026, 2, 6), {ownPayment}, {SettlementInput{1, Bank::docKey(own), Money{ownPaid}, {}, false}});
        }
        QList<std::tuple<qint64, QString, QString, QString>> file;
        if (details.isEmpty())
            details = ownPaid >= 0 ? QStringLiteral("плащане по договор 15") : QStringLiteral("връщане на надплатена сума");
        for (const qint64 cents : std::as_const(movements))
            file.append({cents, QStringLiteral("Алфа ЕООД"), AlfaIban, details});
        const OpResult r = b.service().importStatement(LedgerBooks::statementCsv(file), QStringLiteral("refund.csv"), 0);
        QCOMPARE(r.error, QString());
        QCOMPARE(b.bookedLines(r.id, b.alfa), lines);
        QCOMPARE(rowsOf(b, r.id), rows);
        QCOMPARE(DocumentService(b.d(), Actor, PostingAccounts{}).post(r.id).error, QString());
        const OpenItem overpaid = *b.settlements().item(Bank::docKey(first));
        QCOMPARE((overpaid.paid - overpaid.amount).cents, left);
        // ФА 2 is neither paid nor given back, nor the own side's invoice.
        QCOMPARE(b.settlements().item(Bank::docKey(second))->paid, Money{});
        if (own != 0)
            QCOMPARE(b.settlements().item(Bank::docKey(own))->paid, Money{ownPaid});
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("currency"); // of the company's bank account
        QTest::addColumn<QString>("error");
        const auto mt = [](const QString &account, const char *currency) {
            return QByteArray(":20:A\n:25:ACCT\n:60F:C260301CUR100,\n:61:260320C5,NTRFX\n:62F:C260320CUR105,\n")
                .replace("ACCT", account.toLatin1())
                .replace("CUR", currency);
        };
        QTest::newRow("unknown account") << mt(AlfaIban, "EUR") << "EUR"
                                         << QStringLiteral("Сметка BG22 UNCR 7000 1522 3344 55 не е регистрирана във фирмата.");
        // The account's currency is the statement's, and euro.
        const QString eurToUsd = QStringLiteral("Извлечението е в EUR, а сметка „Основна сметка“ е в USD.");
        QTest::newRow("usd for a euro account")
            << mt(OwnIban, "USD") << "EUR"
            << QStringLiteral("Извлечението е във валута USD; поддържат се извлечения в EUR.");
        QTest::newRow("mt940 in euro for a usd account") << mt(OwnIban, "EUR") << "USD" << eurToUsd;
        QTest::newRow("camt in euro for a usd account") << camt("50.00", "3672.69", "3722.69") << "USD" << eurToUsd;
        QTest::newRow("csv for a usd account")
            << LedgerBooks::statementCsv({{1000, QStringLiteral("Алфа"), QString(), QStringLiteral("x")}}) << "USD" << eurToUsd;
        QTest::newRow("usd for a usd account")
            << mt(OwnIban, "USD") << "USD"
            << QStringLiteral("Извлечението е във валута USD; поддържат се извлечения в EUR.");
        QTest::newRow("two statements") << mt(OwnIban, "EUR") + mt(OwnIban, "EUR") << "EUR"
                                        << QStringLiteral("Файлът съдържа 2 извлечения; импортирайте ги поотделно.");
        QTest::newRow("reader error") << QByteArray("Дата;Сума\n") << "EUR"
                                      << QStringLiteral("Файлът няма заглавен ред и поне едно движение.");
        QTest::newRow("no movements") << QString::fromLatin1(":20:A\n:25:%1\n:60F:C260301EUR1,\n:62F:C260320EUR1,\n")
                                             .arg(OwnIban).toUtf8() << "EUR"
                                      << QStringLiteral("Извлечението няма движения.");
        // Opening and movements must give the closing balance the file states.
        QTest::newRow("mt940 balances do not add up")
            << mt940(100000, {367269, -88620, 389243}, 99999999) << "EUR"
            << QStringLiteral("Салдата на извлечението не се връзват: начално салдо 1\u00A0000,00 и движения 6\u00A0678,92 "
                              "дават крайно салдо 7\u00A0678,92, а във файла то е 999\u00A0999,99.");
        QTest::newRow("camt balances do not add up")
            << camt("50.00", "3672.69", "123456.78") << "EUR"
            << QStringLiteral("Салдата на извлечението не се връзват: начално салдо 50,00 и движения 3\u00A0672,69 "
                              "дават крайно салдо 3\u00A0722,69, а във файла то е 123\u00A0456,78.");
        QTest::newRow("camt entry in usd")
            << camt("50.00", "3672.69", "3722.69", "USD") << "EUR"
            << QStringLiteral("Сумата 3672.69 е във валута USD, а извлечението е във валута EUR.");
        QTest::newRow("no statement at all")
            << QByteArray("Здравейте,\nприлагам договора.\n") << "EUR"
            << QStringLiteral("Файлът не е банково извлечение във формат camt.053, MT940 или CSV.");
    }
    // A refused file leaves the company file byte for byte as it was.
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, currency);
        QFETCH(QString, error);
        Bank b;
        b.db->exec(QStringLiteral("UPDATE cash_accounts SET currency = ?"), {currency});
        const QByteArray before = tuvel::test::bytesOf(b.path()) + tuvel::test::bytesOf(b.path() + "-wal");
        QStringList notes;
        QCOMPARE(b.service().importStatement(file, QStringLiteral("x"), 0, &notes).error, error);
        QCOMPARE(notes, QStringList());
        QCOMPARE(tuvel::test::bytesOf(b.path()) + tuvel::test::bytesOf(b.path() + "-wal"), before);
    }

    // What the user should know of an imported statement comes with it: the opening balance against the books,
    // a file read as Windows-1251 that held UTF-8 letters; month-end interest dated 30 February is booked.
    void importNotes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("opening as booked") << mt940(2651710, {-600}, 2651110) << QStringList();
        QTest::newRow("opening not as booked")
            << mt940(1000000, {-600}, 999400)
            << QStringList{QStringLiteral("Началното салдо на извлечението 10\u00A0000,00 се различава от салдото по сметка "
                                          "503 в книгите 26\u00A0517,10: разликата \u221216\u00A0517,10 остава за "
                                          "равняването.")};
        QTest::newRow("utf-8 with a broken byte")
            << mt940(2651710, {-600}, 2651110, "Такса \xFF")
            << QStringList{QStringLiteral("Файлът не е изцяло в UTF-8 и е прочетен като Windows-1251: проверете имената "
                                          "и основанията в черновата.")};
        QTest::newRow("value date 30 February")
            << mt940(2651710, {}, 2651110).replace(":62F:", ":61:2602300301DR6,00N024NONREF\n:62F:") << QStringList();
    }
    void importNotes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, notes);
        Bank b;
        b.document(QDate(2026, 2, 1), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 2651710)});
        QStringList said;
        const OpResult r = b.service().importStatement(file, QStringLiteral("m.sta"), 0, &said);
        QCOMPARE(r.error, QString());
        QCOMPARE(said, notes);
        for (const QString &note : std::as_const(notes))
            QVERIFY2(b.lastRecord().details.contains(note), qPrintable(b.lastRecord().details));
        QCOMPARE(b.postedLines(r.id).first().cents, 600);
    }

    // Statements imported while another connection posts documents in a loop wait for the write lock as the
    // posting does: none is refused as busy.
    void importWhileAnotherPosts()
    {
        Bank b;
        std::atomic<bool> done = false;
        std::atomic<int> posted = 0;
        QStringList posterErrors; // read once the poster has ended
        std::thread poster([&] {
            const std::unique_ptr<Database> db = Database::open(b.path());
            DocumentService service(*db, Actor, PostingAccounts{});
            DocumentInput in;
            in.typeCode = QStringLiteral("МО");
            in.date = QDate(2026, 3, 20);
            while (!done) {
                const OpResult r = service.saveLines(in, {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("401"),
                                                                            100 + posted)},
                                                     true);
                if (!r.ok())
                    posterErrors << r.error;
                ++posted;
            }
        });
        while (posted == 0)
            std::this_thread::yield();
        QStringList errors;
        constexpr int Imports = 40;
        for (int i = 1; i <= Imports; ++i) {
            const OpResult r = b.service().importStatement(
                LedgerBooks::statementCsv({{1000 + i, QStringLiteral("Алфа"), QString(), QStringLiteral("x")}}), QStringLiteral("a.csv"), 0);
            if (!r.ok())
                errors << r.error;
        }
        done = true;
        poster.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QVERIFY2(posterErrors.isEmpty(), qPrintable(posterErrors.join(QLatin1Char('\n'))));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM bank_statements")), Imports);
    }

    // A statement stands imported while its draft or its posted document does: refused beside either, imported
    // again once its draft is deleted or its document reversed with no copy in its place, into its one row.
    void importedAgainAfterItsDraftIsDeleted()
    {
        Bank b;
        const QByteArray file = LedgerBooks::statementCsv({{1000, QStringLiteral("Алфа"), QString(), QStringLiteral("x")}});
        const QString already =
            QStringLiteral("Извлечение CSV 20.03.2026–20.03.2026 · 1 движение · 10,00 вече е импортирано.");
        const OpResult first = b.service().importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(first.error, QString());
        QCOMPARE(b.service().importStatement(file, QStringLiteral("a.csv"), 0).error, already);

        DocumentService documents(b.d(), Actor, PostingAccounts{});
        QCOMPARE(documents.deleteDraft(first.id).error, QString());
        QStringList notes;
        const OpResult again = b.service().importStatement(file, QStringLiteral("b.csv"), 0, &notes);
        QCOMPARE(again.error, QString());
        QVERIFY(again.id > first.id);
        QCOMPARE(notes, QStringList{"Извлечението е импортирано отново: черновата от предишния внос е изтрита."});
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM bank_statements")), 1);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT document_id || ' ' || file_name FROM bank_statements")).toString(),
                 QStringLiteral("%1 b.csv").arg(again.id));
        // 10,00 in from Алфа: the new draft holds the statement's movement.
        QCOMPARE(b.postedLines(again.id).size(), 1);
        QCOMPARE(b.postedLines(again.id).first().cents, 1000);
        QCOMPARE(b.service().importStatement(file, QStringLiteral("b.csv"), 0).error, already);

        // Posted, the statement stays imported.
        QCOMPARE(documents.post(again.id).error, QString());
        QCOMPARE(b.service().importStatement(file, QStringLiteral("b.csv"), 0).error, already);

        // Reversed with no copy in its place, its 10,00 are out of 503 and the statement is imported again.
        QCOMPARE(documents.storno(again.id, QDate(2026, 3, 20)).error, QString());
        QCOMPARE(Ledger(b.d()).balance(QStringLiteral("503"), QDate(2026, 3, 31)), Money{});
        const OpResult third = b.service().importStatement(file, QStringLiteral("c.csv"), 0, &notes);
        QCOMPARE(third.error, QString());
        QCOMPARE(notes.last(), QStringLiteral("Извлечението е импортирано отново: предишният внос е сторниран."));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT document_id || ' ' || file_name FROM bank_statements")).toString(),
                 QStringLiteral("%1 c.csv").arg(third.id));
    }

    // A camt.053 file without a day of its own (no Stmt/CreDtTm, no balance) is dated by the latest booking day
    // of its movements, else by the working date, and says so; today never dates it.
    void statementWithoutItsDate_data()
    {
        QTest::addColumn<QByteArray>("created"); // Stmt/CreDtTm, empty for none
        QTest::addColumn<QByteArrayList>("booked");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("its own day") << QByteArray("2026-03-20T18:00:00") << QByteArrayList{"2026-03-10"}
                                     << QDate(2026, 3, 20) << QStringList();
        QTest::newRow("one movement booked") << QByteArray() << QByteArrayList{"2026-03-10"} << QDate(2026, 3, 10)
                                             << QStringList{QStringLiteral("Файлът не посочва дата на извлечението: "
                                                                           "черновата е с датата на последното движение "
                                                                           "10.03.2026.")};
        QTest::newRow("the latest of two") << QByteArray() << QByteArrayList{"2026-03-12", "2026-03-06"}
                                           << QDate(2026, 3, 12)
                                           << QStringList{QStringLiteral("Файлът не посочва дата на извлечението: "
                                                                         "черновата е с датата на последното движение "
                                                                         "12.03.2026.")};
        // February is the current period on 25.03.2026: its last day is the working date.
        QTest::newRow("no day at all") << QByteArray() << QByteArrayList{QByteArray()} << QDate(2026, 2, 28)
                                       << QStringList{QStringLiteral("Файлът не посочва дата на извлечението: черновата "
                                                                     "е с работната дата 28.02.2026.")};
    }
    void statementWithoutItsDate()
    {
        QFETCH(QByteArray, created);
        QFETCH(QByteArrayList, booked);
        QFETCH(QDate, date);
        QFETCH(QStringList, notes);
        Bank b;
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 2), (2026, 3)"));
        QByteArray file = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>C-7</Id>";
        if (!created.isEmpty())
            file += "<CreDtTm>" + created + "</CreDtTm>";
        file += "<Acct><Id><IBAN>" + OwnIban.toLatin1() + "</IBAN></Id><Ccy>EUR</Ccy></Acct>";
        for (const QByteArray &day : std::as_const(booked)) {
            file += "<Ntry><Amt Ccy=\"EUR\">12.50</Amt><CdtDbtInd>CRDT</CdtDbtInd>";
            if (!day.isEmpty())
                file += "<BookgDt><Dt>" + day + "</Dt></BookgDt>";
            file += "</Ntry>";
        }
        file += "</Stmt></BkToCstmrStmt></Document>";
        BankService bank = b.service();
        bank.today = QDate(2026, 3, 25);
        QStringList said;
        const OpResult r = bank.importStatement(file, QStringLiteral("c.xml"), 0, &said);
        QCOMPARE(r.error, QString());
        QCOMPARE(said, notes);
        QCOMPARE(b.repo().load(r.id)->date, date);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT statement_date FROM bank_statements")).toString(),
                 date.toString(Qt::ISODate));
        QCOMPARE(b.repo().load(r.id)->basis, QStringLiteral("Импорт от CAMT.053 за ") + date.toString(QStringLiteral("dd.MM.yyyy")));
    }

    void closedPeriodLeavesNothing()
    {
        Bank b;
        b.closeMonth(2026, 3);
        const QString before = tuvel::test::snapshot(b.d());
        const OpResult r = b.service().importStatement(LedgerBooks::statementCsv({{1000, QString(), QString(), QString()}}),
                                                       QStringLiteral("a.csv"), 0);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.id, 0);
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    }

    void accounts()
    {
        Bank b;
        QCOMPARE(b.service().accounts().size(), 1);
        QCOMPARE(b.service().accountFor(QStringLiteral("503"))->iban, OwnIban);
        QVERIFY(!b.service().accountFor(QStringLiteral("501")));
    }
};

QTEST_GUILESS_MAIN(TestBank)
#include "tst_bank.moc"
