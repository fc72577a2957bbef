/*
 * Drives the commands that read or write files, and the forms for archives and personal data,
 * against a temporary company. A test writes an input file, hands its URL to Forms, and then
 * checks the last toast, the database and, after a refusal, that a snapshot taken before still
 * matches. Some commands answer at once; imports, attaching and sealed archives go on after the
 * call returns, so helpers wait for their closing signal or toast. Named pipes hold a worker still
 * while a test looks at the window's state, and whatever is written to the pipe lets it go on.
 */
#include "ui/forms/formfixture.h"

#include "core/access.h"
#include "core/tempfiles.h"
#include "core/xlsxwriter.h"
#include "services/attachments.h"
#include "services/attachmentstore.h"
#include "services/companyfiles.h"
#include "ui/documentactions.h"
#include "services/gdpr.h"
#include "services/legalparams.h"
#include "services/logo.h"
#include "services/openings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace tuvel;
using tuvel::test::FormCompany;

namespace {

// A file in a folder whose name has spaces and Cyrillic letters; its "file:" URL is returned.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // mkpath succeeds when the folder is already there, so a test can write many files one after
    // another. A name used again replaces the earlier content.
    QDir(dir.path()).mkpath(QStringLiteral("избрани файлове"));
    const QString path = dir.filePath(QStringLiteral("избрани файлове/") + name);
    QFile f(path);
    // A short write counts as a failure too, because write returns the number of bytes taken.
    // QVERIFY returns without a value and does not fit a function that returns a string, so a
    // broken set-up ends the whole run here.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
    return QUrl::fromLocalFile(path).toString();
}

// Text of the latest toast, which is argument 0 of the recorded signal. With no toast so far it is
// an empty string, so a comparison fails with readable texts instead of last() being called on an
// empty list.
QString lastToast(const FormCompany &c)
{
    return c.toasts.isEmpty() ? QString() : c.toasts.last().at(0).toString();
}

// Argument 1 of the toast signal tells an error from a plain message. No toast at all gives false,
// so a test that expects an error also proves that something was shown.
bool lastToastIsError(const FormCompany &c)
{
    return !c.toasts.isEmpty() && c.toasts.last().at(1).toBool();
}

// The import started and its end waited for; whether the data were saved.
bool imported(FormCompany &c, const QString &kind, const QString &url)
{
    // The spy has to exist before the import starts, or an end signalled early would go
    // unrecorded.
    QSignalSpy done(&c.forms, &Forms::dataImported);
    // A refused start sends no end to wait for, so the helper returns at once. False therefore
    // covers both an import that did not start and one that ended without saving; the tests tell
    // them apart by the toast.
    if (!c.forms.importData(kind, url))
        return false;
    // wait() runs the event loop and succeeds for a signal that arrives while it runs. That fits
    // because importData returns before the work is done. Thirty seconds is the ceiling, not a
    // delay.
    if (!done.wait(30000))
        qFatal("The import did not end");
    return done.last().at(0).toBool();
}


// Starts attachVersion and waits for filesAttached, whose argument is the number of files taken.
// One version is one file, so exactly 1 means success, while a refused start or a count of 0 gives
// false.
bool attachedVersion(FormCompany &c, const QString &url, qint64 attachmentId)
{
    // As in imported(), the spy comes before the call so that the end cannot slip past it.
    QSignalSpy done(&c.forms, &Forms::filesAttached);
    if (!c.forms.attachVersion(QUrl(url), attachmentId))
        return false;
    if (!done.wait(30000))
        qFatal("The attaching did not end");
    return done.last().at(0).toInt() == 1;
}

// A named pipe in the folder: a worker reading it waits until the test writes it.
QString pipeAt(const QTemporaryDir &dir, const QString &name)
{
    const QString pipe = dir.filePath(name);
    // Opening a pipe for reading blocks until somebody opens it for writing, and that is what
    // holds the worker. mkfifo fails on a path that exists, so a test with two pipes gives them
    // different names. The name is passed in the encoding of the file system because this is a
    // plain system call.
    if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
        qFatal("Cannot make the pipe %s", qPrintable(pipe));
    return pipe;
}

// Opening for writing waits in turn until the worker has the pipe open for reading, so the call
// must come after the command that reads it has been started. The writer closes when the function
// returns, and that gives the worker its end of file.
bool fillPipe(const QString &pipe, const QByteArray &bytes)
{
    QFile writer(pipe);
    return writer.open(QIODevice::WriteOnly) && writer.write(bytes) == bytes.size();
}

// A file that is missing or cannot be read gives the same empty array as an empty one. Comparing
// with bytes known not to be empty therefore also proves that the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test builds a FormCompany of its own and needs nothing from another test, so they can be
// run one by one. Two of them take their cases from a _data slot, which Qt Test calls first and
// then runs the test once for each row.
class TestFormsFiles : public QObject {
    Q_OBJECT

private slots:
    void backups();
    void chartImport();
    void openingImport();
    void legalParameters();
    void sealedArchives();
    void sealedRefusedInTheForm_data();
    void sealedRefusedInTheForm();
    void personalData();
    void erasureBesideAReader();
    void logo();
    void exchangeImport();
    void importBesideWindow();
    void entriesAndFilesBesideWindow();
    void tableImports();
    void journalImport();
    void filesOverTheirLimit_data();
    void filesOverTheirLimit();
    void attachments();
};

// Covers the suggested name, a backup to a path with spaces and Cyrillic letters, and a target
// that cannot be written. The copy is verified as a company file by itself, and the backup is
// looked up in the audit log of the company it was made from.
void TestFormsFiles::backups()
{
    FormCompany c;
    const QString suggested = c.forms.suggestedBackupUrl();
    QVERIFY(suggested.startsWith(QLatin1String("file:")));
    QVERIFY(QUrl(suggested).toLocalFile().endsWith(
        QStringLiteral("-архив-%1.orx").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    // The company file's own extension has to go before the suffix is added; a name such as
    // "фирма.orx-архив-2026-01-31.orx" would pass the check above and is caught here.
    QVERIFY(!QUrl(suggested).fileName().contains(QLatin1String(".orx-")));

    QTemporaryDir out;
    QDir(out.path()).mkpath(QStringLiteral("архиви 2026"));
    const QString target = out.filePath(QStringLiteral("архиви 2026/копие на фирмата.orx"));
    QVERIFY(c.forms.backupTo(QUrl::fromLocalFile(target).toString()));
    QCOMPARE(lastToast(c), QStringLiteral("Архивът е записан: ") + QDir::toNativeSeparators(target));
    QVERIFY(CompanyRegistry::verifyBackup(target).ok());
    // The newest row by id has to be the backup's, so the backup must be logged last, with the
    // same path the toast shows.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Архив на данните: ") + QDir::toNativeSeparators(target));

    // A target that cannot be written (a folder of that name): an error toast, and the company file stays as it was.
    const QString before = test::snapshot(c.db());
    QVERIFY(!c.forms.backupTo(QUrl::fromLocalFile(out.filePath(QStringLiteral("архиви 2026"))).toString()));
    QVERIFY(lastToastIsError(c));
    QCOMPARE(test::snapshot(c.db()), before);
}

// Refusals come first and are compared with one snapshot, then a workbook is imported, then two
// files with nothing to read. The order matters: the successful import changes the company, so the
// snapshot would no longer match after it.
void TestFormsFiles::chartImport()
{
    FormCompany c;
    const QString before = test::snapshot(c.db());
    // Three bad rows show how the toast sums up errors: the heading is row 1, so the first bad row
    // is row 2, named in full, and the other two become "и още 2".
    const QString bad = writeFile(c.dir, QStringLiteral("сметкоплан грешен.csv"),
                                  QStringLiteral("сметка;наименование;вид;аналитичност\n"
                                                 "6091;Други;непознат;\n6092;Други 2;непознат;\n6093;Други 3;непознат;\n")
                                      .toUtf8());
    QVERIFY(!c.forms.importChart(bad));
    QVERIFY(lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Ред 2: непознат вид „непознат“. и още 2. Нищо не е записано."));
    QCOMPARE(test::snapshot(c.db()), before);

    // UTF-8 but for one byte of Windows-1251 ("№") on line 3: read whole as Windows-1251 every name would come out
    // garbled, so the file is refused.
    const QString stray = writeFile(c.dir, QStringLiteral("сметкоплан смесен.csv"),
                                    "сметка;наименование;вид;аналитичност\n401;Доставчици;passive;\n"
                                    "411;Клиенти \xB9 1;active;\n");
    QVERIFY(!c.forms.importChart(stray));
    QVERIFY(lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът не е текст в UTF-8: на ред 3 има байт, който не е част от знак в "
                                          "UTF-8. Запишете таблицата като CSV (UTF-8) и опитайте отново."));
    QCOMPARE(test::snapshot(c.db()), before);

    // A workbook: a semicolon in a cell stays in it.
    XlsxWriter book;
    // The kinds are given once in Bulgarian and once as the stored English word; both have to be
    // understood, since either would otherwise be refused as unknown, as in the first file.
    book.rows = {{{QStringLiteral("сметка")}, {QStringLiteral("наименование")}, {QStringLiteral("вид")}, {QStringLiteral("аналитичност")}},
                 {{QStringLiteral("6091")}, {QStringLiteral("Разходи; други")}, {QStringLiteral("Разходна")}, {QString()}},
                 {{QStringLiteral("101")}, {QStringLiteral("Основен капитал")}, {QStringLiteral("passive")}, {QString()}}};
    const QString url = writeFile(c.dir, QStringLiteral("сметкоплан нов.xlsx"), book.toBytes());
    QVERIFY(c.forms.importChart(url));
    // Two rows but one addition: 6091 is new, while 101 is already in the chart and the row
    // changes nothing in it, so it counts neither as added nor as changed.
    QCOMPARE(lastToast(c), QStringLiteral("Сметкоплан: добавени 1, променени 0 сметки."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '6091'")).toString(),
             QStringLiteral("Разходи; други"));

    // A writer with no rows still gives a workbook that opens, so the reason told is the empty
    // sheet and not an unreadable file.
    const QString empty = writeFile(c.dir, QStringLiteral("празен.xlsx"), XlsxWriter{}.toBytes());
    QVERIFY(!c.forms.importChart(empty));
    QCOMPARE(lastToast(c), QStringLiteral("Първият лист на работната книга е празен."));
    // The path is never written, so this is the case of a file that vanished after it was chosen.
    QVERIFY(!c.forms.importChart(QUrl::fromLocalFile(c.dir.filePath(QStringLiteral("няма.csv"))).toString()));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът не може да бъде прочетен."));
}

// Opening balances given in leva are converted while they are read. 195,58 divided by the fixed
// rate 1.95583 is 99.998, which rounds to 100.00, or 10000 cents, on both sides.
void TestFormsFiles::openingImport()
{
    FormCompany c;
    const int year = c.app.periodStart().year();
    const QString url = writeFile(c.dir, QStringLiteral("начални салда.csv"),
                                  QStringLiteral("сметка;контрагент;дебит;кредит\n501;;195,58;\n101;;;195,58\n").toUtf8());
    // The second argument says that the amounts are in leva. Both rows are converted alike, so the
    // debit of 501 and the credit of 101 stay equal.
    QVERIFY(c.forms.importOpeningBalances(url, true));
    QCOMPARE(lastToast(c), QStringLiteral("Импортирани са 2 реда начални салда, преизчислени от лева."));
    const QList<OpeningBalance> rows = OpeningBalanceService{c.db(), QString()}.balances(year);
    QCOMPARE(rows.size(), 2);
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the macro's argument in two.
    QCOMPARE((OpeningBalanceService{c.db(), QString()}.difference(year).cents), 0);
    // The sign depends on whether the debit or the credit row comes first in the list, and the
    // test does not fix that order, so the size alone is compared.
    QCOMPARE(std::abs(rows.first().amount.cents), 10000);
}

// First one value entered by hand, then whole packages: the bundled one, a newer one built from
// it, and one that is no package. Preview counts what would change without changing it, and apply
// does the change, so the same package previews as 0 afterwards.
void TestFormsFiles::legalParameters()
{
    FormCompany c;
    const QVariantMap key = c.field(QStringLiteral("legal:new"), QStringLiteral("key"));
    QVERIFY(!key.value(QStringLiteral("options")).toList().isEmpty());
    // For a new value the form preselects the first parameter in the list, so the field is not
    // left empty.
    QCOMPARE(key.value(QStringLiteral("value")).toString(),
             key.value(QStringLiteral("options")).toList().first().toMap().value(QStringLiteral("value")).toString());

    const QString param = QStringLiteral("interest.late_rate");
    // The date is typed without leading zeros and the number with a point; both are accepted
    // below.
    const QVariantMap values = c.filled(QStringLiteral("legal:") + param,
                                        {{QStringLiteral("from"), QStringLiteral("1.7.2030")}, {QStringLiteral("value"), QStringLiteral("12.5")},
                                         {QStringLiteral("note"), QStringLiteral("ръчно")}});
    // A copy that differs in the date alone, so the refusal can come from nothing else. The date
    // 2030-07-01 is the same day as the good one; it is the ISO way of writing it that the form
    // does not take.
    QVariantMap badDate = values;
    badDate[QStringLiteral("from")] = QStringLiteral("2030-07-01");
    const QVariantMap refused = c.submit(QStringLiteral("legal:") + param, badDate);
    QCOMPARE(refused.value(QStringLiteral("ok")).toBool(), false);
    // "go" names the page to open next. It must be absent on a refusal, as the user still has to
    // correct the form.
    QVERIFY(!refused.contains(QStringLiteral("go")));
    const QVariantMap r = c.accepted(QStringLiteral("legal:") + param, values, QStringLiteral("Стойността е записана."));
    QCOMPARE(r.value(QStringLiteral("go")).toString(), QStringLiteral("file.lp:") + param);
    // The value is asked for on the very day it starts, so the starting day counts as covered. An
    // absent value becomes an empty string and fails the comparison instead of being read.
    QCOMPARE(legal::value(c.db(), param, QDate(2030, 7, 1)).value_or(QString()), QStringLiteral("12.5"));

    // The package that comes with the program is already in a new company: nothing pending.
    const QString url = writeFile(c.dir, QStringLiteral("пакет параметри.json"), LegalParamService::bundledPackage());
    // The bundled package is written out as it is and read back through the same path as a file
    // the user chooses.
    QVariantMap preview = c.forms.previewLegalPackage(url);
    QCOMPARE(preview.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(preview.value(QStringLiteral("title")).toString(), QStringLiteral("Пакет със законови параметри"));
    QCOMPARE(preview.value(QStringLiteral("pending")).toInt(), 0);

    // A newer package with one changed value previews and applies it.
    QJsonObject package = QJsonDocument::fromJson(LegalParamService::bundledPackage()).object();
    package[QStringLiteral("version")] = QStringLiteral("2031.01.01");
    package[QStringLiteral("issued_on")] = QStringLiteral("2031-01-01");
    // toArray() gives a copy, so the changed array has to be put back into the package below, or
    // the file would hold the old list.
    QJsonArray params = package.value(QStringLiteral("params")).toArray();
    // A copy of the first parameter with a new starting date is appended and the original stays in
    // its place. The new date is the sole difference in the values, which is why exactly 1 is
    // pending.
    QJsonObject row = params.first().toObject();
    row[QStringLiteral("valid_from")] = QStringLiteral("2031-01-01");
    params.append(row);
    package[QStringLiteral("params")] = params;
    const QString newer = writeFile(c.dir, QStringLiteral("пакет 2031.json"), QJsonDocument(package).toJson());
    preview = c.forms.previewLegalPackage(newer);
    QCOMPARE(preview.value(QStringLiteral("pending")).toInt(), 1);
    // The ISO date of the package is shown as 01.01.2031, and the singular "1 стойност" has to
    // agree with the count.
    QVERIFY(preview.value(QStringLiteral("text")).toString().startsWith(
        QStringLiteral("Пакет 2031.01.01 от 01.01.2031: 1 стойност ще бъде добавена или заменена")));
    QVERIFY(c.forms.applyLegalPackage(newer));
    QCOMPARE(lastToast(c), QStringLiteral("Приложена е 1 стойност от пакета."));
    // Applying leaves nothing pending, so the same file can be chosen again without harm.
    QCOMPARE(c.forms.previewLegalPackage(newer).value(QStringLiteral("pending")).toInt(), 0);

    // Valid JSON, but an object without the package's contents. Preview has to answer with ok
    // false, and apply has to refuse it by itself, since nothing makes the user preview first.
    const QString broken = writeFile(c.dir, QStringLiteral("счупен.json"), "{}");
    QCOMPARE(c.forms.previewLegalPackage(broken).value(QStringLiteral("ok")).toBool(), false);
    const QString before = test::snapshot(c.db());
    QVERIFY(!c.forms.applyLegalPackage(broken));
    QCOMPARE(test::snapshot(c.db()), before);
}

// Seals the company into an encrypted archive, opens that archive as a new company file, and
// repeats both in ways that must be refused. Every step uses the archive made by the first one, so
// the order of the parts cannot be changed.
void TestFormsFiles::sealedArchives()
{
    FormCompany c;
    QTemporaryDir out;
    QDir(out.path()).mkpath(QStringLiteral("шифровани архиви"));
    const QString folder = out.filePath(QStringLiteral("шифровани архиви"));
    // The folder travels in the key as a file URL after the colon, and the form shows it as a
    // plain path.
    const QString key = QStringLiteral("encbackup:") + QUrl::fromLocalFile(folder).toString();
    QCOMPARE(c.field(key, QStringLiteral("folder")).value(QStringLiteral("value")).toString(), QDir::toNativeSeparators(folder));
    // "0" stands for no folder chosen, and the user's documents folder is offered instead.
    QCOMPARE(c.field(QStringLiteral("encbackup:0"), QStringLiteral("folder")).value(QStringLiteral("value")).toString(),
             QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));

    // The two passwords differ by one space at the end. They are compared as typed; if they were
    // trimmed, the archive would be sealed with something other than what the user entered.
    c.refused(key, c.filled(key, {{QStringLiteral("password"), QStringLiteral("дълга парола ")}, {QStringLiteral("again"), QStringLiteral("дълга парола")}}),
              QStringLiteral("Двете пароли са различни."));

    // Made and opened beside the window, over a connection of its own: the form answers at once with the status
    // bar's line, a second one waits for the first, and the toast tells the outcome when the work ends.
    QThread *sealedOn = nullptr;
    QThread *openedOn = nullptr;
    // The hook is called by whichever thread does the step, which lets the test learn where the
    // work ran. The pointers are read after the closing toast, when the work has ended.
    companyfiles::stepDone = [&](const char *step) {
        if (qstrcmp(step, "copy sealed") == 0)
            sealedOn = QThread::currentThread();
        if (qstrcmp(step, "archive opened") == 0)
            openedOn = QThread::currentThread();
    };
    // The hook is global and its lambda refers to local variables. A failed check returns early
    // from the test, so the reset is tied to leaving the scope; otherwise later work would call
    // into variables that are gone.
    const auto unhook = qScopeGuard([] { companyfiles::stepDone = nullptr; });
    // Submits a form whose work goes on in the background and checks the whole course: an answer
    // at once with the status line, no toast yet, a second submit refused while the first runs,
    // then exactly one new toast and an empty status line.
    const auto beside = [&](const QString &formKey, const QVariantMap &values, const QString &line) {
        const qsizetype shown = c.toasts.size();
        const QVariantMap started = c.submit(formKey, values);
        QCOMPARE(started.value(QStringLiteral("error")).toString(), QString());
        QCOMPARE(started.value(QStringLiteral("message")).toString(), line);
        QCOMPARE(c.app.jobText(), line);
        QCOMPARE(c.toasts.size(), shown);
        // The same values are sent again while the first work is still going. They are good, so
        // the work in progress is the one reason to refuse them.
        QCOMPARE(c.submit(formKey, values).value(QStringLiteral("error")).toString(),
                 QStringLiteral("Шифрован архив още се създава или отваря. Изчакайте го."));
        // Keeps running the event loop until the toast arrives, for up to a minute. The toast
        // comes through the interface thread, so a plain sleep would hold it back.
        QTRY_COMPARE_WITH_TIMEOUT(c.toasts.size(), shown + 1, 60000);
        QCOMPARE(c.app.jobText(), QString());
    };
    const QVariantMap sealing = c.filled(key, {{QStringLiteral("password"), QStringLiteral("дълга парола")},
                                               {QStringLiteral("again"), QStringLiteral("дълга парола")}});
    beside(key, sealing, QStringLiteral("Създаване на шифрован архив…"));
    // A failed QCOMPARE inside the lambda returns from the lambda alone. Without this check the
    // test would go on with an archive that may not exist.
    if (QTest::currentTestFailed())
        return;
    // A null pointer would mean the step was never reported, so both parts are needed: it ran, and
    // it ran outside the interface thread.
    QVERIFY(sealedOn && sealedOn != c.app.thread());
    // The program makes up the archive's name, so it is found by its extension. There must be one
    // file and no half-written leftover with the same extension.
    const QStringList archives = QDir(folder).entryList({QStringLiteral("*.orx-enc")});
    QCOMPARE(archives.size(), 1);
    const QString archive = QDir(folder).filePath(archives.first());
    QCOMPARE(lastToast(c), QStringLiteral("Шифрованият архив е записан: ") + QDir::toNativeSeparators(archive));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Създаден шифрован архив: ") + archives.first());

    // Opened back as a new company file, under a name made safe.
    const QString open = QStringLiteral("decbackup:") + QUrl::fromLocalFile(archive).toString();
    QCOMPARE(c.field(open, QStringLiteral("file")).value(QStringLiteral("value")).toString(), QDir::toNativeSeparators(archive));
    // The suggested name is taken from the archive's own file name: what comes before the time
    // stamp, followed by "(от архив)".
    QCOMPARE(c.field(open, QStringLiteral("name")).value(QStringLiteral("value")).toString(), QStringLiteral("Тест ООД (от архив)"));
    // A second archive of the same minute carries a number after its stamp.
    const QString second = QStringLiteral("decbackup:") + QUrl::fromLocalFile(folder + QStringLiteral("/Тест ООД-20260101-1200-2.orx-enc")).toString();
    QCOMPARE(c.field(second, QStringLiteral("name")).value(QStringLiteral("value")).toString(), QStringLiteral("Тест ООД (от архив)"));
    // A name of spaces counts as empty, so it cannot become a file called just ".orx".
    c.refused(open, c.filled(open, {{QStringLiteral("name"), QStringLiteral("   ")}}), QStringLiteral("Въведете име за новия фирмен файл."));
    c.refused(open, c.filled(open, {{QStringLiteral("file"), QString()}}), QStringLiteral("Изберете файла на архива."));
    // Whether the password fits is learnt by trying to open the archive, so the answer is taken
    // through submitBeside and not as a refusal given at once. The message cannot tell a wrong
    // password from a damaged file.
    QCOMPARE(c.submitBeside(open, c.filled(open, {{QStringLiteral("password"), QStringLiteral("друга парола")}}))
                 .value(QStringLiteral("error"))
                 .toString(),
             QStringLiteral("Паролата е грешна или файлът е повреден."));
    // The name holds a colon and a slash, and a slash would point into another folder. Each of
    // them becomes a hyphen: "Копие: 1/2" is stored as "Копие- 1-2", and the toast shows the
    // changed name so that the user can find it.
    const QVariantMap opening = c.filled(open, {{QStringLiteral("password"), QStringLiteral("дълга парола")},
                                                {QStringLiteral("name"), QStringLiteral("Копие: 1/2")}});
    beside(open, opening, QStringLiteral("Отваряне на шифрован архив…"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(openedOn && openedOn != c.app.thread());
    QCOMPARE(lastToast(c), QStringLiteral("Архивът е записан като „Копие- 1-2“. Отворете фирмата от „Файл › Фирми“."));
    const QString opened = c.dir.filePath(QStringLiteral("Копие- 1-2.orx"));
    QVERIFY(QFile::exists(opened));
    // The opened copy has to be a sound company file, not merely a file of the right name.
    QVERIFY(CompanyRegistry::verifyBackup(opened).ok());
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Отворен шифрован архив като фирмен файл: Копие- 1-2.orx"));
    // The same name again is refused and the file already there stays as it was.
    const QByteArray kept = fileBytes(opened);
    c.refused(open, opening, QStringLiteral("Вече има файл „%1“.").arg(QDir::toNativeSeparators(opened)));
    QCOMPARE(c.app.jobText(), QString());
    QCOMPARE(fileBytes(opened), kept);

    // Made while another work's line shows, the archive leaves that line as it was.
    const quint64 other = c.app.claimJobLine(QStringLiteral("Архивиране на фирмата…"));
    QVERIFY(other != 0);
    QCOMPARE(c.submitBeside(key, sealing).value(QStringLiteral("error")).toString(), QString());
    // The second archive of the same company in the same folder gets its own name, even when both
    // fall in one minute, so the first is not overwritten.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.orx-enc")}).size(), 2);
    QCOMPARE(c.app.jobText(), QStringLiteral("Архивиране на фирмата…"));
    c.app.releaseJobLine(other);
}

// Four cases, each wrong in one respect: the other values in the row are good, so the expected
// message can have one cause.
void TestFormsFiles::sealedRefusedInTheForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QVariantMap>("values"); // a path's "%1" is the test's folder
    QTest::addColumn<QString>("error");      // "%1" as in the values, in the system's separators
    const QString password = QStringLiteral("дълга парола");
    // "седем 7" has 5 letters, a space and a digit, 7 characters in all, though 12 bytes in UTF-8.
    // The refusal therefore shows that characters are counted and not bytes. Both entries are the
    // same, so they do not trip the check for different passwords.
    QTest::newRow("password under 8 signs")
        << "encbackup"
        << QVariantMap{{"folder", "%1"}, {"password", "седем 7"}, {"again", "седем 7"}}
        << "Паролата за архива е поне 8 знака.";
    QTest::newRow("folder missing") << "encbackup"
                                    << QVariantMap{{"folder", "%1/няма"}, {"password", password}, {"again", password}}
                                    << "Папката „%1/няма“ не съществува.";
    // The name is free here, so what is missing is the archive itself, and the message names its
    // path.
    QTest::newRow("archive missing") << "decbackup"
                                     << QVariantMap{{"file", "%1/няма.orx-enc"}, {"password", password}, {"name", "Нова"}}
                                     << "Файлът „%1/няма.orx-enc“ не може да бъде прочетен.";
    // The archive exists but its content is no real archive. Getting the message about the name
    // shows that the target is checked before the archive is opened.
    QTest::newRow("company file of that name") << "decbackup"
                                               << QVariantMap{{"file", "%1/архив.orx-enc"}, {"password", password},
                                                              {"name", "заета"}}
                                               << "Вече има файл „%1/заета.orx“.";
}

// What can be refused before the long work starts is answered in the form, which stays open with what the user
// typed: no toast, no line in the status bar, nothing written.
void TestFormsFiles::sealedRefusedInTheForm()
{
    QFETCH(QString, form);
    QFETCH(QVariantMap, values);
    QFETCH(QString, error);
    FormCompany c;
    const QString folder = c.dir.path();
    // Each value becomes a string with the test's folder put in place of "%1". A value without the
    // mark, such as a password, keeps its text.
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() = it.value().toString().arg(folder);
    // Something where the archive is looked for, and a file where the new company would go.
    QFile archive(c.dir.filePath(QStringLiteral("архив.orx-enc")));
    // "sealed" is 6 bytes, so the check also catches a short write. The content does not matter,
    // because these cases are refused before it is read.
    QVERIFY(archive.open(QIODevice::WriteOnly) && archive.write("sealed") == 6);
    archive.close();
    QFile taken(c.dir.filePath(QStringLiteral("заета.orx")));
    QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("company") == 7);
    taken.close();
    // The key is the bare form name with no argument; folder and file come from the submitted
    // values alone.
    c.refused(form, values, QDir::toNativeSeparators(error.arg(folder)));
    QCOMPARE(c.app.jobText(), QString());
    // The list has to hold the planted file and nothing else, so no archive was begun beside it.
    QVERIFY(QDir(folder).entryList({QStringLiteral("*.orx-enc")}) == QStringList{QStringLiteral("архив.orx-enc")});
    // The planted company file still has its 7 bytes, so the clash did not cost the user the
    // existing file.
    QCOMPARE(fileBytes(taken.fileName()), QByteArray("company"));
}

// Goes through the parts in the order a user needs them: the retention term, the register of
// processing activities, and last the erasure, which is not offered until a term is set.
void TestFormsFiles::personalData()
{
    FormCompany c;
    QCOMPARE(c.forms.form(QStringLiteral("gdprerase:0")).value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("първо задайте срока за пазене на лични данни: без него нищо не се заличава."));
    QCOMPARE(c.field(QStringLiteral("gdprkeep:0"), QStringLiteral("years")).value(QStringLiteral("value")).toString(), QString());
    c.refused(QStringLiteral("gdprkeep:0"), {{QStringLiteral("years"), QStringLiteral("10 години")}}, QStringLiteral("Срокът е цяло число години."));
    // Zero is a whole number, so it passes the check above and has to be refused by a separate
    // one; a term of no years would let everybody be erased at once.
    QCOMPARE(c.submit(QStringLiteral("gdprkeep:0"), {{QStringLiteral("years"), QStringLiteral("0")}}).value(QStringLiteral("ok")).toBool(), false);
    c.accepted(QStringLiteral("gdprkeep:0"), {{QStringLiteral("years"), QStringLiteral("10")}}, QStringLiteral("Срокът за пазене е 10 години."));
    // Parentheses again because of the comma inside the braces.
    QCOMPARE((GdprService{c.db(), QString()}.keepYears()), 10);

    // A new company may already have activities in its register, so the test counts from what it
    // finds instead of assuming an empty list.
    const qsizetype seeded = GdprService{c.db(), QString()}.activities().size();
    c.refused(QStringLiteral("gdprreg:new"), c.filled(QStringLiteral("gdprreg:new")), QStringLiteral("Въведете дейността по обработване."));
    // "abc" is no record id, and the form then adds a record instead of changing one: the count
    // below grows by one.
    c.accepted(QStringLiteral("gdprreg:abc"), c.filled(QStringLiteral("gdprreg:new"), {{QStringLiteral("activity"), QStringLiteral("Заплати")},
                                                                                        {QStringLiteral("basis"), QStringLiteral("Кодекс на труда")}}),
               QStringLiteral("Дейността е записана в регистъра."));
    const QList<ProcessingActivity> activities = GdprService{c.db(), QString()}.activities();
    QCOMPARE(activities.size(), seeded + 1);
    // The new activity is looked up by its text, since its place in the list is not promised. The
    // check for the end of the list must come before the iterator is used.
    const auto added = std::find_if(activities.cbegin(), activities.cend(),
                                    [](const ProcessingActivity &a) { return a.activity == QStringLiteral("Заплати"); });
    QVERIFY(added != activities.cend());
    QCOMPARE(added->basis, QStringLiteral("Кодекс на труда"));
    const QString key = QStringLiteral("gdprreg:%1").arg(added->id);
    QCOMPARE(c.forms.form(key).value(QStringLiteral("title")).toString(), QStringLiteral("Дейност по обработване"));
    QCOMPARE(c.field(key, QStringLiteral("activity")).value(QStringLiteral("value")).toString(), QStringLiteral("Заплати"));

    // A partner who is a person and whose last document is long past can be erased.
    c.db().exec(QStringLiteral("INSERT INTO partners (name, eik, country, email) VALUES ('Петър Петров', '7501020018', 'BG', 'p@abv.bg')"));
    // The id is needed twice: for the value the form offers and for finding the row after the
    // erasure, when the name can no longer be used.
    const qint64 partner = c.db().scalar(QStringLiteral("SELECT id FROM partners WHERE name = 'Петър Петров'")).toLongLong();
    const QString erase = QStringLiteral("gdprerase:0");
    // The form tells what goes and what stays: the PDF copies the program left in the user's folder go, the backups
    // made before hold her data until one of them is restored.
    const QString told = c.forms.form(erase).value(QStringLiteral("subtitle")).toString();
    QVERIFY(told.contains(QStringLiteral("Изтриват се и PDF копията на документите, подготвени за имейл, и на писмата, "
                                         "които програмата е оставила за лицето в %1;")
                              .arg(QDir::toNativeSeparators(userDocumentsFolder()))));
    QVERIFY(told.endsWith(
        QStringLiteral("Действието не може да бъде върнато: архивите отпреди него още пазят данните на лицето, но при "
                       "възстановяване от такъв архив те се заличават отново.")));
    const QVariantMap person = c.field(erase, QStringLiteral("person"));
    // Persons are told apart by a kind and an id joined with a hyphen, so an id alone is not
    // enough to pick one.
    QCOMPARE(person.value(QStringLiteral("value")).toString(), QStringLiteral("partner-%1").arg(partner));
    // The confirmation starts unticked, so submitting the form as it opens is refused by the next
    // check and erases nobody.
    QCOMPARE(c.field(erase, QStringLiteral("sure")).value(QStringLiteral("value")).toBool(), false);
    c.refused(erase, c.filled(erase), QStringLiteral("Отбележете, че данните на лицето не трябва да се пазят повече."));
    // The confirmation is ticked here, which leaves the missing person as the one reason to
    // refuse.
    c.refused(erase, {{QStringLiteral("person"), QString()}, {QStringLiteral("sure"), true}},
              QStringLiteral("Няма такова лице."));
    // The check of the pages reads the file beside it, and the erasure's log cannot be emptied while it does.
    c.db().damageCheck().waitForFinished();
    c.accepted(erase, c.filled(erase, {{QStringLiteral("sure"), true}}), QStringLiteral("Личните данни на лицето са заличени."));
    // The row stays under the same id and its name is replaced, so records that point to the
    // partner still find one.
    QVERIFY(c.db().scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {partner}).toString().startsWith(
        QStringLiteral("Заличено лице")));
}

// Another connection reads the file while a partner is erased: the erasure stands, but the log keeps her values
// until the reader ends. The form closes as done, the views reload, and the remark shows as a notice, not a failure.
void TestFormsFiles::erasureBesideAReader()
{
    FormCompany c;
    // The term is set straight through the service, since the form for it has its own test.
    // Without a term nobody could be erased.
    QVERIFY((GdprService{c.db(), access::System}.setKeepYears(10).ok()));
    c.db().exec(QStringLiteral("INSERT INTO partners (name, eik, country) VALUES ('Петър Петров', '7501020018', 'BG')"));
    const qint64 partner = c.db().scalar(QStringLiteral("SELECT id FROM partners WHERE name = 'Петър Петров'")).toLongLong();
    // The page check is a reader too. It has to end first, so that the connection opened below is
    // the one thing holding the log.
    c.db().damageCheck().waitForFinished();
    auto reader = Database::openReadOnly(c.path);
    // Declared after the connection so that it is destroyed before it; a query must not outlive
    // the connection it runs on.
    QSqlQuery reading(reader->handle());
    QVERIFY(reading.exec(QStringLiteral("BEGIN")));
    // In SQLite a plain BEGIN takes no lock and fixes no view of the data. The first row read does
    // that, so without this SELECT the reader would not stand in the way.
    QVERIFY(reading.exec(QStringLiteral("SELECT COUNT(*) FROM partners")) && reading.next());
    QSignalSpy reloaded(&c.app, &AppController::documentsChanged);
    QSignalSpy notices(&c.app, &AppController::noticeRequested);

    const QString erase = QStringLiteral("gdprerase:0");
    // Uses submit and not accepted, because the message is a longer remark here and the test wants
    // the raw answer.
    const QVariantMap r = c.submit(erase, c.filled(erase, {{QStringLiteral("sure"), true}}));
    // Checked first: the erasure itself has gone through, whatever is said about the log
    // afterwards.
    QVERIFY(c.db().scalar(QStringLiteral("SELECT anonymised FROM partners WHERE id = ?"), {partner}).toBool());
    QCOMPARE(r.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(r.value(QStringLiteral("error")).toString(), QString());
    const QString remark = r.value(QStringLiteral("message")).toString();
    QVERIFY2(remark.startsWith(QStringLiteral("Личните данни на лицето са заличени, но журналът на файла (WAL) още ги "
                                              "пази")),
             qPrintable(remark));
    // The remark reaches the user once, as a notice with the same text as the answer. The count of
    // toasts has to stay 0, or it would be told twice.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), remark);
    QCOMPARE(c.toasts.size(), 0);
    QVERIFY(!reloaded.isEmpty());
    // The SELECT is still open and has to be let go before its transaction can be ended cleanly.
    reading.finish();
    QVERIFY(reading.exec(QStringLiteral("COMMIT")));
}

// One logo is stored and two are refused; the snapshot in between shows that a refused picture
// leaves the stored one in place.
void TestFormsFiles::logo()
{
    FormCompany c;
    // Eight leading bytes and 100 filler characters, 108 bytes in all. This is no picture that
    // could be drawn, so being accepted shows that the kind is judged by how the data begin.
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(100, 'x');
    QVERIFY(c.forms.importLogo(writeFile(c.dir, QStringLiteral("лого фирма.png"), png)));
    QCOMPARE(lastToast(c), QStringLiteral("Логото е записано и ще се печата на фактурите."));
    // The logo is kept byte for byte, without being scaled or encoded again.
    QCOMPARE(LogoService(c.db(), {}).logo().data, png);

    const QString before = test::snapshot(c.db());
    // The data begin like the accepted logo and go on for 3 MB more, so the size is the one thing
    // wrong with them.
    QVERIFY(!c.forms.importLogo(writeFile(c.dir, QStringLiteral("голямо.png"), png + QByteArray(3 * 1024 * 1024, 'x'))));
    QCOMPARE(lastToast(c), QStringLiteral("Логото е по-голямо от 512 KB. Намалете изображението."));
    // The name ends in .png but the content is text; the extension does not help it through.
    QVERIFY(!c.forms.importLogo(writeFile(c.dir, QStringLiteral("текст.png"), "не е картинка")));
    QCOMPARE(lastToast(c), QStringLiteral("Логото трябва да е PNG или JPEG файл."));
    QCOMPARE(test::snapshot(c.db()), before);
}

// An exchange file read as the file chooser hands it over; a refused one leaves the company file as it was.
void TestFormsFiles::exchangeImport()
{
    FormCompany c;
    const QString url = writeFile(c.dir, QStringLiteral("документ.pdf"), "%PDF-1.4");
    // The same PDF is given to the journal import first, which takes nothing from it and returns 0
    // for the document.
    QCOMPARE(c.importedEntries(url, false), 0);
    // Both the raw bytes and the readable snapshot are taken. The bytes are the stricter of the
    // two: they would show a write that leaves the data equal.
    const QByteArray before = test::bytesOf(c.path);
    const QString snapshot = test::snapshot(c.db());
    QVERIFY(!imported(c, QStringLiteral("exchange"), url));
    QVERIFY(lastToastIsError(c));
    QVERIFY2(lastToast(c).startsWith(QStringLiteral("Файлът не е JSON: ")), qPrintable(lastToast(c)));
    QVERIFY(lastToast(c).endsWith(QStringLiteral(" Нищо не е записано.")));
    // The version is checked before the contents: the file has no documents at all, yet the
    // message is about the format's version.
    QVERIFY(!imported(c, QStringLiteral("exchange"),
                                writeFile(c.dir, QStringLiteral("v2.json"), R"({"format": "orx-exchange", "version": 2})")));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът е от по-нова версия на формата (2). Нищо не е записано."));
    // An unknown kind ends in a toast like other failures, so a mistyped command does not pass in
    // silence.
    QVERIFY(!imported(c, QStringLiteral("other"), url));
    QCOMPARE(lastToast(c), QStringLiteral("Непознат вид данни за импорт."));
    QCOMPARE(test::snapshot(c.db()), snapshot);
    QCOMPARE(test::bytesOf(c.path), before);

    // Two days after the start of the period, so the documents fall inside the year the company
    // has open.
    const QString date = c.app.periodStart().addDays(2).toString(Qt::ISODate);
    const QByteArray file = QStringLiteral(R"({"format": "orx-exchange", "version": 1,
        "partners": [{"name": "Изток ЕООД", "eik": "204123454"}],
        "documents": [{"type": "МО", "date": "%1", "basis": "Наем", "partner": "Изток ЕООД", "partner_eik": "204123454",
                       "lines": [{"debit": "602", "credit": "503", "amount": "1200.00", "note": ""}]}]})")
                                .arg(date)
                                .toUtf8();
    // The partner is named both in the list and in the document but is created once. The amount
    // 1200.00 becomes 120000 cents, and the document stays a draft for the user to post.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), file)));
    QVERIFY(!lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 1 контрагент, 0 стоки и услуги и 1 документ като чернови."));
    // The same content again adds nothing: the partner is found by its data and the document is
    // recognised as already taken. This is what makes it harmless to import a file twice.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), file)));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 0 документа като чернови. "
                                          "Вече внесени и пропуснати: 1 документ."));
    // One query joins document, partner and entry, so it also proves that they are linked to one
    // another and not merely present.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT d.status || '|' || p.name || '|' || e.amount_cents FROM documents d "
                                          "JOIN partners p ON p.id = d.partner_id JOIN entries e ON e.document_id = d.id"))
                 .toString(),
             QStringLiteral("draft|Изток ЕООД|120000"));

    // A document the source changed since it was taken, and the source's year close, are named.
    const auto sourced = [&](const char *amount) {
        // Two documents of one source company: order 7, whose amount the caller chooses, and 8,
        // the close of the source's year. The three marks are filled in by one call of arg, with
        // "%2" used in both documents.
        return QStringLiteral(R"({"format": "orx-exchange", "version": 1, "company": {"eik": "131234568"},
            "documents": [{"id": "7", "type": "МО", "date": "%1", "status": "draft", "basis": "Наем",
                           "lines": [{"debit": "602", "credit": "503", "amount": "%2", "note": ""}]},
                          {"id": "8", "type": "ПС", "number": "0000000001", "date": "%3-12-31", "status": "posted",
                           "lines": [{"debit": "503", "credit": "602", "amount": "%2", "note": ""}]}]})")
            .arg(date, QLatin1String(amount), QString::number(c.app.periodStart().year()))
            .toUtf8();
    };
    // The close is left out of the count and named instead, since posting another company's close
    // would close this company's year. The same ending is expected after both imports below.
    const QString closed = QStringLiteral(" Приключването на годината не се внася (приключете годината в тази фирма): "
                                          "ПС 0000000001 от 31.12.%1.")
                               .arg(c.app.periodStart().year());
    // The first time order 7 is new and is added. Its source and id are remembered, and the next
    // import relies on that.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), sourced("1200.00"))));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 1 документ като чернови.")
                               + closed);
    // The same id with 1300.00 in place of 1200.00. The draft here may have been worked on, so it
    // is neither replaced nor doubled, just reported with its date.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), sourced("1300.00"))));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 0 документа като чернови. "
                                          "Променени при източника след внасянето, не са внесени отново: МО от %1.")
                                   .arg(c.app.periodStart().addDays(2).toString(QStringLiteral("dd.MM.yyyy")))
                               + closed);

    // The order taken before what a document stood for was kept is only told apart from its copy here; the close an
    // earlier build took as a draft ПС is named to be deleted or reversed.
    c.db().exec(QStringLiteral("UPDATE exchange_documents SET digest = NULL WHERE source = '131234568' || char(10) || 'id 7'"));
    // Sets up by hand what the text above describes: a draft of type ПС on the last day of the
    // year, and the record that ties it to its source.
    c.db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, status, basis) VALUES ('ПС', "
                               "(SELECT kind FROM doc_types WHERE code = 'ПС'), '%1-12-31', 'draft', 'Приключване')")
                    .arg(c.app.periodStart().year()));
    // last_insert_rowid() is the document inserted by the statement just before on this
    // connection, so no other insert may come between them. The source is the company's number, a
    // line feed and the document's id, the form the UPDATE above looks for too.
    c.db().exec(QStringLiteral("INSERT INTO exchange_documents (document_id, source, source_company, source_date, "
                               "source_label) VALUES (last_insert_rowid(), '131234568' || char(10) || 'id 8', '131234568', "
                               "'%1-12-31', 'ПС 0000000001 от 31.12.%1')")
                    .arg(c.app.periodStart().year()));
    // With the digest gone it is known that the order differs from the copy here, but not which
    // side was changed, so the wording is a different one from the message after the earlier
    // import.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), sourced("1300.00"))));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 0 документа като чернови. "
                                          "Различават се от копието тук (при източника или тук), не са внесени отново: "
                                          "МО от %1. Внесено по-рано приключване на годината на другата фирма (изтрийте "
                                          "го или го сторнирайте, иначе ще приключи годината на тази фирма): ПС "
                                          "0000000001 от 31.12.%2.")
                               .arg(c.app.periodStart().addDays(2).toString(QStringLiteral("dd.MM.yyyy")))
                               .arg(c.app.periodStart().year()));

    // Another source's year, six orders taken; its file read again without them names them, the first five and how
    // many more, and leaves the first source's order out.
    const QString year = QString::number(c.app.periodStart().year());
    // Builds a file that says which period it covers, with as many orders as asked for. The orders
    // are alike but for their ids, 11 to 16 for six of them, and the ids are what keeps them six
    // separate documents.
    const auto ofYear = [&](int orders) {
        QStringList documents;
        for (int i = 1; i <= orders; ++i)
            documents << QStringLiteral(R"({"id": "%1", "type": "МО", "date": "%2", "status": "draft", "basis": "Наем",
                                            "lines": [{"debit": "602", "credit": "503", "amount": "10.00", "note": ""}]})")
                             .arg(QString::number(10 + i), date);
        return QStringLiteral(R"({"format": "orx-exchange", "version": 1, "company": {"eik": "131111110"},
            "period": {"from": "%1-01-01", "to": "%1-12-31"}, "documents": [%2]})")
            .arg(year, documents.join(u','))
            .toUtf8();
    };
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), ofYear(6))));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 6 документа като чернови."));
    // No documents at all, yet the period still covers the whole year. That is what lets the
    // import conclude that the six taken before are missing at the source.
    QVERIFY(imported(c, QStringLiteral("exchange"), writeFile(c.dir, QStringLiteral("обмен.json"), ofYear(0))));
    const QString order = QStringLiteral("МО от %1").arg(c.app.periodStart().addDays(2).toString(QStringLiteral("dd.MM.yyyy")));
    // Six are missing and five are named, so "още 1" remains. The orders share one date and
    // therefore one label, which is why the same text can simply be repeated five times.
    QCOMPARE(lastToast(c), QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 0 документа като чернови. "
                                          "Внесени преди, а липсват в този файл (сторнирани, изтрити или с друга дата при "
                                          "източника; копията тук не са променени): %1 и още 1.")
                               .arg(QStringList(5, order).join(QStringLiteral(", "))));
}

// The import runs beside the window: the call returns while its file, a pipe, is still unwritten, so the worker
// cannot end before the test writes it; the status bar counts the documents and a second import is refused. Another
// company opened meanwhile is left alone: the documents go into the file the import began in.
void TestFormsFiles::importBesideWindow()
{
    FormCompany c;
    const QString date = c.app.periodStart().addDays(2).toString(Qt::ISODate);
    // Document and file are filled in two steps. The amounts 100.00 and 20.50 make 120.50
    // together, the 12050 cents expected below.
    const QString document = QStringLiteral(R"({"type": "МО", "date": "%1", "basis": "Наем",
                                               "lines": [{"debit": "602", "credit": "503", "amount": "%2"}]})");
    const QByteArray file = QStringLiteral(R"({"format": "orx-exchange", "version": 1, "documents": [%1, %2]})")
                                .arg(document.arg(date, QStringLiteral("100.00")), document.arg(date, QStringLiteral("20.50")))
                                .toUtf8();
    const QString added = QStringLiteral("Добавени: 0 сметки, 0 контрагента, 0 стоки и услуги и 2 документа като чернови.");
    const QString sum = QStringLiteral("SELECT COALESCE(SUM(amount_cents), 0) FROM entries");
    QSignalSpy done(&c.forms, &Forms::dataImported);
    QSignalSpy changed(&c.app, &AppController::documentsChanged);
    QStringList shown;
    // Records each change of the status line in order, so that the whole sequence can be compared
    // at the end and not just the line that happens to show.
    connect(&c.forms, &Forms::importProgressChanged, [&] { shown << c.forms.importProgress(); });

    const QString pipe = pipeAt(c.dir, QStringLiteral("обмен от склада.json"));
    // Returns true although nothing has been read yet. Were the file read on this thread, the call
    // would wait for a writer that comes only later in the same thread, and the test would hang.
    QVERIFY(c.forms.importData(QStringLiteral("exchange"), QUrl::fromLocalFile(pipe).toString()));
    QCOMPARE(c.forms.importProgress(), QStringLiteral("Импорт на данни за обмен от обмен от склада.json…"));
    // Another kind of data and an ordinary, readable file: it is the running import that refuses
    // it, not anything about the file.
    QVERIFY(!c.forms.importData(QStringLiteral("partners"), writeFile(c.dir, QStringLiteral("к.csv"), "name\nЮг АД\n")));
    QVERIFY(lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Импорт на данни още тече. Изчакайте го."));
    // Gives an end signalled too early the chance to be delivered, so that the two checks after it
    // mean something.
    QCoreApplication::processEvents();
    QVERIFY(done.isEmpty());
    QCOMPARE(changed.size(), 0);

    QVERIFY(fillPipe(pipe, file));
    QVERIFY(done.wait(30000));
    QCOMPARE(done.last().at(0).toBool(), true);
    // The full course: reading, 0 of 2, 2 of 2, and an empty line at the end. The last one
    // matters, since a line left behind would look like work still going on.
    QCOMPARE(shown, (QStringList{QStringLiteral("Импорт на данни за обмен от обмен от склада.json…"),
                                 QStringLiteral("Импорт на данни за обмен: 0 от 2 документа…"),
                                 QStringLiteral("Импорт на данни за обмен: 2 от 2 документа…"), QString()}));
    QCOMPARE(lastToast(c), added);
    QVERIFY(changed.size() > 0);
    QCOMPARE(c.db().scalar(sum).toLongLong(), 12050);

    QString other;
    CompanyInfo info;
    info.name = QStringLiteral("Друга ООД");
    info.eik = QStringLiteral("131234568");
    info.representative = QStringLiteral("Иван Петров");
    // A second company file in the same folder; create() gives its path back through the last
    // argument.
    QVERIFY(CompanyRegistry(c.dir.path()).create(info, QDate::currentDate().year(), info.representative, &other).ok());
    const QString second = pipeAt(c.dir, QStringLiteral("още.json"));
    QVERIFY(c.forms.importData(QStringLiteral("exchange"), QUrl::fromLocalFile(second).toString()));
    // The company is changed while the worker still waits for its pipe, so the import has started
    // for one file and ends when another is open.
    QVERIFY(c.app.openCompany(other, false));
    // Opening a company may itself make the views reload, so the count starts again after it. What
    // comes later can be due to the import alone.
    changed.clear();
    // Other documents of the same amounts: the same file again would add none.
    QVERIFY(fillPipe(second, QByteArray(file).replace("Наем", "Ток")));
    QVERIFY(done.wait(30000));
    // False although the documents were saved: the signal speaks about the company now open, where
    // nothing has changed and nothing needs to be reloaded. The toast still tells the outcome.
    QCOMPARE(done.last().at(0).toBool(), false);
    QCOMPARE(lastToast(c), added);
    QCOMPARE(changed.size(), 0);
    // c.db() is now the second company, which must stay empty.
    QCOMPARE(c.db().scalar(sum).toLongLong(), 0);
    // The first company's file is read over a separate connection, since it is no longer the open
    // one. Two imports of 12050 cents each make 24100.
    QCOMPARE(Database::openReadOnly(c.path)->scalar(sum).toLongLong(), 2 * 12050);
}

// The journal import and the attaching of files run beside the window: each call returns while its first file, a
// pipe, is still unwritten, so the work cannot end before the test writes it. Meanwhile the status bar says what
// is being done, the interface thread runs its events, and no other such work starts (another import, files, a
// statement), whichever command asks.
void TestFormsFiles::entriesAndFilesBesideWindow()
{
    FormCompany c;
    // A second object with commands of its own. It is here to show that the rule of one work at a
    // time holds across objects and not just within Forms.
    DocumentActions actions;
    QStringList shown;
    connect(&c.forms, &Forms::importProgressChanged, [&] { shown << c.forms.importProgress(); });
    QSignalSpy entries(&c.forms, &Forms::entriesImported);
    QSignalSpy attached(&c.forms, &Forms::filesAttached);
    // A timer of zero fires as soon as events are handled, so it shows that the interface thread
    // is not blocked. The events are run before the return, while the variable the timer writes to
    // still exists.
    const auto interfaceRuns = [] {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QCoreApplication::processEvents();
        return ran;
    };
    const QString note = writeFile(c.dir, QStringLiteral("бележка.txt"), "бележка");
    const QString date = c.app.periodStart().addDays(4).toString(QStringLiteral("dd.MM.yyyy"));

    const QString journal = pipeAt(c.dir, QStringLiteral("журнал.csv"));
    QVERIFY(c.forms.importEntries(QUrl::fromLocalFile(journal).toString(), false));
    QCOMPARE(c.forms.importProgress(), QStringLiteral("Импорт на статии от журнал.csv…"));
    // The toast names the work that is running and not the one that was asked for, which tells the
    // user what to wait for.
    QVERIFY(!c.forms.attachFiles({QUrl(note)}, QStringLiteral("inbox")));
    QCOMPARE(lastToast(c), QStringLiteral("Импорт на статии още тече. Изчакайте го."));
    QVERIFY(lastToastIsError(c));
    // Cleared so that the three refusals below can be counted: each command has to give its own
    // toast, and none may stay silent.
    c.toasts.clear();
    QVERIFY(!c.forms.importEntries(note, false));
    QVERIFY(!c.forms.importData(QStringLiteral("partners"), note));
    QVERIFY(!actions.importStatement(QUrl(note)));
    QCOMPARE(c.toasts.size(), 3);
    QCOMPARE(lastToast(c), QStringLiteral("Импорт на статии още тече. Изчакайте го."));
    QVERIFY(interfaceRuns());
    // A restore would swap the file under the import: it is refused naming it.
    QVERIFY(!c.app.restoreBackup(CompanyRegistry(c.dir.path()).backupsFolder() + QStringLiteral("/x-20260101-120000.orx")));
    QCOMPARE(lastToast(c), QStringLiteral("Докато тече „Импорт на статии от журнал.csv“, фирмата не може да бъде "
                                          "възстановена. Опитайте отново, когато приключи."));
    QVERIFY(!c.app.restoring());
    QVERIFY(entries.isEmpty());
    // Two lines with the same date, kind and number make one document with two entries: 1200,00
    // and 300 add up to 1500.00, or 150000 cents. There is no heading row, so the first line is
    // already data.
    QVERIFY(fillPipe(journal, (date + QStringLiteral(";МО;1;Наем;602;503;1200,00\n") + date
                               + QStringLiteral(";МО;1;Наем;602;503;300\n")).toUtf8()));
    QVERIFY(entries.wait(30000));
    // The signal carries the id of the imported document, used below to attach files to it; 0
    // would mean that nothing was imported.
    const qint64 first = entries.last().at(0).toLongLong();
    QVERIFY(first > 0);
    QCOMPARE(shown, (QStringList{QStringLiteral("Импорт на статии от журнал.csv…"),
                                 QStringLiteral("Проверка и записване на статиите от журнал.csv…"), QString()}));
    QCOMPARE(lastToast(c), QStringLiteral("Импортиран 1 документ с 2 статии като чернова."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT sum(amount_cents) FROM entries WHERE document_id = ?"), {first})
                 .toLongLong(),
             150000);

    // Cleared so that the list holds the lines of the attaching alone.
    shown.clear();
    const QString scan = pipeAt(c.dir, QStringLiteral("сканиран договор.pdf"));
    // The pipe is first in the list, so the ordinary file behind it has to wait as well and
    // nothing is attached until the test writes the pipe.
    QVERIFY(c.forms.attachFiles({QUrl::fromLocalFile(scan), QUrl(note)}, QStringLiteral("document:%1").arg(first)));
    QCOMPARE(c.forms.importProgress(), QStringLiteral("Прикачване на файл 1 от 2: сканиран договор.pdf…"));
    QVERIFY(!actions.importStatement(QUrl(note)));
    QCOMPARE(lastToast(c), QStringLiteral("Прикачване на файлове още тече. Изчакайте го."));
    QVERIFY(!c.forms.importEntries(note, false));
    QCOMPARE(lastToast(c), QStringLiteral("Прикачване на файлове още тече. Изчакайте го."));
    QVERIFY(interfaceRuns());
    QVERIFY(attached.isEmpty());
    QVERIFY(fillPipe(scan, "%PDF-1.4 договор"));
    QVERIFY(attached.wait(30000));
    QCOMPARE(attached.last().at(0).toInt(), 2);
    // Files are taken one after another in the order given, and the line is emptied after the
    // last.
    QCOMPARE(shown, (QStringList{QStringLiteral("Прикачване на файл 1 от 2: сканиран договор.pdf…"),
                                 QStringLiteral("Прикачване на файл 2 от 2: бележка.txt…"), QString()}));
    QCOMPARE(lastToast(c), QStringLiteral("Прикачени са 2 файла."));
    QStringList names;
    for (const Attachment &a : AttachmentService(c.db(), {}).list(QStringLiteral("document"), first))
        names << a.fileName;
    // Sorted because the order in which the service lists attachments is not what is being tested.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("бележка.txt"), QStringLiteral("сканиран договор.pdf")}));
}

// Partners and goods and services from a Windows-1251 CSV file, a UTF-8 one with a byte-order mark and commas,
// and a workbook's first sheet; a bad row refuses the whole file and leaves the company file as it was.
void TestFormsFiles::tableImports()
{
    FormCompany c;
    // "Изток ЕООД;Доставчик" in Windows-1251.
    const QByteArray cp1251 = "name;role;eik\r\n\xc8\xe7\xf2\xee\xea \xc5\xce\xce\xc4;\xc4\xee\xf1\xf2\xe0\xe2\xf7"
                              "\xe8\xea;204123454\r\n";
    // The headings are in English and the data in Cyrillic, with lines ending in CR and LF. The
    // role read back below proves that the encoding was recognised, since a wrong guess would
    // store other letters.
    QVERIFY(imported(c, QStringLiteral("partners"), writeFile(c.dir, QStringLiteral("контрагенти.csv"), cp1251)));
    QCOMPARE(lastToast(c), QStringLiteral("Добавен е 1 контрагент."));
    QVERIFY(!lastToastIsError(c));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT role FROM partners WHERE eik = '204123454'")).toString(),
             QStringLiteral("Доставчик"));

    // The quoted name keeps its comma instead of being split into two columns. The second row has
    // the number of the partner already imported, so two rows give one addition.
    const QByteArray commas = "\xEF\xBB\xBF" + QStringLiteral("име,роля,ЕИК\n\"Юг, АД\",,101001005\nИзток ЕООД,,204123454\n").toUtf8();
    QVERIFY(imported(c, QStringLiteral("partners"), writeFile(c.dir, QStringLiteral("запетаи.csv"), commas)));
    QCOMPARE(lastToast(c), QStringLiteral("Добавен е 1 контрагент."));
    // The role was left empty in the file, and the partner is stored as a customer.
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT role FROM partners WHERE name = 'Юг, АД'")).toString(), QStringLiteral("Клиент"));

    XlsxWriter book;
    // The price 12,5 is kept in millionths as 12500000. The first row leaves kind and unit empty
    // and is stored as goods; the second names a service and has no price.
    book.rows = {{{QStringLiteral("код")}, {QStringLiteral("наименование")}, {QStringLiteral("вид")}, {QStringLiteral("мярка")},
                  {QStringLiteral("цена")}},
                 {{QStringLiteral("С1")}, {QStringLiteral("Стол; офис")}, {QString()}, {QString()}, {QStringLiteral("12,5")}},
                 {{QStringLiteral("У1")}, {QStringLiteral("Монтаж")}, {QStringLiteral("услуга")}, {QStringLiteral("ч")}, {QString()}}};
    QVERIFY(imported(c, QStringLiteral("items"), writeFile(c.dir, QStringLiteral("стоки.xlsx"), book.toBytes())));
    QCOMPARE(lastToast(c), QStringLiteral("Добавени са 2 стоки и услуги."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT name || '|' || kind || '|' || sale_price_micros FROM stock_items "
                                          "WHERE code = 'С1'"))
                 .toString(),
             QStringLiteral("Стол; офис|goods|12500000"));

    const QString before = test::snapshot(c.db());
    // The two bank accounts differ in their check digits alone, 80 and 81, so row 2 is good and
    // row 3 is not. Row 2 must not be kept either, which the snapshot at the end proves.
    const QString bad = writeFile(c.dir, QStringLiteral("грешен.csv"),
                                  QStringLiteral("име;роля;ЕИК;ДДС;град;държава;адрес;имейл;IBAN\n"
                                                 "Нова ООД;;;;;;;;BG80BNBG96611020345678\n"
                                                 "Друга ООД;;;;;;;;BG81BNBG96611020345678\n")
                                      .toUtf8());
    QVERIFY(!imported(c, QStringLiteral("partners"), bad));
    QVERIFY(lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Ред 3: IBAN BG81BNBG96611020345678 е невалиден. Нищо не е записано."));
    // A heading and a blank line: there is nothing to import, and that is reported as an error and
    // not as a success with 0 rows.
    QVERIFY(!imported(c, QStringLiteral("items"), writeFile(c.dir, QStringLiteral("празен.csv"), "код;име\n\n")));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът няма редове с данни под заглавния ред. Нищо не е записано."));
    QVERIFY(!imported(c, QStringLiteral("items"), QUrl::fromLocalFile(c.dir.filePath(QStringLiteral("няма.csv"))).toString()));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът не може да бъде прочетен."));
    QCOMPARE(test::snapshot(c.db()), before);
}

// Journal lines from a CSV file in Windows-1251 and from a workbook's first sheet, as drafts; a bad line refuses
// the whole file.
void TestFormsFiles::journalImport()
{
    // Two good imports, one with leva, and then a bad file. The snapshot is taken after the good
    // ones, so it guards their drafts as well.
    FormCompany c;
    const QDate day = c.app.periodStart().addDays(4);
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    // "Наем" and "офис" in Windows-1251.
    const QByteArray cp1251 = "\xe4\xe0\xf2\xe0;\xe2\xe8\xe4;\xed\xee\xec\xe5\xf0;\xee\xf1\xed\xee\xe2\xe0\xed"
                              "\xe8\xe5;\xe4\xe5\xe1\xe8\xf2;\xea\xf0\xe5\xe4\xe8\xf2;\xf1\xf3\xec\xe0\r\n" +
                              date.toLatin1() + ";;7;\xcd\xe0\xe5\xec;602;503;1200,00;;\xee\xf4\xe8\xf1\r\n" +
                              date.toLatin1() + ";;7;\xcd\xe0\xe5\xec;602;503;300\r\n";
    const qint64 first = c.importedEntries(writeFile(c.dir, QStringLiteral("журнал.csv"), cp1251), false);
    QVERIFY(first > 0);
    QCOMPARE(lastToast(c), QStringLiteral("Импортиран 1 документ с 2 статии като чернова."));
    // The kind was left empty and the document was still made. Its number 7 does not become the
    // document's own number but is kept in the basis as "(№ 7)".
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT basis || '|' || status FROM documents WHERE id = ?"), {first}).toString(),
             QStringLiteral("Наем (№ 7)|draft"));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT note FROM entries WHERE document_id = ? AND line_no = 1"), {first})
                 .toString(),
             QStringLiteral("офис"));

    XlsxWriter book;
    book.rows = {{{QStringLiteral("дата")}, {QStringLiteral("вид")}, {QStringLiteral("номер")}, {QStringLiteral("основание")},
                  {QStringLiteral("дебит")}, {QStringLiteral("кредит")}, {QStringLiteral("сума")}},
                 {{date}, {QStringLiteral("МО")}, {QString()}, {QStringLiteral("Заплати")}, {QStringLiteral("604")},
                  {QStringLiteral("421")}, {QStringLiteral("1955,83")}}};
    // The second argument again means leva: 1955,83 divided by 1.95583 is 1000.00, stored as
    // 100000 cents.
    QVERIFY(c.importedEntries(writeFile(c.dir, QStringLiteral("журнал.xlsx"), book.toBytes()), true) > 0);
    QCOMPARE(lastToast(c), QStringLiteral("Импортиран 1 документ с 1 статия като чернова, сумите са преизчислени от "
                                          "лева."));
    QCOMPARE(c.db().scalar(QStringLiteral("SELECT amount_cents FROM entries e JOIN documents d ON d.id = e.document_id "
                                          "WHERE d.basis = 'Заплати'"))
                 .toLongLong(),
             100000);

    const QString before = test::snapshot(c.db());
    // The first line is good and the second has an account that does not exist. Without a heading
    // the second line is row 2, and the two different numbers make them two documents, so a good
    // document is dropped along with the bad one.
    const QByteArray bad = (date + QStringLiteral(";МО;1;А;602;503;10\n") + date + QStringLiteral(";МО;2;Б;602;9999;10\n"))
                               .toUtf8();
    QCOMPARE(c.importedEntries(writeFile(c.dir, QStringLiteral("грешен.csv"), bad), false), 0);
    QVERIFY(lastToastIsError(c));
    QCOMPARE(lastToast(c), QStringLiteral("Ред 2: няма активна аналитична сметка 602 или 9999."));
    QCOMPARE(test::snapshot(c.db()), before);
}

// Nine cases. Those one byte over pin the limit itself, and those of a gigabyte show that the
// refusal does not depend on being close to it.
void TestFormsFiles::filesOverTheirLimit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    const QString table = QStringLiteral("Файлът е по-голям от 64 MB: таблица за импорт е най-много 64 MB. Нищо не е "
                                         "записано.");
    // 64 shifted left by 20 bits is 67108864 bytes, so the rows use 67108865, the smallest size
    // that has to be refused.
    const qint64 tableLimit = qint64(64) << 20;
    QTest::newRow("journal") << "entries" << tableLimit + 1 << table;
    QTest::newRow("partners") << "partners" << tableLimit + 1 << table;
    QTest::newRow("goods and services") << "items" << tableLimit + 1 << table;
    QTest::newRow("chart") << "chart" << tableLimit + 1 << table;
    QTest::newRow("opening balances") << "openings" << tableLimit + 1 << table;
    QTest::newRow("journal of a gigabyte") << "entries" << (qint64(1) << 30) << table;
    const QString legal = QStringLiteral("Файлът е твърде голям за пакет със законови параметри (най-много 1024 KB).");
    // 1024 times 1024 is 1048576 bytes, the 1024 KB of the message, and one byte more goes over
    // it. Preview and apply are tried separately because each reads the chosen file itself.
    QTest::newRow("legal package, seen") << "legalPreview" << qint64(1024 * 1024 + 1) << legal;
    QTest::newRow("legal package, applied") << "legalApply" << qint64(1024 * 1024 + 1) << legal;
    QTest::newRow("legal package of a gigabyte") << "legalPreview" << (qint64(1) << 30) << legal;
}

// A chosen file past its command's limit is refused, with the limit named, before it is read whole: it begins with
// a good line and goes on as a sparse file.
void TestFormsFiles::filesOverTheirLimit()
{
    QFETCH(QString, command);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    FormCompany c;
    const QString date = c.app.periodStart().addDays(4).toString(QStringLiteral("dd.MM.yyyy"));
    const QString url = writeFile(c.dir, QStringLiteral("голям файл.csv"),
                                  (date + QStringLiteral(";МО;1;Наем;602;503;10\n")).toUtf8());
    // Resizing works on the closed file by its path. What is added reads as zeros, and where the
    // file system supports it takes hardly any room on the disk, so even the gigabyte cases are
    // quick to set up.
    QFile grown(QUrl(url).toLocalFile());
    QVERIFY(grown.resize(size));
    // The legal commands get the same file of journal text. The message about its size shows that
    // the size is looked at before the content.
    const bool legal = command.startsWith(QLatin1String("legal"));
    const QString before = test::snapshot(c.db());
    if (command == QLatin1String("entries")) {
        QCOMPARE(c.importedEntries(url, false), 0);
    } else if (command == QLatin1String("partners") || command == QLatin1String("items")) {
        QVERIFY(!imported(c, command, url));
    } else if (command == QLatin1String("chart")) {
        QVERIFY(!c.forms.importChart(url));
    } else if (command == QLatin1String("openings")) {
        QVERIFY(!c.forms.importOpeningBalances(url, false));
    } else if (command == QLatin1String("legalPreview")) {
        // Preview gives its error in the answer, for the window that shows it, so it is checked
        // here and not by the toast below.
        const QVariantMap preview = c.forms.previewLegalPackage(url);
        QCOMPARE(preview.value(QStringLiteral("ok")).toBool(), false);
        QCOMPARE(preview.value(QStringLiteral("error")).toString(), error);
    } else {
        QVERIFY(!c.forms.applyLegalPackage(url));
    }
    // Every command but the preview reports through a toast.
    if (!legal || command == QLatin1String("legalApply")) {
        QVERIFY(lastToastIsError(c));
        QCOMPARE(lastToast(c), error);
    }
    QCOMPARE(test::snapshot(c.db()), before);
}

// Files attached to a document, a new version, opening one, and a backup that takes the contents along.
void TestFormsFiles::attachments()
{
    FormCompany c;
    // The document is inserted directly, since just its id is needed to attach files to it.
    const qint64 doc = c.db().exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date) "
                                                  "VALUES ('ФП', 'buy', '2026-03-10')"))
                           .lastInsertId()
                           .toLongLong();
    const QString scan = writeFile(c.dir, QStringLiteral("сканиран договор.pdf"), "%PDF-1.4 договор");
    const QString missing = QUrl::fromLocalFile(c.dir.filePath(QStringLiteral("няма.pdf"))).toString();
    // The missing file comes first on purpose: its refusal must not stop the one after it. The
    // result counts the files that were attached, so 1 of 2.
    QCOMPARE(c.attachedFiles({missing, scan}, QStringLiteral("document:%1").arg(doc)), 1);
    QCOMPARE(c.toasts.size(), 2);
    QCOMPARE(c.toasts[0].at(0).toString(), QStringLiteral("Файлът %1 не може да бъде отворен.")
                                              .arg(QDir::toNativeSeparators(c.dir.filePath(QStringLiteral("няма.pdf")))));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът е прикачен."));
    const QList<Attachment> attached = AttachmentService(c.db(), {}).list(QStringLiteral("document"), doc);
    QCOMPARE(attached.size(), 1);
    QCOMPARE(attached[0].fileName, QStringLiteral("сканиран договор.pdf"));
    // A refusal of one file is shown and the others go on.
    const QString empty = writeFile(c.dir, QStringLiteral("празен.txt"), {});
    const QString note = writeFile(c.dir, QStringLiteral("бележка.txt"), "бележка");
    // Of three files the empty one is refused, which leaves 2. The scan was attached to the
    // document before and may be attached again elsewhere.
    QCOMPARE(c.attachedFiles({empty, note, scan}, QStringLiteral("inbox")), 2);
    QCOMPARE(lastToast(c), QStringLiteral("Прикачени са 2 файла."));
    // The summary is the last toast, so the refusal of the empty file is the one just before it.
    QCOMPARE(c.toasts[c.toasts.size() - 2].at(0).toString(), QStringLiteral("Файлът „празен.txt“ е празен."));

    const QString signed_ = writeFile(c.dir, QStringLiteral("подписан договор.pdf"), "%PDF-1.4 подписан");
    // The version is added to the scan on the document; the id used is the one it had before, and
    // it becomes the old version from here on.
    QVERIFY(attachedVersion(c, signed_, attached[0].id));
    QCOMPARE(lastToast(c), QStringLiteral("Новата версия е записана. Старата остава в историята на файла."));
    // The same old id once more. A file can have one newer version, so the history stays a single
    // line, and the user is told to add to the newest.
    QVERIFY(!attachedVersion(c, signed_, attached[0].id));
    QCOMPARE(lastToast(c), QStringLiteral("Файлът вече има по-нова версия. Добавете версията към нея."));

    // Opening writes the content to the temporary folder (there is no program to open it here).
    const qint64 newest = AttachmentService(c.db(), {}).list(QStringLiteral("document"), doc).value(0).id;
    // The path comes from the same function the program uses, so the test does not repeat the rule
    // for the folder.
    const QString opened = AttachmentService::viewedCopyPath(c.db().path(), newest, QStringLiteral("подписан договор.pdf"));
    // A copy left by an earlier run would let the comparison succeed without anything being
    // written now.
    QFile::remove(opened);
    // The content on the disk is checked in place of the result, because whether a program opens
    // the file depends on the machine.
    c.forms.openAttachment(newest);
    QCOMPARE(fileBytes(opened), QByteArray("%PDF-1.4 подписан"));
    QVERIFY(opened.contains(QStringLiteral("/orx-files/")));
    // The id in front of the name keeps two attachments with the same file name from overwriting
    // each other's copy.
    QVERIFY(opened.endsWith(QStringLiteral("/%1-подписан договор.pdf").arg(newest)));
    QFile::remove(opened);
    // Few attachments have been made here, so an id 100 higher belongs to none.
    QVERIFY(!c.forms.openAttachment(newest + 100));
    QCOMPARE(lastToast(c), QStringLiteral("Няма такъв прикачен файл."));

    // The backup takes the store along beside it; a store that went missing is said when a file is opened.
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("копие.orx"));
    QVERIFY(c.forms.backupTo(QUrl::fromLocalFile(target).toString()));
    QCOMPARE(lastToast(c), QStringLiteral("Архивът е записан: %1 (и прикачените файлове до него)")
                               .arg(QDir::toNativeSeparators(target)));
    const QSet<QString> stored = AttachmentStore(c.db()).keys();
    // Four attachments but 3 contents: the scan on the document and the one in the inbox have the
    // same bytes and share one key; the note and the signed version have one each.
    QCOMPARE(stored.size(), 3);
    // An empty string means that the copy holds every key asked for; otherwise the text says what
    // is wrong.
    QCOMPARE(AttachmentStore::verifyCopy(target + QStringLiteral("-files"), stored), QString());
    // The store is a single file beside the company file, with "-files" added to its name. The
    // record of the attachment is still in the database, so the command gets as far as looking for
    // the content and can say where it is missing.
    QVERIFY(QFile::remove(c.path + QStringLiteral("-files")));
    QVERIFY(!c.forms.openAttachment(newest));
    QCOMPARE(lastToast(c), QStringLiteral("Съдържанието на файла не е в хранилището до фирмения файл."));
}

QTEST_MAIN(TestFormsFiles)
#include "tst_forms_files.moc"
