// The income statement with the costs by their nature, worked out by hand from the journals of small companies that
// trade, make products and sell materials and an asset; with the cash of the cash-flow statement against the balance
// sheet in both columns.

#include "productionfixture.h"
#include "statementlines.h"

#include "core/assetsets.h"
#include "core/doctypes.h"
#include "core/ledgersets.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/documents.h"
#include "services/receivables.h"
#include "services/settingvalues.h"
#include "services/stock.h"
#include "services/statementforms.h"
#include "services/warehousing.h"

using namespace tuvel;
using namespace tuvel::test::production;

namespace {

const ReportRange Year2025{QDate(2025, 1, 1), QDate(2025, 12, 31)};

void check(const OpResult &r)
{
    if (!r.ok())
        qFatal("%s", qPrintable(r.error));
}

// The bakery's chart with the accounts of products sold (701), assets sold (705), materials sold (706), other
// revenue and costs (709, 609), an asset (204, 241), work in progress (310), labour (604) and cash (501) opened at 8 000,00 against the
// capital (101). Goods A on 304, the material M on 302 and the product P on 303, made of 2 M a piece.
struct Works : Plant {
    qint64 a = 0;
    qint64 m = 0;
    qint64 p = 0;
    qint64 partnerId = 0;

    Works()
    {
        for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"101", "passive"}, {"204", "active"}, {"241", "passive"}, {"310", "active"}, {"501", "active"},
                 {"603", "expense"}, {"604", "expense"}, {"609", "expense"}, {"701", "income"}, {"705", "income"},
                 {"706", "income"}, {"709", "income"}})
            account(QString::fromLatin1(code), QString::fromLatin1(kind), QString::fromLatin1(code).left(1));
        opening(QStringLiteral("501"), 800000);
        opening(QStringLiteral("101"), -800000);
        a = goods(QStringLiteral("A"));
        m = goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
        p = goods(QStringLiteral("P"), QStringLiteral("average"), {}, QStringLiteral("303"));
        partnerId = partner(QStringLiteral("Контрагент"));
    }

    void opening(const QString &account, qint64 cents) const
    {
        db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                "VALUES (?, 2025, ?)"),
                 {account, cents});
    }
    void incomeAccount(qint64 item, const QString &account) const
    {
        db->exec(QStringLiteral("UPDATE stock_items SET income_account = ? WHERE id = ?"), {account, item});
    }
    // A posted memorial order of one line, or a purchase of a service onto the stock.
    qint64 journal(const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                   bool purchase = false) const
    {
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                   "VALUES (?, ?, ?)"),
                                    {purchase ? doctype::PurchaseInvoice : doctype::Memorial,
                                     purchase ? QStringLiteral("buy") : QStringLiteral("order"), isoDate(date)})
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, ?, ?, ?)"),
                 {doc, debit, credit, cents});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                 {QString::number(doc), doc});
        return doc;
    }
    // A posted invoice of one line: an item's (quantity in thousandths, price in cents), or a line on an account.
    qint64 invoice(const QString &type, qint64 item, qint64 quantity, qint64 price, const QDate &date,
                   const QString &account = {})
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerId = partnerId;
        if (type != doctype::SalesInvoice)
            in.number = QStringLiteral("Д-%1").arg(date.dayOfYear() * 10 + item);
        DocLine line;
        line.itemId = item;
        line.description = item > 0 ? QString() : QStringLiteral("Продажба на машина");
        line.account = account;
        line.quantity = Decimal{quantity * 1000};
        line.price = Decimal{price * 10000};
        in.lines = {line};
        const OpResult r = DocumentService(d(), User, PostingAccounts{}).save(in, true);
        check(r);
        return r.id;
    }
    // A 10 × 20,00 bought and 4 sold at 50,00, the receivable impaired on 609 against 491 by the amount.
    OpResult impairedSale(qint64 cents)
    {
        account(QStringLiteral("491"), QStringLiteral("passive"), QStringLiteral("4"));
        buy(a, 10'000, 2000);
        const qint64 sale = sell(a, 4'000, 5000);
        const OpResult r = ReceivablesService{d(), User}.impair(QStringLiteral("doc:%1").arg(sale), Money{cents},
                                                               Day.addDays(10), QStringLiteral("609"),
                                                               QStringLiteral("491"), QStringLiteral("709"), true);
        check(r);
        return r;
    }
    qint64 buy(qint64 item, qint64 quantity, qint64 price, const QDate &date = Day)
    {
        return invoice(doctype::PurchaseInvoice, item, quantity, price, date);
    }
    qint64 sell(qint64 item, qint64 quantity, qint64 price, const QDate &date = Day.addDays(3))
    {
        return invoice(doctype::SalesInvoice, item, quantity, price, date);
    }
    // An order on 310 for 2 P: 4 M issued, the labour charged from 604, and the order closed.
    void make(qint64 labour = 0)
    {
        const qint64 order = open(recipe(p, 1000, {{m, 2000, 0}}), 2000, Day.addDays(1), QStringLiteral("310"));
        check(prod().issueMaterials(order, Day.addDays(1), {}));
        if (labour > 0) {
            journal(Day.addDays(1), QStringLiteral("604"), QStringLiteral("421"), labour);
            check(prod().chargeCost(order, Day.addDays(1), QStringLiteral("Труд"), Money{labour},
                                    QStringLiteral("604")));
        }
        check(prod().complete(order, Day.addDays(2), 2000, true, {}, {}));
    }
    // The register's asset on 204: 1 200,00 less 200,00 of depreciation at the end of 2024.
    qint64 asset()
    {
        opening(QStringLiteral("204"), 120000);
        opening(QStringLiteral("241"), -20000);
        opening(QStringLiteral("101"), -100000);
        FixedAsset f;
        f.inventoryNo = QStringLiteral("М1");
        f.name = QStringLiteral("Машина");
        f.commissionedOn = QDate(2024, 1, 1);
        f.cost = Money{120000};
        f.rate = Decimal{15'000'000};
        f.taxRate = f.rate;
        f.openingAccumulated = Money{20000};
        f.openingTaxAccumulated = Money{20000};
        f.openingUntil = QDate(2024, 12, 1);
        const OpResult r = AssetService{d(), User}.save(f);
        check(r);
        return r.id;
    }
};

using Lines = test::StatementLines;
using test::linesOf;

// The lines and details, and the profit or loss, that are not 0.
Lines shownLines(const FormStatement &pl)
{
    Lines shown;
    for (const FormLine &l : pl.lines) {
        const bool result = l.code == QLatin1String("14400") || l.code == QLatin1String("19200");
        if ((l.kind == QLatin1String("line") || l.kind == QLatin1String("detail") || result) && l.current.cents != 0)
            shown.insert(l.code, l.current.cents);
    }
    return shown;
}

} // namespace

class TestIncomeStatement : public QObject {
    Q_OBJECT

private slots:
    void companiesByHand_data();
    void companiesByHand();
    void cashOfLastYearWithItsBooks();
    void workInProgressAfterReset();
    void impairmentsByHand_data();
    void impairmentsByHand();
    void costsOfTheirNature_data();
    void costsOfTheirNature();
    void impairmentReversedNextYear_data();
    void impairmentReversedNextYear();
    void correctionsOfAnEarlierYear_data();
    void correctionsOfAnEarlierYear();
    void detailOfADetail();
    void salesAccountOfAnItem_data();
    void salesAccountOfAnItem();
};

// Each company from its journal of 2025, with no books of 2024. The income statement's lines not named are 0; the
// cash at the end of the year is 8 000,00 and what came in, at the end of 2024 what 2025 opened with.
//   goods: A 10 × 20,00 bought (304/401 200,00), 4 sold at 50,00 (411/702 200,00; 702/304 80,00), the supplier's
//     credit note of 20,00 takes 4/10 of it off the goods sold (304/702 8,00), a landed cost of 5,00 adds 4/10
//     (702/304 2,00): 15120 200,00, their book value 80 − 8 + 2 = 74,00 on 10500 and 10510, profit 126,00.
//   products: 4 M × 4,00 bought (302/401 16,00), issued to the order (310/302 16,00), 2 P made (303/310 16,00) and
//     sold at 20,00 (411/701 40,00; 701/303 16,00): 15110 40,00 gross, the material consumed 16,00 on 10210, the
//     stocks of products and work in progress 0 at both ends (10100 and 15200 0), profit 24,00. Held instead:
//     15110 0, 10210 16,00, the stocks grown by 16,00 on 15200, profit 0. With 4,00 of labour (604/421, then
//     310/604) the labour stays on 10310 and the products held grow by 20,00. The 2 P of the year's opening (303
//     16,00) sold so: the stocks fell by 16,00 on 10100, profit 24,00.
//   materials: 5 M × 4,00 bought (302/401 20,00), sold at 6,00 (411/706 30,00; 706/302 20,00): 15400 30,00 with
//     15420 30,00 in it, 10500 20,00 with 10510 20,00 in it, profit 10,00.
//   asset: 204 1 200,00 less 200,00, disposed as sold on 20.01 (241/204 200,00; 609/204 1 000,00), invoiced at
//     1 500,00 on 705 (411/705 1 500,00, 411/4532 300,00) and paid in cash (501/411 1 800,00): 15400 and 15430
//     1 500,00, 10500 and 10510 1 000,00, profit 500,00; the cash 9 800,00. Invoiced on the other incomes (709)
//     instead, nothing tells it an asset's sale: 15400 1 500,00, 15430 nothing.
//   count: A 10 × 20,00 and M 5 × 4,00 bought, 11 A counted (304/709 20,00), 4 M counted (609/302 4,00): 15400
//     20,00, 10500 4,00, profit 16,00; neither is a sale.
//   gift: an asset received free (204/709 600,00): 15400 600,00, profit 600,00.
//   made: material bought (302/401 100,00) and consumed (601/302 100,00), its cost moved into the products (303/601
//     100,00) and the product put into an asset (204/303 100,00): 10210 100,00 and 15300 100,00, the stocks of
//     products 0 at both ends, result 0. Of an order: the 2 P made as above (16,00 of M) put into an asset (204/303
//     16,00): 10210 16,00 and 15300 16,00, result 0.
void TestIncomeStatement::companiesByHand_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<qint64>("cash");
    QTest::newRow("goods with a landed cost and a supplier's note")
        << "goods" << "15120 200,00; 15100 200,00; 10500 74,00; 10510 74,00; 14400 126,00" << qint64(800000);
    // Goods or materials sold through 701: their cost is the book value of what was sold, as on 702.
    QTest::newRow("goods sold on 701")
        << "goods on 701" << "15110 200,00; 15100 200,00; 10500 80,00; 10510 80,00; 14400 120,00" << qint64(800000);
    QTest::newRow("materials sold on 701")
        << "materials on 701" << "15110 30,00; 15100 30,00; 10500 20,00; 10510 20,00; 14400 10,00" << qint64(800000);
    QTest::newRow("products made and sold on 701")
        << "sold on 701" << "15110 40,00; 15100 40,00; 10210 16,00; 10200 16,00; 14400 24,00" << qint64(800000);
    QTest::newRow("products made and sold with no income account")
        << "sold" << "15110 40,00; 15100 40,00; 10210 16,00; 10200 16,00; 14400 24,00" << qint64(800000);
    QTest::newRow("products of the opening sold")
        << "opening sold" << "15110 40,00; 15100 40,00; 10100 16,00; 14400 24,00" << qint64(800000);
    QTest::newRow("products made and held") << "held" << "10210 16,00; 10200 16,00; 15200 16,00" << qint64(800000);
    QTest::newRow("products made with labour and held")
        << "labour" << "10210 16,00; 10200 16,00; 10310 4,00; 10300 4,00; 15200 20,00" << qint64(800000);
    QTest::newRow("materials sold on 706")
        << "materials on 706" << "15400 30,00; 15420 30,00; 10500 20,00; 10510 20,00; 14400 10,00" << qint64(800000);
    QTest::newRow("materials sold with no income account")
        << "materials" << "15400 30,00; 15420 30,00; 10500 20,00; 10510 20,00; 14400 10,00" << qint64(800000);
    QTest::newRow("an asset sold with its book value on 609")
        << "asset" << "15400 1500,00; 15430 1500,00; 10500 1000,00; 10510 1000,00; 14400 500,00" << qint64(980000);
    QTest::newRow("an asset sold, invoiced on the other incomes")
        << "asset on 709" << "15400 1500,00; 10500 1000,00; 10510 1000,00; 14400 500,00" << qint64(980000);
    QTest::newRow("a count surplus and shortage") << "count" << "15400 20,00; 10500 4,00; 14400 16,00"
                                                  << qint64(800000);
    QTest::newRow("an asset received free") << "gift" << "15400 600,00; 14400 600,00" << qint64(800000);
    QTest::newRow("an asset made of the company's products")
        << "made" << "10210 100,00; 10200 100,00; 15300 100,00" << qint64(800000);
    QTest::newRow("an asset made of the products of an order")
        << "made of an order" << "10210 16,00; 10200 16,00; 15300 16,00" << qint64(800000);
}

void TestIncomeStatement::companiesByHand()
{
    QFETCH(QString, company);
    QFETCH(QString, lines);
    QFETCH(qint64, cash);
    Works w;
    if (company == QLatin1String("goods")) {
        const qint64 delivery = w.buy(w.a, 10'000, 2000);
        w.sell(w.a, 4'000, 5000);
        ReceivedNote n;
        n.number = QStringLiteral("КИ-1");
        n.issued = n.received = Day.addDays(4);
        n.base = Money{2000};
        n.reason = QStringLiteral("отстъпка");
        check(DocumentService(w.d(), User, PostingAccounts{}).receivedNote(delivery, n));
        const qint64 freight = w.journal(Day.addDays(5), QStringLiteral("304"), QStringLiteral("401"), 500, true);
        check(Warehousing{w.d(), User}.spreadCosts(freight, delivery, false));
    } else if (company == QLatin1String("goods on 701")) {
        w.incomeAccount(w.a, QStringLiteral("701"));
        w.buy(w.a, 10'000, 2000);
        w.sell(w.a, 4'000, 5000);
    } else if (company.startsWith(QLatin1String("sold")) || company == QLatin1String("held")
               || company == QLatin1String("labour") || company == QLatin1String("made of an order")) {
        if (company == QLatin1String("sold on 701"))
            w.incomeAccount(w.p, QStringLiteral("701"));
        w.buy(w.m, 4'000, 400);
        w.make(company == QLatin1String("labour") ? 400 : 0);
        if (company.startsWith(QLatin1String("sold")))
            w.sell(w.p, 2'000, 2000);
        if (company == QLatin1String("made of an order"))
            w.journal(Day.addDays(3), QStringLiteral("204"), QStringLiteral("303"), 1600);
    } else if (company == QLatin1String("opening sold")) {
        w.opening(QStringLiteral("303"), 1600);
        w.opening(QStringLiteral("101"), -1600);
        w.move(w.p, 2'000, 1600, QDate(2024, 12, 31));
        w.sell(w.p, 2'000, 2000);
    } else if (company.startsWith(QLatin1String("materials"))) {
        if (company == QLatin1String("materials on 706") || company == QLatin1String("materials on 701"))
            w.incomeAccount(w.m, company.right(3));
        w.buy(w.m, 5'000, 400);
        w.sell(w.m, 5'000, 600);
    } else if (company.startsWith(QLatin1String("asset"))) {
        const qint64 machine = w.asset();
        const QDate sold(2025, 1, 20);
        check(AssetLife{w.d(), User}.dispose(machine, sold, assetdisposal::Sale, QStringLiteral("609"), true));
        w.invoice(doctype::SalesInvoice, 0, 1'000, 150000, sold,
                  company == QLatin1String("asset") ? QStringLiteral("705") : QStringLiteral("709"));
        w.journal(sold.addDays(5), QStringLiteral("501"), QStringLiteral("411"), 180000);
    } else if (company == QLatin1String("count")) {
        w.buy(w.a, 10'000, 2000);
        w.buy(w.m, 5'000, 400);
        const Warehousing wh{w.d(), User};
        check(wh.count(Day.addDays(1), w.a, 1, 0, 11'000, QStringLiteral("609"), QStringLiteral("709")));
        check(wh.count(Day.addDays(1), w.m, 1, 0, 4'000, QStringLiteral("609"), QStringLiteral("709")));
    } else if (company == QLatin1String("gift")) {
        w.journal(Day, QStringLiteral("204"), QStringLiteral("709"), 60000);
    } else if (company == QLatin1String("made")) {
        w.journal(Day, QStringLiteral("302"), QStringLiteral("401"), 10000);
        w.journal(Day.addDays(1), QStringLiteral("601"), QStringLiteral("302"), 10000);
        w.journal(Day.addDays(1), QStringLiteral("303"), QStringLiteral("601"), 10000);
        w.journal(Day.addDays(2), QStringLiteral("204"), QStringLiteral("303"), 10000);
    }

    const StatementForms forms{w.d(), User, false};
    const FormStatement pl = forms.incomeStatement(Year2025);
    QCOMPARE(pl.unmapped, QStringList());
    for (const FormLine &l : pl.lines)
        QCOMPARE(l.previous.cents, qint64(0));
    const Lines shown = shownLines(pl);
    QCOMPARE(shown, linesOf(lines));

    const FormStatement bs = forms.balanceSheet(Year2025);
    QCOMPARE(bs.amount(QStringLiteral("05600")), forms.netResult(pl, false));
    const CashFlow cf = forms.cashFlow(Year2025);
    QVERIFY(cf.line(QStringLiteral("61580")));
    QCOMPARE(cf.line(QStringLiteral("61580"))->inflow.cents, cash);
    QCOMPARE(bs.amount(QStringLiteral("03400")).cents, cash);
    QCOMPARE(cf.line(QStringLiteral("61580"))->inflowPrevious.cents, qint64(800000));
    QCOMPARE(bs.previous(QStringLiteral("03400")).cents, qint64(800000));
}

// The impairments of 2025 on their own lines, each moved off 609's line 10500 with the rest of 609 left there:
//   asset: the machine (1 000,00 of book value) impaired by 400,00 on 30.06 (609/204): 10412 400,00 in 10410 and
//     10400, loss 400,00.
//   receivable: goods A 10 × 20,00 bought, 4 sold at 50,00 (411/702 200,00 + 40,00 VAT; 702/304 80,00), the
//     receivable impaired by 100,00 (609/491): 15120 200,00, 10500 and 10510 80,00, 10420 100,00 in 10400, profit
//     20,00; the impairment reversed by a storno in the year, profit 120,00.
//   goods: A 10 × 20,00 written down by 30,00 (609/304) and M 5 × 4,00 bought with 4 counted (609/302 4,00): 10420
//     30,00 in 10400, 10500 4,00, loss 34,00.
void TestIncomeStatement::impairmentsByHand_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("lines");
    QTest::newRow("an asset impaired") << "asset" << "10412 400,00; 10410 400,00; 10400 400,00; 19200 400,00";
    QTest::newRow("a receivable impaired")
        << "receivable"
        << "15120 200,00; 15100 200,00; 10500 80,00; 10510 80,00; 10420 100,00; 10400 100,00; 14400 20,00";
    QTest::newRow("a receivable impaired and reversed")
        << "receivable reversed" << "15120 200,00; 15100 200,00; 10500 80,00; 10510 80,00; 14400 120,00";
    QTest::newRow("goods written down beside a shortage")
        << "goods" << "10420 30,00; 10400 30,00; 10500 4,00; 19200 34,00";
}

void TestIncomeStatement::impairmentsByHand()
{
    QFETCH(QString, company);
    QFETCH(QString, lines);
    Works w;
    DocumentService documents(w.d(), User, PostingAccounts{});
    if (company == QLatin1String("asset")) {
        const qint64 machine = w.asset();
        check(AssetLife{w.d(), User}.revalue(machine, QDate(2025, 6, 30), Money{-40000}, QStringLiteral("609"), true));
    } else if (company.startsWith(QLatin1String("receivable"))) {
        const OpResult down = w.impairedSale(10000);
        if (company == QLatin1String("receivable reversed"))
            check(documents.storno(down.id, Day.addDays(20)));
    } else if (company == QLatin1String("goods")) {
        w.buy(w.a, 10'000, 2000);
        w.buy(w.m, 5'000, 400);
        const Warehousing wh{w.d(), User};
        check(wh.writeDown(Day.addDays(1), w.a, Money{3000}, QStringLiteral("609"), true));
        check(wh.count(Day.addDays(1), w.m, 1, 0, 4'000, QStringLiteral("609"), QStringLiteral("709")));
    }

    const StatementForms forms{w.d(), User, false};
    const FormStatement pl = forms.incomeStatement(Year2025);
    QCOMPARE(pl.unmapped, QStringList());
    const Lines shown = shownLines(pl);
    QCOMPARE(shown, linesOf(lines));
}

// The costs that reach the products, their work in progress or an asset made by the company straight from an
// account that is no cost: the result ties to the books' (classes 6 and 7, the balance sheet's 05600) and the costs
// stand by their nature beside the change of the stocks, as far as a row of the mapping names their nature.
//   subcontractor: 4 M × 4,00 bought (302/401 16,00) and issued to the order on 310 (310/302 16,00), a
//     subcontractor's 10,00 charged to it (310/401), 2 P made (303/310 26,00) and held. The books' result 0. No row
//     says what 401 gave: it stays out of the change as out of the costs, 10210 16,00, 15200 16,00, and 401 is
//     named unmapped; with a row "401 consumed 10220": 10220 10,00 and 15200 26,00.
//   depreciation: the same with 4,00 of depreciation charged from 241 (310/241) instead: 15200 16,00 with 241
//     unmapped; with a row "241 consumed 10411": 10411 4,00 and 15200 20,00.
//   asset: 10 M × 4,00 bought (302/401 40,00) and issued to the asset under construction (207/302 40,00), labour
//     of 50,00 booked (604/421) and moved onto it (207/604), a contractor's 300,00 for it (207/401) and the asset
//     put into use (204/207 390,00): 10210 40,00, 10310 50,00, 15300 90,00, result 0.
//   returned: the 10 M (40,00) issued to the asset under construction (207/302) and 10,00 of them returned unused
//     (302/207): 10210 and 15300 30,00, result 0. A supplier's credit note of 10,00 to their purchase instead
//     (302/401 -10,00, then 302/207 10,00 for the materials gone to the asset): the same, 207 holding 30,00.
//   surplus: building materials bought straight onto the site (207/401 100,00) and a surplus of 20,00 taken to the
//     store (302/207): no issue put them on, nothing on the lines. With the 10 M (40,00) issued to the site as well
//     and 50,00 taken to the store: the return takes back the 40,00 issued at most, nothing on the lines.
//   moved back: labour of 50,00 (604/421) moved onto the asset under construction (207/604) and 20,00 of it back
//     (604/207): 10310 50,00, 15300 30,00, loss 20,00. Labour of 1 000,00 moved onto the asset under construction,
//     800,00 of the site put into use (204/207) and 1 500,00 of another asset's labour of an earlier year taken back
//     from the assets in use (604/204): the site's own work stays, 10310 2 500,00, 15300 1 000,00, loss 1 500,00.
//   improved: the register's asset improved by labour of 50,00 booked (604/421) and moved onto it (204/604): 10310
//     and 15300 50,00, result 0. Labour paid in cash (604/501 50,00), moved onto it and back (204/604, 604/204
//     50,00): 10310 50,00, loss 50,00. Its depreciation booked against it (603/204 100,00) and corrected
//     (204/603 100,00): nothing on the lines.
//   deferred: 120,00 of deferred costs (651/401) moved onto the asset under construction (207/651): 651 is no cost,
//     nothing on the lines, result 0.
//   on credit: with a row "401 consumed 10220", an asset bought on credit (204/401 1 000,00) and a contractor's
//     300,00 on 207 (207/401): purchases, nothing on the lines.
//   clearing: with rows for 241 and 401, the register's asset's 600,00 of depreciation cleared (241/204) and a
//     supplier's note of 200,00 on it (401/204): nothing on the lines.
//   goods: 10 A × 70,00 bought (304/401) and put into use as an asset (204/304 700,00): nothing on the lines.
//   revalued: the asset revalued by 500,00 against the other costs (204/609): 10500 −500,00, profit 500,00.
//   recovered: materials of 150,00 taken from the asset (302/204): nothing on the lines. The 10 M (40,00) issued
//     to the asset in use (204/302) and 10,00 of them taken back (302/204): 10210 and 15300 30,00, result 0; issued
//     to the asset under construction (207/302), the site put into use (204/207 40,00) and another asset's materials
//     of an earlier year, 50,00, taken back from the assets in use (302/204): 10210 and 15300 40,00, result 0.
//   written down: the 2 P of the order of 4 M (16,00) written down by 6,00 (609/303): 10210 16,00, 15200 16,00,
//     10420 6,00, loss 6,00; the write-down reversed by a storno in the year: 10210 16,00, 15200 16,00, result 0.
void TestIncomeStatement::costsOfTheirNature_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("rows"); // "account line" of rows of the measure "consumed" added to the mapping
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("unmapped");
    QTest::newRow("a subcontractor's service put into the products")
        << "subcontractor" << "" << "10210 16,00; 10200 16,00; 15200 16,00" << QStringList{QStringLiteral("401")};
    QTest::newRow("a subcontractor's service, its nature mapped")
        << "subcontractor" << "401 10220" << "10210 16,00; 10220 10,00; 10200 26,00; 15200 26,00" << QStringList{};
    QTest::newRow("depreciation put into the products")
        << "depreciation" << "" << "10210 16,00; 10200 16,00; 15200 16,00" << QStringList{QStringLiteral("241")};
    QTest::newRow("depreciation, its nature mapped")
        << "depreciation" << "241 10411"
        << "10210 16,00; 10200 16,00; 10411 4,00; 10410 4,00; 10400 4,00; 15200 20,00" << QStringList{};
    QTest::newRow("materials and labour put into an asset under construction")
        << "asset" << "" << "10210 40,00; 10200 40,00; 10310 50,00; 10300 50,00; 15300 90,00" << QStringList{};
    QTest::newRow("materials returned unused from an asset under construction")
        << "returned" << "" << "10210 30,00; 10200 30,00; 15300 30,00" << QStringList{};
    QTest::newRow("a supplier's credit note on materials issued to an asset under construction")
        << "noted" << "" << "10210 30,00; 10200 30,00; 15300 30,00" << QStringList{};
    QTest::newRow("a surplus of materials bought onto the site taken to the store")
        << "surplus" << "" << "" << QStringList{};
    QTest::newRow("materials issued to the site taken back with a surplus")
        << "surplus and issued" << "" << "" << QStringList{};
    QTest::newRow("labour moved onto an asset under construction and partly back")
        << "moved back" << "" << "10310 50,00; 10300 50,00; 15300 30,00; 19200 20,00" << QStringList{};
    QTest::newRow("labour moved onto one asset, another's of an earlier year taken back from those in use")
        << "moved back in use" << "" << "10310 2500,00; 10300 2500,00; 15300 1000,00; 19200 1500,00" << QStringList{};
    QTest::newRow("labour moved onto an asset in use")
        << "improved" << "" << "10310 50,00; 10300 50,00; 15300 50,00" << QStringList{};
    QTest::newRow("labour moved onto an asset in use and back")
        << "improved and back" << "" << "10310 50,00; 10300 50,00; 19200 50,00" << QStringList{};
    QTest::newRow("depreciation booked against an asset in use and corrected")
        << "depreciation corrected" << "" << "" << QStringList{};
    QTest::newRow("products written down")
        << "written down" << "" << "10210 16,00; 10200 16,00; 10420 6,00; 10400 6,00; 15200 16,00; 19200 6,00"
        << QStringList{};
    QTest::newRow("products written down and the write-down reversed")
        << "written down and reversed" << "" << "10210 16,00; 10200 16,00; 15200 16,00" << QStringList{};
    QTest::newRow("deferred costs moved onto an asset under construction")
        << "deferred" << "" << "" << QStringList{};
    QTest::newRow("assets bought on credit, the supplier's consumption mapped")
        << "on credit" << "401 10220" << "" << QStringList{};
    QTest::newRow("depreciation and a supplier's note cleared on an asset")
        << "clearing" << "241 10411; 401 10220" << "" << QStringList{};
    QTest::newRow("goods put into use as an asset") << "goods" << "" << "" << QStringList{};
    QTest::newRow("an asset revalued against a cost account")
        << "revalued" << "" << "10500 -500,00; 14400 500,00" << QStringList{};
    QTest::newRow("materials taken from an asset") << "recovered" << "" << "" << QStringList{};
    QTest::newRow("materials issued to an asset in use and partly taken back")
        << "issued in use" << "" << "10210 30,00; 10200 30,00; 15300 30,00" << QStringList{};
    QTest::newRow("materials issued to one asset, another's of an earlier year taken back from those in use")
        << "issued and put into use" << "" << "10210 40,00; 10200 40,00; 15300 40,00" << QStringList{};
}

void TestIncomeStatement::costsOfTheirNature()
{
    QFETCH(QString, company);
    QFETCH(QString, rows);
    QFETCH(QString, lines);
    QFETCH(QStringList, unmapped);
    Works w;
    for (const QString &row : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        w.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                  "VALUES ('PL', ?, 'consumed', ?)"),
                   {row.trimmed().section(QLatin1Char(' '), 0, 0), row.trimmed().section(QLatin1Char(' '), 1, 1)});
    if (company == QLatin1String("asset")) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        w.buy(w.m, 10'000, 400);
        check(StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {}, QStringLiteral("207")));
        w.journal(Day.addDays(1), QStringLiteral("604"), QStringLiteral("421"), 5000);
        w.journal(Day.addDays(1), QStringLiteral("207"), QStringLiteral("604"), 5000);
        w.journal(Day.addDays(2), QStringLiteral("207"), QStringLiteral("401"), 30000, true);
        w.journal(Day.addDays(3), QStringLiteral("204"), QStringLiteral("207"), 39000);
    } else if (company == QLatin1String("returned") || company == QLatin1String("noted")) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        const qint64 delivery = w.buy(w.m, 10'000, 400);
        check(StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {}, QStringLiteral("207")));
        if (company == QLatin1String("returned")) {
            w.journal(Day.addDays(2), QStringLiteral("302"), QStringLiteral("207"), 1000);
        } else {
            ReceivedNote n;
            n.number = QStringLiteral("КИ-1");
            n.issued = n.received = Day.addDays(2);
            n.base = Money{1000};
            n.reason = QStringLiteral("отстъпка");
            check(DocumentService(w.d(), User, PostingAccounts{}).receivedNote(delivery, n));
            QCOMPARE(w.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM ledger_lines WHERE debit_code = "
                                                 "'302' AND credit_code = '207'"))
                         .toLongLong(),
                     qint64(1000));
        }
    } else if (company.startsWith(QLatin1String("surplus"))) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        w.journal(Day, QStringLiteral("207"), QStringLiteral("401"), 10000, true);
        qint64 back = 2000;
        if (company.endsWith(QLatin1String("issued"))) {
            w.buy(w.m, 10'000, 400);
            check(StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {}, QStringLiteral("207")));
            back = 5000;
        }
        w.journal(Day.addDays(2), QStringLiteral("302"), QStringLiteral("207"), back);
    } else if (company.startsWith(QLatin1String("moved back"))) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        const bool inUse = company.endsWith(QLatin1String("in use"));
        const qint64 labour = inUse ? 100000 : 5000;
        w.journal(Day, QStringLiteral("604"), QStringLiteral("421"), labour);
        w.journal(Day, QStringLiteral("207"), QStringLiteral("604"), labour);
        if (inUse)
            w.journal(Day.addDays(1), QStringLiteral("204"), QStringLiteral("207"), 80000);
        w.journal(Day.addDays(2), QStringLiteral("604"), inUse ? QStringLiteral("204") : QStringLiteral("207"),
                  inUse ? 150000 : 2000);
    } else if (company.startsWith(QLatin1String("issued"))) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        w.buy(w.m, 10'000, 400);
        const bool built = company.endsWith(QLatin1String("put into use"));
        check(StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {},
                                              built ? QStringLiteral("207") : QStringLiteral("204")));
        if (built)
            w.journal(Day.addDays(2), QStringLiteral("204"), QStringLiteral("207"), 4000);
        w.journal(Day.addDays(3), QStringLiteral("302"), QStringLiteral("204"), built ? 5000 : 1000);
    } else if (company == QLatin1String("deferred")) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        w.account(QStringLiteral("651"), QStringLiteral("active"), QStringLiteral("6"));
        w.journal(Day, QStringLiteral("651"), QStringLiteral("401"), 12000, true);
        w.journal(Day.addDays(1), QStringLiteral("207"), QStringLiteral("651"), 12000);
    } else if (company == QLatin1String("on credit")) {
        w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
        w.journal(Day, QStringLiteral("204"), QStringLiteral("401"), 100000, true);
        w.journal(Day, QStringLiteral("207"), QStringLiteral("401"), 30000, true);
    } else if (company == QLatin1String("goods")) {
        w.buy(w.a, 10'000, 7000);
        w.journal(Day.addDays(1), QStringLiteral("204"), QStringLiteral("304"), 70000);
    } else if (company == QLatin1String("clearing") || company == QLatin1String("revalued")
               || company == QLatin1String("recovered") || company.startsWith(QLatin1String("improved"))
               || company == QLatin1String("depreciation corrected")) {
        w.asset();
        if (company == QLatin1String("improved")) {
            w.journal(Day, QStringLiteral("604"), QStringLiteral("421"), 5000);
            w.journal(Day, QStringLiteral("204"), QStringLiteral("604"), 5000);
        } else if (company == QLatin1String("improved and back")) {
            w.journal(Day, QStringLiteral("604"), QStringLiteral("501"), 5000);
            w.journal(Day, QStringLiteral("204"), QStringLiteral("604"), 5000);
            w.journal(Day.addDays(1), QStringLiteral("604"), QStringLiteral("204"), 5000);
        } else if (company == QLatin1String("depreciation corrected")) {
            w.journal(Day, QStringLiteral("603"), QStringLiteral("204"), 10000);
            w.journal(Day.addDays(1), QStringLiteral("204"), QStringLiteral("603"), 10000);
        } else if (company == QLatin1String("clearing")) {
            w.journal(Day, QStringLiteral("241"), QStringLiteral("204"), 60000);
            w.journal(Day, QStringLiteral("401"), QStringLiteral("204"), 20000, true);
        } else if (company == QLatin1String("revalued")) {
            w.journal(Day, QStringLiteral("204"), QStringLiteral("609"), 50000);
        } else {
            w.journal(Day, QStringLiteral("302"), QStringLiteral("204"), 15000);
        }
    } else {
        w.buy(w.m, 4'000, 400);
        const qint64 order = w.open(w.recipe(w.p, 1000, {{w.m, 2000, 0}}), 2000, Day.addDays(1), QStringLiteral("310"));
        check(w.prod().issueMaterials(order, Day.addDays(1), {}));
        if (company == QLatin1String("subcontractor"))
            check(w.prod().chargeCost(order, Day.addDays(1), QStringLiteral("Ишлеме"), Money{1000},
                                      QStringLiteral("401")));
        if (company == QLatin1String("depreciation"))
            check(w.prod().chargeCost(order, Day.addDays(1), QStringLiteral("Амортизация"), Money{400},
                                      QStringLiteral("241")));
        check(w.prod().complete(order, Day.addDays(2), 2000, true, {}, {}));
        if (company.startsWith(QLatin1String("written down"))) {
            const OpResult down =
                Warehousing{w.d(), User}.writeDown(Day.addDays(3), w.p, Money{600}, QStringLiteral("609"), true);
            check(down);
            if (company.endsWith(QLatin1String("reversed")))
                check(DocumentService(w.d(), User, PostingAccounts{}).storno(down.id, Day.addDays(4)));
        }
    }

    const StatementForms forms{w.d(), User, false};
    const FormStatement pl = forms.incomeStatement(Year2025);
    QCOMPARE(pl.unmapped, unmapped);
    const Lines shown = shownLines(pl);
    QCOMPARE(shown, linesOf(lines));
    const FormStatement bs = forms.balanceSheet(Year2025);
    QCOMPARE(bs.amount(QStringLiteral("05600")), forms.netResult(pl, false));
    if (company == QLatin1String("returned") || company == QLatin1String("noted"))
        QCOMPARE(bs.amount(QStringLiteral("02240")).cents, qint64(3000));
}

void TestIncomeStatement::impairmentReversedNextYear_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("other");  // 2025's 10500
    QTest::addColumn<qint64>("result"); // 2025's profit, negative for a loss
    QTest::newRow("goods, red storno") << "goods" << false << qint64(3000) << qint64(0) << qint64(-3000);
    QTest::newRow("goods, reverse entry") << "goods" << true << qint64(3000) << qint64(0) << qint64(-3000);
    QTest::newRow("a receivable, red storno") << "receivable" << false << qint64(10000) << qint64(8000) << qint64(2000);
    QTest::newRow("a receivable, reverse entry") << "receivable" << true << qint64(10000) << qint64(8000)
                                                 << qint64(2000);
}

// A write-down of 2025 (A's 30,00 on 609) or the impairment of the receivable of the sale above (100,00) reversed on
// 10.02.2026: 2026 takes it back from 10420 and shows it as profit, 10500 0; 2025's column keeps it, 10500 holding
// only the goods sold (80,00).
void TestIncomeStatement::impairmentReversedNextYear()
{
    QFETCH(QString, company);
    QFETCH(bool, reverse);
    QFETCH(qint64, cents);
    QFETCH(qint64, other);
    QFETCH(qint64, result);
    Works w;
    setSetting(w.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    OpResult down;
    if (company == QLatin1String("goods")) {
        w.buy(w.a, 10'000, 2000);
        down = Warehousing{w.d(), User}.writeDown(Day.addDays(1), w.a, Money{cents}, QStringLiteral("609"), true);
        check(down);
    } else {
        down = w.impairedSale(cents);
    }
    check(DocumentService(w.d(), User, PostingAccounts{}).storno(down.id, QDate(2026, 2, 10)));

    const FormStatement pl = StatementForms{w.d(), User, false}.incomeStatement({QDate(2026, 1, 1), QDate(2026, 12, 31)});
    QCOMPARE(pl.amount(QStringLiteral("10420")).cents, -cents);
    QCOMPARE(pl.amount(QStringLiteral("10400")).cents, -cents);
    QCOMPARE(pl.amount(QStringLiteral("10500")).cents, qint64(0));
    QCOMPARE(pl.amount(QStringLiteral("14400")).cents, cents);
    QCOMPARE(pl.previous(QStringLiteral("10420")).cents, cents);
    QCOMPARE(pl.previous(QStringLiteral("10400")).cents, cents);
    QCOMPARE(pl.previous(QStringLiteral("10500")).cents, other);
    QCOMPARE(pl.previous(QStringLiteral("14400")).cents - pl.previous(QStringLiteral("19200")).cents, result);
}

// What corrects in 2026 a figure of 2025, its issue or its sale, stands on 2026's line alone: an „of which“ line goes
// neither below nothing nor above the line it is part of, and what comes back from an asset beyond what 2026 put on it
// is on no line. The result of each year stays the books'.
//   materials sold: 10 M × 4,00 bought and sold at 6,00 on 706 in 2025 (411/706 60,00; 706/302 40,00), the supplier's
//     credit note of 10,00 on 10.02.2026 (302/706 10,00 for the goods gone): 2025 15400 and 15420 60,00, 10500 and
//     10510 40,00, profit 20,00; 2026 10500 −10,00 with 10510 0, profit 10,00.
//   note to an issue: the 10 M issued to the asset under construction in 2025 (207/302 40,00), the note in 2026
//     (302/207 10,00): 2025 10210 and 15300 40,00; 2026 nothing, result 0.
//   storno of an issue: that issue reversed by a red storno in 2026 (207/302 −40,00): 2026 nothing, result 0.
//   product back: 2 P made of 4 M (16,00) put into the asset in 2025 (204/303 16,00) and taken back to the store in
//     2026 (303/204 16,00): 2025 10210 and 15300 16,00; 2026 nothing, result 0.
//   revalued and sold: on 20.01.2025 the machine (1 000,00 of book value) sold on 705 at 1 500,00 (609/204
//     1 000,00) and written up by 600,00 against 609 (204/609): 15400 and 15430 1 500,00, 10500 400,00 and 10510 at
//     most that, 400,00, profit 1 100,00.
void TestIncomeStatement::correctionsOfAnEarlierYear_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("lines");    // of 2026
    QTest::addColumn<QString>("previous"); // of 2025
    QTest::newRow("a supplier's note after the year of the sale")
        << "materials sold" << "10500 -10,00; 14400 10,00"
        << "15400 60,00; 15420 60,00; 10500 40,00; 10510 40,00; 14400 20,00";
    QTest::newRow("a supplier's note after the year of an issue to an asset")
        << "note to an issue" << "" << "10210 40,00; 10200 40,00; 15300 40,00";
    QTest::newRow("an issue to an asset reversed after its year")
        << "storno of an issue" << "" << "10210 40,00; 10200 40,00; 15300 40,00";
    QTest::newRow("a product taken back from an asset after its year")
        << "product back" << "" << "10210 16,00; 10200 16,00; 15300 16,00";
    QTest::newRow("the book value sold above the other costs")
        << "revalued and sold" << "" << "15400 1500,00; 15430 1500,00; 10500 400,00; 10510 400,00; 14400 1100,00";
}

void TestIncomeStatement::correctionsOfAnEarlierYear()
{
    QFETCH(QString, company);
    QFETCH(QString, lines);
    QFETCH(QString, previous);
    Works w;
    w.account(QStringLiteral("207"), QStringLiteral("active"), QStringLiteral("2"));
    const QDate later(2026, 2, 10);
    DocumentService docs(w.d(), User, PostingAccounts{});
    if (company == QLatin1String("materials sold") || company == QLatin1String("note to an issue")) {
        const qint64 delivery = w.buy(w.m, 10'000, 400);
        if (company == QLatin1String("materials sold")) {
            w.incomeAccount(w.m, QStringLiteral("706"));
            w.sell(w.m, 10'000, 600);
        } else {
            check(StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {}, QStringLiteral("207")));
        }
        ReceivedNote n;
        n.number = QStringLiteral("КИ-1");
        n.issued = n.received = later;
        n.base = Money{1000};
        n.reason = QStringLiteral("отстъпка");
        check(docs.receivedNote(delivery, n));
    } else if (company == QLatin1String("storno of an issue")) {
        w.buy(w.m, 10'000, 400);
        const OpResult issue = StockService{w.d(), User}.issue(Day.addDays(1), w.m, 10'000, {}, QStringLiteral("207"));
        check(issue);
        check(docs.storno(issue.id, later));
    } else if (company == QLatin1String("product back")) {
        w.buy(w.m, 4'000, 400);
        w.make();
        w.journal(Day.addDays(3), QStringLiteral("204"), QStringLiteral("303"), 1600);
        w.journal(later, QStringLiteral("303"), QStringLiteral("204"), 1600);
    } else {
        const qint64 machine = w.asset();
        const QDate sold(2025, 1, 20);
        check(AssetLife{w.d(), User}.dispose(machine, sold, assetdisposal::Sale, QStringLiteral("609"), true));
        w.invoice(doctype::SalesInvoice, 0, 1'000, 150000, sold, QStringLiteral("705"));
        w.journal(sold.addDays(1), QStringLiteral("204"), QStringLiteral("609"), 60000);
    }

    // The books' result of a year: what classes 6 and 7 took on their credit less on their debit.
    const auto books = [&](int year) {
        return w.db
            ->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN substr(credit_code, 1, 1) IN ('6', '7') THEN "
                                    "amount_cents ELSE 0 END) - SUM(CASE WHEN substr(debit_code, 1, 1) IN ('6', '7') "
                                    "THEN amount_cents ELSE 0 END), 0) FROM ledger_lines "
                                    "WHERE doc_date BETWEEN ? AND ?"),
                     {QStringLiteral("%1-01-01").arg(year), QStringLiteral("%1-12-31").arg(year)})
            .toLongLong();
    };
    const StatementForms forms{w.d(), User, false};
    const FormStatement pl = forms.incomeStatement({QDate(2026, 1, 1), QDate(2026, 12, 31)});
    QCOMPARE(shownLines(pl), linesOf(lines));
    Lines before;
    for (const FormLine &l : pl.lines) {
        const bool result = l.code == QLatin1String("14400") || l.code == QLatin1String("19200");
        if ((l.kind == QLatin1String("line") || l.kind == QLatin1String("detail") || result) && l.previous.cents != 0)
            before.insert(l.code, l.previous.cents);
    }
    QCOMPARE(before, linesOf(previous));
    QCOMPARE(forms.netResult(pl, false).cents, books(2026));
    QCOMPARE(forms.netResult(pl, true).cents, books(2025));
}

// A detail of a detail is bound by that detail, not by the line: 7091 mapped to the other revenue (15400) and the
// financing (15410), 7092 to the other revenue and, mistakenly, to „от тях: от правителството“ (15411); 100,00 on 7091
// and 300,00 on 7092: 15400 400,00, 15410 100,00 and 15411 at most that, 100,00; profit 400,00.
void TestIncomeStatement::detailOfADetail()
{
    Works w;
    w.account(QStringLiteral("7091"), QStringLiteral("income"), QStringLiteral("7"));
    w.account(QStringLiteral("7092"), QStringLiteral("income"), QStringLiteral("7"));
    w.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES "
                              "('PL', '7091', 'net_credit', '15400'), ('PL', '7091', 'net_credit', '15410'), "
                              "('PL', '7092', 'net_credit', '15400'), ('PL', '7092', 'net_credit', '15411')"));
    w.journal(Day, QStringLiteral("501"), QStringLiteral("7091"), 10000);
    w.journal(Day, QStringLiteral("501"), QStringLiteral("7092"), 30000);
    const FormStatement pl = StatementForms{w.d(), User, false}.incomeStatement(Year2025);
    QCOMPARE(shownLines(pl), linesOf(QStringLiteral("15400 400,00; 15410 100,00; 15411 100,00; 14400 400,00")));
}

// With books of 2024 the comparison column is their end: 8 000,00 opened in 2024, 500,00 of other revenue taken in
// cash (501/709), 8 500,00 carried into 2025 (the result with the capital, to keep it short); in 2025 300,00 paid
// out (602/501): 8 200,00 at its end.
// An order on 308 left open at the end of the year: 25 M × 4,00 issued (308/302 100,00) and 25,00 of labour
// (604/421, then 308/604). The materials consumed 100,00 on 10210, the labour 25,00 on 10310, the work in progress
// grown by 125,00 on 15200 (result 0), and 125,00 on "Незавършено производство" (03120), before and after both
// forms' mappings are reset to the built-in ones.
void TestIncomeStatement::workInProgressAfterReset()
{
    Works w;
    w.account(QStringLiteral("308"), QStringLiteral("active"), QStringLiteral("30"));
    w.buy(w.m, 25'000, 400);
    const qint64 order = w.open(w.recipe(w.p, 1000, {{w.m, 25'000, 0}}), 1000, Day.addDays(1), QStringLiteral("308"));
    check(w.prod().issueMaterials(order, Day.addDays(1), {}));
    w.journal(Day.addDays(1), QStringLiteral("604"), QStringLiteral("421"), 2500);
    check(w.prod().chargeCost(order, Day.addDays(1), QStringLiteral("Труд"), Money{2500}, QStringLiteral("604")));

    // An order of an older build opened on the materials' 302 and one on the bank's 503: the reset maps neither as
    // work in progress, so 302 reads as materials and 503 as cash again.
    for (const char *account : {"302", "503"})
        w.db->exec(QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, "
                                  "planned_qty_milli, warehouse_id, wip_account, created_by) SELECT order_no || ?, "
                                  "recipe_id, item_id, order_date, planned_qty_milli, warehouse_id, ?, created_by "
                                  "FROM production_orders WHERE id = ?"),
                   {QString::fromLatin1(account), QString::fromLatin1(account), order});
    const StatementForms forms{w.d(), User, false};
    const Lines expected = linesOf(QStringLiteral("10210 100,00; 10200 100,00; 10310 25,00; 10300 25,00; 15200 125,00"));
    for (const bool reset : {false, true}) {
        if (reset) {
            check(forms.resetMap(stmtform::BalanceSheet));
            check(forms.resetMap(stmtform::IncomeStatement));
        }
        const FormStatement pl = forms.incomeStatement(Year2025);
        QCOMPARE(pl.unmapped, QStringList());
        QCOMPARE(shownLines(pl), expected);
        const FormStatement bs = forms.balanceSheet(Year2025);
        QCOMPARE(bs.amount(QStringLiteral("03120")), Money{12500});
        QCOMPARE(bs.amount(QStringLiteral("03110")), Money{});
    }
    QCOMPARE(w.db->scalar(QStringLiteral("SELECT COUNT(*) FROM form_map WHERE prefix IN ('302', '503')")).toLongLong(),
             0);
}

void TestIncomeStatement::cashOfLastYearWithItsBooks()
{
    Works w;
    w.db->exec(QStringLiteral("UPDATE opening_balances SET fiscal_year = 2024"));
    w.journal(QDate(2024, 6, 1), QStringLiteral("501"), QStringLiteral("709"), 50000);
    w.opening(QStringLiteral("501"), 850000);
    w.opening(QStringLiteral("101"), -850000);
    w.journal(Day, QStringLiteral("602"), QStringLiteral("501"), 30000);
    const StatementForms forms{w.d(), User, false};
    const CashFlow cf = forms.cashFlow(Year2025);
    const FormStatement bs = forms.balanceSheet(Year2025);
    QCOMPARE(cf.line(QStringLiteral("61570"))->inflow.cents, qint64(850000));
    QCOMPARE(cf.line(QStringLiteral("61580"))->inflow.cents, qint64(820000));
    QCOMPARE(bs.amount(QStringLiteral("03400")).cents, qint64(820000));
    QCOMPARE(cf.line(QStringLiteral("61570"))->inflowPrevious.cents, qint64(800000));
    QCOMPARE(cf.line(QStringLiteral("61580"))->inflowPrevious.cents, qint64(850000));
    QCOMPARE(bs.previous(QStringLiteral("03400")).cents, qint64(850000));
    QCOMPARE(forms.incomeStatement(Year2025).previous(QStringLiteral("15400")).cents, qint64(50000));
}

// The income account of a sale of an item that names none: by the stock account it is kept on, where the chart has
// that account.
void TestIncomeStatement::salesAccountOfAnItem_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<bool>("charted");
    QTest::addColumn<QString>("account");
    QTest::newRow("a product") << "303" << true << "701";
    QTest::newRow("a material") << "302" << true << "706";
    QTest::newRow("goods") << "304" << true << "702";
    QTest::newRow("a product, the chart without 701") << "303" << false << "702";
    QTest::newRow("a material, the chart without 706") << "302" << false << "702";
}

void TestIncomeStatement::salesAccountOfAnItem()
{
    QFETCH(QString, stock);
    QFETCH(bool, charted);
    QFETCH(QString, account);
    Works w;
    if (!charted)
        w.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code IN ('701', '706')"));
    const qint64 item = stock == QLatin1String("303") ? w.p : stock == QLatin1String("302") ? w.m : w.a;
    w.buy(item, 1'000, 400);
    const qint64 sale = w.sell(item, 1'000, 600);
    QCOMPARE(w.db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code, ' ') FROM "
                                         "(SELECT debit_code, credit_code FROM entries WHERE document_id = ? "
                                         "AND credit_code <> '4532' ORDER BY line_no)"),
                          {sale})
                 .toString(),
             QStringLiteral("411/%1 %1/%2").arg(account, stock));
    const StockService items{w.d(), User};
    QCOMPARE(items.salesAccount(stock), account);
}

QTEST_GUILESS_MAIN(TestIncomeStatement)
#include "tst_incomestatement.moc"
