// Tables read into the company that name a partner whose data are erased here: a list of partners makes no card of
// her again, and a journal or opening line links to no erased card by a name; live partners are still taken.

#include "bookfixture.h"
#include "exchangefixture.h"

#include "core/access.h"
#include "services/entryimport.h"
#include "services/exchange.h"
#include "services/gdpr.h"
#include "services/openings.h"
#include "services/partners.h"

using namespace tuvel;
using namespace tuvel::test;

namespace {

const QString &User = access::System;
const QString ErasedHere = QStringLiteral("контрагентът е с данни, заличени в тази фирма: редът не може да бъде внесен.");

// A natural person erased on 21.03.2027, and a live firm.
struct Erased : Books {
    qint64 ivan = 0;
    qint64 rodopi = 0;

    Erased()
    {
        smallChart();
        account(QStringLiteral("401"), QStringLiteral("passive"), QStringLiteral("40"));
        account(QStringLiteral("411"), QStringLiteral("active_passive"), QStringLiteral("41"));
        account(QStringLiteral("602"), QStringLiteral("expense"), QStringLiteral("60"));
        ivan = card(QStringLiteral("Иван Петров Иванов"), QStringLiteral("7501020018"));
        rodopi = card(QStringLiteral("Родопи ООД"), QStringLiteral("131234568"));
        const GdprService gdpr{d(), User};
        QVERIFY(gdpr.setKeepYears(1).ok());
        db->damageCheck().waitForFinished();
        QCOMPARE(gdpr.erase(QStringLiteral("partner-%1").arg(ivan), QDate(2027, 3, 21)).error, QString());
    }
    qint64 card(const QString &name, const QString &eik) const
    {
        PartnerInput p;
        p.name = name;
        p.eik = eik;
        p.country = QStringLiteral("BG");
        const OpResult saved = PartnerService{d(), User}.save(p);
        [&] { QCOMPARE(saved.error, QString()); }();
        return saved.id;
    }
    QString erasedName(qint64 id) const { return ErasedPartnerName.arg(id); }
    QStringList names() const
    {
        QStringList all;
        for (const QStringList &row : rowsOf(d(), QStringLiteral("SELECT name FROM partners WHERE anonymised = 0 "
                                                                 "ORDER BY id")))
            all << row.at(0);
        return all;
    }
};

// The partner a line names, as the text of the partner's cell: a name, an ЕГН or an erased card's name.
enum class Named { IvanName, IvanNameLower, IvanEgn, IvanErasedCard, ErasedElsewhere, Rodopi, RodopiEik, IvanNamesake };

QString cellOf(const Erased &b, Named named)
{
    switch (named) {
    case Named::IvanName:
    case Named::IvanNamesake: return QStringLiteral("Иван Петров Иванов");
    case Named::IvanNameLower: return QStringLiteral("иван петров иванов");
    case Named::IvanEgn: return QStringLiteral("7501020018");
    case Named::IvanErasedCard: return b.erasedName(b.ivan);
    case Named::ErasedElsewhere: return QStringLiteral("заличено лице п%1 (2)").arg(b.rodopi + 50);
    case Named::Rodopi: return QStringLiteral("родопи оод");
    case Named::RodopiEik: return QStringLiteral("131234568");
    }
    return {};
}

// The cases both line readers share: the refusal after "Ред N: ", or the card the line takes.
void lineCases()
{
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("refusal"); // "%1" the cell; empty when the line is taken
    const QString label = QStringLiteral("„%1“ е име на контрагент със заличени данни: редът не може да бъде внесен.");
    QTest::newRow("the erased person's name") << int(Named::IvanName) << ErasedHere;
    QTest::newRow("her name in lower case") << int(Named::IvanNameLower) << ErasedHere;
    QTest::newRow("her ЕГН") << int(Named::IvanEgn) << ErasedHere;
    QTest::newRow("her erased card's name") << int(Named::IvanErasedCard) << label;
    QTest::newRow("an erased name no card holds") << int(Named::ErasedElsewhere) << label;
    QTest::newRow("a live firm by name") << int(Named::Rodopi) << QString();
    QTest::newRow("a live firm by ЕИК") << int(Named::RodopiEik) << QString();
    QTest::newRow("a live namesake made since") << int(Named::IvanNamesake) << QString();
}

// The refusal a line's cell gets, after its row.
QString refused(const QString &refusal, const QString &cell)
{
    if (refusal.isEmpty())
        return {};
    return QStringLiteral("Ред 2: ") + (refusal.contains(QLatin1String("%1")) ? refusal.arg(cell) : refusal);
}

// The one line of 100,00 € a taken file leaves on the card; none for a refused one (card 0).
QList<QStringList> linkedRows(qint64 card)
{
    if (card == 0)
        return {};
    return {{QString::number(card), QStringLiteral("10000")}};
}

// The card a taken line is expected on: Родопи, or the namesake made for the case.
qint64 expectedCard(Erased &b, Named named)
{
    return named == Named::IvanNamesake ? b.card(QStringLiteral("Иван Петров Иванов"), QStringLiteral("8001010008"))
                                        : b.rodopi;
}

} // namespace

class TestGdprTables : public QObject {
    Q_OBJECT

private slots:
    void partnerList_data();
    void partnerList();
    void journalLine_data() { lineCases(); }
    void journalLine();
    void openingLine_data() { lineCases(); }
    void openingLine();
};

void TestGdprTables::partnerList_data()
{
    QTest::addColumn<QString>("row");  // the first data row, "%1" the erased Иван's card id; "Гама ООД" follows
    QTest::addColumn<bool>("taken");   // whether the row makes a card
    QTest::addColumn<QString>("note"); // the import's note
    const QString erased = QStringLiteral("Ред 2: контрагентът е с данни, заличени в тази фирма: не е внесен отново.");
    const QString label = QStringLiteral("Ред 2: името е на контрагент със заличени данни: не е внесен.");
    QTest::newRow("her name alone") << "Иван Петров Иванов;Доставчик;;" << false << erased;
    QTest::newRow("her name in lower case") << "иван петров иванов;Клиент;;" << false << erased;
    QTest::newRow("her erased card's name") << "Заличено лице П%1;Клиент;;" << false << label;
    QTest::newRow("her erased card's name in lower case") << "заличено лице п%1;Клиент;;" << false << label;
    QTest::newRow("an erased name no card holds") << "Заличено лице П%1 (3);Клиент;;" << false << label;
    QTest::newRow("a namesake with an ЕГН of his own") << "Иван Петров Иванов;Клиент;8001010008;" << true << QString();
}

// A list of partners naming an erased person, by her identifiers, by her name alone or by the name her card took,
// passes over the row and tells it; the rest of the list comes in.
void TestGdprTables::partnerList()
{
    QFETCH(QString, row);
    QFETCH(bool, taken);
    QFETCH(QString, note);
    Erased b;
    row.replace(QLatin1String("%1"), QString::number(b.ivan));
    const QString text = QStringLiteral("име;роля;ЕИК;ДДС номер\n") + row + QStringLiteral("\nГама ООД;Клиент;;\n");
    const ImportResult r = ExchangeService{b.d(), User}.importPartners(text);
    QCOMPARE(r.error, QString());
    QCOMPARE(r.partners, taken ? 2 : 1);
    QCOMPARE(r.notes, note.isEmpty() ? QStringList() : QStringList{note});
    QStringList names{QStringLiteral("Родопи ООД")};
    if (taken)
        names << row.section(QLatin1Char(';'), 0, 0);
    names << QStringLiteral("Гама ООД");
    QCOMPARE(b.names(), names);
}

// A journal line naming an erased person refuses the file; one naming a live card links to it.
void TestGdprTables::journalLine()
{
    QFETCH(int, named);
    QFETCH(QString, refusal);
    Erased b;
    const Named n = Named(named);
    const qint64 card = refusal.isEmpty() ? expectedCard(b, n) : 0;
    const QString cell = cellOf(b, n);
    const EntryImportResult r = EntryImport(b.d(), User).importCsv(
        QStringLiteral("дата;вид;номер;основание;дебит;кредит;сума;контрагент\n05.03.2026;МО;1;Доставка;602;401;100,00;")
            + cell,
        false);
    QCOMPARE(r.error, refused(refusal, cell));
    QCOMPARE(rowsOf(b.d(), QStringLiteral("SELECT partner_id, amount_cents FROM entries")),
             linkedRows(card));
}

// The same for a table of opening balances: nothing is written for a line naming an erased person.
void TestGdprTables::openingLine()
{
    QFETCH(int, named);
    QFETCH(QString, refusal);
    Erased b;
    const Named n = Named(named);
    const qint64 card = refusal.isEmpty() ? expectedCard(b, n) : 0;
    const QString cell = cellOf(b, n);
    const OpResult r = OpeningBalanceService{b.d(), User}.importCsv(
        2025, QStringLiteral("сметка;контрагент;дебит;кредит\n411;") + cell + QStringLiteral(";100,00;\n"), false);
    QCOMPARE(r.error, refused(refusal, cell));
    QCOMPARE(rowsOf(b.d(), QStringLiteral("SELECT partner_id, amount_cents FROM opening_balances")),
             linkedRows(card));
}

QTEST_GUILESS_MAIN(TestGdprTables)
#include "tst_gdprtables.moc"
