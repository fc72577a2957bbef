/*
 * Imports bank statements into a test's own books and checks what happens when a later file of the
 * same account brings movements already booked. A test imports a first statement, usually posts
 * it, then imports a second one and compares the error text, the row counts or the balance of
 * account 503. A refusal covers the whole file, new movements included, and must leave neither a
 * statement nor a draft behind. The expected messages are spelled out in full from the same rows,
 * so rows and texts have to change together.
 */
#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/documents.h"
#include "services/postingrules.h"

#include <QTest>

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
// The MT940 test writes this into its :25: field, so that file names the very account the fixture
// sets up as the default one.
const QString Iban = QStringLiteral("BG80BNBG96611020345678");

// A CSV statement of the rows given, under the header of a date, an amount, a partner, an IBAN and a text.
QByteArray csv(const char *rows)
{
    // Each row must bring its own line end and all five fields; a partner without an IBAN leaves
    // two semicolons side by side.
    return (QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n") + QString::fromUtf8(rows)).toUtf8();
}

// 503 empty at 28.02.2026; file A of 05.03 +1 200,00 from Алфа and 12.03 −300,00 to Бета.
const char *RowsA = "05.03.2026;1200.00;Алфа;;ф-ра 101\n12.03.2026;-300.00;Бета;;ф-ра 55\n";
// Follows from RowsA: first and last day, two rows, 1 200,00 − 300,00 = 900,00. It must stay above
// Twice, which reads it while the file's constants are initialised in order.
const QString RefA = QStringLiteral("CSV 05.03.2026–12.03.2026 · 2 движения · 900,00");
// A's two movements again, as the whole month's file gives them.
const QString Twice = QStringLiteral("Движенията от 05.03.2026 (+1\u00a0200,00, Алфа, „ф-ра 101“) и 12.03.2026 "
                                     "(\u2212300,00, Бета, „ф-ра 55“) вече са внесени с извлечение %1. Внесете файл "
                                     "само с новите движения.")
                          .arg(RefA);

// The base is constructed before the members, so d() can be used in their initialisers.
struct Books : LedgerBooks {
    DocumentService documents{d(), Actor, PostingAccounts{}};
    BankService bank{d(), Actor};

    Books()
    {
        PostingRuleService::insertDefaults(*db);
        defaultBank(Actor, Iban);
    }

    // Imports and posts in one step, for statements that must succeed. A failure ends the whole
    // program through qFatal, because QCOMPARE leaves by a plain return and this method has to
    // return an id.
    qint64 posted(const QByteArray &file, const QString &name)
    {
        const OpResult r = bank.importStatement(file, name, 0);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        // The import alone leaves a draft under the id it returns; posting that id makes the
        // statement stand.
        if (const QString e = documents.post(r.id).error; !e.isEmpty())
            qFatal("%s", qPrintable(e));
        return r.id;
    }

    qint64 statements() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM bank_statements")).toLongLong(); }
    // Posted documents drop out of this count, so it shows just what an import has left waiting.
    qint64 drafts() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")).toLongLong();
    }
};

} // namespace

// Qt Test runs the private slots; one with a _data twin runs once for each row the twin adds.
class TestBankRepeat : public QObject {
    Q_OBJECT

private slots:
    // A posted, a later file of the same account: what it brings again is refused with nothing written.
    void movementsOfAStatementStanding_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Empty means the file is accepted; otherwise the whole message must match.
        QTest::addColumn<QString>("error");
        QTest::newRow("the whole month") << csv("05.03.2026;1200.00;Алфа;;ф-ра 101\n12.03.2026;-300.00;Бета;;ф-ра 55\n"
                                                "20.03.2026;500.00;Гама;;ф-ра 7\n")
                                         << Twice;
        // Case and surplus spaces do not make a movement new. The message quotes the later file's
        // spelling with the spaces tidied, and one repeat takes the singular wording.
        QTest::newRow("spaces and capitals") << csv("05.03.2026;1200.00;  АЛФА ;;Ф-РА  101\n"
                                                    "20.03.2026;500.00;Гама;;ф-ра 7\n")
                                             << QStringLiteral("Движението от 05.03.2026 (+1\u00a0200,00, АЛФА, „Ф-РА "
                                                               "101“) вече е внесено с извлечение %1. Внесете файл само "
                                                               "с новите движения.")
                                                    .arg(RefA);
        // One cent apart, 1200.01 against 1200.00, is already another movement.
        QTest::newRow("the same day, another amount") << csv("05.03.2026;1200.01;Алфа;;ф-ра 101\n") << QString();
        QTest::newRow("the same amount, another text") << csv("05.03.2026;1200.00;Алфа;;ф-ра 102\n") << QString();
        // A holds this movement once and the file twice: one of the two is a repeat, named once,
        // and that refuses both.
        QTest::newRow("a second such movement of the day") << csv("05.03.2026;1200.00;Алфа;;ф-ра 101\n"
                                                                  "05.03.2026;1200.00;Алфа;;ф-ра 101\n")
                                                           << QStringLiteral("Движението от 05.03.2026 (+1\u00a0200,00, "
                                                                             "Алфа, „ф-ра 101“) вече е внесено с "
                                                                             "извлечение %1. Внесете файл само с "
                                                                             "новите движения.")
                                                                  .arg(RefA);
    }
    void movementsOfAStatementStanding()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        Books b;
        b.posted(csv(RowsA), QStringLiteral("a.csv"));
        const OpResult r = b.bank.importStatement(file, QStringLiteral("b.csv"), 0);
        QCOMPARE(r.error, error);
        // Accepted, the second file adds a statement and a draft: 2 and 1. Refused, only the
        // posted A remains: 1 and 0.
        QCOMPARE(b.statements(), error.isEmpty() ? 2 : 1);
        QCOMPARE(b.drafts(), error.isEmpty() ? 1 : 0);
    }

    // B refused, B' of 20.03 alone imported: 503 holds 1 200,00 − 300,00 + 500,00 = 1 400,00, as the bank does.
    void onlyTheNewMovementsBooked()
    {
        Books b;
        b.posted(csv(RowsA), QStringLiteral("a.csv"));
        QCOMPARE(b.bank.importStatement(csv("05.03.2026;1200.00;Алфа;;ф-ра 101\n12.03.2026;-300.00;Бета;;ф-ра 55\n"
                                            "20.03.2026;500.00;Гама;;ф-ра 7\n"),
                                        QStringLiteral("b.csv"), 0)
                     .error,
                 Twice);
        // Works only if the refused file left nothing that would make 20.03 look imported already.
        b.posted(csv("20.03.2026;500.00;Гама;;ф-ра 7\n"), QStringLiteral("b2.csv"));
        const Reconciliation r = b.bank.reconcile(QStringLiteral("503"));
        // The CSV files carry no balance, so closing has to add up both statements: 120000 − 30000
        // + 50000 cents.
        QCOMPARE(r.closing, Money{140000});
        QCOMPARE(r.booked, Money{140000});
    }

    // More than three movements again: three named, the rest counted.
    void manyNamedByFew()
    {
        Books b;
        b.posted(csv("02.03.2026;10.00;А;;1\n03.03.2026;20.00;Б;;2\n04.03.2026;30.00;В;;3\n05.03.2026;40.00;Г;;4\n"
                     "06.03.2026;50.00;Д;;5\n"),
                 QStringLiteral("a.csv"));
        // Five of the six movements repeat: three are named and 5 − 3 = 2 counted, while the new
        // one of 07.03 is not mentioned. The 150,00 is A's sum, 10 + 20 + 30 + 40 + 50.
        QCOMPARE(b.bank.importStatement(csv("02.03.2026;10.00;А;;1\n03.03.2026;20.00;Б;;2\n04.03.2026;30.00;В;;3\n"
                                            "05.03.2026;40.00;Г;;4\n06.03.2026;50.00;Д;;5\n07.03.2026;60.00;Е;;6\n"),
                                        QStringLiteral("b.csv"), 0)
                     .error,
                 QStringLiteral("Движенията от 02.03.2026 (+10,00, А, „1“), 03.03.2026 (+20,00, Б, „2“), 04.03.2026 "
                                "(+30,00, В, „3“) и още 2 вече са внесени с извлечение CSV 02.03.2026–06.03.2026 · 5 "
                                "движения · 150,00. Внесете файл само с новите движения."));
    }

    // The movements of A stand while A does: stornoed and imported again, or its copy posted, they still do; a
    // storno alone or a draft deleted frees them.
    void whileTheStatementStands_data()
    {
        // Cases 0, 1 and 2 post A and storno it, then 0 imports it again, 1 posts a copy and 2
        // does nothing more; 3 deletes the draft instead.
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("refused");
        QTest::newRow("stornoed and imported again") << 0 << true;
        QTest::newRow("stornoed, its copy posted") << 1 << true;
        QTest::newRow("stornoed") << 2 << false;
        QTest::newRow("its draft deleted") << 3 << false;
    }
    void whileTheStatementStands()
    {
        QFETCH(int, after);
        QFETCH(bool, refused);
        Books b;
        // Imported without posted(), since case 3 needs A still as a draft.
        const OpResult a = b.bank.importStatement(csv(RowsA), QStringLiteral("a.csv"), 0);
        QCOMPARE(a.error, QString());
        if (after == 3) {
            QCOMPARE(b.documents.deleteDraft(a.id).error, QString());
        } else {
            QCOMPARE(b.documents.post(a.id).error, QString());
            QCOMPARE(b.documents.storno(a.id, QDate(2026, 3, 12)).error, QString());
        }
        if (after == 0) {
            QStringList notes;
            // The same rows pass here because the storno has freed them; the note tells the user
            // that this is a repeated import.
            const OpResult again = b.bank.importStatement(csv(RowsA), QStringLiteral("a.csv"), 0, &notes);
            QCOMPARE(again.error, QString());
            QVERIFY(notes.contains(QStringLiteral("Извлечението е импортирано отново: предишният внос е сторниран.")));
            QCOMPARE(b.documents.post(again.id).error, QString());
        } else if (after == 1) {
            // The copy is made without a file, yet the refusal below must describe it with the
            // same reference as A.
            const OpResult copy = b.documents.clone(a.id, QDate(2026, 3, 12));
            QCOMPARE(copy.error, QString());
            QCOMPARE(b.documents.post(copy.id).error, QString());
        }
        const OpResult r = b.bank.importStatement(
            csv("05.03.2026;1200.00;Алфа;;ф-ра 101\n12.03.2026;-300.00;Бета;;ф-ра 55\n20.03.2026;500.00;Гама;;ф-ра 7\n"),
            QStringLiteral("b.csv"), 0);
        QCOMPARE(r.error, refused ? Twice : QString());
        // A draft is not in the booked balance, so B is posted before the reconciliation.
        if (!refused)
            QCOMPARE(b.documents.post(r.id).error, QString());
        // A standing holds 1 200,00 − 300,00 = 900,00; without it, B books 1 400,00.
        QCOMPARE(b.bank.reconcile(QStringLiteral("503")).booked, Money{refused ? 90000 : 140000});
    }

    // An MT940 file of the same days with a reference of its own is read the same way.
    void mt940OfTheSameDays()
    {
        Books b;
        // In a :61: line, 2603050305C1200,00 reads as value day 05.03.2026, entry day 05.03,
        // credit, 1200,00. The closing balance is 0,00 + 1200,00 − 300,00 = 900,00.
        const QByteArray a = ":20:A1\n:25:" + Iban.toLatin1() + "\n:60F:C260304EUR0,00\n:61:2603050305C1200,00NTRFNONREF\n"
                             ":86:ALFA F-RA 101\n:61:2603120312D300,00NTRFNONREF\n:86:BETA F-RA 55\n"
                             ":62F:C260312EUR900,00\n";
        b.posted(a, QStringLiteral("a.sta"));
        QByteArray month = a;
        // Turns A into the month's file: another reference, an earlier opening day, and a third
        // movement before the new closing of 900,00 + 500,00 = 1400,00. A pattern that no longer
        // matches is skipped silently, so these must follow the text of A.
        month.replace(":20:A1", ":20:M3").replace(":60F:C260304", ":60F:C260228")
            .replace(":62F:C260312EUR900,00", ":61:2603200320C500,00NTRFNONREF\n:86:GAMA\n:62F:C260320EUR1400,00");
        const OpResult r = b.bank.importStatement(month, QStringLiteral("m.sta"), 0);
        // These movements name no partner, so the message gives just the amount and the text.
        QCOMPARE(r.error, QStringLiteral("Движенията от 05.03.2026 (+1\u00a0200,00, „ALFA F-RA 101“) и 12.03.2026 "
                                         "(\u2212300,00, „BETA F-RA 55“) вече са внесени с извлечение A1 2026-03-12. "
                                         "Внесете файл само с новите движения."));
        QCOMPARE(b.statements(), 1);
    }
};

// Runs the tests under QCoreApplication, with no display needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBankRepeat)
#include "tst_bankrepeat.moc"
