#include "ui/journalsession.h"
#include "ui/journalmodel.h"

#include "core/documentquery.h"
#include "core/documentrepository.h"

#include <QSignalSpy>

using namespace tuvel;
using namespace tuvel::test;

namespace {

// What the rows show: "number date title docNumber status total" for a document, "number debit/credit amount"
// for a line.
QStringList shown(const JournalModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex i = m.index(r);
        const auto v = [&](JournalModel::Role role) { return m.data(i, role).toString(); };
        if (m.data(i, JournalModel::IsDocumentRole).toBool())
            out << QStringList{v(JournalModel::NumberLabelRole), v(JournalModel::TitleRole), v(JournalModel::DocNumberRole),
                               v(JournalModel::StatusRole), v(JournalModel::TotalRole)}
                       .join(QLatin1Char(' '));
        else
            out << v(JournalModel::NumberLabelRole) + QLatin1Char(' ') + v(JournalModel::DebitRole) + QLatin1Char('/')
                       + v(JournalModel::CreditRole) + QLatin1Char(' ') + v(JournalModel::AmountRole);
    }
    return out;
}

int selectedRow(const JournalModel &m)
{
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.data(m.index(r), JournalModel::SelectedRole).toBool())
            return r;
    }
    return -1;
}

} // namespace

class TestJournalModel : public QObject {
    Q_OBJECT

private slots:
    void listsDocumentsWithLines();
    void filterAsTyped();
    void expansion();
    void selectionAcrossReloads();
    void changesInPlace();
    void onlyThePeriod();
    void searchElsewhere_data();
    void searchElsewhere();
    void ribbonConditions_data();
    void ribbonConditions();
    void withoutRight();
    void filterAgreesWithQuery_data();
    void filterAgreesWithQuery();
    void loadsInSteps_data();
    void loadsInSteps();
    void readsOnceActive_data();
    void readsOnceActive();
};

void TestJournalModel::listsDocumentsWithLines()
{
    JournalSession s;
    const qint64 sale = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    const qint64 order = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4550));
    s.db->exec(QStringLiteral("UPDATE entries SET amount_cents = -4550 WHERE document_id = ?"), {order});
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100), QDate(2026, 2, 27)); // before the period

    JournalModel m;
    m.reload();
    QCOMPARE(m.roleNames().size(), 20);
    QCOMPARE(m.roleNames().value(Qt::UserRole + 1), QByteArray("isDocument"));
    QCOMPARE(m.roleNames().value(Qt::UserRole + 20), QByteArray("amount"));
    QCOMPARE(m.documentCount(), 2);
    QCOMPARE(m.refusal(), QString());
    QVERIFY(m.allExpanded());
    QCOMPARE(shown(m), (QStringList{QStringLiteral("1 Фактура № 0000000001 Осчетоводен 120,00"),
                                    QStringLiteral("1.1 411/702 100,00"), QStringLiteral("1.2 411/4532 20,00"),
                                    QStringLiteral("2 Мемориален ордер без номер Чернова \u221245,50"),
                                    QStringLiteral("2.1 602/501 \u221245,50")}));
    const QModelIndex first = m.index(0);
    QCOMPARE(m.data(first, JournalModel::DocIdRole).toLongLong(), sale);
    QCOMPARE(m.data(first, JournalModel::DateRole).toString(), QStringLiteral("10.03.2026"));
    QCOMPARE(m.data(first, JournalModel::PartnerRole).toString(), QStringLiteral("Алфа"));
    QCOMPARE(m.data(first, JournalModel::StatusKeyRole).toString(), QStringLiteral("posted"));
    QVERIFY(!m.data(first, JournalModel::NoteRole).isValid());
    const QModelIndex line = m.index(1);
    QCOMPARE(m.data(line, JournalModel::LineRole).toInt(), 0);
    QCOMPARE(m.data(line, JournalModel::DebitNameRole).toString(), QStringLiteral("Сметка 411"));
    QVERIFY(!m.data(line, JournalModel::TitleRole).isValid());
    QVERIFY(!m.data(m.index(99), JournalModel::DocIdRole).isValid());
    QVERIFY(!m.data(first, Qt::DisplayRole).isValid());
    QCOMPARE(m.firstDocumentId(), sale);

    // A document saved later arrives with the next change, expanded.
    QSignalSpy rebuilt(&m, &JournalModel::layoutRebuilt);
    const qint64 later = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 700));
    s.changed();
    QCOMPARE(rebuilt.size(), 1);
    QCOMPARE(m.documentCount(), 3);
    QCOMPARE(m.data(m.index(m.rowCount() - 2), JournalModel::DocIdRole).toLongLong(), later);
    QCOMPARE(m.data(m.index(m.rowCount() - 2), JournalModel::ExpandedRole).toBool(), true);
}

void TestJournalModel::filterAsTyped()
{
    JournalSession s;
    s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    DocumentInput fuel = PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000);
    fuel.basis = QStringLiteral("Гориво за март");
    const qint64 fuelId = s.draft(fuel);
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100), QDate(2026, 1, 15));

    JournalModel m;
    m.reload();
    QCOMPARE(m.documentCount(), 2);
    m.select(fuelId, 0);
    QSignalSpy filterSpy(&m, &JournalModel::filterChanged);
    QSignalSpy selection(&m, &JournalModel::selectionChanged);

    // A word in the same range filters what is loaded, without reading the file again; the running numbers
    // start again.
    s.draft(fuel);
    m.setFilter(QStringLiteral("гориво"));
    QCOMPARE(filterSpy.size(), 1);
    QCOMPARE(m.documentCount(), 1);
    QCOMPARE(shown(m).first(), QStringLiteral("1 Мемориален ордер без номер Чернова 40,00"));
    QCOMPARE(selection.size(), 0);

    // The hidden selection stays.
    m.setFilter(QStringLiteral("411"));
    QCOMPARE(m.documentCount(), 1);
    QCOMPARE(m.selectedId(), fuelId);
    QVERIFY(m.hasSelection());
    QCOMPARE(selectedRow(m), -1);

    // The same text changes nothing; an amount condition filters by the total.
    m.setFilter(QStringLiteral("411"));
    QCOMPARE(filterSpy.size(), 2);
    m.setFilter(QStringLiteral(">100"));
    QCOMPARE(m.documentCount(), 1);
    QCOMPARE(shown(m).first().right(6), QStringLiteral("120,00"));

    // A period reads that period from the file; clearing the text reads the current period again.
    m.setFilter(QStringLiteral("1.2026"));
    QCOMPARE(m.documentCount(), 1);
    QCOMPARE(m.selectedId(), 0);
    QCOMPARE(shown(m).first().right(4), QStringLiteral("1,00"));
    m.setFilter(QString());
    QCOMPARE(m.documentCount(), 3); // now with the document saved after the first reading
    m.setFilter(QStringLiteral("@нямата"));
    QCOMPARE(m.documentCount(), 0);
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.allExpanded());
    QCOMPARE(m.firstDocumentId(), 0);
}

void TestJournalModel::expansion()
{
    JournalSession s;
    const qint64 sale = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    JournalModel m;
    m.reload();
    QCOMPARE(m.rowCount(), 5);

    m.select(sale, 1);
    QSignalSpy expansion(&m, &JournalModel::expansionChanged);
    m.toggle(sale);
    QCOMPARE(expansion.size(), 1);
    QCOMPARE(m.rowCount(), 3);
    QVERIFY(!m.allExpanded());
    QCOMPARE(m.selectedLine(), -1);
    QCOMPARE(selectedRow(m), 0);
    QCOMPARE(m.data(m.index(0), JournalModel::ExpandedRole).toBool(), false);
    m.toggle(sale);
    QCOMPARE(m.rowCount(), 5);
    QVERIFY(m.allExpanded());

    // Collapsed for all, and for what is saved later, until expanded again.
    m.setAllExpanded(false);
    QCOMPARE(m.rowCount(), 2);
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100));
    s.changed();
    QCOMPARE(m.rowCount(), 3);
    m.setAllExpanded(true);
    QCOMPARE(m.rowCount(), 7);

    // Hidden documents keep their state.
    m.setFilter(QStringLiteral("Алфа"));
    m.setAllExpanded(false);
    m.setFilter(QString());
    QCOMPARE(m.rowCount(), 5);
}

void TestJournalModel::selectionAcrossReloads()
{
    JournalSession s;
    const qint64 sale = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    const qint64 draft = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    JournalModel m;
    m.reload();

    // A line: its accounts and its stored id; a document row: its first line's accounts and no entry id.
    QSignalSpy selection(&m, &JournalModel::selectionChanged);
    QSignalSpy reset(&m, &JournalModel::modelReset);
    m.select(sale, 1);
    QCOMPARE(selection.size(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(selectedRow(m), 2);
    QCOMPARE(m.selectedDebit(), QStringLiteral("411"));
    QCOMPARE(m.selectedCredit(), QStringLiteral("4532"));
    QCOMPARE(m.selectedEntryId(),
             s.db->scalar(QStringLiteral("SELECT id FROM entries WHERE document_id = ? AND line_no = 2"), {sale}).toLongLong());
    m.select(sale);
    QCOMPARE(m.selectedLine(), -1);
    QCOMPARE(m.selectedCredit(), QStringLiteral("702"));
    QCOMPARE(m.selectedEntryId(), 0);

    // A line index beyond the document: the first line's accounts, no row selected.
    m.select(sale, 7);
    QCOMPARE(selectedRow(m), -1);
    QCOMPARE(m.selectedCredit(), QStringLiteral("702"));
    QCOMPARE(m.selectedEntryId(), 0);

    // A reload keeps the selection; once the document is gone it is cleared.
    m.select(draft, 0);
    s.changed();
    QCOMPARE(m.selectedId(), draft);
    QCOMPARE(m.selectedLine(), 0);
    QCOMPARE(selectedRow(m), 4);
    QCOMPARE(s.service().deleteDraft(draft).error, QString());
    selection.clear();
    s.changed();
    QCOMPARE(selection.size(), 1);
    QCOMPARE(m.selectedId(), 0);
    QCOMPARE(m.selectedLine(), -1);
    QVERIFY(!m.hasSelection());
    QCOMPARE(m.selectedDebit(), QString());

    // An id that is not loaded.
    m.select(4711, 0);
    QCOMPARE(m.selectedId(), 4711);
    QVERIFY(!m.hasSelection() && !m.selectionIsDraft() && !m.selectionCanClone());
    QCOMPARE(m.selectionReference(), QString());
    QCOMPARE(selectedRow(m), -1);
}

// Expanding, collapsing, posting and storno move rows in and out where they change; the model is never reset,
// so a view keeps its scroll position and the row under the pointer stays the clicked document.
void TestJournalModel::changesInPlace()
{
    JournalSession s;
    const qint64 sale = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    const qint64 draft = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    JournalModel m;
    m.reload();
    QCOMPARE(m.rowCount(), 5);
    QSignalSpy reset(&m, &JournalModel::modelReset);
    QSignalSpy removed(&m, &JournalModel::rowsRemoved);
    QSignalSpy inserted(&m, &JournalModel::rowsInserted);

    // Collapsing the sale takes out its two lines below it.
    m.toggle(sale);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(m.data(m.index(1), JournalModel::DocIdRole).toLongLong(), draft);
    m.toggle(sale);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);

    // Posting changes the row's data only.
    m.select(draft);
    removed.clear();
    inserted.clear();
    QSignalSpy changed(&m, &JournalModel::dataChanged);
    QCOMPARE(s.service().post(draft).error, QString());
    s.changed();
    QCOMPARE(removed.size() + inserted.size(), 0);
    QVERIFY(changed.size() >= 1);
    QCOMPARE(m.data(m.index(3), JournalModel::StatusKeyRole).toString(), QStringLiteral("posted"));
    QCOMPARE(m.selectedId(), draft);
    QCOMPARE(selectedRow(m), 3);

    // The storno comes in as new rows after the reversed document; the rows before it keep their places.
    const OpResult storno = s.service().storno(sale, QDate(2026, 3, 20));
    QCOMPARE(storno.error, QString());
    s.changed();
    QCOMPARE(removed.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(m.documentCount(), 3);
    QCOMPARE(m.data(m.index(0), JournalModel::StatusKeyRole).toString(), QStringLiteral("reversed"));
    QCOMPARE(m.selectedId(), draft);
    QCOMPARE(m.data(m.index(selectedRow(m)), JournalModel::DocIdRole).toLongLong(), draft);

    // A document gone from the file takes out its own rows only.
    const qint64 spare = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 700), QDate(2026, 3, 2));
    s.changed();
    int spareRow = 0;
    while (spareRow < m.rowCount() && m.data(m.index(spareRow), JournalModel::DocIdRole).toLongLong() != spare)
        ++spareRow;
    QVERIFY(spareRow + 1 < m.rowCount());
    removed.clear();
    QCOMPARE(s.service().deleteDraft(spare).error, QString());
    s.changed();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), spareRow);
    QCOMPARE(removed.at(0).at(2).toInt(), spareRow + 1);
    QCOMPARE(m.selectedId(), draft);
    QCOMPARE(reset.size(), 0);
}

// The journal of March lists March only, the same documents the month's turnover counts.
void TestJournalModel::onlyThePeriod()
{
    JournalSession s;
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100), QDate(2026, 2, 28));
    const qint64 first = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 200), QDate(2026, 3, 1));
    const qint64 last = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 300), QDate(2026, 3, 31));
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 400), QDate(2026, 4, 1));
    JournalModel m;
    m.reload();
    QCOMPARE(m.documentCount(), 2);
    QCOMPARE(m.firstDocumentId(), first);
    QCOMPARE(m.data(m.index(m.rowCount() - 2), JournalModel::DocIdRole).toLongLong(), last);
}

void TestJournalModel::searchElsewhere_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("elsewhere");       // the period said, empty when none
    QTest::addColumn<QString>("elsewhereFilter"); // the search that shows it
    QTest::addColumn<int>("found");               // the documents that search shows
    // The months of the latest year among the found ones, up to the latest: January and February 2026.
    QTest::newRow("two earlier months") << "наем" << QStringLiteral("01.01–28.02.2026") << "наем 1.2026-2.2026" << 2;
    QTest::newRow("the year before") << "ТОК" << "12.2025" << "ТОК 12.2025" << 1;
    QTest::newRow("a later month") << "склад" << "04.2026" << "склад 4.2026" << 1;
    QTest::newRow("found in the period") << "гориво" << "" << "" << 0;
    QTest::newRow("found nowhere") << "ремонт" << "" << "" << 0;
    QTest::newRow("a period of its own") << "наем 12.2025" << "" << "" << 0;
}

// A search that finds nothing in the current period 03.2026 but finds documents of another says that period and
// gives the search that shows them.
void TestJournalModel::searchElsewhere()
{
    QFETCH(QString, search);
    QFETCH(QString, elsewhere);
    QFETCH(QString, elsewhereFilter);
    QFETCH(int, found);
    JournalSession s;
    const auto order = [&](const QString &basis, const QDate &day) {
        DocumentInput in = PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100);
        in.basis = basis;
        s.draft(in, day);
    };
    order(QStringLiteral("Ток за декември"), QDate(2025, 12, 20));
    order(QStringLiteral("Наем офис"), QDate(2026, 1, 15));
    order(QStringLiteral("Наем офис"), QDate(2026, 2, 10));
    order(QStringLiteral("Гориво"), QDate(2026, 3, 5));
    order(QStringLiteral("Гориво за склад"), QDate(2026, 4, 2));
    JournalModel m;
    m.reload();
    QSignalSpy said(&m, &JournalModel::elsewhereChanged);
    m.setFilter(search);
    QCOMPARE(m.elsewhere(), elsewhere);
    QCOMPARE(m.elsewhereFilter(), elsewhereFilter);
    QCOMPARE(said.isEmpty(), elsewhere.isEmpty());
    if (elsewhere.isEmpty())
        return;
    QCOMPARE(m.documentCount(), 0);
    m.setFilter(elsewhereFilter);
    QCOMPARE(m.documentCount(), found);
    QCOMPARE(m.elsewhere(), QString());
    // The search of the current period again: the offer comes back.
    m.setFilter(search);
    QCOMPARE(m.elsewhere(), elsewhere);
}

void TestJournalModel::ribbonConditions_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<bool>("canStorno");
    QTest::addColumn<bool>("canClone");
    QTest::addColumn<QString>("reference");

    QTest::newRow("draft") << "draft" << "Чернова" << true << false << true << "МО";
    QTest::newRow("posted") << "posted" << "Осчетоводен" << false << true << true << "МО 1";
    QTest::newRow("reversed") << "reversed" << "Сторниран" << false << false << true << "ФА 1";
    QTest::newRow("storno") << "storno" << "Сторно" << false << false << false << "СТ 1";
    // A credit note of a whole invoice is reversed by its storno, which brings the invoice back; it is never cloned.
    QTest::newRow("note with storno_of") << "note" << "Осчетоводен" << false << true << false << "КИ 3";
    // As its item reads in the invoices' list.
    QTest::newRow("credited whole") << "credited" << "Кредитирана изцяло" << false << false << true << "ФА 2";
    // A credit note of lines names no document by storno_of, and is never cloned either.
    QTest::newRow("note of lines") << "lines" << "Осчетоводен" << false << true << false << "КИ 5";
    // A cash-VAT protocol comes from its payment and is not copied.
    QTest::newRow("cash-VAT protocol") << "protocol" << "Осчетоводен" << false << true << false << "ПК 5";
    // The protocol of a supplier's note to a protocol is that note, to one protocol: not copied; a protocol is.
    QTest::newRow("protocol of a supplier's note") << "noted" << "Осчетоводен" << false << true << false << "ПР 6";
    QTest::newRow("reverse-charge protocol") << "charged" << "Осчетоводен" << false << true << true << "ПР 7";
}

void TestJournalModel::ribbonConditions()
{
    QFETCH(QString, which);
    QFETCH(QString, status);
    QFETCH(bool, draft);
    QFETCH(bool, canStorno);
    QFETCH(bool, canClone);
    QFETCH(QString, reference);

    JournalSession s;
    const qint64 reversed = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    const OpResult storno = s.service().storno(reversed, Day);
    QCOMPARE(storno.error, QString());
    const qint64 posted = s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000));
    const qint64 drafted = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100));
    const qint64 note = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 300));
    s.db->exec(QStringLiteral("UPDATE documents SET type_code = 'КИ', number = '0003', storno_of = ?, status = 'posted' "
                              "WHERE id = ?"),
               {drafted, note});
    const qint64 credited = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 5000));
    QCOMPARE(s.service().creditNote(credited, Day, QStringLiteral("Грешка във фактурата")).error, QString());
    const qint64 lined = s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 6000));
    const OpResult lineNote = s.service().creditNoteLines(
        lined, Day, {goodsLine(QStringLiteral("Отстъпка"), 1'000'000, 1'000'000)}, QStringLiteral("отстъпка"));
    QCOMPARE(lineNote.error, QString());
    const qint64 protocol = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 200));
    s.db->exec(QStringLiteral("UPDATE documents SET type_code = 'ПК', number = '5', status = 'posted' WHERE id = ?"),
               {protocol});
    const qint64 charged = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 400));
    const qint64 noted = s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 50));
    s.db->exec(QStringLiteral("UPDATE documents SET type_code = 'ПР', number = '7', status = 'posted' WHERE id = ?"),
               {charged});
    s.db->exec(QStringLiteral("UPDATE documents SET type_code = 'ПР', number = '6', status = 'posted', "
                              "related_doc_id = ? WHERE id = ?"),
               {charged, noted});
    const QHash<QString, qint64> ids{{"draft", drafted},    {"posted", posted},     {"reversed", reversed},
                                     {"storno", storno.id}, {"note", note},         {"credited", credited},
                                     {"lines", lineNote.id}, {"protocol", protocol}, {"charged", charged},
                                     {"noted", noted}};

    JournalModel m;
    m.reload();
    m.select(ids.value(which));
    QVERIFY(m.hasSelection());
    QCOMPARE(m.selectionIsDraft(), draft);
    QCOMPARE(m.selectionCanStorno(), canStorno);
    QCOMPARE(m.selectionCanClone(), canClone);
    QCOMPARE(m.selectionReference(), reference);
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.data(m.index(r), JournalModel::DocIdRole).toLongLong() == ids.value(which)
            && m.data(m.index(r), JournalModel::IsDocumentRole).toBool())
            QCOMPARE(m.data(m.index(r), JournalModel::StatusRole).toString(), status);
    }
}

void TestJournalModel::withoutRight()
{
    JournalSession s;
    s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    s.signInWithoutRights();
    JournalModel m;
    m.reload();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.documentCount(), 0);
    // Said as every view says it, not as an empty period.
    QCOMPARE(m.refusal(), QStringLiteral("Нямате право да преглеждате този раздел (Операции · преглед)."));
    QVERIFY(!m.allExpanded());
    m.setAllExpanded(true);
    QCOMPARE(m.rowCount(), 0);
}

// Made in QML, the model reads nothing while its properties are set; made inactive, as the window makes it before
// its first frame, it only reads whether its period has documents (the ribbon tells from it whether they will come
// in expanded); made active, it reads them.
void TestJournalModel::readsOnceActive_data()
{
    QTest::addColumn<int>("documents");
    QTest::newRow("two documents") << 2;
    QTest::newRow("an empty period") << 0;
}

void TestJournalModel::readsOnceActive()
{
    QFETCH(int, documents);
    JournalSession s;
    for (int i = 0; i < documents; ++i)
        s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 100 + i));
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 5), QDate(2026, 1, 15)); // another period

    JournalModel m;
    QSignalSpy rebuilt(&m, &JournalModel::layoutRebuilt);
    m.classBegin();
    m.setActive(false);
    m.setFilter(QString());
    QCOMPARE(rebuilt.size(), 0);
    m.componentComplete();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.allExpanded(), documents > 0);
    QVERIFY(!m.loading());

    m.setActive(true);
    QCOMPARE(m.expectedCount(), documents);
    QCOMPARE(m.documentCount(), documents);
    QCOMPARE(m.rowCount(), documents * 2);
    QCOMPARE(m.allExpanded(), documents > 0);
    m.setActive(false);
    QCOMPARE(m.rowCount(), 0);
}

QTEST_MAIN(TestJournalModel)
#include "tst_journalmodel.moc"

void TestJournalModel::filterAgreesWithQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("word of a basis, other case") << QStringLiteral("ГОРИВО");
    QTest::newRow("partner") << QStringLiteral("алфа");
    QTest::newRow("account of a line") << QStringLiteral("4532");
    QTest::newRow("title of the type") << QStringLiteral("фактура");
    QTest::newRow("number without its zeros") << QStringLiteral("0001");
    QTest::newRow("digits as an amount") << QStringLiteral("40");
    QTest::newRow("amount of a line") << QStringLiteral("20,00");
    QTest::newRow("at least") << QStringLiteral(">=100");
    QTest::newRow("range") << QStringLiteral("30..50");
    QTest::newRow("two words") << QStringLiteral("гориво 501");
    QTest::newRow("word and amount") << QStringLiteral("602 <1");
    QTest::newRow("user") << QStringLiteral("@нямата");
    QTest::newRow("nothing") << QStringLiteral("гориво фактура");
}

// The journal filters its lean records as the search does whole documents.
void TestJournalModel::filterAgreesWithQuery()
{
    QFETCH(QString, text);
    JournalSession s;
    s.post(PostBooks::single(QStringLiteral("ФА"), s.bgWithVat, QStringLiteral("702"), 10000));
    DocumentInput fuel = PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 4000);
    fuel.basis = QStringLiteral("Гориво за март");
    s.draft(fuel);
    s.post(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 50));
    s.draft(PostBooks::order(QStringLiteral("602"), QStringLiteral("501"), 3000));

    const DocumentQuery query = DocumentQuery::parse(text);
    QList<qint64> expected;
    for (const Document &doc : DocumentRepository(*s.db).list(QDate(2026, 3, 1), QDate())) {
        if (query.matches(doc))
            expected << doc.id;
    }
    JournalModel m;
    m.reload();
    m.setFilter(text);
    QList<qint64> shown;
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.data(m.index(r), JournalModel::IsDocumentRole).toBool())
            shown << m.data(m.index(r), JournalModel::DocIdRole).toLongLong();
    }
    QCOMPARE(shown, expected);
}

void TestJournalModel::loadsInSteps_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("longer than a step") << JournalModel::StepSize + 300;
    QTest::newRow("shorter than a step") << JournalModel::FirstPage + 50;
}

// A journal longer than its first page, read with no rows shown: the first page is there at once, before the
// rest, which comes from the event loop. A reload over the rows shown reads a journal shorter than a step in one,
// keeping the rows; a longer one lets go of what was loaded before and reads its first page again.
void TestJournalModel::loadsInSteps()
{
    QFETCH(int, count);
    JournalSession s;
    s.db->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO documents (type_code, kind, doc_date, basis) "
                              "SELECT 'МО', 'order', '2026-03-' || printf('%02d', 1 + i % 28), 'Пачка ' || i FROM n")
                   .arg(count));
    // Documents just outside the period, and one or two lines under every document, noted with its basis.
    s.db->exec(QStringLiteral("INSERT INTO documents (type_code, kind, doc_date, basis) VALUES "
                              "('МО', 'order', '2026-02-28', 'Преди'), ('МО', 'order', '2026-04-01', 'След')"));
    s.db->exec(QStringLiteral("INSERT INTO entries (document_id, line_no, debit_code, credit_code, amount_cents, note) "
                              "SELECT d.id, n.k, '602', '501', d.id * 10 + n.k, d.basis || '/' || n.k "
                              "FROM documents d CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2) n "
                              "WHERE n.k = 1 OR d.id % 3 = 0"));
    JournalModel m;
    // Held as the window holds it until it has drawn the first rows.
    m.setReadsRest(false);
    m.reload();
    QCOMPARE(m.loadedCount(), JournalModel::FirstPage);
    QCOMPARE(m.documentCount(), JournalModel::FirstPage);
    QVERIFY(m.rowCount() > JournalModel::FirstPage);
    QVERIFY(m.loading());
    QCOMPARE(m.expectedCount(), count);
    QCoreApplication::processEvents();
    QCOMPARE(m.loadedCount(), JournalModel::FirstPage);
    m.setReadsRest(true);
    QTRY_VERIFY(m.loadedCount() > JournalModel::FirstPage);
    QTRY_VERIFY(!m.loading());
    QCOMPARE(m.documentCount(), count);
    QCOMPARE(m.loadedCount(), count);
    // In the journal's order: by date, then by id; each document followed by its own lines, in their order.
    QCOMPARE(m.data(m.index(0), JournalModel::DateRole).toString(), QStringLiteral("01.03.2026"));
    QString basis;
    qint64 lastDoc = 0;
    QString lastDate;
    int lines = 0;
    int docs = 0;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex i = m.index(r);
        const qint64 id = m.data(i, JournalModel::DocIdRole).toLongLong();
        if (m.data(i, JournalModel::IsDocumentRole).toBool()) {
            const QString day = QDate::fromString(m.data(i, JournalModel::DateRole).toString(), QStringLiteral("dd.MM.yyyy"))
                                    .toString(Qt::ISODate);
            QVERIFY2(day > lastDate || (day == lastDate && id > lastDoc), qPrintable(QString::number(id)));
            lastDate = day;
            lastDoc = id;
            basis = m.data(i, JournalModel::BasisRole).toString();
            ++docs;
            continue;
        }
        QCOMPARE(id, lastDoc);
        const int line = m.data(i, JournalModel::LineRole).toInt();
        QCOMPARE(m.data(i, JournalModel::NoteRole).toString(), basis + QLatin1Char('/') + QString::number(line + 1));
        QCOMPARE(m.data(i, JournalModel::AmountRole).toString(), Money{id * 10 + line + 1}.toString());
        ++lines;
    }
    QCOMPARE(docs, count);
    QCOMPARE(lines, s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM entries e JOIN documents d ON d.id = e.document_id "
                                                "WHERE d.doc_date BETWEEN '2026-03-01' AND '2026-03-31'"))
                        .toInt());
    QCOMPARE(lastDate, QStringLiteral("2026-03-28"));

    QSignalSpy reset(&m, &JournalModel::modelReset);
    m.reload();
    if (count < JournalModel::StepSize) {
        QCOMPARE(reset.size(), 0);
        QVERIFY(!m.loading());
        QCOMPARE(m.loadedCount(), count);
        return;
    }
    // A journal of more than one step is laid out anew and read in steps again.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m.loadedCount(), JournalModel::FirstPage);
    // A word typed while the journal loads holds for the documents read after it too.
    m.setFilter(QStringLiteral("пачка 4217"));
    m.finishLoading();
    QVERIFY(!m.loading());
    QCOMPARE(m.documentCount(), 1);
    QCOMPARE(m.data(m.index(0), JournalModel::BasisRole).toString(), QStringLiteral("Пачка 4217"));
}
