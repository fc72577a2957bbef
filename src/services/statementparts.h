#pragma once

// The pieces the statement engine's source files share: a loaded form, its mapping rows, the raw amounts of one
// column and the steps that turn them into a statement. Not for use outside the statements.

#include "core/database.h"
#include "core/ledger.h"
#include "core/money.h"
#include "services/statementforms.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tuvel::statements {

// One form_map row of the form being computed.
struct MapRow {
    QString prefix;
    QString measure;
    QString lineCode;
};

// A loaded form: its lines in sort order, their positions and their formulas (empty when none).
struct Def {
    QList<FormLine> lines;
    QHash<QString, qsizetype> index;
    QHash<QString, QString> formulas;
};

// The raw amounts of one column before the roll-ups and formulas.
struct Values {
    QHash<QString, Money> amounts;
    QHash<QString, QStringList> accounts; // accounts whose non-zero amounts reached the line, each once
    QHash<QString, QList<QPair<QString, Money>>> parts; // each account's part of the line's amount
    QStringList unmapped;
    QStringList notes; // what the figures leave to be posted, for the reader

    // Adds the amount to the line and to the account's part of it and, when it is not zero, records the account.
    void add(const QString &line, Money amount, const QString &account);
};

using RowFilter = std::function<bool(const MapRow &)>;

Def load(const Database &db, const QString &form, bool withIfrs);
QList<MapRow> mapRows(const Database &db, const QString &form);
// The rows of the longest prefix that begins the account, among those that pass the filter; a balance account of
// classes 6 and 7 (groups 65, 75) takes no row whose prefix names result accounts only.
QList<MapRow> rowsFor(const QList<MapRow> &rows, const QString &account, const RowFilter &filter = {});
// Rows whose measure is neither "cash" nor "flow": those that feed balances.
bool balanceRow(const MapRow &row);
// Group headings and off-balance accounts.
QSet<QString> ignoredAccounts(const Database &db);
// One asset of the register and the depreciation its own documents keep on the ledger: its opening amount, the
// accruals posted less their stornos, what its disposal wrote off and its revaluations moved; before the range and
// within it, each by the date of its document.
struct AssetDepreciation {
    qint64 assetId = 0;
    QString account;      // the asset's account
    QString depreciation; // its depreciation account
    Money before;         // held at the end of the day before the range
    Money charged;        // accrued within the range
    Money writtenOff;     // written off by its disposal within the range
    Money raised;         // credited by its revaluations within the range
    Money lowered;        // debited by its revaluations and impairments within the range

    Money held() const { return before + charged - writtenOff + raised - lowered; }
};

struct RegisterDepreciation {
    QList<AssetDepreciation> assets; // by inventory number
    // What the revaluations and impairments of the range debited and credited to each account but the assets'
    // depreciation accounts.
    QHash<QString, std::pair<Money, Money>> revalued;
};

RegisterDepreciation registerDepreciation(const Database &db, const ReportRange &range);
// The depreciation that the register's assets kept on the account still hold at the end of the date, by asset
// account: a disposed asset's is written off.
QHash<QString, Money> depreciationWeights(const Database &db, const QString &account, const QDate &date);
// The line of the account's first "balance" row; empty without one.
QString balanceLine(const QList<MapRow> &rows, const QString &account);
// The weights of a depreciation account's balance on the row's line: the register's, or without them the debit
// balances of the depreciable asset accounts whose lines share the first three digits of the row's line (022 the
// tangible assets, 021 the intangible ones), land and advances left out.
QHash<QString, Money> assetWeights(const Database &db, const QList<MapRow> &rows, const QString &account,
                                   const QString &line, const QDate &date, const QHash<QString, Money> &balances);
// Divides the amount over the lines of the weighted accounts; the parts add up to the amount exactly.
QHash<QString, Money> spread(Money amount, const QHash<QString, Money> &weights, const QList<MapRow> &rows,
                             const QString &fallback);
// The column completed by roll-ups into parents, then by the formulas of the totals.
QHash<QString, Money> finish(const Def &def, QHash<QString, Money> amounts);

// The value of a measure for an account's balance and amounts; 0 for the special and unknown measures.
Money measured(const QString &measure, Money balance, const AccountTurnover &amounts);
// The value of a result measure ("year_result", "earlier_profit", "earlier_loss"), credit positive, for a balance of
// which `closed` came from the year's closing entries; empty for any other measure.
std::optional<Money> resultPart(const QString &measure, Money balance, Money closed);
// The value of a term measure ("due_after_year", "due_within_year"), credit positive, for a balance of which the loan
// schedules put `later` (credit positive) due after more than a year; without a schedule all of it is due later.
// Empty for any other measure.
std::optional<Money> termPart(const QString &measure, Money balance, const std::optional<Money> &later);
// The value of a claim measure ("claim_after_year", "claim_within_year"), debit positive, for the balance of an
// account on which loans given put `later` due after more than a year: that part of the debit balance and the rest.
// Nothing without such a loan, the balance then standing as its "balance" rows say. Empty for any other measure.
std::optional<Money> claimPart(const QString &measure, Money balance, const std::optional<Money> &later);
bool resultMeasure(const QString &measure);
bool termMeasure(const QString &measure);
bool claimMeasure(const QString &measure);
// What the closing entries of the year (with the second book its own closing rows too) brought to each account
// within the range, debit positive.
QHash<QString, Money> closedAmounts(const Database &db, const ReportRange &range, bool secondBook);
// Whether the year has books in the file: opening balances or posted lines. Without them its end stands as the next
// year's openings say.
bool hasBooks(const Database &db, int year);
// The accounts the corporate tax was accrued to or reduced from.
QSet<QString> taxAccounts(const Database &db);
// dividend × k ÷ divisor in millionths, rounded half away from zero; empty for a zero divisor.
std::optional<Decimal> ratio(Money dividend, Money divisor, qint64 k);

// The balance-sheet amounts of the mapped lines at the end of the range, or at its start with `opening`; the
// accounts left out count nowhere.
Values balanceValues(const Database &db, const QList<MapRow> &rows, const ReportRange &range, bool opening,
                     bool secondBook, const QSet<QString> &leftOut = {});

// Copies the finished columns into the form's lines.
FormStatement statementOf(const QString &form, const ReportRange &range, const ReportRange &previousRange,
                          const Def &def, const Values &current, const Values &previous);

} // namespace tuvel::statements
