#pragma once

// The revenue and cost of a slice of the posted ledger, and the account prefixes of a typed list, shared by the
// projects, the allocation rules, the segments and the turnover reports.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tuvel {

// The revenue and the cost of one key of a slice of the posted ledger.
struct Turnover {
    Money revenue;
    Money cost;
};

// Per value of the key expression (0 for lines where it is NULL), the revenue and cost of the posted lines from..to,
// closing entries left out. An income account's lines against a stock account (class 3) are the cost of what it took
// out, in either direction (the cost of goods sold, a supplier's note or a landed cost on them, their return), save
// those of a count's surplus; its other lines, against an asset received free among them, are its revenue. `join`
// goes right after "ledger_lines l"; `where` begins with " AND ".
QHash<qint64, Turnover> turnovers(const Database &db, const QString &key, const QString &join, const QDate &from,
                                  const QDate &to, const QString &where = {}, const QList<QVariant> &params = {});
// The condition that the ledger line `line` (an alias of ledger_lines) is an income account's line against stock that
// is the cost of what it took out, in either direction, not a count's surplus, which is revenue; what `turnovers` and
// the monthly turnovers read as cost.
QString stockCostIn(const QString &line);
// The join that attaches the value of one dimension to each ledger line as "ed".
QString dimJoin(qint64 dimensionId);
// The digit-only prefixes of a typed list ("604, 605"), split at commas, semicolons and white space; the first other
// token goes to *bad when it is still empty.
QStringList prefixes(const QString &text, QString *bad = nullptr);

} // namespace tuvel
