// A backup made before a person's data were erased, restored: the erasure goes into what is restored (the company
// file and its attached files) before it takes the company's place, so that neither the restore nor a kill at any
// of its steps brings her back; the restored file records it and keeps the erasure for a later restore. A sealed
// archive of the company opened as a new company file, whichever company is open, takes the erasures along the same
// way. What is restored keeps the records of the PDFs prepared since the backup, for a later erasure to remove.

#include "testsupport.h"

#include "core/audit.h"
#include "core/wholefile.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/backupstamps.h"
#include "services/companyfiles.h"
#include "services/companyregistry.h"
#include "services/gdpr.h"
#include "services/partners.h"
#include "services/preparedfiles.h"
#include "services/security.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

using namespace tuvel;
using tuvel::test::bytesOf;

namespace {

const QString User = QStringLiteral("Иван Петров");
const QStringList Secrets = {QStringLiteral("Иванка Заличенова"), QStringLiteral("7501010010"),
                             QStringLiteral("BG18RZBB91550123456789"), QStringLiteral("ivanka@example.bg"),
                             QStringLiteral("Договор Иванка")};
const QByteArray Contract("Договор с Иванка Заличенова, ЕГН 7501010010");
const QByteArray Bill("Фактура 1 от 20.03.2026");

struct Interrupted {};

const QString Password = QStringLiteral("дълга парола");
const QString Ivan = QStringLiteral("Иван Петров Иванов");
const QString IvanNumber = QStringLiteral("8001011234");

// A company whose sealed archives go into its folder; Иван is its partner 7.
struct Sealing {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString creator;
    std::unique_ptr<Database> db;

    Sealing(const QString &eik, const QString &by)
        : creator(by)
    {
        CompanyInfo company;
        company.name = QStringLiteral("Бета");
        company.eik = eik;
        QString path;
        if (!registry.create(company, 2026, creator, &path).ok())
            qFatal("create");
        db = Database::open(path);
        db->damageCheck().waitForFinished();
        if (!GdprService{*db, creator}.setKeepYears(1).ok())
            qFatal("keep years");
    }
    // Recorded at once, as every write of the program is: his row's first change is one record in every copy.
    void addIvan() const
    {
        db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (7, ?, ?)"), {Ivan, IvanNumber});
        writeAudit(*db, creator, QStringLiteral("Нов контрагент"), QStringLiteral("partner"), 7);
    }
    QString seal() const
    {
        QString archive;
        if (!SecurityService{*db, creator}.sealedBackup(dir.path(), Password, &archive).ok())
            qFatal("seal");
        return archive;
    }
};

// A company whose partner Иванка, with a contract on her card and the file of her invoice on the card too, is in a
// backup and was erased after it.
struct Erased {
    QTemporaryDir dir;
    CompanyRegistry registry{dir.filePath(QStringLiteral("companies"))};
    QString path;
    QString backup;
    qint64 partner = 0;
    qint64 invoice = 0;
    qint64 bill = 0;

    // Without `erase`, she is only kept in the backup, her erasure left to the test.
    explicit Erased(bool erase = true)
    {
        CompanyInfo company;
        company.name = QStringLiteral("Алфа");
        company.eik = QStringLiteral("123456786");
        if (!registry.create(company, 2026, User, &path).ok())
            qFatal("create");
        const auto db = Database::open(path);
        // The check of the pages reads the file beside it, and the erasure's log cannot be emptied while it does.
        db->damageCheck().waitForFinished();
        PartnerInput card;
        card.name = QStringLiteral("Иванка Заличенова Тестова");
        card.eik = Secrets.at(1);
        card.iban = Secrets.at(2);
        card.email = Secrets.at(3);
        card.country = QStringLiteral("BG");
        partner = PartnerService{*db, User}.save(card).id;
        if (partner <= 0
            || !AttachmentService(*db, User).add(QStringLiteral("Договор Иванка.txt"), Contract, QStringLiteral("partner"), partner, 0, {}).ok()
            || !attachBill(*db) || !registry.autoBackup(*db, 10).ok())
            qFatal("before the backup");
        backup = registry.backups(path).first().path;
        const GdprService gdpr{*db, User};
        if (!gdpr.setKeepYears(1).ok() || (erase && !this->erase(*db)))
            qFatal("erase");
    }

    bool erase(const Database &db) const
    {
        return GdprService{db, User}.erase(QStringLiteral("partner-%1").arg(partner), QDate(2030, 1, 1)).ok();
    }
    bool attachBill(const Database &db)
    {
        invoice = db.exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, partner_id) VALUES "
                                         "('ФА', 'sell', '2026-03-20', ?)"),
                          {partner})
                      .lastInsertId()
                      .toLongLong();
        const AttachmentService files(db, User);
        bill = files.add(QStringLiteral("faktura.pdf"), Bill, QStringLiteral("document"), invoice, 0, {}).id;
        return bill > 0 && files.link(bill, QStringLiteral("partner"), partner).ok();
    }
    // The company file, its log and its attached files, as their bytes.
    QByteArray bytes() const
    {
        return bytesOf(path) + bytesOf(path + QStringLiteral("-wal")) + bytesOf(AttachmentStore::pathFor(path));
    }
    // What of her the company holds: the secrets found in its rows or its bytes, and her card's state.
    QStringList found() const
    {
        QStringList out;
        {
            const auto db = Database::open(path);
            const QString rows = test::snapshot(*db);
            for (const QString &secret : Secrets) {
                if (rows.contains(secret))
                    out << QStringLiteral("row: ") + secret;
            }
            if (!db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {partner}).toBool())
                out << QStringLiteral("card not erased");
            if (AttachmentStore(*db).has(AttachmentStore::sha256(Contract)))
                out << QStringLiteral("contract in the store");
        }
        const QByteArray all = bytes();
        for (const QString &secret : Secrets) {
            if (all.contains(secret.toUtf8()))
                out << QStringLiteral("bytes: ") + secret;
        }
        return out;
    }
};

// What stands at a prepared PDF's path at an opening.
enum class PdfLeft { AsWritten, Changed, Gone };

} // namespace

Q_DECLARE_METATYPE(PdfLeft)

class TestErasureRestore : public QObject {
    Q_OBJECT

private slots:
    void restoreKeepsTheErasure();
    void killedRestoreKeepsIt_data();
    void killedRestoreKeepsIt();
    void erasureBesideTheRestoreStopsIt();
    void carriedErasureKeepsTheCompanysLiveFile_data();
    void carriedErasureKeepsTheCompanysLiveFile();
    void openedArchiveKeepsTheErasure_data();
    void openedArchiveKeepsTheErasure();
    void restoreKeepsPreparedFiles_data();
    void restoreKeepsPreparedFiles();
    void restoreLeavesFilesMadeSinceTheErasure();
    void openingTakesFilesOfOneErasedHere_data();
    void openingTakesFilesOfOneErasedHere();
    void openingAsksTheErasureInItsWrite();
    void carriedPathOfAnotherComputerNamedOnce();
    void carriedErasuresStandTogether();
    void openingReadsTheNewestBackupSafely_data();
    void openingReadsTheNewestBackupSafely();
    void olderFilePutBackAfterAnUpdate_data();
    void olderFilePutBackAfterAnUpdate();
    void backupsStampedAheadReadNewestFirst();
};

void TestErasureRestore::restoreKeepsTheErasure()
{
    erasureClock = [] { return QDateTime(QDate(2026, 12, 1), QTime(10, 15)); };
    const auto clock = qScopeGuard([] { erasureClock = [] { return QDateTime::currentDateTime(); }; });
    Erased e;
    erasureClock = [] { return QDateTime(QDate(2027, 1, 5), QTime(9, 0)); };
    const QByteArray archive = bytesOf(e.backup) + bytesOf(AttachmentStore::pathFor(e.backup));
    QVERIFY(archive.contains(Secrets.at(3).toUtf8()));
    // The run's copies of her contract and her invoice's file, as the viewer was given them.
    const QString viewedContract = AttachmentService::viewedCopyPath(e.path, 1, QStringLiteral("Договор Иванка.txt"));
    const QString viewedBill = AttachmentService::viewedCopyPath(e.path, e.bill, QStringLiteral("faktura.pdf"));
    QVERIFY(QDir().mkpath(QFileInfo(viewedContract).path()));
    QVERIFY(writeWholeFile(viewedContract, Contract) && writeWholeFile(viewedBill, Bill));
    const OpResult restored = e.registry.restore(Database::open(e.path), User, e.backup);
    const bool contractStays = QFile::exists(viewedContract);
    const bool billStays = QFile::exists(viewedBill);
    QFile::remove(viewedContract);
    QFile::remove(viewedBill);
    QCOMPARE(restored.error, QString());
    QCOMPARE(restored.id, 1);
    QCOMPARE(e.found(), QStringList());
    QVERIFY(!contractStays);
    QVERIFY(billStays);
    auto db = Database::open(e.path);
    QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {e.partner}).toString(),
             QStringLiteral("Заличено лице П%1").arg(e.partner));
    QCOMPARE(db->scalar(QStringLiteral("SELECT file_name || '|' || (destroyed_at IS NOT NULL) FROM attachments WHERE id = 1")).toString(),
             QStringLiteral("Заличен файл 1|1"));
    // Her invoice's file is its evidence: it stays whole with the invoice, off her card.
    const AttachmentService files(*db, User);
    const std::optional<Attachment> bill = files.attachment(e.bill);
    QVERIFY(bill.has_value());
    QCOMPARE(bill->fileName, QStringLiteral("faktura.pdf"));
    QVERIFY(!bill->destroyedAt.isValid());
    QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(entity || ' ' || entity_id, ', ') FROM attachment_links "
                                       "WHERE attachment_id = ?"),
                        {e.bill})
                 .toString(),
             QStringLiteral("document %1").arg(e.invoice));
    QCOMPARE(files.content(e.bill), std::optional<QByteArray>(Bill));
    // The restored file says so, and keeps the erasure for a later restore of an earlier backup.
    QCOMPARE(db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Заличени лични данни при възстановяване от архив (контрагент № %1)").arg(e.partner));
    QCOMPARE(db->scalar(QStringLiteral("SELECT kind || ' ' || person_id FROM erasures")).toString(),
             QStringLiteral("partner %1").arg(e.partner));
    // The erasure keeps when it was made, and the record names when and by whom.
    QCOMPARE(db->scalar(QStringLiteral("SELECT erased_at FROM erasures")).toString(), QStringLiteral("2026-12-01T10:15:00"));
    const QString details = QJsonDocument::fromJson(db->scalar(QStringLiteral("SELECT details FROM audit_log ORDER BY "
                                                                              "id DESC LIMIT 1"))
                                                        .toByteArray())
                                .object()
                                .value(QStringLiteral("note"))
                                .toString();
    QVERIFY2(details.endsWith(QStringLiteral("Кога и от кого е заличено: контрагент № %1 на 01.12.2026 10:15:00 от "
                                             "Иван Петров.")
                                  .arg(e.partner)),
             qPrintable(details));
    QVERIFY(!(GdprService{*db, User}.logPending()));
    // The backup itself is only read: it still holds her data, which a restore erases again.
    QCOMPARE(bytesOf(e.backup) + bytesOf(AttachmentStore::pathFor(e.backup)), archive);

    // The same backup once more: nothing is left to erase.
    QVERIFY(e.registry.restore(std::move(db), User, e.backup).ok());
    QCOMPARE(e.found(), QStringList());
}

void TestErasureRestore::killedRestoreKeepsIt_data()
{
    QTest::addColumn<QString>("step");
    for (const char *step : {"copied", "checked", "files prepared", "erasures carried", "saved", "closed", "marked",
                             "replaced", "files placed"})
        QTest::newRow(step) << QString::fromLatin1(step);
}

// A kill at any step of the restore leaves, after the next start, the company before it or the restored one: she
// is erased in either.
void TestErasureRestore::killedRestoreKeepsIt()
{
    QFETCH(QString, step);
    Erased e;
    companyfiles::stepDone = [step](const char *done) {
        if (step == QLatin1String(done))
            throw Interrupted{};
    };
    bool stopped = false;
    try {
        e.registry.restore(Database::open(e.path), User, e.backup);
    } catch (const Interrupted &) {
        stopped = true;
    }
    companyfiles::stepDone = nullptr;
    QVERIFY(stopped);
    e.registry.recoverInterrupted();
    QCOMPARE(e.found(), QStringList());
}

// She is erased in another window while the restore keeps the current state as a backup, and that window closes
// before the restore closes its own: her erasure is in neither the backup nor the restored copy, so the restore
// refuses and the company keeps her erased.
void TestErasureRestore::erasureBesideTheRestoreStopsIt()
{
    Erased e(false);
    QVERIFY(e.registry.prepareRestore(e.path, User, e.backup).ok());
    bool erased = false;
    companyfiles::stepDone = [&](const char *done) {
        if (QByteArray(done) == "backup files copied" && !erased) {
            const auto beside = Database::open(e.path);
            beside->damageCheck().waitForFinished();
            erased = e.erase(*beside);
        }
    };
    const OpResult r = e.registry.finishRestore(Database::open(e.path), User, e.backup);
    companyfiles::stepDone = nullptr;
    QVERIFY(erased);
    QVERIFY2(r.error.startsWith(QStringLiteral("Докато се архивираше текущото състояние")), qPrintable(r.error));
    QVERIFY(!CompanyRegistry::restorePrepared(e.path));
    QCOMPARE(e.registry.backups(e.path).size(), 1);
    const auto db = Database::openReadOnly(e.path);
    QVERIFY(db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {e.partner}).toBool());
}

enum class ContractLink { OnlyCard, AfterBackup, BeforeBackup };
Q_DECLARE_METATYPE(ContractLink)

void TestErasureRestore::carriedErasureKeepsTheCompanysLiveFile_data()
{
    QTest::addColumn<ContractLink>("link"); // when her contract was linked to her invoice too
    QTest::addColumn<bool>("openedCopy");   // the backup opened as an older copy of the company file in its folder
    QTest::addColumn<bool>("stands");       // the contract stands in the copy after the erasure comes in
    QTest::newRow("restored, only on the card") << ContractLink::OnlyCard << false << false;
    QTest::newRow("restored, linked after the backup") << ContractLink::AfterBackup << false << true;
    QTest::newRow("restored, linked before the backup") << ContractLink::BeforeBackup << false << true;
    QTest::newRow("older copy opened, only on the card") << ContractLink::OnlyCard << true << false;
    QTest::newRow("older copy opened, linked after the backup") << ContractLink::AfterBackup << true << true;
}

// Иванка's contract (file 1) of category „ДОГ“, kept 10 years: linked to her invoice as well, her erasure keeps it
// live in the company, only off her card. A backup restored or opened beside the company takes the erasure with
// the company's word on the file: one the company still holds live only leaves the card there; one the erasure
// destroyed is destroyed there too, its record left on the card.
void TestErasureRestore::carriedErasureKeepsTheCompanysLiveFile()
{
    QFETCH(ContractLink, link);
    QFETCH(bool, openedCopy);
    QFETCH(bool, stands);
    Erased e(false);
    {
        const auto db = Database::open(e.path);
        db->damageCheck().waitForFinished();
        const AttachmentService files(*db, User);
        if (link != ContractLink::OnlyCard) {
            QVERIFY(files.saveCategory({QStringLiteral("ДОГ"), QStringLiteral("Договори"), 10, {}}, true).ok());
            QVERIFY(files.update(1, {}, QStringLiteral("ДОГ"), QDate(2026, 3, 1)).ok());
        }
        if (link == ContractLink::BeforeBackup) {
            QVERIFY(files.link(1, QStringLiteral("document"), e.invoice).ok());
            QVERIFY(e.registry.autoBackup(*db, 10).ok());
            e.backup = e.registry.backups(e.path).first().path;
        }
        if (link == ContractLink::AfterBackup)
            QVERIFY(files.link(1, QStringLiteral("document"), e.invoice).ok());
        QVERIFY(e.erase(*db));
        const std::optional<Attachment> there = files.attachment(1);
        QCOMPARE(there->destroyedAt.isValid(), !stands);
    }
    std::unique_ptr<Database> copy;
    qint64 persons = 0;
    if (openedCopy) {
        const QString path = QFileInfo(e.path).dir().filePath(QStringLiteral("B.orx"));
        QVERIFY(QFile::copy(e.backup, path));
        QVERIFY(QFile::copy(AttachmentStore::pathFor(e.backup), AttachmentStore::pathFor(path)));
        copy = Database::open(path);
        copy->damageCheck().waitForFinished();
        QStringList erased;
        QCOMPARE(e.registry.carrySameCompanyErasures(*copy, path, User, &erased).error, QString());
        persons = erased.size();
    } else {
        const OpResult restored = e.registry.restore(Database::open(e.path), User, e.backup);
        QCOMPARE(restored.error, QString());
        persons = restored.id;
        copy = Database::open(e.path);
    }
    QCOMPARE(persons, 1);
    QVERIFY(copy->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {e.partner}).toBool());
    const AttachmentService files(*copy, User);
    const std::optional<Attachment> contract = files.attachment(1);
    QVERIFY(contract.has_value());
    QCOMPARE(contract->fileName, stands ? QStringLiteral("Договор Иванка.txt") : QStringLiteral("Заличен файл 1"));
    QCOMPARE(contract->destroyedAt.isValid(), !stands);
    QCOMPARE(AttachmentStore(*copy).has(AttachmentStore::sha256(Contract)), stands);
    QCOMPARE(files.content(1), stands ? std::optional<QByteArray>(Contract) : std::nullopt);
    QCOMPARE(copy->scalar(QStringLiteral("SELECT COALESCE(group_concat(entity || ' ' || entity_id, ', '), '') FROM "
                                         "attachment_links WHERE attachment_id = 1"))
                 .toString(),
             link == ContractLink::BeforeBackup ? QStringLiteral("document %1").arg(e.invoice)
             : stands                           ? QString()
                                                : QStringLiteral("partner %1").arg(e.partner));
}

void TestErasureRestore::openedArchiveKeepsTheErasure_data()
{
    QTest::addColumn<QString>("archive"); // "before": Иван in it; "after": sealed before he was added; "other"
    QTest::addColumn<QString>("partner"); // partner 7 of the opened file: name, number, erased
    QTest::addColumn<QString>("erasures");
    QTest::addColumn<QString>("action"); // the last record of the opened file; empty: not asked
    QTest::addColumn<QStringList>("erased");
    QTest::addColumn<bool>("elsewhere"); // opened while another company of the folder is open
    QTest::addColumn<bool>("unreadable"); // the company file damaged after a backup that holds the erasure
    QTest::addColumn<bool>("copiedBack"); // a backup made before the erasure copied back into the folder since
    QTest::newRow("a person the archive holds")
        << "before" << QStringLiteral("Заличено лице П7||1") << "partner 7"
        << QStringLiteral("Заличени лични данни при възстановяване от архив (контрагент № 7)")
        << QStringList{QStringLiteral("контрагент № 7")} << false << false << false;
    // Kept for a later restore of the opened company from an archive of the company that holds him.
    QTest::newRow("a person added after the archive")
        << "after" << QString() << "partner 7"
        << QStringLiteral("Пренесени заличавания на лични данни при възстановяване от архив") << QStringList()
        << false << false << false;
    // Another company's archive holds none of this company's persons, whatever their numbers.
    QTest::newRow("an archive of another company")
        << "other" << QStringLiteral("%1|%2|0").arg(Ivan, IvanNumber) << QString() << QString() << QStringList()
        << false << false << false;
    // The company's own file in the folder gives the erasure, whichever company is open; a file there that is no
    // company is passed over.
    QTest::newRow("while another company is open")
        << "before" << QStringLiteral("Заличено лице П7||1") << "partner 7"
        << QStringLiteral("Заличени лични данни при възстановяване от архив (контрагент № 7)")
        << QStringList{QStringLiteral("контрагент № 7")} << true << false << false;
    // The company file cannot be read: the company's backup made since the erasure gives it.
    QTest::newRow("while the company file cannot be read")
        << "before" << QStringLiteral("Заличено лице П7||1") << "partner 7"
        << QStringLiteral("Заличени лични данни при възстановяване от архив (контрагент № 7)")
        << QStringList{QStringLiteral("контрагент № 7")} << true << true << false;
    // The backup made before the erasure, copied back by hand after the one made since: its file is the newer, but
    // its name's stamp tells it was made first.
    QTest::newRow("an older backup copied back since")
        << "before" << QStringLiteral("Заличено лице П7||1") << "partner 7"
        << QStringLiteral("Заличени лични данни при възстановяване от архив (контрагент № 7)")
        << QStringList{QStringLiteral("контрагент № 7")} << true << true << true;
}

// Иван erased in the company after its archive: the archive opened beside it as a new company file does not bring
// him back, and keeps the erasure.
void TestErasureRestore::openedArchiveKeepsTheErasure()
{
    QFETCH(QString, archive);
    QFETCH(QString, partner);
    QFETCH(QString, erasures);
    QFETCH(QString, action);
    QFETCH(QStringList, erased);
    QFETCH(bool, elsewhere);
    QFETCH(bool, unreadable);
    QFETCH(bool, copiedBack);
    Sealing company(QStringLiteral("123456786"), User);
    QString sealed;
    if (archive == QLatin1String("after"))
        sealed = company.seal();
    company.addIvan();
    if (archive == QLatin1String("before"))
        sealed = company.seal();
    // Another company, made by another user: its trail begins with a record of its own.
    std::optional<Sealing> other;
    if (archive == QLatin1String("other")) {
        other.emplace(QStringLiteral("175074752"), QStringLiteral("Мария Иванова"));
        other->addIvan();
        sealed = other->seal();
    }
    if (copiedBack)
        QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const OpResult gone = GdprService{*company.db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    if (unreadable) {
        QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
        if (copiedBack) {
            const QList<BackupEntry> made = company.registry.backups(company.db->path());
            QCOMPARE(made.size(), 2);
            QFile older(made.last().path);
            QVERIFY(older.open(QIODevice::ReadWrite));
            QVERIFY(older.setFileTime(QFileInfo(made.first().path).lastModified().addSecs(3600),
                                      QFileDevice::FileModificationTime));
        }
        const QString file = company.db->path();
        company.db.reset();
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write("не е фирмен файл") > 0);
    }

    const QString opened = QDir(company.registry.folder()).filePath(QStringLiteral("Отворен.orx"));
    // Another company of the folder, made by another user, open in its place.
    std::unique_ptr<Database> open;
    QString openUser = User;
    const QString broken = QDir(company.registry.folder()).filePath(QStringLiteral("Повреден.orx"));
    const QByteArray junk("не е фирмен файл");
    if (elsewhere) {
        CompanyInfo info;
        info.name = QStringLiteral("Гама");
        info.eik = QStringLiteral("175074752");
        openUser = QStringLiteral("Мария Иванова");
        QString path;
        QVERIFY(company.registry.create(info, 2026, openUser, &path).ok());
        open = Database::open(path);
        open->damageCheck().waitForFinished();
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(junk) == junk.size());
    }
    QStringList erasedNow;
    const OpResult r =
        SecurityService{open ? *open : *company.db, openUser}.openAsCompany(sealed, Password, opened, false, &erasedNow);
    QCOMPARE(r.error, QString());
    QCOMPARE(erasedNow, erased);
    if (elsewhere)
        QCOMPARE(bytesOf(broken), junk);
    {
        const auto db = Database::open(opened);
        QCOMPARE(db->scalar(QStringLiteral("SELECT name || '|' || COALESCE(eik, '') || '|' || anonymised FROM "
                                           "partners WHERE id = 7"))
                     .toString(),
                 partner);
        QCOMPARE(db->scalar(QStringLiteral("SELECT group_concat(kind || ' ' || person_id, ', ') FROM erasures"))
                     .toString(),
                 erasures);
        if (!action.isEmpty())
            QCOMPARE(db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                     action);
        if (archive == QLatin1String("other"))
            return;
        const QString rows = test::snapshot(*db);
        QVERIFY(!rows.contains(Ivan));
        QVERIFY(!rows.contains(IvanNumber));
    }
    // Nor do his values stay in the bytes of the file or beside it.
    const QByteArray bytes = bytesOf(opened) + bytesOf(opened + QStringLiteral("-wal"))
                             + bytesOf(AttachmentStore::pathFor(opened));
    QVERIFY(!bytes.contains(Ivan.toUtf8()));
    QVERIFY(!bytes.contains(IvanNumber.toUtf8()));
}

void TestErasureRestore::restoreKeepsPreparedFiles_data()
{
    QTest::addColumn<bool>("inBackup"); // the person is in the backup; else added after it, as partner 8
    QTest::addColumn<bool>("removed");
    QTest::newRow("a person the backup holds") << true << true;
    // The restored file has no partner 8: another person given that number after the restore keeps the file.
    QTest::newRow("a person added after the backup") << false << false;
}

// A PDF prepared for a partner after the backup, the backup restored, the partner erased: the erasure removes it, as
// it would have without the restore.
void TestErasureRestore::restoreKeepsPreparedFiles()
{
    QFETCH(bool, inBackup);
    QFETCH(bool, removed);
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString path = company.db->path();
    const QString backup = company.registry.backups(path).first().path;
    const auto addPartner = [](const Database &db, const QString &name, const QString &number) {
        db.exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (8, ?, ?)"), {name, number});
        writeAudit(db, User, QStringLiteral("Нов контрагент"), QStringLiteral("partner"), 8);
    };
    if (!inBackup)
        addPartner(*company.db, QStringLiteral("Петър Петров"), QStringLiteral("8501011234"));
    const QString person = inBackup ? QStringLiteral("partner-7") : QStringLiteral("partner-8");
    const QString pdf = company.dir.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 %%EOF");
    QVERIFY(writeWholeFile(pdf, bytes));
    QVERIFY(recordPreparedFile(*company.db, pdf, bytes, {person}, QDateTime::currentDateTime()).ok());

    const OpResult restored = company.registry.restore(std::move(company.db), User, backup);
    QCOMPARE(restored.error, QString());
    const auto db = Database::open(path);
    db->damageCheck().waitForFinished();
    if (!inBackup)
        addPartner(*db, QStringLiteral("Мария Иванова"), QStringLiteral("9001011234"));
    const OpResult gone = GdprService{*db, User}.erase(person, QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    QCOMPARE(QFile::exists(pdf), !removed);
}

// A PDF prepared for Иван after his erasure shows only what it left (a record an older version kept): the backup
// restored takes his erasure along, not that record, and the file stays.
void TestErasureRestore::restoreLeavesFilesMadeSinceTheErasure()
{
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString path = company.db->path();
    const QString backup = company.registry.backups(path).first().path;
    const OpResult gone = GdprService{*company.db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    const QString pdf = company.dir.filePath(QStringLiteral("ФА 0000000001.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000001 Заличено лице П7 %%EOF");
    QVERIFY(writeWholeFile(pdf, bytes));
    company.db->exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person) VALUES (?, ?, 'partner-7')"),
                     {pdf, AttachmentStore::sha256(bytes)});

    const OpResult restored = company.registry.restore(std::move(company.db), User, backup);
    QCOMPARE(restored.error, QString());
    QVERIFY(QFile::exists(pdf));
    const auto db = Database::open(path);
    QCOMPARE(db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = 7")).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM prepared_files")).toInt(), 0);
}

void TestErasureRestore::openingTakesFilesOfOneErasedHere_data()
{
    QTest::addColumn<QString>("madeAt"); // B's record; the company file erased Иван on 10.12.2026 at 09:30:00
    QTest::addColumn<PdfLeft>("pdf");
    QTest::addColumn<bool>("removed");
    const QString early = QStringLiteral("2026-12-05T10:00:00");
    QTest::newRow("made 05.12, the PDF as written") << early << PdfLeft::AsWritten << true;
    QTest::newRow("made 05.12, the PDF changed by the user") << early << PdfLeft::Changed << false;
    QTest::newRow("made 05.12, the PDF gone") << early << PdfLeft::Gone << false;
    // The erasure's time has whole seconds, and the clock may step back by one.
    QTest::newRow("made in the erasure's second") << QStringLiteral("2026-12-10T09:30:00") << PdfLeft::AsWritten << true;
    QTest::newRow("made the second after it") << QStringLiteral("2026-12-10T09:30:01") << PdfLeft::AsWritten << true;
    QTest::newRow("made two seconds after it") << QStringLiteral("2026-12-10T09:30:02") << PdfLeft::AsWritten << false;
    // A run with B open mailed the invoice after the erasure here: B still holds Иван, and the file is that run's.
    QTest::newRow("made 09:40 by a run with B open")
        << QStringLiteral("2026-12-10T09:40:00") << PdfLeft::AsWritten << false;
}

// B.orx, a copy of the company, sends ФА 0000000101 to Иван (partner 7) by mail and erases partner 8; the company
// file erased Иван on 10.12.2026 at 09:30. Its next opening takes B's record of his PDF made before then as his
// erasure's, and removes the file; one made after is taken as it is, and so is one of a PDF gone or changed, so
// that later openings read nothing of it again. B's own opening takes the erasure, and the PDF it still holds goes.
void TestErasureRestore::openingTakesFilesOfOneErasedHere()
{
    QFETCH(QString, madeAt);
    QFETCH(PdfLeft, pdf);
    QFETCH(bool, removed);
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    company.db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (8, 'Петър Петров', '8501011234')"));
    writeAudit(*company.db, User, QStringLiteral("Нов контрагент"), QStringLiteral("partner"), 8);
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString copy = QFileInfo(company.db->path()).dir().filePath(QStringLiteral("B.orx"));
    QVERIFY(QFile::copy(company.registry.backups(company.db->path()).first().path, copy));
    const QString path = company.dir.filePath(QStringLiteral("ФА 0000000101.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000101 Иван Петров Иванов %%EOF");
    QVERIFY(writeWholeFile(path, bytes));
    {
        const auto b = Database::open(copy);
        b->damageCheck().waitForFinished();
        QVERIFY(recordPreparedFile(*b, path, bytes, {QStringLiteral("partner-7")}, QDateTime::currentDateTime()).ok());
        b->exec(QStringLiteral("UPDATE prepared_files SET made_at = ?"), {madeAt});
        const OpResult other = GdprService{*b, User}.erase(QStringLiteral("partner-8"), QDate(2030, 1, 1));
        QVERIFY2(other.ok(), qPrintable(other.error));
    }
    const std::function<QDateTime()> clock = erasureClock;
    erasureClock = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 30)); };
    const auto realClock = qScopeGuard([&] { erasureClock = clock; });
    const OpResult gone = GdprService{*company.db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    if (pdf == PdfLeft::Changed)
        QVERIFY(writeWholeFile(path, "моите бележки"));
    if (pdf == PdfLeft::Gone)
        QVERIFY(QFile::remove(path));

    // The opening: the erasures of the folder's files, then what erasures left to remove.
    const auto open = [&](const Database &db) {
        const OpResult carried = company.registry.carrySameCompanyErasures(db, db.path(), User, nullptr);
        QCOMPARE(carried.error, QString());
        QCOMPARE(removeErasedPreparedFiles(db), QStringList());
    };
    open(*company.db);
    QCOMPARE(QFile::exists(path), pdf == PdfLeft::Changed || (pdf == PdfLeft::AsWritten && !removed));
    const QString records = QStringLiteral("SELECT COALESCE(group_concat(removal), '') FROM prepared_files");
    QCOMPARE(company.db->scalar(records).toString(), removed ? QString() : QStringLiteral("0"));
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = 8")).toInt(), 1);
    // Nothing of it reads as an erasure broken off.
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE '%прекъснато%'"))
                 .toInt(),
             0);
    // The next opening records the PDF removed as one gone; the ones after write nothing.
    open(*company.db);
    QCOMPARE(company.db->scalar(records).toString(), QStringLiteral("0"));
    const qint64 written = company.db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
    open(*company.db);
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), written);

    const auto b = Database::open(copy);
    open(*b);
    QCOMPARE(b->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = 7")).toInt(), 1);
    QCOMPARE(QFile::exists(path), pdf == PdfLeft::Changed);
}

// The company file's opening reads B.orx's record of Иван's ФА 0000000101 while it holds him; before its write,
// another run erases him in the company file: the record comes as that erasure's, and the PDF goes.
void TestErasureRestore::openingAsksTheErasureInItsWrite()
{
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString copy = QFileInfo(company.db->path()).dir().filePath(QStringLiteral("B.orx"));
    QVERIFY(QFile::copy(company.registry.backups(company.db->path()).first().path, copy));
    const QString pdf = company.dir.filePath(QStringLiteral("ФА 0000000101.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000101 Иван Петров Иванов %%EOF");
    QVERIFY(writeWholeFile(pdf, bytes));
    const auto b = Database::open(copy);
    b->damageCheck().waitForFinished();
    QVERIFY(recordPreparedFile(*b, pdf, bytes, {QStringLiteral("partner-7")}, QDateTime::currentDateTime()).ok());
    // The opening reads B's trail last before its write.
    OpResult other;
    std::function<void()> erasing = [&] {
        const auto run = Database::open(company.db->path());
        other = GdprService{*run, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    };
    QVERIFY(test::callFromSql(*b, &erasing));
    b->exec(QStringLiteral("CREATE TEMP VIEW audit_log AS SELECT * FROM main.audit_log WHERE another_window() IS NULL"));
    const OpResult carried =
        GdprService{*company.db, User}.takeErasuresFrom(*b, nullptr, GdprService::CarriedLog::ByEmptyLog);
    QCOMPARE(carried.error, QString());
    QVERIFY(!erasing);
    QCOMPARE(other.error, QString());
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT COUNT(*) FROM prepared_files")).toInt(), 0);
}

// B.orx, a copy of the company used on another computer, mailed Иван's ФА 0000000101 from
// "C:/Users/Ivan/Изпратени" on 05.12.2026; the company file erased him on 10.12. Its openings take B's record as his
// erasure's and keep it, as its folders are not here: it is named once in the trail however often the company is
// opened, and B's record is not taken again.
void TestErasureRestore::carriedPathOfAnotherComputerNamedOnce()
{
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    company.db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (8, 'Петър Петров', '8501011234')"));
    writeAudit(*company.db, User, QStringLiteral("Нов контрагент"), QStringLiteral("partner"), 8);
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString copy = QFileInfo(company.db->path()).dir().filePath(QStringLiteral("B.orx"));
    QVERIFY(QFile::copy(company.registry.backups(company.db->path()).first().path, copy));
    const QString path = QStringLiteral("C:/Users/Ivan/Изпратени/ФА 0000000101.pdf");
    {
        const auto b = Database::open(copy);
        b->damageCheck().waitForFinished();
        b->exec(QStringLiteral("INSERT INTO prepared_files (path, sha256, person, made_at) VALUES (?, ?, 'partner-7', "
                               "'2026-12-05T10:00:00')"),
                {path, AttachmentStore::sha256("%PDF-1.4 Фактура 0000000101 Иван Петров Иванов %%EOF")});
        // B erased Петър: its erasures are read at the company file's openings.
        const OpResult other = GdprService{*b, User}.erase(QStringLiteral("partner-8"), QDate(2030, 1, 1));
        QVERIFY2(other.ok(), qPrintable(other.error));
    }
    const std::function<QDateTime()> clock = erasureClock;
    erasureClock = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 30)); };
    const auto realClock = qScopeGuard([&] { erasureClock = clock; });
    const OpResult gone = GdprService{*company.db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    const QString named = QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = 'Файлове на лице със заличени "
                                         "данни остават' AND json_extract(details, '$.note') LIKE ?");
    for (int opening = 0; opening < 3; ++opening) {
        QCOMPARE(company.registry.carrySameCompanyErasures(*company.db, company.db->path(), User, nullptr).error,
                 QString());
        QCOMPARE(removeErasedPreparedFiles(*company.db), QStringList{path});
        QCOMPARE(company.db->scalar(QStringLiteral("SELECT group_concat(removal) FROM prepared_files")).toString(),
                 QStringLiteral("2"));
        QCOMPARE(company.db->scalar(named, {QStringLiteral("%„%1“%").arg(QDir::toNativeSeparators(path))})
                     .toInt(),
                 1);
    }
}

// B.orx, a copy of the company, erased Иван (partner 7) and Петър (partner 8) on 09.03.2026 at 16:00. The company
// file's opening carries both from 10.03 10:00:00, overwriting Петър takes 3,5 s; meanwhile another window painted
// Иван's invoice at 10:00:02 from the data still committed, and records it after: the erasures keep the time they
// were made, but Иван's stood here only with the carry's commit, so the PDF goes.
void TestErasureRestore::carriedErasuresStandTogether()
{
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    company.db->exec(QStringLiteral("INSERT INTO partners (id, name, eik) VALUES (8, 'Петър Петров', '8501011234')"));
    writeAudit(*company.db, User, QStringLiteral("Нов контрагент"), QStringLiteral("partner"), 8);
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString copy = QFileInfo(company.db->path()).dir().filePath(QStringLiteral("B.orx"));
    QVERIFY(QFile::copy(company.registry.backups(company.db->path()).first().path, copy));
    QDateTime now(QDate(2026, 3, 9), QTime(16, 0));
    const std::function<QDateTime()> clock = erasureClock;
    erasureClock = [&now] { return now; };
    const auto realClock = qScopeGuard([&] { erasureClock = clock; });
    {
        const auto b = Database::open(copy);
        b->damageCheck().waitForFinished();
        for (const QString &person : {QStringLiteral("partner-7"), QStringLiteral("partner-8")}) {
            const OpResult gone = GdprService{*b, User}.erase(person, QDate(2030, 1, 1));
            QVERIFY2(gone.ok(), qPrintable(gone.error));
        }
    }
    now = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    std::function<void()> overwriting = [&now] { now = now.addMSecs(3500); };
    QVERIFY(test::callFromSql(*company.db, &overwriting));
    company.db->exec(QStringLiteral("CREATE TEMP TRIGGER overwriting AFTER UPDATE ON partners WHEN old.id = 8 BEGIN "
                                    "SELECT another_window(); END"));
    const OpResult carried =
        company.registry.carrySameCompanyErasures(*company.db, company.db->path(), User, nullptr);
    QCOMPARE(carried.error, QString());
    QVERIFY(!overwriting);
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT group_concat(erased_at, ' ') FROM erasures")).toString(),
             QStringLiteral("2026-03-09T16:00:00 2026-03-09T16:00:00"));

    const QString pdf = company.dir.filePath(QStringLiteral("ФА 0000000101.pdf"));
    const QByteArray bytes("%PDF-1.4 Фактура 0000000101 Иван Петров Иванов %%EOF");
    QVERIFY(writeWholeFile(pdf, bytes));
    const OpResult r = recordPreparedFile(*company.db, pdf, bytes, {QStringLiteral("partner-7")},
                                          QDateTime(QDate(2026, 3, 10), QTime(10, 0, 2)));
    QCOMPARE(r.error, QStringLiteral("личните данни на лицето бяха заличени, докато файлът се подготвяше, и той е "
                                     "изтрит"));
    QVERIFY(!QFile::exists(pdf));
}

enum class NewestBackup { AsMade, OlderRenamedFar, RecordsUnreadable, ViewOfItsOwn };
Q_DECLARE_METATYPE(NewestBackup)

void TestErasureRestore::openingReadsTheNewestBackupSafely_data()
{
    QTest::addColumn<NewestBackup>("backup");
    QTest::addColumn<bool>("erased"); // Иван's erasure in the newest backup reaches the company file
    QTest::newRow("the newest backup") << NewestBackup::AsMade << true;
    // The backup made before his erasure, renamed by hand to a stamp no backup made so far bears.
    QTest::newRow("an older backup renamed to 31.12.2099") << NewestBackup::OlderRenamedFar << true;
    // Its records of prepared files protect nothing here: the erasure still comes.
    QTest::newRow("its prepared files cannot be read") << NewestBackup::RecordsUnreadable << true;
    QTest::newRow("a view that is not the program's") << NewestBackup::ViewOfItsOwn << false;
}

// Иван erased in the company's newest backup: the opening of the company file takes the erasure from it; a backup
// with a view of its own is not read.
void TestErasureRestore::openingReadsTheNewestBackupSafely()
{
    QFETCH(NewestBackup, backup);
    QFETCH(bool, erased);
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    QVERIFY(company.registry.autoBackup(*company.db, 10).ok());
    const QString older = company.registry.backups(company.db->path()).first().path;
    const QString base = QFileInfo(company.db->path()).completeBaseName();
    const QDir folder(company.registry.backupsFolder());
    const QString newest = folder.filePath(base + QStringLiteral("-20260301-120000.orx"));
    QVERIFY(QFile::copy(older, newest));
    if (backup == NewestBackup::OlderRenamedFar)
        QVERIFY(QFile::rename(older, folder.filePath(base + QStringLiteral("-20991231-235959.orx"))));
    else
        QVERIFY(QFile::remove(older));
    {
        const auto db = Database::open(newest);
        db->damageCheck().waitForFinished();
        const OpResult gone = GdprService{*db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        QSqlQuery q(db->handle());
        if (backup == NewestBackup::RecordsUnreadable)
            QVERIFY(q.exec(QStringLiteral("DROP TABLE prepared_files"))
                    && q.exec(QStringLiteral("CREATE TABLE prepared_files (id INTEGER PRIMARY KEY, path TEXT)")));
        if (backup == NewestBackup::ViewOfItsOwn)
            QVERIFY(q.exec(QStringLiteral("CREATE VIEW prepared_since AS SELECT 1")));
    }
    QStringList erasedNow;
    const OpResult r = company.registry.carrySameCompanyErasures(*company.db, company.db->path(), User, &erasedNow);
    QCOMPARE(r.error, QString());
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = 7")).toInt(), erased ? 1 : 0);
}

void TestErasureRestore::olderFilePutBackAfterAnUpdate_data()
{
    QTest::addColumn<int>("putBacks");
    QTest::newRow("put back once") << 1;
    // Before any regular backup the earlier opening's copy before the upgrade is the newest: it holds him too.
    QTest::newRow("put back again") << 2;
}

// The program updated since a backup of 01.12.2026, which holds Иван; 10.12 he was erased, and that day's backup
// holds the erasure. The first backup copied by hand over the company file is upgraded at its opening, whose copy
// before the upgrade bears the latest stamp: his erasure still comes from the backup of 10.12, also when the first
// backup is copied back and opened again before any regular backup is made.
void TestErasureRestore::olderFilePutBackAfterAnUpdate()
{
    QFETCH(int, putBacks);
    QTemporaryDir dir;
    const CompanyRegistry registry(dir.filePath(QStringLiteral("companies")));
    QVERIFY(QDir().mkpath(registry.backupsFolder()));
    const QString path = QDir(registry.folder()).filePath(QStringLiteral("Фирма.orx"));
    const QString older = QDir(registry.backupsFolder()).filePath(QStringLiteral("Фирма-20261201-180000.orx"));
    test::writeAtVersion(older, Database::latestSchemaVersion() - 1,
                         {QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Фирма', '123456786')"),
                          QStringLiteral("INSERT INTO audit_log (ts, user_name, action) VALUES "
                                         "('2026-11-02T09:00:00', 'Иван Петров', 'Нова фирма')"),
                          QStringLiteral("INSERT INTO partners (id, name, eik, iban) VALUES (7, '%1', '%2', "
                                         "'BG18RZBB91550123456789')")
                              .arg(Ivan, IvanNumber)});
    QVERIFY(QFile::copy(older, path));
    {
        const auto db = Database::open(path);
        db->damageCheck().waitForFinished();
        QVERIFY(QFile::remove(db->upgradeBackupPath()));
        const GdprService gdpr{*db, User};
        QVERIFY(gdpr.setKeepYears(1).ok());
        const OpResult gone = gdpr.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
        QVERIFY2(gone.ok(), qPrintable(gone.error));
        QVERIFY(registry.autoBackup(*db, 10).ok());
        const QString made = registry.backups(path).first().path;
        QVERIFY(QFile::rename(made, QDir(registry.backupsFolder()).filePath(QStringLiteral("Фирма-20261210-180000.orx"))));
    }
    QStringList copies;
    for (int putBack = 1; putBack <= putBacks; ++putBack) {
        for (const QString &log : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
            QFile::remove(path + log);
        QVERIFY(QFile::copy(older, path));

        const auto db = Database::open(path);
        db->damageCheck().waitForFinished();
        QVERIFY(!db->upgradeBackupPath().isEmpty() && !copies.contains(db->upgradeBackupPath()));
        copies << db->upgradeBackupPath();
        QStringList erased;
        const OpResult r = registry.carrySameCompanyErasures(*db, path, User, &erased);
        QCOMPARE(r.error, QString());
        QCOMPARE(erased, QStringList{QStringLiteral("контрагент № 7")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = 7")).toInt(), 1);
        const QString rows = test::snapshot(*db);
        for (const QString &secret : {Ivan, IvanNumber, QStringLiteral("BG18RZBB91550123456789")})
            QVERIFY2(!rows.contains(secret), qPrintable(secret));
    }
}

// Backups of 01.12 to 10.12.2026, and the clock fallen back to 01.01.2020, before every stamp. Иван (partner 7) was
// erased on 10.12 after 09:00; only the backup of 10.12, 16:00, holds the erasure. The backup of 01.12 copied by hand
// over the company file takes it from the backup of 10.12, the latest stamp, not from the first by name.
void TestErasureRestore::backupsStampedAheadReadNewestFirst()
{
    Sealing company(QStringLiteral("123456786"), User);
    company.addIvan();
    const QString iban = QStringLiteral("BG18RZBB91550123456789");
    company.db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = 7"), {iban});
    const QString path = company.db->path();
    const QDir folder(company.registry.backupsFolder());
    QVERIFY(QDir().mkpath(folder.path()));
    const auto named = [&](int day, const QString &time) {
        return folder.filePath(QStringLiteral("%1-202612%2-%3.orx")
                                   .arg(QFileInfo(path).completeBaseName())
                                   .arg(day, 2, 10, QLatin1Char('0'))
                                   .arg(time));
    };
    for (int day = 1; day <= 10; ++day)
        QVERIFY(CompanyRegistry::backup(*company.db, named(day, QStringLiteral("090000"))).ok());
    const OpResult gone = GdprService{*company.db, User}.erase(QStringLiteral("partner-7"), QDate(2030, 1, 1));
    QVERIFY2(gone.ok(), qPrintable(gone.error));
    QVERIFY(CompanyRegistry::backup(*company.db, named(10, QStringLiteral("160000"))).ok());
    company.db.reset();
    for (const QString &log : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
        QFile::remove(path + log);
    QVERIFY(QFile::copy(named(1, QStringLiteral("090000")), path));

    const std::function<QDateTime()> clock = backupClock;
    backupClock = [] { return QDateTime(QDate(2020, 1, 1), QTime(9, 0)); };
    const auto realClock = qScopeGuard([&] { backupClock = clock; });
    const auto db = Database::open(path);
    db->damageCheck().waitForFinished();
    QStringList erased;
    const OpResult r = company.registry.carrySameCompanyErasures(*db, path, User, &erased);
    QCOMPARE(r.error, QString());
    QCOMPARE(erased, QStringList{QStringLiteral("контрагент № 7")});
    const QString rows = test::snapshot(*db);
    for (const QString &secret : {Ivan, IvanNumber, iban})
        QVERIFY2(!rows.contains(secret), qPrintable(secret));
}

QTEST_GUILESS_MAIN(TestErasureRestore)
#include "tst_erasurerestore.moc"
