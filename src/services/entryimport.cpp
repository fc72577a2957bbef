#include "entryimport.h"

#include "chart.h"
#include "core/access.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/statementcache.h"
#include "support.h"
#include "tabletext.h"

#include <QHash>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace tuvel {

namespace {

const QString &DefaultType = doctype::Memorial;
const QString DefaultBasis = QStringLiteral("Импортирана операция");

// The types whose every effect is their journal lines. An invoice, a protocol, a payroll, a stock receipt, an
// advance report or a customs declaration also writes its own ledger (VAT entries, open items, payroll lines,
// stock moves), which a line of a table cannot carry.
const QStringList &importedTypes()
{
    static const QStringList types = {doctype::Memorial, doctype::BankStatement, doctype::CashReceipt,
                                      doctype::CashPayment};
    return types;
}

// The fields of a line, each a view into the line or, where quotes were taken out of it, into `owned`.
struct Fields {
    QVarLengthArray<QStringView, 12> views;
    QVarLengthArray<QString, 4> owned;

    qsizetype size() const { return views.size(); }
    QStringView operator[](qsizetype i) const { return views[i]; }
    void add(QString text)
    {
        owned.append(std::move(text));
        views.append(owned.last());
    }
};

const QChar Quote = QLatin1Char('"');

bool isSeparator(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('\t') || c == QLatin1Char(',');
}

// Walks a record as spreadsheets write one: a quote where a field begins (nothing but blanks since the start or
// a ";", tab or ",") opens a quoted field, in which a doubled quote stands for one and a lone quote closes it.
// `outside(i)` is told each position outside quoted fields and may stop the walk by answering false. Gives
// the position where the walk ended and whether it ended inside a quoted field.
template <typename Outside>
std::pair<qsizetype, bool> walk(QStringView text, qsizetype from, Outside outside)
{
    bool quoted = false;
    bool fieldStart = true;
    qsizetype i = from;
    for (const qsizetype n = text.size(); i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == Quote) {
                if (i + 1 < n && text[i + 1] == Quote)
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (!outside(i))
            break;
        if (c == Quote && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (isSeparator(c)) {
            fieldStart = true;
        } else if (!c.isSpace()) {
            fieldStart = false;
        }
    }
    return {i, quoted};
}

// The line ends (CR, LF or CR LF) in the text.
qint32 lineEnds(QStringView text)
{
    qint32 count = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (text[i] == QLatin1Char('\n') || (text[i] == QLatin1Char('\r') && (i + 1 == n || text[i + 1] != QLatin1Char('\n'))))
            ++count;
    }
    return count;
}

// The fields of a record, split at ";" when it has one outside quoted fields, else at a tab, else at ",";
// every field trimmed. A quoted field keeps the separators and line ends inside it, its doubled quotes read as
// one, and what follows its closing quote up to the separator as written; a quote inside a field is a character.
void fieldsOf(QStringView line, Fields &fields)
{
    fields.views.clear();
    fields.owned.clear();
    bool semicolon = false;
    bool tab = false;
    walk(line, 0, [&](qsizetype i) {
        semicolon = semicolon || line[i] == QLatin1Char(';');
        tab = tab || line[i] == QLatin1Char('\t');
        return !semicolon;
    });
    const QChar separator = semicolon ? QLatin1Char(';') : tab ? QLatin1Char('\t') : QLatin1Char(',');
    const qsizetype n = line.size();
    for (qsizetype i = 0;;) {
        qsizetype start = i;
        while (start < n && line[start] != separator && line[start].isSpace())
            ++start;
        if (start < n && line[start] == Quote) {
            // A field is copied only to take its quotes out.
            QString value;
            for (i = start + 1; i < n; ++i) {
                if (line[i] != Quote) {
                    value += line[i];
                } else if (i + 1 < n && line[i + 1] == Quote) {
                    value += Quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            qsizetype to = line.indexOf(separator, i);
            if (to < 0)
                to = n;
            value += line.sliced(i, to - i);
            fields.add(value.trimmed());
            i = to;
        } else {
            qsizetype to = line.indexOf(separator, i);
            if (to < 0)
                to = n;
            fields.views.append(line.sliced(i, to - i).trimmed());
            i = to;
        }
        if (i >= n)
            return;
        ++i; // the separator
    }
}

QDate dateOf(QStringView text)
{
    const QDate d = fromExactDateText(text);
    return d.isValid() ? d : QDate::fromString(text.toString(), Qt::ISODate);
}

// The field as a text: the one of the line before when it reads the same, so that no copy is made.
const QString &textOf(QStringView field, QString &before)
{
    if (field != before)
        before = field.toString();
    return before;
}

} // namespace

EntryImportRead EntryImport::read(const QString &text, bool leva) const
{
    const auto refuse = [](const QString &error) {
        EntryImportRead r;
        r.error = error;
        return r;
    };
    try {
        const QString denial = access::denied(db_, user_, rights::OpsEnter);
        if (!denial.isEmpty())
            return refuse(denial);
        // The partner a line names by name or EIK, 0 for none; the partners are read once a line names one.
        QHash<QString, qint64> partners;
        bool partnersRead = false;
        const auto partnerNamed = [&](const QString &partner) -> qint64 {
            if (!partnersRead) {
                db_.each(QStringLiteral("SELECT id, name, COALESCE(eik, '') FROM partners"), {}, [&](const SqlRow &r) {
                    partners.insert(r.text(1).toLower(), r.integer(0));
                    if (!r.text(2).isEmpty())
                        partners.insert(r.text(2), r.integer(0));
                });
                partnersRead = true;
            }
            const auto byName = partners.constFind(partner.toLower());
            if (byName != partners.cend())
                return *byName;
            const auto byEik = partners.constFind(partner);
            return byEik != partners.cend() ? *byEik : 0;
        };
        const PeriodService periods(db_, user_);
        QHash<qint32, bool> closedMonth;
        const auto closed = [&](const QDate &date) {
            const qint32 month = date.year() * 12 + date.month();
            auto it = closedMonth.constFind(month);
            if (it == closedMonth.cend())
                it = closedMonth.insert(month, periods.isClosed(date));
            return *it;
        };
        QHash<QString, bool> usableAccount;
        const auto accountUsable = [&](const QString &code) {
            const auto it = usableAccount.constFind(code);
            if (it != usableAccount.cend())
                return *it;
            const bool ok = accountExists(db_, code, AccountScope::Postable);
            usableAccount.insert(code, ok);
            return ok;
        };

        if (!tabletext::isText(text))
            return refuse(tabletext::notTextMessage());
        EntryImportRead out;
        QList<EntryImportDocument> &docs = out.documents;
        // No more documents than lines: room for them at once, so that no document is moved as the list grows
        // (the pages of the room not taken are never touched).
        docs.reserve(std::min<qsizetype>(std::max(text.count(QLatin1Char('\n')), text.count(QLatin1Char('\r'))) + 1,
                                         MaxLines));
        // The document of the line before (a line of another date, type, number or basis begins one) and the
        // texts of its fields, which a line that reads the same shares.
        QDate lastDate;
        QString lastType;
        QString lastNumber;
        QString lastBasis;
        QString typeText;
        QString debitText;
        QString creditText;
        bool before = false; // whether a line before was taken
        Fields f;
        qsizetype taken = 0;
        // Record by record as the text goes: the count of lines stops the reading at its limit, before the rest of
        // the text is split. A record ends at a line end outside quoted fields; it is named by the line of the
        // file it begins on.
        qint32 lineNo = 0;
        qint32 nextLine = 1;
        for (qsizetype start = 0; start < text.size();) {
            const auto [end, open] = walk(text, start, [&](qsizetype i) {
                return text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r');
            });
            const QStringView raw = QStringView(text).sliced(start, end - start);
            lineNo = nextLine;
            nextLine += lineEnds(raw) + 1;
            if (open)
                return refuse(QStringLiteral("Ред %1: кавичките на поле не са затворени.").arg(lineNo));
            start = end + (end + 1 < text.size() && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n') ? 2 : 1);
            // A line far longer than its fields may be is refused before it is copied and split.
            if (raw.size() > MaxLineLength)
                return refuse(QStringLiteral("Ред %1: редът е по-дълъг от %2 знака.")
                                  .arg(lineNo)
                                  .arg(QLocale(QLocale::Bulgarian).toString(qint64(MaxLineLength))));
            // Copied only to take out a byte order mark.
            QString unmarked;
            QStringView line = raw;
            if (raw.contains(QChar(0xFEFF))) {
                unmarked = raw.toString().remove(QChar(0xFEFF));
                line = unmarked;
            }
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            fieldsOf(line, f);
            if (docs.isEmpty() && !f[0].isEmpty() && !f[0].front().isDigit())
                continue;
            if (++taken > MaxLines)
                return refuse(QStringLiteral("Файлът е твърде голям за импорт на статии: един файл има най-много %1 "
                                             "реда.")
                                  .arg(QLocale(QLocale::Bulgarian).toString(qint64(MaxLines))));
            const auto bad = [&](const QString &reason) { return refuse(QStringLiteral("Ред %1: %2").arg(lineNo).arg(reason)); };
            if (f.size() < 7)
                return bad(QStringLiteral("очакват се поне 7 полета: дата;вид;номер;основание;дебит;кредит;сума."));
            const std::pair<qsizetype, QString> texts[] = {{2, QStringLiteral("номерът е по-дълъг")},
                                                           {3, QStringLiteral("основанието е по-дълго")},
                                                           {8, QStringLiteral("бележката е по-дълга")}};
            for (const auto &[index, name] : texts) {
                if (f.size() > index && f[index].size() > MaxText)
                    return bad(QStringLiteral("%1 от %2 знака.").arg(name).arg(MaxText));
            }
            const QDate date = dateOf(f[0]);
            if (!date.isValid())
                return bad(QStringLiteral("невалидна дата „%1“ (дд.мм.гггг).").arg(f[0]));
            if (closed(date))
                return bad(QStringLiteral("периодът %1 е приключен.").arg(date.toString(QStringLiteral("MM.yyyy"))));
            if (!before || f[1] != typeText) {
                typeText = f[1].toString();
                lastType = typeText.isEmpty() ? DefaultType : typeText.toUpper();
            }
            const QString &type = lastType;
            if (!importedTypes().contains(type))
                return bad(QStringLiteral("вид „%1“ не се импортира; използвайте %2 или %3.")
                               .arg(type, importedTypes().mid(0, importedTypes().size() - 1).join(QStringLiteral(", ")),
                                    importedTypes().last()));
            // An account read as on the line before was found usable there.
            const bool sameAccounts = before && f[4] == debitText && f[5] == creditText;
            const QString &debit = textOf(f[4], debitText);
            const QString &credit = textOf(f[5], creditText);
            if (!sameAccounts && (!accountUsable(debit) || !accountUsable(credit)))
                return bad(QStringLiteral("няма активна аналитична сметка %1 или %2.").arg(debit, credit));
            if (f[4] == f[5])
                return bad(QStringLiteral("дебит и кредит са една и съща сметка."));
            const std::optional<Money> typed = Money::parse(f[6]);
            if (!typed || typed->cents <= 0)
                return bad(QStringLiteral("невалидна сума „%1“.").arg(f[6]));
            const Money amount = leva ? eurFromBgn(*typed) : *typed;
            if (amount.cents == 0)
                return bad(QStringLiteral("сумата „%1“ лв. е под един евроцент.").arg(f[6]));
            if (!withinAmountBound(amount.cents))
                return bad(amountBoundRefusal(amount));
            qint64 partnerId = 0;
            if (f.size() > 7 && !f[7].isEmpty()) {
                partnerId = partnerNamed(f[7].toString());
                if (partnerId == 0)
                    return bad(QStringLiteral("няма контрагент „%1“ (име или ЕИК).").arg(f[7]));
            }
            if (docs.isEmpty() || date != lastDate || type != docs.last().input.typeCode || f[2] != lastNumber
                || f[3] != lastBasis) {
                lastDate = date;
                lastNumber = f[2].toString();
                lastBasis = f[3].toString();
                EntryImportDocument &d = docs.emplace_back();
                d.firstLine = lineNo;
                d.input.typeCode = type;
                d.input.date = date;
                d.input.basis = (lastBasis.isEmpty() ? DefaultBasis : lastBasis)
                                + (lastNumber.isEmpty() ? QString() : QStringLiteral(" (№ %1)").arg(lastNumber));
                d.input.partnerLabel = QStringLiteral("Импорт");
            }
            EntryLine entry;
            entry.debit = debit;
            entry.credit = credit;
            entry.amount = amount;
            entry.note = f.size() > 8 ? f[8].toString() : QString();
            entry.partnerId = partnerId;
            docs.last().lines.append(std::move(entry));
            before = true;
        }
        if (docs.isEmpty())
            return refuse(QStringLiteral("Файлът няма редове със статии."));
        return out;
    } catch (const DbError &e) {
        return refuse(e.message);
    }
}

} // namespace tuvel
