#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// Gives a page's shortcuts the first word on key presses while the page is shown and the focus is
// anywhere in its window (the page, its floating panels, the title bar, the printer bar) or
// nowhere, before the focused widget can use the key for itself (a list's type-ahead search takes
// Delete, a list box takes Ctrl+O as a search for a control character, a number field erases
// itself on Ctrl+D). Text fields keep every key; number fields keep the keys that edit them and
// give up only Ctrl with a letter other than the editing ones; a list box keeps the letters of
// its type-ahead. Dialogs and popups keep their keys. Presses the page does not act on go on to
// the focused widget as before.
// Installed on the application.
class TevkPageKeys : public QObject
{
public:
    // The handler answers whether the page acted on the key.
    using Handler = std::function<bool(QKeyEvent*)>;
    TevkPageKeys(QWidget* page, Handler handler);
    ~TevkPageKeys() override;

    // Whether the page's shortcuts may take this press from this focused widget.
    static bool mayTake(const QWidget* focus, const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a press that reaches this widget first is the page's to look at.
    bool inPageWindow(const QWidget* receiver) const;

    QPointer<QWidget> m_page;
    Handler m_handler;
};
