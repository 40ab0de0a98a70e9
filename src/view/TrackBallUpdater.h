#pragma once

#include "TevkModelInstanceManager.h"

class TevkBillBoard;
class TevkPositionAttitudeTransfrom;
class TevkTrackBall;

// Keeps the trackball and the two handles at the centre of the selection: the instance manager
// calls it each time it recomputes the selection's box. Owns none of what it moves.
class TrackBallUpdater : public TevkModelInstanceManager::OnSelectedListener
{
public:
    TrackBallUpdater(TevkTrackBall* trackBall, TevkPositionAttitudeTransfrom* holder);

    void setTranslateIndicator(TevkBillBoard* indicator) { m_translateIndicator = indicator; }
    void setScaleIndicator(TevkBillBoard* indicator) { m_scaleIndicator = indicator; }

    void onSelected(TevkModelInstanceManager* manager) override;

private:
    TevkTrackBall* m_trackBall;                    // not owned
    TevkPositionAttitudeTransfrom* m_holder;       // not owned
    TevkBillBoard* m_translateIndicator = nullptr; // not owned
    TevkBillBoard* m_scaleIndicator = nullptr;     // not owned
};
