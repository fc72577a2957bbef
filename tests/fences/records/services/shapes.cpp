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
