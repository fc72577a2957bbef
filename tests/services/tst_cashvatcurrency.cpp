// Cash-basis VAT of invoices in a currency: a payment makes due its share of the invoice in the currency, whatever a
// revaluation made of the item's euro value, and the protocols of an invoice paid in full add up to its base and VAT.

#include "cashvatfixture.h"

#include "core/statementcache.h"
#include "services/cashvat.h"
#include "services/currencies.h"
#include "services/receivables.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// Cash VAT books with a bank account in USD on 504, the exchange difference accounts and one for write-offs.
struct FxCashBooks : CashBooks {
    qint64 dollars = 0;
    qint64 invoiceId = 0;

    FxCashBooks()
    {
        account(QStringLiteral("504"), QStringLiteral("active_passive"));
        account(QStringLiteral("699"), QStringLiteral("expense"));
        account(QStringLiteral("624"), QStringLiteral("expense"));
        account(QStringLiteral("724"), QStringLiteral("income"));
        dollars = db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES "
                                          "('bank', 'Банка USD', '504', 'USD')"))
                      .lastInsertId()
                      .toLongLong();
    }
    CurrencyService currencies() const { return CurrencyService(d(), User); }
    QString key() const { return QStringLiteral("doc:%1").arg(invoiceId); }

    // A sale (or a supplier's invoice) of 10.03.2026 under the regime: USD 1 000,00 + 20 % at 1,20 USD for 1 EUR.
    void dollarInvoice(bool sale)
    {
        DocLine line = goodsLine(sale ? QStringLiteral("Машина") : QStringLiteral("Материали"), 1'000'000,
                                 1000'000'000, Rate20, sale ? QString() : vatdeal::CashCredit);
        line.account = sale ? QStringLiteral("702") : QStringLiteral("602");
        DocumentInput in = tuvel::test::invoice(bgWithVat, {line});
        in.typeCode = sale ? QStringLiteral("ФА") : QStringLiteral("ФП");
        if (!sale)
            in.number = QStringLiteral("0000000777");
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{1'200'000};
        const OpResult saved = service().save(in, true);
        if (!saved.ok())
            qFatal("invoice: %s", qPrintable(saved.error));
        invoiceId = saved.id;
    }
    // The revaluation of 31.03 at the rate: its lines.
    QStringList revalue(qint64 rate)
    {
        const QDate end(2026, 3, 31);
        if (!currencies().setRate(QStringLiteral("USD"), end, Decimal{rate}).ok())
            qFatal("rate");
        const OpResult r = currencies().revalue(end, true);
        if (!r.ok())
            qFatal("revaluation: %s", qPrintable(r.error));
        return codes(r.id);
    }
    void payDollars(qint64 cents, const QDate &date)
    {
        const OpResult r = currencies().pay(key(), date, dollars, Money{cents}, Decimal{1'250'000}, true, std::nullopt);
        if (!r.ok())
            qFatal("payment: %s", qPrintable(r.error));
    }
    // "base vat" of each protocol of the invoice, in the order issued.
    QStringList protocols() const
    {
        QStringList out;
        db->each(QStringLiteral("SELECT base_cents, vat_cents FROM cash_vat_protocols WHERE invoice_doc_id = ? "
                                "ORDER BY document_id"),
                 {invoiceId}, [&](const SqlRow &r) { out << QStringLiteral("%1 %2").arg(r.integer(0)).arg(r.integer(1)); });
        return out;
    }
    CashVatService cash() const { return CashVatService{d(), User}; }
    // The basis of the invoice's first protocol.
    QString firstBasis() const
    {
        return db->scalar(QStringLiteral("SELECT d.basis FROM cash_vat_protocols c JOIN documents d ON d.id = "
                                         "c.document_id WHERE c.invoice_doc_id = ? ORDER BY c.document_id LIMIT 1"),
                          {invoiceId})
            .toString();
    }
    // Puts the posted protocols' base and VAT, in the order issued, as an older build wrote them: on the protocols'
    // rows, their VAT entries and their line between the deferred account and the VAT charged or credited.
    void asOlderBuild(const QList<std::pair<qint64, qint64>> &amounts)
    {
        QList<std::pair<QString, QString>> guards;
        db->each(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN "
                                "('entries', 'vat_entries', 'cash_vat_protocols')"),
                 {}, [&](const SqlRow &row) { guards.append({row.text(0), row.text(1)}); });
        for (const auto &[name, sql] : std::as_const(guards))
            db->exec(QStringLiteral("DROP TRIGGER ") + name);
        QList<qint64> ids;
        db->each(QStringLiteral("SELECT document_id FROM cash_vat_protocols WHERE invoice_doc_id = ? ORDER BY "
                                "document_id"),
                 {invoiceId}, [&](const SqlRow &row) { ids << row.integer(0); });
        if (ids.size() != amounts.size())
            qFatal("protocols: %lld", qint64(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto [baseCents, vatCents] = amounts[i];
            db->exec(QStringLiteral("UPDATE cash_vat_protocols SET base_cents = ?, vat_cents = ? WHERE document_id = ?"),
                     {baseCents, vatCents, ids[i]});
            db->exec(QStringLiteral("UPDATE vat_entries SET base_cents = ?, vat_cents = ? WHERE document_id = ?"),
                     {baseCents, vatCents, ids[i]});
            db->exec(QStringLiteral("UPDATE entries SET amount_cents = ? WHERE document_id = ?"), {vatCents, ids[i]});
        }
        for (const auto &[name, sql] : std::as_const(guards))
            db->exec(sql);
    }
};

} // namespace

class TestCashVatCurrency : public QObject {
    Q_OBJECT

private slots:
    void paidInTwo_data();
    void paidInTwo();
    void creditNoteBetweenPayments_data();
    void creditNoteBetweenPayments();
    void olderProtocolsBelowShare_data();
    void olderProtocolsBelowShare();
};

// USD 1 200,00 at 1,20 is 833,33 + 166,67 EUR. Revalued on 31.03 at 1,50 (the item carried at 800,00 EUR) or at 1,00
// (1 200,00 EUR), or not at all, then paid USD 600,00 on 10.04 and the rest on 10.05: each payment is half the
// invoice in the currency, so April's protocol is 833,33 / 2 = 416,665 → 416,67 base and 166,67 / 2 = 83,335 → 83,34
// VAT, May's the rest, 416,66 and 83,33: 166,67 declared, nothing left on 4539 (4538). Written off instead of paid in
// May, the other half's VAT, 83,33, leaves 4539 undeclared. The protocol's text and the paid column keep what each
// payment settled of the item: USD 600,00 of it carried at 800,00 EUR is 400,00, at 1 200,00 EUR 600,00, else 500,00.
void TestCashVatCurrency::paidInTwo_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<qint64>("rate"); // of the revaluation; 0 for none
    QTest::addColumn<QStringList>("revalued");
    QTest::addColumn<bool>("writtenOff"); // the rest written off on 10.05 instead of paid
    QTest::addColumn<QStringList>("protocols");
    QTest::addColumn<qint64>("settled"); // of the item by each payment
    const QStringList both{"41667 8334", "41666 8333"};
    QTest::newRow("sale revalued down") << true << qint64(1'500'000) << QStringList{"624/411 20000"} << false << both
                                        << qint64(40000);
    QTest::newRow("sale revalued up") << true << qint64(1'000'000) << QStringList{"411/724 20000"} << false << both
                                      << qint64(60000);
    QTest::newRow("sale not revalued") << true << qint64(0) << QStringList{} << false << both << qint64(50000);
    QTest::newRow("purchase revalued down") << false << qint64(1'500'000) << QStringList{"401/724 20000"} << false
                                            << both << qint64(40000);
    QTest::newRow("sale revalued down, rest written off")
        << true << qint64(1'500'000) << QStringList{"624/411 20000"} << true << QStringList{"41667 8334"}
        << qint64(40000);
}

void TestCashVatCurrency::paidInTwo()
{
    QFETCH(bool, sale);
    QFETCH(qint64, rate);
    QFETCH(QStringList, revalued);
    QFETCH(bool, writtenOff);
    QFETCH(QStringList, protocols);
    QFETCH(qint64, settled);
    FxCashBooks b;
    b.dollarInvoice(sale);
    const QString deferred = sale ? QStringLiteral("4539") : QStringLiteral("4538");
    const QString declared = sale ? QStringLiteral("4532") : QStringLiteral("4531");
    const qint64 sign = sale ? -1 : 1;
    QCOMPARE(b.ledger(deferred), sign * 16667);
    if (rate > 0)
        QCOMPARE(b.revalue(rate), revalued);

    b.payDollars(60000, QDate(2026, 4, 10));
    QCOMPARE(b.cash().issueProtocols(2026, 4).error, QString());
    if (writtenOff) {
        const OpResult off = ReceivablesService{b.d(), User}.writeOff(b.key(), QDate(2026, 5, 10),
                                                                       QStringLiteral("699"), true, false);
        QVERIFY2(off.ok(), qPrintable(off.error));
        QCOMPARE(b.cash().pending(2026, 5), 0);
    } else {
        b.payDollars(60000, QDate(2026, 5, 10));
        QCOMPARE(b.cash().issueProtocols(2026, 5).error, QString());
    }
    QCOMPARE(b.protocols(), protocols);
    QCOMPARE(b.ledger(deferred), 0);
    QCOMPARE(b.ledger(declared), sign * (writtenOff ? 8334 : 16667));
    const CashVatItem item = b.cash().items(false).value(0);
    QCOMPARE(item.issued, Money{writtenOff ? 8334 : 16667});
    QCOMPARE(item.writtenOff, Money{writtenOff ? 8333 : 0});
    QCOMPARE(item.paid, Money{settled * (writtenOff ? 1 : 2)});
    QVERIFY2(b.firstBasis().contains(QStringLiteral("плащане %1 с ").arg(Money{settled}.toString())),
             qPrintable(b.firstBasis()));
}

// Revalued at 1,50, paid USD 600,00 on 10.04 (416,67 + 83,34 declared), then a credit note of 20.04 of USD 200,00 +
// 40,00, at the invoice's 1,20 166,67 + 33,33: the invoice stands at USD 960,00, 666,66 + 133,34 EUR, of which
// 600,00 / 960,00 is paid: 416,6625 → 416,66 base, 83,3375 → 83,34 VAT must stand declared, so the note declares
// −0,01 of the base and no VAT. The rest, USD 360,00 on 10.05, declares 666,66 − 416,66 = 250,00 and 133,34 − 83,34 =
// 50,00: nothing is left on 4539 (4538).
void TestCashVatCurrency::creditNoteBetweenPayments_data()
{
    QTest::addColumn<bool>("sale");
    QTest::newRow("sale") << true;
    QTest::newRow("purchase") << false;
}

void TestCashVatCurrency::creditNoteBetweenPayments()
{
    QFETCH(bool, sale);
    FxCashBooks b;
    b.dollarInvoice(sale);
    b.revalue(1'500'000);
    b.payDollars(60000, QDate(2026, 4, 10));
    QCOMPARE(b.cash().issueProtocols(2026, 4).error, QString());
    OpResult note;
    if (sale) {
        DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 200'000'000);
        line.account = QStringLiteral("702");
        note = b.service().creditNoteLines(b.invoiceId, QDate(2026, 4, 20), {line}, QStringLiteral("отстъпка"));
    } else {
        ReceivedNote n;
        n.number = QStringLiteral("К-55");
        n.issued = n.received = QDate(2026, 4, 20);
        n.base = Money{20000};
        n.reason = QStringLiteral("цена");
        note = b.service().receivedNote(b.invoiceId, n);
    }
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(b.field(QStringLiteral("vat_base_cents"), note.id).toLongLong(), -16667);
    QCOMPARE(b.field(QStringLiteral("vat_amount_cents"), note.id).toLongLong(), -3333);
    qint64 noteBase = 0;
    qint64 noteVat = 0;
    for (const VatEntry &e : b.vat().entries(note.id)) {
        if (e.inReturn) {
            noteBase += e.base.cents;
            noteVat += e.vat.cents;
        }
    }
    QCOMPARE((QList<qint64>{noteBase, noteVat}), (QList<qint64>{-1, 0}));

    b.payDollars(36000, QDate(2026, 5, 10));
    QCOMPARE(b.cash().issueProtocols(2026, 5).error, QString());
    QCOMPARE(b.protocols(), (QStringList{"41667 8334", "25000 5000"}));
    QCOMPARE(b.ledger(sale ? QStringLiteral("4539") : QStringLiteral("4538")), 0);
    QCOMPARE(b.ledger(sale ? QStringLiteral("4532") : QStringLiteral("4531")), (sale ? -1 : 1) * 13334);
}

// A file of an older build: the sale revalued at 1,50 and paid USD 600,00 on 10.04 and on 10.05, its protocols taken
// by the euro each payment settled, 400,00 of the item's 800,00: 400 / 1 000 of 833,33 + 166,67 is 333,33 / 66,67,
// then 800 / 1 000, 666,66 / 133,34, less that, 333,33 / 66,67; the build wrote the second 333,33 / 66,66, so 133,33
// stands declared and 33,34 waits on 4539. Paid in full, the invoice owes 833,33 − 666,66 = 166,67 of the base and
// 166,67 − 133,33 = 33,34 of VAT: a difference protocol on the payment of 10.05, of the month run, or of 01.06 when May
// is filed; a run for April, before that payment, issues nothing. Till then a credit note is refused; after, one of
// USD 120,00 + 24,00 (100,00 + 20,00 EUR) of the invoice paid in full declares just −100,00 / −20,00.
void TestCashVatCurrency::olderProtocolsBelowShare_data()
{
    QTest::addColumn<int>("month"); // of the run
    QTest::addColumn<bool>("mayFiled");
    QTest::addColumn<QString>("dated"); // the difference; empty for none
    QTest::newRow("run for May") << 5 << false << QStringLiteral("2026-05-31");
    QTest::newRow("run for June") << 6 << false << QStringLiteral("2026-06-30");
    QTest::newRow("May filed") << 5 << true << QStringLiteral("2026-06-01");
    QTest::newRow("run for April") << 4 << false << QString();
}

void TestCashVatCurrency::olderProtocolsBelowShare()
{
    QFETCH(int, month);
    QFETCH(bool, mayFiled);
    QFETCH(QString, dated);
    FxCashBooks b;
    b.dollarInvoice(true);
    b.revalue(1'500'000);
    b.payDollars(60000, QDate(2026, 4, 10));
    QCOMPARE(b.cash().issueProtocols(2026, 4).error, QString());
    b.payDollars(60000, QDate(2026, 5, 10));
    QCOMPARE(b.cash().issueProtocols(2026, 5).error, QString());
    b.asOlderBuild({{33333, 6667}, {33333, 6666}});
    QCOMPARE(b.ledger(QStringLiteral("4539")), -3334);
    if (mayFiled)
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 5, "
                                  "'2026-06-01T10:00:00', 'ivan')"));
    DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 120'000'000);
    line.account = QStringLiteral("702");
    const auto note = [&] {
        return b.service().creditNoteLines(b.invoiceId, QDate(2026, 6, 15), {line}, QStringLiteral("отстъпка"));
    };
    QCOMPARE(note().error, QStringLiteral("Протоколите по касовата отчетност на ДДС към фактурата не покриват дела на "
                                          "платеното. Издайте първо протоколите за 05.2026."));

    QCOMPARE(b.cash().pending(2026, month), dated.isEmpty() ? 0 : 1);
    const ProtocolRun run = b.cash().issueProtocols(2026, month);
    if (dated.isEmpty()) {
        QCOMPARE(run.error, QStringLiteral("Няма плащания по фактури с касова отчетност без протокол до 30.04.2026."));
        QCOMPARE(b.protocols(), (QStringList{"33333 6667", "33333 6666"}));
        return;
    }
    QCOMPARE(run.error, QString());
    QCOMPARE(run.id, qint64(1));
    QCOMPARE(b.protocols(), (QStringList{"33333 6667", "33333 6666", "16667 3334"}));
    const qint64 difference = b.db->scalar(QStringLiteral("SELECT MAX(document_id) FROM cash_vat_protocols")).toLongLong();
    QCOMPARE(b.field(QStringLiteral("doc_date"), difference), dated);
    QCOMPARE(b.ledger(QStringLiteral("4539")), 0);
    QCOMPARE(b.ledger(QStringLiteral("4532")), -16667);
    QCOMPARE(b.cash().pending(2026, 12), 0);
    QVERIFY(b.cash().items(true).isEmpty());

    const OpResult noted = note();
    QVERIFY2(noted.ok(), qPrintable(noted.error));
    qint64 noteBase = 0;
    qint64 noteVat = 0;
    for (const VatEntry &e : b.vat().entries(noted.id)) {
        if (e.inReturn) {
            noteBase += e.base.cents;
            noteVat += e.vat.cents;
        }
    }
    QCOMPARE((QList<qint64>{noteBase, noteVat}), (QList<qint64>{-10000, -2000}));
    QCOMPARE(b.ledger(QStringLiteral("4539")), 0);
    QCOMPARE(b.ledger(QStringLiteral("4532")), -14667);
}

QTEST_GUILESS_MAIN(TestCashVatCurrency)
#include "tst_cashvatcurrency.moc"
