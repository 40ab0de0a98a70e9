/*
 * Moves a window from an event filter: a left press inside the area stores its point, and each
 * later move shifts the window by the cursor's distance from it. Events are always passed on.
 */
#include "TevkWindowDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

TevkWindowDrag::TevkWindowDrag(QWidget* window, Area area) : QObject(window), m_window(window), m_area(std::move(area))
{
}

TevkWindowDrag* TevkWindowDrag::install(QWidget* window, Area area)
{
    auto* drag = new TevkWindowDrag(window, std::move(area));
    window->installEventFilter(drag);
    return drag;
}

TevkWindowDrag::Area TevkWindowDrag::topBand(int bottomPx)
{
    return [bottomPx](const QPoint& at) { return at.y() <= bottomPx; };
}

bool TevkWindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a double click reached the press handlers too
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint at = mouse->localPos().toPoint();
        // An empty area means everywhere, and testing it first avoids calling an empty
        // std::function, which throws.
        m_dragging = !m_area || m_area(at);
        if (m_dragging)
            m_pressAt = at;
        break;
    }
    case QEvent::MouseMove: {
        // Positions are relative to the moving window, so m_pressAt stays fixed: window at x 100,
        // pressed at 10, cursor now at 15 gives 105.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button alone carries the window: a second button held makes it a
        // different gesture.
        if (m_dragging && mouse->buttons() == Qt::LeftButton)
            m_window->move(m_window->pos() + mouse->localPos().toPoint() - m_pressAt);
        break;
    }
    case QEvent::MouseButtonRelease:
        // The button is not checked, so releasing the right one ends a left drag too.
        m_dragging = false;
        break;
    default:
        break;
    }
    return false;
}
