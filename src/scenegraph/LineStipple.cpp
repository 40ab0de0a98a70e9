/*
 * Passes the stored repeat factor and bit pattern to glLineStipple.
 */
#include "LineStipple.h"

#include <qopengl.h>

void LineStipple::apply(TevkState&) const
{
    glLineStipple(m_factor, m_pattern);
}
