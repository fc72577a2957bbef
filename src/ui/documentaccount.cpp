// DocumentActions: the T-account of an account, and the journal's reconciliation.

#include "ui/documentactions.h"
#include "ui/documentactions_p.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "core/database.h"
#include "core/plural.h"
#include "core/ledger.h"
#include "core/referencerepository.h"
#include "services/reports.h"
#include "ui/session.h"
#include "views/table.h"

using namespace tuvel;

// Builds the whole panel as one map of ready texts, so a caller formats nothing. It asks for no
// right itself: tAccount checks the user before handing over the database.
QVariantMap DocumentActions::tAccountOf(const Database &database, const QString &code, const QDate &from)
{
    if (code.isEmpty())
        return {};
    try {
        // The range ends on 31 December of the year of `from`: a start of 01.04.2026 gives
        // 01.04.2026 to 31.12.2026, never crossing into the next year.
        const QDate to(from.year(), 12, 31);
        const Ledger ledger(database);
        const AccountTurnover turnover = ledger.turnover(code, from, to);
        QVariantList debit;
        QVariantList credit;
        // The lines are read with the same code and dates as the turnover above; with different
        // bounds the listed rows would not match the totals under them.
        for (const LedgerLine &line : ledger.lines(code, from, to)) {
            // Each line lands on one side only, and the order of the ledger's lines is kept within
            // each side.
            const QVariantMap row{{QStringLiteral("ref"), line.reference},
                                  {QStringLiteral("amount"), line.amount.toString()}};
            (line.isDebit ? debit : credit) << row;
        }
        const QString name = ReferenceRepository(database).accountNames().value(code);
        return {
            {QStringLiteral("code"), code},
            {QStringLiteral("name"), name},
            {QStringLiteral("opening"), views::balanceText(turnover.opening.cents)},
            {QStringLiteral("closing"), views::balanceText(turnover.closing().cents)},
            {QStringLiteral("debit"), debit},
            {QStringLiteral("credit"), credit},
            {QStringLiteral("debitTotal"), turnover.debit.toString()},
            {QStringLiteral("creditTotal"), turnover.credit.toString()},
        };
    } catch (const DbError &e) {
        // A failed read is only logged, and the caller gets the same empty map as for an empty
        // code.
        qWarning("T-account failed: %s", e.message.toLocal8Bit().constData());
        return {};
    }
}

QVariantMap DocumentActions::tAccount(const QString &code) const
{
    AppController *app = formsession::controller();
    const Database *database = docactions::openDatabase();
    if (!app || !database || code.isEmpty())
        return {};
    // The rights check reads the database and may throw, so it has its own catch; tAccountOf
    // handles its own failures.
    try {
        // An account's lines come from documents of every kind, as the journal under the panel lists them: the
        // journal's to see.
        if (const QString refusal = access::denied(*database, app->userName(), rights::OpsView); !refusal.isEmpty()) {
            formsession::notifyError(refusal);
            return {};
        }
    } catch (const DbError &e) {
        qWarning("T-account failed: %s", e.message.toLocal8Bit().constData());
        return {};
    }
    return tAccountOf(*database, code, app->periodStart());
}

QString DocumentActions::reconciliation() const
{
    AppController *app = formsession::controller();
    if (!app || !app->database())
        return {};
    const Database &db = *app->database();
    try {
        // The journal's totals are the journal's to see.
        if (const QString refusal = access::denied(db, app->userName(), rights::OpsView); !refusal.isEmpty()) {
            formsession::notifyError(refusal);
            return {};
        }
        const Reports reports{db};
        const qint64 unbalanced = reports.unbalancedLines();
        // The sum is read only when no line is unbalanced, which is why one figure can stand for
        // both debit and credit and the difference is a fixed text.
        if (unbalanced != 0)
            return QStringLiteral("%1 %2.")
                .arg(nounFor(unbalanced, QStringLiteral("Открита е"), QStringLiteral("Открити са")),
                     countOf(unbalanced, QStringLiteral("неравнена статия"), QStringLiteral("неравнени статии")));
        const Money sum = reports.postedTotal();
        return QStringLiteral("Дебит = Кредит = %1. Разлика 0,00.").arg(sum.toString());
    } catch (const DbError &e) {
        // Unlike the T-account, a failed read is returned as the text itself, in place of the
        // reconciliation.
        return e.message;
    }
}
