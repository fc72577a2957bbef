// The attachments view of the reports tab: its four lists, its rows and its buttons.

#include "views/viewfixture.h"

#include "services/attachments.h"
#include "views/actions.h"
#include "views/attachmentviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// A company with one purchase document to link files to and one category that keeps files for one
// year. The number is stored as 0000042 but the views show "ФП 42", without the leading zeros.
struct Files : ViewCompany {
    qint64 doc = 0;

    Files()
    {
        doc = db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, number, doc_date) "
                                      "VALUES ('ФП', 'buy', '0000042', '2025-03-10')"))
                  .lastInsertId()
                  .toLongLong();
        db->exec(QStringLiteral("INSERT INTO retention_categories (code, name, years) VALUES ('acc', 'Счетоводни', 1)"));
    }
    // Stores a file through the service and returns its id. Without entity and id the file is
    // linked to nothing and counts as incoming; replaces is the id of the version it follows, 0
    // for none. A failed add ends the program through qFatal, since QVERIFY returns no value and
    // cannot be used in a function that must return one. added_at is overwritten so that the date
    // column reads 02.03.2026 whatever day the test runs.
    qint64 add(const QString &name, const QByteArray &bytes, const QString &entity = {}, qint64 id = 0,
               qint64 replaces = 0) const
    {
        const OpResult r = AttachmentService(*db, QStringLiteral("Мария")).add(name, bytes, entity, id, replaces, {});
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        db->exec(QStringLiteral("UPDATE attachments SET added_at = '2026-03-02T09:15:00' WHERE id = ?"), {r.id});
        return r.id;
    }
};

} // namespace

class TestAttachmentViews : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and takes a slot's rows from the one with the same
    // name plus _data. A new test has to be declared here to be run.
    void modes_data();
    void modes();
    void filesOfADocument();
    void keepingState_data();
    void keepingState();
    void history();
    void sizes_data();
    void sizes();
    void retention();
};

void TestAttachmentViews::modes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("rows");
    const QStringList all{"Срокове=go:rep.ret", "Папка=form:watch", "Входящи (1)=go:rep.att:inbox",
                          "Добави файл=ui:attach:inbox!"};
    QTest::newRow("all") << "rep.att" << "Прикачени файлове" << all << QStringList{"вход.txt", "фактура.xml"};
    // A key whose entity part cannot be used falls back to the full list, with the same title and
    // buttons, rather than to an empty table or an error.
    QTest::newRow("id not above 0") << "rep.att:document:0" << "Прикачени файлове" << all
                                    << QStringList{"вход.txt", "фактура.xml"};
    QTest::newRow("not an entity kind") << "rep.att:invoice:5" << "Прикачени файлове" << all
                                        << QStringList{"вход.txt", "фактура.xml"};
    QTest::newRow("inbox, id ignored")
        << "rep.att:inbox:5" << "Входящи файлове"
        << QStringList{"Срокове=go:rep.ret", "Папка=form:watch", "Всички файлове=go:rep.att",
                       "Добави файл=ui:attach:inbox!"}
        << QStringList{"вход.txt"};
}

void TestAttachmentViews::modes()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, rows);
    Files f;
    f.add(QStringLiteral("фактура.xml"), "<a/>", QStringLiteral("document"), f.doc);
    const qint64 loose = f.add(QStringLiteral("вход.txt"), "в");
    const views::Table t = f.view(key);
    QCOMPARE(t.title, title);
    // The fetched variable named buttons hides the helper function of that name, so the helper
    // needs its test:: prefix here.
    QCOMPARE(test::buttons(t), buttons);
    QStringList names;
    for (const QStringList &r : rowsOf(t))
        names << r.value(1);
    // Sorting makes the comparison independent of the order of the rows in the view, so the lists
    // in modes_data() must be in sorted order too.
    names.sort();
    QCOMPARE(names, rows);
    // A file without links is "входящи" in the warning style; in the inbox its button links it.
    for (const views::Row &r : t.rows) {
        if (r.rowKey != QStringLiteral("att:%1").arg(loose))
            continue;
        QCOMPARE(r.cells[2].text, QStringLiteral("входящи"));
        QCOMPARE(r.cells[2].style, QStringLiteral("warn"));
        QCOMPARE(r.actionKey, title == QStringLiteral("Входящи файлове") ? QStringLiteral("form:attlink:%1").arg(loose)
                                                                        : QStringLiteral("ui:openAttachment:%1").arg(loose));
    }
    f.filter = QStringLiteral("няма такава дума");
    QVERIFY(f.view(key).rows.isEmpty());
    // The inbox count ignores the search.
    QCOMPARE(test::buttons(f.view(key)), buttons);
}

void TestAttachmentViews::filesOfADocument()
{
    Files f;
    const QString key = QStringLiteral("rep.att:document:%1").arg(f.doc);
    views::Table t = f.view(key);
    // While the document has no files the subtitle stays general; the document's number joins it
    // once a file is attached, as checked below.
    QCOMPARE(t.subtitle, QStringLiteral("документ"));
    QCOMPARE(t.emptyText, QStringLiteral("Няма прикачени файлове. Добавете с „Прикачи файл“."));
    QCOMPARE(test::buttons(t), (QStringList{"Всички файлове=go:rep.att",
                                            QStringLiteral("Прикачи файл=ui:attach:document:%1!").arg(f.doc)}));
    // 1536 bytes are 1.5 KB, which the size column rounds to "2 KB". The second file has no link
    // and must stay out of this document's list.
    const qint64 id = f.add(QStringLiteral("фактура.xml"), QByteArray(1536, 'x'), QStringLiteral("document"), f.doc);
    f.add(QStringLiteral("друго.txt"), "d");
    t = f.view(key);
    QCOMPARE(t.subtitle, QStringLiteral("документ ФП 42"));
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"02.03.2026", "фактура.xml", "ФП 42", "", "2 KB", "без срок"}}));
    QCOMPARE(styles(t.rows[0]), (QStringList{"mono", "bold", "", "muted", "right", "muted"}));
    QCOMPARE(t.rows[0].action, QStringLiteral("Отвори"));
    QCOMPARE(t.rows[0].actionKey, QStringLiteral("ui:openAttachment:%1").arg(id));
}

void TestAttachmentViews::keepingState_data()
{
    QTest::addColumn<QString>("keepFrom");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    // Today is 15 March 2026; the category keeps files one year.
    QTest::newRow("ends today") << "2025-03-15" << "Счетоводни · до 15.03.2026" << "";
    // The last day still belongs to the period. One year from 2025-03-15 ends on 15.03.2026, which
    // is today and gets no warning; a start one day earlier ends on 14.03.2026 and does.
    QTest::newRow("ended yesterday") << "2025-03-14" << "Счетоводни · до 14.03.2026" << "warn";
}

void TestAttachmentViews::keepingState()
{
    QFETCH(QString, keepFrom);
    QFETCH(QString, text);
    QFETCH(QString, style);
    Files f;
    // Linked to nothing: only its own day counts.
    const qint64 id = f.add(QStringLiteral("a.txt"), "a");
    f.db->exec(QStringLiteral("UPDATE attachments SET category = 'acc', keep_from = ? WHERE id = ?"), {keepFrom, id});
    const views::Row r = f.view(QStringLiteral("rep.att")).rows.value(0);
    QCOMPARE(r.cells[5].text, text);
    QCOMPARE(r.cells[5].style, style);
}

void TestAttachmentViews::history()
{
    Files f;
    // An unknown id gives a titled table with no subtitle and no button for a new version, not a
    // failure.
    QCOMPARE(f.view(QStringLiteral("rep.att:hist:99")).title, QStringLiteral("Версии на файл"));
    QCOMPARE(f.view(QStringLiteral("rep.att:hist:99")).subtitle, QString());
    QCOMPARE(test::buttons(f.view(QStringLiteral("rep.att:hist:99"))), QStringList{"Всички файлове=go:rep.att"});
    const qint64 v1 = f.add(QStringLiteral("договор.txt"), "1", QStringLiteral("document"), f.doc);
    // The link to v1 is made through replaces alone, with no entity given. Asking for the history
    // by v1's id must still show both versions, and the button for a new version must point to v2,
    // the newest.
    const qint64 v2 = f.add(QStringLiteral("договор.txt"), "2", {}, 0, v1);
    views::Table t = f.view(QStringLiteral("rep.att:hist:%1").arg(v1));
    QCOMPARE(t.subtitle, QStringLiteral("„договор.txt“ · най-новата е първа"));
    // value() gives an empty default for a missing row or cell, so a short table fails the
    // comparison instead of stopping the program on a bad index.
    QCOMPARE(rowsOf(t).value(0).value(1), QStringLiteral("договор.txt · версия 2"));
    QCOMPARE(rowsOf(t).value(1).value(1), QStringLiteral("договор.txt"));
    QCOMPARE(test::buttons(t).last(), QStringLiteral("Нова версия=ui:attachVersion:%1!").arg(v2));
    // A destroyed newest version has no new version and no "Отвори"; its name is muted.
    f.db->exec(QStringLiteral("UPDATE attachments SET destroyed_at = '2026-03-10T12:00:00' WHERE id = ?"), {v2});
    t = f.view(QStringLiteral("rep.att:hist:%1").arg(v2));
    QCOMPARE(test::buttons(t), QStringList{"Всички файлове=go:rep.att"});
    QCOMPARE(texts(t.rows[0]).value(5), QStringLiteral("унищожен на 10.03.2026"));
    QCOMPARE(t.rows[0].cells.size(), 7);
    QCOMPARE(t.rows[0].cells[1].style, QStringLiteral("muted"));
    QVERIFY(t.rows[0].action.isEmpty());
}

void TestAttachmentViews::sizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << qint64(1) << "1 байт";
    QTest::newRow("674") << qint64(674) << "674 байта";
    QTest::newRow("1023") << qint64(1023) << "1023 байта";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    QTest::newRow("1535") << qint64(1535) << "1 KB";
    // Kilobytes are rounded to whole numbers: 1535 / 1024 is just under 1.5 and gives 1, while
    // 1536 / 1024 is exactly 1.5 and gives 2.
    QTest::newRow("1536") << qint64(1536) << "2 KB";
    // The unit follows from the byte count before rounding. One byte short of a megabyte is still
    // in KB, even though it rounds up to 1024.
    QTest::newRow("1048575") << qint64(1'048'575) << "1024 KB";
    QTest::newRow("1048576") << qint64(1'048'576) << "1,0 MB";
    QTest::newRow("1572864") << qint64(1'572'864) << "1,5 MB";
    // Megabytes are cut to one decimal, not rounded: 2097151 bytes are about 1.999999 MB and show
    // as 1,9.
    QTest::newRow("2097151") << qint64(2'097'151) << "1,9 MB";
    QTest::newRow("50 MB") << qint64(52'428'800) << "50,0 MB";
}

void TestAttachmentViews::sizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(views::fileSize(bytes), text);
}

// The keeping periods, then the files whose period has ended, each with its button; today is 15 March 2026.
void TestAttachmentViews::retention()
{
    Files f;
    f.user = QStringLiteral("Мария");
    // Removes the category added by the constructor, so that the notice for an empty list of
    // periods appears.
    f.db->exec(QStringLiteral("DELETE FROM retention_categories"));
    views::Table t = f.view(QStringLiteral("rep.ret"));
    QCOMPARE(t.title, QStringLiteral("Срокове за съхранение"));
    QCOMPARE(test::buttons(t), (QStringList{"Прикачени файлове=go:rep.att", "Нов срок=form:retention:new!"}));
    // Walks all rows, section rows included, because the notices and the count of ended files are
    // part of what is compared.
    const auto all = [](const views::Table &table) {
        QList<QStringList> list;
        for (const views::Row &r : table.rows)
            list << texts(r);
        return list;
    };
    QCOMPARE(all(t), (QList<QStringList>{
                            {"", "Няма въведени срокове. Програмата не носи вградени срокове; добавете ги с „Нов срок“.",
                             "", "", ""},
                            {"", "Файлове с изтекъл срок: 0", "", "", ""}}));

    f.db->exec(QStringLiteral("INSERT INTO retention_categories (code, name, years, basis, sort) VALUES "
                              "('ПД', 'Първични документи', 10, 'чл. 12 ЗСч', 10), ('acc', 'Счетоводни', 1, '', 20)"));
    // A document of 2024, whose year ends before the files' own days.
    f.db->exec(QStringLiteral("UPDATE documents SET doc_date = '2024-03-02' WHERE id = ?"), {f.doc});
    const qint64 ended = f.add(QStringLiteral("стар.pdf"), "a");
    const qint64 today = f.add(QStringLiteral("днес.pdf"), "b", QStringLiteral("document"), f.doc);
    const qint64 linked = f.add(QStringLiteral("фактура.pdf"), "c", QStringLiteral("document"), f.doc);
    f.add(QStringLiteral("без срок.pdf"), "d");
    // Both periods ended on 14.03.2026, one day before today. The linked document's year plus one
    // ends earlier, on 31.12.2025, so the expected date comes from keep_from. The file that ends
    // today and the one without a category stay out, which leaves a count of 2.
    f.db->exec(QStringLiteral("UPDATE attachments SET category = 'acc', keep_from = '2025-03-14' WHERE id IN (?, ?)"),
               {ended, linked});
    f.db->exec(QStringLiteral("UPDATE attachments SET category = 'acc', keep_from = '2025-03-15' WHERE id = ?"), {today});
    t = f.view(QStringLiteral("rep.ret"));
    QCOMPARE(all(t), (QList<QStringList>{{"ПД", "Първични документи", "чл. 12 ЗСч", "10 години", ""},
                                            {"acc", "Счетоводни", "", "1 година", ""},
                                            {"", "Файлове с изтекъл срок: 2", "", "", ""},
                                            {"acc", "фактура.pdf", "ФП 42", "изтече на 14.03.2026"},
                                            {"acc", "стар.pdf", "", "изтече на 14.03.2026"}}));
    QCOMPARE(t.rows[0].rowKey, QStringLiteral("retention:ПД"));
    QCOMPARE(t.rows[2].kind, QStringLiteral("section"));
    // row refers into t, so t must not be assigned again while row is in use; the later checks
    // call f.view() directly.
    const views::Row &row = t.rows[4];
    QCOMPARE(styles(row), (QStringList{"mono", "bold", "muted", "warn"}));
    QCOMPARE(row.action, QStringLiteral("Унищожи"));
    QCOMPARE(row.actionKey, QStringLiteral("att:destroy:%1").arg(ended));
    QCOMPARE(row.confirm.title, QStringLiteral("Унищожаване на файл"));
    QCOMPARE(row.confirm.text, QStringLiteral("Съдържанието на „стар.pdf“ ще бъде изтрито окончателно. Записът за "
                                              "файла остава в одитната следа."));

    bool ok = false;
    QCOMPARE(views::runAction(f.context(row.actionKey), row.actionKey, &ok), QStringLiteral("Файлът е унищожен. Записът за него остава."));
    QVERIFY(ok);
    QCOMPARE(f.view(QStringLiteral("rep.ret")).rows.size(), 4);
    // The file that ends today has no row and so no button in the view, but its key can still be
    // run. The action itself has to refuse until the last day has passed, and say which day that
    // is.
    QCOMPARE(views::runAction(f.context(QStringLiteral("x")), QStringLiteral("att:destroy:%1").arg(today), &ok),
             QStringLiteral("Срокът за съхранение на „днес.pdf“ изтича на 15.03.2026. Дотогава файлът не се "
                            "унищожава."));
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(TestAttachmentViews)
#include "tst_attachmentviews.moc"
