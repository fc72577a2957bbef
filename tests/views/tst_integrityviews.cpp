// The check of the company file in the backstage: a row per check, the repair button of a failed one, the chip.

#include "views/viewfixture.h"

#include "views/actions.h"

using namespace tuvel;
using namespace tuvel::test;

// One test follows a single fault through its whole course: found by the check, repaired by the
// key its row offers, gone from the next check.
class TestIntegrityViews : public QObject {
    Q_OBJECT

private slots:
    void checksAndRepair();
};

void TestIntegrityViews::checksAndRepair()
{
    ViewCompany c;
    c.user = QStringLiteral("Мария");
    // Written straight to the table, the document brings no accounting period with it, so May 2024
    // is the one month reported below.
    c.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) VALUES ('МО', 'op', '2024-05-01')"));
    // Emptied after the insert, so that the table is empty when the checks run.
    c.db->exec(QStringLiteral("DELETE FROM audit_pending"));
    views::Table t = c.view(QStringLiteral("file.chk"));
    QCOMPARE(t.title, QStringLiteral("Проверка на базата данни"));
    QCOMPARE(t.rows.size(), 11);
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("Има проблеми"));
    QVERIFY(t.chips.first().warn);
    // This points into t, so it must not be read after t is assigned again below; its actionKey is
    // used before that.
    const views::Row &periods = t.rows[5];
    QCOMPARE(texts(periods), (QStringList{"Всеки месец с документи има отчетен период", "1 месец без период"}));
    QCOMPARE(styles(periods), (QStringList{"bold", "danger"}));
    QCOMPARE(periods.action, QStringLiteral("Поправи"));
    QCOMPARE(periods.actionKey, QStringLiteral("repair:periods"));
    QCOMPARE(periods.confirm.title, QStringLiteral("Поправка на целостта"));
    QCOMPARE(t.rows[0].cells.size(), 3);
    QCOMPARE(t.rows[0].cells[1].style, QStringLiteral("ok"));

    bool ok = false;
    QCOMPARE(views::runAction(c.context(periods.actionKey), periods.actionKey, &ok),
             QStringLiteral("Поправено. Проверката е пусната отново."));
    QVERIFY(ok);
    t = c.view(QStringLiteral("file.chk"));
    QCOMPARE(t.chips.first().text, QStringLiteral("Без проблеми ✓"));
    QVERIFY(!t.chips.first().warn);
    // ok is still true from the repair, so the call itself has to set it to false for an unknown
    // check.
    QCOMPARE(views::runAction(c.context(QStringLiteral("x")), QStringLiteral("repair:x"), &ok),
             QStringLiteral("За тази проверка няма автоматична поправка."));
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(TestIntegrityViews)

#include "tst_integrityviews.moc"
