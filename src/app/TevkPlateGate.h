#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>

class QLabel;
class QWidget;

// The one way onto the plate for every change that does not come from the workspace's own
// guarded controls: a later start's hand-over of a project or a print, the Library's open, a drop
// on the window, a clear, undo and redo. While a worker task reads the plate, nothing it holds
// may be freed or changed, so the gate lets a change through only while no task runs; otherwise
// it asks, waits or refuses, as the request's policy says, and tells the user what became of it.
// The waiting requests run in the order they came, each only once the plate is free again (one
// that starts a task of its own holds the rest until that one ends too), and only from the
// window's own event loop: never while a box or dialog is open, whose event loop would run them
// in the middle of the code that asked it.
class TevkPlateGate : public QObject
{
    Q_OBJECT
public:
    // What a worker task does to the plate, for the words the gate uses while it runs.
    enum Task
    {
        NoTask,
        Loading,
        Repairing,
        GeneratingSupports,
        Slicing,
        Saving,
        Arranging,
        Exporting,
        Printing, // a print request between its start and its load: checks, save, the wait for the printer list
    };

    // What a request does while a task runs.
    enum Policy
    {
        AskToStop, // asks: stop the task and go on at its end, go on at its end anyway, or drop it
        Wait,      // goes on once the task has ended
        Refuse,    // is dropped
    };

    struct Host
    {
        std::function<bool()> busy;    // a task holds the plate, from its start until its end has placed its result
        std::function<Task()> task;    // the task that holds it now
        std::function<quint64()> hold; // that task's hold: 0 when its worker has ended and its end runs
        std::function<void(quint64)> cancel; // asks the task of that hold to stop, if it still runs
        // Puts what became of a request in the status bar's main place; an empty text takes it away.
        std::function<void(const QString&)> say;
        QWidget* boxParent = nullptr; // over which the question opens
    };

    // notice: a label in the status bar that the gate fills while requests wait; the gate shows
    // and hides it.
    TevkPlateGate(Host host, QLabel* notice, QObject* parent = nullptr);
    ~TevkPlateGate() override;

    // Carries out change now when no task runs; otherwise as policy says. what names the change
    // for the user in the middle of a sentence ("open cube.tevk"), verb names it on a button
    // ("Open"). True when the change ran at once.
    bool pass(const QString& what, const QString& verb, Policy policy, std::function<void()> change);
    // Takes back the waiting requests named what, unrun, as their asker gave them up (the window's
    // close stops a print): said dropped, and no longer named in the status bar.
    void withdraw(const QString& what);
    // A request that was let through gives its turn back before it changed the plate (a print in
    // its wait, for the window's close): it waits again, ahead of those that came after it.
    void putBack(const QString& what, std::function<void()> change);

    // The window's close. From beginClose on, the requests that wait and each one that comes wait
    // for the close; only the save that startSave asks for (the first request to reach the gate
    // inside it) goes ahead of them, so that nothing comes between the close and its save.
    // endClose: given up (the window stays), they run as before, in order; the window closed, none
    // runs any more. holdForClose: the close has begun but asks first; nothing is saved yet.
    void holdForClose();
    void beginClose(const std::function<void()>& startSave);
    void endClose(bool windowClosed);
    bool closing() const { return m_closing; }
    bool windowClosed() const { return m_windowClosed; }

    bool taskRuns() const { return m_host.busy(); }
    // The plate may have become free: the waiting requests run soon, from the window's event loop.
    void plateMayBeFree();
    // A box or modal dialog is open: its event loop must not run a request in the middle of the
    // code that asked it.
    static bool questionOpen();
    // How often what waits for the plate, or for an open question to be answered, looks again:
    // a closed box says nothing.
    static constexpr int kLookMs = 50;
    int waiting() const { return int(m_waiting.size()); }
    // Says in the status bar what became of a request that left the gate (a print that could not
    // go on, a file that cannot be opened), until the user's next click or key or the next task.
    void tell(const QString& text);
    // The next task took the plate: what was said of the requests before is old news.
    void plateTaken();
    // The status bar's word on the waiting requests: empty while nothing waits.
    QString notice() const;
    // What became of the last request that was refused, dropped or told of; empty once the user
    // has gone on.
    QString said() const { return m_said; }

    // How a running task is told in a sentence ("supports are being generated"), and whether it
    // may be stopped for a request (a save is not: stopping it would lose the user's file).
    static QString taskPhrase(Task task);
    static bool stoppable(Task task);

protected:
    // Watches for the user's next click or key while something is said.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A waiting request ran, or one was dropped (refused, or the user chose not to go on).
    void requestRan(QString what);
    void requestDropped(QString what);
    // The close that held the requests has ended: given up, or the window closed. Told once per
    // close, before the requests it held run again.
    void closeEnded(bool windowClosed);

private:
    struct Request
    {
        QString what;
        std::function<void()> change;
        bool closeSave = false; // the window's close's own save
    };

    void enqueue(const QString& what, std::function<void()> change, bool closeSave = false);
    // Where a request goes that waits ahead of all but the close's save.
    std::list<Request>::iterator behindCloseSave();
    void runWaiting();
    // Whether a request may run now: no task holds the plate and no box is open.
    bool plateFree() const;
    void say(const QString& text);
    // The user has gone on: the word said goes.
    void unsay();
    void updateNotice();

    Host m_host;
    QPointer<QLabel> m_notice;
    std::list<Request> m_waiting;
    // Told when the last hold goes (plateMayBeFree); the pictures a slice asks for afterwards and
    // the boxes that are closed end without a word, so the gate also looks while something waits.
    QTimer m_poll;
    QString m_said; // the last refusal, drop or word told, shown until the user goes on
    bool m_running = false;
    bool m_closing = false;       // the requests wait for the window's close
    bool m_closeSaveNext = false; // the next request passed is the close's own save
    bool m_windowClosed = false;  // nothing runs any more
};
