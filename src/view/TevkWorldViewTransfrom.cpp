/*
 * Keeps a camera's turn and pan and composes them into one matrix. Turns collect in the attitude,
 * and setPivotPoint() moves them into the accumulated matrix so that a new turn can start about
 * another point. Pitch and yaw both read the up axis through turnMatrix(), so they see the
 * baked-in turns too.
 */
#include "TevkWorldViewTransfrom.h"

TevkWorldViewTransfrom::TevkWorldViewTransfrom() : m_attitude(startAttitude()) {}

QQuaternion TevkWorldViewTransfrom::startAttitude()
{
    // Turned 25 degrees about the up axis, then tilted so the plate is seen from 25 degrees above.
    return QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 295.0f) *
           QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, 25.0f);
}

void TevkWorldViewTransfrom::reset()
{
    m_attitude = startAttitude();
    m_accumulatedMatrix.setToIdentity();
    m_position = QVector3D();
    m_pivotPoint = QVector3D();
}

void TevkWorldViewTransfrom::setAttitude(const QQuaternion& attitude)
{
    // The new attitude is the whole turn, so the baked-in turns must go with the old one; the pan
    // stays, unlike in reset().
    m_attitude = attitude;
    m_accumulatedMatrix.setToIdentity();
    m_pivotPoint = QVector3D();
}

QMatrix4x4 TevkWorldViewTransfrom::turnMatrix(const QQuaternion& attitude) const
{
    QMatrix4x4 turn;
    turn.translate(m_pivotPoint);
    turn.rotate(attitude);
    turn.translate(-m_pivotPoint);
    return turn * m_accumulatedMatrix;
}

void TevkWorldViewTransfrom::rotatePitch(float degrees)
{
    // Qt's quaternion product rounds even with the identity; no turn must not nudge the camera.
    if (degrees == 0.0f)
        return;
    // From the start attitude, where the up axis is 65 degrees short of the limit, a step of 100
    // fails and its half, 50, is taken.
    float step = degrees;
    for (int attempt = 0; attempt < 10; ++attempt, step *= 0.5f) {
        const QQuaternion q = QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, step);
        QMatrix4x4 candidate;
        candidate.rotate(q);
        candidate *= turnMatrix(m_attitude);
        // Third column: where the scene's up axis points in eye space.
        if (candidate.mapVector(QVector3D(0.0f, 0.0f, 1.0f)).y() > 0.0f) {
            m_attitude = q * m_attitude;
            return;
        }
    }
}

void TevkWorldViewTransfrom::rotateYaw(float degrees)
{
    if (degrees == 0.0f)
        return;
    // The axis is taken in eye space because the new turn is multiplied on the left; turning about
    // it leaves the up axis, and so the pitch limit, unchanged.
    const QVector3D axis = turnMatrix(m_attitude).mapVector(QVector3D(0.0f, 0.0f, 1.0f));
    m_attitude = QQuaternion::fromAxisAndAngle(axis, degrees) * m_attitude;
}

void TevkWorldViewTransfrom::setPivotPoint(const QVector3D& point)
{
    // Bake first: turnMatrix() still needs the old pivot and attitude. With the attitude then at
    // identity, the two pivot shifts cancel and the matrix stays the same.
    m_accumulatedMatrix = turnMatrix(m_attitude);
    m_pivotPoint = m_accumulatedMatrix.map(point);
    m_attitude = QQuaternion();
}

void TevkWorldViewTransfrom::computeLocalToWorldMatrix(QMatrix4x4& matrix)
{
    matrix.translate(m_position);
    matrix *= turnMatrix(m_attitude);
}

void TevkWorldViewTransfrom::computeWorldToLocalMatrix(QMatrix4x4& matrix)
{
    QMatrix4x4 local;
    computeLocalToWorldMatrix(local);
    matrix *= local.inverted();
}
