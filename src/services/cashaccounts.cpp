#include "cashaccounts.h"

#include "chart.h"
#include "closing.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/identifiers.h"
#include "core/ledger.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "currencies.h"
#include "documents.h"
#include "settingvalues.h"
#include "settlements.h"
#include "support.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace tuvel {

namespace {

const QString &Bank = cashkind::Bank;
const QString &Cash = cashkind::Cash;
const QString &Pos = cashkind::Pos;
const QString Eur = QStringLiteral("EUR");
const QString BlockNegative = QStringLiteral("cash.block_negative");
const QString BlockLimit = QStringLiteral("cash.block_limit");

const QString Columns = QStringLiteral(
    "id, kind, name, account_code, currency, COALESCE(iban, ''), COALESCE(bic, ''), COALESCE(bank_name, ''), "
    "cash_limit_cents, COALESCE(fee_account, ''), COALESCE(settle_account_id, 0), is_default, active");

CashAccount read(const QSqlQuery &q)
{
    CashAccount a;
    a.id = q.value(0).toLongLong();
    a.kind = q.value(1).toString();
    a.name = q.value(2).toString();
    a.accountCode = q.value(3).toString();
    a.currency = q.value(4).toString();
    a.iban = q.value(5).toString();
    a.bic = q.value(6).toString();
    a.bankName = q.value(7).toString();
    if (!q.value(8).isNull())
        a.cashLimit = Money{q.value(8).toLongLong()};
    a.feeAccount = q.value(9).toString();
    a.settleAccountId = q.value(10).toLongLong();
    a.isDefault = q.value(11).toLongLong() != 0;
    a.active = q.value(12).toLongLong() != 0;
    return a;
}

std::optional<CashAccount> readOne(const Database &db, const QString &condition, const QVariant &value)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM cash_accounts WHERE ") + condition,
                          {value});
    if (!q.next())
        return std::nullopt;
    return read(q);
}

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

} // namespace

Money CashAccountService::paymentLimit(const QDate &date) const
{
    const QString value = db.scalar(QStringLiteral("SELECT value FROM legal_params WHERE key = 'cash.payment_limit' "
                                                   "AND valid_from <= ? ORDER BY valid_from DESC LIMIT 1"),
                                    {isoDate(date)})
                              .toString();
    return Money::parse(value).value_or(Money{});
}

namespace {

// The lowest point of a register's running balance from the date on: `start` is its balance at the end of that
// day, and each later day with posted lines on it moves it by their net, in euro or (with a currency) in that
// currency. With `draftsBut`, the drafts but that one that take from the register move it too, from their dates, as
// if posted. The first day it stands lowest, and the last day read.
struct LowPoint {
    Money amount;
    QDate day;
    QDate last;
};

// The drafts but ?3 that take from account ?1: their credits on it.
const QString DraftsTaking = QStringLiteral("FROM entries e JOIN documents d ON d.id = e.document_id WHERE d.status = "
                                            "'draft' AND d.id <> ?3 AND e.credit_code = ?1 AND e.debit_code <> ?1 "
                                            "AND e.amount_cents > 0");

LowPoint lowestFrom(const Database &db, const QString &code, const QDate &date, Money start,
                    const QString &currency = {}, std::optional<qint64> draftsBut = std::nullopt)
{
    LowPoint low{start, date, date};
    Money running = start;
    const QString amount = currency.isEmpty() ? QStringLiteral("amount_cents") : QStringLiteral("COALESCE(fx_amount_cents, 0)");
    const QString drafts = draftsBut ? QStringLiteral(" UNION ALL SELECT d.doc_date, -e.%1, e.currency ").arg(amount)
                                           + DraftsTaking + QStringLiteral(" AND d.doc_date > ?2")
                                     : QString();
    db.each(QStringLiteral("SELECT doc_date, SUM(moved) FROM (SELECT doc_date, CASE WHEN debit_code = ?1 THEN %1 "
                           "ELSE -%1 END AS moved, currency FROM ledger_lines WHERE (debit_code = ?1 OR credit_code = ?1) "
                           "AND doc_date > ?2%2) WHERE COALESCE(?4, '') = '' OR currency = ?4 GROUP BY doc_date "
                           "ORDER BY doc_date")
                .arg(amount, drafts),
            {code, isoDate(date), draftsBut.value_or(0), currency}, [&](const SqlRow &q) {
                running += Money{q.integer(1)};
                low.last = fromIsoDate(q.text(0));
                if (running < low.amount) {
                    low.amount = running;
                    low.day = low.last;
                }
            });
    return low;
}

// The refusal of a register that would not hold enough on the day; `held` says what it would hold and why.
QString notEnough(const CashAccount &reg, const QDate &day, const QString &held)
{
    return QStringLiteral("%1 няма достатъчна наличност към %2: %3").arg(reg.name, dateText(day), held);
}

// A negative amount on a side (a red storno) moves the money the other way.
void addMoved(Money value, bool onDebit, Money &into, Money &outOf)
{
    (onDebit == (value.cents >= 0) ? into : outOf) += Money{value.cents < 0 ? -value.cents : value.cents};
}

// A card account gives out no more card takings than it holds at the lowest point of its balance from the date on.
// A settlement being built counts the drafts that take from the account (`draftsBut` the document itself, 0 for a
// new one) as posted, so that takings are not settled twice; at posting, what is posted decides. The document puts
// `in` on the account and takes `out` off it. Empty, or the refusal.
QString takingsShortfall(const Database &db, const CashAccount &pos, const QDate &date, Money in, Money out,
                         std::optional<qint64> draftsBut)
{
    Money start = Ledger(db).balance(pos.accountCode, date);
    if (draftsBut) {
        start -= Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) ") + DraftsTaking
                                     + QStringLiteral(" AND d.doc_date <= ?2"),
                                 {pos.accountCode, isoDate(date), *draftsBut})
                           .toLongLong()};
    }
    const LowPoint low = lowestFrom(db, pos.accountCode, date, start, {}, draftsBut);
    const Money held = low.amount + in;
    if (held >= out)
        return {};
    // Before the year's openings are carried, the year's lines alone leave out the takings of the year before.
    if (const QString missing = ClosingService{db, {}}.uncarriedBalance(pos.accountCode, pos.name, date);
        !missing.isEmpty())
        return missing;
    return QStringLiteral("По „%1“ към %2 има %3 EUR плащания с карти, а се отчитат %4 EUR.")
        .arg(pos.name, dateText(low.day), held.toString(), out.toString());
}

} // namespace

QString CashAccountService::kindName(const QString &kind)
{
    return cashkind::title(kind);
}

QList<CashAccount> CashAccountService::accounts(const QString &kind, bool activeOnly) const
{
    const QString k = kind.isNull() ? QStringLiteral("") : kind;
    const QString key =
        QStringLiteral("cash accounts\n") + k + (activeOnly ? QStringLiteral("\n1") : QStringLiteral("\n0"));
    return db.remembered<QList<CashAccount>>(key, [&] {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT ") + Columns
                + QStringLiteral(" FROM cash_accounts WHERE (? = '' OR kind = ?) AND (? = 0 OR active = 1) "
                                 "ORDER BY CASE kind WHEN ? THEN 0 WHEN ? THEN 1 ELSE 2 END, "
                                 "is_default DESC, account_code"),
            {k, k, activeOnly ? 1 : 0, Bank, Cash});
        QList<CashAccount> result;
        while (q.next())
            result.append(read(q));
        return result;
    });
}

std::optional<CashAccount> CashAccountService::account(qint64 id) const
{
    return readOne(db, QStringLiteral("id = ?"), id);
}

std::optional<CashAccount> CashAccountService::byLedger(const QString &accountCode) const
{
    return readOne(db, QStringLiteral("account_code = ?"), accountCode);
}

std::optional<CashAccount> CashAccountService::defaultOf(const QString &kind) const
{
    const QList<CashAccount> list = accounts(kind, true);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

void CashAccountService::seedDefaults(const Database &db, const QString &iban)
{
    const QString normalized = iban::normalize(iban);
    db.exec(QStringLiteral("INSERT OR IGNORE INTO cash_accounts (kind, name, account_code, iban, is_default) "
                           "SELECT ?, name, code, ?, 1 FROM accounts WHERE code = '503' AND ")
                + acckind::notGroup(),
            {Bank, iban::isValid(normalized) ? QVariant(normalized) : QVariant()});
    db.exec(QStringLiteral("INSERT OR IGNORE INTO cash_accounts (kind, name, account_code, is_default) "
                           "SELECT ?, name, code, 1 FROM accounts WHERE code = '501' AND ")
                + acckind::notGroup(),
            {Cash});
}

OpResult CashAccountService::save(const CashAccount &account) const
{
    static const QStringList kinds{Bank, Cash, Pos};
    static const QRegularExpression currencyRx(QStringLiteral("^[A-Z]{3}$"));
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminCompany);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!kinds.contains(account.kind))
            return fail(QStringLiteral("Изберете вид: банкова сметка, каса или карти."));
        const QString name = account.name.simplified();
        const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието"), name, textbound::Name);
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование."));
        if (!postable(db, account.accountCode))
            return fail(QStringLiteral("Изберете активна сметка от сметкоплана, по която се осчетоводява."));
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM cash_accounts WHERE account_code = ? AND id <> ?)"),
                      {account.accountCode, account.id})
                .toBool()) {
            return fail(QStringLiteral("Сметка %1 вече е на друга банкова сметка или каса. Всяка има своя сметка в "
                                       "сметкоплана.")
                            .arg(account.accountCode));
        }
        const QString currency = account.currency.trimmed().toUpper();
        if (!currencyRx.match(currency).hasMatch())
            return fail(QStringLiteral("Валутата е трибуквен код, например EUR или USD."));
        if (currency != Eur
            && !db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM currencies WHERE code = ? AND active = 1)"),
                          {currency})
                    .toBool()) {
            return fail(QStringLiteral("Валута %1 не е в номенклатурата на валутите („Номенклатури › Валутни курсове › "
                                       "Валути“).")
                            .arg(currency));
        }
        const QString ibanText = iban::normalize(account.iban);
        if (account.isBank() && !ibanText.isEmpty() && !iban::isValid(ibanText))
            return fail(QStringLiteral("Невалиден IBAN."));
        const QString bicText = account.bic.trimmed().toUpper();
        if (account.isBank() && !bicText.isEmpty() && !bic::isValid(bicText))
            return fail(QStringLiteral("Невалиден BIC „%1“: 8 или 11 латински главни букви и цифри без интервали "
                                       "(например UNCRBGSF).")
                            .arg(bicText));
        if (!ibanText.isEmpty()
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM cash_accounts WHERE iban = ? AND id <> ?)"),
                         {ibanText, account.id})
                   .toBool())
            return fail(QStringLiteral("Вече има сметка с този IBAN."));
        if (account.cashLimit && account.cashLimit->cents < 0)
            return fail(QStringLiteral("Лимитът на касата не може да е отрицателен."));
        if (account.isPos()) {
            const std::optional<CashAccount> settle = this->account(account.settleAccountId);
            if (!settle || !settle->isBank())
                return fail(QStringLiteral("Изберете банковата сметка, в която постъпват плащанията с карти."));
            if (!postable(db, account.feeAccount))
                return fail(QStringLiteral("Изберете сметка за разхода за таксата на банката."));
        }
        const bool isNew = account.id < 1;
        if (!isNew && !account.active && account.isDefault)
            return fail(QStringLiteral("Сметката по подразбиране не може да е неактивна."));

        const bool others =
            db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM cash_accounts WHERE kind = ? AND id <> ?)"),
                      {account.kind, account.id})
                .toBool();
        const bool isDefault = account.isDefault || !others;
        if (isDefault) {
            db.exec(QStringLiteral("UPDATE cash_accounts SET is_default = 0 WHERE kind = ? AND id <> ? AND is_default <> 0"),
                    {account.kind, account.id});
        }
        const QVariant none;
        const QVariantList values{
            account.kind,
            name,
            account.accountCode,
            currency,
            account.isBank() ? textOrNull(ibanText) : none,
            account.isBank() ? textOrNull(bicText) : none,
            account.isBank() ? textOrNull(account.bankName) : none,
            account.isCash() && account.cashLimit ? QVariant(account.cashLimit->cents) : none,
            account.isPos() ? textOrNull(account.feeAccount) : none,
            account.isPos() ? QVariant(account.settleAccountId) : none,
            isDefault ? 1 : 0,
            account.active ? 1 : 0,
        };
        qint64 id = account.id;
        if (isNew) {
            id = db.exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency, iban, bic, "
                                        "bank_name, cash_limit_cents, fee_account, settle_account_id, is_default, active) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            db.exec(QStringLiteral("UPDATE cash_accounts SET kind = ?, name = ?, account_code = ?, currency = ?, iban = ?, "
                                   "bic = ?, bank_name = ?, cash_limit_cents = ?, fee_account = ?, settle_account_id = ?, "
                                   "is_default = ?, active = ? WHERE id = ?"),
                    QVariantList(values) << id);
        }
        if (currency != Eur) {
            db.exec(QStringLiteral("INSERT OR IGNORE INTO account_features (account_code, feature) VALUES (?, 'currency')"),
                    {account.accountCode});
        }
        writeAudit(db, user,
                   QStringLiteral("%1 %2 „%3“ по сметка %4")
                       .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"),
                            kindName(account.kind).toLower(), name, account.accountCode),
                   QStringLiteral("cash_account"), id);
        return OpResult{id, QString()};
    });
}

bool CashAccountService::blocksNegative() const
{
    return switchedOn(db, BlockNegative);
}

bool CashAccountService::blocksLimit() const
{
    return switchedOn(db, BlockLimit);
}

OpResult CashAccountService::setControls(bool blockNegative, bool blockLimit) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        const auto said = [](bool on) { return on ? QStringLiteral("се спира") : QStringLiteral("се допуска"); };
        setSetting(db, BlockNegative, flag(blockNegative));
        setSetting(db, BlockLimit, flag(blockLimit));
        writeAudit(db, user,
                   QStringLiteral("Променен контрол на касата: отрицателна наличност %1, плащане над ограничението %2")
                       .arg(said(blockNegative), said(blockLimit)),
                   QStringLiteral("settings"));
        return OpResult{};
    });
}

bool CashAccountService::keptInCurrency(const CashAccount &reg, const QDate &date) const
{
    if (reg.currency == Eur)
        return false;
    return CurrencyService{db}.euroLineOn(reg, date).isEmpty() && !openedInEuro(reg);
}

bool CashAccountService::openedInEuro(const CashAccount &reg) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances o WHERE o.account_code = ? "
                                    "AND o.amount_cents <> 0 AND NOT EXISTS (SELECT 1 FROM ledger_lines l "
                                    "WHERE (l.debit_code = o.account_code OR l.credit_code = o.account_code) "
                                    "AND l.doc_date < printf('%04d-01-01', o.fiscal_year)))"),
                     {reg.accountCode})
        .toBool();
}

namespace {

// A revaluation, or a storno of one (or of its storno): it moves the euro value of the registers in a currency, and
// no cash.
bool revaluesOnly(const Database &db, const Document &doc)
{
    const CurrencyService currencies{db};
    if (currencies.isRevaluation(doc))
        return true;
    const DocumentRepository documents(db);
    QSet<qint64> seen;
    for (qint64 source = doc.stornoOf; source != 0 && !seen.contains(source);) {
        seen.insert(source);
        const std::optional<Document> reversed = documents.load(source);
        if (!reversed)
            return false;
        if (currencies.isRevaluation(*reversed))
            return true;
        source = reversed->stornoOf;
    }
    return false;
}

// The euro value of `fx` cents of `currency` paid by the cash line `line` on `day`: at the line's rate when the line
// is in that currency, else at the rate stored for the day; empty when the currency has no rate by then.
std::optional<Money> atPaymentRate(const Database &db, const EntryLine &line, const QString &currency, Money fx,
                                   const QDate &day)
{
    if (line.currency == currency && line.fxRate.micros > 0)
        return eurFromCurrency(fx, line.fxRate);
    if (line.currency == currency && line.fxAmount.cents != 0)
        return Money{mulDivRound(fx.cents, std::abs(line.amount.cents), std::abs(line.fxAmount.cents))};
    if (const std::optional<CurrencyRate> rate = CurrencyService{db}.rate(currency, day))
        return eurFromCurrency(fx, rate->rate);
    return std::nullopt;
}

// What one invoice asks in all on the day of a payment, the item being the invoice or one of its debit notes: the
// invoice with its credit notes, and its debit notes that stand, dated through the day. A payment in a currency is
// valued at the rate of its day, and so is the deal: a part in a currency is worth what it asks in that currency at
// the rate of the cash line `line` (atPaymentRate); the euro as booked when the currency has no rate by then.
Money dealTotal(const Database &db, const SettlementService &settlements, const OpenItem &item, const QDate &day,
                const EntryLine &line)
{
    const auto worth = [&](const OpenItem &part) {
        if (part.currency.isEmpty())
            return part.amount;
        return atPaymentRate(db, line, part.currency, part.fxAmount, day).value_or(part.amount - part.revalued);
    };
    if (item.docId <= 0)
        return worth(item);
    const QVariantList notes{doctype::DebitNote, doctype::ReceivedDebitNote};
    const qint64 invoice =
        db.scalar(QStringLiteral("SELECT CASE WHEN type_code IN (?, ?) AND related_doc_id IS NOT NULL "
                                 "THEN related_doc_id ELSE id END FROM documents WHERE id = ?"),
                  notes + QVariantList{item.docId})
            .toLongLong();
    Money total;
    const auto add = [&](qint64 doc) {
        if (const std::optional<OpenItem> part = settlements.item(QStringLiteral("doc:%1").arg(doc)))
            total += worth(*part);
    };
    add(invoice);
    db.each(QStringLiteral("SELECT c.id FROM documents c WHERE c.related_doc_id = ? AND c.type_code IN (?, ?) "
                           "AND c.status = ? AND c.doc_date <= ? AND ")
                + reversal::notReversed(QStringLiteral("c.id")),
            QVariantList{invoice} + notes + QVariantList{docstatus::Posted, isoDate(day)},
            [&](const SqlRow &q) { add(q.integer(0)); });
    return total;
}

// A payment below the limit goes by bank as well when it is part of what one invoice asks in all and that reaches the
// limit: the refusal for the first such invoice that the cash line `line`, numbered `lineNo` (1-based), of a
// payment dated `day` pays, or empty.
QString invoiceAtLimit(const Database &db, const QList<SettlementInput> &rows, const EntryLine &line,
                       qsizetype lineNo, Money limit, const QDate &day)
{
    const SettlementService settlements{db};
    for (const SettlementInput &row : rows) {
        if (row.lineNo != lineNo || row.writeOff || row.setOffOn.isValid() || row.amount.cents <= 0)
            continue;
        const std::optional<OpenItem> item = settlements.item(row.key);
        if (!item)
            continue;
        const Money total = dealTotal(db, settlements, *item, day, line);
        if (total < limit)
            continue;
        // What the row pays in a currency, at the same rate.
        const Money paid = item->currency.isEmpty() || row.fxAmount.cents == 0
                               ? row.amount
                               : atPaymentRate(db, line, item->currency, row.fxAmount, day).value_or(row.amount);
        return QStringLiteral("Плащането в брой от %1 EUR по %2 от %3 е част от плащане от %4 EUR, което достига "
                              "ограничението от %5 EUR (Закон за ограничаване на плащанията в брой). Платете по банка "
                              "или изключете контрола от „Банка и каса › Сметки и каси“.")
            .arg(paid.toString(),
                 item->typeCode.isEmpty() ? QStringLiteral("№ ") + item->number : item->reference(),
                 dateText(item->docDate), total.toString(), limit.toString());
    }
    return {};
}

} // namespace

QString CashAccountService::cashProblem(const Document &doc) const
{
    if (doc.typeCode == doctype::Closing)
        return {};
    // Card takings are settled once: a settlement, what moves them from a card account to a bank account, a till or
    // the fee, finds them there when posted. A storno, a refund or another line taking from the account is not
    // checked.
    QSet<QString> money;
    for (const CashAccount &a : accounts(QString(), false)) {
        if (!a.isPos())
            money.insert(a.accountCode);
    }
    for (const CashAccount &pos : doc.stornoOf > 0 ? QList<CashAccount>{} : accounts(Pos, false)) {
        Money in;
        Money out;
        for (const EntryLine &line : doc.lines) {
            const bool settles =
                line.credit == pos.accountCode && (money.contains(line.debit) || line.debit == pos.feeAccount);
            if (line.debit == pos.accountCode || settles)
                addMoved(line.amount, line.debit == pos.accountCode, in, out);
        }
        if (out <= in)
            continue;
        const QString shortfall = takingsShortfall(db, pos, doc.date, in, out, std::nullopt);
        if (!shortfall.isEmpty())
            return shortfall;
    }
    const QList<CashAccount> registers = accounts(Cash, false);
    if (registers.isEmpty())
        return {};
    const bool negative = blocksNegative();
    // A storno takes back a payment made: it is held to what the register holds, not to the limit of a payment.
    const bool limited = doc.typeCode != doctype::Storno && blocksLimit();
    if ((!negative && !limited) || revaluesOnly(db, doc))
        return {};
    const Money limit = limited ? paymentLimit(doc.date) : Money{};

    // The limit holds for a payment as a whole: the cash lines of one document to or from one partner, in one
    // direction, are one payment however many lines it is split into; and so is what one invoice asks, however
    // many documents pay it.
    QHash<qint64, Money> paid;
    const QList<SettlementInput> rows =
        limit.cents > 0 && doc.id > 0 ? SettlementService{db}.forDocument(doc.id) : QList<SettlementInput>{};
    for (const CashAccount &reg : registers) {
        // A register in a currency pays out what it holds in that currency, whatever the rates, when the document's
        // lines on it carry that currency. While its books carry it too (a revaluation's lines in euro aside), that
        // decides; with a line keyed in euro alone or an opening keyed by hand, what it holds in euro may be paid
        // out as well.
        bool inCurrency = reg.currency != Eur;
        Money in;
        Money out;
        Money fxIn;
        Money fxOut;
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const EntryLine &line = doc.lines.at(i);
            const bool debit = line.debit == reg.accountCode;
            const bool credit = line.credit == reg.accountCode;
            if (!(debit || credit))
                continue;
            if (line.currency != reg.currency)
                inCurrency = false;
            addMoved(line.amount, debit, in, out);
            addMoved(line.fxAmount, debit, fxIn, fxOut);
            if (limit.cents <= 0)
                continue;
            const qint64 partner = line.partnerId > 0 ? line.partnerId : doc.partnerId;
            if (partner > 0) {
                Money &payment = paid[debit ? partner : -partner];
                payment += line.amount;
                if (payment >= limit) {
                    return QStringLiteral("Плащането в брой от %1 EUR достига ограничението от %2 EUR (Закон за "
                                          "ограничаване на плащанията в брой). Платете по банка или изключете контрола "
                                          "от „Банка и каса › Сметки и каси“.")
                        .arg(payment.toString(), limit.toString());
                }
            }
            const QString invoice = invoiceAtLimit(db, rows, line, i + 1, limit, doc.date);
            if (!invoice.isEmpty())
                return invoice;
        }
        if (!negative || (out <= in && fxOut <= fxIn))
            continue;
        // What goes out must be there on every later day as well: the register is read at the lowest point of its
        // balance from the document's date on, as later payments already took their part.
        const LowPoint low = lowestFrom(db, reg.accountCode, doc.date, Ledger(db).balance(reg.accountCode, doc.date));
        const bool kept = inCurrency && keptInCurrency(reg, low.last);
        const Money available = low.amount + in;
        // Read in euro before the year's openings are carried, the balance lacks what the year before left: a
        // payment the year's lines alone cannot cover waits for the carry. One in the till's currency is held to
        // what the till keeps in it, which needs no openings.
        if (!kept && !inCurrency && out > in && available < out) {
            if (const QString missing = ClosingService{db, {}}.uncarriedBalance(reg.accountCode, reg.name, doc.date);
                !missing.isEmpty())
                return missing;
        }
        if (!kept && (out <= in || available >= out))
            continue;
        if (inCurrency) {
            const LowPoint fxLow =
                lowestFrom(db, reg.accountCode, doc.date,
                           CurrencyService{db}.fxBalance(reg.accountCode, reg.currency, doc.date), reg.currency);
            const Money held = fxLow.amount + fxIn;
            if (held < fxOut) {
                return notEnough(reg, fxLow.day,
                                 QStringLiteral("налични са %1 %3, а документът изплаща %2 %3.")
                                     .arg(held.toString(), fxOut.toString(), reg.currency));
            }
            continue;
        }
        return notEnough(reg, low.day,
                         QStringLiteral("налични са %1 EUR, а документът изплаща %2 EUR.")
                             .arg(available.toString(), out.toString()));
    }
    return {};
}

QString CashAccountService::openingProblem(int year, const QString &account, Money opening) const
{
    if (!blocksNegative())
        return {};
    const QList<CashAccount> registers = accounts(Cash, false);
    const auto reg = std::find_if(registers.cbegin(), registers.cend(),
                                  [&](const CashAccount &a) { return a.accountCode == account; });
    if (reg == registers.cend())
        return {};
    const Money before{db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE "
                                                "fiscal_year = ? AND account_code = ?"),
                                 {year, account})
                           .toLongLong()};
    if (opening >= before)
        return {};
    // The opening stands at the start of 1 January, before the day's documents.
    const QDate eve(year - 1, 12, 31);
    const LowPoint low = lowestFrom(db, account, eve, opening);
    if (low.amount.cents >= 0)
        return {};
    return notEnough(*reg, low.day == eve ? eve.addDays(1) : low.day,
                     QStringLiteral("с начално салдо %1 EUR наличността би била %2 EUR.")
                         .arg(opening.toString(), low.amount.toString()));
}

PosSettlement CashAccountService::posSettlement(qint64 posAccountId, const QDate &date, Money amount, Money fee) const
{
    PosSettlement result;
    const QString refusal = access::denied(db, user, rights::BankEnter);
    if (!refusal.isEmpty()) {
        result.error = refusal;
        return result;
    }
    const std::optional<CashAccount> pos = account(posAccountId);
    if (!pos || !pos->isPos()) {
        result.error = QStringLiteral("Изберете сметка за плащания с карти.");
        return result;
    }
    const std::optional<CashAccount> bank = account(pos->settleAccountId);
    if (!bank) {
        result.error = QStringLiteral("Сметката за карти няма банкова сметка за постъпленията.");
        return result;
    }
    if (!date.isValid()) {
        result.error = QStringLiteral("Въведете дата.");
        return result;
    }
    if (amount.cents <= 0 || fee >= amount || fee.cents < 0) {
        result.error = QStringLiteral("Въведете сумата на плащанията с карти и таксата; таксата е по-малка от сумата.");
        return result;
    }
    result.error = takingsShortfall(db, *pos, date, Money{}, amount, 0);
    if (!result.error.isEmpty())
        return result;

    EntryLine received;
    received.debit = bank->accountCode;
    received.credit = pos->accountCode;
    received.amount = amount - fee;
    received.note = QStringLiteral("Постъпление от плащания с карти");
    result.lines.append(received);
    if (fee.cents > 0) {
        EntryLine charge;
        charge.debit = pos->feeAccount;
        charge.credit = pos->accountCode;
        charge.amount = fee;
        charge.note = QStringLiteral("Такса за плащания с карти");
        result.lines.append(charge);
    }
    result.typeCode = doctype::BankStatement;
    result.date = date;
    result.partnerLabel = bank->name;
    result.basis = QStringLiteral("Отчитане на плащанията с карти · %1").arg(pos->name);
    return result;
}

OpResult CashAccountService::settlePos(qint64 posAccountId, const QDate &date, Money amount, Money fee,
                                      bool post) const
{
    return transact(db, [&]() -> OpResult {
        const PosSettlement settlement = posSettlement(posAccountId, date, amount, fee);
        if (!settlement.error.isEmpty())
            return fail(settlement.error);
        DocumentInput input;
        input.typeCode = settlement.typeCode;
        input.date = settlement.date;
        input.partnerLabel = settlement.partnerLabel;
        input.basis = settlement.basis;
        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Bank;
        return documents.saveLines(input, settlement.lines, post);
    });
}

} // namespace tuvel
