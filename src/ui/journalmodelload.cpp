// Reading the journal in steps: each step reads the next documents after the last one read, in the journal's
// order (date, id), then their lines, and appends their rows.

#include "ui/journalmodel.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/documentquery.h"
#include "core/referencerepository.h"
#include "services/documents.h"
#include "ui/session.h"
#include "views/viewbuild.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

using namespace tuvel;

namespace {

// A stored "yyyy-MM-dd" date as its Julian day, read straight from its bytes.
qint32 julianDay(QByteArrayView text)
{
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        int parts[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8};
        const int sizes[3] = {4, 2, 2};
        bool digits = true;
        for (int p = 0; p < 3; ++p) {
            for (int i = starts[p]; i < starts[p] + sizes[p]; ++i) {
                const char c = text[i];
                digits = digits && c >= '0' && c <= '9';
                parts[p] = parts[p] * 10 + (c - '0');
            }
        }
        if (digits)
            return qint32(QDate(parts[0], parts[1], parts[2]).toJulianDay());
    }
    return qint32(fromIsoDate(QString::fromUtf8(text)).toJulianDay());
}

// A code unit case-folded; the ASCII letters and the small Cyrillic ones, most of a journal's text, without
// the look-up of the Unicode tables.
QChar folded(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? QChar(char16_t(u + 0x20)) : c;
    if (u >= 0x430 && u <= 0x45f)
        return c;
    return c.toCaseFolded();
}

// Sizes grown ahead to what the whole load will need, judged by what the first step read.
template <typename List>
void growAhead(List &list, qsizetype read, qsizetype readDocs, qsizetype expectedDocs)
{
    if (readDocs > 0 && expectedDocs > readDocs)
        list.reserve(qsizetype(double(read) / double(readDocs) * double(expectedDocs) * 1.05) + 16);
}

} // namespace

void JournalModel::clearDocuments()
{
    // Let go of everything first, so that the old journal and the new one are never held together.
    docs_ = {};
    lines_ = {};
    texts_ = QString();
    textEnd_ = {};
    search_ = QString();
    shared_ = {QString()};
    sharedIndex_ = {{QByteArray(), 0}};
    indexOf_ = {};
    visible_ = {};
    rows_ = {};
}

qint32 JournalModel::shared(QByteArrayView utf8)
{
    const auto it = sharedIndex_.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (it != sharedIndex_.constEnd())
        return *it;
    const auto at = qint32(shared_.size());
    shared_.append(QString::fromUtf8(utf8));
    sharedIndex_.insert(utf8.toByteArray(), at);
    return at;
}

qint32 JournalModel::ownText(QByteArrayView utf8)
{
    // Decoded straight onto the end of the buffer: a text has no more UTF-16 units than UTF-8 bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const qsizetype start = texts_.size();
    texts_.resize(start + utf8.size());
    const QChar *end = decoder.appendToBuffer(texts_.data() + start, utf8);
    texts_.truncate(end - texts_.constData());
    textEnd_.push_back(qint32(texts_.size()));
    return qint32(textEnd_.size() - 1);
}

void JournalModel::resetRows()
{
    beginResetModel();
    clearDocuments();
    endResetModel();
}

void JournalModel::endEmpty()
{
    resetRows();
    accountNames_.clear();
    endLoad();
}

void JournalModel::reload()
{
    if (!made_)
        return;
    stepTimer_.stop();
    progressShown_ = false;
    expected_ = 0;
    anyToRead_ = false;
    AppController *app = formsession::controller();
    const Database *db = app ? app->database() : nullptr;
    // Told as the views tell it, once a company is open.
    const QString refusal = db && !app->rights().contains(rights::OpsView) ? views::viewRefusal(rights::OpsView) : QString();
    if (refusal != refusal_) {
        refusal_ = refusal;
        emit refusalChanged();
    }
    if (!db || !refusal.isEmpty()) {
        endEmpty();
        return;
    }
    try {
        // The range the search text names, else the current period.
        const DocumentQuery query = DocumentQuery::parse(filter_);
        const bool period = query.from.isValid() && query.to.isValid();
        const QDate from = period ? query.from : app->periodStart();
        const QDate to = period ? query.to : app->periodEnd();
        rangeFrom_ = from.isValid() ? isoDate(from) : QString();
        rangeTo_ = to.isValid() ? isoDate(to) : QString();
        const DocumentService documents(*db, QString(), {});
        if (active_) {
            expected_ = documents.journalCount(rangeFrom_, rangeTo_);
            accountNames_ = ReferenceRepository(*db).accountNames();
        } else {
            anyToRead_ = documents.journalHasAny(rangeFrom_, rangeTo_);
        }
    } catch (const DbError &e) {
        qWarning("Cannot load journal: %s", e.message.toLocal8Bit().constData());
        endEmpty();
        return;
    }
    // Whether there are any is all it reads: the rows come once the model is active.
    if (!active_) {
        endEmpty();
        return;
    }
    // Rows shown are replaced by the whole journal at once; with none shown, the first page comes first.
    firstStep_ = rows_.isEmpty() ? FirstPage : StepSize;
    if (expected_ < StepSize) {
        // Read in one step (or, with no rows shown, in the first page and steps after it): only what the old rows
        // were is kept, and the new rows are taken in against them.
        rowsBefore_ = rowKeys();
        diffRows_ = true;
        const qsizetype shown = rows_.size();
        clearDocuments();
        rows_ = QList<Row>(shown, Row{-1, -1});
    } else {
        firstStep_ = FirstPage;
        resetRows();
    }
    lastDate_.clear();
    lastId_ = 0;
    loading_ = true;
    loadClock_.start();
    emit loadingChanged();
    loadStep(*db);
}

void JournalModel::finishLoading()
{
    while (loading_) {
        AppController *app = formsession::controller();
        if (const Database *db = app ? app->database() : nullptr)
            loadStep(*db);
        else
            endLoad();
    }
}

void JournalModel::loadStep(const Database &db)
{
    const qsizetype from = qsizetype(docs_.size());
    const int limit = from == 0 ? firstStep_ : StepSize;
    // The sizes of the whole load are taken at its first full step: a first page alone grows nothing with the
    // company, so it is shown as soon as on a small one.
    const bool growsAhead = limit == StepSize && from == (firstStep_ == FirstPage ? FirstPage : 0);
    if (growsAhead) {
        docs_.reserve(size_t(expected_));
        indexOf_.reserve(expected_);
        known_.reserve(known_.size() + expected_);
        if (expandNew_)
            expanded_.reserve(expanded_.size() + expected_);
        if (from > 0)
            growTextsAhead(from);
    }
    // Never NULL: the first step starts after the empty text, before every date.
    const QString after = lastDate_.isEmpty() ? QStringLiteral("") : QString::fromUtf8(lastDate_);
    const qint64 afterId = lastId_;
    const QString lower = std::max(rangeFrom_, after);
    std::vector<char> totalOfLines;
    try {
        const DocumentService documents(db, QString(), {});
        const DocumentService::JournalStep step{lower, after, afterId, rangeTo_};
        documents.journalDocuments(step, limit, [&](const DocumentService::JournalDocument &row) {
            Doc d;
            d.id = row.id;
            d.type = shared(row.type);
            d.texts = ownText(row.number);
            ownText(row.basis);
            d.day = julianDay(row.date);
            d.partner = shared(row.partner);
            d.posted = row.posted;
            d.stornoOf = row.stornoOf;
            d.hasStorno = row.hasStorno;
            d.credited = row.credited;
            d.related = row.related;
            totalOfLines.push_back(!row.total);
            if (row.total)
                d.total = *row.total;
            d.createdBy = shared(row.createdBy);
            d.postedBy = shared(row.postedBy);
            lastDate_ = row.date.toByteArray();
            lastId_ = d.id;
            d.firstLine = qint32(lines_.size());
            docs_.push_back(d);
        });
        if (qsizetype(docs_.size()) > from)
            readStepLines(documents, step, from);
    } catch (const DbError &e) {
        qWarning("Cannot load journal: %s", e.message.toLocal8Bit().constData());
        endLoad();
        return;
    }
    const qsizetype read = qsizetype(docs_.size()) - from;
    const auto ownView = [this](qint32 index) {
        const qint32 start = index == 0 ? 0 : textEnd_[size_t(index - 1)];
        return QStringView(texts_).sliced(start, textEnd_[size_t(index)] - start);
    };
    for (qsizetype i = from; i < qsizetype(docs_.size()); ++i) {
        Doc &doc = docs_[size_t(i)];
        if (totalOfLines[size_t(i - from)]) {
            for (qint32 l = doc.firstLine; l < doc.firstLine + doc.lineCount; ++l)
                doc.total += lines_[size_t(l)].amount;
        }
        // The search text: the document's number, basis, partner and type, and its lines' accounts and notes,
        // folded in place (one code unit at a time, as a case-insensitive comparison folds them).
        doc.search = qint32(search_.size());
        const QChar space(QLatin1Char(' '));
        search_.append(ownView(doc.texts)).append(space).append(ownView(doc.texts + 1)).append(space);
        search_.append(shared_.at(doc.partner)).append(space).append(shared_.at(doc.type));
        for (qint32 l = doc.firstLine; l < doc.firstLine + doc.lineCount; ++l) {
            const Line &line = lines_[size_t(l)];
            search_.append(space).append(shared_.at(line.debit)).append(space).append(shared_.at(line.credit));
            search_.append(space).append(ownView(line.note));
        }
        search_.append(QLatin1Char('\n'));
        for (QChar *c = search_.data() + doc.search, *end = search_.data() + search_.size(); c != end; ++c)
            *c = folded(*c);
        indexOf_.insert(doc.id, int(i));
        if (!known_.contains(doc.id)) {
            known_.insert(doc.id);
            if (expandNew_)
                expanded_.insert(doc.id);
        }
    }
    if (growsAhead && from == 0)
        growTextsAhead(read);

    QList<int> visible;
    QList<Row> rows;
    appendRows(from, visible, rows);
    if (diffRows_) {
        diffRows_ = false;
        applyRows(std::exchange(rowsBefore_, {}), std::move(visible), std::move(rows));
    } else if (!rows.isEmpty()) {
        beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + rows.size()) - 1);
        visible_ += visible;
        rows_ += rows;
        endInsertRows();
    }
    if (read < limit) {
        endLoad();
        return;
    }
    if (!progressShown_ && loadClock_.elapsed() >= 500)
        progressShown_ = true;
    emit layoutRebuilt();
    emit loadingChanged();
    if (readsRest_)
        stepTimer_.start();
}

void JournalModel::growTextsAhead(qsizetype readDocs)
{
    growAhead(lines_, qsizetype(lines_.size()), readDocs, expected_);
    growAhead(textEnd_, qsizetype(textEnd_.size()), readDocs, expected_);
    growAhead(texts_, texts_.size(), readDocs, expected_);
    growAhead(search_, search_.size(), readDocs, expected_);
}

void JournalModel::setReadsRest(bool reads)
{
    if (readsRest_ == reads)
        return;
    readsRest_ = reads;
    if (reads && loading_ && !stepTimer_.isActive())
        stepTimer_.start();
    emit readsRestChanged();
}

void JournalModel::readStepLines(const DocumentService &documents, const DocumentService::JournalStep &step,
                                 qsizetype from)
{
    qsizetype at = from;
    documents.journalLines(step, QString::fromUtf8(lastDate_), lastId_, [&](const DocumentService::JournalLine &row) {
        qsizetype next = at;
        while (next < qsizetype(docs_.size()) && docs_[size_t(next)].id != row.documentId)
            ++next;
        // A line of a document this step did not read (the file changed between the two reads).
        if (next == qsizetype(docs_.size()))
            return;
        at = next;
        Doc &doc = docs_[size_t(at)];
        if (doc.lineCount == 0)
            doc.firstLine = qint32(lines_.size());
        else if (doc.firstLine + doc.lineCount != qint32(lines_.size()))
            return;
        Line line;
        line.debit = shared(row.debit);
        line.credit = shared(row.credit);
        line.amount = row.amount;
        line.note = ownText(row.note);
        lines_.push_back(line);
        ++doc.lineCount;
    });
}

void JournalModel::endLoad()
{
    stepTimer_.stop();
    if (diffRows_) {
        // The load failed before its first rows: the old ones go.
        diffRows_ = false;
        applyRows(std::exchange(rowsBefore_, {}), {}, {});
    }
    loading_ = false;
    progressShown_ = false;
    sharedIndex_ = {};
    texts_.squeeze();
    search_.squeeze();
    if (selectedId_ != 0 && !indexOf_.contains(selectedId_)) {
        selectedId_ = 0;
        selectedLine_ = -1;
    }
    findElsewhere();
    emit layoutRebuilt();
    emit expansionChanged();
    emit selectionChanged();
    emit loadingChanged();
}
