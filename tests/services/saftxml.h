#pragma once

// Readers of a SAF-T file for the tests: its elements' texts by path, and the schema's verdict.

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
