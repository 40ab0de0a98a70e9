#include "TevkPageKeys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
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

// A printable key without a command modifier: a letter typed, not a shortcut.
bool isTyped(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// Ctrl with a letter that edits or selects text: select all, copy, cut, paste, undo, redo.
bool editsText(int key)
{
    static const int editing[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Y};
    return std::find(std::begin(editing), std::end(editing), key) != std::end(editing);
}

// A command of the page that a widget with text has no use for: Ctrl with any other letter (new,
// open, save, stop, duplicate).
bool isPageCommand(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    return mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z && !editsText(key);
}

bool selectsOrCopies(const QKeyEvent* event)
{
    return event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy);
}

bool isSelectableLabel(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && (label->textInteractionFlags() & (Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse));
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

void TevkPageKeys::addOwnList(QAbstractItemView* list)
{
    m_ownLists << list;
}

TevkPageKeys::Owner TevkPageKeys::ownerOf(const QWidget* focus, const QKeyEvent* event) const
{
    if (!focus)
        return Owner::Page;
    // Select all, copy, cut, paste, undo and redo edit the number; Ctrl+D would delete it.
    if (isNumberField(focus))
        return isPageCommand(event) ? Owner::Page : Owner::WidgetFirst;
    if (isTextField(focus))
        return Owner::WidgetFirst;
    // A list box picks its item by the text typed into it (the resin and printer selectors).
    if (qobject_cast<const QComboBox*>(focus))
        return isTyped(event) ? Owner::WidgetFirst : Owner::Page;
    // The printer's serial number, selected to be copied: text the user is working with, as in a
    // field. What would act on text there (a letter, Delete, Ctrl+Z) must not act on the models
    // instead, whether or not the label uses it; only the page's commands get through.
    if (isSelectableLabel(focus))
        return isPageCommand(event) ? Owner::Page : Owner::Widget;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(focus)) {
        // The page's own list shows its models as row widgets, which no letter search finds: the
        // page's keys are as good there as in the view. Its arrows are left to it.
        const bool own = std::any_of(m_ownLists.begin(), m_ownLists.end(),
                                     [view](const QPointer<QAbstractItemView>& list) { return list == view; });
        if (own)
            return Owner::Page;
        // Letters search its rows; and what a list of something else has selected is not the
        // models on the plate.
        const int key = event->key();
        if (isTyped(event) || key == Qt::Key_Delete || key == Qt::Key_Backspace || selectsOrCopies(event))
            return Owner::Widget;
        return Owner::Page;
    }
    return Owner::Page;
}

bool TevkPageKeys::passedOnToPage(const QKeyEvent* event) const
{
    if (!m_page)
        return false;
    return ownerOf(m_page->window()->focusWidget(), event) != Owner::Widget;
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
    if (ownerOf(focus, key) != Owner::Page)
        return false;
    return m_handler(key);
}
