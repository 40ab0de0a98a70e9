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

bool TevkPageKeys::inPage(const QWidget* focus) const
{
    // The page's floating panels (the model list) are windows of their own; dialogs and popups
    // are not part of the page even when the page is their parent.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (w == m_page)
            return true;
        if (w->isWindow() && (qobject_cast<const QDialog*>(w) || w->isModal() || w->windowType() == Qt::Popup))
            return false;
    }
    return false;
}

bool TevkPageKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_page || !m_handler)
        return false;
    // A press travels from the focused widget up through its parents; only its first delivery counts.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus || !m_page->isVisible())
        return false;
    if (!inPage(focus))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!mayTake(focus, key))
        return false;
    return m_handler(key);
}
