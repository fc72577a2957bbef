// Fixture of the rights fence (tests/rights.py), never compiled: a service returns the rights its procedures need to
// the tasks of another file (services/handed.cpp) and to the window's jobs (app/jobs.cpp), which ask them; each the
// catalogue lacks is a fault to be found here.

QStringList MonthEndService::rights(int year, int month, bool post) const
{
    QStringList out;
    for (const MonthStep &step : steps(year, month)) {
        QStringList asked;
        if (step.key == QLatin1String("depreciation"))
            asked = {QStringLiteral("fa.pots")};
        else
            asked = post ? QStringList{rights::OpsEnter, rights::OpsPost} : QStringList{rights::OpsEnter};
        for (const QString &right : std::as_const(asked)) {
            if (!out.contains(right))
                out << right;
        }
    }
    return out;
}

