#pragma once

// A company with a euro bank account, a supplier with an IBAN and one without, for the tests of payment orders,
// budget payments and the SEPA file.

#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/receivables.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace tuvel::test {

struct PaymentBooks : LedgerBooks {
    inline static const QString Actor = QStringLiteral("Иван Петров");
    inline static const QString OwnIban = QStringLiteral("BG80BNBG96611020345678");
    inline static const QString BetaIban = QStringLiteral("BG18RZBB91550123456789");
    qint64 beta = 0;  // a supplier with an IBAN
    qint64 gama = 0;  // a supplier without one
    qint64 bankId = 0;

    PaymentBooks()
    {
        db->exec(QStringLiteral("INSERT INTO company (id, name, eik) VALUES (1, 'Вързър ООД', '131234567')"));
        beta = partner(QStringLiteral("Бета АД"));
        gama = partner(QStringLiteral("Гама ЕООД"));
        db->exec(QStringLiteral("UPDATE partners SET iban = 'bg18 rzbb 9155 0123 4567 89' WHERE id = ?"), {beta});
        bankId = defaultBank(Actor, OwnIban, QStringLiteral("BNBGBGSD"));
    }

    BankService bank() const { return BankService{d(), Actor}; }
    CashAccountService cash() const { return CashAccountService{d(), Actor}; }
    ReceivablesService receivables(const QString &user = Actor) const { return ReceivablesService{d(), user}; }

    // A posted purchase invoice of the gross amount (no VAT) from the partner.
    qint64 bill(qint64 partnerId, qint64 cents)
    {
        return invoice(QStringLiteral("ФП"), DocKind::Buy, partnerId, QDate(2026, 3, 2), cents, 0);
    }
    // A bank payment of part of a payable, posted or left a draft as an imported statement leaves it.
    void payBill(qint64 doc, qint64 cents, bool posted = true)
    {
        SettlementInput in;
        in.key = docKey(doc);
        in.amount = Money{cents};
        payment(QDate(2026, 3, 10), {line(QStringLiteral("401"), QStringLiteral("503"), cents)}, {in}, posted);
    }
};

// The texts of every element whose path ends with `suffix` ("PmtInf/CtrlSum"), in document order.
inline QStringList xmlTexts(const QByteArray &xml, const QString &suffix)
{
    QStringList path, found;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            if (path.join(QLatin1Char('/')).endsWith(suffix)) {
                found << r.readElementText(QXmlStreamReader::IncludeChildElements);
                path.removeLast();
            }
        } else if (r.isEndElement()) {
            path.removeLast();
        }
    }
    return found;
}

} // namespace tuvel::test
