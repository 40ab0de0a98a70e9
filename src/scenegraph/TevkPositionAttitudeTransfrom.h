#pragma once

#include "TevkTransform.h"

#include <QQuaternion>
#include <QVector3D>

// Places its children by scale, then attitude, then position: the base of every model instance
// and support part, so this order decides where everything on the build plate is drawn.
class TevkPositionAttitudeTransfrom : public TevkTransform
{
public:
    TevkPositionAttitudeTransfrom();
    TevkPositionAttitudeTransfrom(const TevkPositionAttitudeTransfrom& other);

    void setPosition(const QVector3D& position);
    QVector3D getPosition() const { return m_position; }
    void setAttitude(const QQuaternion& attitude);
    QQuaternion getAttitude() const { return m_attitude; }
    void setScale(const QVector3D& scale);
    QVector3D getScale() const { return m_scale; }

    void computeLocalToWorldMatrix(QMatrix4x4& matrix) override;
    void computeWorldToLocalMatrix(QMatrix4x4& matrix) override;

protected:
    QVector3D m_position{0.0f, 0.0f, 0.0f};
    QQuaternion m_attitude;
    QVector3D m_scale{1.0f, 1.0f, 1.0f};
};
