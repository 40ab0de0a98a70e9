#pragma once

#include "GeneralTransferFrame.h"
#include "UsbBackend.h"

#include <QString>
#include <QThread>

#include <atomic>

// The link to one printer attached by USB. Its thread reads the printer's 4096-byte blocks and
// hands each frame on; sendData writes one block. Created and owned by the USB registry.
class USBDevice : public QThread
{
    Q_OBJECT
public:
    static constexpr unsigned char kEndpointIn = 0x81;
    static constexpr unsigned char kEndpointOut = 0x01;
    // A read returns this often to look at the stop flag.
    static constexpr unsigned int kReadPollMs = 100;
    static constexpr unsigned int kWriteTimeoutMs = 30000;

    // `backend` is not owned and outlives the device; `handle` is the opened device, closed by
    // the destructor.
    USBDevice(UsbBackend* backend, void* handle, const UsbDeviceDescriptor& descriptor, QObject* parent = nullptr);
    // Stops the read thread and waits for it, then closes the handle.
    ~USBDevice() override;

    int sendData(unsigned char* data, unsigned long size, GeneralTransferFrame* frame);
    QString getSerialNum();
    QString getIProduct();

    int getDeviceId() const { return m_deviceId; }
    void setDeviceId(int id) { m_deviceId = id; }
    const UsbDeviceDescriptor& descriptor() const { return m_descriptor; }
    void* handle() const { return m_handle; }

    // Starts the read thread unless it runs; after a failed read this starts it again.
    void startReading();

signals:
    void receivedData(GeneralTransferFrame frame);

protected:
    void run() override;

private:
    QString readString(quint8 index, const char* failure);

    UsbBackend* m_backend;
    void* m_handle;
    UsbDeviceDescriptor m_descriptor;
    int m_deviceId = -1;
    QString m_serialNum;
    QString m_product;
    std::atomic_bool m_stop{false};
};
