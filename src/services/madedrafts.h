#pragma once

// The drafts a service makes from a record of its own (a loan's drawdown or instalment, a month of the deferrals, an
// accrual and its reverse entry, a month's depreciation and an asset's event) post only as the record gives them: a
// draft the user changed since in „Операции“ would leave the record and the books apart.

#include "core/document.h"
#include "core/money.h"

#include <QList>
#include <QString>

namespace tuvel {

// A journal line the record gives its draft; an empty code stands for any account (the bank account or the till a
// payment goes through, which the draft may name anew).
struct MadeLine {
    QString debit;
    QString credit;
    Money amount;
};

// Whether the draft's journal lines are the ones given, in any order: as many, each of its amount and accounts.
bool madeAsGiven(const Document &draft, const QList<MadeLine> &given);

} // namespace tuvel
