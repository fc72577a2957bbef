/*
 * Checks the yearly income tax table, asked for by the key hr.at, and the income certificates
 * written as PDF, on a small company whose amounts can be worked out by hand. A test builds its
 * own Company, fills it through pay, relief and settle, asks for the view and compares titles,
 * rows, styles, chips and buttons as text. Payroll goes into the database by plain SQL, while
 * reliefs and settlements go through DeclarationService. A payment has to be in place before the
 * settlement that is to cover it. The certificate test reads the finished PDF back with poppler's
 * command line tools and is skipped from there on where pdftotext is missing.
 */
#include "viewfixture.h"

#include "services/declarations.h"
#include "views/letters.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tuvel;
using test::buttons;
using test::rowsOf;
using test::styles;
using test::texts;

namespace {

// Amounts as the views show them, with the no-break space between thousands.
QString m(const char *text)
{
    // Every plain space is replaced, so pass bare amounts such as "1 000,00"; a label with words
    // would no longer match the view's text.
    return QString::fromUtf8(text).replace(QLatin1Char(' '), QChar(0x00A0));
}

// Ана Стоева works here all year: 1,000.00 in October, own contributions 137.80, tax withheld 70.00, two reliefs
// for children of 50.00: base 862.20 − 100.00 = 762.20, tax 76.22, 6.22 still to withhold.
// Борис Бонев left on 30 June: 500.00 in May, own 68.90, withheld 43.11; not equalised here.
struct Company : test::ViewCompany {
    // Ids of the two employees, set by the constructor; the row's link and the choice of one
    // person's certificate are checked against them.
    qint64 ana = 0;
    qint64 boris = 0;

    Company()
    {
        // Both dates lie in 2026, which makes it the year the view falls back on when the key
        // gives no usable one.
        period = QDate(2026, 11, 1);
        today = QDate(2026, 11, 20);
        user = QStringLiteral("Иван Петров");
        for (const char *code : {"604", "421", "454"})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Сметка', 'passive')"),
                     {QLatin1String(code)});
        // Row 1 may already be there, hence OR REPLACE. The certificate prints the company's name
        // and its representative from these values.
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, address, representative) VALUES "
                                "(1, 'Орвекса ООД', '175074752', 'София, ул. „Шипка“ 1', 'Георги Георгиев')"));
        ana = hire(QStringLiteral("Ана Стоева"), QStringLiteral("position = 'Счетоводител'"));
        boris = hire(QStringLiteral("Борис Бонев"), QStringLiteral("left_on = '2026-06-30'"));
    }

    // Inserts a person with a salary of 1,000.00 and then sets what is particular to them by an
    // UPDATE. The text in `columns` goes into the SQL as it stands, so it has to be a literal
    // assignment with its own quotes, such as "left_on = '2026-06-30'". People hired here share
    // one egn, so tell them apart by name or id.
    qint64 hire(const QString &name, const QString &columns)
    {
        const qint64 id = db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) VALUES "
                                                  "(?, '8001011234', '2020-01-01', 100000)"),
                                   {name})
                              .lastInsertId()
                              .toLongLong();
        db->exec(QStringLiteral("UPDATE employees SET %1 WHERE id = ?").arg(columns), {id});
        return id;
    }

    // Writes one posted payroll document with a single line. The whole gross is insurable and the
    // net is what remains: 1,000.00 − 137.80 − 70.00 = 792.20. The document's number is made from
    // the date alone, so give payments different dates.
    void pay(const QString &date, qint64 employee, qint64 gross, qint64 own, qint64 tax)
    {
        // The type is there after the first call, and OR IGNORE lets later payments pass over it.
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ВЗ', 'Ведомост', 'payroll', 'Общ', 'auto')"));
        const qint64 doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number) "
                                                   "VALUES ('ВЗ', 'payroll', ?, 'posted', ?)"),
                                    {date, QStringLiteral("В") + date})
                               .lastInsertId()
                               .toLongLong();
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'T3')"),
                 {doc, employee, gross, gross, own, tax, gross - own - tax});
    }

    // When the relief is refused, QVERIFY returns from this helper alone: the test is marked as
    // failed but its next lines still run.
    void relief(qint64 employee, const QString &kind, qint64 cents, int year = 2026)
    {
        QVERIFY(DeclarationService(*db, user).addRelief(TaxRelief{0, year, employee, {}, kind, Money{cents}, {}}).ok());
    }

    void year2026()
    {
        pay(QStringLiteral("2026-10-31"), ana, 100000, 13780, 7000);
        pay(QStringLiteral("2026-05-31"), boris, 50000, 6890, 4311);
        // The same relief is entered twice: the view lists two rows of 50.00 and takes 100.00 off
        // the base.
        relief(ana, QStringLiteral("children"), 5000);
        relief(ana, QStringLiteral("children"), 5000);
    }

    // Returns the id of the settlement's document. It is 0 where there is no difference to
    // withhold or give back, so 0 by itself is no sign of failure; a refusal shows as a warning in
    // the test's output. With `post` false the document stays a draft.
    qint64 settle(const QDate &on, bool post = true)
    {
        const OpResult r = DeclarationService(*db, user).settleAnnualTax(2026, on, post);
        if (!r.ok())
            qWarning() << r.error;
        return r.id;
    }
};

// Gives back what the program wrote to standard output, read as UTF-8, after waiting up to 30
// seconds. A program that cannot start yields an empty string and no error, so the callers check
// the content.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test runs these slots in the order of declaration and calls yearOfTheView once for each row
// its _data slot adds. No Company is shared between slots, so none depends on what another has
// left behind.
class TestAnnualTaxView : public QObject {
    Q_OBJECT
private slots:
    void yearOfTheView_data();
    void yearOfTheView();
    void equalisationRows();
    void settledYear();
    void draftSettlement();
    void zeroDifference();
    void reliefsWithoutIncome();
    void certificatesPdf();
};

// A missing year, 1999 and a number with a letter after it fall back to 2026, while 2025 is taken
// as given even though the company paid nothing then.
void TestAnnualTaxView::yearOfTheView_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("no parameter") << "hr.at" << "Годишен данък за 2026 г.";
    QTest::newRow("1999") << "hr.at:1999" << "Годишен данък за 2026 г.";
    QTest::newRow("not a number") << "hr.at:2025x" << "Годишен данък за 2026 г.";
    QTest::newRow("2025") << "hr.at:2025" << "Годишен данък за 2025 г.";
}

void TestAnnualTaxView::yearOfTheView()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    Company c;
    const views::Table t = c.guarded(key);
    QCOMPARE(t.title, title);
    // The year stands at index 17, after the 17 characters of "Годишен данък за ". The deadlines
    // fall in the year after it: 2026 gives 31.01.2027 and 28.02.2027.
    const QString next = QString::number(title.mid(17, 4).toInt() + 1);
    QCOMPARE(t.subtitle, QStringLiteral("изравняване до 31.01.%1 · справка до 28.02.%1").arg(next));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("През %1 г. няма изплатени доходи по трудови правоотношения.").arg(title.mid(17, 4)));
}

void TestAnnualTaxView::equalisationRows()
{
    Company c;
    c.year2026();
    const views::Table t = c.view(QStringLiteral("hr.at"));
    // The cells are name, income, contributions, reliefs, base, tax, withheld, difference and
    // state. The checks by index 7 and 8 in the other tests mean the difference and the state.
    QCOMPARE(t.columns.size(), 9);
    // Who left keeps the income and the tax withheld, but has no base, tax or difference, as the
    // company is not the main employer on 31 December. Reliefs follow as rows of their own, with
    // the amount in the fourth cell.
    QCOMPARE(rowsOf(t), (QList<QStringList>{
                            {"Ана Стоева", m("1 000,00"), "137,80", "100,00", "762,20", "76,22", "70,00", "6,22",
                             "За удържане"},
                            {"Борис Бонев", "500,00", "68,90", "", "", "", "43,11", "",
                             "Не е основен работодател към 31.12."},
                            {"Ана Стоева", "", "", "50,00", "", "", "", "", "За деца (чл. 22в)"},
                            {"Ана Стоева", "", "", "50,00", "", "", "", "", "За деца (чл. 22в)"}}));
    // Income, contributions and withheld of everyone; tax and difference of the equalised only.
    QCOMPARE(rowsOf(t, QStringLiteral("total")),
             (QList<QStringList>{{"Общо", m("1 500,00"), "206,70", "", "", "76,22", "113,11", "6,22", ""}}));
    QCOMPARE(rowsOf(t, QStringLiteral("section")), (QList<QStringList>{{"Облекчения, поискани от лицата"}}));
    QCOMPARE(styles(t.rows.at(0)).at(7), QStringLiteral("right warn"));
    QCOMPARE(styles(t.rows.at(1)).at(8), QStringLiteral("muted"));
    QCOMPARE(t.rows.at(0).link, QStringLiteral("hr.f:%1").arg(c.ana));
    // The last button settles the year; it is the one missing where the other tests count three.
    QCOMPARE(buttons(t), (QStringList{"Облекчение=form:taxrelief:2026", "Служебни бележки=ui:declFile:cert:2026",
                                      "Справка по чл. 73=ui:declFile:spr73:2026", "Изравни=form:annualtax:2026!"}));
    QVERIFY(t.chips.isEmpty());
}

void TestAnnualTaxView::settledYear()
{
    Company c;
    c.year2026();
    const qint64 doc = c.settle(QDate(2027, 1, 31));
    QVERIFY(doc > 0);
    // Later payroll lines leave the settled difference as it was.
    c.pay(QStringLiteral("2026-11-30"), c.ana, 100000, 13780, 0);
    // November's 1,000.00 would raise the base if the difference were worked out anew, so 6,22
    // shows that it is taken from the settlement.
    const views::Table t = c.view(QStringLiteral("hr.at:2026"));
    QCOMPARE(texts(t.rows.at(0)).at(7), QStringLiteral("6,22"));
    QCOMPARE(texts(t.rows.at(0)).at(8), QStringLiteral("Изравнен на 31.01.2027"));
    QCOMPARE(styles(t.rows.at(0)).at(8), QStringLiteral("ok"));
    QCOMPARE(t.rows.at(0).docId, doc);
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(t.chips.first().text, QStringLiteral("Изравнен ✓"));
    QVERIFY(!t.chips.first().warn);
    QCOMPARE(buttons(t).size(), 3); // nothing left to settle
}

void TestAnnualTaxView::draftSettlement()
{
    Company c;
    c.year2026();
    const qint64 doc = c.settle(QDate(2027, 1, 31), false);
    QVERIFY(doc > 0);
    // The row names the draft and links to it, but no chip calls the year settled. The button to
    // settle is gone all the same, so no second settlement is offered on top of the draft.
    const views::Table t = c.view(QStringLiteral("hr.at:2026"));
    QCOMPARE(texts(t.rows.at(0)).at(8), QStringLiteral("Изравнен с чернова от 31.01.2027"));
    QCOMPARE(styles(t.rows.at(0)).at(8), QStringLiteral("warn"));
    QCOMPARE(t.rows.at(0).docId, doc);
    QVERIFY(t.chips.isEmpty());
    QCOMPARE(buttons(t).size(), 3);
}

void TestAnnualTaxView::zeroDifference()
{
    Company c;
    // Without reliefs the tax is 10 % of 862.20, or 86.22, exactly what is withheld here.
    c.pay(QStringLiteral("2026-10-31"), c.ana, 100000, 13780, 8622);
    views::Table t = c.view(QStringLiteral("hr.at"));
    // A difference of zero is an empty cell, not 0,00; the state and the style tell it apart from
    // a person who is not equalised.
    QCOMPARE(texts(t.rows.at(0)).mid(7), (QStringList{"", "Без разлика"}));
    QCOMPARE(styles(t.rows.at(0)).at(7), QStringLiteral("right ok"));
    // With nothing to withhold or return there is no document and the id is 0. The settlement is
    // recorded nevertheless, as the row then bears its date.
    QCOMPARE(c.settle(QDate(2027, 1, 15)), 0);
    t = c.view(QStringLiteral("hr.at"));
    QCOMPARE(texts(t.rows.at(0)).mid(7), (QStringList{"", "Изравнен на 15.01.2027"}));
    QCOMPARE(t.chips.size(), 1);
    QCOMPARE(buttons(t).size(), 3);
    // Вера, hired on 1 November, has 1,000.00 since (own 137.80, withheld 90.00): base 862.20, tax 86.22, 3.78 back.
    // Ана's settlement without an order stands, but the year is to be settled again.
    const qint64 vera = c.hire(QStringLiteral("Вера Колева"), QStringLiteral("hired_on = '2026-11-01'"));
    c.pay(QStringLiteral("2026-11-30"), vera, 100000, 13780, 9000);
    t = c.view(QStringLiteral("hr.at"));
    QCOMPARE(texts(t.rows.at(0)).at(8), QStringLiteral("Изравнен на 15.01.2027"));
    QCOMPARE(texts(t.rows.at(1)).mid(1), (QStringList{m("1 000,00"), "137,80", "", "862,20", "86,22", "90,00", "−3,78",
                                                      "За възстановяване"}));
    QVERIFY(t.chips.isEmpty());
    QCOMPARE(buttons(t).last(), QStringLiteral("Изравни=form:annualtax:2026!"));
}

void TestAnnualTaxView::reliefsWithoutIncome()
{
    Company c;
    c.relief(c.ana, QStringLiteral("retire"), 12000);
    const views::Table t = c.view(QStringLiteral("hr.at"));
    // A relief without pay in the year leaves the section's heading and the relief itself, with no
    // row for the person's income and no total.
    QCOMPARE(t.rows.size(), 2);
    QCOMPARE(t.rows.at(0).kind, QStringLiteral("section"));
    QCOMPARE(texts(t.rows.at(1)).at(3), QStringLiteral("120,00"));
    QVERIFY(rowsOf(t, QStringLiteral("total")).isEmpty());
    QCOMPARE(buttons(t).size(), 3);
}

void TestAnnualTaxView::certificatesPdf()
{
    Company c;
    c.year2026();
    QVERIFY(c.settle(QDate(2027, 1, 20)) > 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("бележки.pdf"));
    // The last argument picks one employee and 0 stands for everyone; the result is the number of
    // certificates. An unknown id gives 0, and so does a year without income, and in neither case
    // may a file be left behind.
    QCOMPARE(views::writeIncomeCertificates(*c.db, c.user, 2026, QDate(2027, 2, 1), path, 4242), 0);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(views::writeIncomeCertificates(*c.db, c.user, 2025, QDate(2027, 2, 1), path, 0), 0);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(views::writeIncomeCertificates(*c.db, c.user, 2026, QDate(2027, 2, 1), path, 0), 2);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The "-" sends the text to standard output, and -layout keeps a label and its amount on one
    // line.
    const QString pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QCOMPARE(pages.count(QLatin1Char('\f')), 2); // one page per person, by name
    // pdftotext ends a page with a form feed, so section 0 is the first page. simplified() turns
    // runs of white space, no-break spaces included, into one plain space, which is why the
    // amounts below are not written through m().
    const QString ana = pages.section(QLatin1Char('\f'), 0, 0).simplified();
    const QString boris = pages.section(QLatin1Char('\f'), 1, 1).simplified();
    for (const char *expected : {"Служебна бележка", "Орвекса ООД", "01.02.2027", "Ана Стоева", "8001011234",
                                 "Счетоводител", "Облагаем доход, изплатен през годината 1 000,00",
                                 "Годишна данъчна основа по чл. 25, ал. 1 ЗДДФЛ 862,20", "За деца (чл. 22в) 100,00",
                                 "Годишна данъчна основа след облекченията 762,20",
                                 "Годишен данък по чл. 49 ЗДДФЛ 76,22",
                                 "Удържан при годишното изравняване на 20.01.2027 6,22",
                                 "работодателят е работодател по основното", "Ръководител: Георги Георгиев"})
        QVERIFY2(ana.contains(QString::fromUtf8(expected)), qPrintable(ana));
    QVERIFY(!ana.contains(QStringLiteral("намалена работоспособност")));
    QVERIFY(boris.contains(QStringLiteral("Удържан авансов данък по чл. 42 ЗДДФЛ 43,11")));
    QVERIFY(boris.contains(QStringLiteral("не е работодател по основното трудово правоотношение")));
    QVERIFY(!boris.contains(QStringLiteral("Годишен данък по чл. 49")));

    // pdffonts prints two heading lines before the fonts. The size check keeps the loop from
    // passing on an empty list.
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);
    for (const QString &line : lines.mid(2))
        QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line)); // embedded

    // An employee's id narrows the same call down to one certificate.
    QCOMPARE(views::writeIncomeCertificates(*c.db, c.user, 2026, QDate(2027, 2, 1), path, c.boris), 1);
}

// Laying out text for the PDF needs the fonts that come with a GUI application, which QTEST_MAIN
// creates when Qt's GUI module is linked.
QTEST_MAIN(TestAnnualTaxView)
#include "tst_annualtaxview.moc"
