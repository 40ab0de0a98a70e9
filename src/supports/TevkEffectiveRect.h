#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRect>
#include <QVector3D>
#include <QVector>

// The bookkeeping of one rectangle of an off-screen sample image: its images, the points found
// in it per face key and the other valid points with their normals.
class TevkEffectiveRect
{
public:
    QRect rect() const { return m_rect; }
    void setRect(const QRect& rect) { m_rect = rect; }
    QPointF center() const { return m_center; }
    void setCenter(const QPointF& center) { m_center = center; }

    void addImage(const QImage& image);
    bool validImage() const { return !m_images.isEmpty(); }
    bool EffectiveImagePixel(const QImage& image) const { return m_images.contains(image); }

    void addEffectivePoint(long key, const QVector3D& point);
    QMap<long, QVector<QVector3D>> effectivePoints() const { return m_effectivePoints; }
    void addEffectiveReal3DPoint(long key, const QVector3D& point, const QVector3D& normal);
    QMap<long, QVector<QVector3D>> effectiveReal3DPoints() const { return m_realPoints; }
    QMap<long, QVector3D> getFaceIndexToNormals() const { return m_faceNormals; }

    // The normalised normal stored with p among the other valid points; zero when p is not there.
    QVector3D getPointNormal(const QVector3D& p) const;
    // True when no real 3D point of any key lies within 0.8 x spacing of p.
    bool EffectiveRealPoint(long key, const QVector3D& p, float spacing) const;
    static bool EffectiveRealPoint(const QVector<QVector3D>& points, const QVector3D& p, float spacing);
    // Rejects a point whose normal leans less than 60 degrees from straight down; otherwise drops
    // the valid points within 2 x spacing above it and keeps it.
    void addOtherValid3DPoint(const QVector3D& p, const QPointF& pixel, float spacing, const QVector3D& normal);
    QVector<QVector3D> OtherValid3DPoint() const { return m_otherPoints; }

private:
    QRect m_rect;
    QPointF m_center;
    QList<QImage> m_images;
    QMap<long, QVector<QVector3D>> m_effectivePoints;
    QMap<long, QVector<QVector3D>> m_realPoints;
    QMap<long, QVector3D> m_faceNormals;
    QVector<QVector3D> m_otherPoints;
    QVector<QVector3D> m_otherNormals;
};
