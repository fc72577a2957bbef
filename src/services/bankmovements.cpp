/*
 * Turns the movements of a bank statement into keys of day, side, cents, counterparty, details and
 * running count, stores them under the statement's row, and refuses a later file that repeats one.
 * Storing and checking both take their keys from keysOf, so a change in how a key is folded or
 * counted stops it matching rows already stored. Rows whose texts were erased are looked up by
 * day, side and amount, then tested with a pattern rebuilt from their marked details and with
 * short tags under the salt the row keeps. The marks erasedMark writes are what detailsOf parses,
 * so the two must change together.
 */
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

// Identical movements of one file differ only in `occurrence`: two equal fees of a day are 1 and
// 2, so a later file bringing three of them repeats two and adds one.
struct Key {
    QString date; // ISO, empty when the file gives none
    bool credit = true;
    qint64 cents = 0;
    QString counterparty;
    QString details;
    int occurrence = 1;

    // The separator keeps neighbouring fields from running together: without it "ab" and "c" would
    // give the same text as "a" and "bc".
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

// An HMAC-SHA256 keyed by the salt, cut to its first bytes. The value must be in its kept form,
// folded or normalized, since a difference of case or spacing gives another tag.
QByteArray erasedTag(const QByteArray &salt, const QString &counterparty)
{
    return QMessageAuthenticationCode::hash(counterparty.toUtf8(), salt, QCryptographicHash::Sha256)
        .left(ErasedTagBytes);
}

QString hexTag(const QByteArray &salt, const QString &value)
{
    return QString::fromLatin1(erasedTag(salt, value).toHex());
}

// What a text of each kind of value is, as the details keep it folded.
QString kindPattern(ValueKind kind)
{
    // The patterns are in lower case because they meet folded text. Their inner groups do not
    // capture, since detailsOf counts one capture for each mark.
    switch (kind) {
    case ValueKind::Egn:
        return QStringLiteral("\\d{10}");
    case ValueKind::Iban:
        // Two letters, two digits and 11 to 30 more characters: 15 to 34 in all, the lengths an
        // IBAN can have.
        return QStringLiteral("[a-z]{2}\\d{2}[a-z0-9]{11,30}");
    case ValueKind::Phone:
        return QStringLiteral("\\+?\\d[\\d ]*\\d");
    case ValueKind::Email:
        return QStringLiteral("[^\\s@]+@[^\\s@]+");
    case ValueKind::Name:
        return QStringLiteral("\\p{L}(?:[\\p{L}\\p{M}\\p{N} .'\"&-]*[\\p{L}\\p{M}\\p{N}.])?");
    case ValueKind::Other:
        break;
    }
    // Also reached by a letter that names no kind; detailsOf then reports the details as not
    // valid.
    return QStringLiteral("\\S(?:.*?\\S)?");
}

// The erased details of a movement read back: the details they stand for, each value taken out captured in turn
// as a text of its kind standing whole, and the tag each must give (empty of an ЕГН). Not `valid` when a mark is
// of no known kind: then they stand for no details.
struct ErasedDetails {
    QRegularExpression pattern;
    // In step with the captures of `pattern`: the tag at index 0 belongs to capture 1.
    QStringList tags;
    bool valid = true;
};

constexpr qsizetype TagDigits = ErasedTagBytes * 2;

// Copies the text between marks literally and puts a capturing group in place of each mark.
// Details kept as "тел. ", a mark with p1a2b, and " март" give the literal "тел. ", a phone group
// and the literal " март", with the one tag "1a2b".
ErasedDetails detailsOf(const QString &erased)
{
    static const QString kinds = QStringLiteral("eipmno");
    ErasedDetails out;
    QString pattern = QStringLiteral("\\A");
    qsizetype from = 0;
    for (qsizetype at = erased.indexOf(ErasedValue); at >= 0; at = erased.indexOf(ErasedValue, from)) {
        pattern += QRegularExpression::escape(erased.mid(from, at - from));
        // A mark at the very end has no letter; the question mark stands in for it and is none of
        // `kinds`, so the details become not valid.
        const QChar letter = at + 1 < erased.size() ? erased.at(at + 1) : QChar(u'?');
        const ValueKind kind = static_cast<ValueKind>(letter.toLatin1());
        const qsizetype digits = kind == ValueKind::Egn ? 0 : TagDigits;
        // One bad mark spoils the whole. A tag cut short counts as bad: a phone mark at index 10
        // needs a text of at least 16 characters, for the mark, its letter and four digits.
        out.valid = out.valid && kinds.contains(letter) && at + 2 + digits <= erased.size();
        out.tags << erased.mid(at + 2, digits);
        // The lookarounds refuse a value that goes on into a letter or digit, so ten digits inside
        // a number of twelve do not pass for an ЕГН.
        pattern += QStringLiteral("(?<![\\p{L}\\p{N}])(") + kindPattern(kind) + QStringLiteral(")(?![\\p{L}\\p{N}])");
        // Bounded by the size, so that a tag cut short does not carry `from` past the end.
        from = std::min(erased.size(), at + 2 + digits);
    }
    pattern += QRegularExpression::escape(erased.mid(from)) + QStringLiteral("\\z");
    out.pattern = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption
                                                  | QRegularExpression::UseUnicodePropertiesOption);
    return out;
}

// The keys of the statement's movements, in the file's order.
QList<Key> keysOf(const BankStatement &statement)
{
    QList<Key> keys;
    QHash<QString, int> seen;
    for (const StatementEntry &e : statement.entries) {
        // With an IBAN present the name is left out of the key, so another spelling of the same
        // payer still matches. The count starts at 1 for every movement, so that equal ones share
        // one text below.
        Key key{e.date.isValid() ? isoDate(e.date) : QString(), e.credit, e.amount.cents,
                e.iban.isEmpty() ? folded(e.name) : iban::normalize(e.iban), folded(e.details), 1};
        // Counted under the text with occurrence 1, before the real number is set: three equal
        // movements become 1, 2 and 3.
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
    // 39 characters and the ellipsis make 40 at most.
    if (details.size() > 40)
        details = details.left(39) + QStringLiteral("…");
    if (!details.isEmpty())
        said << QStringLiteral("„%1“").arg(details);
    return QStringLiteral("%1 (%2)")
        .arg(e.date.isValid() ? dateText(e.date) : QStringLiteral("без дата"), said.join(QStringLiteral(", ")));
}

} // namespace

// Stored keys, the keys of a new file and the patterns of kindPattern all depend on this exact
// form.
QString folded(const QString &text)
{
    return text.simplified().toCaseFolded();
}

// An erasure can make two different keys equal: two movements told apart only by a counterparty
// both held count 1, and once both have the same text the second must become 2.
void recount(const Database &db, qint64 statementId)
{
    QHash<QString, int> seen;
    // Gathered first and written after the scan, so that no row changes while the query is still
    // reading the table.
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
    // ISO dates sort as text. An undated movement is kept out of `from`, where its empty text
    // would come first, and can't raise `to`. When no movement is dated, only undated rows are
    // fetched.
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
        QString counterparty; // as kept, unless `tag` tells the person's
        QByteArray salt;
        QString tag;
        ErasedDetails details;
        QString reference;

        bool holds(const Key &k) const
        {
            // An empty tag means the kept counterparty was not the person's and is compared as it
            // is; otherwise only the tag of the new counterparty can be compared.
            if (!details.valid || (tag.isEmpty() ? counterparty != k.counterparty : hexTag(salt, k.counterparty) != tag))
                return false;
            const QRegularExpressionMatch m = details.pattern.match(k.details);
            if (!m.hasMatch())
                return false;
            for (qsizetype i = 0; i < details.tags.size(); ++i) {
                // Capture 0 is the whole match, hence the shift by one. An ЕГН has an empty tag
                // and is accepted by its shape alone.
                if (!details.tags.at(i).isEmpty() && hexTag(salt, m.captured(int(i) + 1)) != details.tags.at(i))
                    return false;
            }
            return true;
        }
    };
    QHash<QString, QList<Erased>> erased; // by the day, side and amount, which the erasure left
    // The same forms as the first three fields of Key::text, for stored and new keys alike.
    const auto cleared = [](const Key &k) {
        return QStringList{k.date, k.credit ? QStringLiteral("1") : QStringLiteral("0"), QString::number(k.cents)}
            .join(QChar(0x1f));
    };
    // Ordered by statement, so when two standing statements hold the same key, the later insert
    // leaves the newer one's reference.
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
        // Filled `erased_details` are what tells an erased row; such a row never enters
        // `standing`.
        if (!held.value(7).isNull()) {
            const QString mark = held.value(8).toString();
            const qsizetype colon = mark.indexOf(QLatin1Char(':'));
            erased[cleared(k)].append(Erased{k.counterparty, QByteArray::fromHex(mark.left(colon).toLatin1()),
                                             colon < 0 ? QString() : mark.mid(colon + 1),
                                             detailsOf(held.value(7).toString()), held.value(6).toString()});
        }
        else
            standing.insert(k.text(), held.value(6).toString());
    }
    QStringList named, references;
    qsizetype found = 0;
    const auto holderOf = [&](const Key &k) -> QString {
        if (const auto clear = standing.constFind(k.text()); clear != standing.constEnd())
            return *clear;
        for (const Erased &e : erased.value(cleared(k))) {
            if (e.holds(k))
                return e.reference;
        }
        return {};
    };
    // keysOf keeps the file's order, so index i is the same movement in `keys` and in the entries.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString holder = holderOf(keys.at(i));
        if (holder.isEmpty())
            continue;
        // Counting goes on past the named ones: five found give three described and "още 2".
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
    // Left uninitialized because the next line fills every byte, from the system's random source.
    QByteArray salt(ErasedSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

// There is no closing sign, so detailsOf relies on the fixed length: two characters for an ЕГН,
// six for the other kinds. The value must be folded as the details are, or its tag will not match
// a later file.
QString erasedMark(ValueKind kind, const QByteArray &salt, const QString &value)
{
    QString mark = QString(ErasedValue) + QLatin1Char(static_cast<char>(kind));
    if (kind != ValueKind::Egn)
        mark += hexTag(salt, value);
    return mark;
}

// A row erased before must keep its salt: the values behind its earlier tags are gone, so those
// tags can't be made again under a new one.
QByteArray saltOf(const QString &erasedCounterparty, const QByteArray &erasure)
{
    const qsizetype colon = erasedCounterparty.indexOf(QLatin1Char(':'));
    return colon > 0 ? QByteArray::fromHex(erasedCounterparty.left(colon).toLatin1()) : erasure;
}

// The erased counterparty is "<salt>:<tag>" in hex; the tag is empty while the counterparty kept is not the person's.
void rewrite(const Database &db, const Rewrite &r)
{
    const qsizetype colon = r.erasedCounterparty.indexOf(QLatin1Char(':'));
    QString tag = colon > 0 ? r.erasedCounterparty.mid(colon + 1) : QString();
    // A tag left by an earlier erasure wins, since `was` may by then no longer be the original
    // counterparty.
    if (tag.isEmpty() && r.persons)
        tag = hexTag(r.salt, r.was);
    // The colon is written even before an empty tag, because saltOf and alreadyImported find the
    // salt by it.
    const QString mark = QString::fromLatin1(r.salt.toHex()) + QLatin1Char(':') + tag;
    db.exec(QStringLiteral("UPDATE bank_statement_movements SET counterparty = ?, details = ?, erased_details = ?, "
                           "erased_counterparty = ? WHERE id = ?"),
            {r.counterparty, r.details, r.erasedDetails, mark, r.id});
}

void keep(const Database &db, const BankStatement &statement)
{
    // The statement's row must exist before this is called; its movements hang on the id found
    // here.
    const QVariant id = db.scalar(QStringLiteral("SELECT id FROM bank_statements WHERE iban = ? AND statement_ref = ?"),
                                  {statement.iban, statement.reference});
    db.exec(QStringLiteral("DELETE FROM bank_statement_movements WHERE statement_id = ?"), {id});
    for (const Key &k : keysOf(statement)) {
        // alreadyImported looks for undated rows by an empty text, so a missing date must not be
        // stored as NULL.
        db.exec(QStringLiteral("INSERT INTO bank_statement_movements (statement_id, movement_date, credit, "
                               "amount_cents, counterparty, details, occurrence) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, textNotNull(k.date), k.credit ? 1 : 0, k.cents, textNotNull(k.counterparty),
                 textNotNull(k.details), k.occurrence});
    }
}

} // namespace tuvel::bankmovement
