/*
 * Checks what a saved document turns into on the way to paper: most tests write a document through
 * the document service, read the preview map built from its stored rows, and compare titles,
 * parties, lines, sums and foot text exactly. Two tests go on to the page HTML rendered from such
 * a map, and one reads the T-account of an account against the ledger's own turnover. States that
 * the tests do not reach through the service, such as a negative entry or a cost line, are written
 * into the tables with SQL, after the save and before the preview is read.
 */
#include "services/postfixture.h"

#include "core/documentrepository.h"
#include "core/ledger.h"
#include "ui/documentactions.h"
#include "views/documentprinting.h"
#include "views/table.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

// The no-break space that amounts carry between thousands, as in 1 234,56. An ordinary space in an
// expected string would look the same and fail the comparison.
const QChar Nb(0x00A0);

// Books with a company record and a few documents to print.
struct PrintBooks : PostBooks {
    // Runs on top of the PostBooks data. The company row is replaced whole at id 1, while the
    // partner is only updated, so its name and VAT number remain those of the fixture and appear
    // beside the values set here.
    PrintBooks()
    {
        db->exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik, vat_number, address, representative) "
                                "VALUES (1, 'Вурузур ООД', '203040506', 'BG203040506', 'София, ул. Шипка 3', 'Петя Иванова')"));
        db->exec(QStringLiteral("UPDATE partners SET eik = '131071587', city = 'Пловдив', address = 'бул. Марица 12' "
                                "WHERE id = ?"),
                 {bgWithVat});
    }
    // Returns the id of the new document. The test macros return without a value and so cannot be
    // used in a function that returns one; a refused save therefore aborts the whole run with the
    // service's message. The input is not changed, so one DocumentInput can be saved twice, as
    // salesInvoice does with a posted invoice and then a draft.
    qint64 saved(const DocumentInput &in, bool post) const
    {
        DocumentService s = service();
        const OpResult r = s.save(in, post);
        if (!r.error.isEmpty())
            qFatal("%s", qPrintable(r.error));
        return r.id;
    }
    // Builds a new printing object for each call, so a preview read after a direct table change
    // starts from the stored data.
    QVariantMap preview(qint64 id) const { return views::DocumentPrinting(d(), QString()).preview(id); }
    // A draft whose journal lines were changed by `sql` (bound to its id), then marked posted.
    qint64 postedWith(const DocumentInput &in, const QString &sql) const
    {
        // The order matters: the service writes the entries of a draft, the statement alters them,
        // and only then is the status set, so the changed amounts never pass through the service's
        // posting. The statement must have exactly one placeholder, for the document id. The
        // number is always 7, which is why stockCostNotPrinted gives 8 and 9 to the documents it
        // posts by hand.
        const qint64 id = saved(in, false);
        db->exec(sql, {id});
        db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '7' WHERE id = ?"), {id});
        return id;
    }
};

// One string per row, in row order. A row without the key gives an empty string, so the length of
// the result still checks the number of rows; a value that is not a list gives an empty result.
QStringList texts(const QVariant &list, const QString &key)
{
    QStringList out;
    for (const QVariant &v : list.toList())
        out << v.toMap().value(key).toString();
    return out;
}

// Flattens the sums block to "label=value", with "!" after a strong row, so one comparison covers
// order, text and emphasis. A row that has only a label ends in "=", as the exchange rate and the
// VAT basis do.
QStringList sumsOf(const QVariantMap &pv)
{
    QStringList out;
    for (const QVariant &v : pv.value(QStringLiteral("sums")).toList()) {
        const QVariantMap m = v.toMap();
        out << m.value(QStringLiteral("label")).toString() + QLatin1Char('=') + m.value(QStringLiteral("value")).toString()
                   + (m.value(QStringLiteral("strong")).toBool() ? QStringLiteral("!") : QString());
    }
    return out;
}

} // namespace

// Every test that needs stored data makes its own PrintBooks. The first posted invoice can
// therefore be expected as 0000000001, and a test may rename a table at its end without harming
// the next one.
class TestDocumentPreview : public QObject {
    Q_OBJECT

private slots:
    void salesInvoice();
    // Qt Test finds the rows by name: a slot ending in _data fills the table for the slot of the
    // same name without the suffix, so both must be renamed together.
    void bilingual_data();
    void bilingual();
    void plainLayout();
    void currencyInvoice();
    void zeroRateBasis_data();
    void zeroRateBasis();
    void creditNoteFoot();
    void missingDocument();
    void tAccount();
    void pdfHtml();
    void stockCostNotPrinted();
};

// The full detailed layout of a domestic sale with goods lines, first posted and then as a draft.
void TestDocumentPreview::salesInvoice()
{
    PrintBooks b;
    // Quantities, prices and percentages are whole numbers scaled by a million: 2'000'000 is 2,
    // 12'500'000 is 12,50 and the discount of 5'000'000 is 5 %.
    DocLine coffee = goodsLine(QStringLiteral("Кафе"), 2'000'000, 12'500'000);
    coffee.unit = QStringLiteral("кг");
    coffee.discount = Decimal{5'000'000};
    DocumentInput in = invoice(b.bgWithVat, {coffee, goodsLine(QStringLiteral("Захар"), 8'000'000, 125'000)});
    in.typeCode = QStringLiteral("ФА");
    in.extras.place = QStringLiteral("София");
    const qint64 id = b.saved(in, true);
    const QVariantMap pv = b.preview(id);

    QCOMPARE(pv.value(QStringLiteral("title")).toString(), QStringLiteral("ФАКТУРА"));
    QCOMPARE(pv.value(QStringLiteral("tag")).toString(), QStringLiteral("ОРИГИНАЛ"));
    // A sales invoice number is shown padded to ten digits.
    QCOMPARE(pv.value(QStringLiteral("number")).toString(), QStringLiteral("№ 0000000001"));
    QCOMPARE(pv.value(QStringLiteral("date")).toString(), QStringLiteral("10.03.2026"));
    QCOMPARE(pv.value(QStringLiteral("currency")).toString(), QStringLiteral("EUR"));
    QVERIFY(pv.value(QStringLiteral("hasLines")).toBool() && pv.value(QStringLiteral("detailed")).toBool());
    QVERIFY(!pv.value(QStringLiteral("english")).toBool());

    // The company supplies, the partner receives.
    const QVariantList boxes = pv.value(QStringLiteral("boxes")).toList();
    QCOMPARE(texts(boxes, QStringLiteral("label")), (QStringList{"ДОСТАВЧИК", "ПОЛУЧАТЕЛ"}));
    QCOMPARE(texts(boxes, QStringLiteral("name")), (QStringList{"Вурузур ООД", "Алфа"}));
    // The partner's ЕИК was set by PrintBooks and its VAT number by the fixture. The two digit
    // strings differ, so a line that derived one from the other would fail here.
    QCOMPARE(texts(boxes, QStringLiteral("l1")),
             (QStringList{"ЕИК 203040506 · ИН по ДДС BG203040506", "ЕИК 131071587 · ИН по ДДС BG175074752"}));
    QCOMPARE(texts(boxes, QStringLiteral("l2")),
             (QStringList{"София, ул. Шипка 3 · МОЛ Петя Иванова", "Пловдив, бул. Марица 12"}));

    // Whole-cent prices in the money form, others as decimals; a zero discount is empty.
    const QVariantList lines = pv.value(QStringLiteral("lines")).toList();
    QCOMPARE(lines.size(), 2);
    // 2 × 12,50 = 25,00, less 5 % gives 23,75. The whole map is compared, so a key added to the
    // preview's lines has to be added here too.
    QCOMPARE(lines.at(0).toMap(), (QVariantMap{{"no", 1}, {"label", "Кафе"}, {"qty", "2"}, {"unit", "кг"},
                                               {"price", "12,50"}, {"discount", "5 %"}, {"rate", "20 %"},
                                               {"value", "23,75"}}));
    // The second line is 8 × 0,125 = 1,00; its price keeps three decimals because rounding it to
    // cents would no longer explain the value.
    QCOMPARE(texts(lines, QStringLiteral("price")), (QStringList{"12,50", "0,125"}));
    QCOMPARE(texts(lines, QStringLiteral("discount")), (QStringList{"5 %", ""}));

    // The base is 23,75 + 1,00 = 24,75, the VAT at 20 % is 4,95 and the total 29,70. Only the
    // amount to pay is strong.
    QCOMPARE(sumsOf(pv), (QStringList{"Данъчна основа 20 %=24,75", "ДДС 20 %=4,95", "Сума за плащане, EUR=29,70!"}));
    QCOMPARE(texts(pv.value(QStringLiteral("entries")), QStringLiteral("debit")).first(), QStringLiteral("411 Сметка 411"));
    QCOMPARE(pv.value(QStringLiteral("foot")).toString(),
             QStringLiteral("Дата на данъчното събитие: 10.03.2026 · Плащане: по банков път · Място на издаване: София · "
                            "Съставил: Иван Петров"));

    // A draft has no number yet.
    const QVariantMap draft = b.preview(b.saved(in, false));
    // The same input saved without posting: the tag tells a draft from an original, and words
    // stand where the number would be.
    QCOMPARE(draft.value(QStringLiteral("tag")).toString(), QStringLiteral("ЧЕРНОВА"));
    QCOMPARE(draft.value(QStringLiteral("number")).toString(), QStringLiteral("без номер"));
}

// The language is matched exactly, so "EN" does not switch the page, and it counts only on a sale:
// a purchase from the same partner keeps the Bulgarian captions.
void TestDocumentPreview::bilingual_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstCaption");

    QTest::newRow("sale in English") << "ФА" << "en" << "ФАКТУРА / INVOICE" << "ДОСТАВЧИК / SUPPLIER";
    QTest::newRow("language in capitals") << "ФА" << "EN" << "ФАКТУРА" << "ДОСТАВЧИК";
    QTest::newRow("purchase stays Bulgarian") << "ФП" << "en" << "ФАКТУРА" << "ДОСТАВЧИК";
}

void TestDocumentPreview::bilingual()
{
    QFETCH(QString, type);
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, firstCaption);
    PrintBooks b;
    b.db->exec(QStringLiteral("UPDATE partners SET language = ? WHERE id = ?"), {language, b.german});
    // The account follows the type, 702 for the sale and 602 for the purchase; the partner and the
    // net amount of 100,00 are the same in every row.
    DocumentInput in = PostBooks::single(type, b.german, type == QStringLiteral("ФА") ? QStringLiteral("702")
                                                                                     : QStringLiteral("602"),
                                         10000, QStringLiteral("F-7"));
    // One of the payment methods that has an English counterpart, so the foot can be checked for
    // "в брой / cash". A method typed freely is covered in creditNoteFoot.
    in.extras.paymentMethod = QStringLiteral("в брой");
    const QVariantMap pv = b.preview(b.saved(in, true));
    QCOMPARE(pv.value(QStringLiteral("title")).toString(), title);
    const QVariantList boxes = pv.value(QStringLiteral("boxes")).toList();
    QCOMPARE(boxes.first().toMap().value(QStringLiteral("label")).toString(), firstCaption);
    // The company supplies on a sale; the partner on a purchase.
    QCOMPARE(boxes.first().toMap().value(QStringLiteral("name")).toString(),
             type == QStringLiteral("ФА") ? QStringLiteral("Вурузур ООД") : QStringLiteral("Гама"));
    // Repeats the rule under test, type and exact language together, so the row with "EN" also
    // checks that the flag stays false.
    const bool english = language == QStringLiteral("en") && type == QStringLiteral("ФА");
    QCOMPARE(pv.value(QStringLiteral("english")).toBool(), english);
    if (english) {
        QCOMPARE(pv.value(QStringLiteral("tag")).toString(), QStringLiteral("ОРИГИНАЛ / ORIGINAL"));
        QVERIFY(pv.value(QStringLiteral("foot")).toString().contains(QStringLiteral("Плащане / Payment: в брой / cash")));
        // 100,00 net and 20,00 VAT. In a bilingual label the currency comes after both languages.
        QCOMPARE(sumsOf(pv).last(), QStringLiteral("Сума за плащане / Total due, EUR=120,00!"));
    }
}

// A document that is no invoice: no goods table, and the boxes hold the enterprise and the basis
// in place of supplier and recipient. The partner's typed label moves to the first line under the
// basis.
void TestDocumentPreview::plainLayout()
{
    PrintBooks b;
    DocumentInput in = PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 123456);
    in.basis = QStringLiteral("Разход за гориво");
    in.partnerLabel = QStringLiteral("Бензиностанция");
    const QVariantMap pv = b.preview(b.saved(in, true));
    QCOMPARE(pv.value(QStringLiteral("tag")).toString(), QStringLiteral("ОСЧЕТОВОДЕН"));
    QVERIFY(!pv.value(QStringLiteral("hasLines")).toBool() && !pv.value(QStringLiteral("detailed")).toBool());
    QVERIFY(pv.value(QStringLiteral("lines")).toList().isEmpty());
    const QVariantList boxes = pv.value(QStringLiteral("boxes")).toList();
    QCOMPARE(texts(boxes, QStringLiteral("label")), (QStringList{"ПРЕДПРИЯТИЕ", "ОСНОВАНИЕ"}));
    QCOMPARE(boxes.last().toMap(), (QVariantMap{{"label", "ОСНОВАНИЕ"}, {"name", "Разход за гориво"},
                                                {"l1", "Бензиностанция"}, {"l2", ""}}));
    // 123456 cents. The only sum is the total of the entries, still marked strong, with no base or
    // VAT rows.
    QCOMPARE(sumsOf(pv), QStringList{QStringLiteral("Сума на статиите, EUR=1") + Nb + QStringLiteral("234,56!")});
    QCOMPARE(texts(pv.value(QStringLiteral("entries")), QStringLiteral("credit")), QStringList{"501 Сметка 501"});
    // Drawn up by the one who entered it.
    QCOMPARE(pv.value(QStringLiteral("foot")).toString(), QStringLiteral("Съставил: Иван Петров"));
}

// The invoice is shown in its own currency, with the rate and the euro equivalents of base and VAT
// added below the total.
void TestDocumentPreview::currencyInvoice()
{
    PrintBooks b;
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.german, QStringLiteral("702"), 10000);
    in.basis = QStringLiteral("Услуга");
    in.extras.currency = QStringLiteral("USD");
    // The rate is the amount of foreign currency for one euro, so amounts are divided by it:
    // 1'080'000 stands for 1,08 USD.
    in.extras.fxRate = Decimal{1'080'000};
    const QVariantMap pv = b.preview(b.saved(in, true));
    QCOMPARE(pv.value(QStringLiteral("currency")).toString(), QStringLiteral("USD"));
    // Without goods lines: its basis as one line, once at the base in the currency, with its rate.
    QVERIFY(pv.value(QStringLiteral("detailed")).toBool());
    QCOMPARE(pv.value(QStringLiteral("lines")).toList(),
             (QVariantList{QVariantMap{{"no", 1}, {"label", "Услуга"}, {"qty", "1"}, {"unit", ""}, {"price", "100,00"},
                                       {"discount", ""}, {"rate", "20 %"}, {"value", "100,00"}}}));
    // 100,00 USD / 1,08 = 92,59 EUR, its VAT 18,52 EUR.
    QCOMPARE(sumsOf(pv), (QStringList{"Данъчна основа 20 %=100,00", "ДДС 20 %=20,00", "Сума за плащане, USD=120,00!",
                                      "Курс: 1 EUR = 1,08 USD=", "Данъчна основа в евро=92,59", "ДДС в евро=18,52"}));

    // The same invoice in lower-case "eur" counts as a foreign currency.
    const qint64 draft = b.saved(in, false);
    // Only the currency code is changed under the stored draft. The preview has to give it back as
    // stored, without turning it into capitals.
    b.db->exec(QStringLiteral("UPDATE documents SET currency = 'eur' WHERE id = ?"), {draft});
    QCOMPARE(b.preview(draft).value(QStringLiteral("currency")).toString(), QStringLiteral("eur"));
}

// Three cases of the legal basis for a zero rate: filled in from the deal when nothing was typed,
// left alone when the user typed one, and absent on an ordinary 20 % sale.
void TestDocumentPreview::zeroRateBasis_data()
{
    QTest::addColumn<QString>("deal");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("basis");
    QTest::newRow("intra-Community supply: the deal's basis") << "ВОД" << "" << "ЗДДС, чл. 53";
    QTest::newRow("a basis of the user's own stays") << "ВОД" << "чл. 53, ал. 1 от ЗДДС" << "чл. 53, ал. 1 от ЗДДС";
    QTest::newRow("a sale at 20 % has none") << "20" << "" << "";
}

void TestDocumentPreview::zeroRateBasis()
{
    QFETCH(QString, deal);
    QFETCH(QString, typed);
    QFETCH(QString, basis);
    PrintBooks b;
    // An intra-Community supply goes to a customer registered for VAT in another member state, so
    // the partner gets its number before the document is saved.
    b.db->exec(QStringLiteral("UPDATE partners SET vat_number = 'DE811569869' WHERE id = ?"), {b.german});
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.german, QStringLiteral("702"), 10000);
    in.deal = deal;
    in.extras.vatBasis = typed;
    const qint64 id = b.saved(in, true);
    // Read back through the repository, not the preview: the basis has to be stored with the
    // document, so that filling it in only while printing would fail.
    QCOMPARE(DocumentRepository(b.d()).loadExtras(id).vatBasis, basis);
    const QStringList sums = sumsOf(b.preview(id));
    // The two checks differ in strictness. Filtering looks for the word in any part of a row, so
    // no basis row in any form may appear; contains wants a whole row, here "Основание: ЗДДС, чл.
    // 53=" in the first case.
    if (basis.isEmpty())
        QVERIFY2(sums.filter(QStringLiteral("Основание")).isEmpty(), qPrintable(sums.join(QLatin1Char('|'))));
    else
        QVERIFY2(sums.contains(QStringLiteral("Основание: %1=").arg(basis)), qPrintable(sums.join(QLatin1Char('|'))));
}

void TestDocumentPreview::creditNoteFoot()
{
    PrintBooks b;
    // Posted, not a draft, because the note's line below quotes the invoice's number and date.
    const qint64 invoiceId = b.saved(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), true);
    const OpResult note = b.service().creditNote(invoiceId, Day, QStringLiteral("Грешка във фактурата"));
    QCOMPARE(note.error, QString());
    const QVariantMap pv = b.preview(note.id);
    QCOMPARE(pv.value(QStringLiteral("title")).toString(), QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ"));
    QCOMPARE(texts(pv.value(QStringLiteral("lines")), QStringLiteral("label")),
             QStringList{QStringLiteral("Кредитно известие към ф-ра 0000000001 от 10.03.2026")});
    // The minus is the typographic U+2212, not a hyphen. The note takes back the whole invoice:
    // 100,00 + 20,00.
    QCOMPARE(sumsOf(pv).last(), QStringLiteral("Сума за плащане, EUR=\u2212120,00!"));

    // Every requisite in its place; a payment method outside the four choices as typed.
    DocumentInput in = PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000);
    in.dueDate = QDate(2026, 4, 9);
    // Only the id is given; the foot looks up the number and date of that invoice. The draft is
    // itself an ordinary invoice, so these parts are printed because the fields are filled, not
    // because the type is a credit note.
    in.extras.relatedDocId = invoiceId;
    in.extras.noteReason = QStringLiteral("Върната стока");
    in.extras.taxEventDate = QDate(2026, 3, 8);
    in.extras.paymentMethod = QStringLiteral("чек");
    in.extras.place = QStringLiteral("Варна");
    in.extras.composer = QStringLiteral("Мария");
    in.extras.recipient = QStringLiteral("Иван Колев");
    // The whole string is compared, which fixes the order of the parts and the separator between
    // them.
    QCOMPARE(b.preview(b.saved(in, false)).value(QStringLiteral("foot")).toString(),
             QStringLiteral("Към фактура № 0000000001 / 10.03.2026 · Основание за известието: Върната стока · "
                            "Дата на данъчното събитие: 08.03.2026 · Плащане: чек · Срок: 09.04.2026 · "
                            "Място на издаване: Варна · Съставил: Мария · Получил: Иван Колев"));
}

void TestDocumentPreview::missingDocument()
{
    PrintBooks b;
    // An id that no document has gives an empty map, with no warning expected.
    QVERIFY(b.preview(4711).isEmpty());
    const qint64 id = b.saved(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100), false);
    // The document still exists, but a table its preview reads is gone, so the query fails. This
    // must come last, as the books are unusable afterwards.
    b.db->exec(QStringLiteral("ALTER TABLE accounts RENAME TO accounts_gone"));
    // Has to be set before the call that warns. It also makes the warning compulsory: the test
    // fails if the message does not come, so the error cannot be swallowed silently.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preview failed: ")));
    QVERIFY(b.preview(id).isEmpty());
}

// The T-account covers the time from the given date to the end of that year. Each order below
// falls on a different side of one limit, and the totals are compared both with fixed texts and
// with the ledger's turnover.
void TestDocumentPreview::tAccount()
{
    PrintBooks b;
    b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                              "VALUES ('501', 2026, 150000)"));
    // Each call writes one entry of the given cents on the given date; the last argument decides
    // whether it is posted.
    const auto order = [&](const QDate &date, const QString &debit, const QString &credit, qint64 cents, bool post) {
        DocumentInput in = PostBooks::order(debit, credit, cents);
        in.date = date;
        return b.saved(in, post);
    };
    order(QDate(2026, 1, 20), QStringLiteral("501"), QStringLiteral("411"), 20000, true); // before the range
    order(QDate(2026, 5, 4), QStringLiteral("501"), QStringLiteral("411"), 5000, true);
    order(QDate(2026, 5, 9), QStringLiteral("602"), QStringLiteral("501"), 7000, true);
    order(QDate(2026, 6, 1), QStringLiteral("602"), QStringLiteral("501"), 900, false); // a draft never counts
    order(QDate(2027, 1, 2), QStringLiteral("501"), QStringLiteral("411"), 300, true); // after the year
    DocumentInput refund = PostBooks::order(QStringLiteral("501"), QStringLiteral("411"), 100);
    refund.date = QDate(2026, 7, 1);
    // Turns the 1,00 entry into −25,00 on the debit side. A negative debit has to stay in the
    // debit column and lower its total, not move over to credit.
    b.postedWith(refund, QStringLiteral("UPDATE entries SET amount_cents = -2500 WHERE document_id = ?"));

    const QDate from(2026, 5, 1);
    const QVariantMap t = DocumentActions::tAccountOf(b.d(), QStringLiteral("501"), from);
    const AccountTurnover turnover = Ledger(b.d()).turnover(QStringLiteral("501"), from, QDate(2026, 12, 31));
    QCOMPARE(t.value(QStringLiteral("code")).toString(), QStringLiteral("501"));
    QCOMPARE(t.value(QStringLiteral("name")).toString(), QStringLiteral("Сметка 501"));
    QCOMPARE(t.value(QStringLiteral("opening")).toString(), views::balanceText(turnover.opening.cents));
    // 1 500,00 of opening balance and the 200,00 posted in January, before the range, make 1
    // 700,00.
    QCOMPARE(t.value(QStringLiteral("opening")).toString(), QStringLiteral("1") + Nb + QStringLiteral("700,00 Дт"));
    QCOMPARE(t.value(QStringLiteral("closing")).toString(), views::balanceText(turnover.closing().cents));
    QCOMPARE(t.value(QStringLiteral("debitTotal")).toString(), turnover.debit.toString());
    QCOMPARE(t.value(QStringLiteral("creditTotal")).toString(), turnover.credit.toString());
    // Of the debits, only May's 50,00 and July's −25,00 are in the range; the 3,00 of January 2027
    // is outside it. The total below is therefore 25,00.
    QCOMPARE(texts(t.value(QStringLiteral("debit")), QStringLiteral("amount")),
             (QStringList{"50,00", QStringLiteral("\u2212") + "25,00"}));
    QCOMPARE(t.value(QStringLiteral("debitTotal")).toString(), QStringLiteral("25,00"));
    // The 9,00 draft of June is missing here although its date is in the range.
    QCOMPARE(texts(t.value(QStringLiteral("credit")), QStringLiteral("amount")), QStringList{"70,00"});
    QVERIFY(texts(t.value(QStringLiteral("credit")), QStringLiteral("ref")).first().startsWith(QStringLiteral("МО ")));
    // The reference is the document's short type and its number without leading zeros, so no zero
    // may follow a space.
    QVERIFY(!texts(t.value(QStringLiteral("credit")), QStringLiteral("ref")).first().contains(QStringLiteral(" 0")));

    // A credit opening alone, in January; an account outside the chart.
    b.db->exec(QStringLiteral("INSERT INTO opening_balances (account_code, fiscal_year, amount_cents) "
                              "VALUES ('401', 2026, -150000)"));
    // A negative opening balance is shown as a credit without a sign. Nothing is posted to 401, so
    // closing equals opening and the totals are 0,00, not empty.
    const QVariantMap supplier = DocumentActions::tAccountOf(b.d(), QStringLiteral("401"), QDate(2026, 1, 1));
    QCOMPARE(supplier.value(QStringLiteral("opening")).toString(), QStringLiteral("1") + Nb + QStringLiteral("500,00 Кт"));
    QCOMPARE(supplier.value(QStringLiteral("closing")), supplier.value(QStringLiteral("opening")));
    QCOMPARE(supplier.value(QStringLiteral("debitTotal")).toString(), QStringLiteral("0,00"));
    // An unknown code still gives the full set of eight keys with an empty name and zero amounts,
    // while an empty code gives an empty map. A caller can tell the two apart by whether the map
    // is empty.
    const QVariantMap unknown = DocumentActions::tAccountOf(b.d(), QStringLiteral("999"), from);
    QCOMPARE(unknown.size(), 8);
    QCOMPARE(unknown.value(QStringLiteral("name")).toString(), QString());
    QCOMPARE(unknown.value(QStringLiteral("closing")).toString(), QStringLiteral("0,00"));
    QVERIFY(DocumentActions::tAccountOf(b.d(), QString(), from).isEmpty());

    // As in missingDocument, a failed query must warn and give an empty map; nothing after this
    // can read the entries.
    b.db->exec(QStringLiteral("ALTER TABLE entries RENAME TO entries_gone"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^T-account failed: ")));
    QVERIFY(DocumentActions::tAccountOf(b.d(), QStringLiteral("501"), from).isEmpty());
}

// Works on a map written by hand, so it needs no books. The "%1 %2" in the name would be replaced
// by later values if the page were filled by chained arg() calls.
void TestDocumentPreview::pdfHtml()
{
    // Values are escaped and never filled again; an English page has no entries.
    QVariantMap pv{{"title", "A & <B>"},
                   {"number", "№ 1"},
                   {"date", "01.02.2026"},
                   {"tag", "ОРИГИНАЛ"},
                   {"boxes", QVariantList{QVariantMap{{"label", "ДОСТАВЧИК"}, {"name", "Фирма %1 %2"}}}},
                   {"hasLines", true},
                   {"lines", QVariantList{QVariantMap{{"label", "Услуга"}, {"value", "1,00"}}}},
                   {"sums", QVariantList{QVariantMap{{"label", "Сума"}, {"value", "1,20"}, {"strong", true}}}},
                   {"entries", QVariantList{QVariantMap{{"debit", "411 "}, {"credit", "702 "}, {"amount", "1,00"}}}},
                   {"currency", "EUR"},
                   {"foot", "Съставил: X"}};
    QString html = views::DocumentPrinting::pageHtml(pv, 300);
    QVERIFY(html.contains(QStringLiteral(">A &amp; &lt;B&gt;</span>")));
    QVERIFY(html.contains(QStringLiteral("<b>Фирма %1 %2</b>")));
    // With a logo size above zero the page refers to the image by name; with 0, as further down,
    // there is no image tag at all.
    QVERIFY(html.contains(QStringLiteral("<img src=\"tuvel-logo\" height=\"56\"/>")));
    // The map has no "detailed" key, so the table has just the description and the base, with the
    // currency in the heading.
    QVERIFY(html.contains(QStringLiteral("ОПИСАНИЕ НА ДОСТАВКАТА</td><td align=\"right\">ДАНЪЧНА ОСНОВА, EUR")));
    QVERIFY(html.contains(QStringLiteral("<tr style=\"font-weight:700; color:#1d5c45\"><td>Сума</td>")));
    QVERIFY(html.contains(QStringLiteral("СЧЕТОВОДНА СТАТИЯ")));
    // The same map is rendered again with one key added. The entries are still in it, so leaving
    // them out is the page's own decision from the "english" flag.
    pv.insert(QStringLiteral("english"), true);
    html = views::DocumentPrinting::pageHtml(pv, 0);
    QVERIFY(!html.contains(QStringLiteral("СЧЕТОВОДНА СТАТИЯ")) && !html.contains(QStringLiteral("411 ")));
    QVERIFY(!html.contains(QStringLiteral("<img")));
    QVERIFY(html.contains(QStringLiteral("ОПИСАНИЕ НА ДОСТАВКАТА / DESCRIPTION")));
}

// The cost of the goods sold (Дт 702 / Кт 304) stays in the preview but not on the paper for the customer; the
// sale's own lines, though they carry the item too, are printed.
void TestDocumentPreview::stockCostNotPrinted()
{
    PrintBooks b;
    b.db->exec(QStringLiteral("INSERT OR IGNORE INTO accounts (code, name, kind) VALUES ('304', 'Стоки', 'active')"));
    b.db->exec(QStringLiteral("INSERT INTO stock_items (id, code, name) VALUES (5, 'S5', 'Кафе')"));
    // Saved as a draft so that its entries can be changed before it is marked posted. The steps of
    // postedWith are written out here because two statements have to run in between.
    const qint64 id = b.saved(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), false);
    // Puts the item on the revenue line as well. Hiding every entry that carries an item would
    // then lose the 100,00 from the page and fail below.
    b.db->exec(QStringLiteral("UPDATE entries SET item_id = 5 WHERE document_id = ? AND credit_code = '702'"), {id});
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                              "item_id) VALUES (?, 3, '702', '304', 6000, 'Отчетна стойност: 1 бр Кафе', 5)"),
               {id});
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '8' WHERE id = ?"), {id});
    const QVariantMap pv = b.preview(id);
    // The preview keeps all three entries: revenue, VAT and cost. Only pageHtml leaves out the
    // last.
    QCOMPARE(texts(pv.value(QStringLiteral("entries")), QStringLiteral("amount")),
             (QStringList{QStringLiteral("100,00"), QStringLiteral("20,00"), QStringLiteral("60,00")}));
    const QString html = views::DocumentPrinting::pageHtml(pv, 0);
    QVERIFY(html.contains(QStringLiteral("СЧЕТОВОДНА СТАТИЯ")));
    QVERIFY(html.contains(QStringLiteral("<b>100,00</b>")));
    QVERIFY(html.contains(QStringLiteral("<b>20,00</b>")));
    QVERIFY(!html.contains(QStringLiteral("60,00")));
    QVERIFY(!html.contains(QStringLiteral("Кт</b> 304")));

    // A storno by reverse entry, or a credit note taking the goods back, debits the stock account: still the cost.
    const qint64 storno =
        b.saved(PostBooks::single(QStringLiteral("ФА"), b.bgWithVat, QStringLiteral("702"), 10000), false);
    b.db->exec(QStringLiteral("UPDATE entries SET item_id = 5 WHERE document_id = ? AND credit_code = '702'"),
               {storno});
    // The same cost with debit and credit exchanged. The page must recognise the stock account on
    // either side.
    b.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note, "
                              "item_id) VALUES (?, 3, '304', '702', 6000, 'Отчетна стойност: 1 бр Кафе', 5)"),
               {storno});
    b.db->exec(QStringLiteral("UPDATE documents SET status = 'posted', number = '9' WHERE id = ?"), {storno});
    const QString back = views::DocumentPrinting::pageHtml(b.preview(storno), 0);
    QVERIFY(back.contains(QStringLiteral("<b>100,00</b>")));
    QVERIFY(!back.contains(QStringLiteral("60,00")));
    QVERIFY(!back.contains(QStringLiteral("Дт</b> 304")));

    // A purchase that credits the stock account is not a sale: everything prints.
    const qint64 buy = b.postedWith(PostBooks::order(QStringLiteral("702"), QStringLiteral("304"), 6000),
                                    QStringLiteral("UPDATE entries SET item_id = 5 WHERE document_id = ?"));
    // The accounts and the item match the cost line hidden above, but the document is an order and
    // not a sales invoice, so these alone must not hide an entry.
    QVERIFY(views::DocumentPrinting::pageHtml(b.preview(buy), 0).contains(QStringLiteral("<b>60,00</b>")));
}

// Runs with a core application only. What the tests call, pageHtml included, must therefore manage
// without fonts, pixmaps or windows.
QTEST_GUILESS_MAIN(TestDocumentPreview)
#include "tst_documentpreview.moc"
