/*
 * Loads and alters test frames and runs a printer link on a thread of its own. The rig's command
 * writer, worker and TCP channel live on that thread, so calls to them go through onWorker() or a
 * queued call. A channel has to be connected before it is bound, which bindTcp() sees to.
 */
#include "helper_printer.h"

#include "TevkPrinterWorker.h"
#include "TevkWifiDevice.h"
#include "USBDevice.h"
#include "WinUSBCommand.h"

#include <QFile>
#include <QtTest/QtTest>

// Line breaks count as blanks. A file that cannot be opened gives an empty array, so callers
// should check the size.
QByteArray goldenFrame(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/printer/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::fromHex(file.readAll().simplified().replace(' ', ""));
}

// Writes the length with the high byte first: 17 becomes 00 00 00 11. The frame needs at least
// four bytes; negative lengths are allowed and -1 becomes FF FF FF FF.
QByteArray withLengthField(QByteArray frame, qint32 length)
{
    for (int i = 0; i < 4; ++i)
        frame[i] = char(quint32(length) >> (24 - 8 * i));
    return frame;
}

bool waitForFrames(const TevkPrinterSimulator& engine, int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // qWait() keeps this thread's events running while it waits, which a plain sleep would not.
    while (engine.frameCount() < count && t.elapsed() < timeoutMs)
        QTest::qWait(2);
    QTest::qWait(30);
    return engine.frameCount() == count;
}

PrinterRig::PrinterRig()
{
    server = std::make_unique<TevkFakePrinterServer>(&tcpEngine);
    server->start();
    usbPrinter = std::make_unique<TevkFakeUsbPrinter>(&usbEngine);
    UsbDeviceDescriptor descriptor;
    descriptor.iProduct = TevkFakeUsbBackend::kProductIndex;
    descriptor.iSerialNumber = TevkFakeUsbBackend::kSerialIndex;
    usb = new USBDevice(&usbBackend, usbPrinter.get(), descriptor);

    command = new WinUSBCommand;
    worker = new TevkPrinterWorker(command);
    wifi = new TevkWifiDevice(nullptr, 0, server->port());
    wifi->setWifiAddress(QHostAddress::LocalHost);
    // Objects are handed over before the thread starts; from then on they belong to it.
    command->moveToThread(&thread);
    worker->moveToThread(&thread);
    wifi->moveToThread(&thread);
    thread.start();
}

PrinterRig::~PrinterRig()
{
    // QObjects must be deleted on their own thread, so this happens while its event loop still
    // runs. The USB device goes last, when nothing on that thread can use it.
    onWorker([this] {
        delete wifi;
        delete worker;
        delete command;
    });
    thread.quit();
    thread.wait();
    delete usb;
}

void PrinterRig::onWorker(const std::function<void()>& f)
{
    // Blocks until `f` has run, so `f` may capture locals by reference. Calling it from the worker
    // thread itself would deadlock.
    QMetaObject::invokeMethod(worker ? static_cast<QObject*>(worker) : command, f, Qt::BlockingQueuedConnection);
}

bool PrinterRig::bindTcp()
{
    QMetaObject::invokeMethod(wifi, &TevkWifiDevice::connectToHost, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    bool connected = false;
    while (!connected && timer.elapsed() < 5000) {
        QTest::qWait(5);
        // The state is read on the channel's own thread, and the short waits between let that
        // thread get on with connecting.
        onWorker([&] { connected = wifi->isConnected(); });
    }
    if (!connected)
        return false;
    onWorker([this] { worker->onBindWifiDevice(wifi); });
    return true;
}

void PrinterRig::unbindTcp()
{
    onWorker([this] { worker->onUnbindWifiDevice(); });
}

void PrinterRig::bindUsb()
{
    onWorker([this] { worker->onBindUSBDevice(usb); });
}

void PrinterRig::unbindUsb()
{
    onWorker([this] { worker->onUnbindUSBDevice(); });
}
