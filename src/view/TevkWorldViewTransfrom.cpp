#include "TevkWorldViewTransfrom.h"

TevkWorldViewTransfrom::TevkWorldViewTransfrom() : m_attitude(startAttitude()) {}

QQuaternion TevkWorldViewTransfrom::startAttitude()
{
    // Turned 25 degrees about the up axis, then tilted so the plate is seen from 25 degrees above.
    return QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 295.0f) *
           QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, 25.0f);
}

void TevkWorldViewTransfrom::setAttitude(const QQuaternion& attitude)
{
    m_attitude = attitude;
    m_accumulatedMatrix.setToIdentity();
    m_pivotPoint = QVector3D();
}

void TevkWorldViewTransfrom::computeLocalToWorldMatrix(QMatrix4x4& matrix)
{
    matrix.translate(m_position);
    matrix.translate(m_pivotPoint);
    matrix.rotate(m_attitude);
    matrix.translate(-m_pivotPoint);
    matrix *= m_accumulatedMatrix;
}

void TevkWorldViewTransfrom::computeWorldToLocalMatrix(QMatrix4x4& matrix)
{
    QMatrix4x4 local;
    computeLocalToWorldMatrix(local);
    matrix *= local.inverted();
}
