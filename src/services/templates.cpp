/*
 * Keeps named templates that point to posted documents and makes new documents from them, on
 * request or as recurring monthly copies. The text, partner and total of a template are read from
 * its source document each time, while the template row holds the schedule. A copy is made by
 * cloning the source and moving the months named in its basis by the distance between the two
 * dates. The recurring run picks the templates due in a month, makes each copy in its own
 * transaction and records the month as the last one made, which keeps it from being made twice.
 */
#include "templates.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/clonable.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "services/documents.h"
#include "services/gdpr.h"
#include "support.h"

#include <QRegularExpression>
#include <QStringList>

namespace tuvel {

namespace {

const QString Right = rights::OpsEnter;
const QString Missing = QStringLiteral("Шаблонът не съществува.");
// In months. The refusal in save() spells the number out in its text, so both have to be changed
// together.
constexpr int MaxInterval = 60;

// The refusal of a template whose source is a document to a person whose data are erased; empty otherwise.
QString erasedPartnerRefusal(const Database &db, const DocTemplate &t)
{
    const qint64 partner =
        db.scalar(QStringLiteral("SELECT COALESCE(partner_id, 0) FROM documents WHERE id = ?"), {t.documentId})
            .toLongLong();
    // Only whether there is a refusal matters here; its wording is replaced by one that names the
    // template and its source.
    if (erasedRefusal(db, PersonTable::Partners, partner).isEmpty())
        return {};
    return QStringLiteral("Шаблонът „%1“ не е използван: контрагентът на %2 е заличено лице (личните му данни са "
                          "изтрити) и на него не се издават нови документи.")
        .arg(t.name, t.reference);
}

// "yyyy-MM" of a month.
QString monthKey(int year, int month)
{
    // The month is padded to two digits because dueIn() compares these keys as text: "2025-09"
    // sorts before "2025-10", while "2025-9" would sort after it.
    return QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

// The template's day in the month, a day past the month's end giving its last day.
QDate dayIn(const DocTemplate &t, int year, int month)
{
    const QDate first(year, month, 1);
    // Day 31 gives 28 February in 2025 and 30 April, so a month is never skipped for being short.
    return QDate(year, month, std::min(t.day, first.daysInMonth()));
}

// Whether a recurring copy of the template is due in the month.
bool dueIn(const DocTemplate &t, int year, int month)
{
    if (!t.monthly)
        return false;
    // The month must be later than the last one made; an empty last month sorts before every key
    // and blocks nothing.
    if (!(t.lastPeriod < monthKey(year, month)))
        return false;
    // The end date is inclusive and is compared with the copy's own day: with an end on 15 June, a
    // template of day 15 is still due in June and one of day 16 is not.
    if (t.endDate.isValid() && t.endDate < dayIn(t, year, month))
        return false;
    if (t.intervalMonths > 1 && !t.lastPeriod.isEmpty()) {
        const QDate last = fromIsoDate(t.lastPeriod + QStringLiteral("-01"));
        // Counting months as year * 12 + month carries the interval over the new year. With
        // 2025-11 made last and an interval of 3, January 2026 is 2 months on and not due,
        // February is 3 and due. Later months are due too, so a missed one does not end the
        // series.
        if (last.isValid() && (year * 12 + month) - (last.year() * 12 + last.month()) < t.intervalMonths)
            return false;
    }
    return true;
}

// The basis with every month "MM.yyyy" moved by shift months: one after no letter or digit, and whose year no digit
// follows ("01.2026г." is one, as is the month of a date "10.01.2026").
QString shiftMonths(const QString &basis, int shift)
{
    // With Unicode properties the \w also covers Cyrillic letters, so a number directly after one
    // is not taken for a month.
    static const QRegularExpression month(QStringLiteral("(?<!\\w)(0[1-9]|1[0-2])\\.([0-9]{4})(?!\\d)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = month.globalMatch(basis);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(basis).mid(from, m.capturedStart() - from);
        // The first of the month is used so that adding months cannot hit a missing day; the year
        // follows along, "12.2025" moved by 1 becoming "01.2026".
        const QDate moved = QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1).addMonths(shift);
        out += moved.toString(QStringLiteral("MM.yyyy"));
        from = m.capturedEnd();
    }
    // The rest after the last month, or the whole basis if it names none.
    out += QStringView(basis).mid(from);
    return out;
}

} // namespace

TemplateService::TemplateService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

namespace {

// The templates the condition picks, by name, each with its source's total; a template whose source document is gone
// is left out. A template saved before templates kept their month reads its source document's month as its last.
QList<DocTemplate> readTemplates(const Database &db, const QString &where, const QVariantList &values)
{
    // The condition is placed into the statement as text, so it must be a fixed clause with its
    // values left to placeholders, as both callers pass it.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT t.id, t.name, t.document_id, d.type_code, COALESCE(d.number, ''), "
                       "COALESCE(p.name, d.partner_label, ''), d.basis, t.monthly, t.day, "
                       "COALESCE(t.last_period, substr(d.doc_date, 1, 7), ''), "
                       "t.active, t.interval_months, COALESCE(t.end_date, '') "
                       "FROM doc_templates t JOIN documents d ON d.id = t.document_id "
                       "LEFT JOIN partners p ON p.id = d.partner_id %1 ORDER BY t.name")
            .arg(where),
        values);
    const DocumentRepository repository(db);
    QList<DocTemplate> list;
    while (q.next()) {
        DocTemplate t;
        t.id = q.value(0).toLongLong();
        t.name = q.value(1).toString();
        t.documentId = q.value(2).toLongLong();
        t.typeCode = q.value(3).toString();
        Document shown;
        shown.typeCode = t.typeCode;
        shown.number = q.value(4).toString();
        t.reference = shown.reference();
        t.partner = q.value(5).toString();
        t.basis = q.value(6).toString();
        t.monthly = q.value(7).toInt() != 0;
        t.day = q.value(8).toInt();
        t.lastPeriod = q.value(9).toString();
        t.active = q.value(10).toInt() != 0;
        t.intervalMonths = q.value(11).toInt();
        t.endDate = fromIsoDate(q.value(12).toString());
        list << t;
    }
    for (DocTemplate &t : list) {
        // If the source cannot be loaded, the template stays in the list with its total unset.
        if (const std::optional<Document> doc = repository.load(t.documentId))
            t.total = doc->total();
    }
    return list;
}

} // namespace

QList<DocTemplate> TemplateService::templates(bool activeOnly) const
{
    return readTemplates(db_, activeOnly ? QStringLiteral("WHERE t.active = 1") : QString(), {});
}

std::optional<DocTemplate> TemplateService::templ(qint64 id) const
{
    const QList<DocTemplate> one = readTemplates(db_, QStringLiteral("WHERE t.id = ?"), {id});
    if (one.isEmpty())
        return std::nullopt;
    return one.first();
}

// An id below 1 creates a template, any other changes an existing one. All checks and the write
// run in one transaction, so the name found free is still free when it is stored.
OpResult TemplateService::save(const DocTemplate &t) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString name = t.name.trimmed();
        const QString tooLong = textBoundRefusal(QStringLiteral("Името на шаблона"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете име на шаблона."));
        if (t.day < 1 || t.day > 31)
            return fail(QStringLiteral("Денят от месеца е от 1 до 31."));
        const std::optional<Document> source = DocumentRepository(db_).load(t.documentId);
        if (!source || !source->posted)
            return fail(QStringLiteral("Шаблонът се прави от осчетоводен документ."));
        // What is not cloned is no template: its every run would be refused.
        const QString unclonable = cloneRefusal(cloneBar(source->typeCode, source->stornoOf, source->extras.relatedDocId > 0), true);
        if (!unclonable.isEmpty())
            return fail(unclonable);
        const bool isNew = t.id < 1;
        if (!isNew && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_templates WHERE id = ?)"), {t.id})
                           .toBool())
            return fail(Missing);
        // The template's own row is excluded, so it can be saved again under its present name; for
        // a new one the id 0 excludes nothing.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_templates WHERE name = ? AND id <> ?)"),
                       {name, isNew ? 0 : t.id})
                .toBool())
            return fail(QStringLiteral("Вече има шаблон „%1“.").arg(name));

        if (t.intervalMonths > MaxInterval)
            return fail(QStringLiteral("Интервалът е до 60 месеца."));
        // The source's own month is made: the first recurring copy is the next one's.
        const QString sourceMonth = monthKey(source->date.year(), source->date.month());
        // The order must match the placeholders of both statements below; the update adds only the
        // id at the end. An interval below 1 is stored as 1, that is, every month.
        const QVariantList values = {name,         t.documentId, t.monthly ? 1 : 0, t.day, t.active ? 1 : 0,
                                     std::max(t.intervalMonths, 1), dateOrNull(t.endDate), sourceMonth};
        qint64 id = t.id;
        if (isNew) {
            id = db_.exec(QStringLiteral("INSERT INTO doc_templates (name, document_id, monthly, day, active, "
                                         "interval_months, end_date, last_period) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            // A last month already recorded is kept, even when the source document is changed, so
            // that editing a template does not make finished months due again.
            db_.exec(QStringLiteral("UPDATE doc_templates SET name = ?, document_id = ?, monthly = ?, day = ?, "
                                    "active = ?, interval_months = ?, end_date = ?, "
                                    "last_period = COALESCE(last_period, ?) WHERE id = ?"),
                     values + QVariantList{id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 шаблон „%2“ от %3")
                       .arg(isNew ? QStringLiteral("Създаден") : QStringLiteral("Променен"), name, source->reference()),
                   QStringLiteral("doc_template"), id);
        return OpResult{id, {}};
    });
}

OpResult TemplateService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        // Read before the deletion because the audit entry needs the name.
        const std::optional<DocTemplate> t = templ(id);
        if (!t)
            return fail(Missing);
        db_.exec(QStringLiteral("DELETE FROM doc_templates WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрит шаблон „%1“").arg(t->name), QStringLiteral("doc_template"), id);
        return OpResult{0, {}};
    });
}

// Leaves the template's last month alone, so a copy made by hand does not count as the recurring
// one; runRecurring() records the month itself.
OpResult TemplateService::use(qint64 id, const QDate &date) const
{
    return transact(db_, [&]() -> OpResult {
        const std::optional<DocTemplate> t = templ(id);
        if (!t)
            return fail(Missing);
        if (const QString erased = erasedPartnerRefusal(db_, *t); !erased.isEmpty())
            return fail(erased);
        DocumentService documents(db_, user_, PostingAccounts{});
        documents.guard = rights::entry::Ops;
        const OpResult copy = documents.clone(t->documentId, date, CopyFor::Template);
        if (!copy.ok())
            return copy;
        int shift = 0;
        // From a source of November 2025 to a copy of February 2026 the shift is 12 + 2 - 11 = 3,
        // and "11.2025" in the basis becomes "02.2026". The day of the month plays no part.
        if (const std::optional<Document> source = documents.repository.load(t->documentId))
            shift = (date.year() - source->date.year()) * 12 + date.month() - source->date.month();
        db_.exec(QStringLiteral("UPDATE documents SET basis = ? WHERE id = ?"),
                 {textNotNull(shiftMonths(t->basis, shift)), copy.id});
        writeAudit(db_, user_, QStringLiteral("Чернова от шаблон „%1“").arg(t->name), QStringLiteral("document"),
                   copy.id);
        return copy;
    });
}

// Applies the same test as runRecurring() but not its refusals, so a template whose copy is
// refused goes on being counted.
int TemplateService::pendingRecurring(int year, int month) const
{
    int count = 0;
    for (const DocTemplate &t : templates(true)) {
        if (dueIn(t, year, month))
            ++count;
    }
    return count;
}

// Returns the ids of the copies made. Each template has its own transaction, so one refusal does
// not undo or stop the others. The error text is set only if something was refused and is
// otherwise left as the caller had it.
QList<qint64> TemplateService::runRecurring(int year, int month, QString *error) const
{
    QList<qint64> made;
    QStringList refusals;
    for (const DocTemplate &listed : templates(true)) {
        if (!dueIn(listed, year, month))
            continue;
        // Whether the month is still to be made is read again under the write lock: another window may have made
        // it since the list was read.
        const OpResult r = transact(db_, [&]() -> OpResult {
            const std::optional<DocTemplate> t = templ(listed.id);
            // An empty result is neither an error nor a copy, so a template made, stopped or
            // deleted in the meantime is passed over silently.
            if (!t || !t->active || !dueIn(*t, year, month))
                return OpResult{};
            // Checked here although use() checks it too: this message already names the template,
            // and the prefix added below would name it a second time.
            if (const QString erased = erasedPartnerRefusal(db_, *t); !erased.isEmpty())
                return fail(erased);
            const OpResult used = use(t->id, dayIn(*t, year, month));
            if (!used.ok())
                return fail(QStringLiteral("„%1“: %2").arg(t->name, used.error));
            // Written in the same transaction as the copy, so the two are stored together; a copy
            // without its month recorded would be made again by the next run.
            db_.exec(QStringLiteral("UPDATE doc_templates SET last_period = ? WHERE id = ?"),
                     {monthKey(year, month), t->id});
            return used;
        });
        if (r.ok() && r.id > 0)
            made << r.id;
        else if (!r.ok())
            refusals << r.error;
    }
    // Every template refused is named, not only the last.
    if (error && !refusals.isEmpty())
        *error = refusals.join(QLatin1Char(' '));
    return made;
}

} // namespace tuvel
