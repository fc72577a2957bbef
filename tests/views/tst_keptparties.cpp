// A posted document without VAT (a cash order, a bank document, a memorial order) prints the company and its
// partner as they were when it was posted, and so does its storno; a draft prints them as they are.

#include "services/postfixture.h"

#include "core/access.h"
#include "views/documentprinting.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// "label|name|l1|l2" of each box of the preview, and its foot.
QStringList printed(const Database &db, qint64 id)
{
    const QVariantMap preview = views::DocumentPrinting(db, QString()).preview(id);
    QStringList out;
    for (const QVariant &b : preview.value(QStringLiteral("boxes")).toList()) {
        const QVariantMap box = b.toMap();
        out << QStringList{box.value(QStringLiteral("label")).toString(), box.value(QStringLiteral("name")).toString(),
                           box.value(QStringLiteral("l1")).toString(), box.value(QStringLiteral("l2")).toString()}
                   .join(QLatin1Char('|'));
    }
    out << preview.value(QStringLiteral("foot")).toString();
    return out;
}

} // namespace

class TestKeptParties : public QObject {
    Q_OBJECT

private slots:
    void printedAsPosted_data();
    void printedAsPosted();
};

void TestKeptParties::printedAsPosted_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withPartner");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::newRow("cash receipt") << QStringLiteral("ПКО") << true << QStringLiteral("501") << QStringLiteral("411");
    QTest::newRow("cash payment") << QStringLiteral("РКО") << true << QStringLiteral("401") << QStringLiteral("501");
    QTest::newRow("bank receipt") << QStringLiteral("БИ") << true << QStringLiteral("503") << QStringLiteral("411");
    QTest::newRow("memorial order") << QStringLiteral("МО") << false << QStringLiteral("602")
                                    << QStringLiteral("401");
}

// The document of 10.03.2026, issued by Вързур ЕООД of София, ул. А 1 (МОЛ Иван Петров) to Бета of Русе, ул. Дунав 4,
// then the company renamed and moved to Пловдив under Мария Иванова and the partner renamed and moved to Варна.
void TestKeptParties::printedAsPosted()
{
    QFETCH(QString, type);
    QFETCH(bool, withPartner);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    PostBooks b;
    b.db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, vat_number, address, representative) "
                              "VALUES (1, 'Вързур ЕООД', '203040506', '', 'София, ул. А 1', 'Иван Петров')"));
    b.db->exec(QStringLiteral("UPDATE partners SET eik = '131071587', city = 'Русе', address = 'ул. Дунав 4' "
                              "WHERE id = ?"),
               {b.bgPlain});
    // Entered by the system: the foot names the company's representative.
    DocumentService service = b.service(access::System);
    DocumentInput in;
    in.typeCode = type;
    in.date = Day;
    in.basis = QStringLiteral("Плащане по договор 7");
    if (withPartner)
        in.partnerId = b.bgPlain;
    else
        in.partnerLabel = QStringLiteral("Вътрешен документ");
    const SavedDocument saved = service.saveLines(in, {posted(debit, credit, 5000, QStringLiteral("Плащане"))}, true);
    QCOMPARE(saved.error, QString());
    const QString partner = withPartner ? QStringLiteral("Бета") : QStringLiteral("Вътрешен документ");
    const QStringList issued{
        QStringLiteral("ПРЕДПРИЯТИЕ|Вързур ЕООД|ЕИК 203040506 · ИН по ДДС |София, ул. А 1 · МОЛ Иван Петров"),
        QStringLiteral("ОСНОВАНИЕ|Плащане по договор 7|%1|").arg(partner), QStringLiteral("Съставил: Иван Петров")};
    QCOMPARE(printed(b.d(), saved.id), issued);

    b.db->exec(QStringLiteral("UPDATE company SET name = 'Вързур Нова ЕООД', address = 'Пловдив, ул. Б 2', "
                              "representative = 'Мария Иванова' WHERE id = 1"));
    b.db->exec(QStringLiteral("UPDATE partners SET name = 'Бета Нова ООД', eik = '204567891', city = 'Варна', "
                              "address = 'ул. Морска 1' WHERE id = ?"),
               {b.bgPlain});
    QCOMPARE(printed(b.d(), saved.id), issued);

    // Its storno, posted after the change, names them as the document it takes back did; a draft names them now.
    const OpResult storno = service.storno(saved.id, Day.addDays(2));
    QCOMPARE(storno.error, QString());
    QStringList reversal = printed(b.d(), storno.id);
    QCOMPARE(reversal.mid(0, 1) + reversal.mid(2), QStringList({issued.at(0), issued.at(2)}));
    QVERIFY2(reversal.at(1).endsWith(QStringLiteral("|%1|").arg(partner)), qPrintable(reversal.at(1)));
    const SavedDocument draft = service.saveLines(in, {posted(debit, credit, 5000, QStringLiteral("Плащане"))}, false);
    QCOMPARE(draft.error, QString());
    const QString now = withPartner ? QStringLiteral("Бета Нова ООД") : QStringLiteral("Вътрешен документ");
    QCOMPARE(printed(b.d(), draft.id),
             QStringList({QStringLiteral("ПРЕДПРИЯТИЕ|Вързур Нова ЕООД|ЕИК 203040506 · ИН по ДДС |Пловдив, ул. Б 2 · МОЛ "
                                         "Мария Иванова"),
                          QStringLiteral("ОСНОВАНИЕ|Плащане по договор 7|%1|").arg(now),
                          QStringLiteral("Съставил: Мария Иванова")}));

    // The journal names the partner of the posted document as it was posted, the draft's as the card is now.
    QHash<qint64, QString> journal;
    service.journalDocuments({QStringLiteral("2026-03-01"), {}, 0, QStringLiteral("2026-03-31")}, 100,
                             [&](const DocumentService::JournalDocument &d) {
                                 journal.insert(d.id, QString::fromUtf8(d.partner));
                             });
    QCOMPARE(journal.value(saved.id), partner);
    QCOMPARE(journal.value(storno.id), partner);
    QCOMPARE(journal.value(draft.id), now);
}

QTEST_GUILESS_MAIN(TestKeptParties)
#include "tst_keptparties.moc"
