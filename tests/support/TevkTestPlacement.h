#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

class QWidget;

// Where the windows a page opens stand: over the window they belong to, whole on the screen.
namespace TevkTestPlacement {

struct Spot
{
    QString name;
    QRect window; // a main window that is not maximised, as it stands on the screen
};

// A window of `size` in each corner of the primary screen's available area, and one reaching past
// its bottom edge, where a window dragged near the edge of the screen stands.
QVector<Spot> spots(const QSize& size);

// Empty when `shown` stands by the rule over the main window at `window` on the screen `available`;
// otherwise what is wrong, for the failure message. The rule: whole inside `available`, over the
// part of the window on the screen, and centred on that part on each axis unless the screen's edge
// pushed it aside.
QString misplacement(const QRect& shown, const QRect& window, const QRect& available);

// Notes the next top-level window that shows and that `wanted` picks, once it stands where it will
// stay (after the show has been handled), and closes it: for windows run with exec() as well as
// for those merely shown. Watches from construction to destruction.
class Catcher : public QObject
{
public:
    explicit Catcher(std::function<bool(QWidget*)> wanted, bool close = true);
    ~Catcher() override;
    bool caught() const { return m_caught; }
    QRect frame() const { return m_frame; }
    QWidget* window() const { return m_window; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QWidget*)> m_wanted;
    bool m_close;
    bool m_caught = false;
    bool m_seen = false;
    QRect m_frame;
    QPointer<QWidget> m_window;
};

} // namespace TevkTestPlacement
