// Fixture of the rights fence (tests/rights.cmake), never compiled: each right below is a fault to be found.

// A right split across adjacent literals, on one line and across lines.
bool adjacent(const Database &db, const QString &user)
{
    return access::can(db, user, QStringLiteral("vat." "view"))
           || access::can(db, user, QStringLiteral("fa."
                                                   "post"));
}

// Literals added to each other.
QString added(const Database &db, const QString &user)
{
    return access::denied(db, user, QStringLiteral("hr.") + QStringLiteral("enter"));
}

// A right the catalogue lacks, asked by its literal.
bool unknown(const Database &db, const QString &user)
{
    return access::can(db, user, QStringLiteral("sales.approve"));
}

// A right built from a module and an operation's tail.
QString built(const QString &module)
{
    return module + QStringLiteral(".delete");
}

// None of these is a fault: a right named in a comment ("bank.post"), its constant, and a view key.
bool notFaults(const Database &db, const QString &user)
{
    /* "inv.post" */
    const bool may = access::can(db, user, rights::BankPost);
    return may && views::builderFor(QStringLiteral("sales.age"));
}
