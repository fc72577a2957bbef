#pragma once

// The journal of the operations tab: the documents of a date range with their entry lines, filtered by the
// search text, as one flat list of document rows and, under each expanded document, its line rows.
// Holds the journal's selection and what the ribbon derives from it. Only reads.
//
// A journal may hold a busy year, so it is kept lean: each document is a small record, its texts and those of
// its lines lie in one shared text buffer, the codes, partners and users are held once, and the search text of
// every document is built once, case-folded, when it is read. Reading goes in steps of a few thousand documents
// on the event loop: the first step runs at once, the rest between frames, with `loading` and the counts for a
// progress line. A load that starts with no rows shown reads only a screen's worth in its first step, so that
// the first rows come as soon in a busy year as in a quiet month; one that replaces the rows a view shows reads
// a journal of less than a step in one (a small journal is whole when `reload` returns).
//
// A model made in QML reads once it is made and whenever it is made `active`; one made in C++ when told to
// (`reload`). Both read again when the company or its documents change.

#include "core/document.h"
#include "services/documents.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tuvel {
struct DocumentQuery;
class Database;
}

class JournalModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether it reads the documents: an inactive model only tells whether its range has any and holds no rows.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool allExpanded READ allExpanded NOTIFY expansionChanged)
    Q_PROPERTY(int documentCount READ documentCount NOTIFY layoutRebuilt)
    // A number to QML, as its JavaScript reads it anyway; row ids stay far below 2^53.
    Q_PROPERTY(double selectedId READ qmlSelectedId NOTIFY selectionChanged)
    Q_PROPERTY(int selectedLine READ selectedLine NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionIsDraft READ selectionIsDraft NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionCanStorno READ selectionCanStorno NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionCanClone READ selectionCanClone NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionReference READ selectionReference NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedDebit READ selectedDebit NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedCredit READ selectedCredit NOTIFY selectionChanged)
    // Whether the steps after a load's first one are read as the event loop allows (the default): the window holds
    // them until it has drawn the view it starts on, so that the first rows are drawn before the rest is read.
    Q_PROPERTY(bool readsRest READ readsRest WRITE setReadsRest NOTIFY readsRestChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // True once a load has taken half a second: the status bar shows its progress from then on.
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY loadingChanged)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY loadingChanged)
    Q_PROPERTY(int expectedCount READ expectedCount NOTIFY loadingChanged)
    // What the journal says to a user without its right; empty for one who holds it.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)
    // A search that finds nothing in the shown period but finds documents of another: that period ("11.2026", or
    // "01.10–30.11.2026" over several months), and the search text that shows it; both empty otherwise.
    Q_PROPERTY(QString elsewhere READ elsewhere NOTIFY elsewhereChanged)
    Q_PROPERTY(QString elsewhereFilter READ elsewhereFilter NOTIFY elsewhereChanged)

public:
    struct Row {
        int document = 0;
        int line = -1; // -1: the document's own row
    };

    enum Role {
        IsDocumentRole = Qt::UserRole + 1,
        DocIdRole,
        LineRole,
        NumberLabelRole,
        DateRole,
        TitleRole,
        DocNumberRole,
        PartnerRole,
        BasisRole,
        StatusRole,
        StatusKeyRole,
        TotalRole,
        ExpandedRole,
        SelectedRole,
        NoteRole,
        DebitRole,
        DebitNameRole,
        CreditRole,
        CreditNameRole,
        AmountRole,
    };

    // Documents read in one step.
    static constexpr int StepSize = 4000;
    // Documents read in the first step of a load that starts with no rows shown: more than a screen holds.
    static constexpr int FirstPage = 200;

    explicit JournalModel(QObject *parent = nullptr);
    ~JournalModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool active() const { return active_; }
    void setActive(bool active);
    QString filter() const { return filter_; }
    void setFilter(const QString &text);
    bool allExpanded() const;
    int documentCount() const { return int(visible_.size()); }
    qint64 selectedId() const { return selectedId_; }
    double qmlSelectedId() const { return static_cast<double>(selectedId()); }
    int selectedLine() const { return selectedLine_; }
    bool hasSelection() const { return selectedDocument() >= 0; }
    bool selectionIsDraft() const;
    bool selectionCanStorno() const;
    bool selectionCanClone() const;
    QString selectionReference() const;
    QString selectedDebit() const;
    QString selectedCredit() const;
    bool readsRest() const { return readsRest_; }
    void setReadsRest(bool reads);
    bool loading() const { return loading_; }
    bool progressShown() const { return progressShown_; }
    int loadedCount() const { return int(docs_.size()); }
    int expectedCount() const { return expected_; }
    QString elsewhere() const { return elsewhere_; }
    QString refusal() const { return refusal_; }
    QString elsewhereFilter() const { return elsewhereFilter_; }

    // Starts reading the journal again: the documents held so far are let go first.
    Q_INVOKABLE void reload();
    // Reads the rest of a load that is under way at once.
    Q_INVOKABLE void finishLoading();
    Q_INVOKABLE void toggle(qint64 docId);
    Q_INVOKABLE void select(qint64 docId, int line = -1);
    Q_INVOKABLE void setAllExpanded(bool expanded);
    Q_INVOKABLE qint64 firstDocumentId() const;
    // The row of a document's own line, or -1 while it is not laid out (not read yet, or filtered out).
    Q_INVOKABLE int rowOf(qint64 docId) const;
    Q_INVOKABLE qint64 selectedEntryId() const;

    void classBegin() override;
    void componentComplete() override;

signals:
    void activeChanged();
    void filterChanged();
    void expansionChanged();
    void selectionChanged();
    void layoutRebuilt();
    void loadingChanged();
    void readsRestChanged();
    void elsewhereChanged();
    void refusalChanged();

private:
    struct Doc {
        qint64 id = 0;
        qint64 stornoOf = 0;
        qint64 total = 0; // cents
        qint32 day = 0;   // Julian day
        qint32 type = 0;  // these four: positions in shared_
        qint32 partner = 0;
        qint32 createdBy = 0;
        qint32 postedBy = 0;
        qint32 texts = 0; // its number, then its basis, in the text buffer
        qint32 firstLine = 0;
        qint32 lineCount = 0;
        qint32 search = 0; // where its search text starts in search_
        bool posted = false;
        bool hasStorno = false;
        bool credited = false; // reversed by a credit note of the whole
        bool related = false;  // names another document by related_doc_id
    };
    struct Line {
        qint64 amount = 0; // cents
        qint32 debit = 0;  // positions in shared_
        qint32 credit = 0;
        qint32 note = 0; // in the text buffer
    };

    void clearDocuments();
    void loadStep(const tuvel::Database &db);
    // The lists of the texts and lines grown to what the whole load will need, judged by the documents read.
    void growTextsAhead(qsizetype readDocs);
    void readStepLines(const tuvel::DocumentService &documents, const tuvel::DocumentService::JournalStep &step,
                       qsizetype from);
    void endLoad();
    // Holds no rows and ends the load.
    void endEmpty();
    qint32 shared(QByteArrayView utf8);
    qint32 ownText(QByteArrayView utf8);
    QString text(qint32 index) const;
    QString number(const Doc &doc) const { return text(doc.texts); }
    // The documents in [first, last) that the query lets through.
    std::vector<char> matching(const tuvel::DocumentQuery &query, qsizetype first, qsizetype last) const;
    // Visible documents and rows of the documents from `first` on.
    void appendRows(qsizetype first, QList<int> &visible, QList<Row> &rows) const;
    // Lays the rows out again from the loaded documents.
    void rebuild();
    // Looks for the searched documents outside the shown period while the search shows none.
    void findElsewhere();
    // A row by what it shows: its document's id and its line.
    struct RowKey {
        qint64 id = 0;
        int line = -1;
    };
    std::vector<RowKey> rowKeys() const;
    // Takes the new rows in as removals, inserts and data changes against the rows the view had (`before`),
    // never a reset, so that a view keeps its selection and scroll position.
    void applyRows(const std::vector<RowKey> &before, QList<int> visible, QList<Row> rows);
    // The rows, then the documents, let go of at once.
    void resetRows();
    void refreshSelectionRoles();
    int selectedDocument() const;
    int selectedEntry() const;

    std::vector<Doc> docs_;
    std::vector<Line> lines_;
    // Every document's number and basis and every line's note, one after the other; textEnd_ holds where each ends.
    QString texts_;
    std::vector<qint32> textEnd_;
    // The case-folded search text of every document, one after the other.
    QString search_;
    // Texts that many rows share: codes, partners, users, document types.
    QList<QString> shared_;
    QHash<QByteArray, qint32> sharedIndex_;
    QHash<QString, QString> accountNames_;
    QList<int> visible_;
    QList<Row> rows_;
    QSet<qint64> expanded_;
    bool expandNew_ = true;
    bool active_ = true;
    // Inactive: whether its range has documents to read.
    bool anyToRead_ = false;
    // False while QML makes the model and sets its properties: it reads once made.
    bool made_ = true;
    QSet<qint64> known_;
    QString filter_;
    QString elsewhere_;
    QString refusal_;
    QString elsewhereFilter_;
    qint64 selectedId_ = 0;
    int selectedLine_ = -1;
    // The position of each loaded document by its id.
    QHash<qint64, int> indexOf_;
    // The rows the view holds while a reload reads their new documents: the new rows are taken in against them.
    std::vector<RowKey> rowsBefore_;
    bool diffRows_ = false;

    // The load under way: its range, where the last step ended and what it expects.
    bool loading_ = false;
    bool progressShown_ = false;
    int expected_ = 0;
    QString rangeFrom_; // ISO dates, empty when open
    QString rangeTo_;
    QByteArray lastDate_;
    qint64 lastId_ = 0;
    // The documents the load's first step reads.
    int firstStep_ = StepSize;
    bool readsRest_ = true;
    QTimer stepTimer_;
    QElapsedTimer loadClock_;
};
