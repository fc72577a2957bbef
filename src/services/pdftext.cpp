// The text of an attached file for search. Plain text is decoded and simplified, markup loses its tags; files of
// other kinds (PDF, DOCX, XLSX among them) give no text yet.

#include "pdftext.h"

#include "services/bankfiles.h"

#include <QRegularExpression>
#include <QStringList>

namespace tuvel {

namespace {

const QStringList &plain()
{
    static const QStringList list = {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("json"),
                                     QStringLiteral("md"),  QStringLiteral("sta"), QStringLiteral("log"),
                                     QStringLiteral("tsv")};
    return list;
}

const QStringList &markup()
{
    static const QStringList list = {QStringLiteral("xml"), QStringLiteral("html"), QStringLiteral("htm"),
                                     QStringLiteral("xhtml")};
    return list;
}

// Every tag becomes a space, six named entities their characters ("&amp;" first), and white space is simplified.
QString stripTags(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out = text;
    out.replace(tag, QStringLiteral(" "));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return out.simplified();
}

} // namespace

QString fileText(const QString &fileName, const QByteArray &content)
{
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    if (plain().contains(extension))
        return decodeBankText(content).simplified();
    if (markup().contains(extension))
        return stripTags(decodeBankText(content));
    return {};
}

} // namespace tuvel
