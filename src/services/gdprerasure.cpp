// The erasure of one person's data, one way for every kind of person: the person's row and the rows that copy it,
// the files of the person's card, and the person's values wherever the audit trail keeps them.

#include "gdpr.h"

#include "attachments.h"
#include "bankmovements.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/statementcache.h"
#include "gdprnamings.h"
#include "preparedfiles.h"
#include "support.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace tuvel {

std::function<QDateTime()> erasureClock = [] { return QDateTime::currentDateTime(); };

namespace {

using gdprnaming::Namings;

const QString Masked = QStringLiteral("***");

// The time an erasure keeps, as `erasures.erased_at` holds it.
QString erasureStamp()
{
    return erasureClock().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
// What the log holds when the erasure's record is written: the values go with it once no other work reads the
// file, which its own record then tells.
const QString LogHolds =
    QStringLiteral("Журналът на файла (WAL) още пази стойностите на лицето: пренася се във файла и се изпразва, щом "
                   "никоя друга работа не чете файла (най-късно при затварянето на фирмата), което се записва отделно.");
const QString LogStillHolds =
    QStringLiteral("Личните данни на лицето са заличени, но журналът на файла (WAL) още ги пази, докато друга работа "
                   "чете файла: премахват се и от него, щом тя приключи, и най-късно при затварянето на фирмата.");
// How long the erasure waits for other readers of the log before it leaves its emptying for later.
constexpr int LogWaitMs = 250;
// The columns whose values are one person's alone (ЕГН/ЛНЧ or ЕИК, VAT number, IBAN, e-mail, phone): another
// person's texts may hold them only as the person's. A name may be part of another's.
const QSet<QString> OwnColumns = {QStringLiteral("egn"),  QStringLiteral("eik"),   QStringLiteral("vat_number"),
                                  QStringLiteral("iban"), QStringLiteral("email"), QStringLiteral("phone")};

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
    // The journal lines (id, note) and the documents (id, basis, label) tied to the person, whose texts the program
    // wrote with the person's name; ?1 is the person's id.
    QString lines;
    QString documents;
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
    // So do the payment orders of its items, which keep the payee they were made for.
    db.exec(QStringLiteral("UPDATE payment_orders SET payee_name = ?, payee_iban = NULL WHERE invoice_doc_id IN "
                           "(SELECT id FROM documents WHERE partner_id = ?) OR open_item_id IN "
                           "(SELECT id FROM open_items WHERE partner_id = ?)"),
            {name, id, id});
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
         overwriteEmployee,
         // The annual tax's lines of older files may name the person without her id: those of a standing
         // equalisation are found through its rows.
         QStringLiteral("SELECT id, note FROM entries WHERE note <> '' AND (employee_id = ?1 OR document_id IN "
                        "(SELECT document_id FROM annual_tax WHERE employee_id = ?1))"),
         QStringLiteral("SELECT id, basis, COALESCE(partner_label, '') FROM documents WHERE id IN "
                        "(SELECT document_id FROM entries WHERE employee_id = ?1)")},
        {QStringLiteral("partner"), QStringLiteral("partners"), QStringLiteral("контрагент"),
         ErasedPartnerName,
         {QStringLiteral("name"), QStringLiteral("eik"), QStringLiteral("vat_number"), QStringLiteral("city"),
          QStringLiteral("address"), QStringLiteral("email"), QStringLiteral("iban"), QStringLiteral("vies_name")},
         {{QStringLiteral("name"), true},
          {QStringLiteral("vies_name"), true},
          {QStringLiteral("eik"), false},
          {QStringLiteral("vat_number"), false},
          {QStringLiteral("iban"), false},
          {QStringLiteral("email"), false}},
         QStringLiteral("partner"),
         overwritePartner,
         // A line of the partner's, of its document, or one that pays or settles its items.
         QStringLiteral("SELECT e.id, e.note FROM entries e WHERE e.note <> '' AND (e.partner_id = ?1 OR e.document_id "
                        "IN (SELECT id FROM documents WHERE partner_id = ?1) OR EXISTS (SELECT 1 FROM settlements s "
                        "WHERE s.payment_doc_id = e.document_id AND s.line_no = e.line_no AND (s.invoice_doc_id IN "
                        "(SELECT id FROM documents WHERE partner_id = ?1) OR s.open_item_id IN "
                        "(SELECT id FROM open_items WHERE partner_id = ?1))))"),
         QStringLiteral("SELECT id, basis, COALESCE(partner_label, '') FROM documents WHERE partner_id = ?1 OR id IN "
                        "(SELECT document_id FROM entries WHERE partner_id = ?1)")},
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

// What the value of a naming column is, as bank details mark it: a person's ЕИК of ten digits is her ЕГН.
bankmovement::ValueKind valueKind(const QString &column, const QString &value)
{
    using bankmovement::ValueKind;
    static const QRegularExpression tenDigits(QStringLiteral("\\A\\d{10}\\z"));
    if (column == QLatin1String("egn")
        || (column == QLatin1String("eik") && tenDigits.match(value.trimmed()).hasMatch()))
        return ValueKind::Egn;
    if (column == QLatin1String("iban"))
        return ValueKind::Iban;
    if (column == QLatin1String("phone"))
        return ValueKind::Phone;
    if (column == QLatin1String("email"))
        return ValueKind::Email;
    if (column == QLatin1String("name") || column == QLatin1String("vies_name"))
        return ValueKind::Name;
    return ValueKind::Other;
}

// The values of the row's naming columns in one captured change of it, old and new.
void collectNamings(const TrailRow &row, const QJsonObject &change, Namings &namings)
{
    const QJsonObject fields = change.value(QStringLiteral("fields")).toObject();
    for (auto it = row.naming.cbegin(); it != row.naming.cend(); ++it) {
        for (const QJsonValue &v : fields.value(it.key()).toArray()) {
            if (v.isString() && v.toString() != Masked)
                namings.add(v.toString(), it.value(), OwnColumns.contains(it.key()), valueKind(it.key(), v.toString()));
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

// The records of the trail holding a captured change of a row: its table's name as the details write it, the
// table, the row's key.
const QString ChangingRow = QStringLiteral(
    "FROM audit_log a WHERE instr(a.details, ?) > 0 AND EXISTS (SELECT 1 FROM json_each(CASE WHEN "
    "json_valid(a.details) THEN a.details ELSE '{}' END, '$.changes') c WHERE json_extract(c.value, '$.table') = ? "
    "AND json_extract(c.value, '$.key') = ?)");

QVariantList changingRow(const QString &table, const QString &key)
{
    return {QStringLiteral("\"table\":\"%1\"").arg(table), table, key};
}

// The records holding a captured change of one of the rows.
QSet<qint64> recordsChanging(const Database &db, const QList<TrailRow> &rows)
{
    QSet<qint64> ids;
    for (const TrailRow &row : rows)
        db.each(QStringLiteral("SELECT a.id ") + ChangingRow, changingRow(row.table, row.key),
                [&](const SqlRow &r) { ids.insert(r.integer(0)); });
    return ids;
}

// The first record of the trail that changed a person's row, by its id and time: the same in every copy of the file
// that holds the same person, another for a person given the same id after a restore. None for a row from before
// the trail kept changes.
struct TrailMark {
    qint64 id = 0;
    QString at;
};

TrailMark firstChange(const Database &db, const QString &table, qint64 id)
{
    TrailMark mark;
    db.each(QStringLiteral("SELECT a.id, a.ts ") + ChangingRow + QStringLiteral(" ORDER BY a.id LIMIT 1"),
            changingRow(table, QString::number(id)), [&](const SqlRow &r) {
                mark.id = r.integer(0);
                mark.at = r.text(1);
            });
    return mark;
}

// Overwrites the person's values in the trail: the captured changes of the rows are kept, who made them and when,
// with the person's columns masked, and every value that names the person gives way to what stands for it, in the
// actions and the details of every record.
void eraseFromTrail(const Database &db, const QList<TrailRow> &rows, Namings &namings)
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

// The person's values in the notes of the journal lines and in the bases and labels of the documents tied to the
// person (the label kept as issued too) give way to what stands for them, as in the trail; amounts, accounts and
// dates stay. The guards of posted documents and closed months let only these texts change, and only while the
// person's row in `erasing` stands.
void eraseFromBooks(const Database &db, const ErasedKind &kind, qint64 id, const Namings &namings)
{
    if (namings.isEmpty())
        return;
    QList<std::pair<qint64, QString>> notes;
    db.each(kind.lines, {id}, [&](const SqlRow &r) {
        bool changed = false;
        const QString note = namings.replaced(r.text(1), changed);
        if (changed)
            notes.append({r.integer(0), note});
    });
    struct Texts {
        qint64 id = 0;
        QString basis;
        QString label;
    };
    QList<Texts> documents;
    db.each(kind.documents, {id}, [&](const SqlRow &r) {
        bool changed = false;
        Texts texts{r.integer(0), namings.replaced(r.text(1), changed), namings.replaced(r.text(2), changed)};
        if (changed)
            documents.append(texts);
    });
    if (notes.isEmpty() && documents.isEmpty())
        return;
    for (const auto &[lineId, note] : std::as_const(notes))
        db.exec(QStringLiteral("UPDATE entries SET note = ? WHERE id = ?"), {note, lineId});
    for (const Texts &texts : std::as_const(documents)) {
        db.exec(QStringLiteral("UPDATE documents SET basis = ?, partner_label = CASE WHEN partner_label IS NULL THEN "
                               "NULL ELSE ? END WHERE id = ?"),
                {texts.basis, texts.label, texts.id});
        // One without a partner card keeps its label as its partner's name: that gives way too.
        db.exec(QStringLiteral("UPDATE document_parties SET partner_name = ?1 WHERE document_id = ?2 AND "
                               "(SELECT partner_id FROM documents WHERE id = ?2) IS NULL"),
                {texts.label, texts.id});
        audit::dropPending(db, QStringLiteral("documents"), texts.id);
    }
}

// The person's values in the movements kept of the imported bank statements, which hold them folded. A movement
// whose counterparty is the person's IBAN or name is the person's: its counterparty becomes the name the erasure
// leaves, folded alike, and the person's values in its details give way to what stands for them. Another's movement
// is looked at only for the values that are the person's alone: a text holding one is about her, and all her values
// in it give way; a name alone there may be part of another's, whose movement stays as it was imported. A file
// bringing a rewritten movement again is told by the tag the rewrite leaves.
void eraseFromStatements(const Database &db, const QString &name, const Namings &namings)
{
    if (namings.isEmpty())
        return;
    const QString standIn = bankmovement::folded(name);
    QSet<QString> counterparties;
    Namings details;
    Namings ownDetails;
    for (const QString &value : namings.values()) {
        const QString folded = bankmovement::folded(value);
        const QString stand = bankmovement::folded(namings.standIn(value));
        if (namings.standIn(value) == name)
            counterparties << folded;
        if (namings.isOwn(value)) {
            counterparties << iban::normalize(value);
            ownDetails.add(folded, stand, false, namings.kind(value));
        }
        details.add(folded, stand, false, namings.kind(value));
    }
    counterparties.remove(standIn);
    counterparties.remove(QString());
    details.compile();
    ownDetails.compile();
    struct Movement {
        qint64 id = 0;
        qint64 statement = 0;
        QString counterparty;
        QString details;
        QString imported; // its details as imported, the values erased before taken out
        QString erasedCounterparty;
    };
    QHash<qint64, Movement> named;
    const auto take = [&](const SqlRow &r) {
        named.insert(r.integer(0), Movement{r.integer(0), r.integer(1), r.text(2), r.text(3), r.text(4), r.text(5)});
    };
    const QString read = QStringLiteral("SELECT id, statement_id, counterparty, details, COALESCE(erased_details, "
                                        "details), COALESCE(erased_counterparty, '') FROM bank_statement_movements ");
    for (const QString &value : std::as_const(counterparties))
        db.each(read + QStringLiteral("WHERE counterparty = ?"), {value}, take);
    for (const QString &value : ownDetails.values())
        db.each(read + QStringLiteral("WHERE instr(details, ?) > 0"), {value}, take);
    QSet<qint64> statements;
    const QByteArray salt = bankmovement::erasureSalt();
    for (const Movement &m : std::as_const(named)) {
        bool changed = false;
        const bool persons = counterparties.contains(m.counterparty);
        const QString counterparty = persons ? standIn : m.counterparty;
        QString text = (persons ? details : ownDetails).replaced(m.details, changed);
        // A text that names the person by a value of hers alone is about her: her name there gives way too.
        if (!persons && changed)
            text = details.replaced(m.details, changed);
        if (counterparty == m.counterparty && !changed)
            continue;
        const QByteArray tags = bankmovement::saltOf(m.erasedCounterparty, salt);
        bankmovement::rewrite(db, {m.id, m.counterparty, counterparty, text, details.marked(m.imported, tags), tags,
                                   persons, m.erasedCounterparty});
        statements << m.statement;
    }
    for (const qint64 statement : std::as_const(statements))
        bankmovement::recount(db, statement);
}

// Overwrites one person's data in the file while its row in `erasing` stands: the row and the rows that copy it,
// the files of the person's card (added to `files` with the names they had; those of `keptLive` only leave the
// card), the person's values in the trail, in the texts of the books tied to the person and in the movements kept
// of bank statements. The first change of the row comes back.
TrailMark overwritePerson(const Database &db, const QString &user, const ErasedKind &kind, qint64 id,
                          QList<std::pair<qint64, QString>> &files, const QSet<qint64> &keptLive = {})
{
    const QString name = freeErasedName(db, kind.table, id, kind.name.arg(id));
    TrailRow person{kind.table, QString::number(id), kind.fields, {}};
    Namings namings;
    QStringList columns;
    for (const auto &[column, isName] : kind.naming) {
        person.naming.insert(column, isName ? name : Masked);
        columns << column;
    }
    // The columns come from the table above.
    db.each(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(columns.join(QStringLiteral(", ")), kind.table), {id},
            [&](const SqlRow &r) {
                for (int i = 0; i < columns.size(); ++i)
                    namings.add(r.text(i), person.naming.value(columns.at(i)), OwnColumns.contains(columns.at(i)),
                                valueKind(columns.at(i), r.text(i)));
            });
    const TrailMark origin = firstChange(db, kind.table, id);
    QList<TrailRow> rows{person};
    if (!kind.cardEntity.isEmpty()) {
        const AttachmentService attachments(db, user);
        for (const auto &[fileId, fileName] : attachments.eraseAttached(kind.cardEntity, id, keptLive)) {
            files.append({fileId, fileName});
            const QString erasedName = AttachmentService::erasedFileName(fileId);
            rows.append(TrailRow{QStringLiteral("attachments"), QString::number(fileId),
                                 {QStringLiteral("file_name"), QStringLiteral("note")},
                                 {{QStringLiteral("file_name"), erasedName}}});
            namings.add(fileName, erasedName);
        }
    }
    // What lets a later import tell the person again, while the row still holds it.
    keepErasedMarks(db, kind.table == QLatin1String("partners") ? PersonTable::Partners : PersonTable::Employees, id);
    kind.overwrite(db, id, name);
    eraseFromTrail(db, rows, namings);
    eraseFromBooks(db, kind, id, namings);
    eraseFromStatements(db, name, namings);
    audit::dropPending(db, kind.table, id);
    return origin;
}

// "контрагент № 7": a person as the records name it, without its data.
QString personLabel(const ErasedKind &kind, qint64 id)
{
    return QStringLiteral("%1 № %2").arg(kind.title).arg(id);
}

// One erasure as the file keeps it.
struct Erasure {
    QString kind;
    qint64 id = 0;
    TrailMark origin;
    QString erasedAt;
    bool same(const Erasure &other) const
    {
        return kind == other.kind && id == other.id && origin.id == other.origin.id && origin.at == other.origin.at;
    }
};

QList<Erasure> erasuresOf(const Database &db)
{
    QList<Erasure> list;
    db.each(QStringLiteral("SELECT kind, person_id, origin, origin_at, erased_at FROM erasures ORDER BY id"), {},
            [&](const SqlRow &r) {
                list.append(Erasure{r.text(0), r.integer(1), TrailMark{r.integer(2), r.text(3)}, r.text(4)});
            });
    return list;
}

// When and by whom the file made the erasure, from its erasure's record there: "контрагент № 7 на 01.12.2026
// 10:15:00 от Мария Петрова"; without the record (an erasure it took from another file) only when.
QString erasureMade(const Database &db, const Erasure &e)
{
    const ErasedKind *kind = erasedKind(e.kind);
    const QString label = kind ? personLabel(*kind, e.id) : e.kind;
    const QDateTime at = QDateTime::fromString(e.erasedAt, Qt::ISODate);
    QString text = at.isValid() ? QStringLiteral("%1 на %2").arg(label, at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                                : label;
    const QVariant by = db.scalar(QStringLiteral("SELECT user_name FROM audit_log WHERE action = ? AND entity = ? AND "
                                                 "entity_id = ? ORDER BY id DESC LIMIT 1"),
                                  {QStringLiteral("Заличени лични данни (%1)").arg(label), e.kind, e.id});
    if (!by.toString().isEmpty())
        text += QStringLiteral(" от %1").arg(by.toString());
    return text;
}

// Whether the file's row is the erased person and still holds its data: the same id, not erased, and the same first
// change in the trail, or none on either side (a row from before the trail kept changes).
bool stillHolds(const Database &db, const ErasedKind &kind, const Erasure &e)
{
    // The table comes from the kinds above.
    const QVariant anonymised =
        db.scalar(QStringLiteral("SELECT anonymised FROM %1 WHERE id = ?").arg(kind.table), {e.id});
    if (!anonymised.isValid() || anonymised.toInt() != 0)
        return false;
    const TrailMark here = firstChange(db, kind.table, e.id);
    return here.id == 0 || e.origin.id == 0 || (here.id == e.origin.id && here.at == e.origin.at);
}

// One file prepared for a person, as `prepared_files` records it.
struct PreparedRecord {
    QString path;
    QString sha256;
    QString person;
    QString madeAt;
};

// The records of the files prepared for persons in `company` that `into` lacks, of the persons `into` holds as the
// same row (the same first change in the trail, or none on either side): a restored or opened copy takes them, so
// that an erasure in it removes also the files prepared after the copy was made. A person the copy does not hold
// takes none, so that no later person of its number is given another's files; nor does a record made after the
// person's erasure in `company`, whose file shows only what the erasure left. Whether `into` has erased the person
// is asked in the write that records them (`recordCarriedPreparedFile`). The rows are compared only for a person
// with a record `into` lacks, once.
QList<PreparedRecord> preparedRecordsToTake(const Database &into, const Database &company)
{
    const auto hasTable = [](const Database &db, const QString &table) {
        return db
            .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"),
                    {table})
            .toBool();
    };
    QList<PreparedRecord> taken;
    if (!hasTable(company, QStringLiteral("prepared_files")) || !hasTable(into, QStringLiteral("prepared_files")))
        return taken;
    // A record an erasure there has not taken, of a person it erased, was made after it. A file from before those
    // marks tells it by the time of the erasure.
    const bool marked =
        company.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pragma_table_info('prepared_files') WHERE name = "
                                      "'removal')"))
            .toBool();
    const QString since = hasTable(company, QStringLiteral("erasures"))
                              ? (marked ? QStringLiteral("p.removal = 0")
                                        : QStringLiteral("p.made_at > (SELECT MAX(e.erased_at) FROM erasures e WHERE "
                                                         "p.person = e.kind || '-' || e.person_id)"))
                              : QStringLiteral("0");
    QList<PreparedRecord> records;
    company.each(QStringLiteral("SELECT p.path, p.sha256, p.person, p.made_at, CASE WHEN p.person LIKE 'partner-%' "
                                "THEN EXISTS (SELECT 1 FROM partners WHERE id = CAST(substr(p.person, 9) AS INTEGER) AND "
                                "'partner-' || id = p.person AND anonymised <> 0) WHEN p.person LIKE 'employee-%' THEN "
                                "EXISTS (SELECT 1 FROM employees WHERE id = CAST(substr(p.person, 10) AS INTEGER) AND "
                                "'employee-' || id = p.person AND anonymised <> 0) ELSE 0 END AND %1 FROM "
                                "prepared_files p ORDER BY p.id")
                     .arg(since),
                 {}, [&](const SqlRow &r) {
                     if (r.integer(4) == 0)
                         records.append({r.text(0), r.text(1), r.text(2), r.text(3)});
                 });
    QHash<QString, bool> same;
    for (const PreparedRecord &record : std::as_const(records)) {
        if (into.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM prepared_files WHERE person = ? AND path = ? AND "
                                       "sha256 = ?)"),
                        {record.person, record.path, record.sha256})
                .toBool())
            continue;
        auto known = same.constFind(record.person);
        if (known == same.cend()) {
            const qsizetype dash = record.person.lastIndexOf(QLatin1Char('-'));
            const ErasedKind *kind = dash > 0 ? erasedKind(record.person.left(dash)) : nullptr;
            bool numbered = false;
            const qint64 id = record.person.mid(dash + 1).toLongLong(&numbered);
            bool holds = false;
            // The table comes from the kinds above.
            if (kind && numbered
                && into.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE id = ?)").arg(kind->table), {id})
                       .toBool()) {
                const TrailMark here = firstChange(into, kind->table, id);
                const TrailMark there = firstChange(company, kind->table, id);
                holds = here.id == 0 || there.id == 0 || (here.id == there.id && here.at == there.at);
            }
            known = same.insert(record.person, holds);
        }
        if (known.value())
            taken << record;
    }
    return taken;
}

} // namespace

bool GdprService::truncateLog(const Database &db, int waitMs)
{
    if (db.depth != 0)
        return false;
    try {
        const int usual = db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt();
        db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
        const auto back = qScopeGuard([&] {
            try {
                db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(usual));
            } catch (const DbError &) {
            }
        });
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return q.next() && q.value(0).toInt() == 0;
    } catch (const DbError &e) {
        qWarning("The log of the company file is not emptied: %s", qUtf8Printable(e.message));
        return false;
    }
}

bool GdprService::logPending() const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM erasures WHERE log_emptied = 0)")).toBool();
}

OpResult GdprService::emptyLog(int waitMs) const
{
    QList<qint64> waiting;
    QStringList persons;
    try {
        db.each(QStringLiteral("SELECT id, kind, person_id FROM erasures WHERE log_emptied = 0 ORDER BY id"), {},
                [&](const SqlRow &r) {
                    waiting << r.integer(0);
                    const ErasedKind *kind = erasedKind(r.text(1));
                    persons << (kind ? personLabel(*kind, r.integer(2)) : r.text(1));
                });
    } catch (const DbError &e) {
        return fail(e.message);
    }
    if (waiting.isEmpty())
        return {};
    if (!truncateLog(db, waitMs))
        return fail(LogStillHolds);
    const OpResult recorded = transact(db, [&]() -> OpResult {
        for (const qint64 id : std::as_const(waiting))
            db.exec(QStringLiteral("UPDATE erasures SET log_emptied = 1 WHERE id = ?"), {id});
        writeAudit(db, user,
                   QStringLiteral("Журналът на файла (WAL) е пренесен във файла и изпразнен след заличаване на лични "
                                  "данни (%1)")
                       .arg(persons.join(QStringLiteral(", "))),
                   QString(), 0, QStringLiteral("Стойностите на заличените лица не остават и в него."));
        return OpResult{qint64(waiting.size()), {}};
    });
    // The record's own frames hold none of the values; they go into the file as well.
    truncateLog(db, 0);
    return recorded;
}

OpResult GdprService::takeErasuresFrom(const Database &company, QStringList *erased, CarriedLog log) const
{
    QList<Erasure> missing;
    QHash<QString, QString> made;
    QList<PreparedRecord> records;
    QSet<qint64> keptLive;
    try {
        const QList<Erasure> known = erasuresOf(db);
        for (const Erasure &e : erasuresOf(company)) {
            if (std::none_of(known.cbegin(), known.cend(), [&](const Erasure &k) { return k.same(e); }))
                missing << e;
        }
        for (const Erasure &e : std::as_const(missing)) {
            made.insert(e.kind + QLatin1Char('-') + QString::number(e.id), erasureMade(company, e));
            // The files the erasure there kept whole as another thing's evidence only leave the card here.
            if (const ErasedKind *kind = erasedKind(e.kind); kind && !kind->cardEntity.isEmpty())
                keptLive += AttachmentService(db, user).keptLiveIn(company, kind->cardEntity, e.id);
        }
    } catch (const DbError &e) {
        return fail(e.message);
    }
    // The other file's records protect nothing in this one: one that cannot be read gives none.
    try {
        records = preparedRecordsToTake(db, company);
    } catch (const DbError &e) {
        qWarning("The files prepared in %s are not carried: %s", qUtf8Printable(company.path()),
                 qUtf8Printable(e.message));
        records.clear();
    }
    if (missing.isEmpty() && records.isEmpty())
        return {};
    QStringList again;
    QStringList madeThere;
    QStringList absent;
    QList<PreparedFile> prepared;
    QList<std::pair<qint64, QString>> files;
    // The files of those erased here are asked before the write: a share out of reach may keep them waiting.
    PreparedFileChecks checks;
    for (const PreparedRecord &r : std::as_const(records))
        askCarriedPreparedFile(db, {r.path, r.sha256}, r.person, r.madeAt, checks);
    const OpResult taken = transact(db, [&]() -> OpResult {
        // The files prepared since the copy stay recorded in it, before an erasure here reads them; those made before
        // an erasure here of their person are taken as that erasure's.
        for (const PreparedRecord &r : std::as_const(records)) {
            const PreparedFile file{r.path, r.sha256};
            if (recordCarriedPreparedFile(db, file, r.person, r.madeAt, checks) && !prepared.contains(file))
                prepared << file;
        }
        if (missing.isEmpty())
            return OpResult{};
        for (const Erasure &e : std::as_const(missing)) {
            const ErasedKind *kind = erasedKind(e.kind);
            const bool holds = kind && stillHolds(db, *kind, e);
            carryErasedMarks(db, company, e.kind, e.id);
            if (holds) {
                const QString reference = e.kind + QLatin1Char('-') + QString::number(e.id);
                db.exec(QStringLiteral("INSERT INTO erasing (person) VALUES (?)"), {reference});
                overwritePerson(db, user, *kind, e.id, files, keptLive);
                db.exec(QStringLiteral("DELETE FROM erasing WHERE person = ?"), {reference});
                prepared << takePreparedFiles(db, reference);
                again << personLabel(*kind, e.id);
                madeThere << made.value(e.kind + QLatin1Char('-') + QString::number(e.id));
            } else {
                absent << (kind ? personLabel(*kind, e.id) : e.kind);
            }
            // The erasure goes on with this file, also for a person it does not hold: a later restore of an
            // earlier backup takes it along from here.
            const bool logEmptied = !holds || log == CarriedLog::ByCaller;
            // A person held here is erased here now: the files prepared for it until now may hold its data.
            db.exec(QStringLiteral("INSERT OR IGNORE INTO erasures (kind, person_id, origin, origin_at, erased_at, "
                                   "log_emptied) VALUES (?, ?, ?, ?, ?, ?)"),
                    {e.kind, e.id, e.origin.id, textNotNull(e.origin.at), e.erasedAt, logEmptied ? 1 : 0});
        }
        // The open company file takes them from another file of the company in its folder, a copy from the
        // company it is restored or opened beside.
        const bool opened = log == CarriedLog::ByEmptyLog;
        QStringList told;
        if (!absent.isEmpty())
            told << (opened ? QStringLiteral("Пренесени са и заличаванията на лица, които файлът не съдържа: %1.")
                            : QStringLiteral("Пренесени са и заличаванията на лица, които архивът не съдържа: %1."))
                        .arg(absent.join(QStringLiteral(", ")));
        if (!madeThere.isEmpty())
            told << QStringLiteral("Кога и от кого е заличено: %1.").arg(madeThere.join(QStringLiteral("; ")));
        const QString others = told.join(QLatin1Char(' '));
        const QString when = opened ? QStringLiteral("от друг файл на фирмата в папката")
                                    : QStringLiteral("при възстановяване от архив");
        if (again.isEmpty())
            writeAudit(db, user, QStringLiteral("Пренесени заличавания на лични данни %1").arg(when), QString(), 0,
                       others);
        else
            writeAudit(db, user,
                       QStringLiteral("Заличени лични данни %1 (%2)").arg(when, again.join(QStringLiteral(", "))),
                       QString(), 0,
                       ((opened ? QStringLiteral("Данните са заличени в друг файл на фирмата след създаването на този и "
                                                 "не се връщат с него.")
                                : QStringLiteral("Данните са заличени във фирмата след създаването на архива и не се "
                                                 "връщат с него."))
                        + (others.isEmpty() ? QString() : QLatin1Char(' ') + others)));
        // Every erasure keeps the time it was made. In the open file the persons held here are erased once this
        // commits: a PDF painted before then from the data still committed is their erasures' to remove, which the
        // record above dates (`erasedSince` of the prepared files).
        return OpResult{qint64(again.size()), {}};
    });
    if (!taken.ok())
        return taken;
    if (!prepared.isEmpty())
        removePreparedFiles(db, user, prepared);
    if (missing.isEmpty())
        return taken;
    AttachmentService::removeViewedCopies(files);
    // The contents of the files destroyed now leave this file's store too. A restored copy whose store refuses it is
    // refused; the open file, whose erasures stand already, tries again at its next opening.
    const OpResult removed = AttachmentService(db, user).removeLeftovers();
    if (!removed.ok() && log != CarriedLog::ByEmptyLog)
        return removed;
    if (!removed.ok())
        qWarning("Erased files stay in the store: %s", qUtf8Printable(removed.error));
    if (erased)
        *erased << again;
    return taken;
}

OpResult GdprService::erase(const QString &reference, const QDate &today) const
{
    QList<std::pair<qint64, QString>> files;
    QList<PreparedFile> prepared;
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
        const TrailMark origin = overwritePerson(db, user, *kind, found->id, files);
        db.exec(QStringLiteral("DELETE FROM erasing WHERE person = ?"), {reference});
        // The files the program placed in the user's folder for the person go once the erasure stands.
        prepared = takePreparedFiles(db, reference);
        db.exec(QStringLiteral("INSERT INTO erasures (kind, person_id, origin, origin_at, erased_at) VALUES (?, ?, ?, "
                               "?, ?) ON CONFLICT (kind, person_id, origin, origin_at) DO UPDATE SET log_emptied = 0, "
                               "erased_at = excluded.erased_at"),
                {found->kind, found->id, origin.id, textNotNull(origin.at), erasureStamp()});

        // The record tells what was done without keeping the erased values.
        writeAudit(db, user, QStringLiteral("Заличени лични данни (%1)").arg(personLabel(*kind, found->id)),
                   found->kind, found->id,
                   LogHolds);
        return OpResult{found->id, QString()};
    });
    if (!erased.ok())
        return erased;
    // What this run wrote of the person's files for a viewer goes at once.
    AttachmentService::removeViewedCopies(files);
    const QStringList left = removePreparedFiles(db, user, prepared);
    // What the erasure leaves for later, told with it.
    QStringList remarks;
    // The contents of the destroyed files leave the store; one that cannot goes at the next opening.
    if (db.depth == 0) {
        const OpResult removed = AttachmentService(db, user).removeLeftovers();
        if (!removed.ok() && !files.isEmpty()) {
            QString remark = removed.error;
            if (!remark.endsWith(QLatin1Char('.')))
                remark += QLatin1Char('.');
            remarks << remark + QStringLiteral(" То ще бъде изтрито при следващото отваряне на фирмата.");
        } else if (!removed.ok()) {
            qWarning("Destroyed files stay in the store: %s", qUtf8Printable(removed.error));
        }
    }
    if (!left.isEmpty())
        remarks << preparedFilesLeft(left);
    const QString more = remarks.join(QLatin1Char(' '));
    const QString done = more.isEmpty() ? QString() : QStringLiteral("Личните данни на лицето са заличени. ") + more;
    if (db.depth != 0)
        return OpResult{erased.id, done};
    // The log's earlier frames, and the pages of the file they replace, still hold the erased values after the
    // commit: the whole log goes into the file and is cut to nothing, now or once no other work reads the file.
    if (!emptyLog(LogWaitMs).ok())
        return OpResult{erased.id, more.isEmpty() ? LogStillHolds : LogStillHolds + QLatin1Char(' ') + more};
    return OpResult{erased.id, done};
}

namespace {

const ErasedKind *kindOf(PersonTable table)
{
    return erasedKind(table == PersonTable::Employees ? QStringLiteral("employee") : QStringLiteral("partner"));
}

} // namespace

bool namedInBooks(const Database &db, PersonTable table, qint64 id, const QDate &from, const QDate &to)
{
    const ErasedKind *kind = kindOf(table);
    if (!kind || id <= 0)
        return false;
    const QString posted = QStringLiteral(" AND d.status = ?2 AND d.doc_date BETWEEN ?3 AND ?4)");
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries l JOIN documents d ON d.id = l.document_id WHERE "
                               "l.id IN (SELECT id FROM (")
                    + kind->lines + QStringLiteral("))") + posted
                    + QStringLiteral(" OR EXISTS (SELECT 1 FROM documents d WHERE d.id IN (SELECT id FROM (")
                    + kind->documents + QStringLiteral("))") + posted,
                {id, docstatus::Posted, isoDate(from), isoDate(to)})
        .toBool();
}

bool namedInDocuments(const Database &db, PersonTable table, qint64 id, const QSet<qint64> &documents)
{
    const ErasedKind *kind = kindOf(table);
    if (!kind || id <= 0 || documents.isEmpty())
        return false;
    bool named = false;
    db.each(QStringLiteral("SELECT id FROM (") + kind->documents + QStringLiteral(")"), {id},
            [&](const SqlRow &q) { named = named || documents.contains(q.integer(0)); });
    return named;
}

} // namespace tuvel
