// The month-end run's step of the recurring templates when some of them are refused.

#include "docfixture.h"

#include "services/monthend.h"
#include "services/templates.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

struct RecurringBooks : DocBooks {
    // A posted sales invoice of 02.02.2026 to the partner, 1 × the price at 20 %, and a monthly template of it on the
    // 1st, made last for 02.2026.
    qint64 monthly(const QString &name, qint64 partnerId, qint64 price)
    {
        DocumentInput in = invoice(partnerId, {goodsLine(name, 1'000'000, price)}, QDate(2026, 2, 2));
        in.typeCode = QStringLiteral("ФА");
        in.basis = name + QStringLiteral(" 02.2026");
        const OpResult source = service(User).save(in, true);
        if (!source.ok())
            qWarning("invoice: %s", qPrintable(source.error));
        return db
            ->exec(QStringLiteral("INSERT INTO doc_templates (name, document_id, monthly, day, last_period, active, "
                                  "interval_months) VALUES (?, ?, 1, 1, '2026-02', 1, 1)"),
                   {name, source.id})
            .lastInsertId()
            .toLongLong();
    }
    void erase(qint64 partnerId) const
    {
        db->exec(QStringLiteral("UPDATE partners SET name = 'Заличено лице П' || id, eik = NULL, vat_number = NULL, "
                                "active = 0, anonymised = 1 WHERE id = ?"),
                 {partnerId});
    }
    QString refusal(qint64 templateId) const
    {
        const std::optional<DocTemplate> t = TemplateService(d(), User).templ(templateId);
        return QStringLiteral("Шаблонът „%1“ не е използван: контрагентът на %2 е заличено лице (личните му данни са "
                              "изтрити) и на него не се издават нови документи.")
            .arg(t->name, t->reference);
    }
    QString lastPeriod(qint64 templateId) const
    {
        return db->scalar(QStringLiteral("SELECT last_period FROM doc_templates WHERE id = ?"), {templateId}).toString();
    }
};

} // namespace

class TestMonthEndRecurring : public QObject {
    Q_OBJECT

private slots:
    void refusedTemplatesTold_data();
    void refusedTemplatesTold();
};

void TestMonthEndRecurring::refusedTemplatesTold_data()
{
    QTest::addColumn<bool>("rent");       // „Наем“ to Алфа, 500,00 + 100,00 VAT, among the templates
    QTest::addColumn<bool>("subscription"); // „Абонамент“ to Бета, 30,00 + 6,00 VAT, among them
    QTest::newRow("one of two refused") << true << false;
    QTest::newRow("two of three refused") << true << true;
    QTest::newRow("both refused, none made") << false << true;
}

// „Поддръжка“ (80,00 + 16,00 VAT) and „Абонамент“ go to Бета, whose data were erased; the run of 03.2026 makes the
// draft of „Наем“ dated 01.03.2026 and tells each refused template by name, as a failed step is told.
void TestMonthEndRecurring::refusedTemplatesTold()
{
    QFETCH(bool, rent);
    QFETCH(bool, subscription);
    RecurringBooks b;
    const qint64 rentId = rent ? b.monthly(QStringLiteral("Наем"), b.bgWithVat, 500'000'000) : 0;
    const qint64 support = b.monthly(QStringLiteral("Поддръжка"), b.bgPlain, 80'000'000);
    const qint64 subscriptionId = subscription ? b.monthly(QStringLiteral("Абонамент"), b.bgPlain, 30'000'000) : 0;
    b.erase(b.bgPlain);
    // The templates are run in name order: „Абонамент“ before „Поддръжка“.
    QStringList refusals;
    if (subscription)
        refusals << b.refusal(subscriptionId);
    refusals << b.refusal(support);
    const QString failure = QStringLiteral("Периодични операции: ") + refusals.join(QLatin1Char(' '));

    const MonthEndService monthEnd(b.d(), User);
    QStringList lines;
    const OpResult r = monthEnd.run(2026, 3, false, &lines);
    if (!rent) {
        QCOMPARE(r.error, failure);
        QCOMPARE(lines, QStringList{failure});
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE status = 'draft'")).toInt(), 0);
    } else {
        QCOMPARE(r.error, QString());
        QCOMPARE(r.id, 1);
        QCOMPARE(lines, (QStringList{QStringLiteral("Периодични операции: създадена 1 чернова"), failure,
                                     QStringLiteral("Не са направени: 1")}));
        QSqlQuery q = b.db->exec(QStringLiteral("SELECT doc_date, partner_id, vat_base_cents, vat_amount_cents FROM documents "
                                                "WHERE status = 'draft'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2026-03-01"));
        QCOMPARE(q.value(1).toLongLong(), b.bgWithVat);
        QCOMPARE(q.value(2).toLongLong(), qint64(50'000));
        QCOMPARE(q.value(3).toLongLong(), qint64(10'000));
        QVERIFY(!q.next());
        QCOMPARE(b.lastPeriod(rentId), QStringLiteral("2026-03"));
    }
    QCOMPARE(b.lastPeriod(support), QStringLiteral("2026-02"));
    if (subscription)
        QCOMPARE(b.lastPeriod(subscriptionId), QStringLiteral("2026-02"));
    // What was refused still waits for the month.
    QCOMPARE(TemplateService(b.d(), User).pendingRecurring(2026, 3), int(refusals.size()));
}

QTEST_GUILESS_MAIN(TestMonthEndRecurring)

#include "tst_monthendrecurring.moc"
