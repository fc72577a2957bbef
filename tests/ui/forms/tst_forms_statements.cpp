#include "formfixture.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

QStringList optionValues(const QVariantMap &field)
{
    QStringList list;
    for (const QVariant &o : field.value(QStringLiteral("options")).toList())
        list << o.toMap().value(QStringLiteral("value")).toString();
    return list;
}

} // namespace

class TestFormsStatements : public QObject {
    Q_OBJECT

private slots:
    void mapForm()
    {
        FormCompany c;
        const QVariantMap form = c.forms.form(QStringLiteral("fmap:PL"));
        QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Връзка между сметки и ред"));
        QVERIFY(form.value(QStringLiteral("subtitle")).toString().startsWith(QStringLiteral("Отчет за приходите и разходите: ")));
        QCOMPARE(optionValues(c.field(QStringLiteral("fmap:PL"), QStringLiteral("measure"))),
                 (QStringList{"net_debit", "net_credit", "debit_turnover", "credit_turnover", "stock_growth",
                              "stock_fall", "consumed", "invoiced", "sold_assets", "made_assets"}));
        QCOMPARE(c.field(QStringLiteral("fmap:PL"), QStringLiteral("prefix")).value(QStringLiteral("placeholder")).toString(),
                 QStringLiteral("например 204 или 20"));
        const QVariantMap line = c.field(QStringLiteral("fmap:EQ"), QStringLiteral("line"));
        QCOMPARE(line.value(QStringLiteral("label")).toString(), QStringLiteral("Колона"));
        QCOMPARE(optionValues(line).size(), 10);
        QCOMPARE(line.value(QStringLiteral("options")).toList().at(6).toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("7 · Други резерви"));
        // A code with no lines to map gets the close-only form.
        QCOMPARE(c.forms.form(QStringLiteral("fmap:XX")).value(QStringLiteral("subtitle")).toString(),
                 QStringLiteral("няма такъв отчет"));
        QVERIFY(c.forms.form(QStringLiteral("fmapreset:XX"))
                    .value(QStringLiteral("subtitle"))
                    .toString()
                    .startsWith(QStringLiteral("Отчет за собствения капитал: ")));
    }

    void mapSubmit()
    {
        FormCompany c;
        const QVariantMap added = c.submit(QStringLiteral("fmap:BS"),
                                           {{"prefix", " 2041 "}, {"measure", "balance"}, {"line", "02110"}});
        QVERIFY2(added.value(QStringLiteral("ok")).toBool(), qPrintable(added.value(QStringLiteral("error")).toString()));
        QCOMPARE(added.value(QStringLiteral("go")).toString(), QStringLiteral("fs.map:BS"));
        QCOMPARE(c.toasts.size(), 1);
        c.refused(QStringLiteral("fmap:BS"), {{"prefix", "2041"}, {"measure", "balance"}, {"line", "02110"}},
                  QStringLiteral("Тази връзка вече съществува."));
        c.refused(QStringLiteral("fmap:BS"), {{"prefix", "2041"}, {"measure", "balance"}, {"line", "02100"}},
                  QStringLiteral("Изберете ред на отчета."));
        const QVariantMap reset = c.submit(QStringLiteral("fmapreset:BS"), {});
        QVERIFY(reset.value(QStringLiteral("ok")).toBool());
        QCOMPARE(reset.value(QStringLiteral("go")).toString(), QStringLiteral("fs.map:BS"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM form_map WHERE form = 'BS' AND builtin = 0")).toInt(), 0);
        c.refused(QStringLiteral("fmapreset:XX"), {}, QStringLiteral("Няма такъв отчет."));
    }
};

QTEST_MAIN(TestFormsStatements)
#include "tst_forms_statements.moc"
