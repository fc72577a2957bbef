#include "cashvatfixture.h"

#include "core/statementcache.h"
#include "services/cashvat.h"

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
};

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

QTEST_GUILESS_MAIN(TestCashVatRuns)
#include "tst_cashvatruns.moc"
