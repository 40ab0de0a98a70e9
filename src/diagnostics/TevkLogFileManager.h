#pragma once

#include <atomic>

#include <QObject>
#include <QString>

class QMessageLogContext;

namespace TevkLog {

// Owns the program's log folder: the first getInstance() creates it or prunes old log files.
// Its message handler writes one line per message to the log file of the day, filtered by the
// output level, which starts at a value that lets nothing through.
class LogManager : public QObject
{
    Q_OBJECT
public:
    static LogManager* getInstance();

    // Levels are numbered debug 0, info 1, warning 2, critical 3, fatal 4; a message is written
    // when its number is at least the output level.
    static void setOutputLevel(int level);
    // Has the signature of a Qt message handler (qInstallMessageHandler).
    static void logCallback(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QString getLogFilePath() const;

    // The start-up housekeeping on a given folder: creates a missing one, otherwise keeps the 31
    // newest files and deletes the older ones whose suffix is "log" in any case.
    static void pruneLogFolder(const QString& folder);

private:
    LogManager();

    static LogManager* m_ins;
    // Read by the handler on any thread; -1 lets nothing through until setOutputLevel().
    static std::atomic<qint32> m_level;
};

} // namespace TevkLog
