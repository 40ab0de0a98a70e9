#include "TevkPreviewWriters.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <utility>

namespace {

struct Writers
{
    QMutex mutex;
    QThreadPool* pool = nullptr; // made with the first write, ended by finish()
    bool ended = false;
};

// Holds no write itself: a pool kept in a static would be waited for in the static destructors,
// after the application and the image writers' globals are gone.
Writers& writers()
{
    static Writers w;
    return w;
}

} // namespace

bool TevkPreviewWriters::start(std::function<void()> write)
{
    Writers& w = writers();
    QMutexLocker lock(&w.mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (w.ended || !app)
        return false;
    if (!w.pool) {
        w.pool = new QThreadPool;
        w.pool->setMaxThreadCount(1);
        // The end of exec() comes first; the destruction of the application object covers the
        // ends without it (an early return, a test).
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &TevkPreviewWriters::finish);
        qAddPostRoutine(&TevkPreviewWriters::finish);
    }
    w.pool->start(std::move(write));
    return true;
}

void TevkPreviewWriters::finish()
{
    Writers& w = writers();
    QThreadPool* pool = nullptr;
    {
        QMutexLocker lock(&w.mutex);
        w.ended = true;
        pool = std::exchange(w.pool, nullptr);
    }
    if (!pool)
        return;
    pool->clear();
    pool->waitForDone();
    delete pool;
}
