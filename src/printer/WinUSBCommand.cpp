/*
 * Turns printer requests into frames of class, command and payload and sends them over USB, or
 * over Wi-Fi when no USB device is bound. Simple requests pass through sendBytes, sendBlock and
 * sendData, which hands the encoded block to sendEncoded. A print job needs an order:
 * startPrintJob reads the file and records its path, size and digest, sendFile streams the chunks
 * from those members, and startPrint follows with the digest. Chunks are built in one reused block
 * and go straight to sendEncoded.
 */
#include "WinUSBCommand.h"

#include "TevkFrameCodec.h"
#include "TevkPayload.h"
#include "TevkPrinterTypes.h"
#include "TevkWifiDevice.h"
#include "USBDevice.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr quint16 kEthernetClass = 0x10;
constexpr quint16 kWifiClass = 0x11;
constexpr quint16 kJobClass = 0x12;
constexpr quint16 kMaintenanceClass = 0x13;
constexpr quint16 kFactoryClass = 0x15;

constexpr int kWifiRecordSize = 272;
constexpr int kEthernetRecordSize = 104;
constexpr int kTokenField = 64;

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
QByteArray cutUtf8(const QByteArray& text, int bytes)
{
    if (text.size() <= bytes)
        return text;
    // The byte at cut is the first one dropped. If it is a continuation byte, the cut would split
    // a character, so it moves back. With 62 ASCII letters, a two-byte character and a limit of
    // 63, byte 63 is a continuation byte and 62 bytes remain.
    int cut = bytes;
    while (cut > 0 && (uchar(text.at(cut)) & 0xC0) == 0x80)
        --cut;
    return text.left(cut);
}

// The protocol mixes byte orders: job sizes and chunk offsets go out big-endian, integer arguments
// little-endian through putLittleEndian. The two helpers are not interchangeable.
void putBigEndian(QByteArray* out, quint32 value)
{
    unsigned char bytes[4];
    TevkFrameCodec::writeBigEndian32(bytes, value);
    out->append(reinterpret_cast<const char*>(bytes), 4);
}

void putLittleEndian(QByteArray* out, qint32 value)
{
    // Shifting the unsigned value keeps the bit pattern of negative numbers well defined: -2 goes
    // out as FE FF FF FF.
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        out->append(char(v >> (8 * i)));
}

} // namespace

WinUSBCommand::WinUSBCommand(QObject* parent) : QObject(parent)
{
    TevkPrinterTypes::registerMetaTypes();
}

WinUSBCommand::~WinUSBCommand()
{
    delete m_transferFile;
}

int WinUSBCommand::sendData(GeneralTransferFrame* message)
{
    unsigned char block[TevkFrameCodec::kBlockSize];
    const int length = TevkFrameCodec::encode(*message, block);
    // From here on the bytes in block are what is sent, so the payload is released before the
    // result is examined and a refused frame frees it too. The pointer is cleared because the
    // message itself still travels on to the USB device.
    TevkPayload::release(message->payload);
    message->payload = nullptr;
    if (length < 0) {
        qWarning().noquote() << QString("Printer frame 0x%1/0x%2 of %3 bytes refused: a frame holds 16 to 4096 bytes")
                                    .arg(message->commandClass, 0, 16)
                                    .arg(message->command, 0, 16)
                                    .arg(message->length);
        return -1;
    }
    return sendEncoded(block, length, message);
}

int WinUSBCommand::sendEncoded(unsigned char* block, int length, GeneralTransferFrame* message)
{
    // USB wins when both channels are bound. The message is passed on only here; file chunks have
    // none and hand in null.
    if (m_usb)
        return m_usb->sendData(block, TevkFrameCodec::kBlockSize, message);
    if (m_wifi)
        return m_wifi->sendData(block, length);
    // Nothing bound: nothing went out, and a transfer must not count this as sent.
    return -1;
}

int WinUSBCommand::sendBlock(quint16 commandClass, quint16 command, void* data, int size)
{
    GeneralTransferFrame frame;
    frame.commandClass = commandClass;
    frame.command = command;
    frame.payload = static_cast<unsigned char*>(data);
    frame.payloadSize = 0;
    // The frame length counts the header as well as the payload, so a one-byte request has
    // kHeaderSize + 1.
    frame.length = TevkFrameCodec::kHeaderSize + size;
    // An empty payload may come with a null pointer, a non-empty one may not. This exit bypasses
    // sendData, so it must release the block itself.
    if (size < 0 || (size > 0 && !data)) {
        TevkPayload::release(data);
        qWarning().noquote() << QString("Printer request 0x%1/0x%2 without its data: not sent")
                                    .arg(commandClass, 0, 16)
                                    .arg(command, 0, 16);
        return -1;
    }
    return sendData(&frame);
}

int WinUSBCommand::sendBytes(quint16 commandClass, quint16 command, const QByteArray& payload)
{
    // Ownership of this block passes to sendBlock, which sees to its release on success and
    // failure; do not free it here. The copy is skipped for an empty payload because memcpy
    // requires valid pointers even for zero bytes.
    void* block = TevkPayload::allocate(size_t(payload.size()));
    if (!payload.isEmpty())
        std::memcpy(block, payload.constData(), size_t(payload.size()));
    return sendBlock(commandClass, command, block, payload.size());
}

// Requests without a real argument also come through here with a fixed byte, so their payload is
// one byte long, not empty.
int WinUSBCommand::sendByte(quint16 commandClass, quint16 command, unsigned char value)
{
    return sendBytes(commandClass, command, QByteArray(1, char(value)));
}

// The value takes four payload bytes, lowest first: 300 becomes 2C 01 00 00. Limits are the
// caller's business; the number is sent as given.
int WinUSBCommand::sendInt(quint16 commandClass, quint16 command, int value)
{
    QByteArray payload;
    putLittleEndian(&payload, value);
    return sendBytes(commandClass, command, payload);
}

// Job class.
int WinUSBCommand::queryDeviceStatus()
{
    return sendByte(kJobClass, 0x04, 0x01);
}
int WinUSBCommand::suspendJob()
{
    return sendByte(kJobClass, 0x06, 0x02);
}
// The cast keeps the bits where char is signed: -1 is sent as FF.
int WinUSBCommand::recoverJob(char value)
{
    return sendByte(kJobClass, 0x07, uchar(value));
}
int WinUSBCommand::terminalJob()
{
    return sendByte(kJobClass, 0x08, 0x01);
}
int WinUSBCommand::changeSliceType(unsigned char type)
{
    return sendByte(kJobClass, 0x0D, type);
}
int WinUSBCommand::redLedFlicker()
{
    return sendByte(kJobClass, 0x0F, 0x01);
}

void WinUSBCommand::setPrinterName(const QString& name)
{
    // The name travels as UTF-8 with a closing zero byte, which counts towards the payload size.
    sendBytes(kJobClass, 0x0E, name.toUtf8() + '\0');
}

// Maintenance class.
int WinUSBCommand::cleanPool(char duration)
{
    return sendByte(kMaintenanceClass, 0x07, uchar(duration));
}
int WinUSBCommand::redrawGum()
{
    return sendByte(kMaintenanceClass, 0x0A, 0x01);
}
int WinUSBCommand::fillGum()
{
    return sendByte(kMaintenanceClass, 0x0B, 0x01);
}
int WinUSBCommand::stopGum()
{
    return sendByte(kMaintenanceClass, 0x0C, 0x01);
}
// This request, showLogo, releaseZ, QueryVersion and UpgradeFirmware share command 0x0D and differ
// only in the payload byte, 3 to 7. A wrong byte here therefore triggers a different operation.
int WinUSBCommand::resetZ()
{
    return sendByte(kMaintenanceClass, 0x0D, 0x03);
}
int WinUSBCommand::releaseZ()
{
    return sendByte(kMaintenanceClass, 0x0D, 0x05);
}
int WinUSBCommand::QueryVersion()
{
    return sendByte(kMaintenanceClass, 0x0D, 0x06);
}
int WinUSBCommand::UpgradeFirmware()
{
    return sendByte(kMaintenanceClass, 0x0D, 0x07);
}
// On and off are two commands with the same payload, whereas setRMStatus uses one command and
// tells on from off by the payload, 1 or 2.
int WinUSBCommand::setAutoPump(bool on)
{
    return sendByte(kMaintenanceClass, on ? 0x0E : 0x0F, 0x01);
}
int WinUSBCommand::setFineAdjustment(int value)
{
    return sendInt(kMaintenanceClass, 0x10, value);
}
int WinUSBCommand::setRMStatus(bool on)
{
    return sendByte(kMaintenanceClass, 0x12, on ? 0x01 : 0x02);
}
int WinUSBCommand::getFineAdjustment()
{
    return sendByte(kMaintenanceClass, 0x14, 0x01);
}
int WinUSBCommand::ReclockLED()
{
    return sendByte(kMaintenanceClass, 0x18, 0x01);
}
int WinUSBCommand::ReclockResinPump()
{
    return sendByte(kMaintenanceClass, 0x19, 0x01);
}
int WinUSBCommand::ReclockWaterPump()
{
    return sendByte(kMaintenanceClass, 0x1A, 0x01);
}
int WinUSBCommand::ReclockAirPump()
{
    return sendByte(kMaintenanceClass, 0x1B, 0x01);
}
int WinUSBCommand::ReclockLCD()
{
    return sendByte(kMaintenanceClass, 0x1C, 0x01);
}
int WinUSBCommand::mixPool(char duration)
{
    return sendByte(kMaintenanceClass, 0x1E, uchar(duration));
}
int WinUSBCommand::lockTray()
{
    return sendByte(kMaintenanceClass, 0x1F, 0x01);
}
int WinUSBCommand::unlockTray()
{
    return sendByte(kMaintenanceClass, 0x20, 0x01);
}

void WinUSBCommand::showLogo()
{
    // The result is dropped, so the log line below tells that the request was made, not that it
    // went out.
    sendByte(kMaintenanceClass, 0x0D, 0x04);
    qDebug() << "ShowLogo...";
}

void WinUSBCommand::setRMToken(const QString& first, const QString& second)
{
    // Two fixed fields of 64 bytes, each a text of at most 63 bytes and its zero byte.
    QByteArray payload(2 * kTokenField, '\0');
    // Cutting to 63 bytes leaves at least one of the prefilled zero bytes in each field. A first
    // text of 70 ASCII letters fills bytes 0 to 62, byte 63 stays zero, and the second text starts
    // at byte 64.
    const QByteArray a = cutUtf8(first.toUtf8(), kTokenField - 1);
    const QByteArray b = cutUtf8(second.toUtf8(), kTokenField - 1);
    std::memcpy(payload.data(), a.constData(), size_t(a.size()));
    std::memcpy(payload.data() + kTokenField, b.constData(), size_t(b.size()));
    sendBytes(kMaintenanceClass, 0x11, payload);
}

// Factory class.
int WinUSBCommand::PumpPositive()
{
    return sendByte(kFactoryClass, 0x01, 0x01);
}
int WinUSBCommand::PumpNegative()
{
    return sendByte(kFactoryClass, 0x02, 0x01);
}
int WinUSBCommand::PumpStop()
{
    return sendByte(kFactoryClass, 0x03, 0x01);
}
int WinUSBCommand::SetLedOn()
{
    return sendByte(kFactoryClass, 0x04, 0x01);
}
int WinUSBCommand::SetLedOff()
{
    return sendByte(kFactoryClass, 0x05, 0x01);
}
int WinUSBCommand::GetBottle()
{
    return sendByte(kFactoryClass, 0x06, 0x01);
}
int WinUSBCommand::AdjustBottle(int value)
{
    return sendInt(kFactoryClass, 0x07, value);
}
int WinUSBCommand::GetLevel()
{
    return sendByte(kFactoryClass, 0x08, 0x01);
}
int WinUSBCommand::AdjustLevel(int value)
{
    return sendInt(kFactoryClass, 0x09, value);
}
int WinUSBCommand::GetSN()
{
    return sendByte(kFactoryClass, 0x0A, 0x01);
}
int WinUSBCommand::GetWLAN()
{
    return sendByte(kFactoryClass, 0x0B, 0x01);
}
int WinUSBCommand::SetPower(int value)
{
    return sendInt(kFactoryClass, 0x0C, value);
}
int WinUSBCommand::SetCalibration(int value)
{
    return sendInt(kFactoryClass, 0x0D, value);
}
int WinUSBCommand::GetRFID()
{
    return sendByte(kFactoryClass, 0x0E, 0x01);
}
int WinUSBCommand::SetZPositive()
{
    return sendByte(kFactoryClass, 0x0F, 0x01);
}
int WinUSBCommand::SetZNegative()
{
    return sendByte(kFactoryClass, 0x10, 0x01);
}
int WinUSBCommand::SetZStop()
{
    return sendByte(kFactoryClass, 0x11, 0x01);
}
int WinUSBCommand::GetMicromotion()
{
    return sendByte(kFactoryClass, 0x12, 0x01);
}
int WinUSBCommand::SetWaterPumpStart()
{
    return sendByte(kFactoryClass, 0x13, 0x01);
}
int WinUSBCommand::SetWaterPumpStop()
{
    return sendByte(kFactoryClass, 0x14, 0x01);
}
int WinUSBCommand::GetTemperature()
{
    return sendByte(kFactoryClass, 0x15, 0x01);
}
int WinUSBCommand::SetCoolFanHigh()
{
    return sendByte(kFactoryClass, 0x16, 0x01);
}
int WinUSBCommand::SetCoolFanLow()
{
    return sendByte(kFactoryClass, 0x17, 0x01);
}
int WinUSBCommand::SetCleanFanOpen()
{
    return sendByte(kFactoryClass, 0x18, 0x01);
}
int WinUSBCommand::SetCleanFanClose()
{
    return sendByte(kFactoryClass, 0x19, 0x01);
}
int WinUSBCommand::GetSlienceSwitch()
{
    return sendByte(kFactoryClass, 0x1A, 0x01);
}
int WinUSBCommand::GetResetSwitch()
{
    return sendByte(kFactoryClass, 0x1B, 0x01);
}
int WinUSBCommand::SetButtonRed()
{
    return sendByte(kFactoryClass, 0x1C, 0x01);
}
int WinUSBCommand::GetLidStatus()
{
    return sendByte(kFactoryClass, 0x1D, 0x01);
}
int WinUSBCommand::testCamera()
{
    return sendByte(kFactoryClass, 0x1E, 0x01);
}
int WinUSBCommand::GetW8Temperature()
{
    return sendByte(kFactoryClass, 0x20, 0x01);
}
int WinUSBCommand::AdjustLevelSensorTORVU2()
{
    return sendByte(kFactoryClass, 0x31, 0x01);
}
int WinUSBCommand::GetLevelSensorTORVU2()
{
    return sendByte(kFactoryClass, 0x3B, 0x01);
}

// Both numbers share one payload of eight bytes, first before second, so swapped arguments still
// make a well-formed frame.
int WinUSBCommand::AdjustAutoLevel(int first, int second)
{
    QByteArray payload;
    putLittleEndian(&payload, first);
    putLittleEndian(&payload, second);
    return sendBytes(kFactoryClass, 0x1F, payload);
}

// Unlike the printer name, the serial gets no closing zero byte: 32 ASCII characters make exactly
// 32 payload bytes.
void WinUSBCommand::SetSN(const QString& serialNumber)
{
    sendBytes(kFactoryClass, 0x21, serialNumber.toUtf8());
}

// Typed requests.

// A fixed-size record of the network classes: sent whole, or not at all.
int WinUSBCommand::sendRecord(quint16 commandClass, quint16 command, const QByteArray& record, int recordSize)
{
    if (record.size() != recordSize) {
        qWarning().noquote() << QString("Printer request 0x%1/0x%2 with a record of %3 bytes, not %4: not sent")
                                    .arg(commandClass, 0, 16)
                                    .arg(command, 0, 16)
                                    .arg(record.size())
                                    .arg(recordSize);
        return -1;
    }
    return sendBytes(commandClass, command, record);
}

int WinUSBCommand::runWifiCommand(WIFI_COMMAND type, const QByteArray& data)
{
    // Without a default label a compiler can point out a newly added kind that has no case. A
    // number outside the enumeration drops through to the warning. Status and scan ignore the data
    // argument.
    switch (type) {
    case WIFI_STATUS:
        return sendByte(kWifiClass, 0x01, 0x00);
    case WIFI_SCAN:
        return sendByte(kWifiClass, 0x02, 0x00);
    case WIFI_CONNECT:
        return sendRecord(kWifiClass, 0x03, data, kWifiRecordSize);
    case WIFI_SETTING:
        return sendRecord(kWifiClass, 0x04, data, kWifiRecordSize);
    }
    qWarning() << "Wi-Fi request of unknown kind" << int(type) << "not sent";
    return -1;
}

int WinUSBCommand::runEthnetCommand(ETHNET_COMMAND type, const QByteArray& data)
{
    switch (type) {
    case ETHNET_STATUS:
        return sendByte(kEthernetClass, 0x01, 0x00);
    case ETHNET_SET:
        return sendRecord(kEthernetClass, 0x02, data, kEthernetRecordSize);
    }
    qWarning() << "Ethernet request of unknown kind" << int(type) << "not sent";
    return -1;
}

int WinUSBCommand::runUpdateCommand(UPDATE_COMMAND type, const QByteArray& data)
{
    // The default label means that a new update kind is refused at run time rather than noticed by
    // the compiler. Header and chunk data get no size check of their own here; the frame encoder
    // sets the limit.
    switch (type) {
    case UPDATE_QUERY_IDENTITY:
        return sendByte(kJobClass, 0x13, 0x00);
    case UPDATE_FIRMWARE_HEADER:
        return sendBytes(kJobClass, 0x10, data);
    case UPDATE_FIRMWARE_CHUNK:
        return sendBytes(kJobClass, 0x11, data);
    case UPDATE_APPLY_FIRMWARE:
        return sendByte(kJobClass, 0x12, 0x00);
    case UPDATE_TRANSFER_END:
        return sendByte(kJobClass, 0x17, 0x00);
    default:
        break;
    }
    qWarning() << "Update request of unknown kind" << int(type) << "not sent";
    return -1;
}

// Job transfer.
void WinUSBCommand::startPrintJob(const QString& path, const QString& name)
{
    // The job members are assigned only after the whole file has been read, so a file that cannot
    // be read leaves the previously announced job in place.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Open File Error.[" + path + "]";
        emit sendFileFailed();
        return;
    }
    // The digest is taken while reading, so that size and digest describe the same bytes.
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        // A negative count is an error and zero is the end of the file. Treating them alike would
        // announce a partly read file as complete.
        if (got < 0) {
            qDebug().noquote() << "Read File Error.[" + path + "]";
            emit sendFileFailed();
            return;
        }
        if (got == 0)
            break;
        md5.addData(buffer.constData(), int(got));
        size += got;
        // The size must fit the 32-bit fields of the announcement and the chunks; 0xFFFFFFFF bytes
        // is still accepted. Checking inside the loop stops early on a huge file.
        if (size > kMaxJobSize) {
            qWarning().noquote() << "Job file of 4 GiB or more cannot be sent: [" + path + "]";
            emit sendFileFailed();
            return;
        }
    }
    m_jobPath = path;
    m_jobSize = size;
    m_jobDigest = md5.result();

    // Only the last suffix is removed: "part.v2.stl" gives "part.v2".
    const QString jobName = name.isEmpty() ? QFileInfo(path).completeBaseName() : name;
    // The layout is a zero byte, four bytes of size, sixteen of digest, then the name and its
    // closing zero, so the name starts at offset 21. A size of 1000 is written as 00 00 03 E8.
    QByteArray payload(1, '\0');
    putBigEndian(&payload, quint32(m_jobSize));
    payload.append(m_jobDigest);
    payload.append(jobName.toUtf8());
    payload.append('\0');
    if (sendBytes(kJobClass, 0x05, payload) < 0)
        emit sendFileFailed();
}

int WinUSBCommand::startPrint()
{
    if (m_jobDigest.isEmpty()) {
        qWarning() << "Start request without an announced job: not sent";
        return -1;
    }
    return sendBytes(kJobClass, 0x09, m_jobDigest);
}

// Sends one chunk and returns its file bytes, 0 when the announced size has been reached, or -1 on
// failure. It relies on sendFile having opened the file and reset the sent count and the
// read-ahead positions.
int WinUSBCommand::sendFileData()
{
    // Never past the announced size: every chunk must match the announced digest.
    const qint64 left = m_jobSize - m_transferSent;
    if (left <= 0)
        return 0;
    // The minimum is taken in 64 bits because the remainder can exceed an int. A file of 10000
    // bytes goes out as 3960, 3960 and 2080.
    const int want = int(qMin<qint64>(left, kChunkData));
    // The file is read sixteen chunks at a time (a system call per chunk cost more than the copy
    // out of the read-ahead), never past the announced size.
    if (m_readAheadAt == m_readAheadEnd) {
        const int ahead = int(qMin<qint64>(left, qint64(kChunkData) * kReadAheadChunks));
        if (m_readAhead.size() < ahead)
            m_readAhead.resize(ahead);
        const qint64 read = m_transferFile->read(m_readAhead.data(), ahead);
        if (read <= 0) {
            // The file ended before the announced size, or cannot be read.
            qWarning().noquote() << "Job file read failed at" << m_transferSent << "of" << m_jobSize;
            return -1;
        }
        m_readAheadAt = 0;
        m_readAheadEnd = int(read);
    }
    // A read may deliver less than asked, so a chunk can be shorter than want in mid-file: 5000
    // bytes read give chunks of 3960 and 1040 before the next refill.
    const int got = qMin(want, m_readAheadEnd - m_readAheadAt);
    // One block for every chunk, with the header and checksum written around the payload: a
    // chunk costs no allocation.
    unsigned char* block = m_chunkBlock.data();
    // The payload opens with 24 bytes: digest at 0, offset at 16, total size at 20. The file bytes
    // follow at 24.
    unsigned char* payload = block + TevkFrameCodec::kHeaderSize;
    std::memcpy(payload + 24, m_readAhead.constData() + m_readAheadAt, size_t(got));
    m_readAheadAt += got;
    std::memcpy(payload, m_jobDigest.constData(), 16);
    // The count is raised only after a successful send, so here it is still the file offset of
    // this chunk's first byte; the second full chunk carries 3960, or 00 00 0F 78.
    TevkFrameCodec::writeBigEndian32(payload + 16, quint32(m_transferSent));
    TevkFrameCodec::writeBigEndian32(payload + 20, quint32(m_jobSize));
    const int length = TevkFrameCodec::encodeInPlace(block, kJobClass, 0x0A, TevkFrameCodec::kHeaderSize + 24 + got);
    // The read-ahead position has already moved, so a failed chunk cannot be repeated by calling
    // again. The transfer has to start over.
    if (length < 0 || sendEncoded(block, length, nullptr) < 0)
        return -1;
    m_transferSent += got;
    return got;
}

// Runs the whole transfer before returning. The result tells only whether it began: -1 without a
// job or a readable file, otherwise 0. Failure and cancellation in the loop are reported by
// sendFileFailed.
int WinUSBCommand::sendFile()
{
    if (m_jobDigest.isEmpty()) {
        qWarning() << "File transfer without an announced job: nothing sent";
        emit sendFileFailed();
        return -1;
    }
    delete m_transferFile;
    m_transferFile = new QFile(m_jobPath);
    // Unbuffered: each chunk is one read straight into its frame.
    if (!m_transferFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qDebug().noquote() << "Open file error ..." << m_jobPath;
        delete m_transferFile;
        m_transferFile = nullptr;
        emit sendFileFailed();
        return -1;
    }
    emit changeProgressColor(1);
    m_transferSent = 0;
    m_readAheadAt = m_readAheadEnd = 0;
    float last = 0;
    // The guard avoids a division by zero for an empty file, for which the first sendFileData
    // returns 0 and the start request follows at once.
    const double step = m_jobSize > 0 ? 1.0 / double(quint32(m_jobSize)) : 0.0;
    for (;;) {
        const int sent = sendFileData();
        if (sent == 0) {
            emit transferingFile(false);
            delete m_transferFile;
            m_transferFile = nullptr;
            emit sendPercent(100);
            startPrint();
            return 0;
        }
        // The cancel flag is looked at after each chunk, and cancelling ends like a failure.
        // Nothing here clears the flag, so setCancelTransferFile(false) must precede the next
        // transfer.
        if (sent < 0 || m_cancel) {
            emit transferingFile(false);
            delete m_transferFile;
            m_transferFile = nullptr;
            emit sendPercent(0);
            emit sendFileFailed();
            return 0;
        }
        const float fraction = float(double(m_transferSent) * step);
        // Reporting steps of at least one percent spares the receivers a signal per chunk: at
        // 3,960,000 bytes a chunk is 0.1 percent, so about every tenth one reports.
        if (fraction >= last + 0.01f) {
            emit sendPercent(int(fraction * 100));
            last = fraction;
        }
    }
}
