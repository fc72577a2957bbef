/*
 * Exercises PartnerService against a book of accounts: saving with normalised fields, refusals,
 * uniqueness, rights, and the life of a VIES check result. Tests that touch the database build
 * their own Partners fixture, so no rows pass from one test or data row to the next. Writes are
 * judged twice: by the returned OpResult, and by the stored row and audit count read back past the
 * service. The VIES path runs from viesRequest, which builds the request body, through
 * parseViesReply, which turns reply bytes into a ViesResult, to recordVies, which stores it for
 * the number that was sent. The first two are static and are tested without a database.
 */
#include "bookfixture.h"

#include "core/access.h"
#include "services/partners.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using tuvel::test::Books;

namespace {

// The EIK defaults to empty, and a partner without one can be saved. Tests rely on this when only
// the name or the VAT number matters.
PartnerInput bulgarian(const QString &name, const QString &eik = {})
{
    PartnerInput in;
    in.name = name;
    in.country = QStringLiteral("BG");
    in.eik = eik;
    return in;
}

// Adds raw access to the partners table, so that a test can read or set what the service itself
// does not return.
struct Partners : Books {
    // Builds a new service on each call, so two calls share nothing but the database. The user
    // named here has the right to edit partners; refusesWithoutRight constructs its own service
    // for another user.
    PartnerService service() const { return PartnerService{d(), QStringLiteral("Иван Петров")}; }
    // SQL cannot bind an identifier, hence the column is spliced into the text while the id is
    // bound. A NULL column is told from an empty string by isNull() on the result.
    QVariant column(qint64 id, const QString &column) const
    {
        // The column name comes from the test itself, never from outside input.
        return db->scalar(QStringLiteral("SELECT %1 FROM partners WHERE id = ?").arg(column), {id});
    }
    void setVies(qint64 id) const
    {
        // Fills the three VIES columns directly instead of through recordVies, so that a test
        // about forgetting the result depends on save alone.
        db->exec(QStringLiteral("UPDATE partners SET vies_status = 'valid', vies_name = 'X', "
                                "vies_checked_at = '2025-01-01T10:00:00' WHERE id = ?"),
                 {id});
    }
};

} // namespace

// For a test with a _data slot, QtTest runs that slot first and then the test once for each row.
// The two names must match apart from the suffix, or QFETCH finds no columns.
class TestPartners : public QObject {
    Q_OBJECT

private slots:
    void savesNormalised();
    void refuses_data();
    void refuses();
    void uniqueness();
    void refusesWithoutRight();
    void vatChangeForgetsVies();
    void viesRequest();
    void parsesViesReply_data();
    void parsesViesReply();
    void recordsVies();
    void viesOfAnotherNumber_data();
    void viesOfAnotherNumber();
};

void TestPartners::savesNormalised()
{
    Partners b;
    // City and active are left unset on purpose: the checks below also cover what save stores for
    // untouched fields.
    PartnerInput in;
    in.name = QStringLiteral("  Алфа   Трейд\tООД ");
    in.role = QStringLiteral("  ");
    in.eik = QStringLiteral(" 175074752 ");
    in.vatNumber = QStringLiteral("bg 175-074.752");
    in.country = QStringLiteral("bg ");
    in.iban = QStringLiteral("bg80 bnbg 9661 1020 3456 78");
    in.email = QStringLiteral(" office@alfa.bg ");
    in.address = QStringLiteral(" ул.  Витоша   1 ");
    // Taken just before the save, so the later check can demand exactly one more audit entry.
    const int audits = b.audits();
    const OpResult r = b.service().save(in);
    QCOMPARE(r.error, QString());
    QVERIFY(r.id > 0);
    QSqlQuery q = b.db->exec(QStringLiteral("SELECT name, role, eik, vat_number, city, country, iban, active, email, "
                                            "address FROM partners WHERE id = ?"),
                             {r.id});
    QVERIFY(q.next());
    // Outer blanks go, and each inner run of blanks or tabs becomes a single space.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Алфа Трейд ООД"));
    // A role of blanks only is stored as NULL, unlike the city below, which is stored as an empty
    // string.
    QVERIFY(q.value(1).isNull());
    QCOMPARE(q.value(2).toString(), QStringLiteral("175074752"));
    // Blanks, the hyphen and the dot are dropped and the prefix is put in capitals: "bg
    // 175-074.752" becomes BG175074752.
    QCOMPARE(q.value(3).toString(), QStringLiteral("BG175074752"));
    // A NULL would also convert to an empty string, so the comparison that follows could not tell
    // the two apart without this check.
    QVERIFY(!q.value(4).isNull());
    QCOMPARE(q.value(4).toString(), QString());
    QCOMPARE(q.value(5).toString(), QStringLiteral("BG"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("BG80BNBG96611020345678"));
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(q.value(8).toString(), QStringLiteral("office@alfa.bg"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("ул. Витоша 1"));
    QCOMPARE(b.audits(), audits + 1);
    QCOMPARE(b.lastAction(), QStringLiteral("Добавен контрагент Алфа Трейд ООД"));
    // The audit entry must point at the new row, not merely mention its name.
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT entity_id FROM audit_log WHERE entity IS NOT NULL ORDER BY id DESC LIMIT 1")).toLongLong(), r.id);

    // Persons, foreign companies and Greek VAT numbers.
    QVERIFY(b.service().save(bulgarian(QStringLiteral("Петър Иванов"), QStringLiteral("7501010010"))).ok());
    // Outside Bulgaria the EIK rules do not apply: "HRB 1234" is neither 9 nor 13 digits, yet it
    // is accepted. The lower-case country and VAT prefix are normalised before they are compared,
    // so "de" matches "de 123456789".
    PartnerInput de;
    de.name = QStringLiteral("Müller GmbH");
    de.country = QStringLiteral("de");
    de.eik = QStringLiteral("HRB 1234");
    de.vatNumber = QStringLiteral("de 123456789");
    de.iban = QStringLiteral("DE89 3704 0044 0532 0130 00");
    QCOMPARE(b.service().save(de).error, QString());
    // Greece is the case where the country code and the VAT prefix differ: GR goes with EL. The
    // refusal table holds the reverse, a number starting with GR, which is not accepted.
    PartnerInput gr;
    gr.name = QStringLiteral("Ellada AE");
    gr.country = QStringLiteral("GR");
    gr.vatNumber = QStringLiteral("el123456789");
    QCOMPARE(b.service().save(gr).error, QString());
    // A Northern Ireland trader is in the United Kingdom.
    PartnerInput ni;
    // The XI prefix is accepted with country GB; the same prefix with DE is refused in the refusal
    // table.
    ni.name = QStringLiteral("Belfast Tools Ltd");
    ni.country = QStringLiteral("GB");
    ni.vatNumber = QStringLiteral("XI 123 4567 89");
    QCOMPARE(b.service().save(ni).error, QString());

    // A change keeps the id and is audited as such.
    in.id = r.id;
    // The input still holds the raw text, so the second save normalises it anew. With an id set,
    // save changes that row, and its own name and EIK do not count as duplicates.
    in.active = false;
    QVERIFY(b.service().save(in).ok());
    QCOMPARE(b.lastAction(), QStringLiteral("Променен контрагент Алфа Трейд ООД"));
    QCOMPARE(b.column(r.id, QStringLiteral("active")).toInt(), 0);
}

// Each row spoils one field and keeps the others acceptable, so the expected message can come from
// one check only. Messages quote the normalised value: "de123456789" is reported as DE123456789.
void TestPartners::refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("eik");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("iban");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("error");

    QTest::newRow("no name") << "  " << "BG" << "" << "" << "" << "" << "Въведете наименование на контрагента.";
    QTest::newRow("no country") << "А" << " " << "" << "" << "" << "" << "Държавата е двубуквен код, напр. BG, DE.";
    QTest::newRow("three letters") << "А" << "BGR" << "" << "" << "" << "" << "Държавата е двубуквен код, напр. BG, DE.";
    // Two letters are not enough; they must be from A to Z. Cyrillic "бг" and the accented "DÉ"
    // would both pass a test that merely asked for letters.
    QTest::newRow("cyrillic letters") << "А" << "бг" << "" << "" << "" << "" << "Държавата е двубуквен код, напр. BG, DE.";
    QTest::newRow("digits") << "А" << "12" << "" << "" << "" << "" << "Държавата е двубуквен код, напр. BG, DE.";
    QTest::newRow("accented latin") << "А" << "DÉ" << "" << "" << "" << "" << "Държавата е двубуквен код, напр. BG, DE.";
    QTest::newRow("eik of 8 digits") << "А" << "BG" << "17507475" << "" << "" << "" << "ЕИК трябва да има 9 или 13 цифри.";
    // Nine digits, so the length passes and the check digit decides. Weights 1 to 8 over 12345678
    // give 204, and 204 mod 11 is 6, not the final 9. For 175074752, used elsewhere, the sum is
    // 178 and the remainder 2, which matches.
    QTest::newRow("eik check digit") << "А" << "BG" << "123456789" << "" << "" << ""
                                     << "Контролната цифра на ЕИК 123456789 не съвпада.";
    // The prefix fits the country, so the refusal comes from the digits after it, the same nine
    // that fail as an EIK.
    QTest::newRow("bad vat") << "А" << "BG" << "" << "BG123456789" << "" << ""
                             << "ИН по ДДС BG123456789 е невалиден: след BG се очакват ЕИК или ЕГН с вярна контролна цифра.";
    QTest::newRow("vat of another country") << "А" << "BG" << "" << "de123456789" << "" << ""
                                            << "ИН по ДДС DE123456789 не е от държава BG.";
    QTest::newRow("greek vat as GR") << "А" << "GR" << "" << "GR123456789" << "" << ""
                                     << "ИН по ДДС GR123456789 не е от държава GR.";
    QTest::newRow("Northern Ireland vat elsewhere") << "А" << "DE" << "" << "XI123456789" << "" << ""
                                                    << "ИН по ДДС XI123456789 не е от държава DE.";
    // One digit away from the valid IBAN in savesNormalised, ending in 9 instead of 8, so only the
    // checksum can catch it. The message quotes it without the outer blanks.
    QTest::newRow("bad iban") << "А" << "BG" << "" << "" << " BG80BNBG96611020345679 " << ""
                              << "IBAN BG80BNBG96611020345679 е невалиден.";
    // The field takes one address. Both usual separators are tried, since the refusal must not
    // depend on the blank after the comma.
    QTest::newRow("two e-mails, comma") << "А" << "BG" << "" << "" << "" << "a@b.bg, c@d.bg"
                                        << "Имейлът „a@b.bg, c@d.bg“ е невалиден.";
    QTest::newRow("two e-mails, semicolon") << "А" << "BG" << "" << "" << "" << "a@b.bg;c@d.bg"
                                            << "Имейлът „a@b.bg;c@d.bg“ е невалиден.";
    // The no-break space sits inside the address, where trimming the ends cannot remove it; it has
    // to be refused as a character.
    QTest::newRow("no-break space") << "А" << "BG" << "" << "" << "" << QStringLiteral("office\u00A0@alfa.bg")
                                    << QStringLiteral("Имейлът „office\u00A0@alfa.bg“ е невалиден.");
    QTest::newRow("no dot in domain") << "А" << "BG" << "" << "" << "" << "a@localhost" << "Имейлът „a@localhost“ е невалиден.";
}

void TestPartners::refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, country);
    QFETCH(QString, eik);
    QFETCH(QString, vat);
    QFETCH(QString, iban);
    QFETCH(QString, email);
    QFETCH(QString, error);
    Partners b;
    PartnerInput in;
    in.name = name;
    in.country = country;
    in.eik = eik;
    in.vatNumber = vat;
    in.iban = iban;
    in.email = email;
    const int audits = b.audits();
    const OpResult r = b.service().save(in);
    QCOMPARE(r.error, error);
    // A refusal returns id 0. The book starts without partners, so a count of 0 shows that nothing
    // was inserted before the check failed.
    QCOMPARE(r.id, 0);
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM partners")), 0);
    QCOMPARE(b.audits(), audits);
}

void TestPartners::uniqueness()
{
    Partners b;
    const OpResult first = b.service().save(bulgarian(QStringLiteral("Алфа ООД"), QStringLiteral("175074752")));
    QVERIFY(first.ok());
    // Names are compared after normalising: " Алфа  ООД " collides with the stored name, and the
    // message shows the clean form.
    QCOMPARE(b.service().save(bulgarian(QStringLiteral(" Алфа  ООД "))).error, QStringLiteral("Вече има контрагент „Алфа ООД“."));
    QCOMPARE(b.service().save(bulgarian(QStringLiteral("Бета"), QStringLiteral(" 175074752"))).error,
             QStringLiteral("Вече има контрагент с ЕИК 175074752."));
    // The same number under another country is no duplicate, so here only the country separates
    // the two partners.
    PartnerInput foreign = bulgarian(QStringLiteral("Бета"), QStringLiteral("175074752"));
    foreign.country = QStringLiteral("RO");
    // Guards the premise of the step: with BG in place the save below would be refused for the
    // duplicate EIK.
    QVERIFY(foreign.country != QLatin1String("BG"));
    QCOMPARE(b.service().save(foreign).error, QString());
    // Saving a partner under its own name and EIK is no collision.
    PartnerInput same = bulgarian(QStringLiteral("Алфа ООД"), QStringLiteral("175074752"));
    // With the id set, the search for duplicates has to leave out the partner's own row, or no
    // stored partner could ever be saved again.
    same.id = first.id;
    QCOMPARE(b.service().save(same).error, QString());
    // A change of a partner that does not exist is refused, not reported as done.
    same.id = 4242;
    // A new name and no EIK keep both uniqueness checks quiet, so the refusal can only be about
    // the missing row.
    same.name = QStringLiteral("Гама");
    same.eik.clear();
    QCOMPARE(b.service().save(same).error, QStringLiteral("Няма такъв контрагент."));
}

void TestPartners::refusesWithoutRight()
{
    Partners b;
    // This service acts for the auditor, whose role lacks the right to edit partners. The input is
    // valid, so the right alone decides.
    const PartnerService s{b.d(), b.auditor()};
    const OpResult r = s.save(bulgarian(QStringLiteral("Алфа ООД")));
    QVERIFY(r.error.startsWith(QStringLiteral("Нямате право за това действие")));
    QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM partners")), 0);

    // Recording a VIES answer changes the partner too.
    const qint64 id = b.partner(QStringLiteral("Алфа ООД"));
    // The result carries no error of its own, so it would be a recordable answer if the user had
    // the right.
    const OpResult vies = s.recordVies(id, QString(), ViesResult{QStringLiteral("invalid"), {}, {}});
    QCOMPARE(vies.error, QStringLiteral("Нямате право за това действие: Номенклатури · редакция на контрагенти (роля Одитор)."));
    QVERIFY(b.column(id, QStringLiteral("vies_status")).isNull());
}

// A VIES result belongs to one VAT number. Saving must keep it while the number stays the same and
// drop it as soon as the number changes or is removed.
void TestPartners::vatChangeForgetsVies()
{
    Partners b;
    PartnerInput in = bulgarian(QStringLiteral("Алфа ООД"), QStringLiteral("175074752"));
    in.vatNumber = QStringLiteral("BG175074752");
    in.id = b.service().save(in).id;
    QVERIFY(in.id > 0);

    b.setVies(in.id);
    in.city = QStringLiteral("София");
    // The same number in another spelling, together with a real change of city: the comparison
    // must use the normalised number, or any edit could throw the result away.
    in.vatNumber = QStringLiteral("bg 175074752");
    QVERIFY(b.service().save(in).ok());
    QCOMPARE(b.column(in.id, QStringLiteral("vies_status")).toString(), QStringLiteral("valid"));

    // A different valid number. Status, name and check time must go together, or the row would
    // show part of an answer about the old one.
    in.vatNumber = QStringLiteral("BG831826092");
    QVERIFY(b.service().save(in).ok());
    QVERIFY(b.column(in.id, QStringLiteral("vies_status")).isNull());
    QVERIFY(b.column(in.id, QStringLiteral("vies_name")).isNull());
    QVERIFY(b.column(in.id, QStringLiteral("vies_checked_at")).isNull());

    // Set again because the previous save cleared the columns; otherwise the check for the removed
    // number would pass without proving anything.
    b.setVies(in.id);
    in.vatNumber.clear();
    QVERIFY(b.service().save(in).ok());
    QVERIFY(b.column(in.id, QStringLiteral("vies_status")).isNull());
    QVERIFY(b.column(in.id, QStringLiteral("vat_number")).isNull());
}

void TestPartners::viesRequest()
{
    // The number is cleaned first, then split after its two-letter prefix. The comparison is byte
    // for byte, so the compact form and the order of the members count as well.
    QCOMPARE(PartnerService::viesRequest(QStringLiteral("bg 175 074 752")),
             QByteArray(R"({"countryCode":"BG","vatNumber":"175074752"})"));
    // The Greek prefix is sent as EL, as written in the VAT number, and is not turned into the
    // country code GR.
    QCOMPARE(PartnerService::viesRequest(QStringLiteral("el-123.456.789")),
             QByteArray(R"({"countryCode":"EL","vatNumber":"123456789"})"));
    // Input shorter than the prefix still gives a well-formed body, with an empty number.
    QCOMPARE(PartnerService::viesRequest(QStringLiteral("d")), QByteArray(R"({"countryCode":"D","vatNumber":""})"));
}

void TestPartners::parsesViesReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    const QString unreadable = QStringLiteral("Неразбираем отговор от VIES.");

    // In the raw string, \n is two characters which the JSON parser turns into a line break; that
    // break and the runs of blanks then collapse to single spaces.
    QTest::newRow("valid") << QByteArray(R"({"valid":true,"name":"  АЛФА   ТРЕЙД\n ООД ","vatNumber":"175074752"})")
                           << "valid" << "АЛФА ТРЕЙД ООД" << "";
    // VIES writes "---" where it gives no name, and this is read as an empty name.
    QTest::newRow("invalid, no name") << QByteArray(R"({"valid":false,"name":"---"})") << "invalid" << "" << "";
    QTest::newRow("valid without name") << QByteArray(R"({"valid":true})") << "valid" << "" << "";
    // The member is present but not a JSON boolean, so it counts as not valid. A reply without the
    // member is an error instead, as the "no valid member" row shows.
    QTest::newRow("valid as text") << QByteArray(R"({"valid":"true"})") << "invalid" << "" << "";
    QTest::newRow("error with code")
        << QByteArray(R"({"actionSucceed":false,"errorWrappers":[{"error":"MS_UNAVAILABLE","message":"x"}]})")
        << "error" << "" << "Услугата VIES не е достъпна (MS_UNAVAILABLE).";
    QTest::newRow("error without wrappers") << QByteArray(R"({"actionSucceed":false})") << "error" << ""
                                            << "Услугата VIES върна грешка.";
    // The mere presence of errorWrappers makes the reply an error, even beside "valid": true.
    QTest::newRow("wrappers, empty") << QByteArray(R"({"errorWrappers":[],"valid":true})") << "error" << ""
                                     << "Услугата VIES върна грешка.";
    QTest::newRow("no valid member") << QByteArray(R"({"actionSucceed":true,"name":"X"})") << "error" << "" << unreadable;
    QTest::newRow("empty body") << QByteArray() << "error" << "" << unreadable;
    // Well-formed JSON, but not an object, so it is as unreadable as plain text.
    QTest::newRow("array") << QByteArray("[1,2]") << "error" << "" << unreadable;
    QTest::newRow("html") << QByteArray("<html><body>502 Bad Gateway</body></html>") << "error" << "" << unreadable;
    // The explicit length of 16, two bytes plus the 14 of the object, keeps the leading zero byte.
    // Without it the array would end at that byte and the row would repeat "empty body".
    QTest::newRow("binary") << QByteArray("\x00\xff{\"valid\":true}", 16) << "error" << "" << unreadable;
}

void TestPartners::parsesViesReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const ViesResult r = PartnerService::parseViesReply(reply);
    QCOMPARE(r.status, status);
    QCOMPARE(r.name, name);
    QCOMPARE(r.error, error);
}

void TestPartners::recordsVies()
{
    Partners b;
    PartnerInput in = bulgarian(QStringLiteral("Алфа ООД"));
    in.vatNumber = QStringLiteral("BG175074752");
    const qint64 id = b.service().save(in).id;
    const int audits = b.audits();

    // A reply that could not be read is handed back as the error of recordVies, with id 0. Neither
    // the partner nor the audit log is touched.
    const OpResult error = b.service().recordVies(id, in.vatNumber, PartnerService::parseViesReply(QByteArray("oops")));
    QCOMPARE(error.error, QStringLiteral("Неразбираем отговор от VIES."));
    QCOMPARE(error.id, 0);
    QVERIFY(b.column(id, QStringLiteral("vies_status")).isNull());
    QCOMPARE(b.audits(), audits);

    const OpResult valid =
        b.service().recordVies(id, in.vatNumber, PartnerService::parseViesReply(R"({"valid":true,"name":"ALFA OOD"})"));
    QCOMPARE(valid.error, QString());
    QCOMPARE(valid.id, id);
    QCOMPARE(b.column(id, QStringLiteral("vies_status")).toString(), QStringLiteral("valid"));
    QCOMPARE(b.column(id, QStringLiteral("vies_name")).toString(), QStringLiteral("ALFA OOD"));
    // Checks only that the stored time is readable in ISO form; comparing it with the clock would
    // make the test depend on its speed.
    QVERIFY(QDateTime::fromString(b.column(id, QStringLiteral("vies_checked_at")).toString(), Qt::ISODate).isValid());
    QCOMPARE(b.lastAction(), QStringLiteral("Проверка във VIES на Алфа ООД: валиден"));

    // A later answer replaces the earlier one as a whole: the name from the valid answer must not
    // survive beside the status "invalid".
    QVERIFY(b.service().recordVies(id, in.vatNumber, PartnerService::parseViesReply(R"({"valid":false,"name":"---"})")).ok());
    QCOMPARE(b.column(id, QStringLiteral("vies_status")).toString(), QStringLiteral("invalid"));
    QVERIFY(b.column(id, QStringLiteral("vies_name")).isNull());
    QCOMPARE(b.lastAction(), QStringLiteral("Проверка във VIES на Алфа ООД: невалиден"));
    // Two answers were recorded, two entries were added; the unreadable reply added none.
    QCOMPARE(b.audits(), audits + 2);

    // The answer itself is acceptable here, so the refusal is about the id that matches no
    // partner.
    QCOMPARE(b.service().recordVies(4242, in.vatNumber, ViesResult{QStringLiteral("valid"), {}, {}}).error,
             QStringLiteral("Няма такъв контрагент."));
    QCOMPARE(b.audits(), audits + 2);

    // A name of control and direction characters only is no name, and the record says it was cleaned.
    QVERIFY(b.service().recordVies(id, in.vatNumber, PartnerService::parseViesReply(R"({"valid":true,"name":"\u001b]0;\u202e\r"})")).ok());
    // The escape, the direction mark and the carriage return are dropped, while the printable rest
    // of the sequence stays as the name.
    QCOMPARE(b.column(id, QStringLiteral("vies_name")).toString(), QStringLiteral("]0;"));
    // Here nothing printable is left, so the name is stored as NULL while the valid answer is
    // still recorded.
    QVERIFY(b.service().recordVies(id, in.vatNumber, PartnerService::parseViesReply(R"({"valid":true,"name":"\u0007\u2066\u0085"})")).ok());
    QVERIFY(b.column(id, QStringLiteral("vies_name")).isNull());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT json_extract(details, '$.note') FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             PartnerService::viesNameCleaned());
}

void TestPartners::viesOfAnotherNumber_data()
{
    QTest::addColumn<QString>("now");     // the partner's number when the answer comes
    QTest::addColumn<QString>("checked"); // the number that was sent
    QTest::addColumn<bool>("recorded");
    QTest::newRow("corrected meanwhile") << "BG831826092" << "BG175074752" << false;
    QTest::newRow("cleared meanwhile") << "" << "BG175074752" << false;
    QTest::newRow("the same number, written otherwise") << "BG175074752" << "bg 175 074 752" << true;
}

// The answer is about the number that was sent: a partner whose number changed while VIES answered keeps no
// result beside a number VIES never checked.
void TestPartners::viesOfAnotherNumber()
{
    QFETCH(QString, now);
    QFETCH(QString, checked);
    QFETCH(bool, recorded);
    Partners b;
    PartnerInput in = bulgarian(QStringLiteral("Алфа ООД"));
    // The partner is saved at once with the number it has when the answer arrives; the number that
    // was sent goes to recordVies separately. This stands for the change in between without any
    // real waiting.
    in.vatNumber = now;
    const qint64 id = b.service().save(in).id;
    QVERIFY(id > 0);
    const int audits = b.audits();

    // The result is valid and carries a name, so only a difference between the two numbers can
    // stop it from being stored.
    const OpResult r = b.service().recordVies(id, checked, ViesResult{QStringLiteral("valid"), QStringLiteral("ALFA"), {}});
    if (recorded) {
        QCOMPARE(r.error, QString());
        QCOMPARE(b.column(id, QStringLiteral("vies_status")).toString(), QStringLiteral("valid"));
        QCOMPARE(b.audits(), audits + 1);
        return;
    }
    // The message names the number that was sent, not the partner's present one, so the same text
    // fits both the corrected and the cleared number.
    QCOMPARE(r.error, QStringLiteral("Номерът на контрагента е променен по време на проверката. Резултатът за "
                                     "BG175074752 не е записан."));
    QVERIFY(b.column(id, QStringLiteral("vies_status")).isNull());
    QVERIFY(b.column(id, QStringLiteral("vies_name")).isNull());
    QVERIFY(b.column(id, QStringLiteral("vies_checked_at")).isNull());
    QCOMPARE(b.audits(), audits);
}

// Runs the class under a QCoreApplication, without a GUI. The moc include that follows is needed
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPartners)
#include "tst_partners.moc"
