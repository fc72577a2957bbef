// The shapes the records fence reads: operations that write in a transaction, with their record or without.

namespace {

// Writes the record of the operation that calls it.
OpResult record(const Database &db)
{
    writeAudit(db, User, QStringLiteral("Запис"));
    return {};
}

struct Writer {
    OpResult put(const Database &db) const
    {
        writeAudit(db, User, QStringLiteral("Запис"));
        return {};
    }
};

} // namespace

Shapes::Shapes(const Database &db, const QString &user) : db(db), user{user}
{
}

OpResult Shapes::recorded() const
{
    return transact(db, [&]() -> OpResult {
        db.exec(QStringLiteral("DELETE FROM reminders"));
        writeAudit(db, user, QStringLiteral("Изтрити напомняния"));
        return {};
    });
}

OpResult Shapes::recordedByHelper(qint64 id,
                                  bool post) const
{
    return transact(db, [&]() -> OpResult { return record(db); });
}

OpResult Shapes::recordedByMember() const
{
    return transact(db, [&]() -> OpResult { return Writer{}.put(db); });
}

OpResult Shapes::exempt() const
{
    return transact(db, [&]() -> OpResult { return {}; });
}

OpResult Shapes::unrecorded() const
{
    return transact(db, [&]() -> OpResult {
        db.exec(QStringLiteral("DELETE FROM reminders"));
        // writeAudit(db, user, QStringLiteral("a comment is no record"));
        return {};
    });
}

template <typename Write>
OpResult unrecordedTemplate(const Database &db, Write write)
{
    /* writeAudit(db, user, QStringLiteral("nor is this")); */
    return transact(db, write);
}

OpResult Shapes::unrecordedLiteral() const
{
    return transact(db, [&]() -> OpResult { return fail(QStringLiteral("writeAudit(db) is no call")); });
}

OpResult Shapes::notRecording() const
{
    return {};
}

// A recorder is told by its class: Tasks::mark and Templates::use record, a mark( or use( of another kind does not.
struct Tasks {
    OpResult mark(const Database &db, int step) const
    {
        writeAudit(db, User, QStringLiteral("Отбелязана задача"));
        return {};
    }
};

OpResult Templates::use(qint64 id) const
{
    writeAudit(db_, user_, QStringLiteral("Използван образец"));
    return {};
}

OpResult Shapes::markedElsewhere(Checklist &checklist) const
{
    return transact(db, [&]() -> OpResult {
        db.exec(QStringLiteral("DELETE FROM reminders"));
        checklist.mark(3);
        return {};
    });
}

OpResult Shapes::usedElsewhere() const
{
    Cache cache(db);
    return transact(db, [&]() -> OpResult {
        cache.use();
        return {};
    });
}

OpResult Shapes::markedByTasks(const Tasks &given) const
{
    return transact(db, [&]() -> OpResult {
        Tasks tasks;
        const auto other = Tasks();
        return Tasks{}.mark(db, 1).ok && tasks.mark(db, 2).ok && other.mark(db, 3).ok ? given.mark(db, 4) : OpResult{};
    });
}

OpResult Templates::runDue() const
{
    return transact(db_, [&]() -> OpResult { return use(7); });
}

OpResult Shapes::usedByClass() const
{
    return transact(db, [&]() -> OpResult { return Templates::use(8); });
}
