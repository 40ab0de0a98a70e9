#include "TevkSingleInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

// The bytes of an answer (TevkSingleInstance's header says in which order they come).
constexpr char kReceipt = 'K';
constexpr char kRefusal = 'R';
constexpr char kVerdictFollows = 'W';
constexpr char kStillWaiting = '?';
constexpr char kConfirmed = '!';
constexpr char kAsking = 'A';
constexpr char kAskingEnded = 'a';
// How long a sender waits for the reason after a refusal: it is written with the verdict.
constexpr int kReasonWaitMs = 2000;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TevkSingleInstance::TevkSingleInstance(const QString& id, QObject* parent)
    : QObject(parent), m_id(id.isEmpty() ? QCoreApplication::applicationName() : id)
{
    // Short, free of separators and the same for every process of one user and name.
    const QByteArray hash = QCryptographicHash::hash(m_id.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_id = QStringLiteral("tevk-") + QString::fromLatin1(hash);
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a dead owner makes a lock stale, never its age: the first instance may run for weeks.
    m_lock->setStaleLockTime(0);
}

TevkSingleInstance::~TevkSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString TevkSingleInstance::lockFilePath() const
{
    return runtimeFolder() + QLatin1Char('/') + m_id + QStringLiteral(".lock");
}

QString TevkSingleInstance::serverName() const
{
    return runtimeFolder() + QLatin1Char('/') + m_id + QStringLiteral(".socket");
}

bool TevkSingleInstance::isRunning()
{
    if (m_decided >= 0)
        return m_decided == 1;
    if (!m_lock->tryLock(0)) {
        m_decided = 1;
        return true;
    }
    m_decided = 0;
    // A socket file left by an owner that died would make listen() fail.
    QLocalServer::removeServer(serverName());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TevkSingleInstance::onNewConnection);
    if (!m_server->listen(serverName()))
        qWarning() << "Single instance: cannot listen on" << serverName() << m_server->errorString();
    return false;
}

namespace {

// One sender's side of the conversation over its socket.
class SenderSide
{
public:
    SenderSide(QLocalSocket& socket, int noticeAfterMs, int questionLimitMs,
               const std::function<void(TevkSingleInstance::Notice)>& noticed)
        : m_socket(socket), m_noticed(noticed), m_questionLimitMs(questionLimitMs)
    {
        if (noticeAfterMs >= 0)
            m_noticeAt = QDeadlineTimer(noticeAfterMs);
    }

    // Waits for data until `until`, telling NoReceipt once when it is due meanwhile: false when
    // the time is up or the connection closed.
    bool waitForData(QDeadlineTimer until, bool written)
    {
        // A question in the running copy may stay open for as long as nobody is at its window; the
        // sender's own limit for it ends the wait then, and the copy no longer carries the text out.
        if (m_questionBy < until)
            until = m_questionBy;
        for (;;) {
            if (written ? m_socket.bytesToWrite() == 0 : m_socket.bytesAvailable() > 0)
                return true;
            if (m_socket.state() != QLocalSocket::ConnectedState || until.hasExpired())
                return false;
            QDeadlineTimer slice = until;
            const bool noticeDue = !m_receipt && m_noticed && m_noticeAt.deadline() != QDeadlineTimer::Forever;
            if (noticeDue && m_noticeAt < slice)
                slice = m_noticeAt;
            const int ms = int(std::min<qint64>(slice.remainingTime(), std::numeric_limits<int>::max()));
            const bool moved = written ? m_socket.waitForBytesWritten(ms) : m_socket.waitForReadyRead(ms);
            if (!moved && noticeDue && m_noticeAt.hasExpired()) {
                m_noticeAt = QDeadlineTimer(QDeadlineTimer::Forever);
                m_noticed(TevkSingleInstance::Notice::NoReceipt);
            }
        }
    }

    // 1: a byte, 0: the connection closed, -1: the time is up. A question whether this sender still
    // waits is answered on the way, and a word that a question is open passed on once; the limit for
    // questions counts only while one is open.
    int nextByte(QDeadlineTimer until, char* byte)
    {
        for (;;) {
            if (!waitForData(until, false))
                return m_socket.bytesAvailable() > 0 ? 1 : (m_socket.state() == QLocalSocket::ConnectedState ? -1 : 0);
            m_socket.getChar(byte);
            if (*byte == kStillWaiting) {
                // A copy that found this sender stopped has refused already and says so next: the
                // confirmation then reaches nobody, and what follows is still read.
                if (m_socket.state() == QLocalSocket::ConnectedState) {
                    m_socket.putChar(kConfirmed);
                    m_socket.flush();
                }
                m_confirmed = true;
                continue;
            }
            if (*byte == kAsking) {
                if (!m_askingTold && m_noticed)
                    m_noticed(TevkSingleInstance::Notice::Asking);
                m_askingTold = true;
                if (!m_questionOpen && m_questionLimitMs >= 0) {
                    m_questionClock.start();
                    m_questionBy = QDeadlineTimer(std::max<qint64>(m_questionLimitMs - m_questionsMs, 0));
                }
                m_questionOpen = true;
                continue;
            }
            if (*byte == kAskingEnded) {
                if (m_questionOpen && m_questionLimitMs >= 0)
                    m_questionsMs += m_questionClock.elapsed();
                m_questionOpen = false;
                m_questionBy = QDeadlineTimer(QDeadlineTimer::Forever);
                continue;
            }
            return 1;
        }
    }

    void gotReceipt() { m_receipt = true; }
    // The copy asked whether this sender still waits and heard yes: it may have acted since.
    bool confirmed() const { return m_confirmed; }

private:
    QLocalSocket& m_socket;
    const std::function<void(TevkSingleInstance::Notice)>& m_noticed;
    QDeadlineTimer m_noticeAt{QDeadlineTimer::Forever};
    const int m_questionLimitMs;
    QDeadlineTimer m_questionBy{QDeadlineTimer::Forever};
    QElapsedTimer m_questionClock;
    qint64 m_questionsMs = 0; // questions open so far, summed
    bool m_questionOpen = false;
    bool m_receipt = false;
    bool m_askingTold = false;
    bool m_confirmed = false;
};

TevkSingleInstance::Answer exchange(const QString& serverName, const QByteArray& text, QDeadlineTimer receiptBy,
                                    int verdictMs, const TevkSingleInstance::Waiting& waiting, QString* why)
{
    using Answer = TevkSingleInstance::Answer;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(int(std::min<qint64>(receiptBy.remainingTime(), 30000))))
        return Answer::None;
    SenderSide side(socket, waiting.noticeAfterMs, waiting.questionLimitMs, waiting.noticed);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    frame += text;
    socket.write(frame);
    if (!side.waitForData(receiptBy, true))
        return socket.state() == QLocalSocket::ConnectedState ? Answer::None : Answer::Lost;
    // The reason follows a refusal at once, if at all: an older instance hangs up after it.
    const auto readReason = [&socket, why] {
        const QDeadlineTimer until(kReasonWaitMs);
        const auto bytes = [&socket, &until](qint64 count) {
            while (socket.bytesAvailable() < count) {
                if (until.hasExpired() || !socket.waitForReadyRead(int(until.remainingTime())))
                    return false;
            }
            return true;
        };
        if (!why || !bytes(4))
            return;
        const QByteArray head = socket.read(4);
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        if (length <= quint32(TevkSingleInstance::kMaxReasonBytes) && bytes(qint64(length)))
            *why = QString::fromUtf8(socket.read(length));
    };
    const auto fromByte = [&side](int got) {
        if (got == 0)
            return Answer::Lost;
        return side.confirmed() ? Answer::Unsure : Answer::None;
    };
    char answer = 0;
    if (const int got = side.nextByte(receiptBy, &answer); got <= 0)
        return fromByte(got);
    if (answer == kRefusal) {
        readReason();
        return Answer::Refused;
    }
    if (answer != kReceipt)
        return Answer::None;
    side.gotReceipt();
    // The builds before the verdict close the connection after the receipt: they have the text.
    char more = 0;
    if (const int got = side.nextByte(receiptBy, &more); got == 0)
        return Answer::Taken;
    else if (got < 0)
        return fromByte(got);
    if (more != kVerdictFollows)
        return Answer::None;
    // The verdict has at least what is left of the receipt's time.
    QDeadlineTimer verdictBy = verdictMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(verdictMs);
    if (verdictBy < receiptBy)
        verdictBy = receiptBy;
    char verdict = 0;
    if (const int got = side.nextByte(verdictBy, &verdict); got <= 0)
        return fromByte(got);
    if (verdict == kReceipt)
        return Answer::Taken;
    if (verdict != kRefusal)
        return Answer::None;
    readReason();
    return Answer::Refused;
}

} // namespace

TevkSingleInstance::Answer TevkSingleInstance::sendMessage(const QString& message, const Waiting& waiting, QString* why)
{
    if (why)
        why->clear();
    const QByteArray text = message.toUtf8();
    if (text.size() > kMaxMessageBytes || !isRunning())
        return Answer::None;
    const QDeadlineTimer until =
        waiting.limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waiting.limitMs);
    const int verdictMs = waiting.limitMs < 0 ? -1 : int(std::max<qint64>(until.remainingTime(), 0));
    return exchange(serverName(), text, until, verdictMs, waiting, why);
}

TevkSingleInstance::Answer TevkSingleInstance::sendMessage(const QString& message, int timeoutMs, int verdictTimeoutMs,
                                                           QString* why)
{
    if (why)
        why->clear();
    const QByteArray text = message.toUtf8();
    if (text.size() > kMaxMessageBytes || !isRunning())
        return Answer::None;
    Waiting waiting;
    waiting.noticeAfterMs = -1;
    return exchange(serverName(), text, QDeadlineTimer(timeoutMs), std::max(verdictTimeoutMs, 0), waiting, why);
}

struct TevkSingleInstance::Reply::State
{
    QPointer<QLocalSocket> socket;
    bool answered = false;
    bool questionOpen = false;
    quint64 round = 0;                              // the question whether the sender still waits
    std::vector<std::function<void(bool)>> waiting; // for its answer
    std::vector<std::function<void()>> gone;

    // Those waiting for the sender's answer hear it, once.
    void settle(bool stillWaits)
    {
        const auto told = std::exchange(waiting, {});
        for (const auto& then : told)
            then(stillWaits);
    }
    void read()
    {
        char byte = 0;
        bool confirmed = false;
        while (socket && socket->getChar(&byte))
            confirmed = confirmed || byte == kConfirmed;
        if (confirmed && !answered)
            settle(true);
    }
    // The sender closed its end before its verdict.
    void lost()
    {
        if (answered)
            return;
        answered = true;
        settle(false);
        const auto told = std::exchange(gone, {});
        for (const auto& then : told)
            then();
    }
    // The sender did not confirm in time: it was stopped. It is refused now; the connection stays
    // open, so that it reads why once it goes on, and ends when it does.
    void unconfirmed()
    {
        answered = true;
        if (socket && socket->state() == QLocalSocket::ConnectedState) {
            socket->putChar(kRefusal);
            writeReason(socket, QStringLiteral("it did not confirm in time that it still waited (it was stopped): "
                                               "nothing was done"));
            socket->flush();
        }
        gone.clear();
        settle(false);
    }
};

void TevkSingleInstance::Reply::confirm(QObject* context, std::function<void(bool)> then) const
{
    QPointer<QObject> guard(context);
    auto call = [guard, then = std::move(then)](bool stillWaits) {
        if (guard)
            then(stillWaits);
    };
    if (!m_state) {
        call(true);
        return;
    }
    State& state = *m_state;
    if (state.answered) {
        call(false);
        return;
    }
    QLocalSocket* socket = state.socket;
    if (!socket || socket->state() != QLocalSocket::ConnectedState) {
        state.lost();
        call(false);
        return;
    }
    state.waiting.push_back(std::move(call));
    // One question at a time: a second asker hears the same answer.
    if (state.waiting.size() > 1)
        return;
    const quint64 round = ++state.round;
    socket->putChar(kStillWaiting);
    socket->flush();
    // Held by the timer while the answer is due: those waiting for it hear it even when nobody
    // else keeps the reply.
    const std::shared_ptr<State> held = m_state;
    QTimer::singleShot(kConfirmMs, socket, [held, round] {
        if (held->round == round && !held->waiting.empty() && !held->answered)
            held->unconfirmed();
    });
}

bool TevkSingleInstance::Reply::gone() const
{
    if (!m_state)
        return false;
    if (!m_state->answered && (!m_state->socket || m_state->socket->state() != QLocalSocket::ConnectedState))
        m_state->lost();
    return m_state->answered;
}

void TevkSingleInstance::Reply::onGone(QObject* context, std::function<void()> gone) const
{
    if (!m_state || m_state->answered)
        return;
    QPointer<QObject> guard(context);
    m_state->gone.push_back([guard, gone = std::move(gone)] {
        if (guard)
            gone();
    });
}

void TevkSingleInstance::Reply::asking() const
{
    if (!m_state || m_state->answered || m_state->questionOpen)
        return;
    m_state->questionOpen = true;
    if (QLocalSocket* socket = m_state->socket; socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->putChar(kAsking);
        socket->flush();
    }
}

void TevkSingleInstance::Reply::askingEnded() const
{
    if (!m_state || m_state->answered || !m_state->questionOpen)
        return;
    m_state->questionOpen = false;
    if (QLocalSocket* socket = m_state->socket; socket && socket->state() == QLocalSocket::ConnectedState) {
        socket->putChar(kAskingEnded);
        socket->flush();
    }
}

bool TevkSingleInstance::Reply::answered() const
{
    return m_state && m_state->answered;
}

void TevkSingleInstance::Reply::operator()(bool taken, const QString& why) const
{
    if (!m_state || m_state->answered)
        return;
    m_state->answered = true;
    m_state->gone.clear();
    m_state->settle(false);
    QLocalSocket* socket = m_state->socket;
    // The sender may have given up meanwhile: what became of the text is the program's.
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->putChar(taken ? kReceipt : kRefusal);
    if (!taken)
        writeReason(socket, why);
    // Written at once where the system takes it (a local socket holds far more than a verdict);
    // the connection closes once it has left, and the program's end flushes what is still due.
    socket->flush();
    socket->disconnectFromServer();
}

void TevkSingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void TevkSingleInstance::readFrom(QLocalSocket* socket)
{
    if (socket->property("tevkDone").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    const QByteArray head = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    if (length > quint32(kMaxMessageBytes)) {
        qWarning() << "Single instance: refused a message of" << length << "bytes";
        socket->setProperty("tevkDone", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + length))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(length));
    socket->setProperty("tevkDone", true);
    QString why;
    const bool taken = message.isEmpty() || !m_acceptor || m_acceptor(message, &why);
    if (!taken) {
        socket->putChar(kRefusal);
        writeReason(socket, why);
        socket->flush();
        socket->disconnectFromServer();
        deliver(message);
        return;
    }
    // Both bytes at once: a connection that closes after them is an instance that ended.
    socket->write(QByteArray{1, kReceipt} + kVerdictFollows);
    socket->flush();
    auto state = std::make_shared<Reply::State>();
    state->socket = socket;
    const Reply reply(state);
    // The sender's answers, and its end, reach the state without anyone waiting for them.
    const std::weak_ptr<Reply::State> weak = state;
    connect(socket, &QLocalSocket::readyRead, socket, [weak] {
        if (const std::shared_ptr<Reply::State> held = weak.lock())
            held->read();
    });
    connect(socket, &QLocalSocket::disconnected, socket, [weak] {
        if (const std::shared_ptr<Reply::State> held = weak.lock())
            held->lost();
    });
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [](const std::weak_ptr<Reply::State>& pending) { return pending.expired(); }),
                    m_pending.end());
    m_pending.push_back(state);
    watchQuestions();
    // A question open now holds the text until it is answered.
    if (qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        reply.asking();
    if (message.isEmpty()) {
        reply.confirm(this, [this, reply](bool stillWaits) {
            if (!stillWaits) {
                qInfo() << "Single instance: the start that asked for the window no longer waits; nothing done";
                return;
            }
            reply(true);
            activateWindow();
            qInfo() << "Single instance: another start asked for the window; it is in front";
            emit activationRequested();
        });
        return;
    }
    if (m_checker && m_checker(message, reply))
        return;
    reply.confirm(this, [this, reply, message](bool stillWaits) {
        if (!stillWaits) {
            qInfo() << "Single instance: the start that sent a command line no longer waits; nothing done";
            return;
        }
        reply(true);
        deliver(message);
    });
}

void TevkSingleInstance::watchQuestions()
{
    if (m_watching)
        return;
    m_watching = true;
    qApp->installEventFilter(this);
}

bool TevkSingleInstance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return false;
    const auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isModal())
        return false;
    if (event->type() == QEvent::Hide) {
        // Another question may follow at once, or one under it is still open: looked at once the
        // hide is through.
        QTimer::singleShot(0, this, &TevkSingleInstance::lookWhetherQuestionsClosed);
        return false;
    }
    // Those answered or gone are forgotten; while none waits, nothing is watched.
    for (auto at = m_pending.begin(); at != m_pending.end();) {
        const std::shared_ptr<Reply::State> state = at->lock();
        if (!state || state->answered) {
            at = m_pending.erase(at);
            continue;
        }
        Reply(state).asking();
        ++at;
    }
    if (m_pending.empty()) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    return false;
}

void TevkSingleInstance::lookWhetherQuestionsClosed()
{
    const auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (open && open->isVisible())
        return;
    for (const std::weak_ptr<Reply::State>& pending : m_pending) {
        if (const std::shared_ptr<Reply::State> state = pending.lock())
            Reply(state).askingEnded();
    }
}

void TevkSingleInstance::writeReason(QLocalSocket* socket, const QString& why)
{
    // Cut at a character's end, so that what arrives is still text.
    QByteArray reason = why.toUtf8();
    if (reason.size() > kMaxReasonBytes) {
        int end = kMaxReasonBytes;
        while (end > 0 && (uchar(reason.at(end)) & 0xC0) == 0x80)
            --end;
        reason.truncate(end);
    }
    if (reason.isEmpty())
        return;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(reason.size()), frame.data());
    socket->write(frame + reason);
}

void TevkSingleInstance::deliver(const QString& message)
{
    emit messageReceived(message);
    if (m_activateOnMessage)
        activateWindow();
}

void TevkSingleInstance::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_window = window;
    m_activateOnMessage = activateOnMessage;
}

void TevkSingleInstance::activateWindow()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // A dialog of the program that is open stays in front of the window it was opened over: the
    // user answers it first, and without a window manager nothing else would lift it again.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
