/*
 * Writes a batch of euro payments as one XML credit-transfer document and explains, in text for
 * the user, why a BIC or a payee's country would not do. The writer makes a group header, then one
 * payment block with the debtor, then one transaction per payment, through small helpers that each
 * open and close their own elements. The schema fixes the order of sibling elements, so the order
 * of the calls is part of the format. The two checks are separate functions that the writer does
 * not call.
 */
#include "services/sepa.h"

#include "core/identifiers.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace tuvel {

namespace {

// White space stripped at both ends and each inner run made one space, then cut to `limit` characters.
QString simple(const QString &text, qsizetype limit)
{
    // The cut comes after the white space is collapsed, so padding does not use up the limit.
    return text.simplified().left(limit);
}

// Without a BIC the agent is still written, with "NOTPROVIDED" as its identification, since the
// element needs some content. A caller that wants no agent at all must skip the call, as is done
// for the creditor.
void writeAgent(QXmlStreamWriter &w, const QString &element, const QString &bic)
{
    w.writeStartElement(element);
    w.writeStartElement(QStringLiteral("FinInstnId"));
    if (!bic.isEmpty()) {
        w.writeTextElement(QStringLiteral("BIC"), bic);
    } else {
        w.writeStartElement(QStringLiteral("Othr"));
        w.writeTextElement(QStringLiteral("Id"), QStringLiteral("NOTPROVIDED"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
}

void writeAccount(QXmlStreamWriter &w, const QString &element, const QString &ibanText)
{
    w.writeStartElement(element);
    w.writeStartElement(QStringLiteral("Id"));
    // An IBAN may be kept with spaces for reading; the file needs the bare form.
    w.writeTextElement(QStringLiteral("IBAN"), iban::normalize(ibanText));
    w.writeEndElement();
    w.writeEndElement();
}

// The schema allows no empty name: a party without one is written without "Nm".
void writeName(QXmlStreamWriter &w, const QString &name)
{
    const QString text = simple(name, 70);
    if (!text.isEmpty())
        w.writeTextElement(QStringLiteral("Nm"), text);
}

void writeParty(QXmlStreamWriter &w, const QString &element, const QString &name)
{
    w.writeStartElement(element);
    writeName(w, name);
    w.writeEndElement();
}

// Elements follow the schema's sequence: ids, amount, ultimate debtor, creditor's agent, creditor,
// account, remittance. Moving one makes the document invalid even when its content is right.
void writePayment(QXmlStreamWriter &w, const SepaPayment &p)
{
    w.writeStartElement(QStringLiteral("CdtTrfTxInf"));
    w.writeStartElement(QStringLiteral("PmtId"));
    w.writeTextElement(QStringLiteral("EndToEndId"), simple(p.endToEndId, 35));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Amt"));
    w.writeStartElement(QStringLiteral("InstdAmt"));
    // The attribute has to be written before the characters, while the start tag is still open.
    w.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
    w.writeCharacters(p.amount.toPlainString());
    w.writeEndElement();
    w.writeEndElement();
    // The id alone decides: a name without an id writes nothing, and an id without a name writes
    // the element without "Nm".
    if (!p.ultimateDebtorId.isEmpty()) {
        w.writeStartElement(QStringLiteral("UltmtDbtr"));
        writeName(w, p.ultimateDebtorName);
        w.writeStartElement(QStringLiteral("Id"));
        w.writeStartElement(QStringLiteral("OrgId"));
        w.writeStartElement(QStringLiteral("Othr"));
        w.writeTextElement(QStringLiteral("Id"), simple(p.ultimateDebtorId, 35));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }
    if (!p.creditor.bic.isEmpty())
        writeAgent(w, QStringLiteral("CdtrAgt"), p.creditor.bic);
    writeParty(w, QStringLiteral("Cdtr"), p.creditor.name);
    writeAccount(w, QStringLiteral("CdtrAcct"), p.creditor.iban);
    // An empty "Ustrd" breaks the schema (at least one character): no text, no remittance element.
    const QString remittance = simple(p.remittance, 140);
    if (!remittance.isEmpty()) {
        w.writeStartElement(QStringLiteral("RmtInf"));
        w.writeTextElement(QStringLiteral("Ustrd"), remittance);
        w.writeEndElement();
    }
    w.writeEndElement();
}

} // namespace

QByteArray writeSepaCreditTransfer(const SepaBatch &batch)
{
    // Count and sum are taken once and written in both the header and the payment block. They
    // agree because the single block holds all the payments: 10.00 and 5.50 give 2 and 15.50 in
    // both places.
    Money sum;
    for (const SepaPayment &p : batch.payments)
        sum += p.amount;
    const QString count = QString::number(batch.payments.size());
    const QString control = sum.toPlainString();

    QByteArray out;
    // The writer appends to `out` through the pointer, so `out` must be declared before it and
    // outlive it.
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    // Called before any element is open, the declaration applies to the next one, "Document", and
    // the elements inside inherit it.
    w.writeDefaultNamespace(QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.001.001.03"));
    w.writeStartElement(QStringLiteral("Document"));
    w.writeStartElement(QStringLiteral("CstmrCdtTrfInitn"));

    w.writeStartElement(QStringLiteral("GrpHdr"));
    w.writeTextElement(QStringLiteral("MsgId"), simple(batch.messageId, 35));
    // Local wall-clock digits of `created` as they stand, with no zone offset.
    w.writeTextElement(QStringLiteral("CreDtTm"), batch.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    w.writeTextElement(QStringLiteral("NbOfTxs"), count);
    w.writeTextElement(QStringLiteral("CtrlSum"), control);
    writeParty(w, QStringLiteral("InitgPty"), batch.debtor.name);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("PmtInf"));
    w.writeTextElement(QStringLiteral("PmtInfId"), simple(batch.messageId + QStringLiteral("-1"), 35));
    w.writeTextElement(QStringLiteral("PmtMtd"), QStringLiteral("TRF"));
    // Each payment a movement of its own on the statement, its creditor named, not one sum for the batch.
    w.writeTextElement(QStringLiteral("BtchBookg"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("NbOfTxs"), count);
    w.writeTextElement(QStringLiteral("CtrlSum"), control);
    w.writeStartElement(QStringLiteral("PmtTpInf"));
    w.writeStartElement(QStringLiteral("SvcLvl"));
    w.writeTextElement(QStringLiteral("Cd"), QStringLiteral("SEPA"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("ReqdExctnDt"), batch.executionDate.toString(QStringLiteral("yyyy-MM-dd")));
    writeParty(w, QStringLiteral("Dbtr"), batch.debtor.name);
    writeAccount(w, QStringLiteral("DbtrAcct"), batch.debtor.iban);
    writeAgent(w, QStringLiteral("DbtrAgt"), batch.debtor.bic);
    // "SLEV" shares the charges by the rules of the service level, each side paying its own bank.
    w.writeTextElement(QStringLiteral("ChrgBr"), QStringLiteral("SLEV"));
    for (const SepaPayment &p : batch.payments)
        writePayment(w, p);
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString payingBicError(const QString &bic, const QString &accountName)
{
    // An empty BIC passes because the file then carries "NOTPROVIDED". The parameter does not hide
    // the namespace `bic`: a name before "::" is looked up among namespaces and types only.
    if (bic.isEmpty() || bic::isValid(bic))
        return {};
    return QStringLiteral("BIC „%1“ на сметка „%2“ е невалиден и банката ще отхвърли целия файл. Поправете го в "
                          "„Банка и каса › Сметки и каси“: 8 или 11 латински главни букви и цифри без интервали.")
        .arg(bic, accountName);
}

QString payeeAreaError(const QString &iban, const QString &payeeName)
{
    const QString normal = iban::normalize(iban);
    // A named local, because the string_view below points into its bytes and must not outlive
    // them. The country is the first two characters, so an IBAN starting with "BG" is found, while
    // an empty one matches no code and gets the refusal.
    const QByteArray country = normal.left(2).toLatin1();
    if (std::find(SepaCountries.begin(), SepaCountries.end(), std::string_view(country.constData(), country.size()))
        != SepaCountries.end())
        return {};
    return QStringLiteral("IBAN %1 на %2 е извън зоната SEPA: платете с международен превод.")
        .arg(iban::format(normal), payeeName);
}

} // namespace tuvel
