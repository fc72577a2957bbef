// The income statement with the costs by their nature, worked out by hand from the journals of small companies that
// trade, make products and sell materials and an asset; with the cash of the cash-flow statement against the balance
// sheet in both columns.

#include "productionfixture.h"

#include "core/doctypes.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/documents.h"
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

// The bakery's chart with the accounts of products sold (701), materials sold (706), other revenue and costs (709,
// 609), an asset (204, 241), work in progress (310), labour (604) and cash (501) opened at 8 000,00 against the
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
                 {"603", "expense"}, {"604", "expense"}, {"609", "expense"}, {"701", "income"}, {"706", "income"},
                 {"709", "income"}})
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

} // namespace

class TestIncomeStatement : public QObject {
    Q_OBJECT

private slots:
    void cashOfLastYearWithItsBooks();
    void salesAccountOfAnItem_data();
    void salesAccountOfAnItem();
};

// With books of 2024 the comparison column is their end: 8 000,00 opened in 2024, 500,00 of other revenue taken in
// cash (501/709), 8 500,00 carried into 2025 (the result with the capital, to keep it short); in 2025 300,00 paid
// out (602/501): 8 200,00 at its end.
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
