// The VAT groups of the demo company's e-invoices: the category of each sale without VAT and the basis it states,
// in its group's reason or, for a zero rate, in the one note.

#include "einvoicedemo.h"
#include "testsupport.h"

#include "services/einvoice.h"

#include <QHash>

using namespace tuvel;
using namespace tuvel::test;

class TestEInvoiceVat : public QObject {
    Q_OBJECT

private slots:
    void categories_data();
    void categories();
    void exemptionReasonPerGroup_data();
    void exemptionReasonPerGroup();
    void zeroRateBasisInNote_data();
    void zeroRateBasisInNote();
};

void TestEInvoiceVat::categories_data()
{
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("deal");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("export to the US") << "acme" << "ИЗН" << "G" << "Export outside the EU · ЗДДС, глава трета" << "";
    QTest::newRow("intra-community") << "schmidt" << "ВОД" << "K" << "Intra-community supply · ЗДДС, чл. 53"
                                     << "9930";
    QTest::newRow("reverse charge") << "schmidt" << "У21" << "AE" << "Reverse charge · ЗДДС, чл. 21, ал. 2"
                                    << "9930";
}

void TestEInvoiceVat::categories()
{
    QFETCH(QString, partner);
    QFETCH(QString, deal);
    QFETCH(QString, category);
    QFETCH(QString, reason);
    QFETCH(QString, scheme);
    Demo d;
    const qint64 doc = d.sale(partner == QLatin1String("acme") ? d.acme : d.schmidt,
                              {line(QStringLiteral("Бюро"), 2'000'000, 210'000'000, 0, deal)});
    QVERIFY(doc > 0);
    const EInvoiceBuild b = d.einvoices().build(doc);
    const UblInvoice &inv = b.invoice;
    QCOMPARE(inv.lines[0].vatCategory, category);
    QCOMPARE(inv.vatGroups.size(), 1);
    QCOMPARE(inv.vatGroups[0].exemptionReason, reason);
    QCOMPARE(inv.vatGroups[0].taxable, Money{42000});
    QCOMPARE(inv.vatGroups[0].tax, Money{});
    QCOMPARE(inv.payable, Money{42000});
    QCOMPARE(inv.buyer.endpointScheme, scheme);
    if (category == QLatin1String("K")) {
        QCOMPARE(inv.deliveryDate, QDate(2026, 11, 20));
        QCOMPARE(inv.deliveryCountry, QStringLiteral("DE"));
    } else {
        QVERIFY(!inv.deliveryDate.isValid());
    }
    if (partner == QLatin1String("acme")) // no VAT number: no electronic address, the export is refused
        QVERIFY(b.problems.join(' ').contains(QStringLiteral("PEPPOL-EN16931-R010")));
    else
        QCOMPARE(b.problems, QStringList());
}

// A sale to Germany of 2 × 210,00 under ВОД beside a second deal without VAT: each group states its own deal's
// basis, not the one the save took from the first deal; a basis the user typed stands for both.
void TestEInvoiceVat::exemptionReasonPerGroup_data()
{
    QTest::addColumn<QString>("deal");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reasons");
    QTest::newRow("ВОД beside У21") << "У21" << ""
                                    << QStringList{"Intra-community supply · ЗДДС, чл. 53",
                                                   "Reverse charge · ЗДДС, чл. 21, ал. 2"};
    QTest::newRow("ВОД beside ОСВ") << "ОСВ" << ""
                                    << QStringList{"Intra-community supply · ЗДДС, чл. 53",
                                                   "Exempt from VAT · ЗДДС, глава четвърта"};
    QTest::newRow("typed basis") << "У21" << "ЗДДС, чл. 53 и чл. 21, ал. 2"
                                 << QStringList{"Intra-community supply · ЗДДС, чл. 53 и чл. 21, ал. 2",
                                                "Reverse charge · ЗДДС, чл. 53 и чл. 21, ал. 2"};
}

void TestEInvoiceVat::exemptionReasonPerGroup()
{
    QFETCH(QString, deal);
    QFETCH(QString, typed);
    QFETCH(QStringList, reasons);
    Demo d;
    const qint64 doc = d.sale(d.schmidt,
                              {line(QStringLiteral("Бюро"), 2'000'000, 210'000'000, 0, QStringLiteral("ВОД")),
                               line(QStringLiteral("Проект"), 1'000'000, 100'000'000, 0, deal)},
                              true, [&](DocumentInput &in) { in.extras.vatBasis = typed; });
    QVERIFY(doc > 0);
    const EInvoiceBuild b = d.einvoices().build(doc);
    QCOMPARE(b.problems, QStringList());
    QCOMPARE(b.invoice.vatGroups.size(), 2);
    QStringList got;
    for (const UblVatGroup &g : b.invoice.vatGroups)
        got << g.exemptionReason;
    QCOMPARE(got, reasons);
    // 2 × 210,00 = 420,00 and 100,00, no VAT: 520,00.
    QCOMPARE(b.invoice.vatGroups[0].taxable, Money{42000});
    QCOMPARE(b.invoice.vatGroups[1].taxable, Money{10000});
    QCOMPARE(b.invoice.payable, Money{52000});
}

// A zero-rated group may carry no exemption reason, yet the invoice must name the basis of its zero rate: the one
// note states it after the document's basis, as the printed invoice does, for the zero-rated deals alone.
void TestEInvoiceVat::zeroRateBasisInNote_data()
{
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<qint64>("payable");
    // 1 × 150,00 at 0 %.
    QTest::newRow("export deal to a Bulgarian buyer")
        << "office" << QStringList{"desk"} << ""
        << "Продажба · Основание за нулева ставка: ЗДДС, глава трета" << QStringList{"Z"} << qint64(15000);
    // 2 × 15,50 = 31,00 + 6,20 VAT, and 400,00 at 0 %: 437,20.
    QTest::newRow("beside a taxed line")
        << "office" << QStringList{"nights", "repair"} << ""
        << "Продажба · Основание за нулева ставка: ЗДДС, чл. 140, 146, 173" << QStringList{"S", "Z"}
        << qint64(43720);
    // One group of two deals, each basis once: 150,00 + 400,00 + 150,00 = 700,00.
    QTest::newRow("two zero-rated deals")
        << "office" << QStringList{"desk", "repair", "desk"} << ""
        << "Продажба · Основание за нулева ставка: ЗДДС, глава трета; ЗДДС, чл. 140, 146, 173" << QStringList{"Z"}
        << qint64(70000);
    // The exempt group states its reason itself: the note names the zero rate's basis alone; 50,00 + 150,00.
    QTest::newRow("beside an exempt line")
        << "office" << QStringList{"course", "desk"} << ""
        << "Продажба · Основание за нулева ставка: ЗДДС, глава трета" << QStringList{"E", "Z"} << qint64(20000);
    QTest::newRow("basis the user typed") << "office" << QStringList{"desk"} << "ЗДДС, чл. 28"
                                          << "Продажба · Основание за нулева ставка: ЗДДС, чл. 28" << QStringList{"Z"}
                                          << qint64(15000);
    // Issued in English: the label in both languages.
    QTest::newRow("issued in English")
        << "office, in English" << QStringList{"desk"} << ""
        << "Продажба · Основание за нулева ставка / Legal basis for the zero rate: ЗДДС, глава трета"
        << QStringList{"Z"} << qint64(15000);
    // To a buyer in Germany the export deal is zero-rated too.
    QTest::newRow("export deal to a German buyer")
        << "schmidt" << QStringList{"desk"} << ""
        << "Продажба · Основание за нулева ставка: ЗДДС, глава трета" << QStringList{"Z"} << qint64(15000);
    // An intra-Community supply states its basis in its group's reason: the note stays the document's basis.
    QTest::newRow("intra-community supply")
        << "schmidt" << QStringList{"supply"} << "" << "Продажба" << QStringList{"K"} << qint64(15000);
}

void TestEInvoiceVat::zeroRateBasisInNote()
{
    QFETCH(QString, partner);
    QFETCH(QStringList, lines);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    QFETCH(QStringList, categories);
    QFETCH(qint64, payable);
    const QHash<QString, DocLine> kinds{
        {QStringLiteral("nights"), line(QStringLiteral("Нощувка"), 2'000'000, 15'500'000, 20'000'000)},
        {QStringLiteral("desk"), line(QStringLiteral("Бюро"), 1'000'000, 150'000'000, 0, QStringLiteral("ИЗН"))},
        {QStringLiteral("repair"), line(QStringLiteral("Ремонт"), 1'000'000, 400'000'000, 0, QStringLiteral("Д140"))},
        {QStringLiteral("course"), line(QStringLiteral("Курс"), 1'000'000, 50'000'000, 0, QStringLiteral("ОСВ"))},
        {QStringLiteral("supply"), line(QStringLiteral("Бюро"), 1'000'000, 150'000'000, 0, QStringLiteral("ВОД"))},
    };
    QList<DocLine> docLines;
    for (const QString &kind : std::as_const(lines))
        docLines << kinds.value(kind);
    Demo d;
    if (partner.endsWith(QLatin1String("in English")))
        d.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {d.office});
    const qint64 doc = d.sale(partner.startsWith(QLatin1String("office")) ? d.office : d.schmidt, docLines, true,
                              [&](DocumentInput &in) { in.extras.vatBasis = typed; });
    QVERIFY(doc > 0);
    const EInvoiceBuild b = d.einvoices().build(doc);
    QCOMPARE(b.problems, QStringList());
    QCOMPARE(b.invoice.note, note);
    QStringList got;
    for (const UblVatGroup &g : b.invoice.vatGroups) {
        got << g.category;
        if (g.category == QLatin1String("Z")) // BR-Z-10
            QCOMPARE(g.exemptionReason, QString());
    }
    QCOMPARE(got, categories);
    QCOMPARE(b.invoice.payable, Money{payable});
    // The written file carries it in its one note.
    const QString xml = QString::fromUtf8(d.einvoices().xml(doc));
    QCOMPARE(xml.count(QStringLiteral("<cbc:Note>")), 1);
    QVERIFY(xml.contains(QStringLiteral("<cbc:Note>") + note + QStringLiteral("</cbc:Note>")));
}

QTEST_GUILESS_MAIN(TestEInvoiceVat)

#include "tst_einvoicevat.moc"
