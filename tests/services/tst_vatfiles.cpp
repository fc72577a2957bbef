/*
 * Checks the fixed-width records that buildNapFiles writes, byte by byte, together with the
 * Windows-1251 conversion and the check of the VIES header. The record tests take a filled header
 * and, where needed, ledger rows from the helpers, build the files, split them into records and
 * compare slices by position. Expected Cyrillic text goes through toCp1251 too, so those slices
 * prove place, width and padding, while the bytes themselves are pinned by the literal codes in
 * cp1251_data and by a round trip through iconv. Each test builds its own input, so none depends
 * on another having run.
 */
#include "services/vatfiles.h"

#include <QProcess>
#include <QTest>

using namespace tuvel;

namespace {

// The characters at 1-based positions from..to of a record, as Windows-1251 bytes.
QByteArray at(const QByteArray &record, int from, int to)
{
    // mid counts from 0 and takes a length: positions 66..71 become mid(65, 6). A record that ends
    // too early gives a shorter slice, which then fails the comparison.
    return record.mid(from - 1, to - from + 1);
}

QByteArray cp(const char *utf8)
{
    return toCp1251(QString::fromUtf8(utf8));
}

// The records of a file without their CR LF; fails when a record is not ended so.
QList<QByteArray> records(const QByteArray &file)
{
    // A file that ends in LF leaves one empty element after the last separator. An empty file also
    // splits into a single empty element, so it gives no records, the same result as a badly ended
    // one.
    QList<QByteArray> list = file.split('\n');
    if (list.isEmpty() || !list.takeLast().isEmpty())
        return {};
    // One record without its CR empties the whole list, so the callers' checks of count or size
    // fail instead of comparing shifted positions.
    for (QByteArray &r : list) {
        if (!r.endsWith('\r'))
            return {};
        r.chop(1);
    }
    return list;
}

// A header with all that the VIES check asks for; tests that need a gap or another value change
// their own copy. The period, March 2025, comes out as 202503 in the return and ledger records and
// as 03/2025 in the VIES file.
NapHeader header()
{
    NapHeader h;
    h.vatNumber = QStringLiteral("BG175074752");
    h.companyName = QStringLiteral("Вързузър Трейд ЕООД");
    h.submitterName = QStringLiteral("Иван Петров Иванов");
    h.year = 2025;
    h.month = 3;
    h.submitterId = QStringLiteral("8001011234");
    h.city = QStringLiteral("София");
    h.postCode = QStringLiteral("1000");
    h.address = QStringLiteral("ул. Шипка 6");
    h.role = QStringLiteral("R");
    h.companyAddress = QStringLiteral("бул. Витоша 1, София");
    return h;
}

// The amounts are keyed by ledger column, from 9 up, in cents: {9, Money{10000}} is printed as
// 100.00 in column 9. The tax number has spaces around it and the name a double space and a line
// break, so that the expected fields show them trimmed and joined.
VatLedgerRow ledgerRow(qint32 no, const QMap<qint32, Money> &amounts)
{
    VatLedgerRow r;
    r.no = no;
    r.documentId = 5;
    r.docCode = QStringLiteral("01");
    r.number = QStringLiteral("0000000042");
    r.date = QDate(2025, 3, 5);
    r.partnerTaxId = QStringLiteral("  BG123456789 ");
    r.partnerName = QStringLiteral("Алфа  ООД\nклон Пловдив");
    r.basis = QStringLiteral("Стоки");
    r.amounts = amounts;
    return r;
}

} // namespace

// Qt Test runs the private slots itself; a slot ending in _data fills the table for the test of
// the same name, which then runs once for each row.
class TestVatFiles : public QObject {
    Q_OBJECT

private slots:
    void returnRecord();
    void salesRecord();
    void purchaseRecord();
    void fitting();
    void viesRecords();
    void emptyMonth();
    void coefficient_data();
    void coefficient();
    void cp1251_data();
    void cp1251();
    void cp1251ReadBack();
    void viesHeader_data();
    void viesHeader();
};

void TestVatFiles::returnRecord()
{
    NapHeader h = header();
    // The field at 72..121 holds 50 characters, so the last name is cut after its first two
    // letters.
    h.submitterName = QStringLiteral("Александра Константинова Хаджипетрова-Милковска Стоянова"); // 56 characters
    VatReturn r;
    r.year = 2025;
    r.month = 3;
    r.salesRows = 3;
    r.purchaseRows = 12;
    r.coefficient = Decimal{856'789};
    // Each cell holds its own number in euros and one cent, so that a cell out of place shows.
    for (const char *code : {"01", "20", "11", "21", "12", "22", "23", "13", "24", "14", "15", "16", "17", "18", "19",
                             "30", "31", "41", "32", "42", "43", "40", "50"})
        r.cells.insert(QLatin1String(code), Money{QByteArray(code).toLongLong() * 100 + 1});
    // A negative cell shows that the sign takes one of the 15 characters: -60.01 stands after nine
    // spaces.
    r.cells.insert(QStringLiteral("60"), Money{-6001});

    // The ledgers passed are empty while the return says 3 and 12 rows, so the counts at 122 and
    // 137 are seen to come from the return.
    const NapFiles files = buildNapFiles(h, r, {}, {}, {});
    const QList<QByteArray> lines = records(files.deklar);
    QCOMPARE(lines.size(), 1);
    const QByteArray &d = lines.first();
    QCOMPARE(d.size(), 590);
    QCOMPARE(at(d, 1, 15), QByteArray("BG175074752    "));
    QCOMPARE(at(d, 16, 65), cp("Вързузър Трейд ЕООД") + QByteArray(31, ' '));
    QCOMPARE(at(d, 66, 71), QByteArray("202503"));
    QCOMPARE(at(d, 72, 121), cp("Александра Константинова Хаджипетрова-Милковска Ст"));
    QCOMPARE(at(d, 122, 136), QByteArray("              3"));
    QCOMPARE(at(d, 137, 151), QByteArray("             12"));
    // The cells follow each other every 15 characters, with one break: the cell at 452 ends at
    // 466, the coefficient takes 467..470, and the next cell starts at 471. The five cells from
    // 516 on were not set in the return and are written as zeros; the last ends at 590, the
    // record's length.
    const QList<std::pair<int, QByteArray>> cells = {
        {152, "1.01"},   {167, "20.01"},  {182, "11.01"}, {197, "21.01"}, {212, "12.01"},  {227, "22.01"},
        {242, "23.01"},  {257, "13.01"},  {272, "24.01"}, {287, "14.01"}, {302, "15.01"},  {317, "16.01"},
        {332, "17.01"},  {347, "18.01"},  {362, "19.01"}, {377, "30.01"}, {392, "31.01"},  {407, "41.01"},
        {422, "32.01"},  {437, "42.01"},  {452, "43.01"}, {471, "40.01"}, {486, "50.01"},  {501, "-60.01"},
        {516, "0.00"},   {531, "0.00"},   {546, "0.00"},  {561, "0.00"},  {576, "0.00"}};
    for (const auto &[start, amount] : cells)
        QCOMPARE(at(d, start, start + 14), QByteArray(15 - amount.size(), ' ') + amount);
    QCOMPARE(at(d, 467, 470), QByteArray("0.85"));
}

void TestVatFiles::salesRecord()
{
    VatLedger sales;
    sales.rows = {ledgerRow(7, {{9, Money{10000}}, {10, Money{2000}}, {11, Money{10000}}, {12, Money{2000}}}),
                  ledgerRow(8, {{9, Money{-10000}}, {10, Money{-5}}, {25, Money{123456}}})};
    // The second row holds the edge cases: a blank tax number becomes fifteen nines, an invalid
    // date ten spaces.
    sales.rows[1].docCode = QStringLiteral("03");
    sales.rows[1].partnerTaxId = QStringLiteral("   ");
    sales.rows[1].date = QDate();
    const QList<QByteArray> lines = records(buildNapFiles(header(), {}, sales, {}, {}).sales);
    QCOMPARE(lines.size(), 2);
    const QByteArray &s = lines.first();
    QCOMPARE(s.size(), 424);
    QCOMPARE(at(s, 1, 15), QByteArray("BG175074752    "));
    QCOMPARE(at(s, 16, 21), QByteArray("202503"));
    QCOMPARE(at(s, 22, 25), QByteArray("    "));
    QCOMPARE(at(s, 26, 40), QByteArray("              7"));
    QCOMPARE(at(s, 41, 42), QByteArray("01"));
    QCOMPARE(at(s, 43, 62), QByteArray("0000000042          "));
    QCOMPARE(at(s, 63, 72), QByteArray("05/03/2025"));
    QCOMPARE(at(s, 73, 87), QByteArray("BG123456789    "));
    QCOMPARE(at(s, 88, 137), cp("Алфа ООД клон Пловдив") + QByteArray(29, ' '));
    QCOMPARE(at(s, 138, 167), cp("Стоки") + QByteArray(25, ' '));
    QCOMPARE(at(s, 168, 182), QByteArray("         100.00"));
    QCOMPARE(at(s, 183, 197), QByteArray("          20.00"));
    QCOMPARE(at(s, 198, 212), QByteArray("         100.00"));
    QCOMPARE(at(s, 213, 227), QByteArray("          20.00"));
    for (int column = 13; column <= 25; ++column) {
        // Column 9 starts at 168 and each column takes 15 characters: column 13 starts at 168 + 15
        // × 4 = 228, column 25 at 168 + 15 × 16 = 408. It ends at 422, before the two closing
        // spaces.
        const int start = 168 + 15 * (column - 9);
        QCOMPARE(at(s, start, start + 14), QByteArray("           0.00"));
    }
    QCOMPARE(at(s, 423, 424), QByteArray("  "));

    const QByteArray &storno = lines.at(1);
    QCOMPARE(storno.size(), 424);
    QCOMPARE(at(storno, 41, 42), QByteArray("03"));
    QCOMPARE(at(storno, 63, 72), QByteArray(10, ' '));
    QCOMPARE(at(storno, 73, 87), QByteArray("999999999999999"));
    QCOMPARE(at(storno, 168, 182), QByteArray("        -100.00"));
    // −5 cents keeps its sign although the whole euros are 0.
    QCOMPARE(at(storno, 183, 197), QByteArray("          -0.05"));
    QCOMPARE(at(storno, 408, 422), QByteArray("        1234.56"));
}

void TestVatFiles::purchaseRecord()
{
    VatLedger purchases;
    // Columns 12 to 14 are left out and must still be printed as zeros, or column 15 would not
    // stand at 168 + 15 × 6 = 258.
    purchases.rows = {ledgerRow(1, {{9, Money{7200}}, {10, Money{15000}}, {11, Money{3000}}, {15, Money{99}}})};
    const QList<QByteArray> lines = records(buildNapFiles(header(), {}, {}, purchases, {}).purchases);
    QCOMPARE(lines.size(), 1);
    const QByteArray &p = lines.first();
    QCOMPARE(p.size(), 274);
    QCOMPARE(at(p, 26, 40), QByteArray("              1"));
    QCOMPARE(at(p, 168, 182), QByteArray("          72.00"));
    QCOMPARE(at(p, 183, 197), QByteArray("         150.00"));
    QCOMPARE(at(p, 198, 212), QByteArray("          30.00"));
    for (const int start : {213, 228, 243})
        QCOMPARE(at(p, start, start + 14), QByteArray("           0.00"));
    QCOMPARE(at(p, 258, 272), QByteArray("           0.99"));
    QCOMPARE(at(p, 273, 274), QByteArray("  "));
}

// A value longer than its field keeps its first characters; inner white space of any kind becomes one space.
void TestVatFiles::fitting()
{
    VatLedger sales;
    sales.rows = {ledgerRow(1, {})};
    // Ж is two bytes in UTF-8 but one, 0xC6, in Windows-1251, so the 50 bytes expected show that
    // the width counts converted characters.
    sales.rows[0].partnerName = QString(60, QChar(0x0416)); // Ж
    sales.rows[0].basis = QStringLiteral(" Услуги\t по\u00A0договор ");
    // value(0) gives an empty array when records() refuses the file, so the size check below
    // reports it.
    const QByteArray s = records(buildNapFiles(header(), {}, sales, {}, {}).sales).value(0);
    QCOMPARE(s.size(), 424);
    QCOMPARE(at(s, 88, 137), QByteArray(50, char(0xC6)));
    QCOMPARE(at(s, 138, 167), cp("Услуги по договор") + QByteArray(13, ' '));
}

void TestVatFiles::viesRecords()
{
    NapHeader h = header();
    // The three rows fill different amounts, and one is negative, so that an amount in the wrong
    // field or left out of the totals shows.
    const QList<ViesRow> rows = {ViesRow{QStringLiteral("ATU12345678"), QStringLiteral("Wien GmbH"), {}, {}, Money{8000}},
                                 ViesRow{QStringLiteral("DE123456789"), QStringLiteral("Гама"), Money{50000}, Money{7000}, {}},
                                 ViesRow{QStringLiteral("FR1"), QStringLiteral("Paris"), Money{-100}, {}, {}}};
    const QList<QByteArray> lines = records(buildNapFiles(h, {}, {}, {}, rows).vies);
    // Four leading records, VHR, VDR, VTR and TTR, then one VIR for each of the three rows.
    QCOMPARE(lines.size(), 7);

    QCOMPARE(lines.at(0), QByteArray("VHR03/2025    3"));

    const QByteArray &vdr = lines.at(1);
    QCOMPARE(vdr.size(), 373);
    QCOMPARE(at(vdr, 1, 3), QByteArray("VDR"));
    QCOMPARE(at(vdr, 4, 18), QByteArray("8001011234     "));
    QCOMPARE(at(vdr, 19, 168), cp("Иван Петров Иванов") + QByteArray(150 - 18, ' '));
    QCOMPARE(at(vdr, 169, 218), cp("София") + QByteArray(45, ' '));
    QCOMPARE(at(vdr, 219, 222), QByteArray("1000"));
    QCOMPARE(at(vdr, 223, 372), cp("ул. Шипка 6") + QByteArray(139, ' '));
    QCOMPARE(at(vdr, 373, 373), QByteArray("R"));

    const QByteArray &vtr = lines.at(2);
    QCOMPARE(vtr.size(), 368);
    QCOMPARE(at(vtr, 1, 3), QByteArray("VTR"));
    QCOMPARE(at(vtr, 4, 18), QByteArray("BG175074752    "));
    QCOMPARE(at(vtr, 19, 168), cp("Вързузър Трейд ЕООД") + QByteArray(131, ' '));
    QCOMPARE(at(vtr, 169, 368), cp("бул. Витоша 1, София") + QByteArray(180, ' '));

    // All supplies 80,00 + 500,00 + 70,00 − 1,00; goods 500,00 − 1,00.
    QCOMPARE(lines.at(3), QByteArray("TTR      649.00      499.00"));

    // Index 5 is the second row, after the four leading records; the VIR numbers start at 1, hence
    // the 2 at 4..8.
    const QByteArray &vir = lines.at(5);
    QCOMPARE(vir.size(), 66);
    QCOMPARE(at(vir, 1, 3), QByteArray("VIR"));
    QCOMPARE(at(vir, 4, 8), QByteArray("    2"));
    QCOMPARE(at(vir, 9, 23), QByteArray("DE123456789    "));
    QCOMPARE(at(vir, 24, 35), QByteArray("      500.00"));
    QCOMPARE(at(vir, 36, 47), QByteArray("       70.00"));
    QCOMPARE(at(vir, 48, 59), QByteArray("        0.00"));
    QCOMPARE(at(vir, 60, 66), QByteArray(7, ' '));
    QCOMPARE(at(lines.at(4), 48, 59), QByteArray("       80.00"));
    QCOMPARE(at(lines.at(6), 24, 35), QByteArray("       -1.00"));

    // A short post code stands to the right of its field.
    h.postCode = QStringLiteral("12");
    QCOMPARE(at(records(buildNapFiles(h, {}, {}, {}, rows).vies).at(1), 219, 222), QByteArray("  12"));
}

void TestVatFiles::emptyMonth()
{
    const NapFiles files = buildNapFiles(header(), {}, {}, {}, {});
    // The return is written even for a month without documents: one record of 590 characters and
    // its CR LF. The ledgers and the VIES file stay wholly empty, without even the VIES leading
    // records.
    QCOMPARE(files.deklar.size(), 592);
    QVERIFY(files.deklar.endsWith("\r\n"));
    QVERIFY(files.sales.isEmpty());
    QVERIFY(files.purchases.isEmpty());
    QVERIFY(files.vies.isEmpty());
    // Absent cells and counts are zeros.
    QCOMPARE(at(files.deklar, 122, 136), QByteArray("              0"));
    QCOMPARE(at(files.deklar, 152, 166), QByteArray("           0.00"));
}

void TestVatFiles::coefficient_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << qint64(0) << QByteArray("0.00");
    QTest::newRow("three quarters") << qint64(750'000) << QByteArray("0.75");
    // The value is in millionths: 856'789 is 0.856789, which rounding would make 0.86.
    QTest::newRow("cut, not rounded") << qint64(856'789) << QByteArray("0.85");
    QTest::newRow("one") << qint64(1'000'000) << QByteArray("1.00");
}

void TestVatFiles::coefficient()
{
    QFETCH(qint64, micros);
    QFETCH(QByteArray, text);
    VatReturn r;
    r.coefficient = Decimal{micros};
    QCOMPARE(at(buildNapFiles(header(), r, {}, {}, {}).deklar, 467, 470), text);
}

void TestVatFiles::cp1251_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Ab 1.") << QByteArray("Ab 1.");
    QTest::newRow("А and я") << QStringLiteral("Ая") << QByteArray("\xC0\xFF");
    QTest::newRow("Ё ж № – €") << QStringLiteral("Ёж№–€") << QByteArray("\xA8\xE6\xB9\x96\x88");
    QTest::newRow("ё and signs") << QStringLiteral("ё\u00A0§«·»—“”„") << QByteArray("\xB8\xA0\xA7\xAB\xB7\xBB\x97\x93\x94\x84");
    // The typographic minus, U+2212, becomes the ASCII hyphen.
    QTest::newRow("minus sign") << QStringLiteral("\u22125") << QByteArray("-5");
    // The conversion covers a subset of the code page: Ї, ‘ and ° exist in Windows-1251 and still
    // become question marks, as ü does.
    QTest::newRow("others") << QStringLiteral("üЇ‘°") << QByteArray("????");
    // A character beyond U+FFFF is two UTF-16 units in a QString, and each gives its own question
    // mark.
    QTest::newRow("outside the plane") << QStringLiteral("\U0001F600") << QByteArray("??");
}

void TestVatFiles::cp1251()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp1251(text), bytes);
}

// Every character of the subset reads back unchanged through the system's own Windows-1251 decoder.
void TestVatFiles::cp1251ReadBack()
{
    QString subset = QStringLiteral("Ёё\u00A0§«·»–—“”„€№ Az09~");
    // This range is А to я without Ё and ё, which lie outside it and are therefore listed above.
    for (char16_t c = 0x0410; c <= 0x044F; ++c)
        subset.append(QChar(c));
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1251"), QStringLiteral("-t"),
                                          QStringLiteral("UTF-8")});
    if (!iconv.waitForStarted())
        QSKIP("iconv is not available");
    iconv.write(toCp1251(subset));
    // iconv reads until its input ends; with the channel left open it would not finish and the
    // wait below would time out.
    iconv.closeWriteChannel();
    QVERIFY(iconv.waitForFinished(10000));
    QCOMPARE(iconv.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(iconv.readAllStandardOutput()), subset);
}

void TestVatFiles::viesHeader_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("missing");
    QTest::newRow("complete") << "" << "";
    QTest::newRow("authorised") << "role A" << "";
    QTest::newRow("lower-case role") << "role r" << "качество";
    // The role is compared exactly, without trimming, so "R " counts as missing.
    QTest::newRow("role with a space") << "role R " << "качество";
    QTest::newRow("city and post code") << "city" << "град, пощенски код";
    QTest::newRow("everything") << "all" << "трите имена, ЕГН, ЛНЧ или служебен номер, град, пощенски код, адрес, "
                                            "качество, адрес на фирмата";
}

void TestVatFiles::viesHeader()
{
    QFETCH(QString, change);
    QFETCH(QString, missing);
    NapHeader h = header();
    if (change.startsWith(QLatin1String("role ")))
        h.role = change.mid(5);
    if (change == QLatin1String("city")) {
        // A lone space counts as missing, just like the cleared post code.
        h.city = QStringLiteral(" ");
        h.postCode.clear();
    }
    if (change == QLatin1String("all")) {
        // Only the VAT number is set, yet the expected message does not ask for the company's
        // name: it lists the submitter's data, the role and the company's address.
        h = NapHeader{};
        h.vatNumber = QStringLiteral("BG1");
    }
    QCOMPARE(viesHeaderProblem(h),
             missing.isEmpty() ? QString() : QStringLiteral("За VIES декларацията липсват данни за подаващия: %1.").arg(missing));
}

// No application object is created; cp1251ReadBack manages without an event loop because it uses
// only the blocking waitFor calls of QProcess.
QTEST_APPLESS_MAIN(TestVatFiles)
#include "tst_vatfiles.moc"
