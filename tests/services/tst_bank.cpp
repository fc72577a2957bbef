#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QString OwnIban = QStringLiteral("BG80BNBG96611020345678");
const QString AlfaIban = QStringLiteral("BG22UNCR70001522334455");

struct Bank : LedgerBooks {
    qint64 alfa = 0;
    qint64 beta = 0;

    Bank()
    {
        PostingRuleService::insertDefaults(*db);
        alfa = partner(QStringLiteral("Алфа ЕООД"));
        beta = partner(QStringLiteral("Бета АД"));
        db->exec(QStringLiteral("UPDATE partners SET iban = 'bg22 uncr 7000 1522 3344 55' WHERE id = ?"), {alfa});
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Основна сметка");
        a.accountCode = QStringLiteral("503");
        a.iban = OwnIban;
        a.isDefault = true;
        const OpResult r = CashAccountService{d(), Actor}.save(a);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
    }

    BankService service() const { return BankService{d(), Actor}; }

    // A CSV statement of signed amounts (cents) with the given details and counterparties.
    static QByteArray csv(const QList<std::tuple<qint64, QString, QString, QString>> &rows)
    {
        QString text = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n");
        for (const auto &[cents, name, iban, details] : rows)
            text += QStringLiteral("20.03.2026;%1;%2;%3;%4\n").arg(Money{cents}.toPlainString(), name, iban, details);
        return text.toUtf8();
    }

    struct Line {
        QString debit, credit;
        qint64 cents;
        qint64 partner;
        QString note;
    };
    QList<Line> lines(qint64 doc) const
    {
        QList<Line> out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, COALESCE(partner_id, 0), "
                                              "COALESCE(note, '') FROM entries WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                        q.value(4).toString()});
        return out;
    }
    // Settled cents per item key on the document.
    QMap<QString, qint64> settled(qint64 doc) const
    {
        QMap<QString, qint64> out;
        for (const OpenItem &i : settlements().load(std::nullopt, {}))
            out[i.key] = i.pending.cents;
        Q_UNUSED(doc);
        return out;
    }
    qint64 count(const QString &sql) const { return db->scalar(sql).toLongLong(); }
};

QString itemKey(qint64 id)
{
    return QStringLiteral("item:%1").arg(id);
}

} // namespace

class TestBank : public QObject {
    Q_OBJECT

private slots:
    void matchesByNumberAndIban()
    {
        Bank b;
        const qint64 i7 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("007"), QStringLiteral("2026-01-10"),
                                     QStringLiteral("2026-02-10"), 10000);
        const qint64 i17 = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("17"), QStringLiteral("2026-01-05"),
                                      QStringLiteral("2026-02-01"), 5000);
        const QByteArray file = Bank::csv({{15000, QStringLiteral("Алфа"), AlfaIban, QStringLiteral("ф-ра 7")},
                                           {6000, QString(), AlfaIban, QStringLiteral("ф-ра 17 и 7")},
                                           {-1250, QString(), QString(), QStringLiteral("поддръжка")},
                                           {-2000, QStringLiteral("Гама"), QString(), QStringLiteral("наем")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("march.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto lines = b.lines(r.id);
        QCOMPARE(lines.size(), 4);
        // 150.00 on 007 (100.00 open): settles 100.00, the whole 150.00 goes to 411.
        QCOMPARE(lines[0].debit, QStringLiteral("503"));
        QCOMPARE(lines[0].credit, QStringLiteral("411"));
        QCOMPARE(lines[0].cents, 15000);
        QCOMPARE(lines[0].partner, b.alfa);
        QCOMPARE(lines[0].note, QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 007"));
        // 60.00 naming 17 and 7: 17 comes first (earlier due date).
        QCOMPARE(lines[1].note, QStringLiteral("Постъпление от Алфа ЕООД по ф-ра 17"));
        QCOMPARE(lines[2].debit, QStringLiteral("629"));
        QCOMPARE(lines[2].credit, QStringLiteral("503"));
        QCOMPARE(lines[2].note, QStringLiteral("Банкови такси"));
        QCOMPARE(lines[3].debit, QStringLiteral("401"));
        QCOMPARE(lines[3].note, QStringLiteral("Плащане към Гама"));
        const auto paid = b.settled(r.id);
        QCOMPARE(paid.value(itemKey(i7)), 10000);
        QCOMPARE(paid.value(itemKey(i17)), 5000);
        QCOMPARE(b.count(QStringLiteral("SELECT closing_cents FROM bank_statements")), 0 + 15000 + 6000 - 1250 - 2000);
        QCOMPARE(b.lastRecord().action,
                 QStringLiteral("Импортирано извлечение от CSV — 4 движения (2 свързани с фактури), записани като чернова"));
        QCOMPARE(b.lastRecord().entityId, r.id);
    }

    // The partner is found by its name in any case; a number with letters is found where it stands whole.
    void matchesNamesInAnyCaseAndLetteredNumbers()
    {
        Bank b;
        const qint64 lettered = b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("Ф-12"),
                                           QStringLiteral("2026-01-10"), {}, 8000);
        const QByteArray file = Bank::csv({{2000, QStringLiteral("БЕТА ад"), QString(), QStringLiteral("по Ф-123")},
                                           {3000, QStringLiteral("бета АД"), QString(), QStringLiteral("по Ф-12.")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("b.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto lines = b.lines(r.id);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].partner, b.beta);
        QCOMPARE(lines[0].note, QStringLiteral("Постъпление от Бета АД"));
        QCOMPARE(lines[1].note, QStringLiteral("Постъпление от Бета АД по ф-ра Ф-12"));
        QCOMPARE(b.settled(r.id).value(itemKey(lettered)), 3000);
    }

    void partialPaymentsAndNoMatch()
    {
        Bank b;
        const qint64 item = b.openItem(b.alfa, QStringLiteral("411"), QStringLiteral("007"), QStringLiteral("2026-01-10"),
                                       {}, 10000);
        const qint64 usd = b.openItem(b.beta, QStringLiteral("411"), QStringLiteral("9"), QStringLiteral("2026-01-10"),
                                      {}, 10000, QStringLiteral("USD"), 11000);
        const QByteArray file = Bank::csv({{6000, QString(), AlfaIban, QStringLiteral("ф-ра 7")},
                                           {6000, QString(), AlfaIban, QStringLiteral("фактура №07")},
                                           {5000, QStringLiteral("Бета АД"), QString(), QStringLiteral("ф-ра 9")},
                                           {3000, QString(), QString(), QStringLiteral("ф-ра 70")},
                                           {1000, QString(), QString(), QStringLiteral("лихва комис")}});
        const OpResult r = b.service().importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(r.error, QString());
        const auto paid = b.settled(r.id);
        QCOMPARE(paid.value(itemKey(item)), 10000); // 60.00 + 40.00
        QCOMPARE(paid.value(itemKey(usd)), 0);
        const auto lines = b.lines(r.id);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[2].note, QStringLiteral("Постъпление от Бета АД"));
        QCOMPARE(lines[3].note, QStringLiteral("Неразпознато постъпление"));
        // An incoming movement booked by the fee rule: Dt bank, Ct 629.
        QCOMPARE(lines[4].debit, QStringLiteral("503"));
        QCOMPARE(lines[4].credit, QStringLiteral("629"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        const auto mt = [](const QString &account, const char *currency) {
            return QByteArray(":20:A\n:25:ACCT\n:60F:C260301CUR100,\n:61:260320C5,NTRFX\n:62F:C260320CUR105,\n")
                .replace("ACCT", account.toLatin1())
                .replace("CUR", currency);
        };
        QTest::newRow("unknown account") << mt(AlfaIban, "EUR")
                                         << QStringLiteral("Сметка BG22 UNCR 7000 1522 3344 55 не е регистрирана във фирмата.");
        QTest::newRow("usd") << mt(OwnIban, "USD")
                             << QStringLiteral("Извлечението е във валута USD; поддържат се извлечения в EUR.");
        QTest::newRow("two statements") << mt(OwnIban, "EUR") + mt(OwnIban, "EUR")
                                        << QStringLiteral("Файлът съдържа 2 извлечения; импортирайте ги поотделно.");
        QTest::newRow("reader error") << QByteArray("Дата;Сума\n")
                                      << QStringLiteral("Файлът няма заглавен ред и поне едно движение.");
        QTest::newRow("no movements") << QString::fromLatin1(":20:A\n:25:%1\n:60F:C260301EUR1,\n:62F:C260320EUR1,\n")
                                             .arg(OwnIban).toUtf8()
                                      << QStringLiteral("Извлечението няма движения.");
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        Bank b;
        const QString before = tuvel::test::snapshot(b.d());
        QCOMPARE(b.service().importStatement(file, QStringLiteral("x"), 0).error, error);
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    }

    void duplicateRefusedAfterDelete()
    {
        Bank b;
        const QByteArray file = Bank::csv({{1000, QStringLiteral("Алфа"), QString(), QStringLiteral("x")}});
        const OpResult first = b.service().importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(first.error, QString());
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM bank_statements WHERE iban = '%1'").arg(OwnIban)), 1);
        b.db->exec(QStringLiteral("DELETE FROM documents WHERE id = ?"), {first.id});
        QCOMPARE(b.service().importStatement(file, QStringLiteral("a.csv"), 0).error,
                 QStringLiteral("Извлечение CSV 20.03.2026–20.03.2026 · 1 движения · 10.00 вече е импортирано."));
    }

    void closedPeriodLeavesNothing()
    {
        Bank b;
        b.closeMonth(2026, 3);
        const QString before = tuvel::test::snapshot(b.d());
        const OpResult r = b.service().importStatement(Bank::csv({{1000, QString(), QString(), QString()}}),
                                                       QStringLiteral("a.csv"), 0);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(r.id, 0);
        QCOMPARE(tuvel::test::snapshot(b.d()), before);
    }

    void accounts()
    {
        Bank b;
        QCOMPARE(b.service().accounts().size(), 1);
        QCOMPARE(b.service().accountFor(QStringLiteral("503"))->iban, OwnIban);
        QVERIFY(!b.service().accountFor(QStringLiteral("501")));
    }
};

QTEST_GUILESS_MAIN(TestBank)
#include "tst_bank.moc"
