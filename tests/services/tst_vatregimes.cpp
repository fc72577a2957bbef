/*
 * Runs the VAT services against small books built afresh in each test and checks three regimes:
 * OSS sales to consumers in other member states, Intrastat reporting of goods and customs
 * declarations for imports. A test enters or posts a document through its service, then reads it
 * back from several sides: the accounts posted, the VAT entries, the ledgers, the return, the
 * quarter's lines or the export file. Notes and stornos follow on later dates, because the main
 * question is which month or quarter takes a change once an earlier one has been declared.
 * Refusals are checked by comparing a snapshot of the books taken before the call with one taken
 * after it. The data slots fill the tables of cases, with amounts in cents and rates, quantities
 * and prices in millionths.
 */
#include "postfixture.h"

#include "core/taxsets.h"
#include "services/customs.h"
#include "services/intrastat.h"
#include "services/oss.h"
#include "services/settingvalues.h"
#include "services/vat.h"
#include "services/vatfiles.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Adds the services under test to the shared posting books. Each call builds a new service over
// the same database, so a result read through one sees what another has written. The tests that
// file a month build their own VatService with a user's name instead of calling vat().
struct RegimeBooks : PostBooks {
    VatService vat() const { return VatService{d(), {}}; }
    ImportService imports() const { return ImportService{d(), QStringLiteral("Иван Петров")}; }
};

// A sale of goods under OSS on 10.02.2026, its base on 702.
OssSale ossSale(qint64 partner, const QString &country, qint64 base, qint64 rate)
{
    // The base is in cents and the rate in millionths of a percent, so base 10000 at rate 19000000
    // is 100,00 at 19 %. The date lies in the first quarter; tests that need another quarter
    // change the returned sale before they enter it.
    OssSale sale;
    sale.date = QDate(2026, 2, 10);
    sale.partnerId = partner;
    sale.country = country;
    sale.kind = QStringLiteral("goods");
    sale.base = Money{base};
    sale.rate = Decimal{rate};
    sale.incomeAccount = QStringLiteral("702");
    return sale;
}

// Builds a declaration of 12.03.2026 that is complete but for what a test changes. Amounts are in
// cents. The VAT is passed in and not worked out from the base, so the refusal cases can set
// amounts that do not fit together.
CustomsDeclaration declaration(qint64 duty, qint64 base, qint64 vat, bool noCredit = false)
{
    CustomsDeclaration c;
    // The stray spaces here and in the goods are deliberate: customsDeclaration expects them
    // trimmed at the ends and reduced to one inside, as "26BG 001000".
    c.number = QStringLiteral("  26BG  001000   ");
    c.date = QDate(2026, 3, 12);
    c.goods = QStringLiteral("Машини  за  кафе");
    c.duty = Money{duty};
    c.base = Money{base};
    c.vat = Money{vat};
    c.costAccount = QStringLiteral("304");
    c.payableAccount = QStringLiteral("401");
    c.noCredit = noCredit;
    return c;
}

} // namespace

// These types stand in columns of the data tables, which QTest keeps by metatype. The macro has to
// be at global scope, after the full type and before its first use in addColumn or QFETCH; a QList
// of a declared type then needs no line of its own.
Q_DECLARE_METATYPE(tuvel::CustomsDeclaration)
Q_DECLARE_METATYPE(tuvel::OssLine)
Q_DECLARE_METATYPE(tuvel::OssCorrection)

class TestVatRegimes : public QObject {
    Q_OBJECT

private slots:
    void ossQuarter();
    // QTest pairs slots by name: the one ending in _data fills the rows, then the slot without the
    // ending runs once for each row. Renaming one of a pair without the other leaves the test with
    // no data to fetch.
    void ossRefusedWritesNothing_data();
    void ossRefusedWritesNothing();
    void ossReversals_data();
    void ossReversals();
    void ossCorrections_data();
    void ossCorrections();
    void ossNotes_data();
    void ossNotes();
    void ossOnlyFromItsForm_data();
    void ossOnlyFromItsForm();
    void intrastatDispatches();
    void intrastatIssuedCountry();
    void intrastatNotes_data();
    void intrastatNotes();
    void customsDeclaration();
    void customsStorno();
    void customsInAFiledMonth();
    void customsStornoBeforeItsCreditMonth();
    void customsRefusals_data();
    void customsRefusals();
};

// Two OSS sales and a service in the quarter: out of the Bulgarian return, summed per member state, kind and rate.
void TestVatRegimes::ossQuarter()
{
    RegimeBooks b;
    // Group 4 is opened before any OSS sale, and 4537 is not opened by the test: the first sale
    // that goes through brings that account into the books.
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const OssService oss{b.d(), QStringLiteral("Иван Петров")};
    // The country comes with spaces and in lower case and the note with spaces around it; the list
    // read below shows " de " kept as DE and the note trimmed.
    QCOMPARE(oss.saveRate(OssRate{QStringLiteral(" de "), Decimal{19000000}, QStringLiteral("  стандартна ")}).error, QString());
    QCOMPARE(oss.saveRate(OssRate{QStringLiteral("DE"), Decimal{7000000}, {}}).error, QString());
    QCOMPARE(oss.saveRate(OssRate{QStringLiteral("BG"), Decimal{20000000}, {}}).error,
             QStringLiteral("Въведете двубуквения код на друга държава членка, например DE."));
    // 50000001 is one millionth above 50 %, so this row holds the upper limit of a rate. The list
    // that follows has just the two DE rates, which shows that neither refused rate was stored.
    QCOMPARE(oss.saveRate(OssRate{QStringLiteral("AT"), Decimal{50000001}, {}}).error,
             QStringLiteral("Ставката е процент, например 19."));
    QCOMPARE(oss.rates(QString()), (QList<OssRate>{OssRate{QStringLiteral("DE"), Decimal{19000000}, QStringLiteral("стандартна")},
                                                   OssRate{QStringLiteral("DE"), Decimal{7000000}, QString()}}));

    // The country is in lower case here too, and the document's basis must still name DE, so a
    // sale cleans its country as the table of rates does.
    OssSale sale = ossSale(b.german, QStringLiteral("de"), 10000, 19000000);
    const OpResult first = oss.sell(sale, true);
    QCOMPARE(first.error, QString());
    // Each text is debit account/credit account and cents: the customer owes 100,00 against income
    // and 19,00 against 4537, the tax due to the other member state.
    QCOMPARE(b.codes(first.id), (QStringList{QStringLiteral("411/702 10000"), QStringLiteral("411/4537 1900")}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {first.id}).toString(),
             QStringLiteral("Продажба по режим OSS · DE"));
    // The same sale object is changed step by step and entered again, so each call below carries
    // over the fields that the lines before it did not set.
    sale.date = QDate(2026, 3, 5);
    // 50,50 is chosen because its tax at 19 % falls on half a cent, which has to round up. The
    // goods line then holds 19,00 + 9,60 = 28,60.
    sale.base = Money{5050};
    QCOMPARE(oss.sell(sale, true).error, QString());
    sale.kind = QStringLiteral("services");
    sale.rate = Decimal{7000000};
    sale.base = Money{2000};
    QCOMPARE(oss.sell(sale, true).error, QString());
    // The kind is a fixed code compared by case: "Goods" is refused where "goods" passes.
    sale.kind = QStringLiteral("Goods");
    QCOMPARE(oss.sell(sale, true).error, QStringLiteral("Изберете стоки или услуги."));
    // A draft and a sale of the next quarter stay out.
    sale.kind = QStringLiteral("goods");
    // Both sales below are goods at 7 %, a pair that no posted sale of the quarter has. If either
    // were counted, the list would gain a third line instead of a larger sum that is easier to
    // miss.
    QCOMPARE(oss.sell(sale, false).error, QString());
    sale.date = QDate(2026, 4, 1);
    QCOMPARE(oss.sell(sale, true).error, QString());

    // 100,00 × 19 % = 19,00; 50,50 × 19 % = 9,595 → 9,60; 20,00 × 7 % = 1,40.
    QCOMPARE(oss.quarter(2026, 1),
             (QList<OssLine>{OssLine{QStringLiteral("DE"), QStringLiteral("goods"), Decimal{19000000}, Money{15050}, Money{2860}, 2},
                             OssLine{QStringLiteral("DE"), QStringLiteral("services"), Decimal{7000000}, Money{2000}, Money{140}, 1}}));
    // There is no fifth quarter; the answer to a number out of range is an empty list.
    QVERIFY(oss.quarter(2026, 5).isEmpty());
    const VatService vat = b.vat();
    // March holds 50,50 of goods and 20,00 of services, 70,50 in column 23. The February sale
    // belongs to another month, and the draft dated 05.03 would raise the sum if drafts were
    // counted.
    QCOMPARE(vat.salesLedger(2026, 3).total(23), Money{5050 + 2000});
    const VatReturn r = vat.vatReturn(2026, 3);
    // The sales appear in the ledger, yet give no base taxed at the Bulgarian rate in cell 20 and
    // no tax to pay in cell 50, since their tax is owed elsewhere.
    QCOMPARE(r.cell(QStringLiteral("20")), Money{});
    QCOMPARE(r.cell(QStringLiteral("50")), Money{});
}

void TestVatRegimes::ossRefusedWritesNothing_data()
{
    QTest::addColumn<bool>("viewer"); // the seller's role may only look
    QTest::addColumn<QString>("income");
    QTest::newRow("a user who only views") << true << "702";
    // This sale passes the check of rights and fails later, in the invoice itself. It is the case
    // that would leave 4537 behind if the account were opened and not taken back on failure.
    QTest::newRow("an income account set inactive") << false << "709";
}

// A sale refused, for the seller's right or by the invoice itself, leaves the file as it was: the regime's account
// 4537 is not opened for it.
void TestVatRegimes::ossRefusedWritesNothing()
{
    QFETCH(bool, viewer);
    QFETCH(QString, income);
    RegimeBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const QString seller = viewer ? b.auditor() : QStringLiteral("Иван Петров");
    OssSale sale = ossSale(b.german, QStringLiteral("DE"), 10000, 19000000);
    sale.incomeAccount = income;
    // Taken after the user and the group account are set up, so that these are part of the state
    // to be kept and a difference can come from the sale alone.
    const QString before = snapshotBesideRefusals(b.d());
    const OpResult r = OssService{b.d(), seller}.sell(sale, true);
    QVERIFY(!r.ok());
    // Only the row about rights fixes the text of the refusal; for the inactive account it is
    // enough that the sale fails and writes nothing.
    if (viewer)
        QCOMPARE(r.error, b.refusal(seller, QStringLiteral("sales.enter")));
    QCOMPARE(snapshotBesideRefusals(b.d()), before);
    // Counted on its own besides the snapshot, so a failure points straight to the account.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '4537'")).toInt(), 0);
}

void TestVatRegimes::ossReversals_data()
{
    QTest::addColumn<QString>("reversal");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("undone"); // the storno of the reversal, if any
    // "first" and "second" are the lines of the first and second quarter of 2026, and "corrected"
    // is what the second quarter reports about the first.
    QTest::addColumn<QList<OssLine>>("first");
    QTest::addColumn<QList<OssLine>>("second");
    QTest::addColumn<QList<OssCorrection>>("corrected"); // of the first quarter, in the second
    // Sales to DE at 19 %: 1 000,00 → 190,00, reversed; 200,00 → 38,00, standing.
    const auto deLine = [](qint64 base, qint64 vat, int documents) {
        // The number of documents is signed like the amounts: a correction that takes a whole sale
        // out carries -1, and one that brings it back carries 1.
        return OssLine{QStringLiteral("DE"), QStringLiteral("goods"), Decimal{19000000}, Money{base}, Money{vat},
                       documents};
    };
    const auto de = [&](qint64 base, qint64 vat, int documents) {
        return QList<OssLine>{deLine(base, vat, documents)};
    };
    const auto first = [&](qint64 base, qint64 vat, int documents) {
        return QList<OssCorrection>{OssCorrection{2026, 1, deLine(base, vat, documents)}};
    };
    const QDate march(2026, 3, 20);
    const QDate april(2026, 4, 15);
    // A null date means that the reversal stands; the test asks isValid() before it enters a
    // storno of it.
    const QDate none;
    const QString storno = QStringLiteral("storno");
    const QString credit = QStringLiteral("credit");
    const QList<OssLine> noLines;
    const QList<OssCorrection> noCorrections;
    // In the same quarter the reversed sale goes from the line altogether, its document count
    // included: 1 200,00 less 1 000,00 leaves 200,00, tax 38,00, one document.
    QTest::newRow("storno in the quarter") << storno << march << none << de(20000, 3800, 1) << noLines
                                           << noCorrections;
    QTest::newRow("whole credit note in the quarter")
        << credit << march << none << de(20000, 3800, 1) << noLines << noCorrections;
    // The first quarter keeps what was declared, 1 000,00 + 200,00 = 1 200,00 with 190,00 + 38,00
    // = 228,00 of tax on two documents. The April storno shows up as -1 000,00 and -190,00 in the
    // second quarter's corrections.
    QTest::newRow("storno next quarter") << storno << april << none << de(120000, 22800, 2) << noLines
                                         << first(-100000, -19000, -1);
    QTest::newRow("whole credit note next quarter")
        << credit << april << none << de(120000, 22800, 2) << noLines << first(-100000, -19000, -1);
    QTest::newRow("whole credit note taken back in the quarter")
        << credit << march << QDate(2026, 3, 25) << de(120000, 22800, 2) << noLines << noCorrections;
    // Here the credit note has already taken the sale out of the first quarter, so undoing it in
    // April gives a positive correction: 1 000,00 and 190,00 come back with one document.
    QTest::newRow("whole credit note taken back next quarter")
        << credit << QDate(2026, 3, 28) << april << de(20000, 3800, 1) << noLines << first(100000, 19000, 1);
    // The note and its storno both fall in the second quarter and cancel out. The expected list is
    // empty, so a correction that comes to zero must not remain as a line of zeros.
    QTest::newRow("whole credit note next quarter, taken back in it")
        << credit << april << QDate(2026, 5, 5) << de(120000, 22800, 2) << noLines << noCorrections;
}

// A reversal of an OSS sale goes under that sale: netted in its quarter, a correction of that quarter in a later one.
void TestVatRegimes::ossReversals()
{
    QFETCH(QString, reversal);
    QFETCH(QDate, day);
    QFETCH(QDate, undone);
    QFETCH(QList<OssLine>, first);
    QFETCH(QList<OssLine>, second);
    QFETCH(QList<OssCorrection>, corrected);
    RegimeBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const OssService oss{b.d(), QStringLiteral("Иван Петров")};
    OssSale sale = ossSale(b.german, QStringLiteral("DE"), 100000, 19000000);
    const OpResult reversed = oss.sell(sale, true);
    QCOMPARE(reversed.error, QString());
    sale.date = QDate(2026, 2, 20);
    sale.base = Money{20000};
    QCOMPARE(oss.sell(sale, true).error, QString());

    DocumentService documents = b.service();
    OpResult r;
    if (reversal == QLatin1String("storno"))
        r = documents.storno(reversed.id, day);
    else
        r = documents.creditNote(reversed.id, day, QStringLiteral("Върната пратка"));
    QCOMPARE(r.error, QString());
    // r is the reversal document, not the sale, so this storno brings the sale back to life.
    if (undone.isValid())
        QCOMPARE(documents.storno(r.id, undone).error, QString());
    QCOMPARE(oss.quarter(2026, 1), first);
    // A quarter's corrections concern earlier quarters. What happens to the first quarter's sale,
    // whenever it happens, must not appear as the first quarter correcting itself.
    QCOMPARE(oss.corrections(2026, 1), QList<OssCorrection>{});
    QCOMPARE(oss.quarter(2026, 2), second);
    QCOMPARE(oss.corrections(2026, 2), corrected);
}

void TestVatRegimes::ossCorrections_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<qint64>("base"); // of the first quarter's correction in the second, signed
    QTest::addColumn<qint64>("vat");
    // The count is 0 for notes of lines: they change the amount of a sale that still stands, while
    // a note for the whole sale takes its document out as well.
    QTest::addColumn<int>("documents");
    // 1 000,00 to DE on 10.02.2026 (190,00), corrected on 10.04.2026 beside a sale of 200,00 (38,00) of 05.05.2026.
    // A line of 300,00 at 19 % is 57,00.
    QTest::newRow("whole credit note") << QStringLiteral("whole") << qint64(-100000) << qint64(-19000) << -1;
    QTest::newRow("credit note of lines") << QStringLiteral("credit") << qint64(-30000) << qint64(-5700) << 0;
    QTest::newRow("debit note") << QStringLiteral("debit") << qint64(30000) << qint64(5700) << 0;
}

// A note or reversal of an earlier quarter's sale corrects that quarter beside the quarter's own sales, and its storno
// in the quarter after corrects it back.
void TestVatRegimes::ossCorrections()
{
    QFETCH(QString, way);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(int, documents);
    RegimeBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const OssService oss{b.d(), QStringLiteral("Иван Петров")};
    OssSale sale = ossSale(b.german, QStringLiteral("DE"), 100000, 19000000);
    const OpResult sold = oss.sell(sale, true);
    QCOMPARE(sold.error, QString());
    // This sale gives the second quarter a line of its own, at the same country, kind and rate as
    // the correction. A correction wrongly netted into it would change the 200,00.
    sale.date = QDate(2026, 5, 5);
    sale.base = Money{20000};
    QCOMPARE(oss.sell(sale, true).error, QString());

    DocumentService service = b.service();
    const QDate april(2026, 4, 10);
    // Quantity and price are in millionths: one piece at 300,00. The line names neither a rate nor
    // the OSS deal, so the 57,00 of tax has to come from the 19 % of the sale being corrected.
    const QList<DocLine> line{goodsLine(QStringLiteral("Върната стока"), 1'000'000, 300'000'000)};
    const OpResult note = way == QLatin1String("whole")    ? service.creditNote(sold.id, april, QStringLiteral("Връщане"))
                          : way == QLatin1String("credit") ? service.creditNoteLines(sold.id, april, line, QStringLiteral("Връщане"))
                                                           : service.debitNoteLines(sold.id, april, line, QStringLiteral("Доплащане"));
    QCOMPARE(note.error, QString());
    const auto de = [](qint64 base, qint64 vat, int documents) {
        return OssLine{QStringLiteral("DE"), QStringLiteral("goods"), Decimal{19000000}, Money{base}, Money{vat},
                       documents};
    };
    // The first quarter reads as before the note, 1 000,00 with 190,00 on one document, although
    // the note was dated only ten days after its end.
    QCOMPARE(oss.quarter(2026, 1), (QList<OssLine>{de(100000, 19000, 1)}));
    QCOMPARE(oss.quarter(2026, 2), (QList<OssLine>{de(20000, 3800, 1)}));
    QCOMPARE(oss.corrections(2026, 2), (QList<OssCorrection>{OssCorrection{2026, 1, de(base, vat, documents)}}));

    // 1 July is in the third quarter, so the sale, the note and the storno of the note each lie in
    // a quarter of their own.
    QCOMPARE(service.storno(note.id, QDate(2026, 7, 1)).error, QString());
    QCOMPARE(oss.quarter(2026, 3), QList<OssLine>{});
    // The signs turn round: the credit note of lines gave -300,00 and -57,00, and its storno gives
    // 300,00 and 57,00. The period named is still the first quarter, where the sale was, not the
    // second, where the note was.
    QCOMPARE(oss.corrections(2026, 3), (QList<OssCorrection>{OssCorrection{2026, 1, de(-base, -vat, -documents)}}));
    // The second quarter is read once more after the storno: its corrections must not change after
    // the fact.
    QCOMPARE(oss.corrections(2026, 2), (QList<OssCorrection>{OssCorrection{2026, 1, de(base, vat, documents)}}));
}

void TestVatRegimes::ossNotes_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("vat");   // the note's, signed
    QTest::addColumn<qint64>("total"); // the note's, signed
    QTest::addColumn<QList<OssLine>>("quarter");
    QTest::addColumn<qint64>("saleVat"); // the sale's, which the storno of the note leaves
    // The document count is fixed at 1, because a note of lines belongs to its sale and is not
    // counted beside it.
    const auto one = [](const QString &country, qint64 rate, qint64 base, qint64 vat) {
        return QList<OssLine>{OssLine{country, QStringLiteral("goods"), Decimal{rate}, Money{base}, Money{vat}, 1}};
    };
    // A sale of 1 000,00 and a note of a 300,00 line: DE 300,00 × 19 % = 57,00 of 190,00; FR 300,00 × 20 % = 60,00
    // of 200,00.
    QTest::newRow("credit note DE 19 %") << QStringLiteral("DE") << qint64(19000000) << true << qint64(-5700)
                                         << qint64(-35700) << one(QStringLiteral("DE"), 19000000, 70000, 13300)
                                         << qint64(19000);
    // France is here because its 20 % equals the rate of an ordinary Bulgarian sale. Tax wrongly
    // handled as Bulgarian would have the right amount, and only the account, the deal and the
    // basis would give it away.
    QTest::newRow("credit note FR 20 %") << QStringLiteral("FR") << qint64(20000000) << true << qint64(-6000)
                                         << qint64(-36000) << one(QStringLiteral("FR"), 20000000, 70000, 14000)
                                         << qint64(20000);
    // A debit note adds in the same way: 1 300,00 and 190,00 + 57,00 = 247,00.
    QTest::newRow("debit note DE 19 %") << QStringLiteral("DE") << qint64(19000000) << false << qint64(5700)
                                        << qint64(35700) << one(QStringLiteral("DE"), 19000000, 130000, 24700)
                                        << qint64(19000);
}

// A note of lines to an OSS sale charges the member state's rate of the sale, on the sale's accounts, under it;
// its storno leaves the sale as it was.
void TestVatRegimes::ossNotes()
{
    QFETCH(QString, country);
    QFETCH(qint64, rate);
    QFETCH(bool, credit);
    QFETCH(qint64, vat);
    QFETCH(qint64, total);
    QFETCH(QList<OssLine>, quarter);
    QFETCH(qint64, saleVat);
    RegimeBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const OssService oss{b.d(), QStringLiteral("Иван Петров")};
    const OssSale sale = ossSale(b.german, country, 100000, rate);
    const OpResult sold = oss.sell(sale, true);
    QCOMPARE(sold.error, QString());

    DocumentService documents = b.service();
    const QList<DocLine> line{goodsLine(QStringLiteral("Върната стока"), 1'000'000, 300'000'000)};
    const OpResult note = credit ? documents.creditNoteLines(sold.id, QDate(2026, 3, 10), line, QStringLiteral("Връщане"))
                                 : documents.debitNoteLines(sold.id, QDate(2026, 3, 10), line, QStringLiteral("Доплащане"));
    QCOMPARE(note.error, QString());
    const qint64 base = credit ? -30000 : 30000;
    const Document doc = *documents.repository.load(note.id);
    // A credit note is stored with negative base and tax, so sums over documents need no rule for
    // its type. The rate stays positive.
    QCOMPARE(doc.vatBase, std::optional<Money>(Money{base}));
    QCOMPARE(doc.vatAmount, std::optional<Money>(Money{vat}));
    QCOMPARE(doc.vatRate, std::optional<Decimal>(Decimal{rate}));
    QCOMPARE(doc.vatBase->cents + doc.vatAmount->cents, total);
    QCOMPARE(doc.extras.vatBasis, QStringLiteral("ДДС на %1 по режим OSS").arg(country));
    // The note keeps the debit and credit sides of the sale and posts negative amounts on them;
    // the accounts are not swapped for a credit note.
    QCOMPARE(b.codes(note.id), (QStringList{QStringLiteral("411/702 %1").arg(base),
                                                         QStringLiteral("411/4537 %1").arg(vat)}));
    const QList<VatEntry> entries = b.vat().entries(note.id);
    // One entry for the whole note: the line's tax must not appear a second time under an ordinary
    // deal.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().dealCode, QStringLiteral("OSS"));
    QCOMPARE(entries.first().base, Money{base});
    QCOMPARE(entries.first().vat, Money{vat});
    QCOMPARE(entries.first().rate, Decimal{rate});
    QCOMPARE(oss.quarter(2026, 1), quarter);

    // The storno is in the same quarter as the note, so the two cancel inside the quarter's line,
    // and the sale's full 1 000,00 is back with its count still 1.
    QCOMPARE(documents.storno(note.id, QDate(2026, 3, 20)).error, QString());
    QCOMPARE(oss.quarter(2026, 1), (QList<OssLine>{OssLine{country, QStringLiteral("goods"), Decimal{rate},
                                                           Money{100000}, Money{saleVat}, 1}}));
    // A credit balance reads as negative. For DE the sale credits 190,00, the note takes off 57,00
    // and its storno puts it back, so the balance is -190,00. Nothing may have reached 4532 on the
    // way.
    QCOMPARE(b.ledger(QStringLiteral("4537")), -saleVat);
    QCOMPARE(b.ledger(QStringLiteral("4532")), 0);
}

void TestVatRegimes::ossOnlyFromItsForm_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("post");
    QTest::newRow("one amount, draft") << QStringLiteral("single") << false;
    QTest::newRow("one amount, posted") << QStringLiteral("single") << true;
    // One OSS line among ordinary ones is enough for a refusal, so the check has to look at the
    // deal of the lines and not just at that of the document.
    QTest::newRow("one line of two, posted") << QStringLiteral("lines") << true;
    // This row passes the id of a real OSS draft with the plain form's data. If it were accepted,
    // it would write over the draft that the end of the test posts.
    QTest::newRow("the OSS sale's draft saved again") << QStringLiteral("again") << false;
}

// An invoice of the sales form under the OSS deal names no member state: it is refused, and nothing is written.
// The OSS sale's own draft then posts its tax on 4537 under its member state.
void TestVatRegimes::ossOnlyFromItsForm()
{
    QFETCH(QString, way);
    QFETCH(bool, post);
    RegimeBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    const OssService oss{b.d(), QStringLiteral("Иван Петров")};
    // Entered as a draft before the snapshot, because it must come through the refused save
    // unchanged.
    const OpResult draft = oss.sell(ossSale(b.german, QStringLiteral("DE"), 100000, 19000000), false);
    QCOMPARE(draft.error, QString());

    DocumentInput in;
    if (way == QLatin1String("lines")) {
        in = invoice(b.german, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 50'000'000, Rate20, QStringLiteral("20")),
                                goodsLine(QStringLiteral("Чаша"), 1'000'000, 100'000'000, 19000000, QStringLiteral("OSS"))},
                     QDate(2026, 2, 10));
        in.typeCode = QStringLiteral("ФА");
    } else {
        in = PostBooks::single(QStringLiteral("ФА"), b.german, QStringLiteral("702"), 100000);
        in.date = QDate(2026, 2, 10);
        // The deal and the rate are what an OSS sale would carry; what the input lacks is the
        // country of consumption.
        in.deal = QStringLiteral("OSS");
        in.posting.vatRate = Decimal{19000000};
        if (way == QLatin1String("again"))
            in.id = draft.id;
    }
    DocumentService documents = b.service();
    const QString before = snapshot(b.d());
    QCOMPARE(documents.save(in, post).error,
             QStringLiteral("Продажба по режим OSS се въвежда от формата „Продажба по режим OSS“ (бутонът „Продажба по "
                            "OSS“ в „ДДС › Още › Режим OSS“): тя посочва държавата членка по потребление, на която се "
                            "дължи данъкът."));
    QCOMPARE(snapshot(b.d()), before);

    // 1 000,00 × 19 % = 190,00.
    QCOMPARE(documents.post(draft.id).error, QString());
    // Posting goes through the general document service, not the OSS one. The draft must have kept
    // its country and rate for the tax to land on 4537 and under DE.
    QCOMPARE(b.codes(draft.id), (QStringList{QStringLiteral("411/702 100000"), QStringLiteral("411/4537 19000")}));
    QCOMPARE(oss.quarter(2026, 1), (QList<OssLine>{OssLine{QStringLiteral("DE"), QStringLiteral("goods"),
                                                           Decimal{19000000}, Money{100000}, Money{19000}, 1}}));
}

// Dispatches by CN code, country and origin; net mass from the unit mass; the year to date.
void TestVatRegimes::intrastatDispatches()
{
    RegimeBooks b;
    // One unit weighs 400000 millionths, 0,4 kg. The origin is written as 'co' so that the
    // expected "CO" shows it put in upper case when reported.
    b.db->exec(QStringLiteral("UPDATE stock_items SET cn_code = '09012100', net_mass_micros = 400000, "
                              "origin_country = 'co' WHERE id = ?"),
               {b.goods});
    // This item gets no CN code and no unit mass. Its sale must still be listed, marked as not
    // complete, so that the user sees what is left to fill in.
    const qint64 plain = b.item(QStringLiteral("С2"), QStringLiteral("Чаши"), QStringLiteral("goods"), 5000000, 0);
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    const qint64 austria = b.partner(QStringLiteral("Wien GmbH"));
    const qint64 norway = b.partner(QStringLiteral("Oslo AS"));
    b.db->exec(QStringLiteral("UPDATE partners SET country = 'AT', vat_number = 'ATU12345678' WHERE id = ?"), {austria});
    // Norway is outside the EU, so a sale there is not an Intrastat dispatch even with the same
    // goods and deal code.
    b.db->exec(QStringLiteral("UPDATE partners SET country = 'NO' WHERE id = ?"), {norway});
    // A posted sale of one goods line, written directly: quantity in millionths, base in cents.
    const auto sell = [&](qint64 partner, qint64 item, qint64 quantity, qint64 base, const QDate &day) {
        // The document gets its partner and its line first and is marked posted last. Its id
        // serves as its number, which keeps the numbers distinct.
        const qint64 id = b.oneLineDocument(QStringLiteral("ФА"), QStringLiteral("sell"), day.toString(Qt::ISODate),
                                            QStringLiteral("411"), QStringLiteral("702"), false);
        b.db->exec(QStringLiteral("UPDATE documents SET partner_id = ? WHERE id = ?"), {partner, id});
        b.db->exec(QStringLiteral("INSERT INTO document_lines (document_id, line_no, item_id, description, quantity_micros, "
                                  "price_micros, base_cents, vat_rate_micros, vat_cents, deal_code, account_code) "
                                  "VALUES (?, 1, ?, 'Стока', ?, 0, ?, 0, 0, 'ВОД', '702')"),
                   {id, item, quantity, base});
        b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"), {QString::number(id), id});
    };
    // The first two sales share code, country and origin and must merge into one line: 2,5 + 1 =
    // 3,5 units and 25,00 + 10,00 = 35,00.
    sell(b.german, b.goods, 2500000, 2500, QDate(2026, 3, 2));
    sell(b.german, b.goods, 1000000, 1000, QDate(2026, 3, 3));
    sell(austria, b.goods, 1000000, 1000, QDate(2026, 3, 4));
    sell(b.german, plain, 3000000, 1500, QDate(2026, 3, 5));
    sell(norway, b.goods, 1000000, 1000, QDate(2026, 3, 6));
    // A sale in February: absent from the lines of March but part of the year to date.
    sell(b.german, b.goods, 1000000, 700, QDate(2026, 2, 6));
    // A reversed sale and its reversal stay out.
    sell(b.german, b.goods, 1000000, 900, QDate(2026, 3, 7));
    // The helper returns no id, so the sale just entered is found as the highest one. This has to
    // be read before the next document is added.
    const qint64 reversed = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    b.oneLineDocument(QStringLiteral("СТ"), QStringLiteral("order"), QStringLiteral("2026-03-08"), QStringLiteral("411"),
                      QStringLiteral("702"), true, reversed);

    const IntrastatService intrastat{b.d()};
    const QList<IntrastatLine> lines = intrastat.month(2026, 3, false);
    // Six sales of March stand against three lines: the two to DE are merged, and the Norwegian
    // and the reversed ones are left out.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].cnCode, QString()); // goods without a code first
    QCOMPARE(lines[0].value, Money{1500});
    QVERIFY(!lines[0].complete);
    QCOMPARE(lines[1].country, QStringLiteral("AT"));
    QCOMPARE(lines[1].origin, QStringLiteral("CO"));
    QCOMPARE(lines[2].country, QStringLiteral("DE"));
    // Counts the document lines merged into this one.
    QCOMPARE(lines[2].lines, 2);
    QCOMPARE(lines[2].value, Money{3500});
    QCOMPARE(lines[2].quantity, Decimal{3500000});
    QCOMPARE(lines[2].netMass, Decimal{1400000}); // 3,5 × 0,4 kg
    QVERIFY(lines[2].complete);
    // The last argument chooses the other direction, the arrivals; nothing was bought here, so
    // there are none.
    QVERIFY(intrastat.month(2026, 3, true).isEmpty());
    // 15,00 + 10,00 + 35,00 from March and 7,00 from February make 67,00. The Norwegian 10,00 and
    // the reversed 9,00 are missing from the sum as they are from the lines.
    QCOMPARE(intrastat.yearToDate(2026, 3, false), Money{1500 + 1000 + 3500 + 700});
    // Month 0 comes before January, so there is nothing to add up and the sum is zero.
    QCOMPARE(intrastat.yearToDate(2026, 0, false), Money{});
}

// A dispatch keeps the country its invoice was issued to when the partner's card moves later; a sale after the
// move is to the new country.
void TestVatRegimes::intrastatIssuedCountry()
{
    RegimeBooks b;
    setSetting(b.d(), QStringLiteral("stock.sale_issue"), QStringLiteral("0"));
    // A unit mass of 1 kg makes the net mass equal to the quantity, so 400 units must report 400
    // kg.
    b.db->exec(QStringLiteral("UPDATE stock_items SET cn_code = '09012100', net_mass_micros = 1000000 WHERE id = ?"),
               {b.goods});
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    // Returns the id of the posted invoice. QCOMPARE cannot stand inside, since on failure it
    // leaves with a bare return, so the error is printed as a warning and the caller checks that
    // the id is above 0.
    const auto sell = [&](qint64 kilos, const QDate &day) {
        DocLine coffee = goodsLine(QStringLiteral("Кафе"), kilos * 1'000'000, 12'500'000, 0, QStringLiteral("ВОД"));
        coffee.itemId = b.goods;
        DocumentInput in = invoice(b.german, {coffee}, day);
        in.typeCode = QStringLiteral("ФА");
        const SavedDocument saved = b.service().save(in, true);
        if (!saved.error.isEmpty())
            qWarning("%s", qPrintable(saved.error));
        return saved.id;
    };
    // 400 kg × 12,50 = 5 000,00 to Germany in March; the card moves to Austria in May, then 100 kg × 12,50 = 1 250,00.
    QVERIFY(sell(400, QDate(2026, 3, 10)) > 0);
    // The card is changed between the two sales and before any report is read. A report that took
    // the country from the card would show AT for March as well.
    b.db->exec(QStringLiteral("UPDATE partners SET country = 'AT', vat_number = 'ATU12345678' WHERE id = ?"), {b.german});
    QVERIFY(sell(100, QDate(2026, 5, 5)) > 0);

    const IntrastatService intrastat{b.d()};
    const QList<IntrastatLine> march = intrastat.month(2026, 3, false);
    QCOMPARE(march.size(), 1);
    QCOMPARE(march[0].country, QStringLiteral("DE"));
    QCOMPARE(march[0].value, Money{500000});
    QCOMPARE(march[0].netMass, Decimal{400'000'000});
    const QList<IntrastatLine> may = intrastat.month(2026, 5, false);
    QCOMPARE(may.size(), 1);
    QCOMPARE(may[0].country, QStringLiteral("AT"));
    QCOMPARE(may[0].value, Money{125000});
}

void TestVatRegimes::intrastatNotes_data()
{
    // The text steers the test by its beginning and end: "whole", "lines" or neither chooses the
    // document, " storno" adds a storno of it, and " in March" moves it into the month of the
    // sale.
    QTest::addColumn<QString>("then");      // what follows the sale: the note or storno on 20.04, a storno on 05.05
    QTest::addColumn<QStringList>("months"); // March, April, May: "value cents/quantity/net mass" in millionths

    // 10 × 100,00 of 2 kg each to Germany on 10.03.2026: 1 000,00, 10 pcs, 20 kg.
    const QString sale = QStringLiteral("100000/10000000/20000000");
    const QString back = QStringLiteral("-100000/-10000000/-20000000");
    // A note counts in its own month, its storno against it in the storno's: the filed months stay as filed.
    QTest::newRow("whole credit note") << "whole" << QStringList{sale, back, ""};
    // May repeats the figures of the sale with a plus sign: the storno undoes the April note in
    // its own month, and April keeps its negative line.
    QTest::newRow("whole credit note, then its storno") << "whole storno" << QStringList{sale, back, sale};
    QTest::newRow("credit note of all the lines") << "lines" << QStringList{sale, back, ""};
    QTest::newRow("credit note of the lines, then its storno") << "lines storno" << QStringList{sale, back, sale};
    // A reversed invoice and its storno are left out; a note in the sale's own month leaves nothing to declare.
    QTest::newRow("storno of the invoice") << "storno" << QStringList{"", "", ""};
    QTest::newRow("whole credit note in the sale's month") << "whole in March" << QStringList{"", "", ""};
}

void TestVatRegimes::intrastatNotes()
{
    QFETCH(QString, then);
    QFETCH(QStringList, months);
    RegimeBooks b;
    setSetting(b.d(), QStringLiteral("stock.sale_issue"), QStringLiteral("0"));
    b.db->exec(QStringLiteral("UPDATE stock_items SET cn_code = '84713000', net_mass_micros = 2000000 WHERE id = ?"),
               {b.goods});
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    DocLine laptop = goodsLine(QStringLiteral("Лаптоп"), 10'000'000, 100'000'000, 0, QStringLiteral("ВОД"));
    laptop.itemId = b.goods;
    DocumentInput in = invoice(b.german, {laptop}, QDate(2026, 3, 10));
    in.typeCode = QStringLiteral("ФА");
    DocumentService s = b.service();
    const SavedDocument sale = s.save(in, true);
    QCOMPARE(sale.error, QString());
    // Despite its name, this is 20 March for the row whose note falls in the month of the sale.
    const QDate april = then.endsWith(QLatin1String(" in March")) ? QDate(2026, 3, 20) : QDate(2026, 4, 20);
    OpResult r;
    if (then.startsWith(QLatin1String("whole")))
        r = s.creditNote(sale.id, april, QStringLiteral("Върната стока"));
    else if (then.startsWith(QLatin1String("lines")))
        r = s.creditNoteLines(sale.id, april, {laptop}, QStringLiteral("Върната стока"));
    else
        r = s.storno(sale.id, april);
    QCOMPARE(r.error, QString());
    // The space before the word matters: the row named just "storno" has already reversed the
    // invoice and must not go on to reverse the reversal.
    if (then.endsWith(QLatin1String(" storno")))
        QCOMPARE(s.storno(r.id, QDate(2026, 5, 5)).error, QString());

    const IntrastatService intrastat{b.d()};
    QStringList got;
    for (int month = 3; month <= 5; ++month) {
        QStringList shown;
        // The lines of a month are joined by a space, so a note left standing beside its sale,
        // instead of netted with it, would make the text longer and fail the comparison.
        for (const IntrastatLine &l : intrastat.month(2026, month, false))
            shown << QStringLiteral("%1/%2/%3").arg(l.value.cents).arg(l.quantity.micros).arg(l.netMass.micros);
        got << shown.join(QLatin1Char(' '));
    }
    QCOMPARE(got, months);
}

void TestVatRegimes::customsDeclaration()
{
    RegimeBooks b;
    const OpResult r = b.imports().declare(declaration(5000, 100000, 20000), true);
    QCOMPARE(r.error, QString());
    // The duty of 50,00 goes to the cost of the goods and the VAT of 200,00 to 4531, both owed on
    // 401. The base of 1 000,00 is not posted; it serves the VAT ledger.
    QCOMPARE(b.codes(r.id), (QStringList{QStringLiteral("304/401 5000"), QStringLiteral("4531/401 20000")}));
    // The cleaned number is kept twice: inside the readable basis and by itself in note_reason.
    // The ledger row below shows that same cleaned number.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT basis || '|' || note_reason FROM documents WHERE id = ?"), {r.id}).toString(),
             QStringLiteral("Внос по митническа декларация № 26BG 001000: Машини за кафе|26BG 001000"));
    const VatLedger ledger = VatService{b.d(), {}}.purchaseLedger(2026, 3);
    QCOMPARE(ledger.rows.size(), 1);
    QCOMPARE(ledger.rows[0].docCode, QStringLiteral("07"));
    QCOMPARE(ledger.rows[0].number, QStringLiteral("26BG 001000"));
    QCOMPARE(ledger.total(10), Money{100000});
    QCOMPARE(ledger.total(11), Money{20000});
    QCOMPARE(b.vat().entries(r.id)[0].rate, Decimal{20000000});
    // The same number is refused a second time even as a draft, so a declaration cannot be doubled
    // by saving it first and posting it later.
    QCOMPARE(b.imports().declare(declaration(5000, 100000, 20000), false).error,
             QStringLiteral("Митническа декларация № 26BG 001000 вече е въведена."));

    // Without credit the VAT goes to the goods and the ledger's column 9; duty only has no VAT entry.
    CustomsDeclaration plain = declaration(0, 100000, 20000, true);
    plain.number = QStringLiteral("26BG002");
    const OpResult p = b.imports().declare(plain, true);
    QCOMPARE(p.error, QString());
    // One posting is left: the duty is 0 and gives none, and the 200,00 of VAT goes to the cost
    // account instead of 4531.
    QCOMPARE(b.codes(p.id), QStringList{QStringLiteral("304/401 20000")});
    QCOMPARE(b.vat().entries(p.id)[0].dealCode, QStringLiteral("БДК"));
    // March is filed before the last declaration, which carries 30,00 of duty and no VAT. It is
    // accepted with a date in March and has no VAT entry that could touch the filed month.
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                              "'2026-04-10T10:00:00', 'ivan')"));
    CustomsDeclaration duty = declaration(3000, 0, 0);
    duty.number = QStringLiteral("26BG003");
    const OpResult d = b.imports().declare(duty, false);
    QCOMPARE(d.error, QString());
    QVERIFY(b.vat().entries(d.id).isEmpty());
}

// The storno of a declaration of 15.03 on 10.04 takes back its 1 000,00 + 200,00 in April under the declaration's
// number, in the ledger and in its file.
void TestVatRegimes::customsStorno()
{
    RegimeBooks b;
    CustomsDeclaration c = declaration(0, 100000, 20000);
    // 18 characters, two fewer than the number's place in the file, so the two spaces of padding
    // expected below can be seen.
    c.number = QStringLiteral("26BG001234567890A1");
    c.date = QDate(2026, 3, 15);
    const OpResult declared = b.imports().declare(c, true);
    QCOMPARE(declared.error, QString());
    QCOMPARE(b.service().storno(declared.id, QDate(2026, 4, 10)).error, QString());
    const VatLedger april = b.vat().purchaseLedger(2026, 4);
    QCOMPARE(april.rows.size(), 1);
    QCOMPARE(april.rows[0].docCode, QStringLiteral("07"));
    QCOMPARE(april.rows[0].number, QStringLiteral("26BG001234567890A1"));
    // The row takes its date from the storno and its number from the declaration, which ties the
    // negative amounts to the import they undo.
    QCOMPARE(april.rows[0].date, QDate(2026, 4, 10));
    QCOMPARE(april.total(10), Money{-100000});
    QCOMPARE(april.total(11), Money{-20000});

    const QByteArray file = buildNapFiles(NapHeader{}, {}, {}, april, {}).purchases;
    // One record, ended by CR and LF. The offsets below count from its start, so they hold only
    // while the file has this single row.
    QVERIFY(file.endsWith("\r\n") && file.count('\n') == 1);
    // The fields sit side by side at fixed widths: two characters of document type from 40, twenty
    // of number from 42 and ten of date from 62. A field one character too long would shift all
    // that follow.
    QCOMPARE(file.mid(40, 2), QByteArray("07"));
    QCOMPARE(file.mid(42, 20), QByteArray("26BG001234567890A1  "));
    QCOMPARE(file.mid(62, 10), QByteArray("10/04/2026"));
    // Amounts take 15 characters, set to the right with a point before the cents. The minus stands
    // next to the digits, after the padding; the base ends at 197, where the tax begins.
    QCOMPARE(file.mid(182, 15), QByteArray("       -1000.00"));
    QCOMPARE(file.mid(197, 15), QByteArray("        -200.00"));
}

// A declaration of 20.01.2027, base 10 000,00, VAT 2 000,00, comes on 20.02 with January filed: its credit goes to
// February (ЗДДС, чл. 72, ал. 1), as a supplier's invoice of January does: cells 31 10 000,00, 41 = 40 = 60 = 2 000,00
// of February, on its purchase ledger as "07" of 20.01, January untouched; the ledger check of either month agrees.
// Its storno on 25.02 takes it back in February; one dated in January is refused.
void TestVatRegimes::customsInAFiledMonth()
{
    RegimeBooks b;
    const VatService vat{b.d(), QStringLiteral("Иван Петров")};
    // January must be filed before the declaration is entered, because the month of the credit is
    // chosen at that moment.
    QVERIFY(vat.setFiled(2027, 1, true, QStringLiteral("Иван Петров")).ok());
    CustomsDeclaration c = declaration(0, 1000000, 200000);
    c.number = QStringLiteral("27BG001000");
    c.date = QDate(2027, 1, 20);
    const OpResult declared = b.imports().declare(c, true);
    QCOMPARE(declared.error, QString());
    QCOMPARE(b.codes(declared.id), QStringList{QStringLiteral("4531/401 200000")});
    // The entry keeps its own period, separate from the date of the document. That is what lets a
    // January document count in February.
    QCOMPARE(vat.entries(declared.id)[0].period, QStringLiteral("2027-02"));

    QVERIFY(vat.purchaseLedger(2027, 1).rows.isEmpty());
    const VatLedger february = vat.purchaseLedger(2027, 2);
    QCOMPARE(february.rows.size(), 1);
    QCOMPARE(february.rows[0].docCode, QStringLiteral("07"));
    QCOMPARE(february.rows[0].number, QStringLiteral("27BG001000"));
    QCOMPARE(february.rows[0].date, QDate(2027, 1, 20));
    const VatReturn r = vat.vatReturn(2027, 2);
    // The first pair names its type and the others take it from there, so it cannot be shortened
    // to bare braces. With no other documents, 31 holds the base and the remaining cells all show
    // the same 2 000,00.
    for (const auto &[cell, cents] : {std::pair{"31", 1000000}, {"41", 200000}, {"40", 200000}, {"60", 200000}})
        QCOMPARE(r.cell(QLatin1String(cell)), Money{cents});
    QCOMPARE(vat.vatReturn(2027, 1).cell(QStringLiteral("40")), Money{});
    // The check is run for both months, because tax posted with a January date but declared in
    // February could make either of them disagree.
    QVERIFY(vat.check(2027, 1).agrees());
    QVERIFY(vat.check(2027, 2).agrees());

    QCOMPARE(b.service().storno(declared.id, QDate(2027, 1, 25)).error,
             QStringLiteral("ДДС за 01.2027 е подаден в НАП. Сторнирайте с дата в неподаден период."));
    QCOMPARE(b.service().storno(declared.id, QDate(2027, 2, 25)).error, QString());
    const VatLedger reversed = vat.purchaseLedger(2027, 2);
    // The storno is added as a second row and the first one stays: 2 000,00 - 2 000,00 = 0,00 in
    // column 11.
    QCOMPARE(reversed.rows.size(), 2);
    QCOMPARE(reversed.rows[1].number, QStringLiteral("27BG001000"));
    QCOMPARE(reversed.total(11), Money{});
    QCOMPARE(vat.vatReturn(2027, 2).cell(QStringLiteral("40")), Money{});
    QVERIFY(vat.check(2027, 2).agrees());
}

// The declaration of 20.01.2027 (base 10 000,00, VAT 2 000,00) entered with January filed takes its credit in
// February; January is then unmarked. A storno of 25.01 takes the credit back where it was declared, in February:
// refused while February is filed, and with February open its entries are of 2027-02, so that January's cells 31
// and 41 stay 0,00 and February's come to 0,00.
void TestVatRegimes::customsStornoBeforeItsCreditMonth()
{
    RegimeBooks b;
    const QString user = QStringLiteral("Иван Петров");
    const VatService vat{b.d(), user};
    QVERIFY(vat.setFiled(2027, 1, true, user).ok());
    CustomsDeclaration c = declaration(0, 1000000, 200000);
    c.number = QStringLiteral("27BG001000");
    c.date = QDate(2027, 1, 20);
    const OpResult declared = b.imports().declare(c, true);
    QCOMPARE(declared.error, QString());
    QCOMPARE(vat.entries(declared.id)[0].period, QStringLiteral("2027-02"));
    // January is open again, so the refusal further on cannot come from the storno's own date. The
    // entry made earlier stays in February; opening a month does not move it back.
    QVERIFY(vat.setFiled(2027, 1, false, user).ok());

    // Now the month that holds the credit is filed while the date asked for lies in an open one.
    // Checking the date alone would let this storno change a filed return.
    QVERIFY(vat.setFiled(2027, 2, true, user).ok());
    const QString before = snapshot(b.d());
    QCOMPARE(b.service().storno(declared.id, QDate(2027, 1, 25)).error,
             QStringLiteral("ДДС по документа е деклариран за 02.2027, който е подаден в НАП. Сторнирайте с дата "
                            "след 02.2027 в неподаден период."));
    QCOMPARE(snapshot(b.d()), before);
    QVERIFY(vat.setFiled(2027, 2, false, user).ok());

    // The same call as the one refused above; the difference is that February is open.
    const OpResult storno = b.service().storno(declared.id, QDate(2027, 1, 25));
    QCOMPARE(storno.error, QString());
    // The period comes from the declaration's entry and not from the storno's date of 25.01, so
    // both halves meet in one month.
    QCOMPARE(vat.entries(storno.id)[0].period, QStringLiteral("2027-02"));
    QVERIFY(vat.purchaseLedger(2027, 1).rows.isEmpty());
    // Zero has two reasons here: January never had the credit, and in February it is entered and
    // taken back. Had the storno gone to January, that month would show -2 000,00 and February 2
    // 000,00.
    for (const char *cell : {"31", "41", "40"}) {
        QCOMPARE(vat.vatReturn(2027, 1).cell(QLatin1String(cell)), Money{});
        QCOMPARE(vat.vatReturn(2027, 2).cell(QLatin1String(cell)), Money{});
    }
    QCOMPARE(vat.purchaseLedger(2027, 2).rows.size(), 2);
    QVERIFY(vat.check(2027, 1).agrees());
    QVERIFY(vat.check(2027, 2).agrees());
}

void TestVatRegimes::customsRefusals_data()
{
    QTest::addColumn<CustomsDeclaration>("input");
    // The count starts with the month of the declaration itself, so 0 means nothing is filed.
    QTest::addColumn<int>("filed"); // months filed from 03.2026 on
    QTest::addColumn<QString>("error");
    const QString amounts = QStringLiteral("Въведете митото или данъка, начислен от митницата.");
    const QString accounts = QStringLiteral("Изберете сметка за митото (стоките или разход) и различна сметка за "
                                            "задължението към митницата.");
    // One variable serves several rows. Each row stores a copy, so c is built anew before the next
    // change, or the fault of one case would carry over into another.
    CustomsDeclaration c = declaration(0, 100000, 20000);
    // Spaces alone count as no number, since the number is trimmed before it is checked.
    c.number = QStringLiteral("   ");
    QTest::newRow("blank number") << c << 0 << QStringLiteral("Въведете номера на митническата декларация.");
    c = declaration(0, 100000, 20000);
    c.date = QDate();
    QTest::newRow("no date") << c << 0 << QStringLiteral("Въведете датата на митническата декларация.");
    QTest::newRow("nothing charged") << declaration(0, 0, 0) << 0 << amounts;
    // One cent below zero is enough, and the valid base and VAT beside it do not make up for it.
    QTest::newRow("negative duty") << declaration(-1, 100000, 20000) << 0 << amounts;
    QTest::newRow("negative base") << declaration(100, -1, 0) << 0 << amounts;
    QTest::newRow("VAT without base") << declaration(0, 0, 20000) << 0
                                      << QStringLiteral("Въведете данъчната основа при вноса: митническата стойност с "
                                                        "митата, таксите и разходите до първото местоназначение (ЗДДС, чл. 55).");
    // With no duty and the VAT taken as credit, nothing would be posted to the cost account, and
    // yet the pair of accounts is still checked.
    c = declaration(0, 100000, 20000);
    c.costAccount = c.payableAccount;
    QTest::newRow("same accounts, duty unused") << c << 0 << accounts;
    c = declaration(100, 100000, 20000);
    // 70 is a group, and postings go to the accounts under it, such as 702.
    c.costAccount = QStringLiteral("70");
    QTest::newRow("group account") << c << 0 << accounts;
    // A filed month moves the credit on, up to twelve months (ЗДДС, чл. 72, ал. 1): refused when all are filed.
    QTest::newRow("filed month and the next twelve")
        << declaration(0, 100000, 20000) << 13
        << QStringLiteral("ДДС за 03.2026 и за следващите дванадесет месеца е подаден в НАП.");
}

void TestVatRegimes::customsRefusals()
{
    QFETCH(CustomsDeclaration, input);
    QFETCH(int, filed);
    QFETCH(QString, error);
    RegimeBooks b;
    for (int step = 0; step < filed; ++step) {
        // Counting from the first of the month keeps addMonths clear of short months, and it
        // carries the year over: step 10 is January 2027.
        const QDate month = QDate(2026, 3, 1).addMonths(step);
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (?, ?, "
                                  "'2026-04-10T10:00:00', 'ivan')"),
                   {month.year(), month.month()});
    }
    // Taken after the months are filed, so those rows are in both snapshots and do not count as a
    // change.
    const QString before = snapshot(b.d());
    // Asked to post at once, the fuller of the two ways to enter a declaration, so the comparison
    // after it covers postings and VAT entries as well as the document.
    QCOMPARE(b.imports().declare(input, true).error, error);
    QCOMPARE(snapshot(b.d()), before);
}

// Supplies a main() without a graphical interface, so the tests run where there is no display. The
// moc file is included after it because the class with Q_OBJECT is declared in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestVatRegimes)
#include "tst_vatregimes.moc"
