/*
 * Tests the SAF-T page of a month and the page that matches accounts to SAF-T codes, by comparing
 * the buttons, chips and rows of the built tables. Both tests make books of their own and then
 * change them through SQL or the services; a table is a snapshot, so it is built again after a
 * change.
 */
#include "services/saftfixture.h"

#include "services/declarations.h"
#include "testsupport.h"
#include "views/viewfixture.h"
#include "views/saftviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

views::Context context(const SaftBooks &b)
{
    // The fields go by position: after the database and the name come an empty search text, the
    // first day of the period, today, then an empty parameter and an empty range. With no range
    // the page takes the month of 01.03.2026.
    return views::Context{b.d(), QStringLiteral("Иван Петров"), {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
}

} // namespace

class TestSaftViews : public QObject {
    Q_OBJECT

private slots:
    void saftPage();
    void accountsPage();
};

void TestSaftViews::saftPage()
{
    SaftBooks b;
    b.month();
    views::Table t = views::saftView(context(b));
    QCOMPARE(t.title, QStringLiteral("SAF-T за 03.2026"));
    QCOMPARE(buttonKeys(t), (QStringList{"form:saftset:0", "go:file.sfa", "ui:saftFile:2026-3*"}));
    QCOMPARE(t.chips.first().text, QStringLiteral("Готов за създаване ✓"));
    const QString month = QStringLiteral("FROM entries e JOIN documents d ON d.id = e.document_id WHERE d.status = "
                                         "'posted' AND d.doc_date BETWEEN '2026-03-01' AND '2026-03-31'");
    // A row of entries holds a debit and a credit account, so it counts as two lines here, while
    // its amount enters the turnover once.
    QCOMPARE(t.rows.at(4).cells.at(1).text,
             QStringLiteral("10 документа · %1 реда · оборот %2 EUR")
                 .arg(2 * b.sql(QStringLiteral("SELECT COUNT(*) ") + month))
                 .arg(Money{b.sql(QStringLiteral("SELECT SUM(e.amount_cents) ") + month)}.toString()));
    QVERIFY(std::none_of(t.rows.cbegin(), t.rows.cend(),
                         [](const views::Row &r) { return r.cells.first().text == QStringLiteral("Последен създаден файл"); }));

    // One blocking problem and the review warning, in the list's order; the month checks have no button.
    b.db->exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = '602'"));
    b.saft().setAccountsReviewed(false);
    const DeclarationService log(b.d(), QStringLiteral("Иван Петров"));
    // Two files logged for one month keep two log rows, and the page must name the later one,
    // b.xml.
    QCOMPARE(log.logFile(QStringLiteral("SAFTM"), 2026, 3, QStringLiteral("a.xml"), 1).error, QString());
    QCOMPARE(log.logFile(QStringLiteral("SAFTM"), 2026, 3, QStringLiteral("b.xml"), 1).error, QString());
    QCOMPARE(b.sql(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'SAFTM' AND year = 2026 AND month = 3")), 2);
    QVERIFY(log.lastFile(QStringLiteral("SAFTM"), 2026, 3).has_value());
    t = views::saftView(context(b));
    // The unmapped account takes the file button away. The missing review is listed too but is no
    // blocker, so the chip counts 1 and not 2.
    QCOMPARE(buttonKeys(t), (QStringList{"form:saftset:0", "go:file.sfa"}));
    QCOMPARE(t.chips.first().text, QStringLiteral("1 пречка"));
    QVERIFY(t.chips.first().warn);
    QStringList rows;
    // Texts are cut to 24 characters, so an expected text below may stop in mid-sentence, as
    // "Сметките не са сверени с" does.
    for (const views::Row &r : t.rows)
        rows << r.cells.first().text.left(24) + QLatin1Char('|') + r.cells.last().text + QLatin1Char('|') + r.actionKey;
    QVERIFY2(rows.at(7).startsWith(QStringLiteral("Последен създаден файл|")), qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(t.rows.at(7).cells.at(1).text.startsWith(QStringLiteral("b.xml · ")));
    QCOMPARE(rows.mid(8), (QStringList{"За оправяне|За оправяне|", "Сметка 602 „Разходи 602“|Спира файла|form:saftacc:602",
                                       "Сметките не са сверени с|За преглед|go:file.sfa"}));
}

void TestSaftViews::accountsPage()
{
    SaftBooks b;
    b.db->exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = '602'"));
    b.saft().setAccountsReviewed(false);
    views::Table t = views::saftAccountsView(context(b));
    QCOMPARE(buttonKeys(t), (QStringList{"go:file.sf", "saft:reviewed*"}));
    QMap<QString, QString> state;
    for (const views::Row &r : t.rows) {
        QCOMPARE(r.rowKey, QStringLiteral("saftacc:") + r.cells.first().text);
        state.insert(r.cells.first().text, r.cells.at(2).text + QLatin1Char('|') + r.cells.at(4).text + QLatin1Char('|') +
                                               r.cells.at(4).style);
    }
    // 602 has lost its row in saft_accounts, so its code cell is empty; 611 is matched by its own
    // code.
    QCOMPARE(state.value(QStringLiteral("602")), QStringLiteral("|Няма съответствие|danger"));
    QCOMPARE(state.value(QStringLiteral("611")), QStringLiteral("611|По кода|muted"));
    QVERIFY(!state.contains(QStringLiteral("70")));
    QVERIFY(!state.contains(QStringLiteral("709")));
    b.saft().mapAccount(QStringLiteral("602"), QStringLiteral("60201"));
    b.saft().setAccountsReviewed(true);
    t = views::saftAccountsView(context(b));
    // Recording the review removes its button; 602, mapped by hand to 60201, now reads as chosen
    // and not as matched by code.
    QCOMPARE(buttonKeys(t), QStringList{"go:file.sf"});
    QCOMPARE(t.chips.first().text, QStringLiteral("Прегледано ✓"));
    for (const views::Row &r : t.rows) {
        if (r.cells.first().text == QLatin1String("602"))
            QCOMPARE(r.cells.at(4).text, QStringLiteral("Избрана"));
    }
}

QTEST_GUILESS_MAIN(TestSaftViews)
#include "tst_saftviews.moc"
