/*
 * Checks that a document's typed lines turn into the right accounts, journal lines, VAT entries
 * and totals, or into one exact refusal text. Nearly every case sets up its own DocBooks, shapes a
 * DocumentInput with goodsLine() and invoice(), calls buildLines() and compares the BuiltLines it
 * returns. No books pass from one test function to another, so each stands alone. Amounts are
 * counted in cents and quantities, prices and rates in millionths, so Money{3375} is 33,75 and
 * Decimal{3'000'000} is 3.
 */
#include "docfixture.h"

#include "services/documents.h"
#include "services/settingvalues.h"
#include "services/support.h"

using namespace tuvel;
using namespace tuvel::test;

// Lets the data tables hold a DocKind in a QVariant, which addColumn and QFETCH need. The macro
// has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(tuvel::DocKind)

class TestDocumentService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the cases among the private slots. A slot ending in _data is not a case
    // itself: it fills the table for the slot of the same name, which then runs once per row.
    void inputDefaults();
    void rightChecks();
    void sharedChecks();
    void salesInvoice();
    void lineAccounts_data();
    void lineAccounts();
    void refusals_data();
    void refusals();
    void zeroRatedAndExempt();
    void cashAccountingDeals();
    void purchaseRounding();
    void purchaseWithoutCredit();
    void partialCredit();
    void protocol();
    void itemPrices();
    void currencyTotals();
    void creditNote();
};

// Pins the values a caller gets without setting anything, as the other cases change just the
// fields they are about.
void TestDocumentService::inputDefaults()
{
    const DocumentInput in;
    QCOMPARE(in.id, 0);
    QVERIFY(!in.date.isValid() && !in.dueDate.isValid() && !in.extras.taxEventDate.isValid());
    QCOMPARE(in.posting.kind, DocKind::Order);
    QCOMPARE(in.posting.vatRate, Decimal{Rate20});
    // The coefficient is in millionths, so the default is 1.
    QCOMPARE(in.posting.creditCoefficient, Decimal{1'000'000});
    QCOMPARE(in.line, EntryLine{});

    DocBooks b;
    const DocumentService s = b.service();
    // With no guard the right asked for depends on the document and the operation; rightChecks()
    // shows what a guard changes.
    QVERIFY(!s.guard);
    QCOMPARE(s.engine.accounts().customers, QStringLiteral("411"));
    QCOMPARE(s.engine.accounts().outputVat, QStringLiteral("4532"));
}

// deny() gives the refusal text, empty when the user may go on. The first two checks have no
// guard, the later ones replace it on the same service, so their order matters.
void TestDocumentService::rightChecks()
{
    DocBooks b;
    const QString auditor = b.auditor();
    DocumentService s = b.service(auditor);
    using rights::DocumentOp;
    QCOMPARE(s.deny(QStringLiteral("МО"), QStringLiteral("order"), DocumentOp::Enter),
             b.refusal(auditor, rights::OpsEnter));
    QCOMPARE(s.deny(QStringLiteral("ФА"), QStringLiteral("sell"), DocumentOp::Post),
             b.refusal(auditor, rights::SalesPost));
    // A guard of one right takes the place of the document's own: entering an МО asked for
    // OpsEnter above and now asks for FaPost, although the operation is still Enter.
    s.guard = rights::EntryRights::only(rights::FaPost);
    QCOMPARE(s.deny(QStringLiteral("МО"), QStringLiteral("order"), DocumentOp::Enter),
             b.refusal(auditor, rights::FaPost));
    // This guard tells operations apart, so posting asks for its own posting right.
    s.guard = rights::entry::Hr;
    QCOMPARE(s.deny(QStringLiteral("МО"), QStringLiteral("order"), DocumentOp::Post),
             b.refusal(auditor, rights::HrPost));
    // The comparison above would also hold if both texts were empty; this one proves that the user
    // is really refused.
    QVERIFY(!s.deny(QStringLiteral("МО"), QStringLiteral("order"), DocumentOp::Post).isEmpty());
    QVERIFY(b.service(access::System).deny(QStringLiteral("МО"), QStringLiteral("order"), DocumentOp::Delete).isEmpty());
}

void TestDocumentService::sharedChecks()
{
    DocBooks b;
    const DocumentService s = b.service();
    QCOMPARE(s.checkDate(QDate()), QStringLiteral("Въведете валидна дата."));
    // The last day of the closed month and the first day after it test both sides of the border.
    b.closeMonth(2026, 2);
    QCOMPARE(s.checkDate(QDate(2026, 2, 28)), QStringLiteral("Период 02.2026 е приключен. Отключете го от Файл › Периоди."));
    QCOMPARE(s.checkDate(QDate(2026, 3, 1)), QString());

    // The setting is read at each call: s is made once, before the writes below, and its answers
    // still follow them.
    QVERIFY(s.duplicatesChecked());
    setSetting(b.d(), QStringLiteral("check_duplicates"), QStringLiteral("0"));
    QVERIFY(!s.duplicatesChecked());
    // "0" switches the check off, while a value such as "no" leaves it on.
    setSetting(b.d(), QStringLiteral("check_duplicates"), QStringLiteral("no"));
    QVERIFY(s.duplicatesChecked());

    // The draft serves just to have a document row; the highest id is then taken as its own.
    b.draftLine(QStringLiteral("602"), QStringLiteral("401"));
    const qint64 doc = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    b.db->exec(QStringLiteral("UPDATE documents SET created_by = 'someone' WHERE id = ?"), {doc});
    // The row first gets another name, so the comparison proves that the stamp overwrites a
    // creator already there with the service's user.
    s.stampCreator(doc);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT created_by FROM documents WHERE id = ?"), {doc}).toString(),
             QStringLiteral("Иван Петров"));
}

void TestDocumentService::salesInvoice()
{
    DocBooks b;
    // The empty description and the zero price are to be filled from the item; the quantity is 3
    // and the discount 10 %.
    DocLine coffee = goodsLine(QString(), 3'000'000, 0);
    coffee.itemId = b.goods;
    coffee.discount = Decimal{10'000'000};
    // The stray spaces and the tab in the first description are deliberate: the journal line must
    // have single spaces and none at the ends.
    const DocumentInput in = invoice(
        b.bgWithVat, {goodsLine(QStringLiteral("  Консултация \t по   договор "), 1'000'000, 100'000'000), coffee,
                      goodsLine(QStringLiteral("Нощувка"), 2'000'000, 45'555'000, Rate9)});
    // Counted before the call, to prove at the end that buildLines() adds no document.
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));

    const DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Sell, false);
    QCOMPARE(r.error, QString());
    // 100,00 + 3 × 12,50 less 10 % = 33,75 at 20 %; 2 × 45,555 = 91,11 at 9 % (VAT 8,1999 → 8,20).
    EntryLine coffeeLine = posted(QStringLiteral("411"), QStringLiteral("702"), 3375, QStringLiteral("Кафе на зърна"));
    coffeeLine.quantity = Decimal{3'000'000};
    coffeeLine.unit = QStringLiteral("кг");
    coffeeLine.itemId = b.goods;
    // One journal line per document line comes first, then one VAT line per rate. At 20 % the base
    // is 100,00 + 33,75 = 133,75 and the VAT 26,75.
    QCOMPARE(r.entryLines,
             (QList<EntryLine>{posted("411", "702", 10000, QStringLiteral("Консултация по договор")), coffeeLine,
                               posted("411", "702", 9111, QStringLiteral("Нощувка")),
                               posted("411", "4532", 2675, QStringLiteral("ДДС 20 %")),
                               posted("411", "4532", 820, QStringLiteral("ДДС 9 %"))}));
    QCOMPARE(r.vatEntries, (QList<VatEntry>{vatEntry("20", 13375, 2675, Rate20), vatEntry("09", 9111, 820, Rate9)}));
    // The totals add up both rates: 133,75 + 91,11 = 224,86 of base, 26,75 + 8,20 = 34,95 of VAT,
    // together 259,81.
    QCOMPARE(r.vatBase, std::optional<Money>(Money{22486}));
    QCOMPARE(r.vatAmount, std::optional<Money>(Money{3495}));
    // The document has a single rate field even when its lines differ; here it gets 20 %, the rate
    // of the first line and of the larger base.
    QCOMPARE(r.vatRate, std::optional<Decimal>(Decimal{Rate20}));
    QCOMPARE(r.total, Money{25981});
    QCOMPARE(r.deductibleVat, Money{0});
    QCOMPARE(r.fxBase, Money{0});

    // The completed lines: item name and unit, sale price, account, deal and VAT.
    QCOMPARE(r.docLines.size(), 3);
    const DocLine &done = r.docLines.at(1);
    QCOMPARE(done.description, QStringLiteral("Кафе на зърна"));
    QCOMPARE(done.unit, QStringLiteral("кг"));
    QCOMPARE(done.price, Decimal{12'500'000});
    QCOMPARE(done.account, QStringLiteral("702"));
    // The line came without a deal: 20 % on a sale gives "20", and 9 % on the third line gives
    // "09".
    QCOMPARE(done.dealCode, QStringLiteral("20"));
    QCOMPARE(done.vat, Money{675});
    QCOMPARE(r.docLines.at(2).dealCode, QStringLiteral("09"));
    // The input stays as it was and nothing is written.
    QCOMPARE(in.lines.at(1).description, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
}

// In these rows a sale takes the item's own income account first, then 703 or 702 by the item's
// kind, and the document's account for a line without an item. A purchased service differs: the
// document's account goes before the default 602.
void TestDocumentService::lineAccounts_data()
{
    QTest::addColumn<DocKind>("kind");
    QTest::addColumn<QString>("itemKind"); // "", "goods", "service", "service+" (own accounts), "goods+"
    QTest::addColumn<QString>("documentAccount");
    QTest::addColumn<QString>("account");
    QTest::newRow("sale without item") << DocKind::Sell << "" << "" << "702";
    QTest::newRow("sale, document account") << DocKind::Sell << "" << "704" << "704";
    QTest::newRow("sale of a service") << DocKind::Sell << "service" << "704" << "703";
    QTest::newRow("sale of goods") << DocKind::Sell << "goods" << "704" << "702";
    QTest::newRow("sale, item income account") << DocKind::Sell << "goods+" << "704" << "7021";
    // Purchased goods go to 304 even though the document names 611, unlike the service two rows
    // below.
    QTest::newRow("purchase of goods") << DocKind::Buy << "goods" << "611" << "304";
    QTest::newRow("purchase of a service") << DocKind::Buy << "service" << "" << "602";
    QTest::newRow("purchase of a service, document account") << DocKind::Buy << "service" << "611" << "611";
    QTest::newRow("purchase, item expense account") << DocKind::Buy << "service+" << "611" << "613";
    QTest::newRow("protocol without item") << DocKind::Vop << "" << "" << "602";
}

void TestDocumentService::lineAccounts()
{
    QFETCH(DocKind, kind);
    QFETCH(QString, itemKind);
    QFETCH(QString, documentAccount);
    QFETCH(QString, account);
    DocBooks b;
    DocLine l = goodsLine(QStringLiteral("Ред"), 1'000'000, 10'000'000);
    if (itemKind == QLatin1String("goods"))
        l.itemId = b.goods;
    else if (itemKind == QLatin1String("service"))
        l.itemId = b.serviceItem;
    else if (itemKind == QLatin1String("goods+"))
        l.itemId = b.item(QStringLiteral("С2"), QStringLiteral("Чай"), QStringLiteral("goods"), 0, 0, QStringLiteral("7021"));
    else if (itemKind == QLatin1String("service+"))
        l.itemId = b.item(QStringLiteral("У2"), QStringLiteral("Ремонт"), QStringLiteral("service"), 0, 0,
                          QStringLiteral("7021"), QStringLiteral("613"));
    DocumentInput in = invoice(b.bgPlain, {l});
    // An empty string leaves the document without an account, so the line falls back to a default.
    in.posting.account = documentAccount;
    const DocumentService::BuiltLines r = b.service().buildLines(in, kind, false);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.docLines.first().account, account);
    const EntryLine &first = r.entryLines.first();
    // The partner's account takes the other side: a sale credits the line's account, a purchase or
    // a protocol debits it.
    QCOMPARE(kind == DocKind::Sell ? first.credit : first.debit, account);
}

// Each change is a small command that refusals() carries out, mostly on the second of two lines.
// The first line stays valid, so "Ред 2" also proves that the message counts lines from one and
// names the right one.
void TestDocumentService::refusals_data()
{
    QTest::addColumn<DocKind>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown item") << DocKind::Sell << "item" << "Ред 2: няма такава стока или услуга.";
    QTest::newRow("inactive account") << DocKind::Sell << "account 709" << "Ред 2: няма активна сметка 709.";
    QTest::newRow("group account") << DocKind::Sell << "account 70" << "Ред 2: няма активна сметка 70.";
    QTest::newRow("unknown account") << DocKind::Sell << "account 799" << "Ред 2: няма активна сметка 799.";
    QTest::newRow("deal of another side") << DocKind::Sell << "deal ПДК"
                                          << "Ред 2: изберете вид сделка по ЗДДС за този документ.";
    // A deal that belongs on a protocol gets its own text telling where to enter it, not the
    // general one of the row above.
    QTest::newRow("protocol deal on a sale") << DocKind::Sell << "deal ВОП"
                                             << "Ред 2: „Вътреобщностно придобиване“ се въвежда с протокол по чл. 117 "
                                                "ЗДДС (вид документ ПР): данъкът се самоначислява и влиза и в двата "
                                                "дневника.";
    QTest::newRow("sale deal on a protocol") << DocKind::Vop << "deal 20"
                                             << "Ред 2: изберете вид сделка по ЗДДС за този документ.";
    QTest::newRow("protocol deal on a purchase")
        << DocKind::Buy << "deal ОН"
        << "Ред 2: „Получена доставка с обратно начисляване“ се въвежда с протокол по чл. 117 ЗДДС (вид документ "
           "ПР): данъкът се самоначислява и влиза и в двата дневника.";
    // The deal exists but refusals() switches it off first, so it is refused with the same text as
    // an unknown code.
    QTest::newRow("inactive deal") << DocKind::Sell << "deal Д69"
                                   << "Ред 2: изберете вид сделка по ЗДДС за този документ.";
    QTest::newRow("unknown deal") << DocKind::Sell << "deal ZZ"
                                  << "Ред 2: изберете вид сделка по ЗДДС за този документ.";
    QTest::newRow("no coefficient") << DocKind::Buy << "deal ЧДК"
                                    << "Ред 2: за 2026 г. няма коефициент за частичен данъчен кредит („ДДС › Още › "
                                       "Частичен данъчен кредит“).";
    QTest::newRow("line check") << DocKind::Sell << "description" << "Ред 2: въведете какво се продава или купува.";
    QTest::newRow("no lines") << DocKind::Buy << "no lines" << "Въведете поне един ред.";
    QTest::newRow("nothing to sell") << DocKind::Sell << "zero" << "Стойността на документа трябва да е по-голяма от нула.";
    // The second line becomes −3 × 5,00 = −15,00 against 10,00 on the first, so the base is −5,00.
    // A negative line may stand; the total may not be negative.
    QTest::newRow("negative total") << DocKind::Buy << "negative"
                                    << "Стойността на документа трябва да е по-голяма от нула.";
}

void TestDocumentService::refusals()
{
    QFETCH(DocKind, kind);
    QFETCH(QString, change);
    QFETCH(QString, error);
    DocBooks b;
    b.db->exec(QStringLiteral("UPDATE vat_deals SET active = 0 WHERE code = 'Д69'"));
    DocLine second = goodsLine(QStringLiteral("Втори ред"), 1'000'000, 5'000'000);
    QList<DocLine> lines{goodsLine(QStringLiteral("Първи ред"), 1'000'000, 10'000'000), second};
    // This reference points into the list. The branches that clear or replace the list leave it
    // dangling, so nothing after them may use l.
    DocLine &l = lines[1];
    // Id 999 stands for an item that does not exist. In the branches below mid() cuts off the
    // command word: "account 709" gives 709 and "deal ПДК" gives ПДК.
    if (change == QLatin1String("item"))
        l.itemId = 999;
    else if (change.startsWith(QLatin1String("account ")))
        l.account = change.mid(8);
    else if (change.startsWith(QLatin1String("deal ")))
        l.dealCode = change.mid(5);
    else if (change == QLatin1String("description"))
        l.description = QStringLiteral("  ");
    else if (change == QLatin1String("no lines"))
        lines.clear();
    else if (change == QLatin1String("zero"))
        lines = {goodsLine(QStringLiteral("Мостра"), 1'000'000, 0), goodsLine(QStringLiteral("Мостра"), 2'000'000, 0)};
    else if (change == QLatin1String("negative"))
        l.quantity = Decimal{-3'000'000};
    const DocumentService::BuiltLines r = b.service().buildLines(invoice(b.bgPlain, lines), kind, false);
    QCOMPARE(r.error, error);
}

void TestDocumentService::zeroRatedAndExempt()
{
    DocBooks b;
    // A chosen intra-community supply drops the typed rate; an untouched zero-rate line to Germany becomes ВОД too.
    const DocumentInput toGermany = invoice(
        b.german, {goodsLine(QStringLiteral("Машина"), 1'000'000, 500'000'000, Rate20, QStringLiteral("ВОД")),
                   goodsLine(QStringLiteral("Резервни части"), 1'000'000, 100'000'000, 0)});
    DocumentService::BuiltLines r = b.service().buildLines(toGermany, DocKind::Sell, false);
    QCOMPARE(r.error, QString());
    // There is no third line: a group with zero VAT gives no VAT posting.
    QCOMPARE(r.entryLines, (QList<EntryLine>{posted("411", "702", 50000, QStringLiteral("Машина")),
                                             posted("411", "702", 10000, QStringLiteral("Резервни части"))}));
    // The chosen deal and the derived one are the same, so both lines share one entry: 500,00 +
    // 100,00 = 600,00.
    QCOMPARE(r.vatEntries, QList<VatEntry>{vatEntry("ВОД", 60000, 0, 0, true)});
    QCOMPARE(r.total, Money{60000});
    // The rate is present and zero, which is not the same as an empty optional.
    QCOMPARE(r.vatRate, std::optional<Decimal>(Decimal{0}));

    // The document's deal covers every line without one; a zero rate in Bulgaria is export by default.
    DocumentInput exempt = invoice(b.bgPlain, {goodsLine(QStringLiteral("Обучение"), 1'000'000, 80'000'000),
                                               goodsLine(QStringLiteral("Материали"), 1'000'000, 20'000'000, Rate9)});
    exempt.deal = QStringLiteral("ОСВ");
    r = b.service().buildLines(exempt, DocKind::Sell, false);
    QCOMPARE(r.error, QString());
    // The exempt deal overrides both typed rates, 20 % and 9 %, so the two lines fall into one
    // group: 80,00 + 20,00 = 100,00 without VAT.
    QCOMPARE(r.vatEntries, QList<VatEntry>{vatEntry("ОСВ", 10000, 0, 0, true)});
    QCOMPARE(r.entryLines.size(), 2);

    // The name ends in an underscore because export is a C++ keyword.
    const DocumentInput export_ = invoice(b.bgPlain, {goodsLine(QStringLiteral("Износ"), 1'000'000, 80'000'000, 0)});
    r = b.service().buildLines(export_, DocKind::Sell, false);
    QCOMPARE(r.vatEntries, QList<VatEntry>{vatEntry("ИЗН", 8000, 0, 0, false)});
}

void TestDocumentService::cashAccountingDeals()
{
    DocBooks b;
    setSetting(b.d(), QStringLiteral("vat.cash_from"), QStringLiteral("2026-01-01"));
    // The first two lines leave the deal to be derived from the rate; the third names "20" itself,
    // which cash accounting must not change.
    const QList<DocLine> lines{goodsLine(QStringLiteral("Стока"), 1'000'000, 10'000'000),
                               goodsLine(QStringLiteral("Нощувка"), 1'000'000, 10'000'000, Rate9),
                               goodsLine(QStringLiteral("Избрана"), 1'000'000, 10'000'000, Rate20, QStringLiteral("20"))};
    // Gives the deal codes of the VAT entries in their order, so a merged group shows as one code.
    const auto deals = [&](qint64 partner, const QDate &date) {
        const DocumentService::BuiltLines r = b.service().buildLines(invoice(partner, lines, date), DocKind::Sell, false);
        QStringList result;
        for (const VatEntry &e : r.vatEntries)
            result << e.dealCode;
        return result;
    };
    // The derived codes get the К and the chosen "20" does not, so the first and third lines no
    // longer share a group and there are three entries.
    QCOMPARE(deals(b.bgWithVat, QDate(2026, 3, 10)), (QStringList{"20К", "09К", "20"}));
    // For this partner the К is not added; the first and third lines are both "20" and merge,
    // leaving two entries.
    QCOMPARE(deals(b.bgPlain, QDate(2026, 3, 10)), (QStringList{"20", "09"}));
    // One day before vat.cash_from the ordinary codes still apply.
    QCOMPARE(deals(b.bgWithVat, QDate(2025, 12, 31)), (QStringList{"20", "09"}));
    setSetting(b.d(), QStringLiteral("vat.cash_until"), QStringLiteral("2026-03-09"));
    // The last day set in vat.cash_until still counts; the day after it does not.
    QCOMPARE(deals(b.bgWithVat, QDate(2026, 3, 9)), (QStringList{"20К", "09К", "20"}));
    QCOMPARE(deals(b.bgWithVat, QDate(2026, 3, 10)), (QStringList{"20", "09"}));
}

void TestDocumentService::purchaseRounding()
{
    DocBooks b;
    // Two combinations of one deal: one VAT line and entry each, in order of first appearance.
    // Three lines of 0,33 at 20 %: the group's VAT is 0,20, and the last line takes 0,06.
    const DocumentInput in = invoice(b.bgPlain, {goodsLine(QStringLiteral("А"), 1'000'000, 330'000),
                                                 goodsLine(QStringLiteral("Б"), 1'000'000, 1'000'000, Rate9),
                                                 goodsLine(QStringLiteral("В"), 1'000'000, 330'000),
                                                 goodsLine(QStringLiteral("Г"), 1'000'000, 330'000)});
    const DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Buy, false);
    QCOMPARE(r.error, QString());
    // Alone, 0,33 × 20 % = 0,066 rounds to 0,07, and three of those make 0,21. The group's 0,99 ×
    // 20 % = 0,198 rounds to 0,20, so the last line gets 0,20 − 0,14 = 0,06 and the lines add up
    // to the entry.
    QCOMPARE(r.docLines.at(0).vat, Money{7});
    QCOMPARE(r.docLines.at(2).vat, Money{7});
    QCOMPARE(r.docLines.at(3).vat, Money{6});
    QCOMPARE(r.entryLines,
             (QList<EntryLine>{posted("602", "401", 33, "А"), posted("602", "401", 100, "Б"), posted("602", "401", 33, "В"),
                               posted("602", "401", 33, "Г"), posted("4531", "401", 20, "ДДС 20 %"),
                               posted("4531", "401", 9, "ДДС 9 %")}));
    // Both entries have the deal ПДК: groups are kept apart by rate as well as by deal.
    QCOMPARE(r.vatEntries, (QList<VatEntry>{vatEntry("ПДК", 99, 20, Rate20), vatEntry("ПДК", 100, 9, Rate9)}));
    // 0,99 + 1,00 of base and 0,20 + 0,09 of VAT.
    QCOMPARE(r.total, Money{228});
}

void TestDocumentService::purchaseWithoutCredit()
{
    DocBooks b;
    const DocumentInput in =
        invoice(b.bgPlain, {goodsLine(QStringLiteral("Представителни"), 1'000'000, 100'000'000, Rate20, QStringLiteral("БДК")),
                            goodsLine(QStringLiteral("Без данък"), 1'000'000, 10'000'000, 0, QStringLiteral("БДК"))});
    const DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Buy, false);
    QCOMPARE(r.error, QString());
    // VAT that cannot be deducted joins the cost, 100,00 + 20,00 = 120,00, and nothing goes to
    // 4531. The note is added just where there is such VAT, so the second line keeps its plain
    // text.
    QCOMPARE(r.entryLines,
             (QList<EntryLine>{posted("602", "401", 12000, "Представителни (с ДДС без право на данъчен кредит)"),
                               posted("602", "401", 1000, "Без данък")}));
    // The VAT entry still shows base and tax apart, 100,00 and 20,00, although the journal has
    // them in one amount.
    QCOMPARE(r.vatEntries, (QList<VatEntry>{vatEntry("БДК", 10000, 2000, Rate20, true), vatEntry("БДК", 1000, 0, 0, true)}));
    QVERIFY(!r.vatEntries.first().deductible);
    QCOMPARE(r.total, Money{13000});
}

void TestDocumentService::partialCredit()
{
    DocBooks b;
    // 500000 millionths is a coefficient of 0,5 for 2026.
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 500000)"));
    const DocumentInput in =
        invoice(b.bgPlain, {goodsLine(QStringLiteral("Ток"), 1'000'000, 250'000, Rate20, QStringLiteral("ЧДК")),
                            goodsLine(QStringLiteral("Вода"), 1'000'000, 250'000, Rate20, QStringLiteral("ЧДК"))});
    const DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Buy, false);
    QCOMPARE(r.error, QString());
    // Each line's 0,05 deducts 0,03 (half away from zero); the other 0,02 goes to the expense.
    const QString note = QStringLiteral(" (с ДДС без право на данъчен кредит)");
    // The expense is 0,25 + 0,02 = 0,27 a line and 4531 gets 2 × 0,03 = 0,06. Half of the group's
    // 0,10 would be 0,05, so the deduction has to be rounded line by line.
    QCOMPARE(r.entryLines, (QList<EntryLine>{posted("602", "401", 27, "Ток" + note), posted("602", "401", 27, "Вода" + note),
                                             posted("4531", "401", 6, "ДДС 20 %")}));
    VatEntry expected = vatEntry("ЧДК", 50, 10, Rate20, true);
    expected.deductible = Money{6};
    QCOMPARE(r.vatEntries, QList<VatEntry>{expected});
    QCOMPARE(r.total, Money{60});

    // Another year has no coefficient.
    const DocumentService::BuiltLines other =
        b.service().buildLines(invoice(b.bgPlain, in.lines, QDate(2027, 1, 5)), DocKind::Buy, false);
    // The coefficient is looked up by the year of the document's date, and the refusal names that
    // year.
    QVERIFY(other.error.contains(QStringLiteral("за 2027 г.")));
}

void TestDocumentService::protocol()
{
    DocBooks b;
    DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Лиценз"), 1'000'000, 1'000'000'000)});
    in.posting.account = QStringLiteral("613");
    DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Vop, false);
    QCOMPARE(r.error, QString());
    // The supplier is owed just the 1 000,00; the self-charged 200,00 is debited and credited
    // between the two VAT accounts and never reaches 401.
    QCOMPARE(r.entryLines, (QList<EntryLine>{posted("613", "401", 100000, "Лиценз"),
                                             posted("4531", "4532", 20000, "Самоначислен ДДС 20 %")}));
    QCOMPARE(r.vatEntries, QList<VatEntry>{vatEntry("ВОП", 100000, 20000, Rate20)});
    // For a protocol the total leaves the VAT out, while vatAmount still has it.
    QCOMPARE(r.total, Money{100000});
    QCOMPARE(r.vatAmount, std::optional<Money>(Money{20000}));

    // Self-charged VAT without credit is booked on the account of the group's last line.
    b.db->exec(QStringLiteral("INSERT INTO vat_deals (code, name, rate_micros, reporting, side, no_credit) "
                              "VALUES ('ОНБ', 'Обратно начисляване без кредит', 20000000, '', 'both', 1)"));
    // The second line gets its own account, different from the document's 613, to show which of
    // the two the VAT follows.
    DocLine second = goodsLine(QStringLiteral("Поддръжка"), 1'000'000, 500'000'000);
    second.account = QStringLiteral("611");
    in.lines.append(second);
    in.deal = QStringLiteral("ОНБ");
    r = b.service().buildLines(in, DocKind::Vop, false);
    QCOMPARE(r.error, QString());
    // (1 000,00 + 500,00) × 20 % = 300,00, debited to 611 as an expense in place of 4531.
    QCOMPARE(r.entryLines.last(), posted("611", "4532", 30000, "Самоначислен ДДС 20 % без право на данъчен кредит"));
    QCOMPARE(r.entryLines.size(), 3);
}

void TestDocumentService::itemPrices()
{
    DocBooks b;
    // A zero price asks for the item's price; the copy below differs just in having a price typed,
    // which must survive in each currency.
    DocLine fromItem = goodsLine(QString(), 1'000'000, 0);
    fromItem.itemId = b.goods;
    DocLine typed = fromItem;
    typed.price = Decimal{9'990'000};
    const auto prices = [&](DocKind kind, const QString &currency) {
        DocumentInput in = invoice(b.bgPlain, {fromItem, typed});
        in.extras.currency = currency;
        // The rate is set for every currency tried, so the EUR and empty cases also prove that it
        // is ignored there.
        in.extras.fxRate = Decimal{1'100'000};
        const DocumentService::BuiltLines r = b.service().buildLines(in, kind, false);
        return QList<qint64>{r.docLines.at(0).price.micros, r.docLines.at(1).price.micros};
    };
    // The item's price is in euro and is multiplied by the rate: 12,50 × 1,1 = 13,75 USD. The
    // typed 9,99 is taken as already in the document's currency.
    QCOMPARE(prices(DocKind::Sell, QStringLiteral("USD")), (QList<qint64>{13'750'000, 9'990'000}));
    QCOMPARE(prices(DocKind::Sell, QStringLiteral("EUR")), (QList<qint64>{12'500'000, 9'990'000}));
    QCOMPARE(prices(DocKind::Sell, QString()), (QList<qint64>{12'500'000, 9'990'000}));
    // A purchase starts from the item's purchase price: 6,00 × 1,1 = 6,60.
    QCOMPARE(prices(DocKind::Buy, QStringLiteral("USD")), (QList<qint64>{6'600'000, 9'990'000}));
}

void TestDocumentService::currencyTotals()
{
    DocBooks b;
    DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Услуга"), 1'000'000, 110'000'000, Rate20, QStringLiteral("20"))});
    in.extras.currency = QStringLiteral("USD");
    in.extras.fxRate = Decimal{1'100'000};
    const DocumentService::BuiltLines r = b.service().buildLines(in, DocKind::Sell, false);
    QCOMPARE(r.error, QString());
    // 110,00 USD at 1,1 per euro is 100,00 €.
    QCOMPARE(r.fxBase, Money{11000});
    // The VAT is 22,00 USD, that is 20,00 €, which with the base makes the total of 120,00 €.
    QCOMPARE(r.fxVat, Money{2200});
    QCOMPARE(r.vatBase, std::optional<Money>(Money{10000}));
    QCOMPARE(r.total, Money{12000});
    QCOMPARE(r.fxTotal, Money{0});
    QCOMPARE(r.entryLines.first().amount, Money{10000});
    // The journal lines built here are in euro and have no currency of their own.
    QVERIFY(r.entryLines.first().currency.isEmpty());
}

void TestDocumentService::creditNote()
{
    DocBooks b;
    const QList<DocLine> lines{goodsLine(QStringLiteral("Върната стока"), 2'000'000, 10'000'000),
                               goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 0)};
    // The same first line without negation gives 20,00 + 4,00 = 24,00, the mirror of the credit
    // note's total.
    const DocumentService::BuiltLines plain = b.service().buildLines(invoice(b.bgPlain, {lines.first()}), DocKind::Sell, false);
    QCOMPARE(plain.total, Money{2400});

    // With negate the same lines give negative amounts; a zero line is accepted and gives no journal line.
    const DocumentService::BuiltLines r = b.service().buildLines(invoice(b.bgPlain, lines), DocKind::Sell, true);
    QCOMPARE(r.error, QString());
    // The sign is put on the quantity; the amounts and the VAT turn negative through it.
    QCOMPARE(r.docLines.first().quantity, Decimal{-2'000'000});
    QCOMPARE(r.entryLines, (QList<EntryLine>{posted("411", "702", -2000, "Върната стока"),
                                             posted("411", "4532", -400, "ДДС 20 %")}));
    QCOMPARE(r.vatEntries, QList<VatEntry>{vatEntry("20", -2000, -400, Rate20)});
    // −20,00 − 4,00. Without negate a total below zero is refused, as the "negative total" row
    // shows.
    QCOMPARE(r.total, Money{-2400});
}

// Runs the cases on a core application, without a display. The moc file has to be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDocumentService)
#include "tst_document_service.moc"
