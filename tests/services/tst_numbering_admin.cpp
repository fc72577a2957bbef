/*
 * Checks how a document type gets extra number ranges beside its main series, how they are
 * switched, listed and drawn from, and how the main counter is set. Each test or data row builds
 * its own Numbering books, so numbers used in one cannot raise the floor in another. Accepted
 * calls are checked through the stored rows and the audit record. Refused calls are checked by
 * their exact text, and mostly also by audit and row counts or counters that have not moved.
 * Documents are inserted by SQL where a test needs a number to count as used.
 */
#include "adminfixture.h"

#include "core/documentrepository.h"
#include "services/numbering.h"

using namespace tuvel;

namespace {

// КИ and ДИ take their numbers from this type's series too, so the tests reach the same counter
// through them.
const QString Invoice = QStringLiteral("ФА");
const QString User = QStringLiteral("Иван Петров");

// db belongs to the base, which is constructed before service, so *db can be handed over in the
// member's initializer.
struct Numbering : test::AdminBooks {
    NumberingService service{*db, User};

    // Writes a posted document straight into the table. The counter in doc_series does not move,
    // so a test sets the used number and the next number apart from each other.
    void numbered(const QString &type, qint64 seq)
    {
        db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, number, number_seq, status) "
                                "VALUES (?, 'sell', '2025-05-02', ?, ?, 'posted')"),
                 {type, QString::number(seq), seq});
    }
    // Reads the stored counter of the main series, not the nextNo of a range, so a refusal test
    // can see that it stayed where it was.
    qint64 seriesNext(const QString &type) const
    {
        return db->scalar(QStringLiteral("SELECT next_no FROM doc_series WHERE type_code = ?"), {type}).toLongLong();
    }
};

// Puts the type before the name, as two types may each have a range of the same name, and keeps
// the order of the list so that sorting can be compared.
QStringList names(const QList<NumberRange> &ranges)
{
    QStringList list;
    for (const NumberRange &r : ranges)
        list << r.typeCode + QLatin1Char(':') + r.name;
    return list;
}

} // namespace

// Qt Test calls each private slot by itself, and one with a _data twin once for each row of it.
class TestNumberingAdmin : public QObject {
    Q_OBJECT

private slots:
    // Each row is tried on books where ФА already has one range. An accepted row has an empty
    // error; in the others the text also shows which check refused it, so a row should break one
    // rule at a time.
    void addRange_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        // The values below carry LL because a QTest column takes just the type it was declared
        // with, and a plain int would not fit qint64.
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("error");

        // Three cases end in this one text: КИ, which numbers in the series of ФА, ФП, which is
        // numbered outside, and a type that does not exist.
        const QString ownSeries =
            QStringLiteral("Допълнителна серия се задава за вид документ със собствена автоматична номерация.");
        const QString numbers = QStringLiteral("Въведете първи и последен номер; последният не е по-малък от първия.");
        const QString overlap = QStringLiteral("Номерата се застъпват с друга серия на ФА.");
        // The fixture already has "Магазин" 1000–1999 on ФА.
        QTest::newRow("shared series") << "КИ" << "Склад" << 2000LL << 2999LL << ownSeries;
        QTest::newRow("external numbering") << "ФП" << "Склад" << 2000LL << 2999LL << ownSeries;
        QTest::newRow("unknown type") << "ЯЯ" << "Склад" << 2000LL << 2999LL << ownSeries;
        QTest::newRow("blank name") << "ФА" << "  \t " << 2000LL << 2999LL
                                    << "Въведете име на серията, например обекта, който я ползва.";
        QTest::newRow("first zero") << "ФА" << "Склад" << 0LL << 2999LL << numbers;
        QTest::newRow("last below first") << "ФА" << "Склад" << 2999LL << 2000LL << numbers;
        // 10000000000 has eleven digits, one more than numbers of ФА may have; 9999999999 further
        // down is the largest that fits. МО has no such width and takes the same eleven digits.
        QTest::newRow("more digits than the pad") << "ФА" << "Склад" << 2000LL << 10000000000LL
                                                  << "Номерата на ФА са до 10 цифри.";
        // 2000–2999 is clear of the existing 1000–1999, so the name alone causes the refusal.
        QTest::newRow("same name after simplifying") << "ФА" << "  Магазин " << 2000LL << 2999LL
                                                     << "Вече има серия „Магазин“ за ФА.";
        // Both ends belong to a range: 1999 is the last of one and the first of the other.
        // Starting at 2000, as in "touching", is allowed.
        QTest::newRow("shares one number") << "ФА" << "Склад" << 1999LL << 2999LL << overlap;
        // Neither 1000 nor 1999 lies within 1200–1300, so looking for the old ends inside the new
        // range would miss this overlap.
        QTest::newRow("inside another") << "ФА" << "Склад" << 1200LL << 1300LL << overlap;
        // The reverse case: neither 999 nor 2000 lies within 1000–1999, so looking for the new
        // ends inside the old range would miss it.
        QTest::newRow("around another") << "ФА" << "Склад" << 999LL << 2000LL << overlap;
        QTest::newRow("touching") << "ФА" << "Склад" << 2000LL << 2999LL << "";
        QTest::newRow("one number") << "ФА" << "Склад" << 5000LL << 5000LL << "";
        QTest::newRow("pad width ten") << "ФА" << "Склад" << 9000000000LL << 9999999999LL << "";
        QTest::newRow("no pad width") << "МО" << "Склад" << 1LL << 10000000000LL << "";
        QTest::newRow("same name under another type") << "МО" << "Магазин" << 1LL << 10LL << "";
        // The name has to reach the audit text as typed. With chained arg() calls the type would
        // replace the %1 inside the name.
        QTest::newRow("name with place markers") << "ФА" << "Обект %1 %3" << 2000LL << 2999LL << "";
    }

    void addRange()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, error);

        Numbering n;
        const OpResult shop = n.service.addRange(Invoice, QStringLiteral("Магазин"), 1000, 1999);
        QVERIFY2(shop.ok(), qPrintable(shop.error));
        // Counted after "Магазин" is in, so the comparisons below measure the tried call alone.
        const int ranges = n.count(QStringLiteral("SELECT COUNT(*) FROM doc_number_ranges"));
        const int audits = n.audits();

        const OpResult r = n.service.addRange(type, name, first, last);
        QCOMPARE(r.error, error);
        if (!error.isEmpty()) {
            QCOMPARE(r.id, 0);
            QCOMPARE(n.count(QStringLiteral("SELECT COUNT(*) FROM doc_number_ranges")), ranges);
            QCOMPARE(n.audits(), audits);
            return;
        }
        QVERIFY(r.id > 0);
        QCOMPARE(n.audits(), audits + 1);
        const auto record = n.lastRecord();
        QCOMPARE(record.user, User);
        QCOMPARE(record.action, QStringLiteral("Нова серия „%1“ за %2: %3–%4")
                                    .arg(name.simplified(), type, QString::number(first), QString::number(last)));
        QCOMPARE(record.entity, QStringLiteral("doc_series"));
        QCOMPARE(record.entityId, r.id);
        // Looked up by id, as the list of ФА also holds "Магазин".
        const QList<NumberRange> stored = n.service.ranges(type, false);
        const auto it = std::find_if(stored.cbegin(), stored.cend(), [&](const NumberRange &x) { return x.id == r.id; });
        // QVERIFY leaves the test when it fails, so the end iterator is not dereferenced below.
        QVERIFY(it != stored.cend());
        QCOMPARE(it->firstNo, first);
        QCOMPARE(it->nextNo, first);
        QCOMPARE(it->lastNo, last);
        QVERIFY(it->active);
    }

    // The first number of a new range must be above both the highest number used in the series and
    // the last one its main counter has passed. Here both are 100: the counter stands at 101 and a
    // КИ carries 100.
    void floorAboveUsedNumbers()
    {
        Numbering n;
        n.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 101 WHERE type_code = ?"), {Invoice});
        n.numbered(QStringLiteral("КИ"), 100); // numbered in the invoice series
        const QString below = QStringLiteral("Първият номер трябва да е над използваните досега (100) и над следващия "
                                             "номер на основната серия.");
        QCOMPARE(n.service.addRange(Invoice, QStringLiteral("А"), 100, 199).error, below);
        const OpResult shop = n.service.addRange(Invoice, QStringLiteral("А"), 1000, 1999);
        QVERIFY(shop.ok());

        // A number drawn from a range raises the floor even below the range.
        DocumentRepository repo(*n.db);
        qint64 drawn = 0;
        // Six draws from a range that starts at 1000 give 1000 to 1005, and the last one is kept.
        for (int i = 0; i < 6; ++i)
            drawn = repo.takeNextNumber(Invoice, shop.id);
        QCOMPARE(drawn, 1005);
        n.numbered(Invoice, drawn);
        // 500–599 does not touch 1000–1999, so it is the floor that refuses it, now 1005 instead
        // of 100.
        QCOMPARE(n.service.addRange(Invoice, QStringLiteral("Б"), 500, 599).error,
                 QStringLiteral("Първият номер трябва да е над използваните досега (1005) и над следващия номер на "
                                "основната серия."));
        // 101 would do for the main counter, but it is still below the 1005 drawn from the range.
        QVERIFY(n.service.addRange(Invoice, QStringLiteral("Б"), 101, 599).error.contains(QStringLiteral("(1005)")));
    }

    // With no documents the counter alone sets the floor: at 101 it refuses 100 and accepts 101.
    void floorOfSeriesBoundary()
    {
        Numbering n;
        n.db->exec(QStringLiteral("UPDATE doc_series SET next_no = 101 WHERE type_code = ?"), {Invoice});
        QVERIFY(n.service.addRange(Invoice, QStringLiteral("А"), 100, 199).error.contains(QStringLiteral("(100)")));
        QVERIFY(n.service.addRange(Invoice, QStringLiteral("А"), 101, 199).ok());

        // A type numbered automatically without a series row: the floor is its highest used number.
        n.db->exec(QStringLiteral("INSERT INTO doc_types (code, name, kind, journal, numbering) "
                                  "VALUES ('ТТ', 'Тест', 'order', 'Общ', 'auto')"));
        // Nothing is numbered under ТТ yet, so even 1 is above the floor.
        QVERIFY(n.service.addRange(QStringLiteral("ТТ"), QStringLiteral("А"), 1, 9).ok());
    }

    void exhaustedRange()
    {
        Numbering n;
        const OpResult one = n.service.addRange(Invoice, QStringLiteral("Каса 2"), 700, 700);
        QVERIFY(one.ok());
        DocumentRepository repo(*n.db);
        QCOMPARE(repo.takeNextNumber(Invoice, one.id), 700);
        // Drawing past the end throws instead of giving 701 or falling back to the main series;
        // errorOf hands back the text.
        QCOMPARE(test::errorOf([&] { repo.takeNextNumber(Invoice, one.id); }),
                 QStringLiteral("Серията „Каса 2“ е изчерпана: последният ѝ номер е 700."));
        // A used-up range rests one past its last number, and the failed draw does not push it to
        // 702. It is still listed among the active ones.
        QCOMPARE(n.service.ranges(Invoice, true).first().nextNo, 701);
    }

    void switchOnAndOff()
    {
        Numbering n;
        const qint64 id = n.service.addRange(Invoice, QStringLiteral("Магазин"), 1000, 1999).id;
        const int audits = n.audits();

        const OpResult off = n.service.setRangeActive(id, false);
        QVERIFY(off.ok());
        QCOMPARE(off.id, id);
        QCOMPARE(n.lastRecord().action, QStringLiteral("Серия „Магазин“ е изключена"));
        QCOMPARE(n.lastRecord().entityId, id);
        // The second argument of ranges() asks for active ranges alone; with false the
        // switched-off one is still there.
        QVERIFY(n.service.ranges(Invoice, true).isEmpty());
        QCOMPARE(n.service.ranges(Invoice, false).size(), 1);
        QVERIFY(!n.service.ranges(Invoice, false).first().active);

        QVERIFY(n.service.setRangeActive(id, false).ok()); // same state: still written
        QVERIFY(n.service.setRangeActive(id, true).ok());
        QCOMPARE(n.lastRecord().action, QStringLiteral("Серия „Магазин“ е включена"));
        // Off, off again and on make three records; the unknown id below adds none.
        QCOMPARE(n.audits(), audits + 3);
        QCOMPARE(n.service.ranges(Invoice, true).size(), 1);

        QCOMPARE(n.service.setRangeActive(id + 100, true).error, QStringLiteral("Няма такава серия."));
        QCOMPARE(n.audits(), audits + 3);
    }

    // The ranges are added out of order on purpose: the list goes by type and then by first
    // number, so "Г" from 1000 stands before "В" from 3000 although its name comes later.
    void listing()
    {
        Numbering n;
        QVERIFY(n.service.addRange(QStringLiteral("МО"), QStringLiteral("Б"), 500, 599).ok());
        QVERIFY(n.service.addRange(Invoice, QStringLiteral("В"), 3000, 3999).ok());
        QVERIFY(n.service.addRange(Invoice, QStringLiteral("Г"), 1000, 1999).ok());
        QVERIFY(n.service.addRange(QStringLiteral("МО"), QStringLiteral("А"), 100, 199).ok());
        // The first range of МО is "А" from 100, so that is the one missing from the active list
        // below.
        n.service.setRangeActive(n.service.ranges(QStringLiteral("МО"), false).first().id, false);

        QCOMPARE(names(n.service.ranges({}, false)),
                 QStringList({"МО:А", "МО:Б", "ФА:Г", "ФА:В"}));
        QCOMPARE(names(n.service.ranges({}, true)), QStringList({"МО:Б", "ФА:Г", "ФА:В"}));
        // A type sharing the invoice series lists the invoice ranges.
        QCOMPARE(names(n.service.ranges(QStringLiteral("КИ"), false)), QStringList({"ФА:Г", "ФА:В"}));
        QVERIFY(n.service.ranges(QStringLiteral("ЯЯ"), false).isEmpty());
    }

    // The series column names the type whose counter should move, which for КИ is ФА. Refused rows
    // do not read it.
    void setNextNumber_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("error");

        const QString range = QStringLiteral("Номерът трябва да е от 1 до 9999999999.");
        QTest::newRow("zero") << "ФА" << 0LL << "" << range;
        QTest::newRow("above ten digits") << "ФА" << 10000000000LL << "" << range;
        QTest::newRow("largest") << "ФА" << 9999999999LL << "ФА" << "";
        QTest::newRow("shared series") << "КИ" << 5LL << "ФА" << "";
        QTest::newRow("external type") << "ФП" << 5LL << "" << "ФП няма автоматична номерация.";
        QTest::newRow("unknown type") << "ЯЯ" << 5LL << "" << "ЯЯ няма автоматична номерация.";
    }

    void setNextNumber()
    {
        QFETCH(QString, type);
        QFETCH(qint64, next);
        QFETCH(QString, series);
        QFETCH(QString, error);

        Numbering n;
        const int audits = n.audits();
        const OpResult r = n.service.setNextNumber(type, next);
        QCOMPARE(r.error, error);
        // The id is 0 on success too: a main series is found by its type code, and the audit
        // record below has entityId 0 as well.
        QCOMPARE(r.id, 0);
        if (!error.isEmpty()) {
            // The counter starts at 1 in new books, so 1 here means the refused call left it
            // alone.
            QCOMPARE(n.seriesNext(Invoice), 1);
            QCOMPARE(n.audits(), audits);
            return;
        }
        QCOMPARE(n.seriesNext(series), next);
        QCOMPARE(n.audits(), audits + 1);
        QCOMPARE(n.lastRecord().action, QStringLiteral("Начален номер на %1: %2").arg(series).arg(next));
        QCOMPARE(n.lastRecord().entity, QStringLiteral("doc_series"));
        QCOMPARE(n.lastRecord().entityId, 0);
    }

    // Until a document is numbered the counter may go up or down, here to 50 and back to 40. One
    // posted ДИ in the shared series then fixes it, for ФА and for КИ alike, and even 41, the
    // number right after the used one, is refused.
    void nextNumberFixedOnceNumbered()
    {
        Numbering n;
        QVERIFY(n.service.setNextNumber(Invoice, 50).ok());
        QVERIFY(n.service.setNextNumber(Invoice, 40).ok());
        n.numbered(QStringLiteral("ДИ"), 40);
        const QString refused =
            QStringLiteral("Поредицата ФА вече има осчетоводени документи. Номерацията продължава без пропуски.");
        QCOMPARE(n.service.setNextNumber(Invoice, 41).error, refused);
        QCOMPARE(n.service.setNextNumber(QStringLiteral("КИ"), 100).error, refused);
        // Still 40, as the document was inserted by SQL and both later calls were refused.
        QCOMPARE(n.seriesNext(Invoice), 40);
    }

    // Without nom.manage the three changing calls are refused, while listing the ranges still
    // works.
    void refusedWithoutRight()
    {
        Numbering n;
        const qint64 id = n.service.addRange(Invoice, QStringLiteral("Магазин"), 1000, 1999).id;
        const QString actor = n.accountant();
        const QString refusal = n.refusal(actor, QStringLiteral("nom.manage"));
        // An empty expected text would match the error of a call that succeeded, so the
        // comparisons below would prove nothing.
        QVERIFY(!refusal.isEmpty());
        const int audits = n.audits();
        NumberingService service(*n.db, actor);
        QCOMPARE(service.addRange(Invoice, QStringLiteral("Склад"), 2000, 2999).error, refusal);
        QCOMPARE(service.setRangeActive(id, false).error, refusal);
        QCOMPARE(service.setNextNumber(Invoice, 5).error, refusal);
        // One active range shows both that "Склад" was not added and that "Магазин" was not
        // switched off.
        QCOMPARE(service.ranges(Invoice, true).size(), 1);
        QCOMPARE(n.seriesNext(Invoice), 1);
        QCOMPARE(n.audits(), audits);
    }
};

// Runs on QCoreApplication, without a display. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestNumberingAdmin)
#include "tst_numbering_admin.moc"
