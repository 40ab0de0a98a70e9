/*
 * Composes position, mirror, attitude and scale into one placement matrix, and gets the reverse
 * mapping by inverting that same matrix.
 */
#include "TevkModelInstance.h"

#include <QMatrix4x4>

TevkModelInstance::TevkModelInstance() = default;

TevkModelInstance::TevkModelInstance(const TevkModelInstance& other)
    : TevkPositionAttitudeTransfrom(other), m_unitScale(other.m_unitScale), m_valueUnit(other.m_valueUnit),
      m_mirrorFlag(other.m_mirrorFlag)
{
}

void TevkModelInstance::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkModelInstance::setMirrorFlag(int flag)
{
    m_mirrorFlag = flag;
    dirtyBound();
}

// Multiplies onto what matrix already holds, so pass an identity to get this transform alone.
void TevkModelInstance::computeLocalToWorldMatrix(QMatrix4x4& matrix)
{
    // The mirror acts in the plate's axes, after rotation and scaling, about the instance origin.
    matrix.translate(m_position);
    // Flag 5, X and Z, gives the factors -1, 1, -1.
    matrix.scale((m_mirrorFlag & MirrorX) ? -1.0f : 1.0f, (m_mirrorFlag & MirrorY) ? -1.0f : 1.0f,
                 (m_mirrorFlag & MirrorZ) ? -1.0f : 1.0f);
    matrix.rotate(m_attitude);
    matrix.scale(m_scale);
}

void TevkModelInstance::computeWorldToLocalMatrix(QMatrix4x4& matrix)
{
    QMatrix4x4 local;
    computeLocalToWorldMatrix(local);
    // Overwrites the caller's matrix instead of multiplying onto it; with a zero scale component
    // nothing can be inverted and the result is the identity.
    matrix = local.inverted();
}
