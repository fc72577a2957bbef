#include "services/saftfixture.h"

#include "services/declarations.h"
#include "testsupport.h"
#include "views/stateviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

views::Context context(const SaftBooks &b)
{
    return views::Context{b.d(), QStringLiteral("Иван Петров"), {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
}

QStringList buttons(const views::Table &t)
{
    QStringList out;
    for (const views::HeaderButton &b : t.buttons)
        out << b.key + (b.primary ? QStringLiteral("*") : QString());
    return out;
}

} // namespace

class TestStateViews : public QObject {
    Q_OBJECT

private slots:
    void saftPage();
    void accountsPage();
    void biPage();
    void migrationPage();
};

void TestStateViews::saftPage()
{
    SaftBooks b;
    b.month();
    views::Table t = views::saftView(context(b));
    QCOMPARE(t.title, QStringLiteral("SAF-T за 03.2026"));
    QCOMPARE(buttons(t), (QStringList{"form:saftset:0", "go:file.sfa", "ui:declFile:saft:2026-3*"}));
    QCOMPARE(t.chips.first().text, QStringLiteral("Готов за създаване ✓"));
    const QString month = QStringLiteral("FROM entries e JOIN documents d ON d.id = e.document_id WHERE d.status = "
                                         "'posted' AND d.doc_date BETWEEN '2026-03-01' AND '2026-03-31'");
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
    QCOMPARE(log.logFile(QStringLiteral("SAFTM"), 2026, 3, QStringLiteral("a.xml"), 1).error, QString());
    QCOMPARE(log.logFile(QStringLiteral("SAFTM"), 2026, 3, QStringLiteral("b.xml"), 1).error, QString());
    QCOMPARE(b.sql(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'SAFTM' AND year = 2026 AND month = 3")), 2);
    QVERIFY(log.lastFile(QStringLiteral("SAFTM"), 2026, 3).has_value());
    t = views::saftView(context(b));
    QCOMPARE(buttons(t), (QStringList{"form:saftset:0", "go:file.sfa"}));
    QCOMPARE(t.chips.first().text, QStringLiteral("1 пречка"));
    QVERIFY(t.chips.first().warn);
    QStringList rows;
    for (const views::Row &r : t.rows)
        rows << r.cells.first().text.left(24) + QLatin1Char('|') + r.cells.last().text + QLatin1Char('|') + r.actionKey;
    QVERIFY2(rows.at(7).startsWith(QStringLiteral("Последен създаден файл|")), qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(t.rows.at(7).cells.at(1).text.startsWith(QStringLiteral("b.xml · ")));
    QCOMPARE(rows.mid(8), (QStringList{"За оправяне|За оправяне|", "Сметка 602 „Разходи 602“|Спира файла|form:saftacc:602",
                                       "Сметките не са сверени с|За преглед|go:file.sfa"}));
}

void TestStateViews::accountsPage()
{
    SaftBooks b;
    b.db->exec(QStringLiteral("DELETE FROM saft_accounts WHERE account_code = '602'"));
    b.saft().setAccountsReviewed(false);
    views::Table t = views::saftAccountsView(context(b));
    QCOMPARE(buttons(t), (QStringList{"go:file.sf", "saft:reviewed*"}));
    QMap<QString, QString> state;
    for (const views::Row &r : t.rows) {
        QCOMPARE(r.rowKey, QStringLiteral("saftacc:") + r.cells.first().text);
        state.insert(r.cells.first().text, r.cells.at(2).text + QLatin1Char('|') + r.cells.at(4).text + QLatin1Char('|') +
                                               r.cells.at(4).style);
    }
    QCOMPARE(state.value(QStringLiteral("602")), QStringLiteral("|Няма съответствие|danger"));
    QCOMPARE(state.value(QStringLiteral("611")), QStringLiteral("611|По кода|muted"));
    QVERIFY(!state.contains(QStringLiteral("70")));
    QVERIFY(!state.contains(QStringLiteral("709")));
    b.saft().mapAccount(QStringLiteral("602"), QStringLiteral("60201"));
    b.saft().setAccountsReviewed(true);
    t = views::saftAccountsView(context(b));
    QCOMPARE(buttons(t), QStringList{"go:file.sf"});
    QCOMPARE(t.chips.first().text, QStringLiteral("Прегледано ✓"));
    for (const views::Row &r : t.rows) {
        if (r.cells.first().text == QLatin1String("602"))
            QCOMPARE(r.cells.at(4).text, QStringLiteral("Избрана"));
    }
}

// The BI views in their fixed order with their current row counts.
void TestStateViews::biPage()
{
    TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO partners (name, role) VALUES ('Алфа', 'Клиент'), ('Бета', 'Доставчик')"));
    const views::Table t = views::biView(views::Context{*c.db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false});
    QCOMPARE(buttons(t), (QStringList{"go:file.mig", "ui:declFile:bi:0*"}));
    QList<QStringList> rows;
    for (const views::Row &r : t.rows) {
        QCOMPARE(r.kind, QStringLiteral("row"));
        QCOMPARE(r.cells.first().style, QStringLiteral("mono bold"));
        rows << QStringList{r.cells.at(0).text, r.cells.at(2).text};
    }
    QCOMPARE(rows, (QList<QStringList>{{"bi_ledger", "0"}, {"bi_account_months", "0"}, {"bi_documents", "0"},
                                        {"bi_partners", "2"}, {"bi_invoice_lines", "0"}}));
    QCOMPARE(t.rows.at(3).cells.at(1).text, QStringLiteral("Контрагентите"));
}

// Every holding of a new company is 0; group accounts are not counted; the year is the current period's.
void TestStateViews::migrationPage()
{
    TempCompany c;
    const views::Context ctx{*c.db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    const auto steps = [&] {
        QList<QStringList> out;
        for (const views::Row &r : views::migrationView(ctx).rows) {
            QStringList cells;
            for (const views::Cell &cell : r.cells)
                cells << cell.text;
            out << (r.kind == QLatin1String("section") ? cells : cells << r.action << r.actionKey);
        }
        return out;
    };
    QList<QStringList> rows = steps();
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows.at(0), QStringList{"От таблици (CSV или Excel)"});
    QCOMPARE(rows.at(1).mid(2), (QStringList{"0 сметки", "Импорт", "ui:importChart"}));
    QCOMPARE(rows.at(2).mid(2), (QStringList{"0 контрагента", "Импорт", "ui:importFile:partners"}));
    QCOMPARE(rows.at(3).mid(2), (QStringList{"0 в каталога", "Импорт", "ui:importFile:items"}));
    QCOMPARE(rows.at(4).mid(2), (QStringList{"0 реда за 2026 г.", "Отвори", "go:nom.o"}));
    QCOMPARE(rows.at(5).mid(2), (QStringList{"0 документа", "Импорт", "ui:importEntries"}));
    QCOMPARE(rows.at(6), QStringList{"Файл за обмен (JSON)"});
    QCOMPARE(rows.at(7), (QStringList{"Запис на данните за 2026 г.",
                                      "сметки, контрагенти, стоки и услуги, документи със статиите им", "", "Запиши",
                                      "ui:declFile:exchange:2026"}));
    QCOMPARE(rows.at(8).mid(3), (QStringList{"Импорт", "ui:importFile:exchange"}));

    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group'), "
                              "('411', 'Клиенти', 'active'), ('501', 'Каса', 'active')"));
    c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES "
                              "('501', 2026, 100), ('411', 2025, 200)"));
    rows = steps();
    QCOMPARE(rows.at(1).at(2), QStringLiteral("2 сметки"));
    QCOMPARE(rows.at(4).at(2), QStringLiteral("1 ред за 2026 г."));
}

QTEST_GUILESS_MAIN(TestStateViews)
#include "tst_stateviews.moc"
