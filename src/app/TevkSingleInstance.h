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
// text to the first one. A lock left by a process that died is taken over.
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

    // The window raised and activated after each message received.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_window; }

    QString lockFilePath() const;
    QString serverName() const;

public slots:
    void activateWindow();

signals:
    void messageReceived(const QString& message);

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
