#pragma once

// What the source files of AppController share.

#include "core/money.h"

#include <QString>

class QEvent;

namespace tuvel::appcontrol {

// Input that a window must not take while a message is being sent or a backup restored (it is dropped, not kept
// for later).
bool inputWhileSending(QEvent *event);

// A signed-in session without input for this long ends, when the company asks for it.
constexpr int IdleMs = 900000;
constexpr int IdleMinutes = IdleMs / 60000;

// An amount of zero as the status bar shows it.
inline QString zeroText()
{
    return Money{}.toString();
}

} // namespace tuvel::appcontrol
