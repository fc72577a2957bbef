#include "services/bankmovements.h"

#include "core/datetext.h"
#include "core/document.h"
#include "core/identifiers.h"
#include "core/reversals.h"
#include "core/statementcache.h"
#include "services/support.h"

#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace tuvel::bankmovement {

namespace {

// The movements named in a refusal; the others are counted.
constexpr int NamedMovements = 3;

struct Key {
    QString date; // ISO, empty when the file gives none
    bool credit = true;
    qint64 cents = 0;
    QString counterparty;
    QString details;
    int occurrence = 1;

    QString text() const
    {
        return QStringList{date, credit ? QStringLiteral("1") : QStringLiteral("0"), QString::number(cents),
                           counterparty, details, QString::number(occurrence)}
            .join(QChar(0x1f));
    }
};

// Two bytes of tag: a file bringing the person's movement again is told from another's of the same day, side,
// amount and texts but for one in 65 536, while each tag is given by that share of all the IBANs or names the
// person might have had.
constexpr int ErasedTagBytes = 2;
constexpr int ErasedSaltBytes = 16;

QByteArray erasedTag(const QByteArray &salt, const QString &counterparty)
{
    return QMessageAuthenticationCode::hash(counterparty.toUtf8(), salt, QCryptographicHash::Sha256)
        .left(ErasedTagBytes);
}

bool tagged(const QString &mark, const QString &counterparty)
{
    const qsizetype colon = mark.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(mark.left(colon).toLatin1());
    return erasedTag(salt, counterparty).toHex() == mark.mid(colon + 1).toLatin1();
}

// The details a movement's erased details stand for: any text, but an empty one, in place of each value taken out.
QRegularExpression detailsOf(const QString &erased)
{
    QStringList around = erased.split(ErasedValue);
    for (QString &text : around)
        text = QRegularExpression::escape(text);
    return QRegularExpression(QStringLiteral("\\A") + around.join(QStringLiteral("(?:.+)")) + QStringLiteral("\\z"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The keys of the statement's movements, in the file's order.
QList<Key> keysOf(const BankStatement &statement)
{
    QList<Key> keys;
    QHash<QString, int> seen;
    for (const StatementEntry &e : statement.entries) {
        Key key{e.date.isValid() ? isoDate(e.date) : QString(), e.credit, e.amount.cents,
                e.iban.isEmpty() ? folded(e.name) : iban::normalize(e.iban), folded(e.details), 1};
        key.occurrence = ++seen[key.text()];
        keys << key;
    }
    return keys;
}

// "05.03.2026 (+1 200,00, Алфа ЕООД, „ф-ра 101“)".
QString described(const StatementEntry &e)
{
    QStringList said{(e.credit ? QStringLiteral("+") : QStringLiteral("\u2212")) + e.amount.toString()};
    const QString name = e.name.simplified();
    if (!name.isEmpty())
        said << name;
    else if (!e.iban.isEmpty())
        said << iban::format(e.iban);
    QString details = e.details.simplified();
    if (details.size() > 40)
        details = details.left(39) + QStringLiteral("…");
    if (!details.isEmpty())
        said << QStringLiteral("„%1“").arg(details);
    return QStringLiteral("%1 (%2)")
        .arg(e.date.isValid() ? dateText(e.date) : QStringLiteral("без дата"), said.join(QStringLiteral(", ")));
}

} // namespace

QString folded(const QString &text)
{
    return text.simplified().toCaseFolded();
}

void recount(const Database &db, qint64 statementId)
{
    QHash<QString, int> seen;
    QList<std::pair<qint64, int>> counted;
    db.each(QStringLiteral("SELECT id, movement_date, credit, amount_cents, counterparty, details, occurrence FROM "
                           "bank_statement_movements WHERE statement_id = ? ORDER BY id"),
            {statementId}, [&](const SqlRow &r) {
                const Key key{r.text(1), r.integer(2) != 0, r.integer(3), r.text(4), r.text(5), 1};
                const int occurrence = ++seen[key.text()];
                if (occurrence != r.integer(6))
                    counted.append({r.integer(0), occurrence});
            });
    for (const auto &[id, occurrence] : std::as_const(counted))
        db.exec(QStringLiteral("UPDATE bank_statement_movements SET occurrence = ? WHERE id = ?"), {occurrence, id});
}

QString alreadyImported(const Database &db, const QString &iban, const BankStatement &statement)
{
    const QList<Key> keys = keysOf(statement);
    QString from, to;
    for (const Key &k : keys) {
        if (!k.date.isEmpty() && (from.isEmpty() || k.date < from))
            from = k.date;
        if (k.date > to)
            to = k.date;
    }
    // The movements of the account's statements that stand, of the file's days.
    QHash<QString, QString> standing; // the key's text: the reference of the statement holding it
    struct Erased {
        QString counterparty; // as kept, unless `mark` tells the person's
        QString mark;
        QRegularExpression details;
        QString reference;
    };
    QHash<QString, QList<Erased>> erased; // by the day, side and amount, which the erasure left
    const auto cleared = [](const Key &k) {
        return QStringList{k.date, k.credit ? QStringLiteral("1") : QStringLiteral("0"), QString::number(k.cents)}
            .join(QChar(0x1f));
    };
    QSqlQuery held = db.exec(QStringLiteral("SELECT m.movement_date, m.credit, m.amount_cents, m.counterparty, "
                                            "m.details, m.occurrence, s.statement_ref, m.erased_details, "
                                            "COALESCE(m.erased_counterparty, '') "
                                            "FROM bank_statement_movements m "
                                            "JOIN bank_statements s ON s.id = m.statement_id WHERE s.iban = ? AND "
                                            "s.document_id IS NOT NULL AND ")
                                 + reversal::notReversed(QStringLiteral("s.document_id"))
                                 + QStringLiteral(" AND (m.movement_date = '' OR m.movement_date BETWEEN ? AND ?) "
                                                  "ORDER BY s.id"),
                             {iban, from, to});
    while (held.next()) {
        const Key k{held.value(0).toString(), held.value(1).toBool(), held.value(2).toLongLong(),
                    held.value(3).toString(), held.value(4).toString(), held.value(5).toInt()};
        if (!held.value(7).isNull())
            erased[cleared(k)].append(Erased{k.counterparty, held.value(8).toString(),
                                             detailsOf(held.value(7).toString()), held.value(6).toString()});
        else
            standing.insert(k.text(), held.value(6).toString());
    }
    QStringList named, references;
    qsizetype found = 0;
    const auto holderOf = [&](const Key &k) -> QString {
        if (const auto clear = standing.constFind(k.text()); clear != standing.constEnd())
            return *clear;
        for (const Erased &e : erased.value(cleared(k))) {
            if ((e.mark.isEmpty() ? e.counterparty == k.counterparty : tagged(e.mark, k.counterparty))
                && e.details.match(k.details).hasMatch())
                return e.reference;
        }
        return {};
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString holder = holderOf(keys.at(i));
        if (holder.isEmpty())
            continue;
        if (++found <= NamedMovements)
            named << described(statement.entries.at(i));
        if (!references.contains(holder))
            references << holder;
    }
    if (found == 0)
        return {};
    if (found > NamedMovements)
        named << QStringLiteral("още %1").arg(found - NamedMovements);
    return QStringLiteral("%1 от %2 вече %3 с %4 %5. Внесете файл само с новите движения.")
        .arg(found == 1 ? QStringLiteral("Движението") : QStringLiteral("Движенията"), listedInWords(named),
             found == 1 ? QStringLiteral("е внесено") : QStringLiteral("са внесени"),
             references.size() == 1 ? QStringLiteral("извлечение") : QStringLiteral("извлечения"),
             listedInWords(references));
}

namespace {
QByteArray &fixedSalt()
{
    static QByteArray salt;
    return salt;
}
} // namespace

void fixErasureSalt(const QByteArray &salt)
{
    fixedSalt() = salt;
}

QByteArray erasureSalt()
{
    if (!fixedSalt().isEmpty())
        return fixedSalt();
    QByteArray salt(ErasedSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

void rewrite(const Database &db, const Rewrite &r)
{
    const QString mark =
        r.salt.isEmpty() ? QString() : QString::fromLatin1(r.salt.toHex() + ':' + erasedTag(r.salt, r.was).toHex());
    db.exec(QStringLiteral("UPDATE bank_statement_movements SET counterparty = ?, details = ?, erased_details = ?, "
                           "erased_counterparty = COALESCE(erased_counterparty, ?) WHERE id = ?"),
            {r.counterparty, r.details, r.erasedDetails, mark.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : mark,
             r.id});
}

void keep(const Database &db, const BankStatement &statement)
{
    const QVariant id = db.scalar(QStringLiteral("SELECT id FROM bank_statements WHERE iban = ? AND statement_ref = ?"),
                                  {statement.iban, statement.reference});
    db.exec(QStringLiteral("DELETE FROM bank_statement_movements WHERE statement_id = ?"), {id});
    for (const Key &k : keysOf(statement)) {
        db.exec(QStringLiteral("INSERT INTO bank_statement_movements (statement_id, movement_date, credit, "
                               "amount_cents, counterparty, details, occurrence) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, textNotNull(k.date), k.credit ? 1 : 0, k.cents, textNotNull(k.counterparty),
                 textNotNull(k.details), k.occurrence});
    }
}

} // namespace tuvel::bankmovement
