/*
 * Tells whether an edge is a crease and places points along it, starting from its hanging vertex.
 */
#include "TevkHangLine.h"

#include "TevkHangPoint.h"

#include <cmath>

TevkHangLine::TevkHangLine(QSharedPointer<TevkHangPoint> hangPoint, QVector3D anotherPoint)
    : m_hangPoint(hangPoint), m_anotherPoint(anotherPoint)
{
}

bool TevkHangLine::isEffective(const QVector<QVector3D>& normals)
{
    if (normals.size() != 2)
        return false;
    const QVector3D d = normals[0] - normals[1];
    return std::abs(d.x()) > 1e-6f || std::abs(d.y()) > 1e-6f || std::abs(d.z()) > 1e-6f;
}

bool TevkHangLine::isEffective() const
{
    if (m_faces.size() != 2 || !m_faces[0] || !m_faces[1])
        return false;
    return isEffective(QVector<QVector3D>{m_faces[0]->normal, m_faces[1]->normal});
}

// Steps are counted from the vertex, which is itself left out: length 5 and spacing 2 give points
// at 2 and 4.
QVector<QVector3D> TevkHangLine::supportPoints(float spacing, float angle) const
{
    QVector<QVector3D> points;
    if (!m_hangPoint || !(spacing > 0.0f))
        return points;
    const QVector3D p = m_hangPoint->point();
    const QVector3D v = m_anotherPoint - p;
    const float length = v.length();
    // The dot product over length is the cosine of the angle to +Z, so a larger value means a
    // steeper line. The length test comes first and keeps a zero length out of the division.
    if (length < spacing || QVector3D::dotProduct(v, QVector3D(0, 0, 1)) / length > std::cos(angle))
        return points;
    const int steps = int(std::floor(length / spacing));
    for (int i = 1; i <= steps; ++i) {
        const QVector3D q = p + v * (float(i) * spacing / length);
        if (q.distanceToPoint(p) > length)
            break;
        points.append(q);
    }
    return points;
}
