#include "ui/journalmodel.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/documentquery.h"
#include "core/documentrepository.h"
#include "core/referencerepository.h"

using namespace tuvel;

namespace {

// Status text and key of a document row.
std::pair<QString, QString> statusOf(const Document &doc)
{
    if (doc.posted && doc.hasStorno)
        return {QStringLiteral("Сторниран"), QStringLiteral("reversed")};
    if (doc.posted && doc.typeCode == QStringLiteral("СТ"))
        return {QStringLiteral("Сторно"), QStringLiteral("storno")};
    if (doc.posted)
        return {QStringLiteral("Осчетоводен"), QStringLiteral("posted")};
    return {QStringLiteral("Чернова"), QStringLiteral("draft")};
}

bool sameRange(const DocumentQuery &a, const DocumentQuery &b)
{
    return a.from == b.from && a.to == b.to;
}

} // namespace

JournalModel::JournalModel(QObject *parent)
    : QAbstractListModel(parent)
{
    if (AppController *app = AppController::instance()) {
        connect(app, &AppController::documentsChanged, this, &JournalModel::reload);
        connect(app, &AppController::companyChanged, this, &JournalModel::reload);
    }
    reload();
}

JournalModel::~JournalModel() = default;

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> JournalModel::roleNames() const
{
    return {
        {IsDocumentRole, "isDocument"}, {DocIdRole, "docId"},         {LineRole, "line"},
        {NumberLabelRole, "numberLabel"}, {DateRole, "date"},         {TitleRole, "title"},
        {DocNumberRole, "docNumber"},   {PartnerRole, "partner"},     {BasisRole, "basis"},
        {StatusRole, "status"},         {StatusKeyRole, "statusKey"}, {TotalRole, "total"},
        {ExpandedRole, "expanded"},     {SelectedRole, "selected"},   {NoteRole, "note"},
        {DebitRole, "debit"},           {DebitNameRole, "debitName"}, {CreditRole, "credit"},
        {CreditNameRole, "creditName"}, {AmountRole, "amount"},
    };
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size() || role < IsDocumentRole
        || role > AmountRole)
        return {};
    const Row &row = rows_.at(index.row());
    const Document &doc = documents_.at(row.document);
    const bool isDoc = row.line < 0;
    // The running number: the document's position among the visible ones.
    const auto running = [&] {
        return int(std::lower_bound(visible_.cbegin(), visible_.cend(), row.document) - visible_.cbegin()) + 1;
    };
    switch (role) {
    case IsDocumentRole:
        return isDoc;
    case DocIdRole:
        return doc.id;
    case LineRole:
        return row.line;
    case NumberLabelRole:
        return isDoc ? QString::number(running()) : QStringLiteral("%1.%2").arg(running()).arg(row.line + 1);
    case ExpandedRole:
        return isDoc ? QVariant(expanded_.contains(doc.id)) : QVariant();
    case SelectedRole:
        return selectedId_ == doc.id && selectedLine_ == row.line;
    default:
        break;
    }
    if (isDoc) {
        switch (role) {
        case DateRole:
            return doc.date.toString(QStringLiteral("dd.MM.yyyy"));
        case TitleRole:
            return documentTitle(doc.typeCode);
        case DocNumberRole:
            return doc.number.isEmpty() ? QStringLiteral("без номер") : QStringLiteral("№ ") + doc.number;
        case PartnerRole:
            return doc.partnerName;
        case BasisRole:
            return doc.basis;
        case StatusRole:
            return statusOf(doc).first;
        case StatusKeyRole:
            return statusOf(doc).second;
        case TotalRole:
            return doc.total().toString();
        default:
            return {};
        }
    }
    const EntryLine &line = doc.lines.at(row.line);
    switch (role) {
    case NoteRole:
        return line.note;
    case DebitRole:
        return line.debit;
    case DebitNameRole:
        return accountNames_.value(line.debit);
    case CreditRole:
        return line.credit;
    case CreditNameRole:
        return accountNames_.value(line.credit);
    case AmountRole:
        return line.amount.toString();
    default:
        return {};
    }
}

void JournalModel::setFilter(const QString &text)
{
    if (text == filter_)
        return;
    const DocumentQuery before = DocumentQuery::parse(filter_);
    const DocumentQuery after = DocumentQuery::parse(text);
    filter_ = text;
    emit filterChanged();
    if (sameRange(before, after))
        rebuild();
    else
        reload();
}

bool JournalModel::allExpanded() const
{
    if (visible_.isEmpty())
        return false;
    for (int i : visible_) {
        if (!expanded_.contains(documents_.at(i).id))
            return false;
    }
    return true;
}

const Document *JournalModel::selectedDocument() const
{
    const auto it = indexOf_.constFind(selectedId_);
    return it == indexOf_.constEnd() ? nullptr : &documents_.at(*it);
}

const EntryLine *JournalModel::selectedEntry() const
{
    const Document *doc = selectedDocument();
    if (!doc || doc->lines.isEmpty())
        return nullptr;
    if (selectedLine_ < 0 || selectedLine_ >= doc->lines.size())
        return &doc->lines.first();
    return &doc->lines.at(selectedLine_);
}

bool JournalModel::selectionIsDraft() const
{
    const Document *doc = selectedDocument();
    return doc && !doc->posted;
}

bool JournalModel::selectionCanStorno() const
{
    const Document *doc = selectedDocument();
    return doc && doc->posted && !doc->hasStorno && doc->stornoOf == 0;
}

bool JournalModel::selectionCanClone() const
{
    const Document *doc = selectedDocument();
    return doc && doc->stornoOf == 0;
}

QString JournalModel::selectionReference() const
{
    const Document *doc = selectedDocument();
    return doc ? doc->reference() : QString();
}

QString JournalModel::selectedDebit() const
{
    const EntryLine *line = selectedEntry();
    return line ? line->debit : QString();
}

QString JournalModel::selectedCredit() const
{
    const EntryLine *line = selectedEntry();
    return line ? line->credit : QString();
}

void JournalModel::reload()
{
    QList<Document> documents;
    QHash<QString, QString> names;
    AppController *app = AppController::instance();
    const Database *db = app ? app->database() : nullptr;
    if (db && app->rights().contains(QStringLiteral("ops.view"))) {
        try {
            const DocumentQuery query = DocumentQuery::parse(filter_);
            const DocumentRepository repository(*db);
            if (query.from.isValid() && query.to.isValid())
                documents = repository.list(query.from, query.to);
            else
                documents = repository.list(app->periodStart(), app->periodEnd());
            names = ReferenceRepository(*db).accountNames();
        } catch (const DbError &e) {
            qWarning("Cannot load journal: %s", e.message.toLocal8Bit().constData());
        }
    }
    for (const Document &doc : std::as_const(documents)) {
        if (!known_.contains(doc.id)) {
            known_.insert(doc.id);
            if (expandNew_)
                expanded_.insert(doc.id);
        }
    }
    apply(std::move(documents), std::move(names));
    emit selectionChanged();
}

void JournalModel::rebuild()
{
    apply(documents_, accountNames_);
}

void JournalModel::apply(QList<Document> documents, QHash<QString, QString> names)
{
    QList<int> visible;
    QList<Row> rows;
    visible.reserve(documents.size());
    // Parsed once for the whole pass.
    const DocumentQuery query = DocumentQuery::parse(filter_);
    const bool all = filter_.trimmed().isEmpty();
    for (int i = 0; i < documents.size(); ++i) {
        const Document &doc = documents.at(i);
        if (!all && !query.matches(doc))
            continue;
        visible.append(i);
        rows.append(Row{i, -1});
        if (expanded_.contains(doc.id)) {
            for (int l = 0; l < doc.lines.size(); ++l)
                rows.append(Row{i, l});
        }
    }

    // The rows that stay are those of the same document and line at both ends; the rows between are replaced.
    const auto sameRow = [&](const Row &before, const Row &after) {
        return documents_.at(before.document).id == documents.at(after.document).id && before.line == after.line;
    };
    const qsizetype oldCount = rows_.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && sameRow(rows_.at(head), rows.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && sameRow(rows_.at(oldCount - 1 - tail), rows.at(newCount - 1 - tail)))
        ++tail;

    if (oldCount - head - tail > 0) {
        beginRemoveRows(QModelIndex(), int(head), int(oldCount - tail - 1));
        rows_.remove(head, oldCount - head - tail);
        endRemoveRows();
    }
    const qsizetype inserted = newCount - head - tail;
    if (inserted > 0)
        beginInsertRows(QModelIndex(), int(head), int(head + inserted - 1));
    documents_ = std::move(documents);
    accountNames_ = std::move(names);
    visible_ = std::move(visible);
    rows_ = std::move(rows);
    indexOf_.clear();
    indexOf_.reserve(documents_.size());
    for (int i = 0; i < documents_.size(); ++i)
        indexOf_.insert(documents_.at(i).id, i);
    if (selectedId_ != 0 && !indexOf_.contains(selectedId_)) {
        selectedId_ = 0;
        selectedLine_ = -1;
    }
    if (inserted > 0)
        endInsertRows();
    // Statuses, totals and running numbers of the rows that stayed may have changed.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
    emit layoutRebuilt();
    emit expansionChanged();
}

void JournalModel::refreshSelectionRoles()
{
    if (rows_.isEmpty())
        return;
    emit dataChanged(index(0), index(int(rows_.size()) - 1), {SelectedRole});
}

void JournalModel::toggle(qint64 docId)
{
    if (expanded_.contains(docId))
        expanded_.remove(docId);
    else
        expanded_.insert(docId);
    selectedId_ = docId;
    selectedLine_ = -1;
    rebuild();
    emit selectionChanged();
}

void JournalModel::select(qint64 docId, int line)
{
    selectedId_ = docId;
    selectedLine_ = line;
    refreshSelectionRoles();
    emit selectionChanged();
}

void JournalModel::setAllExpanded(bool expanded)
{
    expandNew_ = expanded;
    for (int i : std::as_const(visible_)) {
        if (expanded)
            expanded_.insert(documents_.at(i).id);
        else
            expanded_.remove(documents_.at(i).id);
    }
    rebuild();
}

qint64 JournalModel::firstDocumentId() const
{
    return visible_.isEmpty() ? 0 : documents_.at(visible_.first()).id;
}

qint64 JournalModel::selectedEntryId() const
{
    AppController *app = AppController::instance();
    const Database *db = app ? app->database() : nullptr;
    if (!db || selectedId_ <= 0 || selectedLine_ < 0)
        return 0;
    try {
        return db->scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ? AND line_no = ?"),
                          {selectedId_, selectedLine_ + 1})
            .toLongLong();
    } catch (const DbError &) {
        return 0;
    }
}
