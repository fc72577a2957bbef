/*
 * Posts invoices, notes, payments and stornos into temporary books and checks the open items
 * `SettlementService` makes of them: the amount, what was paid or is pending, and whether the item
 * is reversed. A key names an item, "doc:" with an invoice's id or "item:" with that of an opening
 * item, and payments refer to it by that key. Items can be read singly, as a list, as of a day or
 * ahead into a map, and the tests compare these reads with each other and with figures worked out
 * by hand. Within a test the order of posting, paying and reversing matters.
 */
#include "ledgerfixture.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QDate March(2026, 3, 1);

// Builds one payment row in memory; it is stored when a payment or `replaceForDraft` takes it.
// Amounts are in cents, and an `fxCents` of 0 stands for no currency amount. `lineNo` ties the row
// to a journal line of the payment, counted from 1.
SettlementInput settle(const QString &key, qint64 cents, qint64 fxCents = 0, qint32 lineNo = 1)
{
    SettlementInput in;
    in.lineNo = lineNo;
    in.key = key;
    in.amount = Money{cents};
    in.fxAmount = Money{fxCents};
    return in;
}

// A posted invoice as the invoice lists read it beside its item.
Document postedInvoice()
{
    // `stornoOf` keeps its default, so `paymentStatusText` passes over its answers for drafts and
    // stornos and looks at the item.
    Document doc;
    doc.typeCode = QStringLiteral("ФА");
    doc.posted = true;
    return doc;
}

// A sale's credit note of the whole invoice `of` on 26.03.2026, of one journal line of `total` (411 to 702).
Document wholeNoteOf(qint64 of, qint64 total)
{
    // Returned unsaved and without partner or VAT sums; the caller inserts and posts it. `total`
    // is negative, the gross amount of the invoice turned round: -6000 for a base of 5000 and 1000
    // VAT.
    Document whole;
    whole.typeCode = QStringLiteral("КИ");
    whole.kind = DocKind::Sell;
    whole.date = QDate(2026, 3, 26);
    whole.stornoOf = of;
    whole.lines = {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), total)};
    return whole;
}

// The keys stay in list order, so one comparison checks both which items came and how they are
// sorted.
QString keys(const QList<OpenItem> &items)
{
    QStringList list;
    for (const OpenItem &item : items)
        list << item.key;
    return list.join(QLatin1Char(' '));
}

} // namespace

class TestSettlements : public QObject {
    Q_OBJECT

private slots:
    void itemsOfInvoicesAndOpenings();
    void revaluationsAsOf_data();
    void revaluationsAsOf();
    void itemsOnADay();
    void order();
    void paidPendingAndReversed();
    void openInEuro();
    void refusals_data();
    void refusals();
    void replaceKeepsDraftsApart();
    void currencyItems();
    void readAheadAsLoaded();
    void readAheadMany();
    void readAheadReversals_data();
    void readAheadReversals();
    void readAheadAccounts_data();
    void readAheadAccounts();
    void paymentOrderFlags();
    void sideOfAccount_data();
    void sideOfAccount();
    void reference_data();
    void reference();
    void paymentStatus_data();
    void paymentStatus();
    void wholeCreditIsNoStorno();
};

// Covers which documents become items, with which amount and side, and then the ways to list them.
void TestSettlements::itemsOfInvoicesAndOpenings()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'BG80BNBG96611020345678' WHERE id = ?"), {alfa});
    const qint64 beta = b.partner(QStringLiteral("Бета"));
    // A sub-account of 411: the opening item on it must be a receivable like one on 411 itself.
    b.account(QStringLiteral("4111"), QStringLiteral("active"), QStringLiteral("411"));

    // A base of 1 000,00 and 200,00 VAT: 1 200,00 in all, due on 31 March.
    const qint64 sale = b.sale(alfa, March, 100000, 20000, QDate(2026, 3, 31));
    const qint64 note = b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 5), -10000, -2000, {}, sale);
    // No invoice is named, so the note cannot lower one and becomes an item of its own with the
    // negative amount of -6000.
    const qint64 loose = b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 6), -5000, -1000);
    const qint64 debit = b.invoice(QStringLiteral("ДИ"), DocKind::Sell, alfa, QDate(2026, 3, 7), 3000, 600, {}, sale);
    const qint64 purchase = b.invoice(QStringLiteral("ФП"), DocKind::Buy, beta, QDate(2026, 3, 2), 50000, 10000);
    const qint64 protocol = b.invoice(QStringLiteral("ПР"), DocKind::Vop, beta, QDate(2026, 3, 3), 40000, 8000);
    // Neither a draft nor a document without VAT base is an item.
    b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 700, 140, {}, 0, false);
    b.payment(March, {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 100)}, {});
    const qint64 opening = b.openItem(alfa, QStringLiteral("4111"), QStringLiteral("045"), QStringLiteral("2025-12-01"),
                                      QStringLiteral("2025-12-31"), 7000);
    const qint64 owed = b.openItem(beta, QStringLiteral("401"), QStringLiteral("B-7"), QStringLiteral("2025-11-01"), {}, 2500);

    // No side and an empty key ask for all items.
    const QList<OpenItem> all = b.settlements().load(std::nullopt, QString());
    // Sorted by due date, or by document date where there is none: 1 November and 31 December
    // 2025, then 2, 3, 6 and 7 March 2026. The sale is dated 1 March but due on the 31st, so it
    // comes last.
    QCOMPARE(keys(all), QStringLiteral("item:%1 item:%2 doc:%3 doc:%4 doc:%5 doc:%6 doc:%7")
                            .arg(owed).arg(opening).arg(purchase).arg(protocol).arg(loose).arg(debit).arg(sale));

    const OpenItem s = *b.settlements().item(LedgerBooks::docKey(sale));
    QCOMPARE(s.docId, sale);
    QCOMPARE(s.itemId, 0);
    QCOMPARE(s.side, SettlementSide::Receivable);
    QCOMPARE(s.partnerId, alfa);
    QCOMPARE(s.partnerName, QStringLiteral("Алфа"));
    QCOMPARE(s.partnerIban, QStringLiteral("BG80BNBG96611020345678"));
    QCOMPARE(s.typeCode, QStringLiteral("ФА"));
    QCOMPARE(s.docDate, March);
    QCOMPARE(s.dueDate, QDate(2026, 3, 31));
    // The credit note lowers the invoice; the debit note is an item of its own.
    QCOMPARE(s.amount, Money{120000 - 12000});
    QVERIFY(!s.reversed);
    // A note tied to an invoice is already counted in that invoice's amount; as an item of its own
    // it would be taken off twice.
    QVERIFY(!b.settlements().item(LedgerBooks::docKey(note)));
    QCOMPARE(b.settlements().item(LedgerBooks::docKey(debit))->amount, Money{3600});
    QCOMPARE(b.settlements().item(LedgerBooks::docKey(loose))->amount, Money{-6000});

    // A protocol is owed without its VAT.
    const OpenItem p = *b.settlements().item(LedgerBooks::docKey(protocol));
    QCOMPARE(p.side, SettlementSide::Payable);
    QCOMPARE(p.amount, Money{40000});
    QCOMPARE(b.settlements().item(LedgerBooks::docKey(purchase))->amount, Money{60000});

    const OpenItem o = *b.settlements().item(QStringLiteral("item:%1").arg(opening));
    // One of the two ids is set and the other is 0: an opening item has no document, and an
    // invoice has no opening row.
    QCOMPARE(o.docId, 0);
    QCOMPARE(o.itemId, opening);
    QCOMPARE(o.side, SettlementSide::Receivable);
    QCOMPARE(o.typeCode, QString());
    QCOMPARE(o.number, QStringLiteral("045"));
    QCOMPARE(o.amount, Money{7000});
    QCOMPARE(b.settlements().item(QStringLiteral("item:%1").arg(owed))->side, SettlementSide::Payable);

    // Sides, the open-only list and the invoice map.
    QCOMPARE(keys(b.settlements().load(SettlementSide::Payable, QString())),
             QStringLiteral("item:%1 doc:%2 doc:%3").arg(owed).arg(purchase).arg(protocol));
    // The credit note to no invoice stays open: it is the customer's credit.
    QCOMPARE(keys(b.settlements().items(SettlementSide::Receivable, true)),
             QStringLiteral("item:%1 doc:%2 doc:%3 doc:%4").arg(opening).arg(loose).arg(debit).arg(sale));
    // Listed by document id, so the two opening items are left out and five invoices remain: the
    // sale, the debit note, the loose credit note, the purchase and the protocol.
    const QHash<qint64, OpenItem> invoices = b.settlements().invoiceItems();
    QCOMPARE(invoices.size(), 5);
    QCOMPARE(invoices.value(loose).amount, Money{-6000});

    // Keys that are not written as the service writes them name nothing.
    for (const QString &key : {QStringLiteral("doc:0%1").arg(sale), QStringLiteral("doc:x"), QStringLiteral("doc:"),
                               QStringLiteral("%1").arg(sale), QStringLiteral("doc:%1").arg(note + 1000)})
        QVERIFY2(!b.settlements().item(key), qPrintable(key));
    // Side and key narrow the result together: the key of a receivable, asked for among the
    // payables, finds nothing.
    QVERIFY(b.settlements().load(SettlementSide::Payable, LedgerBooks::docKey(sale)).isEmpty());
}

void TestSettlements::order()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    // Documents 1 to 10; only 9 and 10 are invoices of the same dates.
    for (int i = 1; i <= 8; ++i)
        b.payment(March, {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 100)}, {});
    const qint64 nine = b.sale(alfa, March, 100, 20, QDate(2026, 4, 10));
    const qint64 ten = b.sale(alfa, March, 100, 20, QDate(2026, 4, 10));
    // The ids are checked because the tie below needs one of a single digit and one of two.
    QCOMPARE(nine, 9);
    QCOMPARE(ten, 10);
    // Without a due date the document date counts; at equal dates the earlier document date first.
    const qint64 undated = b.sale(alfa, QDate(2026, 4, 5), 100, 20);
    const qint64 earlier = b.sale(alfa, QDate(2026, 2, 1), 100, 20, QDate(2026, 4, 10));
    // Has the document date and due date of documents 9 and 10, so just the key can decide between
    // the three.
    const qint64 item = b.openItem(alfa, QStringLiteral("411"), QStringLiteral("1"), QStringLiteral("2026-03-01"),
                                   QStringLiteral("2026-04-10"), 100);
    // The undated sale counts by its document date, 5 April, ahead of the due date of 10 April
    // that the others share. Among those the document of February is first. The last three tie and
    // follow their keys as text, where "doc:10" comes before "doc:9" and "item:" after both.
    QCOMPARE(keys(b.settlements().items(SettlementSide::Receivable, false)),
             QStringLiteral("doc:%1 doc:%2 doc:%3 doc:%4 item:%5").arg(undated).arg(earlier).arg(ten).arg(nine).arg(item));
}

void TestSettlements::paidPendingAndReversed()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    // 12000 are due in all. The steps below shift sums between pending and paid and build on each
    // other, so their order must stay.
    const qint64 sale = b.sale(alfa, March, 10000, 2000);
    const QString key = LedgerBooks::docKey(sale);

    const qint64 part = b.pay(key, 4000);
    // With the posted 4000 this would cover the invoice, yet a draft counts as pending alone and
    // the item stays in the open-only list.
    const qint64 draft = b.pay(key, 8000, false);
    OpenItem item = *b.settlements().item(key);
    QCOMPARE(item.paid, Money{4000});
    QCOMPARE(item.pending, Money{8000});
    QCOMPARE(b.settlements().items(SettlementSide::Receivable, true).size(), 1);

    // The rows of a posted payment are frozen; those of a draft are replaced as a whole.
    QCOMPARE(test::errorOf([&] { b.settlements().replaceForDraft(part, {}); }),
             QStringLiteral("Разплащанията на осчетоводен документ не могат да се променят."));
    // 3000 and 5000 take the place of the single 8000, so the pending sum stays the same while the
    // draft now has two rows.
    b.settlements().replaceForDraft(draft, {settle(key, 3000, 0, 1), settle(key, 5000, 0, 2)});
    QCOMPARE(b.settlements().item(key)->pending, Money{8000});
    QCOMPARE(b.settlements().forDocument(draft).size(), 2);
    QCOMPARE(b.settlements().forDocument(draft).at(1).lineNo, 2);
    // The id asked for is that of the paying document; the invoice itself pays nothing.
    QVERIFY(b.settlements().forDocument(sale).isEmpty());

    // Paid in full: out of the open-only list.
    b.post(draft);
    // Posting the draft turned its pending 8000 into paid: 4000 + 8000 = 12000, and nothing is
    // left pending.
    item = *b.settlements().item(key);
    QCOMPARE(item.paid, Money{12000});
    QCOMPARE(item.pending, Money{});
    QVERIFY(b.settlements().items(SettlementSide::Receivable, true).isEmpty());

    // A reversed payment no longer counts, so the item is open again.
    b.storno(draft);
    // Back to the 4000 of the first payment, as the storno takes off the 8000 of the second.
    QCOMPARE(b.settlements().item(key)->paid, Money{4000});
    QCOMPARE(b.settlements().items(SettlementSide::Receivable, true).size(), 1);

    // A reversed invoice stays listed and takes no payment.
    b.storno(sale);
    item = *b.settlements().item(key);
    QVERIFY(item.reversed);
    QVERIFY(b.settlements().invoiceItems().value(sale).reversed);
    QVERIFY(b.settlements().items(SettlementSide::Receivable, true).isEmpty());
    QCOMPARE(b.settlements().items(SettlementSide::Receivable, false).size(), 1);
    // The remaining amount of a reversed item is told as 0,00, although just 4000 of 12000 were
    // paid, so even one cent is refused. The message shows the number without leading zeros, hence
    // `toInt`.
    QCOMPARE(test::errorOf([&] { b.pay(key, 1, false); }),
             QStringLiteral("Сумата 0,01 е по-голяма от остатъка по ФА %1 (0,00).").arg(item.number.toInt()));
}

void TestSettlements::refusals_data()
{
    // "euro", "usd" and "item" are names that the test replaces with real keys once its books
    // exist; the other keys go through as they are.
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("fxCents");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown item") << "doc:999" << qint64(100) << qint64(0) << "Фактурата за плащане не е намерена.";
    QTest::newRow("empty key") << "" << qint64(100) << qint64(0) << "Фактурата за плащане не е намерена.";
    QTest::newRow("zero") << "euro" << qint64(0) << qint64(0) << "Сумата на плащането трябва да е положителна.";
    QTest::newRow("negative") << "euro" << qint64(-5) << qint64(0) << "Сумата на плащането трябва да е положителна.";
    // 12 000,00 less the 4 000,00 paid leaves 8 000,00, and the input is one cent more. The
    // thousands are parted by a no-break space, which an ordinary space would not match.
    QTest::newRow("over the remaining")
        << "euro" << qint64(800001) << qint64(0)
        << QStringLiteral("Сумата 8\u00A0000,01 е по-голяма от остатъка по ФА 1 (8\u00A0000,00).");
    QTest::newRow("currency item without currency amount")
        << "usd" << qint64(100) << qint64(0)
        << "ФА 3 е във валута (USD). Платете я с „Плащане във валута“ от списъка на вземанията или задълженията.";
    // 180,00 USD less 40,00 paid leaves 140,00. The euro amount of 1,00 is within its own limit,
    // so it is the currency check that refuses.
    QTest::newRow("currency over the remaining")
        << "usd" << qint64(100) << qint64(14001) << "Сумата 140,01 USD е по-голяма от остатъка по ФА 3 (140,00 USD).";
    // The reverse case: 1,00 USD fits, but 20,00 of the 120,00 in euro are paid and 100,01 is one
    // cent over the rest.
    QTest::newRow("currency euro over the remaining")
        << "usd" << qint64(10001) << qint64(100) << "Сумата 100,01 е по-голяма от остатъка по ФА 3 (100,00).";
    // An opening item has no type code, so the message names it by its number as written, leading
    // zeros included.
    QTest::newRow("opening item")
        << "item" << qint64(2001) << qint64(0) << "Сумата 20,01 е по-голяма от остатъка по 007 (20,00).";
}

void TestSettlements::refusals()
{
    QFETCH(QString, key);
    QFETCH(qint64, cents);
    QFETCH(qint64, fxCents);
    QFETCH(QString, error);
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 euro = b.sale(alfa, March, 1000000, 200000);
    b.pay(LedgerBooks::docKey(euro), 400000);
    // Made as a draft, then given its currency sums and posted last; the other currency invoices
    // here follow the same order.
    const qint64 usd = b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 10000, 2000, {}, 0, false);
    b.inCurrency(usd, QStringLiteral("USD"), 15000, 3000);
    b.post(usd);
    b.pay(LedgerBooks::docKey(usd), 2000, true, 4000);
    const qint64 item = b.openItem(alfa, QStringLiteral("411"), QStringLiteral("007"), QStringLiteral("2025-12-01"), {}, 2000);
    // Turns the name from the table into the key this run's books gave the item.
    if (key == QLatin1String("euro"))
        key = LedgerBooks::docKey(euro);
    else if (key == QLatin1String("usd"))
        key = LedgerBooks::docKey(usd);
    else if (key == QLatin1String("item"))
        key = QStringLiteral("item:%1").arg(item);

    // A refusal inside the caller's transaction leaves the draft's earlier rows as they were.
    const qint64 draft = b.pay(LedgerBooks::docKey(euro), 100, false);
    {
        Transaction tx(*b.db);
        // One good row and one bad: the replacement has to fail as a whole, not just for the bad
        // row. The block ends without a commit.
        QCOMPARE(test::errorOf([&] {
                     b.settlements().replaceForDraft(draft, {settle(LedgerBooks::docKey(euro), 50), settle(key, cents, fxCents, 2)});
                 }),
                 error);
    }
    const QList<SettlementInput> rows = b.settlements().forDocument(draft);
    // Still the one row of 100 cents, not the 50 of the refused call.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().amount, Money{100});
}

void TestSettlements::replaceKeepsDraftsApart()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    // 12000 are due, and each of the rows below asks for the full sum.
    const QString key = LedgerBooks::docKey(b.sale(alfa, March, 10000, 2000));
    // Two drafts, and two inputs of one draft, may each take the whole remaining amount.
    const qint64 first = b.pay(key, 12000, false);
    const qint64 second = b.pay(key, 12000, false);
    // The limit for a row is what posted payments have left, here 12000. Other drafts and the
    // other rows of the same call do not lower it.
    b.settlements().replaceForDraft(second, {settle(key, 12000, 0, 1), settle(key, 12000, 0, 2)});
    // 12000 from the first draft and twice 12000 from the second.
    QCOMPARE(b.settlements().item(key)->pending, Money{36000});
    // Replacing with nothing clears the rows of that draft only.
    b.settlements().replaceForDraft(second, {});
    QVERIFY(b.settlements().forDocument(second).isEmpty());
    QCOMPARE(b.settlements().forDocument(first).size(), 1);
    // Deleting the draft takes its rows along.
    b.repo().deleteDraft(first);
    // The second draft was emptied above and the first is gone with its row, so nothing is
    // pending.
    QCOMPARE(b.settlements().item(key)->pending, Money{});
}

// `openInEuro` lists the unpaid euro items of both sides, so the books hold items to be listed
// beside others to be left out.
void TestSettlements::openInEuro()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 beta = b.partner(QStringLiteral("Бета"));
    // 12000 due; 4000 paid by a posted payment, 3000 by a draft and 5000 by a reversed one: 4000 paid.
    const qint64 part = b.sale(alfa, March, 10000, 2000, QDate(2026, 4, 30));
    b.pay(LedgerBooks::docKey(part), 4000);
    b.pay(LedgerBooks::docKey(part), 3000, false);
    // `pay` gives the id of the payment it made, and `storno` takes that payment back at once. The
    // 5000 are accepted because the draft before them does not lower the remaining 8000.
    b.storno(b.pay(LedgerBooks::docKey(part), 5000));
    // Paid in full, reversed, and in a currency: none of them is listed.
    const qint64 paid = b.sale(alfa, March, 1000, 200);
    b.pay(LedgerBooks::docKey(paid), 1200);
    b.storno(b.sale(beta, March, 500, 100));
    const qint64 dollars = b.invoice(QStringLiteral("ФА"), DocKind::Sell, beta, March, 800, 160, {}, 0, false);
    b.inCurrency(dollars, QStringLiteral("USD"), 1440, 288);
    b.post(dollars);
    // 6000 less a credit note of 1200: 4800.
    const qint64 noted = b.sale(beta, March, 5000, 1000, QDate(2026, 4, 1));
    b.invoice(QStringLiteral("КИ"), DocKind::Sell, beta, QDate(2026, 3, 2), -1000, -200, {}, noted);
    // A supplier's invoice of 2400 and an opening receivable of 700 with 250 paid.
    const qint64 bought = b.invoice(QStringLiteral("ФП"), DocKind::Buy, beta, March, 2000, 400);
    const qint64 opening = b.openItem(alfa, QStringLiteral("411"), QStringLiteral("77"), QStringLiteral("2026-01-15"),
                                      QVariant(), 700);
    b.pay(QStringLiteral("item:%1").arg(opening), 250);

    const QList<OpenItem> open = b.settlements().openInEuro();
    // In the order of due date or document date: 15 January, 1 March, 1 April and 30 April.
    QCOMPARE(keys(open), QStringLiteral("item:%1 doc:%2 doc:%3 doc:%4")
                             .arg(opening).arg(bought).arg(noted).arg(part));
    // Amount, paid, partner id and partner name, in the order of the keys just checked. That check
    // also fixes the length, so `at(i)` stays in range below.
    const QList<std::tuple<qint64, qint64, qint64, QString>> expected{
        {700, 250, alfa, QStringLiteral("Алфа")},
        {2400, 0, beta, QStringLiteral("Бета")},
        {4800, 0, beta, QStringLiteral("Бета")},
        {12000, 4000, alfa, QStringLiteral("Алфа")}};
    for (qsizetype i = 0; i < open.size(); ++i) {
        const auto &[amount, paidCents, partner, name] = expected.at(i);
        QCOMPARE(open.at(i).amount, Money{amount});
        QCOMPARE(open.at(i).paid, Money{paidCents});
        QCOMPARE(open.at(i).partnerId, partner);
        QCOMPARE(open.at(i).partnerName, name);
    }
    QCOMPARE(open.at(1).side, SettlementSide::Payable);
    QCOMPARE(open.at(3).reference(), b.settlements().item(LedgerBooks::docKey(part))->reference());
    // The same items in the same order as the full read keeps of them.
    QList<OpenItem> full = SettlementService::unsettled(b.settlements().load(std::nullopt, QString()));
    // `unsettled` keeps the open dollar invoice, which `openInEuro` leaves out; without this step
    // the two lists would differ by that item.
    full.removeIf([](const OpenItem &i) { return !i.currency.isEmpty(); });
    QCOMPARE(keys(full), keys(open));
}

// An item in a currency carries two sums, one in euro and one in the currency, and it stays open
// while the currency sum is unpaid. Revaluations change the euro sum alone.
void TestSettlements::currencyItems()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 sale = b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 10000, 2000, {}, 0, false);
    b.inCurrency(sale, QStringLiteral("USD"), 18000, 3600);
    b.post(sale);
    // The note is in the same currency and lowers both sums: 12,00 in euro and 21,60 in USD.
    const qint64 note =
        b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 2), -1000, -200, {}, sale, false);
    b.inCurrency(note, QStringLiteral("USD"), -1800, -360);
    b.post(note);
    const QString key = LedgerBooks::docKey(sale);

    // Revaluations count when their document is posted and not reversed.
    const qint64 revaluation = b.payment(March, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 500)}, {});
    const qint64 reversed = b.payment(March, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 700)}, {});
    const qint64 draft = b.payment(March, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 900)}, {}, false);
    // The rows are written straight to the table, one for each state of the revaluing document:
    // posted, reversed further down, and draft. Of 500, 700 and 900 cents just the 500 may count.
    for (const auto &[doc, cents] : {std::pair{revaluation, 500}, std::pair{reversed, 700}, std::pair{draft, 900}}) {
        b.db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                                  "VALUES (?, ?, '2026-03-31', 1700000, ?)"),
                   {doc, key, cents});
    }
    b.storno(reversed);

    OpenItem item = *b.settlements().item(key);
    QCOMPARE(item.currency, QStringLiteral("USD"));
    // 216,00 less 21,60 USD. The revaluation of 5,00 is in euro and leaves this sum alone.
    QCOMPARE(item.fxAmount, Money{21600 - 2160});
    QCOMPARE(item.revalued, Money{500});
    QCOMPARE(item.amount, Money{12000 - 1200 + 500});

    // Paid in euro in full while the currency amount is still open: the item stays open.
    b.pay(key, 11300, true, 19000);
    // The payment covers all 113,00 in euro but 190,00 of the 194,40 USD, so 4,40 USD are left.
    item = *b.settlements().item(key);
    QCOMPARE(item.paid, Money{11300});
    QCOMPARE(item.fxPaid, Money{19000});
    QCOMPARE(b.settlements().items(SettlementSide::Receivable, true).size(), 1);
    QCOMPARE(paymentStatusText(postedInvoice(), item), QStringLiteral("Частично · остават 4,40 USD"));
    // The euro sum has nothing left, so one cent is refused although the currency sum is still
    // open.
    QCOMPARE(test::errorOf([&] { b.pay(key, 1, false, 1); }),
             QStringLiteral("Сумата 0,01 е по-голяма от остатъка по ФА 1 (0,00)."));

    // A euro item ignores currency rows and revaluations stored for its key.
    const qint64 euro = b.sale(alfa, March, 1000, 0);
    b.db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                              "VALUES (?, ?, '2026-03-31', 1700000, 300)"),
               {revaluation, LedgerBooks::docKey(euro)});
    // Written by SQL because the service stores no currency amount for a euro item, as the end of
    // this test shows.
    b.db->exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents, "
                              "fx_amount_cents) VALUES (?, 1, ?, 100, 700)"),
               {draft, euro});
    const OpenItem plain = *b.settlements().item(LedgerBooks::docKey(euro));
    QCOMPARE(plain.amount, Money{1000});
    QCOMPARE(plain.revalued, Money{});
    QCOMPARE(plain.fxPaid, Money{});
    // The euro part of the stored row still counts, as pending, since its payment is a draft.
    QCOMPARE(plain.pending, Money{100});
    // The settlement of a euro item stores no currency amount.
    b.settlements().replaceForDraft(draft, {settle(LedgerBooks::docKey(euro), 100, 55)});
    // The 55 passed in are dropped and null is stored, which reads back as a zero amount.
    QVERIFY(b.db->scalar(QStringLiteral("SELECT fx_amount_cents FROM settlements WHERE payment_doc_id = ?"), {draft}).isNull());
    QCOMPARE(b.settlements().forDocument(draft).first().fxAmount, Money{});
}

// `readAhead` fills a map of items by key in one call. Each entry must equal what `item` loads for
// that key alone, so the books hold cases in which the two reads could part.
void TestSettlements::readAheadAsLoaded()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    // An item in a currency with a credit note and revaluations, one of them reversed, paid in part.
    const qint64 usd = b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 10000, 2000, {}, 0, false);
    b.inCurrency(usd, QStringLiteral("USD"), 18000, 3600);
    b.post(usd);
    const qint64 note = b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 2), -1000, -200, {}, usd, false);
    b.inCurrency(note, QStringLiteral("USD"), -1800, -360);
    b.post(note);
    const qint64 revaluation = b.payment(March, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 500)}, {});
    const qint64 reversed = b.payment(March, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), 700)}, {});
    // A euro item with a revaluation and currency rows stored for its key, which it ignores.
    const qint64 euro = b.sale(alfa, March, 1000, 0);
    // 500 on the dollar item counts, the 700 are reversed below, and the 300 on the euro item are
    // to be ignored.
    for (const auto &[doc, key, cents] :
         {std::tuple{revaluation, usd, 500}, std::tuple{reversed, usd, 700}, std::tuple{revaluation, euro, 300}}) {
        b.db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                                  "VALUES (?, ?, '2026-03-31', 1700000, ?)"),
                   {doc, LedgerBooks::docKey(key), cents});
    }
    b.storno(reversed);
    b.pay(LedgerBooks::docKey(usd), 4000, true, 7000);
    const qint64 euroPaid = b.pay(LedgerBooks::docKey(euro), 200, false);
    // A second row on the same draft. Once the draft is posted, the euro paid must be 200 + 100 =
    // 300.
    b.db->exec(QStringLiteral("INSERT INTO settlements (payment_doc_id, line_no, invoice_doc_id, amount_cents, "
                              "fx_amount_cents) VALUES (?, 1, ?, 100, 700)"),
               {euroPaid, euro});
    b.post(euroPaid);
    // A reversed invoice; one credited whole after a payment, which keeps it an item; an opening item paid in part.
    const qint64 stornoed = b.sale(alfa, March, 3000, 600);
    b.storno(stornoed);
    const qint64 credited = b.sale(alfa, March, 5000, 1000);
    // The payment has to come before the note: with a sum paid on it, the invoice stays an item
    // holding the customer's credit and is not reversed.
    b.pay(LedgerBooks::docKey(credited), 1500);
    b.post(b.repo().insertDraft(wholeNoteOf(credited, -6000)));
    const qint64 opening = b.openItem(alfa, QStringLiteral("411"), QStringLiteral("045"), QStringLiteral("2025-12-01"),
                                      {}, 7000);
    const QString openingKey = QStringLiteral("item:%1").arg(opening);
    b.pay(openingKey, 2500);

    QList<SettlementInput> rows;
    // Six keys, the last one being the note's, which names no item. The amount of 1 is a filler:
    // the test compares the items read and stores no payment.
    for (const QString &key : {LedgerBooks::docKey(usd), LedgerBooks::docKey(euro), LedgerBooks::docKey(stornoed),
                               LedgerBooks::docKey(credited), openingKey, LedgerBooks::docKey(note)})
        rows << settle(key, 1);
    SettlementService::ReadItems read;
    // The service is made with a pointer to `read`, and `readAhead` leaves its items there.
    SettlementService{*b.db, &read}.readAhead(rows);
    // A key that names no item gets an entry too, an empty one, so "looked up and not found" can
    // be told from "not looked up".
    QCOMPARE(read.size(), rows.size());
    // The credit note is no item of its own.
    QVERIFY(!read.value(LedgerBooks::docKey(note)));
    QVERIFY(read.value(LedgerBooks::docKey(credited))->reversed == false);
    for (const SettlementInput &row : std::as_const(rows)) {
        const std::optional<OpenItem> loaded = b.settlements().item(row.key);
        const std::optional<OpenItem> &ahead = read.value(row.key);
        QCOMPARE(ahead.has_value(), loaded.has_value());
        // The comparison above has shown that both reads are empty here, so there are no fields to
        // compare.
        if (!loaded)
            continue;
        QCOMPARE(ahead->docId, loaded->docId);
        QCOMPARE(ahead->itemId, loaded->itemId);
        QCOMPARE(ahead->side, loaded->side);
        QCOMPARE(ahead->partnerId, loaded->partnerId);
        QCOMPARE(ahead->partnerName, loaded->partnerName);
        QCOMPARE(ahead->reference(), loaded->reference());
        QCOMPARE(ahead->amount, loaded->amount);
        QCOMPARE(ahead->paid, loaded->paid);
        QCOMPARE(ahead->reversed, loaded->reversed);
        QCOMPARE(ahead->currency, loaded->currency);
        QCOMPARE(ahead->fxAmount, loaded->fxAmount);
        QCOMPARE(ahead->fxPaid, loaded->fxPaid);
        QCOMPARE(ahead->revalued, loaded->revalued);
    }
    // Figures by hand: the currency item less its note plus the revaluation that counts, and what was paid.
    QCOMPARE(read.value(LedgerBooks::docKey(usd))->amount, Money{12000 - 1200 + 500});
    QCOMPARE(read.value(LedgerBooks::docKey(usd))->fxPaid, Money{7000});
    QCOMPARE(read.value(LedgerBooks::docKey(euro))->paid, Money{300});
    QVERIFY(read.value(LedgerBooks::docKey(stornoed))->reversed);
    QCOMPARE(read.value(openingKey)->paid, Money{2500});
}

// More items than a read lists by their ids, sales and purchases: each comes with its amount, what was paid and
// the account of its own side; a key of no item is read as none.
void TestSettlements::readAheadMany()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    QList<SettlementInput> rows;
    // Odd numbers are sales and even ones purchases, and each amount is 1200 times `k`, so a sum
    // or a side mixed up between two items would show.
    for (int k = 1; k <= 10; ++k) {
        const qint64 id = k % 2 ? b.sale(alfa, March, 1000 * k, 200 * k)
                                : b.invoice(QStringLiteral("ФП"), DocKind::Buy, alfa, March, 1000 * k, 200 * k);
        rows << settle(LedgerBooks::docKey(id), 1);
    }
    // Index 8 is the ninth item, a sale; it is the one of the ten that has a payment.
    b.pay(rows.at(8).key, 500);
    rows << settle(QStringLiteral("doc:999999"), 1);
    SettlementService::ReadItems read;
    SettlementService{*b.db, &read}.readAhead(rows);
    QCOMPARE(read.size(), rows.size());
    for (int k = 1; k <= 10; ++k) {
        const std::optional<OpenItem> &item = read.value(rows.at(k - 1).key);
        // Leaves the test when the item is missing, before the lines below look into it.
        QVERIFY(item);
        QCOMPARE(item->amount, Money{1200 * k});
        QCOMPARE(item->paid, Money{k == 9 ? 500 : 0});
        QCOMPARE(item->side, k % 2 ? SettlementSide::Receivable : SettlementSide::Payable);
        // The account comes along with the item: 411 for a sale, 401 for a purchase.
        // `readAheadAccounts` shows what it decides.
        QCOMPARE(item->account, std::optional<QString>(k % 2 ? QStringLiteral("411") : QStringLiteral("401")));
    }
    QVERIFY(!read.value(QStringLiteral("doc:999999")));
}

// Every kind of invoice read ahead, together (more than a read lists by marks) and one by one, as `load` reads it
// and as worked out by hand: the notes of lines and of the whole, their stornos, a credit after the storno of the
// first, a reversed payment and the currency sums.
void TestSettlements::readAheadReversals_data()
{
    // The name under which the test files the invoice in its map; a row finds its invoice by this
    // text.
    QTest::addColumn<QString>("item");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("fxAmount");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("fxPaid");
    QTest::addColumn<bool>("reversed");
    // Set when the reversal comes from a credit of the whole invoice and not from a storno.
    QTest::addColumn<bool>("credited");
    // 100,00 + 20,00 VAT less a note of 10,00 + 2,00.
    QTest::newRow("sale less a note of lines") << "line note" << qint64(10800) << qint64(0) << qint64(0) << qint64(0)
                                               << false << false;
    QTest::newRow("a reversed note of lines") << "reversed line note" << qint64(12000) << qint64(0) << qint64(0)
                                              << qint64(0) << false << false;
    // 200,00 + 40,00 less the supplier's note of 20,00 + 4,00.
    QTest::newRow("purchase less the supplier's note") << "purchase" << qint64(21600) << qint64(0) << qint64(0)
                                                       << qint64(0) << false << false;
    // A protocol is owed its base alone: 400,00 less the base of the protocol of the supplier's note, 50,00.
    QTest::newRow("protocol less its note's protocol") << "protocol" << qint64(35000) << qint64(0) << qint64(0)
                                                       << qint64(0) << false << false;
    // A storno leaves the amount as it was, 30,00 + 6,00, and marks the item as reversed. A posted
    // whole note, in contrast, brings the amount to zero.
    QTest::newRow("storno") << "storno" << qint64(3600) << qint64(0) << qint64(0) << qint64(0) << true << false;
    // 50,00 + 10,00 credited whole: nothing is owed and the item is reversed.
    QTest::newRow("whole note, nothing paid") << "whole" << qint64(0) << qint64(0) << qint64(0) << qint64(0) << true
                                              << true;
    // The 15,00 paid before the whole note stays the customer's credit on the item.
    QTest::newRow("whole note after a part payment") << "whole after payment" << qint64(0) << qint64(0)
                                                     << qint64(1500) << qint64(0) << false << false;
    QTest::newRow("whole note reversed by its storno") << "whole reversed" << qint64(6000) << qint64(0) << qint64(0)
                                                       << qint64(0) << false << false;
    QTest::newRow("credited whole again after the storno") << "whole again" << qint64(0) << qint64(0) << qint64(0)
                                                           << qint64(0) << true << true;
    // A whole note not yet posted reverses the invoice, but takes nothing off it before its posting.
    QTest::newRow("whole note left a draft") << "draft whole" << qint64(6000) << qint64(0) << qint64(0) << qint64(0)
                                             << true << true;
    // 24,00 paid by a payment that its storno took back.
    QTest::newRow("a reversed payment") << "reversed payment" << qint64(2400) << qint64(0) << qint64(0) << qint64(0)
                                        << false << false;
    // 100,00 + 20,00 in euro, 180,00 + 36,00 USD, paid 60,00 for 108,00 USD.
    QTest::newRow("currency sale paid in part") << "currency" << qint64(12000) << qint64(21600) << qint64(6000)
                                                << qint64(10800) << false << false;
    // The note takes off both sums, the euro and the USD.
    QTest::newRow("currency sale credited whole") << "currency whole" << qint64(0) << qint64(0) << qint64(0)
                                                  << qint64(0) << true << true;
}

// All the invoices are built for each row, though the row checks one of them, because the joint
// read has to keep that one apart from the others around it.
void TestSettlements::readAheadReversals()
{
    QFETCH(QString, item);
    QFETCH(qint64, amount);
    QFETCH(qint64, fxAmount);
    QFETCH(qint64, paid);
    QFETCH(qint64, fxPaid);
    QFETCH(bool, reversed);
    QFETCH(bool, credited);

    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 beta = b.partner(QStringLiteral("Бета"));
    // A note of some lines: the invoice is named by `of`, and the base and VAT passed in are
    // negative.
    const auto note = [&](qint64 of, qint64 base, qint64 vat) {
        return b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 2), base, vat, {}, of);
    };
    // The journal line carries base and VAT together: -5000 and -1000 make -6000. Partner and sums
    // are filled in because `wholeNoteOf` leaves them out, and the currency sums go in before the
    // posting.
    const auto whole = [&](qint64 of, qint64 base, qint64 vat, const QString &currency = {}, bool posted = true) {
        Document d = wholeNoteOf(of, base + vat);
        d.partnerId = alfa;
        d.vatBase = Money{base};
        d.vatAmount = Money{vat};
        const qint64 id = b.repo().insertDraft(d);
        // At 1,8 USD for a euro the note is the exact opposite of `currencySale`: -10000 * 18 / 10
        // = -18000, and -2000 gives -3600. Both divide without a remainder, so no cent is lost.
        if (!currency.isEmpty())
            b.inCurrency(id, currency, base * 18 / 10, vat * 18 / 10);
        if (posted)
            b.post(id);
        return id;
    };
    const auto currencySale = [&] {
        const qint64 id = b.invoice(QStringLiteral("ФА"), DocKind::Sell, alfa, March, 10000, 2000, {}, 0, false);
        b.inCurrency(id, QStringLiteral("USD"), 18000, 3600);
        b.post(id);
        return id;
    };

    QMap<QString, qint64> ids;
    // Gives a reference into the map, so an id can be filed and passed on in one expression: the
    // sale is made first, its id is stored under the name, and the stored id goes on to `note`,
    // `whole` or `pay`.
    const auto id = [&](const char *name) -> qint64 & { return ids[QString::fromUtf8(name)]; };
    note(id("line note") = b.sale(alfa, March, 10000, 2000), -1000, -200);
    // The note itself is reversed at once, so the invoice is back at its full 12000.
    b.storno(note(id("reversed line note") = b.sale(alfa, March, 10000, 2000), -1000, -200));
    id("purchase") = b.invoice(QStringLiteral("ФП"), DocKind::Buy, beta, March, 20000, 4000);
    b.invoice(QStringLiteral("ПКИ"), DocKind::Buy, beta, QDate(2026, 3, 2), -2000, -400, {}, id("purchase"));
    id("protocol") = b.invoice(QStringLiteral("ПР"), DocKind::Vop, beta, March, 40000, 8000);
    // The note to a protocol is another protocol of the same type, with negative sums and the id
    // of the first.
    b.invoice(QStringLiteral("ПР"), DocKind::Vop, beta, QDate(2026, 3, 2), -5000, -1000, {}, id("protocol"));
    b.storno(id("storno") = b.sale(alfa, March, 3000, 600));
    whole(id("whole") = b.sale(alfa, March, 5000, 1000), -5000, -1000);
    // Paid first and credited after. The other way round the invoice would already be reversed,
    // and a reversed item takes no payment.
    b.pay(LedgerBooks::docKey(id("whole after payment") = b.sale(alfa, March, 5000, 1000)), 1500);
    whole(id("whole after payment"), -5000, -1000);
    b.storno(whole(id("whole reversed") = b.sale(alfa, March, 5000, 1000), -5000, -1000));
    // The storno takes back the first whole note; the second one, below, has to count in spite of
    // it.
    b.storno(whole(id("whole again") = b.sale(alfa, March, 5000, 1000), -5000, -1000));
    whole(id("whole again"), -5000, -1000);
    // The last argument leaves the note unposted, which is the point of this row.
    whole(id("draft whole") = b.sale(alfa, March, 5000, 1000), -5000, -1000, {}, false);
    b.storno(b.pay(LedgerBooks::docKey(id("reversed payment") = b.sale(alfa, March, 2000, 400)), 2400));
    b.pay(LedgerBooks::docKey(id("currency") = currencySale()), 6000, true, 10800);
    whole(id("currency whole") = currencySale(), -10000, -2000, QStringLiteral("USD"));

    // `value` gives 0 for a name that is not in the map, so a misspelt row ends at the check of
    // `loaded`.
    const QString key = LedgerBooks::docKey(ids.value(item));
    QList<SettlementInput> all;
    for (const qint64 invoice : std::as_const(ids))
        all << settle(LedgerBooks::docKey(invoice), 1);
    // Thirteen invoices are filed. Their number must stay above eight for the joint read to be one
    // of many items; with fewer, it could go the same way as the single read.
    QVERIFY(all.size() > 8);
    SettlementService::ReadItems together;
    SettlementService{*b.db, &together}.readAhead(all);
    SettlementService::ReadItems alone;
    SettlementService{*b.db, &alone}.readAhead({settle(key, 1)});
    const std::optional<OpenItem> loaded = b.settlements().item(key);
    QVERIFY(loaded);
    // Three reads of one invoice, among the others, alone and loaded, go through the same checks,
    // so they have to agree with each other as well as with the row.
    for (const std::optional<OpenItem> &ahead : {together.value(key), alone.value(key), loaded}) {
        QVERIFY(ahead);
        QCOMPARE(ahead->amount, Money{amount});
        QCOMPARE(ahead->fxAmount, Money{fxAmount});
        QCOMPARE(ahead->paid, Money{paid});
        QCOMPARE(ahead->fxPaid, Money{fxPaid});
        QCOMPARE(ahead->reversed, reversed);
        QCOMPARE(ahead->credited, credited);
        // Just these two of the invoices are owed to a supplier; the others are sales.
        QCOMPARE(ahead->side, item == QStringLiteral("purchase") || item == QStringLiteral("protocol")
                                  ? SettlementSide::Payable
                                  : SettlementSide::Receivable);
        QCOMPARE(ahead->partnerId, loaded->partnerId);
        QCOMPARE(ahead->reference(), loaded->reference());
        QCOMPARE(ahead->currency, loaded->currency);
    }
}

void TestSettlements::revaluationsAsOf_data()
{
    QTest::addColumn<QDate>("asOf");
    QTest::addColumn<qint64>("amount");
    // A purchase of 606,05 in USD, revalued by 30,31 on 31 December.
    QTest::newRow("as of 27.12: before the revaluation") << QDate(2026, 12, 27) << qint64(60605);
    // The day itself counts: 606,05 + 30,31 = 636,36.
    QTest::newRow("as of 31.12: on its day") << QDate(2026, 12, 31) << qint64(60605 + 3031);
    // A null date sets no limit.
    QTest::newRow("no date: every revaluation") << QDate() << qint64(60605 + 3031);
}

void TestSettlements::revaluationsAsOf()
{
    QFETCH(QDate, asOf);
    QFETCH(qint64, amount);
    LedgerBooks b;
    const qint64 supplier = b.partner(QStringLiteral("Доставчик"));
    // 505,04 and 101,01 VAT make the 606,05 of the table. It is the one payable in these books, so
    // `first()` below can mean no other item.
    const qint64 bought = b.invoice(QStringLiteral("ФП"), DocKind::Buy, supplier, QDate(2026, 11, 5), 50504, 10101, {},
                                    0, false);
    b.inCurrency(bought, QStringLiteral("USD"), 60000, 12000);
    b.post(bought);
    const QString key = LedgerBooks::docKey(bought);
    const qint64 revaluation =
        b.payment(QDate(2026, 12, 31), {LedgerBooks::line(QStringLiteral("629"), QStringLiteral("401"), 3031)}, {});
    b.db->exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, amount_cents) "
                              "VALUES (?, ?, '2026-12-31', 1750000, 3031)"),
               {revaluation, key});
    // Both the read by key and the open-only list take the date, and they must give the same
    // amount.
    QCOMPARE(b.settlements().load(SettlementSide::Payable, key, asOf).first().amount, Money{amount});
    QCOMPARE(b.settlements().items(SettlementSide::Payable, true, asOf).first().amount, Money{amount});
}

// The items as the books stood at the end of a day: what was dated after it, a payment, a note, a storno or a
// storno of a storno, does not count; what was dated through it does.
void TestSettlements::itemsOnADay()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    // Builds the payment by hand because its date matters here: Dt 503, Kt 411 with the partner,
    // and one row for the same sum.
    const auto paid = [&](qint64 invoice, const QDate &day, qint64 cents) {
        return b.payment(day, {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), cents, alfa)},
                         {settle(LedgerBooks::docKey(invoice), cents)});
    };
    // A storno on a chosen day. Its line of -1 does not mirror the source, and still the source
    // counts as reversed in full: the link in `stornoOf` decides, not the sums.
    const auto stornoed = [&](qint64 source, const QDate &day) {
        Document d;
        d.typeCode = QStringLiteral("СТ");
        d.kind = DocKind::Order;
        d.date = day;
        d.stornoOf = source;
        d.lines = {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), -1)};
        b.post(b.repo().insertDraft(d));
    };
    // `cents` comes in as a positive number and is booked as a negative base without VAT.
    const auto note = [&](qint64 invoice, const QDate &day, qint64 cents) {
        return b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, day, -cents, 0, {}, invoice);
    };
    // A: 1 000,00 paid 400,00 on 20.03 and 100,00 on 05.04. B: 500,00, a note of 200,00 on 02.04. C: 300,00
    // stornoed on 03.04. D: 200,00 of 01.04. E: 250,00 paid whole on 25.03, the payment stornoed on 06.04.
    // F: 150,00 stornoed on 20.03. G: 100,00, a note of 50,00 on 28.03 stornoed on 04.04. H: 80,00 credited whole on
    // 26.03.
    const qint64 a = b.sale(alfa, QDate(2026, 3, 10), 100000, 0);
    paid(a, QDate(2026, 3, 20), 40000);
    paid(a, QDate(2026, 4, 5), 10000);
    const qint64 bb = b.sale(alfa, QDate(2026, 3, 12), 50000, 0);
    note(bb, QDate(2026, 4, 2), 20000);
    const qint64 c = b.sale(alfa, QDate(2026, 3, 15), 30000, 0);
    stornoed(c, QDate(2026, 4, 3));
    const qint64 d = b.sale(alfa, QDate(2026, 4, 1), 20000, 0);
    const qint64 e = b.sale(alfa, QDate(2026, 3, 16), 25000, 0);
    stornoed(paid(e, QDate(2026, 3, 25), 25000), QDate(2026, 4, 6));
    // The id is not kept: reversed before each of the days asked for below, this sale must not
    // turn up in a list.
    stornoed(b.sale(alfa, QDate(2026, 3, 17), 15000, 0), QDate(2026, 3, 20));
    const qint64 g = b.sale(alfa, QDate(2026, 3, 18), 10000, 0);
    // Read from the inside out: the note of 28 March and then its storno of 4 April. On 31 March
    // the note still counts; at the end of the year it does not.
    stornoed(note(g, QDate(2026, 3, 28), 5000), QDate(2026, 4, 4));
    const qint64 h = b.sale(alfa, QDate(2026, 3, 19), 8000, 0);
    b.post(b.repo().insertDraft(wholeNoteOf(h, -8000)));

    // Writes an item as its key and what is left to pay. Sorting takes the order of the list out
    // of the comparison, and `expected` sorts its texts in the same way.
    const auto rests = [](const QList<OpenItem> &items) {
        QStringList texts;
        for (const OpenItem &item : items)
            texts << QStringLiteral("%1 %2").arg(item.key, (item.amount - item.paid).toString());
        std::sort(texts.begin(), texts.end());
        return texts.join(QStringLiteral(", "));
    };
    const auto expected = [](const QList<std::pair<qint64, QString>> &rows) {
        QStringList texts;
        for (const auto &[id, rest] : rows)
            texts << QStringLiteral("%1 %2").arg(LedgerBooks::docKey(id), rest);
        std::sort(texts.begin(), texts.end());
        return texts.join(QStringLiteral(", "));
    };
    // A is 1 000,00 less 400,00. B and C stand whole, because their note and storno are of April,
    // and D does not exist yet. E was paid on the 25th and H credited on the 26th, so both are
    // gone, and G is down by 50,00.
    QCOMPARE(rests(b.settlements().itemsOn(SettlementSide::Receivable, QDate(2026, 3, 31))),
             expected({{a, QStringLiteral("600,00")}, {bb, QStringLiteral("500,00")}, {c, QStringLiteral("300,00")},
                       {g, QStringLiteral("50,00")}}));
    // Six days earlier the notes on G and H are still to come, so both stand whole, while the
    // payment of E, made on this very day, already counts.
    QCOMPARE(rests(b.settlements().itemsOn(SettlementSide::Receivable, QDate(2026, 3, 25))),
             expected({{a, QStringLiteral("600,00")}, {bb, QStringLiteral("500,00")}, {c, QStringLiteral("300,00")},
                       {g, QStringLiteral("100,00")}, {h, QStringLiteral("80,00")}}));
    // With everything counted, A is 1 000,00 less 500,00 and B 500,00 less 200,00. D has appeared,
    // E is open again because its payment was reversed, and G is whole again because its note was.
    // C, F and H are gone.
    const QString now = expected({{a, QStringLiteral("500,00")}, {bb, QStringLiteral("300,00")},
                                  {d, QStringLiteral("200,00")}, {e, QStringLiteral("250,00")},
                                  {g, QStringLiteral("100,00")}});
    QCOMPARE(rests(b.settlements().itemsOn(SettlementSide::Receivable, QDate(2026, 12, 31))), now);
    QCOMPARE(rests(b.settlements().items(SettlementSide::Receivable, true)), now);
    // The date does not take `items` back to that day: the payments, notes and stornos of April
    // still count, and D of 1 April is listed. For this method the date bears on revaluations, as
    // `revaluationsAsOf` shows; `itemsOn` is the one that gives the books of a day.
    QCOMPARE(rests(b.settlements().items(SettlementSide::Receivable, true, QDate(2026, 3, 31))), now);
}

// The account a read-ahead item stands on decides which payment line may pay it: an invoice's first line on a
// partner account (411 or 401 without one), an opening item's own account.
void TestSettlements::readAheadAccounts_data()
{
    // `debit` and `credit` make up the payment's journal line, and an empty `error` means that
    // this line may pay the item.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("error");
    // %1 takes the item's reference; the accounts in the text are the same for both refused
    // receivables.
    const QString receivable = QStringLiteral("Ред 1 не плаща вземането по %1: плащането от клиента кредитира сметка "
                                              "4111, а редът е Дт 503 Кт 411.");
    QTest::newRow("sale on 4111 paid on 411") << "sale" << "503" << "411" << receivable.arg(QStringLiteral("ФА 1"));
    QTest::newRow("sale on 4111 paid on 4111") << "sale" << "503" << "4111" << "";
    // The cash sale has no line on a partner account, so it stands on 411 and a payment there is
    // accepted.
    QTest::newRow("cash sale paid on 411") << "cash sale" << "503" << "411" << "";
    QTest::newRow("opening item on 4111 paid on 411") << "opening" << "503" << "411" << receivable.arg(QStringLiteral("045"));
    // A purchase is paid from the other side, so the account is compared with the debit of the
    // payment line.
    QTest::newRow("purchase on 4012 paid on 401")
        << "purchase" << "401" << "503"
        << "Ред 1 не плаща задължението по ФП 1: плащането към доставчика дебитира сметка 4012, а редът е Дт 401 Кт 503.";
    QTest::newRow("purchase on 4012 paid on 4012") << "purchase" << "4012" << "503" << "";
}

void TestSettlements::readAheadAccounts()
{
    QFETCH(QString, item);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(QString, error);
    LedgerBooks b;
    // Sub-accounts of 411 and 401, so that the account of an item can differ from the one the
    // payment uses.
    b.account(QStringLiteral("4111"), QStringLiteral("active_passive"), QStringLiteral("411"));
    b.account(QStringLiteral("4012"), QStringLiteral("active_passive"), QStringLiteral("401"));
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    QString key;
    if (item == QLatin1String("opening")) {
        key = QStringLiteral("item:%1").arg(
            b.openItem(alfa, QStringLiteral("4111"), QStringLiteral("045"), QStringLiteral("2025-12-01"), {}, 12000));
    } else {
        const bool purchase = item == QLatin1String("purchase");
        Document d;
        d.typeCode = purchase ? QStringLiteral("ФП") : QStringLiteral("ФА");
        d.kind = purchase ? DocKind::Buy : DocKind::Sell;
        d.date = March;
        d.partnerId = alfa;
        d.vatBase = Money{10000};
        d.vatAmount = Money{2000};
        // This one line decides the item's account: 4012 in the credit of the purchase, 4111 in
        // the debit of the sale. The cash sale debits 501, which is no partner account.
        d.lines = {purchase                     ? LedgerBooks::line(QStringLiteral("602"), QStringLiteral("4012"), 12000)
                   : item == QLatin1String("sale") ? LedgerBooks::line(QStringLiteral("4111"), QStringLiteral("702"), 12000)
                                                 : LedgerBooks::line(QStringLiteral("501"), QStringLiteral("702"), 12000)};
        const qint64 id = b.repo().insertDraft(d);
        b.post(id);
        key = LedgerBooks::docKey(id);
    }
    Document payment;
    payment.typeCode = QStringLiteral("БИ");
    payment.kind = DocKind::Bank;
    payment.date = March;
    payment.lines = {LedgerBooks::line(debit, credit, 12000, alfa)};
    // The stored id goes back into the document, since the call below hands `replaceForDraft` the
    // document itself and not its id.
    payment.id = b.repo().insertDraft(payment);
    SettlementService::ReadItems read;
    const SettlementService settlements{*b.db, &read};
    // The item is put into `read` before the replacement, so that the check meets an item read
    // ahead, with the account it brought along.
    settlements.readAhead({settle(key, 12000)});
    QVERIFY(read.value(key));
    // `errorOf` gives an empty text when nothing is refused, which is what the accepted rows
    // expect.
    QCOMPARE(test::errorOf([&] { settlements.replaceForDraft(payment, {settle(key, 12000)}); }), error);
}

void TestSettlements::paymentOrderFlags()
{
    LedgerBooks b;
    const qint64 beta = b.partner(QStringLiteral("Бета"));
    const qint64 purchase = b.invoice(QStringLiteral("ФП"), DocKind::Buy, beta, March, 1000, 200);
    const qint64 other = b.invoice(QStringLiteral("ФП"), DocKind::Buy, beta, March, 1000, 200);
    const qint64 item = b.openItem(beta, QStringLiteral("401"), QStringLiteral("1"), QStringLiteral("2025-12-01"), {}, 500);
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents) VALUES (?, 100)"), {purchase});
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, exported_at) VALUES (?, 100, "
                              "'2026-03-02T10:00:00')"),
               {purchase});
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (open_item_id, amount_cents, exported_at) VALUES (?, 100, "
                              "'2026-03-02T10:00:00')"),
               {item});
    const OpenItem p = *b.settlements().item(LedgerBooks::docKey(purchase));
    // Two orders on one invoice, one still waiting and one exported, set both flags.
    QVERIFY(p.ordered && p.exported);
    const OpenItem o = *b.settlements().item(QStringLiteral("item:%1").arg(item));
    // An exported order alone does not set `ordered`, which stands for an order without
    // `exported_at`.
    QVERIFY(!o.ordered && o.exported);
    const OpenItem n = *b.settlements().item(LedgerBooks::docKey(other));
    QVERIFY(!n.ordered && !n.exported);
}

void TestSettlements::sideOfAccount_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("receivable");
    QTest::newRow("411") << "411" << true;
    QTest::newRow("4111") << "4111" << true;
    QTest::newRow("401") << "401" << false;
    // Too short to begin with 411, as is the empty code, so neither may count as a receivable.
    QTest::newRow("4") << "4" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettlements::sideOfAccount()
{
    QFETCH(QString, code);
    QFETCH(bool, receivable);
    QCOMPARE(SettlementService::sideOfAccount(code) == SettlementSide::Receivable, receivable);
}

void TestSettlements::reference_data()
{
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reference");
    // Without a type code the number is shown as it was written. With one it loses its leading
    // zeros, so "045" turns into 45 in the next row.
    QTest::newRow("opening item") << "" << "045" << "045";
    QTest::newRow("invoice") << "ФА" << "045" << "ФА 45";
    // A number of zeros alone must leave a single 0 and not vanish.
    QTest::newRow("zero") << "ФА" << "0000" << "ФА 0";
    QTest::newRow("no number") << "ФП" << "" << "ФП";
}

void TestSettlements::reference()
{
    QFETCH(QString, typeCode);
    QFETCH(QString, number);
    QFETCH(QString, reference);
    OpenItem item;
    item.typeCode = typeCode;
    item.number = number;
    QCOMPARE(item.reference(), reference);
}

void TestSettlements::paymentStatus_data()
{
    QTest::addColumn<bool>("posted");
    QTest::addColumn<bool>("storno");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("credited");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("fxAmount");
    QTest::addColumn<qint64>("fxPaid");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QString>("text");

    const QDate due(2026, 4, 30);
    // Also marked as storno, reversed and paid in full, yet a draft is told as a draft before all
    // else.
    QTest::newRow("draft") << false << true << true << false << "" << qint64(100) << qint64(100) << qint64(0) << qint64(0) << due << "Чернова";
    // That the document is itself a storno goes before the item being reversed.
    QTest::newRow("storno") << true << true << true << false << "" << qint64(100) << qint64(0) << qint64(0) << qint64(0) << due << "Сторно";
    // Reversed goes before paid, though the full 1,00 is paid here.
    QTest::newRow("reversed") << true << false << true << false << "" << qint64(100) << qint64(100) << qint64(0) << qint64(0) << due
                              << "Сторнирана";
    QTest::newRow("credited whole") << true << false << true << true << "" << qint64(0) << qint64(0) << qint64(0)
                                    << qint64(0) << due << "Кредитирана изцяло";
    // No euro is recorded as paid, but 5,00 of 5,00 USD are: the currency sum decides.
    QTest::newRow("currency paid") << true << false << false << false << "USD" << qint64(100) << qint64(0) << qint64(500) << qint64(500)
                                   << due << "Платена";
    QTest::newRow("currency partly") << true << false << false << false << "USD" << qint64(100) << qint64(0) << qint64(500)
                                     << qint64(200) << due << "Частично · остават 3,00 USD";
    // 7,00 USD paid on 5,00 are 2,00 too much. The surplus is told in the currency, although the
    // euro sum is overpaid as well.
    QTest::newRow("currency overpaid") << true << false << false << false << "USD" << qint64(100) << qint64(140) << qint64(500)
                                       << qint64(700) << due << "Надплатена с 2,00 USD";
    // 600,00 USD paid, then the whole invoice credited: the client is owed the dollars back.
    QTest::newRow("currency credited after payment") << true << false << false << false << "USD" << qint64(0) << qint64(51282)
                                                     << qint64(0) << qint64(60000) << due << "Надплатена с 600,00 USD";
    // Euro paid in full does not make a currency item paid: it shows as a part of the euro amount.
    QTest::newRow("currency euro only") << true << false << false << false << "USD" << qint64(100) << qint64(100) << qint64(500)
                                        << qint64(0) << due << "Частично · остават 0,00";
    // With nothing paid in the currency the rest is told in euro: 1,00 less 0,40.
    QTest::newRow("currency euro part") << true << false << false << false << "USD" << qint64(100) << qint64(40) << qint64(500)
                                        << qint64(0) << due << "Частично · остават 0,60";
    QTest::newRow("paid") << true << false << false << false << "" << qint64(100) << qint64(100) << qint64(0) << qint64(0) << due
                          << "Платена";
    QTest::newRow("overpaid") << true << false << false << false << "" << qint64(100) << qint64(150) << qint64(0) << qint64(0) << due
                              << "Надплатена с 0,50";
    // 1 234,56 less 1,00, with a no-break space between the thousands.
    QTest::newRow("partly") << true << false << false << false << "" << qint64(123456) << qint64(100) << qint64(0) << qint64(0) << due
                            << "Частично · остават 1\u00A0233,56";
    QTest::newRow("no due date") << true << false << false << false << "" << qint64(100) << qint64(0) << qint64(0) << qint64(0) << QDate()
                                 << "Неплатена";
    // The due date is shown while nothing is paid; the part payment above has the same date and
    // leaves it out.
    QTest::newRow("due") << true << false << false << false << "" << qint64(100) << qint64(0) << qint64(0) << qint64(0) << due
                         << "Неплатена · до 30.04.2026";
}

// Item and document are filled by hand and no books are needed, because the text is worked out
// from their fields.
void TestSettlements::paymentStatus()
{
    QFETCH(bool, posted);
    QFETCH(bool, storno);
    QFETCH(bool, reversed);
    QFETCH(bool, credited);
    QFETCH(QString, currency);
    QFETCH(qint64, amount);
    QFETCH(qint64, paid);
    QFETCH(qint64, fxAmount);
    QFETCH(qint64, fxPaid);
    QFETCH(QDate, due);
    QFETCH(QString, text);
    OpenItem item;
    item.reversed = reversed;
    item.credited = credited;
    item.currency = currency;
    item.amount = Money{amount};
    item.paid = Money{paid};
    item.fxAmount = Money{fxAmount};
    item.fxPaid = Money{fxPaid};
    item.dueDate = due;
    Document doc;
    doc.posted = posted;
    // An id other than 0 in `stornoOf` is what makes the document a storno.
    doc.stornoOf = storno ? 1 : 0;
    QCOMPARE(paymentStatusText(doc, item), text);
}

// An invoice credited whole, nothing paid on it, is reversed by its note and told as credited, not as reversed by
// a storno, whichever read gives it.
void TestSettlements::wholeCreditIsNoStorno()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 stornoed = b.sale(alfa, March, 3000, 600);
    b.storno(stornoed);
    const qint64 credited = b.sale(alfa, March, 5000, 1000);
    // -6000 is the whole of 5000 and 1000 VAT, and nothing was paid before, so the note reverses
    // the invoice.
    b.post(b.repo().insertDraft(wholeNoteOf(credited, -6000)));

    SettlementService::ReadItems read;
    SettlementService{*b.db, &read}.readAhead({settle(LedgerBooks::docKey(stornoed), 1),
                                               settle(LedgerBooks::docKey(credited), 1)});
    const QHash<qint64, OpenItem> listed = b.settlements().invoiceItems();
    for (const auto &[id, text] : {std::pair{stornoed, QStringLiteral("Сторнирана")},
                                   std::pair{credited, QStringLiteral("Кредитирана изцяло")}}) {
        const std::optional<OpenItem> loaded = b.settlements().item(LedgerBooks::docKey(id));
        const std::optional<OpenItem> ahead = read.value(LedgerBooks::docKey(id));
        // Stops the test here if one of the reads lacks the item, before the lines below look into
        // it.
        QVERIFY(loaded && ahead && listed.contains(id));
        QVERIFY(loaded->reversed && ahead->reversed && listed.value(id).reversed);
        // Both invoices are reversed; `credited` is what tells the two apart, and with it the text
        // shown.
        QCOMPARE(loaded->credited, id == credited);
        QCOMPARE(ahead->credited, id == credited);
        QCOMPARE(paymentStatusText(postedInvoice(), listed.value(id)), text);
    }
}

QTEST_GUILESS_MAIN(TestSettlements)
#include "tst_settlements.moc"
