#pragma once

#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"

#include <QVector3D>

// A straight support segment, and a bracing rod: the shared prism of its shape, stretched to
// (diameter, diameter, length) and turned so that its +Z points from the end to the start.
class TevkSupportBody : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportBody(); // no mesh; for readers that fill the node themselves
    TevkSupportBody(TevkSupportParam::SupportShape shape, QVector3D startPoint, QVector3D endPoint, float radius);
    TevkSupportBody(const TevkSupportBody& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector3D startPoint() const { return m_startPoint; }
    void setStartPoint(const QVector3D& point) { m_startPoint = point; }
    QVector3D endPoint() const { return m_endPoint; }
    void setEndPoint(const QVector3D& point) { m_endPoint = point; }
    TevkSupportParam::SupportShape shape() const { return m_shape; }
    void setShape(TevkSupportParam::SupportShape shape) { m_shape = shape; }
    float radius() const { return m_diameter / 2.0f; }
    void setRadius(float radius) { m_diameter = radius * 2.0f; }
    // Places the prism from the stored points and diameter; whoever changed them calls it.
    void calcMatrix();

private:
    QVector3D m_startPoint;
    QVector3D m_endPoint;
    float m_diameter = 0.0f; // mm
    TevkSupportParam::SupportShape m_shape = TevkSupportParam::Plus;
};
