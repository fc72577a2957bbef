/*
 * Tests the bank's exchange rates from the XML of a file to the rows of exchange_rates. Parsing
 * works on bytes alone; storing, filling and reading run on a temporary company made anew for each
 * run, so no state passes between tests. store writes the rates of a file, gapBefore finds the
 * first bank day missing before a given day, and fill adds what a longer file has for the missing
 * days. The write tests compare snapshots, so that a repeated or refused call must leave the
 * stored rates as they were.
 */
#include "testsupport.h"

#include "services/currencies.h"
#include "services/rates.h"

#include <QFile>

using namespace tuvel;

namespace {

// The outer Cube added here counts towards the limit on elements, and the declaration with its
// newline is exactly 39 bytes, which the external entity row relies on: a change here shifts both.
QByteArray daily(const QByteArray &cubes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
           "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\"><Cube>"
           + cubes + "</Cube></gesmes:Envelope>";
}

qint64 count(const Database &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is no test itself:
// it fills the rows for its namesake, which is then called once for each row.
class TestRates : public QObject {
    Q_OBJECT

private slots:
    void bankFile();
    void parse_data();
    void parse();
    void storeOnce();
    void storeNeedsTheRight_data();
    void storeNeedsTheRight();
    void latest();
    void gapBefore_data();
    void gapBefore();
    void fillMissedDays_data();
    void fillMissedDays();
};

void TestRates::bankFile()
{
    QFile file(QStringLiteral(":/testdata/eurofxref-daily.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const QList<ExchangeRate> rates = RateService::parseEcb(file.readAll(), &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(rates.size(), 31);
    // Rates keep the order of the file and are held in millionths: 1.0163 is 1016300 micros, and
    // 138.05 is 138050000.
    QCOMPARE(rates.first(), (ExchangeRate{QDate(2022, 7, 8), QStringLiteral("USD"), Decimal{1016300}}));
    QCOMPARE(rates.at(1).rate, Decimal{138050000});
}

void TestRates::parse_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("rates"); // "date currency micros"
    QTest::addColumn<QString>("error");

    QTest::newRow("two days") << daily("<Cube time='2026-03-13'><Cube currency='USD' rate='1.0871'/></Cube>"
                                       "<Cube time='2026-03-14'><Cube currency='USD' rate='1.09'/>"
                                       "<Cube currency='JPY' rate='161.52'/></Cube>")
                              << QStringList{"2026-03-13 USD 1087100", "2026-03-14 USD 1090000",
                                             "2026-03-14 JPY 161520000"}
                              << QString();
    // A bad rate is dropped by itself and the file is still read: GBP has no day yet, USD is zero,
    // abc is no number. SEK is left, so there is no error.
    QTest::newRow("rate before any day, zero, not a number")
        << daily("<Cube currency='GBP' rate='0.85'/><Cube time='2026-03-14'><Cube currency='USD' rate='0'/>"
                 "<Cube currency='CHF' rate='abc'/><Cube currency='SEK' rate='11.2'/></Cube>")
        << QStringList{"2026-03-14 SEK 11200000"} << QString();
    QTest::newRow("no rates") << daily("<Cube time='2026-03-14'/>") << QStringList{}
                              << "Във файла на ЕЦБ няма курсове.";
    QTest::newRow("bad day") << daily("<Cube time='14.03.2026'><Cube currency='USD' rate='1.09'/></Cube>")
                             << QStringList{} << "Във файла на ЕЦБ няма курсове.";
    // This page is well-formed XML, so the reader has no complaint. It just holds no rates, hence
    // the message for an empty result and not the one for an unreadable file.
    QTest::newRow("html page") << QByteArray("<html><body>Service unavailable</body></html>") << QStringList{}
                               << "Във файла на ЕЦБ няма курсове.";
    // A currency is three capital letters; a hostile file is refused as the invoice reader refuses it.
    QTest::newRow("codes that are no currency")
        << daily("<Cube time='2026-03-14'><Cube currency='&lt;script&gt;' rate='1'/><Cube currency='usd' rate='1.09'/>"
                 "<Cube currency='USDX' rate='1.09'/><Cube currency='JPY' rate='161.52'/></Cube>")
        << QStringList{"2026-03-14 JPY 161520000"} << QString();
    // mid(39) cuts the declaration and its newline from daily(): a second declaration after the
    // DOCTYPE would make the file malformed, and the refusal could come from that instead.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>")
               + daily("<Cube time='2026-03-14'><Cube currency='USD' rate='1.09'/>&e;</Cube>").mid(39)
        << QStringList{}
        << "Файлът на ЕЦБ не може да бъде прочетен: Файлът съдържа декларация на типа на документа (DTD) или същности: "
           "такъв XML не се приема.";
    QTest::newRow("100000 levels")
        << daily(QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)) << QStringList{}
        << "Файлът на ЕЦБ не може да бъде прочетен: XML файлът е вложен твърде дълбоко (над 64 нива).";
    // The bounds of a file: 100 days, 5000 Cube elements, 1 MB.
    QByteArray days;
    QStringList read;
    // Day 0 is 01.01.2026 and day 99 is 10.04.2026 (31 + 28 + 31 + 10 days), so the 11.04.2026
    // added further down is the 101st.
    for (int i = 0; i < 100; ++i) {
        const QDate d = QDate(2026, 1, 1).addDays(i);
        days += "<Cube time='" + d.toString(Qt::ISODate).toLatin1() + "'><Cube currency='USD' rate='1.09'/></Cube>";
        read << d.toString(Qt::ISODate) + QStringLiteral(" USD 1090000");
    }
    QTest::newRow("100 days") << daily(days) << read << QString();
    QTest::newRow("101 days") << daily(days + "<Cube time='2026-04-11'><Cube currency='USD' rate='1.09'/></Cube>")
                              << QStringList{} << "Файлът на ЕЦБ не може да бъде прочетен: във файла има повече от 100 дни.";
    // The outer Cube, the day and 4999 rates.
    QTest::newRow("5001 Cube elements")
        << daily("<Cube time='2026-03-14'>" + QByteArray("<Cube currency='USD' rate='1.09'/>").repeated(4999) + "</Cube>")
        << QStringList{} << "Файлът на ЕЦБ не може да бъде прочетен: във файла има повече от 5000 курса.";
    const QByteArray small = daily("<Cube time='2026-03-14'><Cube currency='USD' rate='1.09'/></Cube>");
    // The filler brings the file to 1048577 bytes: 1048576 plus 1, less the valid file and the 7
    // characters that open and close the XML comment. The content is well-formed, so size alone
    // decides.
    QTest::newRow("1 MB and 1 byte")
        << small + "<!--" + QByteArray((1 << 20) + 1 - small.size() - 7, 'x') + "-->" << QStringList{}
        << "Файлът на ЕЦБ не може да бъде прочетен: файлът е по-голям от 1 MB.";
    // The byte 0xFF cannot occur in UTF-8. The good USD rate before it is given up as well.
    QTest::newRow("wrongly encoded")
        << daily("<Cube time='2026-03-14'><Cube currency='USD' rate='1.09'/>\xFF</Cube>") << QStringList{}
        << "Файлът на ЕЦБ не може да бъде прочетен: съдържанието е с неправилно кодиране";
}

void TestRates::parse()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QString said;
    QStringList got;
    for (const ExchangeRate &r : RateService::parseEcb(xml, &said))
        got << QStringLiteral("%1 %2 %3").arg(r.date.toString(Qt::ISODate), r.currency).arg(r.rate.micros);
    QTEST(got, "rates");
    QVERIFY2(said == error, qPrintable(said));

    // Cut anywhere inside, the file gives nothing and names the reader's complaint, even after rates were read.
    if (error.isEmpty()) {
        // The closing tags of daily() take 25 bytes. Cutting 20 leaves the first 5 of them, so
        // every rate has been read by the time the reader meets the end.
        for (const qsizetype cut : {xml.size() / 2, xml.size() - 20}) {
            QVERIFY(RateService::parseEcb(xml.left(cut), &said).isEmpty());
            QVERIFY2(said.startsWith(QStringLiteral("Файлът на ЕЦБ не може да бъде прочетен: ")), qPrintable(said));
        }
    }
}

void TestRates::storeOnce()
{
    test::TempCompany c;
    const RateService service(*c.db, QStringLiteral("Тест"));
    // An empty list is an error, unlike a day already stored, which further down is ok with 0.
    QCOMPARE(service.store({}).error, QStringLiteral("Няма курсове за запис."));
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) "
                              "VALUES ('2026-03-14', 'USD', 1111111, 'ръчно')"));
    const QList<ExchangeRate> day{{QDate(2026, 3, 14), QStringLiteral("USD"), Decimal{1090000}},
                                  {QDate(2026, 3, 14), QStringLiteral("BGN"), Decimal{1955800}},
                                  {QDate(2026, 3, 14), QStringLiteral("JPY"), Decimal{161520000}}};
    const qint64 audits = count(*c.db, QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    const OpResult first = service.store(day);
    QVERIFY(first.ok());
    // The id of the result carries the number of rates written, the replaced USD row included, and
    // not the id of a row. The table grows by just two.
    QCOMPARE(first.id, 3);
    // The bank's rate replaces the one entered by hand; every currency of the file is stored as it comes, the lev
    // included, while the lev's rate stays the fixed one.
    QCOMPARE(count(*c.db, QStringLiteral("SELECT COUNT(*) FROM exchange_rates")), 3);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT rate_micros FROM exchange_rates WHERE currency = 'BGN'")).toLongLong(),
             1955800);
    QCOMPARE(CurrencyService(*c.db).rate(QStringLiteral("BGN"), QDate(2026, 3, 14))->rate.micros, 1955830);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT rate_micros || source FROM exchange_rates WHERE currency = 'USD'"))
                 .toString(),
             QStringLiteral("1090000ЕЦБ"));
    QCOMPARE(count(*c.db, QStringLiteral("SELECT COUNT(*) FROM audit_log")), audits + 1);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Изтеглени курсове на ЕЦБ към 14.03.2026 (3 валути)"));

    // The same day again changes nothing at all.
    const QString before = test::snapshot(*c.db);
    const OpResult again = service.store(day);
    QVERIFY(again.ok());
    QCOMPARE(again.id, 0);
    QCOMPARE(test::snapshot(*c.db), before);
}

void TestRates::storeNeedsTheRight_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("refusal");
    const QString right = QStringLiteral("Номенклатури · сметкоплан, номерация, правила, начални салда");
    QTest::newRow("a sales-only user") << "Петя Стоянова"
                                       << QStringLiteral("Нямате право за това действие: %1 (роля Продажби).").arg(right);
    QTest::newRow("nobody signed in")
        << "" << QStringLiteral("Няма влязъл потребител с права за това действие (%1).").arg(right);
}

// The bank's rates replace the day's rates entered by hand: storing them takes the right to enter rates, and a
// refusal changes nothing but the record of the refusal.
void TestRates::storeNeedsTheRight()
{
    QFETCH(QString, actor);
    QFETCH(QString, refusal);
    test::TempCompany c;
    // The role has two sales rights but not the one for entering rates. The user is found by full
    // name: the actor in the data is 'Петя Стоянова', not the login petya.
    c.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('sales_only', 'Продажби')"));
    c.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('sales_only', 'sales.view'), "
                              "('sales_only', 'sales.enter')"));
    c.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', "
                              "'sales_only')"));
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) "
                              "VALUES ('2026-03-14', 'USD', 1111111, 'ръчно')"));
    // Both are read before the first refusal, since asking for one writes to the audit log:
    // refusal(), store and fill add one record each, hence the 3 below.
    const QString before = test::snapshotBesideRefusals(*c.db);
    const qint64 records = count(*c.db, QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    const RateService service(*c.db, actor);
    QCOMPARE(service.refusal(), refusal);
    QCOMPARE(service.store({{QDate(2026, 3, 14), QStringLiteral("USD"), Decimal{1090000}}}).error, refusal);
    QCOMPARE(service.fill({{QDate(2026, 3, 14), QStringLiteral("USD"), Decimal{1090000}}}, QDate(2026, 3, 20)).error,
             refusal);
    // Each refusal on record, and nothing else changed.
    QCOMPARE(count(*c.db, QStringLiteral("SELECT COUNT(*) FROM audit_log")), records + 3);
    QCOMPARE(test::snapshotBesideRefusals(*c.db), before);
}

void TestRates::latest()
{
    test::TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-03-10', 'USD', 1080000), ('2026-03-14', 'USD', 1090000), "
                              "('2026-03-12', 'GBP', 850000), ('2026-03-20', 'CHF', 950000)"));
    // No actor is given: reading rates needs no user, unlike store and fill.
    const RateService service(*c.db, {});
    QVERIFY(service.latest(QDate(2026, 3, 9)).isEmpty());
    // For each currency this is the newest rate not after 15.03: GBP of 12.03 and USD of 14.03,
    // each with its own date. CHF of 20.03 is still to come.
    const QList<ExchangeRate> list = service.latest(QDate(2026, 3, 15));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0], (ExchangeRate{QDate(2026, 3, 12), QStringLiteral("GBP"), Decimal{850000}}));
    QCOMPARE(list[1], (ExchangeRate{QDate(2026, 3, 14), QStringLiteral("USD"), Decimal{1090000}}));
    // 13.03 has no USD rate, so the one of 10.03 holds. The currency code must match in case too.
    QCOMPARE(service.rate(QStringLiteral("USD"), QDate(2026, 3, 13))->rate, Decimal{1080000});
    QVERIFY(!service.rate(QStringLiteral("usd"), QDate(2026, 3, 13)));
}

// The answer is the first day before the given one on which a bank rate was due and none is
// stored; the day itself does not count. An invalid date in the gap column means that nothing is
// missing. Days are reckoned from a bank rate already stored, so an empty table has no gap, and
// neither has one with rates entered by hand alone.
void TestRates::gapBefore_data()
{
    QTest::addColumn<QString>("stored"); // "date source" of USD rates
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("gap");

    QTest::newRow("nothing stored") << "" << QDate(2027, 1, 4) << QDate();
    QTest::newRow("only a rate entered by hand") << "2026-12-22 ръчно" << QDate(2027, 1, 4) << QDate();
    QTest::newRow("the first bank rate on the day") << "2027-01-04 ЕЦБ" << QDate(2027, 1, 4) << QDate();
    QTest::newRow("closed over the new year") << "2026-12-22 ЕЦБ,2026-12-30 ръчно" << QDate(2027, 1, 4)
                                              << QDate(2026, 12, 23);
    // The file of 90 days failed on 04.01.2027: on 05.01 the days before 04.01 are still missing.
    QTest::newRow("a later daily file") << "2026-12-22 ЕЦБ,2026-12-30 ръчно,2027-01-04 ЕЦБ" << QDate(2027, 1, 5)
                                        << QDate(2026, 12, 23);
    QTest::newRow("the previous day") << "2026-12-22 ЕЦБ" << QDate(2026, 12, 23) << QDate();
    // 18.12.2026 is a Friday, and the weekend has no bank rates. One day earlier, in the next row,
    // the Friday itself is missing.
    QTest::newRow("friday to monday") << "2026-12-18 ЕЦБ" << QDate(2026, 12, 21) << QDate();
    QTest::newRow("thursday to monday") << "2026-12-17 ЕЦБ" << QDate(2026, 12, 21) << QDate(2026, 12, 18);
    // A rate of one currency entered by hand leaves the bank's other rates of its day missing.
    QTest::newRow("a rate entered by hand on the day") << "2026-12-17 ЕЦБ,2026-12-18 ръчно" << QDate(2026, 12, 21)
                                                       << QDate(2026, 12, 18);
    // 25 and 26 December, 1 January, Good Friday 3 April and Easter Monday 6 April 2026: no rates.
    QTest::newRow("christmas") << "2026-12-24 ЕЦБ" << QDate(2026, 12, 28) << QDate();
    QTest::newRow("new year") << "2026-12-31 ЕЦБ" << QDate(2027, 1, 4) << QDate();
    QTest::newRow("easter") << "2026-04-02 ЕЦБ" << QDate(2026, 4, 7) << QDate();
    // Tuesday 07.04 is an ordinary bank day. Asked from 08.04 it lies before the day, so it is
    // missing.
    QTest::newRow("the day before easter monday") << "2026-04-02 ЕЦБ" << QDate(2026, 4, 8) << QDate(2026, 4, 7);
    // A bank rate after the given day does not close the gap: the search stays before 04.01 and
    // still finds 23.12.
    QTest::newRow("a later day stored") << "2026-12-22 ЕЦБ,2027-01-05 ЕЦБ" << QDate(2027, 1, 4) << QDate(2026, 12, 23);
    // 90 days before 04.01.2027 is Tuesday 06.10.2026: the file of 90 days begins there.
    QTest::newRow("older than the file") << "2026-09-01 ЕЦБ" << QDate(2027, 1, 4) << QDate(2026, 10, 6);
}

void TestRates::gapBefore()
{
    QFETCH(QString, stored);
    QFETCH(QDate, day);
    QFETCH(QDate, gap);
    test::TempCompany c;
    // SkipEmptyParts turns the empty string into no rows instead of one blank row. The first
    // section is the date, the rest is the source.
    for (const QString &row : stored.split(QLatin1Char(','), Qt::SkipEmptyParts))
        c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) "
                                  "VALUES (?, 'USD', 1040000, ?)"),
                   {row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1)});
    // value_or turns an empty optional into an invalid date, which equals the QDate() of the rows
    // without a gap.
    QCOMPARE(RateService(*c.db, {}).gapBefore(day).value_or(QDate()), gap);
}

void TestRates::fillMissedDays_data()
{
    QTest::addColumn<QDate>("day"); // the daily file's, stored before the file of 90 days is asked
    QTest::addColumn<QString>("audit");

    // The range in the record runs from the gap to the day before the daily file's, here 04.01
    // less one day. The number counts rates added, not days: 3 rates on 2 days.
    QTest::newRow("the daily file's day")
        << QDate(2027, 1, 4) << "Допълнени курсове на ЕЦБ за пропуснатите дни от 23.12.2026 до 03.01.2027 (3 курса)";
    // The file of 90 days failed on 04.01.2027 and is asked again with the daily file of 05.01.
    QTest::newRow("a later daily file")
        << QDate(2027, 1, 5) << "Допълнени курсове на ЕЦБ за пропуснатите дни от 23.12.2026 до 04.01.2027 (3 курса)";
}

// The bank's days missing before the day of the daily file get the bank's rates where they have none; what is
// stored stays.
void TestRates::fillMissedDays()
{
    QFETCH(QDate, day);
    QFETCH(QString, audit);
    test::TempCompany c;
    // Each of these rates differs from the one the file below has for its day, so an overwrite
    // would show.
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                              "('2026-12-22', 'USD', 1040000, 'ЕЦБ'), ('2026-12-30', 'USD', 1111111, 'ръчно'), "
                              "('2027-01-04', 'USD', 1030000, 'ЕЦБ')"));
    QStringList expected{"2026-12-22 USD 1040000 ЕЦБ", "2026-12-23 USD 1039000 ЕЦБ", "2026-12-30 USD 1111111 ръчно",
                         "2026-12-31 GBP 870000 ЕЦБ", "2026-12-31 USD 1035000 ЕЦБ", "2027-01-04 USD 1030000 ЕЦБ"};
    if (day == QDate(2027, 1, 5)) {
        // The daily file of 05.01 is in the table before the fill. No source is given, and the
        // column falls back to ЕЦБ, as the expected row shows.
        c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) "
                                  "VALUES ('2027-01-05', 'USD', 1032000)"));
        expected << QStringLiteral("2027-01-05 USD 1032000 ЕЦБ");
    }
    const RateService service(*c.db, QStringLiteral("Тест"));
    // Of these 7 rates 3 are added: USD of 23.12, and USD and GBP of 31.12. The days 22.12, 30.12
    // and 04.01 already have a USD rate, and 21.12 lies before the gap that starts on 23.12.
    const QList<ExchangeRate> file{{QDate(2027, 1, 4), QStringLiteral("USD"), Decimal{1031000}},
                                   {QDate(2026, 12, 31), QStringLiteral("USD"), Decimal{1035000}},
                                   {QDate(2026, 12, 31), QStringLiteral("GBP"), Decimal{870000}},
                                   {QDate(2026, 12, 30), QStringLiteral("USD"), Decimal{1034000}},
                                   {QDate(2026, 12, 23), QStringLiteral("USD"), Decimal{1039000}},
                                   {QDate(2026, 12, 22), QStringLiteral("USD"), Decimal{1040100}},
                                   {QDate(2026, 12, 21), QStringLiteral("USD"), Decimal{1038000}}};
    const OpResult filled = service.fill(file, day);
    QVERIFY2(filled.ok(), qPrintable(filled.error));
    QCOMPARE(filled.id, 3);
    QStringList rows;
    QSqlQuery q = c.db->exec(QStringLiteral("SELECT rate_date, currency, rate_micros, source FROM exchange_rates "
                                            "ORDER BY rate_date, currency"));
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                  q.value(3).toString());
    QCOMPARE(rows, expected);
    QCOMPARE(c.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(), audit);

    // The file has no rates of 24, 28 and 29.12: those days stay missing, and the same file changes nothing.
    const QString before = test::snapshot(*c.db);
    // With 23.12 filled, the first missing day moves to 24.12. A gap can thus outlast a fill, so
    // filling again from the same file has to be ok with 0 rates added.
    QCOMPARE(service.gapBefore(day).value_or(QDate()), QDate(2026, 12, 24));
    const OpResult again = service.fill(file, day);
    QVERIFY(again.ok());
    QCOMPARE(again.id, 0);
    QCOMPARE(test::snapshot(*c.db), before);
}

// This main starts a QCoreApplication, so no display is needed. The .moc include has to follow
// because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRates)
#include "tst_rates.moc"
