// The journal of a busy year: 100,000 documents with their journal lines loaded into the journal model, then
// filtered by a word as the user types it. The floor is fair: it reads the same rows and columns as the model,
// with the same two statements (the documents with their partner, status, reversal and totals, then their lines
// in the same order, matched to them in one walk), through the bare sqlite3 API into plain records, and prepares
// the same search text as the model (each document's number, basis, partner, type and lines' accounts and notes,
// case-folded, one document after the other), in which the filter looks for the word in one pass. It reads
// everything at once where the model reads in steps to keep the window responsive. Also prints the memory
// the loaded journal holds, measured from a model that holds nothing, so that only what the documents add is
// counted.

#include "bench.h"
#include "company.h"

#include "app/appcontroller.h"
#include "core/database.h"
#include "ui/journalmodel.h"

#include <QDate>
#include <QFile>
#include <QStringMatcher>

#include <cstdio>
#include <malloc.h>
#include <vector>

namespace tuvel::bench {

namespace {

// The journal lists the current month unless the search names a range: the year is asked for by name.
const QString Year = QStringLiteral("2025г.");

// The heap in use (allocated and not yet freed, mapped blocks included), in kilobytes: unlike the resident
// memory, it does not read low when earlier cases left freed memory for the allocator to reuse.
qint64 heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

// The peak resident memory of the process, in kilobytes.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

struct FloorLine {
    QString debit;
    QString credit;
    qint64 amount = 0;
    QString note;
};
struct FloorDocument {
    qint64 id = 0;
    QString type;
    QString number;
    QString date;
    QString partner;
    QString basis;
    bool posted = false;
    qint64 stornoOf = 0;
    bool hasStorno = false;
    qint64 total = 0;
    QString createdBy;
    QString postedBy;
    QList<FloorLine> lines;
    qsizetype search = 0; // where its search text starts
};

struct FloorJournal {
    QList<FloorDocument> docs;
    QString search; // the case-folded search text of every document, one after the other
};

// The year's documents, then their lines, each in one statement in the journal's order (date, id): the
// columns and rows the journal model reads, the way it reads them, in one pass where the model reads in steps.
FloorJournal floorLoad(Floor &floor)
{
    FloorJournal journal;
    QList<FloorDocument> &docs = journal.docs;
    std::vector<char> totalOfLines;
    Floor::Statement d(floor.handle(),
                       "SELECT d.id, d.type_code, d.kind, d.number, d.doc_date, COALESCE(p.name, d.partner_label, ''), "
                       "d.basis, d.status, d.storno_of, EXISTS (SELECT 1 FROM documents s WHERE s.storno_of = d.id), "
                       "d.vat_base_cents, d.vat_amount_cents, COALESCE(d.created_by, ''), COALESCE(d.posted_by, '') "
                       "FROM documents d LEFT JOIN partners p ON p.id = d.partner_id "
                       "WHERE d.doc_date >= '2025-01-01' AND d.doc_date <= '2025-12-31' ORDER BY d.doc_date, d.id");
    while (d.step()) {
        FloorDocument doc;
        doc.id = d.integer(0);
        doc.type = QString::fromUtf8(d.utf8(1));
        doc.number = QString::fromUtf8(d.utf8(3));
        doc.date = QString::fromUtf8(d.utf8(4));
        doc.partner = QString::fromUtf8(d.utf8(5));
        doc.basis = QString::fromUtf8(d.utf8(6));
        doc.posted = d.utf8(7) == QByteArrayView("posted");
        doc.stornoOf = d.integer(8);
        doc.hasStorno = d.integer(9) != 0;
        totalOfLines.push_back(d.isNull(10));
        if (!d.isNull(10))
            doc.total = d.integer(10) + (d.utf8(2) == QByteArrayView("vop") ? 0 : d.integer(11));
        doc.createdBy = QString::fromUtf8(d.utf8(12));
        doc.postedBy = QString::fromUtf8(d.utf8(13));
        docs.append(doc);
    }
    d.done();
    Floor::Statement l(floor.handle(),
                       "SELECT e.document_id, e.debit_code, e.credit_code, e.amount_cents, e.note FROM documents d "
                       "CROSS JOIN entries e ON e.document_id = d.id "
                       "WHERE d.doc_date >= '2025-01-01' AND d.doc_date <= '2025-12-31' "
                       "ORDER BY d.doc_date, d.id, e.line_no");
    qsizetype at = 0;
    while (l.step()) {
        const qint64 id = l.integer(0);
        while (at < docs.size() && docs.at(at).id != id)
            ++at;
        if (at == docs.size())
            break;
        FloorDocument &doc = docs[at];
        doc.lines.append(FloorLine{QString::fromUtf8(l.utf8(1)), QString::fromUtf8(l.utf8(2)), l.integer(3),
                                   QString::fromUtf8(l.utf8(4))});
        if (totalOfLines[size_t(at)])
            doc.total += l.integer(3);
    }
    l.done();
    const QChar space(QLatin1Char(' '));
    QString &search = journal.search;
    for (FloorDocument &doc : docs) {
        doc.search = search.size();
        search.append(doc.number).append(space).append(doc.basis).append(space).append(doc.partner).append(space);
        search.append(doc.type);
        for (const FloorLine &line : std::as_const(doc.lines))
            search.append(space).append(line.debit).append(space).append(line.credit).append(space).append(line.note);
        search.append(QLatin1Char('\n'));
    }
    search = search.toCaseFolded();
    return journal;
}

// The floor's filter: the documents whose search text holds the word, in one pass over the prepared text.
int floorFilter(const FloorJournal &journal, const QString &word)
{
    int count = 0;
    const QStringMatcher matcher(word.toCaseFolded(), Qt::CaseSensitive);
    const QList<FloorDocument> &docs = journal.docs;
    qsizetype at = 0;
    qsizetype pos = 0;
    while (!docs.isEmpty() && (pos = matcher.indexIn(journal.search, pos)) >= 0) {
        while (at + 1 < docs.size() && docs.at(at + 1).search <= pos)
            ++at;
        ++count;
        if (at + 1 == docs.size())
            break;
        pos = docs.at(at + 1).search;
    }
    return count;
}

} // namespace

BENCH_CASE(journal, "journal of a busy year", 75)
{
    const int documents = options.quick ? 20000 : 100000;
    const QString path = filledCompany(options.dataDir, QStringLiteral("journal.orx"),
                                       QStringLiteral("%1 documents").arg(documents),
                                       [&](const QString &file) { fillJournal(file, documents); });

    bool ok = true;
    {
        AppController app;
        if (!app.openCompany(path, false))
            return false;
        Floor floor(path);

        // Memory held by the loaded journal, as heap in use: from the model holding an empty month to the model
        // holding the whole year.
        {
            JournalModel model;
            model.setFilter(QStringLiteral("1.2000"));
            const int empty = model.documentCount();
            const qint64 before = heapInUseKb();
            model.setFilter(Year);
            model.finishLoading();
            const int whole = model.documentCount();
            const qint64 wholeKb = heapInUseKb() - before;
            const double perDocument = whole > 0 ? double(wholeKb) * 1024 / whole : 0.0;
            std::printf("journal memory: %d documents hold %lld kB over an empty model (%d documents): %.0f bytes per "
                        "document (aim at most 700); peak of the process %lld kB\n",
                        whole, qlonglong(wholeKb), empty, perDocument, qlonglong(peakKb()));
        }
        // One word of the basis, typed in lower case: every 977th document.
        const QString word = QStringLiteral("к17б");
        const int rounds = options.quick ? 3 : 5;
        QList<double> loadTimes;
        QList<double> floorLoadTimes;
        QList<double> filterTimes;
        QList<double> floorFilterTimes;
        int programShown = 0;
        int floorShown = 0;
        int programLoaded = 0;
        int floorLoaded = 0;
        for (int round = 0; round < rounds; ++round) {
            JournalModel model;
            model.setFilter(Year);
            QElapsedTimer clock;
            clock.start();
            model.reload();
            model.finishLoading();
            loadTimes << elapsedMs(clock);
            programLoaded = model.documentCount();
            clock.start();
            model.setFilter(Year + QLatin1Char(' ') + word);
            filterTimes << elapsedMs(clock);
            programShown = model.documentCount();

            clock.start();
            const FloorJournal journal = floorLoad(floor);
            floorLoadTimes << elapsedMs(clock);
            floorLoaded = int(journal.docs.size());
            clock.start();
            floorShown = floorFilter(journal, word);
            floorFilterTimes << elapsedMs(clock);
        }
        const Figure load = medianFigure(QStringLiteral("journal load, %1 documents").arg(documents),
                                         QStringLiteral("load"), loadTimes, floorLoadTimes, QStringLiteral("clock time"));
        load.print();
        const Figure filter = medianFigure(QStringLiteral("journal filter by a word"), QStringLiteral("filter"),
                                           filterTimes, floorFilterTimes, QStringLiteral("%1 shown").arg(programShown));
        filter.print();
        std::printf("journal load under 0.5 s: %s\n", load.programMs < 500 ? "yes" : "no");
        ok = sameRows(load.name, {programLoaded}, {floorLoaded}) && ok;
        ok = sameRows(filter.name, {programShown}, {floorShown}) && ok;

    }
    removeCompanyFile(path);
    return ok;
}

} // namespace tuvel::bench
