#pragma once

#include <QString>
#include <QStringList>

// The program's log as a project test sees it: the warnings written while a capture is alive,
// on the test's own thread. Only one capture is alive at a time.
namespace SceneLog {

class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    QStringList lines(QtMsgType type) const;
    // True when a line of that type holds every one of the parts, in order.
    bool has(QtMsgType type, const QStringList& parts) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};

} // namespace SceneLog
