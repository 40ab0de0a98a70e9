#pragma once

#include <QMetaType>

// The typed requests and replies of the printer link. A reply comes back under the value of
// the request that caused it. The kinds have a fixed type: a kind that names no entry (a newer
// printer's) is then a defined value that the handlers pass over.
enum WIFI_COMMAND : int
{
    WIFI_STATUS = 0,
    WIFI_SCAN = 1,
    WIFI_CONNECT = 2,
    WIFI_SETTING = 3,
};

enum ETHNET_COMMAND : int
{
    ETHNET_STATUS = 0,
    ETHNET_SET = 1,
};

enum UPDATE_COMMAND : int
{
    UPDATE_QUERY_IDENTITY = 0, // request 0x13 and its reply
    UPDATE_PRINTER_VERSION = 1,
    UPDATE_FIRMWARE_HEADER = 2, // 0x10
    UPDATE_FIRMWARE_CHUNK = 3,  // 0x11
    UPDATE_APPLY_FIRMWARE = 4,  // 0x12
    UPDATE_REPLY_5 = 5,
    UPDATE_REPLY_6 = 6,
    UPDATE_TRANSFER_END = 7, // 0x17
    UPDATE_SERIAL_SET = 8,
};

// Request kinds of the settings dialogs; they carry no values of their own.
enum USER_DEBUG_COMMAND
{
};

enum GENERAL_COMMAND
{
};

Q_DECLARE_METATYPE(WIFI_COMMAND)
Q_DECLARE_METATYPE(ETHNET_COMMAND)
Q_DECLARE_METATYPE(UPDATE_COMMAND)
Q_DECLARE_METATYPE(USER_DEBUG_COMMAND)
Q_DECLARE_METATYPE(GENERAL_COMMAND)
