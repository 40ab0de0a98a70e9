/*
 * Registers the link's value types with Qt under the names that queued connections look up, so
 * that arguments can be copied between threads.
 */
#include "TevkPrinterTypes.h"

#include "GeneralTransferFrame.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkWifiDevice.h"
#include "USBDevice.h"

#include <QAbstractSocket>

#include <mutex>

void TevkPrinterTypes::registerMetaTypes()
{
    // If two threads construct objects of the link at once, one registers and the other waits
    // until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<GeneralTransferFrame>("GeneralTransferFrame");
        qRegisterMetaType<WIFI_COMMAND>("WIFI_COMMAND");
        qRegisterMetaType<ETHNET_COMMAND>("ETHNET_COMMAND");
        qRegisterMetaType<UPDATE_COMMAND>("UPDATE_COMMAND");
        qRegisterMetaType<USER_DEBUG_COMMAND>("USER_DEBUG_COMMAND");
        qRegisterMetaType<GENERAL_COMMAND>("GENERAL_COMMAND");
        qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
        // The channels travel as pointers in queued binds to the panel's worker.
        qRegisterMetaType<USBDevice*>("USBDevice*");
        qRegisterMetaType<TevkWifiDevice*>("TevkWifiDevice*");
    });
}
