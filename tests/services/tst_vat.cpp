/*
 * Checks the VAT service against an expected catalogue of deals, the rules that pick a default
 * deal, the storing of a document's VAT entries, the choice of reporting period and the change of
 * deal on an existing document. The tests write documents, partners and filed months straight into
 * the tables through a shared fixture, call the service, then read the result back through the
 * service or with a count query. Amounts are whole cents and rates are millionths of a percent, so
 * 20 % is 20'000'000. The table-driven tests build new books for each row, because several of them
 * switch deals off or file months. In the setups the order matters: entries are written first, and
 * posting or the call under test comes after.
 */
#include "adminfixture.h"

#include "services/vat.h"

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

// Adds VAT helpers to the general test books. They write rows with plain SQL, so a test can set up
// states directly, such as a storno link or a filed month, without going through the service it is
// testing.
struct VatBooks : AdminBooks {
    // Each call builds a new service over the same database, so what one call writes is visible to
    // the next. Nothing is carried between calls except through the tables.
    VatService service() const { return VatService{d(), QStringLiteral("Иван Петров")}; }

    // A document with VAT figures written directly; rate -1 leaves the rate NULL.
    qint64 document(const QString &kind, qint64 base, qint64 vat, qint64 rate = -1, qint64 partnerId = 0,
                    const QString &date = QStringLiteral("2026-03-15"))
    {
        // Maps the kind to a document type. Anything other than the three named kinds, such as
        // "bank" in ensureAllEntries, becomes БИ.
        const QString type = kind == QLatin1String("sell") ? QStringLiteral("ФА")
            : kind == QLatin1String("buy")                  ? QStringLiteral("ФП")
            : kind == QLatin1String("vop")                  ? QStringLiteral("ПР")
                                                            : QStringLiteral("БИ");
        // A QVariant built from a QMetaType alone is a typed null and is bound as SQL NULL. The
        // rate test is "below zero", so a rate of 0 is stored as a real 0 %, distinct from no
        // rate, while a partner id of 0 does become NULL.
        return db
            ->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id, vat_base_cents, "
                                  "vat_amount_cents, vat_rate_micros) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {type, kind, date, partnerId > 0 ? QVariant(partnerId) : QVariant(QMetaType(QMetaType::LongLong)),
                    base, vat, rate < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(rate)})
            .lastInsertId()
            .toLongLong();
    }
    // Gives the document one line and marks it posted.
    void post(qint64 id)
    {
        // The entry below names accounts 411 and 702, so both are set up before it is inserted.
        account(QStringLiteral("411"), QStringLiteral("active"));
        account(QStringLiteral("702"), QStringLiteral("income"));
        db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                "VALUES (?, 1, '411', '702', 100)"),
                 {id});
        // The number is '1' on every call. The reclassify test relies on this: the credit note it
        // posts is called "КИ 1" in the expected refusal.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {id});
    }
    // Records a month as filed by inserting a complete row. It doesn't update an existing row, so
    // a test that has put in an open row for the same month removes it first.
    void file(int year, int month)
    {
        db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) "
                                "VALUES (?, ?, '2026-04-10T10:00:00', 'ivan')"),
                 {year, month});
    }
    qint64 partnerIn(const QString &name, const QString &country)
    {
        const qint64 id = partner(name);
        db->exec(QStringLiteral("UPDATE partners SET country = ? WHERE id = ?"), {country, id});
        return id;
    }
};

// Builds an entry with the fields the tests vary and leaves the others at VatEntry's own defaults.
// Comparing whole entries therefore also checks that the service leaves the other fields at those
// defaults. The default period matches the default document date, 15 March 2026.
VatEntry entry(const QString &deal, qint64 base, qint64 vat, qint64 rate, const QString &period = QStringLiteral("2026-03"))
{
    VatEntry e;
    e.dealCode = deal;
    e.base = Money{base};
    e.vat = Money{vat};
    e.rate = Decimal{rate};
    e.period = period;
    return e;
}

// Keeps the order of the deals, so a comparison with the result checks the order of the list as
// well as its contents.
QStringList codes(const QList<VatDeal> &deals)
{
    QStringList result;
    for (const VatDeal &d : deals)
        result << d.code;
    return result;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test: it
// fills the table for the slot of the same name, which then runs once per row. A new test must be
// declared here to run at all.
class TestVat : public QObject {
    Q_OBJECT

private slots:
    void catalogue_data();
    void catalogue();
    void dealsOfKind_data();
    void dealsOfKind();
    void defaultDeal_data();
    void defaultDeal();
    void entriesRoundTrip();
    void ensureEntries_data();
    void ensureEntries();
    void ensureAllEntries();
    void reportingPeriod();
    void reclassify_data();
    void reclassify();
    void reclassifyWrites();
};

// Holds one row per deal with the values the service must return. The letter t stands on exactly
// those sale and two-sided deals that have a rate, 0 % included; purchase deals and deals without
// a rate don't carry it.
void TestVat::catalogue_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate"); // percent; -1 = none
    QTest::addColumn<QString>("side");
    QTest::addColumn<QList<int>>("columns"); // sale base, sale VAT, purchase base, purchase VAT
    QTest::addColumn<QString>("flags");      // t in_total, n no_credit, c cash
    QTest::addColumn<QString>("vies");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("reporting");

    // The code is used both as the row's tag and as its first value, so a failure names the deal.
    // The texts are decoded as UTF-8 because codes and names contain Cyrillic letters.
    const auto row = [](const char *code, const char *name, int rate, const char *side, QList<int> columns,
                        const char *flags, const char *vies, const char *basis, const char *reporting) {
        QTest::newRow(code) << QString::fromUtf8(code) << QString::fromUtf8(name) << rate << QString::fromUtf8(side)
                            << columns << QString::fromUtf8(flags) << QString::fromUtf8(vies)
                            << QString::fromUtf8(basis) << QString::fromUtf8(reporting);
    };
    row("20", "Облагаема доставка, 20 %", 20, "sale", {11, 12, 0, 0}, "t", "", "ЗДДС, чл. 66, ал. 1",
        "Продажби к. 11 и 12");
    row("20К", "Облагаема доставка, 20 % · касова отчетност", 20, "sale", {11, 12, 0, 0}, "tc", "", "ЗДДС, чл. 151в",
        "Продажби к. 11 и 12");
    row("09", "Облагаема доставка, 9 %", 9, "sale", {17, 18, 0, 0}, "t", "", "ЗДДС, чл. 66, ал. 2",
        "Продажби к. 17 и 18");
    row("09К", "Облагаема доставка, 9 % · касова отчетност", 9, "sale", {17, 18, 0, 0}, "tc", "", "ЗДДС, чл. 151в",
        "Продажби к. 17 и 18");
    row("ВОД", "Вътреобщностна доставка на стоки", 0, "sale", {20, 0, 0, 0}, "t", "goods", "ЗДДС, чл. 53",
        "Продажби к. 20 · VIES");
    row("ИЗН", "Износ и други доставки с нулева ставка по глава трета", 0, "sale", {19, 0, 0, 0}, "t", "",
        "ЗДДС, глава трета", "Продажби к. 19");
    row("Д140", "Доставка по чл. 140, 146 и 173", 0, "sale", {21, 0, 0, 0}, "t", "", "ЗДДС, чл. 140, 146, 173",
        "Продажби к. 21");
    // The rate is -1, not 0: this deal has no rate at all, whereas ВОД above is taxed at 0 %.
    // reclassify treats the two differently.
    row("У21", "Услуга по чл. 21, ал. 2 с място на изпълнение в друга държава членка", -1, "sale", {22, 0, 0, 0}, "",
        "services", "ЗДДС, чл. 21, ал. 2", "Продажби к. 22 · VIES");
    row("ПДКК", "Покупка с право на данъчен кредит · касова отчетност", 20, "purchase", {0, 0, 10, 11}, "c", "",
        "ЗДДС, чл. 151г", "Покупки к. 10 и 11");
    row("Д69", "Доставка с място на изпълнение извън страната", -1, "sale", {23, 0, 0, 0}, "", "",
        "ЗДДС, чл. 69, ал. 2", "Продажби к. 23");
    row("ОСВ", "Освободена доставка", -1, "sale", {24, 0, 0, 0}, "", "", "ЗДДС, глава четвърта", "Продажби к. 24");
    row("OSS", "Доставка по режим OSS (ДДС на държавата на потребление)", -1, "sale", {23, 0, 0, 0}, "", "",
        "ЗДДС, чл. 156", "Продажби к. 23");
    row("ТРИ", "Доставка като посредник в тристранна операция", -1, "sale", {25, 0, 0, 0}, "", "triangular",
        "ЗДДС, чл. 15", "Продажби к. 25 · VIES");
    // A correction of the credit alone: it has a purchase VAT column but no base column.
    row("ГКР", "Годишна корекция на частичния данъчен кредит", -1, "purchase", {0, 0, 0, 14}, "", "",
        "ЗДДС, чл. 73, ал. 8", "Покупки к. 14");
    // A deal of side "both" is reported as a sale and as a purchase from a single entry, so all
    // four columns are filled.
    row("ВОП", "Вътреобщностно придобиване", 20, "both", {13, 15, 10, 11}, "t", "", "ЗДДС, чл. 84",
        "Протокол по чл. 117 · продажби к. 13 и 15, покупки к. 10 и 11");
    row("ОН", "Получена доставка с обратно начисляване", 20, "both", {14, 15, 10, 11}, "t", "", "ЗДДС, чл. 82, ал. 2-6",
        "Протокол по чл. 117 · продажби к. 14 и 15, покупки к. 10 и 11");
    row("ПДК", "Покупка с право на пълен данъчен кредит", 20, "purchase", {0, 0, 10, 11}, "", "", "ЗДДС, чл. 69",
        "Покупки к. 10 и 11");
    row("ЧДК", "Покупка с право на частичен данъчен кредит", 20, "purchase", {0, 0, 12, 13}, "", "", "ЗДДС, чл. 73",
        "Покупки к. 12 и 13");
    row("БДК", "Покупка без право на данъчен кредит или без данък", -1, "purchase", {0, 0, 9, 0}, "n", "",
        "ЗДДС, чл. 70", "Покупки к. 9");
    row("ТРП", "Придобиване от посредник в тристранна операция", -1, "purchase", {0, 0, 15, 0}, "", "", "ЗДДС, чл. 15",
        "Покупки к. 15");
}

// Looks up each deal by its code and compares every field with the row. The one-letter flags are
// turned back into three booleans, so a letter missing from the row also checks that the field is
// false.
void TestVat::catalogue()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(QString, side);
    QFETCH(QList<int>, columns);
    QFETCH(QString, flags);
    QFETCH(QString, vies);
    QFETCH(QString, basis);
    QFETCH(QString, reporting);

    VatBooks b;
    const std::optional<VatDeal> deal = b.service().deal(code);
    // QVERIFY returns from the test when it fails, so the lines below never dereference an empty
    // optional.
    QVERIFY(deal);
    QCOMPARE(deal->code, code);
    QCOMPARE(deal->name, name);
    // A missing rate and a rate of 0 % must stay distinct, so -1 expects an empty optional and
    // everything else a value: 9 becomes 9'000'000, and 0 becomes a rate that is present and zero.
    if (rate < 0)
        QVERIFY(!deal->rate);
    else
        QCOMPARE(deal->rate, std::optional<Decimal>(Decimal{rate * 1'000'000LL}));
    QCOMPARE(deal->side, side);
    // The extra parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    QCOMPARE((QList<int>{deal->saleBase, deal->saleVat, deal->purchaseBase, deal->purchaseVat}), columns);
    QCOMPARE(deal->inTotal, flags.contains(QLatin1Char('t')));
    QCOMPARE(deal->noCredit, flags.contains(QLatin1Char('n')));
    QCOMPARE(deal->cash, flags.contains(QLatin1Char('c')));
    QCOMPARE(deal->vies, vies);
    QCOMPARE(deal->basis, basis);
    QCOMPARE(deal->reporting, reporting);
    QVERIFY(deal->active);
}

// An empty kind means no filter. "sell" gets the deals of side "sale", "buy" those of side
// "purchase", and "vop" those of side "both"; a deal of side "both" is not offered for a plain
// sale or purchase. Each filtered list keeps the order of the full one.
void TestVat::dealsOfKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << QString()
                         << QStringList{"20", "20К", "09", "09К", "ВОД", "ИЗН", "Д140", "У21", "ПДКК", "Д69",
                                        "ОСВ", "OSS", "ТРИ", "ГКР", "ВОП", "ОН", "ПДК", "ЧДК", "БДК", "ТРП"};
    QTest::newRow("buy") << QStringLiteral("buy") << QStringList{"ПДКК", "ГКР", "ПДК", "ЧДК", "БДК", "ТРП"};
    QTest::newRow("vop") << QStringLiteral("vop") << QStringList{"ВОП", "ОН"};
    QTest::newRow("sell") << QStringLiteral("sell")
                          << QStringList{"20", "20К", "09", "09К", "ВОД", "ИЗН", "Д140", "У21", "Д69", "ОСВ", "OSS",
                                         "ТРИ"};
    QTest::newRow("order") << QStringLiteral("order") << QStringList{};
}

void TestVat::dealsOfKind()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    VatBooks b;
    // The second argument asks for active deals only. Before anything is switched off, it makes no
    // difference to the result.
    QCOMPARE(codes(b.service().deals(kind, true)), expected);
    // An inactive deal stays in the full list only.
    b.db->exec(QStringLiteral("UPDATE vat_deals SET active = 0 WHERE code IN ('ГКР', 'ОН', 'Д69')"));
    QCOMPARE(codes(b.service().deals(kind, false)), expected);
    // Removing a code the list doesn't have does nothing, so the same three lines serve every row.
    // For "vop" only ОН goes and ВОП remains; for "sell" only Д69 goes.
    expected.removeAll(QStringLiteral("ГКР"));
    expected.removeAll(QStringLiteral("ОН"));
    expected.removeAll(QStringLiteral("Д69"));
    QCOMPARE(codes(b.service().deals(kind, true)), expected);
}

// The rows fix which input decides. A purchase goes by whether there is VAT, not by its rate: 20 %
// without VAT gives БДК. A sale at 20 % or 9 % goes by the rate even when the buyer is abroad.
// Only after that does the country count: a member state gives ВОД and anything else ИЗН.
void TestVat::defaultDeal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("hasVat");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("deal");
    QTest::newRow("vop") << "vop" << 0LL << false << "DE" << "ВОП";
    QTest::newRow("buy with VAT") << "buy" << 20'000'000LL << true << "BG" << "ПДК";
    QTest::newRow("buy without VAT") << "buy" << 20'000'000LL << false << "DE" << "БДК";
    QTest::newRow("20 abroad") << "sell" << 20'000'000LL << true << "US" << "20";
    QTest::newRow("09") << "sell" << 9'000'000LL << true << "BG" << "09";
    QTest::newRow("zero, no country") << "sell" << 0LL << false << "" << "ИЗН";
    QTest::newRow("zero, member state") << "sell" << 0LL << false << "de" << "ВОД";
    // Greece is accepted under both EL and GR, and letter case is ignored.
    QTest::newRow("zero, Greece as EL") << "sell" << 0LL << false << "EL" << "ВОД";
    QTest::newRow("zero, Greece as gr") << "sell" << 0LL << false << "gr" << "ВОД";
    // The country is compared without trimming, so a leading blank makes it unknown and the sale
    // falls to ИЗН.
    QTest::newRow("zero, blank before DE") << "sell" << 0LL << false << " DE" << "ИЗН";
    QTest::newRow("zero, Britain") << "sell" << 0LL << false << "GB" << "ИЗН";
    QTest::newRow("a kind without deals") << "order" << 0LL << false << "FR" << "";
}

void TestVat::defaultDeal()
{
    QFETCH(QString, kind);
    QFETCH(qint64, rate);
    QFETCH(bool, hasVat);
    QFETCH(QString, country);
    QFETCH(QString, deal);
    QCOMPARE(VatService::defaultDeal(kind, rate, hasVat, country), deal);
    // Bulgaria counts as an EU country here, yet a 0 % sale to a BG buyer is not ВОД: the "zero
    // base" row of ensureEntries expects ИЗН. defaultDeal must therefore exclude the home country
    // itself, apart from this check.
    QVERIFY(VatService::isEuCountry(QStringLiteral("bg")));
}

// Writes two entries that differ in nearly every optional field, reads them back, replaces them,
// and then tries to replace them once the document is posted.
void TestVat::entriesRoundTrip()
{
    VatBooks b;
    const qint64 doc = b.document(QStringLiteral("buy"), 10000, 2000, 20'000'000);
    // The first entry fills the optional fields, with 15,00 deductible out of 20,00 of VAT. The
    // second leaves them unset and has a negative base, so a lost sign or a swapped order would
    // show in the comparison.
    VatEntry first = entry(QStringLiteral("ЧДК"), 10000, 2000, 20'000'000);
    first.userChosen = true;
    first.deductible = Money{1500};
    first.docCode = QStringLiteral("91");
    VatEntry second = entry(QStringLiteral("БДК"), -500, 0, 0);
    second.inReturn = false;
    b.service().setEntries(doc, {first, second});
    QCOMPARE(b.service().entries(doc), (QList<VatEntry>{first, second}));
    // Looks at the raw row, because reading back through the service can't show how an unset field
    // is stored. Only the second entry fits: it was not chosen by a user, and its deductible
    // amount and document code must be NULL rather than zero or an empty text.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM vat_entries WHERE document_id = ? AND source = 'auto' "
                                    "AND deductible_cents IS NULL AND doc_code IS NULL"),
                     {doc}),
             1);

    // Replacing drops the old ones; a posted document's entries cannot be deleted.
    b.service().setEntries(doc, {second});
    QCOMPARE(b.service().entries(doc), QList<VatEntry>{second});
    b.post(doc);
    QCOMPARE(test::errorOf([&] { b.service().setEntries(doc, {first}); }),
             QStringLiteral("Записите по ДДС на осчетоводен документ не могат да бъдат изтривани."));
}

// A stored rate of -1 becomes NULL in the document, and the service must then work the rate out
// from VAT and base.
void TestVat::ensureEntries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<qint64>("storedRate");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<qint64>("rate");
    // 205 / 1000 is 20,5 %, rounded half up to a whole 21 %. That is neither 20 nor 9, so the deal
    // is chosen as for other rates, by country, and BG gives ИЗН.
    QTest::newRow("rate from the figures, half up") << "sell" << 1000LL << 205LL << -1LL << "BG" << "ИЗН" << 21'000'000LL;
    // Both figures are negative, so their quotient is positive: -200 / -1000 is 20 %. The entry
    // keeps the negative amounts.
    QTest::newRow("negative note") << "sell" << -1000LL << -200LL << -1LL << "BG" << "20" << 20'000'000LL;
    // With a base of zero there is nothing to divide by, and the rate must come out as 0.
    QTest::newRow("zero base") << "sell" << 0LL << 0LL << -1LL << "BG" << "ИЗН" << 0LL;
    QTest::newRow("stored rate") << "sell" << 1000LL << 90LL << 9'000'000LL << "BG" << "09" << 9'000'000LL;
    // The stored rate here is a real 0, not a missing one. With no VAT and a buyer in another
    // member state, the deal is ВОД.
    QTest::newRow("member state") << "sell" << 1000LL << 0LL << 0LL << "AT" << "ВОД" << 0LL;
    QTest::newRow("purchase without VAT") << "buy" << 1000LL << 0LL << -1LL << "BG" << "БДК" << 0LL;
    QTest::newRow("purchase") << "buy" << 1000LL << 200LL << 20'000'000LL << "DE" << "ПДК" << 20'000'000LL;
    QTest::newRow("protocol") << "vop" << 1000LL << 200LL << 20'000'000LL << "DE" << "ВОП" << 20'000'000LL;
}

void TestVat::ensureEntries()
{
    QFETCH(QString, kind);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(qint64, storedRate);
    QFETCH(QString, country);
    QFETCH(QString, deal);
    QFETCH(qint64, rate);
    VatBooks b;
    const qint64 partner = b.partnerIn(QStringLiteral("Клиент"), country);
    const qint64 doc = b.document(kind, base, vat, storedRate, partner);
    b.service().ensureEntries(doc);
    // The expected entry isn't marked as chosen by a user, and its period is the month of the
    // document's date.
    VatEntry expected = entry(deal, base, vat, rate);
    QCOMPARE(b.service().entries(doc), QList<VatEntry>{expected});
}

// Fills in missing entries for all documents in one go. Of the four documents, only the sale may
// gain an entry.
void TestVat::ensureAllEntries()
{
    VatBooks b;
    const qint64 sale = b.document(QStringLiteral("sell"), 1000, 200, 20'000'000);
    // Has VAT figures like the sale, so only its kind can keep it from getting an entry.
    const qint64 bank = b.document(QStringLiteral("bank"), 1000, 200, 20'000'000);
    const qint64 chosen = b.document(QStringLiteral("buy"), 1000, 200, 20'000'000);
    // Inserted without document(), because that helper always writes a base and a VAT amount; this
    // sale leaves those columns out.
    const qint64 noBase = b.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                    "VALUES ('ФА', 'sell', '2026-03-01')"))
                              .lastInsertId()
                              .toLongLong();
    // The default for a purchase with VAT would be ПДК. Using ЧДК means that an overwritten or
    // added entry would be noticed.
    VatEntry own = entry(QStringLiteral("ЧДК"), 1000, 200, 20'000'000);
    own.userChosen = true;
    b.service().setEntries(chosen, {own});

    b.service().ensureAllEntries();
    QCOMPARE(b.service().entries(sale).size(), 1);
    QCOMPARE(b.service().entries(sale).first().dealCode, QStringLiteral("20"));
    QVERIFY(b.service().entries(bank).isEmpty());
    QVERIFY(b.service().entries(noBase).isEmpty());
    QCOMPARE(b.service().entries(chosen), QList<VatEntry>{own});
}

// The second argument of reportingPeriod decides what happens when the document's own month is
// filed: with true the next open month is taken, with false the result is empty. While the month
// is open, false gives the month itself.
void TestVat::reportingPeriod()
{
    VatBooks b;
    const VatService vat = b.service();
    const QDate date(2026, 3, 15);
    QCOMPARE(vat.reportingPeriod(date, false), QStringLiteral("2026-03"));
    b.file(2026, 3);
    QVERIFY(vat.isFiled(2026, 3));
    QVERIFY(!vat.isFiled(2026, 4));
    QCOMPARE(vat.reportingPeriod(date, true), QStringLiteral("2026-04"));
    QCOMPARE(vat.reportingPeriod(date, false), QString());
    // A month whose row exists but is not filed counts as open.
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month) VALUES (2026, 4)"));
    QCOMPARE(vat.reportingPeriod(date, true), QStringLiteral("2026-04"));
    // file() inserts a new row for April in the loop below, so the open row for that month is
    // removed first.
    b.db->exec(QStringLiteral("DELETE FROM vat_periods WHERE year = 2026 AND month = 4"));
    // Files the eleven months after March 2026. The month is counted from zero to carry over the
    // year: i = 9 gives 11 / 12 = 0 and 11 % 12 + 1 = 12, December 2026; i = 10 gives 12 / 12 = 1
    // and 0 + 1 = 1, January 2027.
    for (int i = 1; i <= 11; ++i)
        b.file(2026 + (3 + i - 1) / 12, (3 + i - 1) % 12 + 1);
    // March 2027, twelve months after the document's month, is the last one tried. Once it is
    // filed too, the result is empty rather than April 2027.
    QCOMPARE(vat.reportingPeriod(date, true), QStringLiteral("2027-03"));
    b.file(2027, 3);
    QCOMPARE(vat.reportingPeriod(date, true), QString());
}

// Each row gives the deals the document has now, its VAT, the deal asked for and the expected
// message; an empty message means the change must succeed. Where a row breaks more than one rule,
// the expected text also fixes which refusal comes first.
void TestVat::reclassify_data()
{
    QTest::addColumn<QStringList>("deals"); // the document's entries
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");
    const QString oneEntry = QStringLiteral("Документът няма един запис по ДДС, чийто вид да се смени.");
    QTest::newRow("no entry") << QStringList{} << 200LL << "ОН" << oneEntry;
    QTest::newRow("two entries") << QStringList{"20", "09"} << 200LL << "ОН" << oneEntry;
    QTest::newRow("unknown deal") << QStringList{"20"} << 200LL << "XX" << "Изберете вид сделка.";
    // The deal exists but the test switches it off beforehand. The message is the same as for an
    // unknown code.
    QTest::newRow("inactive deal") << QStringList{"20"} << 200LL << "Д69" << "Изберете вид сделка.";
    QTest::newRow("other ledger") << QStringList{"20"} << 200LL << "ПДК"
                                  << "Продажба не може да стане покупка и обратно: изберете вид от същия дневник.";
    QTest::newRow("other rate") << QStringList{"20"} << 200LL << "ВОД"
                                << "„Вътреобщностна доставка на стоки“ е със ставка 0 %, а документът е с 20 %. "
                                   "Сторнирайте документа и го въведете наново.";
    QTest::newRow("no VAT deal") << QStringList{"20"} << 200LL << "ОСВ"
                                 << "„Освободена доставка“ е без ДДС, а документът има начислен данък.";
    // БДК has no rate and the entry carries VAT, yet the expected refusal is the one about the tax
    // credit, not the one ОСВ gets above.
    QTest::newRow("tax credit") << QStringList{"ПДК"} << 200LL << "БДК"
                                << "Правото на данъчен кредит променя контировката. Сторнирайте документа и го "
                                   "въведете наново.";
    // ФП of 1 000,00 + 200,00 at a coefficient of 0,75 booked 150,00 on 4531 and 50,00 as cost: as ПДК the return
    // would claim 200,00; a ПДК purchase as ЧДК would claim 150,00 of the 200,00 on 4531.
    QTest::newRow("partial to full credit") << QStringList{"ЧДК"} << 200LL << "ПДК"
                                            << "Правото на данъчен кредит променя контировката. Сторнирайте документа "
                                               "и го въведете наново.";
    QTest::newRow("full to partial credit") << QStringList{"ПДК"} << 200LL << "ЧДК"
                                            << "Правото на данъчен кредит променя контировката. Сторнирайте документа "
                                               "и го въведете наново.";
    // ФА 130 of 8 000,00 as ВОД and its note of lines of -800,00 as ВОД: as У21 the invoice would leave VIES services
    // of 8 000,00 beside goods of -800,00.
    QTest::newRow("note of lines") << QStringList{"ВОД"} << 0LL << "У21"
                                   << "КИ 1 към документа е със същия вид сделка и остава с него. Сторнирайте първо "
                                      "КИ 1, сменете вида и го въведете наново.";
    QTest::newRow("note of lines stornoed") << QStringList{"ВОД"} << 0LL << "У21" << "";
    // Asks for the deal the document already has. In a filed month even that is refused, while in
    // an open month "same deal again" succeeds.
    QTest::newRow("filed month") << QStringList{"20"} << 200LL << "20" << "Данъчният период 03.2026 е подаден в НАП.";
    // A sale of 10,00 + 2,00 posted with its tax due at once, booked on 4532 and declared: as "20К" it would carry
    // the cash label while nothing waits for a payment. A cash purchase alike the other way.
    const QString cashRegime = QStringLiteral("Касовата отчетност променя кога се дължи данъкът и контировката. "
                                              "Сторнирайте документа и го въведете наново.");
    QTest::newRow("to cash accounting") << QStringList{"20"} << 200LL << "20К" << cashRegime;
    QTest::newRow("from cash accounting") << QStringList{"ПДКК"} << 200LL << "ПДК" << cashRegime;
    // Files an older build let move across the regime: a sale posted with its tax due at once and now under "20К",
    // and a cash purchase now under "ПДК", go back to the regime they were posted under, and only to it.
    QTest::newRow("older file, posted ordinary, back") << QStringList{"20К"} << 200LL << "20" << "";
    // The entry already has the cash deal asked for, and it is still refused: what counts is the
    // regime the document was posted under, not the deal it shows now.
    QTest::newRow("older file, posted ordinary, cash again") << QStringList{"20К"} << 200LL << "20К" << cashRegime;
    QTest::newRow("older file, posted cash, back") << QStringList{"ПДК"} << 200LL << "ПДКК" << "";
    const QString ownForm = QStringLiteral("„Доставка по режим OSS (ДДС на държавата на потребление)“ се въвежда от "
                                           "собствената си форма. Сторнирайте документа и го въведете наново.");
    QTest::newRow("to OSS") << QStringList{"ОСВ"} << 0LL << "OSS" << ownForm;
    QTest::newRow("from OSS") << QStringList{"OSS"} << 0LL << "ОСВ" << ownForm;
    // A sale of 10,00 at 0 % "ВОД" stornoed in its month: moving one side to "ИЗН" would leave 10,00 in cell 19
    // and -10,00 in cell 20, a VIES line with no supply.
    QTest::newRow("stornoed") << QStringList{"ВОД"} << 0LL << "ИЗН"
                              << "Документът е сторниран: видът на сделката му не се сменя. Въведете го наново с "
                                 "новия вид.";
    QTest::newRow("storno") << QStringList{"ВОД"} << 0LL << "ИЗН"
                            << "Документът сторнира друг документ и носи неговия вид сделка. Въведете сторнирания "
                               "документ наново с новия вид.";
    QTest::newRow("same rate") << QStringList{"ИЗН"} << 0LL << "Д140" << "";
    QTest::newRow("same deal again") << QStringList{"ПДК"} << 200LL << "ПДК" << "";
    // A deal without a rate is accepted when the document has no VAT; "no VAT deal" above is the
    // same target with VAT charged.
    QTest::newRow("no VAT to exempt") << QStringList{"ИЗН"} << 0LL << "ОСВ" << "";
}

// Builds one document per row, adds whatever the row's tag calls for (a filed month, a storno, a
// credit note), and then checks either a complete refusal or a complete change.
void TestVat::reclassify()
{
    QFETCH(QStringList, deals);
    QFETCH(qint64, vat);
    QFETCH(QString, to);
    QFETCH(QString, error);
    VatBooks b;
    b.db->exec(QStringLiteral("UPDATE vat_deals SET active = 0 WHERE code = 'Д69'"));
    // A buyer VIES can name, for the deals declared there.
    const qint64 buyer = b.partnerIn(QStringLiteral("Гама"), QStringLiteral("DE"));
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {buyer});
    // Every document is a sale stored at 20 %, even in rows with purchase deals or no VAT. ПДК to
    // ПДК and ИЗН to Д140 must still succeed, so the ledger and the rate have to be judged by the
    // entry and its deal, not by these document fields.
    const qint64 doc = b.document(QStringLiteral("sell"), 1000, vat, 20'000'000, buyer);
    QList<VatEntry> list;
    for (const QString &deal : deals)
        list << entry(deal, 1000, vat, vat == 0 ? 0 : 20'000'000);
    b.service().setEntries(doc, list);
    // The posting marks a document of cash deals as under the regime; an older build's change of deal did not.
    const bool cash = !deals.isEmpty() && b.service().deal(deals.first()) && b.service().deal(deals.first())->cash;
    const QByteArray older = QTest::currentDataTag();
    const bool posted = older.startsWith("older file, posted cash") || (cash && !older.startsWith("older file"));
    // Written directly, since most rows never post the document. The value differs from the
    // current deal only in the "older file" rows: "20К" is stored as ordinary and ПДК as cash.
    b.db->exec(QStringLiteral("UPDATE documents SET cash_vat = ? WHERE id = ?"), {posted ? 1 : 0, doc});
    if (QByteArray(QTest::currentDataTag()) == "filed month")
        b.file(2026, 3);
    // The storno copies the deal of the invoice it takes back.
    const QByteArray tag = QTest::currentDataTag();
    if (tag == "stornoed" || tag == "storno") {
        const qint64 other = b.document(QStringLiteral("sell"), -1000, 0, 0);
        b.service().setEntries(other, {entry(QStringLiteral("ВОД"), -1000, 0, 0)});
        // The two ids swap places between the tags. For "stornoed" the other document becomes the
        // storno of the one under test; for "storno" the one under test becomes the storno of the
        // other.
        b.db->exec(QStringLiteral("UPDATE documents SET type_code = 'СТ', storno_of = ? WHERE id = ?"),
                   tag == "stornoed" ? QVariantList{doc, other} : QVariantList{other, doc});
    }

    // Links a posted credit note of the same deal to the invoice. The note alone blocks the
    // change; once it has a posted storno of its own, the change must go through.
    if (tag.startsWith("note of lines")) {
        const qint64 note = b.document(QStringLiteral("sell"), -800, 0, 0);
        b.service().setEntries(note, {entry(QStringLiteral("ВОД"), -800, 0, 0)});
        b.db->exec(QStringLiteral("UPDATE documents SET type_code = 'КИ', related_doc_id = ? WHERE id = ?"), {doc, note});
        b.post(note);
        if (tag.endsWith("stornoed")) {
            const qint64 storno = b.document(QStringLiteral("sell"), 800, 0, 0);
            b.service().setEntries(storno, {entry(QStringLiteral("ВОД"), 800, 0, 0)});
            // Written out instead of calling post(), because a storno needs a negative amount and
            // a number other than the note's '1'. The accounts are already there from posting the
            // note.
            b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents) "
                                      "VALUES (?, 1, '411', '702', -100)"),
                       {storno});
            b.db->exec(QStringLiteral("UPDATE documents SET type_code = 'СТ', storno_of = ?, status = 'posted', "
                                      "number = '2' WHERE id = ?"),
                       {note, storno});
        }
    }

    // Counted after all the setup, so that only records written by reclassify can change the
    // number.
    const int audits = b.audits();
    const OpResult r = b.service().reclassify(doc, to, QStringLiteral("Иван Петров"));
    QCOMPARE(r.error, error);
    // A refusal must leave no trace: no id, the same entries and no new audit record.
    if (!error.isEmpty()) {
        QCOMPARE(r.id, 0);
        QCOMPARE(b.service().entries(doc), list);
        QCOMPARE(b.audits(), audits);
        return;
    }
    QCOMPARE(r.id, doc);
    const QList<VatEntry> after = b.service().entries(doc);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().dealCode, to);
    // The entry now counts as the user's choice, which the automatic entries of ensureEntries do
    // not.
    QVERIFY(after.first().userChosen);
    QCOMPARE(b.audits(), audits + 1);
}

// Covers what the rows above leave out: a change on a document that is itself posted, the content
// of the audit record, and a user without the right. setEntries is refused on a posted document
// with entries, but reclassify is allowed.
void TestVat::reclassifyWrites()
{
    VatBooks b;
    const qint64 doc = b.document(QStringLiteral("sell"), 1000, 0, 0);
    b.service().setEntries(doc, {entry(QStringLiteral("ИЗН"), 1000, 0, 0)});
    b.post(doc);

    // A posted document may change its deal while the month is open; the old name is in the record.
    QVERIFY(b.service().reclassify(doc, QStringLiteral("Д140"), QStringLiteral("Иван Петров")).ok());
    const AdminBooks::Record rec = b.lastRecord();
    QCOMPARE(rec.action, QStringLiteral("Вид сделка по ЗДДС: „Доставка по чл. 140, 146 и 173“ вместо „Износ и други "
                                        "доставки с нулева ставка по глава трета“"));
    QCOMPARE(rec.entity, QStringLiteral("document"));
    QCOMPARE(rec.entityId, doc);
    QCOMPARE(rec.user, QStringLiteral("Иван Петров"));

    // A user without the VAT posting right changes nothing.
    const QString auditor = b.auditor();
    const OpResult r = b.service().reclassify(doc, QStringLiteral("ИЗН"), auditor);
    QCOMPARE(r.error, b.refusal(auditor, QStringLiteral("vat.post")));
    // Without this check, an empty text from refusal() would match the empty error of a successful
    // call, and the test would pass although nothing was refused.
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(b.service().entries(doc).first().dealCode, QStringLiteral("Д140"));
}

// Runs without a graphical application, since nothing here needs a window. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVat)
#include "tst_vat.moc"
