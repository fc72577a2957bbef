/*
 * Exercises the trade service's four kinds of document (quote, proforma, sales order, purchase
 * order) from saving and converting, through deliveries and advances, to final invoices and their
 * reversal. Tests that need books build a fresh TradeBooks. Its trade() makes orders and draft
 * invoices, and its service() posts, deletes or reverses those drafts, so the effects show in
 * order states and account balances. Many refusals are compared by exact text and by a snapshot or
 * count taken before the call, so a refused call that wrote something fails too. Quantities and
 * prices are in millionths (12,50 is 12'500'000) and Money is in cents (Money{5'000} is 50,00).
 */
#include "tradebooks.h"

#include "services/templates.h"

using namespace tuvel;
using namespace tuvel::test;
using namespace tuvel::test::trade;

// QtTest runs the private slots in the order they are declared and calls a slot once per row when
// a slot of the same name with the suffix _data exists. Renaming one of such a pair without the
// other breaks the link between rows and test. Q_OBJECT is what lets the slots be found at run
// time.
class TestTrade : public QObject {
    Q_OBJECT

private slots:
    // These lookups need no books. The list of kinds is compared with its order, so adding or
    // moving a kind must be reflected here.
    void names()
    {
        QCOMPARE(TradeService::kinds(), (QStringList{"quote", "proforma", "sales_order", "purchase_order"}));
        QCOMPARE(TradeService::kindName(QStringLiteral("sales_order")), QStringLiteral("Поръчка от клиент"));
        // Keys are case-sensitive: "Quote" is not the key "quote", so it comes back as given
        // instead of as "Оферта". convert() below shows the same fallback when it prints the
        // unknown kind "bogus" in its refusal.
        QCOMPARE(TradeService::kindName(QStringLiteral("Quote")), QStringLiteral("Quote"));
        QCOMPARE(TradeService::statusName(QStringLiteral("declined")), QStringLiteral("отказана"));
        // A document without a status yields an empty name, not a placeholder.
        QCOMPARE(TradeService::statusName(QString()), QString());
        // The reference is put together from the kind's name and the number alone, so a document
        // that was never saved can give one.
        TradeDoc d;
        d.kind = QStringLiteral("quote");
        d.number = 12;
        QCOMPARE(d.reference(), QStringLiteral("Оферта 12"));
    }

    // Numbers run separately for each kind: the first quote and the first purchase order both get
    // 1.
    void numberingPerKind()
    {
        TradeBooks b;
        const QList<DocLine> one = {tradeLine(QStringLiteral("Кафе"), One, 2 * One)};
        const qint64 quote = b.saved(QStringLiteral("quote"), one);
        const qint64 order = b.saved(QStringLiteral("purchase_order"), one);
        QCOMPARE(b.trade().load(quote)->number, qint64(1));
        QCOMPARE(b.trade().load(order)->number, qint64(1));

        // A refusal at the second line draws no number.
        const QString before = snapshot(b.d());
        // The first line is valid and the second has quantity 0, so the refusal comes only after
        // one good line has been passed. Lines are counted from 1 in the message, hence "Ред 2".
        const OpResult refused = b.trade().save(
            b.doc(QStringLiteral("quote"), {tradeLine(QStringLiteral("А"), One, One), tradeLine(QStringLiteral("Б"), 0, One)}));
        QCOMPARE(refused.error, QStringLiteral("Ред 2: количеството трябва да е по-голямо от нула."));
        QCOMPARE(snapshot(b.d()), before);
        // Quote 1 exists and the refused one took nothing, so this one is 2. Had the number been
        // drawn before the lines were checked, it would be 3.
        QCOMPARE(b.trade().load(b.saved(QStringLiteral("quote"), one))->number, qint64(2));
    }

    // The refused rows up to "no lines" spoil one thing in an otherwise valid document, so the
    // expected text tells which check spoke. An empty error means the save must succeed.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("partner");
        QTest::addColumn<QDate>("validUntil");
        QTest::addColumn<int>("lines"); // 0 none, 1 good, 2 missing item with quantity 0
        QTest::addColumn<QString>("error");

        QTest::newRow("unknown kind") << "Quote" << Day << true << QDate() << 1 << "Непознат вид документ.";
        QTest::newRow("no date") << "quote" << QDate() << true << QDate() << 1 << "Въведете дата.";
        QTest::newRow("no partner") << "quote" << Day << false << QDate() << 1 << "Изберете контрагент.";
        QTest::newRow("quote valid before") << "quote" << Day << true << Day.addDays(-1) << 1
                                            << "Офертата не може да е валидна до дата преди издаването ѝ.";
        QTest::newRow("order term before") << "sales_order" << Day << true << Day.addDays(-1) << 1
                                           << "Срокът е преди датата на документа.";
        QTest::newRow("proforma term before") << "proforma" << Day << true << Day.addDays(-1) << 1
                                              << "Срокът е преди датата на документа.";
        // The limit itself is allowed: only a term before the document's date is refused, not one
        // on the same day.
        QTest::newRow("valid the same day") << "quote" << Day << true << Day << 1 << "";
        QTest::newRow("no lines") << "quote" << Day << true << QDate() << 0 << "Въведете поне един ред.";
        // This line has two faults, an item that does not exist and quantity 0. Expecting the
        // item's message fixes the order of the checks within a line.
        QTest::newRow("missing item first") << "quote" << Day << true << QDate() << 2
                                            << "Ред 1: няма такава стока или услуга.";
    }

    void saveRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QDate, date);
        QFETCH(bool, partner);
        QFETCH(QDate, validUntil);
        QFETCH(int, lines);
        QFETCH(QString, error);
        TradeBooks b;
        TradeDoc t = b.doc(kind, {}, date);
        // Partner 999 is not in the fresh books. An id that points to nobody gets the same refusal
        // as a partner not chosen.
        if (!partner)
            t.partnerId = 999;
        t.validUntil = validUntil;
        if (lines == 1)
            t.lines << tradeLine(QStringLiteral("Кафе"), One, One);
        // The arguments are description, quantity, price, discount and item: everything is empty
        // or 0 except the item 999.
        if (lines == 2)
            t.lines << tradeLine(QString(), 0, 0, 0, 999);
        const QString before = snapshot(b.d());
        const OpResult r = b.trade().save(t);
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            // A refusal carries id 0 besides its text, and the books stay exactly as they were, so
            // the caller has nothing half written to take up or undo.
            QCOMPARE(r.id, qint64(0));
            QCOMPARE(snapshot(b.d()), before);
        }
    }

    // The right asked for follows the document's kind, not the service: a purchase order needs
    // buy.enter and a quote needs sales.enter. The auditor has neither, so each refusal names a
    // different right.
    void rightsOfTheKind()
    {
        TradeBooks b;
        const QString auditor = b.auditor();
        TradeDoc t = b.doc(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Кафе"), One, One)});
        QCOMPARE(b.trade(auditor).save(t).error, b.refusal(auditor, QStringLiteral("buy.enter")));
        // The first save was refused, so the same object can be tried again as a new document
        // under another kind.
        t.kind = QStringLiteral("quote");
        QCOMPARE(b.trade(auditor).save(t).error, b.refusal(auditor, QStringLiteral("sales.enter")));
    }

    // Lines that name an item but leave text or price out are filled in on saving. For sales the
    // price list and the partner's terms come into it; for purchases only the item's own purchase
    // price does.
    void linesFromTheCatalogue()
    {
        TradeBooks b;
        PricingService p(b.d(), User);
        PriceList l;
        l.name = QStringLiteral("Едро");
        const qint64 list = p.saveList(l).id;
        // The first decimal is the quantity from which the price holds, the second the price:
        // 11,00 from 10 units upwards. A line of 10 gets it, a line of 2 does not.
        p.setPrice(list, b.goods, Decimal{10 * One}, Decimal{11 * One});
        // The customer is tied to this list with a 5 % discount, which saving may apply to lines
        // that leave price and discount open.
        p.setPartnerTerms(b.customer, list, Decimal{5 * One});

        // Quote: the offer's price for the quantity; the partner's discount only where none was typed.
        const qint64 quote = b.saved(QStringLiteral("quote"),
                                     {tradeLine(QString(), 10 * One, 0, 0, b.goods),
                                      tradeLine(QStringLiteral("Малко"), 2 * One, 0, 2 * One, b.goods),
                                      tradeLine(QStringLiteral("Своя цена"), One, 7 * One, 0, b.goods)});
        const TradeDoc q = *b.trade().load(quote);
        // An empty description is replaced by the item's name and the unit comes along with it.
        // The second and third lines have a text of their own.
        QCOMPARE(q.lines.at(0).description, QStringLiteral("Кафе на зърна"));
        QCOMPARE(q.lines.at(0).unit, QStringLiteral("кг"));
        // Quantity 10 is exactly at the break, so the list's 11,00 applies, and no discount was
        // typed, so the partner's 5 % is added.
        QCOMPARE(q.lines.at(0).price.micros, 11 * One);
        QCOMPARE(q.lines.at(0).discount.micros, 5 * One);
        QCOMPARE(q.lines.at(1).price.micros, 12'500'000); // below the break: catalogue
        // The typed 2 % wins over the partner's 5 %; the two are neither added together nor
        // swapped for the better one.
        QCOMPARE(q.lines.at(1).discount.micros, 2 * One);
        // A typed price is kept as it is and also shuts out the partner's discount: this line left
        // the discount at 0, and 0 is what is stored.
        QCOMPARE(q.lines.at(2).price.micros, 7 * One);
        QCOMPARE(q.lines.at(2).discount.micros, qint64(0));
        // 10 × 11,00 − 5 % = 104,50; 2 × 12,50 − 2 % = 24,50; 7,00: base 136,00, VAT 27,20.
        QCOMPARE(q.base, Money{13'600});
        QCOMPARE(q.vat, Money{2'720});
        // The audit text gives the total with VAT: 136,00 + 27,20 = 163,20.
        QCOMPARE(b.lastRecord().action, QStringLiteral("Записана Оферта 1 за 163,20 EUR"));

        // Purchase order: the purchase price, never the offer or the discount.
        const qint64 order = b.saved(QStringLiteral("purchase_order"),
                                     {tradeLine(QString(), One, 0, 0, b.goods), tradeLine(QString(), One, 0, 0, b.serviceItem)});
        const TradeDoc o = *b.trade().load(order);
        // 6,00 is the item's purchase price, and the partner's 5 % is not taken off it.
        QCOMPARE(o.lines.at(0).price.micros, 6 * One);
        QCOMPARE(o.lines.at(0).discount.micros, qint64(0));
        // For the service the price stays 0 and the order is still saved. A price of 0 is
        // therefore no ground for refusal, and no sale price is put in its place.
        QCOMPARE(o.lines.at(1).price.micros, qint64(0));
        QCOMPARE(o.lines.at(1).description, QStringLiteral("Монтаж"));
    }

    // Saving a loaded document updates it in place. Kind and number are settled at the first save;
    // note and lines may still change while the document is open.
    void changeKeepsNumberAndRefusesFrozen()
    {
        TradeBooks b;
        const qint64 id = b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Кафе"), 10 * One, 5 * One)});
        TradeDoc t = *b.trade().load(id);
        t.note = QStringLiteral("  срок   до петък ");
        // The kind is switched on purpose. Saving ignores it, so the document stays purchase order
        // 1 rather than becoming a quote inside another number sequence.
        t.kind = QStringLiteral("quote");
        t.lines = {tradeLine(QStringLiteral("Чай"), 2 * One, 3 * One)};
        QVERIFY(b.trade().save(t).ok());
        TradeDoc changed = *b.trade().load(id);
        QCOMPARE(changed.kind, QStringLiteral("purchase_order"));
        QCOMPARE(changed.number, qint64(1));
        // Notes are tidied on saving: outer spaces go and inner runs shrink to one space.
        QCOMPARE(changed.note, QStringLiteral("срок до петък"));
        // The new lines replace the old ones: the coffee line is gone and the tea line stands
        // alone.
        QCOMPARE(changed.lines.size(), 1);
        // 2 × 3,00 = 6,00 and 20 % VAT of 1,20 make 7,20.
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променена Поръчка към доставчик 1 за 7,20 EUR"));

        const qint64 quote = b.saved(QStringLiteral("quote"), {tradeLine(QStringLiteral("Кафе"), One, One)});
        QVERIFY(b.trade().setStatus(quote, QStringLiteral("accepted")).ok());
        // The accepted quote is saved back exactly as loaded. It is refused all the same, so the
        // status alone closes it and no comparison of content is made.
        QCOMPARE(b.trade().save(*b.trade().load(quote)).error, QStringLiteral("Оферта 1 е приета и не се променя."));
    }

    // "change" names the one field the test alters. There are two refusal texts, one for lines and
    // one for date and partner; the rows with an empty error must save.
    void deliveredOrderKeepsItsLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        const QString lines =
            QStringLiteral("По Поръчка към доставчик 1 вече има доставка или фактура. Редовете не се променят.");
        const QString header = QStringLiteral(
            "По Поръчка към доставчик 1 вече има доставка или фактура. Датата и контрагентът не се променят.");
        // Saving the order untouched has to pass, so the check must compare content and not refuse
        // a save just because a delivery exists.
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("note") << "note" << "";
        QTest::newRow("term") << "term" << "";
        QTest::newRow("quantity") << "quantity" << lines;
        QTest::newRow("price") << "price" << lines;
        QTest::newRow("another line") << "line" << lines;
        QTest::newRow("date") << "date" << header;
        QTest::newRow("partner") << "partner" << header;
    }

    // Once delivered, an order keeps its date, partner and lines (the delivery names them); its note and term change,
    // and its lines are not written again.
    void deliveredOrderKeepsItsLines()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        TradeBooks b;
        const qint64 id = b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Кафе"), 10 * One, 5 * One)});
        // The answer turns from false to true with the first delivery, even though only 1 of 10
        // units has come in.
        QVERIFY(!b.trade().linesFixed(id));
        QVERIFY(b.trade().receive(id, Day, {{1, Decimal{One}}}, QString()).ok());
        QVERIFY(b.trade().linesFixed(id));
        // The line's id is taken before the save. Equal content after the save would not prove
        // that the line was left alone; an equal id does, since a deleted and rewritten line would
        // get a new one.
        const qint64 lineId = b.trade().state(id).at(0).lineId;
        TradeDoc t = *b.trade().load(id);
        // At most one branch applies. The row "nothing" has an empty word, matches none of them
        // and saves the document as loaded.
        if (change == QLatin1String("note"))
            t.note = QStringLiteral("  доставка   до петък ");
        else if (change == QLatin1String("term"))
            t.validUntil = Day.addDays(5);
        else if (change == QLatin1String("quantity"))
            t.lines[0].quantity = Decimal{11 * One};
        else if (change == QLatin1String("price"))
            t.lines[0].price = Decimal{6 * One};
        else if (change == QLatin1String("line"))
            t.lines << tradeLine(QStringLiteral("Чай"), One, One);
        else if (change == QLatin1String("date"))
            t.docDate = Day.addDays(-1);
        else if (change == QLatin1String("partner"))
            t.partnerId = b.partner(QStringLiteral("Друг ООД"));
        const QString before = snapshot(b.d());
        QCOMPARE(b.trade().save(t).error, error);
        if (!error.isEmpty()) {
            QCOMPARE(snapshot(b.d()), before);
            return;
        }
        const TradeDoc saved = *b.trade().load(id);
        // The field that was not touched is checked too: in the row "term" the note must still be
        // empty, and in the row "note" the term must still be unset.
        QCOMPARE(saved.note, change == QLatin1String("note") ? QStringLiteral("доставка до петък") : QString());
        QCOMPARE(saved.validUntil, change == QLatin1String("term") ? Day.addDays(5) : QDate());
        // The delivery still names the same line: 1 of 10 delivered.
        QCOMPARE(b.trade().state(id).at(0).lineId, lineId);
        QCOMPARE(b.trade().state(id).at(0).delivered.micros, One);
        // 10 × 5,00 = 50,00 and VAT 20 % 10,00.
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променена Поръчка към доставчик 1 за 60,00 EUR"));
    }

    // Conversion makes a new document from an old one. The source's status and the pair of kinds
    // decide whether it may, and the later of two dates decides when the new document is dated.
    void convert()
    {
        TradeBooks b;
        const QList<DocLine> one = {tradeLine(QStringLiteral("Кафе"), One, One)};
        const qint64 order = b.saved(QStringLiteral("sales_order"), one);
        // A sales order cannot go back to a proforma. The second refusal has the same form, but
        // its unknown target has no name to show, so the key itself is printed.
        QCOMPARE(b.trade().convert(order, QStringLiteral("proforma"), Day).error,
                 QStringLiteral("Поръчка от клиент не става проформа фактура."));
        QCOMPARE(b.trade().convert(order, QStringLiteral("bogus"), Day).error,
                 QStringLiteral("Поръчка от клиент не става bogus."));

        const qint64 declined = b.saved(QStringLiteral("quote"), one);
        // A declined quote is closed for conversion, whatever the target kind would otherwise
        // allow.
        QVERIFY(b.trade().setStatus(declined, QStringLiteral("declined")).ok());
        QCOMPARE(b.trade().convert(declined, QStringLiteral("sales_order"), Day).error, QStringLiteral("Оферта 1 е отказана."));

        TradeDoc past = b.doc(QStringLiteral("quote"), one, QDate(2020, 1, 2));
        past.note = QStringLiteral("условия");
        const qint64 old = b.trade().save(past).id;
        // Dated on the day given, the working date of the caller.
        const OpResult made = b.trade().convert(old, QStringLiteral("proforma"), Day);
        // QVERIFY2 leaves the test function on failure, so load(made.id) is dereferenced below
        // only when the conversion really made a document. The other tests rely on the same order.
        QVERIFY2(made.ok(), qPrintable(made.error));
        const TradeDoc proforma = *b.trade().load(made.id);
        QCOMPARE(proforma.kind, QStringLiteral("proforma"));
        QCOMPARE(proforma.docDate, Day);
        // The new document remembers the quote it came from, which is how a second conversion to
        // the same kind can be recognised.
        QCOMPARE(proforma.sourceId, old);
        QCOMPARE(proforma.note, QStringLiteral("условия"));
        QCOMPARE(proforma.base, Money{100});
        // Converting is itself an acceptance: nobody set the quote's status, yet it is accepted
        // now.
        QCOMPARE(b.trade().load(old)->status, QStringLiteral("accepted"));
        // An accepted quote converts again and stays accepted.
        QVERIFY(b.trade().convert(old, QStringLiteral("sales_order"), Day).ok());
        QCOMPARE(b.trade().load(old)->status, QStringLiteral("accepted"));

        const QDate future = Day.addDays(30);
        // This quote is dated 30 days after the day given to convert(). The order takes the
        // quote's date then, so it is not dated before its own source.
        const qint64 ahead = b.saved(QStringLiteral("quote"), one, future);
        QCOMPARE(b.trade().load(b.trade().convert(ahead, QStringLiteral("sales_order"), Day).id)->docDate, future);
    }

    // A quote gives one standing document per target kind. A proforma does not use up the place of
    // the order, and cancelling the first document frees its place again.
    void convertOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<QString>("error");
        QTest::newRow("order twice") << "sales_order" << "sales_order" << false
                                     << "От Оферта 1 вече е създадена поръчка от клиент 1. Анулирайте я, за да "
                                        "създадете нова.";
        QTest::newRow("proforma twice") << "proforma" << "proforma" << false
                                        << "От Оферта 1 вече е създадена проформа фактура 1. Анулирайте я, за да "
                                           "създадете нова.";
        QTest::newRow("order after a proforma") << "proforma" << "sales_order" << false << "";
        QTest::newRow("order after a cancelled one") << "sales_order" << "sales_order" << true << "";
    }

    void convertOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, cancelFirst);
        QFETCH(QString, error);
        TradeBooks b;
        // Оферта 1 of 540,00.
        const qint64 quote = b.saved(QStringLiteral("quote"), {tradeLine(QStringLiteral("Кафе"), 10 * One, 54 * One)});
        // "first" runs on a fresh quote, so it must succeed in every row; only the second
        // conversion is under test.
        const OpResult made = b.trade().convert(quote, first, Day);
        QVERIFY2(made.ok(), qPrintable(made.error));
        if (cancelFirst)
            QVERIFY(b.trade().setStatus(made.id, QStringLiteral("cancelled")).ok());
        // The snapshot comes after the optional cancelling, so that only what the second
        // conversion writes is measured.
        const QString before = snapshot(b.d());
        const OpResult again = b.trade().convert(quote, second, Day);
        QCOMPARE(again.error, error);
        if (!error.isEmpty())
            QCOMPARE(snapshot(b.d()), before);
    }

    // Changing the status is refused while the document has a standing invoice, and a draft
    // already counts as one.
    void statusAndStandingInvoices()
    {
        TradeBooks b;
        const qint64 proforma = b.saved(QStringLiteral("proforma"), {tradeLine(QStringLiteral("Кафе"), One, 100 * One)});
        // Status keys are case-sensitive as well: "Open" is unknown where "open" is valid. The
        // next line has a valid status and a missing document, so the two refusals are told apart.
        QCOMPARE(b.trade().setStatus(proforma, QStringLiteral("Open")).error, QStringLiteral("Непознато състояние."));
        QCOMPARE(b.trade().setStatus(999, QStringLiteral("open")).error, QStringLiteral("Документът не съществува."));
        const OpResult advance = b.trade().invoiceAdvance(proforma, Day, Money{5'000}, QString());
        QVERIFY2(advance.ok(), qPrintable(advance.error));
        QCOMPARE(b.trade().setStatus(proforma, QStringLiteral("cancelled")).error,
                 QStringLiteral("По Проформа фактура 1 има фактура. Първо я изтрийте или сторнирайте."));
        // Deleting the draft advance also takes it off the proforma's list of invoices. With the
        // list empty, the cancelling refused above goes through.
        QVERIFY(b.service().deleteDraft(advance.id).ok());
        QVERIFY(b.trade().invoices(proforma).isEmpty());
        QVERIFY(b.trade().setStatus(proforma, QStringLiteral("cancelled")).ok());
        QCOMPARE(b.lastRecord().action, QStringLiteral("Проформа фактура 1 е анулирана"));
        QVERIFY(b.trade().setStatus(proforma, QStringLiteral("open")).ok()); // any status from any other
    }

    // The list is sorted by date, newest first, and within one day by number, highest first.
    // Numbers 1 and 3 share a day and 2 is a day later, which gives 2, 3, 1.
    void listNewestFirst()
    {
        TradeBooks b;
        const QList<DocLine> one = {tradeLine(QStringLiteral("Кафе"), One, One)};
        b.saved(QStringLiteral("quote"), one, Day);
        b.saved(QStringLiteral("quote"), one, Day.addDays(1));
        b.saved(QStringLiteral("quote"), one, Day);
        QList<qint64> numbers;
        for (const TradeDoc &t : b.trade().list(QStringLiteral("quote")))
            numbers << t.number;
        QCOMPARE(numbers, (QList<qint64>{2, 3, 1}));
        // The list fills in the partner's name, so the caller need not look it up by id.
        QCOMPARE(b.trade().list(QStringLiteral("quote")).first().partnerName, QStringLiteral("Клиент ООД"));
    }

    void receiveRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<int>("secondLine");
        QTest::addColumn<QString>("error");
        QTest::newRow("quote") << "quote" << Day << One << qint64(0) << 2 << "Доставка се отбелязва по поръчка към доставчик.";
        QTest::newRow("a day early") << "purchase_order" << Day.addDays(-1) << One << qint64(0) << 2
                                     << "Датата на доставката не може да е преди поръчката.";
        QTest::newRow("no date") << "purchase_order" << QDate() << One << qint64(0) << 2 << "Датата е във вид дд.мм.гггг.";
        QTest::newRow("nothing") << "purchase_order" << Day << qint64(0) << qint64(0) << 2
                                 << "Въведете доставено количество поне за един ред.";
        // The first quantity is valid here and in the row "no such line", so these rows also show
        // that a delivery is stored whole or not at all.
        QTest::newRow("second negative") << "purchase_order" << Day << One << -One << 2
                                         << "Количеството не може да е отрицателно.";
        // The order has two lines, so 3 is the first number past the end.
        QTest::newRow("no such line") << "purchase_order" << Day << One << One << 3 << "Поръчката няма ред 3.";
        QTest::newRow("on the order's day") << "purchase_order" << Day << One << One << 2 << "";
    }

    void receiveRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QDate, date);
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(int, secondLine);
        QFETCH(QString, error);
        TradeBooks b;
        const qint64 id = b.saved(kind, {tradeLine(QStringLiteral("А"), 10 * One, One), tradeLine(QStringLiteral("Б"), One, One)});
        const QString before = snapshot(b.d());
        // Both lines go in as one delivery. An error in the second must leave no trace of the
        // first, which the snapshot confirms.
        const OpResult r = b.trade().receive(id, date, {{1, Decimal{first}}, {secondLine, Decimal{second}}}, QString());
        QCOMPARE(r.error, error);
        if (!error.isEmpty())
            QCOMPARE(snapshot(b.d()), before);
        else
            QCOMPARE(b.lastRecord().action, QStringLiteral("Доставка по Поръчка към доставчик 1: 2 реда"));
        // An order that does not exist gets the same answer as one of the wrong kind, not a
        // message of its own about a missing document.
        QCOMPARE(b.trade().receive(999, Day, {{1, Decimal{One}}}, QString()).error,
                 QStringLiteral("Доставка се отбелязва по поръчка към доставчик."));
    }

    // The note sets ordered, delivered and invoiced against each other. With 4 of 10 delivered, 4
    // wait for an invoice and 6 for delivery. With 12 of 10, all 12 wait for an invoice and no
    // delivery is awaited.
    void purchaseOrderState_data()
    {
        QTest::addColumn<qint64>("delivered");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("summary");
        QTest::newRow("over-delivered") << 12 * One << "доставени 12, поръчани 10; чака фактура за 12" << "1 ред с разлика";
        QTest::newRow("part") << 4 * One << "чака фактура за 4; чака доставка на 6" << "1 ред с разлика";
        QTest::newRow("none") << qint64(0) << "чака доставка на 10" << "1 ред с разлика";
    }

    void purchaseOrderState()
    {
        QFETCH(qint64, delivered);
        QFETCH(QString, note);
        QFETCH(QString, summary);
        TradeBooks b;
        const qint64 id = b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("А"), 10 * One, One)});
        // receive() refuses a delivery in which all quantities are 0, so the row without a
        // delivery must skip the call.
        if (delivered)
            QVERIFY(b.trade().receive(id, Day, {{1, Decimal{delivered}}}, QString()).ok());
        QCOMPARE(b.state(id), note);
        // The summary counts lines that differ, not units: the single line counts once whether 4,
        // 10 or 12 units are the matter.
        QCOMPARE(b.trade().matchSummary(id), summary);
        QCOMPARE(b.trade().state(id).first().delivered.micros, delivered);
    }

    // What a purchase order's invoice bills depends on whether anything was delivered at all.
    // Without a delivery it takes the ordered quantities; after the first one it takes only what
    // was delivered and not yet invoiced.
    void purchaseOrderInvoicesDeliveries()
    {
        TradeBooks b;
        const QList<DocLine> lines = {tradeLine(QStringLiteral("А"), 10 * One, 5 * One),
                                      tradeLine(QStringLiteral("Б"), 4 * One, 2 * One)};
        // Without any delivery: the ordered quantities, 50,00 + 8,00.
        const qint64 whole = b.saved(QStringLiteral("purchase_order"), lines);
        const OpResult first = b.trade().invoice(whole, Day, QStringLiteral("0000000101"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        // 10 × 5,00 + 4 × 2,00 = 58,00, that is 5'800 cents, before VAT.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {first.id}).toLongLong(),
                 qint64(5'800));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {first.id}).toString(),
                 QStringLiteral("ФП"));

        // After a delivery on one line only delivered quantities are invoiced, on every line: 3 × 5,00.
        const qint64 part = b.saved(QStringLiteral("purchase_order"), lines);
        QVERIFY(b.trade().receive(part, Day, {{1, Decimal{3 * One}}}, QString()).ok());
        const OpResult second = b.trade().invoice(part, Day, QStringLiteral("0000000102"));
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {second.id}).toLongLong(),
                 qint64(1'500));
        // The 3 delivered are invoiced, so the note speaks only of deliveries to come: 10 − 3 = 7
        // here and 4 − 0 = 4 on the other line.
        QCOMPARE(b.state(part, 0), QStringLiteral("чака доставка на 7"));
        QCOMPARE(b.state(part, 1), QStringLiteral("чака доставка на 4"));
        // The second invoice was never posted, yet its quantities count as invoiced, so there is
        // nothing left for a third. The order is number 2 because another purchase order was saved
        // before it.
        QCOMPARE(b.trade().invoice(part, Day, QStringLiteral("0000000103")).error,
                 QStringLiteral("Всичко доставено по Поръчка към доставчик 2 вече е фактурирано."));
    }

    // A quote is not matched against anything, so its note is empty. A sales order is measured by
    // what remains to be invoiced, with no mention of deliveries.
    void quoteAndOrderNotes()
    {
        TradeBooks b;
        const QList<DocLine> lines = {tradeLine(QStringLiteral("А"), 10 * One, 5 * One)};
        const qint64 quote = b.saved(QStringLiteral("quote"), lines);
        const qint64 order = b.saved(QStringLiteral("sales_order"), lines);
        QCOMPARE(b.state(quote), QString());
        QCOMPARE(b.state(order), QStringLiteral("остава за фактуриране 10"));
        // A document that does not exist has no lines and so no differences: the summary reads as
        // matching. Callers cannot use it to find out whether the document exists.
        QCOMPARE(b.trade().matchSummary(999), QStringLiteral("съвпада"));
        QVERIFY(b.trade().state(999).isEmpty());
    }

    // Quantities agree here, since the order is invoiced in full, so the note that appears comes
    // from the price alone.
    void priceDifferenceNote()
    {
        TradeBooks b;
        const qint64 order = b.saved(QStringLiteral("sales_order"), {tradeLine(QString(), 10 * One, 50 * One, 0, b.goods),
                                                                     tradeLine(QStringLiteral("Б"), One, One)});
        const OpResult inv = b.trade().invoice(order, Day, QString());
        QVERIFY2(inv.ok(), qPrintable(inv.error));
        QCOMPARE(b.trade().matchSummary(order), QStringLiteral("съвпада"));
        // The invoice is made from the order and starts with the same prices. The update therefore
        // goes straight to the stored line: 48000000 millionths are 48,00 against the ordered
        // 50,00.
        b.db->exec(QStringLiteral("UPDATE document_lines SET price_micros = 48000000 WHERE document_id = ? AND line_no = 1"),
                   {inv.id});
        QCOMPARE(b.state(order), QStringLiteral("цена по фактура 48, по поръчка 50"));
        QCOMPARE(b.trade().matchSummary(order), QStringLiteral("1 ред с разлика"));
    }

    // An advance must be above zero and at most the order's value without VAT.
    void advanceLimits()
    {
        TradeBooks b;
        // 2 × 25,00 = 50,00 without VAT.
        const qint64 order = b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("А"), 2 * One, 25 * One)});
        QCOMPARE(b.trade().invoiceAdvance(order, Day, Money{0}, QString()).error,
                 QStringLiteral("Въведете сумата на аванса без ДДС."));
        const QString before = snapshot(b.d());
        // 5'001 is one cent over the order's 50,00 and refused; 5'000 a little further down is
        // exactly the limit and accepted.
        QCOMPARE(b.trade().invoiceAdvance(order, Day, Money{5'001}, QString()).error,
                 QStringLiteral("Авансът е по-голям от стойността на поръчка от клиент 1 (50,00 EUR без ДДС)."));
        QCOMPARE(snapshot(b.d()), before);
        QVERIFY(b.trade().invoiceAdvance(order, Day, Money{5'000}, QString()).ok());
        // The limit holds for each advance by itself, not for their sum: 50,00 is already drafted,
        // and two more of 30,00 are still accepted.
        QVERIFY(b.trade().invoiceAdvance(order, Day, Money{3'000}, QString()).ok());
        QVERIFY(b.trade().invoiceAdvance(order, Day, Money{3'000}, QString()).ok()); // two of 60 % each
        QCOMPARE(b.trade().invoices(order).size(), 3);
        // Three advances use account 412 and it exists once: the first makes it, the later ones
        // find it there.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = '412'")).toInt(), 1);
    }

    // Advances on a purchase order go to account 402, those on a sales order to 412. An account
    // that is already in the chart is used as it stands.
    void advanceAccountOnlyWhenMissing()
    {
        TradeBooks b;
        // The account gets a name of its own, so the check further down would notice if the
        // advance renamed or replaced it.
        b.account(QStringLiteral("402"), QStringLiteral("active_passive"), {}, QStringLiteral("Свой аванс"));
        const qint64 order = b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("А"), One, 25 * One)});
        const OpResult r = b.trade().invoiceAdvance(order, Day, Money{1'000}, QStringLiteral("77"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '402'")).toString(),
                 QStringLiteral("Свой аванс"));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT account_code FROM document_lines WHERE document_id = ?"), {r.id})
                     .toString(),
                 QStringLiteral("402"));

        // A refused draft takes the account it made back with it.
        const qint64 sale = b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("А"), One, 25 * One)});
        const QString before = snapshot(b.d());
        // The null date makes the draft fail. Only 402 was added to these books, so a 412 left
        // behind by the refused call would show up in the snapshot.
        QVERIFY(!b.trade().invoiceAdvance(sale, QDate(), Money{1'000}, QString()).ok());
        QCOMPARE(snapshot(b.d()), before);
    }

    // The advance account missing from the chart is a change of the chart: a user of sales without the chart's
    // right is refused with its title and the chart stays as it was; with the right, the account comes.
    void advanceAccountNeedsTheChartsRight()
    {
        // The role made here may view and enter sales but lacks nom.manage, the right over the
        // chart of accounts. The advance itself would be allowed; only the missing account 412
        // calls for the further right.
        TradeBooks b;
        const qint64 order = b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("А"), One, 25 * One)});
        b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('sales_only', 'Продажби')"));
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'sales.view'), "
                                  "('sales_only', 'sales.enter')"));
        b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя', 'sales_only')"));
        // Audit lines are cut out of both snapshots, so a difference in the audit log alone does
        // not fail the test. Accounts, documents and whatever else the snapshot holds must still
        // agree.
        const QString before = snapshot(b.d()).remove(QRegularExpression(QStringLiteral("audit_log[^\n]*\n?")));
        // The refusal gives both reasons in turn: which account is missing, and then the title of
        // the right together with the user's role.
        QCOMPARE(b.trade(QStringLiteral("petya")).invoiceAdvance(order, Day, Money{1'000}, QString()).error,
                 QStringLiteral("Авансът се записва по сметка 412 „Клиенти по аванси“, която липсва в сметкоплана. "
                                "Нямате право за това действие: Номенклатури · сметкоплан, номерация, правила, начални "
                                "салда (роля Продажби)."));
        QCOMPARE(snapshot(b.d()).remove(QRegularExpression(QStringLiteral("audit_log[^\n]*\n?"))), before);
        // The same call succeeds once the right is granted, which shows that the right was the
        // only obstacle. The account is created under its standard name.
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'nom.manage')"));
        const OpResult made = b.trade(QStringLiteral("petya")).invoiceAdvance(order, Day, Money{1'000}, QString());
        QVERIFY2(made.ok(), qPrintable(made.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '412'")).toString(),
                 QStringLiteral("Клиенти по аванси"));
    }

    // A sales order of 10 × 50,00 at 20 %: base 500,00, VAT 100,00.
    void advanceThenFinalInvoice()
    {
        // Follows one order through its whole life: advance drafted and posted, final invoice
        // drafted, that draft deleted and made again. The steps build on one another, so their
        // order cannot be changed.
        TradeBooks b;
        const qint64 order = b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Стол"), 10 * One, 50 * One)});
        const TradeDoc t = *b.trade().load(order);
        QCOMPARE(t.base, Money{50'000});
        QCOMPARE(t.vat, Money{10'000});

        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{20'000}, QString());
        QVERIFY2(advance.ok(), qPrintable(advance.error));
        QCOMPARE(b.lastRecord().action, QStringLiteral("Фактура за аванс 200,00 EUR по Поръчка от клиент 1"));
        QSqlQuery d = b.db->exec(QStringLiteral("SELECT type_code, status, vat_base_cents, vat_amount_cents, basis "
                                                "FROM documents WHERE id = ?"),
                                 {advance.id});
        QVERIFY(d.next());
        QCOMPARE(d.value(0).toString(), QStringLiteral("ФА"));
        QCOMPARE(d.value(1).toString(), QStringLiteral("draft"));
        // The 200,00 given is the base without VAT; 20 % of it, 40,00, is added on top.
        QCOMPARE(d.value(2).toLongLong(), qint64(20'000));
        QCOMPARE(d.value(3).toLongLong(), qint64(4'000));
        QCOMPARE(d.value(4).toString(), QStringLiteral("Аванс по поръчка от клиент 1 от 10.03.2026"));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '412'")).toString(),
                 QStringLiteral("Клиенти по аванси"));
        // A draft leaves the ledger alone: no entry belongs to a posted document before post() is
        // called.
        QCOMPARE(b.count(QStringLiteral("entries WHERE document_id IN (SELECT id FROM documents WHERE status = 'posted')")),
                 qint64(0));

        // A draft advance is not deducted: only posted ones are.
        QVERIFY(b.service().post(advance.id).ok());
        // The number is read only after posting. The final invoice's draft further down is named
        // with an empty number, so a sales invoice gets one no earlier than that.
        const QString advanceNo =
            b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {advance.id}).toString();

        // Five days after 10.03.2026 is 15.03.2026, and 30 days on from there is the due date
        // 2026-04-14 checked below.
        const OpResult final = b.trade().invoice(order, Day.addDays(5), QString());
        QVERIFY2(final.ok(), qPrintable(final.error));
        QSqlQuery f = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents, status, due_date FROM documents "
                                                "WHERE id = ?"),
                                 {final.id});
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toLongLong(), qint64(30'000)); // 500,00 − 200,00
        QCOMPARE(f.value(1).toLongLong(), qint64(6'000));
        QCOMPARE(f.value(2).toString(), QStringLiteral("draft"));
        QCOMPARE(f.value(3).toString(), QStringLiteral("2026-04-14")); // 30 days without a term
        QSqlQuery l = b.db->exec(QStringLiteral("SELECT description, quantity_micros, price_micros, account_code "
                                                "FROM document_lines WHERE document_id = ? AND line_no = 2"),
                                 {final.id});
        QVERIFY(l.next());
        QCOMPARE(l.value(0).toString(), QStringLiteral("Приспаднат аванс по ф-ра № %1 от 10.03.2026").arg(advanceNo));
        QCOMPARE(l.value(1).toLongLong(), -One);
        QCOMPARE(l.value(2).toLongLong(), 200 * One);
        QCOMPARE(l.value(3).toString(), QStringLiteral("412"));
        // The link is set as soon as the final invoice is drafted. That keeps a further invoice
        // from deducting the same advance while the draft waits.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT deducted_in FROM trade_invoices WHERE document_id = ?"), {advance.id})
                     .toLongLong(),
                 final.id);
        // The draft deducts the advance: its storno waits for the draft's.
        QCOMPARE(b.service().storno(advance.id, Day.addDays(6)).error,
                 QStringLiteral("Авансовата фактура ФА %1 е приспадната във %2. Първо сторнирайте, кредитирайте или "
                                "изтрийте %2.")
                     .arg(advanceNo.toLongLong())
                     .arg(referenceOrDraft(QStringLiteral("ФА"), QString())));

        const TradeLineState s = b.trade().state(order).first();
        // The draft counts in full: 10 units are invoiced although the deduction brings its amount
        // down to 300,00. Quantities and deductions are kept apart.
        QCOMPARE(s.invoiced.micros, 10 * One);
        QCOMPARE(s.note, QString());
        QCOMPARE(b.trade().matchSummary(order), QStringLiteral("съвпада"));
        QCOMPARE(b.trade().invoice(order, Day, QString()).error,
                 QStringLiteral("Всичко по Поръчка от клиент 1 вече е фактурирано."));

        // Deleting the draft final invoice frees the advance and the quantities again.
        QVERIFY(b.service().deleteDraft(final.id).ok());
        // The link is empty again, not left pointing to the deleted draft. Otherwise the advance
        // would seem used up, and the next invoice would bill the full 500,00.
        QVERIFY(b.db->scalar(QStringLiteral("SELECT deducted_in FROM trade_invoices WHERE document_id = ?"), {advance.id})
                    .isNull());
        QCOMPARE(b.state(order), QStringLiteral("остава за фактуриране 10"));
        const OpResult again = b.trade().invoice(order, Day.addDays(5), QString());
        QVERIFY2(again.ok(), qPrintable(again.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {again.id}).toLongLong(),
                 qint64(30'000)); // 500,00 − 200,00 again
    }

    // An advance that was posted and then reversed neither holds up a change of status nor reduces
    // the final invoice: 2 × 50,00 are billed whole, 100,00.
    void reversedAdvanceIsNotDeducted()
    {
        TradeBooks b;
        const qint64 order = b.saved(QStringLiteral("sales_order"), {tradeLine(QStringLiteral("Стол"), 2 * One, 50 * One)});
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{4'000}, QString());
        QVERIFY(b.service().post(advance.id).ok());
        QVERIFY(b.service().storno(advance.id, Day).ok());
        QVERIFY(b.trade().setStatus(order, QStringLiteral("declined")).ok()); // the reversed one no longer stands
        // The order is opened again because the point is the invoice, and an order in a stopped
        // status may refuse one, as stoppedDocuments() shows for a cancelled order.
        QVERIFY(b.trade().setStatus(order, QStringLiteral("open")).ok());
        const OpResult final = b.trade().invoice(order, Day, QString());
        QVERIFY2(final.ok(), qPrintable(final.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {final.id}).toLongLong(),
                 qint64(10'000));
    }

    // An invoice can be taken back by a storno (СТ) or by a credit note for the whole of it (КИ).
    // The outcome for order and advance must be the same.
    void reversedFinalInvoiceGivesBackItsAdvance_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("reversal");
        QTest::newRow("storno") << false << "СТ";
        QTest::newRow("whole credit note") << true << "КИ";
    }

    // 10 × 50,00 at 20 %, an advance of 200,00: the final invoice deducts it (300,00). Reversed, that invoice deducts
    // nothing any more, so the next one deducts the advance again: 300,00, and the customer owes 500,00 + 100,00 VAT
    // in all, nothing left on 412.
    void reversedFinalInvoiceGivesBackItsAdvance()
    {
        QFETCH(bool, credit);
        QFETCH(QString, reversal);
        TradeBooks b;
        // The fixture does the whole run: order, posted advance and final invoice. The ids are
        // checked next, so that a setup that did not finish is not mistaken for a fault in the
        // reversal.
        const TradeBooks::Billed billed = b.billedAfterAdvance();
        const qint64 order = billed.order;
        QVERIFY(order > 0 && billed.final > 0);
        const OpResult reversed = credit ? b.service().creditNote(billed.final, Day.addDays(6), QStringLiteral("Грешка"))
                                         : b.service().storno(billed.final, Day.addDays(6));
        QVERIFY2(reversed.ok(), qPrintable(reversed.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {reversed.id}).toString(),
                 reversal);
        // The reversed invoice no longer counts, so all 10 units are open again.
        QCOMPARE(b.state(order), QStringLiteral("остава за фактуриране 10"));

        const OpResult again = b.trade().invoice(order, Day.addDays(7), QString());
        QVERIFY2(again.ok(), qPrintable(again.error));
        QSqlQuery f = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                 {again.id});
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toLongLong(), qint64(30'000)); // 500,00 − 200,00
        QCOMPARE(f.value(1).toLongLong(), qint64(6'000));
        QVERIFY(b.db->scalar(QStringLiteral("SELECT description FROM document_lines WHERE document_id = ? AND line_no = 2"),
                             {again.id})
                    .toString()
                    .startsWith(QStringLiteral("Приспаднат аванс по ф-ра № ")));
        // The advance now points to the new invoice and no longer to the reversed one.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT deducted_in FROM trade_invoices WHERE document_id = ?"), {billed.advance})
                     .toLongLong(),
                 again.id);
        QVERIFY(b.service().post(again.id).ok());
        // The refusal must name the invoice that holds the advance now. Its reference is read from
        // the database, since the reversals in between make its number depend on the row.
        QCOMPARE(b.service().storno(billed.advance, Day.addDays(8)).error,
                 QStringLiteral("Авансовата фактура ФА 1 е приспадната във %1. Първо сторнирайте, кредитирайте или "
                                "изтрийте %1.")
                     .arg(DocumentRepository(*b.db).reference(again.id)));
        // The reversed invoice and its reversal cancel out. What remains is the advance's 240,00
        // and the new invoice's 360,00, together 600,00. On 412 the 200,00 received and the 200,00
        // deducted cancel as well.
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000));
        QCOMPARE(b.balance(QStringLiteral("412")), qint64(0));
    }

    // The two flags cross the way the advance is reversed with whether the final invoice was
    // reversed before it. Only the second flag decides between refusal and success.
    void deductedAdvanceGoesAfterItsFinalInvoice_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("finalFirst"); // the final invoice reversed first
        QTest::newRow("storno") << false << false;
        QTest::newRow("whole credit note") << true << false;
        QTest::newRow("storno after the final invoice's") << false << true;
        QTest::newRow("whole credit note after the final invoice's") << true << true;
    }

    // 10 × 50,00 at 20 %, an advance of 200,00 + 40,00 deducted in the final invoice (300,00 + 60,00). Reversed
    // alone, the advance would leave 411 at 360,00 and 4532 at 60,00 for a sale of 500,00: refused while the final
    // invoice stands. Once it is reversed, the advance goes too, and nothing is left on 411, 412 or 4532.
    void deductedAdvanceGoesAfterItsFinalInvoice()
    {
        QFETCH(bool, credit);
        QFETCH(bool, finalFirst);
        TradeBooks b;
        const TradeBooks::Billed billed = b.billedAfterAdvance();
        QVERIFY(billed.order > 0 && billed.final > 0);
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000));
        // The final invoice goes by storno in both of these rows; "credit" applies to the advance
        // alone.
        if (finalFirst)
            QVERIFY(b.service().storno(billed.final, Day.addDays(6)).ok());
        // Counted just before the attempt, so the final invoice's own storno is already included
        // and a refused reversal must leave the count unchanged.
        const qint64 documents = b.count(QStringLiteral("documents"));
        const auto reverse = [&] {
            return credit ? b.service().creditNote(billed.advance, Day.addDays(7), QStringLiteral("Грешка"))
                          : b.service().storno(billed.advance, Day.addDays(7));
        };
        const OpResult r = reverse();
        if (!finalFirst) {
            QCOMPARE(r.error, QStringLiteral("Авансовата фактура ФА 1 е приспадната във ФА 2. Първо сторнирайте, "
                                             "кредитирайте или изтрийте ФА 2."));
            QCOMPARE(b.count(QStringLiteral("documents")), documents);
            QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000));
            // The VAT due stands on the credit side and so is negative: 40,00 from the advance and
            // 60,00 from the final invoice make −100,00. It is unchanged because the refused
            // reversal booked nothing.
            QCOMPARE(b.balance(QStringLiteral("4532")), qint64(-10'000));
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(0));
        QCOMPARE(b.balance(QStringLiteral("412")), qint64(0));
        QCOMPARE(b.balance(QStringLiteral("4532")), qint64(0));
    }

    // The advance is tied to an invoice only as long as that invoice has a line deducting it, not
    // merely because it was once drafted with one. Both ways of reversing the advance must then be
    // open.
    void finalInvoiceWithoutItsDeductionFreesTheAdvance_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::newRow("storno") << false;
        QTest::newRow("whole credit note") << true;
    }

    // 10 × 50,00 at 20 %, an advance ФА 1 of 200,00 + 40,00; the final invoice ФА 2 made as a draft, its deduction
    // line taken out and posted for 6 units at 300,00 + 60,00, which leaves the order room for the advance. ФА 2
    // deducts nothing, so ФА 1 goes alone: 411 keeps ФА 2's 360,00, 412 comes to 0 and 4532 keeps ФА 2's 60,00.
    void finalInvoiceWithoutItsDeductionFreesTheAdvance()
    {
        QFETCH(bool, credit);
        TradeBooks b;
        // With false the final invoice stays a draft, so its lines can still be edited before
        // posting.
        const TradeBooks::Billed billed = b.billedAfterAdvance(false);
        // The bare ids are wrapped as results with an empty error, so the rest reads like the
        // tests that make the documents themselves.
        const OpResult advance{billed.advance, {}}, final{billed.final, {}};
        QVERIFY(advance.id > 0 && final.id > 0);
        // Without the deduction, 6 units give 6 × 50,00 = 300,00, the same base the untouched
        // draft had (500,00 − 200,00). The balance of 411 thus starts from the same 600,00 as in
        // the test before.
        const OpResult posted = b.postEdited(final.id, TradeBooks::Deduction::Out, {}, Decimal{6 * One});
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QSqlQuery f = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                 {final.id});
        QVERIFY(f.next());
        QCOMPARE(DocumentRepository(*b.db).reference(final.id), QStringLiteral("ФА 2"));
        QCOMPARE(f.value(0).toLongLong(), qint64(30'000));
        QCOMPARE(f.value(1).toLongLong(), qint64(6'000));
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000)); // 240,00 + 360,00

        const OpResult r = credit ? b.service().creditNote(advance.id, Day.addDays(7), QStringLiteral("Грешка"))
                                  : b.service().storno(advance.id, Day.addDays(7));
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Only the advance's 240,00 leave the 600,00. The final invoice keeps its 360,00 because
        // it never took the advance off.
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(36'000));
        QCOMPARE(b.balance(QStringLiteral("412")), qint64(0));
        QCOMPARE(b.balance(QStringLiteral("4532")), qint64(-6'000));
    }

    // The same order, advance and final invoice, its deduction line's text keyed anew by the user: 500,00 − 200,00 +
    // 60,00 still deducts ФА 1, whose storno waits for ФА 2's.
    void editedDeductionStillDeducts()
    {
        // The tie to the advance cannot rest on the line's wording, which the user may change. The
        // reworded line keeps holding the advance, in contrast to the line taken out in the test
        // before.
        TradeBooks b;
        const TradeBooks::Billed billed = b.billedAfterAdvance(false);
        const OpResult advance{billed.advance, {}}, final{billed.final, {}};
        QVERIFY(advance.id > 0 && final.id > 0);
        const OpResult posted = b.postEdited(final.id, TradeBooks::Deduction::Retold);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {final.id}).toLongLong(),
                 qint64(30'000));
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000)); // 240,00 + 360,00
        const OpResult r = b.service().storno(advance.id, Day.addDays(7));
        QVERIFY(!r.ok());
        QCOMPARE(r.error, QStringLiteral("Авансовата фактура ФА 1 е приспадната във ФА 2. Първо сторнирайте, "
                                         "кредитирайте или изтрийте ФА 2."));
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000));
    }

    // Two ways lead to a copy, directly from the invoice or through a saved template. They must
    // leave the deduction out alike, so one test body covers both.
    void copyDeductsNoAdvance_data()
    {
        QTest::addColumn<bool>("fromTemplate");
        QTest::newRow("a copy") << false;
        QTest::newRow("a template's draft") << true;
    }

    // 10 × 50,00, an advance ФА 1 of 200,00 + 40,00 VAT deducted in the final invoice ФА 2 (500,00 − 200,00 =
    // 300,00 + 60,00): a copy of ФА 2 deducts no advance, so it leaves out the line of −1 × 200,00 and bills the
    // whole supply, 500,00 + 100,00 VAT.
    void copyDeductsNoAdvance()
    {
        QFETCH(bool, fromTemplate);
        TradeBooks b;
        const TradeBooks::Billed billed = b.billedAfterAdvance();
        const OpResult advance{billed.advance, {}}, final{billed.final, {}};
        QVERIFY(advance.id > 0 && final.id > 0);
        // Gives each line as its base in cents and the id of the advance it deducts, 0 for none.
        // One comparison then covers amounts, links and the number and order of lines.
        const auto linesOf = [&](qint64 document) {
            QStringList out;
            QSqlQuery q = b.db->exec(QStringLiteral("SELECT base_cents, COALESCE(deducts_doc_id, 0) FROM document_lines "
                                                    "WHERE document_id = ? ORDER BY line_no"),
                                     {document});
            while (q.next())
                out << QStringLiteral("%1 %2").arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong());
            return out;
        };
        // Makes sure the source does have a deduction. Without one, the copy's single line would
        // prove nothing.
        QCOMPARE(linesOf(final.id), (QStringList{"50000 0", QStringLiteral("-20000 %1").arg(advance.id)}));

        OpResult copy;
        if (fromTemplate) {
            const TemplateService templates(*b.db, User);
            DocTemplate t;
            t.name = QStringLiteral("Столове");
            // The template is made from the final invoice itself, so the deduction line is there
            // to be carried over by mistake.
            t.documentId = final.id;
            const OpResult saved = templates.save(t);
            QVERIFY2(saved.ok(), qPrintable(saved.error));
            copy = templates.use(saved.id, Day.addDays(10));
        } else {
            copy = b.service().clone(final.id, Day.addDays(10));
        }
        QVERIFY2(copy.ok(), qPrintable(copy.error));
        QCOMPARE(linesOf(copy.id), QStringList{"50000 0"});
        const QString totals = QStringLiteral("SELECT vat_base_cents || ' ' || vat_amount_cents FROM documents WHERE id = ?");
        // The totals are worked out anew from the remaining line, 500,00 and 100,00, and not taken
        // over from the source's 300,00 and 60,00.
        QCOMPARE(b.db->scalar(totals, {copy.id}).toString(), QStringLiteral("50000 10000"));
    }

    // A final invoice's draft left with its deduction of −1 × 200,00 alone has nothing to copy: its copy is refused and
    // nothing is written, rather than made a single amount of −200,00.
    void copyOfADeductionAloneRefused()
    {
        TradeBooks b;
        const TradeBooks::Billed billed = b.billedAfterAdvance(false);
        const OpResult advance{billed.advance, {}}, final{billed.final, {}};
        QVERIFY(advance.id > 0 && final.id > 0);
        // Removes the lines that deduct nothing, so the deduction is all that is left in the
        // draft.
        b.db->exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ? AND deducts_doc_id IS NULL"),
                   {final.id});
        const int documents = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt();
        const OpResult copy = b.service().clone(final.id, Day.addDays(10));
        // The source is an unposted draft, so the message can name only its type, ФА, without a
        // number.
        QCOMPARE(copy.error, QStringLiteral("ФА само приспада аванс: копие не се прави."));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt(), documents);
    }

    // A purchase order of 10 × 100,00 and two advances of 200,00 each: the first final invoice bills 5 and deducts
    // А-1, the second bills the other 5 and deducts А-2, 500,00 − 200,00 = 300,00, though both have the same base.
    void secondAdvanceOfTheSameBase()
    {
        // The second advance is made only after the first final invoice is posted. If deductions
        // were recognised by amount, А-2 could pass for already deducted, as А-1 has the same
        // 200,00.
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Плот"), 10 * One, 100 * One)});
        const OpResult first = b.trade().invoiceAdvance(order, Day, Money{20'000}, QStringLiteral("А-1"));
        QVERIFY(first.ok() && b.service().post(first.id).ok());
        // Receiving 5 of 10 holds the next invoice down to those 5, since a purchase order bills
        // what was delivered. That is how one order comes to have two final invoices.
        QVERIFY(b.trade().receive(order, Day.addDays(1), {{1, Decimal{5 * One}}}, QString()).ok());
        const OpResult billed = b.trade().invoice(order, Day.addDays(2), QStringLiteral("F-1"));
        QVERIFY2(billed.ok() && b.service().post(billed.id).ok(), qPrintable(billed.error));
        const OpResult second = b.trade().invoiceAdvance(order, Day.addDays(3), Money{20'000}, QStringLiteral("А-2"));
        QVERIFY(second.ok() && b.service().post(second.id).ok());
        QVERIFY(b.trade().receive(order, Day.addDays(4), {{1, Decimal{5 * One}}}, QString()).ok());
        const OpResult last = b.trade().invoice(order, Day.addDays(5), QStringLiteral("F-2"));
        QVERIFY2(last.ok(), qPrintable(last.error));
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {last.id}).toLongLong(),
                 qint64(30'000));
    }

    // A purchase order of 10 × 100,00 at 20 % and an advance А-1 of 500,00 + 100,00. F-2 bills the 5 received, its
    // deduction's text and amount keyed anew to 400,00: 500,00 − 400,00 = 100,00 + 20,00. The line still deducts
    // 400,00 of А-1, so F-3 bills the other 5 taking off only the 100,00 left, 500,00 − 100,00 = 400,00 + 80,00, and
    // А-1's storno waits for F-2's.
    void rekeyedDeductionStaysTheAdvances()
    {
        // A deduction counts with the amount that stands in the posted line, not with the amount
        // first proposed. What is left of the advance passes to the next invoice.
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Плот"), 10 * One, 100 * One)});
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{50'000}, QStringLiteral("А-1"));
        QVERIFY(advance.ok() && b.service().post(advance.id).ok());
        QVERIFY(b.trade().receive(order, Day.addDays(1), {{1, Decimal{5 * One}}}, QString()).ok());
        const OpResult billed = b.trade().invoice(order, Day.addDays(2), QStringLiteral("F-2"));
        QVERIFY2(billed.ok(), qPrintable(billed.error));
        // The draft would take off the whole 500,00 and come to 0. Keyed down to 400,00, it leaves
        // a base of 100,00 and 100,00 of the advance unused.
        const OpResult posted = b.postEdited(billed.id, TradeBooks::Deduction::Retold, Decimal{400 * One});
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        const auto totals = [&](qint64 id) {
            QSqlQuery q = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                     {id});
            // A missing document gives an empty list, which makes the comparison fail plainly
            // instead of reading values from a row that is not there.
            return q.next() ? QList<qint64>{q.value(0).toLongLong(), q.value(1).toLongLong()} : QList<qint64>{};
        };
        QCOMPARE(totals(billed.id), (QList<qint64>{10'000, 2'000}));

        QVERIFY(b.trade().receive(order, Day.addDays(3), {{1, Decimal{5 * One}}}, QString()).ok());
        const OpResult last = b.trade().invoice(order, Day.addDays(4), QStringLiteral("F-3"));
        QVERIFY2(last.ok(), qPrintable(last.error));
        QCOMPARE(totals(last.id), (QList<qint64>{40'000, 8'000}));
        // Looks at the deduction by itself: the base of 400,00 should come from 500,00 less
        // exactly the 100,00 left of the advance.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(base_cents) FROM document_lines WHERE document_id = ? AND "
                                             "base_cents < 0"),
                              {last.id})
                     .toLongLong(),
                 qint64(-10'000));
        const QString final = DocumentRepository(*b.db).reference(billed.id);
        // For a purchase the advice is to reverse or delete the invoice. Issuing a credit note is
        // not offered, as it is in the same refusal for sales.
        QCOMPARE(b.service().storno(advance.id, Day.addDays(5)).error,
                 QStringLiteral("Авансовата фактура %1 е приспадната във %2. Първо сторнирайте или изтрийте "
                                "%2.")
                     .arg(DocumentRepository(*b.db).reference(advance.id), final));
    }

    // A delivery order of 10 × 50,00 at 20 % and an advance of 200,00: the first final invoice bills the 4 delivered
    // (200,00) with its deduction taken out; the second bills the other 6 (300,00) and deducts the advance, 300,00
    // − 200,00 = 100,00 + 20,00, as no invoice deducts it yet.
    void advanceLeftOutOfAFinalInvoiceIsDeductedInTheNext()
    {
        // Counterpart of the partly used advance: here the first final invoice takes nothing off,
        // so the whole 200,00 must still be there for the second.
        TradeBooks b;
        const qint64 order =
            b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("Плот"), 10 * One, 50 * One)});
        const OpResult advance = b.trade().invoiceAdvance(order, Day, Money{20'000}, QStringLiteral("А-1"));
        QVERIFY2(advance.ok(), qPrintable(advance.error));
        QVERIFY(b.service().post(advance.id).ok());
        QVERIFY(b.trade().receive(order, Day.addDays(1), {{1, Decimal{4 * One}}}, QString()).ok());
        const OpResult first = b.trade().invoice(order, Day.addDays(2), QStringLiteral("F-1"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        const OpResult posted = b.postWithoutDeductions(first.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        // 4 × 50,00 = 200,00 is billed in full, which confirms that the deduction line is really
        // gone.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT vat_base_cents FROM documents WHERE id = ?"), {first.id}).toLongLong(),
                 qint64(20'000));

        QVERIFY(b.trade().receive(order, Day.addDays(3), {{1, Decimal{6 * One}}}, QString()).ok());
        const OpResult second = b.trade().invoice(order, Day.addDays(4), QStringLiteral("F-2"));
        QVERIFY2(second.ok(), qPrintable(second.error));
        QSqlQuery f = b.db->exec(QStringLiteral("SELECT vat_base_cents, vat_amount_cents FROM documents WHERE id = ?"),
                                 {second.id});
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toLongLong(), qint64(10'000));
        QCOMPARE(f.value(1).toLongLong(), qint64(2'000));
        // The deduction is the only line with a negative quantity, so it is found that way and not
        // by its position. It names the advance by its own number and date.
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT description FROM document_lines WHERE document_id = ? AND "
                                             "quantity_micros < 0"),
                              {second.id})
                     .toString(),
                 QStringLiteral("Приспаднат аванс по ф-ра № А-1 от 10.03.2026"));
    }

    // "since" tells what becomes of an invoice made after the credit note. If it still stands,
    // even as a draft, the note's storno is refused; if it was deleted or reversed, or never made,
    // the storno goes through.
    void creditNoteStornoBringsBackTheFinalInvoice_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing billed since") << QString() << true;
        QTest::newRow("billed since, then stornoed") << QStringLiteral("stornoed") << true;
        QTest::newRow("billed since, a draft deleted") << QStringLiteral("deleted") << true;
        QTest::newRow("billed since") << QStringLiteral("posted") << false;
        QTest::newRow("billed since, a draft") << QStringLiteral("draft") << false;
    }

    // 10 × 50,00 = 500,00 at 20 %, an advance of 200,00: the final invoice bills 500,00 less 200,00 = 300,00 and a
    // credit note takes it back whole. The storno of the note brings the invoice back: the order billed 500,00 of
    // 500,00 and the advance deducted 200,00 of 200,00 (412 comes to 0), unless a final invoice made since bills and
    // deducts them again (1 000,00 and 400,00): then the storno is refused, naming that invoice.
    void creditNoteStornoBringsBackTheFinalInvoice()
    {
        QFETCH(QString, since);
        QFETCH(bool, allowed);
        TradeBooks b;
        const TradeBooks::Billed billed = b.billedAfterAdvance();
        const qint64 order = billed.order;
        QVERIFY(order > 0 && billed.final > 0);
        const OpResult note = b.service().creditNote(billed.final, Day.addDays(6), QStringLiteral("Грешка"));
        QVERIFY2(note.ok(), qPrintable(note.error));
        qint64 again = 0;
        // The draft is made for any word but the empty one. "draft" leaves it as it is, "deleted"
        // removes it, "posted" posts it, and "stornoed" has to pass through both of the last two
        // steps, because it is posted first and then reversed.
        if (!since.isEmpty()) {
            const OpResult made = b.trade().invoice(order, Day.addDays(7), QString());
            QVERIFY2(made.ok(), qPrintable(made.error));
            again = made.id;
            if (since == QLatin1String("deleted"))
                QVERIFY(b.service().deleteDraft(again).ok());
            if (since == QLatin1String("posted") || since == QLatin1String("stornoed"))
                QVERIFY(b.service().post(again).ok());
            if (since == QLatin1String("stornoed"))
                QVERIFY(b.service().storno(again, Day.addDays(8)).ok());
        }
        const qint64 documents = b.count(QStringLiteral("documents"));
        const qint64 before412 = b.balance(QStringLiteral("412"));

        // Reversing the credit note would bring back an invoice for all 10 units, so it may only
        // succeed while nobody has billed them again.
        const OpResult storno = b.service().storno(note.id, Day.addDays(9));
        if (!allowed) {
            QVERIFY(!storno.ok());
            // Read from the database because the blocking invoice may be a posted one with a
            // number or a draft without one. COALESCE turns the missing number into the empty text
            // that referenceOrDraft() takes for a draft.
            QSqlQuery made = b.db->exec(
                QStringLiteral("SELECT type_code, COALESCE(number, '') FROM documents WHERE id = ?"), {again});
            QVERIFY(made.next());
            const QString reference = referenceOrDraft(made.value(0).toString(), made.value(1).toString());
            QVERIFY2(storno.error.startsWith(QStringLiteral("Кредитното известие")), qPrintable(storno.error));
            // Only the opening of the message and the part naming the blocking invoice are fixed
            // here; the wording in between is left free.
            QVERIFY2(storno.error.contains(QStringLiteral("с %1. Първо сторнирайте или изтрийте %1.").arg(reference)),
                     qPrintable(storno.error));
            QCOMPARE(b.count(QStringLiteral("documents")), documents);
            QCOMPARE(b.balance(QStringLiteral("412")), before412);
            QCOMPARE(b.trade().state(order).at(0).invoiced, Decimal{10 * One}); // the new invoice's 500,00 alone
            return;
        }
        QVERIFY2(storno.ok(), qPrintable(storno.error));
        QCOMPARE(b.trade().state(order).at(0).invoiced, Decimal{10 * One}); // 10 × 50,00 = 500,00
        QCOMPARE(b.state(order), QString());
        QCOMPARE(b.balance(QStringLiteral("412")), qint64(0)); // 200,00 advanced, 200,00 deducted
        // The amount is the same in the three allowed rows: an invoice made in between was deleted
        // or cancelled out by its own storno.
        QCOMPARE(b.balance(QStringLiteral("411")), qint64(60'000)); // 240,00 + 360,00
        // The invoice brought back deducts the advance again: the advance's storno waits for the invoice's.
        QCOMPARE(b.service().storno(billed.advance, Day.addDays(10)).error,
                 QStringLiteral("Авансовата фактура ФА 1 е приспадната във ФА 2. Първо сторнирайте, кредитирайте или "
                                "изтрийте ФА 2."));
        // All 10 units are billed again by the invoice brought back, so no further one can be
        // made.
        const OpResult more = b.trade().invoice(order, Day.addDays(10), QString());
        QVERIFY(!more.ok());
    }

    // A cancelled order refuses delivery, final invoice and advance with one and the same text, so
    // the user learns of the status whichever step is tried.
    void stoppedDocuments()
    {
        TradeBooks b;
        const qint64 order = b.saved(QStringLiteral("purchase_order"), {tradeLine(QStringLiteral("А"), One, One)});
        QVERIFY(b.trade().setStatus(order, QStringLiteral("cancelled")).ok());
        const QString refusal = QStringLiteral("Поръчка към доставчик 1 е анулирана.");
        QCOMPARE(b.trade().receive(order, Day, {{1, Decimal{One}}}, QString()).error, refusal);
        QCOMPARE(b.trade().invoice(order, Day, QStringLiteral("1")).error, refusal);
        // 0,10 is well within the order's value of 1,00, so the limit on advances cannot be what
        // refuses it.
        QCOMPARE(b.trade().invoiceAdvance(order, Day, Money{10}, QStringLiteral("1")).error, refusal);
        // invoice() says outright that the document does not exist, unlike receive(), which
        // answers for a missing id as for a wrong kind.
        QCOMPARE(b.trade().invoice(999, Day, QString()).error, QStringLiteral("Документът не съществува."));
    }
};

// Runs the tests under QCoreApplication, without needing a display. The moc output is included
// after it because the class is defined in this source file and its generated code needs the full
// definition.
QTEST_GUILESS_MAIN(TestTrade)
#include "tst_trade.moc"
