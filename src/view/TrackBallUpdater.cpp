/*
 * Copies the state of the selection to the trackball and its handles: whether something is
 * selected, and the centre of its box. With no manager or an empty selection, only the flags are
 * cleared.
 */
#include "TrackBallUpdater.h"

#include "TevkBillBoard.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkTrackBall.h"

TrackBallUpdater::TrackBallUpdater(TevkTrackBall* trackBall, TevkPositionAttitudeTransfrom* holder)
    : m_trackBall(trackBall), m_holder(holder)
{
}

void TrackBallUpdater::onSelected(TevkModelInstanceManager* manager)
{
    // Each entry may be null until its setter has been called, so both loops test it.
    TevkBillBoard* indicators[] = {m_translateIndicator, m_scaleIndicator};
    if (!manager || !manager->hasSelectedInstance()) {
        // The last position stays: the next selection moves them anyway.
        if (m_trackBall)
            m_trackBall->setHasSelectedInstance(false);
        for (TevkBillBoard* indicator : indicators)
            if (indicator)
                indicator->setHasSelectedInstance(false);
        return;
    }
    const TevkBoundingBoxf box = manager->getSelectedInstancesBoundingBox();
    const QVector3D centre = box.center();
    if (m_trackBall)
        m_trackBall->setHasSelectedInstance(true);
    // The trackball gets only the flag; the position goes to its holder.
    if (m_holder)
        m_holder->setPosition(centre);
    for (TevkBillBoard* indicator : indicators) {
        if (!indicator)
            continue;
        indicator->setHasSelectedInstance(true);
        indicator->setPivotPoint(centre);
    }
}
