// An exchange file read again: the documents taken from it before that the source has changed, reversed or deleted
// since, and the source's year close.

#include "exchangefixture.h"

#include "services/documents.h"
#include "services/exchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString &User = ExchangeUser;

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

// A small file of the format around the given documents.
QJsonObject fileWith(const QJsonArray &documents, const QJsonArray &accounts = {})
{
    return QJsonObject{{"format", "orx-exchange"}, {"version", 1}, {"accounts", accounts}, {"documents", documents}};
}

QJsonObject line(const QString &debit, const QString &credit, const QJsonValue &amount)
{
    return QJsonObject{{"debit", debit}, {"credit", credit}, {"amount", amount}, {"note", ""}};
}

QJsonObject document(const QString &type, const QString &number, const QJsonArray &lines)
{
    return QJsonObject{{"type", type}, {"number", number}, {"date", "2026-03-10"}, {"basis", "Продажба"}, {"lines", lines}};
}

// The small chart with the accounts the documents of these tests use.
void chart(Books &b)
{
    b.smallChart();
    b.account(QStringLiteral("411"), QStringLiteral("active"), QStringLiteral("41"));
    b.account(QStringLiteral("702"), QStringLiteral("income"), QStringLiteral("70"));
}

// The source's order of materials of 20.03.2026, Дт 602 Кт 401 500,00.
DocumentInput materials()
{
    DocumentInput order;
    order.typeCode = QStringLiteral("МО");
    order.date = QDate(2026, 3, 20);
    order.basis = QStringLiteral("Материали");
    return order;
}

} // namespace

class TestExchangeReread : public QObject {
    Q_OBJECT

private slots:
    void changedAtSource_data();
    void changedAtSource();
    void yearClose();
    void yearCloseTakenBefore_data();
    void yearCloseTakenBefore();
    void missingAtSource();
    void missingTakenEarlier();
    void missingAfterExport();
    void reversedHereTakenAgain();
};

void TestExchangeReread::changedAtSource_data()
{
    QTest::addColumn<qint64>("cents"); // the order's amount at the source when its file is read again
    QTest::addColumn<bool>("post");    // posted at the source since
    QTest::addColumn<bool>("before");  // taken before the company kept what a document stood for
    QTest::addColumn<qint64>("here");  // the copy's amount here when the file is read again
    QTest::addColumn<QString>("named"); // "changed", "differing" or empty

    QTest::newRow("unchanged draft") << qint64(50000) << false << false << qint64(50000) << QString();
    QTest::newRow("corrected and posted") << qint64(65000) << true << false << qint64(50000) << QStringLiteral("changed");
    QTest::newRow("posted as it was") << qint64(50000) << true << false << qint64(50000) << QStringLiteral("changed");
    // The copy's own edit is not the source's change.
    QTest::newRow("edited here") << qint64(50000) << false << false << qint64(52000) << QString();
    // A copy taken earlier is compared with its own lines: a new amount shows, a posting alone cannot, and which
    // side changed cannot be told.
    QTest::newRow("corrected, taken earlier") << qint64(65000) << false << true << qint64(50000) << QStringLiteral("differing");
    QTest::newRow("edited here, taken earlier") << qint64(50000) << false << true << qint64(52000) << QStringLiteral("differing");
    QTest::newRow("posted as it was, taken earlier") << qint64(50000) << true << true << qint64(50000) << QString();
}

// A draft order of 20.03.2026, Дт 602 Кт 401 500,00, taken from the source's file; the source corrects it or posts
// it, and its file read again: the copy stays as taken, 500,00, and the import names the document the source
// changed instead of counting it among those plainly taken before.
void TestExchangeReread::changedAtSource()
{
    QFETCH(qint64, cents);
    QFETCH(bool, post);
    QFETCH(bool, before);
    QFETCH(qint64, here);
    QFETCH(QString, named);
    PostBooks a;
    DocumentService s = a.service();
    DocumentInput order = materials();
    const SavedDocument draft = s.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), 50000, {})}, false);
    QCOMPARE(draft.error, QString());
    const ExchangeService source{a.d(), User};
    TempCompany b;
    const ExchangeService target{*b.db, User};
    const ImportResult first = target.importJson(source.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    QCOMPARE(first.error, QString());
    QCOMPARE(first.documents, 1);
    if (before)
        b.db->exec(QStringLiteral("UPDATE exchange_documents SET digest = NULL"));
    b.db->exec(QStringLiteral("UPDATE entries SET amount_cents = ?"), {here});

    order.id = draft.id;
    if (cents != 50000 || post)
        QCOMPARE(s.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), cents, {})}, post).error, QString());
    const ImportResult again = target.importJson(source.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    QCOMPARE(again.error, QString());
    QCOMPARE(again.documents, 0);
    const QString number = a.field(QStringLiteral("number"), draft.id);
    const QString name = number.isEmpty() ? QStringLiteral("МО от 20.03.2026") : QStringLiteral("МО %1 от 20.03.2026").arg(number);
    QCOMPARE(again.changed, named == QLatin1String("changed") ? QStringList{name} : QStringList{});
    QCOMPARE(again.differing, named == QLatin1String("differing") ? QStringList{name} : QStringList{});
    QCOMPARE(again.skipped, named.isEmpty() ? 1 : 0);
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT d.status, e.debit_code, e.credit_code, e.amount_cents FROM documents d "
                                          "JOIN entries e ON e.document_id = d.id")),
             (QList<QStringList>{{"draft", "602", "401", QString::number(here)}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа")
                 + (named == QLatin1String("changed")     ? QStringLiteral(", променени при източника след внасянето: 1 документ")
                    : named == QLatin1String("differing") ? QStringLiteral(", различни от копието тук: 1 документ")
                                                          : QStringLiteral(", вече внесени и пропуснати: 1 документ")));
}

// The year's close of the source is not taken: a draft of it, posted, would close the company's year on the
// source's figures. The import names it and takes the rest of the file.
void TestExchangeReread::yearClose()
{
    Books b;
    chart(b);
    QJsonObject close{{"type", "ПС"}, {"number", "0000000001"}, {"date", "2026-12-31"}, {"id", "40"},
                      {"basis", "Приключване на 2026 г."}, {"status", "posted"},
                      {"lines", QJsonArray{line("702", "123", "1990.00")}}};
    QJsonObject sale = document("ФА", "0000001203", QJsonArray{line("411", "702", "1990.00")});
    sale.insert("id", "39");
    const QJsonObject file = fileWith(QJsonArray{sale, close},
                                      QJsonArray{QJsonObject{{"code", "123"}, {"name", "Печалби и загуби от текущата година"},
                                                             {"kind", "active_passive"}}});
    const ExchangeService service{*b.db, User};
    for (int reading = 1; reading <= 2; ++reading) {
        const ImportResult r = service.importJson(json(file));
        QCOMPARE(r.error, QString());
        QCOMPARE(QList<int>({r.documents, r.skipped}), reading == 1 ? QList<int>({1, 0}) : QList<int>({0, 1}));
        QCOMPARE(r.leftOut, QStringList{QStringLiteral("ПС 0000000001 от 31.12.2026")});
    }
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT type_code, basis FROM documents")),
             (QList<QStringList>{{"МО", "ФА 0000001203: Продажба"}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа, "
                            "вече внесени и пропуснати: 1 документ, невнесени приключвания на годината: 1 документ"));
}

// Invoice ФА 0000001203 of 05.11.2026 at the source: 1 990,00 and 20 % VAT 398,00, Дт 411 2 388,00. Its 2026 file is
// taken and the copy posted here; the source then reverses it on 10.12.2026, so that its 2026 file holds neither. The
// file read again names the invoice as the source named it, with its copy's number here, every time, and changes
// nothing; a file of another period, or the
// documents taken from another company or from another year of the source, are not named.
void TestExchangeReread::missingAtSource()
{
    PostBooks a;
    a.d().exec(QStringLiteral("INSERT OR REPLACE INTO company (id, name, eik) VALUES (1, 'Алфа-Трейд ООД', '131111110')"));
    DocumentService s = a.service();
    DocumentInput sale = PostBooks::single(QStringLiteral("ФА"), a.bgWithVat, QStringLiteral("702"), 199000,
                                           QStringLiteral("0000001203"));
    sale.date = QDate(2026, 11, 5);
    const OpResult invoice = s.save(sale, true);
    QCOMPARE(invoice.error, QString());
    QCOMPARE(a.codes(invoice.id), (QStringList{"411/702 199000", "411/4532 39800"}));
    DocumentInput order;
    order.typeCode = QStringLiteral("МО");
    order.date = QDate(2025, 12, 20);
    order.basis = QStringLiteral("Материали");
    QCOMPARE(s.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), 50000, {})}, true).error, QString());
    const ExchangeService source{a.d(), User};
    const auto year = [&](int y) { return source.exportJson(QDate(y, 1, 1), QDate(y, 12, 31)); };

    TempCompany b;
    const ExchangeService target{*b.db, User};
    // The source's order of 2025, and another company's of 20.11.2026, taken first.
    QJsonObject other = fileWith(QJsonArray{QJsonObject{{"id", "5"}, {"type", "МО"}, {"date", "2026-11-20"},
                                                        {"basis", "Наем"}, {"lines", QJsonArray{line("602", "401", "300.00")}}}});
    other.insert("company", QJsonObject{{"eik", "175074752"}});
    other.insert("period", QJsonObject{{"from", "2026-01-01"}, {"to", "2026-12-31"}});
    for (const QByteArray &file : {year(2025), json(other)}) {
        const ImportResult r = target.importJson(file);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.documents, 1);
    }
    const ImportResult first = target.importJson(year(2026));
    QCOMPARE(first.error, QString());
    QCOMPARE(first.documents, 1);
    QCOMPARE(first.missing, QStringList{});
    const qint64 copy = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    DocumentService here(*b.db, User, PostingAccounts{});
    QCOMPARE(here.post(copy).error, QString());
    const QString number = b.db->scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {copy}).toString();
    QVERIFY(!number.isEmpty());
    // The invoice's number at the source, which its series gave it on posting.
    const QString copyNamed =
        QStringLiteral("ФА %1 от 05.11.2026 (тук МО %2)").arg(a.field(QStringLiteral("number"), invoice.id), number);

    QCOMPARE(s.storno(invoice.id, QDate(2026, 12, 10)).error, QString());
    QVERIFY(QJsonDocument::fromJson(year(2026)).object().value("documents").toArray().isEmpty());
    const QString books = QStringLiteral("SELECT d.type_code, d.status, e.debit_code, e.credit_code, e.amount_cents "
                                         "FROM documents d JOIN entries e ON e.document_id = d.id WHERE d.id = %1 "
                                         "ORDER BY e.line_no")
                              .arg(copy);
    const QList<QStringList> copied{{"МО", "posted", "411", "702", "199000"}, {"МО", "posted", "411", "4532", "39800"}};
    QCOMPARE(rowsOf(*b.db, books), copied);
    const QString all = QStringLiteral("SELECT COUNT(*) FROM documents");
    QCOMPARE(b.db->scalar(all).toInt(), 3);
    for (int reading = 2; reading <= 3; ++reading) {
        const ImportResult r = target.importJson(year(2026));
        QCOMPARE(r.error, QString());
        QCOMPARE(QList<int>({r.documents, r.skipped}), QList<int>({0, 0}));
        QCOMPARE(r.changed, QStringList{});
        QCOMPARE(r.missing, QStringList{copyNamed});
        QCOMPARE(b.db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
                 QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа, "
                                "внесени преди и липсващи в този файл: 1 документ"));
        QCOMPARE(rowsOf(*b.db, books), copied);
        QCOMPARE(b.db->scalar(all).toInt(), 3);
    }
    // The source's 2025 and 2027 files name nothing of 2026.
    for (const int y : {2025, 2027}) {
        const ImportResult r = target.importJson(year(y));
        QCOMPARE(r.error, QString());
        QCOMPARE(r.missing, QStringList{});
    }
    // Once the copy is reversed here, the file has nothing left to tell.
    QCOMPARE(here.storno(copy, QDate(2026, 12, 15)).error, QString());
    const ImportResult reversed = target.importJson(year(2026));
    QCOMPARE(reversed.error, QString());
    QCOMPARE(reversed.missing, QStringList{});
}

// A document taken before the company kept where and when its documents came from is named by what it kept: the
// source of its key, its copy's date, and the source's type and number its copy's basis holds, else the copy's own.
// A file that names no period names nothing.
void TestExchangeReread::missingTakenEarlier()
{
    const QString order = QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status, basis) "
                                         "VALUES (%1, 'МО', (SELECT kind FROM doc_types WHERE code = 'МО'), '%2', '%3', "
                                         "'posted', '%4')");
    const QString taken = QStringLiteral("INSERT INTO exchange_documents (document_id, source) VALUES (%1, '%2' || "
                                         "char(10) || 'id %3')");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    writeAtVersion(path, 114,
                   {order.arg(1).arg("0000000007", "2026-11-05", "ФА 0000001203: Продажба"),
                    taken.arg(1).arg("131111110").arg(40),
                    order.arg(2).arg("0000000008", "2026-11-20", "Наем"), taken.arg(2).arg("175074752").arg(40),
                    order.arg(3).arg("0000000009", "2025-12-20", "Наем"), taken.arg(3).arg("131111110").arg(41),
                    order.arg(4).arg("", "2026-11-06", "Наем (№ 15 в изходните данни)"),
                    taken.arg(4).arg("131111110").arg(42),
                    order.arg(5).arg("0000000010", "2026-11-07", "Наем"), taken.arg(5).arg("131111110").arg(43),
                    order.arg(6).arg("", "2026-11-08", "Наем: май"), taken.arg(6).arg("131111110").arg(44)});
    const std::unique_ptr<Database> db = Database::open(path);
    const ExchangeService target{*db, User};
    QJsonObject file = fileWith({});
    file.insert("company", QJsonObject{{"eik", "131111110"}});
    QCOMPARE(target.importJson(json(file)).missing, QStringList{});
    file.insert("period", QJsonObject{{"from", "2026-01-01"}, {"to", "2026-12-31"}});
    const ImportResult r = target.importJson(json(file));
    QCOMPARE(r.error, QString());
    QCOMPARE(r.missing, (QStringList{QStringLiteral("ФА 0000001203 от 05.11.2026 (тук МО 0000000007)"),
                                     QStringLiteral("МО 15 от 06.11.2026"), QStringLiteral("МО 0000000010 от 07.11.2026"),
                                     QStringLiteral("МО от 08.11.2026")}));
}

void TestExchangeReread::yearCloseTakenBefore_data()
{
    QTest::addColumn<QString>("status");     // of the copy an earlier build took
    QTest::addColumn<QString>("number");     // the copy's number here
    QTest::addColumn<bool>("reversed");      // reversed here since
    QTest::addColumn<QStringList>("closings");
    QTest::addColumn<QStringList>("leftOut");

    const QString close = QStringLiteral("ПС 0000000001 от 31.12.2026");
    QTest::newRow("draft") << "draft" << "" << false << QStringList{close} << QStringList{};
    QTest::newRow("posted") << "posted" << "0000000004" << false
                            << QStringList{close + QStringLiteral(" (тук ПС 0000000004)")} << QStringList{};
    QTest::newRow("posted, reversed here") << "posted" << "0000000004" << true << QStringList{} << QStringList{close};
}

// The source's year close ПС 0000000001 of 31.12.2026, which an earlier build took as a draft ПС of its own: while that
// copy stands here, a draft or posted, the file read again names it as the source's year close to delete or reverse,
// rather than only saying the close is not taken; it changes nothing.
void TestExchangeReread::yearCloseTakenBefore()
{
    QFETCH(QString, status);
    QFETCH(QString, number);
    QFETCH(bool, reversed);
    QFETCH(QStringList, closings);
    QFETCH(QStringList, leftOut);
    const QString document = QStringLiteral("INSERT INTO documents (id, type_code, kind, number, doc_date, status, basis, "
                                            "storno_of) VALUES (%1, '%2', (SELECT kind FROM doc_types WHERE code = 'ПС'), "
                                            "NULLIF('%3', ''), '2026-12-31', '%4', '%5', %6)");
    QStringList rows{document.arg(1).arg("ПС", number, status,
                                         "Приключване на 2026 г. (№ 0000000001 в изходните данни)", "NULL"),
                     QStringLiteral("INSERT INTO exchange_documents (document_id, source) VALUES (1, '175074752' || "
                                    "char(10) || 'id 8')")};
    if (reversed)
        rows << document.arg(2).arg("СТ", "0000000005", "posted", "Сторно", "1");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("company.orx"));
    writeAtVersion(path, 113, rows);
    const std::unique_ptr<Database> db = Database::open(path);
    const ExchangeService target{*db, User};
    QJsonObject file = fileWith(QJsonArray{QJsonObject{{"id", "8"}, {"type", "ПС"}, {"number", "0000000001"},
                                                       {"date", "2026-12-31"}, {"status", "posted"},
                                                       {"basis", "Приключване на 2026 г."},
                                                       {"lines", QJsonArray{line("702", "123", "1990.00")}}}});
    file.insert("company", QJsonObject{{"eik", "175074752"}});
    const QString documents = QStringLiteral("SELECT id, type_code, status FROM documents ORDER BY id");
    const QList<QStringList> before = rowsOf(*db, documents);
    const ImportResult r = target.importJson(json(file));
    QCOMPARE(r.error, QString());
    QCOMPARE(QList<int>({r.documents, r.skipped}), QList<int>({0, 0}));
    QCOMPARE(r.closings, closings);
    QCOMPARE(r.leftOut, leftOut);
    QCOMPARE(rowsOf(*db, documents), before);
    QCOMPARE(db->scalar(QStringLiteral("SELECT action FROM audit_log ORDER BY id DESC LIMIT 1")).toString(),
             QStringLiteral("Импорт на данни за обмен: 0 сметки, 0 контрагента, 0 стоки и услуги, 0 документа, ")
                 + (closings.isEmpty() ? QStringLiteral("невнесени приключвания на годината: 1 документ")
                                       : QStringLiteral("приключвания на годината на източника, внесени по-рано: 1 документ")));
}

// The source's files of 2026 written on 15.06.2026 and on 20.12.2026, both of the period 01.01–31.12.2026: orders of
// 10.03.2026 and 10.09.2026 taken from December's. June's file, read after it, could not hold the September order
// and does not name it; the March order, when June's file lacks it, is named.
void TestExchangeReread::missingAfterExport()
{
    const auto order = [](const QString &id, const QString &date) {
        return QJsonObject{{"id", id}, {"type", "МО"}, {"number", QStringLiteral("000000000") + id}, {"date", date},
                           {"status", "posted"}, {"basis", "Наем"}, {"lines", QJsonArray{line("602", "401", "300.00")}}};
    };
    const auto written = [](const QString &exported, const QJsonArray &documents) {
        QJsonObject file = fileWith(documents, QJsonArray{QJsonObject{{"code", "602"}, {"name", "Външни услуги"}, {"kind", "expense"}},
                                                          QJsonObject{{"code", "401"}, {"name", "Доставчици"}, {"kind", "passive"}}});
        file.insert("company", QJsonObject{{"eik", "131111110"}});
        file.insert("period", QJsonObject{{"from", "2026-01-01"}, {"to", "2026-12-31"}});
        file.insert("exported", exported);
        return json(file);
    };
    TempCompany b;
    const ExchangeService target{*b.db, User};
    const QJsonObject march = order(QStringLiteral("3"), QStringLiteral("2026-03-10"));
    const ImportResult december =
        target.importJson(written("2026-12-20", QJsonArray{march, order(QStringLiteral("9"), QStringLiteral("2026-09-10"))}));
    QCOMPARE(december.error, QString());
    QCOMPARE(december.documents, 2);
    const ImportResult june = target.importJson(written("2026-06-15", QJsonArray{march}));
    QCOMPARE(june.error, QString());
    QCOMPARE(june.skipped, 1);
    QCOMPARE(june.missing, QStringList{});
    const ImportResult lacking = target.importJson(written("2026-06-15", QJsonArray{}));
    QCOMPARE(lacking.error, QString());
    QCOMPARE(lacking.missing, QStringList{QStringLiteral("МО 0000000003 от 10.03.2026")});
}

// An order of 20.03.2026, Дт 602 Кт 401 500,00, taken from the source, posted here and reversed here. Read again as
// it was, it stays out; corrected at the source to 650,00, it comes in as a new draft in place of the reversed copy,
// and once posted 602 here reads 500,00 − 500,00 + 650,00 = 650,00. A third reading takes nothing.
void TestExchangeReread::reversedHereTakenAgain()
{
    PostBooks a;
    DocumentService s = a.service();
    DocumentInput order = materials();
    const SavedDocument draft = s.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), 50000, {})}, false);
    QCOMPARE(draft.error, QString());
    const ExchangeService source{a.d(), User};
    const auto year = [&] { return source.exportJson(QDate(2026, 1, 1), QDate(2026, 12, 31)); };
    TempCompany b;
    const ExchangeService target{*b.db, User};
    QCOMPARE(target.importJson(year()).documents, 1);
    const qint64 copy = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    DocumentService here(*b.db, User, PostingAccounts{});
    QCOMPARE(here.post(copy).error, QString());
    QCOMPARE(here.storno(copy, QDate(2026, 3, 25)).error, QString());
    const ImportResult unchanged = target.importJson(year());
    QCOMPARE(unchanged.error, QString());
    QCOMPARE(QList<int>({unchanged.documents, unchanged.skipped}), QList<int>({0, 1}));

    order.id = draft.id;
    QCOMPARE(s.saveLines(order, {posted(QStringLiteral("602"), QStringLiteral("401"), 65000, {})}, false).error, QString());
    const ImportResult corrected = target.importJson(year());
    QCOMPARE(corrected.error, QString());
    QCOMPARE(QList<int>({corrected.documents, corrected.skipped}), QList<int>({1, 0}));
    QCOMPARE(corrected.changed, QStringList{});
    QCOMPARE(corrected.missing, QStringList{});
    const qint64 again = b.db->scalar(QStringLiteral("SELECT MAX(id) FROM documents")).toLongLong();
    QCOMPARE(rowsOf(*b.db, QStringLiteral("SELECT d.type_code, d.status, e.debit_code, e.credit_code, e.amount_cents "
                                          "FROM documents d JOIN entries e ON e.document_id = d.id WHERE d.id = %1")
                               .arg(again)),
             (QList<QStringList>{{"МО", "draft", "602", "401", "65000"}}));
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT document_id FROM exchange_documents")).toLongLong(), again);
    QCOMPARE(here.post(again).error, QString());
    QCOMPARE(b.db->scalar(QStringLiteral("SELECT SUM(CASE WHEN e.debit_code = '602' THEN e.amount_cents "
                                         "WHEN e.credit_code = '602' THEN -e.amount_cents ELSE 0 END) FROM entries e "
                                         "JOIN documents d ON d.id = e.document_id WHERE d.status = 'posted'"))
                 .toLongLong(),
             qint64(65000));
    const ImportResult third = target.importJson(year());
    QCOMPARE(third.error, QString());
    QCOMPARE(QList<int>({third.documents, third.skipped}), QList<int>({0, 1}));
}

QTEST_GUILESS_MAIN(TestExchangeReread)
#include "tst_exchangereread.moc"
