// Notes of chosen lines to a sales invoice: the VAT deal of a line with no item, and the invoice's project on the
// note's lines and on the cost of the goods sold and returned; a supplier's note to a purchase keeps its project.

#include "postfixture.h"

#include "core/costsets.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "services/projects.h"
#include "services/receivables.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// Sales to Müller GmbH (DE123456789) and Алфа; contract() keeps П-1 of 10 000,00 with 8 000,00 of planned cost.
struct NoteBooks : PostBooks {
    qint64 project = 0;

    NoteBooks()
    {
        db->exec(QStringLiteral("UPDATE partners SET name = 'Müller GmbH', vat_number = 'DE123456789' WHERE id = ?"),
                 {german});
    }

    ProjectService projects() const { return ProjectService(d(), Actor); }
    qint64 dimension() const { return projects().dimension(); }
    qint64 value() const { return projects().load(project)->valueId; }

    void contract()
    {
        Project p;
        p.code = QStringLiteral("П-1");
        p.name = QStringLiteral("Внедряване");
        p.kind = projectkind::Contract;
        p.partnerId = bgWithVat;
        p.contractAmount = Money{1'000'000};
        p.plannedCost = Money{800'000};
        const OpResult r = projects().save(p);
        QVERIFY2(r.ok(), qPrintable(r.error));
        project = r.id;
    }
    void cost(qint64 cents)
    {
        DocumentInput in = order(QStringLiteral("602"), QStringLiteral("401"), cents);
        in.date = QDate(2026, 3, 5);
        EntryLine l = posted(QStringLiteral("602"), QStringLiteral("401"), cents, QStringLiteral("Труд"));
        l.partnerId = bgPlain;
        l.dims[dimension()] = value();
        const SavedDocument r = service().saveLines(in, {l}, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    // A posted sales invoice, tagged with the project when one is kept.
    qint64 sale(qint64 partner, const QList<DocLine> &lines, const QDate &date)
    {
        DocumentInput in = invoice(partner, lines, date);
        in.typeCode = QStringLiteral("ФА");
        if (project > 0)
            in.line.dims[dimension()] = value();
        const SavedDocument r = service().save(in, true);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok() ? r.id : 0;
    }
    // A posted purchase invoice of one amount on 602 from Бета, tagged with the project.
    qint64 purchase(qint64 base, const QDate &date)
    {
        DocumentInput in = single(QStringLiteral("ФП"), bgPlain, QStringLiteral("602"), base, QStringLiteral("Д-1"));
        in.date = date;
        in.line.dims[dimension()] = value();
        const SavedDocument r = service().save(in, true);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok() ? r.id : 0;
    }
    ProjectState state() const { return projects().state(*projects().load(project), QDate(2026, 12, 31)); }
    // "deal base" of the document's VAT entries.
    QStringList entries(qint64 documentId) const
    {
        QStringList out;
        for (const VatEntry &e : VatService{d(), {}}.entries(documentId))
            out << QStringLiteral("%1 %2").arg(e.dealCode).arg(e.base.cents);
        return out;
    }
    // "debit/credit cents #value" of the document's lines, the project's value or 0.
    QStringList tagged(qint64 documentId) const
    {
        QStringList out;
        db->each(QStringLiteral("SELECT e.debit_code, e.credit_code, e.amount_cents, COALESCE(x.value_id, 0) FROM "
                                "entries e LEFT JOIN entry_dims x ON x.entry_id = e.id WHERE e.document_id = ? "
                                "ORDER BY e.line_no"),
                 {documentId}, [&](const SqlRow &row) {
                     out << QStringLiteral("%1/%2 %3 #%4")
                                .arg(row.text(0), row.text(1))
                                .arg(row.integer(2))
                                .arg(row.integer(3) == 0 ? 0 : row.integer(3) == value() ? 1 : -1);
                 });
        return out;
    }
};

DocLine line(const QString &text, qint64 cents, qint64 rate, const QString &deal = {})
{
    return goodsLine(text, 1'000'000, cents * 10'000, rate, deal);
}

} // namespace

class TestNoteLines : public QObject {
    Q_OBJECT

private slots:
    void freeLineTakesTheInvoicesDeal_data();
    void freeLineTakesTheInvoicesDeal();
    void noteCarriesTheProject_data();
    void noteCarriesTheProject();
    void supplierNoteCarriesTheProject_data();
    void supplierNoteCarriesTheProject();
    void freeLineTakesTheAccountOfTheGreatestBase_data();
    void freeLineTakesTheAccountOfTheGreatestBase();
    void goodsCostCarriesTheProject_data();
    void goodsCostCarriesTheProject();
    void returnIsPricedLessTheDiscount_data();
    void returnIsPricedLessTheDiscount();
    void debitNoteCountsAgainstTheCreditLimit_data();
    void debitNoteCountsAgainstTheCreditLimit();
    void returnOfAnItemOnTwoLines_data();
    void returnOfAnItemOnTwoLines();
    void lastReturnTakesWhatRemainsOfTheGroup();
    void noteStandsOnTheInvoicesAccount_data();
    void noteStandsOnTheInvoicesAccount();
};

void TestNoteLines::freeLineTakesTheInvoicesDeal_data()
{
    QTest::addColumn<QString>("buyer");     // "DE" or "BG"
    QTest::addColumn<QStringList>("sold");  // "deal cents" of the invoice's lines at 0 %
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("rate");       // of the note's line of 1 000,00
    QTest::addColumn<QStringList>("noted"); // the note's VAT entries
    QTest::addColumn<QString>("booked");    // its base's line; the invoice's goods (ВОД) are on 702, the rest on 703

    // Software development for Müller GmbH, 10 000,00 under art. 21(2): a discount of 1 000,00 at 0 % is that
    // service's (column 22, VIES services), not an intra-Community supply of goods.
    QTest::newRow("service abroad, credit") << "DE" << QStringList{"У21 1000000"} << true << qint64(0)
                                            << QStringList{"У21 -100000"} << "411/703 -100000";
    QTest::newRow("service abroad, debit") << "DE" << QStringList{"У21 1000000"} << false << qint64(0)
                                           << QStringList{"У21 100000"} << "411/703 100000";
    QTest::newRow("exempt") << "BG" << QStringList{"ОСВ 1000000"} << true << qint64(0) << QStringList{"ОСВ -100000"}
                            << "411/703 -100000";
    QTest::newRow("art. 140") << "BG" << QStringList{"Д140 1000000"} << true << qint64(0)
                              << QStringList{"Д140 -100000"} << "411/703 -100000";
    QTest::newRow("art. 69, debit") << "DE" << QStringList{"Д69 1000000"} << false << qint64(0)
                                    << QStringList{"Д69 100000"} << "411/703 100000";
    // Two deals at the rate: the one of the greater base, on its lines' account.
    QTest::newRow("two deals at the rate") << "DE" << QStringList{"ВОД 300000", "У21 700000"} << true << qint64(0)
                                           << QStringList{"У21 -100000"} << "411/703 -100000";
    QTest::newRow("two deals, goods greater") << "DE" << QStringList{"ВОД 700000", "У21 300000"} << true
                                              << qint64(0) << QStringList{"ВОД -100000"} << "411/702 -100000";
    // No line of the invoice at the rate: the rate's own deal, on the default account.
    QTest::newRow("another rate") << "BG" << QStringList{"ОСВ 1000000"} << true << Rate20
                                  << QStringList{"20 -100000"} << "411/702 -100000";
}

void TestNoteLines::freeLineTakesTheInvoicesDeal()
{
    QFETCH(QString, buyer);
    QFETCH(QStringList, sold);
    QFETCH(bool, credit);
    QFETCH(qint64, rate);
    QFETCH(QStringList, noted);
    QFETCH(QString, booked);
    NoteBooks b;
    QList<DocLine> lines;
    for (const QString &s : std::as_const(sold)) {
        lines << line(QStringLiteral("Разработка на софтуер"), s.section(QLatin1Char(' '), 1).toLongLong(), 0,
                      s.section(QLatin1Char(' '), 0, 0));
        lines.last().account =
            lines.last().dealCode == vatdeal::IntraSupply ? QStringLiteral("702") : QStringLiteral("703");
    }
    const qint64 invoice = b.sale(buyer == QLatin1String("DE") ? b.german : b.bgWithVat, lines, QDate(2026, 3, 20));
    QVERIFY(invoice > 0);
    QCOMPARE(b.entries(invoice), sold);

    DocumentService s = b.service();
    const QList<DocLine> note{line(QStringLiteral("Отстъпка"), 100000, rate)};
    const OpResult r = credit ? s.creditNoteLines(invoice, QDate(2026, 4, 10), note, QStringLiteral("Отстъпка"))
                              : s.debitNoteLines(invoice, QDate(2026, 4, 10), note, QStringLiteral("Доплащане"));
    QCOMPARE(r.error, QString());
    QCOMPARE(b.entries(r.id), noted);
    QCOMPARE(b.codes(r.id).value(0), booked);
}

void TestNoteLines::freeLineTakesTheAccountOfTheGreatestBase_data()
{
    QTest::addColumn<QStringList>("sold"); // "account cents" of the invoice's lines at 20 %
    QTest::addColumn<QString>("booked");   // the base's line of a discount of 100,00

    // 703 holds 800,00 in two lines against 702's one of 500,00.
    QTest::newRow("two lines outweigh one") << QStringList{"702 50000", "703 40000", "703 40000"}
                                            << "411/703 -10000";
    QTest::newRow("one line outweighs one") << QStringList{"702 50000", "703 40000"} << "411/702 -10000";
    QTest::newRow("equal, the first") << QStringList{"703 40000", "702 80000", "703 40000"} << "411/703 -10000";
}

void TestNoteLines::freeLineTakesTheAccountOfTheGreatestBase()
{
    QFETCH(QStringList, sold);
    QFETCH(QString, booked);
    NoteBooks b;
    QList<DocLine> lines;
    for (const QString &s : std::as_const(sold)) {
        lines << line(QStringLiteral("Доставка"), s.section(QLatin1Char(' '), 1).toLongLong(), Rate20);
        lines.last().account = s.section(QLatin1Char(' '), 0, 0);
    }
    const qint64 invoice = b.sale(b.bgWithVat, lines, QDate(2026, 3, 20));
    QVERIFY(invoice > 0);
    const OpResult r = b.service().creditNoteLines(invoice, QDate(2026, 4, 10),
                                                   {line(QStringLiteral("Отстъпка"), 10000, Rate20)},
                                                   QStringLiteral("Отстъпка"));
    QCOMPARE(r.error, QString());
    QCOMPARE(b.codes(r.id).value(0), booked);
}

void TestNoteLines::noteCarriesTheProject_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<bool>("item");      // the note's line is of the invoice's service item
    QTest::addColumn<qint64>("revenue"); // of the project after the note
    QTest::addColumn<qint64>("recognised");

    // ФА of 5 000,00 on 703 tagged П-1, 4 000,00 of 8 000,00 spent (50 %: 5 000,00 earned). A credit note of
    // 1 000,00 + 200,00 leaves 4 000,00 of revenue and 1 000,00 to recognise; a debit note of 1 000,00 makes
    // 6 000,00 and takes 1 000,00 back.
    QTest::newRow("credit, no item") << true << false << qint64(400000) << qint64(100000);
    QTest::newRow("credit, the invoice's item") << true << true << qint64(400000) << qint64(100000);
    QTest::newRow("debit, no item") << false << false << qint64(600000) << qint64(-100000);
}

void TestNoteLines::noteCarriesTheProject()
{
    QFETCH(bool, credit);
    QFETCH(bool, item);
    QFETCH(qint64, revenue);
    QFETCH(qint64, recognised);
    NoteBooks b;
    b.contract();
    b.cost(400000);
    DocLine sold = line(QStringLiteral("Внедряване"), 500000, Rate20);
    sold.account = QStringLiteral("703");
    if (item)
        sold.itemId = b.serviceItem;
    const qint64 invoice = b.sale(b.bgWithVat, {sold}, QDate(2026, 3, 10));
    QVERIFY(invoice > 0);
    QCOMPARE(b.state().revenue.cents, qint64(500000));

    DocLine back = line(QStringLiteral("Отстъпка"), 100000, Rate20);
    if (item)
        back.itemId = b.serviceItem;
    DocumentService s = b.service();
    const OpResult r = credit ? s.creditNoteLines(invoice, QDate(2026, 3, 20), {back}, QStringLiteral("Отстъпка"))
                              : s.debitNoteLines(invoice, QDate(2026, 3, 20), {back}, QStringLiteral("Доплащане"));
    QCOMPARE(r.error, QString());
    const qint64 sign = credit ? -1 : 1;
    // The base's line keeps the project as the invoice's does; the VAT's accounts keep no project.
    QCOMPARE(b.tagged(r.id), (QStringList{QStringLiteral("411/703 %1 #1").arg(sign * 100000),
                                          QStringLiteral("411/4532 %1 #0").arg(sign * 20000)}));
    QCOMPARE(b.state().revenue.cents, revenue);
    QCOMPARE(b.state().target.cents, qint64(500000));
    const OpResult recognition =
        b.projects().recognise(b.project, QDate(2026, 3, 31), QStringLiteral("411"), QStringLiteral("703"), true);
    QCOMPARE(recognition.error, QString());
    QCOMPARE(b.tagged(recognition.id),
             QStringList{recognised > 0 ? QStringLiteral("411/703 %1 #1").arg(recognised)
                                        : QStringLiteral("703/411 %1 #1").arg(-recognised)});
}

void TestNoteLines::supplierNoteCarriesTheProject_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("account");    // of the note's base; empty: the invoice's
    QTest::addColumn<QStringList>("booked"); // the note's lines
    QTest::addColumn<qint64>("cost");        // of the project after the note
    QTest::addColumn<qint64>("actual");      // of its budget line on 602

    // ФП Д-1 of 5 000,00 + 1 000,00 on 602 for П-1, budgeted 6 000,00 on 602. A credit note of 2 000,00 + 400,00
    // takes 2 000,00 off the project's cost and the line's actual, 3 000,00; a debit note of 1 000,00 + 200,00 makes
    // 6 000,00. On 611, where the invoice has no line, the note takes the project the invoice's lines share: the
    // cost is 3 000,00 and 602's actual stays 5 000,00. The VAT's accounts keep no project.
    QTest::newRow("credit") << true << "" << QStringList{"602/401 -200000 #1", "4531/401 -40000 #0"}
                            << qint64(300000) << qint64(300000);
    QTest::newRow("debit") << false << "" << QStringList{"602/401 100000 #1", "4531/401 20000 #0"}
                           << qint64(600000) << qint64(600000);
    QTest::newRow("credit on another account") << true << "611"
                                               << QStringList{"611/401 -200000 #1", "4531/401 -40000 #0"}
                                               << qint64(300000) << qint64(500000);
}

void TestNoteLines::supplierNoteCarriesTheProject()
{
    QFETCH(bool, credit);
    QFETCH(QString, account);
    QFETCH(QStringList, booked);
    QFETCH(qint64, cost);
    QFETCH(qint64, actual);
    NoteBooks b;
    b.contract();
    BudgetLine budget;
    budget.projectId = b.project;
    budget.code = QStringLiteral("01");
    budget.name = QStringLiteral("Външни услуги");
    budget.amount = Money{600000};
    budget.accounts = QStringLiteral("602");
    QVERIFY(b.projects().saveBudgetLine(budget).ok());
    const qint64 invoice = b.purchase(500000, QDate(2026, 3, 5));
    QVERIFY(invoice > 0);
    QCOMPARE(b.state().cost.cents, qint64(500000));

    ReceivedNote note;
    note.credit = credit;
    note.number = credit ? QStringLiteral("КИ-7") : QStringLiteral("ДИ-7");
    note.issued = QDate(2026, 3, 18);
    note.received = QDate(2026, 3, 20);
    note.base = Money{credit ? 200000 : 100000};
    note.account = account;
    note.reason = credit ? QStringLiteral("Намаление на цената") : QStringLiteral("Допълнителни часове");
    DocumentService s = b.service();
    const OpResult r = s.receivedNote(invoice, note);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.tagged(r.id), booked);
    QCOMPARE(b.state().cost.cents, cost);
    QCOMPARE(b.projects().budget(b.project, QDate(2026, 12, 31)).value(0).actual.cents, actual);
    // Its storno takes the change off the project again.
    const OpResult storno = s.storno(r.id, QDate(2026, 3, 25));
    QCOMPARE(storno.error, QString());
    QCOMPARE(b.state().cost.cents, qint64(500000));
    QCOMPARE(b.projects().budget(b.project, QDate(2026, 12, 31)).value(0).actual.cents, qint64(500000));
}

void TestNoteLines::goodsCostCarriesTheProject_data()
{
    QTest::addColumn<QString>("then");   // what follows the sale on 20.03
    QTest::addColumn<qint64>("revenue"); // of the project after it
    QTest::addColumn<qint64>("cost");

    // 10 pcs at 150,00 sold on 12.03 from stock valued 100,00 each: 1 500,00 of revenue, 1 000,00 of cost.
    QTest::newRow("the sale") << "" << qint64(150000) << qint64(100000);
    // 4 pcs returned: 900,00 and 600,00.
    QTest::newRow("credit note of 4") << "note" << qint64(90000) << qint64(60000);
    // The same note left a draft, as older builds could, and posted later: the 4 come back to the stock all the same.
    QTest::newRow("credit note of 4 posted from its draft") << "draft" << qint64(90000) << qint64(60000);
    QTest::newRow("storno") << "storno" << qint64(0) << qint64(0);
    QTest::newRow("whole credit note") << "whole" << qint64(0) << qint64(0);
}

void TestNoteLines::goodsCostCarriesTheProject()
{
    QFETCH(QString, then);
    QFETCH(qint64, revenue);
    QFETCH(qint64, cost);
    NoteBooks b;
    b.contract();
    b.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, warehouse_id, "
                              "kind) VALUES (?, '2026-03-01', 10000, 100000, 1, 'receipt')"),
               {b.goods});
    DocLine sold = goodsLine(QStringLiteral("Кафе на зърна"), 10'000'000, 150'000'000);
    sold.itemId = b.goods;
    const qint64 invoice = b.sale(b.bgWithVat, {sold}, QDate(2026, 3, 12));
    QVERIFY(invoice > 0);
    QVERIFY(b.tagged(invoice).contains(QStringLiteral("702/304 100000 #1")));

    DocumentService s = b.service();
    OpResult r;
    if (then == QLatin1String("note")) {
        DocLine back = sold;
        back.quantity = Decimal{4'000'000};
        r = s.creditNoteLines(invoice, QDate(2026, 3, 20), {back}, QStringLiteral("Върната стока"));
        QCOMPARE(r.error, QString());
        QVERIFY(b.tagged(r.id).contains(QStringLiteral("702/304 -40000 #1")));
    } else if (then == QLatin1String("draft")) {
        DocumentInput in = tuvel::test::invoice(b.bgWithVat, {sold}, QDate(2026, 3, 20));
        in.typeCode = QStringLiteral("ДИ");
        in.lines.first().quantity = Decimal{4'000'000};
        in.line.dims[b.dimension()] = b.value();
        in.extras.relatedDocId = invoice;
        in.extras.noteReason = QStringLiteral("Върната стока");
        r = s.save(in, false);
        QCOMPARE(r.error, QString());
        b.asOlderCreditNoteDraft(r.id);
        r = s.post(r.id);
        QCOMPARE(r.error, QString());
        QVERIFY(b.tagged(r.id).contains(QStringLiteral("702/304 -40000 #1")));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(qty_milli) FROM stock_moves WHERE item_id = ?"), {b.goods})
                     .toLongLong(),
                 qint64(4000));
    } else if (then == QLatin1String("storno")) {
        r = s.storno(invoice, QDate(2026, 3, 20));
    } else if (then == QLatin1String("whole")) {
        r = s.creditNote(invoice, QDate(2026, 3, 20), QStringLiteral("Върната стока"));
    }
    QCOMPARE(r.error, QString());
    QCOMPARE(b.state().revenue.cents, revenue);
    QCOMPARE(b.state().cost.cents, cost);
}

void TestNoteLines::returnIsPricedLessTheDiscount_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("quantity"); // millionths
    QTest::addColumn<qint64>("price");    // millionths as the caller gives it
    QTest::addColumn<qint64>("base");     // of the note, cents
    QTest::addColumn<qint64>("vat");

    // 10 pcs at 50,00 less 10 % sold on 10.03: 450,00 + 90,00. At the invoice's price the note takes its discount:
    // 2 back are 2 × 45,00 = 90,00 + 18,00; all 10 give back the whole 450,00 + 90,00.
    QTest::newRow("2 back") << true << qint64(2'000'000) << qint64(50'000'000) << qint64(-9'000) << qint64(-1'800);
    QTest::newRow("all back") << true << qint64(10'000'000) << qint64(50'000'000) << qint64(-45'000)
                              << qint64(-9'000);
    // A price of the caller's own is the note's: 2 × 45,00 given net, 2 × 40,00.
    QTest::newRow("net given") << true << qint64(2'000'000) << qint64(45'000'000) << qint64(-9'000) << qint64(-1'800);
    QTest::newRow("own price") << true << qint64(2'000'000) << qint64(40'000'000) << qint64(-8'000) << qint64(-1'600);
    // 3 more delivered at the invoice's price: 3 × 45,00 = 135,00 + 27,00.
    QTest::newRow("debit 3") << false << qint64(3'000'000) << qint64(50'000'000) << qint64(13'500) << qint64(2'700);
}

void TestNoteLines::returnIsPricedLessTheDiscount()
{
    QFETCH(bool, credit);
    QFETCH(qint64, quantity);
    QFETCH(qint64, price);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    NoteBooks b;
    b.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, warehouse_id, "
                              "kind) VALUES (?, '2026-03-01', 10000, 30000, 1, 'receipt')"),
               {b.goods});
    DocLine sold = goodsLine(QStringLiteral("Стока А"), 10'000'000, 50'000'000);
    sold.itemId = b.goods;
    sold.discount = Decimal{10'000'000};
    const qint64 invoice = b.sale(b.bgWithVat, {sold}, QDate(2026, 3, 10));
    QVERIFY(invoice > 0);
    QCOMPARE(b.service().invoiceBalance(invoice).cents, qint64(54'000));

    DocLine back = goodsLine(QStringLiteral("Стока А"), quantity, price);
    back.itemId = b.goods;
    DocumentService s = b.service();
    const OpResult r = credit ? s.creditNoteLines(invoice, QDate(2026, 3, 15), {back}, QStringLiteral("Върната стока"))
                              : s.debitNoteLines(invoice, QDate(2026, 3, 15), {back}, QStringLiteral("Доставка"));
    QCOMPARE(r.error, QString());
    const std::optional<Document> note = s.repository.load(r.id);
    QCOMPARE(note->vatBase.value_or(Money{}).cents, base);
    QCOMPARE(note->vatAmount.value_or(Money{}).cents, vat);
    const QStringList lines = b.codes(r.id);
    QVERIFY2(lines.contains(QStringLiteral("411/702 %1").arg(base)), qPrintable(lines.join(u'|')));
    QVERIFY2(lines.contains(QStringLiteral("411/4532 %1").arg(vat)), qPrintable(lines.join(u'|')));
    QCOMPARE(b.service().invoiceBalance(invoice).cents, 54'000 + base + vat);
}

void TestNoteLines::debitNoteCountsAgainstTheCreditLimit_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<qint64>("base"); // of the note's line, cents
    QTest::addColumn<QString>("error");

    // 666,67 + 133,33 = 800,00 owed against a limit of 1 000,00: a note of 250,00 + 50,00 makes it 1 100,00.
    QTest::newRow("debit over") << false << qint64(25'000)
                                << QStringLiteral("Кредитният лимит на клиента е 1\u00A0000,00 EUR. Той дължи 800,00 "
                                                  "EUR и с този документ за 300,00 EUR става 1\u00A0100,00 EUR. Вдигнете "
                                                  "лимита във формата на клиента или изключете контрола от „Продажби › "
                                                  "Вземания“.");
    // 166,67 + 33,33 = 200,00 reaches the limit exactly.
    QTest::newRow("debit up to") << false << qint64(16'667) << QString();
    QTest::newRow("credit") << true << qint64(25'000) << QString();
}

void TestNoteLines::debitNoteCountsAgainstTheCreditLimit()
{
    QFETCH(bool, credit);
    QFETCH(qint64, base);
    QFETCH(QString, error);
    NoteBooks b;
    const qint64 sold = b.sale(b.bgWithVat, {line(QStringLiteral("Услуга"), 66'667, Rate20)}, QDate(2026, 3, 10));
    QVERIFY(sold > 0);
    const ReceivablesService receivables{b.d(), Actor};
    QVERIFY(receivables.setBlocksCredit(true).ok());
    QVERIFY(receivables.setPartnerTerms(b.bgWithVat, 0, Money{100'000}).ok());
    // An invoice of the same amount is refused alike.
    if (!error.isEmpty()) {
        DocumentInput same = invoice(b.bgWithVat, {line(QStringLiteral("Услуга"), base, Rate20)}, QDate(2026, 3, 15));
        same.typeCode = QStringLiteral("ФА");
        QCOMPARE(b.service().save(same, true).error, error);
    }

    DocumentService s = b.service();
    const qint64 notes = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
    const QList<DocLine> lines{line(QStringLiteral("Услуга"), base, Rate20)};
    const OpResult r = credit ? s.creditNoteLines(sold, QDate(2026, 3, 15), lines, QStringLiteral("Отстъпка"))
                              : s.debitNoteLines(sold, QDate(2026, 3, 15), lines, QStringLiteral("Доплащане"));
    QCOMPARE(r.error, error);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), notes + (error.isEmpty() ? 1 : 0));
}

void TestNoteLines::returnOfAnItemOnTwoLines_data()
{
    QTest::addColumn<qint64>("firstDiscount"); // millionths of a percent, of the first line
    QTest::addColumn<qint64>("secondDiscount");
    QTest::addColumn<qint64>("quantity"); // millionths, returned at 50,00
    QTest::addColumn<int>("named");       // the invoice's line returned, 0 for none
    QTest::addColumn<qint64>("base");     // of the note, cents
    QTest::addColumn<qint64>("vat");

    // 1 pc at 50,00 less 100 % (a free sample), then 10 pcs at 50,00: 0,00 + 500,00 = 500,00 + 100,00. Two paid
    // pieces back are 2 × 50,00 = 100,00 + 20,00, named or not: the lines at 50,00 differ in their discount.
    QTest::newRow("sample: paid named") << qint64(100'000'000) << qint64(0) << qint64(2'000'000) << 2
                                        << qint64(-10'000) << qint64(-2'000);
    QTest::newRow("sample: none named") << qint64(100'000'000) << qint64(0) << qint64(2'000'000) << 0
                                        << qint64(-10'000) << qint64(-2'000);
    // 10 pcs at 50,00 less 10 % (450,00), then 10 at 50,00 with none (500,00): 950,00 + 190,00. One piece back:
    // of the discounted line 45,00 + 9,00; of the other, or of no line named, 50,00 + 10,00.
    QTest::newRow("discounted named") << qint64(10'000'000) << qint64(0) << qint64(1'000'000) << 1 << qint64(-4'500)
                                      << qint64(-900);
    QTest::newRow("undiscounted named") << qint64(10'000'000) << qint64(0) << qint64(1'000'000) << 2
                                        << qint64(-5'000) << qint64(-1'000);
    QTest::newRow("two discounts, none named") << qint64(10'000'000) << qint64(0) << qint64(1'000'000) << 0
                                               << qint64(-5'000) << qint64(-1'000);
    // Both less 10 %: 450,00 + 450,00 = 900,00 + 180,00; a piece of no line named is 45,00 + 9,00.
    QTest::newRow("one discount, none named") << qint64(10'000'000) << qint64(10'000'000) << qint64(1'000'000) << 0
                                              << qint64(-4'500) << qint64(-900);
}

void TestNoteLines::returnOfAnItemOnTwoLines()
{
    QFETCH(qint64, firstDiscount);
    QFETCH(qint64, secondDiscount);
    QFETCH(qint64, quantity);
    QFETCH(int, named);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    NoteBooks b;
    b.db->exec(QStringLiteral("INSERT INTO stock_moves (item_id, move_date, qty_milli, value_cents, warehouse_id, "
                              "kind) VALUES (?, '2026-03-01', 30000, 90000, 1, 'receipt')"),
               {b.goods});
    DocLine first = goodsLine(QStringLiteral("Стока А"), firstDiscount == 100'000'000 ? 1'000'000 : 10'000'000,
                              50'000'000);
    first.itemId = b.goods;
    first.discount = Decimal{firstDiscount};
    DocLine second = goodsLine(QStringLiteral("Стока А"), 10'000'000, 50'000'000);
    second.itemId = b.goods;
    second.discount = Decimal{secondDiscount};
    const qint64 invoice = b.sale(b.bgWithVat, {first, second}, QDate(2026, 3, 10));
    QVERIFY(invoice > 0);
    const qint64 sold = first.discount.micros == 100'000'000 ? 60'000
                        : secondDiscount == 0                ? 114'000
                                                             : 108'000;
    QCOMPARE(b.service().invoiceBalance(invoice).cents, sold);

    DocLine back = goodsLine(QStringLiteral("Стока А"), quantity, 50'000'000);
    back.itemId = b.goods;
    DocumentService s = b.service();
    const OpResult r = s.creditNoteLines(invoice, QDate(2026, 3, 15), {back}, QStringLiteral("Върната стока"),
                                         named > 0 ? QList<int>{named} : QList<int>{});
    QCOMPARE(r.error, QString());
    const std::optional<Document> note = s.repository.load(r.id);
    QCOMPARE(note->vatBase.value_or(Money{}).cents, base);
    QCOMPARE(note->vatAmount.value_or(Money{}).cents, vat);
    QCOMPARE(b.service().invoiceBalance(invoice).cents, sold + base + vat);
}

// Two lines of 10,03 at 20 %, one group: 20,06 + 4,01 = 24,07. A back is 10,03 + 2,01 = 12,04, leaving 10,03 + 2,00;
// B back takes what remains, 10,03 + 2,00, and the invoice nets to nought on 411, 702 and 4532.
void TestNoteLines::lastReturnTakesWhatRemainsOfTheGroup()
{
    NoteBooks b;
    DocLine a = line(QStringLiteral("А"), 1003, Rate20);
    a.account = QStringLiteral("702");
    DocLine bee = a;
    bee.description = QStringLiteral("Б");
    const qint64 invoice = b.sale(b.bgWithVat, {a, bee}, QDate(2026, 3, 10));
    QVERIFY(invoice > 0);
    QCOMPARE(b.service().invoiceBalance(invoice).cents, qint64(2'407));
    DocumentService s = b.service();
    const OpResult first = s.creditNoteLines(invoice, QDate(2026, 3, 15), {a}, QStringLiteral("Върната"));
    QCOMPARE(first.error, QString());
    QCOMPARE(b.codes(first.id), (QStringList{"411/702 -1003", "411/4532 -201"}));
    const OpResult second = s.creditNoteLines(invoice, QDate(2026, 3, 16), {bee}, QStringLiteral("Върната"));
    QCOMPARE(second.error, QString());
    QCOMPARE(b.codes(second.id), (QStringList{"411/702 -1003", "411/4532 -200"}));
    const std::optional<Document> note = s.repository.load(second.id);
    QCOMPARE(note->vatAmount.value_or(Money{}).cents, qint64(-200));
    QCOMPARE(note->docLines.first().vat.cents, qint64(-200));
    const QList<VatEntry> vat = VatService{b.d(), {}}.entries(second.id);
    QCOMPARE(vat.size(), 1);
    QCOMPARE(vat.first().vat.cents, qint64(-200));
    QCOMPARE(b.service().invoiceBalance(invoice).cents, qint64(0));
    for (const char *account : {"411", "702", "4532"}) {
        const qint64 net = b.db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN debit_code = ?1 THEN amount_cents "
                                                       "ELSE -amount_cents END), 0) FROM entries WHERE document_id IN "
                                                       "(?2, ?3, ?4) AND ?1 IN (debit_code, credit_code)"),
                                        {QString::fromLatin1(account), invoice, first.id, second.id})
                               .toLongLong();
        QVERIFY2(net == 0, account);
    }
}

void TestNoteLines::noteStandsOnTheInvoicesAccount_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("party"); // the partner account the invoice stands on
    QTest::addColumn<QString>("note");  // "credit", "debit", "whole", "storno", "copy" or "copy saved"
    QTest::addColumn<QStringList>("booked");
    QTest::addColumn<QStringList>("open"); // "account cents" of the partner's items left to pay

    // ФА of 01.03.2026 to Алфа, 10 × 100,00 = 1 000,00 + 200,00. A credit note of 2 back: 200,00 + 40,00 off its
    // item, 960,00 left; a debit note of 1 more: an item of 100,00 + 20,00 of its own. The whole credit note and the
    // storno take back its own lines. Each on the account the invoice stands on.
    for (const QString &party : {QStringLiteral("411"), QStringLiteral("4111")}) {
        const auto on = [&](const char *line) { return QString::fromLatin1(line).replace("411", party); };
        QTest::addRow("credit on %s", qPrintable(party))
            << true << party << "credit" << QStringList{on("411/702 -20000"), on("411/4532 -4000")}
            << QStringList{on("411 96000")};
        QTest::addRow("debit on %s", qPrintable(party))
            << true << party << "debit" << QStringList{on("411/702 10000"), on("411/4532 2000")}
            << QStringList{on("411 120000"), on("411 12000")};
        QTest::addRow("whole on %s", qPrintable(party))
            << true << party << "whole" << QStringList{on("411/702 -100000"), on("411/4532 -20000")} << QStringList{};
        QTest::addRow("storno on %s", qPrintable(party))
            << true << party << "storno" << QStringList{on("411/702 -100000"), on("411/4532 -20000")} << QStringList{};
        // A copy of the debit note of 10.04.2026, posted as it is or saved again from the form first, is a note to
        // the invoice too: an item of 100,00 + 20,00 more on the invoice's account.
        for (const char *copy : {"copy", "copy saved"}) {
            QTest::addRow("%s of the debit note on %s", copy, qPrintable(party))
                << true << party << copy << QStringList{on("411/702 10000"), on("411/4532 2000")}
                << QStringList{on("411 120000"), on("411 12000"), on("411 12000")};
        }
    }
    // ФП Д-1 of 01.03.2026 from Бета of 1 000,00 + 200,00 on 602: the supplier's credit note of 200,00 + 40,00
    // leaves 960,00 owed, its debit note of 100,00 + 20,00 is owed beside the invoice.
    for (const QString &party : {QStringLiteral("401"), QStringLiteral("4011")}) {
        const auto on = [&](const char *line) { return QString::fromLatin1(line).replace("401", party); };
        QTest::addRow("supplier's credit on %s", qPrintable(party))
            << false << party << "credit" << QStringList{on("602/401 -20000"), on("4531/401 -4000")}
            << QStringList{on("401 96000")};
        QTest::addRow("supplier's debit on %s", qPrintable(party))
            << false << party << "debit" << QStringList{on("602/401 10000"), on("4531/401 2000")}
            << QStringList{on("401 120000"), on("401 12000")};
    }
}

void TestNoteLines::noteStandsOnTheInvoicesAccount()
{
    QFETCH(bool, sale);
    QFETCH(QString, party);
    QFETCH(QString, note);
    QFETCH(QStringList, booked);
    QFETCH(QStringList, open);
    NoteBooks b;
    b.account(QStringLiteral("4111"), QStringLiteral("active_passive"));
    b.account(QStringLiteral("4011"), QStringLiteral("active_passive"));
    DocumentService s = b.service();
    DocumentInput in = sale ? invoice(b.bgWithVat, {goodsLine(QStringLiteral("Консултация"), 10'000'000, 100'000'000)},
                                      QDate(2026, 3, 1))
                            : NoteBooks::single(QStringLiteral("ФП"), b.bgPlain, QStringLiteral("602"), 100000,
                                                QStringLiteral("Д-1"));
    in.typeCode = sale ? QStringLiteral("ФА") : QStringLiteral("ФП");
    in.date = QDate(2026, 3, 1);
    if (sale)
        in.lines.first().account = QStringLiteral("702");
    const SavedDocument draft = s.save(in, false);
    QCOMPARE(draft.error, QString());
    b.standOn(draft.id, sale, party);
    QCOMPARE(s.post(draft.id).error, QString());

    const QDate day(2026, 3, 10);
    const bool copy = note.startsWith(QLatin1String("copy"));
    const bool credit = note != QLatin1String("debit") && !copy;
    OpResult r;
    if (sale && note == QLatin1String("whole")) {
        r = s.creditNote(draft.id, day, QStringLiteral("Развалена сделка"));
    } else if (sale && note == QLatin1String("storno")) {
        r = s.storno(draft.id, day);
    } else if (sale) {
        const QList<DocLine> lines{goodsLine(QStringLiteral("Консултация"), credit ? 2'000'000 : 1'000'000,
                                             100'000'000)};
        r = credit ? s.creditNoteLines(draft.id, day, lines, QStringLiteral("Неизвършена услуга"))
                   : s.debitNoteLines(draft.id, day, lines, QStringLiteral("Допълнителен час"));
    } else {
        ReceivedNote received;
        received.credit = credit;
        received.number = credit ? QStringLiteral("КИ-7") : QStringLiteral("ДИ-7");
        received.issued = received.received = day;
        received.base = Money{credit ? 20000 : 10000};
        received.reason = QStringLiteral("Цена");
        r = s.receivedNote(draft.id, received);
    }
    QCOMPARE(r.error, QString());
    if (copy) {
        r = s.clone(r.id, QDate(2026, 4, 10));
        QCOMPARE(r.error, QString());
        if (note == QLatin1String("copy saved")) {
            // The form shows neither the invoice the note is to nor its reason.
            const std::optional<Document> draft = s.repository.load(r.id);
            QVERIFY(draft);
            DocumentInput again;
            again.id = r.id;
            again.typeCode = draft->typeCode;
            again.date = draft->date;
            again.dueDate = draft->dueDate;
            again.partnerId = draft->partnerId;
            again.basis = draft->basis;
            again.lines = draft->docLines;
            again.extras = draft->extras;
            again.extras.relatedDocId = 0;
            again.extras.noteReason.clear();
            QCOMPARE(s.save(again, false).error, QString());
        }
        QCOMPARE(s.post(r.id).error, QString());
    }
    QCOMPARE(b.codes(r.id), booked);

    // What the partner's items leave to pay, on the accounts they stand on, is what those accounts hold.
    const SettlementService settlements{b.d()};
    const QList<OpenItem> items = settlements.load(std::nullopt, QString());
    const QHash<QString, QString> accounts = settlements.accountsOf(items);
    QStringList left;
    for (const OpenItem &item : items) {
        if (!item.reversed && (item.amount - item.paid).cents != 0)
            left << QStringLiteral("%1 %2").arg(accounts.value(item.key)).arg((item.amount - item.paid).cents);
    }
    QCOMPARE(left, open);
    qint64 total = 0;
    for (const QString &item : std::as_const(open))
        total += item.section(QLatin1Char(' '), 1).toLongLong();
    QCOMPARE(b.ledger(party), sale ? total : -total);
    if (party.size() > 3)
        QCOMPARE(b.ledger(sale ? QStringLiteral("411") : QStringLiteral("401")), qint64(0));
}

QTEST_GUILESS_MAIN(TestNoteLines)
#include "tst_notelines.moc"
