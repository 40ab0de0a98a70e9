/*
 * Widens the plane's four floats to the doubles glClipPlane takes and sets them under the plane's
 * number.
 */
#include "ClipPlane.h"

#include <qopengl.h>

void ClipPlane::apply(TevkState&) const
{
    const GLdouble equation[4] = {m_plane.x(), m_plane.y(), m_plane.z(), m_plane.w()};
    glClipPlane(GL_CLIP_PLANE0 + m_planeNum, equation);
}
