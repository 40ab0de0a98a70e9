#include "TevkDialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// One axis: the span [start, start + length) moved into [low, low + room) when it fits there,
// else centred on that range; then, by the same rule, into the screen's [screenLow, screenLow +
// screenRoom), whose first pixel wins when even the screen is too small (the title bar, by which
// the dialog is dragged, stays reachable).
int fitAxis(int start, int length, int low, int room, int screenLow, int screenRoom)
{
    if (length <= room)
        start = qBound(low, start, low + room - length);
    else
        start = low + (room - length) / 2;
    if (length <= screenRoom)
        return qBound(screenLow, start, screenLow + screenRoom - length);
    return screenLow;
}

const QWidget* anchorWindow(const QWidget* over)
{
    const QWidget* window = over ? over->window() : QApplication::activeWindow();
    // A window not on the screen has no place to stand over: its geometry is whatever it was
    // given before it showed, or where it was last.
    return window && window->isVisible() ? window : nullptr;
}

QScreen* screenFor(const QWidget* window, const QPoint& requested)
{
    QScreen* screen = nullptr;
    if (window)
        screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen && window)
        screen = window->screen();
    if (!screen && !requested.isNull())
        screen = QGuiApplication::screenAt(requested);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Watches one window's shows. A child of the window, so that it ends with it; a window that is
// given the rule twice keeps one watcher, with the later `over`.
class ShowPlacer : public QObject
{
public:
    ShowPlacer(QWidget* window, const QWidget* over) : QObject(window), m_over(over)
    {
        setObjectName(QStringLiteral("tevkPlaceOnShow"));
        window->installEventFilter(this);
    }
    void setOver(const QWidget* over) { m_over = over; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes after the window's layout has set its size and before it reaches
        // the screen, so it appears where it belongs without a jump. A spontaneous one is the
        // window system giving back a window restored from the task bar: it stays where it was.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            const QWidget* over = m_over ? m_over.data() : window->parentWidget();
            TevkDialogPlacement::place(window, over, QPoint());
        }
        return false;
    }

private:
    QPointer<const QWidget> m_over;
};

} // namespace

void TevkDialogPlacement::placeOnShow(QWidget* window, const QWidget* over)
{
    if (!window)
        return;
    for (QObject* child : window->children())
        if (child->objectName() == QLatin1String("tevkPlaceOnShow"))
            if (auto* placer = dynamic_cast<ShowPlacer*>(child)) {
                placer->setOver(over);
                return;
            }
    new ShowPlacer(window, over);
}

QPoint TevkDialogPlacement::topLeft(const QSize& size, const QRect& window, const QRect& available,
                                    const QPoint& requested)
{
    // Over the part of the window that is on the screen: a window partly beyond an edge still
    // gets its dialog where it can be seen.
    QRect over = window.isValid() ? window.intersected(available) : QRect();
    if (over.isEmpty())
        over = available;
    const QPoint wish = requested.isNull() ? over.center() - QPoint(size.width() / 2, size.height() / 2) : requested;
    return QPoint(fitAxis(wish.x(), size.width(), over.left(), over.width(), available.left(), available.width()),
                  fitAxis(wish.y(), size.height(), over.top(), over.height(), available.top(), available.height()));
}

QPoint TevkDialogPlacement::topLeft(const QSize& size, const QWidget* over, const QPoint& requested)
{
    const QWidget* window = anchorWindow(over);
    QScreen* screen = screenFor(window, requested);
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    return topLeft(size, window ? window->frameGeometry() : QRect(), available, requested);
}

void TevkDialogPlacement::place(QWidget* dialog, const QWidget* over, const QPoint& requested)
{
    if (!dialog)
        return;
    // The window system's frame, where it has drawn one, counts as part of the dialog.
    const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
    const QSize size = dialog->size() + (dialog->isVisible() ? frame : QSize(0, 0));
    const QPoint at = topLeft(size, over, requested);
    dialog->move(at);
}
