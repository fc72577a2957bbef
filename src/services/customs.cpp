/*
 * Turns an import customs declaration into an accounting document with its VAT entry.
 * ImportService::declare checks the right and the text lengths, lets checkDeclaration refuse bad
 * figures, accounts, duplicates or filed VAT periods, and takes the entry lines from
 * declarationLines. The document is first saved as a draft, then gets the declaration number and
 * the VAT entry, and is posted last if asked. These steps share one transact call, and a refusal
 * at any of them ends it with its own message.
 */
#include "customs.h"

#include "chart.h"
#include "core/access.h"
#include "core/doctypes.h"
#include "core/textbound.h"
#include "core/reversals.h"
#include "core/taxsets.h"
#include "services/documents.h"
#include "services/support.h"
#include "services/vat.h"

namespace tuvel {

namespace {

bool postable(const Database &db, const QString &code)
{
    return accountExists(db, code, AccountScope::Postable);
}

// The refusal of the declaration's figures and accounts, or empty.
QString checkDeclaration(const Database &db, const CustomsDeclaration &c, const QString &number)
{
    if (number.isEmpty())
        return QStringLiteral("Въведете номера на митническата декларация.");
    if (!c.date.isValid())
        return QStringLiteral("Въведете датата на митническата декларация.");
    // Duty alone or VAT alone is enough, but not neither: duty 0 with VAT 200.00 passes, while 0
    // and 0 is refused, as is any negative figure.
    if (c.duty.cents < 0 || c.vat.cents < 0 || c.base.cents < 0 || (c.duty.cents == 0 && c.vat.cents == 0))
        return QStringLiteral("Въведете митото или данъка, начислен от митницата.");
    if (c.vat.cents != 0 && c.base.cents == 0)
        return QStringLiteral("Въведете данъчната основа при вноса: митническата стойност с митата, таксите и "
                              "разходите до първото местоназначение (ЗДДС, чл. 55).");
    // The cost account is debited only by duty or by VAT without credit, so a declaration with
    // creditable VAT alone may leave it empty. It must still differ from the payable account, or a
    // line would debit and credit the same one.
    const bool costUsed = c.duty.cents != 0 || c.noCredit;
    if (!postable(db, c.payableAccount) || (costUsed && !postable(db, c.costAccount)) || c.costAccount == c.payableAccount)
        return QStringLiteral("Изберете сметка за митото (стоките или разход) и различна сметка за задължението към "
                              "митницата.");
    // The number is matched exactly against note_reason, where declare stores it. A draft blocks
    // its number, and so does a document not reversed; once the document is reversed the number
    // can be entered again, and storno documents themselves are skipped.
    const bool duplicate =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM documents d WHERE d.type_code = ? AND "
                                 "d.note_reason = ? AND (d.status = ? OR ")
                      + reversal::notReversed(QStringLiteral("d.id")) + QStringLiteral(") AND d.storno_of IS NULL)"),
                  {doctype::CustomsDeclaration, number, docstatus::Draft})
            .toLongLong()
        != 0;
    if (duplicate)
        return QStringLiteral("Митническа декларация № %1 вече е въведена.").arg(number);
    // The credit of a declaration dated in a filed month goes to the next open one within twelve months (ЗДДС,
    // чл. 72, ал. 1), as a supplier's invoice does.
    if (c.vat.cents != 0 && VatService{db, QString()}.reportingPeriod(c.date, true).isEmpty())
        return QStringLiteral("ДДС за %1 и за следващите дванадесет месеца е подаден в НАП.")
            .arg(c.date.toString(QStringLiteral("MM.yyyy")));
    return {};
}

QList<EntryLine> declarationLines(const CustomsDeclaration &c)
{
    QList<EntryLine> lines;
    const auto add = [&](const QString &debit, Money amount, const QString &note) {
        EntryLine l;
        l.debit = debit;
        l.credit = c.payableAccount;
        l.amount = amount;
        l.note = note;
        l.partnerId = c.partnerId;
        lines.append(l);
    };
    if (c.duty.cents != 0)
        add(c.costAccount, c.duty, QStringLiteral("Мито и такси при вноса"));
    // VAT without credit becomes part of the cost. With duty 100.00 and VAT 220.00, both lines
    // debit the cost account; with credit, the 220.00 goes to 4531 instead.
    if (c.vat.cents != 0 && c.noCredit)
        add(c.costAccount, c.vat, QStringLiteral("ДДС при вноса без право на данъчен кредит"));
    else if (c.vat.cents != 0)
        add(QStringLiteral("4531"), c.vat, QStringLiteral("ДДС при вноса"));
    return lines;
}

} // namespace

OpResult ImportService::declare(const CustomsDeclaration &c, bool post) const
{
    return transact(db, [&]() -> OpResult {
        const QString refusal = access::denied(db, user, rights::BuyEnter);
        if (!refusal.isEmpty())
            return fail(refusal);
        const QString tooLong = textBoundRefusal({
            {QStringLiteral("Номерът на декларацията"), c.number.trimmed(), textbound::Code},
            {QStringLiteral("Стоките"), c.goods.simplified(), textbound::Text},
        });
        if (!tooLong.isEmpty())
            return fail(tooLong);
        // Inner runs of spaces are collapsed too, so the same number typed with different spacing
        // still meets the duplicate check.
        const QString number = c.number.simplified();
        const QString error = checkDeclaration(db, c, number);
        if (!error.isEmpty())
            return fail(error);

        DocumentInput input;
        input.typeCode = doctype::CustomsDeclaration;
        input.date = c.date;
        input.partnerId = c.partnerId;
        input.partnerLabel = QStringLiteral("Митница");
        const QString goods = c.goods.simplified();
        input.basis = QStringLiteral("Внос по митническа декларация № %1%2")
                          .arg(number, goods.isEmpty() ? QString() : QStringLiteral(": ") + goods);

        DocumentService documents(db, user,
                                  PostingAccounts{QStringLiteral("411"), QStringLiteral("401"), QStringLiteral("4531"),
                                                  QStringLiteral("4532")});
        documents.guard = rights::entry::Buy;
        // Saved unposted, because the number and the VAT entry below need the document's id and
        // have to be in place before postMade runs.
        const OpResult saved = documents.saveLines(input, declarationLines(c), false);
        if (!saved.ok())
            return fail(saved.error);
        db.exec(QStringLiteral("UPDATE documents SET note_reason = ? WHERE id = ?"), {number, saved.id});
        if (c.vat.cents != 0) {
            const VatService vat{db, user};
            VatEntry entry;
            entry.dealCode = c.noCredit ? vatdeal::NoCredit : vatdeal::Credit;
            entry.base = c.base;
            entry.vat = c.vat;
            // The rate is a percentage in millionths: VAT 20 000 cents on a base of 100 000 cents
            // gives 20 000 000, that is 20%.
            entry.rate = Decimal{c.base.cents == 0 ? 0 : roundedDivide(c.vat.cents * 100000000, c.base.cents)};
            // This can be a later month than that of the declaration's date. An empty period was
            // already refused by checkDeclaration.
            entry.period = vat.reportingPeriod(c.date, true);
            entry.userChosen = true;
            entry.docCode = vatdoc::Customs;
            vat.setEntries(saved.id, {entry});
        }
        if (post) {
            const OpResult posted = documents.postMade(saved.id);
            if (!posted.ok())
                return fail(posted.error);
        }
        return OpResult{saved.id, QString()};
    });
}

} // namespace tuvel
