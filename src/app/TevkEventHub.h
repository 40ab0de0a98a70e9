#pragma once

#include <QObject>
#include <QSharedPointer>

class QCloseEvent;
class QKeyEvent;

// Re-broadcasts the key presses and the final close of the main window, so that the workspace and
// the layer slider take their hot keys without knowing the window. Every listener is called
// directly, in connection order, before the dispatch returns; the events stay the sender's.
class TevkEventHub : public QObject
{
    Q_OBJECT
public:
    static TevkEventHub* getInstance();

    void dispatchKeyEvent(QKeyEvent* event);
    void dispatchCloseEvent(QCloseEvent* event);

signals:
    void keyPressed(QKeyEvent* event);
    void closed(QCloseEvent* event);

private:
    TevkEventHub() = default;
    static QSharedPointer<TevkEventHub> s_pInstance;
};
