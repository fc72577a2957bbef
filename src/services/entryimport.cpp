#include "entryimport.h"

#include "chart.h"
#include "core/access.h"
#include "core/datetext.h"
#include "core/doctypes.h"
#include "core/document.h"
#include "core/money.h"
#include "core/periods.h"
#include "core/statementcache.h"
#include "core/textbound.h"
#include "gdpr.h"
#include "linepartners.h"
#include "support.h"
#include "tabletext.h"

#include <QHash>
#include <QLocale>
#include <QSet>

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

QString EntryImport::erasedNamed(bool note)
{
    return QStringLiteral("%1 назовава лице с данни, заличени в тази фирма: редът не може да бъде внесен.")
        .arg(note ? QStringLiteral("бележката") : QStringLiteral("основанието"));
}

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
        EntryImportRead out;
        // The partner a line names by name or EIK; the partners are read once a line names one.
        LinePartners partners(db_);
        // The bases and notes, against the names of the persons erased here as they stand before they are read.
        out.erasures = erasedNamesStamp(db_);
        ErasedNames erasedNames(db_);
        QSet<std::pair<QString, bool>> textsBefore;
        const auto erasedIn = [&](const QString &free, bool note, qint32 at) {
            if (free.trimmed().isEmpty() || textsBefore.contains({free, note}))
                return false;
            textsBefore.insert({free, note});
            out.texts.append({free, at, note});
            return erasedNames.namedIn(free);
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
        QSet<QString> namedBefore; // the partners' texts of the lines before
        bool before = false; // whether a line before was taken
        qsizetype taken = 0;
        // Record by record as the text goes: the count of lines stops the reading at its limit, before the rest of
        // the text is split.
        tabletext::Reader f(text, tabletext::JournalLines);
        while (f.next()) {
            const qint32 lineNo = f.line();
            if (docs.isEmpty() && !f[0].isEmpty() && !f[0].front().isDigit())
                continue;
            if (++taken > MaxLines)
                return refuse(QStringLiteral("Файлът е твърде голям за импорт на статии: един файл има най-много %1 "
                                             "реда.")
                                  .arg(QLocale(QLocale::Bulgarian).toString(qint64(MaxLines))));
            const auto bad = [&](const QString &reason) { return refuse(QStringLiteral("Ред %1: %2").arg(lineNo).arg(reason)); };
            if (f.size() < 7)
                return bad(QStringLiteral("очакват се поне 7 полета: дата;вид;номер;основание;дебит;кредит;сума."));
            const QString tooLong = textBoundRefusal({
                {QStringLiteral("Номерът"), f[2], textbound::Code},
                {QStringLiteral("Основанието"), f[3], MaxText},
                {QStringLiteral("Бележката"), f[8], MaxText},
            });
            if (!tooLong.isEmpty())
                return bad(tooLong);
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
                QString refusal;
                const QString named = f[7].toString();
                partnerId = partners.find(named, &refusal);
                if (partnerId == 0)
                    return bad(refusal);
                if (!namedBefore.contains(named)) {
                    namedBefore.insert(named);
                    out.partners.append({named, partnerId, lineNo});
                }
            }
            const QString note = f.size() > 8 ? f[8].toString() : QString();
            const bool erasedBasis = erasedIn(f[3].toString(), false, lineNo);
            if (erasedBasis || erasedIn(note, true, lineNo))
                return bad(erasedNamed(!erasedBasis));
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
            entry.note = note;
            entry.partnerId = partnerId;
            docs.last().lines.append(std::move(entry));
            before = true;
        }
        if (!f.error().isEmpty())
            return refuse(f.error());
        if (docs.isEmpty())
            return refuse(QStringLiteral("Файлът няма редове със статии."));
        return out;
    } catch (const DbError &e) {
        return refuse(e.message);
    }
}

} // namespace tuvel
