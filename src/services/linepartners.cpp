#include "linepartners.h"

#include "gdpr.h"

#include "core/statementcache.h"

namespace tuvel {

const QString LinePartners::ErasedRefusal =
    QStringLiteral("контрагентът е с данни, заличени в тази фирма: редът не може да бъде внесен.");

qint64 LinePartners::find(const QString &text, QString *refusal)
{
    // "Заличено лице П7" names no one, here or in the company that gave the card that name.
    if (isErasedPartnerName(text)) {
        *refusal = QStringLiteral("„%1“ е име на контрагент със заличени данни: редът не може да бъде внесен.")
                       .arg(text.simplified());
        return 0;
    }
    if (!cards_) {
        cards_.emplace();
        db_.each(QStringLiteral("SELECT id, name, COALESCE(eik, '') FROM partners WHERE anonymised = 0"), {},
                 [&](const SqlRow &r) {
                     cards_->insert(r.text(1).toLower(), r.integer(0));
                     if (!r.text(2).isEmpty())
                         cards_->insert(r.text(2), r.integer(0));
                 });
    }
    if (const auto byName = cards_->constFind(text.toLower()); byName != cards_->cend())
        return *byName;
    if (const auto byEik = cards_->constFind(text); byEik != cards_->cend())
        return *byEik;
    *refusal = erasedHere(text) ? ErasedRefusal
                                : QStringLiteral("няма контрагент „%1“ (име или ЕИК).").arg(text);
    return 0;
}

// Whether the text is the name or the EIK of a partner erased here, or the name its erased card bears.
bool LinePartners::erasedHere(const QString &text) const
{
    return namesErasedPartner(db_, QString(), QString(), text) || erasedPartnerOf(db_, text, QString(), QString())
           || db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ? AND anonymised <> 0)"),
                         {text.simplified()})
                  .toBool();
}

} // namespace tuvel
