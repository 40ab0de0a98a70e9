#pragma once

#include "TevkSphere.h"

#include <QVector3D>
#include <QVector4D>

// Line, plane, sphere and triangle tests shared by the interactive tools. Lines run through two
// points and are unbounded; a plane (a, b, c, w) holds the points with a x + b y + c z + w = 0.
class TevkGeometryUtils
{
public:
    // False, leaving out unchanged, when the line is parallel to the plane.
    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& out);
    static bool getPlaneLineIntersection(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                                         const QVector3D& p0, const QVector3D& p1, QVector3D& out, bool inside);
    static bool getPlaneLineIntersection(const QVector3D& point, const QVector3D& normal, const QVector3D& p0,
                                         const QVector3D& p1, QVector3D& out);

    static bool isPointinTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p);
    static bool isPointinTriangle1(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p);
    static bool isSameSide(const QVector3D& a, const QVector3D& b, const QVector3D& p, const QVector3D& q);

    static bool getSphereLineIntersection(const TevkSphere& sphere, const QVector3D& p0, const QVector3D& p1,
                                          QVector3D& nearHit, QVector3D& farHit);
};
