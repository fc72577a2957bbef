#include "settlements.h"

#include "core/datetext.h"
#include "core/document.h"

// What an open item tells of itself: its reference, whether it is overpaid, its payment status.

namespace tuvel {

bool OpenItem::overpaid() const
{
    if (reversed)
        return false;
    return currency.isEmpty() ? paid > amount : fxPaid > fxAmount;
}

QString OpenItem::reference() const
{
    if (typeCode.isEmpty())
        return number;
    Document doc;
    doc.typeCode = typeCode;
    doc.number = number;
    return doc.reference();
}

QString paymentStatusText(const OpenItem &item, bool posted, bool storno)
{
    if (!posted)
        return QStringLiteral("Чернова");
    if (storno)
        return QStringLiteral("Сторно");
    if (item.reversed)
        return QStringLiteral("Сторнирана");
    const bool inCurrency = !item.currency.isEmpty();
    if (inCurrency) {
        const Money fxLeft = item.fxAmount - item.fxPaid;
        if (fxLeft.cents <= 0)
            return QStringLiteral("Платена");
        if (item.fxPaid.cents > 0)
            return QStringLiteral("Частично · остават %1 %2").arg(fxLeft.toString(), item.currency);
    } else if (item.paid > item.amount) {
        return QStringLiteral("Надплатена с %1").arg((item.paid - item.amount).toString());
    } else if (item.paid >= item.amount) {
        return QStringLiteral("Платена");
    }
    if (item.paid.cents > 0)
        return QStringLiteral("Частично · остават %1").arg((item.amount - item.paid).toString());
    if (!item.dueDate.isValid())
        return QStringLiteral("Неплатена");
    return QStringLiteral("Неплатена · до %1").arg(dateText(item.dueDate));
}

} // namespace tuvel
