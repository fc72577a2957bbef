// JSON text checked in one pass as Qt reads it, then walked member by member and element by element.

#include "services/jsonscan.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tuvel;

Q_DECLARE_METATYPE(tuvel::jsonscan::Problem)

class TestJsonScan : public QObject {
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void walk();
};

void TestJsonScan::check_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<jsonscan::Problem>("problem");
    QTest::addColumn<qsizetype>("at");
    using P = jsonscan::Problem;
    QTest::newRow("object") << QByteArray(R"( {"a": [1, -0.5e+3, "x\"y", true, null, {}]} )") << P::None << qsizetype(0);
    // What Qt takes beyond RFC 8259: a control character and any escape in a string, a bare decimal point.
    QTest::newRow("lenient") << QByteArray("[\"a\tb\\x\", 1., .5]") << P::None << qsizetype(0);
    QTest::newRow("bad escape") << QByteArray(R"(["\u12"])") << P::Syntax << qsizetype(6);
    // Qt takes one byte after a backslash and then finds the rest of the letter no UTF-8 (found by the fuzzer).
    QTest::newRow("a letter after a backslash") << QByteArray("[\"\\\xD0\x96\"]") << P::Syntax << qsizetype(3);
    QTest::newRow("no digit") << QByteArray("[-]") << P::Syntax << qsizetype(1);
    QTest::newRow("past a double") << QByteArray("[1e400]") << P::Syntax << qsizetype(1);
    QTest::newRow("trailing comma") << QByteArray("{\"a\": 1,}") << P::Syntax << qsizetype(8);
    QTest::newRow("garbage after") << QByteArray("{} x") << P::Syntax << qsizetype(3);
    QTest::newRow("truncated") << QByteArray("{\"a\": [1, 2") << P::Syntax << qsizetype(11);
    QTest::newRow("not UTF-8") << QByteArray("[\"\xC3\"]") << P::Encoding << qsizetype(0);
    // Qt lets any byte after a backslash pass, one that is no UTF-8 too (found by the fuzzer).
    QTest::newRow("no UTF-8 after a backslash") << QByteArray("[\"\\\xAC\"]") << P::Encoding << qsizetype(0);
    QTest::newRow("deep") << QByteArray(5, '[') + QByteArray(5, ']') << P::Depth << qsizetype(4);
    QTest::newRow("long text") << QByteArray("[\"123456789\"]") << P::Text << qsizetype(1);
    QTest::newRow("text at the bound") << QByteArray("[\"12345678\"]") << P::None << qsizetype(0);
}
void TestJsonScan::check()
{
    QFETCH(QByteArray, text);
    QFETCH(jsonscan::Problem, problem);
    QFETCH(qsizetype, at);
    const jsonscan::Check checked = jsonscan::check(text, 4, 8);
    QCOMPARE(checked.problem, problem);
    QCOMPARE(checked.at, at);
    // Qt reads what the check takes, and refuses what it finds against the grammar.
    if (problem == jsonscan::Problem::None || problem == jsonscan::Problem::Syntax) {
        QJsonParseError error;
        (void)QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error == QJsonParseError::NoError, problem == jsonscan::Problem::None);
    }
}

// Members and elements come as their bytes, brackets and quotes inside texts and escaped keys as written.
void TestJsonScan::walk()
{
    const QByteArray text = R"({ "a" : [ {"x": "]}\"["}, 7 , "s" ] , "k\u0065y": {"n": [1]}, "a": [] })";
    QStringList keys;
    QList<QByteArray> values;
    jsonscan::members(text, [&](const QString &key, QByteArrayView value) {
        keys << key;
        values << value.toByteArray();
    });
    QCOMPARE(keys, (QStringList{"a", "key", "a"}));
    QCOMPARE(values, (QList<QByteArray>{R"([ {"x": "]}\"["}, 7 , "s" ])", R"({"n": [1]})", "[]"}));

    jsonscan::Elements elements(values.first());
    QCOMPARE(elements.count(), 3);
    QByteArrayView element;
    QList<QByteArray> each;
    while (elements.next(&element))
        each << element.toByteArray();
    QCOMPARE(each, (QList<QByteArray>{R"({"x": "]}\"["})", "7", R"("s")"}));
    QCOMPARE(jsonscan::parse(each.at(0)).toObject().value(QStringLiteral("x")).toString(), QStringLiteral("]}\"["));
    QCOMPARE(jsonscan::parse(each.at(1)).toInt(), 7);
    QCOMPARE(jsonscan::Elements(values.at(1)).count(), 0);
    QCOMPARE(jsonscan::placeOf("{\n  x", 4), QStringLiteral("ред 2, знак 3"));
}

QTEST_GUILESS_MAIN(TestJsonScan)
#include "tst_jsonscan.moc"
