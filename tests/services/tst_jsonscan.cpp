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
    // Every escape of RFC 8259, a pair of surrogates among them; and what Qt also takes, a bare decimal point.
    QTest::newRow("escapes") << QByteArray(R"(["\" \\ \/", "\b\f\n\r\t", "\u0041", "\uD83D\uDE00", 1., .5])") << P::None
                             << qsizetype(0);
    QTest::newRow("bad escape") << QByteArray(R"(["\u12"])") << P::Syntax << qsizetype(6);
    // Qt takes these and reads them altered ("x41", U+0001 in a text, U+10000); RFC 8259 does not.
    QTest::newRow("an escape of none") << QByteArray(R"(["\x41"])") << P::Character << qsizetype(2);
    QTest::newRow("a raw control character") << QByteArray("[\"a\x01b\"]") << P::Character << qsizetype(3);
    QTest::newRow("a raw tab") << QByteArray("[\"a\tb\"]") << P::Character << qsizetype(3);
    QTest::newRow("two high surrogates") << QByteArray(R"(["\uD800\uD800"])") << P::Character << qsizetype(2);
    QTest::newRow("a high surrogate alone") << QByteArray(R"(["a\uD83D"])") << P::Character << qsizetype(3);
    QTest::newRow("a low surrogate alone") << QByteArray(R"(["\uDE00x"])") << P::Character << qsizetype(2);
    QTest::newRow("a key with a control character") << QByteArray("{\"a\x1F\": 1}") << P::Character << qsizetype(3);
    // Qt takes one byte after a backslash and then finds the rest of the letter no UTF-8 (found by the fuzzer).
    QTest::newRow("a letter after a backslash") << QByteArray("[\"\\\xD0\x96\"]") << P::Character << qsizetype(2);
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
    // The bound counts characters: eight Cyrillic letters are 16 bytes, a sign outside the basic plane 4, an escape 6
    // or, as a pair, 12.
    QTest::newRow("letters at the bound") << QByteArray("[\"жжжжжжжж\"]") << P::None << qsizetype(0);
    QTest::newRow("letters past the bound") << QByteArray("[\"жжжжжжжжж\"]") << P::Text << qsizetype(1);
    QTest::newRow("signs at the bound") << QByteArray("[\"\U0001F4BC\U0001F4BC\U0001F4BC\U0001F4BC\U0001F4BCabc\"]")
                                        << P::None << qsizetype(0);
    QTest::newRow("escapes at the bound") << QByteArray(R"(["\u0436\uD83D\uDE00\n\"\u0041bcd"])") << P::None
                                          << qsizetype(0);
    QTest::newRow("escapes past the bound") << QByteArray(R"(["\u0436\uD83D\uDE00\n\"\u0041bcde"])") << P::Text
                                            << qsizetype(1);
}
void TestJsonScan::check()
{
    QFETCH(QByteArray, text);
    QFETCH(jsonscan::Problem, problem);
    QFETCH(qsizetype, at);
    const jsonscan::Check checked = jsonscan::check(text, 4, 8);
    QCOMPARE(checked.problem, problem);
    QCOMPARE(checked.at, at);
    // Qt reads what the check takes, and refuses what it finds against the grammar; what RFC 8259 refuses in a
    // string Qt may read all the same.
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
