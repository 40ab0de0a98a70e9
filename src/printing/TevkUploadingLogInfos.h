#pragma once

#include <QHash>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>

class QNetworkAccessManager;

// The print history's HTTP client: posts a print record to "/log/save" and a history search to
// "/log/list" on the cloud service's base address (https, or http to this machine only), without
// any sign-in token. Every request ends in exactly one outcome (TevkLogReplyParser::Outcome): an
// answer, an error, or no answer within the guard time, after which the request is aborted and
// a late answer is never read. Each reply is released once its outcome is reported.
class TevkUploadingLogInfos : public QObject
{
    Q_OBJECT
public:
    enum Kind
    {
        Save = 1,
        Search = 3
    };
    static constexpr int kDefaultReplyTimeoutMs = 3000;

    explicit TevkUploadingLogInfos(QObject* parent = nullptr);
    ~TevkUploadingLogInfos() override;

    void setReplyTimeout(int ms) { m_replyTimeoutMs = ms; }
    int replyTimeout() const { return m_replyTimeoutMs; }
    // Requests sent whose outcome has not been reported yet.
    int outstanding() const { return m_pending.size(); }

    // Both return a request number, never 0, that the outcome carries in requestFinished.
    quint64 postPrintLogInfo(const QJsonObject& record);
    quint64 searchLogInfos(const QJsonObject& query);

signals:
    // 1 no answer in time, 2 a save answered and taken, 3 an error, a refused save or a body that
    // is not JSON.
    void sendCommunicateResult(int code);
    // The "data" object of an answered search (empty when the answer has none).
    void sendSearchResult(QJsonObject& data);
    // One per request, after the two above: kind Save or Search; code as sendCommunicateResult,
    // or 0 for an answered search with its data.
    void requestFinished(quint64 request, int kind, int code, const QJsonObject& data);

private slots:
    void onFinished();
    void onReplyError(QNetworkReply::NetworkError code);

private:
    struct Pending
    {
        quint64 request = 0;
        int kind = Save;
    };

    quint64 send(int kind, const QString& path, const QJsonObject& body);
    QNetworkAccessManager* network();
    void onTimeout(QNetworkReply* reply);
    void report(quint64 request, int kind, int code, QJsonObject data = QJsonObject());

    QNetworkAccessManager* m_network = nullptr;
    QHash<QNetworkReply*, Pending> m_pending;
    int m_replyTimeoutMs = kDefaultReplyTimeoutMs;
    quint64 m_lastRequest = 0;
};
