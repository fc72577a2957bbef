/*
 * Defines the codes of the costs' places and of the allocation keys, with their titles and the
 * lists for the forms. The title() functions share titleOf() but differ on an unknown code:
 * projects and keys fall back to a default title, objects return the text unchanged. A table of
 * titles and its all() list are separate, so a new code must be added to both.
 */
#include "costsets.h"

#include "codeset.h"

namespace tuvel {

using codeset::Titled;
using codeset::titleOf;

const QString projectkind::Project = QStringLiteral("project");
const QString projectkind::Contract = QStringLiteral("contract");
const QString projectkind::Construction = QStringLiteral("construction");
const QString projectkind::Grant = QStringLiteral("grant");

QString projectkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Project, QStringLiteral("Проект")},
        {Contract, QStringLiteral("Договор")},
        {Construction, QStringLiteral("Строителен договор")},
        {Grant, QStringLiteral("Финансиране")},
    };
    // The fallback repeats the title of Project in the table, so the two must change together.
    return titleOf(titles, kind, QStringLiteral("Проект"));
}

const QStringList &projectkind::all()
{
    static const QStringList kinds = {Project, Contract, Construction, Grant};
    return kinds;
}

const QString projectstatus::Active = QStringLiteral("active");
const QString projectstatus::Closed = QStringLiteral("closed");

const QString objectkind::Office = QStringLiteral("office");
const QString objectkind::Store = QStringLiteral("store");
const QString objectkind::Warehouse = QStringLiteral("warehouse");
const QString objectkind::Site = QStringLiteral("site");
const QString objectkind::Other = QStringLiteral("other");

QString objectkind::title(const QString &kind)
{
    static const Titled titles[] = {
        {Office, QStringLiteral("Офис")},
        {Store, QStringLiteral("Търговски обект")},
        {Warehouse, QStringLiteral("Склад")},
        {Site, QStringLiteral("Обект на изпълнение")},
        {Other, QStringLiteral("Друг")},
    };
    // An unknown kind is not turned into Other: "shed" comes back as "shed", not as "Друг".
    return titleOf(titles, kind, kind);
}

const QStringList &objectkind::all()
{
    static const QStringList kinds = {Office, Store, Warehouse, Site, Other};
    return kinds;
}

const QString allockey::Fixed = QStringLiteral("fixed");
const QString allockey::ByRevenue = QStringLiteral("revenue");
const QString allockey::Direct = QStringLiteral("direct");

QString allockey::title(const QString &key)
{
    static const Titled titles[] = {
        {Fixed, QStringLiteral("По зададени тегла")},
        {ByRevenue, QStringLiteral("По приходите за периода")},
        {Direct, QStringLiteral("По собствените разходи за периода")},
    };
    // The fallback is taken by position, so Fixed must stay the first row; otherwise an unknown
    // key would get another key's title.
    return titleOf(titles, key, titles[0].title);
}

const QStringList &allockey::all()
{
    static const QStringList keys = {Fixed, ByRevenue, Direct};
    return keys;
}

} // namespace tuvel
