#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QThread>

class QLabel;
class QNetworkReply;

// One picture of the detail page or a review row: fetched through one network access manager that
// all loaders share (so the transfers add one network thread, not one per picture), then decoded
// as a QImage on the loader's own thread and handed back (a pixmap is made on the GUI thread,
// where pixmaps belong). At most maxRunning() loaders fetch or decode at once; the rest wait in a
// queue on the GUI thread, so a model with many pictures and reviews never holds more threads
// than that. A fetch ends after timeoutMs(). Only an address the cloud client accepts is fetched;
// a body or a picture that breaks the program's picture limits (TevkPictureLimits) is not decoded. In
// those cases, and on a network error, nothing is emitted and the label keeps what it shows. A
// loader deletes itself once it is done.
class DownloadImg : public QThread
{
    Q_OBJECT
public:
    // Made on the GUI thread, without parent. A valid fitIn scales the picture down on the
    // loader's thread to fit it (aspect kept), so the GUI thread never handles more pixels than
    // the label can show.
    DownloadImg(QLabel* label, QString url, QSize fitIn = QSize());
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
    // Loaders fetching or decoding, and loaders waiting for a turn.
    static int runningCount();
    static int queuedCount();

signals:
    void sig_downloadedImage(QLabel* label, QImage image);

protected:
    void run() override;

private:
    static void startNext();
    void launch();
    void fetched(QNetworkReply* reply, bool tooLarge);
    void release();

    QLabel* m_label = nullptr; // only handed back, never touched on the loader's thread
    QString m_url;
    QSize m_fitIn;
    QByteArray m_body; // the fetched bytes, read by run() only
    bool m_queued = false;
    bool m_holdsSlot = false;
};
