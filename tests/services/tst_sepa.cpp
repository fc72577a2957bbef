/*
 * Builds payment batches in memory, has `writeSepaCreditTransfer` turn them into an XML document
 * and reads single values back by their element path. Small builders supply a complete batch, so a
 * test changes just the fields it is about. Where attributes, escaping or the number of elements
 * matter, the raw bytes are searched instead, because the path reader yields decoded text alone.
 * One table-driven test hands whole documents to the external xmllint, and another checks
 * `payeeAreaError`, which takes no batch. The tests share constants but no mutable state, so they
 * do not depend on their order.
 */
#include "services/sepa.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tuvel;

namespace {

// Both are in the form the writer puts out, upper case and without spaces, so values read back
// from the XML compare with them directly. A is the debtor's account, B the creditor's that
// `payment` fills in.
const QString kIbanA = QStringLiteral("BG80BNBG96611020345678");
const QString kIbanB = QStringLiteral("BG18RZBB91550123456789");

// The amount is in cents: 10000 reads back as 100.00. Left out, `bic` and `remittance` are empty,
// the case in which the writer drops the creditor's bank and the remittance element.
SepaPayment payment(const QString &id, qint64 cents, const QString &bic = {}, const QString &remittance = {})
{
    SepaPayment p;
    p.endToEndId = id;
    p.creditor = {QStringLiteral("Доставчик ЕООД"), kIbanB, bic};
    p.amount = Money{cents};
    p.remittance = remittance;
    return p;
}

// Leaving out `debtorBic` gives the debtor a BIC; a test of the missing one has to pass
// `QString()` explicitly.
SepaBatch batchOf(QList<SepaPayment> payments, const QString &debtorBic = QStringLiteral("UNCRBGSF"))
{
    SepaBatch b;
    b.messageId = QStringLiteral("ORX-2026-0001");
    // Minutes and seconds below ten show that the time is written zero-padded, as 14:05:09.
    b.created = QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9));
    b.executionDate = QDate(2026, 3, 3);
    b.debtor = {QStringLiteral("Вързър ООД"), kIbanA, debtorBic};
    b.payments = std::move(payments);
    return b;
}

// The texts of every element whose path from the root ends with `suffix` ("PmtInf/CtrlSum"), in document order.
QStringList texts(const QByteArray &xml, const QString &suffix)
{
    // `path` holds the names of the elements open at the moment, root first. A start element adds
    // a name and an end element takes one off, so the two must stay in step through the whole
    // document.
    QStringList path, found;
    QXmlStreamReader r(xml);
    // `atEnd` also turns true on a parse error, so malformed XML ends the loop with the texts
    // found until then.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            // A plain text match on the joined path, not on whole names: "Dbtr/Nm" would also
            // match "UltmtDbtr/Nm". A suffix must be long enough to be unique in the batch under
            // test.
            if (path.join(QLatin1Char('/')).endsWith(suffix)) {
                // `readElementText` reads on through the element's own end tag, so the loop never
                // meets that end and the name has to come off the path here. Elements nested in a
                // match are swallowed with it and give no entry of their own.
                found << r.readElementText(QXmlStreamReader::IncludeChildElements);
                path.removeLast();
            }
        } else if (r.isEndElement()) {
            path.removeLast();
        }
    }
    return found;
}

// xmllint's verdict on the document against the pain.001.001.03 schema; empty when it accepts it.
QString schemaErrors(const QByteArray &xml)
{
    // The directory and the sample in it are deleted when this object leaves scope, so xmllint has
    // to be done before the function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sepa.xml"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return QStringLiteral("cannot write the sample");
    // Closing flushes the buffered bytes to disk; xmllint opens the file by name and could
    // otherwise read it short.
    f.close();
    QProcess p;
    // TUVEL_PAIN001_XSD is a macro that must expand to a string literal, the path of the schema.
    // `--noout` keeps the document itself out of the output.
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(TUVEL_PAIN001_XSD), file});
    // The wait also fails when the program could not be started, so that case gives the same text
    // as thirty seconds without an end.
    if (!p.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

} // namespace

// Lets a batch travel through `addColumn` and `QFETCH` as a table value. The macro specializes a
// Qt template, so it stands at global scope with the full type name.
Q_DECLARE_METATYPE(tuvel::SepaBatch)

class TestSepa : public QObject {
    Q_OBJECT

private slots:
    void countsAndSums();
    // Qt Test calls a `_data` slot before the slot of the same name and runs that one once for
    // each row it made.
    void schemaValid_data();
    void schemaValid();
    void agentsAndAccounts();
    void identifiersAndTexts();
    void ultimateDebtor();
    void cyrillicAndEscaping();
    void emptyTexts();
    void payeeArea_data();
    void payeeArea();
};

// Two payments of 100.00 and 25.50: 2 transactions and 125.50 in both headers, each amount in euro, each booked as a
// movement of its own (no batch booking), so that the statement names each creditor.
void TestSepa::countsAndSums()
{
    const QByteArray xml = writeSepaCreditTransfer(batchOf({payment(QStringLiteral("E1"), 10000),
                                                            payment(QStringLiteral("E2"), 2550)}));
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(texts(xml, QStringLiteral("GrpHdr/NbOfTxs")), QStringList{QStringLiteral("2")});
    QCOMPARE(texts(xml, QStringLiteral("GrpHdr/CtrlSum")), QStringList{QStringLiteral("125.50")});
    QCOMPARE(texts(xml, QStringLiteral("PmtInf/BtchBookg")), QStringList{QStringLiteral("false")});
    QCOMPARE(texts(xml, QStringLiteral("PmtInf/NbOfTxs")), QStringList{QStringLiteral("2")});
    QCOMPARE(texts(xml, QStringLiteral("PmtInf/CtrlSum")), QStringList{QStringLiteral("125.50")});
    // The parentheses keep the preprocessor from taking the comma inside the braces as one between
    // macro arguments.
    QCOMPARE(texts(xml, QStringLiteral("InstdAmt")), (QStringList{QStringLiteral("100.00"), QStringLiteral("25.50")}));
    QCOMPARE(texts(xml, QStringLiteral("EndToEndId")), (QStringList{QStringLiteral("E1"), QStringLiteral("E2")}));
    // Searched as bytes because `texts` drops attributes, and the currency stands in one.
    QVERIFY(xml.contains("<InstdAmt Ccy=\"EUR\">100.00</InstdAmt>"));
    QCOMPARE(texts(xml, QStringLiteral("GrpHdr/CreDtTm")), QStringList{QStringLiteral("2026-03-02T14:05:09")});
    QCOMPARE(texts(xml, QStringLiteral("ReqdExctnDt")), QStringList{QStringLiteral("2026-03-03")});
    QCOMPARE(texts(xml, QStringLiteral("PmtTpInf/SvcLvl/Cd")), QStringList{QStringLiteral("SEPA")});
    QCOMPARE(texts(xml, QStringLiteral("ChrgBr")), QStringList{QStringLiteral("SLEV")});
}

void TestSepa::schemaValid_data()
{
    QTest::addColumn<SepaBatch>("batch");
    QTest::newRow("BICs and texts") << batchOf({payment(QStringLiteral("E1"), 10000, QStringLiteral("RZBBBGSF"),
                                                        QStringLiteral("Ф-ра 12/2026"))});
    // One cent and 99 cents: amounts below one euro, with a sum of 1.00.
    QTest::newRow("no BIC, no remittance") << batchOf({payment(QStringLiteral("E1"), 1), payment(QStringLiteral("E2"), 99)},
                                                      QString());
    SepaPayment onBehalf = payment(QStringLiteral("E3"), 123456, QStringLiteral("RZBBBGSF"), QStringLiteral("Заплата"));
    onBehalf.ultimateDebtorName = QStringLiteral("Клон Пловдив");
    onBehalf.ultimateDebtorId = QStringLiteral("BG123456789");
    QTest::newRow("ultimate debtor") << batchOf({onBehalf});
    // A creditor without a name, a blank remittance text and an ultimate debtor with an identifier
    // but no name: each would break the schema if its element were written empty.
    SepaPayment unnamed = payment(QStringLiteral("E4"), 700, {}, QStringLiteral("   "));
    unnamed.creditor.name.clear();
    unnamed.ultimateDebtorId = QStringLiteral("BG1");
    QTest::newRow("empty names and texts") << batchOf({unnamed}, QString());
    // Both texts exceed their limits, 35 characters for the identifier and 140 for the remittance,
    // so the writer has to cut them.
    QTest::newRow("long texts") << batchOf({payment(QString(50, QLatin1Char('E')), 5, {}, QString(300, QChar(0x0416)))});
}

// Every batch the services can make is accepted by the official schema.
void TestSepa::schemaValid()
{
    QFETCH(SepaBatch, batch);
    // xmllint is an optional tool: without it the row is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QSKIP("xmllint (libxml2-utils) is not installed");
    const QString errors = schemaErrors(writeSepaCreditTransfer(batch));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

// A missing debtor BIC is "NOTPROVIDED", a missing creditor BIC leaves out the creditor's bank; IBANs are normalized,
// BICs go out unchanged.
void TestSepa::agentsAndAccounts()
{
    // E1 has no BIC and E2 has one in mixed case, so the single creditor's bank found below must
    // be E2's, letter for letter.
    SepaBatch b = batchOf({payment(QStringLiteral("E1"), 100), payment(QStringLiteral("E2"), 200, QStringLiteral("rzbbBGsf"))},
                          QString());
    b.debtor.iban = QStringLiteral(" bg80 bnbg 9661 1020 3456 78 ");
    const QByteArray xml = writeSepaCreditTransfer(b);
    QCOMPARE(texts(xml, QStringLiteral("DbtrAgt/FinInstnId/Othr/Id")), QStringList{QStringLiteral("NOTPROVIDED")});
    QVERIFY(texts(xml, QStringLiteral("DbtrAgt/FinInstnId/BIC")).isEmpty());
    QCOMPARE(texts(xml, QStringLiteral("DbtrAcct/Id/IBAN")), QStringList{kIbanA});
    QCOMPARE(texts(xml, QStringLiteral("CdtrAgt/FinInstnId/BIC")), QStringList{QStringLiteral("rzbbBGsf")});
    QCOMPARE(xml.count("<CdtrAgt>"), 1);
    QCOMPARE(texts(xml, QStringLiteral("CdtrAcct/Id/IBAN")), (QStringList{kIbanB, kIbanB}));
    QCOMPARE(texts(xml, QStringLiteral("DbtrAgt/FinInstnId/Othr/Id")).size(), 1);

    const QByteArray withBic = writeSepaCreditTransfer(batchOf({payment(QStringLiteral("E1"), 100)}));
    QCOMPARE(texts(withBic, QStringLiteral("DbtrAgt/FinInstnId/BIC")), QStringList{QStringLiteral("UNCRBGSF")});
}

// Identifiers and texts are simplified and cut: a 35-character message id loses the "-1" of the block id.
void TestSepa::identifiersAndTexts()
{
    // 26 letters and 9 digits fill the 35 characters exactly. With "-1" added the block id would
    // be 37 long, so the cut takes the suffix off again and both ids come out equal.
    const QString id35 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678");
    QCOMPARE(id35.size(), 35);
    // The first 140 characters are all "a"; a text cut from the front would show the "b"s.
    const QString longText = QString(150, QLatin1Char('a')) + QString(50, QLatin1Char('b'));
    // Runs of spaces, tabs and line breaks become one space and the ends are trimmed, so E, a tab
    // and 1 give "E 1".
    SepaBatch b = batchOf({payment(QStringLiteral("  E\t1 "), 100, {}, QStringLiteral(" Ф-ра  12\nот\r\n 02.03 ")),
                           payment(id35 + QStringLiteral("XYZ"), 100, {}, longText)});
    b.messageId = id35;
    // A Cyrillic letter takes two bytes in UTF-8, so the 70 letters expected below show that the
    // limit counts characters and not bytes.
    b.debtor.name = QString(80, QChar(0x0411));
    const QByteArray xml = writeSepaCreditTransfer(b);
    QCOMPARE(texts(xml, QStringLiteral("MsgId")), QStringList{id35});
    QCOMPARE(texts(xml, QStringLiteral("PmtInfId")), QStringList{id35});
    QCOMPARE(texts(xml, QStringLiteral("EndToEndId")), (QStringList{QStringLiteral("E 1"), id35}));
    QCOMPARE(texts(xml, QStringLiteral("Ustrd")), (QStringList{QStringLiteral("Ф-ра 12 от 02.03"), QString(140, QLatin1Char('a'))}));
    QCOMPARE(texts(xml, QStringLiteral("Dbtr/Nm")), QStringList{QString(70, QChar(0x0411))});
    QCOMPARE(texts(xml, QStringLiteral("InitgPty/Nm")), QStringList{QString(70, QChar(0x0411))});

    b.messageId = QStringLiteral("ORX-7");
    QCOMPARE(texts(writeSepaCreditTransfer(b), QStringLiteral("PmtInfId")), QStringList{QStringLiteral("ORX-7-1")});
}

// The ultimate debtor is written only with an identifier.
void TestSepa::ultimateDebtor()
{
    SepaPayment nameOnly = payment(QStringLiteral("E1"), 100);
    nameOnly.ultimateDebtorName = QStringLiteral("Клон");
    SepaPayment full = payment(QStringLiteral("E2"), 100);
    full.ultimateDebtorName = QStringLiteral(" Клон   Варна ");
    full.ultimateDebtorId = QStringLiteral("BG 999");
    const QByteArray xml = writeSepaCreditTransfer(batchOf({nameOnly, full}));
    QCOMPARE(xml.count("<UltmtDbtr>"), 1);
    QCOMPARE(texts(xml, QStringLiteral("UltmtDbtr/Nm")), QStringList{QStringLiteral("Клон Варна")});
    QCOMPARE(texts(xml, QStringLiteral("UltmtDbtr/Id/OrgId/Othr/Id")), QStringList{QStringLiteral("BG 999")});
    // E2 is the last payment, so the one block found after its identifier belongs to it and not to
    // the payment with the name alone.
    QVERIFY(xml.indexOf("<UltmtDbtr>") > xml.indexOf("<EndToEndId>E2</EndToEndId>"));
}

// Cyrillic goes out as UTF-8, not transliterated; the markup characters are escaped.
void TestSepa::cyrillicAndEscaping()
{
    SepaBatch b = batchOf({payment(QStringLiteral("E1"), 100)});
    b.payments[0].creditor.name = QStringLiteral("Иванов & Син <ООД>");
    const QByteArray xml = writeSepaCreditTransfer(b);
    QVERIFY(xml.contains(QStringLiteral("<Nm>Иванов &amp; Син &lt;ООД&gt;</Nm>").toUtf8()));
    // The reader undoes the escaping, so the name must come back unchanged.
    QCOMPARE(texts(xml, QStringLiteral("Cdtr/Nm")), QStringList{QStringLiteral("Иванов & Син <ООД>")});
    QVERIFY(xml.contains(QStringLiteral("<Nm>Вързър ООД</Nm>").toUtf8()));
}

// The schema wants at least one character in a name or a remittance text: an empty one leaves out its element.
void TestSepa::emptyTexts()
{
    // Blank once simplified, as is the creditor's name below. The second payment has both texts,
    // so the single elements found are its own.
    SepaPayment p = payment(QStringLiteral("E1"), 100, {}, QStringLiteral(" \n "));
    p.creditor.name = QStringLiteral("  ");
    p.ultimateDebtorId = QStringLiteral("BG1");
    const QByteArray xml = writeSepaCreditTransfer(batchOf({p, payment(QStringLiteral("E2"), 100, {}, QStringLiteral("Ф-ра 7"))}));
    QCOMPARE(xml.count("<RmtInf>"), 1);
    QCOMPARE(texts(xml, QStringLiteral("Ustrd")), QStringList{QStringLiteral("Ф-ра 7")});
    QVERIFY(texts(xml, QStringLiteral("UltmtDbtr/Nm")).isEmpty());
    QCOMPARE(texts(xml, QStringLiteral("Cdtr/Nm")), QStringList{QStringLiteral("Доставчик ЕООД")});
    QCOMPARE(texts(xml, QStringLiteral("UltmtDbtr/Id/OrgId/Othr/Id")), QStringList{QStringLiteral("BG1")});
}

// A credit transfer reaches the EU, the EEA and the few countries beside them; any other country's IBAN is refused
// by the bank without its BIC.
void TestSepa::payeeArea_data()
{
    // An empty `error` means that the IBAN can be paid by credit transfer.
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("error");
    QTest::newRow("Germany") << "DE89370400440532013000" << QString();
    QTest::newRow("Liechtenstein, as typed") << "li21 0881 0000 2324 013a a" << QString();
    QTest::newRow("United Kingdom") << "GB29NWBK60161331926819" << QString();
    QTest::newRow("Switzerland") << "CH9300762011623852957" << QString();
    QTest::newRow("Gibraltar") << "GI75NWBK000000007099453" << QString();
    QTest::newRow("Serbia") << "RS35260005601001611379" << QString();
    // The message groups the IBAN in fours and the last group takes what is left: 26 characters
    // give six groups and "26".
    QTest::newRow("Turkey") << "TR330006100519786457841326"
                            << "IBAN TR33 0006 1005 1978 6457 8413 26 на Доставчик ЕООД е извън зоната SEPA: платете с "
                               "международен превод.";
    QTest::newRow("Saudi Arabia") << "SA0380000000608010167519"
                                  << "IBAN SA03 8000 0000 6080 1016 7519 на Доставчик ЕООД е извън зоната SEPA: платете "
                                     "с международен превод.";
}

void TestSepa::payeeArea()
{
    QFETCH(QString, iban);
    QFETCH(QString, error);
    QCOMPARE(payeeAreaError(iban, QStringLiteral("Доставчик ЕООД")), error);
}

QTEST_GUILESS_MAIN(TestSepa)
#include "tst_sepa.moc"
