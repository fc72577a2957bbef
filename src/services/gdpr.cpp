/*
 * Finds the natural persons the books hold data on, exports one person's data as JSON, tells what
 * stands in the way of erasing a person, and keeps the register of processing activities.
 * persons() is the base of the person side: person() and exportSubject() look a reference up in
 * its list, and eraseObstacle() judges a PersonRef by the dates that list fills in. An export
 * picks a file name, gathers the data, writes the file and then records it in a transaction that
 * also checks for an erasure made meanwhile. Methods that change settings or the register run in
 * one transaction, in the order right, validation, write, audit. The set of partners with
 * something unsettled is computed once and kept in the service object.
 */
#include "gdpr.h"

#include "attachments.h"
#include "company.h"
#include "reports.h"
#include "settlements.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/plural.h"
#include "core/reversals.h"
#include "core/safetext.h"
#include "core/tempfiles.h"
#include "core/textbound.h"
#include "core/wholefile.h"
#include "settingvalues.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

namespace tuvel {

namespace {

// These texts are data as well as constants: they become PersonRef::kind, the "kind" an export
// carries and the entity of audit entries. ownExport() compares the stored "kind" with them, so
// after a change of the text earlier exports would no longer be recognised. exportSubject() also
// relies on an employee's reference starting with "employee-".
const QString Employee = QStringLiteral("employee");
const QString Partner = QStringLiteral("partner");
const QString ProcessingEntity = QStringLiteral("processing");

// True for exactly `count` ASCII digits: "1234567890" passes for 10, while "123456789" fails on
// length and "BG12345678" on the letters.
bool digits(const QString &text, int count)
{
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
    return text.size() == count && onlyDigits.match(text).hasMatch();
}

// How long the payrolls are kept, in years after the year of the payroll.
constexpr int PayrollKeepYears = 50;

// The refusal of a person kept through `day`, with the reason when it is not the keep period itself.
QString keptUntil(const QDate &day, const QString &reason = {})
{
    const QString kept = QStringLiteral("Пази се до %1 включително").arg(dateText(day));
    return reason.isEmpty() ? kept + QLatin1Char('.') : QStringLiteral("%1: %2.").arg(kept, reason);
}

// The export's status of a posted document that a standing reversal takes back.
const QString ReversedStatus = QStringLiteral("reversed");

// What the export tells of a document, on the row `alias` of documents: "draft", "posted", or `ReversedStatus`.
QString documentStatus(const QString &alias)
{
    // Only a posted document can turn into "reversed"; any other stored status passes through the
    // ELSE unchanged. The alias is put into the SQL as text, so it has to be a fixed name from the
    // code and not input.
    return QStringLiteral("CASE WHEN %1.status = '%2' AND ").arg(alias, docstatus::Posted)
        + reversal::reversed(alias + QStringLiteral(".id"))
        + QStringLiteral(" THEN '%1' ELSE %2.status END").arg(ReversedStatus, alias);
}

// Reads the row the query stands on, so next() must have succeeded first. The column name becomes
// the key and a repeated name would overwrite the earlier value, which is why computed columns in
// the queries carry an AS name.
QJsonObject rowObject(const QSqlQuery &q)
{
    QJsonObject object;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        object.insert(record.fieldName(i), QJsonValue::fromVariant(q.value(i)));
    return object;
}

// One object per row, keyed by the query's column names.
QJsonArray rows(const Database &db, const QString &sql, const QVariantList &values)
{
    QJsonArray array;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        array.append(rowObject(q));
    return array;
}

// A simplified text; blank gives '' and never NULL.
QString cleanText(const QString &text)
{
    const QString t = text.simplified();
    return t.isEmpty() ? QStringLiteral("") : t;
}

// The partners with a balance left on an account kept by partner, or with an item neither settled nor reversed.
// The balance is the latest year's opening with every posted line from its start on (all lines without openings).
QSet<qint64> openPartners(const Database &db)
{
    // Two independent grounds fill the same set, and either is enough: a partner whose balance is
    // zero can still have an open item.
    QSet<qint64> open;
    const QVariant opened = db.scalar(QStringLiteral("SELECT MAX(fiscal_year) FROM opening_balances"));
    const QVariant first = db.scalar(QStringLiteral("SELECT MIN(doc_date) FROM documents"));
    // With openings for 2025 the period starts on 1 January 2025; without openings it starts at
    // the first document. With neither, the date is invalid and the balances are skipped.
    const QDate from = !opened.isNull() ? QDate(opened.toInt(), 1, 1) : fromIsoDate(first.toString());
    if (from.isValid()) {
        // The end is never before the start. With openings for 2025 and the last document on 30
        // December 2024, the period is the single day 1 January 2025, and the openings still
        // count.
        const QDate to = std::max(from, fromIsoDate(db.scalar(QStringLiteral("SELECT MAX(doc_date) FROM documents"))
                                                        .toString()));
        for (const PartnerBalance &balance : Reports{db}.partnerBalances(ReportRange{from, to})) {
            for (const Money &amount : balance.balances) {
                // Amounts are tested one by one and not summed, so 10.00 and -10.00 on the same
                // partner do not cancel out. The sign does not matter: owing and being owed both
                // count.
                if (amount.cents != 0)
                    open.insert(balance.partnerId);
            }
        }
    }
    for (const OpenItem &item : SettlementService::unsettled(SettlementService{db}.load(std::nullopt, QString())))
        open.insert(item.partnerId);
    return open;
}

// An earlier export is read back only up to this size: a person's data take far less.
constexpr qint64 ExportReadLimit = 64 * 1024 * 1024;

// "Лични данни - <name>.json", with the person's key after the name when `keyed`.
QString exportName(const PersonRef &person, bool keyed)
{
    const QString name = safetext::fileName(person.name.simplified());
    return keyed ? QStringLiteral("Лични данни - %1 (%2).json").arg(name, person.key())
                 : QStringLiteral("Лични данни - %1.json").arg(name);
}

// Whether the file is an export of this company's data on the person, one a new export of her replaces.
bool ownExport(const QString &path, const QString &company, const PersonRef &person)
{
    const QFileInfo info(path);
    // The link test comes first because isFile() follows links, and a link must not lead the
    // export into overwriting its target. The size is checked before readAll() brings the whole
    // file into memory.
    if (info.isSymLink() || !info.isFile() || info.size() > ExportReadLimit)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // These keys have to match the ones subjectData() writes, including the "id" column inside
    // "person". A file that is not JSON parses to an empty object and fails on the kind. An export
    // made under another company name does not match either, so it is left alone and the new one
    // gets another file name.
    return o.value(QLatin1String("company")).toString() == company
        && o.value(QLatin1String("kind")).toString() == person.kind
        && o.value(QLatin1String("person")).toObject().value(QLatin1String("id")).toInteger() == person.id;
}

// The path of the person's export in the folder: the plain name while no other person of `all` bears a name of the
// same file, else the name with her key, numbered on when a file there holds it. A file there that is not an earlier
// export of hers is never taken; a folder in the way is, for the write to tell it. `fresh`: nothing has the path.
// Empty when every name is taken.
QString exportTarget(const QDir &folder, const QList<PersonRef> &all, const PersonRef &person, const QString &company,
                     bool *fresh)
{
    const QString plain = exportName(person, false);
    // Names are compared as file names and without regard to case, since a file system may treat
    // "Иван Петров" and "ИВАН ПЕТРОВ" as one file. The list holds employees and partners alike, so
    // an employee and a partner of the same name count as namesakes.
    const bool namesake = std::any_of(all.cbegin(), all.cend(), [&](const PersonRef &other) {
        return other.key() != person.key() && exportName(other, false).compare(plain, Qt::CaseInsensitive) == 0;
    });
    QStringList names;
    if (!namesake)
        names << plain;
    // The names with the key follow even when the plain one is allowed, for the case that a
    // foreign file already holds it. The limit of 100 ends the search in a folder full of such
    // files.
    for (int n = 1; n <= 100; ++n)
        names << numberedName(exportName(person, true), n);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        // exists() is false for a link whose target is gone, so the link test is needed to keep
        // such a path from passing as fresh. A link therefore fails all three conditions below and
        // the search moves on to the next name.
        const QFileInfo info(path);
        *fresh = !info.exists() && !info.isSymLink();
        if (*fresh || (info.isDir() && !info.isSymLink()) || ownExport(path, company, person))
            return path;
    }
    return {};
}

} // namespace

// A stored text that is not a whole number gives 0, which eraseObstacle() takes as no period set
// and refuses the erasure.
int GdprService::keepYears() const
{
    bool ok = false;
    const int years = setting(db, QStringLiteral("gdpr.keep_years")).toInt(&ok, 10);
    return ok ? years : 0;
}

// The refusals come before the first write, and the audit entry is written in the same transaction
// as the setting, so neither is stored without the other. Both ends of the range, 1 and 100, are
// allowed.
OpResult GdprService::setKeepYears(int years) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        if (years < 1 || years > 100)
            return fail(QStringLiteral("Срокът е от 1 до 100 години: колкото законът изисква да се пазят документите, "
                                       "които програмата държи за лицата."));
        setSetting(db, QStringLiteral("gdpr.keep_years"), QString::number(years));
        writeAudit(db, user,
                   QStringLiteral("Срок за пазене на лични данни: %1")
                       .arg(countOf(years, QStringLiteral("година"), QStringLiteral("години"))));
        return {};
    });
}

// Gives the employees first, then the partners, each group by name and then id. The date fields
// differ in meaning by kind: for an employee lastDate is the leaving day, invalid while none is
// entered, and lastPayroll is the latest payroll that still stands. For a partner lastDate is the
// last day the books name the partner, and lastPayroll stays invalid. The LEFT JOINs keep people
// without a payroll or any mention in the list.
QList<PersonRef> GdprService::persons() const
{
    QList<PersonRef> list;
    // With the latest posted payroll of each, that no reversal takes back, in one grouped pass.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT e.id, e.name, COALESCE(e.egn, ''), e.anonymised, COALESCE(e.left_on, ''), "
                       "COALESCE(p.day, '') FROM employees e LEFT JOIN (SELECT l.employee_id AS eid, MAX(d.doc_date) "
                       "AS day FROM payroll_lines l JOIN documents d ON d.id = l.document_id WHERE d.status = '%1' "
                       "AND d.storno_of IS NULL AND ")
                .arg(docstatus::Posted)
            + reversal::notReversed(QStringLiteral("d.id"))
            + QStringLiteral(" GROUP BY 1) p ON p.eid = e.id ORDER BY e.name, e.id"));
    while (q.next()) {
        // The values fill PersonRef by position, so the order of the SELECT columns, of these
        // lines and of the struct's fields must change together.
        list << PersonRef{Employee,
                          q.value(0).toLongLong(),
                          q.value(1).toString(),
                          q.value(2).toString(),
                          q.value(3).toInt() != 0,
                          fromIsoDate(q.value(4).toString()),
                          fromIsoDate(q.value(5).toString())};
    }
    // The latest day a document, a journal line or an opening (on 1 January of its year) names the partner, each
    // read in one grouped pass.
    q = db.exec(QStringLiteral(
        "SELECT p.id, p.name, COALESCE(p.eik, ''), p.anonymised, COALESCE(n.day, '') FROM partners p LEFT JOIN "
        "(SELECT pid, MAX(day) AS day FROM ("
        "SELECT partner_id AS pid, MAX(doc_date) AS day FROM documents WHERE partner_id IS NOT NULL GROUP BY 1 "
        "UNION ALL SELECT e.partner_id, MAX(d.doc_date) FROM entries e JOIN documents d ON d.id = e.document_id "
        "WHERE e.partner_id IS NOT NULL GROUP BY 1 "
        "UNION ALL SELECT partner_id, MAX(fiscal_year) || '-01-01' FROM opening_balances "
        "WHERE partner_id IS NOT NULL GROUP BY 1) GROUP BY pid) n ON n.pid = p.id ORDER BY p.name, p.id"));
    // There is no status filter in the query above, so drafts count as a mention too. The dates
    // are ISO texts, which MAX orders like dates: an opening for 2024 counts as 2024-01-01, and a
    // document of 2024-03-05 outweighs it.
    while (q.next()) {
        const QString eik = q.value(2).toString().trimmed();
        const bool erased = q.value(3).toInt() != 0;
        // Ten digits are the personal number of a natural person; an erased partner has no EIK left.
        if (!digits(eik, 10) && !erased)
            continue;
        // The EIK stands where an employee has the personal number, since for these partners it is
        // one.
        list << PersonRef{Partner, q.value(0).toLongLong(), q.value(1).toString(), eik, erased,
                          fromIsoDate(q.value(4).toString()), QDate()};
    }
    return list;
}

// The first call computes the set for all partners and later calls on the same object only look
// into it, so judging a whole list of persons reads the ledger once. Postings made after that
// first call do not change the answer of this object.
bool GdprService::owes(qint64 partnerId) const
{
    if (!open_)
        open_ = openPartners(db);
    return open_->contains(partnerId);
}

// Searches the full list, so each call runs both queries of persons(). A partner left out there,
// such as one with a nine-digit EIK, gives nullopt although the row exists.
std::optional<PersonRef> GdprService::person(const QString &reference) const
{
    for (const PersonRef &p : persons()) {
        if (p.key() == reference)
            return p;
    }
    return std::nullopt;
}

// Returns the JSON as bytes, or an empty array when the reference matches nobody. It checks no
// right and writes no audit entry itself; exportSubject() does both around it.
QByteArray GdprService::subjectData(const QString &reference) const
{
    const auto found = person(reference);
    if (!found)
        return {};
    const QVariantList id = {found->id};
    QJsonObject object;
    object.insert(QStringLiteral("company"), CompanyService(db).info().name);
    object.insert(QStringLiteral("made"), isoDate(QDate::currentDate()));
    object.insert(QStringLiteral("kind"), found->kind);
    const QString table = found->kind == Employee ? QStringLiteral("employees") : QStringLiteral("partners");
    // SELECT * takes the whole card, so a column added to the table later enters the export by
    // itself. The table name is one of two fixed texts, and the id is bound as a value.
    const QJsonArray self = rows(db, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), id);
    object.insert(QStringLiteral("person"), self.isEmpty() ? QJsonObject() : self.first().toObject());

    if (found->kind == Employee) {
        // The first text of each pair is the key in the JSON, the second its query. Every query
        // must have exactly one placeholder, as the loop below binds the employee's id alone.
        // Dividing by 100.0 and not 100 keeps the fraction: 123456 cents become 1234.56. Unlike
        // persons(), the payroll query takes drafts and reversed payrolls too and tells them apart
        // by status.
        const QList<std::pair<QString, QString>> parts = {
            {QStringLiteral("agreements"),
             QStringLiteral("SELECT change_date, position, salary_cents / 100.0 AS salary, note FROM employee_agreements "
                            "WHERE employee_id = ? ORDER BY change_date")},
            {QStringLiteral("absences"),
             QStringLiteral("SELECT kind, from_date, to_date, sick_note_no, note FROM absences WHERE employee_id = ? "
                            "ORDER BY from_date")},
            {QStringLiteral("payroll"),
             QStringLiteral("SELECT d.doc_date AS month_end, ") + documentStatus(QStringLiteral("d"))
                 + QStringLiteral(" AS status, l.gross_cents / 100.0 AS gross, l.insurable_cents / 100.0 "
                            "AS insurable, l.employee_cents / 100.0 AS contributions, l.tax_cents / 100.0 AS tax, "
                            "l.net_cents / 100.0 AS net, l.worked_days, l.leave_days, l.sick_days FROM payroll_lines l "
                            "JOIN documents d ON d.id = l.document_id WHERE l.employee_id = ? ORDER BY d.doc_date, d.id")},
            {QStringLiteral("pay_entries"),
             QStringLiteral("SELECT year, month, element_code, qty_micros / 1000000.0 AS quantity, amount_cents / 100.0 "
                            "AS amount, note FROM pay_entries WHERE employee_id = ? ORDER BY year, month")},
            {QStringLiteral("annual_tax"),
             QStringLiteral("SELECT year, income_cents / 100.0 AS income, tax_cents / 100.0 AS tax, withheld_cents / "
                            "100.0 AS withheld, settled_on FROM annual_tax WHERE employee_id = ? ORDER BY year")},
            {QStringLiteral("tax_reliefs"),
             QStringLiteral("SELECT year, kind, amount_cents / 100.0 AS amount, note FROM tax_reliefs "
                            "WHERE employee_id = ? ORDER BY year")},
            {QStringLiteral("employment_records"),
             QStringLiteral("SELECT doc_type, sent_on FROM employment_records_sent WHERE employee_id = ? "
                            "ORDER BY sent_on")},
        };
        for (const auto &[key, sql] : parts)
            object.insert(key, rows(db, sql, id));
    } else {
        // Documents without VAT amounts show 0 and not null, and one without a number shows an
        // empty text.
        object.insert(QStringLiteral("documents"),
                      rows(db,
                           QStringLiteral("SELECT d.type_code AS type, COALESCE(d.number, '') AS number, d.doc_date "
                                          "AS date, ")
                               + documentStatus(QStringLiteral("d"))
                               + QStringLiteral(" AS status, d.basis, COALESCE(d.vat_base_cents, 0) / 100.0 AS base, "
                                                "COALESCE(d.vat_amount_cents, 0) / 100.0 AS vat FROM documents d "
                                                "WHERE d.partner_id = ? ORDER BY d.doc_date, d.id"),
                           id));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The file's content is written before the transaction, and the audit entry inside it. Failures
// come back as an OpResult, and `path` is set only on success.
OpResult GdprService::exportSubject(const QString &reference, const QString &folder, QString *path) const
{
    try {
        // Taken before the person is read: an erasure committed from here on refuses the file.
        const ErasureWatch watch(db, reference.startsWith(Employee + QLatin1Char('-')) ? PersonTable::Employees
                                                                                      : PersonTable::Partners);
        // The whole list is kept, not just the person, because exportTarget() needs the others to
        // find namesakes. `found` points into it, so the list has to outlive every use of `found`.
        const QList<PersonRef> all = persons();
        const auto found = std::find_if(all.cbegin(), all.cend(),
                                        [&](const PersonRef &p) { return p.key() == reference; });
        if (found == all.cend())
            return fail(QStringLiteral("Няма такова лице."));
        if (const QString refusal = access::denied(db, user, rights::AdminSettings); !refusal.isEmpty())
            return fail(refusal);
        bool fresh = false;
        // `fresh` is filled here and decides below between creating a file and replacing an
        // earlier export.
        const QString target = exportTarget(QDir(folder), all, *found, CompanyService(db).info().name, &fresh);
        if (target.isEmpty())
            return fail(QStringLiteral("Файлът „%1“ не може да бъде записан.")
                            .arg(QDir::toNativeSeparators(QDir(folder).filePath(exportName(*found, false)))));
        RecordedFiles file(db);
        // Looks the person up again and reads the data at this moment, after the watch was set, so
        // an erasure committed between this read and the transaction is still noticed there.
        const QByteArray bytes = subjectData(reference);
        if (!(fresh ? file.writeNew(target, bytes) : file.write(target, bytes)))
            return fail(file.failure());
        // The erasure check comes first inside the transaction: if the person was erased after the
        // watch began, the export fails and no audit entry claims that data were handed out.
        const OpResult recorded = transactPlacing(db, file, [&] {
            if (const QString erased = watch.erasedSince(found->id); !erased.isEmpty())
                return fail(erased);
            writeAudit(db, user,
                       QStringLiteral("Изведени лични данни (%1 № %2)")
                           .arg(found->kind == QLatin1String("employee") ? QStringLiteral("служител")
                                                                          : QStringLiteral("контрагент"),
                                QString::number(found->id)),
                       found->kind, found->id);
            return OpResult{};
        });
        if (recorded.ok() && path)
            *path = target;
        // The reads above run outside a transaction and can throw DbError, so the catch turns it
        // into an ordinary failed result for the caller.
        return recorded;
    } catch (const DbError &e) {
        return fail(e.message);
    }
}

// Returns the first obstacle as a text for the user, or an empty text when there is none. The
// checks run from the cheap to the costly: the person's own fields, then the attachments, then the
// balances. A partner with no lastDate is named by no document, journal line or opening, so the
// balances are not read for such a partner at all.
QString GdprService::eraseObstacle(const PersonRef &person, const QDate &today) const
{
    if (person.erased)
        return QStringLiteral("Данните са заличени.");
    const int years = keepYears();
    if (years < 1)
        return QStringLiteral("Не е зададен срок за пазене.");
    // An employee without a leaving day counts as still employed. A partner without a last day is
    // let through, as there is nothing to count a period from.
    if (person.kind == Employee && !person.lastDate.isValid())
        return QStringLiteral("Работи във фирмата.");
    // With a period of 5 years, a last day of 15 March 2020 gives 15 March 2025. That day is still
    // inside the period, and erasing becomes possible from 16 March.
    QDate keepUntil = person.lastDate.isValid() ? person.lastDate.addYears(years) : QDate();
    QString reason;
    if (person.lastPayroll.isValid()) {
        // The payrolls are kept 50 years from the start of the year after theirs: the certificates of insured income
        // and service for a pension are made from them.
        const QDate payrolls(person.lastPayroll.year() + PayrollKeepYears, 12, 31);
        // The later deadline wins. Leaving on 15 March 2020 with a last payroll of 31 March 2020
        // and a period of 5 years gives 31 December 2070 with the payroll reason. With a period of
        // 100 years the general deadline in 2120 stays, and no reason is added.
        if (!keepUntil.isValid() || payrolls > keepUntil) {
            keepUntil = payrolls;
            reason = QStringLiteral("ведомостите за заплати се пазят %1")
                         .arg(countOf(PayrollKeepYears, QStringLiteral("година"), QStringLiteral("години")));
        }
    }
    if (keepUntil.isValid() && today <= keepUntil)
        return keptUntil(keepUntil, reason);
    // A file of the card that the erasure would destroy is kept by law until its own period ends.
    if (person.kind == Partner) {
        // The file's own deadline can fall after the general period has ended, so it is asked
        // about separately, and the message names the file and its date.
        if (const std::optional<Attachment> kept =
                AttachmentService(db, user).keptFromErasure(QStringLiteral("partner"), person.id, today))
            return QStringLiteral("Срокът за съхранение на прикачения файл „%1“ изтича на %2. Дотогава данните на "
                                  "лицето не се заличават.")
                .arg(kept->fileName, dateText(kept->keepUntil));
    }
    // Read only once a partner's keeping has run out: the balances of the whole ledger are behind it.
    if (person.kind == Partner && person.lastDate.isValid() && owes(person.id))
        return QStringLiteral("Лицето има неуредено салдо или неуредена позиция: данните се пазят, докато не бъдат "
                              "уредени.");
    return {};
}

QList<ProcessingActivity> GdprService::activities() const
{
    QList<ProcessingActivity> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, activity, purpose, subjects, data, recipients, retention, basis, "
                                         "measures FROM processing_register ORDER BY id"));
    while (q.next()) {
        // Filled by position, so the column list of the query and the fields of ProcessingActivity
        // must keep the same order.
        list << ProcessingActivity{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(),   q.value(4).toString(), q.value(5).toString(),
                                   q.value(6).toString(),   q.value(7).toString(), q.value(8).toString()};
    }
    return list;
}

// Gives nullopt for an id that is not in the register, so the caller must test the result before
// using it.
std::optional<ProcessingActivity> GdprService::activity(qint64 id) const
{
    for (const ProcessingActivity &a : activities()) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// An id of 0 or less adds an activity, a positive one updates that row. On success the result
// carries the row's id, which is how the caller learns the id of a new activity.
OpResult GdprService::saveActivity(const ProcessingActivity &activity) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        // The lengths are measured on the simplified text, the same form that is stored, so extra
        // spaces or line breaks do not cause a refusal.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Дейността"), activity.activity.simplified(), textbound::Name},
            {QStringLiteral("Целта"), activity.purpose.simplified(), textbound::Text},
            {QStringLiteral("Субектите"), activity.subjects.simplified(), textbound::Text},
            {QStringLiteral("Данните"), activity.data.simplified(), textbound::Text},
            {QStringLiteral("Получателите"), activity.recipients.simplified(), textbound::Text},
            {QStringLiteral("Срокът"), activity.retention.simplified(), textbound::Text},
            {QStringLiteral("Основанието"), activity.basis.simplified(), textbound::Text},
            {QStringLiteral("Мерките"), activity.measures.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        const QString name = cleanText(activity.activity);
        // The name is the one required field; the others may be blank and are stored as empty
        // texts.
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете дейността по обработване."));
        // The order matches the placeholders of both statements below, and the UPDATE takes the id
        // appended at the end for its WHERE. A new column has to be added at the same position in
        // this list and in both statements.
        QVariantList values = {name,
                               cleanText(activity.purpose),
                               cleanText(activity.subjects),
                               cleanText(activity.data),
                               cleanText(activity.recipients),
                               cleanText(activity.retention),
                               cleanText(activity.basis),
                               cleanText(activity.measures)};
        qint64 id = activity.id;
        if (id <= 0) {
            id = db.exec(QStringLiteral("INSERT INTO processing_register (activity, purpose, subjects, data, "
                                        "recipients, retention, basis, measures) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         values)
                     .lastInsertId()
                     .toLongLong();
        } else {
            values << id;
            db.exec(QStringLiteral("UPDATE processing_register SET activity = ?, purpose = ?, subjects = ?, data = ?, "
                                   "recipients = ?, retention = ?, basis = ?, measures = ? WHERE id = ?"),
                    values);
        }
        // Written after the branch because a new activity has its id only once the INSERT has run.
        writeAudit(db, user, QStringLiteral("Регистър на обработванията: %1").arg(name), ProcessingEntity, id);
        return OpResult{id, QString()};
    });
}

// The activity's name is not read before the deletion, so the audit entry identifies the removed
// row by its id alone.
OpResult GdprService::removeActivity(qint64 id) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::AdminSettings);
        if (!refusal.isEmpty())
            return fail(refusal);
        db.exec(QStringLiteral("DELETE FROM processing_register WHERE id = ?"), {id});
        writeAudit(db, user, QStringLiteral("Регистър на обработванията: изтрита дейност"), ProcessingEntity, id);
        return OpResult{id, QString()};
    });
}

} // namespace tuvel
