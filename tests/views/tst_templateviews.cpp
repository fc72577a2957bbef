/*
 * Checks the two views over document templates, nom.t with all of them and sales.sub with the
 * sales subscriptions, and the action that turns due templates into drafts. Source documents are
 * posted through the document service, while templates are written straight into the table so that
 * a test can choose the last period. A template is due when its interval has passed by March 2026.
 * After a run the tests build the views again, because the last period, the chip and the button
 * labels all follow from what the run stored.
 */
#include "services/docfixture.h"
#include "viewfixture.h"

#include "services/templates.h"
#include "views/actions.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// Adds views and actions to the document books. The period is March 2026 and the source invoices
// are from February, so a monthly template without a stored month is due at once.
struct TemplateViewBooks : DocBooks {
    QDate period = QDate(2026, 3, 1);

    views::Context context(const QString &key) const
    {
        // Everything after the first colon becomes the parameter: delete:template:5 gives
        // template:5. A key without a colon, such as nom.t, gives an empty one. The fields of the
        // context are filled by position, so their order matters.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return views::Context{*db, User, {}, period, QDate(2026, 3, 15), colon < 0 ? QString() : key.mid(colon + 1),
                              {}, {}, false};
    }
    views::Table view(const QString &key) const
    {
        // A key without a builder gives an empty table, so the test fails on a comparison and not
        // on calling an empty builder.
        const views::Builder builder = views::builderFor(key);
        return builder ? builder(context(key)) : views::Table{};
    }
    QString run(const QString &key, bool *ok) const { return views::runAction(context(key), key, ok); }
    // A posted invoice of 10.02.2026: one line of 99,90 at 20 % = 99,90 + 19,98 VAT = 119,88.
    qint64 posted(const QString &type, const QString &basis, const QString &number = {})
    {
        // The quantity and the price carry six decimals: 1'000'000 is 1 and 99'900'000 is 99,90.
        DocumentInput in = invoice(bgWithVat, {goodsLine(QStringLiteral("Абонамент"), 1'000'000, 99'900'000)},
                                   QDate(2026, 2, 10));
        in.typeCode = type;
        in.basis = basis;
        in.number = number;
        const OpResult r = service(User).save(in, true);
        // QVERIFY returns without a value and so cannot be used in a function that returns an id.
        // The error is only printed here, and the test fails later on what it compares.
        if (!r.ok())
            qWarning("invoice: %s", qPrintable(r.error));
        return r.id;
    }
    // Defaults describe an active template that repeats every month without an end. The last
    // period is written as 2026-03 and the end as a full date; either may be left empty.
    qint64 stored(const QString &name, qint64 document, int day, bool monthly = true, const QString &last = {},
                  int interval = 1, const QString &end = {}, bool active = true)
    {
        return db
            ->exec(QStringLiteral("INSERT INTO doc_templates (name, document_id, monthly, day, last_period, active, "
                                  "interval_months, end_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {name, document, monthly ? 1 : 0, day, textOrNull(last), active ? 1 : 0, interval, textOrNull(end)})
            .lastInsertId()
            .toLongLong();
    }
};

// Appends an exclamation mark to warning chips, so that one string comparison covers both the text
// and the style.
QStringList chips(const views::Table &t)
{
    QStringList list;
    for (const views::Chip &c : t.chips)
        list << c.text + (c.warn ? QStringLiteral("!") : QString());
    return list;
}

} // namespace

class TestTemplateViews : public QObject {
    Q_OBJECT

private slots:
    void empty();
    void listsAndRuns();
    void runWithFailure();
    void deleteRow();
};

// Without templates both views show no rows, and the button of the subscriptions says there is
// nothing to issue. Running the action all the same is a success with its own message, not an
// error.
void TestTemplateViews::empty()
{
    QVERIFY(views::viewKeys().contains(QStringLiteral("nom.t")) && views::viewKeys().contains(QStringLiteral("sales.sub")));
    QCOMPARE(views::viewRight(QStringLiteral("sales.sub")), QStringLiteral("sales.view"));
    TemplateViewBooks b;
    const views::Table all = b.view(QStringLiteral("nom.t"));
    QCOMPARE(all.title, QStringLiteral("Шаблони и периодични операции"));
    QVERIFY(all.rows.isEmpty() && all.chips.isEmpty());
    QCOMPARE(all.emptyText, QStringLiteral("Няма шаблони. Изберете осчетоводен документ в журнала и „Запази като шаблон“."));
    QCOMPARE(buttons(all), QStringList{"Създай периодичните за месеца=templates:recurring"});

    const views::Table subs = b.view(QStringLiteral("sales.sub"));
    QCOMPARE(subs.title, QStringLiteral("Абонаменти"));
    QVERIFY(subs.rows.isEmpty());
    QCOMPARE(buttons(subs), (QStringList{"Всички шаблони=go:nom.t", "Няма за издаване за 03.2026=templates:recurring"}));

    bool ok = false;
    QCOMPARE(b.run(QStringLiteral("templates:recurring"), &ok),
             QStringLiteral("Всички периодични операции за месеца са създадени."));
    QVERIFY(ok);
}

// Both views over the same templates, before and after the month's run.
void TestTemplateViews::listsAndRuns()
{
    TemplateViewBooks b;
    const qint64 sale = b.posted(QStringLiteral("ФА"), QStringLiteral("Абонамент за 02.2026"));
    const qint64 purchase = b.posted(QStringLiteral("ФП"), QStringLiteral("Ток"), QStringLiteral("F-7"));
    // Stored without a month, a template reads its source's as its last.
    b.stored(QStringLiteral("Абонамент"), sale, 5);
    // December plus three months is March, so this one is due as well, and its end in June has not
    // been reached.
    b.stored(QStringLiteral("Поддръжка"), sale, 31, true, QStringLiteral("2025-12"), 3, QStringLiteral("2026-06-30"));
    // Together with the next two this covers the reasons for not being due: switched off, already
    // run for 03.2026, and used only on demand. That leaves two to create.
    b.stored(QStringLiteral("Спрян"), sale, 1, true, {}, 1, {}, false);
    b.stored(QStringLiteral("Ток"), purchase, 2, true, QStringLiteral("2026-03"));
    b.stored(QStringLiteral("Фактура при нужда"), sale, 1, false);

    views::Table all = b.view(QStringLiteral("nom.t"));
    QCOMPARE(rowsOf(all),
             (QList<QStringList>{
                 {"Абонамент", "ФА 1", "Алфа · Абонамент за 02.2026", "119,88", "всеки месец на 5-о число", "02.2026"},
                 {"Поддръжка", "ФА 1", "Алфа · Абонамент за 02.2026", "119,88", "всеки месец на 31-о число", "12.2025"},
                 {"Спрян (изключен)", "ФА 1", "Алфа · Абонамент за 02.2026", "119,88", "всеки месец на 1-о число", "02.2026"},
                 {"Ток", "ФП F-7", "Алфа · Ток", "119,88", "всеки месец на 2-о число", "03.2026"},
                 {"Фактура при нужда", "ФА 1", "Алфа · Абонамент за 02.2026", "119,88", "при нужда", "02.2026"}}));
    QCOMPARE(styles(all.rows.at(2)).first(), QStringLiteral("bold muted"));
    QCOMPARE(styles(all.rows.at(4)).at(4), QStringLiteral("muted"));
    QVERIFY(all.rows.first().rowKey.startsWith(QStringLiteral("template:")));
    // The switched-off template never counts.
    QCOMPARE(chips(all), QStringList{"2 периодични за 03.2026 не са създадени!"});
    QCOMPARE(buttons(all), QStringList{"Създай периодичните за месеца=templates:recurring!"});

    views::Table subs = b.view(QStringLiteral("sales.sub"));
    // Only repeating templates of sales documents are listed: the purchase and the on-demand
    // invoice are missing, while the switched-off one stays and is shown as stopped.
    QCOMPARE(rowsOf(subs), (QList<QStringList>{
                               {"Абонамент", "Алфа", "119,88", "месец", "5", "02.2026", "безсрочен", "активен"},
                               {"Поддръжка", "Алфа", "119,88", "3 месеца", "31", "12.2025", "30.06.2026", "активен"},
                               {"Спрян", "Алфа", "119,88", "месец", "1", "02.2026", "безсрочен", "спрян"}}));
    QCOMPARE(styles(subs.rows.at(2)).last(), QStringLiteral("muted"));
    QCOMPARE(subs.rows.first().docId, sale);
    QCOMPARE(buttons(subs), (QStringList{"Всички шаблони=go:nom.t", "Издай за 03.2026 (2)=templates:recurring!"}));

    bool ok = false;
    QCOMPARE(b.run(QStringLiteral("templates:recurring"), &ok),
             QStringLiteral("Създадени 2 чернови от периодични шаблони."));
    QVERIFY(ok);
    // The month inside the basis moves from 02.2026 to 03.2026, and each draft is dated by its
    // template's day, the 5th and the 31st.
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft' AND basis = "
                                    "'Абонамент за 03.2026' AND doc_date IN ('2026-03-05', '2026-03-31')")),
             2);
    all = b.view(QStringLiteral("nom.t"));
    QVERIFY(all.chips.isEmpty());
    // The run stored March as the last period of both, which is why the warning is gone and the
    // button has nothing left to issue.
    QCOMPARE(all.rows.at(0).cells.last().text, QStringLiteral("03.2026"));
    QCOMPARE(all.rows.at(1).cells.last().text, QStringLiteral("03.2026"));
    QCOMPARE(buttons(b.view(QStringLiteral("sales.sub"))).last(),
             QStringLiteral("Няма за издаване за 03.2026=templates:recurring"));
}

void TestTemplateViews::runWithFailure()
{
    TemplateViewBooks b;
    const qint64 sale = b.posted(QStringLiteral("ФА"), QStringLiteral("Абонамент"));
    // A reversing document may not be cloned, so a template made from it fails on each run.
    const qint64 storno = b.service(User).storno(sale, QDate(2026, 2, 20)).id;
    b.stored(QStringLiteral("А"), storno, 1);
    const QString refusal = QStringLiteral("„А“: Сторно документ или кредитно известие не може да бъде клониран.");
    bool ok = true;
    // With no draft created the message is the bare error and ok is false. It is set to true
    // beforehand, so the action must have changed it.
    QCOMPARE(b.run(QStringLiteral("templates:recurring"), &ok), refusal);
    QVERIFY(!ok);
    b.stored(QStringLiteral("Б"), sale, 1);
    // One failure does not stop the others. The first template is still due and is refused again,
    // the second gives a draft, and the run counts as a success with the error added to its
    // message.
    QCOMPARE(b.run(QStringLiteral("templates:recurring"), &ok),
             QStringLiteral("Създадена 1 чернова от периодични шаблони. Грешка: ") + refusal);
    QVERIFY(ok);
}

void TestTemplateViews::deleteRow()
{
    TemplateViewBooks b;
    const qint64 sale = b.posted(QStringLiteral("ФА"), QStringLiteral("Абонамент"));
    const qint64 id = b.stored(QStringLiteral("Абонамент"), sale, 1);
    bool ok = false;
    QCOMPARE(b.run(QStringLiteral("delete:template:%1").arg(id), &ok), QStringLiteral("Записът е изтрит."));
    QVERIFY(ok);
    QVERIFY(b.view(QStringLiteral("nom.t")).rows.isEmpty());
    // Deleting the same id again is refused with a message of its own, so a stale row does not
    // report success.
    QCOMPARE(b.run(QStringLiteral("delete:template:%1").arg(id), &ok), QStringLiteral("Шаблонът не съществува."));
    QVERIFY(!ok);
}

QTEST_MAIN(TestTemplateViews)
#include "tst_templateviews.moc"
