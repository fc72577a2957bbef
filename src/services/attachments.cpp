#include "attachments.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/plural.h"
#include "core/safetext.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "services/attachmentstore.h"
#include "services/pdftext.h"
#include "support.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace tuvel {

namespace {

const QString Right = rights::OpsEnter;
constexpr qint64 MaxBytes = 52'428'800;
constexpr qsizetype MaxText = 2'097'152;
constexpr int MaxChain = 1000;

struct Kind {
    const char *key;
    const char *name;
    const char *table;
};

const Kind Kinds[] = {
    {"document", "Документ", "documents"},
    {"entry", "Статия", "entries"},
    {"partner", "Контрагент", "partners"},
    {"asset", "Дълготраен актив", "fixed_assets"},
};

const Kind *kindOf(const QString &entity)
{
    for (const Kind &k : Kinds) {
        if (entity == QLatin1String(k.key))
            return &k;
    }
    return nullptr;
}

// A document's type code and number without leading zeros, or "(чернова)" while it has none; over the documents
// under the alias.
QString documentLabel(const QString &alias)
{
    return QStringLiteral("%1.type_code || ' ' || CASE WHEN %1.number IS NULL OR %1.number = '' THEN '(чернова)' "
                          "ELSE COALESCE(NULLIF(ltrim(%1.number, '0'), ''), '0') END")
        .arg(alias);
}

bool entityExists(const Database &db, const QString &entity, qint64 id)
{
    const Kind *k = kindOf(entity);
    // The table name comes from the fixed list above.
    return k && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE id = ?)").arg(QLatin1String(k->table)),
                          {id})
                    .toBool();
}

// The label of a link, over the link's alias l: the document's, the entry's document's with the line, the name of
// the partner or asset.
QString linkLabel()
{
    return QStringLiteral("CASE l.entity WHEN 'document' THEN (SELECT %1 FROM documents d WHERE d.id = l.entity_id) "
                          "WHEN 'entry' THEN (SELECT (SELECT %2 FROM documents ed WHERE ed.id = e.document_id) || "
                          "', статия ' || e.line_no FROM entries e WHERE e.id = l.entity_id) "
                          "WHEN 'partner' THEN (SELECT name FROM partners p WHERE p.id = l.entity_id) "
                          "WHEN 'asset' THEN (SELECT name FROM fixed_assets f WHERE f.id = l.entity_id) END")
        .arg(documentLabel(QStringLiteral("d")), documentLabel(QStringLiteral("ed")));
}

QString labelOf(const Database &db, const QString &entity, qint64 id)
{
    if (!kindOf(entity))
        return {};
    return db
        .scalar(QStringLiteral("SELECT %1 FROM (SELECT ? AS entity, ? AS entity_id) l").arg(linkLabel()), {entity, id})
        .toString();
}

// Local times as the file keeps them ("yyyy-MM-ddTHH:mm:ss"): the wall time with the offset that the local zone
// has in that hour, worked out once per hour read instead of asking the system's zone for every time.
class LocalTimes {
public:
    QDateTime operator()(const QString &text)
    {
        if (text.isEmpty())
            return {};
        const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
        const QTime time = text.size() == 19 && text.at(10) == QLatin1Char('T')
                               ? QTime::fromString(text.mid(11), Qt::ISODate)
                               : QTime();
        if (!day.isValid() || !time.isValid())
            return QDateTime::fromString(text, Qt::ISODate);
        const QString hour = text.left(13);
        auto offset = offsets_.constFind(hour);
        if (offset == offsets_.cend())
            offset = offsets_.insert(hour, QDateTime(day, QTime(time.hour(), 0)).offsetFromUtc());
        return QDateTime(day, time, Qt::OffsetFromUTC, *offset);
    }

private:
    QHash<QString, int> offsets_;
};

// The date of the document a link names (of the entry's document for an entry); NULL for a card. l.entity and
// l.entity_id name the link.
QString linkDate()
{
    return QStringLiteral("CASE l.entity WHEN 'document' THEN (SELECT doc_date FROM documents WHERE id = l.entity_id) "
                          "WHEN 'entry' THEN (SELECT d.doc_date FROM entries e JOIN documents d ON d.id = "
                          "e.document_id WHERE e.id = l.entity_id) END");
}

// 31 December of the year of the day the keeping period is counted from: the date of the document (or of the
// entry's document) the file goes to, otherwise today.
QDate keepFromFor(const Database &db, const QString &entity, qint64 id)
{
    QDate day;
    if (entity == QLatin1String("document") || entity == QLatin1String("entry"))
        day = fromIsoDate(db.scalar(QStringLiteral("SELECT %1 FROM (SELECT ? AS entity, ? AS entity_id) l")
                                        .arg(linkDate()),
                                    {entity, id})
                              .toString());
    if (!day.isValid())
        day = QDate::currentDate();
    return QDate(day.year(), 12, 31);
}

// The day a file's keeping runs from: the day it holds, or 31 December of the year of the latest document it is
// linked to when that is later; none without a day of its own.
QDate keepingFrom(const QDate &held, const QDate &latestLinked)
{
    if (!held.isValid() || !latestLinked.isValid())
        return held;
    return std::max(held, QDate(latestLinked.year(), 12, 31));
}

// The rights that show the record a file is linked to, any one of them: a document's by its kind (an entry's by
// its document's), a partner's those of the views that list partners, an asset's the assets' view.
QStringList recordRights(const Database &db, const AttachmentLink &link)
{
    if (link.entity == QLatin1String("document") || link.entity == QLatin1String("entry")) {
        const QString kind =
            link.entity == QLatin1String("document")
                ? db.scalar(QStringLiteral("SELECT kind FROM documents WHERE id = ?"), {link.entityId}).toString()
                : db.scalar(QStringLiteral("SELECT d.kind FROM entries e JOIN documents d ON d.id = e.document_id "
                                           "WHERE e.id = ?"),
                            {link.entityId})
                      .toString();
        return {rights::forDocument(kind, rights::DocumentOp::View)};
    }
    if (link.entity == QLatin1String("partner"))
        return {rights::NomView, rights::SalesView, rights::BuyView, rights::BankView};
    if (link.entity == QLatin1String("asset"))
        return {rights::FaView};
    return {rights::AdminView};
}

// The name without its folders. Folders end at "/", and at a backslash too in a Windows path ("C:\…",
// "\\server\…"); elsewhere a backslash is a character of the name.
QString lastComponent(const QString &fileName)
{
    static const QRegularExpression windows(QStringLiteral("^(?:[A-Za-z]:\\\\|\\\\\\\\)"));
    QString path = fileName.trimmed();
    if (windows.match(path).hasMatch())
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.section(QLatin1Char('/'), -1).trimmed();
}

} // namespace

AttachmentService::AttachmentService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QStringList AttachmentService::entities()
{
    QStringList keys;
    for (const Kind &k : Kinds)
        keys << QLatin1String(k.key);
    return keys;
}

QString AttachmentService::entityName(const QString &entity)
{
    const Kind *k = kindOf(entity);
    return k ? QString::fromUtf8(k->name) : entity;
}

QList<Attachment> AttachmentService::load(const QString &condition, const QVariantList &values) const
{
    QHash<qint64, qint64> versionOf;
    db_.each(QStringLiteral("SELECT id, version_of FROM attachments WHERE version_of IS NOT NULL"), {},
             [&](const SqlRow &r) { versionOf.insert(r.integer(0), r.integer(1)); });
    const QString matching = QStringLiteral("FROM attachments a LEFT JOIN retention_categories c ON c.code = a.category "
                                            "WHERE ") +
        condition;
    // The links of the records read, with their labels, in one read.
    QHash<qint64, QList<AttachmentLink>> links;
    QHash<qint64, QDate> latestLinked;
    db_.each(QStringLiteral("SELECT l.attachment_id, l.entity, l.entity_id, COALESCE(%1, ''), COALESCE(%2, '') "
                            "FROM attachment_links l WHERE l.attachment_id IN (SELECT a.id %3) "
                            "ORDER BY l.entity, l.entity_id")
                 .arg(linkLabel(), linkDate(), matching),
             values, [&](const SqlRow &r) {
                 const qint64 id = r.integer(0);
                 links[id].append({r.text(1), r.integer(2), r.text(3)});
                 const QDate day = fromIsoDate(r.text(4));
                 if (day.isValid() && day > latestLinked.value(id))
                     latestLinked.insert(id, day);
             });
    QList<Attachment> out;
    LocalTimes localTime;
    db_.each(QStringLiteral("SELECT a.id, a.sha256, a.file_name, a.size, a.note, COALESCE(a.category, ''), "
                            "COALESCE(c.name, ''), COALESCE(c.years, 0), COALESCE(a.keep_from, ''), "
                            "COALESCE(a.version_of, 0), a.source, COALESCE(a.added_by, ''), a.added_at, "
                            "COALESCE(a.destroyed_at, ''), COALESCE(a.destroyed_by, ''), "
                            "NOT EXISTS (SELECT 1 FROM attachments n WHERE n.version_of = a.id) ") +
                 matching + QStringLiteral(" ORDER BY a.added_at DESC, a.id DESC"),
             values, [&](const SqlRow &r) {
                 Attachment a;
                 a.id = r.integer(0);
                 a.sha256 = r.text(1);
                 a.fileName = safetext::replaceHidden(r.text(2), QLatin1Char('_'));
                 a.size = r.integer(3);
                 a.note = r.text(4);
                 a.category = r.text(5);
                 a.categoryName = r.text(6);
                 a.keepFrom = keepingFrom(fromIsoDate(r.text(8)), latestLinked.value(a.id));
                 if (!a.category.isEmpty() && a.keepFrom.isValid())
                     a.keepUntil = a.keepFrom.addYears(int(r.integer(7)));
                 a.versionOf = r.integer(9);
                 for (qint64 at = a.versionOf; at > 0 && a.version <= MaxChain - 1;) {
                     ++a.version;
                     const auto older = versionOf.constFind(at);
                     at = older == versionOf.cend() ? 0 : *older;
                 }
                 a.source = r.text(10);
                 a.addedBy = r.text(11);
                 a.addedAt = localTime(r.text(12));
                 a.destroyedAt = localTime(r.text(13));
                 a.destroyedBy = r.text(14);
                 a.latest = r.integer(15) != 0;
                 a.links = links.value(a.id);
                 out.append(a);
             });
    return out;
}

std::optional<Attachment> AttachmentService::attachment(qint64 id) const
{
    const QList<Attachment> found = load(QStringLiteral("a.id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional<Attachment>(found.first());
}

QList<Attachment> AttachmentService::list(const QString &entity, qint64 id, const QString &search,
                                          bool allVersions) const
{
    QList<Attachment> out;
    if (entity.isEmpty())
        out = load(QStringLiteral("1 = 1"));
    else if (entity == QLatin1String("inbox"))
        out = load(QStringLiteral("NOT EXISTS (SELECT 1 FROM attachment_links l WHERE l.attachment_id = a.id) "
                                  "AND a.destroyed_at IS NULL"));
    else
        out = load(QStringLiteral("EXISTS (SELECT 1 FROM attachment_links l WHERE l.attachment_id = a.id "
                                  "AND l.entity = ? AND l.entity_id = ?)"),
                   {entity, id});
    if (!allVersions)
        out.removeIf([](const Attachment &a) { return !a.latest; });
    const QStringList terms = search.toLower().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return out;
    const QStringList found = AttachmentStore(db_).search(terms);
    const QSet<QString> keys(found.cbegin(), found.cend());
    out.removeIf([&](const Attachment &a) {
        if (!a.destroyedAt.isValid() && keys.contains(a.sha256))
            return false;
        QString meta = a.fileName + QLatin1Char(' ') + a.note + QLatin1Char(' ') + a.categoryName;
        for (const AttachmentLink &l : a.links)
            meta += QLatin1Char(' ') + l.label;
        meta = meta.toLower();
        return !std::all_of(terms.cbegin(), terms.cend(), [&](const QString &t) { return meta.contains(t); });
    });
    return out;
}

int AttachmentService::count(const QString &entity, qint64 id) const
{
    return db_
        .scalar(QStringLiteral("SELECT COUNT(*) FROM attachment_links l JOIN attachments a ON a.id = l.attachment_id "
                               "WHERE l.entity = ? AND l.entity_id = ? AND a.destroyed_at IS NULL AND NOT EXISTS "
                               "(SELECT 1 FROM attachments n WHERE n.version_of = a.id)"),
                {entity, id})
        .toInt();
}

QList<Attachment> AttachmentService::versions(qint64 id) const
{
    QList<qint64> chain{id};
    for (int i = 0; i < MaxChain; ++i) {
        const qint64 older =
            db_.scalar(QStringLiteral("SELECT COALESCE(version_of, 0) FROM attachments WHERE id = ?"), {chain.first()})
                .toLongLong();
        if (older == 0)
            break;
        chain.prepend(older);
    }
    for (int i = 0; i < MaxChain; ++i) {
        const qint64 newer =
            db_.scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM attachments WHERE version_of = ?), 0)"),
                       {chain.last()})
                .toLongLong();
        if (newer == 0)
            break;
        chain.append(newer);
    }
    QList<Attachment> out;
    for (qint64 at : chain) {
        if (const std::optional<Attachment> a = attachment(at))
            out.append(*a);
    }
    return out;
}

qint64 AttachmentService::missingContent() const
{
    const QSet<QString> stored = AttachmentStore(db_).keys();
    qint64 missing = 0;
    db_.each(QStringLiteral("SELECT DISTINCT sha256 FROM attachments WHERE destroyed_at IS NULL"), {},
             [&](const SqlRow &r) { missing += stored.contains(r.text(0)) ? 0 : 1; });
    return missing;
}

QDateTime AttachmentService::firstAdded() const
{
    return QDateTime::fromString(db_.scalar(QStringLiteral("SELECT MIN(added_at) FROM attachments")).toString(),
                                 Qt::ISODate);
}

QString AttachmentService::readRefusal(const Attachment &a) const
{
    // A file of the inbox is seen in the view of all files.
    QStringList wanted;
    if (a.links.isEmpty())
        wanted << rights::RepView;
    for (const AttachmentLink &link : a.links)
        wanted << recordRights(db_, link);
    for (const QString &right : std::as_const(wanted)) {
        if (access::can(db_, user_, right))
            return {};
    }
    return access::denied(db_, user_, wanted.first());
}

std::optional<QByteArray> AttachmentService::content(qint64 id) const
{
    const std::optional<Attachment> a = attachment(id);
    if (!a || a->destroyedAt.isValid() || !readRefusal(*a).isEmpty())
        return std::nullopt;
    return AttachmentStore(db_).get(a->sha256);
}

OpResult AttachmentService::add(const QString &fileName, const QByteArray &bytes, const QString &entity,
                                qint64 entityId, qint64 replaces, const QString &source) const
{
    // The right first, so that nothing is read for a user who may not attach; it is checked again in the write.
    if (const QString denial = access::denied(db_, user_, Right); !denial.isEmpty())
        return fail(denial);
    // What would break a line, move a terminal or turn the name's direction is replaced.
    int hidden = 0;
    const QString name = safetext::replaceHidden(lastComponent(fileName), QLatin1Char('_'), &hidden);
    if (name.isEmpty())
        return fail(QStringLiteral("Файлът няма име."));
    if (bytes.isEmpty())
        return fail(QStringLiteral("Файлът „%1“ е празен.").arg(name));
    if (bytes.size() > MaxBytes)
        return fail(QStringLiteral("Файлът „%1“ е по-голям от 50 MB.").arg(name));
    // The content's key and its search text are worked out before the write: the text of a large file takes long,
    // and the company file stays free for other writers meanwhile.
    const QString key = AttachmentStore::sha256(bytes);
    bool cut = false;
    const QString text = fileText(name, bytes, MaxText, &cut).toLower();
    QStringList notes;
    if (hidden > 0)
        notes << QStringLiteral("В името %1 с „_“.")
                     .arg(countOf(hidden, QStringLiteral("управляващ знак е заменен"),
                                  QStringLiteral("управляващи знака са заменени")));
    if (cut)
        notes << QStringLiteral("Текстът за търсене е само първите 2 097 152 знака на файла.");
    attachmentsteps::step("read");

    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        if (!entity.isEmpty() && !entityExists(db_, entity, entityId))
            return fail(QStringLiteral("Няма такъв запис, към който да се прикачи файлът."));
        // The watched folder asked before the lock; another window may have taken the same file since.
        if (source == WatchedSource) {
            if (const auto [record, same] = attachedAlready(key, name); record > 0)
                return fail(same);
        }
        std::optional<Attachment> old;
        if (replaces > 0) {
            old = attachment(replaces);
            if (!old)
                return fail(QStringLiteral("Няма такъв прикачен файл."));
            if (old->destroyedAt.isValid())
                return fail(QStringLiteral("Файлът е унищожен и няма нова версия."));
            if (!old->latest)
                return fail(QStringLiteral("Файлът вече има по-нова версия. Добавете версията към нея."));
            // The folder found the record in the inbox; attached since, it keeps its file, and this one is a record
            // of its own.
            if (source == WatchedSource && !old->links.isEmpty())
                old.reset();
        }

        // The content is stored after the record is written, while the write lock of the company file is held, and
        // before the record is committed: an interruption leaves at most a content without a record, never a record
        // without its content, and a destruction of the same content elsewhere cannot come in between.
        // A version holds the day its first one holds; the links it takes along count when it is read.
        const QDate keepFrom =
            old ? fromIsoDate(db_.scalar(QStringLiteral("SELECT keep_from FROM attachments WHERE id = ?"), {replaces})
                                  .toString())
                : keepFromFor(db_, entity, entityId);
        const qint64 id =
            db_.exec(QStringLiteral("INSERT INTO attachments (sha256, file_name, size, note, category, keep_from, "
                                    "version_of, source, added_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {key, name, qint64(bytes.size()), old ? textNotNull(old->note) : QStringLiteral(""),
                      old ? textOrNull(old->category) : textOrNull({}),
                      keepFrom.isValid() ? QVariant(isoDate(keepFrom)) : textOrNull({}),
                      old ? QVariant(replaces) : QVariant(QMetaType(QMetaType::LongLong)), textNotNull(source),
                      user_})
                .lastInsertId()
                .toLongLong();
        QString error;
        if (!AttachmentStore(db_).put(key, bytes, text, &error))
            return fail(error);
        QString summary;
        if (old) {
            db_.exec(QStringLiteral("INSERT INTO attachment_links (attachment_id, entity, entity_id) "
                                    "SELECT ?, entity, entity_id FROM attachment_links WHERE attachment_id = ?"),
                     {id, replaces});
            summary = QStringLiteral(" като версия %1 на „%2“").arg(old->version + 1).arg(old->fileName);
        }
        if (!entity.isEmpty()) {
            db_.exec(QStringLiteral("INSERT OR IGNORE INTO attachment_links (attachment_id, entity, entity_id) "
                                    "VALUES (?, ?, ?)"),
                     {id, entity, entityId});
            summary += QStringLiteral(" към %1").arg(labelOf(db_, entity, entityId));
        }
        writeAudit(db_, user_, QStringLiteral("Прикачен файл „%1“%2").arg(name, summary), QStringLiteral("attachment"),
                   id, notes.join(QLatin1Char(' ')));
        attachmentsteps::step("stored");
        return OpResult{id, {}};
    });
}

OpResult AttachmentService::link(qint64 id, const QString &entity, qint64 entityId) const
{
    return changeLink(id, entity, entityId, true);
}

OpResult AttachmentService::unlink(qint64 id, const QString &entity, qint64 entityId) const
{
    return changeLink(id, entity, entityId, false);
}

OpResult AttachmentService::changeLink(qint64 id, const QString &entity, qint64 entityId, bool add) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const std::optional<Attachment> a = attachment(id);
        if (!a)
            return fail(QStringLiteral("Няма такъв прикачен файл."));
        // A link goes only to a thing that exists; taking one away checks nothing more.
        if (add && (!entities().contains(entity) || !entityExists(db_, entity, entityId)))
            return fail(QStringLiteral("Изберете към какво да се прикачи файлът."));
        db_.exec(add ? QStringLiteral("INSERT OR IGNORE INTO attachment_links (attachment_id, entity, entity_id) "
                                      "VALUES (?, ?, ?)")
                     : QStringLiteral("DELETE FROM attachment_links WHERE attachment_id = ? AND entity = ? AND "
                                      "entity_id = ?"),
                 {id, entity, entityId});
        const QString action = add ? QStringLiteral("Файлът „%1“ е прикачен към %2")
                                   : QStringLiteral("Файлът „%1“ е откачен от %2");
        writeAudit(db_, user_, action.arg(a->fileName, labelOf(db_, entity, entityId)), QStringLiteral("attachment"),
                   id);
        return OpResult{id, {}};
    });
}

const QString AttachmentService::DestroyedUnchanged = QStringLiteral("Унищожен файл не се променя.");

OpResult AttachmentService::update(qint64 id, const QString &note, const QString &category,
                                   const QDate &keepFrom) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString tooLong = textBoundRefusal(QStringLiteral("Бележката"), note.simplified(), textbound::Text);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const std::optional<Attachment> a = attachment(id);
        if (!a)
            return fail(QStringLiteral("Няма такъв прикачен файл."));
        if (a->destroyedAt.isValid())
            return fail(DestroyedUnchanged);
        if (!category.isEmpty()
            && !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM retention_categories WHERE code = ?)"),
                           {category})
                    .toBool())
            return fail(QStringLiteral("Няма такъв срок за съхранение."));
        if (!keepFrom.isValid())
            return fail(QStringLiteral("Въведете датата, от която тече срокът."));
        // The form shows the day the keeping runs from, a later linked document's year-end where there is one: that
        // day given back keeps the day the file holds, and an earlier one cannot hold while the link stands.
        const QDate held =
            fromIsoDate(db_.scalar(QStringLiteral("SELECT keep_from FROM attachments WHERE id = ?"), {id}).toString());
        const bool linked = a->keepFrom.isValid() && a->keepFrom != held;
        if (linked && keepFrom < a->keepFrom)
            return fail(QStringLiteral("Файлът е свързан с документ от %1 г.: срокът тече най-рано от %2.")
                            .arg(a->keepFrom.year())
                            .arg(dateText(a->keepFrom)));
        const QDate day = linked && keepFrom == a->keepFrom ? held : keepFrom;
        db_.exec(QStringLiteral("UPDATE attachments SET note = ?, category = ?, keep_from = ? WHERE id = ?"),
                 {textNotNull(note.simplified()), textOrNull(category), isoDate(day), id});
        writeAudit(db_, user_, QStringLiteral("Променен прикачен файл „%1“").arg(a->fileName),
                   QStringLiteral("attachment"), id);
        return OpResult{id, {}};
    });
}


QList<AttachmentService::TargetDocument> AttachmentService::documentsFrom(const QDate &from) const
{
    QList<TargetDocument> result;
    db_.each(QStringLiteral("SELECT d.id, d.type_code || ' ' || CASE WHEN d.number IS NULL OR d.number = '' "
                            "THEN '(чернова)' ELSE COALESCE(NULLIF(ltrim(d.number, '0'), ''), '0') END, "
                            "d.doc_date, COALESCE(p.name, d.partner_label, '') FROM documents d LEFT JOIN partners "
                            "p ON p.id = d.partner_id WHERE d.doc_date >= ? ORDER BY d.doc_date DESC, d.id DESC "
                            "LIMIT 300"),
             {isoDate(from)}, [&](const SqlRow &r) {
                 result.append(TargetDocument{r.integer(0), r.text(1), fromIsoDate(r.text(2)), r.text(3)});
             });
    return result;
}

} // namespace tuvel
