#pragma once

#include <QMap>
#include <QQuaternion>
#include <QVector3D>

// Time-keyed control points (position, rotation, scale) with swinging, repeating or single play.
class TevkAnimationPath
{
public:
    class ControlPoint
    {
    public:
        ControlPoint() = default;
        ControlPoint(const QVector3D& position, const QQuaternion& rotation = QQuaternion(),
                     const QVector3D& scale = QVector3D(1.0f, 1.0f, 1.0f))
            : m_position(position), m_rotation(rotation), m_scale(scale)
        {
        }

        const QVector3D& getPosition() const { return m_position; }
        void setPosition(const QVector3D& position) { m_position = position; }
        const QQuaternion& getRotation() const { return m_rotation; }
        void setRotation(const QQuaternion& rotation) { m_rotation = rotation; }
        const QVector3D& getScale() const { return m_scale; }
        void setScale(const QVector3D& scale) { m_scale = scale; }

    private:
        QVector3D m_position{0.0f, 0.0f, 0.0f};
        QQuaternion m_rotation;
        QVector3D m_scale{1.0f, 1.0f, 1.0f};
    };

    enum LoopMode
    {
        SWING = 0,
        LOOP = 1,
        NO_LOOPING = 2
    };

    TevkAnimationPath() = default;

    void insert(double time, const ControlPoint& point);
    bool getInterpolatedControlPoint(double time, ControlPoint& point) const;

    void setLoopMode(int mode) { m_loopMode = mode; }
    int getLoopMode() const { return m_loopMode; }
    const QMap<double, ControlPoint>& getTimeControlPointMap() const { return m_points; }

private:
    int m_loopMode = NO_LOOPING; // 0 swings, 1 repeats, anything else plays once
    QMap<double, ControlPoint> m_points;
    // Set the first time a one-shot path is asked past its end; a const query records it.
    mutable bool m_pastEnd = false;
};
