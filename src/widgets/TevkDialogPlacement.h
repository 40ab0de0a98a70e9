#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a dialog of the application stands: over the window it belongs to and whole inside the
// available area of that window's screen, wherever its caller asked for it. A caller's position
// is taken as a wish: kept where it leaves the dialog whole over its window and on the screen,
// otherwise moved the least distance that does.
class TevkDialogPlacement
{
public:
    // The top-left corner for a window of `size` that belongs to `over` (may be null: then the
    // active window, else the screen), asked for at `requested` (null: centred).
    static QPoint topLeft(const QSize& size, const QWidget* over, const QPoint& requested);
    // The same over a known window rectangle (invalid: none) inside a known available area.
    static QPoint topLeft(const QSize& size, const QRect& window, const QRect& available, const QPoint& requested);
    // Moves the top-level `dialog` there, at its present size.
    static void place(QWidget* dialog, const QWidget* over, const QPoint& requested);
    // Places the top-level `window` by this rule, centred, each time it shows from now on, over the
    // window of `over` (null: of the window's parent; neither: the active window) as that window
    // stands at that moment. For the windows a page opens and shows again later, and for those run
    // with exec(): their opener need not place them, and a window moved since it last showed is
    // followed. The rule lives as long as `window`.
    static void placeOnShow(QWidget* window, const QWidget* over = nullptr);
};
