// The reply decoder: frames in, feedback signals out, in order. One table of replies, the
// status report's fields and its version rule, the factory replies, short replies and the log.
#include "TevkFrameCodec.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "helper_feedback.h"

#include <cstring>

namespace {

// Global because a Qt message handler is a plain function and cannot carry an object. decode()
// empties it before each reply.
QStringList g_log;

// Prefixes the text with W for a warning, D for a debug message and O for any other type, so that
// logLines() can check the level together with the words.
void recordMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_log << QString("%1 %2").arg(type == QtWarningMsg ? "W" : type == QtDebugMsg ? "D" : "O").arg(text);
}

// Sends the payload through the simulator's encoder and the codec's decoder, as a real reply would
// go. fromWire() takes the total length separately, and the bytes from offset 8 on.
GeneralTransferFrame frame(quint16 cls, quint16 cmd, const QByteArray& payload)
{
    const QByteArray bytes = TevkPrinterSimulator::buildFrame(cls, cmd, payload);
    return TevkFrameCodec::fromWire(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()) + 8);
}

// Overwrites in place and keeps the size, provided that at + bytes.size() stays within b; beyond
// the end the array would grow and the report would no longer have its intended length.
void put(QByteArray& b, int at, const QByteArray& bytes)
{
    b.replace(at, bytes.size(), bytes);
}

// High byte first: 3600 is 0x0E10 and gives 00 00 0E 10.
QByteArray be(quint32 v)
{
    QByteArray out;
    for (int s = 24; s >= 0; s -= 8)
        out.append(char(v >> s));
    return out;
}

// Low byte first: le(14, 2) gives 0E 00. The width must not exceed 4, as shifting a 32-bit value
// by 32 is undefined.
QByteArray le(quint32 v, int width = 4)
{
    QByteArray out;
    for (int i = 0; i < width; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

// The status report of the reference printer: printing at 50 %, 3600 s, 240 layers, pump
// stopped, automatic pump on, firmware 3.14, job "job1", alias "Lab".
QByteArray statusReport(int size = 168)
{
    // Must be at least 103 bytes, since the alias text ends at 92 + 11. Bytes not set here stay
    // zero, and several of those still produce entries such as "55=0".
    QByteArray b(size, '\0');
    // Byte 0 is the state, and the progress here is in byte 3: 0x32 is 50. Some rows of
    // status_data() use bytes 1 and 2 instead.
    put(b, 0, QByteArray::fromHex("02000032"));
    put(b, 16, be(3600));
    put(b, 24, be(240));
    b[28] = 3;
    b[32] = 1;
    // Minor version first, then major, each two bytes with the low one first: 14 and 3 are
    // reported as "40=3,14".
    put(b, 52, le(14, 2));
    put(b, 54, le(3, 2));
    put(b, 56, "job1");
    // Only the part behind the prefix is reported, as "42:Lab".
    put(b, 92, "##name##Lab");
    return b;
}

// Complete and in order, as the tests compare whole lists. status_data() changes entries 0 and 1,
// state and progress, by index, so these two must stay in front.
QStringList referenceFeedback()
{
    return {"31", "progress=50", "55=0", "54=0", "34=3600", "35=0",    "36=240", "28",
            "21", "37=0,0",      "38=0", "39=0", "40=3,14", "41:job1", "42:Lab", "44=0"};
}

} // namespace

// Each table row is a payload that decode() wraps in a frame and hands to a receiver, with the
// feedback noted as short strings. An empty expected list therefore means that the reply must
// cause no feedback at all, not that the outcome is unchecked.
class TestReplyDecoder : public QObject
{
    Q_OBJECT
private:
    // A new receiver for each call, so no state passes from one reply to the next. The log is
    // attached before the frame goes in, and no event loop runs before the entries are returned,
    // so feedback has to come during receiveData() itself.
    QStringList decode(quint16 cls, quint16 cmd, const QByteArray& payload)
    {
        TevkPrinterReceiver receiver;
        FeedbackLog log(&receiver);
        g_log.clear();
        receiver.receiveData(frame(cls, cmd, payload));
        return log.entries;
    }

private slots:
    // From here on messages go to g_log instead of the test output.
    void initTestCase() { qInstallMessageHandler(recordMessage); }
    // A null handler restores Qt's default.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void replies_data()
    {
        QTest::addColumn<int>("cls");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("expected");
        const QByteArray task = "{\"id\":\"A7\"}";
        const QString taskHex = QString::fromLatin1(task.toHex());
        QTest::newRow("class 0x14: bad frame") << 0x14 << 0x01 << QByteArray(4, 'x') << QStringList{"43"};
        QTest::newRow("job accepted") << 0x12 << 0x05 << QByteArray::fromHex("01") << QStringList{"0"};
        QTest::newRow("job exists") << 0x12 << 0x05 << QByteArray::fromHex("02") << QStringList{"1"};
        QTest::newRow("job refused") << 0x12 << 0x05 << QByteArray::fromHex("ff") << QStringList{"3"};
        // A result byte other than the three above gives no feedback.
        QTest::newRow("job result 7") << 0x12 << 0x05 << QByteArray::fromHex("07") << QStringList{};
        QTest::newRow("pause ok: state comes later") << 0x12 << 0x06 << QByteArray::fromHex("01") << QStringList{};
        QTest::newRow("pause failed") << 0x12 << 0x06 << QByteArray::fromHex("ff") << QStringList{"11"};
        QTest::newRow("resume failed") << 0x12 << 0x07 << QByteArray::fromHex("ff") << QStringList{"13"};
        // Two signals in this order: the code for the result byte, then the bytes after it, shown
        // in hex.
        QTest::newRow("cancel ok with task")
            << 0x12 << 0x08 << QByteArray::fromHex("01") + task << QStringList{"14", "8@" + taskHex};
        // The second signal comes even without a task, then with empty data.
        QTest::newRow("cancel failed") << 0x12 << 0x08 << QByteArray::fromHex("ff") << QStringList{"15", "8@"};
        // An unknown result suppresses only the code; the task is still passed on.
        QTest::newRow("cancel result 3") << 0x12 << 0x08 << QByteArray::fromHex("03") + task
                                         << QStringList{"8@" + taskHex};
        QTest::newRow("start refused") << 0x12 << 0x09 << QByteArray::fromHex("02") + task
                                       << QStringList{"8", "9@" + taskHex};
        // Success has no code of its own here, unlike the refusal above.
        QTest::newRow("start ok") << 0x12 << 0x09 << QByteArray::fromHex("01") + task << QStringList{"9@" + taskHex};
        QTest::newRow("chunk ack") << 0x12 << 0x0A << QByteArray::fromHex("01") << QStringList{};
        QTest::newRow("0x12/0x0C") << 0x12 << 0x0C << QByteArray::fromHex("01") << QStringList{};
        QTest::newRow("slice type ok") << 0x12 << 0x0D << QByteArray::fromHex("01") << QStringList{"42=1"};
        QTest::newRow("slice type failed") << 0x12 << 0x0D << QByteArray::fromHex("ff") << QStringList{"42=0"};
        QTest::newRow("update identity") << 0x12 << 0x13 << QByteArray::fromHex("0a0b") << QStringList{"update0@0a0b"};
        QTest::newRow("update end") << 0x12 << 0x17 << QByteArray::fromHex("01") << QStringList{"update7@01"};
        QTest::newRow("general 0x0B unknown") << 0x12 << 0x0B << QByteArray::fromHex("01") << QStringList{};
        QTest::newRow("clean ok") << 0x13 << 0x07 << QByteArray::fromHex("01") << QStringList{"22"};
        QTest::newRow("fill failed") << 0x13 << 0x0B << QByteArray::fromHex("ff") << QStringList{"18"};
        // For this command the first byte selects the action and the second is its result: 05 01
        // succeeds for selector 5, 06 01 for selector 6.
        QTest::newRow("release z ok") << 0x13 << 0x0D << QByteArray::fromHex("0501") << QStringList{"25"};
        QTest::newRow("version query ok") << 0x13 << 0x0D << QByteArray::fromHex("0601") << QStringList{"33"};
        QTest::newRow("selector 7") << 0x13 << 0x0D << QByteArray::fromHex("0701") << QStringList{};
        QTest::newRow("auto pump on") << 0x13 << 0x0E << QByteArray::fromHex("01") << QStringList{"28"};
        QTest::newRow("auto pump off failed") << 0x13 << 0x0F << QByteArray::fromHex("ff") << QStringList{"30"};
        QTest::newRow("fine z stored") << 0x13 << 0x10 << QByteArray::fromHex("01") << QStringList{"26=1"};
        QTest::newRow("token refused") << 0x13 << 0x11 << QByteArray::fromHex("ff") << QStringList{"45=0"};
        QTest::newRow("monitoring switched: only 46")
            << 0x13 << 0x12 << QByteArray::fromHex("01") << QStringList{"46=1"};
        // A signed value, low byte first: -6400 is 0xFFFFE700 and travels as 00 E7 FF FF.
        QTest::newRow("fine z read") << 0x13 << 0x14 << le(quint32(-6400)) << QStringList{"factory27=-6400"};
        QTest::newRow("led clock reset: not decoded") << 0x13 << 0x18 << QByteArray::fromHex("01") << QStringList{};
        // Four bytes read as one signed number, so ff ff ff ff in the next row is -1.
        QTest::newRow("wifi join refused") << 0x11 << 0x03 << QByteArray::fromHex("00000000") << QStringList{"wifi2#0"};
        QTest::newRow("wifi join -1") << 0x11 << 0x03 << QByteArray::fromHex("ffffffff") << QStringList{"wifi2#-1"};
        QTest::newRow("wifi scan") << 0x11 << 0x02 << QByteArray::fromHex("aabb") << QStringList{"wifi1@aabb"};
        QTest::newRow("ethernet status") << 0x10 << 0x01 << QByteArray(104, 'e') << QStringList{"eth0@104"};
        QTest::newRow("ethernet 3") << 0x10 << 0x03 << QByteArray::fromHex("01") << QStringList{};
        // Three numbers, low byte first, of 1, 2 and 3; only the third is reported.
        QTest::newRow("level sensor 2") << 0x15 << 0x3B << QByteArray::fromHex("010000000200000003000000")
                                        << QStringList{"factory33=3"};
        QTest::newRow("auto level ok: one-value 30")
            << 0x15 << 0x1F << QByteArray::fromHex("01") << QStringList{"factory30"};
        // A failure is silent here: no code and no entry.
        QTest::newRow("auto level failed") << 0x15 << 0x1F << QByteArray::fromHex("00") << QStringList{};
        QTest::newRow("serial set failed") << 0x15 << 0x21 << QByteArray::fromHex("ff") << QStringList{};
        QTest::newRow("serial set") << 0x15 << 0x21 << QByteArray::fromHex("01") << QStringList{"factory32"};
        QTest::newRow("sensor 2 adjusted") << 0x15 << 0x31 << QByteArray::fromHex("01") << QStringList{"factory34=1"};
        QTest::newRow("bottle reading") << 0x15 << 0x06 << le(77) << QStringList{"factory9=77"};
        QTest::newRow("rfid") << 0x15 << 0x0E << le(quint32(-12)) << QStringList{"factory13:-12"};
        QTest::newRow("factory 0x23") << 0x15 << 0x23 << QByteArray::fromHex("01") << QStringList{};
        // Three texts of 64 bytes each, at 0, 64 and 128. The third stays empty, hence the closing
        // semicolon in "A;B;".
        QByteArray wlan(192, '\0');
        wlan[0] = 'A';
        wlan[64] = 'B';
        QTest::newRow("wlan") << 0x15 << 0x0B << wlan << QStringList{"factory6:A;B;"};
        // Without any zero byte each text has to end at its own 64 bytes and not run on into the
        // next.
        QByteArray fullWidth(192, 'n');
        QTest::newRow("wlan fields without zero")
            << 0x15 << 0x0B << fullWidth
            << QStringList{"factory6:" + QString(64, 'n') + ";" + QString(64, 'n') + ";" + QString(64, 'n')};
        // At most 63 characters are taken, even if all 64 bytes are filled.
        QTest::newRow("serial of 64 bytes")
            << 0x15 << 0x0A << QByteArray(64, 'S') << QStringList{"factory5:" + QString(63, 'S')};
        // Too short for what the command reads: nothing.
        QTest::newRow("short: cancel without result") << 0x12 << 0x08 << QByteArray() << QStringList{};
        QTest::newRow("short: wifi join of 3 bytes") << 0x11 << 0x03 << QByteArray(3, '\0') << QStringList{};
        QTest::newRow("short: wifi status") << 0x11 << 0x01 << QByteArray(271, 'w') << QStringList{};
        QTest::newRow("short: ethernet status") << 0x10 << 0x01 << QByteArray(103, 'e') << QStringList{};
        QTest::newRow("short: selector only") << 0x13 << 0x0D << QByteArray::fromHex("05") << QStringList{};
        QTest::newRow("short: fine z read") << 0x13 << 0x14 << QByteArray(3, '\1') << QStringList{};
        // One byte below the 192 of the three texts. The ethernet, fine z, sensor and status rows
        // are likewise one byte below the size that is decoded elsewhere in these tests.
        QTest::newRow("short: wlan") << 0x15 << 0x0B << QByteArray(191, 'a') << QStringList{};
        QTest::newRow("short: serial") << 0x15 << 0x0A << QByteArray(62, 'a') << QStringList{};
        QTest::newRow("short: sensor 2") << 0x15 << 0x3B << QByteArray(11, '\1') << QStringList{};
        QTest::newRow("short: status 167") << 0x12 << 0x04 << statusReport(167) << QStringList{};
    }
    void replies()
    {
        QFETCH(int, cls);
        QFETCH(int, cmd);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, expected);
        QCOMPARE(decode(quint16(cls), quint16(cmd), payload), expected);
        // A reply that is too short must leave exactly one log line. The tag's first word switches
        // this check on, so a new row of that kind has to start with "short".
        if (QByteArray(QTest::currentDataTag()).startsWith("short"))
            QCOMPARE(g_log.size(), 1);
    }

    // Which replies write what to the log.
    void logLines()
    {
        // Three warnings for one frame of an unknown class. As decode() clears g_log, each
        // comparison below sees only the latest reply.
        decode(0x14, 0x02, QByteArray(4, 'x'));
        QCOMPARE(g_log, (QStringList{"W USB Communication: Bad Data [ 0x14 ]", "W USB Communication: Bad Data [ 0x2 ]",
                                     "W USB frame lengh is: [0x14]"}));
        decode(0x12, 0x0C, QByteArray::fromHex("01"));
        QCOMPARE(g_log, QStringList{});
        decode(0x10, 0x03, QByteArray::fromHex("01"));
        QCOMPARE(g_log, QStringList{});
        // An unknown factory command logs class and command run together, 0x15 and 0x23 as 0x1523,
        // and only at debug level.
        decode(0x15, 0x23, QByteArray::fromHex("01"));
        QCOMPARE(g_log, QStringList{"D Communication: Bad Data [ 0x1523]"});
        // The Wi-Fi settings of the factory reply hold the password: never logged.
        QByteArray wlan(192, '\0');
        put(wlan, 64, "pa55word");
        decode(0x15, 0x0B, wlan);
        QVERIFY(!g_log.join('\n').contains("pa55word"));
        // The password lies in bytes 64 to 71, so it is still within these 100 bytes. This takes
        // the path for short replies, which does write a line.
        decode(0x15, 0x0B, wlan.left(100));
        QVERIFY(!g_log.join('\n').contains("pa55word"));
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("reference") << statusReport() << referenceFeedback();

        QByteArray b = statusReport();
        // Low byte first: 10 27 is 0x2710, which is 10000. Byte 3 is zero here.
        put(b, 0, QByteArray::fromHex("02102700"));
        QStringList e = referenceFeedback();
        e[1] = "progress=10000";
        QTest::newRow("progress from bytes 1 and 2") << b << e;

        b = statusReport();
        // State 4 gives code 10 in place of 31. Progress stays 50, now from 32 00 in bytes 1 and
        // 2.
        put(b, 0, QByteArray::fromHex("04320000"));
        e = referenceFeedback();
        e[0] = "10";
        QTest::newRow("paused") << b << e;

        b = statusReport();
        // Both codes depend on byte 32 being a known value, so both disappear together.
        b[32] = 2;
        e = referenceFeedback();
        e.removeAll("28");
        e.removeAll("21");
        QTest::newRow("pump byte 2: no pump codes") << b << e;

        b = statusReport();
        // An error state drops the state code and the progress, the first two entries, and nothing
        // after them.
        b[0] = char(0xFF);
        e = referenceFeedback();
        e.removeFirst();
        e.removeFirst();
        QTest::newRow("error state: the rest still decoded") << b << e;

        b = statusReport();
        // Thirty characters leave no zero byte in the field, and the name is then left out instead
        // of being cut. The next row, with 29 and a zero, is the longest that is reported.
        put(b, 56, QByteArray(30, 'j'));
        e = referenceFeedback();
        e.removeAll("41:job1");
        QTest::newRow("30-character job name: not reported") << b << e;

        b = statusReport();
        put(b, 56, QByteArray(29, 'j') + '\0');
        e = referenceFeedback();
        e.replaceInStrings("41:job1", "41:" + QString(29, 'j'));
        QTest::newRow("29-character job name") << b << e;

        b = statusReport();
        put(b, 92, "##NAME##Lab");
        e = referenceFeedback();
        e.removeAll("42:Lab");
        QTest::newRow("alias prefix in other case") << b << e;

        b = statusReport();
        // e is still the list without "42:Lab" from the row above. A row placed in between must
        // not change it.
        put(b, 92, QByteArray("##name##") + QByteArray(4, '\0'));
        QTest::newRow("prefix alone") << b << e;

        b = statusReport();
        // Only the version entry goes; the fields after it are decoded as before.
        put(b, 52, le(0, 2));
        e = referenceFeedback();
        e.removeAll("40=3,14");
        QTest::newRow("minor 0: no version") << b << e;

        // Minor 100 reads as 3.1: no extended block, although 264 bytes are there.
        b = statusReport(264);
        put(b, 52, le(100, 2));
        e = referenceFeedback();
        e.replaceInStrings("40=3,14", "40=3,100");
        QTest::newRow("minor 100 in 264 bytes") << b << e;

        // 3.17 or later but without the extended bytes: the base fields only.
        b = statusReport(168);
        put(b, 52, le(17, 2));
        e = referenceFeedback();
        e.replaceInStrings("40=3,14", "40=3,17");
        QTest::newRow("3.17 in 168 bytes") << b << e;
    }
    void status()
    {
        QFETCH(QByteArray, report);
        QFETCH(QStringList, expected);
        QCOMPARE(decode(0x12, 0x04, report), expected);
    }

    // Firmware 3.5 counts as 3.17 or later: the extended block in its order.
    void extendedBlock()
    {
        QByteArray b = statusReport(264);
        // The version is compared as a decimal number: 3.5 is above 3.17, although 5 is below 17,
        // and 3.14 is below it. Comparing the minor numbers alone would skip the block here and
        // read it for minor 100.
        put(b, 52, le(5, 2));
        put(b, 168, QByteArray(16, 's')); // no zero byte: all 16 characters
        // The zeros are part of the expected text: these fields are passed on as 16 characters and
        // not cut at the first zero.
        put(b, 184, QByteArray("ab") + QByteArray(14, '\0'));
        // The numbers at 200 and 204 have their low byte first, those from 248 on their high byte
        // first.
        put(b, 200, le(7));
        put(b, 204, le(1));
        put(b, 232, QByteArray("TORVU C") + QByteArray(9, '\0'));
        put(b, 248, be(11));
        put(b, 252, be(12));
        put(b, 260, be(13));
        QStringList e = referenceFeedback();
        e.replaceInStrings("40=3,14", "40=3,5");
        // Added after all the base entries. The order follows the offsets in the report, from 168
        // up to 260, and not the code numbers.
        e << "51:" + QString(16, 's') << "49:ab" + QString(14, QChar(0)) << "48=7"
          << "47=1"
          << "50:TORVU C" + QString(9, QChar(0)) << "56=11"
          << "52=12"
          << "53=13";
        QCOMPARE(decode(0x12, 0x04, b), e);
    }

    // A frame whose length field promises more than its buffer holds is read only as far as
    // the buffer goes; a record without a payload reads nothing.
    void readableBytes()
    {
        GeneralTransferFrame f = frame(0x15, 0x06, le(5));
        // Promises 4096 bytes in all while the buffer holds four, which are enough for this
        // command.
        f.length = 4096;
        TevkPrinterReceiver receiver;
        FeedbackLog log(&receiver);
        receiver.receiveData(f);
        QCOMPARE(log.entries, QStringList{"factory9=5"});
        f = frame(0x12, 0x04, statusReport());
        // The length still stands for a full report of 168 bytes, but 100 cannot be decoded, so no
        // partial status may come out.
        f.payloadBuffer.truncate(100);
        receiver.receiveData(f);
        GeneralTransferFrame empty;
        empty.commandClass = 0x12;
        empty.command = 0x05;
        // Promises 40 - 16 = 24 payload bytes with an empty buffer.
        empty.length = 40;
        receiver.receiveData(empty);
        // The log has run through all three frames, so the single entry shows that the last two
        // added nothing.
        QCOMPARE(log.entries, QStringList{"factory9=5"});
    }
};

TEVK_TEST_MAIN(TestReplyDecoder)
#include "tst_reply_decoder.moc"
