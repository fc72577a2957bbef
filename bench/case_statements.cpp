// The balance sheet and the income statement of a year over a million posted journal lines, with 411 and 401
// kept by partner: the statement forms against the floor, which reads what they need in one pass each (the
// year's lines grouped by debit, credit and partner with the openings for the balance, and the year's lines
// without the openings' documents grouped by debit, credit and whether they are the profit tax for the result),
// and works out the total of the assets and the year's result from the same balances. Run at one tenth of the
// lines and at all of them.

#include "bench.h"
#include "company.h"

#include "core/database.h"
#include "services/statementforms.h"

#include <QDate>
#include <QHash>

#include <cstdio>

namespace tuvel::bench {

namespace {

struct FloorStatements {
    qint64 assets = 0;
    qint64 result = 0;
};

FloorStatements floorStatements(Floor &floor)
{
    FloorStatements out;
    // The balance: each account's (and partner's) opening plus its lines of the year.
    QHash<QPair<QByteArray, qint64>, qint64> balances;
    {
        Floor::Statement opening(floor.handle(), "SELECT account_code, COALESCE(partner_id, -1), SUM(amount_cents) "
                                                 "FROM opening_balances WHERE fiscal_year = 2025 GROUP BY 1, 2");
        while (opening.step())
            balances[{opening.text(0), opening.integer(1)}] += opening.integer(2);
        opening.done();
        Floor::Statement lines(floor.handle(),
                               "SELECT e.debit_code, e.credit_code, COALESCE(e.partner_id, d.partner_id, -1), "
                               "SUM(e.amount_cents) FROM documents d JOIN entries e ON e.document_id = d.id "
                               "WHERE d.status = 'posted' AND d.doc_date >= '2025-01-01' AND d.doc_date <= '2025-12-31' "
                               "GROUP BY 1, 2, 3");
        while (lines.step()) {
            const qint64 partner = lines.integer(2);
            balances[{lines.text(0), partner}] += lines.integer(3);
            balances[{lines.text(1), partner}] -= lines.integer(3);
        }
        lines.done();
        // Only 411 and 401 are kept by partner: the other accounts show their whole balance. The assets hold the
        // balances of the stock and cash accounts whatever their side, and the debit balances of the others.
        QHash<QByteArray, qint64> whole;
        for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
            const QByteArray &code = it.key().first;
            if (code == "411" || code == "401") {
                if (*it > 0)
                    out.assets += *it;
            } else {
                whole[code] += *it;
            }
        }
        for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
            const char group = it.key().front();
            if (group == '3' || group == '5' || (group == '4' && *it > 0))
                out.assets += *it;
        }
    }
    // The result: the turnovers of the income and expense accounts, the profit tax told apart.
    Floor::Statement turnovers(floor.handle(),
                               "SELECT e.debit_code, e.credit_code, d.basis LIKE 'Корпоративен данък за %' "
                               "AND e.note IN ('Начислен корпоративен данък', 'Намален корпоративен данък'), "
                               "SUM(e.amount_cents) FROM documents d JOIN entries e ON e.document_id = d.id "
                               "WHERE d.status = 'posted' AND d.type_code <> 'ПС' AND d.doc_date >= '2025-01-01' "
                               "AND d.doc_date <= '2025-12-31' GROUP BY 1, 2, 3");
    while (turnovers.step()) {
        const qint64 amount = turnovers.integer(3);
        for (const int side : {0, 1}) {
            const QByteArrayView code = turnovers.utf8(side);
            if (code.front() == '6' || code.front() == '7')
                out.result += side == 0 ? -amount : amount;
        }
    }
    turnovers.done();
    return out;
}

Sized statementsOf(const Options &options, int lines)
{
    const QString path = filledCompany(options.dataDir, QStringLiteral("statements.orx"),
                                       QStringLiteral("%1 journal lines").arg(lines), [&](const QString &file) {
                                           fillLedger(file, lines);
                                           Floor floor(file);
                                           floor.exec("INSERT INTO account_features (account_code, feature) "
                                                      "VALUES ('411', 'partner'), ('401', 'partner')");
                                           floor.exec("INSERT INTO company (id, name) VALUES (1, 'Бенчмарк')");
                                       });
    Sized result;
    QList<double> programTimes;
    QList<double> floorTimes;
    QVariantList program;
    QVariantList bare;
    {
        auto db = Database::open(path);
        Floor floor(path);
        const ReportRange year{QDate(2025, 1, 1), QDate(2025, 12, 31)};
        for (int round = 0, rounds = options.quick ? 3 : 5; round < rounds; ++round) {
            CpuTimer timer;
            timer.start();
            const StatementForms forms{*db, QStringLiteral("bench")};
            const FormStatement balance = forms.balanceSheet(year);
            const FormStatement income = forms.incomeStatement(year);
            programTimes << timer.elapsedMs();
            program = {balance.amount(QStringLiteral("04500")).cents, forms.netResult(income, false).cents};
            timer.start();
            const FloorStatements f = floorStatements(floor);
            floorTimes << timer.elapsedMs();
            bare = {f.assets, f.result};
        }
    }
    result.figure = medianFigure(QStringLiteral("balance sheet and income statement, %1 lines").arg(lines),
                                 QStringLiteral("line"), programTimes, floorTimes, QStringLiteral("processor time"));
    result.figure.units = lines;
    result.ok = sameRows(result.figure.name + QStringLiteral(" (assets, result)"), program, bare);
    removeCompanyFile(path);
    return result;
}

} // namespace

BENCH_CASE(statements, "balance sheet and income statement", 21)
{
    return atTwoSizes(options.quick ? 200000 : 1000000, [&](int lines) { return statementsOf(options, lines); });
}

} // namespace tuvel::bench
