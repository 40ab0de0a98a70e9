#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Gives a window that stands beside its button the manners of a popup menu without making it one:
// a press anywhere outside it (and outside its button, whose own click closes it) or the Escape
// key closes it through `close`. A real Qt::Popup would take the mouse and the keyboard for itself
// and close when the user types into the windows it opens beside it (the Wi-Fi list and its
// password field), so the application's events are watched instead. Nothing closes while a
// question or a menu is open: that is the user answering, and the window may be the one asking.
class TevkPopupCloser : public QObject
{
    Q_OBJECT
public:
    // Watches for as long as `popup` lives; a child of it. `close` may delete the popup.
    static TevkPopupCloser* install(QWidget* popup, QWidget* opener, std::function<void()> close);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TevkPopupCloser(QWidget* popup, QWidget* opener, std::function<void()> close);
    // The popup itself, or a window or widget that belongs to it through its parents.
    bool belongsToPopup(const QWidget* widget) const;
    bool othersOpen() const;

    QWidget* m_popup;
    QPointer<QWidget> m_opener;
    std::function<void()> m_close;
};
