/*
 * Puts one handler into Qt's message log and keeps the lines in a list shared by all captures. The
 * first capture alive installs the handler, and the last one to go restores the earlier one.
 * Starting a nested capture also empties the list for the outer one.
 */
#include "TevkLogCapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

namespace {
QMutex s_mutex;
QVector<QPair<QtMsgType, QString>> s_lines;
QtMessageHandler s_previous = nullptr;
int s_captures = 0;
} // namespace

TevkLogCapture::TevkLogCapture()
{
    QMutexLocker lock(&s_mutex);
    s_lines.clear();
    if (s_captures++ == 0)
        s_previous = qInstallMessageHandler(&TevkLogCapture::handler);
}

TevkLogCapture::~TevkLogCapture()
{
    QMutexLocker lock(&s_mutex);
    if (--s_captures == 0)
        qInstallMessageHandler(s_previous);
}

void TevkLogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler previous;
    {
        QMutexLocker lock(&s_mutex);
        s_lines.append(qMakePair(type, message));
        // Copied under the lock but called after its release, so other threads can record lines
        // while the earlier handler writes.
        previous = s_previous;
    }
    // Debug chatter stays out of the test output; the rest goes on as usual.
    if (previous && type != QtDebugMsg && type != QtInfoMsg)
        previous(type, context, message);
}

QStringList TevkLogCapture::lines(QtMsgType type) const
{
    QMutexLocker lock(&s_mutex);
    QStringList out;
    for (const auto& line : qAsConst(s_lines)) {
        if (line.first == type)
            out.append(line.second);
    }
    return out;
}

bool TevkLogCapture::has(QtMsgType type, const QStringList& parts) const
{
    for (const QString& line : lines(type)) {
        int at = 0;
        bool all = true;
        for (const QString& part : parts) {
            at = line.indexOf(part, at);
            if (at < 0) {
                all = false;
                break;
            }
            // The search goes on behind the part just found: in "a b a" the parts "b", "a" match
            // at 2 and 4, while "b", "b" do not.
            at += part.size();
        }
        if (all)
            return true;
    }
    return false;
}

void TevkLogCapture::clear()
{
    QMutexLocker lock(&s_mutex);
    s_lines.clear();
}
