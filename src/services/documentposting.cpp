#include "documents.h"

#include "core/audit.h"
#include "core/datetext.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/periods.h"
#include "core/statementcache.h"
#include "core/stocksets.h"
#include "services/analytics.h"
#include "services/closing.h"
#include "services/currencies.h"
#include "services/documentparts.h"
#include "services/openings.h"
#include "services/settlements.h"
#include "services/settingvalues.h"
#include "services/support.h"

#include <algorithm>

// Posting a saved draft and reversing a posted document.

namespace tuvel {

using namespace documentparts;

namespace {

const QString &StornoType = doctype::Storno;

std::optional<Money> negated(const std::optional<Money> &amount)
{
    return amount ? std::optional<Money>(-*amount) : std::nullopt;
}

// A revaluation is reversed on its own day: its open items lose its differences whatever the storno's date, so the
// ledger loses them on that day as well, and a revaluation made again on the day counts them once.
bool revaluation(const DocumentService &service, const Document &doc)
{
    return CurrencyService{service.database}.isRevaluation(doc);
}

// What refuses the storno of the document on any date; the document is read. A credit note of a whole invoice is
// reversed as any document is: its storno brings the invoice back.
QString stornoProblem(const DocumentService &service, qint64 documentId, std::optional<Document> &source)
{
    QString refusal = loadFor(service, documentId, rights::DocumentOp::Post, source);
    if (!refusal.isEmpty())
        return refusal;
    if (!source->posted)
        return QStringLiteral("Само осчетоводен документ може да бъде сторниран. Черновата може да се изтрие.");
    if (source->isStorno())
        return QStringLiteral("Сторно документ не може да бъде сторниран.");
    if (source->hasStorno) {
        if (service.repository.reversalType(source->id) == doctype::CreditNote)
            return QStringLiteral("Фактурата е кредитирана изцяло с кредитно известие и не може да бъде сторнирана. "
                                  "Сторнирайте първо кредитното известие.");
        return source->isWholeCreditNote() ? QStringLiteral("Кредитното известие вече е сторнирано.")
                                           : QStringLiteral("Документът вече е сторниран.");
    }
    // A closed next year stands on the openings carried from this close: its close is reversed first. Openings of a
    // next year with a closed month could not be carried again after the year is closed anew.
    if (source->typeCode == doctype::Closing) {
        const int year = source->date.year();
        if (PeriodService(service.database, service.user).yearClosed(year + 1))
            return QStringLiteral("Приключването на %1 г. не може да бъде сторнирано, докато %2 г. е приключена. "
                                  "Първо сторнирайте приключването на %2 г.")
                .arg(year)
                .arg(year + 1);
        if (OpeningBalanceService{service.database, service.user}.locked(year + 1)
            && service.database
                   .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM opening_balances WHERE fiscal_year = ?)"),
                           {year + 1})
                   .toBool())
            return QStringLiteral("Приключването на %1 г. не може да бъде сторнирано, докато в %2 г. има приключени "
                                  "периоди: началните салда на %2 г. не биха могли да се прехвърлят отново. Първо "
                                  "отключете периодите на %2 г.")
                .arg(year)
                .arg(year + 1);
    }
    refusal = postingeffects::reversalCheck(contextOf(service), *source);
    if (!refusal.isEmpty())
        return refusal;
    // A revaluation is reversed on its own day alone: a closed period of that day leaves it no day.
    if (revaluation(service, *source))
        return service.checkDate(source->date);
    return {};
}

// A year's close is reversed within the year it opens again, on its own day or later.
bool reopensItsYear(const Document &closing, const QDate &date)
{
    return date >= closing.date && date.year() == closing.date.year();
}

} // namespace

QString DocumentService::stornoRefusal(qint64 documentId) const
{
    std::optional<Document> source;
    return stornoProblem(*this, documentId, source);
}

QDate DocumentService::stornoDay(qint64 documentId, const QDate &day) const
{
    const std::optional<Document> source = repository.load(documentId);
    if (source && (day < source->date || (source->typeCode == doctype::Closing && !reopensItsYear(*source, day))
                   || revaluation(*this, *source)))
        return source->date;
    return day;
}

QString DocumentService::fourEyesError(qint64 documentId) const
{
    if (setting(database, QStringLiteral("four_eyes")) != QLatin1String("1"))
        return {};
    const QString creator =
        database.scalar(QStringLiteral("SELECT COALESCE(created_by, '') FROM documents WHERE id = ?"), {documentId})
            .toString();
    if (!creator.isEmpty() && creator == user)
        return QStringLiteral("Разделение на въвеждащ и одобряващ: документ, въведен от вас, се осчетоводява от друг "
                              "потребител.");
    return {};
}

QString DocumentService::fourEyesDraftError(qint64 documentId) const
{
    const QString refusal = fourEyesError(documentId);
    return refusal.isEmpty() ? refusal : refusal + QStringLiteral(" Запишете документа като чернова.");
}

OpResult DocumentService::post(qint64 documentId)
{
    return postDraft(documentId, false);
}

OpResult DocumentService::postMade(qint64 documentId)
{
    return postDraft(documentId, true);
}

OpResult DocumentService::postDraft(qint64 documentId, bool made)
{
    return transact(database, [&]() -> OpResult {
        // The write lock is taken first: what is checked below stays true until the number is taken.
        std::optional<Document> doc;
        QString refusal = loadDraftFor(*this, documentId, rights::DocumentOp::Post, doc,
                                       QStringLiteral("Документът вече е осчетоводен."));
        if (!refusal.isEmpty())
            return fail(refusal);
        if (doc->lines.isEmpty())
            return fail(QStringLiteral("Документ без статии не може да бъде осчетоводен."));
        if (!documentKind(doc->kind))
            return fail(unplacedKind(repository.kindOf(documentId)));
        const std::optional<DocType> type = repository.docType(doc->typeCode);
        if (!type)
            return fail(UnknownType);
        if (!type->isAuto()) {
            const QString number = doc->number.trimmed();
            if (number.isEmpty())
                return fail(NoNumber);
            if (duplicatesChecked() && repository.isDuplicate(type->code, doc->partnerId, number, doc->id))
                return fail(DuplicateNumber);
        }
        if (!postsWithItsSource)
            refusal = made ? fourEyesDraftError(documentId) : fourEyesError(documentId);
        if (!refusal.isEmpty())
            return fail(refusal);
        postInTransaction(*doc, *type);
        return OpResult{documentId, {}};
    }, {Transaction::Begin::Immediate, TooLarge});
}

namespace {

// The side a write-down of stock (its change of value written beside it) books without a quantity: the written-down
// item's line on the item's account, as when the write-down is posted at once. None for another document.
QList<ValueOnlySide> writtenDown(const Database &db, const Document &doc)
{
    QList<ValueOnlySide> sides;
    if (doc.typeCode != doctype::Memorial)
        return sides;
    db.each(QStringLiteral("SELECT DISTINCT a.item_id, i.account_code FROM stock_adjustments a JOIN stock_items i ON "
                           "i.id = a.item_id WHERE a.document_id = ? AND a.kind = ? AND a.move_id IS NULL"),
            {doc.id, stockadjust::Impairment},
            [&](const SqlRow &q) { sides.append(ValueOnlySide{q.integer(0), q.text(1)}); });
    return sides;
}

// The deductible part of the entry as the draft's lines give it at the coefficient: its goods lines' of the entry's
// deal and rate, or the single amount's VAT share.
Money deductibleAt(const Document &doc, const VatEntry &entry, const Decimal &coefficient)
{
    return doc.docLines.isEmpty() ? creditablePart(entry.vat, coefficient)
                                  : deductibleOfLines(doc.docLines, entry.dealCode, entry.rate, coefficient);
}

// A draft's partial credit was worked out with the coefficient in force when it was saved, for the year of its
// entries' period then: once the coefficient of the year its VAT goes into gives another deductible part (the draft
// moved into another year, or the year's coefficient was corrected since), it is refused until saved again. Empty
// when it may be posted.
QString staleCreditRefusal(const DocumentService &service, const Document &doc, const QList<VatEntry> &entries,
                           const QString &period)
{
    if (!takesPartialCredit(service, entries))
        return {};
    const PostingContext context = contextOf(service);
    const int from = entries.first().period.left(4).toInt();
    const int to = period.left(4).toInt();
    const std::optional<Decimal> share = postingeffects::creditShare(context, to);
    const VatService vat{service.database, service.user};
    const bool stale = !share || std::any_of(entries.cbegin(), entries.cend(), [&](const VatEntry &entry) {
        const std::optional<VatDeal> deal = vat.deal(entry.dealCode);
        // At 1,00 an entry stores no deductible part: the whole VAT is credit.
        return deal && deal->partialCredit() && entry.deductible.value_or(entry.vat) != deductibleAt(doc, entry, *share);
    });
    if (!stale)
        return {};
    const QString again = QStringLiteral("Отворете черновата и я запишете отново.");
    if (from == to && share)
        return QStringLiteral("Частичният данъчен кредит в черновата е с коефициент, различен от въведения сега за %1 г. "
                              "(%2). %3")
            .arg(to)
            .arg(share->toString(), again);
    return QStringLiteral("Частичният данъчен кредит в черновата е с коефициента за %1 г., а ДДС влиза в периода %2 "
                          "с коефициента за %3 г. %4")
        .arg(from)
        .arg(period.mid(5) + QLatin1Char('.') + period.left(4))
        .arg(to)
        .arg(again);
}

} // namespace

QString DocumentService::postInTransaction(const Document &doc, const DocType &type, const SavedDraft &saved)
{
    PostingContext context = contextOf(*this);
    context.unsettled = saved.unsettled;
    context.readItems = saved.readItems;
    context.settlementRows = saved.settlementRows;
    QString problem = creditNoteSignRefusal(doc);
    if (problem.isEmpty())
        problem = AnalyticsService{database, user}.missing(doc, valueOnlySides + writtenDown(database, doc));
    if (problem.isEmpty())
        problem = relatedNoteRefusal(*this, doc);
    if (problem.isEmpty())
        problem = postingeffects::check(context, doc);
    if (!problem.isEmpty())
        throw DbError(problem);

    const VatService vat{database, user};
    QList<VatEntry> entries = saved.vatEntries ? *saved.vatEntries : vat.entries(doc.id);
    // Entries are made only for a VAT base the document holds.
    if (entries.isEmpty() && doc.vatBase && vat.ensureEntries(doc.id))
        entries = vat.entries(doc.id);
    if (!entries.isEmpty()) {
        if (const QString buyer = vat.viesBuyerRefusal(doc.id, entries); !buyer.isEmpty())
            throw DbError(buyer);
        // A purchase may take its credit in a later open month; what lowers the credit stays in its own.
        const bool lowers = staysInItsMonth(*this, doc, entries);
        const QString period = vat.reportingPeriod(doc.date, purchaseOnly(*this, entries) && !lowers);
        if (period.isEmpty() && lowers)
            throw DbError(filedCreditRefusal(doc));
        if (period.isEmpty())
            throw DbError(QStringLiteral("ДДС за %1 е подаден в НАП. Документ за продажба или протокол с тази дата не "
                                         "може да се осчетоводи; отменете отбелязването от „ДДС › Справка-декларация“.")
                              .arg(doc.date.toString(QStringLiteral("MM.yyyy"))));
        QString credit = staleCreditRefusal(*this, doc, entries, period);
        if (credit.isEmpty())
            credit = closedCreditYearRefusal(*this, entries, period);
        if (!credit.isEmpty())
            throw DbError(credit);
        if (period != entries.first().period)
            database.exec(QStringLiteral("UPDATE vat_entries SET period = ? WHERE document_id = ?"), {period, doc.id});
    }

    // A note to its invoice (a copy of one) writes what a note issued from the invoice writes, what a credit note
    // gives back of it included, and is numbered as a note issued from the invoice unless it names a range of its own.
    const qint64 noted = notedInvoice(doc);
    if (noted > 0)
        bookNote(context, doc, noted);
    postingeffects::post(context, doc);

    QString number = doc.number;
    std::optional<qint64> sequence;
    if (type.isAuto()) {
        const qint64 range = saved.rangeId ? *saved.rangeId : repository.rangeOf(doc.id);
        sequence = range < 1 && noted > 0 ? repository.takeNoteNumber(type.code, doc.id, noted)
                                          : repository.takeNextNumber(type.code, range);
        number = paddedNumber(*sequence, type.padWidth);
    }
    repository.markPosted(doc, number, sequence, user);
    writeAudit(database, user, QStringLiteral("Осчетоводен документ %1").arg(postedReference(doc, number)),
               QStringLiteral("document"), doc.id);
    postingeffects::posted(context, doc);
    return number;
}

QList<EntryLine> takenBackLines(const Database &db, const QString &reversalType, const QList<EntryLine> &lines)
{
    return reversalType == StornoType && stornoByReverseEntry(db) ? reverseLines(lines) : stornoLines(lines);
}

QList<EntryLine> workedOutLines(const Database &db, qint64 reversalId, const QList<EntryLine> &lines)
{
    // A whole credit note is red, as its copies, whatever the company's way with stornos.
    const QVariant type = db.scalar(
        QStringLiteral("SELECT type_code FROM documents WHERE id = ? AND storno_of IS NOT NULL"), {reversalId});
    if (type.isNull() || (type.toString() == StornoType && stornoByReverseEntry(db)))
        return lines;
    QList<EntryLine> red;
    red.reserve(lines.size());
    for (EntryLine l : lines) {
        // On the sides of the storno's own line on the two accounts, so it reads as that copy does: positive beside
        // the copy of a line red itself (a credit note's value), red beside a positive one. With none, red on the
        // sides of the move it takes back.
        const QVariant debit =
            db.scalar(QStringLiteral("SELECT debit_code FROM entries WHERE document_id = ?1 AND ((debit_code = ?2 AND "
                                     "credit_code = ?3) OR (debit_code = ?3 AND credit_code = ?2)) ORDER BY "
                                     "COALESCE(item_id, 0) = ?4 DESC, line_no LIMIT 1"),
                      {reversalId, l.debit, l.credit, l.itemId});
        if (debit.isNull() || debit.toString() != l.debit) {
            std::swap(l.debit, l.credit);
            l.amount = Money{-l.amount.cents};
            l.quantity = Decimal{-l.quantity.micros};
            l.fxAmount = Money{-l.fxAmount.cents};
        }
        red.append(std::move(l));
    }
    return red;
}

void DocumentService::copyVatEntries(qint64 sourceId, qint64 targetId, const QDate &date, bool negate) const
{
    const VatService vat{database, user};
    QList<VatEntry> entries = vat.entries(sourceId);
    for (VatEntry &entry : entries) {
        entry.period = negate ? reversalPeriod(entry.period, date) : isoDate(date).left(7);
        if (negate) {
            entry.base = -entry.base;
            entry.vat = -entry.vat;
            if (entry.deductible)
                entry.deductible = -*entry.deductible;
        }
    }
    vat.setEntries(targetId, entries);
}

OpResult DocumentService::storno(qint64 documentId, const QDate &date)
{
    return transact(database, [&]() -> OpResult {
        // The write lock first: no second reversal can slip in between the checks and the insert.
        std::optional<Document> source;
        QString refusal = stornoProblem(*this, documentId, source);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Reversing the year's closing entry is what opens its year again: that entry alone does not stop it, and its
        // storno falls in that year, so that the year has its balances back to be closed again.
        const qint64 reopened = source->typeCode == doctype::Closing ? source->id : 0;
        if (reopened != 0 && date.isValid() && !reopensItsYear(*source, date))
            return fail(QStringLiteral("Сторното на приключването на %1 г. се датира в годината, която отваря отново: "
                                       "сторнирайте с дата %2.")
                            .arg(source->date.year())
                            .arg(dateText(source->date)));
        if (date.isValid() && date != source->date && revaluation(*this, *source))
            return fail(QStringLiteral("Сторното на преоценката се датира с нейната дата, за да върне разликите към "
                                       "същия ден: сторнирайте с дата %1.")
                            .arg(dateText(source->date)));
        refusal = checkDate(date, reopened);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (date < source->date)
            return fail(QStringLiteral("Сторното не може да е с дата преди документа: сторнирайте с дата %1 или "
                                       "по-късна.")
                            .arg(dateText(source->date)));

        // Its VAT goes back in its own month, or in the later one the original's was declared in: refused before
        // anything is written where either is filed.
        const VatService vat{database, user};
        // A month later than the storno's own is the one its document's VAT was declared in.
        const auto stornoFiled = [&date](const QString &filed) {
            if (filed == date.toString(QStringLiteral("MM.yyyy")))
                return QStringLiteral("ДДС за %1 е подаден в НАП. Сторнирайте с дата в неподаден период.").arg(filed);
            return QStringLiteral("ДДС по документа е деклариран за %1, който е подаден в НАП. Сторнирайте с дата след "
                                  "%1 в неподаден период.")
                .arg(filed);
        };
        if (const QString filed = filedReversalMonth(*this, vat.entries(source->id), date); !filed.isEmpty())
            return fail(stornoFiled(filed));

        const bool reverse = stornoByReverseEntry(database);
        Document doc;
        doc.typeCode = StornoType;
        doc.kind = source->kind;
        doc.number = source->number;
        doc.partnerId = source->partnerId;
        doc.partnerName = source->partnerName;
        doc.date = date;
        doc.basis = QStringLiteral("Сторно на %1 %2").arg(source->typeCode, source->number);
        doc.stornoOf = source->id;
        doc.paid = true;
        doc.vatBase = negated(source->vatBase);
        doc.vatAmount = negated(source->vatAmount);
        doc.vatRate = source->vatRate;
        doc.lines = takenBackLines(database, doc.typeCode, source->lines);

        doc.id = repository.insertDraft(doc);
        copyVatEntries(source->id, doc.id, date, true);
        postingeffects::reverse(contextOf(*this), source->id, doc.id, date);
        // What the reversal wrote besides, refused here, is rolled back with the transaction.
        const QList<VatEntry> entries = vat.entries(doc.id);
        if (const QString filed = filedReversalMonth(*this, entries, date); !filed.isEmpty())
            return fail(stornoFiled(filed));
        refusal = closedCreditYearRefusal(*this, entries,
                                          entries.isEmpty() ? isoDate(date).left(7) : entries.first().period);
        if (!refusal.isEmpty())
            return fail(refusal);
        repository.markPosted(doc, source->number, std::nullopt, user);
        if (reopened != 0)
            ClosingService{database, user}.closeReversed(source->date.year());
        // The storno of a transfer by the account map gives back the old accounts it made inactive.
        AnalyticsService{database, user}.stornoTransfer(source->id, doc.id, date);
        writeAudit(database, user,
                   QStringLiteral("Сторниран документ %1 %2")
                       .arg(source->reference(),
                            reverse ? QStringLiteral("с обратна статия") : QStringLiteral("с червено сторно")),
                   QStringLiteral("document"), doc.id);
        return OpResult{doc.id, {}};
    }, {Transaction::Begin::Immediate, TooLarge});
}

} // namespace tuvel
