// The year's close and its storno are no turnover: every report that leaves out the close reads after close, storno
// and a second close as it read before the first close.

#include "ledgerfixture.h"

#include "core/access.h"
#include "core/costsets.h"
#include "core/ledgersets.h"
#include "core/periods.h"
#include "services/analysis.h"
#include "services/analytics.h"
#include "services/books.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/profittax.h"
#include "services/projects.h"
#include "services/saft.h"
#include "services/statementforms.h"
#include "services/turnovers.h"

#include <functional>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Мария");
const ReportRange Year{QDate(2026, 1, 1), QDate(2026, 12, 31)};

// 2026, all posted:
//   10.12  411/702 1 200,00, to Алфа, on the project П1
//   15.12  602/401   300,00, on no cost centre
//   20.12  629/503     6,00, on the project П1
// Revenue 1 200,00, costs 306,00: a result of 894,00 and 10 % profit tax on it, 89,40. The close puts 702/123
// 1 200,00, 123/602 300,00 and 123/629 6,00.
struct CloseBooks : LedgerBooks {
    qint64 alfa = 0;
    qint64 project = 0;
    qint64 centres = 0;
    qint64 centreA = 0;

    CloseBooks()
    {
        for (const char *code : {"101", "123", "691", "4520", "4541", "4990"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
        db->exec(QStringLiteral("INSERT INTO company (id, name, accounting_basis) VALUES (1, 'Година ООД', 'НСС')"));
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('702', 'partner')"));
        alfa = partner(QStringLiteral("Алфа ООД"));
        Project p;
        p.code = QStringLiteral("П1");
        p.name = QStringLiteral("Обект П1");
        p.startDate = QDate(2026, 1, 1);
        const OpResult saved = projects().save(p);
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        project = saved.id;
        db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('РЦ', 'Разходен център', 10)"));
        centres = db->scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'РЦ'")).toLongLong();
        centreA = db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) "
                                          "VALUES (?, 'А', 'Център А')"),
                           {centres})
                      .lastInsertId()
                      .toLongLong();
        AllocationRule rule;
        rule.name = QStringLiteral("Без център");
        rule.dimensionId = centres;
        rule.accounts = QStringLiteral("602");
        rule.keyKind = allockey::Fixed;
        if (const OpResult r = AllocationService(d(), Actor).save(rule, QStringLiteral("А=1")); !r.ok())
            qFatal("%s", qPrintable(r.error));

        const qint64 onProject = projects().load(project)->valueId;
        EntryLine sale = line(QStringLiteral("411"), QStringLiteral("702"), 120000, alfa);
        sale.dims[projects().dimension()] = onProject;
        document(QDate(2026, 12, 10), {sale});
        document(QDate(2026, 12, 15), {line(QStringLiteral("602"), QStringLiteral("401"), 30000)});
        EntryLine fee = line(QStringLiteral("629"), QStringLiteral("503"), 600);
        fee.dims[projects().dimension()] = onProject;
        document(QDate(2026, 12, 20), {fee});
    }

    ProjectService projects() const { return ProjectService(d(), Actor); }

    qint64 close() const
    {
        const OpResult r = ClosingService{d(), Actor}.closeYear(2026);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    void reverse(qint64 closing) const
    {
        const OpResult r = DocumentService(d(), Actor, PostingAccounts{}).storno(closing, QDate(2026, 12, 31));
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    // December's checklist line on the year's profit tax, as "warn|detail" or "ok|detail", spaces plain.
    QString taxCheck() const
    {
        for (const ClosingCheck &c : ClosingService{d(), Actor}.checklist(2026, 12).checks) {
            if (c.title == QStringLiteral("Корпоративният данък за 2026 г. е начислен"))
                return (c.state == ClosingCheck::Warn ? QStringLiteral("warn|") : QStringLiteral("ok|"))
                       + QString(c.detail).replace(QChar(0x00A0), QLatin1Char(' '));
        }
        return {};
    }
};

using Figure = std::function<qint64(const CloseBooks &)>;

qint64 statementLine(const CloseBooks &b, bool balanceSheet, const QString &line)
{
    const StatementForms forms{*b.db, QString(), false};
    return (balanceSheet ? forms.balanceSheet(Year) : forms.incomeStatement(Year)).amount(line).cents;
}

qint64 equityCell(const CloseBooks &b, const QString &row, int column)
{
    for (const EquityRow &r : StatementForms{*b.db, QString(), false}.equity(Year).rows) {
        if (r.code == row)
            return r.values.at(column - 1).cents;
    }
    return -1;
}

// The debit or credit turnover of 702 by its partner feature, all values together.
qint64 featureTurnover(const CloseBooks &b, bool debit)
{
    qint64 sum = 0;
    for (const FeatureTurnover &t : AnalyticsService(*b.db, Actor).turnovers(QStringLiteral("partner"), Year.from, Year.to))
        sum += t.account == QLatin1String("702") ? (debit ? t.debit : t.credit).cents : 0;
    return sum;
}

// Two years closed one after the other, worked out by hand (cents, debit positive):
//   2025: 411/702 100000, 602/401 40000; its close puts 702/123 100000 and 123/602 40000, and the carry opens 2026
//         with 411 100000, 401 −40000 and 123 −60000.
//   2026: 602/401 10000; closed (123/602 10000) and carried, it opens 2027 with 411 100000, 401 −50000 and
//         123 −50000. Carried before its close, 123 takes the running result: −60000 + 10000, the same −50000.
struct TwoYears : LedgerBooks {
    qint64 close2025 = 0;

    TwoYears()
    {
        account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
        document(QDate(2025, 6, 10), {line(QStringLiteral("411"), QStringLiteral("702"), 100000)});
        document(QDate(2025, 7, 10), {line(QStringLiteral("602"), QStringLiteral("401"), 40000)});
        close2025 = close(2025);
        carry(2025, false);
        document(QDate(2026, 3, 10), {line(QStringLiteral("602"), QStringLiteral("401"), 10000)});
    }

    ClosingService service() const { return ClosingService{d(), Actor}; }
    qint64 close(int year) const
    {
        const OpResult r = service().closeYear(year);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    void carry(int year, bool provisional) const
    {
        if (const OpResult r = service().carryForward(year, provisional); !r.ok())
            qFatal("%s", qPrintable(r.error));
    }
    OpResult reverse(qint64 closing, const QString &user = Actor) const
    {
        const QDate day = repo().load(closing)->date;
        return DocumentService(d(), user, PostingAccounts{}).storno(closing, day);
    }
    // The year's openings as "account cents", by account.
    QStringList openings(int year) const
    {
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT account_code, SUM(amount_cents) FROM opening_balances "
                                              "WHERE fiscal_year = ? GROUP BY 1 ORDER BY 1"),
                               {year});
        while (q.next())
            list << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return list;
    }
    // The checklist's line on the year's openings, as "title: detail"; empty while they are final.
    QString openingsCheck(int year) const
    {
        for (const ClosingCheck &c : service().checklist(year, 1).checks) {
            if (c.title.startsWith(QStringLiteral("Началните салда")))
                return c.title + QStringLiteral(": ") + c.detail;
        }
        return {};
    }
    // The SAF-T checks' line on the year's openings for its January, "text" and " · спира файла" when it stops the
    // file; empty while they are final.
    QString saftCheck(int year) const
    {
        for (const SaftProblem &p : SaftService(d(), Actor).problems(year, 1)) {
            if (p.text.startsWith(QStringLiteral("Началните салда")))
                return p.text + (p.blocking ? QStringLiteral(" · спира файла") : QString());
        }
        return {};
    }
};

} // namespace

Q_DECLARE_METATYPE(Figure)

class TestClosingStorno : public QObject {
    Q_OBJECT

private slots:
    void reportsLeaveTheCloseAndItsStornoOut_data();
    void reportsLeaveTheCloseAndItsStornoOut();
    void stornoOfTheCloseIsDatedFromItsDay_data();
    void stornoOfTheCloseIsDatedFromItsDay();
    void stornoOfACloseTakesTheCloseRightAndGoesLatestFirst_data();
    void stornoOfACloseTakesTheCloseRightAndGoesLatestFirst();
    void laterOpeningsStayProvisionalAfterAnEarlierStorno();
    void saftChecksWarnOfProvisionalOpenings();
    void openingsNeverCarriedAreFlagged();
    void checklistComparesTheProfitTaxWithTheBooks_data();
    void checklistComparesTheProfitTaxWithTheBooks();
};

void TestClosingStorno::reportsLeaveTheCloseAndItsStornoOut_data()
{
    QTest::addColumn<Figure>("figure");
    QTest::addColumn<qint64>("cents");
    const auto add = [](const char *name, Figure figure, qint64 cents) { QTest::newRow(name) << figure << cents; };
    add("income statement: goods sold", [](const CloseBooks &b) { return statementLine(b, false, "15120"); }, 120000);
    add("income statement: profit 1 200 − 306", [](const CloseBooks &b) { return statementLine(b, false, "14400"); },
        89400);
    add("balance sheet: the year's result", [](const CloseBooks &b) { return statementLine(b, true, "05600"); }, 89400);
    add("balance sheet: no uncovered loss", [](const CloseBooks &b) { return statementLine(b, true, "05520"); }, 0);
    add("equity: the year's result", [](const CloseBooks &b) { return equityCell(b, "61660", 10); }, 89400);
    add("equity: no other change", [](const CloseBooks &b) { return equityCell(b, "61710", 11); }, 0);
    add("equity: closing equity", [](const CloseBooks &b) { return equityCell(b, "61720", 11); }, 89400);
    add("profit tax: accounting result",
        [](const CloseBooks &b) { return ProfitTaxService(*b.db, Actor).compute(2026).accountingResult.cents; }, 89400);
    // 10 % of 894,00.
    add("profit tax: the tax", [](const CloseBooks &b) { return ProfitTaxService(*b.db, Actor).compute(2026).tax.cents; },
        8940);
    add("analysis: December's 702",
        [](const CloseBooks &b) { return monthlyTurnovers(*b.db, 2026).value(QStringLiteral("12|702")).revenue.cents; },
        120000);
    add("analysis: December's 602",
        [](const CloseBooks &b) { return monthlyTurnovers(*b.db, 2026).value(QStringLiteral("12|602")).cost.cents; },
        30000);
    add("analytics: 702 credited by partner", [](const CloseBooks &b) { return featureTurnover(b, false); }, 120000);
    add("analytics: 702 never debited", [](const CloseBooks &b) { return featureTurnover(b, true); }, 0);
    add("project: revenue",
        [](const CloseBooks &b) {
            return b.projects().state(*b.projects().load(b.project), Year.to).revenue.cents;
        },
        120000);
    add("project: cost",
        [](const CloseBooks &b) { return b.projects().state(*b.projects().load(b.project), Year.to).cost.cents; }, 600);
    // The 300,00 on no centre go whole to А.
    add("allocation: to the centre А",
        [](const CloseBooks &b) { return AllocationService(*b.db, Actor).allocated(b.centres, Year).value(b.centreA).cents; },
        30000);
    add("books: the main book's result", [](const CloseBooks &b) { return BookService(*b.db, Actor).result(Year).first.cents; },
        89400);
    add("turnovers: revenue",
        [](const CloseBooks &b) { return turnovers(*b.db, QStringLiteral("1"), QString(), Year.from, Year.to).value(1).revenue.cents; },
        120000);
    add("turnovers: cost",
        [](const CloseBooks &b) { return turnovers(*b.db, QStringLiteral("1"), QString(), Year.from, Year.to).value(1).cost.cents; },
        30600);
}

// Each figure before the close, after it, after its storno (red, or by reverse lines), after a second close, and
// after a second storno and a third close.
void TestClosingStorno::reportsLeaveTheCloseAndItsStornoOut()
{
    QFETCH(Figure, figure);
    QFETCH(qint64, cents);
    for (const bool reverseLines : {false, true}) {
        CloseBooks b;
        if (reverseLines)
            b.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('storno_reverse', '1') "
                                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
        QCOMPARE(figure(b), cents);
        qint64 closing = b.close();
        QCOMPARE(figure(b), cents);
        for (int round = 1; round <= 2; ++round) {
            b.reverse(closing);
            QCOMPARE(figure(b), cents);
            closing = b.close();
            QCOMPARE(figure(b), cents);
        }
    }
}

void TestClosingStorno::stornoOfTheCloseIsDatedFromItsDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("refusal");
    const QString inItsYear = QStringLiteral("Сторното на приключването на 2026 г. се датира в годината, която отваря "
                                             "отново: сторнирайте с дата 31.12.2026.");
    QTest::newRow("in 2025, closed by its own close") << QDate(2025, 6, 30) << inItsYear;
    QTest::newRow("on the last day of closed 2025") << QDate(2025, 12, 31) << inItsYear;
    QTest::newRow("in 2026 before the close") << QDate(2026, 6, 30) << inItsYear;
    QTest::newRow("in the locked month 01.2027") << QDate(2027, 1, 15) << inItsYear;
    QTest::newRow("in the open next year") << QDate(2027, 2, 20) << inItsYear;
    QTest::newRow("on the close's day") << QDate(2026, 12, 31) << QString();
}

// 2025 closed on its sale of 500,00, then 2026 closed; February 2027 is open, January 2027 locked. The storno of the
// 2026 close is dated in 2026 from the close's day, and writes nothing on any other day; so dated it opens 2026
// again.
void TestClosingStorno::stornoOfTheCloseIsDatedFromItsDay()
{
    QFETCH(QDate, date);
    QFETCH(QString, refusal);
    for (const bool reverseLines : {false, true}) {
        CloseBooks b;
        if (reverseLines)
            b.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('storno_reverse', '1') "
                                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
        b.document(QDate(2025, 5, 10), {b.line(QStringLiteral("411"), QStringLiteral("702"), 50000, b.alfa)});
        QVERIFY(ClosingService(b.d(), Actor).closeYear(2025).ok());
        const qint64 closing = b.close();
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2027, 1, ?)"),
                   {periodstatus::Closed});
        const auto count = [&](const char *table) {
            return b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
        };
        const int documents = count("documents");
        const int entries = count("entries");
        const int audit = count("audit_log");
        const OpResult r = DocumentService(b.d(), Actor, PostingAccounts{}).storno(closing, date);
        QCOMPARE(r.error, refusal);
        const PeriodService periods(*b.db, Actor);
        if (!refusal.isEmpty()) {
            QCOMPARE(count("documents"), documents);
            QCOMPARE(count("entries"), entries);
            QCOMPARE(count("audit_log"), audit);
            QVERIFY(periods.yearClosed(2026));
        } else {
            QVERIFY(!periods.yearClosed(2026));
            QVERIFY(periods.yearClosed(2025));
            QCOMPARE(count("documents"), documents + 1);
            // It gives the year its balances back.
            QVERIFY(ClosingService(b.d(), Actor).closeYear(2026).ok());
        }
    }
}

void TestClosingStorno::stornoOfACloseTakesTheCloseRightAndGoesLatestFirst_data()
{
    QTest::addColumn<int>("year");      // whose close is reversed
    QTest::addColumn<bool>("accountant"); // by the built-in accountant, who lacks fs.close
    QTest::addColumn<bool>("laterFirst"); // the storno of the 2026 close first
    QTest::addColumn<QString>("refusal"); // "right": the refusal of fs.close
    QTest::addColumn<bool>("lockedMonth"); // 03.2026 locked after the carry into 2026
    const QString later = QStringLiteral("Приключването на 2025 г. не може да бъде сторнирано, докато 2026 г. е "
                                         "приключена. Първо сторнирайте приключването на 2026 г.");
    const QString locked = QStringLiteral("Приключването на 2025 г. не може да бъде сторнирано, докато в 2026 г. има "
                                          "приключени периоди: началните салда на 2026 г. не биха могли да се "
                                          "прехвърлят отново. Първо отключете периодите на 2026 г.");
    QTest::newRow("the latest close, by the accountant") << 2026 << true << false << "right" << false;
    QTest::newRow("an earlier close, by the accountant") << 2025 << true << true << "right" << false;
    QTest::newRow("an earlier close while the later stands") << 2025 << false << false << later << false;
    QTest::newRow("the latest close") << 2026 << false << false << "" << false;
    QTest::newRow("an earlier close after the later's storno") << 2025 << false << true << "" << false;
    QTest::newRow("an earlier close while a month it opened is locked") << 2025 << false << true << locked << true;
}

// 2025 and 2026 closed and carried. The storno of a close asks the right of closing the year, as the window's
// question does, and goes from the latest close back; a refused storno writes nothing.
void TestClosingStorno::stornoOfACloseTakesTheCloseRightAndGoesLatestFirst()
{
    QFETCH(int, year);
    QFETCH(bool, accountant);
    QFETCH(bool, laterFirst);
    QFETCH(QString, refusal);
    QFETCH(bool, lockedMonth);
    TwoYears b;
    const qint64 close2026 = b.close(2026);
    b.carry(2026, false);
    QCOMPARE(b.openings(2027), (QStringList{"123 -50000", "401 -50000", "411 100000"}));
    if (laterFirst)
        QVERIFY(b.reverse(close2026).ok());
    if (lockedMonth)
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 3, ?) "
                                  "ON CONFLICT (year, month) DO UPDATE SET status = excluded.status"),
                   {periodstatus::Closed});
    const qint64 closing = year == 2025 ? b.close2025 : close2026;
    const QString user = accountant ? b.accountant() : Actor;
    const DocumentService documents(b.d(), user, PostingAccounts{});
    QCOMPARE(documents.rightFor(closing, rights::DocumentOp::Post), QString::fromLatin1(rights::FsClose));
    // Its draft is entered as a memorial order is, as a year's import brings it.
    QCOMPARE(documents.rightFor(closing, rights::DocumentOp::Enter), QString::fromLatin1(rights::OpsEnter));
    if (refusal == QLatin1String("right")) {
        refusal = access::refusal(*b.db, user, rights::FsClose);
        QVERIFY(refusal.contains(QStringLiteral("приключване и отключване на периоди и година")));
    }
    QCOMPARE(documents.stornoRefusal(closing), refusal);
    const QString before = tuvel::test::snapshotBesideRefusals(*b.db);
    QCOMPARE(b.reverse(closing, user).error, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(tuvel::test::snapshotBesideRefusals(*b.db), before);
        QVERIFY(b.service().yearClosed(year));
        return;
    }
    QVERIFY(!b.service().yearClosed(year));
    // Closed and carried again, the year opens the next as before.
    b.close(year);
    b.carry(year, false);
    QCOMPARE(b.openings(2026), (QStringList{"123 -60000", "401 -40000", "411 100000"}));
    QCOMPARE(b.openings(2027), (QStringList{"123 -50000", "401 -50000", "411 100000"}));
}

// 2026 carried before its close; then the 2025 close reversed, closed and carried again: the openings of 2027 rest
// on those of 2026 and stay provisional until 2026 is closed and carried.
void TestClosingStorno::laterOpeningsStayProvisionalAfterAnEarlierStorno()
{
    TwoYears b;
    b.carry(2026, true);
    QCOMPARE(b.openings(2027), (QStringList{"123 -50000", "401 -50000", "411 100000"}));
    const QString waiting = QStringLiteral("Началните салда за 2027 г. са окончателни: Предварителни: 2026 г. не е "
                                           "приключена");
    QCOMPARE(b.openingsCheck(2027), waiting);
    QCOMPARE(b.openingsCheck(2026), QString());

    QVERIFY(b.reverse(b.close2025).ok());
    QCOMPARE(b.openingsCheck(2026), QStringLiteral("Началните салда за 2026 г. са окончателни: Предварителни: "
                                                   "2025 г. не е приключена"));
    // 2027 rests on 2026, which rests on 2025: the advice names the first step.
    QCOMPARE(b.openingsCheck(2027), QStringLiteral("Началните салда за 2027 г. са окончателни: Предварителни: "
                                                   "2025 г. не е приключена"));
    b.close(2025);
    b.carry(2025, false);
    QCOMPARE(b.openings(2026), (QStringList{"123 -60000", "401 -40000", "411 100000"}));
    QCOMPARE(b.openingsCheck(2026), QString());
    QCOMPARE(b.openingsCheck(2027), waiting);

    b.close(2026);
    QCOMPARE(b.openingsCheck(2027), QStringLiteral("Началните салда за 2027 г. са окончателни: Предварителни: "
                                                   "2026 г. е приключена, прехвърлете салдата ѝ отново"));
    b.carry(2026, false);
    QCOMPARE(b.openingsCheck(2027), QString());
    QCOMPARE(b.service().provisionalYear(), 0);
}

// 2026 closed and carried; then its close reversed, a purchase of 500,00 added on 01.12.2026 and the year closed
// again but not carried: the openings of 2027 still give 401 at −500,00 where −1 000,00 is due. The checks of the
// SAF-T file of 01.2027 warn as the checklist does, without stopping the file; carried again, they say nothing.
void TestClosingStorno::saftChecksWarnOfProvisionalOpenings()
{
    TwoYears b;
    b.db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Година ООД', '175074752')"));
    const qint64 close2026 = b.close(2026);
    b.carry(2026, false);
    QCOMPARE(b.saftCheck(2027), QString());
    QVERIFY(b.reverse(close2026).ok());
    b.document(QDate(2026, 12, 1), {b.line(QStringLiteral("602"), QStringLiteral("401"), 50000)});
    b.close(2026);
    QCOMPARE(b.openings(2027), (QStringList{"123 -50000", "401 -50000", "411 100000"}));
    QCOMPARE(b.openingsCheck(2027), QStringLiteral("Началните салда за 2027 г. са окончателни: Предварителни: "
                                                   "2026 г. е приключена, прехвърлете салдата ѝ отново"));
    QCOMPARE(b.saftCheck(2027), QStringLiteral("Началните салда за 2027 г. са предварителни: 2026 г. е приключена, "
                                               "прехвърлете салдата ѝ отново"));
    b.carry(2026, false);
    QCOMPARE(b.openings(2027), (QStringList{"401 -100000", "411 100000"}));
    QCOMPARE(b.saftCheck(2027), QString());
}

// 2026 neither closed nor carried, and a sale of 500,00 in February 2027: the openings of 2027 are missing, as they
// still are once 2026 is closed; the checklist and the SAF-T checks of 01.2027 say so until the carry. 2025 has no
// year before it with balances: nothing to say there.
void TestClosingStorno::openingsNeverCarriedAreFlagged()
{
    TwoYears b;
    b.db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Година ООД', '175074752')"));
    b.document(QDate(2027, 2, 10), {b.line(QStringLiteral("411"), QStringLiteral("702"), 50000)});
    QCOMPARE(b.openingsCheck(2025), QString());
    QCOMPARE(b.saftCheck(2025), QString());
    QCOMPARE(b.openingsCheck(2026), QString());
    QCOMPARE(b.openingsCheck(2027), QStringLiteral("Началните салда за 2027 г. са прехвърлени: Липсват: 2026 г. не е "
                                                   "приключена и салдата ѝ не са прехвърлени"));
    QCOMPARE(b.saftCheck(2027), QStringLiteral("Началните салда за 2027 г. липсват: 2026 г. не е приключена и "
                                               "салдата ѝ не са прехвърлени"));
    b.close(2026);
    QCOMPARE(b.openingsCheck(2027), QStringLiteral("Началните салда за 2027 г. са прехвърлени: Липсват: 2026 г. е "
                                                   "приключена, а салдата ѝ не са прехвърлени"));
    QCOMPARE(b.saftCheck(2027), QStringLiteral("Началните салда за 2027 г. липсват: 2026 г. е приключена, а салдата "
                                               "ѝ не са прехвърлени"));
    b.carry(2026, false);
    QCOMPARE(b.openings(2027), (QStringList{"123 -50000", "401 -50000", "411 100000"}));
    QCOMPARE(b.openingsCheck(2027), QString());
    QCOMPARE(b.saftCheck(2027), QString());
}

void TestClosingStorno::checklistComparesTheProfitTaxWithTheBooks_data()
{
    QTest::addColumn<QString>("steps"); // done in order, before December's checklist is read
    QTest::addColumn<QString>("check");
    // Result 894,00: 10 % is 89,40. A late sale of 10 000,00 makes it 10 894,00 and 1 089,40; a late cost of
    // 894,00 makes it 0,00 and no tax.
    QTest::newRow("nothing accrued") << "" << "warn|Начислен 0,00, по данъчния резултат 89,40: начислете още с 89,40";
    QTest::newRow("accrued") << "accrue" << "ok|Начислен 89,40 ✓";
    QTest::newRow("accrued and closed") << "accrue close" << "ok|Начислен 89,40 ✓";
    QTest::newRow("a late sale after the close's storno, closed again")
        << "accrue close storno sale close"
        << "warn|Начислен 89,40, по данъчния резултат 1 089,40: начислете още с 1 000,00";
    QTest::newRow("the difference accrued before the second close")
        << "accrue close storno sale accrue close" << "ok|Начислен 1 089,40 ✓";
    QTest::newRow("a late cost takes the profit away")
        << "accrue cost" << "warn|Начислен 89,40, по данъчния резултат 0,00: намалете с 89,40";
    QTest::newRow("no profit, nothing accrued") << "cost" << "ok|Няма данък за начисляване ✓";
    // Tax booked by hand on 691 against the accrual's payable (4541 when none was booked) counts as accrued and is
    // added back: the result stays 894,00.
    QTest::newRow("tax booked by hand") << "hand" << "ok|Начислен 89,40 ✓";
    QTest::newRow("tax booked by hand, then stornoed")
        << "hand unhand" << "warn|Начислен 0,00, по данъчния резултат 89,40: начислете още с 89,40";
    // 50,00 by hand, then the accrual books the 39,40 left.
    QTest::newRow("part booked by hand, the rest accrued") << "part" << "warn|Начислен 50,00, по данъчния резултат "
                                                                        "89,40: начислете още с 39,40";
    QTest::newRow("part booked by hand, the rest accrued then") << "part accrue" << "ok|Начислен 89,40 ✓";
    // The tax on expenses of 100,00 on 691 is no profit tax: it stays a cost, 794,00 gives 79,40.
    QTest::newRow("the tax on expenses on 691")
        << "expense" << "warn|Начислен 0,00, по данъчния резултат 79,40: начислете още с 79,40";
    // Keyed by hand under its own wording on 4520, which takes no accrual: neither accrued nor added back.
    QTest::newRow("the tax on expenses keyed by hand on 691")
        << "handexpense" << "warn|На сметка 691 има 100,00 данък извън начислението: сверете го с данъчната декларация";
    // 100 000,00 before taxes, 3 000,00 of a temporary decrease: 9 700,00 due; the deferred 300,00 is not on the
    // payable.
    QTest::newRow("deferred tax on 691")
        << "deferred accrue" << "warn|На сметка 691 има 300,00 данък извън начислението: сверете го с данъчната декларация";
    // Дт 123 Кт 691 89,40 keyed as a plain memorial closes the accrual: it neither takes it back nor adds to the
    // result.
    QTest::newRow("the close keyed by hand") << "accrue handclose" << "ok|Начислен 89,40 ✓";
    // The accrual to 4520 leaves the 50,00 by hand on 4541, the payable when no accrual went before, counted as
    // accrued: it books the 39,40 left (not 84,40 on a result of 844,00, with 50,00 outside it).
    QTest::newRow("part by hand, the rest accrued to another payable") << "part accrue4520" << "ok|Начислен 89,40 ✓";
}

void TestClosingStorno::checklistComparesTheProfitTaxWithTheBooks()
{
    QFETCH(QString, steps);
    QFETCH(QString, check);
    CloseBooks b;
    qint64 closing = 0;
    qint64 hand = 0;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1String("accrue"))) {
            const QString payable = step == QLatin1String("accrue") ? QStringLiteral("4541") : step.mid(6);
            const OpResult r = ProfitTaxService(b.d(), Actor).accrue(2026, QStringLiteral("691"), payable, true);
            QVERIFY2(r.ok(), qPrintable(r.error));
        } else if (step == QLatin1String("close")) {
            closing = b.close();
        } else if (step == QLatin1String("storno")) {
            b.reverse(closing);
        } else if (step == QLatin1String("hand")) {
            hand = b.document(QDate(2026, 12, 30), {b.line(QStringLiteral("691"), QStringLiteral("4541"), 8940)});
        } else if (step == QLatin1String("unhand")) {
            b.reverse(hand);
        } else if (step == QLatin1String("part")) {
            b.document(QDate(2026, 12, 30), {b.line(QStringLiteral("691"), QStringLiteral("4541"), 5000)});
        } else if (step == QLatin1String("expense") || step == QLatin1String("handexpense")) {
            const qint64 id =
                b.document(QDate(2026, 12, 30), {b.line(QStringLiteral("691"), QStringLiteral("4520"), 10000)}, 0, false);
            b.db->exec(QStringLiteral("UPDATE documents SET basis = ? WHERE id = ?"),
                       {step == QLatin1String("expense") ? QStringLiteral("Данък върху разходите за 2026 г. (ЗКПО, чл. 204)")
                                                         : QStringLiteral("Данък представителни 2026"),
                        id});
            b.post(id);
        } else if (step == QLatin1String("deferred")) {
            b.document(QDate(2026, 12, 28), {b.line(QStringLiteral("411"), QStringLiteral("702"), 9910600, b.alfa)});
            TaxAdjustment a;
            a.year = 2026;
            a.increase = false;
            a.kind = taxadjust::Temporary;
            a.title = QStringLiteral("Временна разлика");
            a.amount = Money{300000};
            const OpResult r = ProfitTaxService(b.d(), Actor).saveAdjustment(a);
            QVERIFY2(r.ok(), qPrintable(r.error));
            b.document(QDate(2026, 12, 30), {b.line(QStringLiteral("691"), QStringLiteral("4990"), 30000)});
        } else if (step == QLatin1String("handclose")) {
            b.document(QDate(2026, 12, 31), {b.line(QStringLiteral("123"), QStringLiteral("691"), 8940)});
        } else if (step == QLatin1String("sale")) {
            b.document(QDate(2026, 12, 28), {b.line(QStringLiteral("411"), QStringLiteral("702"), 1000000, b.alfa)});
        } else {
            b.document(QDate(2026, 12, 29), {b.line(QStringLiteral("602"), QStringLiteral("401"), 89400)});
        }
    }
    QCOMPARE(b.taxCheck(), check);
}

QTEST_GUILESS_MAIN(TestClosingStorno)

#include "tst_closingstorno.moc"
