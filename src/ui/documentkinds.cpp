/*
 * Builds one lookup list of form traits from two sources: the rows of documentKinds() that have a
 * `window`, and four trade kinds written out here. documentKindTraits() searches that list, which
 * is filled on the first lookup and then kept. enteredKinds() goes past it to documentKinds()
 * itself, so the trade kinds do not appear in the window's choice. The DocKindsForQml getters
 * return key constants, so QML and C++ share one spelling.
 */
#include "ui/documentkinds.h"

#include "core/doctypes.h"

#include <QVariantMap>

namespace tuvel {

namespace {

// Needs a row whose `window` is set, as it is dereferenced here; table() passes only such rows.
// The cast assigns just the DocumentEntry part, and the lines after it fill the rest.
DocumentKindTraits entered(const DocumentKind &row)
{
    DocumentKindTraits traits;
    static_cast<DocumentEntry &>(traits) = *row.window;
    traits.kind = row.code;
    traits.typeCodes = row.windowTypes();
    traits.invoice = row.isInvoice();
    traits.sale = row.isSale();
    return traits;
}

// Trade documents: goods lines, never posted; the type is that of the invoice they lead to.
DocumentKindTraits trade(const QString &kind, const QString &typeCode, bool sale)
{
    DocumentKindTraits traits;
    traits.partnerRole = sale ? QStringLiteral("Клиент") : QStringLiteral("Доставчик");
    traits.kind = kind;
    traits.typeCodes = {typeCode};
    traits.sale = sale;
    return traits;
}

const QList<DocumentKindTraits> &table()
{
    // Filled once and not changed afterwards, which is what lets documentKindTraits() hand out
    // pointers into it.
    static const QList<DocumentKindTraits> list = [] {
        QList<DocumentKindTraits> rows;
        for (const DocumentKind &row : documentKinds()) {
            if (row.window)
                rows << entered(row);
        }
        rows << trade(tradekind::Quote, doctype::SalesInvoice, true)
             << trade(tradekind::Proforma, doctype::SalesInvoice, true)
             << trade(tradekind::SalesOrder, doctype::SalesInvoice, true)
             << trade(tradekind::PurchaseOrder, doctype::PurchaseInvoice, false);
        return rows;
    }();
    return list;
}

} // namespace

// The match is exact, case included. The pointer belongs to the static list: callers keep it
// without owning it.
const DocumentKindTraits *documentKindTraits(const QString &kind)
{
    for (const DocumentKindTraits &traits : table()) {
        if (traits.kind == kind)
            return &traits;
    }
    return nullptr;
}

QVariantList enteredKinds()
{
    QVariantList list;
    for (const DocumentKind &row : documentKinds()) {
        if (row.window)
            list << QVariantMap{{QStringLiteral("key"), row.code}, {QStringLiteral("label"), row.title}};
    }
    return list;
}

} // namespace tuvel

QString DocKindsForQml::sell()
{
    return tuvel::dockind::Sell;
}

QString DocKindsForQml::buy()
{
    return tuvel::dockind::Buy;
}

QString DocKindsForQml::vop()
{
    return tuvel::dockind::Vop;
}

QString DocKindsForQml::bank()
{
    return tuvel::dockind::Bank;
}

QString DocKindsForQml::cash()
{
    return tuvel::dockind::Cash;
}

QString DocKindsForQml::order()
{
    return tuvel::dockind::Order;
}

QString DocKindsForQml::quote()
{
    return tuvel::tradekind::Quote;
}

QString DocKindsForQml::proforma()
{
    return tuvel::tradekind::Proforma;
}

QString DocKindsForQml::salesOrder()
{
    return tuvel::tradekind::SalesOrder;
}

QString DocKindsForQml::purchaseOrder()
{
    return tuvel::tradekind::PurchaseOrder;
}
