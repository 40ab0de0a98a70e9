#pragma once

#include "TevkPrinterCommandTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TevkWifiDevice;
class USBDevice;
class WinUSBCommand;

// Turns the numbered requests of a printer panel and its dialogs into operations of the
// command writer, on the panel's worker thread; drops every request while no channel is bound.
class TevkPrinterWorker : public QObject
{
    Q_OBJECT
public:
    explicit TevkPrinterWorker(WinUSBCommand* command, QObject* parent = nullptr);

    bool isUSBBound() const { return m_usbBound; }
    bool isWifiBound() const { return m_wifiBound; }

signals:
    void bindedUSBDevice();
    void unbindedUSBDevice();
    void bindedWifiDevice();
    void unbindedWifiDevice();
    // A typed request that reached no printer: a record of the wrong size, no bound channel or a
    // channel that took nothing. No answer will come, so whoever waits for one must stop.
    void wifiCommandNotSent(WIFI_COMMAND type);
    void ethnetCommandNotSent(ETHNET_COMMAND type);

public slots:
    void onBindUSBDevice(USBDevice* device);
    void onUnbindUSBDevice();
    void onBindWifiDevice(TevkWifiDevice* device);
    void onUnbindWifiDevice();

    void execGeneralCommand(int commandType);
    void execGeneralCommand(int commandType, int intPara);
    void execGeneralCommand(int commandType, QString strPara);
    void execGeneralCommand(int commandType, QString strParaOne, QString strParaTwo);

    void execUserCommand(int commandType);
    void execUserCommand(int commandType, int intPara);
    void execUserCommand(int commandType, QString strParaOne, QString strParaTwo);

    void execFactoryCommand(int commandType);
    void execFactoryCommand(int commandType, int intPara);
    void execFactoryCommand(int commandType, QString intPara);
    void execFactoryCommand(int commandType, int intParaOne, int intParaTwo);

    // The typed requests carry their payload as a value: the worker reads its own copy.
    void execWIFICommand(WIFI_COMMAND type, const QByteArray& data);
    void execUpdateCommand(UPDATE_COMMAND type, const QByteArray& data);
    void execEthnetCommand(ETHNET_COMMAND type, const QByteArray& data);

private:
    bool bound() const { return m_usbBound || m_wifiBound; }

    WinUSBCommand* m_command;
    bool m_usbBound = false;
    bool m_wifiBound = false;
};
