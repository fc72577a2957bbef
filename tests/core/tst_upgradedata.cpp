// An older file's rows kept, moved or mended by the upgrade to the latest schema version.

#include "testsupport.h"

using namespace tuvel;
using namespace tuvel::test;

// One data-driven test: a row of its table gives the version a file is written at, the SQL that
// fills it, a query to run after the upgrade and the one string it must return. Since the file is
// taken to the latest schema and not just to the next version, a row checks the work of its own
// script together with whatever the later scripts do to the same data.
class TestUpgradeData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: the one ending in _data runs first and fills the table,
    // then upgradeKeepsData runs once per row. Renaming one without the other would leave the test
    // with no rows to fetch.
    void upgradeKeepsData_data();
    void upgradeKeepsData();
};

void TestUpgradeData::upgradeKeepsData_data()
{
    // The values streamed into a row with << follow the order of these columns, and QFETCH asks
    // for them by the same names and types. A query packs what it checks into one string: a NULL
    // would turn a whole || chain into NULL, hence the IFNULLs, and the inner ORDER BY gives
    // group_concat its order.
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // Three cases in one file: 501 is in euro and gets no feature, 5021 is in USD and gets the
    // currency feature as not required (0), and 5022 already has it as required (1) and keeps
    // that. An upgrade that wrote over the existing row would show 5022:currency:0.
    QTest::newRow("accounts of cash in a currency carry currency amounts") << 19
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('501', 'Каса', 'active'), "
                                      "('5021', 'Сметка в USD', 'active'), ('5022', 'Сметка в GBP', 'active')"),
                       QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES ('cash', 'Каса', '501', 'EUR'), "
                                      "('bank', 'USD', '5021', 'USD'), ('bank', 'GBP', '5022', 'GBP')"),
                       QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES ('5022', 'currency', 1)")}
        << QStringLiteral("SELECT group_concat(account_code || ':' || feature || ':' || required, ' ') "
                          "FROM (SELECT * FROM account_features ORDER BY account_code)")
        << QStringLiteral("5021:currency:0 5022:currency:1");
    // Only the name is given, so the query reads the values the later columns start with. A
    // partner of an older file must come out with no price list, payment term or credit limit
    // (null, not 0), a discount of 0, the language bg and neither of the two flags set.
    QTest::newRow("partners get the new columns' defaults") << 17
        << QStringList{QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа ООД')")}
        << QStringLiteral("SELECT IFNULL(price_list_id, 'null') || '|' || discount_micros || '|' || IFNULL(payment_term_id, 'null') || '|' "
                          "|| IFNULL(credit_limit_cents, 'null') || '|' || language || '|' || related_party || '|' || anonymised FROM partners")
        << QStringLiteral("null|0|null|null|bg|0|0");
    // The move is written without a warehouse, a lot or a kind. It lands in warehouse 1 with no
    // lot and an empty kind, which is why two bars meet in the expected string. The item it is
    // joined to comes out valued by average.
    QTest::newRow("earlier stock movements lie in the main warehouse") << 27
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')"),
                       QStringLiteral("INSERT INTO stock_items (id, code, name) VALUES (1, 'A1', 'Стока')"),
                       QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents) VALUES (1, '2026-01-05', 1000, 500)")}
        << QStringLiteral("SELECT m.warehouse_id || '|' || IFNULL(m.lot_id, 'null') || '|' || m.kind || '|' || i.valuation "
                          "FROM stock_moves m JOIN stock_items i ON i.id = m.item_id")
        << QStringLiteral("1|null||average");
    // Only a name, a hiring date and a salary are written, so the rest comes from the upgrade:
    // profile T3, a labour contract, 20 leave days, 8 hours a day and the job taken as the main
    // one. term_date stays null, since no date may be made up for it.
    QTest::newRow("existing employees are T3 labour contracts") << 29
        << QStringList{QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES ('Иван Иванов', '2025-01-01', 150000)")}
        << QStringLiteral("SELECT insurance_profile || '|' || contract_kind || '|' || leave_days || '|' || hours_per_day || '|' || id_kind "
                          "|| '|' || main_job || '|' || IFNULL(term_date, 'null') || '|' || anonymised FROM employees")
        << QStringLiteral("T3|labour|20|8|0|1|null|0");
    // A file of version 1 goes through the scripts almost from the start, and its rows hold keys
    // that later scripts seed. The names stay as the company wrote them, sorted Д, И, С, Ф. In
    // 7,500 the comma parts two numbers: series ПС at 7 comes before ФА at 500, so neither
    // numbering starts over. The values 10000 and 3000 and the setting 1 stay too. The VAT deal 20
    // and the rate of 2007 are not in the query; the upgrade only has to get past them.
    QTest::newRow("seed keys the company already has are kept") << 1
        << QStringList{QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering, pad_width) VALUES "
                                      "('ФА', 'Фактура', 'sell', 'Продажби', 'auto', 0), ('КИ', 'Известие', 'sell', 'Продажби', 'auto', 0), "
                                      "('ПС', 'Статия', 'order', 'Общ', 'auto', 0), ('ДИ', 'Дебит', 'sell', 'Продажби', 'auto', 0)"),
                       QStringLiteral("INSERT INTO doc_series (type_code, next_no) VALUES ('ФА', 500), ('ПС', 7)"),
                       QStringLiteral("INSERT INTO vat_deals (code, name, rate_micros, reporting) VALUES ('20', 'Облагаема', 20000000, 'к. 11')"),
                       QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES ('vat.rate.standard', '2007-01-01', '20'), "
                                      "('cash.payment_limit', '2026-01-01', '10000'), ('payroll.max_insurable', '2026-01-01', '3000')"),
                       QStringLiteral("INSERT INTO settings (key, value) VALUES ('show_bgn', '1')")}
        << QStringLiteral("SELECT (SELECT group_concat(name, ',') FROM (SELECT name FROM doc_types WHERE code IN ('ФА', 'КИ', 'ПС', 'ДИ') "
                          "ORDER BY name)) || '|' || (SELECT group_concat(next_no, ',') FROM (SELECT next_no FROM doc_series "
                          "WHERE type_code IN ('ФА', 'ПС') ORDER BY type_code)) || '|' || (SELECT group_concat(value, ',') FROM "
                          "(SELECT value FROM legal_params WHERE key IN ('cash.payment_limit', 'payroll.max_insurable') "
                          "AND valid_from = '2026-01-01' ORDER BY key)) || '|' || (SELECT value FROM settings WHERE key = 'show_bgn')")
        << QStringLiteral("Дебит,Известие,Статия,Фактура|7,500|10000,3000|1");
    // 601 and 205 still have the names the upgrade looks for and get 60105 and 206. 602 has a
    // mapping already and keeps 60201. 204 bears another name, so it gets no mapping and is absent
    // from the result. An account is thus matched by code and name together, and the code alone is
    // not enough.
    QTest::newRow("built-in accounts get the agency's account unless mapped or renamed") << 45
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('601', 'Разходи за материали', 'expense'), "
                                      "('602', 'Разходи за външни услуги', 'expense'), ('204', 'Съоръжения', 'active'), "
                                      "('205', 'Транспортни средства', 'active')"),
                       QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES ('602', '60201')")}
        << QStringLiteral("SELECT group_concat(account_code || ':' || saft_code, ' ') "
                          "FROM (SELECT * FROM saft_accounts ORDER BY account_code)")
        << QStringLiteral("205:206 601:60105 602:60201");
    // 127 counts the whole of form_map after the last script, whatever its form. A new script that
    // adds or removes a shipped row changes this count, so the number here has to move along with
    // such a script, while the setting must stay 1.
    QTest::newRow("a setting the company has is kept") << 23
        << QStringList{QStringLiteral("INSERT INTO settings (key, value) VALUES ('statements.short', '1')")}
        << QStringLiteral("SELECT value || '|' || (SELECT COUNT(*) FROM form_map) FROM settings WHERE key = 'statements.short'")
        << QStringLiteral("1|127");

    // The script that parts the result of 123 and the terms of the loans: the rows still as shipped change, the
    // user's own stay, and the shipped mapping changes alike.
    int beforeTerms = 0;
    // The index of a script is also the version of a file that has run only those before it, so a
    // file written at this version meets this script first when it is opened. The search goes by
    // the end of the name, so the index stays right when scripts are put in before it. A name that
    // is not found leaves the index at size(), with no script left to run. The other loops of this
    // kind below work alike.
    while (beforeTerms < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeTerms).endsWith(QLatin1String("_statement_terms.sql")))
        ++beforeTerms;
    QTest::newRow("shipped statement rows change, the user's stay") << beforeTerms
        << QStringList{QStringLiteral("DELETE FROM form_map WHERE form = 'EQ' AND prefix = '123'"),
                       QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('EQ', '123', 'credit_minus', '8')")}
        << QStringLiteral("SELECT group_concat(form || ' ' || prefix || ' ' || measure || ' ' || line_code || ' ' "
                          "|| builtin, ', ') FROM (SELECT * FROM form_map WHERE form <> 'CF' "
                          "AND prefix IN ('123', '15', '151') ORDER BY form, prefix, measure)")
        << QStringLiteral("BS 123 earlier_loss 05520 1, BS 123 earlier_profit 05510 1, BS 123 year_result 05600 1, "
                          "BS 15 due_after_year 07202 1, BS 15 due_within_year 07201 1, BS 151 credit_minus 07201 1, "
                          "EQ 123 credit_minus 8 0");
    // The income statement by its lines' meaning: the rows still as shipped change (701), the user's own stay (303,
    // and "7" with 706 under it), the work in progress of a production order takes the change of its stocks, and the
    // shipped mapping changes whole.
    int beforeIncome = 0;
    while (beforeIncome < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeIncome).endsWith(QLatin1String("_income_lines.sql")))
        ++beforeIncome;
    // The user's 303 and 7 come back with builtin 0 on the lines they were given. 706 is asked for
    // but absent: a shipped row for it would take the account away from the user's 7. 701 gets
    // three rows, its debit turnover standing on both 10500 and 10510. 308 is found through
    // wip_account of the production order, so its two rows carry builtin 0 although no statement
    // here writes them. The 35 counts the shipped PL rows, which change in spite of the user's
    // own.
    QTest::newRow("shipped income rows change, the user's stay") << beforeIncome
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('PL', '303', 'net_debit', '10500')"),
                       QStringLiteral("UPDATE form_map SET line_code = '15130', builtin = 0 WHERE form = 'PL' "
                                      "AND prefix = '7'"),
                       QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('303', 'Продукция', 'active')"),
                       QStringLiteral("INSERT INTO stock_items (code, name, account_code) VALUES ('П', 'Хляб', '303')"),
                       QStringLiteral("INSERT INTO recipes (item_id, name, output_qty_milli) VALUES (1, 'Хляб', 1000)"),
                       QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, "
                                      "planned_qty_milli, wip_account) VALUES ('ПП-1', 1, 1, '2026-03-01', 1000, "
                                      "'308')")}
        << QStringLiteral("SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') "
                          "|| ' | ' || (SELECT COUNT(*) FROM form_map_defaults WHERE form = 'PL') FROM (SELECT * "
                          "FROM form_map WHERE form = 'PL' AND prefix IN ('3', '303', '308', '6', '7', '701', '706') "
                          "ORDER BY prefix, measure, line_code)")
        << QStringLiteral("3 consumed 10210 1, 303 net_debit 10500 0, 308 stock_fall 10100 0, "
                          "308 stock_growth 15200 0, 6 net_debit 10500 1, 6 sold_assets 10510 1, 7 net_credit 15130 0, "
                          "701 credit_turnover 15110 1, 701 debit_turnover 10500 1, 701 debit_turnover 10510 1 | 35");
    // A contract's title named its kind while the kind stayed labour: the kind the title named, the title gone.
    int beforeKinds = 0;
    while (beforeKinds < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeKinds).endsWith(QLatin1String("_contract_kind.sql")))
        ++beforeKinds;
    // The title decides only while the kind is still labour. А goes from labour and T3 to civil
    // and CIV; Б becomes management but keeps its profile T1; В is labour by both. Г has the kind
    // civil beside the title of a labour contract, and there the kind wins. The last 0 counts the
    // columns named contract in employees: the title's column itself is dropped once its meaning
    // has moved to the kind.
    QTest::newRow("the contract's kind is the one its title named") << beforeKinds
        << QStringList{QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents, contract, contract_kind, "
                                      "insurance_profile) VALUES ('А', '2025-01-01', 70000, 'Граждански договор', "
                                      "'labour', 'T3'), ('Б', '2025-01-01', 90000, 'Договор за управление', 'labour', "
                                      "'T1'), ('В', '2025-01-01', 90000, 'Трудов договор', 'labour', 'T1'), "
                                      "('Г', '2025-01-01', 90000, 'Трудов договор', 'civil', 'CIV')")}
        << QStringLiteral("SELECT group_concat(contract_kind || ' ' || insurance_profile, ', ') || ' | ' || "
                          "(SELECT COUNT(*) FROM pragma_table_info('employees') WHERE name = 'contract') "
                          "FROM (SELECT * FROM employees ORDER BY id)")
        << QStringLiteral("civil CIV, management T1, labour T1, civil CIV | 0");
    // The script that splits a loan given by its term: group 22 as shipped gains the rows, a changed one does not.
    int beforeLoans = 0;
    while (beforeLoans < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeLoans).endsWith(QLatin1String("_loans_given.sql")))
        ++beforeLoans;
    // The part before the bar reads the company's mapping by LIKE '22%', so rows of a subaccount
    // such as 221 show as well; the part after it reads the shipped mapping for 22 alone. The last
    // figure of a row before the bar is builtin, 1 for a shipped row and 0 for the user's. Several
    // queries below follow the same plan.
    const QString group22 = QStringLiteral(
        "SELECT (SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') FROM "
        "(SELECT * FROM form_map WHERE form = 'BS' AND prefix LIKE '22%' ORDER BY prefix, measure)) || ' | ' || "
        "(SELECT group_concat(measure || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults "
        "WHERE form = 'BS' AND prefix = '22' ORDER BY measure))");
    // Both cases of group 22 expect this same tail, since the shipped mapping is renewed whether
    // or not the company has changed its own.
    const QString shippedDefaults =
        QStringLiteral("balance 02350, claim_after_year 02360, claim_within_year 03240");
    // With nothing changed, balance on 02350 is joined by two measures of claims, one for after a
    // year on 02360 and one for within a year on 03240. They carry builtin 1, so a later script
    // can still tell them from a user's rows.
    QTest::newRow("group 22 as shipped splits a loan given") << beforeLoans << QStringList{} << group22
        << QStringLiteral("22 balance 02350 1, 22 claim_after_year 02360 1, 22 claim_within_year 03240 1 | ")
            + shippedDefaults;
    // The user deleted group 22 and mapped 221 alone. A missing group counts as a change too, and
    // the upgrade does not bring it back: the rows of 22 would put other accounts of the group on
    // lines the user had taken them off. Only the shipped mapping after the bar gains them.
    QTest::newRow("group 22 mapped by the user stays") << beforeLoans
        << QStringList{QStringLiteral("DELETE FROM form_map WHERE form = 'BS' AND prefix = '22'"),
                       QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('BS', '221', 'balance', '02310')")}
        << group22 << QStringLiteral("221 balance 02310 0 | ") + shippedDefaults;
    // The script that gives the revaluation reserve its line and column: group 11 as shipped gains the rows, a
    // mapping that names 112 itself or has changed group 11 keeps its own.
    int beforeReserve = 0;
    while (beforeReserve < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeReserve).endsWith(QLatin1String("_revaluation_reserve.sql")))
        ++beforeReserve;
    // Both forms are read into one string, so a case can show them decided apart from each other.
    // The prefixes are text, which sorts 11 before 112.
    const QString reserve = QStringLiteral(
        "SELECT (SELECT group_concat(form || ' ' || prefix || ' ' || line_code || ' ' || builtin, ', ') FROM "
        "(SELECT * FROM form_map WHERE form IN ('BS', 'EQ') AND prefix IN ('11', '112') ORDER BY form, prefix)) "
        "|| ' | ' || (SELECT group_concat(form || ' ' || measure || ' ' || line_code, ', ') FROM (SELECT * FROM "
        "form_map_defaults WHERE prefix = '112' ORDER BY form))");
    const QString reserveDefaults = QStringLiteral(" | BS credit_minus 05300, EQ credit_minus 3");
    // 112 gets a row of its own below group 11 in both forms: BS sends it to 05300 instead of the
    // group's 05440, EQ to column 3 instead of 7. The rows of 11 stay for the other accounts of
    // the group, as the longer prefix decides.
    QTest::newRow("group 11 as shipped gains the revaluation reserve") << beforeReserve << QStringList{} << reserve
        << QStringLiteral("BS 11 05440 1, BS 112 05300 1, EQ 11 7 1, EQ 112 3 1") + reserveDefaults;
    // Two ways to have a mapping of one's own. In BS the user named 112 itself, so 05410 stands
    // and the shipped 05300 is not added beside it. In EQ the user moved group 11 to column 6, and
    // a new row for 112 would pull that account back out of it, so none appears. BS 11 was not
    // touched and keeps builtin 1.
    QTest::newRow("the user's own mapping of the reserves stays") << beforeReserve
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('BS', '112', 'credit_minus', '05410')"),
                       QStringLiteral("UPDATE form_map SET line_code = '6', builtin = 0 WHERE form = 'EQ' "
                                      "AND prefix = '11'")}
        << reserve << QStringLiteral("BS 11 05440 1, BS 112 05410 0, EQ 11 6 0") + reserveDefaults;
    // The script that gives dividends and the profit tax their lines of the cash flow: a mapping that still sends
    // 425 and 452 to the shipped rows gains them, one with a row of its own nearer to them keeps its own.
    int beforeProfitFlows = 0;
    while (beforeProfitFlows < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeProfitFlows).endsWith(QLatin1String("_profit_flows.sql")))
        ++beforeProfitFlows;
    // 4 and 45 are among the prefixes read although the shipped result has no rows for them. A row
    // there would decide 425 or 452, so the query has to show it when the user has one. IFNULL
    // keeps the tail in the result even if no row matches.
    const QString profitFlows = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || line_code || ' ' || builtin, ', ') FROM (SELECT * FROM "
        "form_map WHERE form = 'CF' AND prefix IN ('4', '42', '425', '45', '452') ORDER BY prefix, line_code)), '') "
        "|| ' | ' || (SELECT group_concat(prefix || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults "
        "WHERE form = 'CF' AND prefix IN ('425', '452') ORDER BY prefix))");
    const QString profitDefaults = QStringLiteral(" | 425 61536, 452 61537");
    // 425 leaves the 61533 of its group 42 for 61536, and 42 stays for the other accounts under
    // it. 452 has no row for 4 or 45 above it and gets 61537 all the same.
    QTest::newRow("the shipped cash flow gains dividends and the profit tax") << beforeProfitFlows << QStringList{}
        << profitFlows << QStringLiteral("42 61533 1, 425 61536 1, 452 61537 1") + profitDefaults;
    // The two new rows are held back by different kinds of change: 425 by the shipped row of 42
    // that the user moved to 61531, 452 by a row for 45 that the user added. As longer prefixes
    // both would outrank the user's rows, so neither may appear before the bar. The shipped
    // mapping has them all the same.
    QTest::newRow("the user's own rows of the cash flow stay") << beforeProfitFlows
        << QStringList{QStringLiteral("UPDATE form_map SET line_code = '61531', builtin = 0 WHERE form = 'CF' "
                                      "AND prefix = '42'"),
                       QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('CF', '45', 'flow', '61531')")}
        << profitFlows << QStringLiteral("42 61531 0, 45 61531 0") + profitDefaults;
    // The script that puts the program's account of the profit tax among the taxes paid and an accountable person
    // among the other flows: a mapping that still sends 4541 and 422 to the shipped rows gains them, one with a row
    // of its own nearer to them keeps its own.
    int beforeOperatingFlows = 0;
    while (beforeOperatingFlows < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeOperatingFlows).endsWith(QLatin1String("_operating_flows.sql")))
        ++beforeOperatingFlows;
    // The row with the empty prefix takes the accounts that no longer prefix claims. It sorts
    // first and prints as nothing, so the expected strings begin with a space before 61538;
    // without that space the comparison fails.
    const QString operatingFlows = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || line_code || ' ' || builtin, ', ') FROM (SELECT * FROM "
        "form_map WHERE form = 'CF' AND prefix IN ('', '42', '422', '45', '454', '4541') ORDER BY prefix, "
        "line_code)), '') || ' | ' || (SELECT group_concat(prefix || ' ' || line_code, ', ') FROM (SELECT * FROM "
        "form_map_defaults WHERE form = 'CF' AND prefix IN ('422', '4541') ORDER BY prefix))");
    const QString operatingDefaults = QStringLiteral(" | 422 61538, 4541 61537");
    // What this script adds is 422, which leaves the 61533 of group 42 for 61538, and 4541 on
    // 61537. The row of 454 on 61533 is not its work: the later script for the tax withheld from
    // the wages adds it, and it shows here because the file goes on to the latest schema.
    QTest::newRow("the shipped cash flow gains the tax's advances and accountable persons") << beforeOperatingFlows
        << QStringList{} << operatingFlows
        << QStringLiteral(" 61538 1, 42 61533 1, 422 61538 1, 454 61533 1, 4541 61537 1") + operatingDefaults;
    // The user's 454 goes to 61533, the very line a shipped row for it would have, and only
    // builtin 0 tells the two apart. That is enough to hold back 4541, which would take an account
    // from under it. In the same way 42, moved to 61531, holds back 422. The row of the empty
    // prefix was not touched and stays as shipped.
    QTest::newRow("the user's own rows of the other flows and the wages stay") << beforeOperatingFlows
        << QStringList{QStringLiteral("UPDATE form_map SET line_code = '61531', builtin = 0 WHERE form = 'CF' "
                                      "AND prefix = '42'"),
                       QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('CF', '454', 'flow', '61533')")}
        << operatingFlows << QStringLiteral(" 61538 1, 42 61531 0, 454 61533 0") + operatingDefaults;
    // The script that puts an overdraft among the liabilities to the banks: the shipped row of the bank accounts
    // parts by side, a company's own row of them stays.
    int beforeOverdraft = 0;
    while (beforeOverdraft < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeOverdraft).endsWith(QLatin1String("_overdraft_withheld_tax.sql")))
        ++beforeOverdraft;
    // LIKE '50%' reads the group together with its subaccounts, so the result also shows that 501
    // and 502 are left alone while the row of the group itself changes.
    const QString banks = QStringLiteral(
        "SELECT (SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') FROM "
        "(SELECT * FROM form_map WHERE form = 'BS' AND prefix LIKE '50%' ORDER BY prefix, measure)) || ' | ' || "
        "(SELECT group_concat(measure || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults "
        "WHERE form = 'BS' AND prefix = '50' ORDER BY measure))");
    const QString bankDefaults = QStringLiteral(" | credit_balance 07201, debit_balance 03413");
    // The row of 50 becomes two by side: a debit balance goes to 03413 and a credit one, money
    // owed to the bank, to 07201. 501 and 502 keep one balance row each, for the split is made for
    // the prefix 50 only and the longer prefixes decide before it.
    QTest::newRow("the shipped bank accounts part by side") << beforeOverdraft << QStringList{} << banks
        << QStringLiteral("50 credit_balance 07201 1, 50 debit_balance 03413 1, 501 balance 03411 1, "
                          "502 balance 03412 1") + bankDefaults;
    // Moved to 03415, the row of 50 keeps its measure balance and so takes both sides as before.
    // Splitting it would put a credit balance on a line the user did not choose. That 501 and 502
    // still have their shipped rows does not make the group count as shipped.
    QTest::newRow("the user's own row of the bank accounts stays") << beforeOverdraft
        << QStringList{QStringLiteral("UPDATE form_map SET line_code = '03415', builtin = 0 WHERE form = 'BS' "
                                      "AND prefix = '50'")}
        << banks << QStringLiteral("50 balance 03415 0, 501 balance 03411 1, 502 balance 03412 1") + bankDefaults;
    // The same script gives the income tax withheld from the wages the wages' line: a mapping that still sends 454
    // to the shipped row of the other flows, with the profit tax's 4541 on a row of its own, gains it.
    const QString withheld = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || line_code || ' ' || builtin, ', ') FROM (SELECT * FROM "
        "form_map WHERE form = 'CF' AND prefix IN ('', '45', '454', '4541') ORDER BY prefix, line_code)), '') "
        "|| ' | ' || (SELECT group_concat(prefix || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults "
        "WHERE form = 'CF' AND prefix = '454'))");
    // The new row of 454 does not take the profit tax with it: 4541 is the longer prefix and keeps
    // 61537, while the rest of 454 leaves the 61538 of the empty prefix for the wages' 61533.
    QTest::newRow("the shipped cash flow pays the tax withheld with the wages") << beforeOverdraft << QStringList{}
        << withheld << QStringLiteral(" 61538 1, 454 61533 1, 4541 61537 1 | 454 61533");
    // The user's row for 45 stands between the empty prefix and 454, so 454 no longer falls to the
    // shipped 61538 and gets no row. The row of 4541 came with an earlier script, is still as
    // shipped and stays beside the user's, even though both name 61537.
    QTest::newRow("a row of the user's own over 454 stays") << beforeOverdraft
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('CF', '45', 'flow', '61537')")}
        << withheld << QStringLiteral(" 61538 1, 45 61537 0, 4541 61537 1 | 454 61533");
    // With 4541 gone, a row for 454 would catch the profit tax as well and send it to the wages'
    // 61533. So the upgrade adds nothing, and both accounts go on falling to the empty prefix on
    // 61538.
    QTest::newRow("without the profit tax's own row 454 gains none") << beforeOverdraft
        << QStringList{QStringLiteral("DELETE FROM form_map WHERE form = 'CF' AND prefix = '4541'")}
        << withheld << QStringLiteral(" 61538 1 | 454 61533");
    // The references made for CSV statements write their net movement as money is written; others stay.
    int beforeCredits = 0;
    while (beforeCredits < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeCredits).endsWith(QLatin1String("_payment_credits.sql")))
        ++beforeCredits;
    // 2940.00 gets a no-break space between the thousands and a comma before the cents, and -2.00
    // gets the minus sign U+2212 in place of the hyphen. Both signs are written as escapes in the
    // expected string, since they are hard to tell from a plain space and hyphen. CSV-7 begins
    // with the same letters but holds no amount and is left as it is, so the first letters alone
    // may not decide. The period and the count of movements before the amount do not change.
    QTest::newRow("a CSV statement's reference writes its amount as money") << beforeCredits
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('503', 'Банка', 'active')"),
                       QStringLiteral("INSERT INTO bank_statements (account_code, iban, statement_ref, statement_date, "
                                      "closing_cents) VALUES "
                                      "('503', 'X', 'CSV 01.11.2026–30.11.2026 · 2 движения · 2940.00', '2026-11-30', 0), "
                                      "('503', 'X', 'CSV 29.11.2026–29.11.2026 · 1 движение · -2.00', '2026-11-29', 0), "
                                      "('503', 'X', 'CSV-7', '2026-11-28', 0)")}
        << QStringLiteral("SELECT group_concat(statement_ref, ' | ') FROM (SELECT statement_ref FROM bank_statements "
                          "ORDER BY id)")
        << QStringLiteral("CSV 01.11.2026–30.11.2026 · 2 движения · 2\u00A0940,00 | CSV 29.11.2026–29.11.2026 · "
                          "1 движение · \u22122,00 | CSV-7");
    // Each statement's document is recorded as standing for it.
    int beforeStatementDocuments = 0;
    while (beforeStatementDocuments < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeStatementDocuments).endsWith(
               QLatin1String("_statement_documents.sql")))
        ++beforeStatementDocuments;
    // Statement 3 came with document 7 and yields one row, the document first. Statement 4 has no
    // document, so it gets no row at all rather than one with a null. As the ids differ on the two
    // sides, swapped columns would show as 3:7.
    QTest::newRow("a statement's document stands for it") << beforeStatementDocuments
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('503', 'Банка', 'active')"),
                       QStringLiteral("INSERT INTO documents (id, type_code, kind, doc_date) VALUES "
                                      "(7, 'БИ', 'bank', '2026-11-30')"),
                       QStringLiteral("INSERT INTO bank_statements (id, document_id, account_code, iban, "
                                      "statement_ref, statement_date, closing_cents) VALUES "
                                      "(3, 7, '503', 'X', 'A', '2026-11-30', 0), (4, NULL, '503', 'X', 'B', "
                                      "'2026-11-29', 0)")}
        << QStringLiteral("SELECT group_concat(document_id || ':' || statement_id, ' ') FROM "
                          "bank_statement_documents")
        << QStringLiteral("7:3");
    // The user changes nothing here, so only the shipped mapping and the labels are tested. In EQ
    // the result of 123 parts into the year's own on 10 and the earlier profit and loss on 8 and
    // 9. The labels of 03411 and 03421 read alike, both cash in euro, so the same text twice in
    // the expected string is right; 03412 is cash in a currency.
    QTest::newRow("the shipped mapping and the cash lines") << beforeTerms << QStringList{}
        << QStringLiteral("SELECT (SELECT group_concat(measure || ' ' || line_code, ', ') FROM (SELECT * FROM "
                          "form_map_defaults WHERE form = 'EQ' AND prefix = '123' ORDER BY measure)) || ' | ' || "
                          "(SELECT group_concat(label, ' | ') FROM (SELECT label FROM form_lines WHERE form = 'BS' "
                          "AND code IN ('03411', '03412', '03421') ORDER BY code))")
        << QStringLiteral("earlier_loss 9, earlier_profit 8, year_result 10 | Касови наличности в евро | Касови "
                          "наличности във валута (равностойност в евро) | Касови наличности в евро");
    // The profit tax's accounts added by hand as the tax form named them get the agency's accounts; a mapping set
    // or another name stays.
    int beforeTaxAccounts = 0;
    while (beforeTaxAccounts < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeTaxAccounts).endsWith(QLatin1String("_tax_accounts_saft.sql")))
        ++beforeTaxAccounts;
    // 4542 has the same name as 4541 and still gets nothing: the code and the name must both fit.
    // 4541 goes to 4521 and 691 to 60605.
    QTest::newRow("the profit tax's accounts get the agency's accounts") << beforeTaxAccounts
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                      "('691', 'Разходи за данъци от печалбата', 'expense'), "
                                      "('4541', 'Разчети за корпоративен данък', 'passive'), "
                                      "('4542', 'Разчети за корпоративен данък', 'passive')")}
        << QStringLiteral("SELECT group_concat(account_code || ':' || saft_code, ' ') "
                          "FROM (SELECT * FROM saft_accounts ORDER BY account_code)")
        << QStringLiteral("4541:4521 691:60605");
    // Two reasons to leave an account alone: 691 is already mapped to 60601, which 60605 may not
    // replace, and 4541 is called something other than what the upgrade looks for, so it stays
    // without a mapping and is absent from the result.
    QTest::newRow("a mapping of the profit tax's accounts stays") << beforeTaxAccounts
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                      "('691', 'Разходи за данъци от печалбата', 'expense'), "
                                      "('4541', 'Корпоративен данък', 'passive')"),
                       QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES ('691', '60601')")}
        << QStringLiteral("SELECT group_concat(account_code || ':' || saft_code, ' ') "
                          "FROM (SELECT * FROM saft_accounts ORDER BY account_code)")
        << QStringLiteral("691:60601");
    // An erasure of an earlier version is kept for a restore to take along: the person by the first record that
    // changed its row; a person erased with no such record by its id alone.
    int beforeErasures = 0;
    while (beforeErasures < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeErasures).endsWith(QLatin1String("_erasures.sql")))
        ++beforeErasures;
    // Partner 3 has two records that changed its row, 5 and 6, and the earlier gives origin 5 and
    // its time. Record 9 gives the time of the erasure. Employee 4 has only the erasure itself, so
    // its origin is 0 and origin_at is empty, which leaves two spaces in a row in the expected
    // string. The details of 9 and 10 are a bare x, not JSON with changes; they must neither count
    // as an origin nor stop the upgrade.
    QTest::newRow("earlier erasures are kept") << beforeErasures
        << QStringList{QStringLiteral("INSERT INTO audit_log (id, ts, user_name, action, entity, entity_id, details) VALUES "
                                      "(5, '2026-01-02T10:00:00', 'Иван', 'Нов контрагент', 'partner', 3, "
                                      "'{\"changes\":[{\"table\":\"partners\",\"key\":\"3\",\"op\":\"insert\"}]}'), "
                                      "(6, '2026-01-03T10:00:00', 'Иван', 'Промяна', 'partner', 3, "
                                      "'{\"changes\":[{\"table\":\"partners\",\"key\":\"3\",\"op\":\"update\"}]}'), "
                                      "(9, '2027-05-01T09:00:00', 'Иван', 'Заличени лични данни (контрагент № 3)', 'partner', 3, 'x'), "
                                      "(10, '2027-05-01T09:05:00', 'Иван', 'Заличени лични данни (служител № 4)', 'employee', 4, 'x')")}
        << QStringLiteral("SELECT group_concat(kind || ' ' || person_id || ' ' || origin || ' ' || origin_at || ' ' || "
                          "erased_at || ' ' || log_emptied, ' | ') FROM (SELECT * FROM erasures ORDER BY id)")
        << QStringLiteral("partner 3 5 2026-01-02T10:00:00 2027-05-01T09:00:00 1 | employee 4 0  2027-05-01T09:05:00 1");
    // A reversal made before kept the deductible part of what it reversed against its negated VAT: it takes it back,
    // in a filed period too. A received credit note's part follows its own VAT; a storno of one takes it back.
    int beforeParts = 0;
    while (beforeParts < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeParts).endsWith(QLatin1String("_reversed_credit_parts.sql")))
        ++beforeParts;
    // Purchase 1 has VAT of 20000 cents, 13000 of it deductible. Its storno 2 kept 13000 beside
    // VAT of -20000 and is turned to -13000, so the pair adds up to nothing; storno 4 of credit
    // note 3 goes from -13000 to 13000 in the same way. Note 3 itself is no storno and stays, and
    // so do the nulls of 5 and 6. March is filed, and still 2 changes. The closing 1 shows that
    // vat_entries_filed_update is in the schema afterwards.
    QTest::newRow("the reversals made before take back the deductible part") << beforeParts
        << QStringList{QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status, storno_of) "
                                      "VALUES (1, 'ФП', 'buy', 'A-1', '2026-02-10', 'posted', NULL), "
                                      "(2, 'СТ', 'buy', 'A-1', '2026-03-20', 'posted', 1), "
                                      "(3, 'ПКИ', 'buy', 'K-1', '2026-03-05', 'posted', NULL), "
                                      "(4, 'СТ', 'buy', 'K-1', '2026-05-20', 'posted', 3), "
                                      "(5, 'ФП', 'buy', 'C-1', '2026-02-11', 'posted', NULL), "
                                      "(6, 'СТ', 'buy', 'C-1', '2026-03-21', 'posted', 5)"),
                       QStringLiteral("INSERT INTO vat_entries (document_id, deal_code, base_cents, vat_cents, "
                                      "rate_micros, period, deductible_cents) VALUES "
                                      "(1, 'ЧДК', 100000, 20000, 20000000, '2026-02', 13000), "
                                      "(2, 'ЧДК', -100000, -20000, 20000000, '2026-03', 13000), "
                                      "(3, 'ЧДК', -100000, -20000, 20000000, '2026-03', -13000), "
                                      "(4, 'ЧДК', 100000, 20000, 20000000, '2026-05', -13000), "
                                      "(5, '20', 50000, 10000, 20000000, '2026-02', NULL), "
                                      "(6, '20', -50000, -10000, 20000000, '2026-03', NULL)"),
                       QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES "
                                      "(2026, 3, '2026-04-10T10:00:00', 'ivan')")}
        << QStringLiteral("SELECT group_concat(document_id || ' ' || IFNULL(deductible_cents, 'null'), ', ') || ' | ' || "
                          "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'vat_entries_filed_update') "
                          "FROM (SELECT * FROM vat_entries ORDER BY id)")
        << QStringLiteral("1 13000, 2 -13000, 3 -13000, 4 13000, 5 null, 6 null | 1");
    // The assets made of the products: the stocks' rows as shipped gain a group's row where the company names the
    // group in none of its own; stocks' rows of its own keep its mapping as it is. The shipped mapping gains them.
    int beforeMade = 0;
    while (beforeMade < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeMade).endsWith(QLatin1String("_made_assets.sql")))
        ++beforeMade;
    // LIKE '2%' shows a row under other groups than 20 and 21 too, so one added where it does not
    // belong cannot pass unseen.
    const QString made = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') "
        "FROM (SELECT * FROM form_map WHERE form = 'PL' AND prefix LIKE '2%' ORDER BY prefix, measure)), '') "
        "|| ' | ' || (SELECT group_concat(prefix || ' ' || measure || ' ' || line_code, ', ') FROM (SELECT * FROM "
        "form_map_defaults WHERE form = 'PL' AND prefix LIKE '2%' ORDER BY prefix))");
    const QString madeDefaults = QStringLiteral(" | 20 made_assets 15300, 21 made_assets 15300");
    // Group 20 has no row of the user's and gets made_assets on 15300. 21 has one, and although it
    // is for another measure, net_debit, nothing is added beside it: one row of the user's for the
    // prefix is enough to leave that prefix alone, and does not hold back the other.
    QTest::newRow("the shipped stocks' rows gain the assets made, the user's own stay") << beforeMade
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('PL', '21', 'net_debit', '10500')")}
        << made << QStringLiteral("20 made_assets 15300 1, 21 net_debit 10500 0") + madeDefaults;
    // Marking the stock_fall row of 303 as the user's is enough for both groups to go without,
    // although 303 lies outside them. No row beginning with 2 is left then, IFNULL gives an empty
    // text, and the whole result is the tail.
    QTest::newRow("stocks' rows of the user's own gain no assets made") << beforeMade
        << QStringList{QStringLiteral("UPDATE form_map SET builtin = 0 WHERE form = 'PL' AND prefix = '303' "
                                      "AND measure = 'stock_fall'")}
        << made << madeDefaults;
    // A disposal of an older file keeps its reason on its event; none was undone by a storno.
    const int beforeKept = int(Database::migrationScripts().indexOf(
        QRegularExpression(QStringLiteral(".*_kept_disposals\\.sql$"))));
    // The reason stands on the asset and is taken over by its disposal event: the event of ДА-1
    // gets sale. A transfer is no disposal, so the event of ДА-2 shows an empty reason between two
    // colons. The - stands for a null reversed_by. OR IGNORE lets the statement pass over an
    // account code the file already has.
    QTest::newRow("a disposal's event takes its asset's reason") << beforeKept
        << QStringList{QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('204', 'Машини', "
                                      "'active'), ('241', 'Амортизация', 'passive'), ('603', 'Разходи', 'expense')"),
                       QStringLiteral("INSERT INTO fixed_assets (id, inventory_no, name, account_code, "
                                      "depreciation_code, expense_code, tax_category, commissioned_on, cost_cents, "
                                      "rate_micros, tax_rate_micros, disposed_on, disposal_kind, disposal_book_cents) "
                                      "VALUES (1, 'ДА-1', 'Машина', '204', '241', '603', 'II', '2026-01-01', 1200000, "
                                      "20000000, 30000000, '2026-06-30', 'sale', 1100000), (2, 'ДА-2', 'Струг', "
                                      "'204', '241', '603', 'II', '2026-01-01', 600000, 20000000, 30000000, NULL, "
                                      "'', 0)"),
                       QStringLiteral("INSERT INTO asset_events (asset_id, event_date, kind, amount_cents) VALUES "
                                      "(1, '2026-06-30', 'disposal', -1100000), (2, '2026-03-01', 'transfer', 0)")}
        << QStringLiteral("SELECT group_concat(asset_id || ':' || kind || ':' || disposal_kind || ':' || "
                          "IFNULL(reversed_by, '-'), ' ') FROM (SELECT * FROM asset_events ORDER BY id)")
        << QStringLiteral("1:disposal:sale:- 2:transfer::-");
    // A disposal of 30.06.2026 undone by its storno of 10.07 in a file that dropped its event: the audit trail's line
    // of the storno brings the event back, with the 11 000,00 of book value the sale wrote off.
    QTest::newRow("a disposal undone before its event was kept") << beforeKept
        << QStringList{QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('204', 'Машини', "
                                      "'active'), ('241', 'Амортизация', 'passive'), ('609', 'Разходи', 'expense')"),
                       QStringLiteral("INSERT INTO fixed_assets (id, inventory_no, name, account_code, "
                                      "depreciation_code, expense_code, tax_category, commissioned_on, cost_cents, "
                                      "rate_micros, tax_rate_micros) VALUES (1, 'ДА-1', 'Машина', '204', '241', "
                                      "'609', 'II', '2026-01-01', 1200000, 20000000, 30000000)"),
                       QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status, basis, "
                                      "storno_of) VALUES (5, 'МО', 'order', '6', '2026-06-30', 'draft', "
                                      "'Отписване на ДА-1 Машина: продажба', NULL), (6, 'СТ', 'storno', '1', "
                                      "'2026-07-10', 'draft', 'Сторно на МО 6', 5)"),
                       QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                      "note) VALUES (5, 1, '241', '204', 100000, 'Натрупана амортизация на отписан "
                                      "актив'), (5, 2, '609', '204', 1100000, 'Балансова стойност на отписан актив'), "
                                      "(6, 1, '241', '204', -100000, ''), (6, 2, '609', '204', -1100000, '')"),
                       QStringLiteral("UPDATE documents SET status = 'posted'"),
                       QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES ('Иван', "
                                      "'Отменено отписване на актив ДА-1 със сторното на МО 6 от 10.07.2026 "
                                      "(документ 6)', 'fixed_asset', 1)")}
        << QStringLiteral("SELECT group_concat(asset_id || ':' || event_date || ':' || kind || ':' || amount_cents || "
                          "':' || disposal_kind || ':' || document_id || ':' || IFNULL(reversed_by, '-'), ' ') FROM "
                          "(SELECT * FROM asset_events ORDER BY id)")
        << QStringLiteral("1:2026-06-30:disposal:-1100000:sale:5:6");
    // Dividends payable (425) among the other liabilities, the profit tax's 691 and a deferred tax's account on the
    // tax's line, an allowance of impaired receivables on the receivables: rows where the account's deciding rows are
    // as shipped, none where the company's own decide it.
    int beforeRows = 0;
    while (beforeRows < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeRows).endsWith(QLatin1String("_statement_rows.sql")))
        ++beforeRows;
    // form <> 'CF' leaves out the cash flow, where 425 has a row from another script. Inside the
    // form the longer prefix sorts after the shorter, and BS comes before PL.
    const QString statementRows = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(form || ' ' || prefix || ' ' || measure || ' ' || line_code || ' ' || "
        "builtin, ', ') FROM (SELECT * FROM form_map WHERE form <> 'CF' "
        "AND prefix IN ('425', '491', '691', '692') ORDER BY form, prefix, measure)), '') || ' | ' || (SELECT group_concat(form || ' ' || prefix || ' ' || "
        "measure || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults "
        "WHERE form <> 'CF' AND prefix IN ('425', '491', '691', '692') ORDER BY form, prefix, measure))");
    // The tail names only 425 and 691. 491 and 692 are not in the shipped mapping: they depend on
    // the accounts a company has, so a row for them can be only in its own form_map.
    const QString rowsDefaults = QStringLiteral(
        " | BS 425 credit_balance 07801, BS 425 debit_balance 03240, PL 691 net_debit 14200");
    // The two accounts are marked in different ways: 491 stands in receivable_impairments as the
    // allowance account of a receivable, while 692 has the name of a deferred tax. Document 1 is
    // written before the impairment that refers to it, so the order of the statements matters.
    const QStringList impaired{
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('491', 'Обезценка на вземания', 'passive'), "
                       "('692', 'Разходи за отсрочени данъци', 'expense'), ('699', 'Други разходи', 'expense')"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status) "
                       "VALUES (1, 'МО', 'order', '1', '2026-12-31', 'posted')"),
        QStringLiteral("INSERT INTO receivable_impairments (document_id, item_key, kind, allowance_code, income_code, "
                       "amount_cents) VALUES (1, 'doc:7', 'impairment', '491', '709', 50000)")};
    // The rows for 425 and 691 belong to the shipped mapping and get builtin 1. Those for 491 and
    // 692 are made for accounts of this company, so they get builtin 0, just as a row the user
    // adds. 425 parts by side: a credit balance goes to 07801, a debit one to 03240.
    QTest::newRow("the shipped mapping gains dividends, the profit tax and the allowances") << beforeRows << impaired
        << statementRows
        << QStringLiteral("BS 425 credit_balance 07801 1, BS 425 debit_balance 03240 1, BS 491 balance 03210 0, "
                          "PL 691 net_debit 14200 1, PL 692 net_debit 14200 0")
               + rowsDefaults;
    // Named in capitals, by a file before the mapping gained the deferred tax or after it left such a one out.
    const QStringList capitals{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                              "('692', 'РАЗХОДИ ЗА ОТСРОЧЕНИ ДАНЪЦИ', 'expense')")};
    // SQLite's built-in lower() changes ASCII letters only, so a name in Cyrillic capitals needs
    // more than a comparison through it. The second version is one further on: there
    // _statement_rows.sql is already behind the file and the account has no row, so a later script
    // has to give it one. Both must end the same. addRow puts the version in the name, which keeps
    // the two rows apart in the test's report.
    for (const int version : {beforeRows, beforeRows + 1})
        QTest::addRow("a deferred tax's account in capitals, from version %d", version)
            << version << capitals << statementRows
            << QStringLiteral("BS 425 credit_balance 07801 1, BS 425 debit_balance 03240 1, PL 691 net_debit 14200 1, "
                              "PL 692 net_debit 14200 0")
                   + rowsDefaults;
    // Three rows of the user's hold back four accounts: 07811 of group 42 marked as their own
    // stops 425, a row for 49 stops 491, and one for 69 stops both 691 and 692. The accounts and
    // the impairment are those of the case with the shipped mapping, so only these rows make the
    // difference, and the result is the bare tail. 42, 49 and 69 are not in the query, so the
    // user's rows themselves do not show.
    QTest::newRow("the user's own rows of liabilities and taxes stay") << beforeRows
        << impaired + QStringList{QStringLiteral("UPDATE form_map SET builtin = 0 WHERE form = 'BS' AND prefix = '42' "
                                                 "AND line_code = '07811'"),
                                  QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES "
                                                 "('BS', '49', 'credit_balance', '07801'), "
                                                 "('PL', '69', 'net_debit', '10500')")}
        << statementRows << rowsDefaults;
    // A cost named after a deferral of tax, not a deferred tax's own name, loses the row the upgrade gave it, in any
    // case (623, 6231, 699); the deferred tax keeps its own (692), and so does a row the company added itself (694).
    int beforeNames = 0;
    while (beforeNames < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeNames).endsWith(QLatin1String("_deferred_tax_rows.sql")))
        ++beforeNames;
    // No row for 692 is written here, so the one it ends with comes from the upgrade. 694 is named
    // like a cost that loses its row, and the audit trail is what saves it: the record of a
    // mapping made by hand carries entity_id 9000, the id of that very form_map row. The id is
    // given outright so that the two can be tied. 623 in capitals and 6231 and 699 in small
    // letters end without a row, so the case of the letters makes no difference.
    QTest::newRow("costs named after a deferral of tax lose the profit tax's row") << beforeNames
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                      "('623', 'ЛИХВИ ПО ОТСРОЧЕНО ПЛАЩАНЕ НА ДАНЪЦИ', 'expense'), "
                                      "('6231', 'Лихви по отсрочени данъчни задължения', 'expense'), "
                                      "('692', 'РАЗХОДИ ЗА ОТСРОЧЕНИ ДАНЪЦИ', 'expense'), "
                                      "('694', 'Лихви по отсрочено плащане на данъци', 'expense'), "
                                      "('699', 'Разходи по отсрочване на данъци', 'expense')"),
                       QStringLiteral("INSERT INTO form_map (id, form, prefix, measure, line_code) "
                                      "VALUES (9000, 'PL', '694', 'net_debit', '14200')"),
                       QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES ('Иван', "
                                      "'Връзка сметки–редове: Отчет за приходите и разходите, сметки 694 към ред "
                                      "14200', 'form_map', 9000)")}
        << QStringLiteral("SELECT group_concat(prefix || ' ' || line_code, ', ') FROM (SELECT * FROM form_map WHERE "
                          "form = 'PL' AND prefix IN ('623', '6231', '692', '694', '699') ORDER BY prefix)")
        << QStringLiteral("692 14200, 694 14200");
    // A fine or a fee named after deferred taxes loses the row the upgrade (695, 696) or the program (693) gave it;
    // a deferred tax's cost or income keeps its own (692, 694, 6941, 698, 699), and so does a row the company added
    // itself (697); a penalty loses its own (6951).
    QTest::newRow("fines and fees named after deferred taxes lose the profit tax's row") << beforeNames
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES "
                                      "('692', 'РАЗХОДИ ПО ОТСРОЧЕНИ ДАНЪЦИ', 'expense'), "
                                      "('693', 'Такси по отсрочени данъци', 'expense'), "
                                      "('694', 'РАЗХОДИ ЗА ДАНЪК ВЪРХУ ПЕЧАЛБАТА – ОТСРОЧЕН ДАНЪК', 'expense'), "
                                      "('6941', 'Изменение на отсрочените данъци', 'expense'), "
                                      "('6951', 'НЕУСТОЙКИ ЗА ОТСРОЧЕНИ ДАНЪЦИ', 'expense'), "
                                      "('695', 'Глоби за отсрочени данъци', 'expense'), "
                                      "('696', 'ТАКСИ ПО ОТСРОЧЕНИ ДАНЪЦИ', 'expense'), "
                                      "('697', 'Глоби за отсрочени данъци', 'expense'), "
                                      "('698', 'Разходи – отсрочени данъци', 'expense'), "
                                      "('699', 'Приходи (разходи) от отсрочени данъци', 'expense')"),
                       QStringLiteral("INSERT INTO form_map (id, form, prefix, measure, line_code) VALUES "
                                      "(9000, 'PL', '697', 'net_debit', '14200'), "
                                      "(9001, 'PL', '693', 'net_debit', '14200')"),
                       QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES ('Иван', "
                                      "'Връзка сметки–редове: Отчет за приходите и разходите, сметки 697 към ред "
                                      "14200', 'form_map', 9000), ('Иван', 'Сметка 693 се показва на ред 14200 "
                                      "„Разходи за данъци от печалбата“ в отчета за приходите и разходите', "
                                      "'form_map', 0)")}
        << QStringLiteral("SELECT group_concat(prefix || ' ' || line_code, ', ') FROM (SELECT * FROM form_map WHERE "
                          "form = 'PL' AND prefix LIKE '69%' AND prefix <> '691' ORDER BY prefix)")
        << QStringLiteral("692 14200, 694 14200, 6941 14200, 697 14200, 698 14200, 699 14200");
    // The sales of long-term assets (705) on the other incomes and their detail, the invoiced revenue of the other
    // incomes no longer there: rows where the account's deciding rows are as shipped, the company's own kept, and
    // the invoiced row with them where 705 gains none.
    int beforeSales = 0;
    while (beforeSales < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeSales).endsWith(QLatin1String("_asset_sales.sql")))
        ++beforeSales;
    // The measure invoiced is read under whatever prefix it stands, because the question is
    // whether it is still there at all. A row for 70 does not show, even though it can decide what
    // happens to 705.
    const QString assetSales = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') "
        "FROM (SELECT * FROM form_map WHERE form = 'PL' AND (prefix = '705' OR measure = 'invoiced') "
        "ORDER BY prefix, measure, line_code)), '') || ' | ' || (SELECT group_concat(prefix || ' ' || measure || ' ' "
        "|| line_code, ', ') FROM (SELECT * FROM form_map_defaults WHERE form = 'PL' AND (prefix = '705' "
        "OR measure = 'invoiced') ORDER BY prefix, measure, line_code))");
    // The tail has no invoiced row in either case: the shipped mapping gives it up even where the
    // company's own still needs it.
    const QString salesDefaults = QStringLiteral(
        " | 705 credit_turnover 15400, 705 credit_turnover 15430, 705 debit_turnover 10500, 705 debit_turnover 10510");
    // 705 ends with four rows, since a line and its detail are filled apart: the credit turnover
    // stands on 15400 and again on 15430, the debit turnover on 10500 and again on 10510. No
    // invoiced row is left, as 705 now fills 15430.
    QTest::newRow("the shipped mapping gains the sales of assets") << beforeSales << QStringList{} << assetSales
        << QStringLiteral("705 credit_turnover 15400 1, 705 credit_turnover 15430 1, 705 debit_turnover 10500 1, "
                          "705 debit_turnover 10510 1")
               + salesDefaults;
    // The user's row for 70 decides 705, so 705 gains no rows. With nothing new to fill the detail
    // 15430, the shipped invoiced row of 7 stays with builtin 1, beside the user's own for 709
    // with builtin 0. Taking it away would leave the detail with the user's 709 alone.
    QTest::newRow("the user's own rows of the incomes stay") << beforeSales
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES "
                                      "('PL', '70', 'net_credit', '15400'), ('PL', '709', 'invoiced', '15430')")}
        << assetSales << QStringLiteral("7 invoiced 15430 1, 709 invoiced 15430 0") + salesDefaults;
    // The cost of goods sold through 701 on the book value of what was sold: where 701's rows are as shipped.
    int beforeProductSales = 0;
    while (beforeProductSales < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeProductSales).endsWith(QLatin1String("_product_sales_cost.sql")))
        ++beforeProductSales;
    // line_code is in the ORDER BY because 701 can have two rows of the same measure; sorted by
    // measure alone they could come in either order and the comparison would not be steady.
    const QString productSales = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(measure || ' ' || line_code || ' ' || builtin, ', ') FROM (SELECT * FROM "
        "form_map WHERE form = 'PL' AND prefix = '701' ORDER BY measure, line_code)), '') || ' | ' || (SELECT "
        "group_concat(measure || ' ' || line_code, ', ') FROM (SELECT * FROM form_map_defaults WHERE form = 'PL' "
        "AND prefix = '701' ORDER BY measure, line_code))");
    const QString productDefaults =
        QStringLiteral(" | credit_turnover 15110, debit_turnover 10500, debit_turnover 10510");
    // The debit turnover of 701 stands on 10500 and on its detail 10510, as it does for 705, while
    // the credit turnover goes to 15110 alone.
    QTest::newRow("the shipped 701 gains the cost of what it sold") << beforeProductSales << QStringList{}
        << productSales
        << QStringLiteral("credit_turnover 15110 1, debit_turnover 10500 1, debit_turnover 10510 1") + productDefaults;
    // The update sets no condition on the measure, so it changes whatever 701 has at this version,
    // which is one row on 15110. As net_credit that row already takes the debit side off the
    // income, and cost rows beside it would count the debit side twice. None are added.
    QTest::newRow("the user's own rows of 701 stay") << beforeProductSales
        << QStringList{QStringLiteral("UPDATE form_map SET measure = 'net_credit', builtin = 0 WHERE form = 'PL' "
                                      "AND prefix = '701'")}
        << productSales << QStringLiteral("net_credit 15110 0") + productDefaults;
    // The script that puts the cash received for an asset sold (705) on the investing activities: a mapping that
    // still sends 705 to the shipped row of 70 gains it, one with a row of its own for 70 or 705 keeps its own.
    int beforeSaleFlows = 0;
    while (beforeSaleFlows < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeSaleFlows).endsWith(QLatin1String("_asset_sale_flows.sql")))
        ++beforeSaleFlows;
    const QString saleFlows = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || line_code || ' ' || builtin, ', ') FROM (SELECT * FROM "
        "form_map WHERE form = 'CF' AND prefix IN ('7', '70', '705') ORDER BY prefix, line_code)), '') || ' | ' || "
        "(SELECT group_concat(prefix || ' ' || line_code, ', ') FROM form_map_defaults WHERE form = 'CF' "
        "AND prefix = '705')");
    // 705 gets 61541, and 70 keeps its 61531 for the other accounts of the group.
    QTest::newRow("the shipped cash flow gains the sales of assets") << beforeSaleFlows << QStringList{} << saleFlows
        << QStringLiteral("70 61531 1, 705 61541 1 | 705 61541");
    // The row for 70, moved to 61538, takes 705 along with it. A shipped row for 705 would undo
    // the user's choice for one account of the group, so it appears in the shipped mapping only.
    QTest::newRow("the user's own rows of the sales' cash stay") << beforeSaleFlows
        << QStringList{QStringLiteral("UPDATE form_map SET line_code = '61538', builtin = 0 WHERE form = 'CF' "
                                      "AND prefix = '70'")}
        << saleFlows << QStringLiteral("70 61538 0 | 705 61541");
    // Here 70 is as shipped, which alone would let the new row in. The user's own row for 705
    // stops it: 61546 stands, and 61541 is not added as a second line for the same cash.
    QTest::newRow("the user's own row of 705 in the cash flow stays") << beforeSaleFlows
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                      "VALUES ('CF', '705', 'flow', '61546')")}
        << saleFlows << QStringLiteral("70 61531 1, 705 61546 0 | 705 61541");
    // The records an erasure before left are its to remove: of a person erased here, made no later than the erasure;
    // not those made since, nor those of an id whose erasure came from a file where it was another's. One carried in
    // from another file is made here when this file's record of it says, not when it was made there.
    int beforeRemoval = 0;
    while (beforeRemoval < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeRemoval).endsWith(QLatin1String("_prepared_removal.sql")))
        ++beforeRemoval;
    // File 1 was made on the 9th, before partner 1 was erased on the 10th, and is to be removed;
    // file 2, made on the 11th, is not. Partner 2 is not anonymised here, so file 3 stays in spite
    // of its date. Partner 3 was erased on the 10th in another file, but here only on the 12th:
    // file 4 of the 11th goes, file 5 of the 13th stays. The record of the 14th names № 30, which
    // must not be read as № 3, or file 5 would go too.
    QTest::newRow("the prepared files an erasure took") << beforeRemoval
        << QStringList{QStringLiteral("INSERT INTO partners (id, name, anonymised) VALUES (1, 'Заличено лице П1', 1), "
                                      "(2, 'Мария ООД', 0), (3, 'Заличено лице П3', 1)"),
                       QStringLiteral("INSERT INTO erasures (kind, person_id, origin, origin_at, erased_at) VALUES "
                                      "('partner', 1, 0, '', '2026-03-10T10:00:00'), "
                                      "('partner', 2, 9, '2026-03-05T09:00:00', '2026-03-10T10:00:00'), "
                                      "('partner', 3, 4, '2026-03-01T09:00:00', '2026-03-10T10:00:00')"),
                       QStringLiteral("INSERT INTO audit_log (ts, user_name, action) VALUES ('2026-03-12T10:00:00', "
                                      "'Иван', 'Заличени лични данни от друг файл на фирмата в папката (контрагент № "
                                      "3, служител № 2)'), ('2026-03-14T10:00:00', 'Иван', 'Заличени лични данни при "
                                      "възстановяване от архив (контрагент № 30)')"),
                       QStringLiteral("INSERT INTO prepared_files (path, sha256, person, made_at) VALUES "
                                      "('/f/1.pdf', 'a', 'partner-1', '2026-03-09T08:00:00'), "
                                      "('/f/2.pdf', 'b', 'partner-1', '2026-03-11T08:00:00'), "
                                      "('/f/3.pdf', 'c', 'partner-2', '2026-03-09T08:00:00'), "
                                      "('/f/4.pdf', 'd', 'partner-3', '2026-03-11T08:00:00'), "
                                      "('/f/5.pdf', 'e', 'partner-3', '2026-03-13T08:00:00')")}
        << QStringLiteral("SELECT group_concat(path || ' ' || removal, ', ') FROM (SELECT * FROM prepared_files "
                          "ORDER BY id)")
        << QStringLiteral("/f/1.pdf 1, /f/2.pdf 0, /f/3.pdf 0, /f/4.pdf 1, /f/5.pdf 0");
    // The documents posted before are numbered in the order of their posting stamps, then ids, in a closed month
    // too; a draft takes none. Documents 2 and 4 were posted after the clock went back, within one second.
    int beforeOrder = 0;
    while (beforeOrder < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeOrder).endsWith(QLatin1String("_posting_order.sql")))
        ++beforeOrder;
    // Documents 2 and 4 share the stamp 03:10 and go by id, so they get 1 and 2; document 1 was
    // stamped 03:30 and gets 3, although its id and date come first. The draft stays null and uses
    // up no number. Document 1 lies in closed February and is numbered all the same, as it would
    // otherwise have no place in the order. The last 1 shows that documents_closed_period_update
    // is in the schema after the upgrade.
    QTest::newRow("the documents posted before are numbered in their order") << beforeOrder
        << QStringList{QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status, posted_at) "
                                      "VALUES (1, 'МО', 'order', '1', '2026-02-10', 'posted', '2026-10-25T03:30:00'), "
                                      "(2, 'МО', 'order', '2', '2026-03-10', 'posted', '2026-10-25T03:10:00'), "
                                      "(3, 'МО', 'order', NULL, '2026-03-10', 'draft', NULL), "
                                      "(4, 'МО', 'order', '3', '2026-03-10', 'posted', '2026-10-25T03:10:00')"),
                       QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 2, 'closed')")}
        << QStringLiteral("SELECT group_concat(id || ' ' || IFNULL(posting_seq, 'none'), ', ') || ' | ' || (SELECT "
                          "COUNT(*) FROM sqlite_master WHERE name = 'documents_closed_period_update') FROM (SELECT * "
                          "FROM documents ORDER BY id)")
        << QStringLiteral("1 3, 2 1, 3 none, 4 2 | 1");
    // The employer's sick days: the shipped 2 becomes the law's 3; a value the company entered stays.
    int beforeSickDays = 0;
    while (beforeSickDays < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeSickDays).endsWith(QLatin1String("_sick_employer_days.sql")))
        ++beforeSickDays;
    // valid_from is printed beside each value, so the result shows whether a row was changed in
    // place or a new one added with a later date.
    const QString sickDays = QStringLiteral("SELECT group_concat(valid_from || ' ' || value, ', ') FROM (SELECT * FROM "
                                            "legal_params WHERE key = 'payroll.sick_employer_days' ORDER BY valid_from)");
    // The value changes in its own row of 2024-01-01, and no second row appears.
    QTest::newRow("the shipped two sick days become three") << beforeSickDays << QStringList{} << sickDays
                                                             << QStringLiteral("2024-01-01 3");
    // 1 is not the shipped 2, so it counts as the company's and is not raised to 3.
    QTest::newRow("the company's own sick days stay") << beforeSickDays
        << QStringList{QStringLiteral("UPDATE legal_params SET value = '1' WHERE key = 'payroll.sick_employer_days'")}
        << sickDays << QStringLiteral("2024-01-01 1");
    // The company's value is the same 2 that was shipped, only from 2026. A script that went by
    // the value alone would turn it into 3 as well, so the date has to count too. The row of 2024
    // is still as shipped and changes beside it.
    QTest::newRow("a later value of the company's stays") << beforeSickDays
        << QStringList{QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                                      "('payroll.sick_employer_days', '2026-01-01', '2')")}
        << sickDays << QStringLiteral("2024-01-01 3, 2026-01-01 2");
    // An expense or income account opened after the projects were set up takes their dimension; one without
    // projects, and an account of another kind, take none.
    int beforeLaterAccounts = 0;
    while (beforeLaterAccounts < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeLaterAccounts).endsWith(QLatin1String("_projects_on_later_accounts.sql")))
        ++beforeLaterAccounts;
    // The id 7 ties these rows together: it is the dimension, the feature dim:7 on 703 and the
    // value one of the two cases puts in the settings. 4119 is of the kind active and must not
    // gain the feature in either case.
    const QStringList laterAccounts{
        QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('703', 'Приходи', 'income'), "
                       "('7036', 'Приходи от СМР', 'income'), ('6091', 'Други разходи', 'expense'), "
                       "('4119', 'Други клиенти', 'active')"),
        QStringLiteral("INSERT INTO dimensions (id, code, name) VALUES (7, 'ПР', 'Проекти')"),
        QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES ('703', 'dim:7', 0)")};
    // group_concat over no rows gives NULL, which IFNULL turns into a readable none. Only features
    // that begin with dim: are read, so others an account may have do not disturb the comparison.
    const QString projectFeatures = QStringLiteral("SELECT IFNULL(group_concat(account_code || ':' || feature, ' '), "
                                                   "'none') FROM (SELECT * FROM account_features WHERE feature "
                                                   "LIKE 'dim:%' ORDER BY account_code)");
    // projects.dimension names 7 as the projects' dimension, so 7036 and 6091 get dim:7 by their
    // kinds, and 703, which has it, is not given it twice. The codes sort as text: 6091, 703,
    // 7036. The statement is an UPDATE, so it counts on the setting being in a file of this
    // version already.
    QTest::newRow("accounts opened after the projects carry them")
        << beforeLaterAccounts
        << laterAccounts + QStringList{QStringLiteral("UPDATE settings SET value = '7' WHERE key = 'projects.dimension'")}
        << projectFeatures << QStringLiteral("6091:dim:7 703:dim:7 7036:dim:7");
    // A salary file written before paid every net of its payroll, as its record says.
    int beforeTransfers = 0;
    while (beforeTransfers < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeTransfers).endsWith(QLatin1String("_salary_transfers.sql")))
        ++beforeTransfers;
    // Payroll 5 has the record of a salary file and payroll 6 only that of its posting, so 6 gives
    // no transfers although it is posted and has a net. In 5 the amount is the net: 200000 - 27560
    // - 17244 = 155196 for employee 1 and 77598 for employee 2. Employee 3 has a net of 0 and gets
    // no row, which agrees with the 2 transfers the record names. The month prints as 3 and not
    // 03, so it is not kept as two-digit text.
    QTest::newRow("earlier salary files paid every net")
        << beforeTransfers
        << QStringList{QStringLiteral("INSERT INTO employees (id, name, hired_on, salary_cents) VALUES "
                                      "(1, 'Мария', '2025-01-01', 200000), (2, 'Петър', '2025-01-01', 100000), "
                                      "(3, 'Иван', '2025-01-01', 100)"),
                       QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status) VALUES "
                                      "(5, 'МО', 'order', '5', '2026-03-31', 'posted'), "
                                      "(6, 'МО', 'order', '6', '2026-04-30', 'posted')"),
                       QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, "
                                      "insurable_cents, employee_cents, tax_cents, net_cents, employer_cents) VALUES "
                                      "(5, 1, 200000, 200000, 27560, 17244, 155196, 38840), "
                                      "(5, 2, 100000, 100000, 13780, 8622, 77598, 19420), (5, 3, 0, 0, 0, 0, 0, 0), "
                                      "(6, 1, 200000, 200000, 27560, 17244, 155196, 38840)"),
                       QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES "
                                      "('a', 'Файл за изплащане на заплати за 03.2026 (2 превода)', 'payroll', 5), "
                                      "('a', 'Осчетоводена ведомост за 04.2026', 'payroll', 6)")}
        << QStringLiteral("SELECT group_concat(document_id || ' ' || year || '-' || month || ' ' || employee_id || ' ' "
                          "|| amount_cents, ', ') FROM (SELECT * FROM salary_transfers ORDER BY document_id, "
                          "employee_id)")
        << QStringLiteral("5 2026-3 1 155196, 5 2026-3 2 77598");
    // The setting is not filled in, so nothing says which dimension is the projects'. That ПР
    // exists and 703 carries it is not enough to go by: 7036 and 6091 stay without it, and 703
    // keeps what it had.
    QTest::newRow("no projects, no dimension") << beforeLaterAccounts << laterAccounts << projectFeatures
                                               << QStringLiteral("703:dim:7");
    // The lines of a payroll made before keep the company's rate of the work-accident fund as it stands at the
    // upgrade; none where the setting holds no rate.
    int beforeTzpb = 0;
    while (beforeTzpb < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeTzpb).endsWith(QLatin1String("_payroll_tzpb.sql")))
        ++beforeTzpb;
    // Neither line names a rate, and both must get the same one, since it belongs to the company
    // and not to a person. Their payroll is posted, which must not keep the upgrade from filling
    // in the new column.
    const QStringList tzpbLines{
        QStringLiteral("INSERT INTO employees (id, name, hired_on, salary_cents) VALUES (1, 'Мария', '2025-01-01', "
                       "200000), (2, 'Петър', '2025-01-01', 100000)"),
        QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status) VALUES "
                       "(5, 'ВЗ', 'payroll', '5', '2026-03-31', 'posted')"),
        QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                       "employee_cents, tax_cents, net_cents, employer_cents) VALUES "
                       "(5, 1, 200000, 200000, 27560, 17244, 155196, 37840), "
                       "(5, 2, 100000, 100000, 13780, 8622, 77598, 18920)")};
    // A line without a rate prints null, so that it cannot be taken for a line with a rate of 0.
    const QString tzpbOfLines = QStringLiteral("SELECT group_concat(employee_id || ':' || IFNULL(tzpb_micros, 'null'), "
                                               "' ') FROM (SELECT * FROM payroll_lines ORDER BY employee_id)");
    // The column holds millionths of what the setting holds: 0.4 becomes 400000 on both lines.
    QTest::newRow("earlier payroll lines keep the rate set")
        << beforeTzpb
        << tzpbLines + QStringList{QStringLiteral("UPDATE settings SET value = '0.4' WHERE key = 'payroll.tzpb_rate'")}
        << tzpbOfLines << QStringLiteral("1:400000 2:400000");
    // 0,4% is not a number as SQLite reads one: a plain cast would take the leading 0 and give the
    // lines a rate of 0, as if that had been set. They must be left null instead, which says that
    // the rate is not known.
    QTest::newRow("earlier payroll lines without a rate set")
        << beforeTzpb
        << tzpbLines + QStringList{QStringLiteral("UPDATE settings SET value = '0,4%' WHERE key = 'payroll.tzpb_rate'")}
        << tzpbOfLines << QStringLiteral("1:null 2:null");
    // The employees of an older file take the leave days they have from the year they were hired.
    int beforeLeaveYears = 0;
    while (beforeLeaveYears < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeLeaveYears).endsWith(QLatin1String("_employee_leave_years.sql")))
        ++beforeLeaveYears;
    // Each employee gets one row, from the year of hired_on: 2024 for the first, although hired in
    // March, and 2025 for the second. The days are the employee's own, 20 and 26, and not a common
    // figure, so an entitlement agreed above 20 is not lost.
    QTest::newRow("employees keep their leave days for every year")
        << beforeLeaveYears
        << QStringList{QStringLiteral("INSERT INTO employees (id, name, hired_on, salary_cents, leave_days) VALUES "
                                      "(1, 'Мария', '2024-03-01', 200000, 20), (2, 'Петър', '2025-01-01', 100000, 26)")}
        << QStringLiteral("SELECT group_concat(employee_id || ':' || from_year || ':' || days, ' ') FROM (SELECT * "
                          "FROM employee_leave_years ORDER BY employee_id)")
        << QStringLiteral("1:2024:20 2:2025:26");
    // The deferrals' 490 on the lines of later periods, unless a row of the company's own decides it.
    int beforeDeferrals = 0;
    while (beforeDeferrals < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeDeferrals).endsWith(QLatin1String("_deferral_rows.sql")))
        ++beforeDeferrals;
    // LIKE '49%' reads the row of the group as well as that of 490, so a user's row for 49 shows
    // in the result as the one that decides.
    const QString deferralRows = QStringLiteral(
        "SELECT IFNULL((SELECT group_concat(prefix || ' ' || measure || ' ' || line_code || ' ' || builtin, ', ') "
        "FROM (SELECT * FROM form_map WHERE form = 'BS' AND prefix LIKE '49%' ORDER BY prefix, measure)), '') || ' | ' "
        "|| (SELECT group_concat(prefix || ' ' || measure || ' ' || line_code, ', ') FROM (SELECT * FROM "
        "form_map_defaults WHERE form = 'BS' AND prefix LIKE '49%' ORDER BY prefix, measure))");
    const QString deferralDefaults = QStringLiteral(" | 490 credit_balance 08002, 490 debit_balance 04000");
    // 490 parts by side, as the bank accounts do: a debit balance goes to 04000 and a credit one
    // to 08002. Neither form_map nor the defaults get a row for the whole group 49.
    QTest::newRow("the shipped mapping gains the deferrals' rows")
        << beforeDeferrals << QStringList{} << deferralRows
        << QStringLiteral("490 credit_balance 08002 1, 490 debit_balance 04000 1") + deferralDefaults;
    // The user's row for 49 takes 490 with both its sides to 03240. Rows for 490 have the longer
    // prefix and would take the account off that line, so they show in the shipped mapping only.
    QTest::newRow("the company's own row of the deferrals stays")
        << beforeDeferrals
        << QStringList{QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) VALUES "
                                      "('BS', '49', 'balance', '03240')")}
        << deferralRows << QStringLiteral("49 balance 03240 0") + deferralDefaults;
    // The memorial orders of an older file under the revaluation's basis: a revaluation of a currency account is one,
    // a till's cash-out in the currency keyed under the same basis is not.
    int beforeRevaluations = 0;
    while (beforeRevaluations < Database::migrationScripts().size()
           && !Database::migrationScripts().at(beforeRevaluations).endsWith(QLatin1String("_revaluation_documents.sql")))
        ++beforeRevaluations;
    // The basis reads alike in both orders, so it cannot decide by itself. Order 1 changes the
    // value of 5021 by 4329 cents against 724 and has no currency amount. Order 2 takes 10000
    // cents of the currency out of the till 502; that its other side, 624, is an account of
    // exchange differences does not make it a revaluation. The entries go in first and the orders
    // are posted by the last statement. In 1:0 the 0 is take_back.
    QTest::newRow("only a revaluation's lines mark an older order as one")
        << beforeRevaluations
        << QStringList{QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('5021', 'Сметка в USD', 'active'), "
                                      "('502', 'Каса в USD', 'active'), ('624', 'Разходи от курсови разлики', 'expense'), "
                                      "('724', 'Приходи от курсови разлики', 'income')"),
                       QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES "
                                      "('bank', 'USD', '5021', 'USD'), ('cash', 'Каса USD', '502', 'USD')"),
                       QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, basis) VALUES "
                                      "(1, 'МО', 'order', '1', '2025-11-30', 'Преоценка на валутните позиции към 30.11.2025'), "
                                      "(2, 'МО', 'order', '2', '2026-03-10', 'Преоценка на валутните позиции към 10.03.2026')"),
                       QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                      "VALUES (1, 1, '5021', '724', 4329)"),
                       QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                                      "fx_amount_cents) VALUES (2, 1, '624', '502', 9091, 10000)"),
                       QStringLiteral("UPDATE documents SET status = 'posted'")}
        << QStringLiteral("SELECT group_concat(document_id || ':' || take_back, ' ') FROM fx_revaluation_documents")
        << QStringLiteral("1:0");
}

void TestUpgradeData::upgradeKeepsData()
{
    QFETCH(int, version);
    QFETCH(QStringList, rows);
    QFETCH(QString, query);
    QFETCH(QString, expected);

    // A new directory for each row, so no file is left over from the one before. dir is declared
    // before db, so db goes out of scope first and the directory is removed after it; some systems
    // do not remove a file that is still open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    writeAtVersion(path, version, rows);
    // A failed check inside writeAtVersion returns from that function only, not from this one.
    // Without this test the upgrade would go on with a file written in part and report a second
    // failure that hides the first.
    if (QTest::currentTestFailed())
        return;
    // Opening the file is what runs the upgrade: nothing else is called between writing the old
    // version and checking the new one.
    auto db = Database::open(path);
    // The version comes first because the queries name tables and columns that an older schema may
    // not have. If it is wrong, QCOMPARE returns here and the query is not run.
    QCOMPARE(db->schemaVersion(), Database::latestSchemaVersion());
    // scalar brings back a single value, which is why a row packs its whole check into one string.
    // A NULL turns into an empty string here and equals none of the expected ones, so a query that
    // finds nothing fails.
    QCOMPARE(db->scalar(query).toString(), expected);
}

// The main made here sets up a core application without a GUI, so the test needs no display. The
// .moc is included after it because a class with Q_OBJECT is declared in this .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestUpgradeData)
#include "tst_upgradedata.moc"
