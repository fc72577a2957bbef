// Fixture of the rights fence (tests/rights.py), never compiled: services that ask a right another file hands them
// or that hand their rights to another file; each right the catalogue lacks is a fault to be found where it is
// written, here or in the file that hands it (ui/handing.cpp, app/jobs.cpp, services/monthly.cpp).

// A service that asks the right it is handed, within its transaction.
OpResult ScheduleService::save(const ReportSchedule &schedule, const QString &reportRight) const
{
    return transact(db_, [&]() -> OpResult {
        QString denial = access::denied(db_, user_, rights::RepView);
        if (denial.isEmpty())
            denial = access::denied(db_, user_, reportRight);
        return denial.isEmpty() ? OpResult{schedule.id, {}} : fail(denial);
    });
}

// The rights of the planned tasks: the month's procedures' as their service returns them.
QStringList TaskService::rightsOf(const QString &key, const QDate &date) const
{
    if (key == QLatin1String("statements"))
        return {QStringLiteral("bank.entre")};
    if (key == QLatin1String("monthly"))
        return MonthEndService(db_, user_).rights(date.year(), date.month(), false);
    return {};
}

QString TaskService::refusal(const QString &key, const QDate &date) const
{
    for (const QString &right : rightsOf(key, date)) {
        if (const QString denial = access::denied(db_, user_, right); !denial.isEmpty())
            return denial;
    }
    return {};
}

// Rows of rights that a document service is guarded by: one right for every operation, a row given its three, and
// a row of the file's own.
inline constexpr rights::EntryRights Own{rights::InvEnter, "inv.remove", rights::InvPost};

OpResult ProfitTaxService::book(int year) const
{
    DocumentService service(db_, user_, PostingAccounts{});
    service.guard = rights::EntryRights::only("fs.clsoe");
    if (year > 2030)
        service.guard = rights::EntryRights{rights::FaEnter, rights::FaDelete, QStringLiteral("fa.postt")};
    return service.saveLines(year);
}

// None of these is a fault: a service's own rights, the rows of the catalogue and a method of another class of the
// same name handed a text.
OpResult ClosingService::close(int year) const
{
    DocumentService documents(db_, user_, PostingAccounts{});
    documents.guard = rights::EntryRights::only(rights::FsClose);
    const PartnerNotes notes(db_);
    notes.save(year, QStringLiteral("приключена година"));
    return documents.guard == rights::entry::Fa ? OpResult{} : fail(QStringLiteral("ops.nothing"));
}
