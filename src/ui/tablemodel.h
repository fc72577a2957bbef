#pragma once

// The list model over one view table, as QML shows it.

#include "views/table.h"

#include <QAbstractListModel>
#include <QDate>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TableModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool available READ available NOTIFY tableChanged)
    // A heavy view being built on a worker thread; the previous table of the view stays shown meanwhile.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString title READ title NOTIFY tableChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY tableChanged)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY tableChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY tableChanged)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY tableChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectionChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY tableChanged)
    // A number to QML, as its JavaScript reads it anyway; row ids stay far below 2^53.
    Q_PROPERTY(double selectedId READ qmlSelectedId NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionIsDraft READ selectionIsDraft NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionCanStorno READ selectionCanStorno NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionCanClone READ selectionCanClone NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionIsPostedSale READ selectionIsPostedSale NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionIsEInvoice READ selectionIsEInvoice NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionIsPostedPurchase READ selectionIsPostedPurchase NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionReference READ selectionReference NOTIFY selectionChanged)
    Q_PROPERTY(QString rangeMode READ rangeMode NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeFromText READ rangeFromText NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeToText READ rangeToText NOTIFY rangeChanged)
    Q_PROPERTY(bool analytic READ analytic WRITE setAnalytic NOTIFY rangeChanged)
    Q_PROPERTY(bool bgn READ bgn WRITE setBgn NOTIFY rangeChanged)

public:
    enum Role {
        CellsRole = Qt::UserRole + 1,
        KindRole,
        DocIdRole,
        ActionRole,
        SelectedRole,
        LinkRole,
        ConfirmRole,
        RowKeyRole,
    };

    explicit TableModel(QObject *parent = nullptr);
    ~TableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString view() const { return view_; }
    void setView(const QString &key);
    QString filter() const { return filter_; }
    void setFilter(const QString &text);
    bool available() const { return available_; }
    bool busy() const { return busy_; }
    QString title() const { return table_.title; }
    QString subtitle() const { return table_.subtitle; }
    QVariantList columns() const;
    QVariantList chips() const;
    QVariantList buttons() const;
    QString emptyText() const { return table_.emptyText; }
    const tuvel::views::Table &table() const { return table_; }

    // Where every model finds its builders: the view registry, unless a test or benchmark puts its own in place
    // (null puts the registry back).
    using BuilderLookup = tuvel::views::Builder (*)(const QString &key);
    static void setBuilderLookup(BuilderLookup lookup);

    // What an action key asks for: the first matching form decides; `rest` is the key without its prefix.
    enum class KeyRoute {
        Navigate,      // "go:"
        Form,          // "form:"
        UiAction,      // "ui:"
        OpenCompany,   // "company:open:"
        RestoreBackup, // "company:restore:"
        License,       // "license:"
        VerifyBackups, // "company:verifyBackups"
        BackupNow,     // "company:backupNow"
        SignOut,       // "session:signOut"
        Dispatch,      // anything else: the action dispatcher
    };
    struct RoutedKey {
        KeyRoute route;
        QString rest;
    };
    static RoutedKey routeKey(const QString &key);

    QString selectedKey() const { return selectedKey_; }
    qint64 selectedId() const { return selectedId_; }
    double qmlSelectedId() const { return static_cast<double>(selectedId()); }
    bool hasSelection() const { return selectedId_ > 0; }
    bool selectionIsDraft() const { return draft_; }
    bool selectionCanStorno() const { return canStorno_; }
    bool selectionCanClone() const { return canClone_; }
    bool selectionIsPostedSale() const { return canStorno_ && sale_; }
    bool selectionIsEInvoice() const { return einvoice_; }
    // A posted purchase invoice, not reversed: a supplier's note may be entered to it.
    bool selectionIsPostedPurchase() const { return canStorno_ && purchase_; }
    QString selectionReference() const { return reference_; }

    QString rangeMode() const { return rangeMode_; }
    QString rangeLabel() const;
    QString rangeFromText() const;
    QString rangeToText() const;
    bool analytic() const { return analytic_; }
    void setAnalytic(bool on);
    bool bgn() const { return bgn_; }
    void setBgn(bool on);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void select(int row);
    // Runs the row's button key; nothing for an index out of range.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE bool open(int row);
    // Empty when the range was taken, else the message to show.
    Q_INVOKABLE QString setRange(const QString &mode, const QString &from = QString(), const QString &to = QString());

    // False for an empty key or without an open company. Company, backup, licence and session keys run on the
    // application controller, which reports their outcome; the rest runs through the action dispatcher.
    Q_INVOKABLE bool runKey(const QString &key);
    // Formats "pdf", "csv" and "json"; any other text writes XLSX.
    // Whether the table has rows to export; when not, says so.
    Q_INVOKABLE bool exportable() const;
    Q_INVOKABLE bool exportTo(const QUrl &file, const QString &format);
    Q_INVOKABLE QUrl suggestedExportUrl(const QString &format) const;
    // Writes the table as a PDF in the temporary folder and opens it for printing.
    Q_INVOKABLE bool printTable();

signals:
    void viewChanged();
    void filterChanged();
    void tableChanged();
    void selectionChanged();
    void rangeChanged();
    void busyChanged();
    void navigateRequested(const QString &target);
    void formRequested(const QString &key);
    void uiActionRequested(const QString &action);

private:
    std::optional<tuvel::views::Context> context() const;
    void updateSelection();
    // The view read again after its data changed: its rows change in place, so that a list keeps its place.
    void refresh();
    void load(bool inPlace);
    void setTable(tuvel::views::Table table, bool available, bool inPlace = false);
    void buildInBackground(const tuvel::views::Builder &builder, const tuvel::views::Context &ctx, bool inPlace);
    void setBusy(bool on);

    QString view_;
    QString filter_;
    bool available_ = false;
    bool busy_ = false;
    QString shownView_; // the view whose rows the table holds
    quint64 build_ = 0; // the latest reload; a worker's table of an earlier one is dropped
    tuvel::views::Table table_;
    qint64 selectedId_ = 0;
    QString selectedKey_;
    bool draft_ = false;
    bool canStorno_ = false;
    bool canClone_ = false;
    bool sale_ = false;
    bool einvoice_ = false;
    bool purchase_ = false;
    QString reference_;
    QString rangeMode_ = QStringLiteral("month");
    QDate rangeFrom_;
    QDate rangeTo_;
    bool analytic_ = false;
    bool bgn_ = false;
};
