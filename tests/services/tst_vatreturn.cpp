/*
 * Checks the monthly VAT figures against amounts worked out by hand: sales and purchase ledgers,
 * return cells, VIES rows, the comparison with the accounts, filing marks and tax deadlines.
 * Documents enter the books in two ways. Some go through the document service, which writes the
 * journal lines and VAT entries together; others have their entries and posted status written
 * straight to the database, so a test can pick any deal, period or code. The results are then read
 * back through a VatService on the same database. Money is compared in cents, while quantities,
 * prices and coefficients are given in millionths.
 */
#include "napsubmitter.h"
#include "postfixture.h"

#include "services/company.h"
#include "services/companyadmin.h"
#include "services/settingvalues.h"
#include "services/vat.h"
#include "services/vatfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace tuvel;
using namespace tuvel::test;

namespace {

using Amounts = QMap<qint32, Money>;

// Map equality compares keys as well as values, so a column listed with 0 must be present in the
// ledger row, and a column left out must be absent from it.
Amounts amounts(std::initializer_list<std::pair<qint32, qint64>> cents)
{
    Amounts a;
    for (const auto &[column, value] : cents)
        a.insert(column, Money{value});
    return a;
}

// Starts from a default amount for each listed code and then overwrites the given ones. Comparing
// the whole map therefore also catches a cell that should have stayed zero, and a cell missing
// from the return.
QMap<QString, Money> cells(std::initializer_list<std::pair<const char *, qint64>> cents)
{
    QMap<QString, Money> c;
    for (const char *code : {"01", "20", "11", "21", "12", "22", "23", "13", "24", "14", "15", "16", "17", "18", "19",
                             "30", "31", "41", "32", "42", "43", "40", "50", "60", "70", "71", "80", "81", "82"})
        c.insert(QLatin1String(code), Money{});
    for (const auto &[code, value] : cents)
        c[QLatin1String(code)] = Money{value};
    // Unless told otherwise, the usual split: the tax to pay paid, the tax to refund carried forward.
    const auto given = [&](const char *code) {
        // Compares the text of the codes, since equal literals need not share an address. A code
        // passed with value 0 counts as given, which lets a caller switch off the defaults below.
        return std::any_of(cents.begin(), cents.end(), [&](const auto &cell) { return qstrcmp(cell.first, code) == 0; });
    };
    // With cell 50 at 16800 and no 71 given, 71 is expected to be 16800 too. This has to run after
    // the given values are copied in, or it would pick up the initial zero.
    if (!given("71"))
        c[QStringLiteral("71")] = c.value(QStringLiteral("50"));
    if (!given("80"))
        c[QStringLiteral("80")] = c.value(QStringLiteral("60"));
    return c;
}

// Books for one month, mostly March 2026. Use `document` when journal lines and deal selection
// matter, and `draft` with `post` when the test needs exact VAT entries.
struct VatMonth : PostBooks {
    // Builds a new service on each call over the same database, so results reflect whatever was
    // written before the call.
    VatService vat() const { return VatService{d(), QStringLiteral("Иван Петров")}; }

    qint64 partnerOf(const QString &name, const QString &country, const QString &vatNumber)
    {
        const qint64 id = partner(name);
        // An empty VAT number is bound as a null string variant, so the column receives NULL and
        // not an empty text.
        db->exec(QStringLiteral("UPDATE partners SET country = ?, vat_number = ? WHERE id = ?"),
                 {country, vatNumber.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(vatNumber), id});
        return id;
    }
    // A posted invoice or protocol of goods lines; fails the test when refused.
    qint64 document(const QString &type, qint64 partnerId, const QList<DocLine> &lines, int day,
                    const QString &deal = {}, const QString &number = {})
    {
        // An empty `deal` or `number` is passed on as it is. Sales in this month rely on that:
        // with no deal given, a zero-rate line to a partner abroad ends up as export or as ВОД.
        DocumentInput in = invoice(partnerId, lines, QDate(2026, 3, day));
        in.typeCode = type;
        in.deal = deal;
        in.number = number;
        const OpResult r = service().save(in, true);
        if (!r.error.isEmpty())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    }
    // A draft of one journal line dated in March 2026, to be given VAT entries and posted by `post`.
    qint64 draft(const QString &type = QStringLiteral("МО"), const QString &kind = QStringLiteral("order"),
                 int day = 20)
    {
        // The day is padded to two digits, so day 5 gives 2026-03-05. The journal line is 411/702
        // and touches neither VAT account, which `checkMessage` depends on.
        return oneLineDocument(type, kind, QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')),
                               QStringLiteral("411"), QStringLiteral("702"), false);
    }
    qint64 post(qint64 id, const QList<VatEntry> &entries, const QString &number = {})
    {
        // The entries go in while the document is still a draft, and the status is changed
        // afterwards by plain SQL. No journal lines are made for the VAT on this path.
        VatService{d(), {}}.setEntries(id, entries);
        // Without a number the document's id serves as one, so the tests that do not look at
        // numbers need not invent them.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                 {number.isEmpty() ? QString::number(id) : number, id});
        return id;
    }
    // A posted document of its own with this one VAT entry, bypassing the document service.
    qint64 entryDocument(const VatEntry &e, int day = 20) { return post(draft(QStringLiteral("МО"), QStringLiteral("order"), day), {e}); }
};

// The rate is 20 % whenever there is VAT, whatever the deal. An entry of deal 09 with 3000 and 270
// also carries Rate20 and still lands in column 17, so the expectations rest on the deal code. The
// period is set apart from the document's date, which lets a March document hold an April entry.
VatEntry entryOf(const QString &deal, qint64 base, qint64 vat, const QString &period = QStringLiteral("2026-03"))
{
    VatEntry e = vatEntry(deal, base, vat, vat == 0 ? 0 : Rate20);
    e.period = period;
    return e;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of its
// `_data` partner. Each test builds its own VatMonth, so none relies on what another has written.
class TestVatReturn : public QObject {
    Q_OBJECT

private slots:
    void monthOfEveryDeal();
    void ledgerColumns_data();
    void ledgerColumns();
    void ledgerCodesAndNumbers();
    void outsideTheReturn();
    void viesRows();
    void viesCancelledAcrossColumns();
    void partialCredit_data();
    void partialCredit();
    void refund();
    void checkMessage();
    void checkOfReversedClose_data();
    void checkOfReversedClose();
    void filing();
    void filedNote();
    void calendar_data();
    void calendar();
    void calendarDays();
};

// One month of every kind of deal entered through the document service: the ledgers, the cells and the check agree
// with each other, with the accounts and with the figures worked out here.
void TestVatReturn::monthOfEveryDeal()
{
    VatMonth b;
    const qint64 us = b.partnerOf(QStringLiteral("Акме Инк."), QStringLiteral("US"), {});
    const qint64 austria = b.partnerOf(QStringLiteral("Wien GmbH"), QStringLiteral("AT"), QStringLiteral("ATU12345678"));
    // The partner comes from the fixture; its VAT number is set here because the VIES row expected
    // below is identified by it.
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});

    // Quantity and price are in millionths: 1'000'000 is one piece and 1'000'000'000 is 1 000,00,
    // which makes 100000 cents of base. The id is kept for the credit note.
    const qint64 sale = b.document(QStringLiteral("ФА"), b.bgWithVat, {goodsLine(QStringLiteral("Машина"), 1'000'000, 1'000'000'000)}, 2);
    b.document(QStringLiteral("ФА"), b.bgPlain, {goodsLine(QStringLiteral("Нощувки"), 1'000'000, 200'000'000, Rate9, QStringLiteral("09"))}, 3);
    b.document(QStringLiteral("ФА"), us, {goodsLine(QStringLiteral("Износ"), 1'000'000, 300'000'000, 0)}, 4);
    b.document(QStringLiteral("ФА"), b.german, {goodsLine(QStringLiteral("Стоки"), 1'000'000, 500'000'000, 0)}, 5);
    // The deal is named here because the line looks the same as the zero-rate goods sale above.
    // With У21 the amount goes to column 22 and stays out of column 9.
    b.document(QStringLiteral("ФА"), austria, {goodsLine(QStringLiteral("Консултация"), 1'000'000, 80'000'000, 0, QStringLiteral("У21"))}, 6);
    // No deal is given, yet a protocol with a partner from another EU country is expected as ВОП:
    // 40000 and 8000 appear in both the sales and the purchase ledger.
    const qint64 acquisition = b.document(QStringLiteral("ПР"), b.german, {goodsLine(QStringLiteral("Материали"), 1'000'000, 400'000'000)}, 7);
    b.document(QStringLiteral("ПР"), b.bgPlain, {goodsLine(QStringLiteral("Строителство"), 1'000'000, 250'000'000)}, 8,
               QStringLiteral("ОН"));
    // The leading zeros matter: the purchase ledger must return the number as text, exactly as
    // entered.
    b.document(QStringLiteral("ФП"), b.bgWithVat, {goodsLine(QStringLiteral("Канцелария"), 1'000'000, 150'000'000)}, 9, {},
               QStringLiteral("0000000123"));
    // With БДК the purchase ledger shows base and VAT as one sum in column 9: 6000 + 1200 = 7200.
    // Nothing of it reaches the credit in cell 40.
    b.document(QStringLiteral("ФП"), b.bgPlain, {goodsLine(QStringLiteral("Представителни"), 1'000'000, 60'000'000)}, 10,
               QStringLiteral("БДК"), QStringLiteral("77"));
    // The lines are entered with positive amounts and the ledger is expected to show them
    // negative: −10000 base and −2000 VAT in row 8.
    const OpResult note = b.service().creditNoteLines(sale, QDate(2026, 3, 11),
                                                      {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 100'000'000)},
                                                      QStringLiteral("отстъпка"));
    QCOMPARE(note.error, QString());
    // The sale and its storno add two rows, numbers 9 and 10, and cancel out in the totals. The
    // row count and the sums are thereby tested apart.
    const qint64 small = b.document(QStringLiteral("ФА"), b.bgPlain, {goodsLine(QStringLiteral("Мостра"), 1'000'000, 50'000'000)}, 12);
    QCOMPARE(b.service().storno(small, QDate(2026, 3, 13)).error, QString());
    QVERIFY(acquisition > 0);

    const VatService vat = b.vat();
    const VatLedger sales = vat.salesLedger(2026, 3);
    QStringList codes;
    for (const VatLedgerRow &r : sales.rows)
        codes << QString::number(r.no) + QLatin1Char(' ') + r.docCode;
    // Rows follow the document dates and are numbered from 1. The extra parentheses keep the
    // commas inside the braces from being read as separators of macro arguments; the same is done
    // in later comparisons.
    QCOMPARE(codes, (QStringList{"1 01", "2 01", "3 01", "4 01", "5 01", "6 09", "7 09", "8 03", "9 01", "10 03"}));
    // Sale 1 000,00 + 20 %; 200,00 + 9 %; export 300,00; ВОД 500,00; service 80,00; ВОП 400,00 + 20 %;
    // ОН 250,00 + 20 %; credit note −100,00 − 20 %; a sale of 50,00 + 20 % and its storno.
    QCOMPARE(sales.totals, amounts({{9, 100000 + 20000 + 30000 + 50000 + 40000 + 25000 - 10000},
                                    {10, 20000 + 1800 + 8000 + 5000 - 2000},
                                    {11, 100000 - 10000},
                                    {12, 20000 - 2000},
                                    {13, 40000},
                                    {14, 25000},
                                    {15, 8000 + 5000},
                                    {17, 20000},
                                    {18, 1800},
                                    {19, 30000},
                                    {20, 50000},
                                    {22, 8000}}));
    QCOMPARE(sales.rows.at(7).amounts, amounts({{9, -10000}, {10, -2000}, {11, -10000}, {12, -2000}}));

    const VatLedger purchases = vat.purchaseLedger(2026, 3);
    QCOMPARE(purchases.rows.size(), 4);
    QCOMPARE(purchases.rows.at(2).number, QStringLiteral("0000000123"));
    // The purchase rows are the two protocols of days 7 and 8 followed by the two invoices of days
    // 9 and 10, so index 3 is the БДК one.
    QCOMPARE(purchases.rows.at(3).amounts, amounts({{9, 7200}}));
    QCOMPARE(purchases.totals, amounts({{9, 7200}, {10, 40000 + 25000 + 15000}, {11, 8000 + 5000 + 3000}}));

    const VatReturn r = vat.vatReturn(2026, 3);
    QCOMPARE(r.salesRows, 10);
    QCOMPARE(r.purchaseRows, 4);
    QCOMPARE(r.coefficient, Decimal{});
    // Cell 12 joins the bases of both protocols, 40000 + 25000 = 65000, and cell 22 their VAT,
    // 8000 + 5000 = 13000. That VAT is also part of the credit of 16000, so it cancels out in cell
    // 50, which is left with 32800 − 16000 = 16800.
    QCOMPARE(r.cells, cells({{"01", 255000}, {"20", 32800}, {"11", 90000}, {"21", 18000}, {"12", 65000},
                             {"22", 13000}, {"13", 20000}, {"24", 1800}, {"14", 30000}, {"15", 50000},
                             {"17", 8000}, {"30", 7200}, {"31", 80000}, {"41", 16000}, {"40", 16000},
                             {"50", 32800 - 16000}}));
    // The VAT charged is the sum of its parts.
    QCOMPARE(r.cell(QStringLiteral("20")),
             r.cell(QStringLiteral("21")) + r.cell(QStringLiteral("22")) + r.cell(QStringLiteral("24")));

    // The ledger side comes from VAT entries and the account side from journal lines. They can
    // agree at 32800 only if the credit note and the storno reduce both sides alike.
    const VatCheck check = vat.check(2026, 3);
    QCOMPARE(check.ledgerVat, Money{32800});
    QCOMPARE(check.accountVat, Money{32800});
    QCOMPARE(check.ledgerCredit, Money{16000});
    QCOMPARE(check.accountCredit, Money{16000});
    QCOMPARE(check.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));

    // Austria is expected first although its sale is a day later than the German one, so the rows
    // do not follow document order. The American export gives no row, and neither does the
    // acquisition from the German partner.
    QCOMPARE(vat.vies(2026, 3),
             (QList<ViesRow>{ViesRow{QStringLiteral("ATU12345678"), QStringLiteral("Wien GmbH"), {}, {}, Money{8000}},
                             ViesRow{QStringLiteral("DE123456789"), QStringLiteral("Гама"), Money{50000}, {}, {}}}));
    // April holds nothing.
    QVERIFY(vat.salesLedger(2026, 4).rows.isEmpty());
    QVERIFY(vat.purchaseLedger(2026, 4).totals.isEmpty());
}

// Each row names a deal and the exact columns it must fill in either ledger. An empty map means
// the deal must not appear in that ledger at all.
void TestVatReturn::ledgerColumns_data()
{
    QTest::addColumn<QString>("deal");
    QTest::addColumn<Amounts>("sales");
    QTest::addColumn<Amounts>("purchases");
    // Base 10 000, VAT 2 000 cents (none for deals without a rate).
    QTest::newRow("20") << "20" << amounts({{9, 10000}, {10, 2000}, {11, 10000}, {12, 2000}}) << Amounts{};
    // Columns 9 and 10 are expected to exist with zero: the base appears in column 24 but is not
    // counted in the taxable total. Д140 below differs, since its base is counted in column 9 as
    // well.
    QTest::newRow("ОСВ") << "ОСВ" << amounts({{9, 0}, {10, 0}, {24, 10000}}) << Amounts{};
    QTest::newRow("ТРИ") << "ТРИ" << amounts({{9, 0}, {10, 0}, {25, 10000}}) << Amounts{};
    QTest::newRow("Д140") << "Д140" << amounts({{9, 10000}, {10, 0}, {21, 10000}}) << Amounts{};
    QTest::newRow("ВОП") << "ВОП" << amounts({{9, 10000}, {10, 2000}, {13, 10000}, {15, 2000}})
                         << amounts({{10, 10000}, {11, 2000}});
    // Base and VAT are joined here, 10000 + 2000 = 12000, whereas ГКР below shows only its VAT of
    // 2000 and no base.
    QTest::newRow("БДК") << "БДК" << Amounts{} << amounts({{9, 12000}});
    QTest::newRow("ЧДК") << "ЧДК" << Amounts{} << amounts({{12, 10000}, {13, 2000}});
    QTest::newRow("ТРП") << "ТРП" << Amounts{} << amounts({{15, 10000}});
    QTest::newRow("ГКР") << "ГКР" << Amounts{} << amounts({{14, 2000}});
}

void TestVatReturn::ledgerColumns()
{
    QFETCH(QString, deal);
    QFETCH(Amounts, sales);
    QFETCH(Amounts, purchases);
    VatMonth b;
    // This list has to match the data rows. A new taxed deal missing from it would be entered with
    // zero VAT and a zero rate.
    const bool taxed = QStringList{"20", "ВОП", "БДК", "ЧДК", "ГКР"}.contains(deal);
    b.entryDocument(entryOf(deal, 10000, taxed ? 2000 : 0));
    // A draft and an entry of another month stay out.
    VatService{b.d(), {}}.setEntries(b.draft(), {entryOf(deal, 500, 0)});
    // The document is dated 20 March but its entry belongs to April, so the ledger must select by
    // the entry's period and not by the document's date.
    b.entryDocument(entryOf(deal, 700, 0, QStringLiteral("2026-04")));

    const VatLedger s = b.vat().salesLedger(2026, 3);
    // The empty case is handled apart because `first()` must not be called on an empty list. With
    // a single row in the month, the totals must equal that row.
    QCOMPARE(s.rows.isEmpty() ? Amounts{} : s.rows.first().amounts, sales);
    QCOMPARE(s.totals, sales);
    const VatLedger p = b.vat().purchaseLedger(2026, 3);
    QCOMPARE(p.rows.isEmpty() ? Amounts{} : p.rows.first().amounts, purchases);
}

void TestVatReturn::ledgerCodesAndNumbers()
{
    VatMonth b;
    // The date of each document below is one day after the previous one, which fixes the order of
    // the rows compared at the end.
    const qint64 invoice = b.post(b.draft(QStringLiteral("ФА"), QStringLiteral("sell"), 20), {entryOf("20", 1000, 200)},
                                  QStringLiteral("F-1"));
    // If the type is already in the books it is left untouched; otherwise it is added so that a
    // draft of it can be made.
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                              "VALUES ('ДИ', 'Дебитно известие', 'sell', 'Продажби', 'auto')"));
    b.post(b.draft(QStringLiteral("ДИ"), QStringLiteral("sell"), 21), {entryOf("20", 500, 100)}, QStringLiteral("D-1"));
    // A customs declaration keeps its number in the note reason; a protocol of cash accounting names its invoice.
    VatEntry customs = entryOf("ПДК", 3000, 600);
    // A code set on the entry takes precedence over the one derived from the document type: this
    // МО is listed as 07 and the next one as 91.
    customs.docCode = QStringLiteral("07");
    const qint64 declaration = b.draft(QStringLiteral("МО"), QStringLiteral("order"), 22);
    b.db->exec(QStringLiteral("UPDATE documents SET note_reason = '26BG001' WHERE id = ?"), {declaration});
    b.post(declaration, {customs}, QStringLiteral("M-1"));
    VatEntry cash = entryOf("20", 400, 80);
    cash.docCode = QStringLiteral("91");
    const qint64 protocol = b.draft(QStringLiteral("МО"), QStringLiteral("order"), 23);
    // The link makes the ledger print the invoice's number F-1 in place of the protocol's own P-1,
    // so F-1 is expected twice, under codes 01 and 91.
    b.db->exec(QStringLiteral("UPDATE documents SET related_doc_id = ? WHERE id = ?"), {invoice, protocol});
    b.post(protocol, {cash}, QStringLiteral("P-1"));
    const qint64 vop = b.post(b.draft(QStringLiteral("ПР"), QStringLiteral("vop"), 24), {entryOf("ВОП", 100, 20)},
                              QStringLiteral("V-1"));
    const qint64 storno = b.draft(QStringLiteral("СТ"), QStringLiteral("storno"), 25);
    // The storno is listed with code 03 and its own number in both ledgers, because the ВОП entry
    // it reverses stands in both.
    b.db->exec(QStringLiteral("UPDATE documents SET storno_of = ? WHERE id = ?"), {vop, storno});
    b.post(storno, {entryOf("ВОП", -100, -20)}, QStringLiteral("S-1"));

    QStringList rows;
    for (const VatLedgerRow &r : b.vat().salesLedger(2026, 3).rows)
        rows << r.docCode + QLatin1Char(' ') + r.number;
    QCOMPARE(rows, (QStringList{"01 F-1", "02 D-1", "91 F-1", "09 V-1", "03 S-1"}));
    rows.clear();
    for (const VatLedgerRow &r : b.vat().purchaseLedger(2026, 3).rows)
        rows << r.docCode + QLatin1Char(' ') + r.number;
    QCOMPARE(rows, (QStringList{"07 26BG001", "09 V-1", "03 S-1"}));
}

// An entry outside the return shows in its ledger, in no total and in no cell; one such entry takes its whole row out.
void TestVatReturn::outsideTheReturn()
{
    // The days 20, 25 and 26 fix the row order, so indexes 0 and 1 are the excluded documents and
    // index 2 is the counted one.
    VatMonth b;
    VatEntry waiting = entryOf("20", 10000, 2000);
    waiting.inReturn = false;
    b.entryDocument(waiting);
    // The second entry is fit for the return on its own. Sharing a document with a waiting entry
    // excludes it too, though its 3000 still shows in column 17 of the row.
    b.post(b.draft(QStringLiteral("МО"), QStringLiteral("order"), 25), {waiting, entryOf("09", 3000, 270)});
    b.entryDocument(entryOf("20", 500, 100), 26);

    const VatLedger sales = b.vat().salesLedger(2026, 3);
    QCOMPARE(sales.rows.size(), 3);
    QVERIFY(!sales.rows.at(0).inReturn);
    QVERIFY(!sales.rows.at(1).inReturn);
    QCOMPARE(sales.rows.at(1).amounts.value(17), Money{3000});
    QCOMPARE(sales.totals, amounts({{9, 500}, {10, 100}, {11, 500}, {12, 100}}));
    const VatReturn r = b.vat().vatReturn(2026, 3);
    // The row count includes the excluded rows, while the cells take in the last document alone: 3
    // rows, but 500 in cell 01.
    QCOMPARE(r.salesRows, 3);
    QCOMPARE(r.cell(QStringLiteral("01")), Money{500});
    QCOMPARE(r.cell(QStringLiteral("13")), Money{0});
}

void TestVatReturn::viesRows()
{
    VatMonth b;
    const qint64 french = b.partnerOf(QStringLiteral("Paris SA"), QStringLiteral("FR"), QStringLiteral("FR11111111111"));
    const qint64 italian = b.partnerOf(QStringLiteral("Roma Srl"), QStringLiteral("IT"), {});
    b.db->exec(QStringLiteral("UPDATE partners SET eik = 'IT0099' WHERE id = ?"), {italian});
    // The partner is set by SQL before posting, because the draft helper offers no way to choose
    // one.
    const auto sell = [&](qint64 partnerId, const QString &deal, qint64 base) {
        const qint64 id = b.draft(QStringLiteral("ФА"), QStringLiteral("sell"));
        b.db->exec(QStringLiteral("UPDATE documents SET partner_id = ? WHERE id = ?"), {partnerId, id});
        b.post(id, {entryOf(deal, base, 0)});
    };
    sell(french, QStringLiteral("ВОД"), 50000);
    sell(french, QStringLiteral("ТРИ"), 7000);
    // Amounts of one partner are netted by kind: goods 50000 − 20000 = 30000, while the 7000 of
    // ТРИ stays in a field of its own.
    sell(french, QStringLiteral("ВОД"), -20000);
    // Goods cancelled by a note of the same month leave no row.
    sell(italian, QStringLiteral("ВОД"), 500);
    sell(italian, QStringLiteral("ВОД"), -500);
    // An ordinary taxed sale to a partner from another EU country must not create a VIES row.
    sell(b.german, QStringLiteral("20"), 9000);
    QCOMPARE(b.vat().vies(2026, 3),
             QList<ViesRow>{(ViesRow{QStringLiteral("FR11111111111"), QStringLiteral("Paris SA"), Money{30000}, Money{7000}, {}})});
    QVERIFY(b.vat().vies(2026, 2).isEmpty());
}

// A service of March reversed in April and goods of April to the same partner: the return's cells 15 and 17 cancel,
// the partner is still declared, and VIES.TXT has its row with the totals of the rows.
void TestVatReturn::viesCancelledAcrossColumns()
{
    VatMonth b;
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    // Goes through the document service, unlike the helper in `viesRows`, so the storno has a real
    // document to reverse. Every sale here is 80,00, that is 8000 cents.
    const auto sell = [&](const QString &what, const QString &deal, const QDate &day) {
        DocumentInput in = invoice(b.german, {goodsLine(what, 1'000'000, 80'000'000, 0, deal)}, day);
        in.typeCode = QStringLiteral("ФА");
        const SavedDocument saved = b.service().save(in, true);
        if (!saved.error.isEmpty())
            qWarning("%s", qPrintable(saved.error));
        return saved.id;
    };
    const qint64 consulting = sell(QStringLiteral("Консултация"), QStringLiteral("У21"), QDate(2026, 3, 3));
    QVERIFY(consulting > 0);
    // The storno is dated in April, so its −8000 belongs to the April return although the service
    // was sold in March.
    QCOMPARE(b.service().storno(consulting, QDate(2026, 4, 10)).error, QString());
    QVERIFY(sell(QStringLiteral("Машина"), QStringLiteral("ВОД"), QDate(2026, 4, 15)) > 0);

    const VatService vat = b.vat();
    const VatReturn april = vat.vatReturn(2026, 4);
    QCOMPARE(april.cell(QStringLiteral("15")), Money{8000});
    QCOMPARE(april.cell(QStringLiteral("17")), Money{-8000});
    // The partner's amounts add up to 8000 − 8000 = 0, yet the row must stay. Dropping rows by
    // their sum would lose it; in `viesRows` the Italian partner vanishes because its only column
    // is zero.
    QCOMPARE(vat.vies(2026, 4),
             QList<ViesRow>{(ViesRow{QStringLiteral("DE123456789"), QStringLiteral("Гама"), Money{8000}, {}, Money{-8000}})});

    CompanyInfo company;
    company.name = QStringLiteral("Тест Трейд ООД");
    company.eik = QStringLiteral("175074752");
    company.vatNumber = QStringLiteral("BG175074752");
    company.address = QStringLiteral("ул. Шипка 6, София");
    CompanyService(b.d()).insertCompany(company);
    const NapSubmitter submitter = test::sofiaSubmitter(QStringLiteral("Иван Петров"));
    QCOMPARE(CompanyAdmin(b.d(), QStringLiteral("Иван Петров")).setSubmitter(submitter).error, QString());
    // The folder and the files written to it are removed when this object goes out of scope.
    QTemporaryDir folder;
    const NapExport written = writeNapFiles(vat, 2026, 4, folder.path());
    QCOMPARE(written.error, QString());
    QVERIFY(written.written.contains(QStringLiteral("VIES.TXT")));
    QFile file(folder.filePath(QStringLiteral("VIES.TXT")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting at LF leaves the CR at the end of each record, which is why the expected texts
    // below end in \r.
    const QList<QByteArray> records = file.readAll().split('\n');
    QCOMPARE(records.size(), 6); // VHR, VDR, VTR, TTR, one VIR and the empty rest after the last CR LF
    QCOMPARE(records.at(0), QByteArray("VHR04/2026    1\r"));
    // All supplies 80,00 − 80,00; goods 80,00.
    QCOMPARE(records.at(3), QByteArray("TTR        0.00       80.00\r"));
    // The 59 characters fit a tag of 3, a row number of 5, a VAT number padded to 15 and three
    // right-aligned amounts of 12. Whatever follows them in the record is not compared.
    QCOMPARE(records.at(4).left(59), QByteArray("VIR    1DE123456789           80.00        0.00      -80.00"));
}

void TestVatReturn::partialCredit_data()
{
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<qint64>("coefficient"); // -1: no row for the year
    QTest::addColumn<qint64>("credit");
    // The coefficient is in millionths: 750'000 is 0.75, and 2000 × 0.75 = 1500.
    QTest::newRow("three quarters") << qint64(2000) << qint64(750'000) << qint64(1500);
    // 2001 × 0.5 = 1000.5 cents, which must become 1001.
    QTest::newRow("half a cent rounds up") << qint64(2001) << qint64(500'000) << qint64(1001);
    QTest::newRow("no coefficient") << qint64(2000) << qint64(-1) << qint64(0);
}

void TestVatReturn::partialCredit()
{
    QFETCH(qint64, vat);
    QFETCH(qint64, coefficient);
    QFETCH(qint64, credit);
    VatMonth b;
    // For −1 nothing is inserted, so the year has no row at all, which is a different case from a
    // stored coefficient of zero.
    if (coefficient >= 0)
        b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, ?)"), {coefficient});
    b.entryDocument(entryOf("ЧДК", 10000, vat));
    const VatReturn r = b.vat().vatReturn(2026, 3);
    QCOMPARE(r.cell(QStringLiteral("32")), Money{10000});
    QCOMPARE(r.cell(QStringLiteral("42")), Money{vat});
    QCOMPARE(r.cell(QStringLiteral("40")), Money{credit});
    // The month has no sales VAT, so the whole partial credit turns into tax to refund.
    QCOMPARE(r.cell(QStringLiteral("60")), Money{credit});
    // A missing row must be reported as coefficient 0; `max` turns the marker −1 into that value.
    QCOMPARE(r.coefficient, Decimal{std::max<qint64>(coefficient, 0)});
}

void TestVatReturn::refund()
{
    VatMonth b;
    b.entryDocument(entryOf("20", 10000, 2000));
    b.entryDocument(entryOf("ПДК", 5000, 1000));
    VatReturn r = b.vat().vatReturn(2026, 3);
    // VAT of 2000 less credit of 1000 leaves 1000 to pay; the helper then expects the same 1000 in
    // cell 71.
    QCOMPARE(r.cells, cells({{"01", 10000}, {"20", 2000}, {"11", 10000}, {"21", 2000}, {"31", 5000}, {"41", 1000},
                             {"40", 1000}, {"50", 1000}}));
    // The second purchase raises the credit to 7000 and turns the result round: 2000 − 7000 gives
    // 5000 to refund, and cell 50 must drop to zero, not go negative.
    b.entryDocument(entryOf("ПДК", 30000, 6000));
    r = b.vat().vatReturn(2026, 3);
    QCOMPARE(r.cell(QStringLiteral("50")), Money{0});
    QCOMPARE(r.cell(QStringLiteral("60")), Money{7000 - 2000});
}

void TestVatReturn::checkMessage()
{
    // The first pair is the VAT charged and the second the credit, each with the ledger's figure
    // before the account's.
    VatCheck c{Money{100}, Money{100}, Money{50}, Money{50}};
    QCOMPARE(c.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    c.accountCredit = Money{123456};
    // Only the part that differs is named. Thousands are grouped with a no-break space, so an
    // ordinary space in the expected text would not match.
    QCOMPARE(c.message(), QStringLiteral("Несъответствие — данъчен кредит: дневник 0,50, сметка 4531 1\u00A0234,56"));
    c.accountVat = Money{0};
    // When both parts differ, the VAT charged comes first and a semicolon separates the two.
    QCOMPARE(c.message(), QStringLiteral("Несъответствие — начислен ДДС: дневник 1,00, сметка 4532 0,00; данъчен кредит: "
                                         "дневник 0,50, сметка 4531 1\u00A0234,56"));

    // An entry written without its journal lines leaves the accounts behind the ledger.
    VatMonth b;
    b.entryDocument(entryOf("20", 10000, 2000));
    const VatCheck month = b.vat().check(2026, 3);
    QCOMPARE(month.ledgerVat, Money{2000});
    QCOMPARE(month.accountVat, Money{0});
    QVERIFY(!month.agrees());
}

void TestVatReturn::checkOfReversedClose_data()
{
    QTest::addColumn<bool>("reverse");
    // A red storno repeats the accounts with negative amounts; the other kind swaps debit and
    // credit and keeps the amounts positive. The flag selects between them through the
    // `storno_reverse` setting.
    QTest::newRow("red storno") << false;
    QTest::newRow("storno by reverse entry") << true;
}

// The month's close takes the tax off the accounts on their other sides, and its storno, of either kind, puts it
// back there: neither reaches the turnover the ledgers are checked against.
void TestVatReturn::checkOfReversedClose()
{
    QFETCH(bool, reverse);
    VatMonth b;
    // The closing entry below posts to 4538, so the account is added first.
    b.account(QStringLiteral("4538"), QStringLiteral("active_passive"));
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    // Sale 1 000,00 + 200,00; purchase 500,00 + 100,00.
    const OpResult sale =
        b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 100000), true);
    QCOMPARE(sale.error, QString());
    const OpResult purchase = b.service().save(
        PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 50000, QStringLiteral("П-1")),
        true);
    QCOMPARE(purchase.error, QString());
    // Confirms the starting point: the sale credits 4532 with 20000 and the purchase debits 4531
    // with 10000. The later comparison with the turnovers means something only if these lines
    // exist.
    QVERIFY(b.codes(sale.id).contains(QStringLiteral("411/4532 20000")));
    QVERIFY(b.codes(purchase.id).contains(QStringLiteral("4531/401 10000")));
    DocumentInput close;
    close.typeCode = QStringLiteral("МО");
    close.date = QDate(2026, 3, 31);
    close.basis = QStringLiteral("Приключване на ДДС за 03.2026");
    // The 20000 on 4532 is cleared in two halves: 10000 against the credit on 4531 and 10000 as
    // tax to pay on 4538.
    const QList<EntryLine> lines{
        posted(QStringLiteral("4532"), QStringLiteral("4531"), 10000, QStringLiteral("Приспаднат данъчен кредит")),
        posted(QStringLiteral("4532"), QStringLiteral("4538"), 10000, QStringLiteral("ДДС за внасяне"))};
    const OpResult closed = b.service().saveLines(close, lines, true);
    QCOMPARE(closed.error, QString());
    const OpResult storno = b.service().storno(closed.id, QDate(2026, 3, 31));
    QCOMPARE(storno.error, QString());
    QCOMPARE(b.codes(storno.id), reverse ? (QStringList{"4531/4532 10000", "4538/4532 10000"})
                                         : (QStringList{"4532/4531 -10000", "4532/4538 -10000"}));

    // The storno by reverse entry credits 4532 with another 20000 and debits 4531 with another
    // 10000. Plain turnovers would then read 40000 and 20000, so the check has to leave the storno
    // of the close out.
    const VatCheck check = b.vat().check(2026, 3);
    QCOMPARE(check.ledgerVat, Money{20000});
    QCOMPARE(check.accountVat, Money{20000});
    QCOMPARE(check.ledgerCredit, Money{10000});
    QCOMPARE(check.accountCredit, Money{10000});
    QCOMPARE(check.message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

void TestVatReturn::filing()
{
    VatMonth b;
    const VatService vat = b.vat();
    const QString user = QStringLiteral("Иван Петров");
    // Month 13 is refused as a period before anything is marked.
    QCOMPARE(vat.setFiled(2026, 13, true, user).error, QStringLiteral("Невалиден период."));
    QCOMPARE(vat.setFiled(2026, 3, false, user).error, QStringLiteral("Периодът не е отбелязан като подаден."));

    // A draft with VAT in the month stops the mark.
    const qint64 draft = b.draft();
    // Two entries on a single draft: the message must count one document, not two entries.
    VatService{b.d(), {}}.setEntries(draft, {entryOf("20", 500, 100), entryOf("09", 500, 45)});
    QCOMPARE(vat.setFiled(2026, 3, true, user).error,
             QStringLiteral("В периода има 1 чернова с ДДС. Осчетоводете я или я изтрийте."));
    // An empty list removes the entries. The draft itself stays in March, and without VAT it no
    // longer blocks the filing.
    VatService{b.d(), {}}.setEntries(draft, {});

    const qint64 sale = b.entryDocument(entryOf("20", 10000, 2000));
    QCOMPARE(vat.setFiled(2026, 3, true, user).error, QString());
    QVERIFY(vat.isFiled(2026, 3));
    QCOMPARE(b.lastRecord().action, QStringLiteral("ДДС за 03.2026 е отбелязан като подаден в НАП"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("vat_period"));
    QCOMPARE(vat.setFiled(2026, 3, true, user).error, QStringLiteral("Периодът вече е отбелязан като подаден."));
    // The filed month's entries no longer change.
    QVERIFY(!errorOf([&] { b.db->exec(QStringLiteral("UPDATE vat_entries SET deal_code = '09' WHERE document_id = ?"), {sale}); })
                 .isEmpty());
    // The statement above went around the service with plain SQL and was refused as well. Here the
    // service gives its own message naming the period, even though the new deal equals the present
    // one.
    QCOMPARE(vat.reclassify(sale, QStringLiteral("20"), user).error, QStringLiteral("Данъчният период 03.2026 е подаден в НАП."));

    // April has no entries and can still be filed. It is marked so that March has a later filed
    // period behind it; the marks must then be removed from the latest back.
    QCOMPARE(vat.setFiled(2026, 4, true, user).error, QString());
    QCOMPARE(vat.setFiled(2026, 3, false, user).error, QStringLiteral("Има по-късен подаден период. Отменете първо него."));
    QCOMPARE(vat.setFiled(2026, 4, false, user).error, QString());
    QCOMPARE(vat.setFiled(2026, 3, false, user).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Отменено е отбелязването на ДДС за 03.2026 като подаден"));
    QVERIFY(!vat.isFiled(2026, 3));
    // Removing a mark keeps the row and empties `filed_at`, so March and April both remain as
    // unfiled periods.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM vat_periods WHERE filed_at IS NULL")), 2);

    // Without the right the mark stays as it was.
    const QString refusal = vat.setFiled(2026, 3, true, b.auditor()).error;
    QVERIFY(refusal.startsWith(QStringLiteral("Нямате право за това действие")));
    QVERIFY(!vat.isFiled(2026, 3));
}

void TestVatReturn::filedNote()
{
    VatMonth b;
    QCOMPARE(b.vat().filedNote(2026, 3), QString());
    // The rows are inserted directly to fix the time of filing, which the expected text depends
    // on. The note shows the date and leaves out the hour.
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES "
                              "(2026, 3, '2026-04-10T09:15:00', 'ivan'), (2026, 4, '2026-05-12T10:00:00', NULL)"));
    QCOMPARE(b.vat().filedNote(2026, 3), QStringLiteral("подадена на 10.04.2026 от ivan"));
    // A NULL user is not an error: the text simply ends after the preposition and its space.
    QCOMPARE(b.vat().filedNote(2026, 4), QStringLiteral("подадена на 12.05.2026 от "));
}

void TestVatReturn::calendar_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QStringList>("deadlines"); // date and period
    // These two deadlines for the year 2025 are expected in every row below, even with a negative
    // number of months, so they do not depend on the monthly range.
    const QStringList annual2026{"2026-06-30 2025", "2026-09-30 2025"};
    // 14.03.2026 is a Saturday, 14.06.2026 a Sunday; 25.04.2026 a Saturday, 14.04.2026 follows no holiday;
    // 25.05.2026 is the Monday off for 24 May, a Sunday. The first quarter's declaration under чл. 55 ЗДДФЛ and its
    // tax are due by the end of April, a Thursday.
    QTest::newRow("three months from 2 March")
        << QDate(2026, 3, 2) << 3
        << (QStringList{"2026-03-16 02.2026", "2026-03-25 02.2026", "2026-04-14 03.2026", "2026-04-27 03.2026",
                        "2026-04-30 I тр. 2026", "2026-05-14 04.2026", "2026-05-26 04.2026", "2026-06-15 05.2026",
                        "2026-06-25 05.2026"} +
            annual2026);
    // With 0 months only the starting month is covered. The deadline for 02.2026 on 16 March is
    // already past on the 20th, while the one on the 25th is still ahead.
    QTest::newRow("a past deadline of the month is dropped")
        << QDate(2026, 3, 20) << 0 << (QStringList{"2026-03-25 02.2026"} + annual2026);
    QTest::newRow("negative months") << QDate(2026, 3, 20) << -1 << annual2026;
}

void TestVatReturn::calendar()
{
    QFETCH(QDate, from);
    QFETCH(int, months);
    QFETCH(QStringList, deadlines);
    VatMonth b;
    QStringList got;
    // Titles are left out of the comparison, so two deadlines sharing a date and period would show
    // up as equal strings.
    for (const TaxDeadline &d : b.vat().calendar(from, months))
        got << isoDate(d.date) + QLatin1Char(' ') + d.period;
    // Deadlines of one day have no order among themselves.
    got.sort();
    deadlines.sort();
    QCOMPARE(got, deadlines);
}

void TestVatReturn::calendarDays()
{
    VatMonth b;
    // All values start on 1 January 2026. Replacing lets a test set the same key again, as is done
    // several times below.
    const auto set = [&](const QString &key, const QString &value) {
        b.db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES (?, '2026-01-01', ?)"),
                   {key, value});
    };
    // The title prefix separates the VAT deadline from others of the same period. If none matches,
    // the empty result makes the comparison fail with a readable difference.
    const auto vatDay = [&](const QString &period) {
        for (const TaxDeadline &d : b.vat().calendar(QDate(2026, 1, 1), 12)) {
            if (d.period == period && d.title.startsWith(QStringLiteral("Справка")))
                return isoDate(d.date);
        }
        return QString();
    };
    set(QStringLiteral("calendar.vat_day"), QStringLiteral("31"));
    // VAT for March is due in April, which has 30 days, so day 31 is cut down to the month's last
    // day.
    QCOMPARE(vatDay(QStringLiteral("03.2026")), QStringLiteral("2026-04-30"));
    // Both adjustments apply in turn: 31 is cut to 28 February, and the weekend then pushes the
    // date into the next month, to Monday 2 March.
    QCOMPARE(vatDay(QStringLiteral("01.2026")), QStringLiteral("2026-03-02")); // 28 February is a Saturday
    set(QStringLiteral("calendar.vat_day"), QStringLiteral("32"));
    // A day no month can have is not cut to the month's end like 31; the default of the 14th is
    // used. Text that is not a number gives the same result.
    QCOMPARE(vatDay(QStringLiteral("03.2026")), QStringLiteral("2026-04-14"));
    set(QStringLiteral("calendar.vat_day"), QStringLiteral("abc"));
    QCOMPARE(vatDay(QStringLiteral("03.2026")), QStringLiteral("2026-04-14"));
    // An extra non-working Monday moves a Saturday deadline to Tuesday.
    set(QStringLiteral("calendar.vat_day"), QStringLiteral("14"));
    set(QStringLiteral("calendar.extra_nonworking"), QStringLiteral("2026-03-16"));
    // 14 March is a Saturday and the 16th is now taken as well, so the search for a working day
    // has to pass over three days.
    QCOMPARE(vatDay(QStringLiteral("02.2026")), QStringLiteral("2026-03-17"));

    const auto corporate = [&] {
        for (const TaxDeadline &d : b.vat().calendar(QDate(2026, 1, 1), 12)) {
            if (d.period == QLatin1String("2025") && d.title.startsWith(QStringLiteral("Годишна")))
                return isoDate(d.date);
        }
        return QString();
    };
    set(QStringLiteral("calendar.corporate_return"), QStringLiteral("02-30"));
    // 30 February does not exist, so the value is ignored and the default of 30 June stands; it is
    // not moved to the end of February.
    QCOMPARE(corporate(), QStringLiteral("2026-06-30"));
    set(QStringLiteral("calendar.corporate_return"), QStringLiteral("07-15"));
    QCOMPARE(corporate(), QStringLiteral("2026-07-15"));
}

// The tests need no windows, so the generated main uses an application object without a GUI. The
// class is declared in a source file, which is why its moc output is included below it.
QTEST_GUILESS_MAIN(TestVatReturn)
#include "tst_vatreturn.moc"
