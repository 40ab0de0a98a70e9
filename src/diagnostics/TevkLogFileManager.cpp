#include "TevkLogFileManager.h"

#include "TevkOSWrapperFunctions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace TevkLog {

LogManager* LogManager::m_ins = nullptr;
std::atomic<qint32> LogManager::m_level{-1};

namespace {

// The number of newest files that stay whatever their suffix.
constexpr int kKeptFiles = 31;

// Resolved once: the handler runs on any thread, and the resolver also reads the current printer
// type, which the GUI thread may be changing meanwhile. The folder does not depend on it.
QString logFolder()
{
    static const QString folder = CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("LOG_DIR"));
    return folder;
}

QString dayFilePath(const QString& folder)
{
    return folder + QStringLiteral("/log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".log");
}

// A message with a line break would otherwise look like two entries (or a forged one) in the
// day's file; escaped, one message stays one line.
QString oneLine(const QString& message)
{
    QString text = message;
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

} // namespace

LogManager::LogManager() = default;

LogManager* LogManager::getInstance()
{
    if (!m_ins) {
        m_ins = new LogManager;
        pruneLogFolder(logFolder());
    }
    return m_ins;
}

void LogManager::pruneLogFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        dir.mkpath(QStringLiteral("."));
        return;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time);
    for (int i = kKeptFiles; i < files.size(); ++i) {
        if (files.at(i).suffix().compare(QLatin1String("log"), Qt::CaseInsensitive) == 0)
            QFile::remove(files.at(i).absoluteFilePath());
    }
}

void LogManager::setOutputLevel(int level)
{
    m_level.store(level, std::memory_order_relaxed);
}

QString LogManager::getLogFilePath() const
{
    return dayFilePath(logFolder());
}

void LogManager::logCallback(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString function = context.function ? QString::fromLocal8Bit(context.function) : QString();

    const char* word = nullptr;
    quint32 least = 0;
    switch (type) {
    case QtDebugMsg:
        word = "debug";
        least = 0;
        break;
    case QtInfoMsg:
        word = "info";
        least = 1;
        break;
    case QtWarningMsg:
        word = "warning";
        least = 2;
        break;
    case QtCriticalMsg:
        word = "critical";
        least = 3;
        break;
    case QtFatalMsg:
        word = "fatal";
        least = 4;
        break;
    }
    if (!word || static_cast<quint32>(m_level.load(std::memory_order_relaxed)) > least)
        return;

    const QString line = QCoreApplication::translate("TevkLog::LogManager", "[%1][%2][%3][%4]")
                             .arg(QLatin1String(word), time, function, QString::number(context.line)) +
                         oneLine(message);
    const QString path = dayFilePath(logFolder());

    static QMutex mutex;
    QMutexLocker lock(&mutex);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << line << "\n";
}

} // namespace TevkLog
