#pragma once

// The columns each user hid in each view, kept in the company file.

#include "core/database.h"

#include <QString>
#include <QStringList>

namespace tuvel {

class ViewPrefs {
public:
    ViewPrefs(const Database &db, QString user);

    // The hidden column titles of the view (the key's parameter is ignored); empty on any failure.
    QStringList hidden(const QString &viewKey) const;
    // Stores the cleaned titles; an empty list shows every column again.
    OpResult setHidden(const QString &viewKey, const QStringList &titles) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
