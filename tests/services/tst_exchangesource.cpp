// The source of an exchange file whose identity has changed since an earlier file: a company that has added its EIK,
// or spells its VAT number otherwise. Its documents taken before are still known.

#include "exchangefixture.h"

#include "services/documents.h"
#include "services/exchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString &User = ExchangeUser;

QJsonObject line(const QString &debit, const QString &credit, const QString &amount)
{
    return QJsonObject{{"debit", debit}, {"credit", credit}, {"amount", amount}, {"note", ""}};
}

// A sales invoice of the source as its file carries it: the base on 702 and 20 % VAT on 4532, both against 411.
QJsonObject invoice(const QString &id, const QString &number, const QString &date, const QString &base,
                    const QString &vat)
{
    return QJsonObject{{"id", id}, {"type", "ФА"}, {"number", number}, {"date", date}, {"status", "posted"},
                       {"basis", "Продажба"},
                       {"lines", QJsonArray{line("411", "702", base), line("411", "4532", vat)}}};
}

// ФА 0000000001 of 10.02.2026 (id 5): 1 000,00 and 20 % VAT 200,00.
QJsonObject first()
{
    return invoice(QStringLiteral("5"), QStringLiteral("0000000001"), QStringLiteral("2026-02-10"),
                   QStringLiteral("1000.00"), QStringLiteral("200.00"));
}

// The source's 2026 file written on `exported`.
QByteArray fileOf(const QJsonObject &company, const QString &exported, const QJsonArray &documents)
{
    return QJsonDocument(QJsonObject{{"format", "orx-exchange"}, {"version", 1}, {"company", company},
                                     {"period", QJsonObject{{"from", "2026-01-01"}, {"to", "2026-12-31"}}},
                                     {"exported", exported}, {"documents", documents}})
        .toJson();
}

// The receiving company with the accounts the invoices use.
struct Receiving : Books {
    Receiving()
    {
        smallChart();
        account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"));
        account(QStringLiteral("4532"), QStringLiteral("passive"), QStringLiteral("4"));
        account(QStringLiteral("702"), QStringLiteral("income"), QStringLiteral("70"));
    }
};

// What the company's posted documents hold on 411, debit less credit.
qint64 on411(const Database &db)
{
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.debit_code = '411' THEN e.amount_cents "
                                    "WHEN e.credit_code = '411' THEN -e.amount_cents ELSE 0 END), 0) FROM entries e "
                                    "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted'"))
        .toLongLong();
}

// Posts every draft of the company.
void postDrafts(const Database &db)
{
    DocumentService here(db, User, PostingAccounts{});
    for (const QStringList &row : rowsOf(db, QStringLiteral("SELECT id FROM documents WHERE status = 'draft' ORDER BY id")))
        QCOMPARE(here.post(row.value(0).toLongLong()).error, QString());
}

const QJsonObject Named{{"name", "Алфа ООД"}};

} // namespace

class TestExchangeSource : public QObject {
    Q_OBJECT

private slots:
    void identityChanged_data();
    void identityChanged();
    void reversedHereUnderEarlierIdentity();
};

void TestExchangeSource::identityChanged_data()
{
    QTest::addColumn<QJsonObject>("before"); // the source company as its file of 20.03.2026 names it
    QTest::addColumn<QJsonObject>("after");  // as its later files name it
    QTest::addColumn<bool>("older");         // the first file taken by an earlier build, which kept the VAT as spelled

    const QJsonObject withEik{{"eik", "131234568"}, {"name", "Алфа ООД"}};
    QTest::newRow("EIK added") << Named << withEik << false;
    QTest::newRow("VAT number spelled with a space")
        << QJsonObject{{"vat", "BG 131234568"}, {"name", "Алфа ООД"}}
        << QJsonObject{{"vat", "BG131234568"}, {"name", "Алфа ООД"}} << false;
    QTest::newRow("EIK added to a VAT number kept as spelled")
        << QJsonObject{{"vat", "BG 131234568"}} << QJsonObject{{"eik", "131234568"}, {"vat", "bg131234568"}} << true;
}

// Алфа ООД's file of 20.03.2026 holds ФА 0000000001 of 10.02.2026 (id 5), Дт 411 Кт 702 1 000,00 and Дт 411 Кт 4532
// 200,00; its copy is taken and posted here. Бета ЕООД's document of the same id was taken before it. Алфа then
// changes how its files name it. Its file of 30.06.2026 holds ФА 1 again and ФА 0000000002 of 15.05.2026 (id 6),
// 500,00 and VAT 100,00: ФА 1 is passed over as taken before, ФА 2 comes in, and posted 411 reads
// 1 200,00 + 600,00 = 1 800,00 (ФА 1 taken twice would make it 3 000,00). Its file of 30.09.2026, from which ФА 1 is
// gone, names ФА 1's copy as missing at the source, and nothing of Бета's.
void TestExchangeSource::identityChanged()
{
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, after);
    QFETCH(bool, older);
    Receiving b;
    const ExchangeService target{*b.db, User};
    const ImportResult beta = target.importJson(
        fileOf(QJsonObject{{"name", "Бета ЕООД"}}, QStringLiteral("2026-03-01"),
               QJsonArray{invoice(QStringLiteral("5"), QStringLiteral("0000000007"), QStringLiteral("2026-02-20"),
                                  QStringLiteral("300.00"), QStringLiteral("60.00"))}));
    QCOMPARE(beta.error, QString());
    const ImportResult march = target.importJson(fileOf(before, QStringLiteral("2026-03-20"), QJsonArray{first()}));
    QCOMPARE(march.error, QString());
    QCOMPARE(march.documents, 1);
    if (older)
        b.db->exec(QStringLiteral("UPDATE exchange_documents SET source = 'BG 131234568' || char(10) || 'id 5', "
                                  "source_company = 'BG 131234568' WHERE source_company = 'BG131234568'"));
    postDrafts(*b.db);
    QCOMPARE(on411(*b.db), qint64(360'00 + 1200'00));

    const QJsonObject second = invoice(QStringLiteral("6"), QStringLiteral("0000000002"), QStringLiteral("2026-05-15"),
                                       QStringLiteral("500.00"), QStringLiteral("100.00"));
    const ImportResult june = target.importJson(fileOf(after, QStringLiteral("2026-06-30"), QJsonArray{first(), second}));
    QCOMPARE(june.error, QString());
    QCOMPARE(QList<int>({june.documents, june.skipped}), QList<int>({1, 1}));
    QCOMPARE(june.changed, QStringList{});
    QCOMPARE(june.missing, QStringList{});
    postDrafts(*b.db);
    QCOMPARE(on411(*b.db) - 360'00, qint64(1800'00));

    const QString copy = b.db->scalar(QStringLiteral("SELECT d.number FROM documents d JOIN exchange_documents x "
                                                     "ON x.document_id = d.id WHERE x.source_label LIKE 'ФА 0000000001 %'"))
                             .toString();
    QVERIFY(!copy.isEmpty());
    const ImportResult september = target.importJson(fileOf(after, QStringLiteral("2026-09-30"), QJsonArray{second}));
    QCOMPARE(september.error, QString());
    QCOMPARE(QList<int>({september.documents, september.skipped}), QList<int>({0, 1}));
    QCOMPARE(september.missing, QStringList{QStringLiteral("ФА 0000000001 от 10.02.2026 (тук МО %1)").arg(copy)});
}

// ФА 0000000001 (id 5) taken from Алфа ООД's file that names it alone, posted here and reversed here; Алфа adds its
// EIK and corrects the invoice to 1 100,00 and VAT 220,00. Its new file brings the new version in place of the
// reversed copy under the key the copy was kept under, so that neither file, read again, takes it once more:
// posted, 411 reads 1 200,00 − 1 200,00 + 1 320,00 = 1 320,00.
void TestExchangeSource::reversedHereUnderEarlierIdentity()
{
    Receiving b;
    const ExchangeService target{*b.db, User};
    QCOMPARE(target.importJson(fileOf(Named, QStringLiteral("2026-03-20"), QJsonArray{first()})).documents, 1);
    const qint64 copy = b.db->scalar(QStringLiteral("SELECT document_id FROM exchange_documents")).toLongLong();
    DocumentService here(*b.db, User, PostingAccounts{});
    QCOMPARE(here.post(copy).error, QString());
    QCOMPARE(here.storno(copy, QDate(2026, 3, 25)).error, QString());

    const QJsonObject withEik{{"eik", "131234568"}, {"name", "Алфа ООД"}};
    const QJsonObject corrected = invoice(QStringLiteral("5"), QStringLiteral("0000000001"), QStringLiteral("2026-02-10"),
                                          QStringLiteral("1100.00"), QStringLiteral("220.00"));
    const QByteArray june = fileOf(withEik, QStringLiteral("2026-06-30"), QJsonArray{corrected});
    const ImportResult taken = target.importJson(june);
    QCOMPARE(taken.error, QString());
    QCOMPARE(QList<int>({taken.documents, taken.skipped}), QList<int>({1, 0}));
    const qint64 again = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT source, document_id FROM exchange_documents")),
             (QList<QStringList>{{QStringLiteral("Алфа ООД\nid 5"), QString::number(again)}}));
    postDrafts(*b.db);
    QCOMPARE(on411(*b.db), qint64(1320'00));
    for (const QByteArray &file : {june, fileOf(Named, QStringLiteral("2026-07-01"), QJsonArray{corrected})}) {
        const ImportResult r = target.importJson(file);
        QCOMPARE(r.error, QString());
        QCOMPARE(QList<int>({r.documents, r.skipped}), QList<int>({0, 1}));
    }
}

QTEST_GUILESS_MAIN(TestExchangeSource)
#include "tst_exchangesource.moc"
