// Frames as bytes: the checksum, the frame writer's block, the USB block parser and the TCP
// stream assembler with its check of the frames' sums, without any channel.
#include "TevkCCRC32.h"
#include "TevkFrameCodec.h"
#include "TevkPayload.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "WinUSBCommand.h"
#include "helper_printer.h"

#include <cstring>

using TevkFrameCodec::Assembler;

namespace {

// Builds the 16 header bytes: length (0-3, high byte first), sum (4-7, zero, meaning none), flags
// (8-11, ending in 01), class (12-13) and command (14-15). The length is written as given, even
// when it is not valid.
QByteArray header(qint32 length, quint16 cls = 0x12, quint16 cmd = 0x04)
{
    QByteArray h;
    for (int s = 24; s >= 0; s -= 8)
        h.append(char(quint32(length) >> s));
    h.append(QByteArray::fromHex("0000000000000001"));
    h.append(char(cls >> 8)).append(char(cls)).append(char(cmd >> 8)).append(char(cmd));
    return h;
}

// The length counts the header, so 20 gives four payload bytes. Below 16 the header is still
// complete and just its length field is wrong.
QByteArray frameBytes(qint32 length, char fill = 'x')
{
    return header(length) + QByteArray(qMax(0, length - 16), fill);
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row.
// The sizes used throughout follow from a 16-byte header and a limit of 4096 bytes, which leaves
// 4080 for the payload.
class TestFrames : public QObject
{
    Q_OBJECT
private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << quint32(0xCBF43926);
        // With no data the start value 0xFFFFFFFF meets a final XOR with the same value, which
        // leaves 0.
        QTest::newRow("empty") << QByteArray() << quint32(0);
        // Zero bytes count as well: the start value makes the table index 0xFF, so the sum differs
        // from that of no data.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << quint32(0xD202EF8D);
    }
    void crc()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint32, crc);
        TevkCCRC32 table;
        QCOMPARE(table.FullCRC(reinterpret_cast<const unsigned char*>(data.constData()), data.size()), crc);
        // Pins the table itself, since the next case uses it as its reference.
        QCOMPARE(table.tableEntry(1), quint32(0x77073096));
    }
    // The sum is taken by a faster routine than the byte table: both must agree on every length
    // a frame can have, including those that end off a word or a fold boundary.
    void crcAgreesWithTheByteTable()
    {
        TevkCCRC32 table;
        QByteArray data(4090, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
        // The top byte is taken because the low bits of such a generator repeat quickly.
        quint32 x = 12345;
        for (char& c : data) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        for (int length : {1, 3, 8, 15, 16, 17, 63, 64, 65, 255, 1000, 3994, 4090}) {
            quint32 bytewise = 0xFFFFFFFFu;
            // The plain method, one table step per byte, with the start value and the final XOR
            // written out here so that nothing of the fast routine is shared.
            for (int i = 0; i < length; ++i)
                bytewise = (bytewise >> 8) ^ table.tableEntry(int((bytewise ^ uchar(data[i])) & 0xFF));
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
            QVERIFY2(table.FullCRC(bytes, length) == (bytewise ^ 0xFFFFFFFFu), qPrintable(QString::number(length)));
        }
    }

    // The block the writer builds: golden bytes, then zeros to the end of the block.
    void encodeGolden()
    {
        const QByteArray golden = goldenFrame("status_query.hex");
        // A fixture that could not be read arrives as an empty array and stops the case here.
        QCOMPARE(golden.size(), 17);
        GeneralTransferFrame frame;
        frame.length = 17;
        frame.commandClass = 0x12;
        frame.command = 0x04;
        unsigned char payload = 0x01;
        frame.payload = &payload;
        unsigned char block[4096];
        // The block is filled with another value first; otherwise zeros that happened to be there
        // could pass for padding.
        std::memset(block, 0xAA, sizeof(block));
        // The result is the length of the frame, 17, and not that of the padded block.
        QCOMPARE(TevkFrameCodec::encode(frame, block), 17);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(block), 17), golden);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(block) + 17, 4096 - 17), QByteArray(4096 - 17, '\0'));
    }

    // Lengths from 16 to 4096 are valid, and the rows lie just outside. The last one claims 20 -
    // 16 = 4 payload bytes but has no pointer to take them from.
    void encodeRefusesSizes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("withPayload");
        QTest::newRow("4097") << 4097 << true;
        QTest::newRow("15") << 15 << true;
        QTest::newRow("negative") << -1 << true;
        QTest::newRow("payload missing") << 20 << false;
    }
    void encodeRefusesSizes()
    {
        QFETCH(int, length);
        QFETCH(bool, withPayload);
        // Larger than any length in the rows, so a refusal comes from the length and not from too
        // little data.
        QByteArray payload(8192, 'p');
        GeneralTransferFrame frame;
        frame.length = length;
        frame.payload = withPayload ? reinterpret_cast<unsigned char*>(payload.data()) : nullptr;
        unsigned char block[4096];
        std::memset(block, 0xAA, sizeof(block));
        QCOMPARE(TevkFrameCodec::encode(frame, block), -1);
        // The first byte is untouched, so a refused frame is turned down before writing to the
        // block begins.
        QCOMPARE(int(block[0]), 0xAA);
    }

    // A request over 4096 bytes is refused, sends nothing and leaves no block behind.
    void writerRefusesLongFrame()
    {
        // The count is compared with its own earlier value, so blocks still held from before do
        // not matter.
        const int before = TevkPayload::liveBlocks();
        WinUSBCommand command;
        // Has to be set before the call. Qt Test also fails the case when the message does not
        // come, so the warning is required and not just tolerated.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
        // 4081 payload bytes and 16 of header make 4097, one more than allowed.
        QCOMPARE(command.runUpdateCommand(UPDATE_FIRMWARE_CHUNK, QByteArray(4081, '\x5A')), -1);
        QCOMPARE(TevkPayload::liveBlocks(), before);
    }

    void usbBlock_data()
    {
        QTest::addColumn<qint32>("length");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("payloadBytes");
        QTest::newRow("15") << 15 << false << 0;
        QTest::newRow("16") << 16 << true << 0;
        // The payload is rounded up to whole words of four bytes: 17 - 16 = 1 becomes 4, and 4095
        // - 16 = 4079 becomes 4080.
        QTest::newRow("17 padded to a word") << 17 << true << 4;
        QTest::newRow("4095") << 4095 << true << 4080;
        QTest::newRow("4096") << 4096 << true << 4080;
        QTest::newRow("4097") << 4097 << false << 0;
        // The length is signed. Read as unsigned, this row and the next would be huge sizes; both
        // ways they must be refused.
        QTest::newRow("all ones") << qint32(-1) << false << 0;
        QTest::newRow("most negative") << qint32(0x80000000) << false << 0;
    }
    void usbBlock()
    {
        QFETCH(qint32, length);
        QFETCH(bool, accepted);
        QFETCH(int, payloadBytes);
        // Class and command differ from the defaults of header(), so a parser that returned fixed
        // values would be noticed.
        QByteArray block = header(length, 0x13, 0x0D);
        // The parser is given a whole 4096-byte block whatever the length says, as the padded
        // sizes above need bytes beyond the frame's end.
        block.append(QByteArray(4096 - block.size(), 'z'));
        GeneralTransferFrame frame;
        QCOMPARE(TevkFrameCodec::parseUsbBlock(reinterpret_cast<const unsigned char*>(block.constData()), &frame),
                 accepted);
        if (!accepted)
            return;
        QCOMPARE(frame.length, length);
        QCOMPARE(frame.commandClass, quint16(0x13));
        QCOMPARE(frame.command, quint16(0x0D));
        QCOMPARE(frame.payloadBuffer.size(), payloadBytes);
        // The 01 in byte 11 of the header is the last of the four flag bytes.
        QCOMPARE(frame.flags[3], quint8(1));
    }

    // Each row: the stream, then how much is consumed, the frames taken and the status.
    void assembler_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<int>("pending");
        const QByteArray a = frameBytes(17, 'a'), b = frameBytes(20, 'b');
        // A pending length of -1 means that the assembler is not in the middle of a frame.
        QTest::newRow("two frames in one segment") << a + b << a.size() + b.size() << QList<int>{17, 20} << false << -1;
        // The length field is taken as soon as its four bytes are there, and 17 is remembered. The
        // other two bytes are left with the caller until the rest of the frame has come.
        QTest::newRow("first six bytes") << a.left(6) << 4 << QList<int>{} << false << 17;
        // Less than a length field: nothing is taken and nothing is remembered.
        QTest::newRow("three bytes") << a.left(3) << 0 << QList<int>{} << false << -1;
        QTest::newRow("length 16") << frameBytes(16) << 16 << QList<int>{16} << false << -1;
        // Consumed are the 17 bytes of the first frame and the 4 length bytes of the second, 21 in
        // all; the last six stay with the caller.
        QTest::newRow("frame and a half") << a + b.left(10) << a.size() + 4 << QList<int>{17} << false << 20;
        QTest::newRow("length 15") << frameBytes(15) << 0 << QList<int>{} << true << -1;
        // The good frame ahead of the bad length is still delivered, and consumption stops in
        // front of the bad field.
        QTest::newRow("length 4097") << a + header(4097) << a.size() << QList<int>{17} << true << -1;
        QTest::newRow("negative length") << QByteArray::fromHex("ffffffff") << 0 << QList<int>{} << true << -1;
    }
    void assembler()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, consumed);
        QFETCH(QList<int>, lengths);
        QFETCH(bool, bad);
        QFETCH(int, pending);
        Assembler assembler;
        QList<GeneralTransferFrame> frames;
        // Starts at a value no row expects, so the rows with 0 also show that consume() sets it.
        qint64 taken = -1;
        const auto status = assembler.consume(reinterpret_cast<const unsigned char*>(stream.constData()), stream.size(),
                                              &taken, &frames);
        QCOMPARE(status == Assembler::Status::BadLength, bad);
        QCOMPARE(int(taken), consumed);
        QCOMPARE(frames.size(), lengths.size());
        for (int i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames[i].length, lengths[i]);
            QCOMPARE(frames[i].payloadBuffer.size(), lengths[i] - 16);
            // A frame of 16 bytes has no payload to look at. The single row with two frames has
            // the 'b' frame second.
            if (lengths[i] > 16)
                QCOMPARE(char(frames[i].payload[0]), i == 0 ? stream.at(16) : 'b');
        }
        // After a bad length the stream has lost its framing, so the pending length is not
        // compared.
        if (!bad)
            QCOMPARE(assembler.pendingLength(), pending);
    }

    // A frame that carries a sum is taken only when the sum holds; one that carries none (the
    // field zero, as the printers reply) is taken as it is. The frame after a dropped one is
    // still framed and taken.
    void assemblerChecksSums_data()
    {
        using Sim = TevkPrinterSimulator;
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("taken");
        const QByteArray golden = goldenFrame("status_query.hex"); // sum 49 A0 08 CF, by the writer
        QByteArray payloadChanged = golden;
        // Byte 16 is the whole payload of this 17-byte frame.
        payloadChanged[16] = 0x02;
        QByteArray sumChanged = golden;
        // Bytes 4 to 7 hold the sum; this turns its last byte from CF to CE.
        sumChanged[7] = char(0xCE);
        QByteArray classChanged = golden;
        // The low byte of the class: 0x12 becomes 0x13, which shows that the header is covered by
        // the sum.
        classChanged[13] = 0x13;
        // Bytes 6 and 7 count as zeros in the sum: only the field's own bytes are left out.
        QByteArray flagsChanged = golden;
        flagsChanged[11] = 0x00;
        QByteArray noSum = golden;
        // A sum of zero means that there is none to check, so the same frame passes.
        noSum.replace(4, 4, QByteArray(4, '\0'));
        QTest::newRow("golden frame") << golden << true;
        QTest::newRow("payload changed") << payloadChanged << false;
        QTest::newRow("sum changed") << sumChanged << false;
        QTest::newRow("class changed") << classChanged << false;
        QTest::newRow("flags changed") << flagsChanged << false;
        QTest::newRow("no sum") << noSum << true;
        // A frame without payload is checked as well, over its header alone.
        QTest::newRow("header only, summed") << Sim::buildFrame(0x11, 0x02, {}, Sim::Checksum::Genuine) << true;
        QTest::newRow("header only, wrong") << Sim::buildFrame(0x11, 0x02, {}, Sim::Checksum::Wrong) << false;
        // 4080 payload bytes make the full 4096, the longest frame that is accepted.
        QTest::newRow("longest, summed") << Sim::buildFrame(0x12, 0x06, QByteArray(4080, 'L'), Sim::Checksum::Genuine)
                                         << true;
        QTest::newRow("longest, wrong") << Sim::buildFrame(0x12, 0x06, QByteArray(4080, 'L'), Sim::Checksum::Wrong)
                                        << false;
    }
    void assemblerChecksSums()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, taken);
        // Carries no sum, so it is accepted in every row and shows whether the framing held.
        const QByteArray next = frameBytes(20, 'n');
        const QByteArray stream = frame + next;
        Assembler assembler;
        QList<GeneralTransferFrame> frames;
        qint64 consumed = 0;
        // A wrong sum is no framing error: the status stays Ok, the bytes are consumed and the
        // frame is merely counted as dropped.
        QCOMPARE(assembler.consume(reinterpret_cast<const unsigned char*>(stream.constData()), stream.size(), &consumed,
                                   &frames),
                 Assembler::Status::Ok);
        QCOMPARE(consumed, qint64(stream.size()));
        QCOMPARE(frames.size(), taken ? 2 : 1);
        QCOMPARE(assembler.droppedFrames(), taken ? 0 : 1);
        // Holds in both outcomes, since the follower is last whether one or two frames were taken.
        QCOMPARE(frames.last().payloadBuffer, QByteArray(4, 'n'));
        if (taken)
            QCOMPARE(frames.first().payloadBuffer, frame.mid(16));
    }

    // The rest of a frame whose length came in an earlier call completes it.
    void assemblerResumes()
    {
        const QByteArray a = frameBytes(30, 'q');
        Assembler assembler;
        QList<GeneralTransferFrame> frames;
        qint64 taken = 0;
        assembler.consume(reinterpret_cast<const unsigned char*>(a.constData()), 6, &taken, &frames);
        QCOMPARE(taken, qint64(4));
        // The next call has to begin at byte 4 and not at 6: the two bytes that were offered but
        // not taken must be offered again.
        const QByteArray rest = a.mid(4);
        assembler.consume(reinterpret_cast<const unsigned char*>(rest.constData()), rest.size(), &taken, &frames);
        // The count covers this call alone, 30 - 4 = 26 bytes.
        QCOMPARE(taken, qint64(rest.size()));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].length, 30);
        QCOMPARE(frames[0].payloadBuffer, QByteArray(14, 'q'));
    }

    // A received frame keeps its bytes while any copy lives, and only then.
    void receivedPayloadIsShared()
    {
        const QByteArray a = frameBytes(20, 'k');
        Assembler assembler;
        QList<GeneralTransferFrame> frames;
        qint64 taken = 0;
        assembler.consume(reinterpret_cast<const unsigned char*>(a.constData()), a.size(), &taken, &frames);
        // takeFirst() empties the list, so the copy must keep the bytes alive by itself, and its
        // raw payload pointer must still lead to them.
        GeneralTransferFrame copy = frames.takeFirst();
        QCOMPARE(copy.payloadLength(), 4);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(copy.payload), 4), QByteArray(4, 'k'));
    }
};

TEVK_TEST_MAIN(TestFrames)
#include "tst_frames.moc"
