/*
 * Takes a report template through its life in the form layer and checks both the answers and what
 * reached the database. One slot covers the new form's fields and presets, saving, reopening by
 * id, a refused save and deletion. The order matters, since the id read after the first submit
 * builds the keys of the later forms. FormCompany supplies the database and the helpers that read
 * a field, lay changes over a form's own values and submit them.
 */
#include "formfixture.h"

#include "services/analysis.h"

#include <QTest>

using namespace tuvel;

class TestAnalysisForms : public QObject {
    Q_OBJECT

private slots:
    void newReport()
    {
        test::FormCompany c;
        QCOMPARE(c.fieldKeys(QStringLiteral("report:new")),
                 (QStringList{"name", "group1", "group2", "group3", "m_debit", "m_credit", "m_balance", "m_count",
                              "accounts", "counters", "partner", "doctype", "text"}));
        QCOMPARE(c.forms.form(QStringLiteral("report:new")).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Нова справка"));
        // Credit is already ticked on a new report. The save further down relies on this preset
        // and does not set it itself.
        QCOMPARE(c.field(QStringLiteral("report:new"), QStringLiteral("m_credit")).value(QStringLiteral("value")).toBool(), true);
        QCOMPARE(c.field(QStringLiteral("report:new"), QStringLiteral("m_count")).value(QStringLiteral("label")).toString(),
                 QStringLiteral("Сума: брой статии"));
        // The first group list has no empty choice; the others start with "—".
        const QVariantList first = c.field(QStringLiteral("report:new"), QStringLiteral("group1")).value(QStringLiteral("options")).toList();
        QCOMPARE(first.first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("account"));
        const QVariantList second = c.field(QStringLiteral("report:new"), QStringLiteral("group2")).value(QStringLiteral("options")).toList();
        QCOMPARE(second.first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("\u2014"));

        // group1 empty and group2 set saves one grouping field; the answer opens the new report.
        const QVariantMap answer = c.submit(QStringLiteral("report:new"),
                                            c.filled(QStringLiteral("report:new"),
                                                     {{"name", "По месеци"}, {"group1", ""}, {"group2", "month"},
                                                      {"m_count", true}}));
        QVERIFY2(answer.value(QStringLiteral("ok")).toBool(), qPrintable(answer.value(QStringLiteral("error")).toString()));
        // The name is the one handle on the new row. A report that was not saved would give 0
        // here, and the comparison with the answer's "go" would fail.
        const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM report_templates WHERE name = 'По месеци'")).toLongLong();
        QCOMPARE(answer.value(QStringLiteral("go")).toString(), QStringLiteral("rep.q:%1").arg(id));
        const ReportSpec spec = *ReportBuilder(c.db(), QString()).load(id);
        QCOMPARE(spec.groups, QStringList{"month"});
        // The submit ticked the count alone; debit and credit come from the new form's presets,
        // which filled() keeps where no change is given.
        QCOMPARE(spec.measures, (QStringList{"debit", "credit", "count"}));

        // The stored report fills the form; without a measure the service refuses and the form stays.
        QCOMPARE(c.field(QStringLiteral("report:%1").arg(id), QStringLiteral("group1")).value(QStringLiteral("value")).toString(),
                 QStringLiteral("month"));
        // The difference was not among the saved measures, so unticking these three leaves none at
        // all.
        c.refused(QStringLiteral("report:%1").arg(id),
                  c.filled(QStringLiteral("report:%1").arg(id), {{"m_debit", false}, {"m_credit", false}, {"m_count", false}}),
                  QStringLiteral("Изберете поне една сума: дебит, кредит, разлика или брой."));

        // Deleting goes back to the list; a report that is gone offers only to close.
        QCOMPARE(c.forms.form(QStringLiteral("reportdel:%1").arg(id)).value(QStringLiteral("ok")).toString(), QStringLiteral("Изтрий"));
        const QVariantMap gone = c.submit(QStringLiteral("reportdel:%1").arg(id), {});
        QCOMPARE(gone.value(QStringLiteral("go")).toString(), QStringLiteral("rep.q"));
        // The same key is opened again after the deletion, so the form has to cope with an id that
        // no longer has a row.
        QVERIFY(c.forms.form(QStringLiteral("reportdel:%1").arg(id)).value(QStringLiteral("closeOnly")).toBool());
    }
};

QTEST_GUILESS_MAIN(TestAnalysisForms)
#include "tst_analysisforms.moc"
