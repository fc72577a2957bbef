// A partner account whose items in a currency were revalued as of a day holds them at the revaluation's rate on that
// day: an invoice or note in that currency on the account dated by that day, posted after the revaluation, waits until
// the revaluation is reversed, unless it stands at the revaluation's rate.

#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/currencies.h"
#include "services/postingeffects.h"
#include "services/settlements.h"

namespace tuvel {

namespace {

// The invoices and notes that stand as an item of the partner or change one.
bool partnerDocument(const QString &typeCode)
{
    for (const QString *code : {&doctype::SalesInvoice, &doctype::DebitNote, &doctype::CreditNote,
                                &doctype::PurchaseInvoice, &doctype::ReceivedDebitNote, &doctype::ReceivedCreditNote}) {
        if (typeCode == *code)
            return true;
    }
    return false;
}

// Whether the revaluation revalued an item in the currency standing on the account.
bool revaluedOn(const Database &db, qint64 revaluation, const QString &account, const QString &currency)
{
    const SettlementService settlements{db};
    QList<OpenItem> items;
    db.each(QStringLiteral("SELECT DISTINCT item_key FROM fx_revaluations WHERE document_id = ? ORDER BY 1"),
            {revaluation}, [&](const SqlRow &q) {
                std::optional<OpenItem> item = settlements.item(q.text(0));
                if (item && item->currency == currency)
                    items << std::move(*item);
            });
    if (items.isEmpty())
        return false;
    const QHash<QString, QString> accounts = settlements.accountsOf(items);
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        if (it.value() == account)
            return true;
    }
    return false;
}

QString invoicedUnderRevaluation(const PostingContext &context, const Document &doc)
{
    return CurrencyService{context.database}.revaluedPartyProblem(doc);
}

} // namespace

QString CurrencyService::revaluedPartyProblem(const Document &doc) const
{
    if (!doc.extras.inCurrency() || doc.stornoOf > 0 || !partnerDocument(doc.typeCode))
        return {};
    const bool sale = kindHas(doc.kind, &DocumentKind::isSale);
    const QString account =
        SettlementService::partnerAccountOf(doc.lines, sale ? SettlementSide::Receivable : SettlementSide::Payable);
    const QString &currency = doc.extras.currency;
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date FROM documents d WHERE d.status = ? "
                       "AND d.doc_date >= ? AND d.type_code = ? AND d.storno_of IS NULL AND d.id IN (SELECT document_id "
                       "FROM fx_revaluation_documents WHERE take_back = 0) AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC"),
        {docstatus::Posted, isoDate(doc.date), doctype::Memorial});
    while (q.next()) {
        const QDate day = fromIsoDate(q.value(3).toString());
        // At the revaluation's rate the document stands where the revaluation would have put it.
        if (const std::optional<CurrencyRate> at = rate(currency, day); at && at->rate == doc.extras.fxRate)
            continue;
        if (!revaluedOn(db_, q.value(0).toLongLong(), account, currency))
            continue;
        Document revaluation;
        revaluation.typeCode = q.value(1).toString();
        revaluation.number = q.value(2).toString();
        const bool invoice = doc.typeCode == doctype::SalesInvoice || doc.typeCode == doctype::PurchaseInvoice;
        const QString what = invoice ? QStringLiteral("фактурата") : QStringLiteral("известието");
        const QString name =
            db_.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {account}).toString();
        return QStringLiteral("Сметка %1 „%2“ е преоценена към %3 с %4, която не отчита %5 от %6. Сторнирайте първо "
                              "преоценката, %7 и преоценете отново.")
            .arg(account, name, dateText(day), revaluation.reference(),
                 QStringLiteral("%1 в %2").arg(what, currency), dateText(doc.date),
                 QStringLiteral("осчетоводете ") + what);
    }
    return {};
}

extern const PostingEffect revaluedPartyEffect;
const PostingEffect revaluedPartyEffect{.check = &invoicedUnderRevaluation};

} // namespace tuvel
