#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class TevkPrintProcessWid;

// Streams a firmware file to the printer in chunks of 3000 bytes, one every 150 ms, through the
// panel's queued update command, and closes with the end-of-transfer command. A stop request ends
// it after at most one more chunk, without the end command; so does a read error.
class SendFileThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kChunkBytes = 3000;

    SendFileThread(QString path, TevkPrintProcessWid* panel, QObject* parent = nullptr);
    ~SendFileThread() override;

    // The pause after each chunk (150 ms); tests shorten it.
    static void setPaceMs(int ms);
    static int paceMs();

signals:
    void sig_readfileprogress(qint64 read);
    // The file could not be opened or read: nothing more goes out.
    void sig_failed();

public slots:
    void onSetThreadRunning(bool running);

protected:
    void run() override;

private:
    QString m_path;
    TevkPrintProcessWid* m_pPanel;
    std::atomic_bool m_stop{false};
};
