// The USB registry against the fake backend: printers present at start, hot-plug on the event
// thread, failed opens and claims, removal by serial number, device references, and stopping.
#include "LibUsbManager.h"
#include "TevkFakeUsbBackend.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "USBDevice.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

QStringList g_log;

void recordMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        g_log << text;
}

} // namespace

class TestUsbRegistry : public QObject
{
    Q_OBJECT
private:
    TevkPrinterSimulator engine;
    std::unique_ptr<TevkFakeUsbBackend> backend;
    QList<std::shared_ptr<TevkFakeUsbPrinter>> printers;

    TevkFakeUsbPrinter* printer(const QByteArray& serial)
    {
        printers.append(std::make_shared<TevkFakeUsbPrinter>(&engine));
        printers.last()->setSerial(serial);
        return printers.last().get();
    }

    static QList<int> attachedIds(const QSignalSpy& spy)
    {
        QList<int> ids;
        for (const auto& args : spy)
            ids << args.at(0).value<USBDevice*>()->getDeviceId();
        return ids;
    }

private slots:
    void init()
    {
        backend = std::make_unique<TevkFakeUsbBackend>();
        g_log.clear();
        qInstallMessageHandler(recordMessage);
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        backend.reset();
        printers.clear();
    }

    // Printers attached before the start are opened and reported before initRegister returns.
    void presentAtStart()
    {
        backend->plug(printer("SN1"));
        backend->plug(printer("SN2"));
        LibUsbManager manager(backend.get());
        QSignalSpy attached(&manager, &LibUsbManager::deviceAttached);
        manager.initRegister();
        QCOMPARE(attachedIds(attached), (QList<int>{0, 1}));
        QVERIFY(manager.getDevice(0) && manager.getDevice(1));
        QCOMPARE(manager.getDevice(1)->getSerialNum(), QString("SN2"));
        QVERIFY(!manager.getDevice(2));
    }

    // Later events come from the event thread and are handled on this one. A printer that
    // leaves takes its channel and handle with it; plugged in again it starts over with a new id.
    void replug()
    {
        TevkFakeUsbPrinter* first = printer("SN1");
        backend->plug(first);
        LibUsbManager manager(backend.get());
        QList<int> ids; // read at once: the channel may be deleted later
        connect(&manager, &LibUsbManager::deviceAttached, this, [&](USBDevice* d) { ids << d->getDeviceId(); });
        QSignalSpy detached(&manager, &LibUsbManager::deviceDetached);
        manager.initRegister();
        manager.start();
        backend->unplug(first);
        QTRY_COMPARE(detached.size(), 1);
        QCOMPARE(detached.first().at(0).toInt(), 0);
        QVERIFY(!manager.getDevice(0));
        QVERIFY(first->closed());
        QCOMPARE(first->closes(), 1);
        QVERIFY(!first->readerActiveAtClose());
        manager.removeDeviceBySN("SN1"); // a panel that lets go late finds nothing to remove
        TevkFakeUsbPrinter* again = printer("SN1");
        backend->plug(again);
        QTRY_COMPARE(ids, (QList<int>{0, 1}));
        QCOMPARE(manager.getDevice(1)->getSerialNum(), QString("SN1"));
        // Every reference taken for the departed printer was given back.
        QCOMPARE(first->references(), 0);
        QCOMPARE(again->references(), 1); // held by the registry while attached
        manager.stopEvents();
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("closes");
        QTest::newRow("descriptor") << 0 << "get descriptor failed!!!" << 0;
        QTest::newRow("open") << 1 << "libusbmanager - Can't open usb device @ 7 ERROR NO: -3" << 0;
        QTest::newRow("claim: handle closed") << 2 << "libusb claim interface is failed!" << 1;
    }
    // The printer gets no channel and no signal, and its departure is ignored.
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, closes);
        TevkFakeUsbPrinter* p = printer("SN1");
        p->setDeviceDescriptorFails(kind == 0);
        p->setOpenFails(kind == 1);
        p->setClaimFails(kind == 2);
        backend->plug(p);
        LibUsbManager manager(backend.get());
        QSignalSpy attached(&manager, &LibUsbManager::deviceAttached);
        QSignalSpy detached(&manager, &LibUsbManager::deviceDetached);
        manager.initRegister();
        manager.start();
        QCOMPARE(attached.size(), 0);
        QVERIFY(g_log.contains(message));
        QCOMPARE(p->closes(), closes);
        backend->unplug(p);
        QTest::qWait(3 * LibUsbManager::kEventPollMs); // the departure has been handled
        QCOMPARE(p->references(), 0);
        QCOMPARE(detached.size(), 0);
        manager.stopEvents();
    }

    // The same arrival twice, without a departure: the old channel is reported detached and
    // deleted with its handle, and the printer is opened afresh on a new channel that works.
    void repeatedArrival()
    {
        TevkFakeUsbPrinter* p = printer("SN1");
        backend->plug(p);
        LibUsbManager manager(backend.get());
        QList<int> ids;
        connect(&manager, &LibUsbManager::deviceAttached, this, [&](USBDevice* d) { ids << d->getDeviceId(); });
        QSignalSpy detached(&manager, &LibUsbManager::deviceDetached);
        manager.initRegister();
        manager.start();
        backend->repeatArrival(p);
        QTRY_COMPARE(ids, (QList<int>{0, 1}));
        QCOMPARE(detached.size(), 1);
        QCOMPARE(detached.first().at(0).toInt(), 0);
        QVERIFY(!manager.getDevice(0));
        QCOMPARE(p->opens(), 2);
        QCOMPARE(p->closes(), 1);
        QVERIFY(!p->closed());
        QVERIFY(!g_log.contains("libusb claim interface is failed!"));
        QCOMPARE(p->references(), 1); // one registry entry, not two
        unsigned char block[4096] = {0, 0, 0, 16};
        QCOMPARE(manager.getDevice(1)->sendData(block, sizeof(block), nullptr), 0);
        manager.stopEvents();
    }

    // While deviceDetached is delivered the channel can still be reached, and a receiver may
    // remove it by serial number itself; either way it is gone afterwards, deleted once.
    void detachedChannelDuringTheSignal_data()
    {
        QTest::addColumn<bool>("receiverRemoves");
        QTest::newRow("manager deletes") << false;
        QTest::newRow("receiver removes") << true;
    }
    void detachedChannelDuringTheSignal()
    {
        QFETCH(bool, receiverRemoves);
        TevkFakeUsbPrinter* p = printer("SN1");
        backend->plug(p);
        LibUsbManager manager(backend.get());
        QStringList seen;
        connect(&manager, &LibUsbManager::deviceDetached, this, [&](int id) {
            USBDevice* channel = manager.getDevice(id);
            seen << (channel ? channel->getSerialNum() : QString("none"));
            if (receiverRemoves)
                manager.removeDeviceBySN(channel->getSerialNum());
        });
        manager.initRegister();
        manager.start();
        backend->unplug(p);
        QTRY_COMPARE(seen, QStringList{"SN1"});
        QVERIFY(!manager.getDevice(0));
        QCOMPARE(p->closes(), 1);
        QCOMPARE(p->references(), 0);
        manager.stopEvents();
    }

    void removeBySerial()
    {
        backend->plug(printer("SAME"));
        backend->plug(printer("SAME"));
        backend->plug(printer("OTHER"));
        LibUsbManager manager(backend.get());
        manager.initRegister();
        manager.removeDeviceBySN("SAME");
        QVERIFY(manager.getDevice(0));
        QVERIFY(!manager.getDevice(1));
        QVERIFY(manager.getDevice(2));
        QVERIFY(printers[1]->closed());
        manager.removeDeviceBySN("nobody");
        QVERIFY(manager.getDevice(0) && manager.getDevice(2));
    }

    void usbOff_data()
    {
        QTest::addColumn<bool>("initFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("init") << true << "libusb init failed: USB printers are not watched";
        QTest::newRow("registration") << false << "libusb hotplug register failed for attath!";
    }
    void usbOff()
    {
        QFETCH(bool, initFails);
        QFETCH(QString, message);
        backend->setInitFails(initFails);
        backend->setHotplugFails(!initFails);
        TevkFakeUsbPrinter* p = printer("SN1");
        backend->plug(p);
        LibUsbManager manager(backend.get());
        QSignalSpy attached(&manager, &LibUsbManager::deviceAttached);
        manager.initRegister();
        QVERIFY(g_log.contains(message));
        QCOMPARE(attached.size(), 0);
        QCOMPARE(p->references(), 0);
    }

    // The event thread ends on request within its poll time.
    void stopEvents()
    {
        LibUsbManager manager(backend.get());
        manager.initRegister();
        manager.start();
        QTRY_VERIFY(backend->handleEventsCalls() > 0);
        QElapsedTimer t;
        t.start();
        manager.stopEvents();
        QVERIFY(manager.isFinished());
        QVERIFY(t.elapsed() < 1000);
    }
};

TEVK_TEST_MAIN(TestUsbRegistry)
#include "tst_usb_registry.moc"
