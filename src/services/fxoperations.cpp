// Payments of open items in a currency and the revaluation of currency positions.

#include "services/currencies.h"

#include "core/access.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledger.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/cashaccounts.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/postingeffects.h"
#include "services/rates.h"
#include "services/settlements.h"
#include "services/support.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace tuvel {

namespace {

// The active bank account, cash register or card account with the id.
std::optional<CashAccount> activeAccount(const Database &db, qint64 id)
{
    for (const CashAccount &a : CashAccountService{db, {}}.accounts(QString(), true)) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// What the revaluation's record says of the document: a revaluation (false), a take-back of one (true), or none of
// them (empty), whatever its basis reads.
std::optional<bool> revaluationStamp(const Database &db, qint64 documentId)
{
    const QVariant takeBack = db.scalar(
        QStringLiteral("SELECT take_back FROM fx_revaluation_documents WHERE document_id = ?"), {documentId});
    if (takeBack.isNull())
        return std::nullopt;
    return takeBack.toInt() != 0;
}

// The revaluation's own memorial order, recorded as its.
void stampRevaluation(const Database &db, qint64 documentId, bool takeBack)
{
    db.exec(QStringLiteral("INSERT INTO fx_revaluation_documents (document_id, take_back) VALUES (?, ?)"),
            {documentId, takeBack ? 1 : 0});
}

// What the checks of a payment settle on before anything is written.
struct PaymentPlan {
    QString error;
    OpenItem item;
    CashAccount account;
    Decimal rate;
    Money euro;
    Money book;
};

PaymentPlan planPayment(const Database &db, const QString &itemKey, qint64 accountId, Money amount, Decimal rate,
                        std::optional<Money> euroAmount)
{
    PaymentPlan p;
    const bool euroGiven = euroAmount && euroAmount->cents > 0;
    p.rate = euroGiven && amount.cents > 0 ? Decimal{mulDivRound(amount.cents, 1'000'000, euroAmount->cents)} : rate;
    const std::optional<OpenItem> found = SettlementService{db}.item(itemKey);
    const QString unpaid = QStringLiteral("Изберете неплатена фактура.");
    if (!found) {
        p.error = unpaid;
        return p;
    }
    p.item = *found;
    const OpenItem &item = p.item;
    if (item.currency.isEmpty()) {
        p.error = item.reversed || item.amount <= item.paid
                      ? unpaid
                      : QStringLiteral("%1 е в евро и се плаща с обикновен банков или касов документ.")
                            .arg(item.reference());
        return p;
    }
    const Money fxLeft = item.fxAmount - item.fxPaid;
    if (item.reversed || fxLeft.cents <= 0) {
        p.error = unpaid;
        return p;
    }
    if (item.pending.cents > 0) {
        p.error = QStringLiteral("По %1 има плащане в чернова. Осчетоводете го или го изтрийте.").arg(item.reference());
        return p;
    }
    if (amount.cents < 1 || amount > fxLeft) {
        p.error = QStringLiteral("Сумата е до остатъка по %1: %2 %3.")
                      .arg(item.reference(), fxLeft.toString(), item.currency);
        return p;
    }
    if (p.rate.micros <= 0) {
        p.error = QStringLiteral("Въведете курса на плащането: колко %1 са 1 EUR.").arg(item.currency);
        return p;
    }
    const std::optional<CashAccount> account = activeAccount(db, accountId);
    if (!account || account->isPos()) {
        p.error = QStringLiteral("Изберете банкова сметка или каса.");
        return p;
    }
    p.account = *account;
    if (account->currency != QLatin1String("EUR") && account->currency != item.currency) {
        p.error = QStringLiteral("„%1“ е в %2, а %3 е в %4. Изберете сметка в същата валута или в евро.")
                      .arg(account->name, account->currency, item.reference(), item.currency);
        return p;
    }
    const Money euroLeft = item.amount - item.paid;
    p.euro = euroGiven ? *euroAmount : eurFromCurrency(amount, p.rate);
    p.book = bookValueOf(euroLeft, amount, fxLeft);
    return p;
}

// The document's entry lines for one revaluation position and its difference (current minus book value).
EntryLine revaluationLine(const FxPosition &pos, Money difference, const QString &gain, const QString &loss)
{
    EntryLine line;
    const bool grows = difference.cents > 0;
    if (pos.kind == QLatin1String("payable")) {
        line.debit = grows ? loss : pos.account;
        line.credit = grows ? pos.account : gain;
    } else {
        line.debit = grows ? pos.account : loss;
        line.credit = grows ? gain : pos.account;
    }
    line.amount = grows ? difference : -difference;
    line.note = QStringLiteral("%1: %2 %3 по курс %4")
                    .arg(pos.label, pos.fxAmount.toString(), pos.currency, pos.rate->rate.toString());
    line.partnerId = pos.partnerId;
    return line;
}

// The items in a currency open at the end of the day as the books then stood: what was paid, noted, written off or
// revalued by the day counts, a reversal only when it is dated by the day too. Receivables first, each side in the
// order of its read.
QList<OpenItem> currencyItemsOn(const Database &db, const QDate &day)
{
    QList<OpenItem> out;
    const SettlementService settlements{db};
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        for (OpenItem &item : settlements.itemsOn(side, day)) {
            if (!item.currency.isEmpty())
                out << std::move(item);
        }
    }
    return out;
}

// The day of the standing reversal of the item dated after the day; invalid when none. A credit note of the whole
// invoice takes it back as a storno does, also where the invoice's payments stay as the partner's credit.
QDate stornoAfter(const Database &db, const OpenItem &item, const QDate &day)
{
    if (item.docId <= 0 || !(item.reversed || item.creditedWhole))
        return {};
    return fromIsoDate(db.scalar(QStringLiteral("SELECT MIN(d.doc_date) FROM documents d WHERE d.storno_of = ? AND "
                                                "d.status = ? AND d.doc_date > ? AND ")
                                     + reversal::notReversed(QStringLiteral("d.id")),
                                 {item.docId, docstatus::Posted, isoDate(day)})
                           .toString());
}

// What an item as it stood on the day wanted of a revaluation then: its rest in the currency at the day's rate less
// its book value. None without a rate.
std::optional<Money> differenceOn(const CurrencyService &fx, const OpenItem &item, const QDate &day)
{
    const std::optional<CurrencyRate> rate = fx.rate(item.currency, day);
    if (!rate)
        return std::nullopt;
    return eurFromCurrency(item.fxAmount - item.fxPaid, rate->rate) - (item.amount - item.paid);
}

// The latest standing payment or note of the item dated after the revaluation's day, of all those after it: a
// revaluation would count it as done on that day and revalue only what it left. Of a revaluation's draft (`draft`),
// those made after it; of a revaluation made now (`draft` 0), all of them (changedAfter lets them through where the
// item needed nothing on the day). A note is one of lines (a supplier's, and the protocol of a supplier's note to a
// protocol among them); one of the whole invoice is its reversal (stornoAfter). Reversed, a note that leaves the item
// open in its currency is entered again once the revaluation is posted; one that closes it would then be refused, so
// the revaluation is made again without the item: of a revaluation made now, such a note refuses nothing, while a
// payment or note after the day before it still does. Empty if none.
QString paidAfterDay(const Database &db, const QDate &day, qint64 draft, const OpenItem &item)
{
    const QString ofItem = item.docId > 0 ? QStringLiteral("s.invoice_doc_id = ?")
                                          : QStringLiteral("s.invoice_doc_id IS NULL AND s.open_item_id = ?");
    const QString later = QStringLiteral(" AND d.status = ? AND d.doc_date > ? AND d.id > ? AND ")
        + reversal::notReversed(QStringLiteral("d.id"));
    const QVariantList laterValues{docstatus::Posted, isoDate(day), draft};
    const QString columns = QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date, d.posting_seq, ");
    QVariantList values = QVariantList{item.docId > 0 ? item.docId : item.itemId} + laterValues;
    QString sql = columns
        + QStringLiteral("0 FROM settlements s JOIN documents d ON d.id = s.payment_doc_id WHERE ") + ofItem
        + QStringLiteral(" AND d.storno_of IS NULL AND d.related_doc_id IS NULL") + later;
    if (item.docId > 0) {
        sql += QStringLiteral(" UNION ALL ") + columns
            + QStringLiteral("1 FROM documents d WHERE d.related_doc_id = ? AND (d.type_code IN (?, ?) OR "
                             "(d.type_code = ? AND d.vat_base_cents < 0))")
            + later;
        values << item.docId << doctype::CreditNote << doctype::ReceivedCreditNote << doctype::ReverseCharge;
        values += laterValues;
    }
    const bool closed = item.reversed || (item.fxAmount - item.fxPaid).cents <= 0;
    QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY 4 DESC"), values);
    while (q.next()) {
        Document change;
        change.typeCode = q.value(0).toString();
        change.number = q.value(1).toString();
        const QString named =
            (draft > 0 ? QStringLiteral("След като преоценката е направена, %1") : QStringLiteral("%1"))
                .arg(item.reference())
            + QStringLiteral(" се промени с %1 от %2, след датата на преоценката. ")
                  .arg(change.reference(), dateText(fromIsoDate(q.value(2).toString())));
        if (q.value(4).toInt() == 1 && closed) {
            // A note that closes the item refuses nothing of a revaluation made now; what came before it still does.
            if (draft == 0)
                continue;
            return named
                + QStringLiteral("%1 закрива %2 и не се въвежда отново върху преоценката: изтрийте черновата от "
                                 "„Операции“ и направете преоценката отново.")
                      .arg(change.reference(), item.reference());
        }
        return named
            + QStringLiteral("Сторнирайте първо %1, осчетоводете преоценката и въведете %1 отново.")
                  .arg(change.reference());
    }
    return {};
}

// The latest standing posted revaluation dated after the day: a revaluation on the day would take the book values it
// gave the items as those of the day, and the bank and cash balances of the day without its differences, which it
// would then count again. A take-back of a reversed item is no revaluation of its own day: it follows the one it
// takes back. `why` says what the later one does to the step refused. Empty if none.
QString laterRevaluation(const Database &db, const QDate &date,
                         const QString &why = QStringLiteral("преоценка към по-ранна дата би отчела разликите два пъти"))
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT d.type_code, COALESCE(d.number, ''), d.doc_date FROM documents d WHERE d.status = ? "
                       "AND d.doc_date > ? AND d.storno_of IS NULL AND d.id IN (SELECT document_id FROM "
                       "fx_revaluation_documents WHERE take_back = 0) AND ")
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" ORDER BY d.doc_date DESC, d.posting_seq DESC LIMIT 1"),
        {docstatus::Posted, isoDate(date)});
    if (!q.next())
        return {};
    Document later;
    later.typeCode = q.value(0).toString();
    later.number = q.value(1).toString();
    return QStringLiteral("Има осчетоводена преоценка към %1 (документ %2): %3. Сторнирайте първо по-късната преоценка.")
        .arg(dateText(fromIsoDate(q.value(2).toString())), later.reference(), why);
}

// The standing posted take-backs of the revaluation's differences on the items it revalued, by their day: they
// follow the revaluation and are reversed with it.
QList<qint64> takeBacksOf(const Database &db, const Document &revaluation)
{
    QList<qint64> ids;
    db.each(QStringLiteral("SELECT d.id FROM documents d WHERE d.status = ? AND d.id IN (SELECT document_id FROM "
                           "fx_revaluation_documents WHERE take_back = 1) AND "
                           "d.id IN (SELECT v.document_id FROM fx_revaluations v WHERE v.as_of = ? AND v.item_key IN "
                           "(SELECT item_key FROM fx_revaluations WHERE document_id = ?)) AND ")
                + reversal::notReversed(QStringLiteral("d.id"))
                + QStringLiteral(" ORDER BY d.doc_date, d.posting_seq"),
            {docstatus::Posted, isoDate(revaluation.date), revaluation.id},
            [&](const SqlRow &q) { ids << q.integer(0); });
    return ids;
}

// The documents that reverse a revaluation's take-backs with it.
DocumentService takeBackDocuments(const PostingContext &context)
{
    DocumentService documents(context.database, context.user, PostingAccounts{});
    documents.withItsSource = true;
    return documents;
}

// A whole credit note's storno brings its invoice back open, while a take-back of the note's day still takes back the
// revaluation's difference on it: the invoice would read as revalued by the take-back, which is reversed only with
// its revaluation. The revaluation goes first, and is made again once the note is reversed.
QString wholeNoteUnderTakeBack(const Database &db, const Document &note)
{
    if (note.stornoOf <= 0 || note.isStorno())
        return {};
    const QString key = QStringLiteral("doc:") + QString::number(note.stornoOf);
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT r.type_code, COALESCE(r.number, ''), r.doc_date, t.type_code, COALESCE(t.number, '') "
                       "FROM fx_revaluations tv JOIN documents t ON t.id = tv.document_id JOIN fx_revaluations rv ON "
                       "rv.item_key = tv.item_key AND rv.as_of = tv.as_of JOIN documents r ON r.id = rv.document_id "
                       "AND r.doc_date = rv.as_of WHERE tv.item_key = ?1 AND t.status = ?2 AND r.status = ?2 AND t.id "
                       "IN (SELECT document_id FROM fx_revaluation_documents WHERE take_back = 1) AND r.id IN (SELECT "
                       "document_id FROM fx_revaluation_documents WHERE take_back = 0) AND ")
            + reversal::notReversed(QStringLiteral("t.id")) + QStringLiteral(" AND ")
            + reversal::notReversed(QStringLiteral("r.id"))
            + QStringLiteral(" ORDER BY r.doc_date DESC, r.posting_seq DESC LIMIT 1"),
        {key, docstatus::Posted});
    if (!q.next())
        return {};
    Document revaluation;
    revaluation.typeCode = q.value(0).toString();
    revaluation.number = q.value(1).toString();
    Document takeBack;
    takeBack.typeCode = q.value(3).toString();
    takeBack.number = q.value(4).toString();
    const std::optional<OpenItem> invoice = SettlementService{db}.item(key);
    return QStringLiteral("%1 е преоценена с %2 от %3, а %4 връща разликата ѝ с кредитното известие. Сторнирайте "
                          "първо преоценката, после известието, и преоценете отново.")
        .arg(invoice ? invoice->reference() : key, revaluation.reference(),
             dateText(fromIsoDate(q.value(2).toString())), takeBack.reference());
}

// A take-back follows its revaluation: reversed alone, it would put back on the partner's account the difference
// of an item no longer there. A later revaluation took the values this one gave as its book values, also of an item
// it found at its rate and left no row of: reversed under it, the later differences would rest on values no longer
// booked. The take-backs reversed with it must allow their storno on their own days.
QString revaluationUnderLater(const PostingContext &context, const Document &source)
{
    const std::optional<bool> stamp = revaluationStamp(context.database, source.id);
    if (!stamp)
        return wholeNoteUnderTakeBack(context.database, source);
    if (*stamp) {
        if (context.withItsSource)
            return {};
        const QString day = context.database
                                .scalar(QStringLiteral("SELECT MIN(as_of) FROM fx_revaluations WHERE document_id = ?"),
                                        {source.id})
                                .toString();
        return QStringLiteral("%1 връща разликите на преоценката към %2 по сторнираните след нея позиции и не се "
                              "сторнира отделно. Сторнирайте преоценката: връщането се сторнира с нея.")
            .arg(source.reference(), dateText(fromIsoDate(day)));
    }
    const DocumentService documents = takeBackDocuments(context);
    for (const qint64 takeBack : takeBacksOf(context.database, source)) {
        if (const QString refusal = documents.stornoRefusal(takeBack); !refusal.isEmpty())
            return QStringLiteral("Сторното на преоценката сторнира и %1, която връща разликите ѝ по сторнираните след "
                                  "нея позиции: %2")
                .arg(documents.repository.reference(takeBack), refusal);
    }
    return laterRevaluation(context.database, source.date,
                            QStringLiteral("тя изхожда от стойностите, които дава тази преоценка"));
}

// The storno of a revaluation reverses its standing take-backs, each on its own day.
void reverseTakeBacks(const PostingContext &context, qint64 sourceId, qint64, const QDate &)
{
    DocumentService documents = takeBackDocuments(context);
    const std::optional<Document> source = documents.repository.load(sourceId);
    if (!source || revaluationStamp(context.database, sourceId) != false)
        return;
    for (const qint64 takeBack : takeBacksOf(context.database, *source)) {
        const QDate day = fromIsoDate(
            context.database.scalar(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {takeBack})
                .toString());
        if (const OpResult reversed = documents.storno(takeBack, day); !reversed.ok())
            throw DbError(QStringLiteral("Сторното на преоценката сторнира и %1: %2")
                              .arg(documents.repository.reference(takeBack), reversed.error));
    }
}

// Why a revaluation's draft no longer holds once the rate of the currency for its day changed since it was made.
QString rateChanged(const QString &currency, const QDate &date, Decimal then, Decimal now)
{
    return QStringLiteral("След като преоценката е направена, курсът на %1 към %2 се промени от %3 на %4: разликата в "
                          "черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката отново.")
        .arg(currency, dateText(date), then.toString(), now.toString());
}

// Whether a posted document made after the revaluation's draft moves the account by the draft's day.
bool movedSince(const Database &db, const Document &doc, const QString &account)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ledger_lines WHERE document_id > ? AND doc_date <= ? "
                                    "AND (debit_code = ? OR credit_code = ?))"),
                     {doc.id, isoDate(doc.date), account, account})
        .toBool();
}

// A revaluation's lines on a bank account or cash register in a currency hold while they are what a revaluation
// made now would give on its day (none where it would give none): a movement dated by the day entered, changed or
// reversed since changed the day's balance; a later one leaves it as it was. The draft keeps the rate of a currency
// only for its items (`kept`); for one on bank and cash lines alone, the rate that stood before the day's rate now
// is taken as the draft's when it gives the draft's difference from today's balance: the rate changed, not the
// balance. When neither that nor a movement since tells which, the refusal names both.
QString staleAccounts(const Database &db, const Document &doc, const QHash<QString, Decimal> &kept)
{
    const CurrencyService fx{db};
    QHash<QString, QList<FxPosition>> held;
    for (const FxPosition &pos : fx.positions(doc.date)) {
        if (pos.kind == QLatin1String("cash") && pos.unrevalued.isEmpty())
            held[pos.account] << pos;
    }
    QSet<QString> seen;
    for (const CashAccount &account : CashAccountService{db, {}}.accounts(QString(), false)) {
        if (account.currency == QLatin1String("EUR") || account.isPos() || seen.contains(account.accountCode))
            continue;
        seen.insert(account.accountCode);
        qint64 drafted = 0;
        for (const EntryLine &line : doc.lines) {
            if (line.debit == account.accountCode)
                drafted += line.amount.cents;
            if (line.credit == account.accountCode)
                drafted -= line.amount.cents;
        }
        const QList<FxPosition> positions = held.value(account.accountCode);
        // The difference the positions of the account give at a rate; none without one.
        const auto differenceAt = [&](const std::optional<Decimal> &rate) -> std::optional<qint64> {
            qint64 sum = 0;
            for (const FxPosition &pos : positions) {
                const std::optional<Decimal> r = rate ? rate : pos.rate ? std::optional(pos.rate->rate) : std::nullopt;
                if (!r)
                    return std::nullopt;
                sum += eurFromCurrency(pos.fxAmount, *r).cents - pos.bookEur.cents;
            }
            return sum;
        };
        if (differenceAt(std::nullopt) == drafted)
            continue;
        const QString balanceChanged =
            QStringLiteral("След като преоценката е направена, наличността по сметка %1 „%2“ се промени: разликата "
                           "в черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете преоценката "
                           "отново.")
                .arg(account.accountCode, account.name);
        // A difference that cannot be worked out now is not the draft's.
        if (positions.isEmpty() || !positions.first().rate)
            return balanceChanged;
        const FxPosition &pos = positions.first();
        const Decimal now = pos.rate->rate;
        std::optional<Decimal> then;
        if (const auto k = kept.constFind(pos.currency); k != kept.cend()) {
            then = *k;
        } else if (const std::optional<CurrencyRate> before = fx.rate(pos.currency, pos.rate->date.addDays(-1));
                   before && before->rate != now && differenceAt(before->rate) == drafted) {
            then = before->rate;
        }
        if (then && *then != now)
            return rateChanged(pos.currency, doc.date, *then, now);
        if (then || movedSince(db, doc, account.accountCode))
            return balanceChanged;
        return QStringLiteral("След като преоценката е направена, курсът на %1 към %2 или наличността по сметка %3 "
                              "„%4“ се промени: разликата в черновата вече не е вярна. Изтрийте черновата от "
                              "„Операции“ и направете преоценката отново.")
            .arg(pos.currency, dateText(doc.date), account.accountCode, account.name);
    }
    return {};
}

// A revaluation's draft keeps the differences worked out when it was made. Once a payment, a note or a storno has
// changed an item it revalues, the difference would be booked on what the item no longer holds: the posting is
// refused unless each item's difference is still what a revaluation made now would give. A payment dated after the
// revaluation's day is reversed first and entered again once the revaluation is posted. Its bank and cash lines
// are held to the day's balances the same way, and no revaluation is posted before a later one that stands.
QString staleRevaluation(const PostingContext &context, const Document &doc)
{
    // A take-back is made and posted with its revaluation, from the rows it takes back.
    if (revaluationStamp(context.database, doc.id) != false)
        return {};
    struct Record {
        QString key;
        Decimal rate;
        Money amount;
    };
    QList<Record> records;
    context.database.each(QStringLiteral("SELECT item_key, rate_micros, amount_cents FROM fx_revaluations "
                                         "WHERE document_id = ? ORDER BY id"),
                          {doc.id}, [&](const SqlRow &q) {
                              records.append({q.text(0), Decimal{q.integer(1)}, Money{q.integer(2)}});
                          });
    if (const QString later = laterRevaluation(context.database, doc.date); !later.isEmpty())
        return later;
    const CurrencyService fx{context.database};
    const QList<FxPosition> positions = fx.positions(doc.date);
    // A draft of an older build made before the year's openings were carried revalued the year's lines alone.
    if (const QString uncarried = fx.uncarriedRefusal(positions, doc.date); !uncarried.isEmpty())
        return uncarried;
    if (const QString stale = CurrencyService::staleClosingRates(positions, doc.date); !stale.isEmpty())
        return QStringLiteral("Няма курс към %1 (%2). Изтеглете курсовете или въведете курса в „Номенклатури › "
                              "Валутни курсове“, изтрийте черновата от „Операции“ и направете преоценката отново.")
            .arg(dateText(doc.date), stale);
    const SettlementService settlements{context.database};
    QHash<QString, Decimal> kept; // the rate the draft took, by currency
    std::optional<QHash<QString, OpenItem>> onDay; // read once, for the first item changed since the draft
    for (const Record &r : std::as_const(records)) {
        const std::optional<OpenItem> item = settlements.item(r.key);
        const bool open = item && !item->reversed;
        // Reversed after the day, the item stood open on it: its difference is taken back on the storno's day.
        const bool reversedLater = item && stornoAfter(context.database, *item, doc.date).isValid();
        if (item)
            kept.insert(item->currency, r.rate);
        // A rate stored since for a day up to the revaluation's is the one it takes now.
        if (const std::optional<CurrencyRate> rate = open ? fx.rate(item->currency, doc.date) : std::nullopt;
            rate && rate->rate != r.rate)
            return rateChanged(item->currency, doc.date, r.rate, rate->rate);
        const Money now =
            open ? eurFromCurrency(item->fxAmount - item->fxPaid, r.rate) - (item->amount - item->paid) : Money{};
        if (now != r.amount) {
            if (const QString later = item ? paidAfterDay(context.database, doc.date, doc.id, *item) : QString();
                !later.isEmpty())
                return later;
        }
        // The draft's difference is the item's as it stood on the day: a payment of the day reversed after it still
        // counted on the day, and one of the day entered after the draft and reversed since counted too.
        if (open || reversedLater) {
            if (!onDay) {
                onDay.emplace();
                for (OpenItem &then : currencyItemsOn(context.database, doc.date))
                    onDay->insert(then.key, std::move(then));
            }
            const auto then = onDay->constFind(r.key);
            if (then == onDay->cend()
                    ? now == r.amount
                    : eurFromCurrency(then->fxAmount - then->fxPaid, r.rate) - (then->amount - then->paid) == r.amount)
                continue;
        } else if (now == r.amount) {
            continue;
        }
        return QStringLiteral("След като преоценката е направена, %1 се промени (плащане, известие или сторно): "
                              "разликата в черновата вече не е вярна. Изтрийте черновата от „Операции“ и направете "
                              "преоценката отново.")
            .arg(item ? item->reference() : r.key);
    }
    // An item the draft has no row of that wants a difference on the day now was entered or changed since: posted
    // as it is, the draft would leave it unrevalued on a day that reads as revalued.
    QSet<QString> drafted;
    for (const Record &r : std::as_const(records))
        drafted.insert(r.key);
    for (const FxPosition &pos : positions) {
        if (pos.key.isEmpty() || drafted.contains(pos.key) || !pos.rate || pos.currentEur == pos.bookEur)
            continue;
        return QStringLiteral("След като преоценката е направена, е въведен или променен документ: черновата няма ред "
                              "за %2 (%3 %4) към %1. Изтрийте черновата от „Операции“ и направете преоценката отново.")
            .arg(dateText(doc.date), pos.label, pos.fxAmount.toString(), pos.currency);
    }
    return staleAccounts(context.database, doc, kept);
}

// A posted revaluation's difference on an item reversed after its day is taken back on the reversal's day, in one
// document of each such day, so that the partner's account holds nothing of the item once it is reversed. Its rows
// take the amounts back and name the revaluation's day. Made once the revaluation is numbered, each takes the next
// number after it.
void takeBackReversed(const PostingContext &context, const Document &doc)
{
    const Database &db = context.database;
    if (revaluationStamp(db, doc.id) != false)
        return;
    struct Row {
        OpenItem item;
        Decimal rate;
        Money amount;
    };
    QMap<QDate, QList<Row>> byDay;
    const SettlementService settlements{db};
    db.each(QStringLiteral("SELECT item_key, rate_micros, amount_cents FROM fx_revaluations WHERE document_id = ? "
                           "ORDER BY id"),
            {doc.id}, [&](const SqlRow &q) {
                std::optional<OpenItem> item = settlements.item(q.text(0));
                const QDate day = item ? stornoAfter(db, *item, doc.date) : QDate();
                if (day.isValid())
                    byDay[day].append({std::move(*item), Decimal{q.integer(1)}, Money{q.integer(2)}});
            });
    if (byDay.isEmpty())
        return;
    const CurrencyService fx{db, context.user};
    const QString gain = fx.gainAccount();
    const QString loss = fx.lossAccount();
    DocumentService documents(db, context.user, PostingAccounts{});
    // Posted with the revaluation by who posts it: the rule that who entered a document does not post it is not its.
    documents.postsWithItsSource = true;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
        QList<OpenItem> items;
        for (const Row &row : it.value())
            items << row.item;
        const QHash<QString, QString> accounts = settlements.accountsOf(items);
        QList<EntryLine> lines;
        for (const Row &row : it.value()) {
            FxPosition pos;
            pos.kind = row.item.side == SettlementSide::Receivable ? QStringLiteral("receivable")
                                                                    : QStringLiteral("payable");
            pos.partnerId = row.item.partnerId;
            pos.account = accounts.value(row.item.key);
            pos.label = QStringLiteral("%1 · %2").arg(row.item.partnerName, row.item.reference());
            pos.currency = row.item.currency;
            pos.fxAmount = row.item.fxAmount - row.item.fxPaid;
            pos.rate = CurrencyRate{row.rate, doc.date, {}};
            // The revaluation's own line, its sides turned.
            EntryLine line = revaluationLine(pos, row.amount, gain, loss);
            std::swap(line.debit, line.credit);
            lines << line;
        }
        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = it.key();
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis =
            CurrencyService::takeBackPrefix() + dateText(doc.date) + QStringLiteral(" на сторнираните позиции");
        const OpResult saved = documents.saveLines(input, lines, false);
        if (!saved.ok())
            throw DbError(saved.error);
        stampRevaluation(db, saved.id, true);
        for (const Row &row : it.value()) {
            db.exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, "
                                   "amount_cents) VALUES (?, ?, ?, ?, ?)"),
                    {saved.id, row.item.key, isoDate(doc.date), row.rate.micros, -row.amount.cents});
        }
        if (const OpResult posted = documents.postMade(saved.id); !posted.ok())
            throw DbError(posted.error);
    }
}

} // namespace

extern const PostingEffect revaluationEffect;
const PostingEffect revaluationEffect{
    .check = &staleRevaluation,
    .posted = &takeBackReversed,
    .reversalCheck = &revaluationUnderLater,
    .reverse = &reverseTakeBacks};

OpResult CurrencyService::pay(const QString &itemKey, const QDate &date, qint64 accountId, Money amount,
                              Decimal rate, bool post, std::optional<Money> euroAmount) const
{
    // One transaction: the item's rest found by the plan stays so until the payment is written.
    return transact(db_, [&]() -> OpResult {
        const PaymentPlan p = planPayment(db_, itemKey, accountId, amount, rate, euroAmount);
        if (!p.error.isEmpty())
            return fail(p.error);
        const OpResult accounts = ensureDifferenceAccounts();
        if (!accounts.ok())
            return accounts;
        const bool euroGiven = euroAmount && euroAmount->cents > 0;
        if (!euroGiven && p.euro.cents <= 0)
            return fail(QStringLiteral("Сумата е твърде малка за този курс."));

        const OpenItem &item = p.item;
        const bool receivable = item.side == SettlementSide::Receivable;
        // The payment and its difference are booked on the account the item stands on, as its settlement reads it.
        const QString party = SettlementService{db_}.accountsOf({item}).value(item.key);
        DocumentInput input;
        input.typeCode = p.account.isBank() ? doctype::BankStatement
                         : receivable       ? doctype::CashReceipt
                                            : doctype::CashPayment;
        input.date = date;
        input.partnerId = item.partnerId;
        input.partnerLabel = p.account.name;
        input.basis = (receivable ? QStringLiteral("Постъпление от %1 по %2: %3 %4")
                                  : QStringLiteral("Плащане към %1 по %2: %3 %4"))
                          .arg(item.partnerName, item.reference(), amount.toString(), item.currency);
        input.settlements = {SettlementInput{1, item.key, p.book, amount}};

        EntryLine payment;
        payment.debit = receivable ? p.account.accountCode : party;
        payment.credit = receivable ? party : p.account.accountCode;
        payment.amount = p.euro;
        payment.note = input.basis;
        payment.partnerId = item.partnerId;
        payment.currency = item.currency;
        payment.fxAmount = amount;
        payment.fxRate = p.rate;
        QList<EntryLine> lines{payment};

        const Money difference = receivable ? p.euro - p.book : p.book - p.euro;
        if (difference.cents != 0) {
            EntryLine line;
            const bool gain = difference.cents > 0;
            line.debit = gain ? party : lossAccount();
            line.credit = gain ? gainAccount() : party;
            line.amount = gain ? difference : -difference;
            line.note = QStringLiteral("Курсова разлика по %1").arg(item.reference());
            line.partnerId = item.partnerId;
            lines << line;
        }
        DocumentService documents(db_, user_, PostingAccounts{});
        return documents.saveLines(input, lines, post);
    });
}

QString CurrencyService::changedAfter(const QDate &date) const
{
    const SettlementService settlements{db_};
    std::optional<QHash<QString, OpenItem>> onDay; // read once, for the first item changed after the day
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        for (const OpenItem &item : settlements.items(side, false)) {
            if (item.currency.isEmpty() || item.reversed || !item.docDate.isValid() || item.docDate > date)
                continue;
            const QString later = paidAfterDay(db_, date, 0, item);
            if (later.isEmpty())
                continue;
            if (!onDay) {
                onDay.emplace();
                for (OpenItem &then : currencyItemsOn(db_, date))
                    onDay->insert(then.key, std::move(then));
            }
            // Settled on the day, or carried at the day's rate (a revaluation of the day, or of the closing rate's
            // day, gave it that value), the item wants nothing of the revaluation that the change could take away.
            const auto then = onDay->constFind(item.key);
            if (then == onDay->cend() || differenceOn(*this, *then, date) == Money{})
                continue;
            return later;
        }
    }
    return {};
}

QString CurrencyService::euroLineOn(const CashAccount &account, const QDate &date) const
{
    QSqlQuery row = db_.exec(
        QStringLiteral("SELECT d.type_code, d.number, d.doc_date FROM ledger_lines l JOIN documents d "
                       "ON d.id = l.document_id WHERE (l.debit_code = ?1 OR l.credit_code = ?1) AND l.doc_date <= ?2 "
                       "AND (COALESCE(l.currency, '') <> ?3 OR COALESCE(l.fx_amount_cents, 0) = 0) AND d.storno_of IS NULL AND %1 "
                       "AND (CASE WHEN l.debit_code = ?1 THEN l.credit_code ELSE l.debit_code END) NOT IN (?4, ?5) "
                       "AND d.id NOT IN (SELECT document_id FROM fx_revaluation_documents) "
                       "ORDER BY l.doc_date, d.id LIMIT 1")
            .arg(reversal::notReversedBy(QStringLiteral("d.id"), QStringLiteral("?2"))),
        {account.accountCode, isoDate(date), account.currency, gainAccount(), lossAccount()});
    if (!row.next())
        return {};
    return QStringLiteral("%1 № %2 от %3")
        .arg(row.value(0).toString(), row.value(1).toString(),
             dateText(QDate::fromString(row.value(2).toString(), Qt::ISODate)));
}

QList<FxPosition> CurrencyService::positions(const QDate &date) const
{
    QList<FxPosition> list;
    const SettlementService settlements{db_};
    QHash<QString, OpenItem> now;
    for (const SettlementSide side : {SettlementSide::Receivable, SettlementSide::Payable}) {
        for (OpenItem &item : settlements.items(side, false)) {
            if (!item.currency.isEmpty())
                now.insert(item.key, std::move(item));
        }
    }
    // The items as they stood on the day: a payment of the day reversed after it still took its part then. Each is
    // revalued on the account it stands on.
    const QList<OpenItem> onDay = currencyItemsOn(db_, date);
    const QHash<QString, QString> accounts = settlements.accountsOf(onDay);
    for (const OpenItem &item : onDay) {
        if (!item.docDate.isValid() || item.docDate > date)
            continue;
        // Reversed since by the day, or closed since while it wanted a difference of the day (by a note of lines that
        // took what was left, which changedAfter lets through): a row would put the difference on an item with nothing
        // left. One reversed after the day, by a storno or a credit note of the whole invoice, stood open on it: its
        // difference is taken back on the reversal's day.
        const auto today = now.constFind(item.key);
        const bool reversedLater = today != now.cend() && stornoAfter(db_, *today, date).isValid();
        if (today == now.cend() || (today->reversed && !reversedLater)
            || (!reversedLater && (today->fxAmount - today->fxPaid).cents <= 0
                && differenceOn(*this, item, date) != Money{}))
            continue;
        const bool receivable = item.side == SettlementSide::Receivable;
        FxPosition pos;
        pos.kind = receivable ? QStringLiteral("receivable") : QStringLiteral("payable");
        pos.key = item.key;
        pos.partnerId = item.partnerId;
        pos.account = accounts.value(item.key);
        pos.label = QStringLiteral("%1 · %2").arg(item.partnerName, item.reference());
        pos.currency = item.currency;
        pos.fxAmount = item.fxAmount - item.fxPaid;
        pos.bookEur = item.amount - item.paid;
        list << pos;
    }
    const Ledger ledger(db_);
    const CashAccountService cash{db_, {}};
    // An account set inactive still holds its balance until it is moved out.
    for (const CashAccount &account : cash.accounts(QString(), false)) {
        if (account.currency == QLatin1String("EUR") || account.isPos())
            continue;
        FxPosition pos;
        pos.kind = QStringLiteral("cash");
        pos.account = account.accountCode;
        pos.label = account.name;
        pos.currency = account.currency;
        pos.fxAmount = fxBalance(account.accountCode, account.currency, date);
        pos.bookEur = ledger.balance(account.accountCode, date);
        if (pos.fxAmount.cents == 0 && pos.bookEur.cents == 0)
            continue;
        // An opening typed in euro, or a line without an amount in the account's currency that stands and is no
        // exchange difference (a fee keyed in euro alone), leaves the amount in the currency unknown; a revaluation, a line taken back
        // by its storno and a difference against the difference accounts are in the book value alone.
        if (cash.openedInEuro(account)) {
            pos.unrevalued =
                QStringLiteral("Сметка %1 „%2“ не се преоценява: наличността ѝ в %3 не е известна, защото началното ѝ "
                               "салдо е въведено на ръка в евро. Въведете началното салдо с документ в %3 (сумата във "
                               "валутата и курса) вместо на ръка и направете преоценката отново.")
                    .arg(account.accountCode, account.name, account.currency);
        } else if (const QString euro = euroLineOn(account, date); !euro.isEmpty()) {
            pos.unrevalued =
                QStringLiteral("Сметка %1 „%2“ не се преоценява: наличността ѝ в %3 не е известна, защото %4 я движи "
                               "без сума в %3. Сторнирайте документа и го въведете отново със сумата в %3, и направете "
                               "преоценката отново.")
                    .arg(account.accountCode, account.name, account.currency, euro);
        }
        list << pos;
    }
    for (FxPosition &pos : list) {
        pos.rate = rate(pos.currency, date);
        if (!pos.unrevalued.isEmpty())
            pos.currentEur = pos.bookEur;
        else if (pos.rate)
            pos.currentEur = eurFromCurrency(pos.fxAmount, pos.rate->rate);
    }
    return list;
}

QDate CurrencyService::closingRateDay(const QDate &date)
{
    QDate day = date;
    while (day.isValid() && !RateService::publishes(day))
        day = day.addDays(-1);
    return day;
}

bool CurrencyService::hasClosingRate(const FxPosition &position, const QDate &date)
{
    if (!position.rate)
        return false;
    return !date.isValid() || date.day() != date.daysInMonth() || position.rate->date >= closingRateDay(date);
}

QString CurrencyService::staleClosingRates(const QList<FxPosition> &positions, const QDate &date)
{
    QMap<QString, QDate> without; // an invalid date for a currency without any rate
    bool stale = false;
    for (const FxPosition &pos : positions) {
        if (!pos.unrevalued.isEmpty() || hasClosingRate(pos, date))
            continue;
        without.insert(pos.currency, pos.rate ? pos.rate->date : QDate());
        stale = stale || pos.rate;
    }
    if (!stale)
        return {};
    QStringList out;
    for (auto it = without.cbegin(); it != without.cend(); ++it)
        out << (it.value().isValid() ? QStringLiteral("%1: последният курс е от %2").arg(it.key(), dateText(it.value()))
                                     : QStringLiteral("%1: няма курс").arg(it.key()));
    return out.join(QStringLiteral("; "));
}

QString CurrencyService::rateRefusal(const QList<FxPosition> &positions, const QDate &date)
{
    const QString where = QStringLiteral("Изтеглете курсовете или въведете курса в „Номенклатури › Валутни курсове“.");
    if (const QString stale = staleClosingRates(positions, date); !stale.isEmpty())
        return QStringLiteral("Няма курс към %1 (%2). ").arg(dateText(date), stale) + where;
    for (const FxPosition &pos : positions) {
        if (pos.unrevalued.isEmpty() && !pos.rate)
            return QStringLiteral("Няма курс на %1 към %2. ").arg(pos.currency, dateText(date)) + where;
    }
    return {};
}

QString CurrencyService::uncarriedRefusal(const QList<FxPosition> &positions, const QDate &date) const
{
    for (const FxPosition &pos : positions) {
        if (const QString missing = uncarried(pos, date); !missing.isEmpty())
            return missing;
    }
    return {};
}

QString CurrencyService::uncarried(const FxPosition &position, const QDate &date) const
{
    if (position.kind != QLatin1String("cash") || !position.unrevalued.isEmpty())
        return {};
    return ClosingService{db_, user_}.uncarriedBalance(position.account, position.label, date);
}

bool CurrencyService::isRevaluation(const Document &doc) const
{
    return doc.id > 0 && revaluationStamp(db_, doc.id).has_value();
}

QString CurrencyService::revaluationBasisPrefix()
{
    return QStringLiteral("Преоценка на валутните позиции към ");
}

QString CurrencyService::takeBackPrefix()
{
    return QStringLiteral("Връщане на преоценката към ");
}

QString CurrencyService::revaluationBasis(const QDate &date)
{
    return revaluationBasisPrefix() + dateText(date);
}

OpResult CurrencyService::revalue(const QDate &date, bool post) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::OpsPost);
        if (!denial.isEmpty())
            return fail(denial);
        if (!date.isValid())
            return fail(QStringLiteral("Въведете датата на преоценката."));
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.status = ? AND d.id IN "
                                      "(SELECT document_id FROM fx_revaluation_documents))"),
                          {docstatus::Draft})
                .toBool())
            return fail(QStringLiteral("Има преоценка в чернова. Осчетоводете я или я изтрийте от „Операции“."));
        if (const QString later = laterRevaluation(db_, date); !later.isEmpty())
            return fail(later);
        // 0 when a draft payment settles a currency item, 1 when only a draft write-off does.
        const QVariant draftSettling = db_.scalar(QStringLiteral("SELECT MIN(s.write_off) FROM settlements s JOIN "
                                                                 "documents d ON d.id = s.payment_doc_id WHERE "
                                                                 "d.status = ? AND s.fx_amount_cents IS NOT NULL"),
                                                  {docstatus::Draft});
        if (!draftSettling.isNull())
            return fail(draftSettling.toInt() == 0
                            ? QStringLiteral("Има плащане във валута в чернова. Осчетоводете го или го изтрийте "
                                             "преди преоценката.")
                            : QStringLiteral("Има отписване във валута в чернова. Осчетоводете го или го изтрийте "
                                             "преди преоценката."));
        if (const QString later = changedAfter(date); !later.isEmpty())
            return fail(later);
        const QList<FxPosition> list = positions(date);
        if (const QString uncarried = uncarriedRefusal(list, date); !uncarried.isEmpty())
            return fail(uncarried);
        // One position without its rate stops all of it.
        if (const QString refusal = rateRefusal(list, date); !refusal.isEmpty())
            return fail(refusal);
        QStringList unrevalued;
        for (const FxPosition &pos : list) {
            if (!pos.unrevalued.isEmpty())
                unrevalued << pos.unrevalued;
        }
        const OpResult accounts = ensureDifferenceAccounts();
        if (!accounts.ok())
            return accounts;

        const QString gain = gainAccount();
        const QString loss = lossAccount();
        QList<EntryLine> lines;
        struct Record {
            QString key;
            qint64 rate;
            qint64 amount;
        };
        QList<Record> records;
        for (const FxPosition &pos : list) {
            const Money difference = pos.currentEur - pos.bookEur;
            if (difference.cents == 0 || !pos.unrevalued.isEmpty())
                continue;
            lines << revaluationLine(pos, difference, gain, loss);
            if (!pos.key.isEmpty())
                records << Record{pos.key, pos.rate->rate.micros, difference.cents};
        }
        if (lines.isEmpty() && !unrevalued.isEmpty())
            return fail(unrevalued.join(QLatin1Char(' ')));
        if (lines.isEmpty())
            return fail(QStringLiteral("Няма курсови разлики към %1: валутните позиции са по същия курс.")
                            .arg(dateText(date)));

        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = date;
        input.partnerLabel = QStringLiteral("Вътрешен документ");
        input.basis = revaluationBasis(date);
        DocumentService documents(db_, user_, PostingAccounts{});
        const OpResult saved = documents.saveLines(input, lines, false);
        if (!saved.ok())
            return saved;
        stampRevaluation(db_, saved.id, false);
        for (const Record &r : records) {
            db_.exec(QStringLiteral("INSERT INTO fx_revaluations (document_id, item_key, as_of, rate_micros, "
                                    "amount_cents) VALUES (?, ?, ?, ?, ?)"),
                     {saved.id, r.key, isoDate(date), r.rate, r.amount});
        }
        if (post) {
            const OpResult posted = documents.postMade(saved.id);
            if (!posted.ok())
                return posted;
        }
        return OpResult{saved.id, {}};
    });
}

} // namespace tuvel
