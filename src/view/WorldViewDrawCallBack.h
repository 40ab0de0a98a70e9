#pragma once

#include "TevkModelInstanceManager.h"

class TevkWorldView;

// The 3D view's answer to the repaint requests of the instance and support managers.
class WorldViewDrawCallBack : public TevkModelInstanceManager::RequestDrawCallBack
{
public:
    explicit WorldViewDrawCallBack(TevkWorldView* view) : m_view(view) {}

    // Schedules a repaint; requests before the next frame merge into one.
    void requestDraw() override;

private:
    TevkWorldView* m_view; // not owned; must outlive this callback
};
