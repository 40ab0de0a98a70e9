#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>

class QThread;

// Reads a file that a later start hands over before the running copy answers for it: a model or
// project file that its reader cannot read is refused at once, with the reason the reader gives,
// so that the later start fails as the load would, instead of ending well while the window
// reports the fault. Every hand-over passes here, also one with nothing to read (a print, or a
// model, which the running copy leaves to its load so that it is read once): they are answered
// one at a time in the order they came, so that they reach the plate in that order.
class TevkHandOverCheck : public QObject
{
    Q_OBJECT
public:
    // why: the reader's reason for a file it cannot read, as its log line gives it after the file
    // name ("line 11: the vertex coordinate \"blah\" is not a number."); empty when it gave none.
    using Done = std::function<void(bool readable, const QString& why)>;

    explicit TevkHandOverCheck(QObject* parent = nullptr);
    // A read under way is cancelled and waited for; the hand-overs still waiting are answered no
    // more.
    ~TevkHandOverCheck() override;

    // Whether the running copy reads path before it takes it: a model or a project file.
    static bool checks(const QString& path);
    // Once the hand-overs before it are answered, reads path with the reader of its suffix (when
    // checks(path); an empty path or another file passes unread), then calls done on this object's
    // thread.
    void check(const QString& path, Done done);
    // The window is gone: every hand-over not answered yet is answered now, in order, as
    // unreadable without a reason, and the read under way is cancelled.
    void refuseWaiting();
    int waiting() const { return int(m_pending.size()); }

    // The reason as the end of a sentence that names the file first ("Cannot open a.stl: ...").
    static QString asClause(const QString& reason);

private:
    void startNext();
    // Reads path on the calling thread; false with the reader's reason when it cannot be read.
    static bool reads(const QString& path, const std::atomic_bool* cancel, QString* why);

    struct Pending
    {
        QString path;
        Done done;
        quint64 serial = 0;
    };
    std::deque<Pending> m_pending; // the front one is being read while m_thread runs
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    quint64 m_serial = 0;
};
