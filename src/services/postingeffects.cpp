/*
 * Passes each step of a document's life to the effects of the other domains, in one fixed order.
 * The macro list is expanded twice, into declarations and into an array of pointers, and every
 * function in postingeffects walks that array and skips the hooks left null. Hooks that return a
 * refusal stop the walk at the first non-empty text, while hooks that return nothing run for all
 * effects unless one throws. Two differ: defaultDeal passes its result along the list, and
 * creditShare takes a single answer. No transaction is opened here, so undoing partial work is up
 * to the caller.
 */
#include "postingeffects.h"

namespace tuvel {

// The effects in the order they apply. Each is a `const PostingEffect` defined in its domain's source file
// (the first ones in documenteffects.cpp); a new domain adds its own with one line here.
#define TUVEL_POSTING_EFFECTS(X)                                                                                      \
    X(cashLimitEffect)                                                                                                \
    X(assetEffect)                                                                                                    \
    X(settlementEffect)                                                                                               \
    X(revaluationEffect)                                                                                              \
    X(revaluedCashEffect)                                                                                             \
    X(creditLimitEffect)                                                                                              \
    X(ossEffect)                                                                                                      \
    X(cashVatEffect)                                                                                                  \
    X(partialCreditEffect)                                                                                            \
    X(stockEffect)                                                                                                    \
    X(productionEffect)                                                                                               \
    X(impairmentEffect)                                                                                               \
    X(interestEffect)                                                                                                 \
    X(tradeEffect)                                                                                                    \
    X(annualTaxEffect)                                                                                                \
    X(loanEffect)                                                                                                     \
    X(deferralRunEffect)                                                                                              \
    X(accrualEffect)                                                                                                  \
    X(budgetOrdersEffect)                                                                                             \
    X(leavePayEffect)                                                                                                 \
    X(bankStatementEffect)                                                                                            \
    X(refundTakeBackEffect)                                                                                           \
    X(transferEffect)

// A const at namespace scope has internal linkage unless declared extern, so without this the
// definitions in other source files could not be linked. It stands outside the unnamed namespace
// for the same reason.
#define TUVEL_DECLARE_EFFECT(name) extern const PostingEffect name;
TUVEL_POSTING_EFFECTS(TUVEL_DECLARE_EFFECT)
#undef TUVEL_DECLARE_EFFECT

namespace {

#define TUVEL_LIST_EFFECT(name) &name,
// Holds addresses only, so it does not depend on when the effects themselves are initialised;
// their hooks are read at each call.
const PostingEffect *const effects[] = {TUVEL_POSTING_EFFECTS(TUVEL_LIST_EFFECT)};
#undef TUVEL_LIST_EFFECT

// The first refusal that a hook of the effects gives for the document.
QString firstRefusal(QString (*PostingEffect::*hook)(const PostingContext &, const Document &),
                     const PostingContext &context, const Document &doc)
{
    for (const PostingEffect *effect : effects) {
        // `hook` selects a field of the effect, check or reversalCheck; the field itself may be
        // null.
        if (!(effect->*hook))
            continue;
        const QString refusal = (effect->*hook)(context, doc);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

} // namespace

namespace postingeffects {

// Each effect receives the code the previous one returned, so the last change wins: if one turns A
// into B, the next sees B. With no hook set, `code` comes back as given.
QString defaultDeal(const PostingContext &context, const DealChoice &choice, const QString &code)
{
    QString result = code;
    for (const PostingEffect *effect : effects) {
        if (effect->defaultDeal)
            result = effect->defaultDeal(context, choice, result);
    }
    return result;
}

std::optional<Decimal> creditShare(const PostingContext &context, int year)
{
    for (const PostingEffect *effect : effects) {
        // The first effect with this hook decides, even when its answer is empty; later ones are
        // not asked. An empty result therefore means either no such effect or no share for the
        // year.
        if (effect->creditShare)
            return effect->creditShare(context, year);
    }
    return std::nullopt;
}

// Has its own loop because firstRefusal only takes hooks that receive a document.
QString creditYearCheck(const PostingContext &context, int year)
{
    for (const PostingEffect *effect : effects) {
        if (!effect->creditYearCheck)
            continue;
        const QString refusal = effect->creditYearCheck(context, year);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

// `change` is shared along the walk, so a later effect sees the lines and VAT entries as earlier
// ones left them. After a refusal the changes made so far remain in it, and it must not be
// written.
QString draft(const PostingContext &context, DraftChange &change)
{
    for (const PostingEffect *effect : effects) {
        if (!effect->draft)
            continue;
        const QString refusal = effect->draft(context, change);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

// Effects ahead of the refusing one may already have updated their own records. Nothing is undone
// here, so a refusal has to end the caller's transaction without a commit.
QString rewrite(const PostingContext &context, const Document &draft, const QList<int> &lineSources)
{
    for (const PostingEffect *effect : effects) {
        if (!effect->rewrite)
            continue;
        const QString refusal = effect->rewrite(context, draft, lineSources);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString check(const PostingContext &context, const Document &doc)
{
    return firstRefusal(&PostingEffect::check, context, doc);
}

// There is no refusal to return: a hook that cannot go on throws DbError, which leaves the loop
// before the later effects run and relies on the caller to roll back the earlier ones.
void post(const PostingContext &context, const Document &doc)
{
    for (const PostingEffect *effect : effects) {
        if (effect->post)
            effect->post(context, doc);
    }
}

// A separate pass from post(), so that documents which follow this one are made after every effect
// has written its own part.
void posted(const PostingContext &context, const Document &doc)
{
    for (const PostingEffect *effect : effects) {
        if (effect->posted)
            effect->posted(context, doc);
    }
}

QString reversalCheck(const PostingContext &context, const Document &source)
{
    return firstRefusal(&PostingEffect::reversalCheck, context, source);
}

// Walks the list forwards as post() does, not backwards: stockEffect is countered before
// productionEffect. A hook must not expect the effects listed ahead of it to be still in place.
void reverse(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    for (const PostingEffect *effect : effects) {
        if (effect->reverse)
            effect->reverse(context, sourceId, reversalId, date);
    }
}

// The note comes with its lines, the invoice only as an id, so a hook that needs the invoice must
// read it.
void returnLines(const PostingContext &context, const Document &note, qint64 invoiceId)
{
    for (const PostingEffect *effect : effects) {
        if (effect->returnLines)
            effect->returnLines(context, note, invoiceId);
    }
}

void note(const PostingContext &context, qint64 noteId, qint64 invoiceId)
{
    for (const PostingEffect *effect : effects) {
        if (effect->note)
            effect->note(context, noteId, invoiceId);
    }
}

// Must run while the draft is still stored, since hooks may need its rows to find what they wrote.
void discard(const PostingContext &context, const Document &draft)
{
    for (const PostingEffect *effect : effects) {
        if (effect->discard)
            effect->discard(context, draft);
    }
}

} // namespace postingeffects

} // namespace tuvel
