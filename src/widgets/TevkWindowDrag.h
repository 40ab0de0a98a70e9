#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <utility>

class QWidget;

// Lets a person drag a frameless window by pressing the left button inside its drag area and
// moving with the button held; the release ends the drag. An event filter on the window itself,
// so the window's own mouse handling (and its children's) goes on as before: the filter only
// watches. Presses that children accept never reach it, as they never reached the window.
class TevkWindowDrag : public QObject
{
public:
    // Where a press starts a drag, in the window's own coordinates.
    using Area = std::function<bool(const QPoint& at)>;

    // Installs a drag on `window` (which owns it) for presses inside `area`; without an area,
    // anywhere in the window.
    static TevkWindowDrag* install(QWidget* window, Area area = {});
    // The strip from the window's top edge down to `bottomPx` inclusive.
    static Area topBand(int bottomPx);

    // A window whose base class installed a drag narrows or widens it here.
    void setArea(Area area) { m_area = std::move(area); }
    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TevkWindowDrag(QWidget* window, Area area);

    QWidget* m_window;
    Area m_area;
    bool m_dragging = false;
    QPoint m_pressAt; // in the window, where the drag began
};
