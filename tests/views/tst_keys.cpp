/*
 * Checks how colon-separated keys are taken apart: by field number, from a field to the end, at
 * the first colon, and into the parts of a view key. A _data slot supplies the rows for the test
 * of the same name, and the expected values show where separators are cut and where they are kept.
 */
#include "views/keys.h"

#include <QTest>

using namespace tuvel::views;

// The fields of action, view and form keys.
class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("fields"); // fields 0 to 3
        QTest::addColumn<QStringList>("rests");  // fields 1 to the end, 2 to the end
        QTest::newRow("verb") << "range:active:7:1" << QStringList{"range", "active", "7", "1"}
                              << QStringList{"active:7:1", "7:1"};
        // Empty fields count: the two colons in a row enclose field 1 and the last one opens an
        // empty field 3.
        QTest::newRow("empty fields") << "a::b:" << QStringList{"a", "", "b", ""} << QStringList{":b:", "b:"};
        QTest::newRow("one field") << "close" << QStringList{"close", "", "", ""} << QStringList{"", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", "", ""} << QStringList{"", ""};
        // A reference may hold colons of its own: field 3 is just "ФА", while the rest from field
        // 2 keeps "dup:ФА:12" whole.
        QTest::newRow("reference with colons") << "anomaly:ack:dup:ФА:12" << QStringList{"anomaly", "ack", "dup", "ФА"}
                                               << QStringList{"ack:dup:ФА:12", "dup:ФА:12"};
    }

    void fields()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, rests);
        // Four fields are asked of any key, so short ones also check that a number past the end
        // gives an empty text.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(keys::field(key, i), fields.at(i));
        QCOMPARE(keys::rest(key, 1), rests.at(0));
        QCOMPARE(keys::rest(key, 2), rests.at(1));
    }

    // The argument of a key without a colon is null, that of a key ending in one empty.
    void split_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        // QString compares null and empty as equal, so the tail alone can't tell "company" from
        // "company:"; this column does.
        QTest::addColumn<bool>("null");
        QTest::newRow("argument") << "user:7" << "user" << "7" << false;
        QTest::newRow("colons kept") << "company:new:МСС" << "company" << "new:МСС" << false;
        QTest::newRow("no colon") << "company" << "company" << "" << true;
        QTest::newRow("ending colon") << "company:" << "company" << "" << false;
        QTest::newRow("leading colon") << ":x" << "" << "x" << false;
    }

    void split()
    {
        QFETCH(QString, key);
        QFETCH(bool, null);
        const auto [head, tail] = keys::split(key);
        QTEST(head, "head");
        QTEST(tail, "tail");
        QCOMPARE(tail.isNull(), null);
    }

    void viewKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("parts"); // view, group, code, name, parameter
        // The first colon ends the view; inside it the first dot ends the group, name is all that
        // follows, and code stops at the next dot.
        QTest::newRow("parameter") << "rep.gl:411" << QStringList{"rep.gl", "rep", "gl", "gl", "411"};
        QTest::newRow("deeper") << "nom.d.x:7:8" << QStringList{"nom.d.x", "nom", "d", "d.x", "7:8"};
        QTest::newRow("no dot") << "file" << QStringList{"file", "file", "", "", ""};
        QTest::newRow("dot only") << "nom." << QStringList{"nom.", "nom", "", "", ""};
        QTest::newRow("leading dot") << ".tb" << QStringList{".tb", "", "tb", "tb", ""};
        // The colon is cut before the dot, so the dot in "rep.tb" belongs to the parameter and the
        // view stays empty.
        QTest::newRow("leading colon") << ":rep.tb" << QStringList{"", "", "", "", "rep.tb"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
    }

    void viewKey()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, parts);
        const keys::ViewKey k = keys::viewKey(key);
        // The extra parentheses keep the commas of the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{k.view, k.group, k.code, k.name, k.param}), parts);
    }
};

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
