/*
 * Collects the images and points found for one rectangle and tells whether a new point is too
 * close to the real ones held. Face-keyed points go into maps and are not repeated within a key.
 * The other valid points and their normals are two parallel lists that must change together.
 */
#include "TevkEffectiveRect.h"

void TevkEffectiveRect::addImage(const QImage& image)
{
    if (!m_images.contains(image))
        m_images.append(image);
}

void TevkEffectiveRect::addEffectivePoint(long key, const QVector3D& point)
{
    QVector<QVector3D>& points = m_effectivePoints[key];
    if (!points.contains(point))
        points.append(point);
}

void TevkEffectiveRect::addEffectiveReal3DPoint(long key, const QVector3D& point, const QVector3D& normal)
{
    QVector<QVector3D>& points = m_realPoints[key];
    if (!points.contains(point))
        points.append(point);
    // The latest normal replaces the key's earlier one, even when the point was already held.
    m_faceNormals.insert(key, normal);
}

QVector3D TevkEffectiveRect::getPointNormal(const QVector3D& p) const
{
    const int at = m_otherPoints.indexOf(p);
    if (at < 0 || at >= m_otherNormals.size())
        return QVector3D();
    return m_otherNormals[at].normalized();
}

bool TevkEffectiveRect::EffectiveRealPoint(const QVector<QVector3D>& points, const QVector3D& p, float spacing)
{
    // With spacing 5 the limit is 4: a point 3.9 away fails, one 4.1 away passes.
    for (const QVector3D& q : points)
        if (q.distanceToPoint(p) < 0.8f * spacing)
            return false;
    return true;
}

bool TevkEffectiveRect::EffectiveRealPoint(long, const QVector3D& p, float spacing) const
{
    for (const QVector<QVector3D>& points : m_realPoints)
        if (!EffectiveRealPoint(points, p, spacing))
            return false;
    return true;
}

void TevkEffectiveRect::addOtherValid3DPoint(const QVector3D& p, const QPointF&, float spacing, const QVector3D& normal)
{
    // For a unit normal 0.5 is the cosine of 60 degrees, so only faces within 60 degrees of
    // straight down get past.
    if (QVector3D::dotProduct(normal, QVector3D(0, 0, -1)) < 0.5f)
        return;
    // Runs backwards so that a removal does not shift entries still to be visited. Lower
    // neighbours stay, and p is added beside them.
    for (int i = m_otherPoints.size() - 1; i >= 0; --i) {
        const QVector3D& q = m_otherPoints[i];
        if (q.distanceToPoint(p) < 2.0f * spacing && q.z() > p.z()) {
            m_otherPoints.remove(i);
            m_otherNormals.remove(i);
        }
    }
    m_otherPoints.append(p);
    m_otherNormals.append(normal);
}
