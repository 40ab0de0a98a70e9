/*
 * Posts JSON to the cloud's log service and turns what comes back into one outcome per request. A
 * sent request is entered in a table under its reply, and whichever comes first, the error, the
 * finished signal or the timeout, takes the entry out and reports. Those that come later find no
 * entry and do nothing, so the entry has to be removed before anything that can raise another
 * signal. A request whose address is refused never enters the table; its failure is reported from
 * the event loop.
 */
#include "TevkUploadingLogInfos.h"

#include "TevkCloudAddress.h"
#include "TevkLogReplyParser.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

TevkUploadingLogInfos::TevkUploadingLogInfos(QObject* parent) : QObject(parent) {}

QNetworkAccessManager* TevkUploadingLogInfos::network()
{
    // Every printer panel has an uploader; most never post anything in a run.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

TevkUploadingLogInfos::~TevkUploadingLogInfos()
{
    // Replies still running report to nobody: they go with the access manager.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        // Has to precede abort(), which raises finished at once: onFinished would then erase from
        // the table this loop is walking through.
        disconnect(it.key(), nullptr, this, nullptr);
        it.key()->abort();
    }
    m_pending.clear();
}

quint64 TevkUploadingLogInfos::postPrintLogInfo(const QJsonObject& record)
{
    return send(Save, QStringLiteral("/log/save"), record);
}

quint64 TevkUploadingLogInfos::searchLogInfos(const QJsonObject& query)
{
    return send(Search, QStringLiteral("/log/list"), query);
}

// The number is taken before the address is checked, so a refused request has one too and its
// failure can be matched to the call.
quint64 TevkUploadingLogInfos::send(int kind, const QString& path, const QJsonObject& body)
{
    const quint64 request = ++m_lastRequest;
    const QUrl url = TevkCloudAddress::endpoint(path);
    if (url.isEmpty()) {
        // A base address that may not be used fails like an unreachable service, reported from
        // the event loop as a network error would be.
        qWarning("Print history: the cloud service address %s is not accepted",
                 qPrintable(TevkCloudAddress::base().toString()));
        QTimer::singleShot(0, this, [this, request, kind] { report(request, kind, TevkLogReplyParser::Failed); });
        return request;
    }
    QNetworkRequest networkRequest(url);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network()->post(networkRequest, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Entered before the signals are connected, so the slots find the entry whenever they run.
    m_pending.insert(reply, Pending{request, kind});
    connect(reply, &QNetworkReply::finished, this, &TevkUploadingLogInfos::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &TevkUploadingLogInfos::onReplyError);
    // The timer is not stopped when an answer arrives. By the time it fires the reply may be
    // deleted, which leaves this pointer null, or merely settled, in which case onTimeout finds no
    // entry.
    QPointer<QNetworkReply> guarded(reply);
    QTimer::singleShot(m_replyTimeoutMs, Qt::PreciseTimer, this, [this, guarded] {
        if (guarded)
            onTimeout(guarded);
    });
    return request;
}

void TevkUploadingLogInfos::onTimeout(QNetworkReply* reply)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    // Copied out because erasing the entry invalidates the iterator.
    const Pending pending = it.value();
    m_pending.erase(it);
    // Aborting closes the connection, so that an answer arriving later is never read; the error
    // and finished signals it raises find the reply already settled.
    reply->abort();
    reply->deleteLater();
    report(pending.request, pending.kind, TevkLogReplyParser::NoAnswer);
}

// Qt emits errorOccurred before finished, so a failed reply has normally been settled by
// onReplyError when this runs. The reply is known only through sender(), so this must run as a
// slot of the reply's signal.
void TevkUploadingLogInfos::onFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const Pending pending = it.value();
    m_pending.erase(it);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        report(pending.request, pending.kind, TevkLogReplyParser::Failed);
        return;
    }
    const QByteArray body = reply->readAll();
    // A save is judged by its body and gives just a code; a search also has to yield its data, and
    // counts as failed if searchData finds none.
    if (pending.kind == Save) {
        report(pending.request, pending.kind, TevkLogReplyParser::saveOutcome(body));
        return;
    }
    QJsonObject data;
    if (TevkLogReplyParser::searchData(body, &data))
        report(pending.request, pending.kind, TevkLogReplyParser::SearchAnswered, data);
    else
        report(pending.request, pending.kind, TevkLogReplyParser::Failed);
}

void TevkUploadingLogInfos::onReplyError(QNetworkReply::NetworkError)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    const Pending pending = it.value();
    m_pending.erase(it);
    reply->deleteLater();
    report(pending.request, pending.kind, TevkLogReplyParser::Failed);
}

// Data is taken by value because sendSearchResult passes it on as a reference that can be changed:
// a directly connected slot may alter this copy, and requestFinished then carries it as altered.
void TevkUploadingLogInfos::report(quint64 request, int kind, int code, QJsonObject data)
{
    if (code == TevkLogReplyParser::SearchAnswered)
        emit sendSearchResult(data);
    else
        emit sendCommunicateResult(code);
    emit requestFinished(request, kind, code, data);
}
