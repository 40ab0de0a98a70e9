// The fixed ports of the TCP link on 127.0.0.1: the channel goes out from port 14800 to the
// printer's port 12345, and two channels share 14800 (one per panel).
#include "TevkFakePrinterServer.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "TevkWifiDevice.h"

class TestDefaultPorts : public QObject
{
    Q_OBJECT
private slots:
    void fixedPorts()
    {
        TevkPrinterSimulator engineA, engineB;
        TevkFakePrinterServer printerA(&engineA), printerB(&engineB);
        if (printerA.start(QHostAddress::LocalHost, TevkWifiDevice::kPrinterPort) == 0)
            QSKIP("port 12345 on 127.0.0.1 is taken by another program");
        QVERIFY(printerB.start() != 0);

        TevkWifiDevice first;
        first.setWifiAddress(QHostAddress::LocalHost);
        first.connectToHost();
        QTRY_VERIFY(first.isConnected());
        QTRY_COMPARE(printerA.peerPorts(), QList<quint16>{TevkWifiDevice::kLocalPort});

        // A second panel's channel binds the same local port and reaches its own printer.
        TevkWifiDevice second(nullptr, TevkWifiDevice::kLocalPort, printerB.port());
        second.setWifiAddress(QHostAddress::LocalHost);
        second.connectToHost();
        QTRY_VERIFY(second.isConnected());
        QTRY_COMPARE(printerB.peerPorts(), QList<quint16>{TevkWifiDevice::kLocalPort});

        unsigned char status[17];
        const QByteArray golden = TevkPrinterSimulator::buildFrame(0x12, 0x04, QByteArray(1, '\1'));
        memcpy(status, golden.constData(), 17);
        QCOMPARE(first.sendData(status, 17), 0);
        QCOMPARE(second.sendData(status, 17), 0);
        QTRY_COMPARE(engineA.frameCount(), 1);
        QTRY_COMPARE(engineB.frameCount(), 1);
    }
};

TEVK_TEST_MAIN(TestDefaultPorts)
#include "tst_net_default_ports.moc"
