// A backup made before an attached file was destroyed at the end of its keeping period, restored: the destruction
// goes into what is restored, so that the file's content does not come back, and the restored trail records it.

#include "testsupport.h"

#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyregistry.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QString Keeper = QStringLiteral("Мария Стоянова");
const QByteArray Contract("%PDF-1.4 договор за ИП");
const QByteArray Annex("%PDF-1.4 анекс");

// The contract „Договор_ИП.pdf“ kept until 31.12.2025, a copy of it under another name without a keeping period and
// an annex, all in the backup; the contract destroyed after it.
struct Destroyed {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString path;
    QString backup;
    qint64 contract = 0;
    qint64 copy = 0;
    qint64 annex = 0;
    QString destroyedAt; // as the company recorded it
    QString trail;       // the company's record of the destruction

    Destroyed()
    {
        CompanyInfo company;
        company.name = QStringLiteral("Алфа");
        company.eik = QStringLiteral("123456786");
        if (!registry.create(company, 2025, User, &path).ok())
            qFatal("create");
        const auto db = Database::open(path);
        db->damageCheck().waitForFinished();
        db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('maria', ?, "
                                "'chief_accountant')"),
                 {Keeper});
        const AttachmentService files(*db, User);
        contract = files.add(QStringLiteral("Договор_ИП.pdf"), Contract, {}, 0, 0, {}).id;
        annex = files.add(QStringLiteral("Анекс.pdf"), Annex, {}, 0, 0, {}).id;
        if (contract <= 0 || annex <= 0
            || !files.saveCategory({QStringLiteral("ДОГ"), QStringLiteral("Договори"), 1, {}}, true).ok()
            || !files.update(contract, {}, QStringLiteral("ДОГ"), QDate(2024, 12, 31)).ok())
            qFatal("files");
        // The same bytes under a second record, which keeps the content in the store.
        db->exec(QStringLiteral("INSERT INTO attachments (sha256, file_name, size) SELECT sha256, 'Копие.pdf', size "
                                "FROM attachments WHERE id = ?"),
                 {contract});
        copy = db->scalar(QStringLiteral("SELECT MAX(id) FROM attachments")).toLongLong();
        if (!registry.autoBackup(*db, 10).ok())
            qFatal("backup");
        backup = registry.backups(path).first().path;
        if (!AttachmentService(*db, Keeper).destroy(contract, QDate(2026, 1, 10)).ok())
            qFatal("destroy");
        destroyedAt = db->scalar(QStringLiteral("SELECT destroyed_at FROM attachments WHERE id = ?"), {contract})
                          .toString();
        trail = db->scalar(QStringLiteral("SELECT action FROM audit_log WHERE entity = 'attachment' AND entity_id = ? "
                                          "ORDER BY id DESC LIMIT 1"),
                           {contract})
                    .toString();
    }
};

} // namespace

class TestDestructionRestore : public QObject {
    Q_OBJECT

private slots:
    void restoreKeepsTheDestruction();
    void destroyedWithoutAnotherRecordLeavesTheStore();
};

void TestDestructionRestore::restoreKeepsTheDestruction()
{
    Destroyed d;
    const QByteArray archive = bytesOf(d.backup) + bytesOf(AttachmentStore::pathFor(d.backup));
    {
        // The backup holds the contract live.
        const auto old = Database::openReadOnly(d.backup);
        QVERIFY(AttachmentService(*old, User).content(d.contract).has_value());
    }
    QVERIFY(d.trail.startsWith(QStringLiteral("Унищожен прикачен файл „Договор_ИП.pdf“")));

    QStringList withoutContent;
    QVERIFY(d.registry.prepareRestore(d.path, User, d.backup, &withoutContent).ok());
    QCOMPARE(withoutContent, QStringList());
    const OpResult restored = d.registry.finishRestore(Database::open(d.path), User, d.backup);
    QCOMPARE(restored.error, QString());

    auto db = Database::open(d.path);
    const AttachmentService files(*db, User);
    const std::optional<Attachment> contract = files.attachment(d.contract);
    QVERIFY(contract.has_value());
    QCOMPARE(contract->fileName, QStringLiteral("Договор_ИП.pdf"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT destroyed_at FROM attachments WHERE id = ?"), {d.contract}).toString(),
             d.destroyedAt);
    QCOMPARE(contract->destroyedBy, Keeper);
    QCOMPARE(contract->keepUntil, QDate(2025, 12, 31));
    QVERIFY(!files.content(d.contract).has_value());
    // Its copy under another name and the annex stay whole.
    QCOMPARE(files.content(d.copy), std::optional<QByteArray>(Contract));
    QCOMPARE(files.content(d.annex), std::optional<QByteArray>(Annex));
    QCOMPARE(files.expired(QDate(2026, 1, 20)).size(), 0);

    // The restored trail records the destruction, naming the company's own record of it.
    QCOMPARE(db->scalar(QStringLiteral("SELECT action || '|' || user_name FROM audit_log WHERE entity = 'attachment' "
                                       "AND entity_id = ? ORDER BY id DESC LIMIT 1"),
                        {d.contract})
                 .toString(),
             QStringLiteral("Унищожен прикачен файл „Договор_ИП.pdf“ при възстановяване от архив|%1").arg(User));
    const QString note = QJsonDocument::fromJson(db->scalar(QStringLiteral("SELECT details FROM audit_log WHERE "
                                                                           "entity = 'attachment' AND entity_id = ? "
                                                                           "ORDER BY id DESC LIMIT 1"),
                                                            {d.contract})
                                                     .toByteArray())
                             .object()
                             .value(QStringLiteral("note"))
                             .toString();
    const QDateTime at = QDateTime::fromString(d.destroyedAt, Qt::ISODate);
    QCOMPARE(note, QStringLiteral("Файлът е унищожен във фирмата на %1 от %2 след създаването на архива и не се "
                                  "връща с него. Записът там: %3.")
                       .arg(at.toString(QStringLiteral("dd.MM.yyyy HH:mm")), Keeper, d.trail));
    // The backup itself is only read.
    QCOMPARE(bytesOf(d.backup) + bytesOf(AttachmentStore::pathFor(d.backup)), archive);

    // Restored once more, the destruction stands, recorded once in the trail of the backup it came to.
    QVERIFY(d.registry.restore(std::move(db), User, d.backup).ok());
    db = Database::open(d.path);
    QVERIFY(!AttachmentService(*db, User).content(d.contract).has_value());
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'attachment' AND entity_id = ? "
                                       "AND action LIKE '%при възстановяване от архив'"),
                        {d.contract})
                 .toLongLong(),
             1);
}

// Without the second record the content leaves the restored store, and the restore does not wait for it.
void TestDestructionRestore::destroyedWithoutAnotherRecordLeavesTheStore()
{
    Destroyed d;
    {
        const auto db = Database::open(d.path);
        db->damageCheck().waitForFinished();
        QVERIFY(AttachmentService(*db, Keeper).destroy(d.copy, QDate(2026, 1, 10)).ok());
        QVERIFY(!AttachmentStore(*db).has(AttachmentStore::sha256(Contract)));
    }
    {
        const auto old = Database::openReadOnly(d.backup);
        QVERIFY(AttachmentStore(*old).has(AttachmentStore::sha256(Contract)));
    }
    QStringList withoutContent;
    QVERIFY(d.registry.prepareRestore(d.path, User, d.backup, &withoutContent).ok());
    QCOMPARE(withoutContent, QStringList());
    QCOMPARE(d.registry.finishRestore(Database::open(d.path), User, d.backup).error, QString());
    const auto db = Database::open(d.path);
    QVERIFY(!AttachmentStore(*db).has(AttachmentStore::sha256(Contract)));
    QVERIFY(!bytesOf(AttachmentStore::pathFor(d.path)).contains(Contract));
    const AttachmentService files(*db, User);
    QVERIFY(files.attachment(d.copy)->destroyedAt.isValid());
    QVERIFY(files.attachment(d.contract)->destroyedAt.isValid());
    QCOMPARE(files.content(d.annex), std::optional<QByteArray>(Annex));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'attachment' AND action LIKE "
                                       "'%при възстановяване от архив'"))
                 .toLongLong(),
             2);
}

QTEST_GUILESS_MAIN(TestDestructionRestore)
#include "tst_destructionrestore.moc"
