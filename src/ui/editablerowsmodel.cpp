/*
 * Brackets each added or removed row with the begin and end calls that Qt views rely on, leaving
 * storage to appendRow() and eraseRow().
 */
#include "ui/editablerowsmodel.h"

int EditableRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

void EditableRowsModel::append()
{
    // The new index is count() before the append: with three rows, 3.
    beginInsertRows(QModelIndex(), count(), count());
    appendRow();
    endInsertRows();
    emit changed();
}

void EditableRowsModel::removeAt(int row)
{
    if (!hasRow(row) || count() == 1)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    eraseRow(row);
    endRemoveRows();
    rowsMoved();
    emit changed();
}

bool EditableRowsModel::hasCell(const QModelIndex &index, int role, int first, int last) const
{
    return index.isValid() && hasRow(index.row()) && role >= first && role <= last;
}
