#pragma once

// How the audit trail names the tables and fields that the capture records (core/audit.cpp `tables()`) and shows
// their values: amounts, prices, quantities, rates, flags and dates as the rest of the program shows them.

#include <QJsonValue>
#include <QString>

namespace tuvel::views::auditlabels {

// A JSON number truncated toward zero; out-of-range values stop at the ends of the range.
qint64 truncated(double value);
// The table's name in the trail ("Ценова листа"); the table's own name when it has no labels.
QString tableLabel(const QString &table);
// The field's label in the table, else the label the fields of that name share; the column itself when none has
// one ("…_cents" then reads "…, EUR").
QString fieldLabel(const QString &table, const QString &column);
// Whether the table has labels and its field a label of its own or a shared one.
bool labelled(const QString &table, const QString &column);
// The captured value of the field as the program shows it: "122,00" for a price, "20 %" for a rate, "да" for a
// flag, "01.01.2026" for a day, "(скрито)" for a masked value, "—" for none.
// A code of a closed set by its title ("Осчетоводен", "Граждански договор"), an empty text as "(празно)".
QString valueText(const QString &table, const QString &column, const QJsonValue &value);
// The text of a value that stands empty in a row the change keeps: "(празно)".
QString emptied();
// A row's key as the trail shows it: a month's "2026-10" as "10.2026"; any other key unchanged.
QString keyText(const QString &table, const QString &key);
// A setting's label in the trail ("Код на дейността (КИД)"); the key itself for one it does not know.
QString settingLabel(const QString &key);
// A setting's stored value as the program shows it: a switch's "да" or "не", a code of a closed set by its title
// ("STARTTLS (обикновено порт 587)"), else as valueText shows it.
QString settingValueText(const QString &key, const QJsonValue &value);

} // namespace tuvel::views::auditlabels
