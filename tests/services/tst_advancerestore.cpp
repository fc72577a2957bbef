#include "tradebooks.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::trade;

namespace {
// The text with each "{key}" standing for the reference of the document of that key.
QString named(const Database &db, QString text, const QHash<QString, qint64> &ids)
{
    const DocumentRepository repository(db);
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), repository.reference(it.value()));
    return text;
}
} // namespace

// An order of 4 × 500,00 = 2 000,00 at 20 %, its advance of 500,00 + 100,00 and its final invoice, taken back and
// brought back by whole credit notes, their stornos and stornos.
class TestAdvanceRestore : public QObject {
    Q_OBJECT

    struct Books : TradeBooks {
        qint64 order = saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 4 * One, 500 * One)});
        QHash<QString, qint64> ids; // A the advance, F the final invoice, nA nF their notes, sA the advance's storno

        // One step: "A" and "F" are made and posted; "nA", "nF" credit them wholly, "sA" stornoes the advance and
        // "back nA", "back nF" storno the notes; "lA" credits the advance's 500,00 + 100,00 by a note of lines, "l200"
        // credits 200,00 + 40,00 of it, "dA" raises it by a debit note of 100,00 + 20,00, and "back lA", "back l200",
        // "back dA" storno those notes, "cdA" copies dA as the journal clones and posts the copy. "H" bills 2 of the 4 units, its deduction taken out, "HT" with them a line of
        // transport of 100,00 the order does not hold; "P" bills 2 units, its deduction lowered to 300,00, "P550" to
        // 550,00; "G" bills the rest with its deduction taken out. "Ad" makes the advance as a draft, "pA" posts it;
        // "A1000" is an advance of 1 000,00.
        OpResult run(const QString &step, const QDate &date)
        {
            OpResult r;
            if (step == QLatin1String("A") || step == QLatin1String("Ad") || step.startsWith(QLatin1String("A1"))) {
                const qint64 amount = step.startsWith(QLatin1String("A1")) ? step.mid(1).toLongLong() * 100 : 50'000;
                r = trade().invoiceAdvance(order, date, Money{amount}, QString());
                if (step == QLatin1String("Ad")) {
                    ids.insert(QStringLiteral("A"), r.id);
                    return r;
                }
            } else if (step == QLatin1String("pA")) {
                return service().post(ids.value(QStringLiteral("A")));
            } else if (step == QLatin1String("F")) {
                r = trade().invoice(order, date, QString());
            } else if (step.startsWith(QLatin1Char('H')) || step.startsWith(QLatin1Char('P'))
                       || step == QLatin1String("G")) {
                r = trade().invoice(order, date, QString());
                if (r.ok() && step == QLatin1String("G")) {
                    r = postWithoutDeductions(r.id);
                } else if (r.ok() && step.startsWith(QLatin1Char('H'))) {
                    QList<DocLine> extra;
                    if (step == QLatin1String("HT"))
                        extra << tradeLine(QStringLiteral("Транспорт"), One, 100 * One);
                    r = postEdited(r.id, Deduction::Out, {}, Decimal{2 * One}, extra);
                } else if (r.ok()) {
                    const qint64 deducted = step == QLatin1String("P") ? 300 : step.mid(1).toLongLong();
                    r = postEdited(r.id, Deduction::Retold, Decimal{deducted * One}, Decimal{2 * One});
                }
                ids.insert(step, r.id);
                return r;
            } else if (step.startsWith(QLatin1String("back "))) {
                return service().storno(ids.value(step.mid(5)), date);
            } else if (step == QLatin1String("lA") || step.startsWith(QLatin1String("l2"))) {
                const qint64 amount = step == QLatin1String("lA") ? 500 : step.mid(1).toLongLong();
                DocLine line = tradeLine(QStringLiteral("Аванс"), One, amount * One);
                line.vatRate = Decimal{20'000'000};
                line.account = QStringLiteral("412");
                r = service().creditNoteLines(ids.value(QStringLiteral("A")), date, {line}, QStringLiteral("отказ"));
                ids.insert(step, r.id);
                return r;
            } else if (step == QLatin1String("dA")) {
                DocLine line = tradeLine(QStringLiteral("Аванс"), One, 100 * One);
                line.vatRate = Decimal{20'000'000};
                line.account = QStringLiteral("412");
                r = service().debitNoteLines(ids.value(QStringLiteral("A")), date, {line}, QStringLiteral("доплащане"));
                ids.insert(step, r.id);
                return r;
            } else if (step == QLatin1String("cdA")) {
                r = service().clone(ids.value(QStringLiteral("dA")), date);
            } else {
                const qint64 of = ids.value(step.right(1));
                r = step.startsWith(QLatin1Char('n')) ? service().creditNote(of, date, QStringLiteral("Грешка"))
                                                      : service().storno(of, date);
                ids.insert(step, r.id);
                return r;
            }
            if (r.ok())
                r = OpResult{r.id, service().post(r.id).error};
            ids.insert(step, r.id);
            return r;
        }
    };

private slots:
    void restoreKeepsTheAdvanceOnce_data()
    {
        QTest::addColumn<QString>("steps"); // the last one is checked
        QTest::addColumn<QString>("refusal"); // its labels in braces; empty: allowed
        QTest::addColumn<qint64>("owed");     // 411 after the last step
        // The advance credited, the order billed 2 000,00 + 400,00 without it: brought back, it would charge
        // 2 500,00 + 500,00 for 2 000,00.
        QTest::newRow("advance's note stornoed after the order was billed")
            << "A;nA;F;back nA"
            << "Кредитното известие {nA} не може да бъде сторнирано: то връща авансовата фактура {A}, а {F} "
               "фактурира поръчка от клиент 1, без да приспада аванса. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(240'000);
        QTest::newRow("advance's note stornoed, the final invoice credited") << "A;nA;F;nF;back nA" << QString()
                                                                              << qint64(60'000);
        // Then the final invoice brought back deducting nothing would charge the same 3 000,00.
        QTest::newRow("final invoice's note stornoed after the advance's")
            << "A;nA;F;nF;back nA;back nF"
            << "Кредитното известие {nF} не може да бъде сторнирано: то връща {F}, която не приспада авансовата "
               "фактура {A}, а тя не е приспадната в друга фактура. Първо сторнирайте или кредитирайте {A}."
            << qint64(60'000);
        // The final invoice of 2 000,00 − 500,00 = 1 500,00 + 300,00 brought back deducts an advance credited.
        QTest::newRow("final invoice's note stornoed after the advance's credit")
            << "A;F;nF;nA;back nF"
            << "Кредитното известие {nF} не може да бъде сторнирано: то връща {F}, която приспада авансовата "
               "фактура {A}, а тя е кредитирана изцяло с {nA}. Първо сторнирайте {nA}."
            << qint64(0);
        QTest::newRow("final invoice's note stornoed after the advance's storno")
            << "A;F;nF;sA;back nF"
            << "Кредитното известие {nF} не може да бъде сторнирано: то връща {F}, която приспада авансовата "
               "фактура {A}, а тя е сторнирана със {sA}. Издайте нова фактура по поръчка от клиент 1."
            << qint64(0);
        // Lowered by a note of lines, the advance stays deducted whole: 1 500,00 + 300,00 owed for 2 000,00.
        QTest::newRow("note of lines of the deducted advance")
            << "A;F;lA"
            << "Авансовата фактура {A} е приспадната във {F}. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(240'000);
        QTest::newRow("note of lines of the advance, the final invoice credited") << "A;F;nF;lA" << QString()
                                                                                   << qint64(0);
        // Raised by a debit note, the advance's 100,00 + 20,00 more would be deducted nowhere: 2 520,00 owed for
        // 2 400,00.
        QTest::newRow("debit note of the deducted advance")
            << "A;F;dA"
            << "Авансовата фактура {A} е приспадната във {F}. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(240'000);
        QTest::newRow("debit note of the advance before the final invoice") << "A;dA" << QString() << qint64(72'000);
        // A copy of the debit note is refused as the note is once the advance is deducted; its draft stays, and 411
        // counts it: 600,00 + 120,00 + 1 680,00 + 120,00. Before the final invoice it raises the advance again.
        QTest::newRow("debit note's copy after the final invoice deducted the advance")
            << "A;dA;F;cdA"
            << "Авансовата фактура {A} е приспадната във {F}. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(252'000);
        QTest::newRow("debit note's copy before the final invoice") << "A;dA;cdA" << QString() << qint64(84'000);
        QTest::newRow("both notes stornoed, the advance's first") << "A;F;nF;nA;back nA;back nF" << QString()
                                                                 << qint64(240'000); // 600,00 + 1 800,00
        // Noted before the final invoice, the advance is deducted as it stands: 600,00 + 120,00 raised, the final
        // invoice 2 000,00 − 600,00 = 1 400,00 + 280,00; credited to 0, nothing: 600,00 − 600,00 + 2 400,00.
        QTest::newRow("debit note of the advance, then the final invoice") << "A;dA;F" << QString() << qint64(240'000);
        QTest::newRow("advance credited by lines, then the final invoice") << "A;lA;F" << QString() << qint64(240'000);
        // After the whole order billed, an advance of 500,00 would charge 2 500,00 for 2 000,00; beside 2 of 4
        // units billed it is due: 1 200,00 + 600,00.
        QTest::newRow("advance after the whole order billed")
            << "F;A"
            << "Авансът от 500,00 EUR заедно с {F} фактурира 2\u00A0500,00 EUR без ДДС по поръчка от клиент 1 от "
               "2\u00A0000,00 EUR. Първо сторнирайте или кредитирайте {F}."
            << qint64(240'000);
        // 411 counts the draft's lines too: 600,00 + 2 400,00.
        QTest::newRow("advance's draft posted after the whole order billed")
            << "Ad;F;pA"
            << "Авансът от 500,00 EUR заедно с {F} фактурира 2\u00A0500,00 EUR без ДДС по поръчка от клиент 1 от "
               "2\u00A0000,00 EUR. Първо сторнирайте или кредитирайте {F}."
            << qint64(300'000);
        QTest::newRow("advance after part of the order billed") << "H;A" << QString() << qint64(180'000);
        // 2 of 4 units billed beside the advance: 1 000,00 + 500,00 of 2 000,00, the next final invoice deducting it
        // (1 000,00 − 500,00 = 500,00 + 100,00).
        QTest::newRow("advance's note stornoed beside part billed") << "A;nA;H;back nA" << QString() << qint64(180'000);
        QTest::newRow("the rest billed after the advance came back") << "A;nA;H;back nA;F" << QString()
                                                                    << qint64(240'000);
        QTest::newRow("part billed without the deduction brought back") << "A;H;nH;back nH" << QString()
                                                                       << qint64(180'000);
        QTest::newRow("the rest billed after part came back") << "A;H;nH;back nH;F" << QString() << qint64(240'000);
        // 300,00 of the advance deducted with 2 units: 600,00 + 700,00 + 140,00 = 1 440,00; the other 2 take off the
        // 200,00 left, 800,00 + 160,00, 2 400,00 in all; without that deduction they would bill 1 000,00 + 1 000,00 +
        // 200,00 of 2 000,00. A credit note of the 200,00 + 40,00 left brings it to 1 200,00, one of 250,00 would take
        // off 50,00 deducted.
        QTest::newRow("the rest billed after part of the advance deducted") << "A;P;F" << QString() << qint64(240'000);
        QTest::newRow("the rest billed without the advance's undeducted rest")
            << "A;P;G"
            << "Фактурата не може да бъде осчетоводена: тя не приспада неприспаднатите 200,00 EUR без ДДС от авансовата "
               "фактура {A}, а заедно с нея поръчка от клиент 1 би била фактурирана за 2\u00A0200,00 EUR без ДДС от "
               "2\u00A0000,00 EUR. Оставете във фактурата реда за приспадане на аванса или първо кредитирайте {A}."
            << qint64(240'000);
        QTest::newRow("the undeducted rest of the advance credited") << "A;P;l200" << QString() << qint64(120'000);
        QTest::newRow("more than the undeducted rest credited")
            << "A;P;l250"
            << "Авансовата фактура {A} е приспадната във {P} с 300,00 EUR без ДДС. Кредитно известие към нея може да "
               "намали само неприспаднатите 200,00 EUR без ДДС."
            << qint64(144'000);
        // Deducted as its note of lines left it, 300,00 + 60,00, the advance brought back to 500,00 + 100,00 by the
        // note's storno would charge 600,00 + 1 700,00 + 340,00 = 2 640,00 and 440,00 of VAT for 2 400,00 and 400,00;
        // raised by a debit note and deducted so, 600,00 + 120,00 with 1 400,00 + 280,00, brought back to 500,00 it
        // would charge 2 280,00. Within what the final invoice leaves undeducted the debit note's storno is due.
        QTest::newRow("note of lines stornoed after the final invoice deducted its advance")
            << "A;l200;F;back l200"
            << "Кредитното известие {l200} не може да бъде сторнирано: авансовата фактура {A}, която то намалява, е "
               "приспадната във {F}. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(240'000);
        // Brought back to 500,00 + 100,00 with 300,00 deducted, the advance leaves 200,00 for the 2 units still to
        // bill, 1 000,00: 600,00 + 840,00 = 1 440,00, as "A;P" owed. So a debit note of 100,00 + 20,00 beside them:
        // 1 560,00. Credited by lines to nothing before the final invoice billed the whole order, the advance brought
        // back would be deducted nowhere: 500,00 + 2 000,00 of 2 000,00.
        QTest::newRow("the undeducted rest's note stornoed") << "A;P;l200;back l200" << QString() << qint64(144'000);
        QTest::newRow("debit note of the advance deducted in part") << "A;P;dA" << QString() << qint64(156'000);
        QTest::newRow("note of lines stornoed after the whole order billed without the advance")
            << "A;lA;F;back lA"
            << "Кредитното известие {lA} не може да бъде сторнирано: увеличението на авансовата фактура {A} с 500,00 "
               "EUR без ДДС заедно с {F} фактурира 2\u00A0500,00 EUR без ДДС по поръчка от клиент 1 от 2\u00A0000,00 "
               "EUR. Първо сторнирайте или кредитирайте {F}."
            << qint64(240'000);
        QTest::newRow("note of lines stornoed, the final invoice credited") << "A;l200;F;nF;back l200" << QString()
                                                                           << qint64(60'000);
        QTest::newRow("debit note stornoed after the final invoice deducted its advance")
            << "A;dA;F;back dA"
            << "Дебитното известие {dA} не може да бъде сторнирано: авансовата фактура {A}, която то увеличава, е "
               "приспадната във {F}. Първо сторнирайте, кредитирайте или изтрийте {F}."
            << qint64(240'000);
        QTest::newRow("debit note stornoed, the final invoice credited") << "A;dA;F;nF;back dA" << QString()
                                                                        << qint64(60'000);
        // 300,00 of 600,00 deducted with 2 units: 720,00 + 840,00 − 120,00 = 1 440,00. 550,00 deducted leaves 50,00:
        // 720,00 + 540,00.
        QTest::newRow("debit note stornoed within the undeducted rest") << "A;dA;P;back dA" << QString()
                                                                       << qint64(144'000);
        QTest::newRow("debit note stornoed beyond the undeducted rest")
            << "A;dA;P550;back dA"
            << "Дебитното известие {dA} не може да бъде сторнирано: авансовата фактура {A}, която то увеличава с "
               "100,00 EUR без ДДС, е приспадната във {P550} и от нея остават неприспаднати само 50,00 EUR без ДДС. "
               "Първо сторнирайте, кредитирайте или изтрийте {P550}."
            << qint64(126'000);
        // Its deduction taken out, the final invoice of the whole order would charge 600,00 + 2 400,00 for 2 400,00;
        // of the 2 units H leaves, 600,00 + 1 200,00 + 1 200,00. Refused, it stays the draft it was made as, which
        // 411 counts: 600,00 + 1 800,00, and 600,00 + 1 200,00 + 600,00. Credited by lines to nothing, the advance is
        // no more charged: 600,00 − 600,00 + 2 400,00.
        const QString unDeducted = QStringLiteral(
            "Фактурата не може да бъде осчетоводена: тя не приспада авансовата фактура {A}, която не е приспадната в "
            "друга фактура, а заедно с нея поръчка от клиент 1 би била фактурирана за 2\u00A0500,00 EUR без ДДС от "
            "2\u00A0000,00 EUR. Оставете във фактурата реда за приспадане на аванса или първо кредитирайте {A}.");
        QTest::newRow("final invoice without its deduction") << "A;G" << unDeducted << qint64(240'000);
        QTest::newRow("final invoice without its deduction beside part billed") << "A;H;G" << unDeducted
                                                                                << qint64(240'000);
        QTest::newRow("final invoice without the deduction of an advance credited")
            << "A;lA;G" << QString() << qint64(240'000);
        // 2 of 4 units billed, 1 000,00, with 100,00 of transport the order does not hold: the order leaves 1 000,00
        // unbilled, so an advance of 1 000,00 is due (1 320,00 + 1 200,00) and one of 1 100,00 is not.
        QTest::newRow("advance for the rest beside a line off the order") << "HT;A1000" << QString()
                                                                          << qint64(252'000);
        QTest::newRow("advance past the rest beside a line off the order")
            << "HT;A1100"
            << "Авансът от 1\u00A0100,00 EUR заедно с {HT} фактурира 2\u00A0100,00 EUR без ДДС по поръчка от клиент 1 от "
               "2\u00A0000,00 EUR. Първо сторнирайте или кредитирайте {HT}."
            << qint64(132'000);
    }

    void restoreKeepsTheAdvanceOnce()
    {
        QFETCH(QString, steps);
        QFETCH(QString, refusal);
        QFETCH(qint64, owed);
        Books b;
        const QStringList list = steps.split(QLatin1Char(';'));
        QDate date(2026, 3, 5);
        for (qsizetype i = 0; i + 1 < list.size(); ++i) {
            const OpResult r = b.run(list.at(i), date);
            QVERIFY2(r.ok(), qPrintable(list.at(i) + QStringLiteral(": ") + r.error));
            date = date.addDays(5);
        }
        const qint64 documents = b.count(QStringLiteral("documents"));
        const qint64 before = b.balance(QStringLiteral("411"));
        const OpResult last = b.run(list.last(), date);
        if (refusal.isEmpty()) {
            QVERIFY2(last.ok(), qPrintable(last.error));
        } else {
            refusal = named(*b.db, refusal, b.ids);
            QCOMPARE(last.error, refusal);
            // A final invoice or a copy refused at posting stays the draft it was made as, a deduction kept.
            const bool draftStays = list.last() == QLatin1String("G") || list.last() == QLatin1String("cdA");
            QCOMPARE(b.count(QStringLiteral("documents")), documents + (draftStays ? 1 : 0));
            if (!draftStays)
                QCOMPARE(b.balance(QStringLiteral("411")), before);
        }
        QCOMPARE(b.balance(QStringLiteral("411")), owed);
    }

    void advanceDeductedInPartsOfTheOrder_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<QString>("reversal"); // of the first final invoice at the end
        QTest::newRow("purchase order, storno") << true << "storno";
        QTest::newRow("sales order, storno") << false << "storno";
        QTest::newRow("sales order, whole credit note") << false << "credit";
    }

    // An order of 10 × 50,00 = 500,00 at 20 % and its advance of 300,00 + 60,00. The first final invoice bills 4
    // (200,00): the advance is taken off up to its goods, 200,00 − 200,00 = 0,00 + 0,00, a supplier's draft made so
    // for the 4 received, a customer's keyed so. The second bills the other 6 and takes off the 100,00 left:
    // 300,00 − 100,00 = 200,00 + 40,00; 600,00 owed in all with 100,00 of VAT, nothing left on the advance account.
    // Without its deduction, sold at 30,00, the customer's second invoice would leave the 100,00 undeducted with
    // nothing of the order left to bill.
    // The first reversed gives back its 200,00 alone: the next invoice of its 4 takes off 200,00 again, 0,00.
    void advanceDeductedInPartsOfTheOrder()
    {
        QFETCH(bool, purchase);
        QFETCH(QString, reversal);
        TradeBooks b;
        const qint64 order = b.saved(purchase ? QStringLiteral("purchase_order") : QStringLiteral("sales_order"),
                                     {tradeLine(QStringLiteral("Стол"), 10 * One, 50 * One)});
        const QString partner = purchase ? QStringLiteral("401") : QStringLiteral("411");
        const QString advances = purchase ? QStringLiteral("402") : QStringLiteral("412");
        const QString vat = purchase ? QStringLiteral("4531") : QStringLiteral("4532");
        const qint64 sign = purchase ? -1 : 1; // what the partner owes, debit positive
        const auto number = [&](const char *text) { return purchase ? QString::fromLatin1(text) : QString(); };
        const auto totals = [&](qint64 id) {
            QSqlQuery q = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                     {id});
            return q.next() ? QList<qint64>{q.value(0).toLongLong(), q.value(1).toLongLong()} : QList<qint64>{};
        };
        const auto deduction = [&](qint64 id) {
            return b.db
                ->scalar(QStringLiteral("SELECT -base_cents FROM document_lines WHERE document_id = ? AND "
                                        "deducts_doc_id IS NOT NULL"),
                         {id})
                .toLongLong();
        };
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{30'000}, number("А-1"));
        QVERIFY2(advance.ok() && b.service().post(advance.id).ok(), qPrintable(advance.error));

        if (purchase)
            QVERIFY(b.trade().receive(order, Day.addDays(1), {{1, Decimal{4 * One}}}, QString()).ok());
        const OpResult first = b.trade().invoice(order, Day.addDays(2), number("F-1"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        if (purchase) {
            QCOMPARE(totals(first.id), (QList<qint64>{0, 0}));
            QCOMPARE(deduction(first.id), qint64(20'000));
            QVERIFY(b.service().post(first.id).ok());
        } else {
            // The whole order's draft takes off the whole advance, 500,00 − 300,00; keyed for 4 and 200,00.
            QCOMPARE(totals(first.id), (QList<qint64>{20'000, 4'000}));
            const OpResult posted = b.postEdited(first.id, TradeBooks::Deduction::Retold, Decimal{200 * One},
                                                 Decimal{4 * One});
            QVERIFY2(posted.ok(), qPrintable(posted.error));
        }
        const qint64 firstId = first.id;
        QCOMPARE(totals(firstId), (QList<qint64>{0, 0}));
        QCOMPARE(b.balance(advances), sign * -10'000);

        if (purchase)
            QVERIFY(b.trade().receive(order, Day.addDays(3), {{1, Decimal{6 * One}}}, QString()).ok());
        const OpResult second = b.trade().invoice(order, Day.addDays(4), number("F-2"));
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(totals(second.id), (QList<qint64>{20'000, 4'000}));
        QCOMPARE(deduction(second.id), qint64(10'000));
        if (!purchase) {
            // Sold at 30,00 it bills 200,00 + 180,00 + 100,00 = 480,00, but nothing is left to bill of the order.
            QCOMPARE(b.postEdited(second.id, TradeBooks::Deduction::Out, {}, {}, {}, Decimal{30 * One}).error,
                     QStringLiteral("Фактурата не може да бъде осчетоводена: тя не приспада неприспаднатите 100,00 EUR "
                                    "без ДДС от авансовата фактура ФА 1, а с нея поръчка от клиент 1 е фактурирана "
                                    "изцяло. Оставете във фактурата реда за приспадане на аванса или първо "
                                    "кредитирайте ФА 1."));
            QCOMPARE(totals(second.id), (QList<qint64>{20'000, 4'000}));
        }
        QVERIFY(b.service().post(second.id).ok());
        QCOMPARE(b.balance(partner), sign * 60'000);
        QCOMPARE(b.balance(advances), qint64(0));
        QCOMPARE(b.balance(vat), purchase ? qint64(10'000) : qint64(-10'000));
        QCOMPARE(b.state(order), QString());

        const OpResult reversed = reversal == QLatin1String("credit")
                                      ? b.service().creditNote(firstId, Day.addDays(5), QStringLiteral("Грешка"))
                                      : b.service().storno(firstId, Day.addDays(5));
        QVERIFY2(reversed.ok(), qPrintable(reversed.error));
        QCOMPARE(b.balance(advances), sign * -20'000);
        // The advance is marked as deducted last in the newest final invoice that deducts it; a draft deleted gives
        // the mark back to the one before.
        const auto deductedIn = [&] {
            return b.db->scalar(QStringLiteral("SELECT deducted_in FROM trade_invoices WHERE document_id = ?"),
                                {advance.id});
        };
        const OpResult dropped = b.trade().invoice(order, Day.addDays(6), number("F-3"));
        QVERIFY2(dropped.ok(), qPrintable(dropped.error));
        QCOMPARE(deductedIn().toLongLong(), dropped.id);
        QVERIFY(b.service().deleteDraft(dropped.id).ok());
        QCOMPARE(deductedIn().toLongLong(), second.id);
        const OpResult again = b.trade().invoice(order, Day.addDays(6), number("F-3"));
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(quantity_micros) FROM document_lines WHERE document_id = ? AND "
                                             "deducts_doc_id IS NULL"),
                              {again.id})
                     .toLongLong(),
                 4 * One);
        QCOMPARE(totals(again.id), (QList<qint64>{0, 0}));
        QCOMPARE(deduction(again.id), qint64(20'000));
        QVERIFY(b.service().post(again.id).ok());
        QCOMPARE(b.balance(partner), sign * 60'000);
        QCOMPARE(b.balance(advances), qint64(0));
        // Deducted in the second and third, the advance goes after them.
        QVERIFY2(b.service().storno(advance.id, Day.addDays(7)).error.contains(
                     DocumentRepository(*b.db).reference(second.id)),
                 "the advance's storno waits for the final invoices");
    }

    void advanceDeductedFromTheGoodsOfAllRates_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<qint64>("chairs"); // received of the 20 % line; 0: the sales order billed whole
        QTest::addColumn<qint64>("books");  // received of the 9 % line
        QTest::addColumn<qint64>("deducted");
        QTest::addColumn<qint64>("vat");   // of the final invoice
        QTest::addColumn<qint64>("owed");  // to or by the partner after both invoices
        // 500,00 − 700,00 = −200,00 − 40,00 at 20 % and 200,00 + 18,00 at 9 %: −22,00; 840,00 − 22,00 = 818,00 =
        // 600,00 + 218,00.
        QTest::newRow("sales order billed whole") << false << qint64(0) << qint64(0) << qint64(70'000)
                                                  << qint64(-2'200) << qint64(81'800);
        // 4 chairs and 5 books received, 200,00 + 100,00: 300,00 of the advance off, 200,00 − 300,00 = −100,00 −
        // 20,00 at 20 % and 100,00 + 9,00 at 9 %: −11,00; 840,00 − 11,00 = 829,00, 400,00 left on 402.
        QTest::newRow("purchase order received in part") << true << qint64(4) << qint64(5) << qint64(30'000)
                                                         << qint64(-1'100) << qint64(82'900);
    }

    // An order of 10 chairs × 50,00 at 20 % and 10 books × 20,00 at 9 %, 700,00, and its advance of 700,00 + 140,00
    // at the first line's 20 %: the final invoice takes the advance off at its 20 % up to the goods it bills of both
    // rates, and is posted as made.
    void advanceDeductedFromTheGoodsOfAllRates()
    {
        QFETCH(bool, purchase);
        QFETCH(qint64, chairs);
        QFETCH(qint64, books);
        QFETCH(qint64, deducted);
        QFETCH(qint64, vat);
        QFETCH(qint64, owed);
        TradeBooks b;
        DocLine book = tradeLine(QStringLiteral("Книга"), 10 * One, 20 * One);
        book.vatRate = Decimal{Rate9};
        const qint64 order = b.saved(purchase ? QStringLiteral("purchase_order") : QStringLiteral("sales_order"),
                                     {tradeLine(QStringLiteral("Стол"), 10 * One, 50 * One), book});
        const auto number = [&](const char *text) { return purchase ? QString::fromLatin1(text) : QString(); };
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{70'000}, number("А-1"));
        QVERIFY2(advance.ok() && b.service().post(advance.id).ok(), qPrintable(advance.error));
        if (purchase) {
            QVERIFY(b.trade()
                        .receive(order, Day.addDays(1), {{1, Decimal{chairs * One}}, {2, Decimal{books * One}}}, QString())
                        .ok());
        }
        const OpResult final = b.trade().invoice(order, Day.addDays(2), number("F-1"));
        QVERIFY2(final.ok(), qPrintable(final.error));
        QSqlQuery line = b.db->exec(QStringLiteral("SELECT -base_cents, vat_rate_micros FROM document_lines WHERE "
                                                   "document_id = ? AND deducts_doc_id IS NOT NULL"),
                                    {final.id});
        QVERIFY(line.next());
        QCOMPARE(line.value(0).toLongLong(), deducted);
        QCOMPARE(line.value(1).toLongLong(), Rate20);
        const OpResult posted = b.service().post(final.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_amount_cents FROM documents WHERE id = ?"), {final.id})
                     .toLongLong(),
                 vat);
        QCOMPARE(purchase ? -b.balance(QStringLiteral("401")) : b.balance(QStringLiteral("411")), owed);
        QCOMPARE(b.balance(purchase ? QStringLiteral("402") : QStringLiteral("412")),
                 purchase ? 70'000 - deducted : deducted - 70'000);
    }

    void billedQuantitiesFollowThePostedInvoice_data()
    {
        QTest::addColumn<qint64>("units");     // the final invoice's draft of the 4 units posted for these
        QTest::addColumn<QString>("reversal"); // then "storno" or "note" of it; empty: none
        QTest::addColumn<QString>("state");    // the order's line afterwards
        QTest::addColumn<qint64>("next");      // the base of the next final invoice's draft; 0: none is made
        QTest::newRow("2 of 4") << qint64(2) << QString() << "остава за фактуриране 2" << qint64(100'000);
        QTest::newRow("all 4") << qint64(4) << QString() << QString() << qint64(0);
        QTest::newRow("5 of 4") << qint64(5) << QString() << "фактурирани 5, поръчани 4" << qint64(0);
        QTest::newRow("2 of 4, stornoed") << qint64(2) << "storno" << "остава за фактуриране 4" << qint64(200'000);
        QTest::newRow("2 of 4, credited") << qint64(2) << "note" << "остава за фактуриране 4" << qint64(200'000);
    }

    // The order of 4 × 500,00 bills what its final invoice's lines say once posted, whatever its draft was made for:
    // posted for 2, the next draft bills the other 2 (1 000,00); reversed, all 4 again.
    void billedQuantitiesFollowThePostedInvoice()
    {
        QFETCH(qint64, units);
        QFETCH(QString, reversal);
        QFETCH(QString, state);
        QFETCH(qint64, next);
        Books b;
        const OpResult draft = b.trade().invoice(b.order, QDate(2026, 3, 5), QString());
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        QCOMPARE(b.state(b.order), QString()); // the draft holds the 4 units until it is posted
        const OpResult posted = b.postEdited(draft.id, TradeBooks::Deduction::Out, {}, Decimal{units * One});
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.balance(QStringLiteral("411")), units * 60'000);
        if (!reversal.isEmpty()) {
            const OpResult r = reversal == QLatin1String("storno")
                                   ? b.service().storno(draft.id, QDate(2026, 3, 10))
                                   : b.service().creditNote(draft.id, QDate(2026, 3, 10), QStringLiteral("Грешка"));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        QCOMPARE(b.state(b.order), state);
        const OpResult again = b.trade().invoice(b.order, QDate(2026, 3, 15), QString());
        if (next == 0) {
            QCOMPARE(again.error, QStringLiteral("Всичко по Поръчка от клиент 1 вече е фактурирано."));
            return;
        }
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(
            b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {again.id}).toLongLong(),
            next);
    }

    // An order of the same table on two lines, 4 × 500,00 and 2 × 450,00: its final invoice posted for 1 of each
    // bills 1 on each line, not 2 on the first.
    void billedQuantitiesOfTheSameGoodsOnTwoLines()
    {
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 4 * One, 500 * One),
                                                    tradeLine(QStringLiteral("Маса"), 2 * One, 450 * One)});
        const OpResult draft = b.trade().invoice(order, Day, QString());
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        const OpResult posted = b.postEdited(draft.id, TradeBooks::Deduction::Out, {}, Decimal{One});
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(114'000)); // 950,00 + 190,00
        QCOMPARE(b.state(order, 0), QStringLiteral("остава за фактуриране 3"));
        QCOMPARE(b.state(order, 1), QStringLiteral("остава за фактуриране 1"));
    }

    // A supplier's order of 2 × 1 000,00 at 20 %, its advance А-1 of 1 000,00 + 200,00 and the final invoice Ф-2 of
    // 2 000,00 − 1 000,00 = 1 000,00 + 200,00: 2 400,00 owed on 401. The supplier's note to the advance is a document
    // received, booked as issued also while Ф-2 deducts the advance: its credit note of the whole advance leaves
    // 1 200,00 owed and 402 at 1 000,00 credit, its debit note of 100,00 + 20,00 owes 2 520,00 with 100,00 on 402.
    void supplierNoteOfDeductedAdvance_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("finalStornoed");
        QTest::addColumn<qint64>("owed");     // on 401, credit positive, after the note
        QTest::addColumn<qint64>("advances"); // 402, debit positive
        QTest::newRow("credit note, the advance deducted") << true << false << qint64(120'000) << qint64(-100'000);
        QTest::newRow("debit note, the advance deducted") << false << false << qint64(252'000) << qint64(10'000);
        QTest::newRow("credit note, the final invoice stornoed") << true << true << qint64(0) << qint64(0);
    }

    void supplierNoteOfDeductedAdvance()
    {
        QFETCH(bool, credit);
        QFETCH(bool, finalStornoed);
        QFETCH(qint64, owed);
        QFETCH(qint64, advances);
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Маса"), 2 * One, 1'000 * One)});
        const OpResult advance = b.trade().invoiceAdvance(order, QDate(2026, 3, 5), Money{100'000}, QStringLiteral("А-1"));
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        const OpResult final = b.trade().invoice(order, QDate(2026, 3, 10), QStringLiteral("Ф-2"));
        QVERIFY(final.ok() && b.service().post(final.id).ok());
        QCOMPARE(b.balance(QStringLiteral("401")), qint64(-240'000));
        if (finalStornoed)
            QVERIFY(b.service().storno(final.id, QDate(2026, 3, 12)).ok());
        ReceivedNote note;
        note.credit = credit;
        note.number = QStringLiteral("И-7");
        note.issued = note.received = QDate(2026, 3, 15);
        note.base = Money{credit ? 100'000 : 10'000};
        note.reason = credit ? QStringLiteral("Отказ от поръчката") : QStringLiteral("Доплащане");
        const OpResult r = b.service().receivedNote(advance.id, note);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(-b.balance(QStringLiteral("401")), owed);
        QCOMPARE(b.balance(QStringLiteral("402")), advances);
    }

    // The same supplier's order and advance, the supplier's note to the advance received before the final
    // invoice: a debit note of 100,00 + 20,00 is deducted with it, 2 000,00 − 1 100,00 = 900,00 + 180,00, and a
    // credit note of the whole 1 000,00 + 200,00 leaves nothing to deduct: 2 400,00 owed either way, where the
    // final invoice deducting 1 000,00 owed 2 520,00 or 1 200,00.
    void supplierNoteBeforeFinal_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<qint64>("deducted"); // the final invoice's deduction, cents without VAT
        QTest::newRow("debit note") << false << qint64(110'000);
        QTest::newRow("credit note of the whole advance") << true << qint64(0);
    }

    void supplierNoteBeforeFinal()
    {
        QFETCH(bool, credit);
        QFETCH(qint64, deducted);
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Маса"), 2 * One, 1'000 * One)});
        const OpResult advance = b.trade().invoiceAdvance(order, QDate(2026, 3, 5), Money{100'000}, QStringLiteral("А-1"));
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        ReceivedNote note;
        note.credit = credit;
        note.number = QStringLiteral("И-7");
        note.issued = note.received = QDate(2026, 3, 8);
        note.base = Money{credit ? 100'000 : 10'000};
        note.reason = credit ? QStringLiteral("Отказ") : QStringLiteral("Доплащане");
        const OpResult noted = b.service().receivedNote(advance.id, note);
        QVERIFY2(noted.ok(), qPrintable(noted.error));
        const OpResult final = b.trade().invoice(order, QDate(2026, 3, 10), QStringLiteral("Ф-2"));
        QVERIFY(final.ok());
        const OpResult posted = b.service().post(final.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {final.id})
                     .toLongLong(),
                 200'000 - deducted);
        QCOMPARE(-b.balance(QStringLiteral("401")), qint64(240'000));
        QCOMPARE(b.balance(QStringLiteral("402")), qint64(0));
    }

    // The order of 2 000,00 billed by F on the 5th, F credited wholly on the 10th, an advance made on the 15th and
    // the note stornoed on the 20th. F billed the whole order: brought back beside an advance of 500,00 it bills
    // 2 500,00. F billed 2 of 4, 1 000,00, and the advance of 1 000,00 the rest, which a later final invoice
    // deducts: 2 000,00, allowed. With the advance credited on the 17th, F comes back alone; the advance's note
    // stornoed on the 25th then brings the advance back beside F: 2 500,00 again, or 2 000,00.
    void restoreBesideLaterAdvance_data()
    {
        QTest::addColumn<qint64>("units"); // billed by F
        QTest::addColumn<qint64>("advance"); // cents
        QTest::addColumn<bool>("advanceNote"); // the advance credited before F's note is stornoed, then its note
        QTest::addColumn<QString>("refusal"); // empty: allowed
        QTest::newRow("the whole order billed")
            << qint64(4) << qint64(50'000) << false
            << "Кредитното известие {nF} не може да бъде сторнирано: то връща {F}, която заедно с авансовата фактура "
               "{A}, неприспадната в друга фактура, фактурира 2\u00A0500,00 EUR без ДДС по поръчка от клиент 1 от "
               "2\u00A0000,00 EUR. Първо сторнирайте или кредитирайте {A}.";
        QTest::newRow("part billed, the advance for the rest") << qint64(2) << qint64(100'000) << false << QString();
        QTest::newRow("the advance brought back beside the whole order billed")
            << qint64(4) << qint64(50'000) << true
            << "Кредитното известие {nA} не може да бъде сторнирано: то връща авансовата фактура {A}, която заедно с "
               "{F} фактурира 2\u00A0500,00 EUR без ДДС по поръчка от клиент 1 от 2\u00A0000,00 EUR. Първо сторнирайте "
               "или кредитирайте {F}.";
        QTest::newRow("the advance for the rest brought back beside part billed")
            << qint64(2) << qint64(100'000) << true << QString();
    }

    void restoreBesideLaterAdvance()
    {
        QFETCH(qint64, units);
        QFETCH(qint64, advance);
        QFETCH(bool, advanceNote);
        QFETCH(QString, refusal);
        Books b;
        QHash<QString, qint64> ids;
        const OpResult draft = b.trade().invoice(b.order, QDate(2026, 3, 5), QString());
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        ids.insert(QStringLiteral("F"), draft.id);
        OpResult r = b.postEdited(draft.id, TradeBooks::Deduction::Out, {}, Decimal{units * One});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(b.balance(QStringLiteral("411")), units * 60'000);
        r = b.service().creditNote(draft.id, QDate(2026, 3, 10), QStringLiteral("Грешка"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        ids.insert(QStringLiteral("nF"), r.id);
        r = b.trade().invoiceAdvance(b.order, QDate(2026, 3, 15), Money{advance}, QString());
        if (r.ok())
            r = OpResult{r.id, b.service().post(r.id).error};
        QVERIFY2(r.ok(), qPrintable(r.error));
        ids.insert(QStringLiteral("A"), r.id);
        if (advanceNote) {
            r = b.service().creditNote(ids.value(QStringLiteral("A")), QDate(2026, 3, 17), QStringLiteral("Грешка"));
            QVERIFY2(r.ok(), qPrintable(r.error));
            ids.insert(QStringLiteral("nA"), r.id);
            r = b.service().storno(ids.value(QStringLiteral("nF")), QDate(2026, 3, 20));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        const qint64 documents = b.count(QStringLiteral("documents"));
        const OpResult last = advanceNote ? b.service().storno(ids.value(QStringLiteral("nA")), QDate(2026, 3, 25))
                                          : b.service().storno(ids.value(QStringLiteral("nF")), QDate(2026, 3, 20));
        refusal = named(*b.db, refusal, ids);
        QCOMPARE(last.error, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(b.count(QStringLiteral("documents")), documents);
        // 600,00 a unit billed, the advance with its 20 %; refused, what was left credited stays so.
        const bool billedUnits = advanceNote || refusal.isEmpty();
        const bool billedAdvance = !advanceNote || refusal.isEmpty();
        QCOMPARE(b.balance(QStringLiteral("411")),
                 (billedUnits ? units * 60'000 : 0) + (billedAdvance ? advance * 12 / 10 : 0));
    }

    void restoreBesideTheAdvanceDeductedAgain_data()
    {
        QTest::addColumn<QString>("made"); // ФА 3's draft for the other 5 units: "before" or "after" the note
        QTest::addColumn<bool>("deducts"); // ФА 3 deducts the advance, by a line keyed by hand on the older draft
        QTest::addColumn<bool>("refused"); // the note's storno
        QTest::addColumn<qint64>("owed");  // 411 after the storno, or as it stood where refused
        QTest::addColumn<PostingClock::Turn>("clock"); // the clock as ФА 3 is posted after the note
        const auto on = PostingClock::Turn::On;
        // ФА 1 360,00, ФА 3 500,00 − 300,00 = 200,00 + 40,00: brought back, ФА 2's 240,00 would deduct the 300,00
        // again, 840,00 owed for the order's 1 200,00.
        QTest::newRow("ФА 3's draft older than the note") << "before" << true << true << qint64(60'000) << on;
        QTest::newRow("ФА 3 made after the note") << "after" << true << true << qint64(60'000) << on;
        QTest::newRow("ФА 3's older draft posted in the note's second")
            << "before" << true << true << qint64(60'000) << PostingClock::Turn::SameSecond;
        QTest::newRow("ФА 3 posted after the clock went back")
            << "after" << true << true << qint64(60'000) << PostingClock::Turn::Back;
        // 360,00 + 600,00 + 240,00 = 1 200,00.
        QTest::newRow("ФА 3 deducts nothing") << "before" << false << false << qint64(120'000) << on;
    }

    // An order of 10 × 100,00, its advance ФА 1 of 300,00 + 60,00, ФА 2 of 5 units deducting it, credited whole by
    // the note, and ФА 3 of the other 5 posted after the note: its storno is refused while ФА 3 deducts the advance
    // again, whenever ФА 3's draft was made, and changes nothing.
    void restoreBesideTheAdvanceDeductedAgain()
    {
        QFETCH(QString, made);
        QFETCH(bool, deducts);
        QFETCH(bool, refused);
        QFETCH(qint64, owed);
        QFETCH(PostingClock::Turn, clock);
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 100 * One)});
        PostingClock stamps{*b.db};
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{30'000}, QString());
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        stamps.stamp(advance.id);
        const OpResult second = b.trade().invoice(order, Day.addDays(1), QString());
        QVERIFY2(second.ok(), qPrintable(second.error));
        QVERIFY2(b.postEdited(second.id, TradeBooks::Deduction::Retold, {}, Decimal{5 * One}).ok(), "ФА 2");
        stamps.stamp(second.id);
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000)); // 360,00 + 240,00
        OpResult third;
        if (made == QLatin1String("before")) {
            third = b.trade().invoice(order, Day.addDays(2), QString());
            QVERIFY2(third.ok(), qPrintable(third.error));
            QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {third.id})
                         .toLongLong(),
                     qint64(50'000)); // ФА 2 deducts the advance
        }
        const OpResult note = b.service().creditNote(second.id, Day.addDays(3), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        stamps.stamp(note.id);
        stamps.turn(clock);
        if (made == QLatin1String("after")) {
            third = b.trade().invoice(order, Day.addDays(4), QString());
            QVERIFY2(third.ok(), qPrintable(third.error));
            QVERIFY2(b.postEdited(third.id, TradeBooks::Deduction::Retold, {}, Decimal{5 * One}).ok(), "ФА 3");
        } else {
            DocLine keyed = tradeLine(QStringLiteral("Приспадане на аванс"), -One, 300 * One);
            keyed.vatRate = Decimal{Rate20};
            keyed.account = QStringLiteral("412");
            const OpResult posted = b.postEdited(third.id, TradeBooks::Deduction::Out, {}, {},
                                                 deducts ? QList<DocLine>{keyed} : QList<DocLine>{});
            QVERIFY2(posted.ok(), qPrintable(posted.error));
        }
        stamps.stamp(third.id);
        QCOMPARE(b.balance(QStringLiteral("411")), deducts ? qint64(60'000) : qint64(96'000));
        const DocumentRepository repository(*b.db);
        const QString before = snapshotBesideRefusals(*b.db);
        const OpResult back = b.service().storno(note.id, Day.addDays(5));
        if (refused) {
            QCOMPARE(back.error, QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща %2, която "
                                                "приспада 300,00 EUR без ДДС от авансовата фактура %3, а тя е за 300,00 "
                                                "EUR без ДДС, от които %4 приспада 300,00 EUR без ДДС. Първо "
                                                "сторнирайте, кредитирайте или изтрийте %4.")
                                     .arg(repository.reference(note.id), repository.reference(second.id),
                                          repository.reference(advance.id), repository.reference(third.id)));
            QCOMPARE(snapshotBesideRefusals(*b.db), before);
        } else {
            QVERIFY2(back.ok(), qPrintable(back.error));
        }
        QCOMPARE(b.balance(QStringLiteral("411")), owed);
    }

    void restoreBesideTheAdvanceDeductedInPart_data()
    {
        QTest::addColumn<bool>("before");    // F2 made and posted before the note, as its draft was made
        QTest::addColumn<qint64>("keyed");   // F2's deduction keyed after the note, for as many units of 100,00
        QTest::addColumn<qint64>("credited"); // a note of lines to the advance after the note, cents without VAT
        QTest::addColumn<QString>("refusal"); // of the note's storno; empty: allowed
        QTest::addColumn<qint64>("owed");     // 411 at the end
        QTest::addColumn<qint64>("advances"); // 412 at the end, debit positive
        // 720,00 for the advance, F1 400,00 − 400,00 and F2 200,00 − 200,00 bill nothing more;
        // brought back, F1's 400,00 and F2's 200,00 take off the advance's 600,00: 412 at 0,00.
        QTest::newRow("the rest deducted by a later invoice") << false << qint64(200) << qint64(0) << QString()
                                                              << qint64(72'000) << qint64(0);
        // F2 of 3 units, 300,00 − 300,00: 720,00 owed, 300,00 left on 412; F1 brought back would take 400,00 of it.
        QTest::newRow("more than the rest deducted by a later invoice")
            << false << qint64(300) << qint64(0)
            << "Кредитното известие {CN1} не може да бъде сторнирано: то връща {F1}, която приспада 400,00 EUR без ДДС "
               "от авансовата фактура {A}, а тя е за 600,00 EUR без ДДС, от които {F2} приспада 300,00 EUR без ДДС. "
               "Първо сторнирайте, кредитирайте или изтрийте {F2}."
            << qint64(72'000) << qint64(-30'000);
        // F2 made by the program on 06.03, 600,00 − 200,00 = 400,00 + 80,00, then CN1 on 07.03 and a credit note of
        // 400,00 + 80,00 to the advance on 08.03: 720,00 + 480,00 − 480,00. Brought back, F1 would take 400,00 off
        // the 200,00 left of the advance beside F2's 200,00: 600,00 for goods of 1 000,00, 412 at 400,00 debit.
        QTest::newRow("the advance credited after the note")
            << true << qint64(0) << qint64(400)
            << "Кредитното известие {CN1} не може да бъде сторнирано: то връща {F1}, която приспада 400,00 EUR без ДДС "
               "от авансовата фактура {A}, а тя е за 200,00 EUR без ДДС, от които {F2} приспада 200,00 EUR без ДДС. "
               "Първо сторнирайте известията, които намаляват {A}."
            << qint64(72'000) << qint64(0);
    }

    // An order of 10 × 100,00 at 20 %, its advance A of 600,00 + 120,00 and F1 of 4 units, its deduction keyed to
    // 400,00, credited whole by CN1: CN1's storno brings F1's 400,00 back beside what stands deducted of A, so it is
    // refused exactly when the two pass what stands of A.
    void restoreBesideTheAdvanceDeductedInPart()
    {
        QFETCH(bool, before);
        QFETCH(qint64, keyed);
        QFETCH(qint64, credited);
        QFETCH(QString, refusal);
        QFETCH(qint64, owed);
        QFETCH(qint64, advances);
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 100 * One)});
        QHash<QString, qint64> ids;
        const OpResult advance = b.trade().invoiceAdvance(order, QDate(2026, 3, 1), Money{60'000}, QString());
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        ids.insert(QStringLiteral("A"), advance.id);
        const OpResult first = b.trade().invoice(order, QDate(2026, 3, 5), QString());
        QVERIFY2(first.ok(), qPrintable(first.error));
        QVERIFY2(b.postEdited(first.id, TradeBooks::Deduction::Retold, Decimal{400 * One}, Decimal{4 * One}).ok(), "F1");
        ids.insert(QStringLiteral("F1"), first.id);
        const auto second = [&](const QDate &date) {
            const OpResult made = b.trade().invoice(order, date, QString());
            ids.insert(QStringLiteral("F2"), made.id);
            if (!made.ok() || keyed == 0)
                return made.ok() ? b.service().post(made.id) : made;
            return b.postEdited(made.id, TradeBooks::Deduction::Retold, Decimal{keyed * One}, Decimal{keyed / 100 * One});
        };
        OpResult f2;
        if (before)
            f2 = second(QDate(2026, 3, 6));
        const OpResult note = b.service().creditNote(first.id, QDate(2026, 3, 7), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        ids.insert(QStringLiteral("CN1"), note.id);
        if (!before)
            f2 = second(QDate(2026, 3, 7));
        QVERIFY2(f2.ok(), qPrintable(f2.error));
        if (credited != 0) {
            DocLine line = tradeLine(QStringLiteral("Аванс"), One, credited * One);
            line.account = QStringLiteral("412");
            const OpResult r = b.service().creditNoteLines(advance.id, QDate(2026, 3, 8), {line}, QStringLiteral("отказ"));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        const QString state = snapshotBesideRefusals(*b.db);
        const OpResult back = b.service().storno(note.id, QDate(2026, 3, 9));
        if (refusal.isEmpty()) {
            QVERIFY2(back.ok(), qPrintable(back.error));
        } else {
            refusal = named(*b.db, refusal, ids);
            QCOMPARE(back.error, refusal);
            QCOMPARE(snapshotBesideRefusals(*b.db), state);
        }
        QCOMPARE(b.balance(QStringLiteral("411")), owed);
        QCOMPARE(b.balance(QStringLiteral("412")), advances);
    }

    void restoreBesideTheRestOfTheAdvance_data()
    {
        QTest::addColumn<qint64>("keyed");    // F1's deduction of A, cents without VAT
        QTest::addColumn<qint64>("later");    // A2 made after the note, cents without VAT; 0: none
        QTest::addColumn<qint64>("raised");   // A raised by a debit note after the note, cents without VAT
        QTest::addColumn<QString>("refusal"); // of the note's storno; empty: allowed
        QTest::addColumn<qint64>("owed");     // 411 at the end
        const QString past = QStringLiteral(
            "Кредитното известие {CN1} не може да бъде сторнирано: то връща {F1}, която заедно с авансовите фактури "
            "{A} и {A2}, неприспаднати в друга фактура, фактурира 1\u00A0300,00 EUR без ДДС по поръчка от клиент 1 "
            "от 1\u00A0000,00 EUR. Първо сторнирайте или кредитирайте {A2}.");
        // F1 600,00 − 300,00, A2 400,00: brought back, F1's 600,00, the 300,00 left of A and A2 bill 1 300,00;
        // 411 holds A's 720,00 and A2's 480,00.
        QTest::newRow("the rest of the advance beside a later one")
            << qint64(300) << qint64(400) << qint64(0) << past << qint64(120'000);
        // 600,00 + 300,00 + 100,00 = 1 000,00: 720,00 + 360,00 + 120,00.
        QTest::newRow("the rest and a later advance within the order")
            << qint64(300) << qint64(100) << qint64(0) << QString() << qint64(120'000);
        // F1 600,00 − 600,00 leaves nothing of A: 600,00 + 400,00; 720,00 + 0,00 + 480,00.
        QTest::newRow("the advance deducted whole")
            << qint64(600) << qint64(400) << qint64(0) << QString() << qint64(120'000);
        // A raised by 400,00 + 80,00 while F1 was credited: F1's 600,00 and the 700,00 left of A bill 1 300,00.
        QTest::newRow("the advance raised while the invoice was credited")
            << qint64(300) << qint64(0) << qint64(400)
            << "Кредитното известие {CN1} не може да бъде сторнирано: то връща {F1}, която приспада 300,00 EUR без ДДС "
               "от авансовата фактура {A} и с неприспаднатите 700,00 EUR без ДДС от нея фактурира 1\u00A0300,00 EUR "
               "без ДДС по поръчка от клиент 1 от 1\u00A0000,00 EUR. Първо сторнирайте известията, които увеличават {A}."
            << qint64(120'000);
    }

    // An order of 10 × 100,00 at 20 %, its advance A of 600,00 + 120,00, F1 of 6 units deducting part of A,
    // credited whole by CN1, then a second advance A2 or a raise of A: CN1's storno brings F1 back with what the
    // posted invoices leave of A still to be deducted, so F1, that rest and A2 must stay within the order.
    void restoreBesideTheRestOfTheAdvance()
    {
        QFETCH(qint64, keyed);
        QFETCH(qint64, later);
        QFETCH(qint64, raised);
        QFETCH(QString, refusal);
        QFETCH(qint64, owed);
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 100 * One)});
        QHash<QString, qint64> ids;
        const OpResult advance = b.trade().invoiceAdvance(order, QDate(2026, 3, 1), Money{60'000}, QString());
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        ids.insert(QStringLiteral("A"), advance.id);
        const OpResult first = b.trade().invoice(order, QDate(2026, 3, 5), QString());
        QVERIFY2(first.ok(), qPrintable(first.error));
        QVERIFY2(b.postEdited(first.id, TradeBooks::Deduction::Retold, Decimal{keyed * One}, Decimal{6 * One}).ok(),
                 "F1");
        ids.insert(QStringLiteral("F1"), first.id);
        QCOMPARE(b.balance(QStringLiteral("411")), 72'000 + (60'000 - keyed * 100) * 12 / 10);
        const OpResult note = b.service().creditNote(first.id, QDate(2026, 3, 7), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        ids.insert(QStringLiteral("CN1"), note.id);
        if (later != 0) {
            OpResult second = b.trade().invoiceAdvance(order, QDate(2026, 3, 8), Money{later * 100}, QString());
            if (second.ok())
                second = OpResult{second.id, b.service().post(second.id).error};
            QVERIFY2(second.ok(), qPrintable(second.error));
            ids.insert(QStringLiteral("A2"), second.id);
        }
        if (raised != 0) {
            DocLine line = tradeLine(QStringLiteral("Аванс"), One, raised * One);
            line.vatRate = Decimal{Rate20};
            line.account = QStringLiteral("412");
            const OpResult r =
                b.service().debitNoteLines(advance.id, QDate(2026, 3, 8), {line}, QStringLiteral("доплащане"));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        const QString state = snapshotBesideRefusals(*b.db);
        const OpResult back = b.service().storno(note.id, QDate(2026, 3, 9));
        if (refusal.isEmpty()) {
            QVERIFY2(back.ok(), qPrintable(back.error));
        } else {
            refusal = named(*b.db, refusal, ids);
            QCOMPARE(back.error, refusal);
            QCOMPARE(snapshotBesideRefusals(*b.db), state);
        }
        QCOMPARE(b.balance(QStringLiteral("411")), owed);
    }
};

QTEST_GUILESS_MAIN(TestAdvanceRestore)
#include "tst_advancerestore.moc"
