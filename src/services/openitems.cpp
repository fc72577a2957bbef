#include "settlements.h"

#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"

// What an open item tells of itself: its reference, whether it is overpaid, its payment status; and the item
// lists made from a whole read.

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
        return docstatus::title(docstatus::Draft);
    if (storno)
        return QStringLiteral("Сторно");
    if (item.reversed)
        return item.credited ? QStringLiteral("Кредитирана изцяло") : QStringLiteral("Сторнирана");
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

QHash<qint64, OpenItem> SettlementService::invoiceItems() const
{
    QHash<qint64, OpenItem> result;
    for (OpenItem &item : load(std::nullopt, QString())) {
        if (item.docId != 0)
            result.insert(item.docId, std::move(item));
    }
    return result;
}

QList<OpenItem> SettlementService::items(SettlementSide side, bool openOnly, const QDate &asOf) const
{
    QList<OpenItem> all = load(side, QString(), asOf);
    return openOnly ? unsettled(std::move(all)) : all;
}

QList<OpenItem> SettlementService::unsettled(QList<OpenItem> all)
{
    QList<OpenItem> open;
    for (OpenItem &item : all) {
        if (item.reversed)
            continue;
        const bool settled = item.currency.isEmpty() ? item.paid == item.amount : item.fxPaid == item.fxAmount;
        if (!settled)
            open.append(std::move(item));
    }
    return open;
}

SettlementSide SettlementService::sideOfAccount(const QString &accountCode)
{
    return accountCode.startsWith(QLatin1String("41")) ? SettlementSide::Receivable : SettlementSide::Payable;
}

} // namespace tuvel
