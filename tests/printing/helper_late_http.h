#pragma once

#include <QByteArray>
#include <QObject>

class QTcpServer;

// A one-route HTTP server on 127.0.0.1 that answers each request only after a delay, so that an
// answer can arrive after the client's guard time. It counts the answers it managed to write and
// the connections the client closed first.
class LateHttpServer : public QObject
{
    Q_OBJECT
public:
    LateHttpServer(int delayMs, QByteArray body, QObject* parent = nullptr);
    bool start();
    QString baseAddress() const;
    int answersWritten() const { return m_answersWritten; }
    int closedBeforeAnswer() const { return m_closedBeforeAnswer; }

private:
    QTcpServer* m_server = nullptr;
    int m_delayMs = 0;
    QByteArray m_body;
    int m_answersWritten = 0;
    int m_closedBeforeAnswer = 0;
};
