/*
 * Passes the stored width to glLineWidth when the attribute is applied.
 */
#include "LineWidth.h"

#include <qopengl.h>

void LineWidth::apply(TevkState&) const
{
    glLineWidth(m_width);
}
