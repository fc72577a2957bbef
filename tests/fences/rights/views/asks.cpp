// Fixture of the rights fence (tests/rights.py), never compiled: each right below is a fault to be found.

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

// Rights built with .arg: an operation's tail, a module's head, and both pieces.
QString withArg(const Database &db, const QString &user, const QString &module, const QString &op)
{
    if (access::can(db, user, QStringLiteral("vat.%1").arg(op)))
        return QStringLiteral("%1.view").arg(module);
    return access::denied(db, user, QStringLiteral("%1.%2").arg(module, op));
}

// Rights held in a variable: a local, a constant of the file, one given with braces, and one built.
const QString Wanted = QStringLiteral("inv.count");

bool held(const Database &db, const QString &user, const QString &module)
{
    const QString right = QStringLiteral("sales.export");
    const QString asked{QLatin1String("buy.sign")};
    const QString made = module + QLatin1Char('.') + QStringLiteral("enter").toLower();
    return access::can(db, user, right) && !access::denied(db, user, Wanted).isEmpty() && access::can(db, user, asked)
           && access::firstNotHeld(db, user, {made}).isEmpty();
}

// A right in a raw string, and one after a literal holding " //", which starts no comment there.
bool rawAndSlashes(const Database &db, const QString &user)
{
    return access::can(db, user, QString::fromUtf8(R"(ops.close)"))
           || (noted(QStringLiteral("asked //")) && access::can(db, user, QStringLiteral("hr.sign")));
}

// None of these is a fault: a right named in a comment ("bank.post"), its constant, and a view key.
bool notFaults(const Database &db, const QString &user)
{
    /* "inv.post" */
    const bool may = access::can(db, user, rights::BankPost);
    return may && views::builderFor(QStringLiteral("sales.age"));
}
