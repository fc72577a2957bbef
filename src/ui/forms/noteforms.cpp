// The credit or debit note with chosen lines to a posted sales invoice, and a supplier's note to a purchase invoice.

#include "ui/forms/formkinds.h"

#include "core/access.h"
#include "core/doctypes.h"
#include "core/documentrepository.h"
#include "services/assetlife.h"
#include "services/assets.h"
#include "services/documents.h"
#include "services/settlements.h"
#include "services/stock.h"
#include "services/stocklayers.h"

#include <algorithm>

namespace tuvel::forms {

namespace {

// The posting accounts of the note's document service.
PostingAccounts noteAccounts()
{
    return PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                           QStringLiteral("4532")};
}

bool isCredit(const QString &arg)
{
    return arg.startsWith(QLatin1String("credit:"));
}

// The invoice id after the first colon of the argument; 0 without one.
qint64 invoiceOf(const QString &arg)
{
    const qsizetype colon = arg.indexOf(QLatin1Char(':'));
    return colon < 0 ? 0 : wholeNumber(arg.mid(colon + 1));
}

// The unit price of the line less its discount, as the form offers it.
Decimal netPrice(const DocLine &line)
{
    constexpr qint64 Whole = 100'000'000; // 100 %
    return Decimal{mulDivRound(line.price.micros, Whole - line.discount.micros, Whole)};
}

// The line of the invoice numbered from 1 in its order, when it is of the item.
std::optional<DocLine> invoiceLine(const Env &env, qint64 invoiceId, int number, qint64 itemId)
{
    const std::optional<Document> invoice = invoiceId > 0 ? DocumentRepository(env.db).load(invoiceId) : std::nullopt;
    if (!invoice || number < 1 || number > invoice->docLines.size() || invoice->docLines.at(number - 1).itemId != itemId)
        return std::nullopt;
    return invoice->docLines.at(number - 1);
}

QVariantMap noteForm(const Env &env, const QString &arg)
{
    const bool credit = isCredit(arg);
    const qint64 id = invoiceOf(arg);
    const std::optional<Document> invoice = id > 0 ? DocumentRepository(env.db).load(id) : std::nullopt;
    if (!invoice)
        return {};
    // A note after a write-off is refused before its form opens, with the way to issue it.
    if (const QString written = credit ? SettlementService{env.db}.writtenOffProblem(id, Money{1}) : QString();
        !written.isEmpty())
        return {{QStringLiteral("refusal"), written}};
    // The note is in the invoice's currency: its price and what remains are stated in it.
    const bool inCurrency = invoice->extras.inCurrency();
    const QString currency = inCurrency ? invoice->extras.currency : QStringLiteral("EUR");
    const QString priced = inCurrency ? QLatin1Char(' ') + currency : QString();
    QVariantList goods{option(QString(), credit ? QStringLiteral("без стока: отстъпка или намаление на цената")
                                                : QStringLiteral("без стока: увеличение на цената"))};
    for (qsizetype i = 0; i < invoice->docLines.size(); ++i) {
        const DocLine &l = invoice->docLines.at(i);
        if (l.itemId > 0) {
            // The chosen line, "item:line", brings its description and its price after the discount into the
            // fields below; the line is named, as an item may be on the invoice twice.
            const QString discount = l.discount.micros == 0 ? QString()
                                                             : QStringLiteral(" (%1 − %2 %)")
                                                                   .arg(l.price.toString(), l.discount.toString());
            FormOption o = option(QStringLiteral("%1:%2").arg(l.itemId).arg(i + 1),
                                  QStringLiteral("ред %1 · %2 · %3 %4 по %5%6%7")
                                      .arg(QString::number(i + 1), l.description, l.quantity.toString(), l.unit,
                                           netPrice(l).toString(), priced, discount));
            o.insert(QStringLiteral("fills"), QVariantMap{{QStringLiteral("text"), l.description},
                                                          {QStringLiteral("price"), netPrice(l).toString()}});
            goods << o;
        }
    }
    const Money open = DocumentService(env.db, QString(), noteAccounts()).invoiceBalanceInItsCurrency(id);
    const QVariantList rates{option(QStringLiteral("20"), QStringLiteral("20 %")),
                             option(QStringLiteral("9"), QStringLiteral("9 %")),
                             option(QStringLiteral("0"), QStringLiteral("0 %"))};
    return describe(
        QStringLiteral("%1 към %2")
            .arg(credit ? QStringLiteral("Кредитно известие") : QStringLiteral("Дебитно известие"), invoice->reference()),
        QStringLiteral("от фактурата остават %1 %3 · известието взима пореден номер от серията на фактурите и се "
                       "осчетоводява веднага%2")
            .arg(open.toString(), credit ? QStringLiteral(" · върната стока се връща в склада") : QString(), currency),
        QStringLiteral("Издай"),
        {dateField(QStringLiteral("date"), QStringLiteral("Дата"), dateText(std::max(env.workingDate(), invoice->date))),
         field(QStringLiteral("rate"), QStringLiteral("Ставка на ДДС"),
               invoice->vatRate ? invoice->vatRate->toString() : QStringLiteral("20"), FieldType::Combo, rates,
               true),
         field(QStringLiteral("reason"), QStringLiteral("Основание за известието"), QString()),
         field(QStringLiteral("item"), credit ? QStringLiteral("Върната стока") : QStringLiteral("Стока"), QString(),
               FieldType::Combo, goods),
         field(QStringLiteral("text"), QStringLiteral("Описание на реда"), QString()),
         field(QStringLiteral("qty"), QStringLiteral("Количество"), QStringLiteral("1"), FieldType::Text, {},
               true),
         field(QStringLiteral("price"),
               inCurrency ? QStringLiteral("Единична цена без ДДС, %1").arg(currency)
                          : QStringLiteral("Единична цена без ДДС"),
               QString(), FieldType::Text, {}, true)});
}

QVariantMap noteSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    const bool credit = isCredit(arg);
    const qint64 id = invoiceOf(arg);
    DocLine line;
    const QStringList chosenLine = text(values, QStringLiteral("item")).split(QLatin1Char(':'));
    line.itemId = wholeNumber(chosenLine.value(0));
    const int lineNumber = line.itemId > 0 ? int(wholeNumber(chosenLine.value(1))) : 0;
    line.description = text(values, QStringLiteral("text"));
    const std::optional<Decimal> quantity = decimalValue(values, QStringLiteral("qty"));
    std::optional<Decimal> price = decimalOrZero(values, QStringLiteral("price"));
    // A chosen line of the invoice gives what is left empty: its description and its price. At its price, left
    // empty or as the form offered it, the note goes at the line's price less its discount, as the invoice priced
    // it; any other price typed is the note's own.
    if (line.itemId > 0) {
        const std::optional<DocLine> chosen = invoiceLine(env, id, lineNumber, line.itemId);
        if (!chosen)
            return error(QStringLiteral("Изберете ред от фактурата."));
        if (line.description.isEmpty())
            line.description = chosen->description;
        if (text(values, QStringLiteral("price")).isEmpty() || price == netPrice(*chosen)) {
            price = chosen->price;
            line.discount = chosen->discount;
        }
    }
    if (!quantity || !price)
        return error(QStringLiteral("Невалидно количество или цена."));
    line.quantity = *quantity;
    line.price = *price;
    line.vatRate = decimalValue(values, QStringLiteral("rate")).value_or(Decimal{20'000'000});
    DocumentService service(env.db, env.user, noteAccounts());
    const QDate day = dateValue(values, QStringLiteral("date"));
    const QString reason = text(values, QStringLiteral("reason"));
    const OpResult r =
        credit ? service.creditNoteLines(id, day, {line}, reason, {lineNumber})
               : service.debitNoteLines(id, day, {line}, reason, {lineNumber});
    // Its number, its date and the period it shows in: the journal shows the current period only.
    const std::optional<Document> note = r.ok() ? DocumentRepository(env.db).load(r.id) : std::nullopt;
    const QString message = QStringLiteral("%1 %2 е издадено%3.")
                                .arg(credit ? QStringLiteral("Кредитното известие") : QStringLiteral("Дебитното известие"),
                                     note ? note->number : QString(), datedIn(day, env.period));
    QVariantMap answer = done(env, r, message);
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

// Whether the document is a posted purchase invoice or protocol to which a supplier's note may come.
bool takesReceivedNote(const std::optional<Document> &doc)
{
    return doc && doc->posted && doc->stornoOf == 0
        && (doc->typeCode == doctype::PurchaseInvoice
            || (doc->typeCode == doctype::ReverseCharge && doc->extras.relatedDocId == 0));
}

// The note is entered with the post right of the invoice's or the protocol's module: a user without it is refused
// before the form opens, with that right.
QString receivedRight(const Env &env, const QString &arg)
{
    return DocumentService(env.db, env.user, noteAccounts()).rightFor(invoiceOf(arg), rights::DocumentOp::Post);
}

// No form for a document that is not there; the rest is left to the rights.
std::optional<bool> receivedAllowed(const Env &env, const QString &arg)
{
    if (receivedRight(env, arg).isEmpty())
        return false;
    return std::nullopt;
}

// The assets on the accounts the invoice debits that a note may belong to: those the purchase is known to have
// brought, else those in use and those written off since it (for which the note goes to the result of the disposal);
// none when there are none. It starts at the purchase's own, else at the only one, else at the one whose cost the
// invoice put on its account.
std::optional<FieldSpec> assetField(const Env &env, const Document &invoice, const QStringList &accounts)
{
    const QList<qint64> known = AssetLife{env.db, env.user}.assetsOfPurchase(invoice.id);
    QList<FixedAsset> candidates;
    bool brought = false;
    for (const FixedAsset &a : AssetService{env.db, env.user}.assets()) {
        if (!accounts.contains(a.accountCode))
            continue;
        if (known.contains(a.id) && !brought) {
            candidates.clear();
            brought = true;
        }
        if (brought ? known.contains(a.id) : !a.disposedOn.isValid() || a.disposedOn >= invoice.date)
            candidates << a;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    QVariantList options;
    QString chosen;
    for (const FixedAsset &a : std::as_const(candidates)) {
        options << option(QString::number(a.id),
                          QStringLiteral("%1 · %2 · %3%4")
                              .arg(a.accountCode, a.inventoryNo, a.name,
                                   a.disposedOn.isValid() ? QStringLiteral(" · отписан %1").arg(dateText(a.disposedOn))
                                                          : QString()));
        Money onAccount;
        for (const EntryLine &l : invoice.lines) {
            if (l.debit == a.accountCode)
                onAccount += l.amount;
        }
        if (chosen.isEmpty() && a.cost == onAccount)
            chosen = QString::number(a.id);
    }
    if (candidates.size() == 1 || brought)
        chosen = options.first().toMap().value(QStringLiteral("value")).toString();
    options << option(QString::number(AssetLife::NoAsset), QStringLiteral("Без промяна в регистъра"));
    return field(QStringLiteral("asset"), QStringLiteral("Актив, чиято стойност се променя"), chosen, FieldType::Combo,
                 options);
}

// A supplier's credit or debit note to a posted purchase invoice or protocol, by the change of its base.
QVariantMap receivedForm(const Env &env, const QString &arg)
{
    const bool credit = isCredit(arg);
    const qint64 id = invoiceOf(arg);
    const std::optional<Document> invoice = id > 0 ? DocumentRepository(env.db).load(id) : std::nullopt;
    if (!takesReceivedNote(invoice))
        return {};
    if (const QString written = credit ? SettlementService{env.db}.writtenOffProblem(id, Money{1}) : QString();
        !written.isEmpty())
        return {{QStringLiteral("refusal"), written}};
    const bool protocol = invoice->typeCode == doctype::ReverseCharge;
    QVariantList accounts;
    QStringList seen;
    const PostingAccounts posting = noteAccounts();
    for (const EntryLine &l : invoice->lines) {
        if (l.debit == posting.inputVat || seen.contains(l.debit))
            continue;
        seen << l.debit;
        accounts << option(l.debit, l.debit);
    }
    const Money open = DocumentService(env.db, QString(), noteAccounts()).invoiceBalance(id);
    const QVariantList rates{option(QStringLiteral("20"), QStringLiteral("20 %")),
                             option(QStringLiteral("9"), QStringLiteral("9 %")),
                             option(QStringLiteral("0"), QStringLiteral("0 %"))};
    const QString day = dateText(std::max(env.workingDate(), invoice->date));
    const QString currency = invoice->extras.inCurrency() ? invoice->extras.currency : QStringLiteral("EUR");
    QVariantList fields{
        half(QStringLiteral("number"), QStringLiteral("Номер на известието"), QString()),
        dateField(QStringLiteral("issued"), QStringLiteral("Дата на известието"), day),
        dateField(QStringLiteral("received"), QStringLiteral("Получено на"), day),
        half(QStringLiteral("rate"), QStringLiteral("Ставка на ДДС"),
             invoice->vatRate ? invoice->vatRate->toString() : QStringLiteral("20"), FieldType::Combo, rates),
        half(QStringLiteral("base"),
             QStringLiteral("%1 на основата, %2")
                 .arg(credit ? QStringLiteral("Намаление") : QStringLiteral("Увеличение"), currency),
             QString()),
        half(QStringLiteral("account"), QStringLiteral("Сметка"), seen.isEmpty() ? QString() : seen.first(),
             FieldType::Combo, accounts)};
    const std::optional<FieldSpec> asset = assetField(env, *invoice, seen);
    if (asset)
        fields << *asset;
    fields << field(QStringLiteral("reason"), QStringLiteral("Основание за известието"), QString());
    // The value of goods changes only for an invoice that brought goods on stock.
    const StockService stock{env.db, QString()};
    const bool goods = stock.receivedAgainst(id) || stock.unassigned(id) != 0 || spreadOntoGoods(env.db, id);
    return describe(
        QStringLiteral("Получено %1 към %2")
            .arg(credit ? QStringLiteral("кредитно известие") : QStringLiteral("дебитно известие"), invoice->reference()),
        QStringLiteral("%1%2%3")
            .arg(protocol ? QStringLiteral("от протокола остават %1 EUR · протокол за известието самоначислява ДДС в "
                                           "месеца на получаване")
                                .arg(open.toString())
                          : QStringLiteral("от фактурата остават %1 EUR · ДДС влиза в месеца на получаване")
                                .arg(open.toString()),
                 !goods     ? QString()
                 : protocol ? QStringLiteral(", а стойността на заприходените стоки се променя")
                            : QStringLiteral(", а стойността на заприходените по фактурата стоки се променя"),
                 asset ? QStringLiteral(" · стойността на избрания актив се променя от следващия месец, а за отписан "
                                        "известието отива в резултата от отписването")
                       : QString()),
        QStringLiteral("Въведи"), fields);
}

QVariantMap receivedSubmit(const Env &env, const QString &arg, const QVariantMap &values)
{
    ReceivedNote note;
    note.credit = isCredit(arg);
    note.number = text(values, QStringLiteral("number"));
    for (const auto &[key, subject] : {std::pair{"issued", "Датата на известието"}, std::pair{"received", "Датата на получаване"}}) {
        const QString refusal = dateRefusal(text(values, QLatin1String(key)), QString::fromUtf8(subject),
                                            QStringLiteral("Въведете датите във вида дд.мм.гггг."));
        if (!refusal.isEmpty())
            return error(refusal);
    }
    note.issued = dateValue(values, QStringLiteral("issued"));
    note.received = dateValue(values, QStringLiteral("received"));
    if (const QString refusal = amountRefusal(text(values, QStringLiteral("base")), QStringLiteral("Сумата"));
        !refusal.isEmpty())
        return error(refusal);
    const std::optional<Money> base = moneyOrZero(values, QStringLiteral("base"));
    const std::optional<Decimal> rate = decimalValue(values, QStringLiteral("rate"));
    if (!base || !rate)
        return error(QStringLiteral("Невалидна сума или ставка."));
    note.base = *base;
    note.rate = *rate;
    note.account = text(values, QStringLiteral("account"));
    note.reason = text(values, QStringLiteral("reason"));
    note.asset = wholeNumber(values, QStringLiteral("asset"));
    const OpResult r = DocumentService(env.db, env.user, noteAccounts()).receivedNote(invoiceOf(arg), note);
    const QString message = QStringLiteral("%1 № %2 е въведено%3.")
                                .arg(note.credit ? QStringLiteral("Кредитното известие") : QStringLiteral("Дебитното известие"),
                                     note.number.trimmed(), datedIn(note.received, env.period));
    QVariantMap answer = done(env, r, message);
    if (r.ok())
        answer[QStringLiteral("id")] = r.id;
    return answer;
}

} // namespace

DomainForms noteForms()
{
    return {"trade",
            {{QStringLiteral("note"), noteForm, noteSubmit, {rights::SalesView, rights::BuyView}, rights::SalesPost},
             {QStringLiteral("receivednote"), receivedForm, receivedSubmit, {rights::BuyView, rights::VatView}, {},
              receivedAllowed, receivedRight}}};
}

} // namespace tuvel::forms
