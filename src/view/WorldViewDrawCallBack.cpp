#include "WorldViewDrawCallBack.h"

#include "TevkWorldView.h"

void WorldViewDrawCallBack::requestDraw()
{
    if (m_view)
        m_view->update();
}
