// The printed documents read back as a reader of the PDF reads them (poppler's pdftotext): the requisites of an
// invoice, a note and a protocol, who issued each, and a document of many pages.

#include "services/cashvatfixture.h"
#include "services/postfixture.h"

#include "core/access.h"
#include "core/documentrepository.h"
#include "services/einvoice.h"
#include "views/documentprinting.h"
#include "views/printpages.h"
#include "toolrun.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Issuer = QStringLiteral("Мария Колева");
const QString Representative = QStringLiteral("Петя Иванова");
constexpr qint64 One = 1'000'000;

// Without any space: what a reader puts between the words of one line differs from what was printed.
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]")));
    return text;
}

struct PdfBooks : PostBooks {
    QTemporaryDir dir;

    PdfBooks()
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, vat_number, address, representative) "
                                "VALUES (1, 'Вурузур ООД', '203040506', 'BG203040506', 'София, ул. Шипка 3', ?)"),
                 {Representative});
        db->exec(QStringLiteral("UPDATE partners SET city = 'Пловдив', address = 'бул. Марица 12' WHERE id = ?"),
                 {bgWithVat});
        db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE811569869', city = 'München', "
                                "address = 'Leopoldstraße 24' WHERE id = ?"),
                 {german});
    }
    qint64 saved(const DocumentInput &in, const QString &user = Issuer) const
    {
        DocumentService s = service(user);
        const OpResult r = s.save(in, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // A sale of two lines: 2 × 50,00 and 1 × 20,00, base 120,00, VAT 24,00.
    qint64 sale() const
    {
        DocumentInput in = invoice(bgWithVat, {goodsLine(QStringLiteral("Стол „Орто“"), 2 * One, 50 * One),
                                               goodsLine(QStringLiteral("Монтаж"), One, 20 * One)});
        in.typeCode = QStringLiteral("ФА");
        return saved(in, QStringLiteral("Иван Петров"));
    }
    QString pdf(qint64 id) const
    {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(id));
        if (!views::DocumentPrinting(d(), QString()).writePdf(id, path))
            return {};
        return path;
    }
    // The text of the PDF, or of one of its pages, laid out as on the page.
    static QString text(const QString &path, int page = 0)
    {
        QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
        if (page > 0)
            arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        return run(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
    }
    // The first page whose text has a match; 0 when none has.
    static int pageOf(const QString &path, const QRegularExpression &match)
    {
        for (int page = 1, count = pages(path); page <= count; ++page) {
            if (text(path, page).contains(match))
                return page;
        }
        return 0;
    }
    static int pages(const QString &path)
    {
        static const QRegularExpression count(QStringLiteral("Pages:\\s+(\\d+)"));
        return count.match(run(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
    }
    QString foot(qint64 id) const
    {
        return views::DocumentPrinting(d(), QString()).preview(id).value(QStringLiteral("foot")).toString();
    }
};

} // namespace

class TestDocumentPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void requisites_data();
    void requisites();
    void issuer_data();
    void issuer();
    void manyPages_data();
    void manyPages();
    void bilingualColumns();
    void takenBack_data();
    void takenBack();
    void partnerWithoutAddress();
    void tallerThanAPage();
    void asIssued();
    void cashAccounting();
    void dealChanged_data();
    void dealChanged();
};

void TestDocumentPdf::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The program's fonts, as the program registers them, when they were fetched.
    QDirIterator fonts(QFINDTESTDATA("../../resources/fonts"), {QStringLiteral("*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

void TestDocumentPdf::requisites_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("absent");

    // The line of an invoice entered as one amount: once, at its base, with its rate. 1 990,00 × 20 % = 398,00.
    // A line's text that wraps in its column is read before the rest of the line: its start is looked for.
    QTest::newRow("invoice by one amount")
        << "one amount"
        << QStringList{"ФАКТУРА", "№ 0000000001 · 10.03.2026", "1 Продажба на офис мебели 1 1 990,00 20 % 1 990,00",
                       "Данъчна основа 20 % 1 990,00", "ДДС 20 % 398,00", "Сума за плащане, EUR 2 388,00",
                       "Алфа", "Пловдив, бул. Марица 12", "Съставил: Мария Колева", "№ 0000000001 · стр. 1 от 1"}
        << QStringList{"Съставил: Петя Иванова"};
    // 2 × 12,50 = 25,00 and 8 × 0,125 = 1,00: base 26,00, VAT 5,20, total 31,20.
    QTest::newRow("invoice by lines")
        << "lines"
        << QStringList{"1 Кафе 2 кг 12,50 20 % 25,00", "2 Захар 8 0,125 20 % 1,00", "Данъчна основа 20 % 26,00",
                       "ДДС 20 % 5,20", "Сума за плащане, EUR 31,20", "Плащане: по банков път",
                       "Съставил: Мария Колева", "№ 0000000001 · стр. 1 от 1"}
        << QStringList{};
    // 3 × 250,00 = 750,00 at the zero rate: its VAT of 0 is stated, with its ground.
    QTest::newRow("intra-Community supply at 0 %")
        << "zero"
        << QStringList{"1 Бюро „Оптима“ 3 250,00 0 % 750,00",
                       "Данъчна основа · вътреобщностна доставка на стоки 750,00", "ДДС 0 % 0,00",
                       "Основание: ЗДДС, чл. 53", "Сума за плащане, EUR 750,00", "Leopoldstraße 24"}
        << QStringList{"ДДС 20 %"};
    // Beside it a service of 100,00 under чл. 21, ал. 2: each deal states its own ground, the one the save took
    // from the first deal not over both.
    QTest::newRow("two deals at 0 %")
        << "two zero"
        << QStringList{"Данъчна основа · вътреобщностна доставка на стоки 750,00", "Основание: ЗДДС, чл. 53",
                       "Основание: ЗДДС, чл. 21, ал. 2", "Сума за плащане, EUR 850,00"}
        << QStringList{"Основание: ЗДДС, чл. 53 Сума за плащане"};
    // The ground typed on a supply at 0 % of 3 × 250,00: a note of 1 × 250,00, and a whole note, state it as the
    // invoice did, not the deal's general ground.
    for (const QString &kind : {QStringLiteral("zero note"), QStringLiteral("zero whole")})
        QTest::newRow(qPrintable(kind))
            << kind
            << QStringList{"КРЕДИТНО ИЗВЕСТИЕ", kind == QLatin1String("zero note") ? "−250,00" : "−750,00",
                           "Основание: чл. 53, ал. 1 ЗДДС"}
            << QStringList{"Основание: ЗДДС, чл. 53"};
    // Of the sale 0000000001 (120,00 + 24,00): 1 × 50,00 back, −50,00 and −10,00.
    QTest::newRow("credit note")
        << "credit"
        << QStringList{"КРЕДИТНО ИЗВЕСТИЕ", "№ 0000000002", "1 Стол „Орто“ −1 50,00 20 % −50,00",
                       "ДДС 20 % −10,00", "Сума за плащане, EUR −60,00", "Към фактура № 0000000001 / 10.03.2026",
                       "Основание за известието: Върната стока", "Съставил: Мария Колева", "стр. 1 от 1"}
        << QStringList{};
    // The whole of the sale 0000000001 credited: its goods as a note of all its lines states them, −144,00 in all;
    // it names the invoice and its reason as a note of lines does.
    QTest::newRow("whole credit note")
        << "whole"
        << QStringList{"КРЕДИТНО ИЗВЕСТИЕ", "№ 0000000002", "1 Стол „Орто“ −2 50,00 20 % −100,00",
                       "2 Монтаж −1 20,00 20 % −20,00", "Данъчна основа 20 % −120,00", "ДДС 20 % −24,00",
                       "Сума за плащане, EUR −144,00", "Към фактура № 0000000001 / 10.03.2026",
                       "Основание за известието: Грешно издадена фактура", "Съставил: Мария Колева"}
        << QStringList{"Сторно", "Кредитно известие към"};
    // 1 × 30,00 more: 30,00 and 6,00.
    QTest::newRow("debit note")
        << "debit"
        << QStringList{"ДЕБИТНО ИЗВЕСТИЕ", "1 Доставка 1 30,00 20 % 30,00", "ДДС 20 % 6,00",
                       "Сума за плащане, EUR 36,00", "Към фактура № 0000000001 / 10.03.2026",
                       "Основание за известието: Доставка до обекта", "Съставил: Мария Колева"}
        << QStringList{};
    // 1 000,00 × 9 % = 90,00, self-charged; the total due is the base alone.
    QTest::newRow("protocol by one amount at 9 %")
        << "protocol one amount"
        << QStringList{"ПРОТОКОЛ ПО ЧЛ. 117", "1 Фактура RE-2026-1187 от", "1 1 000,00 9 % 1 000,00",
                       "Данъчна основа 9 % 1 000,00", "ДДС 9 %, самоначислен с протокол 90,00",
                       "Основание: ЗДДС, чл. 84", "Сума за плащане, EUR 1 000,00",
                       "Документ на доставчика: Фактура RE-2026-1187 от 13.11.2026", "Съставил: Мария Колева"}
        << QStringList{"20 %"};
    // The supplier's credit note for 300,00 to a protocol of 1 000,00 + 20 %: a protocol of its own, −300,00 and
    // −60,00 self-charged, naming the protocol and the note.
    QTest::newRow("protocol of a supplier's credit note")
        << "protocol note"
        << QStringList{"ПРОТОКОЛ ПО ЧЛ. 117", "№ 0000000002", "Данъчна основа 20 % −300,00",
                       "ДДС 20 %, самоначислен с протокол −60,00", "Сума за плащане, EUR −300,00",
                       "Към протокол № 0000000001 / 10.03.2026",
                       "Документ на доставчика: Кредитно известие № CN-17 от 12.03.2026",
                       "Основание за известието: отстъпка за обем"}
        << QStringList{"Към фактура"};
    // 4 × 100,00 = 400,00 at 20 %: 80,00 self-charged.
    QTest::newRow("protocol by lines")
        << "protocol lines"
        << QStringList{"1 Материали 4 100,00 20 % 400,00", "ДДС 20 %, самоначислен с протокол 80,00",
                       "Основание: ЗДДС, чл. 84", "Сума за плащане, EUR 400,00",
                       "Документ на доставчика: Фактура RE-2026-1301 от 12.12.2026", "Съставил: Мария Колева"}
        << QStringList{};
}

void TestDocumentPdf::requisites()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, absent);
    PdfBooks b;
    qint64 id = 0;
    if (kind == QLatin1String("one amount")) {
        DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 199000);
        in.basis = QStringLiteral("Продажба на офис мебели");
        id = b.saved(in);
    } else if (kind == QLatin1String("lines")) {
        DocLine coffee = goodsLine(QStringLiteral("Кафе"), 2 * One, 12'500'000);
        coffee.unit = QStringLiteral("кг");
        DocumentInput in = invoice(b.bgWithVat, {coffee, goodsLine(QStringLiteral("Захар"), 8 * One, 125'000)});
        in.typeCode = QStringLiteral("ФА");
        id = b.saved(in);
    } else if (kind == QLatin1String("zero")) {
        DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Бюро „Оптима“"), 3 * One, 250 * One, 0,
                                                        QStringLiteral("ВОД"))});
        in.typeCode = QStringLiteral("ФА");
        id = b.saved(in);
    } else if (kind.startsWith(QLatin1String("zero "))) {
        DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Бюро „Оптима“"), 3 * One, 250 * One, 0,
                                                        QStringLiteral("ВОД"))});
        in.typeCode = QStringLiteral("ФА");
        in.extras.vatBasis = QStringLiteral("чл. 53, ал. 1 ЗДДС");
        const qint64 sale = b.saved(in);
        DocumentService s = b.service(Issuer);
        const OpResult note =
            kind == QLatin1String("zero note")
                ? s.creditNoteLines(sale, Day,
                                    {goodsLine(QStringLiteral("Бюро „Оптима“"), One, 250 * One, 0, QStringLiteral("ВОД"))},
                                    QStringLiteral("Върната стока"))
                : s.creditNote(sale, Day, QStringLiteral("Грешно издадена фактура"));
        QCOMPARE(note.error, QString());
        id = note.id;
    } else if (kind == QLatin1String("two zero")) {
        DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Бюро „Оптима“"), 3 * One, 250 * One, 0,
                                                        QStringLiteral("ВОД")),
                                              goodsLine(QStringLiteral("Проект"), One, 100 * One, 0,
                                                        QStringLiteral("У21"))});
        in.typeCode = QStringLiteral("ФА");
        id = b.saved(in);
    } else if (kind == QLatin1String("credit") || kind == QLatin1String("debit")) {
        const qint64 sale = b.PdfBooks::sale();
        DocumentService s = b.service(Issuer);
        const OpResult note =
            kind == QLatin1String("credit")
                ? s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Стол „Орто“"), One, 50 * One)},
                                    QStringLiteral("Върната стока"))
                : s.debitNoteLines(sale, Day, {goodsLine(QStringLiteral("Доставка"), One, 30 * One)},
                                   QStringLiteral("Доставка до обекта"));
        QCOMPARE(note.error, QString());
        id = note.id;
    } else if (kind == QLatin1String("whole")) {
        const OpResult note = b.service(Issuer).creditNote(b.sale(), Day, QStringLiteral("Грешно издадена фактура"));
        QCOMPARE(note.error, QString());
        id = note.id;
        // The preview's foot says the same.
        QVERIFY(b.foot(id).contains(QStringLiteral("Към фактура № 0000000001 / 10.03.2026")));
        QVERIFY(b.foot(id).contains(QStringLiteral("Основание за известието: Грешно издадена фактура")));
    } else if (kind == QLatin1String("protocol one amount")) {
        DocumentInput in = PostBooks::single(QStringLiteral("ПР"), b.german, QStringLiteral("304"), 100000);
        in.posting.vatRate = Decimal{Rate9};
        in.basis = QStringLiteral("Фактура RE-2026-1187 от 13.11.2026");
        id = b.saved(in);
    } else if (kind == QLatin1String("protocol note")) {
        const qint64 protocol = b.saved(PostBooks::single(QStringLiteral("ПР"), b.german, QStringLiteral("602"), 100000));
        ReceivedNote note;
        note.number = QStringLiteral("CN-17");
        note.issued = QDate(2026, 3, 12);
        note.received = QDate(2026, 3, 13);
        note.base = Money{30000};
        note.reason = QStringLiteral("отстъпка за обем");
        const OpResult r = b.service(Issuer).receivedNote(protocol, note);
        QCOMPARE(r.error, QString());
        id = r.id;
    } else {
        DocumentInput in = invoice(b.german, {goodsLine(QStringLiteral("Материали"), 4 * One, 100 * One)});
        in.typeCode = QStringLiteral("ПР");
        in.basis = QStringLiteral("Фактура RE-2026-1301 от 12.12.2026");
        id = b.saved(in);
    }
    const QString path = b.pdf(id);
    QVERIFY(!path.isEmpty());
    const QString text = PdfBooks::text(path);
    const QString flat = squeezed(text);
    for (const QString &requisite : printed)
        QVERIFY2(flat.contains(squeezed(requisite)), qPrintable(requisite + QStringLiteral("\n") + text));
    for (const QString &wrong : absent)
        QVERIFY2(!flat.contains(squeezed(wrong)), qPrintable(wrong + QStringLiteral("\n") + text));
}

void TestDocumentPdf::issuer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("composer"); // as stored
    QTest::addColumn<QString>("printed");  // after "Съставил: "

    QTest::newRow("invoice by one amount") << "one amount" << Issuer << Issuer;
    QTest::newRow("clone of an invoice by one amount") << "clone one amount" << Issuer << Issuer;
    QTest::newRow("clone of an invoice by lines") << "clone lines" << Issuer << Issuer;
    QTest::newRow("credit note at one click") << "credit note" << Issuer << Issuer;
    QTest::newRow("protocol") << "protocol" << Issuer << Issuer;
    // The supplier issued a purchase: nobody of the company is recorded, the one who entered it is printed.
    QTest::newRow("purchase invoice") << "purchase" << "" << Issuer;
    QTest::newRow("memorial order") << "order" << "" << Issuer;
    QTest::newRow("the program's own document") << "system" << "" << Representative;
}

void TestDocumentPdf::issuer()
{
    QFETCH(QString, kind);
    QFETCH(QString, composer);
    QFETCH(QString, printed);
    PdfBooks b;
    const QString other = QStringLiteral("Иван Петров");
    DocumentInput single = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000);
    qint64 id = 0;
    if (kind == QLatin1String("one amount")) {
        id = b.saved(single);
    } else if (kind == QLatin1String("clone one amount") || kind == QLatin1String("clone lines")) {
        DocumentInput lines = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), One, 10 * One)});
        lines.typeCode = QStringLiteral("ФА");
        const qint64 source = b.saved(kind == QLatin1String("clone lines") ? lines : single, other);
        const OpResult clone = b.service(Issuer).clone(source, Day);
        QCOMPARE(clone.error, QString());
        id = clone.id;
    } else if (kind == QLatin1String("credit note")) {
        const OpResult note = b.service(Issuer).creditNote(b.saved(single, other), Day, QStringLiteral("Грешка във фактурата"));
        QCOMPARE(note.error, QString());
        id = note.id;
    } else if (kind == QLatin1String("protocol")) {
        id = b.saved(PostBooks::single(QStringLiteral("ПР"), b.german, QStringLiteral("304"), 10000));
    } else if (kind == QLatin1String("purchase")) {
        id = b.saved(PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("304"), 10000,
                                       QStringLiteral("F-1")));
    } else if (kind == QLatin1String("order")) {
        id = b.saved(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 10000));
    } else {
        id = b.saved(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 10000), access::System);
    }
    QCOMPARE(DocumentRepository(b.d()).loadExtras(id).composer, composer);
    QVERIFY2(b.foot(id).endsWith(QStringLiteral("Съставил: ") + printed), qPrintable(b.foot(id)));
    QVERIFY(squeezed(PdfBooks::text(b.pdf(id))).contains(squeezed(QStringLiteral("Съставил: ") + printed)));
}

// Sixty lines, line i being i × (1 + 0,25 i): base Σ i + 0,25 Σ i² = 1 830 + 0,25 × 73 810 = 20 282,50, VAT
// 4 056,50, total 24 339,00. Every page names the document and its place; a row is never split; the headings
// head every page of the rows; the requisites stay with the sums. In both languages it takes the pages it takes
// in Bulgarian.
void TestDocumentPdf::manyPages_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Bulgarian") << false;
    QTest::newRow("both languages") << true;
}

void TestDocumentPdf::manyPages()
{
    QFETCH(bool, english);
    PdfBooks b;
    QList<DocLine> lines;
    for (int i = 1; i <= 60; ++i)
        lines << goodsLine(QStringLiteral("Разработка на модул %1").arg(i), i * One, One + i * 250'000);
    DocumentInput in = invoice(b.bgWithVat, lines);
    in.typeCode = QStringLiteral("ФА");
    const QString bulgarian = b.pdf(b.saved(in));
    if (english)
        b.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {b.bgWithVat});
    const qint64 id = b.saved(in);
    QCOMPARE(views::DocumentPrinting(b.d(), QString()).preview(id).value(QStringLiteral("english")).toBool(), english);
    const QString path = b.pdf(id);
    const int pages = PdfBooks::pages(path);
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    // The rows end on the page where they end in Bulgarian (which goes on with its accounting entry).
    const QRegularExpression last(QStringLiteral("модул 60(\\s|$)"), QRegularExpression::MultilineOption);
    QCOMPARE(PdfBooks::pageOf(path, last), PdfBooks::pageOf(bulgarian, last));
    const QString number = b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {id}).toString();
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));

    QList<int> rowPage(61, 0);
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfBooks::text(path, page);
        QVERIFY2(squeezed(text).contains(squeezed(QStringLiteral("№ %1 · стр. %2 от %3").arg(number).arg(page).arg(pages))),
                 qPrintable(text));
        const QStringList textLines = text.split(QLatin1Char('\n'));
        for (int i = 1; i <= 60; ++i) {
            // Its number, text, quantity, price, rate and value on one line of the page.
            const QRegularExpression row(QStringLiteral("^\\s*%1\\s+Разработка на модул %1\\s+%1\\s+%2\\s+20 %\\s+%3\\s*$")
                                             .arg(i)
                                             .arg(Money{100 + 25 * i}.toString(), Money{i * (100 + 25 * i)}.toString()));
            for (const QString &line : textLines) {
                if (row.match(line).hasMatch()) {
                    QVERIFY2(rowPage[i] == 0, qPrintable(line));
                    rowPage[i] = page;
                }
            }
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("модул %1(\\s|$)").arg(i))) || rowPage[i] == page,
                     qPrintable(QStringLiteral("row %1 split on page %2").arg(i).arg(page)));
        }
        if (text.contains(QStringLiteral("модул ")))
            QVERIFY2(text.contains(QStringLiteral("СТОКА / УСЛУГА")), qPrintable(text));
    }
    for (int i = 1; i <= 60; ++i)
        QVERIFY2(rowPage[i] > 0, qPrintable(QString::number(i)));

    // The page of the sums also holds the requisites under them.
    QString sums;
    for (int page = 1; page <= pages && sums.isEmpty(); ++page) {
        const QString text = squeezed(PdfBooks::text(path, page));
        if (text.contains(squeezed(QStringLiteral("Сума за плащане"))))
            sums = text;
    }
    const QStringList shown =
        english ? QStringList{"Данъчна основа / Taxable amount 20 % 20 282,50", "ДДС / VAT 20 % 4 056,50",
                              "Сума за плащане / Total due, EUR 24 339,00", "Съставил / Issued by: Мария Колева"}
                : QStringList{"Данъчна основа 20 % 20 282,50", "ДДС 20 % 4 056,50", "Сума за плащане, EUR 24 339,00",
                              "Съставил: Мария Колева"};
    for (const QString &sum : shown)
        QVERIFY2(sums.contains(squeezed(sum)), qPrintable(sum));
}

// In both languages a description has the room it has in Bulgarian, and a title its line: no word is split.
void TestDocumentPdf::bilingualColumns()
{
    PdfBooks b;
    b.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {b.bgWithVat});
    const QString work = QStringLiteral("Разработка на модул за складова отчетност");
    DocumentInput in = invoice(b.bgWithVat, {goodsLine(work, 12 * One, 85 * One), goodsLine(QStringLiteral("Внедряване"), One, 1450 * One)});
    in.typeCode = QStringLiteral("ФА");
    const qint64 sale = b.saved(in);
    const OpResult note = b.service(Issuer).creditNoteLines(sale, Day, {goodsLine(work, 2 * One, 85 * One)},
                                                           QStringLiteral("Неприет етап"));
    QCOMPARE(note.error, QString());
    for (const qint64 id : {sale, note.id}) {
        const QString text = PdfBooks::text(b.pdf(id)).replace(QChar(0x00A0), QLatin1Char(' '));
        // Each word of the description stands whole on a line of the page.
        const QStringList words = work.split(QLatin1Char(' '));
        for (const QString &word : words)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(word),
                                                      QRegularExpression::MultilineOption)),
                     qPrintable(word + QStringLiteral("\n") + text));
        const QString title = id == sale ? QStringLiteral("ФАКТУРА / INVOICE") : QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ / CREDIT NOTE");
        QVERIFY2(text.contains(title), qPrintable(text));
    }
}

void TestDocumentPdf::takenBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reversal");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("absent");

    // To a partner who reads English: the sale's lines, 2 × 50,00 and 1 × 20,00, taken back, and the labels in
    // both languages.
    QTest::newRow("in both languages, by lines")
        << "english lines" << "note"
        << QStringList{"КРЕДИТНО ИЗВЕСТИЕ / CREDIT NOTE", "1 Стол „Орто“ −2 50,00 20 % −100,00",
                       "2 Монтаж −1 20,00 20 % −20,00", "Данъчна основа / Taxable amount 20 % −120,00",
                       "ДДС / VAT 20 % −24,00", "Сума за плащане / Total due, EUR −144,00",
                       "Към фактура / To invoice № 0000000001 / 10.03.2026"}
        << QStringList{"Кредитно известие към"};
    // An invoice of one amount, 1 990,00: the note takes its line back, −1 × 1 990,00, naming the invoice in both
    // languages.
    QTest::newRow("in both languages, one amount")
        << "english one amount" << "note"
        << QStringList{"−1 1 990,00 20 % −1 990,00", "Credit note to invoice 0000000001 of 10.03.2026",
                       "Данъчна основа / Taxable amount 20 % −1 990,00",
                       "Сума за плащане / Total due, EUR −2 388,00"}
        << QStringList{};
    // In dollars at 1,25 USD for 1 EUR: the lines in dollars, 120,00 USD = 96,00 EUR, VAT 19,20 EUR.
    QTest::newRow("in dollars")
        << "dollars" << "note"
        << QStringList{"1 Стол „Орто“ −2 50,00 20 % −100,00", "2 Монтаж −1 20,00 20 % −20,00",
                       "Данъчна основа 20 % −120,00", "ДДС 20 % −24,00", "Сума за плащане, USD −144,00",
                       "Данъчна основа в евро −96,00", "ДДС в евро −19,20"}
        << QStringList{"Кредитно известие към"};
    // The storno of the invoice states the same lines taken back, naming the invoice it reverses, where its one
    // line „Сторно на ФА 0000000001“ stood at −120,00.
    QTest::newRow("storno in both languages, by lines")
        << "english lines" << "storno"
        << QStringList{"СТОРНО / REVERSAL", "1 Стол „Орто“ −2 50,00 20 % −100,00", "2 Монтаж −1 20,00 20 % −20,00",
                       "Данъчна основа / Taxable amount 20 % −120,00", "ДДС / VAT 20 % −24,00",
                       "Сума за плащане / Total due, EUR −144,00",
                       "Сторно на фактура / Reversal of invoice № 0000000001 / 10.03.2026"}
        << QStringList{"Сторно на ФА", "/ INVOICE"};
    QTest::newRow("storno in both languages, one amount")
        << "english one amount" << "storno"
        << QStringList{"−1 1 990,00 20 % −1 990,00", "Reversal of invoice 0000000001 of 10.03.2026",
                       "Данъчна основа / Taxable amount 20 % −1 990,00",
                       "Сума за плащане / Total due, EUR −2 388,00"}
        << QStringList{};
    // In the invoice's dollars, where it printed 120,00 EUR.
    QTest::newRow("storno in dollars")
        << "dollars" << "storno"
        << QStringList{"1 Стол „Орто“ −2 50,00 20 % −100,00", "2 Монтаж −1 20,00 20 % −20,00",
                       "Сума за плащане, USD −144,00", "Курс: 1 EUR = 1,25 USD", "Данъчна основа в евро −96,00",
                       "ДДС в евро −19,20", "Сторно на фактура № 0000000001 / 10.03.2026"}
        << QStringList{"Сторно на ФА", "Сума за плащане, EUR"};
    // The storno of the whole credit note gives the goods back to the invoice: 2 × 50,00 and 1 × 20,00 again.
    QTest::newRow("storno of the note")
        << "bulgarian" << "note storno"
        << QStringList{"1 Стол „Орто“ 2 50,00 20 % 100,00", "2 Монтаж 1 20,00 20 % 20,00",
                       "Данъчна основа 20 % 120,00", "ДДС 20 % 24,00", "Сума за плащане, EUR 144,00",
                       "Сторно на кредитно известие № 0000000002 / 10.03.2026"}
        << QStringList{"Сторно на КИ", "−"};
}

// The credit note of a whole invoice and a storno state the goods they take back, in the language as issued.
void TestDocumentPdf::takenBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, reversal);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, absent);
    PdfBooks b;
    if (kind.startsWith(QLatin1String("english")))
        b.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {b.bgWithVat});
    DocumentInput in = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Стол „Орто“"), 2 * One, 50 * One),
                                             goodsLine(QStringLiteral("Монтаж"), One, 20 * One)});
    if (kind == QLatin1String("english one amount"))
        in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 199000);
    in.typeCode = QStringLiteral("ФА");
    if (kind == QLatin1String("dollars")) {
        in.extras.currency = QStringLiteral("USD");
        in.extras.fxRate = Decimal{1'250'000};
    }
    const qint64 sale = b.saved(in);
    DocumentService s = b.service(Issuer);
    OpResult made = reversal == QLatin1String("storno")
                        ? s.storno(sale, Day)
                        : s.creditNote(sale, Day, QStringLiteral("Грешно издадена фактура"));
    QCOMPARE(made.error, QString());
    if (reversal == QLatin1String("note storno")) {
        made = s.storno(made.id, Day);
        QCOMPARE(made.error, QString());
    }
    const QString text = PdfBooks::text(b.pdf(made.id));
    const QString flat = squeezed(text);
    for (const QString &requisite : printed)
        QVERIFY2(flat.contains(squeezed(requisite)), qPrintable(requisite + QStringLiteral("\n") + text));
    for (const QString &wrong : absent)
        QVERIFY2(!flat.contains(squeezed(wrong)), qPrintable(wrong + QStringLiteral("\n") + text));
}

// An invoice prints its recipient's address: a sale to a partner who has none is saved, and said.
void TestDocumentPdf::partnerWithoutAddress()
{
    PdfBooks b;
    DocumentService s = b.service(Issuer);
    const SavedDocument toPlain = s.save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true);
    QCOMPARE(toPlain.error, QString());
    QVERIFY(toPlain.posted);
    QCOMPARE(toPlain.note, QStringLiteral("Контрагентът „Бета“ няма адрес и фактурата е без адреса на получателя: "
                                          "попълнете го в „Номенклатури › Контрагенти“."));
    const SavedDocument toAlfa =
        s.save(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), true);
    QCOMPARE(toAlfa.note, QString());
    // A purchase names the supplier's address from its own invoice.
    const SavedDocument purchase = s.save(
        PostBooks::single(QStringLiteral("ФП"), b.bgPlain, QStringLiteral("304"), 10000, QStringLiteral("F-2")), true);
    QCOMPARE(purchase.error, QString());
    QCOMPARE(purchase.note, QString());
}

// What no cut fits in, a row taller than a page, is cut where each page ends; the pages follow each other
// without a gap to the end.
void TestDocumentPdf::tallerThanAPage()
{
    QTextDocument document;
    QString cell;
    for (int i = 0; i < 200; ++i)
        cell += QStringLiteral("Ред %1<br/>").arg(i);
    document.setHtml(QStringLiteral("<p>Начало</p><table><tr><td>%1</td><td>край</td></tr></table><p>Край</p>").arg(cell));
    document.setTextWidth(600);
    const qreal page = document.size().height() / 7.5;
    const QList<views::PageSlice> slices = views::pageSlices(document, page);
    QVERIFY2(slices.size() >= 8, qPrintable(QString::number(slices.size())));
    QCOMPARE(slices.constFirst().top, qreal(0));
    for (qsizetype i = 0; i < slices.size(); ++i) {
        QVERIFY(slices.at(i).bottom > slices.at(i).top);
        QVERIFY(slices.at(i).bottom - slices.at(i).top <= page + 0.01);
        QVERIFY(slices.at(i).headBottom == slices.at(i).headTop);
        if (i > 0)
            QCOMPARE(slices.at(i).top, slices.at(i - 1).bottom);
    }
    QVERIFY(slices.constLast().bottom >= document.size().height() - document.documentMargin() - 1);
}

// An invoice names its parties and is in its language as issued, whatever its partner's card and the company's
// data say later; a reversal names those of what it reverses; a draft and a new invoice name them as they are.
void TestDocumentPdf::asIssued()
{
    PdfBooks b;
    b.db->exec(QStringLiteral("UPDATE company SET iban = 'BG80 BNBG 9661 1020 3456 78' WHERE id = 1"));
    b.db->exec(QStringLiteral("UPDATE partners SET name = 'Офис Проба ЕООД', eik = '131468980', "
                              "address = 'бул. Руски 5', email = 'office@proba.bg' WHERE id = ?"),
               {b.bgWithVat});
    const qint64 issued = b.sale();
    b.db->exec(QStringLiteral("UPDATE partners SET name = 'Офис Проба Нова ЕООД', eik = '204567891', "
                              "vat_number = 'BG204567891', city = 'Бургас', address = 'ул. Нова 1', "
                              "email = 'nova@proba.bg', language = 'en' WHERE id = ?"),
               {b.bgWithVat});
    b.db->exec(QStringLiteral("UPDATE company SET name = 'Вурузур Нова ООД', address = 'Варна, ул. Морска 2', "
                              "representative = 'Нов Управител' WHERE id = 1"));
    // Its e-invoice, written again now, names the buyer and the seller as issued (before its storno, after which
    // it gives none).
    const EInvoiceService einvoices(b.d(), QString());
    const EInvoiceBuild first = einvoices.build(issued);
    QCOMPARE(first.problems, QStringList());
    QCOMPARE(first.invoice.buyer.name, QStringLiteral("Офис Проба ЕООД"));
    QCOMPARE(first.invoice.buyer.street, QStringLiteral("бул. Руски 5"));
    QCOMPARE(first.invoice.buyer.city, QStringLiteral("Пловдив"));
    QCOMPARE(first.invoice.buyer.companyId, QStringLiteral("131468980"));
    QCOMPARE(first.invoice.buyer.vatId, QStringLiteral("BG175074752"));
    QCOMPARE(first.invoice.buyer.email, QStringLiteral("office@proba.bg"));
    QCOMPARE(first.invoice.buyerReference, QStringLiteral("131468980"));
    QCOMPARE(first.invoice.seller.name, QStringLiteral("Вурузур ООД"));
    QCOMPARE(first.invoice.seller.street, QStringLiteral("София, ул. Шипка 3"));
    const QString xml = QString::fromUtf8(einvoices.xml(issued));
    QVERIFY(xml.contains(QStringLiteral("<cbc:Name>Офис Проба ЕООД</cbc:Name>")));
    QVERIFY(!xml.contains(QStringLiteral("Нова")));
    const OpResult storno = b.service(Issuer).storno(issued, Day);
    QCOMPARE(storno.error, QString());
    const qint64 fresh = b.sale();
    DocumentInput draftInput = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Стол"), One, 10 * One)});
    draftInput.typeCode = QStringLiteral("ФА");
    const OpResult draft = b.service(Issuer).save(draftInput, false);
    QCOMPARE(draft.error, QString());

    const QStringList before{QStringLiteral("Офис Проба ЕООД"), QStringLiteral("ЕИК 131468980"),
                             QStringLiteral("ИН по ДДС BG175074752"), QStringLiteral("Пловдив, бул. Руски 5"),
                             QStringLiteral("Вурузур ООД"), QStringLiteral("София, ул. Шипка 3 · МОЛ Петя Иванова")};
    const QStringList after{QStringLiteral("Офис Проба Нова ЕООД"), QStringLiteral("204567891"),
                            QStringLiteral("Бургас, ул. Нова 1"), QStringLiteral("Вурузур Нова ООД"),
                            QStringLiteral("Варна, ул. Морска 2 · МОЛ Нов Управител")};
    for (const qint64 id : {issued, storno.id, fresh, draft.id}) {
        const bool old = id == issued || id == storno.id;
        const QString flat = squeezed(PdfBooks::text(b.pdf(id)));
        QVERIFY2(!flat.isEmpty(), qPrintable(QString::number(id)));
        for (const QString &shown : old ? before : after)
            QVERIFY2(flat.contains(squeezed(shown)), qPrintable(shown + QStringLiteral("\n") + flat));
        for (const QString &gone : old ? after : before)
            QVERIFY2(!flat.contains(squeezed(gone)), qPrintable(gone + QStringLiteral("\n") + flat));
        // The invoice and its reversal stay Bulgarian; what is issued now is in both languages.
        QCOMPARE(flat.contains(QStringLiteral("SUPPLIER")), !old);
        QCOMPARE(flat.contains(QStringLiteral("ПОЛУЧАТЕЛ")), true);
    }

    const EInvoiceBuild second = einvoices.build(fresh);
    QCOMPARE(second.invoice.buyer.name, QStringLiteral("Офис Проба Нова ЕООД"));
    QCOMPARE(second.invoice.buyer.street, QStringLiteral("ул. Нова 1"));
    QCOMPARE(second.invoice.buyer.city, QStringLiteral("Бургас"));
    QCOMPARE(second.invoice.buyer.vatId, QStringLiteral("BG204567891"));
    QCOMPARE(second.invoice.seller.name, QStringLiteral("Вурузур Нова ООД"));

    // What was kept is not changed afterwards.
    QVERIFY_THROWS_EXCEPTION(DbError, b.db->exec(QStringLiteral("UPDATE document_parties SET partner_name = 'X' "
                                                                "WHERE document_id = ?"),
                                                 {issued}));
}

// An invoice and its notes issued under cash VAT say so at their foot, in the language they were issued in, and keep
// saying so once the company has left the regime; what is issued after it does not.
void TestDocumentPdf::cashAccounting()
{
    CashBooksOf<PdfBooks> b;
    // 2 × 50,00 + 1 × 20,00 = 120,00, VAT 24,00, under the cash deal 20К.
    const qint64 sale = b.PdfBooks::sale();
    QCOMPARE(b.vat().entries(sale).constFirst().dealCode, QStringLiteral("20К"));
    DocumentService s = b.service(Issuer);
    const OpResult credit =
        s.creditNoteLines(sale, Day, {goodsLine(QStringLiteral("Стол „Орто“"), One, 50 * One)}, QStringLiteral("Брак"));
    QCOMPARE(credit.error, QString());
    const OpResult debit =
        s.debitNoteLines(sale, Day, {goodsLine(QStringLiteral("Доставка"), One, 30 * One)}, QStringLiteral("Доставка"));
    QCOMPARE(debit.error, QString());
    // The stornos of 12.03.2026 of another such invoice and of the credit note, unmarked themselves, say so as
    // what they reverse was issued.
    const qint64 reversed = b.PdfBooks::sale();
    const OpResult saleStorno = s.storno(reversed, Day.addDays(2));
    QCOMPARE(saleStorno.error, QString());
    const OpResult creditStorno = s.storno(credit.id, Day.addDays(2));
    QCOMPARE(creditStorno.error, QString());
    b.db->exec(QStringLiteral("UPDATE partners SET language = 'en' WHERE id = ?"), {b.bgWithVat});
    const qint64 english = b.PdfBooks::sale();
    // The regime ends on 10.03.2026: an invoice of 11.03.2026 is under the standard deal 20.
    setSetting(b.d(), QStringLiteral("vat.cash_until"), QStringLiteral("2026-03-10"));
    b.db->exec(QStringLiteral("UPDATE partners SET language = 'bg' WHERE id = ?"), {b.bgWithVat});
    DocumentInput later = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 100000);
    later.date = Day.addDays(1);
    const qint64 after = b.saved(later);
    QCOMPARE(b.vat().entries(after).constFirst().dealCode, QStringLiteral("20"));

    const QString bulgarian = QStringLiteral("Дата на данъчното събитие: 10.03.2026 · касова отчетност · Плащане");
    const QList<std::pair<qint64, QString>> marked{
        {sale, bulgarian}, {credit.id, bulgarian}, {debit.id, bulgarian},
        {saleStorno.id, QStringLiteral("Сторно на фактура № 0000000004 / 10.03.2026")},
        {creditStorno.id, QStringLiteral("Сторно на кредитно известие № 0000000002 / 10.03.2026")},
        {saleStorno.id, QStringLiteral("12.03.2026 · касова отчетност · Плащане")},
        {creditStorno.id, QStringLiteral("12.03.2026 · касова отчетност · Плащане")},
        {english, QStringLiteral("Дата на данъчното събитие / Date of supply: 10.03.2026 · касова отчетност / cash "
                                 "accounting · Плащане / Payment")}};
    for (const auto &[id, foot] : marked) {
        QVERIFY2(b.foot(id).contains(foot), qPrintable(b.foot(id)));
        const QString flat = squeezed(PdfBooks::text(b.pdf(id)));
        QVERIFY2(flat.contains(squeezed(foot)), qPrintable(flat));
    }
    QVERIFY2(!b.foot(after).contains(QStringLiteral("касова")), qPrintable(b.foot(after)));
    QVERIFY(!squeezed(PdfBooks::text(b.pdf(after))).contains(QStringLiteral("касова")));
}

void TestDocumentPdf::dealChanged_data()
{
    QTest::addColumn<QString>("currency"); // empty: the euro
    QTest::addColumn<bool>("byLines");     // else keyed as one amount
    QTest::addColumn<QString>("note");     // made after the change: "whole", "line", else none
    QTest::addColumn<QString>("deal");     // the deal named beside the base, and its basis
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("basis");

    const QString export_ = QStringLiteral("износ и други доставки с нулева ставка по глава трета");
    const QString intra = QStringLiteral("вътреобщностна доставка на стоки");
    // The invoice as issued under ИЗН: its lines' deal, or the one whose basis it stated.
    QTest::newRow("USD invoice by lines") << "USD" << true << QString() << export_ << "1 000,00" << "ЗДДС, глава трета";
    QTest::newRow("EUR invoice by lines") << QString() << true << QString() << export_ << "1 000,00"
                                          << "ЗДДС, глава трета";
    QTest::newRow("EUR invoice of one amount") << QString() << false << QString() << export_ << "1 000,00"
                                               << "ЗДДС, глава трета";
    // A note issued after the change is under ВОД, with that deal's basis, not the one it took from the invoice.
    QTest::newRow("USD whole credit note") << "USD" << true << "whole" << intra << "−1 000,00" << "ЗДДС, чл. 53";
    QTest::newRow("EUR whole credit note of one amount")
        << QString() << false << "whole" << intra << "−1 000,00" << "ЗДДС, чл. 53";
    QTest::newRow("EUR credit note of one piece") << QString() << true << "line" << intra << "−250,00"
                                                  << "ЗДДС, чл. 53";
}

// ФА of 1 000,00 (4 × 250,00 or one amount) at 0 % as ИЗН to a German customer, its deal changed to ВОД afterwards:
// its reprint names ИЗН and its basis, at the base as posted; a note issued after the change names ВОД and its basis.
void TestDocumentPdf::dealChanged()
{
    QFETCH(QString, currency);
    QFETCH(bool, byLines);
    QFETCH(QString, note);
    QFETCH(QString, deal);
    QFETCH(QString, base);
    QFETCH(QString, basis);
    PdfBooks b;
    DocumentInput in = byLines ? invoice(b.german, {goodsLine(QStringLiteral("Монтаж"), 4 * One, 250 * One, 0)})
                               : PostBooks::single(QStringLiteral("ФА"), b.german, QStringLiteral("702"), 100000);
    in.typeCode = QStringLiteral("ФА");
    in.deal = QStringLiteral("ИЗН");
    in.posting.vatRate = Decimal{};
    if (!currency.isEmpty()) {
        in.extras.currency = currency;
        in.extras.fxRate = Decimal{1'250'000};
    }
    qint64 id = b.saved(in);
    QCOMPARE(VatService(b.d(), QStringLiteral("Иван Петров")).reclassify(id, QStringLiteral("ВОД"),
                                                                        QStringLiteral("Иван Петров"))
                 .error,
             QString());
    if (!note.isEmpty()) {
        const OpResult made =
            note == QLatin1String("whole")
                ? b.service(Issuer).creditNote(id, Day, QStringLiteral("Грешно издадена фактура"))
                : b.service(Issuer).creditNoteLines(id, Day, {goodsLine(QStringLiteral("Монтаж"), One, 250 * One, 0)},
                                                    QStringLiteral("Върнат"));
        QCOMPARE(made.error, QString());
        id = made.id;
    }
    QStringList sums;
    for (const QVariant &sum : views::DocumentPrinting(b.d(), QString()).preview(id).value(QStringLiteral("sums")).toList())
        sums << squeezed(sum.toMap().value(QStringLiteral("label")).toString() + sum.toMap().value(QStringLiteral("value")).toString());
    const QStringList expected{squeezed(QStringLiteral("Данъчна основа · ") + deal + base),
                               squeezed(QStringLiteral("ДДС 0 %0,00")),
                               squeezed(QStringLiteral("Основание: ") + basis)};
    QCOMPARE(sums.mid(0, 3), expected);
    // The page says so, and nothing of the other deal.
    const QString flat = squeezed(PdfBooks::text(b.pdf(id)));
    for (const QString &shown : expected)
        QVERIFY2(flat.contains(shown), qPrintable(shown + QStringLiteral("\n") + flat));
    QVERIFY2(!flat.contains(squeezed(basis.contains(QStringLiteral("53")) ? QStringLiteral("глава трета")
                                                                            : QStringLiteral("вътреобщностна"))),
             qPrintable(flat));
}

QTEST_MAIN(TestDocumentPdf)
#include "tst_documentpdf.moc"
