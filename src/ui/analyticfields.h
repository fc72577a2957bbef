#pragma once

// The analytic features of one journal line as the entry forms hold them: a map from feature key
// ("quantity", "unit", "currency", "fxRate", "item", "employee", "partner", "dim:<id>") to the text typed or picked.

#include "core/document.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace tuvel {
class Database;
}

namespace analyticfields {

using Values = QHash<QString, QString>;

// {"value": value, "text": text}: one choice of a drop-down.
QVariantMap option(const QString &value, const QString &text);

// Writes the features into the line; its accounts, amount, note, partner and currency amount stay.
void toLine(const Values &values, tuvel::EntryLine &line);
// The features of the line; never "partner".
Values fromLine(const tuvel::EntryLine &line);
// Fills what follows from the feature just set (the unit of an item, the latest rate of a currency);
// true when it changed the values. Throws DbError.
bool complete(const tuvel::Database &db, const QString &key, Values &values);
// The features ("employee") an account not yet in the chart is opened with, and whether each is required: the
// account the save of the form opens (422 of the expense reports), by code.
using Planned = QHash<QString, QHash<QString, bool>>;

// The editing fields of the features kept on the accounts, in the order of all features; appends one piece per
// field to the signature. An account of `planned` has its planned features. Throws DbError.
QVariantList build(const tuvel::Database &db, const QStringList &accounts, const Values &values, bool withPartner,
                   const QVariantList &partnerOptions, QString &signature, const Planned &planned = {});

} // namespace analyticfields
