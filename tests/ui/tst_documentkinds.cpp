// The table of document kinds against what the company file seeds and what the new-document window and QML
// read from it: a kind missing anywhere, or a second list drifting from the table, fails here.

#include "testsupport.h"

#include "core/access.h"
#include "core/dockinds.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/statementcache.h"
#include "ui/documentkinds.h"

#include <QSet>
#include <QVariantMap>

using namespace tuvel;
using namespace tuvel::test;

class TestDocumentKinds : public QObject {
    Q_OBJECT

private slots:
    void everyRowIsWhole();
    void everySeededKindHasARow();
    void windowEntriesAreTheTable_data();
    void windowEntriesAreTheTable();
    void qmlListIsTheTable();
};

// Each row: its enumerator, key, title, rights, VAT side and SAF-T part, the types the migrations seed for it with their number ranges.
void TestDocumentKinds::everyRowIsWhole()
{
    TempCompany c;
    const Database &db = *c.db;
    const QList<DocumentKind> &rows = documentKinds();
    QVERIFY(!rows.isEmpty());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DocumentKind &row = rows.at(i);
        const QByteArray tag = row.code.toUtf8();
        QCOMPARE(static_cast<qsizetype>(row.value), i);
        QCOMPARE(docKindKey(row.value), row.code);
        QCOMPARE(docKindFromKey(row.code), std::optional<DocKind>(row.value));
        QVERIFY2(!row.title.isEmpty(), tag);
        for (const rights::DocumentOp op : {rights::DocumentOp::View, rights::DocumentOp::Enter,
                                            rights::DocumentOp::Delete, rights::DocumentOp::Post})
            QVERIFY2(access::isKnown(rights::forDocument(row.code, op)), tag);
        QVERIFY2(QString::fromLatin1(row.view).endsWith(QLatin1String(".view")), tag);
        // An invoice names the side of its deals and is listed with the SAF-T file's invoices of its side; any
        // other kind takes no deal.
        QCOMPARE(row.dealSide.isEmpty(), !row.isInvoice());
        if (row.isInvoice())
            QCOMPARE(row.saft, row.isSale() ? SaftSection::SalesInvoices : SaftSection::PurchaseInvoices);
        else
            QVERIFY2(row.saft == SaftSection::None || row.saft == SaftSection::Payments, tag);

        QSet<QString> seeded;
        db.each(QStringLiteral("SELECT code FROM doc_types WHERE kind = ?"), {row.code},
                [&](const SqlRow &q) { seeded.insert(q.text(0)); });
        QCOMPARE(seeded, QSet<QString>(row.types.cbegin(), row.types.cend()));
        for (const QString &type : row.types) {
            // A type the company numbers takes its number from a series of its own or the one it shares.
            const QString numbering =
                db.scalar(QStringLiteral("SELECT numbering FROM doc_types WHERE code = ?"), {type}).toString();
            if (numbering != QLatin1String("auto"))
                continue;
            QVERIFY2(db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM doc_types t JOIN doc_series s ON "
                                              "s.type_code = COALESCE(t.series, t.code) WHERE t.code = ?)"),
                               {type})
                         .toBool(),
                     type.toUtf8());
            // The entry rights of the type follow the kind it is seeded under.
            QCOMPARE(rights::forEntry(type, row.code).enter, row.entry.enter);
        }
    }
    QVERIFY(!documentKind(static_cast<DocKind>(rows.size())));
}

// A kind that a migration seeds has its row, the storno's excepted (its rights are the journal's).
void TestDocumentKinds::everySeededKindHasARow()
{
    TempCompany c;
    c.db->each(QStringLiteral("SELECT DISTINCT kind FROM doc_types WHERE kind <> 'storno'"), {}, [&](const SqlRow &q) {
        QVERIFY2(documentKind(q.text(0)), q.text(0).toUtf8().constData());
    });
    QVERIFY(!documentKind(QStringLiteral("storno")));
    QCOMPARE(rights::forDocument(QStringLiteral("storno"), rights::DocumentOp::Enter), QLatin1String(rights::OpsEnter));
}

void TestDocumentKinds::windowEntriesAreTheTable_data()
{
    QTest::addColumn<QString>("kind");
    for (const DocumentKind &row : documentKinds())
        QTest::newRow(row.code.toUtf8().constData()) << row.code;
}

// The window's traits of a kind are its row's; the kinds it does not enter have none.
void TestDocumentKinds::windowEntriesAreTheTable()
{
    QFETCH(QString, kind);
    const DocumentKind *row = documentKind(kind);
    QVERIFY(row);
    const DocumentKindTraits *traits = documentKindTraits(kind);
    QCOMPARE(traits != nullptr, row->window.has_value());
    if (!traits)
        return;
    QVERIFY(!traits->typeCodes.isEmpty());
    QCOMPARE(traits->typeCodes, row->types.mid(0, traits->typeCodes.size()));
    QCOMPARE(traits->invoice, row->isInvoice());
    QCOMPARE(traits->sale, row->isSale());
    QCOMPARE(traits->basis, row->window->basis);
    QVERIFY(!traits->basis.isEmpty());
    QVERIFY(!traits->ledgerHint.isEmpty());
}

// What QML's `DocKinds.entered` gives the window: the rows it enters, in the table's order, with their titles.
void TestDocumentKinds::qmlListIsTheTable()
{
    QStringList expected;
    for (const DocumentKind &row : documentKinds()) {
        if (row.window)
            expected << row.code + QLatin1Char('=') + row.title;
    }
    QStringList given;
    for (const QVariant &v : DocKindsForQml::entered()) {
        const QVariantMap m = v.toMap();
        given << m.value(QStringLiteral("key")).toString() + QLatin1Char('=') + m.value(QStringLiteral("label")).toString();
    }
    QCOMPARE(given, expected);
    // The window enters the invoices, the bank and cash and the order; the payroll and the stock are their services'.
    QCOMPARE(given.size(), 6);
    QCOMPARE(DocKindsForQml::sell(), dockind::Sell);
    QCOMPARE(DocKindsForQml::order(), dockind::Order);
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
