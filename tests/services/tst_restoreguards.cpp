// What keeps a restore from putting the wrong thing in a company's place: a prepared copy gone before it is placed,
// a run that cannot name its files as its own.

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
