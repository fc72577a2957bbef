#pragma once

// Small helpers shared by the service source files.

#include "core/access.h"
#include "core/database.h"
#include "core/wholefile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <utility>

namespace tuvel {

// A failed result with the given message; never throws.
inline OpResult fail(const QString &message)
{
    return OpResult{0, message};
}

// What a write may say besides its body.
struct TransactOptions {
    // Immediate: the write lock is taken at once, so that what the write reads and checks stays current until it
    // ends, and a write that first reads cannot find the file changed under it when it starts writing.
    Transaction::Begin begin = Transaction::Begin::Immediate;
    // The refusal of an amount out of range (the money types throw std::overflow_error); empty: not caught.
    QString tooLarge = {};
};

// One write of a service: `write` runs inside one transaction (immediate unless the options say otherwise), which
// is committed when it answers success and rolled back otherwise; a DbError thrown on the way becomes the refusal
// with its message.
template <typename Write>
OpResult transact(const Database &db, Write &&write, const TransactOptions &options = {})
{
    try {
        Transaction tx(db, options.begin);
        OpResult result = std::forward<Write>(write)();
        if (result.ok())
            tx.commit();
        return result;
    } catch (const DbError &e) {
        return fail(e.message);
    } catch (const std::overflow_error &) {
        if (options.tooLarge.isEmpty())
            throw;
        return fail(options.tooLarge);
    }
}

// A write with files for the user that take their names with its record: `write` runs as in `transact`, the files
// written beside their paths take their names at its end, inside the transaction (which also marks their placing
// recorded, RecordedFiles::place), and give them back to the earlier files when the commit fails. The earlier files
// stay as they were whenever the write answers a refusal; after a kill the start settles them by the placing's row.
// `files` are of the company file `db`, named there before the transaction: a file `write` makes inside it is
// expected beforehand (RecordedFiles::expect).
template <typename Write>
OpResult transactPlacing(const Database &db, RecordedFiles &files, Write &&write, const TransactOptions &options = {})
{
    const OpResult result = transact(
        db,
        [&]() -> OpResult {
            OpResult written = std::forward<Write>(write)();
            if (written.ok() && !files.place())
                return fail(files.failure());
            return written;
        },
        options);
    if (result.ok())
        files.keep();
    else
        files.giveBack();
    return result;
}

// The text, never null, so that an empty one binds as the empty text and not as NULL.
inline QString textNotNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The items in words: "a", "a и b", "a, b и c".
inline QString listedInWords(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" и ")
        + items.last();
}

// A trimmed text for binding, or NULL when it is empty.
inline QVariant textOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

// The first of the rights that the actor does not hold, or empty.
inline QString firstNotHeld(const Database &db, const QString &actor, const QStringList &rights)
{
    for (const QString &right : rights) {
        if (!access::can(db, actor, right))
            return right;
    }
    return {};
}

// Empty when the actor holds every one of the rights, else the refusal naming the first one lacking:
// rights are passed on, to a role or through a role, only by someone who holds them.
inline QString notHeld(const Database &db, const QString &actor, const QStringList &rights)
{
    const QString right = firstNotHeld(db, actor, rights);
    if (right.isEmpty())
        return {};
    return QStringLiteral("Не можете да давате право, което нямате: %1.").arg(access::rightTitle(right));
}

// Empty when the actor holds every right of the role, else the refusal of changing a user of that role: what the
// actor changed of such a user (a password, a second step) would open the account to the actor.
inline QString strongerUserRefusal(const Database &db, const QString &actor, const QString &role)
{
    const QString right = firstNotHeld(db, actor, access::rightsOf(db, role));
    if (right.isEmpty())
        return {};
    return QStringLiteral("Не можете да променяте потребител с право, което нямате: %1.").arg(access::rightTitle(right));
}

} // namespace tuvel
