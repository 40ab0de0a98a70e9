#include "TevkStoreImpl.h"

#include "TevkCloudAddress.h"

#include <QAuthenticator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

namespace TevkStore {

namespace {
double g_guardScale = 1.0;

QByteArray jsonString(const QString& text)
{
    // A one-element array is the shortest way to let the JSON writer escape a text.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}
} // namespace

Impl::Impl(QObject* parent) : QObject(parent), m_pManager(new QNetworkAccessManager)
{
    m_pManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_pManager, &QNetworkAccessManager::authenticationRequired, this, &Impl::onAuthenticationRequired);
}

Impl::~Impl()
{
    delete m_pManager;
}

QByteArray Impl::timeoutReply()
{
    return QByteArrayLiteral(R"({"code":0,"msg":"Connection server timed out.","data":{}})");
}

QByteArray Impl::errorReply()
{
    return errorReply(tr("Unable to connect to the server . Please check your network connection and try again."));
}

QByteArray Impl::errorReply(const QString& message)
{
    return QByteArrayLiteral(R"({"code":0,"msg":)") + jsonString(message) + QByteArrayLiteral(R"(,"data":{}})");
}

QString Impl::refusedMessage()
{
    return tr("The service address was refused: the program sends only over https, or plain http to this "
              "computer.");
}

void Impl::setGuardScaleForTests(double factor)
{
    g_guardScale = factor > 0.0 ? factor : 1.0;
}

int Impl::scaledDelay(int ms)
{
    return qMax(1, qRound(ms * g_guardScale));
}

QNetworkRequest Impl::makeRequest(const QUrl& url, const QByteArray& contentType)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A redirect could carry the body, and the credentials in it, to another host: it ends the
    // request as an error instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

void Impl::sendTracked(HttpOper::OperType type, const QUrl& url, const QByteArray& contentType, const QByteArray& body,
                       int guardMs, const QByteArray& authorization, bool get)
{
    const quint64 serial = m_nextSerial++;
    if (!TevkCloudAddress::isAcceptable(url)) {
        qWarning().noquote() << "Cloud request" << int(type) << "refused: the address"
                             << url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                             QUrl::RemoveFragment)
                             << "is neither https nor this computer";
        refuse(type, refusedMessage(), serial);
        return;
    }
    QNetworkRequest request = makeRequest(url, contentType);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = get ? m_pManager->get(request) : m_pManager->post(request, body);
    m_replyMap.insert(reply, type);
    m_serials.insert(reply, serial);
    connect(reply, &QNetworkReply::finished, this, &Impl::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &Impl::onReplyError);
    watchSize(reply);
    if (guardMs > 0) {
        QPointer<QNetworkReply> guarded(reply);
        QTimer::singleShot(scaledDelay(guardMs), Qt::CoarseTimer, this, [this, guarded, serial] {
            if (guarded)
                onGuard(guarded.data(), serial);
        });
    }
}

void Impl::refuse(HttpOper::OperType type, const QString& message, quint64 serial)
{
    if (serial == 0)
        serial = m_nextSerial++;
    const QByteArray data = errorReply(message);
    QTimer::singleShot(0, this, [type, data, serial] { HttpOper::getInstance()->notifyResult(type, data, serial); });
}

QNetworkReply* Impl::refusedReply()
{
    // The access manager knows no such scheme: the reply fails from the event loop with
    // ProtocolUnknownError, and nothing leaves the machine.
    return m_pManager->get(QNetworkRequest(QUrl(QStringLiteral("tevk-refused:nothing"))));
}

void Impl::watchSize(QNetworkReply* reply)
{
    // An announced length over the limit ends the request before its body arrives; a body
    // without one is cut off when it passes the limit.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > HttpOper::maxBodyBytes()) {
            qWarning() << "Cloud reply refused: it announces more than" << HttpOper::maxBodyBytes() << "bytes";
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > HttpOper::maxBodyBytes() || total > HttpOper::maxBodyBytes()) {
            qWarning() << "Cloud reply cut off: more than" << HttpOper::maxBodyBytes() << "bytes";
            reply->abort();
        }
    });
}

void Impl::onFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    const auto entry = m_replyMap.find(reply);
    if (entry == m_replyMap.end())
        return;
    const HttpOper::OperType type = entry.value();
    m_replyMap.erase(entry);
    const quint64 serial = m_serials.take(reply);
    // Redirects are not followed, so a 3xx arrives here without an error of its own.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirected = status >= 300 && status < 400;
    if (redirected)
        qWarning() << "Cloud request" << int(type) << "answered with a redirect (" << status << "), not followed";
    requireFinished(type, reply, redirected || reply->error() != QNetworkReply::NoError, serial);
    release(reply);
}

void Impl::onReplyError(QNetworkReply::NetworkError code)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    qDebug().noquote() << "errorString------->" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
                       << "-------->" << (reply ? reply->errorString() : QString());
    if (!reply)
        return;
    const auto entry = m_replyMap.find(reply);
    if (entry == m_replyMap.end())
        return;
    const HttpOper::OperType type = entry.value();
    m_replyMap.erase(entry);
    const quint64 serial = m_serials.take(reply);
    requireFinished(type, reply, true, serial);
    release(reply);
}

void Impl::onAuthenticationRequired(QNetworkReply*, QAuthenticator*)
{
    // No credential is built into the program: a challenge stays unanswered and the request
    // ends as an error.
    qDebug() << "onAuthenticationRequired";
}

void Impl::requireFinished(HttpOper::OperType type, QNetworkReply* reply, bool isError, quint64 serial)
{
    QByteArray data;
    if (isError) {
        data = errorReply();
    } else {
        data = reply->readAll();
        const int nul = data.indexOf('\0');
        if (nul >= 0)
            data.truncate(nul);
    }
    HttpOper::getInstance()->notifyResult(type, data, serial);
}

void Impl::onGuard(QNetworkReply* reply, quint64 serial)
{
    if (m_serials.value(reply) != serial)
        return;
    const HttpOper::OperType type = m_replyMap.take(reply);
    m_serials.remove(reply);
    HttpOper::getInstance()->notifyResult(type, timeoutReply(), serial);
    // The late answer is not wanted: stop listening first, so the abort reports nothing.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    release(reply);
}

void Impl::release(QNetworkReply* reply)
{
    // Its result is handed over: nothing of it is needed any more, and a long run must not keep
    // every reply alive.
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
}

} // namespace TevkStore
