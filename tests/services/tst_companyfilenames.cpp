// A new company file never takes over a file under the name of its attached files that it did not make: opening a
// sealed archive under that name is refused, the creation of a company moves on to the next name.

#include "adminfixture.h"

#include "filesizelimit.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyregistry.h"
#include "services/security.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace tuvel;
using tuvel::test::AdminBooks;

namespace {

const QString Password = QStringLiteral("дълга парола 1");
const QByteArray Leftover = QByteArrayLiteral("SQLite format 3\0 прикачените файлове на изтрита фирма");

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A company with three attached files, sealed with them into "firma-20260301-1000.orx-enc" beside its sealed copy of
// the attached files; the companies folder is empty.
struct Sealed : AdminBooks {
    QTemporaryDir out;
    QTemporaryDir companies;
    QString archive;

    explicit Sealed(const QByteArray &large = {})
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Фирма ООД', '175074752')"));
        const AttachmentService files(d(), access::System);
        QVERIFY(files.add(QStringLiteral("фактура.pdf"), "%PDF-1.4 фактура 1001", {}, 0, 0, {}).ok());
        QVERIFY(files.add(QStringLiteral("договор.pdf"), "%PDF-1.4 договор", {}, 0, 0, {}).ok());
        QVERIFY(files.add(QStringLiteral("снимка.png"), large.isEmpty() ? QByteArray("\x89PNG снимка") : large, {}, 0, 0, {})
                    .ok());
        QString written;
        QCOMPARE(SecurityService(d(), access::System).sealedBackup(out.path(), Password, &written).error, QString());
        archive = out.filePath(QStringLiteral("firma-20260301-1000.orx-enc"));
        QVERIFY(QFile::rename(written, archive));
        QVERIFY(QFile::rename(AttachmentStore::pathFor(written), AttachmentStore::pathFor(archive)));
    }
    QString target() const { return companies.filePath(QStringLiteral("firma.orx")); }
    QStringList left() const
    {
        return QDir(companies.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace

class TestCompanyFileNames : public QObject {
    Q_OBJECT

private slots:
    void openingLeavesAnotherSideFile_data();
    void openingLeavesAnotherSideFile();
    void sideFileThatCannotBeWrittenIsToldSo();
    void creationPassesANameWhoseSideFileIsTaken_data();
    void creationPassesANameWhoseSideFileIsTaken();
};

void TestCompanyFileNames::openingLeavesAnotherSideFile_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("asked by the form") << "refusal";
    QTest::newRow("as a company") << "company";
    QTest::newRow("as a company, without content") << "company without";
    QTest::newRow("as a file, without content") << "file without";
}

// "firma.orx" was removed by hand, "firma.orx-files" stayed: the archive opened as „firma“ refuses, naming that file,
// which stays as it was, and leaves no company file.
void TestCompanyFileNames::openingLeavesAnotherSideFile()
{
    QFETCH(QString, route);
    Sealed b;
    const QString side = AttachmentStore::pathFor(b.target());
    QVERIFY(writeFile(side, Leftover));
    const SecurityService security(b.d(), access::System);
    QString error;
    if (route == QLatin1String("refusal"))
        error = security.openingRefusal(b.archive, b.target());
    else if (route.startsWith(QLatin1String("company")))
        error = security.openAsCompany(b.archive, Password, b.target(), route.endsWith(QLatin1String("without"))).error;
    else
        error = SecurityService::openBackup(b.archive, Password, b.target(), true).error;
    QCOMPARE(error, QStringLiteral("Вече има файл „%1“.").arg(native(side)));
    QCOMPARE(b.left(), QStringList{QStringLiteral("firma.orx-files")});
    QCOMPARE(bytesOf(side), Leftover);
    QCOMPARE(b.lastRecord(QStringLiteral("Отворен шифрован архив%")).action, QString());
}

// The attached files' copy cannot be written (a full disk): that is what the refusal says, not that the archive
// carries no usable copy of them.
void TestCompanyFileNames::sideFileThatCannotBeWrittenIsToldSo()
{
    QByteArray large(8 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
    Sealed b(large);
    const qint64 limit = 4 << 20;
    QVERIFY(QFileInfo(b.path()).size() + QFileInfo(b.path() + QStringLiteral("-wal")).size() < limit / 2);
    OpResult r;
    {
        const test::FileSizeLimit full(limit);
        r = SecurityService(b.d(), access::System).openAsCompany(b.archive, Password, b.target());
    }
    QCOMPARE(r.error,
             QStringLiteral("Файлът „%1“ не може да бъде записан.").arg(native(AttachmentStore::pathFor(b.target()))));
    QCOMPARE(b.left(), QStringList());
}

void TestCompanyFileNames::creationPassesANameWhoseSideFileIsTaken_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file") << false;
    QTest::newRow("a link to nothing") << true;
}

void TestCompanyFileNames::creationPassesANameWhoseSideFileIsTaken()
{
    QFETCH(bool, link);
    QTemporaryDir dir;
    const CompanyRegistry registry(dir.path());
    const QString side = dir.filePath(QStringLiteral("firma.orx-files"));
    if (link)
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), side));
    else
        QVERIFY(writeFile(side, Leftover));
    CompanyInfo company;
    company.name = QStringLiteral("„№“"); // named "firma"
    company.eik = QStringLiteral("200000027");
    QString path;
    QCOMPARE(registry.create(company, 2026, QStringLiteral("Иван Петров"), &path).error, QString());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("firma-2.orx"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("firma.orx"))));
    if (link)
        QVERIFY(QFileInfo(side).isSymLink() && !QFileInfo::exists(side));
    else
        QCOMPARE(bytesOf(side), Leftover);
    const auto db = Database::open(path);
    QCOMPARE(AttachmentService(*db, access::System).list({}, 0).size(), 0);
}

QTEST_MAIN(TestCompanyFileNames)

#include "tst_companyfilenames.moc"
