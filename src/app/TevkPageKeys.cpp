#include "TevkPageKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

bool isNumberField(const QWidget* widget)
{
    return qobject_cast<const QAbstractSpinBox*>(widget) ||
           (widget && qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()));
}

bool isTextField(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// A list box picks its item by the text typed into it (the resin and printer selectors): a
// printable key without a command modifier is a search there, not a shortcut.
bool isTypeAhead(const QWidget* widget, const QKeyEvent* event)
{
    if (!qobject_cast<const QComboBox*>(widget))
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

TevkPageKeys::TevkPageKeys(QWidget* page, Handler handler) : QObject(page), m_page(page), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

TevkPageKeys::~TevkPageKeys()
{
    qApp->removeEventFilter(this);
}

bool TevkPageKeys::mayTake(const QWidget* focus, const QKeyEvent* event)
{
    if (isNumberField(focus)) {
        // Select all, copy, cut, paste, undo and redo edit the number; Ctrl+D would delete it.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        static const int editing[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Y};
        const int key = event->key();
        return mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z &&
               std::find(std::begin(editing), std::end(editing), key) == std::end(editing);
    }
    return !isTextField(focus) && !isTypeAhead(focus, event);
}

bool TevkPageKeys::inPageWindow(const QWidget* receiver) const
{
    // The page's floating panels (the model list) are windows of their own; dialogs and popups
    // are not part of the page's window even when it is their parent.
    const QWidget* window = m_page->window();
    for (const QWidget* w = receiver; w; w = w->parentWidget()) {
        if (w == m_page || w == window)
            return true;
        if (w->isWindow() && (qobject_cast<const QDialog*>(w) || w->isModal() || w->windowType() == Qt::Popup))
            return false;
    }
    return false;
}

bool TevkPageKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_page || !m_handler || !m_page->isVisible() || !watched->isWidgetType())
        return false;
    // A press goes to its window's focus widget (the window itself when nothing there has the
    // focus) and travels up through its parents; only its first delivery counts. The window's
    // own focus widget, not the application's: the window system may hand a key to a window that
    // is not the active one.
    auto* receiver = static_cast<QWidget*>(watched);
    QWidget* focus = receiver->window()->focusWidget();
    if (receiver != (focus ? focus : receiver->window()))
        return false;
    if (!inPageWindow(receiver))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (focus && !mayTake(focus, key))
        return false;
    return m_handler(key);
}
