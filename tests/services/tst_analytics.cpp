/*
 * Tests the analytics service on a small set of books: which features an account keeps, how a
 * template's values are copied onto entry lines, which required values a line still lacks, and how
 * dimensions and their values are saved, removed and offered as choices. A test opens accounts,
 * switches features on, calls the service and then compares the returned result with the stored
 * rows and often with the audit trail. Every test builds its own books, so dimension ids start
 * again from 1 and rows can name keys such as dim:1, provided the dimensions are created in the
 * expected order. Refusals are checked from two sides: the exact message, and data that stayed as
 * it was.
 */
#include "adminfixture.h"

#include "services/analytics.h"

using namespace tuvel;
using tuvel::test::AdminBooks;

using States = QMap<QString, int>;
// Registers EntryLine with Qt's meta-type system, through which QtTest carries a column's value
// from addColumn to QFETCH. The macro has to stand at global scope, hence its place before the
// anonymous namespace and the fully qualified type name.
Q_DECLARE_METATYPE(tuvel::EntryLine)

namespace {

// Adds analytic set-up to the admin books. dimension() and value() go through the service and so
// pass its checks, while keep() writes account_features directly. That lets a test keep a key the
// service would refuse, such as dim:1 when no such dimension exists. The helpers are const because
// they change the database, not the fixture.
struct AnalyticBooks : AdminBooks {
    // Builds a new service for each call, acting for the given user. The default user may manage
    // analytics; the refusal tests pass the auditor's name instead.
    AnalyticsService service(const QString &user = QStringLiteral("Иван Петров")) const
    {
        return AnalyticsService{d(), user};
    }
    // Id 0 asks for a new dimension. Just the id comes back, so a refused save shows as 0 and its
    // message is lost; tests of the messages call saveDimension() themselves.
    qint64 dimension(const QString &code, const QString &name, bool active = true) const
    {
        return service().saveDimension(0, code, name, active).id;
    }
    // A new, active value. The default name serves tests in which nothing but the code matters. As
    // with dimension(), a refusal would come back as id 0.
    qint64 value(qint64 dimensionId, const QString &code, const QString &name = QStringLiteral("Стойност")) const
    {
        return service().saveValue(0, dimensionId, code, name, true).id;
    }
    // Inserts without replacing, and the account's earlier features stay. A feature kept this way
    // leaves no trace of who set it, so use the service where the audit trail is under test.
    void keep(const QString &account, const QString &feature, bool required) const
    {
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, ?, ?)"),
                 {account, feature, required ? 1 : 0});
    }
    // "feature" or "feature!" for a required one, in key order.
    QStringList kept(const QString &account) const
    {
        // The list is not sorted here, so a comparison with a literal list checks the order given
        // by accountFeatures() as well.
        QStringList result;
        for (const AccountFeature &f : service().accountFeatures(account))
            result << (f.required ? f.feature + QLatin1Char('!') : f.feature);
        return result;
    }
    // Posting accounts for the line checks: 411 partners, 304 goods, 602 expenses, 503 bank.
    void accounts()
    {
        account(QStringLiteral("411"), QStringLiteral("active"));
        account(QStringLiteral("304"), QStringLiteral("active"));
        account(QStringLiteral("602"), QStringLiteral("expense"));
        account(QStringLiteral("503"), QStringLiteral("active"));
        // The counter account in the apply tests. It keeps no feature there, so whatever lands on
        // a line is due to the account on the other side.
        account(QStringLiteral("401"), QStringLiteral("passive"));
    }
};

// Sets the two accounts and the amount and leaves the rest at its defaults, which the service
// reads as "not given": id 0, empty currency, no dims. The default of 10000 cents is 100.00.
EntryLine line(const QString &debit, const QString &credit, qint64 cents = 10000)
{
    EntryLine l;
    l.debit = debit;
    l.credit = credit;
    l.amount = Money{cents};
    return l;
}

} // namespace

// QtTest pairs a slot with its table by name: apply_data() runs before apply() and feeds it row by
// row. Renaming one of a pair without the other leaves the test without its columns.
class TestAnalytics : public QObject {
    Q_OBJECT

private slots:
    void setAccountFeatures_data();
    void setAccountFeatures();
    void setAccountFeaturesRefuses();
    void featureNames();
    void seedsChart();
    void apply_data();
    void apply();
    void applyCurrency();
    void missing_data();
    void missing();
    void dimensionsListed();
    void saveDimension_data();
    void saveDimension();
    void saveValue_data();
    void saveValue();
    void removeValue();
    void choices();
};

// In the map 0 drops a feature, 1 keeps it as optional and 2 makes it required. A key that is not
// in the map stays as it was, so "after" lists the account's whole state and not just the change.
void TestAnalytics::setAccountFeatures_data()
{
    QTest::addColumn<States>("states");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("audited");
    // Before: partner required, quantity kept; dim:1 is active, dim:2 inactive.
    const QStringList before{"partner!", "quantity"};
    QTest::newRow("same states") << States{{"partner", 2}, {"quantity", 1}} << "" << before << false;
    QTest::newRow("empty map") << States{} << "" << before << false;
    // Dropping what was never kept changes nothing, so it is neither an error nor a reason for an
    // audit record.
    QTest::newRow("not kept stays away") << States{{"item", 0}} << "" << before << false;
    QTest::newRow("clear required") << States{{"partner", 1}} << "" << QStringList{"partner", "quantity"} << true;
    QTest::newRow("set required") << States{{"quantity", 2}} << "" << QStringList{"partner!", "quantity!"} << true;
    QTest::newRow("drop") << States{{"quantity", 0}} << "" << QStringList{"partner!"} << true;
    // 7 is neither 0 nor 2, so the feature is kept without being required: "item" appears with no
    // "!". It comes first because the list follows the keys.
    QTest::newRow("odd state kept optional")
        << States{{"item", 7}} << "" << QStringList{"item", "partner!", "quantity"} << true;
    QTest::newRow("dimension") << States{{"dim:1", 2}} << "" << QStringList{"dim:1!", "partner!", "quantity"} << true;
    // QMap walks its keys in order, so the valid "item" comes before the unknown "zone". The
    // account must still end as it began: one bad key cancels the whole map, not just its own
    // entry.
    QTest::newRow("unknown key rolls back")
        << States{{"item", 1}, {"zone", 1}} << "Непознат аналитичен признак." << before << false;
    // Keys are case-sensitive; "Partner" is not "partner".
    QTest::newRow("capital letter") << States{{"Partner", 1}} << "Непознат аналитичен признак." << before << false;
    // State 0 would only drop the feature, yet the key of an inactive dimension is refused
    // whatever the state.
    QTest::newRow("inactive dimension") << States{{"dim:2", 0}} << "Непознат аналитичен признак." << before << false;
}

void TestAnalytics::setAccountFeatures()
{
    QFETCH(States, states);
    QFETCH(QString, error);
    QFETCH(QStringList, after);
    QFETCH(bool, audited);
    AnalyticBooks b;
    b.accounts();
    // The rows name dim:1 and dim:2 literally, so the ids are pinned here. Creating the two
    // dimensions in the other order would turn the inactive one into dim:1.
    QCOMPARE(b.dimension(QStringLiteral("РЦ"), QStringLiteral("Разходен център")), 1);
    QCOMPARE(b.dimension(QStringLiteral("СТАР"), QStringLiteral("Стар"), false), 2);
    b.keep(QStringLiteral("411"), QStringLiteral("partner"), true);
    b.keep(QStringLiteral("411"), QStringLiteral("quantity"), false);
    // Counted after the set-up, because saving a dimension through the service writes audit
    // records of its own.
    const int audits = b.audits();

    const OpResult r = b.service().setAccountFeatures(QStringLiteral("411"), states);
    QCOMPARE(r.error, error);
    // The id is 0 after a success as well as after a refusal; success is told by the empty error
    // alone.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.kept(QStringLiteral("411")), after);
    // One record for the whole call, and none when the map left the state as it was.
    QCOMPARE(b.audits(), audits + (audited ? 1 : 0));
    if (audited) {
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променени аналитични признаци на сметка 411"));
        QCOMPARE(b.lastRecord().entity, QStringLiteral("account"));
    }
}

void TestAnalytics::setAccountFeaturesRefuses()
{
    AnalyticBooks b;
    b.smallChart();
    // The trailing false makes 499 inactive. That is a different matter from not being postable,
    // which is what the refusals below are about.
    b.account(QStringLiteral("499"), QStringLiteral("passive"), {}, {}, {}, false);
    const QString notPostable = QStringLiteral("Аналитични признаци се задават на сметка, по която се осчетоводява.");
    QCOMPARE(b.service().setAccountFeatures(QStringLiteral("41"), {{"partner", 1}}).error, notPostable);
    // The map is empty here, so the account is checked even when there is nothing to change; the
    // same empty map on 411 is accepted in setAccountFeatures().
    QCOMPARE(b.service().setAccountFeatures(QStringLiteral("999"), {}).error, notPostable);
    // An inactive account takes features.
    QVERIFY(b.service().setAccountFeatures(QStringLiteral("499"), {{"partner", 1}}).ok());
    const QString auditor = b.auditor();
    // Dropping "partner" would be a valid change for a user with nom.manage, so the missing right
    // alone can refuse it. The list compared below shows that the feature stayed.
    QCOMPARE(b.service(auditor).setAccountFeatures(QStringLiteral("499"), {{"partner", 0}}).error,
             b.refusal(auditor, QStringLiteral("nom.manage")));
    QCOMPARE(b.kept(QStringLiteral("499")), QStringList{"partner"});
}

void TestAnalytics::featureNames()
{
    AnalyticBooks b;
    // Made before the dimensions and used after them: allFeatures() and featureName() have to read
    // the table when called, not remember what was there at construction.
    const AnalyticsService s = b.service();
    QCOMPARE(s.allFeatures(), AnalyticsService::fixedFeatures());
    const qint64 late = b.dimension(QStringLiteral("Б"), QStringLiteral("Проект"));
    const qint64 old = b.dimension(QStringLiteral("А"), QStringLiteral("Обект"), false);
    // An inactive dimension is no longer offered among the features, but its name can still be
    // looked up, as the "Обект" entry below shows.
    QCOMPARE(s.allFeatures(), AnalyticsService::fixedFeatures() << QStringLiteral("dim:%1").arg(late));

    // Three outcomes for a key: a known one gives its name, a well-formed dim:42 with no row gives
    // an empty string, and a key that is neither a fixed feature nor a dimension with a positive
    // id comes back unchanged, as dim:abc and dim:0 do.
    const QList<std::pair<QString, QString>> names = {
        {"partner", "Контрагент"},  {"quantity", "Количество"}, {"currency", "Валута"},
        {"item", "Стока"},          {"employee", "Служител"},   {QStringLiteral("dim:%1").arg(late), "Проект"},
        {QStringLiteral("dim:%1").arg(old), "Обект"}, {"dim:42", ""}, {"dim:abc", "dim:abc"},
        {"dim:0", "dim:0"},         {"Partner", "Partner"},
    };
    for (const auto &[key, name] : names)
        QCOMPARE(s.featureName(key), name);
    // 0 stands for "not a dimension key", which works because real ids start from 1. The prefix is
    // case-sensitive too.
    QCOMPARE(AnalyticsService::dimensionIdOf(QStringLiteral("dim:17")), 17);
    QCOMPARE(AnalyticsService::dimensionIdOf(QStringLiteral("Dim:17")), 0);

    // Features are listed in byte order of their keys.
    b.account(QStringLiteral("304"), QStringLiteral("active"));
    // Inserted in the reverse of the expected order, so the list cannot come out right by
    // insertion order alone.
    b.keep(QStringLiteral("304"), QStringLiteral("quantity"), false);
    b.keep(QStringLiteral("304"), QStringLiteral("item"), true);
    b.keep(QStringLiteral("304"), QStringLiteral("dim:2"), false);
    QCOMPARE(b.kept(QStringLiteral("304")), (QStringList{"dim:2", "item!", "quantity"}));
}

// Seeding turns an account's analytics text into a feature: "по контрагенти" gives partner and "по
// служители" gives employee, both optional. What an account already keeps wins, so the required
// partner of 411 is not reset to optional.
void TestAnalytics::seedsChart()
{
    AnalyticBooks b;
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"), {}, QStringLiteral("по контрагенти"));
    b.account(QStringLiteral("604"), QStringLiteral("expense"), QStringLiteral("60"), {}, QStringLiteral("по служители"));
    // The trailing blank is deliberate. The text is matched whole and untrimmed, so 401 gets no
    // feature.
    b.account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"), {}, QStringLiteral("по контрагенти "));
    // 40 is the parent of 401. It carries the exact text and still must end up with no feature.
    b.db->exec(QStringLiteral("UPDATE accounts SET analytics = 'по контрагенти' WHERE code = '40'"));
    b.keep(QStringLiteral("411"), QStringLiteral("partner"), true);
    // seedChart() takes the database and no user, and the transaction around it belongs to the
    // caller, who also commits it.
    Transaction tx(b.d());
    AnalyticsService::seedChart(b.d());
    tx.commit();
    QCOMPARE(b.kept(QStringLiteral("411")), QStringList{"partner!"});
    QCOMPARE(b.kept(QStringLiteral("604")), QStringList{"employee"});
    QVERIFY(b.kept(QStringLiteral("401")).isEmpty());
    QVERIFY(b.kept(QStringLiteral("40")).isEmpty());
}

// A template value reaches a line on two conditions: one of the line's two accounts keeps the
// feature, and the line has no value of its own for it. The rows try each condition with the same
// generous template.
void TestAnalytics::apply_data()
{
    QTest::addColumn<EntryLine>("before");
    QTest::addColumn<EntryLine>("templateLine");
    QTest::addColumn<EntryLine>("after");
    // 304 keeps item and quantity, 602 employee and dim:1, 411 partner.
    EntryLine goods = line(QStringLiteral("304"), QStringLiteral("401"));
    EntryLine expense = line(QStringLiteral("602"), QStringLiteral("401"));
    // Offers more than any account here keeps. Dimension 2 is kept by none of them, so its value
    // 21 must not turn up in any expected line.
    EntryLine full;
    full.quantity = Decimal{2'500'000};
    full.unit = QStringLiteral("кг");
    full.itemId = 7;
    full.employeeId = 3;
    full.dims = {{1, 11}, {2, 21}};

    EntryLine goodsFilled = goods;
    // Quantity and unit travel together under the single feature "quantity"; there is no separate
    // key for the unit.
    goodsFilled.quantity = full.quantity;
    goodsFilled.unit = full.unit;
    goodsFilled.itemId = 7;
    QTest::newRow("goods line") << goods << full << goodsFilled;

    EntryLine expenseFilled = expense;
    expenseFilled.employeeId = 3;
    expenseFilled.dims = {{1, 11}};
    QTest::newRow("expense line") << expense << full << expenseFilled;

    // The template offers employee 3 and value 11 of dimension 1. The line's own 9 and 12 stay, so
    // copying fills gaps and does not overwrite.
    EntryLine own = expense;
    own.employeeId = 9;
    own.dims = {{1, 12}};
    QTest::newRow("own values kept") << own << full << own;

    EntryLine ownQuantity = goods;
    // A negative quantity counts as given, so the template's 2.5 кг does not replace it, unit
    // included. The item is still filled in: features are decided one by one, not the line as a
    // whole.
    ownQuantity.quantity = Decimal{-1'000'000};
    ownQuantity.unit = QStringLiteral("бр");
    EntryLine ownQuantityFilled = ownQuantity;
    ownQuantityFilled.itemId = 7;
    QTest::newRow("own quantity kept") << ownQuantity << full << ownQuantityFilled;

    EntryLine partnerOnly;
    // 411 requires the partner in this test and the line has none, yet apply() leaves it empty.
    // The gap is no fault later on, since missing() accepts the document's partner for such a
    // line.
    partnerOnly.partnerId = 5;
    QTest::newRow("partner is never copied") << line(QStringLiteral("411"), QStringLiteral("702")) << partnerOnly
                                             << line(QStringLiteral("411"), QStringLiteral("702"));
    // Neither 503 nor 401 keeps a feature in apply(), so even the full template leaves the line
    // untouched.
    QTest::newRow("accounts without features") << line(QStringLiteral("503"), QStringLiteral("401")) << full
                                               << line(QStringLiteral("503"), QStringLiteral("401"));
}

void TestAnalytics::apply()
{
    QFETCH(EntryLine, before);
    QFETCH(EntryLine, templateLine);
    QFETCH(EntryLine, after);
    AnalyticBooks b;
    b.accounts();
    b.account(QStringLiteral("702"), QStringLiteral("income"));
    b.keep(QStringLiteral("304"), QStringLiteral("item"), false);
    b.keep(QStringLiteral("304"), QStringLiteral("quantity"), false);
    b.keep(QStringLiteral("602"), QStringLiteral("employee"), false);
    // No dimension is created in this test: copying goes by the kept key and does not look the
    // dimension up.
    b.keep(QStringLiteral("602"), QStringLiteral("dim:1"), false);
    b.keep(QStringLiteral("411"), QStringLiteral("partner"), true);
    QList<EntryLine> lines{before};
    b.service().apply(lines, templateLine);
    QCOMPARE(lines, QList<EntryLine>{after});
}

void TestAnalytics::applyCurrency()
{
    AnalyticBooks b;
    b.accounts();
    b.keep(QStringLiteral("503"), QStringLiteral("currency"), false);
    // The amount of 999.99 is deliberately not 100.00 × 1.1 = 110.00. If the single line were
    // converted instead of taking the template's amount, the difference would show.
    EntryLine t;
    t.currency = QStringLiteral("USD");
    t.fxRate = Decimal{1'100'000};
    t.fxAmount = Money{99999};

    // One line takes the template's own currency amount.
    QList<EntryLine> one{line(QStringLiteral("503"), QStringLiteral("401"), 10000)};
    b.service().apply(one, t);
    QCOMPARE(one.first().currency, QStringLiteral("USD"));
    QCOMPARE(one.first().fxRate, Decimal{1'100'000});
    QCOMPARE(one.first().fxAmount, Money{99999});

    // Several lines each convert their own amount, half away from zero.
    QList<EntryLine> two{line(QStringLiteral("503"), QStringLiteral("401"), 10005),
                         line(QStringLiteral("401"), QStringLiteral("503"), -15),
                         line(QStringLiteral("602"), QStringLiteral("401"), 100)};
    b.service().apply(two, t);
    // With more than one line the template's amount is ignored and the rate 1.1 is applied: 10005
    // × 1.1 = 11005.5 gives 11006, and −15 × 1.1 = −16.5 gives −17, where rounding half up would
    // give −16. The second line has 503 on the credit side, which counts as much as the debit.
    QCOMPARE(two.at(0).fxAmount, Money{11006});
    QCOMPARE(two.at(1).fxAmount, Money{-17});
    // Neither 602 nor 401 keeps the currency, so this line gets no part of it, although it is in
    // the same list.
    QVERIFY(two.at(2).currency.isEmpty());
    QCOMPARE(two.at(2).fxAmount, Money{0});

    // A line with a currency of its own keeps it.
    QList<EntryLine> euro{line(QStringLiteral("503"), QStringLiteral("401"))};
    euro[0].currency = QStringLiteral("EUR");
    b.service().apply(euro, t);
    QCOMPARE(euro.first().currency, QStringLiteral("EUR"));
    // The template's USD rate and amount must not be mixed into a EUR line; its foreign amount
    // stays 0 until someone enters it.
    QCOMPARE(euro.first().fxAmount, Money{0});
}

void TestAnalytics::missing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("documentPartner");
    QTest::addColumn<EntryLine>("entry");
    QTest::addColumn<QString>("error"); // %1 the word
    // The second placeholder takes a word in lower case, not the result of featureName(): the
    // currency becomes "валута и курс", and a dimension is given by its name in quotes.
    const QString text = QStringLiteral("Сметка %1 изисква %2 във всяка статия. Попълнете го в „Аналитичност“ на документа.");
    // Required: 411 partner, 304 quantity, 503 currency, 602 employee and dim:1, 401 item.
    EntryLine sale = line(QStringLiteral("411"), QStringLiteral("702"));
    // Partner 5 belongs to the document, not the line. It satisfies the requirement for a line
    // that names no partner.
    QTest::newRow("partner of the document") << "МО" << 5LL << sale << "";
    QTest::newRow("no partner") << "МО" << 0LL << sale << text.arg("411", "контрагент");
    EntryLine salePartner = sale;
    salePartner.partnerId = 4;
    QTest::newRow("partner of the line") << "МО" << 0LL << salePartner << "";
    // Types СТ and ПС are exempt: the very same line is refused as "no partner" under МО.
    QTest::newRow("storno passes") << "СТ" << 0LL << sale << "";
    QTest::newRow("closing passes") << "ПС" << 0LL << sale << "";

    EntryLine bank = line(QStringLiteral("503"), QStringLiteral("702"));
    bank.currency = QStringLiteral("USD");
    // A currency alone is not enough, the rate is required with it. The foreign amount is not
    // asked for: the next row passes with fxAmount still 0.
    QTest::newRow("currency without rate") << "МО" << 0LL << bank << text.arg("503", "валута и курс");
    bank.fxRate = Decimal{1'100'000};
    QTest::newRow("currency with rate") << "МО" << 0LL << bank << "";

    EntryLine goods = line(QStringLiteral("304"), QStringLiteral("702"));
    QTest::newRow("no quantity") << "МО" << 0LL << goods << text.arg("304", "количество");
    // The smallest negative quantity there is: anything other than zero counts as filled in.
    goods.quantity = Decimal{-1};
    QTest::newRow("negative quantity") << "МО" << 0LL << goods << "";

    EntryLine expense = line(QStringLiteral("602"), QStringLiteral("702"));
    expense.dims = {{1, 11}};
    QTest::newRow("no employee") << "МО" << 0LL << expense << text.arg("602", "служител");
    expense.employeeId = 2;
    // The previous row had the dimension value and lacked the employee; now it is the other way
    // round, so the two requirements of 602 are seen to be checked separately.
    expense.dims.clear();
    QTest::newRow("no dimension value") << "МО" << 0LL << expense << text.arg("602", "„Разходен център“");

    // 702 keeps nothing, so the check has to go on to the credit side, where 401 requires an item.
    EntryLine purchase = line(QStringLiteral("702"), QStringLiteral("401"));
    QTest::newRow("credit account checked") << "МО" << 0LL << purchase << text.arg("401", "стока");
    // Both accounts lack something here. One gap is reported at a time, the debit account's first.
    EntryLine debitFirst = line(QStringLiteral("411"), QStringLiteral("401"));
    QTest::newRow("debit before credit") << "МО" << 0LL << debitFirst << text.arg("411", "контрагент");
}

void TestAnalytics::missing()
{
    QFETCH(QString, type);
    QFETCH(qint64, documentPartner);
    QFETCH(EntryLine, entry);
    QFETCH(QString, error);
    AnalyticBooks b;
    b.accounts();
    b.account(QStringLiteral("702"), QStringLiteral("income"));
    const AnalyticsService s = b.service();
    // A document with no lines has nothing to lack, even with its type left empty.
    QVERIFY(s.missing(Document{}).isEmpty());
    // The key dim:1 kept on 602 below relies on this id.
    QCOMPARE(b.dimension(QStringLiteral("РЦ"), QStringLiteral("Разходен център")), 1);
    b.keep(QStringLiteral("411"), QStringLiteral("partner"), true);
    b.keep(QStringLiteral("304"), QStringLiteral("quantity"), true);
    // Optional on purpose: the "negative quantity" row passes with no item on the line, so only
    // required features are asked for.
    b.keep(QStringLiteral("304"), QStringLiteral("item"), false);
    b.keep(QStringLiteral("503"), QStringLiteral("currency"), true);
    b.keep(QStringLiteral("602"), QStringLiteral("employee"), true);
    b.keep(QStringLiteral("602"), QStringLiteral("dim:1"), true);
    b.keep(QStringLiteral("401"), QStringLiteral("item"), true);
    // A dimension made inactive is still required by name.
    QVERIFY(s.saveDimension(1, QStringLiteral("РЦ"), QStringLiteral("Разходен център"), false).ok());

    Document doc;
    doc.typeCode = type;
    doc.partnerId = documentPartner;
    // A first line that passes, so that the gap is found on the second.
    doc.lines = {line(QStringLiteral("702"), QStringLiteral("503")), entry};
    // 503 requires a currency with a rate on the credit side as well. Without these two values the
    // first line itself would be reported and the gap under test would never be reached.
    doc.lines[0].currency = QStringLiteral("BGN");
    doc.lines[0].fxRate = Decimal{1'955'830};
    QCOMPARE(s.missing(doc), error);
}

void TestAnalytics::dimensionsListed()
{
    AnalyticBooks b;
    const AnalyticsService s = b.service();
    // The codes run against the order of creation: ЯЯ comes first by sort although АА precedes it
    // alphabetically. Dimensions are listed by sort, their values by code.
    const qint64 first = b.dimension(QStringLiteral("ЯЯ"), QStringLiteral("Обект"));
    const qint64 second = b.dimension(QStringLiteral("АА"), QStringLiteral("Проект"), false);
    // New dimensions take the next ten, which leaves room between them: 10, then 20. The inactive
    // second one gets its number like any other.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(sort) FROM (SELECT sort FROM dimensions ORDER BY id)"))
                 .toString(),
             QStringLiteral("10,20"));
    // Б is added before А, so the order by code further down is not simply the order of insertion.
    b.value(second, QStringLiteral("Б"));
    const qint64 hidden = b.value(second, QStringLiteral("А"));
    QVERIFY(s.saveValue(hidden, second, QStringLiteral("А"), QStringLiteral("Скрита"), false).ok());

    const QList<Dimension> all = s.dimensions(false);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).id, first);
    QCOMPARE(all.at(1).id, second);
    // The count includes the value that was just made inactive.
    QCOMPARE(all.at(1).valueCount, 2);
    QVERIFY(!all.at(1).active);
    QCOMPARE(s.dimensions(true).size(), 1);
    QCOMPARE(s.dimensions(true).first().code, QStringLiteral("ЯЯ"));

    // Values by code; the inactive one only in the full list.
    const QList<DimensionValue> values = s.values(second, false);
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).code, QStringLiteral("А"));
    QCOMPARE(values.at(0).name, QStringLiteral("Скрита"));
    QVERIFY(!values.at(0).active);
    QCOMPARE(values.at(1).dimensionId, second);
    QCOMPARE(s.values(second, true).size(), 1);

    // A change keeps the sort and is audited.
    QCOMPARE(s.saveDimension(first, QStringLiteral("ЯЯ"), QStringLiteral("Обект 2"), true).id, first);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT sort FROM dimensions WHERE id = ?"), {first}).toInt(), 10);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Променен аналитичен признак „Обект 2“"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("dimension"));
    QCOMPARE(b.lastRecord().entityId, first);
}

void TestAnalytics::saveDimension_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("storedCode");
    const QString badCode = QStringLiteral("Кодът на признака е до 12 знака без интервали.");
    // Simplified, the code is "РЦ ОФИС", 7 characters and well inside the limit of 12, so the
    // blank left in the middle is what refuses it. Outer blanks are harmless, as the next row
    // shows.
    QTest::newRow("blanks simplified, then a space") << "  РЦ   ОФИС " << "Център" << badCode << "";
    QTest::newRow("trimmed") << "  РЦ " << " Разходен   център " << "" << "РЦ";
    QTest::newRow("12 characters") << "ABCDEFGHIJKL" << "Център" << "" << "ABCDEFGHIJKL";
    QTest::newRow("13 characters") << "ABCDEFGHIJKLM" << "Център" << badCode << "";
    QTest::newRow("empty code") << "  " << "Център" << badCode << "";
    QTest::newRow("empty name") << "РЦ" << " \t" << "Въведете наименование на признака." << "";
    // An inactive dimension goes on holding its code, so the code cannot be given to a new one.
    QTest::newRow("code of an inactive dimension") << "СТАР" << "Друг" << "Вече има признак с код СТАР." << "";
}

void TestAnalytics::saveDimension()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(QString, storedCode);
    AnalyticBooks b;
    const qint64 old = b.dimension(QStringLiteral("СТАР"), QStringLiteral("Стар"), false);
    const int audits = b.audits();
    const OpResult r = b.service().saveDimension(0, code, name, true);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(r.id, 0);
        // The one row is the inactive dimension from the set-up. A refusal adds neither a
        // dimension nor an audit record.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM dimensions")), 1);
        QCOMPARE(b.audits(), audits);
        return;
    }
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT code FROM dimensions WHERE id = ?"), {r.id}).toString(), storedCode);
    // The audit text carries the cleaned name: " Разходен   център " is recorded as "Разходен
    // център".
    QCOMPARE(b.lastRecord().action,
             QStringLiteral("Добавен аналитичен признак „%1“").arg(name.simplified()));
    // Its own code passes the uniqueness check; another dimension's code does not.
    QVERIFY(b.service().saveDimension(r.id, storedCode, QStringLiteral("Ново име"), true).ok());
    QCOMPARE(b.service().saveDimension(r.id, QStringLiteral("СТАР"), QStringLiteral("Ново име"), true).error,
             QStringLiteral("Вече има признак с код СТАР."));
    // An id with no row is an error, not a request to create one; creation takes id 0.
    QCOMPARE(b.service().saveDimension(old + 100, QStringLiteral("НОВ"), QStringLiteral("Няма"), true).error,
             QStringLiteral("Няма такъв аналитичен признак."));
    const QString auditor = b.auditor();
    // Code and name are both valid, so the refusal can come from the missing right alone.
    QCOMPARE(b.service(auditor).saveDimension(0, QStringLiteral("X"), QStringLiteral("X"), true).error,
             b.refusal(auditor, QStringLiteral("nom.manage")));
}

void TestAnalytics::saveValue_data()
{
    QTest::addColumn<bool>("knownDimension");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QString badCode = QStringLiteral("Кодът на стойността е до 20 знака.");
    // Unlike a dimension's code, a value's code may contain blanks: " ОФИС   12 " is stored as
    // "ОФИС 12". Its limit is 20 characters instead of 12.
    QTest::newRow("two words") << true << " ОФИС   12 " << "Офис" << "";
    QTest::newRow("20 characters") << true << "ABCDEFGHIJKLMNOPQRST" << "Офис" << "";
    QTest::newRow("21 characters") << true << "ABCDEFGHIJKLMNOPQRSTU" << "Офис" << badCode;
    QTest::newRow("empty code") << true << "" << "Офис" << badCode;
    QTest::newRow("empty name") << true << "А1" << "  " << "Въведете наименование.";
    QTest::newRow("taken code") << true << "АДМ" << "Офис" << "Вече има стойност с код АДМ.";
    // Code and name are empty as well, so three messages would be possible; the unknown dimension
    // must be the one reported.
    QTest::newRow("no dimension comes first") << false << "" << "" << "Няма такъв аналитичен признак.";
}

void TestAnalytics::saveValue()
{
    QFETCH(bool, knownDimension);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, error);
    AnalyticBooks b;
    const qint64 dim = b.dimension(QStringLiteral("РЦ"), QStringLiteral("Разходен център"));
    const qint64 other = b.dimension(QStringLiteral("ПР"), QStringLiteral("Проект"));
    const qint64 admin = b.value(dim, QStringLiteral("АДМ"), QStringLiteral("Администрация"));
    // Gives the other dimension the code about to be saved, which shows that a code has to be
    // unique within its dimension and not across all of them. An empty code could not be saved, so
    // Х takes its place in that row.
    b.value(other, code.simplified().isEmpty() ? QStringLiteral("Х") : code.simplified());
    const int values = b.count(QStringLiteral("SELECT COUNT(*) FROM dimension_values"));

    const OpResult r = b.service().saveValue(0, knownDimension ? dim : 99, code, name, true);
    QCOMPARE(r.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(r.id, 0);
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM dimension_values")), values);
        return;
    }
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT code FROM dimension_values WHERE id = ?"), {r.id}).toString(),
             code.simplified());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Добавена стойност „%1“ на признак „Разходен център“").arg(name));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("dimension_value"));
    // A value is never moved to another dimension.
    QCOMPARE(b.service().saveValue(admin, other, QStringLiteral("АДМ"), QStringLiteral("Друго"), true).error,
             QStringLiteral("Няма такава стойност на признака."));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT dimension_id FROM dimension_values WHERE id = ?"), {admin}).toLongLong(),
             dim);
}

void TestAnalytics::removeValue()
{
    AnalyticBooks b;
    b.accounts();
    const AnalyticsService s = b.service();
    const qint64 dim = b.dimension(QStringLiteral("РЦ"), QStringLiteral("Разходен център"));
    const qint64 used = b.value(dim, QStringLiteral("АДМ"), QStringLiteral("Администрация"));
    const qint64 free = b.value(dim, QStringLiteral("СКЛ"), QStringLiteral("Склад"));
    // A draft is enough to count as use: the value is refused for deletion although its entry was
    // never posted.
    b.draftLine(QStringLiteral("602"), QStringLiteral("401"));
    // draftLine() has just written its entry, so MAX(id) is that entry.
    b.db->exec(QStringLiteral("INSERT INTO entry_dims (entry_id, dimension_id, value_id) "
                              "VALUES ((SELECT MAX(id) FROM entries), ?, ?)"),
               {dim, used});

    const int audits = b.audits();
    QCOMPARE(s.removeValue(used).error, QStringLiteral("Стойността е използвана в статии. Направете я неактивна."));
    QCOMPARE(b.audits(), audits);
    const OpResult r = s.removeValue(free);
    QVERIFY(r.ok());
    // The result carries no id even on success; the deleted value's id is found in the audit
    // record instead.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Изтрита стойност „Склад“ на аналитичен признак"));
    QCOMPARE(b.lastRecord().entityId, free);
    QCOMPARE(s.values(dim, false).size(), 1);

    // A value that a project names is refused by the storage layer, and stays.
    const qint64 project = b.value(dim, QStringLiteral("ПР1"), QStringLiteral("Проект"));
    b.db->exec(QStringLiteral("INSERT INTO projects (value_id) VALUES (?)"), {project});
    QVERIFY(!s.removeValue(project).ok());
    // The used value and the project's value remain; СКЛ is gone.
    QCOMPARE(s.values(dim, false).size(), 2);
}


// A line's choices: each feature keeps only what a line may carry, in the order the field shows.
void TestAnalytics::choices()
{
    AnalyticBooks b;
    b.accounts();
    // Joins what would be stored and what the user would see as "value=text", so one comparison
    // covers both and the order too.
    const auto texts = [&](const QString &feature) {
        QStringList list;
        for (const FeatureChoice &c : b.service().choices(feature))
            list << c.value + QLatin1Char('=') + c.text;
        return list;
    };
    // USD has rates on two dates and must still be offered once. CHF is inserted last and comes
    // first, since currencies go by code.
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-01-02', 'USD', 1100000), ('2026-01-03', 'USD', 1200000), "
                              "('2026-01-02', 'CHF', 900000)"));
    // С2 is inserted before С1, so the expected order by code differs from the order of the ids.
    const qint64 coffee =
        b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('С2', 'Кафе')")).lastInsertId().toLongLong();
    const qint64 tea =
        b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('С1', 'Чай')")).lastInsertId().toLongLong();
    // Its code С0 would put it at the head of the list; being inactive, it is left out.
    b.db->exec(QStringLiteral("INSERT INTO stock_items (code, name, active) VALUES ('С0', 'Старо', 0)"));
    const qint64 maria = b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES "
                                                   "('Мария', '2025-01-01', 100000)"))
                             .lastInsertId()
                             .toLongLong();
    // An employee with a leaving date in the past is not offered, while one without a leaving date
    // is.
    b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, left_on, salary_cents) VALUES "
                              "('Асен', '2025-01-01', '2025-06-30', 100000)"));
    const qint64 dimension = b.dimension(QStringLiteral("ОБ"), QStringLiteral("Обект"));
    const qint64 second = b.value(dimension, QStringLiteral("Б2"), QStringLiteral("Втори"));
    const qint64 first = b.value(dimension, QStringLiteral("А1"), QStringLiteral("Първи"));
    const qint64 hidden = b.value(dimension, QStringLiteral("В3"), QStringLiteral("Скрит"));
    QVERIFY(b.service().saveValue(hidden, dimension, QStringLiteral("В3"), QStringLiteral("Скрит"), false).ok());

    QCOMPARE(texts(QStringLiteral("currency")), (QStringList{"CHF=CHF", "USD=USD"}));
    QCOMPARE(texts(QStringLiteral("item")),
             (QStringList{QStringLiteral("%1=С1 · Чай").arg(tea), QStringLiteral("%1=С2 · Кафе").arg(coffee)}));
    QCOMPARE(texts(QStringLiteral("employee")), (QStringList{QStringLiteral("%1=Мария").arg(maria)}));
    QCOMPARE(texts(QStringLiteral("dim:%1").arg(dimension)),
             (QStringList{QStringLiteral("%1=А1 · Първи").arg(first), QStringLiteral("%1=Б2 · Втори").arg(second)}));
    // No list is given for the partner, and a key that does not parse, such as dim:x, yields an
    // empty list as well instead of an error.
    QCOMPARE(texts(QStringLiteral("partner")), QStringList());
    QCOMPARE(texts(QStringLiteral("dim:x")), QStringList());
}

// No widgets are used, so a main() with QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
