/*
 * Carries frames between the program and one printer over a TCP socket. Arriving bytes are peeked
 * into a buffer, the assembler cuts them into frames, and receivedData hands those on in order.
 * Outgoing data is written and waited for on the calling thread. The connected flag follows the
 * socket's own signals, and a partly assembled frame is dropped when the connection ends.
 */
#include "TevkWifiDevice.h"

#include "TevkPrinterTypes.h"

#include <QDebug>
#include <QTcpSocket>

TevkWifiDevice::TevkWifiDevice(QObject* parent, quint16 localPort, quint16 printerPort)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_printerPort(printerPort)
{
    TevkPrinterTypes::registerMetaTypes();
    // Every panel's channel binds the same port: shared, so that several panels connect.
    if (localPort != 0 && !m_socket->bind(QHostAddress::Any, localPort,
                                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        qWarning().noquote() << "TCP channel: local port" << localPort << "not bound:" << m_socket->errorString();
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &TevkWifiDevice::onReadyRead);
    connect(m_socket, &QTcpSocket::connected, this, &TevkWifiDevice::onConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TevkWifiDevice::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &TevkWifiDevice::onError);
}

void TevkWifiDevice::connectToHost()
{
    if (m_connected)
        return;
    m_socket->connectToHost(m_address, m_printerPort, QIODevice::ReadWrite);
}

void TevkWifiDevice::disconnectToHost()
{
    if (!m_connected)
        return;
    m_socket->disconnectFromHost();
}

int TevkWifiDevice::sendData(unsigned char* data, int size)
{
    if (m_socket->write(reinterpret_cast<const char*>(data), size) != size) {
        qDebug() << "writen is failed.....";
        return -1;
    }
    // write() only queues the bytes in the socket's buffer, so its count does not show that they
    // left. This wait blocks the calling thread for up to kWriteTimeoutMs.
    if (!m_socket->waitForBytesWritten(kWriteTimeoutMs)) {
        qDebug() << "waitForBytesWriten is failed...";
        return -1;
    }
    return 0;
}

void TevkWifiDevice::onReadyRead()
{
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    // Peek, so that bytes of an incomplete length prefix stay in the socket for the next call.
    m_readBuffer.resize(int(available));
    const qint64 peeked = m_socket->peek(m_readBuffer.data(), available);
    if (peeked <= 0)
        return;
    QList<GeneralTransferFrame> frames;
    qint64 consumed = 0;
    const int droppedBefore = m_assembler.droppedFrames();
    const auto status = m_assembler.consume(reinterpret_cast<const unsigned char*>(m_readBuffer.constData()), peeked,
                                            &consumed, &frames);
    // Remove only what the assembler took. If 100 bytes were peeked and 98 consumed, the last 2
    // stay and come first in the next peek.
    m_socket->skip(consumed);
    // One line per read, not per frame: a stream of damaged frames must not flood the log.
    if (m_assembler.droppedFrames() != droppedBefore)
        qWarning() << "TCP channel:" << m_assembler.droppedFrames() - droppedBefore
                   << "frame(s) with a wrong checksum dropped";
    // Frames completed ahead of a bad length are still delivered before the connection is dropped
    // below.
    for (const GeneralTransferFrame& frame : frames)
        emit receivedData(frame);
    if (status == TevkFrameCodec::Assembler::Status::BadLength) {
        // A length that cannot hold a frame: nothing after it can be framed any more.
        qWarning() << "TCP channel: frame length out of range, connection dropped";
        m_assembler.reset();
        m_socket->abort();
        // abort() may already have run onDisconnected through the socket's signal, which clears
        // the flag; the test keeps disconnected() from going out twice.
        if (m_connected)
            onDisconnected();
    }
}

void TevkWifiDevice::onError(QAbstractSocket::SocketError error)
{
    qDebug() << "qtcpsocket error: " << error;
    emit errorOccurred(error);
}

void TevkWifiDevice::onConnected()
{
    m_connected = true;
    emit connected();
}

void TevkWifiDevice::onDisconnected()
{
    // Both changes come before the signal, so a listener sees isConnected() false and may
    // reconnect at once. Without the reset, the next connection's first bytes would be joined to
    // the old one's unfinished frame.
    m_connected = false;
    m_assembler.reset();
    emit disconnected();
}
