// Table files as the import commands read them (tabletext::fromFile; the bank's CSV statement decodes its own
// bytes): every reader of delimited text (the journal, the partners, the goods and services, the opening balances
// and the bank's CSV statement) over Windows-1251, UTF-8 with a stray byte, CR and mixed line ends, quoted fields,
// a quote never closed and blank lines before a bad row; and each reader's rows without their empty last fields,
// as CSV and as a workbook.

#include "bookfixture.h"

#include "services/bank.h"
#include "services/bankfiles.h"
#include "services/cashaccounts.h"
#include "services/chart.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/openings.h"

using namespace tuvel;
using namespace tuvel::test;

using Cells = QList<QList<XlsxWriter::Cell>>;
// Makes the alias known to Qt's meta-type system, so a whole workbook can be a column of test
// data. The macro belongs at global scope, and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(Cells)

namespace {

const QString User = QStringLiteral("Мария Иванова");

// Every sign of Windows-1251's upper half but 0x98, which the code page leaves out, as the code page gives it.
const QString UpperHalf = QStringLiteral("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
                                         "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");

// The 127 bytes in rising order, 0x80 to 0xFF without 0x98. UpperHalf has to list its signs in
// that same order, since the note case compares the two sign by sign.
QByteArray upperHalfBytes()
{
    QByteArray bytes;
    // An int, because a char or unsigned char could never go past 0xFF and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (b != 0x98)
            bytes.append(char(b));
    }
    return bytes;
}

// The text in UTF-16, little-endian, without a byte-order mark.
QByteArray utf16le(const QString &text)
{
    // The size is passed because ASCII signs such as ";" have a zero byte in UTF-16; without it
    // the array would end at the first of them.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A fresh book holding the accounts, partners and bank account that the rows of the cases refer
// to. A case calls import() first and compares its refusal, then reads back with added() what was
// stored.
struct Tables : Books {
    Tables()
    {
        for (const char *code : {"401", "411", "503", "602", "629"})
            account(QLatin1String(code), QStringLiteral("active_passive"));
        // The group 30 is made before 304, which names it in its last argument.
        account(QStringLiteral("30"), QStringLiteral("group"));
        account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("30"));
        // The last digit of this ЕИК is its check digit: 1·1 + 3·2 + 1·3 + 2·4 + 3·5 + 4·6 + 5·7 +
        // 6·8 = 140, and 140 mod 11 = 8. The case with 131234567 is refused for the same sum.
        partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
        // Quotes and a separator in the name, and no ЕИК: the openings case can reach this partner
        // only if its quoted field is read back exactly.
        partner(QStringLiteral("Фирма \"Юг\"; клон"));
        CashAccount bank;
        bank.kind = QStringLiteral("bank");
        bank.name = QStringLiteral("Основна сметка");
        bank.accountCode = QStringLiteral("503");
        bank.iban = QStringLiteral("BG80BNBG96611020345678");
        bank.isDefault = true;
        const OpResult made = CashAccountService{d(), User}.save(bank);
        // A failed save only warns, and the case goes on without a bank account; the cause is then
        // in the test's output.
        if (!made.ok())
            qWarning("%s", qPrintable(made.error));
    }

    // The import's refusal, empty when it took the text.
    QString import(const QString &reader, const QString &text) const
    {
        if (reader == QLatin1String("journal"))
            return EntryImport(*db, User).importCsv(text, false).error;
        if (reader == QLatin1String("partners"))
            return ExchangeService{*db, User}.importPartners(text).error;
        if (reader == QLatin1String("items"))
            return ExchangeService{*db, User}.importItems(text).error;
        if (reader == QLatin1String("openings"))
            return OpeningBalanceService{*db, User}.importCsv(2026, text, false).error;
        if (reader == QLatin1String("chart"))
            return ChartService{*db, User}.importCsv(text).errors.join(QLatin1Char(' '));
        // Any other reader name ends up here, a mistyped one too. The text is encoded as UTF-8
        // again because the bank's import takes bytes, so in files() a statement is decoded once
        // before this and once more inside.
        return BankService{*db, User}.importStatement(text.toUtf8(), QStringLiteral("b.csv"), 0).error;
    }

    // What the import added, in the words of each reader.
    QString added(const QString &reader) const
    {
        // group_concat over no rows is NULL, which becomes an empty string here: an import that
        // added nothing reads as "".
        const auto text = [&](const char *sql) { return db->scalar(QString::fromUtf8(sql)).toString(); };
        // Entries are joined by "; " within a document and documents by "/". The blank after the
        // amount stays when the note is empty, so two lines of 1,00 and 2,00 read "100 ; 200 ".
        // The ordered subqueries give group_concat its order.
        if (reader == QLatin1String("journal"))
            return text("SELECT group_concat(basis || ': ' || lines, '/') FROM (SELECT d.basis, (SELECT "
                        "group_concat(amount_cents || ' ' || note, '; ') FROM (SELECT * FROM entries e WHERE "
                        "e.document_id = d.id ORDER BY e.line_no)) AS lines FROM documents d ORDER BY d.id)");
        // Leaves out the two partners of the constructor. IS NOT is needed rather than <>: a
        // partner without an ЕИК may hold NULL there, and a comparison with NULL would drop the
        // row. COALESCE keeps a missing address from turning the whole text to NULL.
        if (reader == QLatin1String("partners"))
            return text("SELECT group_concat(name || '|' || COALESCE(address, ''), '/') FROM (SELECT * FROM partners "
                        "WHERE eik IS NOT '131234568' AND name IS NOT 'Фирма \"Юг\"; клон' "
                        "ORDER BY id)");
        if (reader == QLatin1String("items"))
            return text("SELECT group_concat(code || '|' || name || '|' || unit, '/') FROM (SELECT * FROM stock_items "
                        "ORDER BY id)");
        if (reader == QLatin1String("chart"))
            return text("SELECT group_concat(code || ' ' || name || ' ' || kind, '/') FROM (SELECT * FROM accounts "
                        "WHERE code = '304')");
        // The LEFT JOIN keeps balances without a partner; their empty name leaves two blanks, as
        // in "503  -500". Debits are positive and credits negative.
        if (reader == QLatin1String("openings"))
            return text("SELECT group_concat(account_code || ' ' || COALESCE(name, '') || ' ' || amount_cents, '/') FROM "
                        "(SELECT ob.account_code, p.name, ob.amount_cents FROM opening_balances ob LEFT JOIN partners p "
                        "ON p.id = ob.partner_id ORDER BY ob.account_code)");
        // The amounts carry no direction: -10,00 and 5,00 in the statement read 1000 and 500, and
        // only the note tells a payment from a receipt.
        return text("SELECT group_concat(amount_cents || ' ' || note, '/') FROM (SELECT * FROM entries ORDER BY line_no)");
    }
};

} // namespace

class TestTableFiles : public QObject {
    Q_OBJECT

private slots:
    void files_data();
    void files();
    void trailingFields_data();
    void trailingFields();
};

void TestTableFiles::files_data()
{
    QTest::addColumn<QString>("reader"); // "journal", "partners", "items", "openings" or "bank"
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("stored"); // what the import added, or its refusal with nothing saved

    const QByteArray partners = "name;role;eik;vat;city;country;address\r\n";
    const QByteArray journal = "date;type;number;basis;debit;credit;amount;partner;note\r\n";
    const QByteArray items = "код;наименование;вид;мярка;продажна цена\r\n";
    const QByteArray openings = "сметка;контрагент;дебит;кредит\r\n";
    const QByteArray bank = "Дата;Сума;Контрагент;Основание\r\n";
    const QString unclosed = QStringLiteral("Ред 3: кавичките на поле не са затворени.");
    // Изток ЕООД in Windows-1251.
    const QByteArray iztok = "\xC8\xE7\xF2\xEE\xEA \xC5\xCE\xCE\xC4";

    // The header is plain ASCII, so the file is Windows-1251 throughout. A Cyrillic header in
    // UTF-8 would mix two encodings, which is the stray byte case below.
    QTest::newRow("1251: the address of a partner")
        << QStringLiteral("partners")
        << partners + iztok + ";;204123454;;;;\xF3\xEB. \x84\xD0\xE0\xEA\xEE\xE2\xF1\xEA\xE8\x93 \xA7 5, 25\xB0, \xA9 \x85 \x99 \xB2\r\n"
        << QStringLiteral("Изток ЕООД|ул. „Раковски“ § 5, 25°, © … ™ І");
    QTest::newRow("1251: every sign of the upper half in a note")
        << QStringLiteral("journal") << journal + "05.02.2026;\xcc\xce;1;\xcd\xe0\xe5\xec;602;503;1,00;;" + upperHalfBytes() + "\r\n"
        << QStringLiteral("Наем (№ 1): 100 ") + UpperHalf;
    QTest::newRow("CR only: partners") << QStringLiteral("partners") << QByteArray("name;role;eik\rИзток ЕООД;;204123454\rЮг АД;;\r")
                                       << QStringLiteral("Изток ЕООД|/Юг АД|");
    // No header: the first line is already data. Both rows share date, type and number, so they
    // become two lines of one document.
    QTest::newRow("CR only: journal")
        << QStringLiteral("journal") << QByteArray("05.02.2026;МО;1;Наем;602;503;1,00\r05.02.2026;МО;1;Наем;602;503;2,00\r")
        << QStringLiteral("Наем (№ 1): 100 ; 200 ");
    // The "\r\r\n" is a lone CR and then a CRLF, that is one blank line between the rows, which is
    // skipped. The last row has no line end and still counts.
    QTest::newRow("mixed line ends: journal")
        << QStringLiteral("journal")
        << journal + "05.02.2026;МО;1;Наем;602;503;1,00\n05.02.2026;МО;1;Наем;602;503;2,00\r\r\n"
                     "06.02.2026;МО;2;Ток;602;503;3,00\r06.02.2026;МО;2;Ток;602;503;4,00"
        << QStringLiteral("Наем (№ 1): 100 ; 200 /Ток (№ 2): 300 ; 400 ");
    QTest::newRow("quoted: a separator and doubled quotes in the basis")
        << QStringLiteral("journal") << journal + "05.02.2026;МО;1;\"Договор \"\"Алфа\"\"; анекс\";602;503;10,00;;\"бел;ежка\"\r\n"
        << QStringLiteral("Договор \"Алфа\"; анекс (№ 1): 1000 бел;ежка");
    // With commas as separators the amount must be quoted for its decimal comma. Quotes inside a
    // field that does not begin with one are kept as they are.
    QTest::newRow("quoted: a comma-separated journal")
        << QStringLiteral("journal") << QByteArray("05.02.2026,МО,1,\"Покупка, стоки\",602,503,\"12,50\",,Той каза \"да\"\n")
        << QStringLiteral("Покупка, стоки (№ 1): 1250 Той каза \"да\"");
    // A line end inside a quoted address or item name is stored as a blank, while a journal note
    // keeps it as a newline.
    QTest::newRow("quoted: a partner's name")
        << QStringLiteral("partners") << partners + "\"Фирма \"\"Изток\"\"; клон\";;;;;;\"ул. 1\r\nет. 2\"\r\n"
        << QStringLiteral("Фирма \"Изток\"; клон|ул. 1 ет. 2");
    // Line 2 and 3 are one record; the bad one is line 5 of the file.
    QTest::newRow("blank lines: journal")
        << QStringLiteral("journal") << journal + "05.02.2026;МО;1;Наем;602;503;1,00;;\"ред\r\nдва\"\r\n\r\n05.02.2026;МО;1;Наем;602;503;сто\r\n"
        << QStringLiteral("Ред 5: невалидна сума „сто“.");
    QTest::newRow("blank lines: partners") << QStringLiteral("partners") << partners + "\r\n\r\nЮг АД;;\r\n\rX;;131234567\r\n"
                                           << QStringLiteral("Ред 6: Контролната цифра на ЕИК 131234567 не съвпада.");
    QTest::newRow("blank lines: partners, CR only") << QStringLiteral("partners") << QByteArray("name\r\r\rX;;1\r")
                                                    << QStringLiteral("Ред 4: ЕИК трябва да има 9 или 13 цифри.");
    QTest::newRow("a quote never closed")
        << QStringLiteral("journal") << journal + "05.02.2026;МО;1;Наем;602;503;1,00\r\n05.02.2026;МО;1;\"Наем;602;503;1,00\r\n"
        << QStringLiteral("Ред 3: кавичките на поле не са затворени.");
    QTest::newRow("UTF-16 without a mark: partners")
        << QStringLiteral("partners") << utf16le(QStringLiteral("име;роля;ЕИК\r\nИзток ЕООД;;204123454\r\n")) << tabletext::notTextMessage();
    QTest::newRow("quoted: a line end in a note")
        << QStringLiteral("journal") << journal + "05.02.2026;МО;1;Наем;602;503;1,00;;\"ред\r\nдва\"\r\n"
        << QStringLiteral("Наем (№ 1): 100 ред\nдва");
    QTest::newRow("a quote never closed: partners")
        << QStringLiteral("partners") << partners + "Юг АД;;\r\n\"Незатворен ООД;Клиент;;;;BG;;\r\nДруг ООД;Клиент\r\n"
        << unclosed;

    QTest::newRow("CR only: items") << QStringLiteral("items") << QByteArray("код;наименование\rС1;Стол;;кг\rС2;Бюро\r")
                                    << QStringLiteral("С1|Стол|кг/С2|Бюро|бр");
    QTest::newRow("quoted: items")
        << QStringLiteral("items") << items + "С1;\"Стол \"\"Офис\"\"; черен\r\nмодел\";;\"м;п\"\r\nС2;Бюро\r\n"
        << QStringLiteral("С1|Стол \"Офис\"; черен модел|м;п/С2|Бюро|бр");
    QTest::newRow("a quote never closed: items")
        << QStringLiteral("items") << items + "С1;Стол\r\nС2;\"Бюро;;бр\r\nС3;Шкаф\r\n" << unclosed;
    QTest::newRow("blank lines: items")
        << QStringLiteral("items") << items + "\r\nС1;Стол;;;абв\r\n" << QStringLiteral("Ред 3: цените и ставката на ДДС са числа.");

    QTest::newRow("CR only: openings")
        << QStringLiteral("openings") << QByteArray("сметка;контрагент;дебит;кредит\r411;Родопи ООД;10,00;\r503;;;5,00\r")
        << QStringLiteral("411 Родопи ООД 1000/503  -500");
    // The blank in "1 000,50" groups thousands: 100050 in cents.
    QTest::newRow("quoted: openings")
        << QStringLiteral("openings") << openings + "411;\"Фирма \"\"Юг\"\"; клон\";\"1 000,50\";\r\n"
        << QStringLiteral("411 Фирма \"Юг\"; клон 100050");
    // The partner's name holds the line end, so no partner answers to it.
    QTest::newRow("quoted: a line end in openings")
        << QStringLiteral("openings") << openings + "411;\"Родопи\r\nООД\";1,00;\r\n"
        << QStringLiteral("Ред 2: няма контрагент „Родопи\nООД“ (име или ЕИК).");
    QTest::newRow("a quote never closed: openings")
        << QStringLiteral("openings") << openings + "411;;1,00;\r\n503;\"Родопи ООД;;1,00\r\n" << unclosed;
    QTest::newRow("blank lines: openings")
        << QStringLiteral("openings") << openings + "\r\n411;;абв;\r\n" << QStringLiteral("Ред 3: невалидна сума.");

    QTest::newRow("CR only: bank")
        << QStringLiteral("bank") << QByteArray("Дата;Сума;Контрагент;Основание\r20.03.2026;-10,00;Гама;наем\r"
                                                "21.03.2026;5,00;Делта;ф-ра\r")
        << QStringLiteral("1000 Плащане към Гама/500 Постъпление от Делта");
    // The line end in the counterparty's name reaches the note as a newline; the details in the
    // last column do not show in the note.
    QTest::newRow("quoted: bank")
        << QStringLiteral("bank") << bank + "20.03.2026;-10,00;\"Фирма \"\"Алфа\"\"; клон\";наем\r\n"
                                            "21.03.2026;\"5,00\";\"Гама\r\nЕООД\";\"ф-ра\r\n7\"\r\n"
        << QStringLiteral("1000 Плащане към Фирма \"Алфа\"; клон/500 Постъпление от Гама\nЕООД");
    QTest::newRow("a quote never closed: bank")
        << QStringLiteral("bank") << bank + "09.12.2026;1,00;Юг;наем\r\n10.12.2026;4,00;\"Незатворен ООД;;основание\r\n"
        << unclosed;
    QTest::newRow("blank lines: bank")
        << QStringLiteral("bank") << bank + "20.03.2026;1,00;А;\r\n\r\n21.03.2026;абв;Б;\r\n"
        << QStringLiteral("Ред 4: невалидна сума „абв“.");

    // UTF-8 but for one byte of Windows-1251 ("№") on line 3: refused, where read whole as Windows-1251 the names
    // would come out garbled.
    QTest::newRow("UTF-8 with a stray byte: partners")
        << QStringLiteral("partners") << partners + "Изток ЕООД;;204123454;;;;ул. Раковски 5\r\nЗапад ЕООД;;;;;;\xB9 7\r\n"
        << tabletext::strayByteMessage(3);
    QTest::newRow("UTF-16 without a mark: journal")
        << QStringLiteral("journal") << utf16le(QStringLiteral("дата;вид\r\n05.02.2026;МО;1;Наем;602;503;1,00\r\n")) << tabletext::notTextMessage();
}

void TestTableFiles::files()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, file);
    QFETCH(QString, stored);
    Tables t;
    const QString before = snapshot(*t.db);
    // The bank's statement decodes its own bytes; the table imports take the file's table text.
    QString text;
    QString error;
    // For the bank the first test is true and fromFile is never called. For the others a failed
    // fromFile leaves its message in error and skips the import; after a good one, error is
    // overwritten with the import's own refusal, empty on success.
    if (reader == QLatin1String("bank"))
        text = decodeBankText(file);
    if (reader == QLatin1String("bank") || tabletext::fromFile(file, &text, &error))
        error = t.import(reader, text);
    // A refusal is told from a stored result by its first words alone, so no expected result may
    // begin with them, and a refusal worded otherwise needs its own prefix here.
    if (stored.startsWith(QStringLiteral("Ред ")) || stored.startsWith(QStringLiteral("Файлът не е текст в UTF-8"))) {
        QCOMPARE(error, stored);
        // An import is all or nothing: good rows before the bad one must leave no trace in the
        // book.
        QCOMPARE(snapshot(*t.db), before);
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(t.added(reader), stored);
}

void TestTableFiles::trailingFields_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<Cells>("workbook"); // the same rows as a workbook's first sheet; none for the bank's statement
    QTest::addColumn<QString>("stored");

    using Cell = XlsxWriter::Cell;
    // Every cell is text, dates and amounts included, so the sheet carries the same strings as the
    // CSV.
    const auto row = [](const QStringList &texts) {
        QList<Cell> cells;
        for (const QString &t : texts)
            cells << Cell{t};
        return cells;
    };
    // A spreadsheet keeps no cell for an empty last field: no row of these sheets is as wide as the table.
    QTest::newRow("journal: no partner, no note")
        << QStringLiteral("journal") << QStringLiteral("05.02.2026;МО;1;Наем;602;503;1,00\n")
        << Cells{row({"05.02.2026", "МО", "1", "Наем", "602", "503", "1,00"})} << QStringLiteral("Наем (№ 1): 100 ");
    QTest::newRow("partners: the name alone")
        << QStringLiteral("partners") << QStringLiteral("име;роля;ЕИК\nЮг АД\n") << Cells{row({"име", "роля", "ЕИК"}), row({"Юг АД"})}
        << QStringLiteral("Юг АД|");
    QTest::newRow("items: code and name")
        << QStringLiteral("items") << QStringLiteral("код;наименование;вид\nС1;Стол\n")
        << Cells{row({"код", "наименование", "вид"}), row({"С1", "Стол"})} << QStringLiteral("С1|Стол|бр");
    QTest::newRow("openings: a debit only")
        << QStringLiteral("openings") << QStringLiteral("411;Родопи ООД;1,00\n")
        << Cells{row({"411", "Родопи ООД", "1,00"})} << QStringLiteral("411 Родопи ООД 100");
    // 304 is already in the book as an active account, so this row meets an existing code and
    // gives only its name.
    QTest::newRow("chart: no kind, no analytics")
        << QStringLiteral("chart") << QStringLiteral("304;Стоки в склад\n") << Cells{row({"304", "Стоки в склад"})}
        << QStringLiteral("304 Стоки в склад active");
    // An outgoing amount with neither counterparty nor details is noted as bank charges.
    QTest::newRow("bank: no counterparty, no details")
        << QStringLiteral("bank") << QStringLiteral("Дата;Сума;Контрагент;Основание\n20.03.2026;-10,00\n") << Cells{}
        << QStringLiteral("1000 Банкови такси");
}

// A row without its empty fields at the end reads as with them, from CSV and from a workbook alike.
void TestTableFiles::trailingFields()
{
    QFETCH(QString, reader);
    QFETCH(QString, csv);
    QFETCH(Cells, workbook);
    QFETCH(QString, stored);
    {
        // The scope gives the CSV a book of its own; the workbook below starts from another, so
        // its rows never meet those already imported.
        Tables t;
        QCOMPARE(t.import(reader, csv), QString());
        QCOMPARE(t.added(reader), stored);
    }
    // Only the bank's row has no workbook.
    if (workbook.isEmpty())
        return;
    const QString sheet = workbookText(workbook);
    Tables t;
    QCOMPARE(t.import(reader, sheet), QString());
    QCOMPARE(t.added(reader), stored);
}

// Runs without a GUI application, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
