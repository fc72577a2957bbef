// The runs that make a document and post it at once, while who entered a document may not post it: refused to
// their own user with the advice of a form, and nothing of them is written.

#include "postfixture.h"

#include "services/currencies.h"
#include "services/customs.h"
#include "services/deferrals.h"
#include "services/oss.h"
#include "services/partialcredit.h"
#include "services/settingvalues.h"
#include "services/support.h"
#include "services/vat.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

struct RunBooks : PostBooks {
    RunBooks()
    {
        for (const char *code : {"281", "504"})
            account(QString::fromLatin1(code), QStringLiteral("active_passive"));
        account(QStringLiteral("624"), QStringLiteral("expense"));
        account(QStringLiteral("724"), QStringLiteral("income"));
        account(QStringLiteral("4"), QStringLiteral("group"));
    }

    // What the run needs before it: an insurance of 1 200,00 over 2026 for the deferrals; USD 500,00 on 504
    // carried at 450,00 and a rate of 1,05 on 31.03.2026 for the revaluation; a rate of 19 % for Germany and its
    // account; a mixed purchase of 2026 (VAT 200,00, 130,00 claimed) at a coefficient of 0,65 for the annual
    // adjustment.
    void prepare(const QString &run)
    {
        if (run == QLatin1String("deferrals")) {
            Deferral x;
            x.name = QStringLiteral("Застраховка имущество");
            x.total = Money{120000};
            x.start = QDate(2026, 1, 1);
            x.end = QDate(2026, 12, 31);
            x.method = deferralmethod::Months;
            x.balanceAccount = QStringLiteral("281");
            x.resultAccount = QStringLiteral("602");
            if (!DeferralService{d(), Actor}.save(x).ok())
                qFatal("deferral");
        } else if (run == QLatin1String("revaluation")) {
            db->exec(QStringLiteral("INSERT INTO cash_accounts (kind, name, account_code, currency) VALUES "
                                    "('bank', 'Банка USD', '504', 'USD')"));
            const qint64 doc = oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"),
                                               QStringLiteral("2026-03-05"), QStringLiteral("504"),
                                               QStringLiteral("702"), false);
            db->exec(QStringLiteral("UPDATE entries SET amount_cents = 45000, currency = 'USD', fx_amount_cents = "
                                    "50000 WHERE document_id = ?"),
                     {doc});
            db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '1' WHERE id = ?"), {doc});
            if (!CurrencyService(d(), Actor).setRate(QStringLiteral("USD"), QDate(2026, 3, 31), Decimal{1050000}).ok())
                qFatal("rate");
        } else if (run == QLatin1String("oss")) {
            account(QStringLiteral("4537"), QStringLiteral("passive")); // else opened by the sale, and kept
            if (!OssService{d(), Actor}.saveRate(OssRate{QStringLiteral("DE"), Decimal{19000000}, {}}).ok())
                qFatal("rate");
        } else if (run == QLatin1String("partial credit")) {
            const qint64 doc = oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"),
                                               QStringLiteral("2026-02-15"), QStringLiteral("411"),
                                               QStringLiteral("702"), true);
            VatEntry e = vatEntry(QStringLiteral("ЧДК"), 100000, 20000, Rate20);
            e.period = QStringLiteral("2026-02");
            e.deductible = Money{13000};
            VatService{d(), {}}.setEntries(doc, {e});
            db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 650000)"));
        }
    }

    // The run, posting what it makes; its error.
    QString run(const QString &run) const
    {
        if (run == QLatin1String("deferrals"))
            return DeferralService{d(), Actor}.run(2026, 3, true).error;
        if (run == QLatin1String("revaluation"))
            return CurrencyService(d(), Actor).revalue(QDate(2026, 3, 31), true).error;
        if (run == QLatin1String("oss")) {
            OssSale sale;
            sale.date = QDate(2026, 2, 10);
            sale.partnerId = german;
            sale.country = QStringLiteral("DE");
            sale.kind = QStringLiteral("goods");
            sale.base = Money{10000};
            sale.rate = Decimal{19000000};
            sale.incomeAccount = QStringLiteral("702");
            return OssService{d(), Actor}.sell(sale, true).error;
        }
        if (run == QLatin1String("customs")) {
            CustomsDeclaration c;
            c.number = QStringLiteral("26BG001000");
            c.date = QDate(2026, 3, 12);
            c.goods = QStringLiteral("Машини за кафе");
            c.duty = Money{5000};
            c.base = Money{100000};
            c.vat = Money{20000};
            c.costAccount = QStringLiteral("304");
            c.payableAccount = QStringLiteral("401");
            return ImportService{d(), Actor}.declare(c, true).error;
        }
        // 200,00 × 0,71 = 142,00 against 130,00 claimed.
        return PartialCreditService{d(), Actor}.adjust(2026, Decimal{710000}, QStringLiteral("602"), true).error;
    }
};

} // namespace

class TestRunsFourEyes : public QObject {
    Q_OBJECT

private slots:
    void refusedWithTheFormsAdvice_data()
    {
        QTest::addColumn<QString>("run");
        for (const char *run : {"deferrals", "revaluation", "oss", "customs", "partial credit"})
            QTest::newRow(run) << QString::fromLatin1(run);
    }

    // Each run goes through with the rule off; with it on, its own user is refused as a form's posting is, with
    // the advice to save a draft, and the file stays as it was.
    void refusedWithTheFormsAdvice()
    {
        QFETCH(QString, run);
        {
            RunBooks b;
            b.prepare(run);
            QCOMPARE(b.run(run), QString());
        }
        RunBooks b;
        b.prepare(run);
        setSetting(b.d(), QStringLiteral("four_eyes"), QStringLiteral("1"));
        // The setting's record is written with the next write.
        transact(b.d(), [] { return OpResult{}; });
        const QString before = snapshotBesideRefusals(b.d());
        QCOMPARE(b.run(run),
                 QStringLiteral("Разделение на въвеждащ и одобряващ: документ, въведен от вас, се осчетоводява от друг "
                                "потребител. Запишете документа като чернова."));
        QCOMPARE(snapshotBesideRefusals(b.d()), before);
    }
};

QTEST_GUILESS_MAIN(TestRunsFourEyes)
#include "tst_runsfoureyes.moc"
