#include "testsupport.h"

#include "core/access.h"
#include "ui/formkinds.h"

using namespace tuvel;

namespace {

// The names that stand in the list more than once, each once, in the order of their second place.
QStringList twice(const QStringList &names)
{
    QStringList seen;
    QStringList found;
    for (const QString &name : names) {
        if (seen.contains(name) && !found.contains(name))
            found << name;
        seen << name;
    }
    return found;
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT

private slots:
    // No two domains declare one form kind: the form table would keep only one of them.
    void oneDomainPerKind()
    {
        const QStringList names = forms::kindNames();
        QVERIFY(names.contains(QStringLiteral("partner")) && names.contains(QStringLiteral("correction")));
        QVERIFY(!names.contains(QString()));
        QCOMPARE(twice(names), QStringList());
        QCOMPARE(twice({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"),
                        QStringLiteral("b"), QStringLiteral("a")}),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // Every right a kind asks for is in the catalogue; a kind without rights is shown to every user, and only the
    // kinds listed here are.
    void kindRights()
    {
        const QStringList open{QStringLiteral("login"), QStringLiteral("totp"), QStringLiteral("access"),
                               QStringLiteral("columns")};
        QStringList unknown;
        QStringList withoutRights;
        for (const forms::Kind &kind : forms::allKinds()) {
            for (const QString &right : kind.rights) {
                if (!access::isKnown(right))
                    unknown << kind.name + QStringLiteral(": ") + right;
            }
            if (kind.rights.isEmpty())
                withoutRights << kind.name;
        }
        QCOMPARE(unknown, QStringList());
        QCOMPARE(withoutRights, open);
    }
};

QTEST_GUILESS_MAIN(TestForms)
#include "tst_forms.moc"
