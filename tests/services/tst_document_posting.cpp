/*
 * Drives DocumentService against a company file and checks the journal, VAT, settlement, stock and
 * audit rows that saving, posting and previewing leave behind. The tests build input with the
 * PostBooks helpers, call the service, then read the books back with b.lines, b.field and b.count
 * instead of relying on the returned value alone. Refusals and injected faults are checked by
 * comparing b.content() before and after the call. Amounts are whole cents, while quantities,
 * prices and exchange rates are in millionths: 10000 is 100,00 and 1'800'000 is a rate of 1,8.
 */
#include "postfixture.h"

#include "core/statementcache.h"
#include "services/settingvalues.h"
#include "services/stock.h"

#include <QSqlRecord>

#include <thread>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Matched whole when post refuses the creator of a draft, and as the first part of the longer
// message that save with posting gives, so a change of wording in the service has to be repeated
// here.
const QString FourEyes =
    QStringLiteral("Разделение на въвеждащ и одобряващ: документ, въведен от вас, се осчетоводява от друг потребител.");

} // namespace

// Qt Test runs the private slots as test functions and takes the rows of a table-driven one from
// the slot of the same name ending in _data. The tests are independent because they build their
// own PostBooks; refusals is the exception and keeps one file for its rows.
class TestDocumentPosting : public QObject {
    Q_OBJECT

private slots:
    void saveThenPost();
    void singleAmount_data();
    void singleAmount();
    void savedDocument_data();
    void savedDocument();
    void refusals_data();
    void refusals();
    void allOrNothing_data();
    void allOrNothing();
    void numbering();
    void twoConnections();
    void fourEyes();
    void filedVatPeriod();
    void settlements();
    void preparedOnce();
    void currencyPartnerLines();
    void preview();
    void cashAccountingVat();
    void stockMoves();
};

// Follows one invoice from draft through a second save to posting, then tries to change it. The
// same id is used throughout, so the later checks depend on the earlier steps having worked.
void TestDocumentPosting::saveThenPost()
{
    PostBooks b;
    // Two units at 50,00 make a base of 10000 cents, and 20 % of that gives the 2000 of the VAT
    // line.
    DocumentInput in = invoice(b.bgPlain, {goodsLine(QStringLiteral("Консултация"), 2'000'000, 50'000'000)});
    in.typeCode = QStringLiteral("ФА");
    in.number = QStringLiteral("999"); // ignored: the type is numbered when posted
    in.basis = QStringLiteral("  Договор 7 ");
    const OpResult saved = b.service().save(in, false);
    QCOMPARE(saved.error, QString());
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("draft"));
    // The number stays empty on a draft even though the input carried one. The basis below it is
    // stored with its outer spaces removed.
    QCOMPARE(b.field(QStringLiteral("number"), saved.id), QString());
    QCOMPARE(b.field(QStringLiteral("basis"), saved.id), QStringLiteral("Договор 7"));
    QCOMPARE(b.field(QStringLiteral("created_by"), saved.id), QStringLiteral("Иван Петров"));
    QCOMPARE(b.lines(saved.id), (QStringList{QStringLiteral("411/702 10000 Консултация"),
                                             QStringLiteral("411/4532 2000 ДДС 20 %")}));
    // The VAT entry is written with the draft already, not at posting. That is why changing the
    // draft's type further down matters.
    QCOMPARE(VatService(b.d(), {}).entries(saved.id), (QList<VatEntry>{vatEntry("20", 10000, 2000, Rate20)}));
    // The goods line is stored once in document_lines, while the journal holds two entries for it,
    // base and VAT.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {saved.id}), 1);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Записана чернова ФА"));

    // Saving the draft again replaces it, its lines written anew: a file on its VAT line stays with line 2.
    const qint64 vatLine =
        b.db->scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ? AND line_no = 2"), {saved.id}).toLongLong();
    // The attachment and its link are inserted directly, with a fixed id 7 that the counts below
    // look for. The link refers to the journal entry by its row id, which changes when the lines
    // are written anew.
    b.db->exec(QStringLiteral("INSERT INTO attachments (id, sha256, file_name, size) VALUES (7, 'x', 'ддс.pdf', 1)"));
    b.db->exec(QStringLiteral("INSERT INTO attachment_links (attachment_id, entity, entity_id) VALUES (7, 'entry', ?)"),
               {vatLine});
    QVERIFY(b.service().save(in, false).ok()); // another draft's lines after them
    // A set id makes save replace that draft instead of creating one. Three units at 50,00 turn
    // the base from 10000 into 15000.
    in.id = saved.id;
    in.lines.first().quantity = Decimal{3'000'000};
    QCOMPARE(b.service().save(in, false).id, saved.id);
    QCOMPARE(b.lines(saved.id).first(), QStringLiteral("411/702 15000 Консултация"));
    const QString onLine2 = QStringLiteral("SELECT COUNT(*) FROM attachment_links l JOIN entries e ON e.id = l.entity_id "
                                           "WHERE l.entity = 'entry' AND e.document_id = ? AND e.line_no = 2");
    QCOMPARE(b.count(onLine2, {saved.id}), 1);
    // Counts the links of the attachment over the whole file: together with the check above, this
    // shows that the link moved and that no second one stayed on the old entry id.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM attachment_links WHERE attachment_id = 7"), {}), 1);

    // The draft does not become an order: its sale's VAT entry would stay in the sales ledger under the order.
    DocumentInput asOrder = in;
    // The input still carries the draft's id. The goods lines are cleared and a complete posting
    // is given because an order with goods lines is refused for that reason alone, which would
    // hide the refusal meant here.
    asOrder.typeCode = QStringLiteral("МО");
    asOrder.lines.clear();
    asOrder.posting.debit = QStringLiteral("602");
    asOrder.posting.credit = QStringLiteral("401");
    asOrder.posting.amount = Money{12000};
    QCOMPARE(b.service().save(asOrder, true).error,
             QStringLiteral("Фактура не се записва като документ от друг вид: запишете нов документ."));
    QCOMPARE(b.field(QStringLiteral("type_code"), saved.id), QStringLiteral("ФА"));
    QCOMPARE(b.lines(saved.id).first(), QStringLiteral("411/702 15000 Консултация"));

    const OpResult posting = b.service().post(saved.id);
    QCOMPARE(posting.error, QString());
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    // The draft's own 999 plays no part: the first number of the series is padded to ten digits.
    // The audit text below shows the same number without the zeros, as ФА 1.
    QCOMPARE(b.field(QStringLiteral("number"), saved.id), QStringLiteral("0000000001"));
    QCOMPARE(b.field(QStringLiteral("posted_by"), saved.id), QStringLiteral("Иван Петров"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Осчетоводен документ ФА 1"));

    // Posted: frozen for the service and for the file's triggers.
    QCOMPARE(b.service().post(saved.id).error, QStringLiteral("Документът вече е осчетоводен."));
    QCOMPARE(b.service().save(in, false).error,
             QStringLiteral("Осчетоводен документ не може да бъде променян. Сторнирайте го."));
    // These statements go straight to the database, past the service, so the refusal has to come
    // from the file itself.
    QCOMPARE(errorOf([&] { b.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {saved.id}); }),
             QStringLiteral("Осчетоводен документ не може да бъде изтрит."));
    QVERIFY(!errorOf([&] {
                 b.db->exec(QStringLiteral("UPDATE entries SET amount_cents = 1 WHERE document_id = ?"), {saved.id});
             }).isEmpty());
    QVERIFY(!errorOf([&] {
                 b.db->exec(QStringLiteral("DELETE FROM vat_entries WHERE document_id = ?"), {saved.id});
             }).isEmpty());
    // Reads the line once more after the refused writes: the amount is still the 15000 of the
    // second save.
    QCOMPARE(b.lines(saved.id).first(), QStringLiteral("411/702 15000 Консултация"));
}

// Rows give the lines as debit/credit, cents and text. The sale's own number is dropped for a
// drawn one, while the purchase keeps the supplier's number, trimmed from " F-77 " to "F-77".
void TestDocumentPosting::singleAmount_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("vatDeal"); // the one VAT entry, empty for none
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reference");
    QTest::newRow("sale") << "ФА" << "" << QStringList{"411/702 10000 Данъчна основа", "411/4532 2000 ДДС 20 %"}
                          << "20" << "0000000001" << "ФА 1";
    // An exempt sale has no VAT line in the journal but still gets a VAT entry with its base, so
    // the sales ledger shows it.
    QTest::newRow("exempt sale") << "ФА" << "ОСВ" << QStringList{"411/702 10000 Данъчна основа"} << "ОСВ"
                                 << "0000000001" << "ФА 1";
    QTest::newRow("purchase") << "ФП" << "" << QStringList{"602/401 10000 Данъчна основа", "4531/401 2000 ДДС 20 %"}
                              << "ПДК" << "F-77" << "ФП F-77";
    // Without the right to credit, the 2000 of VAT goes to the expense account 602 together with
    // the base, instead of to 4531.
    QTest::newRow("purchase without credit")
        << "ФП" << "БДК" << QStringList{"602/401 10000 Данъчна основа", "602/401 2000 ДДС 20 % без право на данъчен кредит"}
        << "БДК" << "F-77" << "ФП F-77";
    // An order has no VAT entry, and its number is not padded: "1" rather than "0000000001".
    QTest::newRow("order") << "МО" << "" << QStringList{"602/401 5000 Операция"} << "" << "1" << "МО 1";
}

namespace {

// A memorial order of 50,00, or a sale or purchase of 100,00 numbered " F-77 ".
DocumentInput inputOf(const PostBooks &b, const QString &type)
{
    return type == QStringLiteral("МО")
        ? PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 5000)
        : PostBooks::single(type, b.bgPlain, type == QStringLiteral("ФА") ? QStringLiteral("702") : QStringLiteral("602"),
                            10000, QStringLiteral(" F-77 "));
}

} // namespace

// One body serves sales, purchases and orders. The VAT checks are skipped when the row's vatDeal
// is empty, and the size check before them makes sure that there really is no entry then.
void TestDocumentPosting::singleAmount()
{
    QFETCH(QString, type);
    QFETCH(QString, deal);
    QFETCH(QStringList, lines);
    QFETCH(QString, vatDeal);
    QFETCH(QString, number);
    QFETCH(QString, reference);
    PostBooks b;
    DocumentInput in = inputOf(b, type);
    in.deal = deal;
    const OpResult r = b.service().save(in, true);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), lines);
    QCOMPARE(b.field(QStringLiteral("number"), r.id), number);
    QCOMPARE(b.field(QStringLiteral("status"), r.id), QStringLiteral("posted"));
    const QList<VatEntry> entries = VatService(b.d(), {}).entries(r.id);
    QCOMPARE(entries.size(), vatDeal.isEmpty() ? 0 : 1);
    if (!vatDeal.isEmpty()) {
        QCOMPARE(entries.first().dealCode, vatDeal);
        QCOMPARE(entries.first().base, Money{10000});
        // The VAT period follows from the document's date, in March 2026, while that month has not
        // been filed; filedVatPeriod covers the other case.
        QCOMPARE(entries.first().period, QStringLiteral("2026-03"));
        // The entry remembers whether the deal came from the input. An empty deal lets the service
        // choose, as with 20 for the plain sale, and then the flag is false.
        QCOMPARE(entries.first().userChosen, !deal.isEmpty());
    }
    // A save with posting writes the posting record only.
    QCOMPARE(b.lastRecord().action, QStringLiteral("Осчетоводен документ ") + reference);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity_id = ? AND entity = 'document'"), {r.id}), 1);
}

// The reference is the type code plus the number, if there is one. A draft sale is just "ФА"
// because its number is drawn at posting, but a draft purchase is already "ФП F-77", since that
// number is the supplier's.
void TestDocumentPosting::savedDocument_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("fromLines"); // saved from journal lines (saveLines) instead of from the form (save)
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("reference");
    QTest::newRow("sale draft") << "ФА" << false << false << "ФА";
    QTest::newRow("sale posted") << "ФА" << false << true << "ФА 1";
    QTest::newRow("purchase draft") << "ФП" << false << false << "ФП F-77";
    QTest::newRow("purchase posted") << "ФП" << false << true << "ФП F-77";
    QTest::newRow("order draft") << "МО" << false << false << "МО";
    QTest::newRow("order posted") << "МО" << false << true << "МО 1";
    QTest::newRow("order from lines, draft") << "МО" << true << false << "МО";
    QTest::newRow("order from lines, posted") << "МО" << true << true << "МО 1";
}

// A save tells the document as the books now hold it, so that its caller reads nothing back.
void TestDocumentPosting::savedDocument()
{
    QFETCH(QString, type);
    QFETCH(bool, fromLines);
    QFETCH(bool, post);
    QFETCH(QString, reference);
    PostBooks b;
    DocumentInput in = inputOf(b, type);
    in.date = QDate(2026, 3, 17);
    const QList<EntryLine> lines = {posted("602", "401", 5000, QStringLiteral("Ред"))};
    // Both ways of saving return a SavedDocument. Other tests in this file receive the same result
    // as an OpResult, which leaves them the id and the error.
    const SavedDocument saved = fromLines ? b.service().saveLines(in, lines, post) : b.service().save(in, post);
    QCOMPARE(saved.error, QString());
    QVERIFY(saved.id > 0);
    QCOMPARE(saved.reference, reference);
    QCOMPARE(saved.date, QDate(2026, 3, 17));
    QCOMPARE(saved.posted, post);
    // Loaded separately from the books, so that the returned reference and posted flag are
    // compared with what was stored and not just with the row's expectation.
    const std::optional<Document> stored = DocumentRepository(b.d()).load(saved.id);
    QVERIFY(stored);
    QCOMPARE(stored->reference(), saved.reference);
    QCOMPARE(stored->posted, post);

    // A second draft of the same document, and a refusal, which tells nothing.
    if (!post) {
        // With the id set, the second save has to return the same id and reference; a new id would
        // mean that the draft had been duplicated.
        in.id = saved.id;
        const SavedDocument again = fromLines ? b.service().saveLines(in, lines, false) : b.service().save(in, false);
        QCOMPARE(again.id, saved.id);
        QCOMPARE(again.reference, reference);
    }
    // Back to a new document, now with an invalid date, and without lines when it is saved from
    // lines. Besides the error, the result must hold no id, reference or posted flag that a caller
    // could take for a saved document.
    in.id = 0;
    in.date = QDate();
    const SavedDocument refused = fromLines ? b.service().saveLines(in, {}, post) : b.service().save(in, post);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.id, 0);
    QCOMPARE(refused.reference, QString());
    QCOMPARE(refused.posted, false);
}

// The build number picks both the change to the input and the method called: 0 to 13 go to save,
// 14 to 16 to saveLines and 17 to post. A new row needs a number in the right range, or the limits
// in refusals have to move with it.
void TestDocumentPosting::refusals_data()
{
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("error");
    QTest::newRow("no type") << 0 << "Непознат вид документ.";
    QTest::newRow("storno type") << 1 << "Непознат вид документ.";
    QTest::newRow("purchase without number") << 2 << "Въведете номер на документа.";
    QTest::newRow("invoice without partner") << 3 << "Изберете контрагент.";
    QTest::newRow("currency on an order") << 4 << "Валута се избира за фактури, известия и протоколи.";
    QTest::newRow("currency without rate") << 5 << "Въведете курса на USD: колко единици са 1 EUR.";
    QTest::newRow("unknown currency") << 6 << "Валута XYZ не е в номенклатурата на валутите.";
    QTest::newRow("goods lines on an order") << 7 << "Редове със стоки и услуги имат фактурите, известията и протоколите.";
    QTest::newRow("duplicate purchase number") << 8 << "Вече има фактура с този номер от същия доставчик.";
    QTest::newRow("partial credit without coefficient")
        << 9 << "За 2026 г. няма коефициент за частичен данъчен кредит. Въведете го от „ДДС › Още › Частичен данъчен кредит“.";
    QTest::newRow("sale deal on a purchase") << 10 << "Изберете вид сделка по ЗДДС за този документ.";
    QTest::newRow("closed month") << 11 << "Период 02.2026 е приключен. Отключете го от Файл › Периоди.";
    QTest::newRow("inactive range") << 12 << "Избраната серия не е активна серия за документи ФА.";
    QTest::newRow("settlement of a missing line") << 13 << "Плащането сочи несъществуващ ред 3.";
    QTest::newRow("lines: same debit and credit") << 14 << "Невалидна статия: Кръгова";
    QTest::newRow("lines: purchase invoice type") << 15 << "Непознат вид документ.";
    QTest::newRow("lines: none") << 16 << "Документ без статии не може да бъде записан.";
    QTest::newRow("post: no document") << 17 << "Документът не съществува.";
}

// Starts from a valid sale, spoils one thing according to the row and expects exactly that
// refusal. The rest of the input has to stay valid, or another check could answer first with a
// different text.
void TestDocumentPosting::refusals()
{
    QFETCH(int, build);
    QFETCH(QString, error);
    // Refusals change nothing, so the rows share one company file.
    static PostBooks b;
    // Runs once, when the first row is executed, whichever row that is. It closes February 2026
    // for the closed month row and posts purchase F-1, which the duplicate number row repeats and
    // the settlement row pays. The lambda can use b without a capture because b is static.
    static const qint64 first = [] {
        b.closeMonth(2026, 2);
        return b.service()
            .save(PostBooks::single(QStringLiteral("ФП"), b.bgPlain, QStringLiteral("602"), 10000, QStringLiteral("F-1")),
                  true)
            .id;
    }();
    QVERIFY(first > 0);
    // Taken anew for each row, so the range that the inactive range row leaves in the shared file
    // is already part of it for the rows after.
    const QString before = b.content();

    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000);
    QList<EntryLine> lines{posted("602", "401", 100, QStringLiteral("Ред"))};
    OpResult r;
    switch (build) {
    case 0: in = DocumentInput{}; break;
    case 1: in.typeCode = QStringLiteral("СТ"); break;
    // A number of spaces counts as no number, because it is trimmed before the check.
    case 2: in.typeCode = QStringLiteral("ФП"); in.number = QStringLiteral("  "); break;
    case 3: in.partnerId = 0; break;
    // The rate is filled in, so that the refusal is about currency on an order and not about a
    // missing rate.
    case 4: in = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100); in.extras.currency = QStringLiteral("USD"); in.extras.fxRate = Decimal{1'800'000}; break;
    case 5: in.extras.currency = QStringLiteral("USD"); break;
    // Here too a rate is given, so that only the unknown code is left to refuse.
    case 6: in.extras.currency = QStringLiteral("XYZ"); in.extras.fxRate = Decimal{1'000'000}; break;
    case 7: in = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100); in.lines = {goodsLine(QStringLiteral("Х"), 1'000'000, 1'000'000)}; break;
    // Same supplier and number as the purchase posted above but 500 instead of 10000: the amount
    // does not make it a different invoice.
    case 8: in = PostBooks::single(QStringLiteral("ФП"), b.bgPlain, QStringLiteral("602"), 500, QStringLiteral("F-1")); break;
    // F-2 is a number not yet used, so the duplicate check stays out of the way and the missing
    // coefficient is reached.
    case 9: in.typeCode = QStringLiteral("ФП"); in.number = QStringLiteral("F-2"); in.deal = QStringLiteral("ЧДК"); break;
    case 10: in.typeCode = QStringLiteral("ФП"); in.number = QStringLiteral("F-2"); in.deal = QStringLiteral("20"); break;
    case 11: in.date = QDate(2026, 2, 10); break;
    case 12:
        b.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no, active) "
                                  "VALUES (5, 'ФА', 'Стара', 9000, 9000, 9999, 0)"));
        in.rangeId = 5;
        break;
    case 13: in.settlements = {settle(first, 100, 3)}; break;
    // Debit and credit are both 602, which would move nothing, and the message names the line by
    // its text.
    case 14: in.typeCode = QStringLiteral("МО"); lines = {posted("602", "602", 100, QStringLiteral("Кръгова"))}; break;
    case 15: in.typeCode = QStringLiteral("ФП"); break;
    case 16: in.typeCode = QStringLiteral("МО"); lines.clear(); break;
    default: break;
    }
    // Taken after the switch because the inactive range row inserts its range there. The refused
    // call is compared with this state, and the other rows must also still match the earlier one,
    // which shows that preparing the input wrote nothing.
    const QString state = b.content();
    if (build >= 17)
        r = b.service().post(9999);
    else if (build >= 14)
        r = b.service().saveLines(in, lines, true);
    else
        r = b.service().save(in, true);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.content(), state);
    if (build != 12)
        QCOMPARE(state, before);
}

// The value picks the call to be broken: save with posting, saveLines through b.pay, or post on a
// draft saved beforehand.
void TestDocumentPosting::allOrNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("save and post a sale with stock") << "save";
    QTest::newRow("save and post a payment with settlements") << "lines";
    QTest::newRow("post a draft") << "post";
}

// Makes a late write fail and expects everything before it in the same call to be undone: lines,
// VAT, stock moves, settlements and the number drawn.
void TestDocumentPosting::allOrNothing()
{
    QFETCH(QString, how);
    PostBooks b;
    DocumentInput purchase = invoice(b.bgPlain, {goodsLine({}, 5'000'000, 6'000'000)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-1");
    purchase.lines.first().itemId = b.goods;
    // Puts 5 units into stock, so that the sale of 2 is not refused for lack of goods and gets as
    // far as the injected fault.
    QCOMPARE(b.service().save(purchase, true).error, QString());
    // Takes invoice number 1 and leaves 120,00 to be paid, of which the payment case settles
    // 50,00.
    const OpResult sale = b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true);
    QCOMPARE(sale.error, QString());

    DocumentInput goodsSale = invoice(b.bgPlain, {goodsLine({}, 2'000'000, 0)});
    goodsSale.typeCode = QStringLiteral("ФА");
    goodsSale.lines.first().itemId = b.goods;
    qint64 draft = 0;
    // The draft is saved before the snapshot, since it has to survive the failed posting
    // unchanged.
    if (how == QLatin1String("post")) {
        draft = b.service().save(goodsSale, false).id;
        QVERIFY(draft > 0);
    }
    const QString before = b.content();
    // The last write of a posting fails.
    b.db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_late BEFORE UPDATE OF status ON documents "
                              "WHEN NEW.status = 'posted' BEGIN SELECT RAISE(ABORT, 'Диск: грешка при запис'); END"));
    OpResult r;
    if (how == QLatin1String("save"))
        r = b.service().save(goodsSale, true);
    else if (how == QLatin1String("lines"))
        r = b.pay(5000, {settle(sale.id, 5000)});
    else
        r = b.service().post(draft);
    QCOMPARE(r.error, QStringLiteral("Диск: грешка при запис"));
    QCOMPARE(r.id, 0);
    QCOMPARE(b.content(), before);

    // Without the fault the same call goes through and takes the next number.
    b.db->exec(QStringLiteral("DROP TRIGGER fail_late"));
    if (how == QLatin1String("save"))
        r = b.service().save(goodsSale, true);
    else if (how == QLatin1String("lines"))
        r = b.pay(5000, {settle(sale.id, 5000)});
    else
        r = b.service().post(draft);
    QCOMPARE(r.error, QString());
    // The goods sale gets 2, directly after the first sale, so the failed attempt used up no
    // number. The payment is an order with a series of its own and gets 1.
    QCOMPARE(b.field(QStringLiteral("number"), r.id),
             how == QLatin1String("lines") ? QStringLiteral("1") : QStringLiteral("0000000002"));
}

// Checks where a number comes from: the series of the type, a changed next number, or a range.
void TestDocumentPosting::numbering()
{
    PostBooks b;
    // Drafts take no number; deleted drafts and refused postings leave no gap.
    QList<qint64> drafts;
    for (int i = 0; i < 4; ++i)
        drafts << b.service().save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100 + i), false).id;
    // takeAt removes the second id from the list while its document is deleted, so the loops below
    // see three drafts.
    b.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {drafts.takeAt(1)});
    setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
    // The drafts were created by the default user, who may not post them under this rule. Had the
    // refusal drawn a number, the first posting by Мария would get 2 instead of 1.
    QCOMPARE(b.service().post(drafts.at(0)).error, FourEyes);
    for (qint64 id : std::as_const(drafts))
        QCOMPARE(b.service(QStringLiteral("Мария")).post(id).error, QString());
    QStringList numbers;
    for (qint64 id : std::as_const(drafts))
        numbers << b.field(QStringLiteral("number"), id);
    QCOMPARE(numbers, (QStringList{"1", "2", "3"}));

    // A type's pad width.
    setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("0"));
    // The rule is switched off first because Мария now saves and posts in one call, which it
    // refuses. The drawn 42 is stored twice: padded as the number and plain as number_seq.
    b.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 42 WHERE type_code = 'ФА'"));
    const OpResult sale = b.service(QStringLiteral("Мария")).save(
        PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100), true);
    QCOMPARE(b.field(QStringLiteral("number"), sale.id), QStringLiteral("0000000042"));
    QCOMPARE(b.field(QStringLiteral("number_seq"), sale.id), QStringLiteral("42"));

    // A number drawn from a range moves the range's next number, which the document's record does not repeat.
    b.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no) "
                              "VALUES (5, 'ФА', 'Магазин', 9000, 9000, 9999)"));
    DocumentInput ranged = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100);
    ranged.rangeId = 5;
    const OpResult fromRange = b.service(QStringLiteral("Мария")).save(ranged, true);
    QCOMPARE(fromRange.error, QString());
    // The range starts at 9000 and so does the number, padded to ten digits as in the series. Its
    // next number then stands at 9001.
    QCOMPARE(b.field(QStringLiteral("number"), fromRange.id), QStringLiteral("0000009000"));
    QCOMPARE(b.count(QStringLiteral("SELECT next_no FROM doc_number_ranges WHERE id = 5")), 9001);
    const QString details =
        b.db->scalar(QStringLiteral("SELECT details FROM audit_log ORDER BY id DESC LIMIT 1")).toString();
    // The record lists a changed field as its old and new value: nothing before, 9000 after.
    QVERIFY(details.contains(QLatin1String("\"number_seq\":[null,9000]")));
    QVERIFY2(!details.contains(QLatin1String("next_no")), qPrintable(details));
}

// Numbers must stay unique and without gaps when several connections post into the same file,
// first in turn and then at once.
void TestDocumentPosting::twoConnections()
{
    PostBooks b;
    const QString path = b.path();
    // Two handles in turn: each sees what the other posted.
    {
        const std::unique_ptr<Database> other = Database::open(path);
        DocumentService first = b.service();
        DocumentService second(*other, QStringLiteral("Мария"), PostingAccounts{});
        const qint64 a = first.save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
        const qint64 c = second.save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 200), false).id;
        // Each service posts the draft that the other one saved. The third call then shows that
        // the first connection reads the status afresh and does not post a document twice.
        QCOMPARE(second.post(a).error, QString());
        QCOMPARE(first.post(c).error, QString());
        QCOMPARE(first.post(a).error, QStringLiteral("Документът вече е осчетоводен."));
        QCOMPARE(b.field(QStringLiteral("number"), a), QStringLiteral("1"));
        QCOMPARE(b.field(QStringLiteral("number"), c), QStringLiteral("2"));
    }

    // Two threads, each on its own connection, posting at the same time.
    constexpr int PerThread = 25;
    QStringList errors[2];
    // The threads open their own Database, because a Qt SQL connection may be used only in the
    // thread that created it. They hold path by reference, which is sound as long as both are
    // joined before this function returns.
    const auto work = [&path](QStringList *errors) {
        const std::unique_ptr<Database> db = Database::open(path);
        DocumentService service(*db, QStringLiteral("Поток"), PostingAccounts{});
        for (int i = 0; i < PerThread; ++i) {
            // The order itself is empty; the accounts and the amount come from the line passed
            // beside it.
            const OpResult r = service.saveLines(PostBooks::order({}, {}, 0),
                                                 {posted(QStringLiteral("602"), QStringLiteral("401"), 100 + i,
                                                         QStringLiteral("Паралелно"))},
                                                 true);
            // Errors are collected and compared after the joins, since a failing QCOMPARE would
            // only return from the lambda. Each thread writes to its own list, so no lock is
            // needed.
            if (!r.ok())
                *errors << r.error;
        }
    };
    std::thread one(work, &errors[0]);
    std::thread two(work, &errors[1]);
    one.join();
    two.join();
    QCOMPARE(errors[0] + errors[1], QStringList());
    // Two orders from the first part and 25 from each thread make 52. As many different numbers
    // and a highest one of 52 mean that 1 to 52 were each used once.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE type_code = 'МО' AND status = 'posted'")),
             2 + 2 * PerThread);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(DISTINCT number) FROM documents WHERE type_code = 'МО'")),
             2 + 2 * PerThread);
    QCOMPARE(b.count(QStringLiteral("SELECT MAX(number_seq) FROM documents WHERE type_code = 'МО'")), 2 + 2 * PerThread);
}

// A user may not post what the same user entered. The rule is checked on both paths: save with
// posting, which is refused before anything is written, and post on a stored draft.
void TestDocumentPosting::fourEyes()
{
    PostBooks b;
    setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
    const QString before = b.content();
    const DocumentInput in = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100);
    // The longer message adds advice to save a draft, which the next step does with the same
    // input.
    QCOMPARE(b.service().save(in, true).error, FourEyes + QStringLiteral(" Запишете документа като чернова."));
    QCOMPARE(b.content(), before);

    const qint64 draft = b.service().save(in, false).id;
    QCOMPARE(b.service().post(draft).error, FourEyes);
    QCOMPARE(b.service(QStringLiteral("Мария")).post(draft).error, QString());

    // saveLines with posting does not apply the rule; a draft without a creator is posted by anyone.
    QCOMPARE(b.service().saveLines(in, {posted("602", "401", 100, QStringLiteral("Ред"))}, true).error, QString());
    const qint64 anonymous = b.service(QStringLiteral("Мария")).save(in, false).id;
    b.db->exec(QStringLiteral("UPDATE documents SET created_by = NULL WHERE id = ?"), {anonymous});
    QCOMPARE(b.service().post(anonymous).error, QString());
}

// With March marked as filed, a sale dated in it is refused, while a purchase is accepted and its
// VAT entry moves on to the next month.
void TestDocumentPosting::filedVatPeriod()
{
    PostBooks b;
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at) VALUES (2026, 3, '2026-04-10')"));
    const OpResult sale =
        b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true);
    QCOMPARE(sale.error, QStringLiteral("ДДС за 03.2026 е подаден в НАП. Документ за продажба или протокол с тази дата не "
                                        "може да се осчетоводи; отменете отбелязването от „ДДС › Справка-декларация“."));
    const OpResult purchase = b.service().save(
        PostBooks::single(QStringLiteral("ФП"), b.bgPlain, QStringLiteral("602"), 10000, QStringLiteral("F-1")), true);
    QCOMPARE(purchase.error, QString());
    QCOMPARE(VatService(b.d(), {}).entries(purchase.id).first().period, QStringLiteral("2026-04"));
}

// Pays one invoice of 120,00 (100,00 plus 20,00 VAT) in parts: 50,00 at once, then 70,00 first as
// a draft. The paid amount is read from the books anew at each check.
void TestDocumentPosting::settlements()
{
    PostBooks b;
    const OpResult sale =
        b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true);
    const QString key = QStringLiteral("doc:%1").arg(sale.id);
    const auto paid = [&] { return SettlementService{b.d()}.item(key)->paid.cents; };

    // A part, then the rest; the paying line takes the invoice's partner.
    const OpResult part = b.pay(5000, {settle(sale.id, 5000)});
    QCOMPARE(part.error, QString());
    QCOMPARE(paid(), 5000);
    // The payment has a single line, so the query gives one value, and count is used here to read
    // a partner id rather than a number of rows.
    QCOMPARE(b.count(QStringLiteral("SELECT partner_id FROM entries WHERE document_id = ?"), {part.id}), b.bgPlain);
    QCOMPARE(SettlementService{b.d()}.forDocument(part.id).size(), 1);

    // More than is left is refused and nothing is written.
    const QString before = b.content();
    // 70,00 is left after the first part, so 70,01 is the smallest amount that must be refused.
    const OpResult over = b.pay(7001, {settle(sale.id, 7001)});
    QVERIFY2(over.error.startsWith(QStringLiteral("Сумата 70,01 е по-голяма от остатъка по ФА 1")), qPrintable(over.error));
    QCOMPARE(b.content(), before);

    // A draft payment counts as pending until posted.
    const OpResult rest = b.pay(7000, {settle(sale.id, 7000)}, false);
    QCOMPARE(rest.error, QString());
    QCOMPARE(paid(), 5000);
    // The draft's 70,00 shows as pending and leaves the paid amount at 50,00. Posting it brings
    // the paid amount to the full 120,00.
    QCOMPARE(SettlementService{b.d()}.item(key)->pending.cents, 7000);
    QCOMPARE(b.service().post(rest.id).error, QString());
    QCOMPARE(paid(), 12000);

    // An invoice in a currency is paid through the currency payment.
    DocumentInput usd = PostBooks::single(QStringLiteral("ФА"), b.german, QStringLiteral("702"), 18000);
    usd.extras.currency = QStringLiteral("USD");
    usd.extras.fxRate = Decimal{1'800'000};
    const OpResult foreign = b.service().save(usd, true);
    QCOMPARE(foreign.error, QString());
    const OpResult inEuro = b.pay(1000, {settle(foreign.id, 1000)});
    QVERIFY2(inEuro.error.contains(QStringLiteral("е във валута (USD)")), qPrintable(inEuro.error));
}

// Guards the speed of posting: repeating the same work must not make the database prepare its
// statements again.
void TestDocumentPosting::preparedOnce()
{
    PostBooks b;
    // An invoice saved and posted, a draft posted after, a payment settling both, as the rounds of the bench.
    const auto round = [&] {
        // One unit at 10,00 plus 2,00 VAT is 1200 cents, and the draft below comes to the same, so
        // the payment of 2400 settles both in full. The errors are joined into one string, which
        // is empty only if all four calls succeeded.
        DocumentInput in = invoice(b.bgPlain, {goodsLine(QStringLiteral("Стока"), 1'000'000, 10'000'000)});
        in.typeCode = QStringLiteral("ФА");
        const OpResult sale = b.service().save(in, true);
        const OpResult draft =
            b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 1000), false);
        const OpResult posted = b.service().post(draft.id);
        const OpResult paid = b.pay(2400, {settle(sale.id, 1200), settle(draft.id, 1200)});
        return sale.error + draft.error + posted.error + paid.error;
    };
    // This round comes before the counter is read, so that statements met for the first time do
    // not count; the three rounds after it must add nothing.
    QCOMPARE(round(), QString());
    // Once each statement has been prepared, none is prepared again: no plan depends on a bound code.
    const qint64 before = repreparedStatements();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(round(), QString());
    QCOMPARE(repreparedStatements() - before, 0);
}

// The form amount is in the invoice's currency and the journal is in euro: 18000 / 1,8 = 10000 for
// the base, 2000 for VAT and 12000 in total. In dollars the VAT is 2000 × 1,8 = 3600 and the total
// 21600.
void TestDocumentPosting::currencyPartnerLines()
{
    PostBooks b;
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 18000);
    in.extras.currency = QStringLiteral("USD");
    in.extras.fxRate = Decimal{1'800'000};
    const PostingResult preview = b.service().preview(in);
    QCOMPARE(preview.total, Money{12000});
    QCOMPARE(preview.fxTotal, Money{21600});
    const OpResult r = b.service().save(in, false);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), (QStringList{QStringLiteral("411/702 10000 Данъчна основа"),
                                         QStringLiteral("411/4532 2000 ДДС 20 %")}));
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT currency, fx_rate_micros, fx_amount_cents FROM entries "
                                            "WHERE document_id = ? ORDER BY line_no"),
                             {r.id});
    QStringList fx;
    while (q.next())
        fx << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // The lines carry the currency, the rate in millionths and their own dollar amount, and the
    // document keeps base and VAT apart in the same way.
    QCOMPARE(fx, (QStringList{"USD 1800000 18000", "USD 1800000 3600"}));
    QCOMPARE(b.field(QStringLiteral("fx_base_cents"), r.id), QStringLiteral("18000"));
    QCOMPARE(b.field(QStringLiteral("fx_vat_cents"), r.id), QStringLiteral("3600"));
}

// A preview returns lines and totals even when the input could not be posted, so that a form can
// show them while it is being filled in. The books must be the same at the end as at the start.
void TestDocumentPosting::preview()
{
    PostBooks b;
    const QString before = b.content();
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), 0, QStringLiteral("702"), 10000);
    in.deal = QStringLiteral("ВОП");
    const QStringList lines{QStringLiteral("411/702 10000"), QStringLiteral("411/4532 2000")};
    // Leaves out the text of the lines, so the comparison depends only on accounts and cents.
    const auto shown = [](const PostingResult &r) {
        QStringList out;
        for (const EntryLine &l : r.lines)
            out << QStringLiteral("%1/%2 %3").arg(l.debit, l.credit, QString::number(l.amount.cents));
        return out;
    };
    // Without a partner the unusable deal is not a refusal yet; with one it is, beside the lines.
    PostingResult r = b.service().preview(in);
    QCOMPARE(r.error, QString());
    QCOMPARE(shown(r), lines);
    in.partnerId = b.bgPlain;
    r = b.service().preview(in);
    QCOMPARE(r.error, QStringLiteral("„Вътреобщностно придобиване“ се въвежда с протокол по чл. 117 ЗДДС (вид документ "
                                     "ПР): данъкът се самоначислява и влиза и в двата дневника."));
    QCOMPARE(shown(r), lines);
    QCOMPARE(r.total, Money{12000});
    QCOMPARE(b.content(), before);
}

// With the setting in force from January 2026, a March sale to a partner with a VAT number posts
// its tax to 4539 instead of 4532, under deal 20К and document code 11, and the entry is kept out
// of the return.
void TestDocumentPosting::cashAccountingVat()
{
    PostBooks b;
    b.account(QStringLiteral("4"), QStringLiteral("group"));
    setSetting(b.d(), QStringLiteral("vat.cash_from"), QStringLiteral("2026-01-01"));
    const OpResult r =
        b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), true);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.lines(r.id), (QStringList{QStringLiteral("411/702 10000 Данъчна основа"),
                                         QStringLiteral("411/4539 2000 ДДС 20 %")}));
    const VatEntry entry = VatService(b.d(), {}).entries(r.id).first();
    QCOMPARE(entry.dealCode, QStringLiteral("20К"));
    QCOMPARE(entry.docCode, QStringLiteral("11"));
    QVERIFY(!entry.inReturn);
    QCOMPARE(b.field(QStringLiteral("cash_vat"), r.id), QStringLiteral("1"));
    // 4538 has to be open for posting as well, though this sale's own lines use only 4539.
    QVERIFY(accountExists(b.d(), QStringLiteral("4538"), AccountScope::Postable));

    // A partner without a VAT number keeps the usual deal.
    const OpResult plain =
        b.service().save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true);
    QCOMPARE(VatService(b.d(), {}).entries(plain.id).first().dealCode, QStringLiteral("20"));
    QCOMPARE(b.field(QStringLiteral("cash_vat"), plain.id), QStringLiteral("0"));
}

// Buys 10 kg, sells 4, is refused 6,5 and sells the last 6. After each successful posting the
// value kept by the stock service must equal the ledger balance of account 304.
void TestDocumentPosting::stockMoves()
{
    PostBooks b;
    const StockService stock{b.d(), {}};
    const auto agrees = [&](const QDate &date) { return stock.bookValue(b.goods, date, 0) == b.ledger(QStringLiteral("304")); };

    // 10 kg at 6,00 in.
    DocumentInput purchase = invoice(b.bgPlain, {goodsLine({}, 10'000'000, 0)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-1");
    purchase.lines.first().itemId = b.goods;
    QCOMPARE(b.service().save(purchase, true).error, QString());
    // The line itself gave price 0, yet 10 kg were booked at 6,00 each, which is 6000 cents.
    QCOMPARE(b.ledger(QStringLiteral("304")), 6000);
    QVERIFY(agrees(Day));

    // 4 kg out at their cost, with the cost line.
    DocumentInput sale = invoice(b.bgPlain, {goodsLine({}, 4'000'000, 0)});
    sale.typeCode = QStringLiteral("ФА");
    sale.lines.first().itemId = b.goods;
    const OpResult sold = b.service().save(sale, true);
    QCOMPARE(sold.error, QString());
    // The cost is 4 × 6,00 = 2400 cents, added as the last line of the sale.
    QCOMPARE(b.lines(sold.id).last(), QStringLiteral("702/304 2400 Отчетна стойност: 4 кг Кафе на зърна"));
    // On hand is in thousandths of a unit, so this 6000 is 6 kg and not the 60,00 seen above.
    QCOMPARE(stock.onHand(b.goods, Day, 0, 0), qint64(6000));
    QVERIFY(agrees(Day));

    // More than is on hand: refused, nothing of the posting stays.
    const QString before = b.content();
    // Half a kilogram more than the 6 kg left. The comparison with the snapshot shows that the
    // refused sale leaves neither a document nor a stock move.
    sale.lines.first().quantity = Decimal{6'500'000};
    const OpResult short_ = b.service().save(sale, true);
    QCOMPARE(short_.error, QStringLiteral("Наличност на Кафе на зърна към 10.03.2026: 6 кг, а се продават 6,5. Заприходете "
                                          "стоката или изключете изписването при продажба от „Склад › Още“."));
    QCOMPARE(b.content(), before);

    // The same as a draft, posted later.
    sale.lines.first().quantity = Decimal{6'000'000};
    const qint64 draft = b.service().save(sale, false).id;
    // A draft moves no stock; the moves and the check of what is on hand belong to posting.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ?"), {draft}), 0);
    QCOMPARE(b.service().post(draft).error, QString());
    // Selling exactly what is left is allowed, and it brings both the quantity and the balance of
    // 304 to zero, with no cents left over.
    QCOMPARE(stock.onHand(b.goods, Day, 0, 0), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("304")), 0);
    QVERIFY(agrees(Day));
}

// The test runs with a QCoreApplication and needs no display. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDocumentPosting)
#include "tst_document_posting.moc"
