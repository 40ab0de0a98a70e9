#include "DownloadImg.h"

#include "TevkCloudAddress.h"
#include "TevkStoreImpl.h"

#include <QBuffer>
#include <QDebug>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQueue>
#include <QTimer>

namespace {
// GUI thread only: the scheduler is touched from the constructor, startLimited() and the
// finished handler, all of which run there.
int g_running = 0;
QQueue<DownloadImg*>& waiting()
{
    static QQueue<DownloadImg*> queue;
    return queue;
}
} // namespace

DownloadImg::DownloadImg(QLabel* label, QString url) : m_label(label), m_url(std::move(url))
{
    connect(this, &QThread::finished, this, [this] {
        --g_running;
        deleteLater();
        startNext();
    });
}

DownloadImg::~DownloadImg()
{
    if (m_queued)
        waiting().removeOne(this);
}

qint64 DownloadImg::maxBytes()
{
    // A 1920 x 1080 JPEG is well under 1 MiB; 8 MiB leaves room for any honest picture.
    return 8 * 1024 * 1024;
}

int DownloadImg::maxSide()
{
    // 4096 x 4096 x 4 bytes is 64 MiB decoded, the most one picture may ask of the memory.
    return 4096;
}

int DownloadImg::runningCount()
{
    return g_running;
}

int DownloadImg::queuedCount()
{
    return waiting().size();
}

void DownloadImg::startLimited()
{
    const QUrl address(m_url, QUrl::TolerantMode);
    if (m_url.isEmpty() || !TevkCloudAddress::isAcceptable(address)) {
        // Nothing is sent for an address that breaks the transport rules.
        deleteLater();
        return;
    }
    if (g_running < maxRunning()) {
        launch();
        return;
    }
    m_queued = true;
    waiting().enqueue(this);
}

void DownloadImg::launch()
{
    m_launched = true;
    ++g_running;
    start(QThread::InheritPriority);
}

void DownloadImg::startNext()
{
    while (g_running < maxRunning() && !waiting().isEmpty()) {
        DownloadImg* next = waiting().dequeue();
        next->m_queued = false;
        next->launch();
    }
}

bool DownloadImg::dropQueued(DownloadImg* loader)
{
    if (!loader || !loader->m_queued)
        return false;
    waiting().removeOne(loader);
    loader->m_queued = false;
    delete loader;
    return true;
}

QImage DownloadImg::decode(const QByteArray& body)
{
    if (body.size() > maxBytes())
        return QImage();
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size decides before a single pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide() || size.height() > maxSide())
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

void DownloadImg::run()
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(TevkStore::Impl::makeRequest(QUrl(m_url, QUrl::TolerantMode), QByteArray()));
    bool tooLarge = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    // A body past the limit is cut off as it streams in, not after it has all been held.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64 total) {
        if (received > maxBytes() || total > maxBytes()) {
            tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeoutMs());
    if (!reply->isFinished())
        loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    delete reply;
    if (!ok)
        return;
    const QImage image = decode(body);
    if (!image.isNull())
        emit sig_downloadedImage(m_label, image);
}
