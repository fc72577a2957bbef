// The delimited-text statement reader: columns recognised by Bulgarian or English header words.

#include "services/bankfiles.h"

#include "core/datetext.h"
#include "core/identifiers.h"
#include "core/plural.h"
#include "services/tabletext.h"

#include <QHash>
#include <QSet>

#include <array>
#include <optional>

namespace tuvel {

namespace {

enum Kind { Date, Debit, Credit, Amount, Mark, Iban, Name, Details, Balance, Reference, KindCount };

const std::array<QStringList, KindCount> &kindWords()
{
    static const std::array<QStringList, KindCount> words = {
        QStringList{QStringLiteral("дата"), QStringLiteral("date"), QStringLiteral("вальор")},
        QStringList{QStringLiteral("дебит"), QStringLiteral("debit"), QStringLiteral("изходящ")},
        QStringList{QStringLiteral("кредит"), QStringLiteral("credit"), QStringLiteral("входящ")},
        QStringList{QStringLiteral("сума"), QStringLiteral("amount")},
        QStringList{QStringLiteral("дт/кт"), QStringLiteral("д/к"), QStringLiteral("d/c"), QStringLiteral("тип"),
                    QStringLiteral("type")},
        QStringList{QStringLiteral("iban"), QStringLiteral("сметка на")},
        QStringList{QStringLiteral("контрагент"), QStringLiteral("наредител"), QStringLiteral("получател"),
                    QStringLiteral("име"), QStringLiteral("name"), QStringLiteral("counterparty"),
                    QStringLiteral("beneficiary")},
        QStringList{QStringLiteral("основание"), QStringLiteral("описание"), QStringLiteral("детайли"),
                    QStringLiteral("details"), QStringLiteral("description"), QStringLiteral("remittance")},
        QStringList{QStringLiteral("салдо"), QStringLiteral("balance")},
        QStringList{QStringLiteral("референ"), QStringLiteral("reference"), QStringLiteral("ref")},
    };
    return words;
}

int columnOf(const QStringList &header, Kind kind, int skip)
{
    for (int i = 0; i < header.size(); ++i) {
        if (i == skip)
            continue;
        const QString title = header[i].toLower();
        for (const QString &word : kindWords()[kind]) {
            if (title.contains(word))
                return i;
        }
    }
    return -1;
}

// A row of the statement and the line of the file it begins on.
struct CsvRow {
    qint32 line = 0;
    QStringList cells;
};

// The rows, at most `limit`: more is not read. A quoted field never closed is told in *error.
QList<CsvRow> rowsOf(const QString &text, qsizetype limit, QString *error)
{
    QList<CsvRow> rows;
    tabletext::Reader records(text, tabletext::StatementRows);
    while (rows.size() < limit && records.next())
        rows << CsvRow{records.line(), records.fields()};
    *error = records.error();
    return rows;
}

QString cellAt(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row[column] : QString();
}

QDate csvDate(const QString &cell, QHash<QString, QDate> &read)
{
    const QString text = cell.left(10).trimmed();
    // The movements of a statement share a few dates: each text is parsed once.
    const auto kept = read.constFind(text);
    if (kept != read.constEnd())
        return *kept;
    QDate &date = read[text];
    for (const QString &format : {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy")}) {
        date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return date;
}

// The side a mark cell names, credit or not, when the whole cell is a mark ("Дт", "Кт.", "Cr", "Debit"); a cell of
// other text ("Кредитен превод", "Card payment") names none and the amount's sign stands.
std::optional<bool> creditMark(const QString &cell)
{
    static const QSet<QString> debits = {QStringLiteral("d"),      QStringLiteral("dr"),     QStringLiteral("db"),
                                         QStringLiteral("dt"),     QStringLiteral("deb"),    QStringLiteral("dbit"),
                                         QStringLiteral("debit"),  QStringLiteral("debet"),  QStringLiteral("дт"),
                                         QStringLiteral("деб"),    QStringLiteral("дебит"),  QStringLiteral("дебитно"),
                                         QStringLiteral("дебитен")};
    static const QSet<QString> credits = {QStringLiteral("c"),       QStringLiteral("cr"),      QStringLiteral("cred"),
                                          QStringLiteral("crdt"),    QStringLiteral("credit"),  QStringLiteral("кт"),
                                          QStringLiteral("кр"),      QStringLiteral("кред"),    QStringLiteral("кредит"),
                                          QStringLiteral("кредитно"), QStringLiteral("кредитен")};
    QString mark = cell.trimmed().toLower();
    if (mark.endsWith(QLatin1Char('.')))
        mark.chop(1);
    if (debits.contains(mark))
        return false;
    if (credits.contains(mark))
        return true;
    return std::nullopt;
}

// The first row, oldest first, whose balance is not the one before it moved by the row's amount, the file read in
// `step` (1 oldest first, -1 newest first) order; -1 when every balance chains. *expected is the balance the row
// should show.
qsizetype chainBreak(const QList<Money> &balances, const QList<Money> &moves, int step, Money *expected)
{
    const qsizetype n = balances.size();
    for (qsizetype k = 1; k < n; ++k) {
        const qsizetype i = step > 0 ? k : n - 1 - k;
        const qsizetype before = step > 0 ? i - 1 : i + 1;
        const Money chained = balances[before] + moves[i];
        if (balances[i] != chained) {
            *expected = chained;
            return i;
        }
    }
    return -1;
}

// Whether the balances are each day's closing, one balance on every row of a day, each day's the one before it
// moved by the day's amounts; `step` as for chainBreak.
bool dayBalancesChain(const QList<StatementEntry> &entries, const QList<Money> &balances, const QList<Money> &moves,
                      int step)
{
    const qsizetype n = balances.size();
    std::optional<Money> before;
    for (qsizetype k = 0; k < n;) {
        const qsizetype start = step > 0 ? k : n - 1 - k;
        const QDate day = entries[start].date;
        Money moved;
        for (; k < n; ++k) {
            const qsizetype i = step > 0 ? k : n - 1 - k;
            if (entries[i].date != day)
                break;
            if (balances[i] != balances[start])
                return false;
            moved += moves[i];
        }
        if (before && balances[start] != *before + moved)
            return false;
        before = balances[start];
    }
    return true;
}

} // namespace

StatementRead readStatementCsv(const QString &text)
{
    StatementRead read;
    // The header, the movements and one row more, which tells that there are too many.
    QString unreadable;
    const QList<CsvRow> rows = rowsOf(text, MaxStatementEntries + 2, &unreadable);
    std::array<int, KindCount> col{};
    col.fill(-1);
    if (!rows.isEmpty()) {
        const QStringList &header = rows.first().cells;
        for (int k = 0; k < KindCount; ++k)
            col[k] = columnOf(header, Kind(k), -1);
        col[Name] = columnOf(header, Name, col[Iban]);
        // One column titled for both sides ("Дебит/Кредит") holds the side's mark, not two amounts.
        if (col[Debit] >= 0 && col[Debit] == col[Credit]) {
            if (col[Mark] < 0)
                col[Mark] = col[Debit];
            col[Debit] = col[Credit] = -1;
        }
    }
    // Text with none of the columns of a statement, or binary bytes: no statement of any format.
    if (text.contains(QChar(0))
        || (!rows.isEmpty() && col[Date] < 0 && col[Amount] < 0 && col[Debit] < 0 && col[Credit] < 0)) {
        read.error = bankfiles::notAStatement();
        return read;
    }
    if (!unreadable.isEmpty()) {
        read.error = unreadable;
        return read;
    }
    if (rows.size() < 2) {
        read.error = QStringLiteral("Файлът няма заглавен ред и поне едно движение.");
        return read;
    }
    if (rows.size() > MaxStatementEntries + 1) {
        read.error = bankfiles::tooManyEntries();
        return read;
    }
    const bool debitCredit = col[Debit] >= 0 && col[Credit] >= 0;
    if (col[Date] < 0 || (col[Amount] < 0 && !debitCredit)) {
        read.error = QStringLiteral("В заглавния ред трябва да има колона за дата и колона „Сума“ или колони „Дебит“ и "
                                    "„Кредит“.");
        return read;
    }
    BankStatement st;
    Money sum;
    QList<Money> moves;
    QList<Money> balances;
    QHash<QString, QDate> dates;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r].cells;
        const QString rowNo = QString::number(rows[r].line);
        StatementEntry e;
        e.date = csvDate(cellAt(row, col[Date]), dates);
        if (!e.date.isValid()) {
            read.error = QStringLiteral("Ред %1: невалидна дата „%2“.").arg(rowNo, cellAt(row, col[Date]));
            return read;
        }
        if (debitCredit) {
            const QString dc = cellAt(row, col[Debit]);
            const QString cc = cellAt(row, col[Credit]);
            QString past;
            const std::optional<Money> d = dc.isEmpty() ? Money{} : bankfiles::amountOf(dc, &past);
            const std::optional<Money> c = cc.isEmpty() ? Money{} : bankfiles::amountOf(cc, &past);
            if (!past.isEmpty()) {
                read.error = QStringLiteral("Ред %1: %2").arg(rowNo, past);
                return read;
            }
            if (!d || !c || (*d == Money{}) == (*c == Money{})) {
                read.error = QStringLiteral("Ред %1: очаква се сума само в „Дебит“ или само в „Кредит“.").arg(rowNo);
                return read;
            }
            e.credit = *c != Money{};
            const Money m = e.credit ? *c : *d;
            e.amount = m < Money{} ? -m : m;
        } else {
            const QString cell = cellAt(row, col[Amount]);
            QString past;
            const std::optional<Money> m = bankfiles::amountOf(QString(cell).remove(QLatin1Char(' ')), &past);
            if (!past.isEmpty()) {
                read.error = QStringLiteral("Ред %1: %2").arg(rowNo, past);
                return read;
            }
            if (!m || *m == Money{}) {
                read.error = QStringLiteral("Ред %1: невалидна сума „%2“.").arg(rowNo, cell);
                return read;
            }
            e.credit = *m > Money{};
            if (const std::optional<bool> marked = creditMark(cellAt(row, col[Mark])))
                e.credit = *marked;
            e.amount = *m < Money{} ? -*m : *m;
        }
        e.name = cellAt(row, col[Name]);
        const QString account = iban::normalize(cellAt(row, col[Iban]));
        e.iban = iban::isValid(account) ? account : QString();
        e.details = cellAt(row, col[Details]);
        e.reference = cellAt(row, col[Reference]);
        moves << (e.credit ? e.amount : -e.amount);
        sum += moves.last();
        if (col[Balance] >= 0) {
            const QString cell = cellAt(row, col[Balance]);
            QString past;
            const std::optional<Money> balance = cell.isEmpty() ? std::nullopt : bankfiles::amountOf(cell, &past);
            if (!balance) {
                read.error = past.isEmpty() ? QStringLiteral("Ред %1: невалидно салдо „%2“.").arg(rowNo, cell)
                                            : QStringLiteral("Ред %1: салдото не се приема. %2").arg(rowNo, past);
                return read;
            }
            balances << *balance;
        }
        st.entries.append(e);
    }
    // Newest first when the dates say so; a file of one day tells its order by its balances. Balances that chain in
    // that order neither row by row nor as each day's closing mean amounts or sides read otherwise than the bank meant
    // them: the file is refused.
    const QDate first = st.entries.first().date;
    const QDate last = st.entries.last().date;
    bool reversed = first > last;
    if (!balances.isEmpty()) {
        Money expected;
        qsizetype broken = chainBreak(balances, moves, reversed ? -1 : 1, &expected);
        if (broken >= 0 && first == last) {
            Money backwards;
            if (chainBreak(balances, moves, -1, &backwards) < 0) {
                reversed = true;
                broken = -1;
            }
        }
        if (broken >= 0 && dayBalancesChain(st.entries, balances, moves, reversed ? -1 : 1))
            broken = -1;
        if (broken >= 0) {
            read.error = QStringLiteral("Ред %1: салдото е %2, а от предходното салдо и сумата на реда се получава %3. "
                                        "Салдата не съответстват на сумите; проверете колоната за посока "
                                        "(дебит/кредит).")
                             .arg(QString::number(rows[broken + 1].line), balances[broken].toString(),
                                  expected.toString());
            return read;
        }
    }
    if (reversed)
        std::reverse(st.entries.begin(), st.entries.end());
    st.date = st.entries.last().date;
    st.currency = QStringLiteral("EUR");
    if (col[Balance] >= 0) {
        st.closing = reversed ? balances.first() : balances.last();
        st.opening = st.closing - sum;
        st.hasOpening = true;
    } else {
        st.hasClosing = false;
    }
    st.reference = QStringLiteral("CSV %1–%2 · %3 · %4")
                       .arg(dateText(st.entries.first().date), dateText(st.entries.last().date))
                       .arg(countOf(st.entries.size(), QStringLiteral("движение"), QStringLiteral("движения")))
                       .arg(sum.toString());
    read.statements.append(st);
    return read;
}

} // namespace tuvel
