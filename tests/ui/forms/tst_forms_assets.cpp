/*
 * Drives the fixed asset forms the way a user would: strings as typed go into a form named by a
 * key such as asset:new or assetdispose:1, and the answer's text is compared word for word. What
 * was stored is then read back through AssetService, AssetLife or plain SQL, so both the message
 * and the data are checked. Each test builds its own company or session, and the ones that use id
 * 1 rely on starting with an empty register. Inside a test the steps build on each other: a card
 * must be saved before its moves, months accrued before a disposal, a stocktake started before a
 * scan.
 */
#include "ui/forms/formfixture.h"
#include "ui/journalsession.h"

#include "core/assetsets.h"
#include "core/documentrepository.h"
#include "services/assetlife.h"
#include "services/assets.h"

#include <algorithm>

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {


// The typed values of a valid new card, with the given fields changed. 12 000,00 at 20 % makes
// 200,00 a month in the accounts, and at 30 % makes 300,00 in the tax book; tests below count on
// these amounts. No opening depreciation and no disposal are filled in.
QVariantMap machine(const QVariantMap &changes = {})
{
    QVariantMap values{{QStringLiteral("inv"), QStringLiteral("M-1")},
                       {QStringLiteral("account"), QStringLiteral("204")},
                       {QStringLiteral("name"), QStringLiteral("Струг")},
                       {QStringLiteral("cost"), QStringLiteral("12000")},
                       {QStringLiteral("date"), QStringLiteral("10.03.2025")},
                       {QStringLiteral("category"), QStringLiteral("II")},
                       {QStringLiteral("rate"), QStringLiteral("20 %")},
                       {QStringLiteral("taxRate"), QStringLiteral("30")},
                       {QStringLiteral("acc"), QString()},
                       {QStringLiteral("until"), QString()},
                       {QStringLiteral("disposed"), QString()}};
    // insert() replaces a value that is there and adds one that is not, so a test can also pass
    // fields the base card leaves out, such as taxAcc and term.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once for
// each row. No state is kept in the class, so a test can be run alone.
class TestFormsAssets : public QObject {
    Q_OBJECT

private slots:
    void assetCard();
    void taxOpeningOfItsOwn_data();
    void taxOpeningOfItsOwn();
    void taxOpeningRefused_data();
    void taxOpeningRefused();
    void emptyRatesTakeTheDefaults_data();
    void emptyRatesTakeTheDefaults();
    void landKeepsRatesOfZero();
    void rightsTermGivesTheRate_data();
    void rightsTermGivesTheRate();
    void lifeForms();
    void disposalFormOpensOnAnAccruedMonth();
    void stocktakeForms();
    void supplierNoteOnAsset();
};

void TestFormsAssets::assetCard()
{
    // The refusals come before the one accepted card on purpose: the card is read back as id 1,
    // which holds only if the refused ones left no row behind.
    FormCompany c;
    const QVariantMap blank = c.forms.form(QStringLiteral("asset:new"));
    QCOMPARE(blank.value(QStringLiteral("title")).toString(), QStringLiteral("Нов дълготраен актив"));
    QCOMPARE(c.field(QStringLiteral("asset:new"), QStringLiteral("account")).value(QStringLiteral("value")).toString(),
             QStringLiteral("204"));
    QCOMPARE(c.field(QStringLiteral("asset:new"), QStringLiteral("category")).value(QStringLiteral("value")).toString(),
             QStringLiteral("VII"));

    // Three ways to fail, each with a message of its own: a rate that is no number, opening
    // depreciation without its month, and a full date where only month and year are wanted.
    c.refused(QStringLiteral("asset:new"), machine({{QStringLiteral("rate"), QStringLiteral("x")}}),
              QStringLiteral("Проверете стойността, нормите и натрупаната амортизация."));
    c.refused(QStringLiteral("asset:new"), machine({{QStringLiteral("acc"), QStringLiteral("100")}}),
              QStringLiteral("Въведете до кой месец е натрупаната амортизация."));
    c.refused(QStringLiteral("asset:new"),
              machine({{QStringLiteral("acc"), QStringLiteral("100")}, {QStringLiteral("until"), QStringLiteral("31.03.2024")}}),
              QStringLiteral("Месецът е във вид мм.гггг."));
    c.accepted(QStringLiteral("asset:new"),
               machine({{QStringLiteral("acc"), QStringLiteral("100")}, {QStringLiteral("until"), QStringLiteral("03.2025")}}),
               QStringLiteral("Активът M-1 е записан."));
    const FixedAsset a = *AssetService{c.db(), {}}.asset(1);
    // Rates are held in millionths of a percent: "20 %" is read as 20,000000 and kept as 20000000.
    // The percent sign and the space are accepted in the typed value.
    QCOMPARE(a.rate.micros, 20000000);
    // The form keeps the month of commissioning, not the day: 10.03.2025 is stored as the first of
    // March.
    QCOMPARE(a.commissionedOn, QDate(2025, 3, 1));
    // The month typed as 03.2025 is stored as its last day, and the card shows it again as month
    // and year, as checked below.
    QCOMPARE(a.openingUntil, QDate(2025, 3, 31));
    // The card has no taxAcc here, so the tax book takes over the 100,00 typed for the accounts.
    QCOMPARE(a.openingTaxAccumulated.cents, 10000);
    QCOMPARE(c.forms.form(QStringLiteral("asset:1")).value(QStringLiteral("title")).toString(), QStringLiteral("M-1 Струг"));
    QCOMPARE(c.field(QStringLiteral("asset:1"), QStringLiteral("until")).value(QStringLiteral("value")).toString(),
             QStringLiteral("03.2025"));
}

// A machine of 12 000,00 in use since 12.2023, brought in with 24 months done: 200,00 a month in the accounts
// (20 %), 300,00 in the tax book (30 %). The tax book has 4 800,00 left, 16 months to 04.2027. Left empty, the tax
// amount is the accounting one.
void TestFormsAssets::taxOpeningOfItsOwn_data()
{
    // What the user types for the tax book's opening depreciation. The other columns are the
    // amounts in cents expected from it.
    QTest::addColumn<QString>("taxAcc");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("lastTaxMonth"); // the tax depreciation of 04.2027
    QTest::addColumn<qint64>("taxAfter");     // of 05.2027
    QTest::addColumn<qint64>("taxIn2027");
    // Cost less tax depreciation up to the end of the month before the disposal. January 2027 is
    // not charged, so twelve months of 2026 count after the opening amount.
    QTest::addColumn<qint64>("taxValue");     // at a disposal on 15.01.2027
    // 12 000,00 - 7 200,00 leaves 4 800,00, which is 16 months of 300,00. 2027 gets January to
    // April, 1 200,00. On 15.01.2027 the value is 12 000,00 - 7 200,00 - 12 x 300,00 = 1 200,00.
    QTest::newRow("its own: 7 200,00") << "7200" << qint64(720000) << qint64(30000) << qint64(0) << qint64(120000)
                                       << qint64(120000);
    // 4 800,00 + 300,00 from 01.2026 reaches 12 000,00 in 12.2027.
    QTest::newRow("empty: the accounting 4 800,00") << "" << qint64(480000) << qint64(30000) << qint64(30000)
                                                    << qint64(360000) << qint64(360000);
    // None before the program: 40 months from 01.2026 to 04.2029.
    QTest::newRow("typed 0") << "0" << qint64(0) << qint64(30000) << qint64(30000) << qint64(360000)
                             << qint64(840000);
}

// Saves the machine with 4 800,00 of opening depreciation in the accounts and the row's amount in
// the tax book, then follows the two books apart. Only two columns are fetched by name; the rest
// are compared by QTEST, which looks up the expected value itself.
void TestFormsAssets::taxOpeningOfItsOwn()
{
    QFETCH(QString, taxAcc);
    QFETCH(qint64, stored);
    FormCompany c;
    c.accepted(QStringLiteral("asset:new"),
               machine({{QStringLiteral("date"), QStringLiteral("15.12.2023")},
                        {QStringLiteral("acc"), QStringLiteral("4800")},
                        {QStringLiteral("taxAcc"), taxAcc},
                        {QStringLiteral("until"), QStringLiteral("12.2025")}}),
               QStringLiteral("Активът M-1 е записан."));
    // The service is made once and asked again after each save; asset(1) must give the state of
    // that moment, or the check after the second save would prove nothing.
    const AssetService assets{c.db(), {}};
    QCOMPARE(assets.asset(1)->openingAccumulated.cents, 480000);
    QCOMPARE(assets.asset(1)->openingTaxAccumulated.cents, stored);
    // The card sent back as it opens keeps both.
    c.accepted(QStringLiteral("asset:1"), c.filled(QStringLiteral("asset:1")), QStringLiteral("Активът M-1 е записан."));
    // Read after the card was sent back unchanged. In the "typed 0" row this tells a stored 0 from
    // an empty field: were the 0 shown as empty, the second save would put the accounting 4 800,00
    // in its place.
    const FixedAsset a = *assets.asset(1);
    QCOMPARE(a.openingAccumulated.cents, 480000);
    QCOMPARE(a.openingTaxAccumulated.cents, stored);
    // The last argument chooses the book: true for tax, false for the accounts. QTEST compares
    // with the named column of the row and needs the same type, hence the qint64 columns.
    QTEST(assets.dueFor(a, 2027, 4, true).cents, "lastTaxMonth");
    QTEST(assets.dueFor(a, 2027, 5, true).cents, "taxAfter");
    // Takes no asset: it is the sum for the whole register, and equals this machine's own
    // depreciation only because no other asset was saved.
    QTEST(assets.taxDepreciation(2027).cents, "taxIn2027");
    QTEST(assets.taxValueAt(a, QDate(2027, 1, 15)).cents, "taxValue");
    // The accounts keep their own amount.
    QCOMPARE(assets.accumulatedBefore(a, 2026, 1, false).cents, 480000);
    // January 2026 is the first month after the opening, so it is charged in full: 12 000,00 x 20
    // % / 12 = 200,00, whatever the tax book holds.
    QCOMPARE(assets.dueFor(a, 2026, 1, false).cents, 20000);
}

// Two kinds of bad input with different messages: text that cannot be read as an amount, and an
// amount that reads well but is below zero.
void TestFormsAssets::taxOpeningRefused_data()
{
    QTest::addColumn<QString>("taxAcc");
    QTest::addColumn<QString>("error");
    // The grouping space alone is not what is tested here: the currency after the number makes it
    // unreadable, and it shares the general message for the cost, the rates and the depreciation.
    QTest::newRow("not an amount") << "7 200 лв" << "Проверете стойността, нормите и натрупаната амортизация.";
    QTest::newRow("negative") << "-1"
                              << "Натрупаната данъчна амортизация не може да е отрицателна.";
}

// The rest of the card is valid, with the accounting amount and its month filled in, so the
// refusal can come only from the tax amount.
void TestFormsAssets::taxOpeningRefused()
{
    QFETCH(QString, taxAcc);
    QFETCH(QString, error);
    FormCompany c;
    c.refused(QStringLiteral("asset:new"),
              machine({{QStringLiteral("date"), QStringLiteral("15.12.2023")},
                       {QStringLiteral("acc"), QStringLiteral("4800")},
                       {QStringLiteral("taxAcc"), taxAcc},
                       {QStringLiteral("until"), QStringLiteral("12.2025")}}),
              error);
}

// An empty field and a typed value are mixed, so each default is seen to work without the other
// and without touching what was typed.
void TestFormsAssets::emptyRatesTakeTheDefaults_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<qint64>("rateMicros");
    QTest::addColumn<qint64>("taxRateMicros");
    // The policy holds 15 % for category II; the tax act allows up to 30 %.
    QTest::newRow("empty rate: the policy's") << "" << "25" << qint64(15000000) << qint64(25000000);
    // The typed 20 % differs from the policy's 15 %, so a default that overrode it would show.
    QTest::newRow("empty tax rate: the highest of the category") << "20 %" << "" << qint64(20000000)
                                                                 << qint64(30000000);
    QTest::newRow("both empty") << "" << "" << qint64(15000000) << qint64(30000000);
}

void TestFormsAssets::emptyRatesTakeTheDefaults()
{
    QFETCH(QString, rate);
    QFETCH(QString, taxRate);
    FormCompany c;
    // The policy is set before the card is sent, since the default is taken while the card is
    // saved. The key may already have a row, so the statement updates it instead of failing; 15
    // differs from the 20 % of the base card.
    c.db().exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('policy.depr_rate.II', '15') "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    c.accepted(QStringLiteral("asset:new"),
               machine({{QStringLiteral("rate"), rate}, {QStringLiteral("taxRate"), taxRate}}),
               QStringLiteral("Активът M-1 е записан."));
    const FixedAsset a = *AssetService{c.db(), {}}.asset(1);
    QTEST(a.rate.micros, "rateMicros");
    QTEST(a.taxRate.micros, "taxRateMicros");
}

// Rates typed as 0 are land, which is not depreciated: kept as 0, in both books, and shown as 0 again; one of them
// alone is refused, and rates typed later make it depreciated.
void TestFormsAssets::landKeepsRatesOfZero()
{
    // Zero and empty must stay apart all the way through: an empty rate takes a default, a typed 0
    // means no depreciation.
    FormCompany c;
    c.db().exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('201', 'Земи', 'active')"));
    // The two zeros are typed differently, "0" and "0 %", and both must be read as zero.
    const QVariantMap land = machine({{QStringLiteral("inv"), QStringLiteral("З-1")},
                                      {QStringLiteral("account"), QStringLiteral("201")},
                                      {QStringLiteral("category"), QStringLiteral("VII")},
                                      {QStringLiteral("rate"), QStringLiteral("0")},
                                      {QStringLiteral("taxRate"), QStringLiteral("0 %")}});
    // Only the accounting rate is 0 here; the base card still gives 30 % for tax, so the two books
    // would disagree on whether the asset is depreciated.
    c.refused(QStringLiteral("asset:new"), machine({{QStringLiteral("rate"), QStringLiteral("0")}}),
              QStringLiteral("Актив, който не се амортизира, като земята, е с норма 0 и счетоводно, и данъчно: "
                             "въведете 0 и в двете норми или норма и в двете."));
    c.accepted(QStringLiteral("asset:new"), land, QStringLiteral("Активът З-1 е записан."));
    const AssetService assets{c.db(), QStringLiteral("Иван Петров")};
    FixedAsset a = *assets.asset(1);
    // The card has no field for the method in these values: saving derives it from the two rates
    // being 0.
    QCOMPARE(a.method, assetmethod::None);
    QCOMPARE(a.rate.micros, 0);
    QCOMPARE(a.taxRate.micros, 0);
    // The 0 has to be shown as "0" and not as an empty field. An empty one, sent back, would take
    // the default rates and turn the land into a depreciated asset.
    QCOMPARE(c.field(QStringLiteral("asset:1"), QStringLiteral("rate")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0"));
    QCOMPARE(c.field(QStringLiteral("asset:1"), QStringLiteral("taxRate")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0"));
    // The form as it opens, sent back: still land.
    c.accepted(QStringLiteral("asset:1"), c.filled(QStringLiteral("asset:1")), QStringLiteral("Активът З-1 е записан."));
    // June 2025 is well after commissioning in March, so a rate that slipped in would give an
    // amount above zero here.
    QCOMPARE(assets.asset(1)->method, assetmethod::None);
    QCOMPARE(assets.dueFor(*assets.asset(1), 2025, 6, true).cents, 0);
    // Its details offer no method of depreciation.
    const QVariantList methods =
        c.field(QStringLiteral("assetplace:1"), QStringLiteral("method")).value(QStringLiteral("options")).toList();
    // The single choice is None, so the details form cannot give land a method while its rates are
    // 0.
    QCOMPARE(methods.size(), 1);
    QCOMPARE(methods.first().toMap().value(QStringLiteral("value")).toString(), assetmethod::None);
    // A building typed over it: depreciated from then on.
    c.accepted(QStringLiteral("asset:1"),
               c.filled(QStringLiteral("asset:1"),
                        {{QStringLiteral("rate"), QStringLiteral("4")}, {QStringLiteral("taxRate"), QStringLiteral("4")}}),
               QStringLiteral("Активът З-1 е записан."));
    // The copy taken earlier is out of date, so the asset is read again. Typing 4 % in both rates
    // is enough to move the method from None to Linear; nothing else on the card was changed.
    a = *assets.asset(1);
    QCOMPARE(a.method, assetmethod::Linear);
    QCOMPARE(a.rate.micros, 4000000);
}

// The term is the number of years of the right and serves only to work out an empty tax rate. Rows
// with an error text expect a refusal, and their rate of 0 is never compared.
void TestFormsAssets::rightsTermGivesTheRate_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<QString>("term");
    QTest::addColumn<qint64>("taxRateMicros");
    QTest::addColumn<QString>("error");
    // Category VI: 100 % over the years of the right, at most 33 1/3 %.
    QTest::newRow("5 years: 20 %") << "VI" << "" << "5" << qint64(20000000) << QString();
    // 100 % / 2 would be 50 %, so the ceiling applies: 33,333333 %, kept as 33333333.
    QTest::newRow("2 years: at most 33 1/3 %") << "VI" << "" << "2" << qint64(33333333) << QString();
    // The term of 5 years would give 20 %; the 10 % typed wins over it.
    QTest::newRow("a rate typed stays") << "VI" << "10" << "5" << qint64(10000000) << QString();
    QTest::newRow("neither rate nor term") << "VI" << "" << "" << qint64(0)
                                           << "За категория VI въведете данъчната норма: 100 % делено на годините на "
                                              "правото, до 33,333333 %.";
    // The tax rate is empty here too, but category II does not take it from a term: the term is
    // refused rather than ignored.
    QTest::newRow("a term in category II") << "II" << "" << "5" << qint64(0)
                                           << "Срокът на правото определя нормата само в категория VI.";
    QTest::newRow("a term that is no number") << "VI" << "" << "пет" << qint64(0)
                                              << "Срокът на правото е в години, например 5.";
}

void TestFormsAssets::rightsTermGivesTheRate()
{
    QFETCH(QString, category);
    QFETCH(QString, taxRate);
    QFETCH(QString, term);
    QFETCH(QString, error);
    FormCompany c;
    const QVariantMap values = machine({{QStringLiteral("category"), category},
                                        {QStringLiteral("taxRate"), taxRate},
                                        {QStringLiteral("term"), term}});
    // A row with an error stops after the refusal, as there is no asset to read a rate from.
    if (!error.isEmpty()) {
        c.refused(QStringLiteral("asset:new"), values, error);
        return;
    }
    c.accepted(QStringLiteral("asset:new"), values, QStringLiteral("Активът M-1 е записан."));
    const AssetService assets{c.db(), QStringLiteral("Иван Петров")};
    QTEST(assets.asset(1)->taxRate.micros, "taxRateMicros");
}

// Takes one machine through its life by forms alone: improvement, suspension, impairment, accruals
// and disposal. The dates run forward through 2025 and each step needs the ones before it.
void TestFormsAssets::lifeForms()
{
    FormCompany c;
    c.accepted(QStringLiteral("asset:new"), machine(), QStringLiteral("Активът M-1 е записан."));
    // No asset has id 9. The form still opens, with a subtitle that says so, for example when a
    // link to a deleted asset was left open.
    const QVariantMap gone = c.forms.form(QStringLiteral("assetmove:9"));
    QCOMPARE(gone.value(QStringLiteral("subtitle")).toString(), QStringLiteral("активът вече не съществува"));
    QCOMPARE(c.field(QStringLiteral("assetplace:1"), QStringLiteral("factor")).value(QStringLiteral("value")).toString(),
             QStringLiteral("2"));
    // The four kinds under the titles the card and the register give them.
    QStringList kinds;
    // Value and text are joined into one string, so the comparison covers the stored code, the
    // title the user sees and the order of the choices.
    for (const QVariant &o :
         c.field(QStringLiteral("assetplace:1"), QStringLiteral("kind")).value(QStringLiteral("options")).toList())
        kinds << o.toMap().value(QStringLiteral("value")).toString() + QLatin1Char(' ')
                     + o.toMap().value(QStringLiteral("text")).toString();
    QCOMPARE(kinds, (QStringList{QStringLiteral("tangible Материален актив"), QStringLiteral("intangible Нематериален актив"),
                                 QStringLiteral("construction Актив в процес на изграждане"),
                                 QStringLiteral("right_of_use Актив с право на ползване")}));
    QCOMPARE(c.field(QStringLiteral("assetmove:1"), QStringLiteral("object")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0"));

    // The documents of an asset start on the working day, as every form: today, but never after the period's end.
    const QString workingDay = std::min(QDate::currentDate(), c.app.periodEnd()).toString(QStringLiteral("dd.MM.yyyy"));
    for (const char *kind : {"assetimprove:1", "assetrevalue:1", "assetcommission:1", "assetmove:1"})
        QCOMPARE(c.field(QLatin1String(kind), QStringLiteral("date")).value(QStringLiteral("value")).toString(), workingDay);

    // Three refusals for a missing or unreadable value: no amount, no units produced, and a
    // salvage value that is not a number. They come before the accepted forms and must leave no
    // event, as the events are counted at the end.
    c.refused(QStringLiteral("assetimprove:1"), {{QStringLiteral("date"), QStringLiteral("15.05.2025")}},
              QStringLiteral("Невалидна сума."));
    c.refused(QStringLiteral("assetunits:1"), {{QStringLiteral("month"), QStringLiteral("05.2025")}},
              QStringLiteral("Въведете месеца (мм.гггг) и произведеното."));
    c.refused(QStringLiteral("assetplace:1"), {{QStringLiteral("kind"), QStringLiteral("tangible")},
                                               {QStringLiteral("method"), QStringLiteral("linear")},
                                               {QStringLiteral("salvage"), QStringLiteral("abc")}},
              QStringLiteral("Невалидно число."));
    // The 600,00 changes the asset without an entry, which the message tells the user to make
    // through the invoice. The answer also says where to go next: the asset's card.
    const QVariantMap improved = c.accepted(QStringLiteral("assetimprove:1"),
                                            {{QStringLiteral("date"), QStringLiteral("15.05.2025")},
                                             {QStringLiteral("amount"), QStringLiteral("600")}},
                                            QStringLiteral("Подобрението е записано без статия: осчетоводете "
                                                           "фактурата за него по сметката на актива."));
    QCOMPARE(improved.value(QStringLiteral("go")).toString(), QStringLiteral("fa.card:1"));
    // Suspended from July. The second form, with resume set, ends this suspension instead of
    // starting another.
    c.accepted(QStringLiteral("assetsuspend:1"),
               {{QStringLiteral("from"), QStringLiteral("07.2025")}, {QStringLiteral("note"), QStringLiteral("ремонт")}},
               QStringLiteral("Консервацията е записана."));
    c.accepted(QStringLiteral("assetsuspend:1"),
               {{QStringLiteral("from"), QStringLiteral("08.2025")}, {QStringLiteral("resume"), true}},
               QStringLiteral("Консервацията е прекратена."));
    // The month typed when resuming is the last one suspended: 08.2025 gives 31 August, so
    // September is depreciated again.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT until_date FROM asset_suspensions")).toString(),
             QStringLiteral("2025-08-31"));
    // A minus sign makes the revaluation an impairment. With post set the entry is posted at once,
    // as the message confirms.
    c.accepted(QStringLiteral("assetrevalue:1"),
               {{QStringLiteral("date"), QStringLiteral("20.09.2025")},
                {QStringLiteral("amount"), QStringLiteral("-100")},
                {QStringLiteral("account"), QStringLiteral("629")},
                {QStringLiteral("post"), true}},
               QStringLiteral("Мемориалният ордер е осчетоводен."));
    // The months of its life before the disposal are accrued first; July and August are conserved.
    const AssetService assets{c.db(), QStringLiteral("Иван Петров")};
    // April is the first month to accrue, the one after commissioning in March. The loop stops at
    // November because the disposal is in December, and its month must not be accrued.
    for (int month = 4; month <= 11; ++month) {
        const OpResult accrued = assets.accrue(2025, month, true);
        // The machine is the only asset, so in the two suspended months there is nothing to accrue
        // and the call must fail. The check is for equality: a success in July or August fails the
        // test as much as a failure in any other month.
        QVERIFY2(accrued.ok() == (month != 7 && month != 8), qPrintable(QString::number(month) + accrued.error));
    }
    QStringList reasons;
    for (const QVariant &o :
         c.field(QStringLiteral("assetdispose:1"), QStringLiteral("why")).value(QStringLiteral("options")).toList())
        reasons << o.toMap().value(QStringLiteral("text")).toString();
    // Sale, scrapping and shortage, in this order. The disposal below uses the code of the second
    // one, scrap.
    QCOMPARE(reasons, (QStringList{QStringLiteral("Продажба"), QStringLiteral("Брак"), QStringLiteral("Липса")}));
    c.accepted(QStringLiteral("assetdispose:1"),
               {{QStringLiteral("date"), QStringLiteral("15.12.2025")},
                {QStringLiteral("why"), QStringLiteral("scrap")},
                {QStringLiteral("account"), QStringLiteral("629")},
                {QStringLiteral("post"), true}},
               QStringLiteral("Мемориалният ордер е осчетоводен."));
    // Five forms were accepted after the card was made, yet four events are listed.
    QCOMPARE((AssetLife{c.db(), {}}.events(1, {}, {}).size()), 4);
}

// Period 03.2026, working date 31.03.2026: a press of 5 000,00 at 24 % from 02.2025, 100,00 a month, accrued
// through March 2026. Its disposal form opens; a disposal dated 31.03 is refused for March's accrual, one dated
// 02.04 goes through: Дт 241 Кт 204 1 300,00 and Дт 629 Кт 204 3 700,00. A draft event of an asset refuses its form
// before it opens, whatever the date.
void TestFormsAssets::disposalFormOpensOnAnAccruedMonth()
{
    FormCompany c;
    // The period is added behind the app's back, straight in the table, so refresh() is needed
    // before the working date follows it to the end of March 2026.
    c.db().exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
    c.app.refresh();
    QCOMPARE(c.app.workingDate(), QDate(2026, 3, 31));
    const AssetService assets{c.db(), c.app.userName()};
    // Saved through the service and not the form, so the day of commissioning, 10.02.2025, is
    // given as it is. 5 000,00 x 24 % / 12 = 100,00 a month.
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-1");
    a.name = QStringLiteral("Преса");
    a.accountCode = QStringLiteral("204");
    a.taxCategory = QStringLiteral("II");
    a.commissionedOn = QDate(2025, 2, 10);
    a.cost = Money{500000};
    a.rate = Decimal{24'000'000};
    a.taxRate = Decimal{24'000'000};
    const qint64 press = assets.save(a).id;
    // The same values under a new inventory number make a second asset. It is accrued along with
    // the first and is kept for the draft at the end.
    a.inventoryNo = QStringLiteral("ДА-2");
    const qint64 other = assets.save(a).id;
    QVERIFY(press > 0 && other > 0);
    QString march;
    // Counts 13 months from 03.2025 without a break: month 12 is 12.2025, month 13 gives 2025 + 1
    // and 0 + 1, so 01.2026, and month 15 is 03.2026.
    for (int month = 3; month <= 15; ++month) {
        const OpResult accrued = assets.accrue(2025 + (month - 1) / 12, (month - 1) % 12 + 1, true);
        QVERIFY2(accrued.ok(), qPrintable(accrued.error));
        // Overwritten on every turn, so after the loop it holds the reference of the accrual for
        // March 2026, which the refusal below must name.
        march = DocumentRepository(c.db()).reference(accrued.id);
    }
    const QString key = QStringLiteral("assetdispose:%1").arg(press);
    const QVariantMap form = c.forms.form(key);
    // The accrued month is no reason to refuse the form itself: a later date can still be chosen
    // in it. Only a submit with a date in March is refused.
    QVERIFY(!form.contains(QStringLiteral("refusal")));
    QCOMPARE(c.field(key, QStringLiteral("date")).value(QStringLiteral("value")).toString(),
             QStringLiteral("31.03.2026"));
    const QVariantMap values{{QStringLiteral("date"), QStringLiteral("31.03.2026")},
                             {QStringLiteral("why"), QStringLiteral("scrap")},
                             {QStringLiteral("account"), QStringLiteral("629")},
                             {QStringLiteral("post"), true}};
    c.refused(key, values,
              QStringLiteral("За 03.2026 вече е начислена амортизация на актив ДА-1 (%1), а за месеца на "
                             "отписването и след него амортизация не се начислява: сторнирайте начислението, "
                             "отпишете актива и начислете месеца отново.")
                  .arg(march));
    // Only the date differs from the refused values, so the date alone decides. April is not
    // accrued yet, and a disposal in April leaves March's depreciation in place.
    QVariantMap april = values;
    april.insert(QStringLiteral("date"), QStringLiteral("02.04.2026"));
    const QVariantMap r = c.submit(key, april);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    const FixedAsset gone = *assets.asset(press);
    QCOMPARE(gone.disposedOn, QDate(2026, 4, 2));
    // 13 months x 100,00 = 1 300,00 accumulated, which leaves 5 000,00 - 1 300,00 = 3 700,00 as
    // the book value at disposal.
    QCOMPARE(gone.disposalBook.cents, 370000);
    // Joins the lines of the disposal's document into one string, so accounts, amounts and the
    // number of lines are checked together. The two amounts add up to the cost of 5 000,00, which
    // clears the asset from 204.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents, "
                                          "'; ') FROM (SELECT * FROM entries WHERE document_id = (SELECT document_id "
                                          "FROM asset_events WHERE asset_id = ? AND kind = 'disposal') ORDER BY "
                                          "line_no)"),
                           {press})
                 .toString(),
             QStringLiteral("241/204 130000; 629/204 370000"));

    // A draft of an impairment of the other press refuses its disposal on every date.
    QVERIFY(AssetLife(c.db(), c.app.userName()).revalue(other, QDate(2026, 3, 31), Money{-10000}, QStringLiteral("629"),
                                                       false)
                .ok());
    // The refusal comes with the form, before a date is typed. It names the event, the asset and
    // the draft's date, so the user can find what has to be posted or deleted first.
    QCOMPARE(c.forms.form(QStringLiteral("assetdispose:%1").arg(other)).value(QStringLiteral("refusal")).toString(),
             QStringLiteral("Събитието „Обезценка“ на актив ДА-2 е в черновата МО от 31.03.2026: осчетоводете или "
                            "изтрийте черновата, после отпишете актива."));
}

// Follows one count from start to close. The second asset is added halfway, only to make a number
// that fits two assets.
void TestFormsAssets::stocktakeForms()
{
    FormCompany c;
    c.accepted(QStringLiteral("asset:new"), machine(), QStringLiteral("Активът M-1 е записан."));
    QCOMPARE(c.field(QStringLiteral("assetcount:new"), QStringLiteral("custodian")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0"));
    // 0 for both the object and the custodian is what the form offers by default, here sent back
    // as a choice. The answer leads to the new count, whose id the scans below use.
    const QVariantMap started = c.accepted(QStringLiteral("assetcount:new"),
                                           {{QStringLiteral("date"), QStringLiteral("01.12.2025")},
                                            {QStringLiteral("object"), QStringLiteral("0")},
                                            {QStringLiteral("custodian"), QStringLiteral("0")}},
                                           QStringLiteral("Инвентаризацията е започната."));
    QCOMPARE(started.value(QStringLiteral("go")).toString(), QStringLiteral("fa.cnt:1"));
    c.refused(QStringLiteral("assetscan:1"), {{QStringLiteral("code"), QStringLiteral("Z-9")}},
              QStringLiteral("Няма актив с номер „Z-9“."));
    // A number that is one asset's inventory number and another's label number is refused in the form.
    c.accepted(QStringLiteral("asset:new"),
               machine({{QStringLiteral("inv"), QStringLiteral("1")}, {QStringLiteral("name"), QStringLiteral("Преса")}}),
               QStringLiteral("Активът 1 е записан."));
    // "1" is the inventory number of the press and also the label number of the lathe, saved first
    // as asset 1. Choosing either could mark the wrong asset, so the form asks for the full number
    // from the label.
    c.refused(QStringLiteral("assetscan:1"), {{QStringLiteral("code"), QStringLiteral("1")}},
              QStringLiteral("Номерът „1“ е инвентарен номер на „Преса“ и номер на етикета на „Струг“ (инв. № M-1). "
                             "Сканирайте етикета или въведете номера от него с всичките му цифри: „000002“ за "
                             "„Преса“, „000001“ за „Струг“."));
    // With all six digits the number can only be a label's, so the same asset that was in doubt
    // above is found.
    c.accepted(QStringLiteral("assetscan:1"), {{QStringLiteral("code"), QStringLiteral("000001")}},
               QStringLiteral("Активът е отбелязан като намерен."));
    // The press was never scanned, and the count can be closed all the same.
    c.accepted(QStringLiteral("assetcountclose:1"), {}, QStringLiteral("Инвентаризацията е приключена."));
    QVERIFY((AssetLife{c.db(), {}}.count(1)->closed));
}

// The supplier's note to the purchase of an asset in use names the asset whose cost it changes: the only one on
// the account at first, or none.
void TestFormsAssets::supplierNoteOnAsset()
{
    tuvel::test::JournalSession s;
    // An account is added only if the session does not have it yet, so the test does not depend on
    // which ones the session starts with.
    for (const auto &[code, kind] : {std::pair{"204", "active"}, std::pair{"241", "passive"}, std::pair{"603", "expense"}}) {
        if (s.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = ?"), {QString::fromLatin1(code)}) == 0)
            s.account(QString::fromLatin1(code), QString::fromLatin1(kind));
    }
    // The purchase of 1 000,00 on 204. Its amount and date match the asset saved below, and the id
    // of the posted document becomes part of the form's key.
    DocumentInput bought = tuvel::test::PostBooks::single(QStringLiteral("ФП"), s.bgWithVat, QStringLiteral("204"),
                                                          100000, QStringLiteral("Д-1"));
    bought.date = QDate(2026, 3, 2);
    const qint64 invoice = s.post(bought);
    FixedAsset a;
    a.inventoryNo = QStringLiteral("ДА-1");
    a.name = QStringLiteral("Струг");
    a.commissionedOn = QDate(2026, 3, 2);
    a.cost = Money{100000};
    a.rate = Decimal{10'000'000};
    const AssetService assets{*s.db, QStringLiteral("Иван Петров")};
    const OpResult saved = assets.save(a);
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const qint64 id = saved.id;

    Forms forms;
    const QString key = QStringLiteral("receivednote:credit:%1").arg(invoice);
    QVariantMap asset;
    // Looks for the field by its key. If the form had no such field, the map would stay empty and
    // the comparison of its value with the id would fail.
    for (const QVariant &f : forms.form(key).value(QStringLiteral("fields")).toList()) {
        if (f.toMap().value(QStringLiteral("key")) == QLatin1String("asset"))
            asset = f.toMap();
    }
    QCOMPARE(asset.value(QStringLiteral("value")).toString(), QString::number(id));
    QStringList options;
    for (const QVariant &o : asset.value(QStringLiteral("options")).toList())
        options << o.toMap().value(QStringLiteral("text")).toString();
    // The choices are the one asset on 204 and a last one that leaves the register as it is;
    // NoAsset is the value sent for the latter below.
    QCOMPARE(options, (QStringList{QStringLiteral("204 · ДА-1 · Струг"), QStringLiteral("Без промяна в регистъра")}));

    QVariantMap values{{QStringLiteral("number"), QStringLiteral("К-5")},
                       {QStringLiteral("issued"), QStringLiteral("05.03.2026")},
                       {QStringLiteral("received"), QStringLiteral("05.03.2026")},
                       {QStringLiteral("rate"), QStringLiteral("20")},
                       {QStringLiteral("base"), QStringLiteral("200")},
                       {QStringLiteral("account"), QStringLiteral("204")},
                       {QStringLiteral("asset"), QString::number(AssetLife::NoAsset)},
                       {QStringLiteral("reason"), QStringLiteral("отстъпка")}};
    // Outside the register 800,00 would be left on 204 for an asset of 1 000,00.
    QVariantMap answer = forms.submit(key, values);
    QVERIFY(answer.value(QStringLiteral("error")).toString().contains(QStringLiteral("изберете актива")));
    values[QStringLiteral("asset")] = asset.value(QStringLiteral("value"));
    answer = forms.submit(key, values);
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));
    // The note of 200,00 lowers the cost in the accounts from 1 000,00 to 800,00, as seen in the
    // month after it.
    QCOMPARE(assets.costAt(*assets.asset(id), 2026, 4, false), Money{80000});

    // Sold, beside a second one on 204: the purchase knows its asset, and a note to it goes to the disposal's result.
    if (s.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '609'")) == 0)
        s.account(QStringLiteral("609"), QStringLiteral("expense"));
    // In use from March and sold in April: depreciation would start in April, but the month of
    // disposal is not charged, so no accrual is needed before this call.
    QVERIFY(AssetLife(*s.db, QStringLiteral("Иван Петров"))
                .dispose(id, QDate(2026, 4, 20), QStringLiteral("sale"), QStringLiteral("609"), true)
                .ok());
    // The structure still holds the first asset's values, so a new number is enough to make a
    // second one on 204, this time in use.
    a.inventoryNo = QStringLiteral("ДА-2");
    QVERIFY(assets.save(a).ok());
    // Emptied so that a form without the field cannot pass on the values found the first time. The
    // options are cleared below for the same reason, as the loop only appends.
    asset.clear();
    for (const QVariant &f : forms.form(key).value(QStringLiteral("fields")).toList()) {
        if (f.toMap().value(QStringLiteral("key")) == QLatin1String("asset"))
            asset = f.toMap();
    }
    // The sold asset is still chosen, although another one on the account is in use: being the
    // only asset on 204 is no longer what decides.
    QCOMPARE(asset.value(QStringLiteral("value")).toString(), QString::number(id));
    options.clear();
    for (const QVariant &o : asset.value(QStringLiteral("options")).toList())
        options << o.toMap().value(QStringLiteral("text")).toString();
    // The second asset is not offered at all, and the sold one carries its date of disposal so
    // that the user can see what the note will affect.
    QCOMPARE(options, (QStringList{QStringLiteral("204 · ДА-1 · Струг · отписан 20.04.2026"),
                                   QStringLiteral("Без промяна в регистъра")}));
}

// Defines main() and runs the class. The moc output is included after it because a Q_OBJECT class
// declared in a source file needs its generated code in the same unit.
QTEST_MAIN(TestFormsAssets)
#include "tst_forms_assets.moc"
