#pragma once

// Whether a document may be cloned, and so be a template: a storno or a credit note, of a whole invoice or of its
// lines, takes back what one document did; a received note is to one supplier's invoice, and so is the protocol of a
// note to a protocol, which names it (`related`: the document names another by `related_doc_id`); a cash-VAT
// protocol and the year's close are made by their own operation, and a copy would charge the tax or close the year a
// second time.

#include "core/doctypes.h"

#include <QString>

namespace tuvel {

enum class CloneBar { None, Storno, CreditNote, ReceivedNote, CashVatProtocol, Closing };

inline CloneBar cloneBar(const QString &typeCode, qint64 stornoOf, bool related)
{
    if (typeCode == doctype::CreditNote)
        return CloneBar::CreditNote;
    if (stornoOf != 0)
        return CloneBar::Storno;
    if (typeCode == doctype::ReceivedCreditNote || typeCode == doctype::ReceivedDebitNote
        || (typeCode == doctype::ReverseCharge && related))
        return CloneBar::ReceivedNote;
    if (typeCode == doctype::CashVatProtocol)
        return CloneBar::CashVatProtocol;
    if (typeCode == doctype::Closing)
        return CloneBar::Closing;
    return CloneBar::None;
}

inline bool clonable(const QString &typeCode, qint64 stornoOf, bool related)
{
    return cloneBar(typeCode, stornoOf, related) == CloneBar::None;
}

// The refusal of a copy, or of a template when `asTemplate`, of a document so barred; empty for CloneBar::None.
inline QString cloneRefusal(CloneBar bar, bool asTemplate)
{
    switch (bar) {
    case CloneBar::None:
        return {};
    case CloneBar::Storno:
    case CloneBar::CreditNote:
        if (!asTemplate)
            return QStringLiteral("Сторно документ или кредитно известие не може да бъде клониран.");
        return bar == CloneBar::Storno ? QStringLiteral("Сторно документ не може да бъде шаблон.")
                                       : QStringLiteral("Кредитното известие не може да бъде шаблон: то е към една "
                                                        "фактура.");
    case CloneBar::ReceivedNote:
        return asTemplate ? QStringLiteral("Полученото известие не може да бъде шаблон: то е към една фактура.")
                          : QStringLiteral("Полученото известие не се клонира: въведете следващото от фактурата, към "
                                           "която е.");
    case CloneBar::CashVatProtocol:
        return QStringLiteral("Протокол по касова отчетност на ДДС се създава от плащането и не може да бъде %1.")
            .arg(asTemplate ? QStringLiteral("шаблон") : QStringLiteral("клониран"));
    case CloneBar::Closing:
        return QStringLiteral("Приключването на годината се прави от приключването и не може да бъде %1.")
            .arg(asTemplate ? QStringLiteral("шаблон") : QStringLiteral("клонирано"));
    }
    return {};
}

} // namespace tuvel
