#pragma once

#include "TevkStoreHttpOper.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

class QAuthenticator;
class QNetworkAccessManager;

namespace TevkStore {

// The request frame behind HttpOper: the one network access manager of the cloud client, the
// pending tagged requests and their guard timers. A pending request's entry leaves m_replyMap
// before its result is handed over, on every path, so a nested event loop inside a delegate can
// never produce a second result; the reply is released after its result.
class Impl : public QObject
{
    Q_OBJECT
public:
    explicit Impl(QObject* parent = nullptr);
    ~Impl() override;

    // The frame's own results.
    static QByteArray timeoutReply();
    static QByteArray errorReply();
    static QByteArray errorReply(const QString& message);
    // The text of a result for a request the transport rules refused before sending.
    static QString refusedMessage();

    // Guard delays of this process are multiplied by factor (tests shorten them); 1 is real time.
    static void setGuardScaleForTests(double factor);
    static int scaledDelay(int ms);

    // A request with the frame's transport settings: no redirect followed, no cache, no cookies.
    static QNetworkRequest makeRequest(const QUrl& url, const QByteArray& contentType);

    // Sends a tagged request and arms its guard (guardMs 0: none). A url that breaks the transport
    // rules sends nothing; the delegates then get the refusal as an error reply.
    void sendTracked(HttpOper::OperType type, const QUrl& url, const QByteArray& contentType, const QByteArray& body,
                     int guardMs, const QByteArray& authorization = QByteArray(), bool get = false);
    // Hands an error result to the delegates from the event loop, never inside the caller's call.
    // A refusal is numbered like a request sent (serial 0: it takes the next number), so that
    // lastRequest() names it.
    void refuse(HttpOper::OperType type, const QString& message, quint64 serial = 0);
    // A reply that fails on its own without sending anything, for the calls that return replies.
    QNetworkReply* refusedReply();

    QNetworkAccessManager* manager() const { return m_pManager; }
    int pendingCount() const { return m_replyMap.size(); }
    quint64 lastRequest() const { return m_nextSerial - 1; }

public slots:
    void onFinished();
    void onReplyError(QNetworkReply::NetworkError code);
    void onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* auth);
    void requireFinished(HttpOper::OperType type, QNetworkReply* reply, bool isError = false, quint64 serial = 0);

private:
    void watchSize(QNetworkReply* reply);
    void release(QNetworkReply* reply);
    void onGuard(QNetworkReply* reply, quint64 serial);

    QNetworkAccessManager* m_pManager = nullptr;
    QMap<QNetworkReply*, HttpOper::OperType> m_replyMap;
    // Serial number of each pending reply: a guard armed for a released reply must not act on a
    // later reply that reuses its address.
    QHash<QNetworkReply*, quint64> m_serials;
    quint64 m_nextSerial = 1;
};

} // namespace TevkStore
