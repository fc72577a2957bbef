// The BI views of the company file: their list with row counts, one view as CSV, and all of them into a folder.

#include "exchange.h"

#include "core/access.h"
#include "core/safetext.h"
#include "core/wholefile.h"

#include <QDir>
#include <QSqlRecord>

#include <algorithm>
#include <iterator>

namespace tuvel {

namespace {

struct BiName {
    const char *name;
    const char *description;
};

// Only these names are ever queried.
const BiName BiNames[] = {
    {"bi_ledger", "Осчетоводените статии с документа, контрагента и имената на сметките"},
    {"bi_account_months", "Оборотите на всяка сметка по месеци"},
    {"bi_documents", "Всички документи, осчетоводени и чернови"},
    {"bi_partners", "Контрагентите"},
    {"bi_invoice_lines", "Редовете на осчетоводените фактури"},
};

bool isBiName(const QString &name)
{
    return std::any_of(std::begin(BiNames), std::end(BiNames),
                       [&](const BiName &b) { return name == QLatin1String(b.name); });
}

// A real number with a point and at least one decimal: 12.5, 12.0, -0.25.
QByteArray realText(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 6);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text += '0';
    return text;
}

QByteArray csvField(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double)
        return realText(value.toDouble());
    // A text of the view may come from outside (a statement's details, an e-invoice's note, a name): one a
    // spreadsheet would run as a formula is written as text. Numbers and dates are not texts here.
    QByteArray text = (value.typeId() == QMetaType::QString ? safetext::spreadsheetText(value.toString())
                                                            : value.toString())
                          .toUtf8();
    if (text.contains(';') || text.contains('"') || text.contains('\n') || text.contains('\r'))
        text = '"' + text.replace("\"", "\"\"") + '"';
    return text;
}

} // namespace

QList<BiView> ExchangeService::biViews() const
{
    QList<BiView> views;
    for (const BiName &b : BiNames) {
        const QString name = QLatin1String(b.name);
        views.append(BiView{name, QString::fromUtf8(b.description),
                            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).toInt()});
    }
    return views;
}

QByteArray ExchangeService::viewCsv(const QString &name) const
{
    if (!isBiName(name))
        return {};
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(name));
    const QSqlRecord record = q.record();
    const int columns = record.count();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += ';';
        out += record.fieldName(c).toUtf8();
    }
    out += "\r\n";
    while (q.next()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += ';';
            out += csvField(q.value(c));
        }
        out += "\r\n";
    }
    return out;
}

OpResult ExchangeService::exportBi(const QString &folder) const
{
    if (const QString no = access::denied(db, user, rights::RepView); !no.isEmpty())
        return OpResult{0, no};
    // Reads only: no transaction, so that no write waits while the files are written.
    try {
        // The tables of one export go together: each written whole as it is read, and all take their names at the
        // end, or none does and the earlier files stay as they were, and the folder made for them goes.
        WholeFiles tables;
        if (!tables.makeFolder(folder))
            return OpResult{0, QStringLiteral("Папката „%1“ не може да бъде създадена.").arg(QDir::toNativeSeparators(folder))};
        qint64 written = 0;
        for (const BiName &b : BiNames) {
            const QString path = QDir(folder).filePath(QLatin1String(b.name) + QStringLiteral(".csv"));
            if (!tables.add(path, viewCsv(QLatin1String(b.name))))
                break;
            ++written;
        }
        if (written < qint64(std::size(BiNames)) || !tables.commit())
            return OpResult{0, QStringLiteral("Файлът „%1“ не може да бъде записан: %2.")
                                   .arg(QDir::toNativeSeparators(tables.failedPath()), tables.error())};
        return OpResult{written, {}};
    } catch (const DbError &e) {
        return OpResult{0, e.message};
    }
}

} // namespace tuvel
