#include "views/registry.h"

#include "views/analysisviews.h"
#include "views/annualtaxview.h"
#include "views/assistantviews.h"
#include "views/assetviews.h"
#include "views/attachmentviews.h"
#include "views/bankviews.h"
#include "views/closingviews.h"
#include "views/correctionviews.h"
#include "views/currencyviews.h"
#include "views/declarationsplitviews.h"
#include "views/declarationviews.h"
#include "views/fileviews.h"
#include "views/help.h"
#include "views/loanviews.h"
#include "views/hrviews.h"
#include "views/nomenclatureviews.h"
#include "views/vatviews.h"
#include "views/stockviews.h"
#include "views/productionviews.h"
#include "views/projectviews.h"
#include "views/reportmail.h"
#include "views/reportviews.h"
#include "views/salesviews.h"
#include "views/taxviews.h"
#include "views/statementviews.h"

namespace tuvel::views {

namespace {

// The domain that builds the key's view, or null. Several domains may share a tab group; the first one with a
// builder for the view takes it; a key no domain builds belongs to the first domain of its group.
const ViewGroup *groupOf(const keys::ViewKey &key)
{
    const ViewGroup *first = nullptr;
    for (const ViewGroup &g : viewGroups()) {
        if (key.group != QLatin1String(g.group))
            continue;
        if (g.builder(key))
            return &g;
        if (!first)
            first = &g;
    }
    return first;
}

} // namespace

const QList<ViewGroup> &viewGroups()
{
    // One line per domain.
    static const QList<ViewGroup> groups = {
        helpViews(),
        fileViews(),
        nomenclatureViews(),
        vatViews(),
        assetViews(),
        stockViews(),
        productionViews(),
        reportViews(),
        analysisViews(),
        currencyReportViews(),
        scheduleViews(),
        salesViews(),
        buyViews(),
        accountableViews(),
        bankViews(),
        taxViews(),
        closingViews(),
        statementViews(),
        payrollViews(),
        loanViews(),
        deferralViews(),
        projectViews(),
        declarationContractViews(),
        annualTaxViews(),
        attachmentViews(),
        declarationViews(),
        correctionViews(),
        monthEndViews(),
        anomalyViews(),
        docRuleViews(),
        assistantFileViews(),
    };
    return groups;
}

QStringList viewKeys()
{
    QStringList keys;
    for (const ViewGroup &group : viewGroups()) {
        if (!group.names)
            continue;
        for (const QString &name : group.names())
            keys.append(QLatin1String(group.group) + QLatin1Char('.') + name);
    }
    return keys;
}

Builder builderFor(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    const ViewGroup *group = groupOf(parts);
    return group ? group->builder(parts) : Builder();
}

bool heavyView(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    if (parts.group.isEmpty())
        return false;
    const ViewGroup *group = groupOf(parts);
    return group && group->heavy && group->builder(parts) && group->heavy(parts);
}

QString viewRight(const QString &key)
{
    const keys::ViewKey parts = keys::viewKey(key);
    if (parts.group.isEmpty())
        return {};
    const ViewGroup *group = groupOf(parts);
    if (group && group->right)
        return group->right(parts);
    return parts.group + QStringLiteral(".view");
}

} // namespace tuvel::views
