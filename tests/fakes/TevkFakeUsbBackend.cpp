/*
 * Stands in for a USB library in tests, with one queue per printer for IN bytes and one in the
 * backend for hot-plug events. A transfer enters through bulkTransfer: a write runs the engine at
 * once and queues its replies, and a read takes them from that queue or waits. Plugging and
 * unplugging queue events that handleEvents passes to the registered callbacks. The printer's
 * mutex guards its bytes, the backend's mutex guards events, the present list and callbacks, and
 * neither is held while a callback or the engine runs.
 */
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
    // Counted before the lock is taken and for the whole wait, so that close can tell that a read
    // is still in progress.
    ++m_readersInside;
    QMutexLocker lock(&m_mutex);
    // A timeout of 0 waits without end. The deadline is fixed once, so a wake-up that brings no
    // bytes does not lengthen the wait.
    QDeadlineTimer deadline(timeoutMs == 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    while (m_in.isEmpty() && !m_failRead && !m_closed) {
        if (!m_ready.wait(&m_mutex, deadline))
            break;
    }
    --m_readersInside;
    // Failure goes before data: bytes already queued stay in m_in for a later read. The injected
    // failure is used up here, while closing and unplugging keep their own flags.
    if (m_failRead || m_closed || m_unplugged) {
        m_failRead = false;
        return UsbBackend::Status::Failed;
    }
    if (m_in.isEmpty())
        return UsbBackend::Status::TimedOut;
    // The smallest of three limits: with 10000 bytes queued, a length of 8192 and a chunk of 4096,
    // this read returns 4096 and leaves 5904.
    const int n = qMin(qMin(length, m_readChunk), m_in.size());
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, n);
    *transferred = n;
    return UsbBackend::Status::Ok;
}

UsbBackend::Status TevkFakeUsbPrinter::write(const unsigned char* data, int length, int* transferred)
{
    if (m_writeFails || m_closed || m_unplugged)
        return UsbBackend::Status::Failed;
    const int taken = m_writeLimit >= 0 ? qMin(m_writeLimit, length) : length;
    *transferred = taken;
    // The engine sees only the bytes taken, so a frame cut short by the write limit gets no reply.
    // No lock is held here because inject takes the same mutex, which is not recursive.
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
    // The top bit of an endpoint address gives the direction: 0x81 reads, 0x01 writes.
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
    // Keeps one byte for the closing zero, so length must be at least 1. A 10-character text in a
    // buffer of 8 is cut to 7, and 7 is returned; an unknown index gives 0.
    const int n = qMin(length - 1, text.size());
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
    return n;
}

void TevkFakeUsbBackend::close(void* handle)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(handle);
    // Sampled before the wake-up below, which lets a waiting reader leave.
    printer->m_readerActiveAtClose = printer->m_readersInside > 0;
    ++printer->m_closes;
    QMutexLocker lock(&printer->m_mutex);
    // The last handle closed: the device is closed (a channel made directly holds one).
    if (printer->m_closes >= qMax(1, int(printer->m_opens))) {
        printer->m_closed = true;
        printer->m_claimed = false;
    }
    printer->m_ready.wakeAll();
}

void TevkFakeUsbBackend::plug(TevkFakeUsbPrinter* printer)
{
    {
        QMutexLocker lock(&m_mutex);
        m_present.append(printer);
    }
    raise(printer, true);
}

void TevkFakeUsbBackend::unplug(TevkFakeUsbPrinter* printer)
{
    {
        QMutexLocker lock(&m_mutex);
        m_present.removeAll(printer);
    }
    // Set before the wake-up: the injected failure serves one read only, and this flag makes later
    // transfers and opens fail.
    printer->m_unplugged = true;
    printer->failNextRead(); // wakes a waiting read, which then fails
    raise(printer, false);
}

void TevkFakeUsbBackend::repeatArrival(TevkFakeUsbPrinter* printer)
{
    raise(printer, true);
}

void TevkFakeUsbBackend::raise(TevkFakeUsbPrinter* printer, bool arrived)
{
    QMutexLocker lock(&m_mutex);
    // Before anything is registered there is nobody to tell: a printer present then is
    // reported by the registration's enumeration instead.
    if ((arrived ? m_arrivalCallbacks : m_departureCallbacks).isEmpty())
        return;
    m_events.append({printer, arrived});
    m_eventReady.wakeAll();
}

bool TevkFakeUsbBackend::init()
{
    return !m_initFails;
}

bool TevkFakeUsbBackend::registerHotplug(bool arrivals, quint16, quint16, bool enumerate,
                                         const HotplugCallback& callback)
{
    if (m_hotplugFails)
        return false;
    QList<TevkFakeUsbPrinter*> present;
    {
        QMutexLocker lock(&m_mutex);
        (arrivals ? m_arrivalCallbacks : m_departureCallbacks).append(callback);
        // Copied so that the callbacks run without the lock. They run on the registering thread,
        // before this call returns.
        present = m_present;
    }
    if (arrivals && enumerate) {
        for (TevkFakeUsbPrinter* printer : present)
            callback(printer, true);
    }
    return true;
}

void TevkFakeUsbBackend::handleEvents(int timeoutMs)
{
    ++m_handleCalls;
    QList<QPair<TevkFakeUsbPrinter*, bool>> events;
    QList<HotplugCallback> arrivals, departures;
    {
        QMutexLocker lock(&m_mutex);
        if (m_events.isEmpty())
            m_eventReady.wait(&m_mutex, QDeadlineTimer(timeoutMs));
        // Takes the whole queue in one step; events raised during the callbacks wait for the next
        // call.
        events.swap(m_events);
        arrivals = m_arrivalCallbacks;
        departures = m_departureCallbacks;
    }
    for (const auto& e : events) {
        for (const HotplugCallback& cb : e.second ? arrivals : departures)
            cb(e.first, e.second);
    }
}

bool TevkFakeUsbBackend::deviceDescriptor(void* device, UsbDeviceDescriptor* descriptor)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(device);
    if (printer->m_deviceDescriptorFails)
        return false;
    descriptor->idVendor = 0x8888;
    descriptor->idProduct = 0x0009;
    descriptor->iProduct = kProductIndex;
    descriptor->iSerialNumber = kSerialIndex;
    return true;
}

int TevkFakeUsbBackend::open(void* device, void** handle)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(device);
    if (printer->m_openFails || printer->m_unplugged)
        return -3;
    ++printer->m_opens;
    // Opening again after the last close makes the printer usable once more.
    printer->m_closed = false;
    *handle = printer;
    return 0;
}

int TevkFakeUsbBackend::claimInterface(void* handle, int)
{
    auto* printer = static_cast<TevkFakeUsbPrinter*>(handle);
    QMutexLocker lock(&printer->m_mutex);
    // One claim at a time: it is given back when the last handle closes.
    if (printer->m_claimFails || printer->m_claimed)
        return -6; // busy
    printer->m_claimed = true;
    return 0;
}

void TevkFakeUsbBackend::refDevice(void* device)
{
    ++static_cast<TevkFakeUsbPrinter*>(device)->m_refs;
}

void TevkFakeUsbBackend::unrefDevice(void* device)
{
    --static_cast<TevkFakeUsbPrinter*>(device)->m_refs;
}

void TevkFakeUsbBackend::exit()
{
    QMutexLocker lock(&m_mutex);
    m_arrivalCallbacks.clear();
    m_departureCallbacks.clear();
}
