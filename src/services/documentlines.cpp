/*
 * Turns the entered lines of an invoice, note or protocol into completed lines, totals, journal
 * lines and VAT entries, all handed back in one BuiltLines. buildLines drives the work: it
 * completes and checks each line in turn, computes the totals, then books the goods lines, the VAT
 * and the VAT entries. LineScope carries what is fixed for the document, while LineDeals is filled
 * as the lines are completed and read again when they are booked, so completion has to come first.
 * The first refusal stops the work and comes back as the error, and the rest of the result is then
 * not to be used.
 */
#include "documents.h"

#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/invoicelines.h"
#include "core/stocksets.h"
#include "services/chart.h"
#include "services/documentparts.h"
#include "services/stock.h"

#include <QHash>

#include <algorithm>

// The goods and service lines of an invoice: completed from the stock items, with their VAT deals, journal
// lines and VAT entries.

namespace tuvel {

using namespace documentparts;

namespace {

// A stock item or service as goods lines need it.
struct ItemInfo {
    // Stays false both for a line without an item and for an id with no row; completeLine tells
    // the two apart by the id.
    bool found = false;
    // Means something only once found is true, so callers test found first.
    bool goods = true;
    QString name;
    QString unit;
    QString stockAccount;
    QString incomeAccount;
    QString expenseAccount;
    Decimal salePrice;
    Decimal purchasePrice;
};

// Reads the item a line refers to; an id of zero or below means a line of free text and costs no
// query.
ItemInfo itemInfo(const Database &db, qint64 itemId)
{
    ItemInfo info;
    if (itemId <= 0)
        return info;
    // A missing account comes back as empty text and a missing price as 0, the values that
    // defaultAccount and completeLine take for "not set".
    QSqlQuery q = db.exec(QStringLiteral("SELECT kind, name, unit, account_code, COALESCE(income_account, ''), "
                                         "COALESCE(expense_account, ''), COALESCE(sale_price_micros, 0), "
                                         "COALESCE(purchase_price_micros, 0) FROM stock_items WHERE id = ?"),
                          {itemId});
    if (!q.next())
        return info;
    info.found = true;
    info.goods = q.value(0).toString() != itemkind::Service;
    info.name = q.value(1).toString();
    info.unit = q.value(2).toString();
    info.stockAccount = q.value(3).toString();
    info.incomeAccount = q.value(4).toString();
    info.expenseAccount = q.value(5).toString();
    info.salePrice = Decimal{q.value(6).toLongLong()};
    info.purchasePrice = Decimal{q.value(7).toLongLong()};
    return info;
}

// The account of a goods line that names none.
QString defaultAccount(const Database &db, const DocumentKind &kind, const ItemInfo &item,
                       const QString &documentAccount)
{
    if (kind.isSale()) {
        // With an item on a sale the document's own account is not consulted: the item's income
        // account wins, then the sales account that goes with its stock account, or 703 for a
        // service.
        if (item.found)
            return !item.incomeAccount.isEmpty() ? item.incomeAccount
                                                 : (item.goods ? StockService{db, {}}.salesAccount(item.stockAccount)
                                                               : QStringLiteral("703"));
        return documentAccount.isEmpty() ? QStringLiteral("702") : documentAccount;
    }
    // Goods bought go to the item's stock account whatever account the document names, since
    // completeLine refuses them on any other.
    if (item.found && item.goods)
        return item.stockAccount;
    // Unlike on a sale, a service without an account of its own falls through to the document's
    // account, and then to 602.
    if (item.found && !item.expenseAccount.isEmpty())
        return item.expenseAccount;
    return documentAccount.isEmpty() ? QStringLiteral("602") : documentAccount;
}

// Names a rate group: deal D at 200000 micros gives "D|200000". vatJournalLines stores the
// deductible parts under this key and fillTotals looks them up by it, so both must build it here.
QString groupKey(const QString &dealCode, const Decimal &rate)
{
    return dealCode + QLatin1Char('|') + QString::number(rate.micros);
}

// What the deals of the lines say about input VAT: deals without tax credit and the coefficients of deals with
// partial credit.
struct LineDeals {
    // Holds true or false for the deal of each completed line; a lookup of an unknown deal answers
    // false, meaning the credit is not denied.
    QHash<QString, bool> noCredit;
    // Holds only deals with partial credit, so being present here is itself the test for one.
    QHash<QString, Decimal> coefficient;
    QHash<QString, QString> defaults; // default deal code as the posting effects adjust it
};

// The context in which the lines of one document are completed.
struct LineScope {
    // The service, input and kind are references: a scope must not outlive the buildLines call
    // that made it.
    const DocumentService &service;
    const DocumentInput &input;
    const DocumentKind &kind;
    QString country; // the partner's
    QString period;  // the VAT period the entries fall in, whose year's coefficient a partial credit takes
};

// Puts the row in front of a refusal, counting from 1: index 0 gives "Ред 1: ...". Both values go
// into one arg call, so a "%1" inside an item's name in the message is left as it is.
QString rowError(qsizetype index, const QString &message)
{
    return QStringLiteral("Ред %1: %2").arg(QString::number(index + 1), message);
}

// The deal of a line that names none: the document's, else the default of its rate.
QString defaultDealOf(const LineScope &scope, const DocLine &line, LineDeals &deals)
{
    if (!scope.input.deal.isEmpty())
        return scope.input.deal;
    const QString code = VatService::defaultDeal(scope.kind.code, line.vatRate.micros,
                                                 line.vatRate.micros != 0, scope.country);
    const auto known = deals.defaults.constFind(code);
    if (known != deals.defaults.constEnd())
        return *known;
    // The choice holds only what is the same for the whole document, which is why the adjusted
    // code can be kept by default code alone and reused for later lines.
    const DealChoice choice{scope.kind.value, scope.input.date, scope.input.partnerId, scope.country};
    const QString adjusted = postingeffects::defaultDeal(contextOf(scope.service), choice, code);
    deals.defaults.insert(code, adjusted);
    return adjusted;
}

// Completes one line from its stock item and checks its account and deal; empty, or the refusal.
QString completeLine(const LineScope &scope, const VatService &vat, DocLine &line, LineDeals &deals)
{
    const Database &db = scope.service.database;
    const DocumentKind &kind = scope.kind;
    const ItemInfo item = itemInfo(db, line.itemId);
    if (line.itemId > 0 && !item.found)
        return QStringLiteral("няма такава стока или услуга.");
    if (item.found) {
        // The item fills in only what was left blank; text typed on the line stands.
        if (line.description.trimmed().isEmpty())
            line.description = item.name;
        if (line.unit.trimmed().isEmpty())
            line.unit = item.unit;
        // A price of 0 counts as not given and takes the item's price.
        if (line.price.micros == 0) {
            const Decimal fxRate = scope.input.extras.fxRate;
            line.price = kind.isSale() ? item.salePrice : item.purchasePrice;
            // The item's price is multiplied by the rate for a document in a currency: 10 at a
            // rate of 1.5 is 10000000 * 1500000 / 1000000 = 15000000 micros, or 15. Without a
            // positive rate it stays unconverted.
            if (scope.input.extras.inCurrency() && fxRate.micros > 0)
                line.price = Decimal{mulDivRound(line.price.micros, fxRate.micros, 1'000'000)};
        }
    }
    line.description = line.description.simplified();
    line.unit = line.unit.trimmed();
    // The stock keeps goods to a thousandth of their unit: a finer quantity would move a rounded one.
    if (item.found && item.goods && line.quantity.micros % 1000 != 0)
        return QStringLiteral("количеството на „%1“ е с повече от три знака след запетаята, а складът води стоките "
                              "до хилядна от мярката.")
            .arg(item.name);
    if (line.account.isEmpty())
        line.account = defaultAccount(db, kind, item, scope.input.posting.account);
    // Checked after the defaults are filled in, so an account taken from the item or the document
    // must be active as well.
    if (!accountExists(db, line.account, AccountScope::Postable))
        return QStringLiteral("няма активна сметка %1.").arg(line.account);
    // A purchase takes the goods into stock on their item's account, so the ledger takes them there too.
    if (kind.isPurchase() && item.found && item.goods && line.account != item.stockAccount)
        return StockService::keptOnRefusal(item.name, item.stockAccount);

    if (line.dealCode.isEmpty())
        line.dealCode = defaultDealOf(scope, line, deals);
    const QString &side = kind.dealSide;
    const std::optional<VatDeal> deal = vat.deal(line.dealCode);
    if (!deal || !deal->active || deal->side != side) {
        // The refusal follows "Ред N: ", so its first letter is lowered. This needs dealRefusal to
        // give a text that is not empty for a missing, an inactive and a wrong-sided deal alike.
        QString refusal = dealRefusal(deal, side);
        return refusal.replace(0, 1, refusal.at(0).toLower());
    }
    // On a sale the deal settles the rate. It must happen before computeLines, which groups and
    // taxes the lines by the rate they then have.
    if (side == dealside::Sale)
        line.vatRate = VatService::saleRate(*deal, line.vatRate);
    deals.noCredit.insert(deal->code, deal->noCredit);
    if (deal->purchaseVat == 13 && !deals.coefficient.contains(deal->code)) {
        // The year is that of the VAT period, not of the document's date: an invoice of December
        // whose entries fall in January takes the new year's coefficient. Without one for the year
        // the line is refused rather than given full credit.
        const int year = scope.period.left(4).toInt();
        const std::optional<Decimal> c = postingeffects::creditShare(contextOf(scope.service), year);
        if (!c)
            return QStringLiteral("за %1 г. няма коефициент за частичен данъчен кредит („ДДС › Още › "
                                  "Частичен данъчен кредит“).")
                .arg(year);
        deals.coefficient.insert(deal->code, *c);
    }
    return {};
}

// The journal line of one goods line; its amount is 0 when it books nothing.
EntryLine goodsEntry(KindPosting posting, const DocLine &line, const LineDeals &deals)
{
    static const PostingAccounts accounts;
    const QString noCreditNote = QStringLiteral(" (с ДДС без право на данъчен кредит)");
    EntryLine entry;
    switch (posting) {
    case KindPosting::Journal:
        break;
    case KindPosting::Sale:
        entry = journalLine(accounts.customers, line.account, line.base, line.description);
        break;
    case KindPosting::Purchase: {
        // VAT that can't be deducted becomes part of the cost. With a base of 100.00 and VAT of
        // 20.00, a deal without credit books 120.00 here; with partial credit of which 16.00 is
        // creditable, 4.00 is lost and 104.00 is booked. vatJournalLines books the remaining
        // 16.00, so the supplier is still owed 120.00.
        Money amount = line.base;
        bool withVat = false;
        if (deals.noCredit.value(line.dealCode)) {
            amount += line.vat;
            withVat = line.vat.cents != 0;
        } else if (deals.coefficient.contains(line.dealCode)) {
            const Money lost = line.vat - creditablePart(line.vat, deals.coefficient.value(line.dealCode));
            amount += lost;
            withVat = lost.cents != 0;
        }
        entry = journalLine(line.account, accounts.suppliers, amount,
                            withVat ? line.description + noCreditNote : line.description);
        break;
    }
    case KindPosting::SelfCharged:
        // The supplier is owed the base alone; vatJournalLines books the self-charged VAT without
        // touching the supplier's account.
        entry = journalLine(line.account, accounts.suppliers, line.base, line.description);
        break;
    }
    if (entry.amount.cents != 0 && line.itemId > 0) {
        entry.quantity = line.quantity;
        entry.unit = line.unit;
        entry.itemId = line.itemId;
    }
    return entry;
}

// The VAT journal lines of the rate groups; the deductible parts of deals with partial credit go to deductible.
void vatJournalLines(KindPosting posting, const LineTotals &totals, const LineDeals &deals, DocumentService::BuiltLines &r,
                     QHash<QString, Money> &deductible)
{
    static const PostingAccounts accounts;
    for (const LineTotals::Group &group : totals.groups) {
        // A group without VAT gets no journal line, but fillTotals still makes a VAT entry for its
        // base.
        if (group.vat.cents == 0)
            continue;
        const QString label = vatLabel(group.vatRate);
        switch (posting) {
        case KindPosting::Journal:
            break;
        case KindPosting::Sale:
            r.entryLines.append(journalLine(accounts.customers, accounts.outputVat, group.vat, label));
            break;
        case KindPosting::Purchase:
            // Nothing to book: goodsEntry has already added this VAT to the cost of the lines. The
            // break leaves the switch, and the loop goes on to the next group.
            if (deals.noCredit.value(group.dealCode))
                break;
            if (deals.coefficient.contains(group.dealCode)) {
                const Money part = deductibleOfLines(r.docLines, group.dealCode, group.vatRate,
                                                     deals.coefficient.value(group.dealCode));
                // Stored even when the part is 0, so that the VAT entry states a deductible of 0
                // instead of leaving it unset.
                deductible.insert(groupKey(group.dealCode, group.vatRate), part);
                if (part.cents != 0)
                    r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, part, label));
            } else {
                r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, group.vat, label));
            }
            break;
        case KindPosting::SelfCharged: {
            QString debit = accounts.inputVat;
            QString note = QStringLiteral("Самоначислен ") + label;
            if (deals.noCredit.value(group.dealCode)) {
                // Without credit the VAT is a cost, so it is debited to an account of the group's
                // lines; the last matching line decides which, for the group's whole VAT.
                for (const DocLine &line : std::as_const(r.docLines)) {
                    if (line.dealCode == group.dealCode && line.vatRate == group.vatRate)
                        debit = line.account;
                }
                note += QStringLiteral(" без право на данъчен кредит");
            }
            r.entryLines.append(journalLine(debit, accounts.outputVat, group.vat, note));
            break;
        }
        }
    }
}

// The totals and the VAT entries of the rate groups.
void fillTotals(const DocumentKind &kind, const QString &period, const LineTotals &totals, bool userChosen,
                const QHash<QString, Money> &deductible, DocumentService::BuiltLines &r)
{
    r.vatBase = totals.base;
    r.vatAmount = totals.vat;
    // One rate stands for the document, that of the first group; where rates are mixed, the VAT
    // entries hold the rest.
    r.vatRate = totals.groups.isEmpty() ? Decimal{0} : totals.groups.first().vatRate;
    // For a base of 100.00 and VAT of 20.00 the total is 120.00, but 100.00 on a self-charged
    // document, whose VAT is not paid to the supplier.
    r.total = kind.selfCharged() ? totals.base : totals.base + totals.vat;
    r.fxBase = totals.fxBase;
    r.fxVat = totals.fxVat;

    for (const LineTotals::Group &group : totals.groups) {
        VatEntry entry;
        entry.dealCode = group.dealCode;
        entry.base = group.base;
        entry.vat = group.vat;
        entry.rate = group.vatRate;
        entry.period = period;
        entry.userChosen = userChosen;
        const auto part = deductible.constFind(groupKey(group.dealCode, group.vatRate));
        if (part != deductible.constEnd())
            entry.deductible = *part;
        r.vatEntries.append(entry);
    }
}

} // namespace

// Builds the lines for a kind of document. With negate, as noteLines asks for a credit note,
// quantities entered as positive are turned negative, and the check for a positive value is left
// out because noteLines makes its own on the total.
DocumentService::BuiltLines DocumentService::buildLines(const DocumentInput &input, DocKind value, bool negate) const
{
    BuiltLines r;
    const DocumentKind *row = documentKind(value);
    if (!row || !row->isInvoice()) {
        r.error = row ? QStringLiteral("Редове със стоки и услуги имат фактурите, известията и протоколите.")
                      : unplacedKind(value);
        return r;
    }
    if (row->dealSide.isEmpty()) {
        r.error = noDealSide(row->code);
        return r;
    }
    const DocumentKind &kind = *row;
    // Works on a copy: the input keeps the lines as they were entered, which the test for a chosen
    // deal below relies on.
    r.docLines = input.lines;
    const QString country = partnerCountry(*this, input.partnerId);
    const LineScope scope{*this, input, kind, country, vatPeriodOf(*this, input.date, kind.dealSide)};
    const VatService vat{database, user};
    LineDeals deals;
    for (qsizetype i = 0; i < r.docLines.size(); ++i) {
        const QString refusal = completeLine(scope, vat, r.docLines[i], deals);
        if (!refusal.isEmpty()) {
            r.error = rowError(i, refusal);
            return r;
        }
    }

    bool userChosen = !input.deal.isEmpty();
    // Asks the input's lines, not the completed ones, which all have a deal by now. One deal named
    // on any line marks every VAT entry of the document as chosen by the user.
    for (const DocLine &line : input.lines)
        userChosen = userChosen || !line.dealCode.isEmpty();

    if (negate) {
        // Done before the totals, so that base, VAT and journal amounts all follow the sign: a
        // quantity of 3 becomes -3.
        for (DocLine &line : r.docLines)
            line.quantity = Decimal{-line.quantity.micros};
    }

    const LineTotals totals = computeLines(r.docLines, input.extras.inCurrency() ? input.extras.fxRate : Decimal{0});
    if (!totals.error.isEmpty()) {
        r.error = totals.error;
        return r;
    }
    if (!negate) {
        // Refuses a negative base and a document whose lines are all worth 0; lines of 50.00 and
        // -20.00 pass, with a base of 30.00.
        const bool anyBase =
            std::any_of(r.docLines.cbegin(), r.docLines.cend(), [](const DocLine &l) { return l.base.cents != 0; });
        if (totals.base.cents < 0 || !anyBase) {
            r.error = QStringLiteral("Стойността на документа трябва да е по-голяма от нула.");
            return r;
        }
    }

    // Goods entries come first, in the order of the lines and without those of 0, then the VAT
    // entries in the order of the groups. takeWhatRemains finds entries by counting in this order,
    // and followInvoiceDims and bookOssVat rely on it too.
    for (const DocLine &line : std::as_const(r.docLines)) {
        const EntryLine entry = goodsEntry(kind.posting, line, deals);
        if (entry.amount.cents != 0)
            r.entryLines.append(entry);
    }
    QHash<QString, Money> deductible;
    // Must run before fillTotals, which reads the deductible parts gathered here.
    vatJournalLines(kind.posting, totals, deals, r, deductible);
    fillTotals(kind, scope.period, totals, userChosen, deductible, r);
    return r;
}

} // namespace tuvel
