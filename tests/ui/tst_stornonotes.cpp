// The message of a storno names the declaration files already made for what it changes.

#include "ui/journalsession.h"

#include "ui/documentactions.h"

#include "services/declarations.h"

using namespace tuvel;
using namespace tuvel::test;

class TestStornoNotes : public QObject {
    Q_OBJECT

private slots:
    void stornoNamesDeclarationFiles_data();
    void stornoNamesDeclarationFiles();
};

// The storno of the annual equalisation's order, and the undo of its posting, name after their own message the
// declaration files already made for what it changes.
void TestStornoNotes::stornoNamesDeclarationFiles_data()
{
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QString>("toast");
    const QString filed = QStringLiteral(" Вече са създадени декларации за 03.2026 (Декларация обр. 6 за данъка) и "
                                         "2025 г. (Справка по чл. 73): подайте коригиращи в портала на НАП.");
    QTest::newRow("storno") << false
                            << QStringLiteral("Сторниран документ МО 1 с обратна статия с дата 31.03.2026, в периода "
                                              "03.2026.")
                                   + filed;
    QTest::newRow("undo") << true
                          << QStringLiteral("Отменено: МО 1 е сторниран с обратна статия с дата 31.03.2026, в периода "
                                            "03.2026.")
                                 + filed;
}

void TestStornoNotes::stornoNamesDeclarationFiles()
{
    QFETCH(bool, undo);
    QFETCH(QString, toast);
    JournalSession s;
    DocumentActions actions;
    const qint64 order = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 5000));
    QCOMPARE(actions.post(order), order);
    // 2025 settled with 50,00 more tax withheld; its tax declaration and the year's report made since.
    const qint64 employee = s.db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                                      "VALUES ('Петър Петров', '8501011234', '2020-01-02', 150000)"))
                                .lastInsertId()
                                .toLongLong();
    s.db->exec(QStringLiteral("INSERT INTO annual_tax (year, employee_id, diff_cents, settled_on, document_id) "
                              "VALUES (2025, ?, 5000, '2026-03-31', ?)"),
               {employee, order});
    const DeclarationService declarations(*s.db, s.app.userName());
    QCOMPARE(declarations.logFile(QStringLiteral("D6TAX"), 2026, 3, QStringLiteral("NRA62007.TXT"), 1).error, QString());
    QCOMPARE(declarations.logFile(QStringLiteral("SPR73"), 2025, 0, QStringLiteral("SPR73_6.xml"), 1).error, QString());
    QStringList said;
    connect(&s.app, &AppController::toastRequested, this, [&](const QString &text, bool error) {
        said << (error ? QStringLiteral("error:") : QStringLiteral("toast:")) + text;
    });
    if (undo)
        QVERIFY(s.app.undoLast());
    else
        QVERIFY(actions.storno(order) > 0);
    QCOMPARE(said, QStringList{"toast:" + toast});
}

QTEST_MAIN(TestStornoNotes)
#include "tst_stornonotes.moc"
