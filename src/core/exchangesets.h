#pragma once

// The closed sets of the files for the authorities: the SAF-T header's kinds of enterprise and groups.
// Like every closed set's, their codes are defined once, in exchangesets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kind of enterprise in the SAF-T file's header (setting "saft.basis"), as the file writes it.
namespace saftbasis {
extern const QString Commercial;
extern const QString Budget;
extern const QString Bank;
extern const QString Insurance;

// The kind's title: "Търговско предприятие", …; any other text unchanged.
QString title(const QString &basis);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace saftbasis

// Whether the company is part of a group (setting "saft.group"), by the SAF-T header's codes: "5" for none.
namespace saftgroup {
extern const QString None;
extern const QString LocalHead;
extern const QString MultinationalHead;
extern const QString LocalMember;
extern const QString MultinationalMember;

// The code's title: "Не", "Централа на местна група", …; any other text unchanged.
QString title(const QString &group);
// Every code, in the order a form offers them.
const QStringList &all();
} // namespace saftgroup

} // namespace tuvel
