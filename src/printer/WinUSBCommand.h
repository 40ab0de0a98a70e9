#pragma once

#include "GeneralTransferFrame.h"
#include "TevkFrameCodec.h"
#include "TevkPrinterCommandTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>

class QFile;
class TevkWifiDevice;
class USBDevice;

// The printer panel's command writer: one operation per printer request, the job transfer, and
// the frame writer that sends over the bound USB channel, else the bound TCP channel. Lives on
// the panel's worker thread; only the command worker calls it (setCancelTransferFile excepted).
class WinUSBCommand : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChunkData = 3960;                      // file bytes per chunk frame
    static constexpr qint64 kMaxJobSize = Q_INT64_C(0xFFFFFFFF); // sizes and offsets are 32-bit

    explicit WinUSBCommand(QObject* parent = nullptr);
    ~WinUSBCommand() override;

    void bindUSBDevice(USBDevice* device) { m_usb = device; }
    void unbindUSBDevice() { m_usb = nullptr; }
    void bindWifiDevice(TevkWifiDevice* device) { m_wifi = device; }
    void unbindWifiDevice() { m_wifi = nullptr; }

    // Job class 0x12.
    int queryDeviceStatus();
    int suspendJob();
    int recoverJob(char value);
    int terminalJob();
    int changeSliceType(unsigned char type);
    void setPrinterName(const QString& name);
    int redLedFlicker();

    // Maintenance class 0x13.
    int cleanPool(char duration);
    int redrawGum();
    int fillGum();
    int stopGum();
    int resetZ();
    void showLogo();
    int releaseZ();
    int QueryVersion();
    int UpgradeFirmware();
    int setAutoPump(bool on);
    int setFineAdjustment(int value);
    void setRMToken(const QString& first, const QString& second);
    int setRMStatus(bool on);
    int getFineAdjustment();
    int ReclockLED();
    int ReclockResinPump();
    int ReclockWaterPump();
    int ReclockAirPump();
    int ReclockLCD();
    int mixPool(char duration);
    int lockTray();
    int unlockTray();

    // Factory class 0x15.
    int PumpPositive();
    int PumpNegative();
    int PumpStop();
    int SetLedOn();
    int SetLedOff();
    int GetBottle();
    int AdjustBottle(int value);
    int GetLevel();
    int AdjustLevel(int value);
    int GetSN();
    int GetWLAN();
    int SetPower(int value);
    int SetCalibration(int value);
    int GetRFID();
    int SetZPositive();
    int SetZNegative();
    int SetZStop();
    int GetMicromotion();
    int SetWaterPumpStart();
    int SetWaterPumpStop();
    int GetTemperature();
    int SetCoolFanHigh();
    int SetCoolFanLow();
    int SetCleanFanOpen();
    int SetCleanFanClose();
    int GetSlienceSwitch();
    int GetResetSwitch();
    int SetButtonRed();
    int GetLidStatus();
    int testCamera();
    int AdjustAutoLevel(int first, int second);
    int GetW8Temperature();
    void SetSN(const QString& serialNumber);
    int AdjustLevelSensorTORVU2();
    int GetLevelSensorTORVU2();

    // Typed requests with their payload as a value (empty when the kind takes none). A record of
    // the Wi-Fi (272 bytes) or Ethernet (104 bytes) kinds that has any other size is not sent.
    // Each returns -1 when nothing went out, which the worker passes on to whoever asked.
    int runWifiCommand(WIFI_COMMAND type, const QByteArray& data);
    int runEthnetCommand(ETHNET_COMMAND type, const QByteArray& data);
    int runUpdateCommand(UPDATE_COMMAND type, const QByteArray& data);

    // Job transfer: announcement (0x05), chunks (0x0A), start (0x09).
    void startPrintJob(const QString& path, const QString& name);
    int sendFile();
    int sendFileData();
    int startPrint();
    void setCancelTransferFile(bool cancel) { m_cancel = cancel; }

    // The announced job: empty path and digest until an announcement has read its file.
    QString jobPath() const { return m_jobPath; }
    qint64 jobSize() const { return m_jobSize; }
    QByteArray jobDigest() const { return m_jobDigest; }

signals:
    void changeProgressColor(int color);
    void sendPercent(int percent);
    void transferingFile(bool transfering);
    void sendFileFailed();

private slots:
    int sendData(GeneralTransferFrame* message);

private:
    // A frame of the given class and command with a copy of `payload`.
    int sendBytes(quint16 commandClass, quint16 command, const QByteArray& payload);
    int sendByte(quint16 commandClass, quint16 command, unsigned char value);
    int sendInt(quint16 commandClass, quint16 command, int value);
    int sendRecord(quint16 commandClass, quint16 command, const QByteArray& record, int recordSize);
    // A frame whose payload is the caller's block; the block is released in every case.
    int sendBlock(quint16 commandClass, quint16 command, void* data, int size);
    // An encoded frame of `length` bytes in a zero-padded block out through the bound channel:
    // the whole block over USB, the exact length over TCP; -1 when nothing is bound.
    int sendEncoded(unsigned char* block, int length, GeneralTransferFrame* message);

    USBDevice* m_usb = nullptr;
    TevkWifiDevice* m_wifi = nullptr;

    QString m_jobPath;
    qint64 m_jobSize = 0;
    QByteArray m_jobDigest;
    QFile* m_transferFile = nullptr;
    qint64 m_transferSent = 0;
    std::array<unsigned char, TevkFrameCodec::kBlockSize> m_chunkBlock{}; // the chunk frames' block
    static constexpr int kReadAheadChunks = 16;
    QByteArray m_readAhead; // file bytes read and not sent yet: [m_readAheadAt, m_readAheadEnd)
    int m_readAheadAt = 0;
    int m_readAheadEnd = 0;
    std::atomic_bool m_cancel{false};
};
