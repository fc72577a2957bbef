/*
 * Checks that the audit trail is told in words: tables, columns, settings, closed-set codes,
 * amounts, days and the names of records. The scenario tests change a ViewCompany through services
 * or plain SQL, then render the trail and compare the cells with the Bulgarian texts expected. The
 * view "file.audit" lists the entries with the newest first, and "file.audit:<id>" shows the
 * changes of one entry. Because lastAuditId picks the newest entry that has details, it has to be
 * called before anything else is recorded. Two tests need no view: one walks the captured tables
 * for missing labels, the other asks the label functions directly.
 */
#include "viewfixture.h"

#include "core/audit.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "core/mailsets.h"
#include "core/payrollsets.h"
#include "core/periods.h"
#include "services/analytics.h"
#include "services/attachments.h"
#include "services/declarations.h"
#include "services/legalparams.h"
#include "services/mail.h"
#include "services/documents.h"
#include "services/partners.h"
#include "services/payroll.h"
#include "services/pricing.h"
#include "views/auditlabels.h"

using namespace tuvel;
using namespace tuvel::test;
using tuvel::views::Dash;

// A row of an entry's details has five cells: the record's kind, which record it is, the field,
// the old value and the new one. The first two are filled on a record's first row and empty on its
// later ones, so a check for {"", "", field, old, new} also holds that the field is not the first
// of its record. A new record has "· нов" after its kind and Dash for each old value, while an
// empty value in a changed record reads "(празно)".
class TestAuditLabels : public QObject {
    Q_OBJECT

private slots:
    // The trail names every table the capture records and every field its changes carry.
    void everyCapturedFieldHasALabel()
    {
        TempCompany c;
        const QHash<QString, QStringList> fields = audit::capturedFields(*c.db);
        // Without this comparison a captured table left out of the map would be skipped by the
        // loop, and its missing labels would go unnoticed.
        QCOMPARE(fields.size(), audit::capturedTables().size());
        // The gaps are gathered and reported together, so one run names every missing label
        // instead of stopping at the first.
        QStringList missing;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
            // A label equal to the table's own name counts as missing, so a table cannot be given
            // its raw name as its label.
            if (views::auditlabels::tableLabel(it.key()) == it.key())
                missing << it.key();
            for (const QString &column : it.value()) {
                // The label is asked for by table and column together, so a column name that
                // occurs in two tables is checked in each.
                if (!views::auditlabels::labelled(it.key(), column))
                    missing << it.key() + QLatin1Char('.') + column;
            }
        }
        // QHash iterates in no fixed order; sorting keeps the failure message the same from run to
        // run.
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no label: ") + missing.join(QStringLiteral(", "))));
    }

    // A price list, its price and a change of it read in words, days and amounts as the program shows them.
    void priceListChangeReadsInWords()
    {
        ViewCompany c;
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')"));
        c.db->exec(QStringLiteral("INSERT INTO stock_items (code, name) VALUES ('S1', 'Бетон')"));
        // Puts the account and the stock item in an entry of their own, so that the entry examined
        // next begins with the price list.
        writeAudit(*c.db, QStringLiteral("Иван"), QStringLiteral("Стока"));
        const PricingService pricing(*c.db, QStringLiteral("Иван"));
        PriceList list;
        list.name = QStringLiteral("Едро");
        list.validFrom = QDate(2026, 1, 1);
        list.active = true;
        const OpResult saved = pricing.saveList(list);
        QVERIFY(saved.ok());
        // The id is kept now because the price and the second save add newer entries; the view of
        // this one is rendered only after them.
        const qint64 listed = lastAuditId(c);
        const qint64 item = c.db->scalar(QStringLiteral("SELECT id FROM stock_items WHERE code = 'S1'")).toLongLong();
        // Decimal counts millionths here: 5'000'000 is the quantity 5 and 122'000'000 the price
        // 122. The quantity is shown without decimals, "5", and the price with two, "122,00".
        QVERIFY(pricing.setPrice(saved.id, item, Decimal{5'000'000}, Decimal{122'000'000}).ok());
        const qint64 priced = lastAuditId(c);
        // With the id set, the next save changes the stored list instead of adding another. Only
        // validTo differs, so the entry holds a single change.
        list.id = saved.id;
        list.validTo = QDate(2026, 12, 31);
        QVERIFY(pricing.saveList(list).ok());

        const QString id = QString::number(saved.id);
        const QString itemId = QString::number(item);
        // The whole list is compared, so the number of rows and the order of the fields are fixed
        // too. The price is identified by its list and its item, joined by a middle dot; the
        // quantity appears only as a field.
        QCOMPARE(rowsOf(c.view(QStringLiteral("file.audit:%1").arg(priced))),
                 (QList<QStringList>{{"Цена в ценова листа · нов", id + " · " + itemId, "Стока (ид. №)", Dash, itemId},
                                     {"", "", "От количество", Dash, "5"},
                                     {"", "", "Ценова листа (ид. №)", Dash, id},
                                     {"", "", "Цена без ДДС", Dash, "122,00"}}));
        const views::Table first = c.view(QStringLiteral("file.audit:%1").arg(listed));
        QCOMPARE(rowsOf(first).first(), (QStringList{"Ценова листа · нов", id, "Активна", Dash, "да"}));
        QVERIFY(rowsOf(first).contains(QStringList({"", "", "Важи от", Dash, "01.01.2026"})));
        // A value the row had not is an empty one, as is one emptied.
        const views::Table trail = c.view(QStringLiteral("file.audit"));
        // Cell 3 of the list sums an entry up in one line: kind, record, then the field with its
        // old and new value. The row had no end day before, hence "(празно)" on the left of the
        // arrow.
        QCOMPARE(trail.rows.first().cells.at(3).text,
                 QStringLiteral("Ценова листа %1: Важи до (празно) → 31.12.2026").arg(id));
        // A null QDate takes the end day away again, so the same field now goes from 31.12.2026 to
        // "(празно)".
        list.validTo = QDate();
        QVERIFY(pricing.saveList(list).ok());
        QCOMPARE(rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)))),
                 (QList<QStringList>{{"Ценова листа", id, "Важи до", "31.12.2026", "(празно)"}}));
    }

    // An account's analytic feature is named by what it keeps.
    void featureKeyReadsInWords()
    {
        ViewCompany c;
        c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES ('601', 'Разходи за материали', "
                                  "'expense')"));
        writeAudit(*c.db, QStringLiteral("Иван"), QStringLiteral("Сметка"));
        const AnalyticsService analytics{*c.db, QStringLiteral("Иван")};
        // The feature is passed as the key "partner" with the number 2. The trail must turn the
        // key into "Контрагент", both in the record's identity after the account code and in its
        // own field, and the number into "да".
        QVERIFY(analytics.setAccountFeatures(QStringLiteral("601"), {{QStringLiteral("partner"), 2}}).ok());
        const views::Table t = c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)));
        QCOMPARE(rowsOf(t).first(), (QStringList{"Аналитичен признак на сметка · нов", "601 · Контрагент", "Сметка",
                                                 Dash, "601"}));
        QVERIFY(rowsOf(t).contains(QStringList({"", "", "Признак", Dash, "Контрагент"})));
        QVERIFY(rowsOf(t).contains(QStringList({"", "", "Задължителен", Dash, "да"})));
    }

    // What a posting, a period closed, a new civil contract and a setting changed leave in the trail reads as the
    // rest of the program says it: the codes of closed sets by their titles, a setting by its label, an emptied
    // value as such.
    void closedSetsReadInWords()
    {
        ViewCompany c;
        const QString user = QStringLiteral("Иван");
        for (const char *code : {"602", "503"})
            c.db->exec(QStringLiteral("INSERT INTO accounts (code, name, kind) VALUES (?, ?, 'active_passive')"),
                       {QString::fromLatin1(code), QStringLiteral("Сметка %1").arg(QLatin1String(code))});
        // The months of 2026 have to exist before the rest: the document is posted into March, and
        // January is closed further down.
        PeriodService(*c.db, user).ensureYear(2026);
        writeAudit(*c.db, user, QStringLiteral("Сметки"));

        Document order;
        order.typeCode = doctype::Memorial;
        // March stays open through the whole test. A date in January would tie the document to the
        // month that is closed later.
        order.date = QDate(2026, 3, 10);
        EntryLine line;
        line.debit = QStringLiteral("602");
        line.credit = QStringLiteral("503");
        line.amount = Money{12000};
        order.lines = {line};
        const qint64 id = DocumentRepository(*c.db).insertDraft(order);
        // The repository call is followed by its own entry, so the creation of the draft stays out
        // of the one that posting writes. That entry then shows the state going from "Чернова" to
        // "Осчетоводен".
        writeAudit(*c.db, user, QStringLiteral("Чернова"));
        // Comparing the error with an empty string, rather than testing ok(), makes a failed run
        // print the service's reason.
        QCOMPARE(DocumentService(*c.db, user, PostingAccounts{}).post(id).error, QString());
        const views::Table posting = c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)));
        QVERIFY2(rowsOf(posting).contains(QStringList({"", "", "Състояние", "Чернова", "Осчетоводен"})),
                 qPrintable(rowsOf(posting).value(0).join(QLatin1Char('|'))));
        // The document by its type and number, not by its row.
        const QList<QStringList> posted = rowsOf(posting);
        // Only the first two cells are compared, so the check does not depend on which field of
        // the document comes first, nor on where the document stands among the records of the
        // entry. "МО 1" is the type's short form and the number; a draft reads "МО (чернова)"
        // instead, as partnersReadByName checks.
        QVERIFY2(std::any_of(posted.cbegin(), posted.cend(),
                             [](const QStringList &r) { return r.mid(0, 2) == QStringList{"Документ", "МО 1"}; }),
                 qPrintable(posted.value(1).join(QLatin1Char('|'))));

        // A file linked to the document names the document so too.
        const OpResult attached = AttachmentService(*c.db, user).add(QStringLiteral("ордер.txt"), QByteArray("ордер"),
                                                                     QStringLiteral("document"), id, 0, {});
        QCOMPARE(attached.error, QString());
        const QList<QStringList> linked = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        // The link is identified by the id of the file and then by the object it hangs on, whose
        // kind and name are both in words.
        QVERIFY2(linked.contains(QStringList({"Връзка на прикачен файл · нов",
                                              QStringLiteral("%1 · Документ МО 1").arg(attached.id), "Файл (ид. №)",
                                              Dash, QString::number(attached.id)})),
                 qPrintable(linked.value(0).join(QLatin1Char('|'))));
        // The link keeps its object as a kind and an id. The kind "document" reads "Документ", and
        // the id, in the next check, reads "МО 1", without the kind repeated.
        QVERIFY(linked.contains(QStringList({"", "", "Обект", Dash, "Документ"})));
        QVERIFY(linked.contains(QStringList({"", "", "Запис на обекта", Dash, "МО 1"})));

        QCOMPARE(PeriodService(*c.db, user).close(2026, 1).error, QString());
        const views::Table closing = c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c)));
        QVERIFY2(rowsOf(closing).contains(QStringList({"", "", "Състояние", "Отворен", "Приключен"})),
                 qPrintable(rowsOf(closing).value(0).join(QLatin1Char('|'))));
        // A month as the window writes it.
        QCOMPARE(rowsOf(closing).first().mid(0, 2), (QStringList{"Период", "01.2026"}));
        // Only the start of the summary matters here: the month must be written "01.2026" in the
        // list as well as in the details.
        QVERIFY(c.view(QStringLiteral("file.audit")).rows.first().cells.at(3).text.startsWith(QStringLiteral("Период 01.2026")));

        Employee e;
        e.name = QStringLiteral("Гергана Колева");
        e.contract_kind = contractkind::Civil;
        e.hired_on = QDate(2026, 3, 1);
        e.salary_cents = Money{150000};
        const OpResult contractor = PayrollService(*c.db, user).saveEmployee(e);
        QCOMPARE(contractor.error, QString());
        const QList<QStringList> hired = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        QVERIFY(hired.contains(QStringList({"", "", "Вид договор", Dash, "Граждански договор"})));
        // The test sets neither the insurance profile nor the kind of identifier. The values saved
        // for them must still come out as titles, not as codes.
        QVERIFY(hired.contains(
            QStringList({"", "", "Осигурителен профил", Dash, "Без трудово правоотношение (граждански договор)"})));
        QVERIFY(hired.contains(QStringList({"", "", "Вид на идентификатора", Dash, "ЕГН"})));
        // A new row's empty text reads as such, the side it has not as none.
        QVERIFY(hired.contains(QStringList({"", "", "Вид осигурен", Dash, "(празно)"})));
        // QStringList::contains compares whole cells, so this catches a cell that is exactly the
        // code, not a longer text that has it inside.
        for (const QStringList &r : hired)
            QVERIFY2(!r.contains(QStringLiteral("civil")) && !r.contains(QStringLiteral("CIV")), qPrintable(r.join('|')));
        // The contract's record by its own fields: a fee, and no paid leave, working day, service before it,
        // qualification group or main place of work, which a civil contract has not.
        QVERIFY(hired.contains(QStringList({"", "", "Възнаграждение по договора, EUR", Dash, "1\u00A0500,00"})));
        // Cell 2 holds the field's label. The list names labels of a labour contract, among them
        // "Основна заплата, EUR", which for this contract must give way to the fee's own label
        // checked above.
        for (const QStringList &r : hired) {
            for (const QString &labour : {QStringLiteral("Основна заплата, EUR"), QStringLiteral("Часове на ден"),
                                          QStringLiteral("Платен отпуск годишно, дни"),
                                          QStringLiteral("Квалификационна група"),
                                          QStringLiteral("Трудов стаж преди, години"),
                                          QStringLiteral("Основно място на работа")})
                QVERIFY2(r.value(2) != labour, qPrintable(r.join('|')));
        }
        // An update in which only the fee changes, from 1 500,00 to 1 600,00. The summary must
        // still use the label of a civil contract, although the contract kind is not among the
        // changes. Its exact comparison also proves that no other field was recorded as changed.
        e.id = contractor.id;
        e.salary_cents = Money{160000};
        QCOMPARE(PayrollService(*c.db, user).saveEmployee(e).error, QString());
        QCOMPARE(c.view(QStringLiteral("file.audit")).rows.first().cells.at(3).text,
                 QStringLiteral("Служител %1: Възнаграждение по договора, EUR 1\u00A0500,00 → 1\u00A0600,00")
                     .arg(contractor.id));

        const DeclarationService declarations(*c.db, user);
        // The stored settings are read first and two of them changed, so the save passes the
        // others back as they were.
        DeclarationSettings s = declarations.settings();
        s.kid = QStringLiteral("6201");
        s.activity_row = 58;
        QCOMPARE(declarations.saveSettings(s).error, QString());
        const QList<QStringList> made = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        // A setting's identity is its key, and the trail shows the key by its label in both
        // places: in the second cell and as the value of the field "Ключ".
        QVERIFY(made.contains(QStringList({"Настройка · нов", "Код на дейността (КИД)", "Ключ", Dash,
                                           "Код на дейността (КИД)"})));
        // Emptying the code changes the setting's row and does not remove it: the entry has
        // "Стойност" going from "6201" to "(празно)".
        s.kid.clear();
        QCOMPARE(declarations.saveSettings(s).error, QString());
        const QList<QStringList> changed = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        QVERIFY2(changed.contains(QStringList({"Настройка", "Код на дейността (КИД)", "Стойност", "6201", "(празно)"})),
                 qPrintable(changed.value(0).join(QLatin1Char('|'))));
        // The cells are joined so that the prefix is found inside longer texts too, for instance
        // in a summary that carries a raw key.
        for (const QStringList &r : made + changed)
            QVERIFY2(!r.join(QLatin1Char('|')).contains(QStringLiteral("payroll.")), qPrintable(r.join(QLatin1Char('|'))));

        // A legal parameter by its title, from its day.
        QCOMPARE(LegalParamService(*c.db, user).set(QStringLiteral("interest.late_rate"), QDate(2026, 7, 1),
                                                     QStringLiteral("10"), {})
                     .error,
                 QString());
        const QList<QStringList> rate = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        // The same parameter can hold from different days, so its identity adds the day to the
        // title, while the field "Ключ" in the next check has the title alone.
        QVERIFY2(rate.value(0).mid(0, 2)
                     == QStringList({"Законов параметър · нов", "Годишна лихва за забава, % от 01.07.2026"}),
                 qPrintable(rate.value(0).join(QLatin1Char('|'))));
        QVERIFY(rate.contains(QStringList({"", "", "Ключ", Dash, "Годишна лихва за забава, %"})));

        // A setting of a closed set by the title its form offers.
        MailSettings mail{QStringLiteral("smtp.firma.bg"), 587, mailsecurity::StartTls, QString(),
                          QStringLiteral("office@firma.bg"), QString()};
        QCOMPARE(MailService(*c.db, user).saveSettings(mail).error, QString());
        const QList<QStringList> mailed = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        // One save of the mail settings records several settings, each under its own key; contains
        // picks out the one for the connection's security.
        QVERIFY(mailed.contains(QStringList({"Настройка · нов", "Защита на връзката с пощенския сървър", "Ключ", Dash,
                                             "Защита на връзката с пощенския сървър"})));
        // The row of the value leaves the setting's name out, so this check rests on the text
        // itself, which belongs to the STARTTLS choice.
        QVERIFY2(mailed.contains(QStringList({"", "", "Стойност", Dash, "STARTTLS (обикновено порт 587)"})),
                 qPrintable(mailed.value(0).join(QLatin1Char('|'))));

        // The company's accounting basis by the title its notes give it.
        c.db->exec(QStringLiteral("INSERT OR IGNORE INTO company (id, name) VALUES (1, 'Фирма')"));
        writeAudit(*c.db, user, QStringLiteral("Фирма"));
        c.db->exec(QStringLiteral("UPDATE company SET accounting_basis = 'МСС'"));
        writeAudit(*c.db, user, QStringLiteral("Счетоводна база"));
        const QList<QStringList> basis = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        QVERIFY2(std::any_of(basis.cbegin(), basis.cend(),
                             [](const QStringList &r) {
                                 // Skipping the first two cells lets the row match whether or not
                                 // the basis is the first field shown. The test sets no basis
                                 // before "МСС", so the old text is the title of the value the row
                                 // already had.
                                 return r.mid(2) == QStringList{"Счетоводна база", "Национални счетоводни стандарти",
                                                                "Международни счетоводни стандарти"};
                             }),
                 qPrintable(basis.value(0).join(QLatin1Char('|'))));
    }

    // A partner is named as its lists name it, by its name: its own changes, a file linked to it and a document
    // that names it; one no longer there by the name its change held.
    void partnersReadByName()
    {
        ViewCompany c;
        const QString user = QStringLiteral("Иван");
        const PartnerService partners{*c.db, user};
        PartnerInput in;
        in.name = QStringLiteral("Бетон ООД");
        in.country = QStringLiteral("DE");
        const OpResult saved = partners.save(in);
        QCOMPARE(saved.error, QString());
        const QList<QStringList> made = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        // Unlike a price list, which is told by its id, a partner is told by its name.
        QCOMPARE(made.value(0).mid(0, 2), (QStringList{"Контрагент · нов", "Бетон ООД"}));
        QVERIFY(made.contains(QStringList({"", "", "Наименование", Dash, "Бетон ООД"})));
        // For a new record the list says only "нов запис"; the fields and their values are left to
        // the details.
        QCOMPARE(c.view(QStringLiteral("file.audit")).rows.first().cells.at(3).text,
                 QStringLiteral("Контрагент Бетон ООД: нов запис"));

        const OpResult attached = AttachmentService(*c.db, user).add(QStringLiteral("договор.txt"), QByteArray("договор"),
                                                                     QStringLiteral("partner"), saved.id, 0, {});
        QCOMPARE(attached.error, QString());
        const QList<QStringList> linked = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        QVERIFY2(linked.contains(QStringList({"Връзка на прикачен файл · нов",
                                              QStringLiteral("%1 · Контрагент Бетон ООД").arg(attached.id),
                                              "Файл (ид. №)", Dash, QString::number(attached.id)})),
                 qPrintable(linked.value(0).join(QLatin1Char('|'))));
        // The link holds the partner's id, but the field shows the name, as the identity of the
        // link does.
        QVERIFY(linked.contains(QStringList({"", "", "Запис на обекта", Dash, "Бетон ООД"})));

        // A draft without lines is enough, since it is never posted; it only has to carry the
        // partner.
        Document order;
        order.typeCode = doctype::Memorial;
        order.date = QDate(2026, 3, 10);
        const qint64 draft = DocumentRepository(*c.db).insertDraft(order);
        writeAudit(*c.db, user, QStringLiteral("Чернова"));
        // The partner is set by SQL and recorded by the call after it, so the entry holds this one
        // change. The stored id must be shown as the partner's name, with "(празно)" for the time
        // when there was none.
        c.db->exec(QStringLiteral("UPDATE documents SET partner_id = ? WHERE id = ?"), {saved.id, draft});
        writeAudit(*c.db, user, QStringLiteral("Контрагент на документа"));
        const QList<QStringList> named = rowsOf(c.view(QStringLiteral("file.audit:%1").arg(lastAuditId(c))));
        QVERIFY2(named.contains(QStringList({"Документ", "МО (чернова)", "Контрагент", "(празно)", "Бетон ООД"})),
                 qPrintable(named.value(0).join(QLatin1Char('|'))));

        // The input was not given the id of the first partner, so this save makes a second one.
        in.name = QStringLiteral("Пясък ЕООД");
        const OpResult other = partners.save(in);
        QCOMPARE(other.error, QString());
        // The id is taken while the partner still exists. After the DELETE its name can no longer
        // be read from the table and has to come from the details of this entry.
        const qint64 otherMade = lastAuditId(c);
        c.db->exec(QStringLiteral("DELETE FROM partners WHERE id = ?"), {other.id});
        QCOMPARE(rowsOf(c.view(QStringLiteral("file.audit:%1").arg(otherMade))).value(0).mid(0, 2),
                 (QStringList{"Контрагент · нов", "Пясък ЕООД"}));
    }

    // A switch's setting reads as a switch; a setting of a prefix takes the rest of its key into its label; one
    // the trail does not know keeps its key.
    void settingLabels_data()
    {
        // Each row gives a setting's key and stored text, then the label and the value text
        // expected for them.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("switch of the settings page") << "four_eyes" << "1"
                                                     << "Разделение на въвеждащ и одобряващ при осчетоводяване" << "да";
        QTest::newRow("switch of its own form") << "cash.block_negative" << "0"
                                                << "Забрана за отрицателна наличност в касата" << "не";
        QTest::newRow("a day") << "vat.cash_from" << "2026-04-01" << "Касова отчетност на ДДС от" << "01.04.2026";
        // The end of the key goes into the label: "policy.depr_rate." followed by "IV" gives
        // "категория IV". The value has no special form and stays "30".
        QTest::newRow("by prefix") << "policy.depr_rate.IV" << "30" << "Норма на амортизация за категория IV, %" << "30";
        // An unknown key is its own label and its value stays untouched, so a setting without a
        // label is still shown.
        QTest::newRow("unknown") << "some.key" << "x" << "some.key" << "x";
        // The closed sets of the settings, by the titles their forms offer.
        QTest::newRow("mail security") << "mail.security" << "ssl" << "Защита на връзката с пощенския сървър"
                                       << "SSL/TLS (обикновено порт 465)";
        QTest::newRow("SAF-T basis") << "saft.basis" << "A" << "SAF-T: счетоводна база" << "Търговско предприятие";
        QTest::newRow("SAF-T group") << "saft.group" << "5" << "SAF-T: група на предприятието" << "Не";
        QTest::newRow("approval levels") << "payments.approval_levels" << "2" << "Нива на одобрение на плащанията"
                                         << "Две нива: второ одобрение от трети потребител";
        // Emptiness comes before the closed set: an empty text matches no title and reads
        // "(празно)", not as a blank cell.
        QTest::newRow("emptied") << "mail.security" << "" << "Защита на връзката с пощенския сървър" << "(празно)";
    }

    // Needs no company, because both functions work from the key and the value alone. The value
    // goes in as a JSON string, so switches and numbers are tried as text: "1" must read "да" and
    // "0" must read "не".
    void settingLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(views::auditlabels::settingLabel(key), label);
        QCOMPARE(views::auditlabels::settingValueText(key, QJsonValue(value)), shown);
    }

private:
    // Entries without details are passed over, since they have no changes to show. With no entry
    // left MAX gives NULL, which toLongLong turns into 0.
    static qint64 lastAuditId(const ViewCompany &c)
    {
        return c.db->scalar(QStringLiteral("SELECT MAX(id) FROM audit_log WHERE details IS NOT NULL")).toLongLong();
    }
};

// Runs the tests without a GUI application. The moc file included below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAuditLabels)
#include "tst_auditlabels.moc"
