/*
 * Collects what the request frame reports to its delegates and gives asynchronous work time to
 * finish. A recorder is registered from construction to destruction, so it has to exist before the
 * request whose result it should keep.
 */
#include "helper_cloud.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

CloudRecorder::CloudRecorder()
{
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
}

CloudRecorder::~CloudRecorder()
{
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
}

void CloudRecorder::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    results.append(qMakePair(int(type), data));
}

void CloudHelper::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Makes at least one pass, even for 0 ms.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects given to deleteLater() alone, so they are flushed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

QString CloudHelper::message(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("msg")).toString();
}
