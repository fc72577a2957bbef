#pragma once

// The closed sets of the costs' places: the projects' kinds and statuses, the company's objects, and how an
// allocation rule divides its costs among them.
// Like every closed set's, their codes are defined once, in costsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `projects.kind`: a project of the company's own, a contract, a construction contract and a grant.
namespace projectkind {
extern const QString Project;
extern const QString Contract;
extern const QString Construction;
extern const QString Grant;

// The kind's title: "Проект", "Договор", …; the project's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace projectkind

// The statuses of `projects.status`.
namespace projectstatus {
extern const QString Active;
extern const QString Closed;
} // namespace projectstatus

// The kinds of the company's objects (`objects.kind`): an office, a shop, a warehouse, a site of work, another.
namespace objectkind {
extern const QString Office;
extern const QString Store;
extern const QString Warehouse;
extern const QString Site;
extern const QString Other;

// The kind's title: "Офис", "Търговски обект", …; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace objectkind

// How an allocation rule (`allocation_rules.key_kind`) divides its costs: by weights given with its targets, by the
// targets' revenue of the period, by their own costs of the period.
namespace allockey {
extern const QString Fixed;
extern const QString ByRevenue;
extern const QString Direct;

// The key's title: "По зададени тегла", "По приходите за периода", …; the weights' for any other code.
QString title(const QString &key);
// Every key, in the order a form offers them.
const QStringList &all();
} // namespace allockey

} // namespace tuvel
