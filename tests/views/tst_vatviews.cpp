/*
 * Posts documents with chosen VAT entries into fresh books and checks what the VAT views show:
 * ledgers, the monthly return, the review of deals, VIES, the calendar, partial credit and the
 * special regimes. VatViewBooks holds the filter, the period and the working date, which a test
 * changes between two calls of view(), as each call builds a new context from them. Most data
 * comes in through posted(), which takes entries made by entry(). Some tests write rows by SQL to
 * reach states directly. The expected texts are exact, down to the kind of space and minus sign.
 */
#include "viewfixture.h"

#include "services/bookfixture.h"

#include "services/closing.h"
#include "services/vat.h"
#include "views/actions.h"
#include "views/vatviews.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// Amounts are grouped with a no-break space, so 1234,56 reads "1" + Nbsp + "234,56". An ordinary
// space looks the same in a failure message but does not compare equal.
const QString Nbsp = QStringLiteral("\u00A0");
// Negative amounts carry the true minus sign, not the hyphen of the keyboard. A count, such as the
// "-1" in ossCorrections(), is written with the hyphen.
const QString Minus = QStringLiteral("\u2212");

struct VatViewBooks : Books {
    QString filter;
    // The first day of the chosen month. The month picks the ledgers and the return, its quarter
    // the OSS page and its year the partial credit page.
    QDate period = QDate(2026, 3, 1);
    QDate today = QDate(2026, 3, 15);

    VatViewBooks()
    {
        account(QStringLiteral("411"), QStringLiteral("active"));
        account(QStringLiteral("702"), QStringLiteral("income"));
    }
    views::Context context(const QString &key = {}) const
    {
        // Only the part after the first colon becomes the parameter: "vat.p:7" gives "7", and a
        // key without a colon gives an empty one.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return views::Context{*db,  QStringLiteral("Иван Петров"), filter, period, today,
                              colon < 0 ? QString() : key.mid(colon + 1), {}, {}, false};
    }
    views::Table view(const QString &key) const
    {
        // An unknown key gives an empty table instead of a call to a builder that is not there. A
        // mistyped key therefore shows up as missing rows or an empty title.
        const views::Builder builder = views::builderFor(key);
        return builder ? builder(context(key)) : views::Table{};
    }
    // A posted document of the day of March 2026 with these VAT entries.
    qint64 posted(const QList<VatEntry> &entries, qint64 partnerId = 0, int day = 10, const QString &type = QStringLiteral("МО"))
    {
        // The document starts as a draft, and the day is padded to two digits: 5 becomes
        // 2026-03-05. The month is fixed, so a document of another month has to be built by hand,
        // as returnWithSetOff() does.
        const qint64 id = oneLineDocument(type, QStringLiteral("order"), QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("411"), QStringLiteral("702"), false);
        if (partnerId > 0)
            db->exec(QStringLiteral("UPDATE documents SET partner_id = ? WHERE id = ?"), {partnerId, id});
        // The entries are given while the document is still a draft; the state and the number
        // follow. Both are written by SQL, so no posting logic runs and the entries stay just as
        // the test gave them.
        VatService{*db, {}}.setEntries(id, entries);
        // The number is the id padded to ten digits, so id 1 becomes "0000000001", as the first
        // row of purchaseLedger() expects.
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                 {QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')), id});
        return id;
    }
    // Serves for suppliers as well as customers: only the VAT number is added to a plain partner.
    qint64 customer(const QString &name, const QString &vatNumber)
    {
        const qint64 id = partner(name);
        db->exec(QStringLiteral("UPDATE partners SET vat_number = ? WHERE id = ?"), {vatNumber, id});
        return id;
    }
};

// Amounts are in cents: entry("20", 10000, 2000) is 100,00 with 20,00 VAT. The rate is set to 20 %
// wherever there is VAT and to 0 where there is none. The period is March 2026 whatever the
// document's date, so an entry of another month needs its period changed too.
VatEntry entry(const QString &deal, qint64 base, qint64 vat, bool inReturn = true)
{
    VatEntry e;
    e.dealCode = deal;
    e.base = Money{base};
    e.vat = Money{vat};
    e.rate = Decimal{vat == 0 ? 0 : 20'000'000};
    e.period = QStringLiteral("2026-03");
    e.inReturn = inReturn;
    return e;
}

} // namespace

// Each test builds its own VatViewBooks, so none needs another to run first.
class TestVatViews : public QObject {
    Q_OBJECT

private slots:
    void routing();
    void purchaseLedger();
    void salesLedger();
    void emptyLedgers();
    void returnOfEmptyMonth();
    void returnToPay();
    void returnToRefund();
    void returnWithSetOff();
    void filedMonth();
    void dealsReview();
    void vies();
    void calendar();
    void partialCredit();
    void regimesWithoutData();
    void ossCorrections();
};

void TestVatViews::routing()
{
    VatViewBooks b;
    // vatBuilder takes the part of the key after "vat." and tells capitals from small letters, so
    // "P" finds nothing although "p" does.
    for (const char *name : {"r", "p", "s", "d", "v", "k", "pc", "ca", "oss", "is"})
        QVERIFY2(views::vatBuilder(QLatin1String(name)), name);
    QVERIFY(!views::vatBuilder(QStringLiteral("P")));
    QVERIFY(!views::vatBuilder(QStringLiteral("x")));
    // The parameter after the colon must not stand in the way of finding the view.
    QCOMPARE(b.view(QStringLiteral("vat.p:7")).title, QStringLiteral("Дневник за покупките"));
    QCOMPARE(views::viewRight(QStringLiteral("vat.d")), QStringLiteral("vat.view"));
    QVERIFY(views::viewKeys().contains(QStringLiteral("vat.k")));
}

void TestVatViews::purchaseLedger()
{
    VatViewBooks b;
    const qint64 supplier = b.customer(QStringLiteral("Доставчик"), QStringLiteral("BG111"));
    // The three documents have rising days, 5 to 7, and the ledger numbers its rows in that order.
    // The amount of 1234,56 is large enough to bring in the thousands separator.
    const qint64 first = b.posted({entry(QStringLiteral("ПДК"), 123456, 24691)}, supplier, 5);
    b.posted({entry(QStringLiteral("ТРП"), 5000, 0)}, 0, 6);
    // Two entries of one document share one row of the ledger, each adding to its own columns.
    // That is why four entries make three rows.
    b.posted({entry(QStringLiteral("ЧДК"), 1000, 200), entry(QStringLiteral("БДК"), 300, 60)}, 0, 7);
    const views::Table t = b.view(QStringLiteral("vat.p"));
    QCOMPARE(t.subtitle, QStringLiteral("данъчен период 03.2026"));
    QCOMPARE(buttons(t), QStringList{QStringLiteral("Видове сделки=go:vat.r")});
    QCOMPARE(t.columns.size(), 10);
    QCOMPARE(t.columns.at(7).title, QStringLiteral("Без ДК · к. 9"));
    // Without a second argument rowsOf leaves out the total row, which is fetched by its kind
    // further down.
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (QStringList{"1", "01", "0000000001", "05.03.2026", "BG111", "Доставчик", "", "",
                                      "1" + Nbsp + "234,56", "246,91"}));
    QCOMPARE(t.rows.at(0).docId, first);
    QCOMPARE(styles(t.rows.at(0)), (QStringList{"muted", "mono", "mono", "mono", "mono", "bold", "muted", "right",
                                                "right", "right"}));
    // Triangular acquisitions stand under "without credit"; no amount in columns 10 to 13 reads 0,00.
    QCOMPARE(rows.at(1).mid(7), (QStringList{"50,00", "0,00", "0,00"}));
    // 1 000 + 300 + 60; 2 + 0,60 → column 9 = 3,60; columns 12 and 13.
    QCOMPARE(rows.at(2).mid(7), (QStringList{"3,60", "10,00", "2,00"}));
    const QList<QStringList> totals = rowsOf(t, QStringLiteral("total"));
    // The columns add up over the three rows: 50,00 + 3,60 = 53,60; 1 234,56 + 0,00 + 10,00 = 1
    // 244,56; 246,91 + 0,00 + 2,00 = 248,91.
    QCOMPARE(totals, (QList<QStringList>{{"", "", "", "", "", "Общо", "", "53,60", "1" + Nbsp + "244,56", "248,91"}}));
    // The total belongs to no document, so its id is 0.
    QCOMPARE(t.rows.last().docId, 0);
}

void TestVatViews::salesLedger()
{
    VatViewBooks b;
    b.posted({entry(QStringLiteral("20"), 10000, 2000)}, 0, 2);
    // A credit note keeps its negative amounts and its own code, 03, in the second column. In the
    // totals it lowers the sales: 100,00 − 25,00 = 75,00 and 20,00 − 5,00 = 15,00.
    b.posted({entry(QStringLiteral("20"), -2500, -500)}, 0, 3, QStringLiteral("КИ"));
    b.posted({entry(QStringLiteral("09"), 1000, 90)}, 0, 4);
    b.posted({entry(QStringLiteral("ВОП"), 4000, 800)}, 0, 5);
    // The last argument keeps this entry out of the return. It must still appear in the ledger,
    // with its 70,00 among the others.
    b.posted({entry(QStringLiteral("ВОД"), 7000, 0, false)}, 0, 6);
    b.posted({entry(QStringLiteral("Д140"), 300, 0)}, 0, 7);
    const views::Table t = b.view(QStringLiteral("vat.s"));
    QCOMPARE(t.columns.size(), 11);
    QCOMPARE(t.columns.at(10).title, QStringLiteral("Други · к. 17–25"));
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.size(), 6);
    // Empty cells here are truly empty: a column that the row's deals do not touch does not show
    // 0,00.
    QCOMPARE(rows.at(0).mid(6), (QStringList{"100,00", "20,00", "", "", ""}));
    QCOMPARE(rows.at(1).mid(1, 1), QStringList{"03"});
    QCOMPARE(rows.at(1).mid(6), (QStringList{Minus + "25,00", Minus + "5,00", "", "", ""}));
    // The 9 % VAT of column 18 is not among the others.
    QCOMPARE(rows.at(2).mid(6), (QStringList{"", "", "", "", "10,00"}));
    QCOMPARE(rows.at(3).mid(6), (QStringList{"", "", "40,00", "8,00", ""}));
    QCOMPARE(rows.at(4).mid(6), (QStringList{"", "", "", "", "70,00"}));
    // The others total holds the row outside the return; the other totals do not.
    QCOMPARE(rowsOf(t, QStringLiteral("total")),
             (QList<QStringList>{{"", "", "", "", "", "Общо", "75,00", "15,00", "40,00", "8,00", "83,00"}}));
}

void TestVatViews::emptyLedgers()
{
    VatViewBooks b;
    b.posted({entry(QStringLiteral("20"), 10000, 2000)});
    // The posted sale belongs to March. With April chosen both ledgers must be empty, which shows
    // that the period limits them and not merely the lack of documents.
    b.period = QDate(2026, 4, 1);
    for (const char *key : {"vat.p", "vat.s"}) {
        const views::Table t = b.view(QLatin1String(key));
        QVERIFY(t.rows.isEmpty());
        QCOMPARE(t.emptyText, QStringLiteral("Няма документи в дневника за периода."));
    }
}

void TestVatViews::returnOfEmptyMonth()
{
    VatViewBooks b;
    const views::Table t = b.view(QStringLiteral("vat.d"));
    QCOMPARE(t.title, QStringLiteral("Справка-декларация по ЗДДС"));
    QCOMPARE(t.subtitle, QStringLiteral("данъчен период 03.2026 · подаване до 14.04.2026"));
    // The action key carries year and month without padding, then 1 to mark the month as filed;
    // the same key with 0 takes the mark back. There is nothing to pay, so no payment button
    // stands in front.
    QCOMPARE(buttons(t), (QStringList{"Видове сделки=go:vat.r", "Отбележи като подадена=vat:filed:2026-3:1!"}));
    // A month without entries still shows the whole fixed form of 18 rows, headings included. The
    // optional cells 17, 19, 70 and 71 are missing here and bring the count to 22 in
    // returnToPay().
    QCOMPARE(t.rows.size(), 18);
    QCOMPARE(texts(t.rows.at(0)), (QStringList{"", "Раздел А · Данни за начисления ДДС", ""}));
    QCOMPARE(t.rows.at(0).kind, QStringLiteral("section"));
    QCOMPARE(texts(t.rows.at(1)), (QStringList{"01", "Общ размер на данъчните основи за облагане с ДДС", "0,00"}));
    QCOMPARE(styles(t.rows.at(1)), (QStringList{"mono bold", "", "right"}));
    // Cell 20 sums up the section, so its label and amount are bold while ordinary cells are not.
    QCOMPARE(texts(t.rows.at(10)), (QStringList{"20", "Всичко начислен ДДС", "0,00"}));
    QCOMPARE(styles(t.rows.at(10)), (QStringList{"mono bold", "bold", "right bold"}));
    QCOMPARE(texts(t.rows.last()), (QStringList{"50", "ДДС за внасяне", "0,00"}));
    QCOMPARE(t.chips.size(), 1);
    // Zero reads as an amount to pay, not to refund, and without a warning.
    QCOMPARE(t.chips.first().text, QStringLiteral("За внасяне 0,00"));
    QVERIFY(!t.chips.first().warn);
}

void TestVatViews::returnToPay()
{
    VatViewBooks b;
    // 6 172,80 at 20 % gives 1 234,56. The second entry has no VAT and goes to cell 17 with its
    // base of 50,00.
    b.posted({entry(QStringLiteral("20"), 617280, 123456), entry(QStringLiteral("У21"), 5000, 0)});
    b.posted({entry(QStringLiteral("ОСВ"), -700, 0)});
    const views::Table t = b.view(QStringLiteral("vat.d"));
    const QString amount = "1" + Nbsp + "234,56";
    // The payment button comes first and carries the amount as the user sees it, no-break space
    // included, so whatever opens the form has to read that format.
    QCOMPARE(buttons(t).first(), QStringLiteral("Нареди плащането=form:budgetpay:new:tax:%1:ДДС за 03.2026").arg(amount));
    QStringList codes;
    for (const views::Row &r : t.rows)
        codes << r.cells.first().text;
    // The optional cells 17 and 19 show as they are not zero, also when negative.
    QCOMPARE(codes, (QStringList{"", "01", "11", "21", "12", "22", "13", "24", "14", "15", "17", "19", "20", "", "30",
                                 "31", "41", "40", "", "50", "70", "71"}));
    // Index 11 is cell 19 in the list of codes above. An added or dropped optional cell moves
    // every row after it.
    QCOMPARE(texts(t.rows.at(11)).last(), Minus + "7,00");
    QCOMPARE(texts(t.rows.at(19)), (QStringList{"50", "ДДС за внасяне", amount}));
    // By default the whole tax to pay is paid.
    QCOMPARE(texts(t.rows.at(20)), (QStringList{"70", "Данък за внасяне, приспаднат по чл. 92, ал. 1 ЗДДС", "0,00"}));
    QCOMPARE(texts(t.rows.last()), (QStringList{"71", "Данък за внасяне, внесен ефективно", amount}));
    QCOMPARE(buttons(t).at(2), QStringLiteral("Разпредели резултата=form:vatsplit:2026-3"));
    QCOMPARE(t.chips.first().text, "За внасяне " + amount);
}

void TestVatViews::returnToRefund()
{
    VatViewBooks b;
    b.posted({entry(QStringLiteral("ПДК"), 10000, 2000)});
    const views::Table t = b.view(QStringLiteral("vat.d"));
    // The rows are counted from the end, as the refund cells close the form whatever stands above.
    // The whole 20,00 goes to cell 80 by default, and cell 82 stays at zero.
    QCOMPARE(texts(t.rows.at(t.rows.size() - 4)), (QStringList{"60", "ДДС за възстановяване", "20,00"}));
    QCOMPARE(texts(t.rows.at(t.rows.size() - 3)), (QStringList{"80", "Данък за възстановяване по чл. 92, ал. 1 ЗДДС", "20,00"}));
    QCOMPARE(texts(t.rows.last()), (QStringList{"82", "Данък за възстановяване по чл. 92, ал. 4 ЗДДС", "0,00"}));
    QCOMPARE(t.chips.first().text, QStringLiteral("За възстановяване 20,00"));
    // A refund has no payment button, but its split can be chosen just like that of a tax to pay.
    QCOMPARE(buttons(t), (QStringList{"Видове сделки=go:vat.r", "Разпредели резултата=form:vatsplit:2026-3",
                                      "Отбележи като подадена=vat:filed:2026-3:1!"}));
}

// February: a purchase of 100,00 + 20,00 leaves 20,00 to refund (60 = 80). March: a sale of 600,00 + 120,00 asks
// 120,00 (50), of which February's 20,00 are set off (70, ЗДДС, чл. 92, ал. 1) and 100,00 are paid (71). The chip
// and the month's checks say the 100,00 to pay, with 50 and the set-off beside it (in the return, its subtitle);
// the payment order takes 71.
void TestVatViews::returnWithSetOff()
{
    VatViewBooks b;
    VatEntry bought = entry(QStringLiteral("ПДК"), 10000, 2000);
    // Both the entry's period and the document's date are set to February. The entry's period is
    // what places it in a return, and entry() fills in March.
    bought.period = QStringLiteral("2026-02");
    const qint64 february = b.oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), QStringLiteral("2026-02-12"),
                                              QStringLiteral("411"), QStringLiteral("702"), false);
    VatService{*b.db, {}}.setEntries(february, {bought});
    // The number is written by hand and far above the small ids, so it cannot meet one that
    // posted() makes from an id.
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '0000000901' WHERE id = ?"), {february});
    b.posted({entry(QStringLiteral("20"), 60000, 12000)});
    const views::Table t = b.view(QStringLiteral("vat.d"));
    QCOMPARE(t.chips.last().text, QStringLiteral("За внасяне 100,00"));
    // The start of the subtitle is tested elsewhere; here only its ending matters, and the whole
    // text is printed if that differs.
    QVERIFY2(t.subtitle.endsWith(QStringLiteral(" · клетка 50: 120,00, приспаднати 20,00")), qPrintable(t.subtitle));
    const QString said = QStringLiteral("За внасяне 100,00 (клетка 50: 120,00, приспаднати 20,00)");
    QCOMPARE(buttons(t).first(), QStringLiteral("Нареди плащането=form:budgetpay:new:tax:100,00:ДДС за 03.2026"));
    QStringList details;
    // The closing checks come from another service, so this holds the two to the same figures.
    // Collecting the details in a list also proves that the month has exactly one check with this
    // title.
    for (const ClosingCheck &c : ClosingService{*b.db, QStringLiteral("Иван Петров")}.checklist(2026, 3).checks) {
        if (c.title == QStringLiteral("ДДС за периода"))
            details << c.detail;
    }
    QCOMPARE(details, QStringList{said});
}

void TestVatViews::filedMonth()
{
    VatViewBooks b;
    b.posted({entry(QStringLiteral("20"), 10000, 2000)});
    bool ok = false;
    QCOMPARE(views::runAction(b.context(), QStringLiteral("vat:filed:2026-3:1"), &ok),
             QStringLiteral("Периодът е отбелязан като подаден. Записите му по ДДС вече не се променят."));
    QVERIFY(ok);
    // Filing is stamped with the real date and not with the working date of the books, so the
    // expected text has to take today's date from the clock.
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    views::Table t = b.view(QStringLiteral("vat.d"));
    QCOMPARE(t.subtitle, QStringLiteral("данъчен период 03.2026 · подадена на %1 от Иван Петров").arg(day));
    // The last button turns from marking to taking the mark back, with 0 at the end of its key.
    QCOMPARE(buttons(t).last(), QStringLiteral("Отмени подаването=vat:filed:2026-3:0"));
    QCOMPARE(t.chips.size(), 1);

    t = b.view(QStringLiteral("vat.r"));
    QCOMPARE(t.subtitle, QStringLiteral("данъчен период 03.2026 · периодът е подаден, сделките не се променят"));
    QCOMPARE(t.rows.first().cells.size(), 8);
    // In a filed month the deals can be read but not opened: the row keeps its eight cells and
    // loses its action.
    QVERIFY(t.rows.first().actionKey.isEmpty());

    // Marking a second time is refused and must not replace the first mark.
    QCOMPARE(views::runAction(b.context(), QStringLiteral("vat:filed:2026-3:1"), &ok),
             QStringLiteral("Периодът вече е отбелязан като подаден."));
    QVERIFY(!ok);
    // A key without its last part acts like one ending in 0: it takes the mark back.
    QCOMPARE(views::runAction(b.context(), QStringLiteral("vat:filed:2026-3"), &ok), QStringLiteral("Отбелязването е отменено."));
    QVERIFY(ok);
    const VatService vat{*b.db, {}};
    QVERIFY(!vat.isFiled(2026, 3));

    // Marked filed with no split kept, as a file of before such splits were kept holds it, the return says so.
    b.db->exec(QStringLiteral("UPDATE vat_periods SET filed_at = '2026-04-10T10:00:00', filed_by = 'ivan' WHERE "
                              "year = 2026 AND month = 3"));
    t = b.view(QStringLiteral("vat.d"));
    QCOMPARE(t.chips.size(), 2);
    QVERIFY(t.chips.first().warn);
    // The text is compared with the one the service gives, so the view must pass it on unchanged;
    // the line after it makes sure that it is the expected explanation and not an empty string.
    QCOMPARE(t.chips.first().text, vat.vatReturn(2026, 3).unkeptSplit);
    QVERIFY(t.chips.first().text.contains(QStringLiteral("то се изчислява от книгите, както са сега")));
}

void TestVatViews::dealsReview()
{
    VatViewBooks b;
    const qint64 alpha = b.customer(QStringLiteral("Алфа ООД"), QStringLiteral("BG1"));
    VatEntry chosen = entry(QStringLiteral("ПДК"), 5000, 1000);
    // Marks the deal as picked by the user. Its row reads "избран" in the "ok" style, while the
    // other entry of the same document reads "автоматично".
    chosen.userChosen = true;
    const qint64 two = b.posted({entry(QStringLiteral("20"), 10000, 2000), chosen}, alpha, 3);
    b.posted({entry(QStringLiteral("ИЗН"), 0, 0)}, 0, 4);
    // A draft is never listed.
    const qint64 draft = b.oneLineDocument(QStringLiteral("МО"), QStringLiteral("order"), QStringLiteral("2026-03-05"),
                                           QStringLiteral("411"), QStringLiteral("702"), false);
    VatService{*b.db, {}}.setEntries(draft, {entry(QStringLiteral("20"), 1, 0)});

    views::Table t = b.view(QStringLiteral("vat.r"));
    QCOMPARE(t.subtitle, QStringLiteral("данъчен период 03.2026 · видът определя колоните в дневниците"));
    // This view has a row for each entry, not for each document: two from the first document and
    // one from the second. A ledger would join the first two.
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(texts(t.rows.at(0)), (QStringList{"03.03.2026", QStringLiteral("МО %1").arg(two, 10, 10, QLatin1Char('0')),
                                               "Алфа ООД", "100,00", "20,00",
                                               "Облагаема доставка, 20 % · Продажби к. 11 и 12", "автоматично", ""}));
    QCOMPARE(styles(t.rows.at(1)).at(6), QStringLiteral("ok"));
    QCOMPARE(texts(t.rows.at(1)).at(6), QStringLiteral("избран"));
    // A document of two entries has no deal form to open.
    QCOMPARE(t.rows.at(1).action, QString());
    QCOMPARE(t.rows.at(1).docId, two);
    // The document has a single entry, so its deal can be changed from here.
    QCOMPARE(t.rows.at(2).action, QStringLiteral("Смени"));
    // A base of zero is written out as 0,00, but a VAT of zero leaves its cell empty.
    QCOMPARE(texts(t.rows.at(2)).mid(3, 2), (QStringList{"0,00", ""}));

    // The filter ignores case and outer spaces and finds a deal by its code. It works on entries,
    // so the other entry of the same document is left out. A partner's name, as in the next
    // filter, brings both.
    b.filter = QStringLiteral("  пдк ");
    t = b.view(QStringLiteral("vat.r"));
    QCOMPARE(t.rows.size(), 1);
    QCOMPARE(texts(t.rows.first()).at(4), QStringLiteral("10,00"));
    b.filter = QStringLiteral("алфа");
    QCOMPARE(b.view(QStringLiteral("vat.r")).rows.size(), 2);
    b.filter = QStringLiteral("няма такова");
    t = b.view(QStringLiteral("vat.r"));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма документи с ДДС за периода."));
}

void TestVatViews::vies()
{
    VatViewBooks b;
    const qint64 austria = b.customer(QStringLiteral("Wien GmbH"), QStringLiteral("ATU1"));
    // A supply without VAT to a partner with an Austrian number. Its 80,00 fills one of the three
    // amount columns and the total; the unused ones stay empty.
    b.posted({entry(QStringLiteral("У21"), 8000, 0)}, austria);
    views::Table t = b.view(QStringLiteral("vat.v"));
    QCOMPARE(rowsOf(t), (QList<QStringList>{{"Wien GmbH", "ATU1", "", "", "80,00", "80,00"}}));
    QCOMPARE(styles(t.rows.first()), (QStringList{"bold", "mono", "right", "right", "right", "right bold"}));
    // The entry belongs to March, so February has nothing to declare, and the text for an empty
    // table says that no declaration is due.
    b.period = QDate(2026, 2, 1);
    t = b.view(QStringLiteral("vat.v"));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.emptyText, QStringLiteral("Няма вътреобщностни доставки за периода. VIES декларация не се подава."));
}

void TestVatViews::calendar()
{
    VatViewBooks b;
    // Finds a deadline by its date as shown. It builds the view again on each call and holds the
    // books by reference, so a change of b.today takes effect at once. The first match wins where
    // several deadlines share a day.
    const auto row = [&](const QString &dateText) {
        for (const QStringList &r : rowsOf(b.view(QStringLiteral("vat.k")))) {
            if (r.first() == dateText)
                return r;
        }
        return QStringList();
    };
    // The VAT deadline of February is Monday 16 March 2026; the contributions are due on 25 March.
    b.today = QDate(2026, 3, 16);
    QCOMPARE(row(QStringLiteral("16.03.2026")),
             (QStringList{"16.03.2026", "Справка-декларация по ЗДДС, дневници и VIES", "02.2026", "днес"}));
    // The days are plain calendar days: from the 17th to the 25th is 8, from the 18th it is 7.
    b.today = QDate(2026, 3, 17);
    QCOMPARE(row(QStringLiteral("25.03.2026")).last(), QStringLiteral("след 8 дни"));
    b.today = QDate(2026, 3, 18);
    QCOMPARE(row(QStringLiteral("25.03.2026")).last(), QStringLiteral("след 7 дни"));
    const views::Table t = b.view(QStringLiteral("vat.k"));
    // The nearest deadline stands first and warns, while the far one at the end is muted.
    QCOMPARE(styles(t.rows.first()), (QStringList{"mono bold", "", "muted", "warn"}));
    QCOMPARE(styles(t.rows.last()).last(), QStringLiteral("muted"));
    // The chosen period does not move the calendar.
    b.period = QDate(2025, 1, 1);
    // Deadlines follow the working date alone, so a period more than a year back leaves their
    // number as it is.
    QCOMPARE(b.view(QStringLiteral("vat.k")).rows.size(), t.rows.size());
}

// A year with partial-credit purchases in two months, a coefficient and taxable and exempt sales.
void TestVatViews::partialCredit()
{
    VatViewBooks b;
    views::Table t = b.view(QStringLiteral("vat.pc"));
    QCOMPARE(t.subtitle, QStringLiteral("2026 г. · няма въведен коефициент"));
    // With no coefficient entered, the button to enter one is the primary one. It loses that mark
    // below as soon as the year has a coefficient.
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Коефициент за годината=form:vatcoef:2026!"),
                                      QStringLiteral("Годишна корекция=form:vatannual:2026")}));
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first(),
             (QStringList{QStringLiteral("За годината"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                          QStringLiteral("0,00"), QStringLiteral("0,00")}));
    QCOMPARE(t.rows.size(), 6);

    // 800000 millionths are 0,8, entered directly so that the test does not depend on the form.
    b.db->exec(QStringLiteral("INSERT INTO vat_coefficients (year, coefficient_micros) VALUES (2026, 800000)"));
    VatEntry mixed = entry(QStringLiteral("ЧДК"), 100000, 20000);
    // The part of the VAT that may be deducted is given by the test: 200,00 × 0,8 = 160,00, which
    // leaves 40,00 without credit.
    mixed.deductible = Money{16000};
    b.posted({mixed});
    b.posted({entry(QStringLiteral("20"), 300000, 60000)});
    // The exempt sale is what lowers the year's real coefficient: with only the 3 000,00 of
    // taxable sales it would be 1, and there would be no negative correction.
    b.posted({entry(QStringLiteral("ОСВ"), 100000, 0)});
    t = b.view(QStringLiteral("vat.pc"));
    QCOMPARE(t.subtitle, QStringLiteral("2026 г. · коефициент 0,8"));
    QVERIFY(!t.buttons.first().primary);
    const QList<QStringList> rows = rowsOf(t);
    QCOMPARE(rows.first(), (QStringList{QStringLiteral("03.2026"), QStringLiteral("1") + Nbsp + QStringLiteral("000,00"),
                                        QStringLiteral("200,00"), QStringLiteral("160,00"), QStringLiteral("40,00")}));
    // 3 000,00 of 4 000,00 gives 0,75; 200,00 × 0,75 − 160,00 = −10,00.
    QCOMPARE(rows[3][3], QStringLiteral("0,75"));
    QCOMPARE(rows.last(), (QStringList{QStringLiteral("Годишна корекция при този коефициент (кл. 43 за декември)"), QString(),
                                       QString(), Minus + QStringLiteral("10,00"), QString()}));
}

void TestVatViews::regimesWithoutData()
{
    VatViewBooks b;
    views::Table t = b.view(QStringLiteral("vat.ca"));
    QVERIFY(t.rows.isEmpty());
    QCOMPARE(t.subtitle, QStringLiteral("фирмата не прилага режима; тук са получените фактури с „касова отчетност“"));
    // The buttons are there even when the firm does not use the regime, as invoices received under
    // it still need handling.
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Режим=form:vatcash"), QStringLiteral("Издай протоколите=cashvat:protocols")}));

    t = b.view(QStringLiteral("vat.oss"));
    // The page covers a whole quarter: March 2026 falls in the first one.
    QCOMPARE(t.subtitle, QStringLiteral("1 тримесечие на 2026 г. · по държави членки по потребление и ставки"));
    // With no sales the total row stays and carries the message in its second cell.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first()[1], QStringLiteral("Няма продажби по режима за тримесечието"));
    b.db->exec(QStringLiteral("INSERT INTO oss_rates (country, rate_micros, name) VALUES ('DE', 5500000, '')"));
    t = b.view(QStringLiteral("vat.oss"));
    // The key to delete a rate holds the country and the rate in millionths, 5500000, while the
    // cell shows it as 5,5. The rows of rates come after the sales, so the new one is last.
    QCOMPARE(t.rows.last().actionKey, QStringLiteral("ossrate:delete:DE:5500000"));
    QCOMPARE(texts(t.rows.last())[2], QStringLiteral("5,5"));

    t = b.view(QStringLiteral("vat.is:in"));
    QCOMPARE(t.title, QStringLiteral("Интрастат · пристигания"));
    QCOMPARE(t.subtitle, QStringLiteral("03.2026 · от началото на годината 0,00 EUR"));
    QCOMPARE(buttons(t), (QStringList{QStringLiteral("Изпращания=go:vat.is"),
                                      QStringLiteral("Праг за годината=form:legal:intrastat.arrivals_threshold")}));
    // The parameter is taken in small letters only. "IN" is not recognised and gives the
    // dispatches, the page that opens without a parameter too.
    QCOMPARE(b.view(QStringLiteral("vat.is:IN")).title, QStringLiteral("Интрастат · изпращания"));
}

// A whole credit note in the second quarter of a sale of the first is that quarter's correction, apart from the
// quarter's own sales; the total due counts both.
void TestVatViews::ossCorrections()
{
    VatViewBooks b;
    // April stands for the second quarter, so the sale of 10.02 lies before it and the other two
    // documents within it.
    b.period = QDate(2026, 4, 1);
    // Makes a posted document and writes the OSS fields past the services. A document that
    // reverses another gets no country of its own, so the view has to find DE through the document
    // it reverses.
    const auto oss = [&](const QString &type, const QString &date, qint64 base, qint64 vat, qint64 stornoOf) {
        const qint64 id = b.oneLineDocument(type, QStringLiteral("sell"), date, QStringLiteral("411"),
                                            QStringLiteral("702"), false, stornoOf);
        b.db->exec(QStringLiteral("UPDATE documents SET vat_base_cents = ?, vat_amount_cents = ?, "
                                  "vat_rate_micros = 19000000, oss_country = ?, oss_kind = 'goods' WHERE id = ?"),
                   {base, vat, stornoOf > 0 ? QVariant() : QVariant(QStringLiteral("DE")), id});
        b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = ? WHERE id = ?"),
                   {QString::number(id), id});
        return id;
    };
    const qint64 sale = oss(QStringLiteral("ФА"), QStringLiteral("2026-02-10"), 100000, 19000, 0);
    oss(QStringLiteral("КИ"), QStringLiteral("2026-04-10"), -100000, -19000, sale);
    oss(QStringLiteral("ФА"), QStringLiteral("2026-05-05"), 20000, 3800, 0);

    const views::Table t = b.view(QStringLiteral("vat.oss"));
    const QString goods = QStringLiteral("дистанционна продажба на стоки");
    const QList<QStringList> rows = rowsOf(t);
    // The February sale has no row of its own here: the two rows are the May sale and the
    // correction.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (QStringList{QStringLiteral("DE"), goods, QStringLiteral("19"), QStringLiteral("1"),
                                   QStringLiteral("200,00"), QStringLiteral("38,00"), QString()}));
    // The correction names the quarter it belongs to. Its count is −1, as it takes back one
    // document, and its amounts are negative.
    QCOMPARE(rows[1], (QStringList{QStringLiteral("DE"), goods + QStringLiteral(" · за 1 тримесечие на 2026 г."),
                                   QStringLiteral("19"), QStringLiteral("-1"),
                                   Minus + QStringLiteral("1") + Nbsp + QStringLiteral("000,00"),
                                   Minus + QStringLiteral("190,00"), QString()}));
    // The second section, after that of the quarter's own sales.
    QCOMPARE(rowsOf(t, QStringLiteral("section"))[1][1],
             QStringLiteral("Корекции на справки-декларации за предходни тримесечия"));
    // 200,00 − 1 000,00 = −800,00 and 38,00 − 190,00 = −152,00. The total may go below zero and is
    // shown so, not cut off at nothing.
    QCOMPARE(rowsOf(t, QStringLiteral("total")).first(),
             (QStringList{QString(), QStringLiteral("Общо дължим данък"), QString(), QString(),
                          Minus + QStringLiteral("800,00"), Minus + QStringLiteral("152,00"), QString()}));
}

// The views under test are plain tables of text, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestVatViews)
#include "tst_vatviews.moc"
