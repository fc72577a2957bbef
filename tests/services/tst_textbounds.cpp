// The bounds of the texts the services store: a text past its field's bound, typed into a form or read from a file,
// is refused naming the field and the bound, and nothing is stored; a text at its bound is taken.

#include "postfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/einvoice.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/partners.h"
#include "services/stock.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");
// 10 MB of one letter: 10 485 760 signs.
const QString Huge(10 * 1024 * 1024, QChar(0x0436));
// The count as the refusals print it, with a no-break space between groups of three digits. It has
// to change together with the size of Huge. Four-digit counts such as 2001 and 3159 are expected
// without a separator.
const QString HugeCount = QStringLiteral("10\u00A0485\u00A0760");

// A text of `count` signs outside the basic plane: twice as many code units.
QString pairs(qsizetype count)
{
    // QString(count, QChar) cannot build this text, because one QChar holds a single UTF-16 unit
    // and this sign needs two. So pairs(255) has a size() of 510 but 255 code points.
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUcs4(U"\U0001F4BC", 1);
    return text;
}

// A supplier's invoice of one line whose supplier has the name.
QByteArray receivedInvoice(const QString &supplier)
{
    // The name goes into the XML unescaped, so a test text must not hold markup signs such as & or
    // <. The amounts agree with each other: 1 piece at 1.00, 20 % tax of 0.20, 1.20 in total.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice xmlns=\"" TUVEL_TEST_UBL_ROOT "Invoice-2\" "
           "xmlns:cac=\"" TUVEL_TEST_UBL_ROOT "CommonAggregateComponents-2\" "
           "xmlns:cbc=\"" TUVEL_TEST_UBL_ROOT "CommonBasicComponents-2\"><cbc:ID>INV-7</cbc:ID>"
           "<cbc:IssueDate>2026-03-10</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
           "<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>"
           + supplier.toUtf8()
           + "</cbc:Name></cac:PartyName><cac:PostalAddress><cac:Country><cbc:IdentificationCode>BG"
             "</cbc:IdentificationCode></cac:Country></cac:PostalAddress></cac:Party></cac:AccountingSupplierParty>"
             "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Купувач"
             "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>"
             "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">0.20</cbc:TaxAmount><cac:TaxSubtotal><cbc:TaxableAmount "
             "currencyID=\"EUR\">1.00</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"EUR\">0.20</cbc:TaxAmount>"
             "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>20</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal>"
             "</cac:TaxTotal><cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID=\"EUR\">1.20"
             "</cbc:TaxInclusiveAmount></cac:LegalMonetaryTotal><cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity "
             "unitCode=\"H87\">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID=\"EUR\">1.00"
             "</cbc:LineExtensionAmount><cac:Item><cbc:Name>Хартия</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S"
             "</cbc:ID><cbc:Percent>20</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount "
             "currencyID=\"EUR\">1</cbc:PriceAmount></cac:Price></cac:InvoiceLine></Invoice>";
}

// The books one test row works on: those of PostBooks plus a default bank account. Both tests hand
// their row's key and text to save(), then look into db to see what was or was not written.
struct Bounds : PostBooks {
    // A failed save of the account only prints a warning and the row still runs, so a failure in a
    // bank movement row should be read together with that warning.
    Bounds()
    {
        CashAccount bank;
        bank.kind = QStringLiteral("bank");
        bank.name = QStringLiteral("Основна сметка");
        bank.accountCode = QStringLiteral("503");
        bank.isDefault = true;
        if (const OpResult made = CashAccountService{d(), User}.save(bank); !made.ok())
            qWarning("%s", qPrintable(made.error));
    }

    // The refusal of saving the text where `what` says, empty when it was taken.
    QString save(const QString &what, const QString &text) const
    {
        // The key must equal the string in the row's first column exactly. In every route the
        // other fields are short and fixed, so the text is the only one near a bound. In the table
        // routes it becomes one cell, so it must hold no semicolon or line break.
        if (what == QLatin1String("bank movement's name"))
            return BankService{d(), User}
                .importStatement(QStringLiteral("Дата;Сума;Контрагент;Основание\n10.03.2026;-10,00;%1;наем\n").arg(text).toUtf8(),
                                 QStringLiteral("b.csv"), 0)
                .error;
        // Only the header of the fourth column differs from the route above: it marks the cell as
        // a reference instead of a basis.
        if (what == QLatin1String("bank movement's reference"))
            return BankService{d(), User}
                .importStatement(QStringLiteral("Дата;Сума;Контрагент;Референция\n10.03.2026;-10,00;Делта;%1\n").arg(text).toUtf8(),
                                 QStringLiteral("b.csv"), 0)
                .error;
        if (what == QLatin1String("received e-invoice's supplier"))
            return EInvoiceService(d(), User).import(receivedInvoice(text), QStringLiteral("f.xml")).error;
        // The number is the third cell, and the basis is fixed to the word that the length query
        // in atTheBound_data() subtracts again. The table has no header row, so its only line is
        // reported as row 1.
        if (what == QLatin1String("number, journal table"))
            return EntryImport(d(), User).importCsv(QStringLiteral("10.03.2026;МО;%1;Наем;602;401;1,00\n").arg(text), false).error;
        // The text sits under a key beside no documents at all, so a file that is taken leaves
        // nothing to look up. It is pasted into the JSON as it is and must hold no quote or
        // backslash.
        if (what == QLatin1String("exchange file, a text it does not read"))
            return ExchangeService{d(), User}
                .importJson(QStringLiteral(R"({"format": "orx-exchange", "version": 1, "note": "%1"})").arg(text).toUtf8())
                .error;
        if (what == QLatin1String("partner, form")) {
            PartnerInput p;
            p.name = text;
            p.country = QStringLiteral("BG");
            return PartnerService{d(), User}.save(p).error;
        }
        // The name is short here, so a refusal can only come from the address.
        if (what == QLatin1String("partner's address, form")) {
            PartnerInput p;
            p.name = QStringLiteral("Делта ООД");
            p.country = QStringLiteral("BG");
            p.address = text;
            return PartnerService{d(), User}.save(p).error;
        }
        // The header is row 1 of the table, so the refusals of the partner and item tables name
        // row 2.
        if (what == QLatin1String("partner, table"))
            return ExchangeService{d(), User}.importPartners(QStringLiteral("име;роля\n%1;Клиент\n").arg(text)).error;
        if (what == QLatin1String("item, form")) {
            StockItem item;
            item.code = QStringLiteral("С9");
            item.name = text;
            return StockService{d(), User}.saveItem(item).error;
        }
        if (what == QLatin1String("item, table"))
            return ExchangeService{d(), User}.importItems(QStringLiteral("код;наименование\nС9;%1\n").arg(text)).error;
        // The order comes from the fixture complete, and only its basis is replaced before saving.
        if (what == QLatin1String("basis, form")) {
            DocumentInput in = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 5000);
            in.basis = text;
            return service(User).save(in, false).error;
        }
        if (what == QLatin1String("line's note, form")) {
            DocumentInput in = PostBooks::order(QStringLiteral("602"), QStringLiteral("401"), 5000);
            return service(User).saveLines(in, {posted(QStringLiteral("602"), QStringLiteral("401"), 100, QStringLiteral("наем")),
                                                posted(QStringLiteral("602"), QStringLiteral("401"), 100, text)},
                                           false)
                .error;
        }
        if (what == QLatin1String("basis, journal table"))
            return EntryImport(d(), User).importCsv(QStringLiteral("10.03.2026;МО;1;%1;602;401;1,00\n").arg(text), false).error;
        // The exchange file's document keeps its source number beside its basis.
        const QString file = QStringLiteral(R"({"format": "orx-exchange", "version": 1, "documents": [{"type": "МО",
            "date": "2026-03-10", "number": "1", "basis": "%1", "lines": [{"debit": "602", "credit": "401",
            "amount": "1.00"}]}]})")
                                 .arg(text);
        // Every key without a branch above ends up here, not only the exchange file's basis. A new
        // route needs its own branch before this point, or its rows would test this document
        // instead.
        return ExchangeService{d(), User}.importJson(file.toUtf8()).error;
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, to fill its table. Renaming one of a pair without the other leaves the test without its
// rows.
class TestTextBounds : public QObject {
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void atTheBound_data();
    void atTheBound();
};

void TestTextBounds::refused_data()
{
    // The column names and types must match the QFETCH calls in refused(). The third column is the
    // complete message, compared sign for sign, so a reworded refusal has to be changed here too.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("partner, form") << "partner, form" << Huge
                                   << "Наименованието на контрагента е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("partner, table") << "partner, table" << Huge
                                    << "Ред 2: Наименованието на контрагента е до 255 знака, а тук са " + HugeCount + ".";
    // 256 is the smallest length refused with a bound of 255. The one-over rows catch a comparison
    // that is off by one, which the huge texts would not.
    QTest::newRow("partner's address, one sign over")
        << "partner's address, form" << QString(256, QLatin1Char('a')) << "Адресът е до 255 знака, а тук са 256.";
    QTest::newRow("item, form") << "item, form" << Huge << "Наименованието е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("item, table") << "item, table" << Huge
                                 << "Ред 2: Наименованието е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("basis, form") << "basis, form" << Huge << "Основанието е до 2000 знака, а тук са " + HugeCount + ".";
    // The same route as the row above, but just past the bound: 2000 signs are taken in
    // atTheBound(), 2001 are refused.
    QTest::newRow("basis, one sign over") << "basis, form" << QString(2001, QLatin1Char('a'))
                                          << "Основанието е до 2000 знака, а тук са 2001.";
    QTest::newRow("line's note") << "line's note, form" << QString(2001, QLatin1Char('a'))
                                 << "Бележката на статия 2 е до 2000 знака, а тук са 2001.";
    // The journal's table keeps its own, shorter bound of a line's basis.
    QTest::newRow("basis, journal table") << "basis, journal table" << Huge
                                          << "Ред 1: Основанието е до 500 знака, а тук са " + HugeCount + ".";
    // The file's own 3 000 signs: " (№ 1 в изходните данни)", which the import adds, counts against no bound.
    QTest::newRow("basis, exchange file") << "basis, exchange file" << QString(3000, QLatin1Char('a'))
                                          << "Документ 1 (МО 1): Основанието е до 2000 знака, а тук са 3000.";
    // The scanner's bound counts signs: 40 000 Cyrillic ones were once refused as over 65 536 bytes.
    QTest::newRow("exchange file, a text past the scanner's bound")
        << "exchange file, a text it does not read" << QString(65'537, QChar(0x0436))
        << "Файлът не е във формата за обмен: съдържа текст, по-дълъг от 65\u00A0536 знака.";
    // The counterparty's name goes where a partner's does; the file has no note of its own.
    QTest::newRow("bank movement's name") << "bank movement's name" << QString(256, QChar(0x0436))
                                          << "Движение 1: Името на контрагента е до 255 знака, а тук са 256.";
    // 2000 signs would fit a document's basis, so this row shows that the name is held to its own
    // bound of 255 and not to the longer one.
    QTest::newRow("bank movement's name, 2 000 signs") << "bank movement's name" << QString(2000, QChar(0x0436))
                                                       << "Движение 1: Името на контрагента е до 255 знака, а тук са 2000.";
    // The statement holds a single movement, hence number 1 in the message.
    QTest::newRow("bank movement's reference") << "bank movement's reference" << QString(51, QLatin1Char('R'))
                                               << "Движение 1: Референцията е до 50 знака, а тук са 51.";
    // A document's number as the form bounds it.
    QTest::newRow("number, journal table") << "number, journal table" << QString(51, QLatin1Char('7'))
                                           << "Ред 1: Номерът е до 50 знака, а тук са 51.";
    // Neither quoted whole nor told to be added by hand: a partner's name holds no more.
    QTest::newRow("received e-invoice's supplier") << "received e-invoice's supplier" << QString(3159, QChar(0x0436))
                                                   << "Името на доставчика във файла е до 255 знака, а тук са 3159.";
}

void TestTextBounds::refused()
{
    // Each row builds its own Bounds, so nothing an earlier row stored can affect a later one.
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    Bounds b;
    // Taken after the fixture is built, so the bank account is in both snapshots and only what
    // save() writes could make them differ.
    const QString before = snapshot(*b.db);
    QCOMPARE(b.save(what, text), refusal);
    // The message alone would not show that nothing was stored: a service could write part of the
    // data and then return an error.
    QCOMPARE(snapshot(*b.db), before);
}

void TestTextBounds::atTheBound_data()
{
    // The first two columns are those of refused_data(), while the third holds SQL. Each query
    // must give the length of the tested text alone, without anything the service adds around it.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // the query of the stored text's length in signs

    // The highest id is the partner just saved, whatever partners the books already held.
    const QString partnerName = QStringLiteral("SELECT length(name) FROM partners ORDER BY id DESC LIMIT 1");
    QTest::newRow("partner, form") << "partner, form" << QString(255, QChar(0x0436)) << partnerName;
    // SQLite counts signs, not the code units of the pairs.
    QTest::newRow("partner, signs outside the basic plane") << "partner, form" << pairs(255) << partnerName;
    QTest::newRow("partner, table") << "partner, table" << QString(255, QChar(0x0436)) << partnerName;
    // The item is found by its code, so the literal here must match the one save() writes, letter
    // for letter.
    QTest::newRow("item, table") << "item, table" << QString(255, QChar(0x0436))
                                 << QStringLiteral("SELECT length(name) FROM stock_items WHERE code = 'С9'");
    QTest::newRow("basis, form") << "basis, form" << QString(2000, QChar(0x0436))
                                 << QStringLiteral("SELECT length(basis) FROM documents ORDER BY id DESC LIMIT 1");
    // The import appends 24 signs to the basis. A text of 2000 is therefore stored as 2024, and
    // 2024 - 24 gives back 2000. A changed suffix must be changed in this query as well.
    QTest::newRow("basis, exchange file") << "basis, exchange file" << QString(2000, QChar(0x0436))
                                          << QStringLiteral("SELECT length(basis) - length(' (№ 1 в изходните данни)') "
                                                            "FROM documents ORDER BY id DESC LIMIT 1");
    // Stored nowhere: the file is taken.
    QTest::newRow("exchange file, a text at the scanner's bound")
        << "exchange file, a text it does not read" << QString(65'536, QChar(0x0436)) << QString();
    // The amount is negative, so the entry's note is a payment's: 12 signs of wording and then the
    // name. 267 stored signs less 12 give the 255 expected.
    QTest::newRow("bank movement's name") << "bank movement's name" << QString(255, QChar(0x0436))
                                          << QStringLiteral("SELECT length(note) - length('Плащане към ') FROM entries "
                                                            "ORDER BY id DESC LIMIT 1");
    // The number ends up inside the basis, after the table's own word and within brackets. The
    // wording without the number has 9 signs, so 59 - 9 = 50.
    QTest::newRow("number, journal table") << "number, journal table" << QString(50, QLatin1Char('7'))
                                           << QStringLiteral("SELECT length(basis) - length('Наем (№ )') FROM documents "
                                                             "ORDER BY id DESC LIMIT 1");
}

void TestTextBounds::atTheBound()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    Bounds b;
    // A service that took the text returns an empty error, so a failure here shows the refusal
    // itself.
    QCOMPARE(b.save(what, text), QString());
    // A row without a query is checked for acceptance only. The others compare with the count of
    // code points, since text.size() would give 510 for the 255 paired signs while SQLite reports
    // 255.
    if (!stored.isEmpty())
        QCOMPARE(b.db->scalar(stored).toInt(), text.toUcs4().size());
}

// Supplies main() with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextBounds)
#include "tst_textbounds.moc"
