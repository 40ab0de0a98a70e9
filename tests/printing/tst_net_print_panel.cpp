// The printer panel against the printer simulator: on 127.0.0.1 over TCP (a port of the system's
// choice) and behind the fake USB backend under a USB registry. The link's life cycle and
// polling, a job from Start to the start frame, cancel, and printers that vanish mid-transfer.
#include "LibUsbManager.h"
#include "TevkAlertClearDialog.h"
#include "TevkCircleWid.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkFakePrinterServer.h"
#include "TevkFakeUsbBackend.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "USBDevice.h"
#include "helper_panel.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

QString frameName(const TevkPrinterSimulator::Frame& f)
{
    return QStringLiteral("%1/%2")
        .arg(f.commandClass(), 2, 16, QLatin1Char('0'))
        .arg(f.command(), 2, 16, QLatin1Char('0'));
}

int countFrames(const TevkPrinterSimulator& engine, const QString& name, const QByteArray& payload = QByteArray())
{
    int n = 0;
    for (const auto& f : engine.frames())
        if (frameName(f) == name && (payload.isNull() || f.payload() == payload))
            ++n;
    return n;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + i / 509) & 0xFF);
    return data;
}

} // namespace

class TestNetPrintPanel : public QObject
{
    Q_OBJECT
private:
    // A fresh printer per test: a connection closed mid-frame leaves the engine's stream behind.
    std::unique_ptr<TevkPrinterSimulator> enginePtr;
    TevkPrinterSimulator& engineRef() { return *enginePtr; }
    std::unique_ptr<TevkFakePrinterServer> server;
    QTemporaryDir dir;
    TevkFakeHttpService cloud;

    QString writeJob(const QString& name, const QByteArray& data)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }

    // A shown panel on the simulator's TCP link, idle.
    std::unique_ptr<TevkPrintProcessWid> networkPanel()
    {
        auto panel = std::make_unique<TevkPrintProcessWid>("SN1", "TORVU 2", nullptr);
        panel->setIntervals(200, 100000);
        panel->initWifiDevice(QHostAddress::LocalHost);
        panel->show();
        if (!QTest::qWaitFor([&] { return panel->isWifiConnection(); }, 5000))
            return nullptr;
        panel->onReceiveMessage(32);
        return panel;
    }

    static QString label(TevkPrintProcessWid& panel) { return panel.findChild<QLabel*>("m_pUSBValue")->text(); }

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        QSettings().setValue("Reports/Generate", false);
    }
    void init()
    {
        server.reset();
        enginePtr = std::make_unique<TevkPrinterSimulator>();
        server = std::make_unique<TevkFakePrinterServer>(enginePtr.get());
        const quint16 port = server->start();
        QVERIFY(port);
        TevkPrintProcessWid::setLinkPorts(0, port);
        // The printer takes every job it is offered.
        engineRef().setReply(0x12, 0x05, QByteArray(1, '\x01'));
    }
    void cleanup()
    {
        server.reset();
        enginePtr.reset();
    }

    // Shown: the TCP link opens, the update and flicker queries go once, the status query at
    // each tick. Hidden: the link closes and the panel is back to "Disconnected", state 5.
    void networkLinkFollowsShowAndHide()
    {
        auto panel = networkPanel();
        QVERIFY(panel);
        QCOMPARE(label(*panel), QString("LAN"));
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/04", QByteArray(1, '\x01')) >= 3; }, 5000));
        QCOMPARE(countFrames(engineRef(), "12/13", QByteArray(1, '\x00')), 1);
        QCOMPARE(countFrames(engineRef(), "12/0f", QByteArray(1, '\x01')), 1);
        QCOMPARE(frameName(engineRef().frames().at(0)), QString("12/13"));
        QCOMPARE(frameName(engineRef().frames().at(1)), QString("12/0f"));

        panel->hide();
        QTRY_COMPARE(label(*panel), QString("Disconnected"));
        QCOMPARE(panel->getPrinterStatus(), 5);
        QVERIFY(!panel->isWifiConnection());
        QTRY_COMPARE(server->openConnections(), 0);
        const int polls = countFrames(engineRef(), "12/04");
        QTest::qWait(500);
        QCOMPARE(countFrames(engineRef(), "12/04"), polls);
    }

    // Start on an idle printer: slice type, the announcement with size, MD5 and base name, the
    // chunks, then the start frame; the ring turns blue and reaches 100. The chunks rebuild the
    // job byte for byte.
    void startSendsJob_data()
    {
        QTest::addColumn<QString>("job");
        QTest::newRow("second series vector job") << QStringLiteral(TEVK_FIXTURES_DIR "/jobs/series2.kstl");
        QTest::newRow("image package") << QString();
    }
    void startSendsJob()
    {
        QFETCH(QString, job);
        QTemporaryDir packageDir;
        if (job.isEmpty())
            job = makeImagePackage(packageDir.path());
        QFile file(job);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);

        auto panel = networkPanel();
        QVERIFY(panel);
        panel->setSliceFilePath(job);
        TankAnswer tank(1);
        BoxLog boxes;
        engineRef().clear();
        panel->onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/09") == 1; }, 10000));
        QTRY_COMPARE(panel->circle()->m_percent, 100);
        QCOMPARE(panel->circle()->m_colorType, 1);
        QVERIFY(boxes.seen.isEmpty());

        QList<TevkPrinterSimulator::Frame> frames;
        for (const auto& f : engineRef().frames())
            if (frameName(f) != "12/04")
                frames << f;
        QCOMPARE(frameName(frames.at(0)), QString("12/0d"));
        QCOMPARE(frames.at(0).payload(), QByteArray(1, '\x01'));
        QCOMPARE(frameName(frames.at(1)), QString("12/05"));
        const QByteArray name = QFileInfo(job).completeBaseName().toUtf8();
        QCOMPARE(frames.at(1).payload(), QByteArray(1, '\0') + be32(quint32(bytes.size())) + md5 + name + '\0');
        QByteArray rebuilt;
        int i = 2;
        for (; frameName(frames.at(i)) == "12/0a"; ++i) {
            QCOMPARE(frames.at(i).payload().mid(16, 4), be32(quint32(rebuilt.size())));
            rebuilt += frames.at(i).payload().mid(24);
        }
        QCOMPARE(rebuilt.size(), bytes.size());
        QVERIFY(rebuilt == bytes);
        QCOMPARE(frameName(frames.at(i)), QString("12/09"));
        QCOMPARE(frames.at(i).payload(), md5);
        QCOMPARE(i + 1, frames.size());
        // The transfer's end gives Start back.
        QVERIFY(panel->startButton()->isEnabled());
    }

    // Start pressed and the tank question left any way but "Continue": the printer gets no
    // slice type, no announcement, no chunk and no start frame; Start stays armed.
    void tankQuestionNotContinued_data()
    {
        QTest::addColumn<int>("answer"); // as TankAnswer
        QTest::newRow("escape") << 0;
        QTest::newRow("window closed") << 4;
        QTest::newRow("cancel job") << 2;
        QTest::newRow("close button") << 3;
    }
    void tankQuestionNotContinued()
    {
        QFETCH(int, answer);
        auto panel = networkPanel();
        QVERIFY(panel);
        panel->setSliceFilePath(QStringLiteral(TEVK_FIXTURES_DIR "/jobs/series2.kstl"));
        TankAnswer tank(answer);
        BoxLog boxes;
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/04") >= 1; }, 5000)); // link up
        panel->startButton()->click();
        QCOMPARE(tank.asked, 1);
        QTest::qWait(600); // several status polls
        QVERIFY(countFrames(engineRef(), "12/04") >= 2);
        for (const char* job : {"12/0d", "12/05", "12/0a", "12/09"})
            QCOMPARE(countFrames(engineRef(), job), 0);
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(panel->canSendJob());
        QVERIFY(panel->startButton()->isEnabled());
        TevkTestScreens::saveScreenshot(panel.get(), QStringLiteral("panel_after_tank_question_%1").arg(answer));
    }

    // Cancel mid-transfer: the transfer stops, the ring drops to 0, no start frame, and the
    // cancel frame follows the last chunk. A cancel the user asked for is not reported as a fault.
    void cancelMidTransfer()
    {
        auto panel = networkPanel();
        QVERIFY(panel);
        engineRef().setLogLimit(40);
        panel->setSliceFilePath(writeJob("big.kstl", pattern(48 << 20)));
        TankAnswer tank(1);
        BoxLog boxes;
        panel->onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/0a") >= 20; }, 10000));
        panel->cancelbtn_clicked();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/08") == 1; }, 10000));
        QTRY_COMPARE(panel->circle()->m_percent, 0);
        QVERIFY(countFrames(engineRef(), "12/0a") < (48 << 20) / 3960);
        QCOMPARE(countFrames(engineRef(), "12/09"), 0);
        const auto frames = engineRef().frames();
        int lastChunk = -1, cancelAt = -1;
        for (int i = 0; i < frames.size(); ++i) {
            if (frameName(frames[i]) == "12/0a")
                lastChunk = i;
            if (frameName(frames[i]) == "12/08")
                cancelAt = i;
        }
        QVERIFY(cancelAt > lastChunk);
        QVERIFY(panel->canSendJob());
        // Start comes back with the printer's answer to the cancel, which may arrive after the
        // ring has dropped.
        QTRY_VERIFY(panel->startButton()->isEnabled());
        QVERIFY(boxes.seen.isEmpty());
    }

    // The printer closes the link after 20 frames, mid-transfer: one warning naming printer and
    // job, Start armed again, no start frame.
    void printerVanishesOverTcp()
    {
        auto panel = networkPanel();
        QVERIFY(panel);
        engineRef().clear();
        engineRef().setLogLimit(40);
        engineRef().setCloseAfter(20);
        panel->setSliceFilePath(writeJob("gone.kstl", pattern(8 << 20)));
        TankAnswer tank(1);
        BoxLog boxes;
        panel->onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 40000));
        QTest::qWait(300);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().contains("SN1") && boxes.seen.first().contains("gone"));
        QCOMPARE(countFrames(engineRef(), "12/09"), 0);
        QVERIFY(panel->canSendJob());
        QCOMPARE(panel->circle()->m_percent, 0);
        QTRY_COMPARE(label(*panel), QString("Disconnected"));
        QVERIFY(QFile::exists(dir.filePath("gone.kstl")));
    }

    // A job deleted before Start: the same warning, nothing announced.
    void jobDeletedBeforeStart()
    {
        auto panel = networkPanel();
        QVERIFY(panel);
        const QString job = writeJob("deleted.kstl", pattern(1000));
        panel->setSliceFilePath(job);
        QFile::remove(job);
        TankAnswer tank(1);
        BoxLog boxes;
        panel->onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 5000));
        QTest::qWait(200);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().contains("deleted"));
        QCOMPARE(countFrames(engineRef(), "12/05"), 0);
        QVERIFY(panel->canSendJob());
        QCOMPARE(label(*panel), QString("LAN"));
    }

    // Ten frames of a class no decoder takes, arriving while the first box is open: one box.
    void badFramesOneBox()
    {
        auto panel = networkPanel();
        QVERIFY(panel);
        BoxLog boxes;
        boxes.during = [] { QTest::qWait(500); };
        QByteArray bad;
        for (int i = 0; i < 10; ++i)
            bad += TevkPrinterSimulator::buildFrame(0x30, 0x01, QByteArray(1, '\x01'));
        server->sendRaw(bad);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 5000));
        QTest::qWait(800);
        QCOMPARE(boxes.seen,
                 QStringList{"Error|Unfortunately the current version of Printer doesn't support this function."});
    }

    // USB: the flicker request goes out at once on a show, then the polls. With both links,
    // pulling USB leaves "LAN" and the print state, and the bar is told the channel is free.
    void usbAndNetwork()
    {
        TevkPrinterSimulator usbEngine;
        TevkFakeUsbBackend backend;
        TevkFakeUsbPrinter printer(&usbEngine);
        printer.setSerial("SN1");
        backend.plug(&printer);
        LibUsbManager manager(&backend);
        USBDevice* device = nullptr;
        connect(&manager, &LibUsbManager::deviceAttached, this, [&](USBDevice* d) { device = d; });
        manager.initRegister();
        manager.start();
        QVERIFY(device);

        TevkPrintProcessWid panel("SN1", "TORVU 2", nullptr);
        panel.setIntervals(200, 100000);
        connect(
            &manager, &LibUsbManager::deviceDetached, &panel, [&] { panel.unbindUSBdevice(); }, Qt::DirectConnection);
        QSignalSpy finished(&panel, &TevkPrintProcessWid::unbindUSBdeviceFinished);
        panel.bindUSBDevice(device);
        QCOMPARE(label(panel), QString("USB"));
        QTRY_COMPARE(panel.getConnecttype(), 1);
        panel.show();
        QVERIFY(QTest::qWaitFor([&] { return usbEngine.frameCount() >= 1; }, 5000));
        QCOMPARE(frameName(usbEngine.frames().first()), QString("12/0f"));
        QVERIFY(QTest::qWaitFor([&] { return countFrames(usbEngine, "12/04") >= 2; }, 5000));
        QCOMPARE(usbEngine.frames().first().block.size(), 4096);

        panel.initWifiDevice(QHostAddress::LocalHost);
        QVERIFY(QTest::qWaitFor([&] { return panel.isWifiConnection(); }, 5000));
        QCOMPARE(label(panel), QString("USB"));
        panel.onReceiveMessage(31);

        backend.unplug(&printer);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(label(panel), QString("LAN"));
        QCOMPARE(panel.getConnecttype(), 0);
        QCOMPARE(panel.getPrinterStatus(), 31);
        QVERIFY(!panel.isUSBConnection());
        // The polls go on over the network link.
        const int tcpPolls = countFrames(engineRef(), "12/04");
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/04") > tcpPolls; }, 5000));
        manager.stopEvents();
    }

    // The USB printer unplugged mid-transfer: one warning, Start armed, no start frame, the
    // panel back to "Disconnected".
    void usbUnpluggedMidTransfer()
    {
        TevkPrinterSimulator usbEngine;
        usbEngine.setReply(0x12, 0x05, QByteArray(1, '\x01'));
        usbEngine.setLogLimit(40);
        TevkFakeUsbBackend backend;
        TevkFakeUsbPrinter printer(&usbEngine);
        printer.setSerial("SN9");
        backend.plug(&printer);
        LibUsbManager manager(&backend);
        USBDevice* device = nullptr;
        connect(&manager, &LibUsbManager::deviceAttached, this, [&](USBDevice* d) { device = d; });
        manager.initRegister();
        manager.start();
        QVERIFY(device);

        TevkPrintProcessWid panel("SN9", "TORVU 2", nullptr);
        panel.setIntervals(100000, 100000);
        connect(
            &manager, &LibUsbManager::deviceDetached, &panel, [&] { panel.unbindUSBdevice(); }, Qt::DirectConnection);
        QSignalSpy finished(&panel, &TevkPrintProcessWid::unbindUSBdeviceFinished);
        panel.bindUSBDevice(device);
        panel.onReceiveMessage(32);
        panel.setSliceFilePath(writeJob("usbjob.kstl", pattern(32 << 20)));
        TankAnswer tank(1);
        BoxLog boxes;
        panel.onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(usbEngine, "12/0a") >= 20; }, 10000));
        backend.unplug(&printer);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.seen.isEmpty(); }, 10000));
        QTRY_COMPARE(finished.size(), 1);
        QTest::qWait(200);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().contains("SN9") && boxes.seen.first().contains("usbjob"));
        QCOMPARE(countFrames(usbEngine, "12/09"), 0);
        QVERIFY(panel.canSendJob());
        QCOMPARE(label(panel), QString("Disconnected"));
        QCOMPARE(panel.getPrinterStatus(), 5);
        manager.stopEvents();
    }

    // Two panels, one of them stuck in a long transfer: the other keeps polling and the GUI
    // thread keeps turning.
    void stalledPanelBlocksNobody()
    {
        auto busy = networkPanel();
        QVERIFY(busy);
        engineRef().setLogLimit(40);
        busy->setSliceFilePath(writeJob("long.kstl", pattern(64 << 20)));
        TankAnswer tank(1);
        BoxLog boxes;
        busy->onStartBtnClicked();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(engineRef(), "12/0a") >= 5; }, 10000));

        TevkPrinterSimulator otherEngine;
        TevkFakePrinterServer otherServer(&otherEngine);
        TevkPrintProcessWid::setLinkPorts(0, otherServer.start());
        TevkPrintProcessWid other("SN2", "TORVU 2", nullptr);
        other.setIntervals(50, 100000);
        other.initWifiDevice(QHostAddress::LocalHost);
        QElapsedTimer clock;
        clock.start();
        other.show();
        QVERIFY(QTest::qWaitFor([&] { return countFrames(otherEngine, "12/04") >= 3; }, 5000));
        QVERIFY(clock.elapsed() < 3000);
        busy->cancelbtn_clicked();
    }
};

TEVK_TEST_MAIN(TestNetPrintPanel)
#include "tst_net_print_panel.moc"
