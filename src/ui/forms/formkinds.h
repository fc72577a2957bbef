#pragma once

// The form kinds, grouped by the records they edit; `Forms` dispatches a key to one of them.

#include "core/access.h"
#include "ui/forms/formkit.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace tuvel::forms {

using Describe = QVariantMap (*)(const Env &env, const QString &arg);
using Submit = QVariantMap (*)(const Env &env, const QString &arg, const QVariantMap &values);
// A kind's own answer whether the user may be shown the form with this argument, asked instead of its `rights`;
// nothing leaves it to them.
using Allow = std::optional<bool> (*)(const Env &env, const QString &arg);
// The one right the submission of the form with this argument asks (a trade document's side); empty: none.
using SubmitRight = QString (*)(const Env &env, const QString &arg);

// One form kind: its description and its submission (either may be missing) and the rights of which the user needs
// one to be shown the form, those of the view it belongs to (`rights::` of core/access.h); none: open to everyone.
// `submits` is the one right its submission always asks (empty: none, or one that depends on what it saves), or
// `submitsBy` gives it by the argument: a user without it is refused before the form opens. `allows`, when given,
// decides before the rights do.
struct Kind {
    QString name;
    Describe describe = nullptr;
    Submit submit = nullptr;
    QStringList rights = {};
    QString submits = {};
    Allow allows = nullptr;
    SubmitRight submitsBy = nullptr;
};

// The form kinds of one domain, declared in its forms file (`vatForms()` in vatforms.cpp) and listed in the form
// table (`domainForms()`, ui/forms/forms.cpp); `domain` is the name of the domain's descriptor in the views layer
// (`views::Domain`, views/domains.h), checked by tst_forms. A domain may have several forms files.
struct DomainForms {
    const char *domain;
    QList<Kind> kinds;
};

// Company, sign-in, users, roles, policies, accessibility and columns.
DomainForms accessForms();
// Company objects, units, number ranges and series.
DomainForms nomenclatureForms();
// Accounts, the account map, dimensions, opening balances and posting rules.
DomainForms ledgerForms();
// Partners, payment terms and the credit block.
DomainForms partnerForms();
// Legal parameters, the backup schedule, sealed archives and personal data.
DomainForms protectionForms();
// The deal of a document's VAT entry.
DomainForms vatForms();
// Fixed assets, the events of their life and asset stocktakes.
DomainForms assetForms();
// Stock items, their warehouse data and warehouses.
DomainForms stockForms();
// Stock receipts, issues, transfers, stocktakes, reservations, write-downs and delivery costs.
DomainForms stockMoveForms();
// Recipes with their materials and costs, and the start, issues, costs and output of production orders.
DomainForms productionForms();
// Currencies, exchange rates, the difference accounts, the second report currency, currency payments, revaluation.
DomainForms currencyForms();
// The cash-accounting regime, the partial-credit coefficient and its annual adjustment, OSS sales and rates, and the
// customs declaration.
DomainForms vatRegimeForms();
// Approval of payment orders, the impairment and write-off of an open item, and late interest.
DomainForms salesForms();
// Bank accounts, cash registers and card accounts, the cash controls, card settlements and budget payments.
DomainForms bankForms();
// Corporate taxes: adjustments, accruals, advance payments, tax on expenses and tax withheld at source.
DomainForms taxForms();
// The mapping of accounts to the lines of the financial statements.
DomainForms statementForms();
// The employee card and file, termination figures, the salary annex, an absence and the leave provision.
DomainForms payrollStaffForms();
// A pay entry, a pay element, an insurance profile and the TZPB rate.
DomainForms payrollForms();
// The contribution split by fund and the basis code of a salary annex, for the payroll declarations.
DomainForms declarationSplitForms();
// Price lists and their prices; the delivery, invoice and advance invoice of a trade document.
DomainForms tradeForms();
// The credit or debit note with chosen lines to a posted sales invoice; a supplier's note to a purchase invoice.
DomainForms noteForms();
// Loan contracts, their drawdown, instalments and rate changes; deferrals and accruals.
DomainForms loanForms();
// Projects and contracts, a project's budget line, revenue by completion, and cost allocation rules.
DomainForms projectForms();
// Document templates: a draft from a template and the template's settings.
DomainForms templateForms();
// A tax relief a person declared for the year, and the annual equalisation of the income tax.
DomainForms annualTaxForms();
// An employee's declaration data, the declaration settings, the salary payment day and the sick note of an absence.
DomainForms declarationForms();
// The company data of the SAF-T file, the agency account of an account, a unit's code and a related party.
DomainForms saftForms();

// A scheduled task, the bank-statement folder, a document rule and a reminder.
DomainForms assistantForms();
// A correction of a past period.
DomainForms correctionForms();
// One attached file's details and links, the keeping-period categories and the watched import folder.
DomainForms attachmentForms();
// The outgoing-mail settings, a document by mail, report mailing schedules and payslips by mail.
DomainForms mailForms();

// The user's own turnover reports and their deletion.
DomainForms analysisForms();
// The form table: the forms of every domain, one line each.
const QList<DomainForms> &domainForms();
// The name of every kind of the form table, in its order; a name twice is a fault.
QStringList kindNames();
// The kinds of the form table, in its order.
QList<Kind> allKinds();

} // namespace tuvel::forms
