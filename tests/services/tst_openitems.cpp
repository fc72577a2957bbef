#include "postfixture.h"

#include <algorithm>
#include <functional>
#include <random>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Reason = QStringLiteral("корекция");

// Books with goods, a cash register and builders of the documents that move open items and stock.
struct OpenBooks : PostBooks {
    OpenBooks()
    {
        db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('cash', 'Каса', '501')"));
    }

    static DocLine coffee(qint64 item, qint64 units, qint64 priceCents)
    {
        DocLine l = goodsLine({}, units * 1'000'000, priceCents * 10'000);
        l.itemId = item;
        return l;
    }
    // A posted single-amount sales invoice of the base in cents to Бета.
    qint64 sale(qint64 base, qint64 partnerId = 0)
    {
        return service().save(single(QStringLiteral("ФА"), partnerId > 0 ? partnerId : bgPlain, QStringLiteral("702"), base),
                              true)
            .id;
    }
    OpResult goodsSale(qint64 units, const QDate &date = Day)
    {
        DocumentInput in = invoice(bgPlain, {coffee(goods, units, 1250)}, date);
        in.typeCode = QStringLiteral("ФА");
        return service().save(in, true);
    }
    OpResult purchase(qint64 units, qint64 priceCents, const QString &number, const QDate &date = Day)
    {
        DocumentInput in = invoice(bgWithVat, {coffee(goods, units, priceCents)}, date);
        in.typeCode = QStringLiteral("ФП");
        in.number = number;
        return service().save(in, true);
    }
    OpResult bank(const QList<EntryLine> &lines, const QList<SettlementInput> &paid, bool post = true,
                  const QDate &date = Day)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = date;
        in.settlements = paid;
        return service().saveLines(in, lines, post);
    }
    static EntryLine line(const QString &debit, const QString &credit, qint64 cents)
    {
        return posted(debit, credit, cents, QStringLiteral("Плащане"));
    }
    SettlementService settlements() const { return SettlementService{d()}; }

    // Debit less credit of the posted lines on the account, by the partner of the line or its document.
    QHash<qint64, qint64> partnerLedger(const QString &account) const
    {
        QHash<qint64, qint64> result;
        QSqlQuery q = db->exec(QStringLiteral("SELECT COALESCE(e.partner_id, d.partner_id, 0), "
                                              "SUM(CASE WHEN e.debit_code = ? THEN e.amount_cents ELSE 0 END) - "
                                              "SUM(CASE WHEN e.credit_code = ? THEN e.amount_cents ELSE 0 END) "
                                              "FROM entries e JOIN documents d ON d.id = e.document_id "
                                              "WHERE d.status = 'posted' AND (e.debit_code = ? OR e.credit_code = ?) "
                                              "GROUP BY 1"),
                               {account, account, account, account});
        while (q.next()) {
            if (q.value(1).toLongLong() != 0)
                result.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
        }
        return result;
    }

    // The first broken rule of the books, or an empty text.
    QString broken() const
    {
        // Open items agree with the partners' accounts.
        QHash<qint64, qint64> owed;     // 411, debit-positive
        QHash<qint64, qint64> owing;    // 401, credit-positive
        for (const OpenItem &item : settlements().load(std::nullopt, QString())) {
            if (item.reversed) {
                if (item.paid.cents != 0)
                    return QStringLiteral("%1 е сторнирана и има плащания %2").arg(item.key, item.paid.toString());
                continue;
            }
            const qint64 gross = count(QStringLiteral("SELECT vat_base_cents + COALESCE(vat_amount_cents, 0) "
                                                      "FROM documents WHERE id = ?"),
                                       {item.docId});
            if (item.paid.cents > gross)
                return QStringLiteral("%1 е платена %2 над %3").arg(item.key, item.paid.toString()).arg(gross);
            QHash<qint64, qint64> &side = item.side == SettlementSide::Receivable ? owed : owing;
            side[item.partnerId] += (item.amount - item.paid).cents;
            if (side[item.partnerId] == 0)
                side.remove(item.partnerId);
        }
        QHash<qint64, qint64> payables;
        const QHash<qint64, qint64> ledger401 = partnerLedger(QStringLiteral("401"));
        for (auto it = ledger401.cbegin(); it != ledger401.cend(); ++it)
            payables.insert(it.key(), -it.value());
        if (owed != partnerLedger(QStringLiteral("411")))
            return QStringLiteral("вземанията не съвпадат с 411");
        if (owing != payables)
            return QStringLiteral("задълженията не съвпадат с 401");

        // No stock below zero on any day, and the stock account holds the stock's value.
        QSqlQuery q = db->exec(QStringLiteral("SELECT m.move_date, SUM(m.qty_milli), SUM(m.value_cents) FROM stock_moves m "
                                              "JOIN documents d ON d.id = m.document_id WHERE d.status = 'posted' "
                                              "GROUP BY m.move_date ORDER BY m.move_date"));
        qint64 quantity = 0;
        qint64 value = 0;
        while (q.next()) {
            quantity += q.value(1).toLongLong();
            value += q.value(2).toLongLong();
            if (quantity < 0 || value < 0)
                return QStringLiteral("наличност %1 и стойност %2 към %3").arg(quantity).arg(value).arg(q.value(0).toString());
        }
        if (ledger(QStringLiteral("304")) != value)
            return QStringLiteral("304 е %1, а стоката струва %2").arg(ledger(QStringLiteral("304"))).arg(value);

        // Every posted invoice owes its total on the partner account; a reversal undoes its source on every account.
        q = db->exec(QStringLiteral(
            "SELECT d.id, d.kind, d.vat_base_cents + COALESCE(d.vat_amount_cents, 0), "
            "(SELECT COALESCE(SUM(CASE WHEN e.debit_code = '411' THEN e.amount_cents WHEN e.credit_code = '411' "
            "THEN -e.amount_cents ELSE 0 END), 0) FROM entries e WHERE e.document_id = d.id), "
            "(SELECT COALESCE(SUM(CASE WHEN e.credit_code = '401' THEN e.amount_cents WHEN e.debit_code = '401' "
            "THEN -e.amount_cents ELSE 0 END), 0) FROM entries e WHERE e.document_id = d.id), "
            "(SELECT COUNT(*) FROM entries e WHERE e.document_id = d.id) "
            "FROM documents d WHERE d.status = 'posted' AND d.vat_base_cents IS NOT NULL AND d.storno_of IS NULL"));
        while (q.next()) {
            const qint64 partnerSide = q.value(1).toString() == QLatin1String("sell") ? q.value(3).toLongLong()
                                                                                      : q.value(4).toLongLong();
            if (partnerSide != q.value(2).toLongLong() || q.value(5).toLongLong() == 0)
                return QStringLiteral("документ %1 не се равнява").arg(q.value(0).toLongLong());
        }
        const int unmatched = count(QStringLiteral(
            "WITH net AS (SELECT e.document_id AS doc, a.code AS code, "
            "SUM(CASE WHEN e.debit_code = a.code THEN e.amount_cents ELSE -e.amount_cents END) AS amount "
            "FROM entries e JOIN accounts a ON a.code IN (e.debit_code, e.credit_code) GROUP BY 1, 2) "
            "SELECT COUNT(*) FROM documents s JOIN (SELECT DISTINCT doc, code FROM net) k ON k.doc IN (s.id, s.storno_of) "
            "WHERE s.status = 'posted' AND s.storno_of IS NOT NULL "
            "AND COALESCE((SELECT amount FROM net WHERE doc = s.id AND code = k.code), 0) "
            "<> -COALESCE((SELECT amount FROM net WHERE doc = s.storno_of AND code = k.code), 0)"));
        if (unmatched != 0)
            return QStringLiteral("сторно, което не обръща източника си");
        return {};
    }
};

} // namespace

class TestOpenItems : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void randomSequences();
};

void TestOpenItems::faults_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("error");

    const QString soldOut = QStringLiteral(" Стоката вече е изписана; сторнирайте първо продажбата или изписването.");
    const QString paidFirst = QStringLiteral("По ФА 1 има осчетоводени плащания за 5,00 EUR. Сторнирайте първо "
                                             "плащанията, после документа.");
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
    QTest::newRow("storno of a paid invoice") << "storno paid" << paidFirst;
    QTest::newRow("credit note of a paid invoice") << "credit paid" << paidFirst;
    QTest::newRow("storno of a paid invoice once its payment is reversed") << "payment reversed" << "";
    QTest::newRow("storno of an invoice with a credit note")
        << "credited" << "Към ФА 1 има КИ 2. Сторнирайте първо известието, после документа.";
    QTest::newRow("full credit note of an invoice with a credit note")
        << "credited in full" << "Към ФА 1 има КИ 2. Сторнирайте първо известието, после документа.";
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
    QTest::newRow("cash payment split into lines of one partner")
        << "cash split"
        << "Плащането в брой от 6\u00A0000,00 EUR достига ограничението от 5\u00A0112,92 EUR (Закон за ограничаване на "
           "плащанията в брой). Платете по банка или изключете контрола от „Банка и каса › Сметки и каси“.";
    QTest::newRow("cash lines of two partners") << "cash two partners" << "";
}

void TestOpenItems::faults()
{
    QFETCH(QString, scenario);
    QFETCH(QString, error);
    OpenBooks b;
    DocumentService s = b.service();
    const QDate later = Day.addDays(5);
    using Step = std::function<OpResult()>;
    const auto ok = [](const OpResult &r) {
        if (!r.ok())
            qFatal("setup: %s", qPrintable(r.error));
        return r.id;
    };

    // Each scenario prepares the books and gives the step under test.
    const std::map<QString, std::function<Step()>> scenarios = {
        {QStringLiteral("short line"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             return [&, sale] { return b.bank({OpenBooks::line("503", "411", 5000)}, {settle(sale, 12000)}); };
         }},
        {QStringLiteral("income line"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             return [&, sale] { return b.bank({OpenBooks::line("503", "703", 12000)}, {settle(sale, 12000)}, false); };
         }},
        {QStringLiteral("refund"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             return [&, sale] { return b.bank({OpenBooks::line("411", "503", 12000)}, {settle(sale, 12000)}); };
         }},
        {QStringLiteral("payable credit"),
         [&]() -> Step {
             const qint64 bill = ok(s.save(PostBooks::single("ФП", b.bgWithVat, "602", 10000, "F-1"), true));
             return [&, bill] { return b.bank({OpenBooks::line("503", "401", 12000)}, {settle(bill, 12000)}); };
         }},
        {QStringLiteral("two partners"),
         [&]() -> Step {
             const qint64 first = b.sale(10000);
             const qint64 second = b.sale(10000, b.bgWithVat);
             return [&, first, second] {
                 return b.bank({OpenBooks::line("503", "411", 24000)}, {settle(first, 12000), settle(second, 12000)});
             };
         }},
        {QStringLiteral("two invoices"),
         [&]() -> Step {
             const qint64 first = b.sale(10000);
             const qint64 second = b.sale(5000);
             return [&, first, second] {
                 return b.bank({OpenBooks::line("503", "411", 18000)}, {settle(first, 12000), settle(second, 6000)});
             };
         }},
        {QStringLiteral("second draft"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             const qint64 one = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
             const qint64 two = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
             ok(s.post(one));
             return [&, two] { return s.post(two); };
         }},
        {QStringLiteral("reversed invoice"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             const qint64 draft = ok(b.bank({OpenBooks::line("503", "411", 12000)}, {settle(sale, 12000)}, false));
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
        {QStringLiteral("storno paid"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)}));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credit paid"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)}));
             return [&, sale] { return s.creditNote(sale, later); };
         }},
        {QStringLiteral("payment reversed"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(s.storno(ok(b.bank({OpenBooks::line("503", "411", 500)}, {settle(sale, 500)})), later));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credited"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)}, Reason));
             return [&, sale] { return s.storno(sale, later); };
         }},
        {QStringLiteral("credited in full"),
         [&]() -> Step {
             const qint64 sale = b.sale(10000);
             ok(s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)}, Reason));
             return [&, sale] { return s.creditNote(sale, later); };
         }},
        {QStringLiteral("purchase sold"),
         [&]() -> Step {
             const qint64 bill = ok(b.purchase(10, 600, QStringLiteral("F-1")));
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("purchase partly sold"),
         [&]() -> Step {
             ok(b.purchase(10, 600, QStringLiteral("F-1")));
             const qint64 bill = ok(b.purchase(4, 600, QStringLiteral("F-2")));
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("later layer"),
         [&]() -> Step {
             ok(b.purchase(10, 100, QStringLiteral("F-1")));
             const qint64 bill = ok(b.purchase(10, 200, QStringLiteral("F-2")));
             ok(b.goodsSale(10));
             return [&, bill] { return s.storno(bill, later); };
         }},
        {QStringLiteral("return note"),
         [&]() -> Step {
             ok(b.purchase(10, 600, QStringLiteral("F-1")));
             const qint64 sale = ok(b.goodsSale(10));
             const qint64 note = ok(s.creditNoteLines(sale, Day, {OpenBooks::coffee(b.goods, 2, 1250)}, Reason));
             ok(b.goodsSale(2));
             return [&, note] { return s.storno(note, later); };
         }},
        {QStringLiteral("back-dated sale"),
         [&]() -> Step {
             ok(b.purchase(10, 600, QStringLiteral("F-1"), QDate(2026, 3, 1)));
             ok(b.goodsSale(10, QDate(2026, 3, 20)));
             return [&] { return b.goodsSale(5, QDate(2026, 3, 10)); };
         }},
        {QStringLiteral("cash split"),
         [&]() -> Step {
             return [&] {
                 DocumentInput in;
                 in.typeCode = QStringLiteral("ПКО");
                 in.date = Day;
                 in.partnerId = b.bgPlain;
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
                 EntryLine first = OpenBooks::line("501", "703", 300000);
                 first.partnerId = b.bgPlain;
                 EntryLine second = OpenBooks::line("501", "703", 300000);
                 second.partnerId = b.bgWithVat;
                 return s.saveLines(in, {first, second}, true);
             };
         }},
    };

    const Step step = scenarios.at(scenario)();
    const QString before = b.content();
    const OpResult result = step();
    QCOMPARE(result.error, error);
    if (!error.isEmpty())
        QCOMPARE(b.content(), before); // a refusal leaves nothing behind
    QCOMPARE(b.broken(), QString());
}

void TestOpenItems::randomSequences()
{
    OpenBooks b;
    DocumentService s = b.service();
    std::mt19937 rng(20260318);
    const auto pick = [&](qint64 n) { return n <= 1 ? qint64(0) : std::uniform_int_distribution<qint64>(0, n - 1)(rng); };
    const QList<qint64> partners{b.bgPlain, b.bgWithVat};

    QList<qint64> sales;    // posted sales invoices
    QList<qint64> purchases;
    QList<qint64> reversible;
    QList<qint64> drafts;
    QHash<QString, int> done;
    QHash<QString, int> refused;
    QStringList refusals;
    QDate day(2026, 3, 1);

    for (int step = 0; step < 300; ++step) {
        if (pick(3) == 0)
            day = day.addDays(1);
        const QDate date = pick(8) == 0 ? day.addDays(-pick(4)) : day;
        const QString before = b.content();
        QString what;
        OpResult r{0, QStringLiteral("-")};
        switch (pick(10)) {
        case 0:
        case 1: {
            what = QStringLiteral("продажба");
            DocumentInput in = invoice(partners.at(pick(2)), {}, date);
            in.typeCode = QStringLiteral("ФА");
            in.lines = {pick(2) == 0 ? OpenBooks::coffee(b.goods, 1 + pick(4), 1250)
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
            const QList<OpenItem> open = b.settlements().items(side, true);
            if (open.isEmpty())
                break;
            const OpenItem first = open.at(pick(open.size()));
            QList<SettlementInput> paid;
            Money total;
            for (const OpenItem &item : open) {
                if (item.partnerId != first.partnerId || (item.key != first.key && pick(3) != 0))
                    continue;
                const qint64 left = (item.amount - item.paid).cents;
                SettlementInput in;
                in.key = item.key;
                in.amount = Money{pick(6) == 0 ? left + 100 : 1 + pick(left)};
                total += in.amount;
                paid << in;
            }
            const bool receivable = side == SettlementSide::Receivable;
            EntryLine line = OpenBooks::line(receivable ? QStringLiteral("503") : QStringLiteral("401"),
                                             receivable ? QStringLiteral("411") : QStringLiteral("503"), total.cents);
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
                if (r.ok())
                    drafts.removeOne(id);
            }
            break;
        case 6:
            what = QStringLiteral("сторно");
            if (!reversible.isEmpty()) {
                // Purchases half of the time, so that goods already sold are reversed too.
                const QList<qint64> &from = !purchases.isEmpty() && pick(2) == 0 ? purchases : reversible;
                r = s.storno(from.at(pick(from.size())), date);
            }
            break;
        case 7:
            what = QStringLiteral("кредитно известие");
            if (!sales.isEmpty())
                r = s.creditNote(sales.at(pick(sales.size())), date);
            break;
        case 8:
            what = QStringLiteral("известие с редове");
            if (!sales.isEmpty()) {
                const qint64 sale = sales.at(pick(sales.size()));
                const QList<DocLine> lines{pick(2) == 0 ? OpenBooks::coffee(b.goods, 1, 1250)
                                                        : goodsLine(QStringLiteral("Корекция"), 1'000'000,
                                                                    (100 + pick(1000)) * 10'000)};
                r = pick(3) == 0 ? s.debitNoteLines(sale, date, lines, Reason) : s.creditNoteLines(sale, date, lines, Reason);
            }
            break;
        default:
            what = QStringLiteral("изтриване на чернова");
            if (!drafts.isEmpty()) {
                const qint64 id = drafts.takeAt(pick(drafts.size()));
                r = s.deleteDraft(id);
            }
            break;
        }
        if (r.ok()) {
            ++done[what];
            if (!drafts.contains(r.id) && b.field(QStringLiteral("status"), r.id) == QLatin1String("posted")
                && b.field(QStringLiteral("storno_of"), r.id).isEmpty())
                reversible << r.id;
        } else if (r.error != QLatin1String("-")) {
            ++refused[what];
            refusals << r.error;
            QVERIFY2(b.content() == before, qPrintable(QStringLiteral("стъпка %1 (%2) остави следа").arg(step).arg(what)));
        }
        const QString fault = b.broken();
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("стъпка %1 (%2): %3").arg(step).arg(what, fault)));
    }
    // The sequence went through every kind of operation and hit refusals along the way.
    for (const QString &kind : {QStringLiteral("продажба"), QStringLiteral("покупка"), QStringLiteral("плащане"),
                                QStringLiteral("осчетоводяване на чернова"), QStringLiteral("сторно"),
                                QStringLiteral("кредитно известие"), QStringLiteral("известие с редове")})
        QVERIFY2(done.value(kind) > 0, qPrintable(kind));
    for (const QString &text : {QStringLiteral("е по-голяма от остатъка"), QStringLiteral("Сторнирайте първо плащанията"),
                                QStringLiteral("а сторното изписва"), QStringLiteral("а се продават")}) {
        QVERIFY2(std::any_of(refusals.cbegin(), refusals.cend(), [&](const QString &r) { return r.contains(text); }),
                 qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestOpenItems)
#include "tst_openitems.moc"
