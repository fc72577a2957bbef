/*
 * Checks how company objects and units of measure are saved, cleaned of spare blanks, ordered and
 * refused. An object is known by its id, so save() adds or changes depending on whether it has
 * one; a unit is known by its code, so the caller says through isNew which of the two is meant.
 * The tests compare exact messages, what the service reads back and the audit records. Each test
 * that saves something opens its own books.
 */
#include "adminfixture.h"

#include "core/costsets.h"
#include "services/objects.h"

using namespace tuvel;

namespace {

const QString User = QStringLiteral("Иван Петров");

// Leaves the id unset, which save() takes as a new object; a change has to start from one read
// back from the service.
CompanyObject object(const QString &code, const QString &name, const QString &kind = QStringLiteral("office"),
                     bool active = true)
{
    CompanyObject o;
    o.code = code;
    o.name = name;
    o.kind = kind;
    o.active = active;
    return o;
}

QStringList codes(const QList<CompanyObject> &objects)
{
    QStringList list;
    for (const CompanyObject &o : objects)
        list << o.code;
    return list;
}

QStringList codes(const QList<Unit> &units)
{
    QStringList list;
    for (const Unit &u : units)
        list << u.code;
    return list;
}

} // namespace

class TestObjectsUnits : public QObject {
    Q_OBJECT

private slots:
    void kinds()
    {
        QCOMPARE(objectkind::all().size(), 5);
        QCOMPARE(objectkind::all().first(), QStringLiteral("office"));
        QCOMPARE(ObjectService::kindTitle(QStringLiteral("store")), QStringLiteral("Търговски обект"));
        // Keys are matched by exact case, and an unknown key comes back as its own title.
        QCOMPARE(ObjectService::kindTitle(QStringLiteral("Store")), QStringLiteral("Store"));
    }

    // Each row is tried on books that already hold object О1.
    void objectRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");

        const QString missing = QStringLiteral("Въведете код и наименование на обекта.");
        QTest::newRow("blank code") << "  " << "Офис" << "office" << missing;
        QTest::newRow("blank name") << "О2" << " \t " << "office" << missing;
        // Just the exact key counts as a kind: neither capitals nor the title shown to the user
        // will do.
        QTest::newRow("kind in capitals") << "О2" << "Офис" << "OFFICE" << "Изберете вид на обекта.";
        QTest::newRow("kind title") << "О2" << "Офис" << "Офис" << "Изберете вид на обекта.";
        QTest::newRow("empty kind") << "О2" << "Офис" << "" << "Изберете вид на обекта.";
        // The code is trimmed before it is compared, so blanks around it do not let a second О1
        // in.
        QTest::newRow("taken code, trimmed") << " О1 " << "Друг офис" << "office" << "Вече има обект с код О1.";
    }

    void objectRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, error);

        test::AdminBooks b;
        ObjectService service(*b.db, User);
        QVERIFY(service.save(object(QStringLiteral("О1"), QStringLiteral("Централа"))).ok());
        const int audits = b.audits();
        const OpResult r = service.save(object(code, name, kind));
        QCOMPARE(r.error, error);
        QCOMPARE(r.id, 0);
        // The one object left is О1 from the setup.
        QCOMPARE(service.objects().size(), 1);
        QCOMPARE(b.audits(), audits);
    }

    // Follows one object through adding, changing and two refused saves, reusing the copy read
    // back from the service.
    void objectAddAndChange()
    {
        test::AdminBooks b;
        ObjectService service(*b.db, User);
        // Blanks at the ends go and runs inside shrink to one, in the name and in the address; the
        // audit text below uses the cleaned values as well.
        CompanyObject shop = object(QStringLiteral("  М1 "), QStringLiteral(" Магазин   Център "), QStringLiteral("store"));
        shop.address = QStringLiteral("  ул.  Раковска 1 ");
        const OpResult added = service.save(shop);
        QVERIFY2(added.ok(), qPrintable(added.error));
        auto record = b.lastRecord();
        QCOMPARE(record.action, QStringLiteral("Добавен обект М1 Магазин Център"));
        QCOMPARE(record.entity, QStringLiteral("object"));
        QCOMPARE(record.entityId, added.id);

        std::optional<CompanyObject> stored = service.object(added.id);
        // object() returns an optional, so it has to be checked before the fields are read.
        QVERIFY(stored);
        QCOMPARE(stored->code, QStringLiteral("М1"));
        QCOMPARE(stored->name, QStringLiteral("Магазин Център"));
        QCOMPARE(stored->kind, QStringLiteral("store"));
        QCOMPARE(stored->address, QStringLiteral("ул. Раковска 1"));

        // A change keeps its own code; the code of another object is refused.
        const qint64 other = service.save(object(QStringLiteral("С1"), QStringLiteral("Склад"), QStringLiteral("warehouse"))).id;
        stored->kind = QStringLiteral("site");
        stored->address.clear();
        const int audits = b.audits();
        // The copy carries its id, so this is a change. It still has code М1, and the check for a
        // taken code must not count the object's own row.
        QCOMPARE(service.save(*stored).id, added.id);
        QCOMPARE(b.audits(), audits + 1);
        QCOMPARE(b.lastRecord().action, QStringLiteral("Променен обект М1 Магазин Център"));
        // Reads the table itself; the other object is a warehouse, so the one row counted is the
        // changed shop.
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM objects WHERE address = '' AND kind = 'site'")), 1);
        stored->code = QStringLiteral("С1");
        QCOMPARE(service.save(*stored).error, QStringLiteral("Вече има обект с код С1."));

        // The code Х1 is free, so the refusal comes from the id, which no object has.
        CompanyObject ghost = *service.object(other);
        ghost.id = other + 10;
        ghost.code = QStringLiteral("Х1");
        QCOMPARE(service.save(ghost).error, QStringLiteral("Обектът не съществува."));
        // One change was saved since the count; the two refused saves left no record.
        QCOMPARE(b.audits(), audits + 1);
    }

    void objectOrder()
    {
        test::AdminBooks b;
        ObjectService service(*b.db, User);
        for (const auto &[code, active] : QList<QPair<QString, bool>>{{"В", true}, {"А", false}, {"Б", true}, {"Г", false}})
            QVERIFY(service.save(object(code, QStringLiteral("Обект"), QStringLiteral("other"), active)).ok());
        // Active objects come first, and each group goes by code: Б and В, then the inactive А and
        // Г, whatever order they were added in.
        QCOMPARE(codes(service.objects()), QStringList({"Б", "В", "А", "Г"}));
        QVERIFY(!service.object(9999));
    }

    void unitRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("error");

        const QString badCode = QStringLiteral("Означението е до 10 знака без интервали, например „бр“ или „кг“.");
        // The blanks around it are not counted: five letters and five digits make the ten allowed.
        QTest::newRow("ten characters") << " пакет12345 " << "Пакет" << true << "";
        // One letter, one sign outside the BMP and eight digits are ten characters, but eleven
        // UTF-16 units in a QString, as that sign takes a surrogate pair. The limit has to count
        // characters, not size().
        QTest::newRow("ten characters, one outside the BMP") << "м\U0001D7D012345678" << "Мярка" << true << "";
        // The compiler joins the two literals into one code of eleven characters.
        QTest::newRow("eleven characters") << "пакет12345" "6" << "Пакет" << true << badCode;
        QTest::newRow("inner blank") << "кв м" << "Квадрат" << true << badCode;
        QTest::newRow("empty") << "   " << "Нищо" << true << badCode;
        QTest::newRow("no name") << "пак" << "  " << true << "Въведете наименование на мярката.";
        // Trimmed to кг, which the books already have from the start.
        QTest::newRow("existing as new") << " кг " << "Кило" << true << "Вече има мярка „кг“.";
        // Codes differ by case, so КГ is added beside кг.
        QTest::newRow("other case is another unit") << "КГ" << "Кило" << true << "";
        // With isNew false a missing code is refused instead of being added.
        QTest::newRow("change missing") << "пак" << "Пакет" << false << "Няма мярка „пак“.";
        QTest::newRow("change existing") << "кг" << "Килограм" << false << "";
    }

    void unitRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, isNew);
        QFETCH(QString, error);

        test::AdminBooks b;
        UnitService service(*b.db, User);
        const int units = service.units(false).size();
        const int audits = b.audits();
        const OpResult r = service.save(Unit{code, name, true}, isNew);
        QCOMPARE(r.error, error);
        // The id stays 0 on success as well, as a unit is identified by its code.
        QCOMPARE(r.id, 0);
        // The list grows for an accepted new unit alone; a change keeps the count but still writes
        // a record.
        QCOMPARE(service.units(false).size(), units + (error.isEmpty() && isNew ? 1 : 0));
        QCOMPARE(b.audits(), audits + (error.isEmpty() ? 1 : 0));
        if (error.isEmpty()) {
            QCOMPARE(b.lastRecord().action, QStringLiteral("%1 мерна единица %2 (%3)")
                                                .arg(isNew ? "Добавена" : "Променена", code.trimmed(), name));
            QCOMPARE(b.lastRecord().entity, QStringLiteral("unit"));
        }
    }

    // Units keep the order they were added in, after the 15 the books start with: я was saved
    // before а and stays before it.
    void unitOrderAndActive()
    {
        test::AdminBooks b;
        UnitService service(*b.db, User);
        const QStringList seeded = codes(service.units(true));
        QCOMPARE(seeded.size(), 15);
        QCOMPARE(seeded.first(), QStringLiteral("бр"));
        QCOMPARE(seeded.last(), QStringLiteral("кВтч"));

        QVERIFY(service.save(Unit{QStringLiteral("я"), QStringLiteral("Я"), true}, true).ok());
        QVERIFY(service.save(Unit{QStringLiteral("а"), QStringLiteral("А"), true}, true).ok());
        // Saves кг again with active off; the row remains, so documents or lists can still find it
        // by code.
        QVERIFY(service.save(Unit{QStringLiteral("кг"), QStringLiteral("килограм"), false}, false).ok());
        QStringList expected = seeded;
        expected.removeOne(QStringLiteral("кг"));
        expected << QStringLiteral("я") << QStringLiteral("а");
        QCOMPARE(codes(service.units(true)), expected);
        // 15 from the start and 2 added; the inactive кг is counted too.
        QCOMPARE(service.units(false).size(), 17);
        // Switching it off does not move it: кг is still second in the full list, though the
        // active list skips it.
        QCOMPARE(service.units(false).at(1).code, QStringLiteral("кг"));
        QVERIFY(!service.units(false).at(1).active);
    }

    // Saving needs nom.manage, but reading does not: the same user still gets the empty list of
    // objects and the 15 units.
    void refusedWithoutRight()
    {
        test::AdminBooks b;
        const QString actor = b.accountant();
        const QString refusal = b.refusal(actor, QStringLiteral("nom.manage"));
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(ObjectService(*b.db, actor).save(object(QStringLiteral("О1"), QStringLiteral("Офис"))).error, refusal);
        QCOMPARE(UnitService(*b.db, actor).save(Unit{QStringLiteral("пак"), QStringLiteral("Пакет"), true}, true).error,
                 refusal);
        QVERIFY(ObjectService(*b.db, actor).objects().isEmpty());
        QCOMPARE(UnitService(*b.db, actor).units(false).size(), 15);
        // Compared with 0 and not with an earlier count, as new books have no records and creating
        // the accountant adds none.
        QCOMPARE(b.audits(), 0);
    }
};

QTEST_GUILESS_MAIN(TestObjectsUnits)
#include "tst_objects_units.moc"
