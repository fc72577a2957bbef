#include "views/actions.h"

#include "core/access.h"
#include "core/database.h"
#include "views/domains.h"

namespace tuvel::views {

const QList<Verb> &verbTable()
{
    // The verbs of every domain, in the order of the domains table. No verb takes the keys of another (a verb
    // before every shorter verb its keys begin with, "delete:role:" before "delete:"): tst_actions holds it.
    static const QList<Verb> table = [] {
        QList<Verb> all;
        for (const Domain &domain : domains()) {
            for (const Verb &verb : domain.verbs)
                all.append(verb);
        }
        return all;
    }();
    return table;
}

QString runAction(const Context &context, const QString &key, bool *ok)
{
    const QList<Verb> &table = verbTable();
    return runAction(Verbs(table.constData(), size_t(table.size())), context, key, ok);
}

QString runAction(Verbs verbs, const Context &context, const QString &key, bool *ok)
{
    *ok = false;
    for (const Verb &verb : verbs) {
        if (!verb.matches(key))
            continue;
        if (!verb.run)
            break;
        try {
            if (verb.right) {
                const QString refusal = access::denied(context.db, context.user, QString::fromLatin1(verb.right));
                if (!refusal.isEmpty())
                    return refusal;
            }
            return verb.run(context, key, ok);
        } catch (const DbError &e) {
            // A failed read after the operation (or a storage failure) is told like a refusal.
            *ok = false;
            return e.message;
        }
    }
    return QStringLiteral("Непознато действие.");
}

} // namespace tuvel::views
