// The journal's search over the loaded documents: the conditions of the search text held against each
// document's record, and its words looked for once in the case-folded search text of all documents together.

#include "ui/journalmodel.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/documentquery.h"
#include "services/reportrange.h"
#include "ui/session.h"

#include <QStringMatcher>

#include <algorithm>

using namespace tuvel;

namespace {

// An empty word must fail here, since `all_of` is true of an empty range. Only the ASCII digits
// count, so "120" may be read as an amount below, while "120,50" or "12a" may not.
bool onlyDigits(const QString &word)
{
    return !word.isEmpty()
        && std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

// What DocumentQuery::matches says of a whole document, said here of the journal's lean records.
std::vector<char> JournalModel::matching(const DocumentQuery &query, qsizetype first, qsizetype last) const
{
    // Every document starts as kept and each condition can only clear its flag, so all conditions
    // must hold together. Flags are indexed from `first`, not from the start of `docs_`.
    std::vector<char> keep(size_t(last - first), 1);
    // An empty range must leave here: the word search below reads `docs_[first]` without a check.
    if (first >= last)
        return keep;
    const auto anyLineEquals = [&](const Doc &doc, qint64 amount) {
        for (qint32 l = doc.firstLine; l < doc.firstLine + doc.lineCount; ++l) {
            if (lines_[size_t(l)].amount == amount)
                return true;
        }
        return false;
    };
    // Which of the shared texts hold each user's name.
    std::vector<std::vector<char>> users;
    // Names are compared once per shared text instead of once per document. Codes and partners are
    // tested too, which does no harm, as only the `createdBy` and `postedBy` positions are looked
    // up.
    for (const QString &user : query.users) {
        std::vector<char> holds(size_t(shared_.size()));
        for (qsizetype s = 0; s < shared_.size(); ++s)
            holds[size_t(s)] = shared_.at(s).contains(user, Qt::CaseInsensitive);
        users.push_back(std::move(holds));
    }
    const bool period = query.from.isValid() && query.to.isValid();
    for (qsizetype i = first; i < last; ++i) {
        const Doc &doc = docs_[size_t(i)];
        char &ok = keep[size_t(i - first)];
        if (period && (doc.day < query.from.toJulianDay() || doc.day > query.to.toJulianDay()))
            ok = 0;
        // Each named user must be the creator or the poster, so two names pass when one created
        // the document and the other posted it.
        for (const std::vector<char> &holds : users)
            ok = ok && (holds[size_t(doc.createdBy)] || holds[size_t(doc.postedBy)]);
        for (const DocumentQuery::Amount &condition : query.amounts) {
            const qint64 value = condition.value.cents;
            // Only op 0 looks at the lines. A document of 10000 cents with lines of 6000 and 4000
            // passes op 0 for 6000, but fails op 2 for 6000 because its total is larger. An op
            // outside 0 to 4 lets nothing through.
            ok = ok
                && (condition.op == 0   ? doc.total == value || anyLineEquals(doc, value)
                        : condition.op == 1 ? doc.total >= value
                        : condition.op == 2 ? doc.total <= value
                        : condition.op == 3 ? doc.total > value
                        : condition.op == 4 && doc.total < value);
        }
    }
    // The search stops where the text of document `last` starts, or at the end of the buffer when
    // the range reaches the last document.
    const qsizetype end = last < qsizetype(docs_.size()) ? docs_[size_t(last)].search : search_.size();
    for (const QString &word : query.words) {
        // Every document whose search text holds the word, in one pass over all of them.
        std::vector<char> found(keep.size(), 0);
        // `search_` is already case-folded, so folding the word once allows the cheaper exact
        // comparison.
        const QStringMatcher matcher(word.toCaseFolded(), Qt::CaseSensitive);
        qsizetype at = first;
        qsizetype pos = docs_[size_t(first)].search;
        while ((pos = matcher.indexIn(QStringView(search_).first(end), pos)) >= 0) {
            // A hit belongs to the last document whose text starts at or before it. With starts 0,
            // 40 and 90, a hit at 55 moves `at` to 1, and the search goes on at 90, past any
            // further hits in that document. `at` never moves back, so the pass stays linear.
            while (at + 1 < last && docs_[size_t(at + 1)].search <= pos)
                ++at;
            found[size_t(at - first)] = 1;
            pos = at + 1 < last ? docs_[size_t(at + 1)].search : end;
        }
        // Else the word may be in the title of the document's type, or be an amount of it.
        std::vector<signed char> titled(size_t(shared_.size()), -1);
        const std::optional<Money> parsed = onlyDigits(word) ? Money::parse(word) : std::nullopt;
        const bool isAmount = parsed.has_value();
        const qint64 amount = parsed.value_or(Money{}).cents;
        for (qsizetype i = first; i < last; ++i) {
            char &ok = keep[size_t(i - first)];
            if (!ok || found[size_t(i - first)])
                continue;
            const Doc &doc = docs_[size_t(i)];
            // The answer is kept per document type for this word: -1 is not asked yet, 0 no, 1
            // yes.
            signed char &title = titled[size_t(doc.type)];
            if (title < 0)
                title = documentTitle(shared_.at(doc.type)).contains(word, Qt::CaseInsensitive) ? 1 : 0;
            if (title)
                continue;
            ok = isAmount && (doc.total == amount || anyLineEquals(doc, amount));
        }
    }
    return keep;
}

// `loadStep` passes its first new document, `rebuild` passes 0. The positions written are those in
// `docs_`, whatever `first` is.
void JournalModel::appendRows(qsizetype first, QList<int> &visible, QList<Row> &rows) const
{
    const qsizetype last = qsizetype(docs_.size());
    if (first >= last)
        return;
    const bool all = filter_.trimmed().isEmpty();
    const std::vector<char> keep = all ? std::vector<char>() : matching(DocumentQuery::parse(filter_), first, last);
    visible.reserve(visible.size() + (last - first));
    // An upper estimate when new documents open expanded: one row per document plus every line
    // from the first one's on.
    rows.reserve(rows.size() + (last - first) + (expandNew_ ? qsizetype(lines_.size()) - docs_[size_t(first)].firstLine : 0));
    for (qsizetype i = first; i < last; ++i) {
        if (!all && !keep[size_t(i - first)])
            continue;
        const Doc &doc = docs_[size_t(i)];
        visible.append(int(i));
        rows.append(Row{int(i), -1});
        if (expanded_.contains(doc.id)) {
            // `l` counts within the document; its place in `lines_` is `firstLine + l`.
            for (int l = 0; l < doc.lineCount; ++l)
                rows.append(Row{int(i), l});
        }
    }
}

void JournalModel::rebuild()
{
    QList<int> visible;
    QList<Row> rows;
    if (!docs_.empty())
        appendRows(0, visible, rows);
    // The reserve was made for unfiltered rows, so a narrow search would otherwise hold on to much
    // unused memory.
    rows.squeeze();
    visible.squeeze();
    applyRows(rowKeys(), std::move(visible), std::move(rows));
    // Must follow `applyRows`, as it goes by whether `visible_` is empty.
    findElsewhere();
    emit layoutRebuilt();
    emit expansionChanged();
}

void JournalModel::findElsewhere()
{
    // Both stay empty unless a search succeeds, so a failed condition or a database error also
    // withdraws an earlier suggestion.
    QString label;
    QString search;
    AppController *app = formsession::controller();
    const Database *db = app ? app->database() : nullptr;
    // While loading, no visible rows may only mean that the matches are not read yet; `endLoad`
    // clears `loading_` before it calls this.
    if (db && app->rights().contains(rights::OpsView) && active_ && !loading_ && visible_.isEmpty() && !filter_.trimmed().isEmpty() && !rangeFrom_.isEmpty()
        && !rangeTo_.isEmpty()) {
        try {
            const QList<QDate> dates = DocumentService(*db, QString(), {})
                                           .journalDatesOutside(filter_, fromIsoDate(rangeFrom_), fromIsoDate(rangeTo_), 200);
            if (!dates.isEmpty()) {
                const ReportRange found = ReportRange::monthsFound(dates);
                const QDate &start = found.from;
                const QDate &end = found.to;
                const QString month = QStringLiteral("%1.%2").arg(start.month()).arg(start.year());
                const bool oneMonth = start.month() == end.month();
                label = found.monthsLabel();
                // For the filter "rent" and finds from October to November 2026 this gives "rent
                // 10.2026-11.2026"; for November alone, "rent 11.2026".
                search = filter_.simplified() + QLatin1Char(' ')
                    + (oneMonth ? month : QStringLiteral("%1-%2.%3").arg(month).arg(end.month()).arg(start.year()));
            }
        } catch (const DbError &e) {
            qWarning("Cannot search the journal: %s", e.message.toLocal8Bit().constData());
        }
    }
    if (label == elsewhere_ && search == elsewhereFilter_)
        return;
    elsewhere_ = label;
    elsewhereFilter_ = search;
    emit elsewhereChanged();
}
