/*
 * Holds the rows of the entry grid as typed text and converts them from and to journal lines.
 * `setLines` fills the rows, edits reach them through `setValue` and `setFeature`, and `lines`
 * parses them back, leaving out the blank ones. One row is current, and `updateFields` builds its
 * analytic fields from the open company's database and publishes them as a list. Code that changes
 * the current row, its accounts or its rate has to call `updateFields`, or the published list goes
 * stale. A database error is logged and the typed text stays.
 */
#include "ui/linegridmodel.h"

#include "core/database.h"
#include "core/money.h"
#include "ui/analyticfields.h"
#include "ui/forms/formkit.h"
#include "ui/session.h"

#include <stdexcept>
#include <utility>

using namespace tuvel;

namespace {

// The order is a contract: a name's index here is its case number in `fieldOf` and its role's
// offset from `DebitRole`, so a new field takes the same position in all three.
const QStringList &fieldNames()
{
    static const QStringList names{QStringLiteral("debit"), QStringLiteral("credit"), QStringLiteral("amount"),
                                   QStringLiteral("note"), QStringLiteral("partner")};
    return names;
}

QString &fieldOf(LineGridModel::RowData &row, int field)
{
    switch (field) {
    case 0: return row.debit;
    case 1: return row.credit;
    case 2: return row.amount;
    case 3: return row.note;
    default: return row.partner;
    }
}

// What a loaded line's currency amount is kept under: its currency and rate.
QString fxKey(const EntryLine &line)
{
    // A rate of 1.085 in USD gives "USD 1085000": whole micros, so two keys compare exactly.
    return QStringLiteral("%1 %2").arg(line.currency, QString::number(line.fxRate.micros));
}

} // namespace

LineGridModel::LineGridModel(QObject *parent)
    : EditableRows(parent)
{
}

QVariant LineGridModel::data(const QModelIndex &index, int role) const
{
    if (!hasCell(index, role, DebitRole, PartnerRole))
        return {};
    // A copy, since `fieldOf` hands out a writable reference and this method is const.
    RowData row = rows_.at(index.row());
    return fieldOf(row, role - DebitRole);
}

QHash<int, QByteArray> LineGridModel::roleNames() const
{
    return {{DebitRole, "debit"}, {CreditRole, "credit"}, {AmountRole, "amount"}, {NoteRole, "note"},
            {PartnerRole, "partner"}};
}

QString LineGridModel::total() const
{
    Money sum;
    // Text that does not parse counts as zero: "12.50", "abc" and "7.50" add up to 20.00.
    for (const RowData &row : rows_)
        sum += Money::parse(row.amount).value_or(Money{});
    return sum.toString();
}

void LineGridModel::setCurrent(int row)
{
    // A row past the end becomes the last one; with no rows that is -1, no current row.
    if (row >= count())
        row = count() - 1;
    if (row == current_)
        return;
    current_ = row;
    emit currentChanged();
    updateFields(true);
}

void LineGridModel::setValue(int row, const QString &field, const QString &value)
{
    const int which = int(fieldNames().indexOf(field));
    if (!hasRow(row) || which < 0)
        return;
    QString &slot = fieldOf(rows_[row], which);
    if (slot == value)
        return;
    slot = value;
    emit changed();
    // Only the debit (0) and credit (1) accounts go into the build of the fields from here;
    // unforced, the list is published again only when its signature differs.
    if (row == current_ && which <= 1)
        updateFields(false);
}

void LineGridModel::setFeature(const QString &key, const QString &value)
{
    if (!hasRow(current_))
        return;
    RowData &row = rows_[current_];
    if (row.features.value(key) == value)
        return;
    row.features.insert(key, value);
    // The partner is kept twice, among the features and in the row's own field, which `lines`
    // reads; both are written together here, and no other field needs completing.
    if (key == QLatin1String("partner")) {
        row.partner = value;
        emit changed();
        return;
    }
    if (const Database *db = formsession::database()) {
        bool completed = false;
        try {
            completed = analyticfields::complete(*db, key, row.features, day());
        } catch (const DbError &e) {
            qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
        }
        if (completed)
            updateFields(true);
    }
    emit changed();
}

void LineGridModel::proposeRates()
{
    const Database *db = formsession::database();
    if (!db)
        return;
    bool proposed = false;
    try {
        const QDate on = day();
        // The call stands left of `||` so that it runs for every row; the other way round, the
        // first proposed rate would stop the rest.
        for (RowData &row : rows_)
            proposed = analyticfields::proposeRate(*db, row.features, on) || proposed;
    } catch (const DbError &e) {
        qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
    }
    // Reached after a database error too, so rates proposed before it are still published.
    if (!proposed)
        return;
    updateFields(true);
    emit changed();
}

QDate LineGridModel::day() const
{
    const QDate on = rateDay ? rateDay() : QDate();
    return on.isValid() ? on : formsession::workingDate();
}

void LineGridModel::rowsMoved()
{
    if (current_ >= count())
        current_ = count() - 1;
    // Emitted even when the index stays the same, because another row may now stand at it.
    emit currentChanged();
    updateFields(true);
}

void LineGridModel::setLines(const QList<EntryLine> &lines)
{
    const Database *db = formsession::database();
    const QDate on = db ? day() : QDate();
    QList<RowData> rows;
    for (const EntryLine &line : lines) {
        RowData row;
        row.debit = line.debit;
        row.credit = line.credit;
        // A zero amount loads as empty text, which `blank` takes for no amount.
        row.amount = line.amount.cents != 0 ? line.amount.toString() : QString();
        row.note = line.note;
        row.features = analyticfields::fromLine(line);
        if (db) {
            try {
                analyticfields::markProposed(*db, row.features, on);
            } catch (const DbError &e) {
                qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
            }
        }
        if (line.partnerId > 0) {
            row.partner = QString::number(line.partnerId);
            row.features.insert(QStringLiteral("partner"), row.partner);
        }
        // Taken before the append, so the first line gets 1; 0 stays free for rows typed anew.
        row.source = int(rows.size()) + 1;
        if (!line.currency.isEmpty()) {
            row.fxAmount = line.fxAmount;
            row.fxEuro = line.amount;
            row.fxOf = fxKey(line);
        }
        rows.append(row);
    }
    current_ = 0;
    replaceRows(std::move(rows));
}

QList<EntryLine> LineGridModel::lines(QString *error) const
{
    QList<EntryLine> result;
    for (int i = 0; i < count(); ++i) {
        const RowData &row = rows_.at(i);
        // Counts blank rows too, so that a message names the row as the user sees it, not its
        // place in the result.
        const int n = i + 1;
        if (blank(row))
            continue;
        const std::optional<Money> amount = Money::parse(row.amount);
        // Only the first fault is kept, and only if the caller's string came in empty; later rows
        // are still converted, so the result can hold faulty lines when an error is set.
        const bool checking = error && error->isEmpty();
        if (checking) {
            if (row.debit.isEmpty() || row.credit.isEmpty() || row.debit == row.credit)
                *error = QStringLiteral("Ред %1: изберете различни сметки по дебит и кредит.").arg(n);
            else if (const QString refusal = forms::amountRefusal(row.amount, QStringLiteral("сумата"));
                     !refusal.isEmpty())
                *error = QStringLiteral("Ред %1: %2").arg(n).arg(refusal);
            else if (!amount || amount->cents <= 0)
                *error = QStringLiteral("Ред %1: въведете сума, по-голяма от нула.").arg(n);
        }
        EntryLine line;
        line.debit = row.debit;
        line.credit = row.credit;
        line.amount = amount.value_or(Money{});
        line.note = row.note.trimmed().isEmpty() ? QStringLiteral("Операция") : row.note.trimmed();
        bool ok = false;
        const qint64 partner = row.partner.toLongLong(&ok);
        line.partnerId = ok ? partner : 0;
        // Has to come before the currency branches below: they read the line's currency and rate,
        // which nothing above sets.
        analyticfields::toLine(row.features, line);
        // The loaded currency amount stays while currency and rate are as loaded. Loaded as 100.00
        // euro for 195.58, a line changed to 200.00 euro keeps 195.58 and its rate becomes 19558 ×
        // 1,000,000 / 20000 = 977900 micros, or 0.9779. With another currency or rate the amount
        // is worked out anew: 100.00 at 1.085 gives 108.50.
        if (!line.currency.isEmpty() && row.fxAmount.cents != 0 && row.fxOf == fxKey(line)) {
            line.fxAmount = row.fxAmount;
            // A new euro amount of the currency amount the line moved: the rate is what the two give.
            if (line.amount != row.fxEuro && line.amount.cents > 0)
                line.fxRate = Decimal{mulDivRound(line.fxAmount.cents, 1'000'000, line.amount.cents)};
        } else if (!line.currency.isEmpty()) {
            try {
                line.fxAmount = line.amount * line.fxRate;
            } catch (const std::overflow_error &) {
                // An amount beyond the range of the currency is a fault of the line, not of the program.
                line.fxAmount = Money{};
                if (error && error->isEmpty())
                    *error = QStringLiteral("Ред %1: сумата във валута е твърде голяма.").arg(n);
            }
        }
        result.append(line);
    }
    if (error && error->isEmpty() && result.isEmpty())
        *error = QStringLiteral("Въведете поне един ред със сметки и сума.");
    return result;
}

QList<int> LineGridModel::lineSources() const
{
    QList<int> sources;
    for (const RowData &row : rows_) {
        // The same test as in `lines`, which keeps the two lists in step. Of three loaded lines
        // with the second removed and a new one typed at the end, this gives 1, 3, 0.
        if (!blank(row))
            sources.append(row.source);
    }
    return sources;
}

bool LineGridModel::blank(const RowData &row)
{
    // The credit account is left out because `carryOver` copies it into a new row, which would
    // otherwise never count as blank.
    return row.debit.isEmpty() && row.amount.trimmed().isEmpty() && row.note.trimmed().isEmpty();
}

void LineGridModel::updateFields(bool force)
{
    // Starts from the row number and goes through `build`, to be compared with that of the fields
    // last published.
    QString signature = QString::number(current_);
    QVariantList fields;
    const Database *db = formsession::database();
    if (db && hasRow(current_)) {
        const RowData &row = rows_.at(current_);
        try {
            fields = analyticfields::build(*db, {row.debit, row.credit}, row.features, true, partnerOptions,
                                           signature, plannedFeatures);
        } catch (const DbError &e) {
            qWarning("Cannot load the analytic fields: %s", e.message.toLocal8Bit().constData());
            fields.clear();
        }
    }
    // `force` publishes even on an equal signature, for changes of values rather than of accounts.
    // Without a database or a current row the list is empty.
    if (!force && signature == fieldsSignature_)
        return;
    fieldsSignature_ = signature;
    currentFields_ = fields;
    emit currentFieldsChanged();
}
