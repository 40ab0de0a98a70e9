#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// Timestamps of the start-up steps for the start-up benchmark, written to standard error as
// "tevk-trace <milliseconds since the process began> <step>". Off unless the environment names
// TEVK_STARTUP_TRACE ("1": trace; "exit": trace and quit after the first frame).
class TevkStartupTrace : public QObject
{
    Q_OBJECT
public:
    static TevkStartupTrace& instance();

    bool enabled() const { return m_enabled; }
    void mark(const char* step);
    // Marks "first-frame" at the first paint of `window` (and quits when asked to).
    void watchFirstFrame(QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TevkStartupTrace();

    bool m_enabled = false;
    bool m_exitAfterFrame = false;
    qint64 m_processStartMs = 0; // process start, milliseconds since the epoch
};
