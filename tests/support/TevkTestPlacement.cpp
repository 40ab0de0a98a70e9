/*
 * Offers main-window positions to try, catches the window that a page opens and judges where it
 * stands. A test takes a rectangle from spots, builds a Catcher before the window opens, and
 * passes the frame it caught to misplacement, which returns the first rule broken. A Catcher
 * listens to the whole application but takes one window in its life, and frame() means something
 * only once caught() is true.
 */
#include "TevkTestPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace TevkTestPlacement {

namespace {
QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

QVector<Spot> spots(const QSize& size)
{
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // A size larger than the screen is cut down, so the corner positions lie wholly on it.
    const QSize s = size.boundedTo(a.size());
    QRect r(QPoint(), s);
    QVector<Spot> out;
    r.moveTopLeft(a.topLeft());
    out.append({QStringLiteral("in the top-left corner"), r});
    r.moveTopRight(a.topRight());
    out.append({QStringLiteral("in the top-right corner"), r});
    r.moveBottomLeft(a.bottomLeft());
    out.append({QStringLiteral("in the bottom-left corner"), r});
    r.moveBottomRight(a.bottomRight());
    out.append({QStringLiteral("in the bottom-right corner"), r});
    // On a 1920x1080 area at 0,0 a 900x600 window gets its top at 1079 - 200 = 879, so about two
    // thirds of it hang below the edge.
    r.moveTopLeft(QPoint(a.center().x() - s.width() / 2, a.bottom() - s.height() / 3));
    out.append({QStringLiteral("reaching past the bottom edge"), r});
    return out;
}

QString misplacement(const QRect& shown, const QRect& window, const QRect& available)
{
    const QRect over = window.intersected(available);
    const QString where =
        QStringLiteral(" (%1 over %2 on %3)").arg(describe(shown), describe(over), describe(available));
    if (!available.contains(shown))
        return QStringLiteral("not whole on the screen") + where;
    // A main window wholly off the screen leaves this part empty, and nothing intersects an empty
    // rectangle.
    if (!shown.intersects(over))
        return QStringLiteral("not over its window") + where;
    const QPoint off = shown.center() - over.center();
    // Pushed aside by the screen's edge: it touches that edge.
    const bool pushedX = shown.left() == available.left() || shown.right() == available.right();
    // Touching an edge excuses that axis alone: a window held up by the bottom edge must still be
    // centred across.
    const bool pushedY = shown.top() == available.top() || shown.bottom() == available.bottom();
    // Centres are rounded to whole pixels, so a difference of 1 still counts as centred.
    if (qAbs(off.x()) > 1 && !pushedX)
        return QStringLiteral("not centred across its window") + where;
    if (qAbs(off.y()) > 1 && !pushedY)
        return QStringLiteral("not centred down its window") + where;
    // A window that fits inside the visible part of its own stands wholly on it.
    if (shown.width() <= over.width() && shown.height() <= over.height() && !over.contains(shown))
        return QStringLiteral("beside its window though it fits on it") + where;
    return QString();
}

Catcher::Catcher(std::function<bool(QWidget*)> wanted, bool close) : m_wanted(std::move(wanted)), m_close(close)
{
    qApp->installEventFilter(this);
}

Catcher::~Catcher()
{
    qApp->removeEventFilter(this);
}

bool Catcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || m_seen || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !m_wanted(widget))
        return false;
    // Set at once, so a second window shown before the timer fires is not taken instead.
    m_seen = true;
    m_window = widget;
    // After the show has run its course, inside the dialog's own loop where it has one.
    QTimer::singleShot(0, this, [this] {
        // The window may have been deleted before the timer fired; the QPointer is then null and
        // caught() stays false.
        if (!m_window)
            return;
        // Read before the window is closed below, while it still stands in place.
        m_frame = m_window->frameGeometry();
        m_caught = true;
        if (!m_close)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(m_window.data()))
            dialog->reject();
        else
            m_window->close();
    });
    // The event is never swallowed, so the window shows as usual.
    return false;
}

} // namespace TevkTestPlacement
