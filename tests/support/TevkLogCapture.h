#pragma once

#include <QString>
#include <QStringList>

// Collects the messages of the program's log while alive (from any thread) and passes them on,
// all but debug chatter. Captures may nest; the lines are shared.
class TevkLogCapture
{
public:
    TevkLogCapture();
    ~TevkLogCapture();
    TevkLogCapture(const TevkLogCapture&) = delete;
    TevkLogCapture& operator=(const TevkLogCapture&) = delete;

    QStringList lines(QtMsgType type) const;
    // True when a line of that type holds every one of the parts, in order.
    bool has(QtMsgType type, const QStringList& parts) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
