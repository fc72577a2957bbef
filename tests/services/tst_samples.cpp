/*
 * Imports bank statements in three formats, MT940, camt.053 and CSV, into a freshly made demo
 * company and checks what lands in the books. One test takes the shipped sample files and looks
 * only at the draft's entries. The other builds three statements in memory and takes each through
 * import, settlement and posting, so every round starts from the books the previous one left. It
 * ends by reconciling the bank account with the last closing balance. Results are compared with an
 * empty error text, so a failure prints the service's own message.
 */
#include "testsupport.h"

#include "services/bank.h"
#include "services/company.h"
#include "services/documents.h"
#include "services/settlements.h"

#include <QDir>

using namespace tuvel;

// The sample statements of the program's samples folder, imported over the demo company.
class TestSamples : public QObject {
    Q_OBJECT

private slots:
    void statementsImportOverTheDemo_data()
    {
        // The file name is both the row's tag and its value, so a failing format is named in the
        // test output.
        QTest::addColumn<QString>("file");
        for (const char *name : {"izvlechenie-camt053.xml", "izvlechenie-mt940.sta", "izvlechenie.csv"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Each gives one draft bank document of the demo's account: 2640.00 in, 3720.00 and 3.20 out.
    void statementsImportOverTheDemo()
    {
        QFETCH(QString, file);
        test::TempCompany c;
        QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
        // The services are given the user by full name, so the name is read from the demo's own
        // users and not spelled out here.
        const QString login =
            c.db->scalar(QStringLiteral("SELECT full_name FROM users WHERE role = 'chief_accountant'")).toString();
        const QByteArray bytes = test::bytesOf(QDir(QStringLiteral(TUVEL_SAMPLES_DIR)).filePath(file));
        // Stops here when the sample is missing or empty; otherwise the import would fail for a
        // reason that has nothing to do with its parsing.
        QVERIFY(!bytes.isEmpty());
        const OpResult r = BankService{*c.db, login}.importStatement(bytes, file, 0);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {r.id}).toString(),
                 QStringLiteral("draft"));
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries WHERE document_id = ?"), {r.id}).toInt(), 3);
        // An entry that debits 503 counts as money in and every other as money out: 264000 −
        // 372000 − 320 = −108320 cents. With the count of three above, this also catches a
        // movement booked on the wrong side.
        QCOMPARE(c.db->scalar(QStringLiteral("SELECT SUM(CASE WHEN debit_code = '503' THEN amount_cents "
                                             "ELSE -amount_cents END) FROM entries WHERE document_id = ?"),
                              {r.id})
                     .toLongLong(),
                 264000 - 372000 - 320);
    }

    // Three statements of early December over the demo, each posted before the next is imported: the numbers
    // their texts name as whole numbers settle the invoices, a movement above what is left stays the partner's
    // credit on the invoice.
    void earlyDecemberOverTheDemo()
    {
        // The balances form a chain, each statement opening with what the previous one closed
        // with: 26 517,10 + 2 640,00 − 3 180,00 = 25 977,10 opens the second, whose 26 012,10 the
        // third starts from. Changing an amount means carrying the difference through to the final
        // reconciliation.
        test::TempCompany c;
        QCOMPARE(CompanyService(*c.db).createDemo().error, QString());
        const QString login =
            c.db->scalar(QStringLiteral("SELECT full_name FROM users WHERE role = 'chief_accountant'")).toString();
        // 503 on 30.11: 24 630,50 + 2 388,00 − 495,00 − 6,40 = 26 517,10.
        const QByteArray mt940 = QStringLiteral(
            ":20:UNCR20261201\n:25:BG34UNCR70001524318762\n:28C:00232/001\n:60F:C261130EUR26517,10\n"
            ":61:2612011201C2640,00NTRFNONREF//232-1\n"
            ":86:?20Payment INV0001187?32Офис Плюс ЕООД?31BG43FINV91501004182637\n"
            ":61:2612011201D3180,00NTRFNONREF//232-2\n"
            ":86:?20Плащане по ф-ра 2961/12.11.2026?32Мебелна къща Родопи ООД?31BG43UBBS80021098765432\n"
            ":62F:C261201EUR25977,10\n-\n").toUtf8();
        // The party tag names the other side of the movement: Cdtr when money leaves (DBIT), Dbtr
        // when it comes in (CRDT). The texts go into the XML unescaped, so they must not hold & or
        // <.
        const auto entry = [](const char *amount, const char *side, const char *party, const char *name,
                              const char *iban, const char *text) {
            return QByteArray("<Ntry><Amt Ccy=\"EUR\">") + amount + "</Amt><CdtDbtInd>" + side
                   + "</CdtDbtInd><BookgDt><Dt>2026-12-02</Dt></BookgDt><NtryDtls><TxDtls><RltdPties><" + party
                   + "><Pty><Nm>" + name + "</Nm></Pty></" + party + "><" + party + "Acct><Id><IBAN>" + iban
                   + "</IBAN></Id></" + party + "Acct></RltdPties><RmtInf><Ustrd>" + text
                   + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
        };
        // The sign is fixed to CRDT, so this serves only balances that are not negative.
        const auto balance = [](const char *type, const char *amount, const char *day) {
            return QByteArray("<Bal><Tp><CdOrPrtry><Cd>") + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">" + amount
                   + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + day + "</Dt></Dt></Bal>";
        };
        // 25 977,10 − 1 665,00 + 1 700,00 = 26 012,10.
        const QByteArray camt =
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document "
                       "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt><Stmt><Id>233</Id>"
                       "<CreDtTm>2026-12-02T18:00:00</CreDtTm><Acct><Id><IBAN>BG34UNCR70001524318762</IBAN></Id>"
                       "<Ccy>EUR</Ccy></Acct>")
            + balance("OPBD", "25977.10", "2026-12-01") + balance("CLBD", "26012.10", "2026-12-02")
            + entry("1665.00", "DBIT", "Cdtr", "Bürotechnik Schmidt GmbH", "DE25700500000023418765",
                    "Плащане по протокол 12 / фактура RE-2026-1187 SEPA кредитен превод")
            + entry("1700.00", "CRDT", "Dbtr", "Архитектурно бюро Лъч ЕООД", "BG31BPBI79401087654321",
                    "Плащане ф-ра 1192")
            + "</Stmt></BkToCstmrStmt></Document>";
        // 26 012,10 − 3 720,00 − 2,40 = 22 289,70.
        const QByteArray csv = QStringLiteral(
            "Дата;Дебит;Кредит;Контрагент;IBAN;Основание;Салдо\n"
            "03.12.2026;3 720,00;;Мебелна къща Родопи ООД;BG43UBBS80021098765432;Плащане по ф-ри 2961 и 2894;22292,10\n"
            "03.12.2026;2,40;;;;Такса за превод;22289,70\n").toUtf8();

        const SettlementService settlements{*c.db};
        // The key must be that of an existing item, as the result is dereferenced without a check;
        // the keys passed come from the stored settlement rows.
        const auto numberOf = [&](const QString &key) { return settlements.item(key)->number; };
        // Per file: the items settled, as number, amount and whether past the remainder, in line order.
        const QList<std::pair<QByteArray, QStringList>> files{
            {mt940, {QStringLiteral("0000001187 2640.00"), QStringLiteral("0000002961 3180.00")}},
            {camt, {QStringLiteral("0000000012 1665.00"), QStringLiteral("0000001192 1700.00 excess")}},
            {csv, {QStringLiteral("0000002894 3720.00")}}};
        // The order matters. The first file pays 2961 in full, so when the third names both 2961
        // and 2894, its whole 3720.00 goes to 2894. The 12 in the date 12.11.2026 and the 1187
        // inside RE-2026-1187 must settle nothing, and the bank fee without a partner gives no
        // row.
        for (const auto &[bytes, settles] : files) {
            QStringList notes;
            const OpResult r = BankService{*c.db, login}.importStatement(bytes, QStringLiteral("dec"), 0, &notes);
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(notes, QStringList());
            QStringList settled;
            for (const SettlementInput &row : settlements.forDocument(r.id))
                settled << QStringLiteral("%1 %2%3").arg(numberOf(row.key), row.amount.toPlainString(),
                                                         row.excess ? QStringLiteral(" excess") : QString());
            QCOMPARE(settled, settles);
            // Posting closes the round: the next statement has to meet these payments as booked,
            // not as a draft.
            QCOMPARE(DocumentService(*c.db, login, PostingAccounts{}).post(r.id).error, QString());
        }
        // Nothing left open but Лъч's 140,00 paid above its 1 560,00.
        QStringList open;
        // Amount less paid goes below zero for an overpaid item, so 1560.00 − 1700.00 shows as
        // -140.00 and the item still counts as unsettled.
        for (const OpenItem &i : SettlementService::unsettled(settlements.load(std::nullopt, {})))
            open << QStringLiteral("%1 %2").arg(i.number, (i.amount - i.paid).toPlainString());
        QCOMPARE(open, QStringList{QStringLiteral("0000001192 -140.00")});
        // Both sides must come to 22 289,70 in cents; a movement left out of the books, even the
        // 2,40 fee, would set them apart.
        const Reconciliation r = BankService{*c.db, login}.reconcile(QStringLiteral("503"));
        QCOMPARE(r.closing, Money{2228970});
        QCOMPARE(r.booked, Money{2228970});
    }
};

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
