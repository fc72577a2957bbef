// The bounds of the texts the services store: a text past its field's bound, typed into a form or read from a file,
// is refused naming the field and the bound, and nothing is stored; a text at its bound is taken.

#include "postfixture.h"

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
const QString HugeCount = QStringLiteral("10\u00A0485\u00A0760");

// A text of `count` signs outside the basic plane: twice as many code units.
QString pairs(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUcs4(U"\U0001F4BC", 1);
    return text;
}

struct Bounds : PostBooks {
    // The refusal of saving the text where `what` says, empty when it was taken.
    QString save(const QString &what, const QString &text) const
    {
        if (what == QLatin1String("partner, form")) {
            PartnerInput p;
            p.name = text;
            p.country = QStringLiteral("BG");
            return PartnerService{d(), User}.save(p).error;
        }
        if (what == QLatin1String("partner's address, form")) {
            PartnerInput p;
            p.name = QStringLiteral("Делта ООД");
            p.country = QStringLiteral("BG");
            p.address = text;
            return PartnerService{d(), User}.save(p).error;
        }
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
        return ExchangeService{d(), User}.importJson(file.toUtf8()).error;
    }
};

} // namespace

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
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("partner, form") << "partner, form" << Huge
                                   << "Наименованието на контрагента е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("partner, table") << "partner, table" << Huge
                                    << "Ред 2: Наименованието на контрагента е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("partner's address, one sign over")
        << "partner's address, form" << QString(256, QLatin1Char('a')) << "Адресът е до 255 знака, а тук са 256.";
    QTest::newRow("item, form") << "item, form" << Huge << "Наименованието е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("item, table") << "item, table" << Huge
                                 << "Ред 2: Наименованието е до 255 знака, а тук са " + HugeCount + ".";
    QTest::newRow("basis, form") << "basis, form" << Huge << "Основанието е до 2000 знака, а тук са " + HugeCount + ".";
    QTest::newRow("basis, one sign over") << "basis, form" << QString(2001, QLatin1Char('a'))
                                          << "Основанието е до 2000 знака, а тук са 2001.";
    QTest::newRow("line's note") << "line's note, form" << QString(2001, QLatin1Char('a'))
                                 << "Бележката на статия 2 е до 2000 знака, а тук са 2001.";
    // The journal's table keeps its own, shorter bound of a line's basis.
    QTest::newRow("basis, journal table") << "basis, journal table" << Huge
                                          << "Ред 1: Основанието е до 500 знака, а тук са " + HugeCount + ".";
    // 3 000 signs and " (№ 1 в изходните данни)", 24 more.
    QTest::newRow("basis, exchange file") << "basis, exchange file" << QString(3000, QLatin1Char('a'))
                                          << "Документ 1 (МО 1): Основанието е до 2000 знака, а тук са 3024.";
}

void TestTextBounds::refused()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    Bounds b;
    const QString before = snapshot(*b.db);
    QCOMPARE(b.save(what, text), refusal);
    QCOMPARE(snapshot(*b.db), before);
}

void TestTextBounds::atTheBound_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // the query of the stored text's length in signs

    const QString partnerName = QStringLiteral("SELECT length(name) FROM partners ORDER BY id DESC LIMIT 1");
    QTest::newRow("partner, form") << "partner, form" << QString(255, QChar(0x0436)) << partnerName;
    // SQLite counts signs, not the code units of the pairs.
    QTest::newRow("partner, signs outside the basic plane") << "partner, form" << pairs(255) << partnerName;
    QTest::newRow("partner, table") << "partner, table" << QString(255, QChar(0x0436)) << partnerName;
    QTest::newRow("item, table") << "item, table" << QString(255, QChar(0x0436))
                                 << QStringLiteral("SELECT length(name) FROM stock_items WHERE code = 'С9'");
    QTest::newRow("basis, form") << "basis, form" << QString(2000, QChar(0x0436))
                                 << QStringLiteral("SELECT length(basis) FROM documents ORDER BY id DESC LIMIT 1");
}

void TestTextBounds::atTheBound()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    Bounds b;
    QCOMPARE(b.save(what, text), QString());
    QCOMPARE(b.db->scalar(stored).toInt(), text.toUcs4().size());
}

QTEST_GUILESS_MAIN(TestTextBounds)
#include "tst_textbounds.moc"
