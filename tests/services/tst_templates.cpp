/*
 * Tests how document templates are saved, used by hand and run once a month, and how documents are
 * cloned, against real book data held in a database. Each test builds its own TemplateBooks, which
 * already holds one posted invoice, then adds templates through the service or straight into
 * doc_templates. It then calls save, use, remove, runRecurring or clone and checks the outcome
 * with SQL or by loading the document again. The field that ties the runs together is last_period,
 * the last month a template was made for as "yyyy-MM": it decides what is due, and a successful
 * run moves it on. Refused operations are checked by their exact Bulgarian text and by comparing
 * snapshots of the data, so a change of wording in the services has to be carried over here.
 */
#include "docfixture.h"

#include "services/projects.h"
#include "services/templates.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Acts in the tests wherever the auditor is not passed, so a refusal under this name comes from
// the data and not from a missing right.
const QString User = QStringLiteral("Иван Петров");

// The DocBooks base is built before the members, so the initialiser of rent can already post
// through its services and partners. The invoice therefore exists before the first line of a test
// runs, and as the first ФА of the books it is the "ФА 1" that later checks expect.
struct TemplateBooks : DocBooks {
    // A posted sales invoice of 10.03.2025: 2 × 50,00 at 20 % = 100,00 + 20,00 VAT.
    qint64 rent = postedInvoice(QStringLiteral("Наем за 03.2025"));

    // Quantity and price are in millionths: 2'000'000 is 2 pieces and 50'000'000 is 50,00. A
    // refusal is logged with qWarning because QVERIFY returns without a value and cannot stand in
    // a function that returns the id.
    qint64 postedInvoice(const QString &basis, const QDate &date = QDate(2025, 3, 10))
    {
        DocumentInput in = invoice(bgWithVat, {goodsLine(QStringLiteral("Наем"), 2'000'000, 50'000'000)}, date);
        in.typeCode = QStringLiteral("ФА");
        in.basis = basis;
        const OpResult r = service(User).save(in, true);
        if (!r.ok())
            qWarning("invoice: %s", qPrintable(r.error));
        return r.id;
    }
    // Builds a new service on the same database at each call, so nothing a service might remember
    // passes from one step of a test to the next. Pass the auditor here to test a missing right.
    TemplateService templates(const QString &user = User) const { return TemplateService(d(), user); }
    // A template written directly, with the schedule fields the service never writes itself.
    qint64 stored(const QString &name, qint64 document, int day, const QString &last = {}, int interval = 1,
                  const QString &end = {}, bool monthly = true, bool active = true)
    {
        // Goes past the checks of save, so a test can set up states that save refuses or fills in
        // itself: a template of a storno, or one with no month. An empty last or end goes through
        // textOrNull, and the service then reads it as no month made and no end date.
        return db
            ->exec(QStringLiteral("INSERT INTO doc_templates (name, document_id, monthly, day, last_period, active, "
                                  "interval_months, end_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {name, document, monthly ? 1 : 0, day, textOrNull(last), active ? 1 : 0, interval, textOrNull(end)})
            .lastInsertId()
            .toLongLong();
    }
    // Sets nothing but the name and the source; the other fields keep the defaults of DocTemplate.
    // Those defaults must pass the checks of save, as saveAndEdit stores such a template unchanged
    // and expects success.
    DocTemplate fresh(const QString &name, qint64 document) const
    {
        DocTemplate t;
        t.name = name;
        t.documentId = document;
        return t;
    }
    // A NULL column and an empty text both come back as an empty string, so a check with isEmpty()
    // cannot tell the two apart.
    QString text(const QString &sql, const QVariantList &values = {}) const { return db->scalar(sql, values).toString(); }
    // The journal lines of a document as "debit/credit cents".
    QStringList lines(qint64 document) const
    {
        // Ordering by line_no makes the comparison strict about order too: the rent gives "411/702
        // 10000" first and "411/4532 2000" second, so swapped lines would fail the test.
        QStringList list;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents FROM entries "
                                              "WHERE document_id = ? ORDER BY line_no"),
                               {document});
        while (q.next())
            list << QStringLiteral("%1/%2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return list;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once for each row of
// its _data partner. A new row starts with new books, so rows and tests can be added or moved
// without affecting each other.
class TestTemplates : public QObject {
    Q_OBJECT

private slots:
    void due_data();
    void due();
    void saveRefusals_data();
    void saveRefusals();
    void saveAndEdit();
    void removeAndMissing();
    void useMovesMonths_data();
    void useMovesMonths();
    void recurringRun_data();
    void recurringRun();
    void savedWithoutAMonth();
    void recurringFailureSkipsOne_data();
    void recurringFailureSkipsOne();
    void notCopied_data();
    void notCopied();
    void switchedOffDealNotCopied_data();
    void switchedOffDealNotCopied();
    void currencyCopyTakesItsDayRate_data();
    void currencyCopyTakesItsDayRate();
    void currencyNoteCopyTakesItsInvoiceRate_data();
    void currencyNoteCopyTakesItsInvoiceRate();
    void copyKeepsTheProject_data();
    void copyKeepsTheProject();
    void erasedPartnerNotInvoiced();
    void reversedPaymentCopiedAsAPattern_data();
    void reversedPaymentCopiedAsAPattern();
};

// The columns up to active describe the stored template, year and month the month asked about, and
// due the expected count of 0 or 1. A row with an empty last falls back on the month of the
// source, so its distance is counted from March 2025.
void TestTemplates::due_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("monthly");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("due");
    // A template saved without a month (by an older build) reads its source's, 10.03.2025, as made.
    QTest::newRow("no month, the source's") << 5 << "" << 1 << "" << true << true << 2025 << 3 << 0;
    QTest::newRow("no month, the month after") << 5 << "" << 1 << "" << true << true << 2025 << 4 << 1;
    QTest::newRow("not monthly") << 5 << "" << 1 << "" << false << true << 2025 << 4 << 0;
    QTest::newRow("switched off") << 5 << "" << 1 << "" << true << false << 2025 << 4 << 0;
    // A month is due when it lies at least one interval after the last one made. The same month
    // (distance 0) and an earlier one (distance −1) are not due, so asking about a past month
    // never makes a copy twice.
    QTest::newRow("month already made") << 5 << "2025-03" << 1 << "" << true << true << 2025 << 3 << 0;
    QTest::newRow("month before the last") << 5 << "2025-03" << 1 << "" << true << true << 2025 << 2 << 0;
    QTest::newRow("month after the last") << 5 << "2025-03" << 1 << "" << true << true << 2025 << 4 << 1;
    // With interval 3 and January made, February is 1 month on and March 2, both too early; April
    // is 3 months on and due.
    QTest::newRow("every 3, one month on") << 5 << "2025-01" << 3 << "" << true << true << 2025 << 2 << 0;
    QTest::newRow("every 3, two months on") << 5 << "2025-01" << 3 << "" << true << true << 2025 << 3 << 0;
    QTest::newRow("every 3, three months on") << 5 << "2025-01" << 3 << "" << true << true << 2025 << 4 << 1;
    // The distance has to count across the year end: from 2024-12 to 2025-02 it is 12 × (2025 −
    // 2024) + 2 − 12 = 2, which reaches the interval of 2, while January gives 1 and does not.
    QTest::newRow("every 2 over the new year") << 5 << "2024-12" << 2 << "" << true << true << 2025 << 1 << 0;
    QTest::newRow("every 2 into February") << 5 << "2024-12" << 2 << "" << true << true << 2025 << 2 << 1;
    QTest::newRow("every 3, no month, two on") << 5 << "" << 3 << "" << true << true << 2025 << 5 << 0;
    QTest::newRow("every 3, no month, three on") << 5 << "" << 3 << "" << true << true << 2025 << 6 << 1;
    // The end date is compared with the day the copy would carry, not with its month. Day 20 falls
    // after 15.03 and is not due although March has begun; day 15 equals the end and still counts.
    QTest::newRow("ended before the day") << 20 << "2024-12" << 1 << "2025-03-15" << true << true << 2025 << 3 << 0;
    QTest::newRow("ends on the day") << 15 << "2024-12" << 1 << "2025-03-15" << true << true << 2025 << 3 << 1;
    // The day is cut to the length of the month before it is compared with the end. Day 31 becomes
    // 28.02.2025, equal to the end, so it is due; in April it becomes 30.04, one day past the end
    // of 29.04, so it is not.
    QTest::newRow("day 31 ends on 28 February") << 31 << "2024-12" << 1 << "2025-02-28" << true << true << 2025 << 2
                                                << 1;
    QTest::newRow("day 31 ends on 29 April") << 31 << "2024-12" << 1 << "2025-04-29" << true << true << 2025 << 4 << 0;
    QTest::newRow("ended the month before") << 1 << "2024-12" << 1 << "2025-02-28" << true << true << 2025 << 3 << 0;
}

// Counting due templates: one template at a time, then three due ones together.
void TestTemplates::due()
{
    QFETCH(int, day);
    QFETCH(QString, last);
    QFETCH(int, interval);
    QFETCH(QString, end);
    QFETCH(bool, monthly);
    QFETCH(bool, active);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, due);
    TemplateBooks b;
    b.stored(QStringLiteral("Наем"), b.rent, day, last, interval, end, monthly, active);
    QCOMPARE(b.templates().pendingRecurring(year, month), due);
    // Both helpers were last made for December 2024, with interval 1 and no end date. The rows ask
    // about January to June 2025, so both are due in each of them and add exactly 2. A row for
    // December 2024 or earlier would break that sum.
    b.stored(QStringLiteral("Друг 1"), b.rent, 1, QStringLiteral("2024-12"));
    b.stored(QStringLiteral("Друг 2"), b.rent, 1, QStringLiteral("2024-12"));
    QCOMPARE(b.templates().pendingRecurring(year, month), due + 2);
}

void TestTemplates::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("source"); // "posted", "draft", "storno", "whole" (its credit note), "none"
    QTest::addColumn<bool>("auditor");
    QTest::addColumn<QString>("error");
    // The expected text stays empty here because it depends on the auditor's name; the test fills
    // it in from b.refusal() once the books exist.
    QTest::newRow("no right") << "Наем" << 1 << 1 << "posted" << true << "";
    QTest::newRow("blank name") << "   " << 1 << 1 << "posted" << false << "Въведете име на шаблона.";
    QTest::newRow("day 0") << "Наем" << 0 << 1 << "posted" << false << "Денят от месеца е от 1 до 31.";
    QTest::newRow("day 32") << "Наем" << 32 << 1 << "posted" << false << "Денят от месеца е от 1 до 31.";
    QTest::newRow("draft source") << "Наем" << 1 << 1 << "draft" << false << "Шаблонът се прави от осчетоводен документ.";
    QTest::newRow("no source") << "Наем" << 1 << 1 << "none" << false << "Шаблонът се прави от осчетоводен документ.";
    QTest::newRow("storno source") << "Наем" << 1 << 1 << "storno" << false << "Сторно документ не може да бъде шаблон.";
    QTest::newRow("whole credit note source")
        << "Наем" << 1 << 1 << "whole" << false
        << "Кредитното известие не може да бъде шаблон: то е към една фактура.";
    // The name is trimmed before it is compared: " Стар " collides with the stored „Стар“, and the
    // message shows the trimmed form.
    QTest::newRow("taken name") << " Стар " << 1 << 1 << "posted" << false << "Вече има шаблон „Стар“.";
    // 61 is the first value above the limit. The accepted 60 is covered by saveAndEdit, and so is
    // 0, which is stored as 1 and not refused.
    QTest::newRow("interval 61") << "Наем" << 1 << 61 << "posted" << false << "Интервалът е до 60 месеца.";
}

// Every refusal leaves the file as it was.
void TestTemplates::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, day);
    QFETCH(int, interval);
    QFETCH(QString, source);
    QFETCH(bool, auditor);
    QFETCH(QString, error);
    TemplateBooks b;
    // Takes the name that the "taken name" row asks for. It is also the one template that the
    // auditor's row expects to find after the refusal.
    b.stored(QStringLiteral("Стар"), b.rent, 1, {}, 1, {}, false);
    qint64 document = b.rent;
    if (source == QLatin1String("draft")) {
        DocumentInput in = invoice(b.bgPlain, {goodsLine(QStringLiteral("Наем"), 1'000'000, 10'000'000)});
        in.typeCode = QStringLiteral("ФА");
        document = b.service(User).save(in, false).id;
    } else if (source == QLatin1String("storno")) {
        document = b.service(User).storno(b.rent, QDate(2025, 3, 20)).id;
    } else if (source == QLatin1String("whole")) {
        document = b.service(User).creditNote(b.rent, QDate(2025, 3, 20), QStringLiteral("Грешен наем")).id;
    } else if (source == QLatin1String("none")) {
        // No document has this id, so the row tests a source that does not exist. It gets the same
        // message as a draft, because neither is a posted document.
        document = 999;
    }
    // Guards the setup: if the draft, the storno or the credit note could not be made, the test
    // stops here and does not go on to report a misleading refusal.
    QVERIFY(document > 0);
    const QString user = auditor ? b.auditor() : User;
    if (auditor)
        error = b.refusal(user, QStringLiteral("ops.enter"));
    DocTemplate t = b.fresh(name, document);
    t.day = day;
    t.intervalMonths = interval;
    // Taken after the source document has been made, so a difference found below can come only
    // from the refused save.
    const QString before = snapshot(b.d());
    const OpResult r = b.templates(user).save(t);
    QCOMPARE(r.error, error);
    QCOMPARE(r.id, 0);
    // A refused right is itself audited; nothing else is written.
    if (auditor)
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM doc_templates")), 1);
    else
        QCOMPARE(snapshot(b.d()), before);
}

void TestTemplates::saveAndEdit()
{
    TemplateBooks b;
    const TemplateService s = b.templates();
    // The spaces around the name are there on purpose: the audit text and the template read back
    // must both show „Наем“. The interval of 0 set below is likewise expected back as 1.
    DocTemplate t = b.fresh(QStringLiteral("  Наем  "), b.rent);
    t.monthly = true;
    t.day = 31;
    t.intervalMonths = 0;
    const OpResult made = s.save(t);
    QCOMPARE(made.error, QString());
    QCOMPARE(b.lastAction(), QStringLiteral("Създаден шаблон „Наем“ от ФА 1"));
    // A name that differs only in letter case is another name.
    QVERIFY(s.save(b.fresh(QStringLiteral("НАЕМ"), b.rent)).ok());

    // Reads the template back through the service, which adds facts of the source document to the
    // stored fields: reference, partner, basis, type and total. The total is in cents with VAT:
    // 100,00 + 20,00 = 12000.
    std::optional<DocTemplate> read = s.templ(made.id);
    QVERIFY(read);
    QCOMPARE(read->name, QStringLiteral("Наем"));
    QCOMPARE(read->intervalMonths, 1);
    QCOMPARE(read->reference, QStringLiteral("ФА 1"));
    QCOMPARE(read->partner, QStringLiteral("Алфа"));
    QCOMPARE(read->basis, QStringLiteral("Наем за 03.2025"));
    QCOMPARE(read->total, Money{12000});
    QCOMPARE(read->typeCode, QStringLiteral("ФА"));
    // The source of 10.03.2025 is March's copy: the first one made is April's.
    QVERIFY(!read->endDate.isValid() && read->active);
    QCOMPARE(read->lastPeriod, QStringLiteral("2025-03"));
    QCOMPARE(s.pendingRecurring(2025, 3), 0);
    QCOMPARE(s.pendingRecurring(2025, 4), 1);

    // An edit keeps the month the last recurring copy was made for.
    b.db->exec(QStringLiteral("UPDATE doc_templates SET last_period = '2025-06' WHERE id = ?"), {made.id});
    // Loads the template again after the direct UPDATE, because save is given the whole structure;
    // the copy read earlier still holds 2025-03. The checks that follow show that 2025-06 survives
    // the edit.
    read = s.templ(made.id);
    read->active = false;
    read->intervalMonths = 60;
    read->endDate = QDate(2025, 12, 31);
    QCOMPARE(s.save(*read).id, made.id);
    QCOMPARE(b.lastAction(), QStringLiteral("Променен шаблон „Наем“ от ФА 1"));
    read = s.templ(made.id);
    QCOMPARE(read->lastPeriod, QStringLiteral("2025-06"));
    QCOMPARE(read->endDate, QDate(2025, 12, 31));
    QCOMPARE(read->intervalMonths, 60);
    QVERIFY(!read->active);
    // The argument asks for active templates alone: „Наем“ has just been switched off, so one is
    // left with true and both appear with false. „НАЕМ“ comes first in the full list although it
    // was saved second.
    QCOMPARE(s.templates(true).size(), 1);
    QCOMPARE(s.templates(false).size(), 2);
    QCOMPARE(s.templates(false).first().name, QStringLiteral("НАЕМ"));

    // A template stored with no month made reads its source's month, and keeps it once changed.
    const qint64 bare = b.stored(QStringLiteral("Без месец"), b.rent, 5);
    // The column is still empty at this point, so 2025-03 is worked out from the source's date
    // while reading. Saving what was read then writes that month into the row, which the SQL check
    // confirms.
    read = s.templ(bare);
    QVERIFY(read);
    QCOMPARE(read->lastPeriod, QStringLiteral("2025-03"));
    QCOMPARE(s.save(*read).error, QString());
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {bare}),
             QStringLiteral("2025-03"));
    // Removes the extra row before the last check: the count returns to 2, and the name „Без
    // месец“ is free again, so the save below can fail on nothing but its unknown id.
    b.db->exec(QStringLiteral("DELETE FROM doc_templates WHERE id = ?"), {bare});

    // Changing a template that is not there adds none.
    read->id = 4711;
    QCOMPARE(s.save(*read).error, QStringLiteral("Шаблонът не съществува."));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM doc_templates")), 2);
}

void TestTemplates::removeAndMissing()
{
    TemplateBooks b;
    const qint64 id = b.stored(QStringLiteral("Наем"), b.rent, 1);
    const qint64 kept = b.stored(QStringLiteral("Абонамент"), b.rent, 1);
    // Removing a template gives a successful result with id 0, so a caller must look at ok() and
    // not at the id. The template's row goes, while the document it was made from stays posted.
    const OpResult r = b.templates().remove(id);
    QVERIFY(r.ok());
    QCOMPARE(r.id, 0);
    QCOMPARE(b.lastAction(), QStringLiteral("Изтрит шаблон „Наем“"));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM doc_templates WHERE id = ?"), {id}), 0);
    QCOMPARE(b.text(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {b.rent}), QStringLiteral("posted"));
    // A second removal and a use of the same id must both be refused without writing anything, the
    // audit log included as far as the snapshot covers it.
    const QString before = snapshot(b.d());
    QCOMPARE(b.templates().remove(id).error, QStringLiteral("Шаблонът не съществува."));
    QCOMPARE(b.templates().use(id, QDate(2025, 4, 1)).error, QStringLiteral("Шаблонът не съществува."));
    QCOMPARE(snapshot(b.d()), before);
    const QString auditor = b.auditor();
    // The auditor is tried after the snapshot has been compared, because a refused right is
    // recorded and would make the snapshots differ.
    QCOMPARE(b.templates(auditor).remove(kept).error, b.refusal(auditor, QStringLiteral("ops.enter")));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM doc_templates")), 1);
}

void TestTemplates::useMovesMonths_data()
{
    QTest::addColumn<QString>("source"); // the basis of the source of 10.03.2025
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("basis");
    // Holds three real months (03.2025, the month in 01.02.2025, 12.2024) among look-alikes that
    // must stay as they are: 13 is no month, 03.25 has a short year, and 103.2025 has a digit too
    // many in front.
    const QString source = QStringLiteral("Наем за 03.2025 от 01.02.2025; 13.2025, 03.25, 103.2025, 12.2024");
    // The shift is the distance from the source's date to the copy's, here March to May, so +2:
    // 03.2025 becomes 05.2025, 01.02.2025 becomes 01.04.2025 with its day kept, and 12.2024
    // crosses the year to 02.2025.
    QTest::newRow("two months on") << source << QDate(2025, 5, 5)
                                   << "Наем за 05.2025 от 01.04.2025; 13.2025, 03.25, 103.2025, 02.2025";
    // An earlier date shifts backwards. January is 2 months before March, so 01.02.2025 becomes
    // 01.12.2024 and 12.2024 becomes 10.2024.
    QTest::newRow("back over the year") << source << QDate(2025, 1, 15)
                                        << "Наем за 01.2025 от 01.12.2024; 13.2025, 03.25, 103.2025, 10.2024";
    QTest::newRow("same month") << source << QDate(2025, 3, 31) << source;
    // A year with its „г.“ glued on is a month all the same; one with more digits, or a letter before it, is none.
    QTest::newRow("year glued to г.") << "Наем за 01.2026г." << QDate(2025, 5, 5) << "Наем за 03.2026г.";
    // The shift comes from the document's date and not from the months in the text. The source is
    // still of March 2025, so May moves 01.2026 by 2 to 03.2026, and 11.2025 rolls over to
    // 01.2026. The brackets and the „м.“ in front do not hide a month.
    QTest::newRow("year then г.") << "Наем за м.01.2026 г., (11.2025)" << QDate(2025, 5, 5)
                                  << "Наем за м.03.2026 г., (01.2026)";
    QTest::newRow("a date, glued digits and letters") << "Наем 10.01.2026г., 01.20261, ф01.2026" << QDate(2025, 5, 5)
                                                      << "Наем 10.03.2026г., 01.20261, ф01.2026";
}

// The copy is a draft of the same money; only the months of its basis move.
void TestTemplates::useMovesMonths()
{
    QFETCH(QString, source);
    QFETCH(QDate, date);
    QFETCH(QString, basis);
    TemplateBooks b;
    // Posts a source of its own with the row's basis, on the default date of 10.03.2025 that the
    // expected shifts are counted from.
    const qint64 sourceId = b.postedInvoice(source);
    const qint64 id = b.stored(QStringLiteral("Наем"), sourceId, 1);
    const OpResult r = b.templates().use(id, date);
    QCOMPARE(r.error, QString());
    QVERIFY(r.id != sourceId && r.id > 0);
    QCOMPARE(b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {r.id}), basis);
    QCOMPARE(b.text(QStringLiteral("SELECT status || ' ' || doc_date FROM documents WHERE id = ?"), {r.id}),
             QStringLiteral("draft ") + isoDate(date));
    QCOMPARE(b.lines(r.id), (QStringList{"411/702 10000", "411/4532 2000"}));
    QCOMPARE(b.lastAction(), QStringLiteral("Чернова от шаблон „Наем“"));
    // A use by hand does not count as the month's recurring copy, so the column must stay empty.
    // It is read with SQL because the service would show the source's month in its place.
    QVERIFY(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {id}).isEmpty());
}

void TestTemplates::recurringRun_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("lastDay"); // the date of the day-31 template's draft
    // Day 31 is cut to the last day of the month: 30 in April, 28 in February 2026 and 29 in the
    // leap year 2028. The last row repeats the source's month one year later, which must count as
    // a new month.
    QTest::newRow("April") << 2025 << 4 << "2025-04-30";
    QTest::newRow("February") << 2026 << 2 << "2026-02-28";
    QTest::newRow("February of a leap year") << 2028 << 2 << "2028-02-29";
    QTest::newRow("March of the next year") << 2026 << 3 << "2026-03-31";
}

// A run makes each due draft once, on the template's day, for the money of its source; the month of the source
// (10.03.2025) is made by the source itself.
void TestTemplates::recurringRun()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, lastDay);
    TemplateBooks b;
    // Saves through the service and not with stored(), because the test relies on save writing
    // 2025-03 as the month already made. A refusal is logged, since the lambda returns an id and
    // cannot use QVERIFY.
    const auto monthly = [&](const char *name, int day, bool recurring) {
        DocTemplate t = b.fresh(QString::fromUtf8(name), b.rent);
        t.monthly = recurring;
        t.day = day;
        const OpResult r = b.templates().save(t);
        if (!r.ok())
            qWarning("template: %s", qPrintable(r.error));
        return r.id;
    };
    // The day 31 template is saved before the day 5 one, yet the run is expected to return the day
    // 5 draft first. The checks of made.at(0) and made.at(1) depend on that order.
    const qint64 end = monthly("Б наем", 31, true);
    const qint64 fifth = monthly("А наем", 5, true);
    // Not monthly, so it is neither counted nor copied. It is why two drafts are expected from
    // three templates.
    monthly("В при нужда", 5, false);
    const int sources = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    QCOMPARE(b.templates().pendingRecurring(2025, 3), 0);
    QVERIFY(b.templates().runRecurring(2025, 3).isEmpty());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), sources);
    QCOMPARE(b.templates().pendingRecurring(year, month), 2);

    QString error;
    // A run does not catch up on skipped months. February 2026 is eleven months after March 2025,
    // and still each monthly template gives one draft, dated in the month asked for.
    const QList<qint64> made = b.templates().runRecurring(year, month, &error);
    QCOMPARE(error, QString());
    QCOMPARE(made.size(), 2);
    // The month is padded to two digits, as in "2026-02", to match the form of last_period and the
    // start of doc_date.
    const QString key = QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
    QCOMPARE(b.text(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {made.at(0)}),
             key + QStringLiteral("-05"));
    QCOMPARE(b.text(QStringLiteral("SELECT doc_date FROM documents WHERE id = ?"), {made.at(1)}), lastDay);
    for (const qint64 id : made) {
        QCOMPARE(b.text(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {id}), QStringLiteral("draft"));
        QCOMPARE(b.lines(id), (QStringList{"411/702 10000", "411/4532 2000"}));
    }
    // After the run both templates carry the month that was run, not the one following their
    // previous month. This is what keeps the second run below from making the drafts again.
    for (const qint64 id : {end, fifth})
        QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {id}), key);

    // The month is made: a second run makes nothing and says nothing.
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));
    QCOMPARE(b.templates().pendingRecurring(year, month), 0);
    QVERIFY(b.templates().runRecurring(year, month, &error).isEmpty());
    QCOMPARE(error, QString());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents);
}

// Templates saved before templates kept their month (no month stored) read their source's month as made: ФА of
// 10.12.2026 „Наем за 12.2026“, monthly: December makes no second December, January makes January's; a quarterly one
// of 15.01.2026 makes nothing in February and April's copy in April.
void TestTemplates::savedWithoutAMonth()
{
    TemplateBooks b;
    const TemplateService s = b.templates();
    const auto saved = [&](const char *name, qint64 source, int day, int interval) {
        DocTemplate t = b.fresh(QString::fromUtf8(name), source);
        t.monthly = true;
        t.day = day;
        t.intervalMonths = interval;
        const OpResult r = s.save(t);
        if (!r.ok())
            qWarning("template: %s", qPrintable(r.error));
        // Save writes the source's month, so the column is cleared afterwards to get a template
        // with none. The service then has to work the month out from the source's date at each
        // call.
        b.db->exec(QStringLiteral("UPDATE doc_templates SET last_period = NULL WHERE id = ?"), {r.id});
        return r.id;
    };
    const qint64 monthly = saved("Наем", b.postedInvoice(QStringLiteral("Наем за 12.2026"), QDate(2026, 12, 10)), 10, 1);
    const qint64 quarterly =
        saved("Поддръжка", b.postedInvoice(QStringLiteral("Поддръжка 01.2026"), QDate(2026, 1, 15)), 15, 3);

    // In February the quarterly template is 1 month past its source of January, and in March 2,
    // both short of 3. The monthly one reads December 2026 as made, so these earlier months are
    // not due for it either.
    QCOMPARE(s.pendingRecurring(2026, 2), 0);
    QVERIFY(s.runRecurring(2026, 2).isEmpty());
    QCOMPARE(s.pendingRecurring(2026, 3), 0);
    // April is 3 months after January. The draft takes day 15 from the template, and its basis
    // moves by the same 3 months, from 01.2026 to 04.2026.
    QList<qint64> made = s.runRecurring(2026, 4);
    QCOMPARE(made.size(), 1);
    QCOMPARE(b.text(QStringLiteral("SELECT doc_date || ' ' || basis FROM documents WHERE id = ?"), {made.first()}),
             QStringLiteral("2026-04-15 Поддръжка 04.2026"));
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {quarterly}),
             QStringLiteral("2026-04"));

    // December makes the quarterly one's copy alone (eight months after April's).
    QCOMPARE(s.pendingRecurring(2026, 12), 1);
    made = s.runRecurring(2026, 12);
    QCOMPARE(made.size(), 1);
    QCOMPARE(b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {made.first()}),
             QStringLiteral("Поддръжка 12.2026"));
    // One draft again, but from the other template. The quarterly one was made in December and is
    // 1 month on, while the monthly one goes from its source's December to January across the year
    // end.
    made = s.runRecurring(2027, 1);
    QCOMPARE(made.size(), 1);
    QCOMPARE(b.text(QStringLiteral("SELECT doc_date || ' ' || basis FROM documents WHERE id = ?"), {made.first()}),
             QStringLiteral("2027-01-10 Наем за 01.2027"));
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {monthly}),
             QStringLiteral("2027-01"));
}

// A template stored from a document no longer copied (a storno; a credit note of lines, of 15.03 for −10,00 − 2,00
// VAT to the rent) keeps its month; the next one is still made and the error names the first.
void TestTemplates::recurringFailureSkipsOne_data()
{
    QTest::addColumn<QString>("source"); // "storno", "lines"
    QTest::addColumn<QString>("name");
    QTest::newRow("storno") << "storno" << "А сторно";
    QTest::newRow("credit note of lines") << "lines" << "А отстъпка";
}

void TestTemplates::recurringFailureSkipsOne()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    TemplateBooks b;
    const qint64 from = source == QLatin1String("storno")
                            ? b.service(User).storno(b.rent, QDate(2025, 3, 20)).id
                            : b.service(User)
                                  .creditNoteLines(b.rent, QDate(2025, 3, 15),
                                                   {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)},
                                                   QStringLiteral("отстъпка"))
                                  .id;
    QVERIFY(from > 0);
    const qint64 second = b.postedInvoice(QStringLiteral("Абонамент 03.2025"));
    // Written directly because save refuses both kinds of source. The broken template comes before
    // the good one by id, by name and by day, so a run that stopped at the first failure would
    // leave the good one unmade.
    const qint64 broken = b.stored(name, from, 1, QStringLiteral("2025-02"));
    const qint64 good = b.stored(QStringLiteral("Б абонамент"), second, 10, QStringLiteral("2025-02"));
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));

    // One text carries the failure of the run, with the template's name in front of the reason. An
    // error here does not mean that nothing was made: the returned list still holds the good
    // draft.
    QString error;
    const QList<qint64> made = b.templates().runRecurring(2025, 4, &error);
    QCOMPARE(made.size(), 1);
    QCOMPARE(error, QStringLiteral("„%1“: Сторно документ или кредитно известие не може да бъде клониран.").arg(name));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents + 1);
    QCOMPARE(b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {made.first()}),
             QStringLiteral("Абонамент 04.2025"));
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {broken}),
             QStringLiteral("2025-02"));
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {good}),
             QStringLiteral("2025-04"));
    // The failed template keeps 2025-02 and so still counts as due for April. It would be tried
    // again by the next run of that month.
    QCOMPARE(b.templates().pendingRecurring(2025, 4), 1);

    // Without an error text the failure is silent; a refused copy into a closed month leaves nothing.
    b.closeMonth(2025, 5);
    // In May both templates are due, the good one because it was made for April, but the month is
    // closed. The error pointer is left out, which the call allows. The good template must keep
    // 2025-04, or May would be lost once the month is opened again.
    QVERIFY(b.templates().runRecurring(2025, 5).isEmpty());
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents + 1);
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {good}),
             QStringLiteral("2025-04"));
}

// A document the program makes from another operation, or that takes back one, is neither cloned nor a template:
// its copy would post its tax or move again. A draft of the rent (100,00 + 20,00 VAT), marked posted, stands for each
// type.
void TestTemplates::notCopied_data()
{
    // An empty cloneError marks a type that may be copied and made a template. Filled texts come
    // in pairs because cloning and saving a template word the same refusal differently.
    QTest::addColumn<QString>("source"); // "lines": a credit note of 15.03 for −10,00 − 2,00; else the rent's new type
    QTest::addColumn<QString>("cloneError");
    QTest::addColumn<QString>("templateError");
    QTest::newRow("credit note of lines")
        << "lines" << "Сторно документ или кредитно известие не може да бъде клониран."
        << "Кредитното известие не може да бъде шаблон: то е към една фактура.";
    QTest::newRow("received credit note")
        << "ПКИ" << "Полученото известие не се клонира: въведете следващото от фактурата, към която е."
        << "Полученото известие не може да бъде шаблон: то е към една фактура.";
    // A supplier's note to a protocol is booked as a protocol naming that protocol.
    QTest::newRow("protocol of a supplier's note")
        << "ПР to the rent" << "Полученото известие не се клонира: въведете следващото от фактурата, към която е."
        << "Полученото известие не може да бъде шаблон: то е към една фактура.";
    QTest::newRow("cash-VAT protocol")
        << "ПК" << "Протокол по касова отчетност на ДДС се създава от плащането и не може да бъде клониран."
        << "Протокол по касова отчетност на ДДС се създава от плащането и не може да бъде шаблон.";
    QTest::newRow("year's close") << "ПС"
                                  << "Приключването на годината се прави от приключването и не може да бъде клонирано."
                                  << "Приключването на годината се прави от приключването и не може да бъде шаблон.";
    // Documents of lines alone are copied as drafts, whatever their type.
    QTest::newRow("customs declaration") << "МД" << "" << "";
    QTest::newRow("payroll") << "ВЗ" << "" << "";
    QTest::newRow("stock receipt") << "СР" << "" << "";
    QTest::newRow("reverse-charge protocol") << "ПР" << "" << "";
}

void TestTemplates::notCopied()
{
    QFETCH(QString, source);
    QFETCH(QString, cloneError);
    QFETCH(QString, templateError);
    TemplateBooks b;
    qint64 document = b.rent;
    if (source == QLatin1String("lines")) {
        document = b.service(User)
                       .creditNoteLines(b.rent, QDate(2025, 3, 15),
                                        {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 10'000'000)},
                                        QStringLiteral("отстъпка"))
                       .id;
    } else {
        DocumentInput in = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Наем"), 2'000'000, 50'000'000)});
        in.typeCode = QStringLiteral("ФА");
        // The types that may be copied start from a plain МО of one journal line, 411/703 for 5
        // 000,00, with no goods lines and no VAT data. The refused types start from the rent
        // invoice instead.
        if (cloneError.isEmpty()) {
            in = DocumentInput{};
            in.typeCode = QStringLiteral("МО");
            in.date = QDate(2025, 3, 10);
            in.posting.debit = QStringLiteral("411");
            in.posting.credit = QStringLiteral("703");
            in.posting.amount = Money{500'000};
        }
        document = b.service(User).save(in, false).id;
        const bool noted = source.endsWith(QLatin1String(" to the rent"));
        // Turns the saved draft into a posted document of the type under test without running that
        // type's own posting. A source such as "ПР to the rent" is split at the space: "ПР"
        // becomes the type, and the ending links the document to the rent, which is what makes it
        // a supplier's note.
        b.db->exec(QStringLiteral("UPDATE documents SET type_code = ?, number = '7', status = 'posted', "
                                  "related_doc_id = ? WHERE id = ?"),
                   {source.section(QLatin1Char(' '), 0, 0), noted ? QVariant(b.rent) : QVariant(), document});
    }
    QVERIFY(document > 0);
    const QString before = snapshotBesideRefusals(b.d());
    // The same document goes through both ways of copying it, first the clone and then the
    // template. Where they are refused, one snapshot at the end covers both attempts.
    const OpResult copy = b.service(User).clone(document, QDate(2025, 4, 15));
    QCOMPARE(copy.error, cloneError);
    if (cloneError.isEmpty()) {
        QVERIFY(copy.id > 0);
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT type_code FROM documents WHERE id = ?"), {copy.id}).toString(),
                 source);
        DocTemplate t = b.fresh(QStringLiteral("Копие"), document);
        QVERIFY2(b.templates().save(t).ok(), "a document of lines alone is a template");
        return;
    }
    DocTemplate t = b.fresh(QStringLiteral("Отстъпка"), document);
    t.monthly = true;
    t.day = 15;
    QCOMPARE(b.templates().save(t).error, templateError);
    QCOMPARE(snapshotBesideRefusals(b.d()), before);
}

void TestTemplates::switchedOffDealNotCopied_data()
{
    QTest::addColumn<bool>("byLines");
    QTest::addColumn<bool>("recurring"); // the April draft of a monthly template, else a copy
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("single amount, copied") << false << false << true;
    QTest::newRow("single amount, recurring") << false << true << true;
    QTest::newRow("lines, copied") << true << false << true;
    QTest::newRow("lines, recurring") << true << true << true;
    QTest::newRow("deal on, single amount, copied") << false << false << false;
    QTest::newRow("deal on, single amount, recurring") << false << true << false;
}

// ФА 2 of 10.03.2025 sells 1 000,00 + 90,00 VAT at the deal "09" (9 %); the deal is then switched off. Its copy, by
// hand or from a monthly template, is refused as the form refuses the invoice, and nothing is written; the run goes
// on with the rent's template. With the deal on, the copy is 1 000,00 + 90,00 at "09" again.
void TestTemplates::switchedOffDealNotCopied()
{
    QFETCH(bool, byLines);
    QFETCH(bool, recurring);
    QFETCH(bool, switchedOff);
    TemplateBooks b;
    const QList<DocLine> lines{goodsLine(QStringLiteral("Нощувки"), 1'000'000, 1000'000'000, Rate9, QStringLiteral("09"))};
    // Without goods lines the invoice is built from the single amount in posting: 100'000 cents is
    // 1 000,00, and 9 % of it is 90,00. With lines the same figures come from 1 piece at 1 000,00,
    // so both forms share the expected values.
    DocumentInput in = invoice(b.bgWithVat, byLines ? lines : QList<DocLine>{}, QDate(2025, 3, 10));
    in.typeCode = QStringLiteral("ФА");
    in.basis = QStringLiteral("Нощувки 03.2025");
    in.posting.account = QStringLiteral("703");
    in.posting.base = Money{100'000};
    in.posting.vatRate = Decimal{Rate9};
    in.deal = QStringLiteral("09");
    const OpResult source = b.service(User).save(in, true);
    QVERIFY2(source.ok(), qPrintable(source.error));
    // group_concat puts the VAT entries of the document into one text. A second entry would appear
    // after a comma and fail the comparison, so this also proves that there is just one.
    const QString entries = QStringLiteral("SELECT group_concat(deal_code || ' ' || base_cents || ' ' || vat_cents) "
                                           "FROM vat_entries WHERE document_id = ?");
    QCOMPARE(b.text(entries, {source.id}), QStringLiteral("09 100000 9000"));
    const qint64 hotel = b.stored(QStringLiteral("Нощувки"), source.id, 5, QStringLiteral("2025-03"));
    const qint64 rent = b.stored(QStringLiteral("Наем"), b.rent, 5, QStringLiteral("2025-03"));
    // The deal is switched off after the invoice is posted and its template stored, so the source
    // stays valid and only new documents meet the inactive deal.
    if (switchedOff)
        b.db->exec(QStringLiteral("UPDATE vat_deals SET active = 0 WHERE code = '09'"));
    const QString before = snapshotBesideRefusals(b.d());
    const int documents = b.count(QStringLiteral("SELECT COUNT(*) FROM documents"));

    OpResult copy;
    if (recurring) {
        QString error;
        const QList<qint64> made = b.templates().runRecurring(2025, 4, &error);
        QCOMPARE(made.size(), switchedOff ? 1 : 2);
        QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {rent}),
                 QStringLiteral("2025-04"));
        QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {hotel}),
                 switchedOff ? QStringLiteral("2025-03") : QStringLiteral("2025-04"));
        // Starts as a failure carrying the run's error and is replaced if a draft of the hotel
        // template is found. The run may return the rent's draft as well, so the right one is
        // recognised by its basis, moved to 04.2025.
        copy = OpResult{0, error};
        for (const qint64 id : made) {
            const QString basis = b.text(QStringLiteral("SELECT basis FROM documents WHERE id = ?"), {id});
            if (basis == QStringLiteral("Нощувки 04.2025"))
                copy = OpResult{id, {}};
        }
        if (switchedOff) {
            QVERIFY(error.startsWith(QStringLiteral("„Нощувки“: ")));
            // Cuts off the template's name and the colon, so that a run and a clone can be
            // compared with the same text below. It cuts at the first space, which works because
            // „Нощувки“ has none.
            copy.error = error.mid(error.indexOf(QLatin1Char(' ')) + 1);
            QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM documents")), documents + 1);
        }
    } else {
        copy = b.service(User).clone(source.id, QDate(2025, 4, 5));
    }
    if (switchedOff) {
        QCOMPARE(copy.error, QStringLiteral("Видът сделка по ЗДДС „09 Облагаема доставка, 9 %“ на ФА 2 е изключен: "
                                            "копието не се прави. Въведете документа с друг вид сделка."));
        // The snapshot fits the copy by hand alone: the run has rightly made the rent's draft and
        // moved its month, so there the number of documents is checked instead.
        if (!recurring)
            QCOMPARE(snapshotBesideRefusals(b.d()), before);
        return;
    }
    QVERIFY2(copy.ok(), qPrintable(copy.error));
    // The template's day 5 and the clone's date are chosen alike, so one set of checks serves both
    // ways of copying.
    QCOMPARE(b.text(QStringLiteral("SELECT status || ' ' || doc_date FROM documents WHERE id = ?"), {copy.id}),
             QStringLiteral("draft 2025-04-05"));
    QCOMPARE(b.text(entries, {copy.id}), QStringLiteral("09 100000 9000"));
    QCOMPARE(b.lines(copy.id), (QStringList{"411/703 100000", "411/4532 9000"}));
}

void TestTemplates::currencyCopyTakesItsDayRate_data()
{
    QTest::addColumn<bool>("byLines");
    QTest::addColumn<bool>("recurring"); // the April draft of a monthly template, else a copy
    QTest::addColumn<bool>("rated");     // the rates of 10.01 and 01.04.2026 stored
    QTest::addColumn<qint64>("rate");    // the copy's, in micros
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("vat");
    // Rates are in millionths (1'080'000 is 1,08) and amounts in euro cents. The figures depend
    // only on whether a rate is stored, not on the form of the invoice or the way it is copied.
    QTest::newRow("goods lines, copied") << true << false << true << qint64(1'080'000) << qint64(92593) << qint64(18519);
    QTest::newRow("goods lines, template") << true << true << true << qint64(1'080'000) << qint64(92593) << qint64(18519);
    QTest::newRow("single amount, copied") << false << false << true << qint64(1'080'000) << qint64(92593)
                                           << qint64(18519);
    QTest::newRow("single amount, template") << false << true << true << qint64(1'080'000) << qint64(92593)
                                             << qint64(18519);
    QTest::newRow("no stored rate, copied") << true << false << false << qint64(1'030'000) << qint64(97087)
                                            << qint64(19417);
    QTest::newRow("no stored rate, template") << false << true << false << qint64(1'030'000) << qint64(97087)
                                              << qint64(19417);
}

// ФА of 10.01.2026 for 1 000,00 USD + 200,00 USD VAT at 1,0300 USD for 1 EUR: 970,87 + 194,17 EUR. The copy of
// 01.04.2026 takes that day's rate 1,0800: 1 000,00 / 1,08 = 925,93 and 925,93 × 20 % = 185,19 EUR, 1 111,12 in
// all; the receivable's 1 200,00 USD are split over its lines as their euro: 1 200 × 925,93 / 1 111,12 = 1 000,00
// and 200,00. Where no rate is stored the copy keeps the source's 1,0300, and its 970,87 + 194,17.
void TestTemplates::currencyCopyTakesItsDayRate()
{
    QFETCH(bool, byLines);
    QFETCH(bool, recurring);
    QFETCH(bool, rated);
    QFETCH(qint64, rate);
    QFETCH(qint64, base);
    QFETCH(qint64, vat);
    TemplateBooks b;
    // Without these rows the copy finds no rate for its day and has to fall back on the source's.
    // The source itself does not need them, as its rate is given below.
    if (rated)
        b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                                  "('2026-01-10', 'USD', 1030000), ('2026-04-01', 'USD', 1080000)"));
    DocLine service = goodsLine(QStringLiteral("Услуга"), 1'000'000, 1000'000'000);
    service.account = QStringLiteral("702");
    DocumentInput in = invoice(b.bgWithVat, byLines ? QList<DocLine>{service} : QList<DocLine>{}, QDate(2026, 1, 10));
    in.typeCode = QStringLiteral("ФА");
    in.basis = QStringLiteral("Услуга за 01.2026");
    in.posting.account = QStringLiteral("702");
    in.posting.base = Money{100000};
    in.extras.currency = QStringLiteral("USD");
    // The rate is set by hand, so the source is booked alike in all rows: 1 000,00 / 1,03 =
    // 970,87, and 20 % of that is 194,17 EUR.
    in.extras.fxRate = Decimal{1'030'000};
    in.extras.place = QStringLiteral("София");
    const OpResult source = b.service(User).save(in, true);
    QVERIFY2(source.ok(), qPrintable(source.error));
    QCOMPARE(b.lines(source.id), (QStringList{"411/702 97087", "411/4532 19417"}));

    if (recurring) {
        DocTemplate t = b.fresh(QStringLiteral("Услуга"), source.id);
        t.monthly = true;
        t.day = 1;
        const OpResult saved = b.templates().save(t);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        b.db->exec(QStringLiteral("UPDATE doc_templates SET last_period = '2026-03' WHERE id = ?"), {saved.id});
    }
    OpResult copy;
    if (recurring) {
        QString error;
        const QList<qint64> made = b.templates().runRecurring(2026, 4, &error);
        // An empty run is turned into a failed result with the run's error, so the check below
        // prints the reason and made.first() is never called on an empty list.
        copy = made.isEmpty() ? OpResult{0, error} : OpResult{made.first(), {}};
    } else {
        copy = b.service(User).clone(source.id, QDate(2026, 4, 1));
    }
    QVERIFY2(copy.ok(), qPrintable(copy.error));
    const Document doc = b.service(User).repository.load(copy.id).value();
    QCOMPARE(doc.date, QDate(2026, 4, 1));
    QCOMPARE(doc.extras.currency, QStringLiteral("USD"));
    // The amounts in dollars stay as in the source, 1 000,00 and 200,00; the rate and the euro
    // amounts are what may change.
    QCOMPARE(doc.extras.fxRate, Decimal{rate});
    QCOMPARE(doc.extras.fxBase, Money{100000});
    QCOMPARE(doc.extras.fxVat, Money{20000});
    QCOMPARE(doc.extras.place, QStringLiteral("София"));
    QCOMPARE(doc.vatBase.value_or(Money{}), Money{base});
    QCOMPARE(doc.vatAmount.value_or(Money{}), Money{vat});
    QCOMPARE(b.lines(copy.id),
             (QStringList{QStringLiteral("411/702 %1").arg(base), QStringLiteral("411/4532 %1").arg(vat)}));
    QStringList fx;
    for (const EntryLine &line : doc.lines)
        fx << QStringLiteral("%1 %2 %3").arg(line.currency, line.fxRate.toString(), line.fxAmount.toString());
    const QString rateText = Decimal{rate}.toString();
    // The dollar amounts of the lines come out equal at both rates. At 1,03 the split is 1 200 ×
    // 970,87 / 1 165,04 = 1 000,00 with 200,00 left for the VAT. The thousands are separated by a
    // no-break space, so an ordinary one would not match.
    QCOMPARE(fx, (QStringList{QStringLiteral("USD %1 1\u00A0000,00").arg(rateText),
                              QStringLiteral("USD %1 200,00").arg(rateText)}));
    const QList<VatEntry> entries = VatService{b.d(), User}.entries(copy.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().base, Money{base});
    QCOMPARE(entries.first().vat, Money{vat});
    // The VAT entry belongs to the month of the copy, April, and not to the source's January.
    QCOMPARE(entries.first().period, QStringLiteral("2026-04"));
}

void TestTemplates::currencyNoteCopyTakesItsInvoiceRate_data()
{
    QTest::addColumn<bool>("recurring"); // the April draft of a monthly template, else a copy
    QTest::newRow("copied") << false;
    QTest::newRow("template") << true;
}

// ФА of 10.01.2026 for 1 000,00 USD + 200,00 USD VAT at 1,0300 and a ДИ to it of 20.01.2026 for 100,00 USD + 20,00
// USD at the invoice's rate: 100,00 / 1,03 = 97,09 and 97,09 × 20 % = 19,42 EUR. Its copy of 01.04.2026 is still a
// note to that invoice and keeps its rate, not the 1,0800 stored that day (92,59 + 18,52).
void TestTemplates::currencyNoteCopyTakesItsInvoiceRate()
{
    QFETCH(bool, recurring);
    TemplateBooks b;
    // The rate of 01.04 is stored on purpose: without it, keeping 1,03 would prove nothing, since
    // that is also what a copy does when its day has no rate.
    b.db->exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                              "('2026-01-10', 'USD', 1030000), ('2026-04-01', 'USD', 1080000)"));
    DocLine service = goodsLine(QStringLiteral("Услуга"), 1'000'000, 1000'000'000);
    service.account = QStringLiteral("702");
    DocumentInput in = invoice(b.bgWithVat, {service}, QDate(2026, 1, 10));
    in.typeCode = QStringLiteral("ФА");
    in.extras.currency = QStringLiteral("USD");
    in.extras.fxRate = Decimal{1'030'000};
    const OpResult source = b.service(User).save(in, true);
    QVERIFY2(source.ok(), qPrintable(source.error));
    DocLine extra = goodsLine(QStringLiteral("Доплащане"), 1'000'000, 100'000'000);
    extra.account = QStringLiteral("702");
    const OpResult note =
        b.service(User).debitNoteLines(source.id, QDate(2026, 1, 20), {extra}, QStringLiteral("цена"));
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(b.lines(note.id), (QStringList{"411/702 9709", "411/4532 1942"}));

    OpResult copy;
    if (recurring) {
        // A debit note may be a template, unlike a credit note, which save refuses. That is why
        // this test can go through the service and not through stored().
        DocTemplate t = b.fresh(QStringLiteral("Доплащане"), note.id);
        t.monthly = true;
        t.day = 1;
        const OpResult saved = b.templates().save(t);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        b.db->exec(QStringLiteral("UPDATE doc_templates SET last_period = '2026-03' WHERE id = ?"), {saved.id});
        QString error;
        const QList<qint64> made = b.templates().runRecurring(2026, 4, &error);
        copy = made.isEmpty() ? OpResult{0, error} : OpResult{made.first(), {}};
    } else {
        copy = b.service(User).clone(note.id, QDate(2026, 4, 1));
    }
    QVERIFY2(copy.ok(), qPrintable(copy.error));
    const Document doc = b.service(User).repository.load(copy.id).value();
    QCOMPARE(doc.typeCode, QStringLiteral("ДИ"));
    QCOMPARE(doc.date, QDate(2026, 4, 1));
    // The link to the invoice must survive the copy, because the rate of a note follows the
    // invoice it names.
    QCOMPARE(doc.extras.relatedDocId, source.id);
    QCOMPARE(doc.extras.fxRate, Decimal{1'030'000});
    QCOMPARE(doc.extras.fxBase, Money{10000});
    QCOMPARE(doc.extras.fxVat, Money{2000});
    QCOMPARE(doc.vatBase.value_or(Money{}), Money{9709});
    QCOMPARE(doc.vatAmount.value_or(Money{}), Money{1942});
    QCOMPARE(b.lines(copy.id), (QStringList{"411/702 9709", "411/4532 1942"}));
}

// "Абонамент" from the rent to Алфа (100,00 + 20,00 VAT) after Алфа's data were erased: neither the template nor a
// clone of its source makes a document, and the recurring run of April leaves it for the month while it makes the
// other template's copy.
void TestTemplates::erasedPartnerNotInvoiced()
{
    TemplateBooks b;
    // Made from the rent, whose partner is erased below. The second template is for another
    // partner, so the run has one copy to refuse and one to make.
    const qint64 erased = b.stored(QStringLiteral("Абонамент"), b.rent, 5, QStringLiteral("2025-03"));
    DocumentInput in = invoice(b.bgPlain, {goodsLine(QStringLiteral("Поддръжка"), 1'000'000, 30'000'000)},
                               QDate(2025, 3, 10));
    in.typeCode = QStringLiteral("ФА");
    in.basis = QStringLiteral("Поддръжка 03.2025");
    const OpResult support = b.service(User).save(in, true);
    QCOMPARE(support.error, QString());
    const qint64 kept = b.stored(QStringLiteral("Б поддръжка"), support.id, 10, QStringLiteral("2025-03"));
    // Puts the partner into the erased state directly: name replaced, identifiers cleared,
    // switched off and marked as anonymised. The posted rent keeps pointing to that partner.
    b.db->exec(QStringLiteral("UPDATE partners SET name = 'Заличено лице П' || id, eik = NULL, vat_number = NULL, "
                              "active = 0, anonymised = 1 WHERE id = ?"),
               {b.bgWithVat});
    const QString reference = b.templates().templ(erased)->reference;
    QVERIFY(reference.startsWith(QStringLiteral("ФА ")));
    const QString refusal = QStringLiteral("Шаблонът „Абонамент“ не е използван: контрагентът на %1 е заличено лице "
                                           "(личните му данни са изтрити) и на него не се издават нови документи.")
                                .arg(reference);

    const QString before = snapshotBesideRefusals(b.d());
    // Use by hand and clone are refused in different words, the first naming the template and the
    // second just the document. Neither may leave a draft behind.
    QCOMPARE(b.templates().use(erased, QDate(2025, 4, 5)).error, refusal);
    QCOMPARE(b.service(User).clone(b.rent, QDate(2025, 4, 5)).error,
             QStringLiteral("%1 е на заличено лице (личните данни на контрагента са изтрити): копие не се прави.")
                 .arg(reference));
    QCOMPARE(snapshotBesideRefusals(b.d()), before);

    QString error;
    const QList<qint64> made = b.templates().runRecurring(2025, 4, &error);
    // The run passes this refusal on as it is, without putting the name in front as it does for a
    // storno, because the text already names the template.
    QCOMPARE(error, refusal);
    QCOMPARE(made.size(), 1);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT partner_id FROM documents WHERE id = ?"), {made.first()}).toLongLong(),
             b.bgPlain);
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {erased}),
             QStringLiteral("2025-03"));
    QCOMPARE(b.text(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {kept}),
             QStringLiteral("2025-04"));
}

void TestTemplates::reversedPaymentCopiedAsAPattern_data()
{
    QTest::addColumn<bool>("paidAgain"); // ФП 41 paid again on 20.01 after the storno
    QTest::newRow("paid again") << true;
    QTest::newRow("left open") << false;
}

// ФП 41 of 02.01.2026 from Бета, 500,00 + 100,00 VAT, is paid by a bank document of 05.01 stornoed on 20.01. A
// monthly template of that payment makes February's and March's drafts of 401/503 600,00 that settle nothing: ФП 41
// stays as it is, paid by the payment of 20.01 or open. A clone of the reversed payment by hand pays ФП 41 again.
void TestTemplates::reversedPaymentCopiedAsAPattern()
{
    QFETCH(bool, paidAgain);
    TemplateBooks b;
    // The bank account has to be added to the books first, as the payments below post to it.
    b.account(QStringLiteral("503"), QStringLiteral("active"));
    DocumentInput purchase = invoice(b.bgPlain, {goodsLine(QStringLiteral("Стока"), 1'000'000, 500'000'000)},
                                     QDate(2026, 1, 2));
    purchase.typeCode = QStringLiteral("ФП");
    purchase.number = QStringLiteral("41");
    const OpResult fp41 = b.service(User).save(purchase, true);
    QCOMPARE(fp41.error, QString());
    // The key under which the purchase invoice appears as an open item; the payment and the lookup
    // of the paid amount both use it.
    const QString item = QStringLiteral("doc:%1").arg(fp41.id);
    const auto pay = [&](const QDate &day) {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = day;
        in.partnerId = b.bgPlain;
        in.basis = QStringLiteral("Плащане по ФП 41");
        SettlementInput row;
        row.key = item;
        row.amount = Money{60000};
        in.settlements = {row};
        return b.service(User).saveLines(
            in, {posted(QStringLiteral("401"), QStringLiteral("503"), 60000, QStringLiteral("Плащане"))}, true);
    };
    const OpResult payment = pay(QDate(2026, 1, 5));
    QCOMPARE(payment.error, QString());
    QCOMPARE(b.service(User).storno(payment.id, QDate(2026, 1, 20)).error, QString());
    if (paidAgain)
        QCOMPARE(pay(QDate(2026, 1, 20)).error, QString());
    // Reads the item anew at each call, so it can be compared again after each draft is posted.
    // After the storno it gives 0 unless the second payment was made.
    const auto paid = [&] { return SettlementService{b.d()}.item(item)->paid; };
    const Money before = paid();
    QCOMPARE(before, Money{paidAgain ? 60000 : 0});
    b.stored(QStringLiteral("Вноска"), payment.id, 5, QStringLiteral("2026-01"));

    const auto settlementRows = [&](qint64 document) {
        return b.count(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE payment_doc_id = ?"), {document});
    };
    // March follows February in the same books, so it also depends on February's run having moved
    // the template from 2026-01 to 2026-02.
    for (const int month : {2, 3}) {
        QString error;
        const QList<qint64> made = b.templates().runRecurring(2026, month, &error);
        QCOMPARE(error, QString());
        QCOMPARE(made.size(), 1);
        QCOMPARE(b.lines(made.first()), QStringList{"401/503 60000"});
        QCOMPARE(settlementRows(made.first()), 0);
        // The draft is posted before the paid amount is read again, so the check covers a booked
        // copy and not just a draft.
        QCOMPARE(b.service(User).post(made.first()).error, QString());
        QCOMPARE(paid(), before);
    }
    // Tried only where ФП 41 is still open. The clone by hand keeps one settlement row, unlike the
    // drafts of the recurring run.
    if (!paidAgain) {
        const OpResult copy = b.service(User).clone(payment.id, QDate(2026, 3, 10));
        QCOMPARE(copy.error, QString());
        QCOMPARE(settlementRows(copy.id), 1);
    }
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated code has to be included
// here. Test functions may still be defined below, because the order of running follows the class
// declaration.
QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"

void TestTemplates::copyKeepsTheProject_data()
{
    QTest::addColumn<bool>("byLines");   // an invoice of goods lines, else of one amount
    QTest::addColumn<bool>("recurring"); // February's draft of a monthly template, else a copy
    QTest::newRow("goods lines, copied") << true << false;
    QTest::newRow("goods lines, monthly") << true << true;
    QTest::newRow("one amount, copied") << false << false;
}

// ФА 31.01.2026 to Алфа, „Поддръжка“ 1 000,00 on 703 + 200,00 VAT for project ПР-01; its February copy, posted,
// is the project's too: revenue at 28.02 is 1 000,00 + 1 000,00 = 2 000,00.
void TestTemplates::copyKeepsTheProject()
{
    QFETCH(bool, byLines);
    QFETCH(bool, recurring);
    TemplateBooks b;
    const ProjectService projects{b.d(), User};
    Project p;
    p.code = QStringLiteral("ПР-01");
    p.name = QStringLiteral("Поддръжка на системата");
    p.kind = QStringLiteral("contract");
    p.partnerId = b.bgWithVat;
    const OpResult project = projects.save(p);
    QVERIFY2(project.ok(), qPrintable(project.error));
    // Loaded back after saving, because the value id that marks a document as the project's is
    // needed below and is taken from the stored project.
    const Project saved = projects.load(project.id).value();

    DocLine service = goodsLine(QStringLiteral("Поддръжка"), 1'000'000, 1000'000'000);
    service.account = QStringLiteral("703");
    DocumentInput in = invoice(b.bgWithVat, byLines ? QList<DocLine>{service} : QList<DocLine>{}, QDate(2026, 1, 31));
    in.typeCode = QStringLiteral("ФА");
    in.basis = QStringLiteral("Поддръжка");
    in.posting.account = QStringLiteral("703");
    in.posting.base = Money{100'000};
    // Ties the invoice to the project through its dimension value. Nothing sets it again for the
    // copy, so the copy's share of the revenue at the end shows that it was carried over.
    in.line.dims[projects.dimension()] = saved.valueId;
    const OpResult source = b.service(User).save(in, true);
    QVERIFY2(source.ok(), qPrintable(source.error));
    QCOMPARE(b.lines(source.id), (QStringList{"411/703 100000", "411/4532 20000"}));

    OpResult copy;
    if (recurring) {
        DocTemplate t = b.fresh(QStringLiteral("Поддръжка"), source.id);
        t.monthly = true;
        // Saving gives the template January, the month of its source, as made, so February is due.
        // Day 28 gives the same date as the clone in the other branch.
        t.day = 28;
        const OpResult kept = b.templates().save(t);
        QVERIFY2(kept.ok(), qPrintable(kept.error));
        QString error;
        const QList<qint64> made = b.templates().runRecurring(2026, 2, &error);
        copy = made.isEmpty() ? OpResult{0, error} : OpResult{made.first(), {}};
    } else {
        copy = b.service(User).clone(source.id, QDate(2026, 2, 28));
    }
    QVERIFY2(copy.ok(), qPrintable(copy.error));
    // The copy is posted before the project is read. The 200'000 cents expected at 28.02 are 1
    // 000,00 from the January invoice and 1 000,00 from the copy, both without VAT.
    const OpResult posted = b.service(User).post(copy.id);
    QVERIFY2(posted.ok(), qPrintable(posted.error));
    QCOMPARE(b.lines(copy.id), (QStringList{"411/703 100000", "411/4532 20000"}));
    QCOMPARE(projects.state(saved, QDate(2026, 2, 28)).revenue.cents, qint64(200'000));
}
