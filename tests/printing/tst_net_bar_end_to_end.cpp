// The printer bar with two printers of two types on loopback: a "TORVU 2" simulator on
// 127.0.0.1, found by the discovery responder, and a "TORVU C" simulator on 127.0.0.2. A job
// sliced for "TORVU 2" reaches only that printer, byte for byte, and its print is recorded in the
// print history with what the slicer knew of the job; "Print When Finished" then picks the idle
// printer of the current type, also when its panel is closed and its link down.
#include "TevkAdvanceSettingModel.h"
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeDiscoveryResponder.h"
#include "TevkFakeHttpService.h"
#include "TevkFakePrinterServer.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterSimulator.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "helper_panel.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

QString frameName(const TevkPrinterSimulator::Frame& f)
{
    return QStringLiteral("%1/%2")
        .arg(f.commandClass(), 2, 16, QLatin1Char('0'))
        .arg(f.command(), 2, 16, QLatin1Char('0'));
}

int countFrames(const TevkPrinterSimulator& engine, const QString& name)
{
    int n = 0;
    for (const auto& f : engine.frames())
        n += frameName(f) == name;
    return n;
}

// The job as the chunks after the last announcement carried it.
QByteArray rebuiltJob(const TevkPrinterSimulator& engine)
{
    QByteArray job;
    for (const auto& f : engine.frames()) {
        if (frameName(f) == "12/05")
            job.clear();
        else if (frameName(f) == "12/0a")
            job += f.payload().mid(24);
    }
    return job;
}

// A status report of an idle printer with firmware 5.4, which records its prints.
QByteArray idleStatus()
{
    QByteArray b(264, '\0');
    b[0] = 1;
    b[52] = 4;
    b[54] = 5;
    return b;
}

struct Printer
{
    TevkPrinterSimulator engine;
    std::unique_ptr<TevkFakePrinterServer> server;
    Printer()
    {
        engine.setReply(0x12, 0x04, idleStatus());
        engine.setReply(0x12, 0x05, QByteArray(1, '\x01'));
    }
};

} // namespace

class TestNetBarEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void jobReachesOnlyItsType();
};

void TestNetBarEndToEnd::jobReachesOnlyItsType()
{
    TevkFakeHttpService cloud;
    QVERIFY(cloud.start());
    cloud.setAnswer("POST", "/log/save", {200, R"({"code":1,"msg":"ok"})", "application/json", false});
    TevkCloudAddress::setBase(cloud.baseAddress());
    TevkAdvanceSettingModel* settings = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    settings->setPrintLogOn(true);
    settings->setOutReports(false);

    // Both printers on one port of the system's choice, one loopback address each.
    Printer torvu2;
    Printer torvuC;
    quint16 port = 0;
    for (int attempt = 0; attempt < 20 && !port; ++attempt) {
        torvu2.server = std::make_unique<TevkFakePrinterServer>(&torvu2.engine);
        const quint16 candidate = torvu2.server->start(QHostAddress("127.0.0.1"), 0);
        torvuC.server = std::make_unique<TevkFakePrinterServer>(&torvuC.engine);
        if (candidate && torvuC.server->start(QHostAddress("127.0.0.2"), candidate) == candidate)
            port = candidate;
    }
    QVERIFY2(port, "no port free on both 127.0.0.1 and 127.0.0.2");
    TevkPrintProcessWid::setLinkPorts(0, port);
    torvu2.engine.setReply(0x12, 0x09, QByteArray(1, '\x01') + R"({"id":"T-100"})");

    TevkFakeDiscoveryResponder responder;
    QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
    responder.setAnswers({R"({"sn":"LAN0002","printer_type":"TORVU 2"})"});

    QWidget container;
    container.resize(1200, 800);
    container.show();
    TevkDeviceInformationBar bar(&container);
    bar.updateType("TORVU 2");
    bar.printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
    bar.printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
    bar.printerFinder()->setPorts(0, responder.port());
    bar.findButton()->click();
    QTRY_VERIFY(bar.getDevicePanel("LAN0002"));
    // The second printer answers as the finder reports an answer from 127.0.0.2.
    PrinterSettings c;
    c.address = QHostAddress("127.0.0.2");
    c.sn = "LANC001";
    c.printerType = "TORVU C";
    bar.onPrinterDetected({c});
    TevkPrintProcessWid* panel2 = bar.getDevicePanel("LAN0002");
    TevkPrintProcessWid* panelC = bar.getDevicePanel("LANC001");
    QVERIFY(panelC);
    panel2->setIntervals(200, 100000);
    panelC->setIntervals(200, 100000);

    // The workspace slices for "TORVU 2".
    const QString job = QStringLiteral(TEVK_FIXTURES_DIR "/jobs/series2.kstl");
    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TevkMessageCollection* collector = TevkMessageCollection::getInstance();
    collector->setResinType("Clear");
    collector->setModelLength(10.5f);
    collector->setModelWidth(20.f);
    collector->setModelHeight(30.25f);
    bar.onSliceFileNameChanged(job, "TORVU 2");
    QCOMPARE(panel2->sliceFilePath(), job);
    QCOMPARE(panelC->sliceFilePath(), QString());

    // The "TORVU C" panel, open and talking to its printer, has no job to send.
    BoxLog boxes;
    TankAnswer tank(1);
    bar.printerButtons().value("LANC001")->click();
    QTRY_COMPARE(panelC->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished));
    panelC->startButton()->click();
    QCOMPARE(boxes.seen, QStringList{"Warning|Slice not found. Please slice a model first."});

    // The "TORVU 2" panel sends it.
    bar.printerButtons().value("LAN0002")->click();
    QVERIFY(!panelC->isVisible());
    QTRY_COMPARE(panel2->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished));
    panel2->startButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return countFrames(torvu2.engine, "12/09") == 1; }, 20000));
    QVERIFY(rebuiltJob(torvu2.engine) == bytes);
    for (const char* name : {"12/05", "12/0a", "12/09"})
        QCOMPARE(countFrames(torvuC.engine, name), 0);
    QVERIFY(countFrames(torvuC.engine, "12/04") > 0);

    // The printer's answer to the start names its task: the print is recorded with the job's
    // slice facts and this printer's serial number.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto& r : cloud.requests())
                if (r.path == "/log/save")
                    return true;
            return false;
        },
        10000));
    QJsonObject record;
    for (const auto& r : cloud.requests())
        if (r.path == "/log/save")
            record = QJsonDocument::fromJson(r.body).object();
    QCOMPARE(record.value("taskId").toString(), QString("T-100"));
    QCOMPARE(record.value("printerSn").toString(), QString("LAN0002"));
    QCOMPARE(record.value("modelSize").toString(), QString("10.5*20*30.25mm"));
    QCOMPARE(record.value("resinType").toString(), QString("Clear"));
    QCOMPARE(record.value("taskName").toString(), QFileInfo(job).completeBaseName());

    // "Print When Finished" with every panel closed: the network link is down and no printer has
    // a state. The "TORVU 2" printer is opened, reports itself idle and gets the job again; the
    // idle "TORVU C" beside it is not of the current type.
    bar.printerButtons().value("LAN0002")->click();
    QTRY_COMPARE(panel2->getPrinterStatus(), int(TevkPrintProcessWid::kStateUnknown));
    QTRY_COMPARE(torvu2.server->openConnections(), 0);
    const int asked = tank.asked;
    bar.onStartPrint(0);
    QVERIFY(panel2->isVisible());
    QCOMPARE(bar.currentSerialNumber(), QString("LAN0002"));
    QVERIFY(QTest::qWaitFor([&] { return countFrames(torvu2.engine, "12/09") == 2; }, 20000));
    QCOMPARE(tank.asked, asked + 1);
    QVERIFY(rebuiltJob(torvu2.engine) == bytes);
    QCOMPARE(countFrames(torvuC.engine, "12/05"), 0);
    QCOMPARE(boxes.seen.size(), 1);
}

TEVK_TEST_MAIN(TestNetBarEndToEnd)
#include "tst_net_bar_end_to_end.moc"
