#pragma once

// The journal of the operations tab: the documents of a date range with their entry lines, filtered by the
// search text, as one flat list of document rows and, under each expanded document, its line rows.
// Holds the journal's selection and what the ribbon derives from it. Only reads.

#include "core/document.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

class JournalModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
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

    explicit JournalModel(QObject *parent = nullptr);
    ~JournalModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString filter() const { return filter_; }
    void setFilter(const QString &text);
    bool allExpanded() const;
    int documentCount() const { return int(visible_.size()); }
    qint64 selectedId() const { return selectedId_; }
    double qmlSelectedId() const { return static_cast<double>(selectedId()); }
    int selectedLine() const { return selectedLine_; }
    bool hasSelection() const { return selectedDocument() != nullptr; }
    bool selectionIsDraft() const;
    bool selectionCanStorno() const;
    bool selectionCanClone() const;
    QString selectionReference() const;
    QString selectedDebit() const;
    QString selectedCredit() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggle(qint64 docId);
    Q_INVOKABLE void select(qint64 docId, int line = -1);
    Q_INVOKABLE void setAllExpanded(bool expanded);
    Q_INVOKABLE qint64 firstDocumentId() const;
    Q_INVOKABLE qint64 selectedEntryId() const;

signals:
    void filterChanged();
    void expansionChanged();
    void selectionChanged();
    void layoutRebuilt();

private:
    void rebuild();
    void refreshSelectionRoles();
    const tuvel::Document *selectedDocument() const;
    const tuvel::EntryLine *selectedEntry() const;

    QList<tuvel::Document> documents_;
    QHash<QString, QString> accountNames_;
    QList<int> visible_;
    QList<Row> rows_;
    QSet<qint64> expanded_;
    bool expandNew_ = true;
    QSet<qint64> known_;
    QString filter_;
    qint64 selectedId_ = 0;
    int selectedLine_ = -1;
    // The position of each loaded document by its id.
    QHash<qint64, int> indexOf_;
};
