/*
 * Records what Qt logs while a Capture lives and lets a test search it by type and text. The lines
 * and the previous handler are shared by the whole file, because Qt takes a plain function as its
 * handler; so keep to one Capture at a time.
 */
#include "helper_scene_log.h"

#include <QPair>
#include <QVector>

namespace SceneLog {

namespace {
QtMessageHandler s_previous = nullptr;
QVector<QPair<QtMsgType, QString>> s_lines;
} // namespace

Capture::Capture()
{
    s_lines.clear();
    s_previous = qInstallMessageHandler(&Capture::handler);
}

Capture::~Capture()
{
    qInstallMessageHandler(s_previous);
    s_previous = nullptr;
}

void Capture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Recorded before the filter below, so debug and info lines can be searched too.
    s_lines.append(qMakePair(type, message));
    // Debug chatter stays out of the test output; the rest goes on as usual.
    if (s_previous && type != QtDebugMsg && type != QtInfoMsg)
        s_previous(type, context, message);
}

QStringList Capture::lines(QtMsgType type) const
{
    QStringList out;
    for (const auto& line : qAsConst(s_lines)) {
        if (line.first == type)
            out.append(line.second);
    }
    return out;
}

// The parts must follow one another without overlap within one line: {"ab", "b"} matches "abcb"
// but not "abc". An empty list matches any line of the type.
bool Capture::has(QtMsgType type, const QStringList& parts) const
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
            at += part.size();
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace SceneLog
