// Runs every tst_*.qml of this folder against a fresh company file opened by the application controller.

#include "kittables.h"
#include "testbooks.h"

#include "app/appcontroller.h"
#include "app/windowagent.h"
#include "core/database.h"
#include "ui/serverssl.h"
#include "ui/tablemodel.h"
#include "ui/updater.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(TuvelPlugin)

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QWK::registerTypes(engine);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        // Qt 6.5 searches the standard resource prefix by itself.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
#endif
        // Where the update dialog's test leaves its pictures; empty: it leaves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotFolder"), qEnvironmentVariable("TUVEL_SHOTS"));
    }
    void applicationAvailable()
    {
        qmlRegisterSingletonType<TestBooks>("TuvelTest", 1, 0, "TestBooks",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestBooks; });
        // The program's controls style; the scrim of modal cards needs it set here rather than imported.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The user settings (contrast, zoom, last company) of this run stay in its own folder, from the defaults.
        QCoreApplication::setOrganizationName(QStringLiteral("OV"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvexaQmlTests"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("settings")));
        QSettings().remove(QStringLiteral("ui"));
        const QString path = dir_.filePath(QStringLiteral("company.orx"));
        {
            const auto file = tuvel::Database::open(path);
            file->exec(QStringLiteral("INSERT INTO company (id, name) VALUES (1, 'Тест ООД')"));
            // March 2026 is the current month.
            file->exec(QStringLiteral("INSERT INTO periods (year, month) VALUES (2026, 3)"));
        }
#ifdef TUVEL_UPDATE_TEST_HOOK
        // The check for updates that a main window starts reaches no server.
        ServerSsl::setTestServer(QUrl(QStringLiteral("https://127.0.0.1:1/updates/orvexa")), {});
#endif
        // A plain main window asks for the silent check at start; seconds later it would land in whatever test then
        // runs (on a busy machine, the update dialog's, turning its shown state to "checking"). No test waits for it.
        Updater::instance()->startDelayMs = std::numeric_limits<int>::max();
        app_ = std::make_unique<AppController>();
        app_->openCompany(path, false);
        TableModel::setBuilderLookup(kittables::lookup);
    }
    void cleanupTestCase()
    {
        TableModel::setBuilderLookup(nullptr);
        app_.reset();
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppController> app_;
};

QUICK_TEST_MAIN_WITH_SETUP(qml, Setup)

#include "tst_qml.moc"
