/*
 * Turns the bytes of a statement file into a StatementFile and finds the first reason to refuse
 * it, before anything is imported. readFile picks a reader by the detected format and leaves a
 * reader's failure in file.read.error. fileRefusal then runs its checks in order: read error,
 * number of statements, the user's right, the statement itself, and last the day the draft would
 * bear. erasedNamedRefusal is a separate check against the names erased in the database, which
 * fileRefusal does not call. Each refusal is a message for the user, and an empty string means no
 * objection.
 */
#include "services/bank.h"

#include "core/access.h"
#include "services/bankfiles.h"
#include "services/documents.h"
#include "services/gdpr.h"

namespace tuvel {

// Reading a statement file and the refusals of a file or a statement before anything is imported.

QString BankService::statementTooLarge()
{
    // The shift by 20 divides by 1048576, so a limit of 5242880 bytes would read as 5. The one
    // argument fills both %1 places.
    return QStringLiteral("Файлът е по-голям от %1 MB: банково извлечение е най-много %1 MB.").arg(MaxStatementBytes >> 20);
}

StatementFile BankService::readFile(const QByteArray &bytes)
{
    StatementFile file;
    switch (detectStatementFormat(bytes)) {
    case StatementFormat::Camt053:
        file.read = readCamt053(bytes);
        file.formatName = QStringLiteral("CAMT.053");
        // Returns before the encoding check below, so only the two plain-text formats can get its
        // warning in the notes.
        return file;
    case StatementFormat::Mt940:
        file.read = readMt940(bytes);
        file.formatName = QStringLiteral("MT940");
        break;
    case StatementFormat::Csv:
        file.read = readStatementCsv(decodeBankText(bytes));
        file.formatName = QStringLiteral("CSV");
        break;
    }
    const QString warning = bankfiles::encodingWarning(bytes);
    if (!warning.isEmpty())
        file.notes << warning;
    return file;
}

QString BankService::statementRefusal(const BankStatement &statement)
{
    if (const QString tooLong = bankfiles::textsTooLong(statement); !tooLong.isEmpty())
        return tooLong;
    // A statement is in euro (one that names no currency is read as euro).
    const QString currency = statement.currency.isEmpty() ? QStringLiteral("EUR") : statement.currency;
    if (currency != QLatin1String("EUR"))
        return QStringLiteral("Извлечението е във валута %1; поддържат се извлечения в EUR.").arg(currency);
    if (statement.entries.isEmpty())
        return QStringLiteral("Извлечението няма движения.");
    Money movements;
    // Credits count up and debits down: an opening of 100.00 with a credit of 50.00 and a debit of
    // 30.00 must close at 120.00.
    for (const StatementEntry &e : statement.entries)
        movements += e.credit ? e.amount : -e.amount;
    // The sum can be checked only when the file gives both balances; with either one missing the
    // statement passes here.
    if (statement.hasOpening && statement.hasClosing && statement.opening + movements != statement.closing)
        return QStringLiteral("Салдата на извлечението не се връзват: начално салдо %1 и движения %2 дават крайно "
                              "салдо %3, а във файла то е %4.")
            .arg(statement.opening.toString(), movements.toString(), (statement.opening + movements).toString(),
                 statement.closing.toString());
    return {};
}

QString BankService::erasedNamedRefusal(const BankStatement &statement) const
{
    ErasedNames erasedNames(db);
    const auto named = [](qsizetype at, const QString &what) {
        return QStringLiteral("Движение %1: %2 назовава лице с данни, заличени в тази фирма: извлечението не може да "
                              "бъде внесено.")
            .arg(at + 1)
            .arg(what);
    };
    for (qsizetype i = 0; i < statement.entries.size(); ++i) {
        const StatementEntry &e = statement.entries.at(i);
        if (erasedNames.namedIn(e.name))
            return named(i, QStringLiteral("името на контрагента"));
        if (erasedNames.namedIn(e.details))
            return named(i, QStringLiteral("основанието"));
        // A movement may carry parts with details of their own, so a name found only in a part
        // refuses the statement too, under the number of the whole movement.
        for (const StatementPart &part : e.parts) {
            if (erasedNames.namedIn(part.details))
                return named(i, QStringLiteral("основанието"));
        }
    }
    return {};
}

QString BankService::fileRefusal(const StatementFile &file) const
{
    const StatementRead &read = file.read;
    if (!read.error.isEmpty())
        return read.error;
    // Zero statements are refused here as well as several, which is what makes first() below
    // valid.
    if (read.statements.size() != 1)
        return QStringLiteral("Файлът съдържа %1 извлечения; импортирайте ги поотделно.").arg(read.statements.size());
    if (const QString refusal = access::denied(db, user, rights::BankEnter); !refusal.isEmpty())
        return refusal;
    const BankStatement &statement = read.statements.first();
    if (const QString refusal = statementRefusal(statement); !refusal.isEmpty())
        return refusal;
    // The draft's day, where the file gives one: its own, else its latest booking day.
    QDate day = statement.date;
    // The entries matter only while the statement has no valid date of its own: booking days 3, 9
    // and 5 March then give 9 March.
    for (const StatementEntry &e : statement.entries) {
        if (!statement.date.isValid() && e.date.isValid() && (!day.isValid() || e.date > day))
            day = e.date;
    }
    return day.isValid() ? DocumentService(db, user, PostingAccounts{}).checkDate(day) : QString();
}

} // namespace tuvel
