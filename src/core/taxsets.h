#pragma once

// The closed sets of the taxes: the profit tax's adjustments, advance payments and expenses taxed at source, a
// person's annual reliefs, the incomes withheld at source, the supplies under the VAT's one-stop shop, what a VAT
// deal declares in the VIES return.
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

// What a VAT deal declares in the VIES return (`vat_deals.vies`): goods, a triangular operation, services; a deal
// that is declared there by no kind has none.
namespace vieskind {
extern const QString Goods;
extern const QString Triangular;
extern const QString Services;
} // namespace vieskind

} // namespace tuvel
