// What undoes or corrects an operation where two domains meet: the stock document of a spread, an invoice beside its
// debit note, a supplier's note on the purchase of an asset in the register. After every step each domain the first
// operation touched holds what the hand gives, or the step is refused with what to do first and changes nothing.

#include "tradefixture.h"

#include "core/doctypes.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/settlements.h"
#include "services/warehousing.h"

using namespace tuvel;
using namespace tuvel::test::stock;

namespace {

// Material M on 302 and goods G on 304, both by the average, sold at 10,00 a unit; the machines of the register on
// 204, written off to 609.
struct Seams : Trade {
    qint64 m = 0;
    qint64 g = 0;
    QHash<QString, qint64> machines;

    Seams()
    {
        account(QStringLiteral("20"), QStringLiteral("group"), QStringLiteral("2"));
        account(QStringLiteral("204"), QStringLiteral("active"), QStringLiteral("20"));
        account(QStringLiteral("241"), QStringLiteral("passive"), QStringLiteral("2"));
        account(QStringLiteral("601"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("603"), QStringLiteral("expense"), QStringLiteral("60"));
        account(QStringLiteral("609"), QStringLiteral("expense"), QStringLiteral("60"));
        m = goods(QStringLiteral("M"), QStringLiteral("average"), {}, QStringLiteral("302"));
        g = goods(QStringLiteral("G"));
    }

    AssetService assets() const { return AssetService{d(), User}; }
    qint64 item(const QString &letter) const { return letter == QLatin1String("M") ? m : g; }
    static inline const QDate End{2025, 12, 31};

    // One step; a document it makes takes the label, its second word.
    //   buy D M 10 4,00 / sell F G 4: goods lines; freight T 9,43: transport on 304 without goods;
    //   spread S T D: T's freight onto D's goods, S the stock document it makes; sale F 100,00 on 703;
    //   bill P 100,00 on 602, abill P 1200,00 on 204; debit N F 50,00 by a line; pdebit / pcredit N P 120,00 A|none:
    //   a supplier's note, to the machine A or to none; asset A 1200,00: a machine in use from the month; dispose A;
    //   storno X.
    OpResult run(const QStringList &w, const QDate &date)
    {
        const QString &op = w.first();
        const QString label = w.value(1);
        OpResult r;
        if (op == QLatin1String("buy") || op == QLatin1String("sell")) {
            const bool buy = op == QLatin1String("buy");
            r = goodsInvoice(buy ? doctype::PurchaseInvoice : doctype::SalesInvoice, item(w.value(2)), w.value(3),
                             buy ? w.value(4) : QStringLiteral("10,00"), date);
        } else if (op == QLatin1String("freight")) {
            r = single(doctype::PurchaseInvoice, supplier, QStringLiteral("304"), w.value(2), date);
        } else if (op == QLatin1String("spread")) {
            r = Warehousing{d(), User}.spreadCosts(docs.value(w.value(2)), docs.value(w.value(3)), false);
            if (r.ok())
                r.id = count(QStringLiteral("SELECT MAX(id) FROM documents WHERE type_code = ?"), {doctype::StockReceipt});
        } else if (op == QLatin1String("sale")) {
            r = single(doctype::SalesInvoice, customer, QStringLiteral("703"), w.value(2), date);
        } else if (op == QLatin1String("bill") || op == QLatin1String("abill")) {
            r = single(doctype::PurchaseInvoice, supplier, op == QLatin1String("bill") ? QStringLiteral("602") : QStringLiteral("204"),
                       w.value(2), date);
        } else if (op == QLatin1String("debit")) {
            DocLine line;
            line.description = QStringLiteral("Доплащане");
            line.price = Decimal{cents(w.value(3)) * 10'000};
            line.dealCode = QStringLiteral("20");
            r = documents().debitNoteLines(docs.value(w.value(2)), date, {line}, QStringLiteral("доплащане"));
        } else if (op == QLatin1String("pdebit") || op == QLatin1String("pcredit")) {
            r = receivedNote(op == QLatin1String("pcredit"), w.value(2), w.value(3),
                             w.value(4) == QLatin1String("none") ? AssetLife::NoAsset : machines.value(w.value(4)), date);
        } else if (op == QLatin1String("asset")) {
            FixedAsset a;
            a.inventoryNo = label;
            a.name = QStringLiteral("Машина %1").arg(label);
            a.commissionedOn = date;
            a.cost = Money{cents(w.value(2))};
            a.rate = Decimal{10'000'000};
            a.taxRate = Decimal{15'000'000};
            r = assets().save(a);
            machines[label] = r.id;
            return r;
        } else if (op == QLatin1String("dispose")) {
            return AssetLife{d(), User}.dispose(machines.value(label), date, QStringLiteral("sale"), QStringLiteral("609"),
                                                true);
        } else if (op == QLatin1String("storno")) {
            return stornoAsked(docs.value(label), date);
        } else {
            return OpResult{0, QStringLiteral("unknown step ") + op};
        }
        if (r.ok())
            docs[label] = r.id;
        return r;
    }

    // What the open items of the side still ask, a payable's negative as its account's balance is.
    qint64 open(SettlementSide side) const
    {
        qint64 sum = 0;
        for (const OpenItem &i : SettlementService{d()}.items(side, false)) {
            if (!i.reversed)
                sum += (i.amount - i.paid).cents;
        }
        return side == SettlementSide::Receivable ? sum : -sum;
    }
    // The cost of the machines in use with every event of it, the notes' improvements among them.
    qint64 register_() const
    {
        qint64 sum = 0;
        for (const FixedAsset &a : assets().assets()) {
            if (!a.disposedOn.isValid())
                sum += assets().costAt(a, 9999, 12, false).cents;
        }
        return sum;
    }
    // One figure: an account's balance (debit positive), an item's book value, "open:R" / "open:P", or "reg".
    qint64 figure(const QString &key) const
    {
        if (key == QLatin1String("M") || key == QLatin1String("G"))
            return service().bookValue(item(key), End, 0);
        if (key == QLatin1String("open:R"))
            return open(SettlementSide::Receivable);
        if (key == QLatin1String("open:P"))
            return open(SettlementSide::Payable);
        if (key == QLatin1String("reg"))
            return register_();
        return ledger(key, End);
    }
};

} // namespace

class TestUndoSeams : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
};

// Each step is "operation = figures" or "operation ! what the refusal asks first"; the figures are those of
// `watch`, in its order, in cents. Steps run a day apart from 10.03.2025; a disposal two months on.
void TestUndoSeams::sequences_data()
{
    QTest::addColumn<QString>("watch");
    QTest::addColumn<QString>("steps");

    // 10 × 4,00 of M; 9,43 of transport spread onto them makes 49,43 on 302, and only the transport's storno takes it
    // back, with the stock document that moved it from 304.
    QTest::newRow("a spread: its stock document alone")
        << "302 304 M"
        << "buy D M 10 4,00 = 4000 0 4000; freight T 9,43 = 4000 943 4000; spread S T D = 4943 0 4943; "
           "storno S ! не се сторнира отделно: сторнирайте ФП Д-2; storno T = 4000 0 4000";
    // 4 of the 10 sold first at 4,00 (16,00 to 702): of the 9,43 they take 9,43 × 4 / 10 = 3,77, the 6 left 5,66.
    QTest::newRow("a spread with part of the goods sold")
        << "302 304 702 M"
        << "buy D M 10 4,00 = 4000 0 0 4000; sell F M 4 = 2400 0 -2400 2400; freight T 9,43 = 2400 943 -2400 2400; "
           "spread S T D = 2966 0 -2023 2966; storno S ! не се сторнира отделно: сторнирайте ФП Д-3; "
           "storno T = 2400 0 -2400 2400; storno F = 4000 0 0 4000";
    // 100,00 + 20,00, then 50,00 + 10,00: the invoice goes only after its debit note.
    QTest::newRow("a sale invoice beside its debit note")
        << "411 703 4532 open:R"
        << "sale F 100,00 = 12000 -10000 -2000 12000; debit N F 50,00 = 18000 -15000 -3000 18000; "
           "storno F ! Сторнирайте първо известието, после документа; storno N = 12000 -10000 -2000 12000; "
           "storno F = 0 0 0 0";
    QTest::newRow("a received invoice beside its supplier's debit note")
        << "401 602 4531 open:P"
        << "bill P 100,00 = -12000 10000 2000 -12000; pdebit N P 50,00 none = -18000 15000 3000 -18000; "
           "storno P ! Сторнирайте първо известието, после документа; storno N = -12000 10000 2000 -12000; "
           "storno P = 0 0 0 0";
    // 10 × 2,00 of G, 4 sold at 10,00 (8,00 of cost), 10,00 more by the note.
    QTest::newRow("a sale of goods beside its debit note")
        << "304 G 702 411 open:R"
        << "buy D G 10 2,00 = 2000 2000 0 0 0; sell F G 4 = 1200 1200 -3200 4800 4800; "
           "debit N F 10,00 = 1200 1200 -4200 6000 6000; storno F ! Сторнирайте първо известието, после документа; "
           "storno N = 1200 1200 -3200 4800 4800; storno F = 2000 2000 0 0 0";
    // The supplier's 5,00 more on the 10 of G: 304 and G 25,00 until the note goes.
    QTest::newRow("a purchase of goods beside its supplier's debit note")
        << "304 G 401 open:P"
        << "buy D G 10 2,00 = 2000 2000 -2400 -2400; pdebit N D 5,00 none = 2500 2500 -3000 -3000; "
           "storno D ! Сторнирайте първо известието, после документа; storno N = 2000 2000 -2400 -2400; "
           "storno D = 0 0 0 0";
    // A machine of 4 800,00 and one of 1 200,00 on 204: 6 000,00 both ways. The supplier's 120,00 outside the register
    // would leave 204 at 6 120,00; on the machine it makes 1 320,00, all of it gone from 204 with its disposal.
    const QString machines = QStringLiteral("abill Q 4800,00 = 480000 0; asset B 4800,00 = 480000 480000; "
                                            "abill P 1200,00 = 600000 480000; asset A 1200,00 = 600000 600000; ");
    QTest::newRow("a supplier's debit note on a machine of the register")
        << "204 reg"
        << machines
            + "pdebit N P 120,00 none ! изберете актива, чиято стойност увеличава известието; "
              "pdebit N P 120,00 A = 612000 612000; dispose A = 480000 480000";
    QTest::newRow("a supplier's credit note on a machine of the register")
        << "204 reg"
        << machines
            + "pcredit N P 120,00 none ! изберете актива, чиято стойност намалява известието; "
              "pcredit N P 120,00 A = 588000 588000; dispose A = 480000 480000";
    // Before its machine is registered the purchase is above the register anyway: the note stays outside it, and the
    // machine is registered at 1 320,00.
    QTest::newRow("a supplier's debit note before its machine is registered")
        << "204 reg"
        << "abill Q 4800,00 = 480000 0; asset B 4800,00 = 480000 480000; abill P 1200,00 = 600000 480000; "
           "pdebit N P 120,00 none = 612000 480000; asset A 1320,00 = 612000 612000";
    // Beside a third purchase of 600,00 awaiting its machine, 204 holds 600,00 above the register: not the 1 200,00
    // of the purchase the note is to, whose machine is registered. The note outside the register is refused, and 204
    // is the register once the third machine is; a note to the third purchase goes with its machine.
    QTest::newRow("a supplier's debit note beside a purchase awaiting its machine")
        << "204 reg"
        << machines
            + "abill R 600,00 = 660000 600000; pdebit N P 120,00 none ! значи активът по покупката е в регистъра (A, "
              "B): изберете актива, чиято стойност увеличава известието; asset C 600,00 = 660000 660000";
    QTest::newRow("a supplier's debit note to the purchase awaiting its machine")
        << "204 reg"
        << machines + "abill R 600,00 = 660000 600000; pdebit N R 60,00 none = 666000 600000; "
                      "asset C 660,00 = 666000 666000";
    // A note that changed the machine's cost stays in the register, and so does its purchase: both refusals name what
    // is accepted, the supplier's opposite note to the purchase for the machine.
    QTest::newRow("a machine's purchase beside a note on the machine")
        << "204 reg"
        << machines
            + "pdebit N P 120,00 A = 612000 612000; storno P ! ПДИ И-3 към ФП Д-2 промени стойността на актив A в "
              "регистъра и не се сторнира, затова не се сторнира и ФП Д-2: поправете покупката с кредитно известие на "
              "доставчика към нея за актива A; storno N ! Поправете я с кредитно известие на доставчика към ФП Д-2 за "
              "актива A.; pcredit K P 120,00 A = 600000 600000";
    // The supplier credits the whole purchase of a machine not yet registered: 204 holds nothing; the note's storno
    // brings the 1 200,00 back, and the machine is registered at it. Its purchase then goes as any other.
    QTest::newRow("a purchase credited whole and the note's storno, before its machine")
        << "204 reg"
        << "abill P 1200,00 = 120000 0; pcredit N P 1200,00 none = 0 0; storno N = 120000 0; "
           "asset A 1200,00 = 120000 120000";
    QTest::newRow("a purchase credited whole, the note's storno, the purchase's storno")
        << "204 reg 401"
        << "abill P 1200,00 = 120000 0 -144000; pcredit N P 1200,00 none = 0 0 0; storno N = 120000 0 -144000; "
           "storno P = 0 0 0";
}

void TestUndoSeams::sequences()
{
    QFETCH(QString, watch);
    QFETCH(QString, steps);
    Seams s;
    checkSteps(s, watch, steps, [](const QStringList &words, const QDate &date) {
        return words.first() == QLatin1String("dispose") ? Day.addMonths(1) : date;
    });
}

QTEST_GUILESS_MAIN(TestUndoSeams)
#include "tst_undoseams.moc"
