// Fixture of the rights fence (tests/rights.py), never compiled: rights kept as char arrays, in a table's field or
// handed to a wrapper of the file, asked bare or through QLatin1String; each that the catalogue lacks is a fault.

namespace {

struct ExportRight {
    const char *kind; // the key before its first colon
    const char *right; // null: the export needs none
};

// A table's field, read by a loop of a function of the file whose answer is asked.
const ExportRight exportRights[] = {
    {"nap", rights::VatView},
    {"cert", "hr.veiw"},
    {"templates", nullptr},
};

struct Need {
    QString title;
    QString right;
    bool (*check)(const QString &);
    int weight = 0;
};

// Rows built with their type and with designated fields, asked bare.
const QList<Need> needs = {
    Need{QStringLiteral("Отчет"), QStringLiteral("rep.nosuch")},
    {.title = QStringLiteral("Склад"), .right = QStringLiteral("inv.nosuch")},
};

} // namespace

std::optional<QString> commandRight(const QString &what)
{
    const QString kind = what.section(QLatin1Char(':'), 0, 0);
    for (const ExportRight &e : exportRights) {
        if (kind == QLatin1String(e.kind))
            return e.right ? QString(QLatin1String(e.right)) : QString();
    }
    return std::nullopt;
}

QString exportRefusal(const Database &db, const QString &user, const QString &what)
{
    const std::optional<QString> right = commandRight(what);
    return right->isEmpty() ? QString() : access::denied(db, user, *right);
}

// A wrapper of the file: its parameter, walked by an algorithm's lambda, is followed to what its calls hand it.
QString mayNotSend(const Env &env, std::initializer_list<const char *> rights)
{
    const bool allowed = std::any_of(rights.begin(), rights.end(), [&](const char *r) {
        return access::can(env.db, env.user, QLatin1String(r));
    });
    return allowed ? QString() : QStringLiteral("Нямате право да изпращате това по пощата.");
}

QString send(const Env &env)
{
    return mayNotSend(env, {"rep.veiw"}) + mayNotSend(env, {rights::RepView});
}

// A wrapper's parameter, asked through QLatin1String.
bool may(const Database &db, const QString &user, const char *right)
{
    return access::can(db, user, QLatin1String(right));
}

// Char arrays and pointers, asked bare, through QLatin1String or QString::fromLatin1, by an element, and a table's
// rows by their field.
bool kept(const Database &db, const QString &user)
{
    const char *w = "vat.nosuch";
    static const char *const wanted[] = {"buy.nosuch"};
    const char held[] = "fa.nosuch";
    const char *latin = "ops.nosuch";
    bool all = access::can(db, user, QLatin1String(w)) && access::can(db, user, QLatin1String(wanted[0]))
               && access::can(db, user, QLatin1String(held)) && access::can(db, user, QString::fromLatin1(latin))
               && may(db, user, "sales.nosuch");
    for (const Need &n : needs)
        all = all && access::can(db, user, n.right);
    return all;
}

// None of these is a fault: a table's other field and a row's title, a choice's condition, a wrapper handed a
// constant, and a call of another function of the same name.
bool notFaults(const Database &db, const QString &user, const QString &kind)
{
    const QString storno = QStringLiteral("storno");
    return may(db, user, rights::VatView) && other::may(QStringLiteral("plain text"))
           && access::can(db, user, kind == storno ? QLatin1String(rights::OpsPost) : QLatin1String(rights::OpsView))
           && !needs.first().title.isEmpty();
}
