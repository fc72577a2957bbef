/*
 * Gathers the descriptors returned by the domains' own functions into one list that the rest of
 * the views layer reads. A new domain takes part only once its function is called in this list and
 * its header is included above. The list is built once and then shared by its readers.
 */
#include "views/domains.h"

#include "views/analysisviews.h"
#include "views/annualtaxview.h"
#include "views/assetviews.h"
#include "views/assistantviews.h"
#include "views/attachmentviews.h"
#include "views/bankviews.h"
#include "views/closingviews.h"
#include "views/correctionviews.h"
#include "views/currencyviews.h"
#include "views/declarationsplitviews.h"
#include "views/declarationviews.h"
#include "views/exchangeviews.h"
#include "views/fileviews.h"
#include "views/help.h"
#include "views/integrityviews.h"
#include "views/ledgeractions.h"
#include "views/loanviews.h"
#include "views/mailviews.h"
#include "views/nomenclatureviews.h"
#include "views/payrollviews.h"
#include "views/productionviews.h"
#include "views/projectviews.h"
#include "views/reportviews.h"
#include "views/saftviews.h"
#include "views/salesviews.h"
#include "views/securityviews.h"
#include "views/statementviews.h"
#include "views/stockviews.h"
#include "views/taxviews.h"
#include "views/templateviews.h"
#include "views/tradeviews.h"
#include "views/vatviews.h"

namespace tuvel::views {

// The static is filled on the first call, and C++ guarantees that this happens once even if
// threads arrive together. A descriptor holds its verbs as a span and its names as plain pointers,
// so what they point to must live as long as the program.
const QList<Domain> &domains()
{
    // One line per domain.
    static const QList<Domain> table = {
        helpDomain(),
        fileDomain(),
        securityDomain(),
        saftDomain(),
        exchangeDomain(),
        nomenclatureDomain(),
        vatDomain(),
        assetDomain(),
        stockDomain(),
        productionDomain(),
        reportDomain(),
        analysisDomain(),
        currencyDomain(),
        mailDomain(),
        salesDomain(),
        accountableDomain(),
        bankDomain(),
        taxDomain(),
        closingDomain(),
        statementDomain(),
        payrollDomain(),
        loanDomain(),
        projectDomain(),
        declarationSplitDomain(),
        annualTaxDomain(),
        attachmentDomain(),
        declarationDomain(),
        correctionDomain(),
        assistantDomain(),
        ledgerDomain(),
        tradeDomain(),
        templateDomain(),
        integrityDomain(),
    };
    // The reference stays valid until the program ends, so callers need no copy.
    return table;
}

} // namespace tuvel::views
