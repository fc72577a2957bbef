#include "cashvat.h"

#include "core/document.h"
#include "chart.h"
#include "settingvalues.h"

namespace tuvel {

bool CashVatRegime::covers(const QDate &date) const
{
    return from.isValid() && from <= date && (!until.isValid() || date <= until);
}

CashVatRegime CashVatService::regime() const
{
    CashVatRegime r;
    r.from = fromIsoDate(setting(db, QStringLiteral("vat.cash_from")));
    r.until = fromIsoDate(setting(db, QStringLiteral("vat.cash_until")));
    r.deferredOutput = setting(db, QStringLiteral("vat.deferred_output"));
    if (r.deferredOutput.isEmpty())
        r.deferredOutput = QStringLiteral("4539");
    r.deferredInput = setting(db, QStringLiteral("vat.deferred_input"));
    if (r.deferredInput.isEmpty())
        r.deferredInput = QStringLiteral("4538");
    return r;
}

OpResult CashVatService::ensureAccounts() const
{
    const CashVatRegime r = regime();
    const std::pair<QString, QString> accounts[] = {
        {r.deferredOutput, QStringLiteral("ДДС по продажби при касова отчетност")},
        {r.deferredInput, QStringLiteral("ДДС по покупки при касова отчетност")},
    };
    for (const auto &[code, name] : accounts) {
        if (accountExists(db, code, false))
            continue;
        const OpResult added = ChartService{db, user}.save(
            AccountInput{code, name, QStringLiteral("active_passive"), {}, {}, true}, true);
        if (!added.ok())
            return added;
    }
    return {};
}

} // namespace tuvel
