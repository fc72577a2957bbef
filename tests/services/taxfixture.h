#pragma once

// Books for the profit tax: the accounts of the tax and its payable, one-line orders and stored adjustments.

#include "postfixture.h"

#include "services/profittax.h"

namespace tuvel::test {

inline const QString Chief = QStringLiteral("Иван Петров");

struct TaxBooks : PostBooks {
    TaxBooks()
    {
        account(QStringLiteral("6"), QStringLiteral("group"));
        account(QStringLiteral("691"), QStringLiteral("expense"));
        account(QStringLiteral("6021"), QStringLiteral("expense"));
        account(QStringLiteral("117"), QStringLiteral("passive"));
        for (const char *code : {"4541", "4542", "4543", "4961"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        account(QStringLiteral("4999"), QStringLiteral("active_passive"), {}, {}, {}, false);
    }

    ProfitTaxService tax(const QString &user = Chief) const { return ProfitTaxService(d(), user); }

    // A dividend of 1 000,00 to the plain Bulgarian partner accrued on the date, the tax withheld at the rate in force
    // (117 / 4961, 4961 / 4543).
    OpResult dividend(const QDate &date, bool post) const
    {
        Withholding w;
        w.payDate = date;
        w.partnerId = bgPlain;
        w.kind = QStringLiteral("dividend");
        w.gross = Money{100000};
        return tax().withhold(w, QStringLiteral("117"), QStringLiteral("4961"), QStringLiteral("4543"), post);
    }

    // A posted memorial order of one line.
    qint64 order(const QDate &date, const QString &debit, const QString &credit, qint64 cents,
                 const QString &type = QStringLiteral("МО"))
    {
        DocumentInput in;
        in.typeCode = type;
        in.date = date;
        in.partnerLabel = QStringLiteral("Вътрешен документ");
        const OpResult r = service().saveLines(in, {posted(debit, credit, cents, QStringLiteral("ред"))}, true);
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }

    // A stored adjustment; a loss of the year before unless its year is given.
    void adjust(int year, bool increase, const QString &kind, qint64 cents, int lossYear = 0)
    {
        const OpResult r = tax().saveAdjustment(adjustment(year, increase, kind, cents, lossYear));
        if (!r.ok())
            qFatal("%s", qPrintable(r.error));
    }

    static TaxAdjustment adjustment(int year, bool increase, const QString &kind, qint64 cents, int lossYear = 0)
    {
        TaxAdjustment a;
        a.year = year;
        a.increase = increase;
        a.kind = kind;
        a.title = QStringLiteral("Ред ") + kind;
        a.amount = Money{cents};
        if (kind == QLatin1String("loss"))
            a.lossYear = lossYear != 0 ? lossYear : year - 1;
        return a;
    }

    int documents() const { return count(QStringLiteral("SELECT COUNT(*) FROM documents")); }
};

} // namespace tuvel::test
