// The statements of one small year worked out by hand: both books, before and after the year's close, after a
// closed prior year whose result is not yet distributed.

#include "ledgerfixture.h"

#include "services/statementforms.h"

#include <memory>

using namespace tuvel;

namespace {

const ReportRange Year2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};

// 2025, in the file and closed: capital 20 000,00 paid in, a service of 800,00 sold for cash, 300,00 of services
// bought for cash: a result of 500,00 closed into 123 and carried into 2026 with 101 −20 000,00, 123 −500,00 and
// 503 20 500,00.
//
// 2026, all through the bank (503) unless said:
//   151/503   loan A drawn 10 000,00 (15.01), 4 000,00 repaid (30.06)             151 −6 000,00
//   152/503   loan B drawn 36 000,00 (01.02): 36 instalments of 1 000,00 due on the 1st from 01.03.2026 to
//             01.02.2029; the ten of 2026 paid on 20.12 with 900,00 of interest (621)   152 −26 000,00
//   204, 4531 a machine 6 000,00 and its VAT 1 200,00 paid (10.03); its depreciation 603/241 1 200,00 posted by
//             hand on 31.12, the machine not in the register                          204 6 000,00, 241 −1 200,00
//   304/401   goods 8 000,00 and VAT 1 600,00 (01.04); 7 000,00 paid (01.07)          401 −2 600,00
//   411/702   the goods sold 12 000,00 and VAT 2 400,00 (01.05), their cost 702/304 6 000,00   304 2 000,00
//   411/703   a service 3 000,00 and VAT 600,00 (01.06); 15 000,00 collected (01.07)  411 3 000,00
//   602       services bought 500,00 (01.08)
//   604/421, 605/461  wages 2 000,00 and contributions 400,00, both paid (15.12)
//   4532      VAT settled: 4532/4531 2 800,00, 200,00 paid (31.12)
//   501/503   300,00 to the cash box (31.12)                                          501 300,00
//   691/4520  the profit tax of 10 % on 4 000,00, 400,00, accrued and not paid (31.12)     4520 −400,00
// 503: 20 500 + 10 000 + 36 000 + 15 000 − 6 000 − 1 200 − 4 000 − 7 000 − 500 − 2 000 − 400 − 200 − 300
//      − 10 000 − 900 = 49 000,00.
// Result: revenue 12 000 + 3 000 = 15 000,00; costs 6 000 + 500 + 1 200 + 2 000 + 400 + 900 = 11 000,00;
// 4 000,00 before tax, 3 600,00 after it.
// The second book adds one correction, 603/241 300,00: depreciation 1 500,00, result 3 700,00 before tax and
// 3 300,00 after it.
struct YearBooks : tuvel::test::LedgerBooks {
    qint64 loanPayment = 0;

    YearBooks()
    {
        for (const char *code : {"101", "122", "123", "151", "152", "204", "241", "304", "421", "4520", "461", "603",
                                 "604", "605", "621", "691", "703"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
        db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('books.second', '1') "
                                "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));

        document(QDate(2025, 1, 10), {line("503", "101", 2000000)});
        document(QDate(2025, 6, 1), {line("503", "703", 80000), line("602", "503", 30000)});
        closing(2025, {line("703", "123", 80000), line("123", "602", 30000)});
        opening(QStringLiteral("101"), 2026, 0, -2000000);
        opening(QStringLiteral("123"), 2026, 0, -50000);
        opening(QStringLiteral("503"), 2026, 0, 2050000);

        document(QDate(2026, 1, 15), {line("503", "151", 1000000)});
        document(QDate(2026, 6, 30), {line("151", "503", 400000)});
        loanB(document(QDate(2026, 2, 1), {line("503", "152", 3600000)}));
        document(QDate(2026, 3, 10), {line("204", "503", 600000), line("4531", "503", 120000)});
        document(QDate(2026, 4, 1), {line("304", "401", 800000), line("4531", "401", 160000)});
        document(QDate(2026, 5, 1), {line("411", "702", 1200000), line("411", "4532", 240000),
                                     line("702", "304", 600000)});
        document(QDate(2026, 6, 1), {line("411", "703", 300000), line("411", "4532", 60000)});
        document(QDate(2026, 7, 1), {line("503", "411", 1500000), line("401", "503", 700000)});
        document(QDate(2026, 8, 1), {line("602", "503", 50000)});
        document(QDate(2026, 12, 15), {line("604", "421", 200000), line("605", "461", 40000),
                                       line("421", "503", 200000), line("461", "503", 40000)});
        document(QDate(2026, 12, 31), {line("4532", "4531", 280000), line("4532", "503", 20000),
                                       line("501", "503", 30000), line("603", "241", 120000)});
        Document tax;
        tax.typeCode = QStringLiteral("МО");
        tax.date = QDate(2026, 12, 31);
        tax.basis = QStringLiteral("Корпоративен данък за 2026 г.: 10 % върху данъчна печалба 4 000,00");
        EntryLine accrued = line("691", "4520", 40000);
        accrued.note = QStringLiteral("Начислен корпоративен данък");
        tax.lines = {accrued};
        post(repo().insertDraft(tax));
        db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, note) "
                                "VALUES ('2026-12-31', '603', '241', 30000, 'По-кратък полезен живот')"));
    }

    static EntryLine line(const char *debit, const char *credit, qint64 cents)
    {
        return LedgerBooks::line(QString::fromLatin1(debit), QString::fromLatin1(credit), cents);
    }

    void closing(int year, const QList<EntryLine> &lines)
    {
        document(QDate(year, 12, 31), lines, 0, true, QStringLiteral("ПС"));
    }

    // Loan B's contract, drawn by the document, and its schedule; its ten instalments of 2026 paid by one bank
    // document.
    void loanB(qint64 drawn)
    {
        const qint64 loan = db->exec(QStringLiteral(
                                         "INSERT INTO loans (kind, name, principal_cents, rate_micros, start_date, "
                                         "first_due, instalments, method, principal_account, interest_account, "
                                         "drawdown_doc_id) VALUES ('taken', 'Кредит Б', 3600000, 3000000, "
                                         "'2026-02-01', '2026-03-01', 36, 'linear', '152', '621', ?)"),
                                     {drawn})
                                .lastInsertId()
                                .toLongLong();
        loanPayment = document(QDate(2026, 12, 20), {line("152", "503", 1000000), line("621", "503", 90000)});
        for (int no = 1; no <= 36; ++no)
            db->exec(QStringLiteral("INSERT INTO loan_schedule (loan_id, no, due_date, principal_cents, "
                                    "interest_cents, balance_cents, rate_micros, document_id) "
                                    "VALUES (?, ?, ?, 100000, 0, ?, 3000000, ?)"),
                     {loan, no, QDate(2026, 3, 1).addMonths(no - 1).toString(Qt::ISODate), 3600000 - no * 100000,
                      no <= 10 ? QVariant(loanPayment) : QVariant(QMetaType(QMetaType::LongLong))});
    }

    // The year closed in the main book (expenses 5 400,00 and income 9 000,00 into 123) and in the second book
    // (its 300,00 of depreciation).
    void closeYear()
    {
        closing(2026, {line("123", "602", 50000), line("123", "603", 120000), line("123", "604", 200000),
                       line("123", "605", 40000), line("123", "621", 90000), line("123", "691", 40000),
                       line("702", "123", 600000), line("703", "123", 300000)});
        db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, note, "
                                "kind) VALUES ('2026-12-31', '123', '603', 30000, 'Приключване', 'closing')"));
    }
};

// The amount of a statement's line in cents. "BS", "PL", "CFI" and their comparison columns "BS-", "PL-"; "CF" the
// net flow of a line (the cash of 61570 and 61580); "EQ:n" column n (11 the total) of an equity row.
qint64 amountOf(const StatementForms &forms, const QString &statement, const QString &line)
{
    if (statement.startsWith(QLatin1String("BS")))
        return (statement.endsWith(QLatin1Char('-')) ? forms.balanceSheet(Year2026).previous(line)
                                                     : forms.balanceSheet(Year2026).amount(line))
            .cents;
    if (statement.startsWith(QLatin1String("PL")))
        return (statement.endsWith(QLatin1Char('-')) ? forms.incomeStatement(Year2026).previous(line)
                                                     : forms.incomeStatement(Year2026).amount(line))
            .cents;
    if (statement == QLatin1String("CFI"))
        return forms.cashFlowIndirect(Year2026).amount(line).cents;
    if (statement == QLatin1String("CF")) {
        const CashFlow cf = forms.cashFlow(Year2026);
        const CashFlowLine *l = cf.line(line);
        return l ? (l->inflow - l->outflow).cents : -1;
    }
    const int column = statement.section(QLatin1Char(':'), 1).toInt();
    for (const EquityRow &r : forms.equity(Year2026).rows) {
        if (r.code == line)
            return r.values.at(column - 1).cents;
    }
    return -1;
}

} // namespace

class TestStatementYear : public QObject {
    Q_OBJECT

    // The year as it is and the year closed, built once for the table.
    std::unique_ptr<YearBooks> open_;
    std::unique_ptr<YearBooks> closed_;

private slots:
    void initTestCase()
    {
        open_ = std::make_unique<YearBooks>();
        closed_ = std::make_unique<YearBooks>();
        closed_->closeYear();
    }

    void cleanupTestCase()
    {
        open_.reset();
        closed_.reset();
    }

    void statementsOfTheYear_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("cents");
        const auto add = [](const char *name, bool second, bool closed, const char *statement, const char *line,
                            qint64 cents) {
            QTest::newRow(name) << second << closed << QString::fromLatin1(statement) << QString::fromLatin1(line)
                                << cents;
        };
        // The balance sheet at 31.12.2026. Assets: 4 800 + 2 000 + 3 000 + 49 300 = 59 100,00.
        add("machine less its depreciation by hand: 6 000 − 1 200", false, false, "BS", "02220", 480000);
        add("no depreciation on another asset line", false, false, "BS", "02230", 0);
        add("goods: 8 000 − 6 000", false, false, "BS", "03132", 200000);
        add("receivable: 18 000 − 15 000", false, false, "BS", "03210", 300000);
        add("cash in hand in euro", false, false, "BS", "03411", 30000);
        add("bank", false, false, "BS", "03413", 4900000);
        add("assets", false, false, "BS", "04500", 5910000);
        add("capital", false, false, "BS", "05120", 2000000);
        add("2025's result, not distributed", false, false, "BS", "05510", 50000);
        add("2026's result: 15 000 − 11 000 − 400", false, false, "BS", "05600", 360000);
        add("equity: 20 000 + 500 + 3 600", false, false, "BS", "05000", 2410000);
        add("due within a year: loan A 6 000 and loan B's 12 instalments of 2027", false, false, "BS", "07201",
            1800000);
        add("due after a year: loan B's 14 instalments from 2028", false, false, "BS", "07202", 1400000);
        add("supplier", false, false, "BS", "07401", 260000);
        add("profit tax owed", false, false, "BS", "07831", 40000);
        add("liabilities up to a year: 18 000 + 2 600 + 400", false, false, "BS", "07001", 2100000);
        add("liabilities over a year", false, false, "BS", "07002", 1400000);
        add("equity and liabilities: 24 100 + 35 000", false, false, "BS", "08500", 5910000);
        add("2025: bank", false, false, "BS-", "03413", 2050000);
        add("2025: its result is the current one", false, false, "BS-", "05600", 50000);
        add("2025: nothing earlier", false, false, "BS-", "05510", 0);
        add("2025: equity and liabilities", false, false, "BS-", "08500", 2050000);
        // The income statement of 2026.
        add("goods sold", false, false, "PL", "15120", 1200000);
        add("services sold", false, false, "PL", "15130", 300000);
        add("cost of the goods sold", false, false, "PL", "10510", 600000);
        add("depreciation", false, false, "PL", "10411", 120000);
        add("staff: 2 000 + 400", false, false, "PL", "10300", 240000);
        add("interest", false, false, "PL", "11200", 90000);
        add("costs: 500 + 2 400 + 1 200 + 6 000 + 900", false, false, "PL", "13000", 1100000);
        add("before tax", false, false, "PL", "14100", 400000);
        add("profit tax", false, false, "PL", "14200", 40000);
        add("profit", false, false, "PL", "14400", 360000);
        add("2025: services sold", false, false, "PL-", "15130", 80000);
        add("2025: profit", false, false, "PL-", "14400", 50000);
        // The equity statement: 2025's result opens on column 8 and stays there; 2026's is column 10's.
        add("opening, undistributed profit", false, false, "EQ:8", "61610", 50000);
        add("opening equity", false, false, "EQ:11", "61610", 2050000);
        add("the year's result", false, false, "EQ:10", "61660", 360000);
        add("no other change", false, false, "EQ:11", "61710", 0);
        add("closing, undistributed profit", false, false, "EQ:8", "61720", 50000);
        add("closing equity is the balance sheet's", false, false, "EQ:11", "61720", 2410000);
        // The cash flow: 15 000 in; 1 200 + 7 000 + 500 + 2 000 + 400 + 200 + 900 out; the machine; the loans
        // 10 000 − 4 000 + 36 000 − 10 000.
        add("operating", false, false, "CF", "61530", 280000);
        add("investing", false, false, "CF", "61540", -600000);
        add("financing", false, false, "CF", "61550", 3200000);
        add("change: 49 300 − 20 500", false, false, "CF", "61560", 2880000);
        add("cash at the start", false, false, "CF", "61570", 2050000);
        add("cash at the end", false, false, "CF", "61580", 4930000);
        // Indirect: 4 000 + 1 200 − 2 000 − 3 000 + 2 600 = 2 800, the operating flow; the tax owed is no payment.
        add("indirect: before tax", false, false, "CFI", "I01", 400000);
        add("indirect: depreciation", false, false, "CFI", "I02", 120000);
        add("indirect: goods", false, false, "CFI", "I03", -200000);
        add("indirect: receivable", false, false, "CFI", "I04", -300000);
        add("indirect: supplier, the tax owed left out", false, false, "CFI", "I05", 260000);
        add("indirect: no tax paid", false, false, "CFI", "I06", 0);
        add("indirect: operating", false, false, "CFI", "I0T", 280000);

        // The second book: 300,00 more depreciation.
        add("second: machine 6 000 − 1 500", true, false, "BS", "02220", 450000);
        add("second: result 3 700 − 400", true, false, "BS", "05600", 330000);
        add("second: equity", true, false, "BS", "05000", 2380000);
        add("second: assets", true, false, "BS", "04500", 5880000);
        add("second: equity and liabilities", true, false, "BS", "08500", 5880000);
        add("second: depreciation", true, false, "PL", "10411", 150000);
        add("second: profit", true, false, "PL", "14400", 330000);
        add("second: the year's result", true, false, "EQ:10", "61660", 330000);
        add("second: no other change", true, false, "EQ:11", "61710", 0);
        add("second: closing equity", true, false, "EQ:11", "61740", 2380000);
        add("second: indirect, before tax", true, false, "CFI", "I01", 370000);
        add("second: indirect, depreciation", true, false, "CFI", "I02", 150000);
        add("second: indirect, no tax paid", true, false, "CFI", "I06", 0);

        // After the close of 2026 in both books: the result stands on 123, the year's apart from 2025's.
        add("closed: 2026's result", false, true, "BS", "05600", 360000);
        add("closed: 2025's result", false, true, "BS", "05510", 50000);
        add("closed: equity and liabilities", false, true, "BS", "08500", 5910000);
        add("closed: the income statement stays", false, true, "PL", "14400", 360000);
        add("closed: column 10 at the end", false, true, "EQ:10", "61720", 360000);
        add("closed: no other change", false, true, "EQ:11", "61710", 0);
        add("closed second: 2026's result", true, true, "BS", "05600", 330000);
        add("closed second: 2025's result", true, true, "BS", "05510", 50000);
        add("closed second: column 10 at the end", true, true, "EQ:10", "61720", 330000);
        add("closed second: no other change", true, true, "EQ:11", "61710", 0);
    }

    void statementsOfTheYear()
    {
        QFETCH(bool, second);
        QFETCH(bool, closed);
        QFETCH(QString, statement);
        QFETCH(QString, line);
        QFETCH(qint64, cents);
        const YearBooks &b = closed ? *closed_ : *open_;
        QCOMPARE(amountOf(StatementForms{*b.db, QString(), second}, statement, line), cents);
    }

    void undistributedResultIsNoted()
    {
        YearBooks b;
        const StatementForms forms{*b.db, QString(), false};
        QCOMPARE(forms.balanceSheet(Year2026).notes,
                 QStringList{QStringLiteral("Печалбата от минали години по сметка 123, 500,00, не е разпределена: "
                                            "разпределението ѝ не е осчетоводено.")});
        // Distributed to retained earnings: the amount stays on 05510, now through 122, and the note goes.
        b.document(QDate(2026, 6, 30), {YearBooks::line("123", "122", 50000)});
        const FormStatement bs = forms.balanceSheet(Year2026);
        QCOMPARE(bs.notes, QStringList());
        QCOMPARE(bs.amount(QStringLiteral("05510")).cents, 50000);
        QCOMPARE(bs.amount(QStringLiteral("05600")).cents, 360000);
        QCOMPARE(amountOf(forms, QStringLiteral("EQ:8"), QStringLiteral("61720")), 50000);
        QCOMPARE(amountOf(forms, QStringLiteral("EQ:11"), QStringLiteral("61710")), 0);
        // A loss of earlier years stands on the uncovered loss, as a loss.
        b.db->exec(QStringLiteral("UPDATE opening_balances SET amount_cents = 20000 WHERE account_code = '123'"));
        b.db->exec(QStringLiteral("UPDATE opening_balances SET amount_cents = 1980000 WHERE account_code = '503'"));
        b.document(QDate(2026, 6, 30), {YearBooks::line("122", "123", 50000)});
        const FormStatement loss = forms.balanceSheet(Year2026);
        QCOMPARE(loss.amount(QStringLiteral("05520")).cents, -20000);
        QCOMPARE(loss.amount(QStringLiteral("05510")).cents, 0);
        QCOMPARE(loss.amount(QStringLiteral("04500")), loss.amount(QStringLiteral("08500")));
        QCOMPARE(loss.notes, QStringList{QStringLiteral("Загубата от минали години по сметка 123, 200,00, не е "
                                                        "отнесена: отнасянето ѝ не е осчетоводено.")});
    }

    void loanTermsFollowTheSchedule()
    {
        YearBooks b;
        const StatementForms forms{*b.db, QString(), false};
        // At 30.06.2026 nothing of loan B is paid: the 4 instalments due from March to June and the 12 from July
        // 2026 to June 2027 are current, the 20 from July 2027 on are due after a year; loan A's 6 000,00 is
        // short-term.
        const FormStatement june = forms.balanceSheet(ReportRange{QDate(2026, 1, 1), QDate(2026, 6, 30)});
        QCOMPARE(june.amount(QStringLiteral("07201")).cents, 600000 + 1600000);
        QCOMPARE(june.amount(QStringLiteral("07202")).cents, 2000000);
        // Without its contract the whole of 152 is long-term.
        b.db->exec(QStringLiteral("DELETE FROM loan_schedule"));
        b.db->exec(QStringLiteral("DELETE FROM loans"));
        const FormStatement bs = forms.balanceSheet(Year2026);
        QCOMPARE(bs.amount(QStringLiteral("07201")).cents, 600000);
        QCOMPARE(bs.amount(QStringLiteral("07202")).cents, 2600000);
    }
};

QTEST_GUILESS_MAIN(TestStatementYear)
#include "tst_statementyear.moc"
