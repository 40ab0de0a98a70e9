/*
 * Turns each call into a signal from one object created on first use, passing the result pointer
 * on unchanged to connected slots.
 */
#include "TevkNativeEventManager.h"

TevkNativeEventManager* TevkNativeEventManager::s_pInst = nullptr;

TevkNativeEventManager* TevkNativeEventManager::getInstance()
{
    if (!s_pInst)
        s_pInst = new TevkNativeEventManager;
    return s_pInst;
}

void TevkNativeEventManager::updateNativeEvent(const QByteArray& eventType, void* message, long* result)
{
    emit execNativeEvent(eventType, message, result);
}
