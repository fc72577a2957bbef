#pragma once

// Management analyses over the posted journal: the user's own turnover reports (grouped, summed, filtered and kept
// by name), the net turnovers of the revenue and expense accounts by month, and the weekly cash forecast.

#include "core/database.h"
#include "core/money.h"
#include "services/reportrange.h"
#include "services/turnovers.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tuvel {

// One saved report definition; the JSON form of `spec` holds everything but the id and the name.
struct ReportSpec {
    qint64 id = 0;
    QString name;
    QStringList groups;   // field keys, in grouping and column order
    QStringList measures; // measure keys, in column order; repeats allowed
    QString accounts;     // account prefixes, "60, 61"
    QString counters;     // counter-account prefixes
    qint64 partner = 0;   // 0 or less: any
    QString docType;      // empty: any
    QString text;         // searched in the line note, the basis and the document number
    bool damaged = false; // the stored JSON was not an object; set by `fromJson` only

    // Compact JSON, keys in alphabetical order.
    QByteArray toJson() const;
    // Lenient: a text that is no JSON object gives only the id and the name (and `damaged`).
    static ReportSpec fromJson(qint64 id, const QString &name, const QByteArray &json);
};

struct ReportRow {
    QStringList values;    // display text of each group column
    QList<qint64> amounts; // one per measure: cents, or a plain number for "count"
    qint64 documentId = 0; // the one document every side of the row counts as, else 0
    QString account;       // the one account of every side of the row, else empty
};

struct ReportResult {
    QStringList groupTitles;
    QStringList measureTitles;
    QList<bool> countFlags;
    QList<ReportRow> rows;
    QList<qint64> totals;
};

// The user's turnover reports, kept in `report_templates`.
class ReportBuilder {
public:
    ReportBuilder(const Database &db, QString user);

    struct Field {
        QString key;
        QString title;
        QString expression; // over the alias m of the debit and credit sides
        QString join;       // appended to the fixed joins
        // How a run reads it: the lines are summed by `raw` (over m and `join`) first, and those sums by `shown`,
        // `expression` written over the raw value ("%1"); `shown` is a function of `raw`, so both give the groups
        // and the order of `expression` itself.
        QString raw;
        QString shown;
    };

    static QList<std::pair<QString, QString>> measures();
    QList<std::pair<QString, QString>> fields() const;
    // Empty when the definition can run, else the first problem.
    QString problem(const ReportSpec &spec) const;
    ReportResult run(const ReportSpec &spec, const ReportRange &range) const;
    QList<ReportSpec> templates() const;
    std::optional<ReportSpec> load(qint64 id) const;
    OpResult save(const ReportSpec &spec) const;
    // Removes the report and its mailing schedules.
    OpResult remove(qint64 id) const;

private:
    QList<Field> fieldDefs() const;

    const Database &db_;
    QString user_;
};

// The turnover of every class-6 and class-7 account by month of the year, closing entries left out; keyed by the
// two-digit month, "|" and the account code. An income account's lines are its revenue (credits minus debits) but those
// against stock that `stockCostIn` reads as the cost of what it took out, which are its cost (debits minus credits),
// as in the income statement; a cost account's lines are all its cost. The month's result is its revenue less its
// cost.
QHash<QString, Turnover> monthlyTurnovers(const Database &db, int year);

struct CashWeek {
    QDate start;
    QDate end;
    Money inflows;
    Money outflows;
    Money loans; // instalments the company pays, less those it receives
    Money closing;
};

struct CashForecast {
    QDate start;
    Money opening;
    Money overdueReceivables;
    Money overduePayables;
    QList<CashWeek> weeks;
};

// The cash of the coming weeks: the cash and bank balances at the end of the start day, the open receivables and
// payables and the unpaid loan instalments in the week they fall due (older ones in the first week).
class ForecastService {
public:
    explicit ForecastService(const Database &db) : db_(db) {}

    CashForecast cash(const QDate &start, int weeks) const;

private:
    const Database &db_;
};

} // namespace tuvel
