// What a partner paid above an item after a credit note stays its credit on the item: the receivables and payables
// show it, so that they equal 411 and 401; it is given back by a payment the other way or set off against the
// partner's next item.

#include "services/postfixture.h"
#include "viewfixture.h"

#include "services/receivables.h"
#include "services/settlements.h"
#include "views/salesviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QDate Today(2026, 3, 31);

struct CreditBooks : PostBooks {
    views::Table view(const QString &key, const QString &param = {}, const QDate &today = Today) const
    {
        return views::salesBuilder(key)(views::Context{d(), {}, {}, QDate(today.year(), today.month(), 1), today,
                                                       param, {}, {}, false});
    }
    // A posted single-amount invoice of the base in cents to Алфа.
    qint64 invoice(const QString &type, qint64 base, const QString &number = {})
    {
        const OpResult r = service().save(single(type, bgWithVat, type == QStringLiteral("ФА") ? QStringLiteral("702")
                                                                                              : QStringLiteral("602"),
                                                 base, number),
                                          true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // A posted bank document of one line for Алфа, settling the item by the whole amount.
    OpResult bank(const QString &debit, const QString &credit, qint64 cents, const QString &key,
                  const QDate &date = Day.addDays(5))
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("БИ");
        in.date = date;
        in.partnerId = bgWithVat;
        SettlementInput paid;
        paid.key = key;
        paid.amount = Money{cents};
        in.settlements = {paid};
        EntryLine line = posted(debit, credit, cents, QStringLiteral("Плащане"));
        line.partnerId = bgWithVat;
        return service().saveLines(in, {line}, true);
    }
    ReceivablesService receivables() const { return ReceivablesService{d(), QStringLiteral("Иван Петров")}; }
};

QString key(qint64 id)
{
    return QStringLiteral("doc:%1").arg(id);
}

// "number rest action" of each row of a view of open items, and its chip.
QStringList shown(const views::Table &t, int restColumn)
{
    QStringList out;
    for (const views::Row &r : t.rows) {
        if (r.kind == QLatin1String("row"))
            out << texts(r)[1] + QLatin1Char(' ') + texts(r)[restColumn] + (r.action.isEmpty() ? QString()
                                                                                          : QLatin1Char(' ') + r.action);
    }
    out << t.chips.value(0).text;
    // Written with a plain minus and space.
    for (QString &text : out)
        text.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

// The payment status of the invoice in a list of invoices, with its style.
QString payment(const views::Table &t, qint64 docId)
{
    for (const views::Row &r : t.rows) {
        if (r.docId == docId)
            return r.cells.last().text + QStringLiteral(" · ") + r.cells.last().style;
    }
    return {};
}

} // namespace

class TestPartnerCredit : public QObject {
    Q_OBJECT

private slots:
    void creditNoteOnAPaidSale();
    void supplierNoteOnAPaidPurchase();
    void creditIsNotLate();
    void paymentStates_data();
    void paymentStates();
};

// An invoice of 1 500,00 + 300,00 paid in full, then credited whole: the 1 800,00 paid stay the customer's credit
// on it, beside another invoice of 100,00 + 20,00; 411 is 120,00 − 1 800,00 = −1 680,00. The credit is set off
// against that invoice (120,00) and then against a later one of 2 000,00 + 400,00 (the 1 680,00 left), which has
// 720,00 to pay.
void TestPartnerCredit::creditNoteOnAPaidSale()
{
    CreditBooks b;
    const QString sale = QStringLiteral("ФА");
    const qint64 paid = b.invoice(sale, 150000);
    const qint64 other = b.invoice(sale, 10000);
    QVERIFY(b.bank(QStringLiteral("503"), QStringLiteral("411"), 180000, key(paid)).ok());
    const OpResult note = b.service().creditNote(paid, Day.addDays(6), QStringLiteral("Грешка във фактурата"));
    QVERIFY2(note.ok(), qPrintable(note.error));
    QCOMPARE(shown(b.view(QStringLiteral("sales.rec")), 9),
             (QStringList{"0000000001 -1 800,00 Прихвани", "0000000002 120,00", "Сметка 411: -1 680,00 \u2713"}));
    QCOMPARE(b.view(QStringLiteral("sales.rec")).rows.first().actionKey, key(paid).prepend(QStringLiteral("form:setoff:")));
    // The invoices' list marks the overpaid invoice as one to act on.
    QCOMPARE(payment(b.view(QStringLiteral("sales.inv")), paid),
             QStringLiteral("Надплатена с 1\u00A0800,00 · warn"));

    QVERIFY(b.receivables().setOff(key(paid), key(other), QDate(2026, 3, 31)).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Прихванати 120,00 EUR по ФА 1 срещу ФА 2 на Алфа"));
    const qint64 later = b.invoice(sale, 200000);
    QCOMPARE(shown(b.view(QStringLiteral("sales.rec")), 9),
             (QStringList{"0000000001 -1 680,00 Прихвани", "0000000004 2 400,00", "Сметка 411: 720,00 \u2713"}));
    QVERIFY(b.receivables().setOff(key(paid), key(later), QDate(2026, 3, 31)).ok());
    QCOMPARE(shown(b.view(QStringLiteral("sales.rec")), 9),
             (QStringList{"0000000004 720,00", "Сметка 411: 720,00 \u2713"}));
    const std::optional<OpenItem> rest = SettlementService{b.d()}.item(key(later));
    QCOMPARE(rest->paid, Money{168000});

    // Nothing is left to set off; and what refuses changes nothing.
    const QString before = b.content();
    QCOMPARE(b.receivables().setOff(key(paid), key(later), QDate(2026, 3, 31)).error, QStringLiteral("По ФА 1 няма надплатена сума в евро."));
    QCOMPARE(b.content(), before);

    // An invoice credited whole with nothing paid on it is credited, not reversed by a storno.
    const qint64 credited = b.invoice(sale, 5000);
    QVERIFY(b.service().creditNote(credited, Day.addDays(7), QStringLiteral("Грешка във фактурата")).ok());
    QCOMPARE(payment(b.view(QStringLiteral("sales.inv")), credited), QStringLiteral("Кредитирана изцяло · muted"));
}

// An invoice of 02.03.2026, 1 000,00 + 200,00 due 01.04.2026, with 500,00 paid on 20.03.2026 and credited whole on
// 10.04.2026: −500,00, the customer's credit. On 16.05.2026 the customer's items count it late by no day, and offer
// no write-off, which refuses it.
void TestPartnerCredit::creditIsNotLate()
{
    CreditBooks b;
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 100000);
    in.date = QDate(2026, 3, 2);
    in.dueDate = QDate(2026, 4, 1);
    const OpResult invoice = b.service().save(in, true);
    QVERIFY2(invoice.ok(), qPrintable(invoice.error));
    QVERIFY(b.bank(QStringLiteral("503"), QStringLiteral("411"), 50000, key(invoice.id), QDate(2026, 3, 20)).ok());
    const QDate today(2026, 5, 16);
    const views::Table owed = b.view(QStringLiteral("sales.age"), QString::number(b.bgWithVat), today);
    QCOMPARE(texts(owed.rows.first())[3], QStringLiteral("45 дни"));
    QCOMPARE(owed.rows.first().cells[3].style, QStringLiteral("warn"));
    QCOMPARE(owed.rows.first().action, QStringLiteral("Обезцени / отпиши"));

    const OpResult note = b.service().creditNote(invoice.id, QDate(2026, 4, 10), QStringLiteral("Грешка във фактурата"));
    QVERIFY2(note.ok(), qPrintable(note.error));
    const views::Table t = b.view(QStringLiteral("sales.age"), QString::number(b.bgWithVat), today);
    QCOMPARE(shown(t, 6), (QStringList{"02.03.2026 -500,00", QString()}));
    QCOMPARE(texts(t.rows.first())[3], QString());
    QCOMPARE(t.rows.first().cells[3].style, QString());
    QCOMPARE(b.receivables().writeOff(key(invoice.id), today, QStringLiteral("699"), true, false).error,
             QStringLiteral("Изберете неплатено вземане или задължение."));
    // The ageing puts it among what is not due.
    const QList<AgeingRow> ageing = b.receivables().ageing(SettlementSide::Receivable, today);
    QCOMPARE(ageing.size(), 1);
    QCOMPARE(ageing.first().notDue, Money{-50000});
}

// A purchase of 1 000,00 + 200,00 paid in full, then the supplier's credit note for 300,00 + 60,00: the supplier
// owes the 360,00 back, 401 is a debit of 360,00. It pays back 100,00 and then the 260,00 left; no more can be paid
// back, nor by a line that pays the supplier.
void TestPartnerCredit::supplierNoteOnAPaidPurchase()
{
    CreditBooks b;
    const qint64 bought = b.invoice(QStringLiteral("ФП"), 100000, QStringLiteral("Д-1"));
    QVERIFY(b.bank(QStringLiteral("401"), QStringLiteral("503"), 120000, key(bought)).ok());
    ReceivedNote note;
    note.number = QStringLiteral("КИ-77");
    note.issued = Day.addDays(6);
    note.received = Day.addDays(6);
    note.base = Money{30000};
    note.reason = QStringLiteral("отстъпка");
    QVERIFY(b.service().receivedNote(bought, note).ok());
    QCOMPARE(shown(b.view(QStringLiteral("buy.pay")), 5), (QStringList{"Д-1 -360,00 Прихвани", "Сметка 401: -360,00 \u2713"}));
    QCOMPARE(texts(b.view(QStringLiteral("buy.pay")).rows.first())[6],
             QStringLiteral("Надплатена · за връщане или прихващане"));

    const QString before = b.content();
    QCOMPARE(b.bank(QStringLiteral("401"), QStringLiteral("503"), 10000, key(bought)).error,
             QStringLiteral("Ред 1 не връща надплатеното по ФП Д-1: връщането от доставчика кредитира сметка 401, а "
                            "редът е Дт 401 Кт 503."));
    QCOMPARE(b.bank(QStringLiteral("503"), QStringLiteral("401"), 36001, key(bought)).error,
             QStringLiteral("Сумата 360,01 е по-голяма от надплатеното по ФП Д-1 (360,00)."));
    QCOMPARE(b.content(), before);
    QVERIFY(b.bank(QStringLiteral("503"), QStringLiteral("401"), 10000, key(bought)).ok());
    QCOMPARE(shown(b.view(QStringLiteral("buy.pay")), 5), (QStringList{"Д-1 -260,00 Прихвани", "Сметка 401: -260,00 \u2713"}));
    QVERIFY(b.bank(QStringLiteral("503"), QStringLiteral("401"), 26000, key(bought)).ok());
    QCOMPARE(shown(b.view(QStringLiteral("buy.pay")), 5), (QStringList{"Сметка 401: 0,00 \u2713"}));
    QCOMPARE(b.bank(QStringLiteral("503"), QStringLiteral("401"), 100, key(bought)).error,
             QStringLiteral("Сумата 1,00 е по-голяма от остатъка по ФП Д-1 (0,00)."));
}

void TestPartnerCredit::paymentStates_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("invoice"); // the invoice's payment cell
    QTest::addColumn<QString>("note");    // the credit note's, of a state that makes one
    // Each invoice is 200,00 + 40,00 = 240,00.
    for (const QString &type : {QStringLiteral("ФА"), QStringLiteral("ФП")}) {
        const QByteArray side = type == QStringLiteral("ФА") ? "sale" : "purchase";
        const auto row = [&](const char *state) -> QTestData & {
            return QTest::newRow((side + ' ' + state).constData()) << type << QString::fromLatin1(state);
        };
        row("paid") << QStringLiteral("Платена") << QString();
        // 240,00 − 100,00 = 140,00.
        row("part paid") << QStringLiteral("Частично · остават 140,00") << QString();
        row("written off") << QStringLiteral("Отписана") << QString();
        row("part written off") << QStringLiteral("Частично платена · отписани 120,00") << QString();
        row("set off") << QStringLiteral("Платена") << QString();
        row("set off, written off") << QStringLiteral("Частично платена · отписани 120,00") << QString();
        row("credited") << QStringLiteral("Кредитирана изцяло") << QStringLiteral("Кредитно известие");
    }
}

// An invoice paid, paid in part, written off after a payment or a set-off, set off against the partner's credit on
// another invoice (one paid and then credited whole), or credited whole: its line in the list of invoices of its
// side tells how it was settled, and a credit note is told as one, issued or received.
void TestPartnerCredit::paymentStates()
{
    QFETCH(QString, type);
    QFETCH(QString, state);
    QFETCH(QString, invoice);
    QFETCH(QString, note);
    CreditBooks b;
    b.account(QStringLiteral("699"), QStringLiteral("expense"));
    const bool sale = type == QStringLiteral("ФА");
    const QString list = sale ? QStringLiteral("sales.inv") : QStringLiteral("buy.inv");
    int numbers = 0;
    const auto bill = [&](qint64 base) {
        return b.invoice(type, base, sale ? QString() : QStringLiteral("Д-%1").arg(++numbers));
    };
    const auto pay = [&](qint64 cents, qint64 id) {
        const OpResult r = sale ? b.bank(QStringLiteral("503"), QStringLiteral("411"), cents, key(id))
                                : b.bank(QStringLiteral("401"), QStringLiteral("503"), cents, key(id));
        QVERIFY2(r.ok(), qPrintable(r.error));
    };
    // The note of the whole invoice: the company's own, or the supplier's of the whole base.
    const auto creditWhole = [&](qint64 id, qint64 base) {
        if (sale)
            return b.service().creditNote(id, Day.addDays(6), QStringLiteral("Грешка във фактурата"));
        ReceivedNote received;
        received.number = QStringLiteral("КИ-77");
        received.issued = Day.addDays(6);
        received.received = Day.addDays(6);
        received.base = Money{base};
        received.reason = QStringLiteral("връщане");
        return b.service().receivedNote(id, received);
    };
    const auto setOff = [&](qint64 base, qint64 id) {
        const qint64 other = bill(base);
        pay(base * 6 / 5, other);
        QVERIFY(creditWhole(other, base).ok());
        const OpResult r = b.receivables().setOff(key(other), key(id), Today);
        QVERIFY2(r.ok(), qPrintable(r.error));
    };
    const auto writeOff = [&](qint64 id) {
        const OpResult r =
            b.receivables().writeOff(key(id), Today, sale ? QStringLiteral("699") : QStringLiteral("703"), true, false);
        QVERIFY2(r.ok(), qPrintable(r.error));
    };

    const qint64 id = bill(20000);
    qint64 noteId = 0;
    if (state == QStringLiteral("paid"))
        pay(24000, id);
    else if (state == QStringLiteral("part paid"))
        pay(10000, id);
    else if (state == QStringLiteral("written off"))
        writeOff(id);
    else if (state == QStringLiteral("part written off")) {
        pay(12000, id);
        writeOff(id);
    } else if (state == QStringLiteral("set off"))
        setOff(20000, id);
    else if (state == QStringLiteral("set off, written off")) {
        setOff(10000, id);
        writeOff(id);
    } else if (state == QStringLiteral("credited")) {
        const OpResult r = creditWhole(id, 20000);
        QVERIFY2(r.ok(), qPrintable(r.error));
        noteId = r.id;
    }
    if (QTest::currentTestFailed())
        return;
    const views::Table t = b.view(list);
    const auto cellOf = [&](qint64 docId) {
        for (const views::Row &r : t.rows) {
            if (r.docId == docId)
                return r.cells.last().text;
        }
        return QString();
    };
    QCOMPARE(cellOf(id), invoice);
    if (!note.isEmpty())
        QCOMPARE(cellOf(noteId), note);
}

QTEST_GUILESS_MAIN(TestPartnerCredit)
#include "tst_partnercredit.moc"
