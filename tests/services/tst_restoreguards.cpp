// What keeps a restore from putting the wrong thing in a company's place: a prepared copy gone before it is placed,
// a run that cannot name its files as its own, a backup of another company named as this one's.

#include "testsupport.h"

#include "core/audit.h"
#include "core/tempfiles.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"

#include <QScopeGuard>

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QByteArray Note("Бележка към договора");

CompanyInfo company(const QString &name, const QString &eik)
{
    CompanyInfo c;
    c.name = name;
    c.eik = eik;
    return c;
}

// A company „Алфа“ with partner „Преди“, a file on its card and a backup of that state, and partner „След“ added
// after the backup.
struct Alfa {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString path;
    QString backup;
    std::unique_ptr<Database> db;

    explicit Alfa(const QString &creator = User)
    {
        if (!registry.create(company(QStringLiteral("Алфа"), QStringLiteral("123456786")), 2026, creator, &path).ok())
            qFatal("create");
        db = Database::open(path);
        partner(QStringLiteral("Преди"));
        if (!AttachmentService(*db, creator).add(QStringLiteral("бележка.txt"), Note, QStringLiteral("partner"), 1, 0, {}).ok()
            || !registry.autoBackup(*db, 10).ok())
            qFatal("before the backup");
        backup = registry.backups(path).first().path;
        partner(QStringLiteral("След"));
    }
    void partner(const QString &name) const
    {
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO partners (name) VALUES (?)"), {name});
        writeAudit(*db, QStringLiteral("Тест"), QStringLiteral("Нов контрагент"));
        tx.commit();
    }
    bool hasPartner(const QString &name) const
    {
        return Database::openReadOnly(path)
            ->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ?)"), {name})
            .toBool();
    }
    QString side() const { return AttachmentStore::pathFor(path); }
};

bool hasPartner(const Database &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM partners WHERE name = ?)"), {name}).toBool();
}

} // namespace

class TestRestoreGuards : public QObject {
    Q_OBJECT

private slots:
    // The prepared copy goes (a start beside that took it for a killed run's) just before the restore marks it for
    // placing: the restore refuses and the company keeps its state and its attached files, with no mark left for a
    // start to take as placed.
    void preparedCopyGoneBeforeTheMark()
    {
        Alfa a;
        const QByteArray side = bytesOf(a.side());
        QVERIFY(!side.isEmpty());
        companyfiles::stepDone = [&](const char *done) {
            if (QByteArray(done) == "placings settled")
                CompanyRegistry::dropRestore(a.path);
        };
        const auto reset = qScopeGuard([] { companyfiles::stepDone = nullptr; });
        const OpResult r = a.registry.restore(std::move(a.db), User, a.backup);
        QCOMPARE(r.error, QStringLiteral("Копието, подготвено от архива, липсва. Фирмата не е заменена; опитайте "
                                         "възстановяването отново."));
        QVERIFY(!CompanyRegistry::restorePending(a.path));
        QVERIFY(a.hasPartner(QStringLiteral("След")));
        QCOMPARE(bytesOf(a.side()), side);
        QCOMPARE(AttachmentStore::ofFile(a.path).get(AttachmentStore::sha256(Note)), std::optional<QByteArray>(Note));
        // The state before the restore is not kept as one more backup.
        QCOMPARE(a.registry.backups(a.path).size(), 1);
        a.registry.recoverInterrupted();
        QVERIFY(a.hasPartner(QStringLiteral("След")));
        QCOMPARE(bytesOf(a.side()), side);
    }

    // „Фирма Schema5“ in "firma-schema5.orx" beside „Фирма“ in "firma.orx": the other's backups are named as Фирма's
    // copies from before an upgrade to version 5. They are neither listed nor restored as Фирма's; its own copy, of
    // the older build that made the file, is.
    void backupOfAnotherCompanyIsNotItsOwn()
    {
        QTemporaryDir dir;
        const CompanyRegistry registry(dir.filePath(QStringLiteral("companies")));
        QVERIFY(QDir().mkpath(registry.backupsFolder()));
        const QString firma = QDir(registry.folder()).filePath(QStringLiteral("firma.orx"));
        const int older = Database::latestSchemaVersion() - 1;
        test::writeAtVersion(firma, older,
                             {QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Фирма', '200000002')"),
                              QStringLiteral("INSERT INTO audit_log (ts, user_name, action) VALUES "
                                             "('2026-01-05T09:00:00', 'Иван Петров', 'Нова фирма')"),
                              QStringLiteral("INSERT INTO partners (name) VALUES ('Преди')")});
        auto db = Database::open(firma);
        db->damageCheck().waitForFinished();
        const QString ownCopy = db->upgradeBackupPath();
        QVERIFY(QFileInfo(ownCopy).fileName().startsWith(QStringLiteral("firma-schema%1-").arg(older)));
        {
            Transaction tx(*db);
            db->exec(QStringLiteral("INSERT INTO partners (name) VALUES ('След')"));
            writeAudit(*db, QStringLiteral("Тест"), QStringLiteral("Нов контрагент"));
            tx.commit();
        }

        QString other;
        QVERIFY(registry.create(company(QStringLiteral("Фирма Schema5"), QStringLiteral("200000015")), 2026, User, &other)
                    .ok());
        QCOMPARE(QFileInfo(other).fileName(), QStringLiteral("firma-schema5.orx"));
        {
            const auto otherDb = Database::open(other);
            QVERIFY(registry.autoBackup(*otherDb, 10).ok());
        }
        const QList<BackupEntry> others = registry.backups(other);
        QCOMPARE(others.size(), 1);
        const QString foreign = others.first().path;
        QVERIFY(QFileInfo(foreign).fileName().startsWith(QStringLiteral("firma-schema5-")));

        const QList<BackupEntry> own = registry.backups(firma);
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first().path, ownCopy);
        QCOMPARE(own.first().schema, older);

        // Refused before anything is written, by either half.
        const QString refusal =
            QStringLiteral("Архивът „%1“ е на друга фирма, не на тази. Нищо не е възстановено.")
                .arg(QFileInfo(foreign).fileName());
        db.reset();
        const QByteArray bytes = bytesOf(firma);
        const QStringList backups = QDir(registry.backupsFolder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(registry.prepareRestore(firma, User, foreign).error, refusal);
        QCOMPARE(bytesOf(firma), bytes);
        QVERIFY(!QFileInfo::exists(companyfiles::restoreTemp(firma)));
        // A prepared copy that another company's file took the place of.
        QVERIFY(registry.prepareRestore(firma, User, ownCopy).ok());
        QVERIFY(QFile::remove(companyfiles::restoreTemp(firma)));
        QVERIFY(QFile::copy(foreign, companyfiles::restoreTemp(firma)));
        QCOMPARE(registry.finishRestore(Database::open(firma), User, foreign).error, refusal);
        QCOMPARE(bytesOf(firma), bytes);
        QCOMPARE(QDir(registry.backupsFolder()).entryList(QDir::Files | QDir::Hidden), backups);
        QCOMPARE(registry.restore(Database::open(firma), User, foreign).error, refusal);
        QCOMPARE(bytesOf(firma), bytes);
        QCOMPARE(QDir(registry.backupsFolder()).entryList(QDir::Files | QDir::Hidden), backups);

        QVERIFY(registry.restore(Database::open(firma), User, ownCopy).ok());
        const auto restored = Database::openReadOnly(firma);
        QVERIFY(hasPartner(*restored, QStringLiteral("Преди")));
        QVERIFY(!hasPartner(*restored, QStringLiteral("След")));
        QCOMPARE(restored->scalar(QStringLiteral("SELECT name FROM company")).toString(), QStringLiteral("Фирма"));
    }

    // A run without its temporary folder has no tag for the files it makes beside the company files: it restores,
    // backs up and creates nothing.
    void nothingIsMadeWithoutTheRunsTag()
    {
        Alfa a;
        companyfiles::runTagSource = [] { return QString(); };
        const auto reset = qScopeGuard([] { companyfiles::runTagSource = [] { return runTag(); }; });
        const QStringList before = QDir(a.registry.backupsFolder()).entryList(QDir::Files);
        QString created;
        const QList<OpResult> results = {
            a.registry.prepareRestore(a.path, User, a.backup),
            a.registry.autoBackup(*a.db, 10),
            a.registry.create(company(QStringLiteral("Бета"), QStringLiteral("175074752")), 2026, User, &created),
        };
        for (const OpResult &r : results)
            QCOMPARE(r.error, QStringLiteral("Програмата не може да създаде временната си папка (дискът за временни "
                                             "файлове е пълен или в него не може да се записва). Нищо не е променено: "
                                             "освободете място на диска и стартирайте програмата отново."));
        QCOMPARE(QDir(a.registry.backupsFolder()).entryList(QDir::Files), before);
        QCOMPARE(QDir(a.registry.folder()).entryList({QStringLiteral("*.orx")}, QDir::Files),
                 QStringList{QFileInfo(a.path).fileName()});
        QCOMPARE(QDir(a.registry.folder()).entryList({QStringLiteral("*-new*"), QStringLiteral("*-restore*")}, QDir::Files),
                 QStringList());
        QVERIFY(created.isEmpty());
        const OpResult finished = a.registry.finishRestore(std::move(a.db), User, a.backup);
        QVERIFY(!finished.ok());
        QVERIFY(a.hasPartner(QStringLiteral("След")));
    }
};

QTEST_GUILESS_MAIN(TestRestoreGuards)
#include "tst_restoreguards.moc"
