#pragma once

#include "TevkPrinterSimulator.h"
#include "UsbBackend.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QWaitCondition>

#include <atomic>

// One fake printer behind the fake USB backend: blocks written to its OUT endpoint go to the
// frame engine, whose reply blocks (and blocks a test injects) come back on the IN endpoint.
class TevkFakeUsbPrinter
{
public:
    explicit TevkFakeUsbPrinter(TevkPrinterSimulator* engine) : m_engine(engine) {}

    // Bytes for the IN endpoint, as they stand (not padded).
    void inject(const QByteArray& bytes);
    // Each IN transfer hands out at most this many bytes (default 4096).
    void setReadChunk(int bytes) { m_readChunk = bytes; }
    // The next IN transfer fails, once.
    void failNextRead();
    // OUT transfers take only this many bytes (-1: all) / fail.
    void setWriteLimit(int bytes) { m_writeLimit = bytes; }
    void setWriteFails(bool fails) { m_writeFails = fails; }
    void setSerial(const QByteArray& text) { m_serial = text; }
    void setProduct(const QByteArray& text) { m_product = text; }
    void setDescriptorFails(bool fails) { m_descriptorFails = fails; }
    // The registry's side: opening, claiming and reading the device descriptor.
    void setOpenFails(bool fails) { m_openFails = fails; }
    void setClaimFails(bool fails) { m_claimFails = fails; }
    void setDeviceDescriptorFails(bool fails) { m_deviceDescriptorFails = fails; }

    int descriptorReads() const { return m_descriptorReads; }
    int readCalls() const { return m_readCalls; }
    bool closed() const { return m_closed; }
    bool readerActiveAtClose() const { return m_readerActiveAtClose; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }
    // References the registry holds on this device; 0 once it is done with it.
    int references() const { return m_refs; }

private:
    friend class TevkFakeUsbBackend;
    UsbBackend::Status read(unsigned char* data, int length, int* transferred, unsigned int timeoutMs);
    UsbBackend::Status write(const unsigned char* data, int length, int* transferred);

    TevkPrinterSimulator* m_engine;
    QMutex m_mutex;
    QWaitCondition m_ready;
    QByteArray m_in;
    int m_readChunk = 4096;
    bool m_failRead = false;
    int m_writeLimit = -1;
    bool m_writeFails = false;
    QByteArray m_serial;
    QByteArray m_product;
    bool m_descriptorFails = false;
    std::atomic_int m_descriptorReads{0};
    std::atomic_int m_readCalls{0};
    std::atomic_int m_readersInside{0};
    std::atomic_bool m_closed{false};
    std::atomic_bool m_readerActiveAtClose{false};
    bool m_openFails = false;
    bool m_claimFails = false;
    bool m_deviceDescriptorFails = false;
    bool m_claimed = false;
    std::atomic_int m_opens{0};
    std::atomic_int m_closes{0};
    std::atomic_int m_refs{0};
    std::atomic_bool m_unplugged{false};
};

// Handles and devices are both TevkFakeUsbPrinter pointers. Plugging and unplugging raise the
// hot-plug events, which handleEvents delivers on the thread that calls it.
class TevkFakeUsbBackend : public UsbBackend
{
public:
    // Attached before or after the registration; not owned.
    void plug(TevkFakeUsbPrinter* printer);
    // Its transfers fail from now on, and a departure event is raised.
    void unplug(TevkFakeUsbPrinter* printer);
    // The same arrival raised once more, as a confused hub might.
    void repeatArrival(TevkFakeUsbPrinter* printer);
    void setInitFails(bool fails) { m_initFails = fails; }
    void setHotplugFails(bool fails) { m_hotplugFails = fails; }
    int handleEventsCalls() const { return m_handleCalls; }

    bool init() override;
    bool hasHotplug() override { return true; }
    bool registerHotplug(bool arrivals, quint16 vendorId, quint16 productId, bool enumerate,
                         const HotplugCallback& callback) override;
    void handleEvents(int timeoutMs) override;
    bool deviceDescriptor(void* device, UsbDeviceDescriptor* descriptor) override;
    int open(void* device, void** handle) override;
    int claimInterface(void* handle, int interfaceNumber) override;
    int deviceAddress(void*) override { return 7; }
    void refDevice(void* device) override;
    void unrefDevice(void* device) override;
    void exit() override;

    Status bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
                        unsigned int timeoutMs) override;
    int stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length) override;
    void close(void* handle) override;

    static constexpr quint8 kProductIndex = 2;
    static constexpr quint8 kSerialIndex = 3;

private:
    void raise(TevkFakeUsbPrinter* printer, bool arrived);

    QMutex m_mutex;
    QWaitCondition m_eventReady;
    QList<QPair<TevkFakeUsbPrinter*, bool>> m_events;
    QList<TevkFakeUsbPrinter*> m_present;
    QList<HotplugCallback> m_arrivalCallbacks;
    QList<HotplugCallback> m_departureCallbacks;
    bool m_initFails = false;
    bool m_hotplugFails = false;
    std::atomic_int m_handleCalls{0};
};
