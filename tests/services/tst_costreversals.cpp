// A cost spread onto goods, or corrected by the supplier, and its storno after the goods moved on: the storno takes
// back the whole cost from where it went by then, the goods held and the cost of those sold since. After every step
// the stock account, the goods' value and the cost of sales are what the hand gives, or the step is refused with what
// stands in the way and changes nothing. And how the segment reports read the lines that move stock.

#include "tradefixture.h"

#include "core/doctypes.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "services/customs.h"
#include "services/reports.h"
#include "services/segments.h"
#include "services/stocklayers.h"
#include "services/warehousing.h"

#include <QRegularExpression>

using namespace tuvel;
using namespace tuvel::test::stock;

namespace {

// Goods G on 304 valued by the row's method, sold at 5,00 a unit.
struct Costs : Trade {
    qint64 g = 0;

    explicit Costs(const QString &method)
    {
        account(QStringLiteral("409"), QStringLiteral("passive"), QStringLiteral("40"));
        g = goods(QStringLiteral("G"), method);
    }

    static inline const QDate End{2025, 12, 31};

    // The duty of a customs declaration on 304, owed on 409.
    OpResult duty(const QString &amount, const QDate &date)
    {
        CustomsDeclaration c;
        c.number = QStringLiteral("25BG00100%1").arg(docs.size() + 1);
        c.date = date;
        c.duty = Money{cents(amount)};
        c.costAccount = QStringLiteral("304");
        c.payableAccount = QStringLiteral("409");
        return ImportService{d(), User}.declare(c, true);
    }

    // One step; a document it makes takes the label, its second word.
    //   buy D 10 2,00 (10 4,00 …) / sell S 4: goods lines; freight T 10,00 / freight302 T 10,00: transport on 304
    //   or 302; duty T 10,00: customs duty on 304; spread X T D: T onto D's goods, X the stock document it makes;
    //   pcredit / pdebit N D 5,00: a supplier's note to D; credit C S: the credit note of the whole sale S;
    //   lines N S 1: a credit note of 1 of S's goods; storno X; opposite: stornos by the opposite entry from now;
    //   reaccount 303: G's card moved to another stock account, as a file kept before the card was fixed.
    OpResult run(const QStringList &w, const QDate &date)
    {
        const QString &op = w.first();
        const QString label = w.value(1);
        OpResult r;
        if (op == QLatin1String("buy") || op == QLatin1String("sell")) {
            const bool buy = op == QLatin1String("buy");
            r = goodsInvoice(buy ? doctype::PurchaseInvoice : doctype::SalesInvoice, g, w.value(2),
                             buy ? w.value(3) : QStringLiteral("5,00"), date, w.mid(4));
        } else if (op == QLatin1String("freight") || op == QLatin1String("freight302")) {
            r = single(doctype::PurchaseInvoice, supplier,
                       op == QLatin1String("freight") ? QStringLiteral("304") : QStringLiteral("302"), w.value(2), date);
        } else if (op == QLatin1String("duty")) {
            r = duty(w.value(2), date);
        } else if (op == QLatin1String("spread")) {
            r = Warehousing{d(), User}.spreadCosts(docs.value(w.value(2)), docs.value(w.value(3)), false);
            if (r.ok())
                r.id = count(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = ?"), {doctype::StockReceipt});
        } else if (op == QLatin1String("pcredit") || op == QLatin1String("pdebit")) {
            r = receivedNote(op == QLatin1String("pcredit"), w.value(2), w.value(3), 0, date);
        } else if (op == QLatin1String("lines")) {
            DocLine line;
            line.itemId = g;
            line.quantity = Decimal{*StockService::parseQty(w.value(3)) * 1000};
            line.price = Decimal{50'000};
            r = documents().creditNoteLines(docs.value(w.value(2)), date, {line}, QStringLiteral("Върната стока"));
        } else if (op == QLatin1String("credit")) {
            r = documents().creditNote(docs.value(w.value(2)), date, QStringLiteral("Грешно издадена фактура"));
        } else if (op == QLatin1String("storno")) {
            return stornoAsked(docs.value(label), date);
        } else if (op == QLatin1String("reaccount")) {
            account(label, QStringLiteral("active"), QStringLiteral("30"));
            db->exec(QStringLiteral("UPDATE stock_items SET account_code = ? WHERE id = ?"), {label, g});
            return OpResult{1, {}};
        } else if (op == QLatin1String("opposite")) {
            setSetting(d(), QStringLiteral("storno_reverse"), QStringLiteral("1"));
            return OpResult{1, {}};
        } else {
            return OpResult{0, QStringLiteral("unknown step ") + op};
        }
        if (r.ok())
            docs[label] = r.id;
        return r;
    }

    // The steps, each a day after the one before from `date` on, which ends on the last one's day; the first refused
    // told, else empty.
    QString runAll(const QStringList &steps, QDate &date)
    {
        for (const QString &step : steps) {
            const OpResult r = run(step.split(QLatin1Char(' ')), date = date.addDays(1));
            if (!r.ok())
                return step + QStringLiteral(": ") + r.error;
        }
        return {};
    }

    // The lines of the storno of the document named `key`: "debit credit cents; …".
    QString stornoLines(const QString &key) const
    {
        QStringList written;
        d().each(QStringLiteral("SELECT e.debit_code, e.credit_code, e.amount_cents FROM entries e JOIN documents d ON "
                                "d.id = e.document_id WHERE d.storno_of = ? ORDER BY e.line_no"),
                 {docs.value(key)}, [&](const SqlRow &q) {
                     written << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1)).arg(q.integer(2));
                 });
        return written.join(QStringLiteral("; "));
    }

    // 304's and 702's debit and credit of the range: as the trial balance holds them, or read as they count; 0 for an
    // account with no row.
    QString watched(const ReportRange &range, bool counted) const
    {
        const Reports reports{d()};
        QHash<QString, Amounts> rows;
        if (counted) {
            rows = reports.countedAmounts(range);
        } else {
            for (const TrialBalanceRow &row : reports.trialBalance(range, false).rows) {
                if (row.kind == TrialBalanceRow::AccountRow)
                    rows.insert(row.code, Amounts{Money{}, row.debit, row.credit});
            }
        }
        return QStringLiteral("%1 %2 %3 %4")
            .arg(rows.value(QStringLiteral("304")).debit.cents)
            .arg(rows.value(QStringLiteral("304")).credit.cents)
            .arg(rows.value(QStringLiteral("702")).debit.cents)
            .arg(rows.value(QStringLiteral("702")).credit.cents);
    }

    // What went from the stock accounts to the cost of the goods sold, less what came back from it.
    qint64 costOfSales() const
    {
        return count(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = '702' THEN e.amount_cents ELSE "
                                    "-e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = e.document_id "
                                    "WHERE d.status = 'posted' AND ((e.debit_code = '702' AND e.credit_code IN ('302', "
                                    "'304')) OR (e.credit_code = '702' AND e.debit_code IN ('302', '304')))"));
    }
    // One figure: an account's balance (debit positive), G's book value, or "cost" of sales. First in, first out,
    // G's layers hold the book value, or the figure is what they hold.
    qint64 figure(const QString &key) const
    {
        if (key == QLatin1String("G")) {
            const qint64 book = service().bookValue(g, End, 0);
            if (service().item(g)->valuation != stockvaluation::Fifo)
                return book;
            qint64 layered = 0;
            for (const StockLayer &layer : stockLayers(d(), g, QDate()))
                layered += layer.value;
            return layered;
        }
        if (key == QLatin1String("cost"))
            return costOfSales();
        return ledger(key, End);
    }
};

} // namespace

class TestCostReversals : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void lotsTakeBackTheirShares_data();
    void lotsTakeBackTheirShares();
    void spreadDocumentReadsReversed();
    void spreadLinesTakenBackByMethod_data();
    void spreadLinesTakenBackByMethod();
    void workedOutLinesByMethod_data();
    void workedOutLinesByMethod();
    void workedOutLineReadsAsTheCopy_data();
    void workedOutLineReadsAsTheCopy();
    void wholeCreditNoteReadsAsItsCopies_data();
    void wholeCreditNoteReadsAsItsCopies();
    void fifoLotsGiveBackAtTheSalesCost();
    void segmentsOfStockLines();
};

// Each step is "operation = figures" or "operation ! what the refusal says"; the figures are 304, G's value and the
// cost of sales, in cents, unless the row watches others. Steps run a day apart from 10.03.2025. G: 10 × 2,00 bought
// on Д-1, sold at 5,00 a unit; each cost is 10,00 unless told.
void TestCostReversals::sequences_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("watch");
    QTest::addColumn<QString>("steps");

    const QString bought = QStringLiteral("buy D 10 2,00 = 2000 2000 0; ");
    for (const char *m : {"average", "fifo"}) {
        const QString method = QString::fromLatin1(m);
        const auto row = [&](const char *name, const QString &steps, const QString &watch = QStringLiteral("304 G cost")) {
            QTest::newRow(qPrintable(method + QStringLiteral(": ") + QLatin1String(name))) << method << watch << steps;
        };
        // Booked on 304 and never spread: the storno takes it off 304 alone.
        row("freight booked with no goods", bought + "freight T 10,00 = 3000 2000 0; storno T = 2000 2000 0");
        // Spread on the 10 held: 3,00 a unit; its storno leaves 2,00.
        row("freight spread, nothing sold", bought + "freight T 10,00 = 3000 2000 0; spread X T D = 3000 3000 0; "
                                                     "storno T = 2000 2000 0");
        // 4 sold at 2,00 (8,00) take 4/10 of the freight, 4,00; the 6 left are 12,00 + 6,00 = 18,00. The storno gives
        // both back: 12,00 on the 6, the 4 sold at 8,00.
        row("freight after part sold", bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; "
                                                "spread X T D = 1800 1800 1200; storno T = 1200 1200 800");
        // The 6 left then sold at 3,00 (18,00): all 10 sold at 3,00 = 30,00. The storno takes back the 4,00 of the
        // first sale and the 6,00 the second took with its value: 304 and G nothing, the cost of the 10 at 2,00.
        row("freight after part sold, the rest sold after it",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "sell S2 6 = 0 0 3000; storno T = 0 0 2000");
        // Half of the 6 sold after it (9,00): 3 left at 9,00. The storno: 3 left at 6,00, 7 sold at 14,00.
        row("freight after part sold, part sold after it",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "sell S2 3 = 900 900 2100; storno T = 600 600 1400");
        // All 10 sold before it: the whole 10,00 goes to their cost, and comes back from it.
        row("freight after all sold", bought + "sell S 10 = 0 0 2000; freight T 10,00 = 1000 0 2000; "
                                               "spread X T D = 0 0 3000; storno T = 0 0 2000");
        // All 10 sold after it at 3,00.
        row("freight before all sold", bought + "freight T 10,00 = 3000 2000 0; spread X T D = 3000 3000 0; "
                                                "sell S 10 = 0 0 3000; storno T = 0 0 2000");
        // The same by the opposite entry.
        row("freight after part sold, the rest after it, by the opposite entry",
            bought + "opposite; sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; "
                     "spread X T D = 1800 1800 1200; sell S2 6 = 0 0 3000; storno T = 0 0 2000");
        // Customs duty on 304, as the freight.
        row("duty after part sold, the rest sold after it",
            bought + "sell S 4 = 1200 1200 800; duty T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "sell S2 6 = 0 0 3000; storno T = 0 0 2000");
        row("duty after part sold, part sold after it",
            bought + "sell S 4 = 1200 1200 800; duty T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "sell S2 3 = 900 900 2100; storno T = 600 600 1400");
        // A supplier's credit note of 5,00 after 4 sold: 4/10 = 2,00 off their cost, 3,00 off the 6 left, 9,00 at
        // 1,50; sold at that, 9,00. Its storno: the cost of the 10 at 2,00.
        row("credit note after part sold, the rest sold after it",
            bought + "sell S 4 = 1200 1200 800; pcredit N D 5,00 = 900 900 600; sell S2 6 = 0 0 1500; "
                     "storno N = 0 0 2000");
        // 3 of the 6 sold after it at 1,50 (4,50): 3 left at 4,50; the storno leaves them at 6,00, the 7 sold 14,00.
        row("credit note after part sold, part sold after it",
            bought + "sell S 4 = 1200 1200 800; pcredit N D 5,00 = 900 900 600; sell S2 3 = 450 450 1050; "
                     "storno N = 600 600 1400");
        row("credit note, all sold after it", bought + "pcredit N D 5,00 = 1500 1500 0; sell S 10 = 0 0 1500; "
                                                       "storno N = 0 0 2000");
        row("credit note after part sold, by the opposite entry",
            bought + "opposite; sell S 4 = 1200 1200 800; pcredit N D 5,00 = 900 900 600; sell S2 6 = 0 0 1500; "
                     "storno N = 0 0 2000");
        // A debit note of 5,00 after 4 sold: 2,00 more on their cost, 3,00 on the 6 left, 15,00 at 2,50.
        row("debit note after part sold, the rest sold after it",
            bought + "sell S 4 = 1200 1200 800; pdebit N D 5,00 = 1500 1500 1000; sell S2 6 = 0 0 2500; "
                     "storno N = 0 0 2000");
        // A second delivery 10 × 3,00; 12 sold; the freight onto the second delivery. First in, first out: the 12 at
        // 20,00 + 2 × 3,00 = 26,00 take 2/10 of the freight, 2,00, and its 8 left are 24,00 + 8,00; the average:
        // 12 at 2,50 = 30,00 take 12/20 of it, 6,00, and the 8 left are 20,00 + 4,00. The 8 sold after it, then the
        // storno: the cost of all 20 at their price, 50,00.
        row("freight on a second delivery, the rest sold after it",
            bought + QStringLiteral("buy D2 10 3,00 = 5000 5000 0; sell S 12 = %1; freight T 10,00 = %2; "
                                    "spread X T D2 = %3; sell S2 8 = 0 0 %4; storno T = 0 0 5000")
                         .arg(method == QLatin1String("fifo") ? QStringLiteral("2400 2400 2600")
                                                              : QStringLiteral("2000 2000 3000"),
                              method == QLatin1String("fifo") ? QStringLiteral("3400 2400 2600")
                                                              : QStringLiteral("3000 2000 3000"),
                              method == QLatin1String("fifo") ? QStringLiteral("3200 3200 2800")
                                                              : QStringLiteral("2400 2400 3600"),
                              QStringLiteral("6000")));

        // The sale credited whole takes the 4 back at the 8,00 they left with; the note's storno sends them out again
        // as the sale did. The freight then spread goes 4/10 to their cost, as after the sale alone, and its storno
        // takes it back.
        row("a whole note and its storno, then freight",
            bought + "sell S 4 = 1200 1200 800; credit C S = 2000 2000 0; storno C = 1200 1200 800; "
                     "freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; storno T = 1200 1200 800");
        // Spread before: the note brings the 4 back with the 4,00 of freight they took (10 at 3,00), its storno sends
        // them out with it again, and the freight's storno takes it back from their cost. A second note brings them
        // back again: all 10 held at 2,00 after the freight's storno.
        row("freight, then a whole note and its storno",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "credit C S = 3000 3000 0; storno C = 1800 1800 1200; storno T = 1200 1200 800");
        row("freight, a whole note, its storno, a new whole note, by the opposite entry",
            bought + "opposite; sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; "
                     "spread X T D = 1800 1800 1200; credit C S = 3000 3000 0; storno C = 1800 1800 1200; "
                     "credit C2 S = 3000 3000 0; storno T = 2000 2000 0");
        // Spread while the 4 were back: all 10 take it, 3,00 each. The note's storno sends the 4 out with the 4,00
        // they took of it: 12,00 to their cost, 6 held at 18,00; the freight's storno leaves them at 2,00.
        row("a whole note, freight, the note's storno",
            bought + "sell S 4 = 1200 1200 800; credit C S = 2000 2000 0; freight T 10,00 = 3000 2000 0; "
                     "spread X T D = 3000 3000 0; storno C = 1800 1800 1200; storno T = 1200 1200 800");
        // A new whole note then brings the 4 back with their 4,00; the freight's storno leaves all 10 at 2,00.
        row("a whole note, freight, the note's storno, a new whole note",
            bought + "sell S 4 = 1200 1200 800; credit C S = 2000 2000 0; freight T 10,00 = 3000 2000 0; "
                     "spread X T D = 3000 3000 0; storno C = 1800 1800 1200; credit C2 S = 3000 3000 0; "
                     "storno T = 2000 2000 0");
        // A note of lines takes 1 back at 2,00 and its storno sends it out again: the freight finds 4 sold (4,00 to
        // their cost). A second note takes 2 back at 3,00, their part of it with them: 8 held at 24,00, 2 sold at
        // 6,00. The freight's storno: 8 held at 2,00, 2 sold at 4,00.
        row("a note of lines and its storno, freight, a second note",
            bought + "sell S 4 = 1200 1200 800; lines N S 1 = 1400 1400 600; storno N = 1200 1200 800; "
                     "freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; lines N2 S 2 = 2400 2400 600; "
                     "storno T = 1600 1600 400");

        // A note of lines takes 1 back before the freight, or after the whole note's storno: 7 held take 7,00 of
        // it, the 3 sold 3,00; the freight's storno leaves 7 held at 14,00, 3 sold at 6,00.
        row("a note of lines, freight",
            bought + "sell S 4 = 1200 1200 800; lines N S 1 = 1400 1400 600; freight T 10,00 = 2400 1400 600; "
                     "spread X T D = 2100 2100 900; storno T = 1400 1400 600");
        row("a whole note and its storno, a note of lines, freight",
            bought + "sell S 4 = 1200 1200 800; credit C S = 2000 2000 0; storno C = 1200 1200 800; "
                     "lines N S 1 = 1400 1400 600; freight T 10,00 = 2400 1400 600; spread X T D = 2100 2100 900; "
                     "storno T = 1400 1400 600");
        // 10 × 10,00 sold, 4 given back, freight of 30,00: 3,00 a unit, the 4 held take 12,00 of it and the 6 sold
        // 18,00 (52,00 held, and so in the layers). Then 2 of the 4 sold at 13,00, or the note reversed: they leave
        // with their part. The freight's storno leaves 10,00 a unit.
        const QString returned = QStringLiteral("buy D 10 10,00 = 10000 10000 0; sell S 10 = 0 0 10000; "
                                                "lines N S 4 = 4000 4000 6000; freight T 30,00 = 7000 4000 6000; "
                                                "spread X T D = 5200 5200 7800; ");
        row("all sold, a note of lines, freight", returned + "storno T = 4000 4000 6000");
        row("all sold, a note of lines, freight, part sold again",
            returned + "sell S2 2 = 2600 2600 10400; storno T = 2000 2000 8000");
        row("all sold, a note of lines, freight, the note's storno",
            returned + "storno N = 0 0 13000; storno T = 0 0 10000");
        // Freight before: 6 held take 6,00, the 4 sold 4,00; the note then brings one back at 3,00.
        row("freight, a whole note and its storno, a note of lines",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "credit C S = 3000 3000 0; storno C = 1800 1800 1200; lines N S 1 = 2100 2100 900; "
                     "storno T = 1400 1400 600");

        // 10 × 100,00, freight 50,00: 5,00 a unit. 4 sold before it take 20,00 of it; a note of lines gives 2 back
        // at 105,00 each (84,00 held); the 7 sold after it take 7 × 105,00 = 735,00, of which 35,00 is freight.
        // The storno leaves every unit at 100,00: 1 held, 9 sold and not given back at 900,00. The same with the 4
        // sold after the freight.
        row("part sold, freight, a note of lines, the rest but one sold",
            "buy D 10 100,00 = 100000 100000 0; sell S 4 = 60000 60000 40000; freight T 50,00 = 65000 60000 40000; "
            "spread X T D = 63000 63000 42000; lines N S 2 = 84000 84000 21000; sell S3 7 = 10500 10500 94500; "
            "storno T = 10000 10000 90000");
        row("freight, part sold, a note of lines, the rest but one sold",
            "buy D 10 100,00 = 100000 100000 0; freight T 50,00 = 105000 100000 0; spread X T D = 105000 105000 0; "
            "sell S 4 = 63000 63000 42000; lines N S 2 = 84000 84000 21000; sell S3 7 = 10500 10500 94500; "
            "storno T = 10000 10000 90000");
        // One given back before the freight (at 100,00), one after it (at 105,00), then 6 sold at 105,00: the
        // storno leaves the 2 held at 100,00, the 8 sold and not given back at 800,00.
        row("part sold, a note of lines, freight, a second note, more sold",
            "buy D 10 100,00 = 100000 100000 0; sell S 4 = 60000 60000 40000; lines N S 1 = 70000 70000 30000; "
            "freight T 50,00 = 75000 70000 30000; spread X T D = 73500 73500 31500; "
            "lines N2 S 1 = 84000 84000 21000; sell S3 6 = 21000 21000 84000; storno T = 20000 20000 80000");
        // The first of these with 5 sold after the note at 105,00 (3 held at 315,00): the freight's storno leaves 3
        // held at 300,00, then the note's storno sends its 2 out at 100,00 each: 1 held at 100,00, 9 sold at 900,00.
        const QString resold = QStringLiteral(
            "buy D 10 100,00 = 100000 100000 0; sell S 4 = 60000 60000 40000; freight T 50,00 = 65000 60000 40000; "
            "spread X T D = 63000 63000 42000; lines N S 2 = 84000 84000 21000; sell S3 5 = 31500 31500 73500; ");
        row("freight, a note of lines, more sold, the freight's storno, the note's storno",
            resold + "storno T = 30000 30000 70000; storno N = 10000 10000 90000");
        // 10 × 100,00, 4 sold, freight of 50,00 after them (20,00 of it to their cost); the whole note brings the 4
        // back at 420,00. The freight's storno leaves all 10 at 100,00, so the note's storno sends the 4 out at
        // 400,00: 6 held at 600,00. With 3 sold at 105,00 after the note, the freight's storno takes 15,00 back off
        // their cost: 7 held at 700,00, then 3 at 300,00 and 700,00 sold. 7 × 100,00, 3 sold and 10,00 of freight
        // (4,29 to them): the 3 go out again at 300,00. The freight spread before the sale: the same as the first.
        const QString sold4 = QStringLiteral("buy D 10 100,00 = 100000 100000 0; sell S 4 = 60000 60000 40000; "
                                             "freight T 50,00 = 65000 60000 40000; spread X T D = 63000 63000 42000; "
                                             "credit C S = 105000 105000 0; ");
        row("part sold, freight, a whole note, the freight's storno, the note's storno",
            sold4 + "storno T = 100000 100000 0; storno C = 60000 60000 40000");
        row("part sold, freight, a whole note, more sold, the freight's storno, the note's storno",
            sold4 + "sell S2 3 = 73500 73500 31500; storno T = 70000 70000 30000; storno C = 30000 30000 70000");
        row("7 bought, part sold, freight, a whole note, the freight's storno, the note's storno",
            "buy D 7 100,00 = 70000 70000 0; sell S 3 = 40000 40000 30000; freight T 10,00 = 41000 40000 30000; "
            "spread X T D = 40571 40571 30429; credit C S = 71000 71000 0; storno T = 70000 70000 0; "
            "storno C = 40000 40000 30000");
        row("freight, part sold, a whole note, the freight's storno, the note's storno",
            "buy D 10 100,00 = 100000 100000 0; freight T 50,00 = 105000 100000 0; spread X T D = 105000 105000 0; "
            "sell S 4 = 63000 63000 42000; credit C S = 105000 105000 0; storno T = 100000 100000 0; "
            "storno C = 60000 60000 40000");
        // The note's storno after 3 sold at 105,00, the average of the 10 it left: the 4 go out at the 420,00 the
        // note brought back, 3 held at 315,00, 735,00 sold; the freight's storno then leaves 3 at 300,00.
        row("part sold, freight, a whole note, more sold, the note's storno, the freight's storno",
            sold4 + "sell S2 3 = 73500 73500 31500; storno C = 31500 31500 73500; storno T = 30000 30000 70000");
        // 7 × 100,00, 3 sold, 10,00 of freight (4,29 to them, 405,71 on the 4 held), 2 sold after it at 202,86
        // (2,86 of freight): the storno takes 4,29 + 2,86 off the cost, 2,85 off the 2 held, 200,00.
        row("7 bought, part sold, freight, more sold",
            "buy D 7 100,00 = 70000 70000 0; sell S 3 = 40000 40000 30000; freight T 10,00 = 41000 40000 30000; "
            "spread X T D = 40571 40571 30429; sell S2 2 = 20285 20285 50715; storno T = 20000 20000 50000");
        // First in, first out, 10 × 2,00 and 10 × 4,00 on one invoice; 12 sold (28,00); freight of 12,00 spread by
        // value, 4,00 and 8,00, the 12 sold take 4,00 + 1,60 = 5,60 of it; a note gives 2 back at 2/12 × 33,60 =
        // 5,60; 5 sold at 4,80 (24,00). The storno: 3 held at 4,00 and the 2 given back at 2/12 × 28,00 = 4,67.
        if (method == QLatin1String("fifo"))
            row("two lines, a sale, freight, a note of lines, more sold",
                "buy D 10 2,00 10 4,00 = 6000 6000 0; sell S 12 = 3200 3200 2800; freight T 12,00 = 4400 3200 2800; "
                "spread X T D = 3840 3840 3360; lines N S 2 = 4400 4400 2800; sell S3 5 = 2000 2000 5200; "
                "storno T = 1667 1667 4333");
        // 10 × 100,00 and 10 × 120,00; 12 sold; a note of lines gives 2 back at 2/12 of their cost, then freight
        // of 50,00 on the first delivery. First in, first out: the 12 took 1 000,00 + 240,00, the 2 come back at
        // 206,67; the freight all goes to the sale, 2/12 of it (8,33) back onto the 2 returned. By the average: 12
        // at 110,00, the 2 back at 220,00; 12/20 of the freight (30,00) to the sale, 5,00 of it onto the 2. The
        // storno leaves the books as before the freight.
        row("two deliveries, a sale, a note of lines, freight",
            QStringLiteral("buy D 10 100,00 = 100000 100000 0; buy D2 10 120,00 = 220000 220000 0; sell S 12 = %1; "
                           "lines N S 2 = %2; freight T 50,00 = %3; spread X T D = %4; storno T = %2")
                .arg(method == QLatin1String("fifo") ? QStringLiteral("96000 96000 124000")
                                                     : QStringLiteral("88000 88000 132000"),
                     method == QLatin1String("fifo") ? QStringLiteral("116667 116667 103333")
                                                     : QStringLiteral("110000 110000 110000"),
                     method == QLatin1String("fifo") ? QStringLiteral("121667 116667 103333")
                                                     : QStringLiteral("115000 110000 110000"),
                     method == QLatin1String("fifo") ? QStringLiteral("117500 117500 107500")
                                                     : QStringLiteral("112500 112500 112500")));

        // A reversed cost has nothing to spread, a reversed delivery no goods; neither changes anything.
        row("a spread of a reversed freight", bought + "freight T 10,00 = 3000 2000 0; storno T = 2000 2000 0; "
                                                       "spread X T D ! ФП Д-2 е сторниран с СТ Д-2: разходите по него");
        row("a spread onto a reversed delivery",
            bought + "buy D2 5 2,00 = 3000 3000 0; storno D2 = 2000 2000 0; freight T 10,00 = 3000 2000 0; "
                     "spread X T D2 ! ФП Д-2 е сторниран с СТ Д-2: стоките по него вече не са в склада");
        // The delivery goes after the freight spread on it, which its refusal names.
        row("a delivery's storno beside its spread freight",
            bought + "freight T 10,00 = 3000 2000 0; spread X T D = 3000 3000 0; "
                     "storno D ! Върху стоките по ФП Д-1 са разпределени разходите по ФП Д-2: сторнирайте първо ФП "
                     "Д-2, после ФП Д-1.; storno T = 2000 2000 0; storno D = 0 0 0");
        // The stock document that took 4,00 to the sold goods goes with the freight, and reads so after it.
        row("the stock document of a spread",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "storno X ! не се сторнира отделно: сторнирайте ФП Д-3; storno T = 1200 1200 800; "
                     "storno X ! е сторниран с СТ Д-3: сторното на разходите по ФП Д-3 взе обратно");

        // G's card on another account than the sale took it from: the sale tells no account to take the freight's
        // 4,00 back from, and its storno is refused, before its date is asked too.
        row("a sale's storno with no account for the freight it took",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "reaccount 303; storno S ! Част от стойността на изписаното не показва сметката, от която да се "
                     "върне.");
        // A supplier's credit note of 2,00 to the freight spread after 4 sold follows it: of the 8,00 left, 2,80 a
        // unit, the 4 sold take 11,20 and the 6 held 16,80. Its storno brings the freight back whole.
        row("a credit note to a spread freight", bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; "
                                                          "spread X T D = 1800 1800 1200; pcredit N T 2,00 = 1680 1680 "
                                                          "1120; storno N = 1800 1800 1200");
        // Sold out after it at 2,80: 30,00 − 2,00; its storno takes the 1,20 the 6 took back off their cost.
        row("a credit note to a spread freight, the rest sold after it",
            bought + "sell S 4 = 1200 1200 800; freight T 10,00 = 2200 1200 800; spread X T D = 1800 1800 1200; "
                     "pcredit N T 2,00 = 1680 1680 1120; sell S2 6 = 0 0 2800; storno N = 0 0 3000; "
                     "storno T = 0 0 2000");
        // The freight on 302, where no goods are kept: the spread moves it to 304, and so does the note.
        row("a credit note to a spread freight on 302",
            "buy D 10 2,00 = 0 2000 2000 0; sell S 4 = 0 1200 1200 800; freight302 T 10,00 = 1000 1200 1200 800; "
                     "spread X T D = 0 1800 1800 1200; pcredit N T 2,00 = 0 1680 1680 1120; "
                     "storno N = 0 1800 1800 1200",
            QStringLiteral("302 304 G cost"));
    }
}

void TestCostReversals::sequences()
{
    QFETCH(QString, method);
    QFETCH(QString, watch);
    QFETCH(QString, steps);
    Costs s(method);
    checkSteps(s, watch, steps);
}

// L tracked by lot: Д-1 of 10 at 10,00 taken in as lot L1 (6, 60,00) and L2 (4, 40,00); 3 sold from L1 on the
// 12th (30,00); freight of 10,00 on the 13th spread by value, L1 6,00 and L2 4,00, the 3 sold taking 3,00 of it: L1
// 3 at 33,00, L2 4 at 44,00; 5 sold on the 14th, 3 from L1 (33,00) and 2 from L2 (22,00). Each unit carried 1,00 of
// the freight: its storno on the 15th takes 8,00 off the cost of sales and 2,00 off the 2 left in L2, as if it never
// was (L1 nothing, L2 2 at 20,00), and they are sold on the 16th at that. A note of lines giving 1 of the first sale
// back to L1, at 10,00 before the freight or at 11,00 after it, leaves 4 in L1 for the second sale and 1 of L2: the
// storno leaves 3 in L2 at 30,00, the cost 30,00 − 10,00 + 50,00. A first sale of 7 takes L1 and 1 of L2 (70,00)
// and 7,00 of the freight, L2 3 at 33,00; 2 of them sold after it (22,00); the storno leaves 1 at 10,00, the cost
// 90,00. A note of 1 of those 7 after the freight gives the last taken back, 1 to L2 at 11,00 (4 at 44,00, the cost
// 66,00), and the storno leaves them at 40,00; one of 2 after the sale of 2 gives 1 to L2 and 1 to L1 at 11,00 each.
// Every unit costs the same, so the average gives the same figures: its lots show their units alone. Figures: L1
// and L2 units/value, 304, the cost.
//   L2 at 80,00 (Д-1 10 at 14,00): of the freight L1 takes 4,29 (0,71 a unit) and L2 5,71 (1,43 a unit). A sale of
// 7 takes 4,29 + 1,43 of it; a note of 1 after the freight brings the L2 unit back at 21,43 (L2 4 at 85,71, the cost
// 64,29), the storno leaves L2 at 80,00 and the cost at 60,00. After a sale of 2 of L2 at 42,85, a note of 2 gives
// back 1 to L2 at 21,43 and 1 to L1 at 64,29 / 6 = 10,72; the storno leaves 1 at 10,00 and 2 at 40,00, the cost
// 50,00 + 40,00. A note of 2 before the freight leaves L1 1 unit of 6 to take 0,71 of L1's share (3,58 to the cost)
// and L2 all of its own: the sale of 2 then takes L1's unit at 10,71 and 1 of L2 at 21,43 (L2 3 at 64,28); the storno
// leaves those 3 at 60,00, the cost 50,00 + 30,00.
//   A note of 1 of a sale of 3 from L1, before the freight, its unit kept without a lot as older builds wrote it: of
// L1's 6 units 2 are gone, the cost takes 4,29 × 2 / 6 = 1,43 (the sale's 2,15 less 0,72 of the unit back, a third
// of it), L1's 3 hold 30,00 + 2,14, the unit 10,72; the storno leaves 120,00 on 304 and the cost at 20,00. The lots
// sold, the unit stays on 304 at 10,00, the cost 130,00.
void TestCostReversals::lotsTakeBackTheirShares_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("dearer");   // L2's value: 40,00, or 80,00
    QTest::addColumn<QString>("note"); // the note of lines: "before" or "after" the freight, "last" after the sale,
                                       // "older" before it with its goods given no lot; "whole": the sale credited
                                       // whole after the freight; "whole storno": that note stornoed after
                                       // the freight's storno
    QTest::addColumn<int>("back");     // units it gives back
    QTest::addColumn<int>("first");    // units of the first sale and of the second
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("sold");   // after the second sale and the note
    QTest::addColumn<QString>("undone"); // after the freight's storno
    QTest::addColumn<QString>("restored"); // "whole storno": after the note's storno that follows

    for (const char *m : {"specific", "average"}) {
        const QString method = QString::fromLatin1(m);
        const auto row = [&](const char *name, const QString &note, int back, int first, int second,
                             const QString &sold, const QString &undone, const QString &restored = {}) {
            // The average's lots: their units.
            const auto shown = [&](QString figures) {
                if (method == QLatin1String("average"))
                    figures.replace(QRegularExpression(QStringLiteral("^(\\d+)/\\d+ (\\d+)/\\d+")),
                                    QStringLiteral("\\1 \\2"));
                return figures;
            };
            QTest::newRow(qPrintable(method + QStringLiteral(": ") + QLatin1String(name)))
                << method << 4000 << note << back << first << second << shown(sold) << shown(undone)
                << shown(restored);
        };
        row("no note", QString(), 0, 3, 5, QStringLiteral("0/0 2/2200 2200 8800"), QStringLiteral("0/0 2/2000 2000 8000"));
        if (method == QLatin1String("specific")) {
            row("a note before the freight", QStringLiteral("before"), 1, 3, 5, QStringLiteral("0/0 3/3300 3300 7700"),
                QStringLiteral("0/0 3/3000 3000 7000"));
            row("a note after the freight", QStringLiteral("after"), 1, 3, 5, QStringLiteral("0/0 3/3300 3300 7700"),
                QStringLiteral("0/0 3/3000 3000 7000"));
        }
        row("a first sale of both lots", QString(), 0, 7, 2, QStringLiteral("0/0 1/1100 1100 9900"),
            QStringLiteral("0/0 1/1000 1000 9000"));
        row("a sale of both lots, a note after the freight", QStringLiteral("after"), 1, 7, 0,
            QStringLiteral("0/0 4/4400 4400 6600"), QStringLiteral("0/0 4/4000 4000 6000"));
        row("a sale of both lots, a note of both lots before the freight, another sale", QStringLiteral("before"), 2, 7,
            2, QStringLiteral("0/0 3/3300 3300 7700"), QStringLiteral("0/0 3/3000 3000 7000"));
        row("a sale of both lots, another sale, a note of both lots", QStringLiteral("last"), 2, 7, 2,
            QStringLiteral("1/1100 2/2200 3300 7700"), QStringLiteral("1/1000 2/2000 3000 7000"));
        // 4 of L1 sold (40,00), 4,00 of L1's 6,00 of freight with them; the whole note brings them back at 44,00;
        // the freight's storno leaves the lots at cost, and the note's storno sends the 4 out of L1 at 40,00.
        row("4 of L1 sold and credited whole, the freight's storno, the note's storno", QStringLiteral("whole storno"),
            0, 4, 0, QStringLiteral("6/6600 4/4400 11000 0"), QStringLiteral("6/6000 4/4000 10000 0"),
            QStringLiteral("2/2000 4/4000 6000 4000"));
    }
    const auto dearer = [](const char *name, const char *note, int back, int second, const char *sold,
                           const char *undone, int first = 7, const char *restored = "") {
        QTest::newRow(qPrintable(QStringLiteral("specific, L2 dearer: ") + QLatin1String(name)))
            << QStringLiteral("specific") << 8000 << QString::fromLatin1(note) << back << first << second
            << QString::fromLatin1(sold) << QString::fromLatin1(undone) << QString::fromLatin1(restored);
    };
    dearer("a sale of both lots, a note after the freight", "after", 1, 0, "0/0 4/8571 8571 6429",
           "0/0 4/8000 8000 6000");
    dearer("a sale of both lots, another sale, a note of both lots", "last", 2, 2, "1/1072 2/4286 5358 9642",
           "1/1000 2/4000 5000 9000");
    dearer("a sale of both lots, a note of both lots before the freight, another sale", "before", 2, 2,
           "0/0 3/6428 6428 8572", "0/0 3/6000 6000 8000");
    // The sale of 7 credited whole after the freight: it brings L1's 6 back with their 4,29 and L2's unit with its
    // 1,43; the freight's storno leaves each lot at what it cost.
    dearer("a sale of both lots credited whole after the freight", "whole", 7, 0, "6/6429 4/8571 15000 0",
           "6/6000 4/8000 14000 0");
    // 4 of L1 sold (40,00) take 4,29 × 4 / 6 = 2,86 of L1's freight, its 2 held 1,43; the whole note brings them
    // back at 42,86, L1 6 at 64,29. The freight's storno leaves L1 at 60,00 and L2 at 80,00; the note's storno sends
    // the 4 out of L1 at 40,00: L1 2 at 20,00, 304 100,00, the cost 40,00, as before the freight.
    dearer("4 of L1 sold and credited whole, the freight's storno, the note's storno", "whole storno", 0, 0,
           "6/6429 4/8571 15000 0", "6/6000 4/8000 14000 0", 4, "2/2000 4/8000 10000 4000");
    // 7 sold: the note's storno sends L1's 6 out at 60,00 and L2's unit at 20,00, L2 3 at 60,00, the cost 80,00.
    dearer("7 sold and credited whole, the freight's storno, the note's storno", "whole storno", 0, 0,
           "6/6429 4/8571 15000 0", "6/6000 4/8000 14000 0", 7, "0/0 3/6000 6000 8000");
    QTest::newRow("specific, L2 dearer: a note of lines of an older build, its goods without a lot")
        << QStringLiteral("specific") << 8000 << QStringLiteral("older") << 1 << 3 << 0
        << QStringLiteral("3/3214 4/8571 12857 2143") << QStringLiteral("3/3000 4/8000 12000 2000") << QString();
}

void TestCostReversals::lotsTakeBackTheirShares()
{
    QFETCH(QString, method);
    QFETCH(int, dearer);
    QFETCH(QString, note);
    QFETCH(int, back);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, sold);
    QFETCH(QString, undone);
    QFETCH(QString, restored);
    Costs s(QStringLiteral("average"));
    const qint64 l = s.goods(QStringLiteral("L"), method, QStringLiteral("lot"));
    const auto check = [](const OpResult &r) {
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok();
    };
    const OpResult bought = s.goodsInvoice(doctype::PurchaseInvoice, l, QStringLiteral("10"),
                                           Money{(6000 + dearer) / 10}.toString(), Day.addDays(1));
    QVERIFY(check(bought));
    s.docs[QStringLiteral("D")] = bought.id; // the supplier's numbers follow the documents made
    const Warehousing wh{s.d(), User};
    QVERIFY(check(wh.receive(bought.id, l, 6000, Money{6000}, 1, QStringLiteral("L1"), {})));
    QVERIFY(check(wh.receive(bought.id, l, 4000, Money{dearer}, 1, QStringLiteral("L2"), {})));
    const auto sell = [&](int units, const QDate &date) {
        return s.goodsInvoice(doctype::SalesInvoice, l, QString::number(units), QStringLiteral("20,00"), date);
    };
    const OpResult sale = sell(first, Day.addDays(2));
    QVERIFY(check(sale));
    const auto giveBack = [&](const QDate &date) {
        DocLine line;
        line.itemId = l;
        line.quantity = Decimal{back * qint64(1'000'000)};
        line.price = Decimal{20'000'000};
        return s.documents().creditNoteLines(sale.id, date, {line}, QStringLiteral("Върната стока"));
    };
    if (note == QLatin1String("before") || note == QLatin1String("older")) {
        const OpResult given = giveBack(Day.addDays(2));
        QVERIFY(check(given));
        if (note == QLatin1String("older")) {
            s.db->exec(QStringLiteral("UPDATE stock_moves SET lot_id = NULL WHERE document_id = ?"), {given.id});
            QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ? AND lot_id IS "
                                            "NULL"),
                             {given.id}),
                     1);
        }
    }
    const OpResult freight =
        s.single(doctype::PurchaseInvoice, s.supplier, QStringLiteral("304"), QStringLiteral("10,00"), Day.addDays(3));
    QVERIFY(check(freight));
    s.docs[QStringLiteral("T")] = freight.id;
    QVERIFY(check(wh.spreadCosts(freight.id, bought.id, false)));
    if (note == QLatin1String("after"))
        QVERIFY(check(giveBack(Day.addDays(3))));
    OpResult credited;
    if (note.startsWith(QLatin1String("whole"))) {
        credited = s.documents().creditNote(sale.id, Day.addDays(3), QStringLiteral("Грешно издадена фактура"));
        QVERIFY(check(credited));
    }
    if (second > 0)
        QVERIFY(check(sell(second, Day.addDays(4))));
    if (note == QLatin1String("last"))
        QVERIFY(check(giveBack(Day.addDays(4))));

    const bool byLot = method == QLatin1String("specific");
    const auto figures = [&] {
        QStringList held;
        for (const char *no : {"L1", "L2"}) {
            const qint64 lot = s.count(QStringLiteral("SELECT id FROM stock_lots WHERE item_id = ? AND lot_no = ?"),
                                       {l, QString::fromLatin1(no)});
            const qint64 units = s.service().onHand(l, Costs::End, 0, lot) / 1000;
            held << (byLot ? QStringLiteral("%1/%2").arg(units).arg(s.service().bookValue(l, Costs::End, lot))
                           : QString::number(units));
        }
        [&] { QCOMPARE(s.stockSide(QStringLiteral("304"), Costs::End), s.figure(QStringLiteral("304"))); }();
        return held.join(QLatin1Char(' '))
            + QStringLiteral(" %1 %2").arg(s.figure(QStringLiteral("304"))).arg(s.costOfSales());
    };
    QCOMPARE(figures(), sold);
    QVERIFY(check(s.stornoAsked(freight.id, Day.addDays(5))));
    QCOMPARE(figures(), undone);
    if (!restored.isEmpty()) {
        QVERIFY(check(s.stornoAsked(credited.id, Day.addDays(5))));
        QCOMPARE(figures(), restored);
    }
    // What is left goes at the value the storno left it; a unit without a lot stays, at 10,00.
    const int lotless = note == QLatin1String("older") ? back : 0;
    QVERIFY(check(sell(10 - first - second + back - lotless, Day.addDays(6))));
    const QString all = QStringLiteral("%1 %2").arg(lotless * 1000).arg(6000 + dearer - lotless * 1000);
    QCOMPARE(figures(), byLot ? QStringLiteral("0/0 0/0 ") + all : QStringLiteral("0 0 ") + all);
}

// L first in, first out, tracked by lot: Д-1 of 10 at 14,00 taken in as L1 (6, 60,00) and L2 (4, 80,00); a sale of 7
// on the 12th takes L1's 6 and 1 of L2 (80,00, its lots sharing that by quantity); freight of 10,00 on the 13th
// spread by value, L1 4,29 and L2 5,71, the sale taking all of L1's and 1,43 of L2's: 85,72 for its 7. A note of
// lines of 1 on the 14th brings the unit back at the sale's cost per unit, 85,72 / 7 = 12,25, not at the L2 move's
// 11,43 + 1,43: 304 140,00 + 10,00 − 85,72 + 12,25 = 76,53, the cost 73,47.
void TestCostReversals::fifoLotsGiveBackAtTheSalesCost()
{
    Costs s(QStringLiteral("average"));
    const qint64 l = s.goods(QStringLiteral("L"), QStringLiteral("fifo"), QStringLiteral("lot"));
    const OpResult bought =
        s.goodsInvoice(doctype::PurchaseInvoice, l, QStringLiteral("10"), QStringLiteral("14,00"), Day.addDays(1));
    QVERIFY2(bought.ok(), qPrintable(bought.error));
    s.docs[QStringLiteral("D")] = bought.id;
    const Warehousing wh{s.d(), User};
    QVERIFY(wh.receive(bought.id, l, 6000, Money{6000}, 1, QStringLiteral("L1"), {}).ok());
    QVERIFY(wh.receive(bought.id, l, 4000, Money{8000}, 1, QStringLiteral("L2"), {}).ok());
    const OpResult sale =
        s.goodsInvoice(doctype::SalesInvoice, l, QStringLiteral("7"), QStringLiteral("20,00"), Day.addDays(2));
    QVERIFY2(sale.ok(), qPrintable(sale.error));
    const OpResult freight =
        s.single(doctype::PurchaseInvoice, s.supplier, QStringLiteral("304"), QStringLiteral("10,00"), Day.addDays(3));
    QVERIFY2(freight.ok(), qPrintable(freight.error));
    const OpResult spread = wh.spreadCosts(freight.id, bought.id, false);
    QVERIFY2(spread.ok(), qPrintable(spread.error));
    DocLine line;
    line.itemId = l;
    line.quantity = Decimal{1'000'000};
    line.price = Decimal{20'000'000};
    const OpResult note = s.documents().creditNoteLines(sale.id, Day.addDays(4), {line}, QStringLiteral("Върната стока"));
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(s.count(QStringLiteral("SELECT SUM(value_cents) FROM stock_moves WHERE document_id = ?"), {note.id}), 1225);
    QCOMPARE(s.figure(QStringLiteral("304")), 7653);
    QCOMPARE(s.costOfSales(), 7347);
    QCOMPARE(s.stockSide(QStringLiteral("304"), Costs::End), 7653);
}

// The journal reads the stock document of a spread as reversed once its cost is, and offers no storno of it.
void TestCostReversals::spreadDocumentReadsReversed()
{
    Costs s(QStringLiteral("average"));
    QDate date = Day;
    for (const char *step : {"buy D 10 2,00", "sell S 4", "freight T 10,00", "spread X T D", "storno T"}) {
        const OpResult r = s.run(QString::fromLatin1(step).split(QLatin1Char(' ')), date = date.addDays(1));
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    bool found = false;
    DocumentService::JournalStep all{isoDate(Day), QString(), 0, QString()};
    s.documents().journalDocuments(all, 100, [&](const DocumentService::JournalDocument &doc) {
        if (doc.id == s.docs.value(QStringLiteral("X"))) {
            found = true;
            QVERIFY(doc.posted && doc.hasStorno && !doc.credited);
        } else if (doc.id == s.docs.value(QStringLiteral("D"))) {
            QVERIFY(!doc.hasStorno);
        }
    });
    QVERIFY(found);
}

// G 10 × 10,00 bought (Дт 304 Кт 401 100,00, VAT 20,00), 4 sold at 5,00 (Дт 411 Кт 702 20,00, their cost Дт 702
// Кт 304 40,00), freight of 10,00 on 304 spread after them: its stock document takes their 4/10, Дт 702 Кт 304 4,00.
// The freight's storno takes that line back the company's way, as its own: red, Дт 702 Кт 304 −4,00, or by the
// reverse entry, Дт 304 Кт 702 4,00. The trial balance holds the lines as written; read as they count, the reverse
// entry stands on the sides of what it takes back, as the red storno does: 304 debit 100,00 + 10,00 − 10,00 and
// credit 40,00 + 4,00 − 4,00, 702 debit 40,00 + 4,00 − 4,00 and credit 20,00. The card keeps 6 at 60,00.
void TestCostReversals::spreadLinesTakenBackByMethod_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("lines");     // the storno's: debit credit cents
    QTest::addColumn<QString>("turnovers"); // the trial balance's of 304 and 702: debit credit
    QTest::newRow("red") << false << QStringLiteral("304 401 -1000; 4531 401 -200; 702 304 -400")
                         << QStringLiteral("10000 4000 4000 2000");
    // 304 debit 100,00 + 10,00 + 4,00, credit 40,00 + 4,00 + 10,00; 702 debit 40,00 + 4,00, credit 20,00 + 4,00.
    QTest::newRow("reverse entry") << true << QStringLiteral("401 304 1000; 401 4531 200; 304 702 400")
                                   << QStringLiteral("11400 5400 4400 2400");
}

void TestCostReversals::spreadLinesTakenBackByMethod()
{
    QFETCH(bool, reverse);
    QFETCH(QString, lines);
    QFETCH(QString, turnovers);
    Costs s(QStringLiteral("average"));
    QDate date = Day;
    QStringList steps{QStringLiteral("buy D 10 10,00"), QStringLiteral("sell S 4"), QStringLiteral("freight T 10,00"),
                      QStringLiteral("spread X T D"), QStringLiteral("storno T")};
    if (reverse)
        steps.prepend(QStringLiteral("opposite"));
    QCOMPARE(s.runAll(steps, date), QString());
    QCOMPARE(s.stornoLines(QStringLiteral("T")), lines);

    const ReportRange march{QDate(2025, 3, 1), QDate(2025, 3, 31)};
    QCOMPARE(s.watched(march, false), turnovers);
    QCOMPARE(s.watched(march, true), QStringLiteral("10000 4000 4000 2000"));

    const QList<StockCardRow> card = Warehousing{s.d(), User}.card(s.g, march.from, march.to);
    QVERIFY(!card.isEmpty());
    QCOMPARE(card.last().quantityOnHand, 6000);
    QCOMPARE(card.last().valueOnHand, 6000);
    QCOMPARE(s.figure(QStringLiteral("304")), 6000);
}

// G 10 × 10,00 bought (Дт 304 Кт 401 100,00), 4 sold at 5,00 (Дт 411 Кт 702 20,00, VAT 4,00, their cost Дт 702
// Кт 304 40,00), freight of 10,00 on 304 spread after them (its stock document Дт 702 Кт 304 4,00 for the 4 sold).
// Before the sale's storno 304 has debit 110,00 and credit 44,00, 702 debit 44,00 and credit 20,00. The storno copies
// the sale's lines and works out anew the 4,00 its goods bring back of the freight: red, Дт 702 Кт 304 −4,00 beside
// Дт 702 Кт 304 −40,00, so 304 keeps debit 110,00 and its credit is 44,00 − 40,00 − 4,00 = 0, 702 debit 44,00 −
// 40,00 − 4,00 = 0 and credit 20,00 − 20,00 = 0; by reverse entry, Дт 304 Кт 702 4,00 beside Дт 304 Кт 702 40,00:
// 304 debit 110,00 + 40,00 + 4,00, credit 44,00; 702 debit 44,00 + 20,00, credit 20,00 + 40,00 + 4,00. Read as they
// count, the copies stand red on the sale's sides; the worked-out line takes back no line, so it counts as written.
// The card holds 10 at 110,00 either way.
void TestCostReversals::workedOutLinesByMethod_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("lines");     // the storno's: debit credit cents
    QTest::addColumn<QString>("turnovers"); // the trial balance's of 304 and 702: debit credit
    QTest::addColumn<QString>("counted");   // the same, the lines read as they count
    QTest::newRow("red") << false << QStringLiteral("411 702 -2000; 411 4532 -400; 702 304 -4000; 702 304 -400")
                         << QStringLiteral("11000 0 0 0") << QStringLiteral("11000 0 0 0");
    QTest::newRow("reverse entry") << true << QStringLiteral("702 411 2000; 4532 411 400; 304 702 4000; 304 702 400")
                                   << QStringLiteral("15400 4400 6400 6400") << QStringLiteral("11400 400 400 400");
}

void TestCostReversals::workedOutLinesByMethod()
{
    QFETCH(bool, reverse);
    QFETCH(QString, lines);
    QFETCH(QString, turnovers);
    QFETCH(QString, counted);
    Costs s(QStringLiteral("average"));
    QDate date = Day;
    QStringList steps{QStringLiteral("buy D 10 10,00"), QStringLiteral("sell S 4"), QStringLiteral("freight T 10,00"),
                      QStringLiteral("spread X T D"), QStringLiteral("storno S")};
    if (reverse)
        steps.prepend(QStringLiteral("opposite"));
    QCOMPARE(s.runAll(steps, date), QString());
    QCOMPARE(s.stornoLines(QStringLiteral("S")), lines);

    // An account with no turnover left has no row.
    const ReportRange march{QDate(2025, 3, 1), QDate(2025, 3, 31)};
    QCOMPARE(s.watched(march, false), turnovers);
    QCOMPARE(s.watched(march, true), counted);

    const QList<StockCardRow> card = Warehousing{s.d(), User}.card(s.g, march.from, march.to);
    QVERIFY(!card.isEmpty());
    QCOMPARE(card.last().quantityOnHand, 10000);
    QCOMPARE(card.last().valueOnHand, 11000);
    QCOMPARE(s.figure(QStringLiteral("304")), 11000);
    QCOMPARE(s.figure(QStringLiteral("cost")), 0);
}

// G 10 × 10,00 bought (Дт 304 Кт 401 100,00), 4 sold at 5,00 (Дт 411 Кт 702 20,00, VAT 4,00, cost Дт 702 Кт 304
// 40,00), a credit note of lines for 2 of them at 0,05 (red: Дт 411 Кт 702 −0,10, VAT −0,02, their value Дт 702
// Кт 304 −20,00), then freight of 10,00 on 304 spread over the 10, 1,00 a unit: its stock document Дт 702 Кт 304
// 4,00 for the 4 sold and Дт 304 Кт 702 2,00 back with the 2 given back; 8,00 stays on the 8 held, 11,00 a unit.
// The note's red storno copies its lines positive and takes the 2 out again at 22,00: 20,00 by the copy, 2,00 worked
// out anew and written as the copy stands, Дт 702 Кт 304 +2,00. By reverse entry the lines are the same: it writes
// no red line, so it takes each of the note's red lines back on its own sides, positive. March alone: 304 debit 100,00 + 10,00 + 2,00 =
// 112,00, credit 40,00 − 20,00 + 4,00 + 20,00 + 2,00 = 46,00; 702 debit 46,00, credit 20,00 − 0,10 + 2,00 + 0,10 =
// 22,00. The storno in April alone: 304 debit 0, credit 22,00; 702 debit 22,00, credit 0,10 (red on swapped sides,
// the 2,00 took 304's debit to −2,00). 304 holds 112,00 − 46,00 = 66,00, the 6 left at 11,00; the cost 4 × 11,00.
void TestCostReversals::workedOutLineReadsAsTheCopy_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QDate>("stornoDay");
    QTest::addColumn<QString>("turnovers"); // the trial balance's of 304 and 702 in the storno's month: debit credit
    QTest::newRow("same month") << false << QDate(2025, 3, 20) << QStringLiteral("11200 4600 4600 2200");
    QTest::newRow("month after") << false << QDate(2025, 4, 2) << QStringLiteral("0 2200 2200 10");
    QTest::newRow("same month, reverse entry") << true << QDate(2025, 3, 20) << QStringLiteral("11200 4600 4600 2200");
    QTest::newRow("month after, reverse entry") << true << QDate(2025, 4, 2) << QStringLiteral("0 2200 2200 10");
}

void TestCostReversals::workedOutLineReadsAsTheCopy()
{
    QFETCH(bool, reverse);
    QFETCH(QDate, stornoDay);
    QFETCH(QString, turnovers);
    Costs s(QStringLiteral("average"));
    QDate date = Day;
    QStringList steps{QStringLiteral("buy D 10 10,00"), QStringLiteral("sell S 4"), QStringLiteral("lines N S 2"),
                      QStringLiteral("freight T 10,00"), QStringLiteral("spread X T D")};
    if (reverse)
        steps.prepend(QStringLiteral("opposite"));
    QCOMPARE(s.runAll(steps, date), QString());
    const OpResult r = s.run({QStringLiteral("storno"), QStringLiteral("N")}, stornoDay);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(s.stornoLines(QStringLiteral("N")), QStringLiteral("411 702 10; 411 4532 2; 702 304 2000; 702 304 200"));
    const ReportRange month{QDate(stornoDay.year(), stornoDay.month(), 1),
                            QDate(stornoDay.year(), stornoDay.month(), stornoDay.daysInMonth())};
    QCOMPARE(s.watched(month, false), turnovers);
    QCOMPARE(s.watched(month, true), turnovers);
    QCOMPARE(s.figure(QStringLiteral("304")), 6600);
    QCOMPARE(s.figure(QStringLiteral("G")), 6600);
    QCOMPARE(s.figure(QStringLiteral("cost")), 4400);
}

// G 10 × 10,00 bought (Дт 304 Кт 401 100,00), 4 sold at 5,00 (Дт 411 Кт 702 20,00, VAT 4,00, cost Дт 702 Кт 304
// 40,00), freight of 10,00 on 304 spread after them (Дт 702 Кт 304 4,00 for the 4 sold). The credit note of the whole
// sale copies its lines red, red whatever the stornos' way, and writes the 4,00 its goods bring back of the freight
// as its copy stands, Дт 702 Кт 304 −4,00: 304 debit 100,00 + 10,00 = 110,00, credit 40,00 + 4,00 − 40,00 − 4,00 = 0;
// 702 debit 40,00 + 4,00 − 40,00 − 4,00 = 0, credit 20,00 − 20,00 = 0, as if nothing was sold; 10 at 110,00 held.
// Its storno takes the note's four red lines back positive on their sides, red or by reverse entry alike, and the
// books stand as after the spread: 304 debit 110,00, credit 44,00; 702 debit 44,00, credit 20,00; 6 at 66,00 held,
// the cost 44,00. The lines count as written.
void TestCostReversals::wholeCreditNoteReadsAsItsCopies_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("red") << false;
    QTest::newRow("reverse entry") << true;
}

void TestCostReversals::wholeCreditNoteReadsAsItsCopies()
{
    QFETCH(bool, reverse);
    Costs s(QStringLiteral("average"));
    QDate date = Day;
    QStringList steps{QStringLiteral("buy D 10 10,00"), QStringLiteral("sell S 4"), QStringLiteral("freight T 10,00"),
                      QStringLiteral("spread X T D"), QStringLiteral("credit C S")};
    if (reverse)
        steps.prepend(QStringLiteral("opposite"));
    const ReportRange march{QDate(2025, 3, 1), QDate(2025, 3, 31)};
    const auto held = [&](qint64 quantity, qint64 value) {
        const QList<StockCardRow> card = Warehousing{s.d(), User}.card(s.g, march.from, march.to);
        QVERIFY(!card.isEmpty());
        QCOMPARE(card.last().quantityOnHand, quantity);
        QCOMPARE(card.last().valueOnHand, value);
        QCOMPARE(s.figure(QStringLiteral("304")), value);
    };

    QCOMPARE(s.runAll(steps, date), QString());
    QCOMPARE(s.stornoLines(QStringLiteral("S")),
             QStringLiteral("411 702 -2000; 411 4532 -400; 702 304 -4000; 702 304 -400"));
    QCOMPARE(s.watched(march, false), QStringLiteral("11000 0 0 0"));
    QCOMPARE(s.watched(march, true), QStringLiteral("11000 0 0 0"));
    held(10000, 11000);
    QCOMPARE(s.figure(QStringLiteral("cost")), 0);

    QCOMPARE(s.runAll({QStringLiteral("storno C")}, date), QString());
    QCOMPARE(s.stornoLines(QStringLiteral("C")),
             QStringLiteral("411 702 2000; 411 4532 400; 702 304 4000; 702 304 400"));
    QCOMPARE(s.watched(march, false), QStringLiteral("11000 4400 4400 2000"));
    QCOMPARE(s.watched(march, true), QStringLiteral("11000 4400 4400 2000"));
    held(6000, 6600);
    QCOMPARE(s.figure(QStringLiteral("cost")), 4400);
}

// By item for March 2025: G bought 10 × 2,00, 4 sold at 5,00 (20,00, their cost 8,00) and the freight of 10,00
// spread after them (4,00 of it to their cost); a count finds 5 of the 6 left (a shortage of 1 at 18,00 / 6 = 3,00
// on 609), then 7 (a surplus of 2 at 15,00 / 5 = 3,00 on 709, revenue); a machine received free, 204/709 500,00, is
// revenue with no item. G: revenue 20,00 + 6,00, cost 8,00 + 4,00 + 3,00.
void TestCostReversals::segmentsOfStockLines()
{
    Costs s(QStringLiteral("average"));
    s.account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
    s.account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
    s.account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
    s.account(QStringLiteral("709"), QStringLiteral("income"), QStringLiteral("70"));
    QDate date = Day;
    for (const char *step : {"buy D 10 2,00", "sell S 4", "freight T 10,00", "spread X T D"}) {
        const OpResult r = s.run(QString::fromLatin1(step).split(QLatin1Char(' ')), date = date.addDays(1));
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    const Warehousing wh{s.d(), User};
    const QString shortage = QStringLiteral("609");
    const QString surplus = QStringLiteral("709");
    QVERIFY(wh.count(date = date.addDays(1), s.g, 1, 0, 5000, shortage, surplus).ok());
    QVERIFY(wh.count(date = date.addDays(1), s.g, 1, 0, 7000, shortage, surplus).ok());
    DocumentInput in;
    in.typeCode = QStringLiteral("МО");
    in.date = date.addDays(1);
    in.partnerLabel = QStringLiteral("Дарение");
    QVERIFY(s.documents().saveLines(in, {Stock::entry(QStringLiteral("204"), surplus, Money{50000})}, true).ok());
    QCOMPARE(s.figure(QStringLiteral("304")), s.figure(QStringLiteral("G")));

    const QList<SegmentResult> items = SegmentService(s.d()).byItem(ReportRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).name, QStringLiteral("G"));
    QCOMPARE(items.at(0).revenue, Money{2600});
    QCOMPARE(items.at(0).cost, Money{1500});
    QCOMPARE(items.at(1).id, 0);
    QCOMPARE(items.at(1).revenue, Money{50000});
    QCOMPARE(items.at(1).cost, Money{0});
}

QTEST_GUILESS_MAIN(TestCostReversals)
#include "tst_costreversals.moc"
