/*
 * Checks that the bookkeeping services refuse steps which would contradict what is already posted,
 * down to the wording of the refusal, and that a refused step leaves the books as they were. A
 * test gets its services from an OpenBooks of its own, prepares documents, takes a snapshot with
 * content(), runs one step and compares the error, the snapshot and the findings of broken(). In
 * the two table tests a data slot supplies a scenario key and the test stages it; the second table
 * also measures balances and, where a row gives them, follows a way out after the refusal. The
 * last test runs 400 random steps on one set of books and checks after each that nothing is
 * broken. The setup has to be finished before the snapshot, or its own documents would count as
 * traces of the step.
 */
#include "openfixture.h"

#include <algorithm>
#include <functional>
#include <random>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Passed as the reason of the notes of lines and of one whole credit note. No expected error
// quotes it, so its wording can change, unlike the document numbers, dates and partner names that
// the messages repeat.
const QString Reason = QStringLiteral("корекция");

} // namespace

// Qt Test runs the private slots and pairs a slot with its data slot by name: faults() is called
// once for each row that faults_data() adds. Renaming one of a pair without the other leaves the
// test without its rows, and QFETCH then fails.
class TestOpenItems : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void reversals_data();
    void reversals();
    void randomSequences();
};

// The first column is the key looked up in the map of faults(); the row's title appears only in
// the test report. The second is the whole error text, compared exactly, and an empty one means
// that the step has to succeed. The dates in the texts follow from the setup: Day is 10.03.2026,
// so a reversal made five days later speaks of 15.03.2026.
void TestOpenItems::faults_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("error");

    // Begins with a space because it is appended to a sentence about the missing quantity or
    // value. Three rows share it.
    const QString soldOut = QStringLiteral(" Стоката вече е изписана; сторнирайте първо продажбата или изписването.");
    const QString paidFirst = QStringLiteral("По ФА 1 има осчетоводени плащания за 5,00 EUR. Сторнирайте първо "
                                             "плащанията, после документа.");
    // Shared by two rows that empty the invoice in different ways, one by another payment and one
    // by a storno. The refusal looks only at what is left, so both get the same text.
    const QString nothingLeft = QStringLiteral("Сумата 120,00 е по-голяма от остатъка по ФА 1 (0,00).");

    QTest::newRow("line smaller than its settlement")
        << "short line" << "Разплащанията по ред 1 са за 120,00 EUR, а редът е за 50,00 EUR.";
    QTest::newRow("line not on the receivable account")
        << "income line"
        << "Ред 1 не плаща вземането по ФА 1: плащането от клиента кредитира сметка 411, а редът е Дт 503 Кт 703.";
    QTest::newRow("refund in the wrong direction")
        << "refund" << "Ред 1 не плаща вземането по ФА 1: плащането от клиента кредитира сметка 411, а редът е Дт 411 Кт 503.";
    QTest::newRow("payable paid by crediting the supplier")
        << "payable credit"
        << "Ред 1 не плаща задължението по ФП F-1: плащането към доставчика дебитира сметка 401, а редът е Дт 503 Кт 401.";
    QTest::newRow("one line for two partners") << "two partners" << "Ред 1 е на друг контрагент, а ФА 1 е на Бета.";
    QTest::newRow("a line paying two invoices of one partner") << "two invoices" << "";
    QTest::newRow("second draft posted after the first paid all") << "second draft" << nothingLeft;
    QTest::newRow("draft posted after the invoice was reversed") << "reversed invoice" << nothingLeft;
    QTest::newRow("two rows of one draft for one item")
        << "two rows" << "Сумата 240,00 е по-голяма от остатъка по ФА 1 (120,00).";
    QTest::newRow("two rows for one item saved and posted at once")
        << "two rows at once" << "Сумата 240,00 е по-голяма от остатъка по ФА 1 (120,00).";
    QTest::newRow("storno of a paid invoice") << "storno paid" << paidFirst;
    QTest::newRow("credit note of a paid invoice") << "credit paid" << "";
    QTest::newRow("storno of a paid invoice once its payment is reversed") << "payment reversed" << "";
    QTest::newRow("storno of an invoice with a credit note")
        << "credited" << "Към ФА 1 има КИ 2. Сторнирайте първо известието, после документа.";
    QTest::newRow("full credit note of an invoice with a credit note")
        << "credited in full"
        << "Към ФА 1 има КИ 2. Сторнирайте първо известието, после издайте кредитното известие за цялата фактура.";
    QTest::newRow("storno of a purchase already sold")
        << "purchase sold" << QStringLiteral("Наличност на Кафе на зърна към 15.03.2026: 0 кг, а сторното изписва 10.") + soldOut;
    QTest::newRow("storno of a purchase partly sold") << "purchase partly sold" << "";
    QTest::newRow("storno of the later layer of a sold item")
        << "later layer"
        << QStringLiteral("Стойност на Кафе на зърна към 15.03.2026: 15,00 EUR, а сторното изписва 20,00 EUR.") + soldOut;
    QTest::newRow("storno of a return note whose goods were sold again")
        << "return note" << QStringLiteral("Наличност на Кафе на зърна към 15.03.2026: 0 кг, а сторното изписва 2.") + soldOut;
    QTest::newRow("sale dated before a later sale of the same goods")
        << "back-dated sale"
        << "Наличност на Кафе на зърна към 20.03.2026: 0 кг, а се продават 5. Заприходете стоката или изключете "
           "изписването при продажба от „Склад › Още“.";
    QTest::newRow("sale dated before the closing of the order that made the goods")
        << "before closing"
        << "След продажбата наличността на Смес към 12.03.2026 е 0 кг за 10,00 EUR: по-късна промяна на стойността "
           "остава без стока. Датирайте продажбата след нея.";
    // The thousands separator in the amounts is a no-break space, U+00A0. An ordinary space looks
    // the same here and would make the comparison fail.
    QTest::newRow("cash payment split into lines of one partner")
        << "cash split"
        << "Плащането в брой от 6\u00A0000,00 EUR достига ограничението от 5\u00A0112,92 EUR (Закон за ограничаване на "
           "плащанията в брой). Платете по банка или изключете контрола от „Банка и каса › Сметки и каси“.";
    QTest::newRow("cash lines of two partners") << "cash two partners" << "";
}

// Builds a map from scenario key to a function that prepares the books and returns the step under
// test. The whole map is made for each row, but only the chosen entry is called, so the others
// touch nothing. Splitting preparation from step lets the snapshot fall exactly between them.
void TestOpenItems::faults()
{
    QFETCH(QString, scenario);
    QFETCH(QString, error);
    // New books for each row, so numbering starts afresh and the expected texts can name ФА 1 or
    // КИ 2.
    OpenBooks b;
    DocumentService s = b.service();
    const QDate later = Day.addDays(5);
    using Step = std::function<OpResult()>;
    // Unwraps a setup result to its id. A setup step that fails aborts the whole run through
    // qFatal, because QVERIFY returns without a value and can't be used in a lambda that returns
    // an id; going on would blame the step under test for a broken setup.
    const auto ok = [](const OpResult &r) {
        if (!r.ok())
            qFatal("setup: %s", qPrintable(r.error));
        return r.id;
    };

    // Each scenario prepares the books and gives the step under test.
    const std::map<QString, std::function<Step()>> scenarios = {
        {QStringLiteral("short line"),
         [&]() -> Step {
             // The id is captured by value in the returned step, because this local is gone once
             // the preparing function returns; b, s and later belong to faults() and can stay
             // references. The 100,00 of the sale carry 20 % VAT, so 120,00 are owed and settled
             // here while the line pays only 50,00.
             const qint64 sale = b.sale(10000);
             return [&, sale] { return b.bank({OpenBooks::line("503", "411", 5000)}, {settle(sale, 12000)}); };
         }},
        {QStringLiteral("income line"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // The last argument false saves a draft only. The refusal is expected already at that
             // point, so the accounts of a settled line are checked on saving and not left for the
             // posting.
             return [&, sale] { return b.bank({OpenBooks::line("503", "703", 12000)}, {settle(sale, 12000)}, false); };
         }},
        {QStringLiteral("refund"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // The accounts are those of a payment from the customer with the sides swapped: 411
             // is debited, which would raise the receivable instead of settling it.
             return [&, sale] { return b.bank({OpenBooks::line("411", "503", 12000)}, {settle(sale, 12000)}); };
         }},
        {QStringLiteral("payable credit"),
         [&]() -> Step {
             const qint64 bill = ok(s.save(PostBooks::single("ФП", b.bgWithVat, "602", 10000, "F-1"), true));
             // The mirror of the refund on the supplier's side. A payable is settled by debiting
             // 401, and this line credits it.
             return [&, bill] { return b.bank({OpenBooks::line("503", "401", 12000)}, {settle(bill, 12000)}); };
         }},
        {QStringLiteral("two partners"),
         [&]() -> Step {
             const qint64 first = b.sale(10000);
             const qint64 second = b.sale(10000, b.bgWithVat);
             return [&, first, second] {
                 // The amount agrees, 120,00 + 120,00 = 240,00, so the partner is the only thing
                 // wrong: the second sale belongs to another one, and one line can stand for a
                 // single partner.
                 return b.bank({OpenBooks::line("503", "411", 24000)}, {settle(first, 12000), settle(second, 12000)});
             };
         }},
        {QStringLiteral("two invoices"),
         [&]() -> Step {
             const qint64 first = b.sale(10000);
             const qint64 second = b.sale(5000);
             return [&, first, second] {
                 // One line may settle several items of one partner as long as the sums agree:
                 // 120,00 for the first sale and 50,00 + 20 % = 60,00 for the second make the
                 // 180,00 of the line.
                 return b.bank({OpenBooks::line("503", "411", 18000)}, {settle(first, 12000), settle(second, 6000)});
             };
         }},
        {QStringLiteral("second draft"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // Both drafts for the full 120,00 are accepted, since a draft takes nothing from the
             // open item. Posting the first leaves 0,00, and the second has to be measured again
             // when it is posted, not against what was open when it was saved.
             const qint64 one = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
             const qint64 two = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
             ok(s.post(one));
             return [&, two] { return s.post(two); };
         }},
        {QStringLiteral("reversed invoice"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             const qint64 draft = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
             // The draft was valid when saved; the storno then empties the item under it. It goes
             // through because a draft, unlike a posted payment, doesn't stand in the way of
             // reversing the invoice.
             ok(s.storno(sale, later));
             return [&, draft] { return s.post(draft); };
         }},
        {QStringLiteral("two rows"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             const qint64 draft = ok(b.bank({OpenBooks::line("503", "411", 12000), OpenBooks::line("503", "411", 12000)},
                                            {settle(sale, 12000, 1), settle(sale, 12000, 2)}, false));
             return [&, draft] { return s.post(draft); };
         }},
        {QStringLiteral("two rows at once"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             return [&, sale] {
                 // The same two rows in a single call, with no draft in between: saving and
                 // posting at once must add them up as well.
                 return b.bank({OpenBooks::line("503", "411", 12000), OpenBooks::line("503", "411", 12000)},
                               {settle(sale, 12000, 1), settle(sale, 12000, 2)});
             };
         }},
        {QStringLiteral("storno paid"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // A payment of 5,00 out of 120,00 is enough to block the storno: any posted part
             // counts, and the message gives the sum paid.
             ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)}));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credit paid"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // The same books as for the refused storno, but a whole credit note is accepted: the
             // invoice stays in place and the note stands beside it, so the payment keeps the
             // document it settled.
             ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)}));
             return [&, sale] { return s.creditNote(sale, later, QStringLiteral("Грешка във фактурата")); };
         }},
        {QStringLiteral("payment reversed"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // The inner call posts the payment and hands its id to the storno. With the payment
             // reversed nothing is paid any more, and the invoice can be reversed on the same day.
             ok(s.storno(ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)})), later));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credited"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             // The price is in millionths, so 10'000'000 is 10,00, and the quantity 1'000'000 is
             // one. A note of a small part of the invoice is enough to block the storno, which
             // would otherwise credit that part a second time.
             ok(s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)}, Reason));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credited in full"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)}, Reason));
             // The other way to take back the whole invoice. It meets the same obstacle as the
             // storno but gets its own ending of the message, since the next thing to do is a
             // credit note and not a storno.
             return [&, sale] { return s.creditNote(sale, later, QStringLiteral("Грешка във фактурата")); };
         }},
        {QStringLiteral("purchase sold"),
         [&]() -> Step {
             const qint64 bill = ok(b.purchase(10, 600, QStringLiteral("F-1")));
             // Takes all 10 of the purchase out of stock, so a storno of it would have to write
             // off 10 where 0 are left.
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("purchase partly sold"),
         [&]() -> Step {
             ok(b.purchase(10, 600, QStringLiteral("F-1")));
             // 10 + 4 at 6,00 are 84,00; the sale of 10 takes 60,00 and leaves 4 for 24,00,
             // exactly what this second purchase brought. Its storno empties quantity and value
             // together, so it is allowed although goods of the item were sold.
             const qint64 bill = ok(b.purchase(4, 600, QStringLiteral("F-2")));
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("later layer"),
         [&]() -> Step {
             ok(b.purchase(10, 100, QStringLiteral("F-1")));
             // Here the quantity suffices and the value doesn't. 10 at 1,00 and 10 at 2,00 are
             // 30,00, an average of 1,50; the sale of 10 takes 15,00 and leaves 10 for 15,00. The
             // storno would write off this purchase's 10 for 20,00.
             const qint64 bill = ok(b.purchase(10, 200, QStringLiteral("F-2")));
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("return note"),
         [&]() -> Step {
             ok(b.purchase(10, 600, QStringLiteral("F-1")));
             const qint64 sale = ok(b.goodsSale(10));
             // The note brings 2 back after all 10 were sold, and the next sale takes them again.
             // Reversing the note would write those 2 off a second time with 0 in stock.
             const qint64 note = ok(s.creditNoteLines(sale, Day, {OpenBooks::coffee(b.goods, 2, 1250)}, Reason));
             ok(b.goodsSale(2));
             return [&, note] { return s.storno(note, later); };
         }},
        {QStringLiteral("back-dated sale"),
         [&]() -> Step {
             // On 10 March there are 10 in stock, enough for the 5 to be sold. They are already
             // promised to the sale of 20 March, though, so stock has to be checked on the later
             // dates too; the message therefore names the 20th and not the day of the new sale.
             ok(b.purchase(10, 600, QStringLiteral("F-1"), QDate(2026, 3, 1)));
             ok(b.goodsSale(10, QDate(2026, 3, 20)));
             return [&] { return b.goodsSale(5, QDate(2026, 3, 10)); };
         }},
        {QStringLiteral("before closing"),
         [&]() -> Step {
             // 2 at 15,50 make one product at 31,00. The completion on Day leaves the order open;
             // the 10,00 of labour and the closing come two days later and raise the product's
             // value on that day. A sale dated in between would take the product at 31,00 and
             // leave 0 in stock with a value of 10,00.
             ok(b.purchase(2, 1550, QStringLiteral("F-1")));
             const qint64 order = ok(b.production().start(b.recipe, Day, 1000, 1, Wip, {}));
             ok(b.production().issueMaterials(order, Day, {}));
             ok(b.production().complete(order, Day, 1000, false, {}, QDate()));
             ok(b.production().chargeCost(order, Day.addDays(2), QStringLiteral("Труд"), Money{1000},
                                          QStringLiteral("602")));
             // The quantity 0 with true closes the order without adding a product; the closing
             // only passes on the cost charged since the completion.
             ok(b.production().complete(order, Day.addDays(2), 0, true, {}, QDate()));
             return [&] {
                 DocumentInput in = invoice(b.bgPlain, {OpenBooks::coffee(b.product, 1, 4000)}, Day.addDays(1));
                 in.typeCode = QStringLiteral("ФА");
                 return s.save(in, true);
             };
         }},
        {QStringLiteral("cash split"),
         [&]() -> Step {
             return [&] {
                 DocumentInput in;
                 in.typeCode = QStringLiteral("ПКО");
                 in.date = Day;
                 in.partnerId = b.bgPlain;
                 // Each line of 3 000,00 is below the limit of 5 112,92, the sum of 6 000,00
                 // isn't. The lines name no partner of their own, so both count for the partner of
                 // the document and have to be added up.
                 return s.saveLines(in, {OpenBooks::line("501", "703", 300000), OpenBooks::line("501", "703", 300000)},
                                    true);
             };
         }},
        {QStringLiteral("cash two partners"),
         [&]() -> Step {
             return [&] {
                 DocumentInput in;
                 in.typeCode = QStringLiteral("ПКО");
                 in.date = Day;
                 // The partner now stands on each line and not on the document. The same two
                 // amounts are 3 000,00 for each of two partners, each below the limit, so the
                 // document passes.
                 EntryLine first = OpenBooks::line("501", "703", 300000);
                 first.partnerId = b.bgPlain;
                 EntryLine second = OpenBooks::line("501", "703", 300000);
                 second.partnerId = b.bgWithVat;
                 return s.saveLines(in, {first, second}, true);
             };
         }},
    };

    // Looks the scenario up and prepares it in one go. A key that isn't in the map makes at()
    // throw, so a misspelt row can't pass unnoticed.
    const Step step = scenarios.at(scenario)();
    // Taken after the preparation and before the step, so that a difference can come only from the
    // step.
    const QString before = b.content();
    const OpResult result = step();
    // Compared first, since the next check depends on which outcome was expected: a step that
    // should succeed is meant to change the books.
    QCOMPARE(result.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before); // a refusal leaves nothing behind
    // Holds for both outcomes: an accepted step must leave consistent books as well.
    QCOMPARE(b.broken(), QString());
}

// Adds to the fault table what the accounts hold. The figures are in cents, debit positive and
// credit negative, so 411=107143 is a receivable of 1 071,43 and 724=-4579 an income of 45,79. The
// first string is checked after the step; a second one, if given, makes reversals() run the way
// out and is checked after it. The leading word of a string is a label and is not measured.
void TestOpenItems::reversals_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("figures"); // after the step and, on a refusal, after the way out it names

    // 1 200,00 USD at 1,17 are 1 025,64 EUR (854,70 + 170,94); at 1,12 they are 1 071,43: 45,79 more.
    const QString revalued = QStringLiteral("ФА 1 е преоценена с МО 1 от 30.11.2026. Сторнирайте първо преоценката, "
                                            "после документа, и преоценете отново.");
    // After the way out the accounts are at nought: the revaluation's storno takes the 45,79 off
    // 411, which brings it back to 1 025,64, and the invoice's storno takes the rest.
    QTest::newRow("storno of a revalued currency invoice")
        << "revalued storno" << revalued
        << QStringList{"before 411=107143 724=-4579", "after 411=0 724=0 702=0 4532=0"};
    QTest::newRow("full credit note of a revalued currency invoice")
        << "revalued credit" << revalued
        << QStringList{"before 411=107143 724=-4579", "after 411=0 724=0 702=0 4532=0"};
    // Paid on 02.12 at 1,15: 1 200,00 USD are 1 043,48 EUR against the 1 071,43 carried, a loss of 27,95; half of it,
    // 600,00 USD, are 521,74 against 1 071,43 × 600 / 1 200 = 535,72 carried (535,715 rounded up), a loss of 13,98.
    // Revalued again on 31.12 at 1,15: 1 043,48 − 1 071,43 = −27,95.
    const QString paidAfter = QStringLiteral("След преоценката БИ 1 от 02.12.2026 отчита ФА 1 по преоценената "
                                             "стойност. Сторнирайте първо БИ 1, после преоценката.");
    // With the payment and the revaluation both reversed, 411 is back at the 1 025,64 of the
    // invoice, and the loss and the money in the bank are gone.
    QTest::newRow("storno of a revaluation whose item was paid after it")
        << "revaluation paid" << paidAfter
        << QStringList{"before 411=0 724=-4579 624=2795 504=104348", "after 411=102564 724=0 624=0 504=0"};
    // Half of the receivable is left: 1 071,43 − 535,72 = 535,71. The payment takes the rounded-up
    // half, so the remaining cent difference stays with the open part and the two still add up to
    // the whole.
    QTest::newRow("storno of a revaluation whose item was partly paid after it")
        << "revaluation part paid" << paidAfter
        << QStringList{"before 411=53571 724=-4579 624=1398 504=52174", "after 411=102564 724=0 624=0 504=0"};
    // The payment saved before the revaluation as a draft that paid nothing, and matched to ФА 1 only after it, was
    // posted after it: at 1,15 it takes the 1 071,43 carried, as above.
    QTest::newRow("storno of a revaluation whose item an older draft paid after it")
        << "revaluation paid by draft" << paidAfter
        << QStringList{"before 411=0 724=-4579 624=2795 504=104348", "after 411=102564 724=0 624=0 504=0"};
    // The draft of the revaluation keeps 45,79 on the 1 200,00 USD open when it was made. Half paid after that at
    // 1,15: 521,74 against the 512,82 carried, a gain of 8,92. Paid on 02.12, after the revaluation's day, the payment
    // is reversed, the revaluation posted and the half paid again against 535,72 carried, as above: a loss of 13,98.
    QTest::newRow("posting of a revaluation's draft whose item was paid after its day")
        << "revaluation posted late"
        << "След като преоценката е направена, ФА 1 се промени с БИ 1 от 02.12.2026, след датата на преоценката. "
           "Сторнирайте първо БИ 1, осчетоводете преоценката и въведете БИ 1 отново."
        << QStringList{"before 411=51282 724=-892 504=52174", "after 411=53571 724=-4579 624=1398 504=52174"};
    // Paid on 30.11, the revaluation's day, it is made again: the 600,00 USD left are 535,71 at 1,12 against the
    // 512,82 carried, 22,89; the 600,00 USD in the bank, 521,74 carried, are 535,71: 13,97.
    QTest::newRow("posting of a revaluation's draft whose item was paid on its day after it was made")
        << "revaluation posted late on its day"
        << "След като преоценката е направена, ФА 1 се промени (плащане, известие или сторно): разликата в черновата "
           "вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката отново."
        << QStringList{"before 411=51282 724=-892 504=52174", "after 411=53571 724=-4578 504=53571"};
    // A payment saved as a draft while the revaluation was one keeps the 1 025,64 carried then; posted after the
    // revaluation it would leave the 45,79 on an item settled in USD. Made again it takes the 1 071,43 (535,72 for
    // half), as above.
    QTest::newRow("posting of a payment drafted before the revaluation was posted")
        << "revaluation before a draft payment"
        << "Преоценката на ФА 1 се промени, след като плащането е записано: за 1\u00A0200,00 USD то закрива "
           "1\u00A0025,64 EUR, а по преоценената стойност те са 1\u00A0071,43 EUR. Изтрийте черновата от „Операции“ и "
           "направете плащането отново, за да вземе преоценената стойност."
        << QStringList{"before 411=107143 724=-4579 504=0", "after 411=0 724=-4579 624=2795 504=104348"};
    // Half of the 1 200,00 USD: 1 025,64 / 2 = 512,82 in the draft against 535,72 at the revalued
    // amount. After the way out 1 071,43 − 535,72 = 535,71 remain on 411.
    QTest::newRow("posting of a part payment drafted before the revaluation was posted")
        << "revaluation before a draft part payment"
        << "Преоценката на ФА 1 се промени, след като плащането е записано: за 600,00 USD то закрива 512,82 EUR, а по "
           "преоценената стойност те са 535,72 EUR. Изтрийте черновата от „Операции“ и направете плащането отново, "
           "за да вземе преоценената стойност."
        << QStringList{"before 411=107143 724=-4579 504=0", "after 411=53571 724=-4579 624=1398 504=52174"};
    QTest::newRow("storno of a revaluation revalued again")
        << "revaluation revalued"
        << "След преоценката МО 2 от 31.12.2026 отчита ФА 1 по преоценената стойност. Сторнирайте първо МО 2, после "
           "преоценката."
        << QStringList{"before 411=104348 724=-4579 624=2795", "after 411=102564 724=0 624=0"};
    // A note of lines of 1 000,00 USD + 20 % at the invoice's 1,17 takes 854,70 + 170,94: the whole 1 200,00 USD; of
    // 500,00 USD + 20 % it takes 427,35 + 85,47 = 512,82 and the 600,00 USD left after the payment of half.
    QTest::newRow("credit note of all the lines of a revalued currency invoice")
        << "lines note"
        << "ФА 1 е преоценена с МО 1 от 30.11.2026. Сторнирайте първо преоценката, после издайте известието, и "
           "преоценете отново."
        << QStringList{"before 411=107143 724=-4579", "after 411=0 724=0 702=0 4532=0"};
    // The message names only the revaluation, but that one can't be reversed while a later payment
    // relies on it, so the way out reverses the payment too. That is why 504 ends at 0 and 411 at
    // 1 025,64 − 512,82 = 512,82, the half which the note didn't credit.
    QTest::newRow("credit note of the lines left after a payment of a revalued invoice")
        << "lines note part paid"
        << "ФА 1 е преоценена с МО 1 от 30.11.2026. Сторнирайте първо преоценката, после издайте известието, и "
           "преоценете отново."
        << QStringList{"before 411=53571 724=-4579 624=1398",
                       "after 411=51282 724=0 624=0 504=0 702=-42735 4532=-8547"};
    // Paid in full at 1,15, the item holds nothing: the note of 600,00 USD (512,82) stands as the partner's credit.
    QTest::newRow("credit note of a revalued invoice paid in full")
        << "lines note paid" << ""
        << QStringList{"after 411=-51282 724=-4579 624=2795 504=104348 702=-42735 4532=-8547"};
    // The note of the whole invoice credits it at its 1,17: 1 025,64 (854,70 + 170,94). Paid in full, the item holds
    // nothing and the 1 025,64 stand as the partner's credit, as after the note of all its lines; paid in half, the
    // 600,00 USD still open carry the revaluation's difference.
    QTest::newRow("whole credit note of a revalued invoice paid in full")
        << "whole note paid" << ""
        << QStringList{"after 411=-102564 724=-4579 624=2795 504=104348 702=0 4532=0"};
    // Unlike the full payment above, the open half still carries a part of the 45,79. The way out
    // takes payment and revaluation back, and the note then clears the whole invoice.
    QTest::newRow("whole credit note of a revalued invoice paid in half")
        << "whole note part paid" << revalued
        << QStringList{"before 411=53571 724=-4579 624=1398 504=52174",
                       "after 411=0 724=0 624=0 504=0 702=0 4532=0"};
    // The purchase's 1 200,00 USD owed are 1 071,43 EUR at 1,12: 45,79 more owed.
    QTest::newRow("supplier's credit note of the whole of a revalued purchase")
        << "lines note purchase"
        << "ФП F-1 е преоценена с МО 1 от 30.11.2026. Сторнирайте първо преоценката, после въведете известието, и "
           "преоценете отново."
        << QStringList{"before 401=-107143 624=4579", "after 401=0 624=0 602=0 4531=0"};
    // 2 кг of coffee at 15,50 go into one Смес: the closed order gave 31,00.
    QTest::newRow("storno of the completion of a closed order")
        << "completion"
        << "СР 2 е документ на производствена поръчка ПП-2026-0001 и не се сторнира: поръчката е приключена и не се "
           "отваря отново. Поправете с нов складов документ или мемориален ордер."
        << QStringList{"before 309=0 303=3100 304=0 order=done/1/3100"};
    // 31,00 of coffee and 10,00 of labour stand on 309 as work in progress, and the order has
    // given nothing yet, hence open/0/0. There is no second string, because the message points to
    // new documents and not to a reversal.
    QTest::newRow("storno of a labour order of an open order")
        << "labour"
        << "МО 1 е документ на производствена поръчка ПП-2026-0001 и не се сторнира: поправете поръчката със следващите "
           "ѝ документи (изписване, разход или готова продукция), а стоката — с нов складов документ."
        << QStringList{"before 309=4100 602=-1000 order=open/0/0"};
    // 2 кг of coffee at 15,50 make one Смес at 31,00, sold for 40,00 + 8,00 VAT at that cost; 10,00 of labour charged
    // after the sale reaches it when the order closes, 41,00 in all. Taken back, the Смес comes back at 41,00 and the
    // sale's income, cost and VAT go to nought.
    const QStringList costAfterSale{"after 303=4100 702=0 309=0 411=0 4532=0 order=done/1/4100"};
    // The same figures are expected from the credit note and from the storno below: both have to
    // return the product at its present 41,00, not at the 31,00 that the sale was first posted
    // with.
    QTest::newRow("whole credit note of a sale whose cost grew after it")
        << "cost after sale by credit" << "" << costAfterSale;
    QTest::newRow("storno of a sale whose cost grew after it") << "cost after sale by storno" << "" << costAfterSale;
    // 5 000,00 at 50 % a year: 208,33 a month.
    QTest::newRow("storno of the purchase of a fixed asset")
        << "asset"
        << "След сторното по сметка 204 остават 0,00 EUR, а активите по нея в регистъра (ДА-F-1) са за 5\u00A0000,00 EUR. "
           "Активът остава, докато е в регистъра: осчетоводете първо покупката, която го заменя, после сторнирайте ФП F-1."
        << QStringList{"before 204=500000 241=-20833 603=20833", "after 204=500000 401=-600000"};
    // 5 000,00 of the purchase and 1 000,00 added by the revaluation are 6 000,00 on 204. The
    // document belongs to an event in the register, which would remain if the entries alone were
    // taken back.
    QTest::newRow("storno of the revaluation of a fixed asset")
        << "asset revaluation"
        << "МО 1 е документ на събитие „Преоценка“ на актив ДА-F-1 и не се сторнира: събитието остава в регистъра. "
           "Поправете го с ново събитие на актива."
        << QStringList{"before 204=600000 112=-100000"};
    // 2 at 10,00 and 2 at 30,00; 2 sold at the average 20,00 each take 40,00.
    QTest::newRow("storno of a purchase partly sold at average cost")
        << "average"
        << "След сторното наличността на Кафе на зърна към 12.03.2026 е 0 кг за 20,00 EUR: количеството и стойността не "
           "се изчерпват заедно, защото изписаното е оценено със стойността на тази доставка. Стоката вече е изписана; "
           "сторнирайте първо продажбата или изписването."
        << QStringList{"before 304=4000 coffee=2000/4000", "after 304=6000 coffee=2000/6000"};
    // 10,00 of input VAT declared in November, 20,00 dated in November after it was filed and declared in December.
    QTest::newRow("purchase dated in a filed month")
        << "filed month" << ""
        << QStringList{"vat 2026-11=1000/1000 2026-12=2000/2000"};
}

// Stages the scenario in a chain of branches that fill step and, where the table gives a second
// string, wayOut. The branches match by parts of the scenario's name, so a new name has to be
// checked against the conditions above its own: the first that fits wins. Ids and dates made
// inside a branch are captured by value, as they are gone when the step runs below.
void TestOpenItems::reversals()
{
    QFETCH(QString, scenario);
    QFETCH(QString, error);
    QFETCH(QStringList, figures);
    OpenBooks b;
    DocumentService s = b.service();
    ProductionService p = b.production();
    // As in faults(): a setup step that fails ends the run, so that the error compared below can
    // come only from the step under test.
    const auto ok = [](const OpResult &r) {
        if (!r.ok())
            qFatal("setup: %s", qPrintable(r.error));
        return r.id;
    };
    const QDate november(2026, 11, 10);
    const QDate end(2026, 11, 30);
    const QDate december(2026, 12, 2);
    // Quantity in thousandths and value in cents of an item's posted moves, such as 2000/4000 for
    // 2 кг worth 40,00. The join leaves out the moves of documents that aren't posted, and
    // COALESCE gives 0 where there are no moves and SUM would be null.
    const auto stockOf = [&](qint64 item) {
        const qint64 quantity = b.count(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0) FROM stock_moves m JOIN "
                                                       "documents d ON d.id = m.document_id WHERE m.item_id = ? AND "
                                                       "d.status = 'posted'"),
                                        {item});
        const qint64 value = b.count(QStringLiteral("SELECT COALESCE(SUM(m.value_cents), 0) FROM stock_moves m JOIN "
                                                    "documents d ON d.id = m.document_id WHERE m.item_id = ? AND "
                                                    "d.status = 'posted'"),
                                     {item});
        return QStringLiteral("%1/%2").arg(quantity).arg(value);
    };
    // "label key=value ...": accounts by code, the stock of the coffee, the one order, the VAT check by month.
    const auto measure = [&](const QString &wanted) {
        // Reads from the expected string only the label and the keys, measures each key and writes
        // the same string with the measured values. The caller compares the two as text, so one
        // comparison covers all the keys and a failure shows them side by side. The parts must be
        // separated by exactly one space.
        QStringList parts = wanted.split(QLatin1Char(' '));
        QStringList out{parts.takeFirst()};
        for (const QString &part : std::as_const(parts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0);
            QString value;
            if (key == QLatin1String("coffee")) {
                value = stockOf(b.goods);
            } else if (key == QLatin1String("order")) {
                // The scenarios with this key start a single order, so the first one is meant. The
                // argument false takes in closed orders, which the figures with done need.
                const ProductionOrder o = p.orders(false).value(0);
                value = QStringLiteral("%1/%2/%3")
                            .arg(o.done ? "done" : "open")
                            .arg(o.producedQtyMilli / 1000)
                            .arg(o.outputCents);
            } else if (key.startsWith(QLatin1String("20")) && key.contains(QLatin1Char('-'))) {
                // For keys such as 2026-11. An account like 204 begins with 20 too, but it has no
                // dash and so goes to ledger() below. The two values are the input VAT by the VAT
                // ledger and by the account, which should agree.
                const VatCheck c = b.vat().check(key.left(4).toInt(), key.mid(5).toInt());
                value = QStringLiteral("%1/%2").arg(c.ledgerCredit.cents).arg(c.accountCredit.cents);
            } else {
                value = QString::number(b.ledger(key));
            }
            out << key + QLatin1Char('=') + value;
        }
        return out.join(QLatin1Char(' '));
    };

    using Step = std::function<OpResult()>;
    Step step;
    // Stays empty in the scenarios without a second string. Calling it then would throw, so a row
    // may give a second string only if its branch sets this.
    Step wayOut; // what the refusal says to do first, then the step again
    // Fits the two scenarios beginning with "revalued", not those beginning with "revaluation",
    // which go to the next branch.
    if (scenario.startsWith(QLatin1String("revalued"))) {
        const qint64 sale = ok(b.fxSale(100000, 1'170'000, november));
        const qint64 revaluation = ok(b.revalue(end, 1'120'000));
        const bool credit = scenario.endsWith(QLatin1String("credit"));
        step = [&, sale, credit] { return credit ? s.creditNote(sale, december, QStringLiteral("Грешка във фактурата")) : s.storno(sale, december); };
        // Takes a copy of step, so step has to be assigned before this line; the other way round
        // an empty function would be copied.
        wayOut = [&, revaluation, step, end] {
            ok(s.storno(revaluation, end));
            return step();
        };
    } else if (scenario.startsWith(QLatin1String("revaluation ")) || scenario.contains(QLatin1String(" note"))) {
        // This branch serves all the scenarios that start with "revaluation " and all the notes.
        // They differ in four things set below: whether the revaluation is posted, how much is
        // paid, on which day, and what is tried at the end.
        const bool purchase = scenario.endsWith(QLatin1String("purchase"));
        const qint64 invoice =
            ok(purchase ? b.fxPurchase(100000, 1'170'000, november) : b.fxSale(100000, 1'170'000, november));
        // 1 200,00 USD received at 1,15: 1 043,48 EUR.
        EntryLine received = OpenBooks::line("504", "411", 104348);
        received.currency = QStringLiteral("USD");
        received.fxAmount = Money{120000};
        received.fxRate = Decimal{1'150'000};
        received.partnerId = b.bgPlain;
        // The rest of the receivable at the revalued amount: 1 043,48 received and 27,95 lost make
        // the 1 071,43 that the item carries.
        EntryLine loss = OpenBooks::line("624", "411", 2795);
        loss.partnerId = b.bgPlain;
        const bool drafted = scenario == QLatin1String("revaluation paid by draft");
        // Has to be saved before the revaluation is made. Without settlements it pays nothing yet,
        // so the revaluation sees the invoice as fully open.
        const qint64 older = drafted ? ok(b.bank({received}, {}, false, december)) : 0;
        const bool late = scenario.startsWith(QLatin1String("revaluation posted late"));
        const bool draftPaid = scenario.startsWith(QLatin1String("revaluation before a draft"));
        // Left as a draft in the two groups of scenarios where the order of posting is the point:
        // a payment comes between making and posting the revaluation, or a payment is drafted
        // before the revaluation is posted.
        const qint64 revaluation = ok(b.revalue(end, 1'120'000, !late && !draftPaid));
        const qint64 usd = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE currency = 'USD'"));
        // In cents of USD, chosen by the end of the name. The order of the tests matters: "part
        // paid" also ends with "paid", and "part payment" is one of the drafts tested last, so the
        // halves must be asked for before the full amounts. "revaluation paid by draft" gets 0
        // here, since its payment is entered by hand further down.
        const qint64 paidUsd = scenario.endsWith(QLatin1String("part paid")) ? 60000
                               : scenario.endsWith(QLatin1String("paid")) ? 120000
                               : late || scenario.endsWith(QLatin1String("part payment")) ? 60000
                               : draftPaid                                                 ? 120000
                                                                                           : 0;
        const QDate paidOn = scenario.endsWith(QLatin1String("on its day")) ? end : december;
        // Pays at 1,15 and leaves the accounting to the service: pay() works out the euro amount
        // and the loss or gain itself. It is kept as a function because a way out pays again after
        // the revaluation has changed what the item carries.
        const auto pay = [&, invoice, usd, paidUsd, paidOn](bool post) {
            return b.currencies().pay(QStringLiteral("doc:%1").arg(invoice), paidOn, usd, Money{paidUsd},
                                      Decimal{1'150'000}, post, std::nullopt);
        };
        qint64 later = 0;
        if (draftPaid) {
            // The payment is drafted while the item still carries 1 025,64, then the revaluation
            // is posted over it. In the other order the draft would already hold the revalued
            // amount and nothing would be refused.
            later = ok(pay(false));
            ok(s.post(revaluation));
        } else if (drafted) {
            DocumentInput in;
            // With the id set, the lines and the settlement replace those of the older draft. The
            // document is thus older than the revaluation although it pays the item after it, so
            // its age can't be used to tell whether it relied on the revalued amount.
            in.id = older;
            in.typeCode = QStringLiteral("БИ");
            in.date = december;
            in.settlements = {SettlementInput{1, QStringLiteral("doc:%1").arg(invoice), Money{107143}, Money{120000}}};
            later = ok(s.saveLines(in, {received, loss}, true));
        } else if (paidUsd > 0) {
            later = ok(pay(true));
        } else if (scenario == QLatin1String("revaluation revalued")) {
            later = ok(b.revalue(QDate(2026, 12, 31), 1'150'000));
        }
        // Late enough to follow the payment of 2 December and to reverse the second revaluation on
        // its own day.
        const QDate day(2026, 12, 31);
        if (draftPaid) {
            step = [&, later] { return s.post(later); };
            wayOut = [&, later, pay] {
                // The draft holds the euro amount of its making and isn't recalculated, so it is
                // deleted and the payment made anew, this time posted at once.
                ok(s.deleteDraft(later));
                return pay(true);
            };
        } else if (late && paidOn == end) {
            step = [&, revaluation] { return s.post(revaluation); };
            wayOut = [&, revaluation, end] {
                ok(s.deleteDraft(revaluation));
                return b.revalue(end, 1'120'000);
            };
        } else if (late) {
            step = [&, revaluation] { return s.post(revaluation); };
            // The order is that of the message: the payment goes first, so that the item is as
            // open as when the draft was made, then the draft is posted, and the payment made
            // again now takes 535,72 instead of 512,82.
            wayOut = [&, revaluation, later, pay] {
                ok(s.storno(later, december));
                ok(s.post(revaluation));
                return pay(true);
            };
        } else if (scenario.startsWith(QLatin1String("revaluation "))) {
            // A revaluation is reversed on its own day.
            step = [&, revaluation, end] { return s.storno(revaluation, end); };
            wayOut = [&, revaluation, later, day, end] {
                ok(s.storno(later, day));
                return s.storno(revaluation, end);
            };
        } else {
            // The base of all the lines, or after the payment of half, of those of the half left, in cents of USD.
            const qint64 noted = paidUsd > 0 ? 50000 : 100000;
            const bool whole = scenario.startsWith(QLatin1String("whole"));
            step = [&, purchase, whole, invoice, noted, day]() -> OpResult {
                // Three ways to the same kind of note: a credit note of the whole invoice, a
                // supplier's note recorded against the purchase, and a note of lines of one's own.
                if (whole)
                    return s.creditNote(invoice, day, QStringLiteral("Грешка във фактурата"));
                if (purchase) {
                    ReceivedNote n;
                    n.number = QStringLiteral("К-1");
                    n.issued = n.received = day;
                    n.base = Money{noted};
                    n.reason = QStringLiteral("Върната стока");
                    return s.receivedNote(invoice, n);
                }
                // From cents to the millionths in which a line's price is given: 50000 cents ×
                // 10'000 are 500'000'000, that is 500,00 USD for a quantity of one.
                DocLine line = goodsLine(QStringLiteral("Машина"), 1'000'000, noted * 10'000);
                line.account = QStringLiteral("702");
                return s.creditNoteLines(invoice, day, {line}, QStringLiteral("Върната стока"));
            };
            // From the latest document back: the payment, if there was one, relies on the revalued
            // amount and would block the revaluation's storno. The note is then the same step as
            // before, tried on the invoice at its own rate.
            wayOut = [&, revaluation, later, day, end, step] {
                if (later > 0)
                    ok(s.storno(later, day));
                ok(s.storno(revaluation, end));
                return step();
            };
        }
    } else if (scenario == QLatin1String("completion") || scenario == QLatin1String("labour")) {
        ok(b.purchase(2, 1550, QStringLiteral("F-1")));
        const qint64 order = ok(p.start(b.recipe, Day, 1000, 1, Wip, {}));
        ok(p.issueMaterials(order, Day, {}));
        // The completion also closes the order, while the labour leaves it open. Either way the
        // document belongs to the order and is refused, but with a different explanation.
        const qint64 doc = scenario == QLatin1String("labour")
            ? ok(p.chargeCost(order, Day, QStringLiteral("Труд"), Money{1000}, QStringLiteral("602")))
            : ok(p.complete(order, Day, 1000, true, {}, QDate()));
        step = [&, doc] { return s.storno(doc, Day); };
    } else if (scenario.startsWith(QLatin1String("cost after sale"))) {
        ok(b.purchase(2, 1550, QStringLiteral("F-1")));
        const qint64 order = ok(p.start(b.recipe, Day, 1000, 1, Wip, {}));
        ok(p.issueMaterials(order, Day, {}));
        ok(p.complete(order, Day, 1000, false, {}, QDate()));
        // Entered before the labour is charged, which is the difference from "before closing" in
        // faults(): there the closing was already posted and the sale was refused, here the sale
        // is accepted at 31,00 and the closing has to pass the 10,00 on to it.
        DocumentInput in = invoice(b.bgPlain, {OpenBooks::coffee(b.product, 1, 4000)}, Day.addDays(1));
        in.typeCode = QStringLiteral("ФА");
        const qint64 sale = ok(s.save(in, true));
        ok(p.chargeCost(order, Day.addDays(2), QStringLiteral("Труд"), Money{1000}, QStringLiteral("602")));
        ok(p.complete(order, Day.addDays(2), 0, true, {}, QDate()));
        if (scenario.endsWith(QLatin1String("storno")))
            step = [&, sale] { return s.storno(sale, Day.addDays(3)); };
        else
            step = [&, sale] { return s.creditNote(sale, Day.addDays(3), Reason); };
    } else if (scenario == QLatin1String("asset")) {
        const qint64 bill = ok(b.assetPurchase(500000, QStringLiteral("F-1"), QDate(2026, 3, 2)));
        ok(b.assets().accrue(2026, 4, true));
        step = [&, bill] { return s.storno(bill, Day.addDays(30)); };
        // The replacement is posted first, so that 204 holds 10 000,00 when the old purchase is
        // reversed and 5 000,00 after it, which covers the asset in the register. Reversing first
        // would leave 0,00 and be refused again. The 6 000,00 on 401 are the new purchase with its
        // VAT.
        wayOut = [&, bill] {
            DocumentInput in = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("204"), 500000,
                                                 QStringLiteral("F-2"));
            in.date = Day.addDays(30);
            ok(s.save(in, true));
            return s.storno(bill, Day.addDays(30));
        };
    } else if (scenario == QLatin1String("asset revaluation")) {
        ok(b.assetPurchase(500000, QStringLiteral("F-1"), QDate(2026, 3, 2)));
        const qint64 asset = b.assets().assets().value(0).id;
        const qint64 doc = ok(b.assetLife().revalue(asset, Day, Money{100000}, QStringLiteral("112"), true));
        step = [&, doc] { return s.storno(doc, Day); };
    } else if (scenario == QLatin1String("average")) {
        const qint64 first = ok(b.purchase(2, 1000, QStringLiteral("F-1"), Day));
        ok(b.purchase(2, 3000, QStringLiteral("F-2"), Day));
        const qint64 sale = ok(b.goodsSale(2, Day.addDays(1)));
        step = [&, first] { return s.storno(first, Day.addDays(2)); };
        // Without the sale there are 4 for 80,00 in stock. The storno takes this purchase's 2 for
        // 20,00 and leaves 2 for 60,00, the other purchase at its own price.
        wayOut = [&, sale, step] {
            ok(s.storno(sale, Day.addDays(2)));
            return step();
        };
    } else {
        // The last branch takes the remaining scenario of the filed month, and also any name that
        // no condition above fits. The order of the calls matters: the first purchase is in the
        // books before November is marked as filed, the second is dated in November but entered
        // after it and so counts for December.
        ok(b.purchase(1, 5000, QStringLiteral("F-1"), QDate(2026, 11, 5)));
        ok(b.vat().setFiled(2026, 11, true, QStringLiteral("Иван Петров")));
        step = [&] { return b.purchase(1, 10000, QStringLiteral("F-2"), QDate(2026, 11, 20)); };
    }

    const QString before = b.content();
    const OpResult result = step();
    QCOMPARE(result.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before);
    QCOMPARE(b.broken(), QString());
    // Measured after a refusal too, which shows that the setup itself gave the amounts the row
    // speaks of.
    QCOMPARE(measure(figures.value(0)), figures.value(0));
    if (figures.size() > 1) {
        // Has to succeed as a whole. Its inner steps go through ok(), so a failure among them ends
        // the run; the last step's result is checked here.
        const OpResult after = wayOut();
        QVERIFY2(after.ok(), qPrintable(after.error));
        QCOMPARE(b.broken(), QString());
        QCOMPARE(measure(figures.value(1)), figures.value(1));
    }
}

// One set of books takes 400 steps chosen at random, without regard to whether they make sense. A
// step may succeed or be refused; what must hold is that a refusal changes nothing and that
// broken() finds nothing. The lists remember ids so that later steps can act on earlier documents,
// in combinations the tables don't spell out.
void TestOpenItems::randomSequences()
{
    OpenBooks b;
    DocumentService s = b.service();
    // A fixed seed makes a failure repeatable. The generator's numbers are laid down by the C++
    // standard but the distribution's use of them isn't, so another standard library may give
    // another sequence.
    std::mt19937 rng(20260323);
    // A number from 0 to n − 1. For n of 1 or less it is 0 and nothing is drawn, which keeps the
    // distribution from getting an empty range. Each added or removed call shifts all the draws
    // after it and so changes the rest of the run.
    const auto pick = [&](qint64 n) { return n <= 1 ? qint64(0) : std::uniform_int_distribution<qint64>(0, n - 1)(rng); };
    const QList<qint64> partners{b.bgPlain, b.bgWithVat};

    QList<qint64> sales;    // posted sales invoices
    QList<qint64> purchases;
    QList<qint64> reversible;
    QList<qint64> others; // revaluations, production documents, asset purchases and accruals
    QList<qint64> drafts;
    QHash<QString, int> done;
    QHash<QString, int> refused;
    QStringList refusals;
    QDate day(2026, 3, 1);

    for (int step = 0; step < 400; ++step) {
        // The day moves on in about one step of three, so the 400 steps cover some four months.
        if (pick(3) == 0)
            day = day.addDays(1);
        // One date in eight may lie up to three days back, to bring in documents dated before
        // others already posted.
        const QDate date = pick(8) == 0 ? day.addDays(-pick(4)) : day;
        QString before = b.content();
        QString what;
        // The dash marks a step that found nothing to work on, such as a payment with no open
        // item. It is counted neither as done nor as refused.
        OpResult r{0, QStringLiteral("-")};
        // Nineteen equally likely numbers; sales, payments, reversals and production have two each
        // and so come up twice as often. A new case needs a larger argument here, or it is never
        // drawn.
        switch (pick(19)) {
        case 0:
        case 1: {
            what = QStringLiteral("продажба");
            DocumentInput in = invoice(partners.at(pick(2)), {}, date);
            in.typeCode = QStringLiteral("ФА");
            const qint64 sold = pick(3);
            // 1 to 4 of coffee, one product, or a service for 1,00 to 200,99. Nothing makes sure
            // that the goods are in stock, so refused sales are part of the run.
            in.lines = {sold == 0   ? OpenBooks::coffee(b.goods, 1 + pick(4), 1250)
                        : sold == 1 ? OpenBooks::coffee(b.product, 1, 4000)
                                    : goodsLine(QStringLiteral("Услуга"), 1'000'000, (100 + pick(20000)) * 10'000)};
            r = s.save(in, true);
            if (r.ok())
                sales << r.id;
            break;
        }
        case 2: {
            what = QStringLiteral("покупка");
            DocumentInput in = invoice(partners.at(pick(2)), {OpenBooks::coffee(b.goods, 1 + pick(4), 500 + pick(300))}, date);
            in.typeCode = QStringLiteral("ФП");
            // The step number makes the supplier's document number different for each purchase.
            in.number = QStringLiteral("F-%1").arg(step);
            r = s.save(in, true);
            if (r.ok())
                purchases << r.id;
            break;
        }
        case 3:
        case 4: {
            what = QStringLiteral("плащане");
            const SettlementSide side = pick(3) == 0 ? SettlementSide::Payable : SettlementSide::Receivable;
            // Items left to pay; an overpaid one holds the partner's credit.
            QList<OpenItem> open;
            for (const OpenItem &item : b.settlements().items(side, true)) {
                if (!item.overpaid())
                    open << item;
            }
            if (open.isEmpty())
                break;
            const OpenItem first = open.at(pick(open.size()));
            QList<SettlementInput> paid;
            Money total;
            for (const OpenItem &item : open) {
                // The first item is always paid; each further one of the same partner joins with a
                // chance of one in three. Other partners are left out, because one line can't pay
                // two of them.
                if (item.partnerId != first.partnerId || (item.key != first.key && pick(3) != 0))
                    continue;
                const qint64 left = (item.amount - item.paid).cents;
                SettlementInput in;
                in.key = item.key;
                // One payment in six asks for 1,00 more than is left, to provoke the refusal of an
                // overpayment; the others take from one cent up to all of it.
                in.amount = Money{pick(6) == 0 ? left + 100 : 1 + pick(left)};
                total += in.amount;
                paid << in;
            }
            const bool receivable = side == SettlementSide::Receivable;
            // The line is for the sum of the settlements, and its sides follow the direction: a
            // customer's payment is Дт 503 Кт 411, a payment to a supplier Дт 401 Кт 503.
            EntryLine line = OpenBooks::line(receivable ? QStringLiteral("503") : QStringLiteral("401"),
                                             receivable ? QStringLiteral("411") : QStringLiteral("503"), total.cents);
            // About a third stay drafts. They are posted or deleted by later steps, when the item
            // they pay may have changed.
            const bool post = pick(3) != 0;
            r = b.bank({line}, paid, post, date);
            if (r.ok() && !post)
                drafts << r.id;
            break;
        }
        case 5:
            what = QStringLiteral("осчетоводяване на чернова");
            if (!drafts.isEmpty()) {
                const qint64 id = drafts.at(pick(drafts.size()));
                r = s.post(id);
                // Removed only when posted. A refused draft stays in the list and can be tried or
                // deleted later.
                if (r.ok())
                    drafts.removeOne(id);
            }
            break;
        case 6:
        case 16:
            what = QStringLiteral("сторно");
            if (!reversible.isEmpty()) {
                // Purchases and the documents of revaluations, production and assets a third of the time each,
                // so that goods already sold, revalued invoices and registered assets are reversed too.
                const qint64 choice = pick(3);
                // An empty list falls through to reversible, which isn't empty at this point, so
                // the pick below has something to take. Reversed documents stay in the lists and
                // may be picked again.
                const QList<qint64> &from = choice == 0 && !purchases.isEmpty() ? purchases
                    : choice == 1 && !others.isEmpty()                          ? others
                                                                                : reversible;
                r = s.storno(from.at(pick(from.size())), date);
            }
            break;
        case 7:
            what = QStringLiteral("кредитно известие");
            if (!sales.isEmpty())
                r = s.creditNote(sales.at(pick(sales.size())), date, QStringLiteral("Грешка във фактурата"));
            break;
        case 8:
            what = QStringLiteral("известие с редове");
            if (!sales.isEmpty()) {
                const qint64 sale = sales.at(pick(sales.size()));
                // One coffee at 12,50, whether or not the invoice sold any, or an amount from 1,00
                // to 10,99. A third of the notes are debit notes.
                const QList<DocLine> lines{pick(2) == 0 ? OpenBooks::coffee(b.goods, 1, 1250)
                                                        : goodsLine(QStringLiteral("Корекция"), 1'000'000,
                                                                    (100 + pick(1000)) * 10'000)};
                r = pick(3) == 0 ? s.debitNoteLines(sale, date, lines, Reason) : s.creditNoteLines(sale, date, lines, Reason);
            }
            break;
        case 9:
            what = QStringLiteral("изтриване на чернова");
            if (!drafts.isEmpty()) {
                const qint64 id = drafts.takeAt(pick(drafts.size()));
                r = s.deleteDraft(id);
            }
            break;
        case 10:
            what = QStringLiteral("продажба във валута");
            // 100,00 to 2 099,99 before VAT, at a rate from 1,10 to just under 1,25.
            r = b.fxSale(10000 + pick(200000), 1'100'000 + pick(150'000), date);
            if (r.ok())
                sales << r.id;
            break;
        case 18: {
            what = QStringLiteral("плащане във валута");
            QList<OpenItem> open;
            for (const OpenItem &item : b.settlements().items(SettlementSide::Receivable, true)) {
                if (!item.currency.isEmpty() && item.currency != QLatin1String("EUR") && !item.overpaid())
                    open << item;
            }
            if (open.isEmpty())
                break;
            const OpenItem item = open.at(pick(open.size()));
            // What is left is counted in the item's own currency, not in euro. One payment in four
            // takes all of it, which leaves the item settled at a rate that will mostly differ
            // from the invoice's.
            const qint64 left = (item.fxAmount - item.fxPaid).cents;
            r = b.currencies().pay(item.key, date, 2, Money{pick(4) == 0 ? left : 1 + pick(left)},
                                   Decimal{1'050'000 + pick(200'000)}, true, std::nullopt);
            if (r.ok())
                others << r.id;
            break;
        }
        case 11:
            what = QStringLiteral("преоценка");
            // The day's rate is stored first; the revaluation's refusal leaves no more than that.
            if (!b.currencies().setRate(QStringLiteral("USD"), date, Decimal{1'050'000 + pick(200'000)}).ok())
                break;
            // Taken again because the rate has just been stored: compared with the earlier
            // snapshot, a refused revaluation would be blamed for the new rate.
            before = b.content();
            r = b.currencies().revalue(date, true);
            if (r.ok())
                others << r.id;
            break;
        case 12:
        case 13: {
            what = QStringLiteral("производство");
            const QList<ProductionOrder> open = b.production().orders(true);
            if (open.isEmpty() || pick(4) == 0) {
                r = b.production().start(b.recipe, date, 1000 * (1 + pick(3)), 1, Wip, {});
                // An order's id could equal that of some document, and the bookkeeping after the
                // switch would then take that document for the result of this step.
                r.id = 0; // an order, not a document
                break;
            }
            const qint64 order = open.at(pick(open.size())).id;
            switch (pick(3)) {
            case 0:
                r = b.production().issueMaterials(order, date, {});
                break;
            case 1:
                r = b.production().chargeCost(order, date, QStringLiteral("Труд"), Money{100 + pick(3000)},
                                              QStringLiteral("602"));
                break;
            default: {
                const bool close = pick(2) == 0;
                // A completion that leaves the order open gives one product; a closing one gives
                // one or, in half of the cases, none and only closes.
                r = b.production().complete(order, date, close && pick(2) == 0 ? 0 : 1000, close, {}, QDate());
                break;
            }
            }
            if (r.ok() && r.id > 0)
                others << r.id;
            break;
        }
        case 14:
            what = QStringLiteral("дълготраен актив");
            // Revalues an asset in about a third of the steps once there is one, otherwise buys a
            // new one, so that the register has something in it early on.
            if (const QList<FixedAsset> held = b.assets().assets(); !held.isEmpty() && pick(3) == 0)
                r = b.assetLife().revalue(held.at(pick(held.size())).id, date, Money{1000 + pick(100000)},
                                          QStringLiteral("112"), true);
            else
                r = b.assetPurchase(10000 + pick(500000), QStringLiteral("A-%1").arg(step), date);
            if (r.ok())
                others << r.id;
            break;
        case 15:
            what = QStringLiteral("амортизация");
            r = b.assets().accrue(day.year(), day.month(), true);
            if (r.ok())
                others << r.id;
            break;
        case 17: {
            what = QStringLiteral("подаване на ДДС");
            const QDate month = day.addMonths(-1);
            r = b.vat().setFiled(month.year(), month.month(), true, QStringLiteral("Иван Петров"));
            break;
        }
        }
        if (r.ok()) {
            ++done[what];
            // Keeps what can be reversed later: posted documents that are not reversals
            // themselves. The status is read from the books because a successful step may have
            // left a draft, deleted one or given no document at all.
            if (!drafts.contains(r.id) && b.field(QStringLiteral("status"), r.id) == QLatin1String("posted")
                && b.field(QStringLiteral("storno_of"), r.id).isEmpty())
                reversible << r.id;
        } else if (r.error != QLatin1String("-")) {
            ++refused[what];
            refusals << r.error;
            // The comparison is made only for a refusal, as a successful step is expected to
            // change the content. The message carries the step number and kind, which with the
            // fixed seed lead back to the failing operation.
            QVERIFY2(b.content() == before, qPrintable(QStringLiteral("стъпка %1 (%2) остави следа").arg(step).arg(what)));
        }
        // Run after each step, idle ones included, so a fault is reported at the step that caused
        // it and not at the end of the sequence.
        const QString fault = b.broken();
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("стъпка %1 (%2): %3").arg(step).arg(what, fault)));
    }
    // The sequence went through every kind of operation and hit refusals along the way.
    for (const QString &kind : {QStringLiteral("продажба"), QStringLiteral("покупка"), QStringLiteral("плащане"),
                                QStringLiteral("осчетоводяване на чернова"), QStringLiteral("сторно"),
                                QStringLiteral("кредитно известие"), QStringLiteral("известие с редове"),
                                QStringLiteral("продажба във валута"), QStringLiteral("плащане във валута"),
                                QStringLiteral("преоценка"),
                                QStringLiteral("производство"), QStringLiteral("дълготраен актив"),
                                QStringLiteral("амортизация"), QStringLiteral("подаване на ДДС")})
        QVERIFY2(done.value(kind) > 0, qPrintable(kind));
    // Each fragment has to occur in at least one refusal. They are parts of messages without
    // numbers or dates, since those depend on the draws. A change to the seed, the step count or
    // the weights can leave one out, and this then fails although the services behave as before.
    for (const QString &text : {QStringLiteral("е по-голяма от остатъка"), QStringLiteral("Сторнирайте първо плащанията"),
                                QStringLiteral("а сторното изписва"), QStringLiteral("а се продават"),
                                QStringLiteral("е преоценена с"), QStringLiteral("не отчита плащането"),
                                QStringLiteral("документ на производствена поръчка"),
                                QStringLiteral("активите по нея в регистъра"),
                                QStringLiteral("документ на събитие")}) {
        QVERIFY2(std::any_of(refusals.cbegin(), refusals.cend(), [&](const QString &r) { return r.contains(text); }),
                 qPrintable(text));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestOpenItems)
#include "tst_openitems.moc"
