/*
 * Holds the texts and the value test shared by the readers of outside XML files, and turns a
 * stream reader's error into Bulgarian. The functions keep no state and only report: a refusal
 * stops nothing until a reader that meets the forbidden content acts on it.
 */
#include "services/xmlinput.h"

#include <QXmlStreamReader>

#include <utility>

namespace tuvel::xmlinput {

QString dtdRefusal()
{
    return QStringLiteral("Файлът съдържа декларация на типа на документа (DTD) или същности: такъв XML не се приема.");
}

QString depthRefusal()
{
    return QStringLiteral("XML файлът е вложен твърде дълбоко (над %1 нива).").arg(MaxDepth);
}

// Blanks around the text are dropped but letter case counts: " 1 " is true, while "TRUE", "0" and
// empty text are false, so false and unreadable values look alike to the caller.
bool isTrue(const QString &text)
{
    const QString t = text.trimmed();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

QString errorText(const QXmlStreamReader &xml)
{
    // The reader's English texts by their beginning; the rest is told by the kind of error.
    static const std::pair<const char *, const char *> texts[] = {
        {"Premature end of document", "файлът свършва преждевременно"},
        {"Encountered incorrectly encoded content", "съдържанието е с неправилно кодиране"},
        {"Entity expands to more characters", "същност се разгръща в твърде много знаци"},
        {"Opening and ending tag mismatch", "началният и крайният етикет не съвпадат"},
        {"Extra content at end of document", "след края на документа има още съдържание"},
        {"Invalid XML character", "недопустим знак"},
        {"Invalid XML name", "недопустимо име на елемент или атрибут"},
        {"Attribute redefined", "атрибут е повторен"},
        {"Start tag expected", "очаква се начален етикет"},
        {"Unsupported XML version", "неподдържана версия на XML"},
        {"Unsupported encoding", "неподдържано кодиране"},
        {"Namespace prefix", "префиксът на пространство от имена не е обявен"},
        {"Invalid entity value", "недопустима стойност на същност"},
        {"Entity '", "необявена същност"},
        {"Reference to", "препратка към необявена или външна същност"},
        {"Expected", "неочакван знак"},
        {"Unexpected", "неочакван знак"},
    };
    // The first entry whose beginning fits wins, so a short prefix placed above a longer one
    // starting the same way would hide it.
    const QString english = xml.errorString();
    for (const auto &[prefix, bulgarian] : texts) {
        if (english.startsWith(QLatin1String(prefix)))
            return QString::fromUtf8(bulgarian);
    }
    // Reached when no prefix fits. A reader with a custom raised error, or with none at all, ends
    // in the default text.
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("файлът свършва преждевременно");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("документът не е правилно изграден");
    default:
        return QStringLiteral("документът не може да бъде прочетен");
    }
}

} // namespace tuvel::xmlinput
