/*
 * Tests the yearly tax work on salaries: entering a relief, settling the year's tax, and exporting
 * certificates and the yearly report to a folder. AnnualForms sets up two employees, one of whom
 * left in June, and pay() adds a posted payroll line on which the forms and exports base their
 * sums. The form tests submit values by key, while the export tests call DeclarationActions and
 * read the last toast. DeclarationActions is passed no database, so the company is created first
 * in each test.
 */
#include "formfixture.h"

#include "services/declarations.h"
#include "ui/declarationactions.h"
#include "ui/forms/formkit.h"

#include <QDir>
#include <QUrl>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The company's first year; Ана Стоева works here, Борис Бонев left in June.
struct AnnualForms : FormCompany {
    // The year is taken from the clock, so every key, date and expected text has to be built from
    // `year` or `y`. A fixed year in one of them would fail as soon as the calendar moves on.
    const int year = QDate::currentDate().year();
    const QString y = QString::number(year);
    qint64 ana = 0;
    qint64 boris = 0;

    AnnualForms()
    {
        // An empty leaving date means still employed.
        ana = hire(QStringLiteral("Ана Стоева"), {});
        boris = hire(QStringLiteral("Борис Бонев"), QStringLiteral("%1-06-30").arg(year));
    }

    qint64 hire(const QString &name, const QString &left)
    {
        // An empty `left` is stored as NULL and not as an empty text, so the column holds either a
        // date or nothing.
        return db().exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, left_on, salary_cents) "
                                        "VALUES (?, '8001011234', '2020-01-01', ?, 100000)"),
                         {name, left.isEmpty() ? QVariant() : QVariant(left)})
            .lastInsertId()
            .toLongLong();
    }

    // A posted payroll of one line in May of the year.
    void pay(qint64 employee, qint64 gross, qint64 own, qint64 tax)
    {
        // The number is made from the employee's id, so payrolls of different employees get
        // different numbers. A second call for the same employee would repeat the number.
        const qint64 doc = db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, number) "
                                                    "VALUES ('ВЗ', 'payroll', ?, 'posted', ?)"),
                                     {QStringLiteral("%1-05-31").arg(year), QStringLiteral("В%1").arg(employee)})
                               .lastInsertId()
                               .toLongLong();
        // The whole gross is insurable and the net is what remains: 100000 gross, 13780 own
        // insurance and 7000 tax store a net of 79220 cents.
        db().exec(QStringLiteral("INSERT INTO payroll_lines (document_id, employee_id, gross_cents, insurable_cents, "
                                 "employee_cents, tax_cents, net_cents, employer_cents, profile) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'T3')"),
                  {doc, employee, gross, gross, own, tax, gross - own - tax});
    }

    QVariantMap form(const QString &key) const { return forms.form(key); }
    QStringList optionValues(const QString &formKey, const QString &fieldKey) const
    {
        // Keeps the order in which the form offers its choices, because the tests compare whole
        // lists.
        QStringList values;
        for (const QVariant &o : field(formKey, fieldKey).value(QStringLiteral("options")).toList())
            values << o.toMap().value(QStringLiteral("value")).toString();
        return values;
    }
};

} // namespace

class TestAnnualTaxUi : public QObject {
    Q_OBJECT
private slots:
    void reliefForm();
    void settlementForm();
    void certificates();
    void reportFile();
};

void TestAnnualTaxUi::reliefForm()
{
    AnnualForms c;
    const QString key = QStringLiteral("taxrelief:") + c.y;
    // Nobody equalised here yet: the close-only form, its title with the argument as given.
    QCOMPARE(c.form(QStringLiteral("taxrelief:20x6")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Данъчно облекчение за 20x6 г."));
    // With no payroll posted there is nobody to choose, so even a valid year gives a form without
    // fields.
    QVERIFY(c.form(key).value(QStringLiteral("fields")).toList().isEmpty());

    c.pay(c.ana, 100000, 13780, 7000);
    c.pay(c.boris, 50000, 6890, 4311);
    // Both employees have income in the year, yet the one who left in June is not offered: the
    // relief is open to those still employed.
    QCOMPARE(c.optionValues(key, QStringLiteral("employee")), QStringList{QString::number(c.ana)});
    QCOMPARE(c.optionValues(key, QStringLiteral("kind")), DeclarationService::reliefKinds());
    QCOMPARE(c.field(key, QStringLiteral("kind")).value(QStringLiteral("value")).toString(), QStringLiteral("children"));

    // An amount left empty and an amount of zero are refused with different messages, so both are
    // tried.
    c.refused(key, c.filled(key), QStringLiteral("Въведете сумата на облекчението."));
    c.refused(key, c.filled(key, {{QStringLiteral("amount"), QStringLiteral("0")}}),
              QStringLiteral("Изберете облекчението и въведете сума, по-голяма от нула."));
    c.accepted(key, c.filled(key, {{QStringLiteral("amount"), QStringLiteral("150,50")},
                                   {QStringLiteral("note"), QStringLiteral("удостоверение")}}),
               QStringLiteral("Облекчението е добавено."));
    // Read back through the service: „150,50“ with a decimal comma has to arrive as 15050 cents.
    // The size of 1 also shows that the two refused submits stored nothing.
    const QList<TaxRelief> reliefs = DeclarationService(c.db(), {}).reliefs(c.year);
    QCOMPARE(reliefs.size(), 1);
    QCOMPARE(reliefs.first().employee_id, c.ana);
    QCOMPARE(reliefs.first().amount_cents, Money{15050});
    QCOMPARE(reliefs.first().note, QStringLiteral("удостоверение"));
}

void TestAnnualTaxUi::settlementForm()
{
    AnnualForms c;
    const QString key = QStringLiteral("annualtax:") + c.y;
    // 1,000.00 − 137.80 = 862.20, tax 86.22, withheld 70.00: 16.22 to withhold. Борис never counts.
    c.pay(c.ana, 100000, 13780, 7000);
    // No tax was withheld from the employee who left, so counting him would show. His 500,00 −
    // 68,90 = 431,10 would owe 43,11 and raise the sum to withhold from 16,22 to 59,33.
    c.pay(c.boris, 50000, 6890, 0);
    const QVariantMap form = c.form(key);
    QCOMPARE(form.value(QStringLiteral("title")).toString(),
             QStringLiteral("Годишно изравняване на данъка за %1 г.").arg(c.year));
    QVERIFY(form.value(QStringLiteral("subtitle")).toString().startsWith(
        QStringLiteral("за удържане 16,22 EUR, за възстановяване 0,00 EUR.")));
    // The proposed date is the last day allowed, 31 January of the year after the one settled.
    QCOMPARE(c.field(key, QStringLiteral("date")).value(QStringLiteral("value")).toString(),
             QStringLiteral("31.01.%1").arg(c.year + 1));
    // An argument that is no number is read as year 0, and the form still opens with a title.
    QCOMPARE(c.form(QStringLiteral("annualtax:abc")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Годишно изравняване на данъка за 0 г."));

    // The last day of the year itself is still too early; the settlement has to be dated after it.
    c.refused(key, c.filled(key, {{QStringLiteral("date"), QStringLiteral("31.12.%1").arg(c.year)}}),
              QStringLiteral("Изравняването е след края на %1 г.: до 31 януари на следващата година.").arg(c.year));
    c.accepted(key, c.filled(key),
               QStringLiteral("Годишният данък за %1 г. е изравнен: създаден е мемориален ордер%2.")
                   .arg(QString::number(c.year), forms::datedIn(QDate(c.year + 1, 1, 31), c.app.periodStart())));
    // The settlement creates its memorial order as a draft, so posting it remains a separate step.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT status FROM documents WHERE type_code = 'МО'")).toString(),
             QStringLiteral("draft"));
    // Settled persons no longer count in the sums.
    QVERIFY(c.form(key).value(QStringLiteral("subtitle")).toString().startsWith(
        QStringLiteral("за удържане 0,00 EUR, за възстановяване 0,00 EUR.")));
}

void TestAnnualTaxUi::certificates()
{
    AnnualForms c;
    QTemporaryDir folder;
    DeclarationActions declarationActions;
    const QUrl url = QUrl::fromLocalFile(folder.path());
    // Nobody has been paid yet. The export returns false, gives its reason in a toast and leaves
    // the folder empty.
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("cert:") + c.y, url));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("През %1 г. няма изплатени доходи по трудови правоотношения.").arg(c.y));
    QVERIFY(QDir(folder.path()).isEmpty());

    c.pay(c.ana, 100000, 13780, 7000);
    // The request's text never names the file: a year that is no number writes nothing outside the folder.
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("cert:../../x"), url));
    QVERIFY(QDir(folder.path()).isEmpty());

    // The expected name is built from the year. The first successful export puts the file directly
    // into the chosen folder, without a subfolder.
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("Служебни бележки %1.pdf").arg(c.y));
    QVERIFY(declarationActions.exportDeclaration(QStringLiteral("cert:") + c.y, url));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Служебните бележки са записани: 1 · %1").arg(QDir::toNativeSeparators(pdf)));
    QVERIFY(QFile::exists(pdf));

    // The certificates hold personal data: a user who may not see the staff gets the refusal and no file.
    c.db().exec(QStringLiteral("INSERT INTO roles (code, name) VALUES ('guest', 'Гост')"));
    // The new role gets no rows in role_rights. With the other users inactive, this one is left to
    // be signed in when the session starts again, which the check of the user's name confirms.
    c.db().exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('guest', 'Гост', 'guest')"));
    c.db().exec(QStringLiteral("UPDATE users SET active = 0 WHERE login <> 'guest'"));
    c.app.startSession();
    c.app.updateRights();
    QCOMPARE(c.app.userName(), QStringLiteral("Гост"));
    // The certificate of the export that succeeded has to go first, or the check below would find
    // the old file and say nothing about the refused export.
    QVERIFY(QFile::remove(pdf));
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("cert:") + c.y, url));
    QVERIFY(c.toasts.last().at(0).toString().startsWith(QStringLiteral("Нямате право")));
    QVERIFY(!QFile::exists(pdf));
    // The yearly report holds the same people's income, so it is refused to this user as well.
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("spr73:") + c.y, url));
    QVERIFY(c.toasts.last().at(0).toString().startsWith(QStringLiteral("Нямате право")));
}

void TestAnnualTaxUi::reportFile()
{
    AnnualForms c;
    QTemporaryDir folder;
    DeclarationActions declarationActions;
    const QUrl url = QUrl::fromLocalFile(folder.path());
    c.pay(c.ana, 100000, 13780, 7000);
    QVERIFY(declarationActions.exportDeclaration(QStringLiteral("spr73:") + c.y, url));
    // Unlike the certificates, the report goes into a subfolder named after the year, which the
    // export has to create because the temporary folder starts empty. The toast counts one record
    // for the one employee paid.
    const QString xml = QDir(folder.path()).filePath(QStringLiteral("Справка по чл. 73 за %1/SPR73_6.xml").arg(c.y));
    QCOMPARE(c.toasts.last().at(0).toString(),
             QStringLiteral("Файлът за НАП е записан: %1 · записи: 1").arg(QDir::toNativeSeparators(xml)));
    QVERIFY(QFile::exists(xml));
}

QTEST_MAIN(TestAnnualTaxUi)
#include "tst_annualtaxui.moc"
