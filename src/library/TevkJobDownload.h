#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Fetches one job file into "<final path>_tmp" and gives it its final name only when exactly the
// announced number of bytes is on disk. An interrupted download leaves the partial file, and the
// next start asks for the rest with "Range: bytes=<partial size>-".
//
// Bytes are written only from a 206 answer whose Content-Range starts at the partial file's size,
// or from a 200 answer (the whole file) after the partial file has been emptied. Redirects, 4xx
// and 5xx answers write nothing. A body longer than announced ends the download as failed. The
// address must pass the cloud client's transport rules (https, or plain http to this machine).
// GUI thread.
class TevkJobDownload : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Finished,
        Failed,
        Cancelled,
    };
    Q_ENUM(Outcome)

    explicit TevkJobDownload(QObject* parent = nullptr);
    // A running download is stopped; its partial file stays.
    ~TevkJobDownload() override;

    static QString partialPath(const QString& finalPath) { return finalPath + QStringLiteral("_tmp"); }
    // No purchased job comes near this; an answer that announces more is refused before a byte is
    // written, so that a wrong answer cannot fill the disk.
    static qint64 maxJobBytes() { return qint64(8) << 30; }

    // Starts from the partial file's size. False, with finished(Failed) from the event loop, when
    // the address breaks the transport rules.
    bool start(const QUrl& url, const QString& finalPath);
    // Stops and deletes the partial file: the next start begins at byte 0.
    void cancel();
    // Stops and keeps the partial file for a later resume.
    void stop();

    bool isRunning() const { return m_reply != nullptr; }
    qint64 resumeOffset() const { return m_offset; }
    qint64 received() const { return m_written; }
    QString finalPath() const { return m_finalPath; }

signals:
    // Bytes of the whole file on disk so far and the whole file's size (-1 while unknown).
    void progress(qint64 done, qint64 total);
    // Exactly once per start. error is empty unless the outcome is Failed.
    void finished(TevkJobDownload::Outcome outcome, const QString& error);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);
    void end(Outcome outcome, const QString& error);

    QNetworkAccessManager* m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QFile m_partial;
    QString m_finalPath;
    qint64 m_offset = 0;  // bytes of the partial file when this download started
    qint64 m_written = 0; // bytes of this answer written
    qint64 m_total = -1;  // size of the whole file, as the answer announces it
    bool m_accepted = false;
    bool m_cancelled = false;
    bool m_stopped = false;
    QString m_error;
};
