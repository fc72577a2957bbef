/*
 * Checks one month's VAT work from the outside. Documents are posted into the books of a
 * JournalSession, then VatActions writes the files for НАП or compares the ledgers with the
 * accounts, while Forms reads and submits forms by a text key such as vatdeal:ID or
 * vatsplit:2026-3. Toasts catches what the user is told, Folder holds what reaches the disk, and
 * what was kept is read back by SQL or VatService. The session is built before the listeners,
 * since Toasts connects to its controller. Expected sums can be worked out by hand from the posted
 * amounts.
 */
#include "ui/journalsession.h"

#include "ui/documentactions.h"
#include "ui/vatactions.h"
#include "ui/forms/forms.h"

#include "core/wholefile.h"
#include "services/vatfiles.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The toasts of the controller, in order: "toast:TEXT" or "error:TEXT".
struct Toasts {
    // One list for both kinds lets a single QCOMPARE check text, kind, order and count. A test
    // that looks at several exports or checks clears it before the next one.
    QStringList events;
    explicit Toasts(AppController &app)
    {
        // The lambda keeps the address of this object, so a Toasts has to stay where it was built:
        // a copy would have a list of its own that no signal fills.
        QObject::connect(&app, &AppController::toastRequested, &app, [this](const QString &text, bool error) {
            events << (error ? QStringLiteral("error:") : QStringLiteral("toast:")) + text;
        });
    }
};

// A temporary folder whose subfolder receives the export; QTemporaryDir removes both at the end of
// the test. The subfolder's name has Cyrillic letters and blanks, so each export also passes such
// a path through the URL and the toast.
struct Folder {
    QTemporaryDir dir;
    // Built from dir, so it must be declared after it: members are initialised in the order of
    // their declaration.
    QString path = dir.filePath(QStringLiteral("Файлове за НАП"));
    Folder() { QDir().mkpath(path); }
    QUrl url() const { return QUrl::fromLocalFile(path); }
    // Sorted by name, so the expected lists have POKUPKI.TXT before PRODAGBI.TXT, while the toast
    // and the audit record name the files in another order: DEKLAR, PRODAGBI, POKUPKI, then VIES.
    QStringList files() const { return QDir(path).entryList(QDir::Files, QDir::Name); }
    // Gives an empty array both for an empty file and for one that can't be opened. A test that
    // expects empty content has to check files() as well, or a file that was not written would
    // pass.
    QByteArray read(const QString &name) const
    {
        QFile f(QDir(path).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The end that both refusals for missing submitter data share. It begins with a blank because it
// is joined directly to the full stop of the sentence before it.
const QString FillIn = QStringLiteral(" Попълнете ги във „Файл › Данни за фирмата › Подаващ декларациите“.");

// An invoice of one goods line, posted in March 2026.
DocumentInput sale(qint64 partnerId, qint64 price, qint64 rate)
{
    // Quantity and price are in millionths: 1'000'000 is one piece, and a price of 500'000'000 is
    // 500,00. The figures given to PostBooks in the tests below are in cents instead, where 500 is
    // 5,00.
    DocumentInput in = invoice(partnerId, {goodsLine(QStringLiteral("Стока"), 1'000'000, price, rate)});
    in.typeCode = QStringLiteral("ФА");
    return in;
}

} // namespace

// Each slot builds its own JournalSession, so no test sees the postings of another and they can
// run in any order or alone. The slot ending in _data feeds rows to the slot of the same name
// without that ending.
class TestVatActions : public QObject {
    Q_OBJECT

private slots:
    void napFilesOfEmptyMonth();
    void napFilesWithVies();
    void napFilesEarlierVies_data();
    void napFilesEarlierVies();
    void napFilesRefused();
    void checkVat();
    void reconciliation();
    void dealForm();
    void splitForm();
    void receivedNoteForm();
    void regimeForms();
};

// With nothing posted there is still a return to hand in: DEKLAR.TXT carries its one record, and
// the two ledgers are written as files of no bytes.
void TestVatActions::napFilesOfEmptyMonth()
{
    JournalSession s;
    VatActions vatActions;
    Folder folder;
    Toasts said(s.app);
    // The expected period in the file and in the audit record rests on this working month, so a
    // change of the fixture's date shows up here first.
    QCOMPARE(s.app.periodStart(), QDate(2026, 3, 1));
    QVERIFY(vatActions.exportNapFiles(folder.url()));
    // The path in the toast has the separators of the platform, hence toNativeSeparators; the
    // folder's own path uses forward slashes.
    QCOMPARE(said.events, QStringList{QStringLiteral("toast:Създадени DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT в %1")
                                          .arg(QDir::toNativeSeparators(folder.path))});
    QCOMPARE(folder.files(), (QStringList{"DEKLAR.TXT", "POKUPKI.TXT", "PRODAGBI.TXT"}));
    // The list of files above has shown that this file exists, so the empty array means an empty
    // file here and not a missing one.
    QCOMPARE(folder.read(QStringLiteral("PRODAGBI.TXT")), QByteArray());
    QCOMPARE(folder.read(QStringLiteral("POKUPKI.TXT")), QByteArray());
    const QByteArray deklar = folder.read(QStringLiteral("DEKLAR.TXT"));
    // The record has fixed positions, so its length is as much a part of the format as its
    // content: a field one byte too long would move all that follows it.
    QCOMPARE(deklar.size(), 592);
    // The VAT number fills 15 places, 11 characters and 4 blanks, and the company's name starts
    // right after it. The name is compared in code page 1251, where a Cyrillic letter takes one
    // byte; in UTF-8 it would take two and shift the fields behind it.
    QVERIFY(deklar.startsWith("BG203040506    " + toCp1251(QStringLiteral("Вурузур ООД"))));
    // Year and month directly follow the name, which therefore has places 15 to 64, counted from
    // 0.
    QCOMPARE(deklar.mid(65, 6), QByteArray("202603"));
    QCOMPARE(deklar.mid(71, 12), toCp1251(QStringLiteral("Петя Иванова")));
    // The newest record is taken by the highest id, since the session may have audited other
    // actions before the export.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Създадени файлове за НАП за период 03.2026: DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT"));
}

// Follows one export from refusal to success: no submitter data, then a role that is not accepted,
// then a good one. After that the four files are checked against the two sales posted at the
// start.
void TestVatActions::napFilesWithVies()
{
    JournalSession s;
    // The number with the DE prefix goes onto the partner before the sale is posted; the VIES row
    // checked below has to carry it.
    s.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {s.german});
    // 500,00 at rate 0 to the German partner must reach VIES. The next sale, 100,00 at 20 % to a
    // Bulgarian partner, must stay out of it and give the 20,00 of VAT in the return.
    s.post(sale(s.german, 500'000'000, 0));
    s.post(sale(s.bgWithVat, 100'000'000, Rate20));
    VatActions vatActions;
    Folder folder;
    Toasts said(s.app);

    // The submitter's data are needed for VIES: nothing is written without them.
    QVERIFY(!vatActions.exportNapFiles(folder.url()));
    // One toast names the missing data together, so the user can fill them in at one go. The role
    // is not in this list; it is told apart in the next refusal.
    QCOMPARE(said.events, QStringList{"error:За VIES декларацията липсват данни за подаващия: ЕГН, ЛНЧ или служебен "
                                      "номер, град, пощенски код, адрес." + FillIn});
    QCOMPARE(folder.files(), QStringList());

    // Only the first element names std::pair: the type of the list is deduced from it, and the
    // plain braces after it are converted to that type. The values go through fromUtf8 because
    // some are Cyrillic, the keys are plain ASCII.
    for (const auto &[key, value] : {std::pair{"id", "8001011234"}, {"city", "София"}, {"post_code", "1000"},
                                     {"address", "ул. Шипка 6"}, {"role", "r"}})
        s.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)"),
                   {QStringLiteral("nap.submitter.") + QLatin1String(key), QString::fromUtf8(value)});
    said.events.clear();
    QVERIFY(!vatActions.exportNapFiles(folder.url()));
    // The role r is stored but not accepted, so it is reported just as a missing one would be. The
    // four other data are now complete and have left the message.
    QCOMPARE(said.events, QStringList{"error:За VIES декларацията липсват данни за подаващия: качество." + FillIn});

    s.db->exec(QStringLiteral("UPDATE settings SET value = 'A' WHERE key = 'nap.submitter.role'"));
    // An earlier file of the same name is replaced.
    QFile old(QDir(folder.path).filePath(QStringLiteral("VIES.TXT")));
    // The old content is longer than nothing but far shorter than a VIES file, so a leftover or an
    // append would show in the line count and in the first line below.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("стар") > 0);
    // Closed before the export, so that the old bytes are on the disk and no open handle stands in
    // the way of replacing the file.
    old.close();
    said.events.clear();
    QVERIFY(vatActions.exportNapFiles(folder.url()));
    QCOMPARE(said.events.size(), 1);
    QVERIFY(said.events.first().startsWith(
        QStringLiteral("toast:Създадени DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT, VIES.TXT в ")));
    QCOMPARE(folder.files(), (QStringList{"DEKLAR.TXT", "POKUPKI.TXT", "PRODAGBI.TXT", "VIES.TXT"}));
    const QList<QByteArray> vies = folder.read(QStringLiteral("VIES.TXT")).split('\n');
    // Five records, each ended by CR LF, give six parts when split at LF: the last is the empty
    // rest after the final line break. The CR stays at the end of each record, as the next
    // comparison shows.
    QCOMPARE(vies.size(), 6);
    QCOMPARE(vies.at(0), QByteArray("VHR03/2026    1\r"));
    // The role stored as A above, at its fixed place in the submitter's record.
    QCOMPARE(vies.at(1).mid(372, 1), QByteArray("A"));
    // Both totals are 500.00: the domestic sale of 100.00 has not been added to them.
    QCOMPARE(vies.at(3), QByteArray("TTR      500.00      500.00\r"));
    // The first 35 bytes hold the record's mark, the row number 1, the partner's number with its
    // country prefix and the amount aligned to the right: 8 + 11 + 16.
    QCOMPARE(vies.at(4).left(35), QByteArray("VIR    1DE123456789          500.00"));
    const QList<QByteArray> sales = folder.read(QStringLiteral("PRODAGBI.TXT")).split('\n');
    // Two sales and the empty part after the last line break.
    QCOMPARE(sales.size(), 3);
    QCOMPARE(sales.at(1).size(), 425);
    // 20 % sale of 100,00 in cell 21: 20,00 at 197–211; cell 50 at 486–500: 20,00 to pay.
    const QByteArray deklar = folder.read(QStringLiteral("DEKLAR.TXT"));
    QCOMPARE(deklar.mid(196, 15), QByteArray("          20.00"));
    QCOMPARE(deklar.mid(485, 15), QByteArray("          20.00"));
    // Two fields of 15 places: the two sales posted above, and no purchases. Offsets in mid()
    // count from 0, so each is one less than the place as a format description counts it.
    QCOMPARE(deklar.mid(121, 30), QByteArray("              2              0"));
}

// A month without VIES rows written where another month's VIES.TXT is: the one April's export wrote goes with the
// month's files, or stays as it was with the earlier files when their record is refused. One the program did not
// write (by hand, or changed since) stays byte for byte, and the toast says so.
void TestVatActions::napFilesEarlierVies_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("earlier"); // who wrote the VIES.TXT there
    // A refused record is combined only with a file from an export. For the two other origins the
    // file stays in any case, and the test ends before it reaches the part where a record can be
    // refused.
    QTest::newRow("recorded") << false << "export";
    QTest::newRow("record refused") << true << "export";
    QTest::newRow("hand-made") << false << "hand";
    QTest::newRow("changed since") << false << "changed";
}

void TestVatActions::napFilesEarlierVies()
{
    QFETCH(bool, refused);
    QFETCH(QString, earlier);
    JournalSession s;
    s.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {s.german});
    for (const auto &[key, value] : {std::pair{"id", "8001011234"}, {"city", "София"}, {"post_code", "1000"},
                                     {"address", "ул. Шипка 6"}, {"role", "A"}})
        s.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?)"),
                   {QStringLiteral("nap.submitter.") + QLatin1String(key), QString::fromUtf8(value)});
    // April needs its row in periods before the document dated 10 April is posted. The working
    // month of the session stays March, which is what exportNapFiles writes.
    s.db->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 4)"));
    // April has a sale into the EU; March, the working month, none.
    s.post(sale(s.german, 500'000'000, 0), QDate(2026, 4, 10));
    Folder folder;
    const QString viesPath = QDir(folder.path).filePath(QStringLiteral("VIES.TXT"));
    if (earlier == QLatin1String("hand")) {
        // The first line looks like a VIES file for April, so the content alone would not give it
        // away: what it lacks is a record of having been written by an export.
        QVERIFY(writeWholeFile(viesPath, "VHR04/2026 ръчно\r\n"));
    } else {
        // Called directly with year and month, because exportNapFiles takes the working month. It
        // leaves the state of an earlier month's export: four files in the folder and the record
        // of them.
        const NapExport april = writeNapFiles(VatService{*s.db, s.app.userName()}, 2026, 4, folder.path);
        QCOMPARE(april.error, QString());
        // The folder was empty before April's export, so there was nothing to remove.
        QCOMPARE(april.removed, QStringList());
        QCOMPARE(folder.files(), (QStringList{"DEKLAR.TXT", "POKUPKI.TXT", "PRODAGBI.TXT", "VIES.TXT"}));
        QVERIFY(folder.read(QStringLiteral("VIES.TXT")).startsWith("VHR04/2026"));
        // One line added behind what the export wrote. The name and the start still match April's
        // file, but the bytes no longer do, and that is enough for the file to count as not ours.
        if (earlier == QLatin1String("changed"))
            QVERIFY(writeWholeFile(viesPath, folder.read(QStringLiteral("VIES.TXT")) + "VIR    2\r\n"));
    }
    // Read after the change above, so that the later comparison is with the bytes the user last
    // left there.
    const QByteArray vies = folder.read(QStringLiteral("VIES.TXT"));
    if (earlier != QLatin1String("export")) {
        VatActions vatActions;
        Toasts said(s.app);
        QVERIFY(vatActions.exportNapFiles(folder.url()));
        // The export succeeds in spite of the foreign file, and a plain toast, not an error,
        // carries the warning about it.
        QCOMPARE(said.events,
                 QStringList{QStringLiteral("toast:Създадени DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT в %1; VIES.TXT в "
                                            "папката не е от записаните тук и е оставен: проверете дали е за периода")
                                 .arg(QDir::toNativeSeparators(folder.path))});
        QCOMPARE(folder.files(), (QStringList{"DEKLAR.TXT", "POKUPKI.TXT", "PRODAGBI.TXT", "VIES.TXT"}));
        QCOMPARE(folder.read(QStringLiteral("VIES.TXT")), vies);
        // Period 202603 shows that the other three files are March's. In the row changed since,
        // they replaced April's, so VIES.TXT alone is from another month.
        QCOMPARE(folder.read(QStringLiteral("DEKLAR.TXT")).mid(65, 6), QByteArray("202603"));
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Създадени файлове за НАП за период 03.2026: DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT; "
                                "оставен VIES.TXT, който не е от записаните тук"));
        return;
    }
    // All four April files with their bytes. QMap keeps its keys sorted, which is why keys() can
    // be compared below with the sorted list of the folder.
    QMap<QString, QByteArray> earlierFiles;
    for (const QString &name : folder.files())
        earlierFiles.insert(name, folder.read(name));
    const QVariant audited = s.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log"));
    // Set up after April's export, whose own record must go through. From here an insert into
    // audit_log is aborted with this text, which then has to reach the user as the error toast.
    if (refused)
        s.db->exec(QStringLiteral("CREATE TRIGGER refused BEFORE INSERT ON audit_log "
                                  "BEGIN SELECT RAISE(ABORT, 'Отказан запис.'); END"));

    VatActions vatActions;
    Toasts said(s.app);
    QCOMPARE(vatActions.exportNapFiles(folder.url()), !refused);
    if (refused) {
        QCOMPARE(said.events, QStringList{"error:Отказан запис."});
        QStringList after = folder.files();
        // Neither a file lost nor one left over: the same four names as before, with no temporary
        // or backup file beside them. The loop then compares the bytes, so March's content in one
        // of them would fail too.
        QCOMPARE(after, earlierFiles.keys());
        for (const QString &name : after)
            QVERIFY2(folder.read(name) == earlierFiles.value(name), qPrintable(name));
        // The highest id has not moved, so no record speaks of files that were not kept.
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log")), audited);
        return;
    }
    // The user is told of the deletion and its reason, as a file disappears that this export did
    // not write itself.
    QCOMPARE(said.events, QStringList{QStringLiteral("toast:Създадени DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT в %1; "
                                                     "по-ранният VIES.TXT е изтрит: за периода няма данни за VIES")
                                          .arg(QDir::toNativeSeparators(folder.path))});
    QCOMPARE(folder.files(), (QStringList{"DEKLAR.TXT", "POKUPKI.TXT", "PRODAGBI.TXT"}));
    QCOMPARE(folder.read(QStringLiteral("DEKLAR.TXT")).mid(65, 6), QByteArray("202603"));
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Създадени файлове за НАП за период 03.2026: DEKLAR.TXT, PRODAGBI.TXT, POKUPKI.TXT; "
                            "изтрит по-ранен VIES.TXT"));
}

// Two refusals of different kinds: the first comes from the disk, the second from the data of the
// company before a file is touched.
void TestVatActions::napFilesRefused()
{
    JournalSession s;
    VatActions vatActions;
    Folder folder;
    Toasts said(s.app);
    // A folder that does not exist.
    const QString missing = QDir(folder.path).filePath(QStringLiteral("няма я"));
    // The missing folder is not created for the user. The message names DEKLAR.TXT because it is
    // the first file to be written.
    QVERIFY(!vatActions.exportNapFiles(QUrl::fromLocalFile(missing)));
    QCOMPARE(said.events, QStringList{QStringLiteral("error:Файлът %1/DEKLAR.TXT не може да бъде записан.").arg(missing)});

    // Without a VAT number nothing is written.
    s.db->exec(QStringLiteral("UPDATE company SET vat_number = NULL WHERE id = 1"));
    said.events.clear();
    QVERIFY(!vatActions.exportNapFiles(folder.url()));
    QCOMPARE(said.events, QStringList{"error:Фирмата няма ИН по ДДС."});
    // The folder exists and can be written to, so its emptiness is owed to the refusal alone.
    QCOMPARE(folder.files(), QStringList());
}

// Compares the VAT in the ledgers with the turnover of the accounts, first where both agree and
// then with a difference made on purpose.
void TestVatActions::checkVat()
{
    JournalSession s;
    s.post(sale(s.bgWithVat, 100'000'000, Rate20));
    VatActions vatActions;
    Toasts said(s.app);
    vatActions.checkVat();
    QCOMPARE(said.events, QStringList{"toast:Дневниците съответстват на оборотите по сметки 4531 и 4532."});
    // A journal line on 4532 that no ledger holds.
    DocumentInput order = PostBooks::order(QStringLiteral("411"), QStringLiteral("4532"), 500);
    s.post(order);
    said.events.clear();
    vatActions.checkVat();
    QCOMPARE(said.events, QStringList{"error:Несъответствие — начислен ДДС: дневник 20,00, сметка 4532 25,00"});
}

void TestVatActions::reconciliation()
{
    JournalSession s;
    DocumentActions actions;
    // 100,00 on 702 and 20,00 on 4532; a draft does not count.
    s.post(sale(s.bgWithVat, 100'000'000, Rate20));
    // Had the draft been counted, the total would be 125,00 and not 120,00.
    const qint64 draft = s.draft(PostBooks::order(QStringLiteral("411"), QStringLiteral("4532"), 500));
    QCOMPARE(actions.reconciliation(), QStringLiteral("Дебит = Кредит = 120,00. Разлика 0,00."));
    // A line with the same account on both sides (which the schema refuses, so it is forced in) is found, drafts
    // included.
    s.app.database()->exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    s.app.database()->exec(QStringLiteral("UPDATE entries SET credit_code = debit_code WHERE document_id = ?"), {draft});
    // One entry is found although it belongs to the draft, which the totals above left out: the
    // search for faulty entries has a wider range than the sum.
    QCOMPARE(actions.reconciliation(), QStringLiteral("Открита е 1 неравнена статия."));
    // Nothing of the journal's totals to a user who may not see it.
    s.signInWithoutRights();
    QCOMPARE(actions.reconciliation(), QString());
}

// Follows the kind of deal of one sale: what the form offers, a change within the same ledger, a
// refused change to the other ledger, and the closed form after a storno.
void TestVatActions::dealForm()
{
    JournalSession s;
    const qint64 id = s.post(sale(s.bgWithVat, 100'000'000, 0));
    Forms forms;
    const QVariantMap form = forms.form(QStringLiteral("vatdeal:%1").arg(id));
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Вид сделка на ФА 1"));
    const QVariantList fields = form.value(QStringLiteral("fields")).toList();
    QCOMPARE(fields.size(), 1);
    const QVariantMap deal = fields.first().toMap();
    // The deal given to the sale at posting, with rate 0, is preselected; nobody has chosen one by
    // hand yet.
    QCOMPARE(deal.value(QStringLiteral("value")).toString(), QStringLiteral("ИЗН"));
    QStringList options;
    for (const QVariant &o : deal.value(QStringLiteral("options")).toList())
        options << o.toMap().value(QStringLiteral("value")).toString();
    // Only the active deals of the sales side.
    QVERIFY(options.contains(QStringLiteral("20К")));
    QVERIFY(options.contains(QStringLiteral("ОСВ")));
    QVERIFY(!options.contains(QStringLiteral("ПДК")));
    QVERIFY(!options.contains(QStringLiteral("ВОП")));
    // No document has this id, and an unknown key gives an empty form, not an error.
    QVERIFY(forms.form(QStringLiteral("vatdeal:999")).isEmpty());

    Toasts said(s.app);
    // Chosen from the sales side, so it is accepted. The value is read back through VatService
    // afterwards, since the answer of the form alone would not prove that the entry was changed.
    QVariantMap answer = forms.submit(QStringLiteral("vatdeal:%1").arg(id), {{QStringLiteral("deal"), QStringLiteral("Д140")}});
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));
    QCOMPARE(said.events, QStringList{"toast:Видът на сделката е сменен."});
    const VatService vat{*s.db, {}};
    QCOMPARE(vat.entries(id).first().dealCode, QStringLiteral("Д140"));
    // The option list does not offer ПДК, but submit does not rely on that: the value is checked
    // again and refused with a reason.
    answer = forms.submit(QStringLiteral("vatdeal:%1").arg(id), {{QStringLiteral("deal"), QStringLiteral("ПДК")}});
    QVERIFY(!answer.value(QStringLiteral("ok")).toBool());
    QCOMPARE(answer.value(QStringLiteral("error")).toString(),
             QStringLiteral("Продажба не може да стане покупка и обратно: изберете вид от същия дневник."));

    // Once stornoed, neither the sale nor its storno offers a deal to choose: the form says why and only closes.
    const qint64 storno = DocumentActions{}.storno(id);
    QVERIFY(storno > 0);
    for (const auto &[doc, why] : {std::pair{id, QStringLiteral("Документът е сторниран: видът на сделката му не се "
                                                                "сменя. Въведете го наново с новия вид.")},
                                   std::pair{storno, QStringLiteral("Документът сторнира друг документ и носи неговия "
                                                                    "вид сделка. Въведете сторнирания документ наново "
                                                                    "с новия вид.")}}) {
        const QVariantMap closed = forms.form(QStringLiteral("vatdeal:%1").arg(doc));
        QVERIFY(closed.value(QStringLiteral("closeOnly")).toBool());
        QCOMPARE(closed.value(QStringLiteral("subtitle")).toString(), why);
    }
}

// 50 = 147,00 (a sale of 1 000,00 + 200,00, a purchase of 265,00 + 53,00) split by hand into 100,00 set off and
// 47,00 paid, written in DEKLAR.TXT; once the result changes, the files are refused until it is split again.
void TestVatActions::splitForm()
{
    JournalSession s;
    s.post(sale(s.bgWithVat, 1'000'000'000, Rate20));
    // 26500 cents are 265,00, and 20 % on them 53,00. With the 200,00 from the sale the result is
    // 200,00 − 53,00 = 147,00.
    DocumentInput bought = PostBooks::single(QStringLiteral("ФП"), s.bgWithVat, QStringLiteral("602"), 26500,
                                             QStringLiteral("Д-1"));
    s.post(bought);
    Forms forms;
    const QString key = QStringLiteral("vatsplit:2026-3");
    const QVariantMap form = forms.form(key);
    QCOMPARE(form.value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("ДДС за внасяне (клетка 50) 147,00 EUR = клетка 70 + клетка 71"));
    // Joined as key=value so that one comparison covers the order of the fields, their keys and
    // the values they start with.
    QStringList fields;
    for (const QVariant &f : form.value(QStringLiteral("fields")).toList())
        fields << f.toMap().value(QStringLiteral("key")).toString() + QLatin1Char('=')
                      + f.toMap().value(QStringLiteral("value")).toString();
    // Until the user splits it, the whole result stands in cell 71 and nothing in cell 70.
    QCOMPARE(fields, (QStringList{"70=0,00", "71=147,00"}));
    // 100 + 4,70 is 104,70 and not 147,00, as after a slip of the decimal comma. The pair is
    // refused as a whole, and the next submit starts from the same form.
    QVariantMap answer = forms.submit(key, {{QStringLiteral("70"), QStringLiteral("100")}, {QStringLiteral("71"), QStringLiteral("4,70")}});
    QCOMPARE(answer.value(QStringLiteral("error")).toString(),
             QStringLiteral("Клетки 70 и 71 трябва да дават заедно клетка 50: 147,00 EUR."));
    answer = forms.submit(key, {{QStringLiteral("70"), QStringLiteral("100")}, {QStringLiteral("71"), QStringLiteral("47")}});
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));

    VatActions vatActions;
    Folder folder;
    QVERIFY(vatActions.exportNapFiles(folder.url()));
    // Two fields of 15 places side by side: cell 70, then cell 71.
    QCOMPARE(folder.read(QStringLiteral("DEKLAR.TXT")).mid(515, 30), QByteArray("         100.00          47.00"));

    // Adds 10,00 of VAT, so the result becomes 157,00 while the kept split still adds up to
    // 147,00.
    s.post(sale(s.bgWithVat, 50'000'000, Rate20));
    Toasts said(s.app);
    QVERIFY(!vatActions.exportNapFiles(folder.url()));
    QCOMPARE(said.events, QStringList{QStringLiteral("error:Резултатът е разпределен в клетки 70–82 за внасяне 147,00 EUR и "
                                                     "за възстановяване 0,00 EUR, а сега е 157,00 EUR и 0,00 EUR: "
                                                     "разпределете го отново. Отворете „ДДС › Справка-декларация › "
                                                     "Разпредели резултата“.")});
    // The file of the earlier export is left as it was: the refusal comes before anything is
    // written.
    QCOMPARE(folder.read(QStringLiteral("DEKLAR.TXT")).mid(515, 30), QByteArray("         100.00          47.00"));
    // There is no month 13, and the key is answered with an empty form.
    QVERIFY(forms.form(QStringLiteral("vatsplit:2026-13")).isEmpty());

    // Marked filed with no split kept, as a file of before such splits were kept holds it: the form does not say
    // that the split stays as filed.
    s.db->exec(QStringLiteral("UPDATE vat_periods SET cell70_cents = NULL, cell71_cents = NULL, cell80_cents = NULL, "
                              "cell81_cents = NULL, cell82_cents = NULL, filed_at = '2026-04-10T10:00:00', filed_by = "
                              "'ivan' WHERE year = 2026 AND month = 3"));
    const QVariantMap filed = forms.form(key);
    QVERIFY(filed.value(QStringLiteral("closeOnly")).toBool());
    QCOMPARE(filed.value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("месецът е подаден в НАП · Месецът е отбелязан като подаден, без разпределението в клетки "
                            "70 и 71 да бъде запазено: то се изчислява от книгите, както са сега. С „Отмени "
                            "подаването“, „Разпредели резултата“ със сумите, подадени в НАП, и „Отбележи като "
                            "подадена“ то се запазва такова, каквото е подадено."));
}

// A supplier's credit note entered from its form: the invoice's account and rate, the VAT in the month received.
void TestVatActions::receivedNoteForm()
{
    JournalSession s;
    DocumentInput bought = PostBooks::single(QStringLiteral("ФП"), s.bgWithVat, QStringLiteral("602"), 100000,
                                             QStringLiteral("Д-1"));
    bought.date = QDate(2026, 3, 2);
    // This local hides the fixture's function invoice() to the end of the method; sale(), which
    // calls it from outside, still works.
    const qint64 invoice = s.post(bought);
    Forms forms;
    const QString key = QStringLiteral("receivednote:credit:%1").arg(invoice);
    const QVariantMap form = forms.form(key);
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Получено кредитно известие към ФП Д-1"));
    // A services invoice brought no goods whose value the note would change.
    QCOMPARE(form.value(QStringLiteral("subtitle")).toString(),
             QStringLiteral("от фактурата остават 1\u00a0200,00 EUR · ДДС влиза в месеца на получаване"));
    // A sale takes no received note, so its key gives no form. The sale of 1,00 posted for it goes
    // into the sales ledger and leaves the purchase cells 31 and 41 checked below as they are.
    QVERIFY(forms.form(QStringLiteral("receivednote:credit:%1").arg(s.post(sale(s.bgWithVat, 1'000'000, Rate20)))).isEmpty());
    const QVariantMap answer = forms.submit(key, {{QStringLiteral("number"), QStringLiteral("К-5")},
                                                  {QStringLiteral("issued"), QStringLiteral("04.03.2026")},
                                                  {QStringLiteral("received"), QStringLiteral("05.03.2026")},
                                                  {QStringLiteral("rate"), QStringLiteral("20")},
                                                  {QStringLiteral("base"), QStringLiteral("300")},
                                                  {QStringLiteral("account"), QStringLiteral("602")},
                                                  {QStringLiteral("reason"), QStringLiteral("отстъпка")}});
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));
    QVERIFY(answer.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("Кредитното известие № К-5 е въведено")));
    const VatReturn r = VatService{*s.db, {}}.vatReturn(2026, 3);
    QCOMPARE(r.cell(QStringLiteral("31")), Money{100000 - 30000});
    QCOMPARE(r.cell(QStringLiteral("41")), Money{20000 - 6000});

    // To a protocol the note comes the same way; the note's own protocol takes none.
    DocumentInput acquired = PostBooks::single(QStringLiteral("ПР"), s.bgWithVat, QStringLiteral("602"), 50000);
    acquired.date = QDate(2026, 3, 2);
    const qint64 protocol = s.post(acquired);
    const QString onProtocol = QStringLiteral("receivednote:credit:%1").arg(protocol);
    QCOMPARE(forms.form(onProtocol).value(QStringLiteral("title")).toString(),
             QStringLiteral("Получено кредитно известие към ПР 1"));
    const QVariantMap taken = forms.submit(onProtocol, {{QStringLiteral("number"), QStringLiteral("CN-9")},
                                                        {QStringLiteral("issued"), QStringLiteral("04.03.2026")},
                                                        {QStringLiteral("received"), QStringLiteral("05.03.2026")},
                                                        {QStringLiteral("rate"), QStringLiteral("20")},
                                                        {QStringLiteral("base"), QStringLiteral("100")},
                                                        {QStringLiteral("account"), QStringLiteral("602")},
                                                        {QStringLiteral("reason"), QStringLiteral("отстъпка")}});
    QVERIFY2(taken.value(QStringLiteral("ok")).toBool(), qPrintable(taken.value(QStringLiteral("error")).toString()));
    // The id in the answer is that of the document the note has just created. It is a protocol
    // too, yet a further note on it is not offered.
    QVERIFY(forms.form(QStringLiteral("receivednote:credit:%1").arg(taken.value(QStringLiteral("id")).toLongLong()))
                .isEmpty());
    const VatService vat{*s.db, {}};
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("22")), Money{10000 - 2000});
}

// The customs, coefficient and annual-adjustment forms, read and submitted.
void TestVatActions::regimeForms()
{
    JournalSession s;
    Forms forms;
    // Number and date are missing as well, but the complaint is about the sum: amounts are read
    // before the required fields are looked at.
    QVariantMap answer = forms.submit(QStringLiteral("customs:new"), {{QStringLiteral("duty"), QStringLiteral("abc")}});
    QCOMPARE(answer.value(QStringLiteral("error")).toString(), QStringLiteral("Невалидна сума."));
    answer = forms.submit(QStringLiteral("customs:new"), {{QStringLiteral("number"), QStringLiteral("26BG1")}});
    QCOMPARE(answer.value(QStringLiteral("error")).toString(), QStringLiteral("Въведете датата на митническата декларация."));
    answer = forms.submit(QStringLiteral("customs:new"),
                          {{QStringLiteral("number"), QStringLiteral("26BG1")}, {QStringLiteral("date"), QStringLiteral("12.03.2026")},
                           {QStringLiteral("base"), QStringLiteral("1000")}, {QStringLiteral("vat"), QStringLiteral("200")},
                           {QStringLiteral("cost"), QStringLiteral("304")}, {QStringLiteral("payable"), QStringLiteral("401")}});
    QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));
    QCOMPARE(answer.value(QStringLiteral("message")).toString(),
             QStringLiteral("Митническата декларация е записана като чернова в „Операции“ с дата 12.03.2026, в периода "
                            "03.2026."));
    // The answer's id leads to the stored document, whose type and status are read as one text: МД
    // followed by draft. Submitting the form saves a draft and posts nothing.
    const qint64 id = answer.value(QStringLiteral("id")).toLongLong();
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT type_code || status FROM documents WHERE id = ?"), {id}).toString(),
             QStringLiteral("МДdraft"));

    QCOMPARE(forms.submit(QStringLiteral("vatcoef:2026"), {{QStringLiteral("k"), QStringLiteral("x")}}).value(QStringLiteral("error")),
             QVariant(QStringLiteral("Въведете коефициента като число от 0 до 1.")));
    // Entered with a decimal comma and shown with one again, both in the message and when the form
    // is opened anew; the refused x before it has left no value behind.
    answer = forms.submit(QStringLiteral("vatcoef:2026"), {{QStringLiteral("k"), QStringLiteral("0,65")}});
    QCOMPARE(answer.value(QStringLiteral("message")).toString(), QStringLiteral("Коефициентът за 2026 г. е 0,65."));
    QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("vat.pc"));
    QCOMPARE(forms.form(QStringLiteral("vatcoef:2026")).value(QStringLiteral("fields")).toList().first().toMap().value(QStringLiteral("value")),
             QVariant(QStringLiteral("0,65")));
    // No partial-credit purchases: the annual form only closes; a coefficient left empty is refused.
    QVERIFY(forms.form(QStringLiteral("vatannual:2026")).value(QStringLiteral("fields")).toList().isEmpty());
    // The form has no fields to fill in, yet a submit without the coefficient still gets a refusal
    // with its reason.
    answer = forms.submit(QStringLiteral("vatannual:2026"), {});
    QVERIFY(!answer.value(QStringLiteral("ok")).toBool());
    QCOMPARE(answer.value(QStringLiteral("error")).toString(),
             QStringLiteral("Въведете коефициента като число от 0 до 1."));
}

// Makes the main function that runs the slots. The moc file has to be included after the class,
// since Q_OBJECT stands in a .cpp and not in a header.
QTEST_MAIN(TestVatActions)
#include "tst_vatactions.moc"
