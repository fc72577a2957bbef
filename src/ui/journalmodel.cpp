/*
 * Shows documents and their entry lines as one flat list in which a document's lines can be folded
 * away. A row holds only positions: an index into docs_ and a line number, with a negative line
 * for the document itself. Repeated strings are looked up in shared_, the others are cut out of
 * one long text. Selection and expansion are kept by document id, because positions change when
 * documents are read again. Loading runs in steps from a timer, and applyRows moves the view from
 * the old rows to the new ones with as few removals and insertions as one changed block allows.
 */
#include "ui/journalmodel.h"

#include "app/appcontroller.h"
#include "core/clonable.h"
#include "core/database.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentquery.h"
#include "ui/session.h"

#include <algorithm>

using namespace tuvel;

namespace {

// Status text and key of a document row; an invoice its credit note reverses whole reads as its item does.
std::pair<QString, QString> statusOf(bool posted, bool hasStorno, bool credited, const QString &typeCode)
{
    // The order matters, as the first match wins: credited before reversed, and reversed before
    // storno. A storno that has itself been reversed reads as reversed. A document that is not
    // posted is a draft whatever its other marks.
    if (posted && hasStorno && credited)
        return {QStringLiteral("Кредитирана изцяло"), QStringLiteral("credited")};
    if (posted && hasStorno)
        return {QStringLiteral("Сторниран"), QStringLiteral("reversed")};
    if (posted && typeCode == doctype::Storno)
        return {QStringLiteral("Сторно"), QStringLiteral("storno")};
    if (posted)
        return {docstatus::title(docstatus::Posted), QStringLiteral("posted")};
    return {docstatus::title(docstatus::Draft), QStringLiteral("draft")};
}

bool sameRange(const DocumentQuery &a, const DocumentQuery &b)
{
    // Only the dates are compared. setFilter uses this to tell whether another set of documents is
    // needed.
    return a.from == b.from && a.to == b.to;
}

} // namespace

JournalModel::JournalModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // A single shot with interval 0 fires once control is back in the event loop, so a load step
    // does not run inside the call that starts the timer.
    stepTimer_.setSingleShot(true);
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        AppController *app = formsession::controller();
        // The database is fetched anew at each step, because it may have gone since the timer was
        // started. The load is then ended instead of continued.
        if (const Database *db = app ? app->database() : nullptr)
            loadStep(*db);
        else
            endLoad();
    });
    if (AppController *app = formsession::controller()) {
        connect(app, &AppController::documentsChanged, this, &JournalModel::reload);
        connect(app, &AppController::companyChanged, this, &JournalModel::reload);
    }
}

JournalModel::~JournalModel() = default;

void JournalModel::classBegin()
{
    // QML calls this before it sets the properties and componentComplete after, so the first load
    // there sees their final values.
    made_ = false;
}

void JournalModel::componentComplete()
{
    made_ = true;
    reload();
}

void JournalModel::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    // What waits for it finds the rows read.
    reload();
    emit activeChanged();
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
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
    // A row on its way out while a reload takes the new rows in.
    if (row.document < 0)
        return {};
    const Doc &doc = docs_[size_t(row.document)];
    const bool isDoc = row.line < 0;
    // The running number: the document's position among the visible ones.
    const auto running = [&] {
        // The binary search relies on visible_ being in ascending order. With visible_ = {2, 5,
        // 9}, document 5 is at position 1 and gets number 2; its first line shows as "2.1".
        return int(std::lower_bound(visible_.cbegin(), visible_.cend(), row.document) - visible_.cbegin()) + 1;
    };
    // Answers the roles both kinds of row share. What remains is split into document roles and
    // line roles, and a role of the other kind gives an empty value.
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
            return dateText(QDate::fromJulianDay(doc.day));
        case TitleRole:
            return documentTitle(shared_.at(doc.type));
        case DocNumberRole: {
            const QString shown = number(doc);
            return shown.isEmpty() ? QStringLiteral("без номер") : QStringLiteral("№ ") + shown;
        }
        case PartnerRole:
            return shared_.at(doc.partner);
        case BasisRole:
            // The basis is the string right after the one doc.texts points to, so the order in
            // which a document's strings are stored must not change.
            return text(doc.texts + 1);
        case StatusRole:
            return statusOf(doc.posted, doc.hasStorno, doc.credited, shared_.at(doc.type)).first;
        case StatusKeyRole:
            return statusOf(doc.posted, doc.hasStorno, doc.credited, shared_.at(doc.type)).second;
        case TotalRole:
            return Money{doc.total}.toString();
        default:
            return {};
        }
    }
    // A document's lines lie side by side in lines_, so its first position plus the row's line
    // number finds the entry.
    const Line &line = lines_[size_t(doc.firstLine + row.line)];
    switch (role) {
    case NoteRole:
        return text(line.note);
    case DebitRole:
        return shared_.at(line.debit);
    case DebitNameRole:
        return accountNames_.value(shared_.at(line.debit));
    case CreditRole:
        return shared_.at(line.credit);
    case CreditNameRole:
        return accountNames_.value(shared_.at(line.credit));
    case AmountRole:
        return Money{line.amount}.toString();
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
    // With the same dates the documents already read are enough and only the rows are made again.
    // Other dates need a new read.
    if (sameRange(before, after))
        rebuild();
    else
        reload();
}

bool JournalModel::allExpanded() const
{
    // Not read yet: as its documents will come in.
    if (visible_.isEmpty())
        return !active_ && expandNew_ && anyToRead_;
    for (int i : visible_) {
        if (!expanded_.contains(docs_[size_t(i)].id))
            return false;
    }
    return true;
}

QString JournalModel::text(qint32 index) const
{
    // textEnd_ holds where each string ends, and a string starts where the previous one ends. For
    // "ab" and "c", texts_ is "abc" and textEnd_ is {2, 3}, so text(1) takes one character from
    // position 2. Equal ends mean an empty string.
    const qint32 start = index == 0 ? 0 : textEnd_[size_t(index - 1)];
    return texts_.mid(start, textEnd_[size_t(index)] - start);
}

int JournalModel::selectedDocument() const
{
    // The selection is stored as an id and looked up each time, so it survives new positions. The
    // answer is -1 when the id is not among the documents.
    return indexOf_.value(selectedId_, -1);
}

// The selected line, or the document's first line when none is; -1 when the document has none.
int JournalModel::selectedEntry() const
{
    const int at = selectedDocument();
    if (at < 0 || docs_[size_t(at)].lineCount == 0)
        return -1;
    const Doc &doc = docs_[size_t(at)];
    // A line number beyond the document's present lines falls back to the first line, so a
    // selection kept from before cannot read another document's entry.
    if (selectedLine_ < 0 || selectedLine_ >= doc.lineCount)
        return doc.firstLine;
    return doc.firstLine + selectedLine_;
}

bool JournalModel::selectionIsDraft() const
{
    const int at = selectedDocument();
    return at >= 0 && !docs_[size_t(at)].posted;
}

bool JournalModel::selectionCanStorno() const
{
    const int at = selectedDocument();
    if (at < 0)
        return false;
    const Doc &doc = docs_[size_t(at)];
    // A storno is never reversed; a credit note of a whole invoice is, by its storno.
    return doc.posted && !doc.hasStorno && (doc.stornoOf == 0 || shared_.at(doc.type) == doctype::CreditNote);
}

bool JournalModel::selectionCanClone() const
{
    const int at = selectedDocument();
    if (at < 0)
        return false;
    const Doc &doc = docs_[size_t(at)];
    return clonable(shared_.at(doc.type), doc.stornoOf, doc.related);
}

QString JournalModel::selectionReference() const
{
    const int at = selectedDocument();
    if (at < 0)
        return QString();
    // Only the type and number are filled in, to get the same wording as Document::reference().
    Document shown;
    shown.typeCode = shared_.at(docs_[size_t(at)].type);
    shown.number = number(docs_[size_t(at)]);
    return shown.reference();
}

QString JournalModel::selectedDebit() const
{
    const int line = selectedEntry();
    return line < 0 ? QString() : shared_.at(lines_[size_t(line)].debit);
}

QString JournalModel::selectedCredit() const
{
    const int line = selectedEntry();
    return line < 0 ? QString() : shared_.at(lines_[size_t(line)].credit);
}

void JournalModel::refreshSelectionRoles()
{
    // Without rows, index(0) would be invalid. Otherwise all rows are announced, since the
    // previously selected row is not remembered.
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
    // Folding also selects the document's own row, because the selected line may be about to
    // vanish. The selection is set before rebuild(), so rows read during it already show it.
    selectedId_ = docId;
    selectedLine_ = -1;
    rebuild();
    emit selectionChanged();
}

// A negative line selects the document itself, otherwise the line is counted from 0. The rows stay
// as they are, so only the selected role is refreshed.
void JournalModel::select(qint64 docId, int line)
{
    selectedId_ = docId;
    selectedLine_ = line;
    refreshSelectionRoles();
    emit selectionChanged();
}

void JournalModel::setAllExpanded(bool expanded)
{
    // Also remembered apart from the ids, since allExpanded() answers from it while there are no
    // visible documents. The loop touches visible documents only; those hidden by the filter keep
    // their state.
    expandNew_ = expanded;
    for (int i : std::as_const(visible_)) {
        if (expanded)
            expanded_.insert(docs_[size_t(i)].id);
        else
            expanded_.remove(docs_[size_t(i)].id);
    }
    rebuild();
}

qint64 JournalModel::firstDocumentId() const
{
    return visible_.isEmpty() ? 0 : docs_[size_t(visible_.first())].id;
}

int JournalModel::rowOf(qint64 docId) const
{
    const int document = indexOf_.value(docId, -1);
    // Two ways to get -1: the document is not loaded, or it is loaded but has no row at present.
    // Only its own row counts, not its lines.
    if (document < 0)
        return -1;
    const auto found = std::find_if(rows_.cbegin(), rows_.cend(),
                                    [document](const Row &r) { return r.document == document && r.line < 0; });
    return found == rows_.cend() ? -1 : int(found - rows_.cbegin());
}

qint64 JournalModel::selectedEntryId() const
{
    AppController *app = formsession::controller();
    const Database *db = app ? app->database() : nullptr;
    // No entry id exists for a selected document row, so 0 stands for that, for no selection and
    // for a failed read alike.
    if (!db || selectedId_ <= 0 || selectedLine_ < 0)
        return 0;
    try {
        // The service counts entries from 1 and the selection from 0.
        return DocumentService(*db, QString(), {}).entryId(selectedId_, selectedLine_ + 1);
    } catch (const DbError &) {
        return 0;
    }
}

// Names the rows by document id and line. It has to be called while docs_ still matches rows_,
// because once the documents are replaced the same index may mean another document.
std::vector<JournalModel::RowKey> JournalModel::rowKeys() const
{
    std::vector<RowKey> keys;
    keys.reserve(size_t(rows_.size()));
    for (const Row &row : rows_)
        keys.push_back(row.document < 0 ? RowKey{} : RowKey{docs_[size_t(row.document)].id, row.line});
    return keys;
}

// Expects docs_ to hold the new documents already, rows to point into them, and before to be the
// keys of the rows the view now shows. Example: old A B C D and new A X D give head 1 and tail 1,
// so two rows are removed and one is inserted.
void JournalModel::applyRows(const std::vector<RowKey> &before, QList<int> visible, QList<Row> rows)
{
    // The rows that stay are those of the same document and line at both ends; the rows between are replaced.
    const auto same = [&](const RowKey &old, const Row &row) {
        return old.id == docs_[size_t(row.document)].id && old.line == row.line;
    };
    const auto oldCount = qsizetype(before.size());
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && same(before[size_t(head)], rows.at(head)))
        ++head;
    qsizetype tail = 0;
    // The limits leave out the rows already counted in head, so no row is counted twice and
    // neither difference below can be negative.
    while (tail < oldCount - head && tail < newCount - head
           && same(before[size_t(oldCount - 1 - tail)], rows.at(newCount - 1 - tail)))
        ++tail;
    const qsizetype removed = oldCount - head - tail;
    const qsizetype inserted = newCount - head - tail;

    // The view's rows as they stand: the new head and tail, and between them the rows that go.
    QList<Row> kept;
    // The view still counts the old rows, so this list must have exactly the old length. The rows
    // that stay take their new indexes at once, as the old ones no longer fit docs_. Those about
    // to go get -1, for which data() returns nothing.
    kept.reserve(oldCount);
    kept += rows.first(head);
    kept += QList<Row>(removed, Row{-1, -1});
    kept += rows.last(tail);
    rows_ = std::move(kept);
    // Replaced together with rows_, because the running numbers are looked up in it as soon as the
    // view reads a row.
    visible_ = std::move(visible);
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), int(head), int(head + removed - 1));
        rows_.remove(head, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), int(head), int(head + inserted - 1));
        // Until here rows_ is head plus tail. The full list must come between the begin and end
        // calls, where the count may grow.
        rows_ = std::move(rows);
        endInsertRows();
    } else {
        // With nothing inserted, head and tail make up the whole new list, so the row count does
        // not change and no signal for it is due.
        rows_ = std::move(rows);
    }
    // Statuses, totals and running numbers of the rows that stayed may have changed.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
}
