#pragma once

// Readers of a SAF-T file for the tests: its elements' texts by path, and the schema's verdict.

#include "core/money.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace tuvel::test {

// Every element named `name` of the file as its descendants' texts by their paths below it ("CompanyStructure/Name").
inline QList<QHash<QString, QString>> records(const QByteArray &xml, const QString &name)
{
    QList<QHash<QString, QString>> out;
    QXmlStreamReader r(xml);
    QStringList path;
    int depth = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (depth < 0 && r.name() == name) {
                depth = 0;
                out.append(QHash<QString, QString>());
            } else if (depth >= 0) {
                path.append(r.name().toString());
                ++depth;
            }
        } else if (r.isEndElement() && depth >= 0) {
            if (depth == 0)
                depth = -1;
            else {
                path.removeLast();
                --depth;
            }
        } else if (r.isCharacters() && depth > 0 && !r.isWhitespace()) {
            out.last()[path.join(QLatin1Char('/'))] += r.text().toString();
        }
    }
    return out;
}

inline QString first(const QByteArray &xml, const QString &parent, const QString &child)
{
    const auto list = records(xml, parent);
    return list.isEmpty() ? QString() : list.first().value(child);
}

// The part of the file from the start tag of `element` to its end tag.
inline QByteArray section(const QByteArray &xml, const QByteArray &element)
{
    const QByteArray part = xml.mid(xml.indexOf("<" + element + ">"));
    return part.left(part.indexOf("</" + element + ">"));
}

// Each invoice whose lines do not make its totals, as "InvoiceNo: what differs": its line amounts make NetTotal and,
// with the lines' tax, GrossTotal, each signed by its line's DebitCreditIndicator (a sale's credit, a purchase's
// debit adds). Empty when every invoice adds up.
inline QStringList totalsProblems(const QByteArray &xml)
{
    const auto cents = [](const QString &t) { return Money::parse(t).value_or(Money{}).cents; };
    QStringList out;
    QXmlStreamReader r(xml);
    QStringList path;
    bool sales = false;
    QString number;
    QString indicator;
    qint64 lineAmount = 0;
    qint64 lineTax = 0;
    qint64 net = 0;
    qint64 gross = 0;
    qint64 netTotal = 0;
    qint64 grossTotal = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path.append(r.name().toString());
            if (r.name() == QLatin1String("SalesInvoices") || r.name() == QLatin1String("PurchaseInvoices"))
                sales = r.name() == QLatin1String("SalesInvoices");
            else if (r.name() == QLatin1String("Invoice"))
                net = gross = netTotal = grossTotal = 0;
            else if (r.name() == QLatin1String("InvoiceLine"))
                lineAmount = lineTax = 0;
        } else if (r.isCharacters() && !r.isWhitespace() && !path.isEmpty()) {
            const QString at = path.join(QLatin1Char('/'));
            const QString text = r.text().toString();
            if (at.endsWith(QLatin1String("Invoice/InvoiceNo")))
                number = text;
            else if (at.endsWith(QLatin1String("InvoiceLine/InvoiceLineAmount/Amount")))
                lineAmount = cents(text);
            else if (at.endsWith(QLatin1String("InvoiceLine/TaxInformation/TaxAmount/Amount")))
                lineTax = cents(text);
            else if (at.endsWith(QLatin1String("InvoiceLine/DebitCreditIndicator")))
                indicator = text;
            else if (at.endsWith(QLatin1String("InvoiceDocumentTotals/NetTotal")))
                netTotal = cents(text);
            else if (at.endsWith(QLatin1String("InvoiceDocumentTotals/GrossTotal")))
                grossTotal = cents(text);
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("InvoiceLine")) {
                const bool adds = indicator == (sales ? QLatin1String("C") : QLatin1String("D"));
                net += adds ? lineAmount : -lineAmount;
                gross += adds ? lineAmount + lineTax : -lineAmount - lineTax;
            } else if (r.name() == QLatin1String("Invoice") && (net != netTotal || gross != grossTotal)) {
                out << QStringLiteral("%1: lines %2 / %3, totals %4 / %5")
                           .arg(number, Money{net}.toPlainString(), Money{gross}.toPlainString(),
                                Money{netTotal}.toPlainString(), Money{grossTotal}.toPlainString());
            }
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    return out;
}

// xmllint's verdict on the file against the agency's schema: empty when it validates.
inline QString validate(const QByteArray &xml, const QString &schema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saft.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return QStringLiteral("cannot write");
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()).left(3000);
}

} // namespace tuvel::test
