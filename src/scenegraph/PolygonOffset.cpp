/*
 * Hands the depth offset to the render visitor instead of calling OpenGL directly; without a
 * visitor nothing happens.
 */
#include "PolygonOffset.h"

#include "TevkRenderSceneVistor.h"
#include "TevkState.h"

void PolygonOffset::apply(TevkState& state) const
{
    if (TevkRenderSceneVistor* visitor = state.getRenderVistor())
        visitor->glPolygonOffset(m_factor, m_units);
}
