#pragma once

// The matcher of a statement's movements: what the import reads once per statement of partners and open items, and
// what it settled of them so far. Used by the import and by the reading of returned transfers.

#include "core/identifiers.h"
#include "core/referencerepository.h"
#include "services/bankfiles.h"
#include "services/banktext.h"
#include "services/settlements.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace tuvel::bankmatch {

using namespace banktext;

// The characters of a movement's details that the matcher reads.
constexpr qsizetype MaxSearched = 2000;

// What the import reads once per statement: partners, open items and what it has settled so far.
class Matcher {
public:
    // `day`: the statement's, for a movement that gives no date of its own.
    Matcher(const Database &db, const QDate &day)
        : db_(db)
        , day_(day)
    {
        for (const Partner &p : ReferenceRepository(db).partners()) {
            partners_.insert(p.id, p);
            // The first partner of a name, as a comparison of the names without case finds it.
            const QString key = foldedName(p.name);
            if (!byName_.contains(key))
                byName_.insert(key, p.id);
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, iban FROM partners WHERE iban IS NOT NULL AND iban <> ''"));
        while (q.next()) {
            const QString key = q.value(1).toString().remove(QLatin1Char(' ')).toUpper();
            if (!byIban_.contains(key))
                byIban_.insert(key, q.value(0).toLongLong());
        }
        // Both sides in one read, each in its own order.
        QList<OpenItem> receivable;
        QList<OpenItem> payable;
        for (OpenItem &item : SettlementService{db}.openInEuro())
            (item.side == SettlementSide::Receivable ? receivable : payable).append(std::move(item));
        receivables_ = indexed(std::move(receivable));
        payables_ = indexed(std::move(payable));
    }

    // The partner of the entry, or nullptr.
    const Partner *partnerOf(const StatementEntry &e) const
    {
        const QString account = iban::normalize(e.iban);
        if (!account.isEmpty() && byIban_.contains(account)) {
            const auto it = partners_.constFind(byIban_.value(account));
            return it == partners_.constEnd() ? nullptr : &*it;
        }
        if (e.name.isEmpty())
            return nullptr;
        const auto id = byName_.constFind(foldedName(e.name));
        if (id == byName_.constEnd())
            return nullptr;
        const auto it = partners_.constFind(*id);
        return it == partners_.constEnd() ? nullptr : &*it;
    }

    // The open items the entry pays, in the order its details name them: of the partner's items when the partner is
    // known, else of the side's, those with room left whose number the details hold as a whole number (its leading
    // zeros aside), never in the payer's own name. A number after a mark goes first: when the marked numbers name
    // items, they are taken; when they name none, the whole numbers of the rest of the details are tried. Items of
    // two or more partners leave the entry to the user, in `unsure`.
    // `stated`: what the details say each item pays, in the order of the items, when they say it of each of them.
    QList<const OpenItem *> itemsOf(const StatementEntry &e, const Partner *partner, QStringList *unsure = nullptr,
                                    QList<Money> *stated = nullptr)
    {
        const Items &items = e.credit ? receivables_ : payables_;
        const auto fits = [&](qsizetype i) {
            const OpenItem &item = items.list.at(i);
            return (!partner || item.partnerId == partner->id) && room(item) > settled.value(item.key);
        };
        Named named = namedOf(e, partner);
        // An unknown payer's list after "ф-ри" stands when each of its numbers names an open item: of one partner
        // it is paid, of several it is left to the user below. A number that names none may be an amount's part
        // ("ф-ри 101 300"): the list is then read as no list, unless each number names an invoice of one and the
        // same partner, paid or not ("ф-ри 101 102" with 101 paid).
        if (!partner && !std::all_of(named.listed.cbegin(), named.listed.cend(), [&](const QString &number) {
                const auto any = [&](const QList<qsizetype> &places) {
                    return std::any_of(places.cbegin(), places.cend(), fits);
                };
                return any(items.byText.value(foldedName(number))) || any(items.byDigits.value(withoutZeros(number)));
            })
            && !oneOwner(named.listed, e.credit))
            named.listed.clear();
        QList<qsizetype> found = placesIn(items, named, fits);
        QList<const OpenItem *> result;
        for (const qsizetype i : std::as_const(found)) {
            if (items.list.at(i).partnerId != items.list.at(found.first()).partnerId) {
                if (unsure) {
                    std::sort(found.begin(), found.end());
                    for (const qsizetype k : std::as_const(found))
                        *unsure << items.list.at(k).reference() + QStringLiteral(" · ") + items.list.at(k).partnerName;
                }
                return {};
            }
            result << &items.list.at(i);
        }
        if (stated)
            *stated = statedFor(named.stated, result);
        return result;
    }

    // The partner's open items in another currency than euro that the entry's details name, found as itemsOf finds
    // euro items. A statement pays none of them; they are read the first time a movement names a number.
    QList<const OpenItem *> foreignOf(const StatementEntry &e, const Partner *partner, qint64 partnerId)
    {
        Named named = namedOf(e, partner);
        // Numbers after a mark name the movement's invoices: the other numbers then name none.
        if (!named.marked.isEmpty())
            named.rest.clear();
        // Numbers read only as the payer's own items name nothing of an unknown payer.
        if (!partner)
            named.listed.clear();
        if (named.marked.isEmpty() && named.listed.isEmpty() && digitRuns(named.rest).isEmpty())
            return {};
        const Items &items = foreignItems(e.credit);
        const QList<qsizetype> found =
            placesIn(items, named, [&](qsizetype k) { return items.list.at(k).partnerId == partnerId; });
        QList<const OpenItem *> result;
        for (const qsizetype i : found)
            result << &items.list.at(i);
        return result;
    }

    // The partner has an item on the entry's own side left to pay, in euro (what this import settled aside) or in
    // another currency: the entry may pay it, so it is no refund of the other side.
    bool owesOnOwnSide(const StatementEntry &e, qint64 partnerId)
    {
        const Items &items = e.credit ? receivables_ : payables_;
        const auto owes = [&](const OpenItem &i) {
            return i.partnerId == partnerId && room(i) > settled.value(i.key);
        };
        if (std::any_of(items.list.cbegin(), items.list.cend(), owes))
            return true;
        const Items &foreign = foreignItems(e.credit);
        return std::any_of(foreign.list.cbegin(), foreign.list.cend(),
                           [&](const OpenItem &i) { return i.partnerId == partnerId && i.unpaid(); });
    }

    // The euro items of other partners than the known payer that the details name after a mark: the movement pays
    // none of them.
    QList<const OpenItem *> othersOf(const StatementEntry &e, const Partner &partner)
    {
        Named named = namedOf(e, &partner);
        if (named.marked.isEmpty())
            return {};
        named.rest.clear();
        named.listed.clear();
        const Items &items = e.credit ? receivables_ : payables_;
        QList<const OpenItem *> result;
        for (const qsizetype i :
             placesIn(items, named, [&](qsizetype k) { return items.list.at(k).partnerId != partner.id; }))
            result << &items.list.at(i);
        return result;
    }

    // The partner's euro items on the other side than the entry's that it holds overpaid, each with the account it
    // stands on: those the details name first, then (unless `namedOnly`, when only numbers after a mark name them)
    // the others in the order of `load`. Read the first time asked.
    QList<const OpenItem *> overpaidOf(const StatementEntry &e, const Partner &partner, bool namedOnly)
    {
        const std::optional<Items> &items = overpaidOtherSide(e);
        const auto fits = [&](qsizetype k) {
            const OpenItem &i = items->list.at(k);
            return i.partnerId == partner.id && i.account && i.paid - i.amount > givenBack.value(i.key);
        };
        Named named = namedOf(e, &partner, !e.credit);
        // A bare number may be the reference of the own side's payment: only a marked one names the item then.
        if (namedOnly)
            named.rest.clear();
        QList<qsizetype> found = placesIn(*items, named, fits);
        for (qsizetype k = 0; k < items->list.size() && !namedOnly; ++k) {
            if (fits(k) && !found.contains(k))
                found << k;
        }
        QList<const OpenItem *> result;
        for (const qsizetype k : std::as_const(found))
            result << &items->list.at(k);
        return result;
    }

    // The partner's euro items on the other side than the entry's, neither reversed nor a payment kept as credit,
    // that its details name after a mark or in a list and that payments of bank documents paid, this import's own
    // among them, less what this import brought back of them: the movement may be such a payment sent back. A number
    // that also names an item of the partner on the entry's own side, paid or not, names none: the movement may pay
    // that one again, unless the bank marks the movement as a reversal: that never pays an item of its own side.
    // Each with the account it stands on; read the first time asked.
    QList<const OpenItem *> returnedOf(const StatementEntry &e, const Partner &partner)
    {
        const std::optional<Items> &items = paidOtherSide(e);
        const auto fits = [&](qsizetype k) {
            const OpenItem &i = items->list.at(k);
            return i.partnerId == partner.id && returnable(i).cents > 0;
        };
        Named named = namedOf(e, &partner, !e.credit);
        // A bare number may be anything of the transfer's: only a marked or listed one names the item.
        named.rest.clear();
        const auto ownSide = [&](const QString &number) { return oneOwner({number}, e.credit, &partner); };
        if (!e.reversal) {
            named.marked.removeIf(ownSide);
            named.listed.removeIf(ownSide);
        }
        QList<const OpenItem *> result;
        for (const qsizetype k : placesIn(*items, named, fits))
            result << &items->list.at(k);
        return result;
    }

    // The item of the key on the other side than the entry's, as returnedOf reads them, else as overpaidOf reads
    // them (a payment kept as the partner's credit among them); nullptr when neither holds it.
    const OpenItem *otherSideItem(const StatementEntry &e, const QString &key)
    {
        for (const std::optional<Items> *items : {&paidOtherSide(e), &overpaidOtherSide(e)}) {
            const QList<OpenItem> &list = (*items)->list;
            const auto it = std::find_if(list.cbegin(), list.cend(), [&](const OpenItem &i) { return i.key == key; });
            if (it != list.cend())
                return &*it;
        }
        return nullptr;
    }

    // The items of the partner on the other side than the entry's that the details name, paid, reversed or not, in a
    // currency or not (a payment kept as its credit aside), as returnedOf reads names: after a mark or in a list.
    QList<const OpenItem *> namedItemsOf(const StatementEntry &e, const Partner &partner)
    {
        const Items &items = everyItem(!e.credit);
        Named named = namedOf(e, &partner, !e.credit);
        named.rest.clear();
        const auto ofPartner = [&](qsizetype k) { return items.list.at(k).partnerId == partner.id; };
        QList<const OpenItem *> result;
        for (const qsizetype k : placesIn(items, named, ofPartner))
            result << &items.list.at(k);
        return result;
    }

    // The statement's day.
    QDate day() const { return day_; }

    // What the movement may still send back of the item: what posted payments of bank documents stand paid on it
    // (`SettlementService::paidByBank`), with what this import settled and less what it brought back of it.
    Money returnable(const OpenItem &item)
    {
        auto it = bankPaid_.constFind(item.key);
        if (it == bankPaid_.constEnd())
            it = bankPaid_.insert(item.key, SettlementService{db_}.paidByBank(item));
        return *it + settled.value(item.key) - givenBack.value(item.key);
    }

    // Empty, or why a payment sent back is not booked onto the item (SettlementService::returnProblem); read once.
    QString returnProblem(const OpenItem &item)
    {
        const auto it = returnProblems_.constFind(item.key);
        if (it != returnProblems_.constEnd())
            return *it;
        return *returnProblems_.insert(item.key, SettlementService{db_}.returnProblem(item));
    }

    // The account each item stands on, in the order given, as the check of the draft's lines reads it: a line that
    // pays the item or gives back what it holds overpaid books that account. Each item's is read once.
    QStringList accountsOf(const QList<const OpenItem *> &items)
    {
        QList<OpenItem> unread;
        for (const OpenItem *item : items) {
            if (!accounts_.contains(item->key))
                unread << *item;
        }
        if (!unread.isEmpty())
            accounts_.insert(SettlementService{db_}.accountsOf(unread));
        QStringList result;
        for (const OpenItem *item : items)
            result << accounts_.value(item->key);
        return result;
    }

    static Money room(const OpenItem &item) { return item.reversed ? Money{} : item.amount - item.paid; }

    // Euro settled on each item by this import, and given back of what a partner overpaid or of a payment sent back.
    QHash<QString, Money> settled;
    QHash<QString, Money> givenBack;

private:
    // A side's open items, in the order they are matched; each one's number without its leading zeros;
    // the places of each by its number as written (folded), of an all-digit number by that number without zeros,
    // of one with letters by its last whole number; the numbers with letters that end in none.
    struct Items {
        QList<OpenItem> list;
        QStringList searched;
        QHash<QString, QList<qsizetype>> byText;
        QHash<QString, QList<qsizetype>> byDigits;
        QHash<QString, QList<qsizetype>> byLastRun;
        QList<qsizetype> unindexed;
    };

    // A side's items in another currency than euro left to pay or overpaid, read the first time asked.
    const Items &foreignItems(bool receivable)
    {
        std::optional<Items> &items = receivable ? foreignReceivables_ : foreignPayables_;
        if (!items) {
            QList<OpenItem> list = SettlementService{db_}.items(
                receivable ? SettlementSide::Receivable : SettlementSide::Payable, true);
            list.removeIf([](const OpenItem &i) { return i.currency.isEmpty(); });
            items = indexed(std::move(list));
        }
        return *items;
    }

    // The euro items of the other side than the entry's, neither reversed nor a payment kept as credit, paid or not,
    // each with the account it stands on: what returnedOf reads. Read the first time asked.
    const std::optional<Items> &paidOtherSide(const StatementEntry &e)
    {
        std::optional<Items> &items = e.credit ? paidPayables_ : paidReceivables_;
        if (!items) {
            QList<OpenItem> list = SettlementService{db_}.items(
                e.credit ? SettlementSide::Payable : SettlementSide::Receivable, false);
            list.removeIf([](const OpenItem &i) { return !i.currency.isEmpty() || i.reversed || i.paymentCredit(); });
            QList<const OpenItem *> of;
            for (const OpenItem &i : std::as_const(list))
                of << &i;
            const QStringList accounts = accountsOf(of);
            for (qsizetype k = 0; k < list.size(); ++k)
                list[k].account = accounts.at(k).isEmpty()
                                      ? (e.credit ? QStringLiteral("401") : QStringLiteral("411"))
                                      : accounts.at(k);
            items = indexed(std::move(list));
        }
        return items;
    }

    // The euro items of the other side than the entry's that the partner holds overpaid, with the account each stands
    // on where it has one: what overpaidOf reads. Read the first time asked.
    const std::optional<Items> &overpaidOtherSide(const StatementEntry &e)
    {
        std::optional<Items> &items = e.credit ? overpaidPayables_ : overpaidReceivables_;
        if (!items) {
            QList<OpenItem> list = SettlementService{db_}.items(
                e.credit ? SettlementSide::Payable : SettlementSide::Receivable, true);
            list.removeIf([](const OpenItem &i) { return !i.currency.isEmpty() || !i.overpaid(); });
            QList<const OpenItem *> of;
            for (const OpenItem &i : std::as_const(list))
                of << &i;
            const QStringList accounts = accountsOf(of);
            for (qsizetype k = 0; k < list.size(); ++k) {
                if (!accounts.at(k).isEmpty())
                    list[k].account = accounts.at(k);
            }
            items = indexed(std::move(list));
        }
        return items;
    }

    // Every item of a side, paid and reversed ones included, but for the payments kept as a partner's credit. Read
    // the first time asked.
    const Items &everyItem(bool receivable)
    {
        std::optional<Items> &items = receivable ? everyReceivable_ : everyPayable_;
        if (!items) {
            QList<OpenItem> list = SettlementService{db_}.items(
                receivable ? SettlementSide::Receivable : SettlementSide::Payable, false);
            list.removeIf([](const OpenItem &i) { return i.paymentCredit(); });
            items = indexed(std::move(list));
        }
        return *items;
    }

    // The items indexed by their numbers, in the order given.
    static Items indexed(QList<OpenItem> items)
    {
        Items result;
        result.list = std::move(items);
        for (qsizetype i = 0; i < result.list.size(); ++i) {
            const QString &number = result.list.at(i).number;
            result.searched << withoutZeros(number);
            if (number.isEmpty())
                continue;
            result.byText[foldedName(number)].append(i);
            if (allDigits(number))
                result.byDigits[result.searched.last()].append(i);
            else if (const QStringView run = lastRun(number); !run.isEmpty())
                result.byLastRun[run.toString()].append(i);
            else
                result.unindexed.append(i);
        }
        return result;
    }

    // Each of the numbers names some of a side's items, paid and reversed ones included, and all of those are one
    // partner's. A payment kept as a partner's credit is no item named so.
    // Of `partner` when given: each of the numbers names some of its items on the side, whatever other partners hold.
    bool oneOwner(const QStringList &numbers, bool receivable, const Partner *partner = nullptr)
    {
        const Items *items = &everyItem(receivable);
        QSet<qint64> owners;
        for (const QString &number : numbers) {
            QList<qsizetype> places =
                items->byText.value(foldedName(number)) + items->byDigits.value(withoutZeros(number));
            if (partner)
                places.removeIf([&](qsizetype i) { return items->list.at(i).partnerId != partner->id; });
            if (places.isEmpty())
                return false;
            for (const qsizetype i : std::as_const(places))
                owners.insert(items->list.at(i).partnerId);
        }
        return owners.size() == 1;
    }

    // What the entry's details name, its counterparty's and its partner's names left out. A range "101-103" that is
    // no number as written of the side's items (`receivable`), of the payer's when known, names each number in it
    // when each is an item there of one partner, of the payer when known, paid or not; else its ends as written. So
    // does the short range a plural's "1123-25" completes (1123 to 1125); else it names 1123 of 2025.
    Named namedOf(const StatementEntry &e, const Partner *partner) { return namedOf(e, partner, e.credit); }
    Named namedOf(const StatementEntry &e, const Partner *partner, bool receivable)
    {
        QStringList names{e.name};
        if (partner)
            names << partner->name;
        // A bank's details are a few hundred characters at most; the search stays within a bound on any file.
        Named named = namedIn(e.details.left(MaxSearched), names, e.date.isValid() ? e.date : day_);
        for (qsizetype k = named.marked.size(); k-- > 0;) {
            const QString token = named.marked.at(k);
            const QStringList numbers = rangeOf(named.completed.value(token, token));
            if (numbers.isEmpty() || oneOwner({token}, receivable, partner) || !oneOwner(numbers, receivable, partner))
                continue;
            named.marked.removeAt(k);
            for (qsizetype n = numbers.size(); n-- > 0;)
                named.marked.insert(k, numbers.at(n));
        }
        // A range among a list's numbers ("ф-ри 300 101-102") is each number in it on the same terms, else its ends;
        // the short range a "1123-25" among them completes is each number in it so, else none (its number of 2025
        // follows it).
        for (qsizetype k = named.listed.size(); k-- > 0;) {
            const QString token = named.listed.at(k);
            const QString span = named.completed.value(token);
            QStringList numbers = rangeOf(span.isEmpty() ? token : span);
            if (numbers.isEmpty() || oneOwner({token}, receivable, partner))
                continue;
            if (!oneOwner(numbers, receivable, partner))
                numbers = span.isEmpty() ? token.split(QLatin1Char('-')) : QStringList();
            named.listed.removeAt(k);
            for (qsizetype n = numbers.size(); n-- > 0;)
                named.listed.insert(k, numbers.at(n));
        }
        return named;
    }

    // The amounts `stated` says the items pay, in their order, when each item is one stated number's (as written, or
    // without its year) and each stated number names one item; else none.
    static QList<Money> statedFor(const QList<Stated> &stated, const QList<const OpenItem *> &items)
    {
        if (stated.size() != items.size())
            return {};
        QList<Money> amounts;
        QSet<qsizetype> used;
        for (const OpenItem *item : items) {
            qsizetype of = -1;
            const auto names = [item](const QString &number) {
                return !number.isEmpty()
                       && (foldedName(number) == foldedName(item->number)
                           || (allDigits(number) && withoutZeros(number) == withoutZeros(item->number)));
            };
            for (qsizetype k = 0; k < stated.size(); ++k) {
                if (!names(stated.at(k).number) && !names(stated.at(k).withoutYear))
                    continue;
                if (of >= 0 || used.contains(k))
                    return {};
                of = k;
            }
            if (of < 0)
                return {};
            used.insert(of);
            amounts << Money{stated.at(of).cents};
        }
        return amounts;
    }

    // The places of the items that `fits` lets through whose number the details name, in the order named: the
    // marked numbers first, the whole numbers of the rest only when those name none.
    template <typename Fits>
    static QList<qsizetype> placesIn(const Items &items, const Named &named, const Fits &fits)
    {
        QList<qsizetype> found;
        QSet<qsizetype> seen;
        const auto add = [&](qsizetype i) {
            if (fits(i) && !seen.contains(i)) {
                seen.insert(i);
                found.append(i);
            }
        };
        const auto heldIn = [&](QStringView text) {
            for (const QStringView run : digitRuns(text)) {
                for (const qsizetype i : items.byDigits.value(withoutZeros(run)))
                    add(i);
                for (const qsizetype i : items.byLastRun.value(run.toString())) {
                    if (fits(i) && holdsNumber(text, items.searched.at(i)))
                        add(i);
                }
            }
            for (const qsizetype i : items.unindexed) {
                if (fits(i) && holdsNumber(text, items.searched.at(i)))
                    add(i);
            }
        };
        for (const QString &number : named.marked) {
            for (const qsizetype i : items.byText.value(foldedName(number)))
                add(i);
            // A number with its date after a slash: "1187/24.11.2026"; after "ф-ри" the parts follow as numbers.
            heldIn(sought(number));
        }
        for (const QString &number : named.listed) {
            for (const qsizetype i : items.byText.value(foldedName(number)))
                add(i);
            for (const qsizetype i : items.byDigits.value(withoutZeros(number)))
                add(i);
        }
        if (found.isEmpty())
            heldIn(named.rest);
        return found;
    }

    const Database &db_;
    QDate day_;
    QHash<qint64, Partner> partners_;
    QHash<QString, qint64> byName_;
    QHash<QString, qint64> byIban_;
    Items receivables_;
    Items payables_;
    std::optional<Items> foreignReceivables_;
    std::optional<Items> foreignPayables_;
    std::optional<Items> overpaidReceivables_;
    std::optional<Items> overpaidPayables_;
    std::optional<Items> everyReceivable_;
    std::optional<Items> everyPayable_;
    std::optional<Items> paidReceivables_;
    std::optional<Items> paidPayables_;
    QHash<QString, Money> bankPaid_; // by item key, as returnable read them
    QHash<QString, QString> returnProblems_; // by item key, as returnProblem read them
    QHash<QString, QString> accounts_; // by item key, as accountsOf read them
};

} // namespace tuvel::bankmatch
