#pragma once

// The form kinds, grouped by the records they edit; `Forms` dispatches a key to one of them.

#include "core/access.h"
#include "ui/formkit.h"

#include <QList>
#include <QStringList>

namespace tuvel::forms {

using Describe = QVariantMap (*)(const Env &env, const QString &arg);
using Submit = QVariantMap (*)(const Env &env, const QString &arg, const QVariantMap &values);

// One form kind: its description and its submission (either may be missing) and the rights of which the user needs
// one to be shown the form, those of the view it belongs to (`rights::` of core/access.h); none: open to everyone.
struct Kind {
    QString name;
    Describe describe = nullptr;
    Submit submit = nullptr;
    QStringList rights = {};
};

// Company, sign-in, users, roles, policies, accessibility and columns.
QList<Kind> accessKinds();
// Company objects, units, number ranges and series.
QList<Kind> nomenclatureKinds();
// Accounts, the account map, dimensions, opening balances and posting rules.
QList<Kind> ledgerKinds();
// Partners, payment terms and the credit block.
QList<Kind> partnerKinds();
// Legal parameters, the backup schedule, sealed archives and personal data.
QList<Kind> protectionKinds();
// The deal of a document's VAT entry.
QList<Kind> vatKinds();
// Fixed assets, the events of their life and asset stocktakes.
QList<Kind> assetKinds();
// Stock items, their warehouse data and warehouses.
QList<Kind> stockKinds();
// Stock receipts, issues, transfers, stocktakes, reservations, write-downs and delivery costs.
QList<Kind> stockMoveKinds();
// Recipes with their materials and costs, and the start, issues, costs and output of production orders.
QList<Kind> productionKinds();
// Currencies, exchange rates, the difference accounts, the second report currency, currency payments, revaluation.
QList<Kind> currencyKinds();
// The cash-accounting regime, the partial-credit coefficient and its annual adjustment, OSS sales and rates, and the
// customs declaration.
QList<Kind> vatRegimeKinds();
// Approval of payment orders, the impairment and write-off of an open item, and late interest.
QList<Kind> receivableKinds();
// Bank accounts, cash registers and card accounts, the cash controls, card settlements and budget payments.
QList<Kind> bankKinds();
// Corporate taxes: adjustments, accruals, advance payments, tax on expenses and tax withheld at source.
QList<Kind> taxKinds();
// The mapping of accounts to the lines of the financial statements.
QList<Kind> statementKinds();
// The employee card and file, termination figures, the salary annex, an absence and the leave provision.
QList<Kind> personnelKinds();
// A pay entry, a pay element, an insurance profile and the TZPB rate.
QList<Kind> payrollKinds();
// The contribution split by fund and the basis code of a salary annex, for the payroll declarations.
QList<Kind> declarationSplitKinds();
// Price lists and their prices; the delivery, invoice and advance invoice of a trade document.
QList<Kind> tradeKinds();
// The credit or debit note with chosen lines to a posted sales invoice.
QList<Kind> noteKinds();
// Loan contracts, their drawdown, instalments and rate changes; deferrals and accruals.
QList<Kind> loanKinds();
// Projects and contracts, a project's budget line, revenue by completion, and cost allocation rules.
QList<Kind> projectKinds();
// Document templates: a draft from a template and the template's settings.
QList<Kind> templateKinds();
// A tax relief a person declared for the year, and the annual equalisation of the income tax.
QList<Kind> annualTaxKinds();
// An employee's declaration data, the declaration settings, the salary payment day and the sick note of an absence.
QList<Kind> declarationKinds();
// The company data of the SAF-T file, the agency account of an account, a unit's code and a related party.
QList<Kind> saftKinds();

// A scheduled task, the bank-statement folder, a document rule and a reminder.
QList<Kind> assistantKinds();
// A correction of a past period.
QList<Kind> correctionKinds();
// One attached file's details and links, the keeping-period categories and the watched import folder.
QList<Kind> attachmentKinds();
// The outgoing-mail settings, a document by mail, report mailing schedules and payslips by mail.
QList<Kind> mailKinds();

// The user's own turnover reports and their deletion.
QList<Kind> analysisKinds();
// The name of every kind of the lists above, in the order of the form table; a name twice is a fault.
QStringList kindNames();
// The kinds of the lists above, in the order of the form table.
QList<Kind> allKinds();

} // namespace tuvel::forms
