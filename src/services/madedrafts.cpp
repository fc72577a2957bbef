#include "madedrafts.h"

#include <algorithm>

namespace tuvel {

bool madeAsGiven(const Document &draft, const QList<MadeLine> &given)
{
    if (draft.lines.size() != given.size())
        return false;
    // The lines that name both accounts are matched first, so that a line of any bank takes what is left.
    QList<MadeLine> order = given;
    std::stable_sort(order.begin(), order.end(), [](const MadeLine &a, const MadeLine &b) {
        return (a.debit.isEmpty() || a.credit.isEmpty()) < (b.debit.isEmpty() || b.credit.isEmpty());
    });
    QList<bool> taken(draft.lines.size(), false);
    for (const MadeLine &want : order) {
        bool found = false;
        for (qsizetype i = 0; i < draft.lines.size() && !found; ++i) {
            const EntryLine &line = draft.lines.at(i);
            if (taken.at(i) || line.amount != want.amount || (!want.debit.isEmpty() && line.debit != want.debit)
                || (!want.credit.isEmpty() && line.credit != want.credit))
                continue;
            taken[i] = true;
            found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace tuvel
