/*
 * Checks the tables that biView and migrationView build from a temporary company database. Each
 * test fills a views::Context with the period from 1 to 15 March 2026, calls the view and compares
 * cell texts, styles and action keys with literals. biPage inserts its partners first and builds
 * the table once. migrationPage builds its page twice, before and after its inserts, so the second
 * set of counts has to come from the database.
 */
#include "testsupport.h"
#include "views/viewfixture.h"
#include "views/exchangeviews.h"

using namespace tuvel;
using namespace tuvel::test;

class TestExchangeViews : public QObject {
    Q_OBJECT

private slots:
    void biPage();
    void migrationPage();
};

// The BI views in their fixed order with their current row counts.
void TestExchangeViews::biPage()
{
    TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO partners (name, role) VALUES ('Алфа', 'Клиент'), ('Бета', 'Доставчик')"));
    const views::Table t = views::biView(views::Context{*c.db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false});
    QCOMPARE(buttonKeys(t), (QStringList{"go:file.mig", "ui:biFile*"}));
    QList<QStringList> rows;
    for (const views::Row &r : t.rows) {
        QCOMPARE(r.kind, QStringLiteral("row"));
        QCOMPARE(r.cells.first().style, QStringLiteral("mono bold"));
        rows << QStringList{r.cells.at(0).text, r.cells.at(2).text};
    }
    QCOMPARE(rows, (QList<QStringList>{{"bi_ledger", "0"}, {"bi_account_months", "0"}, {"bi_documents", "0"},
                                        {"bi_partners", "2"}, {"bi_invoice_lines", "0"}}));
    // The loop above copies cells 0 and 2 only, so the caption in cell 1 is checked here, for the
    // bi_partners row alone.
    QCOMPARE(t.rows.at(3).cells.at(1).text, QStringLiteral("Контрагентите"));
}

// Every holding of a new company is 0; group accounts are not counted; the year is the current period's.
void TestExchangeViews::migrationPage()
{
    TempCompany c;
    const views::Context ctx{*c.db, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, {}, false};
    // Builds the page anew on each call, so the same lambda serves before and after the inserts. A
    // section row yields just its cell texts; another row gets its action caption and key
    // appended, which puts them at indexes 3 and 4 behind three cells.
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
    // mid(2) drops the first two cells, leaving the count, the action caption and the action key.
    QCOMPARE(rows.at(1).mid(2), (QStringList{"0 сметки", "Импорт", "ui:importChart"}));
    QCOMPARE(rows.at(2).mid(2), (QStringList{"0 контрагента", "Импорт", "ui:importFile:partners"}));
    QCOMPARE(rows.at(3).mid(2), (QStringList{"0 в каталога", "Импорт", "ui:importFile:items"}));
    QCOMPARE(rows.at(4).mid(2), (QStringList{"0 реда за 2026 г.", "Отвори", "go:nom.o"}));
    QCOMPARE(rows.at(5).mid(2), (QStringList{"0 документа", "Импорт", "ui:importEntries"}));
    QCOMPARE(rows.at(6), QStringList{"Файл за обмен (JSON)"});
    QCOMPARE(rows.at(7), (QStringList{"Запис на данните за 2026 г.",
                                      "сметки, контрагенти, стоки и услуги, документи със статиите им", "", "Запиши",
                                      "ui:exchangeFile:2026"}));
    // The count cell is skipped here too, so just the caption and the key are compared.
    QCOMPARE(rows.at(8).mid(3), (QStringList{"Импорт", "ui:importFile:exchange"}));

    // Three accounts go in, but '4' is a group, so the page has to say 2.
    c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('4', 'Разчети', 'group'), "
                              "('411', 'Клиенти', 'active'), ('501', 'Каса', 'active')"));
    // One balance per year: 501 falls in 2026 and is counted, 411 belongs to 2025 and is not. The
    // count of 1 also switches the text from "реда" to the singular "ред".
    c.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) VALUES "
                              "('501', 2026, 100), ('411', 2025, 200)"));
    rows = steps();
    QCOMPARE(rows.at(1).at(2), QStringLiteral("2 сметки"));
    QCOMPARE(rows.at(4).at(2), QStringLiteral("1 ред за 2026 г."));
}

// Runs with a QCoreApplication only, so the views called here must not need fonts or windows.
QTEST_GUILESS_MAIN(TestExchangeViews)
#include "tst_exchangeviews.moc"
