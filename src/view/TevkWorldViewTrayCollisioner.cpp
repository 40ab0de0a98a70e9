/*
 * Passes each changed box on to the tray, which then updates its collision flags.
 */
#include "TevkWorldViewTrayCollisioner.h"

#include "TevkWorldViewTray.h"

TevkWorldViewTrayCollisioner::TevkWorldViewTrayCollisioner(TevkWorldViewTray* tray) : m_tray(tray) {}

void TevkWorldViewTrayCollisioner::onChanged(const TevkBoundingBoxf& box)
{
    if (m_tray)
        m_tray->checkCollisionWithModels(box);
}
