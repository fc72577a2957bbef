// A credit note, issued or a supplier's, lowers what it is to: one whose total is above nought is refused.

#include "openfixture.h"

using namespace tuvel;
using namespace tuvel::test;

class TestCreditNoteSign : public QObject {
    Q_OBJECT

private slots:
    void creditNoteAboveNought_data();
    void creditNoteAboveNought();
    void receivedCreditNoteAboveNought_data();
    void receivedCreditNoteAboveNought();
};

namespace {

OpResult ok(const OpResult &r)
{
    if (!r.ok())
        qFatal("setup: %s", qPrintable(r.error));
    return r;
}

} // namespace

void TestCreditNoteSign::creditNoteAboveNought_data()
{
    QTest::addColumn<QString>("made"); // "lines", "single": saved so; "red", "above": a draft older builds stored
    QTest::addColumn<bool>("refused");
    QTest::newRow("lines above nought") << "lines" << true;
    QTest::newRow("single amount above nought") << "single" << true;
    QTest::newRow("older red draft posted") << "red" << false;
    QTest::newRow("older draft above nought posted") << "above" << true;
}

// ФА to Бета of 100,00 + 20 % VAT; a credit note of 2 × 10,00 lowers it by 24,00, red as a note issued from the invoice
// holds it. Above nought it would add 24,00 to what the invoice charges, as a debit note does.
void TestCreditNoteSign::creditNoteAboveNought()
{
    QFETCH(QString, made);
    QFETCH(bool, refused);
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 sold =
        ok(s.save(PostBooks::single(QStringLiteral("ФА"), b.bgPlain, QStringLiteral("702"), 10000), true)).id;
    DocumentInput note = made == QLatin1String("single")
                             ? PostBooks::single(QStringLiteral("КИ"), b.bgPlain, QStringLiteral("702"), 2000)
                             : invoice(b.bgPlain, {goodsLine(QStringLiteral("Отстъпка"), 2'000'000, 10'000'000)}, Day);
    const bool stored = made == QLatin1String("red") || made == QLatin1String("above");
    note.typeCode = stored ? QStringLiteral("ДИ") : QStringLiteral("КИ");
    if (!note.lines.isEmpty())
        note.lines.first().account = QStringLiteral("702");
    note.extras.relatedDocId = sold;
    note.extras.noteReason = QStringLiteral("Отстъпка");
    const QString message = QStringLiteral("Кредитното известие намалява фактурата и сумата му е със знак минус: "
                                           "въведете количествата или цените на редовете му със знак минус.");
    QString before = b.content();
    const SavedDocument saved = s.save(note, !stored);
    QCOMPARE(saved.error, stored ? QString() : message);
    if (stored) {
        b.asOlderCreditNoteDraft(saved.id, made == QLatin1String("red"));
        before = b.content();
        QCOMPARE(s.post(saved.id).error, refused ? message : QString());
    }
    if (refused) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.ledger(QStringLiteral("411")), 12000 - 2400);
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    QCOMPARE(b.broken(), QString());
}

void TestCreditNoteSign::receivedCreditNoteAboveNought_data()
{
    QTest::addColumn<QString>("made"); // "saved": from the form; "red", "above": a draft older builds stored
    QTest::addColumn<bool>("refused");
    QTest::newRow("saved above nought") << "saved" << true;
    QTest::newRow("older red draft posted") << "red" << false;
    QTest::newRow("older draft above nought posted") << "above" << true;
}

// ФП F-1 from Алфа of 100,00 + 20 % VAT, 120,00 on 401; the supplier's credit note of 20,00 + 4,00 lowers it to
// 96,00, red as the invoice's own lines turned. Above nought it would add 24,00 to what is owed, as a debit note does.
void TestCreditNoteSign::receivedCreditNoteAboveNought()
{
    QFETCH(QString, made);
    QFETCH(bool, refused);
    OpenBooks b;
    DocumentService s = b.service();
    const qint64 bought = ok(s.save(PostBooks::single(QStringLiteral("ФП"), b.bgWithVat, QStringLiteral("602"), 10000,
                                                      QStringLiteral("F-1")),
                                    true))
                              .id;
    QCOMPARE(b.ledger(QStringLiteral("401")), -12000);
    const bool stored = made != QLatin1String("saved");
    DocumentInput note = PostBooks::single(stored ? QStringLiteral("ПДИ") : QStringLiteral("ПКИ"), b.bgWithVat,
                                           QStringLiteral("602"), 2000, QStringLiteral("К-1"));
    note.extras.relatedDocId = bought;
    note.extras.noteReason = QStringLiteral("Отстъпка");
    const QString message = QStringLiteral("Кредитното известие намалява фактурата и сумата му е със знак минус: "
                                           "въведете количествата или цените на редовете му със знак минус.");
    QString before = b.content();
    const SavedDocument saved = s.save(note, !stored);
    QCOMPARE(saved.error, stored ? QString() : message);
    if (stored) {
        b.asOlderCreditNoteDraft(saved.id, made == QLatin1String("red"), QStringLiteral("ПКИ"));
        before = b.content();
        QCOMPARE(s.post(saved.id).error, refused ? message : QString());
    }
    if (refused) {
        QCOMPARE(b.content(), before);
        return;
    }
    QCOMPARE(b.ledger(QStringLiteral("401")), -12000 + 2400);
    QCOMPARE(b.field(QStringLiteral("status"), saved.id), QStringLiteral("posted"));
    QCOMPARE(b.broken(), QString());
}

QTEST_GUILESS_MAIN(TestCreditNoteSign)
#include "tst_creditnotesign.moc"
