// Approval of payment orders in up to two levels: who ordered a payment never approves it, and the two
// approvals come from two people.

#include "receivables.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/plural.h"
#include "core/statementcache.h"
#include "settingvalues.h"
#include "support.h"

#include <QSet>

namespace tuvel {

namespace {

// Decides whether a payment order has enough approvals, records each approval and words the state
// for display. Two settings drive it: the number of levels and an optional amount from which the
// second level applies. Nothing is cached: the settings and the order's row are read again on each
// call, so a changed setting also applies to orders approved earlier. `isApproved` holds the rule,
// and both `approve` and `approvalState` rely on it.
const QString LevelsKey = QStringLiteral("payments.approval_levels");
const QString ThresholdKey = QStringLiteral("payments.second_level_from");

struct OrderApproval {
    Money amount;
    QString createdBy;
    QString approvedBy;
    QString approved2By;
    bool exported = false;
};

// Missing names come back as empty strings, so an empty `approvedBy` means not yet approved.
// Nothing is returned when no order has the id.
std::optional<OrderApproval> readOrder(const Database &db, qint64 orderId)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT amount_cents, COALESCE(created_by, ''), COALESCE(approved_by, ''), "
                                         "COALESCE(approved2_by, ''), exported_at IS NOT NULL "
                                         "FROM payment_orders WHERE id = ?"),
                          {orderId});
    if (!q.next())
        return std::nullopt;
    return OrderApproval{Money{q.value(0).toLongLong()}, q.value(1).toString(), q.value(2).toString(),
                         q.value(3).toString(), q.value(4).toLongLong() != 0};
}

// The names a person is recorded under: the text the program signed the user in with, and the user's login and full
// name, either of which an order may hold.
QSet<QString> namesOf(const Database &db, const QString &user)
{
    // The set starts with the signed-in text itself, so the comparison still works when no row of
    // `users` matches it.
    QSet<QString> names{user};
    db.each(QStringLiteral("SELECT login, full_name FROM users WHERE login = ?1 OR full_name = ?1"), {user},
            [&](const SqlRow &q) { names << q.text(0) << q.text(1); });
    return names;
}

} // namespace

// A missing, unreadable or negative setting turns approval off, and a larger number is lowered to
// 2.
qint32 ReceivablesService::approvalLevels() const
{
    bool ok = false;
    const qint32 levels = setting(db, LevelsKey).toInt(&ok, 10);
    if (!ok || levels < 0)
        return 0;
    return std::min(levels, 2);
}

// Without a stored threshold there is no amount limit, so with two levels every order needs the
// second approval.
std::optional<Money> ReceivablesService::secondLevelFrom() const
{
    const QString text = setting(db, ThresholdKey);
    if (text.isEmpty())
        return std::nullopt;
    return Money::parse(text);
}

OpResult ReceivablesService::setApproval(qint32 levels, std::optional<Money> threshold) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The cast turns a negative number into a very large one (-1 becomes 4294967295), so one
        // comparison refuses both ends of the range.
        if (static_cast<quint32>(levels) > 2u)
            return fail(QStringLiteral("Нивата на одобрение са 0, 1 или 2."));
        if (threshold && threshold->cents < 0)
            return fail(QStringLiteral("Прагът не може да е отрицателен."));
        setSetting(db, LevelsKey, QString::number(levels));
        // An empty text clears an earlier threshold; `secondLevelFrom` reads it back as none. The
        // threshold is stored at any level, but the audit text names it only with two.
        setSetting(db, ThresholdKey, threshold ? threshold->toPlainString() : QStringLiteral(""));
        const QString second = levels == 2 && threshold
                                   ? QStringLiteral(", второ от %1 EUR").arg(threshold->toString())
                                   : QString();
        writeAudit(db, user,
                   QStringLiteral("Одобрение на плащания: %1%2")
                       .arg(countOf(levels, QStringLiteral("ниво"), QStringLiteral("нива")))
                       .arg(second),
                   QStringLiteral("settings"));
        return OpResult{};
    });
}

// With approval off this is true for any id, even one without an order, since the order is not
// read.
bool ReceivablesService::isApproved(qint64 orderId) const
{
    const qint32 levels = approvalLevels();
    if (levels == 0)
        return true;
    const std::optional<OrderApproval> order = readOrder(db, orderId);
    if (!order || order->approvedBy.isEmpty())
        return false;
    if (levels == 1)
        return true;
    const std::optional<Money> threshold = secondLevelFrom();
    // The threshold itself already needs two approvals: from 1000.00, an order of 999.99 is done
    // after the first and one of 1000.00 is not.
    if (threshold && order->amount < *threshold)
        return true;
    return !order->approved2By.isEmpty();
}

OpResult ReceivablesService::approve(qint64 orderId) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::BankApprove);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (approvalLevels() == 0)
            return fail(QStringLiteral("Одобрението на плащания не е включено."));
        const std::optional<OrderApproval> order = readOrder(db, orderId);
        if (!order)
            return fail(QStringLiteral("Няма такова платежно нареждане."));
        if (order->exported)
            return fail(QStringLiteral("Плащането вече е изпратено към банката."));
        // Past this check either the first approval is missing or a required second one is, which
        // is what lets `first` below choose the column.
        if (isApproved(orderId))
            return fail(QStringLiteral("Плащането вече е одобрено."));
        // All recorded forms of the user's name are compared, so an order created under the login
        // is also recognised when the user is signed in by full name.
        const QSet<QString> names = namesOf(db, user);
        if (names.contains(order->createdBy))
            return fail(QStringLiteral("Плащане, наредено от вас, се одобрява от друг потребител."));
        if (names.contains(order->approvedBy))
            return fail(QStringLiteral("Второто одобрение е от друг потребител."));

        const bool first = order->approvedBy.isEmpty();
        db.exec(first ? QStringLiteral("UPDATE payment_orders SET approved_by = ?, "
                                       "approved_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ?")
                      : QStringLiteral("UPDATE payment_orders SET approved2_by = ?, "
                                       "approved2_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime') WHERE id = ?"),
                {user, orderId});
        writeAudit(db, user,
                   first ? QStringLiteral("Одобрено платежно нареждане")
                         : QStringLiteral("Второ одобрение на платежно нареждане"),
                   QStringLiteral("payment_order"), orderId);
        return OpResult{orderId, QString()};
    });
}

// Empty when approval is off or the order does not exist.
QString ReceivablesService::approvalState(qint64 orderId) const
{
    if (approvalLevels() == 0)
        return {};
    const std::optional<OrderApproval> order = readOrder(db, orderId);
    if (!order)
        return {};
    if (order->approvedBy.isEmpty())
        return QStringLiteral("чака одобрение");
    if (!isApproved(orderId))
        return QStringLiteral("одобрено от %1 · чака второ одобрение").arg(order->approvedBy);
    // The second name is shown whenever it is stored, even if the present settings ask for one
    // approval.
    if (!order->approved2By.isEmpty())
        return QStringLiteral("одобрено от %1 и %2").arg(order->approvedBy, order->approved2By);
    return QStringLiteral("одобрено от %1").arg(order->approvedBy);
}

} // namespace tuvel
