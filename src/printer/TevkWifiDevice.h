#pragma once

#include "GeneralTransferFrame.h"
#include "TevkFrameCodec.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>

class QTcpSocket;

// The link to one printer over TCP: from local port 14800 to the printer's port 12345, frames
// with their exact length. Lives on the printer panel's worker thread.
class TevkWifiDevice : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kLocalPort = 14800;
    static constexpr quint16 kPrinterPort = 12345;
    static constexpr int kWriteTimeoutMs = 30000;

    // Binds the socket to `localPort` on any address, shared with the other panels' channels. A
    // failed bind is logged and the connection then goes out from a port of the system's choice.
    explicit TevkWifiDevice(QObject* parent = nullptr, quint16 localPort = kLocalPort,
                            quint16 printerPort = kPrinterPort);

    void setWifiAddress(const QHostAddress& address) { m_address = address; }
    QHostAddress wifiAddress() const { return m_address; }
    bool isConnected() const { return m_connected; }
    int pendingLength() const { return m_assembler.pendingLength(); }
    QTcpSocket* socket() const { return m_socket; }

    int sendData(unsigned char* data, int size);

public slots:
    void connectToHost();
    void disconnectToHost();

signals:
    void receivedData(GeneralTransferFrame frame);
    void connected();
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private slots:
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void onConnected();
    void onDisconnected();

private:
    QHostAddress m_address;
    QTcpSocket* m_socket;
    quint16 m_printerPort;
    TevkFrameCodec::Assembler m_assembler;
    bool m_connected = false;
    QByteArray m_readBuffer;
};
