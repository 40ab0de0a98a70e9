// Every request of the command worker as the simulated printer receives it over TCP, the
// channel choice (USB over TCP, nothing without a channel) and the golden frames.
#include "TevkPayload.h"
#include "TevkPrinterWorker.h"
#include "TevkTestEnv.h"
#include "TevkWifiDevice.h"
#include "USBDevice.h"
#include "WinUSBCommand.h"
#include "helper_printer.h"

#include <functional>

namespace {

using Op = std::function<void(TevkPrinterWorker*)>;

// Gives a payload whose size is the point and whose content is one repeated letter, so a frame
// that arrives with other bytes is noticed. A size of 0 gives an empty array, which the worker
// sees as no record.
QByteArray record(int size, char fill)
{
    return QByteArray(size, fill);
}

// One request and the frame it must become. The test runs op on the worker, then compares class,
// command and payload with the frame the simulated printer logged.
struct Case
{
    const char* name;
    Op op;
    quint16 cls;
    quint16 cmd;
    QByteArray payload;
};

// Builds the whole table again at each call. sends_data() and sends() are tied together by the row
// index alone, so the order must not depend on anything that changes between two calls.
QList<Case> sendingCases()
{
    const QByteArray one = QByteArray::fromHex("01");
    // A payload of one zero byte is not an empty payload: its frame has 17 bytes, not 16. The size
    // has to be given, since a plain string literal would end at the zero.
    const QByteArray zero = QByteArray(1, '\0');
    using W = TevkPrinterWorker;
    // Two text fields of 64 bytes each, at offsets 0 and 64. Both replace() calls put in as many
    // bytes as they take out (6 and 4), so the array keeps its 128 bytes and the rest stays zero.
    QByteArray tokens(128, '\0');
    tokens.replace(0, 6, "secret");
    tokens.replace(64, 4, "name");
    // Several rows use arguments that show how the value is packed. One-byte requests keep the low
    // byte: 257 is 0x101 and gives 01, 300 is 0x12c and gives 2c. Four-byte ones go out with the
    // lowest byte first, so 1 gives 01000000 and -2 gives feffffff. The printer name gets a
    // closing zero byte, the serial number does not. For monitoring the argument changes the
    // payload (01 or 02), for the auto pump it changes the command (0x0E or 0x0F).
    return {
        {"general 7 status", [](W* w) { w->execGeneralCommand(7); }, 0x12, 0x04, one},
        {"general 2 pause", [](W* w) { w->execGeneralCommand(2); }, 0x12, 0x06, QByteArray::fromHex("02")},
        {"general 3 resume low byte", [](W* w) { w->execGeneralCommand(3, 257); }, 0x12, 0x07, one},
        {"general 4 cancel", [](W* w) { w->execGeneralCommand(4); }, 0x12, 0x08, one},
        {"general 5 slice type", [](W* w) { w->execGeneralCommand(5, 0x103); }, 0x12, 0x0D, QByteArray::fromHex("03")},
        {"general 6 empty name", [](W* w) { w->execGeneralCommand(6, QString()); }, 0x12, 0x0E, zero},
        {"general 6 name", [](W* w) { w->execGeneralCommand(6, QString::fromUtf8("Lab\xc3\xa9")); }, 0x12, 0x0E,
         QByteArray("Lab\xc3\xa9", 5) + '\0'},
        {"general 8 red led", [](W* w) { w->execGeneralCommand(8); }, 0x12, 0x0F, one},
        {"user 0 fill", [](W* w) { w->execUserCommand(0); }, 0x13, 0x0B, one},
        {"user 1 draw back", [](W* w) { w->execUserCommand(1); }, 0x13, 0x0A, one},
        {"user 2 stop pump", [](W* w) { w->execUserCommand(2); }, 0x13, 0x0C, one},
        {"user 3 clean low byte", [](W* w) { w->execUserCommand(3, 300); }, 0x13, 0x07, QByteArray::fromHex("2c")},
        {"user 4 mix", [](W* w) { w->execUserCommand(4, 5); }, 0x13, 0x1E, QByteArray::fromHex("05")},
        {"user 5 reset z", [](W* w) { w->execUserCommand(5); }, 0x13, 0x0D, QByteArray::fromHex("03")},
        {"user 12 logo", [](W* w) { w->execUserCommand(12); }, 0x13, 0x0D, QByteArray::fromHex("04")},
        {"user 6 release z", [](W* w) { w->execUserCommand(6); }, 0x13, 0x0D, QByteArray::fromHex("05")},
        {"user 13 query version", [](W* w) { w->execUserCommand(13); }, 0x13, 0x0D, QByteArray::fromHex("06")},
        {"user 14 upgrade", [](W* w) { w->execUserCommand(14); }, 0x13, 0x0D, QByteArray::fromHex("07")},
        {"user 7 get fine z", [](W* w) { w->execUserCommand(7); }, 0x13, 0x14, one},
        {"user 8 fine z 1", [](W* w) { w->execUserCommand(8, 1); }, 0x13, 0x10, QByteArray::fromHex("01000000")},
        {"user 9 tokens", [](W* w) { w->execUserCommand(9, "secret", "name"); }, 0x13, 0x11, tokens},
        {"user 10 monitoring on", [](W* w) { w->execUserCommand(10, 5); }, 0x13, 0x12, one},
        {"user 10 monitoring off", [](W* w) { w->execUserCommand(10, 0); }, 0x13, 0x12, QByteArray::fromHex("02")},
        {"user 11 auto pump on", [](W* w) { w->execUserCommand(11, 1); }, 0x13, 0x0E, one},
        {"user 11 auto pump off", [](W* w) { w->execUserCommand(11, 0); }, 0x13, 0x0F, one},
        {"user 15 led clock", [](W* w) { w->execUserCommand(15); }, 0x13, 0x18, one},
        {"user 16 lcd clock", [](W* w) { w->execUserCommand(16); }, 0x13, 0x1C, one},
        {"user 17 resin pump clock", [](W* w) { w->execUserCommand(17); }, 0x13, 0x19, one},
        {"user 18 water pump clock", [](W* w) { w->execUserCommand(18); }, 0x13, 0x1A, one},
        {"user 19 air pump clock", [](W* w) { w->execUserCommand(19); }, 0x13, 0x1B, one},
        {"user 20 lock tray", [](W* w) { w->execUserCommand(20); }, 0x13, 0x1F, one},
        {"user 21 unlock tray", [](W* w) { w->execUserCommand(21); }, 0x13, 0x20, one},
        {"factory 0 pump forward", [](W* w) { w->execFactoryCommand(0); }, 0x15, 0x01, one},
        {"factory 6 bottle", [](W* w) { w->execFactoryCommand(6, 2); }, 0x15, 0x07, QByteArray::fromHex("02000000")},
        {"factory 9 level sensor 2", [](W* w) { w->execFactoryCommand(9); }, 0x15, 0x3B, one},
        {"factory 10 adjust sensor 2", [](W* w) { w->execFactoryCommand(10); }, 0x15, 0x31, one},
        {"factory 14 calibration", [](W* w) { w->execFactoryCommand(14, -2); }, 0x15, 0x0D,
         QByteArray::fromHex("feffffff")},
        {"factory 31 camera", [](W* w) { w->execFactoryCommand(31); }, 0x15, 0x1E, one},
        {"factory 32 auto level a then b", [](W* w) { w->execFactoryCommand(32, 1, -2); }, 0x15, 0x1F,
         QByteArray::fromHex("01000000feffffff")},
        {"factory 33 w8 temperature", [](W* w) { w->execFactoryCommand(33); }, 0x15, 0x20, one},
        {"factory 34 serial", [](W* w) { w->execFactoryCommand(34, QString::fromUtf8("S\xc3\xa9")); }, 0x15, 0x21,
         QByteArray("S\xc3\xa9")},
        {"wifi status", [](W* w) { w->execWIFICommand(WIFI_STATUS, QByteArray()); }, 0x11, 0x01, zero},
        {"wifi scan", [](W* w) { w->execWIFICommand(WIFI_SCAN, QByteArray()); }, 0x11, 0x02, zero},
        {"wifi join", [](W* w) { w->execWIFICommand(WIFI_CONNECT, record(272, 'w')); }, 0x11, 0x03,
         QByteArray(272, 'w')},
        {"ethernet status", [](W* w) { w->execEthnetCommand(ETHNET_STATUS, QByteArray()); }, 0x10, 0x01, zero},
        {"ethernet set", [](W* w) { w->execEthnetCommand(ETHNET_SET, record(104, 'e')); }, 0x10, 0x02,
         QByteArray(104, 'e')},
        {"update identity", [](W* w) { w->execUpdateCommand(UPDATE_QUERY_IDENTITY, QByteArray()); }, 0x12, 0x13, zero},
        {"update header", [](W* w) { w->execUpdateCommand(UPDATE_FIRMWARE_HEADER, record(40, 'h')); }, 0x12, 0x10,
         QByteArray(40, 'h')},
        {"update apply", [](W* w) { w->execUpdateCommand(UPDATE_APPLY_FIRMWARE, QByteArray()); }, 0x12, 0x12, zero},
        {"update end", [](W* w) { w->execUpdateCommand(UPDATE_TRANSFER_END, QByteArray()); }, 0x12, 0x17, zero},
    };
}

// Requests the worker must drop: a missing or surplus argument, an unknown number, a record of the
// wrong size, or a kind cast from a number that the switch must not take for a known one.
QList<QPair<const char*, Op>> silentCases()
{
    using W = TevkPrinterWorker;
    // The record sizes sit right beside the accepted ones in sendingCases(): 271 and 273 against
    // 272, 105 against 104. A chunk of 4081 bytes plus the 16 header bytes would make 4097, one
    // more than a 4096-byte USB block holds.
    return {
        {"general 5 without its argument", [](W* w) { w->execGeneralCommand(5); }},
        {"general 7 with an argument", [](W* w) { w->execGeneralCommand(7, 1); }},
        {"general 10 unknown", [](W* w) { w->execGeneralCommand(10); }},
        {"user 8 without its argument", [](W* w) { w->execUserCommand(8); }},
        {"user 22 unknown", [](W* w) { w->execUserCommand(22); }},
        {"user -1", [](W* w) { w->execUserCommand(-1); }},
        {"factory 6 without its argument", [](W* w) { w->execFactoryCommand(6); }},
        {"factory 32 with one argument", [](W* w) { w->execFactoryCommand(32, 1); }},
        {"factory 35 unknown", [](W* w) { w->execFactoryCommand(35); }},
        {"wifi join without a record", [](W* w) { w->execWIFICommand(WIFI_CONNECT, QByteArray()); }},
        {"wifi join with a short record", [](W* w) { w->execWIFICommand(WIFI_CONNECT, record(271, 'w')); }},
        {"wifi setting with a long record", [](W* w) { w->execWIFICommand(WIFI_SETTING, record(273, 'w')); }},
        {"ethernet set with a long record", [](W* w) { w->execEthnetCommand(ETHNET_SET, record(105, 'e')); }},
        {"wifi kind 9", [](W* w) { w->execWIFICommand(WIFI_COMMAND(9), record(272, 'w')); }},
        {"ethernet kind 2", [](W* w) { w->execEthnetCommand(ETHNET_COMMAND(2), record(104, 'e')); }},
        {"update kind 5", [](W* w) { w->execUpdateCommand(UPDATE_COMMAND(5), record(8, 'u')); }},
        {"update chunk too long", [](W* w) { w->execUpdateCommand(UPDATE_FIRMWARE_CHUNK, record(4081, 'u')); }},
    };
}

} // namespace

// Each test runs requests on the worker through rig->onWorker(), which returns when they are done,
// and then reads what the simulated printer logged. Frames sent over TCP may still be under way at
// that moment, so the tests call waitForFrames() before they look at them.
class TestCommandSet : public QObject
{
    Q_OBJECT
private:
    // Holds the worker, the command writer and the simulated printers of the current test row.
    // init() makes it and cleanup() drops it, so no frame or binding passes from one row to the
    // next.
    std::unique_ptr<PrinterRig> rig;

private slots:
    // Runs before each data row, not just once per test function. If binding fails here, Qt Test
    // does not run the test body, so the tests can take a bound TCP channel for granted.
    void init()
    {
        rig = std::make_unique<PrinterRig>();
        QVERIFY(rig->bindTcp());
    }
    void cleanup() { rig.reset(); }

    void sends_data()
    {
        // The row carries the index instead of the Case, which holds a std::function and is not
        // registered as a meta type in this file.
        QTest::addColumn<int>("index");
        const QList<Case> cases = sendingCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void sends()
    {
        QFETCH(int, index);
        const Case c = sendingCases().at(index);
        // Taken before the request, so that the comparison at the end counts just the blocks this
        // request made, whatever the rig itself holds.
        const int live = TevkPayload::liveBlocks();
        rig->onWorker([&] { c.op(rig->worker); });
        QVERIFY(waitForFrames(rig->tcpEngine, 1));
        const TevkPrinterSimulator::Frame f = rig->tcpEngine.frames().first();
        // The header takes 16 bytes: the two-number auto level request has 8 payload bytes and so
        // a frame of 24, the token request one of 144.
        QCOMPARE(f.bytes.size(), 16 + c.payload.size());
        QCOMPARE(f.bytes.mid(8, 4), QByteArray::fromHex("00000001"));
        QCOMPARE(f.commandClass(), c.cls);
        QCOMPARE(f.command(), c.cmd);
        // Compared in hex, so that a failure message also shows bytes that cannot be printed.
        QCOMPARE(f.payload().toHex(), c.payload.toHex());
        // The payload block must have been given back once the frame is out. A higher count means
        // the send path kept one.
        QCOMPARE(TevkPayload::liveBlocks(), live);
    }

    // Requests that send nothing leave no block behind; the next request still goes.
    void sendsNothing_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = silentCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].first) << i;
    }
    void sendsNothing()
    {
        QFETCH(int, index);
        const Op op = silentCases().at(index).second;
        const int live = TevkPayload::liveBlocks();
        // The request under test and a known good one run in the same job. TCP keeps their order,
        // so if the first had sent a frame it would stand ahead of the second. This proves silence
        // without waiting for a time to pass.
        rig->onWorker([&] {
            op(rig->worker);
            rig->worker->execGeneralCommand(8);
        });
        QVERIFY(waitForFrames(rig->tcpEngine, 1));
        // 0x0F is the command of general request 8, the marker sent last. Any other command here
        // came from the request that should have stayed silent.
        QCOMPARE(rig->tcpEngine.frames().first().command(), quint16(0x0F));
        QCOMPARE(TevkPayload::liveBlocks(), live);
    }

    void goldenFrames_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("file");
        QTest::newRow("status query") << 0 << "status_query.hex";
        QTest::newRow("fine adjustment -1") << 1 << "fine_adjustment_minus_one.hex";
    }
    // Compares every byte of the frame with a stored one, including the header bytes that sends()
    // does not look at.
    void goldenFrames()
    {
        QFETCH(int, which);
        QFETCH(QString, file);
        rig->onWorker([&] {
            // Any value but 0 selects the fine adjustment, so a third golden frame needs a branch
            // of its own here as well as a row.
            if (which == 0)
                rig->worker->execGeneralCommand(7);
            else
                rig->worker->execUserCommand(8, -1);
        });
        QVERIFY(waitForFrames(rig->tcpEngine, 1));
        QCOMPARE(rig->tcpEngine.frames().first().bytes.toHex(' '), goldenFrame(file).toHex(' '));
    }

    // Over USB a frame is one 4096-byte block with zeros after the frame; with both channels
    // bound frames go over USB, and over TCP again once USB is unbound.
    void channelChoice()
    {
        // init() has already bound TCP, so from here both channels are bound and the worker has to
        // choose.
        rig->bindUsb();
        rig->onWorker([&] { rig->worker->execGeneralCommand(7); });
        // Read without waiting, unlike the TCP checks: the USB write is expected to have reached
        // the simulated printer by the time onWorker() returns.
        QCOMPARE(rig->usbEngine.frameCount(), 1);
        const TevkPrinterSimulator::Frame f = rig->usbEngine.frames().first();
        QCOMPARE(f.block.size(), 4096);
        // 17 bytes are the 16 of the header and the one payload byte of the status query. The same
        // golden file serves both channels, because USB adds nothing but the padding.
        QCOMPARE(f.block.left(17).toHex(' '), goldenFrame("status_query.hex").toHex(' '));
        QCOMPARE(f.block.mid(17), QByteArray(4096 - 17, '\0'));
        QVERIFY(waitForFrames(rig->tcpEngine, 0));

        rig->unbindUsb();
        rig->onWorker([&] { rig->worker->execGeneralCommand(7); });
        QVERIFY(waitForFrames(rig->tcpEngine, 1));
        // Still the one frame from before, so the second query did not go to the unbound USB
        // printer.
        QCOMPARE(rig->usbEngine.frameCount(), 1);
    }

    // A typed request that reaches no printer is reported with its kind, so that the dialog waiting
    // for the printer's answer can stop waiting; one that goes out is not.
    void notSentReported_data()
    {
        QTest::addColumn<QString>("kind"); // "wifi" or "ethernet"
        QTest::addColumn<int>("type");     // WIFI_COMMAND or ETHNET_COMMAND
        QTest::addColumn<int>("size");     // of the record
        QTest::addColumn<bool>("bound");   // a channel is bound
        QTest::addColumn<QStringList>("reported");
        // The expected text is the kind and the number of the request type, as the two lambdas of
        // the test write it.
        QTest::newRow("wifi join, 271 bytes") << "wifi" << int(WIFI_CONNECT) << 271 << true << QStringList{"wifi:2"};
        QTest::newRow("wifi join, 273 bytes") << "wifi" << int(WIFI_CONNECT) << 273 << true << QStringList{"wifi:2"};
        QTest::newRow("wifi join, no record") << "wifi" << int(WIFI_CONNECT) << 0 << true << QStringList{"wifi:2"};
        QTest::newRow("wifi setting, 100 bytes") << "wifi" << int(WIFI_SETTING) << 100 << true << QStringList{"wifi:3"};
        QTest::newRow("ethernet set, 103 bytes")
            << "ethernet" << int(ETHNET_SET) << 103 << true << QStringList{"ethernet:1"};
        QTest::newRow("ethernet set, 105 bytes")
            << "ethernet" << int(ETHNET_SET) << 105 << true << QStringList{"ethernet:1"};
        // The record has the right size in this row and the next, so the missing channel is the
        // one reason left for the report.
        QTest::newRow("wifi join, nothing bound")
            << "wifi" << int(WIFI_CONNECT) << 272 << false << QStringList{"wifi:2"};
        QTest::newRow("ethernet set, nothing bound")
            << "ethernet" << int(ETHNET_SET) << 104 << false << QStringList{"ethernet:1"};
        // The right sizes with a channel bound: the frame goes out and the list stays empty.
        QTest::newRow("wifi join, 272 bytes") << "wifi" << int(WIFI_CONNECT) << 272 << true << QStringList{};
        QTest::newRow("ethernet set, 104 bytes") << "ethernet" << int(ETHNET_SET) << 104 << true << QStringList{};
        QTest::newRow("wifi status") << "wifi" << int(WIFI_STATUS) << 0 << true << QStringList{};
    }
    void notSentReported()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(bool, bound);
        QFETCH(QStringList, reported);
        if (!bound)
            rig->unbindTcp();
        // Declared before the receiver on purpose. Locals are destroyed in reverse order, so the
        // receiver and its connections go first and no lambda can write to a list that is gone.
        QStringList seen;
        QObject receiver;
        // Emitted on the worker thread; onWorker() waits for it to finish before anything is read.
        connect(
            rig->worker, &TevkPrinterWorker::wifiCommandNotSent, &receiver,
            [&seen](WIFI_COMMAND t) { seen << QStringLiteral("wifi:%1").arg(int(t)); }, Qt::DirectConnection);
        // Both signals are watched in every row, so a WiFi request reported as an Ethernet one
        // would show up too.
        connect(
            rig->worker, &TevkPrinterWorker::ethnetCommandNotSent, &receiver,
            [&seen](ETHNET_COMMAND t) { seen << QStringLiteral("ethernet:%1").arg(int(t)); }, Qt::DirectConnection);
        rig->onWorker([&] {
            if (kind == "wifi")
                rig->worker->execWIFICommand(WIFI_COMMAND(type), record(size, 'w'));
            else
                rig->worker->execEthnetCommand(ETHNET_COMMAND(type), record(size, 'e'));
        });
        // Comparing the whole list also catches a report that is emitted twice.
        QCOMPARE(seen, reported);
        // One frame is due when a channel is bound and no report is expected; in the other rows
        // nothing may arrive.
        QVERIFY(waitForFrames(rig->tcpEngine, bound && reported.isEmpty() ? 1 : 0));
    }

    // Without a bound channel the worker drops requests (and their records); the writer
    // itself reports -1, not success.
    void nothingBound()
    {
        rig->unbindTcp();
        const int live = TevkPayload::liveBlocks();
        // Starts at 0, the value for success, so the -1 below can come from nowhere but the call.
        int result = 0;
        rig->onWorker([&] {
            rig->worker->execGeneralCommand(7);
            rig->worker->execWIFICommand(WIFI_CONNECT, record(272, 'w'));
            rig->worker->execUpdateCommand(UPDATE_FIRMWARE_HEADER, record(40, 'h'));
            // Calls the writer directly, past the worker, because the worker's own calls give the
            // test no result to check.
            result = rig->command->queryDeviceStatus();
        });
        QCOMPARE(result, -1);
        QVERIFY(waitForFrames(rig->tcpEngine, 0));
        QCOMPARE(TevkPayload::liveBlocks(), live);
    }

    // Each token field holds at most 63 bytes and its zero byte, cut between characters.
    void tokensCutAtCharacter()
    {
        // A cut after 63 bytes would split the two-byte last character. It has to go as a whole,
        // which leaves 62 letters and two zero bytes in the field.
        const QString first = QString(62, 'a') + QString::fromUtf8("\xc3\xa9"); // 64 bytes
        // Plain letters have no such border, so 63 of the 70 remain and one zero byte closes the
        // field.
        const QString second = QString(70, 'b');
        rig->onWorker([&] { rig->worker->execUserCommand(9, first, second); });
        QVERIFY(waitForFrames(rig->tcpEngine, 1));
        const QByteArray payload = rig->tcpEngine.frames().first().payload();
        QCOMPARE(payload.size(), 128);
        QCOMPARE(payload.left(64), QByteArray(62, 'a') + QByteArray(2, '\0'));
        QCOMPARE(payload.mid(64), QByteArray(63, 'b') + QByteArray(1, '\0'));
    }

    // A write that fails or that the printer takes only in part is a failed send.
    void usbWriteFailures_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("limit");
        QTest::newRow("error") << true << -1;
        // The printer takes 512 bytes of a 4096-byte block. The write itself reports no error
        // here, so the writer must compare the count.
        QTest::newRow("short write") << false << 512;
    }
    void usbWriteFailures()
    {
        QFETCH(bool, fails);
        QFETCH(int, limit);
        rig->usbPrinter->setWriteFails(fails);
        rig->usbPrinter->setWriteLimit(limit);
        rig->bindUsb();
        int result = 0;
        // Has to stand before the call that logs. It also makes the message part of the test: Qt
        // Test fails the row if the text does not appear.
        QTest::ignoreMessage(QtCriticalMsg, "Write pipe is error");
        rig->onWorker([&] { result = rig->command->queryDeviceStatus(); });
        QCOMPARE(result, -1);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it, or the
// test does not link.
TEVK_TEST_MAIN(TestCommandSet)
#include "tst_net_command_set.moc"
