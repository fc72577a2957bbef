#include "testsupport.h"

#include "app/appcontroller.h"
#include "services/attachments.h"
#include "ui/formkinds.h"
#include "ui/forms.h"

#include <QStandardPaths>

using namespace tuvel;

namespace {

// Every form kind the form catalogue names, by the group of forms it belongs to.
const QStringList Catalogue = {
    // company, sign-in, users, roles, policy, security, accessibility, columns
    "company", "login", "role", "totp", "user", "access", "columns", "policy", "security",
    // legal parameters, backups, sealed archives, personal data, the submitter
    "backup", "decbackup", "encbackup", "legal", "gdprerase", "gdprkeep", "gdprreg", "napsubmitter",
    // mail, attachments, tasks and folders
    "mail", "mailcfg", "repsched", "repsend", "att", "attlink", "retention", "watch", "docrule", "reminder",
    "stmtfolder", "task",
    // chart, analytics, objects, units, numbering, openings, corrections, rules, templates, deferrals
    "accmap", "account", "anfeature", "dimension", "dimvalue", "maptransfer", "object", "range", "series", "unit",
    "bookadj", "correction", "opening", "rule", "template", "accrual", "deferral",
    // partners, claims, bank and cash, loans, currencies
    "creditctl", "partner", "payapproval", "payterm", "claim", "interest", "budgetacc", "budgetpay", "cashacc",
    "cashctl", "possettle", "loan", "loandraw", "loanpay", "loanrate", "currency", "fxaccounts", "fxpay", "fxrevalue",
    "rate",
    // stock, projects, assets, production, trade
    "item", "itemstock", "warehouse", "stockback", "stockcosts", "stockcount", "stockdown", "stockin", "stockissue",
    "stockmove", "stockout", "stockreserve", "allocrule", "budgetline", "project", "recognise", "asset",
    "assetcommission", "assetcount", "assetcountclose", "assetdispose", "assetimprove", "assetmove", "assetplace",
    "assetrevalue", "assetscan", "assetsuspend", "assetunits", "prodcost", "proddone", "prodissue", "prodorder",
    "recipe", "recipecost", "recipeline", "customs", "note", "pricelist", "pricelistitem", "tradeadvance",
    "tradeinvoice", "tradereceive",
    // personnel, payroll, declarations
    "absence", "agreement", "empfile", "employee", "leaveprov", "sicknote", "termination", "insprofile", "inssplit",
    "payelement", "payentry", "paypaid", "payslipmail", "tzpb", "annualtax", "declset", "empdecl", "etzcode",
    "taxrelief",
    // VAT, taxes, SAF-T, reports
    "oss", "ossrate", "vatannual", "vatcash", "vatcoef", "vatdeal", "taxaccrue", "taxadj", "taxexp", "taxexpaccrue",
    "taxforecast", "withhold", "saftacc", "saftparty", "saftset", "saftunit", "fmap", "fmapreset", "report",
    "report2", "reportdel",
};

} // namespace

class TestFormCatalogue : public QObject {
    Q_OBJECT

private slots:
    // Every kind has a description and a submission; over the demo company each describes a form for one of the
    // arguments its views hand it.
    void everyKindDescribesAndSubmits()
    {
        QCOMPARE(Catalogue.size(), 148);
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

        QStringList missing;
        QStringList silent;
        for (const QString &kind : Catalogue) {
            bool found = false;
            for (const forms::Kind &k : forms::allKinds()) {
                if (k.name == kind) {
                    found = true;
                    if (!k.describe || !k.submit)
                        missing << kind + QStringLiteral(" (describe or submit)");
                }
            }
            if (!found) {
                missing << kind;
                continue;
            }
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
