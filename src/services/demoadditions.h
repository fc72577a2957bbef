#pragma once

// What the demo company carries beside its seed: the accounts its own data use and the data of its declarations.

#include "core/database.h"

namespace tuvel::demo {

// The accounts of the national chart that the demo's data and features use, beside the seed's chart; written
// before the openings, which book last year's result on 122.
void addChartAccounts(const Database &db);
// The insured persons' data, the activity code and the work-in-progress account; after the employees are in.
void addDeclarationData(const Database &db);

} // namespace tuvel::demo
