#include "ledgerfixture.h"

#include "services/analysis.h"
#include "services/projects.h"
#include "services/segments.h"

#include <QTest>

using namespace tuvel;

namespace {

// A year of 2026 with a cost-centre dimension, two partners, a few document types and lines that each filter of
// the report must keep or leave out:
//   Алфа, МО 10.01 "гориво": 602/401 100,00 (Склад), 629/401 20,00 (Офис), 602/401 5,00 (no centre)
//   Алфа, МО 14.02 basis "гориво за февруари": 401/602 3,00 (Склад), 602/401 7,00 (Склад, note "кафе")
//   Алфа, МО 20.03 "Гориво" (capital Cyrillic: LIKE keeps case there) 602/401 11,00
//   Бета, МО 15.01 "гориво": 602/401 40,00; Алфа, ФП 12.01 "гориво": 602/401 50,00
//   Алфа, МО 10.01 "гориво": 602/503 60,00; 702/401 8,00
//   Алфа, МО 31.12.2025 and 01.01.2027 "гориво": 602/401 1,00 each; a draft on 11.01.2026
struct Fixture : test::LedgerBooks {
    qint64 alfa = 0;
    qint64 beta = 0;
    qint64 centres = 0;
    qint64 store = 0;
    qint64 office = 0;
    QString user;

    Fixture()
    {
        user = accountant();
        alfa = partner(QStringLiteral("Алфа ЕООД"), QStringLiteral("111111111"));
        beta = partner(QStringLiteral("Бета ООД"));
        centres = db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('ЦР', 'Центрове')")).lastInsertId().toLongLong();
        store = value(QStringLiteral("01"), QStringLiteral("Склад"));
        office = value(QStringLiteral("02"), QStringLiteral("Офис"));
    }

    qint64 value(const QString &code, const QString &name) const
    {
        return db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, ?, ?)"),
                        {centres, code, name})
            .lastInsertId()
            .toLongLong();
    }

    EntryLine tagged(const QString &debit, const QString &credit, qint64 cents, qint64 value = 0,
                     const QString &note = {}) const
    {
        EntryLine l = line(debit, credit, cents);
        l.note = note;
        if (value > 0)
            l.dims[centres] = value;
        return l;
    }

    // The postings of March behind the segment tests (figures by hand in `segments`).
    void march()
    {
        account(QStringLiteral("304"), QStringLiteral("active"), QStringLiteral("3"));
        account(QStringLiteral("123"), QStringLiteral("passive"), QStringLiteral("1"));
        doc(QStringLiteral("МО"), QDate(2026, 3, 2), alfa, {},
            {tagged("411", "702", 100000, store), tagged("602", "401", 30000, store), tagged("401", "602", 2000, store),
             tagged("602", "401", 15000, office), tagged("702", "304", 4000, office), tagged("411", "702", 20000),
             tagged("702", "411", 5000, store)});
        doc(QStringLiteral("МО"), QDate(2026, 4, 2), beta, {}, {tagged("602", "401", 99900, store)});
        db->exec(QStringLiteral("INSERT OR IGNORE INTO doc_types (code, name, kind, journal, numbering) "
                                "VALUES ('ПС', 'Приключване', 'order', 'Общ', 'auto')"));
        doc(QStringLiteral("ПС"), QDate(2026, 3, 31), 0, {}, {tagged("702", "123", 95000, store)});
    }

    qint64 doc(const QString &type, const QDate &date, qint64 partnerId, const QString &basis,
               const QList<EntryLine> &lines, bool posted = true)
    {
        Document d;
        d.typeCode = type;
        d.kind = type == QStringLiteral("ФП") ? DocKind::Buy : DocKind::Order;
        d.date = date;
        d.partnerId = partnerId;
        d.basis = basis;
        d.lines = lines;
        const qint64 id = repo().insertDraft(d);
        if (posted)
            post(id);
        return id;
    }

    void year()
    {
        const QString fuel = QStringLiteral("гориво");
        doc(QStringLiteral("МО"), QDate(2026, 1, 10), alfa, fuel,
            {tagged("602", "401", 10000, store), tagged("629", "401", 2000, office), tagged("602", "401", 500)});
        doc(QStringLiteral("МО"), QDate(2026, 2, 14), alfa, QStringLiteral("гориво за февруари"),
            {tagged("401", "602", 300, store), tagged("602", "401", 700, store, QStringLiteral("кафе"))});
        doc(QStringLiteral("МО"), QDate(2026, 3, 20), alfa, QStringLiteral("Гориво"), {tagged("602", "401", 1100)});
        doc(QStringLiteral("МО"), QDate(2026, 1, 15), beta, fuel, {tagged("602", "401", 4000, store)});
        doc(QStringLiteral("ФП"), QDate(2026, 1, 12), alfa, fuel, {tagged("602", "401", 5000, store)});
        doc(QStringLiteral("МО"), QDate(2026, 1, 10), alfa, fuel, {tagged("602", "503", 6000, store), tagged("702", "401", 800)});
        doc(QStringLiteral("МО"), QDate(2025, 12, 31), alfa, fuel, {tagged("602", "401", 100, store)});
        doc(QStringLiteral("МО"), QDate(2027, 1, 1), alfa, fuel, {tagged("602", "401", 100, store)});
        doc(QStringLiteral("МО"), QDate(2026, 1, 11), alfa, fuel, {tagged("602", "401", 999, store)}, false);
    }

    // ФА 0000000100 of 10.03.2026 to Алфа, 1 000,00 and 200,00 VAT (411/702, 411/4532), and after it by `chain`:
    //   "storno": its red storno СТ of 12.03;
    //   "note": its whole credit note КИ of 11.03 (411/702 −1 000,00, 411/4532 −200,00);
    //   "note storno": that note and the note's red storno СТ of 12.03 (411/702 1 000,00, 411/4532 200,00);
    //   "part": a credit note КИ 0000000101 of 11.03 of part of it, 300,00 and 60,00 VAT, a note of its own;
    //   "part storno": that note and its red storno СТ of 12.03.
    // The ids of the invoice and of the credit note (0 without one).
    std::pair<qint64, qint64> invoiceChain(const QString &chain)
    {
        const auto written = [&](const QString &type, int day, qint64 of, qint64 base, qint64 related = 0) {
            Document d;
            d.typeCode = type;
            d.kind = type == QStringLiteral("СТ") ? DocKind::Order : DocKind::Sell;
            d.date = QDate(2026, 3, day);
            d.partnerId = alfa;
            d.stornoOf = of;
            d.lines = {line(QStringLiteral("411"), QStringLiteral("702"), base),
                       line(QStringLiteral("411"), QStringLiteral("4532"), base / 5)};
            const qint64 id = repo().insertDraft(d);
            if (related > 0) {
                DocExtras extras;
                extras.relatedDocId = related;
                repo().saveExtras(id, extras);
            }
            post(id);
            return id;
        };
        nextNumber = 100;
        const qint64 invoice = written(QStringLiteral("ФА"), 10, 0, 100000);
        qint64 note = 0;
        if (chain.startsWith(QLatin1String("note")))
            note = written(QStringLiteral("КИ"), 11, invoice, -100000);
        else if (chain.startsWith(QLatin1String("part")))
            note = written(QStringLiteral("КИ"), 11, 0, -30000, invoice);
        if (chain == QLatin1String("storno"))
            written(QStringLiteral("СТ"), 12, invoice, -100000);
        else if (chain == QLatin1String("note storno"))
            written(QStringLiteral("СТ"), 12, note, 100000);
        else if (chain == QLatin1String("part storno"))
            written(QStringLiteral("СТ"), 12, note, 30000);
        return {invoice, note};
    }

    ReportBuilder builder() const { return ReportBuilder(*db, user); }
    int audits(const QString &action) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ? AND entity = 'report_template'"),
                     {action});
    }
};

const ReportRange Year2026{QDate(2026, 1, 1), QDate(2026, 12, 31)};

QStringList rowTexts(const ReportResult &r)
{
    QStringList out;
    for (const ReportRow &row : r.rows) {
        QStringList parts = row.values;
        for (qint64 a : row.amounts)
            parts << QString::number(a);
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT

private slots:
    // The builder's groups and sums against a query of the test's own over the journal lines: each line is taken
    // twice through a two-row cross join, and the filters are written without LIKE.
    void reportMatchesAnIndependentQuery()
    {
        Fixture f;
        f.year();
        ReportSpec spec;
        spec.name = QStringLiteral("Гориво по центрове");
        spec.groups = {QStringLiteral("dim:%1").arg(f.centres), QStringLiteral("counter"), QStringLiteral("month")};
        spec.measures = {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("balance"), QStringLiteral("count")};
        spec.accounts = QStringLiteral("60; 62");
        spec.counters = QStringLiteral("40");
        spec.partner = f.alfa;
        spec.docType = QStringLiteral("МО");
        spec.text = QStringLiteral("  гориво ");
        const ReportResult result = f.builder().run(spec, Year2026);
        QCOMPARE(result.groupTitles, (QStringList{"Центрове", "Кореспондираща сметка", "Месец"}));
        QCOMPARE(result.measureTitles, (QStringList{"Дебит", "Кредит", "Дебит − кредит", "Брой статии"}));
        QCOMPARE(result.countFlags, (QList<bool>{false, false, false, true}));

        QSqlQuery q = f.db->exec(QStringLiteral(
            "SELECT COALESCE(dv.name, '—'), CASE s.k WHEN 1 THEN e.credit_code ELSE e.debit_code END, "
            "substr(d.doc_date, 6, 2) || '.' || substr(d.doc_date, 1, 4), "
            "SUM(CASE s.k WHEN 1 THEN e.amount_cents ELSE 0 END), SUM(CASE s.k WHEN 2 THEN e.amount_cents ELSE 0 END), "
            "COUNT(*) FROM entries e JOIN documents d ON d.id = e.document_id "
            "CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2) s "
            "LEFT JOIN entry_dims ed ON ed.entry_id = e.id AND ed.dimension_id = ? "
            "LEFT JOIN dimension_values dv ON dv.id = ed.value_id "
            "WHERE d.status = 'posted' AND d.doc_date >= '2026-01-01' AND d.doc_date <= '2026-12-31' "
            "AND substr(CASE s.k WHEN 1 THEN e.debit_code ELSE e.credit_code END, 1, 2) IN ('60', '62') "
            "AND substr(CASE s.k WHEN 1 THEN e.credit_code ELSE e.debit_code END, 1, 2) = '40' "
            "AND COALESCE(e.partner_id, d.partner_id) = ? AND d.type_code = 'МО' "
            "AND (instr(e.note, 'гориво') > 0 OR instr(d.basis, 'гориво') > 0 OR instr(COALESCE(d.number, ''), 'гориво') > 0) "
            "GROUP BY 1, 2, substr(d.doc_date, 1, 7) ORDER BY 1, 2, substr(d.doc_date, 1, 7)"),
            {f.centres, f.alfa});
        QStringList expected;
        QList<qint64> totals{0, 0, 0, 0};
        while (q.next()) {
            const qint64 debit = q.value(3).toLongLong();
            const qint64 credit = q.value(4).toLongLong();
            expected << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    QString::number(debit), QString::number(credit), QString::number(debit - credit),
                                    q.value(5).toString()}
                            .join(QLatin1Char('|'));
            totals[0] += debit;
            totals[1] += credit;
            totals[2] += debit - credit;
            totals[3] += q.value(5).toLongLong();
        }
        QCOMPARE(rowTexts(result), expected);
        QCOMPARE(result.totals, totals);
        // And by hand: Склад has 100,00 in January and 7,00 debit, 3,00 credit in February; Офис 20,00; the line
        // without a centre 5,00. The capital "Гориво" of March, Бета, the invoice, 503, 702 and the other years are out.
        QCOMPARE(rowTexts(result), (QStringList{"Офис|401|01.2026|2000|0|2000|1", "Склад|401|01.2026|10000|0|10000|1",
                                                "Склад|401|02.2026|700|300|400|2", "—|401|01.2026|500|0|500|1"}));
        QCOMPARE(result.totals, (QList<qint64>{13200, 300, 12900, 5}));
    }

    void sidesAndRowFacts()
    {
        Fixture f;
        f.year();
        ReportSpec spec;
        spec.groups = {QStringLiteral("month")};
        spec.measures = {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("balance"),
                         QStringLiteral("count"), QStringLiteral("debit")};
        const ReportResult all = f.builder().run(spec, Year2026);
        // Without prefixes each line adds both sides: debit = credit, balance 0, twice the lines.
        QCOMPARE(rowTexts(all), (QStringList{"01.2026|28300|28300|0|14|28300", "02.2026|1000|1000|0|4|1000",
                                             "03.2026|1100|1100|0|2|1100"}));
        QCOMPARE(all.totals, (QList<qint64>{30400, 30400, 0, 20, 30400}));

        // By account with the prefix 401: every side on one account; by document: one document.
        spec.groups = {QStringLiteral("account"), QStringLiteral("document")};
        spec.measures = {QStringLiteral("balance")};
        spec.accounts = QStringLiteral("401");
        spec.text = QStringLiteral("кафе");
        const ReportResult coffee = f.builder().run(spec, Year2026);
        QCOMPARE(coffee.rows.size(), 1);
        QCOMPARE(coffee.rows.first().account, QStringLiteral("401"));
        QVERIFY(coffee.rows.first().documentId > 0);
        QCOMPARE(coffee.rows.first().amounts, QList<qint64>{-700});

        // Names by id, "—" for lines without one; the note falls back on the basis, then on nothing.
        f.doc(QStringLiteral("МО"), QDate(2026, 5, 5), 0, {}, {f.tagged("702", "401", 100)});
        ReportSpec names;
        names.groups = {QStringLiteral("partner"), QStringLiteral("note"), QStringLiteral("item")};
        names.measures = {QStringLiteral("debit"), QStringLiteral("count")};
        names.accounts = QStringLiteral("702");
        QCOMPARE(rowTexts(f.builder().run(names, Year2026)), (QStringList{"Алфа ЕООД|гориво|—|800|1", "—||—|100|1"}));

        // A range without lines: titles, no rows, zero totals.
        const ReportResult none = f.builder().run(spec, ReportRange{QDate(2030, 1, 1), QDate(2030, 1, 31)});
        QCOMPARE(none.groupTitles.size(), 2);
        QVERIFY(none.rows.isEmpty());
        QCOMPARE(none.totals, QList<qint64>{0});
    }

    // 702 by its counter account through January and February: a storno counts on the sides of what it takes back,
    // by either kind, so the storno of an invoice cancels it and the storno of its whole credit note restores it.
    void reversalsCountAsWhatTheyTakeBack_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("row");
        QTest::newRow("invoice, red storno") << false << false << "411|0|0|0";
        QTest::newRow("invoice, storno by reverse entry") << false << true << "411|0|0|0";
        QTest::newRow("credit note, red storno") << true << false << "411|0|100000|1";
        QTest::newRow("credit note, storno by reverse entry") << true << true << "411|0|100000|1";
    }
    void reversalsCountAsWhatTheyTakeBack()
    {
        QFETCH(bool, note);
        QFETCH(bool, reverse);
        QFETCH(QString, row);
        Fixture f;
        f.reversedSale(0, note, reverse);
        ReportSpec spec;
        spec.groups = {QStringLiteral("counter")};
        spec.measures = {QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("count")};
        spec.accounts = QStringLiteral("702");
        QCOMPARE(rowTexts(f.builder().run(spec, ReportRange{QDate(2026, 1, 1), QDate(2026, 2, 28)})), QStringList{row});
    }

    // March 2026 on the chains of `invoiceChain`, the credit and the lines counted: a storno or a whole credit note
    // is the document it takes back, filtered and grouped as that one, each of its lines one line fewer of it; the
    // storno of the whole note is the invoice again. A note of part of an invoice stays a КИ of its own. `opens` is
    // the document the first row opens.
    void reversalsFilterAsWhatTheyTakeBack_data()
    {
        QTest::addColumn<QString>("chain");
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("opens");
        const QString a = QStringLiteral("702");
        QTest::newRow("stornoed, ФА") << "storno" << "ФА" << "partner" << a << QStringList{"Алфа ЕООД|0|0"} << "invoice";
        QTest::newRow("stornoed, СТ") << "storno" << "СТ" << "partner" << a << QStringList{} << "";
        QTest::newRow("stornoed, by type") << "storno" << "" << "doctype" << a << QStringList{"ФА|0|0"} << "invoice";
        // 411/702 and 411/4532 on both sides: four lines, and four fewer.
        QTest::newRow("stornoed, by type, all accounts") << "storno" << "" << "doctype" << "" << QStringList{"ФА|0|0"}
                                                         << "invoice";
        QTest::newRow("stornoed, by document") << "storno" << "" << "document" << a
                                               << QStringList{"ФА 0000000100|0|0"} << "invoice";
        QTest::newRow("credited whole, ФА") << "note" << "ФА" << "partner" << a << QStringList{"Алфа ЕООД|0|0"}
                                            << "invoice";
        QTest::newRow("credited whole, КИ") << "note" << "КИ" << "partner" << a << QStringList{} << "";
        QTest::newRow("credit note stornoed, КИ") << "note storno" << "КИ" << "partner" << a << QStringList{} << "";
        QTest::newRow("credit note stornoed, ФА") << "note storno" << "ФА" << "partner" << a
                                                  << QStringList{"Алфа ЕООД|100000|1"} << "invoice";
        // 1 200,00 on 702 and 4532, four lines: the invoice's, the note's four fewer, the storno's four again.
        QTest::newRow("credit note stornoed, by type, all accounts") << "note storno" << "" << "doctype" << ""
                                                                     << QStringList{"ФА|120000|4"} << "invoice";
        QTest::newRow("credit note stornoed, by document") << "note storno" << "" << "document" << a
                                                           << QStringList{"ФА 0000000100|100000|1"} << "invoice";
        QTest::newRow("part, ФА") << "part" << "ФА" << "partner" << a << QStringList{"Алфа ЕООД|100000|1"} << "invoice";
        QTest::newRow("part, КИ") << "part" << "КИ" << "partner" << a << QStringList{"Алфа ЕООД|-30000|1"} << "note";
        QTest::newRow("part, by document") << "part" << "" << "document" << a
                                           << QStringList{"КИ 0000000101|-30000|1", "ФА 0000000100|100000|1"} << "note";
        QTest::newRow("part stornoed, КИ") << "part storno" << "КИ" << "partner" << a << QStringList{"Алфа ЕООД|0|0"}
                                           << "note";
        QTest::newRow("part stornoed, by type") << "part storno" << "" << "doctype" << a
                                                << QStringList{"КИ|0|0", "ФА|100000|1"} << "note";
    }
    void reversalsFilterAsWhatTheyTakeBack()
    {
        QFETCH(QString, chain);
        QFETCH(QString, docType);
        QFETCH(QString, group);
        QFETCH(QString, accounts);
        QFETCH(QStringList, rows);
        QFETCH(QString, opens);
        Fixture f;
        const auto [invoice, note] = f.invoiceChain(chain);
        ReportSpec spec;
        spec.groups = {group};
        spec.measures = {QStringLiteral("credit"), QStringLiteral("count")};
        spec.accounts = accounts;
        spec.docType = docType;
        const ReportResult result = f.builder().run(spec, ReportRange{QDate(2026, 3, 1), QDate(2026, 3, 31)});
        QCOMPARE(rowTexts(result), rows);
        if (!rows.isEmpty())
            QCOMPARE(result.rows.first().documentId, opens == QLatin1String("note") ? note : invoice);
    }

    void problems_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("measures");
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QString>("problem");
        const QStringList d{QStringLiteral("debit")};
        QTest::newRow("no group") << QStringList{} << d << QString() << "Изберете поне едно поле, по което да се групира справката.";
        QTest::newRow("deleted dimension") << QStringList{"dim:77"} << d << QString() << "Непознато поле за групиране: dim:77.";
        QTest::newRow("twice") << QStringList{"month", "month"} << d << QString() << "Едно поле е избрано два пъти.";
        QTest::newRow("no measure") << QStringList{"month"} << QStringList{} << QString()
                                    << "Изберете поне една сума: дебит, кредит, разлика или брой.";
        QTest::newRow("unknown measure") << QStringList{"month"} << QStringList{"Debit"} << QString() << "Непозната сума: Debit.";
        QTest::newRow("bad prefix") << QStringList{"month"} << d << "60, 60a;4531"
                                    << "„60a“ не е сметка: въведете номера или начала на номера, разделени със запетая.";
        QTest::newRow("fine") << QStringList{"month", "counter"} << d << "60, 61;4531" << QString();
    }

    void problems()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, measures);
        QFETCH(QString, accounts);
        QFETCH(QString, problem);
        Fixture f;
        ReportSpec spec;
        spec.groups = groups;
        spec.measures = measures;
        spec.accounts = accounts;
        QCOMPARE(f.builder().problem(spec), problem);
        if (!problem.isEmpty())
            QVERIFY(f.builder().run(spec, Year2026).measureTitles.isEmpty());
    }

    void savingIsAudited()
    {
        Fixture f;
        ReportSpec spec;
        spec.name = QStringLiteral("  Гориво   по центрове ");
        spec.groups = {QStringLiteral("month")};
        spec.measures = {QStringLiteral("debit")};
        const OpResult first = f.builder().save(spec);
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(f.audits(QStringLiteral("Записана справка „Гориво по центрове“")), 1);
        spec.name = QStringLiteral("Разходи");
        const OpResult second = f.builder().save(spec);
        QVERIFY(second.ok());

        // Renaming the second to the first's name, even with other spacing, is refused and writes nothing.
        spec.id = second.id;
        const QByteArray before = f.db->scalar(QStringLiteral("SELECT group_concat(name || spec, ',') FROM report_templates")).toByteArray();
        const int records = f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
        for (const char *taken : {"Гориво по центрове", " Гориво  по центрове"}) {
            spec.name = QString::fromUtf8(taken);
            QCOMPARE(f.builder().save(spec).error, QStringLiteral("Вече има справка с това име."));
        }
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT group_concat(name || spec, ',') FROM report_templates")).toByteArray(), before);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), records);
        // Another letter case is another name.
        spec.name = QStringLiteral("гориво по центрове");
        QVERIFY(f.builder().save(spec).ok());

        // A change keeps the id and is stored as compact JSON with sorted keys.
        spec.name = QStringLiteral("Разходи по месеци");
        spec.groups = {QStringLiteral("month"), QStringLiteral("account")};
        spec.partner = 5;
        const OpResult changed = f.builder().save(spec);
        QCOMPARE(changed.id, second.id);
        QCOMPARE(f.audits(QStringLiteral("Записана справка „Разходи по месеци“")), 1);
        QCOMPARE(f.db->scalar(QStringLiteral("SELECT spec FROM report_templates WHERE id = ?"), {second.id}).toString(),
                 QStringLiteral("{\"accounts\":\"\",\"counters\":\"\",\"docType\":\"\",\"groups\":[\"month\",\"account\"],"
                                "\"measures\":[\"debit\"],\"partner\":5,\"text\":\"\"}"));
        const std::optional<ReportSpec> loaded = f.builder().load(second.id);
        QVERIFY(loaded && !loaded->damaged);
        QCOMPARE(loaded->groups, spec.groups);
        QCOMPARE(loaded->partner, 5);
        QCOMPARE(f.builder().templates().size(), 2);

        // Deleting takes the report's mailing schedules with it.
        f.db->exec(QStringLiteral("INSERT INTO report_schedules (view_key, title, recipients, frequency) "
                                  "VALUES (?, 'x', 'a@b.bg', 'daily'), ('rep.q:999', 'y', 'a@b.bg', 'daily')"),
                   {QStringLiteral("rep.q:%1").arg(second.id)});
        QVERIFY(f.builder().remove(second.id).ok());
        QCOMPARE(f.audits(QStringLiteral("Изтрита справка")), 1);
        QVERIFY(!f.builder().load(second.id));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM report_schedules")), 1);

        // Refusals: no name, a bad definition, no right.
        ReportSpec bad = spec;
        bad.id = 0;
        bad.name = QStringLiteral("  ");
        QCOMPARE(f.builder().save(bad).error, QStringLiteral("Въведете име на справката."));
        bad.name = QStringLiteral("Нова");
        bad.groups.clear();
        QCOMPARE(f.builder().save(bad).error, QStringLiteral("Изберете поне едно поле, по което да се групира справката."));
        QVERIFY(!ReportBuilder(*f.db, QStringLiteral("Никой")).save(spec).ok());
        QVERIFY(!ReportBuilder(*f.db, QStringLiteral("Никой")).remove(first.id).ok());
        QVERIFY(f.builder().load(first.id));
    }

    void damagedDefinitions()
    {
        Fixture f;
        f.db->exec(QStringLiteral("INSERT INTO report_templates (id, name, spec) VALUES (7, 'Счупена', '{\"groups\": [\"month\"'), "
                                  "(8, 'Масив', '[1, 2]'), (9, 'Странна', '{\"groups\": [\"month\", 5], \"measures\": "
                                  "[\"debit\"], \"partner\": 12.7, \"text\": 3}')"));
        for (qint64 id : {7, 8}) {
            const std::optional<ReportSpec> spec = f.builder().load(id);
            QVERIFY(spec && spec->damaged);
            QVERIFY(spec->groups.isEmpty() && spec->measures.isEmpty());
            QCOMPARE(f.builder().problem(*spec), QStringLiteral("Изберете поне едно поле, по което да се групира справката."));
            QVERIFY(f.builder().run(*spec, Year2026).rows.isEmpty());
        }
        const std::optional<ReportSpec> odd = f.builder().load(9);
        QVERIFY(odd && !odd->damaged);
        QCOMPARE(odd->groups, (QStringList{"month", ""}));
        QCOMPARE(odd->partner, 12);
        QCOMPARE(odd->text, QString());
        QCOMPARE(f.builder().templates().size(), 3);
    }

    // Start Wednesday 16.12.2026: weeks from 17.12; by hand, in cents:
    //   opening: 503 30 000 (bank) + 501 5 000 (till); the POS account on 504 holds 999 and is not counted
    //   receivables: due 16.12 (start) 10 000 → week 1, overdue; due 17.12 15 000 − 5 000 paid → week 1;
    //                due 24.12 3 000 → week 2; no due date 2 000 → week 1; due 11.02.2027 (after the last week) out
    //   payables: due 01.10 20 000 → week 1, overdue; due 10.02.2027 4 000 → week 8
    //   loan taken: an unpaid instalment of 01.09 (900 + 100) → week 1; one of 05.01.2027 (900 + 50) → week 3;
    //   a paid one is out; loan given: instalment 07.01.2027 of 2 000 → week 4 as −2 000
    void cashForecast()
    {
        Fixture f;
        f.db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code) VALUES ('bank', 'Банка', '503'), "
                                  "('cash', 'Каса', '501'), ('pos', 'ПОС', '504')"));
        f.opening(QStringLiteral("503"), 2026, 0, 30000);
        f.opening(QStringLiteral("501"), 2026, 0, 5000);
        f.opening(QStringLiteral("504"), 2026, 0, 999);
        const QDate start(2026, 12, 16);
        f.sale(f.alfa, QDate(2026, 12, 1), 10000, 0, start);
        const qint64 partly = f.sale(f.alfa, QDate(2026, 12, 1), 15000, 0, QDate(2026, 12, 17));
        f.sale(f.alfa, QDate(2026, 12, 1), 3000, 0, QDate(2026, 12, 24));
        f.sale(f.beta, QDate(2026, 12, 1), 2000, 0);
        f.sale(f.beta, QDate(2026, 12, 1), 7000, 0, QDate(2027, 2, 11));
        f.invoice(QStringLiteral("ФП"), DocKind::Buy, f.beta, QDate(2026, 9, 1), 20000, 0, QDate(2026, 10, 1));
        f.invoice(QStringLiteral("ФП"), DocKind::Buy, f.beta, QDate(2026, 12, 1), 4000, 0, QDate(2027, 2, 10));
        f.payment(QDate(2026, 12, 5), {test::LedgerBooks::line(QStringLiteral("503"), QStringLiteral("411"), 5000, f.alfa)},
                  {SettlementInput{1, QStringLiteral("doc:%1").arg(partly), Money{5000}, {}}});
        const auto loan = [&](const QString &kind) {
            return f.db->exec(QStringLiteral("INSERT INTO loans (kind, name, principal_cents, rate_micros, start_date, "
                                             "first_due, instalments, method, principal_account, interest_account) "
                                             "VALUES (?, ?, 100000, 0, '2026-01-01', '2026-02-01', 12, 'linear', '503', '629')"),
                             {kind, kind})
                .lastInsertId()
                .toLongLong();
        };
        const qint64 taken = loan(QStringLiteral("taken"));
        const qint64 given = loan(QStringLiteral("given"));
        const auto instalment = [&](qint64 id, int no, const QString &due, qint64 principal, qint64 interest, qint64 doc) {
            f.db->exec(QStringLiteral("INSERT INTO loan_schedule (loan_id, \"no\", due_date, principal_cents, interest_cents, "
                                      "balance_cents, rate_micros, document_id) VALUES (?, ?, ?, ?, ?, 0, 0, ?)"),
                       {id, no, due, principal, interest, doc > 0 ? QVariant(doc) : QVariant(QMetaType(QMetaType::LongLong))});
        };
        const qint64 paidDoc = f.document(QDate(2026, 8, 1), {test::LedgerBooks::line(QStringLiteral("629"), QStringLiteral("401"), 1)});
        instalment(taken, 1, QStringLiteral("2026-08-01"), 900, 100, paidDoc);
        instalment(taken, 2, QStringLiteral("2026-09-01"), 900, 100, 0);
        instalment(taken, 3, QStringLiteral("2027-01-05"), 900, 50, 0);
        instalment(given, 1, QStringLiteral("2027-01-07"), 2000, 0, 0);

        const CashForecast cf = ForecastService(*f.db).cash(start, 8);
        // The payment of 05.12 moved 5 000 from 411 to the bank.
        QCOMPARE(cf.opening.cents, 40000);
        QCOMPARE(cf.overdueReceivables, Money{10000});
        QCOMPARE(cf.overduePayables, Money{20000});
        QCOMPARE(cf.weeks.size(), 8);
        QCOMPARE(cf.weeks.first().start, QDate(2026, 12, 17));
        QCOMPARE(cf.weeks.first().end, QDate(2026, 12, 23));
        QCOMPARE(cf.weeks.last().start, QDate(2027, 2, 4));
        QCOMPARE(cf.weeks.last().end, QDate(2027, 2, 10));
        const QList<qint64> in{22000, 3000, 0, 0, 0, 0, 0, 0};
        const QList<qint64> out{20000, 0, 0, 0, 0, 0, 0, 4000};
        const QList<qint64> loans{1000, 0, 950, -2000, 0, 0, 0, 0};
        qint64 running = 40000;
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(cf.weeks.at(k).inflows, Money{in.at(k)});
            QCOMPARE(cf.weeks.at(k).outflows, Money{out.at(k)});
            QCOMPARE(cf.weeks.at(k).loans, Money{loans.at(k)});
            running += in.at(k) - out.at(k) - loans.at(k);
            QCOMPARE(cf.weeks.at(k).closing, Money{running});
        }
        QCOMPARE(cf.weeks.last().closing, Money{41050});

        const CashForecast none = ForecastService(*f.db).cash(start, 0);
        QCOMPARE(none.opening, Money{40000});
        QVERIFY(none.weeks.isEmpty());
        QCOMPARE(none.overdueReceivables, Money{0});
    }

    // By hand for March 2026: Склад sells 1 000,00 (411/702) and spends 300,00 (602/401) and gets back 20,00
    // (401/602); Офис spends 150,00 and sells goods at cost 40,00 (702/304 counts as cost), of which a supplier's
    // note takes back 10,00 (304/702 lowers the cost, it is no revenue); a sale of 200,00 has no centre; a returned
    // sale 702/411 of 50,00 lowers Склад's revenue; the closing entry is out.
    void segments()
    {
        Fixture f;
        f.march();
        f.doc(QStringLiteral("МО"), QDate(2026, 3, 3), f.alfa, {}, {f.tagged("304", "702", 1000, f.office)});
        const ReportRange march{QDate(2026, 3, 1), QDate(2026, 3, 31)};
        const SegmentService s(*f.db);

        const QList<SegmentResult> centres = s.byDimension(f.centres, march);
        QCOMPARE(centres.size(), 3);
        QCOMPARE(centres.at(0).name, QStringLiteral("Склад"));
        QCOMPARE(centres.at(0).revenue, Money{95000});
        QCOMPARE(centres.at(0).cost, Money{28000});
        QCOMPARE(centres.at(1).name, QStringLiteral("Офис"));
        QCOMPARE(centres.at(1).revenue, Money{0});
        QCOMPARE(centres.at(1).cost, Money{18000});
        QCOMPARE(centres.at(2).id, 0);
        QCOMPARE(centres.at(2).name, QStringLiteral("Без стойност"));
        QCOMPARE(centres.at(2).revenue, Money{20000});
        Money sum;
        for (const SegmentResult &r : centres)
            sum += r.result();
        // The company's result of March: revenue 1 150,00, cost 460,00.
        QCOMPARE(sum, Money{95000 + 20000 - 28000 - 18000});

        const QList<SegmentResult> partners = s.byPartner(march);
        QCOMPARE(partners.size(), 1);
        QCOMPARE(partners.first().code, QStringLiteral("111111111"));
        QCOMPARE(partners.first().result(), sum);
        QCOMPARE(s.byItem(march).size(), 1);
        QCOMPARE(s.byItem(march).first().name, QStringLiteral("Без стока или услуга"));
    }

    // The March of `segments` with a third centre 03 Цех (no postings) and 99,99 of 602/401 without a centre.
    // "Офис по площ" shares Офис's class-6 costs (602 150,00; the 702/304 is no class-6 line) as Склад 1 : Цех 2:
    // 50,00 and 100,00 (the last code takes the rest).
    // "Общи" shares the 99,99 without a centre by own costs, Склад 280,00 : Офис 190,00 : Цех 0:
    // 99,99 × 280 / 470 = 59,5685 → 59,57; 99,99 × 190 / 470 = 40,4215 → 40,42; Цех the rest, 0,00.
    // A paused rule and a rule of another dimension move nothing.
    void segmentsAfterAllocation()
    {
        Fixture f;
        f.march();
        const qint64 workshop = f.value(QStringLiteral("03"), QStringLiteral("Цех"));
        f.doc(QStringLiteral("МО"), QDate(2026, 3, 20), f.beta, {}, {f.tagged("602", "401", 9999)});
        const qint64 other =
            f.db->exec(QStringLiteral("INSERT INTO dimensions (code, name) VALUES ('ОБ', 'Обект')")).lastInsertId().toLongLong();
        f.db->exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name) VALUES (?, 'О1', 'Обект 1')"), {other});
        f.db->exec(QStringLiteral("INSERT INTO users (login, full_name, role) VALUES ('gl', 'Главна Счетоводителка', "
                                  "'chief_accountant')"));
        const AllocationService rules(*f.db, QStringLiteral("Главна Счетоводителка"));
        const auto save = [&](const QString &name, qint64 dimension, qint64 source, const QString &key,
                              const QString &targets, bool active) {
            AllocationRule r;
            r.name = name;
            r.dimensionId = dimension;
            r.sourceValueId = source;
            r.accounts = QStringLiteral("6");
            r.keyKind = key;
            r.active = active;
            const OpResult saved = rules.save(r, targets);
            QVERIFY2(saved.ok(), qPrintable(saved.error));
        };
        save(QStringLiteral("Офис по площ"), f.centres, f.office, QStringLiteral("fixed"), QStringLiteral("01=1; 03=2"), true);
        save(QStringLiteral("Общи"), f.centres, 0, QStringLiteral("direct"), QStringLiteral("01; 02; 03"), true);
        save(QStringLiteral("Пауза"), f.centres, f.store, QStringLiteral("fixed"), QStringLiteral("02=1"), false);
        save(QStringLiteral("Обекти"), other, 0, QStringLiteral("fixed"), QStringLiteral("О1=1"), true);
        const ReportRange range{QDate(2026, 3, 1), QDate(2026, 3, 31)};

        const QList<SegmentResult> centres = SegmentService(*f.db).byDimension(f.centres, range);
        struct Expected {
            qint64 id;
            qint64 revenue, cost, allocated, result;
        };
        const QList<Expected> expected{
            {f.store, 95000, 28000, 5000 + 5957, 95000 - 28000 - 10957},
            {f.office, 0, 19000, -15000 + 4042, -19000 + 10958},
            {workshop, 0, 0, 10000, -10000},
            {0, 20000, 9999, -9999, 20000},
        };
        QCOMPARE(centres.size(), expected.size());
        Money allocated;
        Money result;
        for (qsizetype k = 0; k < expected.size(); ++k) {
            const SegmentResult &r = centres.at(k);
            QCOMPARE(r.id, expected.at(k).id);
            QCOMPARE(r.revenue, Money{expected.at(k).revenue});
            QCOMPARE(r.cost, Money{expected.at(k).cost});
            QCOMPARE(r.allocated, Money{expected.at(k).allocated});
            QCOMPARE(r.result(), Money{expected.at(k).result});
            allocated += r.allocated;
            result += r.result();
        }
        QCOMPARE(centres.last().name, QStringLiteral("Без стойност"));
        QCOMPARE(allocated, Money{0});
        // The company's result of March: revenue 1 150,00 less cost 280,00 + 190,00 + 99,99.
        QCOMPARE(result, Money{115000 - 56999});
        // Partners and items have nothing allocated.
        for (const SegmentResult &r : SegmentService(*f.db).byPartner(range))
            QCOMPARE(r.allocated, Money{0});
    }

    void monthly()
    {
        Fixture f;
        f.year();
        const QHash<QString, Turnover> m = monthlyTurnovers(*f.db, 2026);
        QCOMPARE(m.value(QStringLiteral("01|602")).cost, Money{10000 + 500 + 4000 + 5000 + 6000});
        QCOMPARE(m.value(QStringLiteral("02|602")).cost, Money{700 - 300});
        QCOMPARE(m.value(QStringLiteral("01|702")).revenue, Money{-800});
        QCOMPARE(m.value(QStringLiteral("01|702")).cost, Money{0});
        QVERIFY(!m.contains(QStringLiteral("01|401")));
    }
};

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
