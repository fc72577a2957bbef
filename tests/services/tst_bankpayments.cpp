#include "paymentfixture.h"

#include "services/closing.h"
#include "services/documents.h"
#include "services/postingrules.h"

#include <QTemporaryDir>

using namespace tuvel;
using tuvel::test::PaymentBooks;
using tuvel::test::xmlTexts;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// xmllint's complaint about the file against the credit-transfer schema; empty when it accepts it or is missing.
QString schemaErrors(const QString &path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(TUVEL_PAIN001_XSD), path});
    if (!p.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

const QDate Execution(2026, 3, 16);

} // namespace

class TestBankPayments : public QObject {
    Q_OBJECT

private slots:
    void orderRemainder();
    void orderRefusals_data();
    void orderRefusals();
    void exportWritesOrdersThenBudget();
    void exportWaitsForApproval();
    void exportSkipsMissingItems();
    void exportPaysWhatIsOwed_data();
    void exportPaysWhatIsOwed();
    void exportKeepsWhatItCannotDrop();
    void paidBesideASentOrder_data();
    void paidBesideASentOrder();
    void exportHoldsWhatADraftPays_data();
    void exportHoldsWhatADraftPays();
    void setOffBesideASentOrder_data();
    void setOffBesideASentOrder();
    void exportPaysTheApprovedAccount();
    void exportRefusals();
    void reconcileWithDraftAndPosted();
    void reconcileLeavesADeletedDraftOut();
    void reconcileLeavesAStornoedStatementOut();
    void lateInterestToTheMovementsDay();
    void lateInterestToTheDayOfASetOffCredit();
    void statementsWithoutBalances_data();
    void statementsWithoutBalances();
    void markColumnsOfACsvStatement_data();
    void markColumnsOfACsvStatement();
};

// 300.00 left of 500.00 is ordered; a second order waits for the export, after it the item can be ordered again.
void TestBankPayments::orderRemainder()
{
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 50000);
    b.payBill(bill, 20000);
    const OpResult r = b.bank().orderPayment(PaymentBooks::docKey(bill));
    QCOMPARE(r.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ?"), {r.id}), 30000);
    QCOMPARE(b.count(QStringLiteral("SELECT invoice_doc_id FROM payment_orders WHERE id = ?"), {r.id}), int(bill));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Платежно нареждане към Бета АД за 300,00 EUR"));
    QCOMPARE(b.lastRecord().entity, QStringLiteral("payment_order"));
    QCOMPARE(b.lastRecord().entityId, r.id);
    QCOMPARE(b.bank().pendingOrderCount(), 1);

    QCOMPARE(b.bank().orderPayment(PaymentBooks::docKey(bill)).error, QStringLiteral("Плащането вече е наредено."));
    QTemporaryDir dir;
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("a.xml")), Execution, 0).id, 1);
    QCOMPARE(b.bank().pendingOrderCount(), 0);
    // The 300,00 sent wait for the statement: nothing more is ordered.
    const int audits = b.audits();
    QCOMPARE(b.bank().orderPayment(PaymentBooks::docKey(bill)).error,
             QStringLiteral("Задължението е покрито от плащане, вече изпратено към банката."));
    QCOMPARE(b.bank().pendingOrderCount(), 0);
    QCOMPARE(b.audits(), audits);
    // The bank pays the 300,00.
    b.payBill(bill, 30000);
    QCOMPARE(b.bank().orderPayment(PaymentBooks::docKey(bill)).error, QStringLiteral("Задължението вече е платено."));
    // The 200,00 paid before the file are taken back: 200,00 are owed and ordered, not 500,00.
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2000-01-01T00:00:00' WHERE status = 'posted'"));
    b.db->exec(QStringLiteral("UPDATE payment_orders SET exported_at = '2000-01-01T00:00:01'"));
    const qint64 before = b.count(QStringLiteral("SELECT MIN(payment_doc_id) FROM settlements WHERE invoice_doc_id = ?"), {bill});
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2000-01-02T00:00:00' WHERE id = (SELECT MAX(payment_doc_id) "
                              "FROM settlements WHERE invoice_doc_id = ?)"),
               {bill});
    QCOMPARE(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).storno(before, QDate(2026, 3, 20)).error,
             QString());
    const OpResult again = b.bank().orderPayment(PaymentBooks::docKey(bill));
    QCOMPARE(again.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ?"), {again.id}), 20000);

    // An opening item of a payable is ordered by its "item:" key.
    const qint64 item = b.openItem(b.beta, QStringLiteral("401"), QStringLiteral("77"), QStringLiteral("2025-12-01"),
                                   QStringLiteral("2026-01-01"), 12345);
    const OpResult opening = b.bank().orderPayment(QStringLiteral("item:%1").arg(item));
    QCOMPARE(opening.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT open_item_id FROM payment_orders WHERE id = ?"), {opening.id}), int(item));
    QCOMPARE(b.count(QStringLiteral("SELECT invoice_doc_id IS NULL FROM payment_orders WHERE id = ?"), {opening.id}), 1);
}

void TestBankPayments::orderRefusals_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("error");
    QTest::newRow("receivable") << "receivable" << "Задължението не е намерено.";
    QTest::newRow("unknown key") << "unknown" << "Задължението не е намерено.";
    QTest::newRow("fully paid") << "paid" << "Задължението вече е платено.";
    QTest::newRow("no IBAN") << "noiban" << "Липсва валиден IBAN на Гама ЕООД. Добавете го в Номенклатури › Контрагенти.";
    QTest::newRow("IBAN outside SEPA") << "turkey"
                                       << "IBAN TR33 0006 1005 1978 6457 8413 26 на Гама ЕООД е извън зоната SEPA: "
                                          "платете с международен превод.";
    QTest::newRow("currency") << "currency"
                              << "ФП 1 е във валута (USD). SEPA файлът е в евро: платете я с „Плащане във валута“.";
    QTest::newRow("no right") << "auditor" << "";
}

void TestBankPayments::orderRefusals()
{
    QFETCH(QString, which);
    QFETCH(QString, error);
    PaymentBooks b;
    QString key;
    QString actor = PaymentBooks::Actor;
    if (which == QLatin1String("receivable")) {
        key = PaymentBooks::docKey(b.sale(b.beta, QDate(2026, 3, 1), 10000, 2000));
    } else if (which == QLatin1String("unknown")) {
        key = QStringLiteral("doc:999");
    } else if (which == QLatin1String("paid")) {
        const qint64 bill = b.bill(b.beta, 10000);
        b.payBill(bill, 10000);
        key = PaymentBooks::docKey(bill);
    } else if (which == QLatin1String("noiban")) {
        key = PaymentBooks::docKey(b.bill(b.gama, 10000));
    } else if (which == QLatin1String("turkey")) {
        b.db->exec(QStringLiteral("UPDATE partners SET iban = 'TR330006100519786457841326' WHERE id = ?"), {b.gama});
        key = PaymentBooks::docKey(b.bill(b.gama, 10000));
    } else if (which == QLatin1String("currency")) {
        const qint64 bill = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 2), 10000, 0, {}, 0, false);
        b.inCurrency(bill, QStringLiteral("USD"), 18000, 0);
        b.post(bill);
        key = PaymentBooks::docKey(bill);
    } else {
        key = PaymentBooks::docKey(b.bill(b.beta, 10000));
        actor = b.auditor();
        error = b.refusal(actor, QStringLiteral("bank.enter"));
        QVERIFY(!error.isEmpty());
    }
    const int audits = b.audits();
    const OpResult r = BankService{b.d(), actor}.orderPayment(key);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payment_orders")), 0);
    QCOMPARE(b.audits(), audits);
}

// Two orders by ascending id, then two budget payments newest first, each with its own figures; all stamped.
void TestBankPayments::exportWritesOrdersThenBudget()
{
    PaymentBooks b;
    const qint64 first = b.bill(b.beta, 12000);
    const qint64 second = b.bill(b.beta, 10000);
    b.payBill(second, 1950);
    const qint64 o1 = b.bank().orderPayment(PaymentBooks::docKey(second)).id; // 80.50
    const qint64 o2 = b.bank().orderPayment(PaymentBooks::docKey(first)).id;  // 120.00
    QVERIFY(o1 > 0 && o2 > o1);
    const qint64 bp1 = b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{150000}, QStringLiteral("ДДС за 02.2026")).id;
    const qint64 bp2 = b.cash().orderBudgetPayment(QStringLiteral("doo"), Money{25035}, QStringLiteral("ДОО 02.2026")).id;
    QVERIFY(bp1 > 0 && bp2 > bp1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    const OpResult r = b.bank().exportSepa(path, Execution, 0);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, 4);
    const QByteArray xml = readAll(path);
    const QString errors = schemaErrors(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    QCOMPARE(xmlTexts(xml, QStringLiteral("EndToEndId")),
             (QStringList{QStringLiteral("TUVEL-PO-%1").arg(o1), QStringLiteral("TUVEL-PO-%1").arg(o2),
                          QStringLiteral("TUVEL-BP-%1").arg(bp2), QStringLiteral("TUVEL-BP-%1").arg(bp1)}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("InstdAmt")),
             (QStringList{QStringLiteral("80.50"), QStringLiteral("120.00"), QStringLiteral("250.35"),
                          QStringLiteral("1500.00")}));
    // 80.50 + 120.00 + 250.35 + 1500.00
    QCOMPARE(xmlTexts(xml, QStringLiteral("GrpHdr/CtrlSum")), QStringList{QStringLiteral("1950.85")});
    QCOMPARE(xmlTexts(xml, QStringLiteral("PmtInf/NbOfTxs")), QStringList{QStringLiteral("4")});
    QCOMPARE(xmlTexts(xml, QStringLiteral("CdtrAcct/Id/IBAN")),
             (QStringList{PaymentBooks::BetaIban, PaymentBooks::BetaIban, QStringLiteral("BG97BNBG96618000112001"),
                          QStringLiteral("BG88BNBG96618000195001")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("Cdtr/Nm")),
             (QStringList{QStringLiteral("Бета АД"), QStringLiteral("Бета АД"), QStringLiteral("НАП"), QStringLiteral("НАП")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("Ustrd")),
             (QStringList{QStringLiteral("Плащане по ф-ра 0000000002"), QStringLiteral("Плащане по ф-ра 0000000001"),
                          QStringLiteral("ДОО 02.2026"), QStringLiteral("ДДС за 02.2026")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("UltmtDbtr/Id/OrgId/Othr/Id")),
             (QStringList{QStringLiteral("131234567"), QStringLiteral("131234567")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("UltmtDbtr/Nm")), (QStringList{QStringLiteral("Вързър ООД"), QStringLiteral("Вързър ООД")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("PmtInf/Dbtr/Nm")), QStringList{QStringLiteral("Вързър ООД")});
    QCOMPARE(xmlTexts(xml, QStringLiteral("DbtrAcct/Id/IBAN")), QStringList{PaymentBooks::OwnIban});
    QCOMPARE(xmlTexts(xml, QStringLiteral("DbtrAgt/FinInstnId/BIC")), QStringList{QStringLiteral("BNBGBGSD")});
    QCOMPARE(xmlTexts(xml, QStringLiteral("ReqdExctnDt")), QStringList{QStringLiteral("2026-03-16")});
    QVERIFY(xmlTexts(xml, QStringLiteral("MsgId")).value(0).contains(QRegularExpression(QStringLiteral("^TUVEL-\\d{14}$"))));

    QCOMPARE(b.lastRecord().action, QStringLiteral("Създаден SEPA файл с 4 плащания от сметка BG80 BNBG 9661 1020 3456 78, "
                                                   "от тях 2 към бюджета"));
    QCOMPARE(b.bank().pendingOrderCount(), 0);
    QVERIFY(b.cash().budgetPayments(true).isEmpty());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM budget_payments WHERE exported_at IS NULL")), 0);
    // Nothing goes out twice.
    QCOMPARE(b.bank().exportSepa(dir.filePath(QStringLiteral("b.xml")), Execution, 0).error,
             QStringLiteral("Няма наредени плащания за изпращане. Използвайте „Нареди“ в Задължения."));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.xml"))));
}

// With one level of approval an unapproved order stays behind; alone it stops the export.
void TestBankPayments::exportWaitsForApproval()
{
    PaymentBooks b;
    QVERIFY(b.receivables().setApproval(1, std::nullopt).ok());
    const qint64 order = b.bank().orderPayment(PaymentBooks::docKey(b.bill(b.beta, 10000))).id;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("1 наредено плащане чака одобрение и не може да се изпрати."));
    QVERIFY(!QFile::exists(path));

    // A budget payment goes out; the waiting order is not mentioned and stays pending.
    b.cash().orderBudgetPayment(QStringLiteral("health"), Money{4000}, QStringLiteral("ЗО 02.2026"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).id, 1);
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), QStringList{QStringLiteral("40.00")});
    QCOMPARE(b.bank().pendingOrderCount(), 1);

    QCOMPARE(b.receivables(QStringLiteral("boris")).approve(order).error, QString());
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).id, 1);
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), QStringList{QStringLiteral("100.00")});
    QCOMPARE(b.bank().pendingOrderCount(), 0);
}

// An order whose invoice is no longer an open item is neither written nor stamped, and still counts as pending;
// the storno of an invoice takes back its order that waits.
void TestBankPayments::exportSkipsMissingItems()
{
    PaymentBooks b;
    const qint64 draft = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 2), 10000, 0, {}, 0, false);
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents) VALUES (?, 10000)"), {draft});
    // 1 000,00 + 20 % VAT ordered in full, then stornoed.
    const qint64 bill = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 2), 100000, 20000);
    QVERIFY(b.bank().orderPayment(PaymentBooks::docKey(bill)).ok());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE invoice_doc_id = ?"), {bill}), 120000);
    QVERIFY(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).storno(bill, QDate(2026, 3, 25)).ok());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM payment_orders WHERE invoice_doc_id = ?"), {bill}), 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment_order' AND action LIKE "
                                    "'Платежно нареждане към % EUR отпада със сторното на ФП %'")),
             1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("Няма наредени плащания за изпращане. Използвайте „Нареди“ в Задължения."));
    b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{700}, QStringLiteral("ДДС"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).id, 1);
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), QStringList{QStringLiteral("7.00")});
    const QString errors = schemaErrors(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(b.bank().pendingOrderCount(), 1);
    QCOMPARE(b.lastRecord().action, QStringLiteral("Създаден SEPA файл с 1 плащане от сметка BG80 BNBG 9661 1020 3456 78, "
                                                   "от тях 1 към бюджета"));
}

// Бета's invoice of 1 200,00 is ordered in full; before the file, it is paid or lowered. The file pays what is still
// owed, less what an earlier file sent, or drops the order; each change is told and recorded.
void TestBankPayments::exportPaysWhatIsOwed_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("amounts"); // of the file, the budget payment of 7,00 last
    QTest::addColumn<qint64>("left");         // the order's amount after the export; 0: dropped
    QTest::addColumn<QString>("note");
    const QString order = QStringLiteral("Нареждането към Бета АД по ФП 1 за 1\u00A0200,00 EUR");
    QTest::newRow("paid in cash") << "paid" << QStringList{QStringLiteral("7.00")} << qint64(0)
                                  << order + QStringLiteral(" отпада: задължението вече е платено.");
    QTest::newRow("a credit note of 200,00") << "credit" << QStringList{QStringLiteral("1000.00"), QStringLiteral("7.00")}
                                             << qint64(100000)
                                             << order + QStringLiteral(" е намалено на 1\u00A0000,00 EUR: толкова остава дължимо.");
    QTest::newRow("credited in full") << "wholecredit" << QStringList{QStringLiteral("7.00")} << qint64(0)
                                      << order + QStringLiteral(" отпада: задължението е кредитирано изцяло.");
    QTest::newRow("500,00 paid") << "part" << QStringList{QStringLiteral("700.00"), QStringLiteral("7.00")} << qint64(70000)
                                 << order + QStringLiteral(" е намалено на 700,00 EUR: толкова остава дължимо.");
    // An order of 1 200,00 already sent and not yet on a statement covers the whole invoice.
    QTest::newRow("an order sent before") << "sent" << QStringList{QStringLiteral("7.00")} << qint64(0)
                                          << order + QStringLiteral(" отпада: задължението е покрито от плащане, вече "
                                                                    "изпратено към банката.");
    QTest::newRow("still owed") << "" << QStringList{QStringLiteral("1200.00"), QStringLiteral("7.00")} << qint64(120000)
                                << QString();
}

void TestBankPayments::exportPaysWhatIsOwed()
{
    QFETCH(QString, before);
    QFETCH(QStringList, amounts);
    QFETCH(qint64, left);
    QFETCH(QString, note);
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    const OpResult ordered = b.bank().orderPayment(PaymentBooks::docKey(bill));
    QVERIFY(ordered.ok());
    if (before == QLatin1String("paid"))
        b.payBill(bill, 120000);
    else if (before == QLatin1String("part"))
        b.payBill(bill, 50000);
    else if (before == QLatin1String("credit"))
        b.invoice(QStringLiteral("КИ"), DocKind::Buy, b.beta, QDate(2026, 3, 6), -20000, 0, {}, bill);
    else if (before == QLatin1String("wholecredit")) {
        const qint64 note =
            b.invoice(QStringLiteral("КИ"), DocKind::Buy, b.beta, QDate(2026, 3, 6), -120000, 0, {}, 0, false);
        b.db->exec(QStringLiteral("UPDATE documents SET storno_of = ? WHERE id = ?"), {bill, note});
        b.post(note);
        QVERIFY(b.settlements().item(PaymentBooks::docKey(bill))->reversed);
    }
    else if (before == QLatin1String("sent"))
        b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, exported_at) "
                                  "VALUES (?, 120000, '2026-03-05T10:00:00')"),
                   {bill});
    b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{700}, QStringLiteral("ДДС"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    QStringList notes;
    const OpResult r = b.bank().exportSepa(path, Execution, 0, &notes);
    QCOMPARE(r.error, QString());
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), amounts);
    QCOMPARE(notes, note.isEmpty() ? QStringList() : QStringList{note});
    QCOMPARE(b.count(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM payment_orders WHERE id = ?"),
                     {ordered.id}),
             int(left));
    QCOMPARE(b.bank().pendingOrderCount(), 0);
    if (!note.isEmpty())
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment_order' AND "
                                        "entity_id = ? AND action = ?"),
                         {ordered.id, note}),
                 1);

    // Alone, an order of an item that owes nothing stops the file and goes.
    if (left == 0) {
        const OpResult again = b.bank().orderPayment(PaymentBooks::docKey(bill));
        QVERIFY(!again.ok());
        b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents) VALUES (?, 5000)"), {bill});
        const QString second = dir.filePath(QStringLiteral("b.xml"));
        const OpResult none = b.bank().exportSepa(second, Execution, 0);
        QCOMPARE(none.error, QStringLiteral("Няма плащания за изпращане. ") + QString(note).replace(
                                 QStringLiteral("1\u00A0200,00"), QStringLiteral("50,00")));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(b.bank().pendingOrderCount(), 0);
    }
}

// ФП 1 of 1 200,00 ordered and then paid in cash: an export of that order alone drops it on its own. When that
// write fails the order stays, and the refusal says so instead of telling it dropped.
void TestBankPayments::exportKeepsWhatItCannotDrop()
{
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    QVERIFY(b.bank().orderPayment(PaymentBooks::docKey(bill)).ok());
    b.payBill(bill, 120000);
    // The export's own transaction runs while its file is named in placed_files; the write of the drop after it
    // fails.
    b.db->exec(QStringLiteral("CREATE TEMP TRIGGER keep_orders BEFORE DELETE ON main.payment_orders "
                              "WHEN NOT EXISTS (SELECT 1 FROM main.placed_files) "
                              "BEGIN SELECT RAISE(ABORT, 'Грешка на диска.'); END"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    const int audits = b.audits();
    const QString order = QStringLiteral("Нареждането към Бета АД по ФП 1 за 1\u00A0200,00 EUR");
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("Няма плащания за изпращане. ") + order
                 + QStringLiteral(" остава, макар че задължението вече е платено. Нищо не е записано. Грешка на диска."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.bank().pendingOrderCount(), 1);
    QCOMPARE(b.audits(), audits);

    b.db->exec(QStringLiteral("DROP TRIGGER temp.keep_orders"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("Няма плащания за изпращане. ") + order + QStringLiteral(" отпада: задължението вече е платено."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.bank().pendingOrderCount(), 0);
    QCOMPARE(b.audits(), audits + 1);
}

// Бета's invoice of 1 200,00 has an order of 1 000,00 in a file of 05.03 that no statement shows yet, and 150,00 paid
// beside it. A bank payment since the file may be that order's; money paid otherwise, or before the file, is not:
// 1 200,00 - 1 000,00 - 150,00 = 50,00 are ordered, and an order of 200,00 waiting is lowered to them.
void TestBankPayments::paidBesideASentOrder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("postedAt");
    QTest::addColumn<qint64>("ordered");
    const QString after = QStringLiteral("2026-03-06T09:00:00");
    // ФП 1 200,00, 1 000,00 sent on 05.03, 150,00 paid: beside the order 50,00 are left to order, as the order's
    // payment 200,00.
    QTest::newRow("in cash after the file") << "РКО" << int(DocKind::Cash) << "501" << after << qint64(5000);
    QTest::newRow("set off after the file") << "МО" << int(DocKind::Order) << "411" << after << qint64(5000);
    QTest::newRow("in cash before the file") << "РКО" << int(DocKind::Cash) << "501" << "2026-03-04T09:00:00"
                                             << qint64(5000);
    QTest::newRow("by the bank after the file") << "БИ" << int(DocKind::Bank) << "503" << after << qint64(20000);
    QTest::newRow("by the bank booked by hand after the file") << "МО" << int(DocKind::Order) << "503" << after
                                                               << qint64(20000);
}

void TestBankPayments::paidBesideASentOrder()
{
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(QString, credit);
    QFETCH(QString, postedAt);
    QFETCH(qint64, ordered);
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, exported_at) "
                              "VALUES (?, 100000, '2026-03-05T10:00:00')"),
               {bill});
    Document paid;
    paid.typeCode = type;
    paid.kind = DocKind(kind);
    paid.date = QDate(2026, 3, 6);
    paid.lines = {PaymentBooks::line(QStringLiteral("401"), credit, 15000)};
    const qint64 id = b.repo().insertDraft(paid);
    SettlementInput in;
    in.key = PaymentBooks::docKey(bill);
    in.amount = Money{15000};
    b.settlements().replaceForDraft(id, {in});
    b.post(id);
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = ? WHERE id = ?"), {postedAt, id});

    const OpResult r = b.bank().orderPayment(PaymentBooks::docKey(bill));
    QCOMPARE(r.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ?"), {r.id}), int(ordered));
    b.db->exec(QStringLiteral("UPDATE payment_orders SET amount_cents = 20000 WHERE id = ?"), {r.id});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error, QString());
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), QStringList{Money{ordered}.toPlainString()});
}

// Бета's invoice of 1 200,00 is ordered in full; a statement imported since is left a draft for review, paying it
// in full or in part. The draft may be this very payment, or be deleted: the order waits, told and unchanged, while
// the budget payment goes; once the draft is deleted the next file pays the order whole.
void TestBankPayments::exportHoldsWhatADraftPays_data()
{
    QTest::addColumn<qint64>("draft");
    QTest::newRow("in full") << qint64(120000);
    QTest::newRow("500,00 of it") << qint64(50000);
}

void TestBankPayments::exportHoldsWhatADraftPays()
{
    QFETCH(qint64, draft);
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    const OpResult ordered = b.bank().orderPayment(PaymentBooks::docKey(bill));
    QVERIFY(ordered.ok());
    b.payBill(bill, draft, false);
    const qint64 draftId = b.count(QStringLiteral("SELECT MAX(id) FROM documents WHERE status = 'draft'"));
    b.cash().orderBudgetPayment(QStringLiteral("tax"), Money{700}, QStringLiteral("ДДС"));
    const int records = b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment_order' AND "
                                                  "entity_id = ?"),
                                   {ordered.id});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    QStringList notes;
    QCOMPARE(b.bank().exportSepa(path, Execution, 0, &notes).error, QString());
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("InstdAmt")), QStringList{QStringLiteral("7.00")});
    QCOMPARE(notes, QStringList{QStringLiteral("Нареждането към Бета АД по ФП 1 за 1\u00A0200,00 EUR чака: по ФП 1 има "
                                               "плащане в чернова. Осчетоводете или изтрийте черновата.")});
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ? AND exported_at IS NULL"),
                     {ordered.id}),
             120000);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment_order' AND entity_id = ?"),
                     {ordered.id}),
             records);
    QCOMPARE(b.bank().pendingOrderCount(), 1);

    // Alone, it stops the file and stays.
    const QString second = dir.filePath(QStringLiteral("sepa2.xml"));
    QCOMPARE(b.bank().exportSepa(second, Execution, 0).error,
             QStringLiteral("Няма плащания за изпращане. Нареждането към Бета АД по ФП 1 за 1\u00A0200,00 EUR чака: по ФП 1 "
                            "има плащане в чернова. Осчетоводете или изтрийте черновата."));
    QVERIFY(!QFile::exists(second));

    b.db->exec(QStringLiteral("DELETE FROM settlements WHERE payment_doc_id = ?"), {draftId});
    QCOMPARE(b.bank().exportSepa(second, Execution, 0).error, QString());
    QCOMPARE(xmlTexts(readAll(second), QStringLiteral("InstdAmt")), QStringList{QStringLiteral("1200.00")});
    QCOMPARE(b.bank().pendingOrderCount(), 0);
}

// ФП 12 of 1 200,00 has an order in a file of 05.03; a statement of 06.03 books one movement to ФП 13 and the
// credit over it is set off onto ФП 12 on 07.03, or the movement pays both. A movement of another amount than the
// order is paid beside it; one of the order's amount is its execution, which reached ФП 12 only in part.
void TestBankPayments::setOffBesideASentOrder_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("moved");  // the statement's movement to Бета
    QTest::addColumn<qint64>("other");  // ФП 13
    QTest::addColumn<bool>("setOff");   // the movement overpays ФП 13 and its credit is set off, or pays both
    QTest::addColumn<qint64>("ordered"); // 0: refused, the sent order covers the rest
    // 1 000,00 sent; 500,00 pay ФП 13 of 400,00 and 100,00 are set off: 1 200,00 - 1 000,00 - 100,00 = 100,00.
    QTest::newRow("a credit of another payment") << qint64(100000) << qint64(50000) << qint64(40000) << true
                                                 << qint64(10000);
    // 1 200,00 sent and executed: 300,00 to ФП 13 and 900,00 set off onto ФП 12, which owes 300,00.
    QTest::newRow("a credit of the order's own execution") << qint64(120000) << qint64(120000) << qint64(30000)
                                                           << true << qint64(30000);
    QTest::newRow("the order's execution paying two bills") << qint64(120000) << qint64(120000) << qint64(30000)
                                                            << false << qint64(30000);
    // 1 000,00 still waits at the bank beside the 900,00 set off: ФП 12 will have 1 900,00 for 1 200,00.
    QTest::newRow("a credit beside an order still waiting") << qint64(100000) << qint64(120000) << qint64(30000)
                                                            << true << qint64(0);
}

void TestBankPayments::setOffBesideASentOrder()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, moved);
    QFETCH(qint64, other);
    QFETCH(bool, setOff);
    QFETCH(qint64, ordered);
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 120000);
    const qint64 otherBill = b.bill(b.beta, other);
    b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, exported_at) "
                              "VALUES (?, ?, '2026-03-05T10:00:00')"),
               {bill, sent});
    SettlementInput in;
    in.key = PaymentBooks::docKey(otherBill);
    in.amount = Money{setOff ? moved : other};
    in.excess = setOff;
    QList<SettlementInput> rows{in};
    if (!setOff) {
        in.key = PaymentBooks::docKey(bill);
        in.amount = Money{moved - other};
        rows << in;
    }
    const qint64 paid =
        b.payment(QDate(2026, 3, 6), {PaymentBooks::line(QStringLiteral("401"), QStringLiteral("503"), moved)}, rows);
    b.db->exec(QStringLiteral("UPDATE documents SET posted_at = '2026-03-06T09:00:00' WHERE id = ?"), {paid});
    if (setOff) {
        QCOMPARE(b.receivables()
                     .setOff(PaymentBooks::docKey(otherBill), PaymentBooks::docKey(bill), QDate(2026, 3, 7))
                     .error,
                 QString());
    }
    QCOMPARE(b.count(QStringLiteral("SELECT SUM(amount_cents) FROM settlements WHERE invoice_doc_id = ?"), {bill}),
             int(std::min<qint64>(moved - other, 120000)));

    const OpResult r = b.bank().orderPayment(PaymentBooks::docKey(bill));
    if (ordered == 0) {
        QCOMPARE(r.error, QStringLiteral("Задължението е покрито от плащане, вече изпратено към банката."));
        return;
    }
    QCOMPARE(r.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ?"), {r.id}), int(ordered));
}

// The order pays the payee and IBAN it was made and approved for: a card changed since changes no file. An order
// made before the payee was kept pays the card as it is now.
void TestBankPayments::exportPaysTheApprovedAccount()
{
    PaymentBooks b;
    QVERIFY(b.receivables().setApproval(2, std::nullopt).ok());
    // 1 000,00 + 20 % VAT = 1 200,00.
    const qint64 bill = b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 2), 100000, 20000);
    const qint64 order = b.bank().orderPayment(PaymentBooks::docKey(bill)).id;
    QVERIFY(order > 0);
    QCOMPARE(b.count(QStringLiteral("SELECT amount_cents FROM payment_orders WHERE id = ?"), {order}), 120000);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT payee_name || ' ' || payee_iban FROM payment_orders WHERE id = ?"),
                          {order}).toString(),
             QStringLiteral("Бета АД ") + PaymentBooks::BetaIban);
    QCOMPARE(b.receivables(QStringLiteral("boris")).approve(order).error, QString());
    QCOMPARE(b.receivables(QStringLiteral("vera")).approve(order).error, QString());
    QVERIFY(b.receivables().isApproved(order));

    // After both approvals the card names another account and another name.
    const QString other = QStringLiteral("BG34UNCR70001524318762");
    b.db->exec(QStringLiteral("UPDATE partners SET iban = ?, name = 'Бета Инвест АД' WHERE id = ?"), {other, b.beta});
    // An order of an opening item of 250,00, made before the payee was kept.
    const qint64 item = b.openItem(b.beta, QStringLiteral("401"), QStringLiteral("77"), QStringLiteral("2025-12-01"),
                                   QStringLiteral("2026-01-01"), 25000);
    const qint64 older = b.bank().orderPayment(QStringLiteral("item:%1").arg(item)).id;
    QVERIFY(older > order);
    b.db->exec(QStringLiteral("UPDATE payment_orders SET payee_name = NULL, payee_iban = NULL WHERE id = ?"), {older});
    QCOMPARE(b.receivables(QStringLiteral("boris")).approve(older).error, QString());
    QCOMPARE(b.receivables(QStringLiteral("vera")).approve(older).error, QString());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    const OpResult r = b.bank().exportSepa(path, Execution, 0);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.id, 2);
    const QByteArray xml = readAll(path);
    const QString errors = schemaErrors(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(xmlTexts(xml, QStringLiteral("EndToEndId")),
             (QStringList{QStringLiteral("TUVEL-PO-%1").arg(order), QStringLiteral("TUVEL-PO-%1").arg(older)}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("InstdAmt")), (QStringList{QStringLiteral("1200.00"), QStringLiteral("250.00")}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("CdtrAcct/Id/IBAN")), (QStringList{PaymentBooks::BetaIban, other}));
    QCOMPARE(xmlTexts(xml, QStringLiteral("Cdtr/Nm")),
             (QStringList{QStringLiteral("Бета АД"), QStringLiteral("Бета Инвест АД")}));
    // 1 200,00 + 250,00
    QCOMPARE(xmlTexts(xml, QStringLiteral("GrpHdr/CtrlSum")), QStringList{QStringLiteral("1450.00")});
    QCOMPARE(b.bank().pendingOrderCount(), 0);
}

void TestBankPayments::exportRefusals()
{
    PaymentBooks b;
    const qint64 bill = b.bill(b.beta, 10000);
    QVERIFY(b.bank().orderPayment(PaymentBooks::docKey(bill)).ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sepa.xml"));
    const QString noAccount = QStringLiteral("Няма банкова сметка с валиден IBAN. Добавете я в „Банка и каса › Сметки и каси“.");
    const qint64 till = b.count(QStringLiteral("SELECT id FROM cash_accounts WHERE kind = 'cash'"));

    // A file that cannot be written leaves everything pending.
    const QString bad = dir.filePath(QStringLiteral("missing/sepa.xml"));
    QCOMPARE(b.bank().exportSepa(bad, Execution, 0).error, QStringLiteral("Файлът %1 не може да бъде записан: папката не съществува.").arg(bad));
    QCOMPARE(b.bank().pendingOrderCount(), 1);
    if (till > 0)
        QCOMPARE(b.bank().exportSepa(path, Execution, till).error, noAccount);
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET currency = 'USD' WHERE id = ?"), {b.bankId});
    QCOMPARE(b.bank().exportSepa(path, Execution, b.bankId).error,
             QStringLiteral("SEPA файлът е в евро, а сметка „Основна сметка“ е в USD."));
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET currency = 'EUR', iban = 'BG00BNBG96611020345678' WHERE id = ?"),
               {b.bankId});
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error, noAccount);
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET iban = ? WHERE id = ?"), {PaymentBooks::OwnIban, b.bankId});

    // The supplier's IBAN was cleared after an order that pays the card (made before the payee was kept): no file
    // the bank would refuse.
    b.db->exec(QStringLiteral("UPDATE payment_orders SET payee_name = NULL, payee_iban = NULL"));
    b.db->exec(QStringLiteral("UPDATE partners SET iban = NULL WHERE id = ?"), {b.beta});
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("Липсва валиден IBAN на Бета АД. Добавете го в Номенклатури › Контрагенти."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.bank().pendingOrderCount(), 1);
    // Or moved to a bank outside SEPA, which a credit transfer of the file does not reach: the order waits, told,
    // until it is paid otherwise.
    b.db->exec(QStringLiteral("UPDATE partners SET iban = 'TR330006100519786457841326' WHERE id = ?"), {b.beta});
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
             QStringLiteral("Няма плащания за изпращане. Нареждането към Бета АД по ФП 1 за 100,00 EUR чака: IBAN TR33 "
                            "0006 1005 1978 6457 8413 26 на Бета АД е извън зоната SEPA: платете с международен превод."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(b.bank().pendingOrderCount(), 1);
    b.db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {PaymentBooks::BetaIban, b.beta});

    // A BIC kept before it was checked, with a Cyrillic letter or a blank, would have the bank refuse the whole
    // file: nothing is written and the order waits.
    for (const QString &bic : {QStringLiteral("UNCRВGSF"), QStringLiteral("UNCR BGSF")}) {
        b.db->exec(QStringLiteral("UPDATE cash_accounts SET bic = ? WHERE id = ?"), {bic, b.bankId});
        QCOMPARE(b.bank().exportSepa(path, Execution, 0).error,
                 QStringLiteral("BIC „%1“ на сметка „Основна сметка“ е невалиден и банката ще отхвърли целия файл. "
                                "Поправете го в „Банка и каса › Сметки и каси“: 8 или 11 латински главни букви и цифри "
                                "без интервали.")
                     .arg(bic));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(b.bank().pendingOrderCount(), 1);
    }
    b.db->exec(QStringLiteral("UPDATE cash_accounts SET bic = 'UNCRBGSFXXX' WHERE id = ?"), {b.bankId});
    QCOMPARE(b.bank().exportSepa(path, Execution, 0).error, QString());
    const QString errors = schemaErrors(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(xmlTexts(readAll(path), QStringLiteral("DbtrAgt/FinInstnId/BIC")), QStringList{QStringLiteral("UNCRBGSFXXX")});
    QCOMPARE(b.bank().pendingOrderCount(), 0);

    const QString auditor = b.auditor();
    QCOMPARE(BankService(b.d(), auditor).exportSepa(path, Execution, 0).error, b.refusal(auditor, QStringLiteral("bank.enter")));
}

// The draft of an imported statement explains the whole gap; once posted, the ledger agrees by itself.
void TestBankPayments::reconcileWithDraftAndPosted()
{
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    QVERIFY(!b.bank().reconcile(QStringLiteral("503")).found);
    QCOMPARE(b.bank().reconcile(QStringLiteral("503")).closing, Money{});

    b.opening(QStringLiteral("503"), 2026, 0, 100000);
    const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                          "20.03.2026;150.00;Делта;;аванс\n"
                                          "20.03.2026;-20.00;;;такса\n")
                               .toUtf8();
    const OpResult imported = b.bank().importStatement(csv, QStringLiteral("march.csv"), 0);
    QCOMPARE(imported.error, QString());
    Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QVERIFY(r.found);
    QCOMPARE(r.accountCode, QStringLiteral("503"));
    QCOMPARE(r.statementDate, QDate(2026, 3, 20));
    QCOMPARE(r.fileName, QStringLiteral("march.csv"));
    QCOMPARE(r.closing, Money{113000}); // 1000.00 + 150.00 - 20.00
    QCOMPARE(r.booked, Money{100000});
    QCOMPARE(r.draft, Money{13000});
    QCOMPARE(r.closing - r.booked - r.draft, Money{});

    b.post(imported.id);
    r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.booked, Money{113000});
    QCOMPARE(r.draft, Money{});
}

// A posted statement, then a later one whose draft is deleted: the reconciliation and the month's checklist take
// the posted one, as if the second had never been imported.
void TestBankPayments::reconcileLeavesADeletedDraftOut()
{
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    b.opening(QStringLiteral("503"), 2026, 0, 100000);
    const OpResult first = b.bank().importStatement(QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                                                   "20.03.2026;150.00;Делта;;аванс\n"
                                                                   "20.03.2026;-20.00;;;такса\n")
                                                        .toUtf8(),
                                                    QStringLiteral("first.csv"), 0);
    QCOMPARE(first.error, QString());
    b.post(first.id);
    const OpResult second = b.bank().importStatement(
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n21.03.2026;-25.00;;;такса\n").toUtf8(),
        QStringLiteral("second.csv"), 0);
    QCOMPARE(second.error, QString());
    QCOMPARE(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).deleteDraft(second.id).error, QString());

    // 1 000,00 + 150,00 − 20,00 = 1 130,00 on the statement and in the books.
    const Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QVERIFY(r.found);
    QCOMPARE(r.fileName, QStringLiteral("first.csv"));
    QCOMPARE(r.statementDate, QDate(2026, 3, 20));
    QCOMPARE(r.closing, Money{113000});
    QCOMPARE(r.booked, Money{113000});
    QCOMPARE(r.draft, Money{});
    QCOMPARE(r.closing - r.booked - r.draft, Money{});
    for (const int month : {3, 4}) {
        const ClosingChecklist list = ClosingService{b.d(), PaymentBooks::Actor}.checklist(2026, month);
        const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
            return c.title == QStringLiteral("Банково равнение · сметка 503");
        });
        QVERIFY(check != list.checks.cend());
        QCOMPARE(check->state, ClosingCheck::Ok);
        QCOMPARE(check->detail, QStringLiteral("Равнено с извлечение %1 ✓").arg(r.statementRef));
    }
}

// A posted statement that was stornoed is no statement of the account: neither the reconciliation nor the closing
// of the next statement without a balance of its own starts from it.
void TestBankPayments::reconcileLeavesAStornoedStatementOut()
{
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    b.opening(QStringLiteral("503"), 2026, 0, 1000000);
    const OpResult wrong = b.bank().importStatement(QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                                                   "05.04.2026;600.00;Делта;;аванс\n"
                                                                   "05.04.2026;-50.00;;;такса\n")
                                                        .toUtf8(),
                                                    QStringLiteral("wrong.csv"), 0);
    QCOMPARE(wrong.error, QString());
    b.post(wrong.id);
    QCOMPARE(DocumentService(b.d(), PaymentBooks::Actor, PostingAccounts{}).storno(wrong.id, QDate(2026, 4, 5)).error,
             QString());
    QVERIFY(!b.bank().reconcile(QStringLiteral("503")).found);

    // 10 000,00 in the books after the storno, + 100,00 = 10 100,00; not 10 550,00 + 100,00.
    const OpResult next = b.bank().importStatement(
        QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n10.04.2026;100.00;Делта;;аванс\n").toUtf8(),
        QStringLiteral("next.csv"), 0);
    QCOMPARE(next.error, QString());
    b.post(next.id);
    const Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QVERIFY(r.found);
    QCOMPARE(r.fileName, QStringLiteral("next.csv"));
    QCOMPARE(r.closing, Money{1010000});
    QCOMPARE(r.booked, Money{1010000});
    QCOMPARE(r.draft, Money{});
}

// A statement of several days is one document of its last day, and each movement pays on its own day: late interest
// on what is left runs from the day the money came, not from the statement's date.
void TestBankPayments::lateInterestToTheMovementsDay()
{
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    for (const char *key : {"interest.late_rate=10", "interest.day_basis=365"}) {
        const QString entry = QString::fromLatin1(key);
        b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES (?, '2026-01-01', ?)"),
                   {entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1)});
    }
    const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
    const qint64 invoice = b.sale(alfa, QDate(2026, 2, 1), 100000, 0, QDate(2026, 2, 10));
    const QString number =
        b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {invoice}).toString();
    const OpResult imported = b.bank().importStatement(QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                                                      "26.02.2026;600.00;Алфа ЕООД;;ф-ра %1\n"
                                                                      "05.03.2026;-5.00;;;такса\n")
                                                           .arg(number)
                                                           .toUtf8(),
                                                       QStringLiteral("feb.csv"), 0);
    QCOMPARE(imported.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {imported.id}).toString(),
             QStringLiteral("2026-03-05"));
    // The draft keeps the movement's day on its row, as a save of it again from the form does.
    const QList<SettlementInput> rows = SettlementService{b.d()}.forDocument(imported.id);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].paidOn, QDate(2026, 2, 26));
    b.post(imported.id);

    // 11.02–25.02 on 1 000,00: 1 000,00 × 15 × 10 % / 365 = 4,1095…; 26.02–31.03 on 400,00: 400,00 × 34 × 10 % / 365
    // = 3,7260…; together 7,8356… = 7,84. From the statement's 05.03 it would be 22 and 27 days: 8,99.
    QString problem;
    const QList<InterestLine> lines = b.receivables().interest(QDate(2026, 3, 31), 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].key, PaymentBooks::docKey(invoice));
    QCOMPARE(lines[0].from, QDate(2026, 2, 11));
    QCOMPARE(lines[0].days, 49);
    QCOMPARE(lines[0].base, Money{40000});
    QCOMPARE(lines[0].amount, Money{784});
}

// What a movement overpaid and is set off later onto another invoice was paid on the movement's day.
void TestBankPayments::lateInterestToTheDayOfASetOffCredit()
{
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    for (const char *key : {"interest.late_rate=10", "interest.day_basis=365"}) {
        const QString entry = QString::fromLatin1(key);
        b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES (?, '2026-01-01', ?)"),
                   {entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1)});
    }
    const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
    const qint64 paid = b.sale(alfa, QDate(2026, 2, 1), 60000, 0, QDate(2026, 2, 10));
    const qint64 other = b.sale(alfa, QDate(2026, 2, 1), 50000, 0, QDate(2026, 2, 10));
    const QString number = b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {paid}).toString();
    const OpResult imported = b.bank().importStatement(QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                                                      "26.02.2026;1000.00;Алфа ЕООД;;ф-ра %1\n"
                                                                      "05.03.2026;-5.00;;;такса\n")
                                                           .arg(number)
                                                           .toUtf8(),
                                                       QStringLiteral("feb.csv"), 0);
    QCOMPARE(imported.error, QString());
    b.post(imported.id);
    QCOMPARE(b.receivables().setOff(PaymentBooks::docKey(paid), PaymentBooks::docKey(other), QDate(2026, 3, 31)).error,
             QString());

    // The 400,00 over the first invoice pays the second on 26.02: 500,00 × 15 × 10 % / 365 = 2,0547… and
    // 100,00 × 34 × 10 % / 365 = 0,9315…, together 2,9863… = 2,99 (from 05.03 it would be 3,75).
    QString problem;
    const QList<InterestLine> lines = b.receivables().interest(QDate(2026, 3, 31), 0, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].key, PaymentBooks::docKey(other));
    QCOMPARE(lines[0].base, Money{10000});
    QCOMPARE(lines[0].amount, Money{299});
}

// Two statements that give no balance of their own (a CSV file without "Салдо", a camt.053 without Bal), the second
// imported while the first is a draft: each closes at the closing before it and its movements, so that once both
// are posted the account and the month are reconciled.
void TestBankPayments::statementsWithoutBalances_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    const auto csv = [](const char *day, const char *amount) {
        return QByteArray("Дата;Сума;Контрагент;IBAN;Основание\n") + day + ";" + amount + ";;;такса\n";
    };
    const auto camt = [](const char *id, const char *day, const char *amount) {
        return QByteArray("<?xml version=\"1.0\"?><Document><BkToCstmrStmt><Stmt><Id>") + id
               + "</Id><Acct><Id><IBAN>" + PaymentBooks::OwnIban.toLatin1()
               + "</IBAN></Id><Ccy>EUR</Ccy></Acct><Ntry><Amt Ccy=\"EUR\">" + amount
               + "</Amt><CdtDbtInd>DBIT</CdtDbtInd><BookgDt><Dt>" + day
               + "</Dt></BookgDt><NtryDtls><TxDtls><RmtInf><Ustrd>такса</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>"
                 "</Stmt></BkToCstmrStmt></Document>";
    };
    QTest::newRow("csv") << csv("29.03.2026", "-1.00") << csv("30.03.2026", "-2.00");
    QTest::newRow("camt.053") << camt("C-29", "2026-03-29", "1.00") << camt("C-30", "2026-03-30", "2.00");
}

void TestBankPayments::statementsWithoutBalances()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    b.opening(QStringLiteral("503"), 2026, 0, 2945110);
    const OpResult one = b.bank().importStatement(first, QStringLiteral("29.txt"), 0);
    QCOMPARE(one.error, QString());
    const OpResult two = b.bank().importStatement(second, QStringLiteral("30.txt"), 0);
    QCOMPARE(two.error, QString());
    // 29 451,10 in the books; 29 451,10 − 1,00 = 29 450,10 after the first, − 2,00 = 29 448,10 after the second.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(closing_cents, ' ') FROM (SELECT closing_cents FROM "
                                         "bank_statements ORDER BY id)"))
                 .toString(),
             QStringLiteral("2945010 2944810"));
    b.post(one.id);
    b.post(two.id);
    const Reconciliation r = b.bank().reconcile(QStringLiteral("503"));
    QCOMPARE(r.fileName, QStringLiteral("30.txt"));
    QCOMPARE(r.closing, Money{2944810});
    QCOMPARE(r.booked, Money{2944810});
    QCOMPARE(r.draft, Money{});
    const ClosingChecklist list = ClosingService{b.d(), PaymentBooks::Actor}.checklist(2026, 3);
    const auto check = std::find_if(list.checks.cbegin(), list.checks.cend(), [](const ClosingCheck &c) {
        return c.title == QStringLiteral("Банково равнение · сметка 503");
    });
    QVERIFY(check != list.checks.cend());
    QCOMPARE(check->state, ClosingCheck::Ok);
    QCOMPARE(check->detail, QStringLiteral("Равнено с извлечение %1 ✓").arg(r.statementRef));
}

// A CSV statement of a payment of 300,00 to Бета АД by ф-ра 5 and a fee of 2,00, with a column of the transfer's
// kind or of real marks beside the amount. Due either way: Дт 401 Кт 503 300,00 paying ФП 5 whole (300,00 open) and
// Дт 629 Кт 503 2,00, the fee as a cost.
void TestBankPayments::markColumnsOfACsvStatement_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("payment");  // the mark cell and the amount of the payment's row
    QTest::addColumn<QString>("fee");
    QTest::newRow("kind of transfer, signed") << "Тип" << "Кредитен превод;-300.00" << "Commission;-2.00";
    QTest::newRow("transaction type, signed") << "Transaction type" << "Card payment;-300.00" << "Charge;-2.00";
    QTest::newRow("marks, unsigned") << "Дт/Кт" << "Дт;300.00" << "Dr.;2.00";
    QTest::newRow("debit mark, signed") << "Дт/Кт" << "Дебит;-300.00" << "D;-2.00";
}

void TestBankPayments::markColumnsOfACsvStatement()
{
    QFETCH(QString, title);
    QFETCH(QString, payment);
    QFETCH(QString, fee);
    PaymentBooks b;
    PostingRuleService::insertDefaults(*b.db);
    const qint64 item = b.openItem(b.beta, QStringLiteral("401"), QStringLiteral("5"), QStringLiteral("2026-03-02"), {}, 30000);
    const QString file = QStringLiteral("Дата;%1;Сума;Контрагент;IBAN;Основание\n"
                                        "20.03.2026;%2;Бета АД;;Плащане по ф-ра 5\n"
                                        "20.03.2026;%3;;;Такса превод\n")
                             .arg(title, payment, fee);
    const OpResult r = b.bank().importStatement(file.toUtf8(), QStringLiteral("s.csv"), 0);
    QCOMPARE(r.error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(line, '; ') FROM (SELECT debit_code || '/' || credit_code "
                                         "|| ' ' || amount_cents || ' ' || COALESCE(partner_id, 0) AS line FROM entries "
                                         "WHERE document_id = ? ORDER BY line_no)"),
                          {r.id})
                 .toString(),
             QStringLiteral("401/503 30000 %1; 629/503 200 0").arg(b.beta));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(open_item_id || ' ' || amount_cents) FROM settlements "
                                         "WHERE payment_doc_id = ?"),
                          {r.id})
                 .toString(),
             QStringLiteral("%1 30000").arg(item));
}

QTEST_GUILESS_MAIN(TestBankPayments)
#include "tst_bankpayments.moc"
