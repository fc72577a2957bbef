#pragma once

// What the source files of AppController share.

#include "app/appcontroller.h"
#include "core/money.h"

#include <QString>

namespace tuvel::appcontrol {

// A signed-in session without input for this long ends, when the company asks for it.
constexpr int IdleMs = 900000;
constexpr int IdleMinutes = IdleMs / 60000;

// The status bar's figures of the company's data on the day; throws DbError, or std::overflow_error for a
// turnover beyond what an amount holds.
CompanyFigures readCompanyFigures(const Database &db, const QDate &today);

// An amount of zero as the status bar shows it.
inline QString zeroText()
{
    return Money{}.toString();
}

} // namespace tuvel::appcontrol
