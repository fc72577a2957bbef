#pragma once

// Projects and contracts as values of the projects dimension, their budgets and revenue by completion, and the rules
// that share common costs among cost centres.

#include "core/costsets.h"
#include "core/database.h"
#include "core/money.h"
#include "services/reportrange.h"
#include "services/turnovers.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tuvel {

struct Project {
    qint64 id = 0;
    qint64 valueId = 0;
    QString code;
    QString name;
    QString kind = projectkind::Project;
    qint64 partnerId = 0;
    QString partnerName;
    QString contractNo;
    QDate contractDate;
    QDate startDate;
    QDate endDate;
    Money contractAmount;
    Money plannedCost;
    std::optional<Decimal> completion; // percent in millionths, as entered
    bool closed = false;
    QString note;
};

struct ProjectState {
    Project project;
    Money revenue;
    Money cost;
    std::optional<Decimal> completion; // effective, 0 to 100 %
    Money target;
};

struct BudgetLine {
    qint64 id = 0;
    qint64 projectId = 0;
    QString code;
    QString name;
    Money amount;
    QString accounts;
    Money actual; // computed, never stored
};

class ProjectService {
public:
    ProjectService(const Database &db, QString user);

    static QString kindTitle(const QString &kind);
    qint64 dimension() const;
    QList<Project> list(bool activeOnly) const;
    std::optional<Project> load(qint64 id) const;
    OpResult save(const Project &project) const;
    ProjectState state(const Project &project, const QDate &upTo) const;
    OpResult recognise(qint64 projectId, const QDate &date, const QString &receivable, const QString &income,
                       bool post) const;

    OpResult saveBudgetLine(const BudgetLine &line) const;
    OpResult removeBudgetLine(qint64 id) const;
    QList<BudgetLine> budget(qint64 projectId, const QDate &upTo) const;

private:
    QList<Project> read(const QString &tail, const QVariantList &values) const;

    const Database &db_;
    QString user_;
};

struct AllocationTarget {
    qint64 valueId = 0;
    QString code;
    QString name;
    Decimal weight;
};

struct AllocationRule {
    qint64 id = 0;
    QString name;
    qint64 dimensionId = 0;
    qint64 sourceValueId = 0; // 0: the costs that carry no value of the dimension
    QString sourceName;
    QString accounts = QStringLiteral("6");
    QString keyKind = allockey::Fixed; // one of allockey::all()
    QString keyLabel;
    bool active = true;
    QList<AllocationTarget> targets; // by value code
};

class AllocationService {
public:
    AllocationService(const Database &db, QString user);

    // The key's title as a rule's line reads it: "по зададени тегла", …
    static QString keyTitle(const QString &keyKind);
    QList<AllocationRule> rules(bool activeOnly) const;
    std::optional<AllocationRule> load(qint64 id) const;
    QString targetsText(const AllocationRule &rule) const;
    // The targets come from the text only ("ТЪРГ=60; СКЛ=40").
    OpResult save(const AllocationRule &rule, const QString &targets) const;
    OpResult remove(qint64 id) const;
    // Per dimension value, what the active rules of the dimension move into it (negative: out of it) over the
    // range; key 0 stands for the lines without a value. Each rule's shares add up to what it takes.
    QHash<qint64, Money> allocated(qint64 dimensionId, const ReportRange &range) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
