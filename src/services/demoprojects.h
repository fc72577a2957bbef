#pragma once

// The demo company's cost centres, its fit-out contract and the sharing of administration costs between centres.

#include "core/database.h"

namespace tuvel::demo {

// Written through the services inside the caller's transaction, after the chart and the partners; a refusal
// throws DbError, so that the whole creation rolls back.
void addProjects(const Database &db);

} // namespace tuvel::demo
