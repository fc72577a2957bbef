#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/attachments.h"
#include "ui/forms/formkinds.h"
#include "ui/forms/forms.h"

#include <QStandardPaths>

using namespace tuvel;

class TestFormCatalogue : public QObject {
    Q_OBJECT

private slots:
    // Every kind has a description and a submission; over the demo company each describes a form for one of the
    // arguments its views hand it.
    void everyKindDescribesAndSubmits()
    {
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        AppController app;
        app.companiesFolder = dir.path();
        QVERIFY(app.openCompany(dir.filePath(QStringLiteral("demo.orx")), true));
        QVERIFY(!app.userName().isEmpty());
        // One incoming file, for the form of a file's details.
        QVERIFY(AttachmentService(*app.database(), app.userName())
                    .add(QStringLiteral("сканирана фактура.txt"), QByteArrayLiteral("ФП 0000004817"), {}, 0, 0, {})
                    .ok());
        Forms forms;

        // The kinds come from the form table itself: each is named once and has both halves.
        QStringList missing;
        QStringList silent;
        QStringList names;
        for (const forms::Kind &k : forms::allKinds()) {
            if (names.contains(k.name))
                missing << k.name + QStringLiteral(" (named twice)");
            names << k.name;
            if (!k.describe || !k.submit) {
                missing << k.name + QStringLiteral(" (describe or submit)");
                continue;
            }
            const QString &kind = k.name;
            bool described = false;
            for (const QString &arg : argumentsOf(kind, *app.database())) {
                const QString key = arg.isNull() ? kind : kind + QLatin1Char(':') + arg;
                if (!forms.form(key).isEmpty()) {
                    described = true;
                    break;
                }
            }
            if (!described)
                silent << kind;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no kind: ") + missing.join(QStringLiteral(", "))));
        QVERIFY2(silent.isEmpty(), qPrintable(QStringLiteral("no form: ") + silent.join(QStringLiteral(", "))));
    }

private:
    // The arguments tried for a kind: none, the usual ones of a new record, and the first record of its table.
    static QStringList argumentsOf(const QString &kind, const Database &db)
    {
        QStringList args{QString(), QStringLiteral("new"), QStringLiteral("0"), QStringLiteral("1")};
        const auto first = [&](const QString &sql) {
            const QString value = db.scalar(sql).toString();
            if (!value.isEmpty())
                args << value;
        };
        if (kind.startsWith(QLatin1String("asset")))
            first(QStringLiteral("SELECT MIN(id) FROM fixed_assets"));
        if (kind.startsWith(QLatin1String("saft")) || kind == QLatin1String("account"))
            first(QStringLiteral("SELECT MIN(code) FROM accounts WHERE kind <> 'group'"));
        if (kind == QLatin1String("note")) {
            const QString invoice = db.scalar(QStringLiteral("SELECT MIN(id) FROM documents WHERE kind = 'sell' "
                                                             "AND status = 'posted'"))
                                        .toString();
            args << QStringLiteral("credit:") + invoice;
        }
        if (kind == QLatin1String("receivednote")) {
            const QString invoice = db.scalar(QStringLiteral("SELECT MIN(id) FROM documents WHERE type_code = 'ФП' "
                                                             "AND status = 'posted'"))
                                        .toString();
            args << QStringLiteral("credit:") + invoice;
        }
        if (kind == QLatin1String("setoff"))
            first(QStringLiteral("SELECT 'doc:' || MIN(id) FROM documents WHERE kind = 'sell' AND status = 'posted'"));
        if (kind == QLatin1String("att"))
            first(QStringLiteral("SELECT MIN(id) FROM attachments"));
        if (kind == QLatin1String("rate") || kind == QLatin1String("currency"))
            args << QStringLiteral("USD");
        args << QStringLiteral("2026") << QStringLiteral("2026-11") << QStringLiteral("11.2026");
        return args;
    }
};

QTEST_GUILESS_MAIN(TestFormCatalogue)
#include "tst_formcatalogue.moc"
