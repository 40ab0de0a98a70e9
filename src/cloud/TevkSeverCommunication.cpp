/*
 * Sends one HTTP request at a time and blocks the caller in a local event loop until the reply
 * ends, grows too large or runs out of time. The Get and Post functions prepare the address and
 * body and end in run(), which gives the raw bytes; toMap() and GetPixmap() convert those.
 * Failures surface as an empty value, not as an error code.
 */
#include "TevkSeverCommunication.h"

#include "TevkCloudAddress.h"
#include "TevkJsonRead.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreImpl.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

TevkSeverCommunication::TevkSeverCommunication(QObject* parent) : QObject(parent) {}

int TevkSeverCommunication::timeoutMs()
{
    return 7000;
}

QByteArray TevkSeverCommunication::run(const QUrl& url, const QByteArray* body, const QByteArray& contentType,
                                       int limitMs)
{
    if (!TevkCloudAddress::isAcceptable(url)) {
        qWarning() << "Blocking request refused: the address is neither https nor this computer";
        return QByteArray();
    }
    QNetworkAccessManager manager;
    const QNetworkRequest request = TevkStore::Impl::makeRequest(url, contentType);
    // A null body selects GET; a body that is present but empty still makes a POST. The reply is
    // declared after the manager so that it is destroyed first.
    std::unique_ptr<QNetworkReply> reply(body ? manager.post(request, *body) : manager.get(request));
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Both the bytes received so far and the announced size are tested, so a reply that declares
    // too large a size is stopped at its first progress signal.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > TevkStore::HttpOper::maxBodyBytes() || total > TevkStore::HttpOper::maxBodyBytes()) {
            tooLarge = true;
            loop.quit();
        }
    });
    // Precise: a coarse timer may end the wait up to 5 % early.
    QTimer::singleShot(TevkStore::Impl::scaledDelay(limitMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // last until the timer fires.
    if (reply->isRunning())
        loop.exec();
    if (reply->isRunning() || tooLarge) {
        qWarning() << (tooLarge ? "Blocking request cut off: the reply is too large"
                                : "Blocking request given up: no answer in time");
        // abort() emits finished itself, so the connections are cut before it.
        reply->disconnect();
        reply->abort();
        return QByteArray();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Just the 3xx range is dropped here: a reply with status 404 or 500 still hands over its
    // body.
    if (status >= 300 && status < 400)
        return QByteArray(); // a redirect is not followed
    return reply->readAll();
}

QVariantMap TevkSeverCommunication::toMap(const QByteArray& bytes)
{
    QJsonDocument doc;
    if (!TevkJsonRead::parse(bytes, doc) || !doc.isObject())
        return QVariantMap();
    return doc.object().toVariantMap();
}

QPixmap TevkSeverCommunication::GetPixmap(QString url)
{
    QPixmap pixmap;
    // Empty or undecodable bytes leave the pixmap null, which callers can test with isNull().
    pixmap.loadFromData(GetDataArray(url));
    return pixmap;
}

QByteArray TevkSeverCommunication::GetDataArray(QString url)
{
    return run(QUrl(url), nullptr, QByteArray(), timeoutMs());
}

QByteArray TevkSeverCommunication::PostDataArray(QString url, QJsonObject body)
{
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return run(QUrl(url), &bytes, QByteArrayLiteral("application/json"), timeoutMs());
}

QVariantMap TevkSeverCommunication::GetDataMap(QString url)
{
    return toMap(GetDataArray(url));
}

QVariantMap TevkSeverCommunication::PostDataMap(QString url, QJsonObject body)
{
    const QByteArray reply = PostDataArray(url, body);
    qDebug() << "download" << reply.size() << "bytes";
    return toMap(reply);
}

QByteArray TevkSeverCommunication::PostForm(const QUrl& url, const QByteArray& body, int limitMs)
{
    return run(url, &body, QByteArrayLiteral("application/x-www-form-urlencoded"), limitMs);
}
