#include "tradebooks.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::trade;

// What an order counts billed of its lines after its final invoice's lines and the credit notes of lines to it.
class TestTradeBilled : public QObject {
    Q_OBJECT

    struct Books : TradeBooks {
        qint64 table = item(QStringLiteral("М1"), QStringLiteral("Маса"), QStringLiteral("service"), 0, 0);
        qint64 other = item(QStringLiteral("М2"), QStringLiteral("Маса"), QStringLiteral("service"), 0, 0);

        // Posts the final invoice's draft with the lines `edit` leaves of it.
        OpResult postLines(qint64 draft, const std::function<QList<DocLine>(const QList<DocLine> &)> &edit) const
        {
            std::optional<Document> doc = DocumentRepository(*db).load(draft);
            if (!doc)
                return OpResult{0, QStringLiteral("no draft")};
            DocumentInput in;
            in.id = draft;
            in.typeCode = doc->typeCode;
            in.date = doc->date;
            in.partnerId = doc->partnerId;
            in.basis = doc->basis;
            in.dueDate = doc->dueDate;
            in.number = doc->number;
            in.lines = edit(DocumentRepository(*db).loadDocLines(draft));
            const SavedDocument saved =
                DocumentService(d(), User, PostingAccounts{QStringLiteral("411"), QStringLiteral("401"),
                                                           QStringLiteral("4531"), QStringLiteral("4532")})
                    .save(in, true);
            return OpResult{saved.id, saved.error};
        }
        qint64 base(qint64 id) const
        {
            return db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {id}).toLongLong();
        }
    };

private slots:
    void linesOfTheOrder_data()
    {
        QTest::addColumn<QString>("lines"); // of the final invoice as posted
        QTest::addColumn<QString>("first"); // the order's line М1 „Маса“ 4 × 500,00 afterwards
        QTest::addColumn<QString>("second"); // its line М2 „Маса“ 2 × 500,00
        QTest::addColumn<QString>("third");  // its line „Маса“ without an item, 1 × 500,00
        // The draft bills 4, 2 and 1; posted with only the 2 of М2, М1 keeps its 4 unbilled.
        QTest::newRow("only М2") << "М2" << "остава за фактуриране 4" << QString() << "остава за фактуриране 1";
        QTest::newRow("only the line without an item")
            << "text" << "остава за фактуриране 4" << "остава за фактуриране 2" << QString();
        // A discount „Маса“ without an item, −1 × 100,00, on М1 and М2: it gives back no table of the order.
        QTest::newRow("discount without an item")
            << "items, discount" << QString() << QString() << "остава за фактуриране 1";
        // One of М1 given back on the invoice: 3 billed.
        QTest::newRow("one М1 given back") << "all, return" << "остава за фактуриране 1" << QString() << QString();
    }

    // An order of the same name „Маса“ on three lines: item М1 4 × 500,00, item М2 2 × 500,00 and a line without an
    // item 1 × 500,00. A line of the final invoice bills the order's line of its item, and only a line without an item
    // the order's line of its text without one.
    void linesOfTheOrder()
    {
        QFETCH(QString, lines);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, third);
        Books b;
        const qint64 order = b.saved(QStringLiteral("sales_order"),
                                     {tradeLine(QStringLiteral("Маса"), 4 * One, 500 * One, 0, b.table),
                                      tradeLine(QStringLiteral("Маса"), 2 * One, 500 * One, 0, b.other),
                                      tradeLine(QStringLiteral("Маса"), One, 500 * One)});
        const OpResult draft = b.trade().invoice(order, Day, QString());
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        const OpResult posted = b.postLines(draft.id, [&](const QList<DocLine> &drafted) {
            QList<DocLine> kept;
            for (const DocLine &line : drafted) {
                if (lines == QLatin1String("text") ? line.itemId <= 0
                    : lines == QStringLiteral("М2") ? line.itemId == b.other
                    : lines.startsWith(QLatin1String("items")) ? line.itemId > 0
                                                             : true)
                    kept << line;
            }
            if (lines.endsWith(QLatin1String("discount"))) {
                kept << tradeLine(QStringLiteral("Маса"), -One, 100 * One);
                kept.last().vatRate = Decimal{20'000'000};
            } else if (lines.endsWith(QLatin1String("return"))) {
                kept << kept.first();
                kept.last().quantity = Decimal{-One};
            }
            return kept;
        });
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.state(order, 0), first);
        QCOMPARE(b.state(order, 1), second);
        QCOMPARE(b.state(order, 2), third);
    }

    void negativeLineOfALaterInvoice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("after");   // what follows ФА 2
        QTest::addColumn<qint64>("invoiced"); // what the order counts billed of М1 afterwards
        QTest::addColumn<qint64>("next");     // the base of the next final invoice's draft; 0: refused
        QTest::newRow("ФА 2 stands") << "sales_order" << QString() << 4 * One << qint64(0);
        QTest::newRow("storno of ФА 1") << "sales_order" << "storno" << qint64(0) << qint64(200'000);
        // ФА 2's row of −1 of М1 as an older file keeps it reads as the discount it is, and never below nought.
        QTest::newRow("stored −1") << "sales_order" << "stored" << 4 * One << qint64(0);
        QTest::newRow("stored −1, storno of ФА 1") << "sales_order" << "stored, storno" << qint64(0) << qint64(200'000);
        QTest::newRow("supplier, ФА 2 stands") << "purchase_order" << QString() << 4 * One << qint64(0);
        QTest::newRow("supplier, storno of ФА 1") << "purchase_order" << "storno" << qint64(0) << qint64(200'000);
    }

    // An order of М1 „Маса“ 4 × 500,00 and М2 „Маса“ 2 × 500,00. ФА 1 bills the 4 of М1; ФА 2 bills the 2 of М2 and
    // carries М1 −1 × 500,00, a discount of 500,00: ФА 2 bills none of М1, so it gives back none of what ФА 1 bills.
    // Goods of ФА 1 come back by a credit note of lines to it. Once ФА 1 is stornoed, the order has 4 of М1 to bill,
    // 4 × 500,00 = 2 000,00, not 5 × 500,00 = 2 500,00.
    void negativeLineOfALaterInvoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, after);
        QFETCH(qint64, invoiced);
        QFETCH(qint64, next);
        Books b;
        // A supplier's invoice carries the supplier's number; ours takes the next of the series.
        const auto number = [&](int n) {
            return kind == QLatin1String("purchase_order") ? QStringLiteral("000000010%1").arg(n) : QString();
        };
        const qint64 order = b.saved(kind, {tradeLine(QStringLiteral("Маса"), 4 * One, 500 * One, 0, b.table),
                                            tradeLine(QStringLiteral("Маса"), 2 * One, 500 * One, 0, b.other)});
        const OpResult first = b.trade().invoice(order, Day, number(1));
        QVERIFY2(first.ok(), qPrintable(first.error));
        const OpResult posted = b.postLines(first.id, [&](const QList<DocLine> &drafted) {
            QList<DocLine> kept;
            for (const DocLine &line : drafted) {
                if (line.itemId == b.table)
                    kept << line;
            }
            return kept;
        });
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.base(first.id), qint64(200'000));
        const OpResult second = b.trade().invoice(order, Day.addDays(1), number(2));
        QVERIFY2(second.ok(), qPrintable(second.error));
        const OpResult discounted = b.postLines(second.id, [&](const QList<DocLine> &drafted) {
            QList<DocLine> kept = drafted;
            kept << tradeLine(QStringLiteral("Маса"), -One, 500 * One, 0, b.table);
            kept.last().vatRate = Decimal{20'000'000};
            return kept;
        });
        QVERIFY2(discounted.ok(), qPrintable(discounted.error));
        QCOMPARE(b.base(second.id), qint64(50'000));
        if (after.startsWith(QLatin1String("stored"))) {
            b.db->exec(QStringLiteral("INSERT OR REPLACE INTO trade_invoice_lines (trade_line_id, document_id, "
                                      "quantity_micros) SELECT id, ?, ? FROM trade_lines WHERE trade_doc_id = ? AND line_no = 1"),
                       {second.id, -One, order});
        }
        if (after.endsWith(QLatin1String("storno"))) {
            const OpResult r = b.service().storno(first.id, Day.addDays(2));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        QCOMPARE(b.trade().state(order).at(0).invoiced.micros, invoiced);
        QCOMPARE(b.trade().state(order).at(1).invoiced.micros, 2 * One);
        const OpResult again = b.trade().invoice(order, Day.addDays(3), number(3));
        if (next == 0) {
            QCOMPARE(again.error, QStringLiteral("Всичко%1 по %2 вече е фактурирано.")
                                      .arg(kind == QLatin1String("purchase_order") ? QStringLiteral(" доставено")
                                                                                   : QString(),
                                           b.trade().load(order)->reference()));
            return;
        }
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(b.base(again.id), next);
    }

    void creditNoteOfLines_data()
    {
        QTest::addColumn<bool>("drafted");  // the note left a draft, as older builds could, and posted later
        QTest::addColumn<qint64>("given");  // what the note gives back of the 10 × 50,00
        QTest::addColumn<QString>("after"); // what follows the note
        QTest::addColumn<QString>("state"); // the order's line afterwards
        QTest::addColumn<qint64>("next");   // the base of the next final invoice's draft; 0: refused
        QTest::newRow("the note") << false << 2 * One << QString() << "остава за фактуриране 2" << qint64(10'000);
        QTest::newRow("its storno") << false << 2 * One << "storno" << QString() << qint64(0);
        // 4 × 50,00 = 200,00 given back, as the note issued at once gives them.
        QTest::newRow("the note's draft posted")
            << true << 4 * One << QString() << "остава за фактуриране 4" << qint64(20'000);
        QTest::newRow("the posted draft's storno") << true << 4 * One << "storno" << QString() << qint64(0);
    }

    // An order of 10 × 50,00, its final invoice of 10 × 50,00 = 500,00 and a credit note of lines to it: of 2, the
    // order counts 8 billed, so the next invoice bills 2 (100,00). The note's storno bills them again.
    void creditNoteOfLines()
    {
        QFETCH(bool, drafted);
        QFETCH(qint64, given);
        QFETCH(QString, after);
        QFETCH(QString, state);
        QFETCH(qint64, next);
        Books b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 50 * One, 0, b.table)});
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY2(final.ok() && b.service().post(final.id).ok(), qPrintable(final.error));
        QCOMPARE(b.base(final.id), qint64(50'000));
        DocLine returned = tradeLine(QStringLiteral("Маса"), given, 50 * One, 0, b.table);
        returned.vatRate = Decimal{20'000'000};
        OpResult note;
        if (drafted) {
            DocumentInput in;
            in.typeCode = QStringLiteral("ДИ");
            in.date = Day.addDays(2);
            in.partnerId = b.customer;
            in.basis = QStringLiteral("Кредитно известие към ф-ра");
            in.lines = {returned};
            in.extras.relatedDocId = final.id;
            in.extras.noteReason = QStringLiteral("върнати");
            note = b.service().save(in, false);
            QVERIFY2(note.ok(), qPrintable(note.error));
            b.asOlderCreditNoteDraft(note.id);
            QCOMPARE(b.state(order), QString());
            QVERIFY2(b.service().post(note.id).ok(), "the note's draft");
        } else {
            note = b.service().creditNoteLines(final.id, Day.addDays(2), {returned}, QStringLiteral("върнати"));
            QVERIFY2(note.ok(), qPrintable(note.error));
        }
        QCOMPARE(b.base(note.id), -given / One * 5'000);
        if (after == QLatin1String("storno")) {
            const OpResult r = b.service().storno(note.id, Day.addDays(3));
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        QCOMPARE(b.state(order), state);
        const OpResult again = b.trade().invoice(order, Day.addDays(5), QString());
        if (next == 0) {
            QCOMPARE(again.error, QStringLiteral("Всичко по Поръчка от клиент 1 вече е фактурирано."));
            return;
        }
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(b.base(again.id), next);
    }
    void noteStornoAfterTheQuantitiesBilledAgain_data()
    {
        QTest::addColumn<qint64>("first");  // what ФА 1 bills of the 10 as posted
        QTest::addColumn<QString>("when");  // when ФА 2's draft is made and posted beside the note
        QTest::addColumn<qint64>("second"); // the base of ФА 2 as posted
        QTest::addColumn<qint64>("given");  // what the note gives back
        QTest::addColumn<bool>("refused");  // the note's storno refused while ФА 2 stands
        QTest::addColumn<QString>("left");  // the order's line once the note (ФА 2 before it, if refused) is stornoed
        QTest::addColumn<PostingClock::Turn>("clock"); // the clock as ФА 2 is posted after the note
        const auto on = PostingClock::Turn::On;
        // ФА 1 of 10 × 50,00; the note of 2 × 50,00; ФА 2 then bills the 2 (100,00).
        QTest::newRow("ФА 2 made after the note")
            << 10 * One << "after" << qint64(10'000) << 2 * One << true << QString() << on;
        // ФА 1 of 8 × 50,00 = 400,00 and the draft ФА 2 of the other 2 before the note; ФА 2 posted for 4 × 50,00 =
        // 200,00 bills the 2 the note gives back: the note's storno would bill 12 of 10, 600,00 of 500,00.
        QTest::newRow("ФА 2's draft older than the note")
            << 8 * One << "draft" << qint64(20'000) << 2 * One << true << "остава за фактуриране 2" << on;
        // The same, ФА 2 posted in the same second as the note: 12 of 10 all the same.
        QTest::newRow("ФА 2's older draft posted in the note's second") << 8 * One << "draft" << qint64(20'000)
                                                                        << 2 * One << true << "остава за фактуриране 2"
                                                                        << PostingClock::Turn::SameSecond;
        // ФА 1 of all 10; the note gives back 4 (6 billed); ФА 2 bills the 4 (200,00) again, 10 of 10, posted after
        // the clock went back an hour: the note's storno would bill 14 of 10. ФА 2 stornoed, the 10 of ФА 1 stand.
        QTest::newRow("ФА 2 posted after the clock went back")
            << 10 * One << "after" << qint64(20'000) << 4 * One << true << QString() << PostingClock::Turn::Back;
        // ФА 1 of 8 and ФА 2 of 4 posted before the note, 12 of 10; the note gives back 1 (11). Its storno only
        // brings back the 12 that stood before it: ФА 2 billed nothing the note gave back.
        QTest::newRow("ФА 2 posted before the note")
            << 8 * One << "before" << qint64(20'000) << One << false << "фактурирани 12, поръчани 10" << on;
    }

    // The order of 10 × 50,00, the note to ФА 1 and ФА 2 beside it. Where ФА 2 billed again what the note gave back,
    // the note's storno would bill past the order, so it is refused and changes nothing; once ФА 2 is stornoed, it
    // goes through.
    void noteStornoAfterTheQuantitiesBilledAgain()
    {
        QFETCH(qint64, first);
        QFETCH(QString, when);
        QFETCH(qint64, second);
        QFETCH(qint64, given);
        QFETCH(bool, refused);
        QFETCH(QString, left);
        QFETCH(PostingClock::Turn, clock);
        Books b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 50 * One, 0, b.table)});
        const auto quantity = [](qint64 micros) {
            return [micros](const QList<DocLine> &drafted) {
                QList<DocLine> lines = drafted;
                lines.first().quantity = Decimal{micros};
                return lines;
            };
        };
        PostingClock stamps{*b.db};
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY2(final.ok(), qPrintable(final.error));
        QVERIFY2(b.postLines(final.id, quantity(first)).ok(), "ФА 1");
        stamps.stamp(final.id);
        QCOMPARE(b.base(final.id), first / One * 5'000);
        OpResult again;
        const auto postSecond = [&] {
            QVERIFY2(again.ok(), qPrintable(again.error));
            QVERIFY2(b.postLines(again.id, quantity(second / 5'000 * One)).ok(), "ФА 2");
            stamps.stamp(again.id);
            QCOMPARE(b.base(again.id), second);
            QCOMPARE(b.state(order), when == QLatin1String("before") ? QStringLiteral("фактурирани 12, поръчани 10")
                                                                      : QString());
        };
        if (when != QLatin1String("after"))
            again = b.trade().invoice(order, Day.addDays(1), QString());
        if (when == QLatin1String("before"))
            postSecond();
        if (QTest::currentTestFailed())
            return;
        DocLine returned = tradeLine(QStringLiteral("Маса"), given, 50 * One, 0, b.table);
        returned.vatRate = Decimal{20'000'000};
        const OpResult note =
            b.service().creditNoteLines(final.id, Day.addDays(2), {returned}, QStringLiteral("върнати"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        stamps.stamp(note.id);
        if (when != QLatin1String("before")) {
            // Of the 10, what ФА 1 and the note leave, and ФА 2's older draft the rest.
            const qint64 open = (when == QLatin1String("draft") ? 0 : 10 * One - first) + given;
            QCOMPARE(b.state(order), QStringLiteral("остава за фактуриране %1").arg(open / One));
            if (when == QLatin1String("after"))
                again = b.trade().invoice(order, Day.addDays(5), QString());
            stamps.turn(clock);
            postSecond();
        } else {
            QCOMPARE(b.state(order), QStringLiteral("фактурирани 11, поръчани 10"));
        }
        if (QTest::currentTestFailed())
            return;
        const DocumentRepository repository(*b.db);
        if (refused) {
            const QString before = snapshotBesideRefusals(*b.db);
            const OpResult refusal = b.service().storno(note.id, Day.addDays(6));
            QCOMPARE(refusal.error, QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: количествата, "
                                                   "които то връща по %2, са фактурирани отново с %3. Първо "
                                                   "сторнирайте или изтрийте %3.")
                                        .arg(repository.reference(note.id), repository.reference(final.id),
                                             repository.reference(again.id)));
            QCOMPARE(snapshotBesideRefusals(*b.db), before);
            QCOMPARE(b.state(order), QString());
            QVERIFY2(b.service().storno(again.id, Day.addDays(6)).ok(), "storno of the second invoice");
        }
        const OpResult back = b.service().storno(note.id, Day.addDays(7));
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(b.state(order), left);
    }

    void wholeNoteStornoAfterTheQuantitiesBilledAgain_data()
    {
        QTest::addColumn<QString>("when"); // when ФА 2's draft is made and posted beside the note
        QTest::addColumn<bool>("refused"); // the note's storno refused while ФА 2 stands
        QTest::addColumn<QString>("left"); // the order's line once the note (ФА 2 before it, if refused) is stornoed
        QTest::addColumn<PostingClock::Turn>("clock"); // the clock as ФА 2 is posted after the note
        const auto on = PostingClock::Turn::On;
        // ФА 1 of 8 × 50,00 = 400,00, credited whole; ФА 2 then posted for 10 × 10,00 = 100,00. The note's storno
        // would bill 18 of 10, though 400,00 + 100,00 stay within the order's 500,00.
        QTest::newRow("ФА 2's draft older than the note") << "draft" << true << "остава за фактуриране 2" << on;
        QTest::newRow("ФА 2 made after the note") << "after" << true << "остава за фактуриране 2" << on;
        QTest::newRow("ФА 2's older draft posted in the note's second")
            << "draft" << true << "остава за фактуриране 2" << PostingClock::Turn::SameSecond;
        QTest::newRow("ФА 2 posted after the clock went back")
            << "after" << true << "остава за фактуриране 2" << PostingClock::Turn::Back;
        // ФА 2 posted for the other 2 × 50,00 before the note: its storno brings back the 10 that stood before it.
        QTest::newRow("ФА 2 posted before the note") << "before" << false << QString() << on;
    }

    // The order of 10 × 50,00, ФА 1 for 8 credited whole and ФА 2 beside the note: where ФА 2 was posted after the
    // note, whenever its draft was made, the storno is refused naming it and changes nothing.
    void wholeNoteStornoAfterTheQuantitiesBilledAgain()
    {
        QFETCH(QString, when);
        QFETCH(bool, refused);
        QFETCH(QString, left);
        QFETCH(PostingClock::Turn, clock);
        Books b;
        const qint64 order =
            b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Маса"), 10 * One, 50 * One, 0, b.table)});
        const auto billing = [](qint64 quantity, qint64 price) {
            return [=](const QList<DocLine> &drafted) {
                QList<DocLine> lines = drafted;
                lines.first().quantity = Decimal{quantity};
                lines.first().price = Decimal{price};
                return lines;
            };
        };
        PostingClock stamps{*b.db};
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY2(final.ok(), qPrintable(final.error));
        QVERIFY2(b.postLines(final.id, billing(8 * One, 50 * One)).ok(), "ФА 1");
        stamps.stamp(final.id);
        QCOMPARE(b.base(final.id), qint64(40'000));
        OpResult again;
        if (when != QLatin1String("after"))
            again = b.trade().invoice(order, Day.addDays(1), QString());
        if (when == QLatin1String("before")) {
            QVERIFY2(b.postLines(again.id, billing(2 * One, 50 * One)).ok(), "ФА 2");
            stamps.stamp(again.id);
        }
        const OpResult note = b.service().creditNote(final.id, Day.addDays(2), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        stamps.stamp(note.id);
        if (when != QLatin1String("before")) {
            if (when == QLatin1String("after"))
                again = b.trade().invoice(order, Day.addDays(5), QString());
            QVERIFY2(again.ok(), qPrintable(again.error));
            stamps.turn(clock);
            QVERIFY2(b.postLines(again.id, billing(10 * One, 10 * One)).ok(), "ФА 2");
            stamps.stamp(again.id);
            QCOMPARE(b.base(again.id), qint64(10'000));
            QCOMPARE(b.state(order), QStringLiteral("цена по фактура 10, по поръчка 50"));
        } else {
            QCOMPARE(b.state(order), QStringLiteral("остава за фактуриране 8"));
        }
        const DocumentRepository repository(*b.db);
        if (refused) {
            const QString before = snapshotBesideRefusals(*b.db);
            const OpResult refusal = b.service().storno(note.id, Day.addDays(6));
            QCOMPARE(refusal.error, QStringLiteral("Кредитното известие %1 не може да бъде сторнирано: то връща %2, а "
                                                   "след кредитирането ѝ същите количества са фактурирани отново с "
                                                   "%3. Първо сторнирайте или изтрийте %3.")
                                        .arg(repository.reference(note.id), repository.reference(final.id),
                                             repository.reference(again.id)));
            QCOMPARE(snapshotBesideRefusals(*b.db), before);
            QVERIFY2(b.service().storno(again.id, Day.addDays(6)).ok(), "storno of the second invoice");
        }
        const OpResult back = b.service().storno(note.id, Day.addDays(7));
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(b.state(order), left);
    }
};

QTEST_GUILESS_MAIN(TestTradeBilled)
#include "tst_tradebilled.moc"
