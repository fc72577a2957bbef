#include "audit.h"

#include "access.h"
#include "database.h"
#include "statementcache.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace tuvel {
namespace audit {

namespace {

// One audited table and how its rows are captured.
struct Table {
    QString name;
    // SQL naming the row; "@" stands for NEW or OLD.
    QString key;
    QStringList ignored;
    QStringList masked;
    bool inserts = true;
    bool deletes = true;
    // Rows for which this is false are not captured.
    QString rowCondition;
    // When true for a row, its column `value` is captured as "***".
    QString valueMask;
};

const QList<Table> &tables()
{
    static const QList<Table> list = [] {
        const QString id = QStringLiteral("@.id");
        const QString code = QStringLiteral("@.code");
        const QString month = QStringLiteral("@.year || '-' || printf('%02d', @.month)");
        auto all = [](const QString &name, const QString &key) { return Table{name, key, {}, {}, true, true, {}, {}}; };
        auto updatesOnly = [](const QString &name, const QString &key) {
            return Table{name, key, {}, {}, false, false, {}, {}};
        };
        auto noInserts = [](const QString &name, const QString &key) {
            return Table{name, key, {}, {}, false, true, {}, {}};
        };

        QList<Table> t;
        t << updatesOnly(QStringLiteral("company"), id);
        t << all(QStringLiteral("partners"), id);
        t << all(QStringLiteral("accounts"), code);
        Table users = all(QStringLiteral("users"), id);
        users.ignored = {QStringLiteral("last_login"),          QStringLiteral("failed_count"),
                         QStringLiteral("locked_until"),        QStringLiteral("totp_last_step"),
                         QStringLiteral("password_changed_at"), QStringLiteral("password_iterations"),
                         QStringLiteral("password_salt")};
        users.masked = {QStringLiteral("password_hash"), QStringLiteral("totp_secret")};
        t << users;
        t << all(QStringLiteral("roles"), code);
        t << all(QStringLiteral("role_rights"), QStringLiteral("@.role_code || ' · ' || @.right_key"));
        Table settings = all(QStringLiteral("settings"), QStringLiteral("@.key"));
        settings.rowCondition = QStringLiteral("@.key NOT LIKE 'audit.%'");
        settings.valueMask = QStringLiteral("@.key = 'nap.submitter.id'");
        t << settings;
        t << all(QStringLiteral("legal_params"), QStringLiteral("@.key || ' от ' || @.valid_from"));
        t << all(QStringLiteral("posting_rules"), id);
        t << all(QStringLiteral("doc_series"), QStringLiteral("@.type_code"));
        t << all(QStringLiteral("opening_balances"), QStringLiteral("@.account_code || ' / ' || @.fiscal_year"));
        // A deleted month is captured too: deleting the row of a month opens it.
        t << noInserts(QStringLiteral("periods"), month);
        Table employees = all(QStringLiteral("employees"), id);
        employees.masked = {QStringLiteral("egn"), QStringLiteral("iban")};
        t << employees;
        // The pay elements the pay entries name by code.
        t << all(QStringLiteral("pay_elements"), code);
        // The insurance profiles the employees and the payroll lines name by code.
        t << all(QStringLiteral("insurance_profiles"), code);
        t << all(QStringLiteral("fixed_assets"), id);
        t << all(QStringLiteral("stock_items"), id);
        t << all(QStringLiteral("doc_templates"), id);
        t << updatesOnly(QStringLiteral("vat_entries"), QStringLiteral("'документ ' || @.document_id"));
        Table vatPeriods = updatesOnly(QStringLiteral("vat_periods"), month);
        vatPeriods.inserts = true;
        t << vatPeriods;
        t << all(QStringLiteral("dimensions"), id);
        t << all(QStringLiteral("dimension_values"), id);
        t << all(QStringLiteral("account_features"), QStringLiteral("@.account_code || ' · ' || @.feature"));
        t << all(QStringLiteral("account_map"), QStringLiteral("@.old_code"));
        t << all(QStringLiteral("cash_accounts"), id);
        // The master data that payments, postings and files rely on. A range's next number moves with every
        // document numbered from it: the document's own record tells it.
        t << all(QStringLiteral("bank_accounts"), QStringLiteral("@.iban"));
        t << all(QStringLiteral("currencies"), code);
        t << all(QStringLiteral("warehouses"), id);
        // The company's objects, which the warehouses, the fixed assets and their counts name by id.
        t << all(QStringLiteral("objects"), id);
        t << all(QStringLiteral("units"), code);
        t << all(QStringLiteral("vat_deals"), code);
        t << all(QStringLiteral("doc_types"), code);
        Table ranges = all(QStringLiteral("doc_number_ranges"), id);
        ranges.ignored = {QStringLiteral("next_no")};
        t << ranges;
        t << all(QStringLiteral("price_lists"), id);
        t << all(QStringLiteral("payment_terms"), id);
        t << all(QStringLiteral("price_list_items"), QStringLiteral("@.price_list_id || ' · ' || @.item_id"));
        t << noInserts(QStringLiteral("trade_docs"), id);
        t << all(QStringLiteral("retention_categories"), code);
        t << updatesOnly(QStringLiteral("attachments"), id);
        t << all(QStringLiteral("attachment_links"),
                 QStringLiteral("@.attachment_id || ' · ' || @.entity || ' ' || @.entity_id"));
        t << all(QStringLiteral("budget_accounts"), code);
        t << noInserts(QStringLiteral("budget_payments"), id);
        t << noInserts(QStringLiteral("documents"), id);
        return t;
    }();
    return list;
}

// The texts are put together by appending to one string: they are made again at every opening.

// The names come from the file's own columns: an identifier doubles its double quotes, a literal its single ones.

// Appends the text between two of the quote character, each of it within the text doubled.
void appendQuotedBy(QString &out, const QString &text, QChar quote)
{
    out += quote;
    if (text.contains(quote))
        out += QString(text).replace(quote, QString(2, quote));
    else
        out += text;
    out += quote;
}

// A name as one identifier.
void appendQuoted(QString &out, const QString &name)
{
    appendQuotedBy(out, name, QLatin1Char('"'));
}

// A text as one literal.
void appendLiteral(QString &out, const QString &text)
{
    appendQuotedBy(out, text, QLatin1Char('\''));
}

QString quoted(const QString &name)
{
    QString out;
    appendQuoted(out, name);
    return out;
}

// Appends the expression with "@" standing for the alias.
void appendAt(QString &out, const QString &expression, QLatin1String alias)
{
    qsizetype from = 0;
    for (qsizetype to = expression.indexOf(QLatin1Char('@')); to >= 0;
         from = to + 1, to = expression.indexOf(QLatin1Char('@'), from)) {
        out += QStringView(expression).mid(from, to - from);
        out += alias;
    }
    out += QStringView(expression).mid(from);
}

// Appends alias."column".
void appendColumn(QString &out, QLatin1String alias, const QString &column)
{
    out += alias;
    out += QLatin1Char('.');
    appendQuoted(out, column);
}

// Appends the column's value in the row `alias` (NEW or OLD), with the table's value mask, and as "***" when
// the column is masked.
void appendValue(QString &out, const Table &table, const QString &column, QLatin1String alias, bool masked)
{
    if (masked)
        out += QLatin1String("CASE WHEN ");
    const bool valueMask = column == QLatin1String("value") && !table.valueMask.isEmpty();
    if (valueMask) {
        out += QLatin1String("CASE WHEN ");
        appendAt(out, table.valueMask, alias);
        out += QLatin1String(" THEN '***' ELSE ");
    }
    appendColumn(out, alias, column);
    if (valueMask)
        out += QLatin1String(" END");
    if (masked)
        out += QLatin1String(" IS NULL THEN NULL ELSE '***' END");
}

// Appends the condition on which a column is captured: for an update that it changed (OLD."c" IS NOT NEW."c"),
// for an insert or a delete that the row has a value (alias."c" IS NOT NULL).
void appendCondition(QString &out, const QString &column, QLatin1String oldAlias, QLatin1String newAlias)
{
    if (!oldAlias.isEmpty() && !newAlias.isEmpty()) {
        appendColumn(out, oldAlias, column);
        out += QLatin1String(" IS NOT ");
        appendColumn(out, newAlias, column);
    } else {
        appendColumn(out, oldAlias.isEmpty() ? newAlias : oldAlias, column);
        out += QLatin1String(" IS NOT NULL");
    }
}

// Appends "'column', CASE WHEN condition THEN json_array(old, new) END"; an empty alias stands for NULL.
void appendPair(QString &out, const Table &table, const QString &column, QLatin1String oldAlias,
                QLatin1String newAlias)
{
    const bool masked = table.masked.contains(column);
    appendLiteral(out, column);
    out += QLatin1String(", CASE WHEN ");
    appendCondition(out, column, oldAlias, newAlias);
    out += QLatin1String(" THEN json_array(");
    if (oldAlias.isEmpty())
        out += QLatin1String("NULL");
    else
        appendValue(out, table, column, oldAlias, masked);
    out += QLatin1String(", ");
    if (newAlias.isEmpty())
        out += QLatin1String("NULL");
    else
        appendValue(out, table, column, newAlias, masked);
    out += QLatin1String(") END");
}

void appendRowClause(QString &out, const Table &table, QLatin1String alias)
{
    if (table.rowCondition.isEmpty())
        return;
    out += QLatin1String(" AND (");
    appendAt(out, table.rowCondition, alias);
    out += QLatin1Char(')');
}

// The names in the order of their UTF-8 bytes.
void sortByBytes(QStringList &names)
{
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QString &name : std::as_const(names))
        keyed.emplace_back(name.toUtf8(), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = keyed[size_t(i)].second;
}

QStringList triggersFor(const Table &table, const QStringList &columns)
{
    QStringList kept;
    for (const QString &column : columns) {
        if (!table.ignored.contains(column))
            kept << column;
    }
    if (kept.isEmpty())
        return {};
    // The fields are written in the order of their names' bytes, the order of the audit record's keys: the
    // record then takes the captured text as it is.
    sortByBytes(kept);

    const QLatin1String New("NEW");
    const QLatin1String Old("OLD");
    const QLatin1String None;
    const auto begin = [&](QString &out, QLatin1String event, QLatin1String alias, QLatin1String op) {
        out.reserve(4096);
        out += QLatin1String("CREATE TRIGGER audit_cap_");
        out += table.name;
        out += event;
        out += table.name;
        out += QLatin1String(" BEGIN INSERT INTO audit_pending (entity, entity_key, op, change, ordered) SELECT ");
        appendLiteral(out, table.name);
        out += QLatin1String(", ");
        appendAt(out, table.key, alias);
        out += QLatin1String(", '");
        out += op;
        out += QLatin1String("', json_patch('{}', json_object(");
    };
    const QLatin1String ordered(")), 1 WHERE ");

    QStringList result;

    QString text;
    begin(text, QLatin1String("_u AFTER UPDATE ON "), New, QLatin1String("update"));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        appendPair(text, table, kept[i], Old, New);
    }
    text += ordered;
    text += QLatin1Char('(');
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text += QLatin1String(" OR ");
        appendCondition(text, kept[i], Old, New);
    }
    text += QLatin1Char(')');
    appendRowClause(text, table, New);
    text += QLatin1String("; END");
    result << text;

    // An insert or delete trigger: each column that is not NULL in the new or the old row; a deleted document
    // also names its journal lines, as the field "entries".
    const auto rowTrigger = [&](QLatin1String event, QLatin1String alias, QLatin1String op) {
        const bool inserted = alias == New;
        const QString entries = QStringLiteral("entries");
        QStringList fields = kept;
        const bool withEntries = !inserted && table.name == QLatin1String("documents");
        if (withEntries) {
            fields << entries;
            sortByBytes(fields);
        }
        QString row;
        begin(row, event, alias, op);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                row += QLatin1String(", ");
            if (withEntries && fields[i] == entries) {
                row += QLatin1String(
                    "'entries', json_array((SELECT group_concat(debit_code || ' / ' || credit_code || ' ' || "
                    "printf('%.2f', amount_cents / 100.0), '; ') FROM entries WHERE document_id = OLD.id), NULL)");
                continue;
            }
            appendPair(row, table, fields[i], inserted ? None : Old, inserted ? New : None);
        }
        row += ordered;
        row += QLatin1Char('1');
        appendRowClause(row, table, alias);
        row += QLatin1String("; END");
        return row;
    };
    if (table.inserts)
        result << rowTrigger(QLatin1String("_i AFTER INSERT ON "), New, QLatin1String("insert"));
    if (table.deletes)
        result << rowTrigger(QLatin1String("_d BEFORE DELETE ON "), Old, QLatin1String("delete"));
    return result;
}

// The SHA-256 of the texts joined with line feeds, in lowercase hexadecimal. Qt's own hash: OpenSSL's first use
// loads its configuration and providers and keeps megabytes of them in memory.
QString digestOf(const QStringList &texts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            hash.addData(QByteArrayView("\n"));
        hash.addData(texts.at(i).toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The columns of every audited table, in one statement: a statement per table would cost each opening as much
// again as SQLite's own reading of the schema.
QHash<QString, QStringList> auditedColumns(const Database &db)
{
    QJsonArray names;
    for (const Table &table : tables())
        names.append(table.name);
    QHash<QString, QStringList> columnsOf;
    QSqlQuery columns = db.exec(QStringLiteral("SELECT t.value, c.name FROM json_each(?) t "
                                               "JOIN pragma_table_info(t.value) c ORDER BY t.key, c.cid"),
                                {QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact))});
    while (columns.next())
        columnsOf[columns.value(0).toString()] << columns.value(1).toString();
    columns.finish();
    return columnsOf;
}

// The capture triggers for the file's columns, as CREATE TRIGGER texts.
QStringList captureTriggers(const Database &db)
{
    const QHash<QString, QStringList> columnsOf = auditedColumns(db);
    QStringList all;
    for (const Table &table : tables())
        all << triggersFor(table, columnsOf.value(table.name));
    return all;
}

} // namespace

void ensureCapture(const Database &db)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'audit_pending'"))
            .toInt()
        == 0) {
        return;
    }
    const QStringList all = captureTriggers(db);

    // The installed texts themselves are compared: a file may carry a digest that does not describe its triggers.
    // The digest is worked out only when they are installed, not at every opening.
    QStringList expected = all;
    expected.sort();
    const auto current = [&] {
        QStringList installed;
        QSqlQuery q = db.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' "
                                             "AND name LIKE 'audit_cap_%' ORDER BY sql"));
        while (q.next())
            installed << q.value(0).toString();
        q.finish();
        installed.sort();
        return installed == expected;
    };
    if (!current()) {
        // Under the write lock, and checked again: another instance may have installed them meanwhile.
        Transaction tx(db, Transaction::Begin::Immediate);
        if (!current()) {
            QStringList old;
            QSqlQuery q = db.exec(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'audit_cap_%'"));
            while (q.next())
                old << q.value(0).toString();
            q.finish();
            // The names come from the file: each is dropped as one quoted identifier.
            for (const QString &name : old)
                db.exec(QStringLiteral("DROP TRIGGER %1").arg(quoted(name)));
            for (const QString &text : all)
                db.exec(text);
            db.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('audit.capture', ?) "
                                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                    {digestOf(all)});
        }
        tx.commit();
    }
    db.captureActive = true;

    // What the triggers of an earlier opening captured while the scripts ran is filed now, not under the first
    // user's next operation.
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_pending)")).toBool()) {
        Transaction tx(db, Transaction::Begin::Immediate);
        recordUnclaimed(db);
        tx.commit();
    }
}

QStringList capturedTables()
{
    QStringList names;
    for (const Table &table : tables())
        names << table.name;
    return names;
}

QHash<QString, QStringList> capturedFields(const Database &db)
{
    const QHash<QString, QStringList> columnsOf = auditedColumns(db);
    QHash<QString, QStringList> fields;
    for (const Table &table : tables()) {
        QStringList kept;
        for (const QString &column : columnsOf.value(table.name)) {
            if (!table.ignored.contains(column))
                kept << column;
        }
        if (table.deletes && table.name == QLatin1String("documents"))
            kept << QStringLiteral("entries");
        fields.insert(table.name, kept);
    }
    return fields;
}

QStringList uncapturedTables()
{
    static const QStringList names = {
        // What a document or an operation appends, named by its record: the journal and its parts, VAT, settlements.
        QStringLiteral("document_lines"), QStringLiteral("document_parties"), QStringLiteral("entries"),
        QStringLiteral("entry_dims"), QStringLiteral("exchange_documents"), QStringLiteral("loan_documents"),
        QStringLiteral("open_items"), QStringLiteral("settlements"), QStringLiteral("statement_lines"),
        QStringLiteral("bank_statements"), QStringLiteral("bank_statement_documents"),
        QStringLiteral("bank_statement_movements"), QStringLiteral("payment_orders"),
        QStringLiteral("cash_vat_protocols"),
        QStringLiteral("fx_revaluations"), QStringLiteral("fx_revaluation_documents"),
        QStringLiteral("transfer_accounts"), QStringLiteral("book_adjustments"),
        QStringLiteral("book_years"),
        QStringLiteral("corrections"), QStringLiteral("interest_notes"), QStringLiteral("reminders"),
        QStringLiteral("deferral_runs"), QStringLiteral("tax_advances"), QStringLiteral("tax_adjustments"),
        QStringLiteral("withholding"), QStringLiteral("annual_tax"), QStringLiteral("receivable_impairments"),
        // Stock, production and trade lines.
        QStringLiteral("stock_moves"), QStringLiteral("stock_lots"), QStringLiteral("stock_adjustments"),
        QStringLiteral("stock_reservations"), QStringLiteral("production_entries"), QStringLiteral("production_orders"),
        QStringLiteral("trade_lines"), QStringLiteral("trade_invoices"), QStringLiteral("trade_invoice_lines"),
        QStringLiteral("trade_receipts"), QStringLiteral("trade_series"),
        // Payroll and personnel.
        QStringLiteral("payroll_lines"), QStringLiteral("payroll_payments"), QStringLiteral("salary_transfers"),
        QStringLiteral("pay_entries"), QStringLiteral("absences"), QStringLiteral("employee_agreements"),
        QStringLiteral("employee_leave_years"),
        QStringLiteral("employment_records_sent"), QStringLiteral("insurance_split"), QStringLiteral("tax_reliefs"),
        // Assets.
        QStringLiteral("asset_depreciation"), QStringLiteral("asset_events"), QStringLiteral("asset_suspensions"),
        QStringLiteral("asset_units"), QStringLiteral("asset_counts"), QStringLiteral("asset_count_lines"),
        QStringLiteral("asset_purchases"),
        // The domains kept by a service of their own: projects, loans, recipes, deferrals, allocation, exchange
        // rates, SAF-T and statement mappings, reports, tasks and rules.
        QStringLiteral("projects"), QStringLiteral("project_budget"), QStringLiteral("loans"),
        QStringLiteral("loan_schedule"), QStringLiteral("loan_schedule_replaced"), QStringLiteral("recipes"),
        QStringLiteral("recipe_lines"),
        QStringLiteral("recipe_costs"), QStringLiteral("accruals"), QStringLiteral("deferrals"),
        QStringLiteral("allocation_rules"), QStringLiteral("allocation_targets"), QStringLiteral("exchange_rates"),
        QStringLiteral("saft_accounts"), QStringLiteral("saft_tax_codes"),
        QStringLiteral("saft_tax_rate_codes"), QStringLiteral("saft_units"), QStringLiteral("statement_map"),
        QStringLiteral("form_lines"), QStringLiteral("form_map"), QStringLiteral("form_map_defaults"),
        QStringLiteral("report_templates"),
        QStringLiteral("report_schedules"), QStringLiteral("tasks"), QStringLiteral("doc_rules"),
        QStringLiteral("vat_coefficients"), QStringLiteral("oss_rates"),
        QStringLiteral("tax_categories"), QStringLiteral("tax_expense_accounts"), QStringLiteral("legal_packages"),
        QStringLiteral("legal_param_defs"), QStringLiteral("processing_register"), QStringLiteral("company_files"),
        QStringLiteral("view_columns"), QStringLiteral("anomaly_ack"),
        // The program's logs and the trail itself, the mark of an erasure that may overwrite the trail, the
        // erasures a restore takes along with the fingerprints that tell an erased person again and their key, and
        // the files placed for the user.
        QStringLiteral("audit_log"), QStringLiteral("audit_pending"), QStringLiteral("signin_log"),
        QStringLiteral("declaration_log"), QStringLiteral("erasing"), QStringLiteral("erasures"),
        QStringLiteral("erased_marks"), QStringLiteral("erasure_key"), QStringLiteral("placed_files"),
        QStringLiteral("prepared_files"), QStringLiteral("vies_files"),
    };
    return names;
}

namespace {

// The changes one record lists at most; the others are counted.
constexpr int ListedChanges = 20;

// The pending changes that are JSON objects with members (an object has members exactly when its text holds a
// quote, as its keys are strings), for a FROM clause: `k` has a row for each of them in the order of the queue, its
// `listed` the JSON text of the change for the first ?1 of them and NULL for the others. The capture's own changes
// are objects already; the fields of a change the capture wrote in key order are taken as they are; the others
// (captured before the file's triggers were renewed, or written otherwise) are sorted through a sorter, which drops
// the JSON subtype of nested values: json() gives it back. The first ?1 are told by the id of the ?1-th; a queue of
// no more than ?1 rows is taken whole without looking for it.
const QString PendingKept = QStringLiteral(
    "CASE WHEN ordered IS 1 THEN instr(change, '\"') > 0 WHEN json_valid(change) THEN json_type(change) = 'object' "
    "AND instr(change, '\"') > 0 ELSE 0 END");
const QString PendingListed =
    QStringLiteral("(SELECT CASE WHEN (SELECT COUNT(*) FROM audit_pending) <= ?1 OR q.id <= (SELECT COALESCE((SELECT "
                   "id FROM audit_pending WHERE ")
    + PendingKept
    + QStringLiteral(" ORDER BY id LIMIT 1 OFFSET ?1 - 1), 9223372036854775807)) THEN json_object('fields', CASE WHEN "
                     "q.ordered IS 1 THEN json(q.change) ELSE (SELECT json_group_object(f.key, CASE WHEN f.type IN "
                     "('array', 'object') THEN json(f.value) ELSE f.value END) FROM (SELECT key, value, type FROM "
                     "json_each(q.change) ORDER BY key) f) END, 'key', CAST(q.entity_key AS TEXT), 'op', CAST(q.op AS "
                     "TEXT), 'table', CAST(q.entity AS TEXT)) END AS listed FROM audit_pending q WHERE ")
    + PendingKept + QStringLiteral(" ORDER BY q.id) k");
// The details text of the changes of PendingListed, for a SELECT from it: SQLite writes it as QJsonDocument writes
// it compactly, the keys of every object in sorted order, with the count of the changes past the first ?1; NULL
// when there is none or ?1 is below 1. The listed objects joined by commas are the JSON array of them.
const QString PendingDetails = QStringLiteral(
    "CASE WHEN COUNT(*) = 0 OR ?1 < 1 THEN NULL ELSE '{\"changes\":[' || group_concat(k.listed, ',') || ']' || "
    "CASE WHEN COUNT(*) > ?1 THEN ',\"more\":' || (COUNT(*) - ?1) ELSE '' END || '}' END");

void emptyPending(const Database &db)
{
    db.writer(QStringLiteral("DELETE FROM audit_pending")).run();
    db.pendingEmptied();
}

} // namespace

QString takePending(const Database &db, int limit)
{
    if (!db.captureActive)
        return {};
    // With no change to list the queue is only emptied.
    QString details;
    if (limit >= 1) {
        static const QString Sql =
            QStringLiteral("SELECT ") + PendingDetails + QStringLiteral(" FROM ") + PendingListed;
        db.each(Sql, {limit}, [&](const SqlRow &row) { details = row.text(0); });
    }
    emptyPending(db);
    return details;
}

void dropPending(const Database &db, const QString &table, qint64 id)
{
    if (!db.captureActive)
        return;
    db.exec(QStringLiteral("DELETE FROM audit_pending WHERE entity = ? AND entity_key = ?"),
            {table, QString::number(id)});
}

void recordUnclaimed(const Database &db)
{
    if (!db.captureActive)
        return;
    // Nothing changed since the pending changes were filed: none can be waiting.
    if (db.pendingEmptiedAt >= 0 && db.pendingEmptiedAt == db.totalChanges())
        return;
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_pending)")).toBool())
        return;
    // A queue that holds no change to list leaves no record.
    static const QString Sql = QStringLiteral("INSERT INTO audit_log (user_name, action, details) SELECT ?2, ?3, "
                                              "details FROM (SELECT ")
        + PendingDetails + QStringLiteral(" AS details FROM ") + PendingListed
        + QStringLiteral(") WHERE details IS NOT NULL");
    RowWriter record = db.writer(Sql);
    RowValues(record, 1)
        .integer(ListedChanges)
        .text(access::System)
        .text(QStringLiteral("Промяна на данни без отделен запис"));
    record.run();
    emptyPending(db);
}

void recordRefusal(const Database &db, const QString &actor, const QString &action, const QString &note)
{
    const QVariant details = note.isEmpty() ? QVariant() : QVariant(compact(QJsonObject{{QStringLiteral("note"), note}}));
    // With nobody signed in the actor is empty: bound as the empty text, since NULL would lose the record.
    db.deferredAudit.append(QVariantList{actor.isNull() ? QStringLiteral("") : actor, action, details});
    writeDeferred(db);
}

void writeDeferred(const Database &db)
{
    if (db.depth != 0 || db.deferredAudit.isEmpty())
        return;
    // Each record is written on its own, outside any transaction, so that it takes no pending change along.
    const QList<QVariantList> records = std::exchange(db.deferredAudit, {});
    for (const QVariantList &record : records) {
        try {
            db.exec(QStringLiteral("INSERT INTO audit_log (user_name, action, details) VALUES (?, ?, ?)"), record);
        } catch (const DbError &) {
            // The refusal stands even when it cannot be filed.
        }
    }
}

} // namespace audit

void writeAudit(const Database &db, const QString &user, const QString &action, const QString &entity,
                qint64 entityId, const QString &note)
{
    if (db.captureActive && note.isEmpty() && !db.pendingNoted()
        && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_pending)")).toBool()) {
        // Nothing is pending: a record without details, without reading the queue as the query below does. A
        // queued row noted since it was emptied goes to the query at once, which gives no details for none.
        RowWriter record =
            db.writer(QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id) VALUES (?, ?, ?, ?)"));
        RowValues(record, 1).text(user).text(action).textOrNull(entity).id(entityId);
        record.run();
        db.pendingEmptied();
        return;
    }
    if (db.captureActive && note.isEmpty()) {
        // The details as takePending gives them, put together by SQLite in the insert itself.
        static const QString Sql = QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id, "
                                                  "details) SELECT ?2, ?3, ?4, ?5, ")
            + audit::PendingDetails + QStringLiteral(" FROM ") + audit::PendingListed;
        // Run at every audited write: bound value by value.
        RowWriter record = db.writer(Sql);
        RowValues(record, 1).integer(audit::ListedChanges).text(user).text(action).textOrNull(entity).id(entityId);
        record.run();
        audit::emptyPending(db);
        return;
    }
    QString details = audit::takePending(db, audit::ListedChanges);
    if (!note.isEmpty()) {
        QJsonObject object = QJsonDocument::fromJson(details.toUtf8()).object();
        object.insert(QStringLiteral("note"), note);
        details = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    db.exec(QStringLiteral("INSERT INTO audit_log (user_name, action, entity, entity_id, details) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {user, action, entity.isEmpty() ? QVariant() : QVariant(entity),
             entityId < 1 ? QVariant() : QVariant(entityId), details.isEmpty() ? QVariant() : QVariant(details)});
}

} // namespace tuvel
