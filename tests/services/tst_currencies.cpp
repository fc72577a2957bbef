/*
 * Checks the currency service against temporary books: the second report currency, looking up and
 * entering exchange rates, adding currencies, the accounts for exchange differences and balances
 * held in a foreign currency. Rates are whole millionths of a unit per 1 EUR, so 1955830 reads as
 * 1,95583 leva. Tests that need a database build their own books and often change rows by plain
 * SQL beneath the service, so the next call must read the tables afresh. Refusals are compared by
 * their exact Bulgarian text, so rewording a message in the service breaks the test for it.
 */
#include "ledgerfixture.h"

#include "services/currencies.h"
#include "services/reportrange.h"

using namespace tuvel;

// Qt Test finds the tests through the private slots. A slot with the suffix _data fills the table
// for the slot of the same name, which then runs once per row, so the two names must be changed
// together.
class TestCurrencies : public QObject {
    Q_OBJECT

private slots:
    void reportCurrency();
    void rate_data();
    void rate();
    void rangeLabel();
    void saveCurrency_data();
    void saveCurrency();
    void setRate();
    void settings();
    void differenceAccounts();
    void fxBalance();
};

// The service is built once and the setting is changed under it, so the value cannot be read once
// and kept. A blank value and a deleted row both fall back to the lev.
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

// Columns after "found" matter only where a rate is expected; the rows without one fill them with
// placeholders.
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
    // The euro and the lev need no stored rate: they come back dated with the day asked for, not
    // with the date of a table row.
    QTest::newRow("leva") << "BGN" << day << true << qint64(1955830) << day << "фиксиран";
    // For 31 March the rate of 27 March is the newest on or before the day; the one of 1 April is
    // still in the future and must not be taken.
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
    const std::optional<CurrencyRate> rate = CurrencyService(*c.db).rate(currency, day);
    QCOMPARE(rate.has_value(), found);
    // Rows without a rate stop here, since reading an empty optional below would be undefined.
    if (!rate)
        return;
    QTEST(rate->rate.micros, "micros");
    QTEST(rate->date, "rateDate");
    QTEST(rate->source, "source");
}

void TestCurrencies::rangeLabel()
{
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between the two dates would split the macro argument. A range within one year prints
    // the year once, at its end.
    QCOMPARE((ReportRange{QDate(2026, 1, 5), QDate(2026, 3, 20)}.label()), QStringLiteral("05.01–20.03.2026"));
    QCOMPARE((ReportRange{QDate(2025, 12, 5), QDate(2026, 1, 5)}.label()), QStringLiteral("05.12.2025–05.01.2026"));
    // The range runs to the end of the month of the given day, not to the day itself: 10 February
    // 2024 gives 29 February, as 2024 is a leap year.
    const ReportRange ytd = ReportRange::yearToDate(QDate(2024, 2, 10));
    QCOMPARE(ytd.from, QDate(2024, 1, 1));
    QCOMPARE(ytd.to, QDate(2024, 2, 29));
}

// "stored" holds the code, a space and the name as the table should have them after trimming,
// upper-casing the code and joining runs of spaces in the name.
void TestCurrencies::saveCurrency_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("stored");
    QTest::newRow("trimmed and upper-cased") << " isk " << "  Исландска   крона " << "" << "ISK Исландска крона";
    QTest::newRow("existing renamed") << "USD" << "Долар на САЩ" << "" << "USD Долар на САЩ";
    QTest::newRow("euro") << "eur" << "Евро" << "Еврото е валутата на счетоводството и не се добавя." << "";
    QTest::newRow("two letters") << "US" << "Долар" << "Кодът на валутата е от три латински букви, например USD."
                                 << "";
    QTest::newRow("digit") << "US1" << "Долар" << "Кодът на валутата е от три латински букви, например USD." << "";
    QTest::newRow("no name") << "ISK" << "   " << "Въведете наименование на валутата." << "";
    QTest::newRow("lev may be added") << "BGN" << "Български лев" << "" << "BGN Български лев";
}

void TestCurrencies::saveCurrency()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    test::AdminBooks b;
    const CurrencyService service(*b.db, QStringLiteral("Тест"));
    // Taken before the call, so that a refused currency can be shown to have left the books as
    // they were.
    const QString before = test::snapshot(*b.db);
    // Saved as inactive on purpose: the flag is checked in the stored row and again in the counts
    // of the two lists.
    const OpResult r = service.saveCurrency(Currency{code, name, false});
    QTEST(r.error, "error");
    if (!r.ok()) {
        QCOMPARE(test::snapshot(*b.db), before);
        return;
    }
    // The code is the first three characters of the expected text, as in "ISK" from "ISK Исландска
    // крона".
    const QString saved = stored.left(3);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT code || ' ' || name || ' ' || active FROM currencies WHERE code = ?"),
                          {saved})
                 .toString(),
             stored + QStringLiteral(" 0"));
    // New books already hold USD, so saving it is logged as a change, while the other accepted
    // codes are logged as additions.
    QCOMPARE(b.lastRecord().action,
             (saved == QLatin1String("USD") ? QStringLiteral("Променена валута %1") : QStringLiteral("Добавена валута %1"))
                 .arg(saved));
    // Inactive ones drop out of the active list only.
    QVERIFY(!service.currencies(true).isEmpty());
    // The list is one longer with inactive currencies included, because the currency just saved is
    // the only inactive one.
    QCOMPARE(service.currencies(false).size(), service.currencies(true).size() + 1);
    // Only the first 12 characters, the length of "Нямате право", are compared, so the rest of the
    // refusal may vary.
    QCOMPARE(CurrencyService(*b.db, b.auditor()).saveCurrency(Currency{QStringLiteral("XAU"), QStringLiteral("Злато")})
                 .error.left(12),
             QStringLiteral("Нямате право"));
}

void TestCurrencies::setRate()
{
    test::AdminBooks b;
    const CurrencyService service(*b.db, QStringLiteral("Тест"));
    const QDate day(2026, 3, 14);
    // TRY is switched off to show further down that a rate can still be entered for an inactive
    // currency.
    b.db->exec(QStringLiteral("UPDATE currencies SET active = 0 WHERE code = 'TRY'"));
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) "
                              "VALUES ('2026-03-14', 'USD', 1090000)"));
    QCOMPARE(service.setRate(QStringLiteral("XYZ"), day, Decimal{1000000}).error,
             QStringLiteral("Изберете валута от номенклатурата."));
    // The code is matched exactly here, whereas saving a currency upper-cases it first.
    QCOMPARE(service.setRate(QStringLiteral("usd"), day, Decimal{1000000}).error,
             QStringLiteral("Изберете валута от номенклатурата."));
    QCOMPARE(service.setRate(QStringLiteral("USD"), QDate(), Decimal{1000000}).error,
             QStringLiteral("Въведете датата на курса."));
    QCOMPARE(service.setRate(QStringLiteral("USD"), day, Decimal{0}).error,
             QStringLiteral("Курсът е колко единици от валутата са 1 EUR и е по-голям от нула."));
    // The lev, even where a file lists it among the currencies, keeps its fixed rate.
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO currencies (code, name, active) VALUES ('BGN', 'Български лев', 1)"));
    QCOMPARE(service.setRate(QStringLiteral("BGN"), day, Decimal{1955800}).error,
             QStringLiteral("Левът е по фиксирания курс 1,95583 за 1 EUR; курс за него не се въвежда."));
    // The refusal must also leave no row behind, and the lookup still gives the fixed 1955830, not
    // the 1955800 that was offered.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE currency = 'BGN'")).toInt(), 0);
    QCOMPARE(service.rate(QStringLiteral("BGN"), day)->rate, Decimal{1955830});
    QVERIFY(service.setRate(QStringLiteral("TRY"), day, Decimal{38500000}).ok());
    // A rate by hand replaces the bank's of the same day.
    QVERIFY(service.setRate(QStringLiteral("USD"), day, Decimal{1085000}).ok());
    QCOMPARE(b.lastRecord().action, QStringLiteral("Въведен курс на USD за 14.03.2026: 1,085"));
    // Asked for 17 March, the lookup goes back to the rate of 14 March and returns that date, with
    // a source marking it as entered by hand.
    const std::optional<CurrencyRate> rate = service.rate(QStringLiteral("USD"), day.addDays(3));
    QCOMPARE(rate->rate, Decimal{1085000});
    QCOMPARE(rate->date, day);
    QCOMPARE(rate->source, QStringLiteral("ръчно"));
    // One row proves that the rate of 1,09 inserted above was overwritten, not joined by a second
    // one for the same day.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM exchange_rates WHERE currency = 'USD'")).toInt(), 1);
}

void TestCurrencies::settings()
{
    test::AdminBooks b;
    b.smallChart();
    b.account(QStringLiteral("724"), QStringLiteral("income"), QStringLiteral("7"));
    b.account(QStringLiteral("624"), QStringLiteral("expense"), QStringLiteral("6"));
    // 629 differs from 624 in its trailing arguments, the last of them false; it is refused below
    // although 624 is accepted.
    b.account(QStringLiteral("629"), QStringLiteral("expense"), QStringLiteral("6"), {}, {}, false);
    const CurrencyService service(*b.db, QStringLiteral("Тест"));
    QVERIFY(service.setReportCurrency(QStringLiteral("BGN")).ok());
    QCOMPARE(service.setReportCurrency(QStringLiteral("EUR")).error,
             QStringLiteral("Изберете лев или валута от номенклатурата."));
    QVERIFY(service.setReportCurrency(QStringLiteral("USD")).ok());
    QCOMPARE(service.reportCurrency(), QStringLiteral("USD"));
    QCOMPARE(b.lastRecord().action, QStringLiteral("Втора валута на справките: USD"));

    const QString refusal = QStringLiteral("Изберете две различни сметки, по които се осчетоводява: за положителните и "
                                           "за отрицателните курсови разлики.");
    QCOMPARE(service.setAccounts(QStringLiteral("724"), QStringLiteral("724")).error, refusal);
    QCOMPARE(service.setAccounts(QStringLiteral("7"), QStringLiteral("624")).error, refusal);
    QCOMPARE(service.setAccounts(QStringLiteral("724"), QStringLiteral("629")).error, refusal);
    // The pair is swapped against the defaults, so reading it back proves that the stored values
    // are used. It also shows that an expense account is accepted for gains and an income account
    // for losses.
    QVERIFY(service.setAccounts(QStringLiteral("624"), QStringLiteral("724")).ok());
    QCOMPARE(service.gainAccount(), QStringLiteral("624"));
    QCOMPARE(service.lossAccount(), QStringLiteral("724"));
    b.db->exec(QStringLiteral("UPDATE settings SET value = '' WHERE key = 'fx.gain_account'"));
    b.db->exec(QStringLiteral("DELETE FROM settings WHERE key = 'fx.loss_account'"));
    // With one setting blank and the other deleted, the service returns to 724 for gains and 624
    // for losses.
    QCOMPARE(service.gainAccount(), QStringLiteral("724"));
    QCOMPARE(service.lossAccount(), QStringLiteral("624"));
}

void TestCurrencies::differenceAccounts()
{
    test::AdminBooks b;
    b.smallChart();
    // A group 724 counts as present; 624 is added under its section.
    b.account(QStringLiteral("724"), QStringLiteral("group"), QStringLiteral("7"));
    const CurrencyService service(*b.db, QStringLiteral("Тест"));
    QVERIFY(service.ensureDifferenceAccounts().ok());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = '724'")).toString(),
             QStringLiteral("group"));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name || ' ' || kind FROM accounts WHERE code = '624'")).toString(),
             QStringLiteral("Разходи по валутни операции expense"));
    // A second call, with both accounts now present, must succeed as well, so callers may repeat
    // it.
    QVERIFY(service.ensureDifferenceAccounts().ok());
}

void TestCurrencies::fxBalance()
{
    test::LedgerBooks b;
    // Builds a ledger line with its euro cents and a separate amount in the foreign currency. The
    // two differ in these entries, so a balance summed from the wrong one would show.
    const auto fxLine = [](const QString &debit, const QString &credit, qint64 cents, const QString &currency,
                           qint64 fx) {
        EntryLine line = test::LedgerBooks::line(debit, credit, cents);
        line.currency = currency;
        line.fxAmount = Money{fx};
        return line;
    };
    b.document(QDate(2026, 3, 2), {fxLine(QStringLiteral("504"), QStringLiteral("702"), 9000, QStringLiteral("USD"), 10000),
                                   fxLine(QStringLiteral("504"), QStringLiteral("702"), 900, QStringLiteral("GBP"), 800)});
    b.document(QDate(2026, 3, 5), {fxLine(QStringLiteral("602"), QStringLiteral("504"), 2700, QStringLiteral("USD"), 3000)});
    // This document is made with a final false and must not count: its 111 would turn the 7000
    // expected on 8 March into 7111.
    b.document(QDate(2026, 3, 6), {fxLine(QStringLiteral("504"), QStringLiteral("702"), 100, QStringLiteral("USD"), 111)},
               0, false);
    b.document(QDate(2026, 3, 9), {fxLine(QStringLiteral("504"), QStringLiteral("702"), 100, QStringLiteral("USD"), 222)});
    const CurrencyService service(*b.db);
    QCOMPARE(service.fxBalance(QStringLiteral("504"), QStringLiteral("USD"), QDate(2026, 3, 1)), Money{});
    // Debits add and credits subtract: 10000 − 3000 = 7000. The document of 9 March is later than
    // the day asked for and stays out.
    QCOMPARE(service.fxBalance(QStringLiteral("504"), QStringLiteral("USD"), QDate(2026, 3, 8)), Money{7000});
    // The day asked for is included, so the 222 of 9 March counts: 7000 + 222 = 7222.
    QCOMPARE(service.fxBalance(QStringLiteral("504"), QStringLiteral("USD"), QDate(2026, 3, 9)), Money{7222});
    // The pounds sit on the same account 504 yet are summed apart from the dollars.
    QCOMPARE(service.fxBalance(QStringLiteral("504"), QStringLiteral("GBP"), QDate(2026, 3, 9)), Money{800});
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCurrencies)
#include "tst_currencies.moc"
