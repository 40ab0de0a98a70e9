/*
 * Gives a foot both new ends before recomputing its matrix, so that calcMatrix() runs once and on
 * the final pair.
 */
#include "TevkFootPositionChangedVistor.h"

#include "TevkSupportFoot.h"

TevkFootPositionChangedVistor::TevkFootPositionChangedVistor(QVector3D startPoint, QVector3D endPoint)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_startPoint(startPoint), m_endPoint(endPoint)
{
}

void TevkFootPositionChangedVistor::apply(TevkSupportFoot& node)
{
    node.setStartPoint(m_startPoint);
    node.setEndPoint(m_endPoint);
    node.calcMatrix();
}
