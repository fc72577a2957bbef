/*
 * Runs the project accounting against a fresh set of books per test: costs and revenue are posted
 * as ordinary documents whose lines carry a project's dimension value, and the project's state is
 * then derived from those entries. The fixture posts and reads back, while the tests compare
 * amounts, texts and whole database snapshots. Control mostly runs from a saved project to costs,
 * to the completion they give, to the revenue document that brings the books in line with it. A
 * project has to be saved before anything is posted to it, because the first save sets up the
 * dimension that the lines refer to.
 */
#include "ledgerfixture.h"

#include "core/statementcache.h"
#include "services/chart.h"
#include "services/company.h"
#include "services/documents.h"
#include "services/projects.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

// Money is in cents. Completion is a percentage with six decimals held as a whole number, so
// 1'000'000 is 1 % and 100'000'000 is the full 100 %.
constexpr qint64 Contract = 3'000'000; // 30 000,00
constexpr qint64 Planned = 2'400'000;  // 24 000,00

// The books the project tests share. The services are made anew on each call, so what passes from
// one step to the next is held in the database; the fixture itself adds just the partner's id, set
// in the constructor and put on projects by saved().
struct ProjectBooks : LedgerBooks {
    inline static const QString Actor = QStringLiteral("Иван Петров");
    qint64 client = 0;

    ProjectBooks()
    {
        for (const char *code : {"601", "603", "604", "605"})
            account(QString::fromLatin1(code), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("703"), QStringLiteral("income"), QStringLiteral("70"));
        for (const char *code : {"421", "461"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QStringLiteral("4"));
        client = partner(QStringLiteral("Строител АД"));
    }

    ProjectService projects(const QString &user = Actor) const { return ProjectService(d(), user); }
    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // A project that passes the checks of save, with no id, partner or completion set. The refusal
    // tests change one field of it, so the error they get belongs to that field. Two projects in
    // the same books need different codes, hence the tests that overwrite the code.
    static Project contract()
    {
        Project p;
        p.code = QStringLiteral("ОФИС-1");
        p.name = QStringLiteral("Ремонт на офис");
        p.kind = QStringLiteral("construction");
        p.contractAmount = Money{Contract};
        p.plannedCost = Money{Planned};
        p.startDate = QDate(2026, 3, 1);
        p.endDate = QDate(2026, 12, 31);
        return p;
    }

    // Works on a copy, so the caller's project gets neither the partner nor the new id; use
    // loaded() on the returned id to go on with it. A refused save ends the whole program, since
    // QVERIFY returns without a value and cannot stand in a function that returns one.
    qint64 saved(Project p)
    {
        p.partnerId = client;
        const OpResult r = projects().save(p);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // The id must be of a saved project, as the result is dereferenced without a test. This is
    // also how the tests get valueId, the dimension value that ties an entry line to the project.
    Project loaded(qint64 id) const { return *projects().load(id); }

    // A posted document of one line carrying the project.
    qint64 cost(qint64 projectId, const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                bool posted = true)
    {
        // The line's dims map a dimension id to a value id. Without this entry the amount is
        // posted to the same accounts but does not count for the project. The project has to be
        // saved first, or there is neither a dimension nor a value to put here.
        EntryLine l = line(debit, credit, cents);
        l.dims[projects().dimension()] = loaded(projectId).valueId;
        return document(date, {l}, 0, posted);
    }

    ProjectState at(qint64 id, const QDate &day) const { return projects().state(loaded(id), day); }

    // The usual call: receivable 411, revenue 703, posted at once. Tests of other accounts, drafts
    // or other users call the service directly.
    OpResult recognise(qint64 id, const QDate &day) const
    {
        return projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("703"), true);
    }

    // "debit/credit amount note" of the document's lines, with the project's value on each.
    QStringList lines(qint64 doc) const
    {
        QStringList out;
        // The LEFT JOIN keeps a line without a dimension value, shown as #0, so a lost project
        // value appears as a wrong text and not as a missing line. A line with two values would
        // come out twice. The order by line_no is what lets the callers read the first line with
        // first().
        QSqlQuery q = db->exec(QStringLiteral("SELECT e.debit_code, e.credit_code, e.amount_cents, e.note, "
                                              "COALESCE(x.value_id, 0) FROM entries e LEFT JOIN entry_dims x "
                                              "ON x.entry_id = e.id WHERE e.document_id = ? ORDER BY e.line_no"),
                               {doc});
        while (q.next())
            out << QStringLiteral("%1/%2 %3 %4 #%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString());
        return out;
    }
    QString docField(const QString &column, qint64 doc) const
    {
        // A column name cannot be bound as a parameter, so it is pasted into the statement and has
        // to be a literal column of documents. NULL and an empty text both read as an empty
        // string.
        return db->scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {doc}).toString();
    }
};

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data, once per row. Every test builds its own books, so none relies on what another has posted.
class TestProjects : public QObject {
    Q_OBJECT

private slots:
    void turnoversDefineRevenueAndCost_data();
    void turnoversDefineRevenueAndCost();
    void prefixesOfTypedLists_data();
    void prefixesOfTypedLists();
    void saveRefusals_data();
    void saveRefusals();
    void firstProjectSetsUpTheDimension();
    void accountsAddedLaterKeepTheProject();
    void aYearOfAFixedPriceContract();
    void completionRules_data();
    void completionRules();
    void recognitionRefusals();
    void budgetLines();
    void listOrderAndClosing();
    void demoCompany();
};

void TestProjects::turnoversDefineRevenueAndCost_data()
{
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<qint64>("revenue");
    QTest::addColumn<qint64>("cost");
    QTest::newRow("sale") << "411" << "703" << qint64(10000) << qint64(0);
    QTest::newRow("sale reversed") << "703" << "411" << qint64(-10000) << qint64(0);
    QTest::newRow("expense") << "602" << "401" << qint64(0) << qint64(10000);
    QTest::newRow("expense credited") << "401" << "602" << qint64(0) << qint64(-10000);
    // The other side of the entry decides how class 7 counts. 702 debited against stock 304 is a
    // cost of 100,00, while 703 debited against 411, two rows up, is revenue of −100,00.
    QTest::newRow("cost of goods against stock") << "702" << "304" << qint64(0) << qint64(10000);
    QTest::newRow("no class 6 or 7") << "501" << "411" << qint64(0) << qint64(0);
}

void TestProjects::turnoversDefineRevenueAndCost()
{
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    QFETCH(qint64, revenue);
    QFETCH(qint64, cost);
    ProjectBooks b;
    b.account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("3"));
    // The four amounts differ so that a wrong total tells which document leaked in: 10777 cents
    // would be the draft, 10555 the closing entry, 10333 the line of 1 April. This one is dated on
    // the first day of the range, which therefore belongs to it.
    b.document(QDate(2026, 3, 1), {LedgerBooks::line(debit, credit, 10000)});
    // Not counted: a draft, a closing entry, and a line the day after the range.
    b.document(QDate(2026, 3, 5), {LedgerBooks::line(debit, credit, 777)}, 0, false);
    // The closing type may or may not be in the books already, so it is added if absent. The
    // document of this type is posted and dated inside the range, which leaves its type as the
    // reason it is not counted.
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                              "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
    b.document(QDate(2026, 3, 31), {LedgerBooks::line(debit, credit, 555)}, 0, true, QStringLiteral("ПС"));
    b.document(QDate(2026, 4, 1), {LedgerBooks::line(debit, credit, 333)});
    // The second argument is the expression to group by. The documents here are given no partner,
    // so their sums are read under key 0. Key 42 is not in the result and QHash::value gives a
    // default Turnover with zeros, whereas a range without entries gives an empty hash and not a
    // row of zeros.
    const QHash<qint64, Turnover> t =
        turnovers(b.d(), QStringLiteral("l.partner_id"), QString(), QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(t.value(0).revenue.cents, revenue);
    QCOMPARE(t.value(0).cost.cents, cost);
    QCOMPARE(t.value(42).revenue.cents, qint64(0));
    QVERIFY(turnovers(b.d(), QStringLiteral("l.partner_id"), QString(), QDate(2025, 1, 1), QDate(2025, 12, 31)).isEmpty());
    // The join is compared as text because queries built around it refer to its aliases: it
    // expects the entry lines as l and offers the value as ed. Being a LEFT JOIN, it keeps the
    // lines that have no value in this dimension.
    QCOMPARE(dimJoin(12), QStringLiteral(" LEFT JOIN entry_dims ed ON ed.entry_id = l.entry_id AND ed.dimension_id = 12"));
}

void TestProjects::prefixesOfTypedLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("bad");
    // Commas, semicolons and blanks all separate. The bad item is reported and dropped, and
    // reading goes on after it: 61x is skipped, 7 is still kept.
    QTest::newRow("mixed") << "604, 605;61x 7" << QStringList{"604", "605", "7"} << "61x";
    // Of several bad items the first is reported, here 61x and not 62y.
    QTest::newRow("all bad") << "61x 62y" << QStringList{} << "61x";
    QTest::newRow("empty") << "" << QStringList{} << "";
    // The empty item between the commas is ignored, but a repeated prefix is kept twice.
    QTest::newRow("duplicates") << "6,,6" << QStringList{"6", "6"} << "";
}

void TestProjects::prefixesOfTypedLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    QFETCH(QString, bad);
    QString found;
    // This call fills found, so it has to come before the comparison with bad. When nothing is
    // bad, found stays empty. The last check leaves the second argument out and expects the same
    // list.
    QCOMPARE(prefixes(text, &found), kept);
    QCOMPARE(found, bad);
    QCOMPARE(prefixes(text), kept);
}

void TestProjects::saveRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("contract");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<qint64>("completion"); // -1: none
    QTest::addColumn<QString>("error");
    const QString codeText = QStringLiteral("Кодът на проекта е до 20 знака без интервали.");
    const QDate ok(2026, 12, 31);
    // One character over the limit; firstProjectSetsUpTheDimension saves a code of exactly 20. The
    // kind is matched with its case, hence the row with a capital letter.
    QTest::newRow("21 characters") << QString(21, QLatin1Char('A')) << "contract" << qint64(0) << ok << qint64(-1)
                                   << codeText;
    QTest::newRow("inner blank") << "ОФ 1" << "contract" << qint64(0) << ok << qint64(-1) << codeText;
    QTest::newRow("empty code") << "  " << "contract" << qint64(0) << ok << qint64(-1) << codeText;
    QTest::newRow("capital kind") << "П1" << "Contract" << qint64(0) << ok << qint64(-1)
                                  << "Изберете вид: проект, договор, строителен договор или финансиране.";
    QTest::newRow("negative amount") << "П1" << "contract" << qint64(-1) << ok << qint64(-1)
                                     << "Договорената сума и планираните разходи не могат да са отрицателни.";
    // contract() starts on 01.03.2026, so this end is one day too early.
    QTest::newRow("end before start") << "П1" << "contract" << qint64(0) << QDate(2026, 2, 28) << qint64(-1)
                                      << "Краят на проекта е преди началото му.";
    // One millionth of a percent above 100 %, the smallest excess the type can hold.
    QTest::newRow("over 100 %") << "П1" << "contract" << qint64(0) << ok << qint64(100'000'001)
                                << "Степента на завършеност е от 0 до 100 %.";
    // −5 and not −1, because −1 in this column means that no completion is entered and the row
    // would then test nothing.
    QTest::newRow("negative completion") << "П1" << "contract" << qint64(0) << ok << qint64(-5)
                                         << "Степента на завършеност е от 0 до 100 %.";
}

void TestProjects::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, kind);
    QFETCH(qint64, contract);
    QFETCH(QDate, end);
    QFETCH(qint64, completion);
    QFETCH(QString, error);
    ProjectBooks b;
    Project p = ProjectBooks::contract();
    p.code = code;
    p.kind = kind;
    p.contractAmount = Money{contract};
    p.endDate = end;
    if (completion != -1)
        p.completion = Decimal{completion};
    // A refused save must leave the database as it was. These books have no project yet, so the
    // snapshot would also show a dimension or account features set up before the input was
    // checked.
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.projects().save(p).error, error);
    QCOMPARE(test::snapshot(b.d()), before);
}

void TestProjects::firstProjectSetsUpTheDimension()
{
    ProjectBooks b;
    b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('РЦ', 'Разходен център', 30)"));
    // A duplicate code on the very save that would set up the dimension leaves nothing behind.
    Project clash = ProjectBooks::contract();
    // No project is saved yet, but the code ОФИС-1 is already taken as a value of a dimension
    // coded ПР. The save is expected to run into that value and be refused, and the later check of
    // dimension() for 0 shows that the existing ПР has not been taken over on the way.
    b.db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('ПР', 'Проект', 40)"));
    const qint64 made = b.db->scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'ПР'")).toLongLong();
    b.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'ОФИС-1', 'x')"),
               {made});
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.projects().save(clash).error, QStringLiteral("Вече има проект с код ОФИС-1."));
    QCOMPARE(test::snapshot(b.d()), before);
    QCOMPARE(b.projects().dimension(), qint64(0));
    // The values go before the dimension they refer to. With both gone, the next save has to make
    // a dimension of its own, and the highest sort left is the 30 of РЦ, from which the new one
    // gets 40.
    b.db->exec(QStringLiteral("DELETE FROM dimension_values WHERE dimension_id = ?"), {made});
    b.db->exec(QStringLiteral("DELETE FROM dimensions WHERE id = ?"), {made});

    Project p = ProjectBooks::contract();
    // 24 characters as typed, 20 once the blanks around them are cut off. It is accepted only if
    // the code is trimmed before its length is measured, and the loaded code shows that it is also
    // stored trimmed.
    p.code = QStringLiteral("  %1  ").arg(QString(20, QLatin1Char('K')));
    const qint64 id = b.saved(p);
    const qint64 dim = b.projects().dimension();
    QVERIFY(dim > 0);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT code || ' ' || sort FROM dimensions WHERE id = ?"), {dim}).toString(),
             QStringLiteral("ПР 40"));
    const QString feature = QStringLiteral("dim:%1").arg(dim);
    // The feature names the dimension by id, as in dim:7. Comparing the two counts shows that
    // setting up the dimension gave it to as many accounts as there are expense and income ones.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_features WHERE feature = ?"), {feature}),
             b.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE kind IN ('expense', 'income')")));
    QCOMPARE(b.loaded(id).code, QString(20, QLatin1Char('K')));
    QCOMPARE(b.lastAction(), QStringLiteral("Добавен строителен договор „Ремонт на офис“"));
    // The second project neither makes a dimension nor adds features.
    const int features = b.count(QStringLiteral("SELECT COUNT(*) FROM account_features"));
    Project second = ProjectBooks::contract();
    second.code = QStringLiteral("П2");
    second.kind = QStringLiteral("grant");
    b.saved(second);
    // Two dimensions are РЦ and the ПР made by the first save. The kind of the second project is
    // another one, grant, which shares the same dimension.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM dimensions")), 2);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_features")), features);
    // A record whose project is gone is refused rather than made into a stray value.
    Project ghost = second;
    ghost.id = 999;
    QCOMPARE(b.projects().save(ghost).error, QStringLiteral("Проектът не съществува."));
}

// Accounts opened after the first project, from the chart form or a chart file, keep the project as the older ones
// do: 6 000,00 on 703 and 4 000,00 on the new 7036 for the project are 10 000,00 of its revenue.
void TestProjects::accountsAddedLaterKeepTheProject()
{
    ProjectBooks b;
    const qint64 id = b.saved(ProjectBooks::contract());
    const QString feature = QStringLiteral("dim:%1").arg(b.projects().dimension());
    const ChartService chart{b.d(), ProjectBooks::Actor};
    const OpResult added = chart.save(AccountInput{QStringLiteral("7036"), QStringLiteral("Приходи от СМР"),
                                                   QStringLiteral("income"), {}, {}, true},
                                      true);
    QVERIFY2(added.ok(), qPrintable(added.error));
    // The file has one account a line as code;name;kind. 4119 is imported as well, which makes two
    // added, but it is an active account and so must be missing from the features read below.
    const ChartImportResult imported =
        chart.importCsv(QStringLiteral("6091;Други разходи;expense\n4119;Други клиенти;active\n"));
    QCOMPARE(imported.errors.join(QLatin1Char('\n')), QString());
    QCOMPARE(imported.added, 2);
    QStringList kept;
    b.db->each(QStringLiteral("SELECT account_code || ' ' || required FROM account_features WHERE feature = ? AND "
                              "account_code IN ('7036', '6091', '4119') ORDER BY account_code"),
               {feature}, [&](const SqlRow &row) { kept << row.text(0); });
    // The second figure is the required flag: the accounts get the project with the flag at 0.
    QCOMPARE(kept, (QStringList{QStringLiteral("6091 0"), QStringLiteral("7036 0")}));
    // An account keyed as another kind and made an income one later takes them as a new one does.
    for (const QString &kind : {QStringLiteral("active_passive"), QStringLiteral("income")}) {
        // The first pass adds 7037 as active_passive and expects no project feature. The second
        // saves the same code as an existing account, now of kind income, and expects exactly one.
        // The order of the kinds matters, since the last argument says new for the first and not
        // new for the second.
        const OpResult saved = chart.save(
            AccountInput{QStringLiteral("7037"), QStringLiteral("Други приходи"), kind, {}, {}, true}, kind != QLatin1String("income"));
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM account_features WHERE feature = ? AND account_code = '7037'"),
                         {feature}),
                 kind == QLatin1String("income") ? 1 : 0);
    }

    DocumentInput input;
    input.typeCode = QStringLiteral("МО");
    input.date = QDate(2026, 3, 15);
    input.partnerId = b.client;
    // The project is set on the document's own line, while the two lines passed to saveLines carry
    // none. The 10 000,00 checked at the end are reached only if both take it from here: 6 000,00
    // on 703 and 4 000,00 on 7036.
    input.line.dims[b.projects().dimension()] = b.loaded(id).valueId;
    const SavedDocument posted = b.documents().saveLines(
        input, {LedgerBooks::line(QStringLiteral("411"), QStringLiteral("703"), 600'000),
                LedgerBooks::line(QStringLiteral("411"), QStringLiteral("7036"), 400'000)},
        true);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    QCOMPARE(b.at(id, QDate(2026, 3, 31)).revenue.cents, qint64(1'000'000));
}

// 30 000,00 agreed, 24 000,00 planned; costs in March, April, June, July (a return) and December; revenue
// recognised at each month end by cost to date against planned cost.
void TestProjects::aYearOfAFixedPriceContract()
{
    ProjectBooks b;
    const qint64 id = b.saved(ProjectBooks::contract());
    const auto budgetLine = [&](const char *code, const char *name, qint64 cents, const char *accounts) {
        BudgetLine l;
        l.projectId = id;
        l.code = QString::fromUtf8(code);
        l.name = QString::fromUtf8(name);
        l.amount = Money{cents};
        l.accounts = QString::fromUtf8(accounts);
        QVERIFY(b.projects().saveBudgetLine(l).ok());
    };
    // The three lines add up to the planned 24 000,00, but completion does not need them:
    // completionRules has no budget lines at all. They decide which costs show as actual against
    // which line at the year end. The double blank in the labour accounts must not hide 605.
    budgetLine("М", "Материали", 1'200'000, "601");
    budgetLine("Т", "Труд", 900'000, "604,  605");
    budgetLine("У", "Услуги", 300'000, "602");

    // March: 5 000,00 materials and 2 000,00 wages → 7 000,00; 7 000 / 24 000 = 29,1666667 %.
    b.cost(id, QDate(2026, 3, 10), QStringLiteral("601"), QStringLiteral("401"), 500'000);
    b.cost(id, QDate(2026, 3, 31), QStringLiteral("604"), QStringLiteral("421"), 200'000);
    // Not the project's: another project's line would need its value; a line without one and a draft do not count.
    b.document(QDate(2026, 3, 15), {LedgerBooks::line(QStringLiteral("601"), QStringLiteral("401"), 99'999)});
    b.cost(id, QDate(2026, 3, 20), QStringLiteral("601"), QStringLiteral("401"), 88'888, false);

    ProjectState s = b.at(id, QDate(2026, 3, 31));
    // 7 000,00 exactly. The line without a project would make it 7 999,99 and the draft 7 888,88.
    QCOMPARE(s.cost.cents, qint64(700'000));
    // 700'000 / 2'400'000 is rounded to six decimals of a percent before the target is taken from
    // it, so the target is that of 29,166667 % and not of the exact fraction.
    QCOMPARE(s.completion->micros, qint64(29'166'667));
    // 30 000,00 × 29,166667 % = 8 750,0001 → 8 750,00.
    QCOMPARE(s.target.cents, qint64(875'000));
    // Posts the target less the revenue the project already has, here 8 750,00 − 0. The later
    // months repeat this with the cost to date, so a month's document holds the difference and not
    // the full target.
    const OpResult march = b.recognise(id, QDate(2026, 3, 31));
    QVERIFY2(march.ok(), qPrintable(march.error));
    // The project's value on the line is what makes the document count as the project's own
    // revenue. Without it the state would still show 0 and the same 8 750,00 would be posted again
    // on the next call.
    QCOMPARE(b.lines(march.id), QStringList{QStringLiteral("411/703 875000 Признат приход по степен на завършеност #%1")
                                                .arg(b.loaded(id).valueId)});
    QCOMPARE(b.docField(QStringLiteral("type_code"), march.id), QStringLiteral("МО"));
    QCOMPARE(b.docField(QStringLiteral("status"), march.id), QStringLiteral("posted"));
    QCOMPARE(b.docField(QStringLiteral("basis"), march.id),
             QStringLiteral("Приход по договор ОФИС-1 при завършеност 29,166667 %"));
    QCOMPARE(b.docField(QStringLiteral("partner_id"), march.id).toLongLong(), b.client);
    QCOMPARE(b.at(id, QDate(2026, 3, 31)).revenue.cents, qint64(875'000));
    // Recognising the month again is refused and writes nothing.
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.recognise(id, QDate(2026, 3, 31)).error,
             QStringLiteral("Признатият приход вече отговаря на степента на завършеност."));
    QCOMPARE(test::snapshot(b.d()), before);

    // April: 3 000,00 + 1 500,00 + 1 700,00 → 13 200,00 = 55 %; target 16 500,00, recognised 7 750,00 more.
    b.cost(id, QDate(2026, 4, 8), QStringLiteral("601"), QStringLiteral("401"), 300'000);
    b.cost(id, QDate(2026, 4, 15), QStringLiteral("602"), QStringLiteral("401"), 150'000);
    b.cost(id, QDate(2026, 4, 30), QStringLiteral("604"), QStringLiteral("421"), 170'000);
    const OpResult april = b.recognise(id, QDate(2026, 4, 30));
    QVERIFY2(april.ok(), qPrintable(april.error));
    // The first two words of the text are the accounts and the amount: 16 500,00 − 8 750,00 = 7
    // 750,00. The note and the project's value are checked in full in March and July.
    QCOMPARE(b.lines(april.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("411/703 775000"));
    QCOMPARE(b.docField(QStringLiteral("basis"), april.id), QStringLiteral("Приход по договор ОФИС-1 при завършеност 55 %"));
    // May has no costs: its month end is already in line.
    QCOMPARE(b.recognise(id, QDate(2026, 5, 31)).error,
             QStringLiteral("Признатият приход вече отговаря на степента на завършеност."));

    // June: 4 500,00 + 1 300,00 + 2 000,00 → 21 000,00 = 87,5 %; target 26 250,00, 9 750,00 more.
    b.cost(id, QDate(2026, 6, 5), QStringLiteral("601"), QStringLiteral("401"), 450'000);
    b.cost(id, QDate(2026, 6, 12), QStringLiteral("602"), QStringLiteral("401"), 130'000);
    b.cost(id, QDate(2026, 6, 30), QStringLiteral("605"), QStringLiteral("461"), 200'000);
    const OpResult june = b.recognise(id, QDate(2026, 6, 30));
    QVERIFY2(june.ok(), qPrintable(june.error));
    QCOMPARE(b.lines(june.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("411/703 975000"));
    QCOMPARE(b.at(id, QDate(2026, 6, 30)).revenue.cents, qint64(2'625'000));
    // Its reversal takes the revenue back to 16 500,00, so the month end proposes the same 9 750,00 again.
    const OpResult storno = b.documents().storno(june.id, QDate(2026, 6, 30));
    QVERIFY2(storno.ok(), qPrintable(storno.error));
    QCOMPARE(b.at(id, QDate(2026, 6, 30)).revenue.cents, qint64(1'650'000));
    const OpResult again = b.recognise(id, QDate(2026, 6, 30));
    QVERIFY2(again.ok(), qPrintable(again.error));
    QCOMPARE(b.lines(again.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("411/703 975000"));

    // July: 1 000,00 of materials returned → 20 000,00 = 83,333333 %; target 24 999,9999 → 25 000,00; 1 250,00 less.
    b.cost(id, QDate(2026, 7, 20), QStringLiteral("401"), QStringLiteral("601"), 100'000);
    const OpResult july = b.recognise(id, QDate(2026, 7, 31));
    QVERIFY2(july.ok(), qPrintable(july.error));
    // The target of 25 000,00 is below the 26 250,00 recognised. The difference of −1 250,00 is
    // posted as a positive amount with the two accounts swapped and a note of its own. 703 debited
    // against 411 counts as negative revenue, which brings the project down to the target.
    QCOMPARE(b.lines(july.id), QStringList{QStringLiteral("703/411 125000 Намален приход по степен на завършеност #%1")
                                               .arg(b.loaded(id).valueId)});

    // December: 3 000,00 of wages → 23 000,00 = 95,833333 %; target 28 750,00; 3 750,00 more.
    b.cost(id, QDate(2026, 12, 18), QStringLiteral("604"), QStringLiteral("421"), 300'000);
    const OpResult december = b.recognise(id, QDate(2026, 12, 31));
    QVERIFY2(december.ok(), qPrintable(december.error));
    QCOMPARE(b.lines(december.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("411/703 375000"));
    // 95,833333 % of 30 000,00 is 28 749,9999, rounded to 28 750,00. The revenue gathered from all
    // the documents, the storno and the July decrease among them, must equal the target to the
    // cent, with no rounding left over from the months.
    s = b.at(id, QDate(2026, 12, 31));
    QCOMPARE(s.revenue.cents, qint64(2'875'000));
    QCOMPARE(s.cost.cents, qint64(2'300'000));
    QCOMPARE(s.target, s.revenue);

    // Budget against actual at the year end: materials 5 000 + 3 000 + 4 500 − 1 000, labour 2 000 + 1 700 + 2 000
    // + 3 000, services 1 500 + 1 300.
    QList<QList<qint64>> figures;
    for (const BudgetLine &l : b.projects().budget(id, QDate(2026, 12, 31)))
        figures << QList<qint64>{l.amount.cents, l.actual.cents};
    QCOMPARE(figures, (QList<QList<qint64>>{{1'200'000, 1'150'000}, {900'000, 870'000}, {300'000, 280'000}}));
    // The actuals run up to the given day. By the end of March, 601 has 5 000,00 for the project;
    // the draft of 888,88 and the 999,99 without a project are on the same account and must stay
    // out.
    QCOMPARE(b.projects().budget(id, QDate(2026, 3, 31)).first().actual.cents, qint64(500'000));
}

void TestProjects::completionRules_data()
{
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<qint64>("entered"); // -1: none
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<qint64>("completion"); // -1: none
    QTest::addColumn<qint64>("target");
    // 10 000,00 agreed throughout.
    QTest::newRow("quarter") << qint64(800'000) << qint64(-1) << qint64(200'000) << qint64(25'000'000) << qint64(250'000);
    // 900'000 / 800'000 is 112,5 %, held at 100 %, so the target does not go above the agreed 10
    // 000,00.
    QTest::newRow("over planned") << qint64(800'000) << qint64(-1) << qint64(900'000) << qint64(100'000'000)
                                  << qint64(1'000'000);
    // More credited than debited would give −1,25 %; completion stops at 0 and so does the target.
    QTest::newRow("negative cost") << qint64(800'000) << qint64(-1) << qint64(-10'000) << qint64(0) << qint64(0);
    // The costs alone would give 25 %, as in the first row. The entered 40 % takes their place and
    // makes the target 4 000,00.
    QTest::newRow("entered wins") << qint64(800'000) << qint64(40'000'000) << qint64(200'000) << qint64(40'000'000)
                                  << qint64(400'000);
    // 9'000'000'000'000 × 100'000'000 is 9 × 10^20, far above the 9,2 × 10^18 that a qint64 can
    // hold. The limit of 100 % has to hold without that product overflowing on the way.
    QTest::newRow("tiny plan, huge cost") << qint64(1) << qint64(-1) << qint64(9'000'000'000'000) << qint64(100'000'000)
                                          << qint64(1'000'000);
    // With no plan there is nothing to divide by: completion is absent, not 0, and the target is
    // 0. recognitionRefusals shows that recognising such a project is refused.
    QTest::newRow("nothing planned") << qint64(0) << qint64(-1) << qint64(200'000) << qint64(-1) << qint64(0);
}

void TestProjects::completionRules()
{
    QFETCH(qint64, planned);
    QFETCH(qint64, entered);
    QFETCH(qint64, cost);
    QFETCH(qint64, completion);
    QFETCH(qint64, target);
    ProjectBooks b;
    Project p = ProjectBooks::contract();
    p.contractAmount = Money{1'000'000};
    p.plannedCost = Money{planned};
    if (entered != -1)
        p.completion = Decimal{entered};
    const qint64 id = b.saved(p);
    // Entries are posted with positive amounts, so a negative cost becomes its absolute value on
    // the credit of 602.
    if (cost > 0)
        b.cost(id, QDate(2026, 3, 10), QStringLiteral("602"), QStringLiteral("401"), cost);
    else
        b.cost(id, QDate(2026, 3, 10), QStringLiteral("401"), QStringLiteral("602"), -cost);
    const ProjectState s = b.at(id, QDate(2026, 3, 31));
    // Completion lies between 0 and 100 %, so −1 is free to mean that there is none.
    QCOMPARE(s.completion ? s.completion->micros : qint64(-1), completion);
    QCOMPARE(s.target.cents, target);
}

void TestProjects::recognitionRefusals()
{
    ProjectBooks b;
    Project noPlan = ProjectBooks::contract();
    noPlan.plannedCost = Money{};
    const qint64 unplanned = b.saved(noPlan);
    Project noAmount = ProjectBooks::contract();
    noAmount.code = QStringLiteral("П2");
    noAmount.contractAmount = Money{};
    const qint64 unpriced = b.saved(noAmount);
    Project good = ProjectBooks::contract();
    good.code = QStringLiteral("П3");
    // 10 % entered by hand gives a target of 3 000,00 without any cost posted. There is therefore
    // something to recognise, and the account checks below are not hidden by the answer that the
    // revenue is already in line.
    good.completion = Decimal{10'000'000};
    const qint64 id = b.saved(good);
    const QDate day(2026, 3, 31);
    const QString accounts = QStringLiteral("Изберете сметка за вземането по договора и приходна сметка.");
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.recognise(unplanned, day).error,
             QStringLiteral("Въведете планираните разходи или степента на завършеност на договора."));
    QCOMPARE(b.recognise(unpriced, day).error, QStringLiteral("Въведете договорената сума."));
    QCOMPARE(b.recognise(4242, day).error, QStringLiteral("Проектът не съществува."));
    // Four wrong pairs with one message: the receivable on both sides, the income account on both
    // sides, 70, which is the parent of 703, and 602, which is not an income account.
    QCOMPARE(b.projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("411"), true).error, accounts);
    QCOMPARE(b.projects().recognise(id, day, QStringLiteral("703"), QStringLiteral("703"), true).error, accounts);
    QCOMPARE(b.projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("70"), true).error, accounts);
    QCOMPARE(b.projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("602"), true).error, accounts);
    QCOMPARE(test::snapshot(b.d()), before);
    // 10 % of 30 000,00 onto 751 would never count as the project's revenue, so every click would post 3 000,00 more.
    b.account(QStringLiteral("75"), QStringLiteral("group"), QStringLiteral("7"));
    b.account(QStringLiteral("751"), QStringLiteral("income"), QStringLiteral("75"));
    // The two accounts just added change the database, so the earlier snapshot no longer fits and
    // a new one is needed.
    const QString deferred = test::snapshot(b.d());
    QCOMPARE(b.projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("751"), true).error,
             QStringLiteral("Сметка 751 е от група 75 (приходи за бъдещи периоди и финансирания) и не се брои в "
                            "прихода по договора. Изберете приходна сметка от клас 7 извън група 75."));
    QCOMPARE(test::snapshot(b.d()), deferred);
    // Entered 10 % of 30 000,00, saved as a draft: a draft does not count, so the same 3 000,00 is proposed again.
    const OpResult draft = b.projects().recognise(id, day, QStringLiteral("411"), QStringLiteral("703"), false);
    QVERIFY2(draft.ok(), qPrintable(draft.error));
    QCOMPARE(b.docField(QStringLiteral("status"), draft.id), QStringLiteral("draft"));
    QCOMPARE(b.docField(QStringLiteral("partner_label"), draft.id), QString());
    QCOMPARE(b.lines(draft.id).first().section(QLatin1Char(' '), 0, 1), QStringLiteral("411/703 300000"));
    // The draft holds 3 000,00 on 411/703, yet the project's revenue stays 0, since the state is
    // derived from posted documents.
    QCOMPARE(b.at(id, day).revenue.cents, qint64(0));
    // The right to close periods is asked first.
    const QString auditor = b.auditor();
    QCOMPARE(b.projects(auditor).recognise(id, day, QStringLiteral("411"), QStringLiteral("703"), true).error,
             b.refusal(auditor, QStringLiteral("fs.close")));
}

void TestProjects::budgetLines()
{
    ProjectBooks b;
    const qint64 id = b.saved(ProjectBooks::contract());
    // Makes a new line on every call, as no id is set, so a code used twice for one project has to
    // clash with the earlier line and does not change it.
    const auto save = [&](qint64 project, const QString &code, qint64 cents, const QString &accounts) {
        BudgetLine l;
        l.projectId = project;
        l.code = code;
        l.name = QStringLiteral("Перо");
        l.amount = Money{cents};
        l.accounts = accounts;
        return b.projects().saveBudgetLine(l);
    };
    const QString before = test::snapshot(b.d());
    const QString accounts = QStringLiteral("Въведете сметките, по които се отчитат разходите по перото, например 604, 605.");
    // A single bad item refuses the whole line, unlike prefixes(), which drops it and goes on. The
    // next case has separators alone and so names no account.
    QCOMPARE(save(id, QStringLiteral("А"), 100, QStringLiteral("60a")).error, accounts);
    QCOMPARE(save(id, QStringLiteral("А"), 100, QStringLiteral(" , ;")).error, accounts);
    QCOMPARE(save(id, QStringLiteral("А"), 0, QStringLiteral("60")).error, QStringLiteral("Въведете сумата на перото."));
    QCOMPARE(save(id, QStringLiteral(" "), 100, QStringLiteral("60")).error,
             QStringLiteral("Въведете код и наименование на бюджетното перо."));
    QCOMPARE(save(777, QStringLiteral("А"), 100, QStringLiteral("60")).error, QStringLiteral("Проектът не съществува."));
    QCOMPARE(test::snapshot(b.d()), before);

    const OpResult first = save(id, QStringLiteral("Разходи за труд и осигуровки по договора  №  7 ап"), 100'000,
                                QStringLiteral("60 ,  609"));
    QVERIFY2(first.ok(), qPrintable(first.error));
    // Runs of blanks shrink to one, but the list is otherwise kept as typed: the blank before the
    // comma stays.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT accounts FROM project_budget WHERE id = ?"), {first.id}).toString(),
             QStringLiteral("60 , 609"));
    QCOMPARE(b.lastAction(),
             QStringLiteral("Бюджетно перо Разходи за труд и осигуровки по договора № 7 ап „Перо“ за 1\u00a0000,00"));
    // Typed with single blanks this time, so the clash is found only if codes are compared after
    // their blanks are shortened. The same code for another project is accepted below: codes are
    // unique within a project.
    QCOMPARE(save(id, QStringLiteral("Разходи за труд и осигуровки по договора № 7 ап"), 100, QStringLiteral("60")).error,
             QStringLiteral("Вече има перо с код Разходи за труд и осигуровки по договора № 7 ап."));
    Project other = ProjectBooks::contract();
    other.code = QStringLiteral("П2");
    const qint64 second = b.saved(other);
    QVERIFY(save(second, QStringLiteral("Разходи за труд и осигуровки по договора № 7 ап"), 100, QStringLiteral("60")).ok());

    // With prefix 60: 300,00 debited less 50,00 credited; another project's line, a draft and a later line do not count.
    b.cost(id, QDate(2026, 3, 2), QStringLiteral("602"), QStringLiteral("401"), 30'000);
    b.cost(id, QDate(2026, 3, 3), QStringLiteral("401"), QStringLiteral("602"), 5'000);
    b.cost(second, QDate(2026, 3, 4), QStringLiteral("602"), QStringLiteral("401"), 1'111);
    b.cost(id, QDate(2026, 3, 5), QStringLiteral("602"), QStringLiteral("401"), 2'222, false);
    b.cost(id, QDate(2026, 4, 1), QStringLiteral("602"), QStringLiteral("401"), 3'333);
    // 300,00 − 50,00 = 250,00. The other project's 11,11, the draft's 22,22 and April's 33,33
    // differ, so a wrong sum tells which of them was counted.
    QCOMPARE(b.projects().budget(id, QDate(2026, 3, 31)).first().actual.cents, qint64(25'000));

    const int audits = b.audits();
    QVERIFY(b.projects().removeBudgetLine(first.id).ok());
    QVERIFY(b.projects().budget(id, QDate(2026, 3, 31)).isEmpty());
    // Removing an id that is not there succeeds and is written to the audit like a real removal,
    // hence two more records after one line removed.
    QVERIFY(b.projects().removeBudgetLine(98765).ok());
    QCOMPARE(b.audits(), audits + 2);
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрито бюджетно перо"));
    QCOMPARE(b.projects(b.auditor()).removeBudgetLine(1).error.isEmpty(), false);
}

void TestProjects::listOrderAndClosing()
{
    ProjectBooks b;
    Project z = ProjectBooks::contract();
    z.code = QStringLiteral("Я1");
    const qint64 closedId = b.saved(z);
    Project a = ProjectBooks::contract();
    a.code = QStringLiteral("А1");
    b.saved(a);
    // The project is loaded again because z has neither its id nor its valueId. Saving z itself
    // would be taken as a new project and clash with its own code.
    Project c = b.loaded(closedId);
    c.closed = true;
    QVERIFY(b.projects().save(c).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Променен строителен договор „Ремонт на офис“"));
    // Closing a project also switches off its dimension value, and opening it again switches the
    // value back on; the two are kept in step by save.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT active FROM dimension_values WHERE id = ?"), {c.valueId}).toInt(), 0);
    QStringList codes;
    for (const Project &p : b.projects().list(false))
        codes << p.code;
    // А1 was saved second and is listed first. list(false) includes the closed project, list(true)
    // leaves it out.
    QCOMPARE(codes, (QStringList{QStringLiteral("А1"), QStringLiteral("Я1")}));
    QCOMPARE(b.projects().list(true).size(), 1);
    c.closed = false;
    QVERIFY(b.projects().save(c).ok());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT active FROM dimension_values WHERE id = ?"), {c.valueId}).toInt(), 1);
    // A kind that is not known gets the general title and not an empty text.
    QCOMPARE(ProjectService::kindTitle(QStringLiteral("other")), QStringLiteral("Проект"));
}

void TestProjects::demoCompany()
{
    test::TempCompany c;
    QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
    const auto text = [&](const char *sql) { return c.db->scalar(QString::fromUtf8(sql)).toString(); };
    // The inner query sorts the rows before group_concat joins them, so the text can be compared
    // as a whole. The project dimension comes ten after the cost centre, as in
    // firstProjectSetsUpTheDimension, where 30 leads to 40.
    QCOMPARE(text("SELECT group_concat(code || ':' || sort, ' ') FROM (SELECT * FROM dimensions ORDER BY sort)"),
             QStringLiteral("РЦ:10 ПР:20"));
    QCOMPARE(text("SELECT group_concat(v.code, ' ') FROM (SELECT v.code FROM dimension_values v JOIN dimensions d "
                  "ON d.id = v.dimension_id WHERE d.code = 'РЦ' ORDER BY v.id) v"),
             QStringLiteral("АДМ ТЪРГ СКЛ"));
    const ProjectService projects(*c.db, {});
    // The dimension's id is kept in the settings, and dimension() must agree with it. This is why
    // a dimension coded ПР does not count as the projects' one by its code alone.
    QCOMPARE(text("SELECT value FROM settings WHERE key = 'projects.dimension'"), QString::number(projects.dimension()));
    const QList<Project> list = projects.list(false);
    QCOMPARE(list.size(), 1);
    const Project &p = list.first();
    QCOMPARE(p.code, QStringLiteral("ОФИС-12"));
    QCOMPARE(p.kind, QStringLiteral("construction"));
    QCOMPARE(p.partnerName, demo::FirstCustomer);
    QCOMPARE(p.contractNo, QStringLiteral("Д-2026/41"));
    QCOMPARE(p.contractDate, QDate(2026, 10, 28));
    QCOMPARE(p.endDate, QDate(2027, 3, 31));
    QCOMPARE(p.contractAmount.cents, qint64(1'200'000));
    QCOMPARE(p.plannedCost.cents, qint64(800'000));
    // Every expense account keeps a centre and a project, every income account only a project.
    const QString centre = QStringLiteral("dim:") + text("SELECT id FROM dimensions WHERE code = 'РЦ'");
    const QString project = QStringLiteral("dim:%1").arg(projects.dimension());
    // Counts the accounts of a kind that lack the feature, so 0 means that none was left out. It
    // does not show accounts that have a feature they should not have; the join below checks that
    // for the centre on income accounts.
    const auto missing = [&](const QString &kind, const QString &feature) {
        return c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts a WHERE a.kind = ? AND NOT EXISTS (SELECT 1 "
                                           "FROM account_features f WHERE f.account_code = a.code AND f.feature = ?)"),
                            {kind, feature})
            .toInt();
    };
    QCOMPARE(missing(QStringLiteral("expense"), centre), 0);
    QCOMPARE(missing(QStringLiteral("expense"), project), 0);
    QCOMPARE(missing(QStringLiteral("income"), project), 0);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM account_features f JOIN accounts a ON a.code = "
                                         "f.account_code WHERE a.kind = 'income' AND f.feature = ?"),
                          {centre})
                 .toInt(),
             0);
    const QList<AllocationRule> rules = AllocationService(*c.db, {}).rules(false);
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules.first().name, QStringLiteral("Администрация по площ"));
    QCOMPARE(rules.first().accounts, QStringLiteral("602, 603"));
    QCOMPARE(rules.first().keyLabel, QStringLiteral("площ, кв. м"));
    // The weights are areas and need not add up to 100: 80 and 120 of 200 share the costs 40 to
    // 60, the same proportion as the second rule writes directly.
    QCOMPARE(AllocationService(*c.db, {}).targetsText(rules.first()), QStringLiteral("СКЛ=80; ТЪРГ=120"));
    QCOMPARE(rules.last().name, QStringLiteral("Общи разходи без център"));
    // 0 stands for no source value, which fits the rule's title: it shares out costs that carry no
    // centre.
    QCOMPARE(rules.last().sourceValueId, 0);
    QCOMPARE(AllocationService(*c.db, {}).targetsText(rules.last()), QStringLiteral("СКЛ=40; ТЪРГ=60"));
}

// Runs the tests with a QCoreApplication and needs no display. The .moc include has to follow the
// class, because a class with Q_OBJECT defined in a .cpp file gets its meta-object code from
// there.
QTEST_GUILESS_MAIN(TestProjects)
#include "tst_projects.moc"
