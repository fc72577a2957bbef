/*
 * Turns a Quick window frameless and gives it moving, resizing and maximising through an event
 * filter on that window. The registered items serve hit tests only: a press near an edge resizes,
 * a press on the title bar away from the registered controls moves, and other presses go on to the
 * window. Each drag is first offered to the windowing system; if it declines, the press position
 * and geometry are stored and later mouse moves are worked out from them. setup comes before any
 * of this, since it names the window and installs the filter.
 */
#include "windowagent.h"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QPlatformSurfaceEvent>
#include <QQuickWindow>
#include <QScreen>

// Written by the build for the module "QWindowKit".
void qml_register_types_QWindowKit();

namespace QWK {

namespace {

// A null item, such as a cleared QPointer, or a hidden one contains nothing, so controls that are
// gone or not shown leave their place draggable. The point is mapped into the item's own
// coordinates first, as contains expects them.
bool itemContains(const QQuickItem *item, const QPointF &scenePos)
{
    return item && item->isVisible() && item->contains(item->mapFromScene(scenePos));
}

// Expects at least one edge, since an empty set would fall through to the vertical cursor. Top
// with left, or bottom with right, lies on the falling diagonal (SizeFDiagCursor); the other two
// corners take SizeBDiagCursor.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

} // namespace

WindowAgent::WindowAgent(QObject *parent)
    : QObject(parent)
{
}

WindowAgent::~WindowAgent()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

QRect WindowAgent::availableArea() const
{
    const QScreen *screen = m_window ? m_window->screen() : nullptr;
    return screen ? screen->availableGeometry() : QRect();
}

bool WindowAgent::setup(QQuickWindow *window)
{
    if (!window)
        return false;
    // Moving to another window takes the filter off the old one; a repeated call with the same
    // window keeps it, and Qt does not install the same filter twice.
    if (m_watched && m_watched != window)
        m_watched->removeEventFilter(this);
    m_window = window;
    m_watched = window;
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
    window->installEventFilter(this);
    return true;
}

void WindowAgent::setTitleBar(QQuickItem *item)
{
    m_titleBar = item;
}

void WindowAgent::setSystemButton(SystemButton button, QQuickItem *item)
{
    if (button >= Minimize && button <= Close)
        m_buttons[button] = item;
}

QQuickItem *WindowAgent::systemButton(SystemButton button) const
{
    return button >= Minimize && button <= Close ? m_buttons[button].data() : nullptr;
}

void WindowAgent::setHitTestVisible(QQuickItem *item, bool visible)
{
    if (!item)
        return;
    // Entries whose items were destroyed have become null pointers; they are dropped here so the
    // list does not grow as items come and go.
    m_hitTestVisible.removeAll(QPointer<QQuickItem>());
    const bool known = m_hitTestVisible.contains(item);
    if (visible && !known)
        m_hitTestVisible.append(item);
    else if (!visible && known)
        m_hitTestVisible.removeAll(item);
}

void WindowAgent::setSystemButtonArea(QQuickItem *item)
{
    m_systemButtonArea = item;
}

bool WindowAgent::isOverClickable(const QPointF &scenePos) const
{
    if (itemContains(m_systemButtonArea, scenePos))
        return true;
    for (const auto &button : m_buttons) {
        if (itemContains(button, scenePos))
            return true;
    }
    for (const auto &item : m_hitTestVisible) {
        if (itemContains(item, scenePos))
            return true;
    }
    return false;
}

bool WindowAgent::isDragPoint(const QPointF &scenePos) const
{
    return itemContains(m_titleBar, scenePos) && !isOverClickable(scenePos);
}

// With a border of 4 and a window 800 wide, x below 4 is the left edge and x from 796 on is the
// right one. Both axes are tested, so a corner gives two edges. A window whose minimum and maximum
// sizes are equal cannot be resized and has no edges.
Qt::Edges WindowAgent::resizeEdges(const QPointF &scenePos) const
{
    Qt::Edges edges;
    if (!m_window || (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return edges;
    if (m_window->minimumSize() == m_window->maximumSize())
        return edges;
    if (scenePos.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    else if (scenePos.x() >= m_window->width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (scenePos.y() < resizeBorder)
        edges |= Qt::TopEdge;
    else if (scenePos.y() >= m_window->height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowAgent::updateCursor(const QPointF &scenePos)
{
    const Qt::Edges edges = resizeEdges(scenePos);
    if (edges) {
        m_window->setCursor(cursorFor(edges));
        m_cursorSet = true;
    } else if (m_cursorSet) {
        // Only a cursor set by this agent is taken back; m_cursorSet keeps a cursor that other
        // code gave the window untouched.
        m_window->unsetCursor();
        m_cursorSet = false;
    }
}

void WindowAgent::dragTo(const QPoint &globalPos)
{
    // The offset is counted from the press, not from the last move, so a pointer that went past a
    // size limit and returns meets the edge where it left it.
    const QPoint delta = globalPos - m_pressGlobal;
    if (m_drag == Drag::Move) {
        m_window->setPosition(m_pressGeometry.topLeft() + delta);
        return;
    }
    // The minimum is raised to one pixel each way, so an unset minimum of zero cannot let an edge
    // be dragged onto the opposite one.
    const QSize minSize = m_window->minimumSize().expandedTo(QSize(1, 1));
    const QSize maxSize = m_window->maximumSize();
    // The dragged edge is bounded while the opposite one stays put. QRect's right is left + width
    // - 1, hence the ones: with left 100, right 499 and a minimum width of 300, left may go up to
    // 499 + 1 - 300 = 200, which leaves exactly 300.
    QRect g = m_pressGeometry;
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(qBound(g.right() + 1 - maxSize.width(), g.left() + delta.x(), g.right() + 1 - minSize.width()));
    if (m_dragEdges & Qt::RightEdge)
        g.setRight(qBound(g.left() - 1 + minSize.width(), g.right() + delta.x(), g.left() - 1 + maxSize.width()));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(qBound(g.bottom() + 1 - maxSize.height(), g.top() + delta.y(), g.bottom() + 1 - minSize.height()));
    if (m_dragEdges & Qt::BottomEdge)
        g.setBottom(qBound(g.top() - 1 + minSize.height(), g.bottom() + delta.y(), g.top() - 1 + maxSize.height()));
    m_window->setGeometry(g);
}

void WindowAgent::toggleMaximized()
{
    if (m_window->windowStates() & Qt::WindowMaximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

bool WindowAgent::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain object: a window being destroyed is no longer a QQuickWindow, and the destruction of
    // its surface is the last moment it is one. The filter goes with it.
    if (watched != m_watched.data())
        return false;
    // A surface can also be destroyed while the window lives on; the filter is taken off only when
    // the meta-object shows that the QQuickWindow part has already been destroyed.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed
        && !watched->metaObject()->inherits(&QQuickWindow::staticMetaObject)) {
        watched->removeEventFilter(this);
        m_watched.clear();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPointF pos = mouse->scenePosition();
        const Qt::Edges edges = resizeEdges(pos);
        // Edges are looked at before the title bar and its buttons, so the outer band resizes even
        // where a control reaches into it.
        if (!edges && !isDragPoint(pos))
            return false;
        const bool systemDrag = edges ? m_window->startSystemResize(edges) : m_window->startSystemMove();
        // The agent's own drag begins only when the system refused; otherwise m_drag stays None
        // and the moves below are not used for dragging.
        if (!systemDrag) {
            m_drag = edges ? Drag::Resize : Drag::Move;
            m_dragEdges = edges;
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_pressGeometry = m_window->geometry();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_drag != Drag::None) {
            // A move without the left button means that the release never arrived here, so the
            // drag ends instead of following a free pointer.
            if (!(mouse->buttons() & Qt::LeftButton)) {
                m_drag = Drag::None;
                return false;
            }
            dragTo(mouse->globalPosition().toPoint());
            return true;
        }
        if (mouse->buttons() == Qt::NoButton)
            updateCursor(mouse->scenePosition());
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag != Drag::None && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_drag = Drag::None;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !isDragPoint(mouse->scenePosition())
            || resizeEdges(mouse->scenePosition()))
            return false;
        // The second press of the double click may have begun a move of the agent's own; ending it
        // keeps the next mouse move from shifting the window just maximised or restored.
        m_drag = Drag::None;
        toggleMaximized();
        return true;
    }
    case QEvent::Leave:
        if (m_cursorSet && m_drag == Drag::None) {
            m_window->unsetCursor();
            m_cursorSet = false;
        }
        return false;
    default:
        return false;
    }
}

// The registration runs once per process, on the first call, as the initialiser of a static; later
// calls, for other engines too, do nothing.
void registerTypes(QQmlEngine *engine)
{
    Q_UNUSED(engine)
    static const bool registered = (qml_register_types_QWindowKit(), true);
    Q_UNUSED(registered)
}

} // namespace QWK
