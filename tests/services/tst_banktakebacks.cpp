#include "ledgerfixture.h"

#include "core/ledger.h"
#include "services/bank.h"
#include "services/documents.h"
#include "services/postingrules.h"

using namespace tuvel;
using tuvel::test::LedgerBooks;

namespace {

const QString Actor = QStringLiteral("Иван Петров");
const QString AlfaIban = QStringLiteral("BG22UNCR70001522334455");
const QString Alfa = QStringLiteral("Алфа ЕООД");

// Алфа ЕООД, known by its IBAN, and the default bank account on 503. Алфа's ФА 1 of 1 000,00 of 01.01.2026 (or our
// ФП 1 from it) paid `paid` cents through the bank on 10.01: what it paid above 1 000,00 is Алфа's credit.
struct TakeBacks : LedgerBooks {
    qint64 alfa = 0;
    bool supplier = false;

    explicit TakeBacks(qint64 paid, bool fromSupplier = false)
        : supplier(fromSupplier)
    {
        PostingRuleService::insertDefaults(*db);
        alfa = partner(Alfa);
        db->exec(QStringLiteral("UPDATE partners SET iban = ? WHERE id = ?"), {AlfaIban, alfa});
        defaultBank(Actor, QStringLiteral("BG80BNBG96611020345678"));
        const QDate day(2026, 1, 1);
        const qint64 invoice = supplier ? this->invoice(QStringLiteral("ФП"), DocKind::Buy, alfa, day, 100000, 0)
                                        : sale(alfa, day, 100000, 0);
        payment(QDate(2026, 1, 10),
                {supplier ? line(QStringLiteral("401"), QStringLiteral("503"), paid, alfa)
                          : line(QStringLiteral("503"), QStringLiteral("411"), paid, alfa)},
                {SettlementInput{1, docKey(invoice), Money{paid}, {}, true}});
    }

    DocumentService documents() const { return DocumentService(d(), Actor, PostingAccounts{}); }

    // The refund's mark and its take-back's, on the side of the partner.
    QString refundMark() const { return supplier ? QStringLiteral("C") : QStringLiteral("D"); }
    QString backMark() const { return supplier ? QStringLiteral("RC") : QStringLiteral("RD"); }

    // An MT940 statement numbered `number` of `day` of Алфа's movements of 50,00, each of its mark and details,
    // imported as a draft; its notes into `notes`. `beta`: 200,00 from Бета ООД, a payer the books do not know,
    // comes first.
    OpResult import(const QList<std::pair<QString, QString>> &movements, int number, const QDate &day,
                    QStringList *notes = nullptr, bool beta = false) const
    {
        const QString date = day.toString(QStringLiteral("yyMMdd"));
        QString text =
            QStringLiteral(":20:R%1\n:25:BG80BNBG96611020345678\n:28C:%1/1\n:60F:C%2EUR0,00\n").arg(number).arg(date);
        qint64 closing = 0;
        if (beta) {
            closing += 20000;
            text += QStringLiteral(":61:%1%2C200,00NTRFNONREF\n:86:?20Аванс?32Бета ООД?31BG18RZBB91550123456789\n")
                        .arg(date, date.mid(2));
        }
        for (const auto &[mark, details] : movements) {
            closing += mark == QLatin1String("C") || mark == QLatin1String("RD") ? 5000 : -5000;
            text += QStringLiteral(":61:%1%2%3%4NTRFNONREF\n:86:?20%5?32%6?31%7\n")
                        .arg(date, date.mid(2), mark, QStringLiteral("50,00"), details, Alfa, AlfaIban);
        }
        text += QStringLiteral(":62F:%1%2EUR%3\n")
                    .arg(closing < 0 ? QStringLiteral("D") : QStringLiteral("C"), date,
                         Money{std::abs(closing)}.toPlainString().replace(QLatin1Char('.'), QLatin1Char(',')));
        return BankService{d(), Actor}.importStatement(text.toUtf8(), QStringLiteral("s%1.sta").arg(number), 0, notes);
    }

    // The same, posted; its document.
    qint64 posted(const QList<std::pair<QString, QString>> &movements, int number, const QDate &day)
    {
        const OpResult r = import(movements, number, day);
        if (!r.ok() || !documents().post(r.id).ok())
            qWarning("statement %d not posted: %s", number, qPrintable(r.error));
        return r.id;
    }

    // The draft's line `lineNo` given the text `note` and saved again, as the document's form saves it.
    QString rewrite(qint64 doc, int lineNo, const QString &note)
    {
        DocumentService service = documents();
        std::optional<Document> draft = service.repository.load(doc);
        DocumentInput in;
        in.id = doc;
        in.typeCode = draft->typeCode;
        in.date = draft->date;
        in.partnerLabel = draft->partnerName;
        in.basis = draft->basis;
        in.settlements = settlements().forDocument(doc);
        for (SettlementInput &row : in.settlements)
            row.amount = row.amount.cents < 0 ? -row.amount : row.amount;
        draft->lines[lineNo - 1].note = note;
        return service.saveLines(in, draft->lines, false).error;
    }

    // The draft saved again with its lines `sources` (stored numbers, in their new order), as the document's form
    // saves it once lines are removed or moved: each settlement row goes with its line.
    QString keepLines(qint64 doc, const QList<int> &sources)
    {
        DocumentService service = documents();
        const std::optional<Document> draft = service.repository.load(doc);
        DocumentInput in;
        in.id = doc;
        in.typeCode = draft->typeCode;
        in.date = draft->date;
        in.partnerLabel = draft->partnerName;
        in.basis = draft->basis;
        in.lineSources = sources;
        QList<EntryLine> lines;
        for (const int source : sources)
            lines << draft->lines.at(source - 1);
        for (SettlementInput row : settlements().forDocument(doc)) {
            row.lineNo = qint32(sources.indexOf(int(row.lineNo)) + 1);
            row.amount = row.amount.cents < 0 ? -row.amount : row.amount;
            if (row.lineNo > 0)
                in.settlements << row;
        }
        return service.saveLines(in, lines, false).error;
    }

    // The items of the take-backs made so far named no refund, as in a file of before they did.
    void forgetLinks() const
    {
        db->exec(QStringLiteral("UPDATE open_items SET takes_back_doc_id = NULL, takes_back_line_no = NULL"));
    }

    Money balance(const char *account) const
    {
        return Ledger(d()).balance(QString::fromLatin1(account), QDate(2026, 12, 31));
    }

    // Алфа's credit, all its items of the side together.
    Money credit() const
    {
        Money sum;
        for (const OpenItem &item :
             settlements().items(supplier ? SettlementSide::Payable : SettlementSide::Receivable, true)) {
            if (item.partnerId == alfa && item.paid > item.amount)
                sum += item.paid - item.amount;
        }
        return sum;
    }
};

const QString Refund = QStringLiteral("Връщане на надплатено");
const QString Back = QStringLiteral("Върнат превод");

} // namespace

class TestBankTakeBacks : public QObject {
    Q_OBJECT

private slots:
    // ФА 1 paid 1 050,00: its 50,00 refunded (20.03) and the refund taken back by the bank (21.03), the take-back's
    // line given another text before it is posted. A later marked 50,00 (25.03) finds the refund taken back all the
    // same and stays on 401; Алфа's credit stays 50,00.
    // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00 = −50,00; 401: −50,00.
    void rewrittenTakeBackKeepsItsRefund_data()
    {
        QTest::addColumn<bool>("same"); // the refund and its take-back in one statement
        QTest::addColumn<bool>("older"); // the take-back's item names no refund: known by its text
        QTest::newRow("the refund in an earlier statement") << false << false;
        QTest::newRow("the refund in the take-back's statement") << true << false;
        QTest::newRow("a file of before, its text kept") << false << true;
    }
    void rewrittenTakeBackKeepsItsRefund()
    {
        QFETCH(bool, same);
        QFETCH(bool, older);
        TakeBacks b(105000);
        if (!same)
            b.posted({{b.refundMark(), Refund}}, 7, QDate(2026, 3, 20));
        QList<std::pair<QString, QString>> movements;
        if (same)
            movements.append({b.refundMark(), Refund});
        movements.append({b.backMark(), Back});
        const OpResult taken = b.import(movements, 8, QDate(2026, 3, 21));
        QCOMPARE(taken.error, QString());
        QCOMPARE(b.bookedLines(taken.id, b.alfa).constLast(),
                 QStringLiteral("503 411 50,00 Неуспешно връщане на надплатена сума на Алфа ЕООД по ФА 1 (сторно от "
                                "банката)"));
        if (!older)
            QCOMPARE(b.rewrite(taken.id, int(movements.size()), QStringLiteral("Върнат от банката превод")), QString());
        QCOMPARE(b.documents().post(taken.id).error, QString());
        if (older)
            b.forgetLinks();
        QStringList notes;
        const OpResult again = b.import({{b.backMark(), QStringLiteral("Сторно на превод")}}, 9, QDate(2026, 3, 25), &notes);
        QCOMPARE(again.error, QString());
        QCOMPARE(b.bookedLines(again.id, b.alfa),
                 QStringList{"503 401 50,00 Постъпление от Алфа ЕООД (сторно от банката)"});
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")),
                 QStringList{"Движение 1 за 50,00 EUR е сторно от банката и не назовава фактура: плащането по банка с "
                             "Алфа ЕООД за 50,00 EUR вече е върнато или не е разнесено само по фактури. Сумата остава "
                             "по сметка 401 на Алфа ЕООД; разнесете я ръчно."});
        QCOMPARE(b.documents().post(again.id).error, QString());
        QCOMPARE(b.balance("411").cents, qint64(-5000));
        QCOMPARE(b.balance("401").cents, qint64(-5000));
        QCOMPARE(b.credit(), Money{5000});
    }

    // ФА 1 paid 1 100,00: R1 refunds 50,00 of it by the statement of 15.01 (БИ 1), R2 the other 50,00 by that of
    // 15.02 (БИ 2). The February statement's marked 50,00 is imported first and takes back R2, the latest by its day;
    // then the January one's takes back R1, the only refund by 15.01. Both stand as Алфа's credit again, and each
    // refund's storno names its own take-back. `older`: the February take-back names no refund (a file of before),
    // known by its text, and still stands for R2.
    // 411: 1 000,00 − 1 100,00 + 50,00 + 50,00 − 50,00 − 50,00 = −100,00; 401 untouched.
    void latestRefundIsTakenBack_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("the take-backs name their refunds") << false;
        QTest::newRow("the February take-back known by its text") << true;
    }
    void latestRefundIsTakenBack()
    {
        QFETCH(bool, older);
        TakeBacks b(110000);
        const qint64 r1 = b.posted({{b.refundMark(), Refund}}, 1, QDate(2026, 1, 15));
        const qint64 r2 = b.posted({{b.refundMark(), Refund}}, 2, QDate(2026, 2, 15));
        const QString back = QStringLiteral("503 411 50,00 Неуспешно връщане на надплатена сума на Алфа ЕООД по ФА 1 "
                                            "(сторно от банката)");
        QStringList notes;
        const OpResult february = b.import({{b.backMark(), Back}}, 3, QDate(2026, 2, 15), &notes);
        QCOMPARE(february.error, QString());
        QCOMPARE(b.bookedLines(february.id, b.alfa), QStringList{back});
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")), QStringList());
        QCOMPARE(b.documents().post(february.id).error, QString());
        if (older)
            b.forgetLinks();
        const OpResult january = b.import({{b.backMark(), Back}}, 4, QDate(2026, 1, 15), &notes);
        QCOMPARE(january.error, QString());
        QCOMPARE(b.bookedLines(january.id, b.alfa), QStringList{back});
        QCOMPARE(notes.filter(QStringLiteral("сторно от банката")), QStringList());
        QCOMPARE(b.documents().post(january.id).error, QString());
        QCOMPARE(b.balance("411").cents, qint64(-10000));
        QCOMPARE(b.balance("401").cents, qint64(0));
        QCOMPARE(b.credit(), Money{10000});
        const QString refused = QStringLiteral("Връщането на надплатена сума на Алфа ЕООД по ред 1 е взето обратно от "
                                               "банката с %1: сторнирайте първо %1, после документа.");
        QCOMPARE(b.documents().storno(r2, QDate(2026, 3, 31)).error, refused.arg(QStringLiteral("БИ 3")));
        QCOMPARE(b.documents().storno(r1, QDate(2026, 3, 31)).error, refused.arg(QStringLiteral("БИ 4")));
    }

    // A refund of 50,00 (20.03) taken back by the bank (21.03): its storno is refused while the take-back stands,
    // naming it (БИ 2), and nothing changes; once the take-back is stornoed the refund is. A refund whose take-back is
    // in its own statement goes with it. "supplier": our ФП 1 paid 1 050,00, Алфа's refund of the 50,00 taken back.
    // 411 (401 for the supplier, its sign turned) once both are stornoed: 1 000,00 − 1 050,00 = −50,00, and while the
    // storno is refused: 1 000,00 − 1 050,00 + 50,00 − 50,00 = −50,00 as well; Алфа's credit 50,00 throughout.
    void refundStornoWaitsForItsTakeBack_data()
    {
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("refusal");
        const QString customer = QStringLiteral("Връщането на надплатена сума на Алфа ЕООД по ред 1 е взето обратно от "
                                                "банката с БИ 2: сторнирайте първо БИ 2, после документа.");
        QTest::newRow("a customer's refund") << false << false << false << customer;
        QTest::newRow("a supplier's refund")
            << true << false << false
            << QStringLiteral("Възстановяването на надплатена сума от Алфа ЕООД по ред 1 е взето обратно от банката с "
                              "БИ 2: сторнирайте първо БИ 2, после документа.");
        QTest::newRow("a take-back of a file of before") << false << false << true << customer;
        QTest::newRow("the take-back in the refund's statement") << false << true << false << QString();
    }
    void refundStornoWaitsForItsTakeBack()
    {
        QFETCH(bool, supplier);
        QFETCH(bool, same);
        QFETCH(bool, older);
        QFETCH(QString, refusal);
        TakeBacks b(105000, supplier);
        const qint64 refund = same ? b.posted({{b.refundMark(), Refund}, {b.backMark(), Back}}, 7, QDate(2026, 3, 20))
                                   : b.posted({{b.refundMark(), Refund}}, 7, QDate(2026, 3, 20));
        const qint64 takeBack = same ? 0 : b.posted({{b.backMark(), Back}}, 8, QDate(2026, 3, 21));
        if (older)
            b.forgetLinks();
        const qint64 sign = supplier ? -1 : 1;
        const char *account = supplier ? "401" : "411";
        QCOMPARE(b.documents().storno(refund, QDate(2026, 3, 31)).error, refusal);
        QCOMPARE(b.balance(account).cents, sign * -5000);
        QCOMPARE(b.credit(), Money{5000});
        if (refusal.isEmpty())
            return;
        QCOMPARE(b.documents().storno(takeBack, QDate(2026, 3, 31)).error, QString());
        QCOMPARE(b.documents().storno(refund, QDate(2026, 3, 31)).error, QString());
        QCOMPARE(b.balance(account).cents, sign * -5000);
        QCOMPARE(b.credit(), Money{5000});
    }

    // ФА 1 paid 1 050,00 (`earlier`: 1 100,00, and 50,00 of it refunded by the statement of 15.03). The statement of
    // 21.03: line 1 Бета ООД's 200,00, line 2 a refund of 50,00 to Алфа, line 3 the bank's take-back of it; its lines
    // removed or moved before it is posted. The take-back keeps to its refund where the refund's line went; with
    // that line removed it takes back the earlier refund, known by its text. A later marked 50,00 from Алфа (25.03)
    // finds nothing to take back again and stays on 401. Бета's 200,00, kept, stays on 411 with no partner.
    // 411: 1 000,00 − 1 050,00 + 50,00 − 50,00 = −50,00, less Бета's 200,00 = −250,00 (with the earlier:
    // 1 000,00 − 1 100,00 + 50,00 − 50,00 − 200,00 = −300,00); 401: −50,00; Алфа's credit 50,00 (with the earlier
    // 100,00: 100,00 overpaid, 50,00 refunded, 50,00 taken back).
    void takeBackFollowsItsRefundsLine_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QList<int>>("sources");
        QTest::addColumn<qint64>("receivable");
        QTest::addColumn<qint64>("credit");
        QTest::newRow("a line before the refund removed") << false << QList<int>{2, 3} << qint64(-5000) << qint64(5000);
        QTest::newRow("the take-back moved before its refund")
            << false << QList<int>{1, 3, 2} << qint64(-25000) << qint64(5000);
        QTest::newRow("the refund's line removed, an earlier refund posted")
            << true << QList<int>{1, 3} << qint64(-30000) << qint64(10000);
    }
    void takeBackFollowsItsRefundsLine()
    {
        QFETCH(bool, earlier);
        QFETCH(QList<int>, sources);
        QFETCH(qint64, receivable);
        QFETCH(qint64, credit);
        TakeBacks b(earlier ? 110000 : 105000);
        if (earlier)
            b.posted({{b.refundMark(), Refund}}, 6, QDate(2026, 3, 15));
        const OpResult taken =
            b.import({{b.refundMark(), Refund}, {b.backMark(), Back}}, 8, QDate(2026, 3, 21), nullptr, true);
        QCOMPARE(taken.error, QString());
        QCOMPARE(b.keepLines(taken.id, sources), QString());
        QCOMPARE(b.documents().post(taken.id).error, QString());
        QStringList notes;
        const OpResult again = b.import({{b.backMark(), QStringLiteral("Сторно на превод")}}, 9, QDate(2026, 3, 25), &notes);
        QCOMPARE(again.error, QString());
        QCOMPARE(b.bookedLines(again.id, b.alfa),
                 QStringList{"503 401 50,00 Постъпление от Алфа ЕООД (сторно от банката)"});
        QCOMPARE(notes.filter(QStringLiteral("вече е върнато")).size(), 1);
        QCOMPARE(b.documents().post(again.id).error, QString());
        QCOMPARE(b.balance("411").cents, receivable);
        QCOMPARE(b.balance("401").cents, qint64(-5000));
        QCOMPARE(b.credit(), Money{credit});
    }

    // ФА 1 paid 1 050,00 (our ФП 1, "supplier"), its 50,00 refunded by БИ 1 (20.03) and the refund taken back by the
    // statement of 21.03, still a draft: БИ 1 may be stornoed, and then the take-back is not posted, naming the
    // refund and its storno. So too the copy of a take-back stornoed and copied, БИ 1 stornoed after it.
    // 411 (401 for the supplier, its sign turned): 1 000,00 − 1 050,00 + 50,00 − 50,00 = −50,00 (the copy's: the
    // take-back's 50,00 and its storno's too) and Алфа's credit 50,00; posted, the take-back would make them −100,00
    // and 100,00.
    void takeBackOfStornoedRefundIsNotPosted_data()
    {
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("refusal");
        const QString customer = QStringLiteral("Ред 1 взема обратно връщането на надплатена сума на Алфа ЕООД по ред 1 "
                                                "на БИ 1, а документът БИ 1 вече е сторниран (СТ 1): поправете реда, "
                                                "преди да осчетоводите документа.");
        QTest::newRow("a customer's refund") << false << false << customer;
        QTest::newRow("a supplier's refund")
            << true << false
            << QStringLiteral("Ред 1 взема обратно възстановяването на надплатена сума от Алфа ЕООД по ред 1 на БИ 1, а "
                              "документът БИ 1 вече е сторниран (СТ 1): поправете реда, преди да осчетоводите "
                              "документа.");
        QTest::newRow("the copy of a take-back stornoed") << false << true << customer;
    }
    void takeBackOfStornoedRefundIsNotPosted()
    {
        QFETCH(bool, supplier);
        QFETCH(bool, copy);
        QFETCH(QString, refusal);
        TakeBacks b(105000, supplier);
        const qint64 refund = b.posted({{b.refundMark(), Refund}}, 7, QDate(2026, 3, 20));
        qint64 draft = 0;
        if (copy) {
            const qint64 takeBack = b.posted({{b.backMark(), Back}}, 8, QDate(2026, 3, 21));
            QCOMPARE(b.documents().storno(takeBack, QDate(2026, 3, 31)).error, QString());
            const OpResult copied = b.documents().clone(takeBack, QDate(2026, 3, 31));
            QCOMPARE(copied.error, QString());
            draft = copied.id;
        } else {
            const OpResult imported = b.import({{b.backMark(), Back}}, 8, QDate(2026, 3, 21));
            QCOMPARE(imported.error, QString());
            draft = imported.id;
        }
        QCOMPARE(b.documents().storno(refund, QDate(2026, 3, 31)).error, QString());
        QCOMPARE(b.documents().post(draft).error, refusal);
        const qint64 sign = supplier ? -1 : 1;
        QCOMPARE(b.balance(supplier ? "401" : "411").cents, sign * -5000);
        QCOMPARE(b.credit(), Money{5000});
    }
};

QTEST_GUILESS_MAIN(TestBankTakeBacks)
#include "tst_banktakebacks.moc"
