// The number of a note to an invoice: from the invoice's range while it has numbers, then as a new invoice takes one.

#include "postfixture.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QDate March5(2026, 3, 5);
const QDate April10(2026, 4, 10);
constexpr qint64 Cash2 = 5; // „Каса 2“ 700–799

// The ways a note is made from an invoice.
enum class Way { Whole, CreditLines, DebitLines };

struct NoteNumberBooks : PostBooks {
    void range(qint64 id, const QString &name, qint64 first, qint64 next, qint64 last, bool active = true)
    {
        db->exec(QStringLiteral("INSERT INTO doc_number_ranges (id, type_code, name, first_no, next_no, last_no, "
                                "active) VALUES (?, 'ФА', ?, ?, ?, ?, ?)"),
                 {id, name, first, next, last, active ? 1 : 0});
    }
    // A posted invoice of five items of 100,00 + 20 % VAT each, of 05.03, from the range (0 for the main series).
    qint64 sale(qint64 rangeId)
    {
        QList<DocLine> items;
        for (int i = 1; i <= 5; ++i)
            items << goodsLine(QStringLiteral("Стока %1").arg(i), 1'000'000, 100'000'000);
        DocumentInput in = invoice(bgPlain, items, March5);
        in.typeCode = QStringLiteral("ФА");
        in.rangeId = rangeId;
        const OpResult r = service().save(in, true);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.ok() ? r.id : 0;
    }
    OpResult note(Way way, qint64 invoiceId)
    {
        const QList<DocLine> twoOfFive{goodsLine(QStringLiteral("Стока 1"), 1'000'000, 100'000'000),
                                       goodsLine(QStringLiteral("Стока 2"), 1'000'000, 100'000'000)};
        switch (way) {
        case Way::Whole:
            return service().creditNote(invoiceId, April10, QStringLiteral("Отказ"));
        case Way::CreditLines:
            return service().creditNoteLines(invoiceId, April10, twoOfFive, QStringLiteral("Върнати"));
        case Way::DebitLines:
            break;
        }
        return service().debitNoteLines(invoiceId, April10, twoOfFive, QStringLiteral("Доплащане"));
    }
    qint64 rangeNext(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT next_no FROM doc_number_ranges WHERE id = ?"), {id}).toLongLong();
    }
    qint64 mainNext() const
    {
        return db->scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = 'ФА'")).toLongLong();
    }
};

} // namespace

class TestNoteNumbers : public QObject {
    Q_OBJECT

private slots:
    void fromInvoiceRange_data();
    void fromInvoiceRange();
    void copiedNote();
};

void TestNoteNumbers::fromInvoiceRange_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("ranged");   // the invoice numbered from „Каса 2“, else from the main series
    QTest::addColumn<bool>("filled");   // „Каса 2“ used up after the invoice, by invoice 799
    QTest::addColumn<qint64>("main");   // the main series' next number when the note is made
    QTest::addColumn<bool>("spares");   // „Склад“ 800–849 (switched off) and „Каса 2 нова“ 850–899 kept
    QTest::addColumn<QString>("number"); // the note's number, or empty when refused
    QTest::addColumn<QString>("after");  // next numbers after the note: main, „Каса 2“, „Каса 2 нова“
    QTest::addColumn<qint64>("range");   // the range the note records, 0 for the main series

    const struct {
        const char *name;
        Way way;
    } ways[] = {{"whole", Way::Whole}, {"two of five", Way::CreditLines}, {"debit", Way::DebitLines}};
    for (const auto &w : ways) {
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(w.name), QLatin1String(what))));
        };
        // Invoice 750 leaves 751 in its range for the note.
        row("range has numbers") << int(w.way) << true << false << qint64(1) << true << "0000000751" << "1 752 850"
                                    << Cash2;
        // 799 was the last: the note takes the main series' 1 as a new invoice would.
        row("range used up") << int(w.way) << true << true << qint64(1) << true << "0000000001" << "2 800 850"
                                << qint64(0);
        // The main series reached „Каса 2“ at 700: the first active range with numbers left gives 850.
        row("main series at a range") << int(w.way) << true << true << qint64(700) << true << "0000000850"
                                      << "700 800 851" << qint64(7);
        // Invoice 650 of the main series, which has since reached „Каса 2“ at 700: „Каса 2“ gives its next, 750.
        row("main series invoice") << int(w.way) << false << false << qint64(700) << false << "0000000750"
                                   << "700 751 0" << Cash2;
        // Nothing has a number left: the invoice's range refuses and nothing is written.
        row("nothing left") << int(w.way) << true << true << qint64(700) << false << "" << "700 800 0"
                            << qint64(0);
    }
}

// Range „Каса 2“ 700–799, invoice 750 of 05.03 from it, a note of 10.04 to it: whole, two of its five items, or a
// debit note of two items.
void TestNoteNumbers::fromInvoiceRange()
{
    QFETCH(int, way);
    QFETCH(bool, ranged);
    QFETCH(bool, filled);
    QFETCH(qint64, main);
    QFETCH(bool, spares);
    QFETCH(QString, number);
    QFETCH(QString, after);
    QFETCH(qint64, range);
    NoteNumberBooks b;
    b.range(Cash2, QStringLiteral("Каса 2"), 700, 750, 799);
    if (!ranged)
        b.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 650 WHERE type_code = 'ФА'"));
    const qint64 invoice = b.sale(ranged ? Cash2 : 0);
    QVERIFY(invoice > 0);
    QCOMPARE(b.field(QStringLiteral("number"), invoice),
             ranged ? QStringLiteral("0000000750") : QStringLiteral("0000000650"));
    if (filled) {
        // The numbers up to 798 went to other invoices.
        b.db->exec(QStringLiteral("UPDATE doc_number_ranges SET next_no = 799 WHERE id = ?"), {Cash2});
        QVERIFY(b.sale(Cash2) > 0);
    }
    if (spares) {
        b.range(6, QStringLiteral("Склад"), 800, 800, 849, false);
        b.range(7, QStringLiteral("Каса 2 нова"), 850, 850, 899);
    }
    b.db->exec(QStringLiteral("UPDATE doc_series SET next_no = ? WHERE type_code = 'ФА'"), {main});

    const QString before = b.content();
    const OpResult note = b.note(Way(way), invoice);
    if (number.isEmpty()) {
        QCOMPARE(note.error, QStringLiteral("Серията „Каса 2“ е изчерпана: последният ѝ номер е 799."));
        QCOMPARE(b.content(), before);
    } else {
        QCOMPARE(note.error, QString());
        QCOMPARE(b.field(QStringLiteral("number"), note.id), number);
        QCOMPARE(b.field(QStringLiteral("status"), note.id), QStringLiteral("posted"));
        QCOMPARE(b.service().repository.rangeOf(note.id), range);
    }
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(b.mainNext()).arg(b.rangeNext(Cash2)).arg(b.rangeNext(7)), after);
    if (spares)
        QCOMPARE(b.rangeNext(6), 800);
}

// A copy of a note to an invoice of a used-up range, posted from the journal, is numbered as the note would be.
void TestNoteNumbers::copiedNote()
{
    NoteNumberBooks b;
    b.range(Cash2, QStringLiteral("Каса 2"), 700, 750, 799);
    const qint64 invoice = b.sale(Cash2);
    const OpResult note = b.note(Way::DebitLines, invoice);
    QCOMPARE(note.error, QString());
    QCOMPARE(b.field(QStringLiteral("number"), note.id), QStringLiteral("0000000751"));
    QCOMPARE(b.service().repository.rangeOf(note.id), Cash2);
    b.db->exec(QStringLiteral("UPDATE doc_number_ranges SET next_no = 799 WHERE id = ?"), {Cash2});
    QVERIFY(b.sale(Cash2) > 0);

    const OpResult copy = b.service().clone(note.id, April10);
    QCOMPARE(copy.error, QString());
    QCOMPARE(b.service().post(copy.id).error, QString());
    QCOMPARE(b.field(QStringLiteral("number"), copy.id), QStringLiteral("0000000001"));
    QCOMPARE(b.mainNext(), 2);
    QCOMPARE(b.service().repository.rangeOf(copy.id), 0);

    // With the main series at „Каса 2“, a copy takes 850 of „Каса 2 нова“ and records that range.
    b.range(7, QStringLiteral("Каса 2 нова"), 850, 850, 899);
    b.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 700 WHERE type_code = 'ФА'"));
    const OpResult ranged = b.service().clone(note.id, April10);
    QCOMPARE(ranged.error, QString());
    QCOMPARE(b.service().post(ranged.id).error, QString());
    QCOMPARE(b.field(QStringLiteral("number"), ranged.id), QStringLiteral("0000000850"));
    QCOMPARE(b.service().repository.rangeOf(ranged.id), 7);
    QCOMPARE(b.rangeNext(7), 851);

    // A draft that names the used-up range itself is refused by it.
    const OpResult again = b.service().clone(note.id, April10);
    QCOMPARE(again.error, QString());
    b.service().repository.setRange(again.id, Cash2);
    QCOMPARE(b.service().post(again.id).error,
             QStringLiteral("Серията „Каса 2“ е изчерпана: последният ѝ номер е 799."));
    QCOMPARE(b.field(QStringLiteral("status"), again.id), QStringLiteral("draft"));
}

QTEST_GUILESS_MAIN(TestNoteNumbers)

#include "tst_notenumbers.moc"
