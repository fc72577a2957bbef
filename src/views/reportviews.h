#pragma once

// The ledger views of the reports tab: the trial balance, the account and partner cards, the partner balances,
// the chess board, the chronological journal and the turnovers by analytic feature.

#include "core/money.h"
#include "services/reportrange.h"
#include "views/domain.h"
#include "views/viewrows.h"

#include <QList>
#include <QString>

namespace tuvel {
struct LedgerCard;
}

namespace tuvel::views {

// The report domain: its view groups and verbs, listed in views/domains.cpp.
// The views of the "rep" group ("rep.tb", "rep.gl:411").
Domain reportDomain();
// The builder of a "rep" view name ("gl" of "rep.gl:411"); empty for a name it does not know.
Builder reportBuilder(const QString &name);

// The range a report view shows: the context's start (else the current period's first day) to its end.
ReportRange reportRange(const Context &ctx);
// Money text, empty for zero.
QString amountText(Money amount);
// The eight columns of a ledger card.
QList<Column> ledgerColumns();
// A "section" row: the title, then empty cells up to `cellCount`.
Row sectionRow(const QString &title, int cellCount);
// Opening debit and credit, turnovers, closing debit and credit: each empty when zero.
QList<Cell> amountCells(Money opening, Money debit, Money credit, const QString &style);
// Appends the card's opening row, its lines and its totals row.
void addCard(Table &table, const LedgerCard &card, bool showPartner);

Table trialBalance(const Context &ctx);
Table generalLedger(const Context &ctx);
// A partner's cards ("rep.pc:17"), or the balances of all partners without a partner id.
Table partnerCard(const Context &ctx);
Table chessBoard(const Context &ctx);
Table chronological(const Context &ctx);
// "rep.an:item": the parameter is the feature key, "partner" when empty.
Table featureTurnovers(const Context &ctx);

} // namespace tuvel::views
