#include "postfixture.h"

#include "services/settingvalues.h"
#include "services/stock.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QDate Feb5(2026, 2, 5);
const QDate Jan31(2026, 1, 31);

struct ReversalBooks : PostBooks {
    // A posted single-amount sales invoice of the base in cents, dated date.
    qint64 sale(qint64 base, const QDate &date = Jan31)
    {
        DocumentInput in = single(QStringLiteral("ФА"), bgPlain, QStringLiteral("702"), base);
        in.date = date;
        const OpResult r = service().save(in, true);
        return r.ok() ? r.id : -1;
    }
    // A posted sales invoice of goods lines.
    qint64 goodsSale(const QList<DocLine> &lines, const QDate &date = Day)
    {
        DocumentInput in = invoice(bgPlain, lines, date);
        in.typeCode = QStringLiteral("ФА");
        const OpResult r = service().save(in, true);
        return r.ok() ? r.id : -1;
    }
    QStringList vat(qint64 documentId) const
    {
        QStringList out;
        for (const VatEntry &e : VatService(d(), {}).entries(documentId))
            out << QStringLiteral("%1 %2 %3 %4").arg(e.dealCode, e.period, QString::number(e.base.cents),
                                                     QString::number(e.vat.cents));
        return out;
    }
    void fileVat(int year, int month)
    {
        db->exec(QStringLiteral("INSERT INTO vat_periods (year, month, filed_at) VALUES (?, ?, '2026-04-10')"),
                 {year, month});
    }
};

DocLine itemLine(qint64 item, qint64 quantity, qint64 price)
{
    DocLine l = goodsLine({}, quantity, price);
    l.itemId = item;
    return l;
}

} // namespace

class TestDocumentReversal : public QObject {
    Q_OBJECT

private slots:
    void storno_data();
    void storno();
    void stornoRefusals();
    void numberAfterStorno_data();
    void numberAfterStorno();
    void reversalDates_data();
    void reversalDates();
    void stornoOfStockAndSettlements();
    void deleteAndPaid();
    void clone();
    void clonedDebitNote_data();
    void clonedDebitNote();
    void copiedDebitNote();
    void creditNote();
    void noteBalance();
    void noteRefusals();
    void returnedGoods();
    void returnedRows_data();
    void returnedRows();
    void noteLinesFromInvoice();
};

void TestDocumentReversal::storno_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("how");
    QTest::newRow("red") << QStringLiteral("0")
                         << QStringList{QStringLiteral("411/702 -10000 Сторно: Данъчна основа"),
                                        QStringLiteral("411/4532 -2000 Сторно: ДДС 20 %")}
                         << QStringLiteral("с червено сторно");
    QTest::newRow("reverse") << QStringLiteral("1")
                             << QStringList{QStringLiteral("702/411 10000 Обратна статия: Данъчна основа"),
                                            QStringLiteral("4532/411 2000 Обратна статия: ДДС 20 %")}
                             << QStringLiteral("с обратна статия");
}

void TestDocumentReversal::storno()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, lines);
    QFETCH(QString, how);
    ReversalBooks b;
    setSetting(b.d(), QStringLiteral("storno_reverse"), mode);
    b.service().repository.setNextNumber(QStringLiteral("ФА"), 42);
    const qint64 sale = b.sale(10000);
    QCOMPARE(b.field(QStringLiteral("number"), sale), QStringLiteral("0000000042"));

    const OpResult st = b.service().storno(sale, Feb5);
    QCOMPARE(st.error, QString());
    const Document doc = *b.service().repository.load(st.id);
    QCOMPARE(doc.typeCode, QStringLiteral("СТ"));
    QCOMPARE(doc.number, QStringLiteral("0000000042"));
    QCOMPARE(doc.basis, QStringLiteral("Сторно на ФА 0000000042"));
    QCOMPARE(doc.date, Feb5);
    QVERIFY(doc.posted && doc.paid);
    QCOMPARE(doc.stornoOf, sale);
    QCOMPARE(doc.vatBase, std::optional<Money>(Money{-10000}));
    QCOMPARE(doc.vatAmount, std::optional<Money>(Money{-2000}));
    QCOMPARE(b.lines(st.id), lines);
    QCOMPARE(b.vat(st.id), QStringList{QStringLiteral("20 2026-02 -10000 -2000")});
    QCOMPARE(b.lastRecord().action, QStringLiteral("Сторниран документ ФА 42 ") + how);
    QCOMPARE(b.lastRecord().entityId, st.id);
    QVERIFY(b.service().repository.load(sale)->hasStorno);
    for (const char *account : {"411", "702", "4532"})
        QCOMPARE(b.ledger(QString::fromLatin1(account)), 0);
}

void TestDocumentReversal::stornoRefusals()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const qint64 sale = b.sale(10000);
    const qint64 draft = s.save(ReversalBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 500), false).id;
    QCOMPARE(s.storno(draft, Feb5).error,
             QStringLiteral("Само осчетоводен документ може да бъде сторниран. Черновата може да се изтрие."));
    QCOMPARE(s.storno(999, Feb5).error, QStringLiteral("Документът не съществува."));

    // A filed VAT month keeps nothing.
    b.fileVat(2026, 2);
    const QString before = b.content();
    QCOMPARE(s.storno(sale, Feb5).error,
             QStringLiteral("ДДС за 02.2026 е подаден в НАП. Сторнирайте с дата в неподаден период."));
    QCOMPARE(b.content(), before);

    const OpResult st = s.storno(sale, QDate(2026, 3, 2));
    QCOMPARE(st.error, QString());
    QCOMPARE(s.storno(sale, QDate(2026, 3, 2)).error, QStringLiteral("Документът вече е сторниран."));
    QCOMPARE(s.storno(st.id, QDate(2026, 3, 2)).error, QStringLiteral("Сторно документ не може да бъде сторниран."));
    QCOMPARE(s.creditNote(sale, QDate(2026, 3, 2), QStringLiteral("Грешка във фактурата")).error,
             QStringLiteral("Към фактурата вече има кредитно известие или сторно."));

    // After the credit note of the whole invoice no storno comes either, and the refusal says why.
    const qint64 other = b.sale(3000);
    QCOMPARE(s.creditNote(other, QDate(2026, 3, 2), QStringLiteral("Грешка във фактурата")).error, QString());
    QCOMPARE(s.storno(other, QDate(2026, 3, 2)).error,
             QStringLiteral("Фактурата е кредитирана изцяло с кредитно известие и не може да бъде сторнирана. "
                            "Сторнирайте първо кредитното известие."));

    // Without the right nothing is reversed.
    const qint64 third = b.sale(100);
    QVERIFY(third > 0);
    const QString actor = b.accountant();
    b.db->exec(QStringLiteral("UPDATE users SET role = 'auditor' WHERE full_name = ?"), {actor});
    const auto documents = [&] { return b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toInt(); };
    const int documentsBefore = documents();
    const OpResult refused = b.service(actor).storno(third, QDate(2026, 3, 2));
    QVERIFY2(refused.error.startsWith(QStringLiteral("Нямате право")), qPrintable(refused.error));
    QCOMPARE(documents(), documentsBefore);
    const std::optional<Document> loaded = b.service().repository.load(third);
    QVERIFY(loaded);
    QVERIFY(!loaded->hasStorno);
}

// ФП № 0000000456 of 10.03.2026 keyed with 1 000,00 + 200,00 instead of 1 100,00 + 220,00 is stornoed on 12.03: the
// supplier's number is free to be keyed right, while a standing one keeps it, and so does the storno of its storno.
// A supplier's credit note and the protocol of a note to a protocol alike. Our own series never gives a number back.
void TestDocumentReversal::numberAfterStorno_data()
{
    QTest::addColumn<QString>("keyed"); // "ФП", "ПКИ", "ПР" (the protocol of a note to a protocol) or "ФА"
    QTest::addColumn<int>("reversals"); // 0 none, 1 a storno, 2 a storno and the storno of that storno
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("number"); // the document keyed again
    const QString invoice = QStringLiteral("Вече има фактура с този номер от същия доставчик.");
    const QString note = QStringLiteral("Вече има известие с този номер от същия доставчик.");
    QTest::newRow("a received invoice stornoed, keyed again") << "ФП" << 1 << QString() << "0000000456";
    QTest::newRow("a received invoice standing") << "ФП" << 0 << invoice << QString();
    QTest::newRow("a received invoice whose storno is stornoed") << "ФП" << 2 << invoice << QString();
    QTest::newRow("a supplier's credit note stornoed, keyed again") << "ПКИ" << 1 << QString() << "77";
    QTest::newRow("a protocol after a stornoed protocol") << "ПР" << 1 << QString() << "0000000003";
    QTest::newRow("a protocol beside a standing protocol") << "ПР" << 0 << note << QString();
    QTest::newRow("our own invoice stornoed: the series goes on") << "ФА" << 1 << QString() << "0000000457";
}

void TestDocumentReversal::numberAfterStorno()
{
    QFETCH(QString, keyed);
    QFETCH(int, reversals);
    QFETCH(QString, error);
    QFETCH(QString, number);
    ReversalBooks b;
    DocumentService s = b.service();
    const QDate stornoDay(2026, 3, 12);
    const bool bought = keyed == QStringLiteral("ФП") || keyed == QStringLiteral("ПКИ");
    const QString type = bought ? QStringLiteral("ФП") : keyed;
    s.repository.setNextNumber(QStringLiteral("ФА"), 456);
    const auto invoice = [&](qint64 base) {
        const QString account = type == QStringLiteral("ФА") ? QStringLiteral("702") : QStringLiteral("602");
        DocumentInput in = ReversalBooks::single(type, b.bgWithVat, account, base, QStringLiteral("0000000456"));
        in.deal = keyed == QStringLiteral("ПР") ? QStringLiteral("ОН") : QString();
        return in;
    };
    ReceivedNote n;
    n.number = QStringLiteral("77");
    n.issued = Day;
    n.received = QDate(2026, 3, 11);
    n.base = Money{30000};
    n.reason = QStringLiteral("отстъпка");
    const OpResult first = s.save(invoice(100000), true);
    QCOMPARE(first.error, QString());
    const bool ofNote = keyed == QStringLiteral("ПКИ") || keyed == QStringLiteral("ПР");
    const OpResult noted = ofNote ? s.receivedNote(first.id, n) : first;
    QCOMPARE(noted.error, QString());
    if (reversals >= 1) {
        const OpResult st = s.storno(noted.id, stornoDay);
        QCOMPARE(st.error, QString());
        if (reversals == 2) {
            // A storno of the storno, as a file may hold it: the invoice stands again.
            Document back = *s.repository.load(st.id);
            back.id = 0;
            back.stornoOf = st.id;
            back.lines = stornoLines(back.lines);
            back.id = s.repository.insertDraft(back);
            s.repository.markPosted(back, back.number, std::nullopt, QStringLiteral("Иван Петров"));
            QVERIFY(!s.repository.load(noted.id)->hasStorno);
        }
    }

    const QString before = b.content();
    OpResult again;
    if (ofNote) {
        again = s.receivedNote(first.id, n);
    } else {
        // Saved as a draft, then posted: both check the number.
        again = s.save(invoice(110000), false);
        if (again.ok())
            again = s.post(again.id);
    }
    QCOMPARE(again.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.field(QStringLiteral("number"), again.id), number);
    QCOMPARE(b.field(QStringLiteral("status"), again.id), QStringLiteral("posted"));
}

void TestDocumentReversal::reversalDates_data()
{
    QTest::addColumn<QString>("reversal");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    const auto before = [](const char *day) {
        return QStringLiteral("Сторното не може да е с дата преди документа: сторнирайте с дата %1 или по-късна.")
            .arg(QLatin1String(day));
    };
    const QString note = QStringLiteral("Известието не може да е с дата преди фактурата.");
    // The invoice of 20.05.2026, 1 000,00 + 200,00; its credit note of 25.05.2026; an order of 20.05.2026.
    QTest::newRow("invoice, a month before") << "invoice" << QDate(2026, 4, 10) << before("20.05.2026");
    QTest::newRow("invoice, a day before") << "invoice" << QDate(2026, 5, 19) << before("20.05.2026");
    QTest::newRow("invoice, on its day") << "invoice" << QDate(2026, 5, 20) << QString();
    QTest::newRow("whole credit note, a month before") << "credit note" << QDate(2026, 4, 10) << note;
    QTest::newRow("whole credit note, on the invoice's day") << "credit note" << QDate(2026, 5, 20) << QString();
    QTest::newRow("credit note, before the note") << "note" << QDate(2026, 5, 24) << before("25.05.2026");
    QTest::newRow("credit note, on its day") << "note" << QDate(2026, 5, 25) << QString();
    QTest::newRow("order, a day before") << "order" << QDate(2026, 5, 19) << before("20.05.2026");
    QTest::newRow("order, on its day") << "order" << QDate(2026, 5, 20) << QString();
}

// A reversal is never dated before the document it reverses; on that document's own day it is.
void TestDocumentReversal::reversalDates()
{
    QFETCH(QString, reversal);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    ReversalBooks b;
    DocumentService s = b.service();
    const QString why = QStringLiteral("Грешка във фактурата");
    const qint64 sale = b.sale(100000, QDate(2026, 5, 20));
    qint64 source = sale;
    if (reversal == QLatin1String("note")) {
        const OpResult note = s.creditNote(sale, QDate(2026, 5, 25), why);
        QCOMPARE(note.error, QString());
        source = note.id;
    } else if (reversal == QLatin1String("order")) {
        DocumentInput order = ReversalBooks::order(QStringLiteral("501"), QStringLiteral("503"), 70000);
        order.date = QDate(2026, 5, 20);
        source = s.save(order, true).id;
    }
    const bool whole = reversal == QLatin1String("credit note");
    if (whole)
        QCOMPARE(s.creditNoteRefusal(sale, date), error);
    else
        QCOMPARE(s.stornoDay(source, QDate(2026, 4, 10)), s.repository.load(source)->date);
    const QString content = b.content();
    const OpResult done = whole ? s.creditNote(sale, date, why) : s.storno(source, date);
    QCOMPARE(done.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(b.content(), content);
        // No row of the ledger of its month, April's code 03 row of −200,00 among them.
        const VatLedger ledger = VatService(b.d(), {}).salesLedger(date.year(), date.month());
        QVERIFY(std::none_of(ledger.rows.cbegin(), ledger.rows.cend(),
                             [&](const VatLedgerRow &row) { return row.date == date; }));
        return;
    }
    QCOMPARE(b.service().repository.load(done.id)->date, date);
    // The invoice reversed in May: −1 000,00 and −200,00 of VAT; the note's storno gives them back.
    const QStringList vat{reversal == QLatin1String("note") ? QStringLiteral("20 2026-05 100000 20000")
                                                            : QStringLiteral("20 2026-05 -100000 -20000")};
    if (reversal != QLatin1String("order"))
        QCOMPARE(b.vat(done.id), vat);
}

void TestDocumentReversal::stornoOfStockAndSettlements()
{
    ReversalBooks b;
    const StockService stock{b.d(), {}};
    DocumentInput purchase = invoice(b.bgPlain, {itemLine(b.goods, 10'000'000, 0)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-1");
    QCOMPARE(b.service().save(purchase, true).error, QString());
    const qint64 sale = b.goodsSale({itemLine(b.goods, 4'000'000, 0)});
    QCOMPARE(stock.onHand(b.goods, Day, 0, 0), qint64(6000));
    const OpResult payment = b.pay(3000, {settle(sale, 3000)});
    QCOMPARE(payment.error, QString());
    const QString key = QStringLiteral("doc:%1").arg(sale);
    QCOMPARE(SettlementService{b.d()}.item(key)->paid.cents, 3000);

    // The reversed payment no longer settles the invoice.
    QCOMPARE(b.service().storno(payment.id, Day.addDays(6)).error, QString());
    QCOMPARE(SettlementService{b.d()}.item(key)->paid.cents, 0);
    QCOMPARE(b.ledger(QStringLiteral("503")), 0);

    // The reversed sale takes its goods back at the cost they left with.
    QCOMPARE(b.service().storno(sale, Day.addDays(7)).error, QString());
    QCOMPARE(stock.onHand(b.goods, Day.addDays(7), 0, 0), qint64(10000));
    QCOMPARE(b.ledger(QStringLiteral("304")), 6000);
    QCOMPARE(stock.bookValue(b.goods, Day.addDays(7), 0), b.ledger(QStringLiteral("304")));
    QVERIFY(SettlementService{b.d()}.item(key)->reversed);
}

void TestDocumentReversal::deleteAndPaid()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const qint64 sale = b.sale(10000, Day);
    QCOMPARE(s.deleteDraft(sale).error, QStringLiteral("Осчетоводен документ не може да бъде изтрит. Сторнирайте го."));

    const qint64 draft = s.save(ReversalBooks::order(QStringLiteral("501"), QStringLiteral("503"), 700), false).id;
    QVERIFY(draft > 0);
    QCOMPARE(s.deleteDraft(draft).error, QString());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Изтрита чернова МО"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {draft}), 0);
    QCOMPARE(s.deleteDraft(draft).error, QStringLiteral("Документът не съществува."));

    DocumentInput old = ReversalBooks::order(QStringLiteral("501"), QStringLiteral("503"), 700);
    old.date = QDate(2026, 2, 10);
    const qint64 closed = s.save(old, false).id;
    b.closeMonth(2026, 2);
    QCOMPARE(s.deleteDraft(closed).error, QStringLiteral("Период 02.2026 е приключен. Отключете го от Файл › Периоди."));

    // The paid flag changes on a posted document too.
    QCOMPARE(s.setPaid(sale, true).error, QString());
    QCOMPARE(b.field(QStringLiteral("paid"), sale), QStringLiteral("1"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Отбелязан като платен ФА 1"));
    QCOMPARE(s.setPaid(sale, false).error, QString());
    QCOMPARE(b.field(QStringLiteral("paid"), sale), QStringLiteral("0"));
}

void TestDocumentReversal::clone()
{
    ReversalBooks b;
    const QDate newDate(2026, 4, 20);
    const OpResult order = b.service().save(ReversalBooks::order(QStringLiteral("501"), QStringLiteral("503"), 700), true);

    // A credit note of lines names no document by storno_of, and is refused all the same, writing nothing.
    const qint64 sale = b.sale(10000, Day);
    const OpResult note = b.service().creditNoteLines(
        sale, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000)}, QStringLiteral("отстъпка"));
    QCOMPARE(note.error, QString());
    const QString before = snapshot(b.d());
    QCOMPARE(b.service().clone(note.id, newDate).error,
             QStringLiteral("Сторно документ или кредитно известие не може да бъде клониран."));
    QCOMPARE(snapshot(b.d()), before);

    // A purchase invoice of goods lines through the save: no number, the due date as far after the date.
    DocumentInput purchase = invoice(b.bgPlain, {itemLine(b.goods, 2'000'000, 6'000'000)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-9");
    purchase.dueDate = Day.addDays(30);
    const OpResult source = b.service().save(purchase, true);
    QCOMPARE(source.error, QString());
    const OpResult twin = b.service().clone(source.id, newDate);
    QCOMPARE(twin.error, QString());
    const Document made = *b.service().repository.load(twin.id);
    QCOMPARE(made.number, QString());
    QCOMPARE(made.dueDate, newDate.addDays(30));
    QCOMPARE(made.docLines.size(), 1);
    QCOMPARE(b.lines(twin.id), b.lines(source.id));

    // An order keeps its lines; its copy belongs to who made it.
    const OpResult copy = b.service(b.accountant()).clone(order.id, newDate);
    QCOMPARE(copy.error, QString());
    const Document doc = *b.service(b.accountant()).repository.load(copy.id);
    QVERIFY(!doc.posted);
    QCOMPARE(doc.date, newDate);
    QCOMPARE(b.lines(copy.id), b.lines(order.id));
    QCOMPARE(b.field(QStringLiteral("created_by"), copy.id), b.accountant());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Клониран МО 1 като чернова"));

    const OpResult st = b.service(b.accountant()).storno(order.id, newDate);
    QCOMPARE(st.error, QString());
    QCOMPARE(b.service(b.accountant()).clone(st.id, newDate).error,
             QStringLiteral("Сторно документ или кредитно известие не може да бъде клониран."));
}

// ФА 600,00 of 10.03 and a debit note of 120,00 to it of 12.03. The note's copy posts as a note issued from the
// invoice would: not once the note and the invoice are stornoed on 15.03, nor dated before the invoice.
void TestDocumentReversal::clonedDebitNote_data()
{
    QTest::addColumn<bool>("stornoed");
    QTest::addColumn<QDate>("copyDate");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("invoice standing") << false << QDate(2026, 3, 20) << QString();
    QTest::newRow("invoice stornoed") << true << QDate(2026, 3, 20) << QStringLiteral("Фактурата е сторнирана изцяло.");
    QTest::newRow("before the invoice") << false << QDate(2026, 3, 5)
                                        << QStringLiteral("Известието не може да е с дата преди фактурата.");
}

void TestDocumentReversal::clonedDebitNote()
{
    QFETCH(bool, stornoed);
    QFETCH(QDate, copyDate);
    QFETCH(QString, refusal);
    ReversalBooks b;
    const qint64 sale = b.sale(60000, Day);
    const OpResult note = b.service().debitNoteLines(
        sale, QDate(2026, 3, 12), {goodsLine(QStringLiteral("Доплащане"), 1'000'000, 120'000'000)},
        QStringLiteral("доплащане"));
    QCOMPARE(note.error, QString());
    if (stornoed) {
        QCOMPARE(b.service().storno(note.id, QDate(2026, 3, 15)).error, QString());
        QCOMPARE(b.service().storno(sale, QDate(2026, 3, 15)).error, QString());
    }
    const OpResult copy = b.service().clone(note.id, copyDate);
    QCOMPARE(copy.error, QString());
    const QString before = snapshot(b.d());
    QCOMPARE(b.service().post(copy.id).error, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(snapshot(b.d()), before);
}

// ФА 1 000,00 + 200,00 of 10.03 from the range „Бургас“ (2000015), a debit note of 100,00 + 20,00 to it of 12.03 and
// the note's copy, made as the journal clones and posted on 15.03: the copy writes what the note wrote. 411 stands at
// 1 200,00 + 120,00 + 120,00; the copy is numbered next in the invoice's range, goes to the sales ledger as a debit
// note to the invoice and is an item of its own, due in 30 days as the note; the invoice stays unreversed while it
// stands, after the note's storno as well.
void TestDocumentReversal::copiedDebitNote()
{
    ReversalBooks b;
    b.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no) "
                              "VALUES (5, 'ФА', 'Бургас', 2000015, 2000015, 2999999)"));
    DocumentInput ranged = ReversalBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 100000);
    ranged.rangeId = 5;
    const OpResult sale = b.service().save(ranged, true);
    QCOMPARE(sale.error, QString());
    const OpResult note = b.service().debitNoteLines(
        sale.id, QDate(2026, 3, 12), {goodsLine(QStringLiteral("Доплащане"), 1'000'000, 100'000'000)},
        QStringLiteral("доплащане"));
    QCOMPARE(note.error, QString());
    const OpResult copy = b.service().clone(note.id, QDate(2026, 3, 15));
    QCOMPARE(copy.error, QString());
    // Saved again as the form saves it, with its requisites but neither the invoice nor the reason.
    const Document draft = *b.service().repository.load(copy.id);
    DocumentInput edited = ReversalBooks::single(QStringLiteral("ДИ"), b.bgPlain, QStringLiteral("702"), 10000);
    edited.id = copy.id;
    edited.date = draft.date;
    edited.dueDate = draft.dueDate;
    edited.extras.composer = b.service().user;
    edited.lines = {goodsLine(QStringLiteral("Доплащане"), 1'000'000, 100'000'000)};
    const OpResult resaved = b.service().save(edited, false);
    QCOMPARE(resaved.error, QString());
    QCOMPARE(b.field(QStringLiteral("related_doc_id"), copy.id), QString::number(sale.id));
    QCOMPARE(b.field(QStringLiteral("note_reason"), copy.id), QStringLiteral("доплащане"));
    QCOMPARE(b.service().post(copy.id).error, QString());

    QCOMPARE(b.field(QStringLiteral("number"), note.id), QStringLiteral("0002000016"));
    QCOMPARE(b.field(QStringLiteral("number"), copy.id), QStringLiteral("0002000017"));
    QCOMPARE(b.field(QStringLiteral("related_doc_id"), copy.id), QString::number(sale.id));
    QCOMPARE(b.codes(copy.id), (QStringList{QStringLiteral("411/702 10000"), QStringLiteral("411/4532 2000")}));
    QCOMPARE(b.lines(copy.id), b.lines(note.id));
    QCOMPARE(b.ledger(QStringLiteral("411")), qint64(144000));
    QCOMPARE(b.vat(copy.id), QStringList{QStringLiteral("20 2026-03 10000 2000")});
    QCOMPARE(b.service().invoiceBalance(sale.id), Money{144000});

    const VatLedger ledger = VatService(b.d(), {}).salesLedger(2026, 3);
    QList<VatLedgerRow> rows;
    for (const VatLedgerRow &row : ledger.rows) {
        if (row.documentId == note.id || row.documentId == copy.id)
            rows << row;
    }
    QCOMPARE(rows.size(), 2);
    for (const VatLedgerRow &row : std::as_const(rows)) {
        QCOMPARE(row.docCode, QStringLiteral("02"));
        QCOMPARE(row.basis, QStringLiteral("Към ф-ра 0002000015/10.03.2026"));
        QVERIFY(row.inReturn);
    }
    // 1 000,00 + 100,00 + 100,00 at 20 %.
    QCOMPARE(ledger.total(9), Money{120000});
    QCOMPARE(ledger.total(12), Money{24000});

    const SettlementService settlements{b.d()};
    const std::optional<OpenItem> item = settlements.item(QStringLiteral("doc:%1").arg(copy.id));
    QVERIFY(item.has_value());
    QCOMPARE(item->amount, Money{12000});
    QCOMPARE(item->dueDate, QDate(2026, 4, 14));
    QCOMPARE(settlements.item(QStringLiteral("doc:%1").arg(sale.id))->amount, Money{120000});

    QCOMPARE(b.service().storno(sale.id, QDate(2026, 3, 20)).error,
             QStringLiteral("Към ФА 2000015 има ДИ 2000016. Сторнирайте първо известието, после документа."));
    QCOMPARE(b.service().storno(note.id, QDate(2026, 3, 20)).error, QString());
    QCOMPARE(b.service().storno(sale.id, QDate(2026, 3, 20)).error,
             QStringLiteral("Към ФА 2000015 има ДИ 2000017. Сторнирайте първо известието, после документа."));
}

void TestDocumentReversal::creditNote()
{
    ReversalBooks b;
    const qint64 sale = b.sale(10000, Day);
    const OpResult note = b.service().creditNote(sale, Day.addDays(3), QStringLiteral("Грешка във фактурата"));
    QCOMPARE(note.error, QString());
    const Document doc = *b.service().repository.load(note.id);
    QCOMPARE(doc.typeCode, QStringLiteral("КИ"));
    // The note shares the series of the invoices.
    QCOMPARE(doc.number, QStringLiteral("0000000002"));
    QCOMPARE(doc.basis, QStringLiteral("Кредитно известие към ф-ра 0000000001 от 10.03.2026"));
    // Composed and created by whoever issued it: the print says "Съставил" of them.
    QCOMPARE(doc.extras.composer, b.service().user);
    QCOMPARE(b.field(QStringLiteral("created_by"), note.id), b.service().user);
    QCOMPARE(b.lines(note.id), (QStringList{QStringLiteral("411/702 -10000 Кредитно известие: Данъчна основа"),
                                            QStringLiteral("411/4532 -2000 Кредитно известие: ДДС 20 %")}));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Издадено КИ 2 към ФА 1: Грешка във фактурата"));
    QCOMPARE(doc.extras.noteReason, QStringLiteral("Грешка във фактурата"));
    // Its reason it must state, as a note of chosen lines does.
    const qint64 again = b.sale(2000, Day);
    QCOMPARE(b.service().creditNote(again, Day, QStringLiteral(" ")).error,
             QStringLiteral("Въведете основанието за издаване на известието."));
    QCOMPARE(b.service().invoiceBalance(sale), Money{});

    // An invoice numbered from a range has its note numbered from that range, as a note of its lines is.
    b.db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no) "
                              "VALUES (5, 'ФА', 'Бургас', 2000015, 2000015, 2999999)"));
    DocumentInput ranged = ReversalBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 3000);
    ranged.rangeId = 5;
    const OpResult fromRange = b.service().save(ranged, true);
    QCOMPARE(fromRange.error, QString());
    const OpResult rangedNote = b.service().creditNote(fromRange.id, Day.addDays(3), QStringLiteral("Отказ"));
    QCOMPARE(rangedNote.error, QString());
    QCOMPARE(b.field(QStringLiteral("number"), rangedNote.id), QStringLiteral("0002000016"));

    // A filed month refuses the note even for an invoice without VAT; a storno without VAT entries passes.
    DocumentInput free = ReversalBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 5000);
    free.deal = QStringLiteral("ОСВ");
    const OpResult exempt = b.service().save(free, true);
    QCOMPARE(exempt.error, QString());
    const qint64 noVat = exempt.id;
    const qint64 order = b.service().save(ReversalBooks::order(QStringLiteral("501"), QStringLiteral("503"), 700), true).id;
    b.fileVat(2026, 4);
    QCOMPARE(b.service().storno(order, QDate(2026, 4, 2)).error, QString());
    QCOMPARE(b.service().creditNote(noVat, QDate(2026, 4, 2), QStringLiteral("Грешка във фактурата")).error,
             QStringLiteral("ДДС за 04.2026 е подаден в НАП. Издайте известието с дата в неподаден период."));
}

void TestDocumentReversal::noteBalance()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const qint64 sale = b.goodsSale({goodsLine(QStringLiteral("Услуга"), 1'000'000, 100'000'000)});
    QCOMPARE(s.invoiceBalance(sale), Money{12000});
    const auto line = [](qint64 price) { return QList<DocLine>{goodsLine(QStringLiteral("Отстъпка"), 1'000'000, price)}; };

    const OpResult credit = s.creditNoteLines(sale, Day, line(16'670'000), QStringLiteral("  отстъпка  "));
    QCOMPARE(credit.error, QString());
    QCOMPARE(s.invoiceBalance(sale), Money{10000});
    QCOMPARE(b.lastRecord().action, QStringLiteral("Издадено КИ 2 към ФА 1 за −20,00 EUR: отстъпка"));
    QCOMPARE(b.field(QStringLiteral("related_doc_id"), credit.id), QString::number(sale));

    const OpResult debit = s.debitNoteLines(sale, Day, line(10'000'000), QStringLiteral("доплащане"));
    QCOMPARE(debit.error, QString());
    QCOMPARE(s.invoiceBalance(sale), Money{11200});
    QCOMPARE(b.field(QStringLiteral("due_date"), debit.id), isoDate(Day.addDays(30)));
    for (const qint64 note : {credit.id, debit.id})
        QCOMPARE(s.repository.load(note)->extras.composer, s.user);

    // Drafts count for nothing: a credit note's, as older builds stored it.
    DocumentInput draft = invoice(b.bgPlain, line(10'000'000));
    draft.typeCode = QStringLiteral("ДИ");
    draft.extras.relatedDocId = sale;
    const OpResult drafted = s.save(draft, false);
    QVERIFY(drafted.ok());
    b.asOlderCreditNoteDraft(drafted.id);
    QCOMPARE(s.invoiceBalance(sale), Money{11200});

    // One cent over what remains is refused; exactly what remains is accepted.
    QCOMPARE(s.creditNoteLines(sale, Day, line(93'340'000), QStringLiteral("връщане")).error,
             QStringLiteral("Известието е за 112,01 EUR, а от фактурата остават 112,00 EUR."));
    QCOMPARE(s.creditNoteLines(sale, Day, line(93'330'000), QStringLiteral("връщане")).error, QString());
    QCOMPARE(s.invoiceBalance(sale), Money{});
    QCOMPARE(s.invoiceBalance(999), Money{});
}

void TestDocumentReversal::noteRefusals()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const QList<DocLine> line{goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000)};
    const qint64 sale = b.goodsSale({goodsLine(QStringLiteral("Услуга"), 1'000'000, 100'000'000)});
    QCOMPARE(s.creditNoteLines(sale, Day.addDays(-1), line, QStringLiteral("x")).error,
             QStringLiteral("Известието не може да е с дата преди фактурата."));
    QCOMPARE(s.creditNoteLines(sale, Day, line, QStringLiteral("   ")).error,
             QStringLiteral("Въведете основанието за издаване на известието."));

    DocumentInput purchase = invoice(b.bgPlain, line);
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-2");
    const qint64 bought = s.save(purchase, true).id;
    QCOMPARE(s.debitNoteLines(bought, Day, line, QStringLiteral("x")).error,
             QStringLiteral("Дебитно известие се издава към фактура за продажба."));
    DocumentInput unposted = invoice(b.bgPlain, line);
    unposted.typeCode = QStringLiteral("ФА");
    QCOMPARE(s.creditNoteLines(s.save(unposted, false).id, Day, line, QStringLiteral("x")).error,
             QStringLiteral("Фактурата не е осчетоводена."));
    // A credit note of a negative quantity would charge more: a "credit" raising 120,00 to 180,00. A debit note
    // is refused the other way.
    const qint64 documents = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
    const QList<DocLine> wrong{goodsLine(QStringLiteral("Връщане"), -1'000'000, 50'000'000)};
    QCOMPARE(s.creditNoteLines(sale, Day, wrong, QStringLiteral("x")).error,
             QStringLiteral("Кредитното известие трябва да намалява фактурата: количествата и цените в него "
                            "трябва да са положителни."));
    QVERIFY(!s.debitNoteLines(sale, Day, wrong, QStringLiteral("x")).ok());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), documents);
    QCOMPARE(s.invoiceBalance(sale), Money{12000});

    b.fileVat(2026, 4);
    QCOMPARE(s.creditNoteLines(sale, QDate(2026, 4, 3), line, QStringLiteral("x")).error,
             QStringLiteral("ДДС за 04.2026 е подаден в НАП. Издайте известието с дата в неподаден период."));
    QCOMPARE(s.creditNote(sale, Day, QStringLiteral("Грешка във фактурата")).error, QString());
    QCOMPARE(s.creditNoteLines(sale, Day, line, QStringLiteral("x")).error, QStringLiteral("Фактурата е кредитирана изцяло."));
    const qint64 reversed = b.goodsSale({goodsLine(QStringLiteral("Услуга"), 1'000'000, 50'000'000)});
    QCOMPARE(s.storno(reversed, Day).error, QString());
    QCOMPARE(s.debitNoteLines(reversed, Day, line, QStringLiteral("x")).error, QStringLiteral("Фактурата е сторнирана изцяло."));
}

void TestDocumentReversal::returnedGoods()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const StockService stock{b.d(), {}};
    DocumentInput purchase = invoice(b.bgPlain, {itemLine(b.goods, 10'000'000, 10'000'000)});
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-1");
    QCOMPARE(s.save(purchase, true).error, QString());
    const qint64 sale = b.goodsSale({itemLine(b.goods, 5'000'000, 0)});
    QCOMPARE(b.ledger(QStringLiteral("304")), 5000);

    // 3 of the 5 come back at the average cost they left with.
    const OpResult back = s.creditNoteLines(sale, Day, {itemLine(b.goods, 3'000'000, 12'500'000)}, QStringLiteral("брак"));
    QCOMPARE(back.error, QString());
    QCOMPARE(b.lines(back.id).last(), QStringLiteral("702/304 -3000 Отчетна стойност на върнатите: 3 кг Кафе на зърна"));
    QCOMPARE(stock.onHand(b.goods, Day, 0, 0), qint64(8000));
    QCOMPARE(b.ledger(QStringLiteral("304")), 8000);
    QCOMPARE(stock.bookValue(b.goods, Day, 0), b.ledger(QStringLiteral("304")));

    // Only 2 remain issued by the invoice and its notes.
    const QString before = b.content();
    const QString refused = s.creditNoteLines(sale, Day, {itemLine(b.goods, 3'000'000, 10'000)}, QStringLiteral("брак")).error;
    QCOMPARE(refused,
             QStringLiteral("Връщат се 3 кг Кафе на зърна, а с фактурата са изписани 2."));
    QCOMPARE(b.content(), before);

    // A service leaves the stock alone.
    const OpResult service = s.creditNoteLines(sale, Day, {itemLine(b.serviceItem, 1'000'000, 10'000)}, QStringLiteral("x"));
    QCOMPARE(service.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ?"), {service.id}), 0);

    // Nor do goods a sale did not issue: sold while sales leave the stock alone, 2 kg come back without a move.
    QCOMPARE(StockService(b.d(), QStringLiteral("Иван Петров")).setSaleIssues(false).error, QString());
    const qint64 unissued = b.goodsSale({itemLine(b.goods, 2'000'000, 12'500'000)});
    const OpResult kept = s.creditNoteLines(unissued, Day, {itemLine(b.goods, 2'000'000, 12'500'000)}, QStringLiteral("x"));
    QCOMPARE(kept.error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE document_id = ?"), {kept.id}), 0);
    QCOMPARE(b.ledger(QStringLiteral("304")), 8000);
}

// A credit note of lines with several rows of one item returns no more than the sale issued, each row its share of
// what the sale and the rows before it left, as separate notes would. 10 kg bought at 30,00 = 300,00 and sold on
// 10.03 at 50,00 beside a service of 1 000,00 (Дт 702 Кт 304 300,00); a note of 15.03: two rows of 6 kg return 12
// of the 10, refused as one row of 12 is, nothing written; 5 + 5 come back at 150,00 + 150,00. 10 kg at 10,00:
// 3 + 3 + 4 at 30,00, 70,00 × 3/7 = 30,00 and the 40,00 left. 3 kg at 100,00 in all: 1 + 1 + 1 at 33,33,
// 66,67 / 2 = 33,34 and the 33,33 left. Whatever comes back, 304 holds the whole purchase again. Once an earlier
// note gave back all 10, none is left issued: a note of 6 more is refused, as one of more than the sale issued is.
void TestDocumentReversal::returnedRows_data()
{
    QTest::addColumn<qint64>("kilos");  // bought and sold
    QTest::addColumn<qint64>("price");  // of the purchase, millionths of a euro
    QTest::addColumn<qint64>("earlier"); // kg a note of 14.03 gave back
    QTest::addColumn<QString>("rows");  // kg each row of the note returns
    QTest::addColumn<QString>("values"); // what each row takes back from the cost of sales, cents; or the refusal

    QTest::newRow("6 + 6 of 10") << qint64(10) << qint64(30'000'000) << qint64(0) << "6,6"
                                 << "Връщат се 12 кг Кафе на зърна, а с фактурата са изписани 10.";
    QTest::newRow("5 + 5 of 10") << qint64(10) << qint64(30'000'000) << qint64(0) << "5,5" << "-15000,-15000";
    QTest::newRow("3 + 3 + 4 of 10") << qint64(10) << qint64(10'000'000) << qint64(0) << "3,3,4" << "-3000,-3000,-4000";
    QTest::newRow("1 + 1 + 1 of 3") << qint64(3) << qint64(33'333'333) << qint64(0) << "1,1,1" << "-3333,-3334,-3333";
    QTest::newRow("10, then 6 more of 10") << qint64(10) << qint64(30'000'000) << qint64(10) << "6"
                                           << "Връщат се 6 кг Кафе на зърна, а с фактурата са изписани 0.";
}

void TestDocumentReversal::returnedRows()
{
    QFETCH(qint64, kilos);
    QFETCH(qint64, price);
    QFETCH(qint64, earlier);
    QFETCH(QString, rows);
    QFETCH(QString, values);
    ReversalBooks b;
    DocumentService s = b.service();
    DocumentInput purchase = invoice(b.bgPlain, {itemLine(b.goods, kilos * 1'000'000, price)}, QDate(2026, 3, 1));
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("F-1");
    QCOMPARE(s.save(purchase, true).error, QString());
    const qint64 bought = b.ledger(QStringLiteral("304"));
    QCOMPARE(bought, kilos == 3 ? 10000 : kilos * price / 10'000);
    const qint64 sale = b.goodsSale({itemLine(b.goods, kilos * 1'000'000, 50'000'000),
                                     itemLine(b.serviceItem, 1'000'000, 1'000'000'000)});
    QVERIFY(sale > 0);
    if (earlier > 0) {
        const OpResult back = s.creditNoteLines(
            sale, Day.addDays(4), {itemLine(b.goods, earlier * 1'000'000, 50'000'000)}, QStringLiteral("върната стока"));
        QCOMPARE(back.error, QString());
        QCOMPARE(b.ledger(QStringLiteral("304")), bought);
    }
    QList<DocLine> lines;
    for (const QString &row : rows.split(QLatin1Char(',')))
        lines << itemLine(b.goods, row.toLongLong() * 1'000'000, 50'000'000);
    const QString before = b.content();
    const OpResult note = s.creditNoteLines(sale, Day.addDays(5), lines, QStringLiteral("върната стока"));
    if (!values.startsWith(QLatin1Char('-'))) {
        QCOMPARE(note.error, values);
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(note.error, QString());
    QStringList taken;
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT amount_cents FROM entries WHERE document_id = ? AND credit_code = "
                                            "'304' ORDER BY line_no"),
                             {note.id});
    while (q.next())
        taken << q.value(0).toString();
    QCOMPARE(taken.join(QLatin1Char(',')), values);
    QCOMPARE(b.ledger(QStringLiteral("304")), bought);
    QCOMPARE(StockService(b.d(), {}).bookValue(b.goods, Day.addDays(5), 0), bought);
}

void TestDocumentReversal::noteLinesFromInvoice()
{
    ReversalBooks b;
    DocumentService s = b.service();
    const auto shown = [&](qint64 id) {
        QStringList out;
        for (const VatEntry &e : VatService(b.d(), {}).entries(id))
            out << QStringLiteral("%1 %2 %3").arg(e.dealCode, e.period, e.userChosen ? "chosen" : "auto");
        return out;
    };

    // The later of two invoice lines of the item gives the deal and the account.
    DocLine first = goodsLine(QStringLiteral("Услуга"), 1'000'000, 10'000'000);
    first.itemId = b.serviceItem;
    first.account = QStringLiteral("703");
    DocLine later = goodsLine(QStringLiteral("Нощувка"), 1'000'000, 10'000'000, Rate9, QStringLiteral("09"));
    later.itemId = b.serviceItem;
    later.account = QStringLiteral("704");
    const qint64 sale = b.goodsSale({first, later});
    QVERIFY(sale > 0);
    const OpResult note = s.creditNoteLines(sale, QDate(2026, 4, 1), {itemLine(b.serviceItem, 1'000'000, 1'000'000)},
                                            QStringLiteral("отстъпка"));
    QCOMPARE(note.error, QString());
    QCOMPARE(b.lines(note.id).first().left(8), QStringLiteral("411/704 "));
    QCOMPARE(shown(note.id), QStringList{QStringLiteral("09 2026-04 chosen")});

    // A single-amount invoice gives the deal of its VAT entry and the credit account of its first line.
    const qint64 single =
        s.save(ReversalBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("7021"), 10000), true).id;
    const OpResult plain =
        s.creditNoteLines(single, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000)}, QStringLiteral("x"));
    QCOMPARE(plain.error, QString());
    QCOMPARE(b.lines(plain.id).first(), QStringLiteral("411/7021 -100 Отстъпка"));
    QCOMPARE(shown(plain.id), QStringList{QStringLiteral("20 2026-03 chosen")});
}

QTEST_GUILESS_MAIN(TestDocumentReversal)
#include "tst_document_reversal.moc"
