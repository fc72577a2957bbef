// Fixture of the rights fence (tests/rights.py), never compiled: rights held where the ask names them only by a
// member, an array, a loop's variable or a list's element; each that the catalogue lacks is a fault to be found.

// A member set in the constructor's list, in parentheses and in braces, asked bare and through this.
class Guard {
public:
    Guard(const Database &db, const QString &user)
        : db(db)
        , right(QStringLiteral("vat.file"))
        , other{QLatin1String("hr.archive")}
    {
    }

    bool may(const QString &user) const { return access::can(db, user, right) && access::can(db, user, this->other); }

private:
    const Database &db;
    QString right;
    QString other;
};

// A static array, asked by its element and walked by a loop.
bool fromArray(const Database &db, const QString &user)
{
    static const QString needed[] = {QStringLiteral("rep.print"), QLatin1String(rights::VatView)};
    for (const QString &each : needed) {
        if (!access::can(db, user, each))
            return false;
    }
    return access::can(db, user, needed[0]);
}

// A loop's variable over a list given in place.
QString fromLoop(const Database &db, const QString &user)
{
    for (const auto &r : {QStringLiteral("nom.merge"), QLatin1String(rights::VatView)}) {
        if (const QString no = access::denied(db, user, r); !no.isEmpty())
            return no;
    }
    return {};
}

// A list's element, by at, first and an index, and a list filled by appending.
bool fromList(const Database &db, const QString &user)
{
    const QStringList wanted = {QStringLiteral("admin.reset"), QStringLiteral("sales.cancel")};
    QStringList more;
    more << QStringLiteral("buy.order");
    more.append(QStringLiteral("inv.move"));
    return access::can(db, user, wanted.at(0)) && access::can(db, user, wanted.first()) && access::can(db, user, more[1])
           && access::can(db, user, more.constLast());
}

// None of these is a fault: the list of the rights held, an ask of a member's member, a right of the catalogue in a
// loop and a title in a list beside the right.
bool notFaults(const Database &db, const QString &user, const Guard &guard)
{
    const QStringList titles = {QStringLiteral("Отчети"), QStringLiteral("ДДС")};
    for (const QString &held : {QLatin1String(rights::FsClose)}) {
        if (!access::can(db, user, held))
            return false;
    }
    return access::can(db, user, guard.right) && !titles.at(0).isEmpty();
}
