#pragma once

#include <QString>
#include <QtGlobal>

class QMessageLogContext;

// Why the read of one model file on this thread refused it, in the words of the log. The readers
// say why only in the log, at critical level, as "Loading Error:", the file's name and the reason
// (BaseImporter); while a TevkLoadReason lives, such lines logged on its own thread are kept as
// well as passed on to the log, so that the user can be shown the same words. Scopes may nest on
// one thread (the innermost keeps the lines) and live on several threads at once.
class TevkLoadReason
{
public:
    // name: the file as the reader names it (the path it was given), taken off the front of a
    // reason.
    explicit TevkLoadReason(const QString& name);
    ~TevkLoadReason();
    TevkLoadReason(const TevkLoadReason&) = delete;
    TevkLoadReason& operator=(const TevkLoadReason&) = delete;

    // The first reason logged since construction, without "Loading Error:" and the name; empty
    // when none was logged.
    QString text() const { return m_first; }

    // What a logged line says of name, as text() gives it; empty for a line that is no loading
    // error.
    static QString reasonIn(const QString& logLine, const QString& name);

private:
    // The message handler while any scope lives, on any thread: keeps the line for the scope of
    // the thread that logs it, and passes every line on to the handler it replaced.
    static void keepAndPassOn(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QString m_name;
    QString m_first;
    TevkLoadReason* m_outer = nullptr; // the scope this one nests in, on the same thread
};
