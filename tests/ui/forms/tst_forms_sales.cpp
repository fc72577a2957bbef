/*
 * Tests the sales forms (claims on open items, late interest, payment approval, notes and
 * set-offs) against a company with real documents and entries. A test builds a ClaimCompany, puts
 * open items or posted documents into its database, reads the form, submits it, and compares
 * entries, open items and messages with amounts worked out by hand. Amounts are held in cents.
 * Items are named "item:<id>" when they come from open_items and "doc:<id>" when they come from a
 * document, and a form key puts its own prefix before that name. Order matters throughout: a
 * payment has to be posted before the credit note that turns it into money to give back.
 */
#include "formfixture.h"

#include "core/datetext.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "services/bank.h"
#include "services/documents.h"
#include "services/settlements.h"
#include "services/receivables.h"
#include "ui/forms/formkit.h"
#include "views/letters.h"
#include "views/salesviews.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The form fixture with one partner, Алфа, already in it, and the helpers to give that partner
// open items and to find accounts in the chart.
struct ClaimCompany : FormCompany {
    // The id of Алфа, set by the constructor; the documents and open items of the tests are booked
    // on it unless a test adds another partner.
    qint64 partnerId = 0;

    ClaimCompany()
    {
        partnerId = db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа')")).lastInsertId().toLongLong();
    }

    // An opening item of 100.00, or of the given euro and currency amounts, due 60 days before the working date,
    // on 411 or 401.
    QString item(const QString &account, qint64 cents = 10000, const QVariant &currency = {}, const QVariant &fx = {})
    {
        // The due date hangs on the application's working date, not on the calendar, so an item is
        // 60 days late whenever the tests run; the document date is ten days earlier still.
        const QDate due = app.workingDate().addDays(-60);
        // The default QVariants are bound as NULL, which leaves currency and fx_amount_cents empty
        // for an item in euro. An item in currency needs both.
        const qint64 id = db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                   "due_date, amount_cents, currency, fx_amount_cents) "
                                                   "VALUES (?, ?, 'F-7', ?, ?, ?, ?, ?)"),
                                    {partnerId, account, isoDate(due.addDays(-10)), isoDate(due), cents, currency, fx})
                              .lastInsertId()
                              .toLongLong();
        // The item's name as the forms know it: callers put "claim:" before it, and setOffWords()
        // cuts the first five characters off to get the id.
        return QStringLiteral("item:%1").arg(id);
    }

    // A postable account whose code begins with the prefix.
    QString postable(const QString &prefix) const
    {
        // Codes are compared as text and the lowest one wins, so the result depends on the
        // fixture's chart. Groups and inactive accounts are passed over. With no match the result
        // is an empty string, not an error.
        return db().scalar(QStringLiteral("SELECT code FROM accounts WHERE kind <> 'group' AND active = 1 "
                                          "AND code LIKE ? || '%' ORDER BY code LIMIT 1"),
                           {prefix})
            .toString();
    }
};

} // namespace

// The slots ending in _data fill the table of the test with the same name; the others run once.
class TestFormsSales : public QObject {
    Q_OBJECT

private slots:
    void claimForms();
    void claimConditionsBeforeTheLimitation();
    void claimSubmit();
    void claimOpensItsAccounts();
    void claimInCurrency_data();
    void claimInCurrency();
    void interest();
    void interestSubtitle_data();
    void interestSubtitle();
    void approval();
    void usualAccounts_data();
    void usualAccounts();
    void setOff();
    void noteAfterWriteOff();
    void setOffWords();
    void unmatchedPaymentSetOff();
};

void TestFormsSales::claimForms()
{
    ClaimCompany c;
    const QString receivable = c.item(QStringLiteral("411"));
    const QString payable = c.item(QStringLiteral("401"));
    // A receivable can be claimed in part and against an allowance; a payable is only written off.
    QVERIFY(c.fieldKeys(QStringLiteral("claim:") + receivable).contains(QStringLiteral("allowance")));
    const QVariantMap amount = c.field(QStringLiteral("claim:") + receivable, QStringLiteral("amount"));
    // The proposal is the whole rest: 10 000 cents shown as 100,00.
    QCOMPARE(amount.value(QStringLiteral("value")), QVariant(QStringLiteral("100,00")));
    // The amount is named by what is done: the impairment's, or the write-off's.
    QCOMPARE(amount.value(QStringLiteral("label")), QVariant(QStringLiteral("Сума на обезценката, EUR")));
    // The label follows another field: labelBy names the field "what", and labels holds the text
    // for its value, here "writeoff".
    QCOMPARE(amount.value(QStringLiteral("labelBy")), QVariant(QStringLiteral("what")));
    QCOMPARE(amount.value(QStringLiteral("labels")).toMap().value(QStringLiteral("writeoff")),
             QVariant(QStringLiteral("Сума на отписването, EUR")));
    const QStringList payableKeys = c.fieldKeys(QStringLiteral("claim:") + payable);
    QVERIFY(!payableKeys.contains(QStringLiteral("amount")) && !payableKeys.contains(QStringLiteral("allowance")));
    // An item that does not exist gives a form with no fields, so there is nothing to submit.
    QCOMPARE(c.forms.form(QStringLiteral("claim:item:999")).value(QStringLiteral("fields")).toList().size(), 0);

    // The form starts on the working day and proposes the conditions of чл. 37 ЗКПО once five years have run
    // since the due date: from the day after its fifth anniversary.
    const QDate workingDay = std::min(QDate::currentDate(), c.app.periodEnd());
    // The expected day is the earlier of today and the period's end, worked out here by itself, so
    // that the form's date is checked and not merely repeated.
    QCOMPARE(c.field(QStringLiteral("claim:") + receivable, QStringLiteral("date")).value(QStringLiteral("value")),
             QVariant(workingDay.toString(QStringLiteral("dd.MM.yyyy"))));
    // An item 60 days late is far from five years, so the switch starts off.
    QCOMPARE(c.field(QStringLiteral("claim:") + receivable, QStringLiteral("conditions")).value(QStringLiteral("value")),
             QVariant(false));
    // The first day on which the switch is proposed. For a working day of 31.03.2026 the item is
    // due 30.03.2021; its fifth anniversary is 30.03.2026, and the day after that is the working
    // day itself.
    const qint64 old = c.db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                  "due_date, amount_cents) VALUES (?, '411', 'F-1', ?, ?, 10000)"),
                                   {c.partnerId, isoDate(workingDay.addYears(-5).addDays(-30)),
                                    isoDate(workingDay.addYears(-5).addDays(-1))})
                           .lastInsertId()
                           .toLongLong();
    QCOMPARE(c.field(QStringLiteral("claim:item:%1").arg(old), QStringLiteral("conditions")).value(QStringLiteral("value")),
             QVariant(true));

    // An item keyed ahead, dated after the working day: the form proposes the item's own day, which it accepts.
    const QDate ahead = workingDay.addDays(10);
    // Document date and due date both lie ahead, so the working day would come before the document
    // exists.
    const qint64 later = c.db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                    "due_date, amount_cents) VALUES (?, '411', 'F-2', ?, ?, 10000)"),
                                     {c.partnerId, isoDate(ahead), isoDate(ahead.addDays(30))})
                             .lastInsertId()
                             .toLongLong();
    const QString laterForm = QStringLiteral("claim:item:%1").arg(later);
    QCOMPARE(c.field(laterForm, QStringLiteral("date")).value(QStringLiteral("value")), QVariant(dateText(ahead)));
    // Submitted exactly as proposed, which makes it an impairment saved as a draft. The %1 is what
    // datedIn() says for the document's date and the period's start; taking it from the same
    // function keeps the message right on whatever day the test runs.
    c.accepted(laterForm, c.filled(laterForm),
               QStringLiteral("Обезценката по F-2 е записана%1. Документът е чернова в „Операции“.")
                   .arg(forms::datedIn(ahead, c.app.periodStart())));
}

// Before the limitation of five years has run the switch names its last day and the day it runs from; ticked, it is
// refused before the shortest limitation has run: an item due 31.01.2091 ends on 31.01.2096, at the earliest on
// Monday 01.02.2094 (31.01.2094 is a Sunday), and is written off on the conditions from 02.02.2094.
void TestFormsSales::claimConditionsBeforeTheLimitation()
{
    // The dates are fixed in 2091 so that neither limitation has run, whatever the day of the
    // test. Unlike the three-year end, the five-year end needs no shift: 31.01.2094 is a Sunday,
    // and 730 days later 31.01.2096 is a Tuesday.
    ClaimCompany c;
    const qint64 id = c.db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                 "due_date, amount_cents) VALUES (?, '411', 'F-9', '2091-01-01', "
                                                 "'2091-01-31', 10000)"),
                                  {c.partnerId})
                          .lastInsertId()
                          .toLongLong();
    const QString form = QStringLiteral("claim:item:%1").arg(id);
    const QVariantMap box = c.field(form, QStringLiteral("conditions"));
    // Not ticked by the form, so the refusal below needs the switch set by hand.
    QCOMPARE(box.value(QStringLiteral("value")), QVariant(false));
    QCOMPARE(box.value(QStringLiteral("label")).toString(),
             QStringLiteral("При отписване: условията на чл. 37 ЗКПО са налице (давността изтича на 31.01.2096: "
                            "от 01.02.2096)"));
    // A valid expense account is given so that the refusal can come from the limitation and not
    // from a missing account.
    const QString expense = c.postable(QStringLiteral("6"));
    // The date is left as proposed. The item is dated after the working day, so that is its own
    // day, 01.01.2091, as claimForms() shows; it lies before 02.02.2094, hence the refusal.
    c.refused(form,
              c.filled(form, {{QStringLiteral("what"), QStringLiteral("writeoff")},
                              {QStringLiteral("debit"), expense},
                              {QStringLiteral("conditions"), true}}),
              QStringLiteral("Давността по F-9 изтича най-рано на 01.02.2094 (тригодишната по чл. 111 ЗЗД): вземането "
                             "се отписва при условията на чл. 37 ЗКПО от 02.02.2094, а дотогава — без тях."));
}

void TestFormsSales::claimSubmit()
{
    ClaimCompany c;
    const QString key = c.item(QStringLiteral("411"));
    const QString form = QStringLiteral("claim:") + key;
    // The refused submissions and the accepted one use the same item: a refusal has to leave its
    // rest at 100,00, or the later messages would not match.
    c.refused(form, c.filled(form, {{QStringLiteral("date"), QStringLiteral("31.02.2026")}}),
              QStringLiteral("Невалидна дата."));
    c.refused(form, c.filled(form, {{QStringLiteral("amount"), QStringLiteral("abc")}}), QStringLiteral("Невалидна сума."));

    const QString expense = c.postable(QStringLiteral("6"));
    // Without an expense account in the chart the write-offs below would fail for a reason that
    // has nothing to do with the claim, so the test stops here.
    QVERIFY(!expense.isEmpty());
    // A write-off closes the whole rest, never a part of it.
    c.refused(form,
              c.filled(form, {{QStringLiteral("what"), QStringLiteral("writeoff")},
                              {QStringLiteral("debit"), expense},
                              {QStringLiteral("amount"), QStringLiteral("40,00")}}),
              QStringLiteral("Отписва се целият остатък от 100,00 EUR; за част от вземането изберете „Обезценка“."));
    // The amount is not changed this time: filled() sends the 100,00 the form proposes, which is
    // the whole rest. With "post" ticked the message does not speak of a draft.
    c.accepted(form,
               c.filled(form, {{QStringLiteral("what"), QStringLiteral("writeoff")},
                               {QStringLiteral("debit"), expense},
                               {QStringLiteral("post"), true}}),
               QStringLiteral("Вземането по F-7 е отписано%1.").arg(forms::datedIn(c.app.workingDate(), c.app.periodStart())));
    // Exactly one entry, expense against 411, for the full 10 000 cents: a count of 0 would mean
    // nothing was booked, and 2 that it was booked twice.
    QVERIFY(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE debit_code = ? AND credit_code = '411' "
                                         "AND amount_cents = 10000"),
                          {expense})
                .toLongLong()
            == 1);
    // The item is settled: the form only closes now.
    QCOMPARE(c.fieldKeys(form), QStringList());
}

// A new company's chart has none of the accounts of an impairment: the form proposes the other expenses, an
// allowance on 491 and the other incomes, and its document opens them, the allowance filed in SAF-T as the agency's
// 251; a refused one opens none.
void TestFormsSales::claimOpensItsAccounts()
{
    ClaimCompany c;
    const QString form = QStringLiteral("claim:") + c.item(QStringLiteral("411"));
    // Taken once, before anything is submitted, and sent unchanged after the refused attempt, so
    // what is accepted is just what the form proposed.
    const QVariantMap values = c.filled(form);
    QCOMPARE(values.value(QStringLiteral("debit")).toString(), QStringLiteral("609"));
    QCOMPARE(values.value(QStringLiteral("allowance")).toString(), QStringLiteral("491"));
    QCOMPARE(values.value(QStringLiteral("income")).toString(), QStringLiteral("709"));
    QVERIFY(c.forms.form(form).value(QStringLiteral("subtitle")).toString().contains(
        QStringLiteral("Сметка 491 „Обезценка на вземания“ я няма в сметкоплана: при запис тя се открива, в SAF-T като "
                       "251.")));
    // One cent over the rest is enough: 100,01 against 100,00.
    c.refused(form, c.filled(form, {{QStringLiteral("amount"), QStringLiteral("100,01")}}),
              QStringLiteral("Обезценката е до остатъка по вземането: 100,00 EUR."));
    c.accepted(form, values,
               QStringLiteral("Обезценката по F-7 е записана%1. Документът е чернова в „Операции“.")
                   .arg(forms::datedIn(c.app.workingDate(), c.app.periodStart())));
    // The three accounts are read as one string, so that one compare covers both that they exist
    // and their kinds: the allowance is passive, 609 an expense and 709 an income.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT group_concat(code || ' ' || kind, ', ') FROM (SELECT code, kind FROM "
                                          "accounts WHERE code IN ('491', '609', '709') ORDER BY code)"))
                 .toString(),
             QStringLiteral("491 passive, 609 expense, 709 income"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT saft_code FROM saft_accounts WHERE account_code = '491'")).toString(),
             QStringLiteral("251"));
}

// The "line" column is the entry as text: debit/credit, euro cents, currency, currency cents. A
// receivable leaves by a credit of 411 against the expense, a payable by a debit of 401 against
// the income. The message is the beginning, to which the test adds the date and the full stop.
void TestFormsSales::claimInCurrency_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("receivable") << "411" << "609/411 92593 USD 100000" << "Вземането по F-7 е отписано";
    QTest::newRow("payable") << "401" << "401/709 92593 USD 100000" << "Задължението по F-7 е отписано";
}

// 1 000,00 USD carried at 925,93 EUR, written off with the values the form proposes: the line of the partner account
// takes off the dollars, and the item is closed in both.
void TestFormsSales::claimInCurrency()
{
    QFETCH(QString, account);
    QFETCH(QString, line);
    QFETCH(QString, message);
    ClaimCompany c;
    // 92 593 cents are 925,93 EUR and 100 000 cents are 1 000,00 USD. Both are given, since the
    // write-off has to clear the two amounts together.
    const QString form = QStringLiteral("claim:") + c.item(account, 92593, QStringLiteral("USD"), 100000);
    // The account on the other side is not chosen here: 609 or 709 in the expected line is the
    // form's own proposal.
    c.accepted(form, c.filled(form, {{QStringLiteral("what"), QStringLiteral("writeoff")}, {QStringLiteral("post"), true}}),
               message + forms::datedIn(c.app.workingDate(), c.app.periodStart()) + QLatin1Char('.'));
    // The bound account is looked for in the two columns at once, so the same query finds the
    // entry whether 411 is credited or 401 debited.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT debit_code || '/' || credit_code || ' ' || amount_cents || ' ' || "
                                          "currency || ' ' || fx_amount_cents FROM entries WHERE ? IN (debit_code, "
                                          "credit_code)"),
                           {account})
                 .toString(),
             line);
    // No fields left means the item counts as settled. A line that took off the euro and left the
    // dollars would keep it open.
    QCOMPARE(c.fieldKeys(form), QStringList());
}

void TestFormsSales::interest()
{
    ClaimCompany c;
    // The name of the item is not needed: the interest form is opened for the partner and finds
    // what is overdue by itself.
    c.item(QStringLiteral("411"));
    const QString form = QStringLiteral("interest:%1").arg(c.partnerId);
    // Rate and day basis are valid from 2000 on, so they cover the days charged whatever period
    // the fixture is in.
    c.db().exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                               "('interest.late_rate', '2000-01-01', '10'), ('interest.day_basis', '2000-01-01', '360')"));
    // An income account is picked from the chart and sent explicitly, because the form leaves the
    // field empty when the chart has none of the usual ones.
    const QString income = c.postable(QStringLiteral("7"));
    c.refused(form, c.filled(form, {{QStringLiteral("to"), QStringLiteral("вчера")}}), QStringLiteral("Невалидна дата."));
    // 100.00 × 60 days × 10 % / 360 = 1.666… EUR, to the working date the form proposes.
    QCOMPARE(c.field(form, QStringLiteral("to")).value(QStringLiteral("value")).toString(),
             forms::dateText(c.app.workingDate()));
    // 1.666… is rounded to 1,67. Just the beginning of the subtitle is compared.
    QVERIFY(c.forms.form(form).value(QStringLiteral("subtitle")).toString().startsWith(QStringLiteral("Алфа · 1,67 EUR")));
    const QVariantMap r = c.accepted(form, c.filled(form, {{QStringLiteral("account"), income}}),
                                     QStringLiteral("Ордерът за лихвата е записан като чернова в „Операции“%1.")
                                         .arg(forms::datedIn(c.app.workingDate(), c.app.periodStart())));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("sales.int"));
    // The sum of the notes is the 1,67 the subtitle promised, in cents: the figure shown and the
    // figure charged have to agree.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT SUM(amount_cents) FROM interest_notes")).toLongLong(), 167);
}

// The three rows share one history and differ in what was paid on 15.10, with the give-back
// sentence expected in those where something was paid.
void TestFormsSales::interestSubtitle_data()
{
    QTest::addColumn<qint64>("paid"); // paid on 15.10.2025, keyed after October was charged
    QTest::addColumn<QString>("subtitle");
    const QString charged = QStringLiteral("Алфа · %1 EUR към 30.11.2025. Създава се мемориален ордер Дт 411 / Кт "
                                           "сметката за прихода; начислените дни не се начисляват втори път.");
    const QString givenBack = QStringLiteral(" Начисленото в повече (по плащане, прихващане или отписване, въведено "
                                             "след начисляването, по кредитно известие или по сторнирана фактура) се "
                                             "връща по сметката, по която е начислено (Дт сметката / Кт 411); по "
                                             "вземане във валута се връща само при сторнирана или кредитирана изцяло "
                                             "фактура.");
    // 100,00 due 30.09.2025 at 10 % / 360, October charged: November's 30 days owe 0,83.
    QTest::newRow("no give-back") << qint64(0) << charged.arg(QStringLiteral("0,83"));
    // 100,00 paid on 15.10: 01.10–14.10 owe 0,39 of October's 0,86, so 0,47 is given back.
    QTest::newRow("a give-back") << qint64(10000) << charged.arg(QStringLiteral("\u22120,47")) + givenBack;
    // 40,00 paid on 15.10: October owes 14 days on 100,00 and 17 on 60,00, 0,67 of its 0,86, so 0,19 is given
    // back; November's 30 days on 60,00 owe 0,50: the run nets 0,31.
    QTest::newRow("a give-back beside new days") << qint64(4000) << charged.arg(QStringLiteral("0,31")) + givenBack;
}

// The form tells how interest charged too much is given back only when its run gives some back.
void TestFormsSales::interestSubtitle()
{
    QFETCH(qint64, paid);
    QFETCH(QString, subtitle);
    ClaimCompany c;
    // The current period 11.2025: the working date is its last day.
    c.db().exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2025, 11)"));
    // The period was written straight into the table, so the application has to read it again;
    // until then its working date is that of the old period.
    c.app.refresh();
    // Checked before anything is charged: the amounts in the table hold for 30 November and for no
    // other day.
    QCOMPARE(c.app.workingDate(), QDate(2025, 11, 30));
    // At 10 % on 360 days, 100,00 earns 100 × 0.10 / 360 = 0,0278 a day; the 31 days of October
    // make 0,86.
    c.db().exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                               "('interest.late_rate', '2000-01-01', '10'), ('interest.day_basis', '2000-01-01', '360')"));
    // Due on 30.09.2025, so October is the first month that bears interest, counted from its first
    // day.
    const qint64 item = c.db().exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, "
                                                   "due_date, amount_cents) VALUES (?, '411', 'F-7', '2025-09-01', "
                                                   "'2025-09-30', 10000)"),
                                    {c.partnerId})
                            .lastInsertId()
                            .toLongLong();
    const ReceivablesService service{c.db(), c.app.userName()};
    // October has to be charged before the payment of 15.10 is keyed. The other way round the
    // charge would already reckon with the payment, and there would be nothing to give back.
    QCOMPARE(service.chargeInterest(c.partnerId, QDate(2025, 10, 31), c.postable(QStringLiteral("7")), true).error,
             QString());
    // The row with nothing paid goes without a bank document.
    if (paid != 0) {
        DocumentInput bank;
        bank.typeCode = QStringLiteral("БИ");
        bank.date = QDate(2025, 10, 15);
        bank.partnerId = c.partnerId;
        // The settlement ties the payment to the open item, and the entry line below books the
        // same amount on 411. The two have to match, or the item and the account would tell
        // different sums.
        SettlementInput settled;
        settled.key = QStringLiteral("item:%1").arg(item);
        settled.amount = Money{paid};
        bank.settlements = {settled};
        EntryLine line;
        line.debit = c.postable(QStringLiteral("503"));
        line.credit = QStringLiteral("411");
        line.amount = Money{paid};
        line.partnerId = c.partnerId;
        DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
        QCOMPARE(documents.saveLines(bank, {line}, true).error, QString());
    }
    // The form is opened and not submitted: its subtitle already holds the outcome of the run it
    // would make.
    QCOMPARE(c.forms.form(QStringLiteral("interest:%1").arg(c.partnerId)).value(QStringLiteral("subtitle")).toString(),
             subtitle);
}

// One form holds the setting for the whole company, so its key has no id, and a second submission
// replaces what the first one saved.
void TestFormsSales::approval()
{
    ClaimCompany c;
    // The number of levels is valid, so the refusal is about the amount.
    c.refused(QStringLiteral("payapproval"), {{QStringLiteral("levels"), QStringLiteral("2")}, {QStringLiteral("from"), QStringLiteral("abc")}},
              QStringLiteral("Невалидна сума."));
    // The amount is typed with an ordinary blank and a decimal comma. It is stored as 100 000
    // cents and shown again with a no-break space between the thousands.
    c.accepted(QStringLiteral("payapproval"),
               {{QStringLiteral("levels"), QStringLiteral("2")}, {QStringLiteral("from"), QStringLiteral("1 000,00")}},
               QStringLiteral("Одобрението на плащанията е записано."));
    // Made before the second submission and asked again after it: the 0 at the end shows that the
    // levels are read anew on each call and not kept in the service.
    const ReceivablesService service{c.db(), {}};
    QCOMPARE(service.approvalLevels(), 2);
    QCOMPARE(service.secondLevelFrom(), std::optional<Money>(Money{100000}));
    QCOMPARE(c.field(QStringLiteral("payapproval"), QStringLiteral("from")).value(QStringLiteral("value")).toString(),
             QStringLiteral("1\u00A0000,00"));
    // A level that is no number is not refused: it is saved as 0.
    c.accepted(QStringLiteral("payapproval"), {{QStringLiteral("levels"), QStringLiteral("x")}},
               QStringLiteral("Одобрението на плащанията е записано."));
    QCOMPARE(service.approvalLevels(), 0);
}

// The withholding, claim, interest and customs forms propose the chart's usual accounts, and leave the field empty
// when the chart has none.
void TestFormsSales::usualAccounts_data()
{
    // A row adds the accounts in "added" to the chart, opens the form and expects "code" in the
    // field. Where "added" is empty, the form meets the chart as the fixture gives it. The claim
    // rows need an open item, which the test makes on the account named after the colon.
    QTest::addColumn<QString>("form"); // "claim:411" and "claim:401": the claim of an open item on that account
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("added"); // accounts added to the chart, "code name kind" by ";"
    QTest::addColumn<QString>("code");
    // Both accounts are in the chart, and the one for interest comes before the other incomes; the
    // next row takes 721 away and 709 is proposed.
    QTest::newRow("interest income") << "interest" << "account" << "721 Приходи от лихви income;709 Други приходи income"
                                     << "721";
    QTest::newRow("interest, other incomes") << "interest" << "account" << "709 Други приходи income" << "709";
    QTest::newRow("interest, no income") << "interest" << "account" << "" << "";
    QTest::newRow("impairment's expense") << "claim:411" << "debit" << "609 Други разходи expense" << "609";
    // An account below 491 that the chart already has is proposed in place of 491 itself, so no
    // second allowance account is opened beside it.
    QTest::newRow("impairment account") << "claim:411" << "allowance" << "4911 Обезценка на вземания passive"
                                        << "4911";
    QTest::newRow("impairment recovered") << "claim:411" << "income" << "709 Други приходи income" << "709";
    QTest::newRow("payable written off") << "claim:401" << "account" << "709 Други приходи income" << "709";
    // Accounts the chart lacks are proposed all the same: the document opens them.
    QTest::newRow("impairment's expense, none") << "claim:411" << "debit" << "" << "609";
    QTest::newRow("impairment account, none") << "claim:411" << "allowance" << "" << "491";
    QTest::newRow("payable written off, none") << "claim:401" << "account" << "" << "709";
    QTest::newRow("dividend's reserve") << "withhold" << "expense"
                                        << "122 Неразпределена печалба от минали години active_passive" << "122";
    QTest::newRow("dividend payable") << "withhold" << "payable" << "425 Разчети с участници passive" << "425";
    // Unlike the claims, this form does not propose an account that is missing: the field stays
    // empty.
    QTest::newRow("no partners' account") << "withhold" << "payable" << "" << "";
    QTest::newRow("tax withheld") << "withhold" << "tax" << "" << "454";
    QTest::newRow("customs") << "customs" << "payable" << "" << "401";
}

void TestFormsSales::usualAccounts()
{
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, added);
    ClaimCompany c;
    // SkipEmptyParts matters for the rows that add nothing: without it an empty "added" would give
    // one empty part and an account without a code.
    for (const QString &account : added.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The first word is the code, the last the kind, and what lies between is the name, which
        // may hold blanks: "709 Други приходи income" has four parts, and mid(1, 2) gives "Други
        // приходи".
        const QStringList parts = account.split(QLatin1Char(' '));
        c.db().exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                    {parts.first(), parts.mid(1, parts.size() - 2).join(QLatin1Char(' ')), parts.last()});
    }
    // The short name in the table becomes a real form key: "claim:411" loses its six leading
    // characters, an item is made on 411, and the key is then "claim:item:<id>". Interest takes
    // the partner's id, and the other forms open as new.
    if (form.startsWith(QLatin1String("claim:")))
        form = QStringLiteral("claim:") + c.item(form.mid(6));
    else if (form == QLatin1String("interest"))
        form = QStringLiteral("interest:%1").arg(c.partnerId);
    else
        form += QStringLiteral(":new");
    // QTEST compares with the column "code" of the current row, which is why that column is not
    // fetched above.
    QTEST(c.field(form, field).value(QStringLiteral("value")).toString(), "code");
}

// An invoice of 100,00 + 20,00 paid and then credited whole: its 120,00 are set off from the form against the
// customer's next invoice of 50,00 + 10,00, which has nothing left to pay.
void TestFormsSales::setOff()
{
    ClaimCompany c;
    DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
    const QDate day = c.app.workingDate();
    // Saves and posts an invoice for the given base and returns its id. The tax of 20 % comes on
    // top, so 10000 leaves 12 000 cents to pay.
    const auto sale = [&](qint64 base) {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = day;
        in.partnerId = c.partnerId;
        in.posting.account = QStringLiteral("702");
        in.posting.base = Money{base};
        const OpResult r = documents.save(in, true);
        // QVERIFY and QCOMPARE leave by a plain return, which a lambda that returns an id cannot
        // do, so a failed save ends the run with the service's message.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    };
    const qint64 paid = sale(10000);
    DocumentInput bank;
    bank.typeCode = QStringLiteral("БИ");
    bank.date = day;
    bank.partnerId = c.partnerId;
    SettlementInput settled;
    // An invoice is settled under its document's name, "doc:<id>"; an opening item would be
    // "item:<id>".
    settled.key = QStringLiteral("doc:%1").arg(paid);
    settled.amount = Money{12000};
    bank.settlements = {settled};
    EntryLine line;
    line.debit = c.postable(QStringLiteral("503"));
    line.credit = QStringLiteral("411");
    line.amount = Money{12000};
    line.partnerId = c.partnerId;
    // The payment carries the settlement and its entry together, 12 000 cents in each, and is
    // posted at once.
    QCOMPARE(documents.saveLines(bank, {line}, true).error, QString());
    const QString form = QStringLiteral("setoff:doc:%1").arg(paid);
    // Paid exactly, 120,00 of 120,00: nothing is left over, so there is nothing to set off yet.
    QCOMPARE(c.forms.form(form).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("по позицията няма сума за прихващане в евро"));
    // The credit note takes the invoice down to nothing while the 120,00 stay paid, and that
    // payment becomes the sum to give back.
    QVERIFY(documents.creditNote(paid, day, QStringLiteral("Грешка във фактурата")).ok());
    QVERIFY(c.forms.form(form).value(QStringLiteral("subtitle")).toString().startsWith(
        QStringLiteral("за връщане на клиента 120,00 EUR · Алфа няма друга неплатена позиция")));

    // Made only now, since the subtitle above has to say that Алфа has no other unpaid item.
    const qint64 next = sale(5000);
    const QVariantList targets = c.field(form, QStringLiteral("item")).value(QStringLiteral("options")).toList();
    // One target: the new invoice is offered, and the credited one does not offer itself.
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets.first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("doc:%1").arg(next));
    c.accepted(form, c.filled(form), QStringLiteral("Прихващането е записано."));
    const SettlementService settlements{c.db()};
    // The new invoice of 50,00 + 10,00 is paid in full. The 60,00 come off what the first one had
    // as paid, 120,00 − 60,00, so 60,00 are still to be given back.
    QCOMPARE(settlements.item(QStringLiteral("doc:%1").arg(next))->paid, Money{6000});
    QCOMPARE(settlements.item(QStringLiteral("doc:%1").arg(paid))->paid, Money{6000});
}

// A written-off invoice takes no credit note: the form says so before it opens; a debit note still opens.
void TestFormsSales::noteAfterWriteOff()
{
    ClaimCompany c;
    DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
    DocumentInput in;
    in.typeCode = QStringLiteral("ФА");
    in.date = c.app.workingDate();
    in.partnerId = c.partnerId;
    in.posting.account = QStringLiteral("702");
    in.posting.base = Money{10000};
    const OpResult sale = documents.save(in, true);
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    // The write-off goes through the service and not the claim form, since the test is about the
    // notes. It has to succeed first, or the credit note would rightly open.
    const OpResult written = ReceivablesService{c.db(), c.app.userName()}.writeOff(
        QStringLiteral("doc:%1").arg(sale.id), c.app.workingDate(), c.postable(QStringLiteral("6")), true, false);
    QVERIFY2(written.ok(), qPrintable(written.error));
    const QVariantMap credit = c.forms.form(QStringLiteral("note:credit:%1").arg(sale.id));
    QVERIFY(!credit.contains(QStringLiteral("fields")));
    // The text goes on with the invoice's number, which the program gives, so its fixed beginning
    // is what is compared; the whole text is printed when the check fails.
    QVERIFY2(credit.value(QStringLiteral("refusal")).toString().startsWith(QStringLiteral("Вземането по ФА ")),
             qPrintable(credit.value(QStringLiteral("refusal")).toString()));
    QVERIFY(c.forms.form(QStringLiteral("note:debit:%1").arg(sale.id)).contains(QStringLiteral("fields")));
}

// The set-off names every item one way, an item carried over from before the books as the invoice of its number;
// a supplier's credit with nothing to set it off against comes back by a receipt that credits 401, a customer's by
// a payment that debits 411.
void TestFormsSales::setOffWords()
{
    ClaimCompany c;
    DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
    const QDate day = c.app.workingDate();
    // Sales and purchases go through the same steps and differ in type, account and number. A sale
    // passes an empty number and gets one when it is saved; a purchase brings the supplier's.
    const auto invoice = [&](const QString &type, const QString &account, qint64 base, const QString &number) {
        DocumentInput in;
        in.typeCode = type;
        in.date = day;
        in.number = number;
        in.partnerId = c.partnerId;
        in.posting.account = account;
        in.posting.base = Money{base};
        const OpResult r = documents.save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    };
    // 100,00 + 20,00 paid on each side, then credited whole: 120,00 overpaid on each.
    const auto paidBack = [&](qint64 id, const QString &debit, const QString &credit) {
        DocumentInput bank;
        bank.typeCode = QStringLiteral("БИ");
        bank.date = day;
        bank.partnerId = c.partnerId;
        SettlementInput settled;
        settled.key = QStringLiteral("doc:%1").arg(id);
        settled.amount = Money{12000};
        bank.settlements = {settled};
        EntryLine line;
        line.debit = debit;
        line.credit = credit;
        line.amount = Money{12000};
        line.partnerId = c.partnerId;
        // A failed check leaves this lambda and not the test, so the steps after it still run and
        // may report errors that follow from the first.
        QCOMPARE(documents.saveLines(bank, {line}, true).error, QString());
    };
    const qint64 sold = invoice(QStringLiteral("ФА"), QStringLiteral("702"), 10000, {});
    paidBack(sold, c.postable(QStringLiteral("503")), QStringLiteral("411"));
    // Payment first, then the credit note for the whole invoice: that order is what leaves 120,00
    // to give back.
    QVERIFY(documents.creditNote(sold, day, QStringLiteral("Грешка във фактурата")).ok());
    const qint64 bought = invoice(QStringLiteral("ФП"), QStringLiteral("602"), 10000, QStringLiteral("Д-15"));
    paidBack(bought, QStringLiteral("401"), c.postable(QStringLiteral("503")));
    // The supplier's credit note for the whole base of 100,00, entered under the supplier's own
    // number; it does on 401 what creditNote() did on 411.
    ReceivedNote note;
    note.number = QStringLiteral("КИ-15");
    note.issued = day;
    note.received = day;
    note.base = Money{10000};
    note.reason = QStringLiteral("върната стока");
    QCOMPARE(documents.receivedNote(bought, note).error, QString());

    const auto subtitle = [&](qint64 id) {
        return c.forms.form(QStringLiteral("setoff:doc:%1").arg(id)).value(QStringLiteral("subtitle")).toString();
    };
    // Both subtitles are read before another item is added, as they have to say that nothing else
    // is unpaid.
    QCOMPARE(subtitle(sold), QStringLiteral("за връщане на клиента 120,00 EUR · Алфа няма друга неплатена позиция в "
                                            "евро: върнете ги с плащане, което дебитира сметката му"));
    QCOMPARE(subtitle(bought), QStringLiteral("за получаване от доставчика 120,00 EUR · Алфа няма друга неплатена "
                                              "позиция в евро: доставчикът ги връща с постъпление, което кредитира "
                                              "сметката му"));

    // "item:" has five characters, so mid(5) leaves the id for the UPDATE.
    const qint64 opening = c.item(QStringLiteral("411")).mid(5).toLongLong();
    // A number padded with zeros, as an invoice carries it; the form is expected to show it as
    // 1187.
    c.db().exec(QStringLiteral("UPDATE open_items SET number = '0000001187' WHERE id = ?"), {opening});
    const qint64 next = invoice(QStringLiteral("ФА"), QStringLiteral("702"), 5000, {});
    QStringList texts;
    for (const QVariant &o : c.field(QStringLiteral("setoff:doc:%1").arg(sold), QStringLiteral("item"))
                                 .value(QStringLiteral("options"))
                                 .toList())
        texts << o.toMap().value(QStringLiteral("text")).toString().section(QStringLiteral(" от "), 0, 0);
    // Sorted because the order of the options is not what is tested here.
    texts.sort();
    const QString number = c.db().scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {next}).toString();
    // toLongLong() drops the leading zeros of the stored number, as the form does in its text.
    QCOMPARE(texts, (QStringList{QStringLiteral("ФА %1").arg(number.toLongLong()), QStringLiteral("Фактура 1187")}));
}

// Алфа, known by its IBAN, sends 240,00 naming no invoice: the posted statement keeps it as Алфа's credit in
// "Вземания", whose "Прихвани" sets it off onto the two overdue invoices of 120,00 it meant. Алфа's 411 is its open
// items after every step, and no reminder asks it for what it paid.
void TestFormsSales::unmatchedPaymentSetOff()
{
    ClaimCompany c;
    const QString iban = QStringLiteral("BG22UNCR70001522334455");
    // The IBAN is the link between the statement and the partner: the statement names the sender
    // "ALFA LTD", which is not the name Алфа is kept under.
    c.db().exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {iban, c.partnerId});
    // A second customer who pays nothing: the reminder to Бета has to remain through all the
    // steps, which shows that the payment of Алфа is not counted for others.
    const qint64 beta =
        c.db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Бета')")).lastInsertId().toLongLong();
    DocumentService documents(c.db(), c.app.userName(), PostingAccounts{});
    const QDate day = c.app.workingDate();
    // Posts an invoice of 100,00 + 20,00 due on the working day and returns its name as the
    // settlements know it. As the lambda returns a value, a failure ends the run by qFatal.
    const auto sale = [&](qint64 partner) {
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = day;
        in.dueDate = day;
        in.partnerId = partner;
        in.posting.account = QStringLiteral("702");
        in.posting.base = Money{10000};
        const OpResult r = documents.save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return QStringLiteral("doc:%1").arg(r.id);
    };
    // The day after the due date, the first on which the invoices are overdue.
    const QDate late = day.addDays(1);
    // Writes the reminders as they would go out and returns their number. Three invoices are
    // overdue and 2 is expected at the start, so it is one for a partner and not one for an
    // invoice.
    const auto reminders = [&] {
        return views::writePaymentReminders(c.db(), late, c.dir.filePath(QStringLiteral("напомняне.pdf")));
    };
    // What the books hold on 411 for each partner, and what its open items leave.
    const auto agree = [&](const QString &step) {
        // Both partners are checked at each step, so an amount booked on the wrong one shows up
        // even when the total of 411 is right.
        for (const qint64 partner : {c.partnerId, beta}) {
            // Debits less credits on 411. COALESCE gives 0 where the partner has no lines yet, as
            // SUM over no rows is NULL.
            const qint64 booked =
                c.db()
                    .scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = '411' THEN amount_cents ELSE 0 "
                                           "END) - SUM(CASE WHEN credit_code = '411' THEN amount_cents ELSE 0 END), 0) "
                                           "FROM ledger_lines WHERE partner_id = ?"),
                            {partner})
                    .toLongLong();
            // Amount less paid, summed with its sign: a credit counts as negative. Once the
            // statement is posted, Алфа has 240,00 in invoices and −240,00 in the credit, which is
            // 0, the same as on the account.
            qint64 open = 0;
            for (const OpenItem &item : SettlementService{c.db()}.items(SettlementSide::Receivable, true)) {
                if (item.partnerId == partner)
                    open += (item.amount - item.paid).cents;
            }
            // The step is named in the message because the check sits in a lambda: the line it
            // reports is the same for each call. A failure leaves the lambda, and the test goes
            // on.
            QVERIFY2(booked == open,
                     qPrintable(QStringLiteral("%1: 411 %2, items %3").arg(step).arg(booked).arg(open)));
        }
    };
    const QString first = sale(c.partnerId);
    const QString second = sale(c.partnerId);
    sale(beta);
    agree(QStringLiteral("sold"));
    QCOMPARE(reminders(), 2);

    // One payment of 240.00 whose reason, "по договор", names no invoice, so the import has
    // nothing to settle it against.
    const QString csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n%1;240.00;ALFA LTD;%2;по договор\n")
                            .arg(dateText(day), iban);
    const OpResult imported =
        BankService{c.db(), c.app.userName()}.importStatement(csv.toUtf8(), QStringLiteral("s.csv"), 0);
    QCOMPARE(imported.error, QString());
    // The imported statement is not posted yet. The ledger and the items have to agree before
    // posting and after it, so neither side may run ahead of the other.
    agree(QStringLiteral("imported"));
    QCOMPARE(documents.post(imported.id).error, QString());
    // From here the 240,00 are on 411 as a credit of Алфа, although no invoice is marked as paid
    // by them.
    agree(QStringLiteral("posted"));
    // The credit counts: Алфа owes 240,00 and has paid 240,00.
    QCOMPARE(reminders(), 1);
    // Starts at zero and is set only if the ageing has a row for Алфа; the check passes both for a
    // row that totals zero and for no row at all.
    Money owed;
    for (const AgeingRow &row : ReceivablesService{c.db(), c.app.userName()}.ageing(SettlementSide::Receivable, late)) {
        if (row.partnerId == c.partnerId)
            owed = row.total();
    }
    QCOMPARE(owed, Money{});

    // The row of the credit in "Вземания" opens the set-off.
    const views::Table receivables = views::salesBuilder(QStringLiteral("sales.rec"))(
        views::Context{c.db(), c.app.userName(), {}, QDate(day.year(), day.month(), 1), day, {}, {}, {}, false});
    QString form;
    QString named;
    // The row is found by what its action opens. The key reads "form:setoff:item:<id>", and mid(5)
    // takes off "form:" to leave the key of the form. If no row matches, form stays empty and the
    // check on its prefix fails.
    for (const views::Row &row : receivables.rows) {
        if (row.actionKey.startsWith(QLatin1String("form:setoff:"))) {
            form = row.actionKey.mid(5);
            named = row.cells.at(1).text;
        }
    }
    // The credit is listed under the reference of the statement it came with, so the user can tell
    // which payment it is.
    QCOMPARE(named, DocumentRepository(c.db()).load(imported.id)->reference());
    QVERIFY(form.startsWith(QLatin1String("setoff:item:")));
    // Read from the form anew at each call, because a set-off changes what can still be chosen.
    const auto targets = [&] {
        QStringList keys;
        for (const QVariant &o : c.field(form, QStringLiteral("item")).value(QStringLiteral("options")).toList())
            keys << o.toMap().value(QStringLiteral("value")).toString();
        return keys;
    };
    QCOMPARE(targets(), (QStringList{first, second}));
    // The second invoice is chosen although the first heads the list, which shows that the choice
    // sent is followed and not simply the oldest taken.
    c.accepted(form, c.filled(form, {{QStringLiteral("item"), second}}), QStringLiteral("Прихващането е записано."));
    agree(QStringLiteral("set off onto the second"));
    QCOMPARE(reminders(), 1);
    // The second invoice is paid, so it is no longer offered, and the proposal submitted next can
    // only be the first.
    QCOMPARE(targets(), QStringList{first});
    c.accepted(form, c.filled(form), QStringLiteral("Прихващането е записано."));
    agree(QStringLiteral("set off onto the first"));
    // Still Бета alone: the set-offs move the money between Алфа's items and change nothing in
    // what is owed.
    QCOMPARE(reminders(), 1);
    const SettlementService settlements{c.db()};
    QCOMPARE(settlements.item(first)->paid, Money{12000});
    QCOMPARE(settlements.item(second)->paid, Money{12000});
    // mid(7) takes off "setoff:" and leaves "item:<id>", the credit itself. Its 240,00 went as
    // 120,00 + 120,00 to the two invoices, so it keeps nothing as paid and nothing to give back.
    QCOMPARE(settlements.item(form.mid(7))->paid, Money{});
    QVERIFY(!settlements.item(form.mid(7))->overpaid());
}

// Unlike the project tests, this run uses QTEST_MAIN, which sets up a GUI application when the
// program is built with Qt's GUI module; the reminders here are written as a PDF.
QTEST_MAIN(TestFormsSales)
#include "tst_forms_sales.moc"
