#pragma once

// The lines of a document entered as several journal lines, as the user typed them.

#include "core/document.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LineGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by DocumentForm")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString total READ total NOTIFY changed)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QVariantList currentFields READ currentFields NOTIFY currentFieldsChanged)

public:
    struct RowData {
        QString debit;
        QString credit;
        QString amount;
        QString note;
        QString partner;
        QHash<QString, QString> features;
    };

    enum Role {
        DebitRole = Qt::UserRole + 1,
        CreditRole,
        AmountRole,
        NoteRole,
        PartnerRole,
    };

    explicit LineGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    // The sum of the amounts that read as money, in the display form.
    QString total() const;
    int current() const { return current_; }
    void setCurrent(int row);
    QVariantList currentFields() const { return currentFields_; }

    Q_INVOKABLE void setValue(int row, const QString &field, const QString &value);
    Q_INVOKABLE void setFeature(const QString &key, const QString &value);
    Q_INVOKABLE void append();
    Q_INVOKABLE void removeAt(int row);

    // Replaces every line; an empty list gives one blank line.
    void setLines(const QList<tuvel::EntryLine> &lines);
    // The lines as journal lines; with error, the first fault of the lines goes there.
    QList<tuvel::EntryLine> lines(QString *error = nullptr) const;

    // A copy of the form's partner choices, offered in the partner field of a line.
    QVariantList partnerOptions;

signals:
    void changed();
    void currentChanged();
    void currentFieldsChanged();

private:
    void updateFields(bool force);

    QList<RowData> rows_;
    int current_ = -1;
    QVariantList currentFields_;
    QString fieldsSignature_;
};
