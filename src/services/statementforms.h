#pragma once

// The financial statements: forms of lines kept in the company file, fed by a mapping of account-code prefixes to
// lines, completed by roll-ups and formulas; the ratios built on them and the upkeep of the mapping.

#include "core/database.h"
#include "core/money.h"
#include "services/reportrange.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tuvel {

// One line of a form and, once computed, its two amounts and the accounts that fed its current amount.
struct FormLine {
    QString code;
    QString label;
    QString kind; // "header", "line", "detail" or "total"
    int level = 0;
    QString parent; // empty when none
    bool ifrsOnly = false;
    Money current;
    Money previous;
    QStringList accounts;
    // Each account's own part of the current amount, the lines rolled up into this one included, in the order the
    // accounts came; the parts add up to the amount of a line without a formula.
    QList<QPair<QString, Money>> parts;
};

// A computed statement of one form with its current and comparison columns.
struct FormStatement {
    QString form;
    ReportRange range;
    ReportRange previousRange;
    QList<FormLine> lines;
    QStringList unmapped; // accounts with amounts that no mapping row places, ascending
    QStringList notes;    // what the current column leaves to be posted: a result of earlier years not distributed

    // The current or previous amount of the first line with the code; 0 when there is none.
    Money amount(const QString &code) const;
    Money previous(const QString &code) const;
};

// One line of the cash-flow statement: receipts and payments of the range and of the comparison range. The cash
// lines "61570" and "61580" carry the cash balance as their inflow.
struct CashFlowLine {
    QString code;
    QString label;
    QString kind;
    int level = 0;
    Money inflow;
    Money outflow;
    Money inflowPrevious;
    Money outflowPrevious;
};

// The cash-flow statement by the direct method.
struct CashFlow {
    ReportRange range;
    ReportRange previousRange;
    QList<CashFlowLine> lines;
    QStringList unmapped; // counter-accounts that only the catch-all row placed, ascending

    // The first line with the code, or null.
    const CashFlowLine *line(const QString &code) const;
};

// One row of the statement of changes in equity: ten equity columns and their total, credit positive.
struct EquityRow {
    QString code;
    QString label;
    bool emphasised = false; // a balance row
    bool indented = false;   // a sub-row of the row above
    QList<Money> values;
};

struct EquityStatement {
    ReportRange range;
    QStringList columns; // the eleven column titles
    QList<EquityRow> rows;
};

// One row of the schedule of non-current assets: fifteen values in the order of `assetScheduleColumns`.
struct AssetScheduleRow {
    QString code;
    QString label;
    QString kind; // "header", "line" or "total"
    int level = 0;
    QList<Money> values;
};

// One mapping row as the upkeep lists it.
struct FormMapRow {
    qint64 id = 0;
    QString form;
    QString prefix;
    QString measure;
    QString lineCode;
    QString lineLabel; // the target's display label; empty when the line is not a target
    bool builtin = false;
};

// A financial ratio of the range and of the comparison column; a value is empty when its divisor is zero.
struct Ratio {
    QString group;
    QString title;
    QString formula;
    std::optional<Decimal> value;
    std::optional<Decimal> previous;
    QString unit; // "%", "дни" or empty
};

// The statement engine over one company file, built for the call. `user` matters only to the writes.
struct StatementForms {
    const Database &db;
    QString user;
    // The second book: its corrections are added and the other accounting basis is followed.
    bool secondBook = false;

    // Every form with a mapping: stmtform::all().
    static QList<QString> forms();
    static QString formName(const QString &form);
    static QString measureName(const QString &measure);
    // The measures a form offers, in order.
    static QStringList measures(const QString &form);
    static QList<QString> assetScheduleColumns();
    // The ten columns of the equity statement that mapping rows can target, "1" to "10".
    static QStringList equityColumns();
    // The comparison range: the whole previous year, or the same days a year earlier.
    static ReportRange previousOf(const ReportRange &range, bool wholeYear);

    // Whether the statements follow IFRS ("МСС"); inverted for the second book.
    bool ifrs() const;

    FormStatement balanceSheet(const ReportRange &range) const;
    FormStatement incomeStatement(const ReportRange &range) const;
    // Profit minus loss of the current or the comparison column of an income statement.
    Money netResult(const FormStatement &incomeStatement, bool previous) const;
    QList<Ratio> ratios(const ReportRange &range) const;
    // The cash flow by the direct method, and by the indirect method as the form "CFI".
    CashFlow cashFlow(const ReportRange &range) const;
    FormStatement cashFlowIndirect(const ReportRange &range) const;
    EquityStatement equity(const ReportRange &range) const;
    QList<AssetScheduleRow> nonCurrentAssets(const ReportRange &range) const;

    // The upkeep of the mapping.
    QList<FormMapRow> map(const QString &form) const;
    QList<QPair<QString, QString>> targets(const QString &form) const;
    OpResult addMap(const QString &form, const QString &prefix, const QString &measure, const QString &line) const;
    OpResult removeMap(qint64 id) const;
    OpResult resetMap(const QString &form) const;
    // The balance of an account of the allowances of impaired receivables lowers the receivables from clients: its
    // row is added, inside the caller's write, where the account has no row of its own code and the rows that decide
    // it now are all as shipped. Whether it was added.
    static bool mapAllowance(const Database &db, const QString &account);
    // A cost account of deferred taxes (named so) stands on "Разходи за данъци от печалбата": its row is added,
    // inside the caller's write and recorded as done by `user`, on the same terms. Whether it was added.
    static bool mapDeferredTax(const Database &db, const QString &user, const QString &account);
    // The work in progress of a production order stands in the form (BS or PL) as the products do: on
    // "Незавършено производство" in the balance sheet, by the change of its balance in the income statement. Its
    // rows are added, inside the caller's write, where the account has no row of its own code in the form.
    static void mapWorkInProgress(const Database &db, const QString &form, const QString &account);
    // An account renamed from `before`: renamed to a deferred tax's name, it gains that row; renamed from one to a
    // name that is not, it loses the row its name gave (not one the company added itself), recorded as done by
    // `user`. A row the company removed stays removed while the name stays a deferred tax's.
    static void renameDeferredTax(const Database &db, const QString &user, const QString &account,
                                  const QString &before);
    // Whether an account's name says it is of deferred taxes, a cost or an income of them („Разходи за отсрочени
    // данъци“, „Отсрочен данък“), not another cost that names them („Глоби за отсрочени данъци“).
    static bool deferredTaxName(const QString &name);
    // Whether it says so of deferred taxes alone, not of the current tax beside them („Разходи за текущи и отсрочени
    // данъци“).
    static bool deferredTaxOnlyName(const QString &name);
    // How the audit log's record of a row of the mapping added by the user begins.
    static const QString RowAddedAction;
    // The income statement's profit-tax row, "Разходи за данъци от печалбата".
    static const QString ProfitTaxRow;
    // Of the accounts, those the income statement's mapping puts on its profit-tax row.
    static QStringList onProfitTaxRow(const Database &db, const QStringList &accounts);
    // Whether the statements are shown by sections and groups only.
    bool shortForm() const;
    OpResult setShortForm(bool on) const;
};

} // namespace tuvel
