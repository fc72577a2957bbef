/*
 * Keeps projects and contracts, measures their revenue and cost from the ledger, and writes the
 * entry that brings recognised revenue to the stage of completion. A project lives in two rows:
 * one in projects with the contract data, and one in dimension_values with its code and name, by
 * which ledger entries are tied to it. Saving a project also sets up the dimension when there is
 * none; until then a state has no figures and a budget no actual amounts. Recognition loads the
 * project, takes its state at the date and books the difference between target and revenue. Each
 * writing method checks the user's rights first, inside its transaction.
 */
#include "services/projects.h"

#include "analytics.h"
#include "chart.h"
#include "core/access.h"
#include "core/audit.h"
#include "core/costsets.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/ledgersets.h"
#include "core/sqlvalues.h"
#include "core/textbound.h"
#include "services/documents.h"
#include "support.h"

#include <QSqlQuery>

namespace tuvel {

namespace {

// Needed to change projects and budget lines. Recognising revenue asks for rights::FsClose
// instead.
const QString Manage = rights::NomManage;
const QString NoProject = QStringLiteral("Проектът не съществува.");
// In millionths of a percent, the unit in which completion is kept: 45.5 % is 45'500'000.
constexpr qint64 Whole = 100'000'000; // 100 %

// read() takes the columns by position, so a change in their order must be made there too. The
// text ends before WHERE because callers append their own tail. A project without a partner stays
// in the result through the LEFT JOIN, with 0 and '' in place of NULL. Only completion_micros is
// left nullable, since "not entered" and 0 % mean different things to state().
const QString ProjectSelect = QStringLiteral(
    "SELECT p.id, p.value_id, v.code, v.name, p.kind, COALESCE(p.partner_id, 0), COALESCE(pa.name, ''), "
    "p.contract_no, COALESCE(p.contract_date, ''), COALESCE(p.start_date, ''), COALESCE(p.end_date, ''), "
    "p.contract_cents, p.planned_cost_cents, p.completion_micros, p.status, p.note FROM projects p "
    "JOIN dimension_values v ON v.id = p.value_id LEFT JOIN partners pa ON pa.id = p.partner_id");

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

// An entered 0 % is stored as 0 and a missing completion as NULL. state() derives a completion
// from the costs only in the second case.
QVariant completionOrNull(const std::optional<Decimal> &completion)
{
    return completion ? QVariant(completion->micros) : QVariant(QMetaType(QMetaType::LongLong));
}

// An invalid date stands for "not entered" and goes into the table as NULL, not as text.
QVariant isoOrNull(const QDate &day)
{
    return day.isValid() ? QVariant(isoDate(day)) : QVariant(QMetaType(QMetaType::QString));
}

// The debit-minus-credit amount of the project's posted lines on the accounts of the prefixes up to the date.
Money spent(const Database &db, qint64 dimension, qint64 valueId, const QStringList &accounts, const QDate &upTo)
{
    // For the prefixes 604 and 605 each side gets "LIKE ? OR LIKE ?", so a line is counted once
    // per side even when prefixes overlap, as 60 and 604 do. A line whose debit and credit both
    // match adds and subtracts the same amount and counts as nothing. The list must not be empty:
    // CASE WHEN would be left without a condition, which is why budget() checks it before the
    // call.
    QStringList debit;
    QStringList credit;
    QVariantList values;
    for (const QString &p : accounts) {
        debit << QStringLiteral("l.debit_code LIKE ?");
        credit << QStringLiteral("l.credit_code LIKE ?");
        values << p + QLatin1Char('%');
    }
    // The prefixes are bound twice, for the debit CASE and then for the credit CASE: 604%, 605%,
    // 604%, 605%. The dimension, value and date follow, in the order of their placeholders in the
    // statement.
    values += values;
    values << dimension << valueId << isoDate(upTo);
    // The join keeps only entries that carry the project's value in this dimension. With no such
    // line both sums fall back to 0 through COALESCE.
    const QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN %1 THEN l.amount_cents ELSE 0 END), 0) - "
        "COALESCE(SUM(CASE WHEN %2 THEN l.amount_cents ELSE 0 END), 0) FROM ledger_lines l JOIN entry_dims ed "
        "ON ed.entry_id = l.entry_id AND ed.dimension_id = ? AND ed.value_id = ? WHERE %3 "
        "AND l.doc_date <= ?")
                            .arg(debit.join(QStringLiteral(" OR ")), credit.join(QStringLiteral(" OR ")),
                                 doctype::notClosing(QStringLiteral("l")));
    return Money{db.scalar(sql, values).toLongLong()};
}

} // namespace

// Only a reference to the database is kept, so the database must outlive the service.
ProjectService::ProjectService(const Database &db, QString user)
    : db_(db)
    , user_(std::move(user))
{
}

QString ProjectService::kindTitle(const QString &kind)
{
    return projectkind::title(kind);
}

// Callers take 0 to mean that no projects dimension is set up yet. save() then creates one, while
// state() and budget() leave the ledger figures out.
qint64 ProjectService::dimension() const
{
    return AnalyticsService::projectsDimension(db_);
}

// The tail goes into the statement as it stands, so it must be fixed text with a ? for each value.
QList<Project> ProjectService::read(const QString &tail, const QVariantList &values) const
{
    QList<Project> out;
    QSqlQuery q = db_.exec(ProjectSelect + tail, values);
    while (q.next()) {
        Project p;
        p.id = q.value(0).toLongLong();
        p.valueId = q.value(1).toLongLong();
        p.code = q.value(2).toString();
        p.name = q.value(3).toString();
        p.kind = q.value(4).toString();
        p.partnerId = q.value(5).toLongLong();
        p.partnerName = q.value(6).toString();
        p.contractNo = q.value(7).toString();
        p.contractDate = fromIsoDate(q.value(8).toString());
        p.startDate = fromIsoDate(q.value(9).toString());
        p.endDate = fromIsoDate(q.value(10).toString());
        p.contractAmount = Money{q.value(11).toLongLong()};
        p.plannedCost = Money{q.value(12).toLongLong()};
        // NULL leaves the optional empty; reading it as a number would turn "not entered" into 0
        // %.
        if (!q.value(13).isNull())
            p.completion = Decimal{q.value(13).toLongLong()};
        p.closed = q.value(14).toString() == projectstatus::Closed;
        p.note = q.value(15).toString();
        out.append(p);
    }
    return out;
}

// Ordering by status first keeps projects of one status together when the closed ones are listed
// as well.
QList<Project> ProjectService::list(bool activeOnly) const
{
    return read((activeOnly ? QStringLiteral(" WHERE p.status = ?") : QString())
                    + QStringLiteral(" ORDER BY p.status, v.code"),
                activeOnly ? QVariantList{projectstatus::Active} : QVariantList{});
}

// No match gives an empty optional, which the methods that write for a project report as
// NoProject.
std::optional<Project> ProjectService::load(qint64 id) const
{
    const QList<Project> found = read(QStringLiteral(" WHERE p.id = ?"), {id});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// Adds a project when its id is not positive and changes the stored one otherwise; the result
// carries the id. The order matters: the checks come before any write, the dimension must exist
// before its value, and the value before the project row that refers to it.
OpResult ProjectService::save(const Project &project) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Manage);
        if (!denial.isEmpty())
            return fail(denial);
        // Simplified once here, so that the checks, the duplicate search and the stored row all
        // see the same text. An inner space survives simplifying, so "A 1" is still refused below.
        const QString code = project.code.simplified();
        const QString name = project.name.simplified();
        // The lengths are measured on the simplified texts, since those are what is stored.
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Наименованието на проекта"), name, textbound::Name},
            {QStringLiteral("Номерът на договора"), project.contractNo.simplified(), textbound::Code},
            {QStringLiteral("Бележката"), project.note.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (code.isEmpty() || code.contains(QLatin1Char(' ')) || code.size() > 20)
            return fail(QStringLiteral("Кодът на проекта е до 20 знака без интервали."));
        if (name.isEmpty())
            return fail(QStringLiteral("Въведете наименование на проекта."));
        if (!projectkind::all().contains(project.kind))
            return fail(QStringLiteral("Изберете вид: проект, договор, строителен договор или финансиране."));
        if (project.contractAmount.cents < 0 || project.plannedCost.cents < 0)
            return fail(QStringLiteral("Договорената сума и планираните разходи не могат да са отрицателни."));
        // The order is checked only when both dates are entered. A project may start and end on
        // the same day.
        if (project.startDate.isValid() && project.endDate.isValid() && project.endDate < project.startDate)
            return fail(QStringLiteral("Краят на проекта е преди началото му."));
        if (project.completion && (project.completion->micros < 0 || project.completion->micros > Whole))
            return fail(QStringLiteral("Степента на завършеност е от 0 до 100 %."));
        // A record whose project row is gone would otherwise make a stray dimension value.
        if (project.id > 0 && !load(project.id))
            return fail(NoProject);

        // The dimension may be unset, or its id may point to a row that is gone. Either way a
        // dimension with the code ПР is looked for first and a new one is added only if there is
        // none, so that a second ПР does not appear.
        qint64 dim = dimension();
        if (dim == 0
            || !db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimensions WHERE id = ?)"), {dim}).toBool()) {
            dim = db_.scalar(QStringLiteral("SELECT COALESCE((SELECT id FROM dimensions WHERE code = 'ПР'), 0)"))
                      .toLongLong();
            if (dim == 0) {
                // The new dimension sorts last: after 10 and 20 it gets 30, and in an empty table
                // 10.
                dim = db_.exec(QStringLiteral("INSERT INTO dimensions (code, name, active, sort) VALUES ('ПР', "
                                              "'Проект', 1, (SELECT COALESCE(MAX(sort), 0) + 10 FROM dimensions))"))
                          .lastInsertId()
                          .toLongLong();
            }
            // The upsert covers both cases, a setting not yet written and one that holds the id of
            // a missing dimension.
            db_.exec(QStringLiteral("INSERT INTO settings (key, value) VALUES ('projects.dimension', ?) "
                                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                     {QString::number(dim)});
            AnalyticsService::keepProjectsOn(db_, {});
        }
        // For a stored project the value id is read from its row and the caller's is ignored, so a
        // stale one cannot rename the value of another project. A new project that comes with a
        // positive valueId takes over that existing value instead of getting a new one.
        qint64 value = project.valueId;
        if (project.id > 0)
            value = db_.scalar(QStringLiteral("SELECT value_id FROM projects WHERE id = ?"), {project.id}).toLongLong();
        // The code must be unique among all values of the dimension. The project's own value is
        // left out, so saving with an unchanged code passes; for a new project value is 0 and
        // excludes nothing.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dimension_values WHERE dimension_id = ? "
                                      "AND code = ? AND id <> ?)"),
                       {dim, code, value})
                .toBool())
            return fail(QStringLiteral("Вече има проект с код %1.").arg(code));
        // Code and name are kept only in the dimension value, so renaming a project is done here.
        // Closing a project also makes its value inactive, and reopening it makes the value active
        // again.
        if (value > 0) {
            db_.exec(QStringLiteral("UPDATE dimension_values SET code = ?, name = ?, active = ? WHERE id = ?"),
                     {code, name, project.closed ? 0 : 1, value});
        } else {
            value = db_.exec(QStringLiteral("INSERT INTO dimension_values (dimension_id, code, name, active) "
                                            "VALUES (?, ?, ?, 1)"),
                             {dim, code, name})
                        .lastInsertId()
                        .toLongLong();
        }
        // One list serves both statements below, so its order must match the SET list and the
        // INSERT columns alike. Each statement appends its own last value: the id for the update,
        // the value id for the insert.
        const QVariantList columns{project.kind,
                                   idOrNull(project.partnerId),
                                   textNotNull(project.contractNo.simplified()),
                                   isoOrNull(project.contractDate),
                                   isoOrNull(project.startDate),
                                   isoOrNull(project.endDate),
                                   project.contractAmount.cents,
                                   project.plannedCost.cents,
                                   completionOrNull(project.completion),
                                   project.closed ? projectstatus::Closed : projectstatus::Active,
                                   textNotNull(project.note.simplified())};
        qint64 id = project.id;
        if (id > 0) {
            // value_id is not among the updated columns: a project stays tied to the value its
            // entries carry.
            db_.exec(QStringLiteral("UPDATE projects SET kind = ?, partner_id = ?, contract_no = ?, contract_date = ?, "
                                    "start_date = ?, end_date = ?, contract_cents = ?, planned_cost_cents = ?, "
                                    "completion_micros = ?, status = ?, note = ? WHERE id = ?"),
                     columns + QVariantList{id});
        } else {
            id = db_.exec(QStringLiteral("INSERT INTO projects (kind, partner_id, contract_no, contract_date, "
                                         "start_date, end_date, contract_cents, planned_cost_cents, "
                                         "completion_micros, status, note, value_id) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          columns + QVariantList{value})
                     .lastInsertId()
                     .toLongLong();
        }
        // Written last because the id of a new project is known only after the insert.
        writeAudit(db_, user_,
                   QStringLiteral("%1 %2 „%3“")
                       .arg(project.id > 0 ? QStringLiteral("Променен") : QStringLiteral("Добавен"),
                            kindTitle(project.kind).toLower(), name),
                   QStringLiteral("project"), id);
        return OpResult{id, {}};
    });
}

// Works on the project as passed, without loading it again. Without a dimension or a value id the
// result holds the project alone, with no completion.
ProjectState ProjectService::state(const Project &project, const QDate &upTo) const
{
    ProjectState s;
    s.project = project;
    const qint64 dim = dimension();
    if (dim == 0 || project.valueId == 0)
        return s;
    // The range starts in 1900 because completion is measured over the whole life of a contract,
    // not within one year. The extra condition limits the result to this project's value; if it
    // has no turnover, value() below gives a default Turnover.
    const QHash<qint64, Turnover> t = turnovers(db_, QStringLiteral("ed.value_id"), dimJoin(dim), QDate(1900, 1, 1),
                                                upTo, QStringLiteral(" AND ed.value_id = ?"), {project.valueId});
    const Turnover mine = t.value(project.valueId);
    s.revenue = mine.revenue;
    s.cost = mine.cost;
    // A completion entered by hand takes precedence over the one derived from costs. With neither
    // it nor a positive plan, completion stays empty and no target is computed.
    if (project.completion) {
        s.completion = project.completion;
    } else if (project.plannedCost.cents > 0) {
        // Capped before dividing, so that a cost far beyond a tiny plan cannot overflow the quotient.
        const qint64 cost = std::clamp(s.cost.cents, qint64(0), project.plannedCost.cents);
        // The share of the planned cost already spent. A cost of 30 000.00 against a plan of 120
        // 000.00 gives 3'000'000 × 100'000'000 / 12'000'000 = 25'000'000, or 25 %. The clamp also
        // makes a negative cost count as 0 %.
        s.completion = Decimal{mulDivRound(cost, Whole, project.plannedCost.cents)};
    }
    if (s.completion) {
        if (s.completion->micros < 0)
            s.completion = Decimal{0};
        // The revenue that should have been recognised in total so far, not for one period: 25 %
        // of a contract of 200 000.00 is 50 000.00.
        s.target = project.contractAmount.percent(*s.completion);
    }
    return s;
}

// Books only the change since the last recognition, so it can be run again at each date. The date
// both bounds the state and dates the document.
OpResult ProjectService::recognise(qint64 projectId, const QDate &date, const QString &receivable,
                                   const QString &income, bool post) const
{
    // One transaction: the revenue found not yet recognised stays so until its entry is written.
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, rights::FsClose);
        if (!denial.isEmpty())
            return fail(denial);
        const std::optional<Project> project = load(projectId);
        if (!project)
            return fail(NoProject);
        const ProjectState s = state(*project, date);
        // Also empty when the project has no dimension or value, since state() then returns early.
        // Past this point the dimension is known to exist.
        if (!s.completion)
            return fail(QStringLiteral("Въведете планираните разходи или степента на завършеност на договора."));
        if (project->contractAmount.cents <= 0)
            return fail(QStringLiteral("Въведете договорената сума."));
        // The two accounts must differ and both must be open to posting. The income account must
        // begin with 7; the receivable may be any other such account.
        if (!postable(db_, receivable) || !postable(db_, income) || receivable == income
            || !income.startsWith(QLatin1Char('7')))
            return fail(QStringLiteral("Изберете сметка за вземането по договора и приходна сметка."));
        // The revenue of the project counts only the result accounts: recognised outside them it would be proposed
        // again and again.
        if (!accclass::result(income))
            return fail(QStringLiteral("Сметка %1 е от група 75 (приходи за бъдещи периоди и финансирания) и не се "
                                       "брои в прихода по договора. Изберете приходна сметка от клас 7 извън група 75.")
                            .arg(income));
        // With a target of 50 000.00 and 35 000.00 already booked, 15 000.00 is added. If the
        // target later falls to 45 000.00, the difference is -5 000.00 and revenue is reduced.
        const Money difference = s.target - s.revenue;
        if (difference.cents == 0)
            return fail(QStringLiteral("Признатият приход вече отговаря на степента на завършеност."));

        DocumentInput input;
        input.typeCode = doctype::Memorial;
        input.date = date;
        input.partnerId = project->partnerId;
        // The label stands in only when the project has no partner.
        input.partnerLabel = project->partnerId > 0 ? QString() : QStringLiteral("Вътрешен документ");
        input.basis = QStringLiteral("Приход по договор %1 при завършеност %2 %")
                          .arg(project->code, s.completion->toString());
        EntryLine line;
        if (difference.cents > 0) {
            line.debit = receivable;
            line.credit = income;
            line.amount = difference;
            line.note = QStringLiteral("Признат приход по степен на завършеност");
        } else {
            // A reduction swaps the accounts and negates the difference, so the line amount is
            // positive in both directions.
            line.debit = income;
            line.credit = receivable;
            line.amount = -difference;
            line.note = QStringLiteral("Намален приход по степен на завършеност");
        }
        line.partnerId = project->partnerId;
        // This ties the entry to the project. Without it state() would not find the revenue, and
        // the next call would book the same difference again.
        line.dims[dimension()] = project->valueId;
        DocumentService documents(db_, user_, PostingAccounts{});
        // Makes the document service ask for the same right that was checked at the start.
        documents.guard = rights::EntryRights::only(rights::FsClose);
        return documents.saveLines(input, {line}, post);
    });
}

// Adds a line when its id is not positive and updates it otherwise. The actual amount passed in is
// ignored, since budget() computes it.
OpResult ProjectService::saveBudgetLine(const BudgetLine &line) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Manage);
        if (!denial.isEmpty())
            return fail(denial);
        const QString code = line.code.simplified();
        const QString name = line.name.simplified();
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Кодът на перото"), code, textbound::Code},
            {QStringLiteral("Наименованието на перото"), name, textbound::Name},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        if (!load(line.projectId))
            return fail(NoProject);
        if (code.isEmpty() || name.isEmpty())
            return fail(QStringLiteral("Въведете код и наименование на бюджетното перо."));
        if (line.amount.cents <= 0)
            return fail(QStringLiteral("Въведете сумата на перото."));
        // Refuses both a text with no prefixes and one in which prefixes() reports a bad part.
        QString bad;
        if (prefixes(line.accounts, &bad).isEmpty() || !bad.isEmpty())
            return fail(QStringLiteral("Въведете сметките, по които се отчитат разходите по перото, например 604, 605."));
        // Codes are unique within one project, so two projects may each have a line with the same
        // code. The line itself is left out of the search.
        if (db_.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM project_budget WHERE project_id = ? AND code = ? "
                                      "AND id <> ?)"),
                       {line.projectId, code, line.id})
                .toBool())
            return fail(QStringLiteral("Вече има перо с код %1.").arg(code));
        qint64 id = line.id;
        // The accounts are kept as text and parsed again by budget(), with the same prefixes()
        // that accepted them here.
        const QString accounts = line.accounts.simplified();
        if (id <= 0) {
            id = db_.exec(QStringLiteral("INSERT INTO project_budget (project_id, code, name, amount_cents, accounts) "
                                         "VALUES (?, ?, ?, ?, ?)"),
                          {line.projectId, code, name, line.amount.cents, accounts})
                     .lastInsertId()
                     .toLongLong();
        } else {
            // The project is not among the updated columns, so a line stays in the project it was
            // added to.
            db_.exec(QStringLiteral("UPDATE project_budget SET code = ?, name = ?, amount_cents = ?, accounts = ? "
                                    "WHERE id = ?"),
                     {code, name, line.amount.cents, accounts, id});
        }
        writeAudit(db_, user_,
                   QStringLiteral("Бюджетно перо %1 „%2“ за %3").arg(code, name, line.amount.toString()),
                   QStringLiteral("project_budget"), id);
        return OpResult{id, {}};
    });
}

// Only the plan row goes. Ledger entries are untouched, since a budget line is matched to them by
// account and not by a stored link.
OpResult ProjectService::removeBudgetLine(qint64 id) const
{
    return transact(db_, [&]() -> OpResult {
        const QString denial = access::denied(db_, user_, Manage);
        if (!denial.isEmpty())
            return fail(denial);
        db_.exec(QStringLiteral("DELETE FROM project_budget WHERE id = ?"), {id});
        writeAudit(db_, user_, QStringLiteral("Изтрито бюджетно перо"), QStringLiteral("project_budget"), id);
        return {};
    });
}

// Gives the lines in code order, each with what was spent on its accounts up to the date. An
// unknown project gives an empty list.
QList<BudgetLine> ProjectService::budget(qint64 projectId, const QDate &upTo) const
{
    QList<BudgetLine> out;
    const std::optional<Project> project = load(projectId);
    if (!project)
        return out;
    const qint64 dim = dimension();
    QSqlQuery q = db_.exec(QStringLiteral("SELECT id, code, name, amount_cents, accounts FROM project_budget "
                                          "WHERE project_id = ? ORDER BY code"),
                           {projectId});
    while (q.next()) {
        BudgetLine l;
        l.id = q.value(0).toLongLong();
        l.projectId = projectId;
        l.code = q.value(1).toString();
        l.name = q.value(2).toString();
        l.amount = Money{q.value(3).toLongLong()};
        l.accounts = q.value(4).toString();
        out.append(l);
    }
    // Each line is summed on its own, so the actual amounts need not add up to the project's cost:
    // lines for 60 and for 604 both count an entry on 604. Without a dimension or usable prefixes
    // the amount keeps its default.
    for (BudgetLine &l : out) {
        const QStringList accounts = prefixes(l.accounts);
        if (dim != 0 && !accounts.isEmpty())
            l.actual = spent(db_, dim, project->valueId, accounts, upTo);
    }
    return out;
}

} // namespace tuvel
