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

    void setPosition(const QVector3D& position) { m_position = position; }
    QVector3D getPosition() const { return m_position; }
    // A new turn replaces the baked-in turns and puts the pivot back at the origin.
    void setAttitude(const QQuaternion& attitude);
    QQuaternion getAttitude() const { return m_attitude; }

    static QQuaternion startAttitude();

private:
    QVector3D m_pivotPoint;         // centre of the current turn
    QMatrix4x4 m_accumulatedMatrix; // turns baked in by earlier pivot changes
    QVector3D m_position;           // pan in eye space, mm
    QQuaternion m_attitude;         // current turn about the pivot
};
