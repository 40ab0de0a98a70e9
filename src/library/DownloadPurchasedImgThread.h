#pragma once

#include <QImage>
#include <QString>
#include <QThread>

// Fetches one row picture on a thread of its own: one GET, at most 7000 ms, within the program's
// picture limits (TevkPictureLimits), decoded into a QImage (which, unlike a pixmap, may be made
// off the GUI thread) and delivered by a queued signal; a null image when nothing decodable
// arrived.
// Addresses that break the cloud client's transport rules are not fetched.
class DownloadPurchasedImgThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 7000;

    explicit DownloadPurchasedImgThread(const QString& path = QString(), QObject* parent = nullptr);

    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }

    // The thread deletes itself when run() ends. release() stops the delivery and asks run() to
    // end soon, without waiting for it (a thread never started is deleted at once).
    void release();

signals:
    void sig_setPixmap(const QImage& image);

protected:
    void run() override;

private:
    QString m_path;
};
