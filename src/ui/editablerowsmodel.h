#pragma once

// The frame of a grid of lines that the user types: a list of rows of texts, never empty, with rows added at the
// end and removed anywhere but the last one left.

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <utility>

class EditableRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    virtual int count() const = 0;

    // Adds a blank row after the last one.
    Q_INVOKABLE void append();
    // Removes a row; the only row left stays.
    Q_INVOKABLE void removeAt(int row);

signals:
    // Any edit of the rows: a typed text, a row added or removed, every row replaced.
    void changed();

protected:
    bool hasRow(int row) const { return row >= 0 && row < count(); }
    // Whether the index stands on a row and the role lies in [first, last].
    bool hasCell(const QModelIndex &index, int role, int first, int last) const;

    virtual void appendRow() = 0;
    virtual void eraseRow(int row) = 0;
    // After the rows have been replaced or one removed, before `changed`.
    virtual void rowsMoved() {}
};

// The rows themselves, of one type; a new row copies what the grid carries over from the row above it.
template <typename Row>
class EditableRows : public EditableRowsModel {
public:
    using EditableRowsModel::EditableRowsModel;

    int count() const override { return int(rows_.size()); }

    // The rows as they stand become those that `unchanged` compares with.
    void markUnchanged() { marked_ = rows_; }
    bool unchanged() const { return rows_ == marked_; }

protected:
    // What a row added after `last` takes from it.
    virtual void carryOver(const Row &last, Row &next) const = 0;

    // Replaces every row; none gives one blank row.
    void replaceRows(QList<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        if (rows_.isEmpty())
            rows_.append(Row());
        endResetModel();
        rowsMoved();
        emit changed();
    }

    QList<Row> rows_;

private:
    void appendRow() override
    {
        Row row;
        if (!rows_.isEmpty())
            carryOver(rows_.constLast(), row);
        rows_.append(row);
    }
    void eraseRow(int row) override { rows_.removeAt(row); }

    QList<Row> marked_;
};
