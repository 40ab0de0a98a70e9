#include "TevkStartupTrace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
// When the process began, from the kernel's record, so that loading the libraries counts too.
qint64 processStartMsSinceEpoch()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return QDateTime::currentMSecsSinceEpoch();
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    if (fields.size() < 20 || up <= 0)
        return QDateTime::currentMSecsSinceEpoch();
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double startedSecondsAfterBoot = fields.at(19).toDouble() / ticks; // field 22, starttime
    return QDateTime::currentMSecsSinceEpoch() - qint64((up - startedSecondsAfterBoot) * 1000.0);
}
} // namespace

TevkStartupTrace& TevkStartupTrace::instance()
{
    static TevkStartupTrace trace;
    return trace;
}

TevkStartupTrace::TevkStartupTrace()
{
    const QByteArray mode = qgetenv("TEVK_STARTUP_TRACE");
    m_enabled = !mode.isEmpty();
    m_exitAfterFrame = mode == "exit";
    if (m_enabled)
        m_processStartMs = processStartMsSinceEpoch();
}

void TevkStartupTrace::mark(const char* step)
{
    if (!m_enabled)
        return;
    std::fprintf(stderr, "tevk-trace %lld %s\n",
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch() - m_processStartMs), step);
    std::fflush(stderr);
}

void TevkStartupTrace::watchFirstFrame(QObject* window)
{
    if (m_enabled && window)
        window->installEventFilter(this);
}

bool TevkStartupTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // The frame is on screen once this paint has been handed over.
        QTimer::singleShot(0, this, [this] {
            mark("first-frame");
            if (m_exitAfterFrame)
                QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}
