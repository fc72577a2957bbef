#include "ui/forms/formfixture.h"

#include "core/access.h"
#include "core/document.h"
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

// An opening receivable of 1,000.00 USD carried at 925.93 EUR, due a month before the working date.
qint64 usdItem(const test::FormCompany &c)
{
    const qint64 partner =
        c.db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Алфа')")).lastInsertId().toLongLong();
    const QDate day = c.app.workingDate().addDays(-30);
    return c.db()
        .exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, due_date, "
                             "amount_cents, currency, fx_amount_cents) VALUES (?, '411', 'F-7', ?, ?, 92593, 'USD', "
                             "100000)"),
              {partner, isoDate(day), isoDate(day)})
        .lastInsertId()
        .toLongLong();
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

    // A submit whose subject went or changed while the form was open, or that names none, fails with the reason and
    // writes nothing, rather than closing the dialog as if it had worked.
    void submitWhatNoLongerHolds_data()
    {
        QTest::addColumn<QString>("form"); // %1: the receivable of `usdItem`, paid in full in another window
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("error");
        QTest::newRow("currency item paid meanwhile")
            << "fxpay:item:%1" << QVariantMap{} << "Фактурата вече е платена или не е във валута";
        QTest::newRow("claim on no item") << "claim:item:999999" << QVariantMap{{"date", "15.03.2026"}}
                                          << "Вземането или задължението вече е закрито";
        QTest::newRow("OSS sale without a rate")
            << "oss" << QVariantMap{{"rate", ""}, {"base", "100"}} << "Изберете държавата и ставката.";
    }

    void submitWhatNoLongerHolds()
    {
        QFETCH(QString, form);
        QFETCH(QVariantMap, values);
        QFETCH(QString, error);
        test::FormCompany c;
        QString key = form;
        if (form.contains(QLatin1String("%1"))) {
            key = form.arg(usdItem(c));
            QVERIFY(!c.forms.form(key).value(QStringLiteral("closeOnly")).toBool());
            values = c.filled(key, values);
            // Another window pays the whole 1,000.00 USD, at 925.93 EUR by the statement.
            QVariantMap all = values;
            all.insert(QStringLiteral("eur"), QStringLiteral("925,93"));
            all.insert(QStringLiteral("post"), true);
            const QVariantMap paid = c.submit(key, all);
            QVERIFY2(paid.value(QStringLiteral("ok")).toBool(),
                     qPrintable(paid.value(QStringLiteral("error")).toString()));
            QVERIFY(c.forms.form(key).value(QStringLiteral("closeOnly")).toBool());
        }
        c.refused(key, values, error);
    }
};

QTEST_GUILESS_MAIN(TestForms)
#include "tst_forms.moc"
