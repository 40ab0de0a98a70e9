/*
 * Translates request numbers into calls on the WinUSBCommand it is given. Each family (general,
 * user, factory) has one numbering shared by its overloads, and the arguments a request carries
 * decide which overload knows its number; a number sent through another overload is dropped
 * without notice. Binding a USB or Wi-Fi device opens the way: bound() guards the exec methods,
 * and either channel is enough. Wi-Fi and Ethernet requests that fail are reported by a signal,
 * the numbered ones are not.
 */
#include "TevkPrinterWorker.h"

#include "TevkPrinterTypes.h"
#include "WinUSBCommand.h"

TevkPrinterWorker::TevkPrinterWorker(WinUSBCommand* command, QObject* parent) : QObject(parent), m_command(command)
{
    TevkPrinterTypes::registerMetaTypes();
}

// The command writer gets the device first, so it is in place when listeners hear bindedUSBDevice.
// The pointer is passed on and not kept here.
void TevkPrinterWorker::onBindUSBDevice(USBDevice* device)
{
    m_command->bindUSBDevice(device);
    emit bindedUSBDevice();
    m_usbBound = true;
}

void TevkPrinterWorker::onUnbindUSBDevice()
{
    m_command->unbindUSBDevice();
    emit unbindedUSBDevice();
    // Requests still pass after this while a Wi-Fi device is bound.
    m_usbBound = false;
}

void TevkPrinterWorker::onBindWifiDevice(TevkWifiDevice* device)
{
    m_command->bindWifiDevice(device);
    emit bindedWifiDevice();
    m_wifiBound = true;
}

void TevkPrinterWorker::onUnbindWifiDevice()
{
    m_command->unbindWifiDevice();
    emit unbindedWifiDevice();
    m_wifiBound = false;
}

// Numbers 0, 3, 5 and 6 of this family need arguments and belong to the other overloads, so they
// end in default here.
void TevkPrinterWorker::execGeneralCommand(int commandType)
{
    if (!bound())
        return;
    WinUSBCommand* c = m_command;
    switch (commandType) {
    case 1:
        c->startPrint();
        break;
    case 2:
        c->suspendJob();
        break;
    case 4:
        c->terminalJob();
        break;
    case 7:
        c->queryDeviceStatus();
        break;
    case 8:
        c->redLedFlicker();
        break;
    case 9:
        c->sendFile();
        break;
    default:
        break;
    }
}

void TevkPrinterWorker::execGeneralCommand(int commandType, int intPara)
{
    if (!bound())
        return;
    switch (commandType) {
    case 3:
        // Only the low byte is passed on: 261 (0x105) arrives as 5.
        m_command->recoverJob(char(intPara & 0xFF));
        break;
    case 5:
        m_command->changeSliceType(uchar(intPara & 0xFF));
        break;
    default:
        break;
    }
}

void TevkPrinterWorker::execGeneralCommand(int commandType, QString strPara)
{
    if (!bound())
        return;
    if (commandType == 6)
        m_command->setPrinterName(strPara);
}

void TevkPrinterWorker::execGeneralCommand(int commandType, QString strParaOne, QString strParaTwo)
{
    if (!bound())
        return;
    if (commandType == 0)
        m_command->startPrintJob(strParaOne, strParaTwo);
}

void TevkPrinterWorker::execUserCommand(int commandType)
{
    if (!bound())
        return;
    using Op = int (WinUSBCommand::*)();
    // The position in the table is the request number, so an entry added or removed in the middle
    // renumbers those after it. Null marks a number that is not run from this table.
    static const Op ops[] = {
        &WinUSBCommand::fillGum,           // 0
        &WinUSBCommand::redrawGum,         // 1
        &WinUSBCommand::stopGum,           // 2
        nullptr,                           // 3 (int, int)
        nullptr,                           // 4 (int, int)
        &WinUSBCommand::resetZ,            // 5
        &WinUSBCommand::releaseZ,          // 6
        &WinUSBCommand::getFineAdjustment, // 7
        nullptr,
        nullptr,
        nullptr,
        nullptr,                          // 8-11 take arguments
        nullptr,                          // 12 showLogo, below
        &WinUSBCommand::QueryVersion,     // 13
        &WinUSBCommand::UpgradeFirmware,  // 14
        &WinUSBCommand::ReclockLED,       // 15
        &WinUSBCommand::ReclockLCD,       // 16
        &WinUSBCommand::ReclockResinPump, // 17
        &WinUSBCommand::ReclockWaterPump, // 18
        &WinUSBCommand::ReclockAirPump,   // 19
        &WinUSBCommand::lockTray,         // 20
        &WinUSBCommand::unlockTray,       // 21
    };
    // Must come before the lookup: entry 12 is null, and the check below would drop the request.
    if (commandType == 12) {
        m_command->showLogo();
        return;
    }
    // The range is tested before the index is used. The table has 22 entries, so 21 is unlockTray
    // and 22 is dropped; 3 is in range but null and is dropped as well.
    if (commandType < 0 || commandType >= int(sizeof(ops) / sizeof(ops[0])) || !ops[commandType])
        return;
    (m_command->*ops[commandType])();
}

void TevkPrinterWorker::execUserCommand(int commandType, int intPara)
{
    if (!bound())
        return;
    switch (commandType) {
    case 3:
        m_command->cleanPool(char(intPara & 0xFF));
        break;
    case 4:
        m_command->mixPool(char(intPara & 0xFF));
        break;
    case 8:
        m_command->setFineAdjustment(intPara);
        break;
    case 10:
        // Any nonzero number switches on, negative ones too.
        m_command->setRMStatus(intPara != 0);
        break;
    case 11:
        m_command->setAutoPump(intPara != 0);
        break;
    default:
        break;
    }
}

void TevkPrinterWorker::execUserCommand(int commandType, QString strParaOne, QString strParaTwo)
{
    if (!bound())
        return;
    if (commandType == 9)
        m_command->setRMToken(strParaOne, strParaTwo);
}

void TevkPrinterWorker::execFactoryCommand(int commandType)
{
    if (!bound())
        return;
    using Op = int (WinUSBCommand::*)();
    // Indexed by request number like the table of execUserCommand. Its 34 entries end at 33;
    // number 34 takes a text and is handled by the QString overload.
    static const Op ops[] = {
        &WinUSBCommand::PumpPositive,            // 0
        &WinUSBCommand::PumpNegative,            // 1
        &WinUSBCommand::PumpStop,                // 2
        &WinUSBCommand::SetLedOn,                // 3
        &WinUSBCommand::SetLedOff,               // 4
        &WinUSBCommand::GetBottle,               // 5
        nullptr,                                 // 6 (int, int)
        &WinUSBCommand::GetLevel,                // 7
        nullptr,                                 // 8 (int, int)
        &WinUSBCommand::GetLevelSensorTORVU2,    // 9
        &WinUSBCommand::AdjustLevelSensorTORVU2, // 10
        &WinUSBCommand::GetSN,                   // 11
        &WinUSBCommand::GetWLAN,                 // 12
        nullptr,                                 // 13 (int, int)
        nullptr,                                 // 14 (int, int)
        &WinUSBCommand::GetRFID,                 // 15
        &WinUSBCommand::SetZPositive,            // 16
        &WinUSBCommand::SetZNegative,            // 17
        &WinUSBCommand::SetZStop,                // 18
        &WinUSBCommand::GetMicromotion,          // 19
        &WinUSBCommand::SetWaterPumpStart,       // 20
        &WinUSBCommand::SetWaterPumpStop,        // 21
        &WinUSBCommand::GetTemperature,          // 22
        &WinUSBCommand::SetCoolFanHigh,          // 23
        &WinUSBCommand::SetCoolFanLow,           // 24
        &WinUSBCommand::SetCleanFanOpen,         // 25
        &WinUSBCommand::SetCleanFanClose,        // 26
        &WinUSBCommand::GetSlienceSwitch,        // 27
        &WinUSBCommand::GetResetSwitch,          // 28
        &WinUSBCommand::SetButtonRed,            // 29
        &WinUSBCommand::GetLidStatus,            // 30
        &WinUSBCommand::testCamera,              // 31
        nullptr,                                 // 32 (int, int, int)
        &WinUSBCommand::GetW8Temperature,        // 33
    };
    if (commandType < 0 || commandType >= int(sizeof(ops) / sizeof(ops[0])) || !ops[commandType])
        return;
    (m_command->*ops[commandType])();
}

void TevkPrinterWorker::execFactoryCommand(int commandType, int intPara)
{
    if (!bound())
        return;
    switch (commandType) {
    case 6:
        m_command->AdjustBottle(intPara);
        break;
    case 8:
        m_command->AdjustLevel(intPara);
        break;
    case 13:
        m_command->SetPower(intPara);
        break;
    case 14:
        m_command->SetCalibration(intPara);
        break;
    default:
        break;
    }
}

// intPara is a text here, passed to SetSN unchanged.
void TevkPrinterWorker::execFactoryCommand(int commandType, QString intPara)
{
    if (!bound())
        return;
    if (commandType == 34)
        m_command->SetSN(intPara);
}

void TevkPrinterWorker::execFactoryCommand(int commandType, int intParaOne, int intParaTwo)
{
    if (!bound())
        return;
    if (commandType == 32)
        m_command->AdjustAutoLevel(intParaOne, intParaTwo);
}

void TevkPrinterWorker::execWIFICommand(WIFI_COMMAND type, const QByteArray& data)
{
    // The channel is tested first, so without one the writer is not called at all. A missing
    // channel and a negative result both end in the signal, which lets the requester stop waiting.
    if (!bound() || m_command->runWifiCommand(type, data) < 0)
        emit wifiCommandNotSent(type);
}

void TevkPrinterWorker::execUpdateCommand(UPDATE_COMMAND type, const QByteArray& data)
{
    // The writer's result is not looked at here, and a request dropped for want of a channel gives
    // no signal.
    if (bound())
        m_command->runUpdateCommand(type, data);
}

void TevkPrinterWorker::execEthnetCommand(ETHNET_COMMAND type, const QByteArray& data)
{
    // Same rule as for Wi-Fi: a negative result counts as not sent, zero or more as sent.
    if (!bound() || m_command->runEthnetCommand(type, data) < 0)
        emit ethnetCommandNotSent(type);
}
