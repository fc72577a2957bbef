#include "views/actions.h"

#include "core/access.h"
#include "core/database.h"
#include "views/assetviews.h"
#include "views/assistantviews.h"
#include "views/attachmentviews.h"
#include "views/bankviews.h"
#include "views/closingviews.h"
#include "views/correctionviews.h"
#include "views/declarationsplitviews.h"
#include "views/declarationviews.h"
#include "views/fileviews.h"
#include "views/hrviews.h"
#include "views/integrityviews.h"
#include "views/ledgeractions.h"
#include "views/loanviews.h"
#include "views/nomenclatureviews.h"
#include "views/securityviews.h"
#include "views/vatviews.h"
#include "views/stockviews.h"
#include "views/productionviews.h"
#include "views/projectviews.h"
#include "views/salesviews.h"
#include "views/taxviews.h"
#include "views/templateviews.h"
#include "views/statementviews.h"
#include "views/tradeviews.h"

namespace tuvel::views {

const QList<Verb> &verbTable()
{
    // One line per domain. A verb must come before every shorter verb that its keys begin with ("delete:role:"
    // before "delete:"); the test of the table holds it. The stand-ins come last.
    static const QList<Verb> table = [] {
        QList<Verb> all;
        for (const Verbs domain : {
                 fileVerbs(),
                 securityVerbs(),
                 nomenclatureVerbs(),
                 ledgerVerbs(),
                 vatVerbs(),
                 assetVerbs(),
                 stockVerbs(),
                 productionVerbs(),
                 salesVerbs(),
                 bankVerbs(),
                 taxVerbs(),
                 closingVerbs(),
                 statementVerbs(),
                 payrollVerbs(),
                 tradeVerbs(),
                 loanVerbs(),
                 projectVerbs(),
                 templateVerbs(),
                 attachmentVerbs(),
                 integrityVerbs(),
                 monthEndVerbs(),
                 assistantVerbs(),
                 declarationContractVerbs(),
                 declarationVerbs(),
             }) {
            for (const Verb &verb : domain)
                all.append(verb);
        }
        return all;
    }();
    return table;
}

QString runAction(const Context &context, const QString &key, bool *ok)
{
    const QList<Verb> &table = verbTable();
    return runAction(Verbs(table.constData(), size_t(table.size())), context, key, ok);
}

QString runAction(Verbs verbs, const Context &context, const QString &key, bool *ok)
{
    *ok = false;
    for (const Verb &verb : verbs) {
        if (!verb.matches(key))
            continue;
        if (!verb.run)
            break;
        try {
            if (verb.right) {
                const QString refusal = access::denied(context.db, context.user, QString::fromLatin1(verb.right));
                if (!refusal.isEmpty())
                    return refusal;
            }
            return verb.run(context, key, ok);
        } catch (const DbError &e) {
            // A failed read after the operation (or a storage failure) is told like a refusal.
            *ok = false;
            return e.message;
        }
    }
    return QStringLiteral("Непознато действие.");
}

} // namespace tuvel::views
