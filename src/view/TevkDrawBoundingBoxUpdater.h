#pragma once

#include "TevkModelInstanceManager.h"

class TevkBox;

// The selection's box is drawn around it; an empty selection leaves nothing to draw.
class TevkDrawBoundingBoxUpdater : public TevkModelInstanceManager::OnBoundingBoxChangedListener
{
public:
    explicit TevkDrawBoundingBoxUpdater(TevkBox* box);

    void onChanged(const TevkBoundingBoxf& box) override;

private:
    TevkBox* m_box; // not owned; may be null
};
