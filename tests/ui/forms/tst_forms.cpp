#include "testsupport.h"

#include "core/access.h"
#include "ui/forms/formkinds.h"
#include "views/domains.h"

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

// The domains of the forms files that name no domain of the views' domains table, each once.
QStringList strays(const QList<forms::DomainForms> &table, const QList<views::Domain> &domains)
{
    QStringList known;
    for (const views::Domain &d : domains)
        known << QString::fromLatin1(d.name);
    QStringList found;
    for (const forms::DomainForms &f : table) {
        const QString name = QString::fromLatin1(f.domain);
        if (!known.contains(name) && !found.contains(name))
            found << name;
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

    // The forms of each forms file belong to a domain of the domains table, by its name; the form table holds them.
    void formsOfDomains()
    {
        QCOMPARE(strays(forms::domainForms(), views::domains()), QStringList());
        qsizetype kinds = 0;
        for (const forms::DomainForms &f : forms::domainForms())
            kinds += f.kinds.size();
        QCOMPARE(forms::allKinds().size(), kinds);
        const QList<views::Domain> domains = {{"vat"}, {"bank"}};
        const QList<forms::DomainForms> wrong = {{"vat", {}}, {"vta", {}}, {"bank", {}}, {"vta", {}}, {"", {}}};
        QCOMPARE(strays(wrong, domains), (QStringList{QStringLiteral("vta"), QString()}));
    }

    // Every right a kind asks for, to be shown or to be submitted, is in the catalogue; a kind without rights is shown to every user, and only the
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
            if (!kind.submits.isEmpty() && !access::isKnown(kind.submits))
                unknown << kind.name + QStringLiteral(": ") + kind.submits;
            if (kind.rights.isEmpty())
                withoutRights << kind.name;
        }
        QCOMPARE(unknown, QStringList());
        QCOMPARE(withoutRights, open);
    }
};

QTEST_GUILESS_MAIN(TestForms)
#include "tst_forms.moc"
