#pragma once

// The views of the payroll declarations: the month's checklist of declarations and payments, Declaration 1 before
// its file is made, and the sick and maternity leaves for the social-security institute.

#include "core/money.h"
#include "services/declarations.h"
#include "views/domain.h"

#include <optional>

namespace tuvel::views {

Table declarationsView(const Context &ctx);
Table form1View(const Context &ctx);
Table benefitsView(const Context &ctx);

// The declaration domain: its view groups and verbs, listed in views/domains.cpp.
Domain declarationDomain();

namespace decl {

// The context's month as "2026-3", the month without a leading zero.
QString ym(const Context &ctx);
// "20 %"; empty for 0.
QString pct(Decimal value);
// "Създаден на …" (ok) when the file was made, else the text (muted).
Cell madeOr(const std::optional<DeclarationLogEntry> &made, const QString &otherwise);

} // namespace decl

} // namespace tuvel::views
