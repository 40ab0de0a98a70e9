#pragma once

#include <QJsonObject>
#include <QThread>

// The quiet check, once per start, whether the cloud service offers a newer version. run() sends
// one request on its own thread and emits updateApp with the download address the service names,
// or nothing. It shows nothing itself.
class TevkSoftUpdate : public QThread
{
    Q_OBJECT
public:
    explicit TevkSoftUpdate(QObject* parent = nullptr);

    // Called on the creating thread before start().
    void setUpdateInfo(const QString& versionId, const QString& type, const QString& region);

    // The longest wait for the service's answer.
    static constexpr int kTimeoutMs = 7000;

    // The address a reply body offers, or an empty string: only "code" the number 1 with an
    // absolute https "url" offers one.
    static QString offeredAddress(const QByteArray& reply);

signals:
    void updateApp(QString url);

protected:
    void run() override;

private:
    QJsonObject m_body;
};
