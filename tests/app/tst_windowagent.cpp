#include "app/windowagent.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <memory>

// A 400 x 300 window with a 48 px title bar holding a clickable field and a close button.
static const char *const chromeQml = R"(
import QtQuick
import QWindowKit 1.0

Window {
    x: 100; y: 100; width: 400; height: 300
    minimumWidth: 200; minimumHeight: 150
    property WindowAgent agent: WindowAgent {}
    Item { id: bar; objectName: "bar"; width: 400; height: 48 }
    Rectangle { id: field; objectName: "field"; x: 100; y: 8; width: 100; height: 32 }
    Rectangle { id: close; objectName: "close"; x: 340; width: 40; height: 48 }
    Component.onCompleted: {
        agent.setup(this)
        agent.setTitleBar(bar)
        agent.setSystemButton(WindowAgent.Close, close)
        agent.setHitTestVisible(field)
    }
}
)";

class TstWindowAgent : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QWK::WindowAgent *m_agent = nullptr;

private slots:
    void initTestCase() { QWK::registerTypes(&m_engine); }

    void init()
    {
        QQmlComponent component(&m_engine);
        component.setData(chromeQml, QUrl(QStringLiteral("qrc:/chrome.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_agent = m_window->property("agent").value<QWK::WindowAgent *>();
        QVERIFY(m_agent);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void setupFromQml()
    {
        QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
        QCOMPARE(m_agent->window(), m_window.get());
        QCOMPARE(m_agent->titleBar()->objectName(), QStringLiteral("bar"));
        QCOMPARE(m_agent->systemButton(QWK::WindowAgent::Close)->objectName(), QStringLiteral("close"));
        QCOMPARE(m_agent->systemButton(QWK::WindowAgent::Minimize), nullptr);

        QVERIFY(m_agent->isDragPoint(QPointF(50, 20)));
        QVERIFY(!m_agent->isDragPoint(QPointF(150, 20)));
        QVERIFY(!m_agent->isDragPoint(QPointF(350, 20)));
        QVERIFY(!m_agent->isDragPoint(QPointF(50, 100)));

        // The free area of the window's own screen, for placing the window inside it.
        QCOMPARE(m_agent->availableArea(), m_window->screen()->availableGeometry());
        QCOMPARE(QWK::WindowAgent().availableArea(), QRect());

        // A control taken out of the clickable set is part of the drag area again.
        m_agent->setHitTestVisible(m_window->findChild<QQuickItem *>(QStringLiteral("field")), false);
        QVERIFY(m_agent->isDragPoint(QPointF(150, 20)));
    }

    // The window goes while an agent outside it still filters its events: the events of its destruction reach the
    // filter when the window is no longer a QQuickWindow (under UBSan a cast to it is a report).
    void windowGoesFirst()
    {
        QWK::WindowAgent outside;
        QVERIFY(outside.setup(m_window.get()));
        QCOMPARE(outside.window(), m_window.get());
        m_window.reset();
        QCOMPARE(outside.window(), nullptr);
        QVERIFY(!outside.isDragPoint(QPointF(50, 20)));
    }

    // Offscreen there is no window manager, so the agent moves and resizes the window itself.
    void dragWithoutWindowManager_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("title bar moves") << QPoint(50, 20) << QPoint(30, 15) << QRect(130, 115, 400, 300);
        QTest::newRow("control in title bar") << QPoint(150, 20) << QPoint(30, 15) << QRect(100, 100, 400, 300);
        QTest::newRow("system button") << QPoint(350, 20) << QPoint(30, 15) << QRect(100, 100, 400, 300);
        QTest::newRow("content") << QPoint(50, 100) << QPoint(30, 15) << QRect(100, 100, 400, 300);
        QTest::newRow("bottom right corner") << QPoint(398, 298) << QPoint(-20, -10) << QRect(100, 100, 380, 290);
        QTest::newRow("left edge") << QPoint(1, 150) << QPoint(-20, 0) << QRect(80, 100, 420, 300);
        QTest::newRow("left edge stops at minimum") << QPoint(1, 150) << QPoint(390, 0) << QRect(300, 100, 200, 300);
        QTest::newRow("top edge above the title bar")
            << QPoint(50, 1) << QPoint(0, -30) << QRect(100, 70, 400, 330);
    }

    void dragWithoutWindowManager()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        QTRY_COMPARE(m_window->geometry(), QRect(100, 100, 400, 300));

        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, press);
        QTest::mouseMove(m_window.get(), press + delta);
        QTRY_COMPARE(m_window->geometry(), expected);
        // The pointer has not moved since; only the window under it did.
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, press + delta - (expected.topLeft() - QPoint(100, 100)));
        QTest::qWait(20);
        QCOMPARE(m_window->geometry(), expected);

        // Once released, moving the mouse changes nothing.
        QTest::mouseMove(m_window.get(), QPoint(100, 200));
        QTest::qWait(20);
        QCOMPARE(m_window->geometry(), expected);
    }

    void doubleClickOnTitleBarMaximizes()
    {
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(150, 20));
        QTest::qWait(20);
        QVERIFY(!(m_window->windowStates() & Qt::WindowMaximized));

        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(50, 20));
        QTRY_VERIFY(m_window->windowStates() & Qt::WindowMaximized);
        QCOMPARE(m_agent->resizeEdges(QPointF(1, 1)), Qt::Edges());

        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QPoint(50, 20));
        QTRY_VERIFY(!(m_window->windowStates() & Qt::WindowMaximized));
    }
};

QTEST_MAIN(TstWindowAgent)
#include "tst_windowagent.moc"
