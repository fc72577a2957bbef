// A partner whose data are erased here, brought again by another company's exchange file or by a list of partners:
// not written back, told without naming the person, and the documents naming it kept on the erased card. A card its
// own company erased links to no card of another, and an erasure finds its card a name of its own.

#include "exchangefixture.h"

#include "core/access.h"
#include "services/documents.h"
#include "services/exchange.h"
#include "services/gdpr.h"
#include "services/partners.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// A natural person of the company, the id of her card.
qint64 person(const Database &db, const QString &name = QStringLiteral("Мария Колева"))
{
    PartnerInput p;
    p.name = name;
    p.eik = QStringLiteral("8802231574");
    p.country = QStringLiteral("BG");
    return PartnerService{db, User}.save(p).id;
}

// Each document with its partner (0 for none), its label and each line's partner and amount.
QList<QStringList> linked(const Database &db)
{
    return rowsOf(db, QStringLiteral("SELECT COALESCE(d.partner_id, 0), COALESCE(d.partner_label, ''), "
                                     "COALESCE(e.partner_id, 0), e.amount_cents FROM documents d JOIN entries e "
                                     "ON e.document_id = d.id ORDER BY d.id, e.line_no"));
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
    void erasedAtTheSource();
    void nameAloneFromAnotherFile();
    void olderFileNamesAnErasedCard_data();
    void olderFileNamesAnErasedCard();
    void erasureTakesAFreeName_data();
    void erasureTakesAFreeName();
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
    QCOMPARE(r.notes,
             QStringList{QStringLiteral("Ред 2: контрагентът е с данни, заличени в тази фирма: не е внесен отново.")});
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

// The source erased the person: its file carries neither her card nor a link to it, only the card's neutral name as
// the document's partner. The receiving company makes no card of that name, links the draft to none, and still
// erases its own partner of the same number, whose erased name is then the same.
void TestGdprReimport::erasedAtTheSource()
{
    Source a;
    QCOMPARE(erasePartner(*a.db, a.ivan), QString());
    const QString erased = QStringLiteral("Заличено лице П%1").arg(a.ivan);
    const QByteArray bytes = a.file();
    const QJsonObject file = QJsonDocument::fromJson(bytes).object();
    for (const QJsonValue &p : file.value(QLatin1String("partners")).toArray()) {
        const QString name = p.toObject().value(QLatin1String("name")).toString();
        QVERIFY2(!isErasedPartnerName(name), qPrintable(name));
    }
    const QJsonArray documents = file.value(QLatin1String("documents")).toArray();
    QCOMPARE(documents.size(), 1);
    const QJsonObject doc = documents.at(0).toObject();
    const QJsonObject line = doc.value(QLatin1String("lines")).toArray().at(0).toObject();
    QStringList parties;
    for (const char *key : {"card_name", "card_eik", "card_vat", "partner", "partner_eik", "partner_vat"})
        parties << doc.value(QLatin1String(key)).toString();
    for (const char *key : {"partner", "partner_eik", "partner_vat"})
        parties << line.value(QLatin1String(key)).toString();
    QCOMPARE(parties, (QStringList{"", "", "", erased, "", "", "", "", ""}));

    TempCompany b;
    const ImportResult taken = ExchangeService{*b.db, User}.importJson(bytes);
    QCOMPARE(taken.error, QString());
    QCOMPARE(taken.documents, 1);
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners WHERE name LIKE 'Заличено%'")).toInt(), 0);
    QCOMPARE(linked(*b.db), (QList<QStringList>{{"0", erased, "0", "50000"}}));

    // Cards of firms up to the number the source's person had, then this company's own person.
    for (int n = 1; b.db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM partners")).toLongLong() + 1 < a.ivan;
         ++n) {
        PartnerInput filler;
        filler.name = QStringLiteral("Фирма %1 ООД").arg(n);
        filler.country = QStringLiteral("BG");
        QCOMPARE((PartnerService{*b.db, User}.save(filler).error), QString());
    }
    const qint64 maria = person(*b.db);
    QCOMPARE(maria, a.ivan);
    QCOMPARE(erasePartner(*b.db, maria), QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {maria}).toString(), erased);
    QCOMPARE(linked(*b.db), (QList<QStringList>{{"0", erased, "0", "50000"}}));
}

// Another company's file carrying the person's card by her name alone does not bring her back.
void TestGdprReimport::nameAloneFromAnotherFile()
{
    Source a;
    TempCompany b;
    const ExchangeService target{*b.db, User};
    QCOMPARE(target.importJson(a.file()).error, QString());
    const qint64 ivan = b.db->scalar(QStringLiteral("SELECT id FROM partners WHERE eik = '7501020018'")).toLongLong();
    QVERIFY(ivan > 0);
    QCOMPARE(erasePartner(*b.db, ivan), QString());

    PostBooks c;
    PartnerInput p;
    p.name = Secrets.at(0);
    p.country = QStringLiteral("BG");
    QCOMPARE((PartnerService{c.d(), User}.save(p).error), QString());
    const QString before = partnerRows(*b.db);
    const ImportResult taken =
        target.importJson(ExchangeService{c.d(), User}.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    QCOMPARE(taken.error, QString());
    QCOMPARE(taken.erasedPartners, 1);
    QCOMPARE(taken.notes, QStringList{Told});
    QCOMPARE(partnerRows(*b.db), before);
    noneBack(*b.db);
}

void TestGdprReimport::olderFileNamesAnErasedCard_data()
{
    QTest::addColumn<QString>("where"); // where the older file names the erased card
    QTest::newRow("the document's card") << QStringLiteral("card");
    QTest::newRow("the document's partner") << QStringLiteral("partner");
    QTest::newRow("the line's partner") << QStringLiteral("line");
}

// An older file names a card by a name an erasure gave it, which here is this company's erased person's: the draft
// and its line link to no card, the erased one's balance takes none of the amount, and the file's erased cards,
// this one's name or another's, come in as no live card.
void TestGdprReimport::olderFileNamesAnErasedCard()
{
    QFETCH(QString, where);
    TempCompany b;
    const qint64 maria = person(*b.db);
    QVERIFY(maria > 0);
    QCOMPARE(erasePartner(*b.db, maria), QString());
    const QString erased = QStringLiteral("Заличено лице П%1").arg(maria);
    const QString another = QStringLiteral("Заличено лице П%1 (2)").arg(maria + 40);

    Source a;
    QJsonObject file = QJsonDocument::fromJson(a.file()).object();
    QJsonArray partners;
    for (const QJsonValue &p : file.value(QLatin1String("partners")).toArray()) {
        if (p.toObject().value(QLatin1String("name")).toString() != Secrets.at(0))
            partners << p;
    }
    partners << QJsonObject{{"name", erased}, {"role", "Доставчик"}} << QJsonObject{{"name", another}};
    file.insert(QLatin1String("partners"), partners);
    QJsonArray documents = file.value(QLatin1String("documents")).toArray();
    QJsonObject doc = documents.at(0).toObject();
    QJsonArray lines = doc.value(QLatin1String("lines")).toArray();
    QJsonObject line = lines.at(0).toObject();
    for (const char *key : {"card_name", "card_eik", "card_vat", "partner", "partner_eik", "partner_vat"})
        doc.insert(QLatin1String(key), QString());
    for (const char *key : {"partner", "partner_eik", "partner_vat"})
        line.insert(QLatin1String(key), QString());
    if (where == QLatin1String("card"))
        doc.insert(QLatin1String("card_name"), erased);
    if (where != QLatin1String("line"))
        doc.insert(QLatin1String("partner"), erased);
    if (where == QLatin1String("line"))
        line.insert(QLatin1String("partner"), erased);
    lines.replace(0, line);
    doc.insert(QLatin1String("lines"), lines);
    documents.replace(0, doc);
    file.insert(QLatin1String("documents"), documents);

    const ImportResult taken = ExchangeService{*b.db, User}.importJson(QJsonDocument(file).toJson());
    QCOMPARE(taken.error, QString());
    QCOMPARE(taken.documents, 1);
    QCOMPARE(linked(*b.db),
             (QList<QStringList>{{"0", where == QLatin1String("line") ? QString() : erased, "0", "50000"}}));
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT id, anonymised FROM partners WHERE name LIKE 'Заличено%'")),
             (QList<QStringList>{{QString::number(maria), "1"}}));
}

void TestGdprReimport::erasureTakesAFreeName_data()
{
    QTest::addColumn<QStringList>("taken"); // the names other cards hold, after the person's erased name
    QTest::addColumn<QString>("left");      // after the person's erased name
    QTest::newRow("free") << QStringList{} << QString();
    QTest::newRow("held by a card of an older import") << QStringList{""} << QStringLiteral(" (2)");
    QTest::newRow("that and the next held") << QStringList{"", " (2)"} << QStringLiteral(" (3)");
}

// Cards of an older import bear the name the person's erasure would give her card: the erasure takes the first free
// one, here and in a copy made before it that takes it along.
void TestGdprReimport::erasureTakesAFreeName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, left);
    TempCompany b;
    const qint64 maria = person(*b.db);
    QVERIFY(maria > 0);
    const QString erased = QStringLiteral("Заличено лице П%1").arg(maria);
    for (const QString &suffix : std::as_const(taken)) {
        PartnerInput card;
        card.name = erased + suffix;
        card.country = QStringLiteral("BG");
        QCOMPARE((PartnerService{*b.db, User}.save(card).error), QString());
    }
    TempCompany copy;
    copy.db.reset();
    QVERIFY(QFile::remove(copy.path()));
    b.db->exec(QStringLiteral("VACUUM INTO ?"), {copy.path()});
    copy.db = Database::open(copy.path());

    QCOMPARE(erasePartner(*b.db, maria), QString());
    QCOMPARE((GdprService{*copy.db, access::System}.takeErasuresFrom(*b.db).error), QString());
    for (const Database *db : {b.db.get(), copy.db.get()}) {
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM partners WHERE id = ?"), {maria}).toString(),
                 erased + left);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM partners WHERE name LIKE 'Заличено%'")).toInt(),
                 taken.size() + 1);
    }
}

QTEST_GUILESS_MAIN(TestGdprReimport)
#include "tst_gdprreimport.moc"
