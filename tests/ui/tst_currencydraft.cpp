// Drafts in a currency opened in the document form: a payment of an invoice in a currency, made by „Плащане във
// валута“, saved again keeps its currency amounts; a copy of an invoice takes the rate of the date it is given, and
// so does a journal line in a currency.

#include "docformfixture.h"

#include "core/documentrepository.h"
#include "services/currencies.h"
#include "services/documents.h"
#include "services/settlements.h"
#include "ui/documentform.h"
#include "ui/linegridmodel.h"

#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

class TestCurrencyDraft : public QObject {
    Q_OBJECT

private slots:
    void savedAgainKeepsItsCurrency_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account"); // of the invoice's goods or services
        QTest::addColumn<qint64>("usd");      // cents paid
        QTest::addColumn<QString>("euro");
        // USD 1 000,00 + 20 % at 1,0800: 925,93 + 185,19 = 1 111,12 EUR. USD 400,00 of it at 1,0800 is 370,37 EUR,
        // and its share of the book value 1 111,12 × 400 / 1 200 = 370,37: no difference line.
        QTest::newRow("a sale's receipt") << "sell" << "702" << qint64(40000) << "370,37";
        QTest::newRow("a purchase's payment") << "buy" << "602" << qint64(40000) << "370,37";
        // USD 1,01 at 1,0800 is 0,94 EUR (0,935), its share 1 111,12 × 1,01 / 1 200 = 0,94; 0,94 × 1,08 = 1,02 USD
        // is not what was paid.
        QTest::newRow("an amount the rate does not give back") << "sell" << "702" << qint64(101) << "0,94";
    }

    void savedAgainKeepsItsCurrency()
    {
        QFETCH(QString, kind);
        QFETCH(QString, account);
        QFETCH(qint64, usd);
        QFETCH(QString, euro);
        DocCompany c;
        const qint64 partner = kind == QLatin1String("sell") ? c.customer : c.supplier;
        DocumentForm form;
        form.reset(kind);
        form.setDate(QStringLiteral("05.03.2026"));
        form.setPartnerId(int(partner));
        form.pickCurrency(QStringLiteral("USD"));
        form.setFxRate(QStringLiteral("1,08"));
        form.setBase(QStringLiteral("1000"));
        form.setAccount(account);
        if (kind == QLatin1String("buy"))
            form.setNumber(QStringLiteral("12"));
        const qint64 invoice = form.save(true);
        QVERIFY2(invoice > 0, qPrintable(form.error()));
        const QString key = QStringLiteral("doc:%1").arg(invoice);
        const SettlementService settlements{c.db()};
        QCOMPARE(settlements.item(key)->amount, Money{111112});

        const qint64 bank = CashAccountService{c.db(), c.app->userName()}.defaultOf(QStringLiteral("bank"))->id;
        const OpResult paid = CurrencyService(c.db(), c.app->userName())
                                  .pay(key, QDate(2026, 3, 20), bank, Money{usd}, Decimal{1080000}, false, std::nullopt);
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        const auto stored = [&] {
            const Document doc = DocumentRepository(c.db()).load(paid.id).value_or(Document{});
            QStringList out{doc.date.toString(Qt::ISODate)};
            for (const EntryLine &l : doc.lines)
                out << QStringLiteral("%1>%2 %3 EUR %4 %5").arg(l.debit, l.credit, l.amount.toString(),
                                                                l.fxAmount.toString(), l.currency);
            for (const SettlementInput &row : settlements.forDocument(paid.id))
                out << QStringLiteral("ред %1 %2 EUR %3").arg(row.lineNo).arg(row.amount.toString(),
                                                                             row.fxAmount.toString());
            return out;
        };
        const QString fx = Money{usd}.toString();
        const QString line = (kind == QLatin1String("sell") ? QStringLiteral("503>411 %1 EUR %2 USD")
                                                              : QStringLiteral("401>503 %1 EUR %2 USD"))
                                 .arg(euro, fx);
        const QString row = QStringLiteral("ред 1 %1 EUR %2").arg(euro, fx);
        QCOMPARE(stored(), (QStringList{"2026-03-20", line, row}));

        // Its date changed and saved again.
        QVERIFY(form.load(paid.id));
        form.setDate(QStringLiteral("21.03.2026"));
        const qint64 again = form.save(false);
        QCOMPARE(form.error(), QString());
        QCOMPARE(again, paid.id);
        QCOMPARE(stored(), (QStringList{"2026-03-21", line, row}));
        // Posted, it pays what it paid.
        QVERIFY(form.load(paid.id));
        QCOMPARE(form.save(true), paid.id);
        QCOMPARE(settlements.item(key)->fxPaid, Money{usd});
        QCOMPARE(settlements.item(key)->paid.toString(), euro);
    }

    // USD 400,00 received at 1,0800 (370,37 EUR), opened in the form and changed in the grid: the currency amount
    // is what the bank moved, so a new euro amount keeps it and gives the rate; a rate typed anew gives the
    // currency amount of the euro amount.
    void gridChangeOfACurrencyLine_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        // 400,00 / 372,00 = 1,075269
        QTest::newRow("the euro amount the bank booked") << "amount" << "372,00" << "372,00 EUR 400,00 USD 1,075269";
        // 370,37 × 1,10 = 407,407
        QTest::newRow("a rate typed anew") << "fxRate" << "1,10" << "370,37 EUR 407,41 USD 1,1";
    }

    void gridChangeOfACurrencyLine()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, line);
        DocCompany c;
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setDate(QStringLiteral("05.03.2026"));
        form.setPartnerId(int(c.customer));
        form.pickCurrency(QStringLiteral("USD"));
        form.setFxRate(QStringLiteral("1,08"));
        form.setBase(QStringLiteral("1000"));
        form.setAccount(QStringLiteral("702"));
        const qint64 invoice = form.save(true);
        QVERIFY2(invoice > 0, qPrintable(form.error()));
        const qint64 bank = CashAccountService{c.db(), c.app->userName()}.defaultOf(QStringLiteral("bank"))->id;
        const OpResult paid = CurrencyService(c.db(), c.app->userName())
                                  .pay(QStringLiteral("doc:%1").arg(invoice), QDate(2026, 3, 20), bank, Money{40000},
                                       Decimal{1080000}, false, std::nullopt);
        QVERIFY2(paid.ok(), qPrintable(paid.error));

        QVERIFY(form.load(paid.id));
        if (field == QLatin1String("amount")) {
            form.grid()->setValue(0, field, value);
        } else {
            form.grid()->setCurrent(0);
            form.grid()->setFeature(field, value);
        }
        QCOMPARE(form.save(false), paid.id);
        QCOMPARE(form.error(), QString());
        const Document doc = DocumentRepository(c.db()).load(paid.id).value_or(Document{});
        QCOMPARE(doc.lines.size(), 1);
        const EntryLine &l = doc.lines.first();
        QCOMPARE(QStringLiteral("%1 EUR %2 %3 %4").arg(l.amount.toString(), l.fxAmount.toString(), l.currency,
                                                      l.fxRate.toString()),
                 line);
    }

    // ФА of 10.01.2026 for 1 000,00 USD at 1,0300, copied to 01.04.2026 (1,0800 stored that day) and opened: the
    // copy's rate is the proposed one, so 15.04.2026 proposes 1,1000 and the draft is saved at 1 000,00 / 1,10 =
    // 909,09 + 181,82 EUR. A rate typed for a draft stays on another date, and so does the source's rate a copy
    // keeps where no rate is stored: 1 000,00 / 1,03 = 970,87 + 194,17 EUR.
    void rateOfACopyFollowsItsDate_data()
    {
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("rated"); // the rates of 10.01, 01.04 and 15.04.2026 stored
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("vat");
        QTest::newRow("a copy") << true << true << "" << "1,08" << "1,1000" << qint64(90909) << qint64(18182);
        // 1 000,00 / 1,05 = 952,38, its 20 % 190,48
        QTest::newRow("a rate typed by hand") << false << true << "1,05" << "1,05" << "1,05" << qint64(95238)
                                              << qint64(19048);
        QTest::newRow("a copy without a stored rate") << true << false << "1,03" << "1,03" << "1,03" << qint64(97087)
                                                      << qint64(19417);
    }

    void rateOfACopyFollowsItsDate()
    {
        QFETCH(bool, copied);
        QFETCH(bool, rated);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QString, moved);
        QFETCH(qint64, base);
        QFETCH(qint64, vat);
        DocCompany c;
        if (rated)
            c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros) VALUES "
                                       "('2026-01-10', 'USD', 1030000), ('2026-04-01', 'USD', 1080000), "
                                       "('2026-04-15', 'USD', 1100000)"));
        DocumentForm form;
        form.reset(QStringLiteral("sell"));
        form.setDate(copied ? QStringLiteral("10.01.2026") : QStringLiteral("01.04.2026"));
        form.setPartnerId(int(c.customer));
        form.pickCurrency(QStringLiteral("USD"));
        if (!typed.isEmpty())
            form.setFxRate(typed);
        form.setBase(QStringLiteral("1000"));
        form.setAccount(QStringLiteral("702"));
        qint64 draft = form.save(copied);
        QVERIFY2(draft > 0, qPrintable(form.error()));
        if (copied) {
            const OpResult copy =
                DocumentService(c.db(), c.app->userName(), PostingAccounts{}).clone(draft, QDate(2026, 4, 1));
            QVERIFY2(copy.ok(), qPrintable(copy.error));
            draft = copy.id;
        }
        QVERIFY(form.load(draft));
        QCOMPARE(form.fxRate(), opened);
        form.setDate(QStringLiteral("15.04.2026"));
        QCOMPARE(form.fxRate(), moved);
        QCOMPARE(form.save(false), draft);
        const Document doc = DocumentRepository(c.db()).load(draft).value_or(Document{});
        QCOMPARE(doc.extras.fxRate, Decimal::parse(moved).value_or(Decimal{}));
        QCOMPARE(doc.vatBase.value_or(Money{}), Money{base});
        QCOMPARE(doc.vatAmount.value_or(Money{}), Money{vat});
    }

    // A line in a currency takes the rate of the document's day (the latest stored on or before it), the lev its
    // fixed 1,95583, never the bank's rounded 1,9558: USD 1,0300 on 05.01.2026 and 1,0500 on 20.02.2026.
    void lineRateOfTheDocumentsDay_data()
    {
        QTest::addColumn<bool>("multi"); // the grid's line, else the one line's fields
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<qint64>("fx"); // the grid line's currency amount, in cents
        // 920,00 × 1,0300 = 947,60 USD; at the latest rate 1,0500 it would be 966,00.
        QTest::newRow("the day's rate, not the latest")
            << true << "920" << QStringList{"date 05.01.2026", "USD"} << "1,03" << qint64(94760);
        QTest::newRow("the date moved after the currency")
            << true << "920" << QStringList{"USD", "date 05.01.2026"} << "1,03" << qint64(94760);
        // 920,00 × 1,04 = 956,80
        QTest::newRow("a rate typed by hand stays")
            << true << "920" << QStringList{"date 05.01.2026", "USD", "rate 1,04", "date 20.02.2026"} << "1,04"
            << qint64(95680);
        // 5 112,92 × 1,95583 = 10 000,0023 → 10 000,00 лв.; at 1,9558 it would be 9 999,85.
        QTest::newRow("the lev at its fixed rate")
            << true << "5112,92" << QStringList{"date 05.01.2026", "BGN"} << "1,95583" << qint64(1000000);
        // No rate on or before the day: none is proposed and the currency amount waits for a typed one.
        QTest::newRow("no rate by the day") << true << "920" << QStringList{"date 02.01.2026", "USD"} << "" << qint64(0);
        QTest::newRow("moved before every rate")
            << true << "920" << QStringList{"date 05.01.2026", "USD", "date 02.01.2026"} << "" << qint64(0);
        QTest::newRow("one line's fields") << false << "920" << QStringList{"date 05.01.2026", "USD"} << "1,03" << qint64(0);
        QTest::newRow("one line's fields, the date moved")
            << false << "920" << QStringList{"USD", "date 05.01.2026"} << "1,03" << qint64(0);
        // A proposed rate stays proposed across „По редове“ and back.
        QTest::newRow("switched to several lines, then the date")
            << false << "920" << QStringList{"USD", "several", "date 05.01.2026"} << "1,03" << qint64(94760);
        QTest::newRow("back to one line, then the date")
            << false << "920" << QStringList{"USD", "several", "one", "date 05.01.2026"} << "1,03" << qint64(0);
        QTest::newRow("from several lines to one, then the date")
            << true << "920" << QStringList{"USD", "one", "date 05.01.2026"} << "1,03" << qint64(0);
        // A reopened draft: a rate as proposed for its day follows the date and the currency (GBP 0,8600:
        // 920,00 × 0,86 = 791,20); a typed one stays; opened and saved unchanged, it keeps its rate.
        QTest::newRow("a draft reopened and redated")
            << false << "920" << QStringList{"USD", "save", "date 05.01.2026"} << "1,03" << qint64(94760);
        QTest::newRow("a draft of several lines reopened and redated")
            << true << "920" << QStringList{"USD", "save", "date 05.01.2026"} << "1,03" << qint64(94760);
        QTest::newRow("a reopened draft's currency changed")
            << true << "920" << QStringList{"USD", "save", "GBP"} << "0,86" << qint64(79120);
        QTest::newRow("a reopened draft's typed rate stays")
            << true << "920" << QStringList{"USD", "rate 1,04", "save", "date 05.01.2026"} << "1,04" << qint64(95680);
        QTest::newRow("a draft opened and saved unchanged")
            << false << "920" << QStringList{"date 05.01.2026", "USD", "save", "save"} << "1,03" << qint64(94760);
    }

    void lineRateOfTheDocumentsDay()
    {
        QFETCH(bool, multi);
        QFETCH(QString, amount);
        QFETCH(QStringList, steps);
        QFETCH(QString, rate);
        QFETCH(qint64, fx);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO exchange_rates (rate_date, currency, rate_micros, source) VALUES "
                                   "('2026-01-05', 'USD', 1030000, 'ЕЦБ'), ('2026-02-20', 'USD', 1050000, 'ЕЦБ'), "
                                   "('2025-12-31', 'BGN', 1955800, 'ЕЦБ'), ('2026-01-05', 'GBP', 860000, 'ЕЦБ')"));
        DocCompany::account(c.db(), QStringLiteral("5042"), QStringLiteral("active"),
                            QStringLiteral("Разплащателна сметка във валута"));
        c.db().exec(QStringLiteral("INSERT INTO account_features (account_code, feature) VALUES ('5042', 'currency')"));
        DocumentForm form;
        form.reset(QStringLiteral("order"));
        form.setDate(QStringLiteral("31.03.2026"));
        if (multi) {
            form.setMulti(true);
            form.grid()->setValue(0, QStringLiteral("debit"), QStringLiteral("5042"));
            form.grid()->setValue(0, QStringLiteral("credit"), QStringLiteral("411"));
            form.grid()->setValue(0, QStringLiteral("amount"), amount);
        } else {
            form.setDebit(QStringLiteral("5042"));
            form.setCredit(QStringLiteral("411"));
            form.setAmount(amount);
        }
        QString currency;
        qint64 draft = 0;
        for (const QString &step : steps) {
            const QString value = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("date "))) {
                form.setDate(value);
            } else if (step == QLatin1String("several") || step == QLatin1String("one")) {
                form.setMulti(step == QLatin1String("several"));
            } else if (step == QLatin1String("save")) {
                draft = form.save(false);
                QVERIFY2(draft > 0, qPrintable(form.error()));
                QVERIFY(form.load(draft));
            } else if (step.startsWith(QLatin1String("rate "))) {
                form.multi() ? form.grid()->setFeature(QStringLiteral("fxRate"), value)
                             : form.setAnalytic(QStringLiteral("fxRate"), value);
            } else {
                currency = step;
                form.multi() ? form.grid()->setFeature(QStringLiteral("currency"), step)
                             : form.setAnalytic(QStringLiteral("currency"), step);
            }
        }
        const EntryLine line = form.multi() ? form.grid()->lines().value(0) : form.input().line;
        QCOMPARE(line.currency, currency);
        QCOMPARE(line.fxRate, Decimal::parse(rate).value_or(Decimal{}));
        if (form.multi())
            QCOMPARE(line.fxAmount.cents, fx);
        if (draft > 0) {
            // The draft saved again keeps what the form shows.
            QCOMPARE(form.save(false), draft);
            const EntryLine stored = DocumentRepository(c.db()).load(draft).value_or(Document{}).lines.value(0);
            QCOMPARE(stored.currency, currency);
            QCOMPARE(stored.fxRate, Decimal::parse(rate).value_or(Decimal{}));
            QCOMPARE(stored.fxAmount.cents, fx);
        }
    }
};

QTEST_MAIN(TestCurrencyDraft)
#include "tst_currencydraft.moc"
