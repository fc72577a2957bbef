/*
 * Feeds whole texts to tabletext::rows() with tabletext::AccountLines and compares the result,
 * flattened to strings, with the expected rows or refusal. rows_data() fills the table and Qt Test
 * calls rows() once per entry, so a new case needs only a new entry. Each string starts with the
 * line its row begins on, so counting lines is tested together with splitting fields.
 */
#include "services/tabletext.h"

#include <QtTest>

using namespace tuvel;

namespace {

// The rows as "line:field|field" texts, one per row, or the refusal alone.
QStringList shown(const tabletext::Rows &rows)
{
    if (!rows.error.isEmpty())
        return {rows.error};
    QStringList list;
    for (const tabletext::Row &row : rows.rows)
        list << QString::number(row.line) + QLatin1Char(':') + row.fields.join(QLatin1Char('|'));
    return list;
}

} // namespace

class TestTableText : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestTableText::rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QStringList two = {QStringLiteral("1:411|Клиенти"), QStringLiteral("2:401|Доставчици")};
    QTest::newRow("LF") << QStringLiteral("411;Клиенти\n401;Доставчици\n") << two;
    QTest::newRow("CR LF") << QStringLiteral("411;Клиенти\r\n401;Доставчици\r\n") << two;
    QTest::newRow("CR only") << QStringLiteral("411;Клиенти\r401;Доставчици\r") << two;
    QTest::newRow("mixed, blank lines counted")
        << QStringLiteral("411;Клиенти\r\r\n\n401;Доставчици")
        << QStringList{QStringLiteral("1:411|Клиенти"), QStringLiteral("4:401|Доставчици")};
    QTest::newRow("line break in quotes")
        << QStringLiteral("411;\"Клиенти\r\nв страната\";active\r\n401;\"Доставчици\rстари\"\n402;x")
        << QStringList{QStringLiteral("1:411|Клиенти\nв страната|active"), QStringLiteral("3:401|Доставчици\nстари"),
                       QStringLiteral("5:402|x")};
    QTest::newRow("doubled quotes stay as one")
        << QStringLiteral("411;\"Клиенти \"\"ВИП\"\"\";\"a;b\"\n")
        << QStringList{QStringLiteral("1:411|Клиенти \"ВИП\"|a;b")};
    QTest::newRow("quotes inside an unquoted field stay")
        << QStringLiteral("411;Фирма \"Изток\" ООД\n") << QStringList{QStringLiteral("1:411|Фирма \"Изток\" ООД")};
    QTest::newRow("BOM at the start only")
        << QStringLiteral("\uFEFF411;Клиенти\n\uFEFF401;Доставчици\uFEFF\n")
        << QStringList{QStringLiteral("1:411|Клиенти"), QStringLiteral("2:\uFEFF401|Доставчици\uFEFF")};
    // The refusal names the line where the unclosed field opens, with the blank line counted.
    QTest::newRow("quote never closed")
        << QStringLiteral("411;Клиенти\n\n401;\"Доставчици;active\n402;x\n")
        << QStringList{QStringLiteral("Ред 3: кавичките на поле не са затворени.")};
    QTest::newRow("TAB, empty first column kept")
        << QStringLiteral("\t411\tКлиенти \r") << QStringList{QStringLiteral("1:|411|Клиенти")};
}

void TestTableText::rows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(shown(tabletext::rows(text, tabletext::AccountLines)), expected);
}

QTEST_GUILESS_MAIN(TestTableText)
#include "tst_tabletext.moc"
