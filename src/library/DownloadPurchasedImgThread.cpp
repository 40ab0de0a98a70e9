/*
 * Makes an asynchronous request look like a plain sequence inside run(): a local event loop waits
 * until the reply ends, the data grows too large, the time is up or an interruption is seen. Each
 * way out of run() emits the signal once, and release() cuts off the receivers before it asks for
 * the interruption.
 */
#include "DownloadPurchasedImgThread.h"

#include "TevkCloudAddress.h"
#include "TevkPictureLimits.h"
#include "TevkStoreImpl.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

DownloadPurchasedImgThread::DownloadPurchasedImgThread(const QString& path, QObject* parent)
    : QThread(parent), m_path(path)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void DownloadPurchasedImgThread::release()
{
    disconnect(this, &DownloadPurchasedImgThread::sig_setPixmap, nullptr, nullptr);
    requestInterruption();
    // finished() never comes from a thread that was not started, so the deletion connected in the
    // constructor would not happen.
    if (!isRunning() && !isFinished())
        deleteLater();
}

void DownloadPurchasedImgThread::run()
{
    const QUrl url(m_path);
    if (!url.isValid() || !TevkCloudAddress::isAcceptable(url)) {
        emit sig_setPixmap(QImage());
        return;
    }
    // Created here because the manager must live in the thread that uses it, while this QThread
    // object belongs to the thread that made it.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply* reply = manager.get(TevkStore::Impl::makeRequest(url, QByteArray()));
    QByteArray data;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        data += reply->readAll();
        if (data.size() > TevkPictureLimits::maxBytes()) {
            tooLarge = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kTimeoutMs);
    // A released row needs no picture: look now and then whether the thread may end early.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            loop.quit();
    });
    watch.start(50);
    loop.exec();
    // Collects what arrived after the last readyRead; after a timeout, the part received so far
    // still goes to the decoder.
    if (!tooLarge && reply->isOpen())
        data += reply->readAll();
    reply->abort();
    delete reply;
    QImage image;
    if (!tooLarge && !isInterruptionRequested())
        image = TevkPictureLimits::decode(data);
    emit sig_setPixmap(image);
}
