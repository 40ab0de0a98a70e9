/*
 * Writes both new ends into the visited node before calcMatrix, so that the matrix is recomputed
 * once, with the pair complete.
 */
#include "TevkBodyPositionChangedVistor.h"

#include "TevkSupportBody.h"

TevkBodyPositionChangedVistor::TevkBodyPositionChangedVistor(float radius, QVector3D startPoint, QVector3D endPoint)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_radius(radius), m_startPoint(startPoint), m_endPoint(endPoint)
{
}

void TevkBodyPositionChangedVistor::apply(TevkSupportBody& node)
{
    node.setStartPoint(m_startPoint);
    node.setEndPoint(m_endPoint);
    node.calcMatrix();
}
