// The journal import's saving: the checked documents as drafts in one transaction, all or none. Everything the
// write needs (the drafts, their lines, the texts of their records) is made and staged on the import's connection
// before the transaction, which checks again what decides the write (the right, the months, the types, the
// accounts and the partners, against the erasures as they then stand) and writes the staged drafts in a few
// statements: beside it, a write of the window waits a moment and is not refused. Each draft has its record, as
// when saved alone, and the import one record of the whole file.

#include "entryimport.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/documentrepository.h"
#include "core/periods.h"
#include "core/plural.h"
#include "services/chart.h"
#include "services/gdpr.h"
#include "linepartners.h"
#include "support.h"

#include <QHash>

namespace tuvel {

namespace {

// The first line of the table that uses `key`, kept.
template <typename Key>
void keepFirst(QHash<Key, qint32> &firstLines, const Key &key, qint32 line)
{
    if (firstLines.constFind(key) == firstLines.cend())
        firstLines.insert(key, line);
}

} // namespace

EntryImportResult EntryImport::importCsv(const QString &text, bool leva) const
{
    return save(read(text, leva), leva);
}

EntryImportResult EntryImport::save(const EntryImportRead &read, bool leva) const
{
    EntryImportResult result;
    if (!read.error.isEmpty()) {
        result.error = read.error;
        return result;
    }

    // The drafts as the document service writes a draft of journal lines, each with its record.
    const DocumentRepository repository(db_);
    QList<Document> drafts;
    drafts.reserve(read.documents.size());
    QStringList records;
    records.reserve(read.documents.size());
    // The types, months and accounts the drafts use, each with the first line of the table that uses it.
    QHash<QString, qint32> types;
    QHash<QDate, qint32> months;
    QHash<QString, qint32> accounts;
    QHash<QString, DocKind> kinds;
    QHash<QString, QString> recordOf; // the text of a draft's record by the draft's reference
    try {
        for (const EntryImportDocument &d : read.documents) {
            keepFirst(types, d.input.typeCode, d.firstLine);
            keepFirst(months, QDate(d.input.date.year(), d.input.date.month(), 1), d.firstLine);
            for (const EntryLine &line : d.lines) {
                keepFirst(accounts, line.debit, d.firstLine);
                keepFirst(accounts, line.credit, d.firstLine);
            }
            auto kind = kinds.constFind(d.input.typeCode);
            if (kind == kinds.cend()) {
                const std::optional<DocType> type = repository.docType(d.input.typeCode);
                // A type the table places no kind of is refused when the draft is written.
                kind = kinds.insert(d.input.typeCode, storedDocKind(type ? type->kind : QString()));
            }
            Document doc;
            doc.typeCode = d.input.typeCode;
            doc.kind = *kind;
            doc.date = d.input.date;
            doc.partnerId = d.input.partnerId;
            doc.partnerName = d.input.partnerLabel;
            doc.basis = d.input.basis.trimmed();
            doc.lines = d.lines;
            // The drafts have no numbers, so few references: the text of the record made once for each.
            auto record = recordOf.constFind(doc.reference());
            if (record == recordOf.cend())
                record = recordOf.insert(doc.reference(), QStringLiteral("Записана чернова %1").arg(doc.reference()));
            records.append(*record);
            drafts.append(std::move(doc));
            result.entries += qint32(d.lines.size());
        }
        repository.stageLineDrafts(drafts, records);
    } catch (const DbError &e) {
        result.error = e.message;
        return result;
    }
    result.documents = qint32(read.documents.size());

    const OpResult done = transact(db_, [&]() -> OpResult {
        // What read() found may have changed since: the right, a month closed, a type, an account or a partner.
        if (const QString denial = access::denied(db_, user_, rights::OpsEnter); !denial.isEmpty())
            return fail(denial);
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            const std::optional<DocType> type = repository.docType(it.key());
            if (!type || !type->isAuto())
                return fail(QStringLiteral("Ред %1: непознат вид документ „%2“.").arg(it.value()).arg(it.key()));
        }
        const PeriodService periods(db_, user_);
        for (auto it = months.cbegin(); it != months.cend(); ++it) {
            if (const QString refusal = periods.writeRefusal(it.key()); !refusal.isEmpty())
                return fail(QStringLiteral("Ред %1: %2").arg(it.value()).arg(refusal));
        }
        for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
            if (!accountExists(db_, it.key(), AccountScope::Postable))
                return fail(QStringLiteral("Ред %1: няма активна аналитична сметка %2.").arg(it.value()).arg(it.key()));
        }
        // A partner erased since the reading is refused as the reading refuses it, her card or not.
        LinePartners partners(db_);
        for (const EntryImportPartner &p : read.partners) {
            QString refusal;
            if (partners.find(p.text, &refusal) == 0)
                return fail(QStringLiteral("Ред %1: %2").arg(p.line).arg(refusal));
            if (!erasedRefusal(db_, PersonTable::Partners, p.id).isEmpty())
                return fail(QStringLiteral("Ред %1: %2").arg(p.line).arg(LinePartners::ErasedRefusal));
        }
        // The texts again only when a partner was erased, or a live card's name changed, since the reading: holding
        // them against the names takes long.
        if (erasedNamesStamp(db_) != read.erasures) {
            ErasedNames erasedNames(db_);
            for (const EntryImportText &t : read.texts) {
                if (erasedNames.namedIn(t.text))
                    return fail(QStringLiteral("Ред %1: %2").arg(t.line).arg(erasedNamed(t.note)));
            }
        }
        qsizetype failed = -1;
        try {
            result.ids = repository.writeStagedDrafts(user_, &failed);
        } catch (const DbError &e) {
            if (failed < 0)
                throw;
            return fail(QStringLiteral("Ред %1: %2").arg(read.documents.at(failed).firstLine).arg(e.message));
        }
        writeAudit(db_, user_,
                   QStringLiteral("%1 %2 (%3) като %4%5")
                       .arg(nounFor(result.documents, QStringLiteral("Импортиран"), QStringLiteral("Импортирани")),
                            countOf(result.documents, QStringLiteral("документ"), QStringLiteral("документа")),
                            countOf(result.entries, QStringLiteral("статия"), QStringLiteral("статии")),
                            nounFor(result.documents, QStringLiteral("чернова"), QStringLiteral("чернови")),
                            leva ? QStringLiteral(", суми от лева по 1,95583") : QString()),
                   QStringLiteral("document"), 0);
        return OpResult{};
    });
    try {
        repository.clearStagedDrafts();
    } catch (const DbError &) {
        // The connection's temporary tables go with it.
    }
    if (done.ok())
        return result;
    EntryImportResult refused;
    refused.error = done.error;
    return refused;
}

} // namespace tuvel
