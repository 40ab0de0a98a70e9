#pragma once

#include "TevkTransform.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

// The camera of the 3D view: everything shown hangs below it, so its matrix is the view's turn
// and pan. L = T(position) T(pivot) R(attitude) T(-pivot) accumulated.
class TevkWorldViewTransfrom : public TevkTransform
{
public:
    TevkWorldViewTransfrom();

    void computeLocalToWorldMatrix(QMatrix4x4& matrix) override;
    void computeWorldToLocalMatrix(QMatrix4x4& matrix) override;

    // Back to the start attitude, no pan, pivot at the origin, nothing accumulated.
    void reset();

    void setPosition(const QVector3D& position) { m_position = position; }
    QVector3D getPosition() const { return m_position; }
    // Adds an eye-space pan step.
    void move(const QVector3D& delta) { m_position += delta; }
    // A new turn replaces the baked-in turns and puts the pivot back at the origin.
    void setAttitude(const QQuaternion& attitude);
    QQuaternion getAttitude() const { return m_attitude; }

    // Turns about the eye's x axis; a step that would tip the scene's up axis into the lower half
    // of the screen is halved until it passes, at most nine times, else refused.
    void rotatePitch(float degrees);
    // Turns about the scene's up axis as it lies on screen, turntable-fashion.
    void rotateYaw(float degrees);
    // Makes the scene point the centre of later turns without moving the picture.
    void setPivotPoint(const QVector3D& point);
    QVector3D getPivotPoint() const { return m_pivotPoint; }
    QMatrix4x4 getAccumulatedMatrix() const { return m_accumulatedMatrix; }

    static QQuaternion startAttitude();

private:
    // T(pivot) R(attitude) T(-pivot) accumulated: the turn part of L.
    QMatrix4x4 turnMatrix(const QQuaternion& attitude) const;

    QVector3D m_pivotPoint;         // centre of the current turn
    QMatrix4x4 m_accumulatedMatrix; // turns baked in by earlier pivot changes
    QVector3D m_position;           // pan in eye space, mm
    QQuaternion m_attitude;         // current turn about the pivot
};
