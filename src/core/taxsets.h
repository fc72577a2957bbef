#pragma once

// The closed sets of the taxes: the profit tax's adjustments, advance payments and expenses taxed at source, a
// person's annual reliefs, the incomes withheld at source, the supplies under the VAT's one-stop shop, the VAT deals
// the program reads itself, the kinds of a document in the VAT ledgers, who chose an entry's deal and what a deal
// declares in the VIES return.
// Like every closed set's, their codes are defined once, in taxsets.cpp (see core/doctypes.h).

#include <QString>
#include <QStringList>

namespace tuvel {

// The kinds of `tax_adjustments.kind`: a permanent or a temporary difference, a tax loss carried forward, another.
namespace taxadjust {
extern const QString Permanent;
extern const QString Temporary;
extern const QString Loss;
extern const QString Other;

// The kind's title: "Постоянна разлика", …; another's for any other code.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace taxadjust

// The profit tax's advance payments of a year (`tax_advances.kind`): as the net sales of the year two before give
// them, or chosen by the company: none, quarterly, monthly.
namespace taxadvance {
extern const QString Auto;
extern const QString None;
extern const QString Quarterly;
extern const QString Monthly;

// The kind's title: "По приходите от продажби", "Не се правят", "Тримесечни", "Месечни"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace taxadvance

// The expenses taxed at source by profit tax (`tax_expense_accounts.kind`): representative expenses, social expenses
// in kind, expenses in kind for the personal use of assets and staff.
namespace taxexpense {
extern const QString Representative;
extern const QString Social;
extern const QString PersonalUse;

// The kind's title: "Представителни разходи", …; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace taxexpense

// The annual tax reliefs of a person (`tax_reliefs.kind`, personal income tax act, art. 19–22г): voluntary insurance,
// health insurance and life assurance, insurance service at retirement, donations by the recipient's code, children
// and children with disabilities.
namespace taxrelief {
extern const QString Voluntary;
extern const QString Life;
extern const QString Retire;
extern const QString Donation01;
extern const QString Donation02;
extern const QString Donation03;
extern const QString Children;
extern const QString ChildrenDisabled;

// The relief's title: "Лични вноски за доброволно осигуряване (чл. 19)", …; any other text unchanged.
QString title(const QString &kind);
// Every relief, in the order of the annual income report's fields.
const QStringList &all();
} // namespace taxrelief

// The kinds of `withholding.kind`: a dividend or a liquidation share, another income of a foreign person.
namespace withholdkind {
extern const QString Dividend;
extern const QString Other;

// The kind's title: "Дивидент или ликвидационен дял", "Друг доход на чуждестранно лице"; any other text unchanged.
QString title(const QString &kind);
// Every kind, in the order a form offers them.
const QStringList &all();
} // namespace withholdkind

// The supplies of a sale under the one-stop shop (`documents.oss_kind`): a distance sale of goods or a service.
namespace osskind {
extern const QString Goods;
extern const QString Services;

// The supply's title: "Дистанционна продажба на стоки", "Услуга"; any other text unchanged.
QString title(const QString &kind);
// Every supply, in the order a form offers them.
const QStringList &all();
} // namespace osskind

// The VAT deals (`vat_deals.code`) the program chooses or reads itself: a supply at 20 % and at 9 %, the two under
// the cash accounting of VAT, a supply to another member state, an export, a service taxed where the client is, a
// triangular operation, an exempt supply, a supply under the one-stop shop, an acquisition charged by the buyer, a
// received supply charged by the buyer (art. 82 (2)-(6) ЗДДС), a purchase with the right to a tax credit, the same under the cash accounting, one without it, and the year's
// adjustment of a partial credit. The company's own deals are rows beside them.
namespace vatdeal {
extern const QString Standard;
extern const QString Reduced;
extern const QString CashStandard;
extern const QString CashReduced;
extern const QString IntraSupply;
extern const QString Export;
extern const QString ServiceAbroad;
extern const QString Triangular;
// A supply whose place is outside the country and the EU (a service to Northern Ireland among them).
extern const QString Outside;
extern const QString Exempt;
extern const QString Oss;
extern const QString SelfCharged;
extern const QString ReverseCharge;
extern const QString Credit;
extern const QString CashCredit;
extern const QString NoCredit;
extern const QString AnnualCredit;

// Whether the deal is entered only from its own form, which asks what a document's fields do not: OSS, whose sale
// names the member state of consumption. The document form offers no such deal.
bool hasOwnForm(const QString &code);
} // namespace vatdeal

// The kinds of a document in the VAT ledgers (`vat_entries.doc_code`): an invoice, a debit and a credit note, a
// customs declaration, a protocol, the three under the cash accounting of VAT, and its protocols of the tax due and
// of the tax credit, and of the tax due on a supply to a buyer outside the regime and to one in it.
namespace vatdoc {
extern const QString Invoice;
extern const QString DebitNote;
extern const QString CreditNote;
extern const QString Customs;
extern const QString Protocol;
extern const QString CashInvoice;
extern const QString CashDebitNote;
extern const QString CashCreditNote;
extern const QString CashOutput;
extern const QString CashCredit;
extern const QString CashOutputToOther;
extern const QString CashOutputToCash;
} // namespace vatdoc

// Who chose a VAT entry's deal (`vat_entries.source`): the program, by the document's kind and rate, or the user.
namespace vatsource {
extern const QString Auto;
extern const QString User;
} // namespace vatsource

// What a VAT deal declares in the VIES return (`vat_deals.vies`): goods, a triangular operation, services; a deal
// that is declared there by no kind has none.
namespace vieskind {
extern const QString Goods;
extern const QString Triangular;
extern const QString Services;
} // namespace vieskind

} // namespace tuvel
