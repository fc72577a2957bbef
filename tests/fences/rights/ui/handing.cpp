// Fixture of the rights fence (tests/rights.py), never compiled: a form hands a service the right to ask
// (services/handed.cpp asks it); each right the catalogue lacks is a fault to be found here.

QVariantMap repschedSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const ScheduleService schedules(env.db, env.user);
    ReportSchedule s;
    s.viewKey = text(values, QStringLiteral("view"));
    if (arg == QLatin1String("now"))
        return done(env, ScheduleService(env.db, env.user).save(s, QStringLiteral("rep.shedule")), arg);
    return done(env, schedules.save(s, QStringLiteral("rep.veiw")), arg);
}

// None of these is a fault: the right of the report's view, and the save of another class handed a text.
QVariantMap notesSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const ScheduleService schedules(env.db, env.user);
    const PartnerNotes notes(env.db);
    notes.save(1, QStringLiteral("rep.note"));
    return done(env, schedules.save(ReportSchedule{}, views::exportRight(text(values, QStringLiteral("view")))), arg);
}
