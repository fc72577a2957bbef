/*
 * Drives the accounting program's entry forms by string key, such as "object:new" or
 * "opening:<id>", and checks titles, default values, messages and what ends up in the database.
 * Each test slot builds its own FormCompany, so slots share no data, while steps inside one slot
 * build on the rows and settings left by earlier steps. The usual path is to take a form's values
 * with some overrides, submit them expecting acceptance or a given refusal, then read the result
 * back through the form, a service or plain SQL. Ids are looked up after the first save because
 * the key of an existing record contains them.
 */
#include "ui/forms/formfixture.h"

#include "services/analytics.h"
#include "services/books.h"
#include "services/openings.h"
#include "services/postingrules.h"
#include "services/receivables.h"

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// Keeps the order of the form's option list, which postingRules() relies on when it looks at the
// first entry. A field with no "options" gives an empty list rather than a failure, so a check
// that a value is missing says more when it stands beside one that another value is present.
QStringList optionValues(const QVariantMap &field)
{
    QStringList out;
    for (const QVariant &o : field.value(QStringLiteral("options")).toList())
        out << o.toMap().value(QStringLiteral("value")).toString();
    return out;
}

// Folds an account's features into three states that match the form's levels: no key for "0",
// false for "1" (used but optional), true for "2" (required). For example f_partner = "2" comes
// back as partner → true. Test the key as well as the value, since a plain lookup of a missing key
// also returns false.
QMap<QString, bool> features(const Database &db, const QString &code)
{
    QMap<QString, bool> out;
    for (const AccountFeature &f : AnalyticsService{db, {}}.accountFeatures(code))
        out.insert(f.feature, f.required);
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. The
// class has no fields on purpose of isolation: a new slot should create its own FormCompany and
// not count on rows made by another one.
class TestFormsLedger : public QObject {
    Q_OBJECT

private slots:
    void objectsAndUnits();
    void numbering();
    void accounts();
    void dimensions();
    void openingBalances();
    void bookCorrections();
    void postingRules();
    void partners();
    void paymentTerms();
};

// Covers two ways of addressing a record: objects by numeric id, units by their code.
void TestFormsLedger::objectsAndUnits()
{
    FormCompany c;
    QCOMPARE(c.forms.form(QStringLiteral("object:new")).value(QStringLiteral("title")).toString(), QStringLiteral("Нов обект"));
    // The name goes in with outer spaces and a run of inner ones; the expected message already
    // shows it trimmed and collapsed to single spaces.
    const QVariantMap r = c.accepted(QStringLiteral("object:new"),
                                     c.filled(QStringLiteral("object:new"), {{QStringLiteral("code"), QStringLiteral("С1")},
                                                                             {QStringLiteral("name"), QStringLiteral("  Склад   Център ")},
                                                                             {QStringLiteral("kind"), QStringLiteral("warehouse")}}),
                                     QStringLiteral("Обектът Склад Център е записан."));
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM objects WHERE code = 'С1'")).toLongLong();
    const QString key = QStringLiteral("object:%1").arg(id);
    QCOMPARE(c.field(key, QStringLiteral("kind")).value(QStringLiteral("value")).toString(), QStringLiteral("warehouse"));
    // Only "active" is overridden, the other values come from the stored form. The title check
    // that follows therefore also shows that the name survived the second save.
    c.accepted(key, c.filled(key, {{QStringLiteral("active"), false}}), QStringLiteral("Обектът Склад Център е записан."));
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Склад Център"));
    QCOMPARE(c.field(key, QStringLiteral("active")).value(QStringLiteral("value")).toBool(), false);
    // The existing object's values are sent to the "new" key, so code С1 arrives twice. The object
    // was made inactive just above, which shows that an inactive one still holds its code.
    const QVariantMap dup = c.submit(QStringLiteral("object:new"), c.filled(key));
    QCOMPARE(dup.value(QStringLiteral("error")).toString(), QStringLiteral("Вече има обект с код С1."));

    // A unit is opened by its exact code; the code of an existing unit cannot be changed.
    QVERIFY(c.field(QStringLiteral("unit:кг"), QStringLiteral("code")).value(QStringLiteral("readOnly")).toBool());
    // КГ differs from кг only in case and finds no unit, so the title ends right after its
    // trailing space, with no code behind it.
    QCOMPARE(c.forms.form(QStringLiteral("unit:КГ")).value(QStringLiteral("title")).toString(), QStringLiteral("Мерна единица "));
    // Sending an existing unit's values as a new one must be refused, not treated as an edit. Only
    // the outcome is checked here, not the wording.
    const QVariantMap again = c.submit(QStringLiteral("unit:new"), c.filled(QStringLiteral("unit:кг")));
    QCOMPARE(again.value(QStringLiteral("ok")).toBool(), false);
    c.accepted(QStringLiteral("unit:new"), {{QStringLiteral("code"), QStringLiteral("пак")}, {QStringLiteral("name"), QStringLiteral("пакет")},
                                            {QStringLiteral("active"), true}},
               QStringLiteral("Мерната единица е записана."));
    c.accepted(QStringLiteral("unit:пак"), c.filled(QStringLiteral("unit:пак"), {{QStringLiteral("active"), false}}),
               QStringLiteral("Мерната единица е записана."));
    // Creating and editing a unit give the same message, so the column itself has to prove that
    // the edit reached the row.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT active FROM units WHERE code = 'пак'")).toInt(), 0);
}

// Goes from number ranges to the next number of a series, and ends by breaking the schema.
void TestFormsLedger::numbering()
{
    FormCompany c;
    QCOMPARE(c.field(QStringLiteral("range"), QStringLiteral("type")).value(QStringLiteral("value")).toString(), QStringLiteral("ФА"));
    // Only the name and the last number are supplied; the first stays as the untouched form gives
    // it, and that is not accepted as a whole number.
    c.refused(QStringLiteral("range"), c.filled(QStringLiteral("range"), {{QStringLiteral("name"), QStringLiteral("Магазин")},
                                                                          {QStringLiteral("last"), QStringLiteral("2000")}}),
              QStringLiteral("Първият и последният номер са цели числа."));
    c.accepted(QStringLiteral("range"), c.filled(QStringLiteral("range"), {{QStringLiteral("name"), QStringLiteral("Магазин")},
                                                                           {QStringLiteral("first"), QStringLiteral(" 1000000 ")},
                                                                           {QStringLiteral("last"), QStringLiteral("1999999")}}),
               QStringLiteral("Серията е създадена. Избира се при въвеждане на документа."));
    // The first number was typed with spaces around it, " 1000000 ", and must be stored as the
    // plain number 1000000.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT first_no FROM doc_number_ranges WHERE name = 'Магазин'")).toLongLong(), 1000000);

    // A decimal comma makes "12,5" a fraction, which is refused instead of being rounded or cut to
    // 12.
    c.refused(QStringLiteral("series:ФА"), {{QStringLiteral("next"), QStringLiteral("12,5")}}, QStringLiteral("Въведете цяло число."));
    c.accepted(QStringLiteral("series:ФА"), {{QStringLiteral("next"), QStringLiteral("1250")}},
               QStringLiteral("Следващият номер на ФА е 1250."));
    QCOMPARE(c.field(QStringLiteral("series:ФА"), QStringLiteral("next")).value(QStringLiteral("value")).toString(),
             QStringLiteral("1250"));

    // A file that cannot be read gives no form and a refusal, never an exception through the interface.
    c.db().exec(QStringLiteral("ALTER TABLE doc_series RENAME TO doc_series_gone"));
    // The table behind the series has just been renamed and is not restored, so this must remain
    // the last part of the slot; later steps that need doc_series would fail.
    QVERIFY(c.forms.form(QStringLiteral("series:ФА")).isEmpty());
    // The values are written out by hand because the form is empty now and has none to start from.
    // The error text may vary with the database, so it only has to be non-empty.
    const QVariantMap r = c.submit(QStringLiteral("series:ФА"), {{QStringLiteral("next"), QStringLiteral("5")}});
    QCOMPARE(r.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(!r.value(QStringLiteral("error")).toString().isEmpty());
}

// The steps depend on each other: account 4111 and group 42 are created first and used again by
// the account map checks at the end.
void TestFormsLedger::accounts()
{
    FormCompany c;
    // Every fixed feature has its switch.
    const QStringList keys = c.fieldKeys(QStringLiteral("account:new"));
    // Walking the service's own list means that a fixed feature added there without a matching
    // "f_" switch fails here, with its name in the output.
    for (const QString &feature : AnalyticsService::fixedFeatures())
        QVERIFY2(keys.contains(QStringLiteral("f_") + feature), qPrintable(feature));

    // A new account keeps the features its analytics text seeds, even where the form says 0.
    c.accepted(QStringLiteral("account:new"),
               c.filled(QStringLiteral("account:new"), {{QStringLiteral("code"), QStringLiteral("4111")},
                                                        {QStringLiteral("name"), QStringLiteral("Клиенти в страната")},
                                                        {QStringLiteral("analytics"), QStringLiteral("по контрагенти")},
                                                        {QStringLiteral("f_currency"), QStringLiteral("1")}}),
               QStringLiteral("Сметка 4111 е записана."));
    // Two sources meet in this result: "partner" comes from the analytics text, although its
    // switch was not set in the overrides, and "currency" comes from its switch at level "1".
    QMap<QString, bool> f = features(c.db(), QStringLiteral("4111"));
    QVERIFY(f.contains(QStringLiteral("partner")));
    // The fallback is true, so a missing "currency" fails the comparison as well. With the usual
    // fallback of false, an absent feature would look like an optional one.
    QCOMPARE(f.value(QStringLiteral("currency"), true), false);
    QCOMPARE(c.field(QStringLiteral("account:4111"), QStringLiteral("f_currency")).value(QStringLiteral("value")).toString(),
             QStringLiteral("1"));
    QVERIFY(c.field(QStringLiteral("account:4111"), QStringLiteral("code")).value(QStringLiteral("readOnly")).toBool());

    // An existing account takes the form's levels as they are.
    c.accepted(QStringLiteral("account:4111"),
               c.filled(QStringLiteral("account:4111"), {{QStringLiteral("f_partner"), QStringLiteral("2")},
                                                         {QStringLiteral("f_currency"), QStringLiteral("0")}}),
               QStringLiteral("Сметка 4111 е записана."));
    // Level "0" has to remove the currency row, not store it as optional, so the key list must be
    // exactly "partner". Level "2" then turns that one from optional or seeded into required.
    f = features(c.db(), QStringLiteral("4111"));
    QCOMPARE(f.keys(), QStringList{QStringLiteral("partner")});
    QVERIFY(f.value(QStringLiteral("partner")));

    // A refused code writes neither the account nor its features.
    c.refused(QStringLiteral("account:new"),
              c.filled(QStringLiteral("account:new"), {{QStringLiteral("code"), QStringLiteral("0411")},
                                                       {QStringLiteral("name"), QStringLiteral("Грешна")}}),
              QStringLiteral("Номерът на сметката е от 1 до 12 цифри и не започва с 0."));
    // A group account gets no features.
    c.accepted(QStringLiteral("account:new"),
               c.filled(QStringLiteral("account:new"), {{QStringLiteral("code"), QStringLiteral("42")},
                                                        {QStringLiteral("name"), QStringLiteral("Разчети с персонала")},
                                                        {QStringLiteral("kind"), QStringLiteral("group")},
                                                        {QStringLiteral("f_partner"), QStringLiteral("2")}}),
               QStringLiteral("Сметка 42 е записана."));
    // The form did send f_partner = "2" for this group, so the empty result shows the level being
    // dropped, not merely never given.
    QVERIFY(features(c.db(), QStringLiteral("42")).isEmpty());

    // The account map lists inactive accounts only as old ones, and groups in neither list.
    c.db().exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = '501'"));
    // Account 501 was switched off directly in the table, and both lists are read after that so
    // that they reflect the change.
    const QStringList olds = optionValues(c.field(QStringLiteral("accmap"), QStringLiteral("old")));
    const QStringList news = optionValues(c.field(QStringLiteral("accmap"), QStringLiteral("new")));
    QVERIFY(olds.contains(QStringLiteral("501")) && !news.contains(QStringLiteral("501")));
    // 42 is the group created earlier in this slot, so moving or removing that step would leave
    // this check without meaning.
    QVERIFY(!olds.contains(QStringLiteral("42")) && !olds.contains(QStringLiteral("4")));
    c.accepted(QStringLiteral("accmap"), {{QStringLiteral("old"), QStringLiteral("411")}, {QStringLiteral("new"), QStringLiteral("4111")},
                                          {QStringLiteral("note"), QString()}},
               QStringLiteral("Съответствието 411 → 4111 е записано."));
    c.refused(QStringLiteral("accmap"), {{QStringLiteral("old"), QStringLiteral("411")}, {QStringLiteral("new"), QStringLiteral("411")}},
              QStringLiteral("Старата и новата сметка са една и съща."));
    // The transfer is sent with its default values and must be turned down; the reply then carries
    // no "id" that a caller could take for a created document.
    const QVariantMap transfer = c.submit(QStringLiteral("maptransfer"), c.filled(QStringLiteral("maptransfer")));
    QCOMPARE(transfer.value(QStringLiteral("ok")).toBool(), false);
    QVERIFY(!transfer.contains(QStringLiteral("id")));
}

// Follows one dimension from creation through its values to its use on the account form and in
// navigation.
void TestFormsLedger::dimensions()
{
    FormCompany c;
    c.accepted(QStringLiteral("dimension:new"), {{QStringLiteral("code"), QStringLiteral("РЦ")}, {QStringLiteral("name"), QStringLiteral("Разходен център")},
                                                 {QStringLiteral("active"), true}},
               QStringLiteral("Признакът „Разходен център“ е записан."));
    const qint64 dim = c.db().scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'РЦ'")).toLongLong();
    QCOMPARE(c.forms.form(QStringLiteral("dimension:%1").arg(dim)).value(QStringLiteral("title")).toString(),
             QStringLiteral("Признак „Разходен център“"));
    // The id with a zero in front, for example "dimension:01" for id 1, is not another spelling of
    // the same key. It opens the blank form for a new dimension instead of the stored one.
    QCOMPARE(c.forms.form(QStringLiteral("dimension:0%1").arg(dim)).value(QStringLiteral("title")).toString(),
             QStringLiteral("Нов аналитичен признак"));
    // A dimension of the company appears on the account form beside the fixed features, under the
    // same "f_" prefix followed by "dim:" and its id.
    QVERIFY(c.fieldKeys(QStringLiteral("account:new")).contains(QStringLiteral("f_dim:%1").arg(dim)));

    // A new value has no id yet, so its key carries the id of the dimension it will belong to.
    // Once stored, it is addressed by its own id alone.
    const QString newValue = QStringLiteral("dimvalue:new:%1").arg(dim);
    QCOMPARE(c.forms.form(newValue).value(QStringLiteral("title")).toString(), QStringLiteral("Нова стойност на „Разходен център“"));
    c.accepted(newValue, {{QStringLiteral("code"), QStringLiteral("ОФ")}, {QStringLiteral("name"), QStringLiteral("Офис")},
                          {QStringLiteral("active"), true}},
               QStringLiteral("Стойността „Офис“ е записана."));
    const qint64 value = c.db().scalar(QStringLiteral("SELECT id FROM dimension_values WHERE code = 'ОФ'")).toLongLong();
    const QString valueKey = QStringLiteral("dimvalue:%1").arg(value);
    QCOMPARE(c.forms.form(valueKey).value(QStringLiteral("title")).toString(), QStringLiteral("Разходен център: Офис"));
    c.accepted(valueKey, c.filled(valueKey, {{QStringLiteral("name"), QStringLiteral("Централен офис")}}),
               QStringLiteral("Стойността „Централен офис“ е записана."));
    // The key used for renaming no longer names the dimension, so the save must keep the link from
    // the stored row and not lose it.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT dimension_id FROM dimension_values WHERE id = ?"), {value}).toLongLong(), dim);

    // Choosing a feature only navigates.
    const qsizetype shown = c.toasts.size();
    const QVariantMap r = c.submit(QStringLiteral("anfeature"), {{QStringLiteral("feature"), QStringLiteral("dim:%1").arg(dim)}});
    QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
    // The chosen feature is passed on unchanged behind "rep.an:", so for dimension 3 the target is
    // "rep.an:dim:3".
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("rep.an:dim:%1").arg(dim));
    QCOMPARE(c.toasts.size(), shown);
}

// Signed storage against two form fields is the core here: a debit is a positive amount, a credit
// a negative one, and the form splits them again.
void TestFormsLedger::openingBalances()
{
    FormCompany c;
    const int year = c.app.periodStart().year();
    QCOMPARE(c.forms.form(QStringLiteral("opening:new")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Начално салдо към 01.01.%1").arg(year));
    // 411 is looked for first to show that the list is filled; 602 and 703 must not be offered for
    // an opening balance.
    const QStringList accounts = optionValues(c.field(QStringLiteral("opening:new"), QStringLiteral("account")));
    QVERIFY(accounts.contains(QStringLiteral("411")));
    QVERIFY(!accounts.contains(QStringLiteral("602")) && !accounts.contains(QStringLiteral("703")));

    // The side is given by the field, not by a sign, so "-5" in debit is refused rather than read
    // as a credit of 5.
    c.refused(QStringLiteral("opening:new"), {{QStringLiteral("account"), QStringLiteral("101")}, {QStringLiteral("debit"), QStringLiteral("-5")}},
              QStringLiteral("Невалидна сума."));
    c.refused(QStringLiteral("opening:new"), {{QStringLiteral("account"), QStringLiteral("101")}, {QStringLiteral("debit"), QStringLiteral("5")},
                                              {QStringLiteral("credit"), QStringLiteral("5")}},
              QStringLiteral("Въведете сумата само в дебит или само в кредит."));
    c.accepted(QStringLiteral("opening:new"), {{QStringLiteral("account"), QStringLiteral("101")}, {QStringLiteral("partner"), QStringLiteral("0")},
                                               {QStringLiteral("credit"), QStringLiteral("250,00")}},
               QStringLiteral("Началното салдо по сметка 101 е записано."));
    QList<OpeningBalance> rows = OpeningBalanceService{c.db(), QString()}.balances(year);
    QCOMPARE(rows.size(), 1);
    // 250,00 in credit becomes 250 × 100 = 25000 cents with the sign turned, so -25000.
    QCOMPARE(rows.first().amount.cents, -25000);
    const QString key = QStringLiteral("opening:%1").arg(rows.first().id);
    // The way back: a negative amount fills credit without its sign and leaves debit empty, not
    // "0,00".
    QCOMPARE(c.field(key, QStringLiteral("debit")).value(QStringLiteral("value")).toString(), QString());
    QCOMPARE(c.field(key, QStringLiteral("credit")).value(QStringLiteral("value")).toString(), QStringLiteral("250,00"));

    // Moved to another account: the old row goes, the new one comes.
    c.accepted(key, c.filled(key, {{QStringLiteral("account"), QStringLiteral("503")}}),
               QStringLiteral("Началното салдо по сметка 503 е записано."));
    // The list is read again after the move because the key built above belongs to the old row.
    rows = OpeningBalanceService{c.db(), QString()}.balances(year);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().account, QStringLiteral("503"));
    // Moved onto an account that has a balance of its own: refused, both stay.
    c.accepted(QStringLiteral("opening:new"), {{QStringLiteral("account"), QStringLiteral("101")}, {QStringLiteral("partner"), QStringLiteral("0")},
                                               {QStringLiteral("debit"), QStringLiteral("100,00")}},
               QStringLiteral("Началното салдо по сметка 101 е записано."));
    // rows still holds the list read before the 101 balance was added, so first() is the balance
    // on 503. Refreshing it before this line would put 101 first and move the wrong balance.
    const QString moved = QStringLiteral("opening:%1").arg(rows.first().id);
    c.refused(moved, c.filled(moved, {{QStringLiteral("account"), QStringLiteral("101")}}),
              QStringLiteral("Сметка 101 вече има начално салдо без контрагент. Редактирайте него."));
    rows = OpeningBalanceService{c.db(), QString()}.balances(year);
    // The refused move must not have deleted the source row or merged the two: 101 keeps 10000
    // cents and 503 keeps -25000, in that order.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).amount.cents, 10000);
    QCOMPARE(rows.at(1).amount.cents, -25000);
    // Index 0 is the balance on 101, which has only a debit, so clearing that one field leaves
    // both sides empty.
    const QString other = QStringLiteral("opening:%1").arg(rows.at(0).id);
    c.accepted(other, c.filled(other, {{QStringLiteral("debit"), QString()}}), QStringLiteral("Началното салдо по сметка 101 е записано."));
    // Both amounts empty remove the balance.
    c.accepted(moved, c.filled(moved, {{QStringLiteral("credit"), QString()}}), QStringLiteral("Началното салдо по сметка 503 е записано."));
    // The key for 503 still worked because the refused move had left its row alone. The doubled
    // parentheses are needed: the preprocessor would otherwise split the macro argument at the
    // comma inside the braces.
    QVERIFY((OpeningBalanceService{c.db(), QString()}.balances(year).isEmpty()));
}

// The refusals come in a fixed order: the amount is checked while the second book is still off,
// and only a valid amount gets as far as the message about the book.
void TestFormsLedger::bookCorrections()
{
    FormCompany c;
    const QString key = QStringLiteral("bookadj:new");
    // The last day of the period's first month: a start on 1 January goes to 1 February and one
    // day back, to 31 January. The form must offer this date by default.
    const QDate last = c.app.periodStart().addMonths(1).addDays(-1);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Корекция във втората книга"));
    QCOMPARE(c.forms.form(key).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("запис, който важи само за книгата по МСС; основната книга по НСС не се променя. Корекцията "
                            "не се редактира: грешна корекция се сторнира."));
    QCOMPARE(c.field(key, QStringLiteral("date")).value(QStringLiteral("value")).toString(),
             last.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(c.field(key, QStringLiteral("date")).value(QStringLiteral("type")).toString(), QStringLiteral("date"));
    // Expense account 602 is allowed here, while the opening balance form leaves it out.
    QVERIFY(optionValues(c.field(key, QStringLiteral("debit"))).contains(QStringLiteral("602")));

    // The amount is left out on purpose, so that the first submit fails on it; the copy below adds
    // it.
    const QVariantMap values{{QStringLiteral("debit"), QStringLiteral("602")},
                             {QStringLiteral("credit"), QStringLiteral("411")},
                             {QStringLiteral("note"), QStringLiteral("Провизия по МСС")}};
    c.refused(key, c.filled(key, values), QStringLiteral("Сумата е число, например 150,00."));
    QVariantMap amount = values;
    amount.insert(QStringLiteral("amount"), QStringLiteral("150,00"));
    c.refused(key, c.filled(key, amount),
              QStringLiteral("Втората книга не се води. Включете я от „Отчети › Втора книга“."));
    // The setting is changed in the table after the form has already been used, so the next submit
    // must see the new value. UPDATE works only because a fresh company already has this row.
    c.db().exec(QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'books.second'"));
    c.accepted(key, c.filled(key, amount), QStringLiteral("Корекцията е записана във втората книга."));
    const QList<BookAdjustment> stored = BookService{c.db(), {}}.adjustments(last.year());
    // Exactly one row also shows that the two refused attempts stored nothing.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().amount.cents, 15000);
    QCOMPARE(stored.first().date, last);
    QCOMPARE(stored.first().debit, QStringLiteral("602"));
}

// The VAT rate is the delicate part: it is typed as text, stored scaled, and may be absent
// altogether.
void TestFormsLedger::postingRules()
{
    FormCompany c;
    // The first choice has an empty value, so a rule may leave a side open; the values below do
    // that for credit.
    QCOMPARE(optionValues(c.field(QStringLiteral("rule:new"), QStringLiteral("debit"))).first(), QString());
    // "rate" is missing here and is added to separate copies, so the wrong and the right submit
    // differ in that one value.
    const QVariantMap values{{QStringLiteral("kind"), QStringLiteral("bank_text")}, {QStringLiteral("match"), QStringLiteral("такса превод")},
                             {QStringLiteral("debit"), QStringLiteral("602")}, {QStringLiteral("credit"), QString()},
                             {QStringLiteral("note"), QStringLiteral("Банкова такса")}, {QStringLiteral("active"), true}};
    QVariantMap bad = values;
    bad[QStringLiteral("rate")] = QStringLiteral("двайсет");
    c.refused(QStringLiteral("rule:new"), bad, QStringLiteral("Невалидна ставка на ДДС."));
    QVariantMap good = values;
    good[QStringLiteral("rate")] = QStringLiteral("20%");
    const QVariantMap r = c.accepted(QStringLiteral("rule:new"), good, QStringLiteral("Правилото е записано."));
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM posting_rules WHERE match = 'такса превод'")).toLongLong();
    QVERIFY(id > 0);
    const std::optional<PostingRule> rule = PostingRuleService(c.db(), {}).rule(id);
    // Both the rule and its rate are optional. QVERIFY leaves the slot on failure, so the line
    // below does not dereference an empty one.
    QVERIFY(rule && rule->vatRate);
    // The rate is held in millionths of a percent: "20%" gives 20 × 1 000 000 = 20 000 000. The
    // form later shows it as "20", without the sign.
    QCOMPARE(rule->vatRate->micros, 20000000);
    const QString key = QStringLiteral("rule:%1").arg(id);
    QCOMPARE(c.field(key, QStringLiteral("rate")).value(QStringLiteral("value")).toString(), QStringLiteral("20"));
    c.accepted(key, c.filled(key, {{QStringLiteral("rate"), QString()}}), QStringLiteral("Правилото е записано."));
    // An emptied rate must come back as no rate at all, which differs from a stored rate of 0.
    QVERIFY(!PostingRuleService(c.db(), {}).rule(id)->vatRate);
}

// One save covers the partner's own row together with its credit limit and payment term, so the
// slot checks both the separate parts and that they succeed or fail together.
void TestFormsLedger::partners()
{
    FormCompany c;
    // The untouched form serves twice: its defaults are compared first, then it becomes the base
    // for the partner that is saved.
    const QVariantMap blank = c.filled(QStringLiteral("partner:new"));
    QCOMPARE(c.forms.form(QStringLiteral("partner:new")).value(QStringLiteral("title")).toString(), QStringLiteral("Нов контрагент"));
    QCOMPARE(blank.value(QStringLiteral("role")).toString(), QStringLiteral("Клиент"));
    QCOMPARE(blank.value(QStringLiteral("country")).toString(), QStringLiteral("BG"));
    QCOMPARE(blank.value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
    QCOMPARE(blank.value(QStringLiteral("language")).toString(), QStringLiteral("bg"));
    // "0" is the value of an untouched discount, price list and term, but an untouched limit is
    // empty text: no limit is not the same as a limit of zero.
    QCOMPARE(blank.value(QStringLiteral("discount")).toString(), QStringLiteral("0"));
    QCOMPARE(blank.value(QStringLiteral("pricelist")).toString(), QStringLiteral("0"));
    QCOMPARE(blank.value(QStringLiteral("term")).toString(), QStringLiteral("0"));
    QCOMPARE(blank.value(QStringLiteral("limit")).toString(), QString());
    QCOMPARE(blank.value(QStringLiteral("active")).toBool(), true);

    QVariantMap values = blank;
    values[QStringLiteral("name")] = QStringLiteral("  Алфа   Трейд ООД ");
    // The country is cleared to show that an empty one is stored as BG, which is checked after the
    // save.
    values[QStringLiteral("country")] = QString();
    values[QStringLiteral("vat")] = QStringLiteral("BG175074752");
    // This IBAN differs from the accepted one below only in its last digit, 7 instead of 8, so the
    // length and layout are right and the check digits alone reject it.
    values[QStringLiteral("iban")] = QStringLiteral("BG80 BNBG 9661 1020 3456 77");
    values[QStringLiteral("eik")] = QStringLiteral("175074752");
    c.refused(QStringLiteral("partner:new"), values, QStringLiteral("IBAN BG80 BNBG 9661 1020 3456 77 е невалиден."));
    values[QStringLiteral("iban")] = QStringLiteral("BG80 BNBG 9661 1020 3456 78");
    // Each bad submit starts from a fresh copy of good values, so only one field is wrong and the
    // message can come from that field alone.
    QVariantMap bad = values;
    bad[QStringLiteral("discount")] = QStringLiteral("abc");
    c.refused(QStringLiteral("partner:new"), bad, QStringLiteral("Невалидна отстъпка."));
    bad = values;
    bad[QStringLiteral("limit")] = QStringLiteral("хиляда");
    c.refused(QStringLiteral("partner:new"), bad, QStringLiteral("Невалиден кредитен лимит."));

    // Typed with a plain space between the thousands: 5 000 is 5000 × 100 = 500000 cents.
    values[QStringLiteral("limit")] = QStringLiteral("5 000");
    values[QStringLiteral("currency")] = QStringLiteral("USD");
    c.accepted(QStringLiteral("partner:new"), values, QStringLiteral("Контрагентът Алфа Трейд ООД е записан."));
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM partners WHERE eik = '175074752'")).toLongLong();
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT country FROM partners WHERE id = ?"), {id}).toString(), QStringLiteral("BG"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT currency FROM partners WHERE id = ?"), {id}).toString(), QStringLiteral("USD"));
    QCOMPARE((ReceivablesService{c.db(), QString()}.credit(id).limit.cents), 500000);

    const QString key = QStringLiteral("partner:%1").arg(id);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Алфа Трейд ООД"));
    // The form writes the limit with a no-break space and two decimals. The next save sends this
    // very text back, so it must parse to the same 500000 cents to count as unchanged.
    QCOMPARE(c.field(key, QStringLiteral("limit")).value(QStringLiteral("value")).toString(), QStringLiteral("5\u00A0000,00"));

    // Unchanged terms write nothing besides the partner; an emptied limit removes it; EUR is stored as none.
    const int audits = c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt();
    c.accepted(key, c.filled(key), QStringLiteral("Контрагентът Алфа Трейд ООД е записан."));
    // The single new audit row belongs to the partner. A second one would mean that the unchanged
    // limit or term had been written again.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toInt(), audits + 1);
    c.accepted(key, c.filled(key, {{QStringLiteral("limit"), QString()}, {QStringLiteral("currency"), QStringLiteral("EUR")}}),
               QStringLiteral("Контрагентът Алфа Трейд ООД е записан."));
    // The flag is tested, not the amount, because a limit of 0 could not be told from none by its
    // cents.
    QVERIFY((!ReceivablesService{c.db(), QString()}.credit(id).limited));
    QVERIFY(c.db().scalar(QStringLiteral("SELECT currency FROM partners WHERE id = ?"), {id}).isNull());

    // A later step that fails takes the partner's own changes back with it.
    c.refused(key, c.filled(key, {{QStringLiteral("name"), QStringLiteral("Бета ООД")}, {QStringLiteral("term"), QStringLiteral("999")}}),
              c.submit(key, c.filled(key, {{QStringLiteral("term"), QStringLiteral("999")}})).value(QStringLiteral("error")).toString());
    // The expected message was obtained by submitting term 999 alone, before the submit that also
    // changed the name. The old name in the row shows that the partner update was undone when the
    // term failed.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {id}).toString(), QStringLiteral("Алфа Трейд ООД"));
}

// Ends with the credit limit switch, which stands apart from the payment terms created before it.
void TestFormsLedger::paymentTerms()
{
    FormCompany c;
    QCOMPARE(c.field(QStringLiteral("payterm:new"), QStringLiteral("days")).value(QStringLiteral("value")).toString(), QStringLiteral("30"));
    // "7.5" must be refused as a whole, not shortened to 7 days.
    c.refused(QStringLiteral("payterm:new"), {{QStringLiteral("name"), QStringLiteral("7 дни")}, {QStringLiteral("days"), QStringLiteral("7.5")}},
              QStringLiteral("Въведете дните като цяло число."));
    const QVariantMap r = c.accepted(QStringLiteral("payterm:new"), {{QStringLiteral("name"), QStringLiteral("7 дни")},
                                                                     {QStringLiteral("days"), QStringLiteral("7")},
                                                                     {QStringLiteral("active"), true}},
                                     QStringLiteral("Условието на плащане е записано."));
    // Besides the message, the reply names the page to open next.
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("nom.pt"));
    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM payment_terms WHERE name = '7 дни'")).toLongLong();
    // The new term is offered on the partner form at once, with its id as the option's value.
    QVERIFY(optionValues(c.field(QStringLiteral("partner:new"), QStringLiteral("term"))).contains(QString::number(id)));

    c.accepted(QStringLiteral("creditctl"), {{QStringLiteral("block"), false}},
               QStringLiteral("Кредитният лимит вече не спира осчетоводяването."));
    QCOMPARE(c.field(QStringLiteral("creditctl"), QStringLiteral("block")).value(QStringLiteral("value")).toBool(), false);
}

// Supplies main() and the application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFormsLedger)
#include "tst_forms_ledger.moc"
