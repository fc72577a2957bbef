/*
 * Fills the demo company with chart accounts, declaration data, trade documents, a recipe, tax
 * mappings and second-book entries. Most rows are written by direct SQL, while the quote, the
 * purchase order and its receipt go through TradeService. The functions share nothing but the
 * database: later statements find earlier rows by code, name or lowest id, so the order of the
 * statements matters. A statement that matches no row passes silently, whereas a refusal by the
 * service is thrown as a DbError. No transaction is opened here; the caller's covers all the
 * writes.
 */
#include "demoadditions.h"

#include "company.h"
#include "trade.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/recordkinds.h"
#include "core/taxsets.h"

#include <QDate>

namespace tuvel::demo {

// OR IGNORE keeps an account that already exists under the same code, with its present name,
// parent and kind. Each row names its parent group by code, such as 4541 under 4.
void addChartAccounts(const Database &db)
{
    db.exec(QStringLiteral(
        "INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES "
        "('122', '1', 'Неразпределена печалба от минали години', 'active_passive'), "
        "('151', '1', 'Получени краткосрочни заеми', 'passive'), "
        "('152', '1', 'Получени дългосрочни заеми', 'passive'), "
        "('303', '3', 'Продукция', 'active'), "
        "('308', '3', 'Незавършено производство', 'active'), "
        "('4541', '4', 'Разчети за корпоративен данък', 'passive'), "
        "('490', '4', 'Разходи за бъдещи периоди', 'active'), "
        "('491', '4', 'Обезценка на вземания', 'passive'), "
        "('609', '6', 'Други разходи', 'expense'), "
        "('621', '6', 'Разходи за лихви', 'expense'), "
        "('691', '6', 'Разходи за данъци от печалбата', 'expense'), "
        "('709', '7', 'Други приходи', 'income')"));
}

// Rows are picked by the fixed ids 1 to 3, with ELSE serving the third employee, so the employees
// must be in with those ids; otherwise the updates touch nothing. The first six digits of each egn
// repeat the birth date, as 750612 does for 1975-06-12, so the two columns have to be changed
// together.
void addDeclarationData(const Database &db)
{
    // Personal numbers with their birth dates; qualification groups 1 for the manager, 5 and 4 for the others.
    db.exec(QStringLiteral(
        "UPDATE employees SET egn = CASE id WHEN 1 THEN '7506120489' WHEN 2 THEN '8802231574' ELSE '9609040487' END, "
        "birth_date = CASE id WHEN 1 THEN '1975-06-12' WHEN 2 THEN '1988-02-23' ELSE '1996-09-04' END, "
        "qual_group = CASE id WHEN 1 THEN 1 WHEN 2 THEN 5 ELSE 4 END WHERE id <= 3"));
    // Occupations by the national classification (manager, accountant, storekeeper) and the place of work, Sofia.
    db.exec(QStringLiteral("UPDATE employees SET nkpd = CASE id WHEN 1 THEN '11206002' WHEN 2 THEN '24116002' "
                           "ELSE '43216001' END, ekatte = '68134' WHERE id <= 3"));
    // The upsert works whether or not the seed has written these keys, and replaces a value that
    // is already there.
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('payroll.activity_row', '58'), "
                           "('payroll.kid', '4690'), ('company.phone', '+359 2 962 41 17'), "
                           "('company.email', 'office@vuruzur.example') "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    // A plain UPDATE, unlike the upsert above: it takes effect only where the key already exists.
    // The value names account 308, which addChartAccounts supplies.
    db.exec(QStringLiteral("UPDATE settings SET value = '308' WHERE key = 'production.wip_account'"));
}

namespace {

// A missing row ends as 0, because an empty QVariant converts to 0; addTrade therefore takes only
// ids above 0 as found.
qint64 idOf(const Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toLongLong();
}

// Takes whole pieces and scales them to millionths, so 6 becomes 6'000'000; the VAT rate of 20
// percent is on the same scale. No price is set, so the line keeps DocLine's default.
DocLine tradeLine(qint64 itemId, qint64 quantity)
{
    DocLine line;
    line.itemId = itemId;
    line.quantity = Decimal{quantity * 1'000'000};
    line.vatRate = Decimal{20'000'000};
    return line;
}

// Judges by the error text alone. The exception leaves addTrade at once, so nothing after a
// refused document is written.
void stopOn(const OpResult &r)
{
    if (!r.error.isEmpty())
        throw DbError(QStringLiteral("Демо данни: ") + r.error);
}

} // namespace

void addTrade(const Database &db)
{
    // Sale and purchase prices in whole euros, the sale price above the purchase price.
    static const struct {
        // The letter in these codes is Cyrillic and must stay so to match the stored codes; a
        // Latin look-alike would update no row.
        const char16_t *code;
        qint64 sale;
        qint64 purchase;
    } prices[] = {{u"С001", 129, 85}, {u"С002", 299, 210}, {u"С003", 139, 95}, {u"С004", 229, 160}, {u"С005", 49, 32}};
    for (const auto &p : prices) {
        // Whole euros become millionths here: 129 is stored as 129'000'000.
        db.exec(QStringLiteral("UPDATE stock_items SET sale_price_micros = ?, purchase_price_micros = ? WHERE code = ?"),
                {p.sale * 1'000'000, p.purchase * 1'000'000, QString::fromUtf16(p.code)});
    }
    // The fitting service costs 45.00; the transport has NULL, no set price, rather than a price
    // of 0. This insert must come before the lookups below, which need the id of У001.
    db.exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, kind, sale_price_micros, income_account, "
                           "expense_account) VALUES ('У001', 'Доставка и монтаж', 'бр', 'service', 45000000, '703', "
                           "'602'), ('У002', 'Транспорт', 'бр', 'service', NULL, '703', '602')"));

    const qint64 chair = idOf(db, QStringLiteral("SELECT id FROM stock_items WHERE code = 'С001'"));
    const qint64 desk = idOf(db, QStringLiteral("SELECT id FROM stock_items WHERE code = 'С002'"));
    const qint64 fitting = idOf(db, QStringLiteral("SELECT id FROM stock_items WHERE code = 'У001'"));
    const QString byName = QStringLiteral("SELECT id FROM partners WHERE name = ?");
    const qint64 customer = idOf(db, byName, {FirstCustomer});
    const qint64 supplier = idOf(db, byName, {GoodsSupplier});
    // One missing item or partner skips both documents and the price list together, but not the
    // payment term and tax advance after the block.
    if (chair > 0 && desk > 0 && fitting > 0 && customer > 0 && supplier > 0) {
        const TradeService trade(db, access::System);
        TradeDoc quote;
        quote.kind = tradekind::Quote;
        quote.docDate = QDate(2026, 11, 18);
        quote.validUntil = QDate(2026, 12, 18);
        quote.partnerId = customer;
        quote.note = QStringLiteral("Доставка до 10 работни дни");
        quote.lines = {tradeLine(chair, 6), tradeLine(fitting, 1)};
        TradeDoc order;
        order.kind = tradekind::PurchaseOrder;
        order.docDate = QDate(2026, 11, 10);
        order.validUntil = QDate(2026, 11, 24);
        order.partnerId = supplier;
        order.lines = {tradeLine(chair, 20), tradeLine(desk, 5)};
        // Both documents are saved before either result is examined, so if both are refused the
        // quote's error is the one reported.
        const OpResult savedQuote = trade.save(quote);
        const OpResult savedOrder = trade.save(order);
        stopOn(savedQuote);
        stopOn(savedOrder);
        // Needs the id of a successfully saved order, hence the check before it. The delivery is
        // partial: 12 of the 20 chairs and all 5 desks, leaving 8 chairs open on the order.
        stopOn(trade.receive(savedOrder.id, QDate(2026, 11, 17),
                             {TradeReceiptInput{1, Decimal{12'000'000}}, TradeReceiptInput{2, Decimal{5'000'000}}},
                             QStringLiteral("стокова разписка 0457")));

        // 122.00 from any quantity, 115.00 from ten pieces.
        const qint64 list = db.exec(QStringLiteral("INSERT INTO price_lists (name, valid_from) "
                                                   "VALUES ('Търговци на едро', '2026-01-01')"))
                                .lastInsertId()
                                .toLongLong();
        // Both rows belong to the chair and differ in the minimum quantity, where 10000000 means
        // 10 pieces. Both prices stay under its ordinary 129.00.
        db.exec(QStringLiteral("INSERT INTO price_list_items (price_list_id, item_id, min_qty_micros, price_micros) "
                               "VALUES (?, ?, 0, 122000000), (?, ?, 10000000, 115000000)"),
                {list, chair, list, chair});
    }

    // Without a 14-day term the subquery yields NULL and the partner has no term, though the limit
    // of 25,000.00 is still set.
    db.exec(QStringLiteral("UPDATE partners SET payment_term_id = (SELECT id FROM payment_terms WHERE days = 14 "
                           "LIMIT 1), credit_limit_cents = 2500000 WHERE name = ?"),
            {SecondCustomer});
    // Amounts are in cents: a forecast of 60,000.00 and prior sales of 420,000.00.
    db.exec(QStringLiteral("INSERT INTO tax_advances (year, forecast_cents, prior_sales_cents, kind) "
                           "VALUES (2026, 6000000, 42000000, ?)"),
            {taxadvance::Auto});
}

void addProduction(const Database &db)
{
    // Has no effect on accounts that addChartAccounts has already written; the product below is
    // booked on 303.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES "
                           "('303', '3', 'Продукция', 'active'), ('308', '3', 'Незавършено производство', 'active')"));
    db.exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, account_code, kind, sale_price_micros) "
                           "VALUES ('П001', 'Работна станция „Дуо“', 'бр', '303', 'goods', 420000000)"));
    // The recipe yields 1000 thousandths, one piece, so the component quantities and labour that
    // follow are per workstation.
    db.exec(QStringLiteral("INSERT INTO recipes (item_id, name, output_qty_milli) "
                           "SELECT id, 'Работна станция „Дуо“', 1000 FROM stock_items WHERE code = 'П001'"));
    // MIN(id) finds the recipe just inserted on the condition that the table was empty before.
    // Each component goes in as one piece, and a name not in stock adds no line.
    for (const QString &part : {Desk, DrawerUnit}) {
        db.exec(QStringLiteral("INSERT INTO recipe_lines (recipe_id, item_id, qty_milli) "
                               "SELECT (SELECT MIN(id) FROM recipes), id, 1000 FROM stock_items WHERE name = ?"),
                {part});
    }
    // Labour of 25.00, tied to the recipe by the same reliance on its being the sole one.
    db.exec(QStringLiteral("INSERT INTO recipe_costs (recipe_id, title, amount_cents) "
                           "SELECT id, 'Труд за сглобяване', 2500 FROM recipes LIMIT 1"));
    db.exec(QStringLiteral("UPDATE settings SET value = '308' WHERE key = 'production.wip_account'"));

    // Runs after the product is inserted so that it joins the group too; the services are left out
    // by their kind.
    db.exec(QStringLiteral("UPDATE stock_items SET group_name = 'Офис мебели' WHERE kind = 'goods'"));
    db.exec(QStringLiteral("UPDATE stock_items SET barcode = '3800765432108' "
                           "WHERE id = (SELECT MIN(id) FROM stock_items WHERE kind = 'goods')"));
    // Covers every asset, with accounts other than 204 and 205 falling to ELSE. The custodian is
    // the employee with the lowest id, or NULL when there are none.
    db.exec(QStringLiteral("UPDATE fixed_assets SET location = 'Офис София', "
                           "custodian_id = (SELECT id FROM employees ORDER BY id LIMIT 1), "
                           "group_name = CASE account_code WHEN '204' THEN 'Компютърна техника' "
                           "WHEN '205' THEN 'Транспортни средства' ELSE 'Стопански инвентар' END"));
}

// The codes in the CASE and in the IN list must stay the same set: a code only in IN would be
// mapped to NULL, one only in CASE would never be selected. Accounts absent from the chart get no
// mapping. The WHERE clause also lets SQLite read ON CONFLICT as an upsert instead of a join
// condition.
void addBooksAndSaft(const Database &db)
{
    // The agency's list has no account of these codes, or one that means something else under the same code (691
    // there writes off credit exposures; the list has no account of the profit tax, which goes with the other taxes;
    // 491 there is of trustees, the allowance for impaired receivables is its 251).
    db.exec(QStringLiteral(
        "INSERT INTO saft_accounts (account_code, saft_code) SELECT code, CASE code WHEN '204' THEN '203' "
        "WHEN '205' THEN '206' WHEN '206' THEN '207' WHEN '308' THEN '611' WHEN '601' THEN '60105' "
        "WHEN '602' THEN '60212' WHEN '111' THEN '119' WHEN '490' THEN '651' WHEN '609' THEN '60909' "
        "WHEN '4541' THEN '4521' WHEN '691' THEN '60605' WHEN '491' THEN '251' END FROM accounts "
        "WHERE code IN ('204', '205', '206', '308', '601', '602', '111', '490', '491', '609', '4541', '691') "
        "ON CONFLICT (account_code) DO UPDATE SET saft_code = excluded.saft_code"));
    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('saft.city', 'София'), ('saft.postcode', '1000'), "
                           "('saft.region', 'BG-22') ON CONFLICT (key) DO UPDATE SET value = excluded.value"));

    db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('books.second', '1') "
                           "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    // The two entries run in opposite directions: a longer life takes 150.00 off the depreciation
    // expense on 603, a shorter one adds 40.00, so the second book shows 110.00 less expense.
    db.exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, note, "
                           "created_by) VALUES ('2026-11-30', '241', '603', 15000, 'Транспортни средства: по-дълъг "
                           "полезен живот по втората база', ?), ('2026-11-30', '603', '241', 4000, 'Компютърна "
                           "техника: по-кратък полезен живот по втората база', ?)"),
            {access::System, access::System});

    // Copies the current position and raises the salary by 10000 cents, 100.00, from 1 December;
    // the employee's own row keeps the old salary.
    db.exec(QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, position, salary_cents, note) "
                           "SELECT id, '2026-12-01', position, salary_cents + 10000, 'Допълнително споразумение № 7' "
                           "FROM employees WHERE name = ?"),
            {SecondEmployee});
}

} // namespace tuvel::demo
