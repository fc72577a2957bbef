/*
 * Runs the readers for MT940, camt.053 and CSV bank statements on small samples and compares the
 * movements, balances and error texts they give. The samples at the top are constants shared by
 * the tests; a variant is made by replacing text in a copy, so a change in a sample's layout can
 * leave such a replacement without effect. Data goes from a sample through format detection or
 * text decoding to a reader, whose StatementRead holds either an error or the statements. Error
 * texts are mostly compared whole, in Bulgarian, so a new wording in a reader needs the same
 * change here. The tests share no changing state, and camtSchema alone needs the disk and an
 * outside program.
 */
#include "services/bankfiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace tuvel;

namespace {

const QString TooMany =
    QStringLiteral("Файлът е твърде голям за банково извлечение: едно извлечение има най-много 20\u00A0000 движения.");
// Expected from the CSV reader, although the text names three formats: detection falls back to CSV
// for what it does not recognise, so that reader is where a file of no known kind is refused.
const QString NoStatement = QStringLiteral("Файлът не е банково извлечение във формат camt.053, MT940 или CSV.");

// Ends each line with CR LF, the last one too. The parts are C strings, so a line cannot hold a
// zero byte, but it can hold raw windows-1251 bytes as mt940Shapes does.
QByteArray lines(std::initializer_list<const char *> list)
{
    QByteArray out;
    for (const char *l : list)
        out += QByteArray(l) + "\r\n";
    return out;
}

// Two movements, opening 1000.00 Cr, +250.00 -100.50, closing 1149.50 Cr.
const QByteArray Mt940Bare = lines({
    ":20:STMT0001",
    ":25:BG80BNBG96611020345678",
    ":28C:00012/001",
    ":60F:C240329EUR1000,00",
    ":61:2403310331C250,NTRFNONREF//B123",
    "PAYMENT DETAILS",
    ":86:?20ф-ра 0000000007?21 от 01.03.2024",
    "?32ЕТ АЛФА ?33ТРЕЙД?31BG22UNCR70001522334455",
    ":61:240331DN100,50NMSCREF2",
    ":86:Такса поддръжка",
    ":62F:C240331EUR1149,50",
    ":86:информация за цялото съобщение",
});

// A statement file of one namespace, every element with the prefix `p` ("c:" or empty), with a group header.
QByteArray camtFile(const QByteArray &ns, const QByteArray &p, const QByteArray &stmts)
{
    // The group header goes in without a prefix, like the statements, so that the replacement
    // below gives the prefix to both.
    const QByteArray body = "<GrpHdr><MsgId>MSG-2024-04-01</MsgId><CreDtTm>2024-04-01T08:00:00</CreDtTm></GrpHdr>" + stmts;
    // With p = "c:" the first replace turns "<Stmt>" into "<c:Stmt>" but "</Stmt>" into
    // "<c:/Stmt>", which the second turns into "</c:Stmt>". With an empty p neither changes
    // anything. Each "<" in the body is taken for a tag, so comments or CDATA cannot be passed in.
    // chopped(1) drops the colon: "c:" declares xmlns:c. The XML declaration with its line feed is
    // 39 bytes long, a length the external entity row of camtErrors counts on.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "Document xmlns" + (p.isEmpty() ? "" : ":" + p.chopped(1))
           + "=\"" + ns + "\"><" + p + "BkToCstmrStmt>" + QByteArray(body).replace("<", "<" + p).replace("<" + p + "/", "</" + p)
           + "</" + p + "BkToCstmrStmt></" + p + "Document>";
}

// The version in the namespace has to go with the matching statement text: CamtStmt for .02,
// CamtStmt08 for .08. camtSchema checks each pair against the schema of that version.
const QByteArray Camt02 = "urn:iso:std:iso:20022:tech:xsd:camt.053.001.02";
const QByteArray Camt08 = "urn:iso:std:iso:20022:tech:xsd:camt.053.001.08";

// Opening 50.00 Dr, +1300.00 (two batched transactions), -100.50 marked as a reversal, closing 1149.50 Cr. The
// parties of version .02 carry their names directly ("Dbtr/Nm"); `status` is the entry status element of the version.
QByteArray camtStatement(const QByteArray &status, bool partyChoice)
{
    // Gives "<Dbtr><Nm>X</Nm></Dbtr>", or with partyChoice "<Dbtr><Pty><Nm>X</Nm></Pty></Dbtr>". A
    // reader that knows one depth finds no name in the other version.
    const auto party = [&](const char *role, const char *name) {
        const QByteArray nm = QByteArray("<Nm>") + name + "</Nm>";
        return QByteArray("<") + role + ">" + (partyChoice ? "<Pty>" + nm + "</Pty>" : nm) + "</" + role + ">";
    };
    // Put into both entries for the schema's sake; no expected value comes from it, and the entry
    // in camtTransactionParts is read without one.
    const QByteArray code = "<BkTxCd><Prtry><Cd>NTRF</Cd></Prtry></BkTxCd>";
    // The balances add up: -50.00 + 1300.00 - 100.50 = 1149.50. "Ние" is the account holder, so
    // the other party is the debtor of the money that came in and the creditor of the money that
    // went out. "ф-ра 7" stands both in a transaction and in AddtlNtryInf to show that a repeated
    // text is taken once. Elements must keep the order the schema sets, or camtSchema fails.
    // Amounts such as ">100.50<" are search strings for other tests, so they must stay unique
    // here.
    return "<Stmt><Id>STM-2024-03-31</Id><CreDtTm>2024-04-01T08:00:00</CreDtTm>"
           "<Acct><Id><IBAN>BG80BNBG96611020345678</IBAN></Id><Ccy>EUR</Ccy></Acct>"
           "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">50.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
           "<Dt><Dt>2024-03-30</Dt></Dt></Bal>"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1149.50</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
           "<Dt><Dt>2024-03-31</Dt></Dt></Bal>"
           "<Ntry><Amt Ccy=\"EUR\">1300.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>" + status + "<BookgDt><Dt>2024-03-31</Dt></BookgDt>"
           "<AcctSvcrRef>R1</AcctSvcrRef>" + code + "<NtryDtls>"
           "<TxDtls><RltdPties>" + party("Dbtr", "Алфа ЕООД") + "<DbtrAcct><Id><IBAN>BG22UNCR70001522334455</IBAN></Id></DbtrAcct>"
           + party("Cdtr", "Ние") + "</RltdPties><RmtInf><Ustrd>ф-ра 7</Ustrd></RmtInf></TxDtls>"
           "<TxDtls><RmtInf><Ustrd>ф-ра 8</Ustrd></RmtInf></TxDtls></NtryDtls><AddtlNtryInf>ф-ра 7</AddtlNtryInf></Ntry>"
           "<Ntry><Amt Ccy=\"EUR\">100.50</Amt><CdtDbtInd>DBIT</CdtDbtInd><RvslInd>true</RvslInd>" + status
           + "<BookgDt><DtTm>2024-03-31T10:00:00</DtTm></BookgDt>" + code + "<NtryDtls><TxDtls><RltdPties>"
           + party("Dbtr", "Ние") + party("Cdtr", "Бета АД")
           + "<CdtrAcct><Id><IBAN>DE89370400440532013000</IBAN></Id></CdtrAcct></RltdPties></TxDtls></NtryDtls></Ntry>"
             "</Stmt>";
}

// Const, because replace() changes the array it is called on: tests that need a variant wrap this
// in QByteArray(...) first and change the copy.
const QByteArray CamtStmt = camtStatement("<Sts>BOOK</Sts>", false);

// The UTF-8 bytes as UTF-16 little-endian, with or without the byte-order mark.
QByteArray utf16(const QByteArray &utf8, bool bom)
{
    // The byte order is named, not left to the machine, so the samples are the same on every host.
    // With WriteBom the output starts with FF FE; with Default it starts with the first character.
    QStringEncoder encoder(QStringConverter::Utf16LE,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // encode() returns an object that does its work when it is turned into a QByteArray. That
    // happens in this return statement, while the encoder still exists.
    return encoder.encode(QString::fromUtf8(utf8));
}

// `count` lines of `line`, each ended by a line feed.
QByteArray repeated(const QByteArray &line, qsizetype count)
{
    // Ends lines with a bare line feed, unlike lines(). The callers ask for MaxStatementEntries +
    // 1 lines, one more than a reader accepts.
    return (line + "\n").repeated(count);
}
// Carries the same amounts, names and dates as CamtStmt, so camt() can hold one set of expected
// values for both versions.
const QByteArray CamtStmt08 = camtStatement("<Sts><Cd>BOOK</Cd></Sts>", true);

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with _data first, to fill the
// table that the slot of the same name reads with QFETCH. A test renamed without its _data slot
// loses its rows.
class TestBankFiles : public QObject {
    Q_OBJECT

private slots:
    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The enum goes through the table as an int and is cast again at the comparison, so a
        // failure prints two numbers.
        QTest::addColumn<int>("format");
        // Nothing but white space is not an error at this stage: the answer is the fallback, Csv,
        // and the reader has to refuse the file.
        QTest::newRow("white space only") << QByteArray(" \n\t ") << int(StatementFormat::Csv);
        // Blank lines and spaces before the first "<" are skipped, although an XML declaration
        // should stand at the very start.
        QTest::newRow("xml after blank lines") << QByteArray("\r\n  <?xml version=\"1.0\"?><a/>") << int(StatementFormat::Camt053);
        QTest::newRow("bom then <") << QByteArray("\xEF\xBB\xBF<Document/>") << int(StatementFormat::Camt053);
        // A byte-order mark counts as XML when "<" follows it directly, as in the row above; with
        // a space between them the file falls back to Csv.
        QTest::newRow("bom, space, <") << QByteArray("\xEF\xBB\xBF <Document/>") << int(StatementFormat::Csv);
        // The "<" stands at offset 4096, behind 4096 spaces, which is too far into the file for
        // detection to take it for XML.
        QTest::newRow("xml beyond 4096") << QByteArray(4096, ' ') + "<Document/>" << int(StatementFormat::Csv);
        QTest::newRow("mt940") << Mt940Bare << int(StatementFormat::Mt940);
        // These two tags by themselves do not make a file MT940; the next row has :20: together
        // with :61: and does.
        QTest::newRow(":20: and :62F: only") << QByteArray(":20:X\n:62F:C240331EUR1,00\n") << int(StatementFormat::Csv);
        // The tags need not start a line: both stand in a cell of a CSV row here, and the file
        // still goes to the MT940 reader.
        QTest::newRow("csv naming tags") << QByteArray("Дата;Сума;Основание\n01.01.2024;1;:20: :61:\n")
                                         << int(StatementFormat::Mt940);
        // In UTF-16 a zero byte stands between the characters of ":20:", so a search for the tag
        // in the raw bytes would miss it. The next row asks for the same without a byte-order mark
        // to tell the encoding.
        QTest::newRow("utf-16 mt940") << utf16(Mt940Bare, true) << int(StatementFormat::Mt940);
        QTest::newRow("utf-16 without bom") << utf16(Mt940Bare, false) << int(StatementFormat::Mt940);
        QTest::newRow("utf-16 xml") << utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Document/>", true)
                                    << int(StatementFormat::Camt053);
    }
    void detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QCOMPARE(int(detectStatementFormat(bytes)), format);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The mark is dropped: the text starts with the first letter, not with U+FEFF.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF\xD0\x90\xD0\xB1") << QStringLiteral("Аб");
        // The byte C0 occurs nowhere in valid UTF-8, so these bytes can be read as windows-1251
        // without doubt.
        QTest::newRow("windows-1251") << QByteArray("\xC0\xE1\xFF \xA8\xB8\xB9") << QStringLiteral("Абя Ёё№");
        // The letters from C0 to FF lie at a fixed distance from their Unicode values, but the
        // signs below C0 do not, so a decoder that just adds an offset would pass the row above
        // and fail here.
        QTest::newRow("windows-1251 marks") << QByteArray("\xC0\x80\x91\x92\xAB\xBB\x96\x84\x93\xA7\xB0\xA9\x85\x99\xB2")
                                            << QStringLiteral("АЂ‘’«»–„“§°©…™І");
        // D0 90 is one letter in UTF-8 and would be two characters in windows-1251. UTF-8 is
        // preferred whenever the bytes are valid in it.
        QTest::newRow("1251 that is valid utf-8") << QByteArray("\xD0\x90") << QStringLiteral("А");
        // D0 opens a two-byte UTF-8 sequence that never ends, so the whole text is read as
        // windows-1251, where D0 is the Cyrillic "Р". No replacement character is put in.
        QTest::newRow("cut-off sequence") << QByteArray("ab\xD0") << QStringLiteral("abР");
        QTest::newRow("utf-16 with bom") << utf16("\xD0\x90\xD0\xB1:20:", true) << QStringLiteral("Аб:20:");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeBankText(bytes), text);
    }

    void helpers()
    {
        // An IBAN is found even with letters touching it on both sides, as happens when a bank
        // joins fields without a space.
        QCOMPARE(bankfiles::ibanIn(QStringLiteral("платецBG22UNCR70001522334455от")),
                 QStringLiteral("BG22UNCR70001522334455"));
        // Groups divided by spaces are not put together: the answer is an empty string, not a part
        // of the number.
        QCOMPARE(bankfiles::ibanIn(QStringLiteral("BG22 UNCR 7000 1522 3344 55")), QString());
        // The first candidate differs from a valid IBAN in its check digits, BG23 for BG22, and is
        // passed over; the search goes on to the next one, which is found in small letters and
        // returned in capitals.
        QCOMPARE(bankfiles::ibanIn(QStringLiteral("BG23UNCR70001522334455 de89370400440532013000")),
                 QStringLiteral("DE89370400440532013000"));
        // The time and the offset after the date are accepted and left out of the result.
        QCOMPARE(bankfiles::parseIsoDate(QStringLiteral("2024-03-31T10:00:00+02:00")), QDate(2024, 3, 31));
        QVERIFY(!bankfiles::parseIsoDate(QString()).isValid());
        // February 2024 has 29 days, and a 30th is refused here. The MT940 reader treats such a
        // date in a movement differently, as mt940BankQuirks shows.
        QVERIFY(!bankfiles::parseIsoDate(QStringLiteral("2024-02-30")).isValid());
    }

    void mt940()
    {
        const StatementRead read = readMt940(Mt940Bare);
        // The error is compared before the list is touched: first() on an empty list stops the
        // program in a debug build, and the error text says more about the cause.
        QCOMPARE(read.error, QString());
        QCOMPARE(read.statements.size(), 1);
        const BankStatement &s = read.statements.first();
        QCOMPARE(s.iban, QStringLiteral("BG80BNBG96611020345678"));
        QCOMPARE(s.currency, QStringLiteral("EUR"));
        // Money is built from cents, so 1000,00 is 100000.
        QCOMPARE(s.opening, Money{100000});
        QCOMPARE(s.closing, Money{114950});
        // The day comes from the closing balance, C240331, not from the opening one, C240329.
        QCOMPARE(s.date, QDate(2024, 3, 31));
        // Made of the :28C: field and the closing day. A file without :28C: gets its :20: field
        // instead, as mt940Shapes shows.
        QCOMPARE(s.reference, QStringLiteral("00012/001 2024-03-31"));
        QCOMPARE(s.entries.size(), 2);
        const StatementEntry &in = s.entries[0];
        // "250," has no digits after the decimal comma and still means 250.00.
        QCOMPARE(in.amount, Money{25000});
        QVERIFY(in.credit);
        QCOMPARE(in.date, QDate(2024, 3, 31));
        // The field reads NONREF//B123. NONREF says that there is no reference, so the bank's own,
        // after the double slash, is taken.
        QCOMPARE(in.reference, QStringLiteral("B123"));
        // The :86: text is split at its ?NN marks: ?20 and ?21 are joined with a space. The line
        // "PAYMENT DETAILS", which continues :61:, does not get into the details.
        QCOMPARE(in.details, QStringLiteral("ф-ра 0000000007 от 01.03.2024"));
        // ?32 and ?33 are two halves of one name and are joined without a space: "ЕТ АЛФА " loses
        // the space at its end and "ТРЕЙД" follows directly.
        QCOMPARE(in.name, QStringLiteral("ЕТ АЛФАТРЕЙД"));
        // Taken from ?31, which stands on the second line of the :86: field, so lines without a
        // tag must be added to the field before them.
        QCOMPARE(in.iban, QStringLiteral("BG22UNCR70001522334455"));
        const StatementEntry &out = s.entries[1];
        // In "DN100,50" the letter N between the mark and the amount is skipped; the N that opens
        // the type NMSC comes after the amount.
        QCOMPARE(out.amount, Money{10050});
        QVERIFY(!out.credit);
        QCOMPARE(out.reference, QStringLiteral("REF2"));
        // This :86: has no ?NN marks and is taken whole. The :86: after :62F: speaks of the whole
        // message and must not be added to this last movement.
        QCOMPARE(out.details, QStringLiteral("Такса поддръжка"));
    }

    // Block wrapper, Windows-1251, pages under one :20:, spaces for the entry date, reversal marks.
    void mt940Shapes()
    {
        // The escaped bytes are windows-1251 and make the file invalid as UTF-8, so the whole file
        // is decoded as windows-1251; a Cyrillic literal added to the list would come out garbled.
        // The balances add up: -10.00 + 5.00 = -5.00, carried over by :62M: and :60M:, and -5.00 -
        // 1.00 = -6.00.
        const QByteArray file = lines({
            "{1:F01BNBGBGSFAXXX0000000000}{2:O940}{4:",
            ":20:REF",
            ":25:BNBG/12345-678",
            ":60F:D240101EUR10,00",
            ":61:240102    RD5,00NTRFX//B1",
            ":86:\xcf\xeb\xe0\xf9\xe0\xed\xe5",
            ":62M:D240102EUR5,00",
            ":60M:D240102EUR5,00",
            ":61:240103RC1,00S   Y",
            ":62F:D240103EUR6,00",
            "-}",
        });
        // The block header before the first tag does not hide the format.
        QCOMPARE(int(detectStatementFormat(file)), int(StatementFormat::Mt940));
        const StatementRead read = readMt940(file);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.statements.size(), 1);
        const BankStatement &s = read.statements.first();
        // The account is no IBAN: the part before the slash and the hyphen are dropped, and the
        // bare number is kept.
        QCOMPARE(s.iban, QStringLiteral("12345678"));
        // The mark D on a balance makes it negative: the account was overdrawn by 10.00.
        QCOMPARE(s.opening, Money{-1000});
        QCOMPARE(s.closing, Money{-600});
        QCOMPARE(s.reference, QStringLiteral("REF 2024-01-03"));
        QCOMPARE(s.entries.size(), 2);
        // RD takes a debit back: money in; RC a credit: money out.
        QVERIFY(s.entries[0].credit);
        QVERIFY(s.entries[0].reversal);
        // The expected word is in the UTF-8 of this source, so it matches only if the file's bytes
        // were decoded as windows-1251.
        QCOMPARE(s.entries[0].details, QStringLiteral("Плащане"));
        QVERIFY(!s.entries[1].credit);
        QVERIFY(s.entries[1].reversal);
        // Checks the other side: a plain C must not set the reversal flag.
        QVERIFY(!readMt940(Mt940Bare).statements.first().entries.first().reversal);
    }

    void mt940SeveralStatements()
    {
        // The second copy gets another :20: and another statement number, 00013 after 00012. The
        // account is the same, so the number has to keep the two apart.
        QByteArray two = Mt940Bare + QByteArray(Mt940Bare).replace("STMT0001", "STMT0002").replace("00012/001", "00013/001");
        QCOMPARE(readMt940(two).statements.size(), 2);
        // Pages of statement 12 sent as two messages join into one.
        const QByteArray pages = lines({":20:P1", ":25:BG80BNBG96611020345678", ":28C:12/1", ":60F:C240101EUR10,00",
                                        ":61:240102C5,NTRFA", ":62M:C240102EUR15,00", ":20:P2",
                                        ":25:BG80BNBG96611020345678", ":28C:12/2", ":60M:C240102EUR15,00",
                                        ":61:240103D1,NTRFB", ":62F:C240103EUR14,00"});
        // Both messages name the same account and statement number 12, as pages 1 and 2. Their
        // :20: fields differ, P1 and P2, and must not split the statement.
        const StatementRead read = readMt940(pages);
        QCOMPARE(read.statements.size(), 1);
        QCOMPARE(read.statements.first().entries.size(), 2);
        // The opening is the :60F: of the first page and the closing the :62F: of the second:
        // 10.00 + 5.00 - 1.00 = 14.00. The 15.00 between the pages is neither.
        QCOMPARE(read.statements.first().opening, Money{1000});
        QCOMPARE(read.statements.first().closing, Money{1400});
    }

    void mt940Errors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("no tags") << QByteArray("hello\n") << QStringLiteral("Файлът не е извлечение MT940: няма полета :20:, :25:, :60F:.");
        QTest::newRow("bad opening") << lines({":20:A", ":60F:X"}) << QStringLiteral("Невалидно начално салдо в поле :60F:.");
        // A reference may hold a double slash, which starts the bank's part, but not a single one.
        // The message quotes the whole field so that the user can find it in the file.
        QTest::newRow("single slash") << lines({":20:A", ":61:240331D1,NTRFA/B"})
                                      << QStringLiteral("Невалидно движение в поле :61: „240331D1,NTRFA/B“.");
        // The field has the right shape, so it gets past the check of the row above and fails at
        // the amount, with another message: 1,005 is no whole number of cents.
        QTest::newRow("three decimals") << lines({":20:A", ":61:240331D1,005NTRFA"})
                                        << QStringLiteral("Невалидна дата или сума в поле :61: „240331D1,005NTRFA“.");
        // The closing date 241331 names month 13.
        QTest::newRow("bad closing") << lines({":20:A", ":62F:C241331EUR1,"}) << QStringLiteral("Невалидно крайно салдо в поле :62F:.");
        // MT940 must have a closing balance. The camt.053 and CSV readers accept a statement
        // without one and leave hasClosing false.
        QTest::newRow("no closing") << lines({":20:A", ":60F:C240101EUR1,"}) << QStringLiteral("В извлечението няма крайно салдо (поле :62F:).");
        // The movements of 1.00 each, from 0.00, add up to the closing 20001.00, so the count is
        // the one thing wrong. That sum is written out and has to follow MaxStatementEntries.
        QTest::newRow("too many movements")
            << ":20:A\n:60F:C240101EUR0,\n" + repeated(":61:240101C1,NTRFA", MaxStatementEntries + 1)
                   + ":62F:C240101EUR20001,\n"
            << TooMany;
    }
    void mt940Errors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QCOMPARE(readMt940(file).error, error);
    }

    // Month-end interest dated 30 or 31 February is read as the last day of February; UTF-16 reads as UTF-8.
    void mt940BankQuirks()
    {
        // In "1602300301DR6,00" 160230 is the first date, 0301 the second, D the mark and R a
        // letter to be skipped. The balances agree: 100.00 - 6.00 + 1.00 = 95.00.
        const QByteArray file = lines({":20:A", ":25:BG80BNBG96611020345678", ":60F:C160229EUR100,00",
                                       ":61:1602300301DR6,00N024NONREF", ":61:2302310301C1,00NTRFNONREF",
                                       ":62F:C160301EUR95,00"});
        const StatementRead read = readMt940(file);
        QCOMPARE(read.error, QString());
        const QList<StatementEntry> &e = read.statements.first().entries;
        QCOMPARE(e.size(), 2);
        // 2016 is a leap year, so day 30 becomes the 29th; 2023 below is not, and its day 31
        // becomes the 28th.
        QCOMPARE(e[0].date, QDate(2016, 2, 29));
        QCOMPARE(e[0].amount, Money{600});
        // DR is a debit followed by a letter; the reversal mark RD in mt940Shapes has the letters
        // the other way round and would make this money in.
        QVERIFY(!e[0].credit);
        QCOMPARE(e[1].date, QDate(2023, 2, 28));
        // Day 32 exists in no month, so it is refused and not moved to the end of February.
        QCOMPARE(readMt940(lines({":20:A", ":61:2402320301C1,00NTRFA", ":62F:C240301EUR1,"})).error,
                 QStringLiteral("Невалидна дата или сума в поле :61: „2402320301C1,00NTRFA“."));

        // The reader takes raw bytes and decodes them itself, so the caller hands over UTF-16 as
        // it is.
        const StatementRead wide = readMt940(utf16(Mt940Bare, true));
        QCOMPARE(wide.error, QString());
        QCOMPARE(wide.statements.first().entries.at(0).name, QStringLiteral("ЕТ АЛФАТРЕЙД"));
    }

    void encodingWarning_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("warned");
        QTest::newRow("utf-8") << QByteArray("ЕТ Алфа") << false;
        QTest::newRow("windows-1251") << QByteArray("\xC5\xD2 \xC0\xEB\xF4\xE0 \xAB\xC4\xE7\xE8\xBB") << false;
        // One bad byte makes the whole text invalid as UTF-8, so it would be read as windows-1251
        // and its Cyrillic letters garbled. The row above is not UTF-8 either but reads well, and
        // must not warn.
        QTest::newRow("utf-8 with a broken byte") << QByteArray("ЕТ Алфа \xFF") << true;
        QTest::newRow("utf-16") << utf16("ЕТ Алфа", true) << false;
    }
    void encodingWarning()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, warned);
        // Holds when exactly one of the two is true: a text with warned set, or no text without
        // it. On failure the bytes are printed in hex, since they may not be readable as text.
        QVERIFY2(bankfiles::encodingWarning(bytes).isEmpty() != warned, bytes.toHex().constData());
    }

    // The four files say the same in two versions, with and without a prefix, so a reader that
    // matched elements by their prefixed names would fail two of the rows.
    void camt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow(".02 default namespace") << camtFile(Camt02, "", CamtStmt);
        QTest::newRow(".02 prefixed") << camtFile(Camt02, "c:", CamtStmt);
        QTest::newRow(".08 default namespace") << camtFile(Camt08, "", CamtStmt08);
        QTest::newRow(".08 prefixed") << camtFile(Camt08, "c:", CamtStmt08);
    }
    void camt()
    {
        QFETCH(QByteArray, file);
        QCOMPARE(int(detectStatementFormat(file)), int(StatementFormat::Camt053));
        const StatementRead read = readCamt053(file);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.statements.size(), 1);
        const BankStatement &s = read.statements.first();
        // Comes from the Id of the statement, not from the MsgId of the group header.
        QCOMPARE(s.reference, QStringLiteral("STM-2024-03-31"));
        QCOMPARE(s.iban, QStringLiteral("BG80BNBG96611020345678"));
        QCOMPARE(s.currency, QStringLiteral("EUR"));
        // Amounts in the file have no sign; DBIT on the balance makes 50.00 negative.
        QCOMPARE(s.opening, Money{-5000});
        QCOMPARE(s.closing, Money{114950});
        // The day of the closing balance, 31 March; the statement itself was created on 1 April.
        QCOMPARE(s.date, QDate(2024, 3, 31));
        QCOMPARE(s.entries.size(), 2);
        QCOMPARE(s.entries[0].amount, Money{130000});
        // For money that came in the other party is the debtor. "Ние", the creditor in the same
        // transaction, must not appear.
        QCOMPARE(s.entries[0].name, QStringLiteral("Алфа ЕООД"));
        QCOMPARE(s.entries[0].iban, QStringLiteral("BG22UNCR70001522334455"));
        // The texts of the two transactions are joined with a space. AddtlNtryInf repeats "ф-ра
        // 7", which is already there, and adds nothing.
        QCOMPARE(s.entries[0].details, QStringLiteral("ф-ра 7 ф-ра 8"));
        QCOMPARE(s.entries[0].reference, QStringLiteral("R1"));
        QVERIFY(!s.entries[0].reversal);
        // RvslInd sets the flag but does not turn the direction round: DBIT stays money out, as
        // the balances need (1250.00 - 100.50 = 1149.50). In MT940 the mark RD does turn it.
        QVERIFY(!s.entries[1].credit);
        QVERIFY(s.entries[1].reversal);
        QCOMPARE(s.entries[1].name, QStringLiteral("Бета АД"));
        QCOMPARE(s.entries[1].iban, QStringLiteral("DE89370400440532013000"));
        // This entry gives its booking day as a DtTm with a time, the first one as a plain Dt.
        QCOMPARE(s.entries[1].date, QDate(2024, 3, 31));
    }

    // A camt.053 entry's transactions with amounts of their own are its parts, each text kept up to 2 000
    // characters; an entry of more than 100 transactions is read as a whole.
    void camtTransactionParts_data()
    {
        QTest::addColumn<int>("transactions");
        QTest::addColumn<int>("parts");
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("a hundred") << 100 << 100;
        // At 101 the list is empty, not cut to the first hundred: a cut list would no longer add
        // up to the entry's amount.
        QTest::newRow("a hundred and one") << 101 << 0;
    }
    void camtTransactionParts()
    {
        QFETCH(int, transactions);
        QFETCH(int, parts);
        const QByteArray longText(2500, 'x');
        QByteArray details;
        // The first transaction gets a text of 2500 characters and the others a short one. Each
        // has a second Ustrd, which shows how several texts of one transaction are joined.
        for (int i = 0; i < transactions; ++i)
            details += "<TxDtls><Amt Ccy=\"EUR\">1.00</Amt><RmtInf><Ustrd>" + (i == 0 ? longText : "ф-ра 8")
                       + "</Ustrd><Ustrd>ф-ра 9</Ustrd></RmtInf></TxDtls>";
        // The entry's amount is the number of transactions times 1.00, so the parts add up to it.
        // The statement has no balances and the entry no date or status, and it is still read
        // without an error.
        const QByteArray stmt = "<Stmt><Id>S</Id><CreDtTm>2024-04-01T08:00:00</CreDtTm>"
                                "<Acct><Id><IBAN>BG80BNBG96611020345678</IBAN></Id><Ccy>EUR</Ccy></Acct>"
                                "<Ntry><Amt Ccy=\"EUR\">"
                                + QByteArray::number(transactions) + ".00</Amt><CdtDbtInd>CRDT</CdtDbtInd><NtryDtls>"
                                + details + "</NtryDtls></Ntry></Stmt>";
        const StatementRead read = readCamt053(camtFile(Camt02, "", stmt));
        QCOMPARE(read.error, QString());
        const StatementEntry &e = read.statements.first().entries.first();
        QCOMPARE(e.amount, Money{transactions * 100});
        QCOMPARE(e.parts.size(), parts);
        // With no parts expected the list is empty, and first() or last() must not be called on
        // it.
        if (parts > 0) {
            // The text is plain ASCII, so its first 2000 bytes are its first 2000 characters.
            // "ф-ра 9" would come after them and is cut off with the rest.
            QCOMPARE(e.parts.first().details, QString::fromLatin1(longText.first(2000)));
            QCOMPARE(e.parts.last().details, QStringLiteral("ф-ра 8 ф-ра 9"));
            QCOMPARE(e.parts.last().amount, Money{100});
        }
    }

    // ISO 20022 allows five decimals: zeros beyond the cents are read; a statement without a closing balance
    // says so, so that its closing is worked out and not taken as zero.
    void camtDecimalsAndNoClosing()
    {
        // The angle brackets in the search strings keep the replacement to whole amounts. The
        // added digits are zeros; a third decimal that is not zero is refused, as in the part of a
        // cent row of camtErrors.
        const QByteArray wide = QByteArray(CamtStmt).replace(">1149.50<", ">1149.50000<").replace(">100.50<", ">100.500<");
        const StatementRead read = readCamt053(camtFile(Camt02, "", wide));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.statements.first().closing, Money{114950});
        QVERIFY(read.statements.first().hasClosing);
        QCOMPARE(read.statements.first().entries.at(1).amount, Money{10050});
        // Cuts from the start of the closing balance to the first entry. This removes one whole
        // Bal element only as long as the closing balance is the last thing before the entries.
        const qsizetype from = CamtStmt.indexOf("<Bal><Tp><CdOrPrtry><Cd>CLBD");
        const QByteArray open = QByteArray(CamtStmt).remove(from, CamtStmt.indexOf("<Ntry>") - from);
        const StatementRead noClosing = readCamt053(camtFile(Camt02, "", open));
        QCOMPARE(noClosing.error, QString());
        QVERIFY(!noClosing.statements.first().hasClosing);
        // The two flags are independent here: the opening balance is still in the file. In CSV
        // they come together.
        QVERIFY(noClosing.statements.first().hasOpening);
    }

    // The samples are what the published schemas allow, so the reader is tried on the shapes banks must send.
    void camtSchema_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("schema");
        QTest::newRow(".02") << camtFile(Camt02, "", CamtStmt) << QStringLiteral("camt.053.001.02.xsd");
        QTest::newRow(".02 prefixed") << camtFile(Camt02, "c:", CamtStmt) << QStringLiteral("camt.053.001.02.xsd");
        QTest::newRow(".08") << camtFile(Camt08, "", CamtStmt08) << QStringLiteral("camt.053.001.08.xsd");
        QTest::newRow(".08 prefixed") << camtFile(Camt08, "c:", CamtStmt08) << QStringLiteral("camt.053.001.08.xsd");
    }
    void camtSchema()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, schema);
        // Where the tool is missing the test is skipped, so a run without failures does not prove
        // that the samples match the schemas.
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QSKIP("xmllint (libxml2-utils) is not installed");
        // The folder and the file in it are deleted when dir goes out of scope, also when a check
        // below returns early.
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("statement.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        // Closing writes out what is still buffered; without it xmllint could read a file that is
        // cut short.
        f.close();
        QProcess p;
        // The arguments go as a list, so no shell splits a path with spaces. TUVEL_TEST_DATA must
        // be a string literal set by the build, because it is joined with "/" at compile time.
        // --noout keeps the file itself out of the output.
        p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                            QStringLiteral(TUVEL_TEST_DATA "/") + schema, f.fileName()});
        // False also when the program could not start or took over 30 seconds, so the exit code
        // below is read only after a real end.
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void camtErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Holds one of three things: an empty string for a file that must be read, "XML" for a
        // message checked by its beginning, or the full message.
        QTest::addColumn<QString>("error");
        const QByteArray ns = Camt02;
        // Both statements have the same Id and account and still stay two, unlike MT940 pages with
        // the same number, which are joined.
        QTest::newRow("two statements") << camtFile(ns, "", CamtStmt + CamtStmt) << QString();
        // Dropping 30 bytes takes the two outer closing tags and the end of "</Stmt>". The parser
        // words the rest of this message itself, so its beginning is all that is compared.
        QTest::newRow("cut short") << camtFile(ns, "", CamtStmt).chopped(30) << QStringLiteral("XML");
        QTest::newRow("no Stmt") << QByteArray("<Document><BkToCstmrAcctRpt/></Document>")
                                 << QStringLiteral("Файлът не съдържа банково извлечение (camt.053).");
        // The balance is neither an opening nor a closing one after the change to ITBD, yet its
        // amount must still be readable.
        QTest::newRow("bad interim balance")
            << camtFile(ns, "", QByteArray(CamtStmt).replace("<Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">50.00",
                                                          "<Cd>ITBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">5x"))
            << QStringLiteral("Невалидна сума на салдо: 5x");
        // Nothing follows the colon in the message, because there is no amount to quote.
        QTest::newRow("entry without amount")
            << camtFile(ns, "", QByteArray(CamtStmt).replace("<Amt Ccy=\"EUR\">100.50</Amt>", ""))
            << QStringLiteral("Невалидна сума на движение: ");
        QTest::newRow("entry in another currency")
            << camtFile(ns, "", QByteArray(CamtStmt).replace("<Amt Ccy=\"EUR\">100.50", "<Amt Ccy=\"USD\">100.50"))
            << QStringLiteral("Сумата 100.50 е във валута USD, а извлечението е във валута EUR.");
        QTest::newRow("balance in another currency")
            << camtFile(ns, "", QByteArray(CamtStmt).replace("<Amt Ccy=\"EUR\">1149.50", "<Amt Ccy=\"BGN\">1149.50"))
            << QStringLiteral("Сумата 1149.50 е във валута BGN, а извлечението е във валута EUR.");
        QTest::newRow("part of a cent")
            << camtFile(ns, "", QByteArray(CamtStmt).replace(">100.50<", ">100.505<"))
            << QStringLiteral("Невалидна сума на движение: 100.505");
        // One cent over the largest amount allowed, 99 999 999 999,99. The number itself can be
        // read, so the message names the movement by its day and gives the limit.
        QTest::newRow("entry past the program's bound")
            << camtFile(ns, "", QByteArray(CamtStmt).replace(">100.50<", ">100000000000.00<"))
            << QStringLiteral("Движението от 31.03.2024 не се приема. Сумата 100\u00A0000\u00A0000\u00A0000,00 EUR е "
                              "твърде голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
        QTest::newRow("closing balance past the program's bound")
            << camtFile(ns, "", QByteArray(CamtStmt).replace(">1149.50<", ">100000000000.00<"))
            << QStringLiteral("Крайното салдо не се приема. Сумата 100\u00A0000\u00A0000\u00A0000,00 EUR е твърде "
                              "голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
        // mid(39) takes off the declaration that camtFile writes, since the DOCTYPE must follow
        // the one put in front here. The file is refused for its declaration, with a message of
        // the reader's own and not one of the XML parser.
        QTest::newRow("external entity")
            << "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                   + camtFile(ns, "", QByteArray(CamtStmt).replace("ф-ра 8", "&x;")).mid(39)
            << QStringLiteral("Файлът съдържа декларация на типа на документа (DTD) или същности: такъв XML не се приема.");
        // Each <a> is closed, so the XML is well formed and the depth is the one reason to refuse
        // it.
        QTest::newRow("200000 levels")
            << camtFile(ns, "", "<Stmt>" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) + "</Stmt>")
            << QStringLiteral("XML файлът е вложен твърде дълбоко (над 64 нива).");
        // Bytes that are not UTF-8 are an error in XML that declares UTF-8; there is no falling
        // back to windows-1251 as in decodeBankText. The whole message with its line number is the
        // reader's, so it is compared in full.
        QTest::newRow("wrongly encoded")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document>\xFF\xFE</Document>")
            << QStringLiteral("Файлът не е валиден XML: съдържанието е с неправилно кодиране (ред 1)");
        // These entries have no direction and no date, yet the error expected is the one about
        // their number.
        QTest::newRow("too many movements")
            << camtFile(ns, "", "<Stmt>" + QByteArray("<Ntry><Amt>1.00</Amt></Ntry>").repeated(MaxStatementEntries + 1)
                                    + "</Stmt>")
            << TooMany;
    }
    void camtErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const StatementRead read = readCamt053(file);
        // The row with an empty error is checked by its count of statements.
        if (error.isEmpty())
            QCOMPARE(read.statements.size(), 2);
        else if (error == QLatin1String("XML"))
            QVERIFY2(read.error.startsWith(QStringLiteral("Файлът не е валиден XML: ")), qPrintable(read.error));
        else
            QVERIFY2(read.error == error, qPrintable(read.error));
    }

    void csv_data()
    {
        // Both rows hold the same two movements, so csv() has one set of expected values and the
        // balances alone differ. The first row is newest first, has a blank line and a time after
        // one date; its opening is worked out from the oldest row, 2000,00 - 1000,00 = 1000,00.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("closing");
        QTest::addColumn<bool>("hasClosing");
        // Net movement +1 000.00 - 250.50 = 749.50.
        QTest::newRow("bulgarian, semicolon, newest first")
            << QStringLiteral("\uFEFFДата;Дебит;Кредит;Наредител/Получател;IBAN на контрагента;Основание;Салдо\r\n"
                              "05.03.2024;250,50;;Бета АД;DE89370400440532013000;ф-ра 8;1749,50\r\n"
                              "\r\n"
                              "01.03.2024 10:15;;1 000,00;Алфа;BG22UNCR70001522334455;ф-ра 7;2000,00\r\n")
            << qint64(100000) << qint64(174950) << true;
        // The quotes keep the decimal comma of "1000,00" from ending the cell. The other amount
        // uses a point in the same column. There, the minus and the mark D both say money out and
        // do not cancel each other.
        QTest::newRow("english, comma, quoted decimal comma")
            << QStringLiteral("Date,Amount,D/C,Counterparty,Details\n"
                              "2024-03-01,\"1000,00\",C,Alfa,inv 7\n"
                              "2024-03-05,-250.50,D,Beta,inv 8\n")
            << qint64(0) << qint64(0) << false;
    }
    void csv()
    {
        QFETCH(QString, text);
        QFETCH(qint64, opening);
        QFETCH(qint64, closing);
        QFETCH(bool, hasClosing);
        // Takes text that is already decoded, unlike the MT940 and camt.053 readers, which take
        // bytes.
        const StatementRead read = readStatementCsv(text);
        QCOMPARE(read.error, QString());
        const BankStatement &s = read.statements.first();
        QCOMPARE(s.entries.size(), 2);
        // Entries come out oldest first, whatever the order of the file.
        QCOMPARE(s.entries[0].date, QDate(2024, 3, 1));
        QVERIFY(s.entries[0].credit);
        QCOMPARE(s.entries[0].amount, Money{100000});
        QVERIFY(!s.entries[1].credit);
        QCOMPARE(s.entries[1].amount, Money{25050});
        QCOMPARE(s.hasClosing, hasClosing);
        // Compared with hasClosing on purpose: both balances come from the balance column, so both
        // are known or neither is.
        QCOMPARE(s.hasOpening, hasClosing);
        QCOMPARE(s.opening, Money{opening});
        QCOMPARE(s.closing, Money{closing});
        QCOMPARE(s.date, QDate(2024, 3, 5));
        // Neither file names a currency; EUR is assumed.
        QCOMPARE(s.currency, QStringLiteral("EUR"));
        // A CSV file has no number of its own, so the reference is put together from its first and
        // last day, the count and the net movement: 1000,00 - 250,50 = 749,50.
        QCOMPARE(s.reference, QStringLiteral("CSV 01.03.2024–05.03.2024 · 2 движения · 749,50"));
    }

    // A file of one day is read in the order its balances chain: each balance the one before it moved by its row.
    void csvOneDayOrder_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("closing");
        // Tells the order: 200,00 must come first in the three rows, though it stands second in
        // two of the files.
        QTest::addColumn<qint64>("firstAmount");
        // 1 000,00 + 200,00 = 1 200,00; + 100,00 = 1 300,00.
        QTest::newRow("newest first") << QStringLiteral("05.03.2026;100,00;1300,00\n05.03.2026;200,00;1200,00\n")
                                      << qint64(100000) << qint64(130000) << qint64(20000);
        QTest::newRow("oldest first") << QStringLiteral("05.03.2026;200,00;1200,00\n05.03.2026;100,00;1300,00\n")
                                      << qint64(100000) << qint64(130000) << qint64(20000);
        // 800,00 + 200,00 = 1 000,00; − 50,00 = 950,00.
        QTest::newRow("newest first, a payment on top")
            << QStringLiteral("05.03.2026;-50,00;950,00\n05.03.2026;200,00;1000,00\n")
            << qint64(80000) << qint64(95000) << qint64(20000);
    }
    void csvOneDayOrder()
    {
        QFETCH(QString, rows);
        QFETCH(qint64, opening);
        QFETCH(qint64, closing);
        QFETCH(qint64, firstAmount);
        const StatementRead read = readStatementCsv(QStringLiteral("Дата;Сума;Салдо\n") + rows);
        QCOMPARE(read.error, QString());
        const BankStatement &s = read.statements.first();
        QCOMPARE(s.opening, Money{opening});
        QCOMPARE(s.closing, Money{closing});
        QCOMPARE(s.entries.first().amount, Money{firstAmount});
    }

    // With a balance column each balance must be the one before it moved by its row's amount, in the order of the
    // file's days (a file of one day in either order); otherwise the amounts were not read as the bank meant them.
    void csvBalancesChain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("moves");  // the signed amounts, oldest first
        // Left at zero in the rows that are refused, where neither balance is compared.
        QTest::addColumn<qint64>("opening");
        QTest::addColumn<qint64>("closing");
        // %1 is the debit mark and %2 the credit mark, filled in by each row that uses this text;
        // the title line is put before it, so that the same movements are read under different
        // titles.
        const QString rows = QStringLiteral("25.11.2026;100,00;%1;900,00;Електра Снабдяване ЕАД;ф-ра 4817\n"
                                            "26.11.2026;200,00;%1;700,00;Друг ООД;наем\n"
                                            "27.11.2026;50,00;%2;750,00;Офис Плюс ЕООД;ф-ра 1203\n");
        // 1 000,00 − 100,00 = 900,00; − 200,00 = 700,00; + 50,00 = 750,00.
        QTest::newRow("direction column Д/К")
            << QStringLiteral("Дата;Сума;Д/К;Салдо;Контрагент;Основание\n") + rows.arg(QStringLiteral("Дт"), QStringLiteral("Кт"))
            << QString() << QStringLiteral("-100.00 -200.00 50.00") << qint64(100000) << qint64(75000);
        // The same movements with whole words as marks and another title must give the same result
        // as above.
        QTest::newRow("direction column Дебит/Кредит")
            << QStringLiteral("Дата;Сума;Дебит/Кредит;Салдо;Контрагент;Основание\n")
                   + rows.arg(QStringLiteral("Дебит"), QStringLiteral("Кредит"))
            << QString() << QStringLiteral("-100.00 -200.00 50.00") << qint64(100000) << qint64(75000);
        // A single letter Д or К is no mark: the unsigned amounts read as three credits, and 900,00 + 200,00 =
        // 1 100,00 is not the 700,00 of row 3.
        const QString refused = QStringLiteral("Ред 3: салдото е 700,00, а от предходното салдо и сумата на реда се "
                                               "получава 1\u00A0100,00. Салдата не съответстват на сумите; проверете "
                                               "колоната за посока (дебит/кредит).");
        QTest::newRow("single letters Д and К")
            << QStringLiteral("Дата;Сума;Д/К;Салдо;Контрагент;Основание\n") + rows.arg(QStringLiteral("Д"), QStringLiteral("К"))
            << refused << QString() << qint64(0) << qint64(0);
        // The title "Вид" is not known as a direction column, so its marks Дт and Кт are not
        // looked at. The amounts read as three credits and the chain breaks at the same row as
        // above. Row 3 is the second movement, since the title line counts as row 1.
        QTest::newRow("direction not recognised")
            << QStringLiteral("Дата;Сума;Вид;Салдо;Контрагент;Основание\n") + rows.arg(QStringLiteral("Дт"), QStringLiteral("Кт"))
            << refused << QString() << qint64(0) << qint64(0);
        // Each day's closing on its rows: 2 000,00 − 250,50 + 100,00 = 1 849,50; + 1 000,00 = 2 849,50.
        QTest::newRow("day closings")
            << QStringLiteral("Дата;Сума;Салдо\n02.03.2026;-250,50;1849,50\n02.03.2026;100,00;1849,50\n"
                              "04.03.2026;1000,00;2849,50\n")
            << QString() << QStringLiteral("-250.50 100.00 1000.00") << qint64(200000) << qint64(284950);
        // One day's closing on both rows: 1 300,00 − 100,00 − 200,00 = 1 000,00.
        QTest::newRow("one day's closing")
            << QStringLiteral("Дата;Сума;Салдо\n05.03.2026;100,00;1300,00\n05.03.2026;200,00;1300,00\n") << QString()
            << QStringLiteral("100.00 200.00") << qint64(100000) << qint64(130000);
        // 2 000,00 − 250,50 = 1 749,50; + 1 000,00 = 2 749,50.
        QTest::newRow("signed, oldest first")
            << QStringLiteral("Дата;Сума;Салдо\n02.03.2026;-250,50;1749,50\n04.03.2026;1000,00;2749,50\n") << QString()
            << QStringLiteral("-250.50 1000.00") << qint64(200000) << qint64(274950);
        // Newest first: 1 749,50 + 1 000,00 is 2 749,50, not 2 700,00; the older row is checked first.
        QTest::newRow("newest first, a balance off")
            << QStringLiteral("Дата;Сума;Салдо\n05.03.2026;-9,50;2690,50\n04.03.2026;1000,00;2700,00\n"
                              "02.03.2026;-250,50;1749,50\n")
            << QStringLiteral("Ред 3: салдото е 2\u00A0700,00, а от предходното салдо и сумата на реда се получава "
                              "2\u00A0749,50. Салдата не съответстват на сумите; проверете колоната за посока "
                              "(дебит/кредит).")
            << QString() << qint64(0) << qint64(0);
        // One day, newest first: 1 000,00 + 200,00 = 1 200,00; + 100,00 = 1 300,00.
        QTest::newRow("one day, newest first")
            << QStringLiteral("Дата;Сума;Салдо\n05.03.2026;100,00;1300,00\n05.03.2026;200,00;1200,00\n") << QString()
            << QStringLiteral("200.00 100.00") << qint64(100000) << qint64(130000);
        // 1 300,00 + 200,00 is not 1 250,00, nor 1 250,00 + 100,00 1 300,00: told in the file's order.
        QTest::newRow("one day, chaining neither way")
            << QStringLiteral("Дата;Сума;Салдо\n05.03.2026;100,00;1300,00\n05.03.2026;200,00;1250,00\n")
            << QStringLiteral("Ред 3: салдото е 1\u00A0250,00, а от предходното салдо и сумата на реда се получава "
                              "1\u00A0500,00. Салдата не съответстват на сумите; проверете колоната за посока "
                              "(дебит/кредит).")
            << QString() << qint64(0) << qint64(0);
        // Newest first by date, one day's rows oldest first: 1 100,00 − 100,00 = 1 000,00; − 10,00 = 990,00; − 20,00
        // = 970,00.
        QTest::newRow("newest first, a day oldest first")
            << QStringLiteral("Дата;Сума;Салдо\n27.11.2026;-10,00;990,00\n27.11.2026;-20,00;970,00\n"
                              "26.11.2026;-100,00;1000,00\n")
            << QString() << QStringLiteral("-100.00 -10.00 -20.00") << qint64(110000) << qint64(97000);
        // Oldest first, one day's rows newest first: 1 000,00 − 100,00 = 900,00; − 10,00 = 890,00; − 20,00 = 870,00.
        QTest::newRow("oldest first, a day newest first")
            << QStringLiteral("Дата;Сума;Салдо\n25.11.2026;-100,00;900,00\n26.11.2026;-20,00;870,00\n"
                              "26.11.2026;-10,00;890,00\n")
            << QString() << QStringLiteral("-100.00 -10.00 -20.00") << qint64(100000) << qint64(87000);
        // The day breaks as it stands (900,00 − 20,00 = 880,00, not 870,00) and reversed (900,00 − 10,00 = 890,00, not
        // 850,00): its row as it stands is told.
        QTest::newRow("a day chaining neither way")
            << QStringLiteral("Дата;Сума;Салдо\n25.11.2026;-100,00;900,00\n26.11.2026;-20,00;870,00\n"
                              "26.11.2026;-10,00;850,00\n")
            << QStringLiteral("Ред 3: салдото е 870,00, а от предходното салдо и сумата на реда се получава 880,00. "
                              "Салдата не съответстват на сумите; проверете колоната за посока (дебит/кредит).")
            << QString() << qint64(0) << qint64(0);
        // The first day chains both ways (1 100,00 then 1 000,00, or 1 000,00 then 1 100,00); the next day tells:
        // 1 100,00 + 50,00 = 1 150,00, where 1 000,00 + 50,00 = 1 050,00 is not.
        QTest::newRow("first day told by the next")
            << QStringLiteral("Дата;Сума;Салдо\n01.12.2026;100,00;1100,00\n01.12.2026;-100,00;1000,00\n"
                              "02.12.2026;50,00;1150,00\n")
            << QString() << QStringLiteral("-100.00 100.00 50.00") << qint64(110000) << qint64(115000);
        // The next day chains from 1 000,00 (+ 50,00 = 1 050,00): the file's order stands.
        QTest::newRow("first day as it stands")
            << QStringLiteral("Дата;Сума;Салдо\n01.12.2026;100,00;1100,00\n01.12.2026;-100,00;1000,00\n"
                              "02.12.2026;50,00;1050,00\n")
            << QString() << QStringLiteral("100.00 -100.00 50.00") << qint64(100000) << qint64(105000);
        // Each day's closing: 970,00 − 100,00 = 870,00; + 50,00 = 920,00, not 820,00.
        QTest::newRow("day closings, a day off")
            << QStringLiteral("Дата;Сума;Салдо\n25.11.2026;-10,00;970,00\n25.11.2026;-20,00;970,00\n"
                              "26.11.2026;-100,00;870,00\n27.11.2026;50,00;820,00\n")
            << QStringLiteral("Салдото в края на 27.11.2026 е 820,00, а от предходното салдо и движенията за деня се "
                              "получава 920,00. Салдата не съответстват на сумите; проверете колоната за посока "
                              "(дебит/кредит).")
            << QString() << qint64(0) << qint64(0);
    }
    void csvBalancesChain()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, moves);
        QFETCH(qint64, opening);
        QFETCH(qint64, closing);
        const StatementRead read = readStatementCsv(text);
        QCOMPARE(read.error, error);
        // A refused file must give no statement at all, so that balances and movements that do not
        // agree cannot be used by a caller.
        if (!error.isEmpty()) {
            QVERIFY(read.statements.isEmpty());
            return;
        }
        const BankStatement &s = read.statements.first();
        // The amount of an entry has no sign and credit holds the direction, so the sign is put
        // back here. Joined in one string, the amounts check the order of the entries too.
        QStringList signedMoves;
        for (const StatementEntry &e : s.entries)
            signedMoves << (e.credit ? e.amount : -e.amount).toPlainString();
        QCOMPARE(signedMoves.join(QLatin1Char(' ')), moves);
        QCOMPARE(s.opening, Money{opening});
        QCOMPARE(s.closing, Money{closing});
    }

    // The reference names the statement's days, movements and net movement, written as money is.
    void csvReference_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("reference");
        // A file of one day names that day twice, and a single movement takes the singular
        // "движение". Thousands are divided by a no-break space, which looks like a plain one in a
        // failure message.
        QTest::newRow("thousands") << QStringLiteral("01.11.2026;2940\n")
                                   << QStringLiteral("CSV 01.11.2026–01.11.2026 · 1 движение · 2\u00A0940,00");
        // 1,00 in, 3,00 out: −2,00.
        QTest::newRow("less out than in") << QStringLiteral("29.11.2026;1,00\n30.11.2026;-3,00\n")
                                          << QStringLiteral("CSV 29.11.2026–30.11.2026 · 2 движения · \u22122,00");
    }
    void csvReference()
    {
        QFETCH(QString, rows);
        QFETCH(QString, reference);
        const StatementRead read = readStatementCsv(QStringLiteral("Дата;Сума\n") + rows);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.statements.first().reference, reference);
    }

    void csvErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("header only") << QStringLiteral("Дата;Сума\n") << QStringLiteral("Файлът няма заглавен ред и поне едно движение.");
        // The first line has a known title, "Дата", so the message says which columns are needed.
        // Text without known titles gets the general message, as in the no statement row below.
        QTest::newRow("no amount column") << QStringLiteral("Дата;Текст\n01.01.2024;x\n")
                                          << QStringLiteral("В заглавния ред трябва да има колона за дата и колона „Сума“ или колони „Дебит“ и „Кредит“.");
        // A totals line at the end is not skipped: the file is refused, and the row is counted
        // with the title line as row 1.
        QTest::newRow("totals row") << QStringLiteral("Дата;Сума\n01.01.2024;5\nОбщо;5\n")
                                    << QStringLiteral("Ред 3: невалидна дата „Общо“.");
        QTest::newRow("both sides") << QStringLiteral("Дата;Дебит;Кредит\n01.01.2024;1;2\n")
                                    << QStringLiteral("Ред 2: очаква се сума само в „Дебит“ или само в „Кредит“.");
        // A movement of zero is refused like an amount that cannot be read.
        QTest::newRow("zero amount") << QStringLiteral("Дата;Сума\n01.01.2024;0,00\n") << QStringLiteral("Ред 2: невалидна сума „0,00“.");
        QTest::newRow("amount past the program's bound")
            << QStringLiteral("Дата;Сума\n01.01.2024;100000000000,00\n")
            << QStringLiteral("Ред 2: Сумата 100\u00A0000\u00A0000\u00A0000,00 EUR е твърде голяма: най-много "
                              "99\u00A0999\u00A0999\u00A0999,99 EUR.");
        // The limit holds below zero too. The file has a plain hyphen as its minus, while the
        // message writes the sign as U+2212.
        QTest::newRow("balance past the program's bound")
            << QStringLiteral("Дата;Сума;Салдо\n01.01.2024;1,00;-100000000000,00\n")
            << QStringLiteral("Ред 2: салдото не се приема. Сумата \u2212100\u00A0000\u00A0000\u00A0000,00 EUR е твърде "
                              "голяма: най-много 99\u00A0999\u00A0999\u00A0999,99 EUR.");
        // Once there is a balance column, an empty cell in it is an error and not a balance left
        // out.
        QTest::newRow("empty balance") << QStringLiteral("Дата;Сума;Салдо\n01.01.2024;1;\n") << QStringLiteral("Ред 2: невалидно салдо „“.");
        // The first line has a comma at its end, like a row with two cells, but no title the
        // reader knows.
        QTest::newRow("no statement") << QStringLiteral("Уважаеми колеги,\nизпращам ви офертата.\n") << NoStatement;
        QTest::newRow("binary") << QString::fromLatin1("%PDF-1.4\n\0\0\x01stream\n") << NoStatement;
        QTest::newRow("too many movements")
            << QStringLiteral("Дата;Сума\n") + QString::fromUtf8(repeated("01.01.2024;1", MaxStatementEntries + 1))
            << TooMany;
    }
    void csvErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(readStatementCsv(text).error, error);
    }

    // "кт" makes -5 money in, against its sign. A single "Д" is no mark, so the second row is
    // money out by its minus.
    void csvMarkOverridesSign()
    {
        const StatementRead read = readStatementCsv(QStringLiteral("Дата;Сума;Дт/Кт\n01.01.2024;-5;кт\n02.01.2024;-5;Д\n"));
        QCOMPARE(read.error, QString());
        QVERIFY(read.statements.first().entries[0].credit);
        QVERIFY(!read.statements.first().entries[1].credit);
    }

    // A column whose title holds "тип" or "type" marks the side only by a cell that is a mark whole, in any case and
    // with a point after it; a cell of other text, such as the kind of a transfer, leaves the amount's sign.
    void csvMarkCells_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<qint64>("cents");
        // True for money in. The column cents has no sign, so the direction is seen here alone.
        QTest::addColumn<bool>("credit");
        // "Кредитен превод" begins like a mark but is the kind of the transfer, so the minus
        // decides: money out. The rows down to the card refund try other texts that begin with a
        // mark or its first letter.
        QTest::newRow("outgoing credit transfer") << "Тип" << "Кредитен превод" << "-300.00" << qint64(30000) << false;
        QTest::newRow("incoming credit transfer") << "Тип операция" << "Кредитен превод" << "300.00" << qint64(30000) << true;
        QTest::newRow("card payment") << "Transaction type" << "Card payment" << "-300.00" << qint64(30000) << false;
        QTest::newRow("commission") << "Type" << "Commission" << "-2.00" << qint64(200) << false;
        QTest::newRow("charge") << "Type" << "Charge" << "-2.00" << qint64(200) << false;
        QTest::newRow("cash withdrawal") << "Type" << "Cash withdrawal" << "-50.00" << qint64(5000) << false;
        QTest::newRow("deposit") << "Type" << "Deposit" << "150.00" << qint64(15000) << true;
        QTest::newRow("card refund") << "Тип" << "Дебитна карта" << "20.00" << qint64(2000) << true;
        // An empty cell is no mark, and the sign of the amount stands.
        QTest::newRow("empty") << "Тип" << "" << "-3.00" << qint64(300) << false;
        QTest::newRow("Д alone") << "Дт/Кт" << "Д" << "-5" << qint64(500) << false;
        // A lone Cyrillic Д does not make 5 a debit, nor does a lone К make -5 a credit in the
        // next row. The Latin letters D and C further down are marks.
        QTest::newRow("Д on unsigned") << "Д/К" << "Д" << "5" << qint64(500) << true;
        QTest::newRow("К on negative") << "Д/К" << "к" << "-5" << qint64(500) << false;
        QTest::newRow("Дт on unsigned") << "Дт/Кт" << "Дт" << "5" << qint64(500) << false;
        // The point after the mark is dropped before the comparison; "Кт." then overrides the
        // minus.
        QTest::newRow("Кт. on negative") << "Дт/Кт" << "Кт." << "-5" << qint64(500) << true;
        QTest::newRow("Дебит") << "Тип" << "ДЕБИТ" << "5" << qint64(500) << false;
        QTest::newRow("Кредит") << "Тип" << "Кредит" << "5" << qint64(500) << true;
        QTest::newRow("деб.") << "Дт/Кт" << "деб." << "5" << qint64(500) << false;
        QTest::newRow("кр.") << "Дт/Кт" << "кр." << "5" << qint64(500) << true;
        QTest::newRow("D") << "D/C" << "D" << "250.50" << qint64(25050) << false;
        QTest::newRow("c") << "D/C" << "c" << "1000" << qint64(100000) << true;
        QTest::newRow("Dr.") << "Type" << "Dr." << "7" << qint64(700) << false;
        QTest::newRow("CR") << "Type" << "CR" << "7" << qint64(700) << true;
        QTest::newRow("Debit") << "Type" << "Debit" << "7" << qint64(700) << false;
        QTest::newRow("credit") << "Type" << "credit" << "7" << qint64(700) << true;
        // The language of the title and that of the mark need not agree: a Latin mark stands under
        // a Cyrillic title.
        QTest::newRow("Deb.") << "Дт/Кт" << "Deb." << "300.00" << qint64(30000) << false;
        QTest::newRow("Dt") << "D/C" << "Dt" << "300.00" << qint64(30000) << false;
        QTest::newRow("Debet") << "Type" << "Debet" << "300.00" << qint64(30000) << false;
        QTest::newRow("Дебитно") << "Тип" << "Дебитно" << "300.00" << qint64(30000) << false;
        QTest::newRow("Кредитно on negative") << "Тип" << "Кредитно" << "-300.00" << qint64(30000) << true;
        QTest::newRow("Cred.") << "D/C" << "Cred." << "300.00" << qint64(30000) << true;
    }
    void csvMarkCells()
    {
        QFETCH(QString, title);
        QFETCH(QString, cell);
        QFETCH(QString, amount);
        QFETCH(qint64, cents);
        QFETCH(bool, credit);
        // The title and the cells go in unquoted, so a semicolon in a row's value would shift the
        // columns. The direction column stands before the amount, so the columns are found by
        // title and not by place.
        const StatementRead read =
            readStatementCsv(QStringLiteral("Дата;%1;Сума\n20.03.2026;%2;%3\n").arg(title, cell, amount));
        QCOMPARE(read.error, QString());
        const StatementEntry &e = read.statements.first().entries.first();
        QCOMPARE(e.credit, credit);
        // Without a sign: -300.00 in the file is 30000 here, and the minus is seen in credit.
        QCOMPARE(e.amount, Money{cents});
    }
};

// Starts the tests without a graphical application, so they run where there is no display. The
// class is declared in a .cpp file, so the output of moc for it has to be included below, after
// the class.
QTEST_GUILESS_MAIN(TestBankFiles)
#include "tst_bankfiles.moc"
