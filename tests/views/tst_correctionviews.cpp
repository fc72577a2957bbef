// The corrections of past periods and the month-end procedures as their views show them.

#include "views/viewfixture.h"

#include "services/corrections.h"
#include "services/documents.h"
#include "views/actions.h"

using namespace tuvel;
using namespace tuvel::test;

// Each test builds its own ViewCompany, writes corrections to its database and compares the table
// the view returns cell by cell, so no state passes from one test to the next. Amounts go in as
// hundredths and come out as text: Money{4550} is "45,50".
class TestCorrectionViews : public QObject {
    Q_OBJECT

private slots:
    void corrections();
    void reversedCorrection_data();
    void reversedCorrection();
    void monthEnd();
};

void TestCorrectionViews::corrections()
{
    ViewCompany c;
    c.user = QStringLiteral("Мария");
    for (const char *code : {"602", "503"})
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active_passive')"),
                   {QLatin1String(code)});
    views::Table t = c.view(QStringLiteral("rep.kr"));
    QCOMPARE(t.title, QStringLiteral("Корекции от минали периоди"));
    QCOMPARE(t.emptyText, QStringLiteral("Няма корекции за периода."));
    QCOMPARE(test::buttons(t), QStringList{"Нова корекция=form:correction:new!"});
    QVERIFY(t.rows.isEmpty());

    // The document is dated in March but corrects February: date and period are separate fields
    // and fill separate columns, "05.03.2026" and "02.2026".
    CorrectionInput in{QDate(2026, 3, 5), 2026, 2, QStringLiteral("наем за февруари"), QStringLiteral("602"),
                       QStringLiteral("503"), Money{30000}, 0};
    const qint64 draft = CorrectionService(*c.db, c.user).create(in).id;
    // The same input is reused with a new reason, month and amount. The date stays, so both rows
    // carry 05.03.2026 and the one created later is expected first.
    in.reason = QStringLiteral("ток за януари");
    in.periodMonth = 1;
    in.amount = Money{4550};
    const qint64 posted = CorrectionService(*c.db, c.user).create(in).id;
    // Plain SQL gives the row a known number to compare with. Only these two columns change; the
    // document does not go through DocumentService::post as in reversedCorrection.
    c.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000009' WHERE id = ?"), {posted});
    QVERIFY(draft > 0 && posted > 0);
    t = c.view(QStringLiteral("rep.kr"));
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"05.03.2026", "МО 0000000009", "01.2026", "ток за януари", "602 / 503", "45,50", "Осчетоводена"},
                            {"05.03.2026", "МО (чернова)", "02.2026", "наем за февруари", "602 / 503", "300,00", "Чернова"}}));
    QCOMPARE(styles(t.rows[1]), (QStringList{"mono", "mono bold", "mono", "", "mono", "mono", "warn"}));
    // The total counts what is posted: the draft's 300,00 stays out, so 45,50 and not 345,50.
    QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Общо осчетоводени", "", "", "", "", "45,50", ""}}));
    // Upper case against the lower-case reason shows that the filter ignores case. One correction
    // matches; the second row is the total, which rows also holds.
    c.filter = QStringLiteral("ФЕВРУАРИ");
    QCOMPARE(c.view(QStringLiteral("rep.kr")).rows.size(), 2);
}

void TestCorrectionViews::reversedCorrection_data()
{
    // The names and types here must match the QFETCH calls in reversedCorrection, which runs once
    // for each row below.
    QTest::addColumn<QDate>("stornoDate");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("total");
    // 1 000,00 reversed leaves 45,50; standing, 1 000,00 + 45,50.
    QTest::newRow("storno within the range") << QDate(2026, 3, 20) << QDate(2026, 3, 31) << "Сторнирана" << "45,50";
    // On 31.03 the storno of 10.04 has not happened yet, so the correction still counts. The
    // thousands separator in the expected text is a no-break space.
    QTest::newRow("storno after the range")
        << QDate(2026, 4, 10) << QDate(2026, 3, 31) << "Осчетоводена" << QStringLiteral("1\u00a0045,50");
    // Same storno as in the row above, but the range now ends on its very day: the last day counts
    // as inside the range.
    QTest::newRow("range up to the storno") << QDate(2026, 4, 10) << QDate(2026, 4, 10) << "Сторнирана" << "45,50";
}

// A correction a storno reversed by the range's end is told as reversed and left out of the posted total.
void TestCorrectionViews::reversedCorrection()
{
    QFETCH(QDate, stornoDate);
    QFETCH(QDate, to);
    QFETCH(QString, state);
    QFETCH(QString, total);
    ViewCompany c;
    c.user = QStringLiteral("Мария");
    for (const char *code : {"602", "503"})
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'active_passive')"),
                   {QLatin1String(code)});
    DocumentService documents(*c.db, c.user, PostingAccounts{});
    CorrectionInput in{QDate(2026, 3, 5), 2026, 2, QStringLiteral("наем за февруари"), QStringLiteral("602"),
                       QStringLiteral("503"), Money{100000}, 0};
    const qint64 reversed = CorrectionService(*c.db, c.user).create(in).id;
    // A day earlier than the first correction. The later date is listed first, so the reversed
    // correction is rows[0] although it was created first.
    in.date = QDate(2026, 3, 4);
    in.periodMonth = 1;
    in.reason = QStringLiteral("ток за януари");
    in.amount = Money{4550};
    const qint64 standing = CorrectionService(*c.db, c.user).create(in).id;
    for (const qint64 id : {reversed, standing}) {
        const OpResult r = documents.post(id);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    // Comes after the posting loop, since what is reversed here is a posted correction.
    const OpResult back = documents.storno(reversed, stornoDate);
    QVERIFY2(back.ok(), qPrintable(back.error));

    c.from = QDate(2026, 3, 1);
    c.to = to;
    const views::Table t = c.view(QStringLiteral("rep.kr"));
    const QList<QStringList> rows = rowsOf(t);
    // The storno is not listed as a correction of its own, even when its date lies in the range.
    QCOMPARE(rows.size(), 2);
    // Skips the date and the document number, which posting assigns.
    QCOMPARE(rows[0].mid(2),
             (QStringList{"02.2026", "наем за февруари", "602 / 503", QStringLiteral("1\u00a0000,00"), state}));
    QCOMPARE(rows[1].last(), QStringLiteral("Осчетоводена"));
    QCOMPARE(t.rows[0].cells.last().style,
             state == QStringLiteral("Сторнирана") ? QStringLiteral("danger") : QStringLiteral("ok"));
    QCOMPARE(rowsOf(t, QStringLiteral("total")), (QList<QStringList>{{"Общо осчетоводени", "", "", "", "", total, ""}}));
}

void TestCorrectionViews::monthEnd()
{
    ViewCompany c;
    c.user = QStringLiteral("Мария");
    // No dates are set, so the fixture's own apply: the title names their month and the subtitle
    // its last day.
    const views::Table t = c.view(QStringLiteral("fs.me"));
    QCOMPARE(t.title, QStringLiteral("Месечни процедури за 03.2026"));
    QCOMPARE(t.subtitle, QStringLiteral("с дата 31.03.2026"));
    // All four procedures keep their row when there is nothing to do, each with its reason.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Амортизации", "няма активи за амортизиране", "Няма"},
                                            {"Разсрочени разходи и приходи", "няма разсрочвания", "Няма"},
                                            {"Периодични операции", "няма месечни шаблони", "Няма"},
                                            {"Преоценка на валутните позиции", "няма позиции във валута", "Няма"}}));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("go:fa.p"));
    QVERIFY(t.buttons.isEmpty());
    QCOMPARE(t.chips.first().text, QStringLiteral("Няма чакащи ✓"));
    // Starts as true so that the last check proves the action itself set it to false.
    bool ok = true;
    // The month travels in the key as 2026-03 and returns in the message as 03.2026. With nothing
    // pending, the action answers with a refusal although the view offers no button for it.
    QCOMPARE(views::runAction(c.context(QStringLiteral("x")), QStringLiteral("monthend:post:2026-03"), &ok),
             QStringLiteral("Няма чакащи месечни процедури за 03.2026."));
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(TestCorrectionViews)

#include "tst_correctionviews.moc"
