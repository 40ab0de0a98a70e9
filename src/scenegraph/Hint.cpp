/*
 * Sends the hint to OpenGL, but only when both target and mode are nonzero.
 */
#include "Hint.h"

void Hint::apply(TevkState&) const
{
    if (m_target != 0 && m_mode != 0)
        glHint(m_target, m_mode);
}
