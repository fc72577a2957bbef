#include "services/bank.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/cashsets.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/identifiers.h"
#include "core/ledger.h"
#include "core/periods.h"
#include "core/plural.h"
#include "core/referencerepository.h"
#include "core/reversals.h"
#include "services/bankentries.h"
#include "services/bankmatcher.h"
#include "services/bankmovements.h"
#include "services/bankreturns.h"
#include "services/bankstatements.h"
#include "services/banktext.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/postingrules.h"
#include "services/settlements.h"
#include "services/support.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tuvel {

namespace {

using namespace banktext;

const QString &BankKind = cashkind::Bank;

using bankmatch::Matcher;

// A known partner's movement that settles no item: kept as the partner's credit, an item of its own. A take-back's
// names the refund it takes back.
struct Credit {
    qint32 lineNo = 0;
    qint64 partnerId = 0;
    QString account;
    QDate date;
    Money amount;
    bankreturn::LineRef refund;
};

struct Booking {
    QList<EntryLine> lines;
    QList<SettlementInput> settlements;
    SettlementService::ReadItems items; // the settled items as the matcher read them
    QList<Credit> credits;
    int matched = 0;
    int movements = 0; // read so far: a movement's number in the notes
    QStringList notes; // the movements left to the user
};

// The numbers (or references) of the items as a line's note names them: "7731", or "7731, 7732 и 7733".
QString numbersOf(const QList<const OpenItem *> &items, QString (*of)(const OpenItem &) = nullptr)
{
    QStringList numbers;
    for (const OpenItem *item : items)
        numbers << (of ? of(*item) : item->number);
    return listedInWords(numbers);
}

// The journal lines of one movement: one, or first the lines giving back what its partner overpaid.
QList<EntryLine> linesOf(const StatementEntry &e, const QString &bank, const QDate &day, const Database &db,
                         const QString &user, Matcher &matcher, BudgetOrders &budget, Booking &booking)
{
    EntryLine line;
    line.amount = e.amount;
    const qint32 lineNo = qint32(booking.lines.size() + 1);
    const QString movementNo = QString::number(++booking.movements);
    // A payment to the budget pays no partner's invoice.
    if (!e.credit && !e.severalParties) {
        if (const std::optional<EntryLine> toBudget = budgetLine(e, bank, day, db, user, budget, movementNo, booking.notes))
            return {*toBudget};
    }
    // A movement of several counterparties' transactions is no one partner's: it is left to the user.
    const Partner *partner = e.severalParties ? nullptr : matcher.partnerOf(e);
    // A movement whose transactions give their own amounts is matched transaction by transaction: each one's
    // details name invoices for its own amount only.
    QList<StatementEntry> pieces;
    if (e.parts.isEmpty()) {
        pieces << e;
    } else {
        for (const StatementPart &part : e.parts) {
            StatementEntry piece = e;
            piece.parts.clear();
            piece.amount = part.amount;
            piece.details = part.details;
            pieces << piece;
        }
    }
    QList<QList<const OpenItem *>> namedOf;
    QList<QList<Money>> statedOf; // what each transaction's details say its items pay, of each of them
    QStringList mentioned; // every item the transactions name, each once, in the order named
    bool severalNamed = false; // a transaction names items of two or more partners
    // What the bank marks as a reversal takes back a movement of the other direction: it never pays an item of its
    // own side (a debit of ours given back is no partner paying us, a credit taken back no payment of ours).
    for (const StatementEntry &piece : std::as_const(pieces)) {
        QStringList several;
        statedOf.append(QList<Money>());
        namedOf << (e.severalParties || e.reversal ? QList<const OpenItem *>()
                                     : matcher.itemsOf(piece, partner, &several, &statedOf.last()));
        severalNamed = severalNamed || !several.isEmpty();
        for (const OpenItem *item : std::as_const(namedOf.last()))
            several << item->reference() + QStringLiteral(" · ") + item->partnerName;
        for (const QString &text : std::as_const(several)) {
            if (!mentioned.contains(text))
                mentioned << text;
        }
    }
    QList<const OpenItem *> named;
    for (const QList<const OpenItem *> &list : std::as_const(namedOf))
        named << list;
    // Without a known payer, items of two or more partners, named by one transaction or by several, leave the whole
    // movement to the user: it pays none of them and is no one's credit.
    QStringList unsure;
    if (!partner && (severalNamed || std::any_of(named.cbegin(), named.cend(), [&named](const OpenItem *item) {
                         return item->partnerId != named.first()->partnerId;
                     }))) {
        unsure = mentioned;
        named.clear();
        for (QList<const OpenItem *> &list : namedOf)
            list.clear();
    }
    if (!unsure.isEmpty())
        booking.notes << QStringLiteral("Движение %1 за %2 EUR назовава %3: не е свързано с фактура, разнесете го "
                                        "ръчно.")
                             .arg(movementNo, e.amount.toString(), unsure.join(QStringLiteral(", ")));
    const auto roomOf = [&matcher](const OpenItem &item) {
        return Matcher::room(item) - matcher.settled.value(item.key);
    };
    // The partner whose items the movement names. A statement pays no item in another currency: a movement that
    // names one of the partner's pays the euro items named up to what they have left, and the rest is the
    // partner's credit, for the user to settle by hand.
    const qint64 owner = partner ? partner->id : named.isEmpty() ? 0 : named.first()->partnerId;
    QList<const OpenItem *> foreign;
    QList<const OpenItem *> paid;
    Money left;
    Money excess; // paid past the items' rest: the partner's credit on the last
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const StatementEntry &piece = pieces.at(p);
        const QList<const OpenItem *> &its = namedOf.at(p);
        Money euroRoom;
        for (const OpenItem *item : its)
            euroRoom += std::max(roomOf(*item), Money{});
        QList<const OpenItem *> itsForeign;
        if (owner != 0 && !e.reversal && (its.isEmpty() || piece.amount > euroRoom)) {
            for (const OpenItem *other : matcher.foreignOf(piece, partner, owner)) {
                itsForeign << other;
                if (!foreign.contains(other))
                    foreign << other;
            }
        }
        // What the details say each item pays, when no item is said to take more than it has left and the whole
        // amount, no more and no less, is said for: "ф-ри 101 (500,00) и 102 (400,00)".
        const QList<Money> &says = statedOf.at(p);
        Money said;
        bool asSaid = !says.isEmpty() && says.size() == its.size() && itsForeign.isEmpty();
        for (qsizetype i = 0; asSaid && i < says.size(); ++i) {
            asSaid = says.at(i).cents > 0 && says.at(i) <= roomOf(*its.at(i));
            said += says.at(i);
        }
        asSaid = asSaid && said == piece.amount;
        // Else the items named in turn, each up to what it has left, until the amount is used; an amount above them
        // all pays the last all the same: the excess is the partner's credit on it. An item an earlier transaction
        // filled has no room left for this one.
        Money rest = piece.amount;
        for (qsizetype i = 0; i < its.size() && rest.cents > 0; ++i) {
            const OpenItem &item = *its.at(i);
            const Money room = std::max(roomOf(item), Money{});
            const Money amount = asSaid                                         ? says.at(i)
                                 : i + 1 == its.size() && itsForeign.isEmpty() ? rest
                                                                                : std::min(rest, room);
            if (amount.cents <= 0)
                continue;
            if (amount > room)
                excess += amount - room;
            matcher.settled[item.key] += amount;
            const auto same = std::find_if(booking.settlements.begin(), booking.settlements.end(),
                                           [&](const SettlementInput &in) {
                                               return in.lineNo == lineNo && in.key == item.key;
                                           });
            if (same == booking.settlements.end()) {
                booking.settlements.append({lineNo, item.key, amount, Money{}, amount > room, false, e.date});
            } else {
                same->amount += amount;
                same->excess = same->excess || amount > room;
            }
            booking.items.insert(item.key, item);
            if (!paid.contains(&item))
                paid << &item;
            rest -= amount;
        }
        left += rest;
    }
    if (!foreign.isEmpty()) {
        QStringList references;
        for (const OpenItem *other : foreign)
            references << QStringLiteral("%1 в %2").arg(other->reference(), other->currency);
        booking.notes << QStringLiteral("Движение %1 за %2 EUR назовава %3: фактура във валута не се плаща от "
                                        "извлечението, %4 EUR остават неразнесени по сметката на %5; разнесете ги "
                                        "ръчно.")
                             .arg(movementNo, e.amount.toString(), references.join(QStringLiteral(", ")),
                                  left.toString(), foreign.first()->partnerName);
    }
    // A known partner's movement that pays nothing on its own side first gives back what the partner holds overpaid
    // on the other (a refund), a line for each account the items stand on; the rest is booked below as before. While
    // the partner has an item of the movement's own side left to pay, the movement may be its payment: only the
    // overpaid items its details name are given back, and the rest stays the partner's credit on that side, for the
    // user to set off.
    // Before it, a movement whose details name an item of the other side that bank documents paid sends that
    // payment back (a returned transfer), up to what they paid.
    QList<EntryLine> back;
    if (partner && paid.isEmpty() && foreign.isEmpty() && left.cents > 0) {
        QList<bankreturn::Credited> credited;
        QList<bankreturn::LineRef> takenNow;
        for (const Credit &c : std::as_const(booking.credits)) {
            if (c.refund.line > 0)
                takenNow << c.refund;
        }
        back = bankreturn::linesOf(db, e, bank, *partner, matcher, booking.lines, lineNo, left, booking.settlements,
                                   booking.items, movementNo, booking.notes, credited, takenNow);
        for (const bankreturn::Credited &c : std::as_const(credited))
            booking.credits.append(
                {c.lineNo, partner->id, c.account, e.date.isValid() ? e.date : day, c.amount, c.refund});
        const qsizetype returned = back.size();
        QList<QList<const OpenItem *>> backOf;
        // What the bank marks as a reversal takes back a movement: of overpayments it gives back only those it names,
        // in the lines above.
        const QList<const OpenItem *> overpaid = e.reversal ? QList<const OpenItem *>()
                                                            : matcher.overpaidOf(e, *partner,
                                                                                 matcher.owesOnOwnSide(e, partner->id));
        for (const OpenItem *over : overpaid) {
            const Money amount = std::min(left, over->paid - over->amount - matcher.givenBack.value(over->key));
            if (amount.cents <= 0)
                continue;
            const QString &account = *over->account;
            qsizetype at = returned;
            while (at < back.size() && (e.credit ? back.at(at).credit : back.at(at).debit) != account)
                ++at;
            if (at == back.size()) {
                EntryLine given;
                given.debit = e.credit ? bank : account;
                given.credit = e.credit ? account : bank;
                given.partnerId = partner->id;
                back << given;
                backOf << QList<const OpenItem *>();
            }
            back[at].amount += amount;
            backOf[at - returned] << over;
            matcher.givenBack[over->key] += amount;
            booking.settlements.append({qint32(lineNo + at), over->key, amount, Money{}, false, false, e.date});
            booking.items.insert(over->key, *over);
            left -= amount;
        }
        for (qsizetype at = returned; at < back.size(); ++at) {
            back[at].note = (e.credit ? QStringLiteral("Възстановена надплатена сума от %1 по %2")
                                      : QStringLiteral("Връщане на надплатена сума на %1 по %2"))
                                .arg(partner->name, numbersOf(backOf.at(at - returned), [](const OpenItem &i) {
                                         return i.reference();
                                     }));
        }
        if (!back.isEmpty()) {
            ++booking.matched;
            line.amount = left;
        }
    }
    const qint32 restNo = qint32(lineNo + back.size());
    const OpenItem *item = paid.isEmpty() ? nullptr : paid.first();
    if (item)
        ++booking.matched;
    const QString display = partner            ? partner->name
                            : e.severalParties ? QStringLiteral("няколко контрагента")
                                               : e.name;
    // A marked movement is no new fee or income of a rule: it takes back what it reverses.
    if (!partner && !item && !e.severalParties && !e.reversal) {
        if (const auto rule = PostingRuleService(db, user).forBankText(e.details + QLatin1Char(' ') + e.name)) {
            line.debit = rule->debit.isEmpty() ? bank : rule->debit;
            line.credit = rule->credit.isEmpty() ? bank : rule->credit;
            if (e.credit && !rule->debit.isEmpty() && rule->credit.isEmpty())
                std::swap(line.debit, line.credit);
            line.note = rule->note.isEmpty() ? e.details : rule->note;
            return {line};
        }
    }
    if (partner)
        line.partnerId = partner->id;
    // The items paid are booked on the accounts they stand on, a line for each account in the order paid; the first
    // line also takes what the items leave. A movement that pays none books 411 or 401.
    QStringList accounts;
    QList<QList<const OpenItem *>> paidOn;
    if (item) {
        const QStringList of = matcher.accountsOf(paid);
        for (qsizetype i = 0; i < paid.size(); ++i) {
            const QString account = of.at(i).isEmpty() ? (e.credit ? QStringLiteral("411") : QStringLiteral("401"))
                                                        : of.at(i);
            qsizetype at = accounts.indexOf(account);
            if (at < 0) {
                at = accounts.size();
                accounts << account;
                paidOn << QList<const OpenItem *>();
            }
            paidOn[at] << paid.at(i);
            // The save's check reads the account where the import left it.
            if (const auto read = booking.items.find(paid.at(i)->key); read != booking.items.end() && *read)
                (*read)->account = account;
        }
    }
    const auto paidNote = [&](const QList<const OpenItem *> &items) {
        const QString invoices = items.size() == 1 ? QStringLiteral("по ф-ра ") + items.first()->number
                                                   : QStringLiteral("по ф-ри ") + numbersOf(items);
        return (e.credit ? QStringLiteral("Постъпление от %1 %2") : QStringLiteral("Плащане към %1 %2"))
            .arg(item->partnerName, invoices);
    };
    // A movement of no counterparty is the bank's fee; the bank's reversal of one gives the fee back, and a credit
    // it takes back is no fee. What else a marked movement leaves is booked where the movement it takes back was:
    // our payment coming back on 401, a receipt taken back on 411.
    const bool nobody = !partner && !item && e.name.isEmpty() && e.iban.isEmpty();
    if (e.credit && nobody && e.reversal) {
        line.debit = bank;
        line.credit = QStringLiteral("629");
        line.note = QStringLiteral("Банкови такси");
    } else if (e.credit) {
        line.debit = bank;
        line.credit = item ? accounts.first() : e.reversal ? QStringLiteral("401") : QStringLiteral("411");
        line.note = item                ? paidNote(paidOn.first())
                    : !display.isEmpty() ? QStringLiteral("Постъпление от %1").arg(display)
                                         : QStringLiteral("Неразпознато постъпление");
    } else if (nobody && !e.reversal) {
        line.debit = QStringLiteral("629");
        line.credit = bank;
        line.note = QStringLiteral("Банкови такси");
    } else if (nobody) {
        line.debit = QStringLiteral("411");
        line.credit = bank;
        line.note = QStringLiteral("Неразпознато постъпление");
    } else {
        line.debit = item ? accounts.first() : e.reversal ? QStringLiteral("411") : QStringLiteral("401");
        line.credit = bank;
        const QString payee = display.isEmpty() ? QStringLiteral("неизвестен получател") : display;
        line.note = item ? paidNote(paidOn.first()) : QStringLiteral("Плащане към %1").arg(payee);
    }
    // The lines of the items on the other accounts, each of what it settles there: their rows move onto it.
    QList<EntryLine> apart;
    for (qsizetype at = 1; at < accounts.size(); ++at) {
        EntryLine other = line;
        (e.credit ? other.credit : other.debit) = accounts.at(at);
        other.amount = Money{};
        other.note = paidNote(paidOn.at(at));
        const qint32 otherNo = qint32(lineNo + at);
        for (SettlementInput &row : booking.settlements) {
            if (row.lineNo == lineNo && std::any_of(paidOn.at(at).cbegin(), paidOn.at(at).cend(),
                                                    [&row](const OpenItem *i) { return i->key == row.key; })) {
                row.lineNo = otherNo;
                other.amount += row.amount;
            }
        }
        line.amount -= other.amount;
        apart << other;
    }
    // A marked movement of no known partner stays where the movement it takes back was booked, for the user.
    if (e.reversal && !partner && !e.severalParties && !(e.credit && nobody))
        booking.notes << QStringLiteral("Движение %1 за %2 EUR е сторно от банката без познат контрагент: сумата "
                                        "остава по сметка %3; разнесете я ръчно.")
                             .arg(movementNo, e.amount.toString(), e.credit ? line.credit : line.debit);
    // A known partner's money naming another partner's invoices pays none of them: what its own items leave stays
    // the payer's credit.
    if (partner && foreign.isEmpty() && (item || left.cents > 0)) {
        QList<const OpenItem *> others = matcher.othersOf(e, *partner);
        // A number one of the payer's own named items bears is theirs.
        others.removeIf([&named](const OpenItem *other) {
            return std::any_of(named.cbegin(), named.cend(), [other](const OpenItem *own) {
                return withoutZeros(own->number) == withoutZeros(other->number);
            });
        });
        if (!others.isEmpty()) {
            QStringList references;
            for (const OpenItem *other : others)
                references << QStringLiteral("%1 на %2").arg(other->reference(), other->partnerName);
            const Money credit = left + excess;
            const QString rest = credit.cents > 0
                                     ? QStringLiteral("%1 EUR остават кредит на %2").arg(credit.toString(), partner->name)
                                     : others.size() == 1 ? QStringLiteral("движението не я плаща")
                                                          : QStringLiteral("движението не ги плаща");
            booking.notes << QStringLiteral("Движение %1 за %2 EUR назовава %3 — %4: %5.")
                                 .arg(movementNo, e.amount.toString(), references.join(QStringLiteral(", ")),
                                      others.size() == 1 ? QStringLiteral("фактура на друг контрагент")
                                                         : QStringLiteral("фактури на други контрагенти"),
                                      rest);
        }
    }
    if (e.severalParties)
        booking.notes << QStringLiteral("Движение %1 за %2 EUR е общо за плащания на няколко контрагента: не е "
                                        "свързано с партньор и фактура, разнесете го ръчно.")
                             .arg(movementNo, e.amount.toString());
    // A known partner's money that pays no item, or what it leaves beside an item in another currency, stays its
    // credit among its items, to be set off later. What a marked movement leaves is no such credit: it stands on the
    // partner's account, for the user to settle by hand.
    if (owner != 0 && left.cents > 0 && !e.reversal)
        booking.credits.append({restNo, owner, e.credit ? line.credit : line.debit, e.date.isValid() ? e.date : day,
                                left, {}});
    if (back.isEmpty() || left.cents > 0)
        back << line;
    QList<EntryLine> lines = back + apart;
    // The line text tells what the bank marked as a reversal.
    if (e.reversal) {
        for (EntryLine &booked : lines)
            booked.note += QStringLiteral(" (сторно от банката)");
    }
    return lines;
}

} // namespace

OpResult BankService::importStatement(const QByteArray &bytes, const QString &fileName, qint64 accountId,
                                      QStringList *notes) const
{
    return importFile(readFile(bytes), fileName, accountId, notes);
}

OpResult BankService::importFile(const StatementFile &file, const QString &fileName, qint64 accountId,
                                 QStringList *notes) const
{
    if (const QString refusal = fileRefusal(file); !refusal.isEmpty())
        return fail(refusal);
    QStringList found = file.notes;
    const BankStatement &statement = file.read.statements.first();
    std::optional<CashAccount> account;
    try {
        const CashAccountService cash{db, user};
        if (iban::isValid(statement.iban)) {
            for (const CashAccount &a : cash.accounts(BankKind, true)) {
                if (iban::normalize(a.iban) == statement.iban) {
                    account = a;
                    break;
                }
            }
            if (!account)
                return fail(QStringLiteral("Сметка %1 не е регистрирана във фирмата.").arg(iban::format(statement.iban)));
        } else if (accountId >= 1) {
            account = cash.account(accountId);
        } else {
            // The only account in the statement's currency is the statement's; with none, the default account
            // refuses it for its currency below.
            const QList<CashAccount> fit = accountsInCurrency(statement);
            if (fit.size() > 1)
                return fail(accountNotNamed());
            account = fit.isEmpty() ? cash.defaultOf(BankKind) : fit.first();
        }
        if (!account || account->kind != BankKind)
            return fail(QStringLiteral("Изберете банковата сметка, за която е извлечението."));
    } catch (const DbError &e) {
        return fail(e.message);
    }
    const OpResult result = importParsed(statement, *account, fileName, file.formatName, &found);
    if (result.ok() && notes)
        *notes += found;
    return result;
}

OpResult BankService::importCamt(const QByteArray &bytes, const QString &fileName) const
{
    return importStatement(bytes, fileName, 0);
}

OpResult BankService::importParsed(BankStatement statement, const CashAccount &account, const QString &fileName,
                                   const QString &formatName, QStringList *notes) const
{
    QStringList said; // the notes of this statement, added to the caller's
    if (const QString refusal = statementRefusal(statement); !refusal.isEmpty())
        return fail(refusal);
    if (statement.iban.isEmpty() || !iban::isValid(statement.iban)) {
        statement.iban = iban::normalize(account.iban);
        if (statement.iban.isEmpty())
            statement.iban = QStringLiteral("сметка ") + account.accountCode;
    }
    // The write lock first, waited for as every writer waits: what is read below stays current until the end.
    const OpResult imported = transact(db, [&]() -> OpResult {
        // The statement's movements are booked at no rate: into an account kept in its currency.
        const QString currency = statement.currency.isEmpty() ? QStringLiteral("EUR") : statement.currency;
        if (currency != account.currency)
            return fail(QStringLiteral("Извлечението е в %1, а сметка „%2“ е в %3.")
                            .arg(currency, account.name, account.currency));
        // A statement stands imported while its document does, draft or posted, and no reversal of it stands: the
        // row of one whose draft was deleted (its document_id set to NULL), or stornoed with no copy in its place
        // (a copy takes the row), is taken again by this import.
        QSqlQuery earlier = db.exec(QStringLiteral("SELECT COALESCE(s.document_id, 0), ")
                                        + reversal::reversed(QStringLiteral("s.document_id"))
                                        + QStringLiteral(" FROM bank_statements s WHERE s.iban = ? AND "
                                                         "s.statement_ref = ?"),
                                    {statement.iban, statement.reference});
        const bool again = earlier.next();
        const bool reversedBefore = again && earlier.value(0).toLongLong() != 0 && earlier.value(1).toBool();
        if (again && earlier.value(0).toLongLong() != 0 && !reversedBefore)
            return fail(QStringLiteral("Извлечение %1 вече е импортирано.").arg(statement.reference));
        if (const QString twice = bankmovement::alreadyImported(db, statement.iban, statement); !twice.isEmpty())
            return fail(twice);
        if (const QString erased = erasedNamedRefusal(statement); !erased.isEmpty())
            return fail(erased);
        Money movements;
        QDate first = statement.entries.first().date;
        for (const StatementEntry &e : statement.entries) {
            movements += e.credit ? e.amount : -e.amount;
            if (e.date.isValid() && (!first.isValid() || e.date < first))
                first = e.date;
        }
        if (!statement.date.isValid()) {
            // A file with no day of its own: the latest booking day of its movements, else the working date.
            for (const StatementEntry &e : statement.entries) {
                if (e.date.isValid() && (!statement.date.isValid() || e.date > statement.date))
                    statement.date = e.date;
            }
            const bool booked = statement.date.isValid();
            if (!booked) {
                const QDate day = today.isValid() ? today : QDate::currentDate();
                statement.date = workingDate(PeriodService(db, user).currentPeriod(day).first(), day);
            }
            said << QStringLiteral("Файлът не посочва дата на извлечението: черновата е с %1 %2.")
                        .arg(booked ? QStringLiteral("датата на последното движение")
                                    : QStringLiteral("работната дата"),
                             dateText(statement.date));
        }

        const Ledger ledger(db);
        if (statement.hasOpening && first.isValid()) {
            const QDate before = first.addDays(-1);
            const Money booked = ledger.balance(account.accountCode, before);
            // Before the year's openings are carried its lines alone leave out what the year before ended with.
            const QString missing =
                ClosingService{db, user}.uncarriedBalance(account.accountCode, account.name, before);
            if (!missing.isEmpty())
                said << QStringLiteral("Началното салдо на извлечението %1 не е сверено със сметка %2. %3")
                            .arg(statement.opening.toString(), account.accountCode, missing);
            else if (booked != statement.opening)
                said << QStringLiteral("Началното салдо на извлечението %1 се различава от салдото по сметка %2 в "
                                        "книгите %3: разликата %4 остава за равняването.")
                             .arg(statement.opening.toString(), account.accountCode, booked.toString(),
                                  (statement.opening - booked).toString());
        }
        if (!statement.hasClosing)
            statement.closing = bankstatement::closingWithout(db, account.accountCode, statement, movements);
        Matcher matcher(db, statement.date);
        BudgetOrders budget(db);
        budget.expect(statement.entries);
        Booking booking;
        for (const StatementEntry &e : statement.entries) {
            StatementEntry paid;
            const std::optional<EntryLine> fee =
                chargesOf(e, account.accountCode, db, user, QString::number(booking.movements + 1), paid,
                          booking.notes);
            booking.lines << linesOf(paid, account.accountCode, statement.date, db, user, matcher, budget, booking);
            if (fee)
                booking.lines << *fee;
        }
        said << booking.notes;
        // Each credit is made as an item of its amount that the draft's line pays, and tied to the draft once it
        // stands: from then on the item owes nothing and the line's row is the partner's credit on it. A
        // take-back's names the refund's line, of a refund in this statement once the draft stands.
        QList<qint64> credits;
        for (const Credit &c : std::as_const(booking.credits)) {
            const QVariant none{QMetaType(QMetaType::LongLong)};
            const qint64 id = db.exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, "
                                                     "doc_date, amount_cents, takes_back_doc_id, takes_back_line_no) "
                                                     "VALUES (?, ?, '', ?, ?, ?, ?)"),
                                      {c.partnerId, c.account, isoDate(c.date), c.amount.cents,
                                       c.refund.doc > 0 ? QVariant(c.refund.doc) : none,
                                       c.refund.line > 0 ? QVariant(c.refund.line) : none})
                                  .lastInsertId()
                                  .toLongLong();
            credits << id;
            booking.settlements.append(
                {c.lineNo, QStringLiteral("item:%1").arg(id), c.amount, Money{}, true, false, c.date});
        }

        DocumentService documents(db, user, PostingAccounts{});
        documents.guard = rights::entry::Bank;
        // A refused save returns before the commit below: this transaction is rolled back whole.
        documents.inCallersTransaction = true;
        DocumentInput input;
        input.typeCode = doctype::BankStatement;
        input.date = statement.date;
        input.partnerLabel = account.name.isEmpty() ? QStringLiteral("Разплащателна сметка") : account.name;
        input.basis = QStringLiteral("Импорт от %1 за %2").arg(formatName, dateText(statement.date));
        input.settlements = booking.settlements;
        // Read in this transaction, so the save need not read them again.
        input.readItems = booking.items;
        const OpResult saved = documents.saveLines(input, booking.lines, false);
        if (!saved.ok())
            return saved;
        for (const qint64 id : std::as_const(credits))
            db.exec(QStringLiteral("UPDATE open_items SET payment_doc_id = ?1, takes_back_doc_id = CASE WHEN "
                                   "takes_back_line_no IS NOT NULL THEN COALESCE(takes_back_doc_id, ?1) END WHERE id = ?2"),
                    {saved.id, id});
        const QVariantList row{saved.id, account.accountCode, isoDate(statement.date),
                               statement.hasOpening ? QVariant(statement.opening.cents)
                                                    : QVariant(QMetaType(QMetaType::LongLong)),
                               statement.closing.cents, fileName, user};
        if (again) {
            db.exec(QStringLiteral("UPDATE bank_statements SET document_id = ?, account_code = ?, statement_date = ?, "
                                   "opening_cents = ?, closing_cents = ?, file_name = ?, imported_by = ?, imported_at = "
                                   "strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE iban = ? "
                                   "AND statement_ref = ?"),
                    row + QVariantList{statement.iban, statement.reference});
            said << (reversedBefore
                         ? QStringLiteral("Извлечението е импортирано отново: предишният внос е сторниран.")
                         : QStringLiteral("Извлечението е импортирано отново: черновата от предишния внос е изтрита."));
        } else {
            db.exec(QStringLiteral("INSERT INTO bank_statements (document_id, account_code, statement_date, "
                                   "opening_cents, closing_cents, file_name, imported_by, iban, statement_ref) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    row + QVariantList{statement.iban, statement.reference});
        }
        bankstatement::record(db, statement.iban, statement.reference, saved.id);
        bankmovement::keep(db, statement);
        writeAudit(db, user,
                   QStringLiteral("Импортирано извлечение от %1 — %2 (%3), %4 като чернова")
                       .arg(formatName,
                            countOf(statement.entries.size(), QStringLiteral("движение"), QStringLiteral("движения")),
                            countOf(booking.matched, QStringLiteral("свързано с фактура"),
                                    QStringLiteral("свързани с фактури")),
                            nounFor(statement.entries.size(), QStringLiteral("записано"), QStringLiteral("записани"))),
                   QStringLiteral("document"), saved.id,
                   ((notes ? *notes : QStringList()) + said).join(QLatin1Char(' ')));
        return OpResult{saved.id, {}};
    });
    if (imported.ok() && notes)
        *notes += said;
    return imported;
}

} // namespace tuvel
