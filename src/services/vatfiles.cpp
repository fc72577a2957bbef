#include "vatfiles.h"

#include <QStringList>

namespace tuvel {

namespace {

// One field of a fixed-width record; the title is never written.
struct Field {
    const char *title;
    qint32 width;
    qint32 align; // 0 text, 1 counts and numbers, 3 dates
};

constexpr Field LedgerHead[] = {
    {"ИН по ДДС на лицето", 15, 0},
    {"Данъчен период", 6, 0},
    {"Клон", 4, 0},
    {"Пореден номер", 15, 1},
    {"Вид на документа", 2, 0},
    {"Номер на документа", 20, 0},
    {"Дата на документа", 10, 3},
    {"ИН на контрагента", 15, 0},
    {"Име на контрагента", 50, 0},
    {"Вид на стоката / услугата", 30, 0},
};

constexpr Field DeklarHead[] = {
    {"ИН по ДДС на лицето", 15, 0},
    {"Наименование на лицето", 50, 0},
    {"Данъчен период", 6, 0},
    {"Лице, подаващо данните", 50, 0},
    {"Брой документи в дневника за продажбите", 15, 1},
    {"Брой документи в дневника за покупките", 15, 1},
};

constexpr const char *DeklarCells[] = {"01", "20", "11", "21", "12", "22", "23", "13", "24", "14",
                                       "15", "16", "17", "18", "19", "30", "31", "41", "32", "42",
                                       "43", "33", "40", "50", "60", "70", "71", "80", "81", "82"};

constexpr qint32 AmountWidth = 15;
constexpr qint32 ViesAmountWidth = 12;
const QString NoCounterpartyId = QStringLiteral("999999999999999");

// The text simplified, cut to the width and padded with spaces.
QString fit(const QString &text, qint32 width, bool right)
{
    const QString t = text.simplified().left(width);
    return right ? t.rightJustified(width, QLatin1Char(' ')) : t.leftJustified(width, QLatin1Char(' '));
}

QString fit(const QString &text, const Field &field)
{
    return fit(text, field.width, field.align == 1 || field.align == 2);
}

QString amount(Money value, qint32 width = AmountWidth)
{
    return fit(value.toPlainString(), width, true);
}

// The year followed by the two-digit month.
QString period(const NapHeader &h)
{
    return QStringLiteral("%1%2").arg(h.year).arg(h.month, 2, 10, QLatin1Char('0'));
}

// The first two decimals of the coefficient, cut.
QString coefficientText(Decimal k)
{
    return QStringLiteral("%1.%2").arg(k.micros / 1'000'000).arg((k.micros % 1'000'000) / 10'000, 2, 10, QLatin1Char('0'));
}

QString deklarRecord(const NapHeader &h, const VatReturn &r)
{
    const QString head[] = {h.vatNumber, h.companyName, period(h), h.submitterName, QString::number(r.salesRows),
                            QString::number(r.purchaseRows)};
    QString record;
    for (size_t i = 0; i < std::size(DeklarHead); ++i)
        record += fit(head[i], DeklarHead[i]);
    for (const char *code : DeklarCells) {
        const QString c = QLatin1String(code);
        record += c == QLatin1String("33") ? fit(coefficientText(r.coefficient), 4, true) : amount(r.cell(c));
    }
    return record;
}

QString ledgerRecord(const NapHeader &h, const VatLedgerRow &row, qint32 lastColumn)
{
    const QString taxId = row.partnerTaxId.trimmed();
    const QString head[] = {h.vatNumber,
                            period(h),
                            QString(),
                            QString::number(row.no),
                            row.docCode,
                            row.number,
                            row.date.isValid() ? row.date.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                            taxId.isEmpty() ? NoCounterpartyId : taxId,
                            row.partnerName,
                            row.basis};
    QString record;
    for (size_t i = 0; i < std::size(LedgerHead); ++i)
        record += fit(head[i], LedgerHead[i]);
    for (qint32 column = 9; column <= lastColumn; ++column)
        record += amount(row.amounts.value(column));
    return record + fit(QString(), 2, false);
}

QList<QString> viesRecords(const NapHeader &h, const QList<ViesRow> &rows)
{
    Money all;
    Money goods;
    for (const ViesRow &r : rows) {
        all += r.goods + r.triangular + r.services;
        goods += r.goods;
    }
    QList<QString> records;
    records << QStringLiteral("VHR") +
                   fit(QStringLiteral("%1/%2").arg(h.month, 2, 10, QLatin1Char('0')).arg(h.year), 7, false) +
                   fit(QString::number(rows.size()), 5, true);
    records << QStringLiteral("VDR") + fit(h.submitterId, 15, false) + fit(h.submitterName, 150, false) +
                   fit(h.city, 50, false) + fit(h.postCode, 4, true) + fit(h.address, 150, false) + fit(h.role, 1, false);
    records << QStringLiteral("VTR") + fit(h.vatNumber, 15, false) + fit(h.companyName, 150, false) +
                   fit(h.companyAddress, 200, false);
    records << QStringLiteral("TTR") + amount(all, ViesAmountWidth) + amount(goods, ViesAmountWidth);
    qint32 no = 0;
    for (const ViesRow &r : rows)
        records << QStringLiteral("VIR") + fit(QString::number(++no), 5, true) + fit(r.partnerTaxId, 15, false) +
                       amount(r.goods, ViesAmountWidth) + amount(r.triangular, ViesAmountWidth) +
                       amount(r.services, ViesAmountWidth) + fit(QString(), 7, false);
    return records;
}

// Every record encoded and ended by CR LF.
QByteArray lines(const QList<QString> &records)
{
    QByteArray bytes;
    for (const QString &record : records)
        bytes += toCp1251(record) + QByteArrayLiteral("\r\n");
    return bytes;
}

char cp1251(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(c - 0x350);
    switch (c) {
    case 0x0401: return char(0xA8);
    case 0x0451: return char(0xB8);
    case 0x00A0: return char(0xA0);
    case 0x00A7: return char(0xA7);
    case 0x00AB: return char(0xAB);
    case 0x00B7: return char(0xB7);
    case 0x00BB: return char(0xBB);
    case 0x2013: return char(0x96);
    case 0x2014: return char(0x97);
    case 0x201C: return char(0x93);
    case 0x201D: return char(0x94);
    case 0x201E: return char(0x84);
    case 0x20AC: return char(0x88);
    case 0x2116: return char(0xB9);
    case 0x2212: return '-';
    default: return '?';
    }
}

} // namespace

QByteArray toCp1251(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(cp1251(c.unicode()));
    return bytes;
}

NapFiles buildNapFiles(const NapHeader &header, const VatReturn &vatReturn, const VatLedger &sales,
                       const VatLedger &purchases, const QList<ViesRow> &vies)
{
    NapFiles files;
    files.deklar = lines({deklarRecord(header, vatReturn)});
    QList<QString> records;
    for (const VatLedgerRow &row : sales.rows)
        records << ledgerRecord(header, row, 25);
    files.sales = lines(records);
    records.clear();
    for (const VatLedgerRow &row : purchases.rows)
        records << ledgerRecord(header, row, 15);
    files.purchases = lines(records);
    if (!vies.isEmpty())
        files.vies = lines(viesRecords(header, vies));
    return files;
}

QString viesHeaderProblem(const NapHeader &h)
{
    QStringList missing;
    const auto need = [&](const QString &value, const char *name) {
        if (value.trimmed().isEmpty())
            missing << QString::fromUtf8(name);
    };
    need(h.submitterName, "трите имена");
    need(h.submitterId, "ЕГН, ЛНЧ или служебен номер");
    need(h.city, "град");
    need(h.postCode, "пощенски код");
    need(h.address, "адрес");
    if (h.role != QLatin1String("R") && h.role != QLatin1String("A"))
        missing << QStringLiteral("качество");
    need(h.companyAddress, "адрес на фирмата");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("За VIES декларацията липсват данни за подаващия: %1.").arg(missing.join(QStringLiteral(", ")));
}

} // namespace tuvel
