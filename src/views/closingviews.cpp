/*
 * Shows the checklist for closing a month and carries out the yearly verbs for closing, opening
 * balances and the second book. closingDomain ties it together: view codes of the "fs" group are
 * looked up in one table of builders, and verbs are matched by the prefixes "year:" and "book:".
 * The buttons of the second book's page send keys that the function book takes apart again, so the
 * key format must stay the same on both sides. The verb functions answer with a message for the
 * user and report success through ok.
 */
#include "views/closingviews.h"

#include "core/database.h"
#include "core/ledgersets.h"
#include "core/plural.h"
#include "services/assets.h"
#include "services/books.h"
#include "services/closing.h"
#include "views/viewrows.h"

#include <QHash>

namespace tuvel::views {

namespace {

// The month is padded to two digits, so month 3 of 2024 gives "03.2024".
QString monthLabel(int year, int month)
{
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// Info leaves the switch and ends as "muted". A state added later without a case of its own would
// end up there too, without any sign of an error.
QString stateStyle(ClosingCheck::State state)
{
    switch (state) {
    case ClosingCheck::Ok:
        return QStringLiteral("ok");
    case ClosingCheck::Warn:
        return QStringLiteral("warn");
    case ClosingCheck::Info:
        break;
    }
    return QStringLiteral("muted");
}

// Matches the whole action text, so only exactly "close" and "reopen" ask for confirmation. Any
// other action gets an empty Confirm.
Confirm lockConfirm(const QString &action, const QString &month)
{
    if (action == QLatin1String("close"))
        return {QStringLiteral("Приключване на период ") + month,
                QStringLiteral("Периодът ще бъде заключен срещу редакция. Отключването е възможно само с права и се "
                               "записва в одитната следа."),
                QStringLiteral("Приключи")};
    if (action == QLatin1String("reopen"))
        return {QStringLiteral("Отключване на период ") + month,
                QStringLiteral("Документите от периода отново ще могат да се променят. Отключването се записва в "
                               "одитната следа."),
                QStringLiteral("Отключи")};
    return {};
}

} // namespace

// Lists the month's checks, the last being the row that locks or unlocks the period. For an open
// month it also offers to unlock the latest closed one.
Table closingView(const Context &ctx)
{
    const int year = ctx.period.year();
    const int month = ctx.period.month();
    const ClosingChecklist list = ClosingService{ctx.db, ctx.user}.checklist(year, month);
    const QString label = monthLabel(year, month);
    Table t;
    t.title = QStringLiteral("Приключване на период ") + label;
    t.subtitle = list.closed ? QStringLiteral("периодът е приключен и заключен")
                             : QStringLiteral("контролен списък преди заключване");
    t.columns = {column(QStringLiteral("Проверка"), 0), column(QStringLiteral("Резултат"), 340),
                 column(QString(), 130)};
    t.buttons = {HeaderButton{QStringLiteral("Корекции от минали периоди"), QStringLiteral("go:rep.kr"), false}};
    for (qsizetype i = 0; i < list.checks.size(); ++i) {
        const ClosingCheck &c = list.checks.at(i);
        Row r = row({cell(c.title, QStringLiteral("bold")), cell(c.detail, stateStyle(c.state))});
        // The lock row is recognised by position alone. A check placed after it in the checklist
        // would take over both its total style and its confirmation text, so the lock has to stay
        // last.
        const bool lock = i == list.checks.size() - 1;
        if (lock)
            r.kind = QStringLiteral("total");
        // The action goes to the button unchanged as its verb. Checks without an action only
        // inform and get no button.
        if (!c.action.isEmpty())
            setButton(r, c.actionLabel, c.action, lock ? lockConfirm(c.action, label) : Confirm{});
        t.rows << r;
    }
    // A closed month ends with its own lock row, so the row about the last closed period is added
    // only while the viewed month is open.
    if (list.closed)
        return t;
    // Latest means by calendar, not by the time of closing, and the viewed month plays no part in
    // the choice. COALESCE turns a missing closed_by into an empty text, which below drops the
    // "от" and the name.
    QSqlQuery q = ctx.db.exec(QStringLiteral("SELECT year, month, COALESCE(closed_by, '') FROM periods WHERE status = ? "
                                             "ORDER BY year DESC, month DESC LIMIT 1"),
                              {periodstatus::Closed});
    if (!q.next())
        return t;
    const int closedYear = q.value(0).toInt();
    const int closedMonth = q.value(1).toInt();
    const QString by = q.value(2).toString();
    const QString closedLabel = monthLabel(closedYear, closedMonth);
    Row r = row({cell(QStringLiteral("Последно приключен период ") + closedLabel, QStringLiteral("muted")),
                 cell(by.isEmpty() ? QStringLiteral("Заключен") : QStringLiteral("Заключен от ") + by,
                      QStringLiteral("muted"))});
    // The verb carries the month without padding while the label pads it: March 2024 gives
    // "reopen:2024-3" next to "03.2024". The month is named in the verb because it is not the one
    // being viewed.
    setButton(r, QStringLiteral("Отключи"), QStringLiteral("reopen:%1-%2").arg(closedYear).arg(closedMonth),
              {QStringLiteral("Отключване на период ") + closedLabel,
               QStringLiteral("Документите от периода отново ще могат да се променят и той става текущ. Отключването "
                              "се записва в одитната следа."),
               QStringLiteral("Отключи")});
    t.rows << r;
    return t;
}

namespace {

// Handles the "year:" verbs. The exact key "year:close" closes the year, and every other key with
// this prefix carries the balances forward. The year comes from the context's period, not from the
// key.
QString year(const Context &c, const QString &key, bool *ok)
{
    const int y = periodOf(c).year;
    const ClosingService closing{c.db, c.user};
    if (key == QLatin1String("year:close")) {
        // Read before the year is closed. Months without depreciation only add a warning to the
        // message; they do not hold back the closing.
        const QStringList undepreciated = AssetService{c.db, c.user}.monthsWithoutDepreciation(y);
        QString done = QStringLiteral("Приходите и разходите за %1 г. са приключени със сметка %2.")
                           .arg(y)
                           .arg(QStringLiteral("123"));
        if (!undepreciated.isEmpty())
            done += QStringLiteral(" Внимание: без начислени амортизации за %1.")
                        .arg(undepreciated.join(QStringLiteral(", ")));
        return finish(closing.closeYear(y), done, ok);
    }
    // The second argument is true while the year is still open. On failure the error is returned
    // and ok is left as the caller set it.
    const OpResult r = closing.carryForward(y, !closing.yearClosed(y));
    if (!r.ok())
        return r.error;
    *ok = true;
    // Asked after the carry-forward, so it sees the openings just written. For 2024 still open,
    // the message tells of provisional openings for 2025 that need to be carried forward again
    // after closing. In both messages r.id serves as the number of rows written, not as a record
    // id.
    if (closing.provisionalOpenings(y + 1) && !closing.yearClosed(y))
        return QStringLiteral("Записани са предварителни начални салда за %1 г. (%2): %3 г. не е приключена и "
                              "резултатът ѝ до момента е по сметка %4. Прехвърлете ги отново след приключването.")
            .arg(y + 1)
            .arg(countOf(r.id, QStringLiteral("ред"), QStringLiteral("реда")))
            .arg(y)
            .arg(QStringLiteral("123"));
    return QStringLiteral("Началните салда за %1 г. са записани (%2).")
        .arg(y + 1)
        .arg(countOf(r.id, QStringLiteral("ред"), QStringLiteral("реда")));
}

// Splits a key such as "book:reverse:42" into the verb "reverse" and the number 42. The number is
// a correction's id for reverse and a year for close; on and off do not use it.
QString book(const Context &c, const QString &key, bool *ok)
{
    const BookService books{c.db, c.user};
    const QString verb = keys::field(key, 1);
    const qint64 number = integer(keys::rest(key, 2));
    if (verb == QLatin1String("on"))
        return finish(books.setKept(true), QStringLiteral("Втората книга по %1 е включена.").arg(books.secondBasis()),
                      ok);
    if (verb == QLatin1String("off"))
        return finish(books.setKept(false), QStringLiteral("Втората книга е изключена."), ok);
    if (verb == QLatin1String("reverse"))
        return finish(books.reverse(number), QStringLiteral("Корекцията е сторнирана."), ok);
    if (verb == QLatin1String("close"))
        return finish(books.closeYear(int(number)),
                      QStringLiteral("%1 г. е приключена във втората книга.").arg(number), ok);
    // An unknown verb leaves ok untouched, so the caller's starting value decides how this message
    // is taken.
    return QStringLiteral("Непознато действие.");
}

const Verb Closing[] = {
    {"year:", Verb::Prefix, year},
    {"book:", Verb::Prefix, book},
};

// Built once on the first call and then shared. Both the lookup and the list of names read this
// table, so a view added here appears in both.
const QHash<QString, Table (*)(const Context &)> &closingBuilders()
{
    static const QHash<QString, Table (*)(const Context &)> builders = {
        {QStringLiteral("c"), closingView},
        {QStringLiteral("bk"), booksView},
        {QStringLiteral("bkt"), bookTrialBalanceView},
    };
    return builders;
}

// Returns an empty Builder when the key's name differs from its code or when the code is not in
// the table. The lookup itself gives a null function pointer for an unknown code, which is tested
// before it is wrapped.
Builder closingBuilder(const keys::ViewKey &key)
{
    if (key.name != key.code)
        return {};
    const auto builder = closingBuilders().value(key.code);
    return builder ? Builder(builder) : Builder();
}

QStringList closingNames()
{
    QStringList names = closingBuilders().keys();
    // QHash keeps no fixed order of keys, so sorting makes the list the same on every run.
    names.sort();
    return names;
}

// The trial balance of a second book sums its year; the checklist reads the month's books and every open item.
bool closingHeavy(const keys::ViewKey &key)
{
    return key.code == QLatin1String("bkt") || key.code == QLatin1String("c");
}

} // namespace

// Ties the "fs" view group and the verb table together. A target such as "go:fs.bk:2024" relies on
// the code "bk" being known to closingBuilder under this group.
Domain closingDomain()
{
    return {"closing", {{"fs", closingBuilder, nullptr, closingNames, closingHeavy}}, Closing};
}

} // namespace tuvel::views
