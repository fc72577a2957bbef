#include "interestfixture.h"

#include "core/doctypes.h"
#include "services/documents.h"
#include "testsupport.h"

using namespace tuvel;
using tuvel::test::Actor;
using tuvel::test::Interest;
using tuvel::test::LedgerBooks;

// Lines of a draft of late interest saved again that would book interest its notes do not count.
class TestInterestDraft : public QObject {
    Q_OBJECT

private slots:
    void uncountedLine_data();
    void uncountedLine();
    void olderNotesOfChargeAndGiveBack();
};

void TestInterestDraft::uncountedLine_data()
{
    // Each saved line as "text cents": "1"/"2" the text of that stored line, "3" a text naming ФА 3, "-" a plain one.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("sources"); // the stored line each saved line stands for, none: saved without
    QTest::addColumn<QString>("refusal");    // "{1}" stands for ФА 1, "{3}" for ФА 3
    QTest::addColumn<QString>("booked");     // the posted order
    // At 10 % / 365 ФА 1 1 000,00 and ФА 2 500,00 due 31.01.2026; the draft to 28.02 charges 28 days: 7,67 and 3,84.
    // ФА 3 is due 31.03 and owes nothing by then. Whatever the save, the run to 31.03 charges March's 31 days only:
    // 1 000,00 × 10 % × 31 / 365 = 8,49 and 500,00 × 10 % × 31 / 365 = 4,25.
    const QString notCharged = QStringLiteral("Ред 2 е лихва за забава по {3}, която тази чернова не начислява. "
                                              "Изтрийте реда и начислете лихвата по {3} с изчислението на лихвите.");
    const QString stored = QStringLiteral("411/702 767; 411/702 384");
    // ФА 1's line deleted and a line naming ФА 3 with its 7,67 typed in: it does not take ФА 1's 28 days.
    QTest::newRow("line naming an item not charged") << QStringList{QStringLiteral("2 384"), QStringLiteral("3 767")}
                                                     << QList<int>{2, 0} << notCharged << stored;
    QTest::newRow("line naming an item not charged, without sources")
        << QStringList{QStringLiteral("2 384"), QStringLiteral("3 767")} << QList<int>{} << notCharged << stored;
    // ФА 1's line typed in again while it stays: 15,34 booked for 28 days of 7,67.
    const auto twice = [](int line, int of) {
        return QStringLiteral("Ред %1 начислява отново лихвата за забава по {1} (7,67), която е на ред %2. Изтрийте "
                              "единия от двата реда.")
            .arg(line)
            .arg(of);
    };
    const QStringList again{QStringLiteral("1 767"), QStringLiteral("2 384"), QStringLiteral("1 767")};
    QTest::newRow("typed in again beside its line") << again << QList<int>{1, 2, 0} << twice(3, 1) << stored;
    QTest::newRow("typed in again beside its line, without sources")
        << again << QList<int>{} << twice(3, 1) << stored;
    QTest::newRow("typed in again above its line") << again << QList<int>{0, 2, 1} << twice(1, 3) << stored;
    QTest::newRow("typed in again plain beside its line")
        << QStringList{QStringLiteral("1 767"), QStringLiteral("2 384"), QStringLiteral("- 767")} << QList<int>{1, 2, 0}
        << twice(3, 1) << stored;
    // A plain line of another sum books no item's interest and stays.
    QTest::newRow("another plain line")
        << QStringList{QStringLiteral("1 767"), QStringLiteral("2 384"), QStringLiteral("- 10000")} << QList<int>{1, 2, 0}
        << QString() << QStringLiteral("411/702 767; 411/702 384; 411/702 10000");
}

void TestInterestDraft::uncountedLine()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, sources);
    QFETCH(QString, refusal);
    QFETCH(QString, booked);
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    const qint64 first = b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31));
    b.sale(b.alfa, QDate(2026, 1, 1), 50000, 0, QDate(2026, 1, 31));
    const qint64 third = b.sale(b.alfa, QDate(2026, 2, 1), 30000, 0, QDate(2026, 3, 31));
    const OpResult charge = b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("702"), false);
    QCOMPARE(b.entries(charge), QStringLiteral("411/702 767; 411/702 384"));

    DocumentInput input;
    input.id = charge.id;
    input.typeCode = doctype::Memorial;
    input.date = QDate(2026, 2, 28);
    input.basis = QStringLiteral("Лихва за забава");
    input.lineSources = sources;
    QList<EntryLine> saved;
    for (const QString &spec : std::as_const(lines)) {
        EntryLine line = LedgerBooks::line(QStringLiteral("411"), QStringLiteral("702"),
                                           spec.section(u' ', 1).toLongLong(), b.alfa);
        const QString text = spec.section(u' ', 0, 0);
        if (text == QLatin1String("3"))
            line.note = QStringLiteral("Лихва за забава по %1 за 28 дни върху 1 000,00").arg(b.repo().reference(third));
        else if (text == QLatin1String("-"))
            line.note = QStringLiteral("Лихва за забава");
        else
            line.note = b.d()
                            .scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ? AND line_no = ?"),
                                    {charge.id, text.toInt()})
                            .toString();
        saved.append(line);
    }
    const QString before = test::snapshotBesideRefusals(b.d());
    QCOMPARE(documents.saveLines(input, saved, false).error,
             QString(refusal)
                 .replace(QStringLiteral("{1}"), b.repo().reference(first))
                 .replace(QStringLiteral("{3}"), b.repo().reference(third)));
    if (!refusal.isEmpty())
        QCOMPARE(test::snapshotBesideRefusals(b.d()), before);
    QCOMPARE(documents.post(charge.id).error, QString());
    QCOMPARE(b.entries(charge.id), booked);

    const OpResult run = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), true);
    QCOMPARE(b.entries(run), QStringLiteral("411/702 849; 411/702 425"));
    QString problem;
    QVERIFY(b.service().interest(QDate(2026, 3, 31), 0, &problem).isEmpty());
}

// In a file whose notes name no account, a draft that charges ФА 1's March and gives back part of its February is
// one sum of notes that no line books: its lines' texts may still change. ФА 1 1 000,00 due 31.01, February charged
// on 721 (1 000,00 × 10 % × 28 / 365 = 7,67), 500,00 paid dated 01.02: February owed on 500,00 is 3,84, so 3,83 is
// given back off 721; March on 500,00 is 500,00 × 10 % × 31 / 365 = 4,25 on 702.
void TestInterestDraft::olderNotesOfChargeAndGiveBack()
{
    Interest b;
    b.param(QStringLiteral("interest.late_rate"), QStringLiteral("2026-01-01"), QStringLiteral("10"));
    b.param(QStringLiteral("interest.day_basis"), QStringLiteral("2026-01-01"), QStringLiteral("365"));
    b.account(QStringLiteral("721"), QStringLiteral("active_passive"), QStringLiteral("7"));
    const QString key = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 1, 31)));
    QCOMPARE(b.entries(b.service().chargeInterest(0, QDate(2026, 2, 28), QStringLiteral("721"), true)),
             QStringLiteral("411/721 767"));
    b.payOn(key, QDate(2026, 2, 1), 50000);
    const OpResult draft = b.service().chargeInterest(0, QDate(2026, 3, 31), QStringLiteral("702"), false);
    QCOMPARE(b.entries(draft), QStringLiteral("411/702 425; 721/411 383"));
    b.db->exec(QStringLiteral("UPDATE interest_notes SET account = NULL"));

    DocumentInput input;
    input.id = draft.id;
    input.typeCode = doctype::Memorial;
    input.date = QDate(2026, 3, 31);
    input.basis = QStringLiteral("Лихва за забава");
    QList<EntryLine> lines = b.repo().load(draft.id)->lines;
    for (EntryLine &line : lines)
        line.note += QStringLiteral(" (уточнено)");
    DocumentService documents(b.d(), Actor, PostingAccounts{});
    // A line added of another sum books interest no note counts.
    QList<EntryLine> added = lines;
    added.append(lines.first());
    added.last().amount = Money{30000};
    QVERIFY(documents.saveLines(input, added, false).error.startsWith(QStringLiteral("Ред 3 е лихва за забава по ")));
    QCOMPARE(b.entries(draft.id), QStringLiteral("411/702 425; 721/411 383"));
    QCOMPARE(documents.saveLines(input, lines, false).error, QString());
    QCOMPARE(documents.post(draft.id).error, QString());
    QCOMPARE(b.entries(draft.id), QStringLiteral("411/702 425; 721/411 383"));
    QString problem;
    QVERIFY(b.service().interest(QDate(2026, 3, 31), 0, &problem).isEmpty());
    QCOMPARE(problem, QString());
}

QTEST_GUILESS_MAIN(TestInterestDraft)
#include "tst_interestdraft.moc"
