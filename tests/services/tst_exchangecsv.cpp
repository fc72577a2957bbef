// Partners and goods and services from tables: known rows skipped, the rest saved together or not at all.

#include "bookfixture.h"

#include "core/access.h"
#include "services/exchange.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The acting user in the tests that are not about rights; the rows with the auditor flag replace
// it with the fixture's auditor.
const QString User = QStringLiteral("Мария Иванова");
const QString PartnersHead = QStringLiteral("име;роля;ЕИК;ДДС номер;град;държава;адрес;имейл;IBAN\n");
// Seven columns. refusals() tells a goods table from a partners table by this exact beginning, so
// a goods row of refusals_data() has to start with it.
const QString ItemsHead = QStringLiteral("код;наименование;вид;мярка;продажна цена;покупна цена;ДДС %\n");

// A company with one known partner and one known item, so that an import has something to skip.
// Account 304 is there because the expected item rows carry it as their account.
struct Exchange : Books {
    Exchange()
    {
        smallChart();
        account(QStringLiteral("30"), QStringLiteral("group"), QStringLiteral("3"));
        account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("30"));
        partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
        // Neither prices nor a VAT rate are given, so itemRow() reads this item back with 0, 0 and
        // the rate 20000000. An import that touched the item would change that text.
        db->exec(QStringLiteral("INSERT INTO stock_items (code, name, kind, unit, account_code) "
                                "VALUES ('С100', 'Стар стол', 'goods', 'бр', '304')"));
    }
    // Builds a new service on each call, so one test can act as different users on the same
    // database.
    ExchangeService service(const QString &user = User) const { return ExchangeService{*db, user}; }
    // Folds a partner into one text. In SQL a NULL joined with || makes the whole result NULL,
    // hence the COALESCE around the columns that may be empty.
    QString partnerRow(const QString &name) const
    {
        return db->scalar(QStringLiteral("SELECT role || '|' || COALESCE(eik, '') || '|' || COALESCE(vat_number, '') "
                                         "|| '|' || city || '|' || country || '|' || COALESCE(address, '') || '|' "
                                         "|| COALESCE(email, '') || '|' || COALESCE(iban, '') || '|' || active "
                                         "FROM partners WHERE name = ?"),
                          {name})
            .toString();
    }
    // Prices and the rate are in millionths: 30,5 reads as 30500000 and 9 % as 9000000. A price
    // that is NULL and a price of 0 both read as 0.
    QString itemRow(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT name || '|' || kind || '|' || unit || '|' || COALESCE(sale_price_micros, 0) "
                                         "|| '|' || COALESCE(purchase_price_micros, 0) || '|' || vat_rate_micros || '|' || account_code "
                                         "|| '|' || valuation || '|' || active FROM stock_items WHERE code = ?"),
                          {code})
            .toString();
    }
};

// The whole file but the refusals that the rights check journals.
QString withoutRefusals(const Database &db)
{
    // Filters the snapshot line by line by the text of the refusal record. refusals() passes both
    // the earlier and the later state through here, so a change in another line still shows.
    QStringList lines = snapshot(db).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.contains(QStringLiteral("Отказано действие")); });
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data", and the others
// once.
class TestExchangeCsv : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void partners();
    void items();
    void refusals_data();
    void refusals();
    void templates();
};

void TestExchangeCsv::rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rows"); // rows joined by "/", fields by "|"

    // A pair \r\n, a lone \r and a lone \n each end a row, and the empty line before "f" gives no
    // row: four rows come out.
    QTest::newRow("line ends") << QStringLiteral("a;b\r\nc\rd;e\n\nf") << QStringLiteral("a|b/c/d|e/f");
    // The mark is dropped and blanks around a field are trimmed. The line of blanks gives no row,
    // but ";" gives one of two empty fields, which the join shows as a bare "|".
    QTest::newRow("byte-order mark and blanks") << QStringLiteral("\uFEFF a ; b \n   \n;\n") << QStringLiteral("a|b/|");
    // Inside quotes the separator and the line end are text, and a doubled quote stands for one
    // quote.
    QTest::newRow("quoted") << QStringLiteral("\"x;\"\"y\"\"\ny\";z") << QStringLiteral("x;\"y\"\ny|z");
    // After the closing quote the field goes on to the separator as plain text, so the later quote
    // is kept as a character: "ab" and c"d join to abc"d.
    QTest::newRow("text after the closing quote") << QStringLiteral("\"ab\"c\"d;e") << QStringLiteral("abc\"d|e");
    // Blanks before the opening quote do not stop it from opening a quoted field.
    QTest::newRow("quote after blanks") << QStringLiteral(" \"a;b\"") << QStringLiteral("a;b");
    QTest::newRow("quote inside a field") << QStringLiteral("a\"b;c") << QStringLiteral("a\"b|c");
    // The row in which the quote was opened is dropped with the rest of the text, its finished
    // field "c" included; the rows before it stay.
    QTest::newRow("unterminated quote") << QStringLiteral("a;b\nc;\"d;e\nf") << QStringLiteral("a|b");
    // With no semicolon in the text the comma separates, and a decimal comma then has to stand in
    // quotes.
    QTest::newRow("commas") << QStringLiteral("код,име\n1,\"120,50\"\n") << QStringLiteral("код|име/1|120,50");
    // A semicolon makes the comma an ordinary character, so "a,b" stays one field.
    QTest::newRow("semicolons win over commas") << QStringLiteral("a,b;c\nd,e;f") << QStringLiteral("a,b|c/d,e|f");
    QTest::newRow("one column with a comma in a quote") << QStringLiteral("\"a,b\"\nc") << QStringLiteral("a,b/c");
}

void TestExchangeCsv::rows()
{
    QFETCH(QString, text);
    QFETCH(QString, rows);
    QStringList joined;
    // Joined into one text so that a mismatch prints the whole table. The data may therefore hold
    // no "|" or "/" of its own.
    for (const QStringList &row : ExchangeService::csvRows(text))
        joined << row.join(QLatin1Char('|'));
    QCOMPARE(joined.join(QLatin1Char('/')), rows);
}

void TestExchangeCsv::partners()
{
    Exchange e;
    // Counted before the import, so that the check below sees just the records that the import
    // adds.
    const qsizetype audits = e.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong();
    // Eight data rows, four added and four skipped. A row may stop before the ninth column: the
    // missing fields count as empty, an empty role becomes "Клиент" and an empty country BG.
    const ImportResult r = e.service().importPartners(
        PartnersHead +
        QStringLiteral("  Изток   2  ЕООД ;;204123454;bg 204 123 454;Варна;;ул. „Морска“ 3;office@iztok.bg;"
                       "BG80 BNBG 9661 1020 3456 78\n"
                       "Müller GmbH;Доставчик от ЕС;;DE123456789;Berlin;de\n"
                       "Само роля;Доставчик\n"
                       "Друго име;;131234568\n"             // the EIK of Родопи ООД: skipped
                       "\"Фирма \"\"Юг\"\"; клон\";Клиент\n"
                       "Изток 2 ЕООД;;;BG204123454\n"       // the VAT number just added: skipped
                       "Юг;;;DE123456789\n"                 // the VAT number of Müller GmbH: skipped
                       "Само роля\n"));                     // the name just added, without identifiers: skipped
    // The error is compared before the counts, so that a failure prints the refusal itself.
    QCOMPARE(r.error, QString());
    QCOMPARE(r.partners, 4);
    QCOMPARE(r.accounts + r.items + r.documents, 0);
    // Runs of blanks in the name shrink to one, the VAT number loses its blanks and gets capital
    // letters, and the IBAN loses its blanks.
    QCOMPARE(e.partnerRow(QStringLiteral("Изток 2 ЕООД")),
             QStringLiteral("Клиент|204123454|BG204123454|Варна|BG|ул. „Морска“ 3|office@iztok.bg|BG80BNBG96611020345678|1"));
    QCOMPARE(e.partnerRow(QStringLiteral("Müller GmbH")), QStringLiteral("Доставчик от ЕС||DE123456789|Berlin|DE||||1"));
    QCOMPARE(e.partnerRow(QStringLiteral("Само роля")), QStringLiteral("Доставчик||||BG||||1"));
    QCOMPARE(e.partnerRow(QStringLiteral("Фирма \"Юг\"; клон")), QStringLiteral("Клиент||||BG||||1"));
    // The fixture's one partner and the four added.
    QCOMPARE(e.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners")).toInt(), 5);
    // The partner service logs each partner it adds.
    QCOMPARE(e.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log")).toLongLong(), audits + 4);

    // The same file again adds nothing.
    const ImportResult again = e.service().importPartners(PartnersHead + QStringLiteral("Müller GmbH;;;DE123456789\n"));
    // A table whose rows are all known is no error, unlike one without data rows in
    // refusals_data().
    QCOMPARE(again.error, QString());
    QCOMPARE(again.partners, 0);
}

void TestExchangeCsv::refusals_data()
{
    QTest::addColumn<QString>("text"); // a goods table when it starts with the goods header
    QTest::addColumn<bool>("auditor");
    QTest::addColumn<QString>("error");

    // A valid row set before the bad one. The refusal then names row 3, and the unchanged snapshot
    // in refusals() shows that row 2 was not kept either.
    const QString ok = QStringLiteral("Нова фирма;;101001005\n");
    QTest::newRow("header only") << PartnersHead << false << QStringLiteral("Файлът няма редове с данни под заглавния ред.");
    QTest::newRow("blank lines only") << PartnersHead + QStringLiteral("\r\n  \r\n") << false
                                      << QStringLiteral("Файлът няма редове с данни под заглавния ред.");
    QTest::newRow("no name") << PartnersHead + ok + QStringLiteral(" ;Клиент;204123454\n") << false
                             << QStringLiteral("Ред 3: липсва име на контрагента.");
    // The check digit is the weighted sum of the first eight digits modulo 11:
    // 1·1+3·2+1·3+2·4+3·5+4·6+5·7+6·8 = 140, which leaves 8. So 131234568 holds and 131234567 does
    // not.
    QTest::newRow("bad EIK") << PartnersHead + ok + QStringLiteral("Грешна;;131234567\n") << false
                             << QStringLiteral("Ред 3: Контролната цифра на ЕИК 131234567 не съвпада.");
    QTest::newRow("short EIK") << PartnersHead + QStringLiteral("Грешна;;1312\n") << false
                               << QStringLiteral("Ред 2: ЕИК трябва да има 9 или 13 цифри.");
    QTest::newRow("bad VAT number") << PartnersHead + ok + QStringLiteral("Грешна;;;BG131234567\n") << false
                                    << QStringLiteral("Ред 3: ИН по ДДС BG131234567 е невалиден: след BG се очакват "
                                                      "ЕИК или ЕГН с вярна контролна цифра.");
    // The same account with the check digits 80 is accepted in partners().
    QTest::newRow("bad IBAN") << PartnersHead + ok + QStringLiteral("Грешна;;;;;;;;BG81BNBG96611020345678\n") << false
                              << QStringLiteral("Ред 3: IBAN BG81BNBG96611020345678 е невалиден.");
    // A known name is skipped when the row has no identifiers, as in partners(); with a new EIK it
    // is a conflict and refuses the file.
    QTest::newRow("known name, new EIK") << PartnersHead + ok + QStringLiteral("Родопи ООД;;204123454\n") << false
                                         << QStringLiteral("Ред 3: Вече има контрагент „Родопи ООД“.");
    // Rows are numbered by the lines of the file, blank ones included: header 1, blank 2 and 3,
    // the good row 4, blank 5, "X" 6.
    QTest::newRow("bad row after blank lines") << PartnersHead + QStringLiteral("\n\n") + ok + QStringLiteral("\nX;;1\n")
                                               << false << QStringLiteral("Ред 6: ЕИК трябва да има 9 или 13 цифри.");
    // The error stays empty here because its text needs the database; refusals() fills it in.
    QTest::newRow("no right") << PartnersHead + ok << true << QString();

    const QString item = QStringLiteral("С9;Нова стока;;;10\n");
    const QString notNumbers = QStringLiteral("Ред 3: цените и ставката на ДДС са числа.");
    QTest::newRow("goods: header only")
        << ItemsHead << false << QStringLiteral("Файлът няма редове с данни под заглавния ред.");
    QTest::newRow("goods: no code")
        << ItemsHead + item + QStringLiteral(";Стол\n") << false << QStringLiteral("Ред 3: липсва код или наименование.");
    QTest::newRow("goods: no name")
        << ItemsHead + item + QStringLiteral("С8;  \n") << false << QStringLiteral("Ред 3: липсва код или наименование.");
    QTest::newRow("goods: thousands point and decimal comma")
        << ItemsHead + item + QStringLiteral("С8;Стол;;;1.200,00\n") << false << notNumbers;
    // Six decimals are the limit, as prices are kept in millionths: items() reads 0,000001 as 1,
    // and a seventh decimal has no place.
    QTest::newRow("goods: seven decimals")
        << ItemsHead + item + QStringLiteral("С8;Стол;;;;0,0000001\n") << false << notNumbers;
    QTest::newRow("goods: rate as a word")
        << ItemsHead + item + QStringLiteral("С8;Стол;;;;;двадесет\n") << false << notNumbers;
    // 150 is a number, so the row passes the reading of numbers and fails on the range of the
    // rate, with another message.
    QTest::newRow("goods: rate above 100")
        << ItemsHead + item + QStringLiteral("С8;Стол;;;;;150\n") << false << QStringLiteral("Ред 3: Невалидна ставка на ДДС.");
    QTest::newRow("goods: negative price")
        << ItemsHead + item + QStringLiteral("С8;Стол;;;-1\n") << false << QStringLiteral("Ред 3: Цената не може да е отрицателна.");
    QTest::newRow("goods: no right") << ItemsHead + item << true << QString();
}

void TestExchangeCsv::items()
{
    Exchange e;
    // Six rows, four saved. The kind is read in either language and in any letter case here, an
    // empty kind or unit falls back to goods and "бр", and both the point and the comma serve as
    // the decimal sign.
    const ImportResult r = e.service().importItems(
        ItemsHead + QStringLiteral("С100;Друг стол;;;1;1;1\n"          // a known code: skipped
                                   "У1;  Монтаж   на   място ;Услуга;ч;30,5;;\n"
                                   "У2;Абонамент;SERVICE;мес.;120.00;0,125;9\n"
                                   "С2;Бюро;Стоки\n"
                                   "С3;Лампа;стока;кг;0,000001;;0\n"
                                   "У1;Повторен;услуга\n"));          // added above: skipped
    QCOMPARE(r.error, QString());
    QCOMPARE(r.items, 4);
    QCOMPARE(r.accounts + r.partners + r.documents, 0);
    QCOMPARE(e.itemRow(QStringLiteral("С100")), QStringLiteral("Стар стол|goods|бр|0|0|20000000|304|average|1"));
    QCOMPARE(e.itemRow(QStringLiteral("У1")), QStringLiteral("Монтаж на място|service|ч|30500000|0|20000000|304|average|1"));
    QCOMPARE(e.itemRow(QStringLiteral("У2")), QStringLiteral("Абонамент|service|мес.|120000000|125000|9000000|304|average|1"));
    QCOMPARE(e.itemRow(QStringLiteral("С2")), QStringLiteral("Бюро|goods|бр|0|0|20000000|304|average|1"));
    // A rate of 0 is kept as 0; just an empty one becomes 20 %. The smallest price, 0,000001, is
    // stored as 1.
    QCOMPARE(e.itemRow(QStringLiteral("С3")), QStringLiteral("Лампа|goods|кг|1|0|0|304|average|1"));

    // A comma-separated file with quoted decimal commas.
    const ImportResult commas =
        e.service().importItems(QStringLiteral("code,name,kind,unit,sale\r\nС4,Шкаф,,,\"1 250,40\"\r\n"));
    // The header has other words and five columns, yet the row is read in the same column order.
    // The blank that groups thousands is accepted: 1 250,40 becomes 1250400000.
    QCOMPARE(commas.error, QString());
    QCOMPARE(commas.items, 1);
    QCOMPARE(e.itemRow(QStringLiteral("С4")), QStringLiteral("Шкаф|goods|бр|1250400000|0|20000000|304|average|1"));
}

void TestExchangeCsv::refusals()
{
    QFETCH(QString, text);
    QFETCH(bool, auditor);
    QFETCH(QString, error);
    const bool items = text.startsWith(ItemsHead);
    Exchange e;
    const QString user = auditor ? e.auditor() : User;
    // The right is refused at the first data row, hence "Ред 2". Goods and partners need different
    // rights, and the expected text comes from access::denied() itself.
    if (auditor)
        error = QStringLiteral("Ред 2: ") + access::denied(*e.db, user, items ? QStringLiteral("inv.enter") : QStringLiteral("nom.partners"));
    const QString before = withoutRefusals(*e.db);
    const ImportResult r = items ? e.service(user).importItems(text) : e.service(user).importPartners(text);
    QCOMPARE(r.error, error);
    // The counts are nil although a good row may stand before the bad one.
    QCOMPARE(r.partners + r.items, 0);
    QCOMPARE(withoutRefusals(*e.db), before);
}

// The templates read back through the imports; the guide is the compiled-in Markdown text.
void TestExchangeCsv::templates()
{
    const QString partners = ExchangeService::partnersTemplate();
    QVERIFY(partners.startsWith(QStringLiteral("име;роля;ЕИК;ДДС номер;град;държава;адрес;имейл;IBAN\r\n")));
    QCOMPARE(partners.count(QStringLiteral("\r\n")), 2);
    // value(1) gives an empty list when there is no second row, so the check would fail on a size
    // of 0 rather than stop the program.
    QCOMPARE(ExchangeService::csvRows(partners).value(1).size(), 9);
    QCOMPARE(ExchangeService::itemsTemplate(),
             QStringLiteral("код;наименование;вид;мярка;продажна цена;покупна цена;ДДС %\r\n"
                            "\u0421100;Офис стол;стока;бр;120,00;80,00;20\r\n"
                            "\u0423100;Монтаж;услуга;ч;30,00;;20\r\n"));

    Exchange e;
    // The fixture's С100 has the same code as the first item of the template and would cause it to
    // be skipped, giving one item instead of two.
    e.db->exec(QStringLiteral("DELETE FROM stock_items"));
    const ImportResult p = e.service().importPartners(partners);
    QCOMPARE(p.error, QString());
    QCOMPARE(p.partners, 1);
    QCOMPARE(e.partnerRow(QStringLiteral("Примерна фирма ООД")),
             QStringLiteral("Клиент|||София|BG|бул. „Витоша“ 1|office@example.com||1"));
    // The byte-order mark before the header must not get in the way of the import.
    const ImportResult i = e.service().importItems(QStringLiteral("\uFEFF") + ExchangeService::itemsTemplate());
    QCOMPARE(i.error, QString());
    QCOMPARE(i.items, 2);
    QCOMPARE(e.itemRow(QStringLiteral("С100")), QStringLiteral("Офис стол|goods|бр|120000000|80000000|20000000|304|average|1"));
    QCOMPARE(e.itemRow(QStringLiteral("У100")), QStringLiteral("Монтаж|service|ч|30000000|0|20000000|304|average|1"));

    const QByteArray guide = ExchangeService::formatsDescription();
    QVERIFY(!guide.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(guide);
    // Words the guide has to mention; the second argument names the one that is lacking.
    for (const char *word : {"Orvexa", ".orx", "дд.мм.гггг", "гггг-мм-дд", "orx-exchange", "bi_ledger", "bi_invoice_lines"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
}

// Runs without a GUI application object. The .moc include below is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExchangeCsv)
#include "tst_exchangecsv.moc"
