#include "testsupport.h"

#include "services/bank.h"
#include "services/company.h"

#include <QDir>

using namespace tuvel;

// The sample statements of the program's samples folder, imported over the demo company.
class TestSamples : public QObject {
    Q_OBJECT

private slots:
    void statementsImportOverTheDemo_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"izvlechenie-camt053.xml", "izvlechenie-mt940.sta", "izvlechenie.csv"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Each gives one draft bank document of the demo's account: 2640.00 in, 3720.00 and 3.20 out.
    void statementsImportOverTheDemo()
    {
        QFETCH(QString, file);
        test::TempCompany c;
        QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
        const QString login =
            c.db->scalar(QStringLiteral("SELECT full_name FROM users WHERE role = 'chief_accountant'")).toString();
        const QByteArray bytes = test::bytesOf(QDir(QStringLiteral(TUVEL_SAMPLES_DIR)).filePath(file));
        QVERIFY(!bytes.isEmpty());
        const OpResult r = BankService{*c.db, login}.importStatement(bytes, file, 0);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {r.id}).toString(),
                 QStringLiteral("draft"));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {r.id}).toInt(), 3);
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT SUM(CASE WHEN debit_code = '503' THEN amount_cents "
                                             "ELSE -amount_cents END) FROM entries WHERE document_id = ?"),
                              {r.id})
                     .toLongLong(),
                 264000 - 372000 - 320);
    }
};

QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
