/*
 * Lays out three tables from the currency and rate services: the currencies, their latest rates
 * and the open positions in a currency. For the positions, one list for one day is walked once per
 * group, and positionRow both builds a row and adds its difference to one of two running sums. The
 * total row and the final subtitle are made from these sums, so they come after the loop. Only the
 * positions table is offered through currencyDomain; the other two are plain functions for callers
 * elsewhere.
 */
#include "views/currencyviews.h"

#include "core/cashsets.h"
#include "core/database.h"
#include "core/document.h"
#include "core/money.h"
#include "services/currencies.h"
#include "services/rates.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

Table currenciesView(const Context &ctx)
{
    const CurrencyService service(ctx.db, ctx.user);
    Table t;
    t.title = QStringLiteral("Валути");
    t.subtitle = QStringLiteral("счетоводството е в евро · втора валута на справките: %1").arg(service.reportCurrency());
    t.buttons = {HeaderButton{QStringLiteral("Курсове"), QStringLiteral("go:nom.x"), false},
                 HeaderButton{QStringLiteral("Втора валута"), QStringLiteral("form:report2"), false},
                 HeaderButton{QStringLiteral("Нова валута"), QStringLiteral("form:currency:new"), true}};
    t.columns = {column(QStringLiteral("Код"), 80), column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Курс за 1 EUR"), 150, 0, true), column(QStringLiteral("От дата"), 110),
                 column(QStringLiteral("Източник"), 120), column(QStringLiteral("Състояние"), 110)};
    for (const Currency &c : service.currencies(false)) {
        if (!matches(ctx, {c.code, c.name}))
            continue;
        // The rate is asked for as of ctx.today. When there is none, the row stays in the table
        // with "няма" in place of the rate and with empty date and source cells.
        const std::optional<CurrencyRate> rate = service.rate(c.code, ctx.today);
        t.rows << row({cell(c.code, QStringLiteral("mono bold")), cell(c.name),
                       rate ? cell(rateText(rate->rate), QStringLiteral("right mono"))
                            : cell(QStringLiteral("няма"), QStringLiteral("right muted")),
                       cell(rate ? date(rate->date) : QString(), QStringLiteral("mono")),
                       cell(rate ? rate->source : QString(), QStringLiteral("muted")),
                       c.active ? cell(QStringLiteral("активна"), QStringLiteral("ok"))
                                : cell(QStringLiteral("изключена"), QStringLiteral("muted"))},
                      QStringLiteral("currency:") + c.code);
    }
    return t;
}

Table ratesView(const Context &ctx)
{
    const QList<ExchangeRate> rates = RateService(ctx.db, ctx.user).latest(QDate::currentDate());
    Table t;
    t.title = QStringLiteral("Валутни курсове");
    // The date in the subtitle is that of the first rate; each row shows its own. first() needs a
    // list that is not empty, hence the test before it.
    t.subtitle = rates.isEmpty() ? QStringLiteral("единици валута за 1 EUR · лев: 1,95583")
                                 : QStringLiteral("към %1 · единици валута за 1 EUR · лев: 1,95583")
                                       .arg(date(rates.first().date));
    t.emptyText = QStringLiteral("Няма изтеглени курсове. Използвайте „Изтегли курсове“ (ЕЦБ).");
    t.columns = {column(QStringLiteral("Валута"), 100), column(QStringLiteral("Курс за 1 EUR"), 160, 0, true),
                 column(QStringLiteral("1 единица в EUR"), 170, 0, true), column(QStringLiteral("Дата"), 110),
                 column(QStringLiteral("Източник"), 0)};
    // The flag of the fetch button is set only while there are no rates at all.
    t.buttons = {HeaderButton{QStringLiteral("Валути"), QStringLiteral("go:nom.cur"), false},
                 HeaderButton{QStringLiteral("Въведи курс"), QStringLiteral("form:rate:new"), false},
                 HeaderButton{QStringLiteral("Изтегли курсове от ЕЦБ"), QStringLiteral("ui:fetchRates"), rates.isEmpty()}};
    for (const ExchangeRate &r : rates) {
        if (!matches(ctx, {r.currency}))
            continue;
        // The source is read from the table by currency and date, one query per row. The date is
        // bound as ISO text, so it has to match the form in which rate_date is stored.
        const QString source = ctx.db
                                   .scalar(QStringLiteral("SELECT source FROM exchange_rates WHERE currency = ? "
                                                          "AND rate_date = ?"),
                                           {r.currency, isoDate(r.date)})
                                   .toString();
        // The inverse rate, in millionths: 10^12 is one unit in micros, scaled by another million
        // to keep six places. For 1,95583 the divisor is 1 955 830 and the result 511 292 micros,
        // or 0,511292 EUR. The rate must not be zero, as it is the divisor.
        const Decimal unit{roundedDivide(1'000'000'000'000, r.rate.micros)};
        // Any source other than ratesource::Manual is shown as the European Central Bank.
        t.rows << row({cell(r.currency, QStringLiteral("mono bold")), cell(rateText(r.rate), QStringLiteral("right")),
                       cell(unit.toString(), QStringLiteral("right muted")), cell(date(r.date), QStringLiteral("mono")),
                       cell(source == ratesource::Manual ? QStringLiteral("въведен на ръка")
                                                             : QStringLiteral("Европейска централна банка"),
                            QStringLiteral("muted"))});
    }
    return t;
}

namespace {

// "+" and the amount for a favourable difference, the minus sign U+2212 and the amount otherwise.
QString signedAmount(bool favourable, Money amount)
{
    return (favourable ? QStringLiteral("+") : QStringLiteral("\u2212")) + amount.toString();
}

// `uncarried`: the account's balance of the year before is missing from its book value, which is then not known.
Row positionRow(const FxPosition &p, bool uncarried, Money *favourableSum, Money *unfavourableSum)
{
    // Without a rate, or with an unknown book value, the difference stays zero, so the row adds
    // nothing to either sum.
    const Money difference = p.rate && !uncarried ? p.currentEur - p.bookEur : Money{};
    const bool payable = p.kind == QLatin1String("payable");
    // A debt is better when it shrinks, a claim or a balance when it grows. With 1000 EUR in the
    // books and 980 at the rate, a payable gives a favourable 20 and a receivable an unfavourable
    // 20. Equal values count as unfavourable, but with size zero.
    const bool favourable = p.rate && (payable ? p.currentEur < p.bookEur : p.currentEur > p.bookEur);
    // Both sums hold sizes without a sign; which sum is chosen carries the direction.
    const Money size = difference.cents < 0 ? -difference : difference;
    *(favourable ? favourableSum : unfavourableSum) += size;
    // An account whose amount in the currency is not known has no value at the rate and no difference.
    const bool known = p.unrevalued.isEmpty() && !uncarried;
    // The cells follow the column order of currencyPositionsView. In the difference column a zero
    // is left blank, and when both reasons apply the missing opening balances are named before the
    // unknown amount in the currency.
    Row r = row({cell(p.label, QStringLiteral("bold")), cell(p.currency, QStringLiteral("mono")),
                 p.unrevalued.isEmpty() ? cell(p.fxAmount.toString(), QStringLiteral("right ") + NotAmount)
                                        : cell(QStringLiteral("не е известна"), QStringLiteral("right danger")),
                 uncarried ? cell(QStringLiteral("не е известна"), QStringLiteral("right danger"))
                           : cell(p.bookEur.toString(), QStringLiteral("right")),
                 p.rate ? cell(rateText(p.rate->rate), QStringLiteral("right mono ") + NotAmount)
                        : cell(QStringLiteral("няма курс"), QStringLiteral("right danger")),
                 cell(p.rate && p.unrevalued.isEmpty() ? p.currentEur.toString() : QString(), QStringLiteral("right")),
                 known      ? cell(difference.cents == 0 ? QString() : signedAmount(favourable, size),
                                   favourable ? QStringLiteral("right ok") : QStringLiteral("right danger"))
                 : uncarried ? cell(QStringLiteral("без начални салда"), QStringLiteral("right danger"))
                             : cell(QStringLiteral("не се преоценява"), QStringLiteral("right danger"))});
    // A position with a key can be settled through the payment form, and its button differs for
    // payables. One without a key gets an empty cell where the button would be and links to the
    // ledger of its account.
    if (!p.key.isEmpty()) {
        setButton(r, payable ? QStringLiteral("Плати") : QStringLiteral("Постъпление"), QStringLiteral("form:fxpay:") + p.key);
    } else {
        r.cells << cell({});
        r.link = QStringLiteral("rep.gl:") + p.account;
    }
    return r;
}

} // namespace

Table currencyPositionsView(const Context &ctx)
{
    // Without an end date the day is the last of the period's month. Building it from day 1 makes
    // it right for any day in the period: 10 February 2025 gives 28 February.
    const QDate day = ctx.to.isValid() ? ctx.to : QDate(ctx.period.year(), ctx.period.month(), 1).addMonths(1).addDays(-1);
    Table t;
    t.title = QStringLiteral("Валутни позиции");
    t.subtitle = QStringLiteral("към %1 · по последния курс до тази дата").arg(date(day));
    t.emptyText = QStringLiteral("Няма неплатени фактури във валута и няма сметки във валута с наличност.");
    t.buttons = {HeaderButton{QStringLiteral("Сметки за разликите"), QStringLiteral("form:fxaccounts"), false},
                 HeaderButton{QStringLiteral("Преоцени"), QStringLiteral("form:fxrevalue"), true}};
    t.columns = {column(QStringLiteral("Позиция"), 0),
                 column(QStringLiteral("Валута"), 70),
                 column(QStringLiteral("Във валутата"), 130, 0, true),
                 column(QStringLiteral("По счетоводство, EUR"), 170, 0, true),
                 column(QStringLiteral("Курс за 1 EUR"), 120, 0, true),
                 column(QStringLiteral("По курса, EUR"), 130, 0, true),
                 column(QStringLiteral("Разлика"), 120, 0, true),
                 column(QString(), 110)};
    const CurrencyService currencies(ctx.db, ctx.user);
    const QList<FxPosition> positions = currencies.positions(day);
    // The reasons of the accounts read without their balance of the year before, each once, told after the sums.
    QStringList uncarried;
    Money favourable;
    Money unfavourable;
    // The order here is the order on the page. A position of another kind gets no row and enters
    // neither sum.
    const std::pair<const char *, QString> groups[] = {
        {"receivable", QStringLiteral("Вземания от клиенти")},
        {"payable", QStringLiteral("Задължения към доставчици")},
        {"cash", QStringLiteral("Банкови сметки и каси")},
    };
    for (const auto &[kind, title] : groups) {
        bool first = true;
        for (const FxPosition &p : positions) {
            // Every pass goes through the whole list and keeps one kind, so the positions need not
            // come sorted by kind.
            if (p.kind != QLatin1String(kind))
                continue;
            // The heading waits for the first match, so a group without positions leaves no
            // heading behind.
            if (first)
                t.rows << section(title);
            first = false;
            // A text that is not empty is the reason why the book value is incomplete. Several
            // accounts may give the same reason, so it is collected once, while positionRow needs
            // only to know whether there is one.
            const QString missing = currencies.uncarried(p, day);
            if (!missing.isEmpty() && !uncarried.contains(missing))
                uncarried << missing;
            t.rows << positionRow(p, !missing.isEmpty(), &favourable, &unfavourable);
            // The chip stays short beside the title; the revaluation's form tells what to do.
            if (!p.unrevalued.isEmpty())
                t.chips << Chip{QStringLiteral("„%1“ не се преоценява: наличността в %2 не е известна")
                                    .arg(p.label, p.currency),
                                true};
        }
    }
    // With no positions the function ends here, keeping the first subtitle and adding no total
    // row.
    if (t.rows.isEmpty())
        return t;
    // The larger sum is found first, so the subtraction is never negative and signedAmount
    // supplies the sign. Favourable 120 and unfavourable 150 give a minus and 30; equal sums give
    // a plus and zero.
    Row total = row({cell(QStringLiteral("Общо")), cell({}), cell({}), cell({}), cell({}), cell({}),
                     cell(signedAmount(favourable >= unfavourable,
                                       favourable >= unfavourable ? favourable - unfavourable : unfavourable - favourable),
                          QStringLiteral("right")),
                     cell({})});
    total.kind = QStringLiteral("total");
    t.rows << total;
    // Replaces the subtitle set at the start, now that both sums are known.
    t.subtitle = QStringLiteral("към %1 · положителни разлики %2 · отрицателни %3")
                     .arg(date(day), favourable.toString(), unfavourable.toString());
    // Has to follow the assignment above, which would otherwise wipe out the reasons appended
    // here.
    if (!uncarried.isEmpty()) {
        t.chips << Chip{QStringLiteral("Липсват началните салда за %1 г.").arg(day.year()), true};
        t.subtitle += QStringLiteral(" · ") + uncarried.join(QStringLiteral(" · "));
    }
    return t;
}

namespace {

// The name tested here must also stand in reportNames.
Builder reportView(const keys::ViewKey &key)
{
    if (key.name == QLatin1String("fx"))
        return currencyPositionsView;
    return {};
}

QStringList reportNames()
{
    return {QStringLiteral("fx")};
}

} // namespace

Domain currencyDomain()
{
    return {"currency", {{"rep", reportView, nullptr, reportNames}}, {}};
}

} // namespace tuvel::views
