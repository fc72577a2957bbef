#pragma once

// The analytic features of one journal line as the entry forms hold them: a map from feature key
// ("quantity", "unit", "currency", "fxRate", "item", "employee", "partner", "dim:<id>") to the text typed or picked,
// and "fxRateProposed", the rate last proposed, by which a rate still as proposed follows the document's day.

#include "core/document.h"

#include <QDate>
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
// Fills what follows from the feature just set (the unit of an item, the rate of a currency in force on the
// document's day); true when it changed the values. Throws DbError.
bool complete(const tuvel::Database &db, const QString &key, Values &values, const QDate &day);
// Proposes the rate of the currency in force on the day, unless a rate was typed or loaded with the line: none
// where the currency has no rate on or before the day. True when it changed the values. Throws DbError.
bool proposeRate(const tuvel::Database &db, Values &values, const QDate &day);
// Marks the line's rate as proposed where it is the currency's rate in force on the day, as it was when proposed: it
// then follows the day and the currency like a rate just proposed; any other rate stays as typed. Throws DbError.
void markProposed(const tuvel::Database &db, Values &values, const QDate &day);
// The features ("employee") an account not yet in the chart is opened with, and whether each is required: the
// account the save of the form opens (422 of the expense reports), by code.
using Planned = QHash<QString, QHash<QString, bool>>;

// The editing fields of the features kept on the accounts, in the order of all features; appends one piece per
// field to the signature. An account of `planned` has its planned features. Throws DbError.
QVariantList build(const tuvel::Database &db, const QStringList &accounts, const Values &values, bool withPartner,
                   const QVariantList &partnerOptions, QString &signature, const Planned &planned = {});

} // namespace analyticfields
