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
#include <utility>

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

// How the rows of one day follow each other: as the file has them, reversed within the day, or all showing the day's
// closing.
enum class DayOrder { AsItStands, Reversed, Closing };

// The balances of a file's rows read oldest first, in runs of one date ("days"), each day's rows taken in one of
// the orders above. Every question is answered in one pass over the day's rows.
class BalanceChain {
public:
    // `order` gives the rows oldest first, as indices of `balances`, `moves` and `entries`.
    BalanceChain(const QList<StatementEntry> &entries, const QList<Money> &balances, const QList<Money> &moves,
                 QList<qsizetype> order)
        : entries_(entries), balances_(balances), moves_(moves), order_(std::move(order))
    {
        for (qsizetype k = 0; k < order_.size(); ++k) {
            if (k == 0 || entries_[order_[k]].date != entries_[order_[k - 1]].date)
                starts_ << k;
        }
        starts_ << order_.size();
    }

    qsizetype days() const { return starts_.size() - 1; }
    qsizetype rows(qsizetype day) const { return starts_[day + 1] - starts_[day]; }
    // The row that is the k-th of the day when the day is taken in `order`.
    qsizetype row(qsizetype day, qsizetype k, DayOrder order) const
    {
        return order_[order == DayOrder::Reversed ? starts_[day + 1] - 1 - k : starts_[day] + k];
    }
    QDate date(qsizetype day) const { return entries_[order_[starts_[day]]].date; }

    // The first row of the day whose balance is not the one before it moved by the row's amount, the day read
    // as it stands or reversed from `before` (none on the file's first day); -1 when every one chains. *expected is
    // the balance the row should show.
    qsizetype breakIn(qsizetype day, DayOrder order, std::optional<Money> before, Money *expected) const
    {
        for (qsizetype k = 0; k < rows(day); ++k) {
            const qsizetype i = row(day, k, order);
            if (before && balances_[i] != *before + moves_[i]) {
                *expected = *before + moves_[i];
                return i;
            }
            before = balances_[i];
        }
        return -1;
    }
    // Whether every row of the day shows one balance.
    bool oneBalance(qsizetype day) const
    {
        for (qsizetype k = 1; k < rows(day); ++k) {
            if (balances_[row(day, k, DayOrder::AsItStands)] != balances_[row(day, 0, DayOrder::AsItStands)])
                return false;
        }
        return true;
    }
    Money moved(qsizetype day) const
    {
        Money sum;
        for (qsizetype k = 0; k < rows(day); ++k)
            sum += moves_[row(day, k, DayOrder::AsItStands)];
        return sum;
    }
    bool chains(qsizetype day, DayOrder order, const std::optional<Money> &before) const
    {
        if (order != DayOrder::Closing) {
            Money expected;
            return breakIn(day, order, before, &expected) < 0;
        }
        return oneBalance(day) && (!before || balances_[row(day, 0, order)] == *before + moved(day));
    }
    // The first order the day chains in from `before`.
    std::optional<DayOrder> orderOf(qsizetype day, const std::optional<Money> &before) const
    {
        for (const DayOrder order : {DayOrder::AsItStands, DayOrder::Reversed, DayOrder::Closing}) {
            if (chains(day, order, before))
                return order;
        }
        return std::nullopt;
    }
    // The balance the day ends with, taken in `order`.
    Money closing(qsizetype day, DayOrder order) const
    {
        return balances_[row(day, rows(day) - 1, order)];
    }

private:
    const QList<StatementEntry> &entries_;
    const QList<Money> &balances_;
    const QList<Money> &moves_;
    QList<qsizetype> order_;
    QList<qsizetype> starts_; // the first position of each day in order_, and the end
};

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
    // Newest first when the dates say so. Within a day the rows may run either way (a spreadsheet sorted by date
    // keeps each day's rows as they were), or every row may show the day's closing: each day is taken in the order its
    // balances chain in from the day before. Balances that chain in none mean amounts or sides read otherwise than
    // the bank meant them: the file is refused.
    const qsizetype n = st.entries.size();
    const bool newestFirst = st.entries.first().date > st.entries.last().date;
    QList<qsizetype> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = newestFirst ? n - 1 - i : i;
    std::optional<Money> closing;
    if (!balances.isEmpty()) {
        const BalanceChain chain(st.entries, balances, moves, order);
        // A file that shows one balance on every row of a day of several gives each day's closing: a day that breaks
        // there is named, not a row.
        bool dayClosings = false;
        for (qsizetype d = 0; d < chain.days() && !dayClosings; ++d)
            dayClosings = chain.rows(d) > 1 && chain.oneBalance(d);
        QList<qsizetype> chosen;
        chosen.reserve(n);
        for (qsizetype d = 0; d < chain.days(); ++d) {
            std::optional<DayOrder> way = chain.orderOf(d, closing);
            if (!way) {
                if (dayClosings && chain.oneBalance(d)) {
                    read.error = QStringLiteral("Салдото в края на %1 е %2, а от предходното салдо и движенията за деня "
                                                "се получава %3. Салдата не съответстват на сумите; проверете колоната "
                                                "за посока (дебит/кредит).")
                                     .arg(dateText(chain.date(d)),
                                          balances[chain.row(d, 0, DayOrder::AsItStands)].toString(),
                                          (*closing + chain.moved(d)).toString());
                    return read;
                }
                Money expected;
                const qsizetype broken = chain.breakIn(d, DayOrder::AsItStands, closing, &expected);
                read.error = QStringLiteral("Ред %1: салдото е %2, а от предходното салдо и сумата на реда се получава "
                                            "%3. Салдата не съответстват на сумите; проверете колоната за посока "
                                            "(дебит/кредит).")
                                 .arg(QString::number(rows[broken + 1].line), balances[broken].toString(),
                                      expected.toString());
                return read;
            }
            // The first day has no balance before it and may chain both ways: the next day decides when only the
            // other order lets it chain.
            if (d == 0 && *way == DayOrder::AsItStands && chain.days() > 1
                && chain.chains(0, DayOrder::Reversed, std::nullopt)
                && !chain.orderOf(1, chain.closing(0, DayOrder::AsItStands))
                && chain.orderOf(1, chain.closing(0, DayOrder::Reversed)))
                way = DayOrder::Reversed;
            for (qsizetype k = 0; k < chain.rows(d); ++k)
                chosen << chain.row(d, k, *way);
            closing = chain.closing(d, *way);
        }
        order = chosen;
    }
    QList<StatementEntry> entries;
    entries.reserve(n);
    for (const qsizetype i : std::as_const(order))
        entries << st.entries[i];
    st.entries = entries;
    st.date = st.entries.last().date;
    st.currency = QStringLiteral("EUR");
    if (closing) {
        st.closing = *closing;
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
