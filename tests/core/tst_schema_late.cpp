// The later company-file scripts: constraints and triggers, seed rows, statement forms and the BI views.

#include "testsupport.h"

#include <QSqlRecord>

#include <algorithm>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A small company: chart, partners, an item, an employee, an asset, a dimension,
// a posted sale (document 10), two drafts (11, 12) and a posted cash sale without a partner (13).
const QStringList &fixture()
{
    // Executed in list order, so rows that others point to come first: accounts, partners and
    // items before documents, documents before their entries and lines. Documents 10 and 13 are
    // inserted without a status, which makes them drafts, and a later UPDATE posts them once their
    // entries are in. Amounts are cents, quantities and prices are millionths, rates are
    // millionths of a percent: 2000000 x 61725000 is 2 x 61.725 = 123.45, and 20000000 is 20 %,
    // which gives the 24.69 of VAT. Entry 2 of document 10 names partner 2 although the document
    // names partner 1; biViews depends on that difference.
    static const QStringList rows = {
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                       "('123', 'Печалби и загуби', 'active_passive'), ('204', 'Компютри', 'active'), "
                       "('241', 'Амортизация', 'passive'), ('304', 'Стоки', 'active'), ('401', 'Доставчици', 'passive'), "
                       "('411', 'Клиенти', 'active'), ('4532', 'ДДС за продажбите', 'passive'), ('501', 'Каса', 'active'), "
                       "('602', 'Външни услуги', 'expense'), ('603', 'Разходи за амортизация', 'expense'), "
                       "('702', 'Приходи от стоки', 'income')"),
        QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (1, 'Алфа ООД', '123456789'), (2, 'Бета ЕООД', '987654321')"),
        QStringLiteral("INSERT INTO stock_items (id, code, name) VALUES (1, 'A1', 'Стока А'), (2, 'B2', 'Стока Б')"),
        QStringLiteral("INSERT INTO employees (id, name, hired_on, salary_cents) VALUES (1, 'Иван Иванов', '2026-01-01', 150000)"),
        QStringLiteral("INSERT INTO fixed_assets (id, inventory_no, name, account_code, depreciation_code, expense_code, "
                       "tax_category, commissioned_on, cost_cents, rate_micros, tax_rate_micros) "
                       "VALUES (1, 'ДА-1', 'Компютър', '204', '241', '603', 'IV', '2026-01', 200000, 50000000, 50000000)"),
        QStringLiteral("INSERT INTO dimensions (id, code, name) VALUES (1, 'PRJ', 'Проекти')"),
        QStringLiteral("INSERT INTO dimension_values (id, dimension_id, code, name) VALUES (1, 1, 'P1', 'Проект 1'), (2, 1, 'P2', 'Проект 2')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, number, number_seq, doc_date, partner_id, basis, "
                       "vat_base_cents, vat_amount_cents) "
                       "VALUES (10, 'ФА', 'sell', '0000000001', 1, '2026-03-15', 1, 'Продажба на стоки', 12345, 2469)"),
        QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (10, 1, '411', '702', 12345)"),
        QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, partner_id, quantity_micros, unit) "
                       "VALUES (10, 2, '411', '4532', 2469, 2, 1500000, 'бр')"),
        QStringLiteral("INSERT INTO document_lines (document_id, line_no, item_id, description, quantity_micros, unit, price_micros, "
                       "base_cents, vat_rate_micros, vat_cents, deal_code, account_code) "
                       "VALUES (10, 1, 1, 'Стока А', 2000000, 'бр', 61725000, 12345, 20000000, 2469, '20', '702')"),
        QStringLiteral("UPDATE documents SET status = 'posted' WHERE id = 10"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date, partner_id, partner_label) "
                       "VALUES (11, 'ФА', 'sell', '2026-03-20', 2, NULL)"),
        QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (11, 1, '602', '401', 5000)"),
        QStringLiteral("INSERT INTO document_lines (document_id, line_no, description, quantity_micros, price_micros, "
                       "base_cents, vat_rate_micros, vat_cents, deal_code, account_code) "
                       "VALUES (11, 1, 'Услуга', 1000000, 50000000, 5000, 20000000, 1000, '20', '702')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date, partner_id) VALUES (12, 'ФА', 'sell', '2026-03-21', 1)"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, number, number_seq, doc_date, partner_label) "
                       "VALUES (13, 'ПКО', 'cash', '1', 1, '2026-04-02', 'Случаен клиент')"),
        QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) VALUES (13, 1, '501', '702', 1000)"),
        QStringLiteral("UPDATE documents SET status = 'posted' WHERE id = 13"),
    };
    return rows;
}

} // namespace

// Tests share one in-memory database. Those that write open a Transaction and never commit it, so
// each starts again from the fixture and may rely on fixed ids such as 1. seeds and taxNotesIndex
// only read and open none. A new test that writes must open a Transaction too, or its rows leak
// into the tests after it.
class TestSchemaLate : public QObject {
    Q_OBJECT

    // One migrated company with the fixture; every case runs in a transaction that is rolled back.
    std::unique_ptr<Database> db;

private slots:
    // Qt Test recognises this name and runs the slot once, before the tests.
    void initTestCase();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table,
    // and the test slot then runs once per row. Renaming one of the two breaks the pair.
    void constraints_data();
    void constraints();
    void cascades_data();
    void cascades();
    void seeds_data();
    void seeds();
    void biViews();
    void taxNotesIndex_data();
    void taxNotesIndex();
};

// Fills the shared database. The rows are written outside the transactions of the tests, so a
// rollback in a test leaves them in place. Changing one of them can change the expected texts in
// biViews and the ids used in the data tables.
void TestSchemaLate::initTestCase()
{
    // The fixture inserts straight into tables such as accounts and documents, so the opened
    // database already has its schema and seed rows.
    db = Database::openInMemory();
    for (const QString &sql : fixture())
        db->exec(sql);
}

// Each row gives the setup statements, the statement under test and the expected outcome. Limits
// are often tested from both sides, with the last accepted value next to the first refused one, so
// a limit that moves by one is noticed. A refused statement should break one rule only; otherwise
// the row could pass because of another rule.
void TestSchemaLate::constraints_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("statement");
    // Empty: the statement succeeds; a constraint kind: the driver's message starts with it; else the exact text.
    QTest::addColumn<QString>("expected");

    // Just the start of the message. SQLite goes on with the name or text of the failed check,
    // which is left out here, so these rows prove that some CHECK refused the statement but not
    // which one. That is why the other values in such a statement have to be valid.
    const QString check = QStringLiteral("CHECK constraint failed");
    // Names no id. The table holds no rows when a case starts, so the quote gets id 1, and the
    // cases below refer to it as trade_doc_id 1.
    const QString quote = QStringLiteral("INSERT INTO trade_docs (kind, number, doc_date, partner_id) VALUES ('quote', 7, '2026-03-01', 1)");

    // Trade.
    QTest::newRow("trade: two quotes with one number") << QStringList{quote} << quote
        << QStringLiteral("UNIQUE constraint failed: trade_docs.kind, trade_docs.number");
    // The number is unique within its kind, not over the whole table: quote 7 and sales order 7
    // may exist side by side.
    QTest::newRow("trade: quote and order share a number") << QStringList{quote}
        << QStringLiteral("INSERT INTO trade_docs (kind, number, doc_date, partner_id) VALUES ('sales_order', 7, '2026-03-01', 1)")
        << QString();
    QTest::newRow("trade: unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO trade_docs (kind, number, doc_date, partner_id) VALUES ('invoice', 1, '2026-03-01', 1)") << check;
    QTest::newRow("trade: unknown status") << QStringList{}
        << QStringLiteral("INSERT INTO trade_docs (kind, number, doc_date, partner_id, status) VALUES ('quote', 1, '2026-03-01', 1, 'lost')")
        << check;
    // Uses the id 1 of the quote inserted in the setup. A quantity of 0 is refused, while the row
    // for price 0 shows that the price has a different lower limit.
    QTest::newRow("trade: line of quantity 0") << QStringList{quote}
        << QStringLiteral("INSERT INTO trade_lines (trade_doc_id, line_no, description, quantity_micros, price_micros) VALUES (1, 1, 'x', 0, 1)")
        << check;
    QTest::newRow("trade: line of negative price") << QStringList{quote}
        << QStringLiteral("INSERT INTO trade_lines (trade_doc_id, line_no, description, quantity_micros, price_micros) VALUES (1, 1, 'x', 1, -1)")
        << check;
    // Counterpart of the row before: -1 is refused and 0 is accepted, so a line may be free of
    // charge. The quantity of 1 millionth also passes, so the quantity needs no whole unit.
    QTest::newRow("trade: line of price 0") << QStringList{quote}
        << QStringLiteral("INSERT INTO trade_lines (trade_doc_id, line_no, description, quantity_micros, price_micros) VALUES (1, 1, 'x', 1, 0)")
        << QString();
    QTest::newRow("trade: receipt of quantity 0")
        << QStringList{quote, QStringLiteral("INSERT INTO trade_lines (trade_doc_id, line_no, description, quantity_micros, price_micros) VALUES (1, 1, 'x', 1, 0)")}
        << QStringLiteral("INSERT INTO trade_receipts (trade_line_id, receipt_date, quantity_micros) VALUES (1, '2026-03-02', 0)") << check;
    // Relies on the seeded series row for quotes. An UPDATE that matches no row raises no error,
    // so without that seed the case would fail for lack of a refusal.
    QTest::newRow("trade: series starts above 0") << QStringList{}
        << QStringLiteral("UPDATE trade_series SET next_no = 0 WHERE kind = 'quote'") << check;
    QTest::newRow("trade: negative list price")
        << QStringList{QStringLiteral("INSERT INTO price_lists (id, name) VALUES (1, 'Дребно')")}
        << QStringLiteral("INSERT INTO price_list_items (price_list_id, item_id, price_micros) VALUES (1, 1, -5)") << check;
    QTest::newRow("trade: two price lists with one name")
        << QStringList{QStringLiteral("INSERT INTO price_lists (name) VALUES ('Дребно')")}
        << QStringLiteral("INSERT INTO price_lists (name) VALUES ('Дребно')") << QStringLiteral("UNIQUE constraint failed: price_lists.name");
    // Shows that foreign keys are enforced on this connection and checked when the statement runs.
    // A deferred key would complain only at commit, and these transactions never commit. SQLite
    // names neither table nor column in this message, so the expected text can't be more precise.
    QTest::newRow("trade: partner's price list must exist") << QStringList{}
        << QStringLiteral("UPDATE partners SET price_list_id = 99 WHERE id = 1") << QStringLiteral("FOREIGN KEY constraint failed");

    // Receivables and currencies.
    QTest::newRow("terms: negative days") << QStringList{}
        << QStringLiteral("INSERT INTO payment_terms (name, days) VALUES ('Преди', -1)") << check;
    // The seed rows already hold a term with this name and 30 days. The different number of days
    // shows that the name alone must be unique.
    QTest::newRow("terms: name used") << QStringList{}
        << QStringLiteral("INSERT INTO payment_terms (name, days) VALUES ('30 дни', 31)")
        << QStringLiteral("UNIQUE constraint failed: payment_terms.name");
    QTest::newRow("currencies: two letters") << QStringList{}
        << QStringLiteral("INSERT INTO currencies (code, name) VALUES ('US', 'x')") << check;
    QTest::newRow("currencies: four letters") << QStringList{}
        << QStringLiteral("INSERT INTO currencies (code, name) VALUES ('USDT', 'x')") << check;
    // Accepted case between the two refused ones: two letters are too few and four are too many,
    // so a code has exactly three.
    QTest::newRow("currencies: three letters") << QStringList{}
        << QStringLiteral("INSERT INTO currencies (code, name) VALUES ('ISK', 'Исландска крона')") << QString();

    // Schedules.
    const QString loan = QStringLiteral("INSERT INTO loans (kind, name, principal_cents, rate_micros, start_date, first_due, instalments, "
                                        "method, day_basis, principal_account, interest_account) VALUES ('taken', 'Заем', 100000, 5000000, "
                                        "'2026-01-01', '2026-02-01', %1, 'annuity', '%2', '401', '602')");
    // The chained arg calls fill the lowest marker left: the number goes into %1, which stands
    // without quotes, then the text goes into %2, which stands inside quotes. Swapping the two
    // calls would put the text into the unquoted place. A loan of 0 instalments is refused.
    QTest::newRow("loans: 0 instalments") << QStringList{} << loan.arg(0).arg(QStringLiteral("month")) << check;
    QTest::newRow("loans: 601 instalments") << QStringList{} << loan.arg(601).arg(QStringLiteral("month")) << check;
    // Upper limit: 600 instalments pass and 601 are refused. The row uses act365, so it also shows
    // that this day basis is accepted.
    QTest::newRow("loans: 600 instalments") << QStringList{} << loan.arg(600).arg(QStringLiteral("act365")) << QString();
    QTest::newRow("loans: unknown day basis") << QStringList{} << loan.arg(12).arg(QStringLiteral("act999")) << check;
    // The second schedule row has another due date, so what collides is the pair of loan and
    // instalment number. Both rows point to loan 1, the id that the loan gets in the empty table.
    QTest::newRow("loans: instalment number used twice")
        << QStringList{loan.arg(12).arg(QStringLiteral("month")),
                       QStringLiteral("INSERT INTO loan_schedule (loan_id, no, due_date, principal_cents, interest_cents, balance_cents, rate_micros) VALUES (1, 1, '2026-02-01', 1, 1, 1, 1)")}
        << QStringLiteral("INSERT INTO loan_schedule (loan_id, no, due_date, principal_cents, interest_cents, balance_cents, rate_micros) VALUES (1, 1, '2026-03-01', 1, 1, 1, 1)")
        << QStringLiteral("UNIQUE constraint failed: loan_schedule.loan_id, loan_schedule.no");
    QTest::newRow("deferrals: nothing to defer") << QStringList{}
        << QStringLiteral("INSERT INTO deferrals (kind, name, total_cents, start_date, end_date, balance_account, result_account) "
                          "VALUES ('expense', 'Застраховка', 0, '2026-01-01', '2026-12-31', '401', '602')")
        << check;
    // The total of 1200 is valid here, so the refusal comes from the method and not from the
    // amount as in the row before.
    QTest::newRow("deferrals: unknown method") << QStringList{}
        << QStringLiteral("INSERT INTO deferrals (kind, name, total_cents, start_date, end_date, method, balance_account, result_account) "
                          "VALUES ('expense', 'Застраховка', 1200, '2026-01-01', '2026-12-31', 'weeks', '401', '602')")
        << check;

    // VAT regimes and profit tax.
    QTest::newRow("vat: coefficient above 100 %") << QStringList{}
        << QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 1000001)") << check;
    QTest::newRow("vat: negative coefficient") << QStringList{}
        << QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, -1)") << check;
    // The coefficient is a fraction in millionths, so 1000000 is 1, or 100 %. This differs from
    // the rate columns, where 100 % would be 100000000. Both ends are guarded: 1000001 and -1 are
    // refused.
    QTest::newRow("vat: coefficient 100 %") << QStringList{}
        << QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 1000000)") << QString();
    QTest::newRow("oss: three-letter country") << QStringList{}
        << QStringLiteral("INSERT INTO oss_rates (country, rate_micros) VALUES ('DEU', 19000000)") << check;
    // Uniqueness covers the country together with the rate, so one country may have several rates,
    // here 19 % and 7 %.
    QTest::newRow("oss: a second rate of one country")
        << QStringList{QStringLiteral("INSERT INTO oss_rates (country, rate_micros) VALUES ('DE', 19000000)")}
        << QStringLiteral("INSERT INTO oss_rates (country, rate_micros) VALUES ('DE', 7000000)") << QString();
    // The second row differs by its name, yet it is refused: the name is no part of the key.
    QTest::newRow("oss: the same rate twice")
        << QStringList{QStringLiteral("INSERT INTO oss_rates (country, rate_micros) VALUES ('DE', 19000000)")}
        << QStringLiteral("INSERT INTO oss_rates (country, rate_micros, name) VALUES ('DE', 19000000, 'x')")
        << QStringLiteral("UNIQUE constraint failed: oss_rates.country, oss_rates.rate_micros");
    // The direction is a sign and takes -1 for a decrease, as the rows below show. A 0 would leave
    // the adjustment without effect on the result and is refused.
    QTest::newRow("tax: direction 0") << QStringList{}
        << QStringLiteral("INSERT INTO tax_adjustments (year, direction, kind, title, amount_cents) VALUES (2026, 0, 'permanent', 'x', 100)")
        << check;
    // The sign lives in the direction alone and the amount stays positive. A decrease of 1.00 is
    // written as direction -1 with amount 100, as in the next row; a negative amount is refused.
    QTest::newRow("tax: negative adjustment") << QStringList{}
        << QStringLiteral("INSERT INTO tax_adjustments (year, direction, kind, title, amount_cents) VALUES (2026, -1, 'permanent', 'x', -100)")
        << check;
    QTest::newRow("tax: decrease") << QStringList{}
        << QStringLiteral("INSERT INTO tax_adjustments (year, direction, kind, title, amount_cents) VALUES (2026, -1, 'loss', 'x', 100)")
        << QString();
    // The kinds differ and the insert still fails: an expense account belongs to one kind at a
    // time.
    QTest::newRow("tax: expense account twice")
        << QStringList{QStringLiteral("INSERT INTO tax_expense_accounts (account_code, kind) VALUES ('602', 'social')")}
        << QStringLiteral("INSERT INTO tax_expense_accounts (account_code, kind) VALUES ('602', 'representative')")
        << QStringLiteral("UNIQUE constraint failed: tax_expense_accounts.account_code");
    QTest::newRow("tax: advance payments of unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO tax_advances (year, forecast_cents, kind) VALUES (2026, 0, 'yearly')") << check;
    QTest::newRow("tax: withholding on nothing") << QStringList{}
        << QStringLiteral("INSERT INTO withholding (pay_date, kind, gross_cents, rate_micros, tax_cents) VALUES ('2026-05-01', 'dividend', 0, 5000000, 0)")
        << check;

    // Statement forms.
    QTest::newRow("forms: mapping row twice") << QStringList{}
        << QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES ('BS', '10', 'credit_minus', '05120')")
        << QStringLiteral("UNIQUE constraint failed: form_map.form, form_map.prefix, form_map.measure, form_map.line_code");
    // Code 02110 is already among the seeded lines of the balance sheet. The sort value 9999 lies
    // beyond the seeded range, which ends at 2600, so the code is the only thing that can collide.
    QTest::newRow("forms: line code twice in one form") << QStringList{}
        << QStringLiteral("INSERT INTO form_lines (form, code, sort, label, kind) VALUES ('BS', '02110', 9999, 'x', 'line')")
        << QStringLiteral("UNIQUE constraint failed: form_lines.form, form_lines.code");
    // The same code passes under another form, since the key is form and code together. It also
    // shows that form_lines accepts a form name that the seed rows don't use.
    QTest::newRow("forms: line code of another form") << QStringList{}
        << QStringLiteral("INSERT INTO form_lines (form, code, sort, label, kind) VALUES ('XX', '02110', 9999, 'x', 'line')") << QString();
    QTest::newRow("forms: unknown line kind") << QStringList{}
        << QStringLiteral("INSERT INTO form_lines (form, code, sort, label, kind) VALUES ('XX', '1', 1, 'x', 'note')") << check;

    // Reports, projects, assets, stock, production.
    const QString schedule = QStringLiteral("INSERT INTO report_schedules (view_key, title, recipients, frequency, period, format) "
                                            "VALUES ('ledger', 'x', 'a@b.bg', '%1', '%2', '%3')");
    // The three-argument arg fills %1 to %3 in one pass with frequency, period and format. Each of
    // the three refused rows carries one value from outside its list.
    QTest::newRow("reports: hourly") << QStringList{} << schedule.arg(QStringLiteral("hourly"), QStringLiteral("month"), QStringLiteral("pdf")) << check;
    QTest::newRow("reports: a year") << QStringList{} << schedule.arg(QStringLiteral("daily"), QStringLiteral("year"), QStringLiteral("pdf")) << check;
    QTest::newRow("reports: docx") << QStringList{} << schedule.arg(QStringLiteral("weekly"), QStringLiteral("ytd"), QStringLiteral("docx")) << check;
    // Accepted counterpart of the three rows above. Without it they would still pass if the
    // template itself broke a CHECK for some other reason.
    QTest::newRow("reports: monthly csv") << QStringList{} << schedule.arg(QStringLiteral("monthly"), QStringLiteral("ytd"), QStringLiteral("csv")) << QString();
    // Project and dimension value go one to one. The other kind in the second insert doesn't help,
    // because value 1 already has its project.
    QTest::newRow("projects: one value twice")
        << QStringList{QStringLiteral("INSERT INTO projects (value_id) VALUES (1)")}
        << QStringLiteral("INSERT INTO projects (value_id, kind) VALUES (1, 'grant')") << QStringLiteral("UNIQUE constraint failed: projects.value_id");
    QTest::newRow("projects: unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO projects (value_id, kind) VALUES (2, 'idea')") << check;
    QTest::newRow("assets: unknown event") << QStringList{}
        << QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind) VALUES (1, '2026-05-01', 'repair')") << check;
    QTest::newRow("stock: reservation of nothing") << QStringList{}
        << QStringLiteral("INSERT INTO stock_reservations (item_id, qty_milli) VALUES (1, 0)") << check;
    // Item and lot number are unique together, and the expected text names both columns.
    QTest::newRow("stock: lot number twice")
        << QStringList{QStringLiteral("INSERT INTO stock_lots (item_id, lot_no) VALUES (1, 'L1')")}
        << QStringLiteral("INSERT INTO stock_lots (item_id, lot_no) VALUES (1, 'L1')")
        << QStringLiteral("UNIQUE constraint failed: stock_lots.item_id, stock_lots.lot_no");
    QTest::newRow("stock: unknown adjustment") << QStringList{}
        << QStringLiteral("INSERT INTO stock_adjustments (item_id, adj_date, value_cents, kind) VALUES (1, '2026-05-01', 100, 'gift')") << check;
    // The fixed id 1 lets the lines, costs and orders below refer to the recipe. The output is in
    // thousandths, so 1000 is one unit of item 1.
    const QString recipe = QStringLiteral("INSERT INTO recipes (id, item_id, name, output_qty_milli) VALUES (1, 1, 'Р1', 1000)");
    QTest::newRow("production: recipe of nothing") << QStringList{}
        << QStringLiteral("INSERT INTO recipes (item_id, name, output_qty_milli) VALUES (1, 'Р1', 0)") << check;
    // Item 2 is the material and item 1 the product, so the refusal has nothing to do with a
    // recipe that consumes its own product.
    QTest::newRow("production: material of quantity 0") << QStringList{recipe}
        << QStringLiteral("INSERT INTO recipe_lines (recipe_id, item_id, qty_milli) VALUES (1, 2, 0)") << check;
    QTest::newRow("production: cost of 0") << QStringList{recipe}
        << QStringLiteral("INSERT INTO recipe_costs (recipe_id, title, amount_cents) VALUES (1, 'Труд', 0)") << check;
    QTest::newRow("production: unknown order status") << QStringList{recipe}
        << QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, planned_qty_milli, wip_account, status) "
                          "VALUES ('1', 1, 1, '2026-05-01', 1000, '602', 'late')")
        << check;

    // Payroll.
    QTest::newRow("payroll: unknown absence") << QStringList{}
        << QStringLiteral("INSERT INTO absences (employee_id, kind, from_date, to_date) VALUES (1, 'holiday', '2026-05-04', '2026-05-08')") << check;
    QTest::newRow("payroll: agreement of 0") << QStringList{}
        << QStringLiteral("INSERT INTO employee_agreements (employee_id, change_date, salary_cents) VALUES (1, '2026-05-01', 0)") << check;
    QTest::newRow("payroll: unknown pay element kind") << QStringList{}
        << QStringLiteral("INSERT INTO pay_elements (code, name, kind, calc) VALUES ('X', 'x', 'gift', 'fixed')") << check;
    // Month and employee are valid, so the missing element is the only broken reference. As with
    // the price list, the check has to happen at the statement, because nothing is committed.
    QTest::newRow("payroll: pay entry of unknown element") << QStringList{}
        << QStringLiteral("INSERT INTO pay_entries (employee_id, year, month, element_code) VALUES (1, 2026, 5, 'НЯМА')")
        << QStringLiteral("FOREIGN KEY constraint failed");
    const QString record = QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, sent_on) VALUES (1, %1, '2026-01-02')");
    QTest::newRow("declarations: record of type 4") << QStringList{} << record.arg(4) << check;
    // The reference is left out in both inserts, and they still collide. SQLite treats NULLs in a
    // UNIQUE key as different from each other, so this works only while ref_id has a default other
    // than NULL. Making it nullable without a default would let a record be stored twice.
    QTest::newRow("declarations: record sent twice") << QStringList{record.arg(1)} << record.arg(1)
        << QStringLiteral("UNIQUE constraint failed: employment_records_sent.employee_id, employment_records_sent.doc_type, employment_records_sent.ref_id");
    QTest::newRow("declarations: relief of unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO tax_reliefs (year, employee_id, kind, amount_cents) VALUES (2026, 1, 'pets', 100)") << check;
    QTest::newRow("declarations: relief of 0") << QStringList{}
        << QStringLiteral("INSERT INTO tax_reliefs (year, employee_id, kind, amount_cents) VALUES (2026, 1, 'children', 0)") << check;
    QTest::newRow("declarations: split of unknown cohort") << QStringList{}
        << QStringLiteral("INSERT INTO insurance_split (profile, cohort, valid_from) VALUES ('T3', 'young', '2027-01-01')") << check;

    // Automation, privacy.
    QTest::newRow("automation: reminder without text") << QStringList{}
        << QStringLiteral("INSERT INTO reminders (due_on, text) VALUES ('2026-05-01', '')") << check;
    // The hour runs up to 23: 24 is refused here and 23 is accepted in the next row. Both need the
    // seeded task named rates, because an UPDATE that finds no row raises no error.
    QTest::newRow("automation: task at hour 24") << QStringList{}
        << QStringLiteral("UPDATE tasks SET hour = 24 WHERE key = 'rates'") << check;
    QTest::newRow("automation: task at hour 23") << QStringList{}
        << QStringLiteral("UPDATE tasks SET hour = 23 WHERE key = 'rates'") << QString();
    QTest::newRow("automation: task every hour") << QStringList{}
        << QStringLiteral("UPDATE tasks SET every = 'hourly' WHERE key = 'rates'") << check;
    QTest::newRow("automation: rule of unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO doc_rules (doc_kind, account) VALUES ('bank', '602')") << check;
    QTest::newRow("privacy: activity without a name") << QStringList{}
        << QStringLiteral("INSERT INTO processing_register (activity) VALUES ('')") << check;

    // Second book.
    const QString adjustment = QStringLiteral("INSERT INTO book_adjustments (id, doc_date, debit_code, credit_code, amount_cents) "
                                              "VALUES (1, '2026-12-31', '602', '401', 1000)");
    // Swaps the debit and credit accounts of the correction for the same amount and points to its
    // id 1. It names no id of its own, so the statement can run twice and fail on the reversed
    // entry instead of on a repeated primary key.
    const QString reversal = QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, reverses) "
                                            "VALUES ('2026-12-31', '401', '602', 1000, 1)");
    // Changes nothing but the note, so even a column without effect on the accounts is locked. The
    // expected text begins with no constraint kind and is therefore compared in full: rewording
    // the message in the schema breaks this row.
    QTest::newRow("books: correction changed") << QStringList{adjustment}
        << QStringLiteral("UPDATE book_adjustments SET note = 'x' WHERE id = 1")
        << QStringLiteral("Корекция във втората книга не се променя; сторнирайте я.");
    QTest::newRow("books: correction deleted") << QStringList{adjustment}
        << QStringLiteral("DELETE FROM book_adjustments WHERE id = 1")
        << QStringLiteral("Корекция във втората книга не се изтрива; сторнирайте я.");
    // The accepted path that both messages above point to: a wrong correction stays, and an
    // opposite one is added.
    QTest::newRow("books: reversed once") << QStringList{adjustment} << reversal << QString();
    // The setup already holds one reversal, and the same statement runs again. Uniqueness of the
    // reference stops a correction from being cancelled twice, which would turn 10.00 cancelled
    // into 20.00.
    QTest::newRow("books: reversed twice") << QStringList{adjustment, reversal} << reversal
        << QStringLiteral("UNIQUE constraint failed: book_adjustments.reverses");
    QTest::newRow("books: one account on both sides") << QStringList{}
        << QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents) VALUES ('2026-12-31', '602', '602', 10)")
        << check;
    QTest::newRow("books: amount 0") << QStringList{}
        << QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents) VALUES ('2026-12-31', '602', '401', 0)")
        << check;
    // The accounts and amount are valid, so the date format alone is refused. The queries in this
    // file compare and sort dates as text, which works for the order year, month, day but not for
    // a day-first date.
    QTest::newRow("books: date not ISO") << QStringList{}
        << QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents) VALUES ('31.12.2026', '602', '401', 10)")
        << check;
    // Posted documents and closed months.
    const QString postedDoc = QStringLiteral("Осчетоводен документ не може да бъде променян.");
    // One assignment per column, each tried in its own row. Set together in one UPDATE, a single
    // protected column would be enough for the refusal, and the others could lose their protection
    // unnoticed. A new column that must freeze on posting belongs in this list.
    const QStringList frozen = {QStringLiteral("currency = 'USD'"), QStringLiteral("fx_rate_micros = 1"),
                                QStringLiteral("fx_base_cents = 1"), QStringLiteral("fx_vat_cents = 1"),
                                QStringLiteral("cash_vat = 1"), QStringLiteral("oss_country = 'DE'"),
                                QStringLiteral("oss_kind = 'goods'"), QStringLiteral("range_id = NULL")};
    // The assignment becomes part of the row name, so a failure tells which column is no longer
    // protected. addRow formats like printf; the text goes in as an argument of %s and is never
    // read as a format itself.
    for (const QString &set : frozen) {
        QTest::addRow("posted: %s", qPrintable(set)) << QStringList{}
            << QStringLiteral("UPDATE documents SET %1 WHERE id = 10").arg(set) << postedDoc;
    }
    // Some of the same columns on draft 11 can be written, so the refusals above come from the
    // posted status and not from the columns or values.
    QTest::newRow("posted: currency of a draft") << QStringList{}
        << QStringLiteral("UPDATE documents SET currency = 'USD', fx_rate_micros = 1, cash_vat = 1 WHERE id = 11") << QString();
    // One closed and one open month in 2020, a year that the fixture doesn't use, so the two
    // deletions below touch no other period.
    const QString closedMonth = QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2020, 1, 'closed'), (2020, 2, 'open')");
    // The condition matches both months, and one closed month among them is enough to refuse the
    // whole statement.
    QTest::newRow("periods: row of a closed month deleted") << QStringList{closedMonth}
        << QStringLiteral("DELETE FROM periods WHERE year = 2020") << QStringLiteral("Приключен период не може да бъде изтрит. Отключете го.");
    QTest::newRow("periods: row of an open month deleted") << QStringList{closedMonth}
        << QStringLiteral("DELETE FROM periods WHERE year = 2020 AND month = 2") << QString();
    QTest::newRow("books: unknown kind") << QStringList{}
        << QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, kind) VALUES ('2026-12-31', '602', '401', 10, 'open')")
        << check;
}

// Runs one row of the table: setup, then the statement, then a comparison that depends on what
// kind of text is expected.
void TestSchemaLate::constraints()
{
    // QFETCH finds a column by name and type, so the three declarations must agree with the
    // addColumn calls.
    QFETCH(QStringList, before);
    QFETCH(QString, statement);
    QFETCH(QString, expected);

    // Never committed, so the rows of this case vanish when it ends, also when a comparison fails
    // and returns early.
    Transaction tx(*db);
    // Runs outside errorOf on purpose: a mistake in the setup must show as a failure of its own
    // and not be taken for the refusal that the row expects.
    for (const QString &sql : before)
        db->exec(sql);
    // The lambda runs at once and its failure comes back as text; a statement that succeeds gives
    // an empty one.
    const QString error = errorOf([&] { db->exec(statement); });
    static const QStringList kinds = {QStringLiteral("CHECK"), QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN KEY"),
                                      QStringLiteral("NOT NULL")};
    // Decides between a prefix and an exact comparison. An expected text such as "UNIQUE
    // constraint failed: price_lists.name" starts with a listed word, so the message may go on
    // after it. The text about a changed correction starts with none and has to match completely.
    const bool constraintKind = std::any_of(kinds.begin(), kinds.end(), [&](const QString &k) { return expected.startsWith(k); });
    if (expected.isEmpty())
        QCOMPARE(error, QString());
    else if (constraintKind)
        QVERIFY2(error.startsWith(expected), qPrintable(error));
    else
        QCOMPARE(error, expected);
}

// Each row builds linked records, deletes one and then reads what is left. The query packs its
// findings into one text, so a single comparison covers several tables and shows which part
// differs.
void TestSchemaLate::cascades_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // Order 1 has a line of 5 units with one receipt of 1 unit. Draft 11 is its advance invoice,
    // deducted in draft 12, which bills the 5 units. Document 12 is thus referenced from two
    // places, and the cases below check that deleting it treats them differently.
    const QStringList trade = {
        QStringLiteral("INSERT INTO trade_docs (id, kind, number, doc_date, partner_id) VALUES (1, 'sales_order', 1, '2026-03-01', 1)"),
        QStringLiteral("INSERT INTO trade_lines (id, trade_doc_id, line_no, description, quantity_micros, price_micros) VALUES (1, 1, 1, 'x', 5000000, 1000000)"),
        QStringLiteral("INSERT INTO trade_receipts (trade_line_id, receipt_date, quantity_micros) VALUES (1, '2026-03-05', 1000000)"),
        QStringLiteral("INSERT INTO trade_invoices (trade_doc_id, document_id, advance, deducted_in) VALUES (1, 11, 1, 12)"),
        QStringLiteral("INSERT INTO trade_invoice_lines (trade_line_id, document_id, quantity_micros) VALUES (1, 12, 5000000)"),
    };
    // Reads as lines/receipts/invoice links/invoiced lines/deducting document. In SQL a NULL makes
    // a whole concatenation NULL, hence the IFNULL. The last part is 'null' in two situations: the
    // link row is gone, so MAX has nothing to work on, or the row is there with its reference
    // cleared. The third count tells them apart.
    const QString tradeLeft = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM trade_lines) || '/' || (SELECT COUNT(*) FROM trade_receipts) || '/' || "
        "(SELECT COUNT(*) FROM trade_invoices) || '/' || (SELECT COUNT(*) FROM trade_invoice_lines) || '/' || "
        "(SELECT IFNULL(MAX(deducted_in), 'null') FROM trade_invoices)");
    // The receipt points to the line and not to the order, so its removal shows that the cascade
    // goes on through a second level.
    QTest::newRow("trade document with its lines, receipts and links") << trade
        << QStringLiteral("DELETE FROM trade_docs WHERE id = 1") << tradeLeft << QStringLiteral("0/0/0/0/null");
    // The final invoice takes its invoiced line with it, so the fourth count is 0. The advance
    // link stays, as the third count of 1 shows, and merely loses its reference to document 12,
    // which makes the advance available for deduction again.
    QTest::newRow("final invoice: the advance stays, no longer deducted") << trade
        << QStringLiteral("DELETE FROM documents WHERE id = 12") << tradeLeft << QStringLiteral("1/1/1/0/null");
    // The opposite case: the link belongs to document 11 and goes with it, while the invoiced line
    // of document 12 and the order with its receipt stay.
    QTest::newRow("advance invoice takes its link") << trade
        << QStringLiteral("DELETE FROM documents WHERE id = 11") << tradeLeft << QStringLiteral("1/1/0/1/null");

    // The order matters twice: each statement refers to ids made by earlier ones, and the recipe
    // case takes the first three by position. A statement inserted among those three would change
    // what that case sets up.
    const QStringList production = {
        QStringLiteral("INSERT INTO recipes (id, item_id, name, output_qty_milli) VALUES (1, 1, 'Р1', 1000)"),
        QStringLiteral("INSERT INTO recipe_lines (recipe_id, item_id, qty_milli) VALUES (1, 2, 500)"),
        QStringLiteral("INSERT INTO recipe_costs (recipe_id, title, amount_cents) VALUES (1, 'Труд', 1500)"),
        QStringLiteral("INSERT INTO production_orders (id, order_no, recipe_id, item_id, order_date, planned_qty_milli, wip_account) "
                       "VALUES (1, 'ПП-1', 1, 1, '2026-05-01', 1000, '602')"),
        QStringLiteral("INSERT INTO production_entries (order_id, entry_date, kind, item_id, qty_milli) VALUES (1, '2026-05-02', 'material', 2, 500)"),
    };
    // The entry of the order disappears, but the recipe line stays: the deletion goes down to the
    // entries and not up to the recipe that the order used.
    QTest::newRow("production order with its entries") << production
        << QStringLiteral("DELETE FROM production_orders WHERE id = 1")
        << QStringLiteral("SELECT (SELECT COUNT(*) FROM production_entries) || '/' || (SELECT COUNT(*) FROM recipe_lines)")
        << QStringLiteral("0/1");
    // Takes the recipe, its line and its cost, and leaves out the order and its entry. The order
    // refers to the recipe, so with it the case would also test what happens to a recipe in use.
    QTest::newRow("recipe with its lines and costs") << production.mid(0, 3)
        << QStringLiteral("DELETE FROM recipes WHERE id = 1")
        << QStringLiteral("SELECT (SELECT COUNT(*) FROM recipe_lines) || '/' || (SELECT COUNT(*) FROM recipe_costs)")
        << QStringLiteral("0/0");
    // Here the references are cleared and the rows must survive. The expected text proves both: on
    // an empty table the subquery would give NULL instead of the word null, the whole
    // concatenation would become NULL and the result would be an empty text.
    QTest::newRow("loan with its schedule")
        << QStringList{QStringLiteral("INSERT INTO loans (id, kind, name, principal_cents, rate_micros, start_date, first_due, instalments, "
                                      "method, principal_account, interest_account, drawdown_doc_id) VALUES (1, 'given', 'Заем', 100000, 0, "
                                      "'2026-01-01', '2026-02-01', 2, 'linear', '411', '702', 12)"),
                       QStringLiteral("INSERT INTO loan_schedule (loan_id, no, due_date, principal_cents, interest_cents, balance_cents, "
                                      "rate_micros, document_id) VALUES (1, 1, '2026-02-01', 50000, 0, 50000, 0, 11)")}
        << QStringLiteral("DELETE FROM documents WHERE id IN (11, 12)")
        << QStringLiteral("SELECT (SELECT IFNULL(drawdown_doc_id, 'null') FROM loans) || '/' || (SELECT IFNULL(document_id, 'null') FROM loan_schedule)")
        << QStringLiteral("null/null");
}

void TestSchemaLate::cascades()
{
    QFETCH(QStringList, before);
    QFETCH(QString, statement);
    QFETCH(QString, query);
    QFETCH(QString, expected);

    Transaction tx(*db);
    for (const QString &sql : before)
        db->exec(sql);
    // Not wrapped in errorOf, because the deletion has to succeed in all of these cases.
    db->exec(statement);
    QCOMPARE(db->scalar(query).toString(), expected);
}

// Each row is one query with a single text result, compared with the seed rows as the scripts
// should leave them. Expected texts with counts or lists must be updated together with a script
// that adds to them. Where group_concat is fed by a sorted subquery, that inner ORDER BY gives the
// order of the text.
void TestSchemaLate::seeds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // Lets the queries be plain literals. They contain Cyrillic codes, so they are converted
    // explicitly from UTF-8.
    auto row = [](const char *name, const char *query, const QString &expected) {
        QTest::newRow(name) << QString::fromUtf8(query) << expected;
    };

    // Statement forms.
    row("forms: rows per form", "SELECT group_concat(form || ':' || n, ' ') FROM (SELECT form, COUNT(*) AS n FROM form_lines GROUP BY form ORDER BY MIN(sort))",
        QStringLiteral("BS:161 PL:69 CF:30"));
    // The four numbers together prove there is no gap: remainders that add up to 0 make all values
    // multiples of 10, and there are exactly 260 such multiples from 10 to 2600. The count also
    // agrees with the forms, 161 + 69 + 30 = 260.
    row("forms: sort runs 10 to 2600 by 10", "SELECT COUNT(DISTINCT sort) || '/' || MIN(sort) || '/' || MAX(sort) || '/' || SUM(sort % 10) FROM form_lines",
        QStringLiteral("260/10/2600/0"));
    // The ranges follow each other without overlap: 161 rows from 10 end at 1610, the next 69 run
    // from 1620 to 2300, and the last 30 to 2600. Sorting by this column alone therefore keeps
    // each form together.
    row("forms: where each form starts and ends",
        "SELECT group_concat(form || ':' || lo || '-' || hi, ' ') FROM (SELECT form, MIN(sort) AS lo, MAX(sort) AS hi FROM form_lines GROUP BY form ORDER BY lo)",
        QStringLiteral("BS:10-1610 PL:1620-2300 CF:2310-2600"));
    // The kinds add up to the rows of the form: 36 + 17 + 89 + 19 = 161.
    row("forms: kinds of the balance sheet",
        "SELECT group_concat(kind || ':' || n, ' ') FROM (SELECT kind, COUNT(*) AS n FROM form_lines WHERE form = 'BS' GROUP BY kind ORDER BY kind)",
        QStringLiteral("detail:36 header:17 line:89 total:19"));
    row("forms: kinds of the income statement",
        "SELECT group_concat(kind || ':' || n, ' ') FROM (SELECT kind, COUNT(*) AS n FROM form_lines WHERE form = 'PL' GROUP BY kind ORDER BY kind)",
        QStringLiteral("detail:22 header:6 line:27 total:14"));
    row("forms: rows with a parent", "SELECT COUNT(*) FROM form_lines WHERE parent IS NOT NULL", QStringLiteral("54"));
    row("forms: rows only for МСС", "SELECT group_concat(code, ',') FROM (SELECT code FROM form_lines WHERE ifrs_only = 1 ORDER BY sort)",
        QStringLiteral("02150,02250,02354,10413,11201"));
    // Compares two yes/no values and counts the rows where they differ. Zero therefore rules out
    // both a total without a formula and a formula on some other kind of line.
    row("forms: formulas only on totals", "SELECT COUNT(*) FROM form_lines WHERE (formula IS NOT NULL) <> (kind = 'total')", QStringLiteral("0"));
    row("forms: first row", "SELECT code || '|' || label || '|' || kind || '|' || level FROM form_lines WHERE sort = 10",
        QStringLiteral("A|АКТИВ|header|0"));
    // The Latin letter looks the same as the Cyrillic one but is a different character, so
    // retyping the label in the script or in this text makes the comparison fail.
    row("forms: 01000 begins with a Latin A", "SELECT label FROM form_lines WHERE form = 'BS' AND code = '01000'",
        QStringLiteral("A. Записан, но невнесен капитал"));
    row("forms: sum of the assets", "SELECT formula FROM form_lines WHERE form = 'BS' AND code = '04500'", QStringLiteral("01000+02000+03000+04000"));
    row("forms: sum of the liabilities", "SELECT formula FROM form_lines WHERE form = 'BS' AND code = '08500'", QStringLiteral("05000+06000+07000+08000"));
    // The parent is given by its code, and it is itself a detail line, so details may be nested.
    row("forms: detail under a detail", "SELECT kind || '/' || level || '/' || parent FROM form_lines WHERE form = 'BS' AND code = '07811'",
        QStringLiteral("detail/4/07810"));
    // Profit and the loss in the next row both carry the prefix pos: and subtract in opposite
    // directions, here 18000 less 13000 and there 13000 with the taxes less 18000.
    row("forms: profit shows only a profit", "SELECT formula FROM form_lines WHERE form = 'PL' AND code = '14000'", QStringLiteral("pos:18000-13000"));
    row("forms: loss after taxes", "SELECT formula FROM form_lines WHERE form = 'PL' AND code = '19200'", QStringLiteral("pos:13000+14200+14300-18000"));
    // The lines are placed by sort and not by code, so a list ordered by code would put these two
    // the wrong way round.
    row("forms: 14000 stands before 13000",
        "SELECT (SELECT sort FROM form_lines WHERE form = 'PL' AND code = '14000') < (SELECT sort FROM form_lines WHERE form = 'PL' AND code = '13000')",
        QStringLiteral("1"));
    row("forms: change of cash", "SELECT label || '|' || formula FROM form_lines WHERE form = 'CF' AND code = '61560'",
        QStringLiteral("Г. Изменение на паричните средства през периода (А+Б+В)|61530+61540+61550"));
    row("forms: last row", "SELECT code || '|' || label FROM form_lines WHERE sort = 2600", QStringLiteral("61580|Е. Парични средства в края на периода"));
    row("mapping: rows per form",
        "SELECT group_concat(form || ':' || n, ' ') FROM (SELECT form, COUNT(*) AS n FROM form_map GROUP BY form ORDER BY MIN(id))",
        QStringLiteral("BS:56 PL:35 CF:25 EQ:11"));
    // The sum of the flags equals the number of rows, 56 + 35 + 25 + 11 = 127.
    row("mapping: all shipped", "SELECT COUNT(*) || '/' || SUM(builtin) FROM form_map", QStringLiteral("127/127"));
    // EXCEPT looks in one direction only, for mappings missing from the defaults. Together with
    // the count that is enough: the 127 mappings are distinct because of their UNIQUE key, so if
    // all of them are among 127 defaults, the two sets are equal.
    row("mapping: equal to the defaults",
        "SELECT (SELECT COUNT(*) FROM form_map_defaults) || '/' || (SELECT COUNT(*) FROM (SELECT form, prefix, measure, line_code FROM form_map "
        "EXCEPT SELECT form, prefix, measure, line_code FROM form_map_defaults))",
        QStringLiteral("127/0"));
    // Checks the first and the last row by id, which catches a script whose rows were moved at
    // either end.
    row("mapping: in the order of the script",
        "SELECT (SELECT form || '/' || prefix || '/' || measure || '/' || line_code FROM form_map ORDER BY id LIMIT 1) || ' ' || "
        "(SELECT form || '/' || prefix || '/' || measure || '/' || line_code FROM form_map ORDER BY id DESC LIMIT 1)",
        QStringLiteral("BS/10/credit_minus/05120 BS/490/credit_balance/08002"));
    // The same prefix and measure may lead to more than one line: the debit turnover goes to both
    // 10500 and 10510. The key of the table therefore includes the line code.
    row("mapping: 702 in the income statement",
        "SELECT group_concat(measure || ':' || line_code, ' ') FROM (SELECT measure, line_code FROM form_map WHERE form = 'PL' AND prefix = '702' ORDER BY id)",
        QStringLiteral("credit_turnover:15120 debit_turnover:10500 debit_turnover:10510"));
    row("mapping: group 45 in the balance sheet",
        "SELECT group_concat(measure || ':' || line_code, ' ') FROM (SELECT measure, line_code FROM form_map WHERE form = 'BS' AND prefix = '45' ORDER BY id)",
        QStringLiteral("credit_balance:07801 credit_balance:07831 debit_balance:03240"));
    // The side of the balance chooses the line: a debit balance goes to 03413, a credit balance to
    // 07201.
    row("mapping: the banks in the balance sheet",
        "SELECT group_concat(measure || ':' || line_code, ' ') FROM (SELECT measure, line_code FROM form_map WHERE form = 'BS' AND prefix = '50' ORDER BY id)",
        QStringLiteral("debit_balance:03413 credit_balance:07201"));
    row("mapping: group 22 in the balance sheet",
        "SELECT group_concat(measure || ':' || line_code, ' ') FROM (SELECT measure, line_code FROM form_map WHERE form = 'BS' AND prefix = '22' ORDER BY id)",
        QStringLiteral("balance:02350 claim_after_year:02360 claim_within_year:03240"));
    // For the form EQ the line code is a short column number and not a code from form_lines, so
    // the same prefix gives 05300 in one form and 3 in the other.
    row("mapping: the revaluation reserve",
        "SELECT group_concat(form || ':' || line_code, ' ') FROM (SELECT form, line_code FROM form_map WHERE prefix = '112' ORDER BY id)",
        QStringLiteral("BS:05300 EQ:3"));
    row("mapping: cash accounts", "SELECT prefix || ':' || line_code FROM form_map WHERE form = 'CF' AND measure = 'cash'", QStringLiteral("50:61580"));
    row("mapping: any other counter-account", "SELECT line_code FROM form_map WHERE form = 'CF' AND prefix = ''", QStringLiteral("61538"));
    row("mapping: equity columns",
        "SELECT group_concat(prefix || ':' || line_code, ' ') FROM (SELECT prefix, line_code FROM form_map WHERE form = 'EQ' ORDER BY id)",
        QStringLiteral("10:1 11:7 121:9 122:8 12:8 6:10 7:10 123:10 123:8 123:9 112:3"));
    // Looks for mappings whose target line doesn't exist. EQ is left out because its numbers name
    // columns that have no rows in form_lines.
    row("mapping: every line exists",
        "SELECT COUNT(*) FROM form_map m WHERE m.form <> 'EQ' AND NOT EXISTS (SELECT 1 FROM form_lines l WHERE l.form = m.form AND l.code = m.line_code)",
        QStringLiteral("0"));
    row("settings: statements in full", "SELECT value FROM settings WHERE key = 'statements.short'", QStringLiteral("0"));

    // VAT deals and SAF-T.
    row("vat: twenty deals by sort", "SELECT group_concat(code, ',') FROM (SELECT code FROM vat_deals ORDER BY sort)",
        QStringLiteral("20,20К,09,09К,ВОД,ИЗН,Д140,У21,ПДКК,Д69,ОСВ,OSS,ТРИ,ГКР,ВОП,ОН,ПДК,ЧДК,БДК,ТРП"));
    row("vat: deals of cash accounting", "SELECT group_concat(code, ',') FROM (SELECT code FROM vat_deals WHERE cash = 1 ORDER BY sort)",
        QStringLiteral("20К,09К,ПДКК"));
    // The boxes 17 and 18 in the number columns have to agree with the text in the reporting
    // column, and 9000000 is the 9 % of the name. Empty fields show as two separators side by
    // side.
    row("vat: cash-accounting sale",
        "SELECT name || '|' || rate_micros || '|' || reporting || '|' || side || '|' || sale_base || '|' || sale_vat || '|' || purchase_base || '|' || "
        "purchase_vat || '|' || in_total || '|' || no_credit || '|' || vies || '|' || basis || '|' || active FROM vat_deals WHERE code = '09К'",
        QStringLiteral("Облагаема доставка, 9 % · касова отчетност|9000000|Продажби к. 17 и 18|sale|17|18|0|0|1|0||ЗДДС, чл. 151в|1"));
    // This deal has no rate of its own. Without IFNULL that NULL would swallow the whole text and
    // hide the other columns.
    row("vat: annual adjustment",
        "SELECT name || '|' || IFNULL(rate_micros, 'null') || '|' || reporting || '|' || side || '|' || purchase_base || '|' || purchase_vat || '|' || "
        "basis || '|' || cash FROM vat_deals WHERE code = 'ГКР'",
        QStringLiteral("Годишна корекция на частичния данъчен кредит|null|Покупки к. 14|purchase|0|14|ЗДДС, чл. 73, ал. 8|0"));
    row("vat: OSS",
        "SELECT IFNULL(rate_micros, 'null') || '|' || reporting || '|' || sale_base || '|' || sale_vat || '|' || in_total || '|' || sort FROM vat_deals WHERE code = 'OSS'",
        QStringLiteral("null|Продажби к. 23|23|0|0|86"));
    // Twenty codes and no deal without one: as there are twenty deals, each has exactly one code.
    row("saft: a tax code for every deal",
        "SELECT (SELECT COUNT(*) FROM saft_tax_codes) || '/' || (SELECT COUNT(*) FROM vat_deals WHERE code NOT IN (SELECT deal_code FROM saft_tax_codes))",
        QStringLiteral("20/0"));
    row("saft: cash-accounting purchase", "SELECT tax_code FROM saft_tax_codes WHERE deal_code = 'ПДКК'", QStringLiteral("100331"));
    row("saft: units", "SELECT COUNT(*) FROM saft_units", QStringLiteral("45"));
    row("saft: goods or services by deal", "SELECT group_concat(deal_code || '=' || goods_services, ',') FROM (SELECT * FROM "
        "saft_tax_codes WHERE goods_services IS NOT NULL ORDER BY deal_code)",
        QStringLiteral("ВОД=01,ВОП=01,ТРИ=01,ТРП=01,У21=02"));
    row("saft: intra-Community acquisition at 9 %", "SELECT tax_code FROM saft_tax_rate_codes WHERE deal_code = 'ВОП' "
        "AND rate_micros = 9000000", QStringLiteral("100220"));
    // The result has one code per spelling, so a missing spelling would shorten it to a single
    // H87.
    row("saft: бр. like бр", "SELECT group_concat(code, ',') FROM (SELECT code FROM saft_units WHERE unit IN ('бр', 'бр.') ORDER BY unit)",
        QStringLiteral("H87,H87"));
    row("saft: unknown unit", "SELECT COUNT(*) FROM saft_units WHERE unit = 'кашон'", QStringLiteral("0"));
    row("saft: OSS as a supply with its place in another member state",
        "SELECT tax_code FROM saft_tax_codes WHERE deal_code = 'OSS'", QStringLiteral("100218"));

    // Other seed rows.
    row("trade: series", "SELECT group_concat(kind || ':' || next_no, ' ') FROM (SELECT * FROM trade_series ORDER BY kind)",
        QStringLiteral("proforma:1 purchase_order:1 quote:1 sales_order:1"));
    row("terms", "SELECT group_concat(name || ':' || days, ' | ') FROM (SELECT * FROM payment_terms ORDER BY id)",
        QStringLiteral("При получаване:0 | 14 дни:14 | 30 дни:30 | 60 дни:60"));
    row("currencies", "SELECT COUNT(*) || '/' || SUM(active) || '/' || (SELECT name FROM currencies WHERE code = 'AUD') FROM currencies",
        QStringLiteral("15/15/Австралийски долар"));
    // The inner join drops a type that has no series, so the text also proves that each of the
    // three types got one, starting at number 1.
    row("document types and series",
        "SELECT group_concat(t.code || ':' || t.name || ':' || t.kind || ':' || t.journal || ':' || t.numbering || ':' || t.pad_width || ':' || s.next_no, ' | ') "
        "FROM (SELECT * FROM doc_types WHERE code IN ('АО', 'ПК', 'МД') ORDER BY code) t JOIN doc_series s ON s.type_code = t.code",
        QStringLiteral("АО:Авансов отчет:order:Общ:auto:0:1 | МД:Митническа декларация:order:Общ:auto:0:1 | ПК:Протокол по касова отчетност:order:Общ:auto:0:1"));
    row("warehouse", "SELECT id || ':' || code || ':' || name || ':' || active FROM warehouses", QStringLiteral("1:ОС:Основен склад:1"));
    row("pay elements", "SELECT group_concat(code || ':' || calc || ':' || rate_micros, ' ') FROM (SELECT * FROM pay_elements ORDER BY rate_micros)",
        QStringLiteral("БОНУС:fixed:0 ИЗВ50:overtime:50000000 ИЗВ75:overtime:75000000 ИЗВ100:overtime:100000000"));
    row("insurance profiles", "SELECT group_concat(code, ',') FROM (SELECT code FROM insurance_profiles ORDER BY sort)", QStringLiteral("T3,T2,T1,CIV"));
    row("insurance split", "SELECT COUNT(*) || '/' || (SELECT doo_employer || ',' || ppf || ',' || upf_employee FROM insurance_split "
                           "WHERE profile = 'T1' AND cohort = 'new') FROM insurance_split",
        QStringLiteral("8/13.92,12,2.2"));
    // Fields are key, enabled, frequency, day and hour. All three tasks are shipped switched off,
    // as the 0 after each key shows.
    row("tasks", "SELECT group_concat(key || ':' || enabled || ':' || every || ':' || day || ':' || hour, ' ') FROM (SELECT * FROM tasks ORDER BY key)",
        QStringLiteral("monthly:0:monthly:1:9 rates:0:daily:1:17 statements:0:daily:1:9"));
    row("processing register", "SELECT COUNT(*) || '/' || SUM(basis = '' AND retention = '') || '/' || "
                               "(SELECT activity || ':' || recipients FROM processing_register ORDER BY id DESC LIMIT 1) FROM processing_register",
        QStringLiteral("3/3/Потребители на програмата:"));
    row("parameter definitions", "SELECT COUNT(*) FROM legal_param_defs WHERE key LIKE 'interest.%' OR key LIKE 'intrastat.%' OR key LIKE 'corp.%' "
                                 "OR key LIKE 'ins.%' OR key IN ('payroll.civil_expenses', 'payroll.disability_relief', 'payroll.sick_employer_days', "
                                 "'payroll.sick_employer_rate', 'payroll.seniority_rate', 'payroll.min_self_insured', 'payroll.gvrs_rate', "
                                 "'payroll.disability_relief_year')",
        QStringLiteral("25"));
    row("parameter definition title", "SELECT title || '|' || section || '|' || kind || '|' || sort FROM legal_param_defs WHERE key = 'payroll.gvrs_rate'",
        QStringLiteral("Вноска за фонд „Гарантирани вземания“, %|Заплати|percent|53"));
    // The value in force is the one with the latest start that isn't after the given date; ISO
    // dates sort correctly as text. This row and the next ask for two neighbouring days and get
    // 550.66 and 620.20, which fixes the change to 2026-08-01.
    row("minimum of the self-insured on 2026-07-31",
        "SELECT value FROM legal_params WHERE key = 'payroll.min_self_insured' AND valid_from <= '2026-07-31' ORDER BY valid_from DESC LIMIT 1",
        QStringLiteral("550.66"));
    row("minimum of the self-insured from 2026-08-01",
        "SELECT value FROM legal_params WHERE key = 'payroll.min_self_insured' AND valid_from <= '2026-08-01' ORDER BY valid_from DESC LIMIT 1",
        QStringLiteral("620.20"));
    row("profit-tax parameters", "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM legal_params WHERE key LIKE 'corp.%' ORDER BY key)",
        QStringLiteral("corp.advance_monthly=1533875.64 corp.advance_none=153387.56 corp.expense_tax=10 corp.expense_tax_personal=3 "
                       "corp.rate=10 corp.withholding_dividend=5 corp.withholding_other=10"));
    // Settings without a value appear as a key with nothing after the equals sign. They have to be
    // stored as empty text: a NULL value would make its pair NULL, group_concat would skip it, and
    // the key would be missing from the result just as if it had never been seeded.
    row("settings", "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM settings WHERE key IN ('credit.block', "
                    "'payments.approval_levels', 'payments.second_level_from', 'fx.gain_account', 'fx.loss_account', 'report.currency2', "
                    "'vat.cash_from', 'vat.deferred_output', 'vat.deferred_input', 'vat.oss', 'vat.oss_account', 'opening.provisional_year', "
                    "'projects.dimension', 'stock.sale_warehouse', 'production.wip_account', 'bank.statement_folder', 'saft.group', "
                    "'saft.basis', 'saft.city', 'gdpr.keep_years', 'security.disk_notice', 'books.second') ORDER BY key)",
        QStringLiteral("bank.statement_folder= books.second=0 credit.block=1 fx.gain_account=724 fx.loss_account=624 gdpr.keep_years= "
                       "opening.provisional_year= payments.approval_levels=0 payments.second_level_from= production.wip_account= "
                       "projects.dimension= report.currency2=BGN saft.basis=A saft.city= saft.group=5 security.disk_notice=1 "
                       "stock.sale_warehouse=1 vat.cash_from= vat.deferred_input=4538 vat.deferred_output=4539 vat.oss=0 vat.oss_account=4537"));
    // The one row in this table that depends on the fixture: document 13 has a label but no
    // partner, and the other three documents have a partner with an EIK.
    row("bi_documents: no partner, no EIK", "SELECT group_concat(id) FROM bi_documents WHERE partner_eik IS NULL", QStringLiteral("13"));
    row("speed indexes", "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('documents_invoices', 'documents_related', "
                         "'documents_cover_type', 'entries_tax_notes', 'documents_drafts')",
        QStringLiteral("5"));
    // Counts the whole schema without the internal tables of SQLite, so a script that adds or
    // drops a table or view must change these numbers as well.
    row("tables and views", "SELECT group_concat(type || ':' || n, ' ') FROM (SELECT type, COUNT(*) AS n FROM sqlite_master "
                            "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%' GROUP BY type ORDER BY type)",
        QStringLiteral("table:145 view:8"));
    row("loss year and impairments", "SELECT (SELECT COUNT(*) FROM pragma_table_info('tax_adjustments') WHERE name = "
                                     "'loss_year') || '/' || (SELECT COUNT(*) FROM pragma_table_info('receivable_impairments'))",
        QStringLiteral("1/9"));
}

// Only reads, so it needs no transaction and doesn't depend on the order of the rows.
void TestSchemaLate::seeds()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);

    QCOMPARE(db->scalar(query).toString(), expected);
}

// Compares what the BI views return with values worked out from the fixture. The views turn cents
// and millionths into decimal numbers, so 12345 comes out as 123.45.
void TestSchemaLate::biViews()
{
    Transaction tx(*db);

    // Posted lines only, with the line's partner before the document's and the label last.
    QSqlQuery ledger = db->exec(QStringLiteral("SELECT * FROM bi_ledger ORDER BY entry_id"));
    // Names and order of the columns are compared as a whole, since readers of the view from
    // outside may depend on both. A column added to the view has to be added here.
    QStringList columns;
    for (int i = 0; i < ledger.record().count(); ++i)
        columns << ledger.record().fieldName(i);
    QCOMPARE(columns.join(QLatin1Char(',')),
             QStringLiteral("entry_id,document_id,date,year,month,document_type,document_number,basis,partner,partner_eik,debit_account,"
                            "debit_name,credit_account,credit_name,amount,note,quantity,unit,currency,currency_amount"));
    QStringList rows;
    while (ledger.next()) {
        QStringList cells;
        for (const char *name : {"document_id", "date", "year", "month", "document_number", "partner", "partner_eik", "debit_name",
                                 "credit_account", "amount", "quantity", "currency", "currency_amount"})
            cells << ledger.value(QString::fromLatin1(name)).toString();
        rows << cells.join(QLatin1Char('|'));
        // The text comparison below can't tell a number from text, nor 10 as an integer from 10 as
        // a decimal. The types are therefore checked on each row, including the one with the round
        // amount 1000 / 100 = 10.
        QCOMPARE(ledger.value(QStringLiteral("amount")).typeId(), QMetaType::Double);
        QCOMPARE(ledger.value(QStringLiteral("year")).typeId(), QMetaType::LongLong);
    }
    // Three sources for the partner, in order: entry 1 has none and takes partner 1 of the
    // document, entry 2 has its own partner 2, and document 13 has only its label, so its EIK
    // stays blank. The quantity 1500000 becomes 1.5 and a missing one 0. The entry of draft 11
    // doesn't appear.
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("10|2026-03-15|2026|3|0000000001|Алфа ООД|123456789|Клиенти|702|123.45|0||0"),
                       QStringLiteral("10|2026-03-15|2026|3|0000000001|Бета ЕООД|987654321|Клиенти|4532|24.69|1.5||0"),
                       QStringLiteral("13|2026-04-02|2026|4|1|Случаен клиент||Каса|702|10|0||0"),
                   }));

    QSqlQuery months = db->exec(QStringLiteral("SELECT year, month, account, name, kind, debit, credit FROM bi_account_months "
                                               "ORDER BY year, month, account"));
    rows.clear();
    while (months.next()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells << months.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // Both entries of document 10 debit account 411, so March shows 123.45 + 24.69 = 148.14 in one
    // row, while the credit side splits over 4532 and 702. Accounts 602 and 401 are absent because
    // draft 11 isn't counted.
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("2026|3|411|Клиенти|active|148.14|0"),
                       QStringLiteral("2026|3|4532|ДДС за продажбите|passive|0|24.69"),
                       QStringLiteral("2026|3|702|Приходи от стоки|income|0|123.45"),
                       QStringLiteral("2026|4|501|Каса|active|10|0"),
                       QStringLiteral("2026|4|702|Приходи от стоки|income|0|10"),
                   }));

    // Drafts and posted documents alike.
    QSqlQuery documents = db->exec(QStringLiteral("SELECT id, type, number, status, partner, partner_eik, vat_base, vat, due_date, paid, "
                                                  "entries_total FROM bi_documents ORDER BY id"));
    // The list is reused by each of the following checks and has to be emptied first.
    rows.clear();
    while (documents.next()) {
        QStringList cells;
        for (int i = 0; i < 11; ++i)
            cells << documents.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // The VAT amounts come from the document itself and not from its lines: draft 11 has a line
    // with base 50.00, yet shows 0. The last column adds up the entries, 148.14 for document 10
    // and 50 for draft 11, and gives 0 instead of a blank for draft 12, which has none.
    QCOMPARE(rows, (QStringList{
                       QStringLiteral("10|ФА|0000000001|posted|Алфа ООД|123456789|123.45|24.69||0|148.14"),
                       QStringLiteral("11|ФА||draft|Бета ЕООД|987654321|0|0||0|50"),
                       QStringLiteral("12|ФА||draft|Алфа ООД|123456789|0|0||0|0"),
                       QStringLiteral("13|ПКО|1|posted|Случаен клиент||0|0||0|10"),
                   }));

    // Inserted inside the transaction, so it disappears with it. It has no EIK and a foreign
    // country, next to two partners whose country was never given and shows as BG.
    db->exec(QStringLiteral("INSERT INTO partners (id, name, country) VALUES (3, 'Гама', 'DE')"));
    QSqlQuery partners = db->exec(QStringLiteral("SELECT id || '|' || name || '|' || IFNULL(role, 'null') || '|' || eik || '|' || vat_number || '|' "
                                                 "|| city || '|' || country || '|' || active FROM bi_partners ORDER BY id"));
    rows.clear();
    while (partners.next())
        rows << partners.value(0).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("1|Алфа ООД|null|123456789|||BG|1"), QStringLiteral("2|Бета ЕООД|null|987654321|||BG|1"),
                                QStringLiteral("3|Гама|null||||DE|1")}));

    // Only the lines of posted documents.
    QSqlQuery lines = db->exec(QStringLiteral("SELECT document_id, type, number, date, kind, partner, item_code, description, quantity, unit, "
                                              "price, base, vat FROM bi_invoice_lines"));
    rows.clear();
    while (lines.next()) {
        QStringList cells;
        for (int i = 0; i < 13; ++i)
            cells << lines.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    // One row, so the query needs no ORDER BY. Draft 11 also has a line, and its absence shows the
    // filter on posted documents. The figures belong together: 2 x 61.725 = 123.45, and 20 % of
    // that is 24.69.
    QCOMPARE(rows, QStringList{QStringLiteral("10|ФА|0000000001|2026-03-15|sell|Алфа ООД|A1|Стока А|2|бр|61.725|123.45|24.69")});
}

void TestSchemaLate::taxNotesIndex_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("covered");
    QTest::newRow("accrued tax") << QStringLiteral("Начислен корпоративен данък") << true;
    QTest::newRow("reduced tax") << QStringLiteral("Намален корпоративен данък") << true;
    // Begins with the first indexed text and goes on, so a condition that compared only the
    // beginning would wrongly cover it.
    QTest::newRow("other text") << QStringLiteral("Начислен корпоративен данък за 2026") << false;
}

// Asks SQLite how it would run the query, without running it. No entry needs to carry such a note:
// the plan depends on the text of the condition and on the indexes.
void TestSchemaLate::taxNotesIndex()
{
    QFETCH(QString, note);
    QFETCH(bool, covered);

    // The partial index serves only a query for exactly one of its two texts, written with IS as its condition.
    QString escaped = note;
    // The note is written into the SQL as a literal, so that the planner can compare it with the
    // condition of the index; a quote inside it would have to be doubled. The three texts contain
    // none and pass unchanged.
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    QSqlQuery plan = db->exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT document_id FROM entries WHERE note IS '%1'").arg(escaped));
    QString details;
    // A plan may have several steps. Column 3 holds the readable description, which names the
    // index that a step uses.
    while (plan.next())
        details += plan.value(3).toString() + QLatin1Char('\n');
    // Works in both directions: the two indexed texts must use the index, and the longer one must
    // not.
    QCOMPARE(details.contains(QLatin1String("entries_tax_notes")), covered);
}

// Generates a main without a GUI, so the tests run without a display. The moc file is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSchemaLate)
#include "tst_schema_late.moc"
