#pragma once

#include "TevkStateAttribute.h"

#include <QVector4D>

// A user clip plane; several planes coexist under their plane numbers.
class ClipPlane : public TevkStateAttribute
{
public:
    ClipPlane() = default;
    ClipPlane(unsigned int number, const QVector4D& plane) : m_plane(plane), m_planeNum(number) {}

    void setClipPlane(const QVector4D& plane) { m_plane = plane; }
    QVector4D getClipPlane() const { return m_plane; }
    void setClipPlaneNum(unsigned int number) { m_planeNum = number; }
    unsigned int getClipPlaneNum() const { return m_planeNum; }

    TevkStateAttribute* createDefault() const override { return new ClipPlane(m_planeNum, QVector4D()); }
    Type getType() const override { return CLIPPLANE; }
    unsigned int getMember() const override { return m_planeNum; }
    void apply(TevkState& state) const override;

private:
    QVector4D m_plane;           // (a, b, c, d) in eye coordinates
    unsigned int m_planeNum = 0; // GL_CLIP_PLANE0 + this
};
