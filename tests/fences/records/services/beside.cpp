// The writes the records fence finds beside transact(...): through transactPlacing, in a Transaction of its own, by
// SQL in no transaction, and a Transaction a class holds; each with its record or without.

namespace {

const QString MarkDone = QStringLiteral("UPDATE reminders SET done = 1 WHERE id = ?");

// Writes inside its caller's transaction, under its caller's record: another function calls it.
void markDone(const Database &db, qint64 id)
{
    db.exec(MarkDone, {id});
}

// A hook named in a table: the document service calls it inside its transaction.
void clearNotes(const Database &db)
{
    db.exec(QStringLiteral("DELETE FROM reminders WHERE text = ''"));
}

const Hooks hooks{.post = &clearNotes};

struct Lock {
    explicit Lock(const Database &db)
        : tx(db, Transaction::Begin::Immediate)
    {
    }
    Transaction tx;
};

} // namespace

OpResult Beside::placedRecorded(RecordedFiles &file) const
{
    return transactPlacing(db, file, [&]() -> OpResult {
        markDone(db, 1);
        writeAudit(db, user, QStringLiteral("Файл"));
        return {};
    });
}

OpResult Beside::placedUnrecorded(RecordedFiles &file) const
{
    return transactPlacing(db, file, [&]() -> OpResult { return {}; });
}

OpResult Beside::ownTransaction() const
{
    try {
        Transaction tx(db, Transaction::Begin::Immediate);
        markDone(db, 2);
        tx.commit();
        return {};
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

OpResult Beside::ownTransactionRecorded() const
{
    Transaction tx(db);
    markDone(db, 3);
    writeAudit(db, user, QStringLiteral("Изпълнено напомняне"));
    tx.commit();
    return {};
}

OpResult Beside::inNoTransaction() const
{
    db.exec(QStringLiteral("INSERT INTO reminders (due_on, text) VALUES (?, ?)"), {QStringLiteral("2026-04-30"), text});
    return {};
}

OpResult Beside::byConstant() const
{
    db.exec(MarkDone, {4});
    return {};
}

// Reads only, and a transaction's options named: no write.
int Beside::count() const
{
    const TransactOptions options{Transaction::Begin::Deferred};
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM reminders WHERE text <> 'DELETE FROM reminders'")).toInt();
}
