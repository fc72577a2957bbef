#include "testsupport.h"

#include "app/appcontroller.h"
#include "core/access.h"
#include "services/assets.h"
#include "services/attachments.h"
#include "services/documents.h"
#include "services/settlements.h"
#include "ui/forms/formkinds.h"
#include "ui/forms/forms.h"

#include <QHash>
#include <QStandardPaths>

#include <algorithm>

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

    // A user who sees every module and enters nothing: no form opens whose submission would then be refused for a
    // right. Each form that describes itself is sent as it opens; a refusal for a right means it should have been
    // refused before it opened, as `submits` does.
    void noFormOpensThatItsRightRefuses()
    {
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        AppController app;
        app.companiesFolder = dir.path();
        QVERIFY(app.openCompany(dir.filePath(QStringLiteral("demo.orx")), true));
        const Database &db = *app.database();
        db.exec(QStringLiteral("UPDATE users SET active = 0"));
        db.exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('viewer', 'Преглед')"));
        QStringList modules;
        for (const access::Right &r : access::catalogue()) {
            if (!modules.contains(r.module))
                modules << r.module;
        }
        for (const QString &module : std::as_const(modules))
            db.exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('viewer', ?)"),
                    {rights::viewOf(module)});
        db.exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', 'viewer')"));
        // What the demo lacks for some forms to open: an open production order of its first recipe, a customer's
        // unpaid USD 110,00 carried into the books, and a German VAT rate for a sale under OSS.
        db.exec(QStringLiteral("INSERT INTO production_orders (order_no, recipe_id, item_id, order_date, "
                               "planned_qty_milli, wip_account) SELECT 'ПП-1', id, item_id, '2026-11-02', 1000, '611' "
                               "FROM recipes ORDER BY id LIMIT 1"));
        db.exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, amount_cents, "
                               "currency, fx_amount_cents) VALUES ((SELECT MIN(id) FROM partners), '411', '0000077', "
                               "'2026-10-15', 10000, 'USD', 11000)"));
        db.exec(QStringLiteral("INSERT INTO oss_rates (country, rate_micros) VALUES ('DE', 19000000)"));
        app.startSession();
        QCOMPARE(app.userName(), QStringLiteral("Петя Стоянова"));
        Forms forms;

        QStringList late;
        for (const forms::Kind &k : forms::allKinds()) {
            for (const QString &arg : argumentsOf(k.name, db)) {
                const QString key = arg.isNull() ? k.name : k.name + QLatin1Char(':') + arg;
                const QVariantMap form = forms.form(key);
                if (!form.contains(QStringLiteral("fields")))
                    continue;
                // As it opens, then with its empty fields filled in (a combo's last choice, the one before it for
                // a second combo of the same choices, as a debit and a credit; "1" in a text), which gets past the
                // form's own checks of most; not for the forms open to all (a new company, the sign-in), which
                // switch the session.
                QVariantMap values;
                QVariantMap filled;
                QHash<QString, int> chosen; // how many combos of the same choices were filled
                for (const QVariant &f : form.value(QStringLiteral("fields")).toList()) {
                    const QVariantMap field = f.toMap();
                    const QString name = field.value(QStringLiteral("key")).toString();
                    values.insert(name, field.value(QStringLiteral("value")));
                    const QVariantList options = field.value(QStringLiteral("options")).toList();
                    const QString value = field.value(QStringLiteral("value")).toString();
                    QVariant choice = QStringLiteral("1");
                    if (!value.isEmpty() && value != QLatin1String("0")) {
                        choice = field.value(QStringLiteral("value"));
                    } else if (!options.isEmpty()) {
                        QStringList all;
                        for (const QVariant &o : options)
                            all << o.toMap().value(QStringLiteral("value")).toString();
                        const int before = chosen[all.join(QLatin1Char('\n'))]++;
                        choice = options.at(std::max<qsizetype>(0, options.size() - 1 - before))
                                     .toMap()
                                     .value(QStringLiteral("value"));
                    }
                    filled.insert(name, choice);
                }
                QString error = forms.submit(key, values).value(QStringLiteral("error")).toString();
                if (!error.startsWith(QStringLiteral("Нямате право")) && !k.rights.isEmpty() && !k.allows)
                    error = forms.submit(key, filled).value(QStringLiteral("error")).toString();
                if (error.startsWith(QStringLiteral("Нямате право"))) {
                    qWarning("%s: %s", qUtf8Printable(key), qUtf8Printable(error));
                    late << k.name;
                    break;
                }
            }
        }
        QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("refused only when sent: ") + late.join(QStringLiteral(", "))));
    }

    // On the demo company a receivable's impairment and write-off, a payable's write-off and an asset's disposal
    // submit with what their forms propose: every account the form asks for is one of the chart. The disposal is
    // refused before its form while the month's draft depreciation holds the asset, and opens once it is deleted.
    void demoFormsSubmitWhatTheyPropose_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("impairment") << "impair";
        QTest::newRow("receivable written off") << "writeoff";
        QTest::newRow("payable written off") << "payable";
        QTest::newRow("disposal") << "dispose";
    }

    void demoFormsSubmitWhatTheyPropose()
    {
        QFETCH(QString, form);
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir dir;
        AppController app;
        app.companiesFolder = dir.path();
        QVERIFY(app.openCompany(dir.filePath(QStringLiteral("demo.orx")), true));
        const Database &db = *app.database();
        Forms forms;
        QString key;
        if (form == QLatin1String("dispose")) {
            const QList<FixedAsset> assets = AssetService{db, {}}.assets();
            QVERIFY(!assets.isEmpty());
            key = QStringLiteral("assetdispose:%1").arg(assets.first().id);
            const QString refusal = forms.form(key).value(QStringLiteral("refusal")).toString();
            QVERIFY2(refusal.startsWith(QStringLiteral("Начислението на амортизациите за ")) &&
                         refusal.contains(QStringLiteral("(МО от 30.11.2026) е чернова")),
                     qPrintable(refusal));
            const qint64 draft =
                db.scalar(QStringLiteral("SELECT document_id FROM asset_depreciation WHERE year = 2026 AND month = 11 "
                                         "LIMIT 1"))
                    .toLongLong();
            QCOMPARE(DocumentService(db, app.userName(), PostingAccounts{}).deleteDraft(draft).error, QString());
        } else {
            const SettlementSide side =
                form == QLatin1String("payable") ? SettlementSide::Payable : SettlementSide::Receivable;
            const QList<OpenItem> open = SettlementService{db}.items(side, true);
            QVERIFY(!open.isEmpty());
            key = QStringLiteral("claim:") + open.first().key;
        }
        const QVariantMap described = forms.form(key);
        QCOMPARE(described.value(QStringLiteral("refusal")).toString(), QString());
        QVariantMap values;
        for (const QVariant &f : described.value(QStringLiteral("fields")).toList()) {
            const QVariantMap field = f.toMap();
            const QString name = field.value(QStringLiteral("key")).toString();
            values.insert(name, field.value(QStringLiteral("value")));
            if (name == QLatin1String("account") || name == QLatin1String("debit")
                || name == QLatin1String("allowance") || name == QLatin1String("income")) {
                const QString code = field.value(QStringLiteral("value")).toString();
                QVERIFY2(!code.isEmpty(), qPrintable(name));
                QVERIFY2(db.scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE code = ?"), {code}).toInt() == 1,
                         qPrintable(name + QLatin1Char(' ') + code));
            }
        }
        if (form == QLatin1String("writeoff"))
            values.insert(QStringLiteral("what"), QStringLiteral("writeoff"));
        const QVariantMap r = forms.submit(key, values);
        QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
        QVERIFY(r.value(QStringLiteral("ok")).toBool());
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
        if (kind.startsWith(QLatin1String("prod")))
            first(QStringLiteral("SELECT MIN(id) FROM production_orders"));
        if (kind == QLatin1String("fxpay"))
            first(QStringLiteral("SELECT 'item:' || MIN(id) FROM open_items WHERE currency IS NOT NULL"));
        if (kind == QLatin1String("rate") || kind == QLatin1String("currency"))
            args << QStringLiteral("USD");
        if (kind == QLatin1String("task"))
            args << QStringLiteral("rates");
        args << QStringLiteral("2026") << QStringLiteral("2026-11") << QStringLiteral("11.2026");
        return args;
    }
};

QTEST_GUILESS_MAIN(TestFormCatalogue)
#include "tst_formcatalogue.moc"
