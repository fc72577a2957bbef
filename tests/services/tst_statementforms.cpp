/*
 * Checks how the statements turn ledger balances and turnovers into form lines, from the small
 * arithmetic up to whole reports. The first tests feed hand-made numbers to the helpers that pick
 * a measure, split a balance, choose map rows, spread an amount and evaluate formulas. The later
 * ones post documents into a fresh set of books, build a balance sheet or income statement, and
 * compare named lines with sums worked out by hand. Each test creates the books it needs, so none
 * relies on another having run. Amounts are in cents, a debit balance is positive and a credit
 * balance negative.
 */
#include "statementfixture.h"

#include "services/closing.h"
#include "services/company.h"
#include "services/statementparts.h"

using namespace tuvel;
using namespace tuvel::statements;
using tuvel::test::March2026;
using tuvel::test::StatementBooks;

namespace {

using Amount = QPair<QString, qint64>;

// The named lines' current (or previous) amounts in cents.
QList<Amount> amounts(const FormStatement &st, const QStringList &codes, bool previous = false)
{
    // Each amount is paired with its code in the order asked for, so the list can be compared in
    // one step with one built by expected() from the same codes.
    QList<Amount> list;
    for (const QString &code : codes)
        list.append({code, (previous ? st.previous(code) : st.amount(code)).cents});
    return list;
}

// Pairs codes and cents by position. The loop runs over the codes, so cents must hold at least as
// many entries; a shorter list would be indexed past its end, and extra entries would be ignored.
QList<Amount> expected(const QStringList &codes, const QList<qint64> &cents)
{
    QList<Amount> list;
    for (qsizetype i = 0; i < codes.size(); ++i)
        list.append({codes.at(i), cents.at(i)});
    return list;
}

// Builds the definition finish() works on, without a database. A line missing from the formulas
// map gets an empty formula, which leaves it a plain line that holds its own amount and that of
// its children.
Def defOf(const QList<FormLine> &lines, const QHash<QString, QString> &formulas)
{
    Def def;
    for (const FormLine &l : lines) {
        // The size before the append is the position the line is about to take. Appending first
        // would make every index point one line too far.
        def.index.insert(l.code, def.lines.size());
        def.formulas.insert(l.code, formulas.value(l.code));
        def.lines.append(l);
    }
    return def;
}

// Sets the code and the parent and leaves the other fields at their defaults. An empty parent
// makes a line of the top level, which rolls up into nothing.
FormLine formLine(const QString &code, const QString &parent = {})
{
    FormLine l;
    l.code = code;
    l.parent = parent;
    return l;
}

// The accounts of a company on the shipped chart, created for 2026.
struct ChartCompany : tuvel::test::TempCompany {
    ChartCompany()
    {
        CompanyInfo info;
        info.name = QStringLiteral("Сметкоплан ООД");
        info.eik = QStringLiteral("123456786");
        const OpResult r = CompanyService(*db).create(info, PrototypeChart, 2026, QStringLiteral("Тест"));
        // A QVERIFY here would only leave the constructor, and the test would go on with a company
        // that was never created. qFatal stops the whole run instead and prints the error.
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }
};

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name. The two names must stay in step, or a test runs without its
// table.
class TestStatementForms : public QObject {
    Q_OBJECT

private slots:
    void namesOfFormsAndMeasures()
    {
        QCOMPARE(StatementForms::forms(), (QList<QString>{"BS", "PL", "CF", "EQ"}));
        QCOMPARE(StatementForms::formName(QStringLiteral("PL")), QStringLiteral("Отчет за приходите и разходите"));
        // A code that is no form still gets a name, that of the equity statement, and not an empty
        // string. An unknown measure, as below, comes back as its own code.
        QCOMPARE(StatementForms::formName(QStringLiteral("XX")), QStringLiteral("Отчет за собствения капитал"));
        QCOMPARE(StatementForms::measureName(QStringLiteral("credit_minus")), QStringLiteral("салдо (кредитно с плюс)"));
        QCOMPARE(StatementForms::measureName(QStringLiteral("foo")), QStringLiteral("foo"));
        QCOMPARE(StatementForms::measures(QStringLiteral("PL")),
                 (QStringList{"net_debit", "net_credit", "debit_turnover", "credit_turnover", "stock_growth",
                              "stock_fall", "consumed", "invoiced", "sold_assets", "made_assets"}));
        QCOMPARE(StatementForms::measures(QStringLiteral("EQ")),
                 (QStringList{"credit_minus", "result", "year_result", "earlier_profit", "earlier_loss"}));
        // The first six measures of the balance sheet are skipped, so only the tail is fixed here:
        // its seven entries and their order.
        QCOMPARE(StatementForms::measures(QStringLiteral("BS")).mid(6),
                 (QStringList{"year_result", "earlier_profit", "earlier_loss", "due_after_year", "due_within_year",
                              "claim_after_year", "claim_within_year"}));
        // The last heading quotes column numbers, 7 less 14, so adding or moving a column means
        // renumbering it as well. The size check catches the first case.
        QCOMPARE(StatementForms::assetScheduleColumns().size(), 15);
        QCOMPARE(StatementForms::assetScheduleColumns().last(), QStringLiteral("Балансова ст-ст (7−14)"));
    }

    // The rule behind the rows: the same days one year back, except that an end on the last day of
    // February stays the last day of February. With wholeYear the given days matter only for their
    // year: March 2025 gives 1 January to 31 December 2024.
    void previousOf_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("wholeYear");
        QTest::addColumn<QDate>("previousFrom");
        QTest::addColumn<QDate>("previousTo");
        QTest::newRow("march") << QDate(2025, 3, 1) << QDate(2025, 3, 31) << false << QDate(2024, 3, 1)
                               << QDate(2024, 3, 31);
        QTest::newRow("march, whole year") << QDate(2025, 3, 1) << QDate(2025, 3, 31) << true << QDate(2024, 1, 1)
                                           << QDate(2024, 12, 31);
        // 28 February 2025 closes its month, so the end moves to 29 February 2024.
        // QDate::addYears(-1) alone would give 28 February and lose the postings of the leap day.
        QTest::newRow("month end to leap day") << QDate(2025, 1, 1) << QDate(2025, 2, 28) << false
                                               << QDate(2024, 1, 1) << QDate(2024, 2, 29);
        QTest::newRow("leap day to month end") << QDate(2024, 1, 1) << QDate(2024, 2, 29) << false
                                               << QDate(2023, 1, 1) << QDate(2023, 2, 28);
        // 20 February is not the end of the month, so it keeps its day. The month-end rule must
        // not touch it.
        QTest::newRow("inner days") << QDate(2025, 2, 10) << QDate(2025, 2, 20) << false << QDate(2024, 2, 10)
                                    << QDate(2024, 2, 20);
        QTest::newRow("february 2028") << QDate(2028, 2, 1) << QDate(2028, 2, 29) << false << QDate(2027, 2, 1)
                                       << QDate(2027, 2, 28);
        QTest::newRow("february 2029") << QDate(2029, 2, 1) << QDate(2029, 2, 28) << false << QDate(2028, 2, 1)
                                       << QDate(2028, 2, 29);
        // 29 February 2028 has no counterpart in 2027, so the start falls back to the 28th. The
        // end, 15 March, just moves by a year.
        QTest::newRow("start on a leap day") << QDate(2028, 2, 29) << QDate(2028, 3, 15) << false
                                             << QDate(2027, 2, 28) << QDate(2027, 3, 15);
    }

    void previousOf()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, wholeYear);
        QFETCH(QDate, previousFrom);
        QFETCH(QDate, previousTo);
        const ReportRange p = StatementForms::previousOf(ReportRange{from, to}, wholeYear);
        QCOMPARE(p.from, previousFrom);
        QCOMPARE(p.to, previousTo);
    }

    // Each row gives one account's balance and turnovers and the amount a measure takes from them.
    // The one-sided measures cut at zero: a balance of -10000 gives 10000 as credit_balance, while
    // 4000 gives 0. The signed ones only turn the sign, so credit_minus makes 700 of -700.
    void measured_data()
    {
        QTest::addColumn<QString>("measure");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("debit");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("value");
        QTest::newRow("balance") << "balance" << qint64(-700) << qint64(0) << qint64(0) << qint64(-700);
        QTest::newRow("credit minus") << "credit_minus" << qint64(-700) << qint64(0) << qint64(0) << qint64(700);
        QTest::newRow("credit balance of a credit") << "credit_balance" << qint64(-10000) << qint64(0) << qint64(0)
                                                    << qint64(10000);
        QTest::newRow("credit balance of a debit") << "credit_balance" << qint64(4000) << qint64(0) << qint64(0)
                                                   << qint64(0);
        QTest::newRow("debit balance of a debit") << "debit_balance" << qint64(4000) << qint64(0) << qint64(0)
                                                  << qint64(4000);
        QTest::newRow("debit balance of a credit") << "debit_balance" << qint64(-1) << qint64(0) << qint64(0)
                                                   << qint64(0);
        // A debit left on the result is a loss, so 25000 on the debit side is reported as -25000.
        QTest::newRow("result") << "result" << qint64(25000) << qint64(0) << qint64(0) << qint64(-25000);
        // The net measures ignore the balance and work on the turnovers: 10000 credit less 3000
        // debit is 7000. For net_debit the same figures give -7000, which is not cut at zero.
        QTest::newRow("net credit") << "net_credit" << qint64(0) << qint64(3000) << qint64(10000) << qint64(7000);
        QTest::newRow("net debit") << "net_debit" << qint64(0) << qint64(3000) << qint64(10000) << qint64(-7000);
        QTest::newRow("debit turnover") << "debit_turnover" << qint64(0) << qint64(3000) << qint64(10000)
                                        << qint64(3000);
        QTest::newRow("credit turnover") << "credit_turnover" << qint64(0) << qint64(3000) << qint64(10000)
                                         << qint64(10000);
        // The account holds -500, yet this measure yields 0 here. Depreciation reaches the form
        // another way, as depreciationIsTakenOffTheAssetLines shows, so a value here would count
        // it twice.
        QTest::newRow("depreciation") << "depreciation" << qint64(-500) << qint64(0) << qint64(0) << qint64(0);
        // An unknown measure counts as zero and raises no error, so a misspelt one in the map
        // shows up as a missing amount.
        QTest::newRow("unknown") << "foo" << qint64(-500) << qint64(1) << qint64(2) << qint64(0);
    }

    void measured()
    {
        QFETCH(QString, measure);
        QFETCH(qint64, balance);
        QFETCH(qint64, debit);
        QFETCH(qint64, credit);
        QFETCH(qint64, value);
        // The namespace has to be written out: inside the class the plain name finds this test
        // slot and not the function. The balance goes in as its own argument, and the first field
        // of the turnover stays zero.
        QCOMPARE(statements::measured(measure, Money{balance}, AccountTurnover{Money{}, Money{debit}, Money{credit}}).cents,
                 value);
    }

    // The result account's balance split into what the year's closing brought and what earlier years left.
    void resultPart_data()
    {
        QTest::addColumn<QString>("measure");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("closed");
        QTest::addColumn<qint64>("value");
        // 123 at −4 100,00, of which −3 600,00 the year's closing: 3 600,00 this year's, 500,00 earlier profit.
        QTest::newRow("the year's") << "year_result" << qint64(-410000) << qint64(-360000) << qint64(360000);
        // Whatever the closing did not bring belongs to earlier years: -410000 less -360000 leaves
        // -50000, a credit and so a profit of 50000. The same remainder makes earlier_loss zero in
        // the next row, as the two measures never both hold an amount.
        QTest::newRow("earlier profit") << "earlier_profit" << qint64(-410000) << qint64(-360000) << qint64(50000);
        QTest::newRow("no earlier loss") << "earlier_loss" << qint64(-410000) << qint64(-360000) << qint64(0);
        // 123 at +200,00 before the close: a loss of earlier years, shown as minus.
        QTest::newRow("earlier loss") << "earlier_loss" << qint64(20000) << qint64(0) << qint64(-20000);
        QTest::newRow("no earlier profit") << "earlier_profit" << qint64(20000) << qint64(0) << qint64(0);
        // Before the close nothing on the account comes from this year, so the whole balance of
        // 20000 is earlier loss and the year's part is 0.
        QTest::newRow("nothing of the year") << "year_result" << qint64(20000) << qint64(0) << qint64(0);
    }

    void resultPart()
    {
        QFETCH(QString, measure);
        QFETCH(qint64, balance);
        QFETCH(qint64, closed);
        QFETCH(qint64, value);
        // No row expects -1, so an answer without a value fails the comparison and cannot pass for
        // a zero. The qualified name is needed because the slot hides the function.
        QCOMPARE(statements::resultPart(measure, Money{balance}, Money{closed}).value_or(Money{-1}).cents, value);
        // A measure outside the three gives no value at all. That differs from zero, which is a
        // real answer, as the row without an earlier loss shows.
        QVERIFY(!statements::resultPart(QStringLiteral("credit_minus"), Money{balance}, Money{closed}));
    }

    // A loan account's credit balance split by its schedules, and a loan given's debit balance: `later` is the
    // principal due after a year, -1 none.
    void termPart_data()
    {
        QTest::addColumn<QString>("measure");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<qint64>("value");
        QTest::newRow("after a year") << "due_after_year" << qint64(-2600000) << qint64(1400000) << qint64(1400000);
        // The two measures must add up to the books' balance, 1400000 + 1200000 = 2600000,
        // whatever the schedule says. The part within a year is therefore the remainder and not a
        // second figure taken from the schedule.
        QTest::newRow("within a year: 26 000 − 14 000") << "due_within_year" << qint64(-2600000) << qint64(1400000)
                                                        << qint64(1200000);
        // Without a schedule a loan received counts as due after a year in full. The claim rows
        // further down behave differently: with no contract both of their measures give 0.
        QTest::newRow("no contract: all after") << "due_after_year" << qint64(-2600000) << qint64(-1)
                                                << qint64(2600000);
        QTest::newRow("no contract: nothing within") << "due_within_year" << qint64(-2600000) << qint64(-1)
                                                     << qint64(0);
        // The schedule owes more later than the books show: the books' balance is the cap.
        QTest::newRow("capped by the balance") << "due_after_year" << qint64(-500000) << qint64(900000)
                                               << qint64(500000);
        QTest::newRow("capped, nothing within") << "due_within_year" << qint64(-500000) << qint64(900000)
                                                << qint64(0);
        // A debit balance owes nothing later; it stays, as minus, among the current ones.
        QTest::newRow("debit balance") << "due_within_year" << qint64(30000) << qint64(900000) << qint64(-30000);
        // The counterpart of the row above: the debit of 30000 already stands as -30000 within the
        // year, so nothing may appear here, although the schedule names 900000.
        QTest::newRow("debit balance, later") << "due_after_year" << qint64(30000) << qint64(900000) << qint64(0);
        QTest::newRow("given: after a year") << "claim_after_year" << qint64(900000) << qint64(300000)
                                             << qint64(300000);
        QTest::newRow("given: within a year, 9 000 − 3 000") << "claim_within_year" << qint64(900000)
                                                              << qint64(300000) << qint64(600000);
        // Without a loan given the account stands on its balance rows alone.
        QTest::newRow("given: no contract, nothing after") << "claim_after_year" << qint64(900000) << qint64(-1)
                                                           << qint64(0);
        QTest::newRow("given: no contract, nothing within") << "claim_within_year" << qint64(900000) << qint64(-1)
                                                            << qint64(0);
        QTest::newRow("given: capped by the balance") << "claim_after_year" << qint64(200000) << qint64(300000)
                                                      << qint64(200000);
        QTest::newRow("given: capped, nothing within") << "claim_within_year" << qint64(200000) << qint64(300000)
                                                       << qint64(0);
        // A loan given that stands in credit keeps its sign and goes to the part within a year, so
        // the amount stays on the form and does not vanish from both measures.
        QTest::newRow("given: credit balance, within") << "claim_within_year" << qint64(-10000) << qint64(300000)
                                                       << qint64(-10000);
    }

    void termPart()
    {
        QFETCH(QString, measure);
        QFETCH(qint64, balance);
        QFETCH(qint64, later);
        QFETCH(qint64, value);
        // Turns the table's -1 into a missing schedule. A later amount of 0 would mean something
        // else: a contract exists, and none of its principal falls due after a year.
        const std::optional<Money> schedule = later < 0 ? std::nullopt : std::optional<Money>(Money{later});
        const bool claim = statements::claimMeasure(measure);
        const std::optional<Money> part = claim ? statements::claimPart(measure, Money{balance}, schedule)
                                                : statements::termPart(measure, Money{balance}, schedule);
        QCOMPARE(part.value_or(Money{-1}).cents, value);
        // termPart answers for the liability measures and refuses the claim ones, so in each row
        // just one of the two functions applies. If both answered, the result would depend on
        // which is asked first.
        QCOMPARE(bool(statements::termPart(measure, Money{balance}, schedule)), !claim);
        // An ordinary measure such as balance is refused too, even when a schedule is at hand.
        QVERIFY(!statements::claimPart(QStringLiteral("balance"), Money{balance}, schedule));
    }

    // A ratio is the dividend times the factor over the divisor, in millionths. The factor turns
    // it into percent or days: -500000 over 10000000 times 100 is -5, stored as -5000000. Rounding
    // goes to the nearest millionth and treats both signs alike: 2 over 3 ends in 667, and so does
    // -2 over 3.
    void ratio_data()
    {
        QTest::addColumn<qint64>("dividend");
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<qint64>("micros"); // -1 for no value
        QTest::newRow("150 over 100") << qint64(15000) << qint64(10000) << qint64(1) << qint64(1500000);
        QTest::newRow("1 over 3") << qint64(1) << qint64(3) << qint64(1) << qint64(333333);
        QTest::newRow("2 over 3") << qint64(2) << qint64(3) << qint64(1) << qint64(666667);
        QTest::newRow("-2 over 3") << qint64(-2) << qint64(3) << qint64(1) << qint64(-666667);
        QTest::newRow("-1 over 2") << qint64(-1) << qint64(2) << qint64(1) << qint64(-500000);
        QTest::newRow("1 over -3") << qint64(1) << qint64(-3) << qint64(1) << qint64(-333333);
        QTest::newRow("loss of 5 %") << qint64(-500000) << qint64(10000000) << qint64(100) << qint64(-5000000);
        QTest::newRow("30 days of 90") << qint64(3000000) << qint64(9000000) << qint64(90) << qint64(30000000);
        // Dividing by zero gives no value, neither zero nor an error. The ratios of a statement
        // rely on this when, for example, there are no sales.
        QTest::newRow("over zero") << qint64(5) << qint64(0) << qint64(1) << qint64(-1);
    }

    void ratio()
    {
        QFETCH(qint64, dividend);
        QFETCH(qint64, divisor);
        QFETCH(qint64, factor);
        QFETCH(qint64, micros);
        const std::optional<Decimal> r = statements::ratio(Money{dividend}, Money{divisor}, factor);
        // The presence of a value is compared first, so the marker -1 never has to match a real
        // result, and r is read only when it holds something.
        QCOMPARE(r.has_value(), micros != -1);
        if (r)
            QCOMPARE(r->micros, micros);
    }

    void ratioOverflowIsRaised()
    {
        // Half of the largest qint64 times 3 is already beyond the range, before the scaling to
        // millionths. The function must throw, since a wrapped number would look like a plausible
        // ratio.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 statements::ratio(Money{std::numeric_limits<qint64>::max() / 2}, Money{1}, 3));
    }

    void rowsForTakesTheLongestPrefix()
    {
        // The prefixes nest on purpose: 4532 also begins with 45 and with 4, and the empty prefix
        // matches every account.
        const QList<MapRow> rows{{"4", "credit_balance", "07801"},   {"4", "debit_balance", "03240"},
                                 {"45", "credit_balance", "07831"},  {"453", "debit_balance", "03240"},
                                 {"453", "credit_balance", "07831"}, {"", "flow", "61538"}};
        const auto lines = [&](const QString &account, const RowFilter &filter = {}) {
            QStringList list;
            for (const MapRow &r : rowsFor(rows, account, filter))
                list << r.prefix + QLatin1Char(':') + r.measure;
            return list;
        };
        // Only the rows of the longest matching prefix are returned, in table order. Adding those
        // of 45 and 4 would put the same balance on the form several times.
        QCOMPARE(lines(QStringLiteral("4532")), (QStringList{"453:debit_balance", "453:credit_balance"}));
        QCOMPARE(lines(QStringLiteral("4999")), (QStringList{"4:credit_balance", "4:debit_balance"}));
        // No row begins with 9, so the empty prefix is the longest match and acts as the
        // catch-all.
        QCOMPARE(lines(QStringLiteral("9999")), QStringList{":flow"});
        // The catch-all row has the measure flow, which balanceRow does not accept, so the account
        // is left with no row.
        QCOMPARE(lines(QStringLiteral("9999"), balanceRow), QStringList());
        QCOMPARE(lines(QStringLiteral("4532"), [](const MapRow &r) { return r.measure == QLatin1String("credit_balance"); }),
                 QStringList{"453:credit_balance"});
    }

    // Formulas name lines joined by plus and minus; the prefix pos: replaces a negative total by
    // zero. The line T also has an amount of its own, 7, and 99999 has an amount but no line in
    // the definition. With pos:18000-13000 the sum is 300 - 500 = -200 and the result 0.
    void finishRollsUpAndEvaluatesFormulas_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<qint64>("total");
        // 18000 holds 300, 13000 holds 500.
        QTest::newRow("difference") << "18000-13000" << qint64(-200);
        QTest::newRow("clamped") << "pos:18000-13000" << qint64(0);
        QTest::newRow("clamped the other way") << "pos:13000-18000" << qint64(200);
        QTest::newRow("spaces") << " 13000 -  18000 " << qint64(200);
        QTest::newRow("leading minus") << "-13000+18000" << qint64(-200);
        // The later sign replaces the earlier one, so this reads 500 - 300 = 200. Nothing is
        // reported for the doubled operator.
        QTest::newRow("two operators, the last wins") << "13000+-18000" << qint64(200);
        // A line that names itself reads the amount stored for it, 7, and is not evaluated again,
        // which would never end.
        QTest::newRow("itself") << "13000+T" << qint64(500 + 7);
        // The code has no line, but 40 is stored under it, and the formula still picks it up. An
        // amount mapped to a line that is not shown therefore stays in the totals.
        QTest::newRow("unknown code reads its mapped amount") << "13000+99999" << qint64(500 + 40);
    }

    void finishRollsUpAndEvaluatesFormulas()
    {
        QFETCH(QString, formula);
        QFETCH(qint64, total);
        // T's own 7 is not added to its formula: the first row expects -200 and not -193. It
        // counts only where the formula names T itself.
        const Def def = defOf({formLine("T"), formLine("18000"), formLine("13000")}, {{"T", formula}});
        const QHash<QString, Money> out =
            finish(def, {{"T", Money{7}}, {"18000", Money{300}}, {"13000", Money{500}}, {"99999", Money{40}}});
        QCOMPARE(out.value(QStringLiteral("T")).cents, total);
    }

    void finishCutsCyclesAndRollsChildren()
    {
        // 07100 has children and an amount of its own; 07110 is a detail with a child; A and B name each other.
        const Def def = defOf({formLine("07100"), formLine("07101", "07100"), formLine("07102", "07100"),
                               formLine("07110"), formLine("07111", "07110"), formLine("A"), formLine("B"),
                               formLine("S"), formLine("X", "S")},
                              {{"A", "B+1"}, {"B", "A+2"}, {"S", "07100"}});
        // Amounts are stored under "1" and "2" because the formulas of A and B use them as line
        // codes. If +1 were read as a number, A would come out as 1010 and not 1109.
        const QHash<QString, Money> out = finish(def, {{"07100", Money{5}},
                                                       {"07101", Money{10}},
                                                       {"07102", Money{20}},
                                                       {"07111", Money{3}},
                                                       {"1", Money{100}},
                                                       {"2", Money{1000}},
                                                       {"A", Money{9}},
                                                       {"X", Money{50}}});
        // The line's own 5 plus its children's 10 and 20. S, checked at the end, names this line
        // and also gets 35, so formulas must see the rolled-up amount and not the stored one.
        QCOMPARE(out.value(QStringLiteral("07100")).cents, 35);
        QCOMPARE(out.value(QStringLiteral("07110")).cents, 3);
        // A = B + line 1 (100), where B = A as stored (9) + line 2 (1000).
        QCOMPARE(out.value(QStringLiteral("B")).cents, 1009);
        // The figures also fix the order, with A evaluated before B. Started from B, the cut would
        // fall on the other side: A would be 0 + 100 = 100 and B 100 + 1000 = 1100.
        QCOMPARE(out.value(QStringLiteral("A")).cents, 1109);
        // A child of a formula line rolls up nowhere.
        QCOMPARE(out.value(QStringLiteral("S")).cents, 35);
    }

    // An amount is divided by weight among accounts, and each share goes to the line of the
    // account's balance row. The shares must sum to the amount exactly, or the two sides of the
    // balance sheet would drift apart by cents.
    void spreadKeepsTheParts()
    {
        const QList<MapRow> rows{{"201", "balance", "02211"}, {"203", "balance", "02212"}, {"204", "balance", "02220"}};
        const QHash<QString, Money> weights{{"2011", Money{1}}, {"2031", Money{1}}, {"2041", Money{1}}};
        const QHash<QString, Money> parts = spread(Money{-1000}, weights, rows, QStringLiteral("02230"));
        // A third of -1000 is not a whole number of cents: two shares are cut to -333 and 2041
        // takes the rest, -334. A QHash has no fixed order, so the shares must be handed out in an
        // order of their own for the odd cent to land on the same line in every run.
        QCOMPARE(parts.value(QStringLiteral("02211")).cents, -333);
        QCOMPARE(parts.value(QStringLiteral("02212")).cents, -333);
        QCOMPARE(parts.value(QStringLiteral("02220")).cents, -334);
        // An account no balance row reaches falls to the fallback line; without weights the whole amount does.
        const QHash<QString, Money> fallback = spread(Money{-900}, {{"2061", Money{2}}, {"2041", Money{1}}}, rows,
                                                      QStringLiteral("02230"));
        // The weights are 2 and 1, so 2041 bears a third, -300. The prefixes 201, 203 and 204 do
        // not match 2061, so its -600 goes to the fallback line.
        QCOMPARE(fallback.value(QStringLiteral("02220")).cents, -300);
        QCOMPARE(fallback.value(QStringLiteral("02230")).cents, -600);
        QCOMPARE(spread(Money{-900}, {}, rows, QStringLiteral("02230")),
                 (QHash<QString, Money>{{"02230", Money{-900}}}));
        // A zero amount gives an empty result and not lines holding zero.
        QVERIFY(spread(Money{}, weights, rows, QStringLiteral("02230")).isEmpty());
    }

    // The fixture's balance sheet at 31 March 2026, by hand (see statementfixture.h).
    void balanceSheetOfTheFixture()
    {
        StatementBooks b;
        const FormStatement bs = b.forms().balanceSheet(March2026);
        // The balance sheet for one month is still compared with the whole previous calendar year,
        // since its second column shows the state at that year's end.
        QCOMPARE(bs.previousRange.from, QDate(2025, 1, 1));
        QCOMPARE(bs.previousRange.to, QDate(2025, 12, 31));
        // Details stand next to the totals above them, so a fault in the mapping and one in the
        // formulas can be told apart. Assets are 240000 + 445000 = 685000 on 04500; equity 560000
        // and debts 125000 make the same on 08500.
        const QStringList codes{"02220", "02230", "02200", "03132", "03130", "03100", "03210", "03240", "03413",
                                "03400", "03000", "04500", "05120", "05100", "05600", "05000", "07301", "07300",
                                "07401", "07801", "07810", "07811", "07000", "07001", "08500"};
        QCOMPARE(amounts(bs, codes),
                 expected(codes, {240000, 0, 240000, 110000, 110000, 110000, 170000, 0, 165000, 165000, 445000,
                                  685000, 500000, 500000, 60000, 560000, 20000, 20000, 80000, 25000, 25000, 25000,
                                  125000, 125000, 685000}));
        // 2025 has no data: the comparison column is the opening balances of 2026.
        QCOMPARE(amounts(bs, codes, true),
                 expected(codes, {240000, 0, 240000, 100000, 100000, 100000, 50000, 0, 190000, 190000, 340000,
                                  580000, 500000, 500000, 0, 500000, 0, 0, 80000, 0, 0, 0, 80000, 80000, 580000}));
        QCOMPARE(bs.unmapped, QStringList());
        // A code that is not on the form gives an empty FormLine. The checks below then fail on
        // the missing accounts and do not stop on an invalid index.
        const auto line = [&](const QString &code) {
            for (const FormLine &l : bs.lines) {
                if (l.code == code)
                    return l;
            }
            return FormLine{};
        };
        QCOMPARE(line(QStringLiteral("03210")).accounts, QStringList{"411"});
        // Until the year is closed, the current result is drawn straight from the expense and
        // income accounts, and the line lists them in order of code. After the close it names 123
        // alone, as closingEntryStaysOutOfTheIncomeStatement checks.
        QCOMPARE(line(QStringLiteral("05600")).accounts, (QStringList{"602", "604", "702", "709"}));
        QCOMPARE(line(QStringLiteral("07401")).accounts, QStringList{"401"});
    }

    void incomeStatementOfTheFixture()
    {
        StatementBooks b;
        const StatementForms forms = b.forms();
        const FormStatement pl = forms.incomeStatement(March2026);
        // Unlike the balance sheet, the income statement is compared with the same days a year
        // earlier, here March 2025.
        QCOMPARE(pl.previousRange.from, QDate(2025, 3, 1));
        QCOMPARE(pl.previousRange.to, QDate(2025, 3, 31));
        const QStringList codes{"10220", "10200", "10310", "10300", "10500", "10510", "10000", "13000", "15120",
                                "15100", "15400", "15000", "18000", "14000", "14100", "14400", "14500", "19200",
                                "19500"};
        // Expenses are 10000 + 25000 + 30000 = 65000 and incomes 120000 + 5000 = 125000. The
        // profit of 60000 is added to the expense side, so both sides end in 125000 on 14500 and
        // 19500; a loss would go to 19200 on the income side.
        QCOMPARE(amounts(pl, codes),
                 expected(codes, {10000, 10000, 25000, 25000, 30000, 30000, 65000, 65000, 120000, 120000, 5000,
                                  125000, 125000, 60000, 60000, 60000, 125000, 0, 125000}));
        // The second argument selects the column: false is the current one, true the previous one.
        QCOMPARE(forms.netResult(pl, false).cents, 60000);
        QCOMPARE(forms.netResult(pl, true).cents, 0);
        QCOMPARE(pl.unmapped, QStringList());
        // The result equals that of classes 6 and 7 in the ledger and the current result of the balance sheet.
        QCOMPARE(forms.balanceSheet(March2026).amount(QStringLiteral("05600")).cents, 60000);
    }

    void ratiosOfTheFixture()
    {
        StatementBooks b;
        const QList<Ratio> ratios = b.forms().ratios(March2026);
        // Checked first because the loop and the single checks below index the list by position. A
        // ratio added or moved changes the meaning of every index after it.
        QCOMPARE(ratios.size(), 12);
        // 31 days; current: 03000 445000, 07001 125000, 03200 170000, 03400 165000, R 60000, 15100 120000,
        // 05000 560000, 04500 685000, debts 125000, 03210 170000, 07400 80000, 10200 + 10510 40000, 03100 110000,
        // 10210 + 10510 30000. Previous: 03000 340000, 07001 80000, R 0, 15100 0, 05000 500000.
        const QList<qint64> values{3560000, 2680000, 1320000,  1320000,  50000000, 10714286,
                                   8759124, 4480000, 223214,   43916667, 62000000, 113666667};
        // The order of the list is part of the test. Number 0 is 445000 / 125000 = 3.56; number 4
        // is a percentage, 60000 / 120000 times 100 = 50; number 11 is in days, 110000 times 31
        // over 30000 = 113.666667.
        for (qsizetype i = 0; i < ratios.size(); ++i) {
            QVERIFY2(ratios.at(i).value, qPrintable(ratios.at(i).title));
            QCOMPARE(ratios.at(i).value->micros, values.at(i));
        }
        // 340000 over the 80000 owed at the start of the year gives 4.25.
        QCOMPARE(ratios.at(0).previous->micros, 4250000);
        QVERIFY(!ratios.at(4).previous);            // no sales in March 2025
        // A zero on top gives a ratio of 0, while a zero below, as for numbers 4 and 9, gives
        // none. A report must keep the two apart.
        QCOMPARE(ratios.at(5).previous->micros, 0); // no result over equity 500000
        QVERIFY(!ratios.at(9).previous);
        QCOMPARE(ratios.at(0).group, QStringLiteral("Ликвидност"));
        QCOMPARE(ratios.at(4).unit, QStringLiteral("%"));
        QCOMPARE(ratios.at(11).unit, QStringLiteral("дни"));
        QCOMPARE(ratios.at(11).title, QStringLiteral("Задържане на материалните запаси"));
    }

    void ratiosWithoutShortDebtsAreEmpty()
    {
        StatementBooks b;
        // Settling the supplier, the wages and the advance leaves no liability up to one year.
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("401"), QStringLiteral("503"), 80000)}, b.supplier);
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("421"), QStringLiteral("503"), 25000)});
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("411"), QStringLiteral("503"), 20000)}, b.beta);
        const QList<Ratio> ratios = b.forms().ratios(March2026);
        // The three payments are 80000 + 25000 + 20000 = 125000, the whole of 07001. The first
        // four ratios divide by that line, so they have no value now, while the previous column
        // keeps its divisor.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!ratios.at(i).value);
        QVERIFY(ratios.at(0).previous); // 80000 owed at the start of the year
    }

    void partnersShowGrossAndZeroPartnersNothing()
    {
        // In the unchanged books Alfa's 170000 stands on 03210 and Beta's advance of 20000 on
        // 07301. Each partner's balance goes to the side of its own sign, and the account's net of
        // 150000 appears nowhere.
        StatementBooks b;
        // Beta's advance is returned: 411 has Alfa +170000 and Beta 0.
        b.document(QDate(2026, 3, 25), {b.line(QStringLiteral("411"), QStringLiteral("503"), 20000)}, b.beta);
        const FormStatement bs = b.forms().balanceSheet(March2026);
        QCOMPARE(bs.amount(QStringLiteral("03210")).cents, 170000);
        QCOMPARE(bs.amount(QStringLiteral("07301")).cents, 0);
        // A partner account whose partners all stand at zero feeds nothing, even under a "balance" row.
        b.document(QDate(2026, 3, 26), {b.line(QStringLiteral("503"), QStringLiteral("411"), 170000)}, b.alfa);
        // This row would take the account's balance as it stands, beside the rows already there
        // for 411. With Alfa settled too, it has nothing to bring to 03220.
        b.db->exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                  "VALUES ('BS', '411', 'balance', '03220')"));
        const FormStatement settled = b.forms().balanceSheet(March2026);
        QCOMPARE(settled.amount(QStringLiteral("03210")).cents, 0);
        QCOMPARE(settled.amount(QStringLiteral("03220")).cents, 0);
        // An account whose partners are all at zero is not reported as unmapped either.
        QVERIFY(!settled.unmapped.contains(QStringLiteral("411")));
    }

    void comparisonColumnIsTheEndOfThePreviousYear()
    {
        StatementBooks b;
        b.document(QDate(2025, 6, 1), {b.line(QStringLiteral("503"), QStringLiteral("101"), 7000)});
        // A single document dated 2025 is enough to change the source of the second column.
        // Without one, as in balanceSheetOfTheFixture, it shows the openings of 2026, where 03413
        // is 190000; now it is counted from the lines posted up to the end of 2025.
        const FormStatement bs = b.forms().balanceSheet(March2026);
        // Only the posted line of 2025 counts: the openings of 2026 are not those of 2025.
        QCOMPARE(bs.previous(QStringLiteral("03413")).cents, 7000);
        QCOMPARE(bs.previous(QStringLiteral("05120")).cents, 7000);
        QCOMPARE(bs.previous(QStringLiteral("04500")).cents, 7000);
        QCOMPARE(bs.previous(QStringLiteral("08500")).cents, 7000);
        // The income statement compares with the same days a year earlier, and only those.
        b.document(QDate(2025, 3, 31), {b.line(QStringLiteral("503"), QStringLiteral("709"), 1234)});
        // One day after the compared range. If the end were taken loosely, the previous amount
        // would be 1333 and not 1234.
        b.document(QDate(2025, 4, 1), {b.line(QStringLiteral("503"), QStringLiteral("709"), 99)});
        const FormStatement pl = b.forms().incomeStatement(March2026);
        QCOMPARE(pl.amount(QStringLiteral("15400")).cents, 5000);
        QCOMPARE(pl.previous(QStringLiteral("15400")).cents, 1234);
        QCOMPARE(pl.previous(QStringLiteral("14400")).cents, 1234);
    }

    // Openings of 2026: 101 −500,00, 501 1 500,00 and 503 overdrawn −1 000,00. March: 1 000,00 of the cash paid into
    // the bank, 503/501, and a service of 3 000,00 paid from it, 602/503: 501 500,00, 503 −3 000,00, a loss of
    // 3 000,00. An overdraft is a liability to the bank due within a year, in both columns; cash takes the accounts
    // in debit, each on its own.
    void overdraftIsALiabilityToTheBank()
    {
        // These books start without the documents of StatementBooks, so each figure below comes
        // from the openings and postings made here.
        test::LedgerBooks b;
        b.account(QStringLiteral("101"), QStringLiteral("active_passive"), QStringLiteral("1"));
        b.opening(QStringLiteral("101"), 2026, 0, -50000);
        b.opening(QStringLiteral("501"), 2026, 0, 150000);
        b.opening(QStringLiteral("503"), 2026, 0, -100000);
        b.document(QDate(2026, 3, 10), {b.line(QStringLiteral("503"), QStringLiteral("501"), 100000)});
        b.document(QDate(2026, 3, 20), {b.line(QStringLiteral("602"), QStringLiteral("503"), 300000)});
        const StatementForms forms{*b.db, QString(), false};
        const QStringList codes{"03411", "03413", "03400", "04500", "05120", "05600", "07201", "07001", "07000",
                                "08500"};
        const FormStatement bs = forms.balanceSheet(March2026);
        // Equity is 50000 less the loss of 300000, so -250000; with the 300000 owed to the bank
        // the total is 50000, the same as the cash on 03411. Leaving the overdraft among the
        // assets as a minus would balance too, but with assets of -250000.
        QCOMPARE(amounts(bs, codes),
                 expected(codes, {50000, 0, 50000, 50000, 50000, -300000, 300000, 300000, 300000, 50000}));
        // At the start of the year the overdraft is 100000 and cash 150000, so equity of 50000 and
        // the debt make up 150000.
        QCOMPARE(amounts(bs, codes, true),
                 expected(codes, {150000, 0, 150000, 150000, 50000, 0, 100000, 100000, 100000, 150000}));
        QCOMPARE(bs.unmapped, QStringList());
        // A second bank account in debit, 504/501 200,00, is cash beside the overdraft, not netted with it.
        b.document(QDate(2026, 3, 25), {b.line(QStringLiteral("504"), QStringLiteral("501"), 20000)});
        const FormStatement two = forms.balanceSheet(March2026);
        // 20000 moves from 501 to 504, so cash stays at 50000 in all. Netting the two bank
        // accounts would show a debt of 280000 and hide the 20000 in hand.
        QCOMPARE(amounts(two, codes),
                 expected(codes, {30000, 20000, 50000, 50000, 50000, -300000, 300000, 300000, 300000, 50000}));
    }

    void secondBookAddsItsCorrections()
    {
        StatementBooks b;
        // A correction of 10.00 to external services, owed without a partner, and a closing entry of its own.
        b.db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents) "
                                  "VALUES ('2026-03-20', '602', '401', 1000)"));
        b.db->exec(QStringLiteral("INSERT INTO book_adjustments (doc_date, debit_code, credit_code, amount_cents, kind) "
                                  "VALUES ('2026-03-31', '123', '602', 555, 'closing')"));
        // The same database serves both calls. Only the forms made with true read
        // book_adjustments, so the main book must still show 10000.
        const FormStatement main = b.forms().incomeStatement(March2026);
        const FormStatement second = b.forms(true).incomeStatement(March2026);
        QCOMPARE(main.amount(QStringLiteral("10220")).cents, 10000);
        // The correction adds 1000. The closing entry credits 602 with 555 and has to be left out,
        // or the line would show 10445.
        QCOMPARE(second.amount(QStringLiteral("10220")).cents, 11000);
        QCOMPARE(b.forms(true).netResult(second, false).cents, 59000);
        const FormStatement bs = b.forms(true).balanceSheet(March2026);
        // The 80000 of the ledger plus the correction's 1000, which names no partner and must not
        // get lost on an account that is kept by partner.
        QCOMPARE(bs.amount(QStringLiteral("07401")).cents, 81000);
        // The second book's closing moved 5.55 of the result into 123: the current result stays 590.00.
        QCOMPARE(bs.amount(QStringLiteral("05600")).cents, 59000);
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
    }

    void changingTheMappingMovesOneAmount()
    {
        StatementBooks b;
        const FormStatement before = b.forms().balanceSheet(March2026);
        // Goods to "other inventories": 110000 leaves 03132 and reaches 03140; the totals stay.
        b.db->exec(QStringLiteral("UPDATE form_map SET line_code = '03140' WHERE form = 'BS' AND prefix = '304'"));
        const FormStatement after = b.forms().balanceSheet(March2026);
        // The two statements are walked side by side by position. That works because only form_map
        // changed between them, and the set and order of the lines does not depend on it.
        for (qsizetype i = 0; i < before.lines.size(); ++i) {
            const FormLine &was = before.lines.at(i);
            const FormLine &is = after.lines.at(i);
            // 03130 is the subtotal above 03132 and falls with it. 03140 stands beside that
            // subtotal, so the total over both, 03100, belongs to the unchanged lines of the last
            // branch.
            if (was.code == QLatin1String("03132") || was.code == QLatin1String("03130"))
                QCOMPARE(is.current.cents, was.current.cents - 110000);
            else if (was.code == QLatin1String("03140"))
                QCOMPARE(is.current.cents, was.current.cents + 110000);
            else
                QCOMPARE(is.current, was.current);
        }
    }

    void profitTaxHasItsOwnLine()
    {
        StatementBooks b;
        // 1000.00 accrued on 6241 (an expense account of class 6), 200.00 reduced.
        const auto taxDocument = [&](const QString &debit, const QString &credit, qint64 cents, const QString &note) {
            Document d;
            d.typeCode = QStringLiteral("МО");
            d.date = QDate(2026, 3, 31);
            d.basis = QStringLiteral("Корпоративен данък за 2026");
            EntryLine l = b.line(debit, credit, cents);
            l.note = note;
            d.lines = {l};
            b.post(b.repo().insertDraft(d));
        };
        // The accrual debits 6241 and the reduction credits it, so the tax line has to take the
        // net, 100000 - 20000 = 80000, and not the debit turnover.
        taxDocument(QStringLiteral("6241"), QStringLiteral("4532"), 100000, QStringLiteral("Начислен корпоративен данък"));
        taxDocument(QStringLiteral("4532"), QStringLiteral("6241"), 20000, QStringLiteral("Намален корпоративен данък"));
        const FormStatement pl = b.forms().incomeStatement(March2026);
        QCOMPARE(pl.amount(QStringLiteral("14200")).cents, 80000);
        // 6241 begins with 6 like the ordinary expenses. If the tax were also counted among them,
        // it would lower the result twice.
        QCOMPARE(pl.amount(QStringLiteral("11100")).cents, 0);
        QCOMPARE(pl.amount(QStringLiteral("11110")).cents, 0);
        // The profit before tax stays at 60000; the tax comes off only below this line.
        QCOMPARE(pl.amount(QStringLiteral("14100")).cents, 60000);
        QCOMPARE(pl.amount(QStringLiteral("14400")).cents, 0); // pos: 60000 − 80000 is a loss
        // The loss of 80000 - 60000 appears as a positive 20000 on its own line, while netResult
        // returns it with its sign.
        QCOMPARE(pl.amount(QStringLiteral("19200")).cents, 20000);
        QCOMPARE(b.forms().netResult(pl, false).cents, -20000);
    }

    void closingEntryStaysOutOfTheIncomeStatement()
    {
        StatementBooks b;
        // OR IGNORE leaves the type as it is if the books already have it, so the document below
        // can be posted either way.
        b.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                  "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
        // The year's result of 600.00 closed into 123.
        b.document(QDate(2026, 3, 31),
                   {b.line(QStringLiteral("702"), QStringLiteral("123"), 90000),
                    b.line(QStringLiteral("709"), QStringLiteral("123"), 5000),
                    b.line(QStringLiteral("123"), QStringLiteral("602"), 10000),
                    b.line(QStringLiteral("123"), QStringLiteral("604"), 25000)},
                   0, true, QStringLiteral("ПС"));
        // The entry clears 90000 and 5000 of income and 10000 and 25000 of expenses. If it were
        // counted, each of these accounts would net to nothing and the profit would read 0.
        QCOMPARE(b.forms().incomeStatement(March2026).amount(QStringLiteral("14400")).cents, 60000);
        const FormStatement bs = b.forms().balanceSheet(March2026);
        // The result has moved from the expense and income accounts to 123, and the line must show
        // it once: not twice from both places, and not 0.
        QCOMPARE(bs.amount(QStringLiteral("05600")).cents, 60000);
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
        QCOMPARE(bs.lines.at(0).code, QStringLiteral("A"));
        QVERIFY(!bs.lines.isEmpty());
        for (const FormLine &l : bs.lines) {
            if (l.code == QLatin1String("05600"))
                QCOMPARE(l.accounts, QStringList{"123"});
        }
    }

    // 123 opened the year with last year's loss of 600,00 and took this year's profit of 600,00 at the close: at
    // nothing, it still shows both.
    void resultAccountAtNothing()
    {
        StatementBooks b;
        b.opening(QStringLiteral("123"), 2026, 0, 60000);
        b.document(QDate(2026, 3, 31),
                   {b.line(QStringLiteral("702"), QStringLiteral("123"), 90000),
                    b.line(QStringLiteral("709"), QStringLiteral("123"), 5000),
                    b.line(QStringLiteral("123"), QStringLiteral("602"), 10000),
                    b.line(QStringLiteral("123"), QStringLiteral("604"), 25000)},
                   0, true, QStringLiteral("ПС"));
        // 123 stands at 60000 - 60000 = 0, of which -60000 came from the close, so 60000 of loss
        // is left for earlier years. Accounts with a zero balance therefore cannot be skipped
        // before the split.
        const FormStatement bs = b.forms().balanceSheet(March2026);
        QCOMPARE(bs.amount(QStringLiteral("05520")).cents, -60000);
        QCOMPARE(bs.amount(QStringLiteral("05600")).cents, 60000);
        // The loss and the profit cancel out in the total of equity, which is back at 500000.
        QCOMPARE(bs.amount(QStringLiteral("05000")).cents, 500000);
    }

    // The costs and incomes of later periods stand on the balance sheet, before the year's close and after it; the
    // result is March's 600,00 alone: 702 and 709 95 000,00 less 602 and 604 35 000,00.
    void deferralsStayOutOfTheResult_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("open year") << false;
        QTest::newRow("closed year") << true;
    }

    void deferralsStayOutOfTheResult()
    {
        QFETCH(bool, closed);
        StatementBooks b;
        b.deferrals();
        // In the open year the result still lies on the expense and income accounts, in the closed
        // one on 123. All the figures below are the same for both rows, so a line that depends on
        // the close fails in one of them.
        if (closed) {
            const OpResult r = ClosingService{*b.db, QStringLiteral("Мария")}.closeYear(2026);
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        const ReportRange year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
        const StatementForms forms = b.forms();
        const FormStatement pl = forms.incomeStatement(year);
        QCOMPARE(amounts(pl, {"10500", "15400"}), expected({"10500", "15400"}, {30000, 5000}));
        QCOMPARE(forms.netResult(pl, false).cents, 60000);
        QCOMPARE(pl.unmapped, QStringList());
        const FormStatement bs = forms.balanceSheet(year);
        const QStringList codes{"04000", "08002", "05600"};
        QCOMPARE(amounts(bs, codes), expected(codes, {120000, 1000000, 60000}));
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
        QCOMPARE(bs.unmapped, QStringList());
        // The equity statement takes the year's result and no other change.
        for (const EquityRow &r : forms.equity(year).rows) {
            // The row is found by its code and the column by its position, so a column inserted
            // before the tenth would shift both checks.
            if (r.code == QLatin1String("61660"))
                QCOMPARE(r.values.at(9).cents, 60000);
            if (r.code == QLatin1String("61710"))
                QCOMPARE(r.values.at(10).cents, 0);
        }
    }

    // The deferrals' account 490 by its side at 31.12.2026. Expense: insurance 1 200,00 paid 01.07.2026 (490/503),
    // 100,00 a month recognised July to December (602/490): 600,00 ahead, on "Г. Разходи за бъдещи периоди", none of
    // it among the other receivables. Income: rent 2 400,00 received 01.10.2026 (503/490), 200,00 a month recognised
    // October to December (490/702): 1 800,00 ahead, on "Приходи за бъдещи периоди"; the other liabilities within a
    // year hold the wages' 250,00 alone.
    void deferralAccountBySide_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<qint64>>("cents");
        QTest::newRow("expense ahead") << false << QStringList{"04000", "03240", "08002"}
                                       << QList<qint64>{60000, 0, 0};
        QTest::newRow("income ahead") << true << QStringList{"08002", "07801", "04000"}
                                      << QList<qint64>{180000, 25000, 0};
    }

    void deferralAccountBySide()
    {
        QFETCH(bool, income);
        QFETCH(QStringList, codes);
        QFETCH(QList<qint64>, cents);
        StatementBooks b;
        // The account is opened as active, yet the income row leaves it in credit. The side on the
        // form follows the sign of the balance and not the kind of the account.
        b.account(QStringLiteral("490"), QStringLiteral("active"), QStringLiteral("4"));
        if (income) {
            b.document(QDate(2026, 10, 1), {b.line(QStringLiteral("503"), QStringLiteral("490"), 240000)});
            // The first of the next month less one day is the last day of this one, whatever its
            // length; December gives 31.12.2026 and stays in the year. Three postings of 20000
            // leave 240000 - 60000 = 180000 in credit.
            for (int month = 10; month <= 12; ++month)
                b.document(QDate(2026, month, 1).addMonths(1).addDays(-1),
                           {b.line(QStringLiteral("490"), QStringLiteral("702"), 20000)});
        } else {
            b.document(QDate(2026, 7, 1), {b.line(QStringLiteral("490"), QStringLiteral("503"), 120000)});
            // Six months of 10000 leave 120000 - 60000 = 60000 in debit.
            for (int month = 7; month <= 12; ++month)
                b.document(QDate(2026, month, 1).addMonths(1).addDays(-1),
                           {b.line(QStringLiteral("602"), QStringLiteral("490"), 10000)});
        }
        const FormStatement bs = b.forms().balanceSheet(ReportRange{QDate(2026, 1, 1), QDate(2026, 12, 31)});
        QCOMPARE(amounts(bs, codes), expected(codes, cents));
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
    }

    void unmappedAccounts()
    {
        StatementBooks b;
        // 609 has no row of its own and is caught by the one for 6, so the other expenses grow
        // from 30000 to 31500.
        b.document(QDate(2026, 3, 12), {b.line(QStringLiteral("609"), QStringLiteral("503"), 1500)});
        QCOMPARE(b.forms().incomeStatement(March2026).amount(QStringLiteral("10500")).cents, 31500);
        // Without the general row only 609 is left unmapped; 602 and 604 are still reached by
        // longer prefixes.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'PL' AND prefix = '6'"));
        // Both rows have to go: with 42 alone deleted, 421 would fall back to the shorter prefix 4
        // and still be mapped.
        b.db->exec(QStringLiteral("DELETE FROM form_map WHERE form = 'BS' AND prefix IN ('4', '42')"));
        QCOMPARE(b.forms().incomeStatement(March2026).unmapped, QStringList{"609"});
        QCOMPARE(b.forms().balanceSheet(March2026).unmapped, QStringList{"421"});
        // A zero balance is no reason to warn; nor is a cash account with turnover in the income statement.
        b.document(QDate(2026, 3, 13), {b.line(QStringLiteral("421"), QStringLiteral("503"), 25000)});
        QCOMPARE(b.forms().balanceSheet(March2026).unmapped, QStringList());
    }

    void ifrsLinesFollowTheBasis()
    {
        StatementBooks b;
        QCOMPARE(b.forms().balanceSheet(March2026).lines.size(), 158);
        QCOMPARE(b.forms().incomeStatement(March2026).lines.size(), 67);
        // The second book is drawn up on the other basis, so in the same company it has three more
        // balance sheet lines than the main one.
        QCOMPARE(b.forms(true).balanceSheet(March2026).lines.size(), 161);
        // A user's row to an IFRS-only line still counts in the total that names it.
        b.db->exec(QStringLiteral("UPDATE form_map SET line_code = '02250' WHERE form = 'BS' AND prefix = '204'"));
        // 02250 is not among the lines shown on this basis, but the total that names it reads the
        // mapped amount all the same. Dropping it would leave the assets 240000 short.
        QCOMPARE(b.forms().balanceSheet(March2026).amount(QStringLiteral("02200")).cents, 240000);
        // Changing the basis swaps the two books: the main one now gets the longer forms, 69 lines
        // in the income statement, and the second one the shorter balance sheet of 158.
        b.db->exec(QStringLiteral("UPDATE company SET accounting_basis = 'МСС'"));
        QCOMPARE(b.forms().incomeStatement(March2026).lines.size(), 69);
        // The machine's depreciation follows it: 3 000,00 − 600,00.
        QCOMPARE(b.forms().balanceSheet(March2026).amount(QStringLiteral("02250")).cents, 240000);
        QCOMPARE(b.forms(true).balanceSheet(March2026).lines.size(), 158);
    }

    void depreciationIsTakenOffTheAssetLines()
    {
        StatementBooks b;
        // A machine on 2041 whose opening accumulated depreciation of 600.00 stands on 2413.
        b.account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("6"));
        // The asset row links the cost account 2041 with the depreciation account 2413, which
        // tells on which line the 60000 has to be deducted.
        b.db->exec(QStringLiteral(
            "INSERT INTO fixed_assets (inventory_no, name, account_code, depreciation_code, expense_code, tax_category, "
            "commissioned_on, cost_cents, rate_micros, tax_rate_micros, opening_accumulated_cents, opening_until) "
            "VALUES ('M1', 'Машина', '2041', '2413', '603', 'III', '2025-01-01', 300000, 10000000, 10000000, 60000, "
            "'2025-12-01')"));
        const FormStatement bs = b.forms().balanceSheet(March2026);
        // 204 leads to 02220, so that line shows the cost less the depreciation, 240000. 02230,
        // the line that takes depreciation no asset line can bear, stays empty.
        QCOMPARE(bs.amount(QStringLiteral("02220")).cents, 300000 - 60000);
        QCOMPARE(bs.amount(QStringLiteral("02230")).cents, 0);
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
    }

    void shippedChartLeavesNoAccountUnmapped()
    {
        ChartCompany c;
        QSqlQuery q = c.db->exec(QStringLiteral("SELECT code FROM accounts WHERE kind <> 'group'"));
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString();
        // If the query returned nothing, the loops below would have nothing to check and the test
        // would pass without testing anything.
        QVERIFY(codes.size() > 20);
        // Each account gets a debit of 1,00 because accounts at zero are not reported as unmapped.
        // The openings are all on one side, so the totals of the form are not compared here.
        for (const QString &code : codes)
            c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                                      "VALUES (?, 2026, 100)"),
                       {code});
        const FormStatement bs = StatementForms{*c.db, QString(), false}.balanceSheet(March2026);
        QCOMPARE(bs.unmapped, QStringList());
        // Every account reaches a line; none but the partner and class-4 accounts reaches more than one.
        QSet<QString> reached;
        for (const FormLine &l : bs.lines)
            reached.unite(QSet<QString>(l.accounts.cbegin(), l.accounts.cend()));
        for (const QString &code : codes)
            QVERIFY2(reached.contains(code), qPrintable(code));
    }

    void demoCompanyBalances()
    {
        tuvel::test::TempCompany t;
        QVERIFY(CompanyService(*t.db).createDemo().ok());
        const StatementForms forms{*t.db, QString(), false};
        const ReportRange year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
        const FormStatement bs = forms.balanceSheet(year);
        QCOMPARE(bs.unmapped, QStringList());
        // Without this check an empty demo company would pass the comparisons below as zero
        // against zero.
        QVERIFY(bs.amount(QStringLiteral("04500")).cents != 0);
        QCOMPARE(bs.amount(QStringLiteral("04500")), bs.amount(QStringLiteral("08500")));
        QCOMPARE(bs.previous(QStringLiteral("04500")), bs.previous(QStringLiteral("08500")));
        const FormStatement pl = forms.incomeStatement(year);
        QCOMPARE(pl.unmapped, QStringList());
        // The result of classes 6 and 7 in the ledger.
        const qint64 ledger = t.db->scalar(QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN substr(credit_code, 1, 1) IN ('6', '7') THEN amount_cents ELSE 0 END), 0) "
            "- COALESCE(SUM(CASE WHEN substr(debit_code, 1, 1) IN ('6', '7') THEN amount_cents ELSE 0 END), 0) "
            "FROM ledger_lines WHERE doc_date BETWEEN '2026-01-01' AND '2026-12-31'")).toLongLong();
        // The query takes credits less debits directly from the ledger and never touches form_map,
        // so it checks the mapping from outside. An entry between two such accounts adds and
        // subtracts the same amount. It does not leave out closing entries, while netResult does,
        // so the two agree only as long as the demo year stays open.
        QCOMPARE(forms.netResult(pl, false).cents, ledger);
        // Last year's profit is retained earnings; the current result is this year's alone.
        QCOMPARE(bs.amount(QStringLiteral("05510")).cents, qint64(4'540'226));
        // The same result reached by two routes: here from the balances at the end of the year, in
        // the income statement from the year's turnovers.
        QCOMPARE(bs.amount(QStringLiteral("05600")).cents, forms.netResult(pl, false).cents);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in this
// source file, so the code moc generates for it has to be included at the end, after the class.
QTEST_GUILESS_MAIN(TestStatementForms)
#include "tst_statementforms.moc"
