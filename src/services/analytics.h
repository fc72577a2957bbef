#pragma once

#include "core/database.h"
#include "core/document.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QHash>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace tuvel {

// The side of a journal line of an item without a quantity that changes only the value of the item's stock: the
// item's line on the account (a write-down on the item's account, a cost charged to work in progress).
struct ValueOnlySide {
    qint64 itemId = 0;
    QString account;

    friend bool operator==(const ValueOnlySide &, const ValueOnlySide &) = default;
};

// One kept feature of an account.
struct AccountFeature {
    QString feature;
    bool required = false;
};

// A free analytic dimension of the company (cost centre, project, vehicle …).
struct Dimension {
    qint64 id = 0;
    QString code;
    QString name;
    bool active = true;
    qint32 valueCount = 0; // active and inactive values alike
};

// One value of a dimension.
struct DimensionValue {
    qint64 id = 0;
    qint64 dimensionId = 0;
    QString code;
    QString name;
    bool active = true;
};

// The debit and credit turnovers of one account for one value of an analytic feature.
struct FeatureTurnover {
    QString account;
    QString accountName; // empty when the account is not in the chart
    QString value;       // the value as text; empty for lines without one
    QString valueName;
    Money debit;
    Money credit;
    Decimal debitQuantity; // features "item" and "quantity"
    Decimal creditQuantity;
    qint64 debitCurrency = 0; // feature "currency": cents of the foreign currency
    qint64 creditCurrency = 0;
};

// One row of the account map: the old account whose balance moves to the new one.
struct AccountMapRow {
    qint64 id = 0;
    QString oldCode;
    QString oldName;
    QString newCode;
    QString newName;
    QString note;
    Money balance; // of the old account at the asked date, debit positive
};

// One choice of a line's analytic field: the value stored on the line and the text shown.
struct FeatureChoice {
    QString value;
    QString text;
};

// Analytic features of accounts and journal lines, and the company's dimensions with their values.
// Feature keys: "partner", "quantity", "currency", "item", "employee" and "dim:" with a dimension id.
struct AnalyticsService {
    const Database &db;
    QString user;

    // "partner", "quantity", "currency", "item", "employee", in this order.
    static QStringList fixedFeatures();
    // The fixed features, then "dim:<id>" of every active dimension in list order.
    QStringList allFeatures() const;
    // "Контрагент" …; a dimension's name (empty when there is none); any other key unchanged.
    QString featureName(const QString &feature) const;
    // The id in "dim:<id>", or 0 for any other key.
    static qint64 dimensionIdOf(const QString &feature);

    // The features kept on the account, by feature key; empty for an unknown code.
    QList<AccountFeature> accountFeatures(const QString &accountCode) const;
    // The features of every account that keeps any, by account code; each account's by feature key.
    QHash<QString, QList<AccountFeature>> allAccountFeatures() const;
    // How many accounts keep the feature.
    qint64 accountsKeeping(const QString &feature) const;
    // How many journal lines carry the value of a dimension.
    qint64 linesWith(qint64 valueId) const;
    // The choices of a line's feature: the currencies that have rates, the active stock items by code, the
    // employees in service by name, or the active values of a dimension ("dim:<id>") by code; none for the rest.
    QList<FeatureChoice> choices(const QString &feature) const;
    // The keys kept on the account, required or not.
    QSet<QString> featuresOf(const QString &accountCode) const;
    // Sets the named features of a postable account: 0 not kept, 1 kept, 2 kept and required.
    OpResult setAccountFeatures(const QString &accountCode, const QMap<QString, int> &states) const;

    // Adds the features that the account's analytics description implies (exact match);
    // runs inside the caller's transaction and throws DbError on a storage failure.
    static void seedFromDescription(const Database &db, const QString &accountCode, const QString &analytics);
    // The id of the dimension that holds the projects; 0 until the first project is made.
    static qint64 projectsDimension(const Database &db);
    // Once the projects dimension is set up, every expense and income account may carry a project: gives the
    // account of the code (every such account for an empty code) the dimension's feature, not required.
    static void keepProjectsOn(const Database &db, const QString &accountCode);
    // Seeds every account of the chart that takes entries from its stored description (a new company's chart).
    static void seedChart(const Database &db);

    // Copies the template's quantity, item, employee, currency and dimension values into the lines
    // whose accounts keep those features and which have no value of their own.
    void apply(QList<EntryLine> &lines, const EntryLine &templateLine) const;
    // The dimension values every line that carries a value of the dimension agrees on: the document's own, which a
    // copy or a note spreads over its lines.
    static std::map<qint64, qint64> sharedDims(const QList<EntryLine> &lines);
    // Gives the written journal line of the document the dimension values of its line of the item of the goods line
    // at the index: the cost of goods follows the line that sold them.
    void followItemLine(qint64 entryId, qint64 documentId, const QList<DocLine> &lines, qsizetype index) const;
    // The refusal for the first line that lacks a feature its account requires; empty when none does. A line of an
    // item without a quantity on a side of `valueOnly` is a change of the value of its stock, which carries no
    // quantity there.
    QString missing(const Document &document, const QList<ValueOnlySide> &valueOnly = {}) const;

    QList<Dimension> dimensions(bool activeOnly) const;
    QList<DimensionValue> values(qint64 dimensionId, bool activeOnly) const;
    OpResult saveDimension(qint64 id, const QString &code, const QString &name, bool active) const;
    OpResult saveValue(qint64 id, qint64 dimensionId, const QString &code, const QString &name, bool active) const;
    // Deletes a value that no entry line carries.
    OpResult removeValue(qint64 id) const;

    // Posted turnovers of the accounts keeping the feature, per account and value, closing entries left out;
    // by account code, then by value as text, the lines without a value last.
    QList<FeatureTurnover> turnovers(const QString &feature, const QDate &from, const QDate &to) const;

    // The account map: id below 1 adds a row. Returns id 0 on success.
    OpResult saveMap(qint64 id, const QString &oldCode, const QString &newCode, const QString &note) const;
    OpResult removeMap(qint64 id) const;
    // The rows by old code with the old accounts' balances at the date (0 for an invalid date).
    QList<AccountMapRow> map(const QDate &date) const;
    // Moves every old account's balance at the date to its new account, partner by partner, in one memorial
    // order, each part in a currency with its amount in that currency; a posted transfer makes the old accounts
    // inactive and keeps which it made so. Posting the transfer, here or from its draft, waits as the transfer does
    // and marks the openings already carried from its year into the next as to be carried again. Returns the
    // document's id.
    OpResult transferBalances(const QDate &date, bool post) const;
    // Within the storno `stornoId`, dated `date`, of a posted transfer: makes active again the old accounts that the
    // transfer made inactive, with its audit record, and marks the openings already carried from the storno's year
    // into the next as to be carried again; nothing for another document. No transaction of its own.
    void stornoTransfer(qint64 transferId, qint64 stornoId, const QDate &date) const;

    // ---- One value of a dimension

    // The value with the id, active or not; nothing when there is none.
    std::optional<DimensionValue> value(qint64 id) const;
};

// The basis of a transfer's memorial order, which tells the document apart.
QString transferBasis();

// The old accounts that a posted transfer of balances by the account map dated in the year, not reversed, moved a
// balance of or made inactive, in code order, each with the date of the first such transfer.
QList<std::pair<QString, QDate>> transferredAccounts(const Database &db, int year);

} // namespace tuvel
