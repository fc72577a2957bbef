// Table files as the import commands read them, their bytes decoded as a bank statement's are: the partner and the
// journal imports over Windows-1251, CR and mixed line ends, quoted fields and blank lines before a bad row.

#include "bookfixture.h"

#include "services/bankfiles.h"
#include "services/entryimport.h"
#include "services/exchange.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");

// Every sign of Windows-1251's upper half but 0x98, which the code page leaves out, as the code page gives it.
const QString UpperHalf = QStringLiteral("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
                                         "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");

QByteArray upperHalfBytes()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (b != 0x98)
            bytes.append(char(b));
    }
    return bytes;
}

// The text in UTF-16, little-endian, without a byte-order mark.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

struct Tables : Books {
    Tables()
    {
        for (const char *code : {"411", "503", "602"})
            account(QLatin1String(code), QStringLiteral("active_passive"));
        partner(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
    }
};

} // namespace

class TestTableFiles : public QObject {
    Q_OBJECT

private slots:
    void files_data();
    void files();
};

void TestTableFiles::files_data()
{
    QTest::addColumn<bool>("journal"); // the journal import, else the partners'
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("stored"); // what the import added, or its refusal with nothing saved

    const QByteArray partners = "name;role;eik;vat;city;country;address\r\n";
    const QByteArray journal = "date;type;number;basis;debit;credit;amount;partner;note\r\n";
    // Изток ЕООД in Windows-1251.
    const QByteArray iztok = "\xC8\xE7\xF2\xEE\xEA \xC5\xCE\xCE\xC4";

    QTest::newRow("1251: the address of a partner")
        << false
        << partners + iztok + ";;204123454;;;;\xF3\xEB. \x84\xD0\xE0\xEA\xEE\xE2\xF1\xEA\xE8\x93 \xA7 5, 25\xB0, \xA9 \x85 \x99 \xB2\r\n"
        << QStringLiteral("Изток ЕООД|ул. „Раковски“ § 5, 25°, © … ™ І");
    QTest::newRow("1251: every sign of the upper half in a note")
        << true << journal + "05.02.2026;\xcc\xce;1;\xcd\xe0\xe5\xec;602;503;1,00;;" + upperHalfBytes() + "\r\n"
        << QStringLiteral("Наем (№ 1): 100 ") + UpperHalf;
    QTest::newRow("CR only: partners") << false << QByteArray("name;role;eik\rИзток ЕООД;;204123454\rЮг АД;;\r")
                                       << QStringLiteral("Изток ЕООД|/Юг АД|");
    QTest::newRow("CR only: journal")
        << true << QByteArray("05.02.2026;МО;1;Наем;602;503;1,00\r05.02.2026;МО;1;Наем;602;503;2,00\r")
        << QStringLiteral("Наем (№ 1): 100 ; 200 ");
    QTest::newRow("mixed line ends: journal")
        << true
        << journal + "05.02.2026;МО;1;Наем;602;503;1,00\n05.02.2026;МО;1;Наем;602;503;2,00\r\r\n"
                     "06.02.2026;МО;2;Ток;602;503;3,00\r06.02.2026;МО;2;Ток;602;503;4,00"
        << QStringLiteral("Наем (№ 1): 100 ; 200 /Ток (№ 2): 300 ; 400 ");
    QTest::newRow("quoted: a separator and doubled quotes in the basis")
        << true << journal + "05.02.2026;МО;1;\"Договор \"\"Алфа\"\"; анекс\";602;503;10,00;;\"бел;ежка\"\r\n"
        << QStringLiteral("Договор \"Алфа\"; анекс (№ 1): 1000 бел;ежка");
    QTest::newRow("quoted: a comma-separated journal")
        << true << QByteArray("05.02.2026,МО,1,\"Покупка, стоки\",602,503,\"12,50\",,Той каза \"да\"\n")
        << QStringLiteral("Покупка, стоки (№ 1): 1250 Той каза \"да\"");
    QTest::newRow("quoted: a partner's name")
        << false << partners + "\"Фирма \"\"Юг\"\"; клон\";;;;;;\"ул. 1\r\nет. 2\"\r\n"
        << QStringLiteral("Фирма \"Юг\"; клон|ул. 1 ет. 2");
    // Line 2 and 3 are one record; the bad one is line 5 of the file.
    QTest::newRow("blank lines: journal")
        << true << journal + "05.02.2026;МО;1;Наем;602;503;1,00;;\"ред\r\nдва\"\r\n\r\n05.02.2026;МО;1;Наем;602;503;сто\r\n"
        << QStringLiteral("Ред 5: невалидна сума „сто“.");
    QTest::newRow("blank lines: partners") << false << partners + "\r\n\r\nЮг АД;;\r\n\rX;;131234567\r\n"
                                           << QStringLiteral("Ред 6: Контролната цифра на ЕИК 131234567 не съвпада.");
    QTest::newRow("blank lines: partners, CR only") << false << QByteArray("name\r\r\rX;;1\r")
                                                    << QStringLiteral("Ред 4: ЕИК трябва да има 9 или 13 цифри.");
    QTest::newRow("a quote never closed")
        << true << journal + "05.02.2026;МО;1;Наем;602;503;1,00\r\n05.02.2026;МО;1;\"Наем;602;503;1,00\r\n"
        << QStringLiteral("Ред 3: кавичките на поле не са затворени.");
    QTest::newRow("UTF-16 without a mark: partners")
        << false << utf16le(QStringLiteral("име;роля;ЕИК\r\nИзток ЕООД;;204123454\r\n")) << tabletext::notTextMessage();
    QTest::newRow("UTF-16 without a mark: journal")
        << true << utf16le(QStringLiteral("дата;вид\r\n05.02.2026;МО;1;Наем;602;503;1,00\r\n")) << tabletext::notTextMessage();
}

void TestTableFiles::files()
{
    QFETCH(bool, journal);
    QFETCH(QByteArray, file);
    QFETCH(QString, stored);
    Tables t;
    const QString before = snapshot(*t.db);
    const QString text = decodeBankText(file);
    const QString error = journal ? EntryImport(*t.db, User).importCsv(text, false).error
                                  : ExchangeService{*t.db, User}.importPartners(text).error;
    if (stored.startsWith(QStringLiteral("Ред ")) || stored == tabletext::notTextMessage()) {
        QCOMPARE(error, stored);
        QCOMPARE(snapshot(*t.db), before);
        return;
    }
    QCOMPARE(error, QString());
    const QString added =
        journal ? t.db->scalar(QStringLiteral("SELECT group_concat(basis || ': ' || lines, '/') FROM (SELECT d.basis, "
                                              "(SELECT group_concat(amount_cents || ' ' || note, '; ') FROM (SELECT * FROM "
                                              "entries e WHERE e.document_id = d.id ORDER BY e.line_no)) AS lines "
                                              "FROM documents d ORDER BY d.id)"))
                      .toString()
                : t.db->scalar(QStringLiteral("SELECT group_concat(name || '|' || COALESCE(address, ''), '/') FROM "
                                              "(SELECT * FROM partners WHERE eik IS NOT '131234568' ORDER BY id)"))
                      .toString();
    QCOMPARE(added, stored);
}

QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
