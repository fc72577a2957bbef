// The second book's page and its trial balance.

#include "views/closingviews.h"

#include "core/database.h"
#include "core/ledgersets.h"
#include "services/books.h"
#include "views/statementviews.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// The view's year: a whole number from 2000 to 2200, else the current period's year.
int yearOf(const Context &ctx, bool *given = nullptr)
{
    // toInt leaves ok false for an empty or non-numeric parameter, so such input falls through to
    // the period's year instead of becoming year 0.
    bool ok = false;
    const int y = ctx.param.toInt(&ok, 10);
    // This reports only that a parameter was present, not that it was valid: "1999" or "abc" sets
    // it to true while the returned year is still that of the period. bookTrialBalanceView chooses
    // its end date by this flag.
    if (given)
        *given = !ctx.param.isEmpty();
    return ok && y >= 2000 && y <= 2200 ? y : ctx.period.year();
}

// A balance for its column: empty for 0, else the amount with its side.
QString sided(Money m)
{
    // Positive cents are a debit balance and negative cents a credit one. The side replaces the
    // minus sign, so -125000 cents are written as the text of +125000 followed by "Кт". A caller
    // that needs a visible zero has to supply it itself, as the total row of the trial balance
    // does.
    if (m.cents == 0)
        return {};
    return m.cents > 0 ? m.toString() + QStringLiteral(" Дт") : (-m).toString() + QStringLiteral(" Кт");
}

// Used for the two correction columns, where the heading already names the side, so the amount
// carries no suffix and zeros stay blank.
QString amountOrBlank(Money m)
{
    return m.cents == 0 ? QString() : m.toString();
}

// The amount has to be the fifth cell to land under "Сума". The three empty cells stand for the
// date, debit and credit columns, which mean nothing for a yearly result.
void summaryRow(Table &t, const QString &label, Money amount, bool bold)
{
    t.rows << row({cell(label, bold ? QStringLiteral("bold") : QString()), cell({}), cell({}), cell({}),
                   cell(amount.toString(), bold ? QStringLiteral("right bold") : QStringLiteral("right"))});
}

// The order of the tests decides the label. The kind comes first, so an entry that is not of kind
// Adjust is labelled as closing whatever its reversal links say. After that an entry that reverses
// another is told apart from one that has been reversed. An empty text is left for a correction
// still in force.
QString stateOf(const BookAdjustment &a)
{
    if (a.kind != bookadjust::Adjust)
        return QStringLiteral("приключване");
    if (a.reverses != 0)
        return QStringLiteral("сторно");
    if (a.reversedBy != 0)
        return QStringLiteral("сторнирана");
    return {};
}

// Adds the year's corrections under their own heading. Entries no longer in force stay in the
// list, muted and with their state, so a correction and its reversal can both be seen.
void correctionRows(Table &t, const BookService &books, int year, bool closed)
{
    t.rows << section(QStringLiteral("Корекции за %1 г.").arg(year));
    const QList<BookAdjustment> list = books.adjustments(year);
    // The section heading is already in the table, so the table is not empty and its emptyText
    // cannot speak for this case. A muted row says instead that the two books agree.
    if (list.isEmpty()) {
        t.rows << row({cell(QStringLiteral("няма корекции: двете книги съвпадат"), QStringLiteral("muted"))});
        return;
    }
    for (const BookAdjustment &a : list) {
        // In force means an Adjust entry that neither reverses another nor has been reversed
        // itself. This is the same condition under which stateOf returns an empty text, so the two
        // must change together.
        const bool active = a.kind == bookadjust::Adjust && a.reverses == 0 && a.reversedBy == 0;
        Row r = row({cell(a.note, active ? QString() : QStringLiteral("muted")),
                     cell(date(a.date), QStringLiteral("mono")), cell(a.debit, QStringLiteral("mono bold")),
                     cell(a.credit, QStringLiteral("mono bold")),
                     cell(a.amount.toString(), active ? QStringLiteral("right") : QStringLiteral("right muted")),
                     cell(stateOf(a), QStringLiteral("muted"))});
        // Only a correction in force in an open year can be reversed from here. Reversals,
        // reversed entries and closing entries get no button, which keeps a second reversal of the
        // same correction off the page. The id travels in the verb, so correction 42 gives
        // "book:reverse:42".
        if (active && !closed)
            setButton(r, QStringLiteral("Сторно"), QStringLiteral("book:reverse:%1").arg(a.id),
                      {QStringLiteral("Сторно на корекция"),
                       QStringLiteral("Корекцията „%1“ за %2 ще бъде върната с обратен запис на същата дата.")
                           .arg(a.note, a.amount.toString()),
                       QStringLiteral("Сторнирай")});
        t.rows << r;
    }
}

// Shows one of three states: closed, open but blocked with the obstacle as a warning, or open and
// ready with a button.
void closingRow(Table &t, const BookService &books, int year, bool closed)
{
    t.rows << section(QStringLiteral("Приключване"));
    // A closed year is not asked for an obstacle and gets an empty text, the same value as an open
    // year that is ready. The button condition below therefore has to test closed as well as the
    // obstacle.
    const QString obstacle = closed ? QString() : books.closingObstacle(year);
    Cell first = cell(QStringLiteral("Корекциите по приходите и разходите се отнасят в сметка 123"));
    if (closed)
        first = cell(QStringLiteral("Корекциите по приходите и разходите са отнесени в сметка 123"));
    else if (!obstacle.isEmpty())
        first = cell(obstacle, QStringLiteral("warn"));
    Row r = row({first, cell({}), cell({}), cell({}), cell({}),
                 closed ? cell(QStringLiteral("приключена"), QStringLiteral("ok"))
                        : cell(QStringLiteral("отворена"), QStringLiteral("muted"))});
    // The year goes into the verb, as in "book:close:2024", so the closing acts on the year shown
    // on the page and not on the current period's.
    if (!closed && obstacle.isEmpty())
        setButton(r, QStringLiteral("Приключи"), QStringLiteral("book:close:%1").arg(year),
                  {QStringLiteral("Приключване на %1 г. във втората книга").arg(year),
                   QStringLiteral("След приключването в %1 г. не се въвеждат и не се сторнират корекции. "
                                  "Приключването не може да бъде върнато.")
                       .arg(year),
                   QStringLiteral("Приключи")});
    t.rows << r;
}

} // namespace

// Builds the page for one year in a fixed order: the result under both bases, then the
// corrections, then the closing. The closed flag is read once and handed to both helpers, so the
// reverse and close buttons follow the same answer.
Table booksView(const Context &ctx)
{
    const int year = yearOf(ctx);
    const BookService books{ctx.db, ctx.user};
    const QString mainBasis = books.mainBasis();
    const QString second = books.secondBasis();
    Table t;
    t.title = QStringLiteral("Втора книга по %1").arg(second);
    // Without a second book the page is only an offer to turn it on. It returns before any result
    // or correction is read, and the single column is there to give the table a shape while
    // emptyText explains the choice.
    if (!books.kept()) {
        t.subtitle = QStringLiteral("не се води");
        t.emptyText = QStringLiteral("Фирмата води счетоводството си по %1. Ако трябва да отчита и по %2, включете "
                                     "втората книга: тя съдържа всички записи на основната и корекциите, които "
                                     "важат само за %2.")
                          .arg(mainBasis, second);
        t.buttons = {HeaderButton{QStringLiteral("Включи втора книга"), QStringLiteral("book:on"), true}};
        t.columns = {column(QStringLiteral("Основание"), 0)};
        return t;
    }
    t.subtitle = QStringLiteral("%1 г. · основната книга по %2 и корекциите").arg(year).arg(mainBasis);
    // The trial balance link passes the year on, which makes that view end on 31 December of the
    // year instead of at the end of the context's range.
    t.buttons = {HeaderButton{QStringLiteral("Ведомост"), QStringLiteral("go:fs.bkt:%1").arg(year), false},
                 HeaderButton{QStringLiteral("Баланс"), QStringLiteral("go:fs.bkb"), false},
                 HeaderButton{QStringLiteral("ОПР"), QStringLiteral("go:fs.bkp"), false},
                 HeaderButton{QStringLiteral("Корекция"), QStringLiteral("form:bookadj:new"), true}};
    const bool closed = books.yearClosed(year);
    if (closed)
        t.chips << Chip{QStringLiteral("%1 г. е приключена ✓").arg(year), false};
    t.columns = {column(QStringLiteral("Основание"), 0),  column(QStringLiteral("Дата"), 100),
                 column(QStringLiteral("Дебит"), 80),     column(QStringLiteral("Кредит"), 80),
                 column(QStringLiteral("Сума"), 130, 0, true), column(QStringLiteral("Състояние"), 120),
                 column(QString(), 90)};
    // The range is the whole calendar year, whatever the period in the context. The two parts come
    // back separately, and the second book's result is their sum: a main result of 1000.00 with
    // corrections of -200.00 gives 800.00 in the bold row.
    const auto [mainResult, corrections] = books.result(ReportRange{QDate(year, 1, 1), QDate(year, 12, 31)});
    t.rows << section(QStringLiteral("Резултат за %1 г. (приходи минус разходи)").arg(year));
    summaryRow(t, QStringLiteral("По основната книга (%1)").arg(mainBasis), mainResult, false);
    summaryRow(t, QStringLiteral("Корекции за %1").arg(second), corrections, false);
    summaryRow(t, QStringLiteral("По втората книга (%1)").arg(second), mainResult + corrections, true);
    correctionRows(t, books, year, closed);
    closingRow(t, books, year, closed);
    return t;
}

// Lists each account with its main balance, its corrections and the balance in the second book,
// then checks that the second book balances.
Table bookTrialBalanceView(const Context &ctx)
{
    bool given = false;
    const int year = yearOf(ctx, &given);
    QDate end = QDate(year, 12, 31);
    // A parameter fixes the end at 31 December of the year, so "2023" gives 2023-12-31. Without
    // one the end follows the context's range, which may fall within a year. From here on
    // end.year() is the year that counts, and the header link and the warnings use it.
    if (!given)
        end = ctx.rangeEnd();
    const BookService books{ctx.db, ctx.user};
    Table t;
    t.title = QStringLiteral("Оборотна ведомост на втората книга");
    t.subtitle = QStringLiteral("салда към %1 · от %2 към %3").arg(date(end), books.mainBasis(), books.secondBasis());
    t.emptyText = QStringLiteral("Няма салда към тази дата.");
    t.buttons = {HeaderButton{QStringLiteral("Втора книга"), QStringLiteral("go:fs.bk:%1").arg(end.year()), false},
                 HeaderButton{QStringLiteral("Баланс"), QStringLiteral("go:fs.bkb"), false},
                 HeaderButton{QStringLiteral("ОПР"), QStringLiteral("go:fs.bkp"), false}};
    t.columns = {column(QStringLiteral("Сметка"), 80),
                 column(QStringLiteral("Наименование"), 0),
                 column(QStringLiteral("Основна книга"), 150, 0, true),
                 column(QStringLiteral("Корекции Дт"), 120, 0, true),
                 column(QStringLiteral("Корекции Кт"), 120, 0, true),
                 column(QStringLiteral("Втора книга"), 150, 0, true)};
    // The title, buttons and columns are already set, so the view keeps its shape and only the
    // empty text changes. Returning here also skips the balance chips, which would say nothing
    // about a book that is not kept.
    if (!books.kept()) {
        t.emptyText = QStringLiteral("Втората книга не се води. Включва се от „Отчети › Още › Втора книга“.");
        return t;
    }
    Money main, debit, credit, second;
    // The range starts on 1 January of the end date's own year, so corrections are gathered for
    // that year alone up to the end date.
    for (const BookRow &b : books.trialBalance(ReportRange{QDate(end.year(), 1, 1), end})) {
        const bool corrected = b.debit.cents != 0 || b.credit.cents != 0;
        // The balance is signed with debit positive. A main balance of -500.00 with a debit
        // correction of 200.00 gives -300.00, written as 300.00 with the side "Кт".
        const Money balance = b.main + b.debit - b.credit;
        Row r = row({cell(b.code, QStringLiteral("mono bold")), cell(b.name, corrected ? QStringLiteral("bold") : QString()),
                     cell(sided(b.main), QStringLiteral("right")), cell(amountOrBlank(b.debit), QStringLiteral("right")),
                     cell(amountOrBlank(b.credit), QStringLiteral("right")),
                     cell(sided(balance), corrected ? QStringLiteral("right bold") : QStringLiteral("right"))});
        r.link = QStringLiteral("rep.gl:") + b.code;
        t.rows << r;
        main += b.main;
        debit += b.debit;
        credit += b.credit;
        second += balance;
    }
    if (!t.rows.isEmpty()) {
        // The helper sided returns an empty text for 0, which suits an account row but would leave
        // a balanced total looking unfilled. The total row therefore writes the zero out.
        const QString zero = Money{}.toString();
        Row total = row({cell({}), cell(QStringLiteral("Общо"), QStringLiteral("bold")),
                         cell(main.cents == 0 ? zero : sided(main), QStringLiteral("right bold")),
                         cell(debit.toString(), QStringLiteral("right bold")),
                         cell(credit.toString(), QStringLiteral("right bold")),
                         cell(second.cents == 0 ? zero : sided(second), QStringLiteral("right bold"))});
        total.kind = QStringLiteral("total");
        t.rows << total;
    }
    // Two conditions must hold: the corrections have equal debits and credits, and the signed
    // balances add up to 0. As second equals main + debit - credit, equal corrections still fail
    // the test when the main balances do not sum to 0.
    if (debit != credit || second.cents != 0)
        t.chips << Chip{QStringLiteral("Втората книга не е в равновесие"), true};
    else
        t.chips << Chip{QStringLiteral("Втората книга е в равновесие ✓"), false};
    // Several earlier years may be open, but only the first of the list is named, so one chip
    // stands for them all.
    const QList<int> open = books.openYearsBefore(end.year());
    if (!open.isEmpty())
        t.chips << Chip{QStringLiteral("%1 г. не е приключена във втората книга").arg(open.first()), true};
    warnOpenings(t, ctx.db, end.year());
    return t;
}

} // namespace tuvel::views
