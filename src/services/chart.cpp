/*
 * Keeps the chart of accounts: answers what an account is, adds and changes accounts, and imports
 * a chart from a table. Every change to an account goes through ChartService::write, reached by
 * save after a check of the right, or by openNeeded for an account opened with required features
 * and a SAF-T code. importCsv parses the text with readChartTable, fills gaps from the stored
 * accounts and calls save row by row inside one transaction, so parents have to come before their
 * subaccounts. write can refuse after it has inserted, and therefore relies on its caller's
 * transaction being undone on failure.
 */
#include "chart.h"

#include "analytics.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/ledgersets.h"
#include "core/textbound.h"
#include "gdpr.h"
#include "statementforms.h"
#include "support.h"
#include "tabletext.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace tuvel {

namespace {

const QString ManageRight = rights::NomManage;

// Whether the caller's transaction still stands. Some storage failures make SQLite roll the whole
// transaction back; the lines after it would then each be committed on their own.
bool transactionStands(const Database &db)
{
    QSqlQuery probe(db.handle());
    if (!probe.exec(QStringLiteral("BEGIN")))
        return true; // "cannot start a transaction within a transaction"
    probe.exec(QStringLiteral("ROLLBACK"));
    return false;
}

} // namespace

// Any finds every account, Ledger leaves out the groups, and Postable also leaves out inactive
// accounts. EXISTS gives a row with 0 or 1 even for an unknown code.
bool accountExists(const Database &db, const QString &code, AccountScope scope)
{
    static const QString any = QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ?)");
    static const QString ledger =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ? AND ") + acckind::notGroup() + QStringLiteral(")");
    static const QString postable = QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE code = ? AND ")
        + acckind::notGroup() + QStringLiteral(" AND active = 1)");
    const QString &sql = scope == AccountScope::Postable ? postable : scope == AccountScope::Ledger ? ledger : any;
    // The scope is part of the key: a group account is found under Any but not under Postable, and
    // a key of the code alone would mix the two answers.
    return db.remembered<bool>(QStringLiteral("account\n") + code + QLatin1Char('\n') + QString::number(int(scope)),
                               [&] { return db.scalar(sql, {code}).toBool(); });
}

namespace {

// A code that accclass::result accepts and that begins with the given digit belongs to the side
// whatever kind is stored for it. For other codes the stored kind decides; an unknown code has
// none and gives false.
bool resultOfSide(const Database &db, const QString &code, const QString &kind, QChar cls)
{
    if (accclass::result(code) && code.startsWith(cls))
        return true;
    return db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {code}).toString() == kind;
}

} // namespace

bool costAccount(const Database &db, const QString &code)
{
    return resultOfSide(db, code, acckind::Expense, QLatin1Char('6'));
}

bool incomeAccount(const Database &db, const QString &code)
{
    return resultOfSide(db, code, acckind::Income, QLatin1Char('7'));
}

// This list is also the test for a valid kind in write, and readChartTable builds its lookup from
// it, so a new kind has to be added here to be accepted by either.
QStringList ChartService::kinds()
{
    return {acckind::Active,  acckind::Passive,    acckind::ActivePassive, acckind::Expense,
            acckind::Income, acckind::OffBalance, acckind::Group};
}

QString ChartService::kindName(const QString &kind)
{
    return acckind::title(kind);
}

// The first, empty option stands for no analytics. readChartTable compares the cells of a file
// with these texts exactly, including case, so changing a text here changes which files can be
// read.
QStringList ChartService::analyticsOptions()
{
    return {QString(), QStringLiteral("по контрагенти"), QStringLiteral("по служители"),
            QStringLiteral("по инвентарен номер"), QStringLiteral("по стоки, количествено"),
            QStringLiteral("по банкови сметки")};
}

// An account counts as used if it stands on either side of an entry or has an opening balance.
// write asks this before an account may become a group.
bool ChartService::hasMovements(const QString &code) const
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entries WHERE debit_code = ? OR credit_code = ?) "
                                    "OR EXISTS (SELECT 1 FROM opening_balances WHERE account_code = ?)"),
                     {code, code, code})
        .toBool();
}

// The right is checked inside the same transaction as the write. No required features are passed:
// those come only through openNeeded.
OpResult ChartService::save(const AccountInput &input, bool isNew) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty())
            return fail(refusal);
        return write(input, isNew, {});
    });
}

// Opens a new account only, so an existing code is refused by write. The SAF-T code is stored
// after the account in the same transaction, replacing a mapping left for that code; with no SAF-T
// code the result of write is returned as it is.
OpResult ChartService::openNeeded(const AccountInput &input, const QStringList &required, const QString &saftCode) const
{
    return transact(db, [&]() -> OpResult {
        const OpResult written = write(input, true, required);
        if (!written.ok() || saftCode.isEmpty())
            return written;
        // write stores the trimmed code, so the mapping must use the same form to belong to that
        // account.
        const QString code = input.code.trimmed();
        db.exec(QStringLiteral("INSERT INTO saft_accounts (account_code, saft_code) VALUES (?, ?) "
                               "ON CONFLICT (account_code) DO UPDATE SET saft_code = excluded.saft_code"),
                {code, saftCode});
        writeAudit(db, user, QStringLiteral("SAF-T: сметка %1 се подава като %2").arg(code, saftCode));
        return {};
    });
}

// Runs in the transaction its caller has opened and does not check the right itself. The order is:
// checks of the input, the parent, the limits on changing the kind, the row, what depends on the
// row, and the audit line last, so a refused change leaves no audit line.
OpResult ChartService::write(const AccountInput &input, bool isNew, const QStringList &required) const
{
    static const QRegularExpression codeRx(QStringLiteral("^[1-9][0-9]{0,11}$"));
    const QString code = input.code.trimmed();
    if (!codeRx.match(code).hasMatch())
        return fail(QStringLiteral("Номерът на сметката е от 1 до 12 цифри и не започва с 0."));
    const QString name = input.name.trimmed();
    const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието на сметката"), name, textbound::Name);
    if (!tooLong.isEmpty())
        return fail(tooLong);
    if (name.isEmpty())
        return fail(QStringLiteral("Въведете наименование на сметката."));
    if (!kinds().contains(input.kind))
        return fail(QStringLiteral("Изберете вид на сметката."));

    // The scope is Any because groups and inactive accounts hold their codes too: a new account
    // must not reuse one, and both can be edited.
    const bool exists = accountExists(db, code, AccountScope::Any);
    if (isNew && exists)
        return fail(QStringLiteral("Сметка %1 вече съществува.").arg(code));
    if (!isNew && !exists)
        return fail(QStringLiteral("Няма сметка %1.").arg(code));

    QString parent = input.parent.trimmed();
    // Without a given parent the longest prefix that is a group is taken. For 4531 the loop tries
    // 453, then 45, and falls back to 4; for 45 it does not run and the parent is 4. A one-digit
    // code keeps an empty parent.
    if (parent.isEmpty() && code.size() >= 2) {
        for (qsizetype k = code.size() - 1; k >= 2 && parent.isEmpty(); --k) {
            const QString prefix = code.left(k);
            if (db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {prefix}).toString() == acckind::Group)
                parent = prefix;
        }
        if (parent.isEmpty())
            parent = code.left(1);
    }
    if (!parent.isEmpty()) {
        // A parent must be a true prefix of the code: 45 can hold 453 but not 461, nor itself.
        if (!code.startsWith(parent) || code == parent)
            return fail(QStringLiteral("Сметка %1 не може да е подсметка на %2.").arg(code, parent));
        // A parent that does not exist has no kind and is refused here as well, so groups have to
        // be added before the accounts under them.
        if (db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {parent}).toString() != acckind::Group)
            return fail(QStringLiteral("Сметка %1 трябва да е групова, за да има подсметки.").arg(parent));
    } else if (input.kind != acckind::Group) {
        return fail(QStringLiteral("Едноцифрените сметки са раздели (групови)."));
    }

    // A group takes no postings and only a group has subaccounts. Changing the kind could break
    // either rule for an account already in use; a new account has neither movements nor
    // subaccounts yet.
    if (!isNew) {
        if (input.kind == acckind::Group && hasMovements(code))
            return fail(QStringLiteral("Сметка %1 има движения и не може да стане групова.").arg(code));
        if (input.kind != acckind::Group
            && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM accounts WHERE parent_code = ?)"), {code})
                   .toBool())
            return fail(QStringLiteral("Сметка %1 има подсметки и трябва да остане групова.").arg(code));
    }

    const QVariant analytics = textOrNull(input.analytics);
    if (isNew) {
        db.exec(QStringLiteral("INSERT INTO accounts (code, parent_code, name, kind, analytics, active) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {code, textOrNull(parent), name, input.kind, analytics, input.active ? 1 : 0});
        // Seeded from the description as stored, so the features always match it.
        if (input.kind != acckind::Group) {
            AnalyticsService::seedFromDescription(db, code, input.analytics.trimmed());
            AnalyticsService::keepProjectsOn(db, code);
        }
        // This comes after the seeding, so a feature the description has already added is made
        // required by the conflict clause instead of failing as a duplicate. The refusal comes
        // after the insert, and the account is then undone with the transaction.
        for (const QString &feature : required) {
            if (input.kind == acckind::Group || !AnalyticsService::fixedFeatures().contains(feature))
                return fail(QStringLiteral("Аналитични признаци се задават на сметка, по която се осчетоводява."));
            db.exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) VALUES (?, ?, 1) "
                                   "ON CONFLICT (account_code, feature) DO UPDATE SET required = 1"),
                    {code, feature});
        }
        StatementForms::mapDeferredTax(db, user, code);
    } else {
        // The name and kind are read before the update, since afterwards the old values are gone
        // and the comparisons below would find no change.
        const QString before = db.scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {code}).toString();
        const QString kindBefore =
            db.scalar(QStringLiteral("SELECT kind FROM accounts WHERE code = ?"), {code}).toString();
        // The code and the parent are not updated: an existing account keeps its place in the
        // chart.
        db.exec(QStringLiteral("UPDATE accounts SET name = ?, kind = ?, analytics = ?, active = ? WHERE code = ?"),
                {name, input.kind, analytics, input.active ? 1 : 0, code});
        // An account made an expense or income one takes the projects as a new one does.
        if (input.kind != kindBefore)
            AnalyticsService::keepProjectsOn(db, code);
        if (before != name)
            StatementForms::renameDeferredTax(db, user, code, before);
    }
    writeAudit(db, user,
               QStringLiteral("%1 сметка %2 %3%4")
                   .arg(isNew ? QStringLiteral("Добавена") : QStringLiteral("Променена"), code, name,
                        input.active ? QString() : QStringLiteral(" (неактивна)")),
               QStringLiteral("account"));
    return {};
}

// Turns the text into account lines without touching the database. A bad row adds an error and is
// left out while reading goes on, so one pass reports all such rows; only an error of the whole
// text stops it early. An empty kind is allowed here, because importCsv can fill it from the
// stored account.
ChartTable readChartTable(const QString &text)
{
    ChartTable table;
    QHash<QString, QString> kindOf;
    for (const QString &key : ChartService::kinds()) {
        kindOf.insert(key, key);
        // A file may name a kind by its key or by its title; titles are kept in lower case, as the
        // cell is lowered before the lookup.
        kindOf.insert(ChartService::kindName(key).toLower(), key);
    }
    const QStringList options = ChartService::analyticsOptions();
    // A cell holding just an em dash is read as no analytics.
    const QString none = QString(QChar(0x2014));

    const tabletext::Rows lines = tabletext::rows(text, tabletext::AccountLines);
    if (!lines.error.isEmpty()) {
        table.errors << lines.error;
        return table;
    }
    for (const tabletext::Row &row : lines.rows) {
        QStringList fields;
        // Missing cells at the end of a short row become empty texts, so the indexes below are
        // within range.
        for (int i = 0; i < 4; ++i)
            fields << row.fields.value(i);
        // Rows that do not begin with a digit, such as a heading, are passed over without an
        // error.
        if (!tabletext::startsWithDigit(fields.at(0)))
            continue;
        QString kind;
        if (!fields.at(2).isEmpty()) {
            kind = kindOf.value(fields.at(2).toLower());
            if (kind.isEmpty()) {
                table.errors << QStringLiteral("Ред %1: непознат вид „%2“.").arg(row.line).arg(fields.at(2));
                continue;
            }
        }
        QString analytics = fields.at(3) == none ? QString() : fields.at(3);
        if (!analytics.isEmpty() && !options.contains(analytics)) {
            table.errors << QStringLiteral("Ред %1: непозната аналитичност „%2“.").arg(row.line).arg(analytics);
            continue;
        }
        table.lines << ChartTableLine{row.line,
                                      AccountInput{fields.at(0), fields.at(1), kind, QString(), analytics, true}};
    }
    if (table.lines.isEmpty() && table.errors.isEmpty())
        table.errors << QStringLiteral(
            "Във файла няма сметки. Очакват се колони: сметка; наименование; вид; аналитичност.");

    // Codes compare as text, so a prefix sorts before the longer codes: 4, 45, 453, 46. That puts
    // each group ahead of its subaccounts, as write requires. The stable sort keeps lines with the
    // same code in the order of the file.
    std::stable_sort(table.lines.begin(), table.lines.end(),
                     [](const ChartTableLine &a, const ChartTableLine &b) { return a.input.code < b.input.code; });
    return table;
}

// All or nothing: one error, from reading or from a row, leaves the chart as it was and both
// counts at zero. The rows are still tried after an error, so that the caller gets as many of the
// problems as possible in one run.
ChartImportResult ChartService::importCsv(const QString &text) const
{
    ChartImportResult result;
    try {
        const QString refusal = access::denied(db, user, ManageRight);
        if (!refusal.isEmpty()) {
            result.errors << refusal;
            return result;
        }
        if (!tabletext::isText(text)) {
            result.errors << tabletext::notTextMessage();
            return result;
        }

        ChartTable table = readChartTable(text);
        // The errors of reading are carried into the transaction and make it fail at the end, even
        // when every remaining row can be saved.
        result.errors = table.errors;

        // One immediate transaction: the accounts read stay as read until the rows are written, and every row is
        // kept or none.
        bool rowsRefused = false;
        const OpResult written = transact(db, [&]() -> OpResult {
            // The names the table brings, against those of the persons erased here.
            ErasedNames erasedNames(db);
            for (ChartTableLine &line : table.lines) {
                AccountInput &in = line.input;
                QSqlQuery q = db.exec(QStringLiteral("SELECT name, kind, COALESCE(parent_code, ''), "
                                                     "COALESCE(analytics, ''), active FROM accounts WHERE code = ?"),
                                      {in.code});
                const bool exists = q.next();
                if (exists) {
                    // An empty cell keeps the stored value. The parent and the active mark are not
                    // in the table and are taken from the account, or the import would switch
                    // inactive accounts on.
                    if (in.name.isEmpty())
                        in.name = q.value(0).toString();
                    if (in.kind.isEmpty())
                        in.kind = q.value(1).toString();
                    if (in.analytics.isEmpty())
                        in.analytics = q.value(3).toString();
                    in.parent = q.value(2).toString();
                    in.active = q.value(4).toLongLong() != 0;
                    // A row that changes nothing is skipped: it is not counted and writes no audit
                    // line.
                    if (in.name == q.value(0).toString() && in.kind == q.value(1).toString()
                        && in.analytics == q.value(3).toString())
                        continue;
                } else if (in.kind.isEmpty() && in.code.size() == 1) {
                    // A one-digit code can only be a group, so a missing kind is filled in. Any
                    // other new account without a kind is refused by write.
                    in.kind = acckind::Group;
                }
                // Only a name that is new to the chart is compared with the erased ones; a stored
                // name left as it is does not block the import.
                if ((!exists || in.name != q.value(0).toString()) && erasedNames.namedIn(in.name)) {
                    result.errors << QStringLiteral("Ред %1 (сметка %2): наименованието назовава лице с данни, "
                                                    "заличени в тази фирма: редът не може да бъде внесен.")
                                         .arg(line.line)
                                         .arg(in.code);
                    continue;
                }
                const OpResult saved = save(in, !exists);
                if (!saved.ok()) {
                    result.errors << QStringLiteral("Ред %1 (сметка %2): %3").arg(line.line).arg(in.code, saved.error);
                    // An ordinary refusal lets the loop go on to the next row. Once the
                    // transaction is gone, the loop must stop here.
                    if (!transactionStands(db))
                        break;
                } else if (exists) {
                    ++result.changed;
                } else {
                    ++result.added;
                }
            }
            // Returning a failure is what makes transact undo the rows already saved.
            rowsRefused = !result.errors.isEmpty();
            return rowsRefused ? fail(result.errors.constLast()) : OpResult{};
        });
        if (written.ok())
            return result;
        // When rows were refused, their errors are already in the list. Otherwise the failure came
        // from the transaction itself and its message is added here.
        if (!rowsRefused)
            result.errors << written.error;
    } catch (const DbError &e) {
        result.errors << e.message;
    }
    // Both refusals and exceptions end here. The counts may have grown before the failure, but
    // those rows were not kept.
    result.added = 0;
    result.changed = 0;
    return result;
}


// The result is empty both for an account without a parent and for a code not in the chart.
QString ChartService::parentOf(const QString &code) const
{
    return db.scalar(QStringLiteral("SELECT COALESCE(parent_code, '') FROM accounts WHERE code = ?"), {code}).toString();
}

} // namespace tuvel
