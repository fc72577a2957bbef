#pragma once

// Price lists with quantity breaks and validity, the customers' lists and trade discounts, and the price offered
// for an item to a partner at a quantity on a date.

#include "core/database.h"
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tuvel {

struct PriceList {
    qint64 id = 0; // 0 or less: a new list
    QString name;
    QDate validFrom; // null: no start
    QDate validTo;   // null: no end
    bool active = true;
    int itemCount = 0; // filled by lists(): distinct items priced
};

struct PriceListItem {
    qint64 itemId = 0;
    QString item; // code · name
    Decimal minQty;
    Decimal price;
};

struct PriceOffer {
    Decimal price;    // 0 when the item has no price anywhere
    Decimal discount; // the partner's trade discount, percent
    QString source;   // "ценова листа „…“" or "каталог"
};

class PricingService {
public:
    PricingService(const Database &db, QString user);

    qint64 partnerList(qint64 partnerId) const;
    Decimal partnerDiscount(qint64 partnerId) const;
    // The largest quantity break the quantity reaches in the partner's active list valid on the date,
    // else the catalogue's sale price; the discount is never applied to the price.
    PriceOffer offer(qint64 partnerId, qint64 itemId, Decimal quantity, const QDate &date) const;

    OpResult saveList(const PriceList &list) const;
    // Price list id 0 or less clears the partner's list.
    OpResult setPartnerTerms(qint64 partnerId, qint64 priceListId, Decimal discount) const;
    // A zero price removes the break.
    OpResult setPrice(qint64 priceListId, qint64 itemId, Decimal minQty, Decimal price) const;

    // Every list with its item count, by name.
    QList<PriceList> lists() const;
    // The prices of a list by item name, then by quantity break.
    QList<PriceListItem> items(qint64 priceListId) const;

    // ---- The customers of a list

    // How many partners buy by the list.
    qint64 customersOf(qint64 priceListId) const;

private:
    const Database &db_;
    QString user_;
};

} // namespace tuvel
