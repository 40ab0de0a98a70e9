#pragma once

#include "GeneralTransferFrame.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkReplySink.h"

#include <QObject>
#include <QString>

// A printer panel's reply decoder: every frame its channel receives becomes feedback signals,
// emitted on the GUI thread inside receiveData. A void* of a signal points into the frame and
// is valid only while the signal is delivered.
class TevkPrinterReceiver : public QObject, private TevkReplySink
{
    Q_OBJECT
public:
    explicit TevkPrinterReceiver(QObject* parent = nullptr);

    void receiveEthnetCommand(GeneralTransferFrame frame);
    void receiveWifiCommand(GeneralTransferFrame frame);
    void receiveGeneralCommand(GeneralTransferFrame frame);
    void receiveUserCommand(GeneralTransferFrame frame);
    void receiveFactoryCommand(GeneralTransferFrame frame);
    void parseQueryCommand(GeneralTransferFrame frame);
    void receiveUpdateCommand(GeneralTransferFrame frame);

signals:
    void receiveFeedback(int code);
    void receiveFeedback(int code, int value);
    void receiveFeedback(int code, int first, int second);
    void receiveFeedback(int code, QString text);
    void receiveFeedback(int code, void* data, int count);
    void receiveFeedback(WIFI_COMMAND kind, void* data, int count);
    void receiveFeedback(UPDATE_COMMAND kind, void* data, int count);
    void receiveFeedback(ETHNET_COMMAND kind, void* data, int count);
    void changeProcessSignal(int progress);
    void receiveFactoryFeedback(int code);
    void receiveFactoryFeedback(int code, int value);
    void receiveFactoryFeedback(int code, QString text);

public slots:
    void receiveData(GeneralTransferFrame frame);

private:
    // The payload bytes that may be read: the length field's count, never more than arrived.
    static int readable(const GeneralTransferFrame& frame);

    void feedback(int code) override { emit receiveFeedback(code); }
    void feedback(int code, int value) override { emit receiveFeedback(code, value); }
    void feedback(int code, int first, int second) override { emit receiveFeedback(code, first, second); }
    void feedback(int code, const QString& text) override { emit receiveFeedback(code, text); }
    void feedbackData(int code, void* data, int count) override { emit receiveFeedback(code, data, count); }
    void wifi(WIFI_COMMAND kind, void* data, int count) override { emit receiveFeedback(kind, data, count); }
    void update(UPDATE_COMMAND kind, void* data, int count) override { emit receiveFeedback(kind, data, count); }
    void ethernet(ETHNET_COMMAND kind, void* data, int count) override { emit receiveFeedback(kind, data, count); }
    void progress(int value) override { emit changeProcessSignal(value); }
    void factory(int code) override { emit receiveFactoryFeedback(code); }
    void factory(int code, int value) override { emit receiveFactoryFeedback(code, value); }
    void factory(int code, const QString& text) override { emit receiveFactoryFeedback(code, text); }
};
