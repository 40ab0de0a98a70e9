/*
 * Makes a foot node from the template mesh of its shape and fits it between two points. The
 * constructor fetches the mesh through a director and builder, attaches it as the child and then
 * sets the transform; setData does the same with a mesh it is given. The point, radius and shape
 * setters only store values, so calcMatrix must follow for a new size or place to show.
 */
#include "TevkSupportFoot.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportFootBuilder.h"

TevkSupportFoot::TevkSupportFoot() = default;

TevkSupportFoot::TevkSupportFoot(TevkSupportParam::SupportShape shape, QVector3D startPoint, QVector3D endPoint,
                                 float radius)
    : m_startPoint(startPoint), m_endPoint(endPoint), m_diameter(radius * 2.0f), m_shape(shape)
{
    TevkSupportFootBuilder builder;
    TevkDirector director(&builder);
    m_data = director.StartMakeSupport(shape);
    replaceMesh({}, m_data);
    calcMatrix();
}

TevkSupportFoot::TevkSupportFoot(const TevkSupportFoot& other)
    : TevkSupportInstance(other), m_startPoint(other.m_startPoint), m_endPoint(other.m_endPoint),
      m_diameter(other.m_diameter), m_data(other.m_data), m_shape(other.m_shape)
{
}

void TevkSupportFoot::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportFoot::setData(const QSharedPointer<TevkSupportData>& mesh)
{
    const QVector3D at = getPosition();
    m_startPoint.setX(at.x());
    m_startPoint.setY(at.y());
    m_endPoint.setX(at.x());
    m_endPoint.setY(at.y());
    // m_data must still hold the old mesh here, as that is the child to remove.
    replaceMesh(m_data, mesh);
    m_data = mesh;
    calcMatrix();
}

void TevkSupportFoot::calcMatrix()
{
    // Radius 2 with points at Z 5 and Z 0 gives scale (4, 4, 5) and a position at Z 2.5.
    setScale(QVector3D(m_diameter, m_diameter, m_startPoint.distanceToPoint(m_endPoint)));
    setPosition((m_startPoint + m_endPoint) / 2.0f);
}
