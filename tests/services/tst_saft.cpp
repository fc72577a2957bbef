/*
 * Drives the SAF-T service through Qt Test: settings, code mappings, the list of problems and the
 * monthly XML file. Slots that need books build a temporary company inside themselves, so no state
 * passes between slots and their order does not matter. Where a slot has a twin ending in _data,
 * Qt Test calls the twin first and then runs the slot once per row, which it reads through QFETCH.
 * The tests of a full file post documents, ask for a month, validate the bytes against the schema
 * and read values back by element path. Expected figures are written out by hand or worked out
 * again by SQL over the journal.
 */
#include "saftfixture.h"
#include "saftxml.h"

#include "core/statementcache.h"
#include "services/companyregistry.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// TUVEL_SAFT_XSD has to expand to a string literal, because QStringLiteral builds its data at
// compile time and cannot take a variable.
const QString Schema = QStringLiteral(TUVEL_SAFT_XSD);

// Debit positive, from a balance pair in cents.
qint64 balanceOf(const QHash<QString, QString> &r, const QString &when, const QString &prefix = {})
{
    // Text that Money::parse does not accept counts as 0 here, so a malformed balance shows up as
    // a wrong figure in the caller's comparison.
    const auto cents = [](const QString &t) { return Money::parse(t).value_or(Money{}).cents; };
    // The debit side is chosen by the presence of its key, not by its value, so a written debit
    // balance of zero is still read from the right element. With "Closing" the keys are
    // ClosingDebitBalance and ClosingCreditBalance.
    if (r.contains(prefix + when + QStringLiteral("DebitBalance")))
        return cents(r.value(prefix + when + QStringLiteral("DebitBalance")));
    // A credit balance of 120.00 comes back as -12000, the same sign that debits minus credits
    // give in the SQL it is compared with.
    return -cents(r.value(prefix + when + QStringLiteral("CreditBalance")));
}

// Binds the schema, so tests can pass the bytes alone; an empty string means the file is valid.
QString validate(const QByteArray &xml)
{
    // The full qualification is needed: inside this namespace the plain name finds the
    // one-argument function above, which hides the two-argument one brought in by the using
    // directive.
    return tuvel::test::validate(xml, Schema);
}

} // namespace

// Holds no fields on purpose of isolation: what a test needs lives in its slot. Qt Test finds the
// slots through the meta-object, so a slot left out of this section would compile and never run.
class TestSaft : public QObject {
    Q_OBJECT

private slots:
    void settingsRead_data();
    void settingsRead();
    void saveSettings_data();
    void saveSettings();
    void relatedParty();
    void codeLists();
    void accountOf_data();
    void accountOf();
    void mappings();
    void unitOf_data();
    void unitOf();
    void taxCodes_data();
    void taxCodes();
    void partnerId_data();
    void partnerId();
    void collectRefusesEik();
    void collectMonth();
    void problems();
    void monthlyFile();
    void receivedNoteDate_data();
    void receivedNoteDate();
    void inactiveItemSold();
    void figuresAgreeWithBooks();
    void demoCompany();
    void newCompany();
    void addressParts_data();
    void addressParts();
    void values();
    void refusal();
};

void TestSaft::settingsRead_data()
{
    // The group as the text stored in the settings table, and the number the service must make of
    // it.
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("expected");
    // A number outside 1 to 5 is brought to the nearer end, so 7 reads as 5 and 0 as 1. Text that
    // is no number reads as 1, while an empty value reads as 5.
    QTest::newRow("seven") << "7" << 5;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("letter") << "x" << 1;
    QTest::newRow("empty") << "" << 5;
    QTest::newRow("three") << "3" << 3;
}

void TestSaft::settingsRead()
{
    QFETCH(QString, group);
    QFETCH(int, expected);
    AdminBooks b;
    // Written by SQL because saveSettings refuses such values. An UPDATE changes a row that exists
    // and adds none, so the test depends on new books already holding the key saft.group.
    b.db->exec(QStringLiteral("UPDATE settings SET value = ? WHERE key = 'saft.group'"), {group});
    // A blank basis must read as "A", whatever the group of the row is.
    b.db->exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'saft.basis'"));
    const SaftSettings s = SaftService(*b.db, {}).settings();
    QCOMPARE(s.group, expected);
    QCOMPARE(s.basis, QStringLiteral("A"));
}

void TestSaft::saveSettings_data()
{
    // The error column holds the full text expected from the service; empty means the settings are
    // saved.
    QTest::addColumn<QString>("region");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("error");
    QTest::newRow("fine") << "BG-22" << 1 << "A" << "Иван" << "Петров" << "";
    // A first name of one space counts as no name, so together with an empty last name this is a
    // contact left out, which is allowed. The region may be empty too.
    QTest::newRow("no region, no contact") << "" << 5 << "INSURANCE" << " " << "" << "";
    // The region is refused rather than put in capitals, unlike the unit code in mapUnit, where
    // h87 is taken as H87.
    QTest::newRow("lower-case region") << "bg-22" << 5 << "A" << "" << ""
                                       << "Кодът на областта е по ISO 3166-2, например BG-22 за София (столица).";
    // 0 and 6 are the values just outside the range. Reading brings such a number into range, but
    // saving refuses it.
    QTest::newRow("group 0") << "" << 0 << "A" << "" << "" << "Изберете дали фирмата е част от група.";
    QTest::newRow("group 6") << "" << 6 << "A" << "" << "" << "Изберете дали фирмата е част от група.";
    QTest::newRow("basis a") << "" << 5 << "a" << "" << "" << "Изберете вида на предприятието.";
    QTest::newRow("first name only") << "" << 5 << "P" << "Иван" << ""
                                     << "Лицето за контакт е с име и фамилия, или без нито едно от двете.";
}

void TestSaft::saveSettings()
{
    QFETCH(QString, region);
    QFETCH(int, group);
    QFETCH(QString, basis);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, error);
    AdminBooks b;
    const SaftService saft(*b.db, QStringLiteral("Иван Петров"));
    SaftSettings s;
    // Spaces at the ends go and a run of spaces inside becomes one, so the city is read back as
    // two words with a single space.
    s.city = QStringLiteral("  Стара   Загора ");
    s.region = region;
    s.group = group;
    s.basis = basis;
    s.contactFirst = first;
    s.contactLast = last;
    QCOMPARE(saft.saveSettings(s).error, error);
    const SaftSettings read = saft.settings();
    // After a refusal the city must still be empty as in new books, which shows that a single bad
    // field keeps the good ones from being stored as well.
    QCOMPARE(read.city, error.isEmpty() ? QStringLiteral("Стара Загора") : QString());
    if (error.isEmpty()) {
        QCOMPARE(read.group, group);
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променени данни за стандартния одитен файл (SAF-T)"));
    }
    // The rest of s still holds the row's values, so in a row such as "group 6" two fields are
    // wrong at once. The text about the city must win, which fixes the order of the checks: the
    // city comes first.
    s.city = QStringLiteral("   ");
    QCOMPARE(saft.saveSettings(s).error, QStringLiteral("Въведете населеното място на фирмата: то е задължително във файла."));
    // Makes sure the accountant really has a refusal text for this right. Without it the next
    // comparison could pass on two empty strings.
    QVERIFY(!b.refusal(b.accountant(), QStringLiteral("admin.settings")).isEmpty());
    // s still has its blank city, so getting the text about rights shows that rights are checked
    // before the fields.
    QCOMPARE(SaftService(*b.db, b.accountant()).saveSettings(s).error,
             b.refusal(b.accountant(), QStringLiteral("admin.settings")));
}

void TestSaft::relatedParty()
{
    AdminBooks b;
    const qint64 id = b.partner(QStringLiteral("Алфа"));
    const SaftService saft(*b.db, QStringLiteral("Иван Петров"));
    // Reads flag and date as one text, so a single comparison covers both. COALESCE is needed
    // because joining NULL with || would make the whole text NULL.
    const auto stored = [&] {
        return b.db->scalar(QStringLiteral("SELECT related_party || '/' || COALESCE(related_from, '-') FROM partners "
                                           "WHERE id = ?"),
                            {id})
            .toString();
    };
    QCOMPARE(saft.setRelatedParty(id, true, QDate(2025, 2, 1)).id, id);
    QCOMPARE(stored(), QStringLiteral("1/2025-02-01"));
    // Setting the flag again without a date clears the date stored before; it does not keep
    // 2025-02-01.
    QCOMPARE(saft.setRelatedParty(id, true, QDate()).error, QString());
    QCOMPARE(stored(), QStringLiteral("1/-"));
    // Taking the flag away drops the date even though one is passed, so a partner that is not
    // related never keeps a start date.
    QCOMPARE(saft.setRelatedParty(id, false, QDate(2025, 2, 1)).error, QString());
    QCOMPARE(stored(), QStringLiteral("0/-"));
    // The partner was just added, so the next id is expected to belong to nobody.
    QCOMPARE(saft.setRelatedParty(id + 1, true, QDate()).error, QStringLiteral("Контрагентът не съществува."));
    // New books start as not reviewed; the change must be readable at once from the same service
    // and leave a record.
    QVERIFY(!saft.accountsReviewed());
    QCOMPARE(saft.setAccountsReviewed(true).error, QString());
    QVERIFY(saft.accountsReviewed());
    QCOMPARE(b.lastRecord().action,
             QStringLiteral("SAF-T: съответствието на сметките с номенклатурата на НАП е прегледано"));
}

void TestSaft::codeLists()
{
    // The sizes guard the lists as a whole: a row lost when a list is replaced would get past the
    // single codes looked up here, but it changes the count.
    QCOMPARE(SaftService::nomenclatureAccounts().size(), 360);
    QCOMPARE(SaftService::nomenclatureAccounts().value(QStringLiteral("101")),
             QStringLiteral("Основен капитал, изискващ регистрация"));
    QCOMPARE(SaftService::nomenclatureUnits().size(), 2071);
    QVERIFY(SaftService::nomenclatureUnits().contains(QStringLiteral("XP1")));
    QCOMPARE(SaftService::nomenclatureTaxCodes().size(), 35);
    QCOMPARE(SaftService::nomenclatureTaxCodes().value(QStringLiteral("100211")),
             QStringLiteral("Данъчна основа на облагаемите доставки със ставка 20 %"));
}

void TestSaft::accountOf_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // A code of the list is kept whole, as 4531 is; otherwise the first three digits are tried, so
    // 4111 becomes 411 and 5031 becomes 503.
    QTest::newRow("4111") << "4111" << "411";
    QTest::newRow("4531") << "4531" << "4531";
    QTest::newRow("60201") << "60201" << "60201";
    QTest::newRow("5031") << "5031" << "503";
    // 602 by itself is not a code of the list, so neither 602 nor 6021 finds a match, though the
    // longer 60201 does. An empty result means that the account needs a mapping, and problems()
    // reports it as blocking.
    QTest::newRow("602") << "602" << "";
    QTest::newRow("6021") << "6021" << "";
    // Two digits are too short for the fall-back to three.
    QTest::newRow("41") << "41" << "";
    // The suffix after the dash plays no part: the first three characters give 611.
    QTest::newRow("611-1") << "611-1" << "611";
}

void TestSaft::accountOf()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    AdminBooks b;
    QCOMPARE(SaftService(*b.db, {}).accountOf(code), expected);
}

void TestSaft::mappings()
{
    AdminBooks b;
    for (const char *code : {"4111", "602", "709"})
        b.account(QString::fromLatin1(code), QStringLiteral("active_passive"));
    // The group account 60, and 6099 with its false last argument, are there to be left out:
    // neither may appear in the rows of accounts() below.
    b.account(QStringLiteral("60"), QStringLiteral("group"));
    b.account(QStringLiteral("6099"), QStringLiteral("expense"), {}, {}, {}, false);
    const SaftService saft(*b.db, QStringLiteral("Иван Петров"));
    // The spaces around the chosen code are dropped before it is looked up and stored. The choice
    // then wins over the 411 that the code itself would give.
    QCOMPARE(saft.mapAccount(QStringLiteral("4111"), QStringLiteral(" 412 ")).error, QString());
    QCOMPARE(saft.accountOf(QStringLiteral("4111")), QStringLiteral("412"));
    // The choice must be a code of the agency's list; that the company has an account with the
    // same code does not help.
    QCOMPARE(saft.mapAccount(QStringLiteral("602"), QStringLiteral("602")).error,
             QStringLiteral("Сметка 602 не е в номенклатурата на счетоводните сметки на НАП."));
    // The account must exist even when the choice is empty, which otherwise means going back to
    // the account's own code.
    QCOMPARE(saft.mapAccount(QStringLiteral("999"), {}).error, QStringLiteral("Сметката не съществува."));
    QCOMPARE(saft.mapAccount(QStringLiteral("602"), QStringLiteral("60201")).error, QString());
    QList<QStringList> rows;
    // The name from the list is reduced to whether there is one, so the comparison does not depend
    // on its wording. The flag tells a choice made by hand from a code found by itself.
    for (const SaftAccountRow &r : saft.accounts())
        rows.append({r.code, r.saftCode, r.saftName.isEmpty() ? QString() : QStringLiteral("name"),
                     r.chosen ? QStringLiteral("chosen") : QString()});
    // 709 was never mapped, so it shows its own code and no choice. The rows are compared in
    // order, by code.
    QCOMPARE(rows, (QList<QStringList>{{"4111", "412", "name", "chosen"},
                                       {"602", "60201", "name", "chosen"},
                                       {"709", "709", "name", ""}}));
    // An empty choice removes the mapping, after which accountOf works from the code again and
    // 4111 gives 411 instead of 412.
    QCOMPARE(saft.mapAccount(QStringLiteral("4111"), {}).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("SAF-T: сметка 4111 се подава като по кода си"));
    QCOMPARE(saft.accountOf(QStringLiteral("4111")), QStringLiteral("411"));

    // The unit is stored trimmed and in small letters, the code in capitals. That is why the next
    // query looks for the small-letter spelling, and why unitOf finds it however the unit is
    // capitalised.
    QCOMPARE(saft.mapUnit(QStringLiteral("  Бр. "), QStringLiteral("h87")).error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT code FROM saft_units WHERE unit = 'бр.'")).toString(),
             QStringLiteral("H87"));
    QCOMPARE(saft.unitOf(QStringLiteral("Бр.")), QStringLiteral("H87"));
    // A text that is itself a code of the list is its own answer, but only in its exact capitals:
    // kgm is taken as an unknown unit.
    QCOMPARE(saft.unitOf(QStringLiteral("KGM")), QStringLiteral("KGM"));
    QCOMPARE(saft.unitOf(QStringLiteral("kgm")), QString());
    QCOMPARE(saft.mapUnit(QString(), QStringLiteral("H87")).error,
             QStringLiteral("Код „H87“ не е в номенклатурата на мерните единици."));
    // A code outside the list is refused, so a mapping cannot bring a value into the file that the
    // list does not have.
    QCOMPARE(saft.mapUnit(QStringLiteral("пакет"), QStringLiteral("ZZZ9")).error,
             QStringLiteral("Код „ZZZ9“ не е в номенклатурата на мерните единици."));

    // An unknown deal gives 000000 and no error, so a caller cannot tell it from a deal that was
    // mapped to 000000 on purpose, as 20 is two lines further down.
    QCOMPARE(saft.taxCodeOf(QStringLiteral("НЯМА")), QStringLiteral("000000"));
    // Asked without a rate, the deal gives the code that the table in taxCodes_data has for it at
    // 20 %.
    QCOMPARE(saft.taxCodeOf(QStringLiteral("ВОП")), QStringLiteral("100212"));
    QCOMPARE(saft.mapTaxCode(QStringLiteral("20"), QStringLiteral("000000")).error, QString());
    QCOMPARE(saft.taxCodeOf(QStringLiteral("20")), QStringLiteral("000000"));
    QCOMPARE(saft.mapTaxCode(QStringLiteral("20"), QStringLiteral("999999")).error,
             QStringLiteral("Код 999999 не е сред кодовете за ДДС в номенклатурата на данъците."));
    // The deal itself must exist; a good code such as 100211 does not make up for it.
    QCOMPARE(saft.mapTaxCode(QStringLiteral("НЯМА"), QStringLiteral("100211")).error,
             QStringLiteral("Няма такъв вид сделка."));
}

void TestSaft::unitOf_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("code");
    // The rows vary one unit by capitals, outer spaces and a closing full stop, which must not
    // change the code, and they include short forms and full words of the same unit.
    QTest::newRow("бр") << "бр" << "H87";
    QTest::newRow("Бр. spaced") << "  Бр. " << "H87";
    QTest::newRow("кВтч mixed") << "КВТЧ" << "KWH";
    QTest::newRow("компл.") << "компл." << "SET";
    QTest::newRow("м2") << "м2" << "MTK";
    QTest::newRow("месец") << "месец" << "MON";
    QTest::newRow("мес.") << "мес." << "MON";
    QTest::newRow("Година") << "Година" << "ANN";
    QTest::newRow("пакет") << "пакет" << "XPK";
    QTest::newRow("кутия.") << "кутия." << "XBX";
    QTest::newRow("чифт") << "чифт" << "PR";
    QTest::newRow("К-т") << "К-т" << "SET";
    // Two spaces between the words count as one, so text typed carelessly still finds its unit.
    QTest::newRow("name of two words") << "квадратен  метър" << "MTK";
    QTest::newRow("a code of the list") << "XBX" << "XBX";
    QTest::newRow("latin") << "pcs" << "H87";
    // The unit has no code, and the empty answer is what later makes problems() report it as
    // blocking for an item.
    QTest::newRow("no code") << "ха" << "";
    // Once the closing full stop is dropped nothing is left, and that must give no code rather
    // than match some entry.
    QTest::newRow("a point alone") << "." << "";
    QTest::newRow("empty") << "" << "";
}

// The code of a unit as it is typed, from the table a new company file has, which the e-invoice reads too.
void TestSaft::unitOf()
{
    QFETCH(QString, unit);
    QFETCH(QString, code);
    // No mapping is added here, so the answers come from what new books already hold.
    AdminBooks b;
    QCOMPARE(SaftService(*b.db, {}).unitOf(unit), code);
}

void TestSaft::taxCodes_data()
{
    QTest::addColumn<QString>("deal");
    // The rate is in millionths of a percent: 20'000'000 is 20 % and 9'000'000 is 9 %.
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("code");
    QTest::newRow("20 %") << "20" << qint64(20'000'000) << "100211";
    QTest::newRow("20 % under cash accounting") << "20К" << qint64(20'000'000) << "100211";
    QTest::newRow("9 %") << "09" << qint64(9'000'000) << "100213";
    QTest::newRow("zero rate, chapter three") << "ИЗН" << qint64(0) << "100214";
    QTest::newRow("supply within the Union") << "ВОД" << qint64(0) << "100215";
    QTest::newRow("art. 140, 146, 173") << "Д140" << qint64(0) << "100216";
    QTest::newRow("service, art. 21(2)") << "У21" << qint64(0) << "100217";
    QTest::newRow("place in another member state") << "Д69" << qint64(0) << "100218";
    // Two different rates with one code show that the rate does not split this deal.
    QTest::newRow("OSS distance sale at 19 %") << "OSS" << qint64(19'000'000) << "100218";
    QTest::newRow("OSS distance sale at 21 %") << "OSS" << qint64(21'000'000) << "100218";
    QTest::newRow("exempt") << "ОСВ" << qint64(0) << "100219";
    QTest::newRow("intermediary of a triangular operation") << "ТРИ" << qint64(0) << "100225";
    // Here the rate does decide: the same deal is 100212 at 20 % and 100220 at 9 %, so a lookup by
    // deal alone would write a wrong code.
    QTest::newRow("acquisition at 20 %") << "ВОП" << qint64(20'000'000) << "100212";
    QTest::newRow("acquisition at 9 %") << "ВОП" << qint64(9'000'000) << "100220";
    QTest::newRow("purchase, full credit") << "ПДК" << qint64(20'000'000) << "100331";
    QTest::newRow("purchase without credit") << "БДК" << qint64(0) << "100330";
    QTest::newRow("no such deal") << "НЯМА" << qint64(20'000'000) << "000000";
}

// The agency's code of a deal at a rate, as a new company file has them; every deal the program comes with has one
// of the list.
void TestSaft::taxCodes()
{
    QFETCH(QString, deal);
    QFETCH(qint64, rate);
    QFETCH(QString, code);
    AdminBooks b;
    const SaftService saft(*b.db, {});
    QCOMPARE(saft.taxCodeOf(deal, rate), code);
    // Failures are gathered and compared after the loop. A QVERIFY inside the lambda would return
    // from the lambda alone, and the list also names each deal that has no code.
    QStringList outside;
    b.db->each(QStringLiteral("SELECT code, COALESCE(rate_micros, 0) FROM vat_deals"), {}, [&](const SqlRow &r) {
        // A deal without a rate is asked for at 0, through the COALESCE in the query.
        if (!SaftService::nomenclatureTaxCodes().contains(saft.taxCodeOf(r.text(0), r.integer(1))))
            outside << r.text(0);
    });
    QCOMPARE(outside, QStringList());
}

void TestSaft::partnerId_data()
{
    QTest::addColumn<QString>("eik");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");
    // The first two digits tell the kind of number that follows. 10 stands before 9 or 13 digits,
    // so 175074752 gives 10175074752, and 13 stands before 10 digits. Spaces around the number are
    // dropped.
    QTest::newRow("9 digits") << " 175074752 " << "" << "BG" << "10175074752";
    QTest::newRow("13 digits") << "1750747520001" << "" << "" << "101750747520001";
    QTest::newRow("10 digits") << "8001011234" << "" << "bg" << "138001011234";
    // With no registry number the VAT number serves instead, without its country letters and
    // spaces, and its length again decides between 10 and 13.
    QTest::newRow("vat 9") << "" << "bg 175074752" << "BG" << "10175074752";
    QTest::newRow("vat 10") << "" << "BG8001011234" << "BG" << "138001011234";
    // Two digits fit no known length, so the partner falls back to 15 and its row id: 15 and 42
    // give 1542.
    QTest::newRow("nothing") << "12" << "" << "BG" << "1542";
    // A number from another EU country goes under 11 with the country letters, which are added
    // when missing and not doubled when present.
    QTest::newRow("eu without prefix") << "" << "123456789" << "DE" << "11DE123456789";
    QTest::newRow("eu with prefix") << "" << "ATU12345678" << "AT" << "11ATU12345678";
    // Greek VAT numbers begin with EL, not with the country code GR, so the prefix cannot simply
    // be copied from the country.
    QTest::newRow("greece, EL prefix") << "" << "EL094014201" << "GR" << "11EL094014201";
    QTest::newRow("greece without prefix") << "" << "094014201" << "gr" << "11EL094014201";
    // Outside the EU the prefix is 12 with the country code, and the number keeps its dash. When
    // there is no VAT number the registry number takes its place.
    QTest::newRow("outside eu") << "" << "98-765" << "US" << "12US98-765";
    QTest::newRow("outside eu, eik") << "A77" << "" << "US" << "12USA77";
    // A registry number alone does not identify an EU partner from abroad: the result is 14, the
    // country and the row id, not HRB12345.
    QTest::newRow("eu, registry number only") << "HRB12345" << "" << "DE" << "14DE42";
    QTest::newRow("outside eu, nothing") << "" << "" << "US" << "1542";
}

void TestSaft::partnerId()
{
    QFETCH(QString, eik);
    QFETCH(QString, vat);
    QFETCH(QString, country);
    QFETCH(QString, expected);
    // The row id is 42 throughout, which makes it easy to see in the results where the service
    // fell back on it.
    QCOMPARE(SaftService::partnerId(eik, vat, country, 42), expected);
}

void TestSaft::collectRefusesEik()
{
    SaftBooks b;
    // Ten digits are accepted for a partner, as in partnerId_data, but the company itself must
    // have 9 or 13.
    b.db->exec(QStringLiteral("UPDATE company SET eik = '8001011234'"));
    SaftService::Data data;
    QString error;
    // One bad company number must stop the service the same way at each entry: collect returns
    // false, problems has a single entry, stats stays at zero and monthly returns no bytes with
    // the same text.
    QVERIFY(!b.saft().collect(2026, 3, data, &error));
    QCOMPARE(error, QStringLiteral("Фирмата няма ЕИК от 9 или 13 цифри: „Файл › Данни за фирмата“."));
    const QList<SaftProblem> problems = b.saft().problems(2026, 3);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().link, QStringLiteral("go:file.co"));
    QCOMPARE(b.saft().stats(2026, 3).documents, 0);
    QString refusal;
    QVERIFY(b.saft().monthly(2026, 3, &refusal).isEmpty());
    QCOMPARE(refusal, error);
}

void TestSaft::collectMonth()
{
    SaftBooks b;
    b.month();
    SaftService::Data data;
    QVERIFY(b.saft().collect(2026, 3, data));
    // The company's own id is built like a partner's: 10 and then its 9 digits.
    QCOMPARE(data.companySaftId, QStringLiteral("10175074752"));
    QCOMPARE(data.iban, QStringLiteral("BG80BNBG96611020345678"));
    QCOMPARE(data.documents.size(), 10);
    // The sale's counter account passes over the VAT line.
    const auto sale = std::find_if(data.documents.cbegin(), data.documents.cend(),
                                   [&](const SaftService::Data::Doc &d) { return d.id == b.saleId; });
    // Stops the test here when the sale is missing, before the iterator is dereferenced.
    QVERIFY(sale != data.documents.cend());
    QCOMPARE(sale->invoiceLines.size(), 1);
    QCOMPARE(sale->invoiceLines.first().account, QStringLiteral("702"));
    QCOMPARE(sale->invoiceLines.first().productCode, QStringLiteral("С1"));
    // 503: 5 000,00 opening, −40,00 in February, +148,14 − 2,50 + 100,00 in March.
    const auto bank = std::find_if(data.accounts.cbegin(), data.accounts.cend(),
                                   [](const SaftService::Data::Account &a) { return a.code == QLatin1String("503"); });
    // The opening of a month is the opening of the year plus what was posted before the month:
    // 500000 - 4000 = 496000 cents for March.
    QCOMPARE(bank->opening, Money{500000 - 4000});
    QCOMPARE(bank->closing, Money{500000 - 4000 + 14814 - 250 - 10000});
    // A partner's opening on 411 with no movement keeps its entry; the generic product is absent (all have items).
    QCOMPARE(data.customerBalances.value({b.bgPlain, QStringLiteral("411")}).closing, Money{12000});
    // Group accounts are headings and must not reach the file; figuresAgreeWithBooks counts the
    // written accounts on the same rule.
    QVERIFY(std::none_of(data.accounts.cbegin(), data.accounts.cend(),
                         [](const SaftService::Data::Account &a) { return a.kind == QLatin1String("group"); }));
}

void TestSaft::problems()
{
    SaftBooks b;
    // Each call asks for the problems afresh, so it sees the rows changed since the last one. A
    // problem becomes text, link and 1 or 0 for blocking, and the lists below fix the order as
    // well.
    const auto texts = [&] {
        QStringList out;
        for (const SaftProblem &p : b.saft().problems(2026, 3))
            out << QStringLiteral("%1|%2|%3").arg(p.text, p.link, p.blocking ? QStringLiteral("1") : QStringLiteral("0"));
        return out;
    };
    // An empty month gives this one problem and not a row of others that would follow from it.
    QCOMPARE(texts(), QStringList{"През 03.2026 няма осчетоводени документи||1"});
    // With one posted document the month is no longer empty, so the checks move on to the parts
    // the schema wants at least one of. This entry touches no customer, supplier or money account,
    // so all five are missing.
    b.lines(QStringLiteral("МО"), QDate(2026, 3, 12), {posted(QStringLiteral("603"), QStringLiteral("241"), 1500, {})});
    // A bank document that moves no money on the company's accounts is no payment of the file.
    b.lines(QStringLiteral("БИ"), QDate(2026, 3, 12), {posted(QStringLiteral("624"), QStringLiteral("241"), 100, {})});
    QCOMPARE(texts(), (QStringList{"През 03.2026 няма фактури за продажби, а схемата на файла иска поне една||1",
                                   "През 03.2026 няма фактури за покупки, а схемата на файла иска поне една||1",
                                   "През 03.2026 няма плащания, а схемата на файла иска поне едно||1",
                                   "През 03.2026 във файла няма нито един клиент, а схемата на файла иска поне един||1",
                                   "През 03.2026 във файла няма нито един доставчик, а схемата на файла иска поне един||1"}));

    b.month();
    const qint64 nobody = b.partner(QStringLiteral("Без данни"));
    // The partner is named on the entry line and the account is 411, which brings it into the file
    // as a customer, and so its missing town and numbers matter.
    EntryLine line = posted(QStringLiteral("411"), QStringLiteral("702"), 100, {});
    line.partnerId = nobody;
    b.lines(QStringLiteral("МО"), QDate(2026, 3, 14), {line});
    b.account(QStringLiteral("6021"), QStringLiteral("expense"));
    // С2 fails on both its unit and its short goods code. С3 has a code of eight digits and fails
    // on the unit alone. У2 is a service, so no goods code is asked of it.
    b.item(QStringLiteral("С2"), QStringLiteral("Чай"), QStringLiteral("goods"), 0, 0);
    b.db->exec(QStringLiteral("UPDATE stock_items SET unit = 'ха', cn_code = '12345' WHERE code = 'С2'"));
    b.item(QStringLiteral("С3"), QStringLiteral("Захар"), QStringLiteral("goods"), 0, 0);
    b.db->exec(QStringLiteral("UPDATE stock_items SET unit = 'Ха', cn_code = '17019910' WHERE code = 'С3'"));
    b.item(QStringLiteral("У2"), QStringLiteral("Превоз"), QStringLiteral("service"), 0, 0);
    // Shares its spelling of the unit with С2, so the two give one problem. The capitalised
    // spelling on С3 is listed by itself, because each link names the unit as typed.
    b.db->exec(QStringLiteral("UPDATE stock_items SET unit = 'ха' WHERE code = 'У2'"));
    // Undoes the review, which gives a warning and does not block the file.
    b.saft().setAccountsReviewed(false);
    b.db->exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'saft.city'"));
    const qint64 c2 = b.sql(QStringLiteral("SELECT id FROM stock_items WHERE code = 'С2'"));
    // A missing town blocks the file, but a partner without any number does not: it can go out
    // under its row id, as partnerId shows. A goods code that is missing or malformed is sent as 0
    // and is a warning too.
    QCOMPARE(texts(), (QStringList{
                          "Не е въведено населеното място на фирмата|form:saftset:0|1",
                          "Сметка 6021 „Сметка 6021“ няма съответна сметка в номенклатурата на НАП|form:saftacc:6021|1",
                          "Сметките не са сверени с номенклатурата на НАП: същият код може да значи друго там|go:file.sfa|0",
                          QStringLiteral("Контрагентът „Без данни“ няма населено място|form:partner:%1|1").arg(nobody),
                          QStringLiteral("Контрагентът „Без данни“ няма ЕИК или номер по ДДС: подава се с номера си в "
                                         "програмата|form:partner:%1|0")
                              .arg(nobody),
                          "Мерната единица „ха“ няма код в номенклатурата|form:saftunit:ха|1",
                          "Мерната единица „Ха“ няма код в номенклатурата|form:saftunit:Ха|1",
                          QStringLiteral("Стока С2 няма код по Комбинираната номенклатура: подава се с 0 („Чай“)|form:item:%1|0")
                              .arg(c2),
                      }));
    QString error;
    // monthly refuses with the first blocking text and adds the full stop that the list leaves
    // out.
    QVERIFY(b.saft().monthly(2026, 3, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Не е въведено населеното място на фирмата."));

    // Three documents of 2, 3 and 4 lines.
    const SaftStats s = b.saft().stats(2026, 4);
    // The town is still blank here, so the figures of a month can be had while its file would be
    // refused. April has one document with two entries that come to 70,00 on each side.
    QCOMPARE(s.documents, 1);
    QCOMPARE(s.entryLines, 2);
    QCOMPARE(s.totalDebit, Money{7000});
    QCOMPARE(s.totalCredit, Money{7000});
}

// The file of a month of every kind of document validates against the agency's schema, and its parts hold what the
// books say.
void TestSaft::monthlyFile()
{
    SaftBooks b;
    b.month();
    // Set before the file is made; the customer checks near the end look for the flag and the
    // date.
    QCOMPARE(b.saft().setRelatedParty(b.german, true, QDate(2025, 1, 1)).error, QString());
    QString error;
    SaftStats stats;
    // Kept in a variable because the version and the progress callback are set on this object, and
    // must be there when monthly runs.
    SaftService saft = b.saft();
    saft.softwareVersion = QStringLiteral("1.0.1");
    QList<int> progress;
    saft.progress = [&](int p) { progress.append(p); };
    const QByteArray xml = saft.monthly(2026, 3, &error, &stats);
    QCOMPARE(error, QString());
    // Compared as bytes, since the declaration and the default namespace are what a reader of the
    // parsed elements would not see.
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"mf:nra:dgti:dxxxx:declaration:v1\">"));
    QCOMPARE(validate(xml), QString());
    // A schema checks structure and the form of values, not whether sums agree, so the totals need
    // a check of their own.
    QCOMPARE(totalsProblems(xml), QStringList());
    QCOMPARE(progress.last(), 100);
    // A progress bar fed from this must never run backwards; repeated values are fine.
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));

    QCOMPARE(first(xml, QStringLiteral("Header"), QStringLiteral("SoftwareCompanyName")), QStringLiteral("Orvexa"));
    QCOMPARE(first(xml, QStringLiteral("Header"), QStringLiteral("Company/Address/StreetName")), QStringLiteral("ул. Шипка"));
    QCOMPARE(first(xml, QStringLiteral("Header"), QStringLiteral("Company/TaxRegistration/TaxNumber")),
             QStringLiteral("BG175074752"));
    QCOMPARE(stats.documents, 10);
    QCOMPARE(stats.salesInvoices, 3);
    QCOMPARE(stats.purchaseInvoices, 2);
    QCOMPARE(stats.payments, 2);

    // The foreign-currency line of the bank statement: 550,00 USD at 1,0757 USD a euro, 0,9296 € a dollar.
    bool dollars = false;
    // The loop alone would pass if the file had no line for 5031, so the flag must be set by the
    // end.
    for (const auto &line : records(xml, QStringLiteral("TransactionLine"))) {
        if (line.value(QStringLiteral("TaxpayerAccountID")) == QLatin1String("5031")) {
            QCOMPARE(line.value(QStringLiteral("DebitAmount/CurrencyCode")), QStringLiteral("USD"));
            QCOMPARE(line.value(QStringLiteral("DebitAmount/CurrencyAmount")), QStringLiteral("550.00"));
            // The rate is euro for one dollar, the inverse of the quoted 1,0757, in four decimals:
            // 550.00 / 1.0757 = 511.30 and 511.30 / 550.00 = 0.9296.
            QCOMPARE(line.value(QStringLiteral("DebitAmount/ExchangeRate")), QStringLiteral("0.9296"));
            QCOMPARE(line.value(QStringLiteral("DebitAmount/Amount")), QStringLiteral("511.30"));
            dollars = true;
        }
    }
    QVERIFY(dollars);
    // The sale: 2,5 kg at 12,345 → 30,86 + 6,17 VAT; the credit note of 5,00 + 1,00 is a debit line.
    for (const auto &inv : records(xml, QStringLiteral("Invoice"))) {
        // The id of the transaction is the row id of the document, which ties an invoice in the
        // file to its books.
        if (inv.value(QStringLiteral("TransactionID")) == QString::number(b.saleId)) {
            QCOMPARE(inv.value(QStringLiteral("InvoiceType")), QStringLiteral("01"));
            // The price is rounded for the file, but the amount is not worked out from the rounded
            // price: 2.5 × 12.345 = 30.8625 gives 30.86, while 2.5 × 12.35 would give 30.88.
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/UnitPrice")), QStringLiteral("12.35"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/Quantity")), QStringLiteral("2.5"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/InvoiceUOM")), QStringLiteral("KGM"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxCode")), QStringLiteral("100211"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/TaxInformation/TaxPercentage")), QStringLiteral("20"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")), QStringLiteral("30.86"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")), QStringLiteral("37.03"));
        }
        if (inv.value(QStringLiteral("TransactionID")) == QString::number(b.noteId)) {
            QCOMPARE(inv.value(QStringLiteral("InvoiceType")), QStringLiteral("03"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/DebitCreditIndicator")), QStringLiteral("D"));
            // The line amount of a credit note stays positive, because the indicator D already
            // turns it round. The document totals have no indicator and carry the sign: -5.00 -
            // 1.00 = -6.00.
            QCOMPARE(inv.value(QStringLiteral("InvoiceLine/InvoiceLineAmount/Amount")), QStringLiteral("5.00"));
            QCOMPARE(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")), QStringLiteral("-6.00"));
        }
    }
    // Payments: the bank statement's three money lines and the till's transfer to the bank (both sides).
    QCOMPARE(first(xml, QStringLiteral("Payments"), QStringLiteral("NumberOfEntries")), QStringLiteral("5"));
    const auto payments = records(xml, QStringLiteral("Payment"));
    // Entries are counted by money line and payments by document, so five entries sit in two
    // payments.
    QCOMPARE(payments.size(), 2);
    QCOMPARE(payments.at(0).value(QStringLiteral("PaymentMethod")), QStringLiteral("03"));
    QCOMPARE(payments.at(1).value(QStringLiteral("PaymentMethod")), QStringLiteral("01"));
    // A partner named only on a stock receipt's 401 line is a supplier at zero... unless it has its own balance.
    QCOMPARE(records(xml, QStringLiteral("Supplier")).size(), 2);
    for (const auto &c : records(xml, QStringLiteral("Customer"))) {
        if (c.value(QStringLiteral("CustomerID")) == QLatin1String("11DE123456789")) {
            // The related-party data set at the start must come through under the German
            // customer's id, 11 and then its VAT number.
            QCOMPARE(c.value(QStringLiteral("CompanyStructure/RelatedParty")), QStringLiteral("Y"));
            QCOMPARE(c.value(QStringLiteral("CompanyStructure/RelatedPartyStartDate")), QStringLiteral("2025-01-01"));
            QCOMPARE(c.value(QStringLiteral("CompanyStructure/TaxRegistration/TaxRegistrationNumber")),
                     QStringLiteral("DE123456789"));
        }
    }
    // The name is the company's number, the month in two digits and the year.
    QCOMPARE(saft.monthlyFileName(2026, 3), QStringLiteral("175074752_03_2026.xml"));
}

// Every figure of the file against SQL of its own over the journal.
// An item sold in the month and set inactive since is still listed among the products, which its line names; an
// inactive item no line names is not, and the listed one gets the products' checks.
void TestSaft::receivedNoteDate_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("type");
    // The two kinds of received note differ in the file by type alone: 03 for credit, as for a
    // sales credit note, and 02 for debit.
    QTest::newRow("credit note") << true << "03";
    QTest::newRow("debit note") << false << "02";
}

// ФП 1234 of 10.02.2026; the supplier's note 55 of 26.02.2026 for 100,00 + 20,00 VAT, received and keyed on
// 03.03.2026: March's purchase ledger and its SAF-T invoice both date the note 26.02.2026, its own date; the invoice
// of the month keeps its date.
void TestSaft::receivedNoteDate()
{
    QFETCH(bool, credit);
    QFETCH(QString, type);
    SaftBooks b;
    b.month();
    DocumentInput bought = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Хартия"), 1'000'000, 500'000'000)},
                                   QDate(2026, 2, 10));
    bought.typeCode = QStringLiteral("ФП");
    bought.number = QStringLiteral("1234");
    // The purchase belongs to February, so March must gain the note and not the invoice it refers
    // to.
    const qint64 purchase = b.save(bought);
    QVERIFY(purchase > 0);
    ReceivedNote n;
    n.credit = credit;
    n.number = QStringLiteral("55");
    n.issued = QDate(2026, 2, 26);
    n.received = QDate(2026, 3, 3);
    n.base = Money{10000};
    n.reason = QStringLiteral("цена");
    const OpResult note = b.service().receivedNote(purchase, n);
    QCOMPARE(note.error, QString());

    const VatLedger ledger = VatService{b.d(), QStringLiteral("Иван Петров")}.purchaseLedger(2026, 3);
    // The row is found by document id and not by date, since the date is what is being tested.
    const auto row = std::find_if(ledger.rows.cbegin(), ledger.rows.cend(),
                                  [&](const VatLedgerRow &r) { return r.documentId == note.id; });
    QVERIFY(row != ledger.rows.cend());
    // The note is in March's ledger because it was received on 3 March, yet it shows the day it
    // was issued. Confusing the two dates would either move it to February's ledger or date it
    // wrongly.
    QCOMPARE(row->date, QDate(2026, 2, 26));

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml), QString());
    QHash<QString, QString> dates; // "number type" → InvoiceDate
    // Sales and purchases both use the element Invoice, so the search is narrowed to the purchases
    // first. The key joins number and type, as in "55 03", so a wrong type fails the lookup too.
    for (const auto &inv : records(section(xml, "PurchaseInvoices"), QStringLiteral("Invoice")))
        dates.insert(inv.value(QStringLiteral("InvoiceNo")) + QLatin1Char(' ') + inv.value(QStringLiteral("InvoiceType")),
                     inv.value(QStringLiteral("InvoiceDate")));
    QCOMPARE(dates.value(QStringLiteral("55 ") + type), QStringLiteral("2026-02-26"));
    QCOMPARE(dates.value(QStringLiteral("0000000123 01")), QStringLiteral("2026-03-05"));
}

void TestSaft::inactiveItemSold()
{
    SaftBooks b;
    b.month();
    // Done after the documents are posted, so the items were active when used. Clearing the goods
    // code lets the last check see whether an inactive item is still examined.
    b.db->exec(QStringLiteral("UPDATE stock_items SET active = 0, cn_code = NULL WHERE id IN (?, ?)"),
               {b.goods, b.serviceItem});
    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml), QString());
    QStringList listed;
    for (const auto &p : records(xml, QStringLiteral("Product")))
        listed << p.value(QStringLiteral("ProductCode"));
    QSet<QString> named;
    for (const auto &line : records(xml, QStringLiteral("InvoiceLine")))
        named.insert(line.value(QStringLiteral("ProductCode")));
    // Without a line that names С1 the checks on the product list would say nothing about an item
    // that was sold.
    QVERIFY(named.contains(QStringLiteral("С1")));
    // Two items were made inactive but one is listed: the other is named by no line and stays out.
    QCOMPARE(listed, (QStringList{QStringLiteral("С1"), SaftService::GenericProduct}));
    // Each code on an invoice line must have its product entry. std::as_const keeps the range-for
    // from detaching the set.
    for (const QString &code : std::as_const(named))
        QVERIFY2(listed.contains(code), qPrintable(code));
    QStringList texts;
    for (const SaftProblem &p : b.saft().problems(2026, 3))
        texts << p.text;
    // Looks for this one text among the problems, because the others of the month do not matter
    // here.
    QVERIFY2(texts.contains(QStringLiteral("Стока С1 няма код по Комбинираната номенклатура: подава се с 0 („Кафе на "
                                           "зърна“)")),
             qPrintable(texts.join(QLatin1Char('\n'))));
}

void TestSaft::figuresAgreeWithBooks()
{
    SaftBooks b;
    b.month();
    const QByteArray xml = b.saft().monthly(2026, 3);
    QVERIFY(!xml.isEmpty());
    // The shared tail of the queries: drafts are left out by the status. It ends in a space
    // because further conditions are appended to it.
    const QString posted = QStringLiteral("FROM entries e JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted' ");

    // An entry has one amount with a debit and a credit code, so a single sum is the expected
    // total of both sides.
    const qint64 month = b.sql(QStringLiteral("SELECT SUM(e.amount_cents) ") + posted +
                               QStringLiteral("AND d.doc_date BETWEEN '2026-03-01' AND '2026-03-31'"));
    QCOMPARE(first(xml, QStringLiteral("GeneralLedgerEntries"), QStringLiteral("TotalDebit")),
             Money{month}.toPlainString());
    QCOMPARE(first(xml, QStringLiteral("GeneralLedgerEntries"), QStringLiteral("TotalCredit")),
             Money{month}.toPlainString());
    // Adds up the lines themselves, which would show a missing line even when the written totals
    // are right.
    qint64 debits = 0;
    for (const auto &line : records(xml, QStringLiteral("TransactionLine")))
        debits += Money::parse(line.value(QStringLiteral("DebitAmount/Amount"))).value_or(Money{}).cents;
    QCOMPARE(debits, month);

    // Balance in cents, debit positive: the opening of the year plus debits less credits from 1
    // January up to, but not including, the given date. With a partner filter it covers that
    // partner's share alone.
    const auto balance = [&](const QString &account, const QString &until, const QString &partnerFilter = {},
                             const QVariantList &partner = {}) {
        // The order follows the question marks of the second query: the debit case, the credit
        // case, the two codes of the condition, and then the partner, whose filter is appended
        // last.
        QVariantList values{account, account, account, account};
        values += partner;
        QVariantList open{account};
        open += partner;
        // An account without an opening or without movements gives NULL from SUM, which COALESCE
        // turns into 0, so unused accounts compare as zero.
        return b.sql(QStringLiteral("SELECT COALESCE((SELECT SUM(amount_cents) FROM opening_balances WHERE account_code = ? "
                                    "AND fiscal_year = 2026") +
                         (partnerFilter.isEmpty() ? QString() : QStringLiteral(" AND partner_id = ?")) +
                         QStringLiteral("), 0)"),
                     open) +
               b.sql(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ? THEN e.amount_cents ELSE 0 END) - "
                                    "SUM(CASE WHEN e.credit_code = ? THEN e.amount_cents ELSE 0 END), 0) ") +
                         posted +
                         QStringLiteral("AND d.doc_date >= '2026-01-01' AND d.doc_date < '%1' AND (e.debit_code = ? OR "
                                        "e.credit_code = ?)")
                             .arg(until) +
                         partnerFilter,
                     values);
    };
    const auto accounts = records(xml, QStringLiteral("Account"));
    // Accounts without movements are written too, so the count is that of the whole chart without
    // its groups.
    QCOMPARE(accounts.size(), b.sql(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE kind <> 'group'")));
    for (const auto &a : accounts) {
        const QString code = a.value(QStringLiteral("TaxpayerAccountID"));
        // The date is exclusive: 1 March takes in everything to the end of February, which is
        // March's opening, and 1 April gives its closing.
        QCOMPARE(balanceOf(a, QStringLiteral("Opening")), balance(code, QStringLiteral("2026-03-01")));
        QCOMPARE(balanceOf(a, QStringLiteral("Closing")), balance(code, QStringLiteral("2026-04-01")));
    }

    // The partner on the entry goes before the one on the document, which fills in where the entry
    // names none. A filter on the document alone would misplace entries of a statement with
    // several partners.
    const QString byPartner = QStringLiteral(" AND COALESCE(e.partner_id, d.partner_id) = ?");
    // Customers and suppliers have the same shape in the file and differ in three names, so one
    // loop checks both.
    for (const auto &[element, idName, account] :
         {std::tuple{"Customer", "CustomerID", "411"}, std::tuple{"Supplier", "SupplierID", "401"}}) {
        const auto list = records(xml, QLatin1String(element));
        QVERIFY(!list.isEmpty());
        qint64 total = 0;
        for (const auto &c : list) {
            const QString saftId = c.value(QLatin1String(idName));
            // Turns the id in the file back into a row of partners: 10 and the registry number, or
            // 11DE and the VAT number without its first two letters. A partner with another form
            // of id would need its own case here.
            const qint64 id = b.sql(QStringLiteral("SELECT id FROM partners WHERE ? IN ('10' || eik, '11DE' || "
                                                   "substr(vat_number, 3))"),
                                    {saftId});
            QVERIFY2(id > 0, qPrintable(saftId));
            QCOMPARE(c.value(QStringLiteral("AccountID")), QLatin1String(account));
            QCOMPARE(balanceOf(c, QStringLiteral("Closing")),
                     balance(QLatin1String(account), QStringLiteral("2026-04-01"), byPartner, {id}));
            QCOMPARE(balanceOf(c, QStringLiteral("Opening")),
                     balance(QLatin1String(account), QStringLiteral("2026-03-01"), byPartner, {id}));
            total += balanceOf(c, QStringLiteral("Closing"));
        }
        // The partners' closings must add up to the whole account, so a partner left out of the
        // file is caught even though the loop never sees it.
        QCOMPARE(total, balance(QLatin1String(account), QStringLiteral("2026-04-01")));
    }

    // The invoices are those of the VAT ledgers, each with the ledger's base and VAT.
    const VatService vat(b.d(), {});
    for (const bool sale : {true, false}) {
        const VatLedger ledger = sale ? vat.salesLedger(2026, 3) : vat.purchaseLedger(2026, 3);
        QMap<qint64, std::pair<qint64, qint64>> expected;
        for (const VatLedgerRow &row : ledger.rows) {
            const QString kind =
                b.db->scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {row.documentId}).toString();
            // The sales ledger can hold documents of other kinds, which are no sales invoices in
            // the file, so they are not expected there.
            if (sale && kind != QLatin1String("sell"))
                continue;
            // The keys are the ledger's own and change their meaning with the ledger: 10 is VAT in
            // sales but part of the base in purchases. The two sides of the condition must not be
            // merged.
            const qint64 base = sale ? row.amounts.value(9).cents + row.amounts.value(22).cents
                                     : row.amounts.value(10).cents + row.amounts.value(12).cents;
            const qint64 tax = sale ? row.amounts.value(10).cents
                                    : row.amounts.value(11).cents + row.amounts.value(13).cents;
            expected.insert(row.documentId, {base, tax});
        }
        QMap<qint64, std::pair<qint64, qint64>> written;
        const QByteArray part = section(xml, sale ? "SalesInvoices" : "PurchaseInvoices");
        for (const auto &inv : records(part, QStringLiteral("Invoice"))) {
            const qint64 net = Money::parse(inv.value(QStringLiteral("InvoiceDocumentTotals/NetTotal")))->cents;
            const qint64 gross = Money::parse(inv.value(QStringLiteral("InvoiceDocumentTotals/GrossTotal")))->cents;
            // VAT is taken as gross less net, for example 37.03 - 30.86 = 6.17 for the sale.
            written.insert(inv.value(QStringLiteral("TransactionID")).toLongLong(), {net, gross - net});
        }
        // Comparing whole maps catches a document that is missing, one too many, or one with a
        // wrong base or VAT.
        QCOMPARE(written, expected);
    }
}

// The demo company's month as it comes: its SAF-T address and account mapping need nothing more.
void TestSaft::demoCompany()
{
    TempCompany c;
    QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
    // The month comes from the newest posted document, so the test needs no change when the demo's
    // dates move.
    const QDate month = QDate::fromString(c.db->scalar(QStringLiteral("SELECT MAX(doc_date) FROM documents WHERE "
                                                                      "status = 'posted'"))
                                              .toString(),
                                          Qt::ISODate);
    // Without posted documents MAX gives NULL and the date is invalid; the calls below need a real
    // year and month.
    QVERIFY(month.isValid());
    const QString login = c.db->scalar(QStringLiteral("SELECT full_name FROM users WHERE role = 'chief_accountant'"))
                              .toString();
    const SaftService admin(*c.db, login);
    QStringList blocking;
    // Warnings are allowed in the demo, so only blocking problems are gathered, and the comparison
    // prints their texts.
    for (const SaftProblem &p : admin.problems(month.year(), month.month()))
        if (p.blocking)
            blocking << p.text;
    QCOMPARE(blocking, QStringList());
    // Every account of the demo's books has its own line of the agency's list.
    for (const SaftAccountRow &row : admin.accounts())
        QVERIFY2(!row.saftCode.isEmpty(), qPrintable(row.code));
    QString error;
    const QByteArray xml = admin.monthly(month.year(), month.month(), &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
}

// A company made as the new-company form makes it, with the built-in chart and an address, writes its first month
// without any mapping or setting done by hand.
void TestSaft::newCompany()
{
    // Declared before the database so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir dir;
    CompanyInfo info;
    info.name = QStringLiteral("Нова Търговия ЕООД");
    info.eik = QStringLiteral("131071587");
    info.vatNumber = QStringLiteral("BG131071587");
    info.vatRegisteredOn = QDate(2020, 5, 4);
    // The address is given as one line; the town, postcode, street and number checked below must
    // be split from it.
    info.address = QStringLiteral("гр. Пловдив 4000, ул. Иван Вазов 12");
    info.representative = QStringLiteral("Елена Георгиева");
    info.iban = QStringLiteral("BG80BNBG96611020345678");
    QString path;
    const QString user = QStringLiteral("Елена Георгиева");
    QCOMPARE(CompanyRegistry(dir.path()).create(info, 2026, user, &path).error, QString());
    const auto db = Database::open(path);

    // Read before anything else is done to the company, so these values can come from its creation
    // alone.
    const SaftSettings place = SaftService(*db, user).settings();
    QCOMPARE(QStringList({place.city, place.postcode, place.street, place.number}),
             QStringList({"Пловдив", "4000", "ул. Иван Вазов", "12"}));

    // The partner is given a town because a missing one blocks the file.
    db->exec(QStringLiteral("INSERT INTO partners (name, eik, vat_number, city) VALUES "
                            "('Клиент ООД', '175074752', 'BG175074752', 'София')"));
    const qint64 partner = db->scalar(QStringLiteral("SELECT MAX(id) FROM partners")).toLongLong();
    DocumentService documents(*db, user, PostingAccounts{QStringLiteral("411"), QStringLiteral("401"),
                                                         QStringLiteral("4531"), QStringLiteral("4532")});
    // Saves and posts one invoice in January. The day must have two digits, since it completes the
    // ten-digit number of a purchase: 14 gives 0000000014. A sale is sent without a number.
    const auto invoice = [&](const QString &type, const QString &account, qint64 base, int day) {
        DocumentInput in;
        in.typeCode = type;
        in.date = QDate(2026, 1, day);
        in.partnerId = partner;
        in.number = type == QStringLiteral("ФП") ? QStringLiteral("00000000%1").arg(day) : QString();
        in.basis = QStringLiteral("Първи месец");
        in.posting.account = account;
        in.posting.base = Money{base};
        const OpResult r = documents.save(in, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    };
    // The file needs at least one sale, purchase, payment, customer and supplier. These invoices
    // and the payment below cover all five with one partner, who is both customer and supplier.
    invoice(QStringLiteral("ФА"), QStringLiteral("702"), 100000, 12);
    invoice(QStringLiteral("ФП"), QStringLiteral("602"), 30000, 14);
    invoice(QStringLiteral("ФП"), QStringLiteral("601"), 12000, 20);
    DocumentInput paid;
    paid.typeCode = QStringLiteral("БИ");
    paid.date = QDate(2026, 1, 26);
    paid.partnerId = partner;
    paid.basis = QStringLiteral("Плащане по фактура");
    EntryLine line;
    line.debit = QStringLiteral("503");
    line.credit = QStringLiteral("411");
    // 1 200,00 is the sale's base of 1 000,00 with 20 % VAT, so the payment settles the invoice.
    line.amount = Money{120000};
    line.partnerId = partner;
    const OpResult payment = documents.saveLines(paid, {line}, true);
    QVERIFY2(payment.ok(), qPrintable(payment.error));
    // A QVERIFY2 that fails inside the lambda returns from the lambda and not from the test, so
    // the test has to stop itself here.
    if (QTest::currentTestFailed())
        return;

    const SaftService saft(*db, user);
    // Goes through the whole chart, including accounts no document uses, because the file lists
    // those as well.
    for (const SaftAccountRow &row : saft.accounts())
        QVERIFY2(SaftService::nomenclatureAccounts().contains(row.saftCode), qPrintable(row.code));
    QStringList blocking;
    for (const SaftProblem &p : saft.problems(2026, 1))
        if (p.blocking)
            blocking << p.text;
    QCOMPARE(blocking.join(QLatin1Char('|')), QString());
    QString error;
    const QByteArray xml = saft.monthly(2026, 1, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml), QString());
    QCOMPARE(totalsProblems(xml), QStringList());
    QHash<QString, QString> agencyOf;
    for (const auto &a : records(xml, QStringLiteral("Account")))
        agencyOf.insert(a.value(QStringLiteral("TaxpayerAccountID")), a.value(QStringLiteral("AccountID")));
    // 602 has no match by its own code, as accountOf_data shows, so 60212 can come only from a
    // mapping made with the new company.
    QCOMPARE(agencyOf.value(QStringLiteral("601")), QStringLiteral("60105"));
    QCOMPARE(agencyOf.value(QStringLiteral("602")), QStringLiteral("60212"));
    QCOMPARE(first(xml, QStringLiteral("Company"), QStringLiteral("Address/City")), QStringLiteral("Пловдив"));
}

void TestSaft::addressParts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("parts"); // town, postcode, street, number
    // The words before the last number stay in the street, with their abbreviation, and the number
    // gets its own field.
    QTest::newRow("town first") << "София, ул. Шипка 6" << QStringList{"София", "", "ул. Шипка", "6"};
    // The word for a town is dropped and the postcode taken out of the same part. The number keeps
    // its letter.
    QTest::newRow("town word and postcode") << "гр. Пловдив 4000, бул. Руски 15А"
                                            << QStringList{"Пловдив", "4000", "бул. Руски", "15А"};
    // The number sign is dropped and the postcode is found in front of the town too.
    QTest::newRow("postcode first") << "1000 София, пл. Света Неделя № 3"
                                    << QStringList{"София", "1000", "пл. Света Неделя", "3"};
    // The part with a street word is known as the street, so the town is found in last place as
    // well.
    QTest::newRow("town last") << "ул. Шипка 6, Варна" << QStringList{"Варна", "", "ул. Шипка", "6"};
    // Several parts after the town stay together as the street. The 5 belongs to a block, so it is
    // not split off and the number is empty.
    QTest::newRow("several street parts") << "с. Равда, ж.к. Изгрев, бл. 5"
                                          << QStringList{"Равда", "", "ж.к. Изгрев, бл. 5", ""};
    // A single part is a street when it begins with a street word, and a town otherwise, as the
    // next row shows.
    QTest::newRow("street only") << "ул. Шипка 6" << QStringList{"", "", "ул. Шипка", "6"};
    QTest::newRow("town only") << " Русе " << QStringList{"Русе", "", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
}

void TestSaft::addressParts()
{
    QFETCH(QString, address);
    QFETCH(QStringList, parts);
    const SaftSettings s = SaftService::addressParts(address);
    QCOMPARE(QStringList({s.city, s.postcode, s.street, s.number}), parts);
}

void TestSaft::values()
{
    SaftBooks b;
    b.month();
    // A document without number and with an empty basis.
    const qint64 id = b.lines(QStringLiteral("МО"), QDate(2026, 3, 20),
                              {posted(QStringLiteral("603"), QStringLiteral("241"), 7, {})}, 0, false);
    const QByteArray xml = b.saft().monthly(2026, 3);
    for (const auto &t : records(xml, QStringLiteral("Transaction"))) {
        if (t.value(QStringLiteral("TransactionID")) != QString::number(id))
            continue;
        // With no basis the description falls back on the type code.
        QCOMPARE(t.value(QStringLiteral("Description")), QStringLiteral("МО"));
        // Each entry becomes two transaction lines, and a path that occurs twice gives both texts
        // joined, so this is МО from each line and not one longer description.
        QCOMPARE(t.value(QStringLiteral("TransactionLine/Description")), QStringLiteral("МОМО"));
        // Seven cents is below a tenth, so the zero after the point must be written. Each amount
        // occurs once, since one line has the debit and the other the credit.
        QCOMPARE(t.value(QStringLiteral("TransactionLine/DebitAmount/Amount")), QStringLiteral("0.07"));
        QCOMPARE(t.value(QStringLiteral("TransactionLine/CreditAmount/Amount")), QStringLiteral("0.07"));
        // The entry's id with -D for the debit line and -C for the credit line, joined in the same
        // way; arg replaces both places.
        QCOMPARE(t.value(QStringLiteral("TransactionLine/RecordID")), QStringLiteral("%1-D%1-C").arg(
            b.sql(QStringLiteral("SELECT id FROM entries WHERE document_id = ?"), {id})));
        // The document names no partner, so the company's own id stands in as the customer.
        QCOMPARE(t.value(QStringLiteral("CustomerID")), QStringLiteral("10175074752"));
    }
    // The 453 side of a sale names its VAT code, its counterpart none.
    bool vatSide = false;
    for (const auto &l : records(xml, QStringLiteral("TransactionLine"))) {
        // The flag makes sure that the month had a 4532 line to check; otherwise the loop could
        // pass without testing anything.
        if (l.value(QStringLiteral("TaxpayerAccountID")) == QLatin1String("4532")) {
            QCOMPARE(l.value(QStringLiteral("TaxInformation/TaxType")), QStringLiteral("100"));
            vatSide = true;
        } else if (l.value(QStringLiteral("TaxpayerAccountID")) == QLatin1String("411")) {
            QCOMPARE(l.value(QStringLiteral("TaxInformation/TaxCode")), QStringLiteral("000000"));
        }
    }
    QVERIFY(vatSide);
}

// A refused file leaves nothing in memory of the month: empty bytes and the first blocking text with its full stop.
void TestSaft::refusal()
{
    SaftBooks b;
    b.month();
    // Takes away the mapping that 602 depends on, since its own code is not in the list. The
    // account then blocks the file.
    b.db->exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = '602'"));
    QString error;
    SaftStats stats;
    // -1 is no possible count, so finding it afterwards shows that a refused call did not write to
    // the caller's figures.
    stats.documents = -1;
    QVERIFY(b.saft().monthly(2026, 3, &error, &stats).isEmpty());
    QCOMPARE(error, QStringLiteral("Сметка 602 „Разходи 602“ няма съответна сметка в номенклатурата на НАП."));
    QCOMPARE(stats.documents, -1);
}

// Runs with a QCoreApplication, so the tests need no display. The moc include after it is required
// because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSaft)
#include "tst_saft.moc"
