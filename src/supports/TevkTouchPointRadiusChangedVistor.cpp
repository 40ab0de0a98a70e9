/*
 * Keeps a radius and passes it to the visited touch point's setRadius; without a traverse call the
 * walk ends there.
 */
#include "TevkTouchPointRadiusChangedVistor.h"

#include "TevkTouchSupportInstance.h"

TevkTouchPointRadiusChangedVistor::TevkTouchPointRadiusChangedVistor(float radius)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_radius(radius)
{
}

void TevkTouchPointRadiusChangedVistor::apply(TevkTouchSupportInstance& node)
{
    node.setRadius(m_radius);
}
