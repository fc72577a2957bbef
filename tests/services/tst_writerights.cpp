// The writes of the closing, profit-tax, project, trade and doubtful-items domains go through for a role that holds
// every right of the catalogue (not the built-in chief accountant), and a role lacking the right that guards a write
// is refused with the right's title. The services of the SAF-T file, the statements' short form and the report
// schedules check their own right.

#include "postfixture.h"

#include "core/doctypes.h"
#include "services/closing.h"
#include "services/profittax.h"
#include "services/projects.h"
#include "services/receivables.h"
#include "services/reportschedules.h"
#include "services/saft.h"
#include "services/settingvalues.h"
#include "services/statementforms.h"
#include "services/trade.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Everything = QStringLiteral("Всички права");
const QString AlmostAll = QStringLiteral("Почти всички права");

// A company with a posted sale, a purchase and a project with cost; users of a role with every right of the
// catalogue, and of a role with all but one.
struct RightsBooks : PostBooks {
    qint64 sale = 0;
    qint64 project = 0;
    qint64 credited = 0; // the sale paid past its remainder, for a set-off

    RightsBooks()
    {
        for (const char *code : {"117", "123", "4541", "4543", "4961", "491"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        for (const char *code : {"691", "629", "604"})
            account(QString::fromLatin1(code), QStringLiteral("expense"));
        sale = post(single(QStringLiteral("ФА"), bgWithVat, QStringLiteral("703"), 2000000, {}));
        post(single(QStringLiteral("ФП"), bgPlain, QStringLiteral("602"), 100000, QStringLiteral("31/2026")));
        Project p;
        p.code = QStringLiteral("ОФИС-1");
        p.name = QStringLiteral("Ремонт на офис");
        p.kind = QStringLiteral("construction");
        p.contractAmount = Money{3'000'000};
        p.plannedCost = Money{2'400'000};
        p.startDate = QDate(2026, 3, 1);
        p.endDate = QDate(2026, 12, 31);
        p.partnerId = bgPlain;
        const OpResult made = ProjectService(d(), access::System).save(p);
        if (!made.ok())
            qFatal("No project: %s", qPrintable(made.error));
        project = made.id;
        EntryLine cost = posted(QStringLiteral("604"), QStringLiteral("503"), 600000, QStringLiteral("Труд"));
        cost.dims[ProjectService(d(), access::System).dimension()] =
            ProjectService(d(), access::System).load(project)->valueId;
        DocumentInput in;
        in.typeCode = QStringLiteral("МО");
        in.date = Day;
        const OpResult booked = service().saveLines(in, {cost}, true);
        if (!booked.ok())
            qFatal("No cost: %s", qPrintable(booked.error));
    }

    // What a write needs before it, and the write to make: a set-off wants the sale impaired by 100,00 and 280,00 of
    // Алфа's credit (400,00 in for a sale of 120,00); ", four eyes" then switches on the rule that who entered a
    // document does not post it.
    QString prepare(const QString &what)
    {
        QString write = what;
        const bool fourEyes = write.endsWith(QLatin1String(", four eyes"));
        if (fourEyes)
            write.chop(11);
        if (write == QLatin1String("set-off")) {
            DocumentService system = service(access::System);
            credited = system.save(single(QStringLiteral("ФА"), bgWithVat, QStringLiteral("703"), 10000, {}), true).id;
            DocumentInput in;
            in.typeCode = QStringLiteral("БИ");
            in.date = Day;
            SettlementInput row;
            row.key = QStringLiteral("doc:%1").arg(credited);
            row.amount = Money{40000};
            row.excess = true;
            in.settlements = {row};
            const OpResult paid = system.saveLines(
                in, {posted(QStringLiteral("503"), QStringLiteral("411"), 40000, QStringLiteral("Плащане"))}, true);
            if (credited < 1 || !paid.ok())
                qFatal("Not paid: %s", qPrintable(paid.error));
            if (const OpResult impaired = ReceivablesService{d(), access::System}.impair(
                    QStringLiteral("doc:%1").arg(sale), Money{10000}, Day, QStringLiteral("629"),
                    QStringLiteral("491"), QStringLiteral("702"), true);
                !impaired.ok())
                qFatal("Not impaired: %s", qPrintable(impaired.error));
        }
        if (fourEyes)
            setSetting(d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
        return write;
    }

    // Every row of the file but the journalled refusals.
    QString kept() const
    {
        QStringList rows = content().split(QLatin1Char('\n'));
        rows.removeIf([](const QString &row) {
            return row.startsWith(QLatin1String("audit_log|")) && row.contains(QStringLiteral("|Отказано действие: "));
        });
        return rows.join(QLatin1Char('\n'));
    }

    qint64 post(const DocumentInput &in)
    {
        const SavedDocument saved = service().save(in, true);
        if (!saved.ok())
            qFatal("Not posted: %s", qPrintable(saved.error));
        return saved.id;
    }

    // A user of a role holding the rights; the user's login.
    QString userWith(const QString &role, const QStringList &rights)
    {
        const QString code = role == Everything ? QStringLiteral("everything") : QStringLiteral("almost");
        const QString login = code + QStringLiteral("_user");
        db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES (?, ?)"), {code, role});
        for (const QString &right : rights)
            db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES (?, ?)"), {code, right});
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES (?, ?, ?, 1)"),
                 {login, login, code});
        return login;
    }

    static QStringList catalogue(const QString &without = {})
    {
        QStringList keys;
        for (const access::Right &r : access::catalogue()) {
            if (r.key != without)
                keys << r.key;
        }
        return keys;
    }

    // One write of a domain as the user; its error, empty when it went through.
    QString write(const QString &what, const QString &user)
    {
        if (what == QLatin1String("withholding")) {
            Withholding w;
            w.payDate = QDate(2026, 3, 31);
            w.partnerId = bgPlain;
            w.kind = QStringLiteral("dividend");
            w.gross = Money{100000};
            return ProfitTaxService(d(), user)
                .withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), true)
                .error;
        }
        if (what == QLatin1String("accrual"))
            return ProfitTaxService(d(), user).accrue(2026, QStringLiteral("691"), QStringLiteral("4541"), true).error;
        if (what == QLatin1String("year closing"))
            return ClosingService(d(), user).closeYear(2026).error;
        if (what == QLatin1String("recognition"))
            return ProjectService(d(), user)
                .recognise(project, QDate(2026, 3, 31), QStringLiteral("411"), QStringLiteral("703"), true)
                .error;
        if (what == QLatin1String("trade document")) {
            TradeDoc quote;
            quote.kind = QStringLiteral("quote");
            quote.docDate = Day;
            quote.partnerId = bgWithVat;
            quote.lines = {goodsLine(QStringLiteral("Монтаж"), 1'000'000, 100'000'000)};
            const OpResult saved = TradeService(d(), user).save(quote);
            if (!saved.ok())
                return saved.error;
            return TradeService(d(), user).setStatus(saved.id, tradestatus::Accepted).error;
        }
        if (what == QLatin1String("impairment"))
            return ReceivablesService{d(), user}
                .impair(QStringLiteral("doc:%1").arg(sale), Money{10000}, QDate(2026, 3, 31), QStringLiteral("629"),
                        QStringLiteral("491"), QStringLiteral("702"), true)
                .error;
        if (what == QLatin1String("write-off"))
            return ReceivablesService{d(), user}
                .writeOff(QStringLiteral("doc:%1").arg(sale), QDate(2026, 3, 31), QStringLiteral("629"), true, false)
                .error;
        if (what == QLatin1String("set-off"))
            return ReceivablesService{d(), user}
                .setOff(QStringLiteral("doc:%1").arg(credited), QStringLiteral("doc:%1").arg(sale), QDate(2026, 3, 31))
                .error;
        return QStringLiteral("no such write");
    }
};

} // namespace

class TestWriteRights : public QObject {
    Q_OBJECT

private slots:
    void everyRightWrites_data();
    void everyRightWrites();
    void servicesCheckTheirOwnRight_data();
    void servicesCheckTheirOwnRight();
};

void TestWriteRights::everyRightWrites_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("guard"); // the right whose lack refuses the write
    QTest::newRow("withholding") << "withholding" << rights::FsClose;
    QTest::newRow("accrual") << "accrual" << rights::FsClose;
    QTest::newRow("year closing") << "year closing" << rights::FsClose;
    QTest::newRow("recognition") << "recognition" << rights::FsClose;
    QTest::newRow("trade document") << "trade document" << rights::SalesEnter;
    QTest::newRow("doubtful item: impairment") << "impairment" << rights::SalesEnter;
    QTest::newRow("doubtful item: write-off") << "write-off" << rights::SalesPost;
    // Their own orders, posted as they are written: the rule that who entered a document does not post it is not
    // theirs, the rights are.
    QTest::newRow("doubtful item: write-off, four eyes") << "write-off, four eyes" << rights::SalesPost;
    QTest::newRow("doubtful item: set-off, four eyes") << "set-off, four eyes" << rights::BankPost;
}

void TestWriteRights::everyRightWrites()
{
    QFETCH(QString, write);
    QFETCH(QString, guard);
    {
        RightsBooks b;
        const QString user = b.userWith(Everything, RightsBooks::catalogue());
        QCOMPARE(b.write(b.prepare(write), user), QString());
    }
    RightsBooks b;
    const QString user = b.userWith(AlmostAll, RightsBooks::catalogue(guard));
    const QString prepared = b.prepare(write);
    const QString before = b.kept();
    QCOMPARE(b.write(prepared, user), QStringLiteral("Нямате право за това действие: %1 (роля %2).")
                                       .arg(access::rightTitle(guard), AlmostAll));
    QVERIFY(access::rightTitle(guard) != guard);
    QCOMPARE(b.kept(), before);
}

void TestWriteRights::servicesCheckTheirOwnRight_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("right");
    QTest::newRow("SAF-T file") << "saft" << rights::AdminView;
    QTest::newRow("short form of the statements") << "short" << rights::NomManage;
    QTest::newRow("schedule's mark") << "mark" << rights::RepView;
}

void TestWriteRights::servicesCheckTheirOwnRight()
{
    QFETCH(QString, call);
    QFETCH(QString, right);
    for (const bool held : {false, true}) {
        RightsBooks b;
        const qint64 schedule =
            b.db->exec(QStringLiteral("INSERT INTO report_schedules (title, view_key, recipients, frequency) "
                                      "VALUES ('Оборотна ведомост', 'rep.tb', 'a@firma.bg', 'monthly')"))
                .lastInsertId()
                .toLongLong();
        const QString user = b.userWith(held ? Everything : AlmostAll,
                                        held ? RightsBooks::catalogue() : RightsBooks::catalogue(right));
        const QString refusal = QStringLiteral("Нямате право за това действие: %1 (роля %2).")
                                    .arg(access::rightTitle(right), AlmostAll);
        const QString before = b.kept();
        QString error;
        if (call == QLatin1String("saft")) {
            const QByteArray file = SaftService(b.d(), user).monthly(2026, 3, &error);
            if (held) {
                // The small chart may still lack its SAF-T codes; the right is not what stops the file.
                QVERIFY2(!error.startsWith(QStringLiteral("Нямате право")), qPrintable(error));
                continue;
            }
            QVERIFY(file.isEmpty());
        } else if (call == QLatin1String("short")) {
            error = StatementForms{b.d(), user, false}.setShortForm(true).error;
        } else {
            error = ScheduleService(b.d(), user)
                        .markRun(schedule, QDateTime(QDate(2026, 4, 1), QTime(8, 0)), QStringLiteral("изпратено"))
                        .error;
        }
        if (held) {
            QCOMPARE(error, QString());
            continue;
        }
        QCOMPARE(error, refusal);
        QCOMPARE(b.kept(), before);
    }
}

QTEST_GUILESS_MAIN(TestWriteRights)
#include "tst_writerights.moc"
