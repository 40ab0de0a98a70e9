/*
 * Reads the file in its own thread and emits it piece by piece through the panel, which must
 * outlive the thread; a stop leaves the file on disk, a full run deletes it.
 */
#include "SendFileThread.h"

#include "TevkPrintProcessWid.h"

#include <QFile>

namespace {
std::atomic_int s_paceMs{150};
}

void SendFileThread::setPaceMs(int ms)
{
    s_paceMs = ms;
}

int SendFileThread::paceMs()
{
    return s_paceMs;
}

SendFileThread::SendFileThread(QString path, TevkPrintProcessWid* panel, QObject* parent)
    : QThread(parent), m_path(std::move(path)), m_pPanel(panel)
{
}

SendFileThread::~SendFileThread()
{
    // run() uses the members, so it must have returned before they are destroyed.
    m_stop = true;
    wait();
}

void SendFileThread::onSetThreadRunning(bool running)
{
    m_stop = !running;
}

void SendFileThread::run()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit sig_failed();
        return;
    }
    QByteArray chunk;
    while (!file.atEnd()) {
        // A file of 7000 bytes goes out as 3000, 3000 and 1000.
        chunk = file.read(kChunkBytes);
        // atEnd() was false just before, so an empty read is an error, not the end.
        if (chunk.isEmpty()) {
            emit sig_failed();
            return;
        }
        emit sig_readfileprogress(chunk.size());
        emit m_pPanel->sendUpdateCommand(UPDATE_FIRMWARE_CHUNK, chunk);
        msleep(unsigned(s_paceMs.load()));
        if (m_stop)
            break;
    }
    file.close();
    if (m_stop)
        return;
    QFile::remove(m_path);
    emit m_pPanel->sendUpdateCommand(UPDATE_TRANSFER_END, QByteArray());
}
