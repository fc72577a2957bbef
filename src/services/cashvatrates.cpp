#include "cashvatrates.h"

namespace tuvel {

qint64 ChargedShare::next(qint64 amount)
{
    done += amount;
    const qint64 share = charged == whole ? done : whole == 0 ? 0 : mulDivRound(done, charged, whole);
    const qint64 result = share - doneShare;
    doneShare = share;
    return result;
}

} // namespace tuvel
