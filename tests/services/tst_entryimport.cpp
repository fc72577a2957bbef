// Journal lines from a table into draft documents, all or nothing.

#include "bookfixture.h"

#include "core/access.h"
#include "services/entryimport.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");
const QString Heading = QStringLiteral("дата;вид;номер;основание;дебит;кредит;сума;контрагент;бележка\n");

struct Journal : Books {
    Journal()
    {
        for (const char *code : {"411", "501", "503", "602", "702"})
            account(QLatin1String(code), QStringLiteral("active_passive"));
        account(QStringLiteral("50"), QStringLiteral("group"));
        account(QStringLiteral("609"), QStringLiteral("expense"), {}, {}, {}, false);
        partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234567"));
        closeMonth(2026, 1);
    }
    EntryImportResult run(const QString &text, bool leva = false) const
    {
        return EntryImport(*db, User).importCsv(text, leva);
    }
    QString lines(qint64 doc) const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents "
                                         "|| ' ' || note || ' ' || COALESCE(partner_id, 0), '; ') FROM (SELECT * "
                                         "FROM entries WHERE document_id = ? ORDER BY line_no)"),
                          {doc})
            .toString();
    }
};

} // namespace

class TestEntryImport : public QObject {
    Q_OBJECT

private slots:
    void documentsFromLines();
    void refusals_data();
    void refusals();
    void leva();
    void refusedByTheDocumentService();
    void tenThousandLines();
};

void TestEntryImport::documentsFromLines()
{
    Journal j;
    const QString text = Heading +
                         QStringLiteral("\n"
                                        "05.02.2026;;15;Наем;602;503;1200,00;;офис\n"
                                        "05.02.2026;МО;15;Наем;411;702;240.50;родопи оод\n"
                                        "2026-02-06;бб;;;503;411;10\n"
                                        "05.02.2026;МО;15;Наем;501;503;1\n"
                                        "\"05.02.2026\"\t\tx\t\t501\t503\t7,5\n");
    // "бб" is no type: the third line is refused first.
    QCOMPARE(j.run(text).error, QStringLiteral("Ред 5: вид „ББ“ не се импортира; използвайте МО, БИ, ПКО, РКО или "
                                               "друг с автоматична номерация."));
    const EntryImportResult r = j.run(QString(text).replace(QStringLiteral(";бб;"), QStringLiteral(";БИ;")));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 4);
    QCOMPARE(r.entries, 5);
    QCOMPARE(r.ids.size(), 4);
    // One document of the first two lines; the same key after another document starts a new one.
    QCOMPARE(j.lines(r.ids[0]), QStringLiteral("602/503 120000 офис 0; 411/702 24050  1"));
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT type_code || '|' || basis || '|' || partner_label || '|' || status "
                                         "FROM documents WHERE id = ?"),
                          {r.ids[0]})
                 .toString(),
             QStringLiteral("МО|Наем (№ 15)|Импорт|draft"));
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT type_code || '|' || basis FROM documents WHERE id = ?"), {r.ids[1]})
                 .toString(),
             QStringLiteral("БИ|Импортирана операция"));
    QCOMPARE(j.lines(r.ids[2]), QStringLiteral("501/503 100  0"));
    // A tab-separated line with quotes.
    QCOMPARE(j.lines(r.ids[3]), QStringLiteral("501/503 750  0"));
    QCOMPARE(j.lastAction(), QStringLiteral("Импортирани 4 документа (5 статии) като чернови"));
}

void TestEntryImport::refusals_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("too few fields") << "05.02.2026;МО;1;Наем;602;503"
                                    << "Ред 3: очакват се поне 7 полета: дата;вид;номер;основание;дебит;кредит;сума.";
    QTest::newRow("bad date") << "31.02.2026;МО;1;Наем;602;503;10"
                              << "Ред 3: невалидна дата „31.02.2026“ (дд.мм.гггг).";
    QTest::newRow("closed month") << "15.01.2026;МО;1;Наем;602;503;10" << "Ред 3: периодът 01.2026 е приключен.";
    QTest::newRow("storno type") << "05.02.2026;СТ;1;Наем;602;503;10"
                                 << "Ред 3: вид „СТ“ не се импортира; използвайте МО, БИ, ПКО, РКО или друг с "
                                    "автоматична номерация.";
    // A closing entry is numbered automatically and still not imported: only the year-end closing makes it.
    QTest::newRow("closing type") << "05.02.2026;ПС;1;Наем;602;503;10"
                                  << "Ред 3: вид „ПС“ не се импортира; използвайте МО, БИ, ПКО, РКО или друг с "
                                     "автоматична номерация.";
    QTest::newRow("unknown account") << "05.02.2026;МО;1;Наем;6021;503;10"
                                     << "Ред 3: няма активна аналитична сметка 6021 или 503.";
    QTest::newRow("group account") << "05.02.2026;МО;1;Наем;50;503;10"
                                   << "Ред 3: няма активна аналитична сметка 50 или 503.";
    QTest::newRow("inactive account") << "05.02.2026;МО;1;Наем;609;503;10"
                                      << "Ред 3: няма активна аналитична сметка 609 или 503.";
    QTest::newRow("one account on both sides") << "05.02.2026;МО;1;Наем;503;503;10"
                                               << "Ред 3: дебит и кредит са една и съща сметка.";
    QTest::newRow("zero amount") << "05.02.2026;МО;1;Наем;602;503;0" << "Ред 3: невалидна сума „0“.";
    QTest::newRow("three decimals") << "05.02.2026;МО;1;Наем;602;503;1,005" << "Ред 3: невалидна сума „1,005“.";
    QTest::newRow("text amount") << "05.02.2026;МО;1;Наем;602;503;сто" << "Ред 3: невалидна сума „сто“.";
    QTest::newRow("unknown partner") << "05.02.2026;МО;1;Наем;602;503;10;Пирин АД"
                                     << "Ред 3: няма контрагент „Пирин АД“ (име или ЕИК).";
    QTest::newRow("a heading after data is data") << "дата;вид;номер;основание;дебит;кредит;сума"
                                                  << "Ред 3: невалидна дата „дата“ (дд.мм.гггг).";
}

// A good first line, then the bad one: the whole file is refused and nothing is saved.
void TestEntryImport::refusals()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    Journal j;
    const QString before = snapshot(*j.db);
    const EntryImportResult r = j.run(Heading + QStringLiteral("05.02.2026;МО;1;Наем;602;503;10;131234567\n") + line);
    QCOMPARE(r.error, error);
    QCOMPARE(r.documents, 0);
    QVERIFY(r.ids.isEmpty());
    QCOMPARE(snapshot(*j.db), before);
}

// One stotinka is 0.511 cents: one euro cent, half away from zero; 1 955,83 leva are 1 000 euro.
void TestEntryImport::leva()
{
    Journal j;
    const EntryImportResult r = j.run(QStringLiteral("05.02.2026;МО;1;Наем;602;503;0,01\n"
                                                     "05.02.2026;МО;1;Наем;602;503;1955,83\n"),
                                      true);
    QCOMPARE(r.error, QString());
    QCOMPARE(j.lines(r.ids[0]), QStringLiteral("602/503 1  0; 602/503 100000  0"));
    QCOMPARE(j.lastAction(), QStringLiteral("Импортиран 1 документ (2 статии) като чернова, суми от лева по 1,95583"));
    QCOMPARE(j.run(QStringLiteral("05.02.2026;МО;1;Наем;602;503;0"), true).error,
             QStringLiteral("Ред 1: невалидна сума „0“."));
    QCOMPARE(j.run(QStringLiteral("нищо;такова\n\n")).error, QStringLiteral("Файлът няма редове със статии."));

    const QString stefka = QStringLiteral("Стефка Одиторова");
    j.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('st', ?, 'auditor')"), {stefka});
    QCOMPARE(EntryImport(*j.db, stefka).importCsv(QStringLiteral("05.02.2026;МО;1;Наем;602;503;1"), false).error,
             access::denied(*j.db, stefka, QStringLiteral("ops.enter")));
}

// A write of the third document fails: none of the first two stays, and the message names its first line.
void TestEntryImport::refusedByTheDocumentService()
{
    Journal j;
    j.db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.basis LIKE 'В%' "
                              "BEGIN SELECT RAISE(ABORT, 'Отказан запис.'); END"));
    const QString before = snapshot(*j.db);
    const EntryImportResult r = j.run(QStringLiteral("05.02.2026;МО;1;А;602;503;1\n"
                                                     "06.02.2026;МО;2;Б;602;503;1\n"
                                                     "\n"
                                                     "07.02.2026;МО;3;В;602;503;1\n"
                                                     "07.02.2026;МО;3;В;602;503;1\n"));
    QCOMPARE(r.error, QStringLiteral("Ред 4: Отказан запис."));
    QVERIFY(r.ids.isEmpty());
    QCOMPARE(snapshot(*j.db), before);
}

void TestEntryImport::tenThousandLines()
{
    Journal j;
    QString text = Heading;
    qint64 total = 0;
    for (int i = 0; i < 10'000; ++i) {
        const int cents = 100 + i;
        total += cents;
        text += QStringLiteral("%1.02.2026;МО;%2;Покупка;602;503;%3,%4\n")
                    .arg(1 + (i / 2) % 28)
                    .arg(i / 2)
                    .arg(cents / 100)
                    .arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    const EntryImportResult r = j.run(text);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 5000);
    QCOMPARE(r.entries, 10'000);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 5000);
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries")).toLongLong(), total);
}

QTEST_GUILESS_MAIN(TestEntryImport)

#include "tst_entryimport.moc"
