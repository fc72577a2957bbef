#include "documents.h"

#include "core/access.h"
#include "core/invoicelines.h"
#include "core/periods.h"
#include "services/cashvat.h"
#include "services/chart.h"
#include "services/partialcredit.h"
#include "services/settingvalues.h"

#include <QHash>

#include <algorithm>

namespace tuvel {

namespace {

// A stock item or service as goods lines need it.
struct ItemInfo {
    bool found = false;
    bool goods = true;
    QString name;
    QString unit;
    QString stockAccount;
    QString incomeAccount;
    QString expenseAccount;
    Decimal salePrice;
    Decimal purchasePrice;
};

ItemInfo itemInfo(const Database &db, qint64 itemId)
{
    ItemInfo info;
    if (itemId <= 0)
        return info;
    QSqlQuery q = db.exec(QStringLiteral("SELECT kind, name, unit, account_code, COALESCE(income_account, ''), "
                                         "COALESCE(expense_account, ''), COALESCE(sale_price_micros, 0), "
                                         "COALESCE(purchase_price_micros, 0) FROM stock_items WHERE id = ?"),
                          {itemId});
    if (!q.next())
        return info;
    info.found = true;
    info.goods = q.value(0).toString() != QLatin1String("service");
    info.name = q.value(1).toString();
    info.unit = q.value(2).toString();
    info.stockAccount = q.value(3).toString();
    info.incomeAccount = q.value(4).toString();
    info.expenseAccount = q.value(5).toString();
    info.salePrice = Decimal{q.value(6).toLongLong()};
    info.purchasePrice = Decimal{q.value(7).toLongLong()};
    return info;
}

// The side of the VAT deals a document of the kind accepts.
QString sideOf(DocKind kind)
{
    switch (kind) {
    case DocKind::Sell:
        return QStringLiteral("sale");
    case DocKind::Buy:
        return QStringLiteral("purchase");
    default:
        return QStringLiteral("both");
    }
}

// The account of a goods line that names none.
QString defaultAccount(DocKind kind, const ItemInfo &item, const QString &documentAccount)
{
    if (kind == DocKind::Sell) {
        if (item.found)
            return !item.incomeAccount.isEmpty() ? item.incomeAccount
                                                 : (item.goods ? QStringLiteral("702") : QStringLiteral("703"));
        return documentAccount.isEmpty() ? QStringLiteral("702") : documentAccount;
    }
    if (item.found && item.goods)
        return item.stockAccount;
    if (item.found && !item.expenseAccount.isEmpty())
        return item.expenseAccount;
    return documentAccount.isEmpty() ? QStringLiteral("602") : documentAccount;
}

QString groupKey(const QString &dealCode, const Decimal &rate)
{
    return dealCode + QLatin1Char('|') + QString::number(rate.micros);
}

} // namespace

DocumentService::DocumentService(const Database &database, QString user, PostingAccounts accounts)
    : database(database)
    , user(std::move(user))
    , repository(database)
    , engine(std::move(accounts))
{
}

QString DocumentService::deny(const QString &typeCode, const QString &kindKey, const QString &operation) const
{
    const QString module = rightModule.isEmpty() ? access::moduleOf(typeCode, kindKey) : rightModule;
    const QString op = rightOperation.isEmpty() ? operation : rightOperation;
    return access::denied(database, user, module + QLatin1Char('.') + op);
}

QString DocumentService::checkDate(const QDate &date) const
{
    if (!date.isValid())
        return QStringLiteral("Въведете валидна дата.");
    if (PeriodService(database, user).isClosed(date))
        return QStringLiteral("Период %1 е приключен. Отключете го от Файл › Периоди.")
            .arg(date.toString(QStringLiteral("MM.yyyy")));
    return {};
}

bool DocumentService::duplicatesChecked() const
{
    return setting(database, QStringLiteral("check_duplicates")) != QLatin1String("0");
}

void DocumentService::stampCreator(qint64 documentId) const
{
    database.exec(QStringLiteral("UPDATE documents SET created_by = ? WHERE id = ?"), {user, documentId});
}

DocumentService::BuiltLines DocumentService::buildLines(const DocumentInput &input, DocKind kind, bool negate) const
{
    static const PostingAccounts accounts;
    const Database &db = database;
    BuiltLines r;
    const auto rowError = [&r](qsizetype index, const QString &message) {
        r.error = QStringLiteral("Ред %1: %2").arg(QString::number(index + 1), message);
        return r;
    };

    r.docLines = input.lines;
    const QString kindKey = docKindKey(kind);
    const QString side = sideOf(kind);
    const VatService vat{db, user};

    const QString country =
        db.scalar(QStringLiteral("SELECT COALESCE(country, 'BG') FROM partners WHERE id = ?"), {input.partnerId})
            .toString();
    const bool cashVat = kind == DocKind::Sell && country == QLatin1String("BG")
        && CashVatService{db, user}.regime().covers(input.date)
        && !db.scalar(QStringLiteral("SELECT COALESCE(vat_number, '') FROM partners WHERE id = ?"), {input.partnerId})
                .toString()
                .isEmpty();
    const Decimal fxRate = input.extras.fxRate;

    QHash<QString, bool> noCredit;
    QHash<QString, Decimal> coefficient;
    for (qsizetype i = 0; i < r.docLines.size(); ++i) {
        DocLine &line = r.docLines[i];
        const ItemInfo item = itemInfo(db, line.itemId);
        if (line.itemId > 0 && !item.found)
            return rowError(i, QStringLiteral("няма такава стока или услуга."));
        if (item.found) {
            if (line.description.trimmed().isEmpty())
                line.description = item.name;
            if (line.unit.trimmed().isEmpty())
                line.unit = item.unit;
            if (line.price.micros == 0) {
                line.price = kind == DocKind::Sell ? item.salePrice : item.purchasePrice;
                if (input.extras.inCurrency() && fxRate.micros > 0)
                    line.price = Decimal{mulDivRound(line.price.micros, fxRate.micros, 1'000'000)};
            }
        }
        line.description = line.description.simplified();
        line.unit = line.unit.trimmed();
        if (line.account.isEmpty())
            line.account = defaultAccount(kind, item, input.posting.account);
        if (!accountExists(db, line.account, true))
            return rowError(i, QStringLiteral("няма активна сметка %1.").arg(line.account));

        if (line.dealCode.isEmpty()) {
            if (!input.deal.isEmpty()) {
                line.dealCode = input.deal;
            } else {
                line.dealCode = VatService::defaultDeal(kindKey, line.vatRate.micros, line.vatRate.micros != 0, country);
                if (cashVat && (line.dealCode == QLatin1String("20") || line.dealCode == QLatin1String("09")))
                    line.dealCode += QStringLiteral("К");
            }
        }
        const std::optional<VatDeal> deal = vat.deal(line.dealCode);
        if (!deal || !deal->active || deal->side != side)
            return rowError(i, QStringLiteral("изберете вид сделка по ЗДДС за този документ."));
        if (side == QLatin1String("sale"))
            line.vatRate = deal->rate.value_or(Decimal{0});
        noCredit.insert(deal->code, deal->noCredit);
        if (deal->purchaseVat == 13 && !coefficient.contains(deal->code)) {
            const int year = input.date.year();
            const std::optional<Decimal> c = PartialCreditService{db, user}.coefficient(year);
            if (!c)
                return rowError(i, QStringLiteral("за %1 г. няма коефициент за частичен данъчен кредит („ДДС › Още › "
                                                  "Частичен данъчен кредит“).")
                                       .arg(year));
            coefficient.insert(deal->code, *c);
        }
    }

    bool userChosen = !input.deal.isEmpty();
    for (const DocLine &line : input.lines)
        userChosen = userChosen || !line.dealCode.isEmpty();

    if (negate) {
        for (DocLine &line : r.docLines)
            line.quantity = Decimal{-line.quantity.micros};
    }

    const LineTotals totals = computeLines(r.docLines, input.extras.inCurrency() ? fxRate : Decimal{0});
    if (!totals.error.isEmpty()) {
        r.error = totals.error;
        return r;
    }
    if (!negate) {
        const bool anyBase =
            std::any_of(r.docLines.cbegin(), r.docLines.cend(), [](const DocLine &l) { return l.base.cents != 0; });
        if (totals.base.cents < 0 || !anyBase) {
            r.error = QStringLiteral("Стойността на документа трябва да е по-голяма от нула.");
            return r;
        }
    }

    const QString noCreditNote = QStringLiteral(" (с ДДС без право на данъчен кредит)");
    for (const DocLine &line : std::as_const(r.docLines)) {
        EntryLine entry;
        switch (kind) {
        case DocKind::Sell:
            entry = journalLine(accounts.customers, line.account, line.base, line.description);
            break;
        case DocKind::Buy: {
            Money amount = line.base;
            bool withVat = false;
            if (noCredit.value(line.dealCode)) {
                amount += line.vat;
                withVat = line.vat.cents != 0;
            } else if (coefficient.contains(line.dealCode)) {
                const Money lost =
                    line.vat - Money{mulDivRound(line.vat.cents, coefficient.value(line.dealCode).micros, 1'000'000)};
                amount += lost;
                withVat = lost.cents != 0;
            }
            entry = journalLine(line.account, accounts.suppliers, amount,
                                withVat ? line.description + noCreditNote : line.description);
            break;
        }
        default:
            entry = journalLine(line.account, accounts.suppliers, line.base, line.description);
            break;
        }
        if (entry.amount.cents == 0)
            continue;
        if (line.itemId > 0) {
            entry.quantity = line.quantity;
            entry.unit = line.unit;
            entry.itemId = line.itemId;
        }
        r.entryLines.append(entry);
    }

    QHash<QString, Money> deductible;
    for (const LineTotals::Group &group : totals.groups) {
        if (group.vat.cents == 0)
            continue;
        const QString label = vatLabel(group.vatRate);
        switch (kind) {
        case DocKind::Sell:
            r.entryLines.append(journalLine(accounts.customers, accounts.outputVat, group.vat, label));
            break;
        case DocKind::Buy:
            if (noCredit.value(group.dealCode))
                break;
            if (coefficient.contains(group.dealCode)) {
                Money part;
                for (const DocLine &line : std::as_const(r.docLines)) {
                    if (line.dealCode == group.dealCode && line.vatRate == group.vatRate)
                        part += Money{mulDivRound(line.vat.cents, coefficient.value(group.dealCode).micros, 1'000'000)};
                }
                deductible.insert(groupKey(group.dealCode, group.vatRate), part);
                if (part.cents != 0)
                    r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, part, label));
            } else {
                r.entryLines.append(journalLine(accounts.inputVat, accounts.suppliers, group.vat, label));
            }
            break;
        default: {
            QString debit = accounts.inputVat;
            QString note = QStringLiteral("Самоначислен ") + label;
            if (noCredit.value(group.dealCode)) {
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

    r.vatBase = totals.base;
    r.vatAmount = totals.vat;
    r.vatRate = totals.groups.isEmpty() ? Decimal{0} : totals.groups.first().vatRate;
    r.total = kind == DocKind::Vop ? totals.base : totals.base + totals.vat;
    r.fxBase = totals.fxBase;
    r.fxVat = totals.fxVat;

    const QString period = input.date.toString(QStringLiteral("yyyy-MM"));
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
    return r;
}

} // namespace tuvel
