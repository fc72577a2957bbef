/*
 * Checks how costs are shared between cost centres by allocation rules, against small sets of
 * books with figures worked out by hand. CentreBooks adds two dimensions and their values to the
 * ledger fixture; each test posts lines to it in March 2026, saves rules through AllocationService
 * and reads back the cents moved per centre. Id 0 stands for "no centre" throughout, both as a
 * rule's source and as a key of the result. A positive amount is cost taken on by a centre, a
 * negative one is cost passed on. The later tests cover what save() refuses, how it normalises
 * what was typed, and what deleting a rule leaves behind.
 */
#include "ledgerfixture.h"

#include "services/projects.h"
#include "services/segments.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

struct CentreBooks : LedgerBooks {
    // Static because service() uses it as a default argument, which a non-static member cannot be.
    inline static const QString Actor = QStringLiteral("Иван Петров");
    qint64 centres = 0;
    qint64 other = 0; // a second dimension
    // Value ids by code, for both dimensions together, so no code may occur in both. Looking up a
    // code that is not here gives 0, which reads as "no centre": a mistyped code in a test does
    // not fail by itself.
    QHash<QString, qint64> value;

    CentreBooks()
    {
        for (const char *code : {"603", "604"})
            account(QString::fromLatin1(code), QStringLiteral("expense"), QStringLiteral("60"));
        db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('РЦ', 'Разходен център', 10)"));
        centres = db->scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'РЦ'")).toLongLong();
        db->exec(QStringLiteral("INSERT INTO dimensions (code, name, sort) VALUES ('ОБ', 'Обект', 20)"));
        other = db->scalar(QStringLiteral("SELECT id FROM dimensions WHERE code = 'ОБ'")).toLongLong();
        for (const char *code : {"АДМ", "ПРЗ", "СКЛ", "ТЪРГ", "А", "Б", "В"}) {
            // The codes are Cyrillic, so they need fromUtf8; the digits of the account codes above
            // get by with fromLatin1.
            const QString c = QString::fromUtf8(code);
            value[c] = db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, ?, ?)"),
                                {centres, c, QStringLiteral("Център ") + c})
                           .lastInsertId()
                           .toLongLong();
        }
        value[QStringLiteral("ОБ1")] =
            db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'ОБ1', 'Обект 1')"),
                     {other})
                .lastInsertId()
                .toLongLong();
    }

    AllocationService service(const QString &user = Actor) const { return AllocationService(d(), user); }

    // A posted line in March; an empty centre leaves it without one.
    void post(const QString &debit, const QString &credit, qint64 cents, const QString &centre = {}, bool posted = true,
              const QString &type = QStringLiteral("МО"))
    {
        EntryLine l = line(debit, credit, cents);
        if (!centre.isEmpty())
            l.dims[centre == QStringLiteral("ОБ1") ? other : centres] = value.value(centre);
        document(QDate(2026, 3, 15), {l}, 0, posted, type);
    }

    // Saves a rule through the service, as a user would, and returns its id. An empty source means
    // the costs without a centre, and dimension 0 means the cost centres. The accounts and targets
    // go in as typed text, so save() does the parsing.
    qint64 rule(const QString &name, const QString &source, const QString &accounts, const QString &key,
                const QString &targets, bool active = true, qint64 dimension = 0)
    {
        AllocationRule r;
        r.name = name;
        r.dimensionId = dimension ? dimension : centres;
        r.sourceValueId = source.isEmpty() ? 0 : value.value(source);
        r.accounts = accounts;
        r.keyKind = key;
        r.active = active;
        const OpResult saved = service().save(r, targets);
        // A rule that cannot be saved is a mistake in the test's own setup, so the run is aborted
        // here instead of failing later on amounts that were never moved. QCOMPARE would not do:
        // it returns without a value.
        if (!saved.ok())
            qFatal("%s", qPrintable(saved.error));
        return saved.id;
    }

    QHash<qint64, Money> march() const
    {
        // Reading works with an empty user name; the actor is used for saving and deleting.
        return service(QString()).allocated(centres, ReportRange{QDate(2026, 3, 1), QDate(2026, 3, 31)});
    }
    // Cents moved to a centre, or to "no centre" for an empty code. A centre missing from the
    // result also gives 0, so tests that must tell "nothing moved" from "zero moved" look at
    // isEmpty() or size() instead.
    qint64 moved(const QHash<qint64, Money> &m, const QString &code) const
    {
        return m.value(code.isEmpty() ? 0 : value.value(code)).cents;
    }
};

} // namespace

// Each test builds its own CentreBooks, so postings and rules do not carry over from one test or
// data row to the next.
class TestAllocation : public QObject {
    Q_OBJECT

private slots:
    void sharesAddUpToTheSource_data();
    void sharesAddUpToTheSource();
    void everyKeyKindAndTheCompanyResult();
    void whatDoesNotCount();
    void costsOfLaterPeriodsSharedAsTheyFall();
    void saveRefusals_data();
    void saveRefusals();
    void savedRulesReadBack();
};

void TestAllocation::sharesAddUpToTheSource_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QList<qint64>>("shares"); // А, Б, В
    // 100,00 / 3 = 33,33 twice, and the last target takes the rest, 33,34, so no cent is lost.
    QTest::newRow("thirds") << qint64(10000) << "А=1; Б=1; В=1" << QList<qint64>{3333, 3333, 3334};
    // 5 × 1 / 2 = 2,5 cents rounds away from zero to 3; the last target gets 5 − 3 = 2. В is no
    // target and stays at 0.
    QTest::newRow("halves") << qint64(5) << "А=1; Б=1" << QList<qint64>{3, 2, 0};
    QTest::newRow("negative halves") << qint64(-5) << "А=1; Б=1" << QList<qint64>{-3, -2, 0};
    // The weights add up to 50, with a comma or a point as the decimal mark. А: 100 001 × 12,5 /
    // 50 = 25 000,25 → 25 000; Б: 100 001 × 25 / 50 = 50 000,5 → 50 001; В the rest, 25 000.
    QTest::newRow("decimal weights") << qint64(100001) << "В=12,5; А=12.5; Б=25" << QList<qint64>{25000, 50001, 25000};
}

void TestAllocation::sharesAddUpToTheSource()
{
    QFETCH(qint64, amount);
    QFETCH(QString, targets);
    QFETCH(QList<qint64>, shares);
    CentreBooks b;
    if (amount > 0)
        b.post(QStringLiteral("602"), QStringLiteral("401"), amount, QStringLiteral("АДМ"));
    else
        b.post(QStringLiteral("401"), QStringLiteral("602"), -amount, QStringLiteral("АДМ"));
    b.rule(QStringLiteral("Наем"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("fixed"), targets);
    const QHash<qint64, Money> m = b.march();
    QCOMPARE((QList<qint64>{b.moved(m, QStringLiteral("А")), b.moved(m, QStringLiteral("Б")), b.moved(m, QStringLiteral("В"))}),
             shares);
    QCOMPARE(b.moved(m, QStringLiteral("АДМ")), -amount);
    qint64 sum = 0;
    // Runs over the whole result, not just the three targets and the source, so an amount moved to
    // an unexpected centre would show up here too.
    for (const Money &v : m)
        sum += v.cents;
    QCOMPARE(sum, qint64(0));
}

// March: sales 3 000,00 (ТЪРГ) and 1 000,00 (СКЛ); administration 1 000,01 on 602 and 200,00 on 603; 500,01 on 604
// without a centre; own costs 700,00 (ПРЗ) and 300,00 (СКЛ). Company result 4 000,00 − 2 700,02 = 1 299,98.
void TestAllocation::everyKeyKindAndTheCompanyResult()
{
    CentreBooks b;
    b.post(QStringLiteral("411"), QStringLiteral("702"), 300'000, QStringLiteral("ТЪРГ"));
    b.post(QStringLiteral("411"), QStringLiteral("702"), 100'000, QStringLiteral("СКЛ"));
    b.post(QStringLiteral("602"), QStringLiteral("401"), 100'001, QStringLiteral("АДМ"));
    b.post(QStringLiteral("603"), QStringLiteral("401"), 20'000, QStringLiteral("АДМ"));
    b.post(QStringLiteral("604"), QStringLiteral("401"), 50'001);
    b.post(QStringLiteral("602"), QStringLiteral("401"), 70'000, QStringLiteral("ПРЗ"));
    b.post(QStringLiteral("602"), QStringLiteral("401"), 30'000, QStringLiteral("СКЛ"));
    // Fixed 1 : 1 : 1 over ПРЗ, СКЛ, ТЪРГ (code order): 333,34, 333,34 and the rest 333,33 to the last.
    b.rule(QStringLiteral("Наем по равно"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("fixed"),
           QStringLiteral("ТЪРГ=1; СКЛ=1; ПРЗ=1"));
    // By revenue: ПРЗ 0, СКЛ 500,01 × 1 000 / 4 000 = 125,0025 → 125,00, ТЪРГ the rest 375,01.
    b.rule(QStringLiteral("Без център по приходи"), QString(), QStringLiteral("604"), QStringLiteral("revenue"),
           QStringLiteral("ПРЗ; СКЛ; ТЪРГ"));
    // By own costs: ПРЗ 200,00 × 700 / 1 000 = 140,00, СКЛ the rest 60,00 (only the ledger's own costs weigh).
    b.rule(QStringLiteral("Поддръжка по разходи"), QStringLiteral("АДМ"), QStringLiteral("603"), QStringLiteral("direct"),
           QStringLiteral("ПРЗ; СКЛ"));
    const QHash<qint64, Money> m = b.march();
    // One term per rule, in the order they were saved. If the shares of the first two rules
    // weighed in the "direct" key, ПРЗ and СКЛ would stand at 1 033,34 and 633,34 instead of
    // 700,00 and 300,00, and ПРЗ would get 124,00 of the 200,00 and not 140,00.
    QCOMPARE(b.moved(m, QStringLiteral("ПРЗ")), qint64(33'334 + 0 + 14'000));
    QCOMPARE(b.moved(m, QStringLiteral("СКЛ")), qint64(33'334 + 12'500 + 6'000));
    QCOMPARE(b.moved(m, QStringLiteral("ТЪРГ")), qint64(33'333 + 37'501));
    // Both rules with АДМ as their source take from it: 1 000,01 + 200,00.
    QCOMPARE(b.moved(m, QStringLiteral("АДМ")), qint64(-120'001));
    QCOMPARE(b.moved(m, QString()), qint64(-50'001));

    // The result by centres after allocation, as the segments show it; together the company's result.
    QHash<qint64, SegmentResult> segment;
    qint64 total = 0;
    for (const SegmentResult &s : SegmentService(b.d()).byDimension(b.centres, ReportRange{QDate(2026, 3, 1), QDate(2026, 3, 31)})) {
        segment.insert(s.id, s);
        total += s.result().cents;
    }
    // A centre without a segment gives −1, not 0. Otherwise the checks for АДМ and "no centre",
    // which expect 0, would pass even if those rows were missing.
    const auto result = [&](const QString &code) {
        const qint64 key = code.isEmpty() ? 0 : b.value.value(code);
        return segment.contains(key) ? segment.value(key).result().cents : qint64(-1);
    };
    QCOMPARE(result(QStringLiteral("АДМ")), qint64(0));
    QCOMPARE(result(QString()), qint64(0));
    // Revenue less own cost less allocated: 0 − 700,00 − 473,34 = −1 173,34. In the same way СКЛ
    // has 1 000,00 − 300,00 − 518,34 = 181,66 and ТЪРГ 3 000,00 − 0 − 708,34 = 2 291,66.
    QCOMPARE(result(QStringLiteral("ПРЗ")), qint64(-117'334));
    QCOMPARE(result(QStringLiteral("СКЛ")), qint64(18'166));
    QCOMPARE(result(QStringLiteral("ТЪРГ")), qint64(229'166));
    // The allocated amount keeps its sign: −1 200,01 subtracted from a result of −1 200,01 brings
    // АДМ to 0.
    QCOMPARE(segment.value(b.value.value(QStringLiteral("АДМ"))).allocated, Money{-120'001});
    // Allocation only moves cost between centres, so the total must be the company's result as it
    // was before the rules.
    QCOMPARE(total, qint64(129'998));
}

void TestAllocation::whatDoesNotCount()
{
    CentreBooks b;
    // OR IGNORE lets this work whether or not the books already have the closing type.
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                              "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
    b.post(QStringLiteral("602"), QStringLiteral("401"), 10'000, QStringLiteral("АДМ"));
    // A draft of 9,99 and a closing entry of 8,88 on the same account and centre. Their odd
    // amounts would show in the sums below, which must come to exactly 100,00 per rule.
    b.post(QStringLiteral("602"), QStringLiteral("401"), 999, QStringLiteral("АДМ"), false);
    b.post(QStringLiteral("602"), QStringLiteral("401"), 888, QStringLiteral("АДМ"), true, QStringLiteral("ПС"));
    // Revenue only in the other dimension or in a closing entry: no target has revenue, the rule moves nothing.
    b.post(QStringLiteral("411"), QStringLiteral("702"), 50'000, QStringLiteral("ОБ1"));
    b.rule(QStringLiteral("По приходи"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("revenue"),
           QStringLiteral("СКЛ; ТЪРГ"));
    b.rule(QStringLiteral("Спряно"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("fixed"),
           QStringLiteral("СКЛ=1"), false);
    // With no weight to share by, the cost stays at its source: the result has no entries at all,
    // not even zeros.
    QVERIFY(b.march().isEmpty());
    // A rule of another dimension has no effect on this one; two rules over one source each share the full amount.
    b.rule(QStringLiteral("Обекти"), QString(), QStringLiteral("6"), QStringLiteral("fixed"), QStringLiteral("ОБ1=1"),
           true, b.other);
    b.rule(QStringLiteral("Първо"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("fixed"),
           QStringLiteral("СКЛ=1"));
    b.rule(QStringLiteral("Второ"), QStringLiteral("АДМ"), QStringLiteral("602"), QStringLiteral("fixed"),
           QStringLiteral("ТЪРГ=1"));
    const QHash<qint64, Money> m = b.march();
    // The second rule does not work on what the first one left: each takes the full 100,00, so АДМ
    // passes on 200,00, more than it cost.
    QCOMPARE(b.moved(m, QStringLiteral("СКЛ")), qint64(10'000));
    QCOMPARE(b.moved(m, QStringLiteral("ТЪРГ")), qint64(10'000));
    QCOMPARE(b.moved(m, QStringLiteral("АДМ")), qint64(-20'000));
    // СКЛ, ТЪРГ and АДМ. An entry for ОБ1 or for "no centre" would mean that the rule of the other
    // dimension had leaked in.
    QCOMPARE(m.size(), 3);
}

// A year's insurance of 1 200,00 paid ahead on 651 without a centre and March's share of 100,00 taken to 602: a rule
// on the class 6 shares the 100,00 of March's cost, 50,00 to А and 50,00 to Б, not the 1 200,00 paid.
void TestAllocation::costsOfLaterPeriodsSharedAsTheyFall()
{
    CentreBooks b;
    b.account(QStringLiteral("651"), QStringLiteral("active_passive"), QStringLiteral("6"));
    b.post(QStringLiteral("651"), QStringLiteral("503"), 120'000);
    b.post(QStringLiteral("602"), QStringLiteral("651"), 10'000);
    b.rule(QStringLiteral("Застраховка"), QString(), QStringLiteral("6"), QStringLiteral("fixed"),
           QStringLiteral("А=1; Б=1"));
    // 651 begins with 6 like the true costs. If it counted, class 6 would come to 1 200,00 −
    // 100,00 on 651 plus 100,00 on 602 = 1 200,00, and А and Б would get 600,00 each.
    const QHash<qint64, Money> m = b.march();
    QCOMPARE(b.moved(m, QStringLiteral("А")), qint64(5'000));
    QCOMPARE(b.moved(m, QStringLiteral("Б")), qint64(5'000));
    QCOMPARE(b.moved(m, QString()), qint64(-10'000));
}

void TestAllocation::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("badDimension");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("accounts");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QString>("error");
    QTest::newRow("no name") << "  " << false << "АДМ" << "602" << "fixed" << "СКЛ=1" << "Въведете име на правилото.";
    QTest::newRow("no dimension") << "Р" << true << "" << "602" << "fixed" << "СКЛ=1"
                                  << "Изберете аналитичния признак, по чиито стойности се разпределя.";
    // Keys are compared with their case: "Fixed" is not "fixed".
    QTest::newRow("key") << "Р" << false << "АДМ" << "602" << "Fixed" << "СКЛ=1" << "Изберете ключ на разпределение.";
    QTest::newRow("accounts") << "Р" << false << "АДМ" << "60x" << "fixed" << "СКЛ=1"
                              << "Въведете сметките, чиито разходи се разпределят, например 602, 603.";
    QTest::newRow("source of another dimension") << "Р" << false << "ОБ1" << "602" << "fixed" << "СКЛ=1"
                                                 << "Центърът, от който се разпределя, не е от избрания признак.";
    // Outer and repeated spaces are dropped before the comparison, so this is the name of the rule
    // that the test saves first.
    QTest::newRow("duplicate name") << " Общи   разходи " << false << "АДМ" << "602" << "fixed" << "СКЛ=1"
                                    << "Вече има правило с това име.";
    // One unknown code refuses the whole rule, although СКЛ is fine.
    QTest::newRow("unknown code") << "Р" << false << "АДМ" << "602" << "fixed" << "СКЛ=1; ЦЕХ=2"
                                  << "Няма стойност с код „ЦЕХ“ в избрания признак.";
    QTest::newRow("source as target") << "Р" << false << "АДМ" << "602" << "fixed" << "АДМ=1"
                                      << "Центърът, от който се разпределя, не може да е и получател.";
    // The comma is a decimal mark in weights, so this is a single part: code ТЪРГ with the weight
    // "60, СКЛ=40", which is no number.
    QTest::newRow("comma is no separator") << "Р" << false << "АДМ" << "602" << "fixed" << "ТЪРГ=60, СКЛ=40"
                                           << "Въведете тегло за „ТЪРГ“, например ТЪРГ=40.";
    QTest::newRow("zero weight") << "Р" << false << "АДМ" << "602" << "fixed" << "ТЪРГ=0"
                                 << "Въведете тегло за „ТЪРГ“, например ТЪРГ=40.";
    QTest::newRow("twice") << "Р" << false << "АДМ" << "602" << "revenue" << "ТЪРГ; СКЛ; ТЪРГ"
                           << "„ТЪРГ“ е посочен два пъти.";
    // Nothing stands between the separators, and the line break does not make a part of its own,
    // so no target is left. A space after the last semicolon does make one, with an empty code:
    // see "blank part".
    QTest::newRow("no targets") << "Р" << false << "АДМ" << "602" << "fixed" << ";\n;"
                                << "Посочете поне един получател: код на стойност и тегло, например ТЪРГ=60; СКЛ=40.";
    QTest::newRow("blank part") << "Р" << false << "АДМ" << "602" << "direct" << "ТЪРГ; "
                                << "Няма стойност с код „“ в избрания признак.";
}

void TestAllocation::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, badDimension);
    QFETCH(QString, source);
    QFETCH(QString, accounts);
    QFETCH(QString, key);
    QFETCH(QString, targets);
    QFETCH(QString, error);
    CentreBooks b;
    // Needed by the row "duplicate name"; it has to be saved before the snapshot is taken.
    b.rule(QStringLiteral("Общи разходи"), QString(), QStringLiteral("6"), QStringLiteral("fixed"), QStringLiteral("СКЛ=1"));
    AllocationRule r;
    r.name = name;
    // 9999 is an id that no dimension has.
    r.dimensionId = badDimension ? 9999 : b.centres;
    r.sourceValueId = source.isEmpty() ? 0 : b.value.value(source);
    r.accounts = accounts;
    r.keyKind = key;
    const QString before = test::snapshot(b.d());
    QCOMPARE(b.service().save(r, targets).error, error);
    // A refusal must leave the books as they were.
    QCOMPARE(test::snapshot(b.d()), before);
}

void TestAllocation::savedRulesReadBack()
{
    CentreBooks b;
    // Typed untidily on purpose: extra spaces in the name, mixed separators between the accounts,
    // targets out of code order. What is read back below is the tidy form.
    const qint64 id = b.rule(QStringLiteral("  Наем  и ток "), QStringLiteral("АДМ"), QStringLiteral("602;603 604"),
                             QStringLiteral("fixed"), QStringLiteral("ТЪРГ=60; СКЛ=40,5"));
    AllocationRule r = *b.service().load(id);
    QCOMPARE(r.name, QStringLiteral("Наем и ток"));
    QCOMPARE(r.accounts, QStringLiteral("602, 603, 604"));
    QCOMPARE(r.sourceName, QStringLiteral("Център АДМ"));
    QCOMPARE(r.targets.size(), 2);
    QCOMPARE(r.targets.first().code, QStringLiteral("СКЛ"));
    // Weights are kept in millionths: 40,5 → 40 500 000.
    QCOMPARE(r.targets.first().weight.micros, qint64(40'500'000));
    QCOMPARE(r.targets.last().weight.micros, qint64(60'000'000));
    QCOMPARE(b.service().targetsText(r), QStringLiteral("СКЛ=40,5; ТЪРГ=60"));
    QCOMPARE(b.lastAction(), QStringLiteral("Правило за разпределение „Наем и ток“"));
    // Saved again under its own name with another key: the weights go, the codes stay.
    r.keyKind = QStringLiteral("direct");
    // The loaded rule carries its id, so this changes the stored rule, and its own name does not
    // count as taken. The weights in the text are accepted but not kept, as only the "fixed" key
    // uses them.
    QVERIFY(b.service().save(r, QStringLiteral("ТЪРГ=60; СКЛ=40")).ok());
    r = *b.service().load(id);
    QCOMPARE(b.service().targetsText(r), QStringLiteral("СКЛ; ТЪРГ"));
    QCOMPARE(r.targets.first().weight.micros, qint64(0));
    // Case makes another name.
    AllocationRule lower;
    // Accounts and key stay at the defaults of AllocationRule, which save() accepts.
    lower.name = QStringLiteral("наем и ток");
    lower.dimensionId = b.centres;
    QVERIFY(b.service().save(lower, QStringLiteral("СКЛ=1")).ok());
    QCOMPARE(b.service().rules(false).size(), 2);

    // Read before both removals: deleting an id that does not exist succeeds as well and still
    // leaves an audit record, hence the two more below.
    const int audits = b.audits();
    QVERIFY(b.service().remove(id).ok());
    QVERIFY(!b.service().load(id));
    // The targets go with their rule, so no rows are left pointing to a deleted one.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM allocation_targets WHERE rule_id = ?"), {id}), 0);
    QVERIFY(b.service().remove(4242).ok());
    QCOMPARE(b.audits(), audits + 2);
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрито правило за разпределение"));
    QCOMPARE(AllocationService::keyTitle(QStringLiteral("revenue")), QStringLiteral("по приходите за периода"));
    // An unknown key falls back on the title of the fixed weights instead of an empty text.
    QCOMPARE(AllocationService::keyTitle(QStringLiteral("x")), QStringLiteral("по зададени тегла"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAllocation)
#include "tst_allocation.moc"
