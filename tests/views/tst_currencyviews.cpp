/*
 * Checks the lists of currencies and exchange rates and the view that values open currency
 * positions at the latest rate. Each test fills a fresh set of books with SQL or ledger helpers,
 * sets the filter or the date, and passes context() to the view function. Amounts are whole
 * hundredths and rates are millionths of currency units for one euro, so euro value is currency
 * amount divided by rate. The position tests go from an empty table through ordinary invoices to
 * accounts whose currency amount or book value is not known.
 */
#include "services/ledgerfixture.h"
#include "viewfixture.h"

#include "services/currencies.h"
#include "views/currencyviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Ledger books plus the two inputs the tests vary. context() copies them at the moment of the
// call, so a test must change filter or to first and then ask for a new context.
struct FxViewBooks : LedgerBooks {
    QString filter;
    // Left unset, the positions view reports as of 31.03.2026, although the range in context()
    // ends on 15.03.
    QDate to;

    views::Context context() const
    {
        return views::Context{*db, {}, filter, QDate(2026, 3, 1), QDate(2026, 3, 15), {}, {}, to, false};
    }

    // Both amounts are in hundredths: 90909 and 100000 mean 909,09 EUR for 1 000,00 of the
    // currency. The sale flag picks the type code and the document kind together, so the two
    // cannot disagree.
    qint64 fxInvoice(bool sale, qint64 partner, qint64 euro, qint64 fx, const QString &currency = QStringLiteral("USD"))
    {
        const qint64 id = invoice(sale ? QStringLiteral("ФА") : QStringLiteral("ФП"), sale ? DocKind::Sell : DocKind::Buy,
                                  partner, QDate(2026, 3, 2), euro, 0, {}, 0, false);
        // Set before post(), so that the invoice already has its currency amount when it is
        // posted.
        inCurrency(id, currency, fx, 0);
        post(id);
        return id;
    }
};

} // namespace

class TestCurrencyViews : public QObject {
    Q_OBJECT

private slots:
    void registered();
    void currencies();
    void rates();
    void positionsEmpty();
    void positions();
    void accountWithoutCurrencyAmount();
    void accountBeforeTheCarry();
};

void TestCurrencyViews::registered()
{
    ViewCompany c;
    QCOMPARE(c.view(QStringLiteral("nom.cur")).title, QStringLiteral("Валути"));
    QCOMPARE(c.view(QStringLiteral("nom.x")).title, QStringLiteral("Валутни курсове"));
    QCOMPARE(c.view(QStringLiteral("rep.fx")).title, QStringLiteral("Валутни позиции"));
    // Opening a view by key is not enough: the key must also be in the list of views and be tied
    // to a right.
    QVERIFY(views::viewKeys().contains(QStringLiteral("rep.fx")));
    QCOMPARE(views::viewRight(QStringLiteral("rep.fx")), QStringLiteral("rep.view"));
}

void TestCurrencyViews::currencies()
{
    FxViewBooks b;
    // A currency switched off stays in the list at its place by code; only its last cell changes.
    b.db->exec(QStringLiteral("UPDATE currencies SET active = 0 WHERE code = 'TRY'"));
    b.db->exec(QStringLiteral("INSERT INTO currencies (code, name) VALUES ('BGN', 'Български лев')"));
    // The range ends on 15.03, so the USD rate of 16.03 must not appear: 1087100 millionths from
    // 13.03 gives "1,0871", not 1,2.
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                              "('2026-03-13', 'USD', 1087100, 'ЕЦБ'), ('2026-03-16', 'USD', 1200000, 'ЕЦБ')"));
    views::Table t = views::currenciesView(b.context());
    QCOMPARE(t.subtitle, QStringLiteral("счетоводството е в евро · втора валута на справките: BGN"));
    QCOMPARE(buttons(t), (QStringList{"Курсове=go:nom.x", "Втора валута=form:report2", "Нова валута=form:currency:new!"}));
    QCOMPARE(t.rows.size(), 16);
    // BGN has no row in exchange_rates: its rate is fixed and shown with the last day of the range
    // as its date.
    QCOMPARE(texts(t.rows[1]), (QStringList{"BGN", "Български лев", "1,95583", "15.03.2026", "фиксиран", "активна"}));
    QCOMPARE(texts(t.rows[14]).first(), QStringLiteral("TRY"));
    QCOMPARE(t.rows[14].cells[5].text, QStringLiteral("изключена"));

    b.filter = QStringLiteral("ДОЛАР");
    t = views::currenciesView(b.context());
    QCOMPARE(rowsOf(t).size(), 3); // USD, CAD and AUD
    // Matches the code USD whatever the case, and no longer the other dollars, which matched by
    // name.
    b.filter = QStringLiteral("us");
    t = views::currenciesView(b.context());
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"USD", "Щатски долар", "1,0871", "13.03.2026", "ЕЦБ", "активна"}}));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("currency:USD"));
    // A currency without a rate keeps its row, with "няма" for the rate and blank date and source.
    b.filter = QStringLiteral("GBP");
    t = views::currenciesView(b.context());
    QCOMPARE(texts(t.rows[0]).mid(2, 3), (QStringList{"няма", "", ""}));
    QCOMPARE(t.rows[0].cells[2].style, QStringLiteral("right muted"));
}

void TestCurrencyViews::rates()
{
    FxViewBooks b;
    // With no rates the subtitle names no date and the download button carries the "!" mark, which
    // goes once rates exist.
    views::Table t = views::ratesView(b.context());
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.subtitle, QStringLiteral("единици валута за 1 EUR · лев: 1,95583"));
    QCOMPARE(buttons(t).last(), QStringLiteral("Изтегли курсове от ЕЦБ=ui:fetchRates!"));
    // The GBP rate of 2999 lies in the future and must give way to the one of 12.03. Rates print
    // with at least four decimals: 850000 becomes "0,8500", while 1955830 keeps its fifth as
    // "1,95583".
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                              "('2026-03-13', 'USD', 1955830, 'ЕЦБ'), ('2026-03-12', 'GBP', 850000, 'ръчно'), "
                              "('2999-01-01', 'GBP', 900000, 'ЕЦБ')"));
    t = views::ratesView(b.context());
    // The date is the earlier of the two shown, 12.03 and not 13.03.
    QCOMPARE(t.subtitle, QStringLiteral("към 12.03.2026 · единици валута за 1 EUR · лев: 1,95583"));
    QCOMPARE(buttons(t).last(), QStringLiteral("Изтегли курсове от ЕЦБ=ui:fetchRates"));
    // 10^12 / 1,955,830 = 511,291.88 millionths.
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"GBP", "0,8500", "1,176471", "12.03.2026", "въведен на ръка"},
                                             {"USD", "1,95583", "0,511292", "13.03.2026", "Европейска централна банка"}}));
    b.filter = QStringLiteral("Us");
    QCOMPARE(rowsOf(views::ratesView(b.context())).size(), 1);
}

void TestCurrencyViews::positionsEmpty()
{
    FxViewBooks b;
    const views::Table t = views::currencyPositionsView(b.context());
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.subtitle, QStringLiteral("към 31.03.2026 · по последния курс до тази дата"));
    QCOMPARE(t.emptyText, QStringLiteral("Няма неплатени фактури във валута и няма сметки във валута с наличност."));
    QCOMPARE(buttons(t), (QStringList{"Сметки за разликите=form:fxaccounts", "Преоцени=form:fxrevalue!"}));
}

void TestCurrencyViews::positions()
{
    FxViewBooks b;
    const qint64 acme = b.partner(QStringLiteral("Акме"));
    // USD 1,000.00 at 909.09 both ways; at 1.05 each is worth 952.38.
    const qint64 sale = b.fxInvoice(true, acme, 90909, 100000);
    // Mirrors the sale with the same amounts, so that the two differences cancel in the total.
    b.fxInvoice(false, acme, 90909, 100000);
    // No GBP rate is inserted below, which makes this the position that cannot be valued.
    b.fxInvoice(false, acme, 11000, 10000, QStringLiteral("GBP"));
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-03-20', 'USD', 1050000)"));
    // The rate of 20.03 falls after the range's end on 15.03 but before this date, so it is this
    // date that decides which rate applies.
    b.to = QDate(2026, 3, 25);
    const views::Table t = views::currencyPositionsView(b.context());
    // 952,38 at the rate less 909,09 in the books is 43,29.
    const QString plus = QStringLiteral("+") + Money{4329}.toString();
    // The expected sign is the typographic minus, not a hyphen.
    const QString minus = QStringLiteral("\u2212") + Money{4329}.toString();
    // Two section headings, one sale, two purchases and the total.
    QCOMPARE(t.rows.size(), 6);
    QCOMPARE(t.rows[0].kind, QStringLiteral("section"));
    QCOMPARE(texts(t.rows[0]), QStringList{"Вземания от клиенти"});
    QCOMPARE(texts(t.rows[1]), (QStringList{QStringLiteral("Акме · ФА 1"), "USD", Money{100000}.toString(),
                                            Money{90909}.toString(), "1,0500", Money{95238}.toString(), plus}));
    QCOMPARE(t.rows[1].cells[6].style, QStringLiteral("right ok"));
    // The row's key carries the document id, so the payment form opens for this very invoice.
    QCOMPARE(t.rows[1].actionKey, QStringLiteral("form:fxpay:doc:%1").arg(sale));
    QCOMPARE(t.rows[1].action, QStringLiteral("Постъпление"));
    QCOMPARE(texts(t.rows[2]), QStringList{"Задължения към доставчици"});
    // The same rise in value is a loss here, because the dollars are owed and not due to the firm.
    QCOMPARE(t.rows[3].cells[6].text, minus);
    QCOMPARE(t.rows[3].cells[6].style, QStringLiteral("right danger"));
    QCOMPARE(t.rows[3].action, QStringLiteral("Плати"));
    // Without a rate: no value at the rate, no difference, nothing in the sums.
    QCOMPARE(texts(t.rows[4]).mid(4), (QStringList{"няма курс", "", ""}));
    QCOMPARE(t.rows[4].cells[4].style, QStringLiteral("right danger"));
    QCOMPARE(t.rows[5].kind, QStringLiteral("total"));
    // +43,29 and −43,29 give zero, which is printed with a plus.
    QCOMPARE(t.rows[5].cells[6].text, QStringLiteral("+") + Money{}.toString());
    // One arg() call fills both %1 marks; the gains and losses are each 43,29 and are not netted
    // here.
    QCOMPARE(t.subtitle, QStringLiteral("към 25.03.2026 · положителни разлики %1 · отрицателни %1").arg(Money{4329}.toString()));
}

// A USD account whose 9 090,91 EUR were typed in as an opening: no amount in dollars is known, so the view shows none,
// no value at the rate and no difference, and says why.
void TestCurrencyViews::accountWithoutCurrencyAmount()
{
    FxViewBooks b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) VALUES "
                              "(2, 'bank', 'Банка USD', '504', 'USD')"));
    b.opening(QStringLiteral("504"), 2026, 0, 909091);
    // 9 090,91 EUR at 1,1 would come to 10 000,00 USD, but the view must not work the dollars back
    // from the rate.
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-03-20', 'USD', 1100000)"));
    const views::Table t = views::currencyPositionsView(b.context());
    QCOMPARE(t.rows.size(), 3);
    // The book value and the rate are still shown; what depends on the dollars is left out.
    QCOMPARE(texts(t.rows[1]), (QStringList{"Банка USD", "USD", "не е известна", Money{909091}.toString(), "1,1000", "",
                                            "не се преоценява", ""}));
    // The account adds nothing to the total.
    QCOMPARE(t.rows[2].cells[6].text, QStringLiteral("+") + Money{}.toString());
    QCOMPARE(t.chips.size(), 1);
    QVERIFY(t.chips[0].warn);
    QCOMPARE(t.chips[0].text, QStringLiteral("„Банка USD“ не се преоценява: наличността в USD не е известна"));
}

// „Банка USD“ holds USD 1 000,00 at 952,38 EUR on 31.12.2026 and 2026 was never carried: the lines of 2027 alone
// hold 0,00, so at 1,05 on 31.01.2027 the difference would be the whole 952,38 instead of 0,00. The view shows no
// book value and no difference for the account, and says why.
void TestCurrencyViews::accountBeforeTheCarry()
{
    FxViewBooks b;
    b.db->exec(QStringLiteral("INSERT INTO cash_accounts (id, kind, name, account_code, currency) VALUES "
                              "(2, 'bank', 'Банка USD', '504', 'USD')"));
    // Debits 504 and credits 503 with 952,38 EUR; the currency and the 1 000,00 USD are added to
    // the line by hand.
    EntryLine in = LedgerBooks::line(QStringLiteral("504"), QStringLiteral("503"), 95238);
    in.currency = QStringLiteral("USD");
    in.fxAmount = Money{100000};
    // The last day of 2026 keeps the entry out of the lines of 2027, and no opening for 2027 is
    // written.
    b.document(QDate(2026, 12, 31), {in});
    // Dated on the reporting day itself, and still used.
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2027-01-31', 'USD', 1050000)"));
    b.to = QDate(2027, 1, 31);
    const views::Table t = views::currencyPositionsView(b.context());
    QCOMPARE(t.rows.size(), 3);
    // The reverse of the case above: the dollars and their 952,38 at the rate are known, but the
    // book value is not, so no difference can be formed.
    QCOMPARE(texts(t.rows[1]), (QStringList{"Банка USD", "USD", Money{100000}.toString(), "не е известна", "1,0500",
                                            Money{95238}.toString(), "без начални салда", ""}));
    QCOMPARE(t.rows[1].cells[6].style, QStringLiteral("right danger"));
    QCOMPARE(t.rows[2].cells[6].text, QStringLiteral("+") + Money{}.toString());
    // Both sums stay at zero, and the subtitle goes on to name the year not carried over and where
    // to carry it from.
    QCOMPARE(t.subtitle,
             QStringLiteral("към 31.01.2027 · положителни разлики %1 · отрицателни %1 · Липсват началните салда за 2027 "
                            "г. и наличността по „Банка USD“ към 31.01.2027 не е известна: 2026 г. не е приключена и "
                            "салдата ѝ не са прехвърлени. Прехвърлете ги от Отчети › Начални салда при период от 2026 г.")
                 .arg(Money{}.toString()));
    QCOMPARE(t.chips.size(), 1);
    QVERIFY(t.chips[0].warn);
    QCOMPARE(t.chips[0].text, QStringLiteral("Липсват началните салда за 2027 г."));
}

QTEST_GUILESS_MAIN(TestCurrencyViews)
#include "tst_currencyviews.moc"
