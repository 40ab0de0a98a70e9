#pragma once

#include <QByteArray>
#include <QObject>

// Re-broadcasts the main window's native events (the printer bar listens for device arrivals).
// Lives until the process ends.
class TevkNativeEventManager : public QObject
{
    Q_OBJECT
public:
    static TevkNativeEventManager* getInstance();

    void updateNativeEvent(const QByteArray& eventType, void* message, long* result);

signals:
    void execNativeEvent(const QByteArray& eventType, void* message, long* result);

private:
    TevkNativeEventManager() = default;
    static TevkNativeEventManager* s_pInst;
};
