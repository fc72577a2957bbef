#include "doubtfulfixture.h"

// Notes of chosen lines beside debit notes: how they fall on the items of the invoice.

using namespace tuvel;
using tuvel::test::Doubtful;
using tuvel::test::LedgerBooks;

namespace {

SettlementInput settle(const QString &key, qint64 cents)
{
    SettlementInput in;
    in.lineNo = 1;
    in.key = key;
    in.amount = Money{cents};
    return in;
}

// What the documents leave to pay in a list, in their order; one the list leaves out is settled.
QString restsIn(const QList<OpenItem> &items, const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids) {
        Money rest;
        for (const OpenItem &item : items) {
            if (item.docId == id)
                rest = item.amount - item.paid;
        }
        texts << rest.toString();
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace

class TestNoteSettlements : public QObject {
    Q_OBJECT

private slots:
    void lineNotesPastTheInvoice_data();
    void lineNotesPastTheInvoice();
    void lineNotesPastTheInvoiceInCurrency();
    void lineNotesBesideAnImpairedDebitNote_data();
    void lineNotesBesideAnImpairedDebitNote();
    void noteOntoAWrittenOffDebitNote_data();
    void noteOntoAWrittenOffDebitNote();
};

// ФА of 05.03.2026 of 100,00 + 20,00 = 120,00 and its ДИ of 10.03 of 50,00 + 10,00 = 60,00, a payment of the ФА on
// 12.03 and a КИ of chosen lines on 20.03, stornoed on 28.03 or not: what the КИ takes past what the ФА leaves to
// pay falls on the ДИ, so neither item is a credit while the other stays owed.
void TestNoteSettlements::lineNotesPastTheInvoice_data()
{
    QTest::addColumn<qint64>("noteBase");
    QTest::addColumn<qint64>("noteVat");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<bool>("stornoed");
    // What the ФА and the ДИ leave to pay now, and on 25.03; on 15.03 the КИ is not yet written.
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("on25");

    // 120,00 − 180,00: 120,00 off the ФА, the other 60,00 off the ДИ.
    QTest::newRow("past the invoice") << qint64{-15000} << qint64{-3000} << qint64{0} << false
                                      << QStringLiteral("0,00 0,00") << QStringLiteral("0,00 0,00");
    // The storno of the КИ gives both back; on 25.03 it still stood.
    QTest::newRow("note stornoed") << qint64{-15000} << qint64{-3000} << qint64{0} << true
                                   << QStringLiteral("120,00 60,00") << QStringLiteral("0,00 0,00");
    // 83,33 + 16,67 = 100,00 fits in the ФА's 120,00: 20,00 left, the ДИ untouched.
    QTest::newRow("within the invoice") << qint64{-8333} << qint64{-1667} << qint64{0} << false
                                        << QStringLiteral("20,00 60,00") << QStringLiteral("20,00 60,00");
    // The ФА paid whole on 12.03 leaves nothing to take: the КИ of 60,00 takes the ДИ's 60,00.
    QTest::newRow("invoice paid before") << qint64{-5000} << qint64{-1000} << qint64{12000} << false
                                         << QStringLiteral("0,00 0,00") << QStringLiteral("0,00 0,00");
    // Paid 50,00: of the КИ's 180,00 the ФА takes the 70,00 left, the ДИ its 60,00, and the 50,00 paid over stay the
    // customer's credit on the ФА.
    QTest::newRow("invoice paid in part") << qint64{-15000} << qint64{-3000} << qint64{5000} << false
                                          << QStringLiteral("\u221250,00 0,00") << QStringLiteral("\u221250,00 0,00");
}

void TestNoteSettlements::lineNotesPastTheInvoice()
{
    QFETCH(qint64, noteBase);
    QFETCH(qint64, noteVat);
    QFETCH(qint64, paid);
    QFETCH(bool, stornoed);
    QFETCH(QString, now);
    QFETCH(QString, on25);

    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const qint64 invoice = b.sale(alfa, QDate(2026, 3, 5), 10000, 2000, QDate(2026, 3, 15));
    const qint64 debit =
        b.invoice(QStringLiteral("ДИ"), DocKind::Sell, alfa, QDate(2026, 3, 10), 5000, 1000, QDate(2026, 3, 15), invoice);
    if (paid > 0)
        b.payment(QDate(2026, 3, 12), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), paid, alfa)},
                  {settle(LedgerBooks::docKey(invoice), paid)});
    const qint64 note =
        b.invoice(QStringLiteral("КИ"), DocKind::Sell, alfa, QDate(2026, 3, 20), noteBase, noteVat, {}, invoice);
    if (stornoed) {
        Document d;
        d.typeCode = QStringLiteral("СТ");
        d.kind = DocKind::Order;
        d.date = QDate(2026, 3, 28);
        d.stornoOf = note;
        d.lines = {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"), -1)};
        b.post(b.repo().insertDraft(d));
    }

    // What the ФА and the ДИ leave to pay in a list.
    const auto rests = [&](const QList<OpenItem> &items) { return restsIn(items, {invoice, debit}); };
    const SettlementService settlements = b.settlements();
    QCOMPARE(rests(settlements.load(std::nullopt, QString())), now);
    QCOMPARE(rests(settlements.items(SettlementSide::Receivable, true)), now);
    QCOMPARE(rests(settlements.openInEuro()), now.startsWith(QChar(0x2212)) ? QStringLiteral("0,00 0,00") : now);
    // Each item read alone, by its key and ahead of a payment.
    QCOMPARE(rests({*settlements.item(LedgerBooks::docKey(invoice)), *settlements.item(LedgerBooks::docKey(debit))}),
             now);
    SettlementService::ReadItems read;
    SettlementService{*b.db, &read}.readAhead({settle(LedgerBooks::docKey(debit), 1)});
    QCOMPARE(rests({*settlements.item(LedgerBooks::docKey(invoice)), *read.value(LedgerBooks::docKey(debit))}), now);
    // As the books stood on a day.
    QCOMPARE(rests(settlements.itemsOn(SettlementSide::Receivable, QDate(2026, 3, 15))),
             paid > 0 ? QStringLiteral("%1 60,00").arg(Money{12000 - paid}.toString()) : QStringLiteral("120,00 60,00"));
    QCOMPARE(rests(settlements.itemsOn(SettlementSide::Receivable, QDate(2026, 3, 25))), on25);
}

// In a currency the notes stay on the invoice's own item, as a debit note's item may carry what a revaluation added
// to it. ФА of 216,00 USD (120,00 EUR), its ДИ of 108,00 USD (60,00 EUR), a КИ of 324,00 USD at another rate
// (168,00 EUR): the ФА is the customer's credit of 216,00 − 324,00 = −108,00 USD, 120,00 − 168,00 = −48,00 EUR, the
// ДИ stays owed 108,00 USD, 60,00 EUR, both open; together 12,00 EUR, what 411 holds (120,00 + 60,00 − 168,00).
void TestNoteSettlements::lineNotesPastTheInvoiceInCurrency()
{
    LedgerBooks b;
    const qint64 alfa = b.partner(QStringLiteral("Алфа"));
    const auto written = [&](const QString &type, const QDate &day, qint64 base, qint64 vat, qint64 fxBase,
                             qint64 fxVat, qint64 of) {
        const qint64 id = b.invoice(type, DocKind::Sell, alfa, day, base, vat, {}, of, false);
        b.inCurrency(id, QStringLiteral("USD"), fxBase, fxVat);
        b.post(id);
        return id;
    };
    const qint64 invoice = written(QStringLiteral("ФА"), QDate(2026, 3, 5), 10000, 2000, 18000, 3600, 0);
    const qint64 debit = written(QStringLiteral("ДИ"), QDate(2026, 3, 10), 5000, 1000, 9000, 1800, invoice);
    written(QStringLiteral("КИ"), QDate(2026, 3, 20), -14000, -2800, -27000, -5400, invoice);

    // What an item leaves to pay in euro and in dollars.
    const auto rest = [](const OpenItem &item) {
        return QStringLiteral("%1 EUR %2 USD")
            .arg((item.amount - item.paid).toString(), (item.fxAmount - item.fxPaid).toString());
    };
    const auto expected = [&](qint64 id) {
        return id == invoice ? QStringLiteral("\u221248,00 EUR \u2212108,00 USD") : QStringLiteral("60,00 EUR 108,00 USD");
    };
    for (const std::optional<OpenItem> &item :
         {b.settlements().item(LedgerBooks::docKey(invoice)), b.settlements().item(LedgerBooks::docKey(debit))}) {
        QVERIFY(item);
        QCOMPARE(rest(*item), expected(item->docId));
    }
    const QList<OpenItem> open = SettlementService::unsettled(b.settlements().load(std::nullopt, QString()));
    QCOMPARE(open.size(), 2);
    Money total;
    for (const OpenItem &item : open) {
        QCOMPARE(rest(item), expected(item.docId));
        total += item.amount - item.paid;
    }
    QCOMPARE(total, Money{1200});
}

// A debit note's item that holds an impairment keeps its amount: a note that took it would leave the impairment on
// 491 with no item to give it back through. ФА of 10.01.2026 of 100,00 + 20,00 = 120,00, its ДИ of 15.01 of
// 50,00 + 10,00 = 60,00 impaired on 31.03, a later ДИ of 20.01 of 60,00 not impaired where asked, and a КИ of chosen
// lines of 150,00 + 30,00 = 180,00 on 20.04.
void TestNoteSettlements::lineNotesBesideAnImpairedDebitNote_data()
{
    QTest::addColumn<qint64>("impaired");
    QTest::addColumn<bool>("impairmentStornoed");
    QTest::addColumn<bool>("second");
    // What the ФА, the impaired ДИ and the other ДИ leave to pay.
    QTest::addColumn<QString>("rests");

    // 120,00 off the ФА; the impaired ДИ keeps its 60,00, so the other 60,00 stay the customer's credit on the ФА.
    QTest::newRow("impaired in full") << qint64{6000} << false << false << QStringLiteral("\u221260,00 60,00 0,00");
    QTest::newRow("impaired in part") << qint64{2000} << false << false << QStringLiteral("\u221260,00 60,00 0,00");
    // The later ДИ, not impaired, takes the 60,00 past the ФА.
    QTest::newRow("beside one not impaired") << qint64{6000} << false << true << QStringLiteral("0,00 60,00 0,00");
    // An impairment stornoed holds nothing: the ДИ takes the 60,00.
    QTest::newRow("impairment stornoed") << qint64{6000} << true << false << QStringLiteral("0,00 0,00 0,00");
}

void TestNoteSettlements::lineNotesBesideAnImpairedDebitNote()
{
    QFETCH(qint64, impaired);
    QFETCH(bool, impairmentStornoed);
    QFETCH(bool, second);
    QFETCH(QString, rests);

    Doubtful b;
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 1, 10), 10000, 2000, QDate(2026, 2, 9));
    const qint64 debit = b.invoice(QStringLiteral("ДИ"), DocKind::Sell, b.alfa, QDate(2026, 1, 15), 5000, 1000,
                                   QDate(2026, 2, 14), invoice);
    const qint64 other = second ? b.invoice(QStringLiteral("ДИ"), DocKind::Sell, b.alfa, QDate(2026, 1, 20), 5000,
                                            1000, QDate(2026, 2, 19), invoice)
                                : 0;
    b.impair(LedgerBooks::docKey(debit), impaired, QDate(2026, 3, 31));
    if (impairmentStornoed)
        b.storno(b.db->scalar(QStringLiteral("SELECT document_id FROM receivable_impairments WHERE item_key = ?"),
                              {LedgerBooks::docKey(debit)})
                     .toLongLong());
    b.invoice(QStringLiteral("КИ"), DocKind::Sell, b.alfa, QDate(2026, 4, 20), -15000, -3000, {}, invoice);

    const auto restsOf = [&](const QList<OpenItem> &items) { return restsIn(items, {invoice, debit, other}); };
    const SettlementService settlements = b.settlements();
    QCOMPARE(restsOf(settlements.load(std::nullopt, QString())), rests);
    QList<OpenItem> alone;
    for (const qint64 id : {invoice, debit, other}) {
        if (const std::optional<OpenItem> item = id > 0 ? settlements.item(LedgerBooks::docKey(id)) : std::nullopt)
            alone << *item;
    }
    QCOMPARE(restsOf(alone), rests);
    QCOMPARE(restsOf(settlements.itemsOn(SettlementSide::Receivable, QDate(2026, 4, 30))), rests);
    // An impaired ДИ stays open, to be paid or written off off its allowance.
    QCOMPARE(b.isOpen(LedgerBooks::docKey(debit)), !impairmentStornoed);
}

// A credit note that the invoice's own item cannot take falls on its debit notes: onto one written off it is refused,
// as the write-off would make the rest the customer's credit. ФА of 100,00 + 20,00 = 120,00, its ДИ of 60,00 written
// off. In a currency (216,00 USD and 108,00 USD, a note of 324,00 USD) nothing falls on the ДИ, so the note stays
// allowed. Where the ФА is paid, even the smallest note is refused, so its form is refused before it opens.
void TestNoteSettlements::noteOntoAWrittenOffDebitNote_data()
{
    QTest::addColumn<bool>("inCurrency");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("refused");
    QTest::newRow("within the invoice") << false << false << qint64(12000) << false;
    QTest::newRow("a cent past the invoice") << false << false << qint64(12001) << true;
    QTest::newRow("invoice paid, a cent") << false << true << qint64(1) << true;
    QTest::newRow("in a currency, past the invoice") << true << false << qint64(32400) << false;
}

void TestNoteSettlements::noteOntoAWrittenOffDebitNote()
{
    QFETCH(bool, inCurrency);
    QFETCH(bool, paid);
    QFETCH(qint64, credit);
    QFETCH(bool, refused);
    Doubtful b;
    const qint64 invoice = b.invoice(QStringLiteral("ФА"), DocKind::Sell, b.alfa, QDate(2026, 1, 10), 10000, 2000,
                                     QDate(2026, 2, 9), 0, !inCurrency);
    const qint64 debit = b.invoice(QStringLiteral("ДИ"), DocKind::Sell, b.alfa, QDate(2026, 1, 15), 5000, 1000,
                                   QDate(2026, 2, 14), invoice, !inCurrency);
    if (inCurrency) {
        b.inCurrency(invoice, QStringLiteral("USD"), 18000, 3600);
        b.inCurrency(debit, QStringLiteral("USD"), 9000, 1800);
        b.post(invoice);
        b.post(debit);
    }
    if (paid)
        b.payment(QDate(2026, 2, 1), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 12000, b.alfa)},
                  {settle(LedgerBooks::docKey(invoice), 12000)});
    const OpResult off = b.service().writeOff(LedgerBooks::docKey(debit), QDate(2026, 3, 31), QStringLiteral("699"),
                                              true, false);
    QCOMPARE(off.error, QString());
    const QString problem = b.settlements().writtenOffProblem(invoice, Money{credit});
    QCOMPARE(!problem.isEmpty(), refused);
    if (refused)
        QVERIFY2(problem.startsWith(QStringLiteral("Вземането по ДИ")), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestNoteSettlements)
#include "tst_notesettlements.moc"
