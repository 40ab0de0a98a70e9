#include "TevkLoadReason.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace {

const QLatin1String kPrefix("Loading Error:");

thread_local TevkLoadReason* t_current = nullptr;

QMutex s_installLock;
int s_scopes = 0;       // alive on all threads; guarded by s_installLock
bool s_inChain = false; // the handler is in the log's chain; guarded by s_installLock
// The program's log file or a test's recorder. Written before the first line can reach the
// handler through it, and never cleared: a handler put on top of this one may pass on to it later.
std::atomic<QtMessageHandler> s_passOn{nullptr};

} // namespace

TevkLoadReason::TevkLoadReason(const QString& name) : m_name(name), m_outer(t_current)
{
    t_current = this;
    QMutexLocker lock(&s_installLock);
    // Already in the chain, under a handler put on top of this one while a scope lived: installing
    // again would make this one pass on to that one, which passes on to this one, for ever.
    if (s_scopes++ == 0 && !s_inChain) {
        const QtMessageHandler before = qInstallMessageHandler(&TevkLoadReason::keepAndPassOn);
        if (before != &TevkLoadReason::keepAndPassOn)
            s_passOn.store(before);
        s_inChain = true;
    }
}

TevkLoadReason::~TevkLoadReason()
{
    t_current = m_outer;
    QMutexLocker lock(&s_installLock);
    if (--s_scopes == 0) {
        const QtMessageHandler now = qInstallMessageHandler(s_passOn.load());
        if (now == &TevkLoadReason::keepAndPassOn) {
            s_inChain = false;
        } else {
            // A handler installed on top of this one meanwhile stays where it is, and passes on to
            // this one, which passes on without keeping anything.
            qInstallMessageHandler(now);
        }
    }
}

void TevkLoadReason::keepAndPassOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    TevkLoadReason* scope = t_current;
    if (type == QtCriticalMsg && scope && scope->m_first.isEmpty())
        scope->m_first = reasonIn(text, scope->m_name);
    if (const QtMessageHandler passOn = s_passOn.load())
        passOn(type, context, text);
    else // only between the handler going in and the old one being known
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

QString TevkLoadReason::reasonIn(const QString& logLine, const QString& name)
{
    const int at = logLine.indexOf(kPrefix);
    if (at < 0)
        return QString();
    QString reason = logLine.mid(at + kPrefix.size()).trimmed();
    if (!name.isEmpty() && reason.startsWith(name))
        reason = reason.mid(name.size()).trimmed();
    return reason;
}
