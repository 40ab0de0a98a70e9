#pragma once

#include "TevkModelInstanceManager.h"

class TevkWorldViewTray;

// The build plate's warning walls follow the box of all models.
class TevkWorldViewTrayCollisioner : public TevkModelInstanceManager::OnBoundingBoxChangedListener
{
public:
    explicit TevkWorldViewTrayCollisioner(TevkWorldViewTray* tray);

    void onChanged(const TevkBoundingBoxf& box) override;

private:
    TevkWorldViewTray* m_tray; // not owned; may be null
};
