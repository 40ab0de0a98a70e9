/*
 * Turns a draw request into the view's update(), if the view still exists.
 */
#include "WorldViewDrawCallBack.h"

#include "TevkWorldView.h"

WorldViewDrawCallBack::WorldViewDrawCallBack(TevkWorldView* view) : m_view(view) {}

void WorldViewDrawCallBack::requestDraw()
{
    if (m_view)
        m_view->update();
}
