/*
 * Checks the sales and purchase views (invoice lists, open items, ageing, late interest,
 * accountable persons, payment terms) and the PDF letters made from the same books. A test posts
 * documents into fresh books, builds a view by its key with a context fixed in March 2026, and
 * compares the cells as shown text. Amounts go in as cents and come out formatted, so 123456 is
 * expected as 1 234,56. Letters are written into the folder of the books and read back with
 * pdftotext; where that tool is missing, the test is skipped only after the checks that need no
 * PDF text.
 */
#include "services/ledgerfixture.h"
#include "viewfixture.h"

#include "services/closing.h"
#include "services/documents.h"
#include "services/settlements.h"
#include "services/settingvalues.h"
#include "views/letters.h"
#include "views/salesviews.h"
#include "toolrun.h"

#include <QProcess>
#include <QStandardPaths>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Fixed, because lateness is counted from it: an invoice due on 01.12.2025 is 104 days late on
// this day. Moving it changes the expected columns, day counts and interest below.
const QDate Today(2026, 3, 15);

// Books with two partners ready. The members are initialised after the LedgerBooks base, whose
// database the partners are written to. The "&" in the second name shows that names reach tables
// and letters unchanged.
struct SalesBooks : LedgerBooks {
    qint64 alfa = partner(QStringLiteral("Алфа"));
    qint64 beta = partner(QStringLiteral("Бета & Co"));

    views::Context context(const QString &param = {}) const
    {
        // The parameter is the sixth field, after today; the empty dates behind it mean that no
        // range is chosen, so the period is March 2026.
        return views::Context{*db, {}, {}, QDate(2026, 3, 1), Today, param, {}, {}, false};
    }
    views::Table view(const QString &key, const QString &param = {}) const
    {
        // The builder is called at once, so the key must be a known one: for an unknown key
        // salesBuilder gives an empty builder, as registered() checks.
        return views::salesBuilder(key)(context(param));
    }

    // Pays an open item of a client through the bank: Дт 503 Кт 411 for the whole sum, all of it
    // settled against the item with this key. The date is 01.03.2026 whatever the invoice's date,
    // and the accounts suit receivables only.
    void payBy(qint64 partnerId, const QString &key, qint64 cents)
    {
        SettlementInput in;
        in.key = key;
        in.amount = Money{cents};
        payment(QDate(2026, 3, 1), {line(QStringLiteral("503"), QStringLiteral("411"), cents, partnerId)}, {in});
    }
};

// The text of a PDF, its no-break spaces read as spaces.
QString pdfWords(const QString &path)
{
    // Amounts are printed with a no-break space between the thousands, so a search for "1 500,00"
    // typed with a plain space would miss them.
    return tuvel::test::pdfText(path).replace(QChar(0x00A0), QLatin1Char(' '));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test it is named after, which then runs once for each row, with new books each time.
class TestSalesViews : public QObject {
    Q_OBJECT

private slots:
    void registered();
    void invoiceLists_data();
    void invoiceLists();
    void searchOfAnotherPeriod_data();
    void searchOfAnotherPeriod();
    void receivables();
    void payables();
    void ageingAndPartner();
    void interest();
    void accountable();
    void accountableStorno_data();
    void accountableStorno();
    void letters();
    void lettersInCurrency();
    void confirmationAsOf();
    void confirmationWithLaterDocuments_data();
    void confirmationWithLaterDocuments();
    void confirmationOfAYearNotCarried_data();
    void confirmationOfAYearNotCarried();
    void paymentTerms();
};

void TestSalesViews::registered()
{
    ViewCompany c;
    QCOMPARE(c.view(QStringLiteral("sales.inv")).title, QStringLiteral("Издадени фактури"));
    QCOMPARE(c.view(QStringLiteral("buy.inv")).title, QStringLiteral("Фактури от доставчици"));
    QCOMPARE(c.view(QStringLiteral("sales.rec")).title, QStringLiteral("Вземания от клиенти"));
    QCOMPARE(c.view(QStringLiteral("buy.pay")).title, QStringLiteral("Задължения и предстоящи плащания"));
    QCOMPARE(c.view(QStringLiteral("sales.age")).title, QStringLiteral("Вземания по клиенти"));
    QCOMPARE(c.view(QStringLiteral("buy.age")).title, QStringLiteral("Задължения по доставчици"));
    // Without interest.late_rate and interest.day_basis the page still opens and says what is
    // lacking; interest() puts both in and gets the figures.
    QCOMPARE(c.view(QStringLiteral("sales.int")).subtitle, QStringLiteral("липсва параметър"));
    // An unknown key gives a builder that tests as false, not a table with an error.
    QVERIFY(!views::salesBuilder(QStringLiteral("sales.nope")));
    QVERIFY(views::viewKeys().contains(QStringLiteral("buy.pay")));
}

// An empty date pair stands for no chosen range, which leaves the month of the context. The
// expected totals are sums of the invoices listed in the comment below: for March sales 1 000 + 1
// 200 = 2 200,00 base and 200 + 240 = 440,00 VAT.
void TestSalesViews::invoiceLists_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("totals"); // base, VAT, total

    // Sales: 02.02 500 + 100; 05.03 1 000 + 200; 20.03 1 200 + 240; 01.04 300 + 60. Purchases: 10.03 400 + 80,
    // 02.04 700 + 140.
    QTest::newRow("sales of the month") << "sales.inv" << QDate() << QDate() << ""
                                        << "период 03.2026" << QStringList{"05.03.2026", "20.03.2026"}
                                        << QStringList{"2\u00a0200,00", "440,00", "2\u00a0640,00"};
    QTest::newRow("purchases of the month") << "buy.inv" << QDate() << QDate() << ""
                                            << "период 03.2026" << QStringList{"10.03.2026"}
                                            << QStringList{"400,00", "80,00", "480,00"};
    // The chosen range replaces the month in both the rows and the totals: 500 + 1 000 + 1 200 = 2
    // 700,00. The subtitle drops the month name form and gives the two days.
    QTest::newRow("an earlier range") << "sales.inv" << QDate(2026, 2, 1) << QDate(2026, 3, 31) << ""
                                      << "период 01.02\u201331.03.2026"
                                      << QStringList{"02.02.2026", "05.03.2026", "20.03.2026"}
                                      << QStringList{"2\u00a0700,00", "540,00", "3\u00a0240,00"};
    // The search is matched against the date too, so "02.2026" keeps 02.02.2026 and drops the
    // March invoices of the same range, from the total as well.
    QTest::newRow("an earlier month by its date") << "sales.inv" << QDate(2026, 1, 1) << QDate(2026, 3, 31) << "02.2026"
                                                  << "период 01.01\u201331.03.2026" << QStringList{"02.02.2026"}
                                                  << QStringList{"500,00", "100,00", "600,00"};
}

// A list of a period shows and totals that period's invoices only; an earlier range can be chosen.
void TestSalesViews::invoiceLists()
{
    QFETCH(QString, key);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, search);
    SalesBooks b;
    // The invoices lie on both sides of March and go to both partners, and sales and purchases are
    // mixed, so a list that ignored the period or the kind of document would show wrong dates and
    // totals.
    b.sale(b.alfa, QDate(2026, 2, 2), 50000, 10000);
    b.sale(b.alfa, QDate(2026, 3, 5), 100000, 20000);
    b.sale(b.beta, QDate(2026, 3, 20), 120000, 24000);
    b.sale(b.beta, QDate(2026, 4, 1), 30000, 6000);
    b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 10), 40000, 8000);
    b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 4, 2), 70000, 14000);

    // Built by hand and not by context(), which has no place for a search text or a range.
    const views::Context ctx{*b.db, {}, search, QDate(2026, 3, 1), Today, {}, from, to, false};
    const views::Table t = views::salesBuilder(key)(ctx);
    QTEST(t.subtitle, "subtitle");
    QStringList dates;
    for (const views::Row &r : t.rows)
        if (r.kind != QLatin1String("total"))
            dates << r.cells.first().text;
    QTEST(dates, "dates");
    const views::Row &total = t.rows.last();
    QCOMPARE(total.kind, QStringLiteral("total"));
    // Base, VAT and total are the three cells before the last one. Counting from the end spares
    // the test from knowing how many columns a list has in front of them.
    const qsizetype base = total.cells.size() - 4;
    QTEST((QStringList{total.cells.at(base).text, total.cells.at(base + 1).text, total.cells.at(base + 2).text}),
          "totals");
}

// The rows differ in where the searched invoices lie: before the period, after it, or nowhere. The
// buttons are expected as the caption, "=" and the key.
void TestSalesViews::searchOfAnotherPeriod_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QStringList>("buttons");
    const QString elsewhere = QStringLiteral("Няма такива фактури за показания период. Търсеното е намерено в друг "
                                             "период: %1.");
    // The offer covers whole months: an invoice of 02.02.2026 gives 01.02.2026 to 28.02.2026, not
    // the single day.
    QTest::newRow("an earlier month") << "sales.inv" << QDate() << QDate() << "02.02.2026"
                                      << elsewhere.arg("02.2026")
                                      << QStringList{"Покажи 02.2026=ui:range:custom:01.02.2026:28.02.2026!"};
    // Two invoices match, of 20.03 and 01.04, so the offer runs from the first day of the earlier
    // month to the last day of the later one. The search is in small letters while the partner's
    // name has a capital, so case must not matter.
    QTest::newRow("later months of a partner")
        << "sales.inv" << QDate(2026, 2, 1) << QDate(2026, 2, 28) << "бета" << elsewhere.arg("01.03–30.04.2026")
        << QStringList{"Покажи 01.03–30.04.2026=ui:range:custom:01.03.2026:30.04.2026!"};
    // The search needs no year: "02.04" finds the purchase of 02.04.2026.
    QTest::newRow("a later purchase") << "buy.inv" << QDate() << QDate() << "02.04" << elsewhere.arg("04.2026")
                                      << QStringList{"Покажи 04.2026=ui:range:custom:01.04.2026:30.04.2026!"};
    // With no match in any period there is nothing to offer, so the text is a different one and
    // there is no button.
    QTest::newRow("nowhere") << "sales.inv" << QDate() << QDate() << "Гама"
                             << "Няма фактури, които отговарят на търсенето." << QStringList{};
}

// A search that finds nothing in the shown period but finds invoices of another says so and offers their months.
void TestSalesViews::searchOfAnotherPeriod()
{
    QFETCH(QString, key);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, search);
    SalesBooks b;
    b.sale(b.alfa, QDate(2026, 2, 2), 50000, 10000);
    b.sale(b.alfa, QDate(2026, 3, 5), 100000, 20000);
    b.sale(b.beta, QDate(2026, 3, 20), 120000, 24000);
    b.sale(b.beta, QDate(2026, 4, 1), 30000, 6000);
    // The only purchase is in April, so the purchase list of March is empty.
    b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 4, 2), 70000, 14000);

    const views::Context ctx{*b.db, {}, search, QDate(2026, 3, 1), Today, {}, from, to, false};
    const views::Table t = views::salesBuilder(key)(ctx);
    // Nothing found means no total row either; a row of zeros would keep the empty text from being
    // the whole answer.
    QVERIFY(t.rows.isEmpty());
    QTEST(t.emptyText, "empty");
    QTEST(buttons(t), "buttons");
}

void TestSalesViews::receivables()
{
    SalesBooks b;
    // 100.00 due 13 February (30 days late), 50.00 without a due date.
    const QString late = LedgerBooks::docKey(b.sale(b.alfa, QDate(2026, 1, 20), 10000, 0, QDate(2026, 2, 13)));
    const QString march = LedgerBooks::docKey(b.sale(b.beta, QDate(2026, 3, 2), 5000, 0));
    // Part of the first invoice is paid, so the views must show the rest, 100,00 − 25,00 = 75,00,
    // and not the invoiced amount.
    b.payBy(b.alfa, late, 2500);
    const views::Table t = b.view(QStringLiteral("sales.rec"));
    // Without a kind rowsOf gives the plain rows; totals and section headings are asked for by
    // their kind.
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.size(), 2);
    // Cell 4 is for what is not overdue and the cells after it for growing lateness. From 13
    // February to 15 March are 30 days, which still belong to the first overdue column, cell 5;
    // the last cell repeats the item's total.
    QCOMPARE(rows[0].mid(4), (QStringList{QString(), QStringLiteral("75,00"), QString(), QString(), QString(),
                                          QStringLiteral("75,00")}));
    // An invoice with no due date counts as not overdue.
    QCOMPARE(rows[1].mid(4, 2), (QStringList{QStringLiteral("50,00"), QString()}));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first().last(), QStringLiteral("125,00"));
    QCOMPARE(t.chips.size(), 1);
    // The chip compares the list with the ledger: 411 holds 150,00 − 25,00 = 125,00, the same as
    // the total, hence the tick and no warning.
    QCOMPARE(t.chips[0].text, QStringLiteral("Сметка 411: 125,00 \u2713"));
    QVERIFY(!t.chips[0].warn);

    const views::Table inv = b.view(QStringLiteral("sales.inv"));
    QCOMPARE(rowsOf(inv).size(), 1); // the January invoice is before the period
    QCOMPARE(rowsOf(inv, QStringLiteral("total")).first()[6], QStringLiteral("50,00"));

    // A paid invoice's status is coloured as paid.
    b.payBy(b.beta, march, 5000);
    // The view is built again, since the earlier table does not follow the payment.
    const views::Table paid = b.view(QStringLiteral("sales.inv"));
    QCOMPARE(paid.rows.first().cells.last().text, QStringLiteral("Платена"));
    QCOMPARE(paid.rows.first().cells.last().style, QStringLiteral("ok"));
}

// Checks the order of the payments due, the words for the days left or passed, and what a row
// offers before and after a payment order exists.
void TestSalesViews::payables()
{
    SalesBooks b;
    b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.alfa, QDate(2026, 3, 1), 4000, 0, Today.addDays(7));
    b.invoice(QStringLiteral("ФП"), DocKind::Buy, b.beta, QDate(2026, 3, 2), 6000, 0, Today.addDays(-3));
    const views::Table t = b.view(QStringLiteral("buy.pay"));
    // Two invoices and the total row.
    QCOMPARE(t.rows.size(), 3);
    // The overdue invoice comes first although it was entered second; its due day is three days
    // before today.
    QCOMPARE(texts(t.rows[0])[4], QStringLiteral("просрочена 3 дни"));
    QCOMPARE(texts(t.rows[1])[4], QStringLiteral("след 7 дни"));
    QCOMPARE(styles(t.rows[1])[4], QStringLiteral("warn"));
    QCOMPARE(t.rows[1].action, QStringLiteral("Нареди"));
    // The unpaid invoices, 40,00 + 60,00, equal the balance of 401.
    QCOMPARE(t.chips[0].text, QStringLiteral("Сметка 401: 100,00 \u2713"));

    // An order waiting for approval offers the approval.
    const qint64 invoiceId = t.rows[0].docId;
    // The setting must already have a row, as an UPDATE adds none. It is set before the order goes
    // in, so that the order is seen as waiting for one level of approval.
    b.db->exec(QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'payments.approval_levels'"));
    // The order is written straight into the table for the full 60,00 of the overdue invoice, and
    // its id is kept because the row's action must carry it.
    const qint64 order = b.db->exec(QStringLiteral("INSERT INTO payment_orders (invoice_doc_id, amount_cents, created_by) "
                                                   "VALUES (?, 6000, 'ana')"),
                                    {invoiceId})
                             .lastInsertId()
                             .toLongLong();
    const views::Table ordered = b.view(QStringLiteral("buy.pay"));
    QCOMPARE(texts(ordered.rows[0])[6], QStringLiteral("Наредена · чака одобрение"));
    // The key names the payment order, not the invoice, which is what the first column of rows is
    // about.
    QCOMPARE(ordered.rows[0].actionKey, QStringLiteral("payorder:approve:%1").arg(order));
}

// Checks the ageing of all partners against their credit limits, then the page of one partner,
// which is the same view with the partner's id as its parameter.
void TestSalesViews::ageingAndPartner()
{
    SalesBooks b;
    // Due on 01.12.2025 and so 104 days late, this falls in the last ageing column; the next one,
    // due on 31.03, is not late yet; Beta's is 42 days late and goes to the second overdue column.
    b.sale(b.alfa, QDate(2025, 11, 1), 20000, 0, QDate(2025, 12, 1));
    b.sale(b.alfa, QDate(2026, 3, 1), 3000, 0, QDate(2026, 3, 31));
    b.sale(b.beta, QDate(2026, 1, 1), 1000, 0, QDate(2026, 2, 1));
    // Alfa may owe 250.00 and owes 230.00; Beta may owe 5.00 and owes 10.00.
    b.db->exec(QStringLiteral("UPDATE partners SET credit_limit_cents = 25000 WHERE id = ?"), {b.alfa});
    b.db->exec(QStringLiteral("UPDATE partners SET credit_limit_cents = 500 WHERE id = ?"), {b.beta});
    const views::Table t = b.view(QStringLiteral("sales.age"));
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.size(), 2);
    // Name, number of open invoices, five ageing columns and the total: 30,00 not due and 200,00
    // long overdue make 230,00.
    QCOMPARE(rows[0].mid(0, 8), (QStringList{QStringLiteral("Алфа"), QStringLiteral("2"), QStringLiteral("30,00"),
                                             QString(), QString(), QString(), QStringLiteral("200,00"),
                                             QStringLiteral("230,00")}));
    QCOMPARE(rows[1][4], QStringLiteral("10,00"));
    // The limit and what is left of it: 250,00 − 230,00 = 20,00.
    QCOMPARE(rows[0].mid(8), (QStringList{QStringLiteral("250,00"), QStringLiteral("20,00")}));
    // Past the limit the rest goes below zero, 5,00 − 10,00, and is written with the minus sign
    // U+2212, not a hyphen; the cell is then marked as a danger.
    QCOMPARE(rows[1].mid(8), (QStringList{QStringLiteral("5,00"), QStringLiteral("\u22125,00")}));
    QCOMPARE(t.rows[1].cells[9].style, QStringLiteral("right danger"));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first()[7], QStringLiteral("240,00"));
    // The link is the view's key with the partner's id, which the next lines open.
    QCOMPARE(t.rows[0].link, QStringLiteral("sales.age:%1").arg(b.alfa));

    const views::Table p = b.view(QStringLiteral("sales.age"), QString::number(b.alfa));
    QCOMPARE(p.title, QStringLiteral("Алфа"));
    QCOMPARE(rowsOf(p).size(), 2);
    // The oldest debt comes first, and its lateness is given in days.
    QCOMPARE(rowsOf(p)[0][3], QStringLiteral("104 дни"));
    // An overdue invoice offers a claim for that document.
    QVERIFY(p.rows[0].actionKey.startsWith(QStringLiteral("form:claim:doc:")));
    QCOMPARE(rowsOf(p, QStringLiteral("total")).first()[6], QStringLiteral("230,00"));
}

void TestSalesViews::interest()
{
    SalesBooks b;
    // Both values carry a date from which they are valid, here before the first day of interest,
    // so one rate holds for the whole time.
    b.db->exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                              "('interest.late_rate', '2026-01-01', '10.5'), ('interest.day_basis', '2026-01-01', '365')"));
    // 1,000.00 from 1 to 15 March: 15 days at 10.5 % = 4.315… EUR; 500.00 for 5 days = 0.719… EUR.
    b.sale(b.alfa, QDate(2026, 1, 1), 100000, 0, QDate(2026, 2, 28));
    // Interest starts on the day after the due date, so 11 to 15 March make 5 days: 500,00 × 10,5
    // % × 5 / 365 = 0,719, shown as 0,72.
    b.sale(b.beta, QDate(2026, 1, 1), 50000, 0, QDate(2026, 3, 10));
    const views::Table t = b.view(QStringLiteral("sales.int"));
    QCOMPARE(t.subtitle, QStringLiteral("към 15.03.2026 · 10,5 % годишно · 365 дни в годината"));
    QCOMPARE(rowsOf(t, QStringLiteral("section")),
             (QList<QStringList>{{QStringLiteral("Алфа · 4,32 EUR")}, {QStringLiteral("Бета & Co · 0,72 EUR")}}));
    // The form is opened for the partner, so the action sits on the section heading and not on an
    // invoice.
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("form:interest:%1").arg(b.alfa));
    // The total adds the rounded sums, 4,32 + 0,72 = 5,04. Adding first and rounding after would
    // give 4,315 + 0,719 = 5,03, and the page would not add up.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first()[5], QStringLiteral("5,04"));
}

// Checks what an employee got on account 422, what was accounted for and what is still owed, and
// the list of expense reports below it.
void TestSalesViews::accountable()
{
    SalesBooks b;
    const qint64 maria = b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) "
                                                   "VALUES ('Мария', '2025-01-01', 100000)"))
                             .lastInsertId()
                             .toLongLong();
    // A debit of 422 is money handed out and a credit is money accounted for. The employee is set
    // on the line itself, and that is how the amount finds its person.
    EntryLine advance = LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 30000);
    advance.employeeId = maria;
    EntryLine report = LedgerBooks::line(QStringLiteral("602"), QStringLiteral("422"), 21050);
    report.employeeId = maria;
    b.document(QDate(2026, 3, 2), {advance});
    b.document(QDate(2026, 3, 5), {report}, 0, true, QStringLiteral("АО"));
    // This line has no employee, and the next document is a draft without one. Neither may add to
    // Мария's 300,00 or give a row of its own.
    b.document(QDate(2026, 3, 20), {LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 999)});
    b.document(QDate(2026, 3, 6), {LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 500)}, 0, false);
    // The expense reports of the month only, drafts among them; one of the next month is left out.
    b.document(QDate(2026, 3, 31), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("422"), 1200)}, 0, false,
               QStringLiteral("АО"));
    b.document(QDate(2026, 4, 1), {LedgerBooks::line(QStringLiteral("602"), QStringLiteral("422"), 700)}, 0, false,
               QStringLiteral("АО"));

    // The draft of 31.03 is expected although today is 15.03: the list runs to the end of the
    // period and not to today.
    const views::Table t = views::accountableView(b.context());
    const QList<QStringList> rows = rowsOf(t);
    // One person and two expense reports, one posted and one a draft.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].last(), QStringLiteral("осчетоводен"));
    QCOMPARE(rows[2][3], QStringLiteral("12,00"));
    QCOMPARE(rows[2].last(), QStringLiteral("чернова"));
    // Received 300,00, accounted for 210,50, so 300,00 − 210,50 = 89,50 is still to be reported or
    // returned. The drafts change none of this.
    QCOMPARE(rows[0], (QStringList{QStringLiteral("Мария"), QString(), QStringLiteral("300,00"),
                                   QStringLiteral("210,50"), QStringLiteral("89,50"),
                                   QStringLiteral("дължи отчет или връщане")}));
    // Only the ends of the text are checked, as the document's number stands between them.
    QVERIFY2(rows[1][0].startsWith(QStringLiteral("АО ")) && rows[1][0].endsWith(QStringLiteral(" · Мария")),
             qPrintable(rows[1][0]));
    QCOMPARE(rows[1][3], QStringLiteral("210,50"));
    QCOMPARE(rowsOf(t, QStringLiteral("section")).size(), 1);
}

// Four cases: either document stornoed, in either of the two ways. The expected person depends
// only on which document was stornoed, so both ways must give the same figures.
void TestSalesViews::accountableStorno_data()
{
    QTest::addColumn<bool>("reverse"); // the storno by reverse entry rather than red
    QTest::addColumn<bool>("report");  // the expense report stornoed rather than the advance, which is alone
    QTest::addColumn<QStringList>("person");
    QTest::addColumn<QString>("state"); // of the expense report in the period's list

    // Advance 500,00 (Дт 422 Кт 501) on 02.03, expense report 300,00 (Дт 602 Кт 422) on 05.03, stornoed on 10.03:
    // 500,00 received and nothing accounted for. The advance alone stornoed: nothing received, nothing owed.
    const QStringList owes{QStringLiteral("Мария"), QString(), QStringLiteral("500,00"), QStringLiteral("0,00"),
                           QStringLiteral("500,00"), QStringLiteral("дължи отчет или връщане")};
    // The person keeps a row even when the storno leaves nothing received and nothing owed.
    const QStringList none{QStringLiteral("Мария"), QString(), QStringLiteral("0,00"), QStringLiteral("0,00"),
                           QStringLiteral("0,00"), QStringLiteral("отчетено")};
    QTest::newRow("report, red storno") << false << true << owes << "сторниран";
    QTest::newRow("report, reverse entry") << true << true << owes << "сторниран";
    // No expense report exists here, so the state is left empty and is not compared.
    QTest::newRow("advance, red storno") << false << false << none << "";
    QTest::newRow("advance, reverse entry") << true << false << none << "";
}

// A storno takes back what its document received or accounted for, by red storno or by reverse entry alike; the
// stornoed expense report stays in the period's list, marked so.
void TestSalesViews::accountableStorno()
{
    QFETCH(bool, reverse);
    QFETCH(bool, report);
    QFETCH(QStringList, person);
    QFETCH(QString, state);
    SalesBooks b;
    // The setting picks the way of the storno and must be in place before the storno is made.
    setSetting(*b.db, QStringLiteral("storno_reverse"), reverse ? QStringLiteral("1") : QStringLiteral("0"));
    const qint64 maria = b.db->exec(QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) "
                                                   "VALUES ('Мария', '2025-01-01', 100000)"))
                             .lastInsertId()
                             .toLongLong();
    EntryLine advance = LedgerBooks::line(QStringLiteral("422"), QStringLiteral("501"), 50000);
    advance.employeeId = maria;
    EntryLine spent = LedgerBooks::line(QStringLiteral("602"), QStringLiteral("422"), 30000);
    spent.employeeId = maria;
    const qint64 given = b.document(QDate(2026, 3, 2), {advance});
    // Posted only in the cases about the report; otherwise 0, which the storno below does not use,
    // since it then takes the advance.
    const qint64 ao = report ? b.document(QDate(2026, 3, 5), {spent}, 0, true, QStringLiteral("АО")) : 0;
    // The storno has its own date, 10.03, within the same period, so the original and its reversal
    // both count in the figures.
    const OpResult back = DocumentService(*b.db, b.accountant(), PostingAccounts{}).storno(report ? ao : given,
                                                                                          QDate(2026, 3, 10));
    QCOMPARE(back.error, QString());

    const QList<QStringList> rows = rowsOf(views::accountableView(b.context()));
    // The storno document gets no row of its own: a person and a report make 2, a person alone 1.
    QCOMPARE(rows.size(), report ? 2 : 1);
    QCOMPARE(rows[0], person);
    if (report) {
        // The list shows the report's own amount, 300,00, while the person's row above has 0,00
        // accounted for.
        QCOMPARE(rows[1][3], QStringLiteral("300,00"));
        QCOMPARE(rows[1].last(), state);
    }
}

// Writes both kinds of letter for two partners, of whom one is late, and reads them back for
// names, amounts and embedded fonts.
void TestSalesViews::letters()
{
    SalesBooks b;
    // Gives 411 the partner feature, whether or not it has it already. The tests that write
    // balance confirmations do this before they post anything.
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    b.db->exec(QStringLiteral("UPDATE company SET name = 'Тувел ООД', eik = '123456789', representative = 'Иван Петров'"));
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG111', city = 'Пловдив' WHERE id = ?"), {b.beta});
    // Алфа is ten days late on 15.03 and Бета has until 30.04, so both get a confirmation but only
    // Алфа a reminder.
    b.sale(b.alfa, QDate(2026, 3, 1), 12345, 0, QDate(2026, 3, 5));
    b.sale(b.beta, QDate(2026, 3, 2), 67800, 0, QDate(2026, 4, 30));
    const QString confirmations = b.dir.filePath(QStringLiteral("confirmations.pdf"));
    // The result is the number of letters written, not of pages.
    QCOMPARE(views::writeBalanceConfirmations(*b.db, Today, confirmations), 2);
    const QString reminders = b.dir.filePath(QStringLiteral("reminders.pdf"));
    QCOMPARE(views::writePaymentReminders(*b.db, Today, reminders), 1);
    // On its due day, 05.03, the invoice is not late yet. With nobody to remind the result is 0
    // and no file is made.
    QCOMPARE(views::writePaymentReminders(*b.db, QDate(2026, 3, 5), b.dir.filePath(QStringLiteral("none.pdf"))), 0);
    QVERIFY(!QFile::exists(b.dir.filePath(QStringLiteral("none.pdf"))));

    // The counts and the absent file are checked by now; the rest needs the text of the PDF.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfWords(confirmations);
    // pdftotext ends a page with a form feed, so the empty part after the last page is dropped.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 2, qPrintable(text));
    QVERIFY2(pages[0].contains(QStringLiteral("Алфа")) && pages[0].contains(QStringLiteral("123,45")), qPrintable(text));
    QVERIFY(pages[0].contains(QStringLiteral("Вие ни дължите")));
    // The last page is taken and not the second, so a first letter that runs over a page does no
    // harm.
    QVERIFY2(pages.last().contains(QStringLiteral("Бета & Co")) && pages.last().contains(QStringLiteral("678,00")),
             qPrintable(text));
    // The partner's own VAT number, set above, belongs to the letter's address.
    QVERIFY(pages.last().contains(QStringLiteral("ИН по ДДС BG111")));
    const QString reminder = pdfWords(reminders);
    QVERIFY2(reminder.contains(QStringLiteral("Напомняне за плащане")) && reminder.contains(QStringLiteral("Алфа"))
                 && !reminder.contains(QStringLiteral("Бета")),
             qPrintable(reminder));

    // pdffonts prints two heading lines, which mid(2) drops, and then one line for each font.
    const QStringList fonts =
        run(QStringLiteral("pdffonts"), {confirmations}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // With no font listed the loop below would check nothing and still pass.
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts)
        QVERIFY2(font.contains(QStringLiteral(" yes ")), qPrintable(font));
}

// A letter states an item in a currency in its euro book value and also in what is left of it in its currency.
// ФА of 01.02.2026 to Gamma for 1 000,00 USD at 1,10 (909,09 EUR), due 15.02; 500,00 USD paid on 20.02 took
// 909,09 × 500 / 1 000 = 454,55 off 411: 454,54 EUR and 500,00 USD are left. Gamma's euro invoice of 100,00 due
// 01.03 is left whole: 554,54 EUR in all. Алфа, in euro alone, gets no currency column.
void TestSalesViews::lettersInCurrency()
{
    SalesBooks b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    const qint64 gamma = b.partner(QStringLiteral("Gamma Ltd"));
    // The last argument leaves the invoice unposted, since its currency and rate are filled in
    // before it is posted.
    const qint64 dollars = b.invoice(QStringLiteral("ФА"), DocKind::Sell, gamma, QDate(2026, 2, 1), 90909, 0,
                                     QDate(2026, 2, 15), 0, false);
    b.inCurrency(dollars, QStringLiteral("USD"), 100000, 0);
    // The rate is kept in millionths: 1 100 000 is 1,10 USD for a euro, and 1 000,00 / 1,10 =
    // 909,09 EUR.
    b.db->exec(QStringLiteral("UPDATE documents SET fx_rate_micros = 1100000 WHERE id = ?"), {dollars});
    b.post(dollars);
    // The settlement names both sums, in euro and in dollars. Both are needed, as the rest is
    // followed separately in the two currencies.
    SettlementInput in;
    in.key = LedgerBooks::docKey(dollars);
    in.amount = Money{45455};
    in.fxAmount = Money{50000};
    b.payment(QDate(2026, 2, 20), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 45455, gamma)}, {in});
    b.sale(gamma, QDate(2026, 2, 10), 10000, 0, QDate(2026, 3, 1));
    b.sale(b.alfa, QDate(2026, 2, 10), 12345, 0, QDate(2026, 3, 1));
    // Half of the invoice is open, so the item exists and may be read without a check. Its two
    // rests are what the letters must show.
    const OpenItem item = *SettlementService{*b.db}.item(LedgerBooks::docKey(dollars));
    QCOMPARE(item.amount - item.paid, Money{45454});
    QCOMPARE(item.fxAmount - item.fxPaid, Money{50000});

    // By this day the due dates, 15.02 and 01.03, have passed, so both partners get a reminder as
    // well as a confirmation.
    const QDate day(2026, 3, 10);
    const QString reminders = b.dir.filePath(QStringLiteral("reminders.pdf"));
    QCOMPARE(views::writePaymentReminders(*b.db, day, reminders), 2);
    const QString confirmations = b.dir.filePath(QStringLiteral("confirmations.pdf"));
    QCOMPARE(views::writeBalanceConfirmations(*b.db, day, confirmations), 2);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Both letters must show the same items and the same currency column, so one set of checks
    // serves both.
    for (const QString &path : {reminders, confirmations}) {
        const QString text = pdfWords(path);
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() == 2, qPrintable(text));
        // The order of the two letters is not part of the rule, so the pages are told apart by the
        // name on them.
        const bool gammaFirst = pages[0].contains(QStringLiteral("Gamma Ltd"));
        const QString &alfaPage = pages[gammaFirst ? 1 : 0];
        const QString &gammaPage = pages[gammaFirst ? 0 : 1];
        QVERIFY2(alfaPage.contains(QStringLiteral("Алфа")) && gammaPage.contains(QStringLiteral("Gamma Ltd")),
                 qPrintable(text));
        QVERIFY2(!alfaPage.contains(QStringLiteral("ВЪВ ВАЛУТА")) && !alfaPage.contains(QStringLiteral("USD")),
                 qPrintable(alfaPage));
        // The column heading, the dollar rest, the two euro rests and their sum, 454,54 + 100,00 =
        // 554,54.
        for (const QString &shown : {QStringLiteral("ОСТАТЪК ВЪВ ВАЛУТА"), QStringLiteral("500,00 USD"),
                                     QStringLiteral("454,54"), QStringLiteral("100,00"), QStringLiteral("554,54")})
            QVERIFY2(gammaPage.contains(shown), qPrintable(shown + QStringLiteral("\n") + gammaPage));
        // The currency is named once, at the dollar invoice: the euro invoice has nothing in that
        // column and the total is in euro only.
        QCOMPARE(gammaPage.count(QStringLiteral("USD")), 1);
    }
}

// A confirmation of the balance at a past day lists the documents unpaid on that day, not today's.
void TestSalesViews::confirmationAsOf()
{
    SalesBooks b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    // On 31.12.2026 Алфа owes 1 000,00 and 500,00; 2 000,00 are invoiced on 05.01.2027 and the first paid on 08.01.2027.
    const qint64 first = b.sale(b.alfa, QDate(2026, 12, 10), 100000, 0);
    b.sale(b.alfa, QDate(2026, 12, 15), 50000, 0);
    b.sale(b.alfa, QDate(2027, 1, 5), 200000, 0);
    SettlementInput in;
    in.key = LedgerBooks::docKey(first);
    in.amount = Money{100000};
    // The payment is dated after the day of the confirmation, so on 31.12.2026 the first invoice
    // must still count as unpaid.
    b.payment(QDate(2027, 1, 8), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 100000, b.alfa)}, {in});

    const QString confirmations = b.dir.filePath(QStringLiteral("confirmations.pdf"));
    // One letter: Бета has no documents and gets none.
    QCOMPARE(views::writeBalanceConfirmations(*b.db, QDate(2026, 12, 31), confirmations), 1);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfWords(confirmations);
    // 1 000,00 + 500,00 of December; the invoice of January is left out and its payment too.
    QVERIFY2(text.contains(QStringLiteral("Вие ни дължите 1 500,00 EUR")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("1 000,00")) && text.contains(QStringLiteral("500,00")), qPrintable(text));
    // 2 500,00 is what Алфа owes after January, 500,00 + 2 000,00, and would show that the day was
    // not kept to.
    QVERIFY2(!text.contains(QStringLiteral("2 000,00")) && !text.contains(QStringLiteral("2 500,00")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("1 500,00")), 3); // the balance, the table's total and the reply
}

// The setup column picks the way the books are built in the test. In the five cases a January
// document touches what was open in December, or would have done so.
void TestSalesViews::confirmationWithLaterDocuments_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("balance"); // Алфа's on 31.12, below zero what the company owes it
    // An item is written as the invoice's place in the test's list, counted from 1, and what is
    // left of it. The rests of a day add up to the balance: −1 200,00 + 300,00 = −900,00.
    QTest::addColumn<QStringList>("onTheDay");
    QTest::addColumn<QStringList>("aMonthLater");
    // An invoice of 300,00 of 10.12.2026 unpaid. Алфа paid 1 200,00 on 29.12.2026 ahead of its invoice of
    // 04.01.2027, to which the payment was matched: on 31.12 the 1 200,00 are its credit, 411 −900,00.
    QTest::newRow("advance of an invoice dated later")
        << "advance" << "−900,00" << QStringList{QStringLiteral("1 −1 200,00"), QStringLiteral("2 300,00")}
        << QStringList{QStringLiteral("2 300,00")};
    // 1 000,00 of 10.12.2026 paid 1 500,00 on 20.12.2026, 300,00 unpaid, and 800,00 of 05.01.2027 on which the
    // 500,00 of credit were set off on 06.01.2027: on 31.12 the credit stands on the first, 411 −200,00.
    QTest::newRow("credit set off later")
        << "set-off" << "−200,00" << QStringList{QStringLiteral("1 −500,00"), QStringLiteral("2 300,00")}
        << QStringList{QStringLiteral("2 300,00"), QStringLiteral("3 300,00")};
    // The same payment, stornoed and copied as of its own day, 20.12.2026: the copy sets the credit
    // off again on 06.01.2027, not on its own day.
    QTest::newRow("set-off of a payment copied")
        << "copied" << "−200,00" << QStringList{QStringLiteral("1 −500,00"), QStringLiteral("2 300,00")}
        << QStringList{QStringLiteral("2 300,00"), QStringLiteral("3 300,00")};
    // The payment stornoed, and the 800,00 paid by another payment on 09.01.2027 or stornoed that day: the copy
    // cannot set the 500,00 off onto it, nor pay it, and is refused. Алфа owes 1 000,00 + 300,00 = 1 300,00.
    QTest::newRow("copy after the later invoice was paid")
        << "paid since" << "1 300,00" << QStringList{QStringLiteral("1 1 000,00"), QStringLiteral("2 300,00")}
        << QStringList{QStringLiteral("1 1 000,00"), QStringLiteral("2 300,00")};
    // The third invoice is gone by the end of January, so the later list has no item 3, as when it
    // was paid.
    QTest::newRow("copy after the later invoice was stornoed")
        << "stornoed since" << "1 300,00" << QStringList{QStringLiteral("1 1 000,00"), QStringLiteral("2 300,00")}
        << QStringList{QStringLiteral("1 1 000,00"), QStringLiteral("2 300,00")};
}

// A confirmation at a past day keeps the partner's credit that an entry dated after the day moved: a payment matched
// to an invoice dated later, a set-off made later. Its list adds up to the balance it confirms. The copy of a
// stornoed payment that can no longer settle what it did is refused and leaves the books as they were.
void TestSalesViews::confirmationWithLaterDocuments()
{
    QFETCH(QString, setup);
    QFETCH(QString, balance);
    QFETCH(QStringList, onTheDay);
    QFETCH(QStringList, aMonthLater);
    SalesBooks b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    // Pays an invoice of Алфа on a given day. The excess flag lets the payment be larger than the
    // invoice: 1 500,00 on 1 000,00 leaves a credit of 500,00 on that invoice.
    const auto paid = [&](const QDate &day, qint64 invoice, qint64 cents) {
        SettlementInput in;
        in.key = LedgerBooks::docKey(invoice);
        in.amount = Money{cents};
        in.excess = true;
        b.payment(day, {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), cents, b.alfa)}, {in});
    };
    QList<qint64> invoices;
    if (setup == QLatin1String("advance")) {
        // The order here gives the invoices their numbers in the expected lists, so the one dated
        // 2027 is number 1.
        invoices << b.sale(b.alfa, QDate(2027, 1, 4), 120000, 0) << b.sale(b.alfa, QDate(2026, 12, 10), 30000, 0);
        paid(QDate(2026, 12, 29), invoices[0], 120000);
    } else {
        invoices << b.sale(b.alfa, QDate(2026, 12, 10), 100000, 0) << b.sale(b.alfa, QDate(2026, 12, 10), 30000, 0)
                 << b.sale(b.alfa, QDate(2027, 1, 5), 80000, 0);
        // 500,00 too much, which setOff then moves to the invoice of 05.01.2027. It returns the
        // sum moved, here the whole credit, as 800,00 are open there.
        paid(QDate(2026, 12, 20), invoices[0], 150000);
        QCOMPARE(SettlementService{*b.db}.setOff(LedgerBooks::docKey(invoices[0]), LedgerBooks::docKey(invoices[2]),
                                                 QDate(2027, 1, 6)),
                 Money{50000});
        if (setup != QLatin1String("set-off")) {
            DocumentService documents(*b.db, b.accountant(), PostingAccounts{});
            // The helper above does not return the payment's id, so it is read back from the
            // settlements.
            const qint64 payment =
                b.db->scalar(QStringLiteral("SELECT MAX(payment_doc_id) FROM settlements")).toLongLong();
            // The storno bears the payment's own day, so from 20.12.2026 on the books stand as if
            // nothing had been paid.
            QCOMPARE(documents.storno(payment, QDate(2026, 12, 20)).error, QString());
            // The whole 800,00 are open again by now, because the storno of the payment also took
            // back the 500,00 set off on this invoice.
            if (setup == QLatin1String("paid since"))
                paid(QDate(2027, 1, 9), invoices[2], 80000);
            if (setup == QLatin1String("stornoed since"))
                QCOMPARE(documents.storno(invoices[2], QDate(2027, 1, 9)).error, QString());
            // Counted after the storno and before the copy, so that a refused copy can be shown to
            // leave no document behind.
            const qint64 before = b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
            // A copy that succeeds is a document still to be posted; posting it makes the
            // settlements again.
            const OpResult copy = documents.clone(payment, QDate(2026, 12, 20));
            if (setup == QLatin1String("copied")) {
                QCOMPARE(copy.error, QString());
                QCOMPARE(documents.post(copy.id).error, QString());
            } else {
                // The item is still found when nothing is left of it, and its reference goes into
                // the expected message: 500,00 asked for against a rest of 0,00.
                const QString later = SettlementService{*b.db}.item(LedgerBooks::docKey(invoices[2]))->reference();
                QCOMPARE(copy.error, QStringLiteral("Сумата 500,00 е по-голяма от остатъка по %1 (0,00).").arg(later));
                QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong(), before);
            }
        }
    }
    // Each unpaid item by its invoice's place above and what is left of it.
    const auto rests = [&](const QDate &day) {
        // A document that is not among the invoices would show as 0, since indexOf gives −1.
        // Sorting makes the result independent of the order in which the items come.
        QStringList texts;
        for (const OpenItem &item : SettlementService{*b.db}.itemsOn(SettlementSide::Receivable, day))
            texts << QStringLiteral("%1 %2")
                         .arg(invoices.indexOf(item.docId) + 1)
                         .arg((item.amount - item.paid).toString().replace(QChar(0x00A0), QLatin1Char(' ')));
        texts.sort();
        return texts;
    };
    // The two days are asked of the same finished books, so the difference comes only from the
    // dates of the entries.
    QCOMPARE(rests(QDate(2026, 12, 31)), onTheDay);
    QCOMPARE(rests(QDate(2027, 1, 31)), aMonthLater);

    const QString confirmations = b.dir.filePath(QStringLiteral("confirmations.pdf"));
    QCOMPARE(views::writeBalanceConfirmations(*b.db, QDate(2026, 12, 31), confirmations), 1);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfWords(confirmations);
    // The letter says who owes whom in words and gives the sum without a sign, so the minus U+2212
    // is cut off before the search.
    const bool owing = balance.startsWith(QChar(0x2212));
    const QString owed = owing ? balance.mid(1) : balance;
    QVERIFY2(text.contains((owing ? QStringLiteral("ние Ви дължим %1 EUR") : QStringLiteral("Вие ни дължите %1 EUR"))
                               .arg(owed)),
             qPrintable(text));
    // The balance, the list's total (below nothing where the company owes) and the reply.
    QCOMPARE(text.count(owed), 3);
    // The signed sum may appear only where the company is the one that owes.
    QVERIFY2(text.contains(QChar(0x2212) + owed) == owing, qPrintable(text));
}

// The cases differ in what is done with 2026 before the letter for 2027: closed only, closed and
// carried forward, or carried forward while still open.
void TestSalesViews::confirmationOfAYearNotCarried_data()
{
    QTest::addColumn<QString>("openings"); // of 2027: "none", "carried" or "provisional"
    QTest::newRow("never carried") << "none";
    QTest::newRow("carried") << "carried";
    QTest::newRow("carried provisionally") << "provisional";
}

// Алфа owes 1 200,00 on 411 at 31.12.2026 and pays 500,00 on 15.01.2027. Its balance at 31.01.2027 rests on the
// openings of 2027: never carried, no letter is written (it would say the company owes 500,00); carried, even
// provisionally, it owes 700,00.
void TestSalesViews::confirmationOfAYearNotCarried()
{
    QFETCH(QString, openings);
    SalesBooks b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
    b.account(QStringLiteral("123"), QStringLiteral("active_passive"), QStringLiteral("1"));
    const qint64 invoice = b.sale(b.alfa, QDate(2026, 12, 10), 120000, 0);
    const ClosingService closing{*b.db, QStringLiteral("Иван Петров")};
    // A provisional carry is made from a year that is not closed, so that case skips the closing.
    if (openings != QLatin1String("provisional")) {
        const OpResult closed = closing.closeYear(2026);
        QVERIFY2(closed.ok(), qPrintable(closed.error));
    }
    // With "none" the year stays closed but its balances are not carried, which is the state the
    // expected message describes.
    if (openings != QLatin1String("none")) {
        const OpResult carried = closing.carryForward(2026, openings == QLatin1String("provisional"));
        QVERIFY2(carried.ok(), qPrintable(carried.error));
    }
    SettlementInput in;
    in.key = LedgerBooks::docKey(invoice);
    in.amount = Money{50000};
    // Only this payment moves 411 in 2027. Without the opening 1 200,00 it would stand alone as
    // 500,00 owed to Алфа.
    b.payment(QDate(2027, 1, 15), {LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 50000, b.alfa)}, {in});

    const QString confirmations = b.dir.filePath(QStringLiteral("confirmations.pdf"));
    QString error;
    QList<qint64> addressees;
    // The last two arguments are optional outputs: the partners written to and the reason for a
    // refusal.
    const int written = views::writeBalanceConfirmations(*b.db, QDate(2027, 1, 31), confirmations, &addressees, &error);
    if (openings == QLatin1String("none")) {
        // A refusal gives −1, apart from the 0 that means nobody had to be written to. It leaves
        // no file and no addressees.
        QCOMPARE(written, -1);
        QCOMPARE(error, QStringLiteral("Липсват началните салда за 2027 г. (2026 г. е приключена, а салдата ѝ не са "
                                       "прехвърлени): прехвърлете ги от Отчети › Начални салда при период от 2026 г."));
        QVERIFY(!QFileInfo::exists(confirmations));
        QVERIFY(addressees.isEmpty());
        // The checks that follow read the letter, and here there is none.
        return;
    }
    QCOMPARE(written, 1);
    QCOMPARE(error, QString());
    QCOMPARE(addressees, QList<qint64>{b.alfa});
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfWords(confirmations);
    // The opening less the payment: 1 200,00 − 500,00 = 700,00.
    QVERIFY2(text.contains(QStringLiteral("Вие ни дължите 700,00 EUR")), qPrintable(text));
    // The balance, the invoice's rest, the list's total and the reply.
    QCOMPARE(text.count(QStringLiteral("700,00")), 4);
}

// Starts the tests with a GUI application where Qt Gui is linked, which Qt needs for the fonts of
// the PDF letters. The test defined below it still runs, because its slot is declared in the
// class.
QTEST_MAIN(TestSalesViews)

void TestSalesViews::paymentTerms()
{
    // Checks the list of payment terms, which is reached through builderFor and not salesBuilder,
    // with its usage counts and its empty state.
    SalesBooks b;
    // The four seeded terms, one switched off, one used by both partners; a new unused term of 45 days.
    b.db->exec(QStringLiteral("UPDATE payment_terms SET active = 0 WHERE name = '60 дни'"));
    b.db->exec(QStringLiteral("INSERT INTO payment_terms (name, days) VALUES ('45 дни', 45)"));
    // No WHERE, so both partners get the term and its row must count 2, the others 0.
    b.db->exec(QStringLiteral("UPDATE partners SET payment_term_id = (SELECT id FROM payment_terms WHERE name = '14 дни')"));
    const views::Table t = views::builderFor(QStringLiteral("nom.pt"))(b.context());
    QCOMPARE(t.title, QStringLiteral("Условия на плащане"));
    // Name, days, number of partners and state. The term of 45 days was added last but stands
    // before the one of 60, so the rows do not follow the order of entry; the term switched off
    // stays in the list.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{QStringLiteral("При получаване"), QStringLiteral("0"), QStringLiteral("0"),
                                             QStringLiteral("активно")},
                                            {QStringLiteral("14 дни"), QStringLiteral("14"), QStringLiteral("2"),
                                             QStringLiteral("активно")},
                                            {QStringLiteral("30 дни"), QStringLiteral("30"), QStringLiteral("0"),
                                             QStringLiteral("активно")},
                                            {QStringLiteral("45 дни"), QStringLiteral("45"), QStringLiteral("0"),
                                             QStringLiteral("активно")},
                                            {QStringLiteral("60 дни"), QStringLiteral("60"), QStringLiteral("0"),
                                             QStringLiteral("изключено")}}));
    QCOMPARE(t.rows.last().cells.last().style, QStringLiteral("muted"));
    QVERIFY(t.rows.first().rowKey.startsWith(QStringLiteral("payterm:")));
    QCOMPARE(t.buttons.first().key, QStringLiteral("form:payterm:new"));

    // The partners let go of their term first, so that none points to a term the next line
    // deletes.
    b.db->exec(QStringLiteral("UPDATE partners SET payment_term_id = NULL"));
    b.db->exec(QStringLiteral("DELETE FROM payment_terms"));
    const views::Table empty = views::builderFor(QStringLiteral("nom.pt"))(b.context());
    QVERIFY(empty.rows.isEmpty());
    QCOMPARE(empty.emptyText, QStringLiteral("Няма данни за показване."));
}
#include "tst_salesviews.moc"
