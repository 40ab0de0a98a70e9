#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QThread>

class QLabel;

// Fetches one picture of the detail page or a review row on a thread of its own and hands it back
// decoded as a QImage (a pixmap is made on the GUI thread, where pixmaps belong). Loaders run at
// most maxRunning() at once; the rest wait in a queue on the GUI thread, so a model with many
// pictures and reviews never holds more threads than that. A fetch ends after timeoutMs(). Only
// an address the cloud client accepts is fetched; a body over maxBytes() or a picture whose
// header gives a side over maxSide() is not decoded. In those cases, and on a network error,
// nothing is emitted and the label keeps what it shows. A loader deletes itself once it is done.
class DownloadImg : public QThread
{
    Q_OBJECT
public:
    // Made on the GUI thread, without parent.
    DownloadImg(QLabel* label, QString url);
    ~DownloadImg() override;

    QLabel* label() const { return m_label; }
    QString url() const { return m_url; }

    // Starts the fetch now or when a running one ends.
    void startLimited();
    // A loader still waiting in the queue leaves it and is deleted (true); a running or finished
    // one is left alone (false).
    static bool dropQueued(DownloadImg* loader);

    static int maxRunning() { return 4; }
    static int timeoutMs() { return 7000; }
    static qint64 maxBytes();
    static int maxSide();
    // Loaders whose thread runs, and loaders waiting for a turn, on the GUI thread's count.
    static int runningCount();
    static int queuedCount();

    // The decoding step on its own: a null image for a body that is too large, a picture whose
    // header is missing or too large, or bytes that do not decode.
    static QImage decode(const QByteArray& body);

signals:
    void sig_downloadedImage(QLabel* label, QImage image);

protected:
    void run() override;

private:
    static void startNext();
    void launch();

    QLabel* m_label = nullptr; // only handed back, never touched on the loader's thread
    QString m_url;
    bool m_queued = false;
    bool m_launched = false;
};
