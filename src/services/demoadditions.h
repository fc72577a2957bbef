#pragma once

// What the demo company carries beside its seed: the accounts its own data use and the data of its declarations.

#include "core/database.h"

namespace tuvel::demo {

// The accounts of the national chart that the demo's data and features use, beside the seed's chart; written
// before the openings, which book last year's result on 122.
void addChartAccounts(const Database &db);
// The insured persons' data, the activity code and the work-in-progress account; after the employees are in.
void addDeclarationData(const Database &db);

// The rest, after the seed, its audit record and its VAT entries, inside the creation's transaction; every
// refusal is a DbError.
// Prices of the goods, the two services, a quote and a purchase order with its delivery, a price list, the
// second customer's payment term and credit limit, and the year's profit-tax advances.
void addTrade(const Database &db);
// The product with its recipe, the goods' group and barcode, and the place, custodian and group of the assets.
void addProduction(const Database &db);
// The SAF-T account mapping and address, the second book with its adjustments, and a salary agreement.
void addBooksAndSaft(const Database &db);

} // namespace tuvel::demo
