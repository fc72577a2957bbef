// One invoice's reversals in every order: a whole credit note, its storno, a note of lines, a debit note, a storno
// of the invoice; and a protocol with the protocol of its supplier's credit note. After each step the books, the
// open items, the VAT ledger and the stock read as worked out by hand; a refusal names the document it is about.

#include "stockfixture.h"

#include "services/documents.h"
#include "services/settlements.h"
#include "services/vat.h"

#include <functional>

using namespace tuvel;
using namespace tuvel::test::stock;

namespace {

const QDate Bought(2025, 3, 3);
const QDate Sold(2025, 3, 10);
const QString Reason = QStringLiteral("Грешно издадена фактура");

// Goods A on 304 bought at 6,00 a piece: 10 pieces, 60,00 + 12,00 VAT. The sale: 4 pieces at 10,00, 40,00 + 8,00
// VAT, their cost 24,00 (702/304 by the posting).
struct Orders : Stock {
    qint64 a = 0;
    qint64 client = 0;
    qint64 supplier = 0;
    QHash<QString, qint64> made; // the last document of each step's kind

    Orders()
    {
        account(QStringLiteral("503"), QStringLiteral("active"), QStringLiteral("5"));
        a = goods(QStringLiteral("A"));
        client = partner(QStringLiteral("Клиент"));
        supplier = partner(QStringLiteral("Lieferant"));
        db->exec(QStringLiteral("UPDATE partners SET country = 'DE', vat_number = 'DE811569869' WHERE id = ?"),
                 {supplier});
    }
    DocumentService documents() const { return DocumentService(d(), User, PostingAccounts{}); }

    static DocLine goodsOf(qint64 item, qint64 pieces, qint64 price)
    {
        DocLine line;
        line.itemId = item;
        line.description = QStringLiteral("A");
        line.quantity = Decimal{pieces * 1'000'000};
        line.price = Decimal{price};
        line.vatRate = Decimal{20'000'000};
        return line;
    }
    // Saves and posts a document of the partner on the day: its id.
    qint64 saved(const QString &type, qint64 partnerId, const QDate &date, const QList<DocLine> &lines,
                 const std::function<void(DocumentInput &)> &more = {}) const
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerId = partnerId;
        in.lines = lines;
        if (more)
            more(in);
        const OpResult r = documents().save(in, true);
        if (!r.ok())
            qFatal("%s: %s", qPrintable(type), qPrintable(r.error));
        return r.id;
    }

    void sale()
    {
        saved(QStringLiteral("ФП"), client, Bought, {goodsOf(a, 10, 6'000'000)},
              [](DocumentInput &in) { in.number = QStringLiteral("Д-1"); });
        made[QStringLiteral("invoice")] = saved(QStringLiteral("ФА"), client, Sold, {goodsOf(a, 4, 10'000'000)});
    }

    // A protocol of an intra-Community acquisition, 1 000,00 at 20 % self-charged, on 602.
    void protocol()
    {
        made[QStringLiteral("protocol")] = saved(QStringLiteral("ПР"), supplier, Bought, {}, [](DocumentInput &in) {
            in.posting.account = QStringLiteral("602");
            in.posting.base = Money{100000};
            in.basis = QStringLiteral("Фактура RE-7 от 02.03.2025");
        });
    }

    // Runs one step ("whole", "lines", "debit", "received credit", "storno <kind>"); its result's text.
    QString step(const QString &what)
    {
        DocumentService service = documents();
        const qint64 invoice = made.value(QStringLiteral("invoice"));
        const QDate day = Sold.addDays(5);
        OpResult r;
        QString kind = what;
        if (what == QLatin1String("whole")) {
            r = service.creditNote(invoice, day, Reason);
        } else if (what == QLatin1String("lines")) {
            r = service.creditNoteLines(invoice, day, {goodsOf(a, 1, 10'000'000)}, QStringLiteral("Върната стока"));
        } else if (what == QLatin1String("debit")) {
            DocLine more;
            more.description = QStringLiteral("Доставка");
            more.quantity = Decimal{1'000'000};
            more.price = Decimal{5'000'000};
            more.vatRate = Decimal{20'000'000};
            r = service.debitNoteLines(invoice, day, {more}, QStringLiteral("Доставка до обекта"));
        } else if (what == QLatin1String("received credit")) {
            ReceivedNote note;
            note.number = QStringLiteral("CN-3");
            note.issued = note.received = day;
            note.base = Money{30000};
            note.reason = QStringLiteral("отстъпка");
            r = service.receivedNote(made.value(QStringLiteral("protocol")), note);
            kind = QStringLiteral("credit protocol");
        } else if (what.startsWith(QLatin1String("storno "))) {
            kind = QStringLiteral("storno");
            const qint64 source = made.value(what.mid(7));
            const QString before = service.stornoRefusal(source);
            r = service.storno(source, day);
            // Asked before the date, the refusal is the storno's own.
            if (before != r.error)
                return QStringLiteral("asked before the date: ") + before + QStringLiteral(" / ") + r.error;
        } else {
            return QStringLiteral("unknown step ") + what;
        }
        if (r.ok())
            made[kind] = r.id;
        return r.error;
    }

    qint64 ledger(const QString &account) const { return Stock::ledger(account, QDate(2025, 12, 31)); }
    // An item as "amount/paid state", the state "reversed", "credited" or "open"; "none" without one.
    QString item(const QString &kind) const
    {
        const std::optional<OpenItem> i =
            SettlementService{d()}.item(QStringLiteral("doc:%1").arg(made.value(kind)));
        if (!i)
            return QStringLiteral("none");
        return QStringLiteral("%1/%2 %3")
            .arg(i->amount.cents)
            .arg(i->paid.cents)
            .arg(i->reversed ? (i->credited ? "credited" : "reversed") : "open");
    }
    // The rows of March's ledger of the side: "code number column:amount…", in the ledger's order.
    QString vatLedger(bool sales) const
    {
        const VatService vat{d(), User};
        const VatLedger ledger = sales ? vat.salesLedger(2025, 3) : vat.purchaseLedger(2025, 3);
        QStringList rows;
        for (const VatLedgerRow &r : ledger.rows) {
            QStringList cells;
            for (auto c = r.amounts.cbegin(); c != r.amounts.cend(); ++c)
                cells << QStringLiteral("%1:%2").arg(c.key()).arg(c.value().cents);
            rows << QStringLiteral("%1 %2 %3").arg(r.docCode, r.number.right(2), cells.join(QLatin1Char(',')));
        }
        return rows.join(QStringLiteral("; "));
    }
    // Goods A held: "pieces/value".
    QString stock() const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT COALESCE(SUM(m.qty_milli), 0), COALESCE(SUM(m.value_cents), 0) "
                                              "FROM stock_moves m JOIN documents d ON d.id = m.document_id "
                                              "WHERE m.item_id = ? AND d.status = 'posted'"),
                               {a});
        q.next();
        return QStringLiteral("%1/%2").arg(q.value(0).toLongLong() / 1000).arg(q.value(1).toLongLong());
    }
    // The sale's domains: "411 4532 702 304 | the invoice's item | the debit note's item | stock | sales ledger".
    QString sales() const
    {
        return QStringLiteral("%1 %2 %3 %4 | %5 | %6 | %7 | %8")
            .arg(ledger(QStringLiteral("411")))
            .arg(ledger(QStringLiteral("4532")))
            .arg(ledger(QStringLiteral("702")))
            .arg(ledger(QStringLiteral("304")))
            .arg(item(QStringLiteral("invoice")), item(QStringLiteral("debit")), stock(), vatLedger(true));
    }
    // What the list of purchase invoices says of the document in its column of payments; empty without one.
    QString status(const QString &kind) const
    {
        if (!made.contains(kind))
            return {};
        const std::optional<Document> doc = DocumentRepository(d()).load(made.value(kind));
        return paymentStatusText(*doc, SettlementService{d()}.invoiceItems({doc->id}).value(doc->id));
    }
    // The protocol's domains: "602 401 4531 4532 | the protocol's item | purchase ledger | sales ledger | what the
    // list says of the protocol / of the credit protocol".
    QString protocols() const
    {
        return QStringLiteral("%1 %2 %3 %4 | %5 | %6 | %7 | %8 / %9")
            .arg(ledger(QStringLiteral("602")))
            .arg(ledger(QStringLiteral("401")))
            .arg(ledger(QStringLiteral("4531")))
            .arg(ledger(QStringLiteral("4532")))
            .arg(item(QStringLiteral("protocol")), vatLedger(false), vatLedger(true), status(QStringLiteral("protocol")),
                 status(QStringLiteral("credit protocol")));
    }
};

} // namespace

class TestReversalOrders : public QObject {
    Q_OBJECT

private slots:
    void orders_data();
    void orders();
};

// Each step as "step => refusal" (empty: done) followed by "= domains after it".
void TestReversalOrders::orders_data()
{
    QTest::addColumn<bool>("protocol");
    QTest::addColumn<QStringList>("steps");

    // The sale: 411 48,00, 4532 −8,00, 702 −40,00 + 24,00 cost = −16,00, 304 60,00 − 24,00 = 36,00; the item 48,00;
    // 6 pieces left worth 36,00; the sales ledger's row 01 with 40,00 and 8,00 in columns 11 and 12 (and 9 and 10,
    // those of all supplies).
    const QString sold =
        QStringLiteral("4800 -800 -1600 3600 | 4800/0 open | none | 6/3600 | 01 01 9:4000,10:800,11:4000,12:800");
    // The whole note takes all of it back: the goods too, at the 24,00 they left with. Its row 03 is negative.
    const QString credited =
        QStringLiteral("0 0 0 6000 | 0/0 credited | none | 10/6000 | 01 01 9:4000,10:800,11:4000,12:800; "
                       "03 02 9:-4000,10:-800,11:-4000,12:-800");
    // The note's storno puts it all back, with a row 03 of the note's number, positive.
    const QString annulled =
        QStringLiteral("4800 -800 -1600 3600 | 4800/0 open | none | 6/3600 | 01 01 9:4000,10:800,11:4000,12:800; "
                       "03 02 9:-4000,10:-800,11:-4000,12:-800; 03 02 9:4000,10:800,11:4000,12:800");

    QTest::newRow("a whole note, its storno, a new whole note")
        << false
        << QStringList{QStringLiteral("= ") + sold,
                       QStringLiteral("whole =>"),
                       QStringLiteral("= ") + credited,
                       QStringLiteral("storno invoice => Фактурата е кредитирана изцяло с кредитно известие и не може "
                                      "да бъде сторнирана. Сторнирайте първо кредитното известие."),
                       QStringLiteral("storno whole =>"),
                       QStringLiteral("= ") + annulled,
                       QStringLiteral("storno whole => Кредитното известие вече е сторнирано."),
                       QStringLiteral("whole =>"),
                       // The new note takes the next number, 03: the storno keeps the number of what it reverses.
                       QStringLiteral("= ") + credited
                           + QStringLiteral("; 03 02 9:4000,10:800,11:4000,12:800; 03 03 9:-4000,10:-800,11:-4000,12:-800"),
                       QStringLiteral("storno storno => Сторно документ не може да бъде сторниран.")};

    // After the whole note's storno a note of lines takes one piece back, as it would have before the whole note.
    QTest::newRow("a whole note, its storno, a note of lines")
        << false
        << QStringList{QStringLiteral("whole =>"), QStringLiteral("storno whole =>"), QStringLiteral("lines =>"),
                       QStringLiteral("= 3600 -600 -1200 4200 | 3600/0 open | none | 7/4200 | ")
                           + annulled.section(QStringLiteral(" | "), 4)
                           + QStringLiteral("; 03 03 9:-1000,10:-200,11:-1000,12:-200")};

    QTest::newRow("a whole note, its storno, then a storno of the invoice")
        << false
        << QStringList{QStringLiteral("whole =>"), QStringLiteral("storno whole =>"), QStringLiteral("= ") + annulled,
                       QStringLiteral("storno invoice =>"),
                       // The invoice's own storno: its row 03, under the invoice's number; nothing is owed.
                       QStringLiteral("= 0 0 0 6000 | 4800/0 reversed | none | 10/6000 | "
                                      "01 01 9:4000,10:800,11:4000,12:800; 03 02 9:-4000,10:-800,11:-4000,12:-800; "
                                      "03 02 9:4000,10:800,11:4000,12:800; 03 01 9:-4000,10:-800,11:-4000,12:-800"),
                       QStringLiteral("whole => Към фактурата вече има кредитно известие или сторно.")};

    // The debit note: 5,00 + 1,00, an item of its own. The invoice's storno waits for it; the whole note does not.
    QTest::newRow("a whole note beside a debit note")
        << false
        << QStringList{QStringLiteral("debit =>"),
                       QStringLiteral("storno invoice => Към ФА 1 има ДИ 2. Сторнирайте първо известието, после "
                                      "документа."),
                       QStringLiteral("whole =>"),
                       // The invoice credited as issued; the debit note stays owed: 411 6,00, 702 −5,00.
                       QStringLiteral("= 600 -100 -500 6000 | 0/0 credited | 600/0 open | 10/6000 | "
                                      "01 01 9:4000,10:800,11:4000,12:800; 02 02 9:500,10:100,11:500,12:100; "
                                      "03 03 9:-4000,10:-800,11:-4000,12:-800"),
                       QStringLiteral("storno debit =>"),
                       QStringLiteral("= 0 0 0 6000 | 0/0 credited | 600/0 reversed | 10/6000 | "
                                      "01 01 9:4000,10:800,11:4000,12:800; 02 02 9:500,10:100,11:500,12:100; "
                                      "03 03 9:-4000,10:-800,11:-4000,12:-800; 03 02 9:-500,10:-100,11:-500,12:-100")};

    // The note of lines: one piece back, −10,00 − 2,00; its cost, 6,00, back from 702 to 304: 702 −30,00 + 18,00.
    // The whole note is refused beside it, as it would credit that piece twice; once the note's storno put it all
    // back, the whole note takes the invoice back as issued.
    QTest::newRow("a note of lines, its storno, a whole note")
        << false
        << QStringList{QStringLiteral("lines =>"),
                       QStringLiteral("= 3600 -600 -1200 4200 | 3600/0 open | none | 7/4200 | "
                                      "01 01 9:4000,10:800,11:4000,12:800; 03 02 9:-1000,10:-200,11:-1000,12:-200"),
                       QStringLiteral("whole => Към ФА 1 има КИ 2. Сторнирайте първо известието, после издайте "
                                      "кредитното известие за цялата фактура."),
                       QStringLiteral("storno lines =>"),
                       QStringLiteral("= ") + sold + QStringLiteral("; 03 02 9:-1000,10:-200,11:-1000,12:-200; "
                                                                   "03 02 9:1000,10:200,11:1000,12:200"),
                       QStringLiteral("whole =>"),
                       QStringLiteral("= 0 0 0 6000 | 0/0 credited | none | 10/6000 | "
                                      "01 01 9:4000,10:800,11:4000,12:800; 03 02 9:-1000,10:-200,11:-1000,12:-200; "
                                      "03 02 9:1000,10:200,11:1000,12:200; 03 03 9:-4000,10:-800,11:-4000,12:-800")};

    // The protocol: 602/401 1 000,00 and 4531/4532 200,00 self-charged; the supplier is owed the base. In the
    // purchase ledger columns 10 and 11 (full credit), in the sales ledger 9 and 10 (all supplies) and 13 and 15
    // (acquisitions), document code 09. The protocol of the supplier's credit note of 300,00: −300,00 and −60,00,
    // lowering the protocol's item to 700,00; the list tells it as a credit note. Its storno puts the 300,00 back
    // (rows 09 of its number, positive) and it reads as reversed; then the protocol's own storno leaves nothing and
    // the protocol reads as reversed too.
    const QString protocolRows = QStringLiteral("09 01 10:100000,11:20000");
    const QString protocolSales = QStringLiteral("09 01 9:100000,10:20000,13:100000,15:20000");
    const QString noteRows = QStringLiteral("; 09 02 10:-30000,11:-6000");
    const QString noteSales = QStringLiteral("; 09 02 9:-30000,10:-6000,13:-30000,15:-6000");
    const QString backRows = QStringLiteral("; 09 02 10:30000,11:6000");
    const QString backSales = QStringLiteral("; 09 02 9:30000,10:6000,13:30000,15:6000");
    QTest::newRow("a credit protocol and the protocol's storno")
        << true
        << QStringList{QStringLiteral("= 100000 -100000 20000 -20000 | 100000/0 open | %1 | %2 | Неплатена /")
                           .arg(protocolRows, protocolSales),
                       QStringLiteral("received credit =>"),
                       QStringLiteral("= 70000 -70000 14000 -14000 | 70000/0 open | %1 | %2 | Неплатена / "
                                      "Кредитно известие")
                           .arg(protocolRows + noteRows, protocolSales + noteSales),
                       QStringLiteral("storno protocol => Към ПР 1 има ПР 2. Сторнирайте първо известието, после "
                                      "документа."),
                       QStringLiteral("storno credit protocol =>"),
                       QStringLiteral("= 100000 -100000 20000 -20000 | 100000/0 open | %1 | %2 | Неплатена / "
                                      "Сторнирано")
                           .arg(protocolRows + noteRows + backRows, protocolSales + noteSales + backSales),
                       QStringLiteral("storno protocol =>"),
                       QStringLiteral("= 0 0 0 0 | 100000/0 reversed | %1; 09 01 10:-100000,11:-20000 | "
                                      "%2; 09 01 9:-100000,10:-20000,13:-100000,15:-20000 | Сторнирана / "
                                      "Сторнирано")
                           .arg(protocolRows + noteRows + backRows, protocolSales + noteSales + backSales)};
}

void TestReversalOrders::orders()
{
    QFETCH(bool, protocol);
    QFETCH(QStringList, steps);
    Orders b;
    if (protocol)
        b.protocol();
    else
        b.sale();
    int at = 0;
    for (const QString &step : std::as_const(steps)) {
        ++at;
        const QString what = step.left(step.indexOf(QLatin1String(" =>")));
        const QString got = step.startsWith(QLatin1String("= ")) ? QStringLiteral("= ") + (protocol ? b.protocols() : b.sales())
                                                                  : what + QStringLiteral(" => ") + b.step(what);
        if (got.trimmed() != step.trimmed())
            qWarning("step %d", at);
        QCOMPARE(got.trimmed(), step.trimmed());
    }
}

QTEST_GUILESS_MAIN(TestReversalOrders)

#include "tst_reversalorders.moc"
