// The lines of an imported statement's draft removed in the form, as the grid's remove button does: each line keeps
// the invoices it pays and the files attached to it, and a removed line takes its own along, its files back to the
// inbox.

#include "docformfixture.h"

#include "core/documentrepository.h"
#include "services/attachments.h"
#include "services/bank.h"
#include "services/settlements.h"
#include "ui/documentform.h"
#include "ui/linegridmodel.h"

#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

// Both tests import a CSV statement with BankService, open the draft it makes in DocumentForm,
// change it and save it under the same id, then read the result back through the services and SQL.
// The invoices have to exist before the import, because the movements are matched to them at that
// point.
class TestStatementDraftLines : public QObject {
    Q_OBJECT

private slots:
    void removedLineTakesItsSettlements_data()
    {
        QTest::addColumn<bool>("known");   // Иван Петров has a partner's card
        QTest::addColumn<int>("removed"); // the grid's row removed
        // Line, invoice (or "кредит": the partner's credit of a payment that settles nothing), amount of each
        // settlement row saved.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("lines");  // partner ("—" for none), amount of each line saved
        QTest::addColumn<QList<qint64>>("paid"); // cents paid on ФА 101 and ФА 102
        // Line and file of each file on a line saved, then those back in the inbox; before, line 1 holds
        // „пп-101.pdf“, line 2 „пп-102.pdf“ and line 3 „наем.pdf“.
        QTest::addColumn<QStringList>("files");

        // Алфа pays ФА 101 and ФА 102 with 300,00 each; Иван Петров's 300,00 settles nothing.
        QTest::newRow("the first line") << false << 0 << QStringList{"1 102 300,00"}
                                        << QStringList{"Алфа ООД 300,00", "— 300,00"} << QList<qint64>{0, 30000}
                                        << QStringList{"1 пп-102.pdf", "2 наем.pdf", "входящи пп-101.pdf"};
        QTest::newRow("the middle line") << false << 1 << QStringList{"1 101 300,00"}
                                         << QStringList{"Алфа ООД 300,00", "— 300,00"} << QList<qint64>{30000, 0}
                                         << QStringList{"1 пп-101.pdf", "2 наем.pdf", "входящи пп-102.pdf"};
        QTest::newRow("the unmatched line") << false << 2 << QStringList{"1 101 300,00", "2 102 300,00"}
                                            << QStringList{"Алфа ООД 300,00", "Алфа ООД 300,00"}
                                            << QList<qint64>{30000, 30000}
                                            << QStringList{"1 пп-101.pdf", "2 пп-102.pdf", "входящи наем.pdf"};
        // Known, Иван's 300,00 stays his credit by a row of its own, which follows his line.
        QTest::newRow("before a credit") << true << 0 << QStringList{"1 102 300,00", "2 кредит 300,00"}
                                         << QStringList{"Алфа ООД 300,00", "Иван Петров 300,00"}
                                         << QList<qint64>{0, 30000}
                                         << QStringList{"1 пп-102.pdf", "2 наем.pdf", "входящи пп-101.pdf"};
    }

    void removedLineTakesItsSettlements()
    {
        QFETCH(bool, known);
        QFETCH(int, removed);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, lines);
        QFETCH(QList<qint64>, paid);
        QFETCH(QStringList, files);

        DocCompany c;
        const qint64 alfa = c.partner(c.db(), QStringLiteral("Алфа ООД"), QStringLiteral("Клиент"));
        // No saved line has partner -1, so without a card Иван's line falls through to "—" when
        // the names are put together below.
        const qint64 ivan = known ? c.partner(c.db(), QStringLiteral("Иван Петров"), QStringLiteral("Клиент")) : -1;
        // The invoices have to be numbered 101 and 102, as the statement's basis cites them.
        c.db().exec(QStringLiteral("UPDATE doc_series SET next_no = 101 WHERE type_code = 'ФА'"));
        DocumentForm form;
        QHash<QString, QString> numbers; // item key → invoice number
        QStringList invoices;
        for (const QString &number : {QStringLiteral("101"), QStringLiteral("102")}) {
            form.reset(QStringLiteral("sell"));
            form.setPartnerId(int(alfa));
            form.setDate(QStringLiteral("02.03.2026"));
            // With 20 % VAT, 250 comes to 300,00, so one movement pays one invoice in full.
            form.setBase(QStringLiteral("250"));
            form.setAccount(QStringLiteral("702"));
            const qint64 invoice = form.save(true);
            QVERIFY2(invoice > 0, qPrintable(form.error()));
            const QString key = QStringLiteral("doc:%1").arg(invoice);
            invoices << key;
            // Stops the test here if the numbering is off, before the statement cites invoices
            // that do not exist.
            QCOMPARE(DocumentRepository(c.db()).load(invoice)->reference(), QStringLiteral("ФА ") + number);
            numbers.insert(key, number);
        }
        // Алфа's two movements have the same day, amount and payer, so only the number in the
        // basis tells which invoice is meant. The IBAN is empty, which leaves the name to find the
        // partner by.
        const QByteArray csv = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n"
                                              "20.03.2026;300.00;Алфа ООД;;ф-ра 101\n"
                                              "20.03.2026;300.00;Алфа ООД;;ф-ра 102\n"
                                              "20.03.2026;300.00;Иван Петров;;наем\n")
                                   .toUtf8();
        const OpResult imported =
            BankService{c.db(), c.app->userName()}.importStatement(csv, QStringLiteral("s.csv"), 0);
        QVERIFY2(imported.ok(), qPrintable(imported.error));
        const SettlementService settlements{c.db()};
        // Reads the settlements afresh at each call, so the same lambda serves before and after
        // the removal. A row whose key is neither invoice's is written as "кредит".
        const auto rowsOf = [&] {
            QStringList out;
            for (const SettlementInput &row : settlements.forDocument(imported.id))
                out << QStringLiteral("%1 %2 %3").arg(row.lineNo).arg(numbers.value(row.key, QStringLiteral("кредит")), row.amount.toString());
            return out;
        };
        QStringList before{"1 101 300,00", "2 102 300,00"};
        if (known)
            before << QStringLiteral("3 кредит 300,00");
        // The state before the removal is fixed first, so that a later difference can only come
        // from the form.
        QCOMPARE(rowsOf(), before);
        const AttachmentService attachments{c.db(), c.app->userName()};
        const QStringList names{QStringLiteral("пп-101.pdf"), QStringLiteral("пп-102.pdf"), QStringLiteral("наем.pdf")};
        // The files hang on the entries' own ids, not on the document. A save that writes the
        // entries anew has to carry these links over, or the files would be missing from the query
        // at the end.
        for (int line = 1; line <= 3; ++line) {
            const qint64 entry = c.db()
                                     .scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ? AND line_no = ?"),
                                             {imported.id, line})
                                     .toLongLong();
            const OpResult added = attachments.add(names[line - 1], names[line - 1].toUtf8(), QStringLiteral("entry"),
                                                   entry, 0, QString());
            QVERIFY2(added.ok(), qPrintable(added.error));
        }

        QVERIFY(form.load(imported.id));
        QVERIFY(form.multi());
        QCOMPARE(form.grid()->count(), 3);
        form.grid()->removeAt(removed);
        // The same id back means the draft was rewritten in place and no second document was made.
        QCOMPARE(form.save(true), imported.id);

        QCOMPARE(rowsOf(), rows);
        // If the document does not load, an empty one makes the comparison of lines fail, where
        // reading an empty optional would be undefined.
        const Document doc = DocumentRepository(c.db()).load(imported.id).value_or(Document{});
        QStringList saved;
        Money fromAlfa;
        for (const EntryLine &line : doc.lines) {
            const QString name = line.partnerId == alfa   ? QStringLiteral("Алфа ООД")
                                 : line.partnerId == ivan ? QStringLiteral("Иван Петров")
                                                          : QStringLiteral("—");
            saved << QStringLiteral("%1 %2").arg(name, line.amount.toString());
            // Counts only lines that still credit 411, so a kept line that lost its account would
            // show in the sum even with partner and amount right. With the unmatched line removed,
            // two lines give 60000 cents; in the other cases one gives 30000.
            if (line.partnerId == alfa && line.credit == QLatin1String("411"))
                fromAlfa += line.amount;
        }
        QCOMPARE(saved, lines);
        QCOMPARE(fromAlfa, Money{30000 * qint64(lines.count(QStringLiteral("Алфа ООД 300,00")))});
        QCOMPARE(settlements.item(invoices[0])->paid, Money{paid[0]});
        QCOMPARE(settlements.item(invoices[1])->paid, Money{paid[1]});

        QStringList filed;
        // The join goes from link to entry, so a link to an entry that is gone drops out of the
        // list and the comparison fails.
        QSqlQuery q = c.db().exec(QStringLiteral("SELECT e.line_no, a.file_name FROM attachment_links l JOIN entries e "
                                                 "ON e.id = l.entity_id JOIN attachments a ON a.id = l.attachment_id "
                                                 "WHERE l.entity = 'entry' AND e.document_id = ? ORDER BY e.line_no"),
                                  {imported.id});
        while (q.next())
            filed << QStringLiteral("%1 %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        // The inbox is added after the lines' files, the order in which the expected lists are
        // written.
        for (const Attachment &file : attachments.list(QStringLiteral("inbox"), 0))
            filed << QStringLiteral("входящи ") + file.fileName;
        QCOMPARE(filed, files);
    }

    // A one-movement statement's draft saved again from its one field, redated to the month's end with a new basis,
    // still pays ФА 101 on the movement's day: its late interest stops there, not at the draft's date.
    void oneFieldKeepsTheMovementsDay()
    {
        DocCompany c;
        const qint64 alfa = c.partner(c.db(), QStringLiteral("Алфа ООД"), QStringLiteral("Клиент"));
        c.db().exec(QStringLiteral("UPDATE doc_series SET next_no = 101 WHERE type_code = 'ФА'"));
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setPartnerId(int(alfa));
        form.setDate(QStringLiteral("02.03.2026"));
        form.setBase(QStringLiteral("250"));
        form.setAccount(QStringLiteral("702"));
        const qint64 invoice = form.save(true);
        QVERIFY2(invoice > 0, qPrintable(form.error()));
        const QByteArray csv =
            QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n10.03.2026;300.00;Алфа ООД;;ф-ра 101\n").toUtf8();
        const OpResult imported =
            BankService{c.db(), c.app->userName()}.importStatement(csv, QStringLiteral("s.csv"), 0);
        QVERIFY2(imported.ok(), qPrintable(imported.error));

        QVERIFY(form.load(imported.id));
        // With a single movement the form shows its plain fields instead of the grid, and the
        // invoice paid is held in settleKey().
        QVERIFY(!form.multi());
        QCOMPARE(form.settleKey(), QStringLiteral("doc:%1").arg(invoice));
        // The draft was dated 10.03.2026 by its movement. Moving it 21 days on makes the two dates
        // differ, so a save that took the payment's day from the document would be caught by
        // paidOn below.
        form.setDate(QStringLiteral("31.03.2026"));
        form.setBasis(QStringLiteral("Извлечение за март"));
        QCOMPARE(form.save(true), imported.id);
        const QList<SettlementInput> rows = SettlementService{c.db()}.forDocument(imported.id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].key, QStringLiteral("doc:%1").arg(invoice));
        QCOMPARE(rows[0].amount, Money{30000});
        QCOMPARE(rows[0].paidOn, QDate(2026, 3, 10));
        QCOMPARE(DocumentRepository(c.db()).load(imported.id)->date, QDate(2026, 3, 31));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so moc's output for it is included below, after
// the definition it needs.
QTEST_MAIN(TestStatementDraftLines)
#include "tst_statementdraftlines.moc"
