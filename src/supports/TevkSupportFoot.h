#pragma once

#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"

#include <QSharedPointer>
#include <QVector3D>

// The foot that stands a support on the plate: the shared foot template of its shape, stretched
// to (diameter, diameter, height) and never turned.
class TevkSupportFoot : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportFoot(); // no mesh; for readers that fill the node themselves
    TevkSupportFoot(TevkSupportParam::SupportShape shape, QVector3D startPoint, QVector3D endPoint, float radius);
    TevkSupportFoot(const TevkSupportFoot& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector3D startPoint() const { return m_startPoint; }
    void setStartPoint(const QVector3D& point) { m_startPoint = point; }
    QVector3D endPoint() const { return m_endPoint; }
    void setEndPoint(const QVector3D& point) { m_endPoint = point; }
    TevkSupportParam::SupportShape shape() const { return m_shape; }
    void setShape(TevkSupportParam::SupportShape shape) { m_shape = shape; }
    float radius() const { return m_diameter / 2.0f; }
    void setRadius(float radius) { m_diameter = radius * 2.0f; }
    QSharedPointer<TevkSupportData> getData() const { return m_data; }
    // The points first take the node's current X and Y (a foot may have been moved as a node),
    // then the mesh child is swapped and the foot placed again.
    void setData(const QSharedPointer<TevkSupportData>& mesh);
    void calcMatrix();

private:
    QVector3D m_startPoint;
    QVector3D m_endPoint; // on the plate
    float m_diameter = 0.0f;
    QSharedPointer<TevkSupportData> m_data;
    TevkSupportParam::SupportShape m_shape = TevkSupportParam::Plus;
};
