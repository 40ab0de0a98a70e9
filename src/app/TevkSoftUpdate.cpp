#include "TevkSoftUpdate.h"

#include "TevkCloudAddress.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcUpdate, "tevk.update")
}

TevkSoftUpdate::TevkSoftUpdate(QObject* parent) : QThread(parent) {}

void TevkSoftUpdate::setUpdateInfo(const QString& versionId, const QString& type, const QString& region)
{
    m_body.insert(QStringLiteral("v_id"), versionId);
    m_body.insert(QStringLiteral("type"), type);
    if (!region.isEmpty())
        m_body.insert(QStringLiteral("region"), region);
}

QString TevkSoftUpdate::offeredAddress(const QByteArray& reply)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCInfo(lcUpdate) << "update check: the answer is not a JSON object";
        return QString();
    }
    const QJsonObject answer = doc.object();
    if (!answer.contains(QStringLiteral("code"))) {
        qCInfo(lcUpdate) << "update check: the answer has no code";
        return QString();
    }
    // A string "1" is not the number 1.
    const QJsonValue code = answer.value(QStringLiteral("code"));
    if (!code.isDouble() || code.toDouble() != 1.0)
        return QString();
    const QString text = answer.value(QStringLiteral("url")).toString();
    // Only an absolute https address is handed on: the receiver offers it to the user as a
    // download, and a file: or plain-http address is no place to download a program from.
    const QUrl url(text, QUrl::TolerantMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty() ||
        url.scheme() != QLatin1String("https"))
        return QString();
    return text;
}

void TevkSoftUpdate::run()
{
    const QUrl address = TevkCloudAddress::endpoint(QStringLiteral("/customer/app_upgrade"));
    if (address.isEmpty()) {
        qCInfo(lcUpdate) << "update check: the service address is refused (not https)";
        return;
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(m_body).toJson(QJsonDocument::Compact);

    // Both belong to this thread and go when run() ends.
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the guard is a promise to the user.
    timer.setTimerType(Qt::PreciseTimer);
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        // A late answer is never read; closing the connection tells the service so.
        reply->abort();
        qCInfo(lcUpdate) << "update check: no answer within" << kTimeoutMs << "ms";
        return;
    }
    const QString url = offeredAddress(reply->readAll());
    if (!url.isEmpty())
        emit updateApp(url);
}
