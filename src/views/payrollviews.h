#pragma once

// The views of the payroll and personnel tab: staff, the month's payroll, insured kinds, absences, timesheet,
// leave balances, the employee file, the payslip and the pay entries.

#include "views/domain.h"

namespace tuvel::views {

Table staff(const Context &ctx);
Table payrollView(const Context &ctx);
Table insuranceProfilesView(const Context &ctx);
Table absencesView(const Context &ctx);
Table timesheetView(const Context &ctx);
Table leaveView(const Context &ctx);
Table employeeFileView(const Context &ctx);
Table payslipView(const Context &ctx);
Table payEntriesView(const Context &ctx);

// The payroll domain: its view groups and verbs, listed in views/domains.cpp.
Domain payrollDomain();

} // namespace tuvel::views
