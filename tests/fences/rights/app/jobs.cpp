// Fixture of the rights fence (tests/rights.py), never compiled: the window asks the rights a service of another
// file returns (services/handed.cpp), where a misspelt one is a fault.

int AppController::runDueTasks(const QDateTime &now)
{
    const tuvel::TaskService tasks(*database(), userName_);
    int run = 0;
    for (const tuvel::Task &task : tasks.due(now)) {
        const QStringList asked = tasks.rightsOf(task.key, now.date());
        if (std::any_of(asked.cbegin(), asked.cend(),
                        [&](const QString &right) { return !tuvel::access::can(*database(), userName_, right); }))
            continue;
        ++run;
    }
    return run;
}
