#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// Blocking requests: each sends one request and runs a local event loop until the reply ends or
// timeoutMs() passes (the reply is then aborted), so a silent server cannot hold the caller. The
// transport rules of the cloud client hold: https only (plain http only to this machine), no
// redirect followed, at most HttpOper::maxBodyBytes() read. Events of the calling thread run
// meanwhile; callers must allow for that.
class TevkSeverCommunication : public QObject
{
    Q_OBJECT
public:
    explicit TevkSeverCommunication(QObject* parent = nullptr);

    static QPixmap GetPixmap(QString url);
    static QByteArray GetDataArray(QString url);
    static QByteArray PostDataArray(QString url, QJsonObject body);
    // The reply's JSON object as a map; empty for anything else.
    static QVariantMap GetDataMap(QString url);
    static QVariantMap PostDataMap(QString url, QJsonObject body);

    // A form POST with the same rules and the given limit; empty on any failure.
    static QByteArray PostForm(const QUrl& url, const QByteArray& body, int timeoutMs);

    static int timeoutMs();

private:
    static QByteArray run(const QUrl& url, const QByteArray* body, const QByteArray& contentType, int timeoutMs);
    static QVariantMap toMap(const QByteArray& bytes);
};
