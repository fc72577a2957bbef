/*
 * Compares the tables of the nomenclature views with rows written to the database by plain SQL.
 * Each test makes its own ViewCompany, inserts what it needs, sets the filter or dates on it where
 * they matter, and asks for a view by its key. The expected lists fix the row order as well as the
 * texts, so a change of sorting fails here too. Styles, row keys and action keys are checked on
 * selected rows.
 */
#include "viewfixture.h"

#include "services/analytics.h"

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;
using views::Dash;

namespace {

// Inserts one account and derives its parent from the first character of the code: 411 gets parent
// 4, even where 41 exists, and a one-character code such as 5 gets none.
void account(const test::ViewCompany &c, const QString &code, const QString &kind, const QString &name,
             const QString &analytics = {}, bool active = true)
{
    // A QVariant made from the string type alone is null and is bound as SQL NULL, so a missing
    // parent or analytics text is stored as NULL and not as an empty string.
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind, analytics, active) VALUES (?, ?, ?, ?, ?, ?)"),
               {code, code.size() > 1 ? QVariant(code.left(1)) : QVariant(QMetaType(QMetaType::QString)), name, kind,
                analytics.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(analytics), active ? 1 : 0});
}

// Runs an INSERT and returns the new row's id. With several rows in one statement that is not an
// id for each of them, so callers that keep the result insert a single row.
qint64 insert(const test::ViewCompany &c, const QString &sql, const QVariantList &values = {})
{
    return c.db->exec(sql, values).lastInsertId().toLongLong();
}

} // namespace

class TestNomenclatureViews : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void docTypes();
    void vatDealsAndRules();
    void unitsAndObjects();
    void chart();
    void partners();
    void accountMap();
    void dimensions();
    void openings();
};

// Qt Test runs search() once for each row added here and hands it the columns by name, so the
// names must match those in its QFETCH lines.
void TestNomenclatureViews::search_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("codes");
    // The code list is not used for this row: search() sees that the trimmed filter is empty and
    // checks the number of rows instead.
    QTest::newRow("spaces only") << "   " << QStringList{};
    // The codes found do not contain the searched letters themselves, so the match comes from the
    // unit's name; for км it lies inside a word.
    QTest::newRow("inside a word, trimmed") << " мет " << QStringList{"м", "м2", "м3", "км"};
    // Ignoring case must work for Cyrillic letters too; folding only A to Z would find nothing
    // here.
    QTest::newRow("upper case Cyrillic") << "КГ" << QStringList{"кг"};
    QTest::newRow("nothing") << "zz" << QStringList{};
}

void TestNomenclatureViews::search()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, codes);
    test::ViewCompany c;
    c.filter = filter;
    const views::Table t = c.view(QStringLiteral("nom.u"));
    QStringList shown;
    for (const views::Row &r : t.rows)
        shown.append(r.cells[0].text);
    // 15 is the number of units a new company starts with. Adding a unit to that set means
    // changing this number.
    if (filter.trimmed().isEmpty())
        QCOMPARE(shown.size(), 15);
    else
        QCOMPARE(shown, codes);
    // Views that do not search show every row.
    QCOMPARE(c.view(QStringLiteral("nom.v")).rows.size(), test::ViewCompany().view(QStringLiteral("nom.v")).rows.size());
}

// Covers the number column of the document types and the additional series listed under them.
void TestNomenclatureViews::docTypes()
{
    test::ViewCompany c;
    // Without padding the next number is shown as it is, 57, while ФА below is padded to ten
    // digits: 0000000001.
    c.db->exec(QStringLiteral("UPDATE doc_types SET pad_width = 0 WHERE code = 'МО'"));
    c.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 57 WHERE type_code = 'МО'"));
    // Two series in opposite states. The one for ФА is active but its next number 2000 is past its
    // last, 1999; the one for МО has numbers left, 5 of 1–99, but is switched off.
    insert(c, QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no, active) VALUES "
                             "('ФА', 'Магазин', 1000, 2000, 1999, 1), ('МО', 'Заплати', 1, 5, 99, 0)"));
    // No row contains this text, yet the rows below are all found: this view does not use the
    // filter.
    c.filter = QStringLiteral("нищо");
    const views::Table t = c.view(QStringLiteral("nom.d"));
    QHash<QString, views::Row> byCode;
    for (const views::Row &r : t.rows) {
        // Rows of additional series also begin with a type code, so the one for ФА would replace
        // the type's own row in the hash. They carry an action key and are left out by it.
        if (r.kind == QLatin1String("row") && r.actionKey.isEmpty())
            byCode.insert(r.cells[0].text, r);
    }
    QCOMPARE(texts(byCode.value("ФА")), (QStringList{"ФА", "Фактура за продажба", "0000000001", "Продажби",
                                                    "Дт 411 · Кт 70х, 4532", ""}));
    // A type with its own series opens that series. ФП and КИ take their numbers from elsewhere,
    // so their row key is empty.
    QCOMPARE(byCode.value("ФА").rowKey, QStringLiteral("series:ФА"));
    QCOMPARE(byCode.value("ФП").cells[2].text, QStringLiteral("по документа"));
    QVERIFY(byCode.value("ФП").rowKey.isEmpty());
    QCOMPARE(byCode.value("СТ").cells[2].text, QStringLiteral("по оригинала"));
    QCOMPARE(byCode.value("КИ").cells[2].text, QStringLiteral("поредицата на ФА"));
    QVERIFY(byCode.value("КИ").rowKey.isEmpty());
    QCOMPARE(byCode.value("МО").cells[2].text, QStringLiteral("57"));
    QCOMPARE(byCode.value("ДИ").cells[4].text, QStringLiteral("ръчно"));

    // The additional series close the table: one heading row and two series, hence the last three
    // rows.
    const qsizetype s = t.rows.size() - 3;
    QCOMPARE(texts(t.rows[s]), QStringList{"Допълнителни серии"});
    QCOMPARE(texts(t.rows[s + 1]).mid(1), (QStringList{"Заплати", "5", "1–99", "изключена"}));
    QCOMPARE(t.rows[s + 1].action, QStringLiteral("Включи"));
    // The end of the key is the state the action sets, not the present one: 1 switches the series
    // on, 0 switches it off.
    QVERIFY(t.rows[s + 1].actionKey.startsWith(QStringLiteral("range:active:")) && t.rows[s + 1].actionKey.endsWith(QStringLiteral(":1")));
    // Used up is worked out from the numbers (2000 > 1999) and is separate from being switched
    // off, so the action offered is still to switch the series off.
    QCOMPARE(texts(t.rows[s + 2]), (QStringList{"ФА", "Магазин", "изчерпана", "1000–1999", "избира се при въвеждане на документа"}));
    QCOMPARE(styles(t.rows[s + 2]).at(2), QStringLiteral("danger"));
    QCOMPARE(t.rows[s + 2].action, QStringLiteral("Изключи"));
    QVERIFY(t.rows[s + 2].actionKey.endsWith(QStringLiteral(":0")));
}

// Checks how rates are printed for VAT deals, then how posting rules are put into words and
// ordered.
void TestNomenclatureViews::vatDealsAndRules()
{
    test::ViewCompany c;
    // Rates are stored in millionths of a percent: 9500000 is 9,5 % and 33330000 is 33,33 %.
    // Trailing zeros are dropped.
    insert(c, QStringLiteral("INSERT INTO vat_deals (code, name, rate_micros, reporting) VALUES ('Т1', 'Тест', 9500000, 'р'), "
                             "('Т2', 'Тест', 33330000, 'р')"));
    QHash<QString, QString> rates;
    for (const QStringList &r : rowsOf(c.view(QStringLiteral("nom.v"))))
        rates.insert(r[0], r[2]);
    // A zero rate is printed as 0 %, while ОСВ shows a dash. The two must not be merged.
    QCOMPARE(rates.value("ВОД"), QStringLiteral("0 %"));
    QCOMPARE(rates.value("ОСВ"), Dash);
    QCOMPARE(rates.value("Т1"), QStringLiteral("9,5 %"));
    QCOMPARE(rates.value("Т2"), QStringLiteral("33,33 %"));

    QCOMPARE(c.view(QStringLiteral("nom.r")).emptyText, QStringLiteral("Няма правила. Добавете с „Нов“."));
    account(c, QStringLiteral("6"), QStringLiteral("group"), QStringLiteral("Разходи"));
    account(c, QStringLiteral("629"), QStringLiteral("expense"), QStringLiteral("Такси"));
    account(c, QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("Услуги"));
    // Inserted first but expected last, because rules for partners are listed before rules for
    // bank texts. Its empty credit side is shown as the bank.
    const qint64 bankRule = insert(c, QStringLiteral("INSERT INTO posting_rules (kind, match, debit, credit, note) VALUES ('bank_text', 'такс', '629', NULL, '')"));
    insert(c, QStringLiteral("INSERT INTO posting_rules (kind, match, debit, vat_rate_micros, note, active) VALUES ('partner', 'Гориво АД', NULL, 20000000, 'Гориво', 0)"));
    insert(c, QStringLiteral("INSERT INTO posting_rules (kind, match, debit, vat_rate_micros) VALUES ('partner', 'Нет ООД', '602', 20000000)"));
    const views::Table rules = c.view(QStringLiteral("nom.r"));
    // Note and VAT rate are joined by a dot, and with no note the rate stands alone. A partner
    // rule without a debit account shows the bank there, with 401 as its credit.
    QCOMPARE(rowsOf(rules), (QList<QStringList>{{"Доставчикът е Гориво АД", "банка", "401", "Гориво · ДДС 20 %", "Изключено"},
                                                {"Доставчикът е Нет ООД", "602", "401", "ДДС 20 %", "Активно"},
                                                {"Банково движение с текст „такс“", "629", "банка", "", "Активно"}}));
    QCOMPARE(rules.rows[0].cells[4].style, QStringLiteral("muted"));
    QCOMPARE(rules.rows[2].rowKey, QStringLiteral("rule:%1").arg(bankRule));
}

// Checks the order, status text and keys of units and objects, and which columns the search for
// objects reads.
void TestNomenclatureViews::unitsAndObjects()
{
    test::ViewCompany c;
    c.db->exec(QStringLiteral("UPDATE units SET active = 0 WHERE code = 'г'"));
    const views::Table units = c.view(QStringLiteral("nom.u"));
    QCOMPARE(units.rows.first().cells[0].text, QStringLiteral("бр"));
    QCOMPARE(units.rows.last().cells[0].text, QStringLiteral("кВтч"));
    // The switched-off unit keeps its place in the list and only its status changes. The order is
    // not alphabetical: кг comes before г.
    QCOMPARE(texts(units.rows[2]), (QStringList{"г", "грам", "Неактивна"}));
    QCOMPARE(units.rows[1].actionKey, QStringLiteral("form:unit:кг"));
    QCOMPARE(units.rows[1].rowKey, QStringLiteral("unit:кг"));

    QCOMPARE(c.view(QStringLiteral("nom.ob")).emptyText, QStringLiteral("Още няма въведени обекти."));
    const qint64 shop = insert(c, QStringLiteral("INSERT INTO objects (code, name, kind, address, active) VALUES "
                                                 "('S1', 'Магазин', 'warehouse', 'ул. Метличина 3', 0)"));
    insert(c, QStringLiteral("INSERT INTO objects (code, name, kind) VALUES ('Z9', 'Офис', 'site')"));
    const views::Table objects = c.view(QStringLiteral("nom.ob"));
    // S1 was inserted first and has the lower code, but it is inactive, so the active Z9 goes
    // above it.
    QCOMPARE(rowsOf(objects), (QList<QStringList>{{"Z9", "Офис", "Обект на изпълнение", "", "Активен"},
                                                  {"S1", "Магазин", "Склад", "ул. Метличина 3", "Неактивен"}}));
    QCOMPARE(objects.rows[1].actionKey, QStringLiteral("form:object:%1").arg(shop));
    c.filter = QStringLiteral("мет");
    QCOMPARE(c.view(QStringLiteral("nom.ob")).rows.size(), 1); // the address matches, not "Обект на изпълнение"
}

// Checks the chart of accounts: sections, order by code, analytics, signed balances, the filter
// and the date of the balances.
void TestNomenclatureViews::chart()
{
    test::ViewCompany c;
    account(c, QStringLiteral("4"), QStringLiteral("group"), QStringLiteral("Разчети"));
    account(c, QStringLiteral("41"), QStringLiteral("group"), QStringLiteral("Клиенти"));
    account(c, QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("Клиенти"), QStringLiteral("по контрагенти"));
    account(c, QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("Доставчици"));
    account(c, QStringLiteral("499"), QStringLiteral("active_passive"), QStringLiteral("Други"), QString(), false);
    // A one-digit account that is not a group. It must appear as an ordinary row and not open a
    // section.
    account(c, QStringLiteral("5"), QStringLiteral("active"), QStringLiteral("Странна"));
    // Removes the features already present, so the analytics column depends only on the rows
    // inserted next.
    c.db->exec(QStringLiteral("DELETE FROM account_features"));
    // The feature of 401 refers to dimension 99, which this test does not create, and its
    // analytics cell is expected to be a dash.
    c.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES "
                              "('411', 'partner', 1), ('411', 'currency', 0), ('401', 'dim:99', 0)"));
    // Balances are signed cents, with debit positive and credit negative: 123450 is shown as 1
    // 234,50 Дт and -5000 as 50,00 Кт.
    c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES "
                              "('411', 2026, 123450), ('401', 2026, -5000)"));
    const views::Table t = c.view(QStringLiteral("nom.ch"));
    QCOMPARE(t.subtitle, QStringLiteral("индивидуален · салда към 31.03.2026 · * = задължителен признак"));
    // The names are asked from the service, so rewording them does not break the test. Currency is
    // expected before partner, and the star marks the required one.
    const QStringList names = {AnalyticsService{*c.db, {}}.featureName("currency"), AnalyticsService{*c.db, {}}.featureName("partner")};
    QCOMPARE(rowsOf(t, QStringLiteral("section")), (QList<QStringList>{{"4", "Раздел 4 · Разчети", "", "", ""}}));
    // Codes are sorted as text, so 401 stands before 41 and 411 after it. A group has no balance
    // text, while an account without entries shows 0,00. Thousands are parted by a non-breaking
    // space.
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"401", "Доставчици", "Пасивна", Dash, "50,00 Кт"},
                            {"41", "Клиенти", "Групова", Dash, ""},
                            {"411", "Клиенти", "Активна", names[0] + ", " + names[1] + "*", "1\u00a0234,50 Дт"},
                            {"499", "Други (неактивна)", "Активно-пасивна", Dash, "0,00"},
                            {"5", "Странна", "Активна", Dash, "0,00"}}));
    // Index 4 counts the section row: section 4, then 401, 41, 411 and 499.
    QCOMPARE(t.rows[4].cells[0].style, QStringLiteral("mono bold muted"));
    QCOMPARE(t.rows[4].rowKey, QStringLiteral("account:499"));

    c.filter = QStringLiteral("411");
    // With a filter the matching account stands alone: neither its group 41 nor the section
    // heading is kept.
    QCOMPARE(rowsOf(c.view(QStringLiteral("nom.ch"))).size(), 1);
    QVERIFY(rowsOf(c.view(QStringLiteral("nom.ch")), QStringLiteral("section")).isEmpty());
    c.filter.clear();
    c.from = QDate(2026, 1, 1);
    // The balances follow the end of the chosen range, so the date in the subtitle moves from
    // 31.03.2026 to 15.02.2026.
    c.to = QDate(2026, 2, 15);
    QVERIFY(c.view(QStringLiteral("nom.ch")).subtitle.contains(QStringLiteral("15.02.2026")));
}

// Four partners, one for each way the VIES column can turn out, plus the document count and the
// search.
void TestNomenclatureViews::partners()
{
    test::ViewCompany c;
    const qint64 a = insert(c, QStringLiteral("INSERT INTO partners (name, eik, vat_number, city, vies_status, vies_checked_at) VALUES "
                                              "('Алфа', '111', 'BG111', 'Русе', 'valid', '2025-03-05T10:20:30')"));
    insert(c, QStringLiteral("INSERT INTO partners (name, eik, vat_number, vies_status) VALUES ('Бета', '222', 'BG222', 'error')"));
    insert(c, QStringLiteral("INSERT INTO partners (name, eik, vies_status) VALUES ('Гама', '333', 'valid')"));
    // Would be first by name but is expected last because it is inactive. Its check date is not a
    // date at all, so nothing is printed after the dot.
    insert(c, QStringLiteral("INSERT INTO partners (name, vat_number, vies_status, vies_checked_at, active) VALUES "
                             "('Аарон', 'DE1', 'invalid', 'junk', 0)"));
    c.db->exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering) VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
    c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id) VALUES "
                              "('ТС', 'order', '2026-01-20', ?), ('ТС', 'order', '2026-01-21', ?)"),
               {a, a});
    const views::Table t = c.view(QStringLiteral("nom.p"));
    QCOMPARE(t.subtitle, QStringLiteral("4 записа · изберете контрагент и „Проверка VIES“"));
    // Гама has no VAT number: the EIK is shown in that column, and the stored status valid gives
    // way to the text saying there is no number. The last column counts documents, two for Алфа.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Алфа", "", "BG111", "Русе", "Валиден ✓ · 05.03.2025", "2"},
                                            {"Бета", "", "BG222", "", "Непроверен", "0"},
                                            {"Гама", "", "333", "", "няма ИН по ДДС", "0"},
                                            {"Аарон (неактивен)", "", "DE1", "", "Невалиден · ", "0"}}));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("partner:%1").arg(a));
    // A failed check is shown as not checked and marked as a warning, so it is not taken for an
    // invalid number.
    QCOMPARE(styles(t.rows[1]).at(4), QStringLiteral("warn"));
    c.filter = QStringLiteral("333");
    QCOMPARE(rowsOf(c.view(QStringLiteral("nom.p"))).size(), 1); // the EIK matches though the VAT number is shown
    c.filter = QStringLiteral("нищо");
    // The count in the subtitle is that of the filtered rows. Nine characters cover the number and
    // the word after it; the rest is left out.
    QCOMPARE(c.view(QStringLiteral("nom.p")).subtitle.left(9), QStringLiteral("0 записа "));
}

// Checks the table that links old accounts to new ones, first empty and then with one pair.
void TestNomenclatureViews::accountMap()
{
    test::ViewCompany c;
    QCOMPARE(c.view(QStringLiteral("nom.map")).emptyText,
             QStringLiteral("Таблицата е празна. Добавете новите сметки в сметкоплана и ги свържете със старите."));
    account(c, QStringLiteral("6"), QStringLiteral("group"), QStringLiteral("Разходи"));
    account(c, QStringLiteral("604"), QStringLiteral("expense"), QStringLiteral("Стара"));
    account(c, QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("Нова"));
    // Only the old account gets a balance, so the amount in the row below must be the one still
    // standing on 604.
    c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES ('604', 2026, 123450)"));
    const qint64 id = insert(c, QStringLiteral("INSERT INTO account_map (old_code, new_code, note) VALUES ('604', '609', 'смяна')"));
    const views::Table t = c.view(QStringLiteral("nom.map"));
    QVERIFY(t.subtitle.endsWith(QStringLiteral("салда към 31.03.2026")));
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"604 · Стара", "609 · Нова", "1\u00a0234,50 Дт", "смяна"}}));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("accmap:delete:%1").arg(id));
    // The row's action deletes it, so it has to carry a confirmation that names both codes.
    QCOMPARE(t.rows[0].confirm.text, QStringLiteral("Редът 604 → 609 ще бъде изтрит от таблицата. Сметките и статиите остават."));
    // The search also reads the note, and finds it although the case differs.
    c.filter = QStringLiteral("СМЯНА");
    QCOMPARE(c.view(QStringLiteral("nom.map")).rows.size(), 1);
}

// Checks the two levels behind one key: the list of dimensions, and the values of one dimension
// when its id follows the key.
void TestNomenclatureViews::dimensions()
{
    test::ViewCompany c;
    QVERIFY(c.view(QStringLiteral("nom.an")).emptyText.startsWith(QStringLiteral("Няма свободни признаци.")));
    const qint64 dim = insert(c, QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('РЦ', 'Разходен център')"));
    const qint64 value = insert(c, QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'A', 'Цех')"), {dim});
    insert(c, QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name, active) VALUES (?, 'B', 'Склад', 0)"), {dim});
    account(c, QStringLiteral("6"), QStringLiteral("group"), QStringLiteral("Разходи"));
    account(c, QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("Материали"));
    account(c, QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("Услуги"));
    c.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('602', ?)"), {QStringLiteral("dim:%1").arg(dim)});
    c.db->exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering) VALUES ('ТС', 'Тест', 'order', 'Общ', 'auto')"));
    // The inserts build on each other: the entry needs the document's id, and the link to the
    // value needs the ids of entry, dimension and value.
    const qint64 doc = insert(c, QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('ТС', 'order', '2026-03-02')"));
    const qint64 entry = insert(c, QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                                  "VALUES (?, 1, '602', '601', 100)"),
                                {doc});
    c.db->exec(QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) VALUES (?, ?, ?)"), {entry, dim, value});

    // A key without an id, with text that is no number, or with 0 opens the list of dimensions
    // instead of failing.
    for (const QString &key : {QStringLiteral("nom.an"), QStringLiteral("nom.an:abc"), QStringLiteral("nom.an:0")}) {
        const views::Table list = c.view(key);
        // The 2 counts both values, the inactive one included.
        QCOMPARE(rowsOf(list), (QList<QStringList>{{"РЦ", "Разходен център", "2", "1", "активен"}}));
        QCOMPARE(list.rows[0].actionKey, QStringLiteral("go:nom.an:%1").arg(dim));
    }
    const views::Table values = c.view(QStringLiteral("nom.an:%1").arg(dim));
    QCOMPARE(values.title, QStringLiteral("Стойности на „Разходен център“"));
    // The button carries the dimension's id, so the new value is added to the dimension being
    // viewed.
    QCOMPARE(buttons(values).last(), QStringLiteral("Нова стойност=form:dimvalue:new:%1!").arg(dim));
    // The third column is the use in entries: A is on the one entry inserted above and B on none.
    QCOMPARE(rowsOf(values), (QList<QStringList>{{"A", "Цех", "1", "активна"}, {"B", "Склад", "0", "неактивна"}}));
    QCOMPARE(values.rows[0].rowKey, QStringLiteral("dimvalue:%1").arg(value));
}

// Checks opening balances: the debit and credit columns, the total row, and the chips for the
// difference and for closed months.
void TestNomenclatureViews::openings()
{
    test::ViewCompany c;
    views::Table t = c.view(QStringLiteral("nom.o"));
    // With no balances both sides are zero, which counts as balanced, so the chip is there and is
    // not a warning.
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips[0].text, QStringLiteral("Дт = Кт ✓"));
    QVERIFY(!t.chips[0].warn);

    account(c, QStringLiteral("4"), QStringLiteral("group"), QStringLiteral("Разчети"));
    account(c, QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("Клиенти"));
    account(c, QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("Доставчици"));
    account(c, QStringLiteral("499"), QStringLiteral("passive"), QStringLiteral("Други"));
    // Debit 1000,00 against credit 650,00 + 250,00 = 900,00 leaves a difference of 100,00. The 777
    // cents belong to 2025 and must not enter the totals.
    c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES "
                              "('411', 2026, 100000), ('401', 2026, -65000), ('499', 2026, -25000), ('411', 2025, 777)"));
    // Works whether or not January 2026 already has a period row. One closed month in the year is
    // enough for the second chip.
    c.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 1, 'closed') "
                              "ON CONFLICT (year, month) DO UPDATE SET status = 'closed'"));
    c.from = QDate(2025, 1, 1); // the report range plays no part
    t = c.view(QStringLiteral("nom.o"));
    QVERIFY(t.subtitle.startsWith(QStringLiteral("към 01.01.2026 · ")));
    // The first row is already an account: unlike the chart, this view puts no section heading
    // above it, though group 4 exists.
    QCOMPARE(texts(t.rows[0]), (QStringList{"401", "Доставчици", "", "", "650,00"}));
    QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"", "Общо", "", "1\u00a0000,00", "900,00"}}));
    QCOMPARE(t.chips.size(), 2);
    QCOMPARE(t.chips[0].text, QStringLiteral("Разлика 100,00"));
    QVERIFY(t.chips[0].warn);
    QCOMPARE(t.chips[1].text, QStringLiteral("Заключени: в годината има приключени месеци"));

    c.filter = QStringLiteral("доставчици");
    t = c.view(QStringLiteral("nom.o"));
    // The total row adds up the filtered rows only, 0,00 against 650,00, while the chip still
    // compares all the year's balances and stays at 100,00.
    QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"", "Общо", "", "0,00", "650,00"}}));
    QCOMPARE(t.chips[0].text, QStringLiteral("Разлика 100,00"));
}

// Starts only a QCoreApplication, so code reached from these tests must not need fonts, pixmaps or
// other GUI classes.
QTEST_GUILESS_MAIN(TestNomenclatureViews)
#include "tst_nomenclatureviews.moc"
