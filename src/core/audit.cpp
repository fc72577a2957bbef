#include "audit.h"

#include "access.h"
#include "database.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

QString at(const QString &expression, const QString &alias)
{
    QString result = expression;
    return result.replace(QLatin1Char('@'), alias);
}

// The names come from the file's own columns: an identifier doubles its double quotes, a literal its single ones.
QString quoted(const QString &name)
{
    QString escaped = name;
    return QLatin1Char('"') + escaped.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString literal(const QString &text)
{
    QString escaped = text;
    return QLatin1Char('\'') + escaped.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

const QString Null = QStringLiteral("NULL");

QString valueOf(const Table &table, const QString &column, const QString &alias)
{
    const QString plain = alias + QLatin1Char('.') + quoted(column);
    if (column == QLatin1String("value") && !table.valueMask.isEmpty())
        return QStringLiteral("CASE WHEN %1 THEN '***' ELSE %2 END").arg(at(table.valueMask, alias), plain);
    return plain;
}

QString pair(const Table &table, const QString &column, const QString &condition, QString oldValue,
             QString newValue)
{
    if (table.masked.contains(column)) {
        const QString mask = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE '***' END");
        if (oldValue != Null)
            oldValue = mask.arg(oldValue);
        if (newValue != Null)
            newValue = mask.arg(newValue);
    }
    return QStringLiteral("%1, CASE WHEN %2 THEN json_array(%3, %4) END")
        .arg(literal(column), condition, oldValue, newValue);
}

QString rowClause(const Table &table, const QString &alias)
{
    if (table.rowCondition.isEmpty())
        return {};
    return QStringLiteral(" AND (") + at(table.rowCondition, alias) + QLatin1Char(')');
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

    const QString New = QStringLiteral("NEW");
    const QString Old = QStringLiteral("OLD");
    const QString prefix =
        QStringLiteral("INSERT INTO audit_pending (entity, entity_key, op, change) SELECT %1, ").arg(literal(table.name));

    QStringList result;

    QStringList pairs;
    QStringList conditions;
    for (const QString &column : kept) {
        const QString condition = QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoted(column));
        pairs << pair(table, column, condition, valueOf(table, column, Old), valueOf(table, column, New));
        conditions << condition;
    }
    result << QStringLiteral("CREATE TRIGGER audit_cap_%1_u AFTER UPDATE ON %1 BEGIN %2%3, 'update', "
                             "json_patch('{}', json_object(%4)) WHERE (%5)%6; END")
                  .arg(table.name, prefix, at(table.key, New), pairs.join(QStringLiteral(", ")),
                       conditions.join(QStringLiteral(" OR ")), rowClause(table, New));

    if (table.inserts) {
        pairs.clear();
        for (const QString &column : kept) {
            pairs << pair(table, column, QStringLiteral("NEW.%1 IS NOT NULL").arg(quoted(column)), Null,
                          valueOf(table, column, New));
        }
        result << QStringLiteral("CREATE TRIGGER audit_cap_%1_i AFTER INSERT ON %1 BEGIN %2%3, 'insert', "
                                 "json_patch('{}', json_object(%4)) WHERE 1%5; END")
                      .arg(table.name, prefix, at(table.key, New), pairs.join(QStringLiteral(", ")),
                           rowClause(table, New));
    }

    if (table.deletes) {
        pairs.clear();
        for (const QString &column : kept) {
            pairs << pair(table, column, QStringLiteral("OLD.%1 IS NOT NULL").arg(quoted(column)),
                          valueOf(table, column, Old), Null);
        }
        if (table.name == QLatin1String("documents")) {
            pairs << QStringLiteral(
                "'entries', json_array((SELECT group_concat(debit_code || ' / ' || credit_code || ' ' || "
                "printf('%.2f', amount_cents / 100.0), '; ') FROM entries WHERE document_id = OLD.id), NULL)");
        }
        result << QStringLiteral("CREATE TRIGGER audit_cap_%1_d BEFORE DELETE ON %1 BEGIN %2%3, 'delete', "
                                 "json_patch('{}', json_object(%4)) WHERE 1%5; END")
                      .arg(table.name, prefix, at(table.key, Old), pairs.join(QStringLiteral(", ")),
                           rowClause(table, Old));
    }
    return result;
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

void ensureCapture(const Database &db)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'audit_pending'"))
            .toInt()
        == 0) {
        return;
    }

    QStringList all;
    for (const Table &table : tables()) {
        QStringList columns;
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.name));
        while (q.next())
            columns << q.value(1).toString();
        all << triggersFor(table, columns);
    }
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(all.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());

    const auto current = [&] {
        const QString stored =
            db.scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'audit.capture'")).toString();
        const int installed = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' "
                                                       "AND name LIKE 'audit_cap_%'"))
                                  .toInt();
        return stored == digest && installed == all.size();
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
                    {digest});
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

QString takePending(const Database &db, int limit)
{
    if (!db.captureActive)
        return {};
    QJsonArray changes;
    int count = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT entity, entity_key, op, change FROM audit_pending ORDER BY id"));
    while (q.next()) {
        const QJsonObject fields = QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object();
        if (fields.isEmpty())
            continue;
        ++count;
        if (count > limit)
            continue;
        changes.append(QJsonObject{
            {QStringLiteral("table"), q.value(0).toString()},
            {QStringLiteral("key"), q.value(1).toString()},
            {QStringLiteral("op"), q.value(2).toString()},
            {QStringLiteral("fields"), fields},
        });
    }
    q.finish();
    db.exec(QStringLiteral("DELETE FROM audit_pending"));
    if (changes.isEmpty())
        return {};
    QJsonObject details{{QStringLiteral("changes"), changes}};
    if (count > limit)
        details.insert(QStringLiteral("more"), count - limit);
    return compact(details);
}

void recordUnclaimed(const Database &db)
{
    if (!db.captureActive)
        return;
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_pending)")).toBool())
        return;
    const QString details = takePending(db, 20);
    if (details.isEmpty())
        return;
    db.exec(QStringLiteral("INSERT INTO audit_log (user_name, action, details) VALUES (?, ?, ?)"),
            {access::System, QStringLiteral("Промяна на данни без отделен запис"), details});
}

void recordRefusal(const Database &db, const QString &actor, const QString &action, const QString &note)
{
    const QVariant details = note.isEmpty() ? QVariant() : QVariant(compact(QJsonObject{{QStringLiteral("note"), note}}));
    db.deferredAudit.append(QVariantList{actor, action, details});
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
    QString details = audit::takePending(db, 20);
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
