// The posting effect of the fixed assets: what a storno of an asset's document must leave in the register, what
// a deleted draft of an asset's event takes back with it, and the check of an asset's document before posting.

#include "assetdrafts.h"
#include "assetlife.h"
#include "assets.h"
#include "assetshortfall.h"
#include "core/access.h"
#include "core/assetsets.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/postingorder.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "postingeffects.h"

#include <QMap>

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("fixed_asset");

// The asset is in use again: its disposal's columns cleared. The event of a storno's disposal stays, marked by the
// storno, for the readers of the dates before it; a deleted draft's goes.
void undoDisposal(const Database &db, qint64 assetId, qint64 eventId, qint64 reversalId)
{
    db.exec(QStringLiteral("UPDATE fixed_assets SET disposed_on = NULL, disposal_kind = '', disposal_book_cents = 0, "
                           "disposal_tax_cents = 0 WHERE id = ?"),
            {assetId});
    if (reversalId != 0)
        db.exec(QStringLiteral("UPDATE asset_events SET reversed_by = ? WHERE id = ?"), {reversalId, eventId});
    else
        db.exec(QStringLiteral("DELETE FROM asset_events WHERE id = ?"), {eventId});
}

// "MM.yyyy".
QString periodLabel(int year, int month)
{
    Period period;
    period.year = year;
    period.month = month;
    return period.label();
}

// An asset's disposal through the program, as its event records it.
struct Disposal {
    qint64 eventId = 0;
    qint64 assetId = 0;
    QString inventoryNo;
    QDate date;
};

// A month accrued from the disposal on left the asset out: back in use, it would miss that month's depreciation,
// unless it would take nothing then in either book (land, one depreciated in full). `undo` is what takes the
// disposal back once the accrual is gone ("сторнирайте отписването").
QString accruedWithout(const Database &db, const Disposal &e, const QString &named, const QString &undo)
{
    struct Accrued {
        int year = 0;
        int month = 0;
        qint64 document = 0;
        bool draft = false;
    };
    QList<Accrued> months;
    db.each(QStringLiteral("SELECT d.year, d.month, doc.id, doc.status = ? FROM asset_depreciation d JOIN documents "
                           "doc ON doc.id = d.document_id WHERE d.year * 12 + d.month >= ? AND doc.storno_of IS NULL "
                           "AND NOT EXISTS (SELECT 1 FROM asset_depreciation x WHERE x.document_id = doc.id AND "
                           "x.asset_id = ? AND (x.amount_cents <> 0 OR x.tax_cents <> 0)) AND ")
                + reversal::notReversed(QStringLiteral("doc.id"))
                + QStringLiteral(" GROUP BY d.year, d.month, doc.id ORDER BY d.year, d.month, doc.id"),
            {docstatus::Draft, e.date.year() * 12 + e.date.month(), e.assetId}, [&](const SqlRow &q) {
                months << Accrued{int(q.integer(0)), int(q.integer(1)), q.integer(2), q.integer(3) != 0};
            });
    if (months.isEmpty())
        return {};
    const AssetService assets{db, {}};
    std::optional<FixedAsset> inUse = assets.asset(e.assetId);
    if (!inUse)
        return {};
    inUse->disposedOn = {};
    inUse->disposalKind.clear();
    for (const Accrued &m : std::as_const(months)) {
        if (assets.dueInUse(*inUse, m.year, m.month, false).cents == 0
            && assets.dueInUse(*inUse, m.year, m.month, true).cents == 0)
            continue;
        return QStringLiteral("Амортизациите за %1 са начислени с %2 без актив %3, отписан с %4: %5 начислението, "
                              "после %6 и начислете месеца отново.")
            .arg(periodLabel(m.year, m.month), DocumentRepository(db).reference(m.document), e.inventoryNo, named,
                 m.draft ? QStringLiteral("изтрийте черновата на") : QStringLiteral("сторнирайте"), undo);
    }
    return {};
}

// The storno of a disposal puts the asset back in use when nothing stands on the disposal since: no later event of
// the asset, no month accrued without it.
QString disposalReversal(const Database &db, const Document &source, const Disposal &e)
{
    QSqlQuery later = db.exec(QStringLiteral("SELECT kind, event_date FROM asset_events WHERE asset_id = ? AND id > ? "
                                             "ORDER BY id LIMIT 1"),
                              {e.assetId, e.eventId});
    if (later.next()) {
        const QString kind = later.value(0).toString();
        const QDate on = fromIsoDate(later.value(1).toString());
        later.finish();
        return QStringLiteral("След отписването на актив %1 с %2 е записано събитие „%3“ от %4: отписването не се "
                              "сторнира.")
            .arg(e.inventoryNo, source.reference(), AssetLife::eventTitle(kind), dateText(on));
    }
    later.finish();
    // A supplier's note to its purchase posted since, whatever its date, went to the result of the disposal, not to
    // the asset's cost (one posted while the asset was in use changed that cost as an event of its own; an event of
    // another asset on the note is that one's part). The protocol of a note to a protocol alike.
    QSqlQuery note = db.exec(QStringLiteral("SELECT n.id, n.type_code = ? FROM documents n JOIN asset_purchases p ON "
                                            "p.document_id = n.related_doc_id WHERE p.asset_id = ? AND n.type_code IN "
                                            "(?, ?, ?) AND n.status = ? AND ")
                                 + postingorder::postedAfter(QStringLiteral("n"), QStringLiteral("?"))
                                 + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM asset_events v WHERE v.document_id "
                                                  "= n.id AND v.asset_id = p.asset_id) AND ")
                                 + reversal::notReversed(QStringLiteral("n.id")) + QStringLiteral(" ORDER BY n.id LIMIT 1"),
                             {doctype::ReverseCharge, e.assetId, doctype::ReceivedCreditNote,
                              doctype::ReceivedDebitNote, doctype::ReverseCharge, docstatus::Posted, source.id});
    if (note.next()) {
        const qint64 noteId = note.value(0).toLongLong();
        const bool protocol = note.value(1).toBool();
        note.finish();
        if (protocol)
            return QStringLiteral("Протоколът %1 по известие към покупката на актив %2 е осчетоводен по сметката на "
                                  "резултата от отписването с %3: отписването не се сторнира, докато протоколът "
                                  "стои. Сторнирайте първо протокола.")
                .arg(DocumentRepository(db).reference(noteId), e.inventoryNo, source.reference());
        return QStringLiteral("%1 към покупката на актив %2 е осчетоводено по сметката на резултата от отписването с "
                              "%3: отписването не се сторнира, докато известието стои. Сторнирайте първо известието.")
            .arg(DocumentRepository(db).reference(noteId), e.inventoryNo, source.reference());
    }
    note.finish();
    return accruedWithout(db, e, source.reference(), QStringLiteral("сторнирайте отписването"));
}

// The storno of a disposal takes the asset back in use: its disposal columns cleared, so that the accruals, the tax
// plan and the profit tax read it as never written off, and its event marked by the storno, so that the register
// and the statements read it written off from the disposal until the day before the storno. The profit tax of the
// disposal's year stands on the write-off: a storno of another year is refused.
void reverseDisposal(const PostingContext &context, qint64 sourceId, qint64 reversalId, const QDate &date)
{
    const Database &db = context.database;
    QList<Disposal> disposals;
    db.each(QStringLiteral("SELECT e.id, e.asset_id, a.inventory_no, e.event_date FROM asset_events e JOIN "
                           "fixed_assets a ON a.id = e.asset_id WHERE e.document_id = ? AND e.kind = ? AND "
                           "e.reversed_by IS NULL ORDER BY e.id"),
            {sourceId, assetevent::Disposal}, [&](const SqlRow &q) {
                disposals << Disposal{q.integer(0), q.integer(1), q.text(2), fromIsoDate(q.text(3))};
            });
    if (disposals.isEmpty())
        return;
    if (const QString refusal = access::denied(db, context.user, rights::FaPost); !refusal.isEmpty())
        throw DbError(refusal);
    const DocumentRepository documents{db};
    const QString named = documents.reference(sourceId);
    for (const Disposal &e : std::as_const(disposals)) {
        if (date.year() != e.date.year())
            throw DbError(QStringLiteral("%1 отписва актив %2 на %3 и се сторнира с дата в %4 г.: данъчният "
                                         "резултат за %5 г. е с отписването. Ако активът е още на фирмата, заведете "
                                         "го отново като нов актив.")
                              .arg(named, e.inventoryNo, dateText(e.date))
                              .arg(date.year())
                              .arg(e.date.year()));
        undoDisposal(db, e.assetId, e.eventId, reversalId);
        writeAudit(db, context.user,
                   QStringLiteral("Отменено отписване на актив %1 със сторното на %2 от %3 (документ %4)")
                       .arg(e.inventoryNo, named, dateText(date))
                       .arg(reversalId),
                   Entity, e.assetId);
    }
}

// A purchase whose value the register still holds stays: its storno would leave the asset account below the
// gross value of the assets in use on it, or below nothing once its asset is written off. So does an accrual of an
// asset written off since.
QString assetReversal(const PostingContext &context, const Document &source)
{
    const Database &db = context.database;
    // The register keeps an event whatever becomes of its document.
    QSqlQuery event = db.exec(QStringLiteral("SELECT e.kind, a.inventory_no, e.id, e.asset_id, e.event_date FROM "
                                             "asset_events e JOIN fixed_assets a ON a.id = e.asset_id WHERE "
                                             "e.document_id = ? ORDER BY e.id LIMIT 1"),
                              {source.id});
    if (event.next()) {
        const QString kind = event.value(0).toString();
        const QString asset = event.value(1).toString();
        const Disposal disposal{event.value(2).toLongLong(), event.value(3).toLongLong(), asset,
                                fromIsoDate(event.value(4).toString())};
        event.finish();
        if (kind == assetevent::Disposal)
            return disposalReversal(db, source, disposal);
        // A supplier's note changed the asset's cost: the opposite note to the same purchase changes it back.
        const bool note = source.typeCode == doctype::ReceivedCreditNote || source.typeCode == doctype::ReceivedDebitNote;
        if (note && kind == assetevent::Improvement) {
            return QStringLiteral("%1 промени стойността на актив %2 в регистъра и не се сторнира: промяната остава в "
                                  "регистъра. Поправете я с %3 известие на доставчика към %4 за актива %2.")
                .arg(source.reference(), asset,
                     source.typeCode == doctype::ReceivedCreditNote ? QStringLiteral("дебитно")
                                                                     : QStringLiteral("кредитно"),
                     DocumentRepository(db).reference(source.extras.relatedDocId));
        }
        return QStringLiteral("%1 е документ на събитие „%2“ на актив %3 и не се сторнира: събитието остава в "
                              "регистъра. Поправете го с ново събитие на актива.")
            .arg(source.reference(), AssetLife::eventTitle(kind), asset);
    }
    event.finish();
    // The disposal wrote off the depreciation accrued until then: an accrual it covered stays with it.
    QSqlQuery accrued = db.exec(QStringLiteral("SELECT d.year, d.month, a.inventory_no, a.disposed_on, e.document_id, "
                                               "COALESCE(o.status, '') FROM asset_depreciation d JOIN fixed_assets a "
                                               "ON a.id = d.asset_id LEFT JOIN asset_events e ON e.asset_id = a.id AND "
                                               "e.kind = ? AND e.reversed_by IS NULL LEFT JOIN documents o ON o.id = "
                                               "e.document_id WHERE d.document_id = ? AND d.amount_cents <> 0 AND "
                                               "a.disposal_kind <> '' ORDER BY a.inventory_no LIMIT 1"),
                                {assetevent::Disposal, source.id});
    if (accrued.next()) {
        const QString month = periodLabel(accrued.value(0).toInt(), accrued.value(1).toInt());
        const QString asset = accrued.value(2).toString();
        const QString on = dateText(fromIsoDate(accrued.value(3).toString()));
        const qint64 disposal = accrued.value(4).toLongLong();
        const bool posted = accrued.value(5).toString() == docstatus::Posted;
        accrued.finish();
        return QStringLiteral("%1 начислява амортизация за %2 на актив %3, а активът е отписан на %4 (%5) заедно с "
                              "натрупаната дотогава амортизация: начислението не се сторнира, докато отписването "
                              "остава в регистъра. %6")
            .arg(source.reference(), month, asset, on, DocumentRepository(db).reference(disposal),
                 posted ? QStringLiteral("Сторнирайте първо отписването.")
                        : QStringLiteral("Изтрийте първо черновата на отписването."));
    }
    accrued.finish();
    // A note to the purchase that changed an asset's cost stays, and the purchase with it: what the purchase brought
    // is corrected by a supplier's note to it, or leaves with the asset's disposal.
    QSqlQuery changed = db.exec(QStringLiteral("SELECT n.id, a.inventory_no FROM documents n JOIN asset_events e ON "
                                               "e.document_id = n.id JOIN fixed_assets a ON a.id = e.asset_id WHERE "
                                               "n.related_doc_id = ? AND n.status = ? AND e.kind = ? AND ")
                                    + reversal::notReversed(QStringLiteral("n.id"))
                                    + QStringLiteral(" ORDER BY n.id LIMIT 1"),
                                {source.id, docstatus::Posted, assetevent::Improvement});
    if (changed.next()) {
        const qint64 noteId = changed.value(0).toLongLong();
        const QString asset = changed.value(1).toString();
        changed.finish();
        return QStringLiteral("%1 към %2 промени стойността на актив %3 в регистъра и не се сторнира, затова не се "
                              "сторнира и %2: поправете покупката с кредитно известие на доставчика към нея за актива "
                              "%3, а ако активът не е на фирмата, отпишете го и въведете известието след това.")
            .arg(DocumentRepository(db).reference(noteId), source.reference(), asset);
    }
    QMap<QString, qint64> taken; // what the storno takes off each account, debit positive
    for (const EntryLine &line : source.lines) {
        taken[line.debit] += line.amount.cents;
        taken[line.credit] -= line.amount.cents;
    }
    const std::optional<RegisterShortfall> shortfall = registerShortfall(db, context.user, taken);
    if (!shortfall)
        return {};
    if (shortfall->numbers.isEmpty()) {
        // What the purchase brought left the account with the disposal, which stays in the register.
        // A disposal date typed on the card has no document to name.
        const QString order = shortfall->disposalId != 0
            ? QStringLiteral(" (%1)").arg(DocumentRepository(db).reference(shortfall->disposalId))
            : QString();
        return QStringLiteral("След сторното по сметка %1 остават %2 EUR, а актив %3 по нея е отписан на %4%5: "
                              "%6 не се сторнира, докато отписването остава в регистъра.")
            .arg(shortfall->account, shortfall->after.toString(), shortfall->goneNo, dateText(shortfall->goneOn), order,
                 source.reference());
    }
    return QStringLiteral("След сторното по сметка %1 остават %2 EUR, а активите по нея в регистъра (%3) са за "
                          "%4 EUR. Активът остава, докато е в регистъра: осчетоводете първо покупката, която го "
                          "заменя, после сторнирайте %5.")
        .arg(shortfall->account, shortfall->after.toString(), shortfall->numbers.join(QStringLiteral(", ")),
             shortfall->gross.toString(), source.reference());
}

// The draft of an asset's event takes the event with it, and the asset back as it was before: a disposal puts it
// back in use, a revaluation or impairment takes its amount off the cost. A commissioning stays: the card does not
// keep the date it replaced.
void discardAssetDraft(const PostingContext &context, const Document &draft)
{
    const Database &db = context.database;
    struct Event {
        qint64 id = 0;
        qint64 assetId = 0;
        QString kind;
        QString inventoryNo;
        QDate date;
        QDate disposedOn;
    };
    QList<Event> events;
    db.each(QStringLiteral("SELECT e.id, e.asset_id, e.kind, a.inventory_no, e.event_date, "
                           "COALESCE(a.disposed_on, '') FROM asset_events e JOIN fixed_assets a ON a.id = e.asset_id "
                           "WHERE e.document_id = ? ORDER BY e.id"),
            {draft.id}, [&](const SqlRow &q) {
                events << Event{q.integer(0), q.integer(1), q.text(2), q.text(3), fromIsoDate(q.text(4)),
                                fromIsoDate(q.text(5))};
            });
    if (events.isEmpty())
        return;
    if (const QString refusal = access::denied(db, context.user, rights::FaPost); !refusal.isEmpty())
        throw DbError(refusal);
    const QString named = QStringLiteral("%1 от %2").arg(draft.reference(), dateText(draft.date));
    for (const Event &e : std::as_const(events)) {
        if (e.kind == assetevent::Commission)
            throw DbError(QStringLiteral("%1 въвежда актив %2 в експлоатация и не се изтрива: картонът на актива вече "
                                         "е със сметката и датата от въвеждането. Осчетоводете черновата.")
                              .arg(named, e.inventoryNo));
        // Written off since, the asset left with the value this event gave it.
        if (e.kind != assetevent::Disposal && e.disposedOn.isValid())
            throw DbError(QStringLiteral("Актив %1 е отписан на %2 със стойността си след %3: черновата не се изтрива.")
                              .arg(e.inventoryNo, dateText(e.disposedOn), named));
        if (e.kind != assetevent::Disposal)
            continue;
        const QString accrued = accruedWithout(db, Disposal{e.id, e.assetId, e.inventoryNo, e.date}, named,
                                               QStringLiteral("изтрийте черновата на отписването"));
        if (!accrued.isEmpty())
            throw DbError(accrued);
    }
    for (const Event &e : std::as_const(events)) {
        if (e.kind == assetevent::Disposal)
            undoDisposal(db, e.assetId, e.id, 0);
        else
            db.exec(QStringLiteral("DELETE FROM asset_events WHERE id = ?"), {e.id});
        writeAudit(db, context.user,
                   QStringLiteral("Отменено събитие „%1“ на актив %2 с изтритата чернова %3")
                       .arg(AssetLife::eventTitle(e.kind), e.inventoryNo, named),
                   Entity, e.assetId);
    }
}

// A draft of the assets posts as they made it; an event of the document that changes an asset's cost waits for the
// accruals after it; an accrual's draft books what the plan holds.
QString assetPosting(const PostingContext &context, const Document &doc)
{
    if (const QString edited = madeDraftProblem(context.database, context.user, doc); !edited.isEmpty())
        return edited;
    const AssetLife life{context.database, context.user};
    // A drafted disposal counted nowhere: what stands since (a month accrued with the asset) is checked now.
    QList<std::pair<qint64, QDate>> disposals;
    context.database.each(QStringLiteral("SELECT asset_id, event_date FROM asset_events WHERE document_id = ? AND "
                                         "kind = ? AND reversed_by IS NULL ORDER BY id"),
                          {doc.id, assetevent::Disposal}, [&](const SqlRow &q) {
                              disposals.append({q.integer(0), fromIsoDate(q.text(1))});
                          });
    for (const auto &[assetId, date] : std::as_const(disposals)) {
        const std::optional<FixedAsset> a = AssetService{context.database, context.user}.asset(assetId);
        if (!a)
            continue;
        if (const QString problem = life.disposalProblem(*a, date); !problem.isEmpty())
            return problem;
    }
    return life.postingProblem(doc);
}

} // namespace

extern const PostingEffect assetEffect;
const PostingEffect assetEffect{.check = &assetPosting,
                                .reversalCheck = &assetReversal,
                                .reverse = &reverseDisposal,
                                .discard = &discardAssetDraft};

} // namespace tuvel
