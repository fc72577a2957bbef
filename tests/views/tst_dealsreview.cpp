// The deals review offers „Смени“ only on the documents whose deal form lets the deal change: not on a reversal,
// on what it reverses, on a note of its invoice's deal nor on a document of two VAT entries.

#include "services/postfixture.h"

#include "services/vat.h"
#include "views/vatviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString User = QStringLiteral("Иван Петров");

// A sale of the service item to the German buyer at 0 %, of the pieces at 50,00.
DocumentInput sale(qint64 item, qint64 partner, qint64 pieces, int day)
{
    DocLine line = goodsLine(QStringLiteral("Монтаж"), pieces * 1'000'000, 50'000'000, 0);
    line.itemId = item;
    DocumentInput in = invoice(partner, {line}, QDate(2026, 3, day));
    in.typeCode = QStringLiteral("ФА");
    in.deal = QStringLiteral("ИЗН");
    return in;
}

} // namespace

class TestDealsReview : public QObject {
    Q_OBJECT

private slots:
    void changeOnlyWhereTheFormChanges();
};

void TestDealsReview::changeOnlyWhereTheFormChanges()
{
    PostBooks b;
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE123456789' WHERE id = ?"), {b.german});
    const VatService vat{b.d(), User};
    const auto post = [&](const DocumentInput &in) {
        const OpResult r = b.service().save(in, true);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    };
    const auto note = [&](qint64 invoiceId, int day) {
        DocLine line = goodsLine(QStringLiteral("Монтаж"), 2'000'000, 50'000'000, 0);
        line.itemId = b.serviceItem;
        const OpResult r = b.service().creditNoteLines(invoiceId, QDate(2026, 3, day), {line}, QStringLiteral("върнати"));
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    };
    const qint64 free = post(sale(b.serviceItem, b.german, 10, 2));
    const qint64 noted = post(sale(b.serviceItem, b.german, 10, 3));
    const qint64 itsNote = note(noted, 4);
    const qint64 reversed = post(sale(b.serviceItem, b.german, 10, 5));
    const OpResult storno = b.service().storno(reversed, QDate(2026, 3, 6));
    QCOMPARE(storno.error, QString());
    // An older build moved the invoice to ВОД and left its note under ИЗН: the note's form offers the invoice's deal.
    const qint64 older = post(sale(b.serviceItem, b.german, 10, 7));
    const qint64 olderNote = note(older, 8);
    b.db->exec(QStringLiteral("UPDATE vat_entries SET deal_code = 'ВОД' WHERE document_id = ?"), {older});
    // An invoice at 20 % and 9 % has two entries, which the deal form does not change.
    DocumentInput twoRates = invoice(b.bgWithVat, {goodsLine(QStringLiteral("Кафе"), 1'000'000, 100'000'000),
                                                   goodsLine(QStringLiteral("Хотел"), 1'000'000, 100'000'000, 9'000'000)},
                                     QDate(2026, 3, 9));
    twoRates.typeCode = QStringLiteral("ФА");
    const qint64 mixed = post(twoRates);
    QCOMPARE(vat.entries(mixed).size(), 2);
    for (const qint64 id : {free, noted, itsNote, reversed, older, olderNote, mixed})
        QVERIFY(id > 0);

    const views::Table t = views::dealsReview(views::Context{b.d(), User, {}, QDate(2026, 3, 1), QDate(2026, 3, 31), {}, {}, {}, false});
    QHash<qint64, QString> actions;
    for (const views::Row &row : t.rows) {
        actions.insert(row.docId, row.action);
        // A row without the button keeps the column's blank cell, as a filed month's rows do.
        QCOMPARE(row.cells.size(), row.action.isEmpty() ? 8 : 7);
        const bool closes = !vat.fixedDealRefusal(row.docId).isEmpty() || row.docId == mixed;
        QCOMPARE(row.action.isEmpty(), closes);
    }
    const QString change = QStringLiteral("Смени");
    QCOMPARE(actions, (QHash<qint64, QString>{{free, change},
                                               {noted, change},
                                               {itsNote, QString()},
                                               {reversed, QString()},
                                               {storno.id, QString()},
                                               {older, change},
                                               {olderNote, change},
                                               {mixed, QString()}}));
}

QTEST_GUILESS_MAIN(TestDealsReview)
#include "tst_dealsreview.moc"
