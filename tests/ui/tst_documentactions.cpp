#include "ui/journalsession.h"

#include "ui/documentactions.h"
#include "ui/vatactions.h"
#include "ui/payrollactions.h"
#include "ui/exchangeactions.h"
#include "ui/declarationactions.h"
#include "ui/assetactions.h"

#include "services/cashvatfixture.h"

#include "core/access.h"
#include "services/cashvat.h"
#include "services/closing.h"
#include "services/exchange.h"
#include "services/receivables.h"
#include "toolrun.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// What the controller said and signalled, in order: "changed", "toast:TEXT", "notice:TEXT" or "error:TEXT".
struct Recorder {
    QStringList events;
    explicit Recorder(AppController &app)
    {
        QObject::connect(&app, &AppController::documentsChanged, &app, [this] { events << QStringLiteral("changed"); });
        QObject::connect(&app, &AppController::toastRequested, &app, [this](const QString &text, bool error) {
            events << (error ? QStringLiteral("error:") : QStringLiteral("toast:")) + text;
        });
        QObject::connect(&app, &AppController::noticeRequested, &app,
                         [this](const QString &text) { events << QStringLiteral("notice:") + text; });
    }
};

// Every text a preview map shows, without the flags.
QStringList previewTexts(const QVariant &value)
{
    QStringList out;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key() != QLatin1String("id") && it.key() != QLatin1String("currency"))
                out << previewTexts(*it);
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &v : value.toList())
            out << previewTexts(v);
    } else if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        out << value.toString();
    }
    return out;
}

// A chosen folder whose name holds spaces and Cyrillic letters, as the folder dialog hands it over.
struct ChosenFolder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Лични данни на хора"));
    ChosenFolder() { QDir().mkpath(path); }
    QUrl url() const { return QUrl::fromLocalFile(path); }
    QStringList files() const { return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

qint64 addPerson(const JournalSession &s, const QString &kind, const QString &name)
{
    const QString sql = kind == QLatin1String("employee")
                            ? QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents) "
                                             "VALUES (?, '8501011234', '2020-01-02', 150000)")
                            : QStringLiteral("INSERT INTO partners (name, eik) VALUES (?, '8501011234')");
    return s.db->exec(sql, {name}).lastInsertId().toLongLong();
}

// The audit records of exported personal data: "action|entity|entity id".
QStringList exportRecords(const JournalSession &s)
{
    QStringList out;
    QSqlQuery q = s.db->exec(QStringLiteral("SELECT action, entity, entity_id FROM audit_log "
                                            "WHERE action LIKE 'Изведени лични данни%' ORDER BY id"));
    while (q.next())
        out << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return out;
}

QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]")));
    return text;
}

} // namespace

class TestDocumentActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutCompany();
    void operations();
    void oneClickDocuments_data();
    void oneClickDocuments();
    void stornoDated_data();
    void stornoDated();
    void stornoOfACloseTakesItsDay();
    void creditNoteQuestion();
    void creditNoteQuestionUnderCashVat();
    void creditNoteQuestionToldWhatIssuingRefuses();
    void refusals();
    void pdf();
    void pdfSumsFit();
    void pdfNames();
    void suggestedNames();
    void subjectExport_data();
    void subjectExport();
    void subjectRefusals();
    void subjectUnwritable();
    void unknownKinds_data();
    void unknownKinds();
    void exchangeAndBiFiles();
    void statementFiles();
    void payrollDeclarationFiles();
    void importTemplates();
};

void TestDocumentActions::initTestCase()
{
    // The program's fonts, as the program registers them, when they were fetched.
    QDirIterator fonts(QFINDTESTDATA("../../resources/fonts"), {QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

void TestDocumentActions::withoutCompany()
{
    AppController app;
    Recorder said(app);
    DocumentActions actions;
    VatActions vatActions;
    DeclarationActions declarationActions;
    QCOMPARE(actions.post(1), 0);
    QCOMPARE(actions.storno(1), 0);
    QCOMPARE(actions.clone(1), 0);
    QCOMPARE(actions.deleteDraft(1), 0);
    QCOMPARE(actions.creditNote(1, QStringLiteral("Грешка във фактурата")), 0);
    QVERIFY(actions.preview(1).isEmpty());
    QVERIFY(actions.tAccount(QStringLiteral("501")).isEmpty());
    QCOMPARE(actions.pdfFileName(1), QStringLiteral("document.pdf"));
    QVERIFY(actions.pdfBytes(1).isEmpty());
    QVERIFY(!vatActions.exportNapFiles(QUrl::fromLocalFile(QDir::tempPath())));
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("subject:employee-1"), QUrl::fromLocalFile(QDir::tempPath())));
    QCOMPARE(said.events, QStringList());
}

void TestDocumentActions::operations()
{
    JournalSession s;
    Recorder said(s.app);
    DocumentActions actions;
    const qint64 draft = s.draft(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));

    // Posting: the change, then the toast; the undo record names the posted document.
    QCOMPARE(actions.post(draft), draft);
    QCOMPARE(said.events, (QStringList{"changed", "toast:Осчетоводен документ ФА 1"}));
    QCOMPARE(s.app.undoLabel(), QStringLiteral("ФА 1"));
    QCOMPARE(s.app.undoQuestion(), QStringLiteral("ФА 1 е осчетоводен и не се изтрива. Ще бъде сторниран с обратна статия "
                                                  "с дата 31.03.2026, в периода 03.2026."));

    // A storno returns the new document and names the reversed one.
    said.events.clear();
    const qint64 storno = actions.storno(draft);
    QVERIFY(storno > 0 && storno != draft);
    QCOMPARE(said.events, (QStringList{"changed", "toast:Сторниран документ ФА 1 с обратна статия с дата 31.03.2026, "
                                                  "в периода 03.2026"}));
    QCOMPARE(s.field(QStringLiteral("storno_of"), storno).toLongLong(), draft);

    // A draft without a number is named by its type code.
    said.events.clear();
    const qint64 order = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    const qint64 copy = actions.clone(order);
    QVERIFY(copy > 0 && copy != order);
    QCOMPARE(said.events, (QStringList{"changed", "toast:Клониран МО като чернова с дата 31.03.2026, в периода 03.2026"}));
    said.events.clear();
    QCOMPARE(actions.deleteDraft(copy), copy);
    QCOMPARE(said.events, (QStringList{"changed", "toast:Изтрита чернова МО"}));
    QCOMPARE(s.field(QStringLiteral("id"), copy), QString());

    // A credit note is announced by its stored number with the leading zeros.
    said.events.clear();
    const qint64 invoice = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 5000));
    // A note without a reason is refused as a note of lines is.
    QCOMPARE(actions.creditNote(invoice, QStringLiteral("  ")), 0);
    QCOMPARE(said.events, (QStringList{"error:Въведете основанието за издаване на известието."}));
    said.events.clear();
    const qint64 note = actions.creditNote(invoice, QStringLiteral("Грешка във фактурата"));
    QVERIFY(note > 0);
    const QString number = s.field(QStringLiteral("number"), note);
    QCOMPARE(number.size(), 10);
    QCOMPARE(said.events, (QStringList{"changed", "toast:Издадено кредитно известие " + number
                                                      + " с дата 31.03.2026, в периода 03.2026"}));
    // Only posting is recorded for undo.
    QCOMPARE(s.app.undoLabel(), QStringLiteral("ФА 1"));

    // What refuses a storno on any day is told before its date is asked: the invoice credited whole is; its note
    // may be reversed.
    said.events.clear();
    QVERIFY(!actions.mayStorno(invoice));
    QCOMPARE(said.events, (QStringList{"error:Фактурата е кредитирана изцяло с кредитно известие и не може да бъде "
                                       "сторнирана. Сторнирайте първо кредитното известие."}));
    said.events.clear();
    QVERIFY(actions.mayStorno(note));
    QCOMPARE(said.events, QStringList());

    // So is an invoice beside its debit note, in the words its storno gives on the day the dialog asks.
    const qint64 noted = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 5000));
    DocLine more;
    more.description = QStringLiteral("Доставка");
    more.price = Decimal{100'000'000};
    more.dealCode = QStringLiteral("20");
    const OpResult debit = s.service().debitNoteLines(noted, QDate(2026, 3, 31), {more}, QStringLiteral("Доставка"));
    QVERIFY2(debit.ok(), qPrintable(debit.error));
    const DocumentRepository repository(*s.db);
    const QString beside = QStringLiteral("error:Към %1 има %2. Сторнирайте първо известието, после документа.")
                               .arg(repository.load(noted)->reference(), repository.load(debit.id)->reference());
    said.events.clear();
    QVERIFY(!actions.mayStorno(noted));
    QCOMPARE(said.events, QStringList{beside});
    said.events.clear();
    QCOMPARE(actions.storno(noted, QStringLiteral("31.03.2026")), 0);
    QCOMPARE(said.events, QStringList{beside});

    // The undo of a posting its storno refuses on any day asks nothing and tells the refusal at once: ФА 1 is
    // reversed already.
    QVERIFY(s.app.undoQuestion().isEmpty());
    said.events.clear();
    QVERIFY(!s.app.undoLast());
    QCOMPARE(said.events, QStringList{"error:Документът вече е сторниран."});
}

void TestDocumentActions::oneClickDocuments_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("base"); // of the new document's VAT entry, in cents
    QTest::addColumn<qint64>("vat");
    QTest::addColumn<QString>("toast");
    // The invoice: base 100,00 at 20 %, VAT 20,00.
    QTest::newRow("whole credit note") << "creditNote" << "КИ" << "posted" << qint64(-10'000) << qint64(-2'000)
                                       << "Издадено кредитно известие %1 с дата 31.03.2026, в периода 03.2026";
    QTest::newRow("clone") << "clone" << "ФА" << "draft" << qint64(10'000) << qint64(2'000)
                           << "Клониран %1 като чернова с дата 31.03.2026, в периода 03.2026";
    QTest::newRow("storno") << "storno" << "СТ" << "posted" << qint64(-10'000) << qint64(-2'000)
                            << "Сторниран документ %1 с обратна статия с дата 31.03.2026, в периода 03.2026";
}

// A document made by one click, with 03.2026 current and today later: dated on the period's last day, with its VAT
// entry in 03.2026, and the toast says so; the confirmation's date is the same.
void TestDocumentActions::oneClickDocuments()
{
    QFETCH(QString, made);
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    QFETCH(QString, toast);
    QVERIFY(QDate::currentDate() > QDate(2026, 3, 31));
    JournalSession s;
    const qint64 invoice = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10'000));
    const QString invoiceReference = DocumentRepository(*s.db).load(invoice)->reference();
    Recorder said(s.app);
    DocumentActions actions;
    QCOMPARE(actions.workingDate(), QStringLiteral("31.03.2026"));
    QCOMPARE(actions.creditNoteDate(invoice), QStringLiteral("31.03.2026"));
    const qint64 id = made == QLatin1String("creditNote")
                          ? actions.creditNote(invoice, QStringLiteral("Грешка във фактурата"))
                      : made == QLatin1String("clone")    ? actions.clone(invoice)
                                                          : actions.storno(invoice);
    QVERIFY(id > 0);
    QCOMPARE(s.field(QStringLiteral("type_code"), id), type);
    QCOMPARE(s.field(QStringLiteral("status"), id), status);
    QCOMPARE(s.field(QStringLiteral("doc_date"), id), QStringLiteral("2026-03-31"));
    QSqlQuery q = s.db->exec(QStringLiteral("SELECT period, base_cents, vat_cents FROM vat_entries WHERE document_id = ?"),
                             {id});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2026-03"));
    QCOMPARE(q.value(1).toLongLong(), base);
    QCOMPARE(q.value(2).toLongLong(), vat);
    QVERIFY(!q.next());
    // No VAT of the invoice or of what corrects it lands in another month.
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM vat_entries WHERE period <> '2026-03'")).toInt(), 0);
    // The toast names the note by its number, a copy and a storno by the invoice.
    const QString named = made == QLatin1String("creditNote") ? s.field(QStringLiteral("number"), id) : invoiceReference;
    QCOMPARE(said.events, (QStringList{"changed", "toast:" + toast.arg(named)}));
}

void TestDocumentActions::stornoDated_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("open month") << "12.03.2026" << "2026-03-12" << QString();
    QTest::newRow("on the document's day") << "10.03.2026" << "2026-03-10" << QString();
    QTest::newRow("before the document") << "09.03.2026" << QString()
                                         << "Сторното не може да е с дата преди документа: сторнирайте с дата "
                                            "10.03.2026 или по-късна.";
    QTest::newRow("blanks around") << " 31.03.2026 " << "2026-03-31" << QString();
    QTest::newRow("no such day") << "31.02.2026" << QString() << "Дата 31.02.2026 не съществува.";
    QTest::newRow("short form") << "5.3.2026" << QString() << "Въведете датата на сторното във вида дд.мм.гггг.";
    QTest::newRow("empty") << "" << QString() << "Въведете датата на сторното във вида дд.мм.гггг.";
    QTest::newRow("closed month") << "27.02.2026" << QString()
                                  << "Период 02.2026 е приключен. Отключете го от Файл › Периоди.";
}

// The storno carries the date the user gives; a date that does not exist, lies in a closed month or before the
// order of 10.03.2026 writes nothing.
void TestDocumentActions::stornoDated()
{
    QFETCH(QString, date);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    JournalSession s;
    s.db->exec(QStringLiteral("INSERT INTO periods (year, month, status) VALUES (2026, 2, 'closed')"));
    const qint64 posted = s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    Recorder said(s.app);
    DocumentActions actions;
    const qint64 storno = actions.storno(posted, date);
    if (stored.isEmpty()) {
        QCOMPARE(storno, 0);
        QCOMPARE(said.events, QStringList{"error:" + error});
        QCOMPARE(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE storno_of = ?"), {posted}).toInt(), 0);
        return;
    }
    QVERIFY(storno > 0);
    QCOMPARE(s.field(QStringLiteral("doc_date"), storno), stored);
    QCOMPARE(said.events.first(), QStringLiteral("changed"));
}

// In March 2026 the storno of 2025's close is proposed on the close's own day, and reverses it then; any other
// document keeps the working date.
void TestDocumentActions::stornoOfACloseTakesItsDay()
{
    JournalSession s;
    s.account(QStringLiteral("123"), QStringLiteral("active_passive"));
    s.post(PostBooks::order(QStringLiteral("501"), QStringLiteral("702"), 100000), QDate(2025, 6, 10));
    const OpResult closed = ClosingService{*s.db, s.app.userName()}.closeYear(2025);
    QVERIFY2(closed.ok(), qPrintable(closed.error));
    const qint64 order = s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    DocumentActions actions;
    QCOMPARE(actions.stornoDate(order), QStringLiteral("31.03.2026"));
    QCOMPARE(actions.stornoDate(closed.id), QStringLiteral("31.12.2025"));
    const qint64 storno = actions.storno(closed.id);
    QVERIFY(storno > 0);
    QCOMPARE(s.field(QStringLiteral("doc_date"), storno), QStringLiteral("2025-12-31"));
    QVERIFY(!ClosingService(*s.db, s.app.userName()).yearClosed(2025));
}

// The question before the credit note of a whole invoice says what happens to what was paid, and a note that
// would be refused is told instead of asked.
void TestDocumentActions::creditNoteQuestion()
{
    JournalSession s;
    const qint64 invoice = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10'000));
    Recorder said(s.app);
    DocumentActions actions;
    const QString asked = QStringLiteral("Ще бъде издадено кредитно известие за цялата сума на фактурата с дата "
                                         "31.03.2026, с номер от поредицата на фактурите. Влиза в дневника за "
                                         "продажбите за 03.2026 с вид 03.");
    QCOMPARE(actions.creditNoteQuestion(invoice), asked);
    // 50,00 of the 120,00 paid.
    QCOMPARE(s.pay(5'000, {settle(invoice, 5'000)}).error, QString());
    QCOMPARE(actions.creditNoteQuestion(invoice),
             asked + QStringLiteral(" По фактурата са платени 50,00 EUR: плащанията остават и сумата става надплащане "
                                    "на клиента, което се урежда отделно."));
    QCOMPARE(said.events, QStringList());
    // The 70,00 left impaired by 30,00: the note takes the impairment back with the receivable.
    s.account(QStringLiteral("4919"), QStringLiteral("passive"));
    s.account(QStringLiteral("6999"), QStringLiteral("expense"));
    s.account(QStringLiteral("7099"), QStringLiteral("income"));
    const ReceivablesService receivables{s.d(), QStringLiteral("Иван Петров")};
    QCOMPARE(receivables.impair(QStringLiteral("doc:%1").arg(invoice), Money{3'000}, QDate(2026, 3, 20),
                                QStringLiteral("6999"), QStringLiteral("4919"), QStringLiteral("7099"), true)
                 .error,
             QString());
    QCOMPARE(actions.creditNoteQuestion(invoice),
             asked + QStringLiteral(" По фактурата са платени 50,00 EUR: плащанията остават и сумата става надплащане "
                                    "на клиента, което се урежда отделно. Вземането е обезценено с 30,00 EUR: "
                                    "обезценката се възстановява в прихода с известието."));
    // What the question promised is done.
    QVERIFY(actions.creditNote(invoice, QStringLiteral("Грешка във фактурата")) > 0);
    said.events.clear();
    QCOMPARE(actions.creditNoteQuestion(invoice), QString());
    QCOMPARE(said.events, QStringList{"error:Към фактурата вече има кредитно известие или сторно."});
}

// Under cash VAT the question names the type the note's entries get, and says when they stay out of the return
// because nothing of the invoice's VAT is declared yet; asking writes nothing.
void TestDocumentActions::creditNoteQuestionUnderCashVat()
{
    CashBooksOf<JournalSession> s;
    const qint64 invoice = s.sale(10'000).id; // 100,00 + 20,00 on 10.03
    QVERIFY(invoice > 0);
    DocumentActions actions;
    const QString asked = QStringLiteral("Ще бъде издадено кредитно известие за цялата сума на фактурата с дата "
                                         "31.03.2026, с номер от поредицата на фактурите. Влиза в дневника за "
                                         "продажбите за 03.2026 с вид 13");
    const QString before = snapshot(s.d());
    QCOMPARE(actions.creditNoteQuestion(invoice),
             asked + QStringLiteral(", но остава извън справка-декларацията за месеца: по касовата отчетност ДДС по "
                                    "фактурата още не е деклариран."));
    QCOMPARE(snapshot(s.d()), before);
    // 60,00 paid on 15.03 and its protocol issued: 10,00 of the VAT declared, which the note takes back.
    QCOMPARE(s.pay(6'000, {settle(invoice, 6'000)}).error, QString());
    QCOMPARE(CashVatService(s.d(), QStringLiteral("Иван Петров")).issueProtocols(2026, 3).error, QString());
    QCOMPARE(actions.creditNoteQuestion(invoice),
             asked + QStringLiteral(". По фактурата са платени 60,00 EUR: плащанията остават и сумата става надплащане "
                                    "на клиента, което се урежда отделно."));
    const qint64 note = actions.creditNote(invoice, QStringLiteral("Развалена продажба"));
    QVERIFY(note > 0);
    QCOMPARE(s.db->scalar(QStringLiteral("SELECT group_concat(doc_code || ':' || in_return || ':' || vat_cents) FROM "
                                         "vat_entries WHERE document_id = ?"),
                          {note})
                 .toString(),
             QStringLiteral("13:1:-1000"));
}

// What only issuing the note finds refuses it before the question: a supply of goods to another member state
// (5 000,00 at 0 % under ВОД to DE123456789) whose buyer has lost the number since is told, not asked.
void TestDocumentActions::creditNoteQuestionToldWhatIssuingRefuses()
{
    JournalSession s;
    s.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {s.german});
    DocumentInput supply = invoice(s.german, {goodsLine(QStringLiteral("Машина"), 1'000'000, 5'000'000'000, 0,
                                                        QStringLiteral("ВОД"))});
    supply.typeCode = QStringLiteral("ФА");
    const qint64 sale = s.post(supply);
    s.db->exec(QStringLiteral("UPDATE partners SET vat_number = NULL WHERE id = ?"), {s.german});
    Recorder said(s.app);
    DocumentActions actions;
    const QString before = snapshot(s.d());
    QCOMPARE(actions.creditNoteQuestion(sale), QString());
    QCOMPARE(said.events,
             QStringList{QStringLiteral("error:Сделката „ВОД“ изисква ДДС номер на клиента от друга държава членка. "
                                        "Контрагентът „Гама“ няма ДДС номер: въведете номера му в „Номенклатури › "
                                        "Контрагенти“ или изберете друг вид сделка.")});
    QCOMPARE(snapshot(s.d()), before);
}

void TestDocumentActions::refusals()
{
    JournalSession s;
    DocumentActions actions;
    const qint64 posted = s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    const qint64 draft = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100));
    Recorder said(s.app);
    QSignalSpy undo(&s.app, &AppController::undoChanged);

    // The service's refusal as an error toast; nothing reloads and nothing is recorded.
    QCOMPARE(actions.post(posted), 0);
    QCOMPARE(actions.storno(draft), 0);
    QCOMPARE(actions.deleteDraft(posted), 0);
    QCOMPARE(actions.creditNote(posted, QStringLiteral("Грешка във фактурата")), 0);
    QCOMPARE(actions.post(4711), 0);
    QCOMPARE(said.events, (QStringList{"error:Документът вече е осчетоводен.",
                                       "error:Само осчетоводен документ може да бъде сторниран. Черновата може да се изтрие.",
                                       "error:Осчетоводен документ не може да бъде изтрит. Сторнирайте го.",
                                       "error:Кредитно известие се издава само към фактура за продажба.",
                                       "error:Документът не съществува."}));
    QCOMPARE(undo.size(), 0);
    QCOMPARE(s.app.undoLabel(), QString());
}

void TestDocumentActions::pdf()
{
    JournalSession s;
    DocumentActions actions;
    DocLine coffee = goodsLine(QStringLiteral("Кафе на зърна „Арабика“ & <мляно>"), 2'000'000, 12'500'000);
    coffee.unit = QStringLiteral("кг");
    DocumentInput in = invoice(s.bgWithVat, {coffee, goodsLine(QStringLiteral("Доставка"), 1'000'000, 8'000'000, Rate9)});
    in.typeCode = QStringLiteral("ФА");
    in.extras.place = QStringLiteral("Пловдив");
    const qint64 id = s.post(in);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("фактура.pdf"));
    Recorder said(s.app);
    QVERIFY(actions.exportPdf(id, QUrl::fromLocalFile(path)));
    QCOMPARE(said.events, QStringList{"toast:Документът е записан като PDF: " + QDir::toNativeSeparators(path)});

    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595[.\\d]* x 84[12][.\\d]* pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Title:\\s+ФАКТУРА № 0000000001"))));
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Orvexa"))));

    // Every font embedded.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &font : fonts) {
        const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 5 && columns.at(columns.size() - 5) == QLatin1String("yes"), qPrintable(font));
    }

    // Every text of the preview comes back, Cyrillic intact.
    const QString text = squeezed(run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                                     QStringLiteral("-")}));
    const QVariantMap pv = actions.preview(id);
    for (const QString &shown : previewTexts(pv))
        QVERIFY2(text.contains(squeezed(shown)), qPrintable(shown));
    QVERIFY(text.contains(QStringLiteral("СЧЕТОВОДНАСТАТИЯ")));

    QCOMPARE(actions.pdfBytes(id).left(5), QByteArray("%PDF-"));

    // A document that does not exist writes nothing; neither does a folder that does not exist.
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    QVERIFY(!actions.writePdf(4711, none));
    QVERIFY(!QFile::exists(none));
    said.events.clear();
    QVERIFY(!actions.exportPdf(id, QUrl::fromLocalFile(dir.filePath(QStringLiteral("няма/папка.pdf")))));
    QCOMPARE(said.events, QStringList{"error:PDF файлът не може да бъде записан."});

    // Printing where no program opens a PDF: the file is written, and the message says where it is; Qt's own
    // message of the refused handler, which names the file, stays off the log.
    QObject noViewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &noViewer, "open"); // a handler without the method
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such method")));
    said.events.clear();
    const bool printed = actions.print(id);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(!printed);
    QCOMPARE(said.events.size(), 1);
    const QString prefix = QStringLiteral("error:Документът е подготвен за печат, но няма програма, която да отвори файла: ");
    QVERIFY2(said.events.constFirst().startsWith(prefix), qPrintable(said.events.constFirst()));
    const QString written = QDir::fromNativeSeparators(said.events.constFirst().mid(prefix.size()));
    QVERIFY(written.endsWith(QStringLiteral("/ФА 0000000001.pdf")));
    QCOMPARE(bytesOf(written).left(5), QByteArray("%PDF-"));
}

// The sums of an intra-Community supply, whose label is long, stay on the page and clear of their amounts.
void TestDocumentActions::pdfSumsFit()
{
    JournalSession s;
    DocumentActions actions;
    s.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE811569869', city = 'München' WHERE id = ?"), {s.german});
    DocumentInput in = invoice(s.german, {goodsLine(QStringLiteral("Бюро „Оптима“"), 3'000'000, 250'000'000, 0,
                                                    QStringLiteral("ВОД"))});
    in.typeCode = QStringLiteral("ФА");
    const qint64 id = s.post(in);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("вод.pdf"));
    QVERIFY(actions.writePdf(id, path));

    // Every word's box from the reader: none reaches past the page or into another on its line.
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                                           QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\""));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double width = page.match(boxes).captured(1).toDouble();
    QVERIFY(width > 500);
    struct Box {
        double x0, y0, x1, y1;
        QString text;
    };
    QList<Box> words;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), m.captured(5)});
    }
    const QString joined = [&] {
        QString all;
        for (const Box &b : words)
            all += b.text;
        return all;
    }();
    QVERIFY2(joined.contains(QStringLiteral("вътреобщностна")), qPrintable(joined));
    QVERIFY(joined.contains(QStringLiteral("750,00")));
    for (qsizetype i = 0; i < words.size(); ++i) {
        const Box &a = words.at(i);
        QVERIFY2(a.x0 >= 0 && a.x1 <= width, qPrintable(a.text));
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const Box &b = words.at(j);
            const bool sameLine = a.y0 < b.y1 - 1 && b.y0 < a.y1 - 1;
            QVERIFY2(!sameLine || a.x1 <= b.x0 + 0.5 || b.x1 <= a.x0 + 0.5, qPrintable(a.text + QLatin1Char('/') + b.text));
        }
    }
}

void TestDocumentActions::pdfNames()
{
    JournalSession s;
    DocumentActions actions;
    const qint64 posted = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 5000));
    const qint64 draft = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100));
    DocumentInput purchase = PostBooks::single(QStringLiteral("ФП"), s.bgWithVat, QStringLiteral("602"), 5000,
                                               QStringLiteral("12/2026"));
    const qint64 bought = s.post(purchase);
    QCOMPARE(actions.pdfFileName(posted), QStringLiteral("ФА 0000000001.pdf"));
    QCOMPARE(actions.pdfFileName(draft), QStringLiteral("МО чернова.pdf"));
    // A typed number may not make a path of the name.
    QCOMPARE(actions.pdfFileName(bought), QStringLiteral("ФП 12-2026.pdf"));
    QCOMPARE(actions.pdfFileName(4711), QStringLiteral("document.pdf"));
    QCOMPARE(actions.suggestedPdfUrl(draft).fileName(), QStringLiteral("МО чернова.pdf"));
    QVERIFY(actions.suggestedPdfUrl(draft).isLocalFile());
}

// The proposed files of the save dialogs in the documents folder, and the folder of the sample statements.
void TestDocumentActions::suggestedNames()
{
    JournalSession s;
    DocumentActions actions;
    PayrollActions payrollActions;
    AssetActions assetActions;
    const QString month = s.app.periodStart().toString(QStringLiteral("yyyy-MM"));
    QCOMPARE(payrollActions.suggestedSalaryFileUrl().fileName(), QStringLiteral("заплати-%1.xml").arg(month));
    QCOMPARE(payrollActions.suggestedPayslipsUrl().fileName(),
             QStringLiteral("Фишове %1.pdf").arg(s.app.periodStart().toString(QStringLiteral("MM-yyyy"))));
    const QUrl labels = assetActions.suggestedAssetLabelsUrl();
    QVERIFY(labels.isLocalFile());
    QCOMPARE(labels.fileName(),
             QStringLiteral("Етикети на активите %1.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    QCOMPARE(QFileInfo(labels.toLocalFile()).absolutePath(),
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    // Beside the tests there is no samples folder: the source tree's is taken.
    const QUrl samples = actions.samplesFolder();
    QVERIFY(samples.isLocalFile());
    QVERIFY2(QFileInfo::exists(QDir(samples.toLocalFile()).filePath(QStringLiteral("izvlechenie.csv"))),
             qPrintable(samples.toLocalFile()));
}

void TestDocumentActions::subjectExport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("action");

    QTest::newRow("employee") << "employee" << "Мария  Петрова/Иванова" << "Лични данни - Мария Петрова-Иванова.json"
                              << "Изведени лични данни (служител № %1)";
    QTest::newRow("partner") << "partner" << " Иван\t Иванов: \"Ико\" <ЕТ> a|b?*\\ " << "Лични данни - Иван Иванов- -Ико- -ЕТ- a-b---.json"
                             << "Изведени лични данни (контрагент № %1)";
    QTest::newRow("dots") << "employee" << "../../Петър" << "Лични данни - ..-..-Петър.json"
                          << "Изведени лични данни (служител № %1)";
}

void TestDocumentActions::subjectExport()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, action);
    JournalSession s;
    DeclarationActions declarationActions;
    const qint64 id = addPerson(s, kind, name);
    ChosenFolder folder;
    QCOMPARE(folder.url().scheme(), QStringLiteral("file"));
    // An earlier export of the same person is replaced.
    const QString path = QDir(folder.path).filePath(file);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly)
            && old.write(QStringLiteral("{\"company\": \"Вурузур ООД\", \"kind\": \"%1\", \"person\": {\"id\": %2}}")
                             .arg(kind)
                             .arg(id)
                             .toUtf8())
                > 0);
    old.close();

    Recorder said(s.app);
    QVERIFY(declarationActions.exportDeclaration("subject:" + kind + "-" + QString::number(id), folder.url()));
    QCOMPARE(said.events, QStringList{"toast:Данните за лицето са записани: " + QDir::toNativeSeparators(path)});
    QCOMPARE(folder.files(), QStringList{file});

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QJsonParseError problem;
    const QJsonObject json = QJsonDocument::fromJson(written.readAll(), &problem).object();
    QCOMPARE(problem.error, QJsonParseError::NoError);
    QCOMPARE(json.value("company").toString(), QStringLiteral("Вурузур ООД"));
    QCOMPARE(json.value("kind").toString(), kind);
    const QJsonObject person = json.value("person").toObject();
    QCOMPARE(person.value("id").toInteger(), id);
    QCOMPARE(person.value("name").toString(), name);

    QCOMPARE(exportRecords(s), QStringList{action.arg(id) + "|" + kind + "|" + QString::number(id)});
}

void TestDocumentActions::subjectRefusals()
{
    JournalSession s;
    DeclarationActions declarationActions;
    const qint64 id = addPerson(s, QStringLiteral("employee"), QStringLiteral("Мария Петрова"));
    ChosenFolder folder;
    Recorder said(s.app);

    // A key of no one, of a partner that is no natural person, in another spelling, or none.
    for (const QString &key : {QStringLiteral("employee-4711"), QStringLiteral("partner-%1").arg(id),
                               QStringLiteral("Employee-%1").arg(id), QString()})
        QVERIFY(!declarationActions.exportDeclaration("subject:" + key, folder.url()));
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("subject"), folder.url()));
    QCOMPARE(said.events, QStringList(5, QStringLiteral("error:Няма такова лице.")));

    // A user without the right: the refusal, journalled, and no file.
    said.events.clear();
    s.signInWithoutRights();
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("subject:employee-%1").arg(id), folder.url()));
    QCOMPARE(said.events.size(), 1);
    QVERIFY2(said.events.first().startsWith("error:Нямате право за това действие: " +
                                            access::rightTitle(QStringLiteral("admin.settings"))),
             qPrintable(said.events.first()));
    QSqlQuery refused = s.db->exec(QStringLiteral("SELECT count(*) FROM audit_log WHERE action LIKE 'Отказано действие:%' "
                                                  "AND details LIKE '%admin.settings%'"));
    QVERIFY(refused.next());
    QCOMPARE(refused.value(0).toInt(), 1);
    QCOMPARE(folder.files(), QStringList());
    QCOMPARE(exportRecords(s), QStringList());
}

void TestDocumentActions::subjectUnwritable()
{
    JournalSession s;
    DeclarationActions declarationActions;
    const qint64 id = addPerson(s, QStringLiteral("partner"), QStringLiteral("Иван Иванов"));
    const QString what = QStringLiteral("subject:partner-%1").arg(id);
    ChosenFolder folder;
    Recorder said(s.app);

    // A folder that does not exist.
    const QString missing = QDir(folder.path).filePath(QStringLiteral("няма я"));
    QVERIFY(!declarationActions.exportDeclaration(what, QUrl::fromLocalFile(missing)));
    // The file's name taken by a folder, which stays as it was.
    const QString taken = QDir(folder.path).filePath(QStringLiteral("Лични данни - Иван Иванов.json"));
    QVERIFY(QDir().mkpath(taken + "/вътре"));
    QVERIFY(!declarationActions.exportDeclaration(what, folder.url()));

    const QString error = QStringLiteral("error:Файлът „%1“ не може да бъде записан: %2.");
    QCOMPARE(said.events,
             (QStringList{error.arg(QDir::toNativeSeparators(QDir(missing).filePath("Лични данни - Иван Иванов.json")),
                                    QStringLiteral("папката не съществува")),
                          error.arg(QDir::toNativeSeparators(taken), QStringLiteral("на това място има папка"))}));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(folder.files(), QStringList{QStringLiteral("Лични данни - Иван Иванов.json")});
    QVERIFY(QFileInfo(taken).isDir());
    QCOMPARE(QDir(taken).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("вътре")});
    QCOMPARE(exportRecords(s), QStringList());
}

void TestDocumentActions::unknownKinds_data()
{
    QTest::addColumn<QString>("what");
    for (const char *what : {"Templates:0", "D1:2026-3", "Subject:employee-1", "subjects:employee-1", "Exchange:2026"})
        QTest::newRow(what) << QString::fromUtf8(what);
}

// Kinds are told apart exactly: any other goes to the payroll declarations, which know no such file.
void TestDocumentActions::unknownKinds()
{
    QFETCH(QString, what);
    JournalSession s;
    DeclarationActions declarationActions;
    addPerson(s, QStringLiteral("employee"), QStringLiteral("Мария Петрова"));
    ChosenFolder folder;
    Recorder said(s.app);
    QVERIFY(!declarationActions.exportDeclaration(what, folder.url()));
    QCOMPARE(said.events, QStringList{"error:Непознат вид файл."});
    QCOMPARE(folder.files(), QStringList());
}

// The exchange file of a year under the year as a number, and the BI views into "Orvexa BI": each written beside
// the window, with a line in the status bar meanwhile and one file at a time.
void TestDocumentActions::exchangeAndBiFiles()
{
    JournalSession s;
    ExchangeActions exchangeActions;
    ChosenFolder folder;
    Recorder said(s.app);
    const QString file = QDir(folder.path).filePath(QStringLiteral("orx-obmen-2026.json"));
    QVERIFY(exchangeActions.exportExchange(QStringLiteral("2026"), folder.url()));
    QCOMPARE(s.app.jobText(), QStringLiteral("Записване на данните за 2026 г. за обмен…"));
    QVERIFY(!exchangeActions.exportBiViews(folder.url()));
    QCOMPARE(said.events,
             QStringList{"error:Друг файл още се записва (Записване на данните за 2026 г. за обмен…). Изчакайте го."});
    said.events.clear();
    QTRY_COMPARE_WITH_TIMEOUT(said.events, QStringList{"toast:Данните за 2026 г. са записани: " + QDir::toNativeSeparators(file)},
                              30000);
    QCOMPARE(s.app.jobText(), QString());
    QCOMPARE(test::bytesOf(file), (ExchangeService{s.d(), s.app.userName()}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31))));
    said.events.clear();
    QVERIFY(exchangeActions.exportExchange(QStringLiteral("../../x"), folder.url()));
    QTRY_COMPARE_WITH_TIMEOUT(said.events.size(), 1, 30000);
    QVERIFY(QFileInfo::exists(QDir(folder.path).filePath(QStringLiteral("orx-obmen-0.json"))));

    said.events.clear();
    const QString bi = QDir(folder.path).filePath(QStringLiteral("Orvexa BI"));
    QVERIFY(exchangeActions.exportBiViews(folder.url()));
    QCOMPARE(s.app.jobText(), QStringLiteral("Записване на таблиците за BI…"));
    QTRY_COMPARE_WITH_TIMEOUT(said.events, QStringList{"toast:Записани са 5 таблици в " + QDir::toNativeSeparators(bi)}, 30000);
    QCOMPARE(QDir(bi).entryList(QDir::Files, QDir::Name),
             (QStringList{"bi_account_months.csv", "bi_documents.csv", "bi_invoice_lines.csv", "bi_ledger.csv",
                          "bi_partners.csv"}));

    // A folder that cannot be written is told, with why, when the writing ends.
    said.events.clear();
    const QString missing = QDir(folder.path).filePath(QStringLiteral("няма я/и тя"));
    QVERIFY(QFile(QDir(folder.path).filePath(QStringLiteral("няма я"))).open(QIODevice::WriteOnly));
    QVERIFY(exchangeActions.exportExchange(QStringLiteral("2026"), QUrl::fromLocalFile(missing)));
    QTRY_COMPARE_WITH_TIMEOUT(
        said.events,
        QStringList{"error:Файлът „" + QDir::toNativeSeparators(QDir(missing).filePath("orx-obmen-2026.json")) +
                    "“ не може да бъде записан: папката не съществува."},
        30000);
}

// The year's statements into "ГФО <year>" as PDF with their Cyrillic text and embedded fonts, and into
// "Отчет за НСИ <year>" as XLSX; the folder is named by the year as a number only.
void TestDocumentActions::statementFiles()
{
    JournalSession s;
    DeclarationActions declarationActions;
    ChosenFolder folder;
    Recorder said(s.app);
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("gfo:2026"), folder.url()));
    QCOMPARE(said.events, QStringList{"error:За 2026 г. няма осчетоводени документи."});
    QCOMPARE(folder.files(), QStringList());

    s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    said.events.clear();
    QVERIFY(declarationActions.exportDeclaration(QStringLiteral("gfo:2026"), folder.url()));
    const QString package = QDir(folder.path).filePath(QStringLiteral("ГФО 2026"));
    QCOMPARE(said.events, QStringList{"toast:Записани са 5 файла в " + QDir::toNativeSeparators(package)});
    const QString sheet = QDir(package).filePath(QStringLiteral("1 Счетоводен баланс 2026.pdf"));
    QVERIFY(QFileInfo(sheet).size() > 0);
    const QString text = run(QStringLiteral("pdftotext"), {sheet, QStringLiteral("-")});
    if (!text.isEmpty()) {
        QVERIFY(text.contains(QStringLiteral("Счетоводен баланс")));
        QVERIFY(text.contains(QStringLiteral("Вурузур ООД")));
        // Every font embedded: the fifth column from the end of each font line.
        const QStringList fonts = run(QStringLiteral("pdffonts"), {sheet}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(fonts.size() > 2);
        for (const QString &font : fonts.mid(2)) {
            const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(columns.at(columns.size() - 5), QStringLiteral("yes"));
        }
    }

    QVERIFY(declarationActions.exportDeclaration(QStringLiteral("nsi:2026"), folder.url()));
    QVERIFY(QFileInfo::exists(QDir(folder.path).filePath(
        QStringLiteral("Отчет за НСИ 2026/5 Справка за нетекущите (дълготрайните) активи 2026.xlsx"))));
    // A request whose argument is no year writes nothing and creates no folder from its text.
    said.events.clear();
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("gfo:../../x"), folder.url()));
    QCOMPARE(said.events, QStringList{"error:За 0 г. няма осчетоводени документи."});
    QCOMPARE(folder.files(), (QStringList{"ГФО 2026", "Отчет за НСИ 2026"}));
}

// The payroll declaration kinds go to the declaration service: its refusal as an error, its file with its count.
void TestDocumentActions::payrollDeclarationFiles()
{
    JournalSession s;
    DeclarationActions declarationActions;
    ChosenFolder folder;
    Recorder said(s.app);
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("d6:2026-3"), folder.url()));
    QVERIFY(!declarationActions.exportDeclaration(QStringLiteral("etz:0"), folder.url()));
    QCOMPARE(said.events, (QStringList{"error:Първо осчетоводете ведомостта за 03.2026.",
                                       "error:Няма трудови записи, готови за подаване."}));
    QCOMPARE(folder.files(), QStringList());

    s.db->exec(QStringLiteral("UPDATE company SET eik = '123456789'"));
    s.db->exec(QStringLiteral("INSERT INTO employees (name, egn, hired_on, salary_cents, nkpd, kid, ekatte, "
                              "contract_basis) VALUES ('Мария Петрова', '8501011234', '2026-01-05', 150000, "
                              "'25121001', '6201', '68134', '001')"));
    said.events.clear();
    QVERIFY(declarationActions.exportDeclaration(QStringLiteral("etz:0"), folder.url()));
    const QString sub = QStringLiteral("Трудови записи от %1").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    // The file is named, and the declarations' page is read again.
    QCOMPARE(said.events, (QStringList{"toast:Файлът за НАП е записан: "
                                           + QDir::toNativeSeparators(folder.path + "/" + sub + "/ETZ123456789.XML")
                                           + " · записи: 1",
                                       "changed"}));
    QCOMPARE(folder.files(), QStringList{sub});
}


// The two templates with a byte-order mark and the guide as it is compiled in, in "Образци за импорт"; an earlier
// set is replaced, and a folder that cannot be made is refused.
void TestDocumentActions::importTemplates()
{
    JournalSession s;
    ExchangeActions exchangeActions;
    ChosenFolder folder;
    const QString target = QDir(folder.path).filePath(QStringLiteral("Образци за импорт"));
    QVERIFY(QDir().mkpath(target));
    QFile old(QDir(target).filePath(QStringLiteral("kontragenti.csv")));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("стар образец с дълъг текст") > 0);
    old.close();

    Recorder said(s.app);
    QVERIFY(exchangeActions.exportTemplates(folder.url()));
    QCOMPARE(said.events, QStringList{"toast:Образците и описанието на форматите са в " + QDir::toNativeSeparators(target)});
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("kontragenti.csv"), QStringLiteral("stoki-i-uslugi.csv"),
                          QStringLiteral("Формати за обмен.md")}));
    const auto bytes = [&](const QString &name) {
        QFile f(QDir(target).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(bytes(QStringLiteral("kontragenti.csv")), "\xEF\xBB\xBF" + ExchangeService::partnersTemplate().toUtf8());
    QCOMPARE(bytes(QStringLiteral("stoki-i-uslugi.csv")),
             "\xEF\xBB\xBF" + QStringLiteral("код;наименование;вид;мярка;продажна цена;покупна цена;ДДС %\r\n"
                                            "С100;Офис стол;стока;бр;120,00;80,00;20\r\n"
                                            "У100;Монтаж;услуга;ч;30,00;;20\r\n")
                                 .toUtf8());
    QFile guide(QStringLiteral(":/docs/obmen-na-danni.md"));
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QCOMPARE(bytes(QStringLiteral("Формати за обмен.md")), guide.readAll());

    said.events.clear();
    const QString file = QDir(folder.path).filePath(QStringLiteral("файл"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!exchangeActions.exportTemplates(QUrl::fromLocalFile(file)));
    QCOMPARE(said.events, QStringList{"error:Образците не могат да бъдат записани в „" +
                                      QDir::toNativeSeparators(QDir(file).filePath(QStringLiteral("Образци за импорт"))) + "“."});
}

QTEST_MAIN(TestDocumentActions)
#include "tst_documentactions.moc"
