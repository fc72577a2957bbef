/*
 * Runs a view's builder and prepares its table for display: it checks the user's right, removes
 * the columns the user has hidden and, for report views, converts amounts to the report currency.
 * buildView directs these steps and turns database errors and overflows into an error text in the
 * result. Hiding comes before conversion because it matches columns by title, and conversion
 * rewrites "EUR" in titles.
 */
#include "views/viewbuild.h"

#include "core/access.h"
#include "core/database.h"
#include "core/money.h"
#include "services/currencies.h"
#include "services/viewprefs.h"
#include "views/registry.h"

#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace tuvel::views {

QString viewRefusal(const QString &right)
{
    return QStringLiteral("Нямате право да преглеждате този раздел (%1).").arg(access::rightTitle(right));
}

BuiltView buildView(const QString &key, const Builder &builder, const Context &ctx, bool secondCurrency)
{
    BuiltView view;
    // Without a builder the result stays at its defaults, with no error set.
    if (!builder)
        return view;
    try {
        const QString right = viewRight(key);
        // On refusal the builder is not run, so none of its data is read; the table carries only
        // the explanation.
        if (!right.isEmpty() && !access::can(ctx.db, ctx.user, right)) {
            view.table.title = QStringLiteral("Няма достъп");
            view.table.emptyText = viewRefusal(right);
        } else {
            view.table = builder(ctx);
            hideColumns(view.table, ViewPrefs(ctx.db, ctx.user).hidden(key));
        }
        // Set only after the builder and the hiding have returned, so an exception in either
        // leaves it at its default.
        view.available = true;
        if (secondCurrency && (key.startsWith(QLatin1String("rep.")) || key.startsWith(QLatin1String("fs."))))
            convertToReportCurrency(view.table, ctx);
    } catch (const DbError &e) {
        qWarning("Cannot build view %s: %s", key.toLocal8Bit().constData(), e.message.toLocal8Bit().constData());
        view.error = e.message;
    } catch (const std::overflow_error &) {
        // A product or ratio of amounts past 64 bits, from amounts stored before their bound was kept.
        view.error = sumOutOfRange();
    }
    return view;
}

void hideColumns(Table &table, const QStringList &titles)
{
    if (titles.isEmpty() || table.columns.size() < 2)
        return;
    // Goes from the end so that a removal does not shift columns still to be visited. It stops at
    // 1: the first column cannot be hidden.
    for (qsizetype i = table.columns.size() - 1; i >= 1; --i) {
        // A reference into the column list, not to be used after removeAt below.
        const QString &title = table.columns.at(i).title;
        if (title.isEmpty() || !titles.contains(title))
            continue;
        table.columns.removeAt(i);
        for (Row &row : table.rows) {
            if (row.kind != QLatin1String("section") && row.cells.size() > i)
                row.cells.removeAt(i);
        }
    }
}

void convertToReportCurrency(Table &table, const Context &ctx)
{
    const QString currency = CurrencyService(ctx.db).reportCurrency();
    const bool leva = currency == QLatin1String("BGN");
    std::optional<CurrencyRate> rate;
    if (!leva) {
        const QDate rateDate = ctx.rangeEnd();
        rate = CurrencyService(ctx.db).rate(currency, rateDate);
        if (!rate) {
            table.subtitle += QStringLiteral(" · няма курс на %1 към %2").arg(currency, date(rateDate));
            return;
        }
    }
    const QString debit = QStringLiteral(" Дт");
    const QString credit = QStringLiteral(" Кт");
    for (Row &row : table.rows) {
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            Cell &c = row.cells[i];
            const bool amountColumn = i < table.columns.size() && table.columns.at(i).right;
            // An amount is recognised by its cell style or by its column's alignment; NotAmount in
            // the style exempts a cell.
            if (c.text.isEmpty() || !(c.style.contains(QLatin1String("right")) || amountColumn)
                || c.style.contains(NotAmount))
                continue;
            QString text = c.text;
            QString suffix;
            if (text.endsWith(debit) || text.endsWith(credit)) {
                // Both suffixes are three characters with the space. They are cut off for parsing
                // and put back after conversion.
                suffix = text.right(3);
                text.chop(3);
            }
            const std::optional<Money> amount = Money::parse(text);
            if (!amount)
                continue;
            // Caught per cell, so one overflow does not reach buildView and replace the view with
            // an error.
            try {
                const Money converted = leva ? toBgn(*amount) : currencyFromEur(*amount, rate->rate);
                c.text = converted.toString() + suffix;
            } catch (const std::overflow_error &) {
                // No real amount gets here; the cell stays in euro.
            }
        }
    }
    if (leva)
        table.subtitle += QStringLiteral(" · в лева по 1,95583");
    else
        table.subtitle += QStringLiteral(" · в %1 по курс %2 от %3").arg(currency, rateText(rate->rate), date(rate->date));
    for (Column &column : table.columns)
        column.title.replace(QLatin1String("EUR"), currency);
}

} // namespace tuvel::views
