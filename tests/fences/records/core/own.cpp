// A core operation in a Transaction of its own, with its record and without.

OpResult Periods::close(int month) const
{
    Transaction tx(db_, Transaction::Begin::Immediate);
    db_.exec(QStringLiteral("UPDATE periods SET status = 'closed' WHERE month = ?"), {month});
    writeAudit(db_, user_, QStringLiteral("Приключен период"));
    tx.commit();
    return {};
}

OpResult Periods::reopen(int month) const
{
    Transaction tx(db_, Transaction::Begin::Immediate);
    db_.exec(QStringLiteral("UPDATE periods SET status = 'open' WHERE month = ?"), {month});
    tx.commit();
    return {};
}

// Writes inside its caller's transaction: core's SQL outside a Transaction of its own is not asked.
void Periods::ensure(int year) const
{
    db_.exec(QStringLiteral("INSERT OR IGNORE INTO periods (year, month) VALUES (?, 1)"), {year});
}
