/*
 * Checks how document numbers are handed out, either from a type's main series or from a separate
 * range, what stops each of them, and what a rollback gives back. A test builds its own Numbering
 * fixture, a temporary company database with a repository over it, and makes the numbering calls
 * through that repository. Raw SQL adds the ranges and reads back stored columns. Call order
 * matters inside a test, because a taken number moves the counter that later assertions read.
 */
#include "core/documentrepository.h"
#include "testsupport.h"

using namespace tuvel;
using tuvel::test::errorOf;

namespace {

// The invoice code is also the key of the counter that invoices and credit notes share, so tests
// set that counter and register ranges under it even when a credit note takes the number.
const QString Invoice = QStringLiteral("ФА");
const QString CreditNote = QStringLiteral("КИ");

struct Numbering : test::TempCompany {
    // The base class is constructed before this member, so db already exists when the initialiser
    // dereferences it.
    DocumentRepository repo{*db};

    // Both bounds belong to the range: first 100 and last 100 make a range of exactly one number.
    // The returned row id is what takeNextNumber and setRange expect as the range.
    qint64 addRange(const QString &type, const QString &name, qint64 first, qint64 next, qint64 last,
                    bool active = true) const
    {
        return db
            ->exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no, active) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {type, name, first, next, last, active ? 1 : 0})
            .lastInsertId()
            .toLongLong();
    }

    // Reads the stored column, so a test sees whether a refused take left the row alone.
    qint64 rangeNext(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT next_no FROM doc_number_ranges WHERE id = ?"), {id}).toLongLong();
    }

    qint64 draft() const
    {
        // OR IGNORE lets a test ask for more than one draft without clashing on accounts that are
        // already there.
        db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES "
                                "('411', 'Клиенти', 'active'), ('702', 'Приходи', 'income')"));
        Document d;
        d.typeCode = Invoice;
        d.kind = DocKind::Sell;
        d.date = QDate(2025, 5, 2);
        EntryLine line;
        line.debit = QStringLiteral("411");
        line.credit = QStringLiteral("702");
        line.amount = Money{100};
        d.lines = {line};
        return repo.insertDraft(d);
    }
};

} // namespace

class TestNumbering : public QObject {
    Q_OBJECT

private slots:
    void mainSeries()
    {
        Numbering n;
        n.repo.setNextNumber(Invoice, 5);
        // Peeking twice gives 5 both times, which shows that only taking moves the counter.
        QCOMPARE(n.repo.peekNextNumber(Invoice), 5);
        QCOMPARE(n.repo.peekNextNumber(Invoice), 5);
        QCOMPARE(n.repo.takeNextNumber(Invoice, 0), 5);
        QCOMPARE(n.repo.peekNextNumber(Invoice), 6);

        // Credit notes share the invoices' counter.
        QCOMPARE(n.repo.takeNextNumber(CreditNote, 0), 6);
        // A range id of 0 or below means the main series, so -1 simply continues with 7.
        QCOMPARE(n.repo.takeNextNumber(Invoice, -1), 7);
        QCOMPARE(n.repo.takeNextNumber(CreditNote, 0), 8);
        QCOMPARE(n.repo.peekNextNumber(CreditNote), 9);

        // A series key is set as given, never mapped.
        n.repo.setNextNumber(CreditNote, 50);
        // The 50 was stored under the credit note's own code, but both types read the invoice
        // counter, which is at 9 after 5 to 8 were taken. Setting the invoice key then moves both.
        QCOMPARE(n.repo.peekNextNumber(Invoice), 9);
        n.repo.setNextNumber(Invoice, 50);
        QCOMPARE(n.repo.peekNextNumber(CreditNote), 50);
    }

    void typeWithoutSeries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("external numbering") << QStringLiteral("ФП");
        QTest::newRow("storno") << QStringLiteral("СТ");
        QTest::newRow("unknown type") << QStringLiteral("ХХ");
    }

    void typeWithoutSeries()
    {
        QFETCH(QString, type);
        Numbering n;
        const QString expected = QStringLiteral("Видът документ %1 няма серия за номерация.").arg(type);
        QCOMPARE(errorOf([&] { n.repo.peekNextNumber(type); }), expected);
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(type, 0); }), expected);
    }

    void ranges()
    {
        Numbering n;
        // One number and already inactive, so a single take uses the range up.
        const qint64 shop = n.addRange(Invoice, QStringLiteral("Магазин"), 100, 100, 100, false);
        // An inactive range still serves the draft that holds it; it is registered under the series key.
        QCOMPARE(n.repo.takeNextNumber(CreditNote, shop), 100);
        // A used-up range is stored as next_no one past last_no, here 101 against 100.
        QCOMPARE(n.rangeNext(shop), 101);
        const QString usedUp = QStringLiteral("Серията „Магазин“ е изчерпана: последният ѝ номер е 100.");
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(Invoice, shop); }), usedUp);
        QCOMPARE(n.rangeNext(shop), 101);
        // Taking from a range leaves the main counter where a new company starts, at 1.
        QCOMPARE(n.repo.peekNextNumber(Invoice), 1);

        const qint64 other = n.addRange(QStringLiteral("МО"), QStringLiteral("Втора книга"), 10, 10, 20);
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(Invoice, other); }),
                 QStringLiteral("Серията за номерация не е за документи ФА."));
        // An id with no row gets the same refusal as a range of another type, and the text names
        // the type asked for, not the series key.
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(CreditNote, 9999); }),
                 QStringLiteral("Серията за номерация не е за документи КИ."));
        QCOMPARE(n.rangeNext(other), 10);
    }

    void mainSeriesStopsAtARange()
    {
        Numbering n;
        n.addRange(Invoice, QStringLiteral("Обект 2"), 1000, 1000, 1999, false);
        n.repo.setNextNumber(Invoice, 999);
        // 999 is the last number before the range, so it is still given out; 1000 is the first one
        // refused. The range blocks the main series even though it is inactive.
        QCOMPARE(n.repo.takeNextNumber(Invoice, 0), 999);
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(CreditNote, 0); }),
                 QStringLiteral("Основната серия на КИ стигна до номерата на серия „Обект 2“. Задайте нова серия."));
        // The refusal leaves the counter at 1000, and peeking reports it without checking it
        // against the ranges.
        QCOMPARE(n.repo.peekNextNumber(Invoice), 1000);
    }

    // A file that had no ranges when a number was taken is asked again once one is added, however it comes.
    void mainSeriesStopsAtARangeAddedLater_data()
    {
        QTest::addColumn<QString>("added");
        QTest::newRow("in the same transaction") << QStringLiteral("same");
        QTest::newRow("in a later transaction") << QStringLiteral("later");
        QTest::newRow("through another connection") << QStringLiteral("other");
    }

    void mainSeriesStopsAtARangeAddedLater()
    {
        QFETCH(QString, added);
        Numbering n;
        n.repo.setNextNumber(Invoice, 999);
        const QString clash =
            QStringLiteral("Основната серия на ФА стигна до номерата на серия „Обект 2“. Задайте нова серия.");
        {
            Transaction tx(*n.db, Transaction::Begin::Immediate);
            // This take finds no ranges. If that answer were remembered for too long, the next
            // take would hand out 1000, a number inside the new range.
            QCOMPARE(n.repo.takeNextNumber(Invoice, 0), 999);
            if (added == QLatin1String("same")) {
                n.addRange(Invoice, QStringLiteral("Обект 2"), 1000, 1000, 1999);
                QCOMPARE(errorOf([&] { n.repo.takeNextNumber(Invoice, 0); }), clash);
                // Returning without a commit rolls this transaction back and skips the steps meant
                // for the other two cases.
                return;
            }
            // Without the commit the counter would fall back to 999 and the write lock would keep
            // the other connection from inserting.
            tx.commit();
        }
        if (added == QLatin1String("later")) {
            Transaction tx(*n.db, Transaction::Begin::Immediate);
            n.addRange(Invoice, QStringLiteral("Обект 2"), 1000, 1000, 1999);
            tx.commit();
        } else {
            // A second connection writes to the same file, so nothing executed through n.db hints
            // that a range has appeared.
            const std::unique_ptr<Database> other = Database::open(n.path());
            other->exec(QStringLiteral("INSERT INTO doc_number_ranges (type_code, name, first_no, next_no, last_no) "
                                       "VALUES (?, 'Обект 2', 1000, 1000, 1999)"),
                        {Invoice});
        }
        Transaction tx(*n.db, Transaction::Begin::Immediate);
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(Invoice, 0); }), clash);
    }

    // A range's next number moving leaves the file with ranges; once they are all gone the main series runs on.
    void mainSeriesAfterTheRangesGo()
    {
        Numbering n;
        const qint64 shop = n.addRange(Invoice, QStringLiteral("Магазин"), 5, 5, 9);
        Transaction tx(*n.db, Transaction::Begin::Immediate);
        QCOMPARE(n.repo.takeNextNumber(Invoice, shop), 5);
        n.repo.setNextNumber(Invoice, 5);
        // The range has moved on to 6, yet 5 is still refused: the clash is judged by the range's
        // bounds, not by its next number.
        QCOMPARE(errorOf([&] { n.repo.takeNextNumber(Invoice, 0); }),
                 QStringLiteral("Основната серия на ФА стигна до номерата на серия „Магазин“. Задайте нова серия."));
        n.db->exec(QStringLiteral("DELETE FROM doc_number_ranges"));
        QCOMPARE(n.repo.takeNextNumber(Invoice, 0), 5);
        QCOMPARE(n.repo.peekNextNumber(Invoice), 6);
    }

    void numbersComeBackWhenThePostingRollsBack()
    {
        Numbering n;
        const qint64 id = n.draft();
        {
            // Leaving this block without a commit undoes the take, so the number 1 is free again
            // below.
            Transaction tx(*n.db);
            QCOMPARE(n.repo.takeNextNumber(Invoice, 0), 1);
        }
        QCOMPARE(n.repo.peekNextNumber(Invoice), 1);

        n.repo.setNextNumber(Invoice, 42);
        {
            Transaction tx(*n.db);
            // The draft has no range, so rangeOf gives 0 and the number comes from the main
            // series. Taking it and posting share one transaction, so neither can be kept without
            // the other.
            const qint64 number = n.repo.takeNextNumber(Invoice, n.repo.rangeOf(id));
            n.repo.markPosted(*n.repo.load(id), paddedNumber(number, n.repo.docType(Invoice)->padWidth), number,
                              QStringLiteral("Мария"));
            tx.commit();
        }
        QCOMPARE(n.repo.load(id)->number, QStringLiteral("0000000042"));
        QCOMPARE(n.db->scalar(QStringLiteral("SELECT number_seq FROM documents WHERE id = ?"), {id}).toLongLong(), 42);
        QCOMPARE(n.repo.peekNextNumber(Invoice), 43);
    }

    void paddedNumbers_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // The cast is needed because a cell must have exactly its column's type, and a plain 42
        // would be an int.
        QTest::newRow("width 10") << qint64(42) << 10 << "0000000042";
        QTest::newRow("no padding") << qint64(42) << 0 << "42";
        // The width is a minimum: a longer number is kept whole, never cut.
        QTest::newRow("longer than width") << qint64(123) << 2 << "123";
        QTest::newRow("exact width") << qint64(9999999999) << 10 << "9999999999";
    }

    void paddedNumbers()
    {
        QFETCH(qint64, number);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(paddedNumber(number, width), expected);
    }

    void rangeOfADraft()
    {
        Numbering n;
        const qint64 shop = n.addRange(Invoice, QStringLiteral("Магазин"), 500, 500, 600);
        const qint64 id = n.draft();
        QCOMPARE(n.repo.rangeOf(id), 0);
        n.repo.setRange(id, shop);
        QCOMPARE(n.repo.rangeOf(id), shop);
        // Setting 0 clears the column to NULL instead of storing a zero; rangeOf reads that back
        // as 0, the same as for a document that doesn't exist.
        n.repo.setRange(id, 0);
        QVERIFY(n.db->scalar(QStringLiteral("SELECT range_id FROM documents WHERE id = ?"), {id}).isNull());
        QCOMPARE(n.repo.rangeOf(4242), 0);

        n.repo.setRange(id, shop);
        const qint64 number = n.repo.takeNextNumber(Invoice, n.repo.rangeOf(id));
        n.repo.markPosted(*n.repo.load(id), paddedNumber(number, 10), number, QStringLiteral("Мария"));
        // Once the document is posted this call changes nothing, so the document keeps the range
        // its number 500 came from.
        n.repo.setRange(id, 0);
        QCOMPARE(n.repo.rangeOf(id), shop);
        QCOMPARE(n.repo.load(id)->number, QStringLiteral("0000000500"));
        QCOMPARE(n.repo.peekNextNumber(Invoice), 1);
    }
};

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// after it.
QTEST_GUILESS_MAIN(TestNumbering)
#include "tst_numbering.moc"
