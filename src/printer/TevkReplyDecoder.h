#pragma once

#include <QtGlobal>

class TevkReplySink;

// Every reply a printer sends, from (class, command, payload bytes) to feedback codes. Plain
// code: no state, no ownership of the bytes, and no read past `size` payload bytes. A reply too
// short for what its command reads gives no feedback and one log line.
class TevkReplyDecoder
{
public:
    static constexpr int kStatusSize = 168;         // a whole status report
    static constexpr int kExtendedStatusSize = 264; // with the block of firmware 3.17 and later

    // `length` is the frame's length field (header included), only reported; `payload` holds
    // `size` readable bytes (length - 16, or fewer when fewer arrived).
    static void decode(quint16 commandClass, quint16 command, qint32 length, const unsigned char* payload, int size,
                       TevkReplySink& sink);

    static void decodeEthernet(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeWifi(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeGeneral(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeUpdate(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeStatus(const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeUser(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
    static void decodeFactory(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink);
};
