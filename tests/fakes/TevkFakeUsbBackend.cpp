#include "TevkFakeUsbBackend.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstring>

void TevkFakeUsbPrinter::inject(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_in.append(bytes);
    m_ready.wakeAll();
}

void TevkFakeUsbPrinter::failNextRead()
{
    QMutexLocker lock(&m_mutex);
    m_failRead = true;
    m_ready.wakeAll();
}

UsbBackend::Status TevkFakeUsbPrinter::read(unsigned char* data, int length, int* transferred, unsigned int timeoutMs)
{
    ++m_readCalls;
    ++m_readersInside;
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(timeoutMs == 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (m_in.isEmpty() && !m_failRead && !m_closed) {
        if (!m_ready.wait(&m_mutex, deadline))
            break;
    }
    --m_readersInside;
    if (m_failRead || m_closed) {
        m_failRead = false;
        return UsbBackend::Status::Failed;
    }
    if (m_in.isEmpty())
        return UsbBackend::Status::TimedOut;
    const int n = qMin(qMin(length, m_readChunk), m_in.size());
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, n);
    *transferred = n;
    return UsbBackend::Status::Ok;
}

UsbBackend::Status TevkFakeUsbPrinter::write(const unsigned char* data, int length, int* transferred)
{
    if (m_writeFails || m_closed)
        return UsbBackend::Status::Failed;
    const int taken = m_writeLimit >= 0 ? qMin(m_writeLimit, length) : length;
    *transferred = taken;
    const QList<QByteArray> replies = m_engine->feedBlock(QByteArray(reinterpret_cast<const char*>(data), taken));
    for (const QByteArray& reply : replies)
        inject(reply);
    return UsbBackend::Status::Ok;
}

UsbBackend::Status TevkFakeUsbBackend::bulkTransfer(void* handle, unsigned char endpoint, unsigned char* data,
                                                    int length, int* transferred, unsigned int timeoutMs)
{
    *transferred = 0;
    auto* printer = static_cast<TevkFakeUsbPrinter*>(handle);
    if (endpoint & 0x80)
        return printer->read(data, length, transferred, timeoutMs);
    return printer->write(data, length, transferred);
}

int TevkFakeUsbBackend::stringDescriptorAscii(void* handle, quint8 index, unsigned char* buffer, int length)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(handle);
    ++printer->m_descriptorReads;
    if (printer->m_descriptorFails)
        return -1;
    const QByteArray text = index == kSerialIndex    ? printer->m_serial
                            : index == kProductIndex ? printer->m_product
                                                     : QByteArray();
    const int n = qMin(length - 1, text.size());
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
    return n;
}

void TevkFakeUsbBackend::close(void* handle)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(handle);
    printer->m_readerActiveAtClose = printer->m_readersInside > 0;
    QMutexLocker lock(&printer->m_mutex);
    printer->m_closed = true;
    printer->m_ready.wakeAll();
}
