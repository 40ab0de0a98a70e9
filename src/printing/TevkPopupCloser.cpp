#include "TevkPopupCloser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TevkPopupCloser* TevkPopupCloser::install(QWidget* popup, QWidget* opener, std::function<void()> close)
{
    return popup ? new TevkPopupCloser(popup, opener, std::move(close)) : nullptr;
}

TevkPopupCloser::TevkPopupCloser(QWidget* popup, QWidget* opener, std::function<void()> close)
    : QObject(popup), m_popup(popup), m_opener(opener), m_close(std::move(close))
{
    // Removed from the application's filters when destroyed with the popup.
    qApp->installEventFilter(this);
}

bool TevkPopupCloser::belongsToPopup(const QWidget* widget) const
{
    for (; widget; widget = widget->parentWidget())
        if (widget == m_popup)
            return true;
    return false;
}

bool TevkPopupCloser::othersOpen() const
{
    // A menu or a list box that drops down takes the press and the Escape key for itself.
    const QWidget* modal = QApplication::activeModalWidget();
    return (modal && !belongsToPopup(modal)) || QApplication::activePopupWidget();
}

bool TevkPopupCloser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    // Widgets only: a mouse event reaches the native window first and then its widget.
    if ((!press && !key) || !watched->isWidgetType() || !m_popup->isVisible() || othersOpen())
        return QObject::eventFilter(watched, event);
    if (press) {
        const auto* target = static_cast<QWidget*>(watched);
        if (belongsToPopup(target) || (m_opener && (target == m_opener || m_opener->isAncestorOf(target))))
            return false;
        // The press goes on to what it hit: the click that closes the popup also does its work,
        // as a click beside any other window would.
        const std::function<void()> close = m_close;
        close();
        return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->key() != Qt::Key_Escape || keyEvent->modifiers() != Qt::NoModifier)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed, so that no shortcut of the window takes Escape first: it comes as a key press.
        event->accept();
        return true;
    }
    const std::function<void()> close = m_close;
    close();
    return true;
}
