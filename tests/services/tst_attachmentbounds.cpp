// Attached files from outside: workbooks made to exhaust the text reading, and names that would hide what the
// file is.

#include "testsupport.h"

#include "core/hostilebooks.h"
#include "core/zipfixture.h"
#include "services/attachments.h"
#include "services/pdftext.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Мария Иванова");
constexpr qsizetype SearchText = 2'097'152;

struct Files : TempCompany {
    AttachmentService files() const { return AttachmentService(*db, User); }
    // The note of the newest audit record.
    QString lastNote() const
    {
        return db->scalar(QStringLiteral("SELECT COALESCE(json_extract(details, '$.note'), '') FROM audit_log "
                                         "ORDER BY id DESC LIMIT 1"))
            .toString();
    }
};

} // namespace

class TestAttachmentBounds : public QObject {
    Q_OBJECT

private slots:
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void largeSheetReadInPart();
    void names_data();
    void names();
    void storedNamesShownClean();
};

void TestAttachmentBounds::hostileWorkbooks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("textSize");
    // Two whole cells of a million letters, a blank after each, and the third cut at the bound.
    QTest::newRow("one string named by 16,000 cells") << hostile::sharedStringBook() << SearchText;
    QTest::newRow("5,000,000 empty cells") << hostile::emptyCellsBook() << qsizetype(0);
}

// A user attaches such a workbook: the file is kept, its search text stays within the bound, and the record says
// that it is not the whole text.
void TestAttachmentBounds::hostileWorkbooks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, textSize);
    bool cut = false;
    QCOMPARE(fileText(QStringLiteral("книга.xlsx"), bytes, SearchText, &cut).size(), textSize);
    QVERIFY(cut);

    Files f;
    const OpResult r = f.files().add(QStringLiteral("книга.xlsx"), bytes, {}, 0, 0, {});
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(*f.files().content(r.id), bytes);
    QCOMPARE(f.lastNote(), QStringLiteral("Текстът за търсене е само първите 2 097 152 знака на файла."));
}

// A sheet of 1,500,000 text cells (57 MB of markup in a small file): only the beginning of its markup that the
// bound of the search text can need is decoded and read, and the text of the cells found there is kept.
void TestAttachmentBounds::largeSheetReadInPart()
{
    constexpr int Cells = 1'500'000;
    const QByteArray sheet = "<worksheet><sheetData><row>"
                             + QByteArray("<c t=\"inlineStr\"><is><t>x</t></is></c>").repeated(Cells)
                             + "</row></sheetData></worksheet>";
    const QByteArray book = ziptest::archive({ziptest::deflatedEntry("xl/worksheets/sheet1.xml", sheet)});
    QVERIFY(book.size() < 1'000'000);
    bool cut = false;
    const QString text = fileText(QStringLiteral("книга.xlsx"), book, SearchText, &cut);
    QVERIFY(cut);
    QVERIFY(text.startsWith(QStringLiteral("x x x")));
    // 16 bytes of markup for each character of the bound: 32 MiB, 38 bytes a cell.
    const qsizetype read = (text.size() + 1) / 2;
    QVERIFY2(read <= 33'554'432 / 38 && read > 33'554'432 / 38 - 2'000, qPrintable(QString::number(read)));
}

void TestAttachmentBounds::names_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("note");
    const QString one = QStringLiteral("В името 1 управляващ знак е заменен с „_“.");
    QTest::newRow("right-to-left override") << QStringLiteral("rtl\u202Etxt.exe") << "rtl_txt.exe" << one;
    QTest::newRow("line feed and escape") << QStringLiteral("a\nb\x1B[31m.txt") << "a_b_[31m.txt"
                                          << "В името 2 управляващи знака са заменени с „_“.";
    QTest::newRow("isolates, marks, a paragraph separator")
        << QStringLiteral("\u2066x\u2069\u200Fy\u2029.pdf") << "_x__y_.pdf"
        << "В името 4 управляващи знака са заменени с „_“.";
    QTest::newRow("C1 control and DEL") << QStringLiteral("a\u009Bb\u007F.csv") << "a_b_.csv"
                                        << "В името 2 управляващи знака са заменени с „_“.";
    QTest::newRow("backslash in a name") << QStringLiteral("back\\slash.txt") << "back\\slash.txt" << "";
    QTest::newRow("path with a backslash") << QStringLiteral("/home/a/back\\slash.txt") << "back\\slash.txt" << "";
    QTest::newRow("Windows path") << QStringLiteral("C:\\Docs\\отчет.pdf") << "отчет.pdf" << "";
    QTest::newRow("Windows share") << QStringLiteral("\\\\server\\scans\\s.pdf") << "s.pdf" << "";
    QTest::newRow("line feeds around") << QStringLiteral("\nфактура.pdf\r\n") << "фактура.pdf" << "";
    QTest::newRow("zero-width space and byte order mark") << QStringLiteral("inv\u200Boice\uFEFF.pdf") << "inv_oice_.pdf"
                                                          << "В името 2 управляващи знака са заменени с „_“.";
    QTest::newRow("joiners, soft hyphen, word joiner")
        << QStringLiteral("a\u200Cb\u200Dc\u00ADd\u2060.pdf") << "a_b_c_d_.pdf"
        << "В името 4 управляващи знака са заменени с „_“.";
    QTest::newRow("tag characters above the basic plane")
        << (QStringLiteral("pay") + QString::fromUcs4(U"\U000E0041\U000E0042") + QStringLiteral(".pdf")) << "pay__.pdf"
        << "В името 2 управляващи знака са заменени с „_“.";
    QTest::newRow("a Hangul filler and a lone surrogate")
        << (QStringLiteral("a\u3164b") + QChar(0xD800) + QStringLiteral(".txt")) << "a_b_.txt"
        << "В името 2 управляващи знака са заменени с „_“.";
    QTest::newRow("letters above the basic plane stay") << QString::fromUcs4(U"\U0001D400.pdf") << QString::fromUcs4(U"\U0001D400.pdf")
                                                         << "";
    QTest::newRow("Arabic and Hebrew letters stay") << QStringLiteral("عقد-חוזה.pdf") << "عقد-חוזה.pdf" << "";
}

// The name is stored and shown with such characters replaced, in the audit action too, and the record says so.
void TestAttachmentBounds::names()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(QString, note);
    Files f;
    const OpResult r = f.files().add(given, "bytes", {}, 0, 0, {});
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT file_name FROM attachments WHERE id = ?"), {r.id}).toString(), stored);
    QCOMPARE(f.files().attachment(r.id)->fileName, stored);
    QCOMPARE(f.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Прикачен файл „%1“").arg(stored));
    QCOMPARE(f.lastNote(), note);
}

// A record stored before names were cleaned is shown clean.
void TestAttachmentBounds::storedNamesShownClean()
{
    Files f;
    const qint64 id = f.files().add(QStringLiteral("a.txt"), "bytes", {}, 0, 0, {}).id;
    f.db->exec(QStringLiteral("UPDATE attachments SET file_name = ? WHERE id = ?"),
               {QStringLiteral("invoice\u202Efdp.exe"), id});
    QCOMPARE(f.files().attachment(id)->fileName, QStringLiteral("invoice_fdp.exe"));
    QCOMPARE(f.files().list(QStringLiteral("inbox"), 0).first().fileName, QStringLiteral("invoice_fdp.exe"));
}

QTEST_GUILESS_MAIN(TestAttachmentBounds)

#include "tst_attachmentbounds.moc"
