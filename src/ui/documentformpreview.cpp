/*
 * Turns the form's fields into the input for the document service and works out from it what the
 * user sees before saving: entry lines, totals, ledger columns, open items, a cash warning and the
 * next number. input() changes no field and reports no error, so it serves half-typed forms here
 * and save() alike. updatePreview() clears its results, refills them from the database and ends
 * with previewChanged; trade documents branch off to updateTradePreview(), which needs the goods
 * lines alone. The open items gathered here are state that input() and pickSettlement() read
 * later, so a preview has to run before an item can be picked and saved.
 */
#include "ui/documentform.h"

#include "core/database.h"
#include "core/datetext.h"
#include "core/documentrepository.h"
#include "core/invoicelines.h"
#include "services/cashaccounts.h"
#include "services/currencies.h"
#include "services/receivables.h"
#include "services/settlements.h"
#include "services/trade.h"
#include "services/vat.h"
#include "ui/analyticfields.h"
#include "ui/documentform_p.h"
#include "ui/documentkinds.h"
#include "ui/session.h"

#include <algorithm>

using namespace tuvel;
using namespace tuvel::documentformparts;
using analyticfields::option;

// Input, preview and save.

namespace {

// The settlement rows of a loaded document on the lines as they stand now: each row goes with its own line,
// renumbered where lines before it were removed, as the files of the lines do; the rows of a removed line go with
// it.
QList<SettlementInput> followLines(const QList<SettlementInput> &kept, const QList<int> &sources)
{
    QList<SettlementInput> rows;
    for (const SettlementInput &row : kept) {
        const qint32 lineNo = followedLine(sources, row.lineNo);
        if (lineNo < 1)
            continue;
        rows << row;
        rows.last().lineNo = lineNo;
    }
    return rows;
}

// "колона 20", "колони 11 и 12", "колони 9, 10 и 11".
QString columnsText(QList<int> columns)
{
    // unique() drops equal neighbours, so the sort has to come first: 11, 9, 10, 9 becomes 9, 10,
    // 11.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    QStringList numbers;
    for (const int c : std::as_const(columns))
        numbers << QString::number(c);
    if (numbers.size() == 1)
        return QStringLiteral("колона ") + numbers.first();
    // takeLast() needs a non-empty list; ledgerColumns() checks its lists before it calls here.
    const QString last = numbers.takeLast();
    return QStringLiteral("колони %1 и %2").arg(numbers.join(QStringLiteral(", ")), last);
}

// The ledgers and columns of the deals: "Дневник за продажбите, колона 20"; both ledgers, as a reverse charge
// takes them, "Продажби, колони 13 и 15 · покупки, колони 10 и 11". Empty without a column.
QString ledgerColumns(const QList<VatDeal> &deals)
{
    QList<int> sale;
    QList<int> purchase;
    for (const VatDeal &d : deals) {
        // A column of zero or below means the deal has none there. Repeats from several deals are
        // left to columnsText() to remove.
        for (const int c : {d.saleBase, d.saleVat})
            if (c > 0)
                sale << c;
        for (const int c : {d.purchaseBase, d.purchaseVat})
            if (c > 0)
                purchase << c;
    }
    if (!sale.isEmpty() && !purchase.isEmpty())
        return QStringLiteral("Продажби, %1 · покупки, %2").arg(columnsText(sale), columnsText(purchase));
    if (!sale.isEmpty())
        return QStringLiteral("Дневник за продажбите, ") + columnsText(sale);
    if (!purchase.isEmpty())
        return QStringLiteral("Дневник за покупките, ") + columnsText(purchase);
    return {};
}

} // namespace

// Text that cannot be read becomes zero, an invalid date or a default here, without a message.
// save() therefore checks the raw texts itself before it trusts the result.
DocumentInput DocumentForm::input() const
{
    DocumentInput in;
    in.id = editId_;
    in.typeCode = typeCode();
    in.date = fromDateText(date_);
    in.number = number_;
    in.rangeId = idOf(rangeId_);
    in.basis = basis_;
    if (isInvoice()) {
        in.deal = deal_;
        in.partnerId = partnerId_;
        if (in.date.isValid()) {
            const Database *db = formsession::database();
            // The partner's own term needs the database; without one the due date is 30 days on,
            // so 1 March gives 31 March.
            in.dueDate = db ? ReceivablesService{*db, formsession::userName()}.dueDate(partnerId_, in.date)
                            : in.date.addDays(30);
        }
        in.posting.account = account_;
        in.posting.base = Money::parse(base_).value_or(Money{});
        // Decimal counts in millionths, so 20'000'000 is a rate of 20. It stands in for text that
        // does not parse; a typed 0 parses and stays zero.
        in.posting.vatRate = Decimal::parse(rate_).value_or(Decimal{20'000'000});
        in.extras.currency = currency_;
        // An empty currency means euro, as pickCurrency() stores it, and any rate text left in the
        // field is then ignored.
        in.extras.fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
        if (byLines_) {
            // Problems in the lines are not asked for here; save() calls lines() again with a
            // place for the message.
            in.lines = invoiceLines_->lines();
            in.extras.taxEventDate = fromDateText(taxEventDate_);
            in.extras.paymentMethod = paymentMethod_;
            in.extras.vatBasis = vatBasis_.trimmed();
        }
        if (traits_->sale)
            in.extras.composer = formsession::userName();
    } else {
        in.partnerId = idOf(analyticValues_.value(QStringLiteral("partner")));
        // The debit side is looked up first, so a transfer between two money accounts is named
        // after the one that receives.
        const QString name = moneyAccountNames_.contains(debit_) ? moneyAccountNames_.value(debit_)
                                                                 : moneyAccountNames_.value(credit_);
        // A bank or cash document names the money account it moves.
        in.partnerLabel =
            traits_->creditFunds == DocumentKindTraits::Funds::None || name.isEmpty() ? traits_->partnerLabel : name;
        in.posting.debit = debit_;
        in.posting.credit = credit_;
        in.posting.amount = Money::parse(amount_).value_or(Money{});
        in.posting.note = basis_;
        if (multi_)
            in.lineSources = grid_->lineSources();
        // Rows kept by load() win over the single settlement field, which cannot express them.
        // They are matched through lineSources, so that has to be filled just before.
        if (multi_ && !keptSettlements_.isEmpty())
            in.settlements = followLines(keptSettlements_, in.lineSources);
        else if (!settleKey_.isEmpty() && !settleOptions_.isEmpty()) {
            // The single field settles with the whole amount of the document, on its one line.
            SettlementInput settlement;
            settlement.lineNo = 1;
            settlement.key = settleKey_;
            settlement.amount = in.posting.amount;
            // The day a loaded row's money moved stays with its item, no later than the document's date.
            if (settleKey_ == loadedSettlement_.key && loadedSettlement_.paidOn.isValid())
                settlement.paidOn = in.date.isValid() ? std::min(loadedSettlement_.paidOn, in.date)
                                                      : loadedSettlement_.paidOn;
            in.settlements << settlement;
            // The item's partner replaces the one from the analytic fields, so that the document
            // and the item it settles name the same partner.
            for (const QVariant &o : settleOptions_) {
                const QVariantMap item = o.toMap();
                if (item.value(QStringLiteral("value")).toString() == settleKey_)
                    in.partnerId = item.value(QStringLiteral("partnerId")).toLongLong();
            }
        }
    }
    // In the grid each line carries its own analytic values, so the common line is left empty.
    if (!multi_)
        analyticfields::toLine(analyticValues_, in.line);
    return in;
}

void DocumentForm::updateTradePreview()
{
    QList<DocLine> lines = invoiceLines_->lines();
    const LineTotals totals = computeLines(lines, Decimal{});
    lines_.clear();
    settleOptions_.clear();
    warning_.clear();
    ledgerHint_.clear();
    tradeBase_ = totals.base.toString();
    tradeVat_ = totals.vat.toString();
    total_ = (totals.base + totals.vat).toString();
    // The signature goes together with the fields: were it kept, a later updatePreview() for the
    // same accounts could find it unchanged and leave the fields empty.
    if (!analytics_.isEmpty()) {
        analytics_.clear();
        analyticsSignature_.clear();
        emit analyticsChanged();
    }
    invoiceLines_->date = fromDateText(date_);
    invoiceLines_->partnerId = partnerId_;
    emit previewChanged();
}

void DocumentForm::updatePreview()
{
    if (isTrade()) {
        updateTradePreview();
        return;
    }
    // Set ahead of the database check, so the goods lines know the day, partner and rate even when
    // the preview stops early.
    invoiceLines_->date = fromDateText(date_);
    invoiceLines_->partnerId = partnerId_;
    invoiceLines_->fxRate = currency_.isEmpty() ? Decimal{} : Decimal::parse(fxRate_).value_or(Decimal{});
    // Cleared before anything can fail, so that a closed database or a DbError leaves no lines,
    // items, warning or number from an earlier state on show.
    lines_.clear();
    settleOptions_.clear();
    warning_.clear();
    ledgerHint_.clear();
    fxTotal_.clear();
    total_ = Money{}.toString();
    nextNumber_ = 0;
    const Database *db = formsession::database();
    if (!db) {
        emit previewChanged();
        return;
    }
    try {
        QList<EntryLine> entries;
        Money sum;
        Money fxSum;
        // Grid lines are already complete entries: they are summed as they stand, without asking
        // the service and without a ledger hint.
        if (multi_) {
            entries = grid_->lines();
            for (const EntryLine &l : std::as_const(entries))
                sum += l.amount;
        } else {
            QStringList dealCodes;
            // The open items were cleared above, so input() adds no settlement here and the
            // preview shows the entry by itself.
            const PostingResult preview = documentService(*db).preview(input(), &dealCodes);
            // A refused entry shows no lines, only the total the service reports.
            if (preview.error.isEmpty())
                entries = preview.lines;
            if (isInvoice()) {
                const VatService vat{*db, formsession::userName()};
                QList<VatDeal> deals;
                for (const QString &code : std::as_const(dealCodes)) {
                    if (const std::optional<VatDeal> d = vat.deal(code))
                        deals << *d;
                }
                ledgerHint_ = ledgerColumns(deals);
            }
            sum = preview.total;
            fxSum = preview.fxTotal;
        }
        QStringList accounts;
        for (const EntryLine &l : std::as_const(entries)) {
            lines_ << QVariantMap{{QStringLiteral("note"), l.note},
                                  {QStringLiteral("amount"), l.amount.toString()},
                                  {QStringLiteral("debit"), l.debit},
                                  {QStringLiteral("credit"), l.credit},
                                  {QStringLiteral("debitName"), accountNames_.value(l.debit)},
                                  {QStringLiteral("creditName"), accountNames_.value(l.credit)}};
            // The common analytic fields follow the accounts of a single entry; with the grid the
            // list stays empty.
            if (!multi_)
                accounts << l.debit << l.credit;
        }
        total_ = sum.toString();
        if (fxSum.cents != 0)
            fxTotal_ = fxSum.toString() + QLatin1Char(' ') + currency_;

        QString signature = kind_;
        const QVariantList fields =
            analyticfields::build(*db, accounts, analyticValues_, !isInvoice(), partnerOptions_, signature,
                                  plannedFeatures());
        // An unchanged signature leaves the fields and their listeners alone. Code that changes
        // analytic values from outside clears analyticsSignature_ to force a rebuild at the next
        // preview.
        if (signature != analyticsSignature_) {
            analyticsSignature_ = signature;
            analytics_ = fields;
            emit analyticsChanged();
        }

        if (!isInvoice() && !multi_) {
            // A line the other way gives back what a partner overpaid on an item.
            std::optional<SettlementSide> side;
            bool back = false;
            // Debit 501, credit 411 is money from a customer, so back is false; debit 411, credit
            // 501 returns it, so back is true. Accounts in 41 are tested first, so an entry of
            // debit 401 and credit 411 lists receivables.
            if (credit_.startsWith(QLatin1String("41")) || debit_.startsWith(QLatin1String("41"))) {
                side = SettlementSide::Receivable;
                back = !credit_.startsWith(QLatin1String("41"));
            } else if (debit_.startsWith(QLatin1String("40")) || credit_.startsWith(QLatin1String("40"))) {
                side = SettlementSide::Payable;
                back = !debit_.startsWith(QLatin1String("40"));
            }
            if (side) {
                // The empty key stands for no link; pickSettlement() then leaves amount and basis
                // as they are.
                settleOptions_ << option(QString(), QStringLiteral("Без връзка с фактура"));
                for (const OpenItem &item : SettlementService{*db}.items(*side, true)) {
                    // Items in a foreign currency are not offered, and overpaid ones appear just
                    // for an entry that gives money back.
                    if (!item.currency.isEmpty() || item.overpaid() != back)
                        continue;
                    const Money rest = item.reversed ? Money{} : item.amount - item.paid;
                    // An overpaid item has a negative rest, shown with its sign turned: 100.00
                    // invoiced and 120.00 paid leave -20.00, offered as 20.00.
                    const QString remaining = (back ? -rest : rest).toString();
                    const QString text = back ? QStringLiteral("%1 · %2 · надплатени %3")
                                              : QStringLiteral("%1 · %2 · остават %3");
                    // pickSettlement() and input() look these values up by name, so a key renamed
                    // here has to be renamed there too.
                    QVariantMap o = option(item.key, text.arg(item.partnerName, item.reference(), remaining));
                    o.insert(QStringLiteral("back"), back);
                    o.insert(QStringLiteral("partnerId"), item.partnerId);
                    o.insert(QStringLiteral("number"), item.number);
                    o.insert(QStringLiteral("remaining"), remaining);
                    settleOptions_ << o;
                }
            }
        }

        if (traits_->cashLimit) {
            // The limit in force on the document's date, as its posting reads it.
            const Money limit = CashAccountService{*db, {}}.paymentLimit(fromDateText(date_));
            // A limit of zero switches the warning off. With a limit of 5000.00 an amount of
            // 5000.00 warns and 4999.99 does not. The warning does not stop save().
            if (limit.cents > 0 && Money::parse(amount_).value_or(Money{}) >= limit)
                warning_ = QStringLiteral("Плащането в брой е над ограничението от %1 EUR. Проверете дали е допустимо.")
                               .arg(limit.toString());
        }

        const DocumentRepository repository(*db);
        const QString code = typeCode();
        // For a type that is missing or not numbered automatically nextNumber_ keeps the zero set
        // above.
        if (const std::optional<DocType> type = repository.docType(code); type && type->isAuto()) {
            nextNumber_ = repository.peekNextNumber(code);
            numberWidth_ = type->padWidth;
        }
    } catch (const DbError &e) {
        // The preview runs while the user is still filling the form, so a failed read goes to the
        // log and the signal below is still sent.
        qWarning("Preview failed: %s", e.message.toLocal8Bit().constData());
    }
    emit previewChanged();
}
