#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>

// An application that, while `logging`, prints every event the GUI thread handled for longer than
// `thresholdMs`, with its receiver (and the benchmark's phase, when it names one): to see what a
// stall is made of.
class BenchEventLogApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool logging = false;
    double thresholdMs = 5;
    const char* const* phase = nullptr; // the benchmark's phase name, read at each line; may be null

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!logging || m_depth > 0)
            return QApplication::notify(receiver, event);
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className() + QByteArray(" ") +
                                receiver->objectName().toUtf8();
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > thresholdMs) {
            if (phase)
                std::printf("    %s: event %d to %s: %.1f ms\n", *phase, type, name.constData(), ms);
            else
                std::printf("    event %d to %s: %.1f ms\n", type, name.constData(), ms);
        }
        return done;
    }

private:
    int m_depth = 0;
};
