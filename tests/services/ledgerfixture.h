#pragma once

// A company with a small chart and posted documents written through the document repository,
// for the tests of open items, receivables and cash accounts.

#include "adminfixture.h"

#include "core/document.h"
#include "core/documentrepository.h"
#include "services/cashaccounts.h"
#include "services/settlements.h"

namespace tuvel::test {

struct LedgerBooks : AdminBooks {
    int nextNumber = 1;

    LedgerBooks()
    {
        smallChart();
        for (const char *code : {"401", "411", "4531", "4532", "422", "501", "502", "503", "504", "602", "629", "702"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"), QString::fromLatin1(code).left(1));
    }

    DocumentRepository repo() const { return DocumentRepository(*db); }

    // The company's default euro bank account „Основна сметка“ on 503, saved by `user`; its id, 0 when refused.
    qint64 defaultBank(const QString &user, const QString &iban, const QString &bic = {}) const
    {
        CashAccount a;
        a.kind = QStringLiteral("bank");
        a.name = QStringLiteral("Основна сметка");
        a.accountCode = QStringLiteral("503");
        a.iban = iban;
        a.bic = bic;
        a.isDefault = true;
        const OpResult r = CashAccountService{*db, user}.save(a);
        if (!r.ok())
            qWarning("%s", qPrintable(r.error));
        return r.id;
    }
    SettlementService settlements() const { return SettlementService{*db}; }

    // A document's entry lines as posted, in their order.
    struct PostedLine {
        QString debit, credit;
        qint64 cents;
        qint64 partner;
        QString note;
    };
    QList<PostedLine> postedLines(qint64 doc) const
    {
        QList<PostedLine> out;
        QSqlQuery q = db->exec(QStringLiteral("SELECT debit_code, credit_code, amount_cents, COALESCE(partner_id, 0), "
                                              "COALESCE(note, '') FROM entries WHERE document_id = ? ORDER BY line_no"),
                               {doc});
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                        q.value(4).toString()});
        return out;
    }
    // The document's lines as "debit credit amount note", each of `partner`: a line of another partner says so.
    QStringList bookedLines(qint64 doc, qint64 partner) const
    {
        QStringList booked;
        for (const PostedLine &line : postedLines(doc))
            booked << QStringLiteral("%1 %2 %3 %4%5")
                          .arg(line.debit, line.credit, Money{line.cents}.toString(), line.note,
                               line.partner == partner ? QString() : QStringLiteral(" (контрагент %1)").arg(line.partner));
        return booked;
    }
    // A CSV statement of 20.03.2026: signed cents, counterparty, its IBAN and the details of each movement.
    static QByteArray statementCsv(const QList<std::tuple<qint64, QString, QString, QString>> &rows)
    {
        QString text = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n");
        for (const auto &[cents, name, iban, details] : rows)
            text += QStringLiteral("20.03.2026;%1;%2;%3;%4\n").arg(Money{cents}.toPlainString(), name, iban, details);
        return text.toUtf8();
    }

    // The partner accounts 4111 and 4011 beside 411 and 401.
    void subAccounts()
    {
        account(QStringLiteral("4111"), QStringLiteral("active_passive"), QStringLiteral("41"));
        account(QStringLiteral("4011"), QStringLiteral("active_passive"), QStringLiteral("40"));
    }

    static EntryLine line(const QString &debit, const QString &credit, qint64 cents, qint64 partnerId = 0)
    {
        EntryLine l;
        l.debit = debit;
        l.credit = credit;
        l.amount = Money{cents};
        l.partnerId = partnerId;
        return l;
    }

    void post(qint64 id)
    {
        repo().markPosted(*repo().load(id), QString::number(nextNumber++).rightJustified(10, QLatin1Char('0')), std::nullopt,
                          QStringLiteral("test"));
    }

    // A memorial order (or a document of another type) with the given lines, posted unless asked otherwise.
    qint64 document(const QDate &date, const QList<EntryLine> &lines, qint64 partnerId = 0, bool posted = true,
                    const QString &type = QStringLiteral("МО"))
    {
        Document d;
        d.typeCode = type;
        d.date = date;
        d.partnerId = partnerId;
        d.lines = lines;
        const qint64 id = repo().insertDraft(d);
        if (posted)
            post(id);
        return id;
    }

    // An opening balance of the year, debit positive; partner 0 for none.
    void opening(const QString &account, int year, qint64 partnerId, qint64 cents) const
    {
        db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, partner_id, amount_cents) "
                                "VALUES (?, ?, ?, ?)"),
                 {account, year, partnerId > 0 ? QVariant(partnerId) : QVariant(QMetaType(QMetaType::LongLong)),
                  cents});
    }

    // An invoice-kind document with a VAT base: sell to 411/702, buy and vop to 602/401.
    qint64 invoice(const QString &type, DocKind kind, qint64 partnerId, const QDate &date, qint64 base, qint64 vat,
                   const QDate &due = {}, qint64 relatedDocId = 0, bool posted = true)
    {
        Document d;
        d.typeCode = type;
        d.kind = kind;
        d.date = date;
        d.dueDate = due;
        d.partnerId = partnerId;
        d.vatBase = Money{base};
        d.vatAmount = Money{vat};
        const qint64 total = kind == DocKind::Vop ? base : base + vat;
        d.lines = {kind == DocKind::Sell ? line(QStringLiteral("411"), QStringLiteral("702"), total)
                                         : line(QStringLiteral("602"), QStringLiteral("401"), total)};
        const qint64 id = repo().insertDraft(d);
        if (relatedDocId > 0) {
            DocExtras extras;
            extras.relatedDocId = relatedDocId;
            repo().saveExtras(id, extras);
        }
        if (posted)
            post(id);
        return id;
    }

    qint64 sale(qint64 partnerId, const QDate &date, qint64 base, qint64 vat, const QDate &due = {})
    {
        return invoice(QStringLiteral("ФА"), DocKind::Sell, partnerId, date, base, vat, due);
    }

    // A draft euro invoice made a currency invoice by its stored currency amounts (frozen once posted).
    void inCurrency(qint64 id, const QString &currency, qint64 fxBase, qint64 fxVat)
    {
        db->exec(QStringLiteral("UPDATE documents SET currency = ?, fx_rate_micros = 1800000, fx_base_cents = ?, "
                                "fx_vat_cents = ? WHERE id = ?"),
                 {currency, fxBase, fxVat, id});
    }

    // A bank document with the given lines and settlements, posted or left a draft.
    qint64 payment(const QDate &date, const QList<EntryLine> &lines, const QList<SettlementInput> &paid,
                   bool posted = true, const QString &type = QStringLiteral("БИ"))
    {
        Document d;
        d.typeCode = type;
        d.kind = DocKind::Bank;
        d.date = date;
        d.lines = lines;
        const qint64 id = repo().insertDraft(d);
        settlements().replaceForDraft(id, paid);
        if (posted)
            post(id);
        return id;
    }

    // One bank line paying one item in full or in part.
    qint64 pay(const QString &key, qint64 cents, bool posted = true, qint64 fxCents = 0)
    {
        SettlementInput in;
        in.key = key;
        in.amount = Money{cents};
        in.fxAmount = Money{fxCents};
        return payment(QDate(2026, 3, 20), {line(QStringLiteral("503"), QStringLiteral("411"), cents)}, {in}, posted);
    }

    // A posted storno document of the given document.
    qint64 storno(qint64 sourceId)
    {
        Document d;
        d.typeCode = QStringLiteral("СТ");
        d.kind = DocKind::Order;
        d.date = QDate(2026, 3, 25);
        d.stornoOf = sourceId;
        d.lines = {line(QStringLiteral("503"), QStringLiteral("411"), -1)};
        const qint64 id = repo().insertDraft(d);
        post(id);
        return id;
    }

    // ФА of 10.01.2026: 10 pieces of the item for 1 000,00 (1 170,00 USD) on 411/702. With `note` its whole credit
    // note КИ of 05.02 (-1 000,00, -10 pieces, -1 170,00 USD), then the storno of 20.02 of the last of them: by
    // reverse entry (sides swapped, amounts and pieces kept) or red (sides kept, all negated).
    void reversedSale(qint64 item, bool note, bool reverse)
    {
        const auto written = [&](const QString &type, const QDate &date, qint64 of, qint64 sign, bool swap) {
            EntryLine l = line(swap ? QStringLiteral("702") : QStringLiteral("411"),
                               swap ? QStringLiteral("411") : QStringLiteral("702"), sign * 100000);
            l.itemId = item;
            l.quantity = Decimal{sign * 10'000'000};
            l.unit = QStringLiteral("бр");
            l.currency = QStringLiteral("USD");
            l.fxAmount = Money{sign * 117000};
            Document d;
            d.typeCode = type;
            d.kind = DocKind::Sell;
            d.date = date;
            d.stornoOf = of;
            d.lines = {l};
            const qint64 id = repo().insertDraft(d);
            post(id);
            return id;
        };
        qint64 last = written(QStringLiteral("ФА"), QDate(2026, 1, 10), 0, 1, false);
        if (note)
            last = written(QStringLiteral("КИ"), QDate(2026, 2, 5), last, -1, false);
        const qint64 held = note ? -1 : 1;
        written(QStringLiteral("СТ"), QDate(2026, 2, 20), last, reverse ? held : -held, reverse);
    }

    qint64 openItem(qint64 partnerId, const QString &account, const QString &number, const QString &date,
                    const QVariant &due, qint64 cents, const QVariant &currency = {}, const QVariant &fx = {})
    {
        return db->exec(QStringLiteral("INSERT INTO open_items (partner_id, account_code, number, doc_date, due_date, "
                                       "amount_cents, currency, fx_amount_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {partnerId, account, number, date, due, cents, currency, fx})
            .lastInsertId()
            .toLongLong();
    }

    static QString docKey(qint64 id) { return QStringLiteral("doc:%1").arg(id); }
};

} // namespace tuvel::test
