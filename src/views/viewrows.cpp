/*
 * Builds the columns and rows that table views are made of, matches texts against the search
 * filter, and turns stored text and dates into what a reader sees. The functions share no state,
 * and text that cannot be read gives a fallback value instead of an error.
 */
#include "views/viewrows.h"

#include "core/datetext.h"

#include <QDateTime>

namespace tuvel::views {

Column column(const QString &title, qint32 width, qint32 flex, bool right)
{
    return Column{title, width, flex, right};
}

Row section(const QString &title)
{
    Row r;
    r.kind = QStringLiteral("section");
    r.cells = {cell(title, QStringLiteral("bold"))};
    return r;
}

Row row(const QList<Cell> &cells, const QString &rowKey)
{
    Row r;
    r.cells = cells;
    r.rowKey = rowKey;
    return r;
}

void setButton(Row &row, const QString &label, const QString &key, const Confirm &confirm)
{
    row.action = label;
    row.actionKey = key;
    row.confirm = confirm;
}

bool matches(const Context &ctx, const QStringList &texts)
{
    // Only the ends are trimmed: a filter of spaces alone lets every row pass, while a space
    // inside the filter must match.
    const QString filter = ctx.filter.trimmed();
    if (filter.isEmpty())
        return true;
    for (const QString &text : texts) {
        if (text.contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Trailing letters or a value beyond 64 bits also give 0, so a caller cannot tell a failure
    // from a real zero.
    return ok ? value : 0;
}

QString isoDateTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? dateTimeText(time) : text;
}

Row totalRow(const QList<Cell> &cells)
{
    Row r;
    r.kind = QStringLiteral("total");
    r.cells = cells;
    return r;
}

QDate periodEnd(const Context &ctx)
{
    // Stepping back from the first of the next month handles every month length: February 2026
    // goes to 2026-03-01, then 2026-02-28.
    return QDate(ctx.period.year(), ctx.period.month(), 1).addMonths(1).addDays(-1);
}

QString monthTitle(const QDate &day)
{
    static const QStringList names = {
        QStringLiteral("януари"),    QStringLiteral("февруари"), QStringLiteral("март"),    QStringLiteral("април"),
        QStringLiteral("май"),       QStringLiteral("юни"),      QStringLiteral("юли"),     QStringLiteral("август"),
        QStringLiteral("септември"), QStringLiteral("октомври"), QStringLiteral("ноември"), QStringLiteral("декември")};
    return names.value(day.month() - 1) + QLatin1Char(' ') + QString::number(day.year());
}

} // namespace tuvel::views
