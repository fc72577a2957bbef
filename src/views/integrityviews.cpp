/*
 * Lists the outcome of each integrity check on the database and offers a repair for those that
 * failed and name a repair key. The button carries "repair:" plus that key as its action, and the
 * verb list sends such an action to the function that asks IntegrityService for the repair.
 */
#include "views/integrityviews.h"

#include "core/access.h"
#include "core/database.h"
#include "services/integrity.h"
#include "views/keys.h"
#include "views/viewrows.h"

namespace tuvel::views {

namespace {

// "repair:KEY": mends what the check of the key found.
QString repair(const Context &c, const QString &key, bool *ok)
{
    // Takes the text between the first and the second colon, so a repair key must hold no colon
    // itself: "repair:a:b" would arrive as "a".
    return finish(IntegrityService(c.db).repair(keys::field(key, 1), c.user),
                  QStringLiteral("Поправено. Проверката е пусната отново."), ok);
}

const Verb IntegrityVerbList[] = {
    {"repair:", Verb::Prefix, repair},
};

Builder integrityPage(const keys::ViewKey &key)
{
    return key.name == QLatin1String("chk") ? Builder(integrityView) : Builder();
}

QString integrityRight(const keys::ViewKey &)
{
    return rights::AdminView;
}

QStringList integrityNames()
{
    return {QStringLiteral("chk")};
}

} // namespace

Table integrityView(const Context &ctx)
{
    Table t;
    t.title = QStringLiteral("Проверка на базата данни");
    t.subtitle = QStringLiteral("цялост на файла, връзки, двустранно записване, номерация, начални салда");
    t.columns = {column(QStringLiteral("Проверка"), 0), column(QStringLiteral("Резултат"), 0), column({}, 110)};
    bool allOk = true;
    for (const IntegrityCheck &check : IntegrityService(ctx.db).run()) {
        allOk = allOk && check.ok;
        Row r = row({cell(check.title, QStringLiteral("bold")),
                     cell(check.detail, check.ok ? QStringLiteral("ok") : QStringLiteral("danger"))});
        // A row without a button still gets its third cell, to match the three columns.
        if (check.ok || check.repairKey.isEmpty())
            r.cells << cell({});
        else
            setButton(r, QStringLiteral("Поправи"), QStringLiteral("repair:") + check.repairKey,
                      Confirm{QStringLiteral("Поправка на целостта"),
                              QStringLiteral("Програмата ще поправи това, без да променя осчетоводени документи. "
                                             "Действието се записва в одитната следа."),
                              QStringLiteral("Поправи")});
        t.rows << r;
    }
    // One failed check is enough for the problem chip; with no checks at all allOk stays true.
    t.chips << (allOk ? Chip{QStringLiteral("Без проблеми ✓"), false} : Chip{QStringLiteral("Има проблеми"), true});
    return t;
}

Domain integrityDomain()
{
    return {"integrity", {{"file", integrityPage, integrityRight, integrityNames}}, IntegrityVerbList};
}

} // namespace tuvel::views
