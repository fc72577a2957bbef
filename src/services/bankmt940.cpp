// The SWIFT MT940 statement reader.

#include "services/bankfiles.h"

#include "core/identifiers.h"

#include <QRegularExpression>

namespace tuvel {

namespace {

// Further lines of a field stay in its value, parted by line feeds, which mtLine needs to find its
// second line.
struct Field {
    QString tag;
    QString value;
};

QString collapsed(const QString &text)
{
    return text.simplified();
}

// Digits with at most one decimal comma and at most two decimals; a trailing comma means whole units. An amount
// past the program's bound gives none and its refusal in `past`.
std::optional<Money> mtAmount(QString text, QString *past)
{
    // "12," becomes "12,00", which the shape below accepts; it requires a digit after the comma.
    if (text.endsWith(QLatin1Char(',')))
        text += QStringLiteral("00");
    static const QRegularExpression shape(QStringLiteral("^\\d{1,15}(,\\d{1,2})?$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return bankfiles::amountOf(text, past);
}

QDate mtDate(const QString &yymmdd)
{
    // The two-digit year is taken as 20yy, so "260305" is 5 March 2026. A day the calendar lacks
    // gives an invalid date, which the callers test for.
    return QDate::fromString(QStringLiteral("20") + yymmdd, QStringLiteral("yyyyMMdd"));
}

// Some banks date month-end interest 30 or 31 February: read as the last day of February.
QDate mtValueDate(const QString &yymmdd)
{
    const QDate date = mtDate(yymmdd);
    if (date.isValid() || yymmdd.size() != 6 || yymmdd.mid(2, 2) != QLatin1String("02"))
        return date;
    const int day = yymmdd.mid(4, 2).toInt();
    if (day != 30 && day != 31)
        return date;
    // The month's first day is valid where the 30th is not, and gives its length: "260230" goes
    // through 1 February 2026 and 27 more days to the 28th, and "240230" ends on the 29th.
    const QDate first = mtDate(yymmdd.left(4) + QStringLiteral("01"));
    return first.isValid() ? first.addDays(first.daysInMonth() - 1) : date;
}

// "D260305EUR1200,00" gives -1200.00, 5 March 2026 and EUR. On false the outputs may already be
// partly set, and a filled `past` tells an amount over the bound from a malformed field.
bool mtBalance(const QString &value, Money &amount, QDate &date, QString &currency, QString *past)
{
    static const QRegularExpression pattern(QStringLiteral("^([CD])(\\d{6})([A-Z]{3})([\\d,]+)"));
    const QRegularExpressionMatch m = pattern.match(value.trimmed());
    if (!m.hasMatch())
        return false;
    const std::optional<Money> parsed = mtAmount(m.captured(4), past);
    if (!parsed)
        return false;
    amount = m.captured(1) == QLatin1String("D") ? -*parsed : *parsed;
    date = mtDate(m.captured(2));
    currency = m.captured(3);
    return date.isValid();
}

void mtDetails(const QString &value, StatementEntry &entry)
{
    // Line ends are dropped and not turned into spaces, so that a marker or a word cut by the line
    // width becomes whole again.
    const QString joined = QString(value).remove(QLatin1Char('\n'));
    static const QRegularExpression marker(QStringLiteral("\\?(\\d{2})"));
    QList<QRegularExpressionMatch> marks;
    for (auto it = marker.globalMatch(joined); it.hasNext();)
        marks << it.next();
    // Without markers the value is free text: its line ends become spaces and the account is
    // looked for in the whole of it.
    if (marks.isEmpty()) {
        entry.details = collapsed(QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        entry.iban = bankfiles::ibanIn(entry.details);
        return;
    }
    QStringList lines;
    QStringList names;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        // Each part runs from the end of its marker to the start of the next, the last one to the
        // end of the value. Text before the first marker is not used.
        const qsizetype from = marks[i].capturedEnd(0);
        const qsizetype to = i + 1 < marks.size() ? marks[i + 1].capturedStart(0) : joined.size();
        const QString text = joined.mid(from, to - from).trimmed();
        if (text.isEmpty())
            continue;
        const int code = marks[i].captured(1).toInt();
        if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63)) {
            lines << text;
        } else if (code == 32 || code == 33) {
            // The parts of the name are joined below with nothing between them, as the second may
            // go on in the middle of a word; the parts of the details get a space.
            names << text;
        } else if (code == 31) {
            const QString account = iban::normalize(text);
            // An account that is no valid IBAN is passed over, which leaves the search of the
            // whole text below to find one.
            if (iban::isValid(account))
                entry.iban = account;
        }
    }
    entry.details = collapsed(lines.join(QLatin1Char(' ')));
    entry.name = collapsed(names.join(QString()));
    if (entry.iban.isEmpty())
        entry.iban = bankfiles::ibanIn(joined);
}

// A :61: value as one entry; empty error on success.
QString mtLine(const QString &value, StatementEntry &entry)
{
    // Banks write spaces in place of an absent entry date and pad the transaction type with spaces.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{6})(?:(\\d{4})| {1,4})?(RC|RD|C|D)([A-Z])?([\\d,]+) *([A-Z][A-Z0-9 ]{3})([^\\n/]*)"
                       "(?://([^\\n]*))?(?:\\n([\\s\\S]*))?$"));
    // "2603050305C1200,00NTRFINV101//REF1" gives date 260305, entry date 0305, mark C, amount
    // 1200,00, type NTRF, reference INV101 and bank reference REF1; a following line goes to
    // capture 9. The marks RC and RD come with C and D in one choice, and the spaces after the
    // amount are skipped.
    const QRegularExpressionMatch m = pattern.match(value.trimmed());
    if (!m.hasMatch())
        return QStringLiteral("Невалидно движение в поле :61: „%1“.").arg(value.left(40));
    entry.date = mtValueDate(m.captured(1));
    QString past;
    const std::optional<Money> amount = mtAmount(m.captured(5), &past);
    // Tested before the missing amount, since an amount over the bound also gives none and has a
    // reason of its own to tell.
    if (!past.isEmpty())
        return QStringLiteral("Движението в поле :61: „%1“ не се приема. %2").arg(value.left(40).trimmed(), past);
    if (!entry.date.isValid() || !amount)
        return QStringLiteral("Невалидна дата или сума в поле :61: „%1“.").arg(value.left(40));
    const QString mark = m.captured(3);
    // A reversed debit brings money back, so RD counts as credit and RC as debit. The amount
    // itself carries no sign here.
    entry.credit = mark == QLatin1String("C") || mark == QLatin1String("RD");
    entry.reversal = mark.startsWith(QLatin1Char('R'));
    entry.amount = *amount;
    const QString bankRef = m.captured(8).trimmed();
    // The bank's reference, after the two slashes, is preferred; the one before them serves when
    // it is absent.
    entry.reference = bankRef.isEmpty() ? m.captured(7).trimmed() : bankRef;
    entry.details = collapsed(m.captured(9));
    return {};
}

// A line opening with a tag starts a field and any other line continues the last one, except for
// the message envelope: a lone "-", a line from "-}" and a line from "{".
QList<Field> mtFields(const QString &text)
{
    static const QRegularExpression tagLine(QStringLiteral("^:(\\d{2}[A-Z]?):(.*)$"));
    QList<Field> fields;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = raw.toString().remove(QLatin1Char('\r'));
        const QRegularExpressionMatch m = tagLine.match(line);
        if (m.hasMatch()) {
            fields.append({m.captured(1), m.captured(2)});
            continue;
        }
        const QString stripped = line.trimmed();
        if (stripped == QLatin1String("-") || line.startsWith(QLatin1String("-}")) || line.startsWith(QLatin1Char('{')))
            continue;
        // Text before the first tag has no field to join and is passed over.
        if (fields.isEmpty() || stripped.isEmpty())
            continue;
        fields.last().value += QLatin1Char('\n') + line;
    }
    return fields;
}

// Pages of one statement sent as separate messages (same account and statement number, each page opening
// with the balance the page before closed with) are joined into one statement.
void joinPages(QList<BankStatement> &statements, QStringList &numbers)
{
    // Walked from the end, so a removal does not move the pairs still to be compared, and a third
    // page reaches the first through the second with its entries in order.
    for (qsizetype i = statements.size() - 1; i > 0; --i) {
        BankStatement &prev = statements[i - 1];
        const BankStatement &page = statements[i];
        // The part before the slash is the statement and the rest its page: "12/1" and "12/2" are
        // both "12".
        const QString number = numbers[i].section(QLatin1Char('/'), 0, 0);
        if (number.isEmpty() || number != numbers[i - 1].section(QLatin1Char('/'), 0, 0) || page.iban != prev.iban
            || !page.hasOpening || page.opening != prev.closing || page.currency != prev.currency)
            continue;
        prev.entries += page.entries;
        prev.closing = page.closing;
        prev.date = page.date;
        // Built before the removal below, since `page` refers to the element that goes. The joined
        // statement takes the last page's day, as in "12 2026-03-05".
        prev.reference = QStringLiteral("%1 %2").arg(number, page.date.toString(QStringLiteral("yyyy-MM-dd")));
        statements.removeAt(i);
        numbers.removeAt(i);
    }
}

} // namespace

StatementRead readMt940(const QByteArray &bytes)
{
    // A refusal partway leaves the statements gathered so far in the result, so a caller must look
    // at the error first.
    StatementRead read;
    const QString text = decodeBankText(bytes);
    // Counted before the fields are gathered, so that an oversized file is not read whole.
    if (text.count(QLatin1String("\n:61:")) + (text.startsWith(QLatin1String(":61:")) ? 1 : 0) > MaxStatementEntries) {
        read.error = bankfiles::tooManyEntries();
        return read;
    }
    const QList<Field> fields = mtFields(text);
    if (fields.isEmpty()) {
        read.error = QStringLiteral("Файлът не е извлечение MT940: няма полета :20:, :25:, :60F:.");
        return read;
    }
    QList<BankStatement> &list = read.statements;
    // Grows and shrinks together with `list`: joinPages pairs the two by index.
    QStringList numbers; // the statement number of each statement, for joining pages
    QString reference;
    QString number;
    bool closed = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString &tag = fields[i].tag;
        const QString &value = fields[i].value;
        // The first field opens a statement whatever its tag, so that last() below has an element
        // to return.
        if (tag == QLatin1String("20") || i == 0) {
            list.append(BankStatement{});
            numbers.append(QString());
        }
        BankStatement &st = list.last();
        if (tag == QLatin1String("20")) {
            reference = value.trimmed();
            number.clear();
            closed = false;
        } else if (tag == QLatin1String("25")) {
            const QString account = value.trimmed().toUpper();
            // The slash becomes a space so that an IBAN after a bank code stands as a word of its
            // own. When none is found, the part after the last slash is kept as the account.
            st.iban = bankfiles::ibanIn(QString(account).replace(QLatin1Char('/'), QLatin1Char(' ')));
            if (st.iban.isEmpty())
                st.iban = iban::normalize(account.section(QLatin1Char('/'), -1));
        } else if (tag == QLatin1String("28C") || tag == QLatin1String("28")) {
            number = value.trimmed();
            numbers.last() = number;
        } else if (tag == QLatin1String("60F") || tag == QLatin1String("60M")) {
            Money amount;
            QDate date;
            QString past;
            if (!mtBalance(value, amount, date, st.currency, &past)) {
                read.error = past.isEmpty() ? QStringLiteral("Невалидно начално салдо в поле :%1:.").arg(tag)
                                            : QStringLiteral("Началното салдо в поле :%1: не се приема. %2").arg(tag, past);
                return read;
            }
            // The first opening balance stands; a later one in the same statement must parse but
            // does not replace it.
            if (!st.hasOpening) {
                st.hasOpening = true;
                st.opening = amount;
            }
        } else if (tag == QLatin1String("61")) {
            StatementEntry entry;
            read.error = mtLine(value, entry);
            if (!read.error.isEmpty())
                return read;
            st.entries.append(entry);
        } else if (tag == QLatin1String("86")) {
            // Details with no movement before them, or after the closing balance, belong to no
            // entry and would otherwise overwrite those of the last one.
            if (st.entries.isEmpty() || closed)
                continue;
            StatementEntry &entry = st.entries.last();
            // mtDetails replaces the details even with nothing, so those from the movement's own
            // second line are put back when the field brings none.
            const QString before = entry.details;
            mtDetails(value, entry);
            if (entry.details.isEmpty())
                entry.details = before;
        } else if (tag == QLatin1String("62F") || tag == QLatin1String("62M")) {
            QString currency;
            QString past;
            if (!mtBalance(value, st.closing, st.date, currency, &past)) {
                read.error = past.isEmpty() ? QStringLiteral("Невалидно крайно салдо в поле :%1:.").arg(tag)
                                            : QStringLiteral("Крайното салдо в поле :%1: не се приема. %2").arg(tag, past);
                return read;
            }
            // The opening balance's currency has precedence; the closing one fills in only when
            // there was none.
            if (st.currency.isEmpty())
                st.currency = currency;
            st.reference = QStringLiteral("%1 %2").arg(number.isEmpty() ? reference : number,
                                                       st.date.toString(QStringLiteral("yyyy-MM-dd")));
            closed = true;
        }
    }
    for (const BankStatement &st : list) {
        // Only a closing balance sets the date, so an invalid one here means the statement had
        // none.
        if (!st.date.isValid()) {
            read.error = QStringLiteral("В извлечението няма крайно салдо (поле :62F:).");
            return read;
        }
    }
    // Must come after the loop over all fields, as pages are compared by closing balance and named
    // by closing date.
    joinPages(list, numbers);
    return read;
}

} // namespace tuvel
