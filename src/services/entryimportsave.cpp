// The journal import's saving: the checked documents as drafts in one transaction. The document service records
// each draft; the import adds one record of the whole file.

#include "entryimport.h"

#include "core/audit.h"
#include "core/plural.h"
#include "services/documents.h"
#include "support.h"

namespace tuvel {

EntryImportResult EntryImport::importCsv(const QString &text, bool leva) const
{
    EntryImportResult result;
    const EntryImportRead read = this->read(text, leva);
    if (!read.error.isEmpty()) {
        result.error = read.error;
        return result;
    }
    const OpResult done = transact(db_, [&]() -> OpResult {
        DocumentService documents(db_, user_, PostingAccounts{});
        documents.guard = rights::entry::Ops;
        // A refused save returns before the commit below: this transaction is rolled back whole.
        documents.inCallersTransaction = true;
        for (const EntryImportDocument &d : read.documents) {
            const OpResult r = documents.saveLines(d.input, d.lines, false);
            if (!r.error.isEmpty())
                return fail(QStringLiteral("Ред %1: %2").arg(d.firstLine).arg(r.error));
            result.ids.append(r.id);
            result.entries += qint32(d.lines.size());
        }
        result.documents = qint32(read.documents.size());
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
    if (done.ok())
        return result;
    EntryImportResult refused;
    refused.error = done.error;
    return refused;
}

} // namespace tuvel
