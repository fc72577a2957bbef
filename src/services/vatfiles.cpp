/*
 * Turns a month's return, ledgers and VIES rows into the bytes of four fixed-width text files,
 * touching no disk itself. Each record is glued together from fields padded to their widths, then
 * encoded and ended in one place. Text too long for its field is cut, but an amount or a record
 * count that is too long is noted in an Overflow, one per file. buildNapFiles turns the first such
 * note, or the first declared VIES buyer that cannot be named, into `problem`. The bytes are
 * filled in even then, so a caller must test `problem` before using them.
 */
#include "vatfiles.h"

#include "core/datetext.h"

#include <QStringList>

namespace tuvel {

namespace {

// One field of a fixed-width record; the title is never written.
struct Field {
    const char *title;
    qint32 width;
    qint32 align; // 0 text, 1 counts and numbers, 3 dates
};

// Paired by position with the `head` array in ledgerRecord, so both change together. The widths
// add up to 167 characters, after which the amount columns begin.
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

// Paired by position with `head` in deklarRecord. These fields take 151 characters before the
// first cell.
constexpr Field DeklarHead[] = {
    {"ИН по ДДС на лицето", 15, 0},
    {"Наименование на лицето", 50, 0},
    {"Данъчен период", 6, 0},
    {"Лице, подаващо данните", 50, 0},
    {"Брой документи в дневника за продажбите", 15, 1},
    {"Брой документи в дневника за покупките", 15, 1},
};

// The order in which the cells are written, which is not numeric. Nothing in the record names a
// cell, so its position here alone tells which amount it is.
constexpr const char *DeklarCells[] = {"01", "20", "11", "21", "12", "22", "23", "13", "24", "14",
                                       "15", "16", "17", "18", "19", "30", "31", "41", "32", "42",
                                       "43", "33", "40", "50", "60", "70", "71", "80", "81", "82"};

constexpr qint32 AmountWidth = 15;
constexpr qint32 ViesAmountWidth = 12;
// Fifteen characters, the full width of the counterparty field, so it is written without padding
// or cutting.
const QString NoCounterpartyId = QStringLiteral("999999999999999");

// The text simplified, cut to the width and padded with spaces.
QString fit(const QString &text, qint32 width, bool right)
{
    // Simplifying first turns line breaks and tabs inside a name into single spaces, so a value
    // cannot split its record. The width counts UTF-16 units, and toCp1251 gives one byte for
    // each, so the width holds in bytes too.
    const QString t = text.simplified().left(width);
    return right ? t.rightJustified(width, QLatin1Char(' ')) : t.leftJustified(width, QLatin1Char(' '));
}

QString fit(const QString &text, const Field &field)
{
    // Dates (3) go left like text; a valid one fills its ten characters exactly, and a missing one
    // leaves ten spaces.
    return fit(text, field.width, field.align == 1 || field.align == 2);
}

// What a file cannot hold: the first value longer than its field, which would be written cut.
struct Overflow {
    // Empty until something does not fit; later misfits do not replace the first.
    QString problem;

    // The amount right-aligned in its field; `what` names the document and the field for the refusal.
    QString amount(Money value, const QString &what, qint32 width = AmountWidth)
    {
        const QString text = value.toPlainString();
        if (text.size() > width && problem.isEmpty())
            problem = QStringLiteral("сумата %1 %2 не се побира в полето от %3 знака.")
                          .arg(value.toString(), what, QString::number(width));
        // A value that is too long still comes back cut to the width, which keeps the record's
        // length but not the number. The result is usable only while `problem` is empty.
        return fit(text, width, true);
    }
    // A count right-aligned in its field.
    QString count(qint64 value, const QString &what, qint32 width)
    {
        const QString text = QString::number(value);
        if (text.size() > width && problem.isEmpty())
            problem = QStringLiteral("%1 %2 не се побира в полето от %3 знака.")
                          .arg(what, text, QString::number(width));
        // With width 5, 123456 would come back as "12345", a believable but wrong count, hence the
        // refusal above.
        return fit(text, width, true);
    }
};

// The year followed by the two-digit month.
QString period(const NapHeader &h)
{
    // March 2026 gives "202603". The VIES header record writes the month first instead, as
    // "03/2026".
    return QStringLiteral("%1%2").arg(h.year).arg(h.month, 2, 10, QLatin1Char('0'));
}

// The first two decimals of the coefficient, cut.
QString coefficientText(Decimal k)
{
    // Integer division cuts rather than rounds: 756000 micros give "0.75" and 999999 give "0.99",
    // while a full 1000000 gives "1.00". Each of these fills the four characters of cell 33.
    return QStringLiteral("%1.%2").arg(k.micros / 1'000'000).arg((k.micros % 1'000'000) / 10'000, 2, 10, QLatin1Char('0'));
}

QString deklarRecord(const NapHeader &h, const VatReturn &r, Overflow &overflow)
{
    const QString head[] = {h.vatNumber, h.companyName, period(h), h.submitterName, QString::number(r.salesRows),
                            QString::number(r.purchaseRows)};
    QString record;
    for (size_t i = 0; i < std::size(DeklarHead); ++i)
        record += fit(head[i], DeklarHead[i]);
    // Cell 33 is the coefficient and not an amount: it comes from its own member of the return,
    // since fillCells puts no "33" among the cells, and takes 4 characters where the others take
    // 15.
    for (const char *code : DeklarCells) {
        const QString c = QLatin1String(code);
        record += c == QLatin1String("33") ? fit(coefficientText(r.coefficient), 4, true)
                                           : overflow.amount(r.cell(c), QStringLiteral("в клетка %1").arg(c));
    }
    return record;
}

// The document of a ledger row as the refusal names it.
QString documentOf(const VatLedgerRow &row)
{
    return QStringLiteral("на документ № %1 от %2 (вид %3)")
        .arg(row.number.trimmed(), dateText(row.date), row.docCode);
}

QString ledgerRecord(const NapHeader &h, const VatLedgerRow &row, qint32 lastColumn, Overflow &overflow)
{
    // Trimmed before the test, so an identifier made only of spaces also gets the substitute
    // number.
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
    // The amounts are a sparse map, so a column the document does not reach is written as zero.
    // Skipping it would shift every later column. With 17 columns a sales record is 424 characters
    // long, and with 7 a purchases record is 274, closing spaces included.
    for (qint32 column = 9; column <= lastColumn; ++column)
        record += overflow.amount(row.amounts.value(column),
                                  QStringLiteral("в колона %1 %2").arg(QString::number(column), documentOf(row)));
    return record + fit(QString(), 2, false);
}

QList<QString> viesRecords(const NapHeader &h, const QList<ViesRow> &rows, Overflow &overflow)
{
    // Totals come from the same rows that are listed below, so the TTR record agrees with the VIR
    // ones. Goods of 100, triangular 30 and services 50 give 180 for all and 100 for goods.
    Money all;
    Money goods;
    for (const ViesRow &r : rows) {
        all += r.goods + r.triangular + r.services;
        goods += r.goods;
    }
    QList<QString> records;
    records << QStringLiteral("VHR") +
                   fit(QStringLiteral("%1/%2").arg(h.month, 2, 10, QLatin1Char('0')).arg(h.year), 7, false) +
                   overflow.count(rows.size(), QStringLiteral("броят на контрагентите"), 5);
    records << QStringLiteral("VDR") + fit(h.submitterId, 15, false) + fit(h.submitterName, 150, false) +
                   fit(h.city, 50, false) + fit(h.postCode, 4, true) + fit(h.address, 150, false) + fit(h.role, 1, false);
    records << QStringLiteral("VTR") + fit(h.vatNumber, 15, false) + fit(h.companyName, 150, false) +
                   fit(h.companyAddress, 200, false);
    records << QStringLiteral("TTR") + overflow.amount(all, QStringLiteral("на всички доставки"), ViesAmountWidth)
                   + overflow.amount(goods, QStringLiteral("на доставките на стоки"), ViesAmountWidth);
    // Numbered from 1 without an overflow check of its own: the row count in the VHR record has
    // the same five characters, so more than 99999 rows are already refused there.
    qint32 no = 0;
    for (const ViesRow &r : rows) {
        const QString of = QStringLiteral("за %1").arg(r.partnerTaxId.trimmed());
        records << QStringLiteral("VIR") + fit(QString::number(++no), 5, true) + fit(r.partnerTaxId, 15, false)
                       + overflow.amount(r.goods, QStringLiteral("на доставките на стоки %1").arg(of), ViesAmountWidth)
                       + overflow.amount(r.triangular, QStringLiteral("на тристранните операции %1").arg(of),
                                         ViesAmountWidth)
                       + overflow.amount(r.services, QStringLiteral("на услугите %1").arg(of), ViesAmountWidth)
                       + fit(QString(), 7, false);
    }
    return records;
}

// Every record encoded and ended by CR LF.
QByteArray lines(const QList<QString> &records)
{
    // The last record gets its CR LF as well. No records give no bytes, so a month without sales
    // has an empty ledger file.
    QByteArray bytes;
    for (const QString &record : records)
        bytes += toCp1251(record) + QByteArrayLiteral("\r\n");
    return bytes;
}

char cp1251(char16_t c)
{
    if (c < 0x80)
        return char(c);
    // The letters А to я are contiguous in both encodings: 0x0410 becomes 0xC0 and 0x044F becomes
    // 0xFF. Ё and ё lie outside the run and have their own cases below.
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
    // Each file is refused by its first value that does not fit, named with the file.
    const auto refuse = [&files](Overflow &overflow, const QString &file) {
        // The first problem wins across files too, so the order of the calls below decides which
        // file is named.
        if (!overflow.problem.isEmpty() && files.problem.isEmpty())
            files.problem = QStringLiteral("Файловете за НАП не са създадени: в %1 %2").arg(file, overflow.problem);
    };
    Overflow deklar;
    // The row counts come from the return while the records come from the ledgers, so both must be
    // from the same reading of the books.
    files.deklar = lines({deklarRecord(header, vatReturn, deklar)});
    refuse(deklar, QStringLiteral("DEKLAR.TXT"));
    Overflow sold;
    QList<QString> records;
    // Rows outside the return's totals are written too, and the return's row count includes them.
    for (const VatLedgerRow &row : sales.rows)
        records << ledgerRecord(header, row, 25, sold);
    files.sales = lines(records);
    refuse(sold, QStringLiteral("PRODAGBI.TXT"));
    Overflow bought;
    // The list is shared with the sales ledger; uncleared, its records would open the purchases
    // file.
    records.clear();
    for (const VatLedgerRow &row : purchases.rows)
        records << ledgerRecord(header, row, 15, bought);
    files.purchases = lines(records);
    refuse(bought, QStringLiteral("POKUPKI.TXT"));
    QList<ViesRow> declared;
    for (const ViesRow &r : vies) {
        if (!isViesReversalOnly(r)) {
            declared << r;
            continue;
        }
        // What only takes back an earlier supply VIES could not name the buyer of, or a note of it, is corrected in
        // that month; a row above nothing is a storno of a credit note, which restores part of the supply.
        const QString taxId = r.partnerTaxId.trimmed();
        const QString under =
            taxId.isEmpty() ? QStringLiteral("без идентификатор") : QStringLiteral("под „%1“").arg(taxId);
        // The sign picks the verb of the note: a credit note of -40 "връща", while the storno of
        // one, +40, "коригира". A total of zero falls with the former.
        const Money total = r.goods + r.triangular + r.services;
        files.notes << QStringLiteral("Документ %1 на „%2“ (%3 EUR %4) не е включен във VIES.TXT: той %7 "
                                      "доставка%5, а VIES не декларира клиента %4. Коригирайте VIES декларацията за %6.")
                           .arg(r.withoutVatNumber, r.partnerName, total.toString(), under,
                                r.reversed.isEmpty() ? QString() : QLatin1Char(' ') + r.reversed,
                                r.reversedPeriod.isEmpty() ? QStringLiteral("месеца на доставката")
                                                           : r.reversedPeriod,
                                total.cents > 0 ? QStringLiteral("коригира") : QStringLiteral("връща"));
    }
    // With every row left out, `vies` stays empty just as in a month without any, and
    // writeNapFiles then creates no VIES.TXT.
    if (!declared.isEmpty()) {
        Overflow overflow;
        files.vies = lines(viesRecords(header, declared, overflow));
        refuse(overflow, QStringLiteral("VIES.TXT"));
        // A buyer VIES cannot name is not declared under an ЕИК, a Bulgarian number or none.
        for (const ViesRow &r : std::as_const(declared)) {
            // An overflow found earlier, or the first buyer reported here, silences the rest.
            if (!files.problem.isEmpty() || VatService::isViesBuyer(r.partnerTaxId, r.services.cents != 0))
                continue;
            const QString taxId = r.partnerTaxId.trimmed();
            // The form is questioned only when the key is the partner's VAT number, not an ЕИК
            // used in its place.
            QString reason = r.byEik ? QString() : VatService::wrongFormText(taxId);
            if (reason.isEmpty() && VatService::isOtherMemberVat(taxId)) {
                reason = VatService::servicesToNorthernIrelandText();
                // The text lands in the middle of a sentence, after "а". It must not be empty,
                // since its first letter is changed in place.
                reason[0] = reason[0].toLower();
            }
            if (reason.isEmpty())
                reason = QStringLiteral("VIES декларацията иска ДДС номер на клиента от друга държава членка.");
            files.problem =
                QStringLiteral("Файловете за НАП не са създадени: в VIES.TXT %1 на „%2“ би бил деклариран %3, а %4 "
                               "Сторнирайте документа и го издайте с ДДС номера на клиента или с друг вид сделка.")
                    .arg(r.withoutVatNumber.isEmpty() ? QStringLiteral("клиентът")
                                                      : QStringLiteral("документ ") + r.withoutVatNumber,
                         r.partnerName,
                         taxId.isEmpty() ? QStringLiteral("без идентификатор") : QStringLiteral("под „%1“").arg(taxId),
                         reason);
        }
    }
    return files;
}

bool isViesReversalOnly(const ViesRow &row)
{
    // One ordinary supply in the row makes this false: the row is then declared, and buildNapFiles
    // refuses the files if its buyer cannot be named. writeNapFiles uses the same test to decide
    // whether the submitter's details are needed.
    return row.reversalsOnly && !VatService::isViesBuyer(row.partnerTaxId, row.services.cents != 0);
}

QString viesHeaderProblem(const NapHeader &h)
{
    // Gathers everything missing, so one message lists it all. buildNapFiles does not call this;
    // its caller has to check first.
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
    // Compared exactly, without trimming: "R " counts as missing.
    if (h.role != QLatin1String("R") && h.role != QLatin1String("A"))
        missing << QStringLiteral("качество");
    need(h.companyAddress, "адрес на фирмата");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("За VIES декларацията липсват данни за подаващия: %1.").arg(missing.join(QStringLiteral(", ")));
}

} // namespace tuvel
