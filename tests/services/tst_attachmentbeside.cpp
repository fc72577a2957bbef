// Long work with attached files on one connection while a second connection writes, as the window writes while
// an attachment or the watched folder is read beside it: the second connection's writes are never refused as busy,
// the file is not locked while the text is read, and both sides' work is there afterwards.

#include "testsupport.h"

#include "core/access.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"

#include <QDir>

#include <functional>
#include <future>
#include <thread>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");
QByteArray object(int number, const QByteArray &body)
{
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

// A PDF of one page with a deflated text stream: the work stops at the step "read" until the writes are done,
// however long its reading takes.
QByteArray textPdf()
{
    const QByteArray content = "BT /F1 12 Tf (Heavy) Tj ET\n";
    return "%PDF-1.4\n" + object(1, "<< /Type /Catalog /Pages 2 0 R >>")
           + object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
           + object(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>")
           + object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
           + "5 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + qCompress(content).mid(4) + "\nendstream\nendobj\n";
}

enum class Work { Attach, AttachVersion, ScanFolder };

// What the long work answered on its own connection: a record made, or the refusal.
struct Outcome {
    bool ok = false;
    QString error;
};

// Runs `work` on a thread of its own over its own connection to the company file, while `write` runs on the second
// connection `writer`, here, until it ends; the refusals of those writes are the answer. At the moment the work has
// read its file and not yet written (the step "read"), two writes take no wait at all for the lock: held by the work,
// they would be refused.
QStringList writesBeside(const QString &path, const Database &writer,
                         const std::function<Outcome(const Database &)> &work, const std::function<OpResult()> &write,
                         Outcome *outcome)
{
    std::promise<void> read;
    std::promise<void> written;
    std::shared_future<void> goOn = written.get_future().share();
    std::once_flag once;
    attachmentsteps::stepDone = [&](const char *step) {
        if (QByteArray(step) != "read")
            return;
        std::call_once(once, [&] {
            read.set_value();
            goOn.wait();
        });
    };
    std::future<Outcome> done = std::async(std::launch::async, [&] {
        const std::unique_ptr<Database> db = Database::open(path);
        return work(*db);
    });
    QStringList refusals;
    const auto writeOnce = [&] {
        const OpResult r = write();
        if (!r.ok())
            refusals << r.error;
    };
    std::future<void> atRead = read.get_future();
    while (atRead.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready
           && done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        writeOnce();
    const QVariant wait = writer.scalar(QStringLiteral("PRAGMA busy_timeout"));
    writer.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    writeOnce();
    writeOnce();
    writer.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait.toInt()));
    written.set_value();
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        writeOnce();
    *outcome = done.get();
    attachmentsteps::stepDone = nullptr;
    return refusals;
}

} // namespace

class TestAttachmentBeside : public QObject {
    Q_OBJECT

private slots:
    void writesBesideLongWork_data();
    void writesBesideLongWork();
};

void TestAttachmentBeside::writesBesideLongWork_data()
{
    QTest::addColumn<int>("work");
    QTest::newRow("attaching a PDF") << int(Work::Attach);
    QTest::newRow("the same as a new version of a record") << int(Work::AttachVersion);
    QTest::newRow("the watched folder taking a PDF") << int(Work::ScanFolder);
}

// The file's text is read before the write lock is taken: the other connection's writes meanwhile, and at the
// moment the text has been read, go through, and the record is made too.
void TestAttachmentBeside::writesBesideLongWork()
{
    QFETCH(int, work);
    TempCompany company;
    const AttachmentService files(*company.db, User);
    const QByteArray pdf = textPdf();
    QTemporaryDir watched;
    qint64 older = 0;
    const QDateTime look = QDateTime::currentDateTime();

    if (Work(work) == Work::AttachVersion)
        older = files.add(QStringLiteral("план.pdf"), "%PDF-1.4 first", {}, 0, 0, {}).id;
    if (Work(work) == Work::ScanFolder) {
        QVERIFY(files.setWatchFolder(watched.path()).ok());
        QFile file(watched.filePath(QStringLiteral("план.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pdf), pdf.size());
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        file.close();
        // The first look at the file: the work is the second, which takes it.
        QCOMPARE(AttachmentService(*company.db, access::System).scanWatchFolder(look).waiting.size(), 1);
    }

    int written = 0;
    const auto write = [&] {
        return files.saveCategory({QStringLiteral("К%1").arg(++written), QStringLiteral("Договори"), 10, {}}, true);
    };
    const auto run = [&](const Database &db) -> Outcome {
        if (Work(work) == Work::ScanFolder) {
            const AttachmentService::FolderScan scan =
                AttachmentService(db, access::System).scanWatchFolder(look.addMSecs(AttachmentService::StillMs));
            return {scan.ok() && scan.taken == 1, scan.error + scan.reasons.join(QLatin1Char(';'))};
        }
        const OpResult r = AttachmentService(db, User).add(QStringLiteral("план.pdf"), pdf, {}, 0, older, {});
        return {r.ok(), r.error};
    };
    Outcome outcome;
    const QStringList refusals = writesBeside(company.path(), *company.db, run, write, &outcome);
    QCOMPARE(refusals, QStringList());
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QVERIFY(written >= 2);
    QCOMPARE(company.db->scalar(QStringLiteral("SELECT COUNT(*) FROM retention_categories WHERE code LIKE 'К%'"))
                 .toInt(),
             written);
    const QList<Attachment> inbox = files.list(QStringLiteral("inbox"), 0);
    QCOMPARE(inbox.size(), 1);
    QCOMPARE(inbox.first().size, pdf.size());
    QCOMPARE(inbox.first().version, older > 0 ? 2 : 1);
    QCOMPARE(files.list({}, 0, QStringLiteral("heavy")).size(), 1);
}

QTEST_GUILESS_MAIN(TestAttachmentBeside)

#include "tst_attachmentbeside.moc"
