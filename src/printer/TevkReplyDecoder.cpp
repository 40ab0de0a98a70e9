/*
 * Decodes the payload of printer replies and reports what it finds to a TevkReplySink during the
 * call, keeping no state. decode picks the decoder by command class; class 0x12 branches again
 * into status and update replies. Replies with a required length go through has() before a byte is
 * read, and a short one is logged and dropped. Data pointers given to the sink point into the
 * caller's payload and last no longer than it does. Several replies can send the same feedback
 * code, and the overload used is part of its meaning.
 */
#include "TevkReplyDecoder.h"

#include "TevkReplySink.h"

#include <QDebug>

#include <cstdint>
#include <cstring>

namespace {

// Assembled byte by byte, so neither alignment nor the host's byte order matters. Bytes 2D 01 00
// 00 give 0x12D, 301; FF FF FF FF gives -1.
qint32 le32(const unsigned char* p)
{
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// Most significant byte first: 00 00 01 2D gives 301, where le32 would give 0x2D010000.
qint32 be32(const unsigned char* p)
{
    return qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]));
}

qint16 le16(const unsigned char* p)
{
    return qint16(quint16(p[0]) | (quint16(p[1]) << 8));
}

// Bytes of a text field up to its first zero byte, never past `width`.
int textLength(const unsigned char* p, int width)
{
    const void* zero = std::memchr(p, 0, size_t(width));
    return zero ? int(static_cast<const unsigned char*>(zero) - p) : width;
}

QString latin1Field(const unsigned char* p, int width)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(p), textLength(p, width));
}

QString localField(const unsigned char* p, int width)
{
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(p), textLength(p, width));
}

QString hex(int value)
{
    return QString::number(value, 16);
}

void badData(quint16 commandClass, quint16 command)
{
    qDebug().noquote() << QString("Communication: Bad Data [ 0x%1%2]").arg(hex(commandClass), hex(command));
}

// True when `size` holds `needed` bytes; otherwise the one log line of a short reply.
bool has(int size, int needed, quint16 commandClass, quint16 command)
{
    if (size >= needed)
        return true;
    qWarning().noquote() << QString("Printer reply 0x%1/0x%2 of %3 payload bytes is too short (%4 needed): ignored")
                                .arg(hex(commandClass), hex(command))
                                .arg(size)
                                .arg(needed);
    return false;
}

// Carries a number through a void* parameter. Going through intptr_t extends the sign, so a
// negative result survives; the receiver casts back to an integer and must not dereference it.
void* intAsPointer(qint32 value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

} // namespace

void TevkReplyDecoder::decode(quint16 commandClass, quint16 command, qint32 length, const unsigned char* payload,
                              int size, TevkReplySink& sink)
{
    // Size 0 makes the length checks fail, so replies that need bytes are not read through a null
    // pointer. Replies without a required length still reach the sink, with a count of 0.
    if (size < 0 || !payload)
        size = 0;
    switch (commandClass) {
    case 0x10:
        decodeEthernet(command, payload, size, sink);
        return;
    case 0x11:
        decodeWifi(command, payload, size, sink);
        return;
    case 0x12:
        decodeGeneral(command, payload, size, sink);
        return;
    case 0x13:
        decodeUser(command, payload, size, sink);
        return;
    case 0x15:
        decodeFactory(command, payload, size, sink);
        return;
    default:
        break;
    }
    qWarning().noquote() << "USB Communication: Bad Data [ 0x" + hex(commandClass) + " ]";
    qWarning().noquote() << "USB Communication: Bad Data [ 0x" + hex(command) + " ]";
    qWarning().noquote() << "USB frame lengh is: [0x" + QString::number(quint32(length), 16) + "]";
    sink.feedback(43);
}

void TevkReplyDecoder::decodeEthernet(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink)
{
    switch (command) {
    case 0x01:
        // One eth_data record: its readers take 104 bytes.
        if (has(size, 104, 0x10, command))
            sink.ethernet(ETHNET_STATUS, const_cast<unsigned char*>(payload), size);
        break;
    case 0x02:
        // No length is required here, so the sink must be ready for a count of 0 and a null
        // pointer.
        sink.ethernet(ETHNET_SET, const_cast<unsigned char*>(payload), size);
        break;
    default:
        break;
    }
}

void TevkReplyDecoder::decodeWifi(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink)
{
    switch (command) {
    case 0x01:
        // One wifi_data record of the current connection.
        if (has(size, 272, 0x11, command))
            sink.wifi(WIFI_STATUS, const_cast<unsigned char*>(payload), size);
        break;
    case 0x02:
        sink.wifi(WIFI_SCAN, const_cast<unsigned char*>(payload), size);
        break;
    case 0x03:
    case 0x04:
        // The result travels in place of the pointer.
        if (has(size, 4, 0x11, command))
            sink.wifi(command == 0x03 ? WIFI_CONNECT : WIFI_SETTING, intAsPointer(le32(payload)), size);
        break;
    default:
        badData(0x11, command);
        break;
    }
}

void TevkReplyDecoder::decodeGeneral(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink)
{
    // Status, 0x0C and the update replies leave before the result-byte check below; 0x0C is
    // dropped without a log line.
    if (command == 0x04) {
        decodeStatus(payload, size, sink);
        return;
    }
    if (command == 0x0C)
        return;
    // Keep this list in step with the switch in decodeUpdate: a command added only there would end
    // in badData here.
    if (command == 0x10 || command == 0x11 || command == 0x12 || command == 0x13 || command == 0x17) {
        decodeUpdate(command, payload, size, sink);
        return;
    }
    // Sorts out unknown commands before the length check, so they are logged as bad data and not
    // as too short. A new command needs a case here as well as in the switch that handles it.
    switch (command) {
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x0E:
    case 0x0F:
        break;
    default:
        badData(0x12, command);
        return;
    }
    if (!has(size, 1, 0x12, command))
        return;
    const unsigned char result = payload[0];
    // The reply's text after the result byte: the printer's task identifier.
    unsigned char* text = const_cast<unsigned char*>(payload) + 1;
    switch (command) {
    case 0x05:
        if (result == 1) {
            qDebug() << "Communication: File Transfer begin!";
            sink.feedback(0);
        } else if (result == 2) {
            qDebug() << "Communication: File Exist!";
            sink.feedback(1);
        } else if (result == 0xFF) {
            qDebug() << "Communication: File Transfer error!";
            sink.feedback(3);
        }
        break;
    case 0x06:
        // Only a failure is reported; a successful pause is just logged. Resume below works the
        // same way.
        if (result == 0xFF) {
            qDebug() << "pause fail";
            sink.feedback(11);
        } else if (result == 1) {
            qDebug() << "pause.";
        }
        break;
    case 0x07:
        if (result == 0xFF) {
            qDebug() << "resume error";
            sink.feedback(13);
        } else if (result == 1) {
            qDebug() << "resume";
        }
        break;
    case 0x08:
        if (result == 1) {
            qDebug() << "job has been canceled.";
            sink.feedback(14);
        } else if (result == 0xFF) {
            qDebug() << "Job cancel error.";
            sink.feedback(15);
        }
        // Sent whatever the result byte says, after the result's own code. The text may lack a
        // terminating zero, so size - 1 is its only limit, and that is 0 when the reply is the
        // result byte alone.
        sink.feedbackData(8, text, size - 1);
        break;
    case 0x09:
        if (result == 1)
            qDebug() << "Communication: 0x12 0x09 Success!";
        else if (result == 2)
            sink.feedback(8);
        else if (result == 0xFF)
            qDebug() << "Communication: 0x12 0x09 Error.";
        sink.feedbackData(9, text, size - 1);
        break;
    case 0x0A:
        if (result == 1)
            qDebug() << "0x12 0x0a Success!";
        else if (result == 2)
            qDebug() << "Communication: 0x12 0x0a File stack overflow!";
        else
            qDebug() << "Communication: 0x12 0x0a File didn't exist!";
        break;
    case 0x0D:
        // Code 42 with a number is an outcome, 1 or 0; decodeStatus sends 42 with a text taken
        // from its name field.
        if (result == 1)
            sink.feedback(42, 1);
        else if (result == 0xFF)
            sink.feedback(42, 0);
        break;
    case 0x0E:
        if (result == 1)
            qDebug() << "Communication: 0x12 0x0E Success!";
        else if (result == 0xFF)
            qDebug() << "Communication: 0x12 0x0E Error.";
        break;
    case 0x0F:
        if (result == 1)
            qDebug() << "Red led flicker!";
        break;
    default:
        break;
    }
}

void TevkReplyDecoder::decodeUpdate(quint16 command, const unsigned char* payload, int size, TevkReplySink& sink)
{
    UPDATE_COMMAND kind;
    switch (command) {
    case 0x13:
        kind = UPDATE_QUERY_IDENTITY;
        break;
    case 0x10:
        kind = UPDATE_FIRMWARE_HEADER;
        break;
    case 0x11:
        kind = UPDATE_FIRMWARE_CHUNK;
        break;
    case 0x12:
        kind = UPDATE_APPLY_FIRMWARE;
        break;
    case 0x17:
        kind = UPDATE_TRANSFER_END;
        break;
    default:
        badData(0x12, command);
        return;
    }
    // The length is not compared with anything here, so the sink has to look at size before it
    // reads.
    sink.update(kind, const_cast<unsigned char*>(payload), size);
}

// Reads a status record at fixed offsets in mixed byte order: the words at 8 to 24 and some in the
// extended block are big-endian, the others little-endian. kStatusSize has to cover byte 167, the
// last one read before the version check. An unknown state in byte 0 does not stop the rest from
// being reported.
void TevkReplyDecoder::decodeStatus(const unsigned char* p, int size, TevkReplySink& sink)
{
    if (!has(size, kStatusSize, 0x12, 0x04))
        return;
    switch (p[0]) {
    case 1:
        sink.feedback(32);
        break;
    case 3:
        sink.feedback(6);
        break;
    case 7:
        sink.feedback(25);
        break;
    case 2:
    case 4: {
        sink.feedback(p[0] == 2 ? 31 : 10);
        // The state is the low byte of this word and the progress lies above it, in one of two
        // places. Bytes 02 00 00 2D give 0x2D000002, and the shift by 24 yields 45; bytes 02 2D 00
        // 00 give 0x2D02, not above 1 << 24, and the shift by 8 yields 45 as well.
        const qint32 word = le32(p);
        sink.progress(word > (1 << 24) ? (word >> 24) : (word >> 8));
        break;
    }
    case 0xFF:
        qDebug().noquote() << "Query Status Error: " + QString::number(p[3]);
        break;
    default:
        break;
    }

    sink.feedback(55, be32(p + 8));
    sink.feedback(54, be32(p + 12));
    sink.feedback(34, be32(p + 16));
    sink.feedback(35, be32(p + 20));
    sink.feedback(36, be32(p + 24));

    // Byte 28 counts only when byte 32 holds 0 or 1. The codes are shared with decodeUser: 28 and
    // 29 are its success codes for 0x0E and 0x0F, 17 and 19 those for 0x0B and 0x0A.
    if (p[32] == 0 || p[32] == 1) {
        sink.feedback(p[32] == 0 ? 29 : 28);
        switch (p[28]) {
        case 3:
            sink.feedback(21);
            break;
        case 2:
            sink.feedback(19);
            break;
        case 1:
            sink.feedback(17);
            break;
        default:
            break;
        }
    }

    sink.feedback(37, le32(p + 36), le32(p + 40));
    sink.feedback(38, le32(p + 44));
    sink.feedback(39, le32(p + 48));

    // The minor number comes first: bytes 11 00 03 00 mean minor 17, major 3.
    const int minor = le16(p + 52);
    const int major = le16(p + 54);
    // A version with a zero part, such as 4.0, is not announced with code 40 but still takes part
    // in the comparison below.
    if (major > 0 && minor > 0)
        sink.feedback(40, major, minor);

    const QString jobName = latin1Field(p + 56, 31);
    // The field is 31 bytes wide; a name that fills 30 or 31 of them is not sent, an empty one is.
    if (jobName.size() <= 29)
        sink.feedback(41, jobName);

    const QString nameField = latin1Field(p + 92, 72);
    // The marker takes 8 characters, so the limits let through names of 1 to 53 characters:
    // "##name##Lab" has 11 and sends "Lab".
    if (nameField.size() >= 9 && nameField.size() <= 61 && nameField.startsWith(QLatin1String("##name##")))
        sink.feedback(42, nameField.mid(8));

    sink.feedback(44, le32(p + 164));

    // The minor number reads as the digits after the point: minor 5 is 3.5, which counts as
    // newer than 3.17, as the printers' own firmware numbering does.
    const float version = QString("%1.%2").arg(major).arg(minor).toFloat();
    // As a float 3.17 becomes about 3.17000008, so firmware 3.17 passes the comparison with the
    // double 3.17. 3.2 passes too, while 3.10 reads as 3.1 and stops here. A new threshold needs
    // the same check, since a float that rounds down would shut out its own version.
    if (!(version >= 3.17))
        return;
    // The base fields are already sent at this point, so only the extended ones are skipped.
    // kExtendedStatusSize has to be at least 264, the end of the word at 260.
    if (size < kExtendedStatusSize) {
        qWarning().noquote() << QString("Printer status of firmware %1.%2 without its extended block (%3 bytes): "
                                        "the block is not read")
                                    .arg(major)
                                    .arg(minor)
                                    .arg(size);
        return;
    }
    sink.feedback(51, localField(p + 168, 16));
    // Taken at its full 16 bytes, as is the field at 232; the one at 168 stops at its first zero
    // byte.
    sink.feedback(49, QString::fromLocal8Bit(reinterpret_cast<const char*>(p + 184), 16));
    sink.feedback(48, le32(p + 200));
    sink.feedback(47, le32(p + 204));
    sink.feedback(50, QString::fromLocal8Bit(reinterpret_cast<const char*>(p + 232), 16));
    sink.feedback(56, be32(p + 248));
    sink.feedback(52, be32(p + 252));
    sink.feedback(53, be32(p + 260));
}

void TevkReplyDecoder::decodeUser(quint16 command, const unsigned char* p, int size, TevkReplySink& sink)
{
    auto result = [&](int needed) { return has(size, needed, 0x13, command); };
    switch (command) {
    case 0x07:
        if (!result(1))
            return;
        if (p[0] == 1) {
            qDebug() << "Explorse Success.";
            sink.feedback(22);
        } else if (p[0] == 0xFF) {
            qDebug() << "Explorse Error.";
            sink.feedback(23);
        }
        return;
    case 0x0A:
        if (!result(1))
            return;
        if (p[0] == 1) {
            qDebug() << "Redraw end.";
            sink.feedback(19);
        } else if (p[0] == 0xFF) {
            qDebug() << "Redraw error.";
            sink.feedback(20);
        }
        return;
    case 0x0B:
        if (!result(1))
            return;
        if (p[0] == 1) {
            qDebug() << "Filling has successed.";
            sink.feedback(17);
        } else if (p[0] == 0xFF) {
            qDebug() << "Fill error.";
            sink.feedback(18);
        }
        return;
    case 0x0C:
        if (!result(1))
            return;
        if (p[0] == 1)
            qDebug() << "stop pump end.";
        else if (p[0] == 0xFF)
            qDebug() << "stop pump error.";
        return;
    case 0x0D: {
        if (!result(2))
            return;
        // Byte 0 names the operation and byte 1 its result. Results other than 1 and 0xFF are
        // ignored, and just operations 5 and 6 send a code, on success only.
        const bool ok = p[1] == 1;
        const bool failed = p[1] == 0xFF;
        if (!ok && !failed)
            return;
        switch (p[0]) {
        case 1:
            qDebug() << (ok ? "reset water pump finished." : "reset water pump error.");
            break;
        case 2:
            qDebug() << (ok ? "reset glue pump finished." : "reset glue pump error.");
            break;
        case 3:
            qDebug() << (ok ? "adjust z finished." : "adjust z error.");
            break;
        case 4:
            qDebug() << (ok ? "show logo finished." : "show logo error.");
            break;
        case 5:
            if (ok)
                sink.feedback(25);
            qDebug() << (ok ? "release Z finished." : "release Z error.");
            break;
        case 6:
            if (ok)
                sink.feedback(33);
            qDebug() << (ok ? "Query new version finished." : "Query has new version error.");
            break;
        default:
            break;
        }
        return;
    }
    case 0x0E:
        if (!result(1))
            return;
        if (p[0] == 1) {
            sink.feedback(28);
        } else if (p[0] == 0xFF) {
            qDebug() << "Fill error.";
            sink.feedback(30);
        }
        return;
    case 0x0F:
        if (!result(1))
            return;
        if (p[0] == 1)
            sink.feedback(29);
        else if (p[0] == 0xFF)
            sink.feedback(30);
        return;
    case 0x10:
    case 0x11:
    case 0x12: {
        if (!result(1))
            return;
        const int code = command == 0x10 ? 26 : command == 0x11 ? 45 : 46;
        if (p[0] == 1)
            sink.feedback(code, 1);
        else if (p[0] == 0xFF)
            sink.feedback(code, 0);
        return;
    }
    case 0x14:
        // A user-class reply that goes out through the factory signal. Its value tells it apart
        // from the plain factory code 27, the acknowledgement of 0x1C in decodeFactory.
        if (result(4))
            sink.factory(27, le32(p));
        return;
    default:
        badData(0x13, command);
        return;
    }
}

// Sorts a command into one of three groups, tried in turn: acknowledgements, single values, and
// replies with a form of their own. A command belongs in one switch only, since the first match
// returns. Command 0x08, for example, passes the first switch, gets valueCode 10 and needs 4
// bytes.
void TevkReplyDecoder::decodeFactory(quint16 command, const unsigned char* p, int size, TevkReplySink& sink)
{
    // Acknowledged commands: the one-value code when byte 0 is 1.
    int ackCode = -1;
    switch (command) {
    case 0x01:
        ackCode = 0;
        break;
    case 0x02:
        ackCode = 1;
        break;
    case 0x03:
        ackCode = 2;
        break;
    case 0x04:
        ackCode = 3;
        break;
    case 0x05:
        ackCode = 4;
        break;
    case 0x07:
        ackCode = 7;
        break;
    case 0x09:
        ackCode = 8;
        break;
    case 0x0C:
        ackCode = 11;
        break;
    case 0x0D:
        ackCode = 12;
        break;
    case 0x0F:
        ackCode = 14;
        break;
    case 0x10:
        ackCode = 15;
        break;
    case 0x11:
        ackCode = 16;
        break;
    case 0x13:
        ackCode = 18;
        break;
    case 0x14:
        ackCode = 19;
        break;
    case 0x16:
        ackCode = 21;
        break;
    case 0x17:
        ackCode = 22;
        break;
    case 0x18:
        ackCode = 23;
        break;
    case 0x19:
        ackCode = 24;
        break;
    case 0x1C:
        ackCode = 27;
        break;
    case 0x1F:
        ackCode = 30;
        break; // the automatic level calibration: success only
    case 0x21:
        ackCode = 32;
        break;
    default:
        break;
    }
    if (ackCode >= 0) {
        // A first byte other than 1, failure included, sends nothing.
        if (has(size, 1, 0x15, command) && p[0] == 1)
            sink.factory(ackCode);
        return;
    }
    // Reading commands: one little-endian value.
    int valueCode = -1;
    switch (command) {
    case 0x06:
        valueCode = 9;
        break;
    case 0x08:
        valueCode = 10;
        break;
    case 0x12:
        valueCode = 17;
        break;
    case 0x15:
        valueCode = 20;
        break;
    case 0x1A:
        valueCode = 25;
        break;
    case 0x1B:
        valueCode = 26;
        break;
    case 0x1D:
        valueCode = 28;
        break;
    case 0x1E:
        valueCode = 29;
        break;
    case 0x20:
        valueCode = 31;
        break;
    default:
        break;
    }
    if (valueCode >= 0) {
        if (has(size, 4, 0x15, command))
            sink.factory(valueCode, le32(p));
        return;
    }
    switch (command) {
    case 0x0A:
        if (has(size, 63, 0x15, command))
            sink.factory(5, latin1Field(p, 63));
        return;
    case 0x0B:
        // Network name, password, address: reported, never logged.
        if (has(size, 192, 0x15, command))
            sink.factory(6, latin1Field(p, 64) + ";" + latin1Field(p + 64, 64) + ";" + latin1Field(p + 128, 64));
        return;
    case 0x0E:
        // The number is sent as text, so it arrives through the QString overload of the signal.
        if (has(size, 4, 0x15, command))
            sink.factory(13, QString::number(le32(p)));
        return;
    case 0x31:
        if (has(size, 1, 0x15, command) && p[0] == 1)
            sink.factory(34, 1);
        return;
    case 0x3B:
        // The value sits at byte 8; the 8 bytes before it are not passed on.
        if (has(size, 12, 0x15, command))
            sink.factory(33, le32(p + 8));
        return;
    default:
        badData(0x15, command);
        return;
    }
}
