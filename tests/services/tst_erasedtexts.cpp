// A person whose data are erased here, a partner or an employee, named only in a free text an import brings from
// outside (a journal line's note or basis, an exchange file's basis, note, partner label or account name, a chart
// table's account name): the import is refused without naming her, and nothing is written.

#include "bookfixture.h"
#include "exchangefixture.h"

#include "core/access.h"
#include "services/chart.h"
#include "services/documents.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/gdpr.h"
#include "services/stock.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");
const QString Ivan = QStringLiteral("Иван Петров Иванов");
const QString Heading = QStringLiteral("дата;вид;номер;основание;дебит;кредит;сума;контрагент;бележка\n");
const QString Gergana = QStringLiteral("Гергана Петкова Стоянова");

// The company with Иван Петров Иванов, ЕГН 7501020018, and a live card of Мария Колева.
struct Journal : Books {
    qint64 ivan = 0;
    Journal()
    {
        for (const char *code : {"304", "503", "602"})
            account(QLatin1String(code), QStringLiteral("active_passive"));
        ivan = partner(Ivan, QStringLiteral("7501020018"));
        partner(QStringLiteral("Мария Колева"), QStringLiteral("8802231574"));
    }
};

// The exchange file taken by a company of its own where Иван is erased: the result, its refusal being `error`;
// refused, nothing of the file is written.
ImportResult takenWhereErased(const Journal &here, const QByteArray &file, const QString &error)
{
    ImportResult r;
    r.error = erasePartner(*here.db, here.ivan);
    if (!r.error.isEmpty())
        return r;
    const QString before = snapshot(*here.db);
    r = ExchangeService{*here.db, User}.importJson(file);
    if (!error.isEmpty() && r.error == error && snapshot(*here.db) != before)
        r.error = QStringLiteral("refused, but written");
    return r;
}

// Гергана Петкова Стоянова, an employee who left on 30.06.2025, erased once a keeping period of a year has run out;
// the refusal, or empty.
QString eraseGergana(const Database &db)
{
    const qint64 id = db.exec(QStringLiteral("INSERT INTO employees (name, hired_on, left_on, salary_cents) VALUES "
                                             "(?, '2024-01-01', '2025-06-30', 150000)"),
                              {Gergana})
                          .lastInsertId()
                          .toLongLong();
    const GdprService gdpr{db, access::System};
    if (!gdpr.setKeepYears(1).ok())
        return QStringLiteral("no keeping period");
    db.damageCheck().waitForFinished();
    return gdpr.erase(QStringLiteral("employee-%1").arg(id), QDate(2027, 3, 21)).error;
}

} // namespace

class TestErasedTexts : public QObject {
    Q_OBJECT

private slots:
    void journalTexts_data();
    void journalTexts();
    void liveNames_data();
    void liveNames();
    void liveCardChangedMeanwhile_data();
    void liveCardChangedMeanwhile();
    void exchangeTexts_data();
    void exchangeTexts();
    void itemNames_data();
    void itemNames();
    void accountNames_data();
    void accountNames();
    void chartTable_data();
    void chartTable();
    void employeeErasedMeanwhile();
    void employeeAndPartnerOfOneName();
};

void TestErasedTexts::journalTexts_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("error"); // of the table read after the erasure
    const QString inNote = QStringLiteral("Ред 3: бележката назовава лице с данни, заличени в тази фирма: редът не "
                                          "може да бъде внесен.");
    const QString inBasis = QStringLiteral("Ред 3: основанието назовава лице с данни, заличени в тази фирма: редът не "
                                           "може да бъде внесен.");
    QTest::newRow("her name in the note") << "Наем" << "Аванс от Иван Петров Иванов по договор" << inNote;
    QTest::newRow("her name in quotes, other case and spacing")
        << "Наем" << "Аванс от „иван  петров ИВАНОВ“, по договор" << inNote;
    QTest::newRow("her name in the basis") << "Заем от Иван Петров Иванов" << "" << inBasis;
    QTest::newRow("a longer name holding hers") << "Наем" << "Иван Петров Ивановски" << QString();
    QTest::newRow("a live partner named") << "Наем" << "Аванс от Мария Колева" << QString();
}

// The erased person named in the third line's free text: the table is refused whether it is read after the erasure
// or was read before it and saved after, and nothing is written; other texts come in.
void TestErasedTexts::journalTexts()
{
    QFETCH(QString, basis);
    QFETCH(QString, note);
    QFETCH(QString, error);
    Journal j;
    const QString text = Heading + QStringLiteral("05.02.2026;МО;1;Наем;602;503;10;;Първа вноска\n"
                                                  "05.02.2026;МО;2;%1;602;503;20;;%2\n")
                                       .arg(basis, note);
    const EntryImport import(*j.db, User);
    const EntryImportRead early = import.read(text, false);
    QCOMPARE(early.error, QString());
    QCOMPARE(erasePartner(*j.db, j.ivan), QString());

    const QString before = snapshot(*j.db);
    const EntryImportResult saved = import.save(early, false);
    QCOMPARE(saved.error, error);
    if (error.isEmpty()) {
        QCOMPARE(saved.documents, 2);
        QCOMPARE(j.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE note = ?"), {note}).toInt(),
                 note.isEmpty() ? 0 : 1);
        return;
    }
    QVERIFY(saved.ids.isEmpty());
    QCOMPARE(snapshot(*j.db), before);
    QCOMPARE(import.read(text, false).error, error);
}

void TestErasedTexts::liveNames_data()
{
    QTest::addColumn<QString>("erased"); // the name of the card erased: Иван Петров Иванов's, or one of its own
    QTest::addColumn<QString>("live");   // a live card added after the erasure, of an ЕГН of its own
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a live namesake's note") << Ivan << Ivan << Ivan << "Аванс от Иван Петров Иванов" << false;
    QTest::newRow("a live company's name")
        << Ivan << "Иван Петров Иванов ЕООД" << "" << "Фактура на „Иван Петров Иванов“ ЕООД" << false;
    QTest::newRow("her name beside a live company's")
        << Ivan << "Иван Петров Иванов ЕООД" << "" << "Иван Петров Иванов за Иван Петров Иванов ЕООД" << true;
    QTest::newRow("a shorter live name within hers") << Ivan << "Иван Петров" << "" << "Аванс от Иван Петров Иванов"
                                                     << true;
    QTest::newRow("a one-word name") << "Мария" << "" << "" << "Аванс от Мария Петрова" << false;
}

// A run of a text within a live card's name names that card, as the line's partner column takes it, and one word
// names no one: neither refuses the line. The erased name beside or around a live one still does.
void TestErasedTexts::liveNames()
{
    QFETCH(QString, erased);
    QFETCH(QString, live);
    QFETCH(QString, partner);
    QFETCH(QString, note);
    QFETCH(bool, refused);
    Journal j;
    QCOMPARE(erasePartner(*j.db, erased == Ivan ? j.ivan : j.partner(erased, QStringLiteral("9003150016"))), QString());
    if (!live.isEmpty())
        j.partner(live, QStringLiteral("6507120007"));
    const QString text = Heading + QStringLiteral("05.02.2026;МО;2;Наем;602;503;20;%1;%2\n").arg(partner, note);
    const EntryImportResult r = EntryImport(*j.db, User).importCsv(text, false);
    QCOMPARE(r.error, refused ? QStringLiteral("Ред 2: ") + EntryImport::erasedNamed(true) : QString());
    if (!refused)
        QCOMPARE(j.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE note = ?"), {note}).toInt(), 1);
}

void TestErasedTexts::liveCardChangedMeanwhile_data()
{
    QTest::addColumn<QString>("change"); // of the live namesake's card, between the reading and the saving
    QTest::addColumn<bool>("refused");
    QTest::newRow("renamed away") << "UPDATE partners SET name = 'Георги Петров' WHERE id = ?" << true;
    QTest::newRow("deleted") << "DELETE FROM partners WHERE id = ?" << true;
    QTest::newRow("another card added")
        << "INSERT INTO partners (name) SELECT 'Петър Колев' WHERE ? > 0" << false;
}

// Her name in a note, read while a live namesake's card bore it: the save holds the texts again once the live cards
// changed, so a namesake renamed or deleted meanwhile no longer lets her name in.
void TestErasedTexts::liveCardChangedMeanwhile()
{
    QFETCH(QString, change);
    QFETCH(bool, refused);
    Journal j;
    QCOMPARE(erasePartner(*j.db, j.ivan), QString());
    const qint64 namesake = j.partner(Ivan, QStringLiteral("6507120007"));
    const QString text = Heading + QStringLiteral("05.02.2026;МО;2;Наем;602;503;20;;Аванс от Иван Петров Иванов\n");
    const EntryImport import(*j.db, User);
    const EntryImportRead read = import.read(text, false);
    QCOMPARE(read.error, QString());
    j.db->exec(change, {namesake});

    const QString before = snapshot(*j.db);
    const EntryImportResult saved = import.save(read, false);
    QCOMPARE(saved.error, refused ? QStringLiteral("Ред 2: ") + EntryImport::erasedNamed(true) : QString());
    if (refused)
        QCOMPARE(snapshot(*j.db), before);
    else
        QCOMPARE(saved.documents, 1);
}

void TestErasedTexts::exchangeTexts_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("label"); // of the document, which names no card
    QTest::addColumn<QString>("error");
    const QString tail = QStringLiteral(" назовава лице с данни, заличени в тази фирма: документът не може да бъде "
                                        "внесен.");
    QTest::newRow("her name in the basis")
        << "Заем от Иван Петров Иванов" << "" << "" << "Документ 1 (МО ): основанието" + tail;
    QTest::newRow("her name in a line's note")
        << "Заем" << "Вноска на Иван Петров Иванов." << "" << "Документ 1 (МО ), статия 1: бележката" + tail;
    QTest::newRow("her name as the label") << "Заем" << "" << Ivan << "Документ 1 (МО ): контрагентът" + tail;
    QTest::newRow("other texts") << "Заем" << "Вноска" << "Мария Колева" << QString();
}

// Another company's file whose document names the person erased here only in its texts: refused whole.
void TestErasedTexts::exchangeTexts()
{
    QFETCH(QString, basis);
    QFETCH(QString, note);
    QFETCH(QString, label);
    QFETCH(QString, error);
    Journal source;
    DocumentInput in;
    in.typeCode = QStringLiteral("МО");
    in.date = QDate(2026, 3, 20);
    in.basis = basis;
    in.partnerLabel = label;
    EntryLine line;
    line.debit = QStringLiteral("602");
    line.credit = QStringLiteral("503");
    line.amount = Money{50000};
    line.note = note;
    QCOMPARE(DocumentService(source.d(), User, PostingAccounts{}).saveLines(in, {line}, false).error, QString());
    const QByteArray file = ExchangeService{source.d(), User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31));

    Journal here;
    const ImportResult r = takenWhereErased(here, file, error);
    QCOMPARE(r.error, error);
    if (error.isEmpty())
        QCOMPARE(r.documents, 1);
}

void TestErasedTexts::itemNames_data()
{
    QTest::addColumn<bool>("json"); // the item from an exchange file, else from a list of items
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QString tail = QStringLiteral("наименованието назовава лице с данни, заличени в тази фирма: ");
    QTest::newRow("a list, her name") << false << "Консултация на Иван Петров Иванов"
                                      << "Ред 2: " + tail + "редът не може да бъде внесен.";
    QTest::newRow("a list, another name") << false << "Консултация" << QString();
    QTest::newRow("an exchange file, her name") << true << "Консултация на Иван Петров Иванов"
                                                << "Стока или услуга У1: " + tail + "файлът не може да бъде внесен.";
    QTest::newRow("an exchange file, another name") << true << "Консултация" << QString();
}

// An item whose name names the person erased here is not taken, and nothing of the file is.
void TestErasedTexts::itemNames()
{
    QFETCH(bool, json);
    QFETCH(QString, name);
    QFETCH(QString, error);
    Journal here;
    QCOMPARE(erasePartner(*here.db, here.ivan), QString());
    const QString before = snapshot(*here.db);
    ImportResult r;
    if (json) {
        Journal source;
        StockItem item;
        item.code = QStringLiteral("У1");
        item.name = name;
        item.kind = itemkind::Service;
        QCOMPARE((StockService{source.d(), User}.saveItem(item).error), QString());
        r = ExchangeService{*here.db, User}.importJson(
            ExchangeService{source.d(), User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    } else {
        r = ExchangeService{*here.db, User}.importItems(
            QStringLiteral("код;наименование;вид;мярка;продажна цена;покупна цена;ДДС\nУ1;%1;услуга;ч;100;0;20\n")
                .arg(name));
    }
    QCOMPARE(r.error, error);
    if (error.isEmpty()) {
        QCOMPARE(here.db->scalar(QStringLiteral("SELECT name FROM stock_items WHERE code = 'У1'")).toString(), name);
        return;
    }
    QCOMPARE(snapshot(*here.db), before);
}

void TestErasedTexts::accountNames_data()
{
    QTest::addColumn<QString>("name"); // of the account 4115 the file brings
    QTest::addColumn<bool>("namesake"); // the file brings a live card of her name, of an ЕГН of its own
    QTest::addColumn<QString>("error");
    QTest::newRow("her name") << "Клиент Иван Петров Иванов" << false
                              << "Сметка 4115: наименованието назовава лице с данни, заличени в тази фирма: файлът не "
                                 "може да бъде внесен.";
    QTest::newRow("a namesake's card the file brings") << "Клиент Иван Петров Иванов" << true << QString();
    QTest::newRow("another name") << "Клиенти по аванси" << false << QString();
}

// An analytical account named after the person erased here does not come in with another company's file, and nothing
// of the file does; one named after a live card, the file's own too, does.
void TestErasedTexts::accountNames()
{
    QFETCH(QString, name);
    QFETCH(bool, namesake);
    QFETCH(QString, error);
    Journal source;
    source.account(QStringLiteral("4115"), QStringLiteral("active_passive"), {}, name);
    if (namesake)
        source.db->exec(QStringLiteral("UPDATE partners SET eik = '6507120007' WHERE id = ?"), {source.ivan});
    const QByteArray file = ExchangeService{source.d(), User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31));

    Journal here;
    const ImportResult r = takenWhereErased(here, file, error);
    QCOMPARE(r.error, error);
    if (error.isEmpty())
        QCOMPARE(here.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = '4115'")).toString(), name);
}

void TestErasedTexts::chartTable_data()
{
    QTest::addColumn<bool>("employee"); // Гергана the employee erased, else Иван the partner
    QTest::addColumn<QString>("live");  // what makes a name live, ?1 the erased name; empty for nothing
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("error");
    const QString tail = QStringLiteral("наименованието назовава лице с данни, заличени в тази фирма: редът не може да "
                                        "бъде внесен.");
    const QString advance =
        QStringLiteral("4;Разчети;group;\n4111;Клиенти в страната;active;\n4115;Иван Петров Иванов – аванс;active;\n");
    const QString hers = QStringLiteral("4;Разчети;group;\n4115;Аванс на Гергана Петкова Стоянова;active;\n");
    QTest::newRow("a new account named after her")
        << false << QString() << advance << QStringLiteral("Ред 3 (сметка 4115): ") + tail;
    QTest::newRow("an account renamed after her")
        << false << QString() << QStringLiteral("602;Услуги от „Иван Петров Иванов“;;\n")
        << QStringLiteral("Ред 1 (сметка 602): ") + tail;
    QTest::newRow("a live namesake's card")
        << false << QStringLiteral("INSERT INTO partners (name, eik) VALUES (?1, '6507120007')") << advance << QString();
    QTest::newRow("the company's representative")
        << false << QStringLiteral("INSERT INTO company (id, name, representative) VALUES (1, 'Алфа ООД', ?1)")
        << advance << QString();
    QTest::newRow("an account that already bears the name")
        << false << QStringLiteral("UPDATE accounts SET name = 'Услуги от ' || ?1 WHERE code = '602'")
        << QStringLiteral("602;Услуги от Иван Петров Иванов;;\n") << QString();
    QTest::newRow("an erased employee's name")
        << true << QString() << hers << QStringLiteral("Ред 2 (сметка 4115): ") + tail;
    QTest::newRow("a live employee of an erased one's name")
        << true
        << QStringLiteral("INSERT INTO employees (name, hired_on, salary_cents) VALUES (?1, '2026-01-01', 150000)")
        << hers << QString();
}

// A chart table whose new or renamed account names a person erased here is refused whole, as the other imports refuse
// such a name; one within a live card's, employee's or the company representative's name comes in.
void TestErasedTexts::chartTable()
{
    QFETCH(bool, employee);
    QFETCH(QString, live);
    QFETCH(QString, table);
    QFETCH(QString, error);
    Journal j;
    QCOMPARE(employee ? eraseGergana(*j.db) : erasePartner(*j.db, j.ivan), QString());
    if (!live.isEmpty())
        j.db->exec(live, {employee ? Gergana : Ivan});
    const QString before = snapshot(*j.db);
    const ChartImportResult r = ChartService{j.d(), access::System}.importCsv(table);
    QCOMPARE(r.errors.join(QLatin1Char('\n')), error);
    if (error.isEmpty()) {
        const QStringList last = table.trimmed().split(QLatin1Char('\n')).constLast().split(QLatin1Char(';'));
        QCOMPARE(j.db->scalar(QStringLiteral("SELECT name FROM accounts WHERE code = ?"), {last.at(0)}).toString(),
                 last.at(1));
        return;
    }
    QCOMPARE(r.added + r.changed, 0);
    QCOMPARE(snapshot(*j.db), before);
}

// A journal table naming an employee, read before her erasure and saved after it, is held against her name again.
void TestErasedTexts::employeeErasedMeanwhile()
{
    Journal j;
    const QString text = Heading + QStringLiteral("05.02.2026;МО;2;Аванс;602;503;20;;Аванс на %1\n").arg(Gergana);
    const EntryImport import(*j.db, User);
    const EntryImportRead read = import.read(text, false);
    QCOMPARE(read.error, QString());
    QCOMPARE(eraseGergana(*j.db), QString());

    const QString before = snapshot(*j.db);
    const EntryImportResult saved = import.save(read, false);
    QCOMPARE(saved.error, QStringLiteral("Ред 2: ") + EntryImport::erasedNamed(true));
    QCOMPARE(snapshot(*j.db), before);
}

// Гергана erased as an employee, then her partner card with her ЕГН: a card from outside with her name and no
// code is still hers, the partner's own fingerprint of the name kept beside the employee's.
void TestErasedTexts::employeeAndPartnerOfOneName()
{
    Journal j;
    QCOMPARE(eraseGergana(*j.db), QString());
    QCOMPARE(erasePartner(*j.db, j.partner(Gergana, QStringLiteral("8501011234"))), QString());
    QVERIFY(namesErasedPartner(*j.db, QString(), QString(), Gergana));
    QCOMPARE(j.db->scalar(QStringLiteral("SELECT COUNT(DISTINCT kind) FROM erased_marks")).toInt(), 2);

    // A namesake's erasure carried from another file of the company, card 999 not held here, does not hide hers.
    const qint64 card = j.partner(QStringLiteral("Петър Колев"), QStringLiteral("7001011234"));
    QCOMPARE(erasePartner(*j.db, card), QString());
    j.db->exec(QStringLiteral("INSERT INTO erased_marks (mark, kind, person_id) SELECT mark, kind, 999 FROM "
                              "erased_marks WHERE person_id = ? AND kind = 'partner'"),
               {card});
    QCOMPARE(erasedPartnerOf(*j.db, QStringLiteral("7001011234"), QString(), QString()), std::optional<qint64>(card));
}

QTEST_GUILESS_MAIN(TestErasedTexts)

#include "tst_erasedtexts.moc"
