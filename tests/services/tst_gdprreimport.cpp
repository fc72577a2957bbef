// A partner whose data are erased here, brought again by another company's exchange file or by a list of partners:
// not written back, told without naming the person, and the documents naming it kept on the erased card.

#include "exchangefixture.h"

#include "core/access.h"
#include "services/documents.h"
#include "services/exchange.h"
#include "services/gdpr.h"
#include "services/partners.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString &User = ExchangeUser;
const QString Told = QStringLiteral("Контрагент от файла е с данни, заличени в тази фирма: не е внесен отново.");
// What the person's card held, none of which may come back.
const QStringList Secrets = {QStringLiteral("Иван Петров Иванов"), QStringLiteral("7501020018"),
                             QStringLiteral("BG80BNBG96611020345678"), QStringLiteral("ivan@example.com"),
                             QStringLiteral("ул. Роза 5")};
const QString PartnersHead = QStringLiteral("име;роля;ЕИК;ДДС номер;град;държава;адрес;имейл;IBAN\n");

// The source company with the natural person and one order of 20.03.2026 naming him, Дт 602 Кт 401 500,00.
struct Source : PostBooks {
    qint64 ivan = 0;
    Source()
    {
        PartnerInput p;
        p.name = Secrets.at(0);
        p.role = QStringLiteral("Доставчик");
        p.eik = Secrets.at(1);
        p.iban = Secrets.at(2);
        p.email = Secrets.at(3);
        p.address = Secrets.at(4);
        p.city = QStringLiteral("Пловдив");
        p.country = QStringLiteral("BG");
        const OpResult saved = PartnerService{d(), User}.save(p);
        QCOMPARE(saved.error, QString());
        ivan = saved.id;
        QCOMPARE(order(QStringLiteral("Материали")).error, QString());
    }
    SavedDocument order(const QString &basis)
    {
        DocumentInput in;
        in.typeCode = QStringLiteral("МО");
        in.date = QDate(2026, 3, 20);
        in.basis = basis;
        in.partnerId = ivan;
        EntryLine line = posted(QStringLiteral("602"), QStringLiteral("401"), 50000, {});
        line.partnerId = ivan;
        return service().saveLines(in, {line}, false);
    }
    QByteArray file() const { return ExchangeService{d(), User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)); }
};

QString partnerRows(const Database &db)
{
    QStringList rows;
    for (const QStringList &row : rowsOf(db, QStringLiteral("SELECT * FROM partners ORDER BY id")))
        rows << row.join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n'));
}

// Every secret of the person missing from the whole file.
void noneBack(const Database &db)
{
    const QString everything = snapshot(db);
    for (const QString &secret : Secrets)
        QVERIFY2(!everything.contains(secret), qPrintable(secret));
}

} // namespace

class TestGdprReimport : public QObject {
    Q_OBJECT

private slots:
    void exchangeFileAgain();
    void partnerListAgain();
    void carriedErasure_data();
    void carriedErasure();
};

// The receiving company took the source's file, erased the person there, and reads the file again and a later one:
// the document taken before is skipped, the person's card does not come back, a new partner of the file does, and a
// new document of the person's is taken as a draft on the erased card.
void TestGdprReimport::exchangeFileAgain()
{
    Source a;
    TempCompany b;
    const ExchangeService target{*b.db, User};
    const QByteArray first = a.file();
    const ImportResult taken = target.importJson(first);
    const int cards = a.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners")).toInt();
    QCOMPARE(taken.error, QString());
    QCOMPARE(taken.partners, cards);
    QCOMPARE(taken.documents, 1);
    const qint64 ivan = b.db->scalar(QStringLiteral("SELECT id FROM partners WHERE eik = '7501020018'")).toLongLong();
    QVERIFY(ivan > 0);

    const GdprService gdpr{*b.db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(ivan), QDate(2027, 3, 21)).error, QString());
    noneBack(*b.db);
    // The fingerprints kept hold no identifier of the person.
    QVERIFY(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM erased_marks")).toInt() > 0);

    const QString before = partnerRows(*b.db);
    const ImportResult again = target.importJson(first);
    QCOMPARE(again.error, QString());
    QCOMPARE(again.partners, 0);
    QCOMPARE(again.skipped, 1);
    QCOMPARE(again.erasedPartners, 1);
    QCOMPARE(again.notes, QStringList{Told});
    QCOMPARE(partnerRows(*b.db), before);
    noneBack(*b.db);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа, вече "
                            "внесени и пропуснати: 1 документ, контрагенти със заличени данни, невнесени отново: 1"));

    // A later file: an unrelated partner comes in; the person's new order is a draft on the erased card.
    PartnerInput other;
    other.name = QStringLiteral("Бета ЕООД");
    other.country = QStringLiteral("BG");
    QCOMPARE((PartnerService{a.d(), User}.save(other).error), QString());
    QCOMPARE(a.order(QStringLiteral("Още материали")).error, QString());
    const ImportResult later = target.importJson(a.file());
    QCOMPARE(later.error, QString());
    QCOMPARE(later.partners, 1);
    QCOMPARE(later.documents, 1);
    QCOMPARE(later.skipped, 1);
    QCOMPARE(later.notes, QStringList{Told});
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners WHERE name = 'Бета ЕООД'")).toInt(), 1);
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT d.partner_id, e.partner_id, e.amount_cents FROM documents d JOIN "
                                          "entries e ON e.document_id = d.id WHERE d.basis LIKE 'Още материали%'")),
             (QList<QStringList>{{QString::number(ivan), QString::number(ivan), "50000"}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners")).toInt(), cards + 1);
    noneBack(*b.db);
}

// A list of partners holding the erased person, however its ЕГН is spaced, skips her and takes the others.
void TestGdprReimport::partnerListAgain()
{
    TempCompany b;
    PartnerInput p;
    p.name = Secrets.at(0);
    p.eik = Secrets.at(1);
    p.iban = Secrets.at(2);
    p.country = QStringLiteral("BG");
    const qint64 ivan = PartnerService{*b.db, User}.save(p).id;
    QVERIFY(ivan > 0);
    const GdprService gdpr{*b.db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(ivan), QDate(2027, 3, 21)).error, QString());

    const QString before = partnerRows(*b.db);
    const ImportResult r = ExchangeService{*b.db, User}.importPartners(
        PartnersHead
        + QStringLiteral("Иван Петров Иванов;Доставчик; 7501020018 ;;Пловдив;BG;ул. Роза 5;ivan@example.com;"
                         "BG80BNBG96611020345678\n"
                         "Гама ООД;Клиент;;;София;BG;;;\n"));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.partners, 1);
    QCOMPARE(r.erasedPartners, 1);
    QCOMPARE(r.notes, QStringList{Told});
    QCOMPARE(partnerRows(*b.db).left(before.size()), before);
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT name FROM partners WHERE id > ?").replace(
                               QLatin1Char('?'), QString::number(ivan))),
             (QList<QStringList>{{"Гама ООД"}}));
    noneBack(*b.db);
    QVERIFY(b.db->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM audit_log WHERE action = 'Импорт на "
                                        "контрагенти: 1, контрагенти със заличени данни, невнесени отново: 1')"))
                .toBool());
}

void TestGdprReimport::carriedErasure_data()
{
    QTest::addColumn<bool>("held"); // the copy made after the file was taken, holding the person's card
    QTest::newRow("the copy holds the person") << true;
    QTest::newRow("the copy from before the file") << false;
}

// A copy made before the erasure takes it from the company file, and with it what tells the person again: she does
// not come back into the copy either. A copy without her erased card refuses the document naming her.
void TestGdprReimport::carriedErasure()
{
    QFETCH(bool, held);
    Source a;
    TempCompany b;
    TempCompany copy;
    copy.db.reset();
    QVERIFY(QFile::remove(copy.path()));
    if (!held)
        b.db->exec(QStringLiteral("VACUUM INTO ?"), {copy.path()});
    QCOMPARE((ExchangeService{*b.db, User}.importJson(a.file()).error), QString());
    const qint64 ivan = b.db->scalar(QStringLiteral("SELECT id FROM partners WHERE eik = '7501020018'")).toLongLong();
    if (held)
        b.db->exec(QStringLiteral("VACUUM INTO ?"), {copy.path()});
    copy.db = Database::open(copy.path());

    const GdprService gdpr{*b.db, access::System};
    QVERIFY(gdpr.setKeepYears(1).ok());
    b.db->damageCheck().waitForFinished();
    QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(ivan), QDate(2027, 3, 21)).error, QString());
    QCOMPARE((GdprService{*copy.db, access::System}.takeErasuresFrom(*b.db).error), QString());
    noneBack(*copy.db);

    const QString before = snapshot(*copy.db);
    const ImportResult again = ExchangeService{*copy.db, User}.importJson(a.file());
    if (held) {
        QCOMPARE(again.error, QString());
        QCOMPARE(again.partners, 0);
        QCOMPARE(again.skipped, 1);
        QCOMPARE(again.notes, QStringList{Told});
    } else {
        const QString number =
            a.db->scalar(QStringLiteral("SELECT COALESCE(number, '') FROM documents WHERE basis = 'Материали'")).toString();
        QCOMPARE(again.error, QStringLiteral("Документ 1 (МО %1): контрагентът е с данни, заличени в тази фирма, а "
                                             "картата му не е в нея: документът не може да бъде внесен.")
                                  .arg(number));
        QCOMPARE(snapshot(*copy.db), before);
    }
    noneBack(*copy.db);
}

QTEST_GUILESS_MAIN(TestGdprReimport)
#include "tst_gdprreimport.moc"
