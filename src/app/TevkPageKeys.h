#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QAbstractItemView;
class QKeyEvent;
class QWidget;

// Gives a page's shortcuts the first word on key presses while the page is shown and the focus is
// anywhere in its window (the page, its floating panels, the title bar, the printer bar) or
// nowhere, before the focused widget can use the key for itself (a list box takes Ctrl+O as a
// search for a control character, a number field erases itself on Ctrl+D). A widget that takes
// keys of its own keeps them: text fields every key, number fields the keys that edit them (they
// give up only Ctrl with a letter other than the editing ones), a list box the letters of its
// type-ahead, a label whose text can be selected every key but the page's commands (Ctrl with a
// letter other than the editing ones), an item view its letter search, its Delete and its Ctrl+A
// and Ctrl+C. A list of the page's own models is the page's:
// Delete there deletes the models. Dialogs and popups keep their keys. Presses the page does not
// act on go on to the focused widget as before.
// Installed on the application.
class TevkPageKeys : public QObject
{
public:
    // The handler answers whether the page acted on the key.
    using Handler = std::function<bool(QKeyEvent*)>;
    TevkPageKeys(QWidget* page, Handler handler);
    ~TevkPageKeys() override;

    // Who answers a press while a widget has the focus.
    enum class Owner
    {
        Page,        // the page first; what it does not act on goes on to the widget
        WidgetFirst, // the widget first; what it has no use for reaches the page through the window
        Widget,      // the widget alone, whether or not it acts on it
    };

    // A list whose rows are the page's models: its Delete and command keys are the page's.
    void addOwnList(QAbstractItemView* list);
    Owner ownerOf(const QWidget* focus, const QKeyEvent* event) const;
    // Whether a press that the focused widget of the page's window passed on, up to the window, is
    // the page's to act on.
    bool passedOnToPage(const QKeyEvent* event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a press that reaches this widget first is the page's to look at.
    bool inPageWindow(const QWidget* receiver) const;

    QPointer<QWidget> m_page;
    Handler m_handler;
    QVector<QPointer<QAbstractItemView>> m_ownLists;
};
