#pragma once

// Seeds the company file of the Qt Quick tests with what the document-entry tests need: a small chart,
// the default bank account and cash register, partners and one catalogue item.

#include "app/appcontroller.h"
#include "core/database.h"
#include "core/taxsets.h"
#include "services/cashaccounts.h"
#include "services/documents.h"
#include "services/oss.h"
#include "services/receivables.h"
#include "ui/forms/formkinds.h"
#include "ui/forms/forms.h"
#include "ui/session.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

class TestBooks : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Idempotent: a second call adds nothing.
    Q_INVOKABLE void seedDocuments() const
    {
        const tuvel::Database *db = formsession::database();
        if (!db)
            return;
        const QList<QStringList> accounts{
            {"1", "Раздел 1", "group"}, {"3", "Раздел 3", "group"}, {"4", "Раздел 4", "group"},
            {"5", "Раздел 5", "group"}, {"6", "Раздел 6", "group"}, {"7", "Раздел 7", "group"},
            {"304", "Стоки", "active"}, {"401", "Доставчици", "active_passive"}, {"411", "Клиенти", "active_passive"},
            {"4531", "ДДС за покупките", "active_passive"}, {"4532", "ДДС за продажбите", "active_passive"},
            {"501", "Каса в евро", "active"}, {"503", "Разплащателна сметка в евро", "active"},
            {"601", "Разходи за материали", "expense"}, {"602", "Разходи за външни услуги", "expense"},
            {"702", "Приходи от продажби на стоки", "income"}, {"703", "Приходи от продажби на услуги", "income"}};
        for (const QStringList &a : accounts)
            db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, parent_code, name, kind) VALUES (?, ?, ?, ?)"),
                     {a[0], a[0].size() > 1 ? QVariant(a[0].left(1)) : QVariant(QMetaType(QMetaType::QString)), a[1],
                      a[2]});
        tuvel::CashAccountService::seedDefaults(*db, QString());
        if (db->scalar(QStringLiteral("SELECT count(*) FROM partners")).toInt() > 0)
            return;
        db->exec(QStringLiteral("INSERT INTO partners (name, role, vat_number) VALUES "
                                "('Клиент ООД', 'Клиент', 'BG175074752'), ('Доставчик ЕООД', 'Доставчик', NULL)"));
        db->exec(QStringLiteral("INSERT INTO stock_items (code, name, unit, kind, sale_price_micros) VALUES "
                                "('У1', 'Монтаж', 'ч', 'service', 40000000), ('У2', 'Поддръжка', 'ч', 'service', 25000000), "
                                "('У3', 'Обучение', 'ч', 'service', 30000000)"));
    }

    // Analytic features on the accounts every kind of document starts with, a dimension among them; `drop` takes
    // them off again so that the other tests see the plain chart.
    Q_INVOKABLE void seedAnalytics(bool drop = false) const
    {
        const tuvel::Database *db = formsession::database();
        if (!db)
            return;
        db->exec(QStringLiteral("DELETE FROM account_features WHERE account_code IN "
                                "('304', '401', '411', '501', '503', '601', '602', '702', '703')"));
        if (drop)
            return;
        db->exec(QStringLiteral("INSERT OR IGNORE INTO dimensions (id, code, name) VALUES (901, 'ПР', 'Проект')"));
        db->exec(QStringLiteral("INSERT OR IGNORE INTO dimension_values (dimension_id, code, name) "
                                "VALUES (901, 'А', 'Обект А'), (901, 'Б', 'Обект Б')"));
        db->exec(QStringLiteral(
            "INSERT INTO account_features (account_code, feature) VALUES ('401', 'partner'), ('411', 'partner'), "
            "('304', 'item'), ('304', 'quantity'), ('601', 'quantity'), ('602', 'dim:901'), ('702', 'dim:901'), "
            "('703', 'dim:901'), ('501', 'currency'), ('503', 'currency')"));
    }

    Q_INVOKABLE QVariantMap row(QAbstractItemModel *model, int r) const
    {
        QVariantMap m;
        const auto roles = model->roleNames();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            m.insert(QString::fromUtf8(it.value()), model->data(model->index(r, 0), it.key()));
        return m;
    }

    Q_INVOKABLE QVariant scalar(const QString &sql) const
    {
        const tuvel::Database *db = formsession::database();
        return db ? db->scalar(sql) : QVariant();
    }

    // The company's only user, of a role named `roleName` holding `rights`, signed in (no passwords are set).
    Q_INVOKABLE void signInAs(const QString &roleName, const QStringList &rights) const
    {
        AppController *app = AppController::instance();
        const tuvel::Database *db = formsession::database();
        if (!app || !db)
            return;
        db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('narrow', ?)"), {roleName});
        for (const QString &right : rights)
            db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('narrow', ?)"), {right});
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('petya', 'Петя Стоянова', 'narrow')"));
        app->startSession();
        app->updateRights();
    }

    // The rights of the role signInAs made, instead of those it had.
    Q_INVOKABLE void setRights(const QStringList &rights) const
    {
        AppController *app = AppController::instance();
        const tuvel::Database *db = formsession::database();
        if (!app || !db)
            return;
        db->exec(QStringLiteral("DELETE FROM role_rights WHERE role_code = 'narrow'"));
        for (const QString &right : rights)
            db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('narrow', ?)"), {right});
        app->updateRights();
    }

    // A posted document of the type with two lines of services at 20 %, for the tests that show one: an invoice
    // ("ФА") to the customer, a protocol ("ПР") of a service bought from a supplier in Germany. Its id; 0, with a
    // warning, when the books refuse it.
    Q_INVOKABLE qint64 postedDocument(const QString &typeCode) const
    {
        seedDocuments();
        const tuvel::Database *db = formsession::database();
        if (!db)
            return 0;
        const bool protocol = typeCode == QStringLiteral("ПР");
        db->exec(QStringLiteral("INSERT INTO partners (name, role, vat_number, country) SELECT 'Лиферант GmbH', "
                                "'Доставчик', 'DE811569869', 'DE' WHERE NOT EXISTS (SELECT 1 FROM partners WHERE "
                                "name = 'Лиферант GmbH')"));
        tuvel::DocumentInput in;
        in.typeCode = typeCode;
        in.date = QDate(2026, 3, 10);
        in.partnerId = db->scalar(QStringLiteral("SELECT id FROM partners WHERE name = ?"),
                                  {protocol ? QStringLiteral("Лиферант GmbH") : QStringLiteral("Клиент ООД")})
                           .toLongLong();
        for (const auto &[what, hours] : {std::pair{QStringLiteral("Монтаж на обзавеждане"), 3'000'000},
                                          std::pair{QStringLiteral("Поддръжка"), 1'500'000}}) {
            tuvel::DocLine line;
            line.description = what;
            line.quantity = tuvel::Decimal{hours};
            line.unit = QStringLiteral("ч");
            line.price = tuvel::Decimal{40'000'000};
            line.account = protocol ? QStringLiteral("602") : QStringLiteral("703");
            in.lines << line;
        }
        const tuvel::OpResult saved =
            tuvel::DocumentService(*db, formsession::userName(), tuvel::PostingAccounts{}).save(in, true);
        if (!saved.ok())
            qWarning("%s", qPrintable(saved.error));
        return saved.ok() ? saved.id : 0;
    }

    // A draft of a sale under OSS to the customer: goods for 100,00 at the German rate of 19 %. Its id; 0, with a
    // warning, when the books refuse it.
    Q_INVOKABLE qint64 ossDraft() const
    {
        seedDocuments();
        const tuvel::Database *db = formsession::database();
        if (!db)
            return 0;
        const qint64 customer =
            db->scalar(QStringLiteral("SELECT id FROM partners WHERE name = 'Клиент ООД'")).toLongLong();
        const tuvel::OpResult saved = tuvel::OssService{*db, formsession::userName()}.sell(
            tuvel::OssSale{QDate(2026, 3, 10), customer, QStringLiteral("DE"), tuvel::osskind::Goods, QString(),
                           tuvel::Money{10000}, tuvel::Decimal{19'000'000}, QStringLiteral("702")},
            false);
        if (!saved.ok())
            qWarning("%s", qPrintable(saved.error));
        return saved.ok() ? saved.id : 0;
    }

    // Two posted invoices to „Длъжник АД“ of 01.03.2026 due 05.03, of 1 200,00 and 600,00 with the VAT, at 10 % a
    // year on 365 days, and the draft of their late interest to 20.03. Its id; 0, with a warning, when the books
    // refuse it.
    Q_INVOKABLE qint64 interestDraft() const
    {
        seedDocuments();
        const tuvel::Database *db = formsession::database();
        if (!db)
            return 0;
        db->exec(QStringLiteral("INSERT OR REPLACE INTO legal_params (key, valid_from, value) VALUES "
                                "('interest.late_rate', '2026-01-01', '10'), ('interest.day_basis', '2026-01-01', '365')"));
        db->exec(QStringLiteral("INSERT INTO partners (name, role) VALUES ('Длъжник АД', 'Клиент')"));
        const qint64 debtor = interestDebtor();
        for (const qint64 price : {1'000'000'000LL, 500'000'000LL}) {
            tuvel::DocumentInput in;
            in.typeCode = QStringLiteral("ФА");
            in.date = QDate(2026, 3, 1);
            in.dueDate = QDate(2026, 3, 5);
            in.partnerId = debtor;
            tuvel::DocLine line;
            line.description = QStringLiteral("Консултация");
            line.unit = QStringLiteral("бр");
            line.price = tuvel::Decimal{price};
            line.account = QStringLiteral("703");
            in.lines << line;
            const tuvel::OpResult saved =
                tuvel::DocumentService(*db, formsession::userName(), tuvel::PostingAccounts{}).save(in, true);
            if (!saved.ok()) {
                qWarning("%s", qPrintable(saved.error));
                return 0;
            }
        }
        const tuvel::OpResult draft = tuvel::ReceivablesService{*db, formsession::userName()}.chargeInterest(
            debtor, QDate(2026, 3, 20), QStringLiteral("702"), false);
        if (!draft.ok())
            qWarning("%s", qPrintable(draft.error));
        return draft.ok() ? draft.id : 0;
    }
    // The posted run of the debtor's late interest to 31.03: its lines as "debit/credit cents; …", or its refusal.
    Q_INVOKABLE QString interestRun() const
    {
        const tuvel::Database *db = formsession::database();
        if (!db)
            return {};
        const tuvel::OpResult run = tuvel::ReceivablesService{*db, formsession::userName()}.chargeInterest(
            interestDebtor(), QDate(2026, 3, 31), QStringLiteral("702"), true);
        return run.ok() ? entries(run.id) : run.error;
    }
    // A document's lines as "debit/credit cents; …" in their order.
    Q_INVOKABLE QString entries(qint64 id) const
    {
        const tuvel::Database *db = formsession::database();
        return db ? db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || "
                                              "amount_cents, '; ') FROM (SELECT * FROM entries WHERE document_id = ? "
                                              "ORDER BY line_no)"),
                               {id})
                        .toString()
                  : QString();
    }

    // An opening receivable of Клиент ООД of 01.03.2026, 1 000,00 USD carried at 925,93 EUR: its open-item key.
    Q_INVOKABLE QString dollarReceivable() const
    {
        seedDocuments();
        const tuvel::Database *db = formsession::database();
        if (!db)
            return {};
        const qint64 id =
            db->exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, due_date, "
                                    "amount_cents, currency, fx_amount_cents) SELECT id, '411', 'F-12', '2026-03-01', "
                                    "'2026-03-05', 92593, 'USD', 100000 FROM partners WHERE name = 'Клиент ООД'"))
                .lastInsertId()
                .toLongLong();
        return QStringLiteral("item:%1").arg(id);
    }

    // Account 601 keeps quantities: its lines get the analytic fields "Количество" and "Мярка".
    Q_INVOKABLE void seedQuantityAccount() const
    {
        seedDocuments();
        if (const tuvel::Database *db = formsession::database())
            db->exec(QStringLiteral("INSERT OR IGNORE INTO account_features (account_code, feature) VALUES ('601', 'quantity')"));
    }

    // A file URL in a folder of this run.
    Q_INVOKABLE QUrl fileUrl(const QString &name) const { return QUrl::fromLocalFile(dir_.filePath(name)); }
    // The open company's file, as a URL.
    Q_INVOKABLE QUrl companyUrl() const
    {
        const tuvel::Database *db = formsession::database();
        return db ? QUrl::fromLocalFile(db->path()) : QUrl();
    }

    // A copy of the tests' company opened in its place, for a test that leaves its data behind; `openOriginal`
    // opens the tests' company again.
    Q_INVOKABLE bool openCopy()
    {
        AppController *app = AppController::instance();
        const tuvel::Database *db = formsession::database();
        if (!app || !db)
            return false;
        original_ = db->path();
        const QString copy = dir_.filePath(QStringLiteral("copy.orx"));
        QFile::remove(copy);
        db->exec(QStringLiteral("VACUUM INTO ?"), {copy});
        return app->openCompany(copy, false);
    }
    Q_INVOKABLE bool openOriginal()
    {
        AppController *app = AppController::instance();
        return app && !original_.isEmpty() && app->openCompany(original_, false);
    }

    // The folder of this run that a file dialog is driven in: its name has a space and Cyrillic letters.
    Q_INVOKABLE QUrl chosenFolder() const
    {
        QDir(dir_.path()).mkpath(ChosenFolder);
        return QUrl::fromLocalFile(dir_.filePath(ChosenFolder));
    }
    Q_INVOKABLE QUrl chosenFile(const QString &name) const
    {
        return QUrl::fromLocalFile(QDir(chosenFolder().toLocalFile()).filePath(name));
    }
    Q_INVOKABLE QString chosenPath(const QString &name) const { return chosenFile(name).toLocalFile(); }
    // Writes a file into that folder, the text as UTF-8 or, with `base64`, the bytes it encodes; its URL.
    Q_INVOKABLE QUrl writeChosen(const QString &name, const QString &text, bool base64 = false) const
    {
        const QString path = chosenFile(name).toLocalFile();
        QFile f(path);
        const QByteArray bytes = base64 ? QByteArray::fromBase64(text.toLatin1()) : text.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return QUrl::fromLocalFile(path);
    }
    // Whether the file or folder of the URL exists, and its size (-1 when it does not).
    Q_INVOKABLE qint64 sizeOf(const QUrl &url) const
    {
        const QFileInfo info(url.toLocalFile());
        return info.exists() ? info.size() : -1;
    }

    // Runs a program of the system: {"code": exit code (-1 when it did not run), "out": standard output}.
    Q_INVOKABLE QVariantMap run(const QString &program, const QStringList &arguments) const
    {
        QProcess p;
        p.start(program, arguments);
        const bool finished = p.waitForFinished(60000);
        const int code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return {{QStringLiteral("code"), code},
                {QStringLiteral("out"), QString::fromUtf8(p.readAllStandardOutput())},
                {QStringLiteral("err"), QString::fromUtf8(p.readAllStandardError())}};
    }

    // The demo company, made afresh in a folder of this run and opened in the tests' company's place;
    // `openOriginal` opens the tests' company again.
    Q_INVOKABLE bool openDemo()
    {
        AppController *app = AppController::instance();
        const tuvel::Database *db = formsession::database();
        if (!app || !db)
            return false;
        original_ = db->path();
        const QString demo = dir_.filePath(QStringLiteral("demo.orx"));
        QFile::remove(demo);
        return app->openCompany(demo, true);
    }

    // One key of every form kind of the catalogue whose form describes fields over the open company: the kind
    // alone, a new record, or the first record of its table, as the views hand them.
    Q_INVOKABLE QStringList formKeys() const
    {
        const tuvel::Database *db = formsession::database();
        if (!db)
            return {};
        Forms forms;
        QStringList keys;
        for (const tuvel::forms::Kind &kind : tuvel::forms::allKinds()) {
            QStringList args{QString(), QStringLiteral("new"), QStringLiteral("1")};
            const auto first = [&](const QString &sql) {
                const QString value = db->scalar(sql).toString();
                if (!value.isEmpty())
                    args << value;
            };
            if (kind.name.startsWith(QLatin1String("asset")))
                first(QStringLiteral("SELECT MIN(id) FROM fixed_assets"));
            if (kind.name.startsWith(QLatin1String("saft")) || kind.name == QLatin1String("account"))
                first(QStringLiteral("SELECT MIN(code) FROM accounts WHERE kind <> 'group'"));
            if (kind.name == QLatin1String("note"))
                first(QStringLiteral("SELECT 'credit:' || MIN(id) FROM documents WHERE kind = 'sell' "
                                     "AND status = 'posted'"));
            if (kind.name == QLatin1String("rate") || kind.name == QLatin1String("currency"))
                args << QStringLiteral("USD");
            args << QStringLiteral("2026") << QStringLiteral("2026-11") << QStringLiteral("11.2026");
            for (const QString &arg : std::as_const(args)) {
                const QString key = arg.isNull() ? kind.name : kind.name + QLatin1Char(':') + arg;
                if (!forms.form(key).value(QStringLiteral("fields")).toList().isEmpty()) {
                    keys << key;
                    break;
                }
            }
        }
        return keys;
    }

    // The titles of the program's windows on the screen.
    Q_INVOKABLE QStringList windowTitles() const
    {
        QStringList titles;
        for (const QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible())
                titles << w->title();
        }
        return titles;
    }

private:
    static qint64 interestDebtor()
    {
        const tuvel::Database *db = formsession::database();
        return db ? db->scalar(QStringLiteral("SELECT id FROM partners WHERE name = 'Длъжник АД'")).toLongLong() : 0;
    }

    inline static const QString ChosenFolder = QStringLiteral("избрани файлове");
    QTemporaryDir dir_;
    QString original_;
};
