#include "cashvat.h"
#include "cashvatpayments.h"
#include "cashvatrates.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/issuedparties.h"
#include "core/periods.h"
#include "core/ledgersets.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "core/taxsets.h"
#include "chart.h"
#include "documents.h"
#include "settingvalues.h"
#include "support.h"
#include "vat.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace tuvel {

bool CashVatRegime::covers(const QDate &date) const
{
    return from.isValid() && from <= date && (!until.isValid() || date <= until);
}

QString cashAccountingMention(bool english)
{
    const QString bulgarian = QStringLiteral("касова отчетност");
    return english ? bulgarian + QStringLiteral(" / cash accounting") : bulgarian;
}

namespace {

// By the document's own mark, else a note's by its invoice's.
bool markedUnderCashVat(const DocumentRepository &repository, const Document &doc)
{
    if (doc.extras.cashVat)
        return true;
    const qint64 invoice = doc.noteOf();
    if (invoice < 1)
        return false;
    const std::optional<Document> corrected = repository.load(invoice);
    return corrected && corrected->extras.cashVat;
}

} // namespace

bool issuedUnderCashVat(const DocumentRepository &repository, const Document &doc)
{
    if (markedUnderCashVat(repository, doc))
        return true;
    // Nothing reverses a storno: one step back reaches what it takes back.
    if (!doc.isStorno())
        return false;
    const std::optional<Document> reversed = repository.load(doc.stornoOf);
    return reversed && markedUnderCashVat(repository, *reversed);
}

CashVatRegime CashVatService::regime() const
{
    return db.remembered<CashVatRegime>(QStringLiteral("cash VAT regime"), [this] { return readRegime(); });
}

CashVatRegime CashVatService::readRegime() const
{
    // The four settings of the regime in one statement: every document saved or posted reads them.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT MAX(CASE WHEN key = 'vat.cash_from' THEN value END), MAX(CASE WHEN key = 'vat.cash_until' THEN value "
        "END), MAX(CASE WHEN key = 'vat.deferred_output' THEN value END), MAX(CASE WHEN key = 'vat.deferred_input' "
        "THEN value END) FROM settings WHERE key IN ('vat.cash_from', 'vat.cash_until', 'vat.deferred_output', "
        "'vat.deferred_input')"));
    CashVatRegime r;
    if (q.next()) {
        r.from = fromIsoDate(q.value(0).toString());
        r.until = fromIsoDate(q.value(1).toString());
        r.deferredOutput = q.value(2).toString();
        r.deferredInput = q.value(3).toString();
    }
    q.finish();
    if (r.deferredOutput.isEmpty())
        r.deferredOutput = QStringLiteral("4539");
    if (r.deferredInput.isEmpty())
        r.deferredInput = QStringLiteral("4538");
    return r;
}

OpResult CashVatService::ensureAccounts() const
{
    const CashVatRegime r = regime();
    const std::tuple<QString, QString, QString> accounts[] = {
        {r.deferredOutput, QStringLiteral("ДДС по продажби при касова отчетност"), acckind::Passive},
        {r.deferredInput, QStringLiteral("ДДС по покупки при касова отчетност"), acckind::Active},
    };
    for (const auto &[code, name, kind] : accounts) {
        if (accountExists(db, code, AccountScope::Any))
            continue;
        const OpResult added = ChartService{db, access::System}.save(AccountInput{code, name, kind, {}, {}, true}, true);
        if (!added.ok())
            return added;
    }
    return {};
}

namespace {

using cashvat::CashPayment;
using cashvat::paymentsOf;

QDate monthEnd(int year, int month)
{
    const QDate first(year, month, 1);
    return first.isValid() ? first.addMonths(1).addDays(-1) : QDate();
}

// An invoice under the regime with its credit notes of lines that stand (a debit note is an item of its own): their
// base and VAT, what of them was declared, by its protocols and by the notes' entries in the return, and what its
// payments with a protocol, and those they covered, paid.
struct InvoiceTotals {
    qint64 base = 0;
    qint64 vat = 0;
    qint64 declaredBase = 0;
    qint64 declaredVat = 0;
    qint64 paid = 0;

    // What an event declares, whose note changes the base and VAT by baseBy and vatBy and whose payment adds paidBy:
    // the base and VAT that must then stand declared, the share of the invoice as it then stands that its payments
    // with a protocol paid, less what stands declared. Nothing must stand once the invoice is brought to nothing.
    InvoiceTotals change(qint64 baseBy, qint64 vatBy, qint64 paidBy) const
    {
        const qint64 newBase = base + baseBy;
        const qint64 newVat = vat + vatBy;
        const qint64 total = newBase + newVat;
        const qint64 covered = std::min(paid + paidBy, total);
        InvoiceTotals due;
        if (total > 0) {
            due.declaredBase = mulDivRound(newBase, covered, total);
            due.declaredVat = mulDivRound(newVat, covered, total);
        }
        due.declaredBase -= declaredBase;
        due.declaredVat -= declaredVat;
        return due;
    }
};

// The invoice's base and VAT and what of them was declared; nothing paid yet. The credit note exceptNote and its
// storno declare nothing.
InvoiceTotals declaredOf(const Database &db, qint64 invoiceId, qint64 exceptNote = 0)
{
    InvoiceTotals t;
    const QString notes = cashvat::standingNotes();
    const QVariantList args = cashvat::notesValues(invoiceId);
    db.each(QStringLiteral("SELECT COALESCE(SUM(COALESCE(n.vat_base_cents, 0)), 0), COALESCE(SUM(COALESCE("
                           "n.vat_amount_cents, 0)), 0) FROM documents n WHERE n.id = ?1 OR (")
                + notes + QLatin1Char(')'),
            args, [&](const SqlRow &row) {
                t.base = row.integer(0);
                t.vat = row.integer(1);
            });
    db.each(QStringLiteral("SELECT COALESCE(SUM(c.base_cents), 0), COALESCE(SUM(c.vat_cents), 0) FROM "
                           "cash_vat_protocols c JOIN documents k ON k.id = c.document_id WHERE c.invoice_doc_id = ? "
                           "AND k.status = ? AND ")
                + reversal::notReversed(QStringLiteral("k.id")),
            {invoiceId, docstatus::Posted}, [&](const SqlRow &row) {
                t.declaredBase = row.integer(0);
                t.declaredVat = row.integer(1);
            });
    // A credit note of lines reversed stays in the return of its period beside its storno: the two declare what the
    // storno left declared.
    db.each(QStringLiteral("SELECT COALESCE(SUM(v.base_cents), 0), COALESCE(SUM(v.vat_cents), 0) FROM vat_entries v "
                           "JOIN documents n ON n.id = v.document_id WHERE v.in_return = 1 AND n.status = ?4 AND "
                           "n.id <> ?5 AND (n.storno_of IS NULL OR n.storno_of <> ?5) AND ((")
                + notes
                + QStringLiteral(") OR n.id IN (SELECT m.id FROM documents m WHERE m.related_doc_id = ?1 AND "
                                 "m.type_code IN (?2, ?3) AND m.status = ?4 AND m.storno_of IS NULL) OR (n.storno_of "
                                 "IN (SELECT m.id FROM documents m WHERE m.related_doc_id = ?1 AND m.type_code IN (?2, "
                                 "?3) AND m.status = ?4 AND m.storno_of IS NULL) AND %1))")
                      .arg(reversal::notReversed(QStringLiteral("n.id"))),
            args + QVariantList{exceptNote}, [&](const SqlRow &row) {
                t.declaredBase += row.integer(0);
                t.declaredVat += row.integer(1);
            });
    return t;
}

// A payment without a protocol and what it declares; or, a difference, the last payment with one and what the
// payments with a protocol make due beyond what their protocols declared.
struct DuePayment {
    CashPayment payment;
    InvoiceTotals declares;
    bool difference = false;
};

// The payments of the invoice walked in their order from what its payments with a protocol paid. One without a
// protocol either adds VAT to what stands declared, and is due a protocol of what it adds, or adds none: the next
// one's protocol covers it too, and once a later payment has its protocol it counts as paid. totals: paid by the
// payments with a protocol and those they covered.
struct PaymentWalk {
    InvoiceTotals totals;
    QList<DuePayment> due;
    QSet<qint64> covered;
};

// The walk from the invoice's totals given.
PaymentWalk walkFrom(const Database &db, qint64 invoiceId, const InvoiceTotals &start, qint64 alsoId = 0)
{
    PaymentWalk walk{start, {}, {}};
    const QList<CashPayment> payments = paymentsOf(db, invoiceId, alsoId);
    qsizetype lastProtocol = -1;
    for (qsizetype i = 0; i < payments.size(); ++i) {
        if (payments[i].protocol) {
            walk.totals.paid += payments[i].share.cents;
            lastProtocol = i;
        }
    }
    InvoiceTotals running = walk.totals;
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const CashPayment &p = payments[i];
        if (p.protocol)
            continue;
        const InvoiceTotals now = running.change(0, 0, p.share.cents);
        running.paid += p.share.cents;
        if (now.declaredVat <= 0) {
            if (i < lastProtocol) {
                walk.totals.paid += p.share.cents;
                walk.covered.insert(p.id);
            }
            continue;
        }
        running.declaredBase += now.declaredBase;
        running.declaredVat += now.declaredVat;
        walk.due.append({p, now});
    }
    return walk;
}

PaymentWalk walkPayments(const Database &db, qint64 invoiceId, qint64 alsoId = 0, qint64 exceptNote = 0)
{
    return walkFrom(db, invoiceId, declaredOf(db, invoiceId, exceptNote), alsoId);
}

InvoiceTotals totalsOf(const Database &db, qint64 invoiceId)
{
    return walkPayments(db, invoiceId).totals;
}

// The walk's totals with the payments of `left` still due a protocol taken as declaring their part: each what it adds,
// by date, to the payments before it with a protocol, covered or left. What the totals then make due is what the
// protocols that stand must still bring, and leaves the left payments their own part. One whose part adds no VAT
// counts as the walk counts it: paid when a payment with a protocol follows it, else not at all.
InvoiceTotals withLeft(const Database &db, qint64 invoiceId, const PaymentWalk &walk, const QSet<qint64> &left)
{
    InvoiceTotals result = walk.totals;
    InvoiceTotals upTo = walk.totals;
    upTo.paid = upTo.declaredBase = upTo.declaredVat = 0;
    QSet<qint64> waiting;
    for (const DuePayment &d : walk.due) {
        if (left.contains(d.payment.id))
            waiting.insert(d.payment.id);
    }
    if (waiting.isEmpty())
        return result;
    const QList<CashPayment> payments = paymentsOf(db, invoiceId);
    qsizetype lastProtocol = -1;
    for (qsizetype i = 0; i < payments.size(); ++i) {
        if (payments[i].protocol)
            lastProtocol = i;
    }
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const CashPayment &p = payments[i];
        const bool waits = waiting.contains(p.id);
        if (!waits && !p.protocol && !walk.covered.contains(p.id))
            continue;
        const InvoiceTotals adds = upTo.change(0, 0, p.share.cents);
        const bool own = !waits || adds.declaredVat > 0;
        if (!own && i > lastProtocol)
            continue;
        upTo.paid += p.share.cents;
        upTo.declaredBase += adds.declaredBase;
        upTo.declaredVat += adds.declaredVat;
        if (waits) {
            result.paid += p.share.cents;
            result.declaredBase += own ? adds.declaredBase : 0;
            result.declaredVat += own ? adds.declaredVat : 0;
        }
    }
    return result;
}

// The payments of the invoice up to the date that are due a protocol, in their order. None due, the protocols of an
// older file may stand below (or above) the share its payments make due: a difference to the last payment with one.
QList<DuePayment> protocolsDue(const Database &db, qint64 invoiceId, const QDate &until)
{
    const PaymentWalk walk = walkPayments(db, invoiceId);
    QList<DuePayment> due = walk.due;
    const InvoiceTotals owed = walk.totals.change(0, 0, 0);
    if (due.isEmpty() && owed.declaredVat != 0) {
        const QList<CashPayment> payments = paymentsOf(db, invoiceId);
        const auto last =
            std::find_if(payments.crbegin(), payments.crend(), [](const CashPayment &p) { return p.protocol; });
        if (last != payments.crend())
            due.append({*last, owed, true});
    }
    due.removeIf([&](const DuePayment &d) { return d.payment.date > until; });
    return due;
}

// What the write-offs of the invoice that stand took of its VAT off the deferred account.
qint64 writtenOffOf(const Database &db, const CashVatRegime &regime, qint64 invoiceId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN documents w ON w.id = "
                               "e.document_id WHERE w.status = ?2 AND %1 AND (e.debit_code = ?3 OR e.credit_code = "
                               "?4) AND w.id IN (SELECT s.payment_doc_id FROM settlements s WHERE s.invoice_doc_id = "
                               "?1 AND s.write_off = 1)")
                    .arg(reversal::notReversed(QStringLiteral("w.id"))),
                {invoiceId, docstatus::Posted, regime.deferredOutput, regime.deferredInput})
        .toLongLong();
}

QString protocolDeal(const QString &code)
{
    if (code == vatdeal::CashStandard)
        return vatdeal::Standard;
    if (code == vatdeal::CashReduced)
        return vatdeal::Reduced;
    if (code == vatdeal::CashCredit)
        return vatdeal::Credit;
    return code;
}

} // namespace

OpResult CashVatService::setRegime(const QDate &from, const QDate &until, const QString &deferredOutput,
                                   const QString &deferredInput) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (from.isValid() && from.day() != 1)
            return fail(QStringLiteral("Режимът се прилага от първия ден на месец (ЗДДС, чл. 151б, ал. 1)."));
        if (from.isValid() && until.isValid() && until < from)
            return fail(QStringLiteral("Краят на режима е след началото му."));
        if (deferredOutput.isEmpty() || deferredInput.isEmpty() || deferredOutput == deferredInput)
            return fail(QStringLiteral("Въведете две различни сметки за данъка, който чака плащане."));
        setSetting(db, QStringLiteral("vat.cash_from"), from.isValid() ? from.toString(Qt::ISODate) : QString());
        setSetting(db, QStringLiteral("vat.cash_until"), until.isValid() ? until.toString(Qt::ISODate) : QString());
        setSetting(db, QStringLiteral("vat.deferred_output"), deferredOutput);
        setSetting(db, QStringLiteral("vat.deferred_input"), deferredInput);
        writeAudit(db, user,
                   from.isValid() ? QStringLiteral("Касова отчетност на ДДС от %1").arg(dateText(from))
                                  : QStringLiteral("Касовата отчетност на ДДС е изключена"),
                   QStringLiteral("settings"));
        return {};
    });
}

QList<CashVatItem> CashVatService::items(bool openOnly, const QList<qint64> &only) const
{
    QList<CashVatItem> result;
    const QVariantList sales = docKindKeys(&DocumentKind::isSale);
    QVariantList values = sales + QVariantList{docstatus::Posted};
    QString among;
    if (!only.isEmpty()) {
        QStringList marks;
        for (const qint64 id : only) {
            marks << QStringLiteral("?");
            values << id;
        }
        among = QStringLiteral(" AND d.id IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT d.id, %1, d.type_code || ' ' || COALESCE(d.number, ''), ").arg(kindsIn(QStringLiteral("d.kind"), sales))
        + issuedparty::name()
        + QStringLiteral(", d.doc_date FROM documents d LEFT JOIN partners p ON p.id = d.partner_id")
        + issuedparty::join()
        + QStringLiteral("WHERE d.cash_vat = 1 AND d.status = ? AND d.storno_of IS NULL AND ")
        + reversal::notReversed(QStringLiteral("d.id")) + among + QStringLiteral(" ORDER BY d.doc_date, d.id"),
        values);
    while (q.next())
        result.append(CashVatItem{q.value(0).toLongLong(), q.value(1).toLongLong() != 0, q.value(2).toString(),
                                  q.value(3).toString(), fromIsoDate(q.value(4).toString()), Money{}, Money{}, Money{},
                                  Money{}, Money{}});
    q.finish();
    const CashVatRegime r = regime();
    QList<CashVatItem> shown;
    for (CashVatItem &item : result) {
        const InvoiceTotals totals = totalsOf(db, item.id);
        item.base = Money{totals.base};
        item.vat = Money{totals.vat};
        item.issued = Money{totals.declaredVat};
        item.writtenOff = Money{writtenOffOf(db, r, item.id)};
        if (openOnly && item.issued + item.writtenOff == item.vat)
            continue;
        for (const CashPayment &p : paymentsOf(db, item.id))
            item.paid += p.amount;
        shown.append(item);
    }
    return shown;
}

int CashVatService::pending(int year, int month) const
{
    const QDate end = monthEnd(year, month);
    if (!end.isValid())
        return 0;
    qsizetype count = 0;
    for (const CashVatItem &item : items(true))
        count += protocolsDue(db, item.id, end).size();
    return int(count);
}

Money CashVatService::writtenOffVat(qint64 invoiceId, Money amount) const
{
    if (invoiceId == 0 || amount.cents <= 0
        || db.scalar(QStringLiteral("SELECT COALESCE(cash_vat, 0) FROM documents WHERE id = ?"), {invoiceId}).toLongLong()
            == 0)
        return {};
    // What its payments make due, with a protocol or still without one, stays due.
    InvoiceTotals totals = declaredOf(db, invoiceId);
    for (const CashPayment &p : paymentsOf(db, invoiceId))
        totals.paid += p.share.cents;
    totals.declaredBase = 0;
    totals.declaredVat = 0;
    const qint64 due = totals.change(0, 0, 0).declaredVat;
    const qint64 waiting = totals.vat - due - writtenOffOf(db, regime(), invoiceId);
    return Money{std::clamp<qint64>(waiting, 0, amount.cents)};
}

namespace {

// The documents of the protocols, under the rights of VAT; they storno a protocol with its payment or invoice, and
// post it with the payment, the storno or the run of the posted payments it is worked out from.
DocumentService protocolDocuments(const Database &db, const QString &user)
{
    DocumentService documents(db, user, PostingAccounts{});
    documents.guard = rights::entry::Vat;
    documents.withItsSource = true;
    documents.postsWithItsSource = true;
    return documents;
}

// The posted protocols that stand which the reversal of the source takes back with it, and what the source is to the
// user. Of a payment, its protocols of invoices that stand: a reversed invoice took its protocols' VAT back itself.
// Of a credit note of a whole invoice, the invoice's protocols whose payment no longer stands: the invoice is back
// unpaid, and its VAT falls due again only with a payment.
struct UndoneProtocols {
    QList<qint64> ids;
    QString source;
};

UndoneProtocols protocolsUndone(const Database &db, qint64 sourceId)
{
    UndoneProtocols undone{{}, QStringLiteral("плащането")};
    const auto collect = [&](const SqlRow &q) { undone.ids << q.integer(0); };
    db.each(QStringLiteral("SELECT c.document_id FROM cash_vat_protocols c JOIN documents k ON k.id = c.document_id "
                           "WHERE c.payment_doc_id = ? AND k.status = ? AND %1 AND %2 ORDER BY c.document_id")
                .arg(reversal::notReversed(QStringLiteral("k.id")),
                     reversal::notReversed(QStringLiteral("c.invoice_doc_id"))),
            {sourceId, docstatus::Posted}, collect);
    if (!undone.ids.isEmpty())
        return undone;
    undone.source = QStringLiteral("кредитното известие");
    db.each(QStringLiteral("SELECT c.document_id FROM documents n JOIN cash_vat_protocols c ON c.invoice_doc_id = "
                           "n.storno_of JOIN documents k ON k.id = c.document_id WHERE n.id = ?1 AND n.type_code = ?2 "
                           "AND k.status = ?3 AND %1 AND NOT EXISTS (SELECT 1 FROM documents p WHERE p.id = "
                           "c.payment_doc_id AND p.status = ?3 AND %2) ORDER BY c.document_id")
                .arg(reversal::notReversed(QStringLiteral("k.id")), reversal::notReversed(QStringLiteral("p.id"))),
            {sourceId, doctype::CreditNote, docstatus::Posted}, collect);
    return undone;
}

// A credit note under the regime to the invoice, the reversal of the invoice or that of a credit note: of its VAT,
// whole on the deferred account, the part `declared` comes off (or back onto) the VAT charged or credited and into the
// return of its period; the rest only moves the deferred account. Nothing declared, its entries stay out of the
// return, as the invoice's did; else they are the part declared, since an entry outside the return would take the
// whole row out. wholeVat is the document's VAT where its entries hold only the part its source declared.
void declareUnder(const Database &db, const QString &user, const CashVatRegime &regime, qint64 documentId,
                  const InvoiceTotals &declared, std::optional<qint64> wholeVat = std::nullopt)
{
    const VatService vat{db, user};
    const QList<VatEntry> entries = vat.entries(documentId);
    const bool charged = declared.declaredVat != 0 || declared.declaredBase != 0;
    qint64 entriesBase = 0;
    qint64 entriesVat = 0;
    for (const VatEntry &e : entries) {
        entriesBase += e.base.cents;
        entriesVat += e.vat.cents;
    }
    ChargedShare baseShare{declared.declaredBase, entriesBase};
    ChargedShare vatShare{declared.declaredVat, entriesVat};
    QList<VatEntry> result;
    for (VatEntry e : entries) {
        e.docCode = vatdoc::CashCreditNote;
        e.inReturn = charged;
        if (charged) {
            e.base = Money{baseShare.next(e.base.cents)};
            e.vat = Money{vatShare.next(e.vat.cents)};
        }
        result << e;
    }
    vat.setEntries(documentId, result);
    if (declared.declaredVat == 0)
        return;

    // The lines on the deferred accounts: their charged part moves onto the VAT charged or credited.
    const PostingAccounts accounts;
    struct Line {
        qint64 lineNo = 0;
        qint64 amount = 0;
        std::optional<qint64> fx;
        QString from;
        QString to;
    };
    QList<Line> lines;
    db.each(QStringLiteral("SELECT line_no, amount_cents, fx_amount_cents, CASE WHEN ?2 IN (debit_code, credit_code) "
                           "THEN ?2 ELSE ?3 END FROM entries WHERE document_id = ?1 AND (?2 IN (debit_code, "
                           "credit_code) OR ?3 IN (debit_code, credit_code)) ORDER BY line_no"),
            {documentId, regime.deferredOutput, regime.deferredInput}, [&](const SqlRow &row) {
                Line line{row.integer(0), row.integer(1), std::nullopt, row.text(3), {}};
                if (!row.isNull(2))
                    line.fx = row.integer(2);
                line.to = line.from == regime.deferredOutput ? accounts.outputVat : accounts.inputVat;
                lines << line;
            });
    qint64 lastLine = db.scalar(QStringLiteral("SELECT COALESCE(MAX(line_no), 0) FROM entries WHERE document_id = ?"),
                                {documentId})
                          .toLongLong();
    ChargedShare lineShare{declared.declaredVat, wholeVat.value_or(entriesVat)};
    const QString moved = QStringLiteral("CASE WHEN debit_code = ?1 THEN ?2 ELSE debit_code END, CASE WHEN "
                                         "credit_code = ?1 THEN ?2 ELSE credit_code END");
    for (const Line &line : std::as_const(lines)) {
        const qint64 part = lineShare.next(line.amount);
        if (part == 0)
            continue;
        if (part == line.amount) {
            db.exec(QStringLiteral("UPDATE entries SET debit_code = CASE WHEN debit_code = ?1 THEN ?2 ELSE debit_code "
                                   "END, credit_code = CASE WHEN credit_code = ?1 THEN ?2 ELSE credit_code END WHERE "
                                   "document_id = ?3 AND line_no = ?4"),
                    {line.from, line.to, documentId, line.lineNo});
            continue;
        }
        const qint64 fxPart = line.fx ? mulDivRound(*line.fx, part, line.amount) : 0;
        db.exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, "
                               "note, partner_id, quantity_micros, unit, currency, fx_amount_cents, fx_rate_micros, "
                               "item_id, employee_id) SELECT document_id, ?5, ") + moved
                    + QStringLiteral(", ?6, note, partner_id, quantity_micros, unit, currency, ?7, fx_rate_micros, "
                                     "item_id, employee_id FROM entries WHERE document_id = ?3 AND line_no = ?4"),
                {line.from, line.to, documentId, line.lineNo, ++lastLine, part,
                 line.fx ? QVariant(fxPart) : QVariant()});
        db.exec(QStringLiteral("UPDATE entries SET amount_cents = ?, fx_amount_cents = ? WHERE document_id = ? AND "
                               "line_no = ?"),
                {line.amount - part, line.fx ? QVariant(*line.fx - fxPart) : QVariant(), documentId, line.lineNo});
    }
}

// The protocol of one payment: saved, linked, given its VAT entries, one for each rate of the invoice's
// (invoiceEntries), and posted; empty or the refusal. Of the payment's date, or of the day given, which in a filed
// period moves to the first day of the next open one.
QString issueOne(const Database &db, DocumentService &documents, const CashVatRegime &regime, const CashVatItem &item,
                 const CashPayment &payment, const QList<VatEntry> &invoiceEntries, Money baseNow, Money vatNow,
                 const QDate &day = {}, const QString &after = {})
{
    // Read before the protocol is saved: the protocols that stand without it.
    QList<VatEntry> entries = protocolEntries(db, item.id, invoiceEntries, baseNow, vatNow);
    const qint64 partner = db.scalar(QStringLiteral("SELECT COALESCE(partner_id, 0) FROM documents WHERE id = ?"), {item.id})
                               .toLongLong();
    DocumentInput input;
    input.typeCode = doctype::CashVatProtocol;
    QDate date = day.isValid() ? day : payment.date;
    if (day.isValid()) {
        const QString open = VatService{db, documents.user}.reportingPeriod(day, true);
        if (open.isEmpty())
            return QStringLiteral("до година след %1 няма неподаден данъчен период.").arg(dateText(day));
        if (open != day.toString(QStringLiteral("yyyy-MM")))
            date = fromIsoDate(open + QStringLiteral("-01"));
    }
    input.date = date;
    input.partnerId = partner;
    input.basis = (item.sale ? QStringLiteral("Протокол по чл. 151в, ал. 3 ЗДДС към %1 от %2: плащане %3 с %4, изискуем данък %5")
                             : QStringLiteral("Протокол за данъчен кредит по чл. 151г ЗДДС към %1 от %2: плащане %3 с %4, "
                                              "данък %5"))
                      .arg(item.label, dateText(item.date), payment.amount.toString(),
                           payment.label.simplified(), vatNow.toString())
        + after;
    EntryLine line;
    line.debit = item.sale ? regime.deferredOutput : QStringLiteral("4531");
    line.credit = item.sale ? QStringLiteral("4532") : regime.deferredInput;
    line.amount = vatNow.cents < 0 ? -vatNow : vatNow;
    line.partnerId = partner;
    line.note = item.sale ? QStringLiteral("Изискуем ДДС при плащане") : QStringLiteral("Данъчен кредит при плащане");
    QList<EntryLine> lines{line};
    // The base alone changes and no tax moves: a line of one cent and the same line in red, which net to nothing.
    if (vatNow.cents == 0) {
        line.amount = Money{1};
        line.note = QStringLiteral("Промяна само на данъчната основа, без данък");
        lines = {line, line};
    }
    const OpResult saved = documents.saveLines(input, lines, false);
    if (!saved.ok())
        return saved.error;
    db.exec(QStringLiteral("UPDATE documents SET related_doc_id = ? WHERE id = ?"), {item.id, saved.id});
    // Less VAT due: the line in red, as a credit note's, so that the turnovers read it as less charged or credited.
    if (vatNow.cents < 0)
        db.exec(QStringLiteral("UPDATE entries SET amount_cents = ? WHERE document_id = ?"), {vatNow.cents, saved.id});
    if (vatNow.cents == 0)
        db.exec(QStringLiteral("UPDATE entries SET amount_cents = -amount_cents WHERE document_id = ?1 AND line_no = "
                               "(SELECT MAX(line_no) FROM entries WHERE document_id = ?1)"),
                {saved.id});
    for (VatEntry &entry : entries) {
        VatEntry own;
        own.dealCode = protocolDeal(entry.dealCode);
        own.base = entry.base;
        own.vat = entry.vat;
        own.rate = entry.rate;
        own.period = date.toString(QStringLiteral("yyyy-MM"));
        own.userChosen = true;
        // A buyer's protocol is of the credit (чл. 151г), whether the buyer applies the regime or not.
        own.docCode = item.sale ? vatdoc::CashOutput : vatdoc::CashCredit;
        entry = own;
    }
    VatService{db, documents.user}.setEntries(saved.id, entries);
    db.exec(QStringLiteral("INSERT INTO cash_vat_protocols (document_id, invoice_doc_id, payment_doc_id, base_cents, "
                           "vat_cents) VALUES (?, ?, ?, ?, ?)"),
            {saved.id, item.id, payment.id, baseNow.cents, vatNow.cents});
    return documents.post(saved.id).error;
}

} // namespace

ProtocolRun CashVatService::issueProtocols(int year, int month) const
{
    QStringList left;
    const OpResult run = transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::VatPost);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QDate end = monthEnd(year, month);
        if (!end.isValid())
            return fail(QStringLiteral("Невалиден месец."));
        const CashVatRegime r = regime();
        const VatService vat{db, user};
        DocumentService documents = protocolDocuments(db, user);
        int issued = 0;
        for (const CashVatItem &item : items(true)) {
            const QList<VatEntry> entries = vat.entries(item.id);
            if (entries.isEmpty())
                continue;
            for (const auto &[p, now, difference] : protocolsDue(db, item.id, end)) {
                // A difference falls due in the month of the run, or the next open one: its payment's month may be
                // filed with what its protocol declared.
                if (difference) {
                    const QString error = issueOne(db, documents, r, item, p, entries, Money{now.declaredBase},
                                                   Money{now.declaredVat}, end,
                                                   QStringLiteral(", разлика до дела на платеното"));
                    if (!error.isEmpty())
                        return fail(error);
                    ++issued;
                    continue;
                }
                // Each payment declares its own part on what those before it paid: one left waits alone. The tax
                // credit of a purchase paid in a filed period goes to the next open one, as the invoice's does.
                const bool filed = vat.isFiled(p.date.year(), p.date.month());
                if (filed && item.sale) {
                    left << QStringLiteral("Плащането от %1 по %2 (%3, %4) е в подаден данъчен период: протокол за "
                                           "него не е издаден. Протоколът се издава в месеца на плащането.")
                                .arg(dateText(p.date), item.label, p.label.simplified(), p.amount.toString());
                    continue;
                }
                const QString error = issueOne(db, documents, r, item, p, entries, Money{now.declaredBase},
                                               Money{now.declaredVat}, filed ? p.date : QDate());
                if (!error.isEmpty())
                    return fail(error);
                ++issued;
            }
        }
        if (issued == 0 && !left.isEmpty())
            return fail(left.join(QLatin1Char(' ')));
        if (issued == 0)
            return fail(QStringLiteral("Няма плащания по фактури с касова отчетност без протокол до %1.")
                            .arg(dateText(end)));
        return OpResult{issued, QString()};
    });
    if (!run.ok())
        left.clear();
    return ProtocolRun{run, left};
}

void CashVatService::bookNote(qint64 invoiceId, qint64 noteId) const
{
    if (db.scalar(QStringLiteral("SELECT COALESCE(cash_vat, 0) FROM documents WHERE id = ?"), {invoiceId}).toLongLong()
        == 0)
        return;
    const CashVatRegime r = regime();
    const PostingAccounts accounts;
    db.exec(QStringLiteral("UPDATE entries SET credit_code = CASE WHEN credit_code = ?2 THEN ?3 ELSE credit_code END, "
                           "debit_code = CASE WHEN debit_code = ?4 THEN ?5 ELSE debit_code END WHERE document_id = ?1"),
            {noteId, accounts.outputVat, r.deferredOutput, accounts.inputVat, r.deferredInput});
    const QString type = db.scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {noteId}).toString();
    if (type == doctype::CreditNote || type == doctype::ReceivedCreditNote) {
        const QDate day =
            fromIsoDate(db.scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {noteId}).toString());
        if (const QString problem = creditNoteProblem(invoiceId, day, type); !problem.isEmpty())
            throw DbError(problem);
        const VatService vat{db, user};
        qint64 base = 0;
        qint64 tax = 0;
        for (const VatEntry &e : vat.entries(noteId)) {
            base += e.base.cents;
            tax += e.vat.cents;
        }
        declareUnder(db, user, r, noteId, totalsOf(db, invoiceId).change(base, tax, 0));
        return;
    }
    // A debit note is paid as an item of its own: its VAT waits for its own payments.
    const VatService vat{db, user};
    QList<VatEntry> entries = vat.entries(noteId);
    for (VatEntry &e : entries) {
        e.docCode = vatdoc::CashDebitNote;
        e.inReturn = false;
    }
    vat.setEntries(noteId, entries);
    db.exec(QStringLiteral("UPDATE documents SET cash_vat = 1 WHERE id = ?"), {noteId});
}

QString CashVatService::creditNoteProblem(qint64 invoiceId, const QDate &date, const QString &noteType) const
{
    if (db.scalar(QStringLiteral("SELECT COALESCE(cash_vat, 0) FROM documents WHERE id = ?"), {invoiceId}).toLongLong()
        == 0)
        return {};
    // A payment without its protocol would take the lowered invoice for its share: its month's protocols first.
    const QList<DuePayment> due = protocolsDue(db, invoiceId, date);
    if (due.isEmpty())
        return {};
    // The run leaves a sale's payment in a filed period: the period is to be opened again first.
    const QDate paid = due.first().payment.date;
    const QString month = paid.toString(QStringLiteral("MM.yyyy"));
    if (due.first().difference)
        return QStringLiteral("Протоколите по касовата отчетност на ДДС към фактурата не покриват дела на платеното. "
                              "Издайте първо протоколите за %1.")
            .arg(month);
    if (noteType == doctype::CreditNote && VatService{db, user}.isFiled(paid.year(), paid.month()))
        return QStringLiteral("Плащането от %1 по фактурата е без протокол по касовата отчетност на ДДС, а периодът %2 "
                              "е отбелязан като подаден. Отменете подаването на %2, издайте протоколите за него и "
                              "тогава издайте известието.")
            .arg(dateText(paid), month);
    return QStringLiteral("Плащането от %1 по фактурата е без протокол по касовата отчетност на ДДС. Издайте първо "
                          "протоколите за %2.")
        .arg(dateText(paid), month);
}

QString CashVatService::reversalProblem(qint64 sourceId, bool withItsSource) const
{
    const DocumentService documents = protocolDocuments(db, user);
    if (!withItsSource) {
        std::optional<std::pair<qint64, qint64>> issued;
        db.each(QStringLiteral("SELECT payment_doc_id, invoice_doc_id FROM cash_vat_protocols WHERE document_id = ?"),
                {sourceId}, [&](const SqlRow &row) { issued = {row.integer(0), row.integer(1)}; });
        if (issued)
            return QStringLiteral("Протоколът %1 е издаден по касовата отчетност на ДДС за плащането %2 по %3 и не се "
                                  "сторнира отделно. Сторнирайте плащането: протоколите му се сторнират с него, а "
                                  "фактурата остава с данъка, дължим за другите плащания.")
                .arg(documents.repository.reference(sourceId), documents.repository.reference(issued->first),
                     documents.repository.reference(issued->second));
    }
    // The storno of the protocols alone cannot take back what a credit note of the invoice declared.
    const QVariant declaring = db.scalar(
        QStringLiteral("SELECT n.id FROM cash_vat_protocols c JOIN documents k ON k.id = c.document_id JOIN documents "
                       "n ON n.related_doc_id = c.invoice_doc_id WHERE c.payment_doc_id = ?1 AND k.status = ?2 AND %1 "
                       "AND %2 AND n.type_code IN (?3, ?4) AND n.status = ?2 AND %3 AND EXISTS (SELECT 1 FROM "
                       "vat_entries v WHERE v.document_id = n.id AND v.in_return = 1 AND v.vat_cents <> 0) ORDER BY "
                       "n.doc_date, n.id LIMIT 1")
            .arg(reversal::notReversed(QStringLiteral("k.id")),
                 reversal::notReversed(QStringLiteral("c.invoice_doc_id")),
                 reversal::notReversed(QStringLiteral("n.id"))),
        {sourceId, docstatus::Posted, doctype::CreditNote, doctype::ReceivedCreditNote});
    if (!declaring.isNull())
        return QStringLiteral("Кредитното известие %1 е намалило ДДС, деклариран по касовата отчетност при плащането. "
                              "Сторнирайте първо известието, после плащането.")
            .arg(documents.repository.reference(declaring.toLongLong()));
    const UndoneProtocols undone = protocolsUndone(db, sourceId);
    for (const qint64 protocol : undone.ids) {
        const QString refusal = documents.stornoRefusal(protocol);
        if (!refusal.isEmpty())
            return QStringLiteral("Сторното на %1 сторнира и протокола %2 по касовата отчетност на ДДС: %3")
                .arg(undone.source, documents.repository.reference(protocol), refusal);
    }
    return {};
}

namespace {

// The invoices the payment protocolled and those it settled: one it paid without a protocol may be carried by
// another's.
QList<qint64> invoicesOf(const Database &db, qint64 paymentId)
{
    QList<qint64> invoices;
    db.each(QStringLiteral("SELECT c.invoice_doc_id FROM cash_vat_protocols c WHERE c.payment_doc_id = ?1 UNION SELECT "
                           "s.invoice_doc_id FROM settlements s WHERE s.payment_doc_id = ?1 AND s.write_off = 0 AND "
                           "s.invoice_doc_id IS NOT NULL ORDER BY 1"),
            {paymentId}, [&](const SqlRow &row) { invoices << row.integer(0); });
    return invoices;
}

// The protocol the storno of the source, dated date, issues to the payment: one it made due (onItsDay) falls due on
// its own day while its month is open; else, as a difference, on the storno's day or the payment's if later.
void issueAfterStorno(const Database &db, DocumentService &documents, const CashVatRegime &regime, qint64 sourceId,
                      const CashVatItem &item, const CashPayment &payment, const QList<VatEntry> &invoiceEntries,
                      const InvoiceTotals &now, bool onItsDay, const QDate &date)
{
    const QString source = documents.repository.reference(sourceId);
    const bool open = onItsDay
        && !VatService{db, documents.user}.isFiled(payment.date.year(), payment.date.month())
        && PeriodService{db, documents.user}.writeRefusal(payment.date).isEmpty();
    const QString error =
        issueOne(db, documents, regime, item, payment, invoiceEntries, Money{now.declaredBase}, Money{now.declaredVat},
                 open ? payment.date : std::max(date, payment.date), QStringLiteral(", след сторното на %1").arg(source));
    if (!error.isEmpty())
        throw DbError(QStringLiteral("Сторното на %1 издава протокол по касовата отчетност на ДДС към %2: %3")
                          .arg(source, item.label, error));
}

} // namespace

QHash<qint64, QSet<qint64>> CashVatService::dueWith(qint64 paymentId) const
{
    QHash<qint64, QSet<qint64>> due;
    for (const qint64 invoice : invoicesOf(db, paymentId)) {
        for (const DuePayment &d : walkPayments(db, invoice, paymentId).due)
            due[invoice].insert(d.payment.id);
    }
    return due;
}

void CashVatService::trueUpAfter(qint64 paymentId, const QDate &date, const QHash<qint64, QSet<qint64>> &dueBefore) const
{
    const QList<qint64> invoices = invoicesOf(db, paymentId);
    if (invoices.isEmpty())
        return;
    DocumentService documents = protocolDocuments(db, user);
    const CashVatRegime r = regime();
    const VatService vat{db, user};
    const auto issue = [&](const CashVatItem &item, const CashPayment &payment, const QList<VatEntry> &invoiceEntries,
                           const InvoiceTotals &now, bool onItsDay) {
        issueAfterStorno(db, documents, r, paymentId, item, payment, invoiceEntries, now, onItsDay, date);
    };
    for (const CashVatItem &item : items(false, invoices)) {
        const QList<VatEntry> entries = vat.entries(item.id);
        if (entries.isEmpty())
            continue;
        // A protocol of the difference can make a payment between two with a protocol add no VAT, and so count as
        // paid: a second pass brings the invoice to what that makes due.
        for (int pass = 0; pass < 2; ++pass) {
            // What must stand declared lies between nothing and the invoice's base and VAT: the difference, of either,
            // brings it there. A payment the run left keeps the part it adds, for its own month's protocol.
            const PaymentWalk walk = walkPayments(db, item.id);
            const InvoiceTotals due = withLeft(db, item.id, walk, dueBefore.value(item.id)).change(0, 0, 0);
            const QList<CashPayment> payments = paymentsOf(db, item.id);
            const auto last =
                std::find_if(payments.crbegin(), payments.crend(), [](const CashPayment &p) { return p.protocol; });
            if ((due.declaredVat != 0 || due.declaredBase != 0) && last != payments.crend())
                issue(item, *last, entries, due, false);
            // A payment that held no VAT while the reversed one stood and holds some now falls due by the storno.
            for (const DuePayment &d : walkPayments(db, item.id).due) {
                if (!dueBefore.value(item.id).contains(d.payment.id))
                    issue(item, d.payment, entries, d.declares, true);
            }
        }
    }
}

void CashVatService::reverse(qint64 sourceId, qint64 reversalId, const QDate &date) const
{
    DocumentService documents = protocolDocuments(db, user);
    const QHash<qint64, QSet<qint64>> dueBefore = dueWith(sourceId);
    const UndoneProtocols undone = protocolsUndone(db, sourceId);
    for (const qint64 protocol : undone.ids) {
        const OpResult result = documents.storno(protocol, date);
        if (!result.ok())
            throw DbError(QStringLiteral("Сторното на %1 сторнира и протокола %2 по касовата отчетност на ДДС: %3")
                              .arg(undone.source, documents.repository.reference(protocol), result.error));
    }
    const CashVatRegime r = regime();
    trueUpAfter(sourceId, date, dueBefore);
    if (db.scalar(QStringLiteral("SELECT COALESCE(cash_vat, 0) FROM documents WHERE id = ?"), {sourceId}).toLongLong()
        != 0) {
        const InvoiceTotals totals = totalsOf(db, sourceId);
        declareUnder(db, user, r, reversalId, totals.change(-totals.base, -totals.vat, 0));
        return;
    }
    // The storno of a credit note of lines of an invoice under the regime: its VAT goes back whole onto the deferred
    // account, and of it what the invoice standing again must have declared.
    std::optional<qint64> invoiceId;
    qint64 noteBase = 0;
    qint64 noteVat = 0;
    db.each(QStringLiteral("SELECT n.related_doc_id, COALESCE(n.vat_base_cents, 0), COALESCE(n.vat_amount_cents, 0) "
                           "FROM documents n JOIN documents i ON i.id = n.related_doc_id WHERE n.id = ? AND "
                           "n.type_code IN (?, ?) AND n.storno_of IS NULL AND i.cash_vat = 1"),
            {sourceId, doctype::CreditNote, doctype::ReceivedCreditNote}, [&](const SqlRow &row) {
                invoiceId = row.integer(0);
                noteBase = row.integer(1);
                noteVat = row.integer(2);
            });
    if (!invoiceId)
        return;
    const PostingAccounts accounts;
    db.exec(QStringLiteral("UPDATE entries SET debit_code = CASE debit_code WHEN ?2 THEN ?3 WHEN ?4 THEN ?5 ELSE "
                           "debit_code END, credit_code = CASE credit_code WHEN ?2 THEN ?3 WHEN ?4 THEN ?5 ELSE "
                           "credit_code END WHERE document_id = ?1"),
            {reversalId, accounts.outputVat, r.deferredOutput, accounts.inputVat, r.deferredInput});
    // The storno already takes the note out of the invoice's totals: the payments are walked as if there were no
    // note, and a payment still due a protocol with the note standing keeps the part it adds. What the note declared
    // stands declared until this storno takes it back.
    InvoiceTotals noteDeclared;
    db.each(QStringLiteral("SELECT COALESCE(SUM(base_cents), 0), COALESCE(SUM(vat_cents), 0) FROM vat_entries WHERE "
                           "document_id = ? AND in_return = 1"),
            {sourceId}, [&](const SqlRow &row) {
                noteDeclared.declaredBase = row.integer(0);
                noteDeclared.declaredVat = row.integer(1);
            });
    const InvoiceTotals without = declaredOf(db, *invoiceId, sourceId);
    InvoiceTotals standing = without;
    standing.base += noteBase;
    standing.vat += noteVat;
    standing.declaredBase += noteDeclared.declaredBase;
    standing.declaredVat += noteDeclared.declaredVat;
    QSet<qint64> stood;
    for (const DuePayment &d : walkFrom(db, *invoiceId, standing).due)
        stood.insert(d.payment.id);
    const PaymentWalk walk = walkFrom(db, *invoiceId, without);
    QSet<qint64> left;
    for (const DuePayment &d : walk.due) {
        if (stood.contains(d.payment.id))
            left.insert(d.payment.id);
    }
    InvoiceTotals totals = withLeft(db, *invoiceId, walk, left);
    totals.declaredBase += noteDeclared.declaredBase;
    totals.declaredVat += noteDeclared.declaredVat;
    const InvoiceTotals declared = totals.change(0, 0, 0);
    declareUnder(db, user, r, reversalId, declared, -noteVat);
    // A payment that held no VAT while the note stood and holds some now falls due by the storno, as after a payment's.
    // The storno, not posted yet, declares its part beside what stands.
    const QList<CashVatItem> items = this->items(false, {*invoiceId});
    const QList<VatEntry> entries = VatService{db, user}.entries(*invoiceId);
    if (items.isEmpty() || entries.isEmpty())
        return;
    InvoiceTotals after = declaredOf(db, *invoiceId);
    after.declaredBase += declared.declaredBase;
    after.declaredVat += declared.declaredVat;
    for (const DuePayment &d : walkFrom(db, *invoiceId, after).due) {
        if (!stood.contains(d.payment.id))
            issueAfterStorno(db, documents, r, sourceId, items.first(), d.payment, entries, d.declares, true,
                             date);
    }
}

} // namespace tuvel
