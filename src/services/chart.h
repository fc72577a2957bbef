#pragma once

#include "core/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tuvel {

// What the account form and the services that open accounts pass to `ChartService::save`.
struct AccountInput {
    QString code;      // trimmed by save
    QString name;      // trimmed by save
    QString kind;      // a kind key, compared exactly
    QString parent;    // empty: save finds the nearest group above the code
    QString analytics; // an analytics description; empty for none
    bool active = true;
};

// The outcome of a chart import: counts only when nothing went wrong.
struct ChartImportResult {
    int added = 0;
    int changed = 0;
    QStringList errors;
};

// One account line of a chart table and the number of its line in the file.
struct ChartTableLine {
    int line = 0;
    AccountInput input;
};

// A chart table as read from the text, before anything is saved.
struct ChartTable {
    QList<ChartTableLine> lines; // sorted by code, lines of one code in file order
    QStringList errors;          // unknown kinds and analytics, or the refusal of a table without accounts
};

// Reads the accounts of a chart table (columns: code; name; kind; analytics); needs no database.
ChartTable readChartTable(const QString &text);

// Writer of single accounts of the chart.
struct ChartService {
    const Database &db;
    QString user;

    // The seven kind keys, "active" … "group".
    static QStringList kinds();
    // The Bulgarian name of a kind key; any other text comes back unchanged.
    static QString kindName(const QString &kind);
    // The six analytics descriptions, the first empty.
    static QStringList analyticsOptions();

    // Whether any entry line (draft or posted) or any opening balance is on the account.
    bool hasMovements(const QString &code) const;
    // Adds (isNew) or changes one account; the id of the result is always 0.
    OpResult save(const AccountInput &input, bool isNew) const;
    // Adds an account that a write of the user needs and the chart lacks (422 of the expense reports), with the
    // checks of `save` but not the chart's right: the caller's write asks its own and holds the transaction. The
    // features in `required` are kept on it as required, `saftCode` (when given) is the account of the revenue
    // agency's list that SAF-T files it under (the caller checks it is on the list); the audit record names the user.
    OpResult openNeeded(const AccountInput &input, const QStringList &required, const QString &saftCode = {}) const;
    // Adds and changes accounts from the text of a table file, all or nothing.
    ChartImportResult importCsv(const QString &text) const;

    // ---- The place of an account in the chart

    // The code of the account's parent; empty for a top account or an unknown code.
    QString parentOf(const QString &code) const;

private:
    // The checks and the write of `save`, after its right; inside the caller's transaction.
    OpResult write(const AccountInput &input, bool isNew, const QStringList &required) const;
};

// What an account must be to count: any account of the chart, one that is no group (it has a card and a
// balance of its own), or one that takes entries (active and no group).
enum class AccountScope { Any, Ledger, Postable };

// Whether the account exists within the scope.
bool accountExists(const Database &db, const QString &code, AccountScope scope);

// Whether the account books a cost: of the kind "expense", or a result account of class 6; an income: of the kind
// "income", or a result account of class 7.
bool costAccount(const Database &db, const QString &code);
bool incomeAccount(const Database &db, const QString &code);

} // namespace tuvel
