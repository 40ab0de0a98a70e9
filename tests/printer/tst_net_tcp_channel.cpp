// The TCP channel against the simulated printer on 127.0.0.1: reassembly of frames from the
// byte stream, lengths that drop the connection, frames whose sum does not hold, and the
// connection's life.
#include "TevkFakePrinterServer.h"
#include "TevkPrinterSimulator.h"
#include "TevkTestEnv.h"
#include "TevkWifiDevice.h"
#include "helper_printer.h"

#include <QSignalSpy>
#include <QTcpSocket>

namespace {

// Class 0x12 frame of 16 + payloadSize bytes: frame(1, 'a') is 17 long and frame(0, 'x') is 16,
// which the expected lengths below rely on.
QByteArray frame(int payloadSize, char fill, quint16 cmd = 0x04)
{
    return TevkPrinterSimulator::buildFrame(0x12, cmd, QByteArray(payloadSize, fill));
}

// Starts from a frame of 16 + 8 = 24 bytes, so the length passed in contradicts the bytes that
// follow it.
QByteArray withLength(qint32 length)
{
    return withLengthField(frame(8, 'x'), length);
}

} // namespace

// Each test sends raw bytes from the server's side and waits for them to come out of the channel
// as entries in frames. init() and cleanup() run around each test and each data row, so server,
// channel and frames start fresh.
class TestTcpChannel : public QObject
{
    Q_OBJECT
private:
    // Declared before the server, which is given its address, so that it is destroyed after it.
    TevkPrinterSimulator engine;
    std::unique_ptr<TevkFakePrinterServer> server;
    std::unique_ptr<TevkWifiDevice> channel;
    QList<GeneralTransferFrame> frames;

    // Runs the event loop for up to 5 s until both ends agree, because the client can be connected
    // before the server has taken the connection. Returns a bool since a QVERIFY in here would
    // only leave this helper, not the calling test.
    bool connectChannel()
    {
        channel->connectToHost();
        QElapsedTimer t;
        t.start();
        while ((!channel->isConnected() || server->openConnections() != 1) && t.elapsed() < 5000)
            QTest::qWait(5);
        return channel->isConnected() && server->openConnections() == 1;
    }

private slots:
    void init()
    {
        server = std::make_unique<TevkFakePrinterServer>(&engine);
        QVERIFY(server->start() != 0);
        // Built after start() because it takes the server's port.
        channel = std::make_unique<TevkWifiDevice>(nullptr, 0, server->port());
        channel->setWifiAddress(QHostAddress::LocalHost);
        frames.clear();
        // Connected before connectChannel(), so no frame can arrive unrecorded.
        connect(channel.get(), &TevkWifiDevice::receivedData, this,
                [this](GeneralTransferFrame f) { frames.append(f); });
        QVERIFY(connectChannel());
    }
    void cleanup()
    {
        // The channel goes first, while the server it talks to still exists.
        channel.reset();
        server.reset();
    }

    void twoFramesInOneSegment()
    {
        // 17 + 19 = 36 bytes in one write: the channel has to go on after the first frame, as no
        // further data comes to wake it.
        server->sendRaw(frame(1, 'a') + frame(3, 'b', 0x05));
        QTRY_COMPARE(frames.size(), 2);
        QCOMPARE(frames[0].command, quint16(0x04));
        QCOMPARE(frames[0].payloadBuffer, QByteArray("a"));
        QCOMPARE(frames[1].command, quint16(0x05));
        QCOMPARE(frames[1].payloadBuffer, QByteArray("bbb"));
    }

    void lengthFirstThenRest()
    {
        const QByteArray f = frame(1, 'a');
        // Four bytes of length and two more: the length 16 + 1 = 17 can be read, the frame cannot
        // be built yet.
        server->sendRaw(f.left(6));
        QTRY_COMPARE(channel->pendingLength(), 17);
        QCOMPARE(frames.size(), 0);
        server->sendRaw(f.mid(6));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0].length, 17);
        QCOMPARE(channel->pendingLength(), -1);
    }

    void threeBytesStayInTheSocket()
    {
        const QByteArray f = frame(2, 'c');
        server->sendRaw(f.left(3));
        QTRY_COMPARE(channel->socket()->bytesAvailable(), qint64(3));
        // Leaving the bytes alone gives no signal to wait for, so the channel gets 50 ms in which
        // it could take them wrongly. Three bytes are one short of the length field.
        QTest::qWait(50);
        QCOMPARE(channel->pendingLength(), -1);
        QCOMPARE(channel->socket()->bytesAvailable(), qint64(3));
        server->sendRaw(f.mid(3));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0].payloadBuffer, QByteArray("cc"));
    }

    void emptyPayload()
    {
        server->sendRaw(frame(0, 'x'));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0].length, 16);
        QCOMPARE(frames[0].payloadLength(), 0);
    }

    // A length that no frame can have ends the connection; nothing is built from it.
    void badLengthDropsConnection_data()
    {
        QTest::addColumn<qint32>("length");
        // One below 16, the length of a frame without payload, which emptyPayload() receives.
        QTest::newRow("15") << 15;
        QTest::newRow("4097") << 4097;
        QTest::newRow("negative") << qint32(-5);
    }
    void badLengthDropsConnection()
    {
        QFETCH(qint32, length);
        QSignalSpy gone(channel.get(), &TevkWifiDevice::disconnected);
        // The frame in front must arrive and the one behind must not: after a bad length nothing
        // tells where the next frame begins.
        server->sendRaw(frame(1, 'a') + withLength(length) + frame(1, 'b'));
        QTRY_COMPARE(gone.size(), 1);
        QCOMPARE(frames.size(), 1);
        QVERIFY(!channel->isConnected());
        QTRY_COMPARE(server->openConnections(), 0);
        // It can connect again, with no length pending.
        QVERIFY(connectChannel());
        // frames still holds the one from before the drop, so this one makes two.
        server->sendRaw(frame(2, 'd'));
        QTRY_COMPARE(frames.size(), 2);
    }

    // A frame whose sum does not hold is dropped with one warning; the connection stays and
    // the frames around it arrive. A frame with a sum that holds, or with none, is taken.
    void checksums_data()
    {
        using Sim = TevkPrinterSimulator;
        QTest::addColumn<int>("checksum");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none") << int(Sim::Checksum::Zero) << true;
        QTest::newRow("genuine") << int(Sim::Checksum::Genuine) << true;
        QTest::newRow("wrong") << int(Sim::Checksum::Wrong) << false;
    }
    void checksums()
    {
        QFETCH(int, checksum);
        QFETCH(bool, taken);
        const QByteArray middle =
            TevkPrinterSimulator::buildFrame(0x13, 0x0D, "mid", TevkPrinterSimulator::Checksum(checksum));
        // QTest fails the test if this exact text never comes.
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, "TCP channel: 1 frame(s) with a wrong checksum dropped");
        QSignalSpy gone(channel.get(), &TevkWifiDevice::disconnected);
        server->sendRaw(frame(1, 'a') + middle + frame(1, 'z'));
        // The stream keeps its order, so once "z" is there the middle frame has been taken or
        // dropped and the count is final. isEmpty() is asked first because last() needs a
        // non-empty list.
        QTRY_VERIFY(!frames.isEmpty() && frames.last().payloadBuffer == "z");
        QCOMPARE(frames.size(), taken ? 3 : 2);
        if (taken)
            QCOMPARE(frames[1].payloadBuffer, QByteArray("mid"));
        QVERIFY(channel->isConnected());
        QCOMPARE(gone.size(), 0);
    }

    void dropAfterLengthClearsPending()
    {
        // Eight of 26 bytes: the length is known, the frame incomplete.
        server->sendRaw(frame(10, 'a').left(8));
        QTRY_COMPARE(channel->pendingLength(), 26);
        server->closeClients();
        QTRY_VERIFY(!channel->isConnected());
        QCOMPARE(channel->pendingLength(), -1);
        QVERIFY(connectChannel());
        // Had the pending 26 survived, these 17 bytes would count as part of the old frame and
        // nothing would arrive.
        server->sendRaw(frame(1, 'z'));
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0].payloadBuffer, QByteArray("z"));
    }

    void connectAndDisconnectOnlyWhenNeeded()
    {
        channel->connectToHost();
        // Time for a second connection to show up, if the repeated call made one.
        QTest::qWait(100);
        QCOMPARE(server->connectionCount(), 1);
        channel->disconnectToHost();
        QTRY_VERIFY(!channel->isConnected());
        // Created after the first disconnect, so it counts only what the second call causes.
        QSignalSpy gone(channel.get(), &TevkWifiDevice::disconnected);
        channel->disconnectToHost();
        QTest::qWait(50);
        QCOMPARE(gone.size(), 0);
    }

    void sendWhileUnconnectedFails()
    {
        channel->disconnectToHost();
        QTRY_VERIFY(!channel->isConnected());
        // Only the length is filled in, 17 with its high byte first.
        unsigned char bytes[17] = {0, 0, 0, 17};
        QTest::ignoreMessage(QtDebugMsg, "writen is failed.....");
        QCOMPARE(channel->sendData(bytes, 17), -1);
    }
};

TEVK_TEST_MAIN(TestTcpChannel)
#include "tst_net_tcp_channel.moc"
