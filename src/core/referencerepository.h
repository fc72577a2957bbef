#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "ledgersets.h"

namespace tuvel {

class Database;

// A partner as the lists and documents show it; the other columns belong to the partner service.
struct Partner {
    qint64 id = 0;
    QString name;
    QString role;
    QString eik;
    QString vatNumber;
    QString city;
    QString country;
    QString address;
};

// One account of the chart.
struct Account {
    QString code;
    QString parentCode;
    QString name;
    QString kind;
    QString analytics;
    bool active = true;

    // Active and not a section heading.
    bool isPostable() const { return active && kind != acckind::Group; }
};

// Reads partners and the chart of accounts.
class ReferenceRepository {
public:
    explicit ReferenceRepository(const Database &db) : db_(db) {}

    std::optional<Partner> partner(qint64 id) const;
    // The active partners by id.
    QList<Partner> partners() const;
    // The whole chart, headings and inactive accounts included, each account before its sub-accounts.
    QList<Account> accounts() const;
    QHash<QString, QString> accountNames() const;

private:
    const Database &db_;
};

} // namespace tuvel
