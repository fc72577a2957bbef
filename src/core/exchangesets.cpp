/*
 * Defines the codes of two closed sets as shared strings, with a title lookup and an ordered list
 * for each. A new code needs its constant, a titles row and a list entry, kept in step by hand.
 * Tables and lists are built from the constants on first call, so static initializers in other
 * source files must not call in: the constants may not exist yet.
 */
#include "exchangesets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString saftbasis::Commercial = QStringLiteral("A");
const QString saftbasis::Budget = QStringLiteral("P");
const QString saftbasis::Bank = QStringLiteral("BANK");
const QString saftbasis::Insurance = QStringLiteral("INSURANCE");

QString saftbasis::title(const QString &basis)
{
    static const Titled titles[] = {
        {Commercial, QStringLiteral("Търговско предприятие")},
        {Budget, QStringLiteral("Бюджетно предприятие")},
        {Bank, QStringLiteral("Кредитна или финансова институция")},
        {Insurance, QStringLiteral("Застраховател")},
    };
    // The basis is also the fallback: "BANK" gives its title, while an unlisted "X" comes back as
    // "X".
    return titleOf(titles, basis, basis);
}

const QStringList &saftbasis::all()
{
    static const QStringList list = {Commercial, Budget, Bank, Insurance};
    return list;
}

const QString saftgroup::None = QStringLiteral("5");
const QString saftgroup::LocalHead = QStringLiteral("1");
const QString saftgroup::MultinationalHead = QStringLiteral("2");
const QString saftgroup::LocalMember = QStringLiteral("3");
const QString saftgroup::MultinationalMember = QStringLiteral("4");

QString saftgroup::title(const QString &group)
{
    static const Titled titles[] = {
        {None, QStringLiteral("Не")},
        {LocalHead, QStringLiteral("Централа на местна група")},
        {MultinationalHead, QStringLiteral("Централа на мултинационална група")},
        {LocalMember, QStringLiteral("Част от местна група")},
        {MultinationalMember, QStringLiteral("Част от мултинационална група")},
    };
    return titleOf(titles, group, group);
}

const QStringList &saftgroup::all()
{
    // The order is not numeric: it runs 5, 1, 2, 3, 4, so "Не" comes first.
    static const QStringList list = {None, LocalHead, MultinationalHead, LocalMember, MultinationalMember};
    return list;
}

} // namespace tuvel
