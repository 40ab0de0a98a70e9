#pragma once

#include "TevkModelInstanceManager.h"

#include <QPointer>

class TevkWorldView;

// The 3D view's answer to the repaint requests of the instance and support managers.
class WorldViewDrawCallBack : public TevkModelInstanceManager::RequestDrawCallBack
{
public:
    explicit WorldViewDrawCallBack(TevkWorldView* view);

    // Schedules a repaint; requests before the next frame merge into one.
    void requestDraw() override;

private:
    QPointer<TevkWorldView> m_view; // not owned; null, or gone before the managers stop calling
};
