// The VAT ledgers, the VIES rows, the return with the split of its result, and the ledger check of a month.

#include "vat.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/issuedparties.h"
#include "core/posting.h"
#include "core/reversals.h"
#include "core/sharedtexts.h"
#include "core/taxsets.h"
#include "services/support.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace tuvel {

namespace {

// One posted document of the month with its entries in entry order.
struct VatDoc {
    qint64 id = 0;
    QString typeCode;
    QString kind;
    QString number;
    QDate date;
    QString basis;
    QString partnerName;
    QString vatNumber;
    QString eik;
    bool storno = false;
    // The document a note or storno takes back, when it is one.
    QString reversedNumber;
    QDate reversedDate;
    QList<VatEntry> entries;
};

using Catalogue = QHash<QString, VatDeal>;

Catalogue catalogue(const VatService &vat)
{
    Catalogue deals;
    for (const VatDeal &d : vat.deals(QString(), false))
        deals.insert(d.code, d);
    return deals;
}

// The ledger files' field of the subject ("Вид на стоката / услугата").
constexpr qsizetype SubjectWidth = 30;

// A note's subject within that field: the invoice it corrects, the note's own number and date being in the row's
// fields ("Към ф-ра 0000012345/01.10.2026").
QString noteSubject(const QString &number, const QDate &date)
{
    const QString day = dateText(date);
    for (const QString &subject : {QStringLiteral("Към ф-ра %1 от %2").arg(number, day),
                                   QStringLiteral("Към ф-ра %1/%2").arg(number, day)}) {
        if (subject.size() <= SubjectWidth)
            return subject;
    }
    return QStringLiteral("Към ф-ра %1").arg(number);
}

// The posted VAT documents of the month in date, id and entry order, with their partners as issued; a supplier's
// note shows its own date, the document's being the day it came. A customs declaration, and its storno, show the
// declaration's number; a cash-VAT protocol, and its storno, the number of the invoice or note it is to.
QList<VatDoc> load(const Database &db, int year, int month)
{
    QList<VatDoc> docs;
    SharedTexts shared;
    QByteArray lastDay;
    QDate day;
    db.each(
        QStringLiteral(
            "SELECT d.id, d.type_code, d.kind, COALESCE(CASE WHEN v.doc_code IN (?, ?, ?, ?) THEN "
            "(SELECT r.number FROM documents r WHERE r.id = COALESCE(d.related_doc_id, (SELECT s.related_doc_id "
            "FROM documents s WHERE s.id = d.storno_of))) WHEN v.doc_code = ? THEN "
            "COALESCE(d.note_reason, (SELECT s.note_reason FROM documents s WHERE s.id = d.storno_of)) END, d.number, "
            "''), ") + VatService::ledgerDate(QStringLiteral("d")) + QStringLiteral(", d.basis, ")
            + issuedparty::name() + QStringLiteral(", ") + issuedparty::column("vat_number") + QStringLiteral(", ")
            + issuedparty::column("eik")
            + QStringLiteral(", d.type_code = ?, v.deal_code, v.base_cents, v.vat_cents, v.rate_micros, "
                             "v.deductible_cents, COALESCE(v.doc_code, ''), v.in_return, r.number, r.doc_date "
                             "FROM vat_entries v JOIN documents d ON d.id = v.document_id "
                             "LEFT JOIN partners p ON p.id = d.partner_id "
                             "LEFT JOIN documents r ON r.id = CASE WHEN d.type_code IN (?, ?, ?, ?) "
                             "THEN COALESCE(d.related_doc_id, d.storno_of) END")
            + issuedparty::join()
            + QStringLiteral("WHERE v.period = ? AND d.status = ? ORDER BY d.doc_date, d.id, v.id"),
        {vatdoc::CashOutput, vatdoc::CashCredit, vatdoc::CashOutputToOther, vatdoc::CashOutputToCash, vatdoc::Customs,
         doctype::Storno, doctype::CreditNote, doctype::DebitNote, doctype::ReceivedCreditNote,
         doctype::ReceivedDebitNote, ym(year, month), docstatus::Posted},
        [&](const SqlRow &q) {
            const qint64 id = q.integer(0);
            if (docs.isEmpty() || docs.last().id != id) {
                VatDoc doc;
                doc.id = id;
                doc.typeCode = shared.text(q, 1);
                doc.kind = shared.text(q, 2);
                doc.number = q.text(3);
                if (q.utf8(4) != QByteArrayView(lastDay)) {
                    lastDay = q.utf8(4).toByteArray();
                    day = fromIsoDate(QString::fromUtf8(lastDay));
                }
                doc.date = day;
                doc.basis = q.isNull(17) ? shared.text(q, 5) : noteSubject(q.text(17), fromIsoDate(q.text(18)));
                doc.partnerName = shared.text(q, 6);
                doc.vatNumber = shared.text(q, 7);
                doc.eik = shared.text(q, 8);
                doc.storno = q.integer(9) != 0;
                if (!q.isNull(17)) {
                    doc.reversedNumber = q.text(17);
                    doc.reversedDate = fromIsoDate(q.text(18));
                }
                docs.append(std::move(doc));
            }
            VatEntry e;
            e.dealCode = shared.text(q, 10);
            e.base = Money{q.integer(11)};
            e.vat = Money{q.integer(12)};
            e.rate = Decimal{q.integer(13)};
            if (!q.isNull(14))
                e.deductible = Money{q.integer(14)};
            e.docCode = shared.text(q, 15);
            e.inReturn = q.integer(16) != 0;
            docs.last().entries.append(std::move(e));
        });
    return docs;
}

VatLedgerRow rowFor(const VatDoc &doc)
{
    VatLedgerRow row;
    QString entryCode;
    for (const VatEntry &e : doc.entries) {
        if (!e.docCode.isEmpty()) {
            entryCode = e.docCode;
            break;
        }
    }
    row.docCode = VatService::ledgerDocCode(doc.kind, doc.typeCode, doc.storno, entryCode);
    row.documentId = doc.id;
    row.number = doc.number;
    row.date = doc.date;
    row.partnerTaxId = doc.vatNumber.isEmpty() ? doc.eik : doc.vatNumber;
    row.partnerName = doc.partnerName;
    row.basis = doc.basis;
    row.inReturn = std::all_of(doc.entries.cbegin(), doc.entries.cend(), [](const VatEntry &e) { return e.inReturn; });
    return row;
}

void addTotals(VatLedger &ledger)
{
    for (const VatLedgerRow &row : std::as_const(ledger.rows)) {
        if (!row.inReturn)
            continue;
        for (auto it = row.amounts.cbegin(); it != row.amounts.cend(); ++it)
            ledger.totals[it.key()] += it.value();
    }
}

// The amounts one entry adds to a row; false when the deal does not reach this ledger.
using Placing = bool (*)(const VatDeal &deal, const VatEntry &entry, QMap<qint32, Money> &amounts);

bool placeSale(const VatDeal &deal, const VatEntry &e, QMap<qint32, Money> &amounts)
{
    if (deal.saleBase == 0 && deal.saleVat == 0)
        return false;
    if (deal.saleBase != 0)
        amounts[deal.saleBase] += e.base;
    if (deal.saleVat != 0) {
        amounts[deal.saleVat] += e.vat;
        amounts[10] += e.vat;
    }
    if (deal.inTotal)
        amounts[9] += e.base;
    return true;
}

bool placePurchase(const VatDeal &deal, const VatEntry &e, QMap<qint32, Money> &amounts)
{
    if (deal.purchaseBase == 0 && deal.purchaseVat == 0)
        return false;
    if (deal.purchaseBase != 0)
        amounts[deal.purchaseBase] += deal.noCredit ? e.base + e.vat : e.base;
    if (deal.purchaseVat != 0)
        amounts[deal.purchaseVat] += e.vat;
    return true;
}

// Adds the document's row to the ledger when one of its entries reaches it.
void addRow(VatLedger &ledger, VatLedgerRow row, const VatDoc &doc, const Catalogue &deals, Placing place, bool sales)
{
    bool reached = false;
    for (const VatEntry &e : doc.entries) {
        const auto it = deals.constFind(e.dealCode);
        if (it != deals.constEnd() && place(*it, e, row.amounts))
            reached = true;
    }
    if (!reached)
        return;
    if (sales) {
        row.amounts[9] += Money{};
        row.amounts[10] += Money{};
    }
    row.no = qint32(ledger.rows.size()) + 1;
    ledger.rows.append(std::move(row));
}

struct Ledgers {
    VatLedger sales;
    VatLedger purchases;
};

// The month's ledgers asked for, from one read of its VAT entries.
Ledgers ledgers(const VatService &vat, int year, int month, bool sales, bool purchases)
{
    const Catalogue deals = catalogue(vat);
    Ledgers result;
    for (const VatDoc &doc : load(vat.db, year, month)) {
        const VatLedgerRow row = rowFor(doc);
        if (sales)
            addRow(result.sales, row, doc, deals, &placeSale, true);
        if (purchases)
            addRow(result.purchases, row, doc, deals, &placePurchase, false);
    }
    addTotals(result.sales);
    addTotals(result.purchases);
    return result;
}

// What the posted documents declared in the month leave on the account, on its own side (the debit of 4531, the
// credit of 4532): those whose VAT entries are in its period, and those without VAT entries dated in it. A document
// dated in a filed month and declared in a later one counts where its ledger row stands. A document with VAT entries
// counts by the net it leaves, as its ledger row does: a note, a reversal or an annual adjustment takes the tax back
// on either side. One without counts only its lines on the account's side, each where it counts
// (`reversal::countedLine`), so the month's close, which takes the tax off on the other side, and its storno stay out.
Money declaredTurnover(const Database &db, bool creditSide, const QString &account, const QString &period,
                       const QDate &from, const QDate &to)
{
    const reversal::CountedLine line = reversal::countedLine(QStringLiteral("l"));
    const QString own = creditSide ? QStringLiteral("credit_code") : QStringLiteral("debit_code");
    const QString other = creditSide ? QStringLiteral("debit_code") : QStringLiteral("credit_code");
    const QString sql = QStringLiteral(
        "SELECT COALESCE((SELECT SUM(CASE WHEN l.%1 = ?1 THEN l.amount_cents ELSE 0 END - CASE WHEN l.%2 = ?1 "
        "THEN l.amount_cents ELSE 0 END) FROM ledger_lines l WHERE l.document_id IN (SELECT document_id FROM "
        "vat_entries WHERE period = ?2) AND (l.debit_code = ?1 OR l.credit_code = ?1)), 0) + COALESCE((SELECT "
        "SUM(%4) FROM ledger_lines l WHERE l.doc_date BETWEEN ?3 AND ?4 AND %3 = ?1 AND NOT EXISTS (SELECT 1 FROM "
        "vat_entries v WHERE v.document_id = l.document_id)), 0)");
    return Money{db.scalar(sql.arg(own, other, creditSide ? line.credit : line.debit, line.amount),
                           {account, period, isoDate(from), isoDate(to)})
                     .toLongLong()};
}

// The cells a month's result is split into, in the order of the return.
constexpr const char *SplitCells[] = {"70", "71", "80", "81", "82"};

// The split of the month stored: made by hand, or kept as its return showed it when the month was marked filed.
struct StoredSplit {
    QMap<QString, Money> cells;
    bool byHand = true;

    Money value(const char *code) const { return cells.value(QLatin1String(code)); }
};

std::optional<StoredSplit> storedSplit(const Database &db, int year, int month)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT cell70_cents, cell71_cents, cell80_cents, cell81_cents, cell82_cents, "
                                         "split_at_filing FROM vat_periods WHERE year = ? AND month = ? AND "
                                         "cell70_cents IS NOT NULL"),
                          {year, month});
    if (!q.next())
        return std::nullopt;
    StoredSplit split;
    for (int i = 0; i < 5; ++i)
        split.cells[QLatin1String(SplitCells[i])] = Money{q.value(i).toLongLong()};
    split.byHand = q.value(5).toInt() == 0;
    return split;
}

// A month's result: the tax to pay (50) and to refund (60), and the split stored while it still fits them.
struct MonthResult {
    Money pay;
    Money refund;
    std::optional<StoredSplit> stored;

    // The refund carried forward under art. 92(1) to be set off in the next months (80); what a stored split
    // asks back under art. 92(3) or (4) carries nothing.
    Money carried() const { return stored ? stored->value("80") : refund; }
    // What the month sets off of the refunds carried to it (70): all of its tax to pay that they cover, or the
    // part a stored split sets off.
    Money setOff(Money available) const
    {
        const Money wanted = stored ? stored->value("70") : pay;
        return std::min(wanted, available);
    }
};

// Cells 01 to 60 of the month from its two ledgers.
void fillCells(const Database &db, VatReturn &r, const VatLedger &sales, const VatLedger &purchases)
{
    const auto s = [&](qint32 column) { return sales.total(column); };
    const auto p = [&](qint32 column) { return purchases.total(column); };
    QMap<QString, Money> &c = r.cells;
    c[QStringLiteral("01")] = s(9);
    c[QStringLiteral("20")] = s(10);
    c[QStringLiteral("11")] = s(11);
    c[QStringLiteral("21")] = s(12);
    c[QStringLiteral("12")] = s(13) + s(14);
    c[QStringLiteral("22")] = s(15);
    c[QStringLiteral("23")] = s(16);
    c[QStringLiteral("13")] = s(17);
    c[QStringLiteral("24")] = s(18);
    for (qint32 column = 19; column <= 24; ++column) // cells 14 to 19
        c[QString::number(column - 5)] = s(column);
    c[QStringLiteral("30")] = p(9);
    c[QStringLiteral("31")] = p(10);
    c[QStringLiteral("41")] = p(11);
    c[QStringLiteral("32")] = p(12);
    c[QStringLiteral("42")] = p(13);
    c[QStringLiteral("43")] = p(14);
    Money partial;
    if (p(13).cents != 0) {
        r.coefficient = Decimal{
            db.scalar(QStringLiteral("SELECT coefficient_micros FROM vat_coefficients WHERE year = ?"), {r.year})
                .toLongLong()};
        partial = creditablePart(p(13), r.coefficient);
    }
    const Money credit = partial + p(11) + p(14);
    const Money charged = c.value(QStringLiteral("20"));
    c[QStringLiteral("40")] = credit;
    c[QStringLiteral("50")] = charged > credit ? charged - credit : Money{};
    c[QStringLiteral("60")] = credit > charged ? credit - charged : Money{};
}

bool fits(const StoredSplit &split, Money pay, Money refund)
{
    const auto v = [&](const char *code) { return split.value(code); };
    return v("70") + v("71") == pay && v("80") + v("81") + v("82") == refund;
}

MonthResult resultOf(const VatService &vat, const QDate &month)
{
    const Ledgers both = ledgers(vat, month.year(), month.month(), true, true);
    VatReturn r;
    r.year = month.year();
    r.month = month.month();
    fillCells(vat.db, r, both.sales, both.purchases);
    MonthResult result{r.cell(QStringLiteral("50")), r.cell(QStringLiteral("60")), std::nullopt};
    if (std::optional<StoredSplit> split = storedSplit(vat.db, r.year, r.month);
        split && fits(*split, result.pay, result.refund))
        result.stored = std::move(split);
    return result;
}

// The refunds of the two months before that are still there to set off in the month: under art. 92(1) a refund
// is set off within three months counting from its own, the earliest first, and what is left after the third is
// paid back. A refund two months back may have been set off in part in the month between, which took what the
// month before it left first; a month with a refund sets nothing off.
Money carriedInto(const VatService &vat, const QDate &month)
{
    const MonthResult previous = resultOf(vat, month.addMonths(-1));
    const Money last = previous.carried();
    const Money before = resultOf(vat, month.addMonths(-2)).carried();
    if (before.cents <= 0)
        return last;
    const Money earliest = resultOf(vat, month.addMonths(-3)).carried();
    const Money taken = previous.setOff(earliest + before);
    const Money takenOfBefore = taken > earliest ? taken - earliest : Money{};
    return last + before - takenOfBefore;
}

// Whether the books of the file know the month's refund: it lies at or after the first month with VAT data of
// its own (the first period of a posted document's VAT entries, the first month filed or split), or before the
// month the company was registered for VAT, when it had none. Openings and documents without VAT say nothing of a
// month's VAT result: a company that moves to the program in the year has its earlier refunds elsewhere.
class BooksMonths {
public:
    explicit BooksMonths(const Database &db)
    {
        first_ = db.scalar(QStringLiteral("SELECT MIN(m) FROM (SELECT MIN(v.period) AS m FROM vat_entries v JOIN "
                                          "documents d ON d.id = v.document_id WHERE d.status = ? UNION ALL SELECT "
                                          "MIN(printf('%04d-%02d', year, month)) FROM vat_periods WHERE filed_at IS "
                                          "NOT NULL OR cell70_cents IS NOT NULL)"),
                           {docstatus::Posted})
                     .toString();
        const QDate registered = fromIsoDate(
            db.scalar(QStringLiteral("SELECT vat_registered_on FROM company WHERE id = 1")).toString());
        if (registered.isValid())
            registered_ = ym(registered.year(), registered.month());
    }
    bool hold(const QDate &month) const
    {
        const QString m = ym(month.year(), month.month());
        return (!first_.isEmpty() && m >= first_) || (!registered_.isEmpty() && m < registered_);
    }

private:
    QString first_;
    QString registered_;
};

// The most cell 70 of the month may set off, where the books know the two months before it: the refunds carried
// into it. A month three back the books do not know may have had a refund, which the month between, split by
// hand, set off first: the refund two months back then stays whole. Nothing when a month before is not known.
std::optional<Money> setOffLimit(const VatService &vat, const QDate &month)
{
    const BooksMonths books(vat.db);
    if (!books.hold(month.addMonths(-1)) || !books.hold(month.addMonths(-2)))
        return std::nullopt;
    if (!books.hold(month.addMonths(-3))) {
        const MonthResult previous = resultOf(vat, month.addMonths(-1));
        if (previous.stored && previous.stored->byHand && previous.stored->value("70").cents > 0)
            return previous.carried() + resultOf(vat, month.addMonths(-2)).carried();
    }
    return carriedInto(vat, month);
}

// Cells 70 to 82 of a return whose cells 50 and 60 are set: the split stored while it fits them and, in a month not
// filed, the refunds it sets off are still there, else the usual one: of the tax to pay, what the refunds carried
// from the months before cover set off (70) and the rest paid (71); the tax to refund carried forward under
// art. 92(1) (80). A filed month's set-off stays as it was filed, whatever the books have learnt of the months
// before since: its split is stored when it is marked filed. One marked filed before that has none stored: its split
// is worked out as the books now stand, and `unkeptSplit` says so.
void splitOf(const VatService &vat, VatReturn &r)
{
    QMap<QString, Money> &c = r.cells;
    const Money pay = c.value(QStringLiteral("50"));
    const Money refund = c.value(QStringLiteral("60"));
    for (const char *code : SplitCells)
        c[QLatin1String(code)] = Money{};
    if (const std::optional<StoredSplit> stored = storedSplit(vat.db, r.year, r.month)) {
        const auto v = [&](const char *code) { return stored->value(code); };
        if (fits(*stored, pay, refund)) {
            const std::optional<Money> limit = v("70").cents > 0 && !vat.isFiled(r.year, r.month)
                                                   ? setOffLimit(vat, QDate(r.year, r.month, 1))
                                                   : std::nullopt;
            if (!limit || v("70") <= *limit) {
                for (auto it = stored->cells.cbegin(); it != stored->cells.cend(); ++it)
                    c[it.key()] = it.value();
                r.splitByHand = stored->byHand;
                return;
            }
            r.staleSplit = QStringLiteral("В клетка 70 са приспаднати %1 EUR, а от предходните два месеца могат да се "
                                          "приспаднат най-много %2 EUR: разпределете резултата отново.")
                               .arg(v("70").toString(), limit->toString());
        } else {
            r.staleSplit = QStringLiteral("Резултатът е разпределен в клетки 70–82 за внасяне %1 EUR и за "
                                          "възстановяване %2 EUR, а сега е %3 EUR и %4 EUR: разпределете го отново.")
                               .arg((v("70") + v("71")).toString(), (v("80") + v("81") + v("82")).toString(),
                                    pay.toString(), refund.toString());
        }
    } else if (pay.cents > 0 && vat.isFiled(r.year, r.month)) {
        r.unkeptSplit = QStringLiteral("Месецът е отбелязан като подаден, без разпределението в клетки 70 и 71 да "
                                       "бъде запазено: то се изчислява от книгите, както са сега. С „Отмени "
                                       "подаването“, „Разпредели резултата“ със сумите, подадени в НАП, и "
                                       "„Отбележи като подадена“ то се запазва такова, каквото е подадено.");
    }
    const Money setOff = pay.cents > 0 ? std::min(pay, carriedInto(vat, QDate(r.year, r.month, 1))) : Money{};
    c[QStringLiteral("70")] = setOff;
    c[QStringLiteral("71")] = pay - setOff;
    c[QStringLiteral("80")] = refund;
}

} // namespace

VatLedger VatService::salesLedger(int year, int month) const
{
    return ledgers(*this, year, month, true, false).sales;
}

VatLedger VatService::purchaseLedger(int year, int month) const
{
    return ledgers(*this, year, month, false, true).purchases;
}

QList<ViesRow> VatService::vies(int year, int month) const
{
    const Catalogue deals = catalogue(*this);
    QMap<QString, ViesRow> byKey;
    for (const VatDoc &doc : load(db, year, month)) {
        for (const VatEntry &e : doc.entries) {
            const auto it = deals.constFind(e.dealCode);
            if (it == deals.constEnd() || it->vies.isEmpty())
                continue;
            const QString key = doc.vatNumber.isEmpty() ? doc.eik : doc.vatNumber;
            const bool fresh = !byKey.contains(key);
            ViesRow &row = byKey[key];
            row.partnerTaxId = key;
            row.byEik = doc.vatNumber.isEmpty();
            // A row not declarable is named by its first supply, or its first reversal when it has none.
            const bool reversal = doc.storno || doc.typeCode == doctype::CreditNote;
            if ((row.withoutVatNumber.isEmpty() || (!reversal && row.reversalsOnly))
                && !isViesBuyer(key, it->vies == vieskind::Services)) {
                row.withoutVatNumber = QStringLiteral("%1 %2 от %3").arg(doc.typeCode, doc.number, dateText(doc.date));
                row.reversed.clear();
                row.reversedPeriod.clear();
                if (reversal && doc.storno) {
                    // The storno of a note takes back a correction of the note's invoice: that supply's month is
                    // the one to correct.
                    QSqlQuery original = db.exec(
                        QStringLiteral("SELECT COALESCE(i.number, o.number), COALESCE(i.doc_date, o.doc_date) FROM "
                                       "documents s JOIN documents o ON o.id = s.storno_of LEFT JOIN documents i ON "
                                       "i.id = o.related_doc_id AND o.type_code IN (?, ?) WHERE s.id = ?"),
                        {doctype::CreditNote, doctype::DebitNote, doc.id});
                    if (original.next()) {
                        const QDate day = fromIsoDate(original.value(1).toString());
                        row.reversed = QStringLiteral("№ %1 от %2").arg(original.value(0).toString(), dateText(day));
                        row.reversedPeriod = day.toString(QStringLiteral("MM.yyyy"));
                    }
                } else if (reversal && !doc.reversedNumber.isEmpty()) {
                    row.reversed = QStringLiteral("№ %1 от %2").arg(doc.reversedNumber, dateText(doc.reversedDate));
                    row.reversedPeriod = doc.reversedDate.toString(QStringLiteral("MM.yyyy"));
                }
            }
            row.reversalsOnly = (fresh || row.reversalsOnly) && reversal;
            row.partnerName = doc.partnerName;
            if (it->vies == vieskind::Goods)
                row.goods += e.base;
            else if (it->vies == vieskind::Triangular)
                row.triangular += e.base;
            else
                row.services += e.base;
        }
    }
    // A partner whose amounts cancel across the columns is still declared: only one with nothing in any is not.
    QList<ViesRow> rows;
    for (const ViesRow &row : std::as_const(byKey)) {
        if (row.goods.cents != 0 || row.triangular.cents != 0 || row.services.cents != 0)
            rows.append(row);
    }
    return rows;
}

QString VatReturn::staleSplitRefusal() const
{
    if (staleSplit.isEmpty())
        return {};
    return staleSplit + QStringLiteral(" Отворете „ДДС › Справка-декларация › Разпредели резултата“.");
}

QString VatReturn::resultText() const
{
    const Money refund = cell(QStringLiteral("60"));
    if (cells.contains(QStringLiteral("60")) && refund.cents > 0)
        return QStringLiteral("За възстановяване ") + refund.toString();
    return QStringLiteral("За внасяне ")
        + cell(setOffText().isEmpty() ? QStringLiteral("50") : QStringLiteral("71")).toString();
}

QString VatReturn::setOffText() const
{
    const Money setOff = cell(QStringLiteral("70"));
    if (setOff.cents <= 0)
        return {};
    return QStringLiteral("клетка 50: %1, приспаднати %2").arg(cell(QStringLiteral("50")).toString(), setOff.toString());
}

VatReturn VatService::vatReturn(int year, int month) const
{
    return books(year, month).vatReturn;
}

VatFiling VatService::books(int year, int month) const
{
    Ledgers both = ledgers(*this, year, month, true, true);
    VatFiling result{std::move(both.sales), std::move(both.purchases), {}};
    VatReturn &r = result.vatReturn;
    r.year = year;
    r.month = month;
    r.salesRows = qint32(result.sales.rows.size());
    r.purchaseRows = qint32(result.purchases.rows.size());
    fillCells(db, r, result.sales, result.purchases);
    splitOf(*this, r);
    return result;
}

OpResult VatService::splitResult(int year, int month, const QMap<QString, Money> &cells, const QString &login) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, login, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (!QDate(year, month, 1).isValid())
            return fail(QStringLiteral("Невалиден период."));
        const QString label = QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
        if (isFiled(year, month))
            return fail(QStringLiteral("Данъчният период %1 е подаден в НАП.").arg(label));
        const VatReturn r = vatReturn(year, month);
        const auto value = [&](const char *code) { return cells.value(QLatin1String(code)); };
        for (const char *code : SplitCells) {
            if (value(code).cents < 0)
                return fail(QStringLiteral("Сумата в клетка %1 не може да е отрицателна.").arg(QLatin1String(code)));
        }
        const Money pay = r.cell(QStringLiteral("50"));
        const Money refund = r.cell(QStringLiteral("60"));
        if (value("70") + value("71") != pay)
            return fail(QStringLiteral("Клетки 70 и 71 трябва да дават заедно клетка 50: %1 EUR.").arg(pay.toString()));
        if (value("80") + value("81") + value("82") != refund)
            return fail(QStringLiteral("Клетки 80, 81 и 82 трябва да дават заедно клетка 60: %1 EUR.")
                            .arg(refund.toString()));
        if (value("70").cents > 0) {
            if (const std::optional<Money> limit = setOffLimit(*this, QDate(year, month, 1)); limit && value("70") > *limit)
                return fail(QStringLiteral("В клетка 70 може да се приспадне най-много %1 EUR — възстановимият данък "
                                           "от предходните два месеца.")
                                .arg(limit->toString()));
        }
        db.exec(QStringLiteral("INSERT INTO vat_periods (year, month, cell70_cents, cell71_cents, cell80_cents, "
                               "cell81_cents, cell82_cents) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (year, month) DO "
                               "UPDATE SET cell70_cents = excluded.cell70_cents, cell71_cents = excluded.cell71_cents, "
                               "cell80_cents = excluded.cell80_cents, cell81_cents = excluded.cell81_cents, "
                               "cell82_cents = excluded.cell82_cents, split_at_filing = 0"),
                {year, month, value("70").cents, value("71").cents, value("80").cents, value("81").cents,
                 value("82").cents});
        writeAudit(db, login,
                   QStringLiteral("Резултатът по ЗДДС за %1 е разпределен: клетка 70 %2, 71 %3, 80 %4, 81 %5, 82 %6")
                       .arg(label, value("70").toString(), value("71").toString(), value("80").toString(),
                            value("81").toString(), value("82").toString()),
                   QStringLiteral("vat_period"), 0);
        return OpResult{0, QString()};
    });
}

VatCheck VatService::check(int year, int month) const
{
    const QDate from(year, month, 1);
    const QDate to = from.isValid() ? from.addMonths(1).addDays(-1) : QDate();
    const Ledgers both = ledgers(*this, year, month, true, true);
    const VatLedger &sales = both.sales;
    const VatLedger &purchases = both.purchases;
    VatCheck c;
    c.ledgerVat = sales.total(10);
    c.ledgerCredit = purchases.total(11) + purchases.total(14);
    c.ledgerCredit += Money{db.scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(v.deductible_cents, v.vat_cents)), 0) "
                                                     "FROM vat_entries v JOIN documents d ON d.id = v.document_id "
                                                     "JOIN vat_deals k ON k.code = v.deal_code WHERE v.period = ? AND "
                                                     "d.status = ? AND v.in_return = 1 AND k.purchase_vat = 13"),
                                      {ym(year, month), docstatus::Posted})
                                .toLongLong()};
    c.accountVat = declaredTurnover(db, true, QStringLiteral("4532"), ym(year, month), from, to);
    c.accountCredit = declaredTurnover(db, false, QStringLiteral("4531"), ym(year, month), from, to);
    return c;
}

QString VatCheck::message() const
{
    if (agrees())
        return QStringLiteral("Дневниците съответстват на оборотите по сметки 4531 и 4532.");
    QStringList parts;
    if (ledgerVat != accountVat)
        parts << QStringLiteral("начислен ДДС: дневник %1, сметка 4532 %2").arg(ledgerVat.toString(), accountVat.toString());
    if (ledgerCredit != accountCredit)
        parts << QStringLiteral("данъчен кредит: дневник %1, сметка 4531 %2")
                     .arg(ledgerCredit.toString(), accountCredit.toString());
    return QStringLiteral("Несъответствие — ") + parts.join(QStringLiteral("; "));
}

} // namespace tuvel
