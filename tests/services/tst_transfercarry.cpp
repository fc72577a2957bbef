// The transfer of balances by the account map against the openings of the years: the carry, the import of openings
// and the transfer itself each keep to what the others read.

#include "ledgerfixture.h"

#include "core/statementcache.h"
#include "services/analytics.h"
#include "services/closing.h"
#include "services/documents.h"
#include "services/openings.h"
#include "services/reports.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString User = QStringLiteral("Иван Петров");

struct Books : LedgerBooks {
    Books()
    {
        for (const char *code : {"498", "4981", "4111", "123"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
    }

    AnalyticsService service() const { return AnalyticsService{d(), User}; }
    ClosingService closing() const { return ClosingService{d(), User}; }
    DocumentService documents() const { return DocumentService(d(), User, PostingAccounts{}); }
    bool active(const QString &code) const
    {
        return db->scalar(QStringLiteral("SELECT active FROM accounts WHERE code = ?"), {code}).toBool();
    }
    Money closing(const QString &code, const QDate &date) const
    {
        return Reports{d(), false}.accountAmounts(ReportRange{QDate(date.year(), 1, 1), date}).value(code).closing();
    }
    // The year's openings as "account partner amount" rows.
    QStringList openings(int year) const
    {
        QStringList rows;
        db->each(QStringLiteral("SELECT account_code, COALESCE(partner_id, 0), amount_cents FROM opening_balances "
                                "WHERE fiscal_year = ? ORDER BY 1, 2"),
                 {year}, [&](const SqlRow &q) {
                     rows << QStringLiteral("%1 %2 %3").arg(q.text(0)).arg(q.integer(1)).arg(q.integer(2));
                 });
        return rows;
    }
    // The lines of the document as "debit/credit amount partner".
    QStringList lines(qint64 id) const
    {
        QStringList result;
        const std::optional<Document> doc = repo().load(id);
        for (const EntryLine &l : doc->lines)
            result << QStringLiteral("%1/%2 %3 %4").arg(l.debit, l.credit).arg(l.amount.cents).arg(l.partnerId);
        return result;
    }
    void carry(int year, bool provisional = false) const
    {
        const OpResult r = closing().carryForward(year, provisional);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
};

} // namespace

class TestTransferCarry : public QObject {
    Q_OBJECT

private slots:
    // 498 takes Дт 1 000,00 on 10.12.2026, carried into 2027; made inactive by hand, it is mapped to 4981 and the
    // transfer of 31.01.2027 moves the 1 000,00. The storno of 28.12.2026 leaves 498 at zero for the end of 2026: a
    // new carry would make its opening 0,00 against the 1 000,00 moved, leaving Кт 1 000,00 on the inactive 498 and
    // 4981 at 1 000,00. It is refused though the transfer did not make 498 inactive, until the transfer is reversed.
    void carryKeepsTheOpeningOfAnAccountInactiveBeforeTheTransfer()
    {
        Books b;
        const qint64 december = b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)});
        b.carry(2026);
        b.db->exec(QStringLiteral("UPDATE accounts SET active = 0 WHERE code = '498'"));
        QCOMPARE(b.service().saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const QDate day(2027, 1, 31);
        const OpResult transfer = b.service().transferBalances(day, true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.lines(transfer.id), QStringList{"4981/498 100000 0"});

        const OpResult reversed = b.documents().storno(december, QDate(2026, 12, 28));
        QVERIFY2(reversed.ok(), qPrintable(reversed.error));
        const QStringList before = b.openings(2027);
        QCOMPARE(b.closing().carryForward(2026, false).error,
                 QStringLiteral("Салдото на сметка 498 е прехвърлено по таблицата за съответствие към 31.01.2027, а "
                                "прехвърлянето на салдата на 2026 г. би променило началното ѝ салдо за 2027 г. Първо "
                                "сторнирайте прехвърлянето."));
        QCOMPARE(b.openings(2027), before);
        QCOMPARE(before, (QStringList{"498 0 100000", "503 0 -100000"}));
        QCOMPARE(b.closing(QStringLiteral("498"), day).cents, 0);
        QCOMPARE(b.closing(QStringLiteral("4981"), day).cents, 100000);

        const OpResult undone = b.documents().storno(transfer.id, QDate(2027, 2, 1));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QVERIFY(!b.active(QStringLiteral("498")));
        b.carry(2026);
        QCOMPARE(b.openings(2027), QStringList());
        QCOMPARE(b.closing(QStringLiteral("498"), QDate(2027, 2, 1)).cents, 0);
        QCOMPARE(b.closing(QStringLiteral("4981"), QDate(2027, 2, 1)).cents, 0);
    }

    // Openings carried before the year's last lines are out of date for the transfer, which reads them. A line: 498
    // takes Дт 1 000,00 on 10.12.2026, carried provisionally with the result of 50,00 of 702, and 300,00 more on
    // 20.12.2026; the transfer of 31.01.2027 would move 1 000,00 where 1 300,00 is due. A partner: 411, kept by
    // partner, holds 200,00 of A carried, and on 20.12.2026 the 200,00 moves to B; the transfer would move A's
    // 200,00 and the carry later give B's to the inactive 411. Both are refused and write nothing; carried again,
    // the transfer moves 1 300,00 of 498 (its lines name a partner, the account is not kept by partner), or B's
    // 200,00 of 411.
    void transferWaitsForOpeningsOutOfDate_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("a line after the carry") << "498" << QStringList{"4981/498 130000 0"};
        QTest::newRow("a partner's balance moved to another") << "411" << QStringList{"4111/411 20000 2"};
    }
    void transferWaitsForOpeningsOutOfDate()
    {
        QFETCH(QString, account);
        QFETCH(QStringList, moved);
        Books b;
        const qint64 a = b.partner(QStringLiteral("Клиент А"));
        const qint64 partnerB = b.partner(QStringLiteral("Клиент Б"));
        QCOMPARE(partnerB, 2);
        b.db->exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('411', 'partner')"));
        b.document(QDate(2026, 11, 1), {b.line("503", "702", 5000)});
        if (account == QLatin1String("498"))
            b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)}, a);
        else
            b.document(QDate(2026, 11, 5), {b.line("411", "503", 20000, a)});
        b.carry(2026, true);
        if (account == QLatin1String("498"))
            b.document(QDate(2026, 12, 20), {b.line("498", "503", 30000)}, a);
        else
            b.document(QDate(2026, 12, 20), {b.line("503", "411", 20000, a), b.line("411", "503", 20000, partnerB)});
        QCOMPARE(b.service().saveMap(0, account, account == QLatin1String("498") ? QStringLiteral("4981")
                                                                                 : QStringLiteral("4111"),
                                     {})
                     .error,
                 QString());

        const QDate day(2027, 1, 31);
        const QString documents = QStringLiteral("SELECT COUNT(*) FROM documents");
        const int before = b.count(documents);
        for (const bool post : {false, true})
            QCOMPARE(b.service().transferBalances(day, post).error,
                     QStringLiteral("Сметка %1 има салдо от предходни години: първо прехвърлете салдата на 2026 г. в "
                                    "началните салда за 2027 г.")
                         .arg(account));
        QCOMPARE(b.count(documents), before);
        QVERIFY(b.active(account));

        b.carry(2026, true);
        const OpResult transfer = b.service().transferBalances(day, true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.lines(transfer.id), moved);
        QCOMPARE(b.closing(account, day).cents, 0);
    }

    // Openings not carried stand as they are. Imported: 411 (Алфа ООД) takes Дт 1 200,00 on 15.12.2025 against 702
    // 1 000,00 and 4532 200,00, 2025 is neither closed nor carried, and 2026 opens from the old ledger with 411 Алфа
    // Дт 5 000,00 (that invoice within it) against 503: the transfer of 31.01.2026 moves the 5 000,00. Flagged
    // after the carry: 411 takes 200,00 of Алфа on 05.11.2026 while not kept by partner, carried provisionally with
    // the result of 50,00 of 702, and is then kept by partner: the openings hold the same 200,00 without the partner,
    // and the transfer of 31.01.2027 moves them.
    void transferTakesOpeningsAsTheyStand_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("openings imported from the old ledger") << true << QStringList{"4111/411 500000 1"};
        QTest::newRow("a partner flag set after the carry") << false << QStringList{"4111/411 20000 0"};
    }
    void transferTakesOpeningsAsTheyStand()
    {
        QFETCH(bool, imported);
        QFETCH(QStringList, moved);
        Books b;
        const qint64 alfa = b.partner(QStringLiteral("Алфа ООД"));
        QCOMPARE(alfa, 1);
        const QString kept = QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('411', "
                                            "'partner')");
        QDate day;
        if (imported) {
            b.db->exec(kept);
            b.document(QDate(2025, 12, 15), {b.line("411", "702", 100000, alfa), b.line("411", "4532", 20000, alfa)});
            const OpResult r = OpeningBalanceService{b.d(), User}.importCsv(
                2026, QStringLiteral("411;Алфа ООД;5000,00;\n503;;;5000,00\n"), false);
            QVERIFY2(r.ok(), qPrintable(r.error));
            day = QDate(2026, 1, 31);
        } else {
            b.document(QDate(2026, 11, 1), {b.line("503", "702", 5000)});
            b.document(QDate(2026, 11, 5), {b.line("411", "503", 20000, alfa)});
            b.carry(2026, true);
            QCOMPARE(b.openings(2027), (QStringList{"123 0 -5000", "411 0 20000", "503 0 -15000"}));
            b.db->exec(kept);
            day = QDate(2027, 1, 31);
        }
        QCOMPARE(b.service().saveMap(0, QStringLiteral("411"), QStringLiteral("4111"), {}).error, QString());
        const OpResult transfer = b.service().transferBalances(day, true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.lines(transfer.id), moved);
        QCOMPARE(b.closing(QStringLiteral("411"), day).cents, 0);
        QVERIFY(!b.active(QStringLiteral("411")));
    }

    // 498 takes Дт 1 000,00 on 10.12.2026, carried into 2027. The transfer as of 31.12.2026 saved as a draft and
    // posted from the documents leaves the openings of 2027 to be carried again, and the carry opens 4981 at
    // 1 000,00 and 498 at nothing. Where 498 took a line on 05.01.2027 after the draft was saved, the posting is
    // refused as the transfer itself is, and writes nothing.
    void transferPostedFromADraft_data()
    {
        QTest::addColumn<bool>("lineAfter");
        QTest::newRow("posted") << false;
        QTest::newRow("a line after its date") << true;
    }
    void transferPostedFromADraft()
    {
        QFETCH(bool, lineAfter);
        Books b;
        b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)});
        b.carry(2026);
        QCOMPARE(b.openings(2027), (QStringList{"498 0 100000", "503 0 -100000"}));
        QCOMPARE(b.closing().provisionalReason(2027), QString());
        QCOMPARE(b.service().saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const OpResult draft = b.service().transferBalances(QDate(2026, 12, 31), false);
        QVERIFY2(draft.ok(), qPrintable(draft.error));
        QCOMPARE(b.lines(draft.id), QStringList{"4981/498 100000 0"});

        if (lineAfter) {
            b.document(QDate(2027, 1, 5), {b.line("503", "498", 1000)});
            const int audits = b.audits();
            QCOMPARE(b.documents().post(draft.id).error,
                     QStringLiteral("Сметка 498 има осчетоводени записвания след 31.12.2026, последното на 05.01.2027: "
                                    "прехвърлете салдата към 05.01.2027 или по-късна дата."));
            QCOMPARE(b.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {draft.id}).toString(),
                     QStringLiteral("draft"));
            QCOMPARE(b.audits(), audits);
            QCOMPARE(b.closing().provisionalReason(2027), QString());
            return;
        }
        const OpResult posted = b.documents().post(draft.id);
        QVERIFY2(posted.ok(), qPrintable(posted.error));
        QCOMPARE(b.closing().provisionalReason(2027), QStringLiteral("2026 г. не е приключена"));
        b.carry(2026);
        QCOMPARE(b.openings(2027), (QStringList{"4981 0 100000", "503 0 -100000"}));
        QCOMPARE(b.closing().provisionalReason(2027), QString());
    }

    // 498 takes Дт 1 000,00 on 10.12.2026, carried into 2027; the transfer as of 31.12.2026 moves it to 4981 and
    // leaves the openings of 2027 waiting to be carried again, as the checklist of January 2027 says. Carried again,
    // 2027 opens 4981 at 1 000,00 and 498 at nothing (the transfer of 2026 does not hold the carry). Its storno of
    // the same day makes them wait again, and the carry gives 498 back its 1 000,00.
    void transferInACarriedYearLeavesTheNextOpeningsToCarryAgain()
    {
        Books b;
        b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)});
        b.carry(2026);
        QCOMPARE(b.closing().provisionalReason(2027), QString());
        QCOMPARE(b.service().saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const OpResult transfer = b.service().transferBalances(QDate(2026, 12, 31), true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));
        QCOMPARE(b.lines(transfer.id), QStringList{"4981/498 100000 0"});

        const QString waiting = QStringLiteral("2026 г. не е приключена");
        QCOMPARE(b.closing().provisionalReason(2027), waiting);
        QStringList said;
        for (const ClosingCheck &c : b.closing().checklist(2027, 1).checks)
            if (c.title.contains(QStringLiteral("Началните салда")))
                said << c.title + QStringLiteral(": ") + c.detail;
        QCOMPARE(said, QStringList{"Началните салда за 2027 г. са окончателни: Предварителни: 2026 г. не е приключена"});

        b.carry(2026);
        QCOMPARE(b.openings(2027), (QStringList{"4981 0 100000", "503 0 -100000"}));
        QCOMPARE(b.closing().provisionalReason(2027), QString());

        const OpResult undone = b.documents().storno(transfer.id, QDate(2026, 12, 31));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QVERIFY(b.active(QStringLiteral("498")));
        QCOMPARE(b.closing().provisionalReason(2027), waiting);
        b.carry(2026);
        QCOMPARE(b.openings(2027), (QStringList{"498 0 100000", "503 0 -100000"}));
        QCOMPARE(b.closing().provisionalReason(2027), QString());
    }

    // 2027 opens 498 at 1 000,00, which the transfer of 31.01.2027 moves to 4981. Openings of 2027 read from a file
    // without 498 would drop that 1 000,00: 498 would hold Кт 1 000,00 while inactive and 4981 count it twice. The
    // import is refused and writes nothing; once the transfer is reversed, it goes through.
    void importKeepsTheOpeningsATransferMoved()
    {
        Books b;
        b.document(QDate(2026, 12, 10), {b.line("498", "503", 100000)});
        b.carry(2026);
        QCOMPARE(b.service().saveMap(0, QStringLiteral("498"), QStringLiteral("4981"), {}).error, QString());
        const OpResult transfer = b.service().transferBalances(QDate(2027, 1, 31), true);
        QVERIFY2(transfer.ok(), qPrintable(transfer.error));

        const OpeningBalanceService openings{b.d(), User};
        const QString file = QStringLiteral("503;;;1000,00\n4981;;1000,00;\n");
        const QStringList before = b.openings(2027);
        const int audits = b.audits();
        QCOMPARE(openings.importCsv(2027, file, false).error,
                 QStringLiteral("Салдото на сметка 498 е прехвърлено по таблицата за съответствие към 31.01.2027, а "
                                "импортът би променил началното ѝ салдо за 2027 г. Първо сторнирайте прехвърлянето."));
        QCOMPARE(b.openings(2027), before);
        QCOMPARE(b.audits(), audits);

        const OpResult undone = b.documents().storno(transfer.id, QDate(2027, 2, 1));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        const OpResult imported = openings.importCsv(2027, file, false);
        QVERIFY2(imported.ok(), qPrintable(imported.error));
        QCOMPARE(b.openings(2027), (QStringList{"4981 0 100000", "503 0 -100000"}));
    }
};

QTEST_GUILESS_MAIN(TestTransferCarry)
#include "tst_transfercarry.moc"
