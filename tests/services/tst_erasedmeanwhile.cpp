#include "napsubmitter.h"
#include "saftfixture.h"

#include "core/access.h"
#include "core/wholefile.h"
#include "services/companyadmin.h"
#include "services/declarations.h"
#include "services/gdpr.h"
#include "services/payroll.h"
#include "services/vatfiles.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using namespace tuvel;
using tuvel::test::SaftBooks;

namespace {

// A month of the SAF-T file (March 2026) with a natural person on one of its lines, and staff: Гергана, who left in
// February 2026 and is in the posted February payroll (its Declaration 1), the year's income, the employment records
// still to be sent, a line of March and the expense of a purchase of March; Борис, who left in 2018 and is in none of
// them; Цветан, who left in 2018 too, has a line of March that does not name him. The natural person is also sold
// to in March; another natural person has a line only in May.
struct Staffed : SaftBooks {
    qint64 gergana = 0;
    qint64 boris = 0;
    qint64 tsvetan = 0;
    qint64 person = 0; // a partner that is a natural person, on a line of March
    qint64 other = 0;  // one on a line of May only

    Staffed()
    {
        month();
        DeclarationSettings s;
        s.kid = QStringLiteral("6201");
        s.activity_row = 1;
        if (const QString error = declarations().saveSettings(s).error; !error.isEmpty())
            qWarning("%s", qPrintable(error));
        const QString staff =
            QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents, nkpd, ekatte, "
                           "contract_basis, end_reason, qual_group) VALUES (?, ?, ?, ?, 150000, '25121001', '68134', '001', '325', 2)");
        gergana = db->exec(staff, {QStringLiteral("Гергана Иванова Петкова"), QStringLiteral("8501011234"),
                                   QStringLiteral("2025-07-01"), QStringLiteral("2026-02-28")})
                      .lastInsertId()
                      .toLongLong();
        boris = db->exec(staff, {QStringLiteral("Борис Колев Стоянов"), QStringLiteral("7001011234"),
                                 QStringLiteral("2010-01-01"), QStringLiteral("2018-06-30")})
                    .lastInsertId()
                    .toLongLong();
        tsvetan = db->exec(staff, {QStringLiteral("Цветан Илиев Цветков"), QStringLiteral("7101011234"),
                                   QStringLiteral("2010-01-01"), QStringLiteral("2018-06-30")})
                      .lastInsertId()
                      .toLongLong();
        const qint64 payroll = oneLineDocument(QStringLiteral("ВЗ"), QStringLiteral("payroll"),
                                               QStringLiteral("2026-02-28"), QStringLiteral("604"),
                                               QStringLiteral("421"), true);
        db->exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                "VALUES (?, ?, 150000, 150000, 20670, 12933, 116397, 0, 'T3')"),
                 {payroll, gergana});
        person = db->exec(QStringLiteral("INSERT INTO partners (name, eik, city) VALUES ('Иван Петров Иванов', "
                                         "'7501010010', 'Пловдив')"))
                     .lastInsertId()
                     .toLongLong();
        other = db->exec(QStringLiteral("INSERT INTO partners (name, eik, city) VALUES ('Петър Стоянов Петров', "
                                        "'6901010010', 'Варна')"))
                    .lastInsertId()
                    .toLongLong();
        EntryLine repair = tuvel::test::posted(QStringLiteral("602"), QStringLiteral("401"), 10000,
                                               QStringLiteral("Ремонт"));
        repair.partnerId = person;
        lines(QStringLiteral("МО"), QDate(2026, 3, 15), {repair});
        EntryLine bonus = tuvel::test::posted(QStringLiteral("604"), QStringLiteral("421"), 5000,
                                              QStringLiteral("Премия на Гергана Иванова Петкова"));
        bonus.employeeId = gergana;
        lines(QStringLiteral("МО"), QDate(2026, 3, 20), {bonus});
        EntryLine trip = tuvel::test::posted(QStringLiteral("604"), QStringLiteral("421"), 3000,
                                             QStringLiteral("Командировка"));
        trip.employeeId = tsvetan;
        lines(QStringLiteral("МО"), QDate(2026, 3, 22), {trip});
        DocumentInput sale = tuvel::test::invoice(person, {tuvel::test::goodsLine(QStringLiteral("Ремонт"), 1'000'000,
                                                                                  20'000'000)},
                                                  QDate(2026, 3, 16));
        sale.typeCode = QStringLiteral("ФА");
        const qint64 sold = save(sale);
        // Both settled in April, so that nothing of his stays open.
        SettlementInput row;
        row.key = QStringLiteral("doc:%1").arg(sold);
        row.amount = SettlementService{d()}.item(row.key)->amount;
        if (const OpResult r = pay(row.amount.cents, {row}, true, QDate(2026, 4, 6)); !r.ok())
            qWarning("%s", qPrintable(r.error));
        EntryLine repaid = tuvel::test::posted(QStringLiteral("401"), QStringLiteral("503"), 10000,
                                               QStringLiteral("Плащане за ремонт"));
        repaid.partnerId = person;
        lines(QStringLiteral("МО"), QDate(2026, 4, 7), {repaid});
        // Fuel for the car she drives: its expense is kept by employee.
        db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature, required) "
                                "VALUES ('602', 'employee', 0)"));
        DocLine fuel = tuvel::test::goodsLine(QStringLiteral("Гориво"), 1'000'000, 10'000'000);
        fuel.account = QStringLiteral("602");
        DocumentInput paid = tuvel::test::invoice(bgWithVat, {fuel}, QDate(2026, 3, 21));
        paid.typeCode = QStringLiteral("ФП");
        paid.number = QStringLiteral("0000000456");
        paid.line.employeeId = gergana;
        save(paid);
        EntryLine later = tuvel::test::posted(QStringLiteral("602"), QStringLiteral("401"), 7000,
                                              QStringLiteral("Ремонт"));
        later.partnerId = other;
        lines(QStringLiteral("МО"), QDate(2026, 5, 5), {later});
    }

    DeclarationService declarations() const { return DeclarationService(d(), access::System); }
};

// Every file under the folder, as its path there.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Writes the file of 2026 (SAF-T and VAT of March, Declaration 1 and payslips of February) into the folder as the
// user does, on 10.04.2026; `path` is the PDF's. Its error.
QString exported(const Staffed &b, const QString &file, const QString &user, const QString &folder, const QString &path)
{
    const DeclarationService declarations(b.d(), user);
    // The painters name the persons of their pages as the program's do.
    const QByteArray pdf = QByteArrayLiteral("%PDF-1.4 Гергана Иванова Петкова 8501011234 %%EOF");
    if (file == QLatin1String("payslips"))
        return PayrollService{b.d(), user}
            .exportPayslips(2026, 2, path,
                            [&](const Payroll &p, QList<qint64> *persons) {
                                for (const PayrollRow &row : p.rows)
                                    persons->append(row.employee_id);
                                return pdf;
                            })
            .error;
    if (file == QLatin1String("certificates"))
        return declarations
            .exportCertificates(2026, path,
                                [&](QList<qint64> *persons) {
                                    for (const AnnualTaxRow &row : b.declarations().annualTax(2026))
                                        persons->append(row.employee_id);
                                    return pdf;
                                })
            .error;
    if (file == QLatin1String("saft"))
        return declarations.exportSaft(SaftService(b.d(), user), 2026, 3, folder).error;
    if (file == QLatin1String("vat")) {
        // The month sells a service to another member state: VIES asks the submitter's address.
        const NapSubmitter submitter = test::sofiaSubmitter(QStringLiteral("Иван Петров"));
        if (const QString error = CompanyAdmin(b.d(), access::System).setSubmitter(submitter).error; !error.isEmpty())
            return error;
        return writeNapFiles(VatService{b.d(), user}, 2026, 3, folder).error;
    }
    const QHash<QString, QString> periods{{QStringLiteral("etz"), QStringLiteral("0")},
                                          {QStringLiteral("d1"), QStringLiteral("2026-2")},
                                          {QStringLiteral("spr73"), QStringLiteral("2026")}};
    return declarations.exportTo(file, periods.value(file), folder, QDate(2026, 4, 10)).error;
}

} // namespace

class TestErasedMeanwhile : public QObject {
    Q_OBJECT

private slots:
    void fileOfSeveral_data();
    void fileOfSeveral();
    void saftAcrossMidnight();
};

void TestErasedMeanwhile::fileOfSeveral_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("erased"); // the person another window erases meanwhile, or the right it takes
    QTest::addColumn<QString>("refusal"); // empty: the file is written; "right": the right's refusal
    const QString staff = QStringLiteral("Личните данни на служител бяха заличени, докато файлът се подготвяше. Файлът "
                                         "не е записан: запишете го отново.");
    const QString partner = QStringLiteral("Личните данни на контрагент бяха заличени, докато файлът се подготвяше. "
                                           "Файлът не е записан: запишете го отново.");
    QTest::newRow("employment records, one of them") << "etz" << "gergana" << staff;
    QTest::newRow("employment records, another") << "etz" << "boris" << QString();
    QTest::newRow("Declaration 1, one of them") << "d1" << "gergana" << staff;
    QTest::newRow("Declaration 1, another") << "d1" << "boris" << QString();
    QTest::newRow("income report, one of them") << "spr73" << "gergana" << staff;
    QTest::newRow("income report, another") << "spr73" << "boris" << QString();
    QTest::newRow("SAF-T, a partner of its lines") << "saft" << "person" << partner;
    QTest::newRow("SAF-T, a partner of another month") << "saft" << "other" << QString();
    QTest::newRow("SAF-T, an employee its line names") << "saft" << "gergana" << staff;
    QTest::newRow("SAF-T, another employee") << "saft" << "boris" << QString();
    // Tied to the month, but nothing of theirs is in the file: written as a later try writes it.
    QTest::newRow("SAF-T, an employee of a line that does not name him") << "saft" << "tsvetan" << QString();
    QTest::newRow("VAT files, a partner of their sales") << "vat" << "person" << partner;
    QTest::newRow("VAT files, a partner of another month") << "vat" << "other" << QString();
    QTest::newRow("VAT files, an employee of their purchase, not in them") << "vat" << "gergana" << QString();
    QTest::newRow("VAT files, another employee") << "vat" << "boris" << QString();
    QTest::newRow("payslips, one of them") << "payslips" << "gergana" << staff;
    QTest::newRow("payslips, another") << "payslips" << "boris" << QString();
    QTest::newRow("income certificates, one of them") << "certificates" << "gergana" << staff;
    QTest::newRow("income certificates, another") << "certificates" << "boris" << QString();
    // Another window takes the file's right from the clerk's role: refused the same, with the right's refusal.
    QTest::newRow("payslips, their right taken") << "payslips" << "hr.view" << "right";
    QTest::newRow("income certificates, their right taken") << "certificates" << "hr.view" << "right";
    QTest::newRow("Declaration 1, its right taken") << "d1" << "hr.enter" << "right";
    QTest::newRow("SAF-T, its right taken") << "saft" << "admin.view" << "right";
    QTest::newRow("VAT files, their right taken") << "vat" << "vat.view" << "right";
}

// A file of several persons read in one window while another erases a person and commits, before the file is placed:
// refused when the person is in it, and then neither the file, a part of it, its folder nor its record stays, and the
// earlier files of its names are as they were; written when the person is not, also when tied to the books it shows
// without a value of theirs in it.
void TestErasedMeanwhile::fileOfSeveral()
{
    QFETCH(QString, file);
    QFETCH(QString, erased);
    QFETCH(QString, refusal);
    Staffed b;
    // A clerk of a role of every right; the program's own actor erases.
    const QString clerk = QStringLiteral("Дора Стоянова");
    b.db->exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('clerk', 'Деловодител')"));
    for (const access::Right &r : access::catalogue())
        b.db->exec(QStringLiteral("INSERT INTO role_rights (role_code, right_key) VALUES ('clerk', ?)"), {r.key});
    b.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role, active) VALUES ('dora', ?, 'clerk', 1)"),
               {clerk});
    const bool taken = refusal == QLatin1String("right");
    if (taken)
        refusal = access::refusal(*b.db, clerk, erased);
    const GdprService gdpr{b.d(), access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    const QHash<QString, QString> references{
        {QStringLiteral("gergana"), QStringLiteral("employee-%1").arg(b.gergana)},
        {QStringLiteral("boris"), QStringLiteral("employee-%1").arg(b.boris)},
        {QStringLiteral("tsvetan"), QStringLiteral("employee-%1").arg(b.tsvetan)},
        {QStringLiteral("person"), QStringLiteral("partner-%1").arg(b.person)},
        {QStringLiteral("other"), QStringLiteral("partner-%1").arg(b.other)}};
    const QString reference = references.value(erased);
    const auto other = Database::open(b.path(), Database::DamageCheck::Later);
    std::function<void()> eraseThere = [&] {
        if (taken) {
            other->exec(QStringLiteral("DELETE FROM role_rights WHERE role_code = 'clerk' AND right_key = ?"), {erased});
            return;
        }
        const OpResult r = GdprService{*other, access::System}.erase(reference, QDate(2077, 1, 2));
        QVERIFY2(r.id > 0, qPrintable(r.error));
    };
    // Between the reading and the write the file is first named: the other window erases then.
    setTargetGuard([&](const QString &) {
        if (eraseThere)
            std::exchange(eraseThere, nullptr)();
        return QString();
    });
    const auto unguarded = qScopeGuard([] { setTargetGuard(nullptr); });

    QTemporaryDir folder;
    // The files of each, as `filesIn` lists them.
    const QHash<QString, QStringList> names{
        {QStringLiteral("etz"), {QStringLiteral("Трудови записи от 10-04-2026/ETZ175074752.XML")}},
        {QStringLiteral("d1"), {QStringLiteral("Декларация 1 за 02-2026/EMPL2021.TXT")}},
        {QStringLiteral("spr73"), {QStringLiteral("Справка по чл. 73 за 2026/SPR73_6.xml")}},
        {QStringLiteral("saft"), {QStringLiteral("175074752_03_2026.xml")}},
        {QStringLiteral("vat"),
         {QStringLiteral("DEKLAR.TXT"), QStringLiteral("POKUPKI.TXT"), QStringLiteral("PRODAGBI.TXT"),
          QStringLiteral("VIES.TXT")}},
        {QStringLiteral("payslips"), {QStringLiteral("Фишове.pdf")}},
        {QStringLiteral("certificates"), {QStringLiteral("Бележки.pdf")}}};
    const QStringList written = names.value(file);
    QVERIFY(!written.isEmpty());
    const QString path = folder.filePath(written.first());
    for (const QString &name : written) {
        QVERIFY(QDir().mkpath(QFileInfo(folder.filePath(name)).absolutePath()));
        QFile earlier(folder.filePath(name));
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }

    const QString error = exported(b, file, clerk, folder.path(), path);
    QCOMPARE(error, refusal);
    QVERIFY(!eraseThere);
    QVERIFY(taken || b.db->scalar(QStringLiteral("SELECT anonymised FROM %1 WHERE id = ?")
                             .arg(reference.startsWith(QLatin1String("employee")) ? QStringLiteral("employees")
                                                                                 : QStringLiteral("partners")),
                         {reference.section(QLatin1Char('-'), 1).toLongLong()})
                .toBool());
    // A batch of employment records goes beside the day's earlier one, which stays.
    const QString beside = file == QLatin1String("etz") && refusal.isEmpty()
                               ? QStringLiteral("Трудови записи от 10-04-2026 (2)/ETZ175074752.XML")
                               : QString();
    QStringList placed = written;
    if (!beside.isEmpty())
        placed << beside;
    placed.sort();
    QCOMPARE(filesIn(folder.path()), placed);
    const int records =
        b.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log"))
        + b.count(QStringLiteral("SELECT COUNT(*) FROM employment_records_sent"))
        + b.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Записани %' "
                                 "OR action LIKE 'Създадени файлове за НАП %'"));
    for (const QString &name : written) {
        if (!refusal.isEmpty() || !beside.isEmpty())
            QCOMPARE(test::bytesOf(folder.filePath(name)), QByteArrayLiteral("earlier"));
        else
            QVERIFY2(test::bytesOf(folder.filePath(name)) != QByteArrayLiteral("earlier"), qPrintable(name));
    }
    QVERIFY(beside.isEmpty() || test::bytesOf(folder.filePath(beside)).startsWith("<?xml"));
    QCOMPARE(records > 0, refusal.isEmpty());
}

// A SAF-T file begun before midnight whose write comes after it, with an erasure meanwhile of a person tied to the
// month without a value in the file: built again on the day it was made, it is the same file and is written.
void TestErasedMeanwhile::saftAcrossMidnight()
{
    Staffed b;
    const GdprService gdpr{b.d(), access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    saftClock = [] { return QDate(2026, 4, 10); };
    const auto clock = qScopeGuard([] { saftClock = [] { return QDate::currentDate(); }; });
    const auto other = Database::open(b.path(), Database::DamageCheck::Later);
    bool erasedThere = false;
    setTargetGuard([&](const QString &) {
        if (!std::exchange(erasedThere, true)) {
            const OpResult r = GdprService{*other, access::System}.erase(QStringLiteral("employee-%1").arg(b.tsvetan),
                                                                         QDate(2077, 1, 2));
            if (r.id <= 0)
                return r.error;
            saftClock = [] { return QDate(2026, 4, 11); };
        }
        return QString();
    });
    const auto unguarded = qScopeGuard([] { setTargetGuard(nullptr); });
    QTemporaryDir folder;
    QCOMPARE(exported(b, QStringLiteral("saft"), access::System, folder.path(), QString()), QString());
    QVERIFY(erasedThere);
    const QByteArray xml = test::bytesOf(folder.filePath(QStringLiteral("175074752_03_2026.xml")));
    QVERIFY(xml.contains("<AuditFileDateCreated>2026-04-10</AuditFileDateCreated>"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM declaration_log WHERE kind = 'SAFTM'")), 1);
}

QTEST_GUILESS_MAIN(TestErasedMeanwhile)
#include "tst_erasedmeanwhile.moc"
