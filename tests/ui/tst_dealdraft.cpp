// A draft whose VAT deal the deal form changed, opened in the document form and saved again, keeps that deal.

#include "docformfixture.h"

#include "core/documentrepository.h"
#include "services/documents.h"
#include "services/vat.h"
#include "ui/documentform.h"

#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

class TestDealDraft : public QObject {
    Q_OBJECT

private slots:
    // A draft ФА of 10 × 50,00 at 0 % to a German buyer entered as ИЗН and changed to ВОД: saved again from the
    // form it stays 500,00 of goods to another member state, on its lines as in its entry.
    void savedAgainKeepsTheChangedDeal()
    {
        DocCompany c;
        const qint64 buyer = c.partner(c.db(), QStringLiteral("Kunde GmbH"), QStringLiteral("Клиент"),
                                       QStringLiteral("DE123456789"), QStringLiteral("DE"));
        DocumentService documents(c.db(), c.app->userName(), PostingAccounts{});
        DocumentInput in;
        in.typeCode = QStringLiteral("ФА");
        in.date = QDate(2026, 3, 5);
        in.partnerId = buyer;
        in.deal = QStringLiteral("ИЗН");
        DocLine line;
        line.itemId = c.coffee;
        line.quantity = Decimal{10'000'000};
        line.price = Decimal{50'000'000};
        line.vatRate = Decimal{0};
        line.account = QStringLiteral("703");
        in.lines = {line};
        const OpResult draft = documents.save(in, false);
        QCOMPARE(draft.error, QString());
        const VatService vat{c.db(), c.app->userName()};
        QCOMPARE(vat.reclassify(draft.id, QStringLiteral("ВОД"), c.app->userName()).error, QString());

        DocumentForm form;
        QVERIFY(form.load(draft.id));
        QCOMPARE(form.save(false), draft.id);
        const QList<VatEntry> entries = vat.entries(draft.id);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().dealCode, QStringLiteral("ВОД"));
        QCOMPARE(entries.first().base, Money{50000});
        QCOMPARE(entries.first().vat, Money{});
        const Document doc = DocumentRepository(c.db()).load(draft.id).value_or(Document{});
        QCOMPARE(doc.docLines.size(), 1);
        QCOMPARE(doc.docLines.first().dealCode, QStringLiteral("ВОД"));
    }
};

QTEST_MAIN(TestDealDraft)
#include "tst_dealdraft.moc"
