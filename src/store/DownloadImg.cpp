#include "DownloadImg.h"

#include "TevkCloudAddress.h"
#include "TevkPictureLimits.h"
#include "TevkStoreImpl.h"

#include <QCoreApplication>
#include <QDebug>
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

QNetworkAccessManager* sharedManager()
{
    static QNetworkAccessManager* manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}
} // namespace

DownloadImg::DownloadImg(QLabel* label, QString url, QSize fitIn)
    : m_label(label), m_url(std::move(url)), m_fitIn(fitIn)
{
    connect(this, &QThread::finished, this, [this] {
        release();
        deleteLater();
    });
}

DownloadImg::~DownloadImg()
{
    if (m_queued)
        waiting().removeOne(this);
    // Only a loader that never started its thread can go while it holds a turn (its fetch ended
    // the program, say); the turn goes to the next one.
    release();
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
    m_holdsSlot = true;
    ++g_running;
    QNetworkReply* reply =
        sharedManager()->get(TevkStore::Impl::makeRequest(QUrl(m_url, QUrl::TolerantMode), QByteArray()));
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(timeoutMs());
    // A body past the limit is cut off as it streams in, not after it has all been held.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > TevkPictureLimits::maxBytes() || total > TevkPictureLimits::maxBytes()) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply] { fetched(reply, reply->property("tooLarge").toBool()); });
}

void DownloadImg::fetched(QNetworkReply* reply, bool tooLarge)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || tooLarge) {
        release();
        deleteLater();
        return;
    }
    m_body = reply->readAll();
    start(QThread::InheritPriority);
}

void DownloadImg::release()
{
    if (!m_holdsSlot)
        return;
    m_holdsSlot = false;
    --g_running;
    startNext();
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

void DownloadImg::run()
{
    const QImage image = TevkPictureLimits::decode(m_body, m_fitIn);
    m_body.clear();
    if (!image.isNull())
        emit sig_downloadedImage(m_label, image);
}
