#pragma once

// The lines of a document entered as several journal lines, as the user typed them.

#include "core/document.h"
#include "ui/analyticfields.h"
#include "ui/editablerowsmodel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

struct LineGridRow {
    QString debit;
    QString credit;
    QString amount;
    QString note;
    QString partner;
    QHash<QString, QString> features;
    // The 1-based number of the loaded document's line the row stands for; 0 for a row typed anew.
    int source = 0;
    // A loaded line in a currency: its currency amount, a fact of the payment, kept while the currency and rate are
    // as loaded (`fxOf`), where the amount times the rate need not give it back; a new euro amount (`fxEuro` as
    // loaded) changes the rate instead.
    tuvel::Money fxAmount;
    tuvel::Money fxEuro;
    QString fxOf;

    bool operator==(const LineGridRow &) const = default;
};

class LineGridModel : public EditableRows<LineGridRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DocumentForm")
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QVariantList currentFields READ currentFields NOTIFY currentFieldsChanged)

public:
    using RowData = LineGridRow;

    enum Role {
        DebitRole = Qt::UserRole + 1,
        CreditRole,
        AmountRole,
        NoteRole,
        PartnerRole,
    };

    explicit LineGridModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The sum of the amounts that read as money, in the display form.
    QString total() const;
    int current() const { return current_; }
    void setCurrent(int row);
    QVariantList currentFields() const { return currentFields_; }

    Q_INVOKABLE void setValue(int row, const QString &field, const QString &value);
    Q_INVOKABLE void setFeature(const QString &key, const QString &value);
    // Proposes again, for the day the rates are taken on, the rates of the lines still as proposed.
    void proposeRates();

    // Replaces every line; an empty list gives one blank line. A line's rate that is its currency's rate of the day
    // counts as proposed.
    void setLines(const QList<tuvel::EntryLine> &lines);
    // The lines as journal lines; with error, the first fault of the lines goes there.
    QList<tuvel::EntryLine> lines(QString *error = nullptr) const;
    // For each of `lines()`, in their order, the loaded line it stands for (see LineGridRow::source): what the
    // loaded lines carry along by their numbers follows them when rows are removed or left blank.
    QList<int> lineSources() const;

    // A copy of the form's partner choices, offered in the partner field of a line.
    QVariantList partnerOptions;
    // The features of an account the form's save opens, as the form has them.
    analyticfields::Planned plannedFeatures;
    // The day whose rates the lines' currencies take: the document's; the working date when unset.
    std::function<QDate()> rateDay;

signals:
    void currentChanged();
    void currentFieldsChanged();

protected:
    void carryOver(const RowData &last, RowData &next) const override { next.credit = last.credit; }
    void rowsMoved() override;

private:
    // A row with neither a debit account, an amount nor a text, which is no line.
    static bool blank(const RowData &row);
    void updateFields(bool force);
    QDate day() const;

    int current_ = -1;
    QVariantList currentFields_;
    QString fieldsSignature_;
};
