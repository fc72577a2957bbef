/*
 * Drives the tax forms as data, without any window: a key such as "taxadj:2026" names the form and
 * its year, a map of field values is submitted, and the answer map is checked for success, message
 * and the page to go to. Each test then looks past the answer, at the form as reopened, at the
 * services or at the tables, to see what was stored. Each builds its own FormCompany, so amounts
 * and row counts start from a new company. Within a test the order matters, as later checks rest
 * on what earlier submissions left behind. Two of the tests run once per row of a data table.
 */
#include "ui/forms/formfixture.h"

#include "services/chart.h"
#include "services/deferrals.h"
#include "services/profittax.h"
#include "services/saft.h"
#include "ui/forms/formkit.h"

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// Reads what a field currently holds. A map without a "value" entry gives an empty string, so a
// missing field and a blank one look the same here; tests that compare with a blank cannot tell
// them apart.
QString value(const QVariantMap &field)
{
    return field.value(QStringLiteral("value")).toString();
}

// A posted sale of `cents` dated in 2026, written directly.
void sale(const Database &db, qint64 cents, const QString &date = QStringLiteral("2026-02-01"))
{
    // Counts across the whole test run, not per company, so document numbers never repeat: the
    // first sale is T1, the next T2, whichever test makes it.
    static int numbers = 0;
    // The document goes in first because its generated id ties the entry and the later update to
    // it.
    const qint64 doc =
        db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'order', ?)"), {date})
            .lastInsertId()
            .toLongLong();
    // One entry is the whole sale: debit 4531, credit 702, with no VAT line, so `cents` is exactly
    // the revenue the tax is worked out from.
    db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                           "VALUES (?, 1, '4531', '702', ?)"),
            {doc, cents});
    // Status and number are set together once the entry exists, so the document is never posted
    // while still empty.
    db.exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
            {QStringLiteral("T%1").arg(++numbers), doc});
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name without the suffix, so the two names
// must be changed together.
class TestFormsTax : public QObject {
    Q_OBJECT

private slots:
    void adjustment();
    void accrual();
    void forecast();
    void expenseAccount();
    void withhold();
    void suggestedAccounts_data();
    void suggestedAccounts();
    void deferralOpensItsAccount_data();
    void deferralOpensItsAccount();
    void taxAccrualOpensItsAccounts();
};

// Takes the form through a refusal, a decrease, an increase and a loss carried forward, and reads
// the result back through ProfitTaxService instead of trusting the answer alone.
void TestFormsTax::adjustment()
{
    FormCompany c;
    // The year in the title comes from the key, so 2025 here does not disturb the checks on 2026
    // below.
    QCOMPARE(c.forms.form(QStringLiteral("taxadj:2025")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Преобразуване на резултата за 2025 г."));
    const QVariantMap fine{{QStringLiteral("title"), QStringLiteral("Глоби")},
                           {QStringLiteral("direction"), QStringLiteral("down")},
                           {QStringLiteral("kind"), QStringLiteral("permanent")},
                           {QStringLiteral("amount"), QStringLiteral("120,50")}};
    // Differs from the accepted map in the amount alone, so the refusal can have no other cause.
    QVariantMap bad = fine;
    bad.insert(QStringLiteral("amount"), QStringLiteral("дванадесет"));
    c.refused(QStringLiteral("taxadj:2026"), bad, QStringLiteral("Невалидна сума."));

    QVariantMap r = c.submit(QStringLiteral("taxadj:2026"), fine);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Преобразуването е записано."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.tx"));
    QVariantMap up = fine;
    // A blank direction is accepted and stands for an increase, as the stored rows show below.
    up.insert(QStringLiteral("direction"), QString());
    QVERIFY(c.submit(QStringLiteral("taxadj:2026"), up).value(QStringLiteral("ok")).toBool());
    const QList<TaxAdjustment> rows = ProfitTaxService(c.db(), {}).adjustments(2026);
    // Two rows also prove that the refused submission stored nothing, since three were sent for
    // 2026.
    QCOMPARE(rows.size(), 2); // each submission adds one
    // The increase was submitted second yet is listed first, so the list does not follow the order
    // of entry. Adding further adjustments above would shift these indexes.
    QVERIFY(rows.at(0).increase);
    QVERIFY(!rows.at(1).increase);
    // The comma is the decimal sign: "120,50" becomes 12050 cents.
    QCOMPARE(rows.at(1).amount, Money{12050});

    // A loss carried forward with the year it arose.
    const QVariantMap loss{{QStringLiteral("title"), QStringLiteral("Загуба")},
                           {QStringLiteral("direction"), QStringLiteral("down")},
                           {QStringLiteral("kind"), QStringLiteral("loss")},
                           {QStringLiteral("amount"), QStringLiteral("300")},
                           {QStringLiteral("lossYear"), QStringLiteral("година")}};
    c.refused(QStringLiteral("taxadj:2026"), loss, QStringLiteral("Годината на загубата е число, например 2024."));
    // The year is a number surrounded by spaces, which must be trimmed for it to be read as 2021.
    QVariantMap dated = loss;
    dated.insert(QStringLiteral("lossYear"), QStringLiteral(" 2021 "));
    QVERIFY(c.submit(QStringLiteral("taxadj:2026"), dated).value(QStringLiteral("ok")).toBool());
    QCOMPARE(ProfitTaxService(c.db(), {}).adjustments(2026).last().lossYear, 2021);
}

// Follows one year from nothing accrued, through a draft, to a posted accrual and the refusal of a
// second one, checking at each stage which accounts the form proposes.
void TestFormsTax::accrual()
{
    FormCompany c;
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2026"), QStringLiteral("expense"))), QStringLiteral("691"));
    // A tenth of 1234567 cents is 123456.7, rounded to 123457, so the amount also covers the
    // rounding.
    sale(c.db(), 1234567); // tax 1 234,57
    // The whole subtitle is compared, including the no-break space that groups thousands. The last
    // two sentences appear because the new company's chart has neither 691 nor 4541.
    QCOMPARE(c.forms.form(QStringLiteral("taxaccrue:2026")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("мемориален ордер с дата 31.12.2026 г. за 1\u00a0234,57: разликата между данъка по "
                            "преобразуването и вече начисления. Начислете го преди приключването на приходите и разходите."
                            " · Сметка 691 „Разходи за данъци от печалбата“ я няма в сметкоплана: при запис тя се "
                            "открива, в SAF-T като 60605. · Сметка 4541 „Разчети за корпоративен данък“ я няма в "
                            "сметкоплана: при запис тя се открива, в SAF-T като 4521."));
    // The sale brings revenue but no expense subject to the expense tax, so that form has nothing
    // to accrue.
    QVERIFY(c.forms.form(QStringLiteral("taxexpaccrue:2026")).value(QStringLiteral("subtitle")).toString().contains(
        QStringLiteral("(0,00)")));
    // Accounts other than the proposed 691 and 4541, so that the checks below can tell a
    // remembered choice from the default.
    const QVariantMap values{{QStringLiteral("expense"), QStringLiteral("605")},
                             {QStringLiteral("payable"), QStringLiteral("454")},
                             {QStringLiteral("post"), false}};
    QVariantMap r = c.submit(QStringLiteral("taxaccrue:2026"), values);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Мемориалният ордер за данъка е чернова в „Операции“."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.tx"));
    // A draft is no accrual yet: the tax's own accounts are still proposed.
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2027"), QStringLiteral("expense"))), QStringLiteral("691"));
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2027"), QStringLiteral("payable"))), QStringLiteral("4541"));
    // The same year is accepted again with posting switched on, because the draft before it did
    // not count as an accrual.
    QVariantMap posted = values;
    posted.insert(QStringLiteral("post"), true);
    r = c.submit(QStringLiteral("taxaccrue:2026"), posted);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Данъкът за 2026 г. е начислен."));
    // The posted accrual's accounts are proposed next time, for its year and the later ones; an earlier year, accrued
    // to none by its end, is offered the tax's own.
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2027"), QStringLiteral("expense"))), QStringLiteral("605"));
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2027"), QStringLiteral("payable"))), QStringLiteral("454"));
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2025"), QStringLiteral("expense"))), QStringLiteral("691"));
    QCOMPARE(value(c.field(QStringLiteral("taxaccrue:2025"), QStringLiteral("payable"))), QStringLiteral("4541"));
    // The form offers the difference between tax due and tax accrued: 1 234,57 less the posted 1
    // 234,57 leaves 0,00.
    QVERIFY(c.forms.form(QStringLiteral("taxaccrue:2026")).value(QStringLiteral("subtitle")).toString().contains(
        QStringLiteral(" за 0,00: ")));
    // With no difference left, repeating the very submission that succeeded is refused, so the tax
    // cannot be booked twice.
    c.refused(QStringLiteral("taxaccrue:2026"), posted, QStringLiteral("Корпоративният данък за 2026 г. вече е начислен."));
}

// Covers the advance payments form: which year's sales it asks for, how blanks are stored, and how
// a saved choice and the booked sales come back when it is reopened.
void TestFormsTax::forecast()
{
    FormCompany c;
    // The sales asked for are those of two years before the form's year: 2026 looks at 2024.
    QCOMPARE(c.field(QStringLiteral("taxforecast:2026"), QStringLiteral("sales")).value(QStringLiteral("label")).toString(),
             QStringLiteral("Нетни приходи от продажби за 2024 г., EUR"));
    QVERIFY(c.forms.form(QStringLiteral("taxforecast:2026")).value(QStringLiteral("subtitle")).toString().contains(
        QStringLiteral("за 2024 г.")));
    QVariantMap r = c.submit(QStringLiteral("taxforecast:2026"), {{QStringLiteral("forecast"), QString()},
                                                                   {QStringLiteral("sales"), QString()},
                                                                   {QStringLiteral("kind"), QStringLiteral("auto")}});
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.ta"));
    // A blank forecast is stored as zero, while blank sales stay NULL. The two must not be merged:
    // NULL leaves room for the figure from the books, which the form shows further down.
    QVERIFY(c.db().scalar(QStringLiteral("SELECT forecast_cents = 0 AND prior_sales_cents IS NULL FROM tax_advances")).toBool());
    c.refused(QStringLiteral("taxforecast:2026"),
              {{QStringLiteral("forecast"), QStringLiteral("x")}, {QStringLiteral("kind"), QStringLiteral("auto")}},
              QStringLiteral("Невалидна сума."));

    // Dated in 2024 on purpose: with the default date in 2026 the sale would fall outside the year
    // whose sales the form shows.
    sale(c.db(), 20000000, QStringLiteral("2024-05-05")); // 200 000,00: quarterly by the thresholds
    // The choice stays "auto" even though the sales now decide the outcome; the form shows what
    // was chosen, not what was worked out from it.
    QCOMPARE(value(c.field(QStringLiteral("taxforecast:2026"), QStringLiteral("kind"))), QStringLiteral("auto"));
    QCOMPARE(value(c.field(QStringLiteral("taxforecast:2026"), QStringLiteral("sales"))),
             QStringLiteral("200\u00a0000,00"));
    // The forecast is typed with a plain space between thousands and shown again with a no-break
    // space, so reading must accept more than the form itself writes.
    r = c.submit(QStringLiteral("taxforecast:2026"), {{QStringLiteral("forecast"), QStringLiteral("10 000,00")},
                                                       {QStringLiteral("sales"), QString()},
                                                       {QStringLiteral("kind"), QStringLiteral("monthly")}});
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Авансовите вноски за 2026 г. са преизчислени."));
    // The second submission for 2026 takes the place of the first: the reopened form shows monthly
    // and 10 000,00, no longer auto and zero.
    QCOMPARE(value(c.field(QStringLiteral("taxforecast:2026"), QStringLiteral("kind"))), QStringLiteral("monthly"));
    QCOMPARE(value(c.field(QStringLiteral("taxforecast:2026"), QStringLiteral("forecast"))),
             QStringLiteral("10\u00a0000,00"));
}

// Marks an account as subject to the expense tax, then checks that a blank account is refused with
// a message that covers both fields.
void TestFormsTax::expenseAccount()
{
    FormCompany c;
    const QVariantMap r = c.submit(QStringLiteral("taxexp:new"), {{QStringLiteral("account"), QStringLiteral("602")},
                                                                 {QStringLiteral("kind"), QStringLiteral("social")}});
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QCOMPARE(r.value(QStringLiteral("message")).toString(), QStringLiteral("Сметка 602 се облага с данък върху разходите."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.te"));
    c.refused(QStringLiteral("taxexp:new"), {{QStringLiteral("account"), QString()}, {QStringLiteral("kind"), QStringLiteral("social")}},
              QStringLiteral("Изберете сметка, по която се осчетоводява, и вида на разходите по нея."));
}

// Records a withholding as a draft after two refusals, then compares the table with the register
// to show that a draft is stored but not yet listed.
void TestFormsTax::withhold()
{
    FormCompany c;
    QCOMPARE(value(c.field(QStringLiteral("withhold:new"), QStringLiteral("partner"))), QStringLiteral("0"));
    // Compared with the application's working date, not with a fixed day, so the test does not
    // depend on when it runs.
    QCOMPARE(value(c.field(QStringLiteral("withhold:new"), QStringLiteral("date"))),
             c.app.workingDate().toString(QStringLiteral("dd.MM.yyyy")));
    // filled() starts from what the form itself proposes and lays these values over it. The date
    // lacks leading zeros and must still be read as 5 May 2026, which the message below confirms.
    QVariantMap values = c.filled(QStringLiteral("withhold:new"), {{QStringLiteral("date"), QStringLiteral("5.5.2026")},
                                                                   {QStringLiteral("gross"), QString()},
                                                                   {QStringLiteral("expense"), QStringLiteral("111")},
                                                                   {QStringLiteral("payable"), QStringLiteral("123")},
                                                                   {QStringLiteral("tax"), QStringLiteral("454")}});
    // One text answers both a missing gross amount and a rate that is not a number, so the two
    // cases are tried in turn with the other field in order.
    const QString refusal = QStringLiteral("Въведете брутната сума и, ако е различна от тази по закона, ставката.");
    c.refused(QStringLiteral("withhold:new"), values, refusal);
    values.insert(QStringLiteral("gross"), QStringLiteral("1000"));
    values.insert(QStringLiteral("rate"), QStringLiteral("пет"));
    c.refused(QStringLiteral("withhold:new"), values, refusal);
    // A blank rate is valid and means the rate set by law, unlike the word refused just before.
    values.insert(QStringLiteral("rate"), QString());
    const QVariantMap r = c.submit(QStringLiteral("withhold:new"), values);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    // The end of the message depends on how the document's date lies to the current period, so it
    // is built with the same helper the forms use.
    QCOMPARE(r.value(QStringLiteral("message")).toString(),
             QStringLiteral("Документът е записан като чернова в „Операции“%1.")
                 .arg(forms::datedIn(QDate(2026, 5, 5), c.app.periodStart())));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.wh"));
    // The legal rate of a dividend; the draft is in the register once posted.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT rate_micros || ' ' || tax_cents FROM withholding")).toString(),
             QStringLiteral("5000000 5000"));
    QVERIFY(ProfitTaxService(c.db(), {}).withholdings(2026, 2).isEmpty());
}

// Each row names a form, one of its account fields and the account expected there. Values must
// follow the order of the columns, whose names and types the QFETCH lines repeat.
void TestFormsTax::suggestedAccounts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("opened"); // the form opens the account on saving, filed in SAF-T as this; "-": it does not
    QTest::newRow("profit tax expense") << "taxaccrue:2026" << "expense" << "691" << "Разходи за данъци от печалбата"
                                        << "expense" << "60605";
    QTest::newRow("profit tax payable") << "taxaccrue:2026" << "payable" << "4541" << "Разчети за корпоративен данък"
                                        << "passive" << "4521";
    // The loan forms only advise: their fields stay blank until the account is added to the chart
    // by hand.
    QTest::newRow("loan principal") << "loan:new" << "principalAccount" << "152" << "Получени дългосрочни заеми"
                                    << "passive" << "-";
    QTest::newRow("loan interest") << "loan:new" << "interestAccount" << "621" << "Разходи за лихви" << "expense" << "-";
    QTest::newRow("deferred expense") << "deferral:new" << "balance" << "490" << "Разходи за бъдещи периоди"
                                      << "active" << "651";
    QTest::newRow("stocktake shortage") << "stockcount:new" << "shortage" << "609" << "Други разходи" << "expense"
                                        << "60909";
    // An empty last column differs from "-": saving does open 709, but the hint names no SAF-T
    // account and ends right after saying so.
    QTest::newRow("stocktake surplus") << "stockcount:new" << "surplus" << "709" << "Други приходи" << "income" << "";
}

// A form whose account the chart of a new company lacks either proposes it and says that saving opens it (with the
// account SAF-T files it under), or says which account of the national chart to add and where; once the account is
// there, the form starts on it and says nothing of it.
void TestFormsTax::suggestedAccounts()
{
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, opened);
    FormCompany c;
    const bool opens = opened != QLatin1String("-");
    // The SAF-T part is completed first and then put in place of %3. For 691 the hint ends with "в
    // SAF-T като 60605."; for an empty `opened` a full stop takes its place.
    const QString hint = opens ? QStringLiteral("Сметка %1 „%2“ я няма в сметкоплана: при запис тя се открива%3")
                                     .arg(code, name,
                                          opened.isEmpty() ? QStringLiteral(".") : QStringLiteral(", в SAF-T като %1.").arg(opened))
                               : QStringLiteral("Добавете сметка %1 „%2“ от националния сметкоплан в „Номенклатури › "
                                                "Сметкоплан“.")
                                     .arg(code, name);
    QCOMPARE(value(c.field(form, field)), opens ? code : QString());
    QVERIFY2(c.forms.form(form).value(QStringLiteral("subtitle")).toString().contains(hint),
             qPrintable(c.forms.form(form).value(QStringLiteral("subtitle")).toString()));
    const QVariantList options = c.field(form, field).value(QStringLiteral("options")).toList();
    // The option marked as new must be present exactly when the form opens the account, so the
    // comparison is with `opens` and covers both kinds of row.
    QCOMPARE(options.contains(QVariant(forms::option(code, QStringLiteral("%1 · %2 (нова)").arg(code, name)))), opens);
    // Adds the account directly, as if it had been entered in the chart. Its parent is the first
    // digit of the code, so 4541 goes under 4.
    c.db().exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, ?)"),
                {code, code.left(1), name, kind});
    // From here both kinds of row behave alike: even a loan form that proposed nothing now starts
    // on the account.
    QCOMPARE(value(c.field(form, field)), code);
    // Looks for this account's hint alone. The subtitle may still speak of another one: with 691
    // added, the accrual form has yet to open 4541.
    QVERIFY(!c.forms.form(form).value(QStringLiteral("subtitle")).toString().contains(hint));
    QVERIFY(!c.field(form, field).value(QStringLiteral("options")).toList().contains(
        QVariant(forms::option(code, QStringLiteral("%1 · %2 (нова)").arg(code, name)))));
}

// One row per kind of deferral. The `opened` text joins three columns of the new account in the
// same order and with the same separator as the query in the test.
void TestFormsTax::deferralOpensItsAccount_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("opened"); // name, kind and parent of the account opened
    QTest::addColumn<QString>("saft");
    QTest::newRow("a cost paid ahead") << "expense" << "602" << "490" << "Разходи за бъдещи периоди · active · 4"
                                       << "651";
    QTest::newRow("an income received ahead") << "income" << "702" << "751"
                                              << "Приходи за бъдещи периоди · passive · 7" << "751";
}

// The kind brings its balance account: a cost paid ahead waits on 490, filed in SAF-T as 651, an income received
// ahead on 751, so that the two never net. Saving on the proposed account that the chart lacks opens it; a refused
// save opens nothing.
void TestFormsTax::deferralOpensItsAccount()
{
    QFETCH(QString, kind);
    QFETCH(QString, result);
    QFETCH(QString, code);
    QFETCH(QString, opened);
    QFETCH(QString, saft);
    FormCompany c;
    const QString key = QStringLiteral("deferral:new");
    QString brought;
    // Each option of the kind field carries a "fills" map of values for other fields. If no option
    // matches the kind, `brought` stays empty and the comparison below fails.
    for (const QVariant &o : c.field(key, QStringLiteral("kind")).value(QStringLiteral("options")).toList()) {
        if (o.toMap().value(QStringLiteral("value")).toString() == kind)
            brought = o.toMap().value(QStringLiteral("fills")).toMap().value(QStringLiteral("balance")).toString();
    }
    QCOMPARE(brought, code);
    // This form keeps one subtitle per kind, so the hint is looked up under the kind being tested.
    const QString subtitle =
        c.forms.form(key).value(QStringLiteral("subtitles")).toMap().value(kind).toString();
    QVERIFY2(subtitle.contains(QStringLiteral("Сметка %1 „").arg(code)), qPrintable(subtitle));
    const QVariantMap filled = c.filled(key, {{QStringLiteral("name"), QStringLiteral("Застраховка")},
                                              {QStringLiteral("kind"), kind},
                                              {QStringLiteral("balance"), brought},
                                              {QStringLiteral("total"), QStringLiteral("1200")},
                                              {QStringLiteral("result"), result}});
    QVariantMap bad = filled;
    // This end date alone makes the save fail; the proposed account is still in the map, so a form
    // that opened it before checking the rest would be caught.
    bad.insert(QStringLiteral("end"), QStringLiteral("01.01.2020"));
    const QVariantMap refused = c.submit(key, bad);
    QVERIFY(!refused.value(QStringLiteral("ok")).toBool());
    // Absence is checked in the widest scope and presence, after the good save, in the postable
    // one: a refusal must leave no account at all, a success one that can take entries.
    QVERIFY(!accountExists(c.db(), code, AccountScope::Any));

    const QVariantMap r = c.submit(key, filled);
    QVERIFY2(r.value(QStringLiteral("ok")).toBool(), qPrintable(r.value(QStringLiteral("error")).toString()));
    QVERIFY(accountExists(c.db(), code, AccountScope::Postable));
    // In SQL, joining with a NULL gives NULL, so a missing parent would fail the comparison too.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT name || ' · ' || kind || ' · ' || parent_code FROM accounts "
                                          "WHERE code = ?"), {code}).toString(),
             opened);
    QCOMPARE(SaftService(c.db(), {}).accountOf(code), saft);
    // A single deferral shows that the refused save left none behind either.
    QCOMPARE(DeferralService(c.db(), {}).list(false).size(), 1);
}

// The profit tax booked on the proposed 691 and 4541 that the chart lacks opens both, filed in SAF-T as the agency's
// 60605 and 4521, not as its 691 of credit exposures and 454 of personal income tax. Revenue 12 345,67: Дт 691 /
// Кт 4541 1 234,57.
void TestFormsTax::taxAccrualOpensItsAccounts()
{
    FormCompany c;
    sale(c.db(), 1234567);
    const QString key = QStringLiteral("taxaccrue:2026");
    // Nothing is overridden, so the accounts submitted are the very ones the form proposes.
    QVariantMap filled = c.filled(key, {});
    filled.insert(QStringLiteral("post"), true);
    c.accepted(key, filled, QStringLiteral("Данъкът за 2026 г. е начислен."));
    // group_concat would join several entries with commas, so equality also proves that exactly
    // one entry debits 691.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents) "
                                          "FROM entries WHERE debit_code = '691'"))
                 .toString(),
             QStringLiteral("691/4541 123457"));
    QCOMPARE(SaftService(c.db(), {}).accountOf(QStringLiteral("691")), QStringLiteral("60605"));
    QCOMPARE(SaftService(c.db(), {}).accountOf(QStringLiteral("4541")), QStringLiteral("4521"));
}

// Runs the tests without a graphical application, which suffices because forms are handled here as
// maps. The .moc include below is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_GUILESS_MAIN(TestFormsTax)
#include "tst_forms_tax.moc"
