/*
 * Defines the codes for loans and deferrals, with their Bulgarian titles and the order in which
 * they are offered. Titles come from per-set tables searched by titleOf, with the given text as
 * the answer for an unknown code. The lists are kept apart from the tables, so a new code needs a
 * constant, a table row and a place in its list. Tables and lists are built at the first call, and
 * the lists are returned by reference to statics that live on.
 */
#include "loansets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString loankind::Taken = QStringLiteral("taken");
const QString loankind::Given = QStringLiteral("given");
const QString loankind::Lease = QStringLiteral("lease");
const QString loankind::Deposit = QStringLiteral("deposit");

QString loankind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Taken, QStringLiteral("Получен кредит")},
        {Given, QStringLiteral("Предоставен заем")},
        {Lease, QStringLiteral("Лизинг")},
        {Deposit, QStringLiteral("Депозит")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &loankind::all()
{
    // The two kinds that `isDebt` accepts stand first, then the money that is owed to the company.
    static const QStringList kinds = {Taken, Lease, Given, Deposit};
    return kinds;
}

// Any kind not named here, an empty one included, counts as not owed, so a new kind of debt must
// be added to the test.
bool loankind::isDebt(const QString &kind)
{
    return kind == Taken || kind == Lease;
}

const QString loanmethod::Annuity = QStringLiteral("annuity");
const QString loanmethod::Linear = QStringLiteral("linear");
const QString loanmethod::Bullet = QStringLiteral("bullet");

QString loanmethod::title(const QString &method)
{
    static const Titled titles[] = {
        {Annuity, QStringLiteral("Равни вноски")},
        {Linear, QStringLiteral("Равни главници")},
        {Bullet, QStringLiteral("Главницата накрая")},
    };
    return titleOf(titles, method, method);
}

const QStringList &loanmethod::all()
{
    static const QStringList methods = {Annuity, Linear, Bullet};
    return methods;
}

// For a month of 31 days the three give 1/12, 31/360 and 31/365 of the year's interest, about
// 8.33%, 8.61% and 8.49%.
const QString loanbasis::Month = QStringLiteral("month");
const QString loanbasis::Act360 = QStringLiteral("act360");
const QString loanbasis::Act365 = QStringLiteral("act365");

QString loanbasis::title(const QString &basis)
{
    static const Titled titles[] = {
        {Month, QStringLiteral("1/12 от годишната")},
        {Act360, QStringLiteral("действителни дни / 360")},
        {Act365, QStringLiteral("действителни дни / 365")},
    };
    return titleOf(titles, basis, basis);
}

const QStringList &loanbasis::all()
{
    static const QStringList bases = {Month, Act360, Act365};
    return bases;
}

const QString loanrow::Due = QStringLiteral("due");
const QString loanrow::Paid = QStringLiteral("paid");
const QString loanrow::Draft = QStringLiteral("draft");

// The same texts as `acckind::Expense` and `acckind::Income`, but a set of its own: only the
// column a value comes from tells which is meant.
const QString deferralkind::Expense = QStringLiteral("expense");
const QString deferralkind::Income = QStringLiteral("income");

QString deferralkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Expense, QStringLiteral("Разход за бъдещи периоди")},
        {Income, QStringLiteral("Приход за бъдещи периоди")},
    };
    return titleOf(titles, kind, kind);
}

const QStringList &deferralkind::all()
{
    static const QStringList kinds = {Expense, Income};
    return kinds;
}

// An amount of 900 over January to March of a common year is 300 a month by `Months`, but 310, 280
// and 310 by `Days`, as the months have 31, 28 and 31 of the 90 days.
const QString deferralmethod::Months = QStringLiteral("months");
const QString deferralmethod::Days = QStringLiteral("days");

QString deferralmethod::title(const QString &method)
{
    static const Titled titles[] = {
        {Months, QStringLiteral("Поравно по месеци")},
        {Days, QStringLiteral("По дните на всеки месец")},
    };
    return titleOf(titles, method, method);
}

const QStringList &deferralmethod::all()
{
    static const QStringList methods = {Months, Days};
    return methods;
}

} // namespace tuvel
