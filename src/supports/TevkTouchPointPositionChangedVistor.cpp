/*
 * Keeps a position and writes it into the visited touch point; apply never calls traverse, so the
 * walk ends there.
 */
#include "TevkTouchPointPositionChangedVistor.h"

#include "TevkTouchSupportInstance.h"

TevkTouchPointPositionChangedVistor::TevkTouchPointPositionChangedVistor(QVector3D position)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_position(position)
{
}

void TevkTouchPointPositionChangedVistor::apply(TevkTouchSupportInstance& node)
{
    node.setPosition(m_position);
}
