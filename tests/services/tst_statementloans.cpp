// The loans in the balance sheet, the cash flow and the schedule of non-current assets of 2026, worked out by hand:
// a credit taken beside an undrawn and a stopped contract and a lease on the same account, a lease of its own paid
// by hand, a loan given over two years; a credit stopped, and one whose rate changed, in the year after.

#include "paymentfixture.h"

#include "core/document.h"
#include "services/documents.h"
#include "services/loans.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"

#include <memory>

using namespace tuvel;
using tuvel::test::PaymentBooks;

namespace {

const ReportRange Year2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};

// All at no interest, through the bank (503) unless said:
//   A, credit on 152: 24 000,00 drawn 01.01.2026, 24 monthly instalments of 1 000,00 from 01.02.2026; the eleven of
//      2026 paid. At 31.12: 13 000,00 owed, the twelve of 2027 within a year, the one of 01.01.2028 after it.
//   B, credit line on 152: 20 000,00 from 01.01.2026, ten instalments from 01.01.2028, never drawn: owes nothing.
//   C, credit on 152: 5 000,00 drawn 01.03.2026, one instalment due 01.03.2028, repaid early by a bank document of
//      its own on 30.09.2026 and stopped: owes nothing.
//   E, lease on 152: the car 205/152 14 000,00 on 01.04.2026, 28 monthly instalments of 500,00 from 01.05.2026; the
//      seven from May to November paid (3 500,00). At 31.12: 10 500,00 owed, the thirteen from 01.12.2026 to
//      01.12.2027 (6 500,00) within a year, the eight from 01.01.2028 (4 000,00) after it.
//   F, lease on 159: a machine 204/159 7 000,00 on 01.12.2026, ten instalments of 700,00 from 01.01.2027; 700,00 paid
//      on 15.12.2026 by a bank document booked by hand. At 31.12: 6 300,00, all within a year.
//   D, loan given on 225: 9 000,00 paid out on 01.07.2026, 18 monthly instalments of 500,00 from 01.01.2027: the
//      twelve of 2027 (6 000,00) within a year, the six of 2028 (3 000,00) after it.
// 152 owes 13 000 + 10 500 = 23 500,00: 5 000,00 of it after a year; 159 6 300,00.
struct LoanYear : PaymentBooks {
    LoanYear()
    {
        for (const auto &[code, kind, parent] :
             std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"10", "group", "1"},     {"101", "passive", "10"}, {"15", "group", "1"},     {"152", "passive", "15"},
                 {"159", "passive", "15"}, {"20", "group", "2"},     {"204", "active", "20"},  {"205", "active", "20"},
                 {"22", "group", "2"},     {"225", "active", "22"},  {"622", "expense", "60"}, {"722", "income", "70"}})
            account(QString::fromLatin1(code), QString::fromLatin1(kind), QString::fromLatin1(parent));
        opening(QStringLiteral("503"), 2026, 0, 5000000);
        opening(QStringLiteral("101"), 2026, 0, -5000000);

        const qint64 a = contract(QStringLiteral("taken"), "А", 2400000, "2026-01-01", "2026-02-01", 24);
        check(loans().drawdown(a, QDate(2026, 1, 1), true));
        payRows(a, 11);
        contract(QStringLiteral("taken"), "Б", 2000000, "2026-01-01", "2028-01-01", 10);
        const qint64 c = contract(QStringLiteral("taken"), "В", 500000, "2026-03-01", "2028-03-01", 1, "bullet");
        check(loans().drawdown(c, QDate(2026, 3, 1), true));
        document(QDate(2026, 9, 30), {line(QStringLiteral("152"), QStringLiteral("503"), 500000)}, 0, true,
                 QStringLiteral("БИ"));
        Loan stopped = *loans().load(c);
        stopped.active = false;
        stopped.stoppedOn = QDate(2026, 9, 30);
        check(loans().save(stopped));

        const qint64 e = contract(QStringLiteral("lease"), "Д", 1400000, "2026-04-01", "2026-05-01", 28);
        document(QDate(2026, 4, 1), {line(QStringLiteral("205"), QStringLiteral("152"), 1400000)});
        payRows(e, 7);
        contract(QStringLiteral("lease"), "Е", 700000, "2026-12-01", "2027-01-01", 10, "linear", "159");
        document(QDate(2026, 12, 1), {line(QStringLiteral("204"), QStringLiteral("159"), 700000)});
        document(QDate(2026, 12, 15), {line(QStringLiteral("159"), QStringLiteral("503"), 70000)}, 0, true,
                 QStringLiteral("БИ"));

        const qint64 d = contract(QStringLiteral("given"), "Г", 900000, "2026-07-01", "2027-01-01", 18, "linear",
                                  "225", "722");
        check(loans().drawdown(d, QDate(2026, 7, 1), true));
    }

    LoanService loans() const { return LoanService{d(), Actor}; }

    static const OpResult &check(const OpResult &r)
    {
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r;
    }

    qint64 contract(const QString &kind, const char *name, qint64 cents, const char *start, const char *first,
                    int instalments, const char *method = "linear", const char *account = "152",
                    const char *interest = "622")
    {
        Loan l;
        l.kind = kind;
        l.name = QString::fromUtf8(name);
        l.principal = Money{cents};
        l.start = QDate::fromString(QString::fromLatin1(start), Qt::ISODate);
        l.firstDue = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
        l.instalments = instalments;
        l.method = QString::fromLatin1(method);
        l.principalAccount = QString::fromLatin1(account);
        l.interestAccount = QString::fromLatin1(interest);
        const OpResult r = loans().save(l);
        check(r);
        return r.id;
    }

    // The first rows of the contract paid on their due dates.
    void payRows(qint64 loan, int count)
    {
        const QList<LoanRow> rows = loans().schedule(loan);
        for (int i = 0; i < count; ++i)
            check(loans().pay(rows.at(i).id, QDate(), std::nullopt, true));
    }

    StatementForms forms() const { return StatementForms{d(), Actor, false}; }
};

// A credit on 152 of a company whose capital of 50 000,00 stands in the bank since 2026: 2027 opens with `owed` on
// 152 and the bank holding the capital and `cash` more.
struct CreditBooks : PaymentBooks {
    CreditBooks(qint64 owed, qint64 cash)
    {
        account(QStringLiteral("10"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("101"), QStringLiteral("passive"), QStringLiteral("10"));
        account(QStringLiteral("15"), QStringLiteral("group"), QStringLiteral("1"));
        account(QStringLiteral("152"), QStringLiteral("passive"), QStringLiteral("15"));
        account(QStringLiteral("622"), QStringLiteral("expense"), QStringLiteral("60"));
        opening(QStringLiteral("503"), 2026, 0, 5000000);
        opening(QStringLiteral("101"), 2026, 0, -5000000);
        opening(QStringLiteral("503"), 2027, 0, 5000000 + cash);
        opening(QStringLiteral("152"), 2027, 0, -owed);
        opening(QStringLiteral("101"), 2027, 0, -5000000);
    }

    LoanService loans() const { return LoanService{d(), Actor}; }

    StatementForms forms() const { return StatementForms{d(), Actor, false}; }

    // What the year's balance sheet gives of the loans within a year (07201) and after it (07202), in its current
    // column or its comparative one.
    QList<qint64> split(int year, bool previous) const
    {
        const FormStatement bs = forms().balanceSheet(ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)});
        QList<qint64> lines;
        for (const QString &c : {QStringLiteral("07201"), QStringLiteral("07202")})
            lines << (previous ? bs.previous(c) : bs.amount(c)).cents;
        return lines;
    }
};

// A, credit on 152 at no interest: 36 000,00 drawn 01.07.2026, 36 monthly instalments of 1 000,00 from 01.08.2026;
// those of August to December 2026 paid (31 000,00 owed at 31.12.2026: the twelve of 2027 within a year, the
// nineteen from 01.01.2028 after it), those of January and February 2027 too; the 29 000,00 left repaid on
// 15.03.2027 by a bank document of its own; A is stopped by each case. 2027 opens with 2026's closing balances.
struct StoppedCredit : CreditBooks {
    qint64 a = 0;

    StoppedCredit()
        : CreditBooks(3100000, 3600000 - 500000)
    {
        Loan l;
        l.name = QStringLiteral("А");
        l.principal = Money{3600000};
        l.start = QDate(2026, 7, 1);
        l.firstDue = QDate(2026, 8, 1);
        l.instalments = 36;
        l.method = QStringLiteral("linear");
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = QStringLiteral("622");
        a = LoanYear::check(loans().save(l)).id;
        LoanYear::check(loans().drawdown(a, QDate(2026, 7, 1), true));
        const QList<LoanRow> rows = loans().schedule(a);
        for (int i = 0; i < 7; ++i)
            LoanYear::check(loans().pay(rows.at(i).id, QDate(), std::nullopt, true));
        document(QDate(2027, 3, 15), {line(QStringLiteral("152"), QStringLiteral("503"), 2900000)}, 0, true,
                 QStringLiteral("БИ"));
    }

    // Saved running, or stopped from the day given (none: as stored).
    OpResult setActive(bool active, const QDate &day = {}) const
    {
        Loan l = *loans().load(a);
        l.active = active;
        if (day.isValid())
            l.stoppedOn = day;
        return loans().save(l);
    }
};

// H, credit on 152 at 12 % a year (1 % a month), annuity: 12 000,00 drawn 15.12.2026, 24 monthly instalments from
// 15.10.2027 of round(12 000,00 · 0,01 / (1 − 1,01^−24)) = 564,88:
//   no 1: interest 120,00, principal 444,88, owed 11 555,12; no 2: 115,55 and 449,33, owed 11 105,79;
//   no 3: 111,06 and 453,82, owed 10 651,97, all due after 31.12.2027.
// No 1 is paid on 15.10.2027; the rate is then 0 % from no 2 on, from that day: 11 555,12 over 23 instalments of
// 502,40 (1 155 512 / 23 = 50 239,65 cents) and a last one of 11 555,12 − 22 · 502,40 = 502,32. Nos 2 and 3 are paid
// on their due days. 2027 opens with 2026's closing balances.
struct RateChangedCredit : CreditBooks {
    qint64 h = 0;

    RateChangedCredit()
        : CreditBooks(1200000, 1200000)
    {
        Loan l;
        l.name = QStringLiteral("З");
        l.principal = Money{1200000};
        l.rate = Decimal{12000000};
        l.start = QDate(2026, 12, 15);
        l.firstDue = QDate(2027, 10, 15);
        l.instalments = 24;
        l.principalAccount = QStringLiteral("152");
        l.interestAccount = QStringLiteral("622");
        h = LoanYear::check(loans().save(l)).id;
        LoanYear::check(loans().drawdown(h, QDate(2026, 12, 15), true));
    }

    void pay(int no) const { LoanYear::check(loans().pay(loans().schedule(h).at(no - 1).id, QDate(), {}, true)); }
};

} // namespace

class TestStatementLoans : public QObject {
    Q_OBJECT

    std::unique_ptr<LoanYear> books_;

private slots:
    void initTestCase() { books_ = std::make_unique<LoanYear>(); }
    void cleanupTestCase() { books_.reset(); }

    // "BS" a balance-sheet line; "CF+" and "CF-" the receipts and payments of a cash-flow line; "NCA:n" column n of
    // a row of the schedule of non-current assets.
    void loanLines_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("cents");
        const auto add = [](const char *name, const char *statement, const char *line, qint64 cents) {
            QTest::newRow(name) << QString::fromLatin1(statement) << QString::fromLatin1(line) << cents;
        };
        add("within a year: A's twelve, E's thirteen, all of F", "BS", "07201", 1200000 + 650000 + 630000);
        add("after a year: A's one and E's eight; B undrawn, C stopped", "BS", "07202", 100000 + 400000);
        add("owed to financial enterprises", "BS", "07200", 2980000);
        add("the loan given, after a year", "BS", "02360", 300000);
        add("no investment on group 22", "BS", "02350", 0);
        add("the loan given, within a year", "BS", "03240", 600000);
        add("long-term financial assets", "BS", "02300", 300000);
        add("the loans drawn: A and C", "CF+", "61553", 2400000 + 500000);
        add("the loans paid: A's eleven and C", "CF-", "61553", 1100000 + 500000);
        add("the leases paid: E's seven and F's one by hand", "CF-", "61555", 350000 + 70000);
        add("nothing received on a lease", "CF+", "61555", 0);
        add("the loan given, paid out", "CF-", "61546", 900000);
        add("financing: 29 000 − 16 000 − 4 200", "CF", "61550", 2900000 - 1600000 - 420000);
        add("cash at the end: 50 000 + 8 800 − 9 000", "CF", "61580", 5000000 + 880000 - 900000);
        add("schedule: other loans at the start", "NCA:1", "6356", 0);
        add("schedule: other loans given", "NCA:2", "6356", 900000);
        add("schedule: other loans, the part now current", "NCA:3", "6356", 600000);
        add("schedule: other loans at the end, as the balance sheet", "NCA:15", "6356", 300000);
        add("schedule: no long-term investment", "NCA:4", "6355", 0);
    }

    void loanLines()
    {
        QFETCH(QString, statement);
        QFETCH(QString, line);
        QFETCH(qint64, cents);
        const StatementForms forms = books_->forms();
        if (statement == QLatin1String("BS")) {
            QCOMPARE(forms.balanceSheet(Year2026).amount(line).cents, cents);
        } else if (statement.startsWith(QLatin1String("CF"))) {
            const CashFlow cf = forms.cashFlow(Year2026);
            const CashFlowLine *l = cf.line(line);
            QVERIFY(l);
            const Money value = statement == QLatin1String("CF+") ? l->inflow
                                : statement == QLatin1String("CF-") ? l->outflow
                                                                     : l->inflow - l->outflow;
            QCOMPARE(value.cents, cents);
        } else {
            const int column = statement.section(QLatin1Char(':'), 1).toInt();
            bool found = false;
            for (const AssetScheduleRow &r : forms.nonCurrentAssets(Year2026)) {
                if (r.code == line) {
                    QCOMPARE(r.values.at(column - 1).cents, cents);
                    found = true;
                }
            }
            QVERIFY(found);
        }
    }

    // A deposit of 6 000,00 placed on 225 beside Г on 01.07.2026, back whole on 01.07.2028: it is owed after a year,
    // so 225's after-a-year part is Г's six of 2028 and the deposit, 3 000 + 6 000, and within a year Г's twelve.
    void depositBesideALoanGiven()
    {
        LoanYear books;
        const qint64 deposit = books.contract(QStringLiteral("deposit"), "Депозит", 600000, "2026-07-01",
                                              "2028-07-01", 1, "bullet", "225", "722");
        LoanYear::check(books.loans().drawdown(deposit, QDate(2026, 7, 1), true));
        const FormStatement bs = books.forms().balanceSheet(Year2026);
        QCOMPARE(bs.amount(QStringLiteral("02360")).cents, qint64(300000 + 600000));
        QCOMPARE(bs.amount(QStringLiteral("03240")).cents, qint64(600000));
    }

    void stornoOfALeasePayment_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::newRow("red storno") << false;
        QTest::newRow("reverse entry") << true;
    }

    // F's 700,00 paid by hand, stornoed on 20.12.2026: E's seven alone are paid on the lease, and the cash keeps it.
    void stornoOfALeasePayment()
    {
        QFETCH(bool, reverse);
        LoanYear other;
        setSetting(other.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
        const qint64 paid = other.db->scalar(QStringLiteral("SELECT id FROM documents WHERE doc_date = '2026-12-15'"))
                                .toLongLong();
        const OpResult storno =
            DocumentService(other.d(), LoanYear::Actor, PostingAccounts{}).storno(paid, QDate(2026, 12, 20));
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        const CashFlow cf = other.forms().cashFlow(Year2026);
        const auto flow = [&](const char *code) {
            const CashFlowLine *l = cf.line(QString::fromLatin1(code));
            return l ? QList<qint64>{l->inflow.cents, l->outflow.cents} : QList<qint64>{};
        };
        QCOMPARE(flow("61555"), (QList<qint64>{0, 350000}));
        const CashFlowLine *financing = cf.line(QStringLiteral("61550"));
        QCOMPARE((financing->inflow - financing->outflow).cents, 2900000 - 1600000 - 350000);
        QCOMPARE(cf.line(QStringLiteral("61580"))->inflow.cents, 5000000 + 880000 - 900000 + 70000);
    }

    void stoppedCredit_data()
    {
        // "stop": stopped from the day `given`; "undated": stopped on 15.03.2027 in a file from before the stop's
        // day was kept; "saved again" as stored after that, "undated saved again" the same in such a file;
        // "moved": stopped on 15.03.2027, then its day corrected to `given`; "taken up" again after the stop.
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QDate>("given");
        QTest::addColumn<QString>("refusal"); // %1: the reference of A's instalment of 01.02.2027; empty: saved
        QTest::addColumn<QString>("day");     // the stop's day kept
        QTest::addColumn<int>("year");        // of the balance sheet
        QTest::addColumn<bool>("previous");   // its comparative column, else its current one
        QTest::addColumn<qint64>("within");   // 07201
        QTest::addColumn<qint64>("after");    // 07202
        QTest::addColumn<qint64>("later");    // A's principal after a year at the column's date; -1 none
        const QDate repaid(2027, 3, 15);
        const QString early = QStringLiteral("Договорът не може да е спрян от %2: по него е осчетоводен %1 от "
                                             "01.02.2027 (вноска № 7). Въведете ден след 01.02.2027.");
        // Stopped on 15.03.2027 while the working date is 31.12.2026, A still ran at 31.12.2026.
        QTest::newRow("2027's comparative, as 2026's sheet was filed")
            << "stop" << repaid << "" << "2027-03-15" << 2027 << true << qint64(1200000) << qint64(1900000)
            << qint64(1900000);
        QTest::newRow("2026's own sheet")
            << "stop" << repaid << "" << "2027-03-15" << 2026 << false << qint64(1200000) << qint64(1900000)
            << qint64(1900000);
        QTest::newRow("31.12.2027, after the stop: nothing owed")
            << "stop" << repaid << "" << "2027-03-15" << 2027 << false << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("the day after its last instalment")
            << "stop" << QDate(2027, 2, 2) << "" << "2027-02-02" << 2027 << true << qint64(1200000)
            << qint64(1900000) << qint64(1900000);
        // Stopped before its instalments of January and February 2027 were paid: refused, nothing written; A runs.
        QTest::newRow("stopped on 31.12.2026, before its last instalment")
            << "stop" << QDate(2026, 12, 31) << early.arg(QStringLiteral("%1"), QStringLiteral("31.12.2026")) << ""
            << 2027 << true << qint64(1200000) << qint64(1900000) << qint64(1900000);
        QTest::newRow("stopped on the day of its last instalment")
            << "stop" << QDate(2027, 2, 1) << early.arg(QStringLiteral("%1"), QStringLiteral("01.02.2027")) << ""
            << 2027 << true << qint64(1200000) << qint64(1900000) << qint64(1900000);
        QTest::newRow("stopped with no day") << "stop" << QDate()
                                             << "Въведете датата, от която договорът е спрян, във вида дд.мм.гггг."
                                             << "" << 2027 << true << qint64(1200000) << qint64(1900000)
                                             << qint64(1900000);
        // Without its day a stopped contract counts at every date by the rows paid after it: none after 31.12.2026
        // falls due after 2027, and A's 31 000,00 stand within a year.
        QTest::newRow("a file without the stop's day")
            << "undated" << QDate() << "" << "" << 2027 << true << qint64(3100000) << qint64(0) << qint64(0);
        QTest::newRow("saved again while stopped: the day stays")
            << "saved again" << QDate() << "" << "2027-03-15" << 2027 << true << qint64(1200000) << qint64(1900000)
            << qint64(1900000);
        QTest::newRow("saved again without a day: none is made up")
            << "undated saved again" << QDate() << "" << "" << 2027 << true << qint64(3100000) << qint64(0)
            << qint64(0);
        QTest::newRow("its day corrected")
            << "moved" << QDate(2027, 2, 20) << "" << "2027-02-20" << 2027 << true << qint64(1200000)
            << qint64(1900000) << qint64(1900000);
        QTest::newRow("its day corrected before its last instalment")
            << "moved" << QDate(2026, 12, 31) << early.arg(QStringLiteral("%1"), QStringLiteral("31.12.2026"))
            << "2027-03-15" << 2027 << true << qint64(1200000) << qint64(1900000) << qint64(1900000);
        // Running again, A owes by its schedule at 31.12.2027 the seven from 01.01.2029, though 152 stands at nothing.
        QTest::newRow("taken up again")
            << "taken up" << QDate() << "" << "" << 2027 << false << qint64(0) << qint64(0) << qint64(700000);
    }

    // A contract stopped later counts at an earlier date as a running one: the comparative column keeps the split
    // the year's own balance sheet had. The day is the user's, after the contract's last standing document.
    void stoppedCredit()
    {
        QFETCH(QString, stop);
        QFETCH(QDate, given);
        QFETCH(QString, refusal);
        QFETCH(QString, day);
        QFETCH(int, year);
        QFETCH(bool, previous);
        QFETCH(qint64, within);
        QFETCH(qint64, after);
        QFETCH(qint64, later);
        StoppedCredit books;
        const QDate repaid(2027, 3, 15);
        if (stop != QLatin1String("stop"))
            LoanYear::check(books.setActive(false, repaid));
        if (stop.startsWith(QLatin1String("undated")))
            books.db->exec(QStringLiteral("UPDATE loans SET stopped_on = NULL"));
        const QString before = tuvel::test::snapshot(*books.db);
        OpResult r;
        if (stop == QLatin1String("stop") || stop == QLatin1String("moved"))
            r = books.setActive(false, given);
        else if (stop.endsWith(QLatin1String("saved again")))
            r = books.loans().save(*books.loans().load(books.a));
        else if (stop == QLatin1String("taken up"))
            r = books.setActive(true);
        if (!refusal.isEmpty()) {
            const qint64 seventh = books.loans().schedule(books.a).at(6).documentId;
            QSqlQuery doc = books.db->exec(QStringLiteral("SELECT type_code, number FROM documents WHERE id = ?"),
                                           {seventh});
            QVERIFY(doc.next());
            QCOMPARE(r.error, refusal.arg(referenceOrDraft(doc.value(0).toString(), doc.value(1).toString())));
            QCOMPARE(tuvel::test::snapshot(*books.db), before);
        } else {
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        QCOMPARE(books.db->scalar(QStringLiteral("SELECT COALESCE(stopped_on, '') FROM loans")).toString(), day);
        QCOMPARE(books.split(year, previous), (QList<qint64>{within, after}));
        const QDate date(previous ? year - 1 : year, 12, 31);
        const std::optional<Money> owed =
            books.loans().principalDueAfter(QStringLiteral("152"), date, date.addYears(1));
        QCOMPARE(owed ? owed->cents : qint64(-1), later);
    }

    void stopDayOfOtherContracts_data()
    {
        // "В": C's day corrected to `given`; "Л": a lease on 152 entered stopped with no day
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QDate>("given");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("day");   // the contract's stop day kept
        QTest::addColumn<qint64>("within"); // 07201 at 31.12.2026
        QTest::addColumn<qint64>("after");  // 07202 at 31.12.2026
        // Stopped on 05.01.2027, C ran at 31.12.2026: its 5 000,00 of 01.03.2028 counts after a year, though 152
        // owes it no more; the balance 29 800,00 the same.
        QTest::newRow("В stopped on 05.01.2027")
            << "В" << QDate(2027, 1, 5) << "" << "2027-01-05" << qint64(2980000 - 1000000) << qint64(1000000);
        QTest::newRow("В stopped on 30.09.2026, the day it was repaid")
            << "В" << QDate(2026, 9, 30) << "" << "2026-09-30" << qint64(2480000) << qint64(500000);
        QTest::newRow("В stopped on the day of its drawdown")
            << "В" << QDate(2026, 3, 1) << "%1" << "2026-09-30" << qint64(2480000) << qint64(500000);
        // Л, 24 000,00 from 01.01.2026 in 60 instalments of 400,00 from 01.02.2026, bought out by hand and
        // entered stopped: stopped from its start, its 37 instalments from 01.01.2028 (14 800,00) never count.
        QTest::newRow("Л entered stopped") << "Л" << QDate() << "" << "2026-01-01" << qint64(2480000)
                                           << qint64(500000);
        QTest::newRow("Л entered stopped from its own day")
            << "Л" << QDate(2026, 6, 30) << "" << "2026-06-30" << qint64(2480000) << qint64(500000);
    }

    // The stop day the user gives decides whether a contract ran at the balance sheet's date.
    void stopDayOfOtherContracts()
    {
        QFETCH(QString, contract);
        QFETCH(QDate, given);
        QFETCH(QString, refusal);
        QFETCH(QString, day);
        QFETCH(qint64, within);
        QFETCH(qint64, after);
        LoanYear books;
        OpResult r;
        if (contract == QStringLiteral("В")) {
            const qint64 c =
                books.db->scalar(QStringLiteral("SELECT id FROM loans WHERE name = ?"), {contract}).toLongLong();
            Loan l = *books.loans().load(c);
            const qint64 drawdown = l.drawdownDocId;
            l.stoppedOn = given;
            const QString before = tuvel::test::snapshot(*books.db);
            r = books.loans().save(l);
            if (!refusal.isEmpty()) {
                QSqlQuery doc = books.db->exec(
                    QStringLiteral("SELECT type_code, number FROM documents WHERE id = ?"), {drawdown});
                QVERIFY(doc.next());
                QCOMPARE(r.error, QStringLiteral("Договорът не може да е спрян от 01.03.2026: по него е "
                                                 "осчетоводен %1 от 01.03.2026 (главницата). Въведете ден след "
                                                 "01.03.2026.")
                                      .arg(referenceOrDraft(doc.value(0).toString(), doc.value(1).toString())));
                QCOMPARE(tuvel::test::snapshot(*books.db), before);
            }
        } else {
            Loan l;
            l.kind = QStringLiteral("lease");
            l.name = contract;
            l.principal = Money{2400000};
            l.start = QDate(2026, 1, 1);
            l.firstDue = QDate(2026, 2, 1);
            l.instalments = 60;
            l.method = QStringLiteral("linear");
            l.principalAccount = QStringLiteral("152");
            l.interestAccount = QStringLiteral("622");
            l.active = false;
            l.stoppedOn = given;
            r = books.loans().save(l);
        }
        if (refusal.isEmpty())
            QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(books.db->scalar(QStringLiteral("SELECT COALESCE(stopped_on, '') FROM loans WHERE name = ?"),
                                  {contract})
                     .toString(),
                 day);
        const FormStatement bs = books.forms().balanceSheet(Year2026);
        QCOMPARE(bs.amount(QStringLiteral("07201")).cents, within);
        QCOMPARE(bs.amount(QStringLiteral("07202")).cents, after);
    }

    void rateChangedLater_data()
    {
        // "once": the change from no 2 of the header; "twice": rated again at 0 % from no 3 once no 2 is paid, which
        // leaves the rows as they were after the first change; "back": first rated 0 % from no 14 (15.11.2028 on),
        // then from no 2, which overrides it from 15.10.2027.
        QTest::addColumn<QString>("changes");
        QTest::addColumn<int>("year");      // of the balance sheet
        QTest::addColumn<bool>("previous"); // its comparative column, else its current one
        QTest::addColumn<qint64>("within"); // 07201
        QTest::addColumn<qint64>("after");  // 07202
        // At 31.12.2026 H owes 12 000,00: nos 1 to 3 (1 348,03) within a year, 10 651,97 after it, by the schedule
        // that stood then, however it was changed in 2027.
        for (const char *changes : {"once", "twice", "back"}) {
            const QString c = QString::fromLatin1(changes);
            QTest::newRow(qPrintable(c + QStringLiteral(": 2026's own sheet printed again")))
                << c << 2026 << false << qint64(44488 + 44933 + 45382) << qint64(1065197);
            QTest::newRow(qPrintable(c + QStringLiteral(": 2027's comparative")))
                << c << 2027 << true << qint64(44488 + 44933 + 45382) << qint64(1065197);
            // At 31.12.2027 H owes 12 000,00 − 444,88 − 2 · 502,40 = 10 550,32: the twelve of 2028 at 502,40
            // (6 028,80) within a year, the eight of 2029 at 502,40 and the last of 502,32 (4 521,52) after it.
            QTest::newRow(qPrintable(c + QStringLiteral(": 2027's own sheet, by the new rate")))
                << c << 2027 << false << qint64(12 * 50240) << qint64(8 * 50240 + 50232);
        }
    }

    // A change of rate dated in 2027 leaves the split at 31.12.2026 as that year's sheet showed it.
    void rateChangedLater()
    {
        QFETCH(QString, changes);
        QFETCH(int, year);
        QFETCH(bool, previous);
        QFETCH(qint64, within);
        QFETCH(qint64, after);
        RateChangedCredit books;
        if (changes == QLatin1String("back"))
            LoanYear::check(books.loans().changeRate(books.h, 14, Decimal{}));
        books.pay(1);
        LoanYear::check(books.loans().changeRate(books.h, 2, Decimal{}));
        books.pay(2);
        if (changes == QLatin1String("twice"))
            LoanYear::check(books.loans().changeRate(books.h, 3, Decimal{}));
        books.pay(3);
        const QList<LoanRow> rows = books.loans().schedule(books.h);
        QCOMPARE(rows.at(1).principal.cents, 50240);
        QCOMPARE(rows.last().principal.cents, 50232);
        QCOMPARE(books.split(year, previous), (QList<qint64>{within, after}));
    }

    // New terms saved while no instalment is paid make the contract anew, at every date: H rated 0 % from no 2 and
    // then saved at 0 % in 12 instalments owes at 31.12.2026 the nine of 2028 at 1 000,00 after a year.
    void newTermsAfterARateChange()
    {
        RateChangedCredit books;
        LoanYear::check(books.loans().changeRate(books.h, 2, Decimal{}));
        Loan l = *books.loans().load(books.h);
        l.instalments = 12;
        LoanYear::check(books.loans().save(l));
        const QDate end(2026, 12, 31);
        const std::optional<Money> after = books.loans().principalDueAfter(QStringLiteral("152"), end, end.addYears(1));
        QCOMPARE(after ? after->cents : -1, qint64(900000));
    }

    // The balance sheet adds up, and a company that keeps no loan given on group 22 sees it as before.
    void balancesAndAccountsWithoutContracts()
    {
        const FormStatement bs = books_->forms().balanceSheet(Year2026);
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
        LoanYear other;
        other.db->exec(QStringLiteral("DELETE FROM loan_schedule WHERE loan_id IN (SELECT id FROM loans "
                                      "WHERE kind = 'given')"));
        other.db->exec(QStringLiteral("DELETE FROM loans WHERE kind = 'given'"));
        const FormStatement plain = other.forms().balanceSheet(Year2026);
        QCOMPARE(plain.amount(QStringLiteral("02350")).cents, 900000);
        QCOMPARE(plain.amount(QStringLiteral("02360")).cents, 0);
        QCOMPARE(plain.amount(QStringLiteral("03240")).cents, 0);
    }

    // A credit carried in with the opening balances, never drawn through the program, stands by its schedule once
    // an instalment of it is paid: G on 153, 24 000,00 owed at the start, 24 monthly instalments of 1 000,00 from
    // 01.07.2026, the six of 2026 paid; 18 000,00 owed, the twelve of 2027 within a year, the six of 2028 after it.
    void carriedInCredit()
    {
        LoanYear other;
        other.account(QStringLiteral("153"), QStringLiteral("passive"), QStringLiteral("15"));
        other.opening(QStringLiteral("153"), 2026, 0, -2400000);
        other.opening(QStringLiteral("204"), 2026, 0, 2400000);
        const qint64 g = other.contract(QStringLiteral("taken"), "Ж", 2400000, "2026-01-01", "2026-07-01", 24,
                                        "linear", "153");
        other.payRows(g, 6);
        const FormStatement bs = other.forms().balanceSheet(Year2026);
        QCOMPARE(bs.amount(QStringLiteral("07201")).cents, 1200000 + 650000 + 630000 + 1200000);
        QCOMPARE(bs.amount(QStringLiteral("07202")).cents, 100000 + 400000 + 600000);
    }
};

QTEST_GUILESS_MAIN(TestStatementLoans)
#include "tst_statementloans.moc"
