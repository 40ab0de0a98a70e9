#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One running instance per user: the first process takes a lock file and listens on a local socket
// beside it (both in the user's runtime folder); a later process finds the lock held and hands its
// text to the first one. A lock left by a process that died is taken over. An empty text is no
// command line but a request to show the running instance's window: a start with nothing to hand
// over asks for that.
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
    // Delivers the text to the running instance and waits for its receipt; false when nothing
    // runs, the text is too long, or no receipt comes within timeoutMs.
    bool sendMessage(const QString& message, int timeoutMs);
    // Asks the running instance to bring its window to the front (an empty text); true once it
    // has the request. The window may still be on its way up when this returns.
    bool sendActivation(int timeoutMs) { return sendMessage(QString(), timeoutMs); }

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
    // A non-empty text only.
    void messageReceived(const QString& message);
    // Another start asked for the window, after it was brought up.
    void activationRequested();

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);

    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    int m_decided = -1; // -1 not asked yet, 0 this is the running instance, 1 another one is
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
};
