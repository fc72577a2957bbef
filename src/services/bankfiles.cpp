#include "services/bankfiles.h"

#include "core/identifiers.h"
#include "core/textbound.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tuvel {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The bytes as Windows-1251 through Qt's codec (ICU's table of the whole code page). Without the codec every byte
// past ASCII reads as the replacement character, so that the text is refused as unreadable, never garbled.
QString cp1251(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.append(uchar(c) < 0x80 ? QChar(uchar(c)) : QChar(QChar::ReplacementCharacter));
    return text;
}

// The UTF-16 byte order of the bytes: by the byte-order mark, else by ASCII with zero high bytes at the start.
std::optional<QStringConverter::Encoding> utf16Of(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    if (bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0)
        return QStringConverter::Utf16LE;
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] != 0 && bytes[2] == 0 && bytes[3] != 0)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

bool validUtf8(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end counts as malformed, so the whole file is read by the table.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// The length of the well-formed UTF-8 sequence at the start of the bytes (Unicode, table 3-7); 0 when none.
qsizetype sequenceAt(QByteArrayView bytes)
{
    const uchar lead = uchar(bytes.front());
    qsizetype length = 3;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else if (lead < 0xE1 || lead > 0xEF)
        return 0;
    if (bytes.size() < length || uchar(bytes[1]) < low || uchar(bytes[1]) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (uchar(bytes[i]) < 0x80 || uchar(bytes[i]) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

StatementFormat detectStatementFormat(const QByteArray &bytes)
{
    if (const auto utf16 = utf16Of(bytes)) {
        // The XML reader reads UTF-16 itself; the other formats are looked at in their text.
        const QString text = decodeBankText(bytes);
        if (text.trimmed().startsWith(QLatin1Char('<')))
            return StatementFormat::Camt053;
        return detectStatementFormat(text.toUtf8());
    }
    QByteArrayView head = QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 4096));
    while (!head.isEmpty() && isAsciiSpace(head.front()))
        head = head.sliced(1);
    while (!head.isEmpty() && isAsciiSpace(head.back()))
        head.chop(1);
    if (head.startsWith('<') || head.startsWith("\xEF\xBB\xBF<"))
        return StatementFormat::Camt053;
    if (bytes.contains(":20:") && (bytes.contains(":60F:") || bytes.contains(":60M:") || bytes.contains(":61:")))
        return StatementFormat::Mt940;
    return StatementFormat::Csv;
}

QString decodeBankText(const QByteArray &bytes)
{
    if (const auto utf16 = utf16Of(bytes)) {
        QStringDecoder decoder(*utf16, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // Stateless: a sequence cut off at the end counts as malformed, so the whole file is read by the table.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp1251(bytes);
}

qint32 strayByteLine(const QByteArray &bytes)
{
    if (utf16Of(bytes) || validUtf8(bytes))
        return 0;
    // Windows-1251 text forms a sequence now and then (a capital letter before a closing quote), UTF-8 text with
    // a stray byte forms one for every letter.
    qsizetype sequences = 0;
    qsizetype stray = 0;
    qsizetype first = -1;
    for (qsizetype i = 0; i < bytes.size();) {
        if (uchar(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = sequenceAt(QByteArrayView(bytes).sliced(i));
        if (length > 0) {
            ++sequences;
            i += length;
            continue;
        }
        if (first < 0)
            first = i;
        ++stray;
        ++i;
    }
    if (first < 0 || sequences <= stray)
        return 0;
    qint32 line = 1;
    for (qsizetype i = 0; i < first; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n'))
            ++line;
    }
    return line;
}

namespace bankfiles {

QDate parseIsoDate(const QString &text)
{
    const QString head = text.left(10);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!iso.match(head).hasMatch())
        return {};
    return QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
}

std::optional<Money> amountOf(const QString &text, QString *past)
{
    const std::optional<Money> amount = Money::parse(text);
    if (!amount)
        return std::nullopt;
    if (!withinAmountBound(amount->cents)) {
        if (past)
            *past = amountBoundRefusal(*amount);
        return std::nullopt;
    }
    return amount;
}

QString withoutZeroDecimals(const QString &text)
{
    static const QRegularExpression extra(QStringLiteral("^([+-]?\\d+[.,]\\d{2})0+$"));
    const QRegularExpressionMatch m = extra.match(text);
    return m.hasMatch() ? m.captured(1) : text;
}

QString tooManyEntries()
{
    return QStringLiteral("Файлът е твърде голям за банково извлечение: едно извлечение има най-много %1 движения.")
        .arg(QLocale(QLocale::Bulgarian).toString(qint64(MaxStatementEntries)));
}

QString notAStatement()
{
    return QStringLiteral("Файлът не е банково извлечение във формат camt.053, MT940 или CSV.");
}

QString textsTooLong(const BankStatement &statement)
{
    // A reference the readers compose of a file's number and dates, or of a table's days and sum, holds well
    // within a few words.
    if (QString refusal = textBoundRefusal(QStringLiteral("Номерът на извлечението"), statement.reference, textbound::Short);
        !refusal.isEmpty())
        return refusal;
    for (qsizetype i = 0; i < statement.entries.size(); ++i) {
        const StatementEntry &e = statement.entries.at(i);
        const QString refusal = textBoundRefusal({
            {QStringLiteral("Името на контрагента"), e.name, textbound::Name},
            {QStringLiteral("Референцията"), e.reference, textbound::Code},
            {QStringLiteral("Основанието"), e.details, textbound::Text},
        });
        if (!refusal.isEmpty())
            return QStringLiteral("Движение %1: %2").arg(i + 1).arg(refusal);
    }
    return {};
}

QString encodingWarning(const QByteArray &bytes)
{
    if (utf16Of(bytes) || validUtf8(bytes))
        return {};
    // A Cyrillic letter in UTF-8 is D0 or D1 followed by a continuation byte: in Windows-1251 text the pair is rare.
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const uchar lead = uchar(bytes[i]);
        const uchar next = uchar(bytes[i + 1]);
        if ((lead == 0xD0 || lead == 0xD1) && next >= 0x80 && next <= 0xBF)
            ++pairs;
    }
    if (pairs == 0)
        return {};
    return QStringLiteral("Файлът не е изцяло в UTF-8 и е прочетен като Windows-1251: проверете имената и основанията "
                          "в черновата.");
}

QString ibanIn(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\b([A-Z]{2}\\d{2}[A-Z0-9]{11,30})\\b"));
    auto it = pattern.globalMatch(text.toUpper());
    while (it.hasNext()) {
        const QString candidate = it.next().captured(1);
        if (iban::isValid(candidate))
            return candidate;
    }
    return {};
}

} // namespace bankfiles

} // namespace tuvel
