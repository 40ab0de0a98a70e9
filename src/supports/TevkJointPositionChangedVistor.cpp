/*
 * Hands the position stored at construction to each joint visited; several joints would all
 * receive the same one.
 */
#include "TevkJointPositionChangedVistor.h"

#include "TevkSupportJoint.h"

TevkJointPositionChangedVistor::TevkJointPositionChangedVistor(QVector3D position)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_position(position)
{
}

void TevkJointPositionChangedVistor::apply(TevkSupportJoint& node)
{
    node.setPosition(m_position);
}
