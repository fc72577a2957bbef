#include "ledgerfixture.h"

#include "services/bank.h"
#include "services/cashaccounts.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");

// The settlements of one movement of `amount` from `payer` (or to it, `out`) on `date`: each item's number (of
// figures alone without its zeros), the amount and "+" for an excess; "кредит" for the partner's credit.
QStringList settledBy(LedgerBooks &b, const QString &amount, const QString &payer, const QString &details, bool out,
                      const QString &date = QStringLiteral("10.03.2026"))
{
    const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n%5;%1%2;%3;;%4\n")
                                .arg(out ? QStringLiteral("-") : QString(), amount, payer, details, date)
                                .toUtf8();
    const OpResult r = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("a.csv"), 0);
    if (!r.error.isEmpty())
        return {r.error};
    QStringList got;
    for (const SettlementInput &row : b.settlements().forDocument(r.id)) {
        const OpenItem item = *b.settlements().item(row.key);
        bool figures = false;
        const qint64 number = item.number.toLongLong(&figures);
        got << QStringLiteral("%1 %2%3")
                   .arg(item.paymentCredit() ? QStringLiteral("кредит")
                        : figures            ? QString::number(number)
                                             : item.number,
                        row.amount.toString(), row.excess ? QStringLiteral(" +") : QString());
    }
    return got;
}

// Алфа owes 101 of 600,00, 102 of 400,00, 300 of 50,00, 24 of 100,00, 2049 of 600,00, 2050 of 400,00 and 1187 and
// 1188 of 800,00; Бета owes 103 and 2026 of 100,00 (or, paying out, is owed them).
void alfaAndBeta(LedgerBooks &b, bool out)
{
    PostingRuleService::insertDefaults(*b.db);
    const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
    const qint64 beta = b.partner(QStringLiteral("Бета АД"));
    QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
    const QString account = out ? QStringLiteral("401") : QStringLiteral("411");
    b.openItem(alfa, account, QStringLiteral("0000000101"), QStringLiteral("2026-02-01"), {}, 60000);
    b.openItem(alfa, account, QStringLiteral("0000000102"), QStringLiteral("2026-02-02"), {}, 40000);
    b.openItem(alfa, account, QStringLiteral("300"), QStringLiteral("2026-02-03"), {}, 5000);
    b.openItem(beta, account, QStringLiteral("0000000103"), QStringLiteral("2026-02-04"), {}, 10000);
    b.openItem(alfa, account, QStringLiteral("0000000024"), QStringLiteral("2026-02-05"), {}, 10000);
    b.openItem(beta, account, QStringLiteral("0000002026"), QStringLiteral("2026-02-06"), {}, 10000);
    b.openItem(alfa, account, QStringLiteral("0000002049"), QStringLiteral("2026-02-07"), {}, 60000);
    b.openItem(alfa, account, QStringLiteral("0000002050"), QStringLiteral("2026-02-08"), {}, 40000);
    b.openItem(alfa, account, QStringLiteral("1187"), QStringLiteral("2026-02-09"), {}, 80000);
    b.openItem(alfa, account, QStringLiteral("1188"), QStringLiteral("2026-02-10"), {}, 80000);
}

} // namespace

class TestBankLists : public QObject {
    Q_OBJECT

private slots:
    // Of Алфа's and Бета's items (alfaAndBeta), 900,00 come on 10.03.2026 from Алфа or from "ALFA LTD", a payer of
    // no known IBAN or name, or go out: the invoices the details name are paid in the order named, each up to its
    // rest, the excess on the last.
    void listsAfterPluralMark_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<bool>("out");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QString stranger = QStringLiteral("ALFA LTD");
        const QStringList both{"101 600,00", "102 300,00"};
        QTest::newRow("и") << QStringLiteral("ф-ри 101 и 102") << both << alfa << false;
        QTest::newRow("slash") << QStringLiteral("ф-ри 101/102") << both << alfa << false;
        QTest::newRow("spaces") << QStringLiteral("ф-ри 101 102") << both << alfa << false;
        QTest::newRow("фактури, slash with spaces") << QStringLiteral("Фактури № 101 / 102") << both << alfa << false;
        QTest::newRow("amount after a comma") << QStringLiteral("ф-ри 101/102, 900,00 лв.") << both << alfa << false;
        QTest::newRow("three, one of another partner")
            << QStringLiteral("ф-ри 300 101 103 102") << QStringList{"300 50,00", "101 600,00", "102 250,00"} << alfa
            << false;
        QTest::newRow("a date after them") << QStringLiteral("ф-ри 101 102 от 05.03.2026") << both << alfa << false;
        // A number's own tail in a list, "от" and its date, an amount in brackets or a day after a slash, is skipped:
        // the list goes on at the next separator. A year after a slash, of the movement's or of the three before it,
        // is the number's, not an invoice (Бета's 2026); a date after "от" may leave out its year.
        const QStringList tails{QStringLiteral("Плащане по ф-ри 101 от 24.02.2026 и 102 от 25.02.2026"),
                                QStringLiteral("ф-ри 101 (600,00) и 102 (300,00 лв.)"),
                                QStringLiteral("ф-ри 101 от 24.02.2026 г., 102 от 25.02.2026 г."),
                                QStringLiteral("ф-ри 101/24.11 и 102/25.11"),
                                QStringLiteral("ф-ри 101/2026, 102/2026"),
                                QStringLiteral("ф-ри 101/2026 102/2026"),
                                QStringLiteral("ф-ри 101 от 24.02.2026 (600,00), 102/2026"),
                                QStringLiteral("ф-ри 101/2026 и 102/2026"),
                                QStringLiteral("ф-ри 101 от 24.02. и 102 от 25.02."),
                                QStringLiteral("ф-ри 101 от 24.02 г. и 102 от 25.02 г."),
                                QStringLiteral("ф-ри 101 от 24.02. г., 102 от 25.02.г."),
                                QStringLiteral("ф-ри 101/2026г. и 102/2026г."),
                                QStringLiteral("ф-ри 101/2026Г, 102/2026г"),
                                QStringLiteral("ф-ри 101/2026 г. и 102/2026 г.")};
        for (const QString &text : tails) {
            QTest::newRow(qPrintable(text)) << text << both << alfa << false;
            QTest::newRow(qPrintable(QStringLiteral("unknown, ") + text)) << text << both << stranger << false;
            QTest::newRow(qPrintable(QStringLiteral("unknown, out, ") + text)) << text << both << stranger << true;
        }
        // Four figures after a slash after the movement's year are an invoice of their own.
        const QStringList past{"2049 600,00", "2050 300,00"};
        QTest::newRow("ф-ри 2049/2050") << QStringLiteral("по ф-ри 2049/2050") << past << alfa << false;
        QTest::newRow("unknown, ф-ри 2049/2050") << QStringLiteral("по ф-ри 2049/2050") << past << stranger << false;
        QTest::newRow("unknown, out, ф-ри 2049/2050") << QStringLiteral("по ф-ри 2049/2050") << past << stranger
                                                      << true;
        // An amount out of brackets still ends the list, as "от" without a date does.
        QTest::newRow("amount after от and its date")
            << QStringLiteral("ф-ри 101 от 24.02.2026 500,00 и 102") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("amount after от and a day without its year")
            << QStringLiteral("ф-ри 101 от 24.02. 500,00 и 102") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("amount after a list") << QStringLiteral("ф-ри 101 102, 900,00 и 24") << both << alfa << false;
        // A dash before an amount or a date ends a list apart by spaces after the number before it; a range in it
        // is named as one.
        QTest::newRow("dash, amount") << QStringLiteral("ф-ри 101 102 - 900,00 лв.") << both << alfa << false;
        QTest::newRow("en dash, amount of thousands")
            << QStringLiteral("ф-ри 300 101 102 \u2013 1 500,00") << QStringList{"300 50,00", "101 600,00", "102 250,00"}
            << alfa << false;
        QTest::newRow("dash, a month") << QStringLiteral("ф-ри 101 102 - 01.2026") << both << alfa << false;
        QTest::newRow("one, dash, a month")
            << QStringLiteral("ф-ри 101 - 01.2026") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("a date with dashes after a list")
            << QStringLiteral("ф-ри 101 102 24-02-2026") << both << alfa << false;
        QTest::newRow("unknown, a date with dashes after a list")
            << QStringLiteral("ф-ри 101 102 24-02-2026") << both << stranger << false;
        QTest::newRow("a range after spaces")
            << QStringLiteral("ф-ри 300 101-102") << QStringList{"300 50,00", "101 600,00", "102 250,00"} << alfa
            << false;
        // Another document's number ends the list.
        QTest::newRow("a contract after a date")
            << QStringLiteral("ф-ри 101 от 24.02.2026 и дог.№24") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("a contract") << QStringLiteral("ф-ри 101 и дог.24") << QStringList{"101 900,00 +"} << alfa
                                    << false;
        QTest::newRow("a contract, №") << QStringLiteral("ф-ри 101 по договор №24") << QStringList{"101 900,00 +"}
                                       << alfa << false;
        QTest::newRow("a protocol") << QStringLiteral("ф-ри 101 и пр.№24") << QStringList{"101 900,00 +"} << alfa
                                    << false;
        QTest::newRow("a registration before the invoice")
            << QStringLiteral("Застраховка рег.№ СА24ВВ ф-ра 101") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("a client's number") << QStringLiteral("ф-ри 101, кл.№24") << QStringList{"101 900,00 +"} << alfa
                                           << false;
        QTest::newRow("an account") << QStringLiteral("ф-ри 101 и сч.24") << QStringList{"101 900,00 +"} << alfa
                                    << false;
        // The "г." of a date is no other document's word; "И" joins as "и" does.
        QTest::newRow("№ after a date's г.") << QStringLiteral("ФАКТУРА №101 ОТ 24.02.2026 Г. №102 ОТ 25.02.2026 Г.")
                                             << both << alfa << false;
        QTest::newRow("capital И") << QStringLiteral("Ф-РА 101 И 102") << both << alfa << false;
        QTest::newRow("a comma, INV.") << QStringLiteral("ф-ри 101, INV.102") << both << alfa << false;
        // An invoice's number in a list may follow a short form of "фактура" or a number's mark.
        for (const char *written :
             {"факт.№102", "фак.102", "ф.№102", "Ф.102", "фа.102", "No.102", "Nr.102", "ФАКТ. №102", "INV.102", "FAKT.102",
              "F.102", "FA.102", "деб.изв.№102", "Д.И.№102"}) {
            const QString text = QStringLiteral("Плащане по ф-ри 101 и ") + QString::fromUtf8(written);
            QTest::newRow(qPrintable(text)) << text << both << alfa << false;
            QTest::newRow(qPrintable(QStringLiteral("unknown, ") + text)) << text << both << stranger << false;
        }
        // "№" after a short form of "фактура" marks the invoice: the other numbers then name none.
        QTest::newRow("unknown, ФАКТ.№ and a client's number")
            << QStringLiteral("ПЛАЩАНЕ ПО ФАКТ.№101 КЛИЕНТСКИ НОМЕР 103") << QStringList{"101 900,00 +"} << stranger
            << false;
        QTest::newRow("ф.№ alone") << QStringLiteral("по ф.№102, клиентски номер 24") << QStringList{"102 900,00 +"}
                                   << alfa << false;
        // A range with another partner's invoice in it names its ends, as written.
        QTest::newRow("range") << QStringLiteral("ф-ри 101-103") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("от without a date")
            << QStringLiteral("ф-ри 101 от днес и 102") << QStringList{"101 900,00 +"} << alfa << false;
        QTest::newRow("singular, от and a date")
            << QStringLiteral("ф-ра 101 от 24.02.2026 и ф-ра 102 от 25.02.2026") << both << alfa << false;
        // A date's parts are no numbers, nor a singular mark's list apart by a slash.
        QTest::newRow("date") << QStringLiteral("ф-ри 10.03.2026 и 102") << QStringList{"102 900,00 +"} << alfa
                              << false;
        QTest::newRow("singular, slash") << QStringLiteral("ф-ра 101/102") << QStringList{"101 900,00 +"} << alfa
                                         << false;
        QTest::newRow("a day without its year") << QStringLiteral("ф-ри 101/24.11") << QStringList{"101 900,00 +"}
                                                << alfa << false;
        // Two of the partner's numbers in the text without a mark: both are named, each paid up to its rest.
        QTest::newRow("two numbers without a mark")
            << QStringLiteral("плащане 0000000101 0000000102") << both << alfa << false;
        // An amount of thousands apart by a space stays an amount: it names nothing.
        QTest::newRow("singular, amount") << QStringLiteral("ф-ра 45 300 лв.") << QStringList{"кредит 900,00 +"}
                                          << alfa << false;
        QTest::newRow("plural, amount") << QStringLiteral("ф-ри 101 300 лв.") << QStringList{"кредит 900,00 +"}
                                        << alfa << false;
        // An unknown payer's list after a plural mark holds when its numbers name items of one partner alone.
        for (const bool out : {false, true}) {
            const char *side = out ? ", out" : "";
            QTest::addRow("unknown, slash%s", side) << QStringLiteral("по фактури 0000000101/0000000102") << both
                                                    << stranger << out;
            QTest::addRow("unknown, spaces%s", side) << QStringLiteral("по фактури 0000000101 0000000102") << both
                                                     << stranger << out;
            QTest::addRow("unknown, №%s", side) << QStringLiteral("фактури №101/№102") << both << stranger << out;
            QTest::addRow("unknown, ф-ри slash%s", side) << QStringLiteral("плащане по ф-ри 0000000101/0000000102")
                                                         << both << stranger << out;
            QTest::addRow("unknown, three%s", side) << QStringLiteral("ф-ри 0000000300 0000000101 0000000102")
                                                    << QStringList{"300 50,00", "101 600,00", "102 250,00"}
                                                    << stranger << out;
            // Another partner's invoice in the list leaves the movement to the user.
            QTest::addRow("unknown, slash, two partners%s", side) << QStringLiteral("ф-ри 101/103") << QStringList()
                                                                  << stranger << out;
            QTest::addRow("unknown, spaces, two partners%s", side)
                << QStringLiteral("ф-ри 0000000101 0000000103") << QStringList() << stranger << out;
            // A number that names no open item leaves the list unread: the first number is paid, as a singular's.
            QTest::addRow("unknown, spaces, one unknown%s", side)
                << QStringLiteral("ф-ри 0000000101 0000000999") << QStringList{"101 900,00 +"} << stranger << out;
            QTest::addRow("unknown, a day after a slash%s", side) << QStringLiteral("ф-ри 101/24.11")
                                                                  << QStringList{"101 900,00 +"} << stranger << out;
            QTest::addRow("unknown, singular, slash%s", side) << QStringLiteral("ф-ра 101/102")
                                                              << QStringList{"101 900,00 +"} << stranger << out;
        }
    }
    void listsAfterPluralMark()
    {
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        QFETCH(QString, payer);
        QFETCH(bool, out);
        LedgerBooks b;
        alfaAndBeta(b, out);
        QCOMPARE(settledBy(b, QStringLiteral("900.00"), payer, details, out), rows);
    }

    // The amounts in brackets after the numbers are what each invoice is paid, when each number has one in euro,
    // none is above its invoice's rest and together they are the movement's amount; else the invoices are paid in
    // turn as above. Of Алфа's and Бета's items (alfaAndBeta).
    void statedAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<bool>("out");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QString stranger = QStringLiteral("ALFA LTD");
        const QString stated = QStringLiteral("ф-ри 101 (500,00) и 102 (400,00)");
        const QStringList asStated{"101 500,00", "102 400,00"};
        QTest::newRow("as stated") << "900.00" << stated << asStated << alfa << false;
        QTest::newRow("unknown, as stated") << "900.00" << stated << asStated << stranger << false;
        QTest::newRow("unknown, out, as stated") << "900.00" << stated << asStated << stranger << true;
        QTest::newRow("less than the rests") << "400.00" << QStringLiteral("ф-ри 101 (100,00) и 102 (300,00)")
                                             << QStringList{"101 100,00", "102 300,00"} << alfa << false;
        QTest::newRow("in euro, with dates and years")
            << "900.00" << QStringLiteral("ф-ри 0000000101 от 24.02.2026 (500,00 EUR), 102/2026 (€400,00)") << asStated
            << alfa << false;
        // Else in turn: 101 600,00, 102 300,00.
        const QStringList inTurn{"101 600,00", "102 300,00"};
        QTest::newRow("less than the amount") << "900.00" << QStringLiteral("ф-ри 101 (500,00) и 102 (300,00)")
                                              << inTurn << alfa << false;
        QTest::newRow("above a rest") << "900.00" << QStringLiteral("ф-ри 101 (700,00) и 102 (200,00)") << inTurn
                                      << alfa << false;
        QTest::newRow("one without") << "900.00" << QStringLiteral("ф-ри 101 (500,00) и 102") << inTurn << alfa
                                     << false;
        QTest::newRow("in leva") << "900.00" << QStringLiteral("ф-ри 101 (500,00 лв.) и 102 (400,00 лв.)") << inTurn
                                 << alfa << false;
        QTest::newRow("another invoice without") << "900.00" << QStringLiteral("ф-ри 101 (500,00) и 102 (400,00), ф-ра 24")
                                                 << inTurn << alfa << false;
        // Another document's number after the list is no invoice's.
        QTest::newRow("a contract after") << "900.00" << QStringLiteral("ф-ри 101 (500,00) и 102 (400,00) по дог. №5")
                                          << asStated << alfa << false;
        QTest::newRow("a contract after, glued") << "900.00"
                                                 << QStringLiteral("ф-ри 101 (500,00) и 102 (400,00) и дог.№5")
                                                 << asStated << alfa << false;
        QTest::newRow("a short form of фактура") << "900.00"
                                                 << QStringLiteral("ф-ри 101 (500,00) и факт.№102 (400,00)")
                                                 << asStated << alfa << false;
        QTest::newRow("no spaces") << "900.00" << QStringLiteral("ф-ри 101(500,00),102(400,00)") << asStated << alfa
                                   << false;
        // A number with its year, joined by a dash, is paid what is stated after it.
        for (const char *text :
             {"ф-ри 1187-2026 (500,00), 1188-2026 (400,00)", "ф-ри 1187-26 (500,00), 1188-26 (400,00)",
              "ф-ри 2026-1187 (500,00), 2026-1188 (400,00)"})
            QTest::newRow(text) << "900.00" << QString::fromUtf8(text) << QStringList{"1187 500,00", "1188 400,00"}
                                << alfa << false;
    }
    void statedAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        QFETCH(QString, payer);
        QFETCH(bool, out);
        LedgerBooks b;
        alfaAndBeta(b, out);
        QCOMPARE(settledBy(b, amount, payer, details, out), rows);
    }

    // Алфа owes 101, 102 and 103 of 500,00 each, Бета 104 of 500,00; 1 500,00 come on 10.03.2026. A range names each
    // number in it when all of them are invoices of the payer; else it names its ends, the excess on the last paid.
    void ranges_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("payer");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QString stranger = QStringLiteral("ALFA LTD");
        const QStringList each{"101 500,00", "102 500,00", "103 500,00"};
        QTest::newRow("hyphen") << QStringLiteral("ф-ри 101-103") << each << alfa;
        QTest::newRow("zeros") << QStringLiteral("по фактури 0000000101-0000000103") << each << alfa;
        QTest::newRow("spaces, a date after") << QStringLiteral("ф-ри 101 - 103 от 24.02.2026") << each << alfa;
        QTest::newRow("spaces, a month after") << QStringLiteral("ф-ри 101 - 103 за март") << each << alfa;
        QTest::newRow("spaces, more words after") << QStringLiteral("Плащане ф-ри 101 - 103 наем офис") << each
                                                  << alfa;
        QTest::newRow("unknown, en dash") << QStringLiteral("ф-ри 101\u2013103") << each << stranger;
        QTest::newRow("in a list") << QStringLiteral("ф-ри 101 и 102-103") << each << alfa;
        // Else its ends are named, as written.
        QTest::newRow("another partner's in it") << QStringLiteral("ф-ри 102-104")
                                                 << QStringList{QStringLiteral("102 1\u00A0500,00 +")} << alfa;
        QTest::newRow("no invoice in it") << QStringLiteral("ф-ри 101 - 105")
                                          << QStringList{QStringLiteral("101 1\u00A0500,00 +")} << alfa;
    }
    void ranges()
    {
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        QFETCH(QString, payer);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        const qint64 beta = b.partner(QStringLiteral("Бета АД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        for (const int number : {101, 102, 103})
            b.openItem(alfa, QStringLiteral("411"), QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0')),
                       QStringLiteral("2026-02-01"), {}, 50000);
        b.openItem(beta, QStringLiteral("411"), QStringLiteral("0000000104"), QStringLiteral("2026-02-01"), {}, 50000);
        QCOMPARE(settledBy(b, QStringLiteral("1500.00"), payer, details, false), rows);
    }

    // A payment lands only on the invoices its text names, no further than the text supports. Алфа owes 1, 2, 3, 5, 12,
    // 13, 14, 45, 101 … 105, 107, 123, 125, 245 … 247, 456, 1001, 1002, 1123 … 1125, 1187, 1234, 2023 … 2026, 2028 and
    // 2026-0042 of 300,00 each; 900,00 come from Алфа (or from "ALFA LTD", known by no name nor IBAN) on 10.03.2026
    // unless said, each invoice named paid up to 300,00 in turn, the excess on the last; the partner's credit when none
    // is named.
    void namesWhatTheTextSupports_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QStringList>("rows");
        const QString day = QStringLiteral("10.03.2026");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QStringList only101{"101 900,00 +"};
        const QStringList credit{"кредит 900,00 +"};
        // A "№" after a whole word of another document marks none; an invoice's word or a joining one marks it.
        QTest::newRow("договор №") << QStringLiteral("ф-ра 101 по договор №5") << day << "900.00" << alfa << only101;
        QTest::newRow("поръчка №") << QStringLiteral("ф-ра 101, поръчка №12") << day << "900.00" << alfa << only101;
        QTest::newRow("заявка №") << QStringLiteral("ф-ра 101 и заявка №3") << day << "900.00" << alfa << only101;
        QTest::newRow("поръчката №") << QStringLiteral("ф-ра 101 по поръчката №12") << day << "900.00" << alfa
                                     << only101;
        QTest::newRow("разписка №") << QStringLiteral("ф-ра 101, разписка №3") << day << "900.00" << alfa << only101;
        QTest::newRow("a long word before №")
            << QStringLiteral("ф-ри 101 и 102, споразумение №5") << day << "900.00" << alfa
            << QStringList{"101 300,00", "102 600,00 +"};
        QTest::newRow("a word glued to № in a list")
            << QStringLiteral("ф-ри 101, заявката№12") << day << "900.00" << alfa << only101;
        QTest::newRow("фактурата №") << QStringLiteral("по фактурата №12 и ф-ра 101") << day << "900.00" << alfa
                                     << QStringList{"12 300,00", "101 600,00 +"};
        QTest::newRow("INVOICE №") << QStringLiteral("INVOICE №12 и ф-ра 101") << day << "900.00" << alfa
                                   << QStringList{"12 300,00", "101 600,00 +"};
        QTest::newRow("по №") << QStringLiteral("ф-ра 101 и по №12") << day << "900.00" << alfa
                              << QStringList{"101 300,00", "12 600,00 +"};
        // Any other word before a "№", of an invoice a payer writes in its own way, marks it: the other numbers of
        // the text ("м.03.2026", "Дог. 45", "клиентски № 456", "сч. 45") are then none of its invoices.
        const QStringList only123{"123 900,00 +"};
        for (const char *text : {"по ф/ра №123 за м.03.2026", "за м.03.2026 по ф/ра №123", "Дог. 45, ДФ №123",
                                 "F-RA №123 DOG 45", "ф/ра №123 клиентски № 456", "по ф-ра номер №123 сч. 45",
                                 "по фра №123, абонатен №45", "Наем гараж №2 ф-ра 123", "ф-ра 123 по решение №12"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << only123;
        // Two figures joined by a dash that make no short range name neither end; a short range names each of its
        // numbers; a year and a number name the number of that year, and the item numbered so as written.
        QTest::newRow("descending") << QStringLiteral("ф-ри 103-101") << day << "900.00" << alfa << credit;
        QTest::newRow("descending, spaces") << QStringLiteral("ф-ри 103 - 101") << day << "900.00" << alfa << credit;
        QTest::newRow("long") << QStringLiteral("ф-ри 101-125") << day << "900.00" << alfa << credit;
        QTest::newRow("long, unknown payer") << QStringLiteral("ф-ри 101-125") << day << "900.00"
                                             << QStringLiteral("ALFA LTD") << QStringList();
        QTest::newRow("long, spaces, then a number")
            << QStringLiteral("ф-ри 101 - 125 и 104") << day << "900.00" << alfa << QStringList{"104 900,00 +"};
        QTest::newRow("short") << QStringLiteral("ф-ри 101-103") << day << "900.00" << alfa
                               << QStringList{"101 300,00", "102 300,00", "103 300,00"};
        QTest::newRow("a year and a number") << QStringLiteral("ф-ра 2026-1187") << day << "900.00" << alfa
                                             << QStringList{"1187 900,00 +"};
        QTest::newRow("a number with its year before")
            << QStringLiteral("ф-ра 2026-0042") << day << "900.00" << alfa << QStringList{"2026-0042 900,00 +"};
        QTest::newRow("a number with its year before, spaces")
            << QStringLiteral("ф-ра 2026 - 0042") << day << "900.00" << alfa << QStringList{"2026-0042 900,00 +"};
        QTest::newRow("a short range before a word of its months")
            << QStringLiteral("ф-ри 101 - 103 месечни такси") << day << "900.00" << alfa
            << QStringList{"101 300,00", "102 300,00", "103 300,00"};
        QTest::newRow("a far year before a number") << QStringLiteral("ф-ра 2040-1187") << day << "900.00" << alfa
                                                    << credit;
        QTest::newRow("a number and its year") << QStringLiteral("ф-ра 1187-2026") << day << "900.00" << alfa
                                               << QStringList{"1187 900,00 +"};
        QTest::newRow("a number and its year of two figures")
            << QStringLiteral("ф-ра 1187-26") << day << "900.00" << alfa << QStringList{"1187 900,00 +"};
        // Apart by spaces, a figure after a dash followed by a word or "%", or a year, or one after a year, is no
        // second number of a pair: a share, a count or an instalment of the invoice before it.
        QTest::newRow("a share") << QStringLiteral("ф-ра 1234 - 50% аванс") << day << "900.00" << alfa
                                 << QStringList{"1234 900,00 +"};
        QTest::newRow("an instalment") << QStringLiteral("ф-ра 1234 - 1 вноска") << day << "900.00" << alfa
                                       << QStringList{"1234 900,00 +"};
        QTest::newRow("a count") << QStringLiteral("Плащане ф-ра 101 - 2 бр.") << day << "900.00" << alfa << only101;
        QTest::newRow("a year after a spaced dash") << QStringLiteral("ф-ра 101 - 2026") << day << "900.00" << alfa
                                                    << only101;
        QTest::newRow("a count in a list") << QStringLiteral("ф-ри 101, 102 - 2 бр.") << day << "900.00" << alfa
                                           << QStringList{"101 300,00", "102 600,00 +"};
        QTest::newRow("a year's figures, an instalment")
            << QStringLiteral("ф-ра 2025 - 2 вноска") << day << "900.00" << alfa << QStringList{"2025 900,00 +"};
        QTest::newRow("a year's figures, a spaced dash")
            << QStringLiteral("ф-ра 2026 - 3") << day << "900.00" << alfa << QStringList{"2026 900,00 +"};
        QTest::newRow("a short range, a count") << QStringLiteral("ф-ра 3 - 5 вноски") << day << "900.00" << alfa
                                                << QStringList{"3 900,00 +"};
        QTest::newRow("a short range, a price") << QStringLiteral("ф-ра 3 - 5 лв.") << day << "900.00" << alfa
                                                << QStringList{"3 900,00 +"};
        // A short range apart by spaces goes on with a list glued by commas, and a month or a share after it dates
        // or describes the range: each of its numbers is paid.
        const QStringList fourOf105{"101 300,00", "102 300,00", "103 300,00", "105 300,00"};
        for (const char *text : {"ф-ри 101 - 103,105", "ф-ри 101 \u2013 103,105", "ф-ри 101 - 103,105,107"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "1200.00" << alfa << fourOf105;
        // Not a comma of a share's or an amount's decimals: the figures after the dash are no list's.
        QTest::newRow("a share with decimals") << QStringLiteral("ф-ра 1234 - 2,5% отстъпка") << day << "900.00"
                                               << alfa << QStringList{"1234 900,00 +"};
        for (const char *text : {"ф-ра 101 - 1,5% неустойка", "ф-ри 101 - 103,5%", "ф-ра 101 - 1,200.00 лв"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << only101;
        QTest::newRow("an amount with decimals") << QStringLiteral("ф-ра 12 - 14,5 лв.") << day << "900.00" << alfa
                                                 << QStringList{"12 900,00 +"};
        const QStringList months{"245 300,00", "246 300,00", "247 300,00"};
        QTest::newRow("a range, a month") << QStringLiteral("Ф-РИ 245 - 247 МЕСЕЦ ЯНУАРИ") << day << "900.00" << alfa
                                          << months;
        QTest::newRow("a range, мес.") << QStringLiteral("ф-ри 245 - 247 мес.01") << day << "900.00" << alfa << months;
        QTest::newRow("a range, months") << QStringLiteral("наем ф-ри 12 - 14 месеца 01-03") << day << "900.00" << alfa
                                         << QStringList{"12 300,00", "13 300,00", "14 300,00"};
        QTest::newRow("a range, част") << QStringLiteral("ф-ри 101 - 103 част от задължение") << day << "900.00"
                                       << alfa << QStringList{"101 300,00", "102 300,00", "103 300,00"};
        // After one invoice's mark they count: the invoice before the dash is paid.
        QTest::newRow("one invoice, months") << QStringLiteral("ф-ра 2 - 3 месеца наем") << day << "900.00" << alfa
                                             << QStringList{"2 900,00 +"};
        QTest::newRow("one invoice, months after") << QStringLiteral("абонамент ф-ра 5 - 12 месеца") << day
                                                   << "900.00" << alfa << QStringList{"5 900,00 +"};
        QTest::newRow("one invoice, a part") << QStringLiteral("ф-ра 1 - 2 част") << day << "900.00" << alfa
                                             << QStringList{"1 900,00 +"};
        // A "№" a few words after an invoice's mark is that invoice's.
        const QStringList twoInvoices{"1001 300,00", "1002 300,00"};
        QTest::newRow("№ after ф-ра and words") << QStringLiteral("ф-ра 1001 за наем, ф-ра за ел.енергия №1002") << day
                                                << "600.00" << alfa << twoInvoices;
        QTest::newRow("№ after Ф-РА and words, capitals")
            << QStringLiteral("Ф-РА 1001 НАЕМ И Ф-РА ЗА ТОК №1002") << day << "600.00" << alfa << twoInvoices;
        // Not once the mark has its number: the "№" is then of what the invoice is for.
        for (const char *text : {"Наем ф-ра 101 за апартамент №5", "ф-ра 101 за офис №3", "ф-ра 101 за гараж №2",
                                 "ФАКТУРА 101 ЗА АПАРТАМЕНТ №5"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << only101;
        // A place's or a subscription's "№", cut short or whole, is none of an invoice's: the invoice named elsewhere
        // is paid; alone it is still sought among the numbers.
        for (const char *text : {"Наем ф-ра 101 за ап. №12", "ф-ра за апартамент №5 и ф-ра 101", "ф-ра 101, бл. №3",
                                 "ф-ра за обект №12, ф-ра 101", "ф-ра за абонамент №12, ф-ра 101", "ф-ри 101 и ап. №3",
                                 "ф-ра за наем на офис №3 по ф-ра 101"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << only101;
        QTest::newRow("a place's № alone") << QStringLiteral("ф-ра за офис №3") << day << "900.00" << alfa
                                           << QStringList{"3 900,00 +"};
        // Beside another invoice written after its mark and a "№", a place's "№" after a mark without its number is
        // that invoice's too.
        QTest::newRow("a place's № beside ф-ра №") << QStringLiteral("ф-ра за офис №1002 и ф-ра №1003") << day
                                                 << "600.00" << alfa << QStringList{"1002 300,00", "1003 300,00"};
        QTest::newRow("ф-ра № beside a place's №") << QStringLiteral("ф-ра №1003 и ф-ра за офис №1002") << day
                                                 << "600.00" << alfa << QStringList{"1003 300,00", "1002 300,00"};
        QTest::newRow("a place's № after ф-ра №") << QStringLiteral("ф-ра №1003 за офис №3") << day << "900.00"
                                                << alfa << QStringList{"1003 900,00 +"};
        // Only a place's "№" with as many figures as the other invoice's reads as one.
        for (const char *text : {"ф-ра №1003 и ф-ра за гараж №2", "ф-ра за апартамент №5 и ф-ра №1003",
                                 "ф-ра за паркомясто №12 и ф-ра №1003"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "600.00" << alfa << QStringList{"1003 600,00 +"};
        QTest::newRow("№ after Ф-РА ЗА ТОК alone") << QStringLiteral("Ф-РА ЗА ТОК №1002") << day << "300.00" << alfa
                                                  << QStringList{"1002 300,00"};
        // A month after the mark is what the invoice is for, no number of it: the "№" after it is the invoice's (Алфа
        // owes 3 and 2026 too).
        for (const char *text : {"ф-ра м.03.2026 №1002", "ф-ра за м.03 наем №1002", "Ф-РА М.03 ЗА ТОК №1002",
                                 "ф-ра за м.03.2026 №1002", "ф-ра за месец 03 наем №1002", "ф-ра за м. 03 наем №1002"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << QStringList{"1002 900,00 +"};
        // Alone, a month names no invoice.
        for (const char *text : {"Наем м.03", "Наем за месец 03", "наем мес.3/2026", "Наем м.03-2026", "Наем м.03-26",
                                 "наем м.01-03"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << credit;
        QTest::newRow("a month range after a number")
            << QStringLiteral("ф-ра 1002 м.02-03") << day << "900.00" << alfa << QStringList{"1002 900,00 +"};
        QTest::newRow("a month after a number's slash")
            << QStringLiteral("ф-ри 1002/м.02 и 1003/м.03") << day << "600.00" << alfa
            << QStringList{"1002 300,00", "1003 300,00"};
        // Two figures of a year more than ten before the payment end a short range.
        QTest::newRow("a year long past")
            << QStringLiteral("ф-ри 101-05 и 110-05") << day << "1500.00" << alfa
            << QStringList{"101 300,00", "102 300,00", "103 300,00", "104 300,00", "105 300,00"};
        QTest::newRow("a year long past, four figures")
            << QStringLiteral("ф-ри 1001-03 и 1020-03") << day << "900.00" << alfa
            << QStringList{"1001 300,00", "1002 300,00", "1003 300,00"};
        // A day without its year, or one written with dashes, after "от" is the number's own: the list goes on.
        const QStringList both{"101 300,00", "102 300,00"};
        QTest::newRow("от and a day without its year, nothing after")
            << QStringLiteral("ф-ри 101 от 15.03 и 102 от 16.03") << day << "600.00" << alfa << both;
        QTest::newRow("от and a date with dashes")
            << QStringLiteral("ф-ри 101 от 15-03-2026 и 102 от 16-03-2026") << day << "600.00" << alfa << both;
        // A day with dashes is no number of the list, after "и" too.
        QTest::newRow("two dates with dashes") << QStringLiteral("ф-ри 101 и 102 от 10-03-2026 и 13-03-2026") << day
                                               << "900.00" << alfa << QStringList{"101 300,00", "102 600,00 +"};
        // A short word cut by a point, its figure glued, ends the list: a month, a flat.
        for (const char *text : {"ф-ри 101 от 10.03, м.03", "ф-ри 101 от 10.03, ап.12", "ф-ри 101 от 10-03-2026, м.03",
                                 "ф-ри 101(500,00), м.03"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << only101;
        // Brackets glued to a number that hold no amount are skipped: the list goes on.
        for (const char *text : {"ф-ри 101(м.03),102(м.04)", "ф-ри 101(ап.12),102(ап.3)", "ф-ри 101(10%), 102"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa
                                << QStringList{"101 300,00", "102 600,00 +"};
        // Four figures after a slash of the movement's year or of the three before it are the number's year.
        const QString later = QStringLiteral("10.03.2027");
        QTest::newRow("two years before") << QStringLiteral("ф-ри 101/2025") << later << "900.00" << alfa << only101;
        QTest::newRow("two years before, unknown payer")
            << QStringLiteral("ф-ри 101/2025") << later << "900.00" << QStringLiteral("ALFA LTD") << only101;
        QTest::newRow("the movement's year") << QStringLiteral("ф-ри 101/2026") << day << "900.00" << alfa << only101;
        QTest::newRow("four years before") << QStringLiteral("ф-ри 101/2023") << later << "900.00" << alfa
                                           << QStringList{"101 300,00", "2023 600,00 +"};
        QTest::newRow("a year after") << QStringLiteral("ф-ри 101/2028") << later << "900.00" << alfa
                                      << QStringList{"101 300,00", "2028 600,00 +"};
        // Four figures of such a year before the slash make both invoices.
        QTest::newRow("two years' figures") << QStringLiteral("ф-ри 2023/2024") << day << "900.00" << alfa
                                            << QStringList{"2023 300,00", "2024 600,00 +"};
        QTest::newRow("two years' figures, unknown payer")
            << QStringLiteral("ф-ри 2024/2025") << day << "900.00" << QStringLiteral("ALFA LTD")
            << QStringList{"2024 300,00", "2025 600,00 +"};
        // The list goes on after a range and its year.
        const QStringList four{"101 300,00", "102 300,00", "103 300,00", "104 300,00"};
        QTest::newRow("range with spaces and a year, then a number")
            << QStringLiteral("ф-ри 101 - 103/2026 и 104") << day << "1200.00" << alfa << four;
        QTest::newRow("range, a year and its г., then a number")
            << QStringLiteral("ф-ри 101-103/2026 г. и 104") << day << "1200.00" << alfa << four;
        // Long runs of spaces and brackets are read through: the invoice before them is paid.
        QTest::newRow("spaces after a bracket")
            << QStringLiteral("ф-ри 101 (") + QString(1900, u' ') + u'x' << day << "900.00" << alfa << only101;
        // After "ф-ри" a dash's shorter second figure ends a short range (1123 to 1125) when each number in it is the
        // payer's; else, as after "ф-ра", two figures of a year after a number are its year (Алфа owes no 124).
        const QStringList from1123{"1123 300,00", "1124 300,00", "1125 300,00"};
        for (const char *text : {"ф-ри 1123-25", "ф-ри 1123 - 25", "по фактури 1123-5"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "900.00" << alfa << from1123;
        QTest::newRow("a short range's end, unknown payer")
            << QStringLiteral("ф-ри 1123-25") << day << "900.00" << QStringLiteral("ALFA LTD") << from1123;
        QTest::newRow("a short range's end of one figure") << QStringLiteral("ф-ри 101-3") << day << "900.00" << alfa
                                                           << QStringList{"101 300,00", "102 300,00", "103 300,00"};
        QTest::newRow("a short range's end, then a number")
            << QStringLiteral("ф-ри 1123-25, 101") << day << "1200.00" << alfa << from1123 + QStringList{"101 300,00"};
        QTest::newRow("a short range's end after ф-ра") << QStringLiteral("ф-ра 1123-25") << day << "900.00" << alfa
                                                        << QStringList{"1123 900,00 +"};
        QTest::newRow("a short range's end, one not the payer's")
            << QStringLiteral("ф-ри 123-25 и 101") << day << "900.00" << alfa
            << QStringList{"123 300,00", "101 600,00 +"};
        QTest::newRow("a year's two figures below the number")
            << QStringLiteral("ф-ри 1187-26") << day << "900.00" << alfa << QStringList{"1187 900,00 +"};
        // So in a list apart by spaces.
        QTest::newRow("a short range's end in a list apart by spaces")
            << QStringLiteral("ф-ри 101 1123-25") << day << "1200.00" << alfa
            << QStringList{"101 300,00"} + from1123;
        QTest::newRow("a short range's end in a list apart by spaces, unknown payer")
            << QStringLiteral("ф-ри 101 1123-25") << day << "1200.00" << QStringLiteral("ALFA LTD")
            << QStringList{"101 300,00"} + from1123;
        QTest::newRow("a short range's end in a list apart by spaces, one not the payer's")
            << QStringLiteral("ф-ри 101 123-25") << day << "900.00" << alfa << QStringList{"101 300,00", "123 600,00 +"};
        QTest::newRow("a number and its year in a list apart by spaces")
            << QStringLiteral("ф-ри 101 1187-26") << day << "900.00" << alfa
            << QStringList{"101 300,00", "1187 600,00 +"};
        QTest::newRow("a month and its year in a list apart by spaces")
            << QStringLiteral("ф-ри 101 12-2026") << day << "900.00" << alfa << only101;
    }
    void namesWhatTheTextSupports()
    {
        QFETCH(QString, details);
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, payer);
        QFETCH(QStringList, rows);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        for (const char *number : {"1", "2", "3", "5", "12", "45", "101", "102", "103", "104", "123", "125", "456", "1187",
                                   "1234", "2023", "2024", "2025", "2026", "2028", "2026-0042", "13", "14", "105",
                                   "107", "245", "246", "247", "1001", "1002", "1003", "1123", "1124", "1125"})
            b.openItem(alfa, QStringLiteral("411"), QString::fromUtf8(number), QStringLiteral("2026-02-01"), {}, 30000);
        QCOMPARE(settledBy(b, amount, payer, details, false, date), rows);
    }

    // Numbers an invoice list joins to one year twice end in no short range. Алфа owes 1121 of 80,00, 1122 of 90,00,
    // 1123 of 100,00, 1124 of 150,00, 1125 of 60,00, 1126 of 70,00 and 1130 of 200,00; the amount comes from Алфа,
    // each invoice named paid up to its rest in turn.
    void numbersWithTheirYears_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("rows");
        const QString day = QStringLiteral("10.03.2026");
        const QStringList both{"1123 100,00", "1130 200,00"};
        QTest::newRow("two of 2026") << QStringLiteral("ф-ри 1123-26, 1130-26") << day << "300.00" << both;
        QTest::newRow("two of 2026, the later first")
            << QStringLiteral("ф-ри 1125-26 и 1123-26") << day << "160.00" << QStringList{"1125 60,00", "1123 100,00"};
        QTest::newRow("two of 2026 with their amounts")
            << QStringLiteral("ф-ри 1123-26 (100,00), 1130-26 (200,00)") << day << "300.00" << both;
        QTest::newRow("two of 2026 with amounts not in turn")
            << QStringLiteral("ф-ри 1123-26 (40,00), 1130-26 (200,00)") << day << "240.00"
            << QStringList{"1123 40,00", "1130 200,00"};
        // Paid in 2029 the two figures are of an older year, still one year of both: one of them ends no short range.
        for (const char *date : {"10.03.2025", "10.03.2026", "10.03.2027", "10.03.2028", "10.03.2029"})
            QTest::addRow("two of 2025 paid on %s", date)
                << QStringLiteral("ф-ри 1123-25 и 1130-25") << QString::fromUtf8(date) << "300.00" << both;
        const QString later = QStringLiteral("10.03.2029");
        QTest::newRow("two of an older year apart by spaces")
            << QStringLiteral("ф-ри 1123 - 25, 1130 - 25") << later << "300.00" << both;
        QTest::newRow("two of an older year with their amounts")
            << QStringLiteral("ф-ри 1123-25 (40,00) и 1130-25 (200,00)") << later << "240.00"
            << QStringList{"1123 40,00", "1130 200,00"};
        QTest::newRow("a short range's end of an older year")
            << QStringLiteral("ф-ри 1123-25") << later << "300.00"
            << QStringList{"1123 100,00", "1124 150,00", "1125 50,00"};
        // A list apart by spaces reads its pairs alike.
        QTest::newRow("a number, then a short range's end, apart by spaces")
            << QStringLiteral("ф-ри 1130 1123-25") << day << "510.00"
            << QStringList{"1130 200,00", "1123 100,00", "1124 150,00", "1125 60,00"};
        QTest::newRow("two of 2026 in a list apart by spaces")
            << QStringLiteral("ф-ри 1121 1123-26 1130-26") << day << "380.00"
            << QStringList{"1121 80,00", "1123 100,00", "1130 200,00"};
        QTest::newRow("one year in full") << QStringLiteral("ф-ри 1123-26 и 1130-2026") << day << "300.00" << both;
        // A year in full after a spaced dash is the number's: the list goes on after it, an amount in brackets too.
        QTest::newRow("a year in full after a spaced dash, then a number of it")
            << QStringLiteral("ф-ри 1123 - 2026 и 1130-2026") << day << "300.00" << both;
        QTest::newRow("years in full after spaced dashes with their amounts")
            << QStringLiteral("ф-ри 1123 - 2026 (40,00) и 1130 - 2026 (200,00)") << day << "240.00"
            << QStringList{"1123 40,00", "1130 200,00"};
        QTest::newRow("two of 2026 apart by spaces")
            << QStringLiteral("ф-ри 1123 - 26, 1130 - 26") << day << "300.00" << both;
        // The "г." after a number's year is its tail too.
        for (const char *text : {"ф-ри 1123 - 2026 г. и 1130 - 2026 г.", "ф-ри 1123-2026 г. и 1130-2026 г.",
                                 "ф-ри 1123 - 2026г. и 1130"})
            QTest::newRow(text) << QString::fromUtf8(text) << day << "300.00" << both;
        QTest::newRow("two of 2026 apart by spaces, one in full")
            << QStringLiteral("ф-ри 1123 - 26, 1130 - 2026") << day << "300.00" << both;
        QTest::newRow("two of 2026 apart by spaces with their amounts")
            << QStringLiteral("ф-ри 1123 - 26 (40,00), 1130 - 26 (200,00)") << day << "240.00"
            << QStringList{"1123 40,00", "1130 200,00"};
        // One pair alone in the list is a short range's end, whatever pairs other documents or periods write.
        const QStringList ends{"1123 100,00", "1124 150,00", "1125 60,00"};
        for (const char *other : {"по дог. 55-25", "за м.02-26", "наем 03-2026", "по поръчка 45-26", "кл.№ 4567-24",
                                  "период 2025-26"})
            QTest::addRow("a short range's end and %s", other)
                << QStringLiteral("ф-ри 1123-25 ") + QString::fromUtf8(other) << day << "310.00" << ends;
        QTest::newRow("a short range's end") << QStringLiteral("ф-ри 1123-25") << day << "300.00"
                                             << QStringList{"1123 100,00", "1124 150,00", "1125 50,00"};
        // Two pairs of two years are two short ranges.
        QTest::newRow("two short ranges' ends")
            << QStringLiteral("ф-ри 1121-23 и 1124-26") << day << "550.00"
            << QStringList{"1121 80,00", "1122 90,00", "1123 100,00", "1124 150,00", "1125 60,00", "1126 70,00"};
        QTest::newRow("a short range's end and a number")
            << QStringLiteral("ф-ри 1123-25 и 1130") << day << "510.00"
            << QStringList{"1123 100,00", "1124 150,00", "1125 60,00", "1130 200,00"};
    }
    void numbersWithTheirYears()
    {
        QFETCH(QString, details);
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QStringList, rows);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        const std::pair<const char *, qint64> owed[] = {{"1121", 8000}, {"1122", 9000}, {"1123", 10000}, {"1124", 15000},
                                                        {"1125", 6000}, {"1126", 7000},  {"1130", 20000}};
        for (const auto &[number, cents] : owed)
            b.openItem(alfa, QStringLiteral("411"), QString::fromUtf8(number), QStringLiteral("2025-01-02"), {}, cents);
        QCOMPARE(settledBy(b, amount, QStringLiteral("Алфа ЕООД"), details, false, date), rows);
    }

    // Paid in 2029, Алфа owes 1002 of 300,00, 1123 of 100,00 and 1130 of 200,00, Бета 1124 and 1125: the numbers
    // joined to 25 twice are of 2025, in a list apart by spaces as apart by commas.
    void olderYearInListApartBySpaces_data()
    {
        QTest::addColumn<QString>("details");
        QTest::newRow("apart by spaces") << QStringLiteral("ф-ри 1002 1123-25 1130-25");
        QTest::newRow("apart by commas") << QStringLiteral("ф-ри 1002, 1123-25 и 1130-25");
    }
    void olderYearInListApartBySpaces()
    {
        QFETCH(QString, details);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        const qint64 beta = b.partner(QStringLiteral("Бета ООД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        const std::pair<const char *, qint64> owed[] = {{"1002", 30000}, {"1123", 10000}, {"1130", 20000}};
        for (const auto &[number, cents] : owed)
            b.openItem(alfa, QStringLiteral("411"), QString::fromUtf8(number), QStringLiteral("2025-01-02"), {}, cents);
        for (const char *number : {"1124", "1125"})
            b.openItem(beta, QStringLiteral("411"), QString::fromUtf8(number), QStringLiteral("2025-01-02"), {}, 30000);
        QCOMPARE(settledBy(b, QStringLiteral("600.00"), QStringLiteral("Алфа ЕООД"), details, false,
                           QStringLiteral("10.03.2029")),
                 (QStringList{"1002 300,00", "1123 100,00", "1130 200,00"}));
    }

    // A range not wholly the payer's names its ends: Алфа owes 101 of 300,00 and 103 of 200,00, Бета 102 of 100,00;
    // 500,00 come from Алфа. A known payer's range is read against its own items alone: we pay supplier Алфа 900,00
    // for its 101, 102 and 103 of 300,00 each while Бета's 102 of 2024 is paid.
    void rangeOfThePayer_data()
    {
        QTest::addColumn<bool>("out");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("another's invoice between the ends")
            << false << "500.00" << QStringList{"101 300,00", "103 200,00"};
        QTest::newRow("another's paid invoice in it")
            << true << "900.00" << QStringList{"101 300,00", "102 300,00", "103 300,00"};
    }
    void rangeOfThePayer()
    {
        QFETCH(bool, out);
        QFETCH(QString, amount);
        QFETCH(QStringList, rows);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        const qint64 beta = b.partner(QStringLiteral("Бета АД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        const QString account = out ? QStringLiteral("401") : QStringLiteral("411");
        if (out) {
            for (const char *number : {"101", "102", "103"})
                b.openItem(alfa, account, QString::fromUtf8(number), QStringLiteral("2026-02-01"), {}, 30000);
            const qint64 paid = b.openItem(beta, account, QStringLiteral("102"), QStringLiteral("2024-05-01"), {}, 20000);
            b.pay(QStringLiteral("item:%1").arg(paid), 20000);
        } else {
            b.openItem(alfa, account, QStringLiteral("101"), QStringLiteral("2026-02-01"), {}, 30000);
            b.openItem(beta, account, QStringLiteral("102"), QStringLiteral("2026-02-02"), {}, 10000);
            b.openItem(alfa, account, QStringLiteral("103"), QStringLiteral("2026-02-03"), {}, 20000);
        }
        QCOMPARE(settledBy(b, amount, QStringLiteral("Алфа ЕООД"), QStringLiteral("ф-ри 101-103"), out), rows);
    }

    // A supplier's refund reads a range against the overpaid bills: Алфа's 101, 102 and 103 of 300,00 are paid 400,00
    // each, its 900 of 500,00 owes us; 300,00 come from Алфа for the range: 100,00 back on each bill.
    void refundOfRange()
    {
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        for (const char *number : {"101", "102", "103"}) {
            const qint64 bill = b.openItem(alfa, QStringLiteral("401"), QString::fromUtf8(number),
                                           QStringLiteral("2026-02-01"), {}, 30000);
            b.payment(QDate(2026, 2, 5), {LedgerBooks::line(QStringLiteral("401"), QStringLiteral("503"), 40000, alfa)},
                      {SettlementInput{1, QStringLiteral("item:%1").arg(bill), Money{40000}, {}, true}});
        }
        b.openItem(alfa, QStringLiteral("411"), QStringLiteral("900"), QStringLiteral("2026-02-01"), {}, 50000);
        QCOMPARE(settledBy(b, QStringLiteral("300.00"), QStringLiteral("Алфа ЕООД"),
                           QStringLiteral("Възстановяване по ф-ри 101-103"), false),
                 (QStringList{"101 \u2212100,00", "102 \u2212100,00", "103 \u2212100,00"}));
    }

    // Алфа's 101 of 600,00 is paid, its 102 owes 400,00; Бета's 103 owes 100,00 and its 104 of 50,00 is paid. 400,00
    // come from Алфа or "ALFA LTD": a number of a paid invoice of the same partner is an invoice in the list too.
    void paidNumberInList_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("payer");
        const QString alfa = QStringLiteral("Алфа ЕООД");
        const QString stranger = QStringLiteral("ALFA LTD");
        const QStringList second{"102 400,00"};
        QTest::newRow("spaces") << QStringLiteral("ф-ри 101 102") << second << stranger;
        QTest::newRow("spaces, known") << QStringLiteral("ф-ри 101 102") << second << alfa;
        QTest::newRow("slash") << QStringLiteral("ф-ри 101/102") << second << stranger;
        QTest::newRow("three") << QStringLiteral("ф-ри 0000000101 0000000102 0000000101") << second << stranger;
        // Numbers of two partners, or one of no invoice, read as no list.
        QTest::newRow("another partner's paid") << QStringLiteral("ф-ри 104 102") << QStringList() << stranger;
        QTest::newRow("another partner's open") << QStringLiteral("ф-ри 101 103") << QStringList() << stranger;
        QTest::newRow("no invoice") << QStringLiteral("ф-ри 101 999") << QStringList() << stranger;
    }
    void paidNumberInList()
    {
        QFETCH(QString, details);
        QFETCH(QStringList, rows);
        QFETCH(QString, payer);
        LedgerBooks b;
        PostingRuleService::insertDefaults(*b.db);
        const qint64 alfa = b.partner(QStringLiteral("Алфа ЕООД"));
        const qint64 beta = b.partner(QStringLiteral("Бета АД"));
        QVERIFY(b.defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678")) > 0);
        const qint64 paid = b.openItem(alfa, QStringLiteral("411"), QStringLiteral("0000000101"),
                                       QStringLiteral("2026-02-01"), {}, 60000);
        b.openItem(alfa, QStringLiteral("411"), QStringLiteral("0000000102"), QStringLiteral("2026-02-02"), {}, 40000);
        b.openItem(beta, QStringLiteral("411"), QStringLiteral("0000000103"), QStringLiteral("2026-02-03"), {}, 10000);
        const qint64 paidOfBeta = b.openItem(beta, QStringLiteral("411"), QStringLiteral("0000000104"),
                                             QStringLiteral("2026-02-04"), {}, 5000);
        b.pay(QStringLiteral("item:%1").arg(paid), 60000);
        b.pay(QStringLiteral("item:%1").arg(paidOfBeta), 5000);
        const QByteArray file = QStringLiteral("Дата;Сума;Контрагент;IBAN;Основание\n10.03.2026;400.00;%1;;%2\n")
                                    .arg(payer, details)
                                    .toUtf8();
        const OpResult r = BankService{b.d(), Actor}.importStatement(file, QStringLiteral("a.csv"), 0);
        QCOMPARE(r.error, QString());
        QStringList got;
        for (const SettlementInput &row : b.settlements().forDocument(r.id)) {
            const OpenItem item = *b.settlements().item(row.key);
            got << QStringLiteral("%1 %2").arg(item.number.toLongLong()).arg(row.amount.toString());
        }
        QCOMPARE(got, rows);
    }
};

QTEST_GUILESS_MAIN(TestBankLists)
#include "tst_banklists.moc"
