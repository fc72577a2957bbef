// Journal lines from a table into draft documents, all or nothing.

#include "bookfixture.h"

#include "core/access.h"
#include "core/textbound.h"
#include "services/attachments.h"
#include "services/documents.h"
#include "services/entryimport.h"
#include "services/gdpr.h"
#include "services/settlements.h"

#include <QThread>

#include <atomic>
#include <memory>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");
const QString Heading = QStringLiteral("дата;вид;номер;основание;дебит;кредит;сума;контрагент;бележка\n");

struct Journal : Books {
    Journal()
    {
        for (const char *code : {"401", "411", "421", "422", "304", "4531", "4532", "4539", "501", "503", "602", "604", "702"})
            account(QLatin1String(code), QStringLiteral("active_passive"));
        account(QStringLiteral("50"), QStringLiteral("group"));
        account(QStringLiteral("609"), QStringLiteral("expense"), {}, {}, {}, false);
        partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234567"));
        closeMonth(2026, 1);
    }
    EntryImportResult run(const QString &text, bool leva = false) const
    {
        return EntryImport(*db, User).importCsv(text, leva);
    }
    // The balance of posted journal lines on the account, debit positive.
    qint64 balance(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = ?1 THEN e.amount_cents ELSE 0 END "
                                         "- CASE WHEN e.credit_code = ?1 THEN e.amount_cents ELSE 0 END), 0) FROM entries e "
                                         "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted'"),
                          {code})
            .toLongLong();
    }
    // What each sub-ledger holds against its accounts, as "what: account / ledger"; all pairs equal when whole.
    QStringList ledgers() const
    {
        const auto open = [&](SettlementSide side) {
            qint64 sum = 0;
            for (const OpenItem &item : SettlementService{*db}.items(side, false))
                sum += item.amount.cents - item.paid.cents;
            return sum;
        };
        const auto sum = [&](const char *sql) { return db->scalar(QLatin1String(sql)).toLongLong(); };
        const qint64 vatMoved = sum("SELECT COALESCE(SUM(e.amount_cents), 0) FROM entries e JOIN documents d ON d.id = "
                                    "e.document_id WHERE d.status = 'posted' AND (e.debit_code IN ('4531', '4532') OR "
                                    "e.credit_code IN ('4531', '4532'))");
        return {QStringLiteral("411: %1 / %2").arg(balance(QStringLiteral("411"))).arg(open(SettlementSide::Receivable)),
                QStringLiteral("401: %1 / %2").arg(-balance(QStringLiteral("401"))).arg(open(SettlementSide::Payable)),
                QStringLiteral("421: %1 / %2")
                    .arg(-balance(QStringLiteral("421")))
                    .arg(sum("SELECT COALESCE(SUM(net_cents), 0) FROM payroll_lines")),
                QStringLiteral("304: %1 / %2")
                    .arg(balance(QStringLiteral("304")))
                    .arg(sum("SELECT COALESCE(SUM(value_cents), 0) FROM stock_moves")),
                QStringLiteral("453x: %1 / %2")
                    .arg(vatMoved)
                    .arg(sum("SELECT COALESCE(SUM(ABS(vat_cents)), 0) FROM vat_entries"))};
    }
    QString lines(qint64 doc) const
    {
        return db->scalar(QStringLiteral("SELECT group_concat(debit_code || '/' || credit_code || ' ' || amount_cents "
                                         "|| ' ' || note || ' ' || COALESCE(partner_id, 0), '; ') FROM (SELECT * "
                                         "FROM entries WHERE document_id = ? ORDER BY line_no)"),
                          {doc})
            .toString();
    }
};

} // namespace

class TestEntryImport : public QObject {
    Q_OBJECT

private slots:
    void documentsFromLines();
    void typesAndTheirLedgers_data();
    void typesAndTheirLedgers();
    void refusals_data();
    void refusals();
    void leva();
    void refusedByTheDocumentService();
    void limits();
    void tenThousandLines();
    void besideAnotherWriter();
    void afterTheNewestWasDeleted();
    void erasedSinceTheReading_data();
    void erasedSinceTheReading();
};

void TestEntryImport::documentsFromLines()
{
    Journal j;
    const QString text = Heading +
                         QStringLiteral("\n"
                                        "05.02.2026;;15;Наем;602;503;1200,00;;офис\n"
                                        "05.02.2026;МО;15;Наем;411;702;240.50;родопи оод\n"
                                        "2026-02-06;бб;;;503;411;10\n"
                                        "05.02.2026;МО;15;Наем;501;503;1\n"
                                        "\"05.02.2026\"\t\tx\t\t501\t503\t7,5\n");
    // "бб" is no type: the third line is refused first.
    QCOMPARE(j.run(text).error, QStringLiteral("Ред 5: вид „ББ“ не се импортира; използвайте МО, БИ, ПКО или РКО."));
    const EntryImportResult r = j.run(QString(text).replace(QStringLiteral(";бб;"), QStringLiteral(";БИ;")));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 4);
    QCOMPARE(r.entries, 5);
    QCOMPARE(r.ids.size(), 4);
    // One document of the first two lines; the same key after another document starts a new one.
    QCOMPARE(j.lines(r.ids[0]), QStringLiteral("602/503 120000 офис 0; 411/702 24050  1"));
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT type_code || '|' || basis || '|' || partner_label || '|' || status "
                                         "FROM documents WHERE id = ?"),
                          {r.ids[0]})
                 .toString(),
             QStringLiteral("МО|Наем (№ 15)|Импорт|draft"));
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT type_code || '|' || basis FROM documents WHERE id = ?"), {r.ids[1]})
                 .toString(),
             QStringLiteral("БИ|Импортирана операция"));
    QCOMPARE(j.lines(r.ids[2]), QStringLiteral("501/503 100  0"));
    // A tab-separated line with quotes.
    QCOMPARE(j.lines(r.ids[3]), QStringLiteral("501/503 750  0"));
    QCOMPARE(j.lastAction(), QStringLiteral("Импортирани 4 документа (5 статии) като чернови"));

    // The number and the basis are told apart as fields, not by their joined text.
    const EntryImportResult apart = j.run(Heading + QStringLiteral("05.02.2026;МО;1|2;Наем;602;503;1\n"
                                                                   "05.02.2026;МО;1;2|Наем;602;503;1\n"));
    QCOMPARE(apart.error, QString());
    QCOMPARE(apart.documents, 2);
}

void TestEntryImport::typesAndTheirLedgers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("taken");
    // Each type with the line it would carry. A type with a ledger of its own (invoices and notes, protocols,
    // payroll, stock, advance reports, cash VAT protocols, customs declarations) would book its accounts without
    // that ledger, so only the types whose lines are all they do are taken.
    QTest::newRow("ФА") << "ФА;7;Продажба;411;702;100,00;Родопи ООД" << false;
    QTest::newRow("КИ") << "КИ;7;Кредитно;702;411;100,00;Родопи ООД" << false;
    QTest::newRow("ДИ") << "ДИ;7;Дебитно;411;702;100,00;Родопи ООД" << false;
    QTest::newRow("ФП") << "ФП;7;Покупка;602;401;100,00;Родопи ООД" << false;
    QTest::newRow("ПР") << "ПР;7;Протокол;602;401;100,00;Родопи ООД" << false;
    QTest::newRow("ВЗ") << "ВЗ;7;Заплати;604;421;100,00" << false;
    QTest::newRow("СР") << "СР;7;Стока;304;401;100,00;Родопи ООД" << false;
    QTest::newRow("АО") << "АО;7;Аванс;4531;422;100,00" << false;
    QTest::newRow("ПК") << "ПК;7;Касов ДДС;4539;4532;100,00" << false;
    QTest::newRow("МД") << "МД;7;Мито;4531;401;100,00;Родопи ООД" << false;
    QTest::newRow("ПС") << "ПС;7;Приключване;702;602;100,00" << false;
    QTest::newRow("МО") << "МО;7;Наем;602;503;100,00" << true;
    QTest::newRow("БИ") << "БИ;7;Внос;503;501;100,00" << true;
    QTest::newRow("ПКО") << "ПКО;7;Теглене;501;503;100,00" << true;
    QTest::newRow("РКО") << "РКО;7;Разход;602;501;100,00" << true;
}

// A line of each type, and whatever the import made posted: every sub-ledger still agrees with its accounts, and
// a refused type leaves the file as it was, its number series too.
void TestEntryImport::typesAndTheirLedgers()
{
    QFETCH(QString, line);
    QFETCH(bool, taken);
    Journal j;
    const QString before = snapshot(*j.db);
    const EntryImportResult r = j.run(Heading + QStringLiteral("05.02.2026;") + line);
    const QString type = line.section(QLatin1Char(';'), 0, 0);
    if (!taken) {
        QCOMPARE(r.error, QStringLiteral("Ред 2: вид „%1“ не се импортира; използвайте МО, БИ, ПКО или РКО.").arg(type));
        QCOMPARE(snapshot(*j.db), before);
    } else {
        QCOMPARE(r.error, QString());
        QCOMPARE(r.ids.size(), 1);
        DocumentService documents(*j.db, User, PostingAccounts{});
        QCOMPARE(documents.post(r.ids.first()).error, QString());
        QCOMPARE(j.db->scalar(QStringLiteral("SELECT type_code || ' ' || status FROM documents WHERE id = ?"), {r.ids.first()})
                     .toString(),
                 type + QStringLiteral(" posted"));
    }
    const QStringList whole = {QStringLiteral("411: 0 / 0"), QStringLiteral("401: 0 / 0"), QStringLiteral("421: 0 / 0"),
                               QStringLiteral("304: 0 / 0"), QStringLiteral("453x: 0 / 0")};
    QCOMPARE(j.ledgers(), whole);
}

void TestEntryImport::refusals_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("too few fields") << "05.02.2026;МО;1;Наем;602;503"
                                    << "Ред 3: очакват се поне 7 полета: дата;вид;номер;основание;дебит;кредит;сума.";
    QTest::newRow("bad date") << "31.02.2026;МО;1;Наем;602;503;10"
                              << "Ред 3: невалидна дата „31.02.2026“ (дд.мм.гггг).";
    QTest::newRow("closed month") << "15.01.2026;МО;1;Наем;602;503;10" << "Ред 3: периодът 01.2026 е приключен.";
    QTest::newRow("storno type") << "05.02.2026;СТ;1;Наем;602;503;10"
                                 << "Ред 3: вид „СТ“ не се импортира; използвайте МО, БИ, ПКО или РКО.";
    // A closing entry is numbered automatically and still not imported: only the year-end closing makes it.
    QTest::newRow("closing type") << "05.02.2026;ПС;1;Наем;602;503;10"
                                  << "Ред 3: вид „ПС“ не се импортира; използвайте МО, БИ, ПКО или РКО.";
    QTest::newRow("unknown account") << "05.02.2026;МО;1;Наем;6021;503;10"
                                     << "Ред 3: няма активна аналитична сметка 6021 или 503.";
    QTest::newRow("group account") << "05.02.2026;МО;1;Наем;50;503;10"
                                   << "Ред 3: няма активна аналитична сметка 50 или 503.";
    QTest::newRow("inactive account") << "05.02.2026;МО;1;Наем;609;503;10"
                                      << "Ред 3: няма активна аналитична сметка 609 или 503.";
    QTest::newRow("one account on both sides") << "05.02.2026;МО;1;Наем;503;503;10"
                                               << "Ред 3: дебит и кредит са една и съща сметка.";
    QTest::newRow("zero amount") << "05.02.2026;МО;1;Наем;602;503;0" << "Ред 3: невалидна сума „0“.";
    QTest::newRow("three decimals") << "05.02.2026;МО;1;Наем;602;503;1,005" << "Ред 3: невалидна сума „1,005“.";
    QTest::newRow("text amount") << "05.02.2026;МО;1;Наем;602;503;сто" << "Ред 3: невалидна сума „сто“.";
    // Past the bound of money: one cent over it, and the amount whose two lines pass 64 bits.
    const QString bound = QStringLiteral(" EUR е твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
    QTest::newRow("amount past the bound") << "05.02.2026;МО;1;Наем;602;503;100000000000,00"
                                           << "Ред 3: Сумата 100\u00A0000\u00A0000\u00A0000,00" + bound;
    QTest::newRow("amount past 64 bits twice") << "05.02.2026;МО;1;Наем;602;503;50 000 000 000 000 000,00"
                                               << "Ред 3: Сумата 50\u00A0000\u00A0000\u00A0000\u00A0000\u00A0000,00" + bound;
    QTest::newRow("unknown partner") << "05.02.2026;МО;1;Наем;602;503;10;Пирин АД"
                                     << "Ред 3: няма контрагент „Пирин АД“ (име или ЕИК).";
    // The texts of a line are bounded, a line of megabytes as well.
    const QString limit = QString(EntryImport::MaxText, QLatin1Char('x'));
    // A document's number as the form bounds it.
    QTest::newRow("long number") << "05.02.2026;МО;1" + QString(textbound::Code, QLatin1Char('x')) + ";Наем;602;503;10"
                                 << "Ред 3: Номерът е до 50 знака, а тук са 51.";
    QTest::newRow("long basis") << "05.02.2026;МО;1;" + limit + "x;602;503;10"
                                << "Ред 3: Основанието е до 500 знака, а тук са 501.";
    QTest::newRow("long note") << "05.02.2026;МО;1;Наем;602;503;10;;" + limit + "x"
                               << "Ред 3: Бележката е до 500 знака, а тук са 501.";
    QTest::newRow("20 MB basis") << "05.02.2026;МО;1;" + QString(20'000'000, QLatin1Char('x')) + ";602;503;10"
                                 << "Ред 3: Основанието е до 500 знака, а тук са 20\u00A0000\u00A0000.";
    QTest::newRow("a heading after data is data") << "дата;вид;номер;основание;дебит;кредит;сума"
                                                  << "Ред 3: невалидна дата „дата“ (дд.мм.гггг).";
}

// A good first line, then the bad one: the whole file is refused and nothing is saved.
void TestEntryImport::refusals()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    Journal j;
    const QString before = snapshot(*j.db);
    const EntryImportResult r = j.run(Heading + QStringLiteral("05.02.2026;МО;1;Наем;602;503;10;131234567\n") + line);
    QCOMPARE(r.error, error);
    QCOMPARE(r.documents, 0);
    QVERIFY(r.ids.isEmpty());
    QCOMPARE(snapshot(*j.db), before);
}

// One stotinka is 0.511 cents: one euro cent, half away from zero; 1 955,83 leva are 1 000 euro.
void TestEntryImport::leva()
{
    Journal j;
    const EntryImportResult r = j.run(QStringLiteral("05.02.2026;МО;1;Наем;602;503;0,01\n"
                                                     "05.02.2026;МО;1;Наем;602;503;1955,83\n"),
                                      true);
    QCOMPARE(r.error, QString());
    QCOMPARE(j.lines(r.ids[0]), QStringLiteral("602/503 1  0; 602/503 100000  0"));
    QCOMPARE(j.lastAction(), QStringLiteral("Импортиран 1 документ (2 статии) като чернова, суми от лева по 1,95583"));
    QCOMPARE(j.run(QStringLiteral("05.02.2026;МО;1;Наем;602;503;0"), true).error,
             QStringLiteral("Ред 1: невалидна сума „0“."));
    QCOMPARE(j.run(QStringLiteral("нищо;такова\n\n")).error, QStringLiteral("Файлът няма редове със статии."));

    const QString stefka = QStringLiteral("Стефка Одиторова");
    j.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('st', ?, 'auditor')"), {stefka});
    QCOMPARE(EntryImport(*j.db, stefka).importCsv(QStringLiteral("05.02.2026;МО;1;Наем;602;503;1"), false).error,
             access::denied(*j.db, stefka, QStringLiteral("ops.enter")));
}

// A write of the third document fails: none of the first two stays, and the message names its first line.
void TestEntryImport::refusedByTheDocumentService()
{
    Journal j;
    j.db->exec(QStringLiteral("CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON documents WHEN NEW.basis LIKE 'В%' "
                              "BEGIN SELECT RAISE(ABORT, 'Отказан запис.'); END"));
    const QString before = snapshot(*j.db);
    const EntryImportResult r = j.run(QStringLiteral("05.02.2026;МО;1;А;602;503;1\n"
                                                     "06.02.2026;МО;2;Б;602;503;1\n"
                                                     "\n"
                                                     "07.02.2026;МО;3;В;602;503;1\n"
                                                     "07.02.2026;МО;3;В;602;503;1\n"));
    QCOMPARE(r.error, QStringLiteral("Ред 4: Отказан запис."));
    QVERIFY(r.ids.isEmpty());
    QCOMPARE(snapshot(*j.db), before);
}

// The longest texts are taken; one line more than a file may hold refuses the whole file, blank lines and the
// heading not counted.
void TestEntryImport::limits()
{
    Journal j;
    const QString limit = QString(EntryImport::MaxText, QChar(0x0436));
    const EntryImportResult longest = j.run(QStringLiteral("05.02.2026;МО;;%1;602;503;10;;%1").arg(limit));
    QCOMPARE(longest.error, QString());
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT length(d.basis) + length(e.note) FROM documents d JOIN entries e ON "
                                         "e.document_id = d.id WHERE d.id = ?"),
                          {longest.ids.first()})
                 .toInt(),
             2 * EntryImport::MaxText);

    QString text = Heading + QStringLiteral("\n");
    for (qsizetype i = 0; i < EntryImport::MaxLines; ++i)
        text += QStringLiteral("05.02.2026;МО;1;Наем;602;503;1\n");
    text += QStringLiteral("\n\n");
    const QString before = snapshot(*j.db);
    const QString tooMany = QStringLiteral("Файлът е твърде голям за импорт на статии: един файл има най-много "
                                           "100\u00A0000 реда.");
    QCOMPARE(j.run(text + QStringLiteral("05.02.2026;МО;1;Наем;602;503;1\n")).error, tooMany);
    QCOMPARE(snapshot(*j.db), before);
    // The bound itself is read whole.
    const EntryImportRead read = EntryImport(*j.db, User).read(text, false);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.documents.size(), 1);
    QCOMPARE(read.documents.first().lines.size(), EntryImport::MaxLines);
}

void TestEntryImport::tenThousandLines()
{
    Journal j;
    QString text = Heading;
    qint64 total = 0;
    for (int i = 0; i < 10'000; ++i) {
        const int cents = 100 + i;
        total += cents;
        text += QStringLiteral("%1.02.2026;МО;%2;Покупка;602;503;%3,%4\n")
                    .arg(1 + (i / 2) % 28)
                    .arg(i / 2)
                    .arg(cents / 100)
                    .arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    const EntryImportResult r = j.run(text);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.documents, 5000);
    QCOMPARE(r.entries, 10'000);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")), 5000);
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries")).toLongLong(), total);
}

// The import runs on a connection of its own while another one (the window's) saves drafts all the while, with the
// program's own wait for the write lock: none of its saves is refused, and the file holds both as one after the
// other would leave it. The import writes its 15,000 drafts in one short transaction, after reading and checking.
void TestEntryImport::besideAnotherWriter()
{
    Journal j;
    QString text = Heading;
    for (int i = 0; i < 30'000; ++i)
        text += QStringLiteral("05.02.2026;МО;%1;Покупка;602;503;1,00\n").arg(i / 2);
    EntryImportResult imported;
    std::atomic<bool> done{false};
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        const std::unique_ptr<Database> db = Database::open(j.path(), Database::DamageCheck::Later);
        imported = EntryImport(*db, User).importCsv(text, false);
        done = true;
    }));
    const std::unique_ptr<Database> window = Database::open(j.path(), Database::DamageCheck::Later);
    DocumentService documents(*window, User, PostingAccounts{});
    DocumentInput input;
    input.typeCode = QStringLiteral("МО");
    input.date = QDate(2026, 2, 6);
    input.basis = QStringLiteral("От прозореца");
    EntryLine line;
    line.debit = QStringLiteral("602");
    line.credit = QStringLiteral("503");
    line.amount = Money{250};
    QStringList refused;
    int saved = 0;
    worker->start();
    do {
        const OpResult r = documents.saveLines(input, {line}, false);
        if (r.ok())
            ++saved;
        else
            refused << r.error;
    } while (!done);
    QVERIFY(worker->wait(60000));
    QCOMPARE(refused, QStringList());
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.documents, 15'000);
    QVERIFY(saved > 0);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE basis LIKE 'Покупка (№ %'")), 15'000);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE basis = 'От прозореца'")), saved);
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT SUM(amount_cents) FROM entries")).toLongLong(), 30'000 * 100 + saved * 250);
    // Every draft has its record, and the import one of the whole file.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = 'Записана чернова МО' AND entity_id "
                                    "IN (SELECT id FROM documents)")),
             15'000 + saved);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action LIKE 'Импортирани %' AND entity = "
                                    "'document' AND entity_id IS NULL")),
             1);
}

// The newest document, with a file attached, deleted as a draft: the imported drafts take ids after it, so that
// none shows its file or its trail; nor after an imported draft deleted in turn.
void TestEntryImport::afterTheNewestWasDeleted()
{
    Journal j;
    DocumentService documents(*j.db, User, PostingAccounts{});
    DocumentInput order;
    order.typeCode = QStringLiteral("МО");
    order.date = QDate(2026, 12, 3);
    order.basis = QStringLiteral("Наем");
    EntryLine rent;
    rent.debit = QStringLiteral("602");
    rent.credit = QStringLiteral("503");
    rent.amount = Money{1000};
    const qint64 draft = documents.saveLines(order, {rent}, false).id;
    QVERIFY(draft > 0);
    const AttachmentService attachments(*j.db, User);
    QCOMPARE(attachments.add(QStringLiteral("договор.txt"), "Договор за наем", QStringLiteral("document"), draft, 0, {})
                 .error,
             QString());
    QCOMPARE(attachments.count(QStringLiteral("document"), draft), 1);
    QCOMPARE(documents.deleteDraft(draft).error, QString());
    const auto trail = [&](qint64 id) {
        return j.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'document' AND entity_id = ?"), {id});
    };
    const int deletedTrail = trail(draft);
    QVERIFY(deletedTrail >= 2);

    const QString line = Heading + QStringLiteral("03.12.2026;МО;1;Внос;602;503;10,00\n");
    const EntryImportResult first = j.run(line);
    QCOMPARE(first.error, QString());
    QCOMPARE(first.ids, QList<qint64>{draft + 1});
    QCOMPARE(attachments.count(QStringLiteral("document"), draft + 1), 0);
    QCOMPARE(trail(draft + 1), 1);
    QCOMPARE(trail(draft), deletedTrail);
    // The deleted draft's file went back to the inbox, and no later document takes it by the id.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM attachment_links WHERE entity = 'document' AND entity_id = ?"),
                     {draft}),
             0);
    QCOMPARE(attachments.list(QStringLiteral("inbox"), 0, {}, false).size(), 1);

    QCOMPARE(documents.deleteDraft(draft + 1).error, QString());
    const EntryImportResult second = j.run(line);
    QCOMPARE(second.error, QString());
    QCOMPARE(second.ids, QList<qint64>{draft + 2});
    QCOMPARE(trail(draft + 2), 1);
    // Documents saved after the import go on from there as well.
    QCOMPARE(documents.saveLines(order, {rent}, false).id, draft + 3);
}

QTEST_GUILESS_MAIN(TestEntryImport)

#include "tst_entryimport.moc"

void TestEntryImport::erasedSinceTheReading_data()
{
    QTest::addColumn<QString>("named"); // how the file names Иван Петров
    QTest::addColumn<QString>("erased");
    QTest::addColumn<QString>("error");
    const QString refused =
        QStringLiteral("Ред 3: контрагентът е с данни, заличени в тази фирма: редът не може да бъде внесен.");
    QTest::newRow("by name") << "Иван Петров" << "ivan" << refused;
    QTest::newRow("by name in other case") << "иван петров" << "ivan" << refused;
    QTest::newRow("by ЕГН") << "7501020018" << "ivan" << refused;
    // The name finds a namesake's card made since, but the lines were read as hers.
    QTest::newRow("by name, a namesake's card made since") << "Иван Петров" << "ivan" << refused;
    QTest::newRow("another person erased") << "Иван Петров" << "maria" << QString();
}

// A table read while its partner had her data, saved once they are erased: refused as a reading after the erasure
// refuses it, naming the first line of hers, and nothing is written.
void TestEntryImport::erasedSinceTheReading()
{
    QFETCH(QString, named);
    QFETCH(QString, erased);
    QFETCH(QString, error);
    Journal j;
    const bool namesake = QByteArray(QTest::currentDataTag()).contains("namesake");
    const QHash<QString, qint64> persons = {{QStringLiteral("ivan"), j.partner(QStringLiteral("Иван Петров"),
                                                                               QStringLiteral("7501020018"))},
                                            {QStringLiteral("maria"), j.partner(QStringLiteral("Мария Колева"),
                                                                                QStringLiteral("8802231574"))}};
    const QString text = Heading + QStringLiteral("05.02.2026;МО;1;Наем;602;503;10;Родопи ООД\n"
                                                  "05.02.2026;МО;1;Наем;602;503;20;%1\n"
                                                  "05.02.2026;МО;2;Ремонт;602;503;30;%1\n")
                                       .arg(named);
    const EntryImport import(*j.db, User);
    const EntryImportRead read = import.read(text, false);
    QCOMPARE(read.error, QString());

    const GdprService gdpr{*j.db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    j.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(persons.value(erased)), QDate(2027, 3, 21)).error, QString());
    if (namesake)
        j.partner(QStringLiteral("Иван Петров"), QStringLiteral("6101010010"));
    const QString before = snapshot(*j.db);
    const EntryImportResult saved = import.save(read, false);
    QCOMPARE(saved.error, error);
    if (!error.isEmpty()) {
        QCOMPARE(saved.documents, 0);
        QVERIFY(saved.ids.isEmpty());
        QCOMPARE(snapshot(*j.db), before);
        // The same words as the reading gives now; with the namesake, it takes hers.
        QCOMPARE(j.run(text).error, namesake ? QString() : error);
        return;
    }
    QCOMPARE(saved.documents, 2);
    QCOMPARE(j.lines(saved.ids.at(1)), QStringLiteral("602/503 3000  %1").arg(persons.value(QStringLiteral("ivan"))));
}
