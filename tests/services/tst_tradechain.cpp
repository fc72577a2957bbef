#include "tradebooks.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::trade;

// Documents made one from another bill one deal: only one of them carries its advances and invoices.
class TestTradeChain : public QObject {
    Q_OBJECT

    // Runs "label kind" (a new document of 10 × 50,00 at 20 %), "label kind from" (a conversion), "label advance
    // from" (200,00 without VAT), "label invoice from", "label credit invoice" (its whole credit note), "post label"
    // and "storno label", labelling what each makes; "set label status" sets a trade document's status; "move label
    // to" gives an invoice to another document, as a file from before the check may hold it.
    struct Chain : TradeBooks {
        QHash<QString, qint64> ids;

        OpResult run(const QString &step)
        {
            const QStringList w = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.first() == QLatin1String("post"))
                return service().post(ids.value(w.at(1)));
            if (w.first() == QLatin1String("storno"))
                return service().storno(ids.value(w.at(1)), Day);
            if (w.first() == QLatin1String("set"))
                return trade().setStatus(ids.value(w.at(1)), w.at(2));
            if (w.first() == QLatin1String("move")) {
                db->exec(QStringLiteral("UPDATE trade_invoices SET trade_doc_id = ? WHERE document_id = ?"),
                         {ids.value(w.at(2)), ids.value(w.at(1))});
                return OpResult{};
            }
            OpResult r;
            if (w.size() == 2)
                r = trade().save(doc(w.at(1), {tradeLine(QStringLiteral("Стол"), 10 * One, 50 * One)}));
            else if (w.at(1) == QLatin1String("advance"))
                r = trade().invoiceAdvance(ids.value(w.at(2)), Day, Money{20'000}, QString());
            else if (w.at(1) == QLatin1String("invoice"))
                r = trade().invoice(ids.value(w.at(2)), Day, QString());
            else if (w.at(1) == QLatin1String("credit"))
                r = service().creditNote(ids.value(w.at(2)), Day, QStringLiteral("Грешка"));
            else
                r = trade().convert(ids.value(w.at(2)), w.at(1), Day);
            if (r.ok())
                ids.insert(w.first(), r.id);
            return r;
        }
    };

private slots:
    void billedOnce_data()
    {
        QTest::addColumn<QString>("steps");   // each taken
        QTest::addColumn<QString>("last");    // the step checked
        QTest::addColumn<QString>("error");   // its refusal, or empty
        QTest::addColumn<qint64>("base");     // without VAT of the invoice it drafts
        QTest::addColumn<qint64>("vat");
        const QString sameDeal = QStringLiteral("Поръчка от клиент 1 и Проформа фактура 1 са за една и съща сделка, а "
                                                "по Проформа фактура 1 вече има %1. Фактурирайте по Проформа фактура 1, "
                                                "за да не фактурирате стоките два пъти.");
        const QString converted = QStringLiteral("По Проформа фактура 1 вече има %1. Фактурирайте по Проформа фактура "
                                                 "1, без да създавате от нея друг документ.");
        QTest::newRow("order from a proforma with a posted advance")
            << "P proforma; A advance P; post A" << "O sales_order P" << converted.arg("авансова фактура ФА 1")
            << qint64(0) << qint64(0);
        QTest::newRow("order from a proforma with a draft invoice")
            << "P proforma; F invoice P" << "O sales_order P" << converted.arg("фактура ФА (чернова)") << qint64(0)
            << qint64(0);
        QTest::newRow("order from a proforma whose advance is reversed")
            << "P proforma; A advance P; post A; storno A" << "O sales_order P" << "" << qint64(0) << qint64(0);
        // The order made first, the advance on the proforma: the order's invoice would bill 500,00 + 100,00 beside
        // the advance of 200,00 + 40,00.
        QTest::newRow("invoice of the order beside the proforma's advance")
            << "P proforma; O sales_order P; A advance P; post A" << "F invoice O" << sameDeal.arg("авансова фактура ФА 1")
            << qint64(0) << qint64(0);
        QTest::newRow("advance of the order beside the proforma's")
            << "P proforma; O sales_order P; A advance P; post A" << "B advance O" << sameDeal.arg("авансова фактура ФА 1")
            << qint64(0) << qint64(0);
        // The proforma bills with its advance taken off: 500,00 − 200,00 = 300,00, VAT 20 % 60,00.
        QTest::newRow("invoice of the proforma that has the advance")
            << "P proforma; O sales_order P; A advance P; post A" << "F invoice P" << "" << qint64(30'000)
            << qint64(6'000);
        // Two made from one quote: the second bills the same goods.
        QTest::newRow("sibling of a proforma invoiced")
            << "Q quote; P proforma Q; O sales_order Q; F invoice P" << "G invoice O"
            << sameDeal.arg("фактура ФА (чернова)") << qint64(0) << qint64(0);
        QTest::newRow("proforma beside the order made from it two deep")
            << "Q quote; P proforma Q; O sales_order P; A advance O" << "F invoice P"
            << "Проформа фактура 1 и Поръчка от клиент 1 са за една и съща сделка, а по Поръчка от клиент 1 вече има "
               "авансова фактура ФА (чернова). Фактурирайте по Поръчка от клиент 1, за да не фактурирате стоките два "
               "пъти."
            << qint64(0) << qint64(0);
        QTest::newRow("quote to a proforma and to an order, nothing invoiced")
            << "Q quote; P proforma Q; O sales_order Q" << "F invoice O" << "" << qint64(50'000) << qint64(10'000);
        // A file from before the check, the proforma and the order each with an advance: each bills on with its
        // own taken off, 500,00 − 200,00.
        QTest::newRow("an older file's order with an advance of its own")
            << "P proforma; O sales_order P; A advance P; post A; B advance P; post B; move B O" << "F invoice O" << ""
            << qint64(30'000) << qint64(6'000);
        QTest::newRow("an older file's proforma with an advance of its own")
            << "P proforma; O sales_order P; A advance P; post A; B advance P; post B; move B O" << "F invoice P" << ""
            << qint64(30'000) << qint64(6'000);
        // The proforma's invoice reversed gives its goods back to the deal.
        QTest::newRow("order after the proforma's invoice is reversed")
            << "P proforma; O sales_order P; F invoice P; post F; storno F" << "G invoice O" << "" << qint64(50'000)
            << qint64(10'000);
        // One quote makes one order, by way of its proforma too.
        const QString secondOrder =
            QStringLiteral("От %1 вече е създадена поръчка от клиент 1. Анулирайте я, за да създадете нова.");
        QTest::newRow("second order of a quote whose proforma made one")
            << "Q quote; P proforma Q; O sales_order P" << "S sales_order Q" << secondOrder.arg("Проформа фактура 1")
            << qint64(0) << qint64(0);
        QTest::newRow("order of a proforma whose quote made one")
            << "Q quote; O sales_order Q; P proforma Q" << "S sales_order P" << secondOrder.arg("Оферта 1") << qint64(0)
            << qint64(0);
        QTest::newRow("second order after the first is cancelled")
            << "Q quote; P proforma Q; O sales_order P; set O cancelled" << "S sales_order Q" << "" << qint64(0)
            << qint64(0);
    }

    // The storno of a whole credit note brings its invoice back to its trade document: not to a cancelled one, nor
    // beside an invoice of another document of the deal billed since.
    void restoredOnce_data()
    {
        QTest::addColumn<QString>("steps"); // each taken, then the storno of K
        QTest::addColumn<QString>("error"); // its refusal, or empty
        const QString billed = QStringLiteral("Q quote; O sales_order Q; F invoice O; post F; K credit F");
        const QString advanced = QStringLiteral("Q quote; O sales_order Q; A advance O; post A; K credit A");
        const QString sibling = QStringLiteral("; set O cancelled; S sales_order Q; G invoice S; post G");
        const QString cancelled = QStringLiteral("Кредитното известие КИ 2 не може да бъде сторнирано: то връща %1 по "
                                                 "поръчка от клиент 1, която е анулирана, а в такъв документ "
                                                 "фактура не се връща.");
        QTest::newRow("invoice to a cancelled order") << billed + "; set O cancelled" << cancelled.arg("ФА 1");
        QTest::newRow("invoice to a declined order")
            << billed + "; set O declined"
            << "Кредитното известие КИ 2 не може да бъде сторнирано: то връща ФА 1 по поръчка от клиент 1, която е "
               "отказана, а в такъв документ фактура не се връща.";
        // The deal billed again from the quote's second order: ФА 1 back would bill 1 000,00 for 500,00.
        QTest::newRow("invoice to a cancelled order, its sibling billed") << billed + sibling << cancelled.arg("ФА 1");
        QTest::newRow("invoice to an order opened again, its sibling billed")
            << billed + sibling + "; set O open"
            << "Кредитното известие КИ 2 не може да бъде сторнирано: то връща ФА 1, а поръчка от клиент 2 е за "
               "същата сделка и по нея вече има фактура ФА 3. Първо сторнирайте или изтрийте ФА 3.";
        QTest::newRow("invoice to an order opened again, its sibling's advance posted")
            << billed + "; set O cancelled; S sales_order Q; B advance S; post B; set O open"
            << "Кредитното известие КИ 2 не може да бъде сторнирано: то връща ФА 1, а поръчка от клиент 2 е за "
               "същата сделка и по нея вече има авансова фактура ФА 3. Първо сторнирайте или изтрийте ФА 3.";
        QTest::newRow("invoice to an order opened again, its sibling's invoice a draft")
            << billed + "; set O cancelled; S sales_order Q; G invoice S; set O open"
            << "Кредитното известие КИ 2 не може да бъде сторнирано: то връща ФА 1, а поръчка от клиент 2 е за "
               "същата сделка и по нея вече има фактура ФА (чернова). Първо сторнирайте или изтрийте ФА (чернова).";
        // The advance of 200,00 + 40,00 back on 412 for a cancelled order.
        QTest::newRow("advance to a cancelled order")
            << advanced + "; set O cancelled" << cancelled.arg("авансовата фактура ФА 1");
        QTest::newRow("advance to an order opened again, its sibling billed")
            << advanced + sibling + "; set O open"
            << "Кредитното известие КИ 2 не може да бъде сторнирано: то връща авансовата фактура ФА 1, а поръчка от "
               "клиент 2 е за същата сделка и по нея вече има фактура ФА 3. Първо сторнирайте или изтрийте ФА 3.";
        QTest::newRow("invoice to its open order, nothing else billed") << billed << "";
        QTest::newRow("advance to its open order, nothing else billed") << advanced << "";
        QTest::newRow("invoice to an order opened again, its sibling unbilled")
            << billed + "; set O cancelled; S sales_order Q; set O open" << "";
    }

    void restoredOnce()
    {
        QFETCH(QString, steps);
        QFETCH(QString, error);
        Chain b;
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            const OpResult r = b.run(step);
            QVERIFY2(r.ok(), qPrintable(step + QStringLiteral(" → ") + r.error));
        }
        const QString before = snapshot(b.d());
        const OpResult r = b.run(QStringLiteral("storno K"));
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            QCOMPARE(snapshot(b.d()), before);
            return;
        }
        // Back stands what the credit note took: 500,00 + 100,00 of ФА 1 owed on 411, or the advance's 200,00 + 40,00
        // owed with its 200,00 on 412.
        const bool advance = b.ids.contains(QStringLiteral("A"));
        QCOMPARE(b.balance(QStringLiteral("411")), advance ? qint64(24'000) : qint64(60'000));
        QCOMPARE(b.balance(QStringLiteral("412")), advance ? qint64(-20'000) : qint64(0));
    }

    void billedOnce()
    {
        QFETCH(QString, steps);
        QFETCH(QString, last);
        QFETCH(QString, error);
        QFETCH(qint64, base);
        QFETCH(qint64, vat);
        Chain b;
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            const OpResult r = b.run(step);
            QVERIFY2(r.ok(), qPrintable(step + QStringLiteral(" → ") + r.error));
        }
        const QString before = snapshot(b.d());
        const OpResult r = b.run(last);
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            QCOMPARE(snapshot(b.d()), before);
            return;
        }
        if (base == 0)
            return;
        QSqlQuery d = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                 {r.id});
        QVERIFY(d.next());
        QCOMPARE(d.value(0).toLongLong(), base);
        QCOMPARE(d.value(1).toLongLong(), vat);
    }
};

QTEST_GUILESS_MAIN(TestTradeChain)
#include "tst_tradechain.moc"
