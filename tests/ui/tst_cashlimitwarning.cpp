// The document form's warning of a cash payment at the legal limit: the limit in force on the document's date, as
// its posting reads it.

#include "docformfixture.h"

#include "ui/documentform.h"

#include <QtTest>

using namespace tuvel;
using namespace tuvel::test;

class TestCashLimitWarning : public QObject {
    Q_OBJECT

private slots:
    // The limit in force on the document's date: 5 112,92 EUR, and 3 000,00 EUR from 01.07.2026 on.
    void cashLimitWarning_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("limit"); // empty: no warning
        QTest::newRow("at the limit") << "15.03.2026" << "5112,92" << "5\u00a0112,92";
        QTest::newRow("a cent less") << "15.03.2026" << "5112,91" << "";
        QTest::newRow("not an amount") << "15.03.2026" << "много" << "";
        QTest::newRow("before a later lower limit") << "30.06.2026" << "4000,00" << "";
        QTest::newRow("on the lower limit's day") << "01.07.2026" << "4000,00" << "3\u00a0000,00";
    }

    void cashLimitWarning()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, limit);
        DocCompany c;
        c.db().exec(QStringLiteral("INSERT INTO legal_params (key, valid_from, value) VALUES "
                                   "('cash.payment_limit', '2026-07-01', '3000.00')"));
        DocumentForm form;
        form.reset(QStringLiteral("cash"));
        form.setDate(date);
        form.setAmount(amount);
        QCOMPARE(form.warning().isEmpty(), limit.isEmpty());
        if (!limit.isEmpty())
            QCOMPARE(form.warning(),
                     QStringLiteral("Плащането в брой е над ограничението от %1 EUR. Проверете дали е допустимо.")
                         .arg(limit));
    }
};

QTEST_MAIN(TestCashLimitWarning)
#include "tst_cashlimitwarning.moc"
