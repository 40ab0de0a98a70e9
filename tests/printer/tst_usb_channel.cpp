// The USB channel against the fake backend: joining blocks from partial reads, the length
// rules, the serial number, the read thread's end and restart, and deleting a reading device.
#include "TevkFakeUsbBackend.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "USBDevice.h"
#include "helper_printer.h"

#include <QElapsedTimer>

namespace {

// A block of command 0x12/0x04 with 64 payload bytes in which the length field alone is replaced,
// so a test that sees it dropped or cut can put that down to the length.
QByteArray blockWithLength(qint32 length)
{
    return withLengthField(TevkPrinterSimulator::buildBlock(0x12, 0x04, QByteArray(64, 'p')), length);
}

} // namespace

class TestUsbChannel : public QObject
{
    Q_OBJECT
private:
    // Shared by the printers of all tests: make() hands its address to each new one.
    TevkPrinterSimulator engine;
    TevkFakeUsbBackend backend;
    std::unique_ptr<TevkFakeUsbPrinter> printer;
    // Owned by the test. Whoever deletes it early must set it to null, because cleanup() deletes
    // it again.
    USBDevice* device = nullptr;
    QList<GeneralTransferFrame> frames;

    // Runs through init() before each test function and each data row, so every one starts with a
    // new printer, a new channel and no frames.
    void make()
    {
        printer = std::make_unique<TevkFakeUsbPrinter>(&engine);
        UsbDeviceDescriptor d;
        d.iProduct = TevkFakeUsbBackend::kProductIndex;
        d.iSerialNumber = TevkFakeUsbBackend::kSerialIndex;
        device = new USBDevice(&backend, printer.get(), d);
        frames.clear();
        // With this as context, a signal emitted on the read thread is queued to the test's
        // thread. The list is then touched by one thread only, and it fills while QTRY_ macros or
        // qWait run the event loop.
        connect(device, &USBDevice::receivedData, this, [this](GeneralTransferFrame f) { frames.append(f); });
    }

private slots:
    void init() { make(); }
    void cleanup()
    {
        // The channel goes before the printer because it was built on the pointer to it.
        delete device;
        device = nullptr;
        printer.reset();
    }

    void eightPartialReadsMakeOneFrame()
    {
        // A block is 4096 bytes, so chunks of 512 need 8 reads. More may be counted, as the thread
        // can already be in its next read.
        printer->setReadChunk(512);
        printer->inject(TevkPrinterSimulator::buildBlock(0x13, 0x0D, QByteArray::fromHex("0501")));
        device->startReading();
        QTRY_COMPARE(frames.size(), 1);
        QVERIFY(printer->readCalls() >= 8);
        // 16 header bytes and 2 payload bytes.
        QCOMPARE(frames[0].length, 18);
        QCOMPARE(frames[0].commandClass, quint16(0x13));
        // Only the first two bytes are compared because the buffer can be longer than the payload,
        // as the row "17" of lengths_data shows.
        QCOMPARE(frames[0].payloadBuffer.left(2), QByteArray::fromHex("0501"));
    }

    // A frame sent without padding is joined with the following bytes into one block.
    void unpaddedFrameWaitsForTheBlock()
    {
        device->startReading();
        // 16 header bytes and 84 payload bytes make 100, so 3996 filler bytes are needed to reach
        // 4096. The reported length stays 100: the filler is not counted.
        const QByteArray frame = TevkPrinterSimulator::buildFrame(0x12, 0x04, QByteArray(84, 'a'));
        printer->inject(frame);
        QTest::qWait(150);
        QCOMPARE(frames.size(), 0);
        printer->inject(QByteArray(4096 - frame.size(), 'b'));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0].length, 100);
    }

    // The accepted range is 16, a bare header, to 4096, a whole block. Length 17 leaves 1 payload
    // byte, which is delivered as 4, and 4096 leaves 4080.
    void lengths_data()
    {
        QTest::addColumn<qint32>("length");
        QTest::addColumn<int>("payload"); // -1: dropped
        QTest::newRow("15") << 15 << -1;
        QTest::newRow("16") << 16 << 0;
        QTest::newRow("17") << 17 << 4;
        QTest::newRow("4096") << 4096 << 4080;
        QTest::newRow("4097") << 4097 << -1;
        QTest::newRow("all ones") << qint32(-1) << -1;
    }
    void lengths()
    {
        QFETCH(qint32, length);
        QFETCH(int, payload);
        device->startReading();
        printer->inject(blockWithLength(length));
        // A good block behind it shows that reading goes on after a dropped one.
        printer->inject(TevkPrinterSimulator::buildBlock(0x11, 0x01, QByteArray(4, 'z')));
        // Blocks arrive in order, so once the 0x11 frame is last, the block under test has been
        // either delivered or dropped and the count is final.
        QTRY_VERIFY(!frames.isEmpty() && frames.last().commandClass == 0x11);
        QCOMPARE(frames.size(), payload < 0 ? 1 : 2);
        if (payload >= 0) {
            QCOMPARE(frames[0].length, length);
            QCOMPARE(frames[0].payloadBuffer.size(), payload);
        }
    }

    void serialNumber()
    {
        printer->setSerial(" SN1\n");
        printer->setProduct("TORVU C ");
        QCOMPARE(device->getSerialNum(), QString("SN1"));
        QCOMPARE(device->getSerialNum(), QString("SN1"));
        QCOMPARE(device->getIProduct(), QString("TORVU C"));
        // One read for the serial number and one for the product: the second getSerialNum is
        // answered from the kept value.
        QCOMPARE(printer->descriptorReads(), 2);
    }

    void serialNumberFailureIsNotKept()
    {
        printer->setDescriptorFails(true);
        // Must be registered before the call and match the logged text exactly, spelling included.
        QTest::ignoreMessage(QtCriticalMsg, "getSerailNum is failed...");
        QCOMPARE(device->getSerialNum(), QString());
        printer->setDescriptorFails(false);
        printer->setSerial("SN2");
        QCOMPARE(device->getSerialNum(), QString("SN2"));
        // The failed attempt counts as a read too, so the second one proves that the empty result
        // was not reused.
        QCOMPARE(printer->descriptorReads(), 2);
    }

    void failedReadEndsThreadAndBindRestarts()
    {
        QTest::ignoreMessage(QtCriticalMsg, "receive pipe is return...");
        device->startReading();
        printer->failNextRead();
        // The thread must have ended before startReading is called again, or the test would not
        // show a restart.
        QTRY_VERIFY(device->isFinished());
        device->startReading();
        printer->inject(TevkPrinterSimulator::buildBlock(0x12, 0x04, QByteArray(1, '\1')));
        QTRY_COMPARE(frames.size(), 1);
    }

    // Deleting a device whose thread waits in a read: back within a second, and the handle is
    // closed only after the read thread has left.
    void deleteWhileReading()
    {
        device->startReading();
        // Nothing is injected, so this pause lets the thread settle in a read that has no data to
        // return.
        QTest::qWait(50);
        QVERIFY(device->isRunning());
        QElapsedTimer timer;
        timer.start();
        delete device;
        device = nullptr;
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(printer->closed());
        QVERIFY(!printer->readerActiveAtClose());
    }
};

TEVK_TEST_MAIN(TestUsbChannel)
#include "tst_usb_channel.moc"
