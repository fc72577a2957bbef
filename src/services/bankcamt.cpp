// The ISO 20022 camt.053 statement reader: values picked by the path of local element names, so that
// every schema version, with or without namespace prefixes, reads alike.

#include "services/bankfiles.h"

#include "core/datetext.h"
#include "core/identifiers.h"
#include "services/xmlinput.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace tuvel {

namespace {

struct Balance {
    QString type;
    QString amount;
    QString currency; // of the amount
    bool credit = true;
    QDate date;
};

// A debtor or creditor as an entry's transactions name it: the last name and IBAN, and whether the transactions
// are one party's. Those of one IBAN are one party's, and so is one that names no IBAN but a name that came with
// that IBAN; two IBANs, or two names that no IBAN ties together, are several parties. Kept in a few keys and flags
// whatever the number of transactions: a name that came without the IBAN is matched against the first and the last
// name that came with it, so a third spelling may count as another party.
struct Party {
    QString name;
    QString iban;

    void takeName(const QString &text)
    {
        name = text;
        // Names that differ only in case, spaces or marks are one name.
        nameKey_.clear();
        for (const QChar c : text) {
            if (c.isLetterOrNumber())
                nameKey_ += c.toCaseFolded();
        }
    }
    void takeIban(const QString &text)
    {
        iban = text;
        ibanKey_ = iban::normalize(text);
    }
    // A transaction ends: what it named is weighed with the others'.
    void endTransaction()
    {
        if (!ibanKey_.isEmpty()) {
            if (ibanOne_.isEmpty())
                ibanOne_ = ibanKey_;
            ibansDiffer_ = ibansDiffer_ || ibanOne_ != ibanKey_;
            if (!nameKey_.isEmpty()) {
                if (withIbanFirst_.isEmpty())
                    withIbanFirst_ = nameKey_;
                withIbanLast_ = nameKey_;
                looseTied_ = looseTied_ || nameKey_ == loose_;
            }
        } else if (!nameKey_.isEmpty()) {
            const bool tied = nameKey_ == withIbanFirst_ || nameKey_ == withIbanLast_;
            if (loose_.isEmpty()) {
                loose_ = nameKey_;
                looseTied_ = tied;
            } else if (nameKey_ != loose_) {
                looseDiffer_ = true;
                otherLooseUntied_ = otherLooseUntied_ || !tied;
            }
        }
        nameKey_.clear();
        ibanKey_.clear();
    }
    bool several() const
    {
        if (ibansDiffer_)
            return true;
        if (ibanOne_.isEmpty())
            return looseDiffer_;
        return !loose_.isEmpty() && (!looseTied_ || otherLooseUntied_);
    }

private:
    QString nameKey_; // of the transaction being read
    QString ibanKey_;
    QString ibanOne_; // the first IBAN named
    bool ibansDiffer_ = false;
    QString withIbanFirst_; // names that came with an IBAN
    QString withIbanLast_;
    QString loose_; // the first name that came without an IBAN
    bool looseTied_ = false; // a transaction named it with the IBAN
    bool looseDiffer_ = false; // another name came without an IBAN
    bool otherLooseUntied_ = false; // and it was no name that had come with the IBAN
};

// The transactions of a movement with amounts of their own read as parts up to this many; a movement of more is
// matched as a whole. Each part's details are kept up to MaxPartText characters.
constexpr qsizetype MaxParts = 100;
constexpr qsizetype MaxPartText = 2000;

// A transaction's own amount and details as read.
struct TxPart {
    QString amount;
    QString currency;
    QString side; // CRDT or DBIT when the transaction says
    QString details;
};

// A charge record of an entry as read: its amount and whether the entry's amount includes it.
struct Charge {
    QString amount;
    QString included; // "true", "false", or empty when the record does not say
    QString currency; // of the amount
};

// The charge records of an entry read, up to this many; more are read as none.
constexpr qsizetype MaxCharges = 100;

struct Entry {
    StatementEntry entry;
    QString amount;
    QString currency; // of the amount
    Party debtor;
    Party creditor;
    QStringList remittance;
    QString additional;
    TxPart tx; // of the transaction being read
    QList<TxPart> parts;
    bool partsLost = false; // a transaction without an amount, or more than MaxParts
    QString totalCharges; // Chrgs/TtlChrgsAndTaxAmt
    QString totalCurrency;
    QList<Charge> charges; // Chrgs/Rcrd, or a Chrgs of the older versions with an amount of its own
    bool chargesLost = false; // more than MaxCharges records
};

// A balance of the statement by its type code, as a refusal names it.
QString balanceName(const QString &type)
{
    if (type == QLatin1String("OPBD") || type == QLatin1String("PRCD"))
        return QStringLiteral("Началното салдо");
    if (type == QLatin1String("CLBD"))
        return QStringLiteral("Крайното салдо");
    return QStringLiteral("Салдото %1").arg(type);
}

class CamtWalk {
public:
    StatementRead read;

    // False when the walk stops with an error.
    bool start(QXmlStreamReader &xml)
    {
        if (names_.size() >= xmlinput::MaxDepth) {
            read.error = xmlinput::depthRefusal();
            return false;
        }
        const QString name = xml.name().toString();
        names_.append(name);
        path_ += QLatin1Char('/') + name;
        text_.clear();
        if (name == QLatin1String("Stmt")) {
            statement_ = BankStatement{};
            statement_.hasClosing = false;
            inStatement_ = true;
        } else if (name == QLatin1String("Bal") && inStatement_ && !inEntry_) {
            balance_ = Balance{};
            inBalance_ = true;
        } else if (name == QLatin1String("Ntry") && inStatement_) {
            if (++entries_ > MaxStatementEntries) {
                read.error = bankfiles::tooManyEntries();
                return false;
            }
            entry_ = Entry{};
            inEntry_ = true;
        } else if (name == QLatin1String("Amt") && (inBalance_ || inEntry_) && inStatement_) {
            const QString currency = xml.attributes().value(QStringLiteral("Ccy")).toString();
            if (statement_.currency.isEmpty())
                statement_.currency = currency;
            if (inBalance_ && ends(QLatin1StringView("Bal/Amt")))
                balance_.currency = currency;
            else if (!inBalance_ && ends(QLatin1StringView("Ntry/Amt")))
                entry_.currency = currency;
            else if (!inBalance_ && transactionAmount() && entry_.tx.amount.isEmpty())
                entry_.tx.currency = currency;
            else if (!inBalance_ && chargeAmount() && !entry_.charges.isEmpty()
                     && entry_.charges.last().amount.isEmpty())
                entry_.charges.last().currency = currency;
        } else if (name == QLatin1String("TtlChrgsAndTaxAmt") && inEntry_
                   && ends(QLatin1StringView("Ntry/Chrgs/TtlChrgsAndTaxAmt"))) {
            entry_.totalCurrency = xml.attributes().value(QStringLiteral("Ccy")).toString();
        } else if (name == QLatin1String("TxDtls") && inEntry_) {
            entry_.tx = TxPart{};
        } else if (inEntry_ && (ends(QLatin1StringView("Ntry/Chrgs/Rcrd")) || ends(QLatin1StringView("Ntry/Chrgs")))) {
            // A record of its own (Rcrd), or the charges element itself, which the older versions repeat per charge.
            if (entry_.charges.size() >= MaxCharges)
                entry_.chargesLost = true;
            else if (name == QLatin1String("Rcrd") || entry_.charges.isEmpty()
                     || !entry_.charges.last().amount.isEmpty())
                entry_.charges.append(Charge{});
        }
        return true;
    }

    void characters(QStringView text) { text_ += text; }

    // False when the walk stops with an error.
    bool end()
    {
        const QString text = text_.trimmed();
        text_.clear();
        if (!text.isEmpty())
            value(text);
        const QString &name = names_.last();
        bool ok = true;
        if (name == QLatin1String("Bal") && inBalance_)
            ok = endBalance();
        else if (name == QLatin1String("TxDtls") && inEntry_) {
            entry_.debtor.endTransaction();
            entry_.creditor.endTransaction();
            endTransaction();
        } else if (name == QLatin1String("Ntry") && inEntry_)
            ok = endEntry();
        else if (name == QLatin1String("Stmt") && inStatement_) {
            read.statements.append(statement_);
            inStatement_ = false;
        }
        path_.chop(name.size() + 1);
        names_.removeLast();
        return ok;
    }

private:
    bool ends(QLatin1StringView tail) const { return path_.endsWith(tail); }

    // The path is at the amount of one of an entry's charges.
    bool chargeAmount() const
    {
        return ends(QLatin1StringView("Ntry/Chrgs/Rcrd/Amt")) || ends(QLatin1StringView("Ntry/Chrgs/Amt"));
    }

    // The path is at a transaction's own amount.
    bool transactionAmount() const
    {
        return ends(QLatin1StringView("TxDtls/Amt")) || ends(QLatin1StringView("TxDtls/AmtDtls/TxAmt/Amt"));
    }

    void endTransaction()
    {
        TxPart &t = entry_.tx;
        if (t.amount.isEmpty() || entry_.parts.size() >= MaxParts) {
            entry_.partsLost = true;
            entry_.parts.clear();
        }
        if (!entry_.partsLost)
            entry_.parts.append(std::move(t));
        t = TxPart{};
    }

    // The entry's transactions as parts of its amount: when there are two or more, each with an amount in the
    // entry's currency and on the entry's side, and they add up to it. When none has details of its own, the entry
    // is matched whole by its own; beside one that has, a transaction without them names no invoice.
    QList<StatementPart> partsOf(Money amount) const
    {
        if (entry_.partsLost || entry_.parts.size() < 2)
            return {};
        if (std::all_of(entry_.parts.cbegin(), entry_.parts.cend(), [](const TxPart &t) { return t.details.isEmpty(); }))
            return {};
        QList<StatementPart> parts;
        Money sum;
        for (const TxPart &t : entry_.parts) {
            if (!t.currency.isEmpty() && t.currency != (entry_.currency.isEmpty() ? statement_.currency : entry_.currency))
                return {};
            const std::optional<Money> part = bankfiles::amountOf(bankfiles::withoutZeroDecimals(t.amount));
            if (!part || part->cents <= 0)
                return {};
            if (!t.side.isEmpty() && (t.side == QLatin1String("CRDT")) != entry_.entry.credit)
                return {};
            sum += *part;
            parts.append(StatementPart{*part, t.details});
        }
        return sum == amount ? parts : QList<StatementPart>{};
    }

    void value(const QString &text)
    {
        if (inBalance_)
            balanceValue(text);
        else if (inEntry_)
            entryValue(text);
        else if (inStatement_)
            statementValue(text);
    }

    void balanceValue(const QString &text)
    {
        if (ends(QLatin1StringView("Tp/CdOrPrtry/Cd")))
            balance_.type = text;
        else if (ends(QLatin1StringView("Bal/Amt")))
            balance_.amount = text;
        else if (ends(QLatin1StringView("Bal/CdtDbtInd")))
            balance_.credit = text == QLatin1String("CRDT");
        else if (ends(QLatin1StringView("Bal/Dt/Dt")) || ends(QLatin1StringView("Bal/Dt/DtTm")))
            balance_.date = bankfiles::parseIsoDate(text);
    }

    void entryValue(const QString &text)
    {
        if (ends(QLatin1StringView("Ntry/Amt")))
            entry_.amount = text;
        else if (ends(QLatin1StringView("Ntry/CdtDbtInd")))
            entry_.entry.credit = text == QLatin1String("CRDT");
        else if (ends(QLatin1StringView("Ntry/RvslInd")))
            entry_.entry.reversal = xmlinput::isTrue(text);
        else if (ends(QLatin1StringView("Ntry/BookgDt/Dt")) || ends(QLatin1StringView("Ntry/BookgDt/DtTm")))
            entry_.entry.date = bankfiles::parseIsoDate(text);
        else if (ends(QLatin1StringView("Ntry/AcctSvcrRef")))
            entry_.entry.reference = text;
        else if (ends(QLatin1StringView("Ntry/Chrgs/TtlChrgsAndTaxAmt")))
            entry_.totalCharges = text;
        else if (chargeAmount() && !entry_.charges.isEmpty() && entry_.charges.last().amount.isEmpty())
            entry_.charges.last().amount = text;
        else if ((ends(QLatin1StringView("Ntry/Chrgs/Rcrd/ChrgInclInd"))
                  || ends(QLatin1StringView("Ntry/Chrgs/ChrgInclInd")))
                 && !entry_.charges.isEmpty())
            entry_.charges.last().included = text;
        else if (ends(QLatin1StringView("TxDtls/Refs/EndToEndId")) && entry_.entry.endToEnd.isEmpty()
                 && text != QLatin1String("NOTPROVIDED"))
            entry_.entry.endToEnd = text.left(35);
        else if (ends(QLatin1StringView("Ntry/AddtlNtryInf")))
            entry_.additional = text;
        else if (ends(QLatin1StringView("RltdPties/Dbtr/Nm")) || ends(QLatin1StringView("RltdPties/Dbtr/Pty/Nm")))
            entry_.debtor.takeName(text);
        else if (ends(QLatin1StringView("RltdPties/Cdtr/Nm")) || ends(QLatin1StringView("RltdPties/Cdtr/Pty/Nm")))
            entry_.creditor.takeName(text);
        else if (ends(QLatin1StringView("RltdPties/DbtrAcct/Id/IBAN")))
            entry_.debtor.takeIban(text);
        else if (ends(QLatin1StringView("RltdPties/CdtrAcct/Id/IBAN")))
            entry_.creditor.takeIban(text);
        else if (ends(QLatin1StringView("RmtInf/Ustrd"))) {
            entry_.remittance << text;
            if (ends(QLatin1StringView("TxDtls/RmtInf/Ustrd"))) {
                QString &details = entry_.tx.details;
                if (details.size() < MaxPartText) {
                    if (!details.isEmpty())
                        details += QLatin1Char(' ');
                    details += QStringView(text).first(std::min(text.size(), MaxPartText - details.size()));
                }
            }
        } else if (ends(QLatin1StringView("TxDtls/CdtDbtInd")))
            entry_.tx.side = text;
        else if (transactionAmount() && entry_.tx.amount.isEmpty())
            entry_.tx.amount = text;
    }

    void statementValue(const QString &text)
    {
        const qsizetype n = names_.size();
        if (n >= 2 && names_[n - 2] == QLatin1String("Stmt") && names_[n - 1] == QLatin1String("Id"))
            statement_.reference = text;
        else if (ends(QLatin1StringView("Stmt/Acct/Id/IBAN")))
            statement_.iban = iban::normalize(text);
        else if (ends(QLatin1StringView("Stmt/Acct/Ccy")))
            statement_.currency = text;
        else if (ends(QLatin1StringView("Stmt/CreDtTm")) && !statement_.date.isValid())
            statement_.date = bankfiles::parseIsoDate(text);
    }

    // False with the error when the amount is in another currency than the statement.
    bool sameCurrency(const QString &amount, const QString &currency)
    {
        if (currency.isEmpty() || statement_.currency.isEmpty() || currency == statement_.currency)
            return true;
        read.error = QStringLiteral("Сумата %1 е във валута %2, а извлечението е във валута %3.")
                         .arg(amount, currency, statement_.currency);
        return false;
    }

    bool endBalance()
    {
        inBalance_ = false;
        QString past;
        const std::optional<Money> amount =
            bankfiles::amountOf(bankfiles::withoutZeroDecimals(balance_.amount), &past);
        if (!amount) {
            read.error = past.isEmpty() ? QStringLiteral("Невалидна сума на салдо: %1").arg(balance_.amount)
                                        : QStringLiteral("%1 не се приема. %2").arg(balanceName(balance_.type), past);
            return false;
        }
        if (!sameCurrency(balance_.amount, balance_.currency))
            return false;
        const Money signedAmount = balance_.credit ? *amount : -*amount;
        if (balance_.type == QLatin1String("OPBD") || balance_.type == QLatin1String("PRCD")) {
            statement_.opening = signedAmount;
            statement_.hasOpening = true;
        } else if (balance_.type == QLatin1String("CLBD")) {
            statement_.closing = signedAmount;
            statement_.hasClosing = true;
            if (balance_.date.isValid())
                statement_.date = balance_.date;
        }
        return true;
    }

    bool endEntry()
    {
        inEntry_ = false;
        QString past;
        const std::optional<Money> amount = bankfiles::amountOf(bankfiles::withoutZeroDecimals(entry_.amount), &past);
        if (entry_.amount.isEmpty() || !amount) {
            read.error = past.isEmpty() ? QStringLiteral("Невалидна сума на движение: %1").arg(entry_.amount)
                                        : QStringLiteral("Движението%1 не се приема. %2")
                                              .arg(entry_.entry.date.isValid()
                                                       ? QStringLiteral(" от ") + dateText(entry_.entry.date)
                                                       : QString(),
                                                   past);
            return false;
        }
        if (!sameCurrency(entry_.amount, entry_.currency))
            return false;
        // What came outside a transaction's details counts as one more transaction.
        entry_.debtor.endTransaction();
        entry_.creditor.endTransaction();
        StatementEntry e = entry_.entry;
        e.amount = *amount < Money{} ? -*amount : *amount;
        const Party &party = e.credit ? entry_.debtor : entry_.creditor;
        e.name = party.name;
        e.iban = iban::normalize(party.iban);
        e.severalParties = party.several();
        QStringList parts = entry_.remittance;
        if (!entry_.additional.isEmpty() && !parts.contains(entry_.additional))
            parts << entry_.additional;
        e.details = parts.join(QLatin1Char(' '));
        e.parts = partsOf(e.amount);
        chargesOf(e);
        statement_.entries.append(e);
        return true;
    }

    // The entry's charges: each record's amount, included in the entry's unless it says false (as the standard reads
    // a record that does not say); the total of them all when no record gives an amount. Charges included that are
    // not less than a debit's amount, or that cannot be read, are none.
    void chargesOf(StatementEntry &e) const
    {
        if (entry_.chargesLost)
            return;
        Money included;
        Money apart;
        bool any = false;
        const QString &currency = entry_.currency.isEmpty() ? statement_.currency : entry_.currency;
        const auto other = [&currency](const QString &c) {
            return !c.isEmpty() && !currency.isEmpty() && c != currency;
        };
        for (const Charge &c : entry_.charges) {
            if (c.amount.isEmpty())
                continue;
            if (other(c.currency))
                return;
            const std::optional<Money> amount = bankfiles::amountOf(bankfiles::withoutZeroDecimals(c.amount));
            if (!amount || amount->cents < 0)
                return;
            any = true;
            const bool excluded = c.included == QLatin1String("false") || c.included == QLatin1String("0");
            (excluded ? apart : included) += *amount;
        }
        if (!any && !entry_.totalCharges.isEmpty()) {
            if (other(entry_.totalCurrency))
                return;
            const std::optional<Money> total = bankfiles::amountOf(bankfiles::withoutZeroDecimals(entry_.totalCharges));
            if (!total || total->cents < 0)
                return;
            included = *total;
        }
        if (!e.credit && included >= e.amount)
            return;
        // Both within the bound of an amount, so that the gross of a credit stays within it too.
        if (!bankfiles::amountOf((e.amount + included).toPlainString()) || !bankfiles::amountOf(apart.toPlainString()))
            return;
        e.charges = included;
        e.chargesApart = apart;
    }

    QStringList names_;
    QString path_;
    QString text_;
    bool inStatement_ = false;
    bool inBalance_ = false;
    bool inEntry_ = false;
    qsizetype entries_ = 0; // of the whole file
    BankStatement statement_;
    Balance balance_;
    Entry entry_;
};

} // namespace

StatementRead readCamt053(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    CamtWalk walk;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return StatementRead{{}, xmlinput::dtdRefusal()};
        case QXmlStreamReader::StartElement:
            if (!walk.start(xml)) {
                walk.read.statements.clear();
                return walk.read;
            }
            break;
        case QXmlStreamReader::Characters:
            walk.characters(xml.text());
            break;
        case QXmlStreamReader::EndElement:
            if (!walk.end()) {
                walk.read.statements.clear();
                return walk.read;
            }
            break;
        default:
            break;
        }
    }
    StatementRead read;
    if (xml.hasError())
        read.error = QStringLiteral("Файлът не е валиден XML: %1 (ред %2)").arg(xmlinput::errorText(xml), QString::number(xml.lineNumber()));
    else if (walk.read.statements.isEmpty())
        read.error = QStringLiteral("Файлът не съдържа банково извлечение (camt.053).");
    else
        read.statements = walk.read.statements;
    return read;
}

} // namespace tuvel
