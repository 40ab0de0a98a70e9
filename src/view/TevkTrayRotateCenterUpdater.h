#pragma once

#include "TevkModelInstanceManager.h"

class TevkWorldViewTransfrom;

// The camera turns about the centre of the selection's footprint on the plate.
class TevkTrayRotateCenterUpdater : public TevkModelInstanceManager::OnBoundingBoxChangedListener
{
public:
    explicit TevkTrayRotateCenterUpdater(TevkWorldViewTransfrom* camera);

    void onChanged(const TevkBoundingBoxf& box) override;

private:
    TevkWorldViewTransfrom* m_camera; // not owned; may be null
};
