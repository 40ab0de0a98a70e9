#include "TevkPlateGate.h"

#include "TevkMessageBox.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>

#include <utility>

namespace {

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

} // namespace

TevkPlateGate::TevkPlateGate(Host host, QLabel* notice, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_notice(notice)
{
    m_poll.setInterval(kLookMs);
    connect(&m_poll, &QTimer::timeout, this, &TevkPlateGate::runWaiting);
    updateNotice();
}

TevkPlateGate::~TevkPlateGate()
{
    // What still waits when the window goes is said in the log: nothing else is left to say it.
    for (const Request& request : m_waiting)
        qInfo().noquote() << "Plate: not done at exit:" << request.what;
}

QString TevkPlateGate::taskPhrase(Task task)
{
    switch (task) {
    case Loading:
        return tr("files are being opened");
    case Repairing:
        return tr("models are being repaired");
    case GeneratingSupports:
        return tr("supports are being generated");
    case Slicing:
        return tr("the plate is being sliced");
    case Saving:
        return tr("the project is being saved");
    case Arranging:
        return tr("the models are being arranged");
    case Exporting:
        return tr("an STL file is being written");
    case Printing:
        return tr("a print is being prepared");
    case NoTask:
        break;
    }
    return tr("a task is running");
}

bool TevkPlateGate::stoppable(Task task)
{
    return task == Loading || task == Repairing || task == GeneratingSupports || task == Slicing || task == Arranging;
}

namespace {

QString stopQuestion(TevkPlateGate::Task task, const QString& what)
{
    switch (task) {
    case TevkPlateGate::GeneratingSupports:
        return TevkPlateGate::tr("Supports are being generated. Stop them and %1?").arg(what);
    case TevkPlateGate::Slicing:
        return TevkPlateGate::tr("The plate is being sliced. Stop slicing and %1?").arg(what);
    case TevkPlateGate::Loading:
        return TevkPlateGate::tr("Files are being opened. Stop opening them and %1?").arg(what);
    case TevkPlateGate::Repairing:
        return TevkPlateGate::tr("Models are being repaired. Stop the repair and %1?").arg(what);
    case TevkPlateGate::Arranging:
        return TevkPlateGate::tr("The models are being arranged. Stop arranging and %1?").arg(what);
    default:
        break;
    }
    return QString();
}

} // namespace

bool TevkPlateGate::questionOpen()
{
    // A modal dialog is asked in its own event loop, by code that goes on when it is answered. A
    // window that is only modal (the upload window) runs no loop of its own and asks for changes
    // of the plate itself.
    return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
}

bool TevkPlateGate::plateFree() const
{
    return !m_host.busy() && !questionOpen();
}

bool TevkPlateGate::pass(const QString& what, const QString& verb, Policy policy, std::function<void()> change)
{
    // Taken first: whatever the save's own steps pass is not the close's save.
    const bool closeSave = std::exchange(m_closeSaveNext, false);
    // During the window's close only its save goes on; the rest waits to learn whether the
    // window stays, and asks nothing meanwhile.
    const bool heldForClose = m_closing && !closeSave;
    // With the plate free a change goes on at once, even with requests waiting: they wait for
    // the plate, not for each other, and the callers inside the workspace count on it (a clear
    // before the project it opens).
    if (!heldForClose && plateFree()) {
        change();
        return true;
    }
    const Task task = m_host.busy() ? m_host.task() : NoTask;
    if (policy == Refuse) {
        qInfo().noquote() << "Plate: refused while a task runs:" << what;
        const QString reason = task != NoTask   ? tr("while %1").arg(taskPhrase(task))
                               : questionOpen() ? tr("while a question is open")
                                                : tr("while the window closes");
        say(tr("Not done: %1, %2.").arg(what, reason));
        emit requestDropped(what);
        return false;
    }
    // Only a task whose worker still runs can be stopped: one whose end is under way (asking its
    // questions, placing its result) finishes first, and a box open over an idle plate is only
    // waited for.
    const quint64 hold = task == NoTask ? 0 : m_host.hold();
    if (heldForClose || closeSave || policy == Wait || !stoppable(task) || hold == 0) {
        enqueue(what, std::move(change), closeSave);
        return false;
    }
    const int answer =
        TevkMessageBox::choise(m_host.boxParent, QPoint(), capitalised(verb), stopQuestion(task, what),
                               tr("Stop and %1").arg(verb), tr("Cancel"), nullptr, tr("%1 Afterwards").arg(verb));
    if (answer == TevkMessageBox::Yes) {
        enqueue(what, std::move(change));
        // The question's own event loop may have seen its task end and another begin: only the
        // task the question named is stopped, and only while its worker still runs.
        m_host.cancel(hold);
        return false;
    }
    if (answer == TevkMessageBox::No) {
        enqueue(what, std::move(change));
        return false;
    }
    qInfo().noquote() << "Plate: given up while a task ran:" << what;
    say(tr("Not done: %1.").arg(what));
    emit requestDropped(what);
    return false;
}

void TevkPlateGate::enqueue(const QString& what, std::function<void()> change, bool closeSave)
{
    qInfo().noquote() << "Plate: waits for the running task:" << what;
    m_waiting.insert(closeSave ? behindCloseSave() : m_waiting.end(), Request{what, std::move(change), closeSave});
    updateNotice();
    if (!m_poll.isActive())
        m_poll.start();
}

std::list<TevkPlateGate::Request>::iterator TevkPlateGate::behindCloseSave()
{
    auto at = m_waiting.begin();
    while (at != m_waiting.end() && at->closeSave)
        ++at;
    return at;
}

void TevkPlateGate::putBack(const QString& what, std::function<void()> change)
{
    qInfo().noquote() << "Plate: waits again:" << what;
    m_waiting.insert(behindCloseSave(), Request{what, std::move(change)});
    updateNotice();
    if (!m_poll.isActive())
        m_poll.start();
}

void TevkPlateGate::holdForClose()
{
    // From the close's first question on: a request that comes while the user is asked waits to
    // learn whether the window stays, as it does during the close's save.
    if (!m_windowClosed)
        m_closing = true;
    updateNotice();
}

void TevkPlateGate::beginClose(const std::function<void()>& startSave)
{
    m_closing = true;
    m_closeSaveNext = true;
    updateNotice();
    startSave();
    // A save that never reached the gate leaves no mark for a later request.
    m_closeSaveNext = false;
}

void TevkPlateGate::endClose(bool windowClosed)
{
    if (windowClosed) {
        // A closed window changes no plate: what still waits is said in the log when it goes.
        const bool wasOpen = !m_windowClosed;
        m_closing = true;
        m_windowClosed = true;
        m_poll.stop();
        if (wasOpen)
            emit closeEnded(true);
        return;
    }
    if (!m_closing || m_windowClosed)
        return;
    m_closing = false;
    updateNotice();
    emit closeEnded(false);
    if (m_waiting.empty())
        return;
    m_poll.start();
    plateMayBeFree();
}

void TevkPlateGate::withdraw(const QString& what)
{
    int taken = 0;
    for (auto at = m_waiting.begin(); at != m_waiting.end();) {
        if (at->what == what) {
            at = m_waiting.erase(at);
            ++taken;
        } else {
            ++at;
        }
    }
    if (m_waiting.empty())
        m_poll.stop();
    updateNotice();
    for (int i = 0; i < taken; ++i)
        emit requestDropped(what);
}

void TevkPlateGate::plateMayBeFree()
{
    if (m_waiting.empty())
        return;
    // Queued: the end handler that gave the plate back returns first, and the request runs from
    // the event loop, not from inside it.
    QMetaObject::invokeMethod(this, &TevkPlateGate::runWaiting, Qt::QueuedConnection);
}

void TevkPlateGate::runWaiting()
{
    // A change that asks the user something runs an event loop of its own: the next request
    // waits for that change to end, not only for the plate; and none runs inside a box's loop.
    if (m_running || !plateFree())
        return;
    // Held for the window's close, only its save runs; endClose lets the others go.
    if (m_waiting.empty() || m_windowClosed || (m_closing && !m_waiting.front().closeSave)) {
        m_poll.stop();
        return;
    }
    Request request = std::move(m_waiting.front());
    m_waiting.pop_front();
    updateNotice();
    m_running = true;
    request.change();
    m_running = false;
    emit requestRan(request.what);
    if (m_waiting.empty())
        m_poll.stop();
    updateNotice();
}

void TevkPlateGate::tell(const QString& text)
{
    say(text);
}

void TevkPlateGate::say(const QString& text)
{
    m_said = text;
    if (m_host.say)
        m_host.say(text);
    // Installed again, a filter is still called once.
    qApp->installEventFilter(this);
}

void TevkPlateGate::plateTaken()
{
    unsay();
}

void TevkPlateGate::unsay()
{
    qApp->removeEventFilter(this);
    if (m_said.isEmpty())
        return;
    m_said.clear();
    if (m_host.say)
        m_host.say(QString());
}

bool TevkPlateGate::eventFilter(QObject* watched, QEvent* event)
{
    // A press from the window system reaches its window before any widget, whose handler may say
    // something new: only that first arrival is the user going on. A key held down repeats
    // itself, which is not a new action.
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::MouseButtonPress && type != QEvent::KeyPress))
        return false;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return false;
    unsay();
    return false;
}

QString TevkPlateGate::notice() const
{
    if (m_waiting.empty())
        return QString();
    // During the window's close the requests wait to learn whether it stays, not for a task.
    const Request& front = m_waiting.front();
    const QString first = m_closing && !front.closeSave ? tr("Will %1 if the window stays open").arg(front.what)
                                                        : tr("Will %1 when the running task ends").arg(front.what);
    if (m_waiting.size() == 1)
        return first;
    return tr("%1 (%2 more waiting)").arg(first).arg(m_waiting.size() - 1);
}

void TevkPlateGate::updateNotice()
{
    if (!m_notice)
        return;
    const QString text = notice();
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}
