#include "TevkDefaltProgressHandler.h"

#include "TevkClamp.h"
#include "TevkProgressBar.h"

#include <QMutexLocker>

#include <cmath>
#include <limits>

TevkDefaltProgressHandler::TevkDefaltProgressHandler(QObject* parent) : TevkProgressHandler(parent)
{
    // Automatic connection: a report from a worker thread reaches the bar queued on the GUI
    // thread, in the order the reports were made. Under the lock, so that the bar cannot go away
    // on the GUI thread between the test and the connection.
    QMutexLocker locker(&probar_lock);
    if (probar_wid)
        connect(this, &TevkDefaltProgressHandler::percentUpdate, probar_wid, &TevkProgressBar::setinfo);
}

TevkDefaltProgressHandler::~TevkDefaltProgressHandler() = default;

void TevkDefaltProgressHandler::install()
{
    TevkProgressHandler::installMaker([] { return new TevkDefaltProgressHandler(); });
}

void TevkDefaltProgressHandler::update(float fraction)
{
    // Rounded up, never to the nearest: a task that has started never reads 0%.
    const float scaled = std::ceil(fraction * 100.0f);
    // A broken fraction (NaN) reads 0%, never an undefined integer.
    const int percent = TevkClamp::toInt(scaled, std::numeric_limits<int>::min(), 100);
    const QString caption = title + QString::number(percent) + QLatin1Char('%') + suffix;
    emit percentUpdate(caption, percent);
}
