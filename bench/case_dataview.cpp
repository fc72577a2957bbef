// Showing the largest table in the data view and scrolling through all of it, frame by frame, in an offscreen
// window. The floor is a bare list view over the same table model drawing the same cells as plain texts, rows
// of the same height (like with like): what the data view adds over it is the price of its styling, bars,
// buttons and bindings.

#include "bench.h"
#include "company.h"
#include "viewcases.h"

#include "ui/tablemodel.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(TuvelPlugin)

namespace tuvel::bench {

namespace {

const QByteArray DataViewScene = R"(
import QtQuick
import Tuvel
Item {
    TableModel { id: model; view: "rep.big" }
    DataView { anchors.fill: parent; table: model }
}
)";

const QByteArray FloorScene = R"(
import QtQuick
import Tuvel
Item {
    TableModel { id: model; view: "rep.big" }
    ListView {
        objectName: "list"
        anchors.fill: parent
        model: model
        delegate: Row {
            required property var cells
            width: ListView.view.width
            height: 34
            Repeater {
                model: cells
                Text {
                    required property var modelData
                    width: 200
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: modelData.text
                }
            }
        }
    }
}
)";

struct Scene {
    std::unique_ptr<QQuickItem> root;
    QQuickItem *list = nullptr;
};

// Creates the scene in the window and draws its first frame.
Scene show(QQmlEngine &engine, QQuickWindow &window, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
    Scene scene;
    scene.root.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!scene.root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    scene.root->setParentItem(window.contentItem());
    scene.root->setSize(window.size());
    scene.list = scene.root->findChild<QQuickItem *>(QStringLiteral("list"));
    window.grabWindow();
    return scene;
}

// Deletes the items whose deletion was deferred, the delegates a list view let go of among them, as the
// program's event loop does between two frames: the case runs none, and what it left would stay in memory
// until the program ends, a gigabyte strewn over the heap that slows every later case's allocations.
void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Frames drawn by scrolling the list from its top by `step` pixels at a time, `frames` times (a step of 0 spreads
// the frames over the whole list); the time of each frame in `times`. Returns the row count and the first cell
// of the last row shown.
QVariantList scroll(QQuickWindow &window, const Scene &scene, int frames, double step, QList<double> &times)
{
    const double end = scene.list->property("contentHeight").toDouble() - scene.list->height();
    const double stride = step > 0 ? step : end / (frames - 1);
    for (int f = 0; f < frames; ++f) {
        CpuTimer timer;
        timer.start();
        scene.list->setProperty("contentY", std::min(end, f * stride));
        window.grabWindow();
        times << timer.elapsedMs();
        deleteDeferred();
    }
    const int count = scene.list->property("count").toInt();
    int last = -1;
    QMetaObject::invokeMethod(scene.list, "indexAt", Q_RETURN_ARG(int, last), Q_ARG(qreal, 10),
                              Q_ARG(qreal, scene.list->property("contentY").toDouble() + scene.list->height() - 5));
    return {count, last};
}

int delegates(const Scene &scene)
{
    const auto content = scene.list->property("contentItem").value<QQuickItem *>();
    return content ? int(content->childItems().size()) : 0;
}

} // namespace

BENCH_CASE(dataView, "showing and scrolling the data view", 75)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // As the program names it: neither links the controls' libraries.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    bool ok = true;
    {
        const ViewCompany company(options.dataDir, QStringLiteral("dataview.orx"));
        if (!company.db())
            return false;
        TableModel::setBuilderLookup(withBigReport);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(1280, 800);
        window.show();

        const int rounds = options.quick ? 2 : 5;
        QList<double> showProgram;
        QList<double> showFloor;
        QList<double> throughProgram;
        QList<double> throughFloor;
        QList<double> wheelProgram;
        QList<double> wheelFloor;
        QVariantList programValues;
        QVariantList floorValues;
        int programDelegates = 0;
        for (int round = 0; round < rounds; ++round) {
            for (bool program : {true, false}) {
                CpuTimer timer;
                timer.start();
                Scene scene = show(engine, window, program ? DataViewScene : FloorScene);
                (program ? showProgram : showFloor) << timer.elapsedMs();
                // A wheel's worth of rows per frame near the top, then the whole table in 200 frames.
                QList<double> &wheel = program ? wheelProgram : wheelFloor;
                scroll(window, scene, options.quick ? 60 : 300, 120, wheel);
                QVariantList &values = program ? programValues : floorValues;
                values = scroll(window, scene, 200, 0, program ? throughProgram : throughFloor);
                if (program)
                    programDelegates = std::max(programDelegates, delegates(scene));
                scene = {};
                deleteDeferred();
            }
        }
        const QString rows = QStringLiteral("%1 rows").arg(BigRows);
        medianFigure(QStringLiteral("data view: show %1").arg(rows), QStringLiteral("view"), showProgram, showFloor)
            .print();
        const auto maxOf = [](const QList<double> &times) { return *std::max_element(times.cbegin(), times.cend()); };
        medianFigure(QStringLiteral("data view: wheel scroll"), QStringLiteral("frame"), wheelProgram, wheelFloor,
                     QStringLiteral("slowest %1 ms").arg(maxOf(wheelProgram), 0, 'f', 1))
            .print();
        medianFigure(QStringLiteral("data view: scroll through %1").arg(rows), QStringLiteral("frame"), throughProgram,
                     throughFloor,
                     QStringLiteral("slowest %1 ms; at most %2 items in the list")
                         .arg(maxOf(throughProgram), 0, 'f', 1)
                         .arg(programDelegates))
            .print();
        ok = sameRows(QStringLiteral("data view"), programValues, floorValues);
        if (programValues.value(1).toInt() != BigRows - 1) {
            std::printf("data view: the last row shown is %d, not the table's last\n", programValues.value(1).toInt());
            ok = false;
        }
        TableModel::setBuilderLookup(nullptr);
    }
    deleteDeferred();
    return ok;
}

} // namespace tuvel::bench
