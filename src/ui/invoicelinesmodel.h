#pragma once

// The goods and services lines of an invoice or a trade document, as the user typed them.

#include "core/document.h"
#include "core/money.h"
#include "ui/editablerowsmodel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct InvoiceLineRow {
    QString item;
    QString text;
    QString quantity = QStringLiteral("1");
    QString unit;
    QString price;
    QString discount;
    QString rate = QStringLiteral("20");
    QString deal;
    QString account;
    bool priceTyped = false;    // the user's own price: the quantity no longer changes it
    bool discountTyped = false; // the user's own discount: a new offer for the quantity keeps it
    qint64 deducts = 0;         // the advance whose deduction the line was made as, until an item is chosen on it

    bool operator==(const InvoiceLineRow &) const = default;
};

class InvoiceLinesModel : public EditableRows<InvoiceLineRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DocumentForm")
    Q_PROPERTY(QVariantList itemOptions READ itemOptions NOTIFY optionsChanged)

public:
    using RowData = InvoiceLineRow;

    enum Role {
        ItemRole = Qt::UserRole + 1,
        TextRole,
        QuantityRole,
        UnitRole,
        PriceRole,
        DiscountRole,
        RateRole,
        TotalRole,
    };

    explicit InvoiceLinesModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList itemOptions() const { return itemOptions_; }

    Q_INVOKABLE void setValue(int row, const QString &field, const QString &value);

    // The catalogue choices: free text, then every active item; signals only a changed list.
    void reloadOptions();
    // Replaces every line; an empty list gives one blank line.
    void setLines(const QList<tuvel::DocLine> &lines);
    // The lines as goods lines; with error, the first fault of the typed texts goes there.
    QList<tuvel::DocLine> lines(QString *error = nullptr) const;
    // The value of a line before VAT in the display form; empty when a number does not read.
    static QString total(const RowData &line);

    // The document's context, written by the form: the sales side, the partner, the date of the offer and
    // the rate of the document's currency (units for 1 EUR; 0 = euro).
    bool sale = true;
    qint64 partnerId = 0;
    QDate date;
    tuvel::Decimal fxRate;

signals:
    void optionsChanged();

protected:
    void carryOver(const RowData &last, RowData &next) const override { next.rate = last.rate; }

private:
    void fillFromItem(RowData &row, qint64 itemId) const;
    // The price and discount of the row's item for its quantity: the price list's break, else the catalogue's.
    void fillPrice(RowData &row, qint64 itemId, qint64 catalogueMicros) const;

    QVariantList itemOptions_;
};
