#include "TevkEventHub.h"

QSharedPointer<TevkEventHub> TevkEventHub::s_pInstance;

TevkEventHub* TevkEventHub::getInstance()
{
    // GUI thread only: the main window and its pages are its only users.
    if (!s_pInstance)
        s_pInstance.reset(new TevkEventHub);
    return s_pInstance.data();
}

void TevkEventHub::dispatchKeyEvent(QKeyEvent* event)
{
    emit keyPressed(event);
}

void TevkEventHub::dispatchCloseEvent(QCloseEvent* event)
{
    emit closed(event);
}
