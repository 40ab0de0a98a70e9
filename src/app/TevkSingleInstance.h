#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One running instance per user: the first process takes a lock file and listens on a local socket
// beside it (both in the user's runtime folder); a later process finds the lock held and hands its
// text to the first one. A lock left by a process that died is taken over. An empty text is no
// command line but a request to show the running instance's window: a start with nothing to hand
// over asks for that. The running instance answers each text with one byte: 'K' when it takes
// it, 'R' when it refuses it. A sender of an older version knows only 'K' and counts anything
// else as a failure, as a refusal is. A text taken whose outcome is known only later (a model
// file is read first, a request that comes during the window's close waits to learn whether the
// window stays) is answered 'K' and 'W' at once and its verdict, 'K' or 'R', once it is known;
// an 'R', the first byte or the verdict, may be followed by the reason, framed as a text is. An older sender stops
// reading after the first byte, and a newer one that meets an older instance sees the
// connection close after 'K', or after the verdict without a reason.
class TevkSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The longest text one message may carry; a longer one is refused by both ends.
    static constexpr int kMaxMessageBytes = 256 * 1024;

    // `id` names the instance; empty takes the application name.
    explicit TevkSingleInstance(const QString& id = QString(), QObject* parent = nullptr);
    ~TevkSingleInstance() override;

    // True when another live process is the running instance. The first call decides: the
    // process that gets the lock starts listening and stays the running instance.
    bool isRunning();
    // What the running instance said to a text.
    enum class Answer
    {
        None,    // nothing runs, the text is too long, or no answer came in time
        Taken,   // it has the whole text and goes on with it
        Refused, // it has the whole text and will not go on with it
    };

    // The longest reason a refusal carries.
    static constexpr int kMaxReasonBytes = 16 * 1024;

    // Delivers the text to the running instance and waits for its answer for up to timeoutMs; when
    // the instance checks the text first, for its verdict up to verdictTimeoutMs longer. why, when
    // given, gets the reason of a refusal that carried one, and is emptied otherwise.
    Answer sendMessage(const QString& message, int timeoutMs, int verdictTimeoutMs = 0, QString* why = nullptr);
    // Asks the running instance to bring its window to the front (an empty text); true once it
    // has the request. The window may still be on its way up when this returns.
    bool sendActivation(int timeoutMs) { return sendMessage(QString(), timeoutMs) == Answer::Taken; }

    // Whether the running instance takes a text, asked before the sender is answered; unset, every
    // text is taken. The sender waits meanwhile, so it decides without asking the user. A request
    // for the window is always taken. A refusal may give the sender its reason in why.
    using Acceptor = std::function<bool(const QString& message, QString* why)>;
    void setAcceptor(Acceptor acceptor) { m_acceptor = std::move(acceptor); }

    // Asked next for each text the acceptor takes: false when the text needs no further check.
    // True when the checker takes the text on itself: it carries the text out (the text is not
    // received through messageReceived) and calls done with the verdict once it knows what became
    // of it, once, later and on this object's thread; the sender waits for it meanwhile. why: the
    // reason of a refusal, for the sender; the checker says it in the window too.
    using Done = std::function<void(bool taken, const QString& why)>;
    void setChecker(std::function<bool(const QString& message, Done done)> checker) { m_checker = std::move(checker); }

    // The window raised and activated after each message received when `activateOnMessage`, and
    // after every request to show it in any case.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_window; }

    QString lockFilePath() const;
    QString serverName() const;

public slots:
    // Restores the window from the task bar, raises it above the other windows and gives it the
    // keyboard; a maximised window stays maximised.
    void activateWindow();

signals:
    // A non-empty text, after its sender was answered: a refused one too, so that the receiver
    // can say why it refused it, but not one the checker took on, which carries it out itself.
    void messageReceived(const QString& message);
    // Another start asked for the window, after it was brought up.
    void activationRequested();

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);
    // The reason of a refusal, after its byte, framed as a text is.
    static void writeReason(QLocalSocket* socket, const QString& why);
    // The program gets the text, and the window comes up for it when it should.
    void deliver(const QString& message);

    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    int m_decided = -1; // -1 not asked yet, 0 this is the running instance, 1 another one is
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
    Acceptor m_acceptor;
    std::function<bool(const QString&, Done)> m_checker;
};
