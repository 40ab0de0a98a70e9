/*
 * Sends progress to the installed host, or to the widgets library's own bar when no host is
 * installed.
 */
#include "TevkPanelHost.h"

#include "TevkProgressBar.h"

#include <QMutexLocker>

namespace {
TevkPanelHost* s_host = nullptr;
}

TevkPanelHost::~TevkPanelHost()
{
    // A host that has already been replaced must not remove its successor.
    if (s_host == this)
        s_host = nullptr;
}

void TevkPanelHost::install(TevkPanelHost* host)
{
    s_host = host;
}

TevkPanelHost* TevkPanelHost::installed()
{
    return s_host;
}

void TevkPanelHost::showProgress(const QString& text, int percent)
{
    if (s_host) {
        s_host->setProgressInfo(text, percent);
        return;
    }
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}
