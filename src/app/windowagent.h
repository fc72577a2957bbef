#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <QRect>

class QQmlEngine;

namespace QWK {

// Frameless chrome for a Quick window: the window loses its system frame, a title-bar item
// becomes the area by which it is dragged (double click maximises or restores), the window's
// edges resize it, and registered controls inside the title bar keep their clicks.
// When the windowing system cannot move or resize the window itself (no window manager),
// the agent moves and resizes it from the mouse events.
class WindowAgent : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum SystemButton { Minimize, Maximize, Close };
    Q_ENUM(SystemButton)

    // Width of the band along the window's edges that resizes it, in device-independent pixels.
    static constexpr int resizeBorder = 4;

    explicit WindowAgent(QObject *parent = nullptr);
    ~WindowAgent() override;

    Q_INVOKABLE bool setup(QQuickWindow *window);
    Q_INVOKABLE void setTitleBar(QQuickItem *item);
    Q_INVOKABLE void setSystemButton(QWK::WindowAgent::SystemButton button, QQuickItem *item);
    Q_INVOKABLE void setHitTestVisible(QQuickItem *item, bool visible = true);
    Q_INVOKABLE void setSystemButtonArea(QQuickItem *item);
    // The free area of the window's screen (without the system's panels), in device-independent pixels;
    // empty before setup.
    Q_INVOKABLE QRect availableArea() const;

    QQuickWindow *window() const { return m_window; }
    QQuickItem *titleBar() const { return m_titleBar; }
    QQuickItem *systemButton(SystemButton button) const;

    // Whether a press at this point of the window (scene coordinates) drags the window.
    bool isDragPoint(const QPointF &scenePos) const;
    // The window edges that a press at this point resizes; none while maximised or full screen.
    Qt::Edges resizeEdges(const QPointF &scenePos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Move, Resize };

    bool isOverClickable(const QPointF &scenePos) const;
    void updateCursor(const QPointF &scenePos);
    void dragTo(const QPoint &globalPos);
    void toggleMaximized();

    QPointer<QQuickWindow> m_window;
    // The window as the object whose events are filtered; never cast, so it is safe while the window goes.
    QPointer<QObject> m_watched;
    QPointer<QQuickItem> m_titleBar;
    QPointer<QQuickItem> m_buttons[3];
    QPointer<QQuickItem> m_systemButtonArea;
    QList<QPointer<QQuickItem>> m_hitTestVisible;

    Drag m_drag = Drag::None;
    Qt::Edges m_dragEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_cursorSet = false;
};

// Makes the type WindowAgent available to QML as "import QWindowKit 1.0".
void registerTypes(QQmlEngine *engine);

} // namespace QWK
