// The CSV imports of partners and of goods and services, their templates and the description of the formats.

#include "exchange.h"

#include "core/audit.h"
#include "core/identifiers.h"
#include "core/money.h"
#include "core/recordkinds.h"
#include "core/safetext.h"
#include "core/textbound.h"
#include "core/stocksets.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/stock.h"
#include "services/support.h"
#include "services/tabletext.h"

#include <QFile>

#include <functional>
#include <optional>

namespace tuvel {

namespace {

const QString NoDataRows = QStringLiteral("Файлът няма редове с данни под заглавния ред.");

ImportResult refused(const QString &error)
{
    ImportResult r;
    r.error = error;
    return r;
}

QString fieldAt(const QStringList &row, qsizetype column)
{
    return row.value(column);
}

// A price or rate in millionths; the default for an empty text, nothing when the text is not a number.
std::optional<qint64> millionths(const QString &text, qint64 empty)
{
    if (text.isEmpty())
        return empty;
    const std::optional<Decimal> d = Decimal::parse(text);
    return d ? std::optional<qint64>(d->micros) : std::nullopt;
}

// Takes the data rows of the table in order, in one transaction: `take` adds the row to the result or gives the
// refusal that ends the import with nothing saved.
template <typename Take>
ImportResult eachRow(const Database &db, const QString &text, Take take,
                     const std::function<void(const ImportResult &)> &finish = {})
{
    // A file in UTF-16 without its byte-order mark, or no text at all, reads with NULs or replaced bytes.
    if (!tabletext::isText(text))
        return refused(tabletext::notTextMessage());
    const tabletext::Rows table = tabletext::rows(text, tabletext::ListRows);
    if (!table.error.isEmpty())
        return refused(table.error);
    const QList<tabletext::Row> &rows = table.rows;
    if (rows.size() < 2)
        return refused(NoDataRows);
    ImportResult result;
    const OpResult done = transact(db, [&]() -> OpResult {
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QString refusal = take(rows[i].fields, rows[i].line, result);
            if (!refusal.isEmpty())
                return fail(refusal);
        }
        if (finish)
            finish(result);
        return OpResult{};
    });
    return done.ok() ? result : refused(done.error);
}

} // namespace

QList<QStringList> ExchangeService::csvRows(const QString &text)
{
    QList<QStringList> rows;
    tabletext::Reader records(text, tabletext::ListRows);
    while (records.next())
        rows << records.fields();
    return rows;
}

qint64 ExchangeService::partnerOf(const Database &db, const QString &eik, const QString &vatNumber, const QString &name)
{
    // Kept while the partners stay as they are: an import names the same few partners in many documents.
    const auto smallest = [&](const char *column, const QString &value) {
        const QString sql = QStringLiteral("SELECT MIN(id) FROM partners WHERE %1 = ?").arg(QLatin1String(column));
        return db.remembered<qint64>(sql + QLatin1Char('\n') + value,
                                     [&] { return db.scalar(sql, {value}).toLongLong(); });
    };
    if (!eik.isEmpty()) {
        if (const qint64 id = smallest("eik", eik))
            return id;
    }
    if (!vatNumber.isEmpty()) {
        if (const qint64 id = smallest("vat_number", vatNumber))
            return id;
    }
    if (name.isEmpty() || !eik.isEmpty() || !vatNumber.isEmpty())
        return 0;
    return smallest("name", name);
}

void ExchangeService::tellErased(ImportResult &result)
{
    if (result.erasedPartners == 1)
        result.notes << QStringLiteral("Контрагент от файла е с данни, заличени в тази фирма: не е внесен отново.");
    else if (result.erasedPartners > 1)
        result.notes << QStringLiteral("%1 контрагента от файла са с данни, заличени в тази фирма: не са внесени отново.")
                            .arg(result.erasedPartners);
}

QString ExchangeService::erasedClause(const ImportResult &result)
{
    return result.erasedPartners == 0
               ? QString()
               : QStringLiteral(", контрагенти със заличени данни, невнесени отново: %1").arg(result.erasedPartners);
}

namespace {

// "Ред 4" or "Редове 4, 9": the rows of a note.
QString rowsNamed(const QList<qsizetype> &rows)
{
    QStringList numbers;
    for (const qsizetype row : rows)
        numbers << QString::number(row);
    return (rows.size() == 1 ? QStringLiteral("Ред ") : QStringLiteral("Редове ")) + numbers.join(QStringLiteral(", "));
}

} // namespace

ImportResult ExchangeService::importPartners(const QString &text) const
{
    const PartnerService partners{db, user};
    // The rows passed over: of persons erased here, and named as an erasure names a card.
    QList<qsizetype> erasedRows;
    QList<qsizetype> erasedNames;
    ImportResult imported = eachRow(db, text, [&](const QStringList &row, qsizetype rowNo, ImportResult &result) {
        PartnerInput p;
        p.name = fieldAt(row, 0).simplified();
        if (p.name.isEmpty())
            return QStringLiteral("Ред %1: липсва име на контрагента.").arg(rowNo);
        // A name an erasure gives names no one: no card is made of it, and it is not taken for the erased one here.
        if (isErasedPartnerName(p.name)) {
            erasedNames << rowNo;
            return QString();
        }
        p.role = fieldAt(row, 1).isEmpty() ? QStringLiteral("Клиент") : fieldAt(row, 1);
        p.eik = fieldAt(row, 2);
        p.vatNumber = fieldAt(row, 3);
        // VAT numbers are stored normalised: "BG 123 456 789" names the partner stored as "BG123456789".
        if (partnerOf(db, p.eik, ids::normalizeVat(p.vatNumber), p.name) != 0)
            return QString();
        // A person erased here does not come back with a list of partners holding her, by her identifiers or, in a
        // row without any, by her name.
        if (namesErasedPartner(db, p.eik, p.vatNumber, p.name)) {
            ++result.erasedPartners;
            erasedRows << rowNo;
            return QString();
        }
        p.city = fieldAt(row, 4);
        p.country = fieldAt(row, 5).isEmpty() ? QStringLiteral("BG") : fieldAt(row, 5).toUpper();
        p.address = fieldAt(row, 6);
        p.email = fieldAt(row, 7);
        p.iban = fieldAt(row, 8);
        const OpResult saved = partners.save(p);
        if (!saved.ok())
            return QStringLiteral("Ред %1: %2").arg(rowNo).arg(safetext::replaceHidden(saved.error, QLatin1Char(' ')));
        ++result.partners;
        return QString();
    }, [&](const ImportResult &result) {
        if (result.erasedPartners > 0)
            writeAudit(db, user,
                       QStringLiteral("Импорт на контрагенти: %1").arg(result.partners) + erasedClause(result),
                       QString(), 0, QString());
    });
    if (!imported.error.isEmpty())
        return imported;
    if (!erasedRows.isEmpty())
        imported.notes << rowsNamed(erasedRows)
                              + (erasedRows.size() == 1
                                     ? QStringLiteral(": контрагентът е с данни, заличени в тази фирма: не е внесен "
                                                      "отново.")
                                     : QStringLiteral(": контрагентите са с данни, заличени в тази фирма: не са внесени "
                                                      "отново."));
    if (!erasedNames.isEmpty())
        imported.notes << rowsNamed(erasedNames)
                              + (erasedNames.size() == 1
                                     ? QStringLiteral(": името е на контрагент със заличени данни: не е внесен.")
                                     : QStringLiteral(": имената са на контрагенти със заличени данни: не са внесени."));
    return imported;
}

ImportResult ExchangeService::importItems(const QString &text) const
{
    const StockService stock{db, user};
    ErasedNames erasedNames(db);
    return eachRow(db, text, [&](const QStringList &row, qsizetype rowNo, ImportResult &result) {
        StockItem item;
        item.code = fieldAt(row, 0);
        item.name = fieldAt(row, 1).simplified();
        if (item.code.isEmpty() || item.name.isEmpty())
            return QStringLiteral("Ред %1: липсва код или наименование.").arg(rowNo);
        if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_items WHERE code = ?)"), {item.code}).toBool())
            return QString();
        // A name past its bound is refused as the saving refuses it, before it is read for names.
        if (const QString tooLong = textBoundRefusal(QStringLiteral("Наименованието"), item.name, textbound::Name);
            !tooLong.isEmpty())
            return QStringLiteral("Ред %1: %2").arg(rowNo).arg(tooLong);
        if (erasedNames.namedIn(item.name))
            return QStringLiteral("Ред %1: наименованието назовава лице с данни, заличени в тази фирма: редът не може "
                                  "да бъде внесен.")
                .arg(rowNo);
        const QString kind = fieldAt(row, 2).toLower();
        item.kind = kind.startsWith(QStringLiteral("усл")) || kind == itemkind::Service ? itemkind::Service
                                                                                        : itemkind::Goods;
        if (!fieldAt(row, 3).isEmpty())
            item.unit = fieldAt(row, 3);
        const std::optional<qint64> sale = millionths(fieldAt(row, 4), 0);
        const std::optional<qint64> purchase = millionths(fieldAt(row, 5), 0);
        const std::optional<qint64> rate = millionths(fieldAt(row, 6), 20'000'000);
        if (!sale || !purchase || !rate)
            return QStringLiteral("Ред %1: цените и ставката на ДДС са числа.").arg(rowNo);
        item.salePriceMicros = *sale;
        item.purchasePriceMicros = *purchase;
        item.vatRateMicros = *rate;
        const OpResult saved = stock.saveItem(item);
        if (!saved.ok())
            return QStringLiteral("Ред %1: %2").arg(rowNo).arg(safetext::replaceHidden(saved.error, QLatin1Char(' ')));
        ++result.items;
        return QString();
    });
}

QString ExchangeService::partnersTemplate()
{
    return QStringLiteral("име;роля;ЕИК;ДДС номер;град;държава;адрес;имейл;IBAN\r\n"
                          "Примерна фирма ООД;Клиент;;;София;BG;бул. „Витоша“ 1;office@example.com;\r\n");
}

QString ExchangeService::itemsTemplate()
{
    return QStringLiteral("код;наименование;вид;мярка;продажна цена;покупна цена;ДДС %\r\n"
                          "С100;Офис стол;стока;бр;120,00;80,00;20\r\n"
                          "У100;Монтаж;услуга;ч;30,00;;20\r\n");
}

QByteArray ExchangeService::formatsDescription()
{
    QFile file(QStringLiteral(":/docs/obmen-na-danni.md"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tuvel
