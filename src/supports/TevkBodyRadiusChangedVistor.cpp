/*
 * Gives a visited body or foot its new radius through one overload each; both set the radius
 * first, so that calcMatrix runs with the new value in place.
 */
#include "TevkBodyRadiusChangedVistor.h"

#include "TevkSupportBody.h"
#include "TevkSupportFoot.h"

TevkBodyRadiusChangedVistor::TevkBodyRadiusChangedVistor(float radius, QVector3D startPoint, QVector3D endPoint)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_radius(radius), m_startPoint(startPoint), m_endPoint(endPoint)
{
}

void TevkBodyRadiusChangedVistor::apply(TevkSupportBody& node)
{
    node.setRadius(m_radius);
    node.calcMatrix();
}

void TevkBodyRadiusChangedVistor::apply(TevkSupportFoot& node)
{
    node.setRadius(m_radius);
    node.calcMatrix();
}
