#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// The frame engine of the fake printer: it logs every frame it receives and answers from a
// script. Thread-safe, so that a test reads the log while the engine runs on another thread.
// It parses frames by itself (not with the program's codec), so that a fault of the codec shows.
//
// With job runs on (setPrintSpeed), it also behaves as a printer for the job commands: it takes
// the job announced and sent to it, prints it layer by layer on its own clock, honours pause,
// resume and cancel, and its status reports carry the job as a printer reports it. The scripted
// status report is then the printer's idle report (its firmware, alias and extended block), on
// which the running job's fields are laid.
class TevkPrinterSimulator
{
public:
    // Printer states of the status report's first byte.
    enum class State
    {
        Idle = 1,
        Printing = 2,
        Waiting = 3,
        Paused = 4,
    };
    struct Frame
    {
        QByteArray bytes; // the frame as it came: header and payload
        QByteArray block; // USB only: the whole 4096-byte block
        quint16 commandClass() const;
        quint16 command() const;
        QByteArray payload() const { return bytes.mid(16); }
    };

    // Answers to (class, command): each a payload; the reply frame carries the same class and
    // command. One request takes the front answer, the last one stays for later requests.
    void setReply(quint16 commandClass, quint16 command, const QByteArray& payload);
    void addReply(quint16 commandClass, quint16 command, const QByteArray& payload);
    // Keep only the first `bytes` of each logged frame (a long transfer needs no payload copies).
    void setLogLimit(int bytes);
    // After this many frames the connection is closed (TCP); 0 never.
    void setCloseAfter(int frames);
    // Job runs: how long one layer takes, in milliseconds; 0 (the default) leaves the job
    // commands to the script and the printer idle, whatever it is sent. Set it before a job.
    void setPrintSpeed(int msPerLayer);

    // The job run: the state as of the last frame received, the layer by the clock.
    State state() const;
    int layerIndex() const; // the layer being printed, from 0; -1 when idle
    int layerCount() const; // of the current job; 0 when idle
    QString taskId() const; // of the current job, or of the last one once idle
    int printsFinished() const;
    int printsCancelled() const;

    // A TCP byte stream: the reply bytes to write back. `close` becomes true when the connection
    // must end (a script's close, or a length no frame can have).
    QByteArray feedStream(const QByteArray& bytes, bool* close);
    // One USB block of 4096 bytes: the reply blocks to queue for the bulk IN endpoint.
    QList<QByteArray> feedBlock(const QByteArray& block);

    QList<Frame> frames() const;
    int frameCount() const;
    qint64 payloadBytes() const;
    void clear();

    // What a built frame carries in its checksum field (bytes 4-7).
    enum class Checksum
    {
        Zero,    // no sum, as the printers' replies come
        Genuine, // the frame writer's sum: CRC-32 of bytes 6 .. length - 1 with the field zero
        Wrong,   // that sum with its lowest bit changed
    };

    // A reply frame, its exact length.
    static QByteArray buildFrame(quint16 commandClass, quint16 command, const QByteArray& payload,
                                 Checksum checksum = Checksum::Zero);
    // The same, zero-padded to one 4096-byte block.
    static QByteArray buildBlock(quint16 commandClass, quint16 command, const QByteArray& payload);

private:
    QByteArray answer(const QByteArray& frame); // under the lock
    // The job commands' answers of a job run (under the lock); null when the script answers.
    QByteArray runJobCommand(quint16 command, const QByteArray& payload, bool* handled);
    QByteArray statusReport();
    void advance(); // the job's clock: waiting -> printing -> the end
    qint64 printedMs() const;

    struct Job
    {
        quint32 size = 0;
        QByteArray md5;
        QByteArray name; // as announced, UTF-8
        QByteArray bytes;
        quint32 received = 0;
        // From the job's summary.
        int layers = 0;
        quint32 seconds = 0;
        quint32 volumeMm3 = 0;
    };

    mutable QMutex m_mutex;
    QList<Frame> m_frames;
    QHash<quint32, QList<QByteArray>> m_script;
    QByteArray m_stream;
    int m_logLimit = -1;
    int m_closeAfter = 0;
    int m_count = 0;
    qint64 m_payloadBytes = 0;

    int m_msPerLayer = 0;
    QElapsedTimer m_clock;
    Job m_announced; // the job being sent
    Job m_job;       // the job being printed, or the last one printed
    State m_state = State::Idle;
    qint64 m_stateSinceMs = 0;    // clock time of the last state change
    qint64 m_printedBeforeMs = 0; // printing time before the last resume
    bool m_waitingReported = false;
    bool m_lastLayerReported = false;
    QString m_taskId;
    int m_tasks = 0;
    int m_finished = 0;
    int m_cancelled = 0;
    QByteArray m_alias; // from the rename command
};
