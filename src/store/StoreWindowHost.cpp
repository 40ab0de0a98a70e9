/*
 * Answers window questions through one process-wide host, falling back to the primary screen's
 * free area or the caller's own window while none is installed.
 */
#include "StoreWindowHost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
StoreWindowHost* g_host = nullptr;
}

void StoreWindowHost::install(StoreWindowHost* host)
{
    // Not owned here; null brings the fallbacks back.
    g_host = host;
}

StoreWindowHost* StoreWindowHost::installed()
{
    return g_host;
}

QSize StoreWindowHost::windowSize()
{
    if (g_host)
        return g_host->mainWindowSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableSize();
    return QSize();
}

QWidget* StoreWindowHost::boxParent(QWidget* fallback)
{
    if (g_host && g_host->mainWindow())
        return g_host->mainWindow();
    return fallback ? fallback->window() : nullptr;
}
