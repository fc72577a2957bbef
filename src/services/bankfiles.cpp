#include "services/bankfiles.h"

#include "core/identifiers.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tuvel {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QChar cp1251(uchar b)
{
    if (b < 0x80)
        return QChar(b);
    if (b >= 0xC0)
        return QChar(char16_t(b + 0x350));
    switch (b) {
    case 0xA8: return QChar(char16_t(0x0401));
    case 0xB8: return QChar(char16_t(0x0451));
    case 0xB9: return QChar(char16_t(0x2116));
    case 0xA0: return QChar(char16_t(0x00A0));
    case 0x84: case 0x93: case 0x94: case 0xAB: case 0xBB: return QLatin1Char('"');
    case 0x96: case 0x97: return QLatin1Char('-');
    default: return QLatin1Char('?');
    }
}

} // namespace

StatementFormat detectStatementFormat(const QByteArray &bytes)
{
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
    // Stateless: a sequence cut off at the end counts as malformed, so the whole file is read by the table.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.append(cp1251(uchar(c)));
    return text;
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

std::optional<Money> amountOf(const QString &text)
{
    constexpr qint64 Limit = 1'000'000'000'000; // cents
    const std::optional<Money> amount = Money::parse(text);
    if (!amount || amount->cents > Limit || amount->cents < -Limit)
        return std::nullopt;
    return amount;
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
