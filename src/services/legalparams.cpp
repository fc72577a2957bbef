/*
 * Keeps dated legal values as rows keyed by parameter and start date, and resolves a day to the
 * newest row already started. Values change by a user's edit or deletion, or by a JSON package,
 * and both ways pass through legal::postedRefusal, which has the change made and then tells
 * whether a posted payroll month objects. That is why set, remove and apply each do their work
 * inside one transaction. preview gives every package row a status against the stored values, and
 * apply writes by those statuses. The source column links the two ways: a differing value entered
 * by hand is not overwritten by a package.
 */
#include "legalparams.h"

#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/document.h"
#include "core/periods.h"
#include "core/plural.h"
#include "payroll.h"
#include "payrollkeys.h"
#include "support.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tuvel {

namespace {

const QString Entity = QStringLiteral("legal_param");
// Stored in the source column and compared again by remove and preview. With another text here,
// rows already stored under this one could no longer be deleted, and packages would overwrite
// them.
const QString ByHand = QStringLiteral("потребител");
const QString PackageFormat = QStringLiteral("orx-legal-params");

// The column list shared by `all` and `history`.
const QString ParamColumns =
    QStringLiteral("SELECT p.key, p.valid_from, p.value, p.source, p.note, COALESCE(p.changed_by, '') "
                   "FROM legal_params p LEFT JOIN legal_param_defs d ON d.key = p.key ");

// One row exists per key and start date, so a second write on the same date replaces the first.
// The source is replaced too: a package value edited by hand becomes a by-hand one, which remove
// accepts and preview marks "kept".
const QString Upsert = QStringLiteral(
    "INSERT INTO legal_params (key, valid_from, value, source, note, changed_by, changed_at) "
    "VALUES (?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime')) "
    "ON CONFLICT (key, valid_from) DO UPDATE SET value = excluded.value, source = excluded.source, "
    "note = excluded.note, changed_by = excluded.changed_by, changed_at = excluded.changed_at");

// Group 1 is the month and group 2 the day. The pattern checks the shape only, so "13-45" matches;
// problem tests the captures as a real date. The static keeps the expression compiled between
// calls.
const QRegularExpression &monthDayPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2})-(\\d{2})$"));
    return pattern;
}

// The non-empty comma-separated parts of a list of dates, trimmed.
QStringList dateParts(const QString &value)
{
    QStringList parts;
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        // SkipEmptyParts drops "" but not " ", so blanks are tested again after trimming:
        // "2025-05-02, ,2025-12-29," gives two parts.
        if (!t.isEmpty())
            parts << t;
    }
    return parts;
}

// Reads by position, so the order here must follow ParamColumns: key, valid_from, value, source,
// note, changed_by.
QList<LegalParam> readParams(QSqlQuery q)
{
    QList<LegalParam> list;
    while (q.next()) {
        list << LegalParam{q.value(0).toString(), fromIsoDate(q.value(1).toString()), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    }
    return list;
}

QString notAPackage()
{
    return QStringLiteral("Файлът не е пакет със законови параметри на Orvexa.");
}

// A key from a package as a message shows it: on one line and not endless.
QString shownKey(const QString &key)
{
    constexpr qsizetype Longest = 60;
    // simplified turns line breaks and runs of spaces into single spaces before the length is
    // measured. A key of 75 characters shows its first 60 and an ellipsis.
    const QString k = key.simplified();
    return k.size() > Longest ? k.left(Longest) + QChar(0x2026) : k;
}

// Compares as text first and as numbers second, so "10.5" and "10.50" are the same value. Texts
// that are not both numbers, such as lists of dates, count as equal only when identical.
bool sameValue(const QString &stored, const QString &given)
{
    if (stored == given)
        return true;
    const auto a = Decimal::parse(stored);
    const auto b = Decimal::parse(given);
    return a && b && *a == *b;
}

} // namespace

namespace legal {

// With rows from 2024-01-01 and 2025-01-01, the date 2024-12-31 gets the first, 2025-01-01 the
// second, and 2023-12-31 gets nothing. The dates are compared as ISO text, whose alphabetical
// order is also the order of time.
std::optional<QString> value(const Database &db, const QString &key, const QDate &date)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT value FROM legal_params WHERE key = ? AND valid_from <= ? "
                                         "ORDER BY valid_from DESC LIMIT 1"),
                          {key, isoDate(date)});
    if (!q.next())
        return std::nullopt;
    return textNotNull(q.value(0).toString());
}

// Has no date condition, so it may return a value that is not in force yet.
std::optional<QString> latest(const Database &db, const QString &key)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT value FROM legal_params WHERE key = ? ORDER BY valid_from DESC LIMIT 1"),
                          {key});
    if (!q.next())
        return std::nullopt;
    return textNotNull(q.value(0).toString());
}

Decimal decimal(const Database &db, const QString &key, const QDate &date)
{
    if (const auto text = value(db, key, date)) {
        if (const auto number = Decimal::parse(*text))
            return *number;
    }
    // Reached both when no row is in force and when its text is no number, so a caller never gets
    // a silent zero for a missing parameter.
    throw DbError(QStringLiteral("Липсва законов параметър %1 за %2.").arg(key, dateText(date)));
}

// The change is made whether or not it is refused, so a non-empty answer must be followed by a
// rollback. Inside a transaction the callers do this by returning fail.
QString postedRefusal(const Database &db, const QStringList &keys, const QDate &from, const std::function<void()> &change)
{
    // Keys that payroll does not read by month cannot alter a posted one, so the change is made
    // without a check. An empty key list also leaves here, which keeps keys.first() below valid.
    if (std::none_of(keys.cbegin(), keys.cend(), payrollkey::readByMonth)) {
        change();
        return {};
    }
    // Must be read before the change is made; afterwards the old values are gone and the refusal
    // could not tell which key differs.
    QList<std::optional<QString>> before;
    // The values in force from the date hold until each key's next one.
    QDate until(1, 1, 1);
    // Finds the end of the affected span as the latest of the keys' next start dates. If the next
    // values start on 2025-01-01 and 2025-07-01, until is 2025-07-01. A key with no later value
    // makes until invalid, meaning no end, and it stays invalid for the remaining keys.
    for (const QString &key : keys) {
        before << value(db, key, from);
        const QDate next = fromIsoDate(
            db.scalar(QStringLiteral("SELECT MIN(valid_from) FROM legal_params WHERE key = ? AND valid_from > ?"),
                      {key, isoDate(from)})
                .toString());
        until = (!next.isValid() || !until.isValid()) ? QDate() : std::max(until, next);
    }
    // The change is handed over instead of being called here, since the months have to be compared
    // before and after it. An invalid result means that no posted month is altered.
    const QDate posted = PayrollService{db, {}}.alteredPostedMonth(from, until, change);
    if (!posted.isValid())
        return {};
    // Named by the first key whose value it changes.
    QString named = keys.first();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const std::optional<QString> after = value(db, keys.at(i), from);
        // With a value on both sides the numbers decide; otherwise a value that appeared or
        // vanished counts as a difference. Deleting a key's only value gives "10" before and
        // nothing after, so that key is named.
        if ((before.at(i) && after) ? !sameValue(*before.at(i), *after) : before.at(i).has_value() != after.has_value()) {
            named = keys.at(i);
            break;
        }
    }
    const QString title = db.scalar(QStringLiteral("SELECT title FROM legal_param_defs WHERE key = ?"), {named}).toString();
    return postedMessage(posted, title.isEmpty() ? named : title);
}

// The earliest start date offered is the first day of the month after the posted one: for
// 2025-03-01 the message gives 1 April 2025.
QString postedMessage(const QDate &posted, const QString &title)
{
    return QStringLiteral("Ведомостта за %1 е осчетоводена със сегашната стойност на „%2“. Първо сторнирайте "
                          "ведомостта или въведете стойност в сила от %3 или по-късно.")
        .arg(Period{posted.year(), posted.month(), false, {}}.label(), title, dateText(posted.addMonths(1)));
}

} // namespace legal

// Counts the same two statuses that apply writes; the two conditions must change together, or the
// number announced will differ from the number written.
int LegalPackage::pending() const
{
    int n = 0;
    for (const LegalPackageRow &row : rows) {
        if (row.status == QLatin1String("new") || row.status == QLatin1String("changed"))
            ++n;
    }
    return n;
}

QList<LegalParamDef> LegalParamService::defs() const
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT key, title, section, kind, basis FROM legal_param_defs ORDER BY sort, key"));
    QList<LegalParamDef> list;
    while (q.next()) {
        list << LegalParamDef{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString()};
    }
    return list;
}

// Loads all definitions to find one, which suits a single lookup. preview handles many rows and
// builds a hash instead.
std::optional<LegalParamDef> LegalParamService::def(const QString &key) const
{
    for (const LegalParamDef &d : defs()) {
        if (d.key == key)
            return d;
    }
    return std::nullopt;
}

QList<LegalParam> LegalParamService::all() const
{
    // A stored key without a definition has no sort after the LEFT JOIN, so 9999 stands in and
    // moves it behind the defined ones.
    return readParams(db.exec(ParamColumns + QStringLiteral("ORDER BY COALESCE(d.sort, 9999), p.key, p.valid_from DESC")));
}

QList<LegalParam> LegalParamService::history(const QString &key) const
{
    return readParams(db.exec(ParamColumns + QStringLiteral("WHERE p.key = ? ORDER BY p.valid_from DESC"), {key}));
}

OpResult LegalParamService::set(const QString &key, const QDate &validFrom, const QString &value,
                                const QString &note) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The definition supplies the kind by which the value is checked, so an unknown key has to
        // be refused first.
        const auto definition = def(key);
        if (!definition)
            return fail(QStringLiteral("Непознат параметър %1.").arg(key));
        if (!validFrom.isValid())
            return fail(QStringLiteral("Датата „в сила от“ е във вид дд.мм.гггг."));
        const QString problemText = problem(definition->kind, value);
        if (!problemText.isEmpty())
            return fail(problemText);

        // Stored without outer spaces, the form in which problem checked it and in which preview
        // compares package values.
        const QString trimmed = textNotNull(value.trimmed());
        const QString posted = legal::postedRefusal(db, {key}, validFrom, [&] {
            db.exec(Upsert, {key, isoDate(validFrom), trimmed, ByHand, textNotNull(note.simplified()), user});
        });
        // The row is already written at this point; failing is what makes the transaction undo it.
        if (!posted.isEmpty())
            return fail(posted);
        writeAudit(db, user,
                   QStringLiteral("Законов параметър „%1“ от %2: %3")
                       .arg(definition->title, dateText(validFrom), display(definition->kind, trimmed)),
                   Entity);
        return {};
    });
}

OpResult LegalParamService::remove(const QString &key, const QDate &validFrom) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QVariantList where = {key, isoDate(validFrom)};
        const QString source =
            db.scalar(QStringLiteral("SELECT source FROM legal_params WHERE key = ? AND valid_from = ?"), where).toString();
        // No row gives a null scalar, which reads as an empty text, so this test stands for "no
        // such value".
        if (source.isEmpty())
            return fail(QStringLiteral("Няма такава стойност."));
        if (source != ByHand)
            return fail(QStringLiteral("Стойностите, които идват с програмата, не се изтриват. "
                                       "Въведете нова стойност с по-късна дата."));
        // Deleting puts the previous value back in force from this date. With 10 from 2024 and 12
        // by hand from 2025, removing the latter makes 2025 use 10 again, which can alter a posted
        // month as much as a new value would.
        const QString posted = legal::postedRefusal(db, {key}, validFrom, [&] {
            db.exec(QStringLiteral("DELETE FROM legal_params WHERE key = ? AND valid_from = ?"), where);
        });
        if (!posted.isEmpty())
            return fail(posted);
        writeAudit(db, user,
                   QStringLiteral("Изтрита стойност на законов параметър %1 от %2").arg(key, dateText(validFrom)),
                   Entity);
        return {};
    });
}

// Unites the lists of all rows started by the limit, not just the newest, so a later row adds days
// and does not withdraw earlier ones. For 2025-03-10 the limit is 2027-03-10. It applies to a
// row's start date, not to the days listed in it.
QSet<QDate> LegalParamService::extraNonWorking(const QDate &date) const
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT value FROM legal_params WHERE key = 'calendar.extra_nonworking' AND valid_from <= ?"),
        {isoDate(date.addYears(2))});
    QSet<QDate> days;
    while (q.next()) {
        for (const QString &part : dateParts(q.value(0).toString())) {
            const QDate day = fromIsoDate(part);
            if (day.isValid())
                days.insert(day);
        }
    }
    return days;
}

QString LegalParamService::problem(const QString &kind, const QString &value)
{
    const QString v = value.trimmed();
    // Must come before the test for an empty value, because an empty list is valid here and means
    // no extra days; display shows it as "няма".
    if (kind == QLatin1String("dates")) {
        for (const QString &part : dateParts(v)) {
            if (!fromIsoDate(part).isValid())
                return QStringLiteral("Датите се изписват като ГГГГ-ММ-ДД, разделени със запетая.");
        }
        return {};
    }
    if (v.isEmpty())
        return QStringLiteral("Въведете стойност.");
    if (kind == QLatin1String("percent") || kind == QLatin1String("number")) {
        const auto number = Decimal::parse(v);
        if (!number || number->micros < 0)
            return QStringLiteral("Въведете неотрицателно число с десетична запетая или точка, например 10,5.");
        // A Decimal counts millionths, so 100 percent is 100 × 1 000 000 = 100 000 000 micros.
        // Exactly 100 passes and 100.000001 does not.
        if (kind == QLatin1String("percent") && number->micros > 100000000)
            return QStringLiteral("Процентът е между 0 и 100.");
        return {};
    }
    if (kind == QLatin1String("amount")) {
        const auto amount = Money::parse(v);
        if (!amount || amount->cents < 0)
            return QStringLiteral("Въведете сума с две десетични цифри.");
        return {};
    }
    if (kind == QLatin1String("day")) {
        bool ok = false;
        const int day = v.toInt(&ok, 10);
        if (!ok || day < 1 || day > 31)
            return QStringLiteral("Въведете ден от месеца, от 1 до 31.");
        return {};
    }
    if (kind == QLatin1String("monthday")) {
        const QRegularExpressionMatch m = monthDayPattern().match(v);
        // The year is only a frame for checking the day. 2024 is a leap year, so "02-29" is
        // accepted while "02-30" is refused.
        if (!m.hasMatch() || !QDate(2024, m.captured(1).toInt(), m.captured(2).toInt()).isValid())
            return QStringLiteral("Въведете месец и ден като ММ-ДД, например 06-30.");
        return {};
    }
    // Other kinds, "text" among them, accept anything that is not blank.
    return {};
}

QString LegalParamService::display(const QString &kind, const QString &value)
{
    if (kind == QLatin1String("percent")) {
        const auto number = Decimal::parse(value);
        return number ? number->toString() + QStringLiteral(" %") : value;
    }
    if (kind == QLatin1String("amount")) {
        const auto amount = Money::parse(value);
        return amount ? amount->toString() : value;
    }
    if (kind == QLatin1String("monthday")) {
        const QString v = value.trimmed();
        if (!monthDayPattern().match(v).hasMatch())
            return value;
        // The pattern guarantees five characters, so fixed positions are enough: "06-30" gives
        // "30" and "06", shown as "30.06".
        return v.mid(3) + QLatin1Char('.') + v.left(2);
    }
    if (kind == QLatin1String("dates")) {
        QStringList shown;
        for (const QString &part : dateParts(value)) {
            const QDate day = fromIsoDate(part);
            shown << (day.isValid() ? dateText(day) : part);
        }
        return shown.isEmpty() ? QStringLiteral("няма") : shown.join(QStringLiteral(", "));
    }
    if (kind == QLatin1String("day"))
        return value + QStringLiteral("-о число");
    return value;
}

LegalPackage LegalParamService::preview(const QByteArray &bytes) const
{
    LegalPackage package;
    // Tested before parsing, so an oversized file costs no JSON work. Exactly MaxPackageBytes is
    // still accepted.
    if (bytes.size() > MaxPackageBytes) {
        package.error = QStringLiteral("Файлът е твърде голям за пакет със законови параметри (най-много %1 KB).")
                            .arg(MaxPackageBytes / 1024);
        return package;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        package.error = notAPackage();
        return package;
    }
    // A document whose top level is an array gives an empty object here, and the format test below
    // then refuses it.
    const QJsonObject object = doc.object();
    const QJsonValue params = object.value(QStringLiteral("params"));
    // A package without rows may leave out "params", but rows of another shape are no package.
    if (object.value(QStringLiteral("format")).toString() != PackageFormat
        || !(params.isUndefined() || params.isNull() || params.isArray())) {
        package.error = notAPackage();
        return package;
    }
    package.version = object.value(QStringLiteral("version")).toString();
    package.issuedOn = fromIsoDate(object.value(QStringLiteral("issued_on")).toString());
    package.note = object.value(QStringLiteral("note")).toString();
    package.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    if (package.version.isEmpty() || !package.issuedOn.isValid()) {
        package.error = QStringLiteral("Пакетът няма версия или дата на издаване.");
        return package;
    }

    try {
        // One query for all definitions serves every row of the package.
        QHash<QString, LegalParamDef> definitions;
        for (const LegalParamDef &d : defs())
            definitions.insert(d.key, d);
        const QJsonArray array = params.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // JSON values of another type read as empty: a row that is no object has no key, and a
            // percent written as 10.5 without quotes becomes "" and is refused. One bad row
            // rejects the whole package.
            const QJsonObject element = array.at(i).toObject();
            LegalPackageRow row;
            row.key = element.value(QStringLiteral("key")).toString();
            row.validFrom = fromIsoDate(element.value(QStringLiteral("valid_from")).toString());
            // Without the spaces around it, as it is checked and as a value entered by hand is stored.
            row.value = element.value(QStringLiteral("value")).toString().trimmed();
            row.basis = element.value(QStringLiteral("basis")).toString();

            const auto definition = definitions.constFind(row.key);
            if (definition == definitions.constEnd() || !row.validFrom.isValid()
                || !problem(definition->kind, row.value).isEmpty()) {
                package.rows.clear();
                package.error = row.key.trimmed().isEmpty()
                    ? QStringLiteral("Пакетът съдържа невалиден ред № %1: липсва ключ на параметъра.").arg(i + 1)
                    : QStringLiteral("Пакетът съдържа невалиден ред за %1.").arg(shownKey(row.key));
                return package;
            }

            QSqlQuery q = db.exec(QStringLiteral("SELECT value, source FROM legal_params WHERE key = ? AND valid_from = ?"),
                                  {row.key, isoDate(row.validFrom)});
            if (!q.next()) {
                row.status = QStringLiteral("new");
            } else {
                row.current = q.value(0).toString();
                // Equality is tested before the source, so a by-hand value that agrees with the
                // package is "same", and only a differing one is "kept".
                if (sameValue(row.current, row.value))
                    row.status = QStringLiteral("same");
                else if (q.value(1).toString() == ByHand)
                    row.status = QStringLiteral("kept");
                else
                    row.status = QStringLiteral("changed");
            }
            package.rows << row;
        }
    } catch (const DbError &e) {
        package.rows.clear();
        package.error = e.message;
    }
    return package;
}

OpResult LegalParamService::apply(const QByteArray &bytes) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // Checked anew inside the transaction, so the statuses describe the data about to be
        // written and not what an earlier preview saw.
        const LegalPackage package = preview(bytes);
        if (!package.error.isEmpty())
            return fail(package.error);

        const QString source = QStringLiteral("пакет ") + package.version;
        qint64 written = 0;
        for (const LegalPackageRow &row : package.rows) {
            // "same" rows need no write, and "kept" rows preserve what the user entered.
            if (row.status != QLatin1String("new") && row.status != QLatin1String("changed"))
                continue;
            // As a value entered by hand, one that a posted month's payroll would work out otherwise with refuses
            // the package.
            const QString posted = legal::postedRefusal(db, {row.key}, row.validFrom, [&] {
                db.exec(Upsert,
                        {row.key, isoDate(row.validFrom), textNotNull(row.value), source, textNotNull(row.basis), user});
            });
            if (!posted.isEmpty())
                return fail(posted);
            ++written;
        }
        // Recorded even when no value was written. Applying the same version again updates who,
        // when and the hash, while issued_on and note stay as first stored.
        db.exec(QStringLiteral("INSERT INTO legal_packages (version, issued_on, applied_by, sha256, note) "
                               "VALUES (?, ?, ?, ?, ?) ON CONFLICT (version) DO UPDATE SET "
                               "applied_at = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), "
                               "applied_by = excluded.applied_by, sha256 = excluded.sha256"),
                {package.version, isoDate(package.issuedOn), user, package.sha256, textNotNull(package.note)});
        writeAudit(db, user,
                   QStringLiteral("Приложен пакет със законови параметри %1: %2")
                       .arg(package.version, countOf(written, QStringLiteral("стойност"), QStringLiteral("стойности"))),
                   Entity);
        return OpResult{written, QString()};
    });
}

QByteArray LegalParamService::bundledPackage()
{
    QFile file(QStringLiteral(":/legal/params.json"));
    // An empty result passed to preview is refused as no package, because empty bytes do not parse
    // as JSON.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tuvel
