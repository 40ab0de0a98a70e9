#include "USBDevice.h"

#include "TevkFrameCodec.h"
#include "TevkPrinterTypes.h"

#include <QDebug>

USBDevice::USBDevice(UsbBackend* backend, void* handle, const UsbDeviceDescriptor& descriptor, QObject* parent)
    : QThread(parent), m_backend(backend), m_handle(handle), m_descriptor(descriptor)
{
    TevkPrinterTypes::registerMetaTypes();
}

USBDevice::~USBDevice()
{
    // The read thread uses the handle: it must have ended before the handle is closed.
    m_stop = true;
    wait();
    if (m_backend && m_handle)
        m_backend->close(m_handle);
}

void USBDevice::startReading()
{
    if (isRunning())
        return;
    wait(); // a thread that has just ended is finished before it starts again
    m_stop = false;
    start();
}

void USBDevice::run()
{
    unsigned char block[TevkFrameCodec::kBlockSize];
    int count = 0;
    while (!m_stop) {
        int transferred = 0;
        const UsbBackend::Status status = m_backend->bulkTransfer(
            m_handle, kEndpointIn, block + count, TevkFrameCodec::kBlockSize - count, &transferred, kReadPollMs);
        if (status == UsbBackend::Status::Failed) {
            qCritical() << "receive pipe is return...";
            return;
        }
        if (transferred > 0)
            count += qMin(transferred, TevkFrameCodec::kBlockSize - count);
        // Blocks are joined by size alone: a block may come in several transfers.
        if (count < TevkFrameCodec::kBlockSize)
            continue;
        count = 0;
        GeneralTransferFrame frame;
        if (TevkFrameCodec::parseUsbBlock(block, &frame))
            emit receivedData(frame);
    }
}

int USBDevice::sendData(unsigned char* data, unsigned long size, GeneralTransferFrame*)
{
    int transferred = 0;
    const UsbBackend::Status status =
        m_backend->bulkTransfer(m_handle, kEndpointOut, data, int(size), &transferred, kWriteTimeoutMs);
    // A block the printer took only in part is as lost as one it did not take.
    if (status != UsbBackend::Status::Ok || transferred != int(size)) {
        qCritical() << "Write pipe is error";
        return -1;
    }
    return 0;
}

QString USBDevice::readString(quint8 index, const char* failure)
{
    unsigned char buffer[256] = {};
    const int length = m_backend->stringDescriptorAscii(m_handle, index, buffer, int(sizeof(buffer)));
    if (length < 0) {
        qCritical() << failure;
        return QString();
    }
    int end = 0;
    while (end < qMin(length, int(sizeof(buffer))) && buffer[end] != 0)
        ++end;
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer), end).trimmed();
}

QString USBDevice::getSerialNum()
{
    if (m_serialNum.isEmpty())
        m_serialNum = readString(m_descriptor.iSerialNumber, "getSerailNum is failed...");
    return m_serialNum;
}

QString USBDevice::getIProduct()
{
    if (m_product.isEmpty())
        m_product = readString(m_descriptor.iProduct, "get IProduct is failed...");
    return m_product;
}
