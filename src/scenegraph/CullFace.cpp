/*
 * Passes the stored mode to glCullFace, which selects the faces but does not switch culling on.
 */
#include "CullFace.h"

void CullFace::apply(TevkState&) const
{
    glCullFace(m_mode);
}
