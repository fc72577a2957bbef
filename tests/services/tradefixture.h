#pragma once

// A company that buys and sells goods step by step through the document service, from a supplier and to a customer
// registered for VAT; and the script of such steps with what the hand gives after each.

#include "core/doctypes.h"
#include "stockfixture.h"

#include "services/documents.h"

#include <functional>

namespace tuvel::test::stock {

struct Trade : Stock {
    qint64 supplier = 0;
    qint64 customer = 0;
    QHash<QString, qint64> docs; // by the label the steps give them

    Trade()
    {
        supplier = partner(QStringLiteral("Доставчик"));
        customer = partner(QStringLiteral("Клиент"));
        db->exec(QStringLiteral("UPDATE partners SET vat_number = 'BG' || (175074752 + id) WHERE id IN (?, ?)"),
                 {supplier, customer});
    }

    DocumentService documents() const { return DocumentService(d(), User, PostingAccounts{}); }
    static qint64 cents(const QString &text) { return Money::parse(text)->cents; }
    // The supplier's number of the next purchase.
    QString nextNumber() const { return QStringLiteral("Д-%1").arg(docs.size() + 1); }

    // An invoice of one amount on the account, 20 % on top.
    OpResult single(const QString &type, qint64 partnerId, const QString &account, const QString &amount,
                    const QDate &date) const
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerId = partnerId;
        in.number = type == doctype::PurchaseInvoice ? nextNumber() : QString();
        in.posting.account = account;
        in.posting.base = Money{cents(amount)};
        return documents().save(in, true);
    }
    // An invoice of a goods line: bought from the supplier at the price, or sold to the customer at it; `more`, the
    // quantities and prices of further lines of the item.
    OpResult goodsInvoice(const QString &type, qint64 itemId, const QString &quantity, const QString &price,
                          const QDate &date, const QStringList &more = {}) const
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        const bool buy = type == doctype::PurchaseInvoice;
        in.partnerId = buy ? supplier : customer;
        in.number = buy ? nextNumber() : QString();
        DocLine line;
        line.itemId = itemId;
        line.quantity = Decimal{*StockService::parseQty(quantity) * 1000};
        line.price = Decimal{cents(price) * 10'000};
        in.lines = {line};
        for (qsizetype i = 0; i + 1 < more.size(); i += 2) {
            line.quantity = Decimal{*StockService::parseQty(more.at(i)) * 1000};
            line.price = Decimal{cents(more.at(i + 1)) * 10'000};
            in.lines << line;
        }
        return documents().save(in, true);
    }
    // The supplier's note to the labelled invoice, to the asset given (0: the only one, AssetLife::NoAsset: none).
    OpResult receivedNote(bool credit, const QString &invoice, const QString &amount, qint64 asset,
                          const QDate &date) const
    {
        ReceivedNote note;
        note.credit = credit;
        note.number = QStringLiteral("И-%1").arg(docs.size() + 1);
        note.issued = note.received = date;
        note.base = Money{cents(amount)};
        note.reason = QStringLiteral("цена");
        note.asset = asset;
        return documents().receivedNote(docs.value(invoice), note);
    }
    // The storno of a document; its refusal asked before the date must be the storno's own.
    OpResult stornoAsked(qint64 id, const QDate &date) const
    {
        const QString before = documents().stornoRefusal(id);
        const OpResult r = documents().storno(id, date);
        if (before != r.error) {
            qWarning("before the date: %s", qPrintable(before));
            return OpResult{0, QStringLiteral("the refusal before the date differs")};
        }
        return r;
    }
};

// Runs the steps, a day apart from the day after `Day` unless `dayOf` tells the day of one. Each is "operation =
// figures" or "operation ! what the refusal says", the figures those of `figure` for the keys of `watch`, in order;
// a refused step changes nothing, and a step with neither only has to be taken.
template <typename Books>
void checkSteps(Books &books, const QString &watch, const QString &steps,
                const std::function<QDate(const QStringList &, const QDate &)> &dayOf = {})
{
    const QStringList keys = watch.split(QLatin1Char(' '));
    QDate date = Day;
    for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const bool refused = step.contains(QLatin1Char('!'));
        const QStringList parts = step.split(refused ? QLatin1Char('!') : QLatin1Char('='));
        const QStringList words = parts.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        date = date.addDays(1);
        const QString before = snapshot(books.d());
        const OpResult r = books.run(words, dayOf ? dayOf(words, date) : date);
        if (refused) {
            QVERIFY2(!r.ok(), qPrintable(step));
            QVERIFY2(r.error.contains(parts.last().trimmed()), qPrintable(step + QStringLiteral(" → ") + r.error));
            QCOMPARE(snapshot(books.d()), before);
            continue;
        }
        QVERIFY2(r.ok(), qPrintable(step + QStringLiteral(" → ") + r.error));
        if (parts.size() < 2)
            continue;
        QStringList figures;
        for (const QString &key : keys)
            figures << QString::number(books.figure(key));
        QCOMPARE(figures.join(QLatin1Char(' ')) + QStringLiteral(" after ") + parts.first().trimmed(),
                 parts.last().trimmed() + QStringLiteral(" after ") + parts.first().trimmed());
    }
}

} // namespace tuvel::test::stock
