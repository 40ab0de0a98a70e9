#include "TevkSingleInstance.h"

#include <QApplication>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>
#include <QtEndian>

#include <algorithm>

namespace {

// One byte back to the sender once the whole text has arrived: it was taken, or refused; after a
// receipt, that a verdict follows.
constexpr char kReceipt = 'K';
constexpr char kRefusal = 'R';
constexpr char kVerdictFollows = 'W';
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

TevkSingleInstance::Answer TevkSingleInstance::sendMessage(const QString& message, int timeoutMs, int verdictTimeoutMs,
                                                           QString* why)
{
    if (why)
        why->clear();
    const QByteArray text = message.toUtf8();
    if (text.size() > kMaxMessageBytes || !isRunning())
        return Answer::None;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return Answer::None;
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    frame += text;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Answer::None;
    }
    // Delivered only when the running instance says it has the whole text.
    const auto nextByte = [&socket](QDeadlineTimer until, char* byte) {
        while (socket.bytesAvailable() < 1) {
            if (until.hasExpired() || !socket.waitForReadyRead(int(until.remainingTime())))
                return false;
        }
        return socket.getChar(byte);
    };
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
        if (length <= quint32(kMaxReasonBytes) && bytes(qint64(length)))
            *why = QString::fromUtf8(socket.read(length));
    };
    char answer = 0;
    if (!nextByte(deadline, &answer))
        return Answer::None;
    if (answer == kRefusal) {
        readReason();
        return Answer::Refused;
    }
    if (answer != kReceipt)
        return Answer::None;
    // An instance that checks the text says so with the receipt; one that does not (an older
    // one too) closes the connection.
    char more = 0;
    if (!nextByte(deadline, &more) || more != kVerdictFollows)
        return Answer::Taken;
    char verdict = 0;
    if (!nextByte(QDeadlineTimer(std::max(verdictTimeoutMs, 0)), &verdict))
        return Answer::None;
    if (verdict == kReceipt)
        return Answer::Taken;
    if (verdict != kRefusal)
        return Answer::None;
    readReason();
    return Answer::Refused;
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
    socket->putChar(taken ? kReceipt : kRefusal);
    if (!taken)
        writeReason(socket, why);
    if (taken && !message.isEmpty() && m_checker) {
        const QPointer<QLocalSocket> sender(socket);
        const bool checking = m_checker(message, [sender](bool passed, const QString& why) {
            // The sender may have given up meanwhile: what became of the text is the program's.
            if (!sender || sender->state() != QLocalSocket::ConnectedState)
                return;
            sender->putChar(passed ? kReceipt : kRefusal);
            if (!passed)
                writeReason(sender, why);
            // The program may end right after a refusal (its window closed): the answer leaves
            // before it does.
            sender->flush();
            sender->waitForBytesWritten(kReasonWaitMs);
            sender->disconnectFromServer();
        });
        if (checking) {
            socket->putChar(kVerdictFollows);
            socket->flush();
            return;
        }
    }
    socket->flush();
    socket->disconnectFromServer();
    if (message.isEmpty()) {
        activateWindow();
        qInfo() << "Single instance: another start asked for the window; it is in front";
        emit activationRequested();
        return;
    }
    deliver(message);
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
