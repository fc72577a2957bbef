/*
 * Drives the loan, deferral and accrual forms through a test company and checks the messages,
 * field values and stored rows that come back. A test adds the chart accounts it needs, reads
 * forms by keys such as "loan:new" or "loandraw:<id>", then submits values and expects either
 * acceptance or refusal with an exact text. Accepted submissions are followed up by reading the
 * services or the tables. Each test function builds its own company, so nothing carries over
 * between them. Within a function the order matters, since later steps work on the loan, schedule
 * or documents that earlier ones made.
 */
#include "ui/forms/formfixture.h"

#include "core/datetext.h"
#include "core/document.h"
#include "core/loansets.h"
#include "services/cashaccounts.h"
#include "services/deferrals.h"
#include "services/documents.h"
#include "services/loans.h"

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// Adds the accounts that the form values below refer to. With OR IGNORE a code already in the
// chart keeps its own name and kind instead of failing the insert, so a test must not rely on the
// "Сметка ..." names.
void accounts(const Database &db)
{
    for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
             {"152", "passive"}, {"624", "expense"}, {"281", "active"}, {"602", "expense"}, {"401", "passive"}})
        db.exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                {QString::fromLatin1(code), QStringLiteral("Сметка %1").arg(QString::fromLatin1(code)),
                 QString::fromLatin1(kind)});
}

// A complete set of loan values that the form accepts as it stands; a test passes just the fields
// it wants different. Amounts, counts and dates are text, as typed in the form. Account "0" is the
// choice of the default bank account.
QVariantMap loanValues(const QVariantMap &changes = {})
{
    QVariantMap v{{"name", "ОББ 7"},        {"kind", "taken"},         {"partner", "0"},
                  {"principal", "1200"},    {"rate", "12"},            {"start", "15.01.2026"},
                  {"first", "15.02.2026"},  {"count", "3"},            {"method", "annuity"},
                  {"basis", "month"},       {"account", "0"},          {"principalAccount", "152"},
                  {"interestAccount", "624"}, {"active", true}};
    // insert() replaces the value under an existing key and adds a key the base set lacks. So
    // {"rate", ""} overrides the 12, while "stopped", absent above, is sent only by the tests that
    // name it.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// A combo's choices as "code: title".
QStringList choices(const FormCompany &c, const QString &form, const QString &field)
{
    QStringList out;
    // The options keep the form's order, so comparing the whole list fixes the order and wording
    // of a combo as well as its codes.
    for (const QVariant &o : c.field(form, field).value(QStringLiteral("options")).toList())
        out << o.toMap().value(QStringLiteral("value")).toString() + QStringLiteral(": ")
                   + o.toMap().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared. loanRefusals_data is not a test itself: it
// supplies the rows, and loanRefusals runs once for each.
class TestFormsLoans : public QObject {
    Q_OBJECT

private slots:
    void loanRefusals_data();
    void loanRefusals();
    void loanAndRate();
    void loanAccountsByKind();
    void missingOrMistypedDates();
    void stopDay();
    void postedDocumentKeepsAccountsAndPartner();
    void deferralAndAccrual();
};

void TestFormsLoans::loanRefusals_data()
{
    // The column names and types must match the QFETCH calls in loanRefusals, which look them up
    // by name at run time.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("rate text") << "rate" << "abc";
    QTest::newRow("broken count") << "count" << "12.5";
    // A blank count or principal is refused, but a blank rate has no row here: loanAndRate shows
    // that a new loan takes it as 0 %.
    QTest::newRow("no count") << "count" << "";
    QTest::newRow("no principal") << "principal" << "";
}

void TestFormsLoans::loanRefusals()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    FormCompany c;
    accounts(c.db());
    // Just one field differs from the valid set, so the refusal can come from nothing else. The
    // four rows share one message, which names the three numeric fields together.
    c.refused(QStringLiteral("loan:new"), loanValues({{key, value}}),
              QStringLiteral("Въведете главницата, лихвата и броя на вноските с числа."));
}

void TestFormsLoans::loanAndRate()
{
    FormCompany c;
    accounts(c.db());
    QCOMPARE(c.field(QStringLiteral("loan:new"), QStringLiteral("count")).value(QStringLiteral("value")).toString(),
             QStringLiteral("12"));
    QCOMPARE(c.field(QStringLiteral("loan:new"), QStringLiteral("principal")).value(QStringLiteral("value")).toString(),
             QString());
    // The repayments and interest bases offered are the codes the loan's row takes.
    QCOMPARE(choices(c, QStringLiteral("loan:new"), QStringLiteral("method")),
             QStringList({QStringLiteral("annuity: Равни вноски"), QStringLiteral("linear: Равни главници"),
                          QStringLiteral("bullet: Главницата накрая")}));
    QCOMPARE(choices(c, QStringLiteral("loan:new"), QStringLiteral("basis")),
             QStringList({QStringLiteral("month: 1/12 от годишната"), QStringLiteral("act360: действителни дни / 360"),
                          QStringLiteral("act365: действителни дни / 365")}));
    // The contract is in euro: a bank account in dollars is not offered, a till in euro is.
    c.db().exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('5042', 'Банка USD', 'active')"));
    // The account in dollars must be saved before the choices are read, otherwise its absence from
    // the list would prove nothing.
    CashAccount usd;
    usd.kind = QStringLiteral("bank");
    usd.name = QStringLiteral("Банка USD");
    usd.accountCode = QStringLiteral("5042");
    usd.currency = QStringLiteral("USD");
    const OpResult usdSaved = CashAccountService(c.db(), QStringLiteral("Иван Петров")).save(usd);
    QVERIFY2(usdSaved.ok(), qPrintable(usdSaved.error));
    const QStringList cash = choices(c, QStringLiteral("loan:new"), QStringLiteral("account"));
    QVERIFY(!cash.contains(QStringLiteral("%1: Банка USD").arg(usdSaved.id)));
    QVERIFY(cash.contains(QStringLiteral("0: банковата сметка по подразбиране")));
    // The result is dereferenced at once, so the test company must already have a default till.
    const qint64 tillId = CashAccountService(c.db(), {}).defaultOf(QStringLiteral("cash"))->id;
    // The pattern is anchored and includes the colon, so till 1 matches "1: ..." but neither "11:
    // ..." nor a title with a 1 in it. The title itself is left open.
    QVERIFY(cash.filter(QRegularExpression(QStringLiteral("^%1: ").arg(tillId))).size() == 1);

    // The rate is left blank on purpose: the loan is saved at 0 %, which gives a plain division to
    // check first and a rate to change afterwards.
    const QVariantMap r = c.accepted(QStringLiteral("loan:new"), loanValues({{"rate", ""}}),
                                     QStringLiteral("„ОББ 7“ е записан с погасителния си план."));
    const qint64 id = LoanService(c.db(), {}).list(false).first().id;
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("bank.ln:%1").arg(id));
    // At 0 %: 400,00 a month.
    QCOMPARE(LoanService(c.db(), {}).schedule(id).first().principal, Money{40000});

    // The rate form is opened by the loan's id and offers instalment 1 as the one to start from.
    // Unlike the new loan form, it refuses a blank rate, whether or not the starting instalment is
    // filled in.
    const QString rate = QStringLiteral("loanrate:%1").arg(id);
    QCOMPARE(c.field(rate, QStringLiteral("from")).value(QStringLiteral("value")).toString(), QStringLiteral("1"));
    c.refused(rate, {{"rate", ""}, {"from", ""}}, QStringLiteral("Невалидна лихва."));
    c.refused(rate, {{"rate", ""}, {"from", "3"}}, QStringLiteral("Невалидна лихва."));
    c.accepted(rate, {{"rate", "12"}, {"from", "1"}}, QStringLiteral("Вноските са преизчислени с новата лихва."));
    // At 12 % a year a month costs 1 %. Three equal payments on 1200,00 come to 408,03 each; the
    // first carries 12,00 of interest, which leaves 396,03 of principal, or 39603 in cents.
    QCOMPARE(LoanService(c.db(), {}).schedule(id).first().principal, Money{39603});

    // The instalment is looked up after the rate change, because the interest offered for it, 1 %
    // of 1200,00 = 12,00, exists only under the new rate.
    const QString pay = QStringLiteral("loanpay:%1").arg(LoanService(c.db(), {}).schedule(id).first().id);
    QCOMPARE(c.field(pay, QStringLiteral("interest")).value(QStringLiteral("value")).toString(),
             QStringLiteral("12,00"));
    c.refused(pay, {{"date", "15.02.2026"}, {"interest", ""}}, QStringLiteral("Невалидна лихва."));
    // An instalment id that does not exist still yields a form, with the reason in its subtitle.
    QCOMPARE(c.forms.form(QStringLiteral("loanpay:999999")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("няма такава вноска"));
}

// Choosing a kind brings its usual accounts of the chart: a debt on 152 with the interest a cost (621), a loan given
// on 227 with the interest an income (721); a deposit's 506 the chart lacks, and its subtitle says to add it. A loan
// given saved on the taken one's accounts is refused.
void TestFormsLoans::loanAccountsByKind()
{
    FormCompany c;
    accounts(c.db());
    // These join the 152 and 624 added above. 506 is deliberately left out, so that the deposit
    // kind has an account to miss.
    for (const auto &[code, kind] : std::initializer_list<std::pair<const char *, const char *>>{
             {"227", "active"}, {"621", "expense"}, {"721", "income"}})
        c.db().exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(code), QStringLiteral("Сметка %1").arg(QString::fromLatin1(code)),
                     QString::fromLatin1(kind)});
    const QString key = QStringLiteral("loan:new");
    QStringList fills;
    for (const QVariant &o : c.field(key, QStringLiteral("kind")).value(QStringLiteral("options")).toList()) {
        // Each option of the kind combo carries a "fills" map: the values to put in other fields
        // when that option is chosen. Both accounts are joined into one string per kind to compare
        // them together.
        const QVariantMap f = o.toMap().value(QStringLiteral("fills")).toMap();
        fills << o.toMap().value(QStringLiteral("value")).toString() + QLatin1Char(' ')
                     + f.value(QStringLiteral("principalAccount")).toString() + QLatin1Char('/')
                     + f.value(QStringLiteral("interestAccount")).toString();
    }
    // For the deposit the part before the slash is empty, as 506 is not in the chart, while its
    // interest account 721 is still filled in. 621 is proposed for a debt even though 624 is
    // present too.
    QCOMPARE(fills, (QStringList{"taken 152/621", "lease 152/621", "given 227/721", "deposit /721"}));
    const QVariantMap form = c.forms.form(key);
    // subtitleBy names the field whose value picks the text out of the subtitles map, so the hint
    // can follow the chosen kind.
    QCOMPARE(form.value(QStringLiteral("subtitleBy")).toString(), QStringLiteral("kind"));
    const QVariantMap subtitles = form.value(QStringLiteral("subtitles")).toMap();
    QVERIFY(subtitles.value(QStringLiteral("deposit")).toString().contains(QStringLiteral("Добавете сметка 506")));
    QVERIFY(!subtitles.value(QStringLiteral("given")).toString().contains(QStringLiteral("Добавете")));

    // Both accounts are those of a loan taken, but the message expected is about the interest
    // account: interest on a loan given is income and 621 is an expense.
    c.refused(key, loanValues({{"kind", "given"}, {"principalAccount", "152"}, {"interestAccount", "621"}}),
              QStringLiteral("Лихвите по предоставен заем или депозит са приход: изберете сметка за приходи от "
                             "лихви, не сметка 621 за разходи."));
    c.accepted(key, loanValues({{"kind", "given"}, {"principalAccount", "227"}, {"interestAccount", "721"}}),
               QStringLiteral("„ОББ 7“ е записан с погасителния си план."));
}

// A drawdown or an instalment with its date left out or mistyped is refused: the service would date the document by
// the contract instead.
void TestFormsLoans::missingOrMistypedDates()
{
    FormCompany c;
    accounts(c.db());
    c.accepted(QStringLiteral("loan:new"), loanValues(), QStringLiteral("„ОББ 7“ е записан с погасителния си план."));
    const qint64 id = LoanService(c.db(), {}).list(false).first().id;
    const QString draw = QStringLiteral("loandraw:%1").arg(id);
    const QString pay = QStringLiteral("loanpay:%1").arg(LoanService(c.db(), {}).schedule(id).first().id);
    const QString refusal = QStringLiteral("Въведете датата във вида дд.мм.гггг.");
    // A blank date and one in year-month-day form get the same message about the format.
    // 31.02.2026 below has the right form but is no real day, so it gets a message of its own.
    c.refused(draw, {{"date", ""}, {"post", true}}, refusal);
    c.refused(draw, {{"date", "2026-01-15"}, {"post", true}}, refusal);
    c.refused(pay, {{"date", ""}, {"interest", "1"}}, refusal);
    c.refused(pay, {{"date", "31.02.2026"}, {"interest", "1"}}, QStringLiteral("Датата 31.02.2026 не съществува."));
}

// The day a contract is stopped from: shown while it is not active, the working date for one to stop now, its own
// for one stopped, and none for a new one, which is stopped from its start. Typed wrong or before the contract's
// last posted document it is refused.
void TestFormsLoans::stopDay()
{
    FormCompany c;
    accounts(c.db());
    // The dates are built from the year of the working date, because that date is itself the value
    // the form proposes for stopping a running contract.
    const int year = c.app.workingDate().year();
    const QString jan1 = QStringLiteral("01.01.%1").arg(year);
    const QString saved = QStringLiteral("„ОББ 7“ е записан с погасителния си план.");
    // Reads the newest loan, so after the second one is entered below it no longer reports the
    // first. A day that is not set comes back as "-", which keeps NULL distinct from empty text.
    const auto stoppedOn = [&] {
        return c.db().scalar(QStringLiteral("SELECT COALESCE(stopped_on, '-') FROM loans ORDER BY id DESC")).toString();
    };
    // Snapshots taken around the read show that opening a form writes nothing to the database; the
    // same check is made below for an existing loan.
    QString before = tuvel::test::snapshot(c.db());
    const QVariantMap fresh = c.field(QStringLiteral("loan:new"), QStringLiteral("stopped"));
    QCOMPARE(tuvel::test::snapshot(c.db()), before);
    QCOMPARE(fresh.value(QStringLiteral("value")).toString(), QString());
    QCOMPARE(fresh.value(QStringLiteral("label")).toString(), QStringLiteral("Спрян от"));
    QCOMPARE(fresh.value(QStringLiteral("placeholder")).toString(), QStringLiteral("от началната дата"));
    QCOMPARE(fresh.value(QStringLiteral("hiddenBy")).toString(), QStringLiteral("active"));

    // Entered already stopped, with no document of its own: from its start.
    c.accepted(QStringLiteral("loan:new"),
               loanValues({{"start", jan1}, {"first", QStringLiteral("01.02.%1").arg(year)}, {"active", false},
                           {"stopped", ""}}),
               saved);
    QCOMPARE(stoppedOn(), QStringLiteral("%1-01-01").arg(year));

    c.accepted(QStringLiteral("loan:new"),
               loanValues({{"start", jan1}, {"first", QStringLiteral("01.02.%1").arg(year)}}), saved);
    const qint64 id = LoanService(c.db(), {}).list(false).last().id;
    const QString key = QStringLiteral("loan:%1").arg(id);
    // This posted drawdown of 1 January is the document that later bounds the day from which the
    // contract can be stopped.
    c.accepted(QStringLiteral("loandraw:%1").arg(id), {{"date", jan1}, {"post", true}},
               QStringLiteral("Главницата е осчетоводена."));
    before = tuvel::test::snapshot(c.db());
    QCOMPARE(c.field(key, QStringLiteral("stopped")).value(QStringLiteral("value")).toString(),
             tuvel::dateText(c.app.workingDate()));
    QCOMPARE(tuvel::test::snapshot(c.db()), before);
    // Running, the day is not read.
    c.accepted(key, c.filled(key, {{"stopped", "abc"}}), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("-"));
    // Making the contract inactive brings the day into play. Three bad inputs follow: a day that
    // does not exist, a wrong format and a blank. The blank is refused because this contract was
    // running; a new one falls back to its start instead.
    c.refused(key, c.filled(key, {{"active", false}, {"stopped", QStringLiteral("31.02.%1").arg(year)}}),
              QStringLiteral("Датата 31.02.%1 не съществува.").arg(year));
    c.refused(key, c.filled(key, {{"active", false}, {"stopped", QStringLiteral("%1-01-02").arg(year)}}),
              QStringLiteral("Въведете датата, от която договорът е спрян, във вида дд.мм.гггг."));
    c.refused(key, c.filled(key, {{"active", false}, {"stopped", ""}}),
              QStringLiteral("Въведете датата, от която договорът е спрян, във вида дд.мм.гггг."));
    const Loan loan = *LoanService(c.db(), {}).load(id);
    // The type and number of the drawdown are read back because the refusal quotes the document by
    // its reference.
    QSqlQuery doc = c.db().exec(QStringLiteral("SELECT type_code, number FROM documents WHERE id = ?"),
                                {loan.drawdownDocId});
    QVERIFY(doc.next());
    // The document's own day is refused too, not just earlier ones: with the drawdown on 1
    // January, the first day accepted is 2 January, which is saved next.
    c.refused(key, c.filled(key, {{"active", false}, {"stopped", jan1}}),
              QStringLiteral("Договорът не може да е спрян от %1: по него е осчетоводен %2 от %1 (главницата). "
                             "Въведете ден след %1.")
                  .arg(jan1, referenceOrDraft(doc.value(0).toString(), doc.value(1).toString())));
    // The day typed is kept, not the working date, and the form shows it; saved again it stays.
    const QString day = QStringLiteral("02.01.%1").arg(year);
    c.accepted(key, c.filled(key, {{"active", false}, {"stopped", day}}), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("%1-01-02").arg(year));
    QCOMPARE(c.field(key, QStringLiteral("stopped")).value(QStringLiteral("value")).toString(), day);
    c.accepted(key, c.filled(key, {{"name", "ОББ 7"}}), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("%1-01-02").arg(year));
    // Once a contract is stopped, a blank day leaves the stored one in place, unlike the blank
    // refused above while it was still running.
    c.accepted(key, c.filled(key, {{"stopped", ""}}), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("%1-01-02").arg(year));
    // A file that kept no day shows none and keeps none.
    c.db().exec(QStringLiteral("UPDATE loans SET stopped_on = NULL WHERE id = ?"), {id});
    QCOMPARE(c.field(key, QStringLiteral("stopped")).value(QStringLiteral("value")).toString(), QString());
    c.accepted(key, c.filled(key), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("-"));
    // Taken up again, it has none.
    c.accepted(key, c.filled(key, {{"stopped", day}}), saved);
    c.accepted(key, c.filled(key, {{"active", true}}), saved);
    QCOMPARE(stoppedOn(), QStringLiteral("-"));
}

// Once a posted document of the contract stands, the form shows its kind read-only, and the partner and the account
// its balance stands on, and says why; reversed, they are free again.
void TestFormsLoans::postedDocumentKeepsAccountsAndPartner()
{
    FormCompany c;
    accounts(c.db());
    // 152 kept by partner: its balance keeps the partner too; 624, a cost, keeps nothing.
    c.db().exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('152', 'partner')"));
    const int year = c.app.workingDate().year();
    const QString drawDay = QStringLiteral("15.01.%1").arg(year);
    c.accepted(QStringLiteral("loan:new"), loanValues(), QStringLiteral("„ОББ 7“ е записан с погасителния си план."));
    const qint64 id = LoanService(c.db(), {}).list(false).first().id;
    const QString key = QStringLiteral("loan:%1").arg(id);
    // The names follow the order of the form's fields, as the comparison is between lists. The
    // interest account is not among them and stays open for change.
    const QStringList held{QStringLiteral("kind"), QStringLiteral("partner"), QStringLiteral("principalAccount")};
    // Asks for the form afresh at each call, so the same check works before the posting, after it
    // and after the reversal.
    const auto readOnlyFields = [&] {
        QStringList out;
        for (const QVariant &f : c.forms.form(key).value(QStringLiteral("fields")).toList()) {
            if (f.toMap().value(QStringLiteral("readOnly")).toBool())
                out << f.toMap().value(QStringLiteral("key")).toString();
        }
        return out;
    };
    QCOMPARE(readOnlyFields(), QStringList());
    // The result of the accepted form carries the id of the document it made, which is needed
    // below for its number and for the reversal.
    const QVariantMap draw = c.accepted(QStringLiteral("loandraw:%1").arg(id), {{"date", drawDay}, {"post", true}},
                                        QStringLiteral("Главницата е осчетоводена."));
    const qint64 drawn = draw.value(QStringLiteral("id")).toLongLong();
    QCOMPARE(readOnlyFields(), held);
    const QString number =
        c.db().scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {drawn}).toString();
    // Only the end of the subtitle is compared, because the notice is appended to the text that
    // stands there already.
    QVERIFY(c.forms.form(key).value(QStringLiteral("subtitle")).toString().endsWith(
        QStringLiteral(" · По договора е осчетоводен %1 от %2: видът му и сметката за главницата не се променят, "
                       "докато осчетоводените документи не са сторнирани, а контрагентът — докато салдото по "
                       "сметката му не е прехвърлено.")
            .arg(referenceOrDraft(QStringLiteral("БИ"), number), drawDay)));
    // The name and the rest of the form still save.
    c.accepted(key, c.filled(key, {{"name", "ОББ 8"}}), QStringLiteral("„ОББ 8“ е записан с погасителния си план."));
    // The reversal is dated 20 January, after the drawdown of the 15th. An empty error means it
    // went through, and that is what releases the three fields.
    QCOMPARE(DocumentService(c.db(), c.app.userName(), PostingAccounts{}).storno(drawn, QDate(year, 1, 20)).error,
             QString());
    QCOMPARE(readOnlyFields(), QStringList());
}

void TestFormsLoans::deferralAndAccrual()
{
    FormCompany c;
    accounts(c.db());
    // The total equals the number of days from 1 January to 31 December 2026, so a split by days
    // comes to 1,00 a day, for example 31,00 for January.
    const QVariantMap values{{"name", "Абонамент"}, {"kind", "expense"}, {"total", "365"}, {"start", "01.01.2026"},
                             {"end", "31.12.2026"}, {"method", "days"},   {"partner", "0"}, {"balance", "281"},
                             {"result", "602"},     {"active", true}};
    QVariantMap fixed = values;
    fixed.insert(QStringLiteral("total"), QString());
    c.refused(QStringLiteral("deferral:new"), fixed, QStringLiteral("Невалидна сума."));
    // A method the set lacks is refused, never taken for the other one.
    fixed = values;
    // The code differs from the valid "days" in its first letter alone, so the match is
    // case-sensitive. The copy is taken anew from the valid values so that the blank total does
    // not cause the refusal.
    fixed.insert(QStringLiteral("method"), QStringLiteral("Days"));
    c.refused(QStringLiteral("deferral:new"), fixed,
              QStringLiteral("Изберете как се дели сумата: поравно по месеци или по дните на всеки месец."));
    const QVariantMap r =
        c.accepted(QStringLiteral("deferral:new"), values, QStringLiteral("Разсрочването „Абонамент“ е записано."));
    const Deferral d = DeferralService(c.db(), {}).list(false).first();
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("fs.df:%1").arg(d.id));
    // Reads the stored deferral back to confirm that the text "days" from the form became the
    // matching method.
    QCOMPARE(d.method, deferralmethod::Days);

    // With posting off and a reversal date given, the accrual is saved and its opposite entry is
    // made as a draft for 01.02.2026, the day after the accrual itself.
    const QVariantMap a = c.accepted(
        QStringLiteral("accrual"),
        {{"amount", "50"}, {"post", false}, {"reverse", "01.02.2026"}, {"partner", "0"}, {"basis", "Ток"},
         {"debit", "602"}, {"credit", "401"}, {"date", "31.01.2026"}},
        QStringLiteral("Начислението е записано; обратната статия е чернова с дата 01.02.2026."));
    QCOMPARE(a.value(QStringLiteral("go")).toString(), QStringLiteral("fs.ac"));
}

// Runs the tests on a core application without a GUI, so no display is needed. The moc output is
// included below because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_GUILESS_MAIN(TestFormsLoans)
#include "tst_forms_loans.moc"
