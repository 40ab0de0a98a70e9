#include "TevkPositionAttitudeTransfrom.h"

#include <QMatrix4x4>

TevkPositionAttitudeTransfrom::TevkPositionAttitudeTransfrom() = default;

TevkPositionAttitudeTransfrom::TevkPositionAttitudeTransfrom(const TevkPositionAttitudeTransfrom& other)
    : TevkTransform(other), m_position(other.m_position), m_attitude(other.m_attitude), m_scale(other.m_scale)
{
}

void TevkPositionAttitudeTransfrom::setPosition(const QVector3D& position)
{
    // A pure move shifts the cached box instead of recomputing it; only the parents are dirtied.
    const QVector3D delta = position - m_position;
    m_bound.xMin += delta.x();
    m_bound.yMin += delta.y();
    m_bound.zMin += delta.z();
    m_bound.xMax += delta.x();
    m_bound.yMax += delta.y();
    m_bound.zMax += delta.z();
    m_position = position;
    dirtyParentBound();
}

void TevkPositionAttitudeTransfrom::setAttitude(const QQuaternion& attitude)
{
    m_attitude = attitude;
    dirtyBound();
}

void TevkPositionAttitudeTransfrom::setScale(const QVector3D& scale)
{
    m_scale = scale;
    dirtyBound();
}

void TevkPositionAttitudeTransfrom::computeLocalToWorldMatrix(QMatrix4x4& matrix)
{
    matrix.translate(m_position);
    matrix.rotate(m_attitude);
    matrix.scale(m_scale);
}

void TevkPositionAttitudeTransfrom::computeWorldToLocalMatrix(QMatrix4x4& matrix)
{
    // The subclass's own local matrix (with mirroring for a model instance) is the one inverted.
    QMatrix4x4 local;
    computeLocalToWorldMatrix(local);
    matrix = local.inverted();
}
