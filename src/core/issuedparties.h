#pragma once

// SQL of a document's partner as the document was issued, for a query over documents `d` that joins the partner's
// card as `p` (LEFT JOIN partners p ON p.id = d.partner_id) and then `join()`: each column is the one the
// document's kept parties hold, else, for a draft or a document posted before they were kept, the card's as it
// is now.

#include <QString>

namespace tuvel::issuedparty {

// The kept parties of `d` as `dp`.
QString join();
// The partner's name; without a card, the name the document carries.
QString name();
// Another column the card and the kept parties share ("eik", "vat_number", "address", "city", "country",
// "email"); the empty text where neither has one.
QString column(const char *card);

} // namespace tuvel::issuedparty
