/*
 * Makes a straight support segment by fetching the mesh for its shape and fitting it between two
 * points. The builder receives no points or radius; the node's scale, attitude and position alone
 * give the segment its size and place.
 */
#include "TevkSupportBody.h"

#include "TevkDirector.h"
#include "TevkSupportBodyBuilder.h"
#include "TevkSupportData.h"

#include <QQuaternion>

TevkSupportBody::TevkSupportBody() = default;

TevkSupportBody::TevkSupportBody(TevkSupportParam::SupportShape shape, QVector3D startPoint, QVector3D endPoint,
                                 float radius)
    : m_startPoint(startPoint), m_endPoint(endPoint), m_diameter(radius * 2.0f), m_shape(shape)
{
    TevkSupportBodyBuilder builder;
    TevkDirector director(&builder);
    replaceMesh({}, director.StartMakeSupport(shape));
    calcMatrix();
}

TevkSupportBody::TevkSupportBody(const TevkSupportBody& other)
    : TevkSupportInstance(other), m_startPoint(other.m_startPoint), m_endPoint(other.m_endPoint),
      m_diameter(other.m_diameter), m_shape(other.m_shape)
{
}

void TevkSupportBody::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

// A start at (0, 0, 10) and an end at (0, 0, 4) give length 6, no turn and a position at z = 7.
void TevkSupportBody::calcMatrix()
{
    const float length = m_startPoint.distanceToPoint(m_endPoint);
    setScale(QVector3D(m_diameter, m_diameter, length));
    setAttitude(QQuaternion::rotationTo(QVector3D(0.0f, 0.0f, length), m_startPoint - m_endPoint));
    setPosition((m_startPoint + m_endPoint) / 2.0f);
}
