// The erasure of one person's data, one way for every kind of person: the person's row and the rows that copy it,
// the files of the person's card, and the person's values wherever the audit trail keeps them.

#include "gdpr.h"

#include "attachments.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/statementcache.h"
#include "support.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace tuvel {

namespace {

const QString Masked = QStringLiteral("***");
const QString LogEmptied =
    QStringLiteral("След записа журналът на файла (WAL) се пренася във файла и се изпразва: стойностите на лицето не "
                   "остават и в него.");
// A shorter value is no name of one person: replaced wherever it stands, it would change other records.
constexpr qsizetype ShortestNaming = 5;

// How one kind of person is erased.
struct ErasedKind {
    QString kind;  // as `PersonRef::kind`
    QString table; // the person's row
    QString title; // in the erasure's record
    QString name;  // the name the erasure leaves, %1 the id
    // The person's columns: every captured change of the row shows them masked.
    QStringList fields;
    // Of those, the ones whose values name the person wherever the trail holds them, with what stands for them
    // there: the name the erasure leaves, or the mask.
    QList<std::pair<QString, bool>> naming; // column, stands for the name
    // The kind of thing the person's card is to the attached files; empty when files go to no such card.
    QString cardEntity;
    // Overwrites the row and the rows that copy it.
    void (*overwrite)(const Database &db, qint64 id, const QString &name);
};

void overwriteEmployee(const Database &db, qint64 id, const QString &name)
{
    db.exec(QStringLiteral("UPDATE employees SET name = ?, egn = NULL, birth_date = NULL, iban = NULL, contract_no = '', "
                           "email = '', phone = '', address = '', nkpd = '', ekatte = '', anonymised = 1 WHERE id = ?"),
            {name, id});
    db.exec(QStringLiteral("UPDATE absences SET sick_note_no = '', note = '' WHERE employee_id = ?"), {id});
    db.exec(QStringLiteral("UPDATE tax_reliefs SET note = '' WHERE employee_id = ?"), {id});
}

void overwritePartner(const Database &db, qint64 id, const QString &name)
{
    // The name returned by VIES is the person's name too.
    db.exec(QStringLiteral("UPDATE partners SET name = ?, eik = NULL, vat_number = NULL, city = '', address = '', "
                           "email = '', iban = NULL, vies_status = NULL, vies_name = NULL, vies_checked_at = NULL, "
                           "active = 0, anonymised = 1 WHERE id = ?"),
            {name, id});
    // The documents issued to the person name it as the card now does.
    db.exec(QStringLiteral("UPDATE document_parties SET partner_name = ?, partner_eik = '', partner_vat_number = '', "
                           "partner_address = '', partner_city = '', partner_email = '' WHERE document_id IN "
                           "(SELECT id FROM documents WHERE partner_id = ?)"),
            {name, id});
}

const QList<ErasedKind> &erasedKinds()
{
    static const QList<ErasedKind> kinds = {
        {QStringLiteral("employee"), QStringLiteral("employees"), QStringLiteral("служител"),
         QStringLiteral("Заличено лице %1"),
         {QStringLiteral("name"), QStringLiteral("egn"), QStringLiteral("birth_date"), QStringLiteral("iban"),
          QStringLiteral("contract_no"), QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("address"),
          QStringLiteral("nkpd"), QStringLiteral("ekatte")},
         {{QStringLiteral("name"), true},
          {QStringLiteral("egn"), false},
          {QStringLiteral("iban"), false},
          {QStringLiteral("email"), false},
          {QStringLiteral("phone"), false}},
         {},
         overwriteEmployee},
        {QStringLiteral("partner"), QStringLiteral("partners"), QStringLiteral("контрагент"),
         QStringLiteral("Заличено лице П%1"),
         {QStringLiteral("name"), QStringLiteral("eik"), QStringLiteral("vat_number"), QStringLiteral("city"),
          QStringLiteral("address"), QStringLiteral("email"), QStringLiteral("iban"), QStringLiteral("vies_name")},
         {{QStringLiteral("name"), true},
          {QStringLiteral("vies_name"), true},
          {QStringLiteral("eik"), false},
          {QStringLiteral("vat_number"), false},
          {QStringLiteral("iban"), false},
          {QStringLiteral("email"), false}},
         QStringLiteral("partner"),
         overwritePartner},
    };
    return kinds;
}

const ErasedKind *erasedKind(const QString &kind)
{
    for (const ErasedKind &k : erasedKinds()) {
        if (k.kind == kind)
            return &k;
    }
    return nullptr;
}

// A row whose captured changes the trail shows masked, and the columns whose values name the person with what
// stands for them.
struct TrailRow {
    QString table;
    QString key;
    QStringList fields;
    QHash<QString, QString> naming;
};

// The values that name the person, each with what stands for it, replaced where each stands whole: not inside a
// longer word or number.
class Namings {
public:
    void add(const QString &value, const QString &standIn)
    {
        const QString v = value.trimmed();
        if (v.size() >= ShortestNaming && v != standIn && !standIns_.contains(v))
            standIns_.insert(v, standIn);
    }
    QStringList values() const { return standIns_.keys(); }
    bool isEmpty() const { return standIns_.isEmpty(); }

    void compile()
    {
        QStringList values = standIns_.keys();
        // The longest first, so that a name is not taken for a shorter one inside it.
        std::sort(values.begin(), values.end(),
                  [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
        for (QString &v : values)
            v = QRegularExpression::escape(v);
        pattern_.setPattern(QStringLiteral("(?<![\\p{L}\\p{N}])(?:") + values.join(QLatin1Char('|'))
                            + QStringLiteral(")(?![\\p{L}\\p{N}])"));
    }
    QString replaced(const QString &text, bool &changed) const
    {
        if (standIns_.isEmpty() || text.isEmpty())
            return text;
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = pattern_.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(from, m.capturedStart() - from);
            out += standIns_.value(m.captured());
            from = m.capturedEnd();
            changed = true;
        }
        if (from == 0)
            return text;
        out += QStringView(text).mid(from);
        return out;
    }

private:
    QHash<QString, QString> standIns_;
    QRegularExpression pattern_;
};

QJsonValue replacedIn(const QJsonValue &value, const Namings &namings, bool &changed)
{
    if (value.isString())
        return namings.replaced(value.toString(), changed);
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = replacedIn(array.at(i), namings, changed);
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = replacedIn(it.value(), namings, changed);
        return object;
    }
    return value;
}

const TrailRow *rowOf(const QList<TrailRow> &rows, const QJsonObject &change)
{
    const QString table = change.value(QStringLiteral("table")).toString();
    const QString key = change.value(QStringLiteral("key")).toString();
    for (const TrailRow &row : rows) {
        if (row.table == table && row.key == key)
            return &row;
    }
    return nullptr;
}

// The values of the row's naming columns in one captured change of it, old and new.
void collectNamings(const TrailRow &row, const QJsonObject &change, Namings &namings)
{
    const QJsonObject fields = change.value(QStringLiteral("fields")).toObject();
    for (auto it = row.naming.cbegin(); it != row.naming.cend(); ++it) {
        for (const QJsonValue &v : fields.value(it.key()).toArray()) {
            if (v.isString() && v.toString() != Masked)
                namings.add(v.toString(), it.value());
        }
    }
}

// The details of a record with the person's captured changes masked and the person's values replaced; `changed`
// tells whether anything was. A text that is no JSON object is taken as text.
QString erasedDetails(const QString &details, const QList<TrailRow> &rows, const Namings &namings, bool &changed)
{
    const QJsonDocument document = QJsonDocument::fromJson(details.toUtf8());
    if (!document.isObject())
        return namings.replaced(details, changed);
    QJsonObject object = document.object();
    QJsonArray changes = object.value(QStringLiteral("changes")).toArray();
    for (qsizetype i = 0; i < changes.size(); ++i) {
        QJsonObject change = changes.at(i).toObject();
        const TrailRow *row = rowOf(rows, change);
        if (!row)
            continue;
        QJsonObject fields = change.value(QStringLiteral("fields")).toObject();
        for (const QString &field : row->fields) {
            if (!fields.contains(field))
                continue;
            QJsonArray pair = fields.value(field).toArray();
            for (qsizetype k = 0; k < pair.size(); ++k) {
                if (!pair.at(k).isNull() && pair.at(k) != QJsonValue(Masked)) {
                    pair[k] = Masked;
                    changed = true;
                }
            }
            fields.insert(field, pair);
        }
        change.insert(QStringLiteral("fields"), fields);
        changes[i] = change;
    }
    if (object.contains(QStringLiteral("changes")))
        object.insert(QStringLiteral("changes"), changes);
    object = replacedIn(object, namings, changed).toObject();
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The records holding a captured change of one of the rows.
QSet<qint64> recordsChanging(const Database &db, const QList<TrailRow> &rows)
{
    QSet<qint64> ids;
    for (const TrailRow &row : rows) {
        db.each(QStringLiteral(
                    "SELECT a.id FROM audit_log a WHERE instr(a.details, ?) > 0 AND EXISTS (SELECT 1 FROM json_each("
                    "CASE WHEN json_valid(a.details) THEN a.details ELSE '{}' END, '$.changes') c WHERE "
                    "json_extract(c.value, '$.table') = ? AND json_extract(c.value, '$.key') = ?)"),
                {QStringLiteral("\"table\":\"%1\"").arg(row.table), row.table, row.key},
                [&](const SqlRow &r) { ids.insert(r.integer(0)); });
    }
    return ids;
}

// Overwrites the person's values in the trail: the captured changes of the rows are kept, who made them and when,
// with the person's columns masked, and every value that names the person gives way to what stands for it, in the
// actions and the details of every record.
void eraseFromTrail(const Database &db, const QList<TrailRow> &rows, Namings namings)
{
    const QSet<qint64> changing = recordsChanging(db, rows);
    struct Record {
        qint64 id = 0;
        QString action;
        QString details;
    };
    QHash<qint64, Record> records;
    const auto take = [&](const SqlRow &r) {
        records.insert(r.integer(0), Record{r.integer(0), r.text(1), r.text(2)});
    };
    for (const qint64 id : changing)
        db.each(QStringLiteral("SELECT id, action, COALESCE(details, '') FROM audit_log WHERE id = ?"), {id}, take);
    // The values the rows had before, as their changes show them, name the person as well.
    for (const Record &record : std::as_const(records)) {
        const QJsonArray changes =
            QJsonDocument::fromJson(record.details.toUtf8()).object().value(QStringLiteral("changes")).toArray();
        for (const QJsonValue &change : changes) {
            if (const TrailRow *row = rowOf(rows, change.toObject()))
                collectNamings(*row, change.toObject(), namings);
        }
    }
    for (const QString &value : namings.values()) {
        // The details hold a value as JSON writes it.
        const QString escaped = QString(value).replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                    .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        db.each(QStringLiteral("SELECT id, action, COALESCE(details, '') FROM audit_log WHERE instr(action, ?1) > 0 "
                               "OR instr(details, ?1) > 0 OR instr(details, ?2) > 0"),
                {value, escaped}, take);
    }
    namings.compile();
    for (const Record &record : std::as_const(records)) {
        bool changed = false;
        const QString action = namings.replaced(record.action, changed);
        const QString details =
            record.details.isEmpty() ? record.details : erasedDetails(record.details, rows, namings, changed);
        if (changed)
            db.exec(QStringLiteral("UPDATE audit_log SET action = ?, details = ? WHERE id = ?"),
                    {action, details.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(details),
                     record.id});
    }
}

// The log's earlier frames, and the pages of the file that the later ones replace, still hold the erased values
// after the commit: the whole log goes into the file and is cut to nothing. False when a reader kept it.
bool emptyLog(const Database &db)
{
    try {
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return q.next() && q.value(0).toInt() == 0;
    } catch (const DbError &e) {
        qWarning("The log of the company file is not emptied: %s", qUtf8Printable(e.message));
        return false;
    }
}

} // namespace

OpResult GdprService::erase(const QString &reference, const QDate &today) const
{
    const OpResult erased = transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        const auto found = person(reference);
        if (!found)
            return fail(QStringLiteral("Няма такова лице."));
        const QString obstacle = eraseObstacle(*found, today);
        if (!obstacle.isEmpty())
            return fail(obstacle);
        const ErasedKind *kind = erasedKind(found->kind);
        if (!kind)
            return fail(QStringLiteral("Няма такова лице."));

        // The trail and the records of destroyed files change only while this row stands.
        db.exec(QStringLiteral("INSERT INTO erasing (person) VALUES (?)"), {reference});
        const QString name = kind->name.arg(found->id);
        TrailRow person{kind->table, QString::number(found->id), kind->fields, {}};
        Namings namings;
        QStringList columns;
        for (const auto &[column, isName] : kind->naming) {
            person.naming.insert(column, isName ? name : Masked);
            columns << column;
        }
        // The columns come from the table above.
        db.each(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(columns.join(QStringLiteral(", ")), kind->table),
                {found->id}, [&](const SqlRow &r) {
                    for (int i = 0; i < columns.size(); ++i)
                        namings.add(r.text(i), person.naming.value(columns.at(i)));
                });
        QList<TrailRow> rows{person};
        if (!kind->cardEntity.isEmpty()) {
            const AttachmentService files(db, user);
            for (const auto &[id, fileName] : files.eraseAttached(kind->cardEntity, found->id)) {
                const QString erasedName = AttachmentService::erasedFileName(id);
                rows.append(TrailRow{QStringLiteral("attachments"), QString::number(id),
                                     {QStringLiteral("file_name"), QStringLiteral("note")},
                                     {{QStringLiteral("file_name"), erasedName}}});
                namings.add(fileName, erasedName);
            }
        }
        kind->overwrite(db, found->id, name);
        eraseFromTrail(db, rows, namings);
        db.exec(QStringLiteral("DELETE FROM erasing WHERE person = ?"), {reference});

        // The record tells what was done without keeping the erased values.
        audit::dropPending(db, kind->table, found->id);
        writeAudit(db, user, QStringLiteral("Заличени лични данни (%1 № %2)").arg(kind->title).arg(found->id),
                   found->kind, found->id, LogEmptied);
        return OpResult{found->id, QString()};
    });
    if (!erased.ok() || db.depth != 0)
        return erased;
    // The contents of the destroyed files leave the store; one that cannot goes at the next opening.
    const OpResult removed = AttachmentService(db, user).removeLeftovers();
    if (!removed.ok())
        qWarning("Erased files stay in the store: %s", qUtf8Printable(removed.error));
    if (!emptyLog(db))
        return OpResult{erased.id, QStringLiteral("Личните данни на лицето са заличени, но журналът на файла (WAL) още ги "
                                                  "пази, докато друга работа чете файла: затворете фирмата и те ще "
                                                  "бъдат премахнати и от него.")};
    return erased;
}

} // namespace tuvel
