// The upkeep of the mapping of accounts to statement lines, and the choice of the short form.

#include "statementforms.h"
#include "stock.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/ledgersets.h"
#include "core/statementcache.h"
#include "support.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

namespace tuvel {

namespace {

// One right guards every write here: adding, removing or resetting rows and switching the short
// form. Each write first asks access::denied, where an empty answer means permission and other
// text is the refusal handed back, so a refused call has changed nothing. The change and its audit
// record share one transaction.
const QString ManageRight = rights::NomManage;
// The audit entity of mapping rows. statementrows.cpp uses the same text and looks up audit
// records by it, so the two must stay equal.
const QString Entity = QStringLiteral("form_map");

// Compares with ASCII digits, so digits of other scripts are refused. Empty text passes; addMap
// tests for it separately.
bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

// The lines a mapping row may point to. Equity has no lines of its own to read here: its targets
// are the column positions counted from 1. For the other forms, headers and totals are left out,
// so no row can be added onto them.
QList<QPair<QString, QString>> StatementForms::targets(const QString &form) const
{
    QList<QPair<QString, QString>> list;
    if (form == stmtform::Equity) {
        const QStringList titles = equityColumns();
        for (qsizetype i = 0; i < titles.size(); ++i)
            list.append({QString::number(i + 1), titles.at(i)});
        return list;
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT code, label, kind, level FROM form_lines WHERE form = ? "
                                         "AND kind IN ('line', 'detail') ORDER BY sort"),
                          {form});
    QMap<int, QString> labels; // by level
    while (q.next()) {
        const QString label = q.value(1).toString();
        const int level = q.value(3).toInt();
        // Drops the labels of this level and deeper, so the last one left belongs to the nearest
        // shallower line. After "A" at level 2 and "B" at level 3, a second level 3 line "C"
        // removes "B" and shows as "A · C"; a new level 2 line removes both.
        labels.erase(labels.lowerBound(level), labels.end());
        const QString shown =
            level > 2 && !labels.isEmpty() ? labels.last() + QStringLiteral(" · ") + label : label;
        // Keeps the bare label, not the joined one, so a deeper line shows one ancestor at most.
        labels.insert(level, label);
        list.append({q.value(0).toString(), shown});
    }
    return list;
}

QList<FormMapRow> StatementForms::map(const QString &form) const
{
    QHash<QString, QString> labels;
    for (const auto &target : targets(form))
        labels.insert(target.first, target.second);
    QList<FormMapRow> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, prefix, measure, line_code, builtin FROM form_map WHERE form = ? "
                                         "ORDER BY prefix, measure, line_code"),
                          {form});
    while (q.next()) {
        FormMapRow r;
        r.id = q.value(0).toLongLong();
        r.form = form;
        r.prefix = q.value(1).toString();
        r.measure = q.value(2).toString();
        r.lineCode = q.value(3).toString();
        // A code that is not among the targets yields an empty label.
        r.lineLabel = labels.value(r.lineCode);
        r.builtin = q.value(4).toBool();
        rows.append(r);
    }
    return rows;
}

OpResult StatementForms::addMap(const QString &form, const QString &prefix, const QString &measure,
                                const QString &line) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Trims the ends but leaves a single blank inside, so "41 1" still fails the digit test.
        const QString start = prefix.simplified();
        if (!forms().contains(form) || !measures(form).contains(measure))
            return fail(QStringLiteral("Изберете отчета и как сметката участва в реда."));
        // An empty prefix begins every account. As the longest prefix wins, such a row takes just
        // the accounts no other row places, and only the flow measure may have one.
        if (!allDigits(start) || (start.isEmpty() && measure != stmtmeasure::Flow))
            return fail(QStringLiteral("Въведете сметка или начало на номер на сметки, само с цифри."));
        QString target = line;
        if (measure == stmtmeasure::Cash) {
            // Cash accounts feed the cash balance line whatever line the caller passed.
            target = QStringLiteral("61580");
        } else {
            bool known = false;
            for (const auto &t : targets(form))
                known = known || t.first == line;
            if (!known)
                return fail(QStringLiteral("Изберете ред на отчета."));
        }
        // Only the same four values together count as a duplicate: one prefix may feed several
        // lines or measures. textNotNull matters for the empty prefix, as a null QString binds as
        // NULL and "prefix = NULL" matches no row.
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM form_map WHERE form = ? AND prefix = ? "
                                     "AND measure = ? AND line_code = ?)"),
                      {form, textNotNull(start), measure, target})
                .toBool())
            return fail(QStringLiteral("Тази връзка вече съществува."));
        const qint64 id = db.exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code) "
                                                 "VALUES (?, ?, ?, ?)"),
                                  {form, textNotNull(start), measure, target})
                              .lastInsertId()
                              .toLongLong();
        // Both the opening words and the row's id are relied on: renameDeferredTax finds this
        // record by them and then keeps the row as one the company added itself.
        writeAudit(db, user,
                   RowAddedAction + QStringLiteral("%1, сметки %2 към ред %3")
                       .arg(formName(form), start.isEmpty() ? QStringLiteral("(останалите)") : start, target),
                   Entity, id);
        return OpResult{id, QString()};
    });
}

OpResult StatementForms::removeMap(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        db.exec(QStringLiteral("DELETE FROM form_map WHERE id = ?"), {id});
        writeAudit(db, user, QStringLiteral("Изтрита връзка сметки–редове"), Entity, id);
        return OpResult{};
    });
}

// Rows the company added to the form are lost, and shipped rows it removed come back.
OpResult StatementForms::resetMap(const QString &form) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Tested before the delete.
        if (!forms().contains(form))
            return fail(QStringLiteral("Няма такъв отчет."));
        db.exec(QStringLiteral("DELETE FROM form_map WHERE form = ?"), {form});
        // Marked builtin, since a deciding row with builtin 0 would keep mapAllowance and
        // mapDeferredTax from adding theirs.
        db.exec(QStringLiteral("INSERT INTO form_map (form, prefix, measure, line_code, builtin) "
                               "SELECT form, prefix, measure, line_code, 1 FROM form_map_defaults WHERE form = ? "
                               "ORDER BY rowid"),
                {form});
        // The defaults know nothing of the company's own accounts, so their rows are derived again
        // from its data. This follows the insert because an account with a shipped row of its own
        // code must gain no second one.
        if (form == stmtform::BalanceSheet) {
            db.each(QStringLiteral("SELECT DISTINCT allowance_code FROM receivable_impairments "
                                   "WHERE allowance_code <> '' ORDER BY 1"),
                    {}, [&](const SqlRow &q) { mapAllowance(db, q.text(0)); });
        } else if (form == stmtform::IncomeStatement) {
            // A wide choice: mapDeferredTax itself passes over 691 and names that are not of
            // deferred taxes, and audits each row it adds.
            db.each(QStringLiteral("SELECT code FROM accounts WHERE code LIKE '6%' ORDER BY code"), {},
                    [&](const SqlRow &q) { mapDeferredTax(db, user, q.text(0)); });
        }
        // An older order may stand on an account no order takes now (materials, a bank): the reset leaves it off.
        const StockService stock{db, user};
        // Needs no test of the form, as mapWorkInProgress writes nothing for forms other than the
        // balance sheet and the income statement.
        db.each(QStringLiteral("SELECT DISTINCT wip_account FROM production_orders WHERE wip_account LIKE '3%' "
                               "ORDER BY 1"),
                {}, [&](const SqlRow &q) {
                    if (!stock.keepsItems(q.text(0)))
                        mapWorkInProgress(db, form, q.text(0));
                });
        // Entity id 0, as the record concerns the whole form and not one row.
        writeAudit(db, user,
                   QStringLiteral("Връзката сметки–редове на „%1“ е върната към вградената").arg(formName(form)),
                   Entity, 0);
        return OpResult{};
    });
}

bool StatementForms::shortForm() const
{
    // Without the setting the text is empty, so the full form is shown.
    return db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'statements.short'")).toString()
           == QLatin1String("1");
}

OpResult StatementForms::setShortForm(bool on) const
{
    // How every statement of the company is shown: the right of the forms' lines.
    if (const QString refusal = access::denied(db, user, ManageRight); !refusal.isEmpty())
        return fail(refusal);
    return transact(db, [&]() -> OpResult {
        // The setting may not exist yet: the first call inserts it, later ones overwrite its
        // value.
        db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('statements.short', ?) "
                               "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                {on ? QStringLiteral("1") : QStringLiteral("0")});
        writeAudit(db, textNotNull(user),
                   on ? QStringLiteral("Отчетите се показват по раздели и групи")
                      : QStringLiteral("Отчетите се показват в пълната си форма"));
        return OpResult{};
    });
}

} // namespace tuvel
