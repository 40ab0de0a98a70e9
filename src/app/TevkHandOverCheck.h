#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>

class QThread;

// Reads a model file that a later start hands over before the running copy answers for it: a file
// the importer cannot read is refused at once, so that the later start fails as the load would,
// instead of ending well while the window reports the fault. The reads run on a thread of their
// own, one at a time in the order the files came, so that the files reach the plate in that order.
class TevkHandOverCheck : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool readable)>;

    explicit TevkHandOverCheck(QObject* parent = nullptr);
    // A read under way is cancelled and waited for; the files still waiting are answered no more.
    ~TevkHandOverCheck() override;

    // Whether the running copy reads path before it takes it: a model file (a project is read by
    // its own loader, which reports its faults in the window).
    static bool checks(const QString& path);
    // Reads path with the importer of its suffix once the reads before it are done, then calls
    // done on this object's thread.
    void check(const QString& path, Done done);

private:
    void startNext();

    struct Pending
    {
        QString path;
        Done done;
    };
    std::deque<Pending> m_pending; // the front one is being read while m_thread runs
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
};
