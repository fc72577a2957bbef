#include "cashvatfixture.h"
#include "saftfixture.h"
#include "saftxml.h"

#include "core/statementcache.h"
#include "services/cashvat.h"
#include "services/templates.h"

using namespace tuvel;
using namespace tuvel::test;

class TestCashVatRuns : public QObject {
    Q_OBJECT

private slots:
    void cashVatProtocolByHand_data();
    void cashVatProtocolByHand();
    void cashVatRunBesideFiledPayment_data();
    void cashVatRunBesideFiledPayment();
    void cashVatFourEyes_data();
    void cashVatFourEyes();
    void cashVatBaseAfterStorno_data();
    void cashVatBaseAfterStorno();
    void cashVatTrueUpBesideLeftPayment_data();
    void cashVatTrueUpBesideLeftPayment();
    void cashVatStornoDatesMadeDue_data();
    void cashVatStornoDatesMadeDue();
    void cashVatBaseAloneSaft_data();
    void cashVatBaseAloneSaft();
    void cashVatProtocolNotCopied();
    void cashVatProtocolByRate_data();
    void cashVatProtocolByRate();
    void cashVatProtocolByRateBeside_data();
    void cashVatProtocolByRateBeside();
    void cashVatProtocolByRateEndsExact_data();
    void cashVatProtocolByRateEndsExact();
    void cashVatWholeNoteBeforeProtocol_data();
    void cashVatWholeNoteBeforeProtocol();
    void cashVatNoteIntoAFiledMonth_data();
    void cashVatNoteIntoAFiledMonth();
};

namespace {

// A sale to a company registered for VAT of a consultation of 100,00 at 20 % and a night's stay of 100,00 at 9 %,
// posted under cash-basis VAT.
struct TwoRateSale {
    DocLine service = goodsLine(QStringLiteral("Консултация"), 1'000'000, 100'000'000);
    DocLine stay = goodsLine(QStringLiteral("Нощувка"), 1'000'000, 100'000'000, Rate9);
    qint64 id = 0;

    explicit TwoRateSale(CashBooks &b)
    {
        service.account = QStringLiteral("703");
        stay.account = QStringLiteral("704");
        DocumentInput in = invoice(b.bgWithVat, {service, stay});
        in.typeCode = QStringLiteral("ФА");
        const OpResult sale = b.service().save(in, true);
        if (!sale.ok())
            qFatal("sale: %s", qPrintable(sale.error));
        id = sale.id;
    }
};

// The month's sales ledger columns 11, 12, 17 and 18, and the return's cells 11, 21, 13 and 24 that take them.
QList<qint64> rateColumns(const VatService &vat, int month)
{
    const VatLedger ledger = vat.salesLedger(2026, month);
    return {ledger.total(11).cents, ledger.total(12).cents, ledger.total(17).cents, ledger.total(18).cents};
}
QList<qint64> rateCells(const VatService &vat, int month)
{
    const VatReturn returned = vat.vatReturn(2026, month);
    QList<qint64> out;
    for (const char *cell : {"11", "21", "13", "24"})
        out << returned.cell(QString::fromLatin1(cell)).cents;
    return out;
}

} // namespace

// A protocol goes only with its payment. A sale of 1 000,00 + 200,00 of 10.03 paid 1 000,00 on 15.03 (protocol
// 200,00 × 1 000,00 / 1 200,00 = 166,67) and 500,00 on 20.03 (the rest, 33,33). The first payment stornoed on 02.04
// leaves 500,00 paid, due 200,00 × 500,00 / 1 200,00 = 83,33: a protocol of 50,00 more to the second. A protocol
// stornoed by hand on 03.04 is refused and the file stays as it was; the payments' stornos then take their protocols
// back, and nothing stands declared.
void TestCashVatRuns::cashVatProtocolByHand_data()
{
    QTest::addColumn<bool>("firstStornoed");
    QTest::addColumn<int>("protocol"); // in the order issued: the first's, the second's, the 50,00
    QTest::addColumn<qint64>("declared");
    QTest::newRow("the true-up after a payment's storno") << true << 2 << qint64(8333);
    QTest::newRow("the protocol of the payment that stands") << true << 1 << qint64(8333);
    QTest::newRow("a protocol before any storno") << false << 0 << qint64(20000);
}

void TestCashVatRuns::cashVatProtocolByHand()
{
    QFETCH(bool, firstStornoed);
    QFETCH(int, protocol);
    QFETCH(qint64, declared);
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    const qint64 first = b.payment(sale.id, 100000, QStringLiteral("2026-03-15"));
    const qint64 second = b.payment(sale.id, 50000, QStringLiteral("2026-03-20"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const auto issued = [&] { return cash.items(false).value(0).issued.cents; };
    if (firstStornoed)
        QCOMPARE(b.service().storno(first, QDate(2026, 4, 2)).error, QString());
    QCOMPARE(issued(), declared);
    QList<qint64> protocols;
    b.db->each(QStringLiteral("SELECT document_id FROM cash_vat_protocols ORDER BY document_id"), {},
               [&](const SqlRow &row) { protocols << row.integer(0); });
    QCOMPARE(protocols.size(), firstStornoed ? 3 : 2);
    const qint64 id = protocols[protocol];
    const qint64 payment = protocol == 0 ? first : second;
    const DocumentService documents = b.service();
    const DocumentRepository &docs = documents.repository;
    const QString refusal = QStringLiteral("Протоколът %1 е издаден по касовата отчетност на ДДС за плащането %2 по %3 "
                                           "и не се сторнира отделно. Сторнирайте плащането: протоколите му се "
                                           "сторнират с него, а фактурата остава с данъка, дължим за другите плащания.")
                                .arg(docs.reference(id), docs.reference(payment), docs.reference(sale.id));
    QCOMPARE(b.service().stornoRefusal(id), refusal);
    const QString before = snapshotBesideRefusals(b.d());
    QCOMPARE(b.service().storno(id, QDate(2026, 4, 3)).error, refusal);
    QCOMPARE(snapshotBesideRefusals(b.d()), before);

    if (!firstStornoed)
        QCOMPARE(b.service().storno(first, QDate(2026, 4, 2)).error, QString());
    QCOMPARE(issued(), qint64(8333));
    QCOMPARE(b.service().storno(second, QDate(2026, 4, 4)).error, QString());
    QCOMPARE(issued(), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4532")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-20000));
}

// An invoice of 1 000,00 + 200,00 of 10.03, March filed, paid 600,00 on 20.03 (entered late) and 600,00 on 05.04;
// each payment declares 200,00 × 600,00 / 1 200,00 = 100,00. April's run: of a sale, the second payment's 100,00 is
// due on 05.04 and charged in April, the first is left, named; of a purchase, the first's tax credit goes to April,
// the first open period, by a protocol of 01.04, and the second's by one of 05.04: 200,00 credited in April.
void TestCashVatRuns::cashVatRunBesideFiledPayment_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QStringList>("dates"); // of the protocols issued
    QTest::addColumn<qint64>("april"); // cell 21 of a sale, 41 of a purchase
    QTest::addColumn<int>("pending");
    QTest::newRow("sale") << true << QStringList{QStringLiteral("2026-04-05")} << qint64(10000) << 1;
    QTest::newRow("purchase") << false << QStringList{QStringLiteral("2026-04-01"), QStringLiteral("2026-04-05")}
                              << qint64(20000) << 0;
}

void TestCashVatRuns::cashVatRunBesideFiledPayment()
{
    QFETCH(bool, sale);
    QFETCH(QStringList, dates);
    QFETCH(qint64, april);
    QFETCH(int, pending);
    CashBooks b;
    const OpResult invoice = b.invoice(sale, 100000);
    QCOMPARE(invoice.error, QString());
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                              "'2026-04-01T10:00:00', 'ivan')"));
    const qint64 late = b.payment(invoice.id, 60000, QStringLiteral("2026-03-20"));
    b.payment(invoice.id, 60000, QStringLiteral("2026-04-05"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const QString label = cash.items(false, {invoice.id}).value(0).label;

    const ProtocolRun run = cash.issueProtocols(2026, 4);
    QCOMPARE(run.error, QString());
    QCOMPARE(run.id, qint64(dates.size()));
    const QStringList left{QStringLiteral("Плащането от 20.03.2026 по %1 (БИ %2, 600,00) е в подаден данъчен период: "
                                          "протокол за него не е издаден. Протоколът се издава в месеца на плащането.")
                               .arg(label)
                               .arg(late)};
    QCOMPARE(run.left, sale ? left : QStringList{});
    QStringList issued;
    b.db->each(QStringLiteral("SELECT d.doc_date FROM cash_vat_protocols c JOIN documents d ON d.id = c.document_id "
                              "WHERE d.status = 'posted' ORDER BY d.id"),
               {}, [&](const SqlRow &row) { issued << row.text(0); });
    QCOMPARE(issued, dates);
    const QString cell = sale ? QStringLiteral("21") : QStringLiteral("41");
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 4).cell(cell), Money{april});
    QCOMPARE(vat.vatReturn(2026, 3).cell(cell), Money{});
    QCOMPARE(cash.items(false).value(0).issued, Money{april});
    QCOMPARE(cash.pending(2026, 4), pending);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

// With four-eyes on, a protocol is posted with what it is worked out from: the run of the posted payments, or a
// payment's storno, by the user who entered the payments. An invoice of 1 000,00 + 200,00 of 10.03 paid 1 000,00 on
// 15.03 (200,00 × 1 000,00 / 1 200,00 = 166,67) and 500,00 on 20.03 (the rest, 33,33): March 200,00. The first
// stornoed on 02.04 leaves 500,00 paid, due 200,00 × 500,00 / 1 200,00 = 83,33: its 166,67 back and 50,00 more to the
// second, April −116,67. A document entered by hand still waits for another user.
void TestCashVatRuns::cashVatFourEyes_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("cell");
    QTest::newRow("sale") << true << QStringLiteral("21");
    QTest::newRow("purchase") << false << QStringLiteral("41");
}

void TestCashVatRuns::cashVatFourEyes()
{
    QFETCH(bool, sale);
    QFETCH(QString, cell);
    CashBooks b;
    const OpResult invoice = b.invoice(sale, 100000);
    QCOMPARE(invoice.error, QString());
    const qint64 first = b.payment(invoice.id, 100000, QStringLiteral("2026-03-15"));
    b.payment(invoice.id, 50000, QStringLiteral("2026-03-20"));
    const QString user = QStringLiteral("Иван Петров");
    b.db->exec(QStringLiteral("UPDATE documents SET created_by = ? WHERE type_code = 'БИ'"), {user});
    setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
    const CashVatService cash{b.d(), user};

    const ProtocolRun run = cash.issueProtocols(2026, 3);
    QCOMPARE(run.error, QString());
    QCOMPARE(run.id, qint64(2));
    const VatService vat = b.vat();
    QCOMPARE(vat.vatReturn(2026, 3).cell(cell), Money{20000});
    QCOMPARE(b.service(user).storno(first, QDate(2026, 4, 2)).error, QString());
    QCOMPARE(cash.items(false).value(0).issued, Money{8333});
    QCOMPARE(vat.vatReturn(2026, 4).cell(cell), Money{-11667});
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents d JOIN cash_vat_protocols c ON c.document_id = "
                                    "d.id WHERE d.status = 'posted'")),
             3);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));

    const qint64 draft =
        b.service(user).save(PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 100), false).id;
    QCOMPARE(b.service(user).post(draft).error,
             QStringLiteral("Разделение на въвеждащ и одобряващ: документ, въведен от вас, се осчетоводява от друг "
                            "потребител."));
}

// After a payment's storno the invoice declares the base its remaining payments make due, also where its VAT stays.
// A sale of 1 000,00 + 200,00 of 10.03. Another's storno: 100,01 on 15.03 protocolled (1 000,00 × 100,01 / 1 200,00 =
// 83,34 and 16,67), then 0,02 on 16.03 (100,03 paid: 83,36 and 16,67, no VAT added, no protocol) and 500,00 on 20.03
// (600,03 paid: 500,03 and 100,01, a protocol of 416,69 and 83,34); the first stornoed on 02.04 leaves 500,02 paid:
// 416,68 and 83,34, a protocol of −0,01 of base and no tax; April −83,35 and −16,67. Its own storno: 0,02 on 15.03 (no
// VAT) and 333,33 on 20.03 (333,35 paid: 277,79 and 55,56); the 0,02 stornoed leaves 333,33: 277,775 → 277,78 and
// 55,555 → 55,56, April −0,01 and 0. A difference that makes a payment add no VAT: 0,01 on 14.03 (0,83 → 0,01 and
// 0,17 → 0), 0,02 on 15.03 (0,03 paid: 0,025 → 0,03 and 0,005 → 0,01, a protocol) and 400,00 on 20.03 (400,03 paid:
// 333,36 and 66,67, a protocol of 333,33 and 66,66); the 0,02 stornoed leaves 400,00 with a protocol: 333,33 and 66,67,
// 0,01 more VAT, after which the 0,01 adds none and counts as paid: 400,01 make 333,34 and 66,67, 0,01 more base;
// April −0,02 and 0. A cent moved from the tax to the base: 500,00 on 15.03 and 20.03, protocolled together (416,67 +
// 83,33, then of 1 000,00 833,33 + 166,67: 416,66 + 83,34); the first stornoed leaves 500,00: 416,67 + 83,33, a
// protocol of +0,01 of base and −0,01 of tax, since the money paid stays and its tax is 83,333 → 83,33; April −416,66
// and −83,34. Each payment stornoed on 10.04 then leaves nothing declared.
void TestCashVatRuns::cashVatBaseAfterStorno_data()
{
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<int>("protocolled"); // the first ones, entered before March's protocols
    QTest::addColumn<QList<qint64>>("march"); // cells 11 and 21
    QTest::addColumn<QList<qint64>>("april"); // cells 11 and 21 after the storno of the first payment on 02.04
    QTest::newRow("another's storno")
        << QList<qint64>{10001, 2, 50000}
        << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-16"), QStringLiteral("2026-03-20")} << 1
        << QList<qint64>{50003, 10001} << QList<qint64>{-8335, -1667};
    QTest::newRow("its own storno") << QList<qint64>{2, 33333}
                                    << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-20")} << 2
                                    << QList<qint64>{27779, 5556} << QList<qint64>{-1, 0};
    QTest::newRow("a difference that makes a payment add no VAT")
        << QList<qint64>{2, 1, 40000}
        << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-14"), QStringLiteral("2026-03-20")} << 3
        << QList<qint64>{33336, 6667} << QList<qint64>{-2, 0};
    QTest::newRow("a cent moved from the tax to the base")
        << QList<qint64>{50000, 50000} << QStringList{QStringLiteral("2026-03-15"), QStringLiteral("2026-03-20")} << 2
        << QList<qint64>{83333, 16667} << QList<qint64>{-41666, -8334};
}

void TestCashVatRuns::cashVatBaseAfterStorno()
{
    QFETCH(QList<qint64>, amounts);
    QFETCH(QStringList, days);
    QFETCH(int, protocolled);
    QFETCH(QList<qint64>, march);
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
    if (protocolled < amounts.size())
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const VatService vat = b.vat();
    const auto cells = [&](int month) {
        const VatReturn returned = vat.vatReturn(2026, month);
        return QList<qint64>{returned.cell(QStringLiteral("11")).cents, returned.cell(QStringLiteral("21")).cents};
    };
    QCOMPARE(cells(3), march);
    QCOMPARE(b.service().storno(payments[0], QDate(2026, 4, 2)).error, QString());
    QCOMPARE(cells(4), april);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(cash.pending(2026, 4), 0);

    for (qsizetype i = 1; i < payments.size(); ++i)
        QCOMPARE(b.service().storno(payments[i], QDate(2026, 4, 10)).error, QString());
    QCOMPARE(cells(4), (QList<qint64>{-march[0], -march[1]}));
    QCOMPARE(b.ledger(QStringLiteral("4532")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-20000));
}

// A payment the run leaves keeps its part when a storno trues the invoice up. A sale of 1 000,00 + 200,00 of 10.03
// paid 600,00 on 15.03 (protocol 500,00 + 100,00), March filed; then entered: S on 20.03, L on 05.04 and a third on
// 06.04. April's run leaves S and gives L what it adds on S. Above the rest: S 300,00 would declare 900,00 / 1 200,00
// of the invoice, 750,00 + 150,00, less March's: 250,00 + 50,00; L 600,00 the rest, 250,00 + 50,00; the third 100,00
// adds nothing. Its storno on 10.04 changes nothing: April 250,00 + 50,00, S still waiting, and once March is open
// again S's protocol brings March to 750,00 + 150,00. A credit note of lines of 100,00 + 20,00 on 02.04, before S and
// L are entered, leaves 900,00 + 180,00, of which 600,00 paid declared 500,00 + 100,00 already: the note declares
// nothing; L then adds on S 900,00 + 180,00 less 750,00 + 150,00: 150,00 + 30,00; the note's storno on 10.04 leaves
// S's 250,00 + 50,00 to S: 1 000,00 + 200,00 less 250,00 + 50,00 less 650,00 + 130,00 is 100,00 + 20,00, April
// 250,00 + 50,00. Rounding: S and L 100,05 each, the third 200,00. S would declare of 700,05 paid 583,375 → 583,38
// and 116,675 → 116,68, 83,38 + 16,68; L of 800,10 666,75 and 133,35, 83,37 + 16,67; the third of 1 000,10 833,42
// and 166,68, 166,67 + 33,33. Its storno leaves April 83,37 + 16,67 and S's protocol 83,38 + 16,68 in March. While S
// waits in filed March, a credit note is refused, naming the period to reopen.
void TestCashVatRuns::cashVatTrueUpBesideLeftPayment_data()
{
    QTest::addColumn<QList<qint64>>("amounts"); // S, L and the third; none: the credit note instead
    QTest::addColumn<QList<qint64>>("april"); // cells 11 and 21 after the storno
    QTest::addColumn<QList<qint64>>("march"); // cells 11 and 21 with S's protocol
    QTest::newRow("the storno of a payment above the rest")
        << QList<qint64>{30000, 60000, 10000} << QList<qint64>{25000, 5000} << QList<qint64>{75000, 15000};
    QTest::newRow("the storno of a credit note of lines")
        << QList<qint64>{30000, 60000, 0} << QList<qint64>{25000, 5000} << QList<qint64>{75000, 15000};
    QTest::newRow("rounding alone")
        << QList<qint64>{10005, 10005, 20000} << QList<qint64>{8337, 1667} << QList<qint64>{58338, 11668};
}

void TestCashVatRuns::cashVatTrueUpBesideLeftPayment()
{
    QFETCH(QList<qint64>, amounts);
    QFETCH(QList<qint64>, april);
    QFETCH(QList<qint64>, march);
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    b.payment(sale.id, 60000, QStringLiteral("2026-03-15"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                              "'2026-04-01T10:00:00', 'ivan')"));
    const auto noteOf = [&](qint64 base, const QDate &day) {
        DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, base * 10'000);
        line.account = QStringLiteral("702");
        return b.service().creditNoteLines(sale.id, day, {line}, QStringLiteral("отстъпка"));
    };
    OpResult note;
    if (amounts[2] == 0) {
        note = noteOf(10000, QDate(2026, 4, 2));
        QCOMPARE(note.error, QString());
    }
    b.payment(sale.id, amounts[0], QStringLiteral("2026-03-20"));
    b.payment(sale.id, amounts[1], QStringLiteral("2026-04-05"));
    const qint64 third = amounts[2] == 0 ? 0 : b.payment(sale.id, amounts[2], QStringLiteral("2026-04-06"));
    const ProtocolRun run = cash.issueProtocols(2026, 4);
    QCOMPARE(run.error, QString());
    QCOMPARE(run.left.size(), 1);
    QCOMPARE(b.service().storno(third == 0 ? note.id : third, QDate(2026, 4, 10)).error, QString());

    const VatService vat = b.vat();
    const auto cells = [&](int month) {
        const VatReturn returned = vat.vatReturn(2026, month);
        return QList<qint64>{returned.cell(QStringLiteral("11")).cents, returned.cell(QStringLiteral("21")).cents};
    };
    QCOMPARE(cells(4), april);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(cash.items(false).value(0).issued, Money{10000 + april[1]});
    QCOMPARE(cash.pending(2026, 4), 1);
    QVERIFY(cash.issueProtocols(2026, 4).error.startsWith(QStringLiteral("Плащането от 20.03.2026 по ФА ")));
    const QString before = snapshot(b.d());
    QCOMPARE(noteOf(5000, QDate(2026, 4, 12)).error,
             QStringLiteral("Плащането от 20.03.2026 по фактурата е без протокол по касовата отчетност на ДДС, а "
                            "периодът 03.2026 е отбелязан като подаден. Отменете подаването на 03.2026, издайте "
                            "протоколите за него и тогава издайте известието."));
    QCOMPARE(snapshot(b.d()), before);

    b.db->exec(QStringLiteral("DELETE FROM vat_periods"));
    const ProtocolRun again = cash.issueProtocols(2026, 3);
    QCOMPARE(again.error, QString());
    QCOMPARE(again.id, qint64(1));
    QCOMPARE(cells(3), march);
    QCOMPARE(cells(4), april);
    QCOMPARE(cash.pending(2026, 4), 0);
}

// A payment that a storno makes carry VAT falls due on its own day while its month is open. A sale of 1 000,00 +
// 200,00 of 10.03 paid 1 200,00 on 15.03 (a second import, no protocol yet) and 300,00 on 20.03, which adds nothing;
// the first stornoed on 02.04 leaves 300,00 paid: 250,00 + 50,00, a protocol of 20.03 in March. March filed or closed,
// the protocol is of 02.04, in April. The same by the storno of a credit note: 1 080,00 paid on 15.03 (900,00 +
// 180,00 in March), a note of −100,00 − 20,00 on 02.04 leaves 900,00 + 180,00, paid whole, and declares nothing; 120,00
// of 20.03 entered then pays beyond it and holds no VAT. The note stornoed on 10.04, it holds 100,00 + 20,00: a
// protocol of 20.03 in March while March is open, else of 10.04 in April; nothing is left waiting for March.
void TestCashVatRuns::cashVatStornoDatesMadeDue_data()
{
    QTest::addColumn<bool>("note"); // made due by the storno of a credit note of lines, not of a payment
    QTest::addColumn<QString>("march"); // "open", "filed" or "closed"
    QTest::addColumn<QString>("dated");
    QTest::addColumn<QList<qint64>>("cells"); // 11 and 21 of March, then of April
    QTest::newRow("its month open") << false << QStringLiteral("open") << QStringLiteral("2026-03-20")
                                    << QList<qint64>{25000, 5000, 0, 0};
    QTest::newRow("its month filed") << false << QStringLiteral("filed") << QStringLiteral("2026-04-02")
                                     << QList<qint64>{0, 0, 25000, 5000};
    QTest::newRow("its month closed") << false << QStringLiteral("closed") << QStringLiteral("2026-04-02")
                                      << QList<qint64>{0, 0, 25000, 5000};
    QTest::newRow("a note's storno, its month open") << true << QStringLiteral("open") << QStringLiteral("2026-03-20")
                                                     << QList<qint64>{100000, 20000, 0, 0};
    QTest::newRow("a note's storno, its month filed")
        << true << QStringLiteral("filed") << QStringLiteral("2026-04-10") << QList<qint64>{90000, 18000, 10000, 2000};
}

void TestCashVatRuns::cashVatStornoDatesMadeDue()
{
    QFETCH(bool, note);
    QFETCH(QString, march);
    QFETCH(QString, dated);
    QFETCH(QList<qint64>, cells);
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const qint64 first = b.payment(sale.id, note ? 108000 : 120000, QStringLiteral("2026-03-15"));
    qint64 second = 0;
    if (note)
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    else
        second = b.payment(sale.id, 30000, QStringLiteral("2026-03-20"));
    if (march == QStringLiteral("filed"))
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                                  "'2026-04-01T10:00:00', 'ivan')"));
    if (march == QStringLiteral("closed"))
        b.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 1, 'closed'), (2026, 2, "
                                  "'closed'), (2026, 3, 'closed') ON CONFLICT (year, month) DO UPDATE SET status = "
                                  "'closed'"));
    qint64 undone = first;
    if (note) {
        DocLine line = goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 100'000'000);
        line.account = QStringLiteral("702");
        const OpResult credit =
            b.service().creditNoteLines(sale.id, QDate(2026, 4, 2), {line}, QStringLiteral("отстъпка"));
        QCOMPARE(credit.error, QString());
        undone = credit.id;
        second = b.payment(sale.id, 12000, QStringLiteral("2026-03-20"));
        QCOMPARE(cash.pending(2026, 4), 0);
    }
    QCOMPARE(b.service().storno(undone, QDate(2026, 4, note ? 10 : 2)).error, QString());
    QStringList days;
    b.db->each(QStringLiteral("SELECT d.doc_date FROM cash_vat_protocols c JOIN documents d ON d.id = c.document_id "
                              "WHERE c.payment_doc_id = ? AND d.status = 'posted'"),
               {second}, [&](const SqlRow &row) { days << row.text(0); });
    QCOMPARE(days, QStringList{dated});
    const VatService vat = b.vat();
    QList<qint64> found;
    for (const int month : {3, 4}) {
        const VatReturn returned = vat.vatReturn(2026, month);
        found << returned.cell(QStringLiteral("11")).cents << returned.cell(QStringLiteral("21")).cents;
    }
    QCOMPARE(found, cells);
    QCOMPARE(cash.pending(2026, 4), 0);
}

// The SAF-T file shows a protocol of the base alone as declared. A sale of 1 000,00 + 200,00 of 10.03 paid 100,01 on
// 15.03 (a protocol of 83,34 and 16,67), 0,02 on 16.03 (none) and 500,00 on 20.03 (416,69 and 83,34); the storno of
// the 100,01 on 02.04 takes its protocol back and leaves 500,02 paid: 416,68 and 83,34, a protocol of −0,01 of base and
// no tax, booked 0,01 and −0,01 on 4539/4532. One of its lines carries the base −0,01 and the tax 0,00, the other no
// tax: April's lines on 4532 make −83,34 − 0,01 = −83,35 of base and −16,67 of tax, as cells 11 and 21. The stornos of
// the 0,02 and the 500,00 on 10.04, red or by reverse entry, leave nothing declared: April −500,03 and −100,01. A
// purchase of the same figures: its protocols are booked on 4531/4538 and April's lines on 4531 make the same.
void TestCashVatRuns::cashVatBaseAloneSaft_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("later"); // the other payments stornoed on 10.04
    QTest::addColumn<QStringList>("lines"); // of the base-alone protocol and its storno: "account code base tax"
    QTest::addColumn<QList<qint64>>("april"); // base and tax of April's lines on 4532 (4531)
    const QStringList protocol{"4539 100211 -0.01 0.00", "4532 100211 -0.01 0.00", "4539 000000  0.00",
                               "4532 000000  0.00"};
    const QStringList red{"4539 100211 0.01 0.00", "4532 100211 0.01 0.00", "4539 000000  0.00", "4532 000000  0.00"};
    // By reverse entry the positive line goes back on swapped sides, the red one on its own sides, positive.
    const QStringList reversed{"4532 100211 0.01 0.00", "4539 100211 0.01 0.00", "4539 000000  0.00",
                               "4532 000000  0.00"};
    QTest::newRow("the protocol") << true << false << false << protocol << QList<qint64>{-8335, -1667};
    QTest::newRow("its red storno") << true << false << true << protocol + red << QList<qint64>{-50003, -10001};
    QTest::newRow("its storno by reverse entry")
        << true << true << true << protocol + reversed << QList<qint64>{-50003, -10001};
    const QStringList bought{"4531 100331 -0.01 0.00", "4538 100331 -0.01 0.00", "4531 000000  0.00",
                             "4538 000000  0.00"};
    const QStringList boughtBack{"4538 100331 0.01 0.00", "4531 100331 0.01 0.00", "4531 000000  0.00",
                                 "4538 000000  0.00"};
    QTest::newRow("a purchase's protocol") << false << false << false << bought << QList<qint64>{-8335, -1667};
    QTest::newRow("a purchase's storno by reverse entry")
        << false << true << true << bought + boughtBack << QList<qint64>{-50003, -10001};
}

void TestCashVatRuns::cashVatBaseAloneSaft()
{
    QFETCH(bool, sale);
    QFETCH(bool, reverse);
    QFETCH(bool, later);
    QFETCH(QStringList, lines);
    QFETCH(QList<qint64>, april);
    CashBooksOf<SaftBooks> b;
    setSetting(b.d(), QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    const OpResult invoice = b.invoice(sale, 100000);
    QCOMPARE(invoice.error, QString());
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    const qint64 first = b.payment(invoice.id, 10001, QStringLiteral("2026-03-15"));
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const qint64 cent = b.payment(invoice.id, 2, QStringLiteral("2026-03-16"));
    const qint64 last = b.payment(invoice.id, 50000, QStringLiteral("2026-03-20"));
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    QCOMPARE(b.service().storno(first, QDate(2026, 4, 2)).error, QString());
    if (later) {
        QCOMPARE(b.service().storno(cent, QDate(2026, 4, 10)).error, QString());
        QCOMPARE(b.service().storno(last, QDate(2026, 4, 10)).error, QString());
    }
    // April's own sale and purchase, which the file asks for.
    DocumentInput other = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000);
    other.date = QDate(2026, 4, 3);
    QVERIFY(b.save(other) > 0);
    other = PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 5000,
                              QStringLiteral("0000000321"));
    other.date = QDate(2026, 4, 3);
    other.deal = vatdeal::CashCredit;
    QVERIFY(b.save(other) > 0);
    const VatReturn returned = b.vat().vatReturn(2026, 4);
    const QString cells[2] = {sale ? QStringLiteral("11") : QStringLiteral("31"),
                              sale ? QStringLiteral("21") : QStringLiteral("41")};
    QCOMPARE((QList<qint64>{returned.cell(cells[0]).cents, returned.cell(cells[1]).cents}), april);

    QString error;
    const QByteArray xml = b.saft().monthly(2026, 4, &error);
    QCOMPARE(error, QString());
    QCOMPARE(validate(xml, QStringLiteral(TUVEL_SAFT_XSD)), QString());
    QSet<QString> baseAlone; // the journal lines of the protocol of the base alone and of its storno
    b.db->each(QStringLiteral("SELECT e.id FROM entries e JOIN documents d ON d.id = e.document_id "
                              "JOIN cash_vat_protocols c ON c.document_id IN (d.id, d.storno_of) "
                              "WHERE c.vat_cents = 0 AND c.base_cents <> 0 AND d.status = 'posted'"),
               {}, [&](const SqlRow &r) { baseAlone.insert(r.text(0)); });
    QStringList written;
    qint64 base = 0;
    qint64 tax = 0;
    for (const QHash<QString, QString> &line : records(xml, QStringLiteral("TransactionLine"))) {
        const QString account = line.value(QStringLiteral("TaxpayerAccountID"));
        const QString taxBase = line.value(QStringLiteral("TaxInformation/TaxBase"));
        const QString taxAmount = line.value(QStringLiteral("TaxInformation/TaxAmount/Amount"));
        if (baseAlone.contains(line.value(QStringLiteral("RecordID")).section(QLatin1Char('-'), 0, 0)))
            written << QStringList{account, line.value(QStringLiteral("TaxInformation/TaxCode")), taxBase, taxAmount}
                           .join(QLatin1Char(' '));
        if (account == (sale ? QLatin1String("4532") : QLatin1String("4531"))) {
            base += Money::parse(taxBase).value_or(Money{}).cents;
            tax += Money::parse(taxAmount).value_or(Money{}).cents;
        }
    }
    QCOMPARE(written, lines);
    QCOMPARE((QList<qint64>{base, tax}), april);
}

// A sale of 1 000,00 + 200,00 of 10.03 paid whole on 15.03: its protocol charges the 200,00 under code 91. The
// protocol comes only from the payment: a copy would charge the 200,00 again, so it is neither cloned nor a template.
void TestCashVatRuns::cashVatProtocolNotCopied()
{
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    b.payment(sale.id, 120000, QStringLiteral("2026-03-15"));
    QCOMPARE(CashVatService(b.d(), QStringLiteral("Иван Петров")).issueProtocols(2026, 3).error, QString());
    const qint64 protocol = b.db->scalar(QStringLiteral("SELECT document_id FROM cash_vat_protocols")).toLongLong();
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(vat_cents) FROM vat_entries WHERE document_id = ? AND "
                                         "doc_code = '91'"),
                          {protocol})
                 .toLongLong(),
             qint64(20000));

    const QString before = snapshotBesideRefusals(b.d());
    QCOMPARE(b.service().clone(protocol, QDate(2026, 4, 15)).error,
             QStringLiteral("Протокол по касова отчетност на ДДС се създава от плащането и не може да бъде клониран."));
    DocTemplate t;
    t.name = QStringLiteral("ДДС");
    t.documentId = protocol;
    t.monthly = true;
    t.day = 15;
    QCOMPARE(TemplateService(b.d(), QStringLiteral("Иван Петров")).save(t).error,
             QStringLiteral("Протокол по касова отчетност на ДДС се създава от плащането и не може да бъде шаблон."));
    QCOMPARE(snapshotBesideRefusals(b.d()), before);
}

// A protocol of an invoice of two rates declares each rate's own share. A sale of 10.03: 100,00 at 20 % (20,00) and
// 100,00 at 9 % (9,00), 229,00 in all. Paid whole on 05.04: ledger columns 11/12 100,00 / 20,00 and 17/18 100,00 /
// 9,00 (return cells 11/21 and 13/24). Half, 114,50: 50,00 / 10,00 and 50,00 / 4,50. 50,00 makes due 50/229 of the
// whole, 200,00 × 50 / 229 = 43,668 → 43,67 and 29,00 × 50 / 229 = 6,332 → 6,33, split by the rates' own base and VAT
// so that the parts add up: 43,67 / 2 = 21,835 → 21,84 at 20 % and the rest 21,83 at 9 %; 6,33 × 20 / 29 = 4,3655 →
// 4,37 and the rest 1,96 (9 % alone, 9,00 × 50 / 229 = 1,965 → 1,97, would make 6,34). 100,00 on 05.04 (87,34 +
// 12,66: 43,67 + 43,67 and 8,73 + 3,93) and 50,00 on 06.04 (to 131,00 + 19,00 of 150,00: 65,50 + 65,50 and 13,10 +
// 5,90, so 21,83 + 21,83 and 4,37 + 1,97), the first stornoed on 10.04: what stands is the share of 50,00, as above,
// by a true-up of +0,01 of the 20 % base and −0,01 of the 9 % tax. Each payment's storno takes back each rate's share.
void TestCashVatRuns::cashVatProtocolByRate_data()
{
    QTest::addColumn<QList<qint64>>("payments"); // on 05.04, 06.04, …
    QTest::addColumn<bool>("firstStornoed"); // on 10.04
    QTest::addColumn<QList<qint64>>("april"); // ledger columns 11, 12, 17 and 18
    QTest::newRow("paid whole") << QList<qint64>{22900} << false << QList<qint64>{10000, 2000, 10000, 900};
    QTest::newRow("paid half") << QList<qint64>{11450} << false << QList<qint64>{5000, 1000, 5000, 450};
    QTest::newRow("a cent of the split") << QList<qint64>{5000} << false << QList<qint64>{2184, 437, 2183, 196};
    QTest::newRow("a payment stornoed") << QList<qint64>{10000, 5000} << true << QList<qint64>{2184, 437, 2183, 196};
}

void TestCashVatRuns::cashVatProtocolByRate()
{
    QFETCH(QList<qint64>, payments);
    QFETCH(bool, firstStornoed);
    QFETCH(QList<qint64>, april);
    CashBooks b;
    const TwoRateSale sale{b};
    QStringList deals;
    for (const VatEntry &e : b.vat().entries(sale.id))
        deals << e.dealCode;
    QCOMPARE(deals, (QStringList{QStringLiteral("20К"), QStringLiteral("09К")}));
    QList<qint64> paid;
    for (qsizetype i = 0; i < payments.size(); ++i)
        paid << b.payment(sale.id, payments[i], QStringLiteral("2026-04-0%1").arg(i + 5));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 4).error, QString());
    if (firstStornoed)
        QCOMPARE(b.service().storno(paid[0], QDate(2026, 4, 10)).error, QString());

    const VatService vat = b.vat();
    QCOMPARE(rateColumns(vat, 4), april);
    QCOMPARE(rateCells(vat, 4), april);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(b.ledger(QStringLiteral("4532")), -(april[1] + april[3]));

    for (qsizetype i = firstStornoed ? 1 : 0; i < paid.size(); ++i)
        QCOMPARE(b.service().storno(paid[i], QDate(2026, 4, 12)).error, QString());
    QCOMPARE(rateColumns(vat, 4), (QList<qint64>{0, 0, 0, 0}));
    QCOMPARE(rateCells(vat, 4), (QList<qint64>{0, 0, 0, 0}));
    QCOMPARE(b.ledger(QStringLiteral("4532")), qint64(0));
    QCOMPARE(b.ledger(QStringLiteral("4539")), qint64(-2900));
}

// The same sale of two rates beside what came before its April protocol. A credit note of 20.03 of the 9 % line
// (−100,00 / −9,00), nothing paid yet, leaves 100,00 + 20,00: 120,00 paid on 05.04 is due at 20 % alone, 100,00 /
// 20,00, and nothing at 9 %. The note of the 20 % line instead leaves 100,00 + 9,00: 109,00 paid is 100,00 / 9,00 at
// 9 %. A protocol of 15.03 an older build wrote whole at the first rate (114,50 paid, 100,00 / 14,50 at 20 %), March
// filed, and 57,25 paid on 05.04: 171,75 of 229,00 makes 150,00 / 21,75 stand, 75,00 / 75,00 and 15,00 / 6,75 by the
// rates; the 100,00 / 14,50 before it would stand as 50,00 / 50,00 and 10,00 / 4,50, so April brings 25,00 / 5,00 and
// 25,00 / 2,25, and March stays as filed.
void TestCashVatRuns::cashVatProtocolByRateBeside_data()
{
    QTest::addColumn<int>("noted"); // the line the note of 20.03 takes back: 0 none, 1 at 20 %, 2 at 9 %
    QTest::addColumn<qint64>("march"); // paid on 15.03, its protocol put whole at 20 % and March filed
    QTest::addColumn<qint64>("paid"); // on 05.04
    QTest::addColumn<QList<qint64>>("april"); // ledger columns 11, 12, 17 and 18
    QTest::newRow("a note of the 9 % line") << 2 << qint64(0) << qint64(12000) << QList<qint64>{10000, 2000, 0, 0};
    QTest::newRow("a note of the 20 % line") << 1 << qint64(0) << qint64(10900) << QList<qint64>{0, 0, 10000, 900};
    QTest::newRow("a protocol before at the first rate")
        << 0 << qint64(11450) << qint64(5725) << QList<qint64>{2500, 500, 2500, 225};
}

void TestCashVatRuns::cashVatProtocolByRateBeside()
{
    QFETCH(int, noted);
    QFETCH(qint64, march);
    QFETCH(qint64, paid);
    QFETCH(QList<qint64>, april);
    CashBooks b;
    const TwoRateSale sale{b};
    if (noted != 0) {
        const OpResult note = b.service().creditNoteLines(sale.id, QDate(2026, 3, 20),
                                                          {noted == 1 ? sale.service : sale.stay},
                                                          QStringLiteral("отстъпка"));
        QCOMPARE(note.error, QString());
    }
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    if (march != 0) {
        b.payment(sale.id, march, QStringLiteral("2026-03-15"));
        QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
        const qint64 protocol =
            b.db->scalar(QStringLiteral("SELECT document_id FROM cash_vat_protocols")).toLongLong();
        // As an older build wrote it: the guards of a posted document's entries stand aside for the change.
        QList<std::pair<QString, QString>> guards;
        b.db->each(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                  "('vat_entries_posted_amounts', 'vat_entries_posted_delete')"),
                   {}, [&](const SqlRow &row) { guards.append({row.text(0), row.text(1)}); });
        QCOMPARE(guards.size(), 2);
        for (const auto &[name, sql] : std::as_const(guards))
            b.db->exec(QStringLiteral("DROP TRIGGER ") + name);
        b.db->exec(QStringLiteral("DELETE FROM vat_entries WHERE document_id = ? AND rate_micros <> ?"),
                   {protocol, Rate20});
        b.db->exec(QStringLiteral("UPDATE vat_entries SET base_cents = 10000, vat_cents = 1450 WHERE document_id = ?"),
                   {protocol});
        for (const auto &[name, sql] : std::as_const(guards))
            b.db->exec(sql);
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                                  "'2026-04-01T10:00:00', 'ivan')"));
    }
    b.payment(sale.id, paid, QStringLiteral("2026-04-05"));
    QCOMPARE(cash.issueProtocols(2026, 4).error, QString());

    const VatService vat = b.vat();
    QCOMPARE(rateColumns(vat, 4), april);
    QCOMPARE(rateCells(vat, 4), april);
    if (march != 0)
        QCOMPARE(rateColumns(vat, 3), (QList<qint64>{10000, 1450, 0, 0}));
    QCOMPARE(b.ledger(QStringLiteral("4532")), -(april[1] + april[3] + (march == 0 ? 0 : 1450)));
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

// The same sale of two rates paid whole over March and April with credit notes between the payments: each rate's
// March and April together are its own net amount. 60,00 paid 25.03 after a note of 20.03 of the 9 % line (March
// 50,00 / 10,00 at 20 %), the note stornoed 01.04 and 169,00 paid 05.04: 100,00 / 20,00 and 100,00 / 9,00. 114,50
// paid 15.03, a note of 01.04 of half the 9 % line (−50,00 / −4,50), 60,00 paid 05.04: 100,00 / 20,00 and 50,00 /
// 4,50. 2,29 paid 15.03 (1,00 / 0,20 and 1,00 / 0,09), a note of 01.04 of the whole 20 % line and 10,00 of the 9 %
// line (−120,00 and −10,90), 95,81 paid 05.04: nothing at 20 % and 90,00 / 8,10 at 9 %.
void TestCashVatRuns::cashVatProtocolByRateEndsExact_data()
{
    QTest::addColumn<QStringList>("steps"); // "pay day cents", "note day 20 price 9 price", "undo day", "issue month"
    QTest::addColumn<QList<qint64>>("whole"); // March and April's ledger columns 11, 12, 17 and 18
    QTest::newRow("a note stornoed between the payments")
        << QStringList{QStringLiteral("note 2026-03-20 0 100"), QStringLiteral("pay 2026-03-25 6000"),
                       QStringLiteral("issue 3"), QStringLiteral("undo 2026-04-01"),
                       QStringLiteral("pay 2026-04-05 16900"), QStringLiteral("issue 4")}
        << QList<qint64>{10000, 2000, 10000, 900};
    QTest::newRow("a note between the payments")
        << QStringList{QStringLiteral("pay 2026-03-15 11450"), QStringLiteral("issue 3"),
                       QStringLiteral("note 2026-04-01 0 50"), QStringLiteral("pay 2026-04-05 6000"),
                       QStringLiteral("issue 4")}
        << QList<qint64>{10000, 2000, 5000, 450};
    QTest::newRow("a note after a small payment")
        << QStringList{QStringLiteral("pay 2026-03-15 229"), QStringLiteral("issue 3"),
                       QStringLiteral("note 2026-04-01 100 10"), QStringLiteral("pay 2026-04-05 9581"),
                       QStringLiteral("issue 4")}
        << QList<qint64>{0, 0, 9000, 810};
}

void TestCashVatRuns::cashVatProtocolByRateEndsExact()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, whole);
    CashBooks b;
    const TwoRateSale sale{b};
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    qint64 note = 0;
    for (const QString &step : std::as_const(steps)) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("pay")) {
            b.payment(sale.id, w[2].toLongLong(), w[1]);
        } else if (w[0] == QLatin1String("issue")) {
            QCOMPARE(cash.issueProtocols(2026, w[1].toInt()).error, QString());
        } else if (w[0] == QLatin1String("undo")) {
            QCOMPARE(b.service().storno(note, QDate::fromString(w[1], Qt::ISODate)).error, QString());
        } else {
            QList<DocLine> lines;
            for (const auto &[at, line] : {std::pair{2, sale.service}, std::pair{3, sale.stay}}) {
                DocLine taken = line;
                taken.price = Decimal{w[at].toLongLong() * 1'000'000};
                if (taken.price.micros != 0)
                    lines << taken;
            }
            const OpResult made = b.service().creditNoteLines(sale.id, QDate::fromString(w[1], Qt::ISODate), lines,
                                                              QStringLiteral("отстъпка"));
            QCOMPARE(made.error, QString());
            note = made.id;
        }
    }
    const VatService vat = b.vat();
    const QList<qint64> march = rateColumns(vat, 3);
    const QList<qint64> april = rateColumns(vat, 4);
    QList<qint64> both;
    for (qsizetype i = 0; i < march.size(); ++i)
        both << march[i] + april[i];
    QCOMPARE(both, whole);
    QCOMPARE(vat.check(2026, 4).message(), QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
}

// A sale of 1 000,00 + 200,00 on 10.03 paid 600,00, credited whole on 05.04. A payment up to the note's day without its
// protocol is refused as for a note of lines, and nothing is written; its month's protocol first: 200,00 × 600,00 /
// 1 200,00 = 100,00 on a base of 500,00, which the note then takes back in April, and the unpaid 100,00 comes off 4539.
// A payment after the note's day waits for no protocol: the sale is credited, the note declares nothing.
void TestCashVatRuns::cashVatWholeNoteBeforeProtocol_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<bool>("filed"); // March marked filed
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<qint64>>("march"); // cells 11 and 21
    QTest::addColumn<QList<qint64>>("april");
    QTest::newRow("payment in an earlier month")
        << QStringLiteral("2026-03-20") << false
        << QStringLiteral("Плащането от 20.03.2026 по фактурата е без протокол по касовата отчетност на ДДС. Издайте "
                          "първо протоколите за 03.2026.")
        << QList<qint64>{50000, 10000} << QList<qint64>{-50000, -10000};
    QTest::newRow("payment in a filed month")
        << QStringLiteral("2026-03-20") << true
        << QStringLiteral("Плащането от 20.03.2026 по фактурата е без протокол по касовата отчетност на ДДС, а "
                          "периодът 03.2026 е отбелязан като подаден. Отменете подаването на 03.2026, издайте "
                          "протоколите за него и тогава издайте известието.")
        << QList<qint64>{50000, 10000} << QList<qint64>{-50000, -10000};
    // April's protocol +500,00 + 100,00 and the note −500,00 − 100,00.
    QTest::newRow("payment in the note's month")
        << QStringLiteral("2026-04-02") << false
        << QStringLiteral("Плащането от 02.04.2026 по фактурата е без протокол по касовата отчетност на ДДС. Издайте "
                          "първо протоколите за 04.2026.")
        << QList<qint64>{0, 0} << QList<qint64>{0, 0};
    QTest::newRow("payment after the note") << QStringLiteral("2026-04-10") << false << QString()
                                            << QList<qint64>{0, 0} << QList<qint64>{0, 0};
}

void TestCashVatRuns::cashVatWholeNoteBeforeProtocol()
{
    QFETCH(QString, paid);
    QFETCH(bool, filed);
    QFETCH(QString, refusal);
    CashBooks b;
    const OpResult sale = b.sale(100000);
    QCOMPARE(sale.error, QString());
    b.payment(sale.id, 60000, paid);
    const QDate paidOn = QDate::fromString(paid, Qt::ISODate);
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    if (filed)
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                                  "'2026-04-01T10:00:00', 'ivan')"));
    const QDate noteDay(2026, 4, 5);
    const QString reason = QStringLiteral("Развалена продажба");
    if (!refusal.isEmpty()) {
        QCOMPARE(b.service().creditNoteRefusal(sale.id, noteDay), refusal);
        const QString before = snapshot(b.d());
        QCOMPARE(b.service().creditNote(sale.id, noteDay, reason).error, refusal);
        QCOMPARE(snapshot(b.d()), before);
        QCOMPARE(cash.pending(paidOn.year(), paidOn.month()), 1);
        b.db->exec(QStringLiteral("DELETE FROM vat_periods"));
        QCOMPARE(cash.issueProtocols(paidOn.year(), paidOn.month()).error, QString());
    }
    QCOMPARE(b.service().creditNoteRefusal(sale.id, noteDay), QString());
    QCOMPARE(b.service().creditNote(sale.id, noteDay, reason).error, QString());

    const VatService vat = b.vat();
    const auto cells = [&](int month) {
        const VatReturn returned = vat.vatReturn(2026, month);
        return QList<qint64>{returned.cell(QStringLiteral("11")).cents, returned.cell(QStringLiteral("21")).cents};
    };
    QFETCH(QList<qint64>, march);
    QFETCH(QList<qint64>, april);
    QCOMPARE(cells(3), march);
    QCOMPARE(cells(4), april);
    QCOMPARE(vat.check(2026, 4).message(),
             QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532."));
    QCOMPARE(b.ledger(QStringLiteral("4532")), 0);
    QCOMPARE(b.ledger(QStringLiteral("4539")), 0);
    QCOMPARE(cash.pending(2026, 3), 0);
    QCOMPARE(cash.pending(2026, 4), 0);
}

// A supplier's invoice of 1 000,00 + 200,00 under the regime on 10.03, paid on 20.03 and protocolled in March; a
// credit note of 300,00 + 60,00 received on 25.03 lowers it to 840,00. Paid in full, the lowered 140,00 must stand
// declared: the note takes back 60,00 of the credit declared in March, where it was received; with March filed it is
// refused. Paid 600,00, 140,00 × 600,00 / 840,00 = 100,00 stays declared: the note takes back nothing declared and
// waits out of the return in April, the next open month.
void TestCashVatRuns::cashVatNoteIntoAFiledMonth_data()
{
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<bool>("filed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("march"); // cell 41
    QTest::addColumn<QString>("period"); // of the note's entry
    QTest::newRow("paid in full, March filed")
        << qint64(120000) << true
        << QStringLiteral("ДДС за 03.2026 е подаден в НАП. Известие, което намалява данъчния кредит, се отразява в "
                          "месеца на получаването си; отменете отбелязването от „ДДС › Справка-декларация“ и подайте "
                          "декларацията за месеца отново.")
        << qint64(20000) << QString();
    QTest::newRow("paid in full, March open") << qint64(120000) << false << QString() << qint64(14000) << "2026-03";
    QTest::newRow("half paid, March filed") << qint64(60000) << true << QString() << qint64(10000) << "2026-04";
}

void TestCashVatRuns::cashVatNoteIntoAFiledMonth()
{
    QFETCH(qint64, paid);
    QFETCH(bool, filed);
    QFETCH(QString, error);
    QFETCH(qint64, march);
    QFETCH(QString, period);
    CashBooks b;
    const OpResult invoice = b.invoice(false, 100000);
    QCOMPARE(invoice.error, QString());
    b.payment(invoice.id, paid, QStringLiteral("2026-03-20"));
    const CashVatService cash{b.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(cash.issueProtocols(2026, 3).error, QString());
    const VatService vat = b.vat();
    if (filed)
        b.db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at, filed_by) VALUES (2026, 3, "
                                  "'2026-04-01T10:00:00', 'ivan')"));
    ReceivedNote n;
    n.credit = true;
    n.number = QStringLiteral("И-2");
    n.issued = n.received = QDate(2026, 3, 25);
    n.base = Money{30000};
    n.reason = QStringLiteral("цена");
    const QString before = snapshot(b.d());
    const OpResult noted = b.service().receivedNote(invoice.id, n);
    QCOMPARE(noted.error, error);
    if (!error.isEmpty())
        QCOMPARE(snapshot(b.d()), before);
    else
        QCOMPARE(vat.entries(noted.id).value(0).period, period);
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("41")), Money{march});
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("41")), Money{});
}

QTEST_GUILESS_MAIN(TestCashVatRuns)
#include "tst_cashvatruns.moc"
