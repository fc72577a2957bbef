/*
 * Drives the document template forms by their string keys and compares what they offer, refuse and
 * store. TemplateCompany supplies a company with one posted rent invoice. A key with that
 * invoice's id opens a new template, a key with a template's own id opens it for editing, and
 * template:use turns a template into a draft. Answers go in as maps of field values, and results
 * are read back from the doc_templates and documents tables. Each test builds its own company, so
 * none relies on rows another left.
 */
#include "formfixture.h"

#include "services/documents.h"
#include "services/templates.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Saved = QStringLiteral("Шаблонът „Наем“ е записан.");
const QString Made = QStringLiteral("Създадена е чернова от шаблон. Проверете я и я осчетоводете.");

struct TemplateCompany : FormCompany {
    QDate day;
    qint64 invoice = 0;

    TemplateCompany()
    {
        // With a period that starts on the 1st this is day 3, which differs from the 1 an empty
        // form shows.
        day = app.periodStart().addDays(2);
        const qint64 customer =
            db().exec(QStringLiteral("INSERT INTO partners (name) VALUES ('Клиент ООД')")).lastInsertId().toLongLong();
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = day;
        in.partnerId = customer;
        // The text before the month is 40 characters long, so a new template's name stops just
        // short of the space and the month. useTemplate relies on the month standing at the end.
        in.basis = QStringLiteral("Наем на офис на бул. „Витоша“ 1 за месец %1").arg(day.toString(QStringLiteral("MM.yyyy")));
        DocLine line;
        line.description = QStringLiteral("Наем");
        // Decimal counts millionths: quantity 1, price 250 and VAT 20 %, which makes 250,00 +
        // 50,00 = 300,00.
        line.quantity = Decimal{1'000'000};
        line.price = Decimal{250'000'000};
        line.vatRate = Decimal{20'000'000};
        line.account = QStringLiteral("703");
        in.lines = {line};
        const OpResult r = DocumentService(db(), app.userName(), PostingAccounts{}).save(in, true);
        // A failed save only warns here; the check of invoice in newFromDocument makes it a test
        // failure.
        if (!r.ok())
            qWarning("invoice: %s", qPrintable(r.error));
        invoice = r.id;
    }
    QString text(const QString &sql) const { return db().scalar(sql).toString(); }
};

} // namespace

class TestFormsTemplates : public QObject {
    Q_OBJECT

private slots:
    void newFromDocument();
    void saveAndEdit();
    void useTemplate();
};

void TestFormsTemplates::newFromDocument()
{
    TemplateCompany c;
    QVERIFY(c.invoice > 0);
    const QString key = QStringLiteral("template:new:%1").arg(c.invoice);
    const QVariantMap form = c.forms.form(key);
    QCOMPARE(form.value(QStringLiteral("title")).toString(), QStringLiteral("Нов шаблон"));
    // The first 40 characters of the basis, and the document's day.
    QCOMPARE(c.field(key, QStringLiteral("name")).value(QStringLiteral("value")).toString(),
             QStringLiteral("Наем на офис на бул. „Витоша“ 1 за месец"));
    QCOMPARE(c.field(key, QStringLiteral("day")).value(QStringLiteral("value")).toString(), QString::number(c.day.day()));
    QCOMPARE(c.field(key, QStringLiteral("interval")).value(QStringLiteral("options")).toList().size(), 5);
    QVERIFY(c.field(key, QStringLiteral("active")).value(QStringLiteral("value")).toBool());
    // A template that is not there gives the empty new form.
    QCOMPARE(c.field(QStringLiteral("template:999"), QStringLiteral("name")).value(QStringLiteral("value")).toString(),
             QString());
    QCOMPARE(c.field(QStringLiteral("template:999"), QStringLiteral("day")).value(QStringLiteral("value")).toString(),
             QStringLiteral("1"));
}

void TestFormsTemplates::saveAndEdit()
{
    TemplateCompany c;
    const QString key = QStringLiteral("template:new:%1").arg(c.invoice);
    c.refused(key, c.filled(key, {{"name", "Наем"}, {"end", "31.13.2026"}}),
              QStringLiteral("Последната дата е във вид дд.мм.гггг."));
    // Eleven digits do not fit in a 32-bit int, so this covers a number too large to convert as
    // well as one above 31.
    c.refused(key, c.filled(key, {{"name", "Наем"}, {"day", "99999999999"}}),
              QStringLiteral("Денят от месеца е от 1 до 31."));
    c.accepted(key, c.filled(key, {{"name", "Наем"}, {"monthly", true}, {"day", "5"}, {"interval", ""}}), Saved);
    // Joining NULL with || gives NULL in SQL, so without COALESCE a template with no end date
    // would empty the whole text. The third value shows that the empty interval was stored as 1.
    QCOMPARE(c.text(QStringLiteral("SELECT monthly || ' ' || day || ' ' || interval_months || ' ' || "
                                   "COALESCE(end_date, '-') FROM doc_templates")),
             QStringLiteral("1 5 1 -"));

    const qint64 id = c.db().scalar(QStringLiteral("SELECT id FROM doc_templates")).toLongLong();
    const QString edit = QStringLiteral("template:%1").arg(id);
    QCOMPARE(c.forms.form(edit).value(QStringLiteral("title")).toString(), QStringLiteral("Шаблон „Наем“"));
    // Monthly and day are not among the changes and must come through as 1 and 5. The typed end
    // date is stored in ISO form.
    c.accepted(edit, c.filled(edit, {{"interval", "3"}, {"end", "31.12.2030"}, {"active", false}}), Saved);
    QCOMPARE(c.text(QStringLiteral("SELECT monthly || ' ' || day || ' ' || interval_months || ' ' || end_date || ' ' || "
                                   "active || ' ' || document_id FROM doc_templates")),
             QStringLiteral("1 5 3 2030-12-31 0 %1").arg(c.invoice));
}

void TestFormsTemplates::useTemplate()
{
    TemplateCompany c;
    const QString key = QStringLiteral("template:use");
    QCOMPARE(c.field(key, QStringLiteral("template")).value(QStringLiteral("options")).toList().size(), 0);
    DocTemplate t;
    t.name = QStringLiteral("Наем");
    t.documentId = c.invoice;
    const qint64 id = TemplateService(c.db(), c.app.userName()).save(t).id;
    QVERIFY(id > 0);

    const QVariantMap combo = c.field(key, QStringLiteral("template"));
    QCOMPARE(combo.value(QStringLiteral("value")).toString(), QString::number(id));
    // 250,00 + 20 % VAT.
    QCOMPARE(combo.value(QStringLiteral("options")).toList().first().toMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Наем · ФА 1 · 300,00"));
    c.refused(key, {{"template", id}, {"date", "30.02.2026"}}, QStringLiteral("Датата е във вид дд.мм.гггг."));

    // Despite the name, this is a month before the invoice. For an invoice of 03.03.2026 the draft
    // is dated 03.02.2026 and its basis must end in 02.2026, so the month follows the draft's date
    // and is not copied.
    const QDate next = c.day.addMonths(-1);
    const QVariantMap r = c.accepted(key, {{"template", id}, {"date", next.toString(QStringLiteral("dd.MM.yyyy"))}}, Made);
    const qint64 draft = r.value(QStringLiteral("id")).toLongLong();
    QVERIFY(draft > c.invoice);
    QCOMPARE(c.text(QStringLiteral("SELECT status || ' ' || basis FROM documents WHERE id = %1").arg(draft)),
             QStringLiteral("draft Наем на офис на бул. „Витоша“ 1 за месец %1").arg(next.toString(QStringLiteral("MM.yyyy"))));
    // Both the error and the id are looked at here. An id that is absent from the answer also
    // reads as 0.
    const QVariantMap missing = c.submit(key, {{"template", 4711}, {"date", next.toString(QStringLiteral("dd.MM.yyyy"))}});
    QCOMPARE(missing.value(QStringLiteral("error")).toString(), QStringLiteral("Шаблонът не съществува."));
    QCOMPARE(missing.value(QStringLiteral("id")).toLongLong(), 0);
}

QTEST_MAIN(TestFormsTemplates)
#include "tst_forms_templates.moc"
