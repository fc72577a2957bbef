/*
 * Reads the ledger and shapes it into the trial balance, the account and partner cards, the
 * partner balances, the board of debit against credit accounts and the journal. The amounts
 * functions give opening, debit and credit by account, or by account and partner under keys such
 * as "411|17"; the trial balance and the partner balances are built from them, while the cards,
 * the board and the journal read posted entries with their own queries. Balances are signed: debit
 * is above zero, credit below. With withSecondBook set, the rows of book_adjustments are added to
 * the amounts as well.
 */
#include "reports.h"

#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/referencerepository.h"
#include "core/reversals.h"
#include "core/sharedtexts.h"
#include "core/statementcache.h"

#include <QSet>

#include <algorithm>

namespace tuvel {

// The ledger's turnovers are copied in first, and the corrections of the second book are then
// added onto the same keys. An account that only a correction touches gets its entry at that
// point, so the result can hold keys the ledger's turnovers lack.
QHash<QString, Amounts> Reports::amounts(const ReportRange &range, bool byPartner) const
{
    QHash<QString, Amounts> result;
    const QMap<QString, AccountTurnover> ledger = Ledger(db).turnovers(range.from, range.to, byPartner);
    result.reserve(ledger.size());
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
        result.insert(it.key(), *it);

    if (withSecondBook) {
        // Corrections of every earlier year count; they carry no partner. What an earlier year's correction booked
        // on a result account stands in the result of the earlier years, as the closing of that year moves it.
        QSqlQuery b = db.exec(QStringLiteral("SELECT debit_code, credit_code, doc_date < ?1, doc_date < ?3, "
                                             "SUM(amount_cents) FROM book_adjustments WHERE doc_date <= ?2 "
                                             "GROUP BY 1, 2, 3, 4"),
                              {isoDate(range.from), isoDate(range.to), isoDate(QDate(range.from.year(), 1, 1))});
        // A row is one pair of accounts, split by whether its corrections fall before the range
        // and before the range's year. For March 2026, a correction of 10.02.2026 goes to the
        // opening on its own accounts, one of 31.12.2025 goes to the opening with any result
        // account replaced, and one of 05.03.2026 goes to the turnover.
        while (b.next()) {
            const Money amount{b.value(4).toLongLong()};
            const bool earlierYear = b.value(3).toBool();
            const auto side = [&](int column) {
                const QString code = b.value(column).toString();
                return earlierYear && accclass::result(code) ? bookadjust::ResultAccount : code;
            };
            const QString debit = side(0);
            const QString credit = side(1);
            // Two result accounts of an earlier year both turn into ResultAccount here, and an
            // amount on both sides of one account leaves its balance as it was.
            if (debit == credit)
                continue;
            Amounts &d = result[byPartner ? Ledger::partnerKey(debit, -1) : debit];
            Amounts &c = result[byPartner ? Ledger::partnerKey(credit, -1) : credit];
            if (b.value(2).toBool()) {
                // The opening is one signed figure, so the debit account's rises and the credit
                // account's falls by the same amount; inside the range the two sides stay apart as
                // turnover.
                d.opening += amount;
                c.opening -= amount;
            } else {
                d.debit += amount;
                c.credit += amount;
            }
        }
    }
    return result;
}

// Starts from the full amounts and subtracts the turnover of the closing entries dated within the
// range, so the result accounts show what they gathered before being closed. Openings are left
// alone: a closing from before the range still counts in them.
QHash<QString, Amounts> Reports::amountsWithoutClosing(const ReportRange &range) const
{
    QHash<QString, Amounts> result = accountAmounts(range);
    const QVariantList dates{isoDate(range.from), isoDate(range.to)};
    // Serves both queries below, which therefore must select the debit code, the credit code and
    // the sum in this order.
    const auto takeOut = [&](const SqlRow &q) {
        const Money amount{q.integer(2)};
        result[q.text(0)].debit -= amount;
        result[q.text(1)].credit -= amount;
    };
    db.each(QStringLiteral("SELECT debit_code, credit_code, SUM(amount_cents) FROM ledger_lines WHERE ")
                + doctype::closing() + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY 1, 2"),
            dates, takeOut);
    // The second book's closings lie in book_adjustments, and accountAmounts counted them in only
    // under this same flag; taking them out without it would subtract what was never added.
    if (withSecondBook)
        db.each(QStringLiteral("SELECT debit_code, credit_code, SUM(amount_cents) FROM book_adjustments WHERE ")
                    + bookadjust::kindIs(bookadjust::Closing)
                    + QStringLiteral(" AND doc_date BETWEEN ? AND ? GROUP BY 1, 2"),
                dates, takeOut);
    return result;
}

// Gives turnovers with certain lines moved to the accounts and amount that reversal::countedLine
// states for them. Openings stay as accountAmounts gave them, since only lines dated within the
// range are read.
QHash<QString, Amounts> Reports::countedAmounts(const ReportRange &range) const
{
    QHash<QString, Amounts> result = accountAmounts(range);
    // Only the lines that count otherwise than the ledger holds them move: each leaves its own sides for those it
    // counts on.
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    // The counted debit account stands both among the columns and in the WHERE, where it picks the
    // lines whose counted debit differs from the stored one. The dates are numbered parameters,
    // while %1 to %3 are SQL expressions put in as text.
    db.each(QStringLiteral("SELECT l.debit_code, l.credit_code, %1, %2, SUM(l.amount_cents), SUM(%3) "
                           "FROM ledger_lines l WHERE l.doc_date BETWEEN ?1 AND ?2 AND %1 <> l.debit_code "
                           "GROUP BY 1, 2, 3, 4")
                .arg(line.debit, line.credit, line.amount),
            {isoDate(range.from), isoDate(range.to)}, [&](const SqlRow &q) {
                // The stored sides are taken off before the counted ones are put on. If 100 held
                // as debit A, credit B counted as -100 on debit B, credit A, then A would lose 100
                // of debit and 100 of credit: its turnovers shrink and its balance stays.
                const Money held{q.integer(4)};
                const Money counted{q.integer(5)};
                result[q.text(0)].debit -= held;
                result[q.text(1)].credit -= held;
                result[q.text(2)].debit += counted;
                result[q.text(3)].credit += counted;
            });
    return result;
}

// Folds partner keys into their accounts: "411|17" and "411|-1" both add to "411". A key without a
// bar is its own first section, so amounts already kept by account pass through unchanged.
QHash<QString, Amounts> Reports::byAccount(const QHash<QString, Amounts> &amounts)
{
    QHash<QString, Amounts> result;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        Amounts &a = result[it.key().section(QLatin1Char('|'), 0, 0)];
        a.opening += it->opening;
        a.debit += it->debit;
        a.credit += it->credit;
    }
    return result;
}

// The order by code is what puts a partner's cards in account order in partnerCard; the other
// callers use the list only as a set.
QList<QString> Reports::partnerAccounts() const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT account_code FROM account_features WHERE feature = 'partner' "
                                         "ORDER BY account_code"));
    QList<QString> result;
    while (q.next())
        result << q.value(0).toString();
    return result;
}

// The balances are signed, so 300 owed by the partner on one account and 100 owed to it on another
// give 200.
Money PartnerBalance::total() const
{
    Money sum;
    for (const Money &balance : balances)
        sum += balance;
    return sum;
}

namespace {

// Looks at the three figures and not at the closing: an account opened with 100 and credited with
// 100 closes at zero, yet still belongs in the report.
bool anyAmount(const Amounts &a)
{
    return a.opening.cents != 0 || a.debit.cents != 0 || a.credit.cents != 0;
}

void addAmounts(Amounts &sum, const Amounts &a)
{
    sum.opening += a.opening;
    sum.debit += a.debit;
    sum.credit += a.credit;
}

// Strictly less, as the sort algorithms require: two equal names must compare false both ways.
bool byName(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b) < 0;
}

// The partner id of an amounts key "411|17".
qint64 partnerOf(const QString &key)
{
    // The key must have its bar. Without one indexOf gives -1, the cut starts at 0 and the account
    // code itself would be read as the partner id.
    return QStringView(key).mid(key.indexOf(QLatin1Char('|')) + 1).toLongLong();
}

// The partner rows of the trial balance by account, each list sorted by name.
QHash<QString, QList<TrialBalanceRow>> partnerRows(const Database &db, const QHash<QString, Amounts> &amounts,
                                                   const QList<QString> &kept)
{
    QHash<qint64, QString> names;
    for (const Partner &p : ReferenceRepository(db).partners())
        names.insert(p.id, p.name);
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QHash<QString, QList<TrialBalanceRow>> result;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        const QString code = it.key().section(QLatin1Char('|'), 0, 0);
        // Amounts on accounts that do not keep partners get no partner rows; byAccount still
        // counts them in the account's own row.
        if (!keptSet.contains(code) || !anyAmount(*it))
            continue;
        TrialBalanceRow r;
        r.kind = TrialBalanceRow::PartnerRow;
        r.code = code;
        r.partnerId = partnerOf(it.key());
        const auto name = names.constFind(r.partnerId);
        // An id below 1 marks lines with no partner. An id that the partners table does not hold
        // is shown by its number, so its amounts stay visible and the partner rows still add up to
        // the account.
        r.name = r.partnerId < 1            ? QStringLiteral("Без контрагент")
                 : name != names.constEnd() ? *name
                                            : QStringLiteral("Контрагент %1").arg(r.partnerId);
        r.opening = it->opening;
        r.debit = it->debit;
        r.credit = it->credit;
        result[code].append(r);
    }
    // The rows were gathered in hash order, which is arbitrary, so each account's list needs its
    // own sort.
    for (QList<TrialBalanceRow> &rows : result) {
        std::sort(rows.begin(), rows.end(),
                  [](const TrialBalanceRow &a, const TrialBalanceRow &b) { return byName(a.name, b.name); });
    }
    return result;
}

// The plain opening and closing sums net debit against credit, while the split ones gather each
// side's size: an opening of 120 adds 120 to openingDebit, and a closing of -50 adds 50 to
// closingCredit. A zero takes the credit branch and adds nothing.
void addToTotals(TrialBalance &tb, const Amounts &a)
{
    tb.opening += a.opening;
    tb.debit += a.debit;
    tb.credit += a.credit;
    const Money closing = a.closing();
    (a.opening.cents > 0 ? tb.openingDebit : tb.openingCredit) += Money{std::abs(a.opening.cents)};
    (closing.cents > 0 ? tb.closingDebit : tb.closingCredit) += Money{std::abs(closing.cents)};
}

// The reference of a document from its type code and stored number, as `Document::reference` gives it; a plain
// ASCII number is copied without a text of its own.
QString referenceOf(const QString &typeCode, QByteArrayView number)
{
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be negative
    // and pass as ASCII.
    if (!std::all_of(number.cbegin(), number.cend(), [](char c) { return uchar(c) < 0x80; })) {
        Document doc;
        doc.typeCode = typeCode;
        doc.number = QString::fromUtf8(number);
        return doc.reference();
    }
    qsizetype zeros = 0;
    // Leading zeros go but the last character stays: "0000000042" gives "42" and "000" gives "0".
    // The size test comes first, so an empty number is never indexed.
    while (number.size() - zeros > 1 && number.at(zeros) == '0')
        ++zeros;
    number = number.sliced(zeros);
    if (number.isEmpty())
        return typeCode;
    QString text;
    text.reserve(typeCode.size() + 1 + number.size());
    text.append(typeCode).append(QLatin1Char(' ')).append(QLatin1StringView(number));
    return text;
}

// The card's lines of the range, in posting order, with their running balance. A partner card (partnerId set)
// takes the lines of that partner (the entry's, else the document's, else -1) and names no partner on them.
// The lines of one document share its reference, and the lines of one day its date.
void readCardLines(const Database &db, LedgerCard &card)
{
    // Zero means the whole account, while -1 is a real choice: the lines that carry no partner.
    // The caller must have set the account, the range and the opening before this runs.
    const bool ofPartner = card.partnerId != 0;
    const QString sql = QStringLiteral(
        "SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, e.debit_code, e.amount_cents, e.note, "
        "d.basis, e.credit_code, %1 FROM entries e JOIN documents d ON d.id = e.document_id %2"
        "WHERE d.status = ?4 AND (e.debit_code = ?1 OR e.credit_code = ?1) "
        "AND d.doc_date >= ?2 AND d.doc_date <= ?3 %3ORDER BY d.doc_date, d.id, e.line_no");
    // Both forms return ten columns, so the reading below has one numbering. A partner card leaves
    // the name column blank and skips the join; an account card joins the partner of the entry,
    // else of the document, and falls back on the document's label.
    const QString text = ofPartner
        ? sql.arg(QStringLiteral("''"), QString(),
                  QStringLiteral("AND COALESCE(e.partner_id, d.partner_id, -1) = ?5 "))
        : sql.arg(QStringLiteral("COALESCE(p.name, d.partner_label, '')"),
                  QStringLiteral("LEFT JOIN partners p ON p.id = COALESCE(e.partner_id, d.partner_id) "), QString());
    QVariantList values{card.account, isoDate(card.range.from), isoDate(card.range.to), docstatus::Posted};
    // The fifth parameter stands only in the partner form of the query, so it is bound only there.
    if (ofPartner)
        values << card.partnerId;
    Money balance = card.opening;
    const QByteArray account = card.account.toUtf8();
    SharedTexts shared;
    qint64 lastDocument = 0;
    QString reference;
    QByteArray lastDay;
    QDate day;
    db.each(text, values, [&](const SqlRow &q) {
        LedgerCardLine l;
        l.documentId = q.integer(0);
        // Keeping the last reference works because the query's order puts a document's lines next
        // to each other. The null test makes sure the first row builds one whatever its id.
        if (l.documentId != lastDocument || reference.isNull()) {
            lastDocument = l.documentId;
            reference = referenceOf(shared.text(q, 1), q.utf8(2));
        }
        l.reference = reference;
        if (q.utf8(3) != QByteArrayView(lastDay)) {
            // The day's text is copied because it is compared with later rows; a new date is
            // parsed only when that text changes.
            lastDay = q.utf8(3).toByteArray();
            day = fromIsoDate(QString::fromUtf8(lastDay));
        }
        l.date = day;
        const Money amount{q.integer(5)};
        // The query returns only lines with the account on one side at least, so a line that does
        // not debit it must credit it. The counter account is then the other column.
        if (q.utf8(4) == QByteArrayView(account)) {
            l.debit = amount;
            l.counterAccount = shared.text(q, 8);
        } else {
            l.credit = amount;
            l.counterAccount = shared.text(q, 4);
        }
        l.text = q.text(6);
        // An entry without a note of its own shows the basis of its document.
        if (l.text.isEmpty())
            l.text = q.text(7);
        if (!ofPartner)
            l.partner = shared.text(q, 9);
        // The balance runs on from the opening in row order: 500, then a debit of 120 gives 620,
        // then a credit of 200 gives 420. Changing the query's order would change each line's
        // balance, though not the last one.
        balance += l.debit - l.credit;
        l.balance = balance;
        card.debit += l.debit;
        card.credit += l.credit;
        card.lines.append(std::move(l));
    });
}

QString accountName(const Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {code}).toString();
}

// An opening depends on what lies before the first day, so callers that need nothing else ask for
// that one day and spare the turnover of the rest. The debit and credit of such a range are not
// those of the report.
ReportRange dayOf(const ReportRange &range)
{
    return ReportRange{range.from, range.from};
}

} // namespace

// Collects the codes, sorts them, and makes the rows in one pass: class headings, group totals,
// accounts and, on request, their partners. Only account rows enter the totals, so neither a group
// nor a partner row counts an amount twice.
TrialBalance Reports::trialBalance(const ReportRange &range, bool byPartner) const
{
    TrialBalance tb;
    tb.range = range;
    QHash<QString, QList<TrialBalanceRow>> partners;
    QHash<QString, Amounts> a;
    if (byPartner) {
        const QHash<QString, Amounts> p = partnerAmounts(range);
        // The account figures are summed from the partner figures and not read again, so an
        // account and its partner rows rest on the same reading.
        a = byAccount(p);
        partners = partnerRows(db, p, partnerAccounts());
    } else {
        a = accountAmounts(range);
    }

    QHash<QString, Account> chart;
    QList<QString> codes;
    for (Account &account : ReferenceRepository(db).accounts()) {
        codes.append(account.code);
        chart.insert(account.code, std::move(account));
    }
    // A code with amounts but no place in the chart is still listed, under a name that says so;
    // dropping it would leave its amounts out of the totals.
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!chart.contains(it.key()))
            codes.append(it.key());
    }
    // Text order puts a group right before the codes that begin with it, as in 4, 41, 411, 42. The
    // group sums and the class headings below both depend on this.
    std::sort(codes.begin(), codes.end());
    const auto isGroup = [&](const QString &code) {
        const auto account = chart.constFind(code);
        return account != chart.constEnd() && account->kind == acckind::Group;
    };
    const auto nameOf = [&](const QString &code) {
        const auto account = chart.constFind(code);
        return account != chart.constEnd() ? account->name : QStringLiteral("(няма я в сметкоплана)");
    };

    // heading is the row of the latest class heading, or -1 before the first, and shown tells
    // whether a row followed it. A class is known to be empty only when the next one starts or the
    // codes end.
    qsizetype heading = -1;
    bool shown = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QString &code = codes.at(i);
        TrialBalanceRow r;
        r.code = code;
        r.name = nameOf(code);
        if (isGroup(code) && code.size() == 1) {
            // With nothing shown since, the heading is the last row, so removing it shifts no
            // other row.
            if (heading >= 0 && !shown)
                tb.rows.removeAt(heading);
            r.kind = TrialBalanceRow::ClassHeading;
            tb.rows.append(r);
            heading = tb.rows.size() - 1;
            shown = false;
        } else if (isGroup(code)) {
            // The codes beginning with a group's code follow it in the sorted list.
            Amounts sum;
            // Stops at the first code outside the group. Groups nested inside are passed over and
            // their accounts added directly, so 41 sums 411 and 4111 once each, whatever groups
            // lie between.
            for (qsizetype j = i + 1; j < codes.size() && codes.at(j).startsWith(code); ++j) {
                if (!isGroup(codes.at(j)))
                    addAmounts(sum, a.value(codes.at(j)));
            }
            if (anyAmount(sum)) {
                r.kind = TrialBalanceRow::GroupTotal;
                r.opening = sum.opening;
                r.debit = sum.debit;
                r.credit = sum.credit;
                tb.rows.append(r);
                shown = true;
            }
        } else {
            const auto amounts = a.constFind(code);
            if (amounts == a.constEnd() || !anyAmount(*amounts))
                continue;
            r.kind = TrialBalanceRow::AccountRow;
            r.opening = amounts->opening;
            r.debit = amounts->debit;
            r.credit = amounts->credit;
            tb.rows.append(r);
            shown = true;
            addToTotals(tb, *amounts);
            // Partner rows come right after their account's row; for an account without any, or a
            // balance not asked by partner, the list is empty and nothing is added.
            tb.rows.append(partners.value(code));
        }
    }
    // The last class has no following heading to trigger the check, so it is made once more here.
    if (heading >= 0 && !shown)
        tb.rows.removeAt(heading);
    return tb;
}

// Finds the opening by the cheapest way that is right for the book and the date, then has
// readCardLines add the lines; the opening must be set first, as the running balance starts from
// it.
LedgerCard Reports::generalLedger(const QString &account, const ReportRange &range) const
{
    LedgerCard card;
    card.account = account;
    card.range = range;
    card.name = accountName(db, account);
    // The first book's opening is the one account's; the second book's needs its corrections as well. On the
    // first day of a year it is the year's opening alone, with no line to look at.
    const Ledger ledger(db);
    if (withSecondBook)
        card.opening = accountAmounts(dayOf(range)).value(account).opening;
    else if (range.from.isValid() && range.from.dayOfYear() == 1)
        card.opening = ledger.yearOpening(account, range.from.year());
    else
        card.opening = ledger.turnover(account, range.from, range.from).opening;
    readCardLines(db, card);
    return card;
}

// Makes one card for each account that keeps partners, with all openings taken from a single
// reading of the first day. The partner id must not be 0, which readCardLines takes as a card of
// the whole account; -1 gives the lines without a partner.
QList<LedgerCard> Reports::partnerCard(qint64 partnerId, const ReportRange &range) const
{
    const QHash<QString, Amounts> p = partnerAmounts(dayOf(range));
    QList<LedgerCard> cards;
    for (const QString &code : partnerAccounts()) {
        LedgerCard card;
        card.account = code;
        card.name = accountName(db, code);
        card.partnerId = partnerId;
        card.range = range;
        card.opening = p.value(Ledger::partnerKey(code, partnerId)).opening;
        readCardLines(db, card);
        // A card with no lines is kept for its opening, and one that opens at zero is kept for its
        // lines.
        if (card.opening.cents != 0 || !card.lines.isEmpty())
            cards.append(std::move(card));
    }
    return cards;
}

// Seeds the map with the partners to have their names and roles at hand, adds the closing balances
// by account, and returns only those that received one.
QList<PartnerBalance> Reports::partnerBalances(const ReportRange &range) const
{
    const QList<QString> kept = partnerAccounts();
    const QSet<QString> keptSet(kept.cbegin(), kept.cend());
    QMap<qint64, PartnerBalance> byId;
    for (const Partner &p : ReferenceRepository(db).partners())
        byId.insert(p.id, PartnerBalance{p.id, p.name, p.role, {}});
    const QHash<QString, Amounts> p = partnerAmounts(range);
    for (auto it = p.cbegin(); it != p.cend(); ++it) {
        const QString code = it.key().section(QLatin1Char('|'), 0, 0);
        if (!keptSet.contains(code) || !anyAmount(*it))
            continue;
        const qint64 id = partnerOf(it.key());
        // Creates the entry when the id is not among the partners, as for the lines without one,
        // so the id is set again below.
        PartnerBalance &entry = byId[id];
        entry.partnerId = id;
        if (id < 1)
            entry.name = QStringLiteral("Без контрагент");
        // Even a closing of zero makes an entry, so a partner who opened with 100 and paid 100
        // within the range is still listed.
        entry.balances[code] += it->closing();
    }
    QList<PartnerBalance> result;
    for (const PartnerBalance &entry : std::as_const(byId)) {
        if (!entry.balances.isEmpty())
            result.append(entry);
    }
    // The map gives the partners by rising id, and the stable sort keeps that order between equal
    // names.
    std::stable_sort(result.begin(), result.end(),
                     [](const PartnerBalance &a, const PartnerBalance &b) { return byName(a.name, b.name); });
    return result;
}

// Reads the entries of posted documents only, without the corrections of the second book, whatever
// withSecondBook says.
ChessBoard Reports::chessBoard(const ReportRange &range) const
{
    ChessBoard board;
    QSet<QString> debits;
    QSet<QString> credits;
    db.each(QStringLiteral("SELECT e.debit_code, e.credit_code, SUM(e.amount_cents) FROM documents d "
                           "JOIN entries e ON e.document_id = d.id WHERE d.status = ? "
                           "AND d.doc_date >= ? AND d.doc_date <= ? GROUP BY 1, 2"),
            {docstatus::Posted, isoDate(range.from), isoDate(range.to)}, [&](const SqlRow &q) {
                const QString debit = q.text(0);
                const QString credit = q.text(1);
                const Money sum{q.integer(2)};
                // One sum goes to the cell, to both accounts' totals and to the grand total, so
                // the debit totals and the credit totals each add up to the grand total.
                board.cells[qMakePair(debit, credit)] += sum;
                board.debitTotals[debit] += sum;
                board.creditTotals[credit] += sum;
                board.total += sum;
                debits.insert(debit);
                credits.insert(credit);
            });
    // The sets hold each account once but in arbitrary order; sorting fixes the order of the
    // board's rows and columns.
    board.debitAccounts = QList<QString>(debits.cbegin(), debits.cend());
    board.creditAccounts = QList<QString>(credits.cbegin(), credits.cend());
    std::sort(board.debitAccounts.begin(), board.debitAccounts.end());
    std::sort(board.creditAccounts.begin(), board.creditAccounts.end());
    return board;
}

// Within a day the lines follow the time of posting, then the document and its line order, unlike
// the cards, which go by document id. The left join keeps lines that have no partner.
QList<JournalLine> Reports::chronological(const ReportRange &range) const
{
    QList<JournalLine> lines;
    Document doc; // the reference of its type and number
    db.each(QStringLiteral("SELECT d.id, d.type_code, COALESCE(d.number, ''), d.doc_date, "
                           "COALESCE(p.name, d.partner_label, ''), d.basis, e.debit_code, e.credit_code, "
                           "e.amount_cents, e.note FROM entries e JOIN documents d ON d.id = e.document_id "
                           "LEFT JOIN partners p ON p.id = COALESCE(e.partner_id, d.partner_id) "
                           "WHERE d.status = ? AND d.doc_date >= ? AND d.doc_date <= ? "
                           "ORDER BY d.doc_date, d.posted_at, d.id, e.line_no"),
            {docstatus::Posted, isoDate(range.from), isoDate(range.to)}, [&](const SqlRow &q) {
                JournalLine l;
                // The size before the append gives numbers from 1 without gaps. They count within
                // the range asked for, so the same entry can have another number in another range.
                l.number = int(lines.size()) + 1;
                l.documentId = q.integer(0);
                doc.typeCode = q.text(1);
                doc.number = q.text(2);
                l.reference = doc.reference();
                l.date = fromIsoDate(q.text(3));
                l.partner = q.text(4);
                l.basis = q.text(5);
                l.debitAccount = q.text(6);
                l.creditAccount = q.text(7);
                l.amount = Money{q.integer(8)};
                l.note = q.text(9);
                lines.append(std::move(l));
            });
    return lines;
}


// An entry holds both its accounts and one amount, so its sides cannot differ; what is counted is
// a line with the same account on both sides or with no amount. The status is not looked at, so
// drafts count too.
qint64 Reports::unbalancedLines() const
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE debit_code = credit_code OR amount_cents = 0"))
        .toLongLong();
}

// Covers all dates and equals the total of a chessBoard whose range takes in every posted
// document. COALESCE turns the null sum of no rows into zero, and negative entries lower the
// figure.
Money Reports::postedTotal() const
{
    return Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN documents d "
                                          "ON d.id = e.document_id WHERE d.status = ?"),
                           {docstatus::Posted})
                     .toLongLong()};
}

} // namespace tuvel
