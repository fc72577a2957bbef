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
    // The four settings of the regime in one statement: every document saved or posted reads them.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT MAX(CASE WHEN key = 'vat.cash_from' THEN value END), MAX(CASE WHEN key = 'vat.cash_until' THEN value "
        "END), MAX(CASE WHEN key = 'vat.deferred_output' THEN value END), MAX(CASE WHEN key = 'vat.deferred_input' "
        "THEN value END) FROM settings WHERE key IN ('vat.cash_from', 'vat.cash_until', 'vat.deferred_output', "
        "'vat.deferred_input')"));
    CashVatRegime r;
    if (q.next()) {
        r.from = fromIsoDate(q.value(0).toString());
        r.until = fromIsoDate(q.value(1).toString());
        r.deferredOutput = q.value(2).toString();
        r.deferredInput = q.value(3).toString();
    }
    q.finish();
    if (r.deferredOutput.isEmpty())
        r.deferredOutput = QStringLiteral("4539");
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
