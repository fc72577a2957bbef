// The analytic features of a journal line: editing fields, completion and the way to and from entry lines.

#include "services/bookfixture.h"

#include "ui/analyticfields.h"

#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Three accounts that differ in what they ask for: 304 requires an item and offers a quantity, 411
// requires a partner and a quantity, and 602 gets no features.
struct FeatureBooks : Books {
    qint64 coffee = 0;
    qint64 dimension = 0;

    FeatureBooks()
    {
        account(QStringLiteral("304"), QStringLiteral("active"), {}, {}, QStringLiteral("по стоки, количествено"));
        account(QStringLiteral("602"), QStringLiteral("expense"));
        account(QStringLiteral("411"), QStringLiteral("active_passive"));
        // The item is inserted before the quantity on purpose of no order: the tests expect the
        // quantity first, so the fields do not follow the order of these rows.
        feature(QStringLiteral("304"), QStringLiteral("item"), true);
        feature(QStringLiteral("304"), QStringLiteral("quantity"), false);
        feature(QStringLiteral("411"), QStringLiteral("partner"), true);
        feature(QStringLiteral("411"), QStringLiteral("quantity"), true);
        coffee = db->exec(QStringLiteral("INSERT INTO stock_items (code, name, unit) VALUES ('С1', 'Кафе', 'кг')"))
                     .lastInsertId()
                     .toLongLong();
        // An inactive item, there to show that the item list leaves it out.
        db->exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, active) VALUES ('С2', 'Старо', 'бр', 0)"));
        // Rates in millionths: 1,1 from 05.01.2026 and 1,085 from 05.02.2026. Two are needed to
        // tell the rate of a given day from the latest one.
        db->exec(QStringLiteral("INSERT INTO exchange_rates (currency, rate_date, rate_micros, source) "
                                "VALUES ('USD', '2026-01-05', 1100000, 'ЕЦБ'), ('USD', '2026-02-05', 1085000, 'ЕЦБ')"));
    }
    void feature(const QString &account, const QString &key, bool required)
    {
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, ?, ?)"),
                 {account, key, required ? 1 : 0});
    }
};

// Keeps the order of the fields, so a comparison with the result checks their order as well as
// their presence.
QStringList keysOf(const QVariantList &fields)
{
    QStringList keys;
    for (const QVariant &f : fields)
        keys << f.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

} // namespace

class TestAnalyticFields : public QObject {
    Q_OBJECT

private slots:
    void buildFollowsTheOrderOfAllFeatures()
    {
        FeatureBooks books;
        // The signature goes in with a prefix and comes out extended: build() appends to the text
        // it is given.
        QString signature = QStringLiteral("sell");
        const QVariantList fields =
            analyticfields::build(*books.db, {QStringLiteral("304"), QStringLiteral("602")},
                                  {{QStringLiteral("item"), QString::number(books.coffee)}}, false, {}, signature);
        // The unit has no feature row of its own; it comes along with the quantity. Account 602
        // adds nothing.
        QCOMPARE(keysOf(fields), (QStringList{"quantity", "unit", "item"}));
        const QVariantMap item = fields.at(2).toMap();
        QCOMPARE(item.value(QStringLiteral("label")).toString(), QStringLiteral("Стока *"));
        QCOMPARE(item.value(QStringLiteral("type")).toString(), QStringLiteral("combo"));
        QCOMPARE(item.value(QStringLiteral("value")).toString(), QString::number(books.coffee));
        const QVariantList options = item.value(QStringLiteral("options")).toList();
        QCOMPARE(options.size(), 2); // the empty choice and the one active item
        QCOMPARE(options.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("без стока"));
        QCOMPARE(options.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("С1 · Кафе"));
        // Each field adds a bar, its key, an exclamation mark if it is required and the number of
        // its options. So quantity0 is optional without a list, and item!2 is required with two
        // choices, the empty one and the coffee.
        QCOMPARE(signature, QStringLiteral("sell|quantity0|unit0|item!2"));
    }

    void requiredOnAnyAccountIsRequired()
    {
        FeatureBooks books;
        QString signature;
        // The false argument leaves out the partner, although 411 requires it.
        const QVariantList fields =
            analyticfields::build(*books.db, {QStringLiteral("304"), QStringLiteral("411")}, {}, false, {}, signature);
        // The invoice (no partner field) keeps the quantity, required by 411 and not by 304.
        QCOMPARE(keysOf(fields), (QStringList{"quantity", "unit", "item"}));
        QCOMPARE(fields.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Количество *"));
        // The unit stays without the star even where the quantity is required.
        QCOMPARE(fields.at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Мярка"));
        QCOMPARE(signature, QStringLiteral("|quantity!0|unit0|item!2"));
    }

    void partnerOnlyWhereAsked()
    {
        FeatureBooks books;
        // The caller supplies the partners. One goes in and two options come out, because build()
        // puts the empty choice in front.
        const QVariantList partners{analyticfields::option(QStringLiteral("3"), QStringLiteral("Алфа"))};
        QString signature = QStringLiteral("bank");
        const QVariantList fields =
            analyticfields::build(*books.db, {QStringLiteral("503"), QStringLiteral("411")}, {}, true, partners, signature);
        QCOMPARE(keysOf(fields), (QStringList{"partner", "quantity", "unit"}));
        const QVariantList options = fields.at(0).toMap().value(QStringLiteral("options")).toList();
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("без контрагент"));
        QCOMPARE(options.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Алфа"));

        signature = QStringLiteral("order");
        // An account without features and an empty account code give no fields, and the signature
        // then stays exactly as it was passed.
        QVERIFY(analyticfields::build(*books.db, {QStringLiteral("602"), QString()}, {}, true, partners, signature)
                    .isEmpty());
        QCOMPARE(signature, QStringLiteral("order"));
    }

    void toLineReadsTheTexts()
    {
        EntryLine line;
        // Dimensions from before the edit. The values replace them: 4 goes because its text is 0,
        // 5 because its text is empty, and 6 is added, which leaves {6, 3}.
        line.dims = {{4, 9}, {5, 2}};
        line.debit = QStringLiteral("602");
        analyticfields::toLine({{QStringLiteral("quantity"), QStringLiteral("много")},
                                {QStringLiteral("unit"), QStringLiteral("  кг ")},
                                {QStringLiteral("item"), QStringLiteral("12")},
                                {QStringLiteral("dim:4"), QStringLiteral("0")},
                                {QStringLiteral("dim:5"), QStringLiteral("")},
                                {QStringLiteral("dim:6"), QStringLiteral("3")}},
                               line);
        // A text that is no number reads as zero and raises no error.
        QCOMPARE(line.quantity.micros, 0);
        QCOMPARE(line.unit, QStringLiteral("кг"));
        QCOMPARE(line.itemId, 12);
        QCOMPARE(line.dims, (std::map<qint64, qint64>{{6, 3}}));
        // Accounts are no analytic values, so toLine() must leave those of the line alone.
        QCOMPARE(line.debit, QStringLiteral("602"));
    }

    void fromLineWritesTheFeatures()
    {
        EntryLine line;
        line.quantity = Decimal{2'500'000};
        line.currency = QStringLiteral("USD");
        line.fxRate = Decimal{1'085'000};
        line.employeeId = 3;
        line.partnerId = 8;
        line.dims = {{4, 9}};
        const analyticfields::Values values = analyticfields::fromLine(line);
        // The partner is missing although the line has one, and the unset item gets no key. The
        // unit is written even when empty, next to the quantity. Numbers are texts with a decimal
        // comma and no trailing zeros: 2'500'000 millionths become 2,5.
        QCOMPARE(values, (analyticfields::Values{{"quantity", "2,5"},
                                                 {"unit", ""},
                                                 {"currency", "USD"},
                                                 {"fxRate", "1,085"},
                                                 {"employee", "3"},
                                                 {"dim:4", "9"}}));
        EntryLine back;
        analyticfields::toLine(values, back);
        // The values do not carry the partner, so it is set by hand; the comparison then covers
        // every other field of the line on its way out and back.
        back.partnerId = 8;
        QCOMPARE(back, line);
    }

    void completeFillsWhatFollows()
    {
        FeatureBooks books;
        analyticfields::Values values{{QStringLiteral("item"), QString::number(books.coffee)},
                                      {QStringLiteral("unit"), QStringLiteral("чувал")}};
        // complete() returns whether it has filled something. A unit already typed is kept, so the
        // answer is false.
        QVERIFY(!analyticfields::complete(*books.db, QStringLiteral("item"), values, {}));
        QCOMPARE(values.value(QStringLiteral("unit")), QStringLiteral("чувал"));
        // An empty text counts as not filled in, so the unit of the item, кг, takes its place.
        values.insert(QStringLiteral("unit"), QString());
        QVERIFY(analyticfields::complete(*books.db, QStringLiteral("item"), values, {}));
        QCOMPARE(values.value(QStringLiteral("unit")), QStringLiteral("кг"));

        // The rate in force on the line's day, not the latest stored.
        const QDate day(2026, 1, 20);
        // 20.01 lies between the two stored rates, so the one of 05.01 applies: 1,1 and not 1,085.
        values = {{QStringLiteral("currency"), QStringLiteral("USD")}};
        QVERIFY(analyticfields::complete(*books.db, QStringLiteral("currency"), values, day));
        QCOMPARE(values.value(QStringLiteral("fxRate")), QStringLiteral("1,1"));
        // A rate typed by the user wins over the stored one.
        values = {{QStringLiteral("currency"), QStringLiteral("USD")}, {QStringLiteral("fxRate"), QStringLiteral("1,2")}};
        QVERIFY(!analyticfields::complete(*books.db, QStringLiteral("currency"), values, day));
        QCOMPARE(values.value(QStringLiteral("fxRate")), QStringLiteral("1,2"));
        // A currency without a stored rate leaves the key out altogether, rather than adding an
        // empty or zero rate.
        values = {{QStringLiteral("currency"), QStringLiteral("GBP")}};
        QVERIFY(!analyticfields::complete(*books.db, QStringLiteral("currency"), values, day));
        QVERIFY(!values.contains(QStringLiteral("fxRate")));
        values = {{QStringLiteral("currency"), QString()}};
        QVERIFY(!analyticfields::complete(*books.db, QStringLiteral("currency"), values, day));
    }
};

// No window is needed, as the functions tested work on values and the database; a core application
// object is enough. The moc file is included below because the class with Q_OBJECT is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(TestAnalyticFields)
#include "tst_analyticfields.moc"
