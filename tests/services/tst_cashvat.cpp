#include "cashvatfixture.h"

#include "core/taxsets.h"
#include "services/cashvat.h"
#include "services/receivables.h"
#include "services/settingvalues.h"
#include "services/vat.h"
#include "services/vatfiles.h"

using namespace tuvel;
using namespace tuvel::test;


class TestCashVat : public QObject {
    Q_OBJECT

private slots:
    void cashVatTwoPayments();
    void cashVatRunPastFiledPayment();
    void cashVatRegime();
    void cashVatReversals_data();
    void cashVatReversals();
    void cashVatPurchaseNotes_data();
    void cashVatPurchaseNotes();
    void cashVatNoteLines_data();
    void cashVatNoteLines();
    void cashVatDebitNoteCopy();
    void cashVatNoteTrueUp_data();
    void cashVatNoteTrueUp();
    void cashVatCreditedUnpaid();
    void cashVatStornoBeforeLaterPayment();
    void cashVatStornoOfCoveredPayment_data();
    void cashVatStornoOfCoveredPayment();
    void cashVatWriteOff_data();
    void cashVatWriteOff();
    void cashVatProtocolStorno_data();
    void cashVatProtocolStorno();
    void copyAcrossTheRegime_data();
    void copyAcrossTheRegime();
};

// A sale of 100,00 + 20,00 paid by 33,33 in April and 86,67 in May: the VAT reaches the ledgers of the payments'
// months through two protocols, never March's.
void TestCashVat::cashVatTwoPayments()
{
    CashBooks b;
    const OpResult sale = b.sale(10000);
    QCOMPARE(sale.error, QString());
    b.payment(sale.id, 3333, QStringLiteral("2026-04-05"));
    b.payment(sale.id, 8667, QStringLiteral("2026-05-20"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.pending(2026, 4), 1);
    QCOMPARE(cash.pending(2026, 5), 2);
    QCOMPARE(cash.pending(2026, 13), 0);

    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 4, "
                              "'2026-05-10T10:00:00', 'ivan')"));
    const QString before = snapshot(b.d());
    QVERIFY(cash.issueProtocols(2026, 4).error.startsWith(QStringLiteral("Плащането от 05.04.2026 по ФА ")));
    QCOMPARE(snapshot(b.d()), before);
    b.db->exec(QStringLiteral("DELETE FROM vat_periods"));

    const OpResult run4 = cash.issueProtocols(2026, 4);
    QCOMPARE(run4.error, QString());
    QCOMPARE(run4.id, qint64(1));
    const VatService vat = b.vat();
    // 100,00 × 33,33 / 120,00 = 27,775 → 27,78; 20,00 × 33,33 / 120,00 = 5,555 → 5,56.
    QCOMPARE(vat.salesLedger(2026, 4).total(11), Money{2778});
    QCOMPARE(vat.salesLedger(2026, 4).total(12), Money{556});
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")), Money{556});
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("21")), Money{});
    QCOMPARE(vat.vatReturn(2026, 5).cell(QStringLiteral("21")), Money{});
    const qint64 april = b.db->scalar(QStringLiteral("SELECT document_id FROM cash_vat_protocols")).toLongLong();
    QCOMPARE(b.codes(april), QStringList{QStringLiteral("4539/4532 556")});
    // The protocol reports the payment under the plain deal of the invoice's cash deal.
    const QList<VatEntry> protocolEntries = vat.entries(april);
    QCOMPARE(protocolEntries.size(), 1);
    QCOMPARE(protocolEntries[0].dealCode, QStringLiteral("20"));
    QCOMPARE(cash.issueProtocols(2026, 4).error,
             QStringLiteral("Няма плащания по фактури с касова отчетност без протокол до 30.04.2026."));

    const OpResult run5 = cash.issueProtocols(2026, 5);
    QCOMPARE(run5.error, QString());
    QCOMPARE(run5.id, qint64(1));
    QCOMPARE(vat.salesLedger(2026, 5).total(11), Money{7222});
    QCOMPARE(vat.salesLedger(2026, 5).total(12), Money{1444});
    QCOMPARE(vat.vatReturn(2026, 5).cell(QStringLiteral("21")), Money{1444});
    QVERIFY(cash.items(true).isEmpty());
    const QList<CashVatItem> all = cash.items(false);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].paid, Money{12000});
    QCOMPARE(all[0].issued, Money{2000});
}

// Two sales of 1 000,00 + 200,00 on 10.03, March filed with no payment; then the first's 1 200,00 of 20.03 is entered
// late, the second's 600,00 of 05.04 in time. April's run issues the second's protocol of 100,00 and says it left the
// first, whose protocol belongs to the filed March; a second run has only the first and is refused.
void TestCashVat::cashVatRunPastFiledPayment()
{
    CashBooks b;
    const OpResult first = b.sale(100000);
    const OpResult second = b.sale(100000);
    QCOMPARE(first.error, QString());
    QCOMPARE(second.error, QString());
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                              "'2026-04-01T10:00:00', 'ivan')"));
    const qint64 late = b.payment(first.id, 120000, QStringLiteral("2026-03-20"));
    b.payment(second.id, 60000, QStringLiteral("2026-04-05"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const QString label = cash.items(false, {first.id}).value(0).label;
    const QString left = QStringLiteral("Плащането от 20.03.2026 по %1 (БИ %2, 1\u00A0200,00) е в подаден данъчен "
                                        "период: протокол за него не е издаден. Протоколът се издава в месеца на "
                                        "плащането.")
                             .arg(label)
                             .arg(late);
    const ProtocolRun run = cash.issueProtocols(2026, 4);
    QCOMPARE(run.error, QString());
    QCOMPARE(run.id, qint64(1));
    QCOMPARE(run.left, QStringList{left});
    QCOMPARE(b.vat().vatReturn(2026, 4).cell(QStringLiteral("21")), Money{10000});
    QCOMPARE(cash.pending(2026, 4), 1);

    const QString before = snapshot(b.d());
    const ProtocolRun again = cash.issueProtocols(2026, 4);
    QCOMPARE(again.error, left);
    QVERIFY(again.left.isEmpty());
    QCOMPARE(snapshot(b.d()), before);
}

// Two sales under the regime of 100,00 + 20,00 each on 10.03; in March one bank payment settles 60,00 of the first
// and 120,00 of the second, protocolled 10,00 + 20,00 (cell 21 of March 30,00). In April then: the payment is
// stornoed on 02.04, which takes its protocols back (cell 21 −30,00, both invoices open in full, 4532 nil, 4539 the
// 40,00 of both invoices), and a payment of 120,00 of the first on 20.04 is protocolled 20,00 again; or one sale is
// credited whole on 05.04: the part of its VAT already charged comes off the VAT charged in April, the rest off
// 4539 without being declared, and what was paid of it is the partner's credit.
void TestCashVat::cashVatReversals_data()
{
    QTest::addColumn<int>("credited"); // 0: the payment is stornoed; 1, 2: the sale credited whole; 3: the second credited, the note stornoed
    QTest::addColumn<qint64>("april21");
    QTest::addColumn<qint64>("vat4532");
    QTest::addColumn<qint64>("vat4539");
    QTest::addColumn<qint64>("open1");
    QTest::addColumn<qint64>("open2");
    QTest::addColumn<qint64>("issued"); // VAT protocolled of the sales that stand
    // −30,00 by the storno, +20,00 by the new protocol; 4532 owes 20,00, 4539 keeps the second's 20,00.
    QTest::newRow("storno of the payment") << 0 << qint64(-1000) << qint64(-2000) << qint64(-2000) << qint64(0)
                                           << qint64(12000) << qint64(2000);
    // The second's 20,00 all charged: 4532 owes the first's 10,00, 4539 keeps its unpaid 10,00.
    QTest::newRow("whole credit note of a paid sale") << 2 << qint64(-2000) << qint64(-1000) << qint64(-1000)
                                                      << qint64(6000) << qint64(-12000) << qint64(1000);
    // Of the first's 20,00, 10,00 charged comes off 4532, the unpaid 10,00 off 4539.
    QTest::newRow("whole credit note of a half-paid sale") << 1 << qint64(-1000) << qint64(-2000) << qint64(0)
                                                           << qint64(-6000) << qint64(0) << qint64(2000);
    // The note's storno declares the 20,00 again: April nets to nothing, both sales stand as protocolled in March.
    QTest::newRow("storno of the whole credit note") << 3 << qint64(0) << qint64(-3000) << qint64(-1000)
                                                     << qint64(6000) << qint64(0) << qint64(3000);
}

void TestCashVat::cashVatReversals()
{
    QFETCH(int, credited);
    CashBooks b;
    const auto sale = [&] {
        return b.sale(10000).id;
    };
    const qint64 sales[] = {sale(), sale()};
    const OpResult payment = b.pay(18000, {settle(sales[0], 6000), settle(sales[1], 12000)});
    QCOMPARE(payment.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("21")), Money{3000});

    QFETCH(qint64, april21);
    if (credited == 0) {
        // Its protocols cannot be stornoed in a filed month, nor then the payment.
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 4, "
                                  "'2026-05-10T10:00:00', 'ivan')"));
        const QString before = snapshot(b.d());
        QCOMPARE(b.service().storno(payment.id, QDate(2026, 4, 2)).error,
                 QStringLiteral("Сторното на плащането сторнира и протокола ПК 1 по касовата отчетност на ДДС: ДДС за "
                                "04.2026 е подаден в НАП. Сторнирайте с дата в неподаден период."));
        QCOMPARE(snapshot(b.d()), before);
        b.db->exec(QStringLiteral("DELETE FROM vat_periods"));
        QCOMPARE(b.service().storno(payment.id, QDate(2026, 4, 2)).error, QString());
        QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")), Money{-3000});
        QCOMPARE(b.ledger(QStringLiteral("4532")), 0);
        QCOMPARE(b.ledger(QStringLiteral("4539")), -4000);
        QCOMPARE(b.pay(12000, {settle(sales[0], 12000)}, true, QDate(2026, 4, 20)).error, QString());
        QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
    } else {
        const OpResult note = b.service().creditNote(sales[credited == 1 ? 0 : 1], QDate(2026, 4, 5),
                                                     QStringLiteral("Развалена продажба"));
        QCOMPARE(note.error, QString());
        // The note's row declares the VAT that was charged.
        const VatLedger ledger = vat.salesLedger(2026, 4);
        QCOMPARE(ledger.rows.size(), 1);
        QCOMPARE(ledger.rows[0].docCode, QStringLiteral("13"));
        QVERIFY(ledger.rows[0].inReturn);
        QCOMPARE(ledger.rows[0].amounts.value(12), Money{credited == 3 ? -2000 : april21});
        if (credited == 3)
            QCOMPARE(b.service().storno(note.id, QDate(2026, 4, 6)).error, QString());
    }
    QFETCH(qint64, vat4532);
    QFETCH(qint64, vat4539);
    QFETCH(qint64, open1);
    QFETCH(qint64, open2);
    QFETCH(qint64, issued);
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")), Money{april21});
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(b.ledger(QStringLiteral("4532")), vat4532);
    QCOMPARE(b.ledger(QStringLiteral("4539")), vat4539);
    const SettlementService settlements{b.d()};
    const auto open = [&](qint64 id) {
        const std::optional<OpenItem> item = settlements.item(QStringLiteral("doc:%1").arg(id));
        return item ? (item->amount - item->paid).cents : qint64(-1);
    };
    QCOMPARE(open(sales[0]), open1);
    QCOMPARE(open(sales[1]), open2);
    Money standing;
    for (const CashVatItem &item : cash.items(false))
        standing += item.issued;
    QCOMPARE(standing, Money{issued});
}

// A supplier's invoice and debit note under the regime, entered from the form at 100,00 + 20,00: the VAT waits on 4538
// out of the return, with the code of its kind of document. A supplier's credit note lowers the invoice and is entered
// from it (cashVatNoteLines); the form refuses one above nought.
void TestCashVat::cashVatPurchaseNotes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("docCode");
    QTest::newRow("invoice") << QStringLiteral("ФП") << qint64(10000) << QStringLiteral("11");
    QTest::newRow("debit note") << QStringLiteral("ПДИ") << qint64(10000) << QStringLiteral("12");
}

void TestCashVat::cashVatPurchaseNotes()
{
    QFETCH(QString, type);
    QFETCH(qint64, base);
    QFETCH(QString, docCode);
    CashBooks b;
    DocumentInput in = PostBooks::single(type, b.bgWithVat, QStringLiteral("602"), base, QStringLiteral("Д-7"));
    in.deal = vatdeal::CashCredit;
    const OpResult saved = b.service().save(in, true);
    QCOMPARE(saved.error, QString());
    const qint64 vat = base / 5;
    QCOMPARE(b.codes(saved.id), (QStringList{QStringLiteral("602/401 %1").arg(base),
                                                          QStringLiteral("4538/401 %1").arg(vat)}));
    const QList<VatEntry> entries = b.vat().entries(saved.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].docCode, docCode);
    QVERIFY(!entries[0].inReturn);
    QCOMPARE(b.vat().purchaseLedger(2026, 3).rows.value(0).docCode, docCode);
    QCOMPARE(b.vat().vatReturn(2026, 3).cell(QStringLiteral("41")), Money{});
}

// A sale (or a supplier's invoice) of 1 000,00 + 200,00 under the regime on 10.03, paid in March by 0, 600,00 or all of
// it and protocolled; on 05.04 a note of 300,00 + 60,00 (or 500,00 + 100,00). A payment holds its share of the
// invoice as it stands: after a credit note what must stand declared is 20,00 of every 120,00 paid, up to the lowered
// VAT, and the note declares the difference, the rest off 4539 (4538). Unpaid: nothing, 60,00 off 4539. Paid in full:
// the lowered 140,00, so −60,00 off 4532. Paid 600,00: 100,00 still, so nothing, 60,00 off 4539; after a note of
// 500,00 + 100,00 the invoice stands at 600,00, all paid, its 100,00 declared: nothing, 100,00 off 4539. What is left
// to pay, paid on 20.04, declares the rest of the lowered VAT (140,00; nothing; 140,00 − 100,00 = 40,00). A debit
// note waits for its own payment.
void TestCashVat::cashVatNoteLines_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("paidMarch");
    QTest::addColumn<qint64>("noteBase");
    QTest::addColumn<QStringList>("noteLines");
    QTest::addColumn<qint64>("declared"); // VAT of the note in April's return
    QTest::addColumn<qint64>("paidApril");
    QTest::addColumn<qint64>("april"); // April's VAT, the note's and the protocol's
    QTest::addColumn<qint64>("charged"); // 4532 (4531) in the end, all VAT having been paid
    const QString note = QStringLiteral("КИ");
    QTest::newRow("credit note, unpaid") << note << qint64(0) << qint64(30000)
                                         << QStringList{"411/702 -30000", "411/4539 -6000"} << qint64(0)
                                         << qint64(84000) << qint64(14000) << qint64(14000);
    QTest::newRow("credit note, paid") << note << qint64(120000) << qint64(30000)
                                       << QStringList{"411/702 -30000", "411/4532 -6000"} << qint64(-6000) << qint64(0)
                                       << qint64(-6000) << qint64(14000);
    QTest::newRow("credit note, half paid") << note << qint64(60000) << qint64(30000)
                                            << QStringList{"411/702 -30000", "411/4539 -6000"} << qint64(0)
                                            << qint64(24000) << qint64(4000) << qint64(14000);
    QTest::newRow("credit note down to what was paid")
        << note << qint64(60000) << qint64(50000) << QStringList{"411/702 -50000", "411/4539 -10000"} << qint64(0)
        << qint64(0) << qint64(0) << qint64(10000);
    QTest::newRow("debit note, paid") << QStringLiteral("ДИ") << qint64(120000) << qint64(30000)
                                      << QStringList{"411/702 30000", "411/4539 6000"} << qint64(0) << qint64(36000)
                                      << qint64(6000) << qint64(26000);
    QTest::newRow("received credit note, half paid")
        << QStringLiteral("ПКИ") << qint64(60000) << qint64(30000) << QStringList{"602/401 -30000", "4538/401 -6000"}
        << qint64(0) << qint64(24000) << qint64(4000) << qint64(14000);
    QTest::newRow("received credit note down to what was paid")
        << QStringLiteral("ПКИ") << qint64(60000) << qint64(50000)
        << QStringList{"602/401 -50000", "4538/401 -10000"} << qint64(0) << qint64(0) << qint64(0) << qint64(10000);
    QTest::newRow("received debit note, left unpaid")
        << QStringLiteral("ПДИ") << qint64(120000) << qint64(30000) << QStringList{"602/401 30000", "4538/401 6000"}
        << qint64(0) << qint64(0) << qint64(0) << qint64(20000);
}

void TestCashVat::cashVatNoteLines()
{
    QFETCH(QString, type);
    QFETCH(qint64, paidMarch);
    CashBooks b;
    const bool sale = type == QStringLiteral("КИ") || type == QStringLiteral("ДИ");
    const bool credit = type == QStringLiteral("КИ") || type == QStringLiteral("ПКИ");
    const OpResult invoice = b.invoice(sale, 100000);
    QCOMPARE(invoice.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    if (paidMarch != 0) {
        b.payment(invoice.id, paidMarch, QStringLiteral("2026-03-20"));
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    }

    const QDate noteDay(2026, 4, 5);
    QFETCH(qint64, noteBase);
    OpResult noted;
    if (sale) {
        DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, noteBase * 10'000);
        line.account = QStringLiteral("702");
        noted = credit ? b.service().creditNoteLines(invoice.id, noteDay, {line}, QStringLiteral("отстъпка"))
                       : b.service().debitNoteLines(invoice.id, noteDay, {line}, QStringLiteral("доплащане"));
    } else {
        ReceivedNote n;
        n.credit = credit;
        n.number = QStringLiteral("И-2");
        n.issued = n.received = noteDay;
        n.base = Money{noteBase};
        n.reason = QStringLiteral("цена");
        noted = b.service().receivedNote(invoice.id, n);
    }
    QCOMPARE(noted.error, QString());
    QFETCH(QStringList, noteLines);
    QCOMPARE(b.codes(noted.id), noteLines);
    QFETCH(qint64, declared);
    const VatService vat = b.vat();
    const VatLedger ledger = sale ? vat.salesLedger(2026, 4) : vat.purchaseLedger(2026, 4);
    QCOMPARE(ledger.rows.size(), 1);
    QCOMPARE(ledger.rows[0].docCode, credit ? QStringLiteral("13") : QStringLiteral("12"));
    QCOMPARE(ledger.rows[0].inReturn, declared != 0);
    const QString cell = sale ? QStringLiteral("21") : QStringLiteral("41");
    QCOMPARE(vat.vatReturn(2026, 4).cell(cell), Money{declared});

    // What is left to pay: of the invoice, or of the debit note, an item of its own.
    QFETCH(qint64, paidApril);
    if (paidApril != 0) {
        b.payment(credit ? invoice.id : noted.id, paidApril, QStringLiteral("2026-04-20"));
        QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
    }
    QFETCH(qint64, april);
    QFETCH(qint64, charged);
    QCOMPARE(vat.vatReturn(2026, 4).cell(cell), Money{april});
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(sale ? -b.ledger(QStringLiteral("4532")) : b.ledger(QStringLiteral("4531")), charged);
    const qint64 deferred = b.ledger(sale ? QStringLiteral("4539") : QStringLiteral("4538"));
    QCOMPARE(deferred, paidApril == 0 && !credit ? qint64(6000) : qint64(0));
    // Every item's VAT declared, but the unpaid debit note's.
    Money open;
    for (const CashVatItem &item : cash.items(true))
        open += item.vat - item.issued;
    QCOMPARE(open.cents, sale ? -deferred : deferred);
}

// A sale of 1 000,00 + 200,00 under the regime on 10.03 and a debit note of 300,00 + 60,00 to it on 05.04, cloned and
// the copy posted on 06.04: the copy waits for its own payment as the note does, its 60,00 on 4539 and out of April's
// return. Paid 360,00 on 20.04, its protocol declares its 60,00 alone; the note's 60,00 still waits.
void TestCashVat::cashVatDebitNoteCopy()
{
    CashBooks b;
    const OpResult invoice = b.invoice(true, 100000);
    QCOMPARE(invoice.error, QString());
    DocLine line = goodsLine(QStringLiteral("Доплащане"), 1'000'000, 300'000'000);
    line.account = QStringLiteral("702");
    const OpResult note =
        b.service().debitNoteLines(invoice.id, QDate(2026, 4, 5), {line}, QStringLiteral("доплащане"));
    QCOMPARE(note.error, QString());
    const OpResult copy = b.service().clone(note.id, QDate(2026, 4, 6));
    QCOMPARE(copy.error, QString());
    QCOMPARE(b.service().post(copy.id).error, QString());

    const QStringList lines{QStringLiteral("411/702 30000"), QStringLiteral("411/4539 6000")};
    QCOMPARE(b.codes(note.id), lines);
    QCOMPARE(b.codes(copy.id), lines);
    QCOMPARE(b.field(QStringLiteral("cash_vat"), copy.id), QStringLiteral("1"));
    const VatService vat = b.vat();
    const VatLedger ledger = vat.salesLedger(2026, 4);
    QCOMPARE(ledger.rows.size(), 2);
    for (const VatLedgerRow &row : ledger.rows) {
        QCOMPARE(row.docCode, QStringLiteral("12"));
        QVERIFY(!row.inReturn);
    }
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")), Money{});
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-32000));

    b.payment(copy.id, 36000, QStringLiteral("2026-04-20"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")), Money{6000});
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-26000));
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

// A sale of 1 000,00 + 200,00 under the regime on 10.03, paid on 20.03 (600,00 or all) and protocolled, credited
// 300,00 + 60,00 on 05.04. Then: the rest 240,00 is paid on 20.04 (40,00) and the note stornoed on 10.04: the invoice
// stands at 1 200,00 with 840,00 paid, 140,00 to stand declared, as is, so the storno declares nothing and its 60,00
// goes back onto 4539. A note while March's payment has no protocol is refused. The payment's storno is refused
// after a note that declared a part (paid in full: −60,00), and takes March's 100,00 back after one that declared
// nothing. With 0,02 paid on 15.03 besides, which holds no VAT and gets no protocol, March's protocol covers it: it
// counts as paid.
void TestCashVat::cashVatNoteTrueUp_data()
{
    // 0: the note's storno after a payment in April; 1: no March protocol; 2: the payment's storno; 3: the note's
    // storno; 4: nothing more
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("besides"); // paid on 15.03
    QTest::addColumn<qint64>("paidMarch");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("april11");
    QTest::addColumn<qint64>("april21");
    QTest::addColumn<qint64>("vat4532");
    QTest::addColumn<qint64>("vat4539");
    QTest::newRow("storno of the note after the last payment")
        << 0 << qint64(0) << qint64(60000) << false << qint64(20000) << qint64(4000) << qint64(-14000) << qint64(-6000);
    QTest::newRow("note before March's protocols")
        << 1 << qint64(0) << qint64(60000) << true << qint64(0) << qint64(0) << qint64(0) << qint64(-20000);
    QTest::newRow("payment storno after a note that declared")
        << 2 << qint64(0) << qint64(120000) << true << qint64(-30000) << qint64(-6000) << qint64(-14000) << qint64(0);
    QTest::newRow("payment storno after a note that declared nothing")
        << 2 << qint64(0) << qint64(60000) << false << qint64(-50000) << qint64(-10000) << qint64(0) << qint64(-14000);
    // Paid in full, the note declares −60,00 and its storno +60,00: the invoice stands paid again.
    QTest::newRow("storno of the note of a paid invoice")
        << 3 << qint64(0) << qint64(120000) << false << qint64(0) << qint64(0) << qint64(-20000) << qint64(0);
    // 1 199,98 on 20.03 covers the 0,02 too: March 1 000,00 + 200,00; the note then declares −60,00.
    QTest::newRow("a payment that holds no VAT")
        << 4 << qint64(2) << qint64(119998) << false << qint64(-30000) << qint64(-6000) << qint64(-14000) << qint64(0);
    // 599,98 covers the 0,02: March 500,00 + 100,00 for 600,00 paid, which of 840,00 + 140,00 is 500,00 + 100,00
    // still, so the note declares nothing and takes its 60,00 off 4539.
    QTest::newRow("a payment that holds no VAT, half paid")
        << 4 << qint64(2) << qint64(59998) << false << qint64(0) << qint64(0) << qint64(-10000) << qint64(-4000);
    // The storno brings the invoice back to 1 200,00 all paid: +300,00 + 60,00.
    QTest::newRow("storno of the note of an invoice paid with a payment that holds no VAT")
        << 3 << qint64(2) << qint64(119998) << false << qint64(0) << qint64(0) << qint64(-20000) << qint64(0);
    // The note declares nothing; the storno takes March's 500,00 + 100,00 back, and the 0,02 is covered no more.
    QTest::newRow("payment storno after a payment that holds no VAT")
        << 2 << qint64(2) << qint64(59998) << false << qint64(-50000) << qint64(-10000) << qint64(0) << qint64(-14000);
}

void TestCashVat::cashVatNoteTrueUp()
{
    QFETCH(int, step);
    QFETCH(qint64, besides);
    QFETCH(qint64, paidMarch);
    QFETCH(bool, refused);
    CashBooks b;
    const OpResult invoice = b.sale(100000);
    QCOMPARE(invoice.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    if (besides != 0)
        b.payment(invoice.id, besides, QStringLiteral("2026-03-15"));
    const qint64 payment = b.payment(invoice.id, paidMarch, QStringLiteral("2026-03-20"));
    if (step != 1)
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    if (besides != 0) {
        const VatReturn march = b.vat().vatReturn(2026, 3);
        QCOMPARE(march.cell(QStringLiteral("11")), Money{(paidMarch + besides) * 5 / 6});
        QCOMPARE(march.cell(QStringLiteral("21")), Money{(paidMarch + besides) / 6});
    }
    DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 300'000'000);
    line.account = QStringLiteral("702");
    const QString before = snapshot(b.d());
    const OpResult note =
        b.service().creditNoteLines(invoice.id, QDate(2026, 4, 5), {line}, QStringLiteral("отстъпка"));
    if (step == 1) {
        QCOMPARE(note.error, QStringLiteral("Плащането от 20.03.2026 по фактурата е без протокол по касовата отчетност "
                                            "на ДДС. Издайте първо протоколите за 03.2026."));
        QCOMPARE(snapshot(b.d()), before);
    } else {
        QCOMPARE(note.error, QString());
    }
    if (step == 0) {
        b.payment(invoice.id, 24000, QStringLiteral("2026-04-20"));
        QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
        QCOMPARE(b.service().storno(note.id, QDate(2026, 4, 10)).error, QString());
    }
    if (step == 3)
        QCOMPARE(b.service().storno(note.id, QDate(2026, 4, 10)).error, QString());
    if (step == 2) {
        const QString noted = snapshot(b.d());
        const OpResult storno = b.service().storno(payment, QDate(2026, 4, 10));
        if (refused) {
            QCOMPARE(storno.error,
                     QStringLiteral("Кредитното известие %1 е намалило ДДС, деклариран по касовата отчетност при "
                                    "плащането. Сторнирайте първо известието, после плащането.")
                         .arg(b.service().repository.reference(note.id)));
            QCOMPARE(snapshot(b.d()), noted);
        } else {
            QCOMPARE(storno.error, QString());
        }
    }
    QFETCH(qint64, april11);
    QFETCH(qint64, april21);
    QFETCH(qint64, vat4532);
    QFETCH(qint64, vat4539);
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("11")).cents, april11);
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("21")).cents, april21);
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(b.ledger(QStringLiteral("4532")), vat4532);
    QCOMPARE(b.ledger(QStringLiteral("4539")), vat4539);
    Money open;
    for (const CashVatItem &item : cash.items(true))
        open += item.vat - item.issued;
    QCOMPARE(open.cents, -vat4539);
    // Only March's payment without its protocol waits for one; a payment that holds no VAT waits for none.
    QCOMPARE(cash.pending(2026, 4), step == 1 ? 1 : 0);
}

// A sale of 100,00 + 20,00 paid on 15.03 and protocolled (March 20,00), credited whole on 05.04 (April −20,00), its
// payment stornoed on 10.04 (nothing to declare: the sale stays credited), then the credit note stornoed on 15.04: the
// sale is back and unpaid, so its 20,00 waits on 4539 and April nets March's 20,00 off (−20,00); a payment on 20.04
// declares it again.
void TestCashVat::cashVatCreditedUnpaid()
{
    CashBooks b;
    const OpResult sale = b.sale(10000);
    QCOMPARE(sale.error, QString());
    const OpResult payment = b.pay(12000, {settle(sale.id, 12000)});
    QCOMPARE(payment.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("21")), Money{2000});
    const auto state = [&] {
        return QList<qint64>{vat.vatReturn(2026, 4).cell(QStringLiteral("21")).cents, b.ledger(QStringLiteral("4532")),
                             b.ledger(QStringLiteral("4539"))};
    };

    const OpResult note = b.service().creditNote(sale.id, QDate(2026, 4, 5), QStringLiteral("Развалена продажба"));
    QCOMPARE(note.error, QString());
    QCOMPARE(state(), (QList<qint64>{-2000, 0, 0}));
    QCOMPARE(b.service().storno(payment.id, QDate(2026, 4, 10)).error, QString());
    QCOMPARE(state(), (QList<qint64>{-2000, 0, 0}));
    QCOMPARE(b.service().storno(note.id, QDate(2026, 4, 15)).error, QString());
    QCOMPARE(state(), (QList<qint64>{-2000, 0, -2000}));
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    const QList<CashVatItem> open = cash.items(true);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0].issued, Money{});
    QCOMPARE(open[0].paid, Money{});

    QCOMPARE(b.pay(12000, {settle(sale.id, 12000)}, true, QDate(2026, 4, 20)).error, QString());
    QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
    QCOMPARE(state(), (QList<qint64>{0, -2000, 0}));
}

// A sale of 1 000,00 + 200,00 on 10.03 paid 1 000,00 on 15.03 (protocol 833,33 + 166,67) and 500,00 on 20.03, 300,00
// of it above the rest (protocol 166,67 + 33,33). The first payment stornoed on 02.04 takes its protocol back, and the
// second's 500,00 of 1 200,00 make 416,67 + 83,33 due: 250,00 + 50,00 more, in a protocol of 02.04. April: 11
// −833,33 + 250,00, 21 −166,67 + 50,00; 4532 owes 83,33 and 116,67 wait on 4539. The second's storno on 03.04 takes
// both its protocols back: all of March's VAT waits again.
void TestCashVat::cashVatStornoBeforeLaterPayment()
{
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    const OpResult first = b.pay(100000, {settle(sale.id, 100000)});
    QCOMPARE(first.error, QString());
    SettlementInput above = settle(sale.id, 50000);
    above.excess = true;
    const OpResult second = b.pay(50000, {above}, true, QDate(2026, 3, 20));
    QCOMPARE(second.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("21")), Money{20000});
    const auto state = [&] {
        const VatReturn april = vat.vatReturn(2026, 4);
        return QList<qint64>{april.cell(QStringLiteral("11")).cents, april.cell(QStringLiteral("21")).cents,
                             b.ledger(QStringLiteral("4532")), b.ledger(QStringLiteral("4539")),
                             cash.items(false).value(0).issued.cents};
    };

    QCOMPARE(b.service().storno(first.id, QDate(2026, 4, 2)).error, QString());
    QCOMPARE(state(), (QList<qint64>{-58333, -11667, -8333, -11667, 8333}));
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cash_vat_protocols c JOIN documents k ON k.id = "
                                         "c.document_id WHERE c.payment_doc_id = ? AND k.doc_date = '2026-04-02'"),
                          {second.id})
                 .toLongLong(),
             qint64(1));
    QCOMPARE(cash.pending(2026, 4), 0);

    QCOMPARE(b.service().storno(second.id, QDate(2026, 4, 3)).error, QString());
    QCOMPARE(state(), (QList<qint64>{-100000, -20000, 0, -20000, 0}));
}

// A sale of 1 000,00 + 200,00 on 10.03; the first payments are protocolled in March, the rest are entered after, dated
// in March, when the invoice stands declared in full: they hold no VAT and get no protocol. Then payments are stornoed
// on 02.04, 03.04, 04.04: what stands declared is 200,00 of every 1 200,00 that the remaining payments paid, never more
// than 200,00. Excess: 1 200,00 (protocol 200,00) and 300,00 more; the 300,00 stornoed changes nothing. Covered: 600,00
// on 15.03 and 25.03 (100,00 each), 600,00 on 18.03 and 20.03 after; the storno of the first takes its 100,00 back and
// the two later ones make the 600,00 of 25.03 carry 1 200,00: 500,00 + 100,00 more on 02.04. Of the two later ones
// stornoed, the first leaves 1 200,00 paid, the second 600,00: 500,00 + 100,00 less on 04.04. Capped: 600,00 on 15.03
// (100,00) and 900,00 on 25.03 (100,00, the rest of the VAT), 600,00 on 18.03 and 300,00 on 20.03 after; the 900,00
// alone carry 150,00: 250,00 + 50,00 less. Made due: 1 200,00 on 15.03 (protocol 200,00) and 300,00 on 20.03; the storno
// of the first makes the 300,00 carry 50,00, protocolled on 02.04: 250,00 + 50,00 in April, as March is filed. Every
// payment stornoed on 10.04 then leaves nothing declared.
void TestCashVat::cashVatStornoOfCoveredPayment_data()
{
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<int>("protocolled"); // the first ones, entered before March's protocols
    QTest::addColumn<QList<int>>("stornoed"); // on 02.04, 03.04, ...
    QTest::addColumn<QList<qint64>>("issued"); // after each storno
    QTest::addColumn<QList<qint64>>("april"); // cells 11 and 21, 4532, 4539
    const QStringList four{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-25"), QStringLiteral("2026-03-18"),
                           QStringLiteral("2026-03-20")};
    QTest::newRow("excess after the whole")
        << QList<qint64>{120000, 30000} << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-20")} << 2
        << QList<int>{1} << QList<qint64>{20000} << QList<qint64>{0, 0, -20000, 0};
    QTest::newRow("excess made due by the storno")
        << QList<qint64>{120000, 30000} << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-20")} << 2
        << QList<int>{0} << QList<qint64>{5000} << QList<qint64>{-75000, -15000, -5000, -15000};
    QTest::newRow("covered by a top-up, the earlier one stornoed first")
        << QList<qint64>{60000, 60000, 60000, 60000} << four << 2 << QList<int>{0, 2, 3}
        << QList<qint64>{20000, 20000, 10000} << QList<qint64>{-50000, -10000, -10000, -10000};
    QTest::newRow("covered by a top-up, the later one stornoed first")
        << QList<qint64>{60000, 60000, 60000, 60000} << four << 2 << QList<int>{0, 3, 2}
        << QList<qint64>{20000, 20000, 10000} << QList<qint64>{-50000, -10000, -10000, -10000};
    QTest::newRow("a capped protocol")
        << QList<qint64>{60000, 90000, 60000, 30000} << four << 2 << QList<int>{0, 3, 2}
        << QList<qint64>{20000, 20000, 15000} << QList<qint64>{-25000, -5000, -15000, -5000};
}

void TestCashVat::cashVatStornoOfCoveredPayment()
{
    QFETCH(QList<qint64>, amounts);
    QFETCH(QStringList, days);
    QFETCH(int, protocolled);
    QFETCH(QList<int>, stornoed);
    QFETCH(QList<qint64>, issued);
    QFETCH(QList<qint64>, april);
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QList<qint64> payments;
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        payments << b.payment(sale.id, amounts[i], days[i]);
        if (i + 1 == protocolled)
            QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    }
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("21")), Money{20000});
    QCOMPARE(cash.pending(2026, 3), 0);
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                              "'2026-04-01T10:00:00', 'ivan')"));
    const auto declared = [&] { return cash.items(false).value(0).issued.cents; };
    QList<qint64> after;
    for (qsizetype i = 0; i < stornoed.size(); ++i) {
        QCOMPARE(b.service().storno(payments[stornoed[i]], QDate(2026, 4, 2 + int(i))).error, QString());
        after << declared();
    }
    QCOMPARE(after, issued);
    const VatReturn returned = vat.vatReturn(2026, 4);
    QCOMPARE((QList<qint64>{returned.cell(QStringLiteral("11")).cents, returned.cell(QStringLiteral("21")).cents,
                            b.ledger(QStringLiteral("4532")), b.ledger(QStringLiteral("4539"))}),
             april);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(cash.pending(2026, 4), 0);

    for (qsizetype i = 0; i < payments.size(); ++i) {
        if (!stornoed.contains(int(i)))
            QCOMPARE(b.service().storno(payments[i], QDate(2026, 4, 10)).error, QString());
    }
    QCOMPARE(declared(), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4532")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-20000));
}

// A write-off is no payment: the VAT of what it writes off never falls due and leaves the deferred account. A sale
// of 1 000,00 + 200,00 on 10.03, paid 600,00 on 20.03 and protocolled (March 100,00), its 600,00 left written off to
// 629 on 30.06: 100,00 off 4539, the 500,00 of base to 629, and no protocol in June (4539 nil). Impaired by the
// 600,00 on 31.03, the allowance takes the 500,00 and its other 100,00 goes back to income. A supplier's invoice of
// 500,00 + 100,00 under the cash deal, never paid, written off to 702 on 30.06: 100,00 off 4538, 500,00 to 702. The
// write-off's storno on 01.07 puts it all back; paying the 600,00 left on 10.07 then declares the 100,00 left.
void TestCashVat::cashVatWriteOff_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<bool>("impaired");
    QTest::addColumn<QStringList>("writeOff");
    QTest::newRow("sale") << true << false << QStringList{"4539/411 10000", "629/411 50000"};
    QTest::newRow("impaired sale") << true << true
                                   << QStringList{"4539/411 10000", "491/411 50000", "491/703 10000"};
    QTest::newRow("purchase") << false << false << QStringList{"401/4538 10000", "401/702 50000"};
}

void TestCashVat::cashVatWriteOff()
{
    QFETCH(bool, sale);
    QFETCH(bool, impaired);
    CashBooks b;
    b.account(QStringLiteral("629"), QStringLiteral("expense"));
    b.account(QStringLiteral("491"), QStringLiteral("passive"));
    const OpResult invoice = b.invoice(sale, sale ? 100000 : 50000);
    QCOMPARE(invoice.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const ReceivablesService receivables{b.d(), QStringLiteral("Иван Петров")};
    const QString key = QStringLiteral("doc:%1").arg(invoice.id);
    if (sale) {
        b.payment(invoice.id, 60000, QStringLiteral("2026-03-20"));
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    }
    if (impaired)
        QCOMPARE(receivables
                     .impair(key, Money{60000}, QDate(2026, 3, 31), QStringLiteral("629"), QStringLiteral("491"),
                             QStringLiteral("703"), true)
                     .error,
                 QString());
    const QString expense = sale ? QStringLiteral("629") : QStringLiteral("702");
    const OpResult written = receivables.writeOff(key, QDate(2026, 6, 30), expense, true, false);
    QCOMPARE(written.error, QString());
    QFETCH(QStringList, writeOff);
    QCOMPARE(b.codes(written.id), writeOff);
    const QString cell = sale ? QStringLiteral("21") : QStringLiteral("41");
    const QString deferred = sale ? QStringLiteral("4539") : QStringLiteral("4538");
    QCOMPARE(cash.pending(2026, 6), 0);
    QCOMPARE(cash.issueProtocols(2026, 6).error,
             QStringLiteral("Няма плащания по фактури с касова отчетност без протокол до 30.06.2026."));
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 6).cell(cell), Money{});
    QCOMPARE(b.ledger(deferred), 0);
    // What is lost is the base: 500,00 to expense (629 less 703) or income.
    QCOMPARE(b.ledger(expense) + b.ledger(QStringLiteral("703")), sale ? 50000 : -50000);
    QCOMPARE(b.ledger(QStringLiteral("491")), 0);
    QVERIFY(cash.items(true).isEmpty());
    QCOMPARE(cash.items(false).value(0).paid, Money{sale ? 60000 : 0});

    QCOMPARE(b.service().storno(written.id, QDate(2026, 7, 1)).error, QString());
    QCOMPARE(b.ledger(deferred), sale ? -10000 : 10000);
    QCOMPARE(b.ledger(expense), impaired ? 60000 : 0);
    QCOMPARE(b.ledger(QStringLiteral("491")), impaired ? -60000 : 0);
    QCOMPARE(b.ledger(QStringLiteral("703")), 0);
    QCOMPARE(cash.items(true).size(), 1);
    QCOMPARE(cash.pending(2026, 7), 0);
    b.payment(invoice.id, 60000, QStringLiteral("2026-07-10"));
    QCOMPARE(cash.issueProtocols(2026, 7).error, QString());
    QCOMPARE(vat.vatReturn(2026, 7).cell(cell), Money{10000});
    QCOMPARE(b.ledger(deferred), 0);
    QVERIFY(cash.items(true).isEmpty());
}

void TestCashVat::cashVatRegime()
{
    CashBooks b;
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const QString out = QStringLiteral("4539");
    const QString in = QStringLiteral("4538");
    QCOMPARE(cash.setRegime(QDate(2026, 3, 15), {}, out, in).error,
             QStringLiteral("Режимът се прилага от първия ден на месец (ЗДДС, чл. 151б, ал. 1)."));
    QCOMPARE(cash.setRegime(QDate(2026, 3, 1), QDate(2026, 2, 28), out, in).error,
             QStringLiteral("Краят на режима е след началото му."));
    QCOMPARE(cash.setRegime(QDate(2026, 3, 1), {}, out, out).error,
             QStringLiteral("Въведете две различни сметки за данъка, който чака плащане."));
    QCOMPARE(cash.setRegime(QDate(2026, 3, 1), {}, out, QString()).error,
             QStringLiteral("Въведете две различни сметки за данъка, който чака плащане."));
    QCOMPARE(cash.setRegime(QDate(2026, 3, 1), QDate(2026, 3, 1), out, in).error, QString());
    QCOMPARE(cash.regime().until, QDate(2026, 3, 1));
    QCOMPARE(cash.setRegime({}, QDate(2026, 6, 30), out, in).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Касовата отчетност на ДДС е изключена"));
    QVERIFY(!cash.regime().from.isValid());
    QCOMPARE(cash.regime().until, QDate(2026, 6, 30));
}

// A sale ФА 0000000101 (or a supplier's Д-101) of 15.03.2026 of 1 000,00 + 200,00, paid 1 200,00 on 20.03: its
// protocol's row in March is of code 91 (92) under the invoice's number and the protocol's date. The payment stornoed
// on 02.04 takes the protocol back in April under the same number, on the storno's date, −1 000,00 and −200,00, in
// the ledger and in its file. A buyer outside the regime deducts the credit by a protocol of code 92 too (чл. 151г,
// ал. 8 ЗДДС): 91 is the supplier's protocol of the tax due.
void TestCashVat::cashVatProtocolStorno_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("regimeFrom");
    QTest::addColumn<QString>("docCode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<qint32>("baseColumn");
    QTest::newRow("sale") << true << QStringLiteral("2026-01-01") << QStringLiteral("91") << QStringLiteral("0000000101")
                          << 11;
    QTest::newRow("purchase") << false << QStringLiteral("2026-01-01") << QStringLiteral("92") << QStringLiteral("Д-101")
                              << 10;
    QTest::newRow("purchase of a buyer outside the regime")
        << false << QStringLiteral("2026-06-01") << QStringLiteral("92") << QStringLiteral("Д-101") << 10;
}

void TestCashVat::cashVatProtocolStorno()
{
    QFETCH(bool, sale);
    QFETCH(QString, docCode);
    QFETCH(QString, number);
    QFETCH(qint32, baseColumn);
    QFETCH(QString, regimeFrom);
    CashBooks b;
    setSetting(b.d(), QStringLiteral("vat.cash_from"), regimeFrom);
    b.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no) "
                              "VALUES (5, 'ФА', 'Централа', 101, 101, 999999)"));
    DocumentInput in = PostBooks::single(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), b.bgWithVat,
                                         sale ? QStringLiteral("702") : QStringLiteral("602"), 100000,
                                         sale ? QString() : number);
    in.date = QDate(2026, 3, 15);
    in.rangeId = sale ? 5 : 0;
    if (!sale)
        in.deal = vatdeal::CashCredit;
    const OpResult invoice = b.service().save(in, true);
    QCOMPARE(invoice.error, QString());
    const qint64 payment = b.payment(invoice.id, 120000, QStringLiteral("2026-03-20"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    QCOMPARE(b.service().storno(payment, QDate(2026, 4, 2)).error, QString());

    const VatService vat = b.vat();
    const auto ledger = [&](int month) {
        return sale ? vat.salesLedger(2026, month) : vat.purchaseLedger(2026, month);
    };
    const VatLedger march = ledger(3);
    // Beside the invoice's own row, out of the return.
    QCOMPARE(march.rows.size(), 2);
    QCOMPARE(march.rows[1].docCode, docCode);
    QCOMPARE(march.rows[1].number, number);
    QCOMPARE(march.rows[1].date, QDate(2026, 3, 20));
    const VatLedger april = ledger(4);
    QCOMPARE(april.rows.size(), 1);
    QCOMPARE(april.rows[0].docCode, docCode);
    QCOMPARE(april.rows[0].number, number);
    QCOMPARE(april.rows[0].date, QDate(2026, 4, 2));
    QCOMPARE(april.total(baseColumn), Money{-100000});
    QCOMPARE(april.total(baseColumn + 1), Money{-20000});

    const NapFiles files = buildNapFiles(NapHeader{}, {}, sale ? april : VatLedger{}, sale ? VatLedger{} : april, {});
    const QByteArray file = sale ? files.sales : files.purchases;
    QVERIFY(file.endsWith("\r\n") && file.count('\n') == 1);
    QCOMPARE(file.size(), sale ? 426 : 276);
    QCOMPARE(file.mid(40, 2), docCode.toLatin1());
    QCOMPARE(file.mid(42, 20), toCp1251(number.leftJustified(20)));
    QCOMPARE(file.mid(62, 10), QByteArray("02/04/2026"));
    const qsizetype base = 167 + 15 * (baseColumn - 9);
    QCOMPARE(file.mid(base, 15), QByteArray("       -1000.00"));
    QCOMPARE(file.mid(base + 15, 15), QByteArray("        -200.00"));
}

// A sale ФА of 15.12.2026, rent 1 000,00 + 200,00 on 703, copied on 15.01.2027. Under cash VAT from 01.01.2027 the
// copy is made as the form makes it in January: deal 20К, its 200,00 on the deferred 4539 and out of January's return
// until paid. Under the regime until 31.12.2026 the 20К source's copy is an ordinary 20 on 4532, in January's return.
// A copy inside the same regime keeps the source's treatment. A debit note is as its invoice is, whatever its day:
// the invoice of 10.12.2026 outside the regime from 01.01.2027, its note of 500,00 + 100,00 copied on 15.01.2027 is
// an ordinary 20 on 4532, its 100,00 in January's return.
void TestCashVat::copyAcrossTheRegime_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QDate>("source");
    QTest::addColumn<QString>("sourceDeal");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<QString>("vatAccount");
    QTest::addColumn<qint64>("januaryVat"); // cell 21 of January's return
    QTest::addColumn<bool>("goodsLine");
    QTest::addColumn<bool>("debitNote"); // the copy is of a debit note of 20.12.2026 to the invoice
    QTest::newRow("into the regime") << "2027-01-01" << "" << QDate(2026, 12, 15) << "20" << "20К" << "4539"
                                     << qint64(0) << false << false;
    QTest::newRow("out of the regime") << "2026-01-01" << "2026-12-31" << QDate(2026, 12, 15) << "20К" << "20"
                                       << "4532" << qint64(20000) << false << false;
    QTest::newRow("inside the regime") << "2027-01-01" << "" << QDate(2027, 1, 5) << "20К" << "20К" << "4539"
                                       << qint64(0) << false << false;
    QTest::newRow("no regime either day") << "2027-02-01" << "" << QDate(2026, 12, 15) << "20" << "20" << "4532"
                                          << qint64(20000) << false << false;
    QTest::newRow("into the regime, a goods line") << "2027-01-01" << "" << QDate(2026, 12, 15) << "20" << "20К"
                                                   << "4539" << qint64(0) << true << false;
    QTest::newRow("out of the regime, a goods line") << "2026-01-01" << "2026-12-31" << QDate(2026, 12, 15) << "20К"
                                                     << "20" << "4532" << qint64(20000) << true << false;
    QTest::newRow("a debit note to an invoice before the regime")
        << "2027-01-01" << "" << QDate(2026, 12, 10) << "20" << "20" << "4532" << qint64(10000) << false << true;
}

void TestCashVat::copyAcrossTheRegime()
{
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(QDate, source);
    QFETCH(QString, sourceDeal);
    QFETCH(QString, deal);
    QFETCH(QString, vatAccount);
    QFETCH(qint64, januaryVat);
    QFETCH(bool, goodsLine);
    QFETCH(bool, debitNote);
    CashBooks b;
    setSetting(b.d(), QStringLiteral("vat.cash_from"), from);
    setSetting(b.d(), QStringLiteral("vat.cash_until"), until);
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("703"), 100000);
    if (goodsLine) {
        DocLine rent = tuvel::test::goodsLine(QStringLiteral("Наем"), 1'000'000, 1'000'000'000);
        rent.account = QStringLiteral("703");
        in = invoice(b.bgWithVat, {rent});
        in.typeCode = QStringLiteral("ФА");
    }
    in.date = source;
    in.basis = QStringLiteral("Наем");
    const OpResult rent = b.service().save(in, true);
    QCOMPARE(rent.error, QString());
    QCOMPARE(b.vat().entries(rent.id).first().dealCode, sourceDeal);
    qint64 copied = rent.id;
    qint64 base = 100000;
    if (debitNote) {
        DocLine more = tuvel::test::goodsLine(QStringLiteral("Доплащане"), 1'000'000, 500'000'000);
        more.account = QStringLiteral("703");
        const OpResult note =
            b.service().debitNoteLines(rent.id, QDate(2026, 12, 20), {more}, QStringLiteral("доплащане"));
        QCOMPARE(note.error, QString());
        copied = note.id;
        base = 50000;
    }

    const OpResult copy = b.service().clone(copied, QDate(2027, 1, 15));
    QCOMPARE(copy.error, QString());
    QCOMPARE(b.service().post(copy.id).error, QString());
    QCOMPARE(b.codes(copy.id), (QStringList{QStringLiteral("411/703 %1").arg(base),
                                            QStringLiteral("411/%1 %2").arg(vatAccount).arg(base / 5)}));
    const QList<VatEntry> entries = b.vat().entries(copy.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().dealCode, deal);
    QCOMPARE(b.field(QStringLiteral("cash_vat"), copy.id), deal.endsWith(QStringLiteral("К")) ? QStringLiteral("1")
                                                                                              : QStringLiteral("0"));
    QCOMPARE(b.vat().vatReturn(2027, 1).cell(QStringLiteral("21")), Money{januaryVat});
}

QTEST_GUILESS_MAIN(TestCashVat)
#include "tst_cashvat.moc"
