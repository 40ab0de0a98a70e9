/*
 * Makes progress handlers through an installed factory and turns progress within a step into
 * progress of the whole task.
 */
#include "TevkProgressHandler.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
class SilentHandler : public TevkProgressHandler
{
public:
    void update(float) override {}
};

// Installed on the GUI thread, read by workers.
QMutex& makerLock()
{
    // Function-local, so it is constructed on first use, even from another static's start-up.
    static QMutex lock;
    return lock;
}

TevkProgressHandler::Maker& installedMaker()
{
    static TevkProgressHandler::Maker maker;
    return maker;
}
} // namespace

void TevkProgressHandler::installMaker(Maker maker)
{
    QMutexLocker locker(&makerLock());
    installedMaker() = std::move(maker);
}

TevkProgressHandler* TevkProgressHandler::create()
{
    Maker maker;
    {
        QMutexLocker locker(&makerLock());
        maker = installedMaker();
    }
    // The copy is called after the lock is released, so a maker may itself call installMaker()
    // without deadlock.
    TevkProgressHandler* handler = maker ? maker() : nullptr;
    return handler ? handler : new SilentHandler;
}

TevkProgressHandler::TevkProgressHandler(QObject* parent) : QObject(parent) {}

TevkProgressHandler::~TevkProgressHandler() = default;

void TevkProgressHandler::stepUpdate(float stepFraction)
{
    if (stepCount <= 0)
        return;
    // Single precision throughout, as the reports have always been computed.
    const float count = static_cast<float>(stepCount);
    // Step 2 of 4, half done, gives 1/4 + 0.5/4 = 0.375.
    const float done = static_cast<float>(step - 1) / count + stepFraction / count;
    update(done);
}
