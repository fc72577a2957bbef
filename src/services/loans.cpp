#include "loans.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/loansets.h"
#include "core/plural.h"
#include "core/schedule.h"
#include "core/sqlvalues.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "services/cashaccounts.h"
#include "services/chart.h"
#include "services/documents.h"
#include "services/madedrafts.h"
#include "services/postingeffects.h"
#include "support.h"

#include <cstdlib>

namespace tuvel {

namespace {

const QString Right = rights::BankEnter;
const QString NoRecord = QStringLiteral("Няма такъв запис.");
const QString RateRange = QStringLiteral("Годишната лихва е от 0 до 100 %.");
constexpr qint64 MaxRate = 100000000;
// A schedule whose interest or payments pass 64 bits: dates centuries apart on a large principal.
const QString PlanTooLarge = QStringLiteral("Погасителният план не може да се пресметне: сумите му излизат извън "
                                            "обхвата на числата. Проверете главницата, лихвата и датите.");

const QString LoanColumns = QStringLiteral(
    "id, kind, name, COALESCE(partner_id, 0), principal_cents, rate_micros, start_date, first_due, instalments, "
    "method, day_basis, principal_account, interest_account, COALESCE(cash_account_id, 0), "
    "COALESCE(drawdown_doc_id, 0), active, COALESCE(note, ''), COALESCE(stopped_on, '')");

const QString ScheduleSql = QStringLiteral(
    "SELECT s.id, s.loan_id, s.no, s.due_date, s.principal_cents, s.interest_cents, s.balance_cents, s.rate_micros, "
    "CASE WHEN d.id IS NULL THEN 0 WHEN d.status = ? AND ") + reversal::reversed(QStringLiteral("d.id"))
    + QStringLiteral(" THEN 0 ELSE d.id END, COALESCE(d.status, ''), COALESCE(s.planned_interest_cents, s.interest_cents) "
                     "FROM loan_schedule s LEFT JOIN documents d ON d.id = s.document_id ");

// The schedule rows as they stood at the end of the date ?3: a row that a change of rate from a later day replaced,
// as it was before the first such change.
const QString StoodSql = QStringLiteral(
    "SELECT c.loan_id, c.document_id, COALESCE(h.due_date, c.due_date) AS due_date, "
    "COALESCE(h.principal_cents, c.principal_cents) AS principal_cents FROM loan_schedule c "
    "LEFT JOIN loan_schedule_replaced h ON h.id = (SELECT MIN(x.id) FROM loan_schedule_replaced x "
    "WHERE x.loan_id = c.loan_id AND x.no = c.no AND x.replaced_on > ?3)");

const QString LiveDocument =
    QStringLiteral("(d.status = ? OR (d.status = ? AND ") + reversal::notReversed(QStringLiteral("d.id"))
    + QStringLiteral("))");

// A draft or a standing payment of an instalment; a reversed one counts as none.
const QString HasRowDocument =
    QStringLiteral("SELECT EXISTS (SELECT 1 FROM loan_schedule s JOIN documents d ON d.id = s.document_id "
                   "WHERE s.loan_id = ? AND ") + LiveDocument + QStringLiteral(")");
// The drawdown's document, a draft or one that no storno took back.
const QString LiveDrawdown =
    QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.id = ? AND ") + LiveDocument + QStringLiteral(")");
// Any document made for the loan, reversed ones too, whether its schedule still names it or not.
const QString HasAnyDocument = QStringLiteral("SELECT EXISTS (SELECT 1 FROM loan_documents WHERE loan_id = ?)");

// What is wrong with the contract's accounts for its side: a debt's interest is a cost and its principal no asset,
// a claim's interest is an income and its principal no liability.
QString sideRefusal(const Database &db, const Loan &loan)
{
    const QString principal =
        db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {loan.principalAccount}).toString();
    if (loankind::isDebt(loan.kind)) {
        if (incomeAccount(db, loan.interestAccount))
            return QStringLiteral("Лихвите по получен кредит или лизинг са разход: изберете сметка за разходи за "
                                  "лихви, не сметка %1 за приходи.")
                .arg(loan.interestAccount);
        if (principal == acckind::Active)
            return QStringLiteral("Главницата по получен кредит или лизинг е задължение: изберете пасивна сметка, "
                                  "не активната %1.")
                .arg(loan.principalAccount);
        return {};
    }
    if (costAccount(db, loan.interestAccount))
        return QStringLiteral("Лихвите по предоставен заем или депозит са приход: изберете сметка за приходи от "
                              "лихви, не сметка %1 за разходи.")
            .arg(loan.interestAccount);
    if (principal == acckind::Passive)
        return QStringLiteral("Главницата по предоставен заем или депозит е вземане: изберете активна сметка, не "
                              "пасивната %1.")
            .arg(loan.principalAccount);
    return {};
}

// The loan's own record of a document made for it; a deleted draft leaves it with the document.
void keepDocument(const Database &db, qint64 loanId, qint64 documentId)
{
    db.exec(QStringLiteral("INSERT OR IGNORE INTO loan_documents (loan_id, document_id) VALUES (?, ?)"),
            {loanId, documentId});
}

// The first posted document of the contract that no reversal took back: "БИ 12 от 15.01.2026" and its year; an
// empty text when none.
struct FirstPosted {
    QString text;
    int year = 0;
};

FirstPosted firstStandingPosted(const Database &db, qint64 loanId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM loan_documents ld "
                                         "JOIN documents d ON d.id = ld.document_id WHERE ld.loan_id = ? AND "
                                         "d.status = ? AND ")
                              + reversal::notReversed(QStringLiteral("d.id"))
                              + QStringLiteral(" ORDER BY d.doc_date, d.id LIMIT 1"),
                          {loanId, docstatus::Posted});
    if (!q.next())
        return {};
    const QDate date = fromIsoDate(q.value(2).toString());
    return {QStringLiteral("%1 от %2").arg(referenceOrDraft(q.value(0).toString(), q.value(1).toString()),
                                           dateText(date)),
            date.year()};
}

// The year of the latest openings when the contract started before it: they brought its balance in, as a drawdown
// of the books would have. 0 for a contract started since, beside an older balance of its partner or not.
int openingsOf(const Database &db, const Loan &stored)
{
    const int year = db.scalar(QStringLiteral("SELECT COALESCE(MAX(fiscal_year), 0) FROM opening_balances")).toInt();
    return year > 0 && stored.start.isValid() && stored.start < QDate(year, 1, 1) ? year : 0;
}

const QString PrincipalField = QStringLiteral("principalAccount");
const QString InterestField = QStringLiteral("interestAccount");
const QString PartnerField = QStringLiteral("partner");

// A balance on one of the contract's accounts: for its partner where the account is kept by partner, else the
// account's whole.
struct HeldBalance {
    QString field; // PrincipalField or InterestField
    QString account;
    bool byPartner = false;
    Money balance; // debit positive
};

// The balances that keep a contract with a standing posted document on its accounts, and on its partner where an
// account is kept by partner, as the books hold them: the openings that hold at the year of that document (the
// latest year's up to it, carried on or not; none when no year has any, and then every line counts), or of the
// openings that brought a contract with none in, and every
// posted line from their year on, whatever its date, so that one dated after the working date counts as well. An
// interest account that is a cost or an income holds the period's interest, nothing the contract owes or is owed,
// and keeps nothing. On an account not kept by partner the whole balance keeps the field, shared by other
// contracts or not: the contract's documents put only the interest paid on its interest account, the accrued
// side comes from documents that name no contract, and an opening names none either.
QList<HeldBalance> heldBalances(const Database &db, const Loan &stored, int fromYear)
{
    const int opened =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(fiscal_year), 0) FROM opening_balances WHERE fiscal_year <= ?"),
                  {fromYear})
            .toInt();
    const QString linesFrom = opened > 0 ? isoDate(QDate(opened, 1, 1)) : QStringLiteral("0000-01-01");
    QList<HeldBalance> held;
    for (const auto &[field, account] :
         {std::pair{PrincipalField, stored.principalAccount}, std::pair{InterestField, stored.interestAccount}}) {
        if (field == InterestField && (costAccount(db, account) || incomeAccount(db, account)))
            continue;
        HeldBalance h{field, account, false, {}};
        h.byPartner = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM account_features WHERE account_code = ? "
                                               "AND feature = 'partner')"),
                                {account})
                          .toBool();
        // As the trial balance by partner keys a line: its own partner, else its document's.
        h.balance = Money{
            db.scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(amount_cents), 0) FROM opening_balances WHERE "
                                     "account_code = ?1 AND fiscal_year = ?2 AND (?3 = 0 OR COALESCE(partner_id, -1) = "
                                     "?4)) + (SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents "
                                     "ELSE -e.amount_cents END), 0) FROM entries e JOIN documents d ON d.id = "
                                     "e.document_id WHERE d.status = ?5 AND d.doc_date >= ?6 AND (e.debit_code = ?1 "
                                     "OR e.credit_code = ?1) AND (?3 = 0 OR COALESCE(e.partner_id, d.partner_id, -1) "
                                     "= ?4))"),
                      {account, opened, h.byPartner ? 1 : 0, stored.partnerId > 0 ? stored.partnerId : -1,
                       docstatus::Posted, linesFrom})
                .toLongLong()};
        if (h.balance.cents != 0)
            held << h;
    }
    return held;
}

// "Контрагентът", "Контрагентът и сметката за лихвите"; lower case after the first.
QString subjectsText(const QStringList &subjects)
{
    QStringList words = subjects;
    for (qsizetype k = 1; k < words.size(); ++k)
        words[k] = words.at(k).at(0).toLower() + words.at(k).mid(1);
    return words.join(QStringLiteral(" и "));
}

// What is wrong with a change of the partner or an account of a contract with a standing posted document, naming
// every field the change may not touch: its principal account stays whatever its balance, and its partner and
// interest account while the books hold its balance on them, since the instalments to come would go elsewhere than
// the balance. Once the balance is moved, they may change. A contract the openings brought in, with no such
// document, keeps its principal account too only while its balance stands there. Empty when none changes or
// nothing holds it.
QString heldRefusal(const Database &db, const Loan &stored, const Loan &loan)
{
    const bool principal = stored.principalAccount != loan.principalAccount;
    const bool interest = stored.interestAccount != loan.interestAccount;
    const bool partner = stored.partnerId != loan.partnerId;
    if (!principal && !interest && !partner)
        return {};
    const FirstPosted posted = firstStandingPosted(db, stored.id);
    const int openings = posted.text.isEmpty() ? openingsOf(db, stored) : 0;
    if (posted.text.isEmpty() && openings == 0)
        return {};
    bool keepsPartner = false;
    bool keepsPrincipal = false;
    bool keepsInterest = false;
    QStringList balances;
    for (const HeldBalance &h : heldBalances(db, stored, openings > 0 ? openings : posted.year)) {
        const bool ofPrincipal = openings > 0 && h.field == PrincipalField && principal;
        const bool account = (h.field == InterestField && interest) || ofPrincipal;
        const bool ofPartner = partner && h.byPartner;
        if (!account && !ofPartner)
            continue;
        keepsPartner = keepsPartner || ofPartner;
        keepsPrincipal = keepsPrincipal || ofPrincipal;
        keepsInterest = keepsInterest || (account && !ofPrincipal);
        QString of;
        if (h.byPartner) {
            const QString name =
                db.scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {stored.partnerId}).toString();
            of = name.isEmpty() ? QStringLiteral(" без контрагент") : QStringLiteral(" на „%1“").arg(name);
        }
        balances << QStringLiteral("по сметка %1%2 стои салдо %3")
                        .arg(h.account, of, Money{std::abs(h.balance.cents)}.toString());
    }
    QStringList subjects;
    if (keepsPartner)
        subjects << QStringLiteral("Контрагентът");
    if (keepsPrincipal)
        subjects << QStringLiteral("Сметката за главницата");
    if (keepsInterest)
        subjects << QStringLiteral("Сметката за лихвите");
    const QString stays = subjects.size() > 1 ? QStringLiteral("не се променят") : QStringLiteral("не се променя");
    const QString moved = balances.size() > 1 ? QStringLiteral("салдата") : QStringLiteral("салдото");
    const QString whileHeld = QStringLiteral("%1 %2, докато %3").arg(subjectsText(subjects), stays,
                                                                    balances.join(QStringLiteral(" и ")));
    if (openings > 0)
        return balances.isEmpty() ? QString()
                                  : QStringLiteral("%1: договорът е въведен с началните салда за %2 г. Първо "
                                                   "прехвърлете %3 с мемориален ордер.")
                                        .arg(whileHeld, QString::number(openings), moved);
    // The split of the loan by its term at an earlier date reads the contract's principal account as it is now.
    const QString kept = QStringLiteral("Сметката за главницата не се променя: по договора е осчетоводен %1, а "
                                        "разделянето на заема по срокове към минали дати чете сметката му.")
                             .arg(posted.text);
    const QString undo = QStringLiteral("сторнирайте осчетоводените документи по договора.");
    if (balances.isEmpty())
        return principal ? kept + QStringLiteral(" Първо ") + undo : QString();
    if (principal)
        return QStringLiteral("%1 %2. Първо сторнирайте осчетоводените документи по договора; %3 се %4 и след като "
                              "%5 се %6 с мемориален ордер.")
            .arg(kept, whileHeld, subjectsText(subjects).toLower(),
                 subjects.size() > 1 ? QStringLiteral("променят") : QStringLiteral("променя"), moved,
                 balances.size() > 1 ? QStringLiteral("прехвърлят") : QStringLiteral("прехвърли"));
    return QStringLiteral("%1: по договора е осчетоводен %2. Първо прехвърлете %3 с мемориален ордер или %4")
        .arg(whileHeld, posted.text, moved, undo);
}

Loan readLoan(const QSqlQuery &q)
{
    Loan l;
    l.id = q.value(0).toLongLong();
    l.kind = q.value(1).toString();
    l.name = q.value(2).toString();
    l.partnerId = q.value(3).toLongLong();
    l.principal = Money{q.value(4).toLongLong()};
    l.rate = Decimal{q.value(5).toLongLong()};
    l.start = fromIsoDate(q.value(6).toString());
    l.firstDue = fromIsoDate(q.value(7).toString());
    l.instalments = q.value(8).toInt();
    l.method = q.value(9).toString();
    l.dayBasis = q.value(10).toString();
    l.principalAccount = q.value(11).toString();
    l.interestAccount = q.value(12).toString();
    l.cashAccountId = q.value(13).toLongLong();
    l.drawdownDocId = q.value(14).toLongLong();
    l.active = q.value(15).toInt() != 0;
    l.note = q.value(16).toString();
    l.stoppedOn = fromIsoDate(q.value(17).toString());
    return l;
}

LoanRow readRow(const QSqlQuery &q)
{
    LoanRow r;
    r.id = q.value(0).toLongLong();
    r.loanId = q.value(1).toLongLong();
    r.no = q.value(2).toInt();
    r.due = fromIsoDate(q.value(3).toString());
    r.principal = Money{q.value(4).toLongLong()};
    r.interest = Money{q.value(5).toLongLong()};
    r.balance = Money{q.value(6).toLongLong()};
    r.rate = Decimal{q.value(7).toLongLong()};
    r.documentId = q.value(8).toLongLong();
    const QString status = q.value(9).toString();
    // Due again, the instalment has its planned interest back.
    if (r.documentId == 0)
        r.interest = Money{q.value(10).toLongLong()};
    r.status = r.documentId == 0 ? loanrow::Due
               : status == docstatus::Posted ? loanrow::Paid
                                                    : loanrow::Draft;
    return r;
}

bool termsDiffer(const Loan &a, const Loan &b)
{
    return a.principal != b.principal || a.rate.micros != b.rate.micros || a.start != b.start
           || a.firstDue != b.firstDue || a.instalments != b.instalments || a.method != b.method
           || a.dayBasis != b.dayBasis;
}

QString moneyType(const CashAccount &account, bool in)
{
    if (account.isBank())
        return doctype::BankStatement;
    return in ? doctype::CashReceipt : doctype::CashPayment;
}

std::optional<CashAccount> moneyAccount(const Database &db, const Loan &loan)
{
    const CashAccountService cash{db, QString()};
    if (loan.cashAccountId > 0)
        return cash.account(loan.cashAccountId);
    return cash.defaultOf(cashkind::Bank);
}

// A contract is in euro: its money moves only through an account in euro. Empty when the account is one.
QString currencyRefusal(const CashAccount &account)
{
    if (account.currency == QLatin1String("EUR"))
        return {};
    return QStringLiteral("„%1“ е в %2, а договорът е в евро. Изберете банкова сметка или каса в евро.")
        .arg(account.name, account.currency);
}

EntryLine entry(const QString &debit, const QString &credit, Money amount, const QString &note, qint64 partner)
{
    EntryLine line;
    line.debit = debit;
    line.credit = credit;
    line.amount = amount;
    line.note = note;
    line.partnerId = partner;
    return line;
}

DocumentInput moneyDocument(const Loan &loan, const CashAccount &account, bool in, const QDate &date,
                            const QString &basis)
{
    DocumentInput input;
    input.typeCode = moneyType(account, in);
    input.date = date;
    input.partnerId = loan.partnerId;
    input.partnerLabel = account.name;
    input.basis = basis;
    return input;
}

// Saves the document's lines inside the open transaction; a refusal comes back unchanged.
OpResult saveDocument(const Database &db, const QString &user, const DocumentInput &input,
                      const QList<EntryLine> &lines, bool post)
{
    DocumentService documents(db, user, PostingAccounts{});
    return documents.saveLines(input, lines, post);
}

} // namespace

LoanService::LoanService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString LoanService::kindName(const QString &kind)
{
    return loankind::title(kind);
}

int LoanService::methodOf(const QString &method)
{
    if (method == loanmethod::Linear)
        return 1;
    return method == loanmethod::Bullet ? 2 : 0;
}

int LoanService::basisOf(const QString &basis)
{
    if (basis == loanbasis::Act360)
        return 1;
    return basis == loanbasis::Act365 ? 2 : 0;
}

OpResult LoanService::save(const Loan &loan) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const QString name = loan.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Наименованието"), name, textbound::Name},
            {QStringLiteral("Бележката"), loan.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование, например банката и номера на договора."));
        if (!loankind::all().contains(loan.kind) || !loanmethod::all().contains(loan.method)
            || !loanbasis::all().contains(loan.dayBasis))
            return fail(QStringLiteral("Изберете вид, начин на погасяване и база за лихвата."));
        if (loan.principal.cents <= 0)
            return fail(QStringLiteral("Въведете главницата."));
        if (!withinAmountBound(loan.principal.cents))
            return fail(amountBoundRefusal(loan.principal));
        if (loan.rate.micros < 0 || loan.rate.micros > MaxRate)
            return fail(RateRange);
        if (loan.instalments < 1 || loan.instalments > 600)
            return fail(QStringLiteral("Вноските са от 1 до 600."));
        if (!loan.start.isValid() || !loan.firstDue.isValid() || loan.firstDue < loan.start)
            return fail(QStringLiteral("Първата вноска не е преди началната дата."));
        if (!accountExists(db_, loan.principalAccount, AccountScope::Postable) || !accountExists(db_, loan.interestAccount, AccountScope::Postable)
            || loan.principalAccount == loan.interestAccount)
            return fail(QStringLiteral("Изберете сметка за главницата и различна сметка за лихвите."));
        // A contract stored before the check keeps its accounts until its kind or accounts change.
        const std::optional<Loan> before = loan.id < 1 ? std::nullopt : load(loan.id);
        if (!before || before->kind != loan.kind || before->principalAccount != loan.principalAccount
            || before->interestAccount != loan.interestAccount) {
            const QString side = sideRefusal(db_, loan);
            if (!side.isEmpty())
                return fail(side);
        }
        if (loan.cashAccountId > 0) {
            const std::optional<CashAccount> account = CashAccountService{db_, QString()}.account(loan.cashAccountId);
            if (!account)
                return fail(QStringLiteral("Изберете банковата сметка или касата на плащанията."));
            const QString foreign = currencyRefusal(*account);
            if (!foreign.isEmpty())
                return fail(foreign);
        }
        QVariant stoppedOn;
        if (!loan.active) {
            const QString refusal = stopRefusal(loan, before, &stoppedOn);
            if (!refusal.isEmpty())
                return fail(refusal);
        }

        const QString note = loan.note.simplified();
        const QVariantList values = {loan.kind, name, idOrNull(loan.partnerId), loan.principal.cents,
                                     loan.rate.micros, isoDate(loan.start), isoDate(loan.firstDue), loan.instalments,
                                     loan.method, loan.dayBasis, loan.principalAccount, loan.interestAccount,
                                     idOrNull(loan.cashAccountId), loan.active ? 1 : 0, textNotNull(note),
                                     stoppedOn};
        const bool isNew = loan.id < 1;
        qint64 id = loan.id;
        if (isNew) {
            id = db_.exec(QStringLiteral("INSERT INTO loans (kind, name, partner_id, principal_cents, rate_micros, "
                                         "start_date, first_due, instalments, method, day_basis, principal_account, "
                                         "interest_account, cash_account_id, active, note, stopped_on) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values)
                     .lastInsertId()
                     .toLongLong();
            writeSchedule(id, loan);
        } else {
            const std::optional<Loan> stored = load(id);
            if (!stored)
                return fail(NoRecord);
            const bool changed = termsDiffer(*stored, loan);
            const bool rowDocuments = db_.scalar(HasRowDocument, {id, docstatus::Draft, docstatus::Posted}).toBool();
            if (changed && rowDocuments)
                return fail(QStringLiteral("Вече има платени вноски: главницата, срокът и начинът не се променят. "
                                           "Нова лихва се задава от „Нова лихва“."));
            // The drawdown's document carries the principal and, as every document of the loan, its direction.
            const bool drawn = stored->drawdownDocId > 0
                               && db_.scalar(LiveDrawdown, {stored->drawdownDocId, docstatus::Draft,
                                                            docstatus::Posted})
                                      .toBool();
            if (drawn && stored->principal != loan.principal)
                return fail(QStringLiteral("За главницата вече има документ и тя не се променя. Първо сторнирайте "
                                           "документа или изтрийте черновата му."));
            if ((drawn || rowDocuments) && stored->kind != loan.kind)
                return fail(QStringLiteral("По договора вече има документи и видът му не се променя. Първо ги "
                                           "сторнирайте или изтрийте черновите им."));
            const QString held = heldRefusal(db_, *stored, loan);
            if (!held.isEmpty())
                return fail(held);
            db_.exec(QStringLiteral("UPDATE loans SET kind = ?, name = ?, partner_id = ?, principal_cents = ?, "
                                    "rate_micros = ?, start_date = ?, first_due = ?, instalments = ?, method = ?, "
                                    "day_basis = ?, principal_account = ?, interest_account = ?, cash_account_id = ?, "
                                    "active = ?, note = ?, stopped_on = ? WHERE id = ?"),
                     values + QVariantList{id});
            if (changed)
                writeSchedule(id, loan);
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 %2 „%3“: %4 EUR при %5 %, %6")
                       .arg(isNew ? QStringLiteral("Нов") : QStringLiteral("Променен"), kindName(loan.kind).toLower(),
                            name, loan.principal.toString(), loan.rate.toString(),
                            countOf(loan.instalments, QStringLiteral("вноска"), QStringLiteral("вноски"))),
                   QStringLiteral("loan"), id);
        return OpResult{id, {}};
    }, {Transaction::Begin::Immediate, PlanTooLarge});
}

QString LoanService::stopRefusal(const Loan &loan, const std::optional<Loan> &before, QVariant *stoppedOn) const
{
    const bool wasStopped = before && !before->active;
    // Saved again with its day or none, a stopped contract keeps its day, or none in an older file.
    if (wasStopped && (!loan.stoppedOn.isValid() || loan.stoppedOn == before->stoppedOn)) {
        *stoppedOn = dateOrNull(before->stoppedOn);
        return {};
    }
    // Its latest standing posted document: the contract ran until the end of that day.
    QSqlQuery last = db_.exec(
        QStringLiteral("SELECT d.doc_date, d.type_code, COALESCE(d.number, ''), d.id = COALESCE(l.drawdown_doc_id, 0), "
                       "(SELECT MIN(s.no) FROM loan_schedule s WHERE s.loan_id = l.id AND s.document_id = d.id) "
                       "FROM loan_documents ld JOIN loans l ON l.id = ld.loan_id JOIN documents d ON d.id = "
                       "ld.document_id WHERE ld.loan_id = ? AND d.status = ? AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" ORDER BY d.doc_date DESC, d.id DESC LIMIT 1"),
        {loan.id, docstatus::Posted});
    const bool documented = loan.id > 0 && last.next();
    QDate day = loan.stoppedOn;
    if (!day.isValid()) {
        if (documented)
            return QStringLiteral("Въведете датата, от която договорът е спрян, във вида дд.мм.гггг.");
        // Without a document of its own the contract never ran: stopped from its start.
        day = loan.start;
    }
    if (documented) {
        const QDate posted = fromIsoDate(last.value(0).toString());
        if (day <= posted) {
            const QString what = last.value(3).toBool()       ? QStringLiteral("главницата")
                                 : !last.value(4).isNull() ? QStringLiteral("вноска № %1").arg(last.value(4).toInt())
                                                            : QStringLiteral("документ по договора");
            return QStringLiteral("Договорът не може да е спрян от %1: по него е осчетоводен %2 от %3 (%4). "
                                  "Въведете ден след %3.")
                .arg(dateText(day), referenceOrDraft(last.value(1).toString(), last.value(2).toString()),
                     dateText(posted), what);
        }
    }
    *stoppedOn = isoDate(day);
    return {};
}

void LoanService::writeSchedule(qint64 loanId, const Loan &loan) const
{
    // New terms while no instalment is paid make the contract anew: no earlier schedule of it stands at any date.
    db_.exec(QStringLiteral("DELETE FROM loan_schedule_replaced WHERE loan_id = ?"), {loanId});
    db_.exec(QStringLiteral("DELETE FROM loan_schedule WHERE loan_id = ?"), {loanId});
    const QList<Instalment> plan =
        repaymentSchedule(loan.principal, loan.rate, loan.start, loan.firstDue, loan.instalments,
                          static_cast<RepaymentMethod>(methodOf(loan.method)),
                          static_cast<DayBasis>(basisOf(loan.dayBasis)));
    for (const Instalment &i : plan) {
        db_.exec(QStringLiteral("INSERT INTO loan_schedule (loan_id, no, due_date, principal_cents, interest_cents, "
                                "balance_cents, rate_micros) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {loanId, i.no, isoDate(i.due), i.principal.cents, i.interest.cents, i.balance.cents,
                  loan.rate.micros});
    }
}

std::optional<Loan> LoanService::load(qint64 id) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT ") + LoanColumns + QStringLiteral(" FROM loans WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return readLoan(q);
}

QList<Loan> LoanService::list(bool activeOnly) const
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT ") + LoanColumns
                               + QStringLiteral(" FROM loans WHERE active = 1 OR ? = 0 ORDER BY start_date, id"),
                           {activeOnly ? 1 : 0});
    QList<Loan> loans;
    while (q.next())
        loans << readLoan(q);
    return loans;
}

OpResult LoanService::remove(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const std::optional<Loan> loan = load(id);
        if (!loan)
            return fail(NoRecord);
        if (db_.scalar(HasAnyDocument, {id}).toBool())
            return fail(QStringLiteral("Вече има документи по този договор. Може да бъде спрян, но не и изтрит."));
        db_.exec(QStringLiteral("DELETE FROM loans WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрит %1 „%2“").arg(kindName(loan->kind).toLower(), loan->name),
                   QStringLiteral("loan"), id);
        return {};
    });
}

LoanHeld LoanService::heldBy(qint64 loanId) const
{
    LoanHeld held;
    const std::optional<Loan> stored = load(loanId);
    if (!stored)
        return held;
    const FirstPosted posted = firstStandingPosted(db_, loanId);
    held.posted = posted.text;
    held.openings = posted.text.isEmpty() ? openingsOf(db_, *stored) : 0;
    if (posted.text.isEmpty() && held.openings == 0)
        return held;
    for (const HeldBalance &h : heldBalances(db_, *stored, held.openings > 0 ? held.openings : posted.year)) {
        if (h.byPartner && !held.fields.contains(PartnerField))
            held.fields << PartnerField;
        held.fields << h.field;
    }
    if (held.openings == 0 && !held.fields.contains(PrincipalField))
        held.fields << PrincipalField;
    return held;
}

QList<LoanRow> LoanService::rows(const QString &tail, const QVariantList &values) const
{
    QSqlQuery q = db_.exec(ScheduleSql + tail, QVariantList{docstatus::Posted} + values);
    QList<LoanRow> list;
    while (q.next())
        list << readRow(q);
    return list;
}

QList<LoanRow> LoanService::schedule(qint64 loanId) const
{
    return rows(QStringLiteral("WHERE s.loan_id = ? ORDER BY s.no"), {loanId});
}

std::optional<LoanRow> LoanService::scheduleRow(qint64 rowId) const
{
    const QList<LoanRow> found = rows(QStringLiteral("WHERE s.id = ?"), {rowId});
    return found.isEmpty() ? std::nullopt : std::optional<LoanRow>(found.first());
}

Money LoanService::outstanding(qint64 loanId) const
{
    Money sum;
    for (const LoanRow &r : schedule(loanId)) {
        if (r.status != loanrow::Paid)
            sum += r.principal;
    }
    return sum;
}

std::optional<LoanRow> LoanService::nextDue(qint64 loanId) const
{
    for (const LoanRow &r : schedule(loanId)) {
        if (r.status == loanrow::Due)
            return r;
    }
    return std::nullopt;
}

QList<LoanRow> LoanService::dueBy(const QDate &date) const
{
    QList<LoanRow> due;
    for (const LoanRow &r : rows(QStringLiteral("JOIN loans l ON l.id = s.loan_id WHERE l.active = 1 AND "
                                                "s.due_date <= ? ORDER BY s.due_date, s.loan_id, s.no"),
                                 {isoDate(date)})) {
        if (r.status == loanrow::Due)
            due << r;
    }
    return due;
}

std::optional<Money> LoanService::principalDueAfter(const QString &account, const QDate &date,
                                                    const QDate &horizon, LoanSide side) const
{
    // A document posted by the date, or after it, as it stood at the end of the date: a storno dated later does
    // not take it back yet.
    const auto posted = [](const char *id, const char *when) {
        return QStringLiteral("EXISTS (SELECT 1 FROM documents d WHERE d.id = %1 AND d.status = ?2 "
                              "AND d.doc_date %2 ?3 AND %3)")
            .arg(QLatin1String(id), QLatin1String(when),
                 reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?3")));
    };
    // Running at the end of the date: a contract stopped on a later day was still running then.
    const QString running = QStringLiteral("(l.active = 1 OR l.stopped_on > ?3)");
    const bool debts = side == LoanSide::Debts;
    QSqlQuery q = db_.exec(
        QStringLiteral("SELECT COUNT(DISTINCT l.id), COALESCE(SUM(CASE WHEN s.due_date > ?1 AND CASE WHEN %6 "
                       "THEN NOT %1 ELSE %2 END THEN s.principal_cents ELSE 0 END), 0) FROM loans l "
                       "LEFT JOIN (%7) s ON s.loan_id = l.id WHERE l.principal_account = ?4 "
                       "AND l.kind IN (?5, ?6) AND ((l.kind = ?7 AND l.start_date <= ?3) OR %3 OR (l.drawdown_doc_id "
                       "IS NULL AND EXISTS (SELECT 1 FROM loan_schedule r WHERE r.loan_id = l.id AND %5))) "
                       "AND (%6 OR EXISTS (SELECT 1 FROM loan_schedule p WHERE p.loan_id = l.id AND %4))")
            .arg(posted("s.document_id", "<="), posted("s.document_id", ">"), posted("l.drawdown_doc_id", "<="),
                 posted("p.document_id", ">"), posted("r.document_id", "<="), running, StoodSql),
        {isoDate(horizon), docstatus::Posted, isoDate(date), account,
         debts ? loankind::Taken : loankind::Given, debts ? loankind::Lease : loankind::Deposit, loankind::Lease});
    if (!q.next() || q.value(0).toLongLong() == 0)
        return std::nullopt;
    return Money{q.value(1).toLongLong()};
}

QList<LoanMoves> LoanService::leasePrincipalMoves(const QDate &from, const QDate &to) const
{
    QList<LoanMoves> moves;
    if (!db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM loans WHERE kind = ?)"), {loankind::Lease}).toBool())
        return moves;
    // On an account a lease shares with other contracts, a line is the lease's when its document is one made for
    // the lease, or takes one back: an instalment paid, stornoed and paid again keeps both its payments.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    db_.each(QStringLiteral("SELECT %1, %2, SUM(%3), COUNT(*) FROM ledger_lines l "
                            "WHERE l.doc_date BETWEEN ?1 AND ?2 AND EXISTS (SELECT 1 FROM loans k WHERE k.kind = ?3 "
                            "AND k.principal_account IN (l.debit_code, l.credit_code) AND (NOT EXISTS (SELECT 1 FROM "
                            "loans o WHERE o.principal_account = k.principal_account AND o.kind <> ?3) OR EXISTS "
                            "(SELECT 1 FROM loan_documents s WHERE s.loan_id = k.id AND s.document_id = %4))) "
                            "GROUP BY 1, 2")
                 .arg(line.debit, line.credit, line.amount,
                      reversal::countedDocument(QStringLiteral("l.document_id"))),
             {isoDate(from), isoDate(to), loankind::Lease}, [&](const SqlRow &q) {
                 moves << LoanMoves{q.text(0), q.text(1), Money{q.integer(2)}, q.integer(3)};
             });
    return moves;
}

OpResult LoanService::drawdown(qint64 loanId, const QDate &date, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        const std::optional<Loan> loan = load(loanId);
        if (!loan)
            return fail(NoRecord);
        if (loan->kind == loankind::Lease)
            return fail(QStringLiteral("Задължението по лизинг възниква с документа за актива, не с постъпление на пари."));
        if (loan->drawdownDocId > 0
            && db_.scalar(LiveDrawdown, {loan->drawdownDocId, docstatus::Draft, docstatus::Posted}).toBool())
            return fail(QStringLiteral("Вече има документ за главницата."));
        const std::optional<CashAccount> account = moneyAccount(db_, *loan);
        if (!account)
            return fail(QStringLiteral("Изберете банковата сметка на договора."));
        const QString foreign = currencyRefusal(*account);
        if (!foreign.isEmpty())
            return fail(foreign);
        const bool in = loan->kind == loankind::Taken;
        const QString basis = QStringLiteral("%1 „%2“: %3")
                                  .arg(kindName(loan->kind), loan->name,
                                       in ? QStringLiteral("усвояване на главницата")
                                          : QStringLiteral("предоставяне на главницата"));
        const EntryLine line = in ? entry(account->accountCode, loan->principalAccount, loan->principal, basis,
                                          loan->partnerId)
                                  : entry(loan->principalAccount, account->accountCode, loan->principal, basis,
                                          loan->partnerId);
        const OpResult saved = saveDocument(
            db_, user_, moneyDocument(*loan, *account, in, date.isValid() ? date : loan->start, basis), {line}, post);
        if (!saved.ok())
            return saved;
        db_.exec(QStringLiteral("UPDATE loans SET drawdown_doc_id = ? WHERE id = ?"), {saved.id, loanId});
        keepDocument(db_, loanId, saved.id);
        return OpResult{saved.id, {}};
    });
}

OpResult LoanService::pay(qint64 rowId, const QDate &date, std::optional<Money> interest, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        const std::optional<LoanRow> found = scheduleRow(rowId);
        if (!found)
            return fail(QStringLiteral("Няма такава вноска."));
        const LoanRow row = *found;
        if (row.status == loanrow::Paid)
            return fail(QStringLiteral("Вноската вече е платена."));
        if (row.status != loanrow::Due)
            return fail(QStringLiteral("За вноската има чернова. Осчетоводете я или я изтрийте от „Операции“."));
        const std::optional<Loan> loan = load(row.loanId);
        if (!loan)
            return fail(NoRecord);
        for (const LoanRow &earlier : schedule(row.loanId)) {
            if (earlier.no < row.no && earlier.status == loanrow::Due)
                return fail(QStringLiteral("Преди това платете вноска %1 с падеж %2.")
                                .arg(earlier.no)
                                .arg(dateText(earlier.due)));
        }
        const std::optional<CashAccount> account = moneyAccount(db_, *loan);
        if (!account)
            return fail(QStringLiteral("Изберете банковата сметка на договора."));
        const QString foreign = currencyRefusal(*account);
        if (!foreign.isEmpty())
            return fail(foreign);
        const Money paidInterest = interest.value_or(row.interest);
        if (paidInterest.cents < 0)
            return fail(QStringLiteral("Лихвата не може да е отрицателна."));
        if (row.principal.cents == 0 && paidInterest.cents == 0)
            return fail(QStringLiteral("Вноската е без сума."));

        const bool out = loan->isDebt();
        const QString basis = QStringLiteral("%1 „%2“: вноска %3 от %4")
                                  .arg(kindName(loan->kind), loan->name, QString::number(row.no),
                                       QString::number(loan->instalments));
        const QString cash = account->accountCode;
        QList<EntryLine> lines;
        if (row.principal.cents != 0) {
            const QString note = QStringLiteral("Главница · вноска %1").arg(row.no);
            lines << (out ? entry(loan->principalAccount, cash, row.principal, note, loan->partnerId)
                          : entry(cash, loan->principalAccount, row.principal, note, loan->partnerId));
        }
        if (paidInterest.cents != 0) {
            const QString note = QStringLiteral("Лихва · вноска %1").arg(row.no);
            lines << (out ? entry(loan->interestAccount, cash, paidInterest, note, loan->partnerId)
                          : entry(cash, loan->interestAccount, paidInterest, note, loan->partnerId));
        }
        const OpResult saved = saveDocument(
            db_, user_, moneyDocument(*loan, *account, !out, date.isValid() ? date : row.due, basis), lines, post);
        if (!saved.ok())
            return saved;
        db_.exec(QStringLiteral("UPDATE loan_schedule SET document_id = ?, interest_cents = ?, planned_interest_cents = "
                                "COALESCE(planned_interest_cents, interest_cents) WHERE id = ?"),
                 {saved.id, paidInterest.cents, rowId});
        keepDocument(db_, row.loanId, saved.id);
        return OpResult{saved.id, {}};
    });
}

OpResult LoanService::changeRate(qint64 loanId, int from, Decimal rate) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Right);
        if (!denial.isEmpty())
            return fail(denial);
        const std::optional<Loan> loan = load(loanId);
        if (!loan)
            return fail(NoRecord);
        if (rate.micros < 0 || rate.micros > MaxRate)
            return fail(RateRange);
        const QList<LoanRow> plan = schedule(loanId);
        if (from < 1 || from > plan.size())
            return fail(QStringLiteral("Изберете вноска от плана."));
        for (const LoanRow &r : plan) {
            if (r.no >= from && r.status != loanrow::Due)
                return fail(QStringLiteral("Вноска %1 вече има документ. Новата лихва важи от вноска без документ "
                                           "нататък.")
                                .arg(r.no));
        }
        const Money base = from == 1 ? loan->principal : plan.at(from - 2).balance;
        const QDate baseDate = from == 1 ? loan->start : plan.at(from - 2).due;
        // The rows replaced are kept as they stood, up to the day the new rate's first period begins; an earlier
        // change from a later day is overridden from this day on, as the rows it kept stood no longer after it.
        db_.exec(QStringLiteral("UPDATE loan_schedule_replaced SET replaced_on = ? WHERE loan_id = ? AND no >= ? AND "
                                "replaced_on > ?"),
                 {isoDate(baseDate), loanId, from, isoDate(baseDate)});
        db_.exec(QStringLiteral("INSERT INTO loan_schedule_replaced (loan_id, no, due_date, principal_cents, "
                                "interest_cents, balance_cents, rate_micros, replaced_on) SELECT loan_id, no, due_date, "
                                "principal_cents, COALESCE(planned_interest_cents, interest_cents), balance_cents, "
                                "rate_micros, ? FROM loan_schedule WHERE loan_id = ? AND no >= ? ORDER BY no"),
                 {isoDate(baseDate), loanId, from});
        // The rows keep their due days, and each counts its interest from the due day of the row before it, as the
        // schedule drawn with the contract does: a row due on the 31st after February's runs from the 28th.
        QList<QDate> dues;
        for (qsizetype k = from - 1; k < plan.size(); ++k)
            dues << plan.at(k).due;
        const QList<Instalment> rest =
            repaymentSchedule(base, rate, baseDate, dues, static_cast<RepaymentMethod>(methodOf(loan->method)),
                              static_cast<DayBasis>(basisOf(loan->dayBasis)));
        for (qsizetype k = 0; k < rest.size(); ++k) {
            const Instalment &i = rest.at(k);
            db_.exec(QStringLiteral("UPDATE loan_schedule SET principal_cents = ?, interest_cents = ?, "
                                    "planned_interest_cents = NULL, balance_cents = ?, rate_micros = ? "
                                    "WHERE loan_id = ? AND no = ?"),
                     {i.principal.cents, i.interest.cents, i.balance.cents, rate.micros, loanId,
                      from + static_cast<int>(k)});
        }
        db_.exec(QStringLiteral("UPDATE loans SET rate_micros = ? WHERE id = ?"), {rate.micros, loanId});
        writeAudit(db_, user_,
                   QStringLiteral("Нова лихва %1 % по „%2“ от вноска %3").arg(rate.toString(), loan->name, QString::number(from)),
                   QStringLiteral("loan"), loanId);
        return OpResult{loanId, {}};
    }, {Transaction::Begin::Immediate, PlanTooLarge});
}

namespace {

const QString RemakeIt = QStringLiteral("Изтрийте черновата и я направете наново от „Кредити, лизинги и депозити“.");

// Whether each line of the draft on the contract's principal or interest account is the contract's partner's: its own
// partner, else its document's, as the books read it.
bool onTheContractsPartner(const Document &doc, const Loan &loan)
{
    for (const EntryLine &line : doc.lines) {
        const bool own = line.debit == loan.principalAccount || line.credit == loan.principalAccount
                         || line.debit == loan.interestAccount || line.credit == loan.interestAccount;
        if (own && (line.partnerId > 0 ? line.partnerId : doc.partnerId) != std::max<qint64>(loan.partnerId, 0))
            return false;
    }
    return true;
}

const QString OtherPartner = QStringLiteral("Черновата е по „%1“, а контрагентът ѝ вече не е този на договора. ");

// A draft of the loan's drawdown or of an instalment posts with the amounts, accounts and partner its contract and
// schedule hold; the bank account or till it goes through may be another.
QString madeLoanPosting(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    const LoanService loans{db, context.user};
    QSqlQuery q = db.exec(QStringLiteral("SELECT loan_id, no, principal_cents, interest_cents FROM loan_schedule "
                                         "WHERE document_id = ?"),
                          {doc.id});
    if (q.next()) {
        const std::optional<Loan> loan = loans.load(q.value(0).toLongLong());
        if (!loan)
            return {};
        const bool out = loan->isDebt();
        QList<MadeLine> given;
        for (const auto &[account, cents] : {std::pair{loan->principalAccount, q.value(2).toLongLong()},
                                             std::pair{loan->interestAccount, q.value(3).toLongLong()}}) {
            if (cents != 0)
                given << (out ? MadeLine{account, {}, Money{cents}} : MadeLine{{}, account, Money{cents}});
        }
        if (madeAsGiven(doc, given))
            return onTheContractsPartner(doc, *loan) ? QString() : OtherPartner.arg(loan->name) + RemakeIt;
        return QStringLiteral("Черновата е на вноска %1 по „%2“, а сумите или сметките ѝ вече не са като в "
                              "погасителния план. ")
                   .arg(q.value(1).toInt())
                   .arg(loan->name)
            + RemakeIt;
    }
    const qint64 drawn =
        db.scalar(QStringLiteral("SELECT id FROM loans WHERE drawdown_doc_id = ?"), {doc.id}).toLongLong();
    if (drawn == 0)
        return {};
    const std::optional<Loan> loan = loans.load(drawn);
    if (!loan)
        return {};
    const MadeLine line = loan->kind == loankind::Taken ? MadeLine{{}, loan->principalAccount, loan->principal}
                                                        : MadeLine{loan->principalAccount, {}, loan->principal};
    if (madeAsGiven(doc, {line}))
        return onTheContractsPartner(doc, *loan) ? QString() : OtherPartner.arg(loan->name) + RemakeIt;
    return QStringLiteral("Черновата е за главницата по „%1“, а сумата или сметката ѝ вече не са като в договора. ")
               .arg(loan->name)
        + RemakeIt;
}

} // namespace

extern const PostingEffect loanEffect;
const PostingEffect loanEffect{.check = &madeLoanPosting};

} // namespace tuvel
