#include "ui/selectionfacts.h"

#include "core/clonable.h"
#include "core/database.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"

using namespace tuvel;

SelectionFacts selectionFacts(const Database &db, qint64 documentId)
{
    SelectionFacts facts;
    try {
        const DocumentRepository repository(db);
        const std::optional<Document> doc = repository.load(documentId);
        if (!doc)
            return facts;
        facts.exists = true;
        facts.draft = !doc->posted;
        // A credit note of a whole invoice is reversed as any document is; a storno never is.
        facts.canStorno = doc->posted && !doc->isStorno() && !doc->hasStorno;
        facts.canClone = clonable(doc->typeCode, doc->stornoOf, doc->extras.relatedDocId > 0);
        facts.sale = kindHas(doc->kind, &DocumentKind::isSale);
        // An invoice credited whole stays issued, and so does its note; a storno and what it reverses do not.
        const bool stornoed = doc->hasStorno && repository.reversalType(doc->id) == doctype::Storno;
        facts.einvoice = facts.sale && doc->posted && !stornoed && (doc->stornoOf == 0 || doc->isWholeCreditNote());
        facts.purchaseInvoice = doc->typeCode == doctype::PurchaseInvoice
                                || (doc->typeCode == doctype::ReverseCharge && doc->extras.relatedDocId == 0);
        facts.reference = doc->reference();
    } catch (const DbError &) {
        return SelectionFacts();
    }
    return facts;
}
