#pragma once

#include "TevkPrinterSimulator.h"
#include "UsbBackend.h"

#include <QByteArray>
#include <QMutex>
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

    int descriptorReads() const { return m_descriptorReads; }
    int readCalls() const { return m_readCalls; }
    bool closed() const { return m_closed; }
    bool readerActiveAtClose() const { return m_readerActiveAtClose; }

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
};

// Handles are TevkFakeUsbPrinter pointers.
class TevkFakeUsbBackend : public UsbBackend
{
public:
    Status bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
                        unsigned int timeoutMs) override;
    int stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length) override;
    void close(void* handle) override;

    static constexpr quint8 kProductIndex = 2;
    static constexpr quint8 kSerialIndex = 3;
};
