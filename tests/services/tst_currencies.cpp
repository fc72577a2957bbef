#include "testsupport.h"

#include "services/currencies.h"
#include "services/reportrange.h"

using namespace tuvel;

class TestCurrencies : public QObject {
    Q_OBJECT

private slots:
    void reportCurrency();
    void rate_data();
    void rate();
    void rangeLabel();
};

void TestCurrencies::reportCurrency()
{
    test::TempCompany c;
    const CurrencyService service(*c.db);
    QCOMPARE(service.reportCurrency(), QStringLiteral("BGN"));
    c.db->exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'report.currency2'"));
    QCOMPARE(service.reportCurrency(), QStringLiteral("BGN"));
    c.db->exec(QStringLiteral("UPDATE settings SET value = 'USD' WHERE key = 'report.currency2'"));
    QCOMPARE(service.reportCurrency(), QStringLiteral("USD"));
    c.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'report.currency2'"));
    QCOMPARE(service.reportCurrency(), QStringLiteral("BGN"));
}

void TestCurrencies::rate_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QDate>("rateDate");
    QTest::addColumn<QString>("source");
    const QDate day(2026, 3, 31);
    QTest::newRow("euro") << "EUR" << day << true << qint64(1000000) << day << "евро";
    QTest::newRow("no code") << "" << day << true << qint64(1000000) << day << "евро";
    QTest::newRow("leva") << "BGN" << day << true << qint64(1955830) << day << "фиксиран";
    QTest::newRow("latest before") << "USD" << day << true << qint64(1080000) << QDate(2026, 3, 27) << "ЕЦБ";
    QTest::newRow("same day") << "USD" << QDate(2026, 4, 1) << true << qint64(1090000) << QDate(2026, 4, 1) << "БНБ";
    QTest::newRow("none before") << "USD" << QDate(2026, 3, 1) << false << qint64(0) << QDate() << "";
    QTest::newRow("other currency") << "GBP" << day << false << qint64(0) << QDate() << "";
}

void TestCurrencies::rate()
{
    QFETCH(QString, currency);
    QFETCH(QDate, day);
    QFETCH(bool, found);
    test::TempCompany c;
    c.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                              "('2026-03-27', 'USD', 1080000, 'ЕЦБ'), ('2026-04-01', 'USD', 1090000, 'БНБ'), "
                              "('2026-03-02', 'usd', 5000000, 'ЕЦБ')"));
    const std::optional<ExchangeRate> rate = CurrencyService(*c.db).rate(currency, day);
    QCOMPARE(rate.has_value(), found);
    if (!rate)
        return;
    QTEST(rate->rate.micros, "micros");
    QTEST(rate->date, "rateDate");
    QTEST(rate->source, "source");
}

void TestCurrencies::rangeLabel()
{
    QCOMPARE((ReportRange{QDate(2026, 1, 5), QDate(2026, 3, 20)}.label()), QStringLiteral("05.01–20.03.2026"));
    QCOMPARE((ReportRange{QDate(2025, 12, 5), QDate(2026, 1, 5)}.label()), QStringLiteral("05.12.2025–05.01.2026"));
    const ReportRange ytd = ReportRange::yearToDate(QDate(2024, 2, 10));
    QCOMPARE(ytd.from, QDate(2024, 1, 1));
    QCOMPARE(ytd.to, QDate(2024, 2, 29));
}

QTEST_GUILESS_MAIN(TestCurrencies)
#include "tst_currencies.moc"
