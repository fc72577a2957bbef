/*
 * Builds the tables for the keys rep.ad, nom.dr, file.nt and file.tk and checks their texts,
 * styles, buttons and access rights. Test functions have their own local Company, fill it through
 * SQL or a service and ask view() for a Table. Where a test runs an action, it passes the action
 * key to runAction and then calls view() again, because a Table already fetched does not follow
 * later changes. The expected dates rest on the fixture's today, which works out as 15 March 2026.
 */
#include "viewfixture.h"

#include "core/document.h"
#include "services/assistant.h"
#include "views/actions.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// docRules() puts the codes 602 and 611 in its rules, so change them in both places. user is
// inherited, so it is assigned in the constructor body, not in an initializer list.
struct Company : ViewCompany {
    Company()
    {
        user = QStringLiteral("Иван Петров");
        for (const char *code : {"602", "611"})
            db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, 'Разходи', 'expense')"),
                     {QString::fromLatin1(code)});
    }

    qint64 partner(const QString &name) const
    {
        return db->exec(QStringLiteral("INSERT INTO partners (name) VALUES (?)"), {name}).lastInsertId().toLongLong();
    }
    // Writes the row directly, with no service in between, and returns its id. The amount is in
    // cents and VAT is fixed at 0, so 2000 shows as 20,00 in the anomaly row.
    qint64 purchase(qint64 partner, const QString &number, const QDate &date, qint64 cents) const
    {
        return db
            ->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date, partner_id, vat_base_cents, "
                                  "vat_amount_cents) VALUES ('ФП', 'buy', ?, ?, ?, ?, 0)"),
                   {number, isoDate(date), partner, cents})
            .lastInsertId()
            .toLongLong();
    }
    QString run(const QString &key, bool *ok) const { return views::runAction(context(QString()), key, ok); }
};

} // namespace

class TestAssistantViews : public QObject {
    Q_OBJECT

private slots:
    void anomalies()
    {
        Company c;
        const qint64 p = c.partner(QStringLiteral("Доставчик"));
        // The numbers differ only in leading zeros and count as the same number for this partner.
        // Three documents make three pairs, 7 with 07, 7 with 007 and 07 with 007, hence three
        // rows and the chip "3 дубликата".
        const qint64 a = c.purchase(p, QStringLiteral("7"), QDate(2026, 1, 10), 1000);
        const qint64 b = c.purchase(p, QStringLiteral("07"), QDate(2026, 2, 10), 2000);
        c.purchase(p, QStringLiteral("007"), QDate(2026, 3, 10), 3000);
        // In month mode the view covers the year up to the end of the current month.
        views::Table t = c.view(QStringLiteral("rep.ad"));
        QCOMPARE(t.title, QStringLiteral("Аномалии и дубликати"));
        QCOMPARE(t.subtitle, QStringLiteral("01.01.2026 – 31.03.2026 · документи, които си струва да погледнете"));
        QCOMPARE(t.rows.size(), 3);
        QCOMPARE(texts(t.rows.at(0)), (QStringList{"Дубликат", "ФП 07", "10.02.2026", "20,00",
                                                   "Доставчик: същият номер вече е въведен с дата 10.01.2026"}));
        QCOMPARE(styles(t.rows.at(0)), (QStringList{"danger bold", "mono", "", "right", "muted"}));
        // docId points to the later document of the pair, while the action key names both, the
        // earlier id first. Acknowledging it hides this pair and leaves the two that involve 007.
        QCOMPARE(t.rows.at(0).docId, b);
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("anomaly:ack:duplicate:%1-%2").arg(a).arg(b));
        QCOMPARE(t.chips.size(), 1);
        QCOMPARE(t.chips.first().text, QStringLiteral("3 дубликата"));
        QVERIFY(t.buttons.isEmpty());

        bool ok = false;
        QCOMPARE(c.run(t.rows.at(0).actionKey, &ok), QStringLiteral("Отбелязана като прегледана."));
        QVERIFY(ok);
        t = c.view(QStringLiteral("rep.ad"));
        QCOMPARE(t.rows.size(), 2);
        // The acknowledgement is kept in the company's data: a newly built table leaves the pair
        // out and counts it on the reset button.
        QCOMPARE(buttons(t), QStringList{"Покажи прегледаните (1)=anomaly:reset"});
        QCOMPARE(c.run(QStringLiteral("anomaly:reset"), &ok), QStringLiteral("Прегледаните аномалии се показват отново."));
        QCOMPARE(c.view(QStringLiteral("rep.ad")).rows.size(), 3);

        // A range in April has nothing.
        c.from = QDate(2026, 4, 1);
        c.to = QDate(2026, 4, 30);
        t = c.view(QStringLiteral("rep.ad"));
        QVERIFY(t.rows.isEmpty());
        QVERIFY(t.chips.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма документи, които да изглеждат необичайно."));
    }

    void docRules()
    {
        Company c;
        views::Table t = c.view(QStringLiteral("nom.dr"));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(buttons(t), (QStringList{"Правила за банка=go:nom.r", "Ново правило=form:docrule:new!"}));
        const qint64 p = c.partner(QStringLiteral("Наемодател"));
        DocRule r;
        r.partnerId = p;
        r.basisText = QStringLiteral("наем");
        r.account = QStringLiteral("611");
        // The expected cell for this raw value is "9 %", so one percent is 1'000'000 units:
        // 9'000'000 / 1'000'000 = 9.
        r.vatRate = Decimal{9'000'000};
        r.note = QStringLiteral("офис");
        r.active = false;
        const qint64 id = DocRuleService(*c.db, c.user).save(r).id;
        // r is reused, so basisText and note carry over into the second rule. Partner 0 and an
        // unset rate drop the partner from the first cell and leave the rate cell empty.
        r.partnerId = 0;
        r.vatRate.reset();
        r.active = true;
        r.account = QStringLiteral("602");
        r.docKind = QStringLiteral("sell");
        DocRuleService(*c.db, c.user).save(r);
        t = c.view(QStringLiteral("nom.dr"));
        QCOMPARE(rowsOf(t), (QList<QStringList>{
                                {"Покупка · Наемодател · основанието съдържа „наем“", "611", "9 %", "офис", "Изключено"},
                                {"Продажба · основанието съдържа „наем“", "602", "", "офис", "Активно"}}));
        QCOMPARE(styles(t.rows.at(0)), (QStringList{"bold", "mono green", "right", "muted", "muted"}));
        QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("docrule:%1").arg(id));
        QCOMPARE(t.rows.at(0).confirm.title, QStringLiteral("Изтриване на правилото"));
        bool ok = false;
        QCOMPARE(c.run(t.rows.at(0).actionKey, &ok), QStringLiteral("Правилото е изтрито."));
        QCOMPARE(c.view(QStringLiteral("nom.dr")).rows.size(), 1);
    }

    void notices()
    {
        Company c;
        // The environment belongs to the whole process, not to this Company. It is set before the
        // first view is built and unset at the end, so that the tests after this one run without
        // it.
        qputenv("TUVEL_DISK_ENCRYPTION", "on");
        views::Table t = c.view(QStringLiteral("file.nt"));
        QCOMPARE(t.title, QStringLiteral("Известия и напомняния"));
        QCOMPARE(buttons(t), (QStringList{"Планирани задачи=go:file.tk", "Напомняне=form:reminder:new!"}));
        const NotificationService n(*c.db, c.user);
        // Ten days ahead, 25.03.2026, is still in the main list and can be marked done. Eleven
        // days ahead falls under the section for later, where the row offers delete instead.
        const qint64 due = n.addReminder(c.today.addDays(10), QStringLiteral("Наем")).id;
        const qint64 later = n.addReminder(c.today.addDays(11), QStringLiteral("Застраховка")).id;
        const qint64 late = n.addReminder(c.today.addDays(-1), QStringLiteral("Писмо")).id;
        t = c.view(QStringLiteral("file.nt"));
        QStringList seen;
        // The tax deadlines of the days ahead are among them; the reminders are looked at here.
        for (const views::Row &r : t.rows) {
            // A section row has no action key, so its line ends in a bare '>'. That keeps its
            // position among the reminders visible in the comparison.
            if (r.actionKey.startsWith(QLatin1String("reminder:")) || r.kind == QLatin1String("section"))
                seen << texts(r).join(QLatin1Char('|')) + QLatin1Char('>') + r.actionKey;
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("Писмо|срокът е минал|14.03.2026>reminder:done:%1").arg(late),
                                    QStringLiteral("Наем|напомняне|25.03.2026>reminder:done:%1").arg(due),
                                    QStringLiteral("Напомняния за по-късно>"),
                                    QStringLiteral("Застраховка|напомняне|26.03.2026>reminder:delete:%1").arg(later)}));
        QCOMPARE(t.rows.at(0).cells.at(2).style, QStringLiteral("danger"));
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("reminder:done:%1").arg(late));
        bool ok = false;
        QCOMPARE(c.run(QStringLiteral("reminder:done:%1").arg(late), &ok), QStringLiteral("Напомнянето е отбелязано."));
        QCOMPARE(c.run(QStringLiteral("reminder:delete:%1").arg(later), &ok), QStringLiteral("Напомнянето е отбелязано."));
        // A reminder that is not there (any more) is not marked.
        for (const QString &key : {QStringLiteral("reminder:done:%1").arg(later), QStringLiteral("reminder:delete:999")}) {
            // The first key names the reminder deleted just above, the second an id this test
            // never created.
            QCOMPARE(c.run(key, &ok), QStringLiteral("Няма такова напомняне."));
            QVERIFY(!ok);
        }
        seen.clear();
        for (const views::Row &r : c.view(QStringLiteral("file.nt")).rows)
            seen << r.actionKey;
        QVERIFY(seen.contains(QStringLiteral("reminder:done:%1").arg(due)));
        QVERIFY(!seen.contains(QStringLiteral("reminder:done:%1").arg(late)));
        QVERIFY(!seen.contains(QStringLiteral("reminder:delete:%1").arg(later)));
        qunsetenv("TUVEL_DISK_ENCRYPTION");
    }

    void tasks()
    {
        Company c;
        // Interval 0 produces the text "само при затваряне и ръчно" below. The upsert works
        // whether or not the setting already has a row.
        c.db->exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('backup_interval_hours', '0') ON CONFLICT "
                                  "(key) DO UPDATE SET value = excluded.value"));
        TaskService(*c.db, c.user).markRun(QStringLiteral("monthly"), QDateTime(QDate(2026, 3, 1), QTime(9, 5)), false,
                                           QStringLiteral("няма месец"));
        // A cleared last_ok without a recorded run must not look like a failure: rates still reads
        // "още не е изпълнявана" in muted style. The monthly task has a run time and a message, so
        // its cell is in danger style.
        c.db->exec(QStringLiteral("UPDATE tasks SET last_ok = 0 WHERE key = 'rates'"));
        const views::Table t = c.view(QStringLiteral("file.tk"));
        QCOMPARE(buttons(t), QStringList{"Папка за извлечения=form:stmtfolder:0"});
        QCOMPARE(rowsOf(t), (QList<QStringList>{
                                {"Курсове на ЕЦБ", "всеки ден в 17 ч.", "още не е изпълнявана", "Изключена"},
                                {"Банкови извлечения от папка · няма папка", "всеки ден в 9 ч.", "още не е изпълнявана",
                                 "Изключена"},
                                {"Месечни процедури като чернови", "на 1-о число в 9 ч.", "01.03.2026 09:05 · няма месец",
                                 "Изключена"},
                                {"Архив на фирмения файл", "само при затваряне и ръчно", "", "Изключено"},
                                {"Справки по имейл", "няма графици", "", "Изключено"},
                                {"Входящи документи от папка", "няма наблюдавана папка", "", "Изключено"}}));
        QCOMPARE(t.rows.at(0).cells.at(2).style, QStringLiteral("muted"));
        QCOMPARE(t.rows.at(2).cells.at(2).style, QStringLiteral("danger"));
        QCOMPARE(t.rows.at(0).actionKey, QStringLiteral("ui:runTask:rates"));
        QCOMPARE(t.rows.at(0).rowKey, QStringLiteral("task:rates"));
        QCOMPARE(t.rows.at(3).kind, QStringLiteral("section"));
    }

    void fileRights()
    {
        Company c;
        c.user = c.userWith({QStringLiteral("rep.view")});
        QCOMPARE(views::viewRight(QStringLiteral("file.nt")), QStringLiteral("admin.view"));
        QCOMPARE(views::viewRight(QStringLiteral("file.tk")), QStringLiteral("admin.view"));
        // With rep.view alone the guarded file.tk comes back without rows, while rep.ad still
        // returns its real title. The second check shows that the guard does not simply block this
        // user everywhere.
        QCOMPARE(c.guarded(QStringLiteral("file.tk")).rows.size(), 0);
        QVERIFY(c.guarded(QStringLiteral("rep.ad")).title == QStringLiteral("Аномалии и дубликати"));
    }
};

QTEST_GUILESS_MAIN(TestAssistantViews)
#include "tst_assistantviews.moc"
