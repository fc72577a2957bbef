// A change of a posted invoice's VAT deal and the notes of lines to it: a note corrects the supply its invoice
// declared, under the deal the invoice declares, in the ledgers, the return, VIES and the SAF-T file alike.

#include "saftfixture.h"
#include "saftxml.h"

#include "services/templates.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

using Amounts = QMap<qint32, Money>;

// A line of the service item at 0 %, of the quantity in pieces at 50,00.
DocLine serviceLine(qint64 item, qint64 pieces)
{
    DocLine line = goodsLine(QStringLiteral("Монтаж"), pieces * 1'000'000, 50'000'000, 0);
    line.itemId = item;
    return line;
}

// ФА of 10 × 50,00 = 500,00 of the service at 0 % to the German buyer under ИЗН, of 05.03.2026: its id.
qint64 exportSale(SaftBooks &b)
{
    DocumentInput in = invoice(b.german, {serviceLine(b.serviceItem, 10)}, QDate(2026, 3, 5));
    in.typeCode = QStringLiteral("ФА");
    in.deal = QStringLiteral("ИЗН");
    return b.save(in);
}

// The КИ of 2 pieces, −100,00, of 20.03 to the export sale, left under ИЗН when an older build moved the sale to ВОД.
OpResult olderNote(SaftBooks &b, qint64 invoiceId)
{
    const OpResult note = b.service().creditNoteLines(invoiceId, QDate(2026, 3, 20), {serviceLine(b.serviceItem, 2)},
                                                      QStringLiteral("върнати"));
    if (note.ok())
        b.db->exec(QStringLiteral("UPDATE vat_entries SET deal_code = 'ВОД' WHERE document_id = ?"), {invoiceId});
    return note;
}

// The tax codes of the SAF-T lines of a sales document.
QStringList taxCodes(const QByteArray &xml, qint64 id)
{
    const QByteArray part = section(xml, "SalesInvoices");
    const qsizetype at = part.indexOf("<TransactionID>" + QByteArray::number(id) + "</TransactionID>");
    if (at < 0)
        return {};
    const qsizetype from = part.lastIndexOf("<Invoice>", at);
    const QByteArray invoice = part.mid(from, part.indexOf("</Invoice>", at) - from);
    QStringList codes;
    for (const QHash<QString, QString> &line : records(invoice, QStringLiteral("InvoiceLine")))
        codes << line.value(QStringLiteral("TaxInformation/TaxCode"));
    return codes;
}

} // namespace

class TestVatDealChange : public QObject {
    Q_OBJECT

private slots:
    void noteAfterChange_data();
    void noteAfterChange();
    void lastNoteInCurrency();
    void noteOfOlderFile_data();
    void noteOfOlderFile();
    void invoiceOfOlderNote_data();
    void invoiceOfOlderNote();
    void noteAtAnotherRate();
    void copyAfterChange_data();
    void copyAfterChange();
};

void TestVatDealChange::noteAfterChange_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Amounts>("sales");  // the month's sales ledger totals
    QTest::addColumn<Amounts>("noteRow"); // the note's row of it
    QTest::addColumn<qint64>("cell14");
    QTest::addColumn<qint64>("cell15");
    QTest::addColumn<QString>("vies");   // the goods of the buyer's VIES row, empty: no row
    QTest::addColumn<QString>("taxCode"); // SAF-T: of the deal changed to

    // ФА 10 × 50,00 = 500,00 as ИЗН, changed to ВОД; КИ of 2 pieces, −100,00: the supply to declare is 400,00 of
    // goods to another member state, none of export.
    QTest::newRow("credit note, ИЗН changed to ВОД")
        << true << "ИЗН" << "ВОД" << Amounts{{9, Money{40000}}, {10, Money{}}, {20, Money{40000}}}
        << Amounts{{9, Money{-10000}}, {10, Money{}}, {20, Money{-10000}}} << 0LL << 40000LL << "400.00" << "100215";
    // ФА 500,00 as ВОД, changed to ИЗН; ДИ of 2 pieces, +100,00: 600,00 of export, nothing for VIES.
    QTest::newRow("debit note, ВОД changed to ИЗН")
        << false << "ВОД" << "ИЗН" << Amounts{{9, Money{60000}}, {10, Money{}}, {19, Money{60000}}}
        << Amounts{{9, Money{10000}}, {10, Money{}}, {19, Money{10000}}} << 60000LL << 0LL << QString() << "100214";
}

void TestVatDealChange::noteAfterChange()
{
    QFETCH(bool, credit);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Amounts, sales);
    QFETCH(Amounts, noteRow);
    QFETCH(qint64, cell14);
    QFETCH(qint64, cell15);
    QFETCH(QString, vies);
    QFETCH(QString, taxCode);
    SaftBooks b;
    const VatService vat{b.d(), User};
    DocumentInput in = invoice(b.german, {serviceLine(b.serviceItem, 10)}, QDate(2026, 3, 5));
    in.typeCode = QStringLiteral("ФА");
    in.deal = from;
    const qint64 invoiceId = b.save(in);
    QVERIFY(invoiceId > 0);
    QCOMPARE(vat.reclassify(invoiceId, to, User).error, QString());

    const QDate day(2026, 3, 20);
    const QList<DocLine> lines{serviceLine(b.serviceItem, 2)};
    const OpResult note = credit ? b.service().creditNoteLines(invoiceId, day, lines, QStringLiteral("върнати"))
                                 : b.service().debitNoteLines(invoiceId, day, lines, QStringLiteral("още 2"));
    QCOMPARE(note.error, QString());
    const QList<VatEntry> entries = vat.entries(note.id);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().dealCode, to);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(deal_code) FROM document_lines WHERE document_id = ?"),
                          {note.id})
                 .toString(),
             to);

    const VatLedger ledger = vat.salesLedger(2026, 3);
    QCOMPARE(ledger.rows.size(), 2);
    QCOMPARE(ledger.totals, sales);
    QCOMPARE(ledger.rows.at(1).amounts, noteRow);
    const VatReturn r = vat.vatReturn(2026, 3);
    QCOMPARE(r.cell(QStringLiteral("14")), Money{cell14});
    QCOMPARE(r.cell(QStringLiteral("15")), Money{cell15});
    QStringList rows;
    for (const ViesRow &row : vat.vies(2026, 3))
        rows << row.partnerTaxId + QLatin1Char(' ') + row.goods.toPlainString();
    QCOMPARE(rows, vies.isEmpty() ? QStringList() : QStringList{QStringLiteral("DE123456789 ") + vies});

    // The file gives the invoice's line and the note's the tax code of the deal the invoice declares, in a month
    // of the other documents the file asks for.
    b.month();
    QString error;
    const QByteArray xml = b.saft().monthly(2026, 3, &error);
    QCOMPARE(error, QString());
    QCOMPARE(taxCodes(xml, invoiceId), QStringList{taxCode});
    QCOMPARE(taxCodes(xml, note.id), QStringList{taxCode});

    // The note keeps its invoice's deal, and the invoice keeps the deal its note stands on.
    const QString number = b.db->scalar(QStringLiteral("SELECT type_code || ' ' || ltrim(number, '0') FROM documents "
                                                       "WHERE id = ?"),
                                        {note.id})
                               .toString();
    QCOMPARE(vat.reclassify(note.id, from, User).error,
             QStringLiteral("Известието носи вида сделка на фактурата, към която е издадено (ФА 1). Сторнирайте "
                            "известието, сменете вида на фактурата и издайте известието наново."));
    QCOMPARE(vat.reclassify(invoiceId, from, User).error,
             QStringLiteral("%1 към документа е със същия вид сделка и остава с него. Сторнирайте първо %1, сменете "
                            "вида и го въведете наново.")
                 .arg(number));
    QCOMPARE(vat.entries(note.id).first().dealCode, to);
    QCOMPARE(vat.entries(invoiceId).first().dealCode, to);
}

// ФА of 4 × 250,00 USD at 1,17 as ИЗН, 854,70 EUR, changed to ВОД, then credited whole by four notes of one piece:
// the first three 250,00 / 1,17 = 213,68 EUR each, the last what remains, 854,70 − 641,04 = 213,66, so that the
// invoice and the goods to another member state come to nought.
void TestVatDealChange::lastNoteInCurrency()
{
    SaftBooks b;
    const VatService vat{b.d(), User};
    DocLine line = goodsLine(QStringLiteral("Монтаж"), 4'000'000, 250'000'000, 0);
    line.itemId = b.serviceItem;
    DocumentInput in = invoice(b.german, {line}, QDate(2026, 3, 5));
    in.typeCode = QStringLiteral("ФА");
    in.deal = QStringLiteral("ИЗН");
    in.extras.currency = QStringLiteral("USD");
    in.extras.fxRate = Decimal{1'170'000};
    const qint64 invoiceId = b.save(in);
    QVERIFY(invoiceId > 0);
    QCOMPARE(b.service().invoiceBalance(invoiceId), Money{85'470});
    QCOMPARE(vat.reclassify(invoiceId, QStringLiteral("ВОД"), User).error, QString());
    line.quantity = Decimal{1'000'000};
    for (int i = 0; i < 4; ++i) {
        const OpResult r =
            b.service().creditNoteLines(invoiceId, QDate(2026, 3, 20 + i), {line}, QStringLiteral("върнат"));
        QCOMPARE(r.error, QString());
        const QList<VatEntry> entries = vat.entries(r.id);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().dealCode, QStringLiteral("ВОД"));
        QCOMPARE(entries.first().base, Money{i < 3 ? -21'368 : -21'366});
    }
    QCOMPARE(b.service().invoiceBalance(invoiceId), Money{0});
    QCOMPARE(vat.salesLedger(2026, 3).total(20), Money{0});
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("15")), Money{0});
}

void TestVatDealChange::noteOfOlderFile_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");
    QTest::newRow("the invoice's deal") << "ВОД" << QString();
    QTest::newRow("another deal") << "Д140"
                                  << "Известието носи вида сделка на фактурата, към която е издадено (ФА 1). "
                                     "Сторнирайте известието, сменете вида на фактурата и издайте известието наново.";
}

// An older build changed ФА 10 × 50,00 = 500,00 from ИЗН to ВОД after its КИ of 2 pieces, −100,00, took ИЗН: the
// note may take the invoice's deal, leaving 400,00 of goods to another member state and no export, and no other.
void TestVatDealChange::noteOfOlderFile()
{
    QFETCH(QString, to);
    QFETCH(QString, error);
    SaftBooks b;
    const VatService vat{b.d(), User};
    const qint64 invoiceId = exportSale(b);
    QVERIFY(invoiceId > 0);
    const OpResult note = olderNote(b, invoiceId);
    QCOMPARE(note.error, QString());

    QCOMPARE(vat.reclassify(note.id, to, User).error, error);
    if (!error.isEmpty()) {
        QCOMPARE(vat.entries(note.id).first().dealCode, QStringLiteral("ИЗН"));
        return;
    }
    QCOMPARE(vat.entries(note.id).first().dealCode, to);
    QCOMPARE(vat.salesLedger(2026, 3).totals, (Amounts{{9, Money{40000}}, {10, Money{}}, {20, Money{40000}}}));
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("14")), Money{});
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("15")), Money{40000});
    QCOMPARE(vat.vies(2026, 3).size(), 1);
    QCOMPARE(vat.vies(2026, 3).first().goods.toPlainString(), QStringLiteral("400.00"));
}

void TestVatDealChange::invoiceOfOlderNote_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("error");
    QTest::newRow("back to the note's deal") << "ИЗН" << QString();
    QTest::newRow("a third deal") << "Д140"
                                  << "КИ 2 към документа е с друг вид сделка („Износ и други доставки с нулева ставка "
                                     "по глава трета“) и остава с него. Изберете него или сторнирайте първо КИ 2, "
                                     "сменете вида и го въведете наново.";
}

// An older build changed ФА 10 × 50,00 = 500,00 from ИЗН to ВОД after its КИ of 2 pieces, −100,00, took ИЗН: the
// invoice may go back to the note's deal, leaving 400,00 of export and nothing for VIES, and to no other while the
// note stands.
void TestVatDealChange::invoiceOfOlderNote()
{
    QFETCH(QString, to);
    QFETCH(QString, error);
    SaftBooks b;
    const VatService vat{b.d(), User};
    const qint64 invoiceId = exportSale(b);
    QVERIFY(invoiceId > 0);
    const OpResult note = olderNote(b, invoiceId);
    QCOMPARE(note.error, QString());

    QCOMPARE(vat.reclassify(invoiceId, to, User).error, error);
    QCOMPARE(vat.entries(invoiceId).first().dealCode, error.isEmpty() ? to : QStringLiteral("ВОД"));
    if (!error.isEmpty())
        return;
    QCOMPARE(vat.salesLedger(2026, 3).totals, (Amounts{{9, Money{40000}}, {10, Money{}}, {19, Money{40000}}}));
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("14")), Money{40000});
    QCOMPARE(vat.vatReturn(2026, 3).cell(QStringLiteral("15")), Money{});
    QVERIFY(vat.vies(2026, 3).isEmpty());
}

// ФА 10 × 50,00 at 0 % under ИЗН and a ДИ of a 100,00 line at 20 %: the note's entry at its own rate holds no deal
// of the invoice's, which moves to ВОД.
void TestVatDealChange::noteAtAnotherRate()
{
    SaftBooks b;
    const VatService vat{b.d(), User};
    const qint64 invoiceId = exportSale(b);
    QVERIFY(invoiceId > 0);
    const OpResult note = b.service().debitNoteLines(
        invoiceId, QDate(2026, 3, 20), {goodsLine(QStringLiteral("Транспорт"), 1'000'000, 100'000'000)},
        QStringLiteral("превоз"));
    QCOMPARE(note.error, QString());
    QCOMPARE(vat.entries(note.id).first().rate, Decimal{20'000'000});
    QCOMPARE(vat.reclassify(invoiceId, QStringLiteral("ВОД"), User).error, QString());
    QCOMPARE(vat.entries(invoiceId).first().dealCode, QStringLiteral("ВОД"));
}

void TestVatDealChange::copyAfterChange_data()
{
    QTest::addColumn<QString>("made"); // "copy", "template" or "note"
    QTest::addColumn<Amounts>("sales"); // April's sales ledger totals, the copy posted
    QTest::addColumn<QString>("vies");
    // ФА 10 × 50,00 = 500,00 changed from ИЗН to ВОД: its copy of 10.04 is 500,00 of goods to another member state.
    QTest::newRow("copy of the invoice")
        << "copy" << Amounts{{9, Money{50000}}, {10, Money{}}, {20, Money{50000}}} << "500.00";
    QTest::newRow("recurring template of the invoice")
        << "template" << Amounts{{9, Money{50000}}, {10, Money{}}, {20, Money{50000}}} << "500.00";
    // Its ДИ of 2 pieces, +100,00, that an older build left under ИЗН: the copy adds to the supply to another
    // member state, 100,00 more of it.
    QTest::newRow("copy of an older debit note")
        << "note" << Amounts{{9, Money{10000}}, {10, Money{}}, {20, Money{10000}}} << "100.00";
}

// A copy, by hand or from a template, takes the deal the invoice declares now, not its lines' old one.
void TestVatDealChange::copyAfterChange()
{
    QFETCH(QString, made);
    QFETCH(Amounts, sales);
    QFETCH(QString, vies);
    SaftBooks b;
    const VatService vat{b.d(), User};
    const qint64 invoiceId = exportSale(b);
    QVERIFY(invoiceId > 0);
    qint64 source = invoiceId;
    if (made == QLatin1String("note")) {
        const OpResult note = b.service().debitNoteLines(invoiceId, QDate(2026, 3, 20),
                                                         {serviceLine(b.serviceItem, 2)}, QStringLiteral("още 2"));
        QCOMPARE(note.error, QString());
        b.db->exec(QStringLiteral("UPDATE vat_entries SET deal_code = 'ВОД' WHERE document_id = ?"), {invoiceId});
        source = note.id;
    } else {
        QCOMPARE(vat.reclassify(invoiceId, QStringLiteral("ВОД"), User).error, QString());
    }

    const QDate day(2026, 4, 10);
    qint64 copy = 0;
    if (made == QLatin1String("template")) {
        DocTemplate t;
        t.name = QStringLiteral("Монтаж всеки месец");
        t.documentId = invoiceId;
        t.monthly = true;
        t.day = day.day();
        const TemplateService templates{b.d(), User};
        QCOMPARE(templates.save(t).error, QString());
        QString error;
        const QList<qint64> drafts = templates.runRecurring(2026, 4, &error);
        QCOMPARE(error, QString());
        QCOMPARE(drafts.size(), 1);
        copy = drafts.first();
    } else {
        const OpResult r = b.service().clone(source, day);
        QCOMPARE(r.error, QString());
        copy = r.id;
    }
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT group_concat(deal_code) FROM document_lines WHERE document_id = ?"),
                          {copy})
                 .toString(),
             QStringLiteral("ВОД"));
    QCOMPARE(b.service().post(copy).error, QString());
    QCOMPARE(vat.entries(copy).size(), 1);
    QCOMPARE(vat.entries(copy).first().dealCode, QStringLiteral("ВОД"));
    QCOMPARE(vat.salesLedger(2026, 4).totals, sales);
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("14")), Money{});
    QCOMPARE(vat.vatReturn(2026, 4).cell(QStringLiteral("15")), sales.value(20));
    QCOMPARE(vat.vies(2026, 4).size(), 1);
    QCOMPARE(vat.vies(2026, 4).first().goods.toPlainString(), vies);
}

QTEST_GUILESS_MAIN(TestVatDealChange)
#include "tst_vatdealchange.moc"
