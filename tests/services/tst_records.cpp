// Every service write leaves one business record: each operation below files exactly one record of its actor (no
// second one, no change left for the system to file), and the changes of a table under the capture go under it.
// The `records` test fences the rest: no function of the services writes in a transaction without a record.

#include "productionfixture.h"

#include "core/audit.h"
#include "core/payrollsets.h"
#include "core/stocksets.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/assistant.h"
#include "services/declarations.h"
#include "services/hr.h"
#include "services/objects.h"
#include "services/openings.h"
#include "services/security.h"
#include "services/viewprefs.h"
#include "services/warehousing.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace tuvel;
using tuvel::test::production::Plant;
using tuvel::test::stock::User;

namespace {

// A small bakery with a worker, an asset on its first count and a recipe without lines.
struct Bakery : Plant {
    // The three ids stay 0 until the constructor has written its rows; the cases below use them
    // because SQLite or the service assigns the numbers.
    qint64 worker = 0;
    qint64 asset = 0;
    qint64 recipeId = 0;

    // Runs for each data row, so whatever it writes is present before the row's own preparation.
    // The asset goes in after the accounts, because it names account 204.
    Bakery()
    {
        account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("20"));
        account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
        worker = db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) "
                                         "VALUES ('Мария Колева', '2025-01-06', 150000)"))
                     .lastInsertId()
                     .toLongLong();
        // Amounts here are in hundredths and rates in millionths: Money{1200000} is 12 000,00 and
        // Decimal{20000000} is 20.
        FixedAsset a;
        a.inventoryNo = QStringLiteral("А-1");
        a.name = QStringLiteral("Пещ");
        a.accountCode = QStringLiteral("204");
        a.taxCategory = QStringLiteral("II");
        a.commissionedOn = QDate(2025, 1, 15);
        a.cost = Money{1200000};
        a.rate = Decimal{20000000};
        a.taxRate = Decimal{30000000};
        // Saved through the service and not by SQL. A failure ends the whole process with its
        // reason, since every case builds this fixture and would otherwise fail later with a
        // message about something else.
        const OpResult saved = AssetService{d(), User}.save(a);
        if (!saved.ok())
            qFatal("asset: %s", qPrintable(saved.error));
        asset = saved.id;
        // The count has the fixed id 2, which the two cases that find an asset pass as a literal.
        db->exec(QStringLiteral("INSERT INTO asset_counts (id, count_date) VALUES (2, '2026-03-31')"));
        // The empty list leaves the recipe without materials, so the case that adds flour starts
        // from nothing and the cases that remove a part put it in themselves.
        recipeId = recipe(bread, 10000, {});
    }
};

using Step = std::function<void(Bakery &)>;
using Write = std::function<OpResult(Bakery &)>;

// One row of audit_log. Each entry of changes is an object with a "table" and a "fields" object,
// where a field's name leads to an array of its value before and after.
struct Record {
    qint64 id = 0;
    QString user;
    QString action;
    QJsonArray changes;
};

// Reads the records with an id above the given one, oldest first. The bound is exclusive, so
// passing the highest id seen before a write returns just what came after it.
QList<Record> recordsAfter(const Database &db, qint64 id)
{
    QList<Record> list;
    // A record without details reads as '{}', which gives an empty list of changes instead of a
    // parse of nothing.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, user_name, action, COALESCE(details, '{}') FROM audit_log "
                                         "WHERE id > ? ORDER BY id"),
                          {id});
    while (q.next())
        list << Record{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object().value(u"changes").toArray()};
    return list;
}

// A captured value as text: a number's digits, a null as nothing.
QString valueText(const QJsonValue &value)
{
    // The type is tested first because toString() gives an empty string for a number. A null takes
    // the same branch and also comes out empty, which is how a missing before or after is written
    // in the expected text.
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

} // namespace

// Qt Test stores the columns of a data row as metatypes, so both function types have to be
// declared before addColumn and QFETCH can use them. They differ in what they return, which keeps
// them two separate types.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Write)

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: the one ending in _data runs first and fills the table,
    // then the other runs once for each row. Renaming one without the other breaks the pair.
    void eachWriteLeavesOneRecord_data();
    void eachWriteLeavesOneRecord();
};

void TestRecords::eachWriteLeavesOneRecord_data()
{
    // Each row streams its values in this order and with exactly these types. That is why the
    // lambdas below are wrapped in Step(...) or Write(...): a bare lambda has a type of its own
    // and would not match its column.
    QTest::addColumn<Step>("prepare");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("action");
    // The captured change under the record, as "table.field: before → after", or empty for a table left out.
    QTest::addColumn<QString>("change");

    // A function that does nothing, not an empty std::function: the test calls prepare without
    // asking, and calling an empty one throws.
    const Step none = [](Bakery &) {};
    // These helpers build a service only when a write runs, because no Bakery exists while the
    // table is being filled. The rows capture them by copy with [=], since the rows are run after
    // this function has returned and its locals are gone.
    const auto hr = [](Bakery &b) { return HrService{b.d(), User}; };
    const auto declarations = [](Bakery &b) { return DeclarationService{b.d(), User}; };
    const auto notices = [](Bakery &b) { return NotificationService{b.d(), User}; };
    const auto life = [](Bakery &b) { return AssetLife{b.d(), User}; };
    const auto production = [](Bakery &b) { return ProductionService{b.d(), User}; };
    const auto warehousing = [](Bakery &b) { return Warehousing{b.d(), User}; };
    // The rate is in millionths, so 2500000 stands for 2,5.
    const auto element = [](const char *code, const char *name, const QString &calc, qint64 rate) {
        PayElement e;
        e.code = QString::fromUtf8(code);
        e.name = QString::fromUtf8(name);
        e.calc = calc;
        e.rate_micros = Decimal{rate};
        return e;
    };
    // The steps from here on write by SQL with fixed ids, so that a case can name its row by a
    // literal, here entry 7. They go past the services, so the operation under test is the first
    // service call on these rows.
    const Step bonusEntry = [](Bakery &b) {
        b.db->exec(QStringLiteral("INSERT INTO pay_entries (id, employee_id, year, month, element_code, amount_cents) "
                                  "VALUES (7, ?, 2026, 3, 'БОНУС', 10000)"),
                   {b.worker});
    };
    const Step relief = [](Bakery &b) {
        b.db->exec(QStringLiteral("INSERT INTO tax_reliefs (id, year, employee_id, kind, amount_cents) "
                                  "VALUES (3, 2025, ?, 'voluntary', 12000)"),
                   {b.worker});
    };
    const Step reminder = [](Bakery &b) {
        b.db->exec(QStringLiteral("INSERT INTO reminders (id, due_on, text) VALUES (4, '2026-04-30', 'Годишен отчет')"));
    };
    // The fixture saves the asset without setting a method, so the case that records produced
    // units switches it to 'units' first.
    const Step units = [](Bakery &b) {
        b.db->exec(QStringLiteral("UPDATE fixed_assets SET method = 'units' WHERE id = ?"), {b.asset});
    };
    const Step recipeParts = [](Bakery &b) {
        b.db->exec(QStringLiteral("INSERT INTO recipe_lines (id, recipe_id, item_id, qty_milli) VALUES (9, ?, ?, 50)"),
                   {b.recipeId, b.yeast});
        b.db->exec(QStringLiteral("INSERT INTO recipe_costs (id, recipe_id, title, amount_cents) "
                                  "VALUES (8, ?, 'Ток', 900)"),
                   {b.recipeId});
    };

    // The code is new, so there is no name before: the empty value between the colon and the arrow
    // leaves two spaces in the expected text, and both are compared.
    QTest::newRow("a new pay element")
        << none << Write([=](Bakery &b) { return hr(b).saveElement(element("НОЩ", "Нощен труд", paycalc::Hourly, 2500000)); })
        << QStringLiteral("Елемент на заплатата НОЩ „Нощен труд“")
        << QStringLiteral("pay_elements.name:  → Нощен труд");
    // The same call as for a new element. What makes it a change is that the code БОНУС already
    // exists under the name Бонус, which therefore has to appear as the value before.
    QTest::newRow("a pay element changed")
        << none << Write([=](Bakery &b) { return hr(b).saveElement(element("БОНУС", "Годишен бонус", paycalc::Fixed, 0)); })
        << QStringLiteral("Елемент на заплатата БОНУС „Годишен бонус“")
        << QStringLiteral("pay_elements.name: Бонус → Годишен бонус");
    // A profile the payroll names by code, renamed: the trail keeps both names.
    QTest::newRow("an insurance profile renamed")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO insurance_profiles (code, name, sort) VALUES ('T9', 'Служител', 100)"));
           })
        << Write([=](Bakery &b) {
               // Both rates are in millionths of a per cent, so 10000000 and 12000000 are recorded
               // as 10 % and 12 %.
               return hr(b).saveProfile(QStringLiteral("T9"), QStringLiteral("Служител по договор за управление"),
                                        Decimal{10000000}, Decimal{12000000}, QDate(2026, 1, 1));
           })
        << QStringLiteral("Вид осигурен T9 „Служител по договор за управление“: 10 % и 12 %")
        << QStringLiteral("insurance_profiles.name: Служител → Служител по договор за управление");
    // An object the warehouses and the fixed assets name by id, renamed: the trail keeps both names.
    QTest::newRow("an object renamed")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO objects (id, code, name, kind) VALUES (3, 'Ц1', 'Цех', 'site')"));
           })
        << Write([](Bakery &b) {
               // The id 3 is that of the inserted object, and code and kind repeat what it holds,
               // so the name is the value this case changes and checks.
               return ObjectService(b.d(), User)
                   .save(CompanyObject{3, QStringLiteral("Ц1"), QStringLiteral("Цех за хляб"), QStringLiteral("site"), {},
                                       true});
           })
        << QStringLiteral("Променен обект Ц1 Цех за хляб") << QStringLiteral("objects.name: Цех → Цех за хляб");
    // A sealed archive opened as a new company file: its record, in the open company's trail, is the service's.
    QTest::newRow("an archive opened as a company")
        << Step([](Bakery &b) {
               // If the fixture already holds company 1, that row stays as it is and the step goes
               // on.
               b.db->exec(QStringLiteral("INSERT OR IGNORE INTO company (id, name, eik) VALUES (1, 'Пекарна ООД', "
                                         "'175074752')"));
               const SecurityService security{b.d(), User};
               const OpResult sealed = security.sealedBackup(b.dir.path(), QStringLiteral("дълга парола"));
               QVERIFY2(sealed.ok(), qPrintable(sealed.error));
           })
        << Write([](Bakery &b) {
               // The archive's name is chosen by the service, so it is looked up by its extension
               // in the fixture's directory, where the preparation sealed one. It opens with the
               // same password it was sealed with.
               const QString archive = QDir(b.dir.path()).entryList({QStringLiteral("*.orx-enc")}).value(0);
               return SecurityService{b.d(), User}.openAsCompany(b.dir.filePath(archive), QStringLiteral("дълга парола"),
                                                                 b.dir.filePath(QStringLiteral("Отворен.orx")));
           })
        << QStringLiteral("Отворен шифрован архив като фирмен файл: Отворен.orx") << QString();
    QTest::newRow("columns hidden")
        << none << Write([](Bakery &b) {
               // The input is untidy on purpose of the case: the record must name the view without
               // its ":411" part, the column Сума without its spaces, and Дата once although it is
               // passed twice.
               return ViewPrefs(b.d(), User).setHidden(QStringLiteral("rep.gl:411"),
                                                       {QStringLiteral("Дата"), QStringLiteral(" Сума "),
                                                        QStringLiteral("Дата")});
           })
        << QStringLiteral("Скрити колони на изгледа rep.gl: Дата, Сума") << QString();
    // An empty list means that nothing is hidden. A column is hidden first so that the write has
    // something to undo.
    QTest::newRow("every column shown again")
        << Step([](Bakery &b) { QVERIFY(ViewPrefs(b.d(), User).setHidden(QStringLiteral("rep.gl"), {QStringLiteral("Дата")}).ok()); })
        << Write([](Bakery &b) { return ViewPrefs(b.d(), User).setHidden(QStringLiteral("rep.gl"), {}); })
        << QStringLiteral("Изгледът rep.gl показва всички колони") << QString();
    QTest::newRow("a pay entry")
        << none << Write([=](Bakery &b) {
               // The entry carries only the worker's id and the element's code, while the record
               // must show their names and the month with two digits: 3 becomes 03.2026.
               PayEntry e;
               e.employee_id = b.worker;
               e.year = 2026;
               e.month = 3;
               e.element_code = QStringLiteral("БОНУС");
               e.amount_cents = Money{10000};
               return hr(b).addEntry(e);
           })
        << QStringLiteral("Бонус на Мария Колева за 03.2026") << QString();
    // Only the id is passed, yet the record names the element, the worker and the month, so these
    // have to be known from the row before it is gone. The other removals below follow the same
    // pattern.
    QTest::newRow("a pay entry removed")
        << bonusEntry << Write([=](Bakery &b) { return hr(b).removeEntry(7); })
        << QStringLiteral("Изтрито: Бонус на Мария Колева за 03.2026") << QString();
    // The relief starts with id 0, as one not stored yet. Its kind "life" must be recorded as the
    // full title, and Money{12000} as 120,00.
    QTest::newRow("a tax relief")
        << none << Write([=](Bakery &b) {
               return declarations(b).addRelief(TaxRelief{0, 2025, b.worker, {}, QStringLiteral("life"), Money{12000}, {}});
           })
        << QStringLiteral("Данъчно облекчение за 2025 г. на Мария Колева: Доброволно здравно осигуряване и застраховки "
                          "„Живот“ (чл. 19), 120,00")
        << QString();
    QTest::newRow("a tax relief removed")
        << relief << Write([=](Bakery &b) { return declarations(b).removeRelief(3); })
        << QStringLiteral("Изтрито данъчно облекчение за 2025 г. на Мария Колева: Лични вноски за доброволно осигуряване "
                          "(чл. 19), 120,00")
        << QString();
    // The absence has the fixed id 5, and the record must find its worker's name through it.
    QTest::newRow("a sick note")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO absences (id, employee_id, kind, from_date, to_date) "
                                         "VALUES (5, ?, 'sick', '2026-06-01', '2026-06-03')"),
                          {b.worker});
           })
        << Write([=](Bakery &b) { return declarations(b).setSickNote(5, QStringLiteral("E2026123"), QDate(2026, 6, 1)); })
        << QStringLiteral("Болничен лист E2026123 на Мария Колева") << QString();
    // The arguments after the worker match the inserted row's doc_type 1 and ref_id 0, and the
    // record spells type 1 out in words.
    QTest::newRow("an employment record to submit again")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO employment_records_sent (employee_id, doc_type, ref_id, sent_on) "
                                         "VALUES (?, 1, 0, '2025-01-06')"),
                          {b.worker});
           })
        << Write([=](Bakery &b) { return declarations(b).unmarkSent(b.worker, 1, 0); })
        << QStringLiteral("Трудов запис на Мария Колева (сключен трудов договор) отново за подаване") << QString();
    // The date in the record, 01.02.2026, is the change_date of agreement 6 and is not passed to
    // the call.
    QTest::newRow("an agreement's basis of change")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO employee_agreements (id, employee_id, change_date, salary_cents) "
                                         "VALUES (6, ?, '2026-02-01', 170000)"),
                          {b.worker});
           })
        << Write([=](Bakery &b) { return declarations(b).setAgreementBasis(6, QStringLiteral("101")); })
        << QStringLiteral("Основание за изменение 101 на споразумението с Мария Колева от 01.02.2026") << QString();
    QTest::newRow("a document rule removed")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO doc_rules (id, doc_kind, basis_text, account) "
                                         "VALUES (5, 'buy', 'наем', '602')"));
           })
        << Write([](Bakery &b) { return DocRuleService{b.d(), User}.remove(5); })
        << QStringLiteral("Изтрито правило за контиране на документи: сметка 602") << QString();
    QTest::newRow("a reminder")
        << none << Write([=](Bakery &b) { return notices(b).addReminder(QDate(2026, 4, 30), QStringLiteral("Годишен отчет")); })
        << QStringLiteral("Напомняне за 30.04.2026: Годишен отчет") << QString();
    QTest::newRow("a reminder done")
        << reminder << Write([=](Bakery &b) { return notices(b).setDone(4, true); })
        << QStringLiteral("Изпълнено напомняне: Годишен отчет") << QString();
    QTest::newRow("a reminder removed")
        << reminder << Write([=](Bakery &b) { return notices(b).removeReminder(4); })
        << QStringLiteral("Изтрито напомняне: Годишен отчет") << QString();
    // This case and the next reach the same asset in two ways, by id and by inventory number, and
    // must leave the same text. Both work on count 2 of the fixture.
    QTest::newRow("an asset found at a count")
        << none << Write([=](Bakery &b) { return life(b).mark(2, b.asset, true, {}); })
        << QStringLiteral("Инвентаризация: намерен актив А-1") << QString();
    QTest::newRow("an asset found by its label")
        << none << Write([=](Bakery &b) { return life(b).markByCode(2, QStringLiteral("А-1")); })
        << QStringLiteral("Инвентаризация: намерен актив А-1") << QString();
    // The quantity is a Decimal in millionths, so 120000000 is recorded as 120.
    QTest::newRow("an asset's units of a month")
        << units << Write([=](Bakery &b) { return life(b).setUnits(b.asset, 2026, 3, Decimal{120000000}); })
        << QStringLiteral("Произведено от актив А-1 за 03.2026: 120") << QString();
    // The number in the record is that of the acknowledgements cleared: one is inserted, so one is
    // named. Another insert here would change the expected text.
    QTest::newRow("the reviewed anomalies shown again")
        << Step([](Bakery &b) {
               b.db->exec(QStringLiteral("INSERT INTO anomaly_ack (kind, ref, acked_by) VALUES ('duplicate', 'ФА 1', ?)"),
                          {User});
           })
        << Write([](Bakery &b) { return AnomalyService{b.d(), User}.forgetAcknowledged(); })
        << QStringLiteral("Прегледаните аномалии отново се показват (1 аномалия)") << QString();
    // Two scales meet in one call: the quantity is in thousandths, so 2000 is 2 кг, and the scrap
    // limit in millionths, so 1500000 is 1,5 %.
    QTest::newRow("a recipe's material")
        << none << Write([=](Bakery &b) { return production(b).saveLine(b.recipeId, b.flour, 2000, Decimal{1500000}); })
        << QStringLiteral("Рецепта „Хляб бял“: 2 кг Брашно, брак до 1,5 %") << QString();
    QTest::newRow("a recipe's cost")
        << none << Write([=](Bakery &b) { return production(b).addCost(b.recipeId, QStringLiteral("Труд"), Money{1250}); })
        << QStringLiteral("Рецепта „Хляб бял“: разход „Труд“ 12,50") << QString();
    QTest::newRow("a recipe's material removed")
        << recipeParts << Write([=](Bakery &b) { return production(b).removeLine(9); })
        << QStringLiteral("Рецепта „Хляб бял“: изтрит материал Мая") << QString();
    QTest::newRow("a recipe's cost removed")
        << recipeParts << Write([=](Bakery &b) { return production(b).removeCost(8); })
        << QStringLiteral("Рецепта „Хляб бял“: изтрит разход „Ток“") << QString();
    // Only the goods code is checked among the captured fields; the flour has none before, hence
    // the empty value on the left.
    QTest::newRow("an item's customs data")
        << none << Write([](Bakery &b) {
               return b.service().setCustoms(b.flour, QStringLiteral("11010015"), 1000000, QStringLiteral("BG"));
           })
        << QStringLiteral("Митнически данни на Брашно") << QStringLiteral("stock_items.cn_code:  → 11010015");
    QTest::newRow("a surplus without value")
        << none << Write([=](Bakery &b) {
               // No amount is set on the receipt, and the record must say so in words instead of
               // showing a zero.
               StockReceipt r;
               r.date = QDate(2026, 3, 10);
               r.itemId = b.flour;
               r.quantity = 1000;
               r.kind = QStringLiteral("surplus");
               return warehousing(b).takeIn(r);
           })
        << QStringLiteral("Излишък: 1 кг Брашно без стойност") << QString();
    // Carried by a stock document without journal lines, recorded as its posting.
    QTest::newRow("scrap without value")
        << Step([](Bakery &b) { b.move(b.flour, 2000, 0, QDate(2026, 3, 2)); })
        << Write([=](Bakery &b) {
               // The preparation moves in 2000 of flour at no value on 2 March, so on 10 March
               // there is stock for the 1000 issued here and it carries no value to post.
               StockIssue i;
               i.date = QDate(2026, 3, 10);
               i.itemId = b.flour;
               i.quantity = 1000;
               i.account = QStringLiteral("602");
               i.kind = stockmove::Scrap;
               return warehousing(b).issue(i);
           })
        << QStringLiteral("Осчетоводен документ СР 1") << QString();
    // The balance is set through the service, whose own record falls before the mark the test
    // takes. As this is the only balance, reading a single rowid is enough to find it. After the
    // removal there is no amount, so the expected text ends in the arrow and a space; the amount
    // is in raw cents, not formatted.
    QTest::newRow("an opening balance removed")
        << Step([](Bakery &b) {
               QVERIFY(OpeningBalanceService(b.d(), User).set(2026, QStringLiteral("302"), 0, Money{100000}).ok());
           })
        << Write([](Bakery &b) {
               return OpeningBalanceService(b.d(), User)
                   .remove(b.db->scalar(QStringLiteral("SELECT rowid FROM opening_balances")).toLongLong());
           })
        << QStringLiteral("Начално салдо 2026 г. по сметка 302: изтрито")
        << QStringLiteral("opening_balances.amount_cents: 100000 → ");
}

// Each row gets a new Bakery, so the fixed ids of one case never meet those of another. The order
// matters: prepare, clear what is pending, note the last record, write, then read what was added.
void TestRecords::eachWriteLeavesOneRecord()
{
    QFETCH(Step, prepare);
    QFETCH(Write, write);
    QFETCH(QString, action);
    QFETCH(QString, change);
    Bakery b;
    prepare(b);
    // What the preparation wrote straight into the file is no part of the write.
    audit::takePending(*b.db, 0);
    // Taken after the preparation and just before the write, so records of the fixture and of the
    // steps that use services are left out. An empty trail gives 0, and every later record is then
    // above it.
    const qint64 last = b.db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM audit_log")).toLongLong();

    const OpResult result = write(b);
    // A refused write stops the row here with the service's own reason, before its missing record
    // could be reported instead.
    QVERIFY2(result.ok(), qPrintable(result.error));
    const QList<Record> records = recordsAfter(b.d(), last);
    QStringList actions;
    // User and text are joined into one string for each record, so a single comparison of lists
    // checks who, what and how many. On a failure it shows the records that differ.
    for (const Record &r : records)
        actions << r.user + QStringLiteral(": ") + r.action;
    QCOMPARE(actions, QStringList{User + QStringLiteral(": ") + action});

    // Cases without an expected change end here; what their records captured is not compared.
    if (change.isEmpty())
        return;
    // For "pay_elements.name: Бонус → Годишен бонус" this gives the table pay_elements and the
    // field name. The field ends at the first colon, so dots and colons in the values do no harm.
    const QString table = change.section(QLatin1Char('.'), 0, 0);
    const QString field = change.section(QLatin1Char('.'), 1).section(QLatin1Char(':'), 0, 0);
    QStringList seen;
    // first() needs a record to exist, which the comparison of the actions above has already
    // established.
    for (const QJsonValue &c : records.first().changes) {
        const QJsonObject object = c.toObject();
        // A table that did not change this field gives an empty array here, so the check for two
        // values passes over it.
        const QJsonArray values = object.value(u"fields").toObject().value(field).toArray();
        if (object.value(u"table").toString() == table && values.size() == 2)
            seen << QStringLiteral("%1.%2: %3 → %4").arg(table, field, valueText(values.at(0)), valueText(values.at(1)));
    }
    // Compared as a whole list: the field must have been captured once under this record. A second
    // captured row of the same table with this field would fail the case, while other tables and
    // fields are ignored.
    QCOMPARE(seen, QStringList{change});
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
